/*
 * Reads two facts from a headset by separate routes: its firmware version in one HID exchange, and
 * its address batch over a DFU engine connection that lasts only for the call.
 */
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
#include "transport/StoreUnit.h"
#include "transport/UsbVendor.h"

std::optional<FirmwareVersion> QueryHidFirmwareVersion(const HidHandle& device, int nTarget) {
  // The format follows nTarget alone, not the opened device, so a caller that leaves out the
  // target gets the format of target 0.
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

std::optional<bool> ReadPartnerAddressFlag(const UnitIdentity& unit) {
  constexpr int kPartnerModel = 0x5060;
  platform::IDfuEngine& engine = platform::Dfu();
  // Declared before the transport, so it is destroyed after it on every return path.
  CDfuUsbScope scope(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  std::optional<std::array<std::uint8_t, 8>> address;
  // The null test must come first, since the same condition dereferences the transport. A
  // successful connection may still leave address empty.
  if (!transport || ConnectUnitChip(*transport, ListDfuDevices(engine), unit, nullptr, &address) == nullptr) {
    return std::nullopt;
  }
  if (!address) {
    // The one device there, which the unit told no address to tell it by.
    CPsStore store(*transport);
    std::array<std::uint8_t, 8> bytes{};
    if (!store.ReadBytes(kPsKeyAddress, bytes)) return std::nullopt;
    address = bytes;
  }
  // False means an address was obtained but lies outside the batch, unlike nullopt.
  return IsAddressInRangeA(kPartnerModel, FormatPsRevision(*address));
}
