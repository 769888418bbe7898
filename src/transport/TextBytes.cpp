#include "transport/TextBytes.h"

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

size_t TextLength(const uint8_t* p, size_t maxBytes) {
  size_t n = 0;
  while (n < maxBytes && p[n] != 0) ++n;
  return n;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The code point of the well-formed UTF-8 sequence at p (n bytes left) and
// its length; length 0 for a bad sequence.
size_t NextCodePoint(const uint8_t* p, size_t n, uint32_t& c) {
  const uint8_t b = p[0];
  size_t len = 0;
  uint32_t min = 0;
  if (b < 0x80) {
    c = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (len > n) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not text.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string DecodeUtf8Bytes(const uint8_t* pBytes, size_t maxBytes) {
  const size_t n = TextLength(pBytes, maxBytes);
  std::string out;
  for (size_t i = 0; i < n;) {
    uint32_t c = 0;
    const size_t len = NextCodePoint(pBytes + i, n - i, c);
    if (len == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(reinterpret_cast<const char*>(pBytes + i), len);
      i += len;
    }
  }
  return out;
}

std::string DecodeLatin1Bytes(const uint8_t* pBytes, size_t maxBytes) {
  const size_t n = TextLength(pBytes, maxBytes);
  std::string out;
  for (size_t i = 0; i < n; ++i) AppendUtf8(out, pBytes[i]);
  return out;
}

size_t EncodeLatin1(std::string_view text, uint8_t* pOut, size_t maxBytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  size_t written = 0;
  for (size_t i = 0; i < text.size() && written < maxBytes;) {
    uint32_t c = 0;
    size_t len = NextCodePoint(p + i, text.size() - i, c);
    if (len == 0) {
      len = 1;
      c = '?';
    }
    pOut[written++] = c <= 0xFF ? uint8_t(c) : uint8_t('?');
    i += len;
  }
  return written;
}
