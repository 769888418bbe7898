#include "firmware/UpdateDevice.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "firmware/UpdatePaths.h"
#include "platform/DfuEngine.h"
#include "platform/HidBackend.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/KnownDevices.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/UsbVendor.h"

namespace {

// Product ids of the second HID functions some devices carry beside their
// own (the auxiliary interfaces and chips, the second unit): the same
// device, not another one.
constexpr int kAuxiliaryProductIds[] = {0x3120, 0x3160, 0x3220, 0x6501, 0x6511};
// The interfaces of the two-chip model, each of which it may show.
constexpr int kTwoChipProductIds[] = {0x5345, 0x5346, 0xD340};

bool Contains(std::span<const int> ids, int nId) { return std::find(ids.begin(), ids.end(), nId) != ids.end(); }

bool Contains(std::span<const std::uint16_t> ids, int nId) {
  return std::find(ids.begin(), ids.end(), nId) != ids.end();
}

// Whether an interface of product id nId belongs to a device of model nTarget.
bool IsOwnInterface(int nTarget, int nId) {
  return nId == nTarget || Contains(kAuxiliaryProductIds, nId) ||
         (Contains(kTwoChipProductIds, nTarget) && Contains(kTwoChipProductIds, nId));
}

}  // namespace

bool IsOtherHidModelPresent(int nTarget) {
  for (const platform::HidInterfaceInfo& info : platform::Hid().Enumerate()) {
    if (info.vendorId == GetMakerUsbVendorId() && !IsOwnInterface(nTarget, info.productId) &&
        Contains(KnownHidProductIds(), info.productId)) {
      return true;
    }
  }
  return false;
}

bool OpenUpdateInterfaces(int nTarget, HidHandle& first, HidHandle& second) {
  first.reset();
  second.reset();
  const int nProductId = nTarget & 0xFFFF;
  std::vector<std::string> paths;
  for (const platform::HidInterfaceInfo& info : platform::Hid().Enumerate()) {
    if (info.vendorId != GetMakerUsbVendorId() || info.productId != nProductId) continue;
    if (info.usagePage != kHidVendorUsagePage || info.usage != kHidVendorUsage) continue;
    bool bListed = false;
    for (const std::string& p : paths) bListed = bListed || p == info.path;
    if (!bListed) paths.push_back(info.path);
  }
  for (const std::string& path : paths) {
    HidHandle& slot = first ? second : first;
    platform::HidOpenResult opened = platform::Hid().Open(path);
    if (opened.error == platform::HidOpenError::None) slot = std::move(opened.handle);
    if (second) break;
  }
  return first != nullptr;
}

std::optional<FirmwareVersion> QueryHidFirmwareVersion(const HidHandle& device, int nTarget) {
  if (GetUpdatePath(nTarget) == UpdatePath::kHidAi) {
    CHidControlReport control;
    control.SetCommand(HIDCMD_GET_VERSION, HIDCTL_VERSION_FIRMWARE);
    CHidControlReport answer;
    if (!ExchangeHidControlReport(device, control, answer)) return std::nullopt;
    const std::size_t at = CHidControlReport::kPayloadAt;
    return FirmwareVersion{answer[at], answer[at + 1], answer[at + 2], answer[at + 3]};
  }
  CHidRequest request;
  request.SetCommand(HIDCMD_GET_VERSION);
  CHidReply reply;
  if (!ExchangeHidReport(device, request, reply)) return std::nullopt;
  return FirmwareVersion{reply[3], reply[4], reply[5], reply[6]};
}

bool MatchesExpectedVersion(const FirmwareVersion& expected, const FirmwareVersion& reported) {
  if (expected[0] != reported[0] || expected[1] != reported[1]) return false;
  return expected[3] == 0 || expected[3] == reported[3];
}

std::optional<bool> ReadPartnerAddressFlag() {
  constexpr int kPartnerModel = 0x5060;
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope scope(engine);
  for (const DfuDeviceEntry& device : ListDfuDevices(engine)) {
    if (!IsKnownDfuDevice(device)) continue;
    std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
    if (!transport || !transport->ConnectDevice(device.path)) return std::nullopt;
    CPsStore store(*transport);
    std::array<std::uint8_t, 8> address{};
    if (!store.ReadBytes(kPsKeyAddress, address)) return std::nullopt;
    return IsAddressInRangeA(kPartnerModel, FormatPsRevision(address));
  }
  return std::nullopt;
}

DeviceBack JudgeReturnedDevice(bool bOpened, const std::optional<FirmwareVersion>& reported,
                               const std::optional<FirmwareVersion>& expected) {
  if (!bOpened) return DeviceBack::kNotYet;
  if (!reported) return DeviceBack::kPresent;
  if (expected && !MatchesExpectedVersion(*expected, *reported)) return DeviceBack::kOtherVersion;
  return DeviceBack::kBack;
}
