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
