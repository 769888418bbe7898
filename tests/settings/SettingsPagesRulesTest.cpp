// Rules of the FM radio and speed-dial pages: a typed preset read exactly,
// the spins' steps through a region's channels, a region change, and the
// characters of a speed-dial number.
#include <gtest/gtest.h>

#include <string_view>

#include "device/DeviceProfile.h"
#include "settings/SettingsPagesRules.h"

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

}  // namespace
