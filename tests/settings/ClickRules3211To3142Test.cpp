// The click rules of the headsets 0x3211 to 0x3142 against the catalogue's
// grids: over firmware, variants and speaker types every row has its help,
// every check and choice its rule, a click writes what the rebuilt grid
// shows again; and the couplings: intercom audio mixing with the HD
// settings, the HD speaker accessories, the speakers with the equalizer.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "settings/ClickRuleChecks.h"
#include "text/Language.h"
#include "text/TextCatalog.h"
#include "text/Texts.h"

using clickrules::SweepPoint;

namespace {

const std::vector<int> kModels = {0x3211, 0x3215, 0x3212, 0x3216, 0x3221, 0x3132, 0x3134, 0x3210, 0x3218,
                                  0x3217, 0x3214, 0x3320, 0x3310, 0x3330, 0x3232, 0x3162, 0x3900, 0x3260,
                                  0x3156, 0x3213, 0x3240, 0x3148, 0x3154, 0x3116, 0x3118, 0x3136, 0x3142};

const std::vector<SweepPoint>& Layouts() {
  static const std::vector<SweepPoint> points = clickrules::DistinctLayouts(kModels);
  return points;
}

// Sweep points: model, firmware, variant 1, speaker type.
SweepPoint At(int nModel, int nSpeakerType = 0, int nVariant1 = 3, int nMajor = 1, int nMinor = 1) {
  return {nModel, nMajor, nMinor, 0, 0, nVariant1, 5, 0, nSpeakerType};
}

// Word n of the edited profile, low half.
int Word(const ClickRuleTestHost& h, int n) {
  return h.m_edited.m_nBasicSetting[static_cast<std::size_t>(n)] & 0xFFFF;
}

}  // namespace

TEST(ClickRules3211To3142, EveryModelHasItsBlockAndEveryLayoutIsSwept) {
  for (int nModel : kModels) {
    const ClickRuleBlock* pBlock = FindClickRuleBlock(nModel);
    ASSERT_NE(pBlock, nullptr) << std::hex << nModel;
    EXPECT_FALSE(pBlock->cases.empty()) << std::hex << nModel;
  }
  // Up to four layouts per model, most of them one.
  EXPECT_GT(Layouts().size(), kModels.size() + 10);
  // 0x3130 builds no rows and has no rules, which is told apart from no
  // entry at all.
  const ClickRuleBlock* pBlock = FindClickRuleBlock(0x3130);
  ASSERT_NE(pBlock, nullptr);
  EXPECT_TRUE(pBlock->cases.empty());
  ClickRuleTestHost h;
  At(0x3130).ConnectTo(h);
  EXPECT_EQ(h.m_grid.GetItemCount(), 0);
  h.ClickHelp(0);
  h.ClickBelowRows(2);
  EXPECT_TRUE(h.m_boxes.empty());
  EXPECT_EQ(h.m_nRefreshes, 0);
}

TEST(ClickRules3211To3142, RulesCoverEveryGrid) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectRulesCoverTheGrid(p);
}

// Model 0x3215 greys audio boost and the equalizer by the clicked HD speaker
// accessory, while its grid greys them by the HD voice bit of word 3.
TEST(ClickRules3211To3142, ChecksWriteWhatTheRebuiltGridShows) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectChecksRoundTrip(p, p.nModel != 0x3215);
}

TEST(ClickRules3211To3142, EveryOptionIsChosenAgainAfterARebuild) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectChoicesRoundTrip(p);
}

// A speaker type outside 0 to 15 gives the models that test it no rows and
// no rules; 0x3215, 0x3221 and the 0x3134 group below 1.1 do not test it.
TEST(ClickRules3211To3142, SpeakerTypesOutsideTheRangesGiveNoRules) {
  for (int nModel : {0x3211, 0x3215, 0x3212, 0x3216, 0x3221, 0x3132, 0x3134, 0x3210, 0x3218, 0x3217, 0x3214}) {
    for (int nType : {-1, 16}) {
      for (int nMinor : {0, 1}) {
        SCOPED_TRACE(At(nModel, nType, 3, 1, nMinor).Name());
        ClickRuleTestHost h;
        At(nModel, nType, 3, 1, nMinor).ConnectTo(h);
        const bool bUntested = nModel == 0x3215 || nModel == 0x3221 ||
                               (nMinor == 0 && (nModel == 0x3132 || nModel == 0x3134 || nModel == 0x3210 ||
                                                nModel == 0x3218));
        EXPECT_EQ(h.m_grid.GetItemCount() > 0, bUntested);
        h.ClickHelp(0);
        EXPECT_EQ(h.m_boxes.size(), bUntested ? 1u : 0u);
        h.ClickBelowRows(2);
        EXPECT_EQ(h.m_nRefreshes, bUntested ? 1 : 0);
      }
    }
  }
}

// Help boxes whose row, text or height differ between models, layouts and
// the edited speakers.
TEST(ClickRules3211To3142, HelpBoxesOfTheLayouts) {
  const struct {
    SweepPoint point;
    int nSpeakers3;  // bits 0-3 of word 4 of the edited profile
    int nRow;
    SettingHelp help;
    int cy;
  } boxes[] = {
      {At(0x3211), 0, 0, SettingHelp::HeadsetLanguage, 180},
      {At(0x3211, 0, 4), 0, 10, SettingHelp::VoxSensitivity, 180},
      {At(0x3211, 0, 3), 0, 10, SettingHelp::FmStationGuide, 190},
      {At(0x3211, 8, 3), 0, 12, SettingHelp::FmStationGuide, 190},
      {At(0x3211, 8, 4), 0, 15, SettingHelp::BackdropSensitivity, 240},
      // The equalizer: the presets with speakers 1 without the accessory
      // rows, with 9 with them.
      {At(0x3211, 7), 1, 1, SettingHelp::EqualizerPresets, 310},
      {At(0x3211, 7), 9, 1, SettingHelp::EqualizerBands, 310},
      {At(0x3211, 8), 9, 3, SettingHelp::EqualizerPresets, 310},
      {At(0x3211, 8), 1, 3, SettingHelp::EqualizerBands, 310},
      {At(0x3211, 8), 0, 1, SettingHelp::MicrophoneType, 150},
      {At(0x3211, 8), 0, 2, SettingHelp::Speakers, 180},
      {At(0x3215, 20), 9, 3, SettingHelp::EqualizerPresets, 310},
      {At(0x3215), 8, 3, SettingHelp::EqualizerBands, 310},
      {At(0x3215), 0, 0, SettingHelp::HeadsetLanguage, 180},
      {At(0x3215), 0, 2, SettingHelp::HdSpeakerAccessory, 180},
      {At(0x3215), 0, 7, SettingHelp::HdIntercom, 160},
      {At(0x3215), 0, 8, SettingHelp::VoicePrompt, 130},
      {At(0x3216, 7), 0, 0, SettingHelp::HeadsetLanguageCommand, 180},
      {At(0x3216, 7), 0, 2, SettingHelp::AudioBoost, 150},
      {At(0x3216, 7), 0, 8, SettingHelp::VoiceAssistant, 240},
      {At(0x3212, 12), 0, 4, SettingHelp::AudioBoost, 150},
      {At(0x3221, 3), 9, 3, SettingHelp::EqualizerPresets, 310},
      {At(0x3221, 3), 0, 4, SettingHelp::AudioBoost, 150},
      {At(0x3221, 3), 0, 18, SettingHelp::BackdropSensitivity, 240},
      // The 0x3134 group below 1.1 whatever the speaker type: the bands in
      // a smaller box.
      {At(0x3132, 12, 3, 1, 0), 1, 1, SettingHelp::EqualizerBands, 270},
      {At(0x3132, 12, 3, 1, 0), 0, 2, SettingHelp::VoxPhone, 150},
      {At(0x3134, 0, 3, 1, 1), 1, 1, SettingHelp::EqualizerPresets, 310},
      {At(0x3210, 0, 3, 1, 1), 0, 8, SettingHelp::VoiceAssistant, 240},
      {At(0x3218, 8, 3, 2, 0), 0, 4, SettingHelp::AudioBoost, 150},
      {At(0x3217, 5), 0, 0, SettingHelp::HeadsetLanguageCommand, 180},
      {At(0x3217, 8), 9, 3, SettingHelp::EqualizerPresets, 310},
      {At(0x3214, 5), 0, 10, SettingHelp::FmStationGuide, 190},
      {At(0x3214, 15), 0, 16, SettingHelp::BackdropSensitivity, 240},
      // The headsets without speaker accessories: one equalizer text each.
      {At(0x3232, 9), 0, 0, SettingHelp::HeadsetLanguageCommand, 180},
      {At(0x3232, 9), 0, 1, SettingHelp::EqualizerPresets, 310},
      {At(0x3232), 9, 8, SettingHelp::VoiceAssistant, 240},
      {At(0x3162), 1, 0, SettingHelp::HeadsetLanguage, 180},
      {At(0x3900), 1, 1, SettingHelp::EqualizerBands, 270},
      {At(0x3260), 0, 4, SettingHelp::HdIntercom, 160},
      {At(0x3260), 0, 13, SettingHelp::BackdropSensitivity, 240},
      {At(0x3213), 9, 0, SettingHelp::HeadsetLanguageCommand, 180},
      {At(0x3240), 1, 1, SettingHelp::EqualizerPresetsShort, 270},
      {At(0x3154), 0, 0, SettingHelp::UnitLanguage, 180},
      {At(0x3148), 0, 1, SettingHelp::EqualizerBands, 270},
      {At(0x3148), 0, 2, SettingHelp::AudioBoost, 150},
      {At(0x3320), 0, 1, SettingHelp::EqualizerBands, 270},
      {At(0x3320), 0, 15, SettingHelp::AdvancedFeatures, 240},
      {At(0x3330), 0, 1, SettingHelp::HdSpeakerAccessory, 180},
      {At(0x3310), 0, 16, SettingHelp::AdvancedFeatures, 240},
      {At(0x3116, 0, 3, 1, 9), 0, 7, SettingHelp::HighQualityA2dp, 160},
      {At(0x3116, 0, 3, 1, 9), 0, 11, SettingHelp::GuestMode, 260},
      {At(0x3116, 0, 3, 2, 0), 0, 11, SettingHelp::VoxSensitivity, 180},
      {At(0x3116, 0, 3, 2, 0), 0, 15, SettingHelp::VoiceCommand, 180},
      {At(0x3118), 0, 3, SettingHelp::HdIntercom, 160},
      {At(0x3136), 0, 6, SettingHelp::BackdropSensitivity, 240},
      {At(0x3142), 0, 3, SettingHelp::BackgroundAudioVolume, 220},
      {At(0x3142), 0, 4, SettingHelp::MicrophoneSensitivity, 240},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.point.Name() + " speakers " + std::to_string(b.nSpeakers3) + " row " + std::to_string(b.nRow));
    ClickRuleTestHost h;
    b.point.ConnectTo(h);
    h.m_edited.m_nBasicSetting[4] = b.nSpeakers3;
    const std::optional<SettingHelpBox> box = HelpFor(h.Context(), b.nRow);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->help, b.help);
    EXPECT_EQ(box->cy, b.cy);
  }
  // Past the last row of each layout: nothing.
  for (const auto& [point, nPast] : {std::pair{At(0x3211, 0, 4), 14}, std::pair{At(0x3211, 8, 3), 17},
                                     std::pair{At(0x3215), 16}, std::pair{At(0x3212, 8), 19},
                                     std::pair{At(0x3134, 0, 3, 1, 0), 15}, std::pair{At(0x3217, 0), 15},
                                     std::pair{At(0x3260), 14}, std::pair{At(0x3310), 17},
                                     std::pair{At(0x3116, 0, 3, 1, 9), 17}, std::pair{At(0x3116, 0, 3, 2, 0), 16},
                                     std::pair{At(0x3142), 5}}) {
    ClickRuleTestHost h;
    point.ConnectTo(h);
    EXPECT_EQ(h.m_grid.GetItemCount(), nPast) << point.Name();
    EXPECT_FALSE(HelpFor(h.Context(), nPast).has_value()) << point.Name();
  }
}

// Switching intercom audio mixing off switches HD intercom and HD voice on
// and rebuilds the grid; switching it on touches nothing else. Switching an
// HD setting off switches mixing on.
TEST(ClickRules3211To3142, MixingAndTheHdSettingsHoldEachOther) {
  ClickRuleTestHost h;
  At(0x3212, 8).ConnectTo(h);  // mixing 7, HD intercom 8, HD voice 9
  h.m_edited.m_nBasicSetting[0] |= 0x800;
  h.m_edited.m_nBasicSetting[3] |= 0x400;
  h.Rebuild();
  ASSERT_EQ(h.Check(8)->GetCheck(), 0);
  ASSERT_EQ(h.Check(9)->GetCheck(), 0);

  h.Toggle(7);  // mixing off
  EXPECT_EQ(Word(h, 1) & 0x800, 0x800);
  EXPECT_EQ(Word(h, 0) & 0x800, 0);
  EXPECT_EQ(Word(h, 3) & 0x400, 0);
  EXPECT_EQ(h.m_nRebuilds, 1);
  EXPECT_EQ(h.Check(7)->GetCheck(), 0);
  EXPECT_EQ(h.Check(8)->GetCheck(), 1);
  EXPECT_EQ(h.Check(9)->GetCheck(), 1);
  EXPECT_EQ(h.m_edited.m_nBasicSetting[1] & ~0xFFFF, static_cast<int>(0xABCD0000u));

  h.Toggle(7);  // mixing on: only its own bit
  EXPECT_EQ(Word(h, 1) & 0x800, 0);
  EXPECT_EQ(h.m_nRebuilds, 1);

  h.Toggle(7);  // off again, then HD voice off switches mixing on
  h.Toggle(9);
  EXPECT_EQ(Word(h, 3) & 0x400, 0x400);
  EXPECT_EQ(Word(h, 1) & 0x800, 0);
  EXPECT_EQ(Word(h, 0) & 0x800, 0);  // HD intercom keeps its state
  EXPECT_EQ(h.m_nRebuilds, 3);
  EXPECT_EQ(h.Check(7)->GetCheck(), 1);
  EXPECT_EQ(h.Check(9)->GetCheck(), 0);

  h.Toggle(8);  // HD intercom off, with mixing on already: still rebuilt
  EXPECT_EQ(Word(h, 0) & 0x800, 0x800);
  EXPECT_EQ(h.m_nRebuilds, 4);
  EXPECT_EQ(h.m_nRefreshes, 5);
}

// Model 0x3215 has no HD voice row: its mixing leaves word 3 alone, and
// greys HD intercom while off.
TEST(ClickRules3211To3142, MixingOf3215GreysHdIntercom) {
  ClickRuleTestHost h;
  At(0x3215).ConnectTo(h);  // mixing 6, HD intercom 7
  h.m_edited.m_nBasicSetting[0] |= 0x800;
  h.m_edited.m_nBasicSetting[3] |= 0x400;
  h.Rebuild();
  h.Toggle(6);
  EXPECT_EQ(Word(h, 1) & 0x800, 0x800);
  EXPECT_EQ(Word(h, 0) & 0x800, 0);
  EXPECT_EQ(Word(h, 3) & 0x400, 0x400);
  EXPECT_EQ(h.m_nRebuilds, 1);
  EXPECT_EQ(h.Check(7)->GetCheck(), 1);
  EXPECT_TRUE(h.Greyed(7));
  h.Toggle(6);
  EXPECT_EQ(h.m_nRebuilds, 1);
  EXPECT_FALSE(h.Greyed(7));
  EXPECT_EQ(h.Check(7)->GetCheck(), 1);
}

// The HD speaker accessory of 0x3215: switched off it stores the speakers 8,
// greys audio boost (switched on, its row made anew) and frees the
// equalizer; switched on it stores 10, frees audio boost with its value and
// greys the equalizer.
TEST(ClickRules3211To3142, TheHdSpeakerAccessoryOf3215) {
  ClickRuleTestHost h;
  h.m_context.nLanguage = LANG_GERMAN;
  At(0x3215).ConnectTo(h);  // audio boost 1, accessory 2, equalizer 3
  ASSERT_EQ(h.Check(2)->GetCheck(), 1);
  ASSERT_EQ(h.Check(1)->GetCheck(), 0);
  const CCellCtrl* pOldBoost = h.m_grid.GetCell(1, 2);

  h.Toggle(2);
  EXPECT_EQ(h.m_edited.GetSpeakers3(), 8);
  EXPECT_EQ(Word(h, 0) & 0x400, 0x400);
  CCellCheckBox* pBoost = h.Check(1);
  ASSERT_NE(pBoost, nullptr);
  EXPECT_NE(static_cast<const CCellCtrl*>(pBoost), pOldBoost);
  EXPECT_EQ(pBoost->GetCheck(), 1);
  EXPECT_TRUE(h.Greyed(1));
  EXPECT_EQ(pBoost->GetOffCaption(), GetStrDisable(LANG_GERMAN));
  EXPECT_EQ(h.m_grid.GetItemText(1, 1), LookupText(TextId::SettingAudioBoost, LANG_GERMAN));
  EXPECT_FALSE(h.Greyed(3));
  EXPECT_EQ(h.m_nRebuilds, 0);

  h.Toggle(2);
  EXPECT_EQ(h.m_edited.GetSpeakers3(), 10);
  EXPECT_EQ(Word(h, 0) & 0x400, 0x400);
  EXPECT_EQ(h.Check(1), pBoost);
  EXPECT_FALSE(h.Greyed(1));
  EXPECT_TRUE(h.Greyed(3));
  EXPECT_EQ(h.m_nRefreshes, 2);
}

// A choice of speakers rebuilds the equalizer with the options that suit
// them, on the option the profile holds; the 0x3134 group also greys audio
// boost with the first speakers.
TEST(ClickRules3211To3142, SpeakersRebuildTheEqualizer) {
  const struct {
    SweepPoint point;
    bool bGreysBoost;
  } cases[] = {{At(0x3221, 3), false}, {At(0x3216, 8), false}, {At(0x3134, 8, 3, 1, 2), true},
               {At(0x3211, 8, 4), false}, {At(0x3217, 15), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point.Name());
    ClickRuleTestHost h;
    c.point.ConnectTo(h);  // speakers 2, equalizer 3
    h.m_edited.SetAudioEqualizer(3);
    h.Rebuild();
    const int nBoost = c.point.nModel == 0x3211 || c.point.nModel == 0x3217 ? -1 : 4;
    h.Choose(2, 1);
    EXPECT_EQ(h.m_edited.GetSpeakers3(), 9);
    ASSERT_NE(h.Choice(3), nullptr);
    EXPECT_EQ(h.Choice(3)->GetCurSel(), 3);
    EXPECT_EQ(h.Choice(3)->GetOptions(), OptionTexts(OptionList::EqMusic, 0, 0));
    if (nBoost >= 0) {
      EXPECT_FALSE(h.Greyed(nBoost));
    }
    h.Choose(2, 0);
    EXPECT_EQ(h.m_edited.GetSpeakers3(), 8);
    ASSERT_NE(h.Choice(3), nullptr);
    EXPECT_EQ(h.Choice(3)->GetOptions(), OptionTexts(OptionList::EqBasic, 0, 0));
    EXPECT_EQ(h.Choice(3)->GetCurSel(), 3);
    if (nBoost >= 0) {
      EXPECT_EQ(h.Greyed(nBoost), c.bGreysBoost);
    }
  }
}

// The audio boost of 0x3221 shows the profile's member; the headset keeps
// it in word 0, and a click writes both.
TEST(ClickRules3211To3142, AudioBoostOf3221WritesTheMemberAndTheWord) {
  ClickRuleTestHost h;
  At(0x3221).ConnectTo(h);  // audio boost 4
  ASSERT_EQ(h.Check(4)->GetCheck(), 0);
  h.Toggle(4);
  EXPECT_EQ(h.m_edited.m_nAudioBoost, 1);
  EXPECT_EQ(Word(h, 0) & 0x400, 0x400);
  h.Rebuild();
  EXPECT_EQ(h.Check(4)->GetCheck(), 1);
  h.Toggle(4);
  EXPECT_EQ(h.m_edited.m_nAudioBoost, 0);
  EXPECT_EQ(Word(h, 0) & 0x400, 0);
}

// Choices with a transform and the partner microphone's offset of 8.
TEST(ClickRules3211To3142, ChoicesAndThePartnerMicStoreTheirCoding) {
  ClickRuleTestHost h;
  At(0x3214, 8).ConnectTo(h);  // partner mic 1, VOX sensitivity 13, smart volume 14, backdrop sensitivity 16
  h.Choose(13, 2);
  EXPECT_EQ(h.m_edited.GetVoxSensitivity(), 3);
  h.Choose(14, 3);
  EXPECT_EQ(h.m_edited.GetSmartVolumeControl(), 3);
  h.Choose(16, 0);
  EXPECT_EQ(h.m_edited.GetIntercomBackdropSensitivity(), 1);
  ASSERT_EQ(h.Check(1)->GetCheck(), 0);
  h.Toggle(1);
  EXPECT_EQ(h.m_edited.GetPremiumPartnerMic(), 8);
  h.Toggle(1);
  EXPECT_EQ(h.m_edited.GetPremiumPartnerMic(), 9);
  // 0x3217 stores Czech and Brazilian Portuguese as options 9 and 10.
  At(0x3217).ConnectTo(h);
  h.Choose(0, 10);
  EXPECT_EQ(h.Choice(0)->GetCurSel(), 10);
  h.Rebuild();
  EXPECT_EQ(h.Choice(0)->GetCurSel(), 10);
}

// The headsets without a mixing row still switch it on with an HD setting
// off: 0x3260 clears the bit no row shows and rebuilds the grid.
TEST(ClickRules3211To3142, HdSettingsWithoutAMixingRow) {
  ClickRuleTestHost h;
  At(0x3260).ConnectTo(h);  // HD intercom 4, HD voice 5
  h.m_edited.m_nBasicSetting[1] |= 0x800;
  h.Rebuild();
  h.Toggle(4);
  EXPECT_EQ(Word(h, 0) & 0x800, 0x800);
  EXPECT_EQ(Word(h, 1) & 0x800, 0);
  EXPECT_EQ(h.m_nRebuilds, 1);
  h.Toggle(5);
  EXPECT_EQ(Word(h, 3) & 0x400, 0x400);
  EXPECT_EQ(Word(h, 0) & 0x800, 0x800);
  EXPECT_EQ(h.m_nRebuilds, 2);
}

// The older intercoms: mixing greys HD intercom while off, and neither
// switches the other; nothing is rebuilt.
TEST(ClickRules3211To3142, MixingOfTheOlderIntercomsGreysHdIntercomOnly) {
  for (const SweepPoint& point : {At(0x3116, 0, 3, 1, 9), At(0x3116, 0, 3, 2, 0)}) {
    SCOPED_TRACE(point.Name());
    ClickRuleTestHost h;
    point.ConnectTo(h);  // mixing 4, HD intercom 5
    h.Toggle(5);
    EXPECT_EQ(Word(h, 0) & 0x800, 0x800);
    EXPECT_EQ(Word(h, 1) & 0x800, 0);
    h.Toggle(4);
    EXPECT_EQ(Word(h, 1) & 0x800, 0x800);
    EXPECT_EQ(Word(h, 0) & 0x800, 0x800);
    EXPECT_TRUE(h.Greyed(5));
    EXPECT_EQ(h.Check(5)->GetCheck(), 0);
    h.Toggle(4);
    EXPECT_FALSE(h.Greyed(5));
    EXPECT_EQ(h.m_nRebuilds, 0);
  }
}

// The HD speaker accessory of 0x3310 and 0x3330 greys the equalizer while
// on, and the grid greys it the same way.
TEST(ClickRules3211To3142, TheHdSpeakerAccessoryOf3310GreysTheEqualizer) {
  for (int nModel : {0x3310, 0x3330}) {
    ClickRuleTestHost h;
    At(nModel).ConnectTo(h);  // accessory 1, equalizer 2
    ASSERT_EQ(h.Check(1)->GetCheck(), 1);
    ASSERT_TRUE(h.Greyed(2));
    h.Toggle(1);
    EXPECT_EQ(Word(h, 1) & 0x2000, 0x2000);
    EXPECT_FALSE(h.Greyed(2));
    h.Toggle(1);
    EXPECT_EQ(Word(h, 1) & 0x2000, 0);
    EXPECT_TRUE(h.Greyed(2));
    EXPECT_EQ(h.m_edited.m_nBasicSetting[1] & ~0xFFFF, static_cast<int>(0xABCD0000u));
  }
}

// Model 0x3142 shows its backdrop volume on while the bit is set, the others
// while it is clear; each click writes the bit its grid reads.
TEST(ClickRules3211To3142, TheBackdropVolumeOf3142HasItsOwnPolarity) {
  for (const auto& [point, nRow, nSetWhenChecked] :
       {std::tuple{At(0x3142), 3, 1}, std::tuple{At(0x3136), 5, 0}, std::tuple{At(0x3118), 8, 0}}) {
    SCOPED_TRACE(point.Name());
    ClickRuleTestHost h;
    point.ConnectTo(h);
    h.Toggle(nRow);
    const int nChecked = h.Check(nRow)->GetCheck();
    EXPECT_EQ((Word(h, 1) >> 6) & 1, nChecked == 1 ? nSetWhenChecked : 1 - nSetWhenChecked);
  }
}

// The language of the language-pack headsets: every option of every pack's
// list is chosen again after a rebuild.
TEST(ClickRules3211To3142, EveryLanguageOfEveryPackIsChosenAgain) {
  for (int nModel : {0x3320, 0x3310}) {
    for (int nPack : {0, 1, 2}) {
      ClickRuleTestHost h;
      At(nModel).ConnectTo(h);
      h.m_device.m_nLanguagePack = nPack;
      h.m_edited.m_nLanguagePack = nPack;
      h.Rebuild();
      const int nOptions = static_cast<int>(h.Choice(0)->GetOptions().size());
      EXPECT_EQ(nOptions, nPack == 0 ? 11 : 10);
      for (int nOption = 0; nOption < nOptions; ++nOption) {
        h.Choose(0, nOption);
        h.Rebuild();
        EXPECT_EQ(h.Choice(0)->GetCurSel(), nOption) << std::hex << nModel << " pack " << nPack;
      }
    }
  }
}
