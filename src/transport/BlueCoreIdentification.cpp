#include "transport/BlueCoreIdentification.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "device/Version.h"
#include "platform/DfuEngine.h"
#include "transport/CameraCard.h"
#include "transport/HidDiscovery.h"
#include "transport/KnownDevices.h"
#include "transport/ModelNames.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/PsVersionKeys.h"
#include "transport/StoreUnit.h"
#include "transport/TextBytes.h"
#include "transport/UsbVendor.h"

namespace {

constexpr int kUnprogrammedProductId = 0x0001;
constexpr int kNoConnectionProductId = 0xFFFF;
constexpr int kPairModel = 0x5310;           // one device seen as two USB devices
constexpr int kPairModelManagement = 0xD310;  // the same in firmware-management mode
constexpr int kCameraModel = 0x3020;
constexpr int kModelWithoutName = 0x4D10;  // whose name a device without a model of its own takes

template <typename List>
bool Contains(const List& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Models that keep their own code when identified from a firmware-management
// product id (the target being the code of their family).
constexpr std::array<int, 11> kOwnCodeModels = {0x4D30, 0x4D35, 0x4D40, 0x4D45, 0x4D55, 0x4D65,
                                                      0x5050, 0x5060, 0x5061, 0x5070, 0x5080};

// What one device gives the profile.
struct DeviceValues {
  int model = 0;
  std::string name;
  std::string address;
  int major = 0;
  int minor = 0;
  int secondaryType = 0;
  int secondary = 0;
  bool versionUnread = false;  // the numbers are a fallback: the store refused the version
  PsSettingValues settings;
  int nUnreadSettings = 0;  // kUnread* groups whose reads got no answer
};

class CBlueCorePath {
 public:
  CBlueCorePath(BlueCoreMainState& state, const BlueCoreRequest& request, BlueCoreReport& report)
      : m_state(state), m_request(request), m_report(report), m_counters(report.counters) {}

  int Run();

 private:
  enum class Step { kFill, kLeave };

  bool Matches(int nCode) const {
    return m_request.matchesTarget ? m_request.matchesTarget(m_state.nDeviceTarget, nCode)
                                   : nCode == m_state.nDeviceTarget;
  }
  int IdN() const { return m_counters.n == 1 ? m_counters.nId1 : m_counters.nId2; }

  // After an operation, with more known devices listed than the unit's
  // model takes: narrows devices to the unit's, found by the address each
  // tells, and counts only those. False when the unit is not among them
  // (the result says why).
  bool NarrowToSoughtUnit(platform::IBccmdTransport& transport, std::vector<DfuDeviceEntry>& devices);
  Step ConnectedDevice(platform::IBccmdTransport& transport, DeviceValues& values);
  Step UnconnectedDevice(const platform::DfuResult& connection, DeviceValues& values);
  // False when a read of the version got no answer.
  bool ReadVersion(CPsStore& store, DeviceValues& values, bool* pResetVersionKey);
  Step Silent();
  // After an operation, a device that cannot tell its address away from
  // the unit's place: another unit, left as it was (true).
  bool LeftAsUntold();
  bool Activate(CPsStore& store, int nModel);
  void Fill(const DeviceValues& values);

  BlueCoreMainState& m_state;
  const BlueCoreRequest& m_request;
  BlueCoreReport& m_report;
  BlueCoreCounters& m_counters;
  int m_result = RR_NOT_FOUND;
};

int CBlueCorePath::Run() {
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::vector<DfuDeviceEntry> devices = ListDfuDevices(engine);
  int ids[2] = {0, 0};
  m_counters.nPresent = EnumKnownUsbDevices(ids, 2);
  m_counters.nId1 = ids[0];
  m_counters.nId2 = ids[1];
  if (m_counters.nPresent == 0) return m_result;

  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  std::vector<DfuDeviceEntry> walked = devices;
  if (!NarrowToSoughtUnit(*transport, walked)) return m_result;
  m_state.nDeviceTarget = 0;
  for (const DfuDeviceEntry& device : walked) {
    if (!IsKnownDfuDevice(device)) continue;
    ++m_counters.n;
    if (m_state.nDeviceTarget == 0) m_state.nDeviceTarget = device.productId & 0x7FFF;
    const int allowed = m_state.nDeviceTarget == kPairModel ? 2 : 1;
    if (m_counters.n > allowed) {
      m_result = RR_DFU_LIST_LONG;
      break;
    }

    DeviceValues values;
    platform::DfuResult connection(platform::kDfuNotConnected, "no connection offered");
    if (device.productId != kNoConnectionProductId) connection = transport->ConnectDevice(device.path);
    const Step step = connection ? ConnectedDevice(*transport, values) : UnconnectedDevice(connection, values);
    if (step == Step::kLeave) break;
    if (m_state.nDeviceTarget == kPairModel && m_counters.n == 2 && m_counters.nId1 == kPairModelManagement) {
      continue;  // the unit in firmware-management mode was listed first: keep the profile
    }
    Fill(values);
  }
  // Where the devices identified are: as the engine names them, else the
  // known devices on the bus where they are the ones identified.
  std::vector<std::string> places;
  for (const DfuDeviceEntry& device : walked) {
    if (IsKnownDfuDevice(device)) places.push_back(device.place);
  }
  if (std::any_of(places.begin(), places.end(), [](const std::string& p) { return p.empty(); })) {
    std::vector<std::string> known = KnownChipPlaces();
    places = known.size() == places.size() ? std::move(known) : std::vector<std::string>();
  }
  m_report.places = std::move(places);
  return m_result;
}

bool CBlueCorePath::NarrowToSoughtUnit(platform::IBccmdTransport& transport, std::vector<DfuDeviceEntry>& devices) {
  const UnitIdentity& sought = m_request.sought;
  const std::size_t nTakes = sought.nModel == kPairModel ? 2 : 1;
  std::erase_if(devices, [](const DfuDeviceEntry& device) { return !IsKnownDfuDevice(device); });
  // As many as the model takes: each is asked as ever, and one that tells
  // another address is another unit.
  if (!sought.TellsAddress() || devices.size() <= nTakes) return true;
  // Whoever else is there is left as it was: only asked its address.
  std::vector<DfuDeviceEntry> units;
  bool bUntold = false;
  bool bUnanswered = false;
  for (const DfuDeviceEntry& device : devices) {
    if (device.productId == kNoConnectionProductId || !transport.ConnectDevice(device.path)) {
      bUntold = true;
      continue;
    }
    CPsStore store(transport);
    const StoreAddress told = TellStoreUnit(store, sought);
    if (told.verdict == StoreUnit::kUnit) {
      units.push_back(device);
    } else if (told.verdict == StoreUnit::kCannotTell) {
      bUntold = true;
      bUnanswered = bUnanswered || told.bUnanswered;
    }
  }
  if (units.empty()) {
    // A device that stopped answering may be the unit; one that tells no
    // address cannot be told from it.
    if (bUnanswered) {
      Silent();
    } else {
      m_result = RR_OTHER_UNIT;
      m_report.bUnitUntold = bUntold;
    }
    return false;
  }
  // The unit alone is identified: it is what the device counts count.
  devices = std::move(units);
  m_counters.nPresent = int(devices.size());
  m_counters.nId1 = devices[0].productId;
  m_counters.nId2 = devices.size() > 1 ? devices[1].productId : 0;
  return true;
}

CBlueCorePath::Step CBlueCorePath::ConnectedDevice(platform::IBccmdTransport& transport, DeviceValues& values) {
  ++m_counters.nConnected;
  CPsStore store(transport);
  struct WriteLog {
    CPsStore& store;
    BlueCoreReport& report;
    ~WriteLog() {
      report.failedWrites.insert(report.failedWrites.end(), store.FailedWrites().begin(), store.FailedWrites().end());
      report.bWritesNotEnabled = report.bWritesNotEnabled || store.WritesNotEnabled();
    }
  } writeLog{store, m_report};

  // A read of the identity that gets no answer at all (the store keeps it)
  // ends here, before anything is written: a key the device refuses or does
  // not hold has its fallback, a device that has stopped answering has none.

  // Model: from its key; else the one its USB product id names, or for a
  // device whose id names none, from the name below.
  bool modelNamed = true;
  bool modelKnown = true;
  const auto readModel = [&] {
    modelNamed = true;
    modelKnown = true;
    std::uint16_t modelWord = 0;
    if (store.ReadWord(kPsKeyModel, &modelWord)) {
      values.model = modelWord;
      return true;
    }
    if (store.ReadLeftUnanswered()) return false;
    values.model = ModelOfUnreadModelKey(IdN());
    modelNamed = values.model == (IdN() & ~kUsbModeFirmwareManagement);
    modelKnown = false;
    return true;
  };
  if (!readModel()) return Silent();
  if (m_state.nDeviceTarget == kUnprogrammedProductId) m_state.nDeviceTarget = values.model;

  if (values.model == kCameraModel && !FindCameraCard(nullptr)) {
    m_result = RR_NO_CARD_FILE;
    return Step::kLeave;
  }

  bool newRevision = false;
  const StoreAddress told = TellStoreUnit(store, m_request.sought);
  if (told.bytes) {
    values.address = told.Text();
    // Another unit than the one looked for is left exactly as it was.
    if (told.verdict == StoreUnit::kOtherUnit) {
      m_result = RR_OTHER_UNIT;
      return Step::kLeave;
    }
    // Keys an update left on the unit go back before the rest of it is
    // read; the model they may have named is read again.
    if (m_request.putBackKeys && m_request.putBackKeys(store, *told.bytes) && !readModel()) return Silent();
    if (store.ReadLeftUnanswered()) return Silent();
    newRevision = IsNewHardwareRevision(m_state.nDeviceTarget, FormatPsRevision(*told.bytes));
  } else if (told.bUnanswered) {
    return Silent();
  }

  std::array<std::uint8_t, 256> name{};
  if (store.ReadBytes(kPsKeyName, name)) {
    values.name = Decode8BitBytes(name.data(), name.size());
    if (!modelNamed) {
      if (values.name.find("Korvan") != std::string::npos) {
        values.model = 0x4D10;
        modelKnown = true;
      } else if (values.name.find("Tevlo") != std::string::npos) {
        values.model = 0x5010;
        modelKnown = true;
      }
    }
  } else {
    if (store.ReadLeftUnanswered()) return Silent();
    // The name of the model taken: the first models (0x4D10) kept none of
    // their own.
    values.name = GetModelName(values.model, 0);
    if (values.name.empty()) values.name = GetModelName(kModelWithoutName, 0);
    modelKnown = false;
  }

  bool resetVersionKey = false;
  if (!ReadVersion(store, values, &resetVersionKey)) return Silent();

  // Nothing is written to a device of another model.
  if (!Matches(values.model)) {
    m_result = RR_OTHER_MODEL;
    return Step::kLeave;
  }
  // Nor to any, with more devices present than the model takes: the
  // device counts refuse the identification then, whichever of them is
  // the one (nothing more is read: the reads repair what they find).
  const int nAllowed = m_state.nDeviceTarget == kPairModel ? 2 : 1;
  if (m_counters.nPresent > nAllowed) {
    m_result = RR_RECOGNIZED;
    return Step::kFill;
  }
  // Nor to one that cannot tell its address away from the unit's place.
  if (told.verdict == StoreUnit::kCannotTell && LeftAsUntold()) return Step::kLeave;

  if (newRevision) ApplyPsPatches(store, m_state.nDeviceTarget);
  if (resetVersionKey) {
    const std::array<std::uint16_t, 2> zero{};
    store.WriteWords(kPsKeyVersion, zero);
  }
  if (m_request.pSaved != nullptr) {
    const bool bMayWrite = !m_request.bSavedOnlyToUnitTold || told.verdict == StoreUnit::kUnit;
    if (!bMayWrite || !WritePsSettings(store, m_state.nDeviceTarget, *m_request.pSaved)) {
      m_report.bWriteBackFailed = true;
    }
  }
  ReadPsSettings(store, values.model, values.major, values.minor, m_state.nDeviceTarget, values.settings,
                 &values.address);
  values.nUnreadSettings = UnreadSettingsOf(store.UnansweredReads()) | UnreadSettingsOf(store.RefusedReads());

  m_result = RR_RECOGNIZED;
  if (IdN() == kUnprogrammedProductId && modelKnown) {
    if (Activate(store, values.model)) {
      m_result = RR_ACTIVATED;
    } else {
      m_report.bActivationFailed = true;
      m_result = RR_NOT_FOUND;
    }
    return Step::kLeave;
  }

  if (m_state.nDeviceTarget == kPairModel && m_counters.n == 2) {
    const CDeviceProfile& first = m_state.profile;
    values.address = first.m_strBdAddress + " _ " + values.address;
    // The pair shows one version: read only when both units told theirs.
    values.versionUnread = values.versionUnread || first.m_bVersionUnread != 0;
    if (values.name != first.m_strDeviceName || first.CompareVersion(values.major, values.minor) != 0 ||
        first.m_nSecondaryVersionType != values.secondaryType || first.m_nSecondaryVersion != values.secondary ||
        m_state.nUsbStatus != m_counters.nId2) {
      m_counters.bPairDiffers = 1;
      m_state.bRecognized = 1;
      values.model = m_state.nDeviceTarget;
      m_counters.nId2 += 0x8000;
      m_state.nUsbStatus = m_counters.nId2;
      m_result = RR_RECOGNIZED_BY_PID;
    }
  }
  return Step::kFill;
}

bool CBlueCorePath::ReadVersion(CPsStore& store, DeviceValues& values, bool* pResetVersionKey) {
  const PsVersionKeys keys = ReadPsVersionKeys(store, values.model);
  if (keys.Unanswered()) return false;
  const PsVersion version = DecidePsVersion(values.model, keys);
  values.major = version.major;
  values.minor = version.minor;
  values.secondaryType = version.secondaryType;
  values.secondary = version.secondary;
  values.versionUnread = !version.bSaid;
  *pResetVersionKey = version.bClearVersionKey;
  return true;
}

// The device stopped answering while it told its identity: nothing read from
// it is kept, as for a device that was not found.
CBlueCorePath::Step CBlueCorePath::Silent() {
  m_report.bSilent = true;
  m_state.bRecognized = 0;
  m_state.profile = CDeviceProfile();
  m_result = RR_NOT_FOUND;
  return Step::kLeave;
}

bool CBlueCorePath::Activate(CPsStore& store, int nModel) {
  const std::uint16_t vendor = GetMakerUsbVendorId();
  const std::uint16_t product = std::uint16_t(nModel);
  const std::uint16_t management = std::uint16_t(nModel + 0x8000);
  const std::array<std::uint16_t, 3> identity = {0x00FF, 0x0001, 0x0001};
  return store.WriteWords(kPsKeyUsbVendorId, std::span(&vendor, 1)) &&
         store.WriteWords(kPsKeyUsbProductId, std::span(&product, 1)) &&
         store.WriteWords(kPsKeyDfuProductId, std::span(&management, 1)) &&
         store.WriteWords(kPsKeyUsbIdentity1, identity) && store.WriteWords(kPsKeyUsbIdentity2, identity) &&
         store.WriteWords(kPsKeyUsbIdentity3, identity);
}

bool CBlueCorePath::LeftAsUntold() {
  if (!m_request.sought.IsKnown()) return false;
  const ChipPlace place = JudgeChipPlace(m_request.sought);
  if (place == ChipPlace::kAtUnitPlace) return false;
  m_result = RR_OTHER_UNIT;
  m_report.bUnitUntold = place == ChipPlace::kBesideOthers;
  return true;
}

CBlueCorePath::Step CBlueCorePath::UnconnectedDevice(const platform::DfuResult& connection, DeviceValues& values) {
  ++m_counters.nUnconnected;
  const int idN = IdN();
  const int nAllowed = m_state.nDeviceTarget == kPairModel ? 2 : 1;
  const bool bUnitsMode = idN == kNoConnectionProductId || Matches(idN - 0x8000) ||
                          (m_counters.nId1 == kPairModelManagement) != (m_counters.nId2 == kPairModelManagement);
  // A device that tells nothing is the unit looked for only at its place.
  if (bUnitsMode && m_counters.nPresent <= nAllowed && LeftAsUntold()) return Step::kLeave;
  if (idN == kNoConnectionProductId || Matches(idN - 0x8000)) {
    m_state.bRecognized = 1;
    values.model = Contains(kOwnCodeModels, idN - 0x8000) ? idN - 0x8000 : m_state.nDeviceTarget;
    m_state.nUsbStatus = idN;
    m_result = RR_RECOGNIZED_BY_PID;
    return Step::kFill;
  }
  if ((m_counters.nId1 == kPairModelManagement) != (m_counters.nId2 == kPairModelManagement)) {
    m_state.bRecognized = 1;
    values.model = m_state.nDeviceTarget;
    m_state.nUsbStatus = m_state.nDeviceTarget;
    m_result = RR_RECOGNIZED_BY_PID;
    return Step::kFill;
  }
  // A device in normal mode that this system cannot connect to, or may not
  // open, has not shown another model: it could not be read at all.
  if (connection.GetCode() == platform::kDfuNotSupported) {
    m_report.bConnectionUnsupported = true;
    m_result = RR_NOT_FOUND;
  } else if (connection.GetCode() == platform::kDfuAccessDenied) {
    m_report.bAccessDenied = true;
    m_result = RR_NOT_FOUND;
  } else {
    m_result = RR_OTHER_MODEL;
  }
  return Step::kLeave;
}

void CBlueCorePath::Fill(const DeviceValues& values) {
  CDeviceProfile& profile = m_state.profile;
  profile.m_nManagerMajor = 1;
  profile.m_nManagerMinor = 4;
  profile.m_nModel = values.model & 0xFFFF;
  profile.m_strDeviceName = values.name;
  profile.m_bVersionUnread = values.versionUnread ? 1 : 0;
  profile.m_nVersionMajor = values.major;
  profile.m_nVersionMinor = values.minor;
  profile.m_nSecondaryVersionType = values.secondaryType;
  profile.m_nSecondaryVersion = values.secondary;
  profile.m_nVersionExtra = 0;
  // The chip's store keeps no version records of its own: they are cleared.
  profile.m_nVersion01Major = profile.m_nVersion01Minor = profile.m_nVersion01SecondaryType = 0;
  profile.m_nVersion01Secondary = profile.m_nVersion01Extra = 0;
  profile.m_nVersion02Major = profile.m_nVersion02Minor = profile.m_nVersion02SecondaryType = 0;
  profile.m_nVersion02Secondary = profile.m_nVersion02Extra = 0;
  profile.m_bVersion01Unread = profile.m_bVersion02Unread = 1;
  profile.m_strBdAddress = values.address;
  profile.m_strHardwareVersion.clear();
  // Identity values only a HID device reports: none may be left from one.
  profile.m_strBdAddressHex.clear();
  profile.m_nLanguagePack = 0;
  profile.m_nVersionExtra2 = 0;
  profile.m_nVersionExtra3 = 0;
  profile.m_nHardwareMajor = 0;
  profile.m_nHardwareMinor = 0;
  values.settings.CopyTo(profile);
  profile.m_nUnreadSettings = values.nUnreadSettings;

  m_state.bRecognized = 1;
  m_state.nUsbStatus = IdN();
  GetSubPages(profile.m_nModel, profile.m_nVersionMajor, profile.m_nVersionMinor, &m_state.nSubPageCount,
              m_state.anSubPageKind, &m_state.nSubPage, m_state.nHidVariant1);
}

}  // namespace

int IdentifyBlueCoreDevice(BlueCoreMainState& state, const BlueCoreRequest& request, BlueCoreReport* pReport) {
  BlueCoreReport report;
  const int result = CBlueCorePath(state, request, report).Run();
  if (pReport != nullptr) *pReport = std::move(report);
  return result;
}

int CheckDeviceCounts(int nResult, int nDeviceTarget, const BlueCoreCounters& counters) {
  if (nResult != RR_RECOGNIZED && nResult != RR_RECOGNIZED_BY_PID) return nResult;
  const int expected = nDeviceTarget == kPairModel ? 2 : 1;
  if (counters.nPresent < expected) return RR_TOO_FEW_DEVICES;
  if (counters.nPresent > expected) return RR_TOO_MANY_DEVICES;
  int normal = 0;
  int management = 0;
  auto classify = [&](int id) { (id >= 1 && id <= 0x7FFF ? normal : management) += 1; };
  classify(counters.nId1);
  if (expected == 2) classify(counters.nId2);
  if (counters.nPresent < counters.n) return RR_DFU_LIST_LONG;
  if (counters.nPresent > counters.n) return RR_DFU_LIST_SHORT;
  if (counters.bPairDiffers == 0 && (normal != counters.nConnected || management != counters.nUnconnected)) {
    return RR_MODE_MISMATCH;
  }
  return nResult;
}
