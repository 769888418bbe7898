#include "settings/SettingsPagesRules.h"

#include <algorithm>
#include <cctype>

#include "device/DeviceProfile.h"

namespace {

constexpr int kFmModels[] = {
    0x2030, 0x3030, 0x3032, 0x3040, 0x3050, 0x3052, 0x3060, 0x3070, 0x3072, 0x3080, 0x3082, 0x3085, 0x3110, 0x3112,
    0x3114, 0x3116, 0x3118, 0x3124, 0x3126, 0x3127, 0x3128, 0x3130, 0x3132, 0x3134, 0x3136, 0x3140, 0x3142, 0x3144,
    0x3146, 0x3148, 0x3150, 0x3152, 0x3154, 0x3156, 0x3162, 0x3170, 0x3210, 0x3211, 0x3212, 0x3213, 0x3214, 0x3215,
    0x3216, 0x3217, 0x3218, 0x3221, 0x3232, 0x3240, 0x3260, 0x3264, 0x3310, 0x3320, 0x3330, 0x3350, 0x3360, 0x3370,
    0x3900, 0x4023, 0x4210, 0x4310, 0x4330, 0x4350, 0x4410, 0x4430, 0x4510, 0x4530, 0x4610, 0x4D15, 0x4D16, 0x4D45,
    0x4D65, 0x4D85, 0x4D86, 0x5040, 0x5050, 0x5412, 0x5414, 0x5416, 0x5418, 0x5420, 0x5424, 0x5426, 0x5428, 0x5430,
    0x5432, 0x5434, 0x5440, 0x5441, 0x5442, 0x5443, 0x5444, 0x5445, 0x5510, 0x5520, 0x5522, 0x5524, 0x5526, 0x5530,
    0x5532, 0x5534, 0x5536, 0x5550, 0x5552, 0x5553, 0x5560, 0x5562, 0x5570, 0x5576, 0x5580, 0x5590, 0x5591, 0x5592,
    0x5593, 0x5594, 0x5595, 0x5610, 0x5611, 0x5612, 0x5620, 0x5621, 0x5622, 0x5623, 0x5624, 0x5710, 0x5720, 0x5910,
    0x5920, 0x6010, 0x6012, 0x6014, 0x6016, 0x6018, 0x6026, 0x6028, 0x6030, 0x6032, 0x6034, 0x6036, 0x6038, 0x6039,
    0x6112, 0x6114, 0x6210, 0x6310, 0x6322, 0x6340, 0x6400, 0x6500, 0x6510, 0x6900,
};

constexpr int kSixPresetModels[] = {0x6010, 0x6012, 0x6014, 0x6016, 0x6018, 0x6026,
                                    0x6028, 0x6030, 0x6032, 0x6034, 0x6036};

template <typename List>
bool Contains(const List& list, int value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

int Region(int nRegion) { return IsValidFmRegion(nRegion) ? nRegion : 0; }

// Frequencies beyond any region: what a typed number too large reads as.
constexpr int kFmFrequencyTooLarge = 999999;

}  // namespace

bool IsFmRadioModel(int nModel) { return Contains(kFmModels, nModel); }
bool HasSixFmPresets(int nModel) { return Contains(kSixPresetModels, nModel); }
bool HidesFmRegion(int nModel) { return nModel == 0x3128; }

int FmRegionMin(int nRegion) { return g_nFmMinFrequency[static_cast<std::size_t>(Region(nRegion))]; }
int FmRegionMax(int nRegion) { return g_nFmMaxFrequency[static_cast<std::size_t>(Region(nRegion))]; }
int FmRegionStep(int nRegion) { return g_nFmChannelStep[static_cast<std::size_t>(Region(nRegion))]; }

std::string FormatFmFrequency(int nFrequency) {
  // One decimal of MHz, rounded half away from zero as a printf "%0.1f" of
  // the exact value would (frequencies of a channel grid need no rounding).
  const bool bNegative = nFrequency < 0;
  const long long n = bNegative ? -static_cast<long long>(nFrequency) : nFrequency;
  const long long tenths = (n + 5) / 10;
  return (bNegative ? "-" : "") + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

int ParseFmPresetText(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  auto isDigit = [&](std::size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  const bool bWhole = isDigit(at);
  long long f = 0;  // 10 kHz units
  while (isDigit(at)) {
    f = f * 10 + (text[at++] - '0') * 100;
    if (f > kFmFrequencyTooLarge) return kFmFrequencyTooLarge;
  }
  bool bDecimals = false;
  if (at < text.size() && (text[at] == '.' || text[at] == ',') && isDigit(at + 1)) {
    ++at;
    bDecimals = true;
    // Tenths and hundredths of MHz; further digits are below 10 kHz.
    if (isDigit(at)) f += (text[at++] - '0') * 10;
    if (isDigit(at)) f += text[at++] - '0';
  }
  if (!bWhole && !bDecimals) return 0;
  // To the nearest 100 kHz: the 10 kHz digit decides.
  const long long r = f % 10;
  f -= r;
  if (r >= 5) f += 10;
  return static_cast<int>(f);
}

int FirstPresetPosition(const std::array<int, kFmPresetCount>& presets, const std::array<bool, kFmPresetCount>& ticked,
                        int i, int nRegion) {
  for (int k = i - 1; k >= 0; --k) {
    if (ticked[static_cast<std::size_t>(k)] && presets[static_cast<std::size_t>(k)] != 0) {
      return presets[static_cast<std::size_t>(k)];
    }
  }
  for (int k = i + 1; k < kFmPresetCount; ++k) {
    if (ticked[static_cast<std::size_t>(k)] && presets[static_cast<std::size_t>(k)] != 0) {
      return presets[static_cast<std::size_t>(k)];
    }
  }
  return FmRegionMin(nRegion);
}

int AdjustSpinPosition(int nRegion, int nPosition, int nStored) {
  int q = nPosition;
  if (CheckFmFrequency(Region(nRegion), q) == kFmFrequencyOffRaster && FmRegionStep(nRegion) == 20) {
    q += q > nStored ? 10 : -10;
  }
  if (CheckFmFrequency(Region(nRegion), q) != kFmFrequencyValid) {
    if (q < FmRegionMin(nRegion))
      q = FmRegionMax(nRegion);
    else if (q > FmRegionMax(nRegion))
      q = FmRegionMin(nRegion);
  }
  return q;
}

void ChangeFmRegion(CDeviceProfile& edited, int nRegion) {
  edited.m_nFmRegion = nRegion;
  for (int& preset : edited.m_nFmPreset) {
    if (CheckFmFrequency(Region(nRegion), preset) != kFmFrequencyValid) preset = 0;
  }
}

bool IsSpeedDialCharacter(char32_t c) {
  return c < 0x80 && kSpeedDialCharacters.find(static_cast<char>(c)) != std::string_view::npos;
}
