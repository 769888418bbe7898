/*
 * Converts text between UTF-8, single code points and windows-1252, and reads numbers and file
 * names out of raw bytes. DecodeUtf8 alone judges what is well formed: the validating, repairing
 * and capitalising functions advance by the length it returns and take 0 to mean that no valid
 * sequence starts here. AppendUtf8 is its counterpart for writing, and one table serves both
 * windows-1252 directions. The functions share no mutable state, so they can be called in any
 * order.
 */
#include "text/TextUtil.h"

#include <climits>

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// windows-1252 bytes 0x80..0x9F; 0 where the code page defines none.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80..0x9F the byte value already is the code point. Inside, 0x80 gives entry 0, U+20AC,
// while 0x81 finds a 0 entry and becomes U+FFFD.
char32_t Windows1252CodePoint(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const char32_t c = kWindows1252High[byte - 0x80];
  return c != 0 ? c : kReplacementCharacter;
}

}  // namespace

std::size_t DecodeUtf8(std::string_view s, char32_t& codePoint) {
  if (s.empty()) return 0;
  // Where char is signed, a byte such as 0xC3 would be negative and pass the ASCII test below; the
  // cast keeps it at 195.
  const auto lead = static_cast<unsigned char>(s[0]);
  std::size_t length = 0;
  char32_t c = 0;
  // Smallest code point that needs the chosen length. It exposes overlong forms: C0 80 decodes to
  // 0, below 0x80, and is refused.
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads s[1] to s[length - 1]. A sequence cut off by the end of
  // s is refused here.
  if (length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (next & 0x3F);
  }
  if (c < minimum || c > kMaxCodePoint || IsSurrogate(c)) return 0;
  // Written only on success, so after a return of 0 the caller's variable keeps its old value.
  codePoint = c;
  return length;
}

bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(s, c);
    if (length == 0) return false;
    s.remove_prefix(length);
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > kMaxCodePoint || IsSurrogate(c)) c = kReplacementCharacter;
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

std::string ToValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(s, c);
    if (length == 0) {
      AppendUtf8(out, kReplacementCharacter);
      // Dropping a single byte lets decoding pick up again at the next lead byte. A cut-off E2 82
      // therefore yields two U+FFFD, and the result can be up to three times as long as s.
      s.remove_prefix(1);
    } else {
      out.append(s.substr(0, length));
      s.remove_prefix(length);
    }
  }
  return out;
}

char32_t CapitalLetter(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à..þ, not ÷
  if (c == 0xFF) return 0x178;                                 // ÿ
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs its letters capital first, from an even code
    // point, except in two runs that pair them from an odd one; ı has the
    // plain I, and ĸ, ŉ and ſ have no capital of their own.
    if (c == 0x131) return U'I';
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // 0x13A is even and inside an odd run, so it gives 0x139; 0x101 is odd and outside them, so it
    // gives 0x100.
    const bool bOddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    const bool bSmall = bOddPairs ? c % 2 == 0 : c % 2 == 1;
    return bSmall ? c - 1 : c;
  }
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;  // а..я
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;  // ѐ..џ
  return c;
}

std::string WithCapitalFirst(std::string_view text) {
  char32_t first = 0;
  const std::size_t length = DecodeUtf8(text, first);
  if (length == 0 || CapitalLetter(first) == first) return std::string(text);
  std::string out;
  out.reserve(text.size() + 1);
  AppendUtf8(out, CapitalLetter(first));
  out.append(text.substr(length));
  return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char byte : bytes) AppendUtf8(out, Windows1252CodePoint(static_cast<unsigned char>(byte)));
  return out;
}

std::uint8_t Windows1252Byte(char32_t c) {
  // Code points 0x80..0x9F are left out on purpose: they are not what those bytes mean in this
  // code page, so they end as '?'.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return std::uint8_t(c);
  for (int i = 0; i < 32; ++i) {
    if (kWindows1252High[i] != 0 && kWindows1252High[i] == c) return std::uint8_t(0x80 + i);
  }
  return '?';
}

int LeadingInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsAsciiBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    // Allows one more than INT_MAX so that "-2147483648" can still be read. Testing after each
    // digit also keeps a long run of digits from overflowing value.
    if (value > static_cast<long long>(INT_MAX) + 1) return 0;
  }
  if (negative) value = -value;
  // Catches the one value let through above when it has no minus sign: "2147483648" reads as 0.
  if (value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

bool IsSafeServerFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name[0] == '.' || name[0] == '-') return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char ch : name) {
    // As a signed char, the bytes of a non-ASCII UTF-8 name would be negative and count as control
    // characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\') return false;
  }
  return true;
}

std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // The shift and mask below need 0..255 to index kHex: byte 0xE9 becomes "%E9". A '/' becomes
    // "%2F", so pass one path segment and not a whole address.
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}
