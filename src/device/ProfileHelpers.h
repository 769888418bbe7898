#pragma once
// Helpers around the device profile: FM frequency check, sub-page titles,
// the 20-word text form in which devices keep names and speed-dial numbers,
// and the radio transmit gain as a choice index.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// FM regions (m_nFmRegion): 0 Worldwide, 1 Americas, 2 Asia, 3 Australia,
// 4 Europe, 5 Japan. Frequencies in units of 10 kHz.
constexpr int kFmRegionCount = 6;
inline constexpr std::array<int, kFmRegionCount> g_nFmMinFrequency{7600, 8750, 8750, 8750, 8750, 7600};
inline constexpr std::array<int, kFmRegionCount> g_nFmMaxFrequency{10800, 10790, 10800, 10790, 10800, 9500};
inline constexpr std::array<int, kFmRegionCount> g_nFmChannelStep{10, 20, 10, 20, 10, 10};

// True for a region the tables above have; a region read from a device or an
// archive is checked with it before it indexes anything.
constexpr bool IsValidFmRegion(int nRegion) { return nRegion >= 0 && nRegion < kFmRegionCount; }

// Results of CheckFmFrequency.
constexpr int kFmFrequencyValid = 0;
constexpr int kFmFrequencyOutOfRange = 1;  // below the region's minimum or above its maximum
constexpr int kFmFrequencyOffRaster = 2;   // not on the region's channel raster
constexpr int kFmRegionUnknown = 3;        // nRegion is no region

// Validity of nFrequency in nRegion; both bounds are inclusive.
int CheckFmFrequency(int nRegion, int nFrequency);

// Title of a settings sub-page kind (1 device settings, 2 speed dial, 3 FM
// radio) in UI language 0..12; "" for any other kind or language.
std::string GetPageTitle(int nKind, int nLanguage);

// Text word array: one character per word, zero-filled after the text.
constexpr int kTextWordCount = 20;

// Reads the low byte of each word (at most 20) up to the first zero byte as
// 8-bit text (windows-1252) into strText as UTF-8; returns the number of
// characters read.
// High bytes are ignored. Words missing from a short span read as 0.
int WordsToText(std::string& strText, std::span<const std::uint16_t> words);

// Stores the first 20 UTF-16 units of the UTF-8 text, one per word, and sets
// the remaining words to 0; returns twice the number of units stored (at most
// 40). Only the first 20 words of the span are written.
int TextToWords(std::span<std::uint16_t> words, std::string_view text);

// The choice index of a radio transmit gain: 12 Low (0), 17 High (2), any
// other value Medium (1).
int RadioTransmitGainToIndex(int nGain);
