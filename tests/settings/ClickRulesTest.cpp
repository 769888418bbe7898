// The click rules' interpreter, on a small rule set of the tests' own over
// a five-row grid of the catalogue (model 0x4023: VOX phone, HD voice, HD
// intercom, the language choice, voice prompt): which click shows which
// box, which one writes what and refreshes, and every kind of effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/ModelList.h"
#include "settings/ClickRuleWriting.h"
#include "settings/ClickRuleTestHost.h"
#include "text/Format.h"
#include "text/Language.h"
#include "text/TextCatalog.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"

namespace {

using namespace click_rules;
using P = CDeviceProfile;
using enum SettingId;
using H = SettingHelp;

// Rows of the test model's grid.
constexpr int kVoxPhone = 0, kHdVoice = 1, kHdIntercom = 2, kLanguage = 3, kVoicePrompt = 4;

constexpr HelpRule kHelp[] = {
    {VoxPhoneField, Formatted(H::VoxPhone, 150)},
    {HdVoiceField, AsIs(H::HdVoice, 161)},
    {HdIntercomField, Formatted(H::HdIntercom, 160, Label(TextId::SettingHdIntercom))},
    {HeadsetLanguageWord1, Formatted(H::MotionSensorSensitivity, 170, kModelName)},
    {VoicePromptField, EqualizerPair(9)},
};
// Variant 4: no rule for the VOX phone row; a help click there refreshes.
constexpr HelpRule kHelpVariant4[] = {{HdVoiceField, AsIs(H::HdVoice, 162)}};

constexpr ClickEffect kChecks[] = {
    // A member, a greying by the clicked state, a sibling set to its opposite.
    On(VoxPhoneField), Put(&P::m_nHandsfreeVox, kUnchecked),
        Grey(HdIntercomField, kIfChecked),
        SetCheck(VoicePromptField, kOpposite),
    // A bit of a word, then a row rebuilt or the grid repainted.
    On(HdVoiceField), PutBit(1, 13, kChecked),
        When(While(Is(Bits(1, 13), 1)), 1, 1),
            RebuildCheckRow(HdIntercomField, kYes, kIfChecked),
            Repaint(),
    // A setter, the whole grid rebuilt, then a greying on the new grid by
    // the state read before the rebuild.
    On(HdIntercomField), Set(&P::SetVoiceCommand, kUnchecked),
        RebuildGrid(),
        Grey(VoxPhoneField, kIfUnchecked),
    // The click taken back.
    On(VoicePromptField), Put(&P::m_nVoicePrompt, kChecked), Undo(),
};

constexpr ClickEffect kChoices[] = {
    On(HeadsetLanguageWord1), PutBits(1, 4, 4, Sel(1, 1)),
        Grey(VoxPhoneField, kIfSelZero),
        RebuildEqualizerRow(HdVoiceField, While(Is(Getter(&P::GetSpeakers3), 9)), Getter(&P::GetAudioEqualizer3)),
};

constexpr ClickRuleCase kCases[] = {
    {{HidVariant1(4)}, kHelpVariant4, kChecks, {}, CheckGuard::RowRange, true},
    {{HidVariant1(6)}, kHelp, {}, {}, CheckGuard::NoLeaf},
    {{}, kHelp, kChecks, kChoices},
};

constexpr ClickRuleBlock kTestBlocks[] = {
    {"0x4023", kCases},
    {"0x6322", {}},  // named, with no rule
};

class ClickRules : public ::testing::Test {
 protected:
  void SetUp() override { h.Connect(0x4023, 1, 0); }
  ClickRuleTestHost h{kTestBlocks};
};


}  // namespace

// --- which blocks, cases and rows ---

TEST(ClickRuleLookup, NoRuleIsToldApartFromNoEntry) {
  const ClickRuleBlock* pNamed = FindClickRuleBlock(0x4D06);
  ASSERT_NE(pNamed, nullptr);
  EXPECT_TRUE(pNamed->cases.empty());
  EXPECT_EQ(FindClickRuleBlock(0x1234), nullptr);
  // The tests' own blocks come first.
  EXPECT_EQ(FindClickRuleBlock(0x6322, kTestBlocks), &kTestBlocks[1]);
}

TEST(ClickRuleLookup, EachModelIsNamedByOneBlockOnly) {
  std::vector<int> seen;
  for (std::span<const ClickRuleBlock> family : ClickRuleFamilies()) {
    for (const ClickRuleBlock& block : family) {
      for (int nModel = 0; nModel <= 0xFFFF; ++nModel) {
        if (!device_rules::ListHasModel(block.models, nModel)) continue;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), nModel), 0) << std::hex << nModel;
        seen.push_back(nModel);
      }
    }
  }
}

// Every model with catalogue rows has its click rules (or an explicit "no
// rule"), and a model the rules name without catalogue rows is only ever a
// "no rule": a model that lost its rules, or rules left behind for a model
// the builder does not build, show here.
TEST(ClickRuleLookup, RulesAndCatalogueNameTheSameModels) {
  for (int nModel = 0; nModel <= 0xFFFF; ++nModel) {
    const bool bCatalogue = FindCatalogueBlock(nModel) != nullptr;
    const ClickRuleBlock* pRules = FindClickRuleBlock(nModel);
    if (bCatalogue) {
      EXPECT_NE(pRules, nullptr) << std::hex << "model 0x" << nModel << " has rows but no click rules";
    } else if (pRules != nullptr) {
      EXPECT_TRUE(pRules->cases.empty()) << std::hex << "model 0x" << nModel << " has click rules but no rows";
    }
  }
}

// The table of the frame: for each click, the box shown, the refresh and
// whether the edited profile changed.
TEST_F(ClickRules, FrameCases) {
  const struct Case {
    const char* name;
    int nPage, nVariant1, nLanguage;
    void (*click)(ClickRuleTestHost&);
    int nBoxes, nRefreshes;
    bool bChanged;
  } cases[] = {
      {"help click", 5, 3, 0, [](ClickRuleTestHost& t) { t.ClickHelp(kVoxPhone); }, 1, 0, false},
      {"help click on another page", 4, 3, 0, [](ClickRuleTestHost& t) { t.ClickHelp(kVoxPhone); }, 0, 0, false},
      {"check click on another page", 4, 3, 0, [](ClickRuleTestHost& t) { t.Toggle(kVoxPhone); }, 0, 0, false},
      {"label column", 5, 3, 0, [](ClickRuleTestHost& t) { t.Click(t.Center(t.Label(kVoxPhone, 1))); }, 0, 0, false},
      {"check click", 5, 3, 0, [](ClickRuleTestHost& t) { t.Toggle(kVoxPhone); }, 0, 1, true},
      {"chosen half: no toggle, the rule runs", 5, 3, 0,
       [](ClickRuleTestHost& t) { t.ClickChosenHalf(kVoxPhone); }, 0, 1, false},
      {"greyed cell: no toggle, the rule runs", 5, 3, 0,
       [](ClickRuleTestHost& t) {
         t.m_grid.SetCellDisabled(kVoxPhone, 2, 1);
         t.Click(t.Center(t.Label(kVoxPhone, 2)));
       },
       0, 1, false},
      {"choice row in column 2: skipped", 5, 3, 0,
       [](ClickRuleTestHost& t) { t.Click(t.Center(t.Label(kLanguage, 2))); }, 0, 0, false},
      {"help below the rows", 5, 3, 0, [](ClickRuleTestHost& t) { t.ClickBelowRows(0); }, 0, 0, false},
      {"column 2 below the rows: a change without a rule", 5, 3, 0,
       [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 0, 1, false},
      {"column 2 below the rows, row range guard: skipped", 5, 4, 0,
       [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 0, 0, false},
      {"help without a rule, refresh and leave", 5, 4, 0, [](ClickRuleTestHost& t) { t.ClickHelp(kVoxPhone); },
       0, 1, false},
      {"no check leaf", 5, 6, 0, [](ClickRuleTestHost& t) { t.Toggle(kVoxPhone); }, 0, 0, false},
      {"no check leaf, below the rows", 5, 6, 0, [](ClickRuleTestHost& t) { t.ClickBelowRows(2); }, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.m_nPage = c.nPage;
    h.m_context.nHidVariant1 = c.nVariant1;
    h.m_context.nLanguage = c.nLanguage;
    h.Connect(0x4023, 1, 0);
    h.m_boxes.clear();
    h.m_nRefreshes = 0;
    const CDeviceProfile before = h.m_edited;
    c.click(h);
    EXPECT_EQ(static_cast<int>(h.m_boxes.size()), c.nBoxes);
    EXPECT_EQ(h.m_nRefreshes, c.nRefreshes);
    EXPECT_EQ(before.IsModified(h.m_edited, false) != 0, c.bChanged);
  }
}

TEST_F(ClickRules, ModelsWithoutRulesOrWithoutEntryGetTheGridsOwnHandlingOnly) {
  for (int nModel : {0x6322, 0x4D06}) {
    SCOPED_TRACE(nModel);
    h.Connect(nModel, 1, 0);
    h.m_nRefreshes = 0;
    if (h.m_grid.GetItemCount() > 0) {
      h.ClickHelp(0);
      h.Toggle(0);
      EXPECT_EQ(h.Check(0)->GetCheck(), 0);  // the grid's own handling still toggles
    }
    h.ClickBelowRows(2);
    EXPECT_TRUE(h.m_boxes.empty());
    EXPECT_EQ(h.m_nRefreshes, 0);
    EXPECT_FALSE(h.m_device.IsModified(h.m_edited, false));
  }
}

// --- help boxes ---

TEST_F(ClickRules, HelpBoxesTakeTheirTextSizeAndArgumentsFromTheRule) {
  const struct {
    int nRow, nLanguage;
    SettingHelp help;
    int cy;
    std::string text;
  } boxes[] = {
      {kVoxPhone, LANG_ENGLISH, H::VoxPhone, 150, SettingHelpText(H::VoxPhone, LANG_ENGLISH, {})},
      {kHdVoice, LANG_ENGLISH, H::HdVoice, 161, SettingHelpText(H::HdVoice, LANG_ENGLISH, {})},
      // The label fills the slot only where the language's text has one.
      {kHdIntercom, LANG_ENGLISH, H::HdIntercom, 160, SettingHelpText(H::HdIntercom, LANG_ENGLISH, {})},
      {kHdIntercom, LANG_JAPANESE, H::HdIntercom, 160,
       FormatText(SettingHelpText(H::HdIntercom, LANG_JAPANESE, {}),
                  {LookupText(TextId::SettingHdIntercom, LANG_JAPANESE)})},
      {kLanguage, LANG_GERMAN, H::MotionSensorSensitivity, 170,
       FormatText(SettingHelpText(H::MotionSensorSensitivity, LANG_GERMAN, {}), {GetModelName(0x4023, 0)})},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.nRow);
    h.m_context.nLanguage = b.nLanguage;
    h.m_boxes.clear();
    h.ClickHelp(b.nRow);
    ASSERT_EQ(h.m_boxes.size(), 1u);
    EXPECT_EQ(h.m_boxes[0].help, b.help);
    EXPECT_EQ(h.m_boxes[0].cx, 520);
    EXPECT_EQ(h.m_boxes[0].cy, b.cy);
    EXPECT_EQ(h.m_boxes[0].text, b.text);
    EXPECT_EQ(h.m_boxes[0].ok, GetStrOk(b.nLanguage));
  }
  // The German pattern has its slot, and the box shows it filled.
  EXPECT_NE(SettingHelpText(H::MotionSensorSensitivity, LANG_GERMAN, {}).find("%s"), std::string::npos);
  EXPECT_EQ(h.m_boxes[0].text.find("%s"), std::string::npos);
  EXPECT_EQ(h.m_nRefreshes, 0);
}

TEST_F(ClickRules, TheEqualizerPairFollowsTheEditedSpeakers) {
  for (const auto& [nSpeakers, help] : {std::pair{9, H::EqualizerPresets}, std::pair{8, H::EqualizerBands}}) {
    h.m_edited.m_nBasicSetting[4] = nSpeakers;
    h.m_boxes.clear();
    h.ClickHelp(kVoicePrompt);
    ASSERT_EQ(h.m_boxes.size(), 1u);
    EXPECT_EQ(h.m_boxes[0].help, help);
    EXPECT_EQ(h.m_boxes[0].cy, 310);
  }
}

TEST_F(ClickRules, KoreanHasItsOwnOkCaption) {
  h.m_context.nLanguage = LANG_KOREAN;
  h.ClickHelp(kVoxPhone);
  ASSERT_EQ(h.m_boxes.size(), 1u);
  EXPECT_EQ(h.m_boxes[0].ok, GetStrOk(LANG_KOREAN));
  EXPECT_NE(h.m_boxes[0].ok, GetStrOk(LANG_ENGLISH));
}

// --- check effects ---

TEST_F(ClickRules, ACheckWritesTheClickedStateAndItsDependants) {
  ASSERT_EQ(h.Check(kVoxPhone)->GetCheck(), 1);
  h.Toggle(kVoxPhone);  // now unchecked: the member stores 1
  EXPECT_EQ(h.Check(kVoxPhone)->GetCheck(), 0);
  EXPECT_EQ(h.m_edited.m_nHandsfreeVox, 1);
  EXPECT_FALSE(h.Greyed(kHdIntercom));
  EXPECT_EQ(h.Check(kVoicePrompt)->GetCheck(), 1);  // the opposite of its "0"
  EXPECT_EQ(h.m_grid.GetItemText(kVoicePrompt, 2), "1");

  h.Toggle(kVoxPhone);  // checked again
  EXPECT_EQ(h.m_edited.m_nHandsfreeVox, 0);
  EXPECT_TRUE(h.Greyed(kHdIntercom));
  EXPECT_EQ(h.Check(kVoicePrompt)->GetCheck(), 0);
  EXPECT_EQ(h.m_nRefreshes, 2);
}

TEST_F(ClickRules, AWordBitKeepsEveryOtherBitAndTheUpperHalf) {
  const int nBefore = h.m_edited.m_nBasicSetting[1];
  const CCellCheckBox* pHdIntercom = h.Check(kHdIntercom);
  int nRepaints = h.m_window.m_nInvalidations;
  h.Toggle(kHdVoice);  // unchecked: bit 13 := 0 as it was; the otherwise branch repaints
  EXPECT_EQ(h.m_edited.m_nBasicSetting[1], nBefore);
  EXPECT_EQ(h.Check(kHdIntercom), pHdIntercom);
  EXPECT_GT(h.m_window.m_nInvalidations, nRepaints);

  h.Toggle(kHdVoice);  // checked: bit 13 := 1, the HD intercom row rebuilt
  EXPECT_EQ(h.m_edited.m_nBasicSetting[1], nBefore | (1 << 13));
  CCellCheckBox* pRebuilt = h.Check(kHdIntercom);
  ASSERT_NE(pRebuilt, nullptr);
  EXPECT_EQ(pRebuilt->GetCheck(), 1);
  EXPECT_TRUE(h.Greyed(kHdIntercom));
  EXPECT_EQ(pRebuilt->GetOnCaption(), GetStrEnable(LANG_ENGLISH));
  EXPECT_EQ(pRebuilt->GetOffCaption(), GetStrDisable(LANG_ENGLISH));
  EXPECT_EQ(h.m_grid.GetItemText(kHdIntercom, 1), LookupText(TextId::SettingHdIntercom, LANG_ENGLISH));
  EXPECT_EQ(h.m_grid.GetItemText(kHdIntercom, 2), "1");
}

TEST_F(ClickRules, EffectsAfterAGridRebuildActOnTheNewGridWithTheClickedState) {
  h.Toggle(kHdIntercom);  // unchecked: voice command := 1, grid rebuilt, VOX phone greyed
  EXPECT_EQ(h.m_nRebuilds, 1);
  EXPECT_EQ(h.m_edited.GetVoiceCommand(), 1);
  EXPECT_TRUE(h.Greyed(kVoxPhone));
  EXPECT_EQ(h.m_grid.m_pActiveCell, nullptr);  // the rebuilt grid has no active cell
  EXPECT_EQ(h.m_nRefreshes, 1);
}

TEST_F(ClickRules, UndoTakesTheClickBack) {
  h.Toggle(kVoicePrompt);
  EXPECT_EQ(h.m_edited.m_nVoicePrompt, 1);  // written with the state after the click
  EXPECT_EQ(h.Check(kVoicePrompt)->GetCheck(), 0);
  EXPECT_EQ(h.m_grid.GetItemText(kVoicePrompt, 2), "0");
}

// --- choices ---

TEST_F(ClickRules, AChoiceRunsItsRuleAndAlwaysRefreshes) {
  h.m_edited.m_nBasicSetting[4] = 9;  // the speakers that take the equalizer presets
  h.Choose(kLanguage, 2);
  EXPECT_EQ((h.m_edited.m_nBasicSetting[1] >> 4) & 0xF, 3);  // sel + 1
  EXPECT_EQ(static_cast<unsigned>(h.m_edited.m_nBasicSetting[1]) >> 16, 0xABCDu);
  EXPECT_FALSE(h.Greyed(kVoxPhone));
  CCellComboBox* pEqualizer = h.Choice(kHdVoice);
  ASSERT_NE(pEqualizer, nullptr);
  EXPECT_EQ(pEqualizer->GetOptions()[0], LookupText(TextId::EqMusicBalance, LANG_ENGLISH));
  EXPECT_EQ(pEqualizer->GetCurSel(), h.m_edited.GetAudioEqualizer3());
  EXPECT_EQ(h.m_grid.GetItemText(kHdVoice, 1), LookupText(TextId::SettingAudioEqualizer, LANG_ENGLISH));
  EXPECT_EQ(h.m_nRefreshes, 1);

  h.Choose(kLanguage, 0);
  EXPECT_EQ((h.m_edited.m_nBasicSetting[1] >> 4) & 0xF, 1);
  EXPECT_TRUE(h.Greyed(kVoxPhone));
  // Closing the list without a choice writes the current option again.
  h.m_edited.m_nBasicSetting[1] &= ~(0xF << 4);
  h.Choose(kLanguage, -1);
  EXPECT_EQ((h.m_edited.m_nBasicSetting[1] >> 4) & 0xF, 1);
  EXPECT_EQ(h.m_nRefreshes, 3);
}

TEST_F(ClickRules, AListClosedWithoutACurrentOptionWritesNothing) {
  h.m_grid.SetCell(kLanguage, 2, std::make_unique<CCellComboBox>(std::vector<std::string>{"a", "b"}), "");
  const CDeviceProfile before = h.m_edited;
  h.Choose(kLanguage, -1);
  EXPECT_EQ(h.Choice(kLanguage)->GetCurSel(), -1);
  EXPECT_FALSE(before.IsModified(h.m_edited, false));
  EXPECT_EQ(h.m_nRefreshes, 1);
}

TEST_F(ClickRules, PopUpNotificationsWithoutARuleOnlyRefresh) {
  // No active cell: nothing at all.
  h.m_grid.OnCellPopup(CPN_CLOSE, 0);
  EXPECT_EQ(h.m_nRefreshes, 0);
  // A choice cell outside column 2, and one of a model without rules.
  h.m_grid.SetCell(kVoxPhone, 1, std::make_unique<CCellComboBox>(std::vector<std::string>{"a", "b"}), "");
  h.Paint();
  h.Click(h.Center(h.Label(kVoxPhone, 1)));
  h.m_grid.OnCellPopup(CPN_SELECT, 1);
  EXPECT_EQ(h.m_nRefreshes, 1);
  h.Connect(0x6322, 1, 0);
  h.Choose(3, 1);
  EXPECT_EQ(h.m_nRefreshes, 2);
  EXPECT_FALSE(h.m_device.IsModified(h.m_edited, false));
}
