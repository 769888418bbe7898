#pragma once
// Persistent-store keys of a BlueCore device, as the DFU file check needs
// them. The chip vendor's DFU engine provides the real access (its key reads
// and writes); this narrow view lets the firmware core be tested without it.

#include <cstddef>
#include <cstdint>
#include <memory>

// One connected device. Keys are 16-bit; lengths count bytes.
class IPersistentStore {
 public:
  virtual ~IPersistentStore() = default;
  // Reads nBytes of the key's value into pBuffer; true only when the device
  // returned that many bytes.
  virtual bool ReadKey(std::uint16_t nKey, std::uint8_t* pBuffer, std::size_t nBytes) = 0;
  // Writes nBytes to the key; true when the device accepted the write.
  virtual bool WriteKey(std::uint16_t nKey, const std::uint8_t* pData, std::size_t nBytes) = 0;
  // A read got no answer at all (the device stopped answering, or left the
  // bus), as opposed to one it refused.
  virtual bool ReadLeftUnanswered() const { return false; }
};

// Opens a connection to the device whose keys are read and rewritten.
class IPersistentStoreConnector {
 public:
  virtual ~IPersistentStoreConnector() = default;
  // Connects to the recognised unit's device: the known device of the DFU
  // engine's list that tells the unit's address (where the unit told none,
  // the one known device listed). Null when there is none, or the
  // connection fails. The connection is released with the object.
  virtual std::unique_ptr<IPersistentStore> ConnectUnit() = 0;
};
