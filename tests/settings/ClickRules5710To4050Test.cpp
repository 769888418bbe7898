// The click rules of the models 0x5710 to 0x4050 (the member headsets with
// audio mixing, the 0x54xx and 0x60xx headsets and the short grids) against
// the catalogue's grids: over firmware thresholds and variants every row has
// its help, every check and choice its rule, a click writes what the rebuilt
// grid shows again; the backdrop audio greys what it overrides; a column-2
// click outside the rows counts as a change only where it should.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/ClickRuleChecks.h"
#include "text/Language.h"
#include "text/TextCatalog.h"

using clickrules::SweepPoint;

namespace {

const std::vector<int> kModels = {0x5710, 0x5623, 0x5622, 0x5624, 0x5524, 0x5536, 0x5522, 0x6210, 0x6400, 0x5910,
                                  0x5920, 0x5410, 0x5412, 0x5414, 0x5420, 0x5418, 0x5416, 0x6010, 0x6012, 0x6014,
                                  0x6016, 0x6026, 0x6028, 0x6030, 0x6032, 0x6036, 0x6034, 0x6018, 0x6020, 0x6022,
                                  0x6024, 0x3030, 0x3032, 0x3050, 0x3060, 0x3040, 0x5560, 0x5562, 0x5564, 0x4050};

const std::vector<SweepPoint>& Layouts() {
  static const std::vector<SweepPoint> points = clickrules::DistinctLayouts(kModels);
  return points;
}

}  // namespace

TEST(ClickRules5710To4050, EveryModelHasItsBlockAndEveryLayoutIsSwept) {
  for (int nModel : kModels) {
    const ClickRuleBlock* pBlock = FindClickRuleBlock(nModel);
    ASSERT_NE(pBlock, nullptr) << std::hex << nModel;
    EXPECT_FALSE(pBlock->cases.empty()) << std::hex << nModel;
  }
  // 0x5623 alone has three layouts, 0x3050 four, 0x5412 four.
  EXPECT_GT(Layouts().size(), kModels.size() + 20);
}

TEST(ClickRules5710To4050, RulesCoverEveryGrid) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectRulesCoverTheGrid(p);
}

TEST(ClickRules5710To4050, ChecksWriteWhatTheRebuiltGridShows) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectChecksRoundTrip(p);
}

TEST(ClickRules5710To4050, EveryOptionIsChosenAgainAfterARebuild) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectChoicesRoundTrip(p);
}

// Help boxes whose text or height tell the models and layouts apart; a
// missing help is SettingHelp::Count.
TEST(ClickRules5710To4050, HelpBoxesOfTheLayouts) {
  const clickrules::HelpBoxCase boxes[] = {
      // 0x5710 changes its rows at 1.2, 0x5910 at 1.1.
      {{0x5710, 1, 1}, 5, SettingHelp::HighQualityA2dp, 160},
      {{0x5710, 1, 2}, 5, SettingHelp::FmStationGuide, 190},
      {{0x5710, 1, 1}, 8, SettingHelp::Count, 0},
      {{0x5910, 1, 1}, 8, SettingHelp::NoiseShield, 160},
      // Three VOX levels, five levels on the 0x54xx, the short text on the 0x60xx.
      {{0x5623, 1, 1}, 4, SettingHelp::VoxSensitivityLevels, 180},
      {{0x5623, 1, 0}, 4, SettingHelp::VoicePrompt, 130},
      {{0x5623, 2, 0}, 3, SettingHelp::AudioMixing, 280},
      {{0x5416, 1, 0}, 6, SettingHelp::VoxSensitivity, 180},
      {{0x6020}, 2, SettingHelp::VoxSensitivityShort, 180},
      // 0x5622 and 0x5624 part from 2.0.
      {{0x5622, 2, 0}, 4, SettingHelp::AudioMixing, 280},
      {{0x5624, 2, 0}, 4, SettingHelp::AudioSourcePriority, 230},
      {{0x5624, 2, 0}, 10, SettingHelp::Count, 0},
      // The background audio of 0x5410 is music and GPS prompts.
      {{0x5410, 1, 0}, 3, SettingHelp::BackgroundAudioMusicGps, 280},
      {{0x5410, 2, 0}, 4, SettingHelp::BackgroundAudioMusicGps, 280},
      {{0x5412, 1, 0}, 4, SettingHelp::BackgroundAudio, 280},
      {{0x5418, 1, 0, 0, 0, 4}, 10, SettingHelp::Sidetone, 160},
      {{0x5418, 1, 0, 0, 0, 3}, 10, SettingHelp::FmStationGuide, 190},
      // The 0x60xx rows of their own.
      {{0x6012, 1, 2}, 0, SettingHelp::RoutePromptPriority, 180},
      {{0x6012, 1, 1}, 0, SettingHelp::AudioBoost, 150},
      {{0x6018, 1, 1}, 0, SettingHelp::RoutePromptPriority, 180},
      {{0x6028}, 0, SettingHelp::AudioMixingShort, 260},
      {{0x6028}, 2, SettingHelp::AutoOnOff, 180},
      {{0x6034}, 11, SettingHelp::EssConfiguration, 200},
      {{0x6034}, 12, SettingHelp::EssSensitivity, 200},
      // The short grids.
      {{0x3050, 1, 4, 0, 0, 4}, 1, SettingHelp::Count, 0},
      {{0x3050, 1, 4, 0, 0, 3}, 1, SettingHelp::FmStationGuide, 190},
      {{0x3032, 1, 0, 0, 0, 4}, 1, SettingHelp::NoiseShield, 160},
      {{0x5562}, 0, SettingHelp::FmStationGuide, 190},
      {{0x4050}, 0, SettingHelp::UnitLanguage, 180},
      {{0x4050}, 1, SettingHelp::Count, 0},
  };
  clickrules::ExpectHelpBoxes(boxes);
}

// The texts that take the setting's name take it in the label-slot
// languages, and the station guide shows the same with or without the
// formatter (it holds no per-cent sign).
TEST(ClickRules5710To4050, HelpTextsTakeTheSettingsNames) {
  ClickRuleTestHost h;
  h.m_context.nLanguage = LANG_JAPANESE;
  SweepPoint{0x6034}.ConnectTo(h);
  const std::optional<SettingHelpBox> noise = HelpFor(h.Context(), 10);
  ASSERT_TRUE(noise.has_value());
  EXPECT_NE(noise->text.find(LookupText(TextId::SettingNoiseReduction, LANG_JAPANESE)), std::string::npos);
  const std::optional<SettingHelpBox> vox = HelpFor(h.Context(), 5);
  ASSERT_TRUE(vox.has_value());
  EXPECT_EQ(vox->text.find("%s"), std::string::npos);

  for (int nLanguage = 0; nLanguage <= 12; ++nLanguage) {
    EXPECT_EQ(SettingHelpText(SettingHelp::FmStationGuide, nLanguage, h.m_device).find('%'), std::string::npos)
        << nLanguage;
  }
}

// The backdrop audio, under each of its names, greys the rows it overrides
// while it is on (its box unchecked), and frees them again.
TEST(ClickRules5710To4050, TheBackdropAudioGreysWhatItOverrides) {
  const struct {
    SweepPoint point;
    int nRow;
    std::vector<int> greyed;
  } cases[] = {
      {{0x5623, 2, 0}, 3, {4, 5, 6}},
      {{0x5622, 2, 0}, 4, {5, 6, 7}},
      {{0x5524, 2, 0}, 1, {2, 3}},
      {{0x6400}, 3, {4, 5, 6}},
      {{0x5410, 1, 0}, 3, {}},  // none of the overridden rows yet
      {{0x5410, 1, 1}, 3, {4}},
      {{0x5416, 1, 1}, 4, {5, 6}},
      {{0x5420}, 4, {5, 6, 7}},
      {{0x6028}, 0, {1, 6}},
      {{0x6034}, 0, {1, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point.Name());
    ClickRuleTestHost h;
    c.point.ConnectTo(h);
    const auto greyedRows = [&h] {
      std::vector<int> rows;
      for (int r = 0; r < h.m_grid.GetItemCount(); ++r) {
        if (h.Greyed(r)) rows.push_back(r);
      }
      return rows;
    };
    ASSERT_TRUE(greyedRows().empty());
    h.Toggle(c.nRow);
    EXPECT_EQ(h.m_edited.m_nBackdropAudio, 1);
    EXPECT_EQ(greyedRows(), c.greyed);
    EXPECT_EQ(h.m_nRefreshes, 1);
    h.Toggle(c.nRow);
    EXPECT_EQ(h.m_edited.m_nBackdropAudio, 0);
    EXPECT_TRUE(greyedRows().empty());
  }
}

// A column-2 click below the last row: most of these models ignore it;
// 0x5622, 0x5624 and 0x5623 from 1.1 to below 2.0 count it as a change and
// refresh, writing nothing. 0x5564 and 0x4050 ignore every column-2 click.
TEST(ClickRules5710To4050, AClickOutsideTheRowsCountsOnlyWhereItShould) {
  const struct {
    SweepPoint point;
    int nRefreshes;
  } cases[] = {
      {{0x5623, 1, 0}, 0}, {{0x5623, 1, 5}, 1}, {{0x5623, 2, 0}, 0}, {{0x5622, 1, 0}, 1},
      {{0x5624, 2, 0}, 1}, {{0x5710, 1, 2}, 0}, {{0x5524, 1, 5}, 0}, {{0x3050, 1, 4, 0, 0, 4}, 0},
      {{0x5412, 1, 2}, 0}, {{0x6010, 1, 2}, 0}, {{0x5560}, 0},        {{0x4050}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point.Name());
    ClickRuleTestHost h;
    c.point.ConnectTo(h);
    const CDeviceProfile before = h.m_edited;
    h.ClickBelowRows(2);
    EXPECT_EQ(h.m_nRefreshes, c.nRefreshes);
    EXPECT_EQ(clickrules::ProfileDifferences(before, h.m_edited), 0);
  }

  // The language choice of 0x5564 is left to its list, and a click in its
  // column 2 refreshes nothing.
  ClickRuleTestHost h;
  SweepPoint{0x5564}.ConnectTo(h);
  h.Click(ClickRuleTestHost::Center(h.Label(0, 2)));
  EXPECT_EQ(h.m_nRefreshes, 0);
}

// Choices with a transform: the VOX levels and the ESS sensitivity count
// from 1, the ESS configuration, the language and the smart volume from 0.
TEST(ClickRules5710To4050, ChoicesStoreTheirTransformedOption) {
  ClickRuleTestHost h;
  SweepPoint{0x5623, 2, 0}.ConnectTo(h);
  h.Choose(7, 2);  // three levels: High
  EXPECT_EQ(h.m_edited.GetVoxSensitivityWord(), 3);
  h.Choose(4, 1);
  EXPECT_EQ(h.m_edited.m_nAudioSourcePriority, 1);

  SweepPoint{0x5416, 1, 2}.ConnectTo(h);
  h.Choose(8, 4);  // five levels: Level 5
  EXPECT_EQ(h.m_edited.GetVoxSensitivityWord(), 5);
  h.Choose(1, 3);
  EXPECT_EQ(h.m_edited.GetSmartVolumeControlWord(), 3);

  SweepPoint{0x6034}.ConnectTo(h);
  const int nWord2 = h.m_edited.m_nBasicSetting[2];
  h.Choose(12, 2);  // High: bits 2 and 3 set
  EXPECT_EQ(h.m_edited.m_nBasicSetting[2] & 0xC, 0xC);
  h.Choose(11, 3);  // Disabled function.
  EXPECT_EQ(h.m_edited.GetEssConfiguration(), 3);
  EXPECT_EQ(h.m_edited.m_nBasicSetting[2] & ~0xF, nWord2 & ~0xF);

  SweepPoint{0x4050}.ConnectTo(h);
  h.Choose(0, 10);  // Finnish
  EXPECT_EQ(h.m_edited.GetUnitLanguage3(), 10);
  EXPECT_EQ(static_cast<unsigned>(h.m_edited.m_nBasicSetting[1]) & 0xFFFF0000u, 0xABCD0000u);
}
