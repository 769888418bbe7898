#include "device/ProfileHelpers.h"

#include <algorithm>

#include "device/SubPages.h"
#include "text/TextTables.h"

int CheckFmFrequency(int nRegion, int nFrequency) {
  if (!IsValidFmRegion(nRegion)) return kFmRegionUnknown;
  const auto r = static_cast<std::size_t>(nRegion);
  const int min = g_nFmMinFrequency[r];
  const int step = g_nFmChannelStep[r];
  if (nFrequency < min || nFrequency > g_nFmMaxFrequency[r]) return kFmFrequencyOutOfRange;
  if (nFrequency % step != min % step) return kFmFrequencyOffRaster;
  return kFmFrequencyValid;
}

std::string GetPageTitle(int nKind, int nLanguage) {
  if (nLanguage < 0 || nLanguage >= kUiLanguageCount) return {};
  switch (nKind) {
    case kSubPageDeviceSettings: return g_strBasic[nLanguage];
    case kSubPageSpeedDial: return g_strSpeedDial[nLanguage];
    case kSubPageFmRadio: return g_strFmRadio[nLanguage];
    default: return {};
  }
}

int WordsToText(std::string& strText, std::span<const std::uint16_t> words) {
  strText.clear();
  int count = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kTextWordCount) && i < words.size(); ++i) {
    const unsigned byte = words[i] & 0xFFu;
    if (byte == 0) break;
    // Latin-1 to UTF-8.
    if (byte < 0x80) {
      strText += static_cast<char>(byte);
    } else {
      strText += static_cast<char>(0xC0 | (byte >> 6));
      strText += static_cast<char>(0x80 | (byte & 0x3F));
    }
    ++count;
  }
  return count;
}

namespace {

// Next code point of UTF-8 text at pos; a malformed sequence gives U+FFFD and
// skips one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  int length = 0;
  char32_t cp = 0;
  if (lead < 0x80) { ++pos; return lead; }
  if ((lead & 0xE0) == 0xC0) { length = 2; cp = lead & 0x1F; }
  else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; }
  else if ((lead & 0xF8) == 0xF0) { length = 4; cp = lead & 0x07; }
  else { ++pos; return 0xFFFD; }
  if (pos + static_cast<std::size_t>(length) > text.size()) { ++pos; return 0xFFFD; }
  for (int i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
    if ((c & 0xC0) != 0x80) { ++pos; return 0xFFFD; }
    cp = (cp << 6) | (c & 0x3F);
  }
  const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<std::size_t>(length);
  return cp;
}

}  // namespace

int TextToWords(std::span<std::uint16_t> words, std::string_view text) {
  const std::size_t capacity = std::min(words.size(), static_cast<std::size_t>(kTextWordCount));
  std::size_t stored = 0;
  std::size_t pos = 0;
  while (pos < text.size() && stored < capacity) {
    const char32_t cp = NextCodePoint(text, pos);
    if (cp < 0x10000) {
      words[stored++] = static_cast<std::uint16_t>(cp);
    } else {
      // A surrogate pair; cut at the word limit like any other unit.
      const char32_t v = cp - 0x10000;
      words[stored++] = static_cast<std::uint16_t>(0xD800 + (v >> 10));
      if (stored < capacity) words[stored++] = static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  for (std::size_t i = stored; i < capacity; ++i) words[i] = 0;
  return static_cast<int>(stored * 2);
}

int RadioTransmitGainToIndex(int nGain) {
  if (nGain == 12) return 0;
  if (nGain == 17) return 2;
  return 1;
}
