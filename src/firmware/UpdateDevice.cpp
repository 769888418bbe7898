#include "firmware/UpdateDevice.h"

#include <array>
#include <string>
#include <vector>

#include "firmware/UpdatePaths.h"
#include "platform/DfuEngine.h"
#include "platform/HidBackend.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/UsbVendor.h"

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
