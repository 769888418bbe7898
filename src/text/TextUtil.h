#pragma once
// Small helpers for the texts that files, devices and the update server give
// us (keys, versions, numbers, names, file names). Each rule exists here once
// and every reader uses it:
//
// - UTF-8 is well formed as RFC 3629 has it: no stray or missing
//   continuation bytes, no overlong forms, no surrogates, nothing past
//   U+10FFFF.
// - 8-bit text (older files, the index of the update server, device names
//   and numbers) is the Western code page, windows-1252; the five bytes that
//   code page leaves undefined become U+FFFD, as does every bad UTF-8 byte.
// - A number is the leading decimal integer: blanks, an optional sign,
//   digits up to the first other character; no digits, or a value that does
//   not fit an int, reads as 0.
// - A file name from the server is used only when it can name a file in a
//   folder as it is (IsSafeServerFileName), and goes into an address
//   percent-encoded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Space, tab, line feed, carriage return, vertical tab, form feed.
constexpr bool IsAsciiBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// s without blanks at either end.
constexpr std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsAsciiBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsAsciiBlank(s.back())) s.remove_suffix(1);
  return s;
}

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Equal when letter case of A..Z is ignored; other bytes compare exactly.
constexpr bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// --- UTF-8 ---

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The well-formed UTF-8 sequence at the start of s: its length in bytes,
// with its code point in codePoint; 0 when s is empty or does not start with
// one.
std::size_t DecodeUtf8(std::string_view s, char32_t& codePoint);

// True when all of s is well-formed UTF-8 (a NUL is a character like any
// other).
bool IsValidUtf8(std::string_view s);

// Appends the UTF-8 form of a code point; one outside Unicode, or a
// surrogate, appends U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

// s with every byte that starts no well-formed sequence replaced by U+FFFD.
std::string ToValidUtf8(std::string_view s);

// --- letter case ---

// The capital of a small letter of the Latin and Cyrillic scripts the UI
// languages are written in (Basic Latin, Latin-1, Latin Extended-A and the
// Cyrillic letters U+0430..U+045F); every other code point as it is (a
// letter without a single capital, such as "ß", included).
char32_t CapitalLetter(char32_t c);

// text with its first character a capital (CapitalLetter), as a sentence
// starts; the rest as it is.
std::string WithCapitalFirst(std::string_view text);

// --- 8-bit text ---

// Text in the Western code page (windows-1252) as UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);

// The windows-1252 byte of a code point; '?' for one the code page lacks.
std::uint8_t Windows1252Byte(char32_t codePoint);

// --- numbers ---

// The leading decimal integer of s (rule above); 0 without one.
int LeadingInt(std::string_view s);

// --- names and addresses from the update server ---

// True for a name that can name a file in a folder as it is: not empty, at
// most 255 bytes, no '/' or '\\', no "..", no control characters, not
// starting with '.' (hidden, or a folder's own entries) or '-' (read as an
// option by programs it is handed to).
bool IsSafeServerFileName(std::string_view name);

// Percent-encodes every byte except the unreserved characters of an address
// (A-Z a-z 0-9 - . _ ~).
std::string PercentEncode(std::string_view text);
