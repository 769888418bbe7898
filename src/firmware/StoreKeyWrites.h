#pragma once
// The keys the engine route writes to a device's persistent store before its
// firmware moves (the VOX switches of older firmware, the version key, the
// partner variant's identity), with what each key held before: an update
// that stops before the firmware moves puts them back, and the device is
// left as it was.
//
// Each write reads its key first. A key that held a value gets that value
// back, on the device the write went to (found again by its Bluetooth
// address, wherever it is listed now), unless the key no longer holds what
// was written (something else changed it since: that stays). A key the
// device did not hold cannot be put back; a write marked bOnlyOverValue is
// therefore not made on such a key.
//
// The devices are reached through the installed DFU engine
// (platform::Dfu()).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One key to write.
struct StoreKeyWrite {
  std::uint16_t key = 0;
  std::vector<std::uint8_t> value;  // an even count of bytes
  // The key's length is not fixed (a name): its earlier value is read as
  // long as the device holds it.
  bool bAnyLength = false;
  // Written only where the key holds a value the device gave, which can be
  // put back.
  bool bOnlyOverValue = false;
};

// The writes to one device of the engine's list, in order.
struct StoreKeyPlan {
  std::string path;  // the device's engine path
  std::vector<StoreKeyWrite> writes;
};

class CStoreKeyWrites {
 public:
  // Carries out the plans in order: per device its address is read, then
  // each key's value, and the new value is written. False at the first
  // device that cannot be connected or refuses a write; what was written
  // until then is kept for PutBack.
  bool Write(const std::vector<StoreKeyPlan>& plans);

  // Puts back what Write wrote, the last write first. True when nothing is
  // left to put back; a device that is away or does not answer keeps its
  // values for a later try.
  bool PutBack();

  // The firmware moves: what was written stays.
  void Keep() { m_devices.clear(); }

  bool HasWritten() const { return !m_devices.empty(); }

 private:
  struct WrittenKey {
    std::uint16_t key = 0;
    bool bAnyLength = false;
    std::vector<std::uint8_t> before;  // what the key held
    std::vector<std::uint8_t> after;   // what was written
  };
  struct WrittenDevice {
    std::string path;
    bool bAddressKnown = false;
    std::array<std::uint8_t, 8> address{};
    std::vector<WrittenKey> keys;  // in the order written
  };

  std::vector<WrittenDevice> m_devices;
};
