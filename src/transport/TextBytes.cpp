/*
 * Converts between byte fields and UTF-8 strings; both decoders cut their input through TextOf,
 * while the encoder works character by character.
 */
#include "transport/TextBytes.h"

#include "text/TextUtil.h"

namespace {

// The bytes up to the first zero byte, at most maxBytes.
std::string_view TextOf(const uint8_t* p, size_t maxBytes) {
  // The length is tested before the byte, so a field without a zero is not read past maxBytes.
  size_t n = 0;
  while (n < maxBytes && p[n] != 0) ++n;
  return std::string_view(reinterpret_cast<const char*>(p), n);
}

}  // namespace

std::string DecodeUtf8Bytes(const uint8_t* pBytes, size_t maxBytes) { return ToValidUtf8(TextOf(pBytes, maxBytes)); }

std::string Decode8BitBytes(const uint8_t* pBytes, size_t maxBytes) {
  return Windows1252ToUtf8(TextOf(pBytes, maxBytes));
}

size_t Encode8Bit(std::string_view text, uint8_t* pOut, size_t maxBytes) {
  size_t written = 0;
  while (!text.empty() && written < maxBytes) {
    char32_t c = 0;
    size_t length = DecodeUtf8(text, c);
    // Skipping one bad byte keeps the loop moving: 'A', 0xFF, 'B' gives "A?B".
    if (length == 0) {
      length = 1;
      c = '?';
    }
    pOut[written++] = Windows1252Byte(c);
    text.remove_prefix(length);
  }
  return written;
}
