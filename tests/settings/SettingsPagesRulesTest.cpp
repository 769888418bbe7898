// Rules of the FM radio and speed-dial pages: a typed preset read exactly,
// the spins' steps through a region's channels, a region change, and the
// characters of a speed-dial number.
#include <gtest/gtest.h>

#include <string_view>

#include "device/DeviceProfile.h"
#include "settings/SettingsPagesRules.h"
#include "text/Language.h"

namespace {

TEST(FmPresetText, IsReadExactlyAndRoundedToTheNearest100kHz) {
  const struct {
    const char* text;
    int nFrequency;
  } cases[] = {
      // Halves go up: 88.45 is no 88.44999 in binary here.
      {"88.45", 8850},
      {"101.45", 10150},
      {"76.45", 7650},
      {"87.55", 8760},
      {"87.54", 8750},
      {"87.549", 8750},
      {"95.05", 9510},
      // The bounds of the regions.
      {"76.0", 7600},
      {"87.5", 8750},
      {"95", 9500},
      {"107.9", 10790},
      {"108.0", 10800},
      // What else a user types.
      {" 88.5", 8850},
      {"88,5", 8850},
      {"+99.9 MHz", 9990},
      {"88.", 8800},
      {".5", 50},
      {"", 0},
      {"Empty", 0},
      {"-88.5", 0},
      {"99999999999999999999", 999999},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFmPresetText(c.text), c.nFrequency) << '"' << c.text << '"';
}

TEST(FmPresetText, FrequenciesAreShownWithOneDecimal) {
  EXPECT_EQ(FormatFmFrequency(8750), "87.5");
  EXPECT_EQ(FormatFmFrequency(10800), "108.0");
  EXPECT_EQ(FormatFmFrequency(7600), "76.0");
  EXPECT_EQ(FormatFmFrequency(10050, ','), "100,5");
}

TEST(FmPresetText, EachLanguageWritesDecimalsWithItsOwnMark) {
  const char* const kMarks = ".,,,..,,,.,,,";  // en fr de it ja ko es nl ru zh fi cs pl
  for (int l = 0; l < kUiLanguageCount; ++l) EXPECT_EQ(FmDecimalMark(l), kMarks[l]) << l;
  EXPECT_EQ(FmDecimalMark(99), '.') << "a language out of range reads as English";
}

// What a preset's field takes as the user types, pastes or deletes, and
// what it makes of it; Europe (87.5 to 108.0 MHz) unless named. A number is
// kept as typed, named while no typing on makes it a frequency of the
// region: never turned into another number by leaving out what was typed.
TEST(FmPresetTyping, TheFieldKeepsNumbersAsTyped) {
  using State = FmTypedPreset::State;
  constexpr int kEurope = 4, kAmericas = 1, kJapan = 5;
  const struct {
    const char* before;
    const char* after;
    int nRegion;
    char cMark;
    const char* text;        // what the field holds afterwards
    bool bRefused;
    State state;
    int nFrequency;
    const char* outOfRange;  // what the field names
  } cases[] = {
      // Typed digit by digit: each step can still become a frequency.
      {"", "1", kEurope, '.', "1", false, State::kIncomplete, 100, ""},
      {"1", "10", kEurope, '.', "10", false, State::kIncomplete, 1000, ""},
      {"10", "100", kEurope, '.', "100", false, State::kValid, 10000, ""},
      {"100", "100.", kEurope, '.', "100.", false, State::kValid, 10000, ""},
      {"100.", "100.5", kEurope, '.', "100.5", false, State::kValid, 10050, ""},
      {"100.5", "100.55", kEurope, '.', "100.55", false, State::kValid, 10060, ""},
      {"", ".", kEurope, '.', ".", false, State::kIncomplete, 0, ""},
      // 87.4 can still become 87.45, which reads as 87.5; 87.44 cannot.
      {"87.", "87.4", kEurope, '.', "87.4", false, State::kIncomplete, 8740, ""},
      {"87.4", "87.44", kEurope, '.', "87.44", false, State::kOutOfRange, 8740, "87.44"},
      {"87.4", "87.45", kEurope, '.', "87.45", false, State::kValid, 8750, ""},
      // Out of range however it goes on: kept and named, key after key.
      {"", "2", kEurope, '.', "2", false, State::kOutOfRange, 200, "2"},
      {"8", "80", kEurope, '.', "80", false, State::kOutOfRange, 8000, "80"},
      {"10", "109", kEurope, '.', "109", false, State::kOutOfRange, 10900, "109"},
      {"100", "1000", kEurope, '.', "1000", false, State::kOutOfRange, 100000, "1000"},
      {"1", "12", kEurope, '.', "12", false, State::kOutOfRange, 1200, "12"},
      {"12", "120", kEurope, '.', "120", false, State::kOutOfRange, 12000, "120"},
      {"120", "120.", kEurope, '.', "120.", false, State::kOutOfRange, 12000, "120."},
      {"120.", "120.5", kEurope, '.', "120.5", false, State::kOutOfRange, 12050, "120.5"},
      {"120", "120,5", kEurope, ',', "120,5", false, State::kOutOfRange, 12050, "120,5"},
      {"", "12345678901234567890", kEurope, '.', "12345678901234567890", false, State::kOutOfRange, 999999,
       "12345678901234567890"},
      {"9", "96", kJapan, '.', "96", false, State::kOutOfRange, 9600, "96"},
      {"", "1", kJapan, '.', "1", false, State::kOutOfRange, 100, "1"},
      {"7", "76", kJapan, '.', "76", false, State::kValid, 7600, ""},
      // Corrected, it is named no more.
      {"120", "10", kEurope, '.', "10", false, State::kIncomplete, 1000, ""},
      // A letter in a number out of range: refused, the number still named.
      {"120", "120a", kEurope, '.', "120", true, State::kOutOfRange, 12000, "120"},
      // Not a number: refused without a word.
      {"100", "100a", kEurope, '.', "100", true, State::kValid, 10000, ""},
      {"", "12345678901234567890abc", kEurope, '.', "", true, State::kIncomplete, 0, ""},
      {"100.5", "100.5.", kEurope, '.', "100.5", true, State::kValid, 10050, ""},
      {"100.55", "100.555", kEurope, '.', "100.55", true, State::kValid, 10060, ""},
      {"", " 100", kEurope, '.', "", true, State::kIncomplete, 0, ""},
      {"", "-88.5", kEurope, '.', "", true, State::kIncomplete, 0, ""},
      // The other mark is taken as the field's own.
      {"100", "100,5", kEurope, '.', "100.5", false, State::kValid, 10050, ""},
      {"", "100.5", kEurope, ',', "100,5", false, State::kValid, 10050, ""},
      {"100,5", "100,5,", kEurope, ',', "100,5", true, State::kValid, 10050, ""},
      // In range, off the channels: taken (the check on leaving says so).
      {"88", "88.0", kAmericas, '.', "88.0", false, State::kOffChannel, 8800, ""},
      // Taking characters away is always taken, and what is left named.
      {"100.5", "00.5", kEurope, '.', "00.5", false, State::kOutOfRange, 50, "00.5"},
      {"100.5", "10.5", kEurope, '.', "10.5", false, State::kOutOfRange, 1050, "10.5"},
      {"100.5", "", kEurope, '.', "", false, State::kIncomplete, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
    const FmTypedPreset typed = TypeFmPreset(c.before, c.after, c.nRegion, c.cMark);
    EXPECT_EQ(typed.text, c.text);
    EXPECT_EQ(typed.bRefused, c.bRefused);
    EXPECT_EQ(typed.state, c.state);
    EXPECT_EQ(typed.nFrequency, c.nFrequency);
    EXPECT_EQ(typed.outOfRange, c.outOfRange);
  }
}

TEST(FmPresetSpin, StepsStayOnTheRegionsChannels) {
  constexpr int kWorldwide = 0, kAmericas = 1, kEurope = 4, kJapan = 5;
  const struct {
    const char* name;
    int nRegion;
    int nPosition;  // where the spin stepped to
    int nStored;    // where it came from
    int nExpected;
  } cases[] = {
      {"up from 108.0 wraps to 87.5", kEurope, 10801, 10800, 8750},
      {"down from 87.5 wraps to 108.0", kEurope, 8749, 8750, 10800},
      {"Americas: one step up from 87.5 lands on 87.7", kAmericas, 8760, 8750, 8770},
      {"Americas: one step down from 87.7 lands on 87.5", kAmericas, 8760, 8770, 8750},
      {"Americas: up from 107.9 wraps to 87.5", kAmericas, 10791, 10790, 8750},
      {"Japan: up from 95.0 wraps to 76.0", kJapan, 9501, 9500, 7600},
      {"a channel of the grid stays", kWorldwide, 9000, 8990, 9000},
      {"a 1 MHz step stays", kEurope, 9100, 9000, 9100},
  };
  for (const auto& c : cases) EXPECT_EQ(AdjustSpinPosition(c.nRegion, c.nPosition, c.nStored), c.nExpected) << c.name;
}

TEST(FmPresetCheck, ATickedPresetStartsAtItsNeighbour) {
  std::array<int, kFmPresetCount> presets{};
  std::array<bool, kFmPresetCount> ticked{};
  presets[0] = 8810;
  presets[2] = 9500;
  ticked[0] = ticked[2] = true;
  // Preset 4 starts where the nearest ticked preset below it is...
  EXPECT_EQ(FirstPresetPosition(presets, ticked, 3, 4), 9500);
  // ...preset 1 at the first one above it...
  EXPECT_EQ(FirstPresetPosition(presets, ticked, 0, 4), 9500);
  // ...a ticked preset without a frequency counts for nothing, and with no
  // other it starts at the region's lowest channel.
  ticked[2] = false;
  EXPECT_EQ(FirstPresetPosition(presets, ticked, 0, 4), 8750);
  EXPECT_EQ(FirstPresetPosition(presets, ticked, 0, 5), 7600);
}

TEST(FmRegion, AChangeEmptiesThePresetsThatDoNotFit) {
  CDeviceProfile edited;
  edited.m_nFmRegion = 4;
  edited.m_nFmPreset = {8750, 8760, 9500, 9510, 10800, 7600, 0, 0, 0, 0};
  CDeviceProfile japan = edited;
  ChangeFmRegion(japan, 5);
  EXPECT_EQ(japan.m_nFmRegion, 5);
  EXPECT_EQ(japan.m_nFmPreset, (std::array<int, 10>{8750, 8760, 9500, 0, 0, 7600, 0, 0, 0, 0}));
  CDeviceProfile americas = edited;
  ChangeFmRegion(americas, 1);
  EXPECT_EQ(americas.m_nFmPreset, (std::array<int, 10>{8750, 0, 0, 9510, 0, 0, 0, 0, 0, 0}));
}

TEST(FmModels, WhichHaveThePageAndHowManyPresets) {
  EXPECT_TRUE(IsFmRadioModel(0x3310));
  EXPECT_TRUE(IsFmRadioModel(0x4D15));
  EXPECT_FALSE(IsFmRadioModel(0x4D10));
  EXPECT_TRUE(HasSixFmPresets(0x6010));
  EXPECT_FALSE(HasSixFmPresets(0x6020));
  EXPECT_TRUE(HidesFmRegion(0x3128));
}

TEST(SpeedDial, DigitsHashStarAndPlusOnly) {
  using namespace std::string_view_literals;
  for (char32_t c : U"0123456789#*+"sv) EXPECT_TRUE(IsSpeedDialCharacter(c)) << char(c);
  // Letters, blanks, brackets, a zero character and the digits of other
  // scripts are not.
  for (char32_t c : U" -()aA.,p\0\u0660\uFF11"sv) EXPECT_FALSE(IsSpeedDialCharacter(c)) << unsigned(c);
  // Nor is any character beyond ASCII whose low byte is one of the number's
  // characters (0x0130 ends in '0', 0x0123 in '#'): a check of the low byte
  // alone would take it. A UTF-16 half (0xDD30, of U+1F130) and a value past
  // Unicode likewise.
  const std::initializer_list<char32_t> lookAlikes = {0x0130, 0x0139, 0x0123, 0x012A, 0x012B, 0x2030,
                                                      0xFF23, 0xDD30, 0x1F130, 0x10023, 0x80000035};
  for (char32_t c : lookAlikes) {
    EXPECT_FALSE(IsSpeedDialCharacter(c)) << std::hex << unsigned(c);
  }
}

// A speed-dial number as the user types and pastes: the characters a number
// may hold wherever they stand, the caret behind what was put in, and a word
// when a paste lost characters, or the field lost ones it held.
TEST(SpeedDial, EditsKeepWhatANumberMayHold) {
  const std::string k40Digits(40, '7');
  const struct {
    const char* name;
    std::string before;
    std::string after;
    int nCaret;
    std::string text;
    int nCaretAfter;
    bool bFiltered;
    bool bCut;
  } cases[] = {
      {"a typed letter is dropped without a word", "123", "123a", 4, "123", 3, false, false},
      {"and in the middle, the caret kept", "123", "1x23", 2, "123", 1, false, false},
      {"a pasted number keeps its plus and digits", "", "+1 (555) 123-4567", 17, "+15551234567", 12, true, false},
      {"a paste keeps a plus wherever it stands", "", "abc 1-2(3)#*+x", 14, "123#*+", 6, true, false},
      {"a plus typed after a service code", "*31#", "*31#+", 5, "*31#+", 5, false, false},
      {"a service code and a number pasted", "", "*31# +49 30 123", 15, "*31#+4930123", 12, true, false},
      {"a plus typed later", "123", "1+23", 2, "1+23", 2, false, false},
      {"a second plus", "+123", "++123", 2, "++123", 2, false, false},
      {"a digit typed before the plus", "+123", "5+123", 1, "5+123", 1, false, false},
      {"a long paste keeps its first 20", "", k40Digits, 40, "77777777777777777777", 20, false, true},
      {"filtered to the length", "", "+44 (0) 20 7946 0958 99 99 99", 29, "+4402079460958999999", 20, true, false},
      {"filtered and cut both", "", "1-2-3-4-5-6-7-8-9-0-1-2-3-4-5-6-7-8-9-0-1", 41, "12345678901234567890", 20, true,
       true},
      {"a typed 21st digit is cut without a word", "12345678901234567890", "123456789012345678901", 21,
       "12345678901234567890", 20, false, false},
      {"a paste in the middle", "12", "1992", 3, "1992", 3, false, false},
      {"a paste in the middle, filtered", "12", "1a9b2", 4, "192", 2, true, false},
      {"a character beyond ASCII that ends like a digit", "12", "12\u0130", 3, "12", 2, false, false},
      {"a paste of characters beyond ASCII", "", "1\U0001F1302\uFF23", 4, "12", 2, true, false},
      {"bytes that are no UTF-8", "", "1\xFF\xFE" "2", 4, "12", 2, true, false},
      {"a deletion", "*31#+4312345", "*31#+431234", 11, "*31#+431234", 11, false, false},
      // A field the device's number left with characters a typed number
      // cannot hold follows the rule once the user edits it, and says what
      // it lost: at a typed key, a deletion, and beyond the length.
      {"an edit of a number the device holds", "0800 123", "0800 1239", 9, "08001239", 8, true, false},
      {"the same edit with a typed letter", "+49 (89) 123-4", "+49 (89) 123-4x", 15, "+49891234", 9, true, false},
      {"a deletion in a number the device holds", "+49 (89) 123-4", "+49 (89) 123-", 13, "+4989123", 8, true, false},
      {"a digit typed into a long number the device holds", std::string(25, '1'), std::string(25, '1') + "2", 26,
       std::string(20, '1'), 20, false, true},
      {"a digit typed at the start of a full number", "12345678901234567890", "912345678901234567890", 1,
       "91234567890123456789", 1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpeedDialEdit edit = EditSpeedDial(c.before, c.after, c.nCaret);
    EXPECT_EQ(edit.text, c.text);
    EXPECT_EQ(edit.nCaret, c.nCaretAfter);
    EXPECT_EQ(edit.bFiltered, c.bFiltered);
    EXPECT_EQ(edit.bCut, c.bCut);
  }
}

}  // namespace
