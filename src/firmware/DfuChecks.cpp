/*
 * Decides whether the devices on USB and in the engine's list are the ones an update is meant for,
 * plans the store keys to clear or rewrite, and carries the camera's images from package to memory
 * card. USB listings go through one filter over the presence layer; store questions go through a
 * transport opened for the length of one check. CheckStoreIdentity gathers engine paths that
 * PlanStoreKeyResets later turns into write plans, so the check itself changes nothing on a
 * device. For the camera, ExtractCameraPackage must have written both images before
 * CopyCameraCardImage can read one.
 */
#include "firmware/DfuChecks.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include "device/DeviceProfile.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/UpdatePaths.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/DfuEngine.h"
#include "platform/FileReads.h"
#include "platform/OwnWay.h"
#include "platform/UsbPresence.h"
#include "transport/CameraCard.h"
#include "transport/KnownDevices.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/PsVersionKeys.h"
#include "transport/StoreUnit.h"
#include "transport/UsbVendor.h"

namespace {

constexpr int kPairModel = 0x5310;
// The pair model's id with bit 15 set: 0x5310 | 0x8000 = 0xD310.
constexpr int kPairModelManagement = 0xD310;
constexpr int kCameraModel = 0x3020;
// An entry with this id is not connected to: CheckEngineUnit counts it as telling no address, and
// CheckStoreIdentity judges it by its place alone.
constexpr int kNoConnectionProductId = 0xFFFF;

constexpr const char* kCameraDfuImage = "__qeltra_dfu_bluetooth__.img";
constexpr const char* kCameraCardImage = "__qeltra_firmware__.bin";
constexpr const char* kCameraCardTarget = "dorvex_100.bin";

// Models whose VOX switches of firmware older than 4.0 sit in the persistent
// store: the keys are cleared before an update.
constexpr std::array<int, 8> kVoxResetModels = {0x4D10, 0x4D30, 0x4D40, 0x5010, 0x5060, 0x5061, 0x5020, 0x5070};

}  // namespace

// The mode is OR-ed in, so 0x6020 gives 0xE020 and an id that already has the bit stays as it is.
int SwitchedProductId(int nTarget) { return nTarget | kUsbModeFirmwareManagement; }

bool IsEngineUsbId(int nProductId, int nTarget) {
  // Known ids pass whatever the target is, so a listing for one model can also hold another known
  // device of the maker. Callers that need the target itself must still compare the id.
  if (IsKnownUsbProductId(nProductId)) return true;
  return GetUpdatePath(nTarget) == UpdatePath::kDfuAfterHidSwitch &&
         (nProductId == nTarget || nProductId == SwitchedProductId(nTarget));
}

bool IsEngineDfuDevice(const DfuDeviceEntry& device, int nTarget) {
  return device.vendorId == GetMakerUsbVendorId() && IsEngineUsbId(device.productId, nTarget);
}

namespace {

// The maker's devices on USB whose product id passes: their places.
std::vector<EngineUsbDevice> ListMakerUsbDevices(const std::function<bool(int nProductId)>& takes) {
  std::vector<platform::UsbDeviceIds> present;
  std::vector<EngineUsbDevice> devices;
  // A failed listing gives the same empty result as a bus without matching devices; callers cannot
  // tell the two apart.
  if (!platform::Usb().ListDevices(present)) return devices;
  for (platform::UsbDeviceIds& ids : present) {
    if (ids.vendorId != GetMakerUsbVendorId() || !takes(ids.productId)) continue;
    // The place is moved out of the local list, which is not read again for this device.
    devices.push_back({ids.productId, std::move(ids.place)});
  }
  return devices;
}

}  // namespace

std::vector<EngineUsbDevice> ListEngineUsbDevices(int nTarget) {
  return ListMakerUsbDevices([nTarget](int nProductId) { return IsEngineUsbId(nProductId, nTarget); });
}

std::vector<EngineUsbDevice> ListUnitUsbDevices(const UpdatedUnit& unit) {
  return ListMakerUsbDevices([&unit](int nProductId) { return IsUnitProductId(unit, nProductId); });
}

// Asks each device for its address first and returns at once on a foreign or unanswered one.
// Devices that told nothing are then weighed together by count and place, since the bus listing
// does not say which entry belongs to which engine path.
EngineUnitCheck CheckEngineUnit(const std::vector<DfuDeviceEntry>& devices, const UpdatedUnit& unit) {
  EngineUnitCheck check;
  bool bUntold = false;
  {
    platform::IDfuEngine& engine = platform::Dfu();
    // The inner block closes the engine's USB scope and the transport before the bus is listed
    // below.
    CDfuUsbScope usb(engine);
    const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
    for (const DfuDeviceEntry& device : devices) {
      if (device.productId != kNoConnectionProductId && transport && transport->ConnectDevice(device.path)) {
        CPsStore store(*transport);
        const StoreAddress told = TellStoreUnit(store, unit.identity);
        if (told.verdict == StoreUnit::kUnit) continue;
        if (told.verdict == StoreUnit::kOtherUnit) {
          check.verdict = EngineUnit::kOtherUnit;
          return check;
        }
        if (told.bUnanswered) {
          check.verdict = EngineUnit::kUnanswered;
          return check;
        }
      }
      // Reached by a device that offers no connection, by one whose connection fails, and by one
      // whose store cannot tell the address.
      bUntold = true;
    }
  }
  const std::vector<EngineUsbDevice> present = ListUnitUsbDevices(unit);
  // The unit's place: where the window knew it, else where this act began.
  const std::vector<std::string>& own = unit.identity.places.empty() ? unit.places : unit.identity.places;
  const bool bPlacesTold =
      !own.empty() && std::none_of(own.begin(), own.end(), [](const std::string& p) { return p.empty(); });
  const bool bAllPlacesTold = std::none_of(present.begin(), present.end(),
                                           [](const EngineUsbDevice& d) { return d.place.empty(); });
  const bool bAsMany = present.size() == devices.size();
  if (bUntold) {
    // Told by its place alone: nothing of the unit's ids anywhere else.
    const bool bAtItsPlaces = std::all_of(present.begin(), present.end(), [&](const EngineUsbDevice& d) {
      return std::find(own.begin(), own.end(), d.place) != own.end();
    });
    // Leaves the initial kUntold: with one device to update and two of the unit's ids on the bus,
    // nothing says which of them is meant.
    if (present.size() > devices.size()) return check;
    // As many as the unit has, one of them elsewhere: not known as the
    // unit's.
    if (bPlacesTold && bAllPlacesTold && !bAtItsPlaces) {
      check.verdict = EngineUnit::kOtherUnit;
      return check;
    }
  }
  check.verdict = EngineUnit::kUnit;
  // Current places replace the remembered ones only when the listing is complete. With two devices
  // updated and one listed, the unit's own places are kept so that none is lost.
  if (bAsMany && bAllPlacesTold) {
    for (const EngineUsbDevice& d : present) check.places.push_back(d.place);
  } else {
    check.places = own;
  }
  return check;
}

bool IsSwitchedHeadsetInNormalMode(int nTarget) {
  if (GetUpdatePath(nTarget) != UpdatePath::kDfuAfterHidSwitch) return false;
  const std::vector<EngineUsbDevice> devices = ListEngineUsbDevices(nTarget);
  return !devices.empty() && devices[0].nProductId == nTarget;
}

// Looks through the whole list, so a device in firmware-management mode wins over one in normal
// mode wherever it stands, while IsSwitchedHeadsetInNormalMode goes by the first entry alone.
SwitchedHeadset FindSwitchedHeadset(int nTarget) {
  bool bNormal = false;
  for (const EngineUsbDevice& device : ListEngineUsbDevices(nTarget)) {
    if (device.nProductId == SwitchedProductId(nTarget)) return SwitchedHeadset::kSwitched;
    bNormal = bNormal || device.nProductId == nTarget;
  }
  return bNormal ? SwitchedHeadset::kInNormalMode : SwitchedHeadset::kAway;
}

EnginePresence CheckEnginePresence(int nTarget, int nUsbStatus, std::vector<std::string>* pPlaces) {
  const std::vector<EngineUsbDevice> devices = ListEngineUsbDevices(nTarget);
  const std::size_t nTaking = nTarget == kPairModel ? 2 : 1;
  if (nTarget == kPairModel) {
    const auto isPair = [&](std::size_t i) {
      return devices[i].nProductId == kPairModel || devices[i].nProductId == kPairModelManagement;
    };
    // The size is tested first because isPair indexes the list. The two may be in different modes:
    // 0x5310 beside 0xD310 passes.
    if (devices.size() < 2 || !isPair(0) || !isPair(1)) return EnginePresence::kPairIncomplete;
  } else if (devices.empty() || devices[0].nProductId != nUsbStatus) {
    return EnginePresence::kNotTheDevice;
  }
  // Written only on success; on any other result the caller's list keeps its contents.
  if (pPlaces != nullptr) {
    pPlaces->clear();
    for (std::size_t i = 0; i < nTaking; ++i) pPlaces->push_back(devices[i].place);
  }
  return EnginePresence::kPresent;
}

FirmwareVersion ReadStoreFirmwareVersion(CPsStore& store, int nModel) {
  const PsVersion v = DecidePsVersion(nModel, ReadPsVersionKeys(store, nModel));
  return {v.major, v.minor, v.secondaryType, v.secondary};
}

StoreIdentityCheck CheckStoreIdentity(int nTarget, const CDeviceProfile& recognised, const UnitIdentity& unit) {
  StoreIdentityCheck check;
  check.unit = unit;
  // Goes by the update's target, whereas the model comparison below uses the recognised profile.
  const bool bReset = std::find(kVoxResetModels.begin(), kVoxResetModels.end(), nTarget) != kVoxResetModels.end();
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  // What one device is; nothing for one that offers no connection.
  const auto compare = [&](const DfuDeviceEntry& device) -> std::optional<StoreIdentity> {
    if (!transport || !transport->ConnectDevice(device.path)) return std::nullopt;
    CPsStore store(*transport);
    bool bCannotTell = !unit.TellsAddress();
    if (unit.TellsAddress()) {
      const StoreAddress told = TellStoreUnit(store, unit);
      if (told.verdict == StoreUnit::kOtherUnit) return StoreIdentity::kOtherUnit;
      if (told.bUnanswered) return StoreIdentity::kModelUnanswered;
      bCannotTell = told.verdict == StoreUnit::kCannotTell;
    }
    // A store that does not tell the unit's address is the unit's only at
    // its place.
    if (bCannotTell && unit.IsKnown()) {
      switch (JudgeChipPlace(unit)) {
        case ChipPlace::kAtUnitPlace: break;
        case ChipPlace::kElsewhere: return StoreIdentity::kOtherUnit;
        case ChipPlace::kBesideOthers: return StoreIdentity::kUntold;
      }
    }
    std::uint16_t model = 0;
    if (!store.ReadWord(kPsKeyModel, &model)) {
      // Silence and refusal are kept apart: only a read the device answered without giving a model
      // falls back to the product id.
      if (store.ReadLeftUnanswered()) return StoreIdentity::kModelUnanswered;
      model = std::uint16_t(ModelOfUnreadModelKey(device.productId));
    }
    if (model != recognised.m_nModel) return StoreIdentity::kOtherModel;
    const PsVersionKeys keys = ReadPsVersionKeys(store, model);
    if (keys.Unanswered()) return StoreIdentity::kVersionUnanswered;
    const PsVersion v = DecidePsVersion(model, keys);
    if (recognised.CompareFullVersion(v.major, v.minor, v.secondaryType, v.secondary) != 0) {
      return StoreIdentity::kOtherVersion;
    }
    return StoreIdentity::kSame;
  };
  for (const DfuDeviceEntry& device : ListDfuDevices(engine)) {
    if (!IsKnownDfuDevice(device)) continue;
    std::optional<StoreIdentity> identity;
    if (device.productId != kNoConnectionProductId) identity = compare(device);
    // One that cannot be asked (it offers no connection: a device in
    // firmware-management mode) is the unit's only where a device of the
    // unit was, by its place (the second device of the two-device model).
    if (!identity && unit.IsKnown()) {
      switch (JudgeChipPlace(unit)) {
        case ChipPlace::kAtUnitPlace: break;
        case ChipPlace::kElsewhere: identity = StoreIdentity::kOtherUnit; break;
        case ChipPlace::kBesideOthers: identity = StoreIdentity::kUntold; break;
      }
    }
    // A device at the unit's place that could not be asked is passed over: it is no difference,
    // and it gets no reset path. kSame therefore means that no difference was found, even if
    // nothing was compared.
    if (!identity) continue;
    if (*identity != StoreIdentity::kSame) {
      check.result = *identity;
      // Drops paths gathered from earlier devices, so a check that ends in a difference plans no
      // reset for any of them.
      check.resetPaths.clear();
      return check;
    }
    if (bReset) check.resetPaths.push_back(device.path);
  }
  // Set only after every device has passed; the early return above leaves it false.
  check.bResetVersionKey = bReset && recognised.CompareVersion(3, 2) == 0;
  return check;
}

// Two reset paths with the version key included give two plans of three writes each; without reset
// paths there are no plans.
std::vector<StoreKeyPlan> PlanStoreKeyResets(const StoreIdentityCheck& check) {
  std::vector<StoreKeyPlan> plans;
  for (const std::string& path : check.resetPaths) {
    StoreKeyPlan plan;
    plan.path = path;
    plan.unit = check.unit;
    plan.writes.push_back({kPsKeyIntercomVox, {0, 0}});
    plan.writes.push_back({kPsKeyHandsfreeVox, {0, 0}});
    if (check.bResetVersionKey) {
      StoreKeyWrite version{kPsKeyVersion, {0, 0, 0, 0}};
      version.bOnlyOverValue = true;
      plan.writes.push_back(std::move(version));
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

StoreKeyPlan PlanPartnerRewrite(const std::string& path, const UnitIdentity& unit) {
  StoreKeyPlan plan;
  plan.path = path;
  plan.unit = unit;
  plan.writes = PartnerVariantKeys();
  return plan;
}

CameraImages GetCameraImagePaths(const std::filesystem::path& dataFolder) {
  // Without a data folder, none: not a name in the current folder.
  if (dataFolder.empty()) return {};
  return {dataFolder / kCameraDfuImage, dataFolder / kCameraCardImage};
}

CameraImages GetCameraImagePaths() { return GetCameraImagePaths(platform::DataFolderPath()); }

CameraExtraction ExtractCameraPackage(const std::filesystem::path& package, const CameraImages& images) {
  CFirmwarePackage file;
  if (LoadPackageFor(file, package, kCameraModel) != PackageFailure::kNone) {
    return CameraExtraction::kCorrupted;
  }
  // A view of the package's bytes, not a copy: the package object must outlive the writes that use
  // it.
  const auto text = [](std::span<const std::uint8_t> bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  // Their folders made only where the way to them is the user's.
  for (const std::filesystem::path& image : {images.dfu, images.card}) {
    if (image.empty() || !platform::MakeOwnFolder(image.parent_path())) {
      return CameraExtraction::kCannotWrite;
    }
  }
  if (!platform::WriteFileAtomically(images.dfu, text(file.EntryData(0))) ||
      !platform::WriteFileAtomically(images.card, text(file.EntryData(1)))) {
    return CameraExtraction::kCannotWrite;
  }
  return CameraExtraction::kDone;
}

// Reads the whole image into memory before the card is written to, so a failed read leaves the
// card's file as it was.
CameraCardCopy CopyCameraCardImage(const CameraImages& images, const std::function<bool()>& moved) {
  // Without a callback each step counts as allowed to go on.
  const auto step = [&moved] { return !moved || moved(); };
  std::filesystem::path card;
  if (!FindCameraCard(&card)) return CameraCardCopy::kNoCard;
  if (!step()) return CameraCardCopy::kFailed;
  std::string image;
  const bool bRead = platform::FileReads().ReadFile(
      images.card,
      [&](const std::uint8_t* pData, std::size_t nLength) {
        image.append(reinterpret_cast<const char*>(pData), nLength);
        step();
      },
      nullptr);
  // Evaluated left to right: the write to the card starts only after a complete read and a step
  // that agreed to go on.
  if (!bRead || !step() ||
      !platform::WriteFileAtomically(card / kCameraCardTarget, image, platform::Flush::kToDisk, step)) {
    return CameraCardCopy::kFailed;
  }
  // Reached only after the card's file was written, so a failed copy leaves both images in place
  // for another attempt.
  platform::RemoveFile(images.card);
  platform::RemoveFile(images.dfu);
  return CameraCardCopy::kCopied;
}
