#pragma once
// Persistent-store access of the BlueCore devices through the DFU engine, as
// identification, the settings writers and the firmware update share it:
// the engine's device list with the ids read from each path, the bracket
// around a listing, and key reads and writes of 16-bit words on a connected
// transport.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DfuEngine.h"

// Vendor and product id in an engine path: upper-cased, the four characters
// after the first "VID_" (which must not start the path) read as
// hexadecimal, then the four after the next "PID_" behind it (not at the
// start either). An id that is not found is 0. Hexadecimal reading stops at
// the first character that is no digit.
void ParseDfuDevicePath(std::string_view path, int* pVendorId, int* pProductId);

// One device of the engine's list.
struct DfuDeviceEntry {
  std::string name;  // as the engine listed it
  std::string path;  // PathInternal of the name
  int vendorId = 0;
  int productId = 0;  // 16 bits, bit 15 set in firmware-management mode
  std::string place;  // its place on the bus (IDfuEngine::PlaceOf); empty where the engine does not tell
};

// Every device the engine lists, in its order, with its path and ids.
std::vector<DfuDeviceEntry> ListDfuDevices(platform::IDfuEngine& engine);

// A device with the maker's vendor id and one of the known USB product ids
// (EnumKnownUsbDevices' list).
bool IsKnownDfuDevice(const DfuDeviceEntry& device);

// The engine's USB side for the lifetime of the object: Init on
// construction, Deinit on destruction, however the caller leaves.
class CDfuUsbScope {
 public:
  explicit CDfuUsbScope(platform::IDfuEngine& engine) : m_engine(engine) { m_engine.Init(); }
  ~CDfuUsbScope() { m_engine.Deinit(); }
  CDfuUsbScope(const CDfuUsbScope&) = delete;
  CDfuUsbScope& operator=(const CDfuUsbScope&) = delete;

 private:
  platform::IDfuEngine& m_engine;
};

// Key reads and writes on a connected transport. Values are 16-bit words in
// host order; the lengths passed to the engine are twice the word counts.
// Every write goes out of a cleared kPsMaxBytes buffer with the value at its
// start. The store keeps the keys whose writes failed, and the keys whose
// reads got no answer at all (IsUnanswered), each in order.
class CPsStore {
 public:
  explicit CPsStore(platform::IBccmdTransport& transport) : m_transport(transport) {}

  // Reads bytes.size() bytes of the key into bytes (cleared first); true when
  // the engine reports the value read. The engine's result goes to *pResult
  // unless it is null (platform::kDfuNoSuchKey: the store holds no such key).
  bool ReadBytes(std::uint16_t nKey, std::span<std::uint8_t> bytes, platform::DfuResult* pResult = nullptr);
  // Reads words.size() words of the key (2 bytes each) into words.
  bool ReadWords(std::uint16_t nKey, std::span<std::uint16_t> words, platform::DfuResult* pResult = nullptr);
  // Reads one word.
  bool ReadWord(std::uint16_t nKey, std::uint16_t* pWord, platform::DfuResult* pResult = nullptr);
  // Reads the key's value as long as the device holds it, into a buffer of
  // nBytes (the key's length, or up to kPsMaxBytes for a key of no fixed
  // length): value takes the bytes the device reports. False, value empty,
  // when the read fails or the value is longer than the buffer.
  bool ReadValue(std::uint16_t nKey, std::size_t nBytes, std::vector<std::uint8_t>& value,
                 platform::DfuResult* pResult = nullptr);

  // Writes the words (at most kPsMaxBytes / 2) as the key's value; true when
  // the device took it. A failed write is noted in FailedWrites; the
  // engine's result goes to *pResult unless it is null.
  bool WriteWords(std::uint16_t nKey, std::span<const std::uint16_t> words, platform::DfuResult* pResult = nullptr);
  // Writes bytes (an even count) as the key's value.
  bool WriteBytes(std::uint16_t nKey, std::span<const std::uint8_t> bytes, platform::DfuResult* pResult = nullptr);

  const std::vector<std::uint16_t>& FailedWrites() const { return m_failedWrites; }
  // Keys whose reads the device left unanswered (a device that has stopped
  // answering, or whose link fails); a key it refused or does not hold is
  // answered and not among them.
  const std::vector<std::uint16_t>& UnansweredReads() const { return m_unansweredReads; }
  bool ReadLeftUnanswered() const { return !m_unansweredReads.empty(); }
  // Keys whose reads the device answered without the value, other than
  // "no such key": it refused them, or its answer did not hold the value.
  const std::vector<std::uint16_t>& RefusedReads() const { return m_refusedReads; }
  // A write was refused because changes through the engine are not enabled
  // (platform::kDfuNotEnabled).
  bool WritesNotEnabled() const { return m_bWritesNotEnabled; }

 private:
  platform::IBccmdTransport& m_transport;
  std::vector<std::uint16_t> m_failedWrites;
  // A read that failed goes to the unanswered or the refused reads.
  void NoteFailedRead(std::uint16_t nKey, const platform::DfuResult& result);

  std::vector<std::uint16_t> m_unansweredReads;
  std::vector<std::uint16_t> m_refusedReads;
  bool m_bWritesNotEnabled = false;
};

// Whether a read or write got no answer at all (platform::kDfuNoAnswer: a
// time-out, a failed transfer, the device gone), as from a device that has
// stopped answering - unlike a key the device refuses or does not hold, or
// an answer that does not hold the value, which it answers.
inline bool IsUnanswered(const platform::DfuResult& result) { return result.GetCode() == platform::kDfuNoAnswer; }

// Whether a read was answered with "no such key": the store keeps no value
// under the key (older firmware keeps fewer keys), as opposed to refusing the
// read.
inline bool IsMissingKey(const platform::DfuResult& result) { return result.GetCode() == platform::kDfuNoSuchKey; }
