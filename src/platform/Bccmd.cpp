/*
 * Turns BCCMD messages into the bytes of HCI vendor commands and back. A Pdu goes through
 * EncodeCommand on its way to the chip; what comes back is gathered by EventAssembler::Add, cut
 * into whole events by Take, and checked and unpacked by DecodeEvent. Only the assembler keeps
 * state: the bytes not yet taken.
 */
#include "platform/Bccmd.h"

namespace platform::bccmd {

const char* StatusName(std::uint16_t status) {
  switch (status) {
    case kOk: return "OK";
    case kNoSuchVariable: return "no such variable";
    case kTooBig: return "too big";
    case kNoValue: return "no value";
    case kBadRequest: return "bad request";
    case kNoAccess: return "no access";
    case kReadOnly: return "read-only";
    case kWriteOnly: return "write-only";
    case kError: return "error";
    case kPermissionDenied: return "permission denied";
    case kTimeOut: return "time-out";
    default: return "unknown status";
  }
}

std::vector<std::uint8_t> EncodeCommand(const Pdu& pdu) {
  const std::size_t words = kHeaderWords + pdu.payload.size();
  // One descriptor byte and two bytes a word: 4 payload words make 9 words and 19 bytes. The limit
  // keeps the count within the single length byte, so 127 words (255 bytes) is the longest PDU.
  const std::size_t parameters = 1 + 2 * words;
  if (parameters > kMaxParameterBytes) return {};
  std::vector<std::uint8_t> command;
  command.reserve(3 + parameters);
  const auto add16 = [&command](std::uint16_t w) {
    command.push_back(std::uint8_t(w & 0xFF));
    command.push_back(std::uint8_t(w >> 8));
  };
  add16(kHciOpcode);
  command.push_back(std::uint8_t(parameters));
  command.push_back(kChannelDescriptor);
  add16(pdu.type);
  add16(std::uint16_t(words));
  add16(pdu.sequence);
  add16(pdu.variable);
  add16(pdu.status);
  for (std::uint16_t w : pdu.payload) add16(w);
  return command;
}

std::optional<Pdu> DecodeEvent(std::span<const std::uint8_t> event) {
  if (event.size() < 3 || event[0] != kVendorEvent || event[2] != kChannelDescriptor) return std::nullopt;
  if (event.size() != std::size_t(2 + event[1])) return std::nullopt;
  const std::span<const std::uint8_t> body = event.subspan(3);
  if (body.size() % 2 != 0 || body.size() < 2 * kHeaderWords) return std::nullopt;
  const auto word = [&body](std::size_t i) { return std::uint16_t(body[2 * i] | body[2 * i + 1] << 8); };
  // The length word counts the whole PDU, header included, so it must equal the words that
  // arrived.
  if (word(1) != body.size() / 2) return std::nullopt;
  Pdu pdu;
  pdu.type = word(0);
  pdu.sequence = word(2);
  pdu.variable = word(3);
  pdu.status = word(4);
  for (std::size_t i = kHeaderWords; i < body.size() / 2; ++i) pdu.payload.push_back(word(i));
  return pdu;
}

void EventAssembler::Add(std::span<const std::uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

std::optional<std::vector<std::uint8_t>> EventAssembler::Take() {
  if (m_bytes.size() < 2) return std::nullopt;
  // Byte 1 counts what follows the first two bytes: with 19 there the event is 21 bytes long, and
  // what lies behind it stays for the next call.
  const std::size_t length = 2 + std::size_t(m_bytes[1]);
  if (m_bytes.size() < length) return std::nullopt;
  std::vector<std::uint8_t> event(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(length));
  m_bytes.erase(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(length));
  return event;
}

}  // namespace platform::bccmd
