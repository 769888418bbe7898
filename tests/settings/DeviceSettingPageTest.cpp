// The device settings page in the real main window. The older models that
// show fixed rows are reached through the chip's identification path, here
// scripted with the profile the device would report; the rows, DEFAULT,
// CANCEL, the help boxes, the save question and the page's look in several
// languages are checked with real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "device/SubPages.h"
#include "grid/CellCheckBox.h"
#include "grid/CellDropDown.h"
#include "grid/ui/ConfigListView.h"
#include "settings/ClickRules.h"
#include "settings/SettingsCatalogue.h"
#include "settings/ui/SpinButtonCtrl.h"
#include "support/DialogFixture.h"
#include "support/GlyphCheck.h"
#include "support/MessageBoxWatcher.h"
#include "support/RecordingDesktop.h"
#include "support/sim/SimHid.h"
#include "text/Format.h"
#include "text/TextCatalog.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "transport/BlueCorePath.h"
#include "transport/ChipWritesTexts.h"
#include "transport/ModelNames.h"

using testsupport::ClickCancel;
using testsupport::ClickOk;
using testsupport::DialogFixture;
using testsupport::MessageBoxWatcher;
using testsupport::MissingGlyphs;

namespace {

// The chip's identification as a device would answer it: the profile given
// (model, firmware, settings) becomes the recognised device.
class ScriptedChip : public IBlueCorePath {
 public:
  // Stands in for the search on the real chip. It reads m_device at the moment of the call, so a
  // test must have filled the profile before recognition starts; Reach does that. There is no
  // failing path: the outcome is RR_RECOGNIZED for whatever model is set.
  BlueCoreOutcome Identify(IRecognitionHost& host, const CDeviceProfile*) override {
    host.CloseHidHandles();
    host.Profile() = m_device;
    host.SetValue(SharedValue::DeviceTarget, m_device.m_nModel);
    host.SetValue(SharedValue::UsbStatus, m_device.m_nModel);
    host.SetValue(SharedValue::Recognized, 1);
    // The page list is worked out from the same model and firmware as the profile, so the window
    // offers the pages that belong to the scripted device and not those of an earlier one.
    SubPageState pages;
    GetSubPages(m_device.m_nModel, m_device.m_nVersionMajor, m_device.m_nVersionMinor, &pages.nCount, pages.anKinds,
                &pages.nCurrent, 3);
    host.SetSubPages(pages);
    BlueCoreOutcome outcome;
    outcome.nResult = RR_RECOGNIZED;
    outcome.report.counters.nPresent = 1;
    outcome.report.counters.nId1 = m_device.m_nModel;
    outcome.report.counters.n = 1;
    outcome.report.counters.nConnected = 1;
    return outcome;
  }
  // Filled by Reach and copied into the host's profile by Identify. A change made here after
  // recognition does not reach the window until the next Reach.
  CDeviceProfile m_device;
};

// A box answered by the test, with what it showed.
struct SeenBox {
  std::string text;
  BoxSize size;
  std::string cancel;  // "" without a cancel button
  std::string ok;
};

// Runs each test against a whole CUpdaterDlg. Reach scripts a device and walks the window to page
// 5; the test then works on the page's widgets and compares two profiles: Edited(), the page's
// working copy, and Dlg().m_deviceProfile, what the device reported. Message boxes are answered by
// a watcher from Answer, which collects them in m_boxes, and opened addresses land in m_desktop.
class SettingsPage : public ::testing::Test {
 protected:
  // Called from m_fixture's initialiser and hands out a pointer to m_desktop, so m_desktop must be
  // declared above m_fixture. Members are built in order of declaration and destroyed in reverse,
  // which also keeps the desktop alive until the dialog is gone.
  platform::Layers MakeLayers() {
    platform::Layers layers;
    layers.desktop = &m_desktop;
    return layers;
  }
  CUpdaterDlg& Dlg() { return m_fixture.Dlg(); }
  CDialogDeviceSetting& Page() { return Dlg().m_dlgDeviceSetting; }
  CDeviceProfile& Edited() { return Page().m_profileEdited; }

  // The raw pointer is taken before the move, because the recognition dialog owns the chip
  // afterwards. The scripted chip and the manual timers are both in place before the start timer
  // runs. The server check is then run by Reach itself.
  void SetUp() override {
    auto chip = std::make_unique<ScriptedChip>();
    m_pChip = chip.get();
    Dlg().m_dlgDeviceRecognition.SetBlueCorePath(std::move(chip));
    Dlg().m_dlgFirmwareUpdate.SetManualTimers(true);
    m_fixture.RunStartTimer();
  }

  // Identifies a device of nModel at firmware nMajor.nMinor (set up further
  // by setup) through the chip path and opens the settings page.
  void Reach(int nModel, int nMajor, int nMinor, const std::function<void(CDeviceProfile&)>& setup = {}) {
    // Resetting the whole profile first lets one test call Reach several times with nothing left
    // over from the previous device. The setup function runs last, so it works on a profile that
    // already has its model and firmware.
    CDeviceProfile& d = m_pChip->m_device;
    d = CDeviceProfile();
    d.m_nModel = nModel;
    d.m_nVersionMajor = nMajor;
    d.m_nVersionMinor = nMinor;
    if (setup) setup(d);
    Dlg().m_nDeviceTarget = nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    // ASSERT_* leaves a function by a bare return, which is why Reach returns void. A failure here
    // ends Reach only; the calling test goes on with its next statement.
    ASSERT_EQ(Dlg().m_nPage, 3);
    // The update page is busy until its server check has run (no server).
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(Dlg()));
    ASSERT_EQ(Dlg().m_bBusy, 0);
    Dlg().OnBnClickedSettings();
    ASSERT_EQ(Dlg().m_nPage, 5);
  }

  // Asks whether the widget would be seen if the page were. isVisible() would be false for
  // everything in the tests that never show the window.
  bool Shown(QWidget* w) { return w->isVisibleTo(&Page()); }
  bool ActionEnabled() { return Dlg().m_btnAction->isEnabled(); }
  // Sends real mouse events, so a disabled button does not react. To test what a handler does
  // while the window is busy, or for a row that is not shown, a test has to call the
  // OnBnClicked... method directly.
  static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
  static bool On(QAbstractButton* b) { return b->isChecked(); }

  // Answers every box with answer and records it.
  std::unique_ptr<MessageBoxWatcher> Answer(bool bCancel) {
    // The caller must hold the returned watcher for as long as boxes are expected. Tests that need
    // the other answer next put the watcher in a block of its own. With bCancel the cancel button
    // is pressed, whatever its caption says.
    return std::make_unique<MessageBoxWatcher>([this, bCancel](CDialogMessageBox& box, int) {
      m_boxes.push_back(
          {box.m_strText, box.m_sizeBox, box.m_bHasCancel ? box.m_strCancelCaption : "", box.m_strOkCaption});
      // The texts and the size are copied above while the box is still open; only then is it
      // answered.
      if (bCancel) ClickCancel(box);
      else ClickOk(box);
    });
  }

  // --- the settings grid, clicked as the user does ---
  CConfigListCtrl& Grid() { return Page().m_listSettings->Grid(); }
  // Shows the window, so that the grid has its size and takes clicks.
  void ShowWindow() {
    // Processing the events lets the pending show and resize take effect before a test computes
    // click points from the grid's layout.
    Dlg().show();
    QApplication::processEvents();
  }
  // Gives the middle of a cell in the coordinates of the grid's viewport, where ClickGrid sends
  // its events. A cell from x = 30 to x = 340 gives 185. The layout is read anew on each call, so
  // the point follows column widths that change with the language.
  QPoint CellPoint(int nRow, int nCol) {
    GridRect rc;
    Grid().GetSubItemRect(nRow, nCol, &rc);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  void ClickGrid(QPoint p) { QTest::mouseClick(Page().m_listSettings->viewport(), Qt::LeftButton, {}, p); }
  // A click on the face of a check box: the half not chosen.
  void ToggleGridCheck(int nRow) {
    // repaint() draws at once, where update() would only queue the drawing. The face rectangle
    // read below is thus that of a cell drawn in its present state; the face changes sides with
    // every toggle.
    Page().m_listSettings->viewport()->repaint();
    // The cell is looked up on each call and not kept by the test, since a click rule may rebuild
    // a row and replace its cell. The cast gives null for a row that holds a list, and the
    // assertion stops before the pointer is used.
    auto* pCheck = dynamic_cast<CCellCheckBox*>(Grid().GetCell(nRow, 2));
    ASSERT_NE(pCheck, nullptr);
    const GridRect face = pCheck->GetRect();
    ClickGrid({(face.left + face.right) / 2, (face.top + face.bottom) / 2});
  }

  // Must stay above m_fixture, whose initialiser takes this object's address through MakeLayers.
  testsupport::RecordingDesktop m_desktop;
  DialogFixture m_fixture{MakeLayers()};
  // Not owned: the recognition dialog holds the chip from SetUp on, and this pointer is only a way
  // to script it.
  ScriptedChip* m_pChip = nullptr;
  // Grows with every answered box and is not emptied by Answer, so a test that counts boxes in
  // several steps clears it in between.
  std::vector<SeenBox> m_boxes;
};

TEST_F(SettingsPage, FixedRowsShowTheDeviceAndEditOnlyTheCopy) {
  Reach(0x4D10, 3, 9, [](CDeviceProfile& d) {
    d.m_nHandsfreeVox = 1;
    d.m_nIntercomVox = 0;
    // This member is stored the other way round from the two above: 0 marks Enable for EDR, while
    // 1 marks Enable for VOX Phone and VOX Intercom.
    d.m_nEdrOff = 0;
  });
  CDialogDeviceSetting& p = Page();
  // The casts give the list one element type. The widgets are of several classes, and a braced
  // list in a range-for cannot deduce a common base by itself.
  for (QWidget* w : {static_cast<QWidget*>(p.m_stcVoxPhone), static_cast<QWidget*>(p.m_btnVoxIntercomEnable),
                     static_cast<QWidget*>(p.m_btnEdrDisable), static_cast<QWidget*>(p.m_btnHelpEdr),
                     static_cast<QWidget*>(p.m_stcNoteOnboardAudio), static_cast<QWidget*>(p.m_stcNoteRestart),
                     static_cast<QWidget*>(p.m_btnDefault), static_cast<QWidget*>(p.m_btnCancelChanges)}) {
    EXPECT_TRUE(Shown(w)) << w->objectName().toStdString();
  }
  for (QWidget* w : {static_cast<QWidget*>(p.m_listSettings), static_cast<QWidget*>(p.m_stcPlc),
                     static_cast<QWidget*>(p.m_btnHighQualityA2dpEnable), static_cast<QWidget*>(p.m_btnTransmitGainLow),
                     static_cast<QWidget*>(p.m_editTimeout), static_cast<QWidget*>(p.m_btnShowNote)}) {
    EXPECT_FALSE(Shown(w)) << w->objectName().toStdString();
  }
  EXPECT_EQ(p.m_btnDefault->text().toStdString(), "DEFAULT");
  EXPECT_EQ(p.m_btnVoxPhoneEnable->text().toStdString(), "Enable");
  EXPECT_EQ(p.m_stcVoxPhone->text().toStdString(), "VOX Phone");
  EXPECT_TRUE(On(p.m_btnVoxPhoneEnable) && !On(p.m_btnVoxPhoneDisable));
  EXPECT_TRUE(!On(p.m_btnVoxIntercomEnable) && On(p.m_btnVoxIntercomDisable));
  EXPECT_TRUE(On(p.m_btnEdrEnable) && !On(p.m_btnEdrDisable));
  EXPECT_FALSE(ActionEnabled()) << "nothing to save yet";

  Click(p.m_btnVoxPhoneDisable);
  EXPECT_EQ(Edited().m_nHandsfreeVox, 0);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nHandsfreeVox, 1) << "the device's profile is never edited";
  EXPECT_TRUE(!On(p.m_btnVoxPhoneEnable) && On(p.m_btnVoxPhoneDisable));
  EXPECT_TRUE(ActionEnabled());
  Click(p.m_btnVoxPhoneDisable);  // a second click keeps the choice
  EXPECT_TRUE(On(p.m_btnVoxPhoneDisable));
  EXPECT_EQ(Edited().m_nHandsfreeVox, 0);

  Click(p.m_btnCancelChanges);
  EXPECT_EQ(Edited().m_nHandsfreeVox, 1);
  EXPECT_TRUE(On(p.m_btnVoxPhoneEnable) && !On(p.m_btnVoxPhoneDisable));
  EXPECT_FALSE(ActionEnabled());

  // The model's defaults below 4.0 have VOX Phone off.
  Click(p.m_btnDefault);
  // DEFAULT changes the copy only. The device still has 1 and the copy now has 0, so the page
  // counts as changed and the save button is enabled.
  EXPECT_EQ(Edited().m_nHandsfreeVox, 0);
  EXPECT_TRUE(On(p.m_btnVoxPhoneDisable));
  EXPECT_TRUE(ActionEnabled());

  // Leaving with the change asks first; NO drops it and goes on.
  auto watcher = Answer(true);
  Dlg().OnBnClickedBack();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, GetStrSaveChanges(LANG_ENGLISH));
  EXPECT_EQ(Dlg().m_nPage, 3);
  // The copy held 0 from DEFAULT when the page was left. The device's profile still reads 1, so
  // the answer NO dropped the edit and did not store it.
  EXPECT_EQ(Dlg().m_deviceProfile.m_nHandsfreeVox, 1);
}

TEST_F(SettingsPage, LeavingWithoutChangesAsksNothing) {
  Reach(0x4D10, 3, 9);
  // No box is expected, but one that did appear would be answered and recorded, so the test would
  // fail on the count below and not hang in a modal box.
  auto watcher = Answer(false);
  // Disable and then Enable brings the copy back to the device's value. What counts on leaving is
  // whether the two profiles differ, not whether a button was ever clicked.
  Click(Page().m_btnEdrDisable);
  Click(Page().m_btnEdrEnable);
  Dlg().OnBnClickedBack();
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(Dlg().m_nPage, 3);
}

// A model whose settings live in its chip's persistent store: until the
// user has enabled changes through the chip's engine, saving sends nothing,
// keeps the edit and says how to enable it.
TEST_F(SettingsPage, SavingThroughTheChipWaitsForTheUsersConsent) {
  // The bus is declared before the scoped layers that refer to it, so at the end of the test the
  // layers are taken away first and the bus goes after them.
  sim::SimBus bus;
  bus.Dfu().SetWritesEnabled(false);
  auto chip = bus.AddBlueCoreDevice(0x4D10);
  chip->SetVersion(39, 0, 0, 0);
  platform::Layers layers = bus.Layers();
  // The bus's layers replace those of the fixture for the rest of the test, so the recording
  // desktop has to be entered again here.
  layers.desktop = &m_desktop;
  platform::ScopedLayers scoped(layers);
  // Recognition still goes through the ScriptedChip, not through the simulated device. The
  // simulated chip's read and write logs therefore show only what saving did, and the test can
  // demand that both are empty.
  Reach(0x4D10, 3, 9, [](CDeviceProfile& d) { d.m_nHandsfreeVox = 1; });
  Click(Page().m_btnVoxPhoneDisable);
  auto watcher = Answer(false);
  Dlg().OnBnClickedAction();

  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].text.find("\nkeyEnableChipWrites=1\n"), std::string::npos) << m_boxes[0].text;
  // The status line is put together from two texts: that the operation failed, then the reason,
  // joined by ". " and closed with a full stop.
  EXPECT_EQ(Dlg().GetStatusText(), GetStrOperationFailed(5, 0, LANG_ENGLISH) + ". " +
                                        GetStrChipWritesNotEnabled(LANG_ENGLISH) + ".");
  EXPECT_EQ(Dlg().m_nPage, 5);
  EXPECT_EQ(Edited().m_nHandsfreeVox, 0) << "the edit is kept";
  EXPECT_TRUE(ActionEnabled());
  EXPECT_TRUE(chip->Writes().empty());
  EXPECT_TRUE(chip->Reads().empty()) << "the device is not even asked";
}

TEST_F(SettingsPage, RowsMoveWithTheFirmware) {
  // Works out the top a widget should have from the number of rows on the page, the margin and the
  // row, counted from 0. With 8 rows DEFAULT stands in row 0 and the restart note in row 7. The
  // widget's own height goes in too, so labels and buttons in the same row each get their own
  // expected top.
  auto top = [this](float fRows, int nMargin, float fRow, QWidget* w) {
    return PlaceInRowTop(Page().height(), fRows, nMargin, fRow, w->height());
  };
  Reach(0x4D10, 3, 9);
  // The page is a member of the dialog and outlives each Reach, so this reference stays valid
  // while the firmware changes below.
  CDialogDeviceSetting& p = Page();
  EXPECT_EQ(p.m_stcVoxPhone->y(), top(8, 5, 1, p.m_stcVoxPhone));
  EXPECT_EQ(p.m_btnEdrEnable->y(), top(8, 5, 3, p.m_btnEdrEnable));
  EXPECT_EQ(p.m_stcNoteRestart->y(), top(8, 5, 7, p.m_stcNoteRestart));
  EXPECT_EQ(p.m_btnDefault->y(), top(8, 5, 0, p.m_btnDefault));
  // Kept now because the next Reach moves the same button; the comparison further down needs the
  // old position.
  const int edrAt39 = p.m_btnEdrEnable->y();

  Reach(0x4D10, 4, 1);
  EXPECT_TRUE(Shown(p.m_stcPlc) && Shown(p.m_btnHighQualityA2dpDisable) && Shown(p.m_btnHelpMicrophoneBoost));
  // From here the page has 9.5 rows with a margin of 2, and the rows checked sit on half steps:
  // PLC at 5.5, the microphone boost at 7.5 and the note at 8.5.
  EXPECT_EQ(p.m_btnPlcEnable->y(), top(9.5f, 2, 5.5f, p.m_btnPlcEnable));
  EXPECT_EQ(p.m_stcMicrophoneBoost->y(), top(9.5f, 2, 7.5f, p.m_stcMicrophoneBoost));
  EXPECT_EQ(p.m_stcNoteRestart->y(), top(9.5f, 2, 8.5f, p.m_stcNoteRestart));
  EXPECT_LT(p.m_btnEdrEnable->y(), edrAt39) << "nine and a half rows stand closer together";

  Reach(0x4D10, 5, 0);
  EXPECT_FALSE(Shown(p.m_stcPlc));
  EXPECT_FALSE(Shown(p.m_stcNoteOnboardAudio));
  EXPECT_TRUE(Shown(p.m_btnSidetoneEnable));
  // Firmware 5.0 is back at 8 rows with a margin of 5, and Sidetone takes row 5.
  EXPECT_EQ(p.m_btnSidetoneEnable->y(), top(8, 5, 5, p.m_btnSidetoneEnable));
}

TEST_F(SettingsPage, WordZeroModelsEditWordZero) {
  // Bits 0, 1 and 5 make 1 + 2 + 32 = 35. Disabling high quality A2DP below clears bit 5 alone and
  // leaves 3, so a click must change its own bit and keep the others in the word.
  Reach(0x4D76, 1, 0, [](CDeviceProfile& d) { d.m_nBasicSetting[0] = (1 << 0) | (1 << 1) | (1 << 5); });
  CDialogDeviceSetting& p = Page();
  EXPECT_TRUE(Shown(p.m_btnVoxIntercomEnable));
  EXPECT_TRUE(On(p.m_btnVoxIntercomEnable) && On(p.m_btnHighQualityA2dpEnable) && On(p.m_btnEdrEnable));
  Click(p.m_btnHighQualityA2dpDisable);
  EXPECT_EQ(Edited().m_nBasicSetting[0], (1 << 0) | (1 << 1));
  EXPECT_TRUE(p.IsSettingsChanged());
  EXPECT_TRUE(ActionEnabled());
  Click(p.m_btnHighQualityA2dpEnable);
  // Setting bit 5 again gives 35, the value the device reported, so the page no longer counts as
  // changed.
  EXPECT_FALSE(p.IsSettingsChanged());

  Reach(0x4D06, 1, 0);
  EXPECT_FALSE(Shown(p.m_btnVoxIntercomEnable)) << "this model has no VOX Intercom";
  Click(p.m_btnVoxPhoneDisable);
  // On this model VOX Phone is bit 0 of the word: off gives 0 and on gives 1.
  EXPECT_EQ(Edited().m_nBasicSetting[0], 0);
  Click(p.m_btnVoxPhoneEnable);
  EXPECT_EQ(Edited().m_nBasicSetting[0], 1);
}

TEST_F(SettingsPage, GainAndTimeoutOfTheRadioModel) {
  Reach(0x5210, 1, 0, [](CDeviceProfile& d) {
    d.m_nRadioTransmitGain = 16;
    d.m_nAudioChannelTimeout = 5;
  });
  CDialogDeviceSetting& p = Page();
  EXPECT_TRUE(Shown(p.m_btnTransmitGainLow) && Shown(p.m_editTimeout) && Shown(p.m_stcTimeoutRange));
  EXPECT_FALSE(Shown(p.m_btnVoxPhoneEnable));
  EXPECT_TRUE(On(p.m_btnTransmitGainMedium) && !On(p.m_btnTransmitGainLow) && !On(p.m_btnTransmitGainHigh))
      << "16 shows as Medium";
  EXPECT_EQ(p.m_editTimeout->text().toStdString(), "5");
  EXPECT_EQ(p.m_stcTimeoutRange->text().toStdString(), "seconds (3 ~ 60)");
  EXPECT_EQ(Edited().m_nRadioTransmitGain, 16) << "showing the value changes nothing";
  EXPECT_FALSE(ActionEnabled());

  // Medium is already marked, yet the click writes: 16 becomes 15. Three values are written by the
  // buttons at most for a mark, but a mark can stand for more than one stored value, so choosing
  // the shown option can still be a change to save.
  Click(p.m_btnTransmitGainMedium);
  EXPECT_EQ(Edited().m_nRadioTransmitGain, 15);
  EXPECT_TRUE(ActionEnabled());
  Click(p.m_btnTransmitGainHigh);
  EXPECT_EQ(Edited().m_nRadioTransmitGain, 17);
  EXPECT_TRUE(On(p.m_btnTransmitGainHigh) && !On(p.m_btnTransmitGainMedium));

  // One step takes 5 to 6. The 70 key presses that follow would reach 76, but the field stops at
  // 60. The 70 clicks downwards would end at -10, but it stops at 3. Each loop is longer than the
  // whole range, so both ends are sure to be hit.
  Click(p.m_spinTimeout->UpButton());
  EXPECT_EQ(Edited().m_nAudioChannelTimeout, 6);
  for (int i = 0; i < 70; ++i) QTest::keyClick(p.m_editTimeout, Qt::Key_Up);
  EXPECT_EQ(p.m_editTimeout->text().toStdString(), "60");
  EXPECT_EQ(Edited().m_nAudioChannelTimeout, 60);
  for (int i = 0; i < 70; ++i) Click(p.m_spinTimeout->DownButton());
  EXPECT_EQ(Edited().m_nAudioChannelTimeout, 3);

  // Both values return to what the device reported, 16 and 5. The gain does not go back to 15, the
  // value that the earlier click on Medium wrote.
  Click(p.m_btnCancelChanges);
  EXPECT_EQ(Edited().m_nRadioTransmitGain, 16);
  EXPECT_EQ(Edited().m_nAudioChannelTimeout, 5);
  EXPECT_EQ(p.m_editTimeout->text().toStdString(), "5");
  EXPECT_FALSE(ActionEnabled());
}

TEST_F(SettingsPage, ATimeoutOutsideTheRangeIsShownAndKept) {
  // 0 lies below the range of 3 to 60. Showing it must not correct it in the copy, or the page
  // would report a change the user never made.
  Reach(0x5210, 1, 0, [](CDeviceProfile& d) { d.m_nAudioChannelTimeout = 0; });
  CDialogDeviceSetting& p = Page();
  EXPECT_EQ(p.m_editTimeout->text().toStdString(), "0");
  EXPECT_EQ(Edited().m_nAudioChannelTimeout, 0);
  EXPECT_FALSE(ActionEnabled());
  // A plain step from 0 would give 1, which is still outside the range; the first step lands on
  // the lower limit.
  Click(p.m_spinTimeout->UpButton());
  EXPECT_EQ(Edited().m_nAudioChannelTimeout, 3) << "the first step enters the range";
}

TEST_F(SettingsPage, ABusyWindowGreysTheRowsAndIgnoresEveryButton) {
  Reach(0x4120, 1, 0, [](CDeviceProfile& d) { d.m_nIntercomNoiseShield = 0; });
  CDialogDeviceSetting& p = Page();
  ASSERT_TRUE(On(p.m_btnNoiseShieldEnable)) << "a stored 0 shows Enable";
  auto watcher = Answer(false);
  // The flag is set directly, so the page has to be refreshed by hand before its controls follow.
  // The same pair of steps ends the busy state further down.
  Dlg().m_bBusy = 1;
  p.RefreshSettingsTexts();
  EXPECT_TRUE(Shown(p.m_btnNoiseShieldEnable)) << "visible rows stay visible";
  EXPECT_FALSE(p.m_btnNoiseShieldEnable->isEnabled());
  EXPECT_FALSE(p.m_btnHelpNoiseShield->isEnabled());

  const CDeviceProfile before = Edited();
  // The button is greyed, so a click would not arrive. The test sets the mark itself and calls the
  // handler; the handler must refuse the edit and also set the marks back from the copy.
  p.m_btnNoiseShieldDisable->setChecked(true);  // what a click would have done to the mark
  p.OnBnClickedNoiseShieldDisable();
  EXPECT_TRUE(On(p.m_btnNoiseShieldEnable) && !On(p.m_btnNoiseShieldDisable)) << "the marks show the copy";
  p.OnBnClickedDefault();
  p.OnBnClickedCancelChanges();
  p.OnBnClickedHelpNoiseShield();
  // This row is not shown on this model. Its handler is called all the same, to check that the
  // busy state stops it before it writes a gain.
  p.OnBnClickedTransmitGainHigh();
  EXPECT_EQ(Edited(), before);
  EXPECT_TRUE(m_boxes.empty());

  Dlg().m_bBusy = 0;
  p.RefreshSettingsTexts();
  EXPECT_TRUE(p.m_btnNoiseShieldEnable->isEnabled());
  Click(p.m_btnNoiseShieldDisable);
  EXPECT_EQ(Edited().m_nIntercomNoiseShield, 1) << "Disable stores 1";
}

TEST_F(SettingsPage, HelpBoxes) {
  Reach(0x4120, 1, 0);
  CDialogDeviceSetting& p = Page();
  {
    auto watcher = Answer(false);
    Click(p.m_btnHelpEdr);
  }
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, p.GetStrHelpEdr());
  EXPECT_NE(m_boxes[0].text.find("support@"), std::string::npos);
  EXPECT_EQ(m_boxes[0].size.cx, 510);
  EXPECT_EQ(m_boxes[0].size.cy, 200);
  EXPECT_EQ(m_boxes[0].cancel, "SEND Email");
  EXPECT_TRUE(m_desktop.urls.empty()) << "OK opens nothing";
  {
    auto watcher = Answer(true);
    // In this box the cancel button carries the caption "SEND Email", so answering with cancel is
    // what opens the mail address. The OK answer before it left the list of opened addresses
    // empty.
    Click(p.m_btnHelpEdr);
  }
  ASSERT_EQ(m_desktop.urls.size(), 1u);
  EXPECT_EQ(m_desktop.urls[0], std::string("mailto:") + kSupportEmailAddress);

  // The noise shield's name in its Japanese help comes from the label table.
  Dlg().SetLanguage(LANG_JAPANESE, 0);
  m_boxes.clear();
  {
    auto watcher = Answer(false);
    Click(p.m_btnHelpNoiseShield);
    // Called directly because a hidden button cannot be clicked. The handler still shows its box,
    // which is the second of the three recorded below.
    p.OnBnClickedHelpMicrophoneBoost();  // a row this model does not show
    Click(p.m_btnHelpAutoGainControl);
  }
  ASSERT_EQ(m_boxes.size(), 3u);
  // rfind with position 0 looks only at the start of the text, so the result is 0 when the text
  // begins with the heading and npos otherwise.
  EXPECT_EQ(m_boxes[0].text.rfind("[Intercom Noise Shield™]\n", 0), 0u) << m_boxes[0].text;
  EXPECT_EQ(m_boxes[0].text.find("%s"), std::string::npos);
  EXPECT_EQ(m_boxes[1].size.cx, 550) << "Japanese microphone help";
  EXPECT_EQ(m_boxes[1].size.cy, 250);
  EXPECT_EQ(m_boxes[2].text, p.GetStrHelpAutoGainControl());
  EXPECT_EQ(m_boxes[2].cancel, "");

  // The radio model's helps name the model twice.
  Dlg().SetLanguage(LANG_ENGLISH, 0);
  Reach(0x5210, 1, 0);
  m_boxes.clear();
  {
    auto watcher = Answer(false);
    Click(p.m_btnHelpTransmitGain);
    Click(p.m_btnHelpAudioChannelTimeout);
  }
  ASSERT_EQ(m_boxes.size(), 2u);
  const std::string model = GetModelName(0x5210, 0);
  // An empty name would be found at every position, and the two searches below would pass without
  // proving anything.
  ASSERT_FALSE(model.empty());
  for (const SeenBox& box : m_boxes) {
    const size_t first = box.text.find(model);
    ASSERT_NE(first, std::string::npos) << box.text;
    // The second search starts behind the first hit, so the same occurrence is not counted twice.
    EXPECT_NE(box.text.find(model, first + model.size()), std::string::npos) << box.text;
    EXPECT_EQ(box.size.cy, 220);
  }
}

// The restart note on its line: whole where it fits, with no "..." button;
// otherwise cut where a line may break, closed with an ellipsis, in the room
// left of the button, which shows the note whole. In every language with the
// page's own font, and with one so large that no note fits its line.
TEST_F(SettingsPage, TheNoteFitsItsLineOrIsShortenedBesideItsButton) {
  Reach(0x4D10, 4, 2);
  CDialogDeviceSetting& p = Page();
  // The ellipsis is one character, U+2026, not three dots. That is why chopped(1) below is enough
  // to remove it.
  const QString ellipsis(QChar(0x2026));
  for (bool bLarge : {false, true}) {
    if (bLarge) {
      QFont large = p.font();
      // QFontInfo gives the size really in use. QFont::pixelSize() is -1 when the font was set in
      // points, and three times that would be no usable size.
      large.setPixelSize(3 * QFontInfo(large).pixelSize());
      p.setFont(large);
    }
    for (int nLanguage = 0; nLanguage < kUiLanguageCount; ++nLanguage) {
      // Sets the texts again for the language and the current font, so in the second round the
      // note is fitted to the large font from the first language on.
      Dlg().SetLanguage(nLanguage, 0);
      const QString whole = QString::fromStdString(NoteRestartText(nLanguage));
      const QString shown = p.m_stcNoteRestart->text();
      const std::string where = std::string(bLarge ? "large " : "") + UiLanguageCode(nLanguage) + " \"" +
                                shown.toStdString() + "\"";
      ASSERT_TRUE(Shown(p.m_stcNoteRestart)) << where;
      EXPECT_LE(QFontMetrics(p.m_stcNoteRestart->font()).horizontalAdvance(shown), p.m_stcNoteRestart->width())
          << where;
      // A hidden button means that the note was not cut, so the label must hold the full text.
      // With the large font this branch must not be reached at all.
      if (!Shown(p.m_btnShowNote)) {
        EXPECT_FALSE(bLarge) << where;
        EXPECT_EQ(shown, whole) << where;
        continue;
      }
      EXPECT_TRUE(p.m_btnShowNote->isEnabled()) << where;
      EXPECT_LT(p.m_stcNoteRestart->geometry().right(), p.m_btnShowNote->x()) << where;
      ASSERT_TRUE(shown.endsWith(ellipsis)) << where;
      const QString head = shown.chopped(1);
      ASSERT_TRUE(whole.startsWith(head)) << where;
      // Makes sure that something was cut off and that the index used for the next character lies
      // inside the full text.
      ASSERT_LT(head.size(), whole.size()) << where;
      // Not inside a word: before a blank, or between two ideographs.
      const QChar next = whole[head.size()];
      // U+2E80 is where the CJK blocks begin in Unicode; kana and Hangul lie above it too. The
      // characters on both sides of the cut must be from there, so a cut between a Latin letter
      // and an ideograph without a blank does not count as a place to break.
      EXPECT_TRUE(next.isSpace() || (next.unicode() >= 0x2E80 && head.back().unicode() >= 0x2E80)) << where;

      auto watcher = Answer(false);
      Click(p.m_btnShowNote);
      ASSERT_EQ(m_boxes.size(), 1u) << where;
      EXPECT_EQ(m_boxes[0].text, "[" + GetStrPageTitle(5, nLanguage) + "]\n" + whole.toStdString());
      EXPECT_EQ(m_boxes[0].size.cx, 510);
      EXPECT_EQ(m_boxes[0].size.cy, 160);
      // Emptied for the next language, which again expects exactly one box.
      m_boxes.clear();
    }
  }
}

TEST_F(SettingsPage, AGridModelShowsOnlyTheGrid) {
  Reach(0x5510, 1, 0);
  CDialogDeviceSetting& p = Page();
  EXPECT_TRUE(Shown(p.m_listSettings) && p.m_listSettings->isEnabled());
  // Only direct children are looked at. The grid's own viewport and scroll bars are children of
  // the grid and are rightly visible with it.
  for (QWidget* w : p.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == p.m_listSettings || w == p.m_btnDefault || w == p.m_btnCancelChanges) continue;
    EXPECT_FALSE(Shown(w)) << w->objectName().toStdString();
  }
  EXPECT_EQ(p.m_listSettings->Grid().GetColumnCount(), 3);
  EXPECT_EQ(p.m_listSettings->Grid().GetColumnWidth(1), 310);
  EXPECT_EQ(p.m_listSettings->Grid().GetItemCount(), 18);
  EXPECT_EQ(p.m_btnDefault->y(), PlaceInRowTop(p.height(), 7, 5, 0, p.m_btnDefault->height()));

  Dlg().SetLanguage(LANG_RUSSIAN, 0);
  EXPECT_FALSE(Shown(p.m_btnShowNote));
  EXPECT_EQ(p.m_listSettings->Grid().GetColumnWidth(0), 30);
  // The second column is narrower in Russian, 280 in place of 310, so the three columns come to 30
  // + 280 + 200 = 510 pixels.
  EXPECT_EQ(p.m_listSettings->Grid().GetColumnWidth(1), 280);
  EXPECT_EQ(p.m_listSettings->Grid().GetColumnWidth(2), 200);
  // Row 17 is the last of the 18 rows. It is scrolled into view below so that the picture shows
  // it.
  EXPECT_EQ(p.m_listSettings->Grid().GetItemText(17, 1), g_strSettingAutoCameraSleep[LANG_RUSSIAN]);
  p.m_listSettings->Grid().EnsureVisible(17);  // the camera rows
  QDir().mkpath(ODM_SCREENSHOT_DIR);
  EXPECT_TRUE(Dlg().grab().save(QString("%1/settings-grid-camera-ru.png").arg(ODM_SCREENSHOT_DIR)));

  // DEFAULT keeps a grid model on its grid.
  Click(p.m_btnDefault);
  EXPECT_TRUE(Shown(p.m_listSettings));
  EXPECT_FALSE(Shown(p.m_btnVoxPhoneEnable));
}

// The grid shows the catalogue's rows of the recognised model, its values
// from the edited profile, in the UI language; its look in three languages.
TEST_F(SettingsPage, TheGridShowsTheModelsRows) {
  Reach(0x5520, 2, 0, [](CDeviceProfile& d) {
    d.m_nBackdropAudio = 1;
    d.m_nAudioSourcePriority = 1;
    d.m_nVoxSensitivity[0] = 3;
  });
  CDialogDeviceSetting& p = Page();
  CConfigListCtrl& grid = p.m_listSettings->Grid();
  // Builds the expected rows from the catalogue with the window's state at the time of the call.
  // It can therefore be used again after an edit or a language change without being told what
  // changed.
  auto expectRowsOfTheCatalogue = [&]() {
    SettingsGridContext context;
    context.nDeviceTarget = Dlg().m_nDeviceTarget;
    context.nLanguage = Dlg().m_nLanguage;
    context.nHidVariant1 = Dlg().m_nHidVariant1;
    context.pDevice = &Dlg().m_deviceProfile;
    context.pEdited = &Edited();
    const std::vector<SettingsGridRow> rows = SettingsGridRows(context);
    // The assertion leaves only this lambda, but it must come before the loop: the row index is
    // used on both the grid and the vector.
    ASSERT_EQ(grid.GetItemCount(), static_cast<int>(rows.size()));
    for (int r = 0; r < grid.GetItemCount(); ++r) {
      const SettingsGridRow& row = rows[static_cast<size_t>(r)];
      EXPECT_EQ(grid.GetItemText(r, 1), row.label);
      // The text of a cell says what it holds: the number of the check state for a check box, the
      // chosen option for a list, and an empty string for a list with no current option.
      const std::string value = row.kind == CellKind::Check ? std::to_string(row.nCheck)
                                : row.nSelection < 0    ? std::string()
                                                        : row.options[static_cast<size_t>(row.nSelection)];
      EXPECT_EQ(grid.GetItemText(r, 2), value) << r;
    }
  };
  ASSERT_EQ(grid.GetItemCount(), 12);
  expectRowsOfTheCatalogue();
  EXPECT_EQ(grid.GetItemText(4, 2), "Music");
  EXPECT_EQ(grid.GetItemText(7, 2), "Level 3");

  // An edit shows once the grid is filled again, under the same rows.
  Edited().m_nBackdropAudio = 0;
  // The member was changed behind the page's back, so nothing has refreshed the grid yet. Filling
  // it keeps the same grid object, and the reference taken above stays valid.
  p.FillSettingsGrid();
  expectRowsOfTheCatalogue();
  // A stored 0 reads "1" in the cell, so this row's text is not the stored number.
  EXPECT_EQ(grid.GetItemText(3, 2), "1");

  QDir().mkpath(ODM_SCREENSHOT_DIR);
  Edited().m_nBackdropAudio = 1;
  for (const auto& [nLanguage, code] : {std::pair{LANG_ENGLISH, "en"}, std::pair{LANG_RUSSIAN, "ru"},
                                        std::pair{LANG_JAPANESE, "ja"}}) {
    // Fills the grid again as well, which is how the edit made just before the loop gets into the
    // pictures without a call of FillSettingsGrid.
    Dlg().SetLanguage(nLanguage, 0);
    expectRowsOfTheCatalogue();
    for (int r = 0; r < grid.GetItemCount(); ++r) {
      for (int c : {1, 2}) {
        const QString text = QString::fromStdString(grid.GetItemText(r, c));
        EXPECT_EQ(MissingGlyphs(text, p.m_listSettings->font()), 0) << code << " " << text.toStdString();
      }
    }
    const QString file = QString("%1/settings-grid-%2.png").arg(ODM_SCREENSHOT_DIR, code);
    EXPECT_TRUE(Dlg().grab().save(file));
  }
  Dlg().SetLanguage(LANG_ENGLISH, 0);
}

// The speakers a headset reports at recognition choose its rows: with the
// accessory speakers the grid begins with their two rows.
TEST_F(SettingsPage, TheRecognisedSpeakersChooseTheRows) {
  for (const auto& [nSpeakers, nRows] : {std::pair{3, 15}, std::pair{9, 17}}) {
    // The lambda takes a copy under the same name because nSpeakers is a structured binding, which
    // could not be captured by its plain name before C++20.
    Reach(0x3211, 1, 0, [nSpeakers = nSpeakers](CDeviceProfile& d) { d.m_nBasicSetting[4] = nSpeakers; });
    EXPECT_EQ(Dlg().m_nSpeakerType, nSpeakers);
    CConfigListCtrl& grid = Page().m_listSettings->Grid();
    // 15 rows with speakers 3 and 17 with speakers 9, the difference being the two rows at the
    // top. Row 1 is therefore the equalizer in the first case and the partner microphone in the
    // second.
    ASSERT_EQ(grid.GetItemCount(), nRows);
    EXPECT_EQ(grid.GetItemText(1, 1), nSpeakers >= 8 ? g_strSettingPartnerMic[LANG_ENGLISH]
                                                     : g_strSettingAudioEqualizer[LANG_ENGLISH]);
  }
}

TEST_F(SettingsPage, ALanguageChangeKeepsTheEdits) {
  Reach(0x4D10, 4, 2, [](CDeviceProfile& d) { d.m_nHandsfreeVox = 1; });
  CDialogDeviceSetting& p = Page();
  Click(p.m_btnVoxPhoneDisable);
  Dlg().SetLanguage(LANG_GERMAN, 0);
  EXPECT_EQ(p.m_btnDefault->text().toStdString(), DefaultLabel(LANG_GERMAN));
  // The captions are replaced while the mark, the edited value and the enabled save button have to
  // survive. Rebuilding the copy from the device here would lose the user's edit.
  EXPECT_EQ(p.m_btnVoxPhoneDisable->text().toStdString(), GetStrDisable(LANG_GERMAN));
  EXPECT_EQ(p.m_stcVoxPhone->text().toStdString(), g_strSettingVoxPhone[LANG_GERMAN]);
  EXPECT_TRUE(On(p.m_btnVoxPhoneDisable));
  EXPECT_EQ(Edited().m_nHandsfreeVox, 0);
  EXPECT_TRUE(ActionEnabled());
}

// --- clicks in the settings grid --------------------------------------------

// A help button shows the row's box over the main window, in the UI
// language, at the rule's size, and changes nothing.
TEST_F(SettingsPage, GridHelpButtonsShowTheRowsBox) {
  Reach(0x5520, 2, 0);
  ShowWindow();
  QDir().mkpath(ODM_SCREENSHOT_DIR);
  for (const auto& [nLanguage, code] : {std::pair{LANG_ENGLISH, "en"}, std::pair{LANG_KOREAN, "ko"},
                                        std::pair{LANG_JAPANESE, "ja"}}) {
    Dlg().SetLanguage(nLanguage, 0);
    m_boxes.clear();
    const std::string file = std::string(ODM_SCREENSHOT_DIR) + "/settings-grid-help-" + code + ".png";
    // Does the work of Answer, and also takes the picture, which must happen before OK closes the
    // box.
    MessageBoxWatcher watcher([this, file](CDialogMessageBox& box, int) {
      m_boxes.push_back({box.m_strText, box.m_sizeBox, "", box.m_strOkCaption});
      EXPECT_TRUE(box.grab().save(QString::fromStdString(file)));
      ClickOk(box);
    });
    ClickGrid(CellPoint(2, 0));  // VOX Intercom, its name in the text in some languages
    ASSERT_EQ(m_boxes.size(), 1u) << code;
    // The expected box is asked for with the page's own context inside the loop, so it comes in
    // the language just set. The size is compared with fixed numbers instead, so a changed height
    // in the rule shows up here.
    const std::optional<SettingHelpBox> expected = HelpFor(Page().GridContext(), 2);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(m_boxes[0].text, expected->text);
    EXPECT_EQ(m_boxes[0].size.cx, 520);
    EXPECT_EQ(m_boxes[0].size.cy, 230);
    EXPECT_EQ(m_boxes[0].ok, GetStrOk(nLanguage));
    EXPECT_EQ(MissingGlyphs(QString::fromStdString(m_boxes[0].text), Page().font()), 0) << code;
  }
  EXPECT_FALSE(Dlg().m_deviceProfile.IsModified(Edited(), false));
  EXPECT_FALSE(ActionEnabled());
  Dlg().SetLanguage(LANG_ENGLISH, 0);
}

// A check box edits the copy; the save button follows whether the copy
// differs from the device; dependent rows grey.
TEST_F(SettingsPage, GridCheckClicksEditTheCopy) {
  Reach(0x5520, 2, 0);
  ShowWindow();
  ASSERT_EQ(Grid().GetItemCount(), 12);
  // The device has 0, so the first toggle makes the copy differ and the second makes it equal
  // again. The save button has to follow both ways.
  ToggleGridCheck(1);  // VOX Phone
  EXPECT_EQ(Edited().m_nHandsfreeVox, 1);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nHandsfreeVox, 0);
  EXPECT_TRUE(ActionEnabled());
  ToggleGridCheck(1);
  EXPECT_EQ(Edited().m_nHandsfreeVox, 0);
  EXPECT_FALSE(ActionEnabled());

  ToggleGridCheck(3);  // audio mixing on: the rows it overrides grey
  EXPECT_EQ(Edited().m_nBackdropAudio, 1);
  for (int r : {4, 5, 6}) EXPECT_NE(Grid().GetCell(r, 2)->GetStyle() & CCS_DISABLED, 0u) << r;
  EXPECT_TRUE(ActionEnabled());
}

// A choice from a list edits the copy; while a list is open, the next click
// only closes it.
TEST_F(SettingsPage, GridChoicesAndTheOpenList) {
  Reach(0x5520, 2, 0);
  ShowWindow();
  ClickGrid(CellPoint(7, 2));  // VOX Sensitivity opens its list
  ASSERT_EQ(Page().m_bPopupOpen, 1);
  // Row 1 is the VOX Phone check box that other tests edit by a click. Here the open list takes
  // the click, so the copy must stay at 0.
  ClickGrid(CellPoint(1, 2));  // taken by the open list
  EXPECT_EQ(Page().m_bPopupOpen, 0);
  EXPECT_EQ(Edited().m_nHandsfreeVox, 0);

  // Opening the list again makes row 7 the active cell, and the notification sent next is applied
  // to that cell.
  ClickGrid(CellPoint(7, 2));
  // The index counts from 0, so 2 is the third option, and the copy stores 3. The notification is
  // sent straight to the grid in place of a click in the list.
  Grid().OnCellPopup(CPN_SELECT, 2);  // the list reports "Level 3"
  EXPECT_EQ(Edited().GetVoxSensitivityWord(), 3);
  EXPECT_TRUE(ActionEnabled());
}

TEST_F(SettingsPage, GridClicksRunNoRuleOnAnotherPage) {
  Reach(0x5520, 2, 0);
  auto watcher = Answer(false);
  // Only the number is changed; the page and its grid stay as they are. The two clicks are on
  // cells that show a box and edit the copy on page 5, so the page number alone must hold them
  // back.
  Dlg().m_nPage = 4;
  Page().OnSettingsGridClick(2, 0);
  Page().OnSettingsGridClick(1, 2);
  Dlg().m_nPage = 5;
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_FALSE(Dlg().m_deviceProfile.IsModified(Edited(), false));
}

// --- the look of the page ---------------------------------------------------

// The page's own captions fit their controls: one line for the buttons and
// the restart note (left of its "..." button where that shows), two for the
// EDR note.
void ExpectOwnTextsFit(CDialogDeviceSetting& p, int nLanguage) {
  // Reads the caption through the "text" property, so that one helper serves labels and buttons,
  // which share no base class with a text() method.
  auto width = [](QWidget* w) { return QFontMetrics(w->font()).horizontalAdvance(w->property("text").toString()); };
  for (QPushButton* b : {p.m_btnDefault, p.m_btnCancelChanges}) {
    EXPECT_LE(width(b), b->width() - 4) << nLanguage << " \"" << b->text().toStdString() << "\"";
  }
  EXPECT_LE(width(p.m_stcNoteRestart), p.m_stcNoteRestart->width()) << nLanguage;
  if (p.m_btnShowNote->isVisibleTo(&p)) {
    EXPECT_LT(p.m_stcNoteRestart->geometry().right(), p.m_btnShowNote->x()) << nLanguage;
  }
  // The height of 1000 is only ample room: the text wraps at the label's width, and the height it
  // then needs is compared with the label's own, with 2 pixels of tolerance.
  const QRect needed = QFontMetrics(p.m_stcNoteOnboardAudio->font())
                           .boundingRect(QRect(0, 0, p.m_stcNoteOnboardAudio->width(), 1000),
                                         Qt::TextWordWrap | Qt::AlignHCenter, p.m_stcNoteOnboardAudio->text());
  EXPECT_LE(needed.height(), p.m_stcNoteOnboardAudio->height() + 2) << nLanguage;
  EXPECT_LE(width(p.m_stcTimeoutRange), p.m_stcTimeoutRange->width()) << nLanguage;
}

TEST_F(SettingsPage, PicturesInThreeLanguages) {
  QDir().mkpath(ODM_SCREENSHOT_DIR);
  const struct {
    int nModel, nMajor, nMinor;
    const char* name;
  } pages[] = {{0x4D10, 4, 1, "fixed-rows"}, {0x5210, 1, 0, "radio"}, {0x4120, 1, 0, "capture"}};
  for (const auto& pg : pages) {
    Reach(pg.nModel, pg.nMajor, pg.nMinor);
    for (const auto& [nLanguage, code] : {std::pair{LANG_ENGLISH, "en"}, std::pair{LANG_RUSSIAN, "ru"},
                                          std::pair{LANG_JAPANESE, "ja"}}) {
      Dlg().SetLanguage(nLanguage, 0);
      CDialogDeviceSetting& p = Page();
      for (QWidget* w : p.findChildren<QWidget*>()) {
        if (!Shown(w)) continue;
        // A widget without a "text" property gives an empty string here, so containers and the
        // like pass through the check without a special case.
        const QString text = w->property("text").toString();
        EXPECT_EQ(MissingGlyphs(text, w->font()), 0) << code << " " << text.toStdString();
      }
      ExpectOwnTextsFit(p, nLanguage);
      // Gives one file for each page and language, such as settings-radio-ru.png.
      const QString file = QString("%1/settings-%2-%3.png").arg(ODM_SCREENSHOT_DIR, pg.name, code);
      EXPECT_TRUE(Dlg().grab().save(file));
    }
    Dlg().SetLanguage(LANG_ENGLISH, 0);
  }
}

TEST(SettingsPageTexts, OwnCaptionsFitInEveryLanguage) {
  DialogFixture f;
  f.RunStartTimer();
  CDialogDeviceSetting& p = f.Dlg().m_dlgDeviceSetting;
  for (int nLanguage = 0; nLanguage < kUiLanguageCount; ++nLanguage) {
    // No device is recognised in this test. Setting the number and refreshing the page is enough,
    // because ExpectOwnTextsFit also measures controls that are hidden.
    f.Dlg().m_nLanguage = nLanguage;
    p.RefreshSettingsTexts();
    ExpectOwnTextsFit(p, nLanguage);
  }
}

// Whether text fits a message box of size: the box's text area is the box
// less 124 pixels across and 84 down, in the box's bold font.
bool FitsBox(const std::string& text, BoxSize size) {
  CDialogMessageBox box;
  QFont bold = box.font();
  bold.setBold(true);
  // The text wraps at the box's width less 124, and the tall rectangle keeps the height from
  // limiting it. A box of 510 by 200 leaves 386 pixels across and 116 down; a text that needs 117
  // does not fit.
  const QRect needed = QFontMetrics(bold).boundingRect(QRect(0, 0, size.cx - 124, 10000), Qt::TextWordWrap,
                                                        QString::fromStdString(text));
  return needed.height() <= size.cy - 84;
}

// Every help text of the fixed rows fits its box in every language.
TEST(SettingsPageTexts, HelpTextsFitTheirBoxes) {
  const struct {
    SettingHelp help;
    BoxSize size;
  } boxes[] = {
      {SettingHelp::Edr, {510, 200}},         {SettingHelp::Plc, {510, 260}},
      {SettingHelp::HighQualityA2dp, {520, 160}}, {SettingHelp::MicrophoneBoost, {510, 210}},
      {SettingHelp::Sidetone, {520, 160}},    {SettingHelp::NoiseShield, {520, 160}},
      {SettingHelp::AutoGainControl, {510, 260}}, {SettingHelp::RadioTransmitGain, {510, 220}},
      {SettingHelp::AudioChannelTimeout, {510, 220}},
  };
  const CDeviceProfile device;
  for (const auto& b : boxes) {
    for (int l = 0; l < kUiLanguageCount; ++l) {
      BoxSize size = b.size;
      // The Japanese microphone help has a box of its own size, the same 550 by 250 that the
      // HelpBoxes test sees on the page.
      if (b.help == SettingHelp::MicrophoneBoost && l == LANG_JAPANESE) size = {550, 250};
      // The model name is passed twice because the radio model's helps name it in two places.
      const std::string text =
          FormatText(SettingHelpText(b.help, l, device), {GetModelName(0x5210, 0), GetModelName(0x5210, 0)});
      EXPECT_TRUE(FitsBox(text, size)) << SettingHelpNameOf(b.help) << " in language " << l;
    }
  }
}

// The help boxes of the settings grid are 520 pixels wide; their heights
// are those the grid's click rules give each text. Every text fits in every
// language.
TEST(SettingsPageTexts, HelpTextsFitTheGridsBoxes) {
  const struct {
    const char* name;
    int cy;
  } boxes[] = {
      {"GetStrHelpAdaptiveVolume", 170},       {"GetStrHelpAdvancedFeatures", 240},
      {"GetStrHelpAudioBoost", 150},           {"GetStrHelpAudioMixing", 280},
      {"GetStrHelpAudioMixingShort", 260},     {"GetStrHelpAudioSourcePriority", 230},
      {"GetStrHelpAutoOff", 180},              {"GetStrHelpAutoOnOff", 180},
      {"GetStrHelpBackgroundAudio", 280},      {"GetStrHelpBackgroundAudioMusicGps", 280},
      {"GetStrHelpBackgroundAudioVolume", 220}, {"GetStrHelpEqualizerBands", 270},
      {"GetStrHelpEqualizerPresets", 310},     {"GetStrHelpEqualizerPresetsShort", 270},
      {"GetStrHelpEssConfiguration", 200},     {"GetStrHelpEssSensitivity", 200},
      {"GetStrHelpFmStationGuide", 190},       {"GetStrHelpGuestMode", 260},
      {"GetStrHelpHdIntercom", 160},           {"GetStrHelpHdSpeakerAccessory", 180},
      {"GetStrHelpHdVoice", 160},              {"GetStrHelpHeadsetLanguage", 180},
      {"GetStrHelpHeadsetLanguageCommand", 180}, {"GetStrHelpHighQualityA2dp", 160},
      {"GetStrHelpIntercomAudioMixing", 280},  {"GetStrHelpMicrophoneSensitivity", 240},
      {"GetStrHelpMicrophoneType", 150},       {"GetStrHelpNavigationSystem", 180},
      {"GetStrHelpNoiseControl", 160},         {"GetStrHelpOverlaySensitivity", 240},
      {"GetStrHelpSidetone", 160},             {"GetStrHelpSimpleUserInterface", 130},
      {"GetStrHelpSpeakers", 180},             {"GetStrHelpUnitLanguage", 180},
      {"GetStrHelpVoiceAssistant", 240},       {"GetStrHelpVoiceCommand", 180},
      {"GetStrHelpVoicePrompt", 130},          {"GetStrHelpVoxIntercom", 230},
      {"GetStrHelpVoxPhone", 150},             {"GetStrHelpVoxPhoneSensitivity", 180},
      {"GetStrHelpVoxSensitivity", 180},       {"GetStrHelpVoxSensitivityLevels", 180},
      {"GetStrHelpVoxSensitivityShort", 180},
  };
  const CDeviceProfile device;
  for (const auto& b : boxes) {
    const std::optional<SettingHelp> help = FindSettingHelp(b.name);
    // A name in the table that matches no help text stops the test here, before the empty optional
    // is read.
    ASSERT_TRUE(help.has_value()) << b.name;
    for (int l = 0; l < kUiLanguageCount; ++l) {
      const std::string text = FormatText(SettingHelpText(*help, l, device), HelpLabelArguments(*help, l));
      EXPECT_TRUE(FitsBox(text, {520, b.cy})) << b.name << " in language " << l;
    }
  }
}

// The video mode help describes loop recording from firmware 2.0 on, in a
// taller box: both texts fit their boxes in every language.
TEST(SettingsPageTexts, TheVideoModeHelpFitsItsBoxBeforeAndFromFirmware2) {
  // One profile serves both rounds and only its major version changes, since that is what selects
  // the text. The boxes leave 106 and 166 pixels of height for it.
  CDeviceProfile device;
  for (const auto& [nMajor, cy] : {std::pair{1, 190}, std::pair{2, 250}}) {
    device.m_nVersionMajor = nMajor;
    for (int l = 0; l < kUiLanguageCount; ++l) {
      EXPECT_TRUE(FitsBox(SettingHelpText(SettingHelp::VideoMode, l, device), {520, cy}))
          << "firmware " << nMajor << " in language " << l;
    }
  }
}

// Every help box of the grid's rules holds its text in every language.
TEST(SettingsPageTexts, GridHelpTextsFitTheirRulesBoxes) {
  const CDeviceProfile device;
  for (std::span<const ClickRuleBlock> family : ClickRuleFamilies()) {
    for (const ClickRuleBlock& block : family) {
      // The block's models begin with a number such as "0x4023", six characters long, and stoi
      // with base 16 accepts the 0x prefix: that one gives 16419. The first model of a block
      // stands for the whole block when a name has to be filled in.
      const int nModel = std::stoi(std::string(block.models).substr(0, 6), nullptr, 16);
      for (const ClickRuleCase& ruleCase : block.cases) {
        for (const HelpRule& rule : ruleCase.help) {
          const HelpUnit& unit = rule.unit;
          const bool bPair = unit.kind == HelpUnit::Kind::EqualizerPair;
          // Which of the two equalizer texts appears depends on the edited speakers at the time of
          // the click, while the rule has one height for both. Each of them must fit it.
          for (SettingHelp help : bPair ? std::vector{SettingHelp::EqualizerPresets, SettingHelp::EqualizerBands}
                                        : std::vector{unit.help}) {
            for (int l = 0; l < kUiLanguageCount; ++l) {
              std::vector<std::string> args;
              // Builds the arguments in the rule's order: a model name is the same in every
              // language, a label is looked up in the language being measured.
              for (int i = 0; i < unit.nArgs; ++i) {
                const HelpArgument& a = unit.args[static_cast<std::size_t>(i)];
                args.push_back(a.kind == HelpArgument::Kind::ModelName ? GetModelName(nModel, 0)
                                                                       : LookupText(a.label, l));
              }
              // A text the rule shows as it stands is measured without formatting, just as the
              // user will see it.
              const std::string text = unit.bFormat ? FormatText(SettingHelpText(help, l, device), args)
                                                    : SettingHelpText(help, l, device);
              EXPECT_TRUE(FitsBox(text, {520, unit.nHeight}))
                  << block.models << ": " << SettingHelpNameOf(help) << " at " << unit.nHeight << " in language " << l;
            }
          }
        }
      }
    }
  }
}

}  // namespace
