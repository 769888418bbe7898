#include "firmware/StoreKeyWrites.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/DataFolder.h"
#include "platform/DfuEngine.h"
#include "transport/KnownDevices.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/StoreUnit.h"

namespace {

// The length a key's value is read with.
std::size_t ReadLength(bool bAnyLength, const std::vector<std::uint8_t>& value) {
  return bAnyLength ? platform::kPsMaxBytes : value.size();
}

// Whether the connected device has this address.
bool HasAddress(CPsStore& store, const std::array<std::uint8_t, 8>& address) {
  return TellStoreUnit(store, UnitOfStoreAddress(address)).verdict == StoreUnit::kUnit;
}

// Adds a key written to those of its unit: written again over what an
// earlier write left, it goes back to what it held first.
void MergeKey(std::vector<PutBackKey>& keys, PutBackKey key) {
  const auto same = std::find_if(keys.begin(), keys.end(), [&](const PutBackKey& k) { return k.key == key.key; });
  if (same == keys.end()) {
    keys.push_back(std::move(key));
  } else if (same->after == key.before) {
    same->after = std::move(key.after);
  } else {
    // Changed by something else meanwhile: what it held at this write goes
    // back.
    *same = std::move(key);
  }
}

// The connected device's version keys as bytes; nothing when a read of
// them got no answer.
std::optional<PutBackVersionKeys> ReadVersionKeys(CPsStore& store) {
  PutBackVersionKeys keys;
  const std::pair<std::uint16_t, std::optional<std::array<std::uint8_t, 4>>*> reads[] = {
      {kPsKeyVersion, &keys.version}, {kPsKeyVersionAlt, &keys.alternative}};
  for (const auto& [nKey, pValue] : reads) {
    std::array<std::uint8_t, 4> bytes{};
    platform::DfuResult result;
    if (store.ReadBytes(nKey, bytes, &result)) {
      *pValue = bytes;
    } else if (IsUnanswered(result)) {
      return std::nullopt;
    }
  }
  return keys;
}

// Whether the version keys read now are those of a unit still running the
// firmware the keys were written under: each holds what it held before the
// first write, or what the update wrote to it (a write may have stopped
// before it).
bool StillRunsTheSameFirmware(const PutBackVersionKeys& now, const PutBackVersionKeys& before,
                              const std::vector<PutBackKey>& keys) {
  const auto written = [&](std::uint16_t nKey, const std::optional<std::array<std::uint8_t, 4>>& held) {
    return held && std::any_of(keys.begin(), keys.end(), [&](const PutBackKey& key) {
             return key.key == nKey && std::equal(key.after.begin(), key.after.end(), held->begin(), held->end());
           });
  };
  return (now.version == before.version || written(kPsKeyVersion, now.version)) &&
         (now.alternative == before.alternative || written(kPsKeyVersionAlt, now.alternative));
}

}  // namespace

bool CStoreKeyWrites::PutBackInto(CPsStore& store, WrittenDevice& device) {
  // The unit is asked again later when it does not answer.
  const std::optional<PutBackVersionKeys> now = ReadVersionKeys(store);
  if (!now) return false;
  // Its version keys changed since: it runs other firmware, which the keys
  // of the firmware it ran do not go into.
  if (!StillRunsTheSameFirmware(*now, device.versionKeys, device.keys)) {
    device.keys.clear();
    return false;
  }
  bool bWrote = false;
  std::vector<PutBackKey> keysLeft;
  for (auto key = device.keys.rbegin(); key != device.keys.rend(); ++key) {
    std::vector<std::uint8_t> held;
    platform::DfuResult read;
    if (!store.ReadValue(key->key, ReadLength(key->bAnyLength, key->after), held, &read)) {
      // Asked again later when the device did not answer; a key it no
      // longer holds, or refuses, is not what was written.
      if (IsUnanswered(read)) keysLeft.push_back(*key);
      continue;
    }
    if (held != key->after) continue;  // changed since: that stays
    if (store.WriteBytes(key->key, key->before)) {
      bWrote = true;
    } else {
      keysLeft.push_back(*key);
    }
  }
  device.keys.assign(keysLeft.rbegin(), keysLeft.rend());
  return bWrote;
}

bool CStoreKeyWrites::RunOnRecordsOf(platform::FileQueue& records,
                                     const std::shared_ptr<std::atomic<bool>>& pUnreached,
                                     std::function<void()> work) {
  // Said only of a share that did not answer: a wait a close cut short
  // tells nothing of it (its work goes on, and may well end).
  bool bCut = false;
  if (records.Run(std::move(work), &bCut)) return true;
  if (!bCut) *pUnreached = true;
  return false;
}

void CStoreKeyWrites::KeepRecord(const WrittenDevice& device) {
  if (!device.bAddressKnown) return;
  RunOnRecords([record = PutBackRecord{device.address, device.versionKeys, device.keys}] {
    KeepPutBackRecord(platform::EnsureDataFolder(), record);
  });
}

std::optional<PutBackRecord> CStoreKeyWrites::ReadRecord(const std::array<std::uint8_t, 8>& address) {
  // Filled by the records' thread, which may outlive the wait.
  const auto read = std::make_shared<std::optional<PutBackRecord>>();
  if (!RunOnRecords([read, address] {
        const platform::FolderHandle folder = platform::GetDataFolder();
        if (!folder.empty()) *read = ReadPutBackRecordOf(folder, address);
      })) {
    return std::nullopt;
  }
  if (!*read || (*read)->address != address) return std::nullopt;
  return std::move(*read);
}

void CStoreKeyWrites::Remember(WrittenDevice device) {
  auto same = std::find_if(m_devices.begin(), m_devices.end(), [&](const WrittenDevice& d) {
    return device.bAddressKnown ? d.bAddressKnown && d.address == device.address
                                : !d.bAddressKnown && d.path == device.path;
  });
  if (same == m_devices.end() && device.bAddressKnown) {
    // Keys an earlier run of the program left for this unit.
    if (std::optional<PutBackRecord> record = ReadRecord(device.address)) {
      m_devices.push_back({{}, true, record->address, record->versionKeys, std::move(record->keys), false});
      same = m_devices.end() - 1;
    }
  }
  if (same == m_devices.end()) {
    if (device.keys.empty()) return;
    device.bLastWrite = true;
    m_devices.push_back(std::move(device));
    KeepRecord(m_devices.back());
    return;
  }
  // The version keys stay those before the first write.
  for (PutBackKey& key : device.keys) MergeKey(same->keys, std::move(key));
  same->path = device.path;
  same->bLastWrite = true;
  KeepRecord(*same);
}

bool CStoreKeyWrites::Write(const std::vector<StoreKeyPlan>& plans, bool* pUnanswered, bool* pOtherUnit) {
  const auto fail = [&](bool bNoAnswer) {
    if (pUnanswered != nullptr) *pUnanswered = bNoAnswer;
    return false;
  };
  if (pUnanswered != nullptr) *pUnanswered = false;
  if (pOtherUnit != nullptr) *pOtherUnit = false;
  for (WrittenDevice& device : m_devices) device.bLastWrite = false;
  const bool bAnyWrite =
      std::any_of(plans.begin(), plans.end(), [](const StoreKeyPlan& plan) { return !plan.writes.empty(); });
  if (!bAnyWrite) return true;
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  for (const StoreKeyPlan& plan : plans) {
    if (plan.writes.empty()) continue;
    if (!transport || !transport->ConnectDevice(plan.path)) return fail(true);
    CPsStore store(*transport);
    WrittenDevice device;
    device.path = plan.path;
    // Another unit in the device's place since it was checked is left as
    // it is.
    const StoreAddress told = TellStoreUnit(store, plan.unit);
    if (told.verdict == StoreUnit::kOtherUnit) {
      if (pOtherUnit != nullptr) *pOtherUnit = true;
      return fail(false);
    }
    device.bAddressKnown = told.bytes.has_value();
    if (told.bytes) device.address = *told.bytes;
    // The firmware the keys are written under.
    const std::optional<PutBackVersionKeys> versionKeys = ReadVersionKeys(store);
    if (!versionKeys || store.ReadLeftUnanswered()) return fail(true);
    device.versionKeys = *versionKeys;
    // What every key holds is read, and kept, before any is written: a
    // program ended at any moment of the writes leaves what goes back.
    std::vector<const StoreKeyWrite*> writes;
    for (const StoreKeyWrite& write : plan.writes) {
      std::vector<std::uint8_t> before;
      const bool bHeld = store.ReadValue(write.key, ReadLength(write.bAnyLength, write.value), before);
      // A key whose value did not come could not be put back.
      if (store.ReadLeftUnanswered()) return fail(true);
      if (write.bOnlyOverValue && !bHeld) continue;
      writes.push_back(&write);
      if (bHeld && before != write.value) device.keys.push_back({write.key, write.bAnyLength, before, write.value});
    }
    Remember(std::move(device));
    for (const StoreKeyWrite* write : writes) {
      platform::DfuResult result;
      if (!store.WriteBytes(write->key, write->value, &result)) return fail(IsUnanswered(result));
    }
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
  // now; else wherever its address is listed running its firmware.
  const auto connect = [&](const WrittenDevice& device) -> std::unique_ptr<CPsStore> {
    auto store = std::make_unique<CPsStore>(*transport);
    if (!device.path.empty() && transport->ConnectDevice(device.path) &&
        (!device.bAddressKnown || HasAddress(*store, device.address))) {
      return store;
    }
    if (!device.bAddressKnown) return nullptr;
    for (const DfuDeviceEntry& entry : listed) {
      if (!IsKnownDfuDevice(entry) || !IsNormalModeProductId(entry.productId) || entry.path == device.path) continue;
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
    WrittenDevice rest = *device;
    PutBackInto(*store, rest);
    KeepRecord(rest);  // gone once nothing is left
    if (!rest.keys.empty()) left.push_back(std::move(rest));
  }
  m_devices.assign(left.rbegin(), left.rend());
  return m_devices.empty();
}

bool CStoreKeyWrites::PutBackUnit(CPsStore& store, const std::array<std::uint8_t, 8>& address) {
  // The unit in hand, else the record an earlier run left for it.
  const auto inHand = std::find_if(m_devices.begin(), m_devices.end(),
                                   [&](const WrittenDevice& d) { return d.bAddressKnown && d.address == address; });
  WrittenDevice device;
  if (inHand != m_devices.end()) {
    device = *inHand;
  } else {
    std::optional<PutBackRecord> record = ReadRecord(address);
    if (!record) return false;
    device = {{}, true, record->address, record->versionKeys, std::move(record->keys), false};
  }
  const std::vector<PutBackKey> kept = device.keys;
  const bool bWrote = PutBackInto(store, device);
  if (device.keys != kept) KeepRecord(device);  // gone once nothing is left
  if (inHand != m_devices.end()) {
    if (device.keys.empty()) {
      m_devices.erase(inHand);
    } else {
      *inHand = std::move(device);
    }
  }
  return bWrote;
}

void CStoreKeyWrites::FirmwareMoves(const std::vector<std::string>& units) { FirmwareMovesLeavingRecords(units)(); }

std::function<bool()> CStoreKeyWrites::FirmwareMovesLeavingRecords(const std::vector<std::string>& units) {
  const auto isMoved = [units](const std::array<std::uint8_t, 8>& address) {
    return std::find(units.begin(), units.end(), FormatPsAddress(address)) != units.end();
  };
  std::vector<std::array<std::uint8_t, 8>> gone;
  std::erase_if(m_devices, [&](const WrittenDevice& device) {
    const bool bMoved = device.bLastWrite || (device.bAddressKnown && isMoved(device.address));
    if (bMoved && device.bAddressKnown) gone.push_back(device.address);
    return bMoved;
  });
  const auto removal = [gone = std::move(gone), isMoved, bUnits = !units.empty()] {
    const platform::FolderHandle folder = platform::GetDataFolder();
    for (const std::array<std::uint8_t, 8>& address : gone) RemovePutBackRecord(folder, address);
    // Records of the units not in hand.
    if (!bUnits) return;
    for (const PutBackRecord& record : ReadPutBackRecords(folder)) {
      if (isMoved(record.address)) RemovePutBackRecord(folder, record.address);
    }
  };
  // (What it holds is its own: it may outlive its caller's wait, and this
  // object.)
  return [records = m_records, pUnreached = m_pRecordsUnreached, removal]() mutable {
    return RunOnRecordsOf(records, pUnreached, removal);
  };
}
