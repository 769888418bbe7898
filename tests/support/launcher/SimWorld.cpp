#include "launcher/SimWorld.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "app/AppUpdateCheck.h"
#include "app/SettingsFile.h"
#include "app/ShellRules.h"
#include "app/UpdaterDlg.h"
#include "device/ProfileHelpers.h"
#include "device/SubPages.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/UpdateDevice.h"
#include "firmware/UpdatePaths.h"
#include "platform/HidBackend.h"
#include "platform/RealWeb.h"
#include "platform/WebDownload.h"
#include "settings/DeviceWrite.h"
#include "support/PackageBuilder.h"
#include "support/SlowShare.h"
#include "support/TempDataFolder.h"
#include "support/sim/SimModelParams.h"
#include "transport/BlueCorePath.h"
#include "transport/CameraCard.h"
#include "transport/HidIdentification.h"
#include "transport/HidReports.h"
#include "transport/KnownDevices.h"
#include "transport/ModelNames.h"
#include "transport/PsSettings.h"
#include "transport/UnitIdentity.h"
#include "transport/UsbVendor.h"

namespace launcher {

namespace {

constexpr int kCameraModel = 0x3020;          // BlueCore camera: version bytes of its own, a memory card
constexpr int kTwoDeviceModel = 0x5310;       // two BlueCore devices updated one after the other
constexpr int kSecondUnitOf3320 = 0x3120;     // the second unit of the HID model 0x3320
// On a link at full speed, a chip waits for its button as long as a user
// takes to press it (its reports come kSimButtonPollMs apart).
constexpr int kButtonWaitReports = 30;

std::string Hex4(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", unsigned(n));
  return text;
}

// How the launcher feeds a model's firmware: what the server's file holds
// and which simulated transfer takes it.
enum class Feed {
  kNone,     // the launcher has no transfer for the model: the server offers nothing
  kDfu,      // a DFU file through the chip's DFU engine
  kParts,    // a two-part package over the plain HID part transfer
  kImage,    // a one-image package, sent as one image with a restart
  kControl,  // a one-image package in control reports with CRC
  kCamera,   // the camera's package: its Bluetooth DFU file through the chip's DFU engine, and the image its
             // memory card takes
};

Feed FeedOf(int nModel, DeviceKind kind) {
  const UpdatePath path = GetUpdatePath(nModel);
  switch (kind) {
    case DeviceKind::kBlueCore:
      if (nModel == kCameraModel) return Feed::kCamera;
      return path == UpdatePath::kDfu && nModel != kTwoDeviceModel ? Feed::kDfu : Feed::kNone;
    case DeviceKind::kHid:
      if (path == UpdatePath::kHidQb) return Feed::kImage;
      if (path == UpdatePath::kHidAi) return Feed::kControl;
      return Feed::kNone;
    case DeviceKind::kStandIn:
      return path == UpdatePath::kHidChecked || path == UpdatePath::kHidRevision ? Feed::kParts : Feed::kNone;
  }
  return Feed::kNone;
}

// A unit of the single-image or command-report transfer receives its
// firmware through an interface reopened for it, in its update mode, where
// it tells no address. Pulled out in the middle of the transfer it keeps
// running, and is plugged in again in that mode; it leaves it when it
// restarts with a firmware (or is switched off and on).
void KeepUpdateMode(SimDevice& d) {
  d.pUpdateMode = std::make_shared<std::atomic<bool>>(false);
  d.hid->SetHandler(HIDCMD_GET_ADDRESS, [mode = d.pUpdateMode](sim::SimHidDevice& device,
                                                               const std::vector<uint8_t>& request) {
    return *mode ? sim::SimAnswer::Status(sim::kSimStatusRefused) : device.DefaultAnswer(request);
  });
  const auto normalMode = [mode = d.pUpdateMode] { *mode = false; };
  if (d.transfer) d.transfer->OnRestart([normalMode](const std::array<uint8_t, 4>&) { normalMode(); });
  if (d.control) d.control->OnRestart(normalMode);
}

// Whether the unit's transfer was under way when the unit last heard from
// its host.
bool TransferUnderWay(const SimDevice& d) {
  return (d.transfer && d.transfer->TransferUnderWay()) || (d.control && d.control->TransferUnderWay());
}

// One firmware as the server serves it and the device takes it.
struct Firmware {
  std::string file;   // name on the server
  std::string bytes;  // the file
  std::vector<std::pair<uint8_t, std::string>> parts;  // what a HID part transfer receives
  std::string image;  // what a control transfer or the DFU engine receives
  std::string card;   // what the camera's memory card receives
};

// The sizes of the firmware the server offers: small ones that the
// simulators take at once, or a device's (the single images and DFU files of
// the transfer benchmark's size; the control-report models' firmware is
// smaller).
struct FirmwareSizes {
  size_t dfu;
  size_t part1, part2;
  size_t image;
  size_t controlImage;
  size_t cardImage;
};
constexpr FirmwareSizes kQuickSizes = {60000, 25000, 3000, 21000, 21000, 1024 * 1024};
constexpr FirmwareSizes kDeviceSizes = {1024 * 1024, 768 * 1024, 256 * 1024, 1024 * 1024, 128 * 1024, 4 * 1024 * 1024};

Firmware MakeFirmware(int nModel, Feed feed, Version v, uint32_t seed, const FirmwareSizes& sizes) {
  Firmware f;
  const std::string name = GetModelName(nModel, 1);
  f.file = name + " v" + VersionText(v) + (feed == Feed::kDfu ? ".dfu" : ".img");
  testsupport::PackageBuilder b;
  b.Model(uint32_t(nModel));
  switch (feed) {
    case Feed::kNone: break;
    case Feed::kDfu:
    case Feed::kCamera: {
      const std::string tag = MakeDfuModelTag(name, nModel);
      f.image = sim::WithDfuSuffix(testsupport::MakeDfuFile(tag, sizes.dfu, char('a' + seed % 26)),
                                   GetMakerUsbVendorId(), uint16_t(nModel));
      f.bytes = f.image;
      if (feed == Feed::kCamera) {
        // The package: its Bluetooth image, then the card's.
        f.card = testsupport::PatternBytes(sizes.cardImage, seed);
        f.bytes = b.AddPart(0, 1, f.image).AddPart(0, 2, f.card).Build().bytes;
      }
      break;
    }
    case Feed::kParts: {
      const std::string p1 = testsupport::PatternBytes(sizes.part1, seed);
      const std::string p2 = testsupport::PatternBytes(sizes.part2, seed + 1);
      f.parts = {{1, p1}, {2, p2}};
      f.bytes = b.AddPart(0, 1, p1).AddPart(0, 2, p2).Build().bytes;
      break;
    }
    case Feed::kImage:
    case Feed::kControl:
      f.image = testsupport::PatternBytes(feed == Feed::kImage ? sizes.image : sizes.controlImage, seed);
      f.parts = {{0, f.image}};
      f.bytes = b.AddPart(0, 2, f.image).Build().bytes;
      break;
  }
  return f;
}

// The version key of a BlueCore device (0x02A4): major and minor as one
// number in the first byte, or, for the camera, minor and major in the last
// two.
std::array<uint8_t, 4> BlueCoreVersionBytes(int nModel, Version v) {
  if (nModel == kCameraModel) return {0, 0, uint8_t(v.nMinor), uint8_t(v.nMajor)};
  return {uint8_t(v.nMajor * 10 + v.nMinor), 0, 0, 0};
}

std::array<uint16_t, 15> FmRecord(const DeviceOptions& o) {
  std::array<uint16_t, 15> words{};
  words[0] = uint16_t(kFmMagicCode);
  const std::array<int, 10> presets = o.fmPresets.value_or(std::array<int, 10>{8750, 9010, 0, 10170, 10790});
  for (int i = 0; i < 10; ++i) words[3 + i] = uint16_t(presets[i]);
  words[1] = words[3];
  words[13] = uint16_t(o.rds.value_or(true) ? 1 : 0);
  words[14] = uint16_t(o.fmRegion.value_or(0));
  return words;
}

std::array<std::string, 3> SpeedDial(const DeviceOptions& o) {
  return o.speedDial.value_or(std::array<std::string, 3>{"+4312345678", "*31#+4312345", ""});
}

// The Bluetooth address a HID device tells, as identification writes it.
std::string AddressText(const sim::SimDeviceState& state) {
  const auto& a = state.address;
  char text[32];
  std::snprintf(text, sizeof text, "%02X%02X%02X[%02X%02X%02X]", a[0], a[1], a[2], a[3], a[4], a[5]);
  return text;
}

bool RefusesAddress(const SimDevice& d) {
  return std::find(d.options.faults.begin(), d.options.faults.end(), DeviceFault::kRefusesAddress) !=
         d.options.faults.end();
}

// --- what a stand-in unit keeps ---
//
// Nothing says how a unit of a model the program cannot identify lays out
// its settings; the launcher takes it that the unit keeps them as the
// program writes them to its model (an assumption, SimModelParams.h), and
// reads them back so: a page's settings are those whose write the unit
// holds word for word.

// The kinds of write that carry a page's settings.
constexpr DeviceWriteKind kPageWrites[] = {DeviceWriteKind::kSettings, DeviceWriteKind::kFmRadio,
                                           DeviceWriteKind::kSpeedDial};

// The unit's interface a request of the program goes to (1 or 2); null
// where it has none.
sim::SimHidDevice* InterfaceOf(const SimDevice& d, int nInterface) {
  return (nInterface == 2 ? d.hid2 : d.hid).get();
}

// The words a settings request counts.
std::vector<uint16_t> CountedWords(const HidWriteRequest& r) {
  const size_t n = std::min(size_t(std::max(r.nCount, 0)), r.words.size());
  return std::vector<uint16_t>(r.words.begin(), r.words.begin() + long(n));
}

// The first three configuration words of a command report, low byte first.
std::array<uint16_t, 3> ControlWords(const HidWriteRequest& r) {
  std::array<uint16_t, 3> words{};
  for (size_t k = 0; k < words.size() && 2 * k + 1 < r.payload.size(); ++k) {
    words[k] = uint16_t(r.payload[2 * k] | (r.payload[2 * k + 1] << 8));
  }
  return words;
}

// The text of a command report, up to its zero.
std::string ControlText(const HidWriteRequest& r) {
  std::string text;
  for (uint8_t b : r.payload) {
    if (b == 0) break;
    text += char(b);
  }
  return text;
}

// Whether the unit holds every word the write puts in it (the commits put
// nothing of their own).
bool UnitHolds(const SimDevice& d, const HidWritePlan& plan) {
  for (const HidWriteRequest& r : plan.requests) {
    sim::SimHidDevice* unit = InterfaceOf(d, r.nInterface);
    if (unit == nullptr) return false;
    const sim::SimDeviceState& state = unit->State();
    switch (r.kind) {
      case HidWriteRequest::Kind::kCommit: break;
      case HidWriteRequest::Kind::kSet: {
        const auto kept = state.params.find(r.nParam);
        if (kept == state.params.end()) return false;
        const std::vector<uint16_t> words = CountedWords(r);
        // A request of no words empties the parameter.
        if (words.empty()) {
          if (std::any_of(kept->second.begin(), kept->second.end(), [](uint16_t w) { return w != 0; })) return false;
        } else if (kept->second.size() < words.size() || !std::equal(words.begin(), words.end(), kept->second.begin())) {
          return false;
        }
        break;
      }
      case HidWriteRequest::Kind::kControl: {
        if (r.nParam == HIDCTL_PARAM_CONFIG) {
          const std::array<uint16_t, 3> words = ControlWords(r);
          if (!std::equal(words.begin(), words.end(), state.config.begin())) return false;
        } else if (r.nParam >= HIDCTL_PARAM_SPEED_DIAL && r.nParam < HIDCTL_PARAM_SPEED_DIAL + 3) {
          if (state.speedDial[size_t(r.nParam - HIDCTL_PARAM_SPEED_DIAL)] != ControlText(r)) return false;
        } else {
          return false;
        }
        break;
      }
    }
  }
  return true;
}

// Puts into the unit what the write puts there, as the unit takes it.
void PutInto(SimDevice& d, const HidWritePlan& plan) {
  for (const HidWriteRequest& r : plan.requests) {
    sim::SimHidDevice* unit = InterfaceOf(d, r.nInterface);
    if (unit == nullptr) continue;
    sim::SimDeviceState& state = unit->State();
    switch (r.kind) {
      case HidWriteRequest::Kind::kCommit: break;
      case HidWriteRequest::Kind::kSet: {
        const auto kept = state.params.find(r.nParam);
        if (kept == state.params.end()) break;
        const std::vector<uint16_t> words = CountedWords(r);
        if (words.empty()) std::fill(kept->second.begin(), kept->second.end(), uint16_t(0));
        std::copy_n(words.begin(), std::min(words.size(), kept->second.size()), kept->second.begin());
        break;
      }
      case HidWriteRequest::Kind::kControl:
        if (r.nParam == HIDCTL_PARAM_CONFIG) {
          const std::array<uint16_t, 3> words = ControlWords(r);
          std::copy(words.begin(), words.end(), state.config.begin());
        } else if (r.nParam >= HIDCTL_PARAM_SPEED_DIAL && r.nParam < HIDCTL_PARAM_SPEED_DIAL + 3) {
          state.speedDial[size_t(r.nParam - HIDCTL_PARAM_SPEED_DIAL)] = ControlText(r);
        }
        break;
    }
  }
}

// The settings of a page of kind taken from `from` into `into`: the FM
// radio, the speed-dial numbers, or everything else.
void TakePage(DeviceWriteKind kind, const CDeviceProfile& from, CDeviceProfile& into) {
  const CDeviceProfile before = into;
  auto takeFm = [](const CDeviceProfile& a, CDeviceProfile& b) {
    b.m_nFmRegion = a.m_nFmRegion;
    b.m_nFmMagicCode = a.m_nFmMagicCode;
    b.m_nFmCurrentFrequency = a.m_nFmCurrentFrequency;
    b.m_nFmCurrentPreset = a.m_nFmCurrentPreset;
    b.m_nFmPreset = a.m_nFmPreset;
    b.m_nFmRds = a.m_nFmRds;
  };
  switch (kind) {
    case DeviceWriteKind::kFmRadio: takeFm(from, into); break;
    case DeviceWriteKind::kSpeedDial: into.m_strSpeedDial = from.m_strSpeedDial; break;
    case DeviceWriteKind::kSettings:
      into = from;
      takeFm(before, into);
      into.m_strSpeedDial = before.m_strSpeedDial;
      break;
  }
}

// What the settings pages of a stand-in show that the program writes
// through a chip, which the unit has not: saving them fails.
std::vector<std::string> PagesWrittenThroughAChip(const SimDevice& d) {
  CDeviceProfile p = d.settings;
  p.m_nVersionMajor = d.options.version.nMajor;
  p.m_nVersionMinor = d.options.version.nMinor;
  int nCount = 0;
  std::array<int, kMaxSubPages> kinds{};
  GetSubPages(d.options.nModel, p.m_nVersionMajor, p.m_nVersionMinor, &nCount, kinds, nullptr, 0);
  std::vector<std::string> pages;
  for (int i = 0; i < nCount; ++i) {
    const int nKind = kinds[size_t(i)];
    const DeviceWriteKind kind = nKind == kSubPageFmRadio     ? DeviceWriteKind::kFmRadio
                                 : nKind == kSubPageSpeedDial ? DeviceWriteKind::kSpeedDial
                                                              : DeviceWriteKind::kSettings;
    if (PlanHidWrite(kind, d.options.nModel, p, p)) continue;
    pages.push_back(nKind == kSubPageFmRadio     ? "FM radio presets"
                    : nKind == kSubPageSpeedDial ? "speed-dial numbers"
                                                 : "device settings");
  }
  return pages;
}

// The stand-in identification: a device the program cannot find on USB is
// taken as the model it announces, with the settings it keeps; every other
// device goes the program's own way.
class StandInPath : public IBlueCorePath {
 public:
  StandInPath(std::vector<SimDevice>& devices, const CUpdaterDlg& dlg)
      : m_devices(devices), m_dlg(dlg), m_real(MakeBlueCorePath()) {}

  BlueCoreOutcome Identify(IRecognitionHost& host, const CDeviceProfile* pSaved) override {
    // After an operation the unit recognised is looked for: another unit of
    // its model is not identified in its place.
    const UnitIdentity sought = host.SoughtUnit();
    bool bOtherUnit = false;
    for (SimDevice& d : m_devices) {
      if (d.kind != DeviceKind::kStandIn || !d.hid->IsPresent()) continue;
      const UnitIdentity unit =
          UnitIdentity::Of(d.options.nModel, RefusesAddress(d) ? std::string() : AddressText(d.hid->State()));
      if (sought.TellsAddress() && !sought.IsAddressOfUnit(unit.Address())) {
        bOtherUnit = bOtherUnit || sought.nModel == unit.nModel;
        continue;
      }
      host.CloseHidHandles();
      // As a recognition that found it: the window reaches the unit through
      // its own interfaces (both, on a model of two).
      host.HidDevice() = platform::Hid().Open(d.hid->Path()).handle;
      if (d.hid2) host.HidDevice2() = platform::Hid().Open(d.hid2->Path()).handle;
      if (pSaved != nullptr && pSaved->m_nModel == d.options.nModel) {
        // A restore writes the archived settings back: the unit keeps them.
        TakeSettings(d.settings, *pSaved);
        const CDeviceProfile restored = Announced(d);
        for (DeviceWriteKind kind : kPageWrites) {
          if (auto plan = PlanHidWrite(kind, d.options.nModel, restored, restored)) PutInto(d, *plan);
        }
      } else {
        TakeWhatTheUnitKeeps(d);
      }
      CDeviceProfile& p = host.Profile();
      p = Announced(d);
      host.SetValue(SharedValue::DeviceTarget, d.options.nModel);
      host.SetValue(SharedValue::UsbStatus, d.options.nModel);
      host.SetValue(SharedValue::Recognized, 1);
      SubPageState pages;
      GetSubPages(p.m_nModel, p.m_nVersionMajor, p.m_nVersionMinor, &pages.nCount, pages.anKinds, &pages.nCurrent,
                  host.Value(SharedValue::HidVariant1));
      host.SetSubPages(pages);
      BlueCoreOutcome outcome;
      outcome.nResult = RR_RECOGNIZED;
      outcome.report.counters = {1, d.options.nModel, 0, 1, 1, 0, 0};
      return outcome;
    }
    if (bOtherUnit) {
      BlueCoreOutcome outcome;
      outcome.nResult = RR_OTHER_UNIT;
      return outcome;
    }
    return m_real->Identify(host, pSaved);
  }

 private:
  // What the unit announces: the settings it keeps, its firmware, name and
  // address.
  static CDeviceProfile Announced(const SimDevice& d) {
    CDeviceProfile p = d.settings;
    const sim::SimDeviceState& state = d.hid->State();
    p.m_nModel = d.options.nModel;
    // As the program's own HID identification keeps a version.
    p.m_nVersionMajor = p.m_nVersion01Major = state.version[0];
    p.m_nVersionMinor = p.m_nVersion01Minor = state.version[1];
    p.m_nSecondaryVersionType = p.m_nVersion01SecondaryType = state.version[2];
    p.m_nSecondaryVersion = p.m_nVersion01Secondary = state.version[3];
    // A model of two chips runs the same version on both.
    p.m_nVersion02Major = state.version[0];
    p.m_nVersion02Minor = state.version[1];
    p.m_strDeviceName = state.name;
    // A unit that refuses its address announces none.
    if (RefusesAddress(d)) return p;
    const auto& a = state.address;
    p.m_strBdAddress = AddressText(state);
    char text[32];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    p.m_strBdAddressHex = text;
    return p;
  }

  // A page whose settings the unit no longer holds as announced was written
  // since: the page's settings the window wrote, where the unit holds them
  // word for word, are what it keeps now. (The window waits for this
  // identification, and its pages stay as they are meanwhile.)
  void TakeWhatTheUnitKeeps(SimDevice& d) const {
    const CSettingsPageBase* pages[] = {&m_dlg.m_dlgDeviceSetting, &m_dlg.m_dlgDeviceSettingSecond,
                                        &m_dlg.m_dlgDeviceSettingSpeedDial};
    for (size_t i = 0; i < std::size(kPageWrites); ++i) {
      const DeviceWriteKind kind = kPageWrites[i];
      const CDeviceProfile announced = Announced(d);
      const std::optional<HidWritePlan> held = PlanHidWrite(kind, d.options.nModel, announced, announced);
      if (!held || UnitHolds(d, *held)) continue;
      const CDeviceProfile& written = pages[i]->m_profileEdited;
      if (written.m_nModel != d.options.nModel) continue;
      const std::optional<HidWritePlan> plan = PlanHidWrite(kind, d.options.nModel, announced, written);
      if (plan && UnitHolds(d, *plan)) TakePage(kind, written, d.settings);
    }
  }

  // The archived settings, under the unit's own model and name.
  static void TakeSettings(CDeviceProfile& settings, const CDeviceProfile& saved) {
    const CDeviceProfile identity = settings;
    settings = saved;
    settings.m_nModel = identity.m_nModel;
    settings.m_strDeviceName = identity.m_strDeviceName;
  }

  std::vector<SimDevice>& m_devices;
  const CUpdaterDlg& m_dlg;
  std::unique_ptr<IBlueCorePath> m_real;
};

}  // namespace

DeviceKind KindOfModel(int nModel) {
  if (GetHidModelFamily(nModel) != HidModelFamily::None) return DeviceKind::kHid;
  for (uint16_t code : KnownUsbModelCodes()) {
    if (code == nModel) return DeviceKind::kBlueCore;
  }
  return DeviceKind::kStandIn;
}

SimWorld::SimWorld(const LaunchOptions& options) : m_options(options) {}

SimWorld::~SimWorld() {
  // The devices' handlers hold the transfers; drop the server before the
  // card folder goes.
  m_server.reset();
  if (!m_cardFolder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_cardFolder, ec);
  }
}

std::unique_ptr<SimWorld> SimWorld::Make(const LaunchOptions& options, std::string* pError,
                                         std::shared_ptr<sim::SimLinkClock> linkClock) {
  std::unique_ptr<SimWorld> world(new SimWorld(options));
  for (const DeviceOptions& d : options.devices) {
    if (!world->AddDevice(d, pError)) return nullptr;
  }
  if (options.bUsbFullSpeed) {
    world->ClockLinks(linkClock ? linkClock : std::make_shared<sim::SimRealTimeLinkClock>());
  }
  if (options.nCardSlowMs != 0) {
    // The card on a share of its own, each call on it slower (the launcher
    // itself writes its marker beside the share).
    world->m_cardShare = std::make_unique<testsupport::SlowShare>(ODM_SLOWSHARE_PATH);
    if (!world->m_cardShare->Missing().empty()) {
      *pError = "no slow card: " + world->m_cardShare->Missing();
      return nullptr;
    }
    testsupport::WriteFile(world->m_cardShare->Source() / kCameraCardMarker, "card");
    if (!world->m_cardShare->Slow(options.nCardSlowMs)) {
      *pError = "the card's share does not answer";
      return nullptr;
    }
    world->m_bus.Drives().Add(world->m_cardShare->Mount());
  } else if (options.bCard) {
    std::string pattern = (std::filesystem::temp_directory_path() / "odm-card-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      *pError = "no folder for the removable card";
      return nullptr;
    }
    world->m_cardFolder = pattern;
    testsupport::WriteFile(world->m_cardFolder / kCameraCardMarker, "card");
    world->m_bus.Drives().Add(world->m_cardFolder);
  }
  if (options.bChipWritesDisabled) world->m_bus.Dfu().SetWritesEnabled(false);
  if (options.bServer) world->Serve();
  return world;
}

bool SimWorld::AddDevice(const DeviceOptions& o, std::string* pError) {
  SimDevice d;
  d.options = o;
  d.kind = KindOfModel(o.nModel);
  const std::string model = Hex4(o.nModel);
  auto fail = [&](const std::string& why) {
    *pError = model + ": " + why;
    return false;
  };
  if (o.bFirmwareManagement && d.kind != DeviceKind::kBlueCore) {
    return fail("the program finds only the models it reads through their chip in firmware-management mode");
  }
  if (!o.psKeys.empty() && d.kind != DeviceKind::kBlueCore) {
    return fail("persistent-store keys belong to the models read through their chip; give --config instead");
  }
  if (o.bPsUnreadable && d.kind != DeviceKind::kBlueCore) {
    return fail("only the models read through their chip have a persistent store");
  }
  const Feed feed = FeedOf(o.nModel, d.kind);
  // A fault the model cannot show is refused: the window would show the
  // device as if it had none.
  for (DeviceFault fault : o.faults) {
    if (fault == DeviceFault::kPermissionDenied && d.kind == DeviceKind::kBlueCore) {
      return fail("permission-denied concerns HID interfaces; this model is reached through its chip");
    }
    if (fault == DeviceFault::kDisconnectDuringUpdate && feed == Feed::kNone) {
      return fail("the launcher has no firmware transfer for this model, so no update to disconnect from");
    }
    const bool bChipFault = fault == DeviceFault::kReplacedAfterUpdate || fault == DeviceFault::kKeepsNoVersion;
    if (bChipFault && (d.kind != DeviceKind::kBlueCore || feed == Feed::kNone)) {
      return fail(std::string(FaultName(fault)) + " needs a model the launcher updates through its chip");
    }
    const bool bHidTransfer = feed == Feed::kParts || feed == Feed::kImage || feed == Feed::kControl;
    if (fault == DeviceFault::kKeepsBrokenTransfer && !bHidTransfer) {
      return fail("keeps-broken-transfer needs a model the launcher updates through a HID transfer");
    }
    if (fault == DeviceFault::kSilentAtUpdate && (d.kind == DeviceKind::kBlueCore || feed == Feed::kNone)) {
      return fail("silent-at-update needs a model the launcher updates over HID");
    }
    // A unit the launcher identifies itself is asked nothing until an act
    // of the window reaches it: only a model the launcher updates meets
    // one, where a unit that stops answering shows. One that refuses its
    // address is announced without one.
    const bool bActFault = fault == DeviceFault::kNoReply || fault == DeviceFault::kLinkError ||
                           fault == DeviceFault::kSilentAtUpdate || fault == DeviceFault::kDisconnectDuringUpdate ||
                           fault == DeviceFault::kKeepsBrokenTransfer;
    if (d.kind == DeviceKind::kStandIn && fault != DeviceFault::kRefusesAddress && (!bActFault || feed == Feed::kNone)) {
      return fail(std::string(FaultName(fault)) +
                  " needs a model the program identifies itself, or one the launcher updates; the launcher "
                  "identifies this one without asking it anything, so it would be recognised all the same");
    }
  }

  if (d.kind == DeviceKind::kBlueCore) {
    if (o.version.nMinor > 9 || o.version.nMajor * 10 + o.version.nMinor > 255) {
      return fail("a BlueCore firmware version is at most 25.5, with one digit after the point");
    }
    const int nProductId = o.bFirmwareManagement ? (o.nModel | kUsbModeFirmwareManagement) : o.nModel;
    d.chip = m_bus.AddBlueCoreDevice(uint16_t(nProductId));
    // At a port of its own, which the engine and the USB layer tell.
    d.chip->SetPlace(m_bus.Hid().TakePort());
    // A device in firmware-management mode keeps its store: it cannot be
    // read in that mode, and is read again once the device runs a firmware.
    {
      const std::array<uint8_t, 4> v = BlueCoreVersionBytes(o.nModel, o.version);
      d.chip->SetVersion(v[0], v[1], v[2], v[3]);
      if (o.name) d.chip->SetName(*o.name);
      // Every settings key the program may read, so that nothing is reported
      // as unreadable.
      d.chip->SetKey(0x028E, {o.config.empty() ? uint16_t(0) : o.config[0], 0});
      d.chip->SetKey(0x0298, {0});
      d.chip->SetKey(0x0299, {0});
      d.chip->SetKey(0x00EF, {0, 0, 0, 0});
      const std::array<uint16_t, 15> fm = FmRecord(o);
      d.chip->SetKey(0x029F, std::vector<uint16_t>(fm.begin(), fm.end()));
      const std::array<std::string, 3> dial = SpeedDial(o);
      for (int i = 0; i < 3; ++i) {
        std::array<uint16_t, kTextWordCount> words{};
        TextToWords(words, dial[i]);
        d.chip->SetKey(uint16_t(0x2280 + i), std::vector<uint16_t>(words.begin(), words.end()));
      }
      d.chip->SetKey(0x02AC, {15});
      d.chip->SetKey(0x02AA, {5000});
    }
    for (const auto& [key, words] : o.psKeys) {
      const size_t bytes = sim::SimPsKeyBytes(key);
      if (bytes != 0 && words.size() * 2 > bytes) {
        return fail("key " + Hex4(key) + " holds " + std::to_string(bytes / 2) + " words");
      }
      d.chip->SetKey(key, words);
    }
    if (o.bPsUnreadable) d.chip->FailAllGets(true);
    if (std::find(o.faults.begin(), o.faults.end(), DeviceFault::kRefusesAddress) != o.faults.end()) {
      d.chip->FailGet(kPsKeyAddress);
    }
    for (DeviceFault fault : o.faults) {
      if (fault == DeviceFault::kNoReply) d.chip->FallSilentAfter(o.nRepliesBeforeSilence);
      if (fault == DeviceFault::kLinkError) d.chip->FailRequestsAfter(o.nRequestsBeforeLinkError, sim::SimPsFault::kStall);
      if (fault == DeviceFault::kDisconnectDuringUpdate) {
        d.chip->FailActivity(platform::kDfuActivityDownload, platform::kDfuNoDevice, 3);
      }
      if (fault == DeviceFault::kReplacedAfterUpdate) {
        // Once it has applied its image it stays away, and another model
        // is plugged in in its place.
        constexpr int kOtherModel = 0x5010;
        d.replacement = m_bus.AddBlueCoreDevice(uint16_t(o.nModel == kOtherModel ? 0x4D10 : kOtherModel));
        d.replacement->Unplug();
        d.chip->SetReturn(sim::SimDfuReturn::kNever);
        d.chip->OnStart(platform::kDfuActivityManifest,
                        [replacement = std::weak_ptr<sim::SimBlueCoreDevice>(d.replacement)] {
                          if (auto r = replacement.lock()) r->Plug();
                        });
      }
    }
    m_devices.push_back(std::move(d));
    return true;
  }

  // A HID interface: the program's own HID models and the stand-ins.
  d.hid = m_bus.AddHidDevice(uint16_t(o.nModel));
  sim::SimDeviceState& state = d.hid->State();
  state.version = {uint8_t(o.version.nMajor), uint8_t(o.version.nMinor), 0, 0, 0, 0, 0, 0};
  if (o.name) state.name = *o.name;
  state.speedDial = SpeedDial(o);
  const std::array<uint16_t, 15> fm = FmRecord(o);
  std::copy(fm.begin(), fm.end(), state.fm.begin());
  if (d.hid->Family() == sim::SimFamily::FeatureWord && !o.config.empty()) state.featureWord = o.config[0];
  if (d.hid->Family() != sim::SimFamily::FeatureWord) {
    std::copy(o.config.begin(), o.config.end(), state.config.begin());
    state.configWordCount = std::max<int>(state.configWordCount, int(o.config.size()));
  }
  if (o.nModel == 0x3320) m_extraInterfaces.push_back(m_bus.Hid().Add(kSecondUnitOf3320));
  // A model that keeps settings on a second interface has one, running the
  // same firmware.
  if (std::map<uint8_t, std::vector<uint16_t>> second = sim::ModelParameters(uint16_t(o.nModel), 2); !second.empty()) {
    d.hid2 = m_bus.AddHidDevice(uint16_t(o.nModel));
    d.hid2->SetPlace(d.hid->Place());  // in the same USB device
    d.hid2->State().version = state.version;
    d.hid2->State().params = std::move(second);
    m_extraInterfaces.push_back(d.hid2);
  }
  if (d.kind == DeviceKind::kStandIn) {
    // What the device announces: its model's factory settings, with the
    // words, presets and numbers of the command line.
    CDeviceProfile device;
    device.m_nModel = o.nModel;
    device.m_nVersionMajor = o.version.nMajor;
    device.m_nVersionMinor = o.version.nMinor;
    MakeBasicDefaults(&d.settings, &device);
    d.settings.m_nModel = o.nModel;
    for (size_t i = 0; i < o.config.size(); ++i) d.settings.m_nBasicSetting[i] = o.config[i];
    d.settings.m_nFmMagicCode = fm[0];
    d.settings.m_nFmCurrentFrequency = fm[1];
    for (int i = 0; i < 10; ++i) d.settings.m_nFmPreset[i] = fm[3 + i];
    d.settings.m_nFmRds = fm[13];
    d.settings.m_nFmRegion = fm[14];
    d.settings.m_strSpeedDial = state.speedDial;
    // The unit keeps them as the program writes them to its model.
    for (DeviceWriteKind kind : kPageWrites) {
      if (auto plan = PlanHidWrite(kind, o.nModel, device, d.settings)) PutInto(d, *plan);
    }
  }
  if (feed == Feed::kParts || feed == Feed::kImage) {
    d.transfer = sim::SimFirmwareTransfer::Attach(d.hid);
    if (feed == Feed::kImage) d.transfer->SetForm({true, true});
  }
  if (feed == Feed::kControl) d.control = sim::SimControlTransfer::Attach(d.hid);
  if (feed == Feed::kImage || feed == Feed::kControl) KeepUpdateMode(d);
  for (DeviceFault fault : o.faults) {
    switch (fault) {
      case DeviceFault::kPermissionDenied: d.hid->SetOpenError(platform::HidOpenError::PermissionDenied); break;
      case DeviceFault::kNoReply: d.hid->FallSilentAfter(o.nRepliesBeforeSilence); break;
      case DeviceFault::kLinkError: d.hid->LinkErrorAfter(o.nRequestsBeforeLinkError); break;
      case DeviceFault::kDisconnectDuringUpdate:
        if (d.transfer) d.transfer->FailAt(sim::SimTransferStep::kData, 1, sim::SimTransferFault::kDisconnect);
        if (d.control) d.control->FailAt(sim::SimControlStep::kChunk, 3, sim::SimControlFault::kDisconnect);
        break;
      case DeviceFault::kRefusesAddress:
        for (const auto& hid : {d.hid, d.hid2}) {
          if (!hid) continue;
          hid->SetHandler(HIDCMD_GET_ADDRESS, [](sim::SimHidDevice&, const std::vector<uint8_t>&) {
            return sim::SimAnswer::Status(sim::kSimStatusRefused);
          });
        }
        break;
      case DeviceFault::kKeepsBrokenTransfer:
        if (d.transfer) d.transfer->SetKeepsBrokenTransfer(true);
        if (d.control) d.control->SetKeepsBrokenTransfer(true);
        // Its refusal of the begin is the fault's, not the program's wrong.
        d.hid->SetRefusalsExpected(true);
        break;
      case DeviceFault::kSilentAtUpdate:  // armed with the window (PrepareWindow)
      case DeviceFault::kReplacedAfterUpdate:
      case DeviceFault::kKeepsNoVersion:
        break;  // refused above for these models
    }
  }
  m_devices.push_back(std::move(d));
  return true;
}

void SimWorld::ClockLinks(const std::shared_ptr<sim::SimLinkClock>& clock) {
  const auto clockHid = [&](const std::shared_ptr<sim::SimHidDevice>& hid) {
    hid->SetLinkModel(sim::kFullSpeedPacketBytes, sim::kFullSpeedFrameMs);
    hid->SetLinkClock(clock);
  };
  for (SimDevice& d : m_devices) {
    if (d.hid) clockHid(d.hid);
    if (d.chip) {
      d.chip->SetLinkModel(sim::kFullSpeedPacketBytes, sim::kFullSpeedFrameMs, clock);
      d.chip->SetButtonWaits(kButtonWaitReports);
    }
  }
  for (const std::shared_ptr<sim::SimHidDevice>& hid : m_extraInterfaces) clockHid(hid);
}

void SimWorld::Serve() {
  m_server = std::make_unique<testsupport::TestServer>(std::filesystem::path(),
                                                       testsupport::TestServer::Scheme::Https);
  platform::CurlWebOptions web;
  web.strCaFile = m_server->CertificateFile().string();
  m_web = platform::MakeCurlWebClient(web);
  // The program's own version (nothing newer to offer), or the one asked for.
  const Version program = m_options.programVersion.value_or(Version{kAppVersionMajor, kAppVersionMinor});
  const std::string installer = "OrvalisDeviceManager-" + VersionText(program) + ".tar.gz";
  m_server->SetBody("x64/Software", "OrvalisDeviceManagerForWindows:v" + VersionText(program) + ":" + installer + "\n");
  // The installer the list names, where the program fetches it: beside the
  // firmware, not in "x64/". A gzip'd tar of a megabyte of stand-in bytes
  // (it is never unpacked or run).
  std::string standIn(1024 * 1024, '\0');
  for (size_t i = 0; i < standIn.size(); ++i) standIn[i] = static_cast<char>((i * 131 + 7) >> 3);
  std::string installerBytes = testsupport::MakeTarGz("OrvalisDeviceManager-" + VersionText(program) + "/README", standIn);
  // The files served, by kind, for the answers asked for in their place.
  using Files = ServerAnswerOption::Files;
  std::vector<std::pair<Files, std::pair<std::string, std::string>>> served;
  served.push_back({Files::kInstaller, {installer, installerBytes}});
  m_server->SetBody(installer, std::move(installerBytes));
  // One firmware of each model, however many of its units are here: the
  // server offers one update of a model (by default one step above the first
  // unit's version) and lists the backup of each version its units run, and
  // every unit of the model takes each of them, as a real one takes any
  // whole firmware of its model.
  struct ModelFirmware {
    int nModel = 0;
    Feed feed = Feed::kNone;
    Version updateVersion;
    Firmware update;
    std::vector<std::pair<Version, Firmware>> backups;
  };
  std::vector<ModelFirmware> models;  // in the order their first unit was given
  uint32_t seed = 1;
  const FirmwareSizes& sizes = m_options.bUsbFullSpeed ? kDeviceSizes : kQuickSizes;
  for (const SimDevice& d : m_devices) {
    const Feed feed = FeedOf(d.options.nModel, d.kind);
    if (feed == Feed::kNone) continue;
    auto model = std::find_if(models.begin(), models.end(),
                              [&d](const ModelFirmware& m) { return m.nModel == d.options.nModel; });
    if (model == models.end()) {
      ModelFirmware m;
      m.nModel = d.options.nModel;
      m.feed = feed;
      m.updateVersion = m_options.serverVersion.value_or(NextVersion(d.options.version));
      m.update = MakeFirmware(m.nModel, feed, m.updateVersion, seed++, sizes);
      models.push_back(std::move(m));
      model = models.end() - 1;
    }
    const Version backupVersion = m_options.backupVersion.value_or(d.options.version);
    const bool bListed = std::any_of(model->backups.begin(), model->backups.end(),
                                     [&](const auto& b) { return b.first == backupVersion; });
    if (bListed) continue;
    // A backup of the version offered is the same file.
    model->backups.push_back({backupVersion, backupVersion == model->updateVersion
                                                 ? model->update
                                                 : MakeFirmware(model->nModel, feed, backupVersion, seed++, sizes)});
  }

  std::string index;
  std::string revisions;
  for (const ModelFirmware& m : models) {
    const std::string name = GetModelName(m.nModel, 1);
    m_server->SetBody(m.update.file, m.update.bytes);
    served.push_back({Files::kFirmware, {m.update.file, m.update.bytes}});
    // The camera's server lists its version in four numbers, its own two
    // last.
    const std::string form = m.feed == Feed::kCamera ? "0.0." : "";
    index += name + ":v" + form + VersionText(m.updateVersion) + ":" + m.update.file + "\n";
    if (m.feed == Feed::kControl) continue;
    for (const auto& [version, backup] : m.backups) {
      m_server->SetBody(backup.file, backup.bytes);
      served.push_back({Files::kBackup, {backup.file, backup.bytes}});
      revisions += name + ":v" + form + VersionText(version) + ":" + backup.file + "\n";
    }
  }
  for (SimDevice& d : m_devices) {
    const auto model = std::find_if(models.begin(), models.end(),
                                    [&d](const ModelFirmware& m) { return m.nModel == d.options.nModel; });
    if (model == models.end()) continue;
    const Version updateVersion = model->updateVersion;
    const Firmware& update = model->update;
    switch (model->feed) {
      case Feed::kNone: break;
      case Feed::kDfu:
      case Feed::kCamera: {
        // Firmware that keeps no number in the version key leaves it cleared.
        const bool bKeepsNone = std::find(d.options.faults.begin(), d.options.faults.end(),
                                          DeviceFault::kKeepsNoVersion) != d.options.faults.end();
        auto versionBytes = [&](Version v) {
          return bKeepsNone ? std::array<uint8_t, 4>{} : BlueCoreVersionBytes(d.options.nModel, v);
        };
        const std::array<uint8_t, 4> u = versionBytes(updateVersion);
        d.chip->SetNewVersion(u[0], u[1], u[2], u[3]);
        d.chip->SetImageVersion(update.image, u[0], u[1], u[2], u[3]);
        for (const auto& [version, backup] : model->backups) {
          const std::array<uint8_t, 4> b = versionBytes(version);
          d.chip->SetImageVersion(backup.image, b[0], b[1], b[2], b[3]);
        }
        break;
      }
      case Feed::kParts:
      case Feed::kImage:
        // As a device takes any whole firmware of its model: the update, or
        // a backup a restore brings, in any order and from the start.
        d.transfer->ExpectParts(update.parts);
        d.transfer->SetNewVersion({uint8_t(updateVersion.nMajor), uint8_t(updateVersion.nMinor), 0, 0});
        for (const auto& [version, backup] : model->backups) {
          d.transfer->AlsoTake(backup.parts, {uint8_t(version.nMajor), uint8_t(version.nMinor), 0, 0});
        }
        break;
      case Feed::kControl:
        d.control->ExpectImages({update.image});
        d.control->SetNewVersion({uint8_t(updateVersion.nMajor), uint8_t(updateVersion.nMinor), 0, 0});
        break;
    }
  }
  // The maker's index lists every model; so does this one list a model that
  // is not here: a model the launcher has no firmware for meets an index
  // without its line, not an empty answer.
  for (int nOther : {0x6010, 0x4D10}) {
    const bool bHere = std::any_of(m_devices.begin(), m_devices.end(),
                                   [nOther](const SimDevice& d) { return d.options.nModel == nOther; });
    if (bHere) continue;
    const std::string name = GetModelName(nOther, 1);
    index += name + ":v9.9:" + name + " v9.9.img\n";
    break;
  }
  m_server->SetBody("Firmware", index);
  m_server->SetBody("Revisions", revisions);
  served.push_back({Files::kIndex, {"Firmware", index}});

  for (const ServerAnswerOption& option : m_options.serverAnswers) {
    for (const auto& [files, file] : served) {
      if (files != option.files) continue;
      testsupport::ServerAnswer answer;
      answer.nStatus = option.nStatus;
      switch (option.body) {
        case ServerAnswerOption::Body::kAsIs:
          if (option.nStatus == 200) answer.body = file.second;
          break;
        case ServerAnswerOption::Body::kEmpty: break;
        case ServerAnswerOption::Body::kHtml:
          answer.contentType = "text/html";
          answer.body =
              "<!DOCTYPE html>\n<html><head><title>Sign in</title></head>\n"
              "<body><p>Sign in to use this network: <a href=\"http://portal.invalid/login\">portal</a></p>"
              "</body></html>\n";
          break;
        case ServerAnswerOption::Body::kGarbage:
          answer.body = testsupport::PatternBytes(std::max<size_t>(file.second.size(), 4096), 77);
          break;
        case ServerAnswerOption::Body::kTruncated: answer.body = file.second.substr(0, file.second.size() / 2); break;
        case ServerAnswerOption::Body::kCut:
          answer.body = file.second.substr(0, file.second.size() / 2);
          answer.nAnnouncedLength = int64_t(file.second.size());
          break;
        case ServerAnswerOption::Body::kLarge:
          answer.body = file.second;
          answer.nAnnouncedLength = kFileDownloadLimits.nMaxBytes + 1;
          break;
      }
      m_server->SetAnswer(file.first, std::move(answer));
    }
  }
}

platform::Layers SimWorld::Layers() {
  platform::Layers layers = m_bus.Layers();
  layers.web = m_web.get();
  return layers;
}

bool SimWorld::WriteSettingsFile() const {
  ManagerSettings settings;
  settings.nLanguage = m_options.nLanguage;
  if (m_server) {
    settings.strServerBase = m_server->BaseUrl();
    settings.bServerBaseStored = true;
  }
  return ::WriteSettingsFile(SettingsFilePath(), settings);
}

void SimWorld::PrepareWindow(CUpdaterDlg& dlg) {
  for (const SimDevice& d : m_devices) {
    if (d.kind == DeviceKind::kStandIn) {
      dlg.m_dlgDeviceRecognition.SetBlueCorePath(std::make_unique<StandInPath>(m_devices, dlg));
      break;
    }
  }
  // silent-at-update: the unit's interfaces fall silent as the first
  // exchange of an update or restore begins (the first the window makes on
  // those pages: before it, their pages ask the server only), and stay so.
  auto silent = std::make_shared<std::vector<std::weak_ptr<sim::SimHidDevice>>>();
  for (const SimDevice& d : m_devices) {
    if (std::find(d.options.faults.begin(), d.options.faults.end(), DeviceFault::kSilentAtUpdate) ==
        d.options.faults.end()) {
      continue;
    }
    silent->push_back(d.hid);
    if (d.hid2) silent->push_back(d.hid2);
  }
  if (silent->empty()) return;
  dlg.SetExchangeObserver([&dlg, silent, before = dlg.ExchangeObserver()] {
    if (dlg.m_nPage == PAGE_FIRMWARE_UPDATE || dlg.m_nPage == PAGE_FIRMWARE_RESTORE) {
      for (const std::weak_ptr<sim::SimHidDevice>& hid : *silent) {
        if (auto h = hid.lock()) h->FallSilentAfter(0);
      }
      silent->clear();
    }
    if (before) before();
  });
}

std::string SimWorld::ServerBase() const { return m_server ? m_server->BaseUrl() : std::string(); }

bool SimWorld::Hotplug(const std::string& line, std::string* pReply) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  const auto where = [](const SimDevice& d) {
    if (d.chip) return d.chip->IsPresent() ? "plugged in at " + d.chip->Place() : std::string("pulled");
    if (!d.hid->IsPresent()) return std::string("pulled");
    const bool bUpdateMode = d.pUpdateMode && *d.pUpdateMode;
    return "plugged in at " + d.hid->Place() + (bUpdateMode ? ", in its update mode (it tells no address)" : "");
  };
  if (verb == "list") {
    std::string reply;
    for (size_t i = 0; i < m_devices.size(); ++i) {
      reply += (i == 0 ? "" : "; ") + std::to_string(i + 1) + " " + Hex4(m_devices[i].options.nModel) + " " +
               where(m_devices[i]);
    }
    *pReply = reply;
    return true;
  }
  // "N", or "N.2" for the second interface alone of a device of two.
  std::string which;
  std::string rest;
  size_t n = 0;
  bool bSecondOnly = false;
  bool bNumber = false;
  if ((verb == "pull" || verb == "plug" || verb == "move" || verb == "cycle") && (in >> which) && !(in >> rest)) {
    bSecondOnly = which.size() > 2 && which.compare(which.size() - 2, 2, ".2") == 0 && (verb == "pull" || verb == "plug");
    const std::string number = bSecondOnly ? which.substr(0, which.size() - 2) : which;
    bNumber = !number.empty() && number.size() < 6 && number.find_first_not_of("0123456789") == std::string::npos;
    if (bNumber) n = std::stoul(number);
  }
  if (!bNumber) {
    *pReply = "not a command: pull N, plug N, move N, cycle N, pull N.2, plug N.2 or list";
    return false;
  }
  if (n < 1 || n > m_devices.size()) {
    *pReply = "no device " + std::to_string(n) + " (1 to " + std::to_string(m_devices.size()) + ")";
    return false;
  }
  SimDevice& d = m_devices[n - 1];
  if (bSecondOnly && !d.hid2) {
    *pReply = "device " + std::to_string(n) + " has no second interface";
    return false;
  }
  std::vector<std::shared_ptr<sim::SimHidDevice>> interfaces;
  for (const auto& hid : {d.hid, d.hid2}) {
    if (hid && (!bSecondOnly || hid == d.hid2)) interfaces.push_back(hid);
  }
  if (bSecondOnly) {
    verb == "plug" ? d.hid2->Plug() : d.hid2->Unplug();
    *pReply = "device " + std::to_string(n) + "'s second interface " +
              (d.hid2->IsPresent() ? "plugged in at " + d.hid2->Place() : std::string("pulled"));
    return true;
  }
  const bool bPresent = d.chip ? d.chip->IsPresent() : d.hid->IsPresent();
  // Back on the bus after it was pulled in the middle of its transfer (or
  // moved meanwhile): in the mode that transfer had it in.
  const bool bComesBack = verb == "move" || (verb == "plug" && !bPresent);
  if (bComesBack && d.pUpdateMode && TransferUnderWay(d)) *d.pUpdateMode = true;
  if (verb == "cycle") {
    if (!bPresent) {
      *pReply = "device " + std::to_string(n) + " is pulled: plug it in first";
      return false;
    }
    // Off: it leaves the bus and forgets a transfer broken off; on: it
    // comes back running its firmware in its normal mode.
    for (const auto& hid : interfaces) hid->Unplug();
    if (d.transfer) d.transfer->PowerCycle();
    if (d.control) d.control->PowerCycle();
    for (const auto& hid : interfaces) hid->Plug();
    if (d.chip) d.chip->PowerCycle();
    if (d.pUpdateMode) *d.pUpdateMode = false;
    *pReply = "device " + std::to_string(n) + " switched off and on, " + where(d);
    return true;
  }
  if (verb == "move") {
    m_bus.Hid().MoveUnit(interfaces);
    if (d.chip) {
      // Its chip at a port of its own, listed after every other device.
      d.chip->Unplug();
      d.chip->SetPlace(m_bus.Hid().TakePort());
      m_bus.Dfu().Remove(d.chip);
      m_bus.Dfu().Add(d.chip);
      if (bPresent) d.chip->Plug();
    }
  } else {
    const bool bPlug = verb == "plug";
    for (const auto& hid : interfaces) bPlug ? hid->Plug() : hid->Unplug();
    if (d.chip) bPlug ? d.chip->Plug() : d.chip->Unplug();
  }
  *pReply = "device " + std::to_string(n) + " " + where(d);
  return true;
}

std::vector<std::string> SimWorld::Describe() const {
  std::vector<std::string> lines;
  for (const SimDevice& d : m_devices) {
    std::string line = Hex4(d.options.nModel) + " " + GetModelName(d.options.nModel, 0) + ", firmware " +
                       VersionText(d.options.version);
    switch (d.kind) {
      case DeviceKind::kHid: line += ": found over HID"; break;
      case DeviceKind::kBlueCore:
        line += d.options.bFirmwareManagement ? ": on USB in firmware-management mode" : ": on USB, read through its chip";
        if (d.options.bPsUnreadable) line += ", its persistent store unreadable";
        if (d.replacement) {
          line += "; after its update it stays away, and a " + Hex4(d.replacement->ProductId()) + " " +
                  GetModelName(d.replacement->ProductId(), 0) + " is plugged in";
        }
        break;
      case DeviceKind::kStandIn: {
        line += ": not found by the program on USB; identified by the launcher, which asks it nothing; it keeps what "
                "the program writes to its model";
        const std::vector<std::string> chipPages = PagesWrittenThroughAChip(d);
        for (size_t i = 0; i < chipPages.size(); ++i) {
          line += (i == 0 ? "; saving its " : " and its ") + chipPages[i];
        }
        if (!chipPages.empty()) line += " fails: the program writes them through a chip, which it has not";
        break;
      }
    }
    if (FeedOf(d.options.nModel, d.kind) == Feed::kNone && m_server) line += "; no firmware on the server";
    lines.push_back(line);
  }
  if (m_server) lines.push_back("update server: " + m_server->BaseUrl());
  if (!m_cardFolder.empty()) lines.push_back("removable card: " + m_cardFolder.string());
  if (m_cardShare) {
    lines.push_back("removable card: " + m_cardShare->Mount().string() + " (each call " +
                    std::to_string(m_options.nCardSlowMs) + " ms slower)");
  }
  if (m_options.bUsbFullSpeed) lines.push_back("transfers: USB full speed, one 64-byte packet per 1 ms frame");
  return lines;
}

}  // namespace launcher
