#include "firmware/DfuChecks.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <system_error>

#include "device/DeviceProfile.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/UpdatePaths.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/DfuEngine.h"
#include "platform/FileReads.h"
#include "platform/UsbPresence.h"
#include "transport/BlueCoreIdentification.h"
#include "transport/CameraCard.h"
#include "transport/KnownDevices.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/UsbVendor.h"

namespace {

constexpr int kPairModel = 0x5310;
constexpr int kPairModelManagement = 0xD310;
constexpr int kCameraModel = 0x3020;
constexpr int kNoConnectionProductId = 0xFFFF;

constexpr const char* kCameraDfuImage = "__qeltra_dfu_bluetooth__.img";
constexpr const char* kCameraCardImage = "__qeltra_firmware__.bin";
constexpr const char* kCameraCardTarget = "dorvex_100.bin";

// Models whose VOX switches of firmware older than 4.0 sit in the persistent
// store: the keys are cleared before an update.
constexpr std::array<int, 8> kVoxResetModels = {0x4D10, 0x4D30, 0x4D40, 0x5010, 0x5060, 0x5061, 0x5020, 0x5070};

bool IsNormalMode(int nProductId) { return nProductId >= 1 && nProductId <= 0x7FFF; }

}  // namespace

int SwitchedProductId(int nTarget) { return nTarget | kUsbModeFirmwareManagement; }

bool IsEngineUsbId(int nProductId, int nTarget) {
  if (IsKnownUsbProductId(nProductId)) return true;
  return GetUpdatePath(nTarget) == UpdatePath::kDfuAfterHidSwitch &&
         (nProductId == nTarget || nProductId == SwitchedProductId(nTarget));
}

bool IsEngineDfuDevice(const DfuDeviceEntry& device, int nTarget) {
  return device.vendorId == GetMakerUsbVendorId() && IsEngineUsbId(device.productId, nTarget);
}

int EnumEngineUsbDevices(int nTarget, int* pProductIds, int nMax) {
  std::vector<platform::UsbDeviceIds> present;
  if (!platform::Usb().ListDevices(present)) return 0;
  int count = 0;
  for (const platform::UsbDeviceIds& ids : present) {
    if (ids.vendorId != GetMakerUsbVendorId() || !IsEngineUsbId(ids.productId, nTarget)) continue;
    if (pProductIds != nullptr && count < nMax) pProductIds[count] = ids.productId;
    ++count;
  }
  return count;
}

bool IsSwitchedHeadsetInNormalMode(int nTarget) {
  int id = 0;
  return GetUpdatePath(nTarget) == UpdatePath::kDfuAfterHidSwitch && EnumEngineUsbDevices(nTarget, &id, 1) >= 1 &&
         id == nTarget;
}

EnginePresence CheckEnginePresence(int nTarget, int nUsbStatus) {
  int ids[2] = {0, 0};
  const int n = EnumEngineUsbDevices(nTarget, ids, 2);
  if (nTarget == kPairModel) {
    const auto isPair = [](int id) { return id == kPairModel || id == kPairModelManagement; };
    return n >= 2 && isPair(ids[0]) && isPair(ids[1]) ? EnginePresence::kPresent : EnginePresence::kPairIncomplete;
  }
  return n >= 1 && ids[0] == nUsbStatus ? EnginePresence::kPresent : EnginePresence::kNotTheDevice;
}

FirmwareVersion ReadStoreFirmwareVersion(CPsStore& store, int nModel) {
  std::array<std::uint8_t, 4> key{};
  const bool bRead = store.ReadBytes(kPsKeyVersion, key);
  if (nModel == kCameraModel) {
    return bRead ? FirmwareVersion{key[3], key[2], key[1], key[0]} : FirmwareVersion{1, 0, 1, 0};
  }
  if (bRead && key[0] != 0) return {key[0] / 10, key[0] % 10, key[3], key[2]};
  int n = GetDefaultPsVersion(nModel);
  if (const int fallback = GetAlternativeKeyFallback(nModel)) {
    std::array<std::uint8_t, 4> alternative{};
    n = store.ReadBytes(kPsKeyVersionAlt, alternative) ? alternative[0] : fallback;
  }
  return {n / 10, n % 10, 0, 0};
}

StoreIdentityCheck CheckStoreIdentity(int nTarget, const CDeviceProfile& recognised) {
  StoreIdentityCheck check;
  const bool bReset = std::find(kVoxResetModels.begin(), kVoxResetModels.end(), nTarget) != kVoxResetModels.end();
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  for (const DfuDeviceEntry& device : ListDfuDevices(engine)) {
    if (!IsKnownDfuDevice(device) || device.productId == kNoConnectionProductId) continue;
    if (!transport->ConnectDevice(device.path)) continue;
    CPsStore store(*transport);
    std::uint16_t model = 0;
    if (!store.ReadWord(kPsKeyModel, &model)) model = std::uint16_t(ModelOfUnreadModelKey(device.productId));
    StoreIdentity differs = StoreIdentity::kSame;
    if (model != recognised.m_nModel) {
      differs = StoreIdentity::kOtherModel;
    } else {
      const FirmwareVersion v = ReadStoreFirmwareVersion(store, model);
      if (recognised.CompareFullVersion(v[0], v[1], v[2], v[3]) != 0) differs = StoreIdentity::kOtherVersion;
    }
    if (differs != StoreIdentity::kSame) {
      check.result = differs;
      check.resetPaths.clear();
      return check;
    }
    if (bReset) check.resetPaths.push_back(device.path);
  }
  check.bResetVersionKey = bReset && recognised.CompareVersion(3, 2) == 0;
  return check;
}

bool ResetStoreKeys(const StoreIdentityCheck& check) {
  if (check.resetPaths.empty()) return true;
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  const std::array<std::uint8_t, 4> noVersion{};
  const std::uint16_t off = 0;
  for (const std::string& path : check.resetPaths) {
    if (!transport->ConnectDevice(path)) return false;
    CPsStore store(*transport);
    if (check.bResetVersionKey && !store.WriteBytes(kPsKeyVersion, noVersion)) return false;
    if (!store.WriteWords(kPsKeyIntercomVox, std::span(&off, 1)) ||
        !store.WriteWords(kPsKeyHandsfreeVox, std::span(&off, 1))) {
      return false;
    }
  }
  return true;
}

CameraImages GetCameraImagePaths() {
  const std::filesystem::path folder = platform::GetDataFolder();
  return {folder / kCameraDfuImage, folder / kCameraCardImage};
}

CameraExtraction ExtractCameraPackage(const std::filesystem::path& package, const CameraImages& images) {
  CFirmwarePackage file;
  if (LoadPackageFor(file, package, kCameraModel) != PackageFailure::kNone) {
    return CameraExtraction::kCorrupted;
  }
  const auto text = [](std::span<const std::uint8_t> bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  std::error_code error;
  std::filesystem::create_directories(images.dfu.parent_path(), error);
  std::filesystem::create_directories(images.card.parent_path(), error);
  if (!platform::WriteFileAtomically(images.dfu, text(file.EntryData(0))) ||
      !platform::WriteFileAtomically(images.card, text(file.EntryData(1)))) {
    return CameraExtraction::kCannotWrite;
  }
  return CameraExtraction::kDone;
}

CameraCardCopy CopyCameraCardImage(const CameraImages& images) {
  std::filesystem::path card;
  if (!FindCameraCard(&card)) return CameraCardCopy::kNoCard;
  std::string image;
  const bool bRead = platform::FileReads().ReadFile(
      images.card,
      [&](const std::uint8_t* pData, std::size_t nLength) { image.append(reinterpret_cast<const char*>(pData), nLength); },
      nullptr);
  if (!bRead || !platform::WriteFileAtomically(card / kCameraCardTarget, image)) return CameraCardCopy::kFailed;
  std::error_code error;
  std::filesystem::remove(images.card, error);
  std::filesystem::remove(images.dfu, error);
  return CameraCardCopy::kCopied;
}

bool IsEngineDeviceBack(int nTarget, int nActiveEngine) {
  int ids[2] = {0, 0};
  const int n = EnumEngineUsbDevices(nTarget, ids, 2);
  const std::size_t index = nTarget == kPairModel && nActiveEngine == 2 ? 1 : 0;
  return n >= (nTarget == kPairModel ? 2 : 1) && IsNormalMode(ids[index]);
}
