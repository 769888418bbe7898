// The click rules of the models 0x4210 to 0x3082 against the catalogue's
// grids: over firmware thresholds, recognition variants and speaker types,
// every row has its help, every check and choice its rule, a click writes
// what the rebuilt grid shows again; and the couplings of audio mixing, the
// HD speaker accessory and the speakers.
#include <gtest/gtest.h>

#include <vector>

#include "settings/ClickRuleChecks.h"
#include "text/Language.h"
#include "text/TextCatalog.h"
#include "text/Texts.h"

using clickrules::SweepPoint;

namespace {

const std::vector<int> kModels = {0x4210, 0x4310, 0x4330, 0x4350, 0x4510, 0x4530, 0x4610, 0x2030, 0x4410, 0x4430,
                                  0x5424, 0x5428, 0x5430, 0x5432, 0x5434, 0x5426, 0x5520, 0x6112, 0x6114, 0x3300,
                                  0x5534, 0x3340, 0x3341, 0x3400, 0x4023, 0x6322, 0x3052, 0x3072, 0x3082};

const std::vector<SweepPoint>& Layouts() {
  static const std::vector<SweepPoint> points = clickrules::DistinctLayouts(kModels);
  return points;
}

// The builder greys the audio boost and HD speaker rows of 0x4210 for the
// recognition states 2 and 7 whatever the profile holds; a click greys
// them by its state.
bool GreysAsTheBuilder(const SweepPoint& p) { return !(p.nModel == 0x4210 && (p.nVariant3 == 2 || p.nVariant3 == 7)); }

}  // namespace

TEST(ClickRules4210To3082, EveryModelHasItsBlockAndEveryLayoutIsSwept) {
  for (int nModel : kModels) {
    const ClickRuleBlock* pBlock = FindClickRuleBlock(nModel);
    ASSERT_NE(pBlock, nullptr) << std::hex << nModel;
    EXPECT_FALSE(pBlock->cases.empty()) << std::hex << nModel;
  }
  // 0x4210 alone has nine layouts (and its greyed variants), the others one
  // to five each.
  EXPECT_GT(Layouts().size(), kModels.size() + 10);
}

TEST(ClickRules4210To3082, RulesCoverEveryGrid) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectRulesCoverTheGrid(p);
}

TEST(ClickRules4210To3082, ChecksWriteWhatTheRebuiltGridShows) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectChecksRoundTrip(p, GreysAsTheBuilder(p));
}

TEST(ClickRules4210To3082, EveryOptionIsChosenAgainAfterARebuild) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectChoicesRoundTrip(p);
}

// Help boxes whose row, text or height differ between models and layouts.
TEST(ClickRules4210To3082, HelpBoxesOfTheLayouts) {
  const clickrules::HelpBoxCase boxes[] = {
      {{0x4210, 1, 0}, 3, SettingHelp::BackdropSensitivityFormat, 240},
      {{0x4210, 1, 1}, 2, SettingHelp::MotionSensorSensitivity, 170},
      {{0x4210, 1, 2}, 0, SettingHelp::AudioMixingFormat, 260},
      // State 1 from 2.5: the speakers and the equalizer presets.
      {{0x4210, 2, 5, 0, 0, 3, 5, 1}, 13, SettingHelp::Speakers, 160},
      {{0x4210, 2, 5, 0, 0, 3, 5, 1}, 14, SettingHelp::EqualizerPresets, 270},
      // 2.0 update 2 is still below the HD speaker layouts, update 3 is not.
      {{0x4210, 2, 0, 2, 2}, 12, SettingHelp::NoiseShield, 160},
      {{0x4210, 2, 0, 2, 3}, 13, SettingHelp::HdSpeakerAccessory, 160},
      {{0x4210, 2, 2, 0, 0, 4, 6}, 4, SettingHelp::VoxPhone, 150},
      {{0x4210, 2, 2, 0, 0, 4, 6}, 12, SettingHelp::EqualizerBands, 270},
      {{0x4210, 2, 2, 0, 0, 3, 6}, 8, SettingHelp::FmStationGuide, 190},
      {{0x4410}, 5, SettingHelp::HdIntercom, 160},
      {{0x4310}, 5, SettingHelp::VoxPhone, 150},
      {{0x4610}, 13, SettingHelp::WhiteLed, 180},
      {{0x3300}, 0, SettingHelp::UnitLanguage, 180},
      {{0x5520, 1, 1}, 3, SettingHelp::HdIntercom, 160},
      {{0x5520, 1, 0}, 3, SettingHelp::VoxSensitivity, 180},
      {{0x5520, 1, 3}, 6, SettingHelp::FmStationGuide, 190},
      {{0x5520, 2, 0, 0, 0, 4}, 9, SettingHelp::Sidetone, 160},
      {{0x5520, 2, 0, 0, 0, 3}, 9, SettingHelp::FmStationGuide, 190},
      {{0x5534}, 7, SettingHelp::HeadsetLanguageCommand, 180},
      {{0x3340}, 0, SettingHelp::HdSpeakerAccessory, 180},
      {{0x3341}, 7, SettingHelp::HeadsetLanguageCommand, 180},
      {{0x3082}, 3, SettingHelp::HeadsetLanguageCommand, 180},
  };
  clickrules::ExpectHelpBoxes(boxes);
}

// Audio mixing greys the rows that need it (the 0x4210 family: while off;
// the member models: the rows it overrides, while on).
TEST(ClickRules4210To3082, AudioMixingGreysItsDependants) {
  ClickRuleTestHost h;
  SweepPoint{0x4210, 1, 1}.ConnectTo(h);  // audio mixing row 3; sensitivity 4, navigation 5
  h.Toggle(3);
  EXPECT_EQ(h.m_edited.GetConcurrentAudio(), 1);
  EXPECT_FALSE(h.Greyed(4));
  EXPECT_FALSE(h.Greyed(5));
  h.Toggle(3);
  EXPECT_EQ(h.m_edited.GetConcurrentAudio(), 0);
  EXPECT_TRUE(h.Greyed(4));
  EXPECT_TRUE(h.Greyed(5));

  SweepPoint{0x3340}.ConnectTo(h);  // audio mixing row 4; priority 5, HD voice 6, HD intercom 7
  h.Toggle(4);
  EXPECT_EQ(h.m_edited.m_nBackdropAudio, 1);
  for (int r : {5, 6, 7}) EXPECT_TRUE(h.Greyed(r)) << r;
  EXPECT_FALSE(h.Greyed(3));
  EXPECT_FALSE(h.Greyed(8));
}

// The HD speaker accessory of 0x4210 switches audio boost off: its row is
// made anew, checked and greyed, and the equalizer is freed.
TEST(ClickRules4210To3082, TheHdSpeakerAccessorySwitchesAudioBoostOff) {
  ClickRuleTestHost h;
  h.m_context.nLanguage = LANG_FRENCH;
  SweepPoint{0x4210, 2, 1}.ConnectTo(h);  // audio boost 12, HD speaker 13, equalizer 14
  h.m_edited.SetAudioBoost(1);
  h.Rebuild();
  ASSERT_EQ(h.Check(12)->GetCheck(), 0);
  const CCellCtrl* pOldBoost = h.m_grid.GetCell(12, 2);

  h.Toggle(13);  // unchecked: the accessory is on
  EXPECT_EQ(h.m_edited.GetHdSpeakerAccessory2(), 1);
  EXPECT_EQ(h.m_edited.GetAudioBoost(), 0);
  CCellCheckBox* pBoost = h.Check(12);
  ASSERT_NE(pBoost, nullptr);
  EXPECT_NE(static_cast<const CCellCtrl*>(pBoost), pOldBoost);
  EXPECT_EQ(pBoost->GetCheck(), 1);
  EXPECT_TRUE(h.Greyed(12));
  EXPECT_EQ(pBoost->GetOnCaption(), GetStrEnable(LANG_FRENCH));
  EXPECT_EQ(h.m_grid.GetItemText(12, 1), LookupText(TextId::SettingAudioBoost, LANG_FRENCH));
  EXPECT_FALSE(h.Greyed(14));

  // Off again: audio boost is freed and keeps its value; the equalizer greys.
  h.Toggle(13);
  EXPECT_EQ(h.m_edited.GetHdSpeakerAccessory2(), 0);
  EXPECT_EQ(h.m_edited.GetAudioBoost(), 0);
  EXPECT_FALSE(h.Greyed(12));
  EXPECT_TRUE(h.Greyed(14));
}

// The speakers of 0x4210 in state 1 exclude audio boost and free the
// equalizer presets.
TEST(ClickRules4210To3082, TheSpeakersExcludeAudioBoost) {
  ClickRuleTestHost h;
  SweepPoint{0x4210, 2, 5, 0, 0, 3, 5, 1}.ConnectTo(h);  // audio boost 12, speakers 13, presets 14
  EXPECT_TRUE(h.Greyed(14));
  h.Choose(13, 1);
  EXPECT_EQ(h.m_edited.GetSpeakers2(), 1);
  EXPECT_TRUE(h.Greyed(12));
  EXPECT_FALSE(h.Greyed(14));
  h.Choose(13, 0);
  EXPECT_FALSE(h.Greyed(12));
  EXPECT_TRUE(h.Greyed(14));
}

// Choices with a transform: the backdrop sensitivity counts down from 10,
// the motion sensor and the VOX sensitivity up from 1.
TEST(ClickRules4210To3082, ChoicesStoreTheirTransformedOption) {
  ClickRuleTestHost h;
  SweepPoint{0x4310}.ConnectTo(h);
  h.m_edited.SetConcurrentAudio(1);  // which frees the sensitivity
  h.Rebuild();
  h.Choose(1, 3);
  EXPECT_EQ(h.m_edited.GetIntercomBackdropSensitivityWord(), 7);
  SweepPoint{0x4210, 1, 1}.ConnectTo(h);
  h.Choose(2, 0);  // the motion sensor
  EXPECT_EQ(h.m_edited.GetMotionSensorSensitivity(), 1);
  SweepPoint{0x5520, 2, 0}.ConnectTo(h);
  h.Choose(7, 2);
  EXPECT_EQ(h.m_edited.GetVoxSensitivityWord(), 3);
  h.Choose(4, 1);
  EXPECT_EQ(h.m_edited.m_nAudioSourcePriority, 1);
}
