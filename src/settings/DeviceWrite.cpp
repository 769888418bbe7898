// The frame of a write to the device: the identity check of the device
// connected now, then the plan's requests or keys, each one checked.

#include "settings/DeviceWrite.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "device/Version.h"
#include "platform/DfuEngine.h"
#include "transport/BlueCoreIdentification.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/KnownDevices.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/PsVersionKeys.h"
#include "transport/StoreUnit.h"

int UnreadBitsOf(DeviceWriteKind kind) {
  switch (kind) {
    case DeviceWriteKind::kSettings: return kUnreadConfiguration;
    case DeviceWriteKind::kFmRadio: return kUnreadFmRadio;
    case DeviceWriteKind::kSpeedDial: return kUnreadSpeedDialAll;
  }
  return 0;
}

namespace {

// --- HID ---

// How a failed exchange ends the write: a device that is gone is no longer
// the one recognised; one that answered, with a failure or with a reply
// that is no acceptance, refused the request (as does a request the channel
// would not send); a device no reply came from stopped answering.
DeviceWriteResult ResultOf(const HidResult& result) {
  switch (result.Error()) {
    case HidError::None: return DeviceWriteResult::kWritten;
    case HidError::NoDevice:
    case HidError::Disconnected: return DeviceWriteResult::kNotSameDevice;
    case HidError::UnknownCommand: return DeviceWriteResult::kRefused;
    default: return result.Answered() ? DeviceWriteResult::kRefused : DeviceWriteResult::kNoAnswer;
  }
}

// How a failed read of what shows the device to be the one recognised ends
// the write: a refusal of that read leaves the program nothing to go on,
// and it writes nothing (the device has not refused the settings).
DeviceWriteResult IdentityReadFailure(DeviceWriteResult result) {
  return result == DeviceWriteResult::kRefused ? DeviceWriteResult::kUnconfirmed : result;
}

// The models the recognition search finds over HID; every other HID model
// is looked for by its own product id.
bool IsRecognitionSearchModel(int nModel) {
  switch (nModel) {
    case 0x3310:
    case 0x3320:
    case 0x3330:
    case 0x3340:
    case 0x3341:
    case 0x6811: return true;
    default: return false;
  }
}

// The recognised model is still connected. The interface the search opens
// only tells the model; it is closed again at once.
bool IsRecognisedModelPresent(int nTarget) {
  if (!IsRecognitionSearchModel(nTarget)) return FindHidDevicePath(nullptr, nTarget);
  HidHandle handles[2];
  int nModel = 0;
  return FindRecognitionHidDevice(handles[0], handles[1], nModel) && nModel == nTarget;
}

// The version interface reports, compared with a record of the profile
// (major, minor, secondary type, secondary number).
DeviceWriteResult CheckVersion(const HidHandle& device, int nMajor, int nMinor, int nType, int nNumber) {
  CHidRequest request;
  request.SetCommand(HIDCMD_GET_VERSION);
  CHidReply reply;
  const HidResult result = ExchangeHidReport(device, request, reply);
  if (!result) return IdentityReadFailure(ResultOf(result));
  const bool bSame =
      CompareVersion4(reply[3], reply[4], reply[5], reply[6], nMajor, nMinor, nType, nNumber, false) == 0;
  return bSame ? DeviceWriteResult::kWritten : DeviceWriteResult::kNotSameDevice;
}

DeviceWriteResult CheckHidIdentity(HidIdentityCheck check, const DeviceWriteTarget& t) {
  const CDeviceProfile& p = *t.pDevice;
  if (check == HidIdentityCheck::kNone) return DeviceWriteResult::kWritten;
  if (check == HidIdentityCheck::kState) {
    CHidRequest request;
    request.SetCommand(HIDCMD_QUERY_STATE);
    CHidReply reply;
    const HidResult result = ExchangeHidReport(t.hid1, request, reply);
    if (!result) return IdentityReadFailure(ResultOf(result));
    return reply[3] == 0 ? DeviceWriteResult::kWritten : DeviceWriteResult::kNotSameDevice;
  }
  if (!IsRecognisedModelPresent(t.nDeviceTarget)) return DeviceWriteResult::kNotSameDevice;
  if (check == HidIdentityCheck::kRecordM) {
    return CheckVersion(t.hid1, p.m_nVersionMajor, p.m_nVersionMinor, p.m_nSecondaryVersionType, p.m_nSecondaryVersion);
  }
  const DeviceWriteResult first = CheckVersion(t.hid1, p.m_nVersion01Major, p.m_nVersion01Minor,
                                               p.m_nVersion01SecondaryType, p.m_nVersion01Secondary);
  if (first != DeviceWriteResult::kWritten || check == HidIdentityCheck::kRecord01) return first;
  return CheckVersion(t.hid2, p.m_nVersion02Major, p.m_nVersion02Minor, p.m_nVersion02SecondaryType,
                      p.m_nVersion02Secondary);
}

// The interfaces the write goes through are the unit's: the unit found as
// itself among the interfaces of its model. Where it told its address they
// are the ones found (the unit may have left and come back since it was
// linked); where it told none, the window's, which must be at the one
// interface of its model.
DeviceWriteResult LinkUnitForWrite(DeviceWriteTarget& t) {
  UnitIdentity unit = t.unit;
  if (!unit.IsKnown()) unit.nModel = t.nDeviceTarget;
  HidHandle first;
  HidHandle second;
  UnitSearch search;
  search.trail = t.trail ? t.trail : std::make_shared<UnitTrail>();
  const UnitFound found = FindUnitInterfaces(unit, first, second, search);
  // A unit that does not answer is asked nothing more.
  if (search.trail->UnitSilent()) return DeviceWriteResult::kNoAnswer;
  switch (found) {
    case UnitFound::kFound: break;
    case UnitFound::kUntold:
      return search.trail->UnitUntoldBesideOther() ? DeviceWriteResult::kUnitUntoldBesideOther
                                                   : DeviceWriteResult::kUntold;
    case UnitFound::kAway:
    case UnitFound::kElsewhere:
    case UnitFound::kOtherUnit: return DeviceWriteResult::kNotSameDevice;
  }
  if (unit.TellsAddress()) {
    t.hid1 = std::move(first);
    if (second) t.hid2 = std::move(second);
    return DeviceWriteResult::kWritten;
  }
  const auto samePath = [](const HidHandle& found, const HidHandle& held) {
    return !found || (held && found->Path() == held->Path());
  };
  return t.hid1 && samePath(first, t.hid1) && samePath(second, t.hid2) ? DeviceWriteResult::kWritten
                                                                         : DeviceWriteResult::kNotSameDevice;
}

DeviceWriteResult RunHidPlan(const HidWritePlan& plan, const DeviceWriteTarget& target) {
  DeviceWriteTarget t = target;
  if (const DeviceWriteResult link = LinkUnitForWrite(t); link != DeviceWriteResult::kWritten) return link;
  if (const DeviceWriteResult identity = CheckHidIdentity(plan.check, t); identity != DeviceWriteResult::kWritten) {
    return identity;
  }
  // One buffer for every request of the write: a commit and a request built
  // in place find the request before them there.
  CHidRequest request;
  CHidReply reply;
  for (const HidWriteRequest& r : plan.requests) {
    const HidHandle& device = r.nInterface == 2 ? t.hid2 : t.hid1;
    HidResult result;
    switch (r.kind) {
      case HidWriteRequest::Kind::kSet:
        if (!r.bKeepBuffer) request.ClearFrom(2);
        request.SetCommand(HIDCMD_SET_PARAM);
        request[2] = r.nParam;
        request[3] = static_cast<std::uint8_t>(r.nCount);
        for (std::size_t k = 0; k < r.words.size(); ++k) request.SetWord(static_cast<int>(k), r.words[k]);
        SwapRequestWords(request);
        result = ExchangeHidReport(device, request, reply);
        break;
      case HidWriteRequest::Kind::kCommit:
        // The same parameter and count, the words back in host order: low
        // byte first on the wire.
        request[1] = HIDCMD_COMMIT_PARAM;
        request[2] = r.nParam;
        SwapRequestWords(request);
        result = ExchangeHidReport(device, request, reply);
        break;
      case HidWriteRequest::Kind::kControl: {
        CHidControlReport control;
        CHidControlReport answer;
        control.SetCommand(HIDCMD_SET_PARAM, r.nParam);
        for (std::size_t k = 0; k < r.payload.size() && k < CHidControlReport::kMaxPayload; ++k) {
          control[CHidControlReport::kPayloadAt + k] = r.payload[k];
        }
        result = ExchangeHidControlReport(device, control, answer);
        break;
      }
    }
    if (!result) return ResultOf(result);
  }
  return DeviceWriteResult::kWritten;
}

// --- BlueCore ---

constexpr int kPairModel = 0x5310;        // one device seen as two USB devices
constexpr int kNoConnectionId = 0xFFFF;   // listed, never connected

// How a failed read or write ends the write: a device that answered refused
// it; one no answer came from stopped answering.
DeviceWriteResult ResultOfFailed(const platform::DfuResult& result) {
  return IsUnanswered(result) ? DeviceWriteResult::kNoAnswer : DeviceWriteResult::kRefused;
}

// The identity of the connected device (listed under nProductId) against
// the recognised profile: its model key, then its firmware version, each
// read as identification reads it.
DeviceWriteResult CheckPsIdentity(CPsStore& store, int nProductId, const CDeviceProfile& recognised) {
  platform::DfuResult read;
  std::uint16_t nModelWord = 0;
  int nModel = 0;
  if (store.ReadWord(kPsKeyModel, &nModelWord, &read)) {
    nModel = nModelWord;
  } else if (IsMissingKey(read)) {
    nModel = ModelOfUnreadModelKey(nProductId);
  } else {
    return IdentityReadFailure(ResultOfFailed(read));
  }
  if (nModel != recognised.m_nModel) return DeviceWriteResult::kNotSameDevice;

  // The version by identification's rule; one that rests on a read the
  // device refused shows nothing of its firmware.
  const PsVersionKeys keys = ReadPsVersionKeys(store, nModel);
  if (keys.Unanswered()) return DeviceWriteResult::kNoAnswer;
  const PsVersion v = DecidePsVersion(nModel, keys);
  if (!v.bSaid) return DeviceWriteResult::kUnconfirmed;
  return recognised.CompareFullVersion(v.major, v.minor, v.secondaryType, v.secondary) == 0
             ? DeviceWriteResult::kWritten
             : DeviceWriteResult::kNotSameDevice;
}

// Whether the device recognised is on USB as it was recognised: the first
// device of the maker (both, for the two-device model) under the product id
// seen then.
bool IsRecognisedDeviceOnUsb(const DeviceWriteTarget& t) {
  const bool bPair = t.nDeviceTarget == kPairModel;
  int ids[2] = {0, 0};
  const int nPresent = EnumKnownUsbDevices(ids, 2);
  return bPair ? nPresent >= 2 && ids[0] == t.nUsbStatus && ids[1] == t.nUsbStatus
               : nPresent >= 1 && ids[0] == t.nUsbStatus;
}

DeviceWriteResult RunPsWriteOnDevice(DeviceWriteKind kind, const DeviceWriteTarget& t) {
  const bool bPair = t.nDeviceTarget == kPairModel;
  const std::vector<PsKeyWrite> keys = PlanPsWrites(kind, t.nDeviceTarget, *t.pDevice, *t.pEdited);
  platform::IDfuEngine& engine = platform::Dfu();
  // Nothing is sent when the keys could not be written anyway; a write of
  // no key needs nothing enabled.
  if (!keys.empty() && !engine.WritesEnabled()) return DeviceWriteResult::kNotEnabled;
  CDfuUsbScope usb(engine);
  const std::vector<DfuDeviceEntry> devices = ListDfuDevices(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  const int nMaxMatches = bPair ? 2 : 1;
  // The unit is the devices that tell its address, wherever they are
  // listed; where it told none, the first known devices, as many as it has,
  // and only while no further device could be another unit of its model
  // and they are at the unit's place.
  const bool bByAddress = t.unit.TellsAddress();
  if (!bByAddress) {
    const auto couldBeUnit = [&](const DfuDeviceEntry& entry) {
      return IsKnownDfuDevice(entry) && (entry.productId & 0x7FFF) == (t.nUsbStatus & 0x7FFF);
    };
    if (std::count_if(devices.begin(), devices.end(), couldBeUnit) > nMaxMatches) return DeviceWriteResult::kUntold;
    // Nor where they are not at the unit's place.
    switch (JudgeChipPlace(t.unit)) {
      case ChipPlace::kAtUnitPlace: break;
      case ChipPlace::kElsewhere: return DeviceWriteResult::kNotSameDevice;
      case ChipPlace::kBesideOthers: return DeviceWriteResult::kUntold;
    }
  }
  int nMatches = 0;
  int nWritten = 0;
  bool bUnsupported = false;
  bool bOtherUnit = false;
  bool bAddressRefused = false;
  for (const DfuDeviceEntry& entry : devices) {
    if (!IsKnownDfuDevice(entry)) continue;
    // A further device of the maker is not touched.
    if (!bByAddress && ++nMatches > nMaxMatches) break;
    if (entry.productId == kNoConnectionId || transport == nullptr) continue;
    const platform::DfuResult connection = transport->ConnectDevice(entry.path);
    if (!connection) {
      bUnsupported = bUnsupported || connection.GetCode() == platform::kDfuNotSupported;
      continue;
    }
    CPsStore store(*transport);
    if (bByAddress) {
      // Another unit (or a device of another model) is not touched.
      const StoreAddress told = TellStoreUnit(store, t.unit);
      if (told.verdict == StoreUnit::kCannotTell) {
        if (told.bUnanswered) return DeviceWriteResult::kNoAnswer;
        bAddressRefused = true;
        continue;
      }
      if (told.verdict == StoreUnit::kOtherUnit) {
        bOtherUnit = true;
        continue;
      }
      ++nMatches;
    }
    if (const DeviceWriteResult identity = CheckPsIdentity(store, entry.productId, *t.pDevice);
        identity != DeviceWriteResult::kWritten) {
      return identity;
    }
    for (const PsKeyWrite& key : keys) {
      platform::DfuResult written;
      if (!store.WriteBytes(key.nKey, key.bytes, &written)) return ResultOfFailed(written);
    }
    ++nWritten;
  }
  // Success needs a device that took the keys: a device that could not be
  // reached has not been written.
  if (nWritten > 0) return DeviceWriteResult::kWritten;
  // A device that would not tell its address is not shown to be the unit.
  if (bAddressRefused && nMatches == 0) return DeviceWriteResult::kUnconfirmed;
  if (bOtherUnit && nMatches == 0) return DeviceWriteResult::kNotSameDevice;
  return bUnsupported || nMatches == 0 ? DeviceWriteResult::kUnreachable : DeviceWriteResult::kNoAnswer;
}

// A write that failed on a device that has left USB meanwhile failed on a
// device that is no longer the one recognised, whatever its last request
// got: not a silent or refusing device whose edits wait for another try.
DeviceWriteResult RunPsWrite(DeviceWriteKind kind, const DeviceWriteTarget& t) {
  if (!IsRecognisedDeviceOnUsb(t)) return DeviceWriteResult::kNotSameDevice;
  const DeviceWriteResult result = RunPsWriteOnDevice(kind, t);
  switch (result) {
    case DeviceWriteResult::kWritten:
    case DeviceWriteResult::kNotSameDevice:
    case DeviceWriteResult::kNotEnabled: return result;
    default: return IsRecognisedDeviceOnUsb(t) ? result : DeviceWriteResult::kNotSameDevice;
  }
}

}  // namespace

DeviceWriteResult WriteToDevice(DeviceWriteKind kind, const DeviceWriteTarget& target) {
  if (target.pDevice == nullptr || target.pEdited == nullptr) return DeviceWriteResult::kNotSameDevice;
  if (const std::optional<HidWritePlan> plan =
          PlanHidWrite(kind, target.nDeviceTarget, *target.pDevice, *target.pEdited)) {
    return RunHidPlan(*plan, target);
  }
  return RunPsWrite(kind, target);
}
