/*
 * Converts device profile values to and from the forms the rest of the program uses. Frequency
 * checks and titles look up tables by region or language, after a range check on that index. The
 * two text functions work in opposite directions on a fixed word array: one stops at a zero byte,
 * the other pads with zeros.
 */
#include "device/ProfileHelpers.h"

#include <algorithm>

#include "device/SubPages.h"
#include "text/TextTables.h"
#include "text/TextUtil.h"

int CheckFmFrequency(int nRegion, int nFrequency) {
  if (!IsValidFmRegion(nRegion)) return kFmRegionUnknown;
  const auto r = static_cast<std::size_t>(nRegion);
  const int min = g_nFmMinFrequency[r];
  const int step = g_nFmChannelStep[r];
  if (nFrequency < min || nFrequency > g_nFmMaxFrequency[r]) return kFmFrequencyOutOfRange;
  // The raster starts at the region's minimum, not at zero, so remainders are compared. In region
  // 1, 8750 % 20 is 10: 8770 passes and 8760 is off the raster.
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
  std::string bytes;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kTextWordCount) && i < words.size(); ++i) {
    const auto byte = static_cast<char>(words[i] & 0xFFu);
    if (byte == 0) break;
    bytes += byte;
  }
  strText = Windows1252ToUtf8(bytes);
  // Counts characters before the UTF-8 conversion, so strText may hold more bytes than this.
  return static_cast<int>(bytes.size());
}

int TextToWords(std::span<std::uint16_t> words, std::string_view text) {
  const std::size_t capacity = std::min(words.size(), static_cast<std::size_t>(kTextWordCount));
  std::size_t stored = 0;
  while (!text.empty() && stored < capacity) {
    char32_t cp = kReplacementCharacter;
    const std::size_t length = DecodeUtf8(text, cp);
    text.remove_prefix(length != 0 ? length : 1);  // a malformed byte counts as U+FFFD
    if (cp < 0x10000) {
      words[stored++] = static_cast<std::uint16_t>(cp);
    } else {
      // A surrogate pair; cut at the word limit like any other unit.
      const char32_t v = cp - 0x10000;
      // U+1F600 gives v = 0xF600 and is stored as 0xD83D, 0xDE00.
      words[stored++] = static_cast<std::uint16_t>(0xD800 + (v >> 10));
      if (stored < capacity) words[stored++] = static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  // Clears what an earlier, longer text left behind; a text of 20 units leaves no terminating
  // zero.
  for (std::size_t i = stored; i < capacity; ++i) words[i] = 0;
  return static_cast<int>(stored * 2);
}

int RadioTransmitGainToIndex(int nGain) {
  if (nGain == 12) return 0;
  if (nGain == 17) return 2;
  return 1;
}
