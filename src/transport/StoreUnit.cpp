#include "transport/StoreUnit.h"

#include <algorithm>

#include "transport/PsSettings.h"

namespace {

constexpr int kNoConnectionProductId = 0xFFFF;

}  // namespace

std::string StoreAddress::Text() const { return bytes ? FormatPsAddress(*bytes) : std::string(); }

StoreAddress TellStoreUnit(CPsStore& store, const UnitIdentity& unit) {
  StoreAddress told;
  std::array<std::uint8_t, 8> bytes{};
  platform::DfuResult read;
  if (!store.ReadBytes(kPsKeyAddress, bytes, &read)) {
    told.bUnanswered = IsUnanswered(read);
    return told;
  }
  told.bytes = bytes;
  if (unit.TellsAddress()) {
    told.verdict = unit.IsAddressOfUnit(FormatPsAddress(bytes)) ? StoreUnit::kUnit : StoreUnit::kOtherUnit;
  }
  return told;
}

UnitIdentity UnitOfStoreAddress(const std::array<std::uint8_t, 8>& bytes) {
  UnitIdentity unit;
  unit.addresses.push_back(FormatPsAddress(bytes));
  return unit;
}

const DfuDeviceEntry* ConnectUnitChip(platform::IBccmdTransport& transport, const std::vector<DfuDeviceEntry>& devices,
                                      const UnitIdentity& unit, bool* pUnanswered,
                                      std::optional<std::array<std::uint8_t, 8>>* pAddress) {
  if (pUnanswered != nullptr) *pUnanswered = false;
  if (pAddress != nullptr) pAddress->reset();
  const auto connectable = [](const DfuDeviceEntry& device) {
    return IsKnownDfuDevice(device) && device.productId != kNoConnectionProductId;
  };
  if (!unit.TellsAddress()) {
    // Nothing to tell it by: the device alone on the bus.
    if (std::count_if(devices.begin(), devices.end(), IsKnownDfuDevice) != 1) return nullptr;
    const auto alone = std::find_if(devices.begin(), devices.end(), connectable);
    return alone != devices.end() && transport.ConnectDevice(alone->path) ? &*alone : nullptr;
  }
  for (const DfuDeviceEntry& device : devices) {
    if (!connectable(device) || !transport.ConnectDevice(device.path)) continue;
    CPsStore store(transport);
    const StoreAddress told = TellStoreUnit(store, unit);
    if (told.verdict == StoreUnit::kUnit) {
      if (pAddress != nullptr) *pAddress = told.bytes;
      return &device;
    }
    if (told.bUnanswered && pUnanswered != nullptr) *pUnanswered = true;
  }
  return nullptr;
}
