#pragma once
// The rules of the FM radio page (page 6) and of the speed-dial page (page 7),
// without any toolkit: which models have FM data and how many presets, how a
// typed preset is read, how the preset spins step through a region's
// channels, and what a speed-dial number may hold. The pages
// (settings/ui/SettingsPages.h) only apply them.
//
// Frequencies are in units of 10 kHz (8750 = 87.5 MHz); regions as
// CDeviceProfile::m_nFmRegion (0 Worldwide .. 5 Japan).

#include <array>
#include <string>
#include <string_view>

#include "device/ProfileHelpers.h"

class CDeviceProfile;

// --- FM radio ---

constexpr int kFmPresetCount = 10;
constexpr int kFmShortPresetCount = 6;

// A model with FM data: the FM radio page shows it (others see the device
// settings page instead).
bool IsFmRadioModel(int nModel);
// A model that keeps six presets: presets 7 to 10 are hidden.
bool HasSixFmPresets(int nModel);
// A model whose region is fixed: the region choice and its label are hidden.
bool HidesFmRegion(int nModel);

// The region's lowest and highest frequency and its channel step; a region
// out of range reads as Worldwide.
int FmRegionMin(int nRegion);
int FmRegionMax(int nRegion);
int FmRegionStep(int nRegion);

// The decimal mark of UI language nLanguage: ',' in the languages that
// write decimals with a comma, '.' in the others (English, Japanese,
// Korean, Chinese).
char FmDecimalMark(int nLanguage);

// A frequency as the page shows it: MHz with one decimal ("87.5"), written
// with cMark ("87,5").
std::string FormatFmFrequency(int nFrequency, char cMark = '.');

// The frequency a typed preset gives: the leading decimal number of MHz of
// text (after blanks; "." or "," before the decimals), read exactly and
// rounded to the nearest 100 kHz, halves up (88.45 gives 8850). 0 when the
// text starts with no number; numbers too large to be a frequency give
// 999999.
int ParseFmPresetText(std::string_view text);

// What a preset's field holds after an edit (typed, pasted, cut or
// deleted) and what the page makes of it. The field holds numbers as the
// user types them: digits and one decimal mark (the other mark, '.' or ',',
// is taken as the field's own) with at most two decimals. A number that is
// not, and cannot become, a frequency of the region ("2", "120.5") is kept
// as typed and named until it is corrected, never turned into another
// number by dropping what was typed. An edit that adds anything else (a
// letter, a second mark, a third decimal) is refused and the field keeps
// its text; one that only takes characters away is always taken (the user
// may be clearing the field to type anew).
struct FmTypedPreset {
  enum class State {
    kIncomplete,  // empty, or on the way to a frequency of the region
    kValid,       // a frequency of the region (nFrequency)
    kOffChannel,  // in the region's range, off its channels
    kOutOfRange,  // no typing on gives a frequency of the region
  };
  std::string text;     // what the field holds now
  State state = State::kIncomplete;
  int nFrequency = 0;   // text read as a frequency, 0 when it holds no number
  bool bRefused = false;
  // The text the field holds while it is out of range, for the field to
  // name; empty when nothing is out of range.
  std::string outOfRange;
};
FmTypedPreset TypeFmPreset(std::string_view before, std::string_view after, int nRegion, char cMark);

// Where the spin of preset i starts when its box is ticked: the first
// non-zero frequency of the ticked presets i-1 down to 0, else of the
// ticked presets i+1 up to 9, else the region's lowest frequency.
int FirstPresetPosition(const std::array<int, kFmPresetCount>& presets,
                        const std::array<bool, kFmPresetCount>& ticked, int i, int nRegion);

// A spin step of a ticked preset from nStored to nPosition: on a region with
// a 200 kHz step a position off its channels goes on by 100 kHz in the
// direction of the step; a position still outside the region wraps around
// (below the lowest to the highest, above the highest to the lowest).
int AdjustSpinPosition(int nRegion, int nPosition, int nStored);

// The region of the edited profile becomes nRegion; every preset not valid
// there is emptied.
void ChangeFmRegion(CDeviceProfile& edited, int nRegion);

// --- speed dial ---

// The characters a number may hold, and its length.
inline constexpr std::string_view kSpeedDialCharacters = "0123456789#*+";
constexpr int kSpeedDialMaxLength = 20;

bool IsSpeedDialCharacter(char32_t c);

// What a speed-dial number holds after the user's edit from before to
// after (UTF-8; nCaret: the caret in after, in characters): the characters
// a number may hold, wherever they stand ("*31#+4930123" withholds the
// caller's id, then dials an international number), cut to its length; the
// caret stays behind what was typed or pasted. An edit that puts in more
// than one character at once is a paste. The page says when characters
// were left out (bFiltered: ones a number cannot hold; bCut: ones beyond
// its length) that a paste put in or that the field held before the edit -
// a number the program put in a field (the device's, DEFAULT, CANCEL) does
// not pass here and stays as it is until the user's first edit, which
// drops what it cannot hold; a single typed character that does not fit is
// dropped without a word.
struct SpeedDialEdit {
  std::string text;
  int nCaret = 0;
  bool bFiltered = false;
  bool bCut = false;
};
SpeedDialEdit EditSpeedDial(std::string_view before, std::string_view after, int nCaret);
