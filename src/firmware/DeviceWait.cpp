#include "firmware/DeviceWait.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "firmware/DfuChecks.h"
#include "firmware/DfuUpdate.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/UpdateDevice.h"
#include "firmware/UpdatePaths.h"
#include "firmware/UpdateWorker.h"
#include "platform/DfuEngine.h"
#include "platform/HidBackend.h"
#include "platform/UsbPresence.h"
#include "text/Texts.h"
#include "transport/CameraCard.h"
#include "transport/HidDiscovery.h"
#include "transport/KnownDevices.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/PsVersionKeys.h"
#include "transport/StoreUnit.h"
#include "transport/RecognitionTexts.h"
#include "transport/UsbVendor.h"

namespace {

constexpr int kPairModel = 0x5310;
constexpr int kPairModelManagement = 0xD310;
constexpr int kCardCamera = 0x3020;
constexpr int kDeviceWaitExtraSeconds = 60;

// Product ids of the second HID functions some devices carry beside their
// own (the auxiliary interfaces and chips, the second unit): the same
// device, not another one.
constexpr int kAuxiliaryProductIds[] = {0x3120, 0x3160, 0x3220, 0x6501, 0x6511};
// The interfaces of the two-chip model, each of which it may show.
constexpr int kTwoChipProductIds[] = {0x5345, 0x5346, 0xD340};

template <typename T>
bool Contains(std::span<const T> ids, int nId) {
  return std::find(ids.begin(), ids.end(), nId) != ids.end();
}

// The same firmware: major, minor and secondary number.
bool SameVersion(const FirmwareVersion& a, const FirmwareVersion& b) {
  return a[0] == b[0] && a[1] == b[1] && a[3] == b[3];
}

// Whether a product id is one of the unit's own: one it shows itself, or one
// of the second functions and auxiliary chips such devices carry.
bool IsOwnProductId(const UpdatedUnit& unit, int nId) {
  return IsUnitProductId(unit, nId) || Contains(std::span<const int>(kAuxiliaryProductIds), nId);
}

// Whether a device of the maker with a product id that pred takes is on USB
// or shows a HID interface.
template <typename Pred>
bool IsMakerDevicePresent(Pred pred) {
  const auto taken = [&](int nVendorId, int nProductId) {
    return nVendorId == GetMakerUsbVendorId() && pred(nProductId);
  };
  std::vector<platform::UsbDeviceIds> devices;
  if (platform::Usb().ListDevices(devices)) {
    for (const platform::UsbDeviceIds& d : devices) {
      if (taken(d.vendorId, d.productId)) return true;
    }
  }
  for (const platform::HidInterfaceInfo& info : platform::Hid().Enumerate()) {
    if (taken(info.vendorId, info.productId)) return true;
  }
  return false;
}

bool IsKnownProductId(int nId) {
  return IsKnownUsbProductId(nId) || Contains(KnownHidProductIds(), nId) ||
         Contains(KnownSwitchedUsbProductIds(), nId);
}

// The version keys of a connected unit of nModel; nothing when a read of
// them got no answer (the unit is asked again at the next look).
std::optional<PsVersionKeys> ReadAnsweredVersionKeys(CPsStore& store, int nModel) {
  const PsVersionKeys keys = ReadPsVersionKeys(store, nModel);
  if (keys.Unanswered()) return std::nullopt;
  return keys;
}

// The ids under which a device of the engine route is back in normal mode:
// the id it returns with, the one it was recognised with where that is a
// normal-mode id (a device recognised in firmware-management mode, or a
// headset switched there, is not back under it), the one its update
// rewrote it to.
bool IsBackProductId(int nTarget, int nUsbStatus, int nBackId, int nId) {
  return nId == EngineReturnProductId(nTarget, nUsbStatus) || (IsNormalModeProductId(nUsbStatus) && nId == nUsbStatus) ||
         (nBackId != 0 && nId == nBackId);
}

bool IsBackId(const UpdatedUnit& unit, int nId) {
  return IsBackProductId(unit.nTarget, unit.nUsbStatus, unit.nBackId, nId);
}

// The unit among the devices of its model in normal mode, by its address.
struct AddressSearch {
  enum Result {
    kUntold,  // no address to compare: none known, or none could be read
    kFound,   // a device with the unit's address
    kOthers,  // every device read has another address (some may not have told theirs)
  } result = kUntold;
  bool bUnread = false;  // a device did not tell its address
  // The places of the devices whose store told another address: units
  // that are provably not it.
  std::vector<std::string> otherPlaces;
  // kFound: the unit's version keys (nothing: a read of them got no
  // answer), where they are asked (not of the camera).
  std::optional<PsVersionKeys> keys;
  bool bKeysAsked = false;
};

AddressSearch FindUnitByAddress(const UpdatedUnit& unit) {
  AddressSearch search;
  if (!unit.identity.TellsAddress()) return search;
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  bool bOthers = false;
  for (const DfuDeviceEntry& device : ListDfuDevices(engine)) {
    if (device.vendorId != GetMakerUsbVendorId() || !IsBackId(unit, device.productId)) continue;
    if (!transport || !transport->ConnectDevice(device.path)) {
      search.bUnread = true;
      continue;
    }
    CPsStore store(*transport);
    const StoreUnit told = TellStoreUnit(store, unit.identity).verdict;
    if (told != StoreUnit::kUnit) {
      (told == StoreUnit::kOtherUnit ? bOthers : search.bUnread) = true;
      if (told == StoreUnit::kOtherUnit) search.otherPlaces.push_back(device.place);
      continue;
    }
    search.result = AddressSearch::kFound;
    search.bKeysAsked = unit.nTarget != kCardCamera;
    if (search.bKeysAsked) search.keys = ReadAnsweredVersionKeys(store, unit.nTarget);
    return search;
  }
  // Where some device did not tell its address, the place rule judges.
  if (bOthers && !search.bUnread) search.result = AddressSearch::kOthers;
  return search;
}

// Whether the unit's own places on USB tell that it has left: each of them
// is held by no device at all, or by one whose store told another address
// (otherPlaces). A place held by anything else may be the unit itself, back
// under another product id or not able to tell its address: nothing tells
// that it left. Nor does anything where the USB layer tells no places.
bool HasLeftItsPlaces(const UpdatedUnit& unit, const std::vector<std::string>& otherPlaces) {
  const std::vector<std::string>& own = unit.places.empty() ? unit.identity.places : unit.places;
  if (own.empty() || std::any_of(own.begin(), own.end(), [](const std::string& p) { return p.empty(); })) {
    return false;
  }
  std::vector<platform::UsbDeviceIds> present;
  if (!platform::Usb().ListDevices(present)) return false;
  return std::all_of(own.begin(), own.end(), [&](const std::string& place) {
    const bool bHeld = std::any_of(present.begin(), present.end(),
                                   [&](const platform::UsbDeviceIds& d) { return d.place == place; });
    return !bHeld || std::find(otherPlaces.begin(), otherPlaces.end(), place) != otherPlaces.end();
  });
}

// A unit whose address was not known (found in firmware-management mode,
// where its store cannot be read), judged back by its place: the address of
// the one device of the engine's list under an id it is back with, which
// is the unit. Nothing where no device or several are listed so, or it
// cannot be connected or refuses the read; bUnanswered where it left the
// read unanswered (it is asked again at the next look).
struct BackAddress {
  std::string address;
  bool bUnanswered = false;
};

BackAddress ReadBackUnitAddress(const UpdatedUnit& unit) {
  BackAddress back;
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  std::vector<DfuDeviceEntry> listed = ListDfuDevices(engine);
  std::erase_if(listed, [&](const DfuDeviceEntry& device) {
    return device.vendorId != GetMakerUsbVendorId() || !IsBackId(unit, device.productId);
  });
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  if (listed.size() != 1 || !transport || !transport->ConnectDevice(listed[0].path)) return back;
  CPsStore store(*transport);
  std::array<std::uint8_t, 8> address{};
  if (store.ReadBytes(kPsKeyAddress, address)) {
    back.address = FormatPsAddress(address);
  } else {
    back.bUnanswered = store.ReadLeftUnanswered();
  }
  return back;
}

// The two-device model once both are updated, judged by the keys of each
// of its stores: kOldVersion as soon as one still runs the firmware it ran,
// another having been sent; kPresent while one does not answer for them.
DeviceBack PairBack(const UpdatedUnit& unit) {
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  DeviceBack back = DeviceBack::kBack;
  for (const DfuDeviceEntry& device : ListDfuDevices(engine)) {
    if (device.vendorId != GetMakerUsbVendorId() || device.productId != kPairModel) continue;
    if (!transport || !transport->ConnectDevice(device.path)) continue;
    CPsStore store(*transport);
    std::array<std::uint8_t, 8> address{};
    if (!store.ReadBytes(kPsKeyAddress, address)) continue;
    const std::optional<PsVersionKeys> keys = ReadAnsweredVersionKeys(store, kPairModel);
    if (!keys) {
      back = DeviceBack::kPresent;
      continue;
    }
    if (JudgeStoreVersionBack(FormatPsAddress(address), *keys, unit) == DeviceBack::kOldVersion) {
      return DeviceBack::kOldVersion;
    }
  }
  return back;
}

// A headset switched over HID answers over its interface once it runs its
// firmware again; the interfaces of one that answered stay open in first
// and second.
std::optional<FirmwareVersion> SwitchedHeadsetVersion(const UpdatedUnit& unit, HidHandle& first, HidHandle& second) {
  const std::optional<FirmwareVersion> reported = OpenUnitLink(unit.identity, first, second).version;
  if (!reported) {
    first.reset();
    second.reset();
  }
  return reported;
}

}  // namespace

bool IsUnitProductId(const UpdatedUnit& unit, int nId) {
  const std::span<const int> twoChip(kTwoChipProductIds);
  return (unit.nUsbStatus != 0 && nId == unit.nUsbStatus) || (nId & ~kUsbModeFirmwareManagement) == unit.nTarget ||
         (unit.nBackId != 0 && (nId & ~kUsbModeFirmwareManagement) == unit.nBackId) ||
         (Contains(twoChip, unit.nTarget) && Contains(twoChip, nId));
}

std::vector<UnitVersionKeys> ReadUnitsVersionKeys(int nModel) {
  std::vector<UnitVersionKeys> units;
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  if (!transport) return units;
  for (const DfuDeviceEntry& device : ListDfuDevices(engine)) {
    if (!IsKnownDfuDevice(device) || !IsNormalModeProductId(device.productId)) continue;
    if (!transport->ConnectDevice(device.path)) continue;
    CPsStore store(*transport);
    std::array<std::uint8_t, 8> address{};
    if (!store.ReadBytes(kPsKeyAddress, address)) continue;
    if (std::optional<PsVersionKeys> keys = ReadAnsweredVersionKeys(store, nModel)) {
      units.push_back({FormatPsAddress(address), *keys});
    }
  }
  return units;
}

bool MatchesExpectedVersion(const FirmwareVersion& expected, const FirmwareVersion& reported) {
  if (expected[0] != reported[0] || expected[1] != reported[1]) return false;
  return expected[3] == 0 || expected[3] == reported[3];
}

DeviceBack JudgeVersionBack(const std::optional<FirmwareVersion>& reported, const UpdatedUnit& unit, bool bOtherFails) {
  if (!reported || !unit.sent || MatchesExpectedVersion(*unit.sent, *reported)) return DeviceBack::kBack;
  if (unit.before && !SameVersion(*unit.before, *unit.sent) && SameVersion(*unit.before, *reported)) {
    return DeviceBack::kOldVersion;
  }
  return bOtherFails ? DeviceBack::kOtherVersion : DeviceBack::kBack;
}

DeviceBack JudgeStoreVersionBack(const std::string& address, const PsVersionKeys& nowKeys, const UpdatedUnit& unit) {
  if (!unit.sent || !unit.before) return DeviceBack::kBack;
  const auto atStart = std::find_if(unit.keysAtStart.begin(), unit.keysAtStart.end(),
                                    [&](const UnitVersionKeys& k) { return k.address == address; });
  // A key that changed is another firmware's doing.
  if (atStart == unit.keysAtStart.end() || !SameVersionKeys(atStart->keys, nowKeys)) return DeviceBack::kBack;
  const PsVersion v = DecidePsVersion(unit.nTarget, nowKeys);
  // Only a number the running firmware keeps in its version key tells one
  // firmware from another: firmware that keeps none leaves a cleared key and
  // the second version key as they are, whether it moved or not. Keys that
  // do not give the version identification read did not describe the
  // firmware the unit ran.
  const FirmwareVersion ran{v.major, v.minor, v.secondaryType, v.secondary};
  if (!v.bKeptInVersionKey || ran != *unit.before) return DeviceBack::kBack;
  return MatchesExpectedVersion(*unit.sent, ran) ? DeviceBack::kBack : DeviceBack::kOldVersion;
}

DeviceBack JudgeReturnedDevice(bool bOpened, const std::optional<FirmwareVersion>& reported, const UpdatedUnit& unit) {
  if (!bOpened) return DeviceBack::kNotYet;
  if (!reported) return DeviceBack::kPresent;
  return JudgeVersionBack(reported, unit, true);
}

int EngineReturnProductId(int nTarget, int nUsbStatus) {
  constexpr int kNoConnectionProductId = 0xFFFF;
  constexpr int kUnprogrammedProductId = 0x0001;  // a device without its USB identity yet
  if (nTarget == kPairModel) return kPairModel;
  const int nModel = nUsbStatus & ~kUsbModeFirmwareManagement;
  const bool bNamesNoModel = nUsbStatus <= kUnprogrammedProductId || nUsbStatus == kNoConnectionProductId;
  return bNamesNoModel ? nTarget : nModel;
}

EngineReturn JudgeEngineReturn(int nTarget, int nUsbStatus, int nActiveEngine, const std::vector<std::string>& places,
                               int nBackId) {
  const std::vector<EngineUsbDevice> present = ListEngineUsbDevices(nTarget);
  const bool bPair = nTarget == kPairModel;
  const int nReturnId = EngineReturnProductId(nTarget, nUsbStatus);
  // The ids the device itself may show: back in normal mode (a device
  // without its USB identity keeps the one it had), or not yet.
  const auto isBackId = [&](int id) { return IsBackProductId(nTarget, nUsbStatus, nBackId, id); };
  const auto isOwnId = [&](int id) {
    return isBackId(id) || id == (nReturnId | kUsbModeFirmwareManagement) || id == nUsbStatus ||
           (nBackId != 0 && id == (nBackId | kUsbModeFirmwareManagement)) || (bPair && id == kPairModelManagement);
  };
  const auto placeOf = [&](std::size_t i) { return i < places.size() ? places[i] : std::string(); };
  const auto isOwnPlace = [&](const std::string& place) {
    return std::find(places.begin(), places.end(), place) != places.end();
  };
  const auto at = [&](const std::string& place) -> const EngineUsbDevice* {
    for (const EngineUsbDevice& d : present) {
      if (d.place == place) return &d;
    }
    return nullptr;
  };

  const std::size_t nIndex = bPair && nActiveEngine == 2 ? 1 : 0;
  const std::string place = placeOf(nIndex);
  const EngineUsbDevice* ours = nullptr;
  if (!place.empty()) {
    ours = at(place);
  } else if (bPair) {
    ours = nIndex < present.size() ? &present[nIndex] : nullptr;
  } else {
    for (const EngineUsbDevice& d : present) {
      if (ours == nullptr && isBackId(d.nProductId)) ours = &d;
    }
  }
  bool bBack = ours != nullptr && isBackId(ours->nProductId);
  if (bBack && bPair) {
    // Both devices of the pair are there.
    const std::string partner = placeOf(1 - nIndex);
    bBack = partner.empty() ? present.size() >= 2 : at(partner) != nullptr;
  }
  if (bBack) return EngineReturn::kBack;

  for (const EngineUsbDevice& d : present) {
    const bool bOwnPlace = d.place.empty() || places.empty() || isOwnPlace(d.place);
    if (!bOwnPlace || !isOwnId(d.nProductId)) return EngineReturn::kOtherDevice;
  }
  return EngineReturn::kNotYet;
}

bool IsOtherModelPresent(const UpdatedUnit& unit) {
  return IsMakerDevicePresent([&](int nId) { return IsKnownProductId(nId) && !IsOwnProductId(unit, nId); });
}

bool IsUnitOnBus(const UpdatedUnit& unit) {
  if (unit.nTarget == kPairModel) {
    // Both its devices, in either mode.
    std::vector<platform::UsbDeviceIds> devices;
    if (!platform::Usb().ListDevices(devices)) return false;
    return std::count_if(devices.begin(), devices.end(), [](const platform::UsbDeviceIds& d) {
             return d.vendorId == GetMakerUsbVendorId() &&
                    (d.productId == kPairModel || d.productId == kPairModelManagement);
           }) >= 2;
  }
  const DeviceBackRule rule = GetMonitorRow(unit.nTarget).back;
  const bool bOverHid = rule == DeviceBackRule::kHid || rule == DeviceBackRule::kBothHid;
  const std::vector<std::string> places = unit.trail && bOverHid ? unit.trail->Places() : std::vector<std::string>();
  if (!places.empty()) {
    // Where the act found it: another unit of the model elsewhere is not it.
    const std::vector<platform::HidInterfaceInfo> all = platform::Hid().Enumerate();
    return std::any_of(all.begin(), all.end(), [&](const platform::HidInterfaceInfo& info) {
      return info.vendorId == GetMakerUsbVendorId() && IsUnitProductId(unit, info.productId) &&
             std::find(places.begin(), places.end(), info.place) != places.end();
    });
  }
  return IsMakerDevicePresent([&](int nId) { return IsUnitProductId(unit, nId); });
}

int DeviceWaitLimitTicks(const MonitorRow& row) {
  return (row.t3 + kDeviceWaitExtraSeconds) * 1000 / CDeviceWait::kLookMs;
}

int DeviceWaitQuietTicks(const MonitorRow& row) {
  return row.transfer == TransferRule::kDfu ? row.t3 * 1000 / CDeviceWait::kLookMs : 0;
}

// ---------------------------------------------------------------------------
// CDeviceWait

void CDeviceWait::StartReturn(const UpdatedUnit& unit, int nBarFrom) {
  const MonitorRow& row = GetMonitorRow(unit.nTarget);
  m_kind = Kind::kReturn;
  m_unit = unit;
  m_nLooks = 0;
  m_nOldVersionLooks = 0;
  m_nLimit = DeviceWaitLimitTicks(row);
  m_nQuiet = DeviceWaitQuietTicks(row);
  // Only the unit back makes 100 %.
  m_nBarTo = 100 * kBarStepsPerPercent - 1;
  m_nBarFrom = std::clamp(nBarFrom, 0, m_nBarTo);
  m_shown = Shown::kNothing;
}

void CDeviceWait::StartSwitch(const UpdatedUnit& unit, int nBarFrom, CFirmwareJob& job, int nPage) {
  m_kind = Kind::kSwitch;
  m_unit = unit;
  m_nLooks = 0;
  m_nOldVersionLooks = 0;
  m_nLimit = kSwitchedDeviceWaitMs / kLookMs;
  m_nQuiet = 0;
  // The transfer has not begun: the bar stays below its start.
  m_nBarTo = GetPhaseRanges(GetMonitorRow(unit.nTarget)).transfer.nFrom * kBarStepsPerPercent - 1;
  m_nBarFrom = std::clamp(nBarFrom, 0, m_nBarTo);
  m_shown = Shown::kWaiting;
  SetWaitingForDeviceStatus(job, nPage, unit.nUsbStatus);
}

void CDeviceWait::StartRetry(const UpdatedUnit& unit, int nLooks) {
  m_kind = Kind::kRetry;
  m_unit = unit;
  m_nLooks = 0;
  m_nOldVersionLooks = 0;
  m_nLimit = std::max(nLooks, 1);
  m_nQuiet = 0;
  m_nBarFrom = 0;
  m_nBarTo = 0;
  m_shown = Shown::kNothing;
}

void CDeviceWait::Stop() {
  m_kind = Kind::kNone;
  m_nLooks = 0;
  m_nOldVersionLooks = 0;
  // A look still out is left to end on its own; what it finds is judged by
  // no wait, not even by one started after it.
  ++m_nWait;
}

void CDeviceWait::DropLook() {
  ++m_nWait;
  m_bLookOut = false;
}

CDeviceWait::Look CDeviceWait::LookOnce(CFirmwareJob& job, int nPage, int nActiveEngine, HidHandle& first,
                                       HidHandle& second) {
  if (m_kind == Kind::kNone) return {};
  Tick();
  return Judge(Find(nActiveEngine, first, second), job, nPage);
}

int CDeviceWait::Bar() const {
  if (m_nLimit <= 0) return m_nBarFrom;
  return m_nBarFrom + int(static_cast<long long>(m_nBarTo - m_nBarFrom) * std::min(m_nLooks, m_nLimit) / m_nLimit);
}

int CDeviceWait::Tick() {
  if (m_kind == Kind::kNone) return -1;
  ++m_nLooks;
  return Bar();
}

CDeviceWait::Probe CDeviceWait::MakeProbe(int nActiveEngine) {
  m_bLookOut = true;
  return [wait = *this, nActiveEngine](HidHandle& first, HidHandle& second) {
    return wait.Find(nActiveEngine, first, second);
  };
}

CDeviceWait::Finding CDeviceWait::Find(int nActiveEngine, HidHandle& first, HidHandle& second) const {
  Finding found;
  found.nWait = m_nWait;
  switch (m_kind) {
    case Kind::kNone: break;
    case Kind::kSwitch: found.back = LookForSwitch(); break;
    case Kind::kRetry: found.back = LookForRetry(first, second); break;
    case Kind::kReturn: found.back = LookForReturn(nActiveEngine, first, second, found); break;
  }
  return found;
}

CDeviceWait::Look CDeviceWait::Judge(const Finding& found, CFirmwareJob& job, int nPage) {
  Look look;
  // Back, whoever judges it: the next look may be made.
  m_bLookOut = false;
  if (m_kind == Kind::kNone || found.nWait != m_nWait) return look;
  look.back = found.back;
  look.address = found.address;
  look.nBar = Bar();

  // The firmware it ran is the verdict only once a few looks in a row have
  // found it.
  m_nOldVersionLooks = look.back == DeviceBack::kOldVersion ? m_nOldVersionLooks + 1 : 0;
  bool bWaiting = false;
  switch (look.back) {
    case DeviceBack::kNotYet:
    case DeviceBack::kPresent:
    case DeviceBack::kOtherDevice:
    case DeviceBack::kUntold:
      bWaiting = m_nLooks < m_nLimit;
      break;
    case DeviceBack::kOldVersion:
      bWaiting = m_nOldVersionLooks < kOldVersionLooks && m_nLooks < m_nLimit;
      break;
    case DeviceBack::kBack:
    case DeviceBack::kOtherVersion:
    case DeviceBack::kNotSwitched:
      break;
  }
  if (bWaiting) {
    look.bStatus = ShowWaiting(job, nPage, look.back);
    return look;
  }
  look.bEnded = true;
  // By the end of the wait a unit that is there is taken as it is: the
  // identification that follows shows what it is.
  if (m_kind == Kind::kReturn && look.back == DeviceBack::kPresent) look.back = DeviceBack::kBack;
  if (look.back != DeviceBack::kBack && m_kind != Kind::kRetry) {
    look.bUnitGone = WriteEnd(job, nPage, look.back, found);
    look.bStatus = true;
  }
  return look;
}

DeviceBack CDeviceWait::LookForReturn(int nActiveEngine, HidHandle& first, HidHandle& second,
                                      Finding& found) const {
  switch (GetMonitorRow(m_unit.nTarget).back) {
    case DeviceBackRule::kHid:
    case DeviceBackRule::kBothHid:
      return LookOverHid(first, second, found);
    case DeviceBackRule::kUsb:
    case DeviceBackRule::kUsbTwo:
      break;
  }
  return LookOverUsb(nActiveEngine, first, second, found);
}

DeviceBack CDeviceWait::LookOverHid(HidHandle& first, HidHandle& second, Finding& found) const {
  const UnitLink link = OpenUnitLink(m_unit.identity, first, second, m_unit.trail);
  DeviceBack back = DeviceBack::kNotYet;
  if (link.found == UnitFound::kOtherUnit || link.found == UnitFound::kUntold) {
    // Another unit of the model is never taken for the unit back.
    back = link.found == UnitFound::kUntold ? DeviceBack::kUntold : DeviceBack::kOtherDevice;
  } else {
    back = JudgeReturnedDevice(link.bOpened, link.version, m_unit);
    if (back == DeviceBack::kNotYet || back == DeviceBack::kPresent) {
      first.reset();
      second.reset();
    }
    if (back == DeviceBack::kNotYet && IsOtherModelPresent(m_unit)) back = DeviceBack::kOtherDevice;
  }
  // Beside another device, whether the unit itself is still there, where
  // the act found it.
  if (back == DeviceBack::kOtherDevice || back == DeviceBack::kUntold) found.bUnitGone = !IsUnitOnBus(m_unit);
  found.bUnitSilent = back == DeviceBack::kUntold && link.bSilent;
  return back;
}

DeviceBack CDeviceWait::LookOverUsb(int nActiveEngine, HidHandle& first, HidHandle& second,
                                    Finding& found) const {
  const UpdatedUnit& u = m_unit;
  EngineReturn r = EngineReturn::kNotYet;
  std::optional<FirmwareVersion> reported;
  std::optional<DeviceBack> judged;  // by the unit's version keys
  std::vector<std::string> otherPlaces;  // where devices told another address
  if (u.nTarget == kPairModel) {
    r = JudgeEngineReturn(u.nTarget, u.nUsbStatus, nActiveEngine, u.places);
    if (r == EngineReturn::kBack && nActiveEngine == 2) judged = PairBack(u);
  } else {
    AddressSearch search = FindUnitByAddress(u);
    otherPlaces = std::move(search.otherPlaces);
    switch (search.result) {
      case AddressSearch::kFound:
        r = EngineReturn::kBack;
        if (!search.bKeysAsked) break;
        // A unit that did not answer for its version is asked again at the
        // next look.
        if (!search.keys) return DeviceBack::kPresent;
        judged = JudgeStoreVersionBack(u.identity.Address(), *search.keys, u);
        break;
      case AddressSearch::kOthers:
        r = EngineReturn::kOtherDevice;
        break;
      case AddressSearch::kUntold:
        r = JudgeEngineReturn(u.nTarget, u.nUsbStatus, nActiveEngine, u.places, u.nBackId);
        if (r == EngineReturn::kBack && GetUpdatePath(u.nTarget) == UpdatePath::kDfuAfterHidSwitch) {
          reported = SwitchedHeadsetVersion(u, first, second);
          // Its interface does not answer yet: asked again at the next look.
          if (!reported) return DeviceBack::kPresent;
        } else if (r == EngineReturn::kBack && !u.identity.TellsAddress()) {
          // A unit back from firmware-management mode tells the address it
          // did not tell there: the job knows which unit it updated.
          const BackAddress told = ReadBackUnitAddress(u);
          if (told.bUnanswered) return DeviceBack::kPresent;
          found.address = told.address;
        }
        break;
    }
  }
  if (r != EngineReturn::kBack) {
    if (r == EngineReturn::kNotYet && !IsOtherModelPresent(u)) return DeviceBack::kNotYet;
    // Beside another device, whether the unit itself has left its place.
    found.bUnitGone = HasLeftItsPlaces(u, otherPlaces);
    return DeviceBack::kOtherDevice;
  }
  // The camera takes its own image from its memory card, which shows up
  // once the camera is back.
  if (u.nTarget == kCardCamera && nActiveEngine != 0) {
    return FindCameraCard(nullptr) ? DeviceBack::kBack : DeviceBack::kPresent;
  }
  if (judged) return *judged;
  return JudgeVersionBack(reported, u, false);
}

DeviceBack CDeviceWait::LookForRetry(HidHandle& first, HidHandle& second) const {
  switch (OpenUnitInterfaces(m_unit.identity, first, second, m_unit.trail)) {
    case UnitFound::kFound: return DeviceBack::kBack;
    case UnitFound::kOtherUnit: return DeviceBack::kOtherDevice;
    case UnitFound::kUntold: return DeviceBack::kUntold;
    case UnitFound::kAway:
    case UnitFound::kElsewhere: break;
  }
  return IsOtherModelPresent(m_unit) ? DeviceBack::kOtherDevice : DeviceBack::kNotYet;
}

DeviceBack CDeviceWait::LookForSwitch() const {
  switch (FindSwitchedHeadset(m_unit.nTarget)) {
    case SwitchedHeadset::kSwitched: return DeviceBack::kBack;
    case SwitchedHeadset::kInNormalMode: return DeviceBack::kNotSwitched;
    case SwitchedHeadset::kAway: break;
  }
  return IsOtherModelPresent(m_unit) ? DeviceBack::kOtherDevice : DeviceBack::kNotYet;
}

bool CDeviceWait::ShowWaiting(CFirmwareJob& job, int nPage, DeviceBack back) {
  // Another device in the unit's place is said at once; the wait itself
  // once the unit is due back, and again once the other device is gone.
  Shown shown = m_shown;
  if (back == DeviceBack::kOtherDevice || back == DeviceBack::kUntold) {
    shown = Shown::kOtherDevice;
  } else if (m_nLooks > m_nQuiet || m_shown == Shown::kOtherDevice) {
    shown = Shown::kWaiting;
  }
  if (shown == m_shown) return false;
  m_shown = shown;
  if (shown == Shown::kOtherDevice) {
    job.SetStatusAll(
        [&](int i) { return UpdateRunningText(nPage, m_unit.nUsbStatus, GetStrOtherDeviceConnected(i), i); });
  } else {
    SetWaitingForDeviceStatus(job, nPage, m_unit.nUsbStatus);
  }
  return true;
}

bool CDeviceWait::WriteEnd(CFirmwareJob& job, int nPage, DeviceBack back, const Finding& found) const {
  const int nUsbStatus = m_unit.nUsbStatus;
  const auto fail = [&](std::string (*reason)(int), const char* code, int nError) {
    job.m_nError = nError;
    job.SetStatusAll([&](int i) { return UpdateFailureText(nPage, nUsbStatus, reason, code, i); });
    return false;
  };
  // The unit was not found: a unit gone from the bus is said to be so at
  // the end of the job, the code kept.
  const auto notFound = [&](const char* code) {
    job.m_nError = 1;
    job.SetDeviceFailureStatusAll(
        [&](int i) { return UpdateFailureText(nPage, nUsbStatus, GetStrCannotGetDevice, code, i); }, code);
    return false;
  };
  if (m_kind == Kind::kSwitch) {
    // The engine finds no headset of its own: one still running its
    // firmware is not the device the update was for.
    if (back == DeviceBack::kNotSwitched) return fail(GetStrNotRecognizedDevice, "[9][2]", 2);
    return notFound("[8][0]");
  }
  // The unit left the bus, another device there: it is disconnected, as a
  // failure to reach it (the end of the job keeps its code).
  if (found.bUnitGone && (back == DeviceBack::kOtherDevice || back == DeviceBack::kUntold)) {
    job.m_nError = 1;
    job.SetDeviceFailureStatusAll(
        [&](int i) { return UpdateFailureText(nPage, nUsbStatus, GetStrDeviceDisconnected, "[9][12]", i); }, "[9][12]");
    return true;
  }
  // The unit there, where the act found it, does not answer: it is said
  // so, whoever else is on the bus (the end of the job keeps the code).
  if (found.bUnitSilent) {
    job.m_nError = 1;
    job.SetDeviceFailureStatusAll(
        [&](int i) { return UpdateFailureText(nPage, nUsbStatus, GetStrDeviceNotAnswering, "[9][12]", i); },
        "[9][12]");
    return false;
  }
  switch (back) {
    case DeviceBack::kOtherDevice: return fail(GetStrNotRecognizedDevice, "[9][12]", 2);
    case DeviceBack::kUntold: return fail(GetStrUnitNotTold, "[9][12]", 2);
    case DeviceBack::kOtherVersion: return fail(GetStrCannotUpdate, "[9][9]", 1);
    case DeviceBack::kOldVersion: return fail(GetStrStillEarlierFirmware, "[9][13]", 1);
    default: return notFound("[9][8]");
  }
}

UnitFound OpenUnitInterfaces(const UnitIdentity& unit, HidHandle& first, HidHandle& second,
                             const std::shared_ptr<UnitTrail>& trail, bool bAskAgain) {
  UnitSearch search;
  search.trail = trail;
  search.bAskSilentAgain = bAskAgain;
  return FindUnitInterfaces(unit, first, second, search);
}

UnitLink OpenUnitLink(const UnitIdentity& unit, HidHandle& first, HidHandle& second,
                      const std::shared_ptr<UnitTrail>& trail, bool bAskAgain) {
  UnitLink link;
  const std::shared_ptr<UnitTrail> act = trail ? trail : std::make_shared<UnitTrail>();
  link.found = OpenUnitInterfaces(unit, first, second, act, bAskAgain);
  link.bSilent = act->UnitSilent();
  if (link.found != UnitFound::kFound) return link;
  // It does not answer (yet): nothing more is asked of it in this look.
  if (act->UnitSilent()) {
    link.bOpened = first != nullptr;
    return link;
  }
  const int nTarget = unit.nModel;
  if (GetMonitorRow(nTarget).back == DeviceBackRule::kBothHid) {
    // Both Bluetooth chips, the unit's alone on the bus, read through the
    // interfaces found as the unit's; the version is the first one's, read
    // as the recognition reads it. A chip that did not answer gave no
    // version (the numbers are then a fallback).
    const DualHidVersions versions = ReadDualHidVersions(first, second);
    link.bOpened = first && second;
    if (link.bOpened && versions.hasFirst && versions.first.bRead) {
      const HidVersionRecord& v = versions.first;
      link.version = FirmwareVersion{v.major, v.minor, v.secondaryType, v.secondary};
    }
  } else {
    link.bOpened = first != nullptr;
    if (link.bOpened) link.version = QueryHidFirmwareVersion(first, nTarget);
  }
  return link;
}
