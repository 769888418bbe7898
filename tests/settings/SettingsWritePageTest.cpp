// The FM radio and speed-dial pages in the real main window, and the writes
// of all three settings pages from ACTION and from the save question: a
// headset recognised over HID (simulated) is edited, written, identified
// again; a device that fails, refuses or is another keeps the user informed
// and, where it can be written again, keeps the edits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <chrono>
#include <csignal>
#include <functional>

#include "app/CloseOnSignals.h"
#include "device/ProfileHelpers.h"
#include "device/SubPages.h"
#include "settings/SettingsPagesRules.h"
#include "settings/SettingsPagesTexts.h"
#include "settings/ui/SpinButtonCtrl.h"
#include "support/DialogFixture.h"
#include "support/FieldTip.h"
#include "support/MessageBoxWatcher.h"
#include "support/WindowEnd.h"
#include "support/sim/SimBlueCore.h"
#include "support/sim/SimHid.h"
#include "support/StatusLine.h"
#include "text/Format.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "transport/RecognitionTexts.h"

using testsupport::ClickCancel;
using testsupport::ClickOk;
using testsupport::DialogFixture;
using testsupport::MessageBoxWatcher;

namespace {

constexpr int kEurope = 4;
constexpr int kAmericas = 1;

// A headset of the configuration-word family: firmware 3.2, FM radio in
// Europe with three presets, two speed-dial numbers.
std::shared_ptr<sim::SimHidDevice> AddHeadsetTo(sim::SimBus& bus) {
  auto headset = bus.AddHidDevice(0x3310);
  sim::SimDeviceState& s = headset->State();
  s.version = {3, 2, 0, 0, 0, 0, 0, 0};
  s.config[0] = 0x0011;
  s.config[1] = 0x0022;
  s.fm = {0x66E9, 9000, 1, 8810, 0, 9500, 0, 0, 0, 0, 0, 0, 10800, 0, kEurope};
  s.speedDial = {"+4312345", "112", ""};
  return headset;
}

// Identifies the device (NEXT on the recognition page), then shows page
// nPage.
void RecogniseIn(CUpdaterDlg& dlg, int nModel, int nPage) {
  dlg.m_nDeviceTarget = nModel;
  dlg.GoToRecognitionPage(true, nullptr, 0);
  dlg.OnBnClickedNext();
  ASSERT_EQ(dlg.m_nPage, 3);
  ASSERT_EQ(dlg.m_bRecognized, 1);
  // The update page is busy until its server check has ended (no server).
  ASSERT_TRUE(testsupport::RunFirmwareServerCheck(dlg));
  dlg.GoToPage(nPage);
  ASSERT_EQ(dlg.m_nPage, nPage);
}

// A box the test answered, with what it showed.
struct SeenBox {
  std::string text;
  BoxSize size;
  bool bCancel = false;
};

class SettingsWrite : public ::testing::Test {
 protected:
  CUpdaterDlg& Dlg() { return m_fixture.Dlg(); }
  CDialogDeviceSettingSecond& Fm() { return Dlg().m_dlgDeviceSettingSecond; }
  CDialogDeviceSettingSpeedDial& SpeedDial() { return Dlg().m_dlgDeviceSettingSpeedDial; }
  std::string Status() { return testsupport::ShownStatus(Dlg()); }
  bool ActionEnabled() { return Dlg().m_btnAction->isEnabled(); }
  static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

  void SetUp() override {
    Dlg().m_dlgFirmwareUpdate.SetManualTimers(true);
    Dlg().m_dlgFirmwareRestore.SetManualTimers(true);
    m_fixture.RunStartTimer();
  }

  std::shared_ptr<sim::SimHidDevice> AddHeadset() { return AddHeadsetTo(m_bus); }
  void Recognise(int nModel, int nPage) { RecogniseIn(Dlg(), nModel, nPage); }

  // Answers every box (OK, or Cancel when bCancel) and records it.
  std::unique_ptr<MessageBoxWatcher> Answer(bool bCancel = false) {
    return std::make_unique<MessageBoxWatcher>([this, bCancel](CDialogMessageBox& box, int) {
      m_boxes.push_back({box.m_strText, box.m_sizeBox, box.m_bHasCancel != 0});
      if (bCancel && box.m_bHasCancel) ClickCancel(box);
      else ClickOk(box);
    });
  }

  // ACTION on the settings page writes its edits: no box, the page stays and
  // the status line is no failure.
  void ExpectSettingsWritten() {
    Dlg().UpdateUI();
    auto watcher = Answer();
    Dlg().OnBnClickedAction();
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text;
    EXPECT_EQ(Dlg().m_nPage, 5);
    EXPECT_EQ(Dlg().m_bStatusOk, 1) << Status();
  }

  // Types text into preset i's edit and leaves it with Return.
  void TypePreset(int i, const QString& text) {
    QLineEdit* edit = Fm().PresetEdit(i);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  sim::SimBus m_bus;
  DialogFixture m_fixture{m_bus.Layers()};
  std::vector<SeenBox> m_boxes;
};

// --- FM radio page ---

TEST_F(SettingsWrite, TheFmPageShowsTheDevicesRadio) {
  AddHeadset();
  Recognise(0x3310, 6);
  CDialogDeviceSettingSecond& p = Fm();
  EXPECT_EQ(p.m_comboRegion->currentIndex(), kEurope);
  EXPECT_EQ(p.m_comboRegion->currentText().toStdString(), "Europe");
  EXPECT_TRUE(p.m_comboRegion->isVisibleTo(&p));
  EXPECT_EQ(p.PresetEdit(0)->text().toStdString(), "88.1");
  EXPECT_EQ(p.PresetEdit(1)->text().toStdString(), "Empty");
  EXPECT_EQ(p.PresetEdit(2)->text().toStdString(), "95.0");
  EXPECT_EQ(p.PresetEdit(9)->text().toStdString(), "108.0");
  EXPECT_TRUE(p.PresetCheck(0)->isChecked() && !p.PresetCheck(1)->isChecked());
  EXPECT_TRUE(p.PresetEdit(0)->isEnabled() && p.PresetSpin(0)->isEnabled());
  EXPECT_FALSE(p.PresetEdit(1)->isEnabled() || p.PresetSpin(1)->isEnabled());
  EXPECT_TRUE(p.PresetCheck(9)->isVisibleTo(&p)) << "this model keeps ten presets";
  EXPECT_TRUE(p.m_btnDisableRds->isChecked() && !p.m_btnEnableRds->isChecked());
  EXPECT_EQ(p.m_stcRdsAf->text().toStdString(), "RDS AF (Alternative Frequencies)");
  EXPECT_FALSE(ActionEnabled()) << "nothing to save yet";
}

TEST_F(SettingsWrite, TypedPresetsAreCheckedWhenTheEditIsLeft) {
  AddHeadset();
  Recognise(0x3310, 6);
  const struct {
    const char* typed;
    int nRegion;
    const char* held;   // what the edit holds when it is left
    int nStored;        // the preset afterwards
    std::string box;    // the box of a text refused on leaving
    const char* shown;  // the edit afterwards
  } cases[] = {
      {"87.55", kEurope, "87.55", 8760, "", "87.6"},
      {"87.54", kEurope, "87.54", 8750, "", "87.5"},
      {"88.45", kEurope, "88.45", 8850, "", "88.5"},
      // On the way to a frequency, left there.
      {"10", kEurope, "10", 8810, "FM Radio preset should be between 87.5\u00A0MHz and 108.0\u00A0MHz. Enter valid value again.",
       "88.1"},
      {"88.0", kAmericas, "88.0", 8810, "FM Radio preset is not valid. Enter valid value again.", "88.1"},
      // Never in range: kept as typed, and refused on leaving with the
      // range box; the preset keeps what it had.
      {"76.0", kEurope, "76.0", 8810, "FM Radio preset should be between 87.5\u00A0MHz and 108.0\u00A0MHz. Enter valid value again.",
       "88.1"},
      {"120.5", kEurope, "120.5", 8810,
       "FM Radio preset should be between 87.5\u00A0MHz and 108.0\u00A0MHz. Enter valid value again.", "88.1"},
      // Letters are no part of a number: the digits stay as typed, never a
      // frequency made of some of them.
      {"12345678901234567890abc", kEurope, "12345678901234567890", 8810,
       "FM Radio preset should be between 87.5\u00A0MHz and 108.0\u00A0MHz. Enter valid value again.", "88.1"},
      {"FM", kEurope, "88.1", 8810, "", "88.1"},
  };
  auto watcher = Answer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Click(Fm().m_btnCancelChanges);
    if (c.nRegion != kEurope) {
      Fm().m_comboRegion->setCurrentIndex(c.nRegion);
      Fm().OnCbnSelchangeRegion();
      Fm().PresetCheck(0)->setChecked(true);
      Fm().OnPresetCheck(0);
      TypePreset(0, "88.1");  // on the Americas' grid
      ASSERT_EQ(Fm().m_profileEdited.m_nFmPreset[0], 8810);
    }
    m_boxes.clear();
    QLineEdit* edit = Fm().PresetEdit(0);
    edit->selectAll();
    QTest::keyClicks(edit, c.typed);
    EXPECT_EQ(edit->text().toStdString(), c.held);
    QTest::keyClick(edit, Qt::Key_Return);
    if (c.box.empty()) {
      EXPECT_TRUE(m_boxes.empty());
    } else {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, c.box);
      EXPECT_EQ(m_boxes[0].size.cx, 415);
    }
    EXPECT_EQ(Fm().m_profileEdited.m_nFmPreset[0], c.nStored);
    EXPECT_EQ(ActionEnabled(), c.nStored != 8810 || c.nRegion != kEurope);
    EXPECT_EQ(edit->text().toStdString(), c.shown);
  }
}

// As a preset is typed: SAVE follows a frequency as soon as there is one,
// a value out of range is named at the edit, and the decimal mark is the
// UI language's.
TEST_F(SettingsWrite, APresetIsTakenAsItIsTyped) {
  AddHeadset();
  Recognise(0x3310, 6);
  auto watcher = Answer();
  QLineEdit* edit = Fm().PresetEdit(0);
  edit->selectAll();
  QTest::keyClicks(edit, "100.5");
  EXPECT_EQ(Fm().m_profileEdited.m_nFmPreset[0], 10050);
  EXPECT_TRUE(ActionEnabled()) << "a frequency typed can be saved at once";
  EXPECT_EQ(edit->text().toStdString(), "100.5");
  // On the way to another one the preset keeps what it had before typing.
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text().toStdString(), "10");
  EXPECT_EQ(Fm().m_profileEdited.m_nFmPreset[0], 8810);
  EXPECT_FALSE(ActionEnabled());
  EXPECT_FALSE(QToolTip::isVisible()) << "10 can still become 100";

  // A digit that takes it out of range is kept, the field marked in the
  // warning colour and named beside it; the preset keeps what it had.
  const QColor base = edit->palette().color(QPalette::Base);
  QTest::keyClicks(edit, "9");
  EXPECT_EQ(edit->text().toStdString(), "109");
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(),
            "109\u00A0MHz is out of range. This region's presets lie between 87.5\u00A0MHz and 108.0\u00A0MHz.");
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0xFF, 0x8E, 0x00));
  EXPECT_EQ(Fm().m_profileEdited.m_nFmPreset[0], 8810);
  EXPECT_FALSE(ActionEnabled()) << "nothing the user typed can be saved";
  // Named at every key until it is corrected.
  QTest::keyClicks(edit, ".");
  EXPECT_EQ(edit->text().toStdString(), "109.");
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(),
            "109.\u00A0MHz is out of range. This region's presets lie between 87.5\u00A0MHz and 108.0\u00A0MHz.");
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text().toStdString(), "10");
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
  EXPECT_EQ(edit->palette().color(QPalette::Base), base);
  // So is what a deletion leaves out of range.
  QTest::keyClicks(edit, "7.9");
  EXPECT_EQ(Fm().m_profileEdited.m_nFmPreset[0], 10790);
  edit->setCursorPosition(1);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text().toStdString(), "07.9");
  EXPECT_EQ(QToolTip::text().toStdString(),
            "07.9\u00A0MHz is out of range. This region's presets lie between 87.5\u00A0MHz and 108.0\u00A0MHz.");
  EXPECT_EQ(Fm().m_profileEdited.m_nFmPreset[0], 8810);
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, FormatText(GetStrPresetRange(LANG_ENGLISH), {"87.5", "108.0"}));
  EXPECT_EQ(edit->text().toStdString(), "88.1");
  m_boxes.clear();

  // German writes "100,5"; a "." typed there is taken as its ",".
  Dlg().SetLanguage(LANG_GERMAN, 0);
  EXPECT_EQ(edit->text().toStdString(), "88,1");
  EXPECT_EQ(Fm().PresetEdit(9)->text().toStdString(), "108,0");
  edit->selectAll();
  QTest::keyClicks(edit, "101.7");
  EXPECT_EQ(edit->text().toStdString(), "101,7");
  EXPECT_EQ(Fm().m_profileEdited.m_nFmPreset[0], 10170);
  QTest::keyClicks(edit, "5");
  EXPECT_EQ(edit->text().toStdString(), "101,75");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text().toStdString(), "101,8");
  edit->selectAll();
  QTest::keyClicks(edit, "2");
  // (The tip's lines are broken to the page's width.)
  EXPECT_EQ(QToolTip::text().replace('\n', ' ').toStdString(),
            FormatText(GetStrPresetOutOfRange(LANG_GERMAN), {"2", "87,5", "108,0"}));
  edit->selectAll();
  QTest::keyClicks(edit, "1");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, FormatText(GetStrPresetRange(LANG_GERMAN), {"87,5", "108,0"}));
  Dlg().SetLanguage(LANG_ENGLISH, 0);
}

// What a field says about what was typed or pasted stands beside it in
// every language: just below the field, across its column, and within the
// page - never over the window's navigation or past its right edge.
TEST_F(SettingsWrite, TipsStandBesideTheirField) {
  AddHeadset();
  Recognise(0x3310, 6);
  Dlg().show();
  auto watcher = Answer();
  const auto expectBeside = [](QLineEdit* field, const std::string& context) {
    QWidget* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = testsupport::ShownTip()) != nullptr; }, 5000)) << context;
    EXPECT_EQ(testsupport::TipPlacementFault(tip->frameGeometry(), *field), "") << context;
  };
  for (int l = 0; l < kUiLanguageCount; ++l) {
    Dlg().SetLanguage(l, 0);
    Dlg().GoToPage(6);
    for (int i : {0, 1}) {
      const std::string context = UiLanguageCode(l) + std::string(i == 0 ? " left preset" : " right preset");
      if (!Fm().PresetCheck(i)->isChecked()) Click(Fm().PresetCheck(i));
      QLineEdit* edit = Fm().PresetEdit(i);
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, "120");
      expectBeside(edit, context);
      Click(Fm().m_btnCancelChanges);
    }
    Dlg().GoToPage(7);
    QLineEdit* number = SpeedDial().m_editNumber[0];
    number->setFocus();
    number->selectAll();
    QApplication::clipboard()->setText("+44 (0) 1234 567 890 1234 567");
    QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
    expectBeside(number, UiLanguageCode(l) + std::string(" speed dial"));
    Click(SpeedDial().m_btnCancelChanges);
  }
  Dlg().SetLanguage(LANG_ENGLISH, 0);
}

TEST_F(SettingsWrite, LeavingAPresetTakesItsTextAndSoDoesTheWrite) {
  auto headset = AddHeadset();
  Recognise(0x3310, 6);
  Dlg().show();
  QApplication::setActiveWindow(&Dlg());
  QLineEdit* edit = Fm().PresetEdit(0);
  edit->setFocus();
  ASSERT_TRUE(edit->hasFocus());
  edit->selectAll();
  QTest::keyClicks(edit, "99.95");
  EXPECT_EQ(Fm().m_profileEdited.m_nFmPreset[0], 10000) << "taken as typed";
  EXPECT_EQ(edit->text().toStdString(), "99.95") << "and shown as typed";
  Fm().PresetEdit(2)->setFocus();
  EXPECT_EQ(Fm().m_profileEdited.m_nFmPreset[0], 10000);
  EXPECT_EQ(edit->text().toStdString(), "100.0");

  // A text typed and not left yet goes with the write.
  QLineEdit* other = Fm().PresetEdit(2);
  other->selectAll();
  QTest::keyClicks(other, "101.7");
  Dlg().OnBnClickedAction();
  EXPECT_EQ(headset->State().fm[3], 10000);
  EXPECT_EQ(headset->State().fm[5], 10170);
}

TEST_F(SettingsWrite, SpinsChecksAndRegionOfTheFmPage) {
  AddHeadset();
  Recognise(0x3310, 6);
  CDialogDeviceSettingSecond& p = Fm();
  // Up from 108.0 MHz wraps to 87.5; down from there back to 108.0.
  Click(p.PresetSpin(9)->UpButton());
  EXPECT_EQ(p.m_profileEdited.m_nFmPreset[9], 8750);
  EXPECT_EQ(p.PresetEdit(9)->text().toStdString(), "87.5");
  Click(p.PresetSpin(9)->DownButton());
  EXPECT_EQ(p.m_profileEdited.m_nFmPreset[9], 10800);
  Click(p.PresetSpin(0)->UpButton());
  EXPECT_EQ(p.m_profileEdited.m_nFmPreset[0], 8820) << "one step is 100 kHz";

  // A preset ticked starts at the nearest ticked one below it.
  Click(p.PresetCheck(3));
  EXPECT_EQ(p.m_profileEdited.m_nFmPreset[3], 9500);
  EXPECT_TRUE(p.PresetEdit(3)->isEnabled());
  Click(p.PresetCheck(3));
  EXPECT_EQ(p.m_profileEdited.m_nFmPreset[3], 0);
  EXPECT_EQ(p.PresetEdit(3)->text().toStdString(), "Empty");
  EXPECT_FALSE(p.PresetEdit(3)->isEnabled());

  // Japan keeps what lies on its band.
  p.m_comboRegion->setCurrentIndex(5);
  p.OnCbnSelchangeRegion();
  EXPECT_EQ(p.m_profileEdited.m_nFmRegion, 5);
  EXPECT_EQ(p.m_profileEdited.m_nFmPreset[0], 8820);
  EXPECT_EQ(p.m_profileEdited.m_nFmPreset[2], 9500);
  EXPECT_EQ(p.m_profileEdited.m_nFmPreset[9], 0);
  EXPECT_FALSE(p.PresetCheck(9)->isChecked());

  Click(p.m_btnEnableRds);
  EXPECT_EQ(p.m_profileEdited.m_nFmRds, 1);
  EXPECT_TRUE(p.m_btnEnableRds->isChecked() && !p.m_btnDisableRds->isChecked());
  EXPECT_TRUE(ActionEnabled());

  Click(p.m_btnCancelChanges);
  EXPECT_EQ(p.m_profileEdited.m_nFmRegion, kEurope);
  EXPECT_EQ(p.PresetEdit(9)->text().toStdString(), "108.0");
  EXPECT_FALSE(ActionEnabled());
  Click(p.m_btnDefault);
  EXPECT_EQ(p.m_profileEdited.m_nFmPreset[0], 0);
  EXPECT_EQ(p.PresetEdit(0)->text().toStdString(), "Empty");
}

// A preset the device holds that its region cannot tune (off the raster,
// out of the band - as an erased word reads -, or under a region the page
// does not know) shows as empty and stays as the device holds it: showing
// it changes nothing, and a SAVE of another setting writes it back as it
// was. Ticked by the user, it starts on a frequency of the region.
TEST_F(SettingsWrite, FmPresetsAreKeptAsTheDeviceHoldsThem) {
  const struct {
    const char* name;
    int nPreset;     // the preset held (0 based)
    int nFrequency;  // what it holds
    int nRegion;
  } cases[] = {
      {"off the raster", 0, 8815, kEurope},
      {"an erased word", 2, 0xFFFF, kEurope},
      {"a region the page does not know", 0, 8810, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto headset = AddHeadset();
    sim::SimDeviceState& s = headset->State();
    s.fm[std::size_t(3 + c.nPreset)] = uint16_t(c.nFrequency);
    s.fm[14] = uint16_t(c.nRegion);
    const auto held = s.fm;
    Recognise(0x3310, 6);
    CDialogDeviceSettingSecond& p = Fm();
    EXPECT_EQ(p.PresetEdit(c.nPreset)->text().toStdString(), "Empty");
    EXPECT_FALSE(p.PresetCheck(c.nPreset)->isChecked());
    EXPECT_FALSE(p.PresetEdit(c.nPreset)->isEnabled());
    EXPECT_EQ(p.m_profileEdited.m_nFmPreset[std::size_t(c.nPreset)], c.nFrequency);
    EXPECT_FALSE(p.IsFmChanged()) << "nothing done, nothing changed";
    EXPECT_FALSE(ActionEnabled());

    Click(p.m_btnEnableRds);
    ASSERT_TRUE(ActionEnabled());
    Dlg().OnBnClickedAction();
    EXPECT_EQ(Dlg().m_bStatusOk, 1) << Status();
    auto written = held;
    written[13] = 1;
    EXPECT_EQ(headset->State().fm, written) << "the presets as the device held them";
    EXPECT_FALSE(ActionEnabled());

    if (c.nRegion == kEurope) {
      Click(p.PresetCheck(c.nPreset));
      const int nTicked = p.m_profileEdited.m_nFmPreset[std::size_t(c.nPreset)];
      EXPECT_EQ(CheckFmFrequency(kEurope, nTicked), kFmFrequencyValid) << nTicked;
      EXPECT_EQ(p.PresetEdit(c.nPreset)->text().toStdString(), FormatFmFrequency(nTicked, '.'));
      Click(p.m_btnCancelChanges);
      EXPECT_EQ(p.PresetEdit(c.nPreset)->text().toStdString(), "Empty");
      EXPECT_FALSE(ActionEnabled());
    }
    headset->Unplug();
  }
}

TEST_F(SettingsWrite, WhatTheFmPageShowsFollowsTheModel) {
  CDialogDeviceSettingSecond& p = Fm();
  // Six presets: the rows of presets 7 to 10 are hidden, and come back for
  // a model with ten.
  testsupport::ReachPage(Dlg(), 6, 0x6010);
  EXPECT_FALSE(p.PresetCheck(6)->isVisibleTo(&p));
  EXPECT_FALSE(p.PresetEdit(9)->isVisibleTo(&p));
  EXPECT_TRUE(p.PresetEdit(5)->isVisibleTo(&p));
  testsupport::ReachPage(Dlg(), 6, 0x3310);
  EXPECT_TRUE(p.PresetCheck(6)->isVisibleTo(&p));
  EXPECT_TRUE(p.PresetSpin(9)->isVisibleTo(&p));
  // A model whose region is fixed shows no region.
  testsupport::ReachPage(Dlg(), 6, 0x3128);
  EXPECT_FALSE(p.m_comboRegion->isVisibleTo(&p));
  EXPECT_FALSE(p.m_stcRegion->isVisibleTo(&p));
  // A model without FM data gets the device settings page.
  testsupport::ReachPage(Dlg(), 6, 0x4D10);
  EXPECT_EQ(Dlg().m_nPage, 5);
  EXPECT_TRUE(Dlg().m_dlgDeviceSetting.isVisibleTo(&Dlg()));
}

TEST_F(SettingsWrite, ABusyWindowGreysTheFmPageAndIgnoresIt) {
  AddHeadset();
  Recognise(0x3310, 6);
  CDialogDeviceSettingSecond& p = Fm();
  Dlg().m_bBusy = 1;
  p.RefreshFmTexts();
  EXPECT_FALSE(p.m_comboRegion->isEnabled() || p.PresetCheck(0)->isEnabled() || p.PresetEdit(0)->isEnabled());
  EXPECT_FALSE(p.m_btnEnableRds->isEnabled() || p.m_btnHelpRds->isEnabled());
  p.OnBnClickedDefault();
  p.OnBnClickedEnableRds();
  EXPECT_EQ(p.m_profileEdited.m_nFmPreset[0], 8810);
  EXPECT_EQ(p.m_profileEdited.m_nFmRds, 0);
  Dlg().m_bBusy = 0;
  p.RefreshFmTexts();
  EXPECT_TRUE(p.PresetEdit(0)->isEnabled());
  EXPECT_FALSE(p.PresetEdit(1)->isEnabled()) << "an empty preset's edit stays off";
}

TEST_F(SettingsWrite, TheRdsHelpBox) {
  AddHeadset();
  Recognise(0x3310, 6);
  auto watcher = Answer();
  Click(Fm().m_btnHelpRds);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, GetStrHelpRdsAf(LANG_ENGLISH));
  EXPECT_EQ(m_boxes[0].size.cx, 540);
  EXPECT_EQ(m_boxes[0].size.cy, 195);
}

// --- speed-dial page ---

TEST_F(SettingsWrite, SpeedDialNumbersKeepToTheirAlphabetAndLength) {
  AddHeadset();
  Recognise(0x3310, 7);
  CDialogDeviceSettingSpeedDial& p = SpeedDial();
  EXPECT_EQ(p.m_stcNumber[1]->text().toStdString(), "Speed Dial 2");
  EXPECT_EQ(p.m_editNumber[0]->text().toStdString(), "+4312345");
  QLineEdit* edit = p.m_editNumber[2];

  QTest::keyClicks(edit, "123a");
  EXPECT_EQ(edit->text().toStdString(), "123");
  EXPECT_EQ(edit->cursorPosition(), 3);
  EXPECT_EQ(p.m_profileEdited.m_strSpeedDial[2], "123");
  EXPECT_TRUE(ActionEnabled());

  // A typed letter in the middle leaves the caret where it was typed.
  edit->setCursorPosition(1);
  QTest::keyClicks(edit, "x");
  EXPECT_EQ(edit->text().toStdString(), "123");
  EXPECT_EQ(edit->cursorPosition(), 1);

  // A pasted number keeps its plus sign and digits.
  edit->clear();
  edit->insert("+1 (555) 123-4567");
  EXPECT_EQ(edit->text().toStdString(), "+15551234567");
  EXPECT_EQ(edit->cursorPosition(), 12);

  // A 21st digit is cut; so is a long paste, after its filtering.
  edit->setText("12345678901234567890");
  QTest::keyClicks(edit, "1");
  EXPECT_EQ(p.m_profileEdited.m_strSpeedDial[2], "12345678901234567890");
  edit->clear();
  edit->insert("+44 (0) 20 7946 0958 ext 123");
  EXPECT_EQ(edit->text().toStdString(), "+4402079460958123");
  edit->insert("99999");
  EXPECT_EQ(edit->text().toStdString(), "+4402079460958123999");

  // Back to the device's number: nothing to save.
  edit->clear();
  EXPECT_FALSE(p.IsSpeedDialChanged());
  EXPECT_FALSE(ActionEnabled());

  Click(p.m_btnDefault);
  EXPECT_EQ(p.m_profileEdited.m_strSpeedDial, (std::array<std::string, 3>{"", "", ""}));
  EXPECT_EQ(p.m_editNumber[0]->text().toStdString(), "");
  Click(p.m_btnCancelChanges);
  EXPECT_EQ(p.m_editNumber[0]->text().toStdString(), "+4312345");

  // DEFAULT does nothing while the device is written to; the numbers are
  // greyed.
  Dlg().m_bBusy = 1;
  p.RefreshSpeedDialTexts();
  EXPECT_FALSE(p.m_editNumber[0]->isEnabled());
  Click(p.m_btnDefault);
  EXPECT_EQ(p.m_profileEdited.m_strSpeedDial[0], "+4312345");
  Dlg().m_bBusy = 0;
}

// The numbers a device holds are shown and kept as it holds them ("*31#"
// withholds the caller's id, then "+" dials abroad): showing them changes
// nothing, a SAVE of another number writes them back word for word, and the
// same number typed keeps its "+". A character no typed number may hold
// stays until the user edits that field; the edit that drops it says so at
// the field, as a paste that loses characters does.
TEST_F(SettingsWrite, TheDevicesNumbersAreKeptAsItHoldsThem) {
  const std::array<std::string, 3> kHeld = {"*31#+4312345", "#31#+4917012", ""};
  const struct {
    const char* name;
    int nModel;
    std::array<std::string, 3> held;
  } cases[] = {
      {"a headset over HID", 0x3310, kHeld},
      {"a headset through its chip", 0x4D15, kHeld},
      {"a number with a pause in it", 0x3310, {"0800 123,5", "+43+1", ""}},
      {"a number written with blanks, brackets and a hyphen", 0x4D15, {"+49 (89) 123-4", "+43+1", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<sim::SimHidDevice> hid;
    std::shared_ptr<sim::SimBlueCoreDevice> chip;
    std::array<std::vector<uint16_t>, 3> chipWords;
    if (c.nModel == 0x4D15) {
      chip = m_bus.AddBlueCoreDevice(0x4D15);
      for (int i = 0; i < 3; ++i) {
        std::vector<uint16_t> words(kTextWordCount, 0);
        TextToWords(words, c.held[std::size_t(i)]);
        chip->SetKey(uint16_t(0x2280 + i), words);
        chipWords[std::size_t(i)] = *chip->Key(uint16_t(0x2280 + i));
      }
    } else {
      hid = AddHeadset();
      hid->State().speedDial = c.held;
    }
    Recognise(c.nModel, 7);
    CDialogDeviceSettingSpeedDial& p = SpeedDial();
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(p.m_editNumber[std::size_t(i)]->text().toStdString(), c.held[std::size_t(i)]) << "shown as held";
    }
    EXPECT_FALSE(p.IsSpeedDialChanged()) << "nothing typed, nothing changed";
    EXPECT_FALSE(ActionEnabled());
    Click(p.m_btnDefault);
    Click(p.m_btnCancelChanges);
    EXPECT_EQ(p.m_profileEdited.m_strSpeedDial, c.held) << "CANCEL puts back what the device holds";
    EXPECT_FALSE(ActionEnabled());

    QTest::keyClicks(p.m_editNumber[2], "*31#+4930123");
    EXPECT_EQ(p.m_editNumber[2]->text().toStdString(), "*31#+4930123") << "typed, the number keeps its +";
    ASSERT_TRUE(ActionEnabled());
    Dlg().OnBnClickedAction();
    EXPECT_EQ(Dlg().m_bStatusOk, 1) << Status();
    std::array<std::string, 3> written = c.held;
    written[2] = "*31#+4930123";
    if (chip) {
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(chip->Key(uint16_t(0x2280 + i)), chipWords[std::size_t(i)]) << "the other numbers as they were";
      }
      std::vector<uint16_t> third(kTextWordCount, 0);
      TextToWords(third, written[2]);
      EXPECT_EQ(chip->Key(0x2282), third);
    } else {
      EXPECT_EQ(hid->State().speedDial, written) << "the other numbers as they were";
    }
    EXPECT_EQ(Dlg().m_deviceProfile.m_strSpeedDial, written) << "read back";
    EXPECT_FALSE(ActionEnabled());

    // Once the user edits a field, it follows the rule of a typed number,
    // and what that leaves out of the device's number is said at the first
    // key.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    QLineEdit* first = p.m_editNumber[0];
    first->end(false);
    QTest::keyClicks(first, "9");
    std::string kept;
    for (char ch : c.held[0] + "9") {
      if (std::string_view("0123456789#*+").find(ch) != std::string_view::npos) kept += ch;
    }
    EXPECT_EQ(first->text().toStdString(), kept);
    const bool bDropped = kept != c.held[0] + "9";
    EXPECT_EQ(QToolTip::isVisible(), bDropped);
    if (bDropped) {
      EXPECT_EQ(QToolTip::text().toStdString(), GetStrSpeedDialPasteFiltered(LANG_ENGLISH));
    }
    Click(p.m_btnCancelChanges);
    if (hid) hid->Unplug();
    if (chip) chip->Unplug();
  }
}

// A paste that loses characters says so at the number; the number keeps
// what a phone number may hold and the device receives it.
TEST_F(SettingsWrite, SpeedDialSaysWhenAPasteLostCharacters) {
  auto headset = AddHeadset();
  Recognise(0x3310, 7);
  QLineEdit* edit = SpeedDial().m_editNumber[2];
  auto paste = [&](const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  };
  const std::string filtered = GetStrSpeedDialPasteFiltered(LANG_ENGLISH);
  const std::string cut = FormatText(GetStrSpeedDialPasteCut(LANG_ENGLISH), {"20"});

  paste(QString(40, '7'));
  EXPECT_EQ(edit->text().toStdString(), std::string(20, '7'));
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), cut);

  edit->clear();
  paste("abc 1-2(3)#*+x");
  EXPECT_EQ(edit->text().toStdString(), "123#*+") << "a + after digits kept";
  EXPECT_EQ(edit->cursorPosition(), 6);
  EXPECT_EQ(QToolTip::text().toStdString(), filtered);

  // A clean paste says nothing.
  QToolTip::hideText();
  ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
  paste("99");
  EXPECT_EQ(edit->text().toStdString(), "123#*+99");
  EXPECT_FALSE(QToolTip::isVisible());

  edit->clear();
  paste("+44 (0) 1234 567 890 1234 567");
  EXPECT_EQ(edit->text().toStdString(), "+4401234567890123456");
  EXPECT_EQ(QToolTip::text().toStdString(), filtered + "\n" + cut);

  Dlg().OnBnClickedAction();
  EXPECT_EQ(headset->State().speedDial[2], "+4401234567890123456");
}

// Characters beyond ASCII whose low byte is a digit, '#', '*' or '+' are no
// digits: typed or pasted, they are dropped like letters, and the device
// receives the number without them.
TEST_F(SettingsWrite, SpeedDialDropsCharactersThatOnlyEndLikeDigits) {
  auto headset = AddHeadset();
  Recognise(0x3310, 7);
  QLineEdit* edit = SpeedDial().m_editNumber[2];
  // U+0130 and U+0139 end in '0' and '9', U+0123 in '#', U+012A in '*',
  // U+012B in '+'.
  for (QChar c : QString::fromUtf16(u"1\u01302\u01233\u012A4\u012B5\u0139")) {
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  EXPECT_EQ(edit->text().toStdString(), "12345");
  EXPECT_EQ(edit->cursorPosition(), 5);
  // Pasted: U+1F130 is sent as D83C DD30, whose second half ends in '0';
  // U+FF23 ends in '#'.
  edit->insert(QString::fromUtf16(u"6\U0001F1307\uFF23"));
  EXPECT_EQ(edit->text().toStdString(), "1234567");
  EXPECT_EQ(edit->cursorPosition(), 7);
  EXPECT_EQ(SpeedDial().m_profileEdited.m_strSpeedDial[2], "1234567");

  Dlg().OnBnClickedAction();
  EXPECT_EQ(headset->State().speedDial[2], "1234567");
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
  EXPECT_EQ(SpeedDial().m_editNumber[2]->text().toStdString(), "1234567") << "as read back from the device";
}

// --- writes ---

TEST_F(SettingsWrite, ActionWritesEachPageAndIdentifiesTheDeviceAgain) {
  auto headset = AddHeadset();
  Recognise(0x3310, 6);

  // FM radio: an empty preset ticked and typed, RDS on.
  Click(Fm().PresetCheck(1));
  TypePreset(1, "91.2");
  Click(Fm().m_btnEnableRds);
  ASSERT_TRUE(ActionEnabled());
  Dlg().OnBnClickedAction();
  EXPECT_EQ(headset->State().fm[4], 9120);
  EXPECT_EQ(headset->State().fm[13], 1);
  EXPECT_EQ(Dlg().m_nPage, 6) << "identified again, back on the page";
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nFmPreset[1], 9120) << "read back from the device";
  EXPECT_EQ(Fm().PresetEdit(1)->text().toStdString(), "91.2");
  EXPECT_FALSE(ActionEnabled());
  EXPECT_EQ(Dlg().m_bStatusOk, 1);

  // Speed dial.
  Dlg().GoToPage(7);
  QTest::keyClicks(SpeedDial().m_editNumber[2], "*99#");
  Dlg().OnBnClickedAction();
  EXPECT_EQ(headset->State().speedDial[2], "*99#");
  EXPECT_EQ(Dlg().m_nPage, 7);
  EXPECT_EQ(SpeedDial().m_editNumber[2]->text().toStdString(), "*99#");

  // Device settings: the configuration words.
  Dlg().GoToPage(5);
  Dlg().m_dlgDeviceSetting.m_profileEdited.m_nBasicSetting[1] = 0x0123;
  Dlg().UpdateUI();
  Dlg().OnBnClickedAction();
  EXPECT_EQ(headset->State().config[1], 0x0123);
  EXPECT_EQ(Dlg().m_nPage, 5);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nBasicSetting[1], 0x0123);
}

TEST_F(SettingsWrite, YesInTheSaveQuestionWritesAndGoesOn) {
  auto headset = AddHeadset();
  Recognise(0x3310, 7);
  QTest::keyClicks(SpeedDial().m_editNumber[2], "5");
  auto watcher = Answer();
  Dlg().OnBnClickedRestore();
  ASSERT_GE(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, GetStrSaveChanges(LANG_ENGLISH));
  EXPECT_EQ(headset->State().speedDial[2], "5");
  EXPECT_EQ(Dlg().m_nPage, 4) << "the page the user was leaving for, after identification";
  EXPECT_EQ(Dlg().m_deviceProfile.m_strSpeedDial[2], "5");

  // When the write fails the page stays, and a later write stays there too.
  Dlg().m_dlgFirmwareRestore.OnTimer(CDialogFirmwareRestore::IDT_RESTORE_LOAD);  // no server: not busy
  ASSERT_EQ(Dlg().m_bBusy, 0);
  Dlg().GoToPage(7);
  QTest::keyClicks(SpeedDial().m_editNumber[2], "6");
  headset->InjectFaultOn(HIDCMD_SET_PARAM, -1, {sim::SimFaultKind::NoReply, 0});
  Dlg().OnBnClickedRestore();
  EXPECT_EQ(Dlg().m_nPage, 7);
  EXPECT_EQ(SpeedDial().m_profileEdited.m_strSpeedDial[2], "56");
  Dlg().OnBnClickedAction();
  EXPECT_EQ(headset->State().speedDial[2], "56");
  EXPECT_EQ(Dlg().m_nPage, 7);
}

// Both ways of saving end with the same status on each settings page: SAVE,
// and YES in the save question on the way to another page; edits made after
// a save take its success off the status line.
TEST_F(SettingsWrite, YesInTheSaveQuestionEndsWithTheStatusOfSave) {
  auto headset = AddHeadset();
  Recognise(0x3310, 5);
  // An edit of page nPage, different for each n; true once the device holds it.
  auto edit = [&](int nPage, int n) -> std::function<bool()> {
    switch (nPage) {
      case 5: {
        const int nWord = 0x0100 + n;
        Dlg().m_dlgDeviceSetting.m_profileEdited.m_nBasicSetting[1] = nWord;
        Dlg().UpdateUI();
        return [&headset, nWord] { return headset->State().config[1] == nWord; };
      }
      case 6: {
        const int nPreset = 9000 + 10 * n;
        TypePreset(0, QString::number(nPreset / 100.0, 'f', 1));
        return [&headset, nPreset] { return headset->State().fm[3] == nPreset; };
      }
      default: {
        const std::string number = std::to_string(n);
        SpeedDial().m_editNumber[2]->clear();
        QTest::keyClicks(SpeedDial().m_editNumber[2], QString::fromStdString(number));
        return [&headset, number] { return headset->State().speedDial[2] == number; };
      }
    }
  };
  for (int nPage : {5, 6, 7}) {
    SCOPED_TRACE(nPage);
    Dlg().GoToPage(nPage);
    ASSERT_EQ(Dlg().m_nPage, nPage);
    auto savedBySave = edit(nPage, 1);
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(savedBySave());
    const std::string afterSave = Status();
    EXPECT_EQ(afterSave, GetStrOperationSucceeded(nPage, 0, LANG_ENGLISH));

    // Edits made since wait to be saved: the line no longer says they are
    // saved, it is the page's guide again.
    auto savedByYes = edit(nPage, 2);
    EXPECT_EQ(Status(), GetStrPageGuide(nPage, Dlg().m_nUsbStatus, LANG_ENGLISH));
    EXPECT_EQ(Dlg().m_bStatusOk, 1);
    m_boxes.clear();
    auto watcher = Answer();
    Dlg().OnBnClickedUpdate();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, GetStrSaveChanges(LANG_ENGLISH));
    EXPECT_TRUE(savedByYes());
    EXPECT_EQ(Dlg().m_nPage, 3);
    EXPECT_EQ(Status(), afterSave);
    EXPECT_EQ(Dlg().m_bStatusOk, 1);
    // The update page is busy until its server check has ended (no server).
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(Dlg()));
  }
}

TEST_F(SettingsWrite, ADeviceThatFailsKeepsTheEditsForAnotherTry) {
  auto headset = AddHeadset();
  Recognise(0x3310, 6);
  Click(Fm().PresetCheck(1));
  TypePreset(1, "91.2");
  const struct {
    const char* name;
    uint8_t nCommand;
    sim::SimFault fault;
    std::string reason;
  } cases[] = {
      {"refused", HIDCMD_SET_PARAM, {sim::SimFaultKind::WrongStatus, 0x05}, GetStrDeviceRefusedSettings(LANG_ENGLISH)},
      {"silent", HIDCMD_SET_PARAM, {sim::SimFaultKind::NoReply, 0}, GetStrDeviceNoAnswer(LANG_ENGLISH)},
      // The program writes nothing to a device that refuses to tell its
      // firmware version: the device has refused no setting.
      {"its version refused", HIDCMD_GET_VERSION, {sim::SimFaultKind::WrongStatus, 0x05},
       GetStrDeviceNotConfirmed(LANG_ENGLISH)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_boxes.clear();
    headset->InjectFaultOn(c.nCommand, c.nCommand == HIDCMD_SET_PARAM ? HIDPARAM_FM : -1, c.fault);
    auto watcher = Answer();
    Dlg().OnBnClickedAction();
    const std::string failure = GetStrOperationFailed(6, 0, LANG_ENGLISH) + ". " + c.reason + ".";
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, failure);
    EXPECT_EQ(Status(), failure);
    EXPECT_EQ(Dlg().m_bStatusOk, 0);
    EXPECT_EQ(Dlg().m_nPage, 6);
    EXPECT_EQ(Dlg().m_bBusy, 0);
    EXPECT_EQ(Fm().m_profileEdited.m_nFmPreset[1], 9120) << "the edit is kept";
    EXPECT_EQ(Fm().PresetEdit(1)->text().toStdString(), "91.2");
    EXPECT_TRUE(ActionEnabled());
  }
  // The next try goes through, and the device is identified again.
  headset->State().fm[4] = 0;
  Dlg().OnBnClickedAction();
  EXPECT_EQ(Dlg().m_deviceProfile.m_nFmPreset[1], 9120);
  EXPECT_EQ(headset->State().fm[4], 9120);
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
}

TEST_F(SettingsWrite, AnotherDeviceIsNotWrittenAndTheUserStartsAgain) {
  auto headset = AddHeadset();
  Recognise(0x3310, 7);
  QTest::keyClicks(SpeedDial().m_editNumber[2], "5");
  headset->State().version[1] = 3;  // another firmware since recognition
  auto watcher = Answer();
  Dlg().OnBnClickedAction();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, GetStrDeviceNotSame(LANG_ENGLISH));
  EXPECT_EQ(m_boxes[0].size.cy, 165);
  EXPECT_EQ(headset->State().speedDial[2], "");
  EXPECT_EQ(Dlg().m_nPage, 1);
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(Status(), GetStrOperationFailed(7, 0, LANG_ENGLISH) + ". " + GetStrNotRecognizedDevice(LANG_ENGLISH) + ".");
}

// A chip headset pulled out while its settings are written is no longer the
// device recognised: the edits go and the user starts again, as for another
// device. One plugged back at once keeps them for another try.
TEST_F(SettingsWrite, AChipHeadsetPulledOutDuringTheWriteIsNotTheDeviceRecognised) {
  const struct {
    const char* name;
    sim::SimPsFault fault;
    bool bGone;
  } cases[] = {
      {"pulled out", sim::SimPsFault::kGone, true},
      {"pulled out and plugged back", sim::SimPsFault::kGoneAndBack, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_boxes.clear();
    auto headset = m_bus.AddBlueCoreDevice(0x4D10);
    Recognise(0x4D10, 5);
    Dlg().m_dlgDeviceSetting.m_profileEdited.m_nIntercomVox = 1;
    headset->FailRequestsAfter(3, c.fault);  // the model and both version keys read, the key written
    auto watcher = Answer();
    Dlg().OnBnClickedAction();
    ASSERT_EQ(m_boxes.size(), 1u) << Status();
    EXPECT_TRUE(headset->Writes().empty());
    EXPECT_EQ(Dlg().m_bStatusOk, 0);
    if (c.bGone) {
      EXPECT_EQ(m_boxes[0].text, GetStrDeviceNotSame(LANG_ENGLISH));
      EXPECT_EQ(Dlg().m_nPage, 1);
      EXPECT_EQ(Status(),
                GetStrOperationFailed(5, 0, LANG_ENGLISH) + ". " + GetStrNotRecognizedDevice(LANG_ENGLISH) + ".");
    } else {
      const std::string failure =
          GetStrOperationFailed(5, 0, LANG_ENGLISH) + ". " + GetStrDeviceNoAnswer(LANG_ENGLISH) + ".";
      EXPECT_EQ(m_boxes[0].text, failure);
      EXPECT_EQ(Dlg().m_nPage, 5);
      EXPECT_EQ(Dlg().m_dlgDeviceSetting.m_profileEdited.m_nIntercomVox, 1) << "the edit is kept";
    }
    // Edits still on the page are dropped before the next unit is recognised.
    if (Dlg().m_nPage == 5) Click(Dlg().m_dlgDeviceSetting.m_btnCancelChanges);
    headset->Unplug();
  }
}

// A SAVE is judged by the write. A chip headset recognised alone, another
// unit of its model plugged in since (listed after it, or before it): the
// settings or FM page's SAVE writes the recognised unit, and the line says
// so first, whatever the identification after it then meets. That is said
// below the save in words that do not deny it - never "Not the recognized
// device" of the unit that took the write - and the unit stays recognised
// on its page, without a box, the other unit untouched.
TEST_F(SettingsWrite, AChipSaveBesideAnotherUnitPluggedInSinceIsSaidSaved) {
  constexpr int kModel = 0x4D15;
  for (const int nPage : {5, 6}) {
    for (const bool bOtherFirst : {false, true}) {
      SCOPED_TRACE(std::string(nPage == 5 ? "settings" : "FM") + " page, the other unit listed " +
                   (bOtherFirst ? "first" : "after it"));
      m_boxes.clear();
      auto unit = m_bus.AddBlueCoreDevice(kModel);
      Recognise(kModel, nPage);
      const std::string address = Dlg().m_recognisedUnit.Address();
      ASSERT_FALSE(address.empty());
      auto other = m_bus.AddBlueCoreDevice(kModel);
      if (bOtherFirst) {
        m_bus.Dfu().Remove(unit);
        m_bus.Dfu().Add(unit);
      }
      if (nPage == 5) {
        Dlg().m_dlgDeviceSetting.m_profileEdited.m_nEdrOff = 1 - Dlg().m_deviceProfile.m_nEdrOff;
      } else {
        Click(Fm().PresetCheck(1));
        TypePreset(1, "91.2");
      }
      Dlg().UpdateUI();
      ASSERT_TRUE(ActionEnabled());
      std::vector<OperationOutcome> told;
      QObject watch;
      QObject::connect(&Dlg(), &CUpdaterDlg::OperationEnded, &watch,
                       [&](const OperationOutcome& o) { told.push_back(o); });
      auto watcher = Answer();
      Dlg().OnBnClickedAction();
      QCoreApplication::processEvents();  // nothing is posted to follow

      EXPECT_FALSE(unit->Writes().empty()) << "the recognised unit was not written";
      EXPECT_TRUE(other->Writes().empty()) << "the other unit was written";
      ASSERT_FALSE(told.empty());
      EXPECT_EQ(told[0].kind, OperationOutcome::Kind::kSucceeded) << "the write's own end";
      const std::string saved = GetStrOperationSucceeded(nPage, 0, LANG_ENGLISH);
      EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH].rfind(saved, 0), 0u) << Status();
      EXPECT_EQ(Status().find(GetStrNotRecognizedDevice(LANG_ENGLISH)), std::string::npos) << Status();
      EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text;
      EXPECT_EQ(Dlg().m_nPage, nPage);
      EXPECT_EQ(Dlg().m_bRecognized, 1);
      EXPECT_EQ(Dlg().m_recognisedUnit.Address(), address);
      EXPECT_NE(Dlg().m_staticTitle->text().toStdString(), g_strNoDevice[LANG_ENGLISH]);
      EXPECT_TRUE(Dlg().m_btnUpdate->isEnabled()) << "the steps greyed";
      EXPECT_FALSE(ActionEnabled()) << "the page holds edits the unit did not take";
      // The identification after the write finds the unit by its address
      // beside the other one: nothing is said below the save.
      EXPECT_EQ(Status(), saved);
      EXPECT_EQ(Dlg().m_bStatusOk, 1);
      EXPECT_EQ(told.size(), 1u) << "the identification after the write told the operation again";

      Dlg().GoToWelcomePage();
      m_bus.Dfu().Remove(unit);
      m_bus.Dfu().Remove(other);
      unit->Unplug();
      other->Unplug();
    }
  }
}

// A HID headset whose SAVE it took, and which then answers nothing to the
// identification after it: the line says saved, and below it that the
// device could not be recognised again; the identification tells that it
// failed, after the write told it succeeded. The unit stays recognised on
// its page with its settings as written, and nothing else connected is
// identified in its place.
TEST_F(SettingsWrite, AHidSaveWhoseIdentificationMeetsSilenceIsSaidSaved) {
  auto headset = AddHeadset();
  Recognise(0x3310, 7);
  QTest::keyClicks(SpeedDial().m_editNumber[2], "5");
  ASSERT_TRUE(ActionEnabled());
  int nExchanges = 0;
  Dlg().SetExchangeObserver([&] {
    if (++nExchanges == 2) headset->FallSilentAfter(0);  // the identification after the write
  });
  std::vector<OperationOutcome> told;
  std::vector<std::string> shownAtTheTell;
  QObject watch;
  QObject::connect(&Dlg(), &CUpdaterDlg::OperationEnded, &watch, [&](const OperationOutcome& o) {
    told.push_back(o);
    shownAtTheTell.push_back(Status());
  });
  auto watcher = Answer();
  Dlg().OnBnClickedAction();
  QCoreApplication::processEvents();  // nothing is posted to follow
  Dlg().SetExchangeObserver({});
  ASSERT_GE(nExchanges, 2);
  ASSERT_FALSE(shownAtTheTell.empty());
  EXPECT_EQ(shownAtTheTell[0], GetStrOperationSucceeded(7, 0, LANG_ENGLISH)) << "the write's end says it saved";

  EXPECT_EQ(headset->State().speedDial[2], "5");
  const std::string line = Dlg().m_strStatus[LANG_ENGLISH];
  EXPECT_EQ(line.rfind(GetStrOperationSucceeded(7, 0, LANG_ENGLISH) + ".\n" + GetStrNotRecognisedAgain(LANG_ENGLISH), 0),
            0u)
      << line;
  EXPECT_EQ(Status(), line);
  EXPECT_EQ(Dlg().m_bStatusOk, 0) << "what the identification met is no success";
  // Told once, by the write: the identification after it tells nothing.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, OperationOutcome::Kind::kSucceeded);
  EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text;
  EXPECT_EQ(Dlg().m_nPage, 7);
  EXPECT_EQ(Dlg().m_bRecognized, 1);
  EXPECT_EQ(Dlg().m_deviceProfile.m_strSpeedDial[2], "5");
  EXPECT_EQ(SpeedDial().m_editNumber[2]->text().toStdString(), "5");
  EXPECT_FALSE(ActionEnabled());
}

// A chip headset whose version identification took from its second version
// key is the same device when its settings are written: also where its first
// key could not be cleared, or holds secondary numbers that the second key
// overrides.
TEST_F(SettingsWrite, AChipHeadsetIsTheDeviceItsVersionKeysMadeIt) {
  const struct {
    const char* name;
    std::vector<uint8_t> version;      // 0x02A4
    std::vector<uint8_t> alternative;  // 0x0293
    bool bClearRefused;
  } cases[] = {
      {"the first key's clearing refused", {30, 0, 0, 0}, {21, 0, 0, 0}, true},
      {"secondary numbers beside the second key", {39, 0, 1, 2}, {3, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto headset = m_bus.AddBlueCoreDevice(0x4D10);
    headset->SetKeyBytes(0x02A4, c.version);
    headset->SetKeyBytes(0x0293, c.alternative);
    if (c.bClearRefused) headset->FailSet(0x02A4);
    Recognise(0x4D10, 5);
    Dlg().m_dlgDeviceSetting.m_profileEdited.m_nHandsfreeVox = 1;
    ExpectSettingsWritten();
    EXPECT_EQ(headset->Key(0x0299), std::vector<uint16_t>{1});
    headset->Unplug();
  }
}

// A chip headset that keeps no model key is identified as the model its
// USB product id names, and its settings write takes it for the same.
TEST_F(SettingsWrite, AChipHeadsetWithoutAModelKeyIsTheModelItsIdNames) {
  auto headset = m_bus.AddBlueCoreDevice(0x4D15);
  headset->EraseKey(0x02A3);
  Recognise(0x4D15, 5);
  ASSERT_EQ(Dlg().m_deviceProfile.m_nModel, 0x4D15);
  Dlg().m_dlgDeviceSetting.m_profileEdited.m_nEdrOff = 1 - Dlg().m_deviceProfile.m_nEdrOff;
  ExpectSettingsWritten();
  EXPECT_TRUE(headset->Key(0x00EF).has_value()) << "the feature mask written";
}

TEST_F(SettingsWrite, DefaultValuesShownForUnreadSettingsAreWrittenOnlyOnRequest) {
  auto headset = AddHeadset();
  // The FM block does not answer at recognition: the page shows defaults.
  headset->InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_FM, {sim::SimFaultKind::WrongStatus, 0x05});
  Recognise(0x3310, 6);
  ASSERT_NE(Dlg().m_deviceProfile.m_nUnreadSettings & kUnreadFmRadio, 0);
  Click(Fm().m_btnEnableRds);
  for (bool bYes : {false, true}) {
    SCOPED_TRACE(bYes ? "yes" : "no");
    m_boxes.clear();
    headset->ClearRequests();
    auto watcher = Answer(!bYes);
    Dlg().OnBnClickedAction();
    ASSERT_GE(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text,
              GetStrSettingsNotRead(kUnreadFmRadio, LANG_ENGLISH) + "\n" + GetStrOverwriteUnread(LANG_ENGLISH));
    EXPECT_TRUE(m_boxes[0].bCancel);
    EXPECT_EQ(headset->Requests().empty(), !bYes);
    EXPECT_EQ(headset->State().fm[13], bYes ? 1 : 0);
  }
}

// A settings page that shows defaults for settings the device did not give
// says so below its guide, closed as a sentence, naming them, in the error
// colour; a page whose settings were read shows its guide alone, as ever.
TEST_F(SettingsWrite, PagesShowingDefaultsSayWhichSettingsWereNotRead) {
  auto headset = AddHeadset();
  headset->InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_FM, {sim::SimFaultKind::WrongStatus, 0x05});
  headset->InjectFaultOn(HIDCMD_GET_PARAM, uint8_t(HIDPARAM_SPEED_DIAL2 + 1), {sim::SimFaultKind::WrongStatus, 0x05});
  Recognise(0x3310, 5);
  ASSERT_EQ(Dlg().m_deviceProfile.m_nUnreadSettings, kUnreadFmRadio | (kUnreadSpeedDial1 << 1));
  const struct {
    int nPage;
    int nUnread;  // the settings named
  } pages[] = {{5, 0}, {6, kUnreadFmRadio}, {7, kUnreadSpeedDial1 << 1}, {5, 0}};
  for (const auto& c : pages) {
    SCOPED_TRACE(c.nPage);
    Dlg().GoToPage(c.nPage);
    ASSERT_EQ(Dlg().m_nPage, c.nPage);
    for (int l : {LANG_ENGLISH, LANG_JAPANESE}) {
      const std::string guide = GetStrPageGuide(c.nPage, Dlg().m_nUsbStatus, l);
      // The guide closes as a sentence above the note.
      const std::string stop = l == LANG_JAPANESE ? "。" : ".";
      EXPECT_EQ(Dlg().m_strStatus[l],
                c.nUnread == 0 ? guide : guide + stop + "\n" + GetStrSettingsNotRead(c.nUnread, l));
    }
    EXPECT_EQ(Status(), Dlg().m_strStatus[LANG_ENGLISH]);
    EXPECT_EQ(Dlg().m_bStatusOk, c.nUnread == 0 ? 1 : 0);
  }
}

// A chip whose store refuses every read is recognised by its USB id, and
// its settings page shows the defaults it could not read as such, below its
// guide; its save is refused, nothing written to it.
TEST_F(SettingsWrite, AStoreThatRefusesEveryReadShowsItsSettingsAsNotRead) {
  auto headset = m_bus.AddBlueCoreDevice(0x4D10);
  headset->FailAllGets(true);
  Recognise(0x4D10, 5);
  ASSERT_EQ(Dlg().m_deviceProfile.m_nUnreadSettings & kUnreadConfiguration, kUnreadConfiguration);
  for (int l : {LANG_ENGLISH, LANG_GERMAN, LANG_JAPANESE}) {
    const std::string guide = GetStrPageGuide(5, Dlg().m_nUsbStatus, l);
    const std::string stop = l == LANG_JAPANESE ? "。" : ".";
    EXPECT_EQ(Dlg().m_strStatus[l], guide + stop + "\n" + GetStrSettingsNotRead(kUnreadConfiguration, l));
  }
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  Dlg().m_dlgDeviceSetting.m_profileEdited.m_nHandsfreeVox = 1 - Dlg().m_deviceProfile.m_nHandsfreeVox;
  auto watcher = Answer();
  Dlg().OnBnClickedAction();
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(Status().rfind(GetStrOperationFailed(5, Dlg().m_nUsbStatus, LANG_ENGLISH), 0), 0u) << Status();
  EXPECT_TRUE(headset->Writes().empty());
}

// --- closing the window ---

// A window of its own with the headset recognised, for the tests that close
// it: Open shows it on page nPage.
struct HeadsetWindow {
  HeadsetWindow() : headset(AddHeadsetTo(bus)), fixture(bus.Layers()) {}
  void Open(int nPage) {
    CUpdaterDlg& dlg = fixture.Dlg();
    dlg.m_dlgFirmwareUpdate.SetManualTimers(true);
    dlg.m_dlgFirmwareRestore.SetManualTimers(true);
    fixture.RunStartTimer();
    dlg.show();
    RecogniseIn(dlg, 0x3310, nPage);
  }
  sim::SimBus bus;
  std::shared_ptr<sim::SimHidDevice> headset;
  DialogFixture fixture;
};

// Closing the window while a settings page holds unsaved edits asks as
// leaving the page does, whichever way the window is closed: YES writes the
// edits and closes, NO closes without writing them, and the question put
// aside (Esc, its own close) keeps the window with the edits; so does a
// write that fails.
TEST(SettingsClose, UnsavedEditsAreAskedForWhenTheWindowCloses) {
  enum class Reply { Yes, YesFails, No, Escape, CloseQuestion };
  enum class Way { XButton, WindowClose, MenuClose };
  const struct {
    const char* name;
    int nPage;
    Way way;
    Reply reply;
    bool bCloses;
  } cases[] = {
      {"yes-x-speed-dial", 7, Way::XButton, Reply::Yes, true},
      {"yes-alt-f4-settings", 5, Way::WindowClose, Reply::Yes, true},
      {"yes-menu-fm", 6, Way::MenuClose, Reply::Yes, true},
      {"yes-write-fails", 7, Way::XButton, Reply::YesFails, false},
      {"no", 6, Way::WindowClose, Reply::No, true},
      {"escape", 7, Way::XButton, Reply::Escape, false},
      {"question-closed", 5, Way::WindowClose, Reply::CloseQuestion, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadsetWindow window;
    window.Open(c.nPage);
    CUpdaterDlg& dlg = window.fixture.Dlg();
    auto& headset = window.headset;
    // One edit per page, and whether the device holds it.
    std::function<bool()> written;
    switch (c.nPage) {
      case 5:
        dlg.m_dlgDeviceSetting.m_profileEdited.m_nBasicSetting[1] = 0x0123;
        dlg.UpdateUI();
        written = [&headset] { return headset->State().config[1] == 0x0123; };
        break;
      case 6:
        QTest::mouseClick(dlg.m_dlgDeviceSettingSecond.m_btnEnableRds, Qt::LeftButton);
        written = [&headset] { return headset->State().fm[13] == 1; };
        break;
      default:
        QTest::keyClicks(dlg.m_dlgDeviceSettingSpeedDial.m_editNumber[2], "5");
        written = [&headset] { return headset->State().speedDial[2] == "5"; };
        break;
    }
    CSettingsPageBase* page = dlg.GetSettingsPage(c.nPage);
    ASSERT_EQ(page->IsPageModified(), 1);
    if (c.reply == Reply::YesFails) headset->InjectFaultOn(HIDCMD_SET_PARAM, -1, {sim::SimFaultKind::NoReply, 0});

    std::vector<std::string> texts;
    MessageBoxWatcher watcher([&](CDialogMessageBox& box, int) {
      texts.push_back(box.m_strText);
      if (box.m_strText != GetStrSaveChanges(LANG_ENGLISH)) {
        ClickOk(box);  // the failure of the write
        return;
      }
      switch (c.reply) {
        case Reply::Yes:
        case Reply::YesFails: ClickOk(box); break;
        case Reply::No: ClickCancel(box); break;
        case Reply::Escape: testsupport::PressKey(box, Qt::Key_Escape); break;
        case Reply::CloseQuestion: box.close(); break;
      }
    });
    switch (c.way) {
      case Way::XButton: QTest::mouseClick(dlg.m_btnClose, Qt::LeftButton); break;
      case Way::WindowClose: dlg.close(); break;
      case Way::MenuClose:
        // The menu's command runs once the menu has gone: until its question
        // has been asked and answered.
        dlg.OnMenuClose();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.empty() && QApplication::activeModalWidget() == nullptr; },
                                    5000));
        break;
    }
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0], GetStrSaveChanges(LANG_ENGLISH));
    EXPECT_EQ(!dlg.isVisible(), c.bCloses);
    EXPECT_EQ(written(), c.reply == Reply::Yes);
    if (c.reply == Reply::Yes) {
      // The window went with the write: the device was not identified again.
      const auto requests = headset->Requests();
      auto last = requests.size();
      for (std::size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].size() > 1 && requests[i][1] == HIDCMD_SET_PARAM) last = i;
      }
      ASSERT_LT(last, requests.size());
      for (std::size_t i = last + 1; i < requests.size(); ++i) EXPECT_NE(requests[i][1], HIDCMD_GET_VERSION) << i;
    }
    if (!c.bCloses) {
      EXPECT_EQ(page->IsPageModified(), 1) << "the edits stay";
      EXPECT_EQ(dlg.m_nPage, c.nPage);
      EXPECT_EQ(dlg.m_bBusy, 0);
    }
    if (c.reply == Reply::YesFails) {
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(dlg.m_bStatusOk, 0);
    }
  }
}

// A session that ends (SIGTERM, a logout) cannot ask: the window closes as
// before and the edits are not written, also when a save question (of a
// close, or of a page change) is open at that moment.
TEST(SettingsClose, ASessionThatEndsClosesWithoutWritingTheEdits) {
  enum class Open { None, CloseQuestion, LeaveQuestion };
  for (Open open : {Open::None, Open::CloseQuestion, Open::LeaveQuestion}) {
    SCOPED_TRACE(open == Open::None ? "no question" : open == Open::CloseQuestion ? "close question" : "leave question");
    HeadsetWindow window;
    window.Open(7);
    CUpdaterDlg& dlg = window.fixture.Dlg();
    auto& headset = window.headset;
    QTest::keyClicks(dlg.m_dlgDeviceSettingSpeedDial.m_editNumber[2], "5");
    CCloseOnSignals closer(dlg);
    int nQuestions = 0;
    bool bLeftOpen = false;
    MessageBoxWatcher watcher([&](CDialogMessageBox& box, int nTurn) {
      if (nTurn == 0) {
        ++nQuestions;
        ASSERT_EQ(::raise(SIGTERM), 0);
      } else if (!dlg.isVisible()) {
        // The window has gone and left its question open.
        bLeftOpen = true;
        testsupport::PressKey(box, Qt::Key_Escape);
      }
    });
    switch (open) {
      case Open::None: ASSERT_EQ(::raise(SIGTERM), 0); break;
      case Open::CloseQuestion: QTest::mouseClick(dlg.m_btnClose, Qt::LeftButton); break;
      case Open::LeaveQuestion: QTest::mouseClick(dlg.m_btnRestore, Qt::LeftButton); break;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 3000));
    EXPECT_EQ(nQuestions, open == Open::None ? 0 : 1);
    EXPECT_FALSE(bLeftOpen) << "the window took its question with it";
    EXPECT_EQ(headset->State().speedDial[2], "");
    EXPECT_FALSE(closer.IsPending());
  }
}

// SIGTERM once a settings write has ended (the device identified again,
// the window idle on its page): the window goes before the settings file is
// written, and its teardown ends.
TEST(SettingsClose, SigtermAfterAWriteEndsTheIdleWindowAtOnce) {
  HeadsetWindow window;
  window.Open(7);
  CUpdaterDlg& dlg = window.fixture.Dlg();
  QTest::keyClicks(dlg.m_dlgDeviceSettingSpeedDial.m_editNumber[2], "5");
  {
    MessageBoxWatcher ok([](CDialogMessageBox& box, int) { ClickOk(box); });
    dlg.OnBnClickedAction();
  }
  ASSERT_EQ(window.headset->State().speedDial[2], "5");
  ASSERT_EQ(dlg.m_nPage, 7);
  ASSERT_EQ(dlg.m_bBusy, 0);
  CCloseOnSignals closer(dlg);
  testsupport::ExpectSigtermEndsTheWindow(window.fixture);
}

}  // namespace
