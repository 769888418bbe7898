#include "firmware/StoreKeyWrites.h"

#include <algorithm>
#include <memory>

#include "platform/DfuEngine.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"

namespace {

constexpr int kNoConnectionProductId = 0xFFFF;

// The length a key's value is read with.
std::size_t ReadLength(bool bAnyLength, const std::vector<std::uint8_t>& value) {
  return bAnyLength ? platform::kPsMaxBytes : value.size();
}

// Whether the connected device has this address.
bool HasAddress(CPsStore& store, const std::array<std::uint8_t, 8>& address) {
  std::array<std::uint8_t, 8> read{};
  return store.ReadBytes(kPsKeyAddress, read) && read == address;
}

}  // namespace

bool CStoreKeyWrites::Write(const std::vector<StoreKeyPlan>& plans) {
  const bool bAnyWrite =
      std::any_of(plans.begin(), plans.end(), [](const StoreKeyPlan& plan) { return !plan.writes.empty(); });
  if (!bAnyWrite) return true;
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  for (const StoreKeyPlan& plan : plans) {
    if (plan.writes.empty()) continue;
    if (!transport || !transport->ConnectDevice(plan.path)) return false;
    CPsStore store(*transport);
    WrittenDevice device;
    device.path = plan.path;
    device.bAddressKnown = store.ReadBytes(kPsKeyAddress, device.address);
    bool bWritten = true;
    for (const StoreKeyWrite& write : plan.writes) {
      std::vector<std::uint8_t> before;
      const bool bHeld = store.ReadValue(write.key, ReadLength(write.bAnyLength, write.value), before);
      if (write.bOnlyOverValue && !bHeld) continue;
      if (!store.WriteBytes(write.key, write.value)) {
        bWritten = false;
        break;
      }
      if (bHeld && before != write.value) device.keys.push_back({write.key, write.bAnyLength, before, write.value});
    }
    if (!device.keys.empty()) m_devices.push_back(std::move(device));
    if (!bWritten) return false;
  }
  return true;
}

bool CStoreKeyWrites::PutBack() {
  if (m_devices.empty()) return true;
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  const std::vector<DfuDeviceEntry> listed = ListDfuDevices(engine);
  if (!transport) return false;

  // The device written to: where it was, unless another device is there
  // now; else wherever its address is listed.
  const auto connect = [&](const WrittenDevice& device) -> std::unique_ptr<CPsStore> {
    auto store = std::make_unique<CPsStore>(*transport);
    if (transport->ConnectDevice(device.path) && (!device.bAddressKnown || HasAddress(*store, device.address))) {
      return store;
    }
    if (!device.bAddressKnown) return nullptr;
    for (const DfuDeviceEntry& entry : listed) {
      if (!IsKnownDfuDevice(entry) || entry.productId == kNoConnectionProductId || entry.path == device.path) continue;
      store = std::make_unique<CPsStore>(*transport);
      if (transport->ConnectDevice(entry.path) && HasAddress(*store, device.address)) return store;
    }
    return nullptr;
  };

  std::vector<WrittenDevice> left;
  for (auto device = m_devices.rbegin(); device != m_devices.rend(); ++device) {
    const std::unique_ptr<CPsStore> store = connect(*device);
    if (!store) {
      left.push_back(*device);
      continue;
    }
    std::vector<WrittenKey> keysLeft;
    for (auto key = device->keys.rbegin(); key != device->keys.rend(); ++key) {
      std::vector<std::uint8_t> now;
      platform::DfuResult read;
      if (!store->ReadValue(key->key, ReadLength(key->bAnyLength, key->after), now, &read)) {
        // Asked again later when the device did not answer; a key it no
        // longer holds, or refuses, is not what was written.
        if (IsUnanswered(read)) keysLeft.push_back(*key);
        continue;
      }
      if (now != key->after) continue;  // changed since: that stays
      if (!store->WriteBytes(key->key, key->before)) keysLeft.push_back(*key);
    }
    if (keysLeft.empty()) continue;
    WrittenDevice rest = *device;
    rest.keys.assign(keysLeft.rbegin(), keysLeft.rend());
    left.push_back(std::move(rest));
  }
  m_devices.assign(left.rbegin(), left.rend());
  return m_devices.empty();
}
