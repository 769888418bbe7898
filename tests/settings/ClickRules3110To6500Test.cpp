// The click rules of the 0x3110 family, the compact 0x3124 to 0x3152
// models, the 0x68xx models, 0x5553, 0x6500 and 0x6510 against the
// catalogue's grids: over firmware thresholds and recognition variants,
// every row has its help, every check and choice its rule, a click writes
// what the rebuilt grid shows again; and the couplings of the HD speaker
// accessory, the speakers, intercom audio mixing and the exclusive HD rows.
#include <gtest/gtest.h>

#include <vector>

#include "settings/ClickRuleChecks.h"
#include "text/Language.h"
#include "text/TextCatalog.h"
#include "text/Texts.h"

using clickrules::SweepPoint;

namespace {

const std::vector<int> kModels = {0x3110, 0x3146, 0x3140, 0x3112, 0x3114, 0x3127, 0x3170, 0x3264, 0x3128,
                                  0x3124, 0x3126, 0x3152, 0x3144, 0x3150, 0x6800, 0x6801, 0x6802, 0x6803,
                                  0x6804, 0x6805, 0x6810, 0x6811, 0x6812, 0x6815, 0x5553, 0x6510, 0x6500};

const std::vector<SweepPoint>& Layouts() {
  static const std::vector<SweepPoint> points = clickrules::DistinctLayouts(kModels);
  return points;
}

// From firmware 3.1 the builder greys the audio boost row of 0x3110 by the
// HD speaker bit only for recognition state 0 (always for state 2, never
// for the others), while a click on the accessory greys or frees it by the
// clicked state.
bool GreysAsTheBuilder(const SweepPoint& p) {
  const bool bSpeakerLayout = p.nMajor > 3 || (p.nMajor == 3 && p.nMinor >= 1);
  return !(p.nModel == 0x3110 && bSpeakerLayout && p.nVariant3 != 0);
}

// Word n of the edited profile, low half.
int Word(const ClickRuleTestHost& h, int n) { return h.m_edited.m_nBasicSetting[static_cast<std::size_t>(n)] & 0xFFFF; }
bool BitOf(const ClickRuleTestHost& h, int nWord, int nBit) { return ((Word(h, nWord) >> nBit) & 1) != 0; }

}  // namespace

TEST(ClickRules3110To6500, EveryModelHasItsBlockAndEveryLayoutIsSwept) {
  for (int nModel : kModels) {
    const ClickRuleBlock* pBlock = FindClickRuleBlock(nModel);
    ASSERT_NE(pBlock, nullptr) << std::hex << nModel;
    EXPECT_FALSE(pBlock->cases.empty()) << std::hex << nModel;
  }
  // 0x3110 alone has six layouts and its greyed variants, 0x3112 five.
  EXPECT_GT(Layouts().size(), kModels.size() + 10);
}

TEST(ClickRules3110To6500, RulesCoverEveryGrid) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectRulesCoverTheGrid(p);
}

TEST(ClickRules3110To6500, ChecksWriteWhatTheRebuiltGridShows) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectChecksRoundTrip(p, GreysAsTheBuilder(p));
}

TEST(ClickRules3110To6500, EveryOptionIsChosenAgainAfterARebuild) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectChoicesRoundTrip(p);
}

// Help boxes whose row, text or height differ between models and layouts.
TEST(ClickRules3110To6500, HelpBoxesOfTheLayouts) {
  const clickrules::HelpBoxCase boxes[] = {
      // 0x3110 by firmware: the mixing row from 1.1, the language row from
      // 2.1, guest mode up to 3.0, the accessory rows from 3.1.
      {{0x3110, 1, 0}, 3, SettingHelp::HdIntercom, 160},
      {{0x3110, 1, 1}, 3, SettingHelp::IntercomAudioMixing, 280},
      {{0x3110, 2, 0}, 10, SettingHelp::GuestMode, 260},
      {{0x3110, 2, 1}, 0, SettingHelp::UnitLanguage, 180},
      {{0x3110, 3, 0}, 11, SettingHelp::VoxSensitivity, 180},
      {{0x3110, 3, 1, 0, 0, 4}, 9, SettingHelp::VoxSensitivity, 180},
      {{0x3110, 3, 1, 0, 0, 4}, 15, SettingHelp::HdSpeakerAccessory, 180},
      {{0x3110, 3, 1, 0, 0, 3}, 9, SettingHelp::FmStationGuide, 190},
      {{0x3110, 3, 1, 0, 0, 3}, 17, SettingHelp::EqualizerBands, 270},
      // The language row of 0x3146 is the headset's, that of 0x3140 the unit's.
      {{0x3146}, 0, SettingHelp::HeadsetLanguage, 180},
      {{0x3140}, 0, SettingHelp::UnitLanguage, 180},
      {{0x3146}, 13, SettingHelp::BackdropSensitivity, 240},
      // 0x3112 from 3.3: the speakers and the presets text, whichever list.
      {{0x3112, 3, 2}, 15, SettingHelp::HdSpeakerAccessory, 180},
      {{0x3112, 3, 2}, 16, SettingHelp::EqualizerBands, 270},
      {{0x3112, 3, 3}, 15, SettingHelp::Speakers, 180},
      {{0x3112, 3, 3}, 16, SettingHelp::EqualizerPresets, 270},
      {{0x3114, 3, 3}, 14, SettingHelp::VoiceCommand, 180},
      {{0x3128}, 0, SettingHelp::ChannelSetting, 200},
      {{0x3128, 1, 0, 0, 0, 3}, 4, SettingHelp::FmStationGuide, 190},
      {{0x3124, 1, 0, 0, 0, 4}, 3, SettingHelp::VoiceCommand, 180},
      {{0x3152}, 3, SettingHelp::VoiceCommand, 180},
      {{0x3150}, 0, SettingHelp::UnitLanguage, 180},
      {{0x3170}, 0, SettingHelp::HeadsetLanguageCommand, 180},
      {{0x3170}, 1, SettingHelp::EqualizerBands, 270},
      {{0x3264}, 1, SettingHelp::EqualizerPresets, 310},
      {{0x3264}, 8, SettingHelp::VoiceAssistant, 240},
      {{0x6811}, 0, SettingHelp::HeadsetLanguage, 180},
      {{0x6804}, 3, SettingHelp::VoxPhoneSensitivity, 180},
      {{0x6815}, 1, SettingHelp::VoicePrompt, 130},
      {{0x5553}, 4, SettingHelp::HeadsetLanguageCommand, 180},
      {{0x6500}, 2, SettingHelp::HdVoice, 160},
      {{0x6510}, 6, SettingHelp::BackdropSensitivity, 240},
  };
  clickrules::ExpectHelpBoxes(boxes);
  // The presets text of 0x3112 does not follow the speakers.
  ClickRuleTestHost h;
  SweepPoint{0x3112, 3, 3}.ConnectTo(h);
  for (int nSpeakers : {0, 1, 2}) {
    h.m_edited.SetSpeakers(nSpeakers);
    EXPECT_EQ(HelpFor(h.Context(), 16)->help, SettingHelp::EqualizerPresets) << nSpeakers;
  }
}

// The settings and their polarity, as a click that leaves the box checked
// writes them: the bit set (true) or cleared.
TEST(ClickRules3110To6500, ACheckedBoxWritesItsBitWithItsPolarity) {
  const struct {
    SweepPoint point;
    int nRow, nWord, nBit;
    bool bSetWhenChecked;
  } cases[] = {
      {{0x3127}, 0, 0, 10, true},   // audio boost
      {{0x3127}, 1, 0, 0, false},   // VOX phone
      {{0x3127}, 3, 1, 11, false},  // intercom audio mixing
      {{0x3127}, 5, 0, 3, true},    // voice prompt
      {{0x3127}, 8, 0, 9, true},    // noise shield
      {{0x3127}, 10, 0, 15, false},  // guest mode
      {{0x3127}, 13, 1, 6, false},   // backdrop audio volume
      {{0x3127}, 15, 1, 10, false},  // voice command
      {{0x3264}, 8, 4, 8, false},    // voice assistant
      {{0x3128}, 3, 0, 9, true},
      {{0x3150, 1, 0, 0, 0, 3}, 2, 0, 12, false},
      {{0x6801}, 1, 0, 1, false},  // voice prompt of the 0x68xx models: set while off
      {{0x6800}, 5, 0, 4, false},
      {{0x6812}, 1, 0, 0, false},
      {{0x6500}, 3, 0, 3, true},  // voice prompt of 0x6500: set while on
      {{0x6510}, 5, 1, 10, false},
      {{0x5553}, 1, 0, 13, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point.Name() + " row " + std::to_string(c.nRow));
    ClickRuleTestHost h;
    c.point.ConnectTo(h);
    if (h.Check(c.nRow)->GetCheck() != 0) h.Toggle(c.nRow);
    h.Toggle(c.nRow);
    ASSERT_EQ(h.Check(c.nRow)->GetCheck(), 1);
    EXPECT_EQ(BitOf(h, c.nWord, c.nBit), c.bSetWhenChecked);
    h.Toggle(c.nRow);
    EXPECT_EQ(BitOf(h, c.nWord, c.nBit), !c.bSetWhenChecked);
    EXPECT_EQ(h.m_edited.m_nBasicSetting[1] & static_cast<int>(0xFFFF0000u), static_cast<int>(0xABCD0000u));
  }
}

// Switching the HD speaker accessory off switches audio boost on, shows
// its row anew checked and greyed in the UI language and frees the
// equalizer; switching it on frees audio boost with its value.
TEST(ClickRules3110To6500, TheHdSpeakerAccessoryLocksAudioBoost) {
  for (const SweepPoint& point : {SweepPoint{0x3110, 3, 1, 0, 0, 4}, SweepPoint{0x3146}, SweepPoint{0x3112, 3, 2}}) {
    SCOPED_TRACE(point.Name());
    ClickRuleTestHost h;
    h.m_context.nLanguage = LANG_GERMAN;
    point.ConnectTo(h);
    const int nAccessory = point.nModel == 0x3146 ? 16 : 15;
    const int nBoost = nAccessory - 1, nEqualizer = nAccessory + 1;
    ASSERT_EQ(h.Check(nAccessory)->GetCheck(), 1);
    ASSERT_EQ(h.Check(nBoost)->GetCheck(), 0);
    ASSERT_TRUE(h.Greyed(nEqualizer));
    const CCellCtrl* pOldBoost = h.m_grid.GetCell(nBoost, 2);

    h.Toggle(nAccessory);  // off
    EXPECT_TRUE(BitOf(h, 3, 10));
    EXPECT_TRUE(BitOf(h, 0, 10));
    CCellCheckBox* pBoost = h.Check(nBoost);
    ASSERT_NE(pBoost, nullptr);
    EXPECT_NE(static_cast<const CCellCtrl*>(pBoost), pOldBoost);
    EXPECT_EQ(pBoost->GetCheck(), 1);
    EXPECT_TRUE(h.Greyed(nBoost));
    EXPECT_EQ(pBoost->GetOffCaption(), GetStrDisable(LANG_GERMAN));
    EXPECT_EQ(h.m_grid.GetItemText(nBoost, 1), LookupText(TextId::SettingAudioBoost, LANG_GERMAN));
    EXPECT_FALSE(h.Greyed(nEqualizer));

    h.Toggle(nAccessory);  // on again
    EXPECT_FALSE(BitOf(h, 3, 10));
    EXPECT_TRUE(BitOf(h, 0, 10));
    EXPECT_FALSE(h.Greyed(nBoost));
    EXPECT_EQ(h.Check(nBoost)->GetCheck(), 1);
    EXPECT_TRUE(h.Greyed(nEqualizer));
  }
}

// Intercom audio mixing greys HD intercom while it is off, without touching
// HD intercom's bit; a click on the greyed box writes its shown state again.
TEST(ClickRules3110To6500, IntercomAudioMixingGreysHdIntercom) {
  ClickRuleTestHost h;
  SweepPoint{0x3114, 2, 0}.ConnectTo(h);  // mixing row 3, HD intercom row 4
  h.Toggle(3);
  EXPECT_TRUE(BitOf(h, 1, 11));
  EXPECT_TRUE(h.Greyed(4));
  EXPECT_FALSE(BitOf(h, 0, 11));
  const int nRefreshes = h.m_nRefreshes;
  h.ClickChosenHalf(4);
  EXPECT_EQ(h.Check(4)->GetCheck(), 1);
  EXPECT_FALSE(BitOf(h, 0, 11));
  EXPECT_EQ(h.m_nRefreshes, nRefreshes + 1);
  h.Toggle(3);
  EXPECT_FALSE(BitOf(h, 1, 11));
  EXPECT_FALSE(h.Greyed(4));
}

// 0x3170 and 0x3264: switching mixing off switches both HD rows on, and
// switching an HD row off switches mixing on; the grid is built anew each
// time a row is switched off, and never when one is switched on.
TEST(ClickRules3110To6500, MixingAndTheHdRowsExcludeEachOther) {
  const struct {
    int nModel, nMixing, nHdIntercom, nHdVoice;
  } models[] = {{0x3170, 4, 5, 6}, {0x3264, 5, 6, 7}};
  for (const auto& m : models) {
    SCOPED_TRACE(m.nModel);
    ClickRuleTestHost h;
    SweepPoint{m.nModel}.ConnectTo(h);
    h.Toggle(m.nHdIntercom);
    h.Toggle(m.nHdVoice);
    ASSERT_EQ(h.m_nRebuilds, 2);
    ASSERT_TRUE(BitOf(h, 0, 11));
    ASSERT_TRUE(BitOf(h, 3, 10));

    h.Toggle(m.nMixing);  // off: HD intercom and HD voice on
    EXPECT_TRUE(BitOf(h, 1, 11));
    EXPECT_FALSE(BitOf(h, 0, 11));
    EXPECT_FALSE(BitOf(h, 3, 10));
    EXPECT_EQ(h.m_nRebuilds, 3);
    EXPECT_EQ(h.Check(m.nMixing)->GetCheck(), 0);
    EXPECT_EQ(h.Check(m.nHdIntercom)->GetCheck(), 1);
    EXPECT_EQ(h.Check(m.nHdVoice)->GetCheck(), 1);

    h.Toggle(m.nHdVoice);  // off: mixing on, HD intercom kept
    EXPECT_TRUE(BitOf(h, 3, 10));
    EXPECT_FALSE(BitOf(h, 1, 11));
    EXPECT_FALSE(BitOf(h, 0, 11));
    EXPECT_EQ(h.m_nRebuilds, 4);
    EXPECT_EQ(h.Check(m.nMixing)->GetCheck(), 1);

    h.Toggle(m.nHdVoice);  // on: nothing else, no rebuild
    EXPECT_FALSE(BitOf(h, 3, 10));
    EXPECT_EQ(h.m_nRebuilds, 4);
  }
}

// The speakers of 0x3112 from 3.3: the equalizer row is made anew with the
// presets for the first accessory and the bands otherwise, keeping the
// stored equalizer; an accessory locks audio boost on, the basic speakers
// lock the equalizer and leave audio boost as it is.
TEST(ClickRules3110To6500, TheSpeakersOf3112SwitchTheEqualizerAndAudioBoost) {
  ClickRuleTestHost h;
  SweepPoint{0x3112, 3, 3}.ConnectTo(h);  // audio boost 14, speakers 15, equalizer 16
  h.m_edited.SetAudioEqualizer2(2);
  h.Rebuild();
  ASSERT_TRUE(h.Greyed(16));
  const auto presets = OptionTexts(OptionList::EqMusic, h.Context().nLanguage, 0);
  const auto bands = OptionTexts(OptionList::EqBasic, h.Context().nLanguage, 0);

  h.Choose(15, 1);
  EXPECT_EQ(h.m_edited.GetSpeakers(), 1);
  ASSERT_NE(h.Choice(16), nullptr);
  EXPECT_EQ(h.Choice(16)->GetOptions(), presets);
  EXPECT_EQ(h.Choice(16)->GetCurSel(), 2);
  EXPECT_FALSE(h.Greyed(16));
  EXPECT_TRUE(BitOf(h, 0, 10));
  EXPECT_EQ(h.Check(14)->GetCheck(), 1);
  EXPECT_TRUE(h.Greyed(14));

  h.Choose(15, 2);
  EXPECT_EQ(h.Choice(16)->GetOptions(), bands);
  EXPECT_EQ(h.Choice(16)->GetCurSel(), 2);
  EXPECT_TRUE(h.Greyed(14));

  h.Choose(15, 0);
  EXPECT_EQ(h.m_edited.GetSpeakers(), 0);
  EXPECT_EQ(h.Choice(16)->GetOptions(), bands);
  EXPECT_TRUE(h.Greyed(16));
  EXPECT_FALSE(h.Greyed(14));
  EXPECT_TRUE(BitOf(h, 0, 10));  // audio boost keeps the value the accessory gave it
}

// Choices with a transform or a field of their own.
TEST(ClickRules3110To6500, ChoicesStoreTheirTransformedOption) {
  ClickRuleTestHost h;
  SweepPoint{0x3128}.ConnectTo(h);
  h.Choose(0, 0);
  EXPECT_EQ(h.m_edited.GetChannelSetting(), 1);
  h.Choose(0, 8);
  EXPECT_EQ(h.m_edited.GetChannelSetting(), 9);

  SweepPoint{0x3127}.ConnectTo(h);
  h.Choose(11, 0);  // VOX sensitivity: levels from 1
  EXPECT_EQ(h.m_edited.GetVoxSensitivity(), 1);
  h.Choose(14, 4);  // overlay sensitivity
  EXPECT_EQ(h.m_edited.GetIntercomBackdropSensitivity(), 5);
  h.Choose(12, 3);
  EXPECT_EQ(h.m_edited.GetSmartVolumeControl(), 3);

  SweepPoint{0x3150}.ConnectTo(h);  // the language in bits 4-7 of word 1
  h.Choose(0, 4);
  EXPECT_EQ((Word(h, 1) >> 4) & 0xF, 4);

  SweepPoint{0x3170}.ConnectTo(h);  // Czech, the tenth option, stored as code 11
  h.Choose(0, 9);
  EXPECT_EQ(Word(h, 3) & 0xF, 11);

  SweepPoint{0x6800}.ConnectTo(h);  // nibbles: the option index itself
  h.Choose(4, 2);
  EXPECT_EQ((Word(h, 1) >> 8) & 0xF, 2);
  EXPECT_EQ(Word(h, 1) & ~0x0F00, 0);
  SweepPoint{0x6801}.ConnectTo(h);  // the whole low half of word 2
  h.m_edited.m_nBasicSetting[2] = static_cast<int>(0x12340007u);
  h.Rebuild();
  h.Choose(0, 5);
  EXPECT_EQ(h.m_edited.m_nBasicSetting[2], static_cast<int>(0x12340005u));

  SweepPoint{0x6500}.ConnectTo(h);
  h.Choose(4, 0);  // VOX sensitivity in bits 7-9 from level 1
  EXPECT_EQ((Word(h, 1) >> 7) & 0x7, 1);
  h.Choose(6, 4);  // overlay sensitivity in bits 11-13
  EXPECT_EQ((Word(h, 1) >> 11) & 0x7, 5);
}
