// The click rules of the models 0x5590 to 0x3370 against the catalogue's
// grids: over firmware thresholds, recognition variants and speaker types,
// every row has its help, every check and choice its rule, a click writes
// what the rebuilt grid shows again; how each block answers clicks outside
// its rules; and the couplings of sound recording and its sources, of the
// HD speaker accessory, and the word bits and fields of 0x5552, 0x6038 and
// the channel units.
#include <gtest/gtest.h>

#include <vector>

#include "settings/ClickRuleChecks.h"
#include "text/Language.h"
#include "text/TextCatalog.h"
#include "text/Texts.h"

using clickrules::SweepPoint;

namespace {

const std::vector<int> kModels = {
    0x5590, 0x5552, 0x6900, 0x5440, 0x5441, 0x5442, 0x5443, 0x5444, 0x5445, 0x5591, 0x5593, 0x5595,
    0x5592, 0x5594, 0x5510, 0x5526, 0x5720, 0x5610, 0x5611, 0x5612, 0x5620, 0x5621, 0x5580, 0x5570,
    0x5576, 0x5530, 0x5532, 0x5550, 0x6038, 0x6039, 0x3085, 0x6310, 0x6340, 0x3080, 0x3070, 0x6320,
    0x6335, 0x6330, 0x3560, 0x3570, 0x3540, 0x3500, 0x3350, 0x3360, 0x3370};

const std::vector<SweepPoint>& Layouts() {
  static const std::vector<SweepPoint> points = clickrules::DistinctLayouts(kModels);
  return points;
}

// From firmware 1.4 the builder greys the audio boost and HD speaker rows of
// 0x5570 in recognition state 2 whatever the profile holds; a click greys
// them by its state.
bool GreysAsTheBuilder(const SweepPoint& p) { return !(p.nModel == 0x5570 && p.nVariant3 == 2); }

// A fresh page of the point, with nothing clicked yet.
void Open(ClickRuleTestHost& h, const SweepPoint& point) {
  point.ConnectTo(h);
  h.m_boxes.clear();
  h.m_nRefreshes = 0;
}

}  // namespace

TEST(ClickRules5590To3370, EveryModelHasItsBlockAndEveryLayoutIsSwept) {
  for (int nModel : kModels) {
    const ClickRuleBlock* pBlock = FindClickRuleBlock(nModel);
    ASSERT_NE(pBlock, nullptr) << std::hex << nModel;
    // 0x3350 to 0x3370 have no rows and are named only to say they have no rule.
    const bool bNoRule = nModel == 0x3350 || nModel == 0x3360 || nModel == 0x3370;
    EXPECT_EQ(pBlock->cases.empty(), bNoRule) << std::hex << nModel;
  }
  // 0x5510 alone has four layouts, 0x5530 five, most others one or two.
  EXPECT_GT(Layouts().size(), kModels.size() + 20);
}

TEST(ClickRules5590To3370, RulesCoverEveryGrid) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectRulesCoverTheGrid(p);
}

TEST(ClickRules5590To3370, ChecksWriteWhatTheRebuiltGridShows) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectChecksRoundTrip(p, GreysAsTheBuilder(p));
}

TEST(ClickRules5590To3370, EveryOptionIsChosenAgainAfterARebuild) {
  for (const SweepPoint& p : Layouts()) clickrules::ExpectChoicesRoundTrip(p);
}

// Help boxes whose row, text or height differ between models and layouts.
TEST(ClickRules5590To3370, HelpBoxesOfTheLayouts) {
  const clickrules::HelpBoxCase boxes[] = {
      {{0x5590, 1, 0, 0, 0, 3}, 9, SettingHelp::FmStationGuide, 190},
      {{0x5594, 1, 0, 0, 0, 4}, 0, SettingHelp::VoxPhone, 150},
      {{0x5594, 1, 0, 0, 0, 4}, 6, SettingHelp::HeadsetLanguageCommand, 180},
      {{0x5552, 1, 0, 0, 0, 3}, 2, SettingHelp::HeadsetLanguageCommand, 180},
      {{0x5552, 1, 0, 0, 0, 3}, 4, SettingHelp::FmStationGuide, 190},
      // 0x5510: the short video mode help below 2.0, the long one from 2.0.
      {{0x5510, 1, 9}, 8, SettingHelp::VideoMode, 190},
      {{0x5510, 1, 9}, 12, SettingHelp::SpeakerSoundRecording, 190},
      {{0x5510, 1, 9}, 17, SettingHelp::AutoCameraSleep, 200},
      {{0x5510, 2, 0}, 3, SettingHelp::HdIntercom, 160},
      {{0x5510, 2, 0}, 9, SettingHelp::VideoMode, 250},
      {{0x5510, 2, 2}, 5, SettingHelp::FmStationGuide, 190},
      {{0x5510, 3, 0}, 3, SettingHelp::AudioMixing, 280},
      {{0x5510, 3, 0}, 24, SettingHelp::AutoCameraSleep, 200},
      {{0x5526, 1, 9}, 7, SettingHelp::HighQualityA2dp, 160},
      {{0x5526, 2, 0}, 7, SettingHelp::VoxSensitivity, 180},
      {{0x5610, 1, 1}, 3, SettingHelp::HdIntercom, 160},
      {{0x5580, 2, 6}, 0, SettingHelp::VoxPhone, 150},
      {{0x5580, 2, 6}, 10, SettingHelp::AudioBoost, 150},
      {{0x5580, 2, 6}, 11, SettingHelp::HdSpeakerAccessory, 160},
      {{0x5580, 2, 6}, 12, SettingHelp::EqualizerBands, 270},
      {{0x5570, 1, 4, 0, 0, 4}, 7, SettingHelp::Sidetone, 160},
      {{0x5570, 1, 4, 0, 0, 3}, 7, SettingHelp::FmStationGuide, 190},
      {{0x5576}, 0, SettingHelp::AutoStartRecording, 160},
      {{0x5530, 2, 1, 0, 0, 4}, 8, SettingHelp::Sidetone, 160},
      {{0x5550, 1, 0}, 1, SettingHelp::HdIntercom, 160},
      {{0x5550, 2, 0}, 2, SettingHelp::AudioSourcePriority, 230},
      // 0x6038: the short VOX sensitivity help and the unit language help.
      {{0x6038}, 4, SettingHelp::RoutePromptPriority, 180},
      {{0x6038}, 5, SettingHelp::AutoOff, 180},
      {{0x6038}, 6, SettingHelp::SimpleUserInterface, 130},
      {{0x6039}, 8, SettingHelp::VoxSensitivityShort, 180},
      {{0x6039}, 10, SettingHelp::UnitLanguage, 180},
      {{0x3085}, 0, SettingHelp::HeadsetLanguageCommand, 180},
      {{0x3070, 1, 0, 0, 0, 3}, 2, SettingHelp::FmStationGuide, 190},
      {{0x3070, 1, 0, 0, 0, 4}, 2, SettingHelp::Sidetone, 160},
      {{0x6335}, 5, SettingHelp::NoiseShield, 160},
  };
  clickrules::ExpectHelpBoxes(boxes);
}

// The help boxes that take setting names show them in the UI language.
TEST(ClickRules5590To3370, CameraHelpNamesItsSettingInTheUiLanguage) {
  ClickRuleTestHost h;
  h.m_context.nLanguage = LANG_JAPANESE;
  SweepPoint{0x5510, 3, 0}.ConnectTo(h);
  for (const auto& [nRow, label] : {std::pair{19, TextId::SettingSpeakerSoundRecording},
                                    std::pair{24, TextId::SettingAutoCameraSleep}}) {
    const std::optional<SettingHelpBox> box = HelpFor(h.Context(), nRow);
    ASSERT_TRUE(box.has_value());
    EXPECT_NE(box->text.find(LookupText(label, LANG_JAPANESE)), std::string::npos) << nRow;
    EXPECT_EQ(box->text.find("%s"), std::string::npos) << nRow;
  }
}

// Some models' descriptions show the station guide help as it is, others
// pass it through the formatter: the two read the same, as the text holds
// no slot and no percent sign in any language.
TEST(ClickRules5590To3370, TheStationGuideHelpReadsTheSameFormattedOrNot) {
  const CDeviceProfile device;
  for (int nLanguage = 0; nLanguage < kUiLanguageCount; ++nLanguage) {
    EXPECT_EQ(SettingHelpText(SettingHelp::FmStationGuide, nLanguage, device).find('%'), std::string::npos)
        << nLanguage;
  }
}

// What each kind of block does with the clicks its rules do not cover.
TEST(ClickRules5590To3370, ClicksOutsideTheRules) {
  const struct {
    const char* name;
    SweepPoint point;
    void (*click)(ClickRuleTestHost&);
    int nRefreshes;
  } cases[] = {
      {"0x5720, column 2 below the rows: a change without a rule", {0x5720},
       [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 1},
      {"0x5590 without the station guide row: the same", {0x5590, 1, 0, 0, 0, 4},
       [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 1},
      {"0x5611 at 1.0, column 2 below the rows: nothing", {0x5611, 1, 0},
       [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 0},
      {"0x5532, the same", {0x5532}, [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 0},
      {"0x5576, the same", {0x5576}, [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 0},
      {"0x5580, help below the rows: refreshed", {0x5580, 2, 6}, [](ClickRuleTestHost& t) { t.ClickBelowRows(0); },
       1},
      {"0x5510, help of a recording source: refreshed", {0x5510, 1, 9},
       [](ClickRuleTestHost& t) { t.ClickHelp(14); }, 1},
      {"0x5510, help below the rows: refreshed", {0x5510, 3, 0}, [](ClickRuleTestHost& t) { t.ClickBelowRows(0); },
       1},
      {"0x5510, column 2 below the rows: a change without a rule", {0x5510, 3, 0},
       [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 1},
      {"0x5530, help below the rows: nothing", {0x5530, 2, 1}, [](ClickRuleTestHost& t) { t.ClickBelowRows(0); },
       0},
      {"0x3560, a channel row's help column: nothing", {0x3560}, [](ClickRuleTestHost& t) { t.ClickHelp(0); }, 0},
      {"0x3570, column 2 below the rows: nothing", {0x3570}, [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 0},
      {"0x3360, help: nothing", {0x3360}, [](ClickRuleTestHost& t) { t.ClickBelowRows(0); }, 0},
      {"0x3370, column 2: nothing", {0x3370}, [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClickRuleTestHost h;
    Open(h, c.point);
    const CDeviceProfile before = h.m_edited;
    c.click(h);
    EXPECT_TRUE(h.m_boxes.empty());
    EXPECT_EQ(h.m_nRefreshes, c.nRefreshes);
    EXPECT_EQ(clickrules::ProfileDifferences(before, h.m_edited), 0);
  }
}

// Speaker sound recording and its four sources (0x5510 below 2.0: the
// recording row 12, music 13, FM radio 14, intercom 15, phone 16). A check
// box shows 1 while its bit is clear.
TEST(ClickRules5590To3370, SoundRecordingAndItsSourcesKeepEachOtherConsistent) {
  ClickRuleTestHost h;
  SweepPoint{0x5510, 1, 9}.ConnectTo(h);
  const auto checks = [&h] {
    std::vector<int> values;
    for (int r = 12; r <= 16; ++r) values.push_back(h.Check(r)->GetCheck());
    return values;
  };
  const auto greyed = [&h] {
    std::vector<bool> values;
    for (int r = 13; r <= 16; ++r) values.push_back(h.Greyed(r));
    return values;
  };
  ASSERT_EQ(checks(), (std::vector<int>{1, 1, 1, 1, 1}));
  ASSERT_EQ(greyed(), std::vector<bool>(4, true));

  // Recording on with no source: music, FM radio and intercom are chosen.
  h.Toggle(12);
  EXPECT_EQ(h.m_edited.GetSpeakerSoundRecording(), 1);
  EXPECT_EQ(h.m_edited.GetRecordMusic() + h.m_edited.GetRecordFmRadio() + h.m_edited.GetRecordIntercom(), 3);
  EXPECT_EQ(h.m_edited.GetRecordPhone(), 0);
  EXPECT_EQ(checks(), (std::vector<int>{0, 0, 0, 0, 1}));
  EXPECT_EQ(greyed(), std::vector<bool>(4, false));

  // Sources off one by one: the last one switches recording off and greys them.
  h.Toggle(13);
  h.Toggle(14);
  EXPECT_EQ(h.m_edited.GetSpeakerSoundRecording(), 1);
  EXPECT_EQ(greyed(), std::vector<bool>(4, false));
  // Repaints of the whole grid (a repaint of a part names its rectangle).
  const auto wholeRepaints = [&h] {
    return h.m_window.m_nInvalidations - static_cast<int>(h.m_window.m_invalidated.size());
  };
  const int nRepaints = wholeRepaints();
  h.Toggle(15);
  EXPECT_EQ(h.m_edited.GetSpeakerSoundRecording(), 0);
  EXPECT_TRUE(h.m_edited.HasNoRecordingSource());
  EXPECT_EQ(checks(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(greyed(), std::vector<bool>(4, true));
  EXPECT_GT(wholeRepaints(), nRepaints);

  // A click on a greyed source does not toggle it; its rule finds no source
  // chosen and leaves recording off, its row showing so.
  h.Click(h.Center(h.Label(13, 2)));
  EXPECT_EQ(h.m_edited.GetSpeakerSoundRecording(), 0);
  EXPECT_EQ(checks(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(greyed(), std::vector<bool>(4, true));

  // Recording on while a source is chosen: the sources are only freed;
  // recording off greys them and keeps them.
  h.m_edited.SetRecordPhone(1);
  h.Rebuild();
  h.Toggle(12);
  EXPECT_EQ(h.m_edited.GetRecordMusic(), 0);
  EXPECT_EQ(checks(), (std::vector<int>{0, 1, 1, 1, 0}));
  EXPECT_EQ(greyed(), std::vector<bool>(4, false));
  h.Toggle(12);
  EXPECT_EQ(h.m_edited.GetRecordPhone(), 1);
  EXPECT_EQ(greyed(), std::vector<bool>(4, true));
}

// The HD speaker accessory of 0x5580 and 0x5570 switches audio boost on:
// its row is made anew, checked and greyed, and the equalizer is freed.
TEST(ClickRules5590To3370, TheHdSpeakerAccessorySwitchesAudioBoostOn) {
  const struct {
    SweepPoint point;
    int nBoost, nAccessory, nEqualizer;
  } layouts[] = {
      {{0x5580, 2, 6}, 10, 11, 12},
      {{0x5570, 1, 4, 0, 0, 4}, 9, 10, 11},
      {{0x5570, 2, 0, 0, 0, 3}, 10, 11, 12},
  };
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.point.Name());
    ClickRuleTestHost h;
    h.m_context.nLanguage = LANG_GERMAN;
    l.point.ConnectTo(h);
    ASSERT_EQ(h.m_edited.m_nAudioBoost, 0);
    ASSERT_TRUE(h.Greyed(l.nEqualizer));
    const CCellCtrl* pOldBoost = h.m_grid.GetCell(l.nBoost, 2);

    h.Toggle(l.nAccessory);  // unchecked: the accessory is on
    EXPECT_EQ(h.m_edited.GetHdSpeakerAccessory(), 1);
    EXPECT_EQ(h.m_edited.m_nAudioBoost, 1);
    CCellCheckBox* pBoost = h.Check(l.nBoost);
    ASSERT_NE(pBoost, nullptr);
    EXPECT_NE(static_cast<const CCellCtrl*>(pBoost), pOldBoost);
    EXPECT_EQ(pBoost->GetCheck(), 1);
    EXPECT_TRUE(h.Greyed(l.nBoost));
    EXPECT_EQ(pBoost->GetOffCaption(), GetStrDisable(LANG_GERMAN));
    EXPECT_EQ(h.m_grid.GetItemText(l.nBoost, 1), LookupText(TextId::SettingAudioBoost, LANG_GERMAN));
    EXPECT_FALSE(h.Greyed(l.nEqualizer));

    // Off again: audio boost is freed and stays on; the equalizer greys.
    h.Toggle(l.nAccessory);
    EXPECT_EQ(h.m_edited.GetHdSpeakerAccessory(), 0);
    EXPECT_EQ(h.m_edited.m_nAudioBoost, 1);
    EXPECT_FALSE(h.Greyed(l.nBoost));
    EXPECT_TRUE(h.Greyed(l.nEqualizer));

    // On again with audio boost already on: the row is only greyed.
    pOldBoost = h.m_grid.GetCell(l.nBoost, 2);
    h.Toggle(l.nAccessory);
    EXPECT_EQ(h.m_grid.GetCell(l.nBoost, 2), pOldBoost);
    EXPECT_TRUE(h.Greyed(l.nBoost));
  }
}

// 0x5552 keeps HD voice, voice prompt and station guide in bits 13, 3 and
// 12 of word 0 (its grid shows the members of the same names, which follow),
// the equalizer in word 1 and its language in word 1 or 2 by layout.
TEST(ClickRules5590To3370, The5552WritesItsWordBitsAndTheMembersItShows) {
  ClickRuleTestHost h;
  SweepPoint{0x5552, 1, 0, 0, 0, 3}.ConnectTo(h);  // equalizer 0, HD voice 1, language 2, prompt 3, guide 4
  h.m_edited.m_nBasicSetting[0] = static_cast<int>(0x12340000u);
  h.Rebuild();
  h.Toggle(1);  // HD voice off
  h.Toggle(3);  // voice prompt on
  h.Toggle(4);  // station guide off
  EXPECT_EQ(static_cast<unsigned>(h.m_edited.m_nBasicSetting[0]), 0x12340000u | 1u << 13 | 1u << 3 | 1u << 12);
  EXPECT_EQ(h.m_edited.m_nHdVoice + h.m_edited.m_nVoicePrompt + h.m_edited.m_nFmStationGuide, 3);
  // Their changes are found: the model's changes are looked for in the words.
  EXPECT_TRUE(h.m_device.IsModified(h.m_edited, false));
  h.Toggle(1);
  EXPECT_EQ(h.m_edited.m_nBasicSetting[0] & 1 << 13, 0);
  EXPECT_EQ(h.m_edited.m_nHdVoice, 0);

  // The language of word 2 (word 1 keeps its own), the equalizer of word 1.
  const int nWord1 = h.m_edited.m_nBasicSetting[1];
  h.Choose(2, 4);
  EXPECT_EQ(h.m_edited.m_nBasicSetting[1], nWord1);
  h.Choose(0, 2);
  EXPECT_EQ(h.m_edited.GetAudioEqualizer3(), 2);
  h.Rebuild();
  EXPECT_EQ(h.Choice(2)->GetCurSel(), 4);
  EXPECT_EQ(h.Choice(0)->GetCurSel(), 2);

  // The first layout's language is that of word 1; word 2 keeps its own.
  SweepPoint{0x5552, 1, 0, 0, 0, 4}.ConnectTo(h);
  const int nWord2 = h.m_edited.m_nBasicSetting[2];
  h.Choose(2, 3);
  EXPECT_EQ(h.m_edited.m_nBasicSetting[2], nWord2);
  h.Rebuild();
  EXPECT_EQ(h.Choice(2)->GetCurSel(), 3);
}

// 0x6038: the route prompt member, auto off and the simple interface in
// bits 11 and 10 of word 1, the language as the option index in its bits
// 4-7.
TEST(ClickRules5590To3370, The6038WritesItsMemberAndItsWordBits) {
  ClickRuleTestHost h;
  SweepPoint{0x6038}.ConnectTo(h);
  const unsigned upper = 0xABCD0000u;
  h.Toggle(4);
  EXPECT_EQ(h.m_edited.m_nRoutePromptPriority, 1);
  h.Toggle(5);
  h.Toggle(6);
  EXPECT_EQ(static_cast<unsigned>(h.m_edited.m_nBasicSetting[1]), upper | 1u << 11 | 1u << 10);
  h.Choose(10, 6);
  EXPECT_EQ(static_cast<unsigned>(h.m_edited.m_nBasicSetting[1]), upper | 1u << 11 | 1u << 10 | 6u << 4);
  h.Choose(8, 4);
  EXPECT_EQ(h.m_edited.GetVoxSensitivityWord(), 5);
}

// The channel units: the channel in word 0 from 1, the volume in word 1
// from 8.
TEST(ClickRules5590To3370, TheChannelUnitsStoreChannelAndVolume) {
  ClickRuleTestHost h;
  SweepPoint{0x3560}.ConnectTo(h);
  h.Choose(0, 0);
  EXPECT_EQ(h.m_edited.m_nBasicSetting[0] & 0xFFFF, 1);
  h.Choose(1, 0);
  EXPECT_EQ(h.m_edited.GetVolume(), 8);
  h.Choose(1, 4);
  EXPECT_EQ(h.m_edited.GetVolume(), 12);
  SweepPoint{0x3500}.ConnectTo(h);
  h.Choose(0, 8);
  EXPECT_EQ(h.m_edited.m_nBasicSetting[0] & 0xFFFF, 9);
}
