// The wizard's road through the main window with real widgets: page
// operations and their fall-backs, the save question, the busy and open-list
// refusals, the sub-page tabs and list, the status line and the language.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/CloseOnSignals.h"
#include "app/SettingsFile.h"
#include "app/ShellTexts.h"
#include "app/ShellRules.h"
#include "platform/RealDfu.h"
#include "support/DialogFixture.h"
#include "support/FirstWaitHeld.h"
#include "support/MessageBoxWatcher.h"
#include "support/sim/SimHid.h"
#include "support/StatusLine.h"
#include "text/Format.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "transport/HidDiscovery.h"
#include "transport/UsbVendor.h"

using testsupport::ClickCancel;
using testsupport::ClickOk;
using testsupport::DialogFixture;
using testsupport::MessageBoxWatcher;
using testsupport::PressKey;

namespace {

using testsupport::ReachPage;
using testsupport::SettingsWritten;

// Exactly the page of m_nPage is shown.
void ExpectShown(CUpdaterDlg& dlg, int nPage, const std::string& context) {
  EXPECT_EQ(dlg.m_nPage, nPage) << context;
  for (int p = 1; p <= 7; ++p) EXPECT_EQ(dlg.GetPage(p)->isHidden(), p != nPage) << context << " page " << p;
}

// Gives a settings page an edit the device does not have.
void EditPage(CUpdaterDlg& dlg, int nPage) {
  switch (nPage) {
    case 5: dlg.m_dlgDeviceSetting.m_profileEdited.m_nHandsfreeVox ^= 1; break;
    case 6: dlg.m_dlgDeviceSettingSecond.m_profileEdited.m_nFmPreset[0] = 8750; break;
    case 7: dlg.m_dlgDeviceSettingSpeedDial.m_profileEdited.m_strSpeedDial[0] = "+4312345"; break;
  }
}
void EditSpeedDial(CUpdaterDlg& dlg) { EditPage(dlg, 7); }

enum class Cmd { Next, Back, Welcome, Recognition, Update, Restore, Settings, UpdateLink, RestoreLink };

void RunCommand(CUpdaterDlg& dlg, Cmd cmd) {
  switch (cmd) {
    case Cmd::Next: dlg.OnBnClickedNext(); break;
    case Cmd::Back: dlg.OnBnClickedBack(); break;
    case Cmd::Welcome: dlg.OnBnClickedWelcome(); break;
    case Cmd::Recognition: dlg.OnBnClickedRecognition(); break;
    case Cmd::Update:
    case Cmd::UpdateLink: dlg.OnBnClickedUpdate(); break;
    case Cmd::Restore:
    case Cmd::RestoreLink: dlg.OnBnClickedRestore(); break;
    case Cmd::Settings: dlg.OnBnClickedSettings(); break;
  }
}

TEST(Navigation, CommandTable) {
  struct Case {
    const char* name;
    int from, target, usb, major, minor;
    bool edited;  // the settings page holds an unsaved edit (the question is answered NO)
    Cmd cmd;
    int shown;
    bool question;
  };
  const Case cases[] = {
      {"welcome NEXT chooses the default target", 1, 0, -1, 0, 0, false, Cmd::Next, 2, false},
      {"welcome BACK does nothing", 1, 0x4D10, -1, 0, 0, false, Cmd::Back, 1, false},
      {"no target falls back to welcome", 1, 0, -1, 0, 0, false, Cmd::Update, 1, false},
      {"no device falls back to recognition", 1, 0x4D10, -1, 0, 0, false, Cmd::Restore, 2, false},
      {"recognised: update", 2, 0x4D10, -1, 4, 3, false, Cmd::Update, 3, false},
      {"recognised: restore", 2, 0x4D10, -1, 4, 3, false, Cmd::Restore, 4, false},
      {"recognised: settings", 2, 0x4D10, -1, 4, 3, false, Cmd::Settings, 5, false},
      {"speed-dial-first target", 2, 0x4112, -1, 1, 0, false, Cmd::Settings, 7, false},
      {"no-settings target: settings step does nothing", 2, 0x3010, -1, 1, 0, false, Cmd::Settings, 2, false},
      {"management mode still reaches settings by the step", 2, 0x4D10, 0xCD10, 4, 3, false, Cmd::Settings, 5, false},
      {"recognition BACK", 2, 0x4D10, -1, 4, 3, false, Cmd::Back, 1, false},
      {"update NEXT: settings", 3, 0x4D10, -1, 4, 3, false, Cmd::Next, 5, false},
      {"update NEXT in management mode: new device", 3, 0x4D10, 0xCD10, 4, 3, false, Cmd::Next, 1, false},
      {"restore NEXT below 1.1: new device", 4, 0x3560, -1, 1, 0, false, Cmd::Next, 1, false},
      {"restore NEXT from 1.1: settings", 4, 0x3560, -1, 1, 1, false, Cmd::Next, 5, false},
      {"update BACK", 3, 0x4D10, -1, 4, 3, false, Cmd::Back, 2, false},
      {"restore link to update", 4, 0x4D10, -1, 4, 3, false, Cmd::UpdateLink, 3, false},
      {"update link to restore", 3, 0x4D10, -1, 4, 3, false, Cmd::RestoreLink, 4, false},
      {"settings BACK", 5, 0x4D10, -1, 4, 3, false, Cmd::Back, 3, false},
      {"settings NEXT: new device", 5, 0x4D10, -1, 4, 3, false, Cmd::Next, 1, false},
      {"unedited speed dial leaves silently", 7, 0x4112, -1, 1, 0, false, Cmd::Welcome, 1, false},
      {"edited speed dial asks before BACK", 7, 0x4112, -1, 1, 0, true, Cmd::Back, 3, true},
      {"edited speed dial asks before recognition", 7, 0x4112, -1, 1, 0, true, Cmd::Recognition, 2, true},
      {"the same settings page never asks", 7, 0x4112, -1, 1, 0, true, Cmd::Settings, 7, false},
      {"edited settings ask before update", 5, 0x4D10, -1, 4, 3, true, Cmd::Update, 3, true},
      {"edited settings: the settings step stays", 5, 0x4D10, -1, 4, 3, true, Cmd::Settings, 5, false},
      {"edited FM radio asks before NEW DEVICE", 6, 0x5040, -1, 4, 3, true, Cmd::Next, 1, true},
  };
  for (const Case& c : cases) {
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    f.RunStartTimer();
    ReachPage(dlg, c.from, c.target, c.usb, c.major, c.minor);
    ASSERT_EQ(dlg.m_nPage, c.from) << c.name;
    if (c.edited) EditPage(dlg, c.from);
    MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { ClickCancel(box); });
    RunCommand(dlg, c.cmd);
    ExpectShown(dlg, c.shown, c.name);
    EXPECT_EQ(watcher.Count() > 0, c.question) << c.name;
    if (c.from == 1 && c.cmd == Cmd::Next) {
      EXPECT_EQ(dlg.m_nDeviceTarget, 0x4D10) << c.name;
    }
  }
}

TEST(Navigation, EnteringWelcomeOrRecognitionForgetsTheDevice) {
  for (int page : {1, 2}) {
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    f.RunStartTimer();
    ReachPage(dlg, 3, 0x4D10);
    dlg.m_nSubPageCount = 2;
    dlg.m_nSubPageKind[0] = 1;
    dlg.m_hHidDevice = std::shared_ptr<platform::IHidDevice>(reinterpret_cast<platform::IHidDevice*>(1), [](auto*) {});
    dlg.GoToPage(page);
    EXPECT_EQ(dlg.m_nPage, page);
    EXPECT_EQ(dlg.m_bRecognized, 0);
    EXPECT_EQ(dlg.m_nUsbStatus, 0);
    EXPECT_EQ(dlg.m_nSubPageCount, 0);
    EXPECT_FALSE(dlg.m_hHidDevice);
    EXPECT_EQ(dlg.m_nDeviceTarget, 0x4D10) << "the target stays";
  }
}

// The question before an edited settings page is left, asked from a click
// on a step: YES writes, NO drops the edits and goes on, and the question
// put aside (Esc, its own close) keeps the page and its edits, as the same
// question does before the window closes. While it is open the step of the
// page shown stays the one pushed.
TEST(Navigation, SaveQuestionAnswers) {
  enum class Answer { Yes, No, Escape, CloseQuestion };
  for (Answer answer : {Answer::Yes, Answer::No, Answer::Escape, Answer::CloseQuestion}) {
    const std::string name = answer == Answer::Yes ? "yes" : answer == Answer::No ? "no"
                             : answer == Answer::Escape ? "escape" : "question closed";
    SCOPED_TRACE(name);
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    dlg.show();
    f.RunStartTimer();
    ReachPage(dlg, 7, 0x4112, -1, 1, 0);
    EditSpeedDial(dlg);
    std::vector<std::string> pushed;  // the steps drawn pushed under the question
    MessageBoxWatcher watcher([&](CDialogMessageBox& box, int) {
      if (box.m_strText != GetStrSaveChanges(0)) {
        ClickOk(box);  // what followed YES
        return;
      }
      EXPECT_EQ(box.m_strOkCaption, GetStrYes(0));
      EXPECT_EQ(box.m_strCancelCaption, GetStrNo(0));
      EXPECT_EQ(box.m_sizeBox.cx, 400);
      EXPECT_EQ(box.m_sizeBox.cy, 130);
      for (QPushButton* step : {dlg.m_btnWelcome, dlg.m_btnRecognition, dlg.m_btnUpdate, dlg.m_btnRestore,
                                dlg.m_btnSettings}) {
        if (step->isChecked()) pushed.push_back(step->objectName().toStdString());
      }
      switch (answer) {
        case Answer::Yes: ClickOk(box); break;
        case Answer::No: ClickCancel(box); break;
        case Answer::Escape: PressKey(box, Qt::Key_Escape); break;
        case Answer::CloseQuestion: box.close(); break;
      }
    });
    QTest::mouseClick(dlg.m_btnUpdate, Qt::LeftButton);
    ASSERT_GE(watcher.Count(), 1);
    EXPECT_EQ(watcher.Texts()[0], GetStrSaveChanges(0));
    EXPECT_EQ(pushed, std::vector<std::string>{"1011"}) << "only DEVICE SETTING is drawn pushed";
    CDialogDeviceSettingSpeedDial& page = dlg.m_dlgDeviceSettingSpeedDial;
    switch (answer) {
      case Answer::Yes:
        // The page writes; with no device connected it is not the device
        // recognised: the box says so, the edit is dropped and the welcome
        // page follows, the failure on the status line.
        ASSERT_EQ(watcher.Count(), 2);
        EXPECT_EQ(watcher.Texts()[1], GetStrDeviceNotSame(0));
        ExpectShown(dlg, 1, name);
        EXPECT_FALSE(page.IsSpeedDialChanged());
        EXPECT_EQ(dlg.m_bStatusOk, 0);
        EXPECT_EQ(testsupport::ShownStatus(dlg),
                  GetStrOperationFailed(7, 0, 0) + ". " + GetStrNotRecognizedDevice(0) + ".");
        break;
      case Answer::No:
        EXPECT_EQ(watcher.Count(), 1);
        ExpectShown(dlg, 3, name);
        EXPECT_FALSE(page.IsSpeedDialChanged()) << "the edit is dropped";
        EXPECT_EQ(dlg.m_bStatusOk, 1);
        EXPECT_TRUE(dlg.m_btnUpdate->isChecked());
        break;
      case Answer::Escape:
      case Answer::CloseQuestion:
        EXPECT_EQ(watcher.Count(), 1);
        ExpectShown(dlg, 7, name);
        EXPECT_TRUE(page.IsSpeedDialChanged()) << "the edit stays";
        EXPECT_EQ(page.m_profileEdited.m_strSpeedDial[0], "+4312345");
        EXPECT_EQ(page.m_nPendingPage, 0) << "the page the user left for is not reached later";
        EXPECT_TRUE(dlg.m_btnSettings->isChecked());
        EXPECT_FALSE(dlg.m_btnUpdate->isChecked());
        break;
    }
  }
}

TEST(Navigation, PendingPageIsRecordedWithoutChanges) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  ReachPage(dlg, 7, 0x4112, -1, 1, 0);
  dlg.OnBnClickedRestore();
  EXPECT_EQ(dlg.m_nPage, 4);
  EXPECT_EQ(dlg.m_dlgDeviceSettingSpeedDial.m_nPendingPage, 4);
  dlg.GoToSpeedDialPage(true);
  EXPECT_EQ(dlg.m_dlgDeviceSettingSpeedDial.m_nPendingPage, 0) << "cleared when the page is shown";
}

TEST(Navigation, BusyAndOpenListRefuseEveryCommand) {
  const std::function<void(CUpdaterDlg&)> commands[] = {
      [](CUpdaterDlg& d) { d.OnBnClickedNext(); },        [](CUpdaterDlg& d) { d.OnBnClickedBack(); },
      [](CUpdaterDlg& d) { d.OnBnClickedWelcome(); },     [](CUpdaterDlg& d) { d.OnBnClickedRecognition(); },
      [](CUpdaterDlg& d) { d.OnBnClickedUpdate(); },      [](CUpdaterDlg& d) { d.OnBnClickedRestore(); },
      [](CUpdaterDlg& d) { d.OnBnClickedSettings(); },    [](CUpdaterDlg& d) { d.OnBnClickedAction(); },
  };
  for (bool busy : {true, false}) {
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    f.RunStartTimer();
    ReachPage(dlg, 6, 0x4D15);
    if (busy) dlg.m_bBusy = 1;
    else dlg.m_bSubPageListOpen = 1;
    for (const auto& command : commands) command(dlg);
    EXPECT_EQ(dlg.m_nPage, 6);
    EXPECT_EQ(dlg.m_bStatusOk, 1) << "ACTION did not run";
    // (The target chosen on the way was saved at once, on the writer's
    // thread: once that write has ended, a refused close writes nothing.)
    ASSERT_TRUE(testsupport::SettingsWritten(dlg));
    std::filesystem::remove(f.Data().File("OrvalisDeviceManager.ovmgrconf"));
    EXPECT_EQ(dlg.SaveSettings(), 0);
    EXPECT_FALSE(std::filesystem::exists(f.Data().File("OrvalisDeviceManager.ovmgrconf")));
  }
}

TEST(Navigation, BusyRefreshDisablesEveryButton) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  f.RunStartTimer();
  ReachPage(dlg, 3, 0x4D10);
  dlg.m_dlgFirmwareUpdate.m_editFirmwarePath->setText("/tmp/fw.img");
  dlg.UpdateUI();
  EXPECT_TRUE(dlg.m_btnAction->isEnabled());
  dlg.m_bBusy = 1;
  dlg.m_nProgress = 37;
  dlg.UpdateUI();
  for (QPushButton* b : {dlg.m_btnAbout, dlg.m_btnWelcome, dlg.m_btnRecognition, dlg.m_btnUpdate,
                         dlg.m_btnRestore, dlg.m_btnSettings, dlg.m_btnBack, dlg.m_btnNext, dlg.m_btnAction,
                         dlg.m_btnRestoreLink}) {
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  }
  EXPECT_TRUE(dlg.m_btnClose->isEnabled()) << "the close is taken, once the operation has ended";
  EXPECT_TRUE(dlg.m_btnAction->isVisible()) << "visibility is kept";
  EXPECT_TRUE(dlg.m_progress->isVisible());
  EXPECT_EQ(dlg.m_progress->value(), 37 * kProgressBarSteps);
  EXPECT_EQ(dlg.m_staticPercent->text(), "37");
  EXPECT_FALSE(dlg.m_dlgFirmwareUpdate.m_staticGuide->isVisible());
  // A click on a disabled button reaches nothing.
  QTest::mouseClick(dlg.m_btnWelcome, Qt::LeftButton);
  EXPECT_EQ(dlg.m_nPage, 3);

  dlg.m_bBusy = 0;
  dlg.m_nProgress = -1;
  dlg.UpdateUI();
  EXPECT_FALSE(dlg.m_progress->isVisible());
  EXPECT_FALSE(dlg.m_dlgFirmwareUpdate.m_staticGuide->isVisible()) << "no voice-prompt list: no instructions";
  EXPECT_TRUE(dlg.m_btnUpdate->isChecked()) << "the current step is shown pushed";
  EXPECT_FALSE(dlg.m_btnWelcome->isChecked());
}

// Each page shows its own links and ACTION from the moment it is entered,
// also while it starts busy: the update page while it asks the server, the
// restore page while it reads its archive. None of the page left stays.
TEST(Navigation, APageEnteredBusyShowsItsOwnLinks) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  f.RunStartTimer();
  ReachPage(dlg, 4, 0x4D10);
  ASSERT_EQ(dlg.m_bBusy, 0);
  ASSERT_TRUE(dlg.m_btnUpdateLink->isVisible());
  QTest::mouseClick(dlg.m_btnUpdateLink, Qt::LeftButton);
  ASSERT_EQ(dlg.m_nPage, 3);
  ASSERT_EQ(dlg.m_bBusy, 1) << "the server is being asked";
  EXPECT_FALSE(dlg.m_btnUpdateLink->isVisible());
  EXPECT_TRUE(dlg.m_btnRestoreLink->isVisible() && !dlg.m_btnRestoreLink->isEnabled());
  EXPECT_EQ(dlg.m_btnAction->text().toStdString(), GetStrUpdateCaption(0));
  EXPECT_FALSE(dlg.m_btnAction->isEnabled());

  ASSERT_TRUE(testsupport::RunFirmwareServerCheck(dlg));
  QTest::mouseClick(dlg.m_btnRestoreLink, Qt::LeftButton);
  ASSERT_EQ(dlg.m_nPage, 4);
  ASSERT_EQ(dlg.m_bBusy, 1) << "the archive is being read";
  EXPECT_FALSE(dlg.m_btnRestoreLink->isVisible());
  EXPECT_TRUE(dlg.m_btnUpdateLink->isVisible() && !dlg.m_btnUpdateLink->isEnabled());
  EXPECT_EQ(dlg.m_btnAction->text().toStdString(), GetStrRestoreCaption(0));
}

TEST(Navigation, PushedStepSurvivesAClickThatGoesNowhere) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  f.RunStartTimer();
  ReachPage(dlg, 3, 0x3010, -1, 1, 0);  // no settings pages
  QTest::mouseClick(dlg.m_btnSettings, Qt::LeftButton);
  EXPECT_EQ(dlg.m_nPage, 3);
  EXPECT_FALSE(dlg.m_btnSettings->isEnabled());
  dlg.m_btnSettings->setEnabled(true);  // even a click that gets through
  QTest::mouseClick(dlg.m_btnSettings, Qt::LeftButton);
  EXPECT_EQ(dlg.m_nPage, 3);
  EXPECT_FALSE(dlg.m_btnSettings->isChecked());
  EXPECT_TRUE(dlg.m_btnUpdate->isChecked());
}

using testsupport::SetSubPages;

TEST(Navigation, TwoSubPagesSwitchWithTheTabs) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  f.RunStartTimer();
  ReachPage(dlg, 2, 0x4D10);
  SetSubPages(dlg, {SUBPAGE_SETTINGS, SUBPAGE_SPEED_DIAL});
  dlg.GoToDeviceSettingPage(true);
  EXPECT_EQ(dlg.m_nSubPage, 0);
  EXPECT_TRUE(dlg.m_btnSubPage1->isVisible() && dlg.m_btnSubPage2->isVisible());
  EXPECT_FALSE(dlg.m_btnSubPage1->isEnabled());
  EXPECT_EQ(dlg.m_btnSubPage1->text().toStdString(), g_strBasic[0]);
  EXPECT_EQ(dlg.m_btnSubPage2->text().toStdString(), g_strSpeedDial[0]);

  QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
  ExpectShown(dlg, 7, "tab 2");
  EXPECT_EQ(dlg.m_nSubPage, 1);
  EXPECT_TRUE(dlg.m_btnSubPage1->isEnabled());
  EXPECT_FALSE(dlg.m_btnSubPage2->isEnabled());

  // Leaving the edited speed dial for the other tab asks first.
  EditSpeedDial(dlg);
  MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { ClickCancel(box); });
  QTest::mouseClick(dlg.m_btnSubPage1, Qt::LeftButton);
  EXPECT_EQ(watcher.Count(), 1);
  ExpectShown(dlg, 5, "tab 1");
}

// The window shown on the device settings page of a model with three
// sub-pages.
void ReachThreeSubPages(DialogFixture& f) {
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  f.RunStartTimer();
  ReachPage(dlg, 2, 0x5040);
  SetSubPages(dlg, {SUBPAGE_SETTINGS, SUBPAGE_SPEED_DIAL, SUBPAGE_FM_RADIO});
  dlg.GoToDeviceSettingPage(true);
}

TEST(Navigation, ThreeSubPagesOpenTheList) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  ReachThreeSubPages(f);
  EXPECT_FALSE(dlg.m_btnSubPage1->isEnabled()) << "with three sub-pages tab 1 only names the shown one";
  EXPECT_EQ(dlg.m_btnSubPage2->text().toStdString(), g_strMore[0]);
  dlg.OnBnClickedSubPage1();
  EXPECT_EQ(dlg.m_nPage, 5);

  QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
  ASSERT_EQ(dlg.m_bSubPageListOpen, 1);
  EXPECT_TRUE(dlg.m_listSubPage->isVisible() && dlg.m_listSubPage->isEnabled());
  EXPECT_TRUE(dlg.GetPage(5)->isHidden()) << "the list covers a picture of the page";
  ASSERT_EQ(dlg.m_listSubPage->count(), 3);
  EXPECT_EQ(dlg.m_listSubPage->item(2)->text().toStdString(), g_strFmRadio[0]);
  EXPECT_EQ(dlg.m_listSubPage->currentRow(), 0);

  // Commands and closing wait; the tab closes the list again.
  dlg.OnBnClickedNext();
  EXPECT_EQ(dlg.m_nPage, 5);
  EXPECT_EQ(dlg.SaveSettings(), 0);
  QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
  EXPECT_EQ(dlg.m_bSubPageListOpen, 0);
  ExpectShown(dlg, 5, "closed by the tab");
  EXPECT_FALSE(dlg.m_listSubPage->isVisible());

  // Choosing an entry goes to its page.
  QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
  QListWidget* list = dlg.m_listSubPage;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  EXPECT_EQ(dlg.m_bSubPageListOpen, 0);
  ExpectShown(dlg, 6, "FM radio chosen");
  EXPECT_EQ(dlg.m_nSubPage, 2);
  EXPECT_EQ(dlg.m_btnSubPage1->text().toStdString(), g_strFmRadio[0]);

  // Choosing the current entry only closes the list.
  QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
  ASSERT_EQ(list->currentRow(), 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  EXPECT_EQ(dlg.m_bSubPageListOpen, 0);
  ExpectShown(dlg, 6, "current entry");
}

// An entry of the list chosen while the page holds edits: the list is gone
// and the page is back before the save question opens over them.
TEST(Navigation, TheListClosesBeforeTheSaveQuestion) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  ReachThreeSubPages(f);
  EditPage(dlg, 5);
  QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
  ASSERT_TRUE(dlg.m_listSubPage->isVisible());
  bool bAsked = false;
  MessageBoxWatcher watcher([&](CDialogMessageBox& box, int) {
    bAsked = true;
    EXPECT_FALSE(dlg.m_listSubPage->isVisible()) << "the list behind the question";
    EXPECT_EQ(dlg.m_bSubPageListOpen, 0);
    EXPECT_FALSE(dlg.GetPage(5)->isHidden()) << "the page behind the question";
    EXPECT_TRUE(dlg.m_staticPageArea->pixmap().isNull()) << "no picture of the page under it";
    ClickCancel(box);
  });
  QListWidget* list = dlg.m_listSubPage;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  EXPECT_TRUE(bAsked);
  ExpectShown(dlg, 6, "NO: the chosen page");
  EXPECT_FALSE(dlg.m_listSubPage->isVisible());
}

TEST(Navigation, AutomaticIdentificationReportsTheFinishedOperation) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  dlg.m_nDeviceTarget = 0x4D10;
  dlg.GoToRecognitionPage(true, nullptr, PAGE_FIRMWARE_UPDATE);
  EXPECT_EQ(dlg.m_nPage, 2);
  // No device is connected: the identification that ran at once says so.
  EXPECT_EQ(testsupport::ShownStatus(dlg),
            GetStrOperationFailed(2, 0, 0) + ". " + GetStrCannotOpenUsb(0) + ".");
  EXPECT_EQ(dlg.m_bStatusOk, 0);
  // The interactive identification follows once the events run (NEXT on
  // page 2), and the window stays on page 2.
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.m_nPage, 2);
}

TEST(StatusLine, ErrorIsOrangeUntilTheNextNormalStatusAndSurvivesALanguageSwitch) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  EXPECT_EQ(testsupport::ShownStatus(dlg), GetStrPageGuide(1, 0, 0));
  const QColor orange(0xFF, 0x8E, 0x00);
  for (int i = 0; i < kUiLanguageCount; ++i) dlg.SetStatusText(GetStrOperationFailed(2, 0, i), i);
  dlg.ShowStatus(dlg.GetStatusText(), true);
  EXPECT_EQ(dlg.m_bStatusOk, 0);
  EXPECT_EQ(dlg.m_staticStatusBox->palette().color(QPalette::Window), orange);

  dlg.SetLanguage(LANG_GERMAN, 1);
  EXPECT_EQ(testsupport::ShownStatus(dlg), GetStrOperationFailed(2, 0, LANG_GERMAN));
  EXPECT_EQ(dlg.m_staticStatusBox->palette().color(QPalette::Window), orange);

  dlg.RefreshPageStatus();
  EXPECT_EQ(dlg.m_bStatusOk, 1);
  EXPECT_EQ(dlg.m_staticStatusBox->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(testsupport::ShownStatus(dlg), GetStrPageGuide(1, 0, LANG_GERMAN));

  dlg.SetStatusText("ignored", 13);
  dlg.SetStatusText("ignored", -1);
  EXPECT_EQ(dlg.GetStatusText(), GetStrPageGuide(1, 0, LANG_GERMAN));
}

TEST(Language, SwitchRelabelsTheWindowOnlyWhenSomethingChanged) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  ReachPage(dlg, 3, 0x4D10);
  const int basePoint = dlg.m_btnUpdate->font().pointSize();

  dlg.SetLanguage(LANG_FRENCH, 1);
  EXPECT_EQ(dlg.m_nLanguage, LANG_FRENCH);
  EXPECT_EQ(dlg.m_btnWelcome->text().toStdString(), GetStrPageTitle(1, LANG_FRENCH));
  EXPECT_EQ(dlg.m_btnNext->text().toStdString(), GetStrNextCaption(LANG_FRENCH));
  EXPECT_EQ(dlg.m_btnAction->text().toStdString(), GetStrUpdateCaption(LANG_FRENCH));
  EXPECT_EQ(dlg.m_btnRecognition->font().pointSize(), basePoint - 1) << "long French titles";
  EXPECT_EQ(dlg.m_btnRestore->font().pointSize(), basePoint - 1);
  EXPECT_EQ(dlg.m_btnSettings->font().pointSize(), basePoint);

  // The same choice again changes nothing, not even a caption.
  dlg.m_btnWelcome->setText("untouched");
  dlg.SetLanguage(LANG_FRENCH, 1);
  EXPECT_EQ(dlg.m_btnWelcome->text(), "untouched");
  // The apply flag alone is a change.
  dlg.SetLanguage(LANG_FRENCH, 0);
  EXPECT_EQ(dlg.m_bApplyToFirmwareLanguage, 0);
  EXPECT_EQ(dlg.m_btnWelcome->text().toStdString(), GetStrPageTitle(1, LANG_FRENCH));

  dlg.SetLanguage(LANG_GERMAN, 0);
  EXPECT_EQ(dlg.m_btnSettings->font().pointSize(), basePoint - 1) << "long German settings title";
  EXPECT_EQ(dlg.m_btnRecognition->font().pointSize(), basePoint);
  dlg.SetToolTips();
  EXPECT_EQ(dlg.m_btnClose->toolTip().toStdString(), GetStrCloseMenu(LANG_GERMAN));
  dlg.SetLanguage(99, 0);
  EXPECT_EQ(dlg.m_nLanguage, 0) << "an unknown language is English";
}

TEST(Language, SwitchOnTheUpdatePageChecksTheServerAgainOnlyWithAFilledList) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  ReachPage(dlg, 3, 0x4D10);
  QComboBox* list = dlg.m_dlgFirmwareUpdate.m_comboVoicePrompt;
  list->addItem("English");
  dlg.SetLanguage(LANG_ITALIAN, 0);  // apply flag clear: only a refresh
  EXPECT_EQ(list->count(), 1);
  dlg.SetLanguage(LANG_ITALIAN, 1);
  EXPECT_EQ(list->count(), 0) << "the list is filled again by the server check";
}

TEST(DeviceHeaderInWindow, ShowsWordsOrTheDevice) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  EXPECT_EQ(dlg.m_staticTitle->text().toStdString(), g_strNoDevice[0]);
  EXPECT_EQ(dlg.m_staticVersion->text().toStdString(), g_strRecognized[0]);
  EXPECT_FALSE(dlg.m_staticPicture->pixmap().isNull());

  ReachPage(dlg, 2, 0x4D10);
  dlg.m_deviceProfile.m_strDeviceName = "Bike Set 2.1";
  dlg.m_deviceProfile.m_nVersionMajor = 1;
  dlg.m_deviceProfile.m_nVersionMinor = 2;
  dlg.m_deviceProfile.m_nSecondaryVersionType = 1;
  dlg.m_deviceProfile.m_nSecondaryVersion = 3;
  dlg.UpdateUI();
  EXPECT_EQ(dlg.m_staticTitle->text(), "Bike Set");
  EXPECT_EQ(dlg.m_staticVersion->text(), "v1.2rc3");

  EXPECT_TRUE(dlg.m_staticTitle->toolTip().isEmpty());

  // A name longer than its line ends in an ellipsis, all of it in the tip.
  const std::string longName = "Winding Roads of the Northern Coast by the Fjords and Mountain Passes";
  dlg.m_deviceProfile.m_strDeviceName = longName;
  dlg.UpdateUI();
  const QString shown = dlg.m_staticTitle->text();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(QString::fromStdString(longName).startsWith(shown.chopped(1)));
  EXPECT_LE(dlg.m_staticTitle->fontMetrics().horizontalAdvance(shown), dlg.m_staticTitle->contentsRect().width());
  EXPECT_EQ(dlg.m_staticTitle->toolTip().toStdString(), longName);

  dlg.m_nUsbStatus = 0xCD10;
  dlg.SetLanguage(LANG_SPANISH, 1);
  EXPECT_EQ(dlg.m_staticTitle->text().toStdString(), g_strFirmwareTitle[LANG_SPANISH]);
  EXPECT_TRUE(dlg.m_staticTitle->toolTip().isEmpty());
  EXPECT_EQ(dlg.m_staticVersion->text().toStdString(), g_strManagementTitle[LANG_SPANISH]);
}

// The header shows the revision kept of the unit recognised, as its
// identification or a link to it read it off the window's thread: the
// window's refresh never asks the device, whatever interface it holds.
TEST(DeviceHeaderInWindow, HardwareRevisionIsTheOneKeptOfTheUnit) {
  sim::SimBus bus;
  auto device = bus.AddHidDevice(0x4210);
  device->State().hardwareRevision = 16;
  DialogFixture f(bus.Layers());
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  ReachPage(dlg, 2, 0x4210);
  dlg.m_hHidDevice = OpenHidDevice(0x4210);
  ASSERT_TRUE(dlg.m_hHidDevice);
  device->ClearRequests();

  for (int i = 0; i < 3; ++i) dlg.UpdateUI();
  EXPECT_EQ(dlg.GetHardwareRevision(), 0) << "none read: none shown";
  dlg.KeepHardwareRevision(16);
  dlg.m_hHidDevice = OpenHidDevice(0x4210);  // another interface of the unit
  dlg.UpdateUI();
  EXPECT_EQ(dlg.GetHardwareRevision(), 16);
  dlg.CloseHidHandles();
  dlg.UpdateUI();
  EXPECT_EQ(dlg.GetHardwareRevision(), 16);
  EXPECT_EQ(device->Requests().size(), 0u) << "the header asked the device";

  // A new identification forgets it.
  dlg.GoToRecognitionPage(true, nullptr, 0);
  EXPECT_EQ(dlg.GetHardwareRevision(), 0);
}

TEST(SettingsInWindow, LoadedAtStartAndWrittenOnClose) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  const auto file = f.Data().File("OrvalisDeviceManager.ovmgrconf");
  testsupport::WriteFile(file,
                         "keyManagerVersion=v1.3\r\nkeyManagerLanguage=Polish\r\nkeyDeviceTarget=20496\r\n"
                         "keyCurrentPath=/srv/fw/\r\nkeyServerBase=https://fw.example.org/\r\n");
  dlg.LoadSettings();
  EXPECT_EQ(dlg.m_strManagerVersion, "v1.3");
  EXPECT_EQ(dlg.m_nLanguage, LANG_POLISH);
  EXPECT_EQ(dlg.m_nDeviceTarget, 0x5010);
  EXPECT_EQ(dlg.m_strCurrentPath, "/srv/fw/");
  EXPECT_EQ(dlg.m_strServerBase, "https://fw.example.org/");
  EXPECT_EQ(GetMakerUsbVendorId(), kDefaultMakerUsbVendorId);

  f.RunStartTimer();
  EXPECT_EQ(dlg.m_btnWelcome->text().toStdString(), GetStrPageTitle(1, LANG_POLISH));
  dlg.m_nLanguage = LANG_KOREAN;
  dlg.m_hHidDevice = std::shared_ptr<platform::IHidDevice>(reinterpret_cast<platform::IHidDevice*>(1), [](auto*) {});
  EXPECT_EQ(dlg.SaveSettings(), 1);
  EXPECT_FALSE(dlg.m_hHidDevice);
  // The keys the file lacks stay out: nobody chose their values.
  EXPECT_EQ(testsupport::ReadFile(file),
            "keyManagerVersion=v1.4\r\nkeyManagerLanguage=Korean\r\n"
            "keyDeviceTarget=20496\r\nkeyCurrentPath=/srv/fw/\r\n"
            "keyServerBase=https://fw.example.org/\r\n");

  // A close that changes none of the program's values leaves the file as
  // the user wrote it.
  testsupport::WriteFile(file, "keyManagerLanguage=Korean\nkeyDeviceTarget=20496\n# note\n");
  dlg.LoadSettings();
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  EXPECT_EQ(dlg.SaveSettings(), 1);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(testsupport::ReadFile(file), "keyManagerLanguage=Korean\nkeyDeviceTarget=20496\n# note\n");

  // A vendor id from the file goes to the transport and back into the file.
  testsupport::WriteFile(file, "keyUsbVendorId=0x1209\n");
  dlg.LoadSettings();
  EXPECT_EQ(GetMakerUsbVendorId(), 0x1209);
  dlg.m_nLanguage = LANG_CZECH;
  EXPECT_EQ(dlg.SaveSettings(), 1);
  EXPECT_NE(testsupport::ReadFile(file).find("keyUsbVendorId=0x1209\r\n"), std::string::npos);
  SetMakerUsbVendorId(0);

  // The consent to changes through the chip's engine goes to the process's
  // engine and stays in the file; without the line they are off again.
  testsupport::WriteFile(file, "keyEnableChipWrites=1\n");
  dlg.LoadSettings();
  EXPECT_TRUE(platform::RealDfuWritesEnabled());
  dlg.m_nLanguage = LANG_CZECH;
  EXPECT_EQ(dlg.SaveSettings(), 1);
  EXPECT_NE(testsupport::ReadFile(file).find("keyEnableChipWrites=1\r\n"), std::string::npos) << testsupport::ReadFile(file);
  testsupport::WriteFile(file, "keyManagerLanguage=Polish\n");
  dlg.LoadSettings();
  EXPECT_FALSE(platform::RealDfuWritesEnabled());

  // An unwritable place does not stop the window from closing.
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "x");
  EXPECT_EQ(dlg.SaveSettings(), 1);
}

// The fixture's window started on a settings file that holds text; the
// file's path.
std::filesystem::path StartWithSettingsFile(DialogFixture& f, const std::string& text) {
  const auto file = f.Data().File("OrvalisDeviceManager.ovmgrconf");
  testsupport::WriteFile(file, text);
  f.Dlg().LoadSettings();
  f.RunStartTimer();
  return file;
}

// A file whose lines end with a CR alone (as some editors write them): the
// window starts in its language with its target, and its notes come back
// line by line when it is written.
TEST(SettingsInWindow, AFileWithCarriageReturnLineEndsIsReadLineByLine) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  const auto file = StartWithSettingsFile(f, "keyManagerLanguage=Polish\r# my note\rkeyDeviceTarget=20496\r# another\r");
  EXPECT_EQ(dlg.m_nLanguage, LANG_POLISH);
  EXPECT_EQ(dlg.m_nDeviceTarget, 0x5010);
  EXPECT_EQ(dlg.m_btnWelcome->text().toStdString(), GetStrPageTitle(1, LANG_POLISH));
  dlg.m_strCurrentPath = "/srv/fw/";
  EXPECT_EQ(dlg.SaveSettings(), 1);
  const std::string written = testsupport::ReadFile(file);
  EXPECT_NE(written.find("keyManagerLanguage=Polish\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("keyDeviceTarget=20496\r\n"), std::string::npos) << written;
  EXPECT_EQ(written.substr(written.find("# my note")), "# my note\r\n# another\r\n");
}

// A value that changes is in the file at once, with the file's lines the
// program does not use; a refresh without a change writes nothing.
TEST(SettingsInWindow, ValuesAreWrittenWhenTheyChange) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  const auto file =
      StartWithSettingsFile(f, "keyManagerLanguage=Polish\r\n# my note\r\nkeyServerBase=http://plain.example.com/\r\n");
  EXPECT_EQ(testsupport::ReadFile(file),
            "keyManagerLanguage=Polish\r\n# my note\r\nkeyServerBase=http://plain.example.com/\r\n")
      << "nothing changed yet";

  dlg.SetLanguage(LANG_GERMAN, 1);
  ASSERT_TRUE(SettingsWritten(dlg));
  const std::string written = testsupport::ReadFile(file);
  EXPECT_NE(written.find("keyManagerLanguage=German\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("# my note\r\nkeyServerBase=http://plain.example.com/\r\n"), std::string::npos) << written;

  std::filesystem::remove(file);
  dlg.UpdateUI();
  ASSERT_TRUE(SettingsWritten(dlg));
  EXPECT_FALSE(std::filesystem::exists(file)) << "written only when a value changes";
  dlg.m_strCurrentPath = "/srv/fw/";  // a folder chosen in a save dialog
  dlg.UpdateUI();
  ASSERT_TRUE(SettingsWritten(dlg));
  EXPECT_EQ(testsupport::ReadFile(file),
            "keyManagerVersion=v1.4\r\nkeyManagerLanguage=German\r\nkeyCurrentPath=/srv/fw/\r\n");
}

// Lines changed by hand while the program runs: every line of a key the
// program does not change while it runs (notes, keyEnableChipWrites,
// keyServerBase) is written back as the file holds it at each write - a
// language chosen, a folder, the close -, so a line added is kept and one
// removed stays removed; the program's own keys take its values where they
// were set in this run, and keep the file's otherwise.
TEST(SettingsInWindow, LinesChangedByHandWhileTheProgramRunsAreKept) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  const auto file = StartWithSettingsFile(f, "keyManagerLanguage=Polish\r\n# an old note\r\n");
  const std::string kOwn = "keyManagerVersion=v1.4\r\nkeyManagerLanguage=German\r\nkeyDeviceTarget=12345\r\n";

  testsupport::WriteFile(file, "keyManagerLanguage=Polish\r\nkeyDeviceTarget=12345\r\nkeyEnableChipWrites=1\r\n"
                               "# added by hand\n");
  dlg.SetLanguage(LANG_GERMAN, 1);
  ASSERT_TRUE(SettingsWritten(dlg));
  EXPECT_EQ(testsupport::ReadFile(file), kOwn + "keyEnableChipWrites=1\r\n# added by hand\r\n");
  EXPECT_FALSE(platform::RealDfuWritesEnabled()) << "taken at the next start";

  testsupport::WriteFile(file, testsupport::ReadFile(file) + "keyServerBase=https://mirror.example.org/\r\n");
  dlg.m_strCurrentPath = "/srv/logs/";  // a folder chosen in a save dialog
  dlg.UpdateUI();
  ASSERT_TRUE(SettingsWritten(dlg));
  EXPECT_EQ(testsupport::ReadFile(file), kOwn + "keyCurrentPath=/srv/logs/\r\nkeyServerBase=https://mirror.example.org/\r\n"
                                                "keyEnableChipWrites=1\r\n# added by hand\r\n");
  EXPECT_EQ(dlg.m_strServerBase, kDefaultServerBase) << "taken at the next start";

  testsupport::WriteFile(file, testsupport::ReadFile(file) + "# before the close\r\n");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(testsupport::ReadFile(file), kOwn + "keyCurrentPath=/srv/logs/\r\nkeyServerBase=https://mirror.example.org/\r\n"
                                                "keyEnableChipWrites=1\r\n# added by hand\r\n# before the close\r\n");
}

// Only what changed in this run is written: a value the program read and
// nothing in this run set stays as the file has it at every write and at
// the close (a hand edit of it, or an editor's save the start read in its
// middle, emptied); a value set in this run stays set when it is set back
// to the value read, and its line, removed by hand, is written again with
// the program's value.
TEST(SettingsInWindow, AValueNotSetInThisRunStaysAsTheFileHasIt) {
  {
    SCOPED_TRACE("a hand edit while the program runs");
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    const auto file = StartWithSettingsFile(f, "keyManagerLanguage=Polish\r\nkeyDeviceTarget=20496\r\n# note\r\n");
    testsupport::WriteFile(file, "keyManagerLanguage=French\r\nkeyDeviceTarget=20496\r\n# note\r\n");
    dlg.m_strCurrentPath = "/srv/fw/";
    dlg.UpdateUI();
    ASSERT_TRUE(SettingsWritten(dlg));
    const std::string kWritten = "keyManagerVersion=v1.4\r\nkeyManagerLanguage=French\r\n"
                                 "keyDeviceTarget=20496\r\nkeyCurrentPath=/srv/fw/\r\n# note\r\n";
    EXPECT_EQ(testsupport::ReadFile(file), kWritten);
    EXPECT_EQ(dlg.SaveSettings(), 1);
    EXPECT_EQ(testsupport::ReadFile(file), kWritten) << "the close wrote the language read over the hand edit";
  }
  {
    SCOPED_TRACE("the start in the middle of an editor's save");
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    const auto file = StartWithSettingsFile(f, "");
    EXPECT_EQ(dlg.m_nLanguage, LANG_ENGLISH);
    const std::string saved = "keyManagerLanguage=Polish\r\nkeyDeviceTarget=20496\r\n# note\r\n";
    testsupport::WriteFile(file, saved);
    dlg.UpdateUI();
    EXPECT_EQ(dlg.SaveSettings(), 1);
    EXPECT_EQ(testsupport::ReadFile(file), saved);
  }
  {
    SCOPED_TRACE("a value set, then set back");
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    const auto file = StartWithSettingsFile(f, "keyManagerLanguage=Polish\r\n");
    dlg.SetLanguage(LANG_CZECH, 1);
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_NE(testsupport::ReadFile(file).find("keyManagerLanguage=Czech\r\n"), std::string::npos);
    dlg.SetLanguage(LANG_POLISH, 1);
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_NE(testsupport::ReadFile(file).find("keyManagerLanguage=Polish\r\n"), std::string::npos);
    // A key removed by hand: the close writes it with the program's value.
    // (A note as long as the file was in its place: a file shorter than
    // the program last wrote it would be waited for as a save in its
    // middle, past the close's bound.)
    const std::size_t nLength = testsupport::ReadFile(file).size();
    testsupport::WriteFile(file, "# " + std::string(nLength - 4, 'x') + "\r\n");
    EXPECT_EQ(dlg.SaveSettings(), 1);
    EXPECT_NE(testsupport::ReadFile(file).find("keyManagerLanguage=Polish\r\n"), std::string::npos)
        << testsupport::ReadFile(file);
  }
}

// The last value chosen is what the file holds once its write has ended,
// also when it is the value the file held and the write of the choice
// before it is still held (another program has the file open for writing;
// the file has no end after its last line, or is shorter than the program
// last knew it, and is waited for to hold still): a language chosen and
// changed back while that write waits is written back after it. No close
// runs: the file is what a kill would leave.
TEST(SettingsInWindow, AValueChangedBackWhileTheWriteOfTheChangeWaitsIsWritten) {
  const struct {
    const char* name;
    std::string text;                // the file the start reads
    std::optional<std::string> now;  // the file as the user saved it since
    bool bHolder;                    // held open for writing meanwhile
  } cases[] = {
      {"held open for writing", "keyManagerLanguage=German\r\n# note\r\n", std::nullopt, true},
      {"no end after its last line", "keyManagerLanguage=German\r\n# note", std::nullopt, false},
      {"shorter than read", "keyManagerLanguage=German\r\n# a longer note\r\n", "keyManagerLanguage=German\r\n# note\r\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    const auto file = StartWithSettingsFile(f, c.text);
    ASSERT_EQ(dlg.m_nLanguage, LANG_GERMAN);
    if (c.now) testsupport::WriteFile(file, *c.now);
    const int holder = c.bHolder ? ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
    // The first write is kept in its wait for the file until the user has
    // changed the value back.
    testsupport::FirstWaitHeld held;
    platform::ReplaceOptions options;
    options.onStep = held.Step();
    dlg.SettingsFileWriter().SetReplaceOptionsForTests(options);

    dlg.SetLanguage(LANG_FRENCH, 1);
    ASSERT_TRUE(held.Waiting(std::chrono::seconds(30))) << "the write of the change does not wait for the file";
    dlg.SetLanguage(LANG_GERMAN, 1);
    held.LetGo();
    if (holder >= 0) ::close(holder);
    // Once the writes have ended (a write the holder made fail is tried
    // again on the writer's clock).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return dlg.SettingsFileWriter().Idle() &&
                 testsupport::ReadFile(file).find("keyManagerLanguage=German\r\n") != std::string::npos;
        },
        int(std::chrono::duration_cast<std::chrono::milliseconds>(10 * kSettingsRetry).count())))
        << testsupport::ReadFile(file);
    EXPECT_EQ(testsupport::ReadFile(file).find("French"), std::string::npos) << testsupport::ReadFile(file);
    EXPECT_NE(testsupport::ReadFile(file).find("# note"), std::string::npos);
    EXPECT_FALSE((dlg.SettingsFileWriter().Judge() != SettingsWriter::Verdict::kHolds));
  }
}

// A target nobody chose is not written: NEXT on the welcome page sets the
// one the recognition page starts from, and an identification that finds
// no device leaves the window without one; the file keeps its model, also
// when another value is written, and at the close. The model a device told
// in this run is written, and stays the file's when the target is set so
// again afterwards.
TEST(SettingsInWindow, OnlyTheModelADeviceToldIsWritten) {
  {
    SCOPED_TRACE("no device");
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    const std::string text = "keyManagerLanguage=Polish\r\nkeyDeviceTarget=13120\r\n# note\r\n";
    const auto file = StartWithSettingsFile(f, text);
    dlg.m_btnNext->click();
    ASSERT_EQ(dlg.m_nPage, 2);
    EXPECT_EQ(dlg.m_nDeviceTarget, 0x4D10);
    dlg.m_btnNext->click();  // nothing found
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_EQ(testsupport::ReadFile(file), text);
    EXPECT_EQ(dlg.SaveSettings(), 1);
    EXPECT_EQ(testsupport::ReadFile(file), text) << "the close wrote a target nobody chose";

    // A value chosen, then the close: the model stays the file's.
    f.RestartDialog();
    f.Dlg().LoadSettings();
    f.RunStartTimer();
    f.Dlg().m_btnNext->click();
    f.Dlg().SetLanguage(LANG_CZECH, 1);
    ASSERT_TRUE(SettingsWritten(f.Dlg()));
    EXPECT_EQ(f.Dlg().SaveSettings(), 1);
    EXPECT_EQ(testsupport::ReadFile(file), "keyManagerVersion=v1.4\r\nkeyManagerLanguage=Czech\r\n"
                                           "keyDeviceTarget=13120\r\n# note\r\n");
  }
  {
    SCOPED_TRACE("a device told its model, then none");
    sim::SimBus bus;
    const auto device = bus.AddHidDevice(0x3340);
    device->State().name = "Rider";
    DialogFixture f(bus.Layers());
    CUpdaterDlg& dlg = f.Dlg();
    const auto file = StartWithSettingsFile(f, "keyDeviceTarget=20496\r\n");
    dlg.m_btnNext->click();
    dlg.m_btnNext->click();
    ASSERT_EQ(dlg.m_nPage, 3);
    ASSERT_TRUE(testsupport::RunPageLoads(dlg));
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_EQ(testsupport::ReadFile(file), "keyManagerVersion=v1.4\r\nkeyDeviceTarget=13120\r\n");
    device->Unplug();
    dlg.GoToWelcomePage();
    ASSERT_EQ(dlg.m_nPage, 1);
    dlg.m_btnNext->click();
    dlg.m_btnNext->click();
    EXPECT_NE(dlg.m_nDeviceTarget, 0x3340);
    EXPECT_EQ(dlg.SaveSettings(), 1);
    EXPECT_EQ(testsupport::ReadFile(file), "keyManagerVersion=v1.4\r\nkeyDeviceTarget=13120\r\n");
  }
  {
    SCOPED_TRACE("a chip in its firmware mode, recognised by its product id");
    sim::SimBus bus;
    bus.AddBlueCoreDevice(0xCD10);
    DialogFixture f(bus.Layers());
    CUpdaterDlg& dlg = f.Dlg();
    const auto file = StartWithSettingsFile(f, "keyDeviceTarget=13120\r\n# note\r\n");
    dlg.m_nDeviceTarget = 0x4D10;
    dlg.GoToRecognitionPage(true, nullptr, 0);
    dlg.OnBnClickedNext();
    ASSERT_TRUE(dlg.m_bRecognized);
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_EQ(testsupport::ReadFile(file), "keyManagerVersion=v1.4\r\nkeyDeviceTarget=19728\r\n# note\r\n");
  }
}

// A settings file that cannot be written - something in its place, a file
// too large to rewrite as read or as it would be written - is told in the
// status line once the command that changed a value has ended, after what
// the line says then, on a line of its own, in the error colour; and after
// every status shown for as long as it stands. A write that succeeds takes
// it away. Not while an operation runs or a box is open (the status given
// then would replace it): at the first refresh after them.
TEST(SettingsInWindow, ASettingsFileThatCannotBeWrittenIsToldWhileItStands) {
  const auto notes = [](std::size_t bytes) {
    std::string text = "keyManagerLanguage=Polish\n";
    for (int i = 0; text.size() < bytes; ++i) text += "# a note the user wrote " + std::to_string(i) + "\n";
    return text;
  };
  const auto status = [](CUpdaterDlg& dlg) { return testsupport::ShownStatus(dlg); };
  // The status line with the notice below it.
  const auto told = [](const std::string& line, int nLanguage) {
    return CloseLineAboveNotes(line, nLanguage) + "\n" + GetStrSettingsNotSaved(nLanguage);
  };
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path& file)> prepare;
  } cases[] = {
      {"a folder in its place", [](const auto& file) { std::filesystem::create_directories(file / "x"); }},
      {"too large to be rewritten",
       [&](const auto& file) { testsupport::WriteFile(file, notes(kMaxSettingsFileSize + 10)); }},
      {"too large once written",
       [&](const auto& file) { testsupport::WriteFile(file, notes(kMaxSettingsFileSize - 1000)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    const auto file = f.Data().File("OrvalisDeviceManager.ovmgrconf");
    c.prepare(file);
    const std::string before = std::filesystem::is_regular_file(file) ? testsupport::ReadFile(file) : "";
    dlg.LoadSettings();
    f.RunStartTimer();
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_EQ(dlg.m_bStatusOk, 1) << "nothing to write yet";

    dlg.SetLanguage(LANG_GERMAN, 1);
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_EQ(status(dlg), told(GetStrPageGuide(1, 0, LANG_GERMAN), LANG_GERMAN));
    EXPECT_EQ(dlg.m_bStatusOk, 0);
    // Shown, not stored: each language's status stays as it was given.
    for (int l = 0; l < kUiLanguageCount; ++l) EXPECT_EQ(dlg.m_strStatus[l], GetStrPageGuide(1, 0, l)) << l;
    // In every language, as any status is, and after a status shown
    // meanwhile (as a page's answer from the server would be).
    dlg.SetLanguage(LANG_JAPANESE, 1);
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_EQ(status(dlg), told(GetStrPageGuide(1, 0, LANG_JAPANESE), LANG_JAPANESE));
    dlg.RefreshPageStatus();
    EXPECT_EQ(status(dlg), told(GetStrPageGuide(1, 0, LANG_JAPANESE), LANG_JAPANESE));
    EXPECT_EQ(dlg.m_bStatusOk, 0);

    // The next command does not make it so (nor does it write: the target
    // it sets is no one's choice).
    dlg.m_btnNext->click();
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_EQ(dlg.m_nDeviceTarget, 0x4D10);
    EXPECT_EQ(status(dlg), told(GetStrPageGuide(2, 0, LANG_JAPANESE), LANG_JAPANESE));
    EXPECT_EQ(dlg.m_bStatusOk, 0);
    EXPECT_EQ(std::filesystem::is_regular_file(file) ? testsupport::ReadFile(file) : "", before)
        << "the file changed";

    // The file writable again: the next write takes the notice away.
    std::filesystem::remove_all(file);
    dlg.SetLanguage(LANG_ENGLISH, 1);
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_EQ(status(dlg), GetStrPageGuide(2, 0, LANG_ENGLISH));
    EXPECT_EQ(dlg.m_bStatusOk, 1);
    // No file reads as the language chosen: nothing to make. (Unless the
    // write that failed, tried again on the writer's own clock, met the
    // file gone first, as it may where that clock comes round while the
    // file is removed on a slow machine: it made the file with the
    // language then shown, and the choice was written into it.)
    if (std::filesystem::exists(file)) {
      ManagerSettings read;
      EXPECT_TRUE(ReadSettingsFile(file, read) && read.nLanguage == LANG_ENGLISH) << testsupport::ReadFile(file);
    }
  }

  {
    // The target an identification changes: told after its own status.
    sim::SimBus bus;
    bus.AddHidDevice(0x3340)->State().name = "Rider";
    DialogFixture f(bus.Layers());
    CUpdaterDlg& dlg = f.Dlg();
    f.RunStartTimer();
    dlg.m_btnNext->click();
    ASSERT_EQ(dlg.m_nPage, 2);
    ASSERT_TRUE(SettingsWritten(dlg));
    const auto file = f.Data().File("OrvalisDeviceManager.ovmgrconf");
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "x");
    dlg.m_btnNext->click();
    ASSERT_EQ(dlg.m_nDeviceTarget, 0x3340);
    ASSERT_TRUE(SettingsWritten(dlg));
    EXPECT_TRUE(status(dlg).ends_with("\n" + GetStrSettingsNotSaved(LANG_ENGLISH))) << status(dlg);
    EXPECT_EQ(status(dlg).find(GetStrSettingsNotSaved(LANG_ENGLISH)), status(dlg).rfind(GetStrSettingsNotSaved(LANG_ENGLISH)));
  }

  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  const auto file = f.Data().File("OrvalisDeviceManager.ovmgrconf");
  std::filesystem::create_directories(file / "x");
  dlg.LoadSettings();
  f.RunStartTimer();

  // A change while an operation runs.
  dlg.m_bBusy = 1;
  dlg.m_strCurrentPath = "/srv/a/";
  dlg.SetStatusText("Working", LANG_ENGLISH);
  dlg.ShowStatus("Working", false);
  dlg.UpdateUI();
  ASSERT_TRUE(SettingsWritten(dlg));
  EXPECT_EQ(status(dlg), "Working");

  // A change while a box is open.
  std::vector<std::string> shownWithTheBox;
  MessageBoxWatcher watcher([&](CDialogMessageBox& box, int nTurn) {
    if (nTurn == 0) {
      dlg.m_bBusy = 0;
      dlg.m_strCurrentPath = "/srv/b/";
      dlg.UpdateUI();
      SettingsWritten(dlg);
    } else if (nTurn < 3) {
      dlg.UpdateUI();
      shownWithTheBox.push_back(status(dlg));
    } else {
      ClickOk(box);
    }
  });
  CDialogMessageBox box(&dlg);
  box.Setup("A question", 1, std::nullopt, "OK", {300, 120});
  box.DoModal();
  EXPECT_EQ(shownWithTheBox, (std::vector<std::string>{"Working", "Working"}));

  // Told at the refresh after both, below a success line closed as a
  // sentence; a line that ends in step codes stays as it is.
  dlg.SetStatusText("Firmware updated successfully", LANG_ENGLISH);
  dlg.ShowStatus("Firmware updated successfully", false);
  EXPECT_EQ(status(dlg), told("Firmware updated successfully", LANG_ENGLISH));
  EXPECT_EQ(dlg.m_bStatusOk, 0);
  EXPECT_EQ(dlg.m_strStatus[LANG_ENGLISH], "Firmware updated successfully") << "the stored text as it was given";
  dlg.ShowStatus("Failed to update firmware. Cannot get status[9][8]", true);
  EXPECT_EQ(status(dlg), "Failed to update firmware. Cannot get status[9][8]\n" + GetStrSettingsNotSaved(LANG_ENGLISH));

  // Saved at last: the failure's own colour stays, the notice goes.
  std::filesystem::remove_all(file);
  dlg.m_strCurrentPath = "/srv/c/";
  dlg.UpdateUI();
  ASSERT_TRUE(SettingsWritten(dlg));
  EXPECT_EQ(status(dlg), "Failed to update firmware. Cannot get status[9][8]");
  EXPECT_EQ(dlg.m_bStatusOk, 0);
}

// A data folder on another user's way (here: the folder itself another
// user's) is not used: the window starts on the defaults and says from the
// start that the settings cannot be saved; its close writes nothing there.
// Once the folder is the user's again, the next start reads it and says
// nothing of the kind.
TEST(SettingsInWindow, ADataFolderOnAnotherUsersWayIsToldFromTheStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  const auto file = f.Data().File("OrvalisDeviceManager.ovmgrconf");
  testsupport::WriteFile(file, "keyManagerLanguage=Polish\r\n");
  ASSERT_EQ(::chown(f.Data().Path().c_str(), 4242, 4242), 0);
  dlg.LoadSettings();
  f.RunStartTimer();
  EXPECT_EQ(dlg.m_nLanguage, LANG_ENGLISH);
  EXPECT_EQ(testsupport::ShownStatus(dlg), CloseLineAboveNotes(GetStrPageGuide(1, 0, LANG_ENGLISH), LANG_ENGLISH) +
                                               "\n" + GetStrSettingsNotSaved(LANG_ENGLISH));
  dlg.m_nLanguage = LANG_GERMAN;
  EXPECT_EQ(dlg.SaveSettings(), 1);
  EXPECT_EQ(testsupport::ReadFile(file), "keyManagerLanguage=Polish\r\n");

  ASSERT_EQ(::chown(f.Data().Path().c_str(), 0, 0), 0);
  f.RestartDialog();
  f.Dlg().LoadSettings();
  f.RunStartTimer();
  EXPECT_EQ(f.Dlg().m_nLanguage, LANG_POLISH);
  EXPECT_EQ(testsupport::ShownStatus(f.Dlg()), GetStrPageGuide(1, 0, LANG_POLISH));
}

// SIGTERM, SIGINT and SIGHUP end the program as the "X" button does: the
// settings are written and the devices let go; while an operation runs the
// window waits until it may close, and says so on the standard error.
TEST(Shutdown, SignalsCloseTheWindowThroughItsNormalClose) {
  for (int nSignal : {SIGTERM, SIGINT, SIGHUP}) {
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    f.RunStartTimer();
    dlg.show();
    CCloseOnSignals closer(dlg);
    dlg.m_nLanguage = LANG_FINNISH;  // not yet refreshed, so not yet saved
    dlg.m_hHidDevice = std::shared_ptr<platform::IHidDevice>(reinterpret_cast<platform::IHidDevice*>(1), [](auto*) {});
    dlg.m_bBusy = 1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(::raise(nSignal), 0);
    // The signal has been taken, and the close it asked for refused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closer.IsPending(); }, 3000)) << nSignal;
    EXPECT_TRUE(dlg.isVisible()) << "an operation runs: " << nSignal;
    EXPECT_TRUE(dlg.m_hHidDevice);
    // Said once, while the window waits.
    QTest::qWait(300);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The Orvalis Device Manager closes once the current operation has ended.\n");

    dlg.m_bBusy = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 3000)) << nSignal;
    EXPECT_FALSE(closer.IsPending());
    EXPECT_FALSE(dlg.m_hHidDevice);
    EXPECT_NE(testsupport::ReadFile(f.Data().File("OrvalisDeviceManager.ovmgrconf")).find("keyManagerLanguage=Finnish"),
              std::string::npos);
  }
  // An open sub-page list is closed first.
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  ReachThreeSubPages(f);
  dlg.OnBnClickedSubPage2();
  ASSERT_EQ(dlg.m_bSubPageListOpen, 1);
  CCloseOnSignals closer(dlg);
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 3000));
}

}  // namespace
