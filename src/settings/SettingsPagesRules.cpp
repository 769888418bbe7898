#include "settings/SettingsPagesRules.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "device/DeviceProfile.h"
#include "text/Language.h"
#include "text/TextUtil.h"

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

char FmDecimalMark(int nLanguage) {
  switch (UiLanguageIndex(nLanguage)) {
    case LANG_ENGLISH:
    case LANG_JAPANESE:
    case LANG_KOREAN:
    case LANG_CHINESE: return '.';
    default: return ',';
  }
}

std::string FormatFmFrequency(int nFrequency, char cMark) {
  // One decimal of MHz, rounded half away from zero as a printf "%0.1f" of
  // the exact value would (frequencies of a channel grid need no rounding).
  const bool bNegative = nFrequency < 0;
  const long long n = bNegative ? -static_cast<long long>(nFrequency) : nFrequency;
  const long long tenths = (n + 5) / 10;
  return (bNegative ? "-" : "") + std::to_string(tenths / 10) + cMark + std::to_string(tenths % 10);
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

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Digits and at most one mark, with at most two digits after it.
bool HasPresetShape(std::string_view text, char cMark) {
  const std::size_t mark = text.find(cMark);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != mark && !IsAsciiDigit(text[i])) return false;
  }
  return mark == std::string_view::npos || text.size() - mark - 1 <= 2;
}

// True when typing on after text (more digits, a mark, decimals) can give a
// frequency within the region's range.
bool CanReachRange(std::string_view text, char cMark, int nRegion) {
  const std::size_t mark = text.find(cMark);
  const std::string_view whole = text.substr(0, mark);
  // No frequency has four digits of MHz.
  if (whole.size() > 3) return false;
  long long nWhole = 0;
  for (char c : whole) nWhole = nWhole * 10 + (c - '0');
  // The values of 10 kHz that typing on can give: [lo, hi].
  long long lo = 0, hi = 0;
  auto reaches = [&](long long a, long long b) {
    // Read to the nearest 100 kHz, halves up.
    const long long ra = (a + 5) / 10 * 10, rb = (b + 5) / 10 * 10;
    return ra <= FmRegionMax(nRegion) && rb >= FmRegionMin(nRegion);
  };
  if (mark != std::string_view::npos) {
    const std::string_view decimals = text.substr(mark + 1);
    lo = nWhole * 100;
    long long nUnit = 10;
    for (char c : decimals) {
      lo += (c - '0') * nUnit;
      nUnit /= 10;
    }
    hi = lo + (decimals.empty() ? 99 : decimals.size() == 1 ? 9 : 0);
    return reaches(lo, hi);
  }
  // More digits of MHz (up to three in all), then any decimals.
  long long nScale = 1;
  for (std::size_t n = whole.size(); n <= 3; ++n, nScale *= 10) {
    lo = nWhole * nScale * 100;
    hi = (whole.empty() ? nScale * 1000 : (nWhole + 1) * nScale) * 100 - 1;
    if (reaches(lo, hi)) return true;
    if (whole.empty()) break;
  }
  return false;
}

// The state of a preset's text that has its shape.
void JudgePresetText(FmTypedPreset& typed, char cMark, int nRegion) {
  typed.nFrequency = ParseFmPresetText(typed.text);
  if (typed.text.find_first_not_of(cMark) == std::string::npos) {
    typed.state = FmTypedPreset::State::kIncomplete;
    return;
  }
  switch (CheckFmFrequency(Region(nRegion), typed.nFrequency)) {
    case kFmFrequencyValid: typed.state = FmTypedPreset::State::kValid; break;
    case kFmFrequencyOffRaster: typed.state = FmTypedPreset::State::kOffChannel; break;
    default:
      typed.state = CanReachRange(typed.text, cMark, nRegion) ? FmTypedPreset::State::kIncomplete
                                                              : FmTypedPreset::State::kOutOfRange;
      break;
  }
}

// True when after is before with characters taken away only.
bool OnlyTakesAway(std::string_view before, std::string_view after) {
  if (after.size() >= before.size()) return false;
  std::size_t k = 0;
  for (char c : before) {
    if (k < after.size() && after[k] == c) ++k;
  }
  return k == after.size();
}

}  // namespace

FmTypedPreset TypeFmPreset(std::string_view before, std::string_view after, int nRegion, char cMark) {
  const char cOther = cMark == ',' ? '.' : ',';
  FmTypedPreset typed;
  typed.text = std::string(after);
  std::replace(typed.text.begin(), typed.text.end(), cOther, cMark);
  if (HasPresetShape(typed.text, cMark)) {
    // A number, in range or not: kept as typed, and named while it is out
    // of range.
    JudgePresetText(typed, cMark, nRegion);
    if (typed.state == FmTypedPreset::State::kOutOfRange) typed.outOfRange = typed.text;
    return typed;
  }
  // Taking characters away is always taken (the user may be clearing the
  // field's word for empty to type anew).
  if (OnlyTakesAway(before, typed.text)) return typed;
  FmTypedPreset kept;
  kept.bRefused = true;
  kept.text = std::string(before);
  if (HasPresetShape(kept.text, cMark)) {
    JudgePresetText(kept, cMark, nRegion);
    if (kept.state == FmTypedPreset::State::kOutOfRange) kept.outOfRange = kept.text;
  }
  return kept;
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

namespace {

std::u32string DecodeText(std::string_view s) {
  std::u32string out;
  while (!s.empty()) {
    char32_t c = kReplacementCharacter;
    const std::size_t n = DecodeUtf8(s, c);
    out.push_back(n == 0 ? kReplacementCharacter : c);
    s.remove_prefix(n == 0 ? 1 : n);
  }
  return out;
}

}  // namespace

SpeedDialEdit EditSpeedDial(std::string_view before, std::string_view after, int nCaret) {
  const std::u32string was = DecodeText(before);
  const std::u32string now = DecodeText(after);
  // What the edit put in: the part of after between what it kept of before
  // at either end.
  std::size_t nPrefix = 0;
  while (nPrefix < was.size() && nPrefix < now.size() && was[nPrefix] == now[nPrefix]) ++nPrefix;
  std::size_t nSuffix = 0;
  while (nSuffix < was.size() - nPrefix && nSuffix < now.size() - nPrefix &&
         was[was.size() - 1 - nSuffix] == now[now.size() - 1 - nSuffix]) {
    ++nSuffix;
  }
  const std::size_t nInsertEnd = now.size() - nSuffix;
  const bool bPaste = nInsertEnd - nPrefix > 1;
  auto inserted = [&](std::size_t k) { return k >= nPrefix && k < nInsertEnd; };

  SpeedDialEdit edit;
  const std::size_t nCaretAt = static_cast<std::size_t>(std::clamp<long long>(nCaret, 0, static_cast<long long>(now.size())));
  // Of each character kept: whether the edit put it in.
  std::vector<bool> keptInserted;
  for (std::size_t k = 0; k < now.size(); ++k) {
    const char32_t c = now[k];
    if (!IsSpeedDialCharacter(c)) {
      // Left out: said unless it is the one character just typed.
      if (!inserted(k) || bPaste) edit.bFiltered = true;
      continue;
    }
    edit.text.push_back(static_cast<char>(c));
    keptInserted.push_back(inserted(k));
    if (k < nCaretAt) ++edit.nCaret;
  }
  if (edit.text.size() > static_cast<std::size_t>(kSpeedDialMaxLength)) {
    for (std::size_t k = static_cast<std::size_t>(kSpeedDialMaxLength); k < keptInserted.size(); ++k) {
      if (!keptInserted[k] || bPaste) edit.bCut = true;
    }
    edit.text.resize(static_cast<std::size_t>(kSpeedDialMaxLength));
  }
  edit.nCaret = std::min(edit.nCaret, kSpeedDialMaxLength);
  return edit;
}
