#pragma once
// BCCMD, the Bluetooth chip's command channel, as the engine uses it over
// USB to reach the persistent store.
//
// A command is a PDU of 16-bit little-endian words:
//   type (0 get request, 1 response, 2 set request), length of the whole
//   PDU in words, sequence number, variable id, status (0 = OK),
// then the variable's words. For the persistent store (variable 0x7003)
// they are: key, value length in words, store, value. Variable 0x3006 gives
// a key's stored length in its second word.
//
// The host sends a command as an HCI vendor command (opcode 0xFC00) whose
// parameters are the channel descriptor 0xC2 and the PDU, in a class control
// transfer to the device (bmRequestType 0x20, bRequest 0). The chip answers
// with a vendor event (code 0xFF, length, 0xC2, PDU) on interface 0's
// interrupt IN endpoint. Commands and answers fit one HCI packet each (255
// bytes of parameters), so a value carries at most kMaxValueWords words.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::bccmd {

constexpr std::uint16_t kTypeGetRequest = 0;
constexpr std::uint16_t kTypeResponse = 1;
constexpr std::uint16_t kTypeSetRequest = 2;

constexpr std::uint16_t kVarPersistentStore = 0x7003;
constexpr std::uint16_t kVarPsSize = 0x3006;

constexpr std::uint16_t kHciOpcode = 0xFC00;
constexpr std::uint8_t kVendorEvent = 0xFF;
constexpr std::uint8_t kChannelDescriptor = 0xC2;  // one whole BCCMD message

constexpr std::uint8_t kRequestType = 0x20;  // class request to the device, host to device
constexpr std::uint8_t kRequest = 0;

constexpr std::size_t kHeaderWords = 5;
constexpr std::size_t kPsHeaderWords = 3;  // key, length, store
constexpr std::size_t kMaxParameterBytes = 255;
constexpr std::size_t kMaxValueWords = (kMaxParameterBytes - 1) / 2 - kHeaderWords - kPsHeaderWords;

// Stores of the persistent store.
constexpr std::uint16_t kStoreDefault = 0;
constexpr std::uint16_t kStoreImplementation = 1;
constexpr std::uint16_t kStoreFactory = 2;
constexpr std::uint16_t kStoreRom = 4;
constexpr std::uint16_t kStoreRam = 8;  // lost at the next restart

// Status words.
enum Status : std::uint16_t {
  kOk = 0,
  kNoSuchVariable = 1,
  kTooBig = 2,
  kNoValue = 3,
  kBadRequest = 4,
  kNoAccess = 5,
  kReadOnly = 6,
  kWriteOnly = 7,
  kError = 8,
  kPermissionDenied = 9,
  kTimeOut = 10,
};
const char* StatusName(std::uint16_t status);

struct Pdu {
  std::uint16_t type = kTypeGetRequest;
  std::uint16_t sequence = 0;
  std::uint16_t variable = 0;
  std::uint16_t status = kOk;
  std::vector<std::uint16_t> payload;  // after the five header words
};

// The HCI command that carries pdu: opcode, parameter length, 0xC2, the PDU.
// Empty when the PDU does not fit one command.
std::vector<std::uint8_t> EncodeCommand(const Pdu& pdu);

// The PDU of a whole HCI event, when it is a BCCMD answer: vendor event,
// channel 0xC2, a PDU whose length word matches what arrived.
std::optional<Pdu> DecodeEvent(std::span<const std::uint8_t> event);

// Gathers HCI events from the bytes the interrupt endpoint delivers, which
// may split an event over several reads.
class EventAssembler {
 public:
  void Add(std::span<const std::uint8_t> bytes);
  // The next whole event, taken out.
  std::optional<std::vector<std::uint8_t>> Take();
  void Clear() { m_bytes.clear(); }

 private:
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace platform::bccmd
