// Every caption, label, tab, list entry and message fits its control, on
// every page of the window and in every dialog and message box, in all 13
// UI languages. Pages and dialogs built later are added here.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include "app/AboutDlg.h"
#include "app/DialogLanguageManager.h"
#include "app/DialogMessageBox.h"
#include "app/ShellTexts.h"
#include "app/ShellRules.h"
#include "device/SubPages.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/UpdatePageTexts.h"
#include "firmware/UpdateWorker.h"
#include "firmware/ui/DialogNewUpdateFound.h"
#include "platform/RealWeb.h"
#include "settings/DeviceSettingTexts.h"
#include "settings/SettingsPagesTexts.h"
#include "support/CaptionFit.h"
#include "support/DialogFixture.h"
#include "support/TestServer.h"
#include "support/UpdateWindowTest.h"
#include "support/StatusLine.h"
#include "text/Format.h"
#include "text/Texts.h"
#include "transport/ChipWritesTexts.h"
#include "transport/DeviceRules.h"
#include "transport/ModelNames.h"
#include "transport/RecognitionResult.h"
#include "transport/RecognitionTexts.h"

namespace {

using testsupport::DescribeOverflows;
using testsupport::FindOverflowingTexts;

// Every text of w fits in nLanguage; the pictures are kept in the build
// folder for a look.
void ExpectFits(QWidget* w, const std::string& what, int nLanguage, const testsupport::CaptionRoom& room = {}) {
  const std::string code = UiLanguageCode(nLanguage);
  const std::vector<testsupport::OverflowingText> texts = FindOverflowingTexts(w, room);
  EXPECT_TRUE(texts.empty()) << what << " in " << code << ":\n" << DescribeOverflows(texts);
  QDir().mkpath(ODM_SCREENSHOT_DIR);
  w->grab().save(QString::fromStdString(std::string(ODM_SCREENSHOT_DIR) + "/fit-" + what + "-" + code + ".png"));
}

// The main window, whose step and command buttons draw their captions where
// the window says.
void ExpectWindowFits(CUpdaterDlg& dlg, const std::string& what, int nLanguage) {
  QCoreApplication::processEvents();
  ExpectFits(&dlg, what, nLanguage, [&dlg](const QWidget* w) { return dlg.CaptionRect(w); });
}

class CaptionFit : public ::testing::TestWithParam<int> {
 protected:
  int Language() const { return GetParam(); }

  void Expect(QWidget* w, const std::string& what) { ExpectFits(w, what, Language()); }
  void ExpectWindow(CUpdaterDlg& dlg, const std::string& what) { ExpectWindowFits(dlg, what, Language()); }
};

TEST_P(CaptionFit, EveryPageOfTheWindow) {
  // The update server lists two voice-prompt variants of the device's model,
  // so that the update page shows its variant list and instructions.
  testsupport::TestServer server;
  server.SetBody("Firmware", "Quessa:v2.0:English:q-en.img\nQuessa:v2.0:French:q-fr.img\n");
  std::unique_ptr<platform::IWebClient> web = platform::MakeCurlWebClient({});
  platform::Layers layers;
  layers.web = web.get();
  testsupport::DialogFixture f(layers);
  CUpdaterDlg& dlg = f.Dlg();
  dlg.m_strServerBase = server.BaseUrl();
  dlg.show();
  f.RunStartTimer();
  dlg.SetLanguage(Language(), 1);
  const int l = Language();

  ExpectWindow(dlg, "welcome");
  testsupport::ReachPage(dlg, 2, 0x6010);
  ExpectWindow(dlg, "recognition");
  // The version the server has: no offer interrupts the page.
  testsupport::ReachPage(dlg, 3, 0x6010, -1, 2, 0);
  ASSERT_TRUE(dlg.m_dlgFirmwareUpdate.m_comboVoicePrompt->isVisible());
  ExpectWindow(dlg, "update");
  // While the index is read, and once it is read without the model.
  dlg.m_dlgFirmwareUpdate.ActivateUpdatePage();
  ASSERT_EQ(dlg.m_dlgFirmwareUpdate.m_staticLatestVersion->text().toStdString(), GetStrCheckingServer(l));
  ExpectWindow(dlg, "update-checking");
  dlg.m_nDeviceTarget = 0x6012;
  testsupport::RunFirmwareServerCheck(dlg);
  ASSERT_EQ(dlg.m_dlgFirmwareUpdate.m_staticLatestVersion->text().toStdString(),
            EndSentence(GetStrNoFirmwareForModel(l), l));
  ExpectWindow(dlg, "update-no-firmware");
  // The offer box of a newer firmware, with its variant list.
  dlg.m_deviceProfile.m_nVersionMajor = 1;
  CDialogNewUpdateFound offer(&dlg, &dlg.m_dlgFirmwareUpdate);
  QTimer::singleShot(0, &offer, [&] {
    Expect(&offer, "offer");
    offer.reject();
  });
  offer.DoModal();
  // The same box for a device in firmware-management mode: its version was
  // not read, and its line takes two.
  const int nUsbStatus = dlg.m_nUsbStatus;
  dlg.m_nUsbStatus = 0x6010 | 0x8000;
  CDialogNewUpdateFound unread(&dlg, &dlg.m_dlgFirmwareUpdate);
  QTimer::singleShot(0, &unread, [&] {
    Expect(&unread, "offer-version-not-read");
    unread.reject();
  });
  unread.DoModal();
  dlg.m_nUsbStatus = nUsbStatus;
  // A device without settings offers NEW DEVICE; in firmware-management
  // mode the header shows its two title words.
  testsupport::ReachPage(dlg, 3, 0x5310, 0x5310 | 0x8000);
  EXPECT_EQ(dlg.m_btnNext->text().toStdString(), GetStrNewDeviceCaption(l));
  ExpectWindow(dlg, "update-no-settings");
  testsupport::ReachPage(dlg, 4, 0x6010);
  ExpectWindow(dlg, "restore");
  testsupport::ReachPage(dlg, 2, 0x4D10);
  testsupport::SetSubPages(dlg, {SUBPAGE_SETTINGS, SUBPAGE_SPEED_DIAL});
  for (int nPage : {5, 7}) {
    dlg.GoToPage(nPage);
    ExpectWindow(dlg, "settings-tabs-" + std::to_string(nPage));
  }
  testsupport::ReachPage(dlg, 2, 0x4D15);
  testsupport::SetSubPages(dlg, {SUBPAGE_SETTINGS, SUBPAGE_SPEED_DIAL, SUBPAGE_FM_RADIO});
  dlg.GoToPage(6);
  ASSERT_EQ(dlg.m_nPage, 6);
  ExpectWindow(dlg, "settings-more");
  dlg.OnBnClickedSubPage2();
  ASSERT_EQ(dlg.m_bSubPageListOpen, 1);
  ExpectWindow(dlg, "settings-list");
  dlg.OnBnClickedSubPage2();

  // A failed identification on the status line, and an operation running
  // with its progress.
  testsupport::ReachPage(dlg, 1, 0x4D10);
  dlg.GoToRecognitionPage(true, nullptr, 3);
  ASSERT_EQ(dlg.m_bStatusOk, 0);
  ExpectWindow(dlg, "recognition-failed");
  // What a failed download of a firmware file says, the longest reasons.
  const std::string reasons[] = {GetStrFirmwareFileRefused(503, l), GetStrFirmwareFileNotOnServer(l),
                                 GetStrFirmwareFileEmpty(l)};
  for (size_t n = 0; n < std::size(reasons); ++n) {
    dlg.ShowStatus(JoinSentences(GetStrDownloadFailed(l), reasons[n], l), true);
    ExpectWindow(dlg, "download-failed-" + std::to_string(n));
  }
  dlg.ShowStatus(dlg.SetOperationStatus(), false);
  dlg.m_bBusy = 1;
  dlg.m_nProgress = 100;
  dlg.UpdateUI();
  ExpectWindow(dlg, "busy");
  // The longest status of an update or a restore: the device restarting.
  for (int nPage : {3, 4}) {
    dlg.SetStatusText(JoinAfterSentence(GetStrOperationRunning(nPage, 0, l), GetStrDeviceRestarting(l), l), l);
    dlg.ShowStatus(dlg.GetStatusText(), false);
    dlg.UpdateUI();
    ASSERT_NE(testsupport::ShownStatus(dlg).find(GetStrDeviceRestarting(l)), std::string::npos);
    ExpectWindow(dlg, "busy-restarting-" + std::to_string(nPage));
  }
  dlg.m_bBusy = 0;
  dlg.m_nProgress = -1;
}

// The status line with the longest texts of each kind it shows: a failed
// identification with its reason, the notes after a recognition, and a
// failed download of the firmware or of the program's update.
TEST_P(CaptionFit, StatusLine) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  f.RunStartTimer();
  dlg.SetLanguage(Language(), 1);
  const int l = Language();
  const std::string failed = GetStrOperationFailed(PAGE_RECOGNITION, 0, l);
  const std::string recognized =
      FormatText(GetStrOperationSucceeded(PAGE_RECOGNITION, 0, l), {GetStrPageGuide(PAGE_FIRMWARE_UPDATE, 0, l)});
  const std::pair<const char*, std::string> lines[] = {
      {"device-silent", JoinSentences(failed, GetStrDeviceSilent(l), l)},
      {"device-not-readable", JoinSentences(failed, GetStrDeviceNotReadable(l), l)},
      {"access-denied", JoinSentences(failed, GetStrHidAccessDenied(l), l)},
      {"activation-failed", JoinSentences(failed, GetStrActivationFailed(l), l)},
      {"unit-not-told", JoinSentences(failed, GetStrUnitNotTold(l), l)},
      {"settings-not-read",
       recognized + "\n" + GetStrSettingsNotRead(kUnreadConfiguration | kUnreadFmRadio | kUnreadSpeedDialAll, l)},
      {"download-failed", JoinSentences(GetStrDownloadFailed(l), GetStrCannotConnectServer(l), l)},
      {"update-refused", FormatText(GetStrUpdateRefused(l), {"403"})},
      // A save the unit took, and what the identification after it met.
      {"saved-then-silent", CloseLineAboveNotes(GetStrOperationSucceeded(PAGE_DEVICE_SETTING, 0, l), l) + "\n" +
                                JoinSentences(GetStrNotRecognisedAgain(l), GetStrDeviceSilent(l), l)},
      {"saved-then-unit-not-told", CloseLineAboveNotes(GetStrOperationSucceeded(PAGE_DEVICE_SETTING, 0, l), l) +
                                       "\n" + JoinSentences(GetStrNotRecognisedAgain(l), GetStrUnitNotTold(l), l)},
      // A restore whose settings did not all go back.
      {"restored-not-written-back", CloseLineAboveNotes(GetStrOperationSucceeded(PAGE_FIRMWARE_RESTORE, 0, l), l) +
                                        "\n" + GetStrWriteBackIncomplete(l)},
      // A restore whose device refused the start of its firmware.
      {"begin-refused", UpdateFailureText(PAGE_FIRMWARE_RESTORE, 0, GetStrTransferRefused, "[0][ai][1]", l)},
      // An update given up for a close whose keys stay on the device.
      {"given-up-keys-left",
       CloseLineAboveNotes(UpdateFailureText(PAGE_FIRMWARE_UPDATE, 0, GetStrDeviceDisconnected, "[8][3]", l), l) +
           "\n" + GetStrKeysNotPutBack(l)},
      // An update whose firmware moved while the data folder did not answer
      // for the list of keys to put back; and one that failed so.
      {"updated-records-not-reached",
       CloseLineAboveNotes(GetStrOperationSucceeded(PAGE_FIRMWARE_UPDATE, 0, l), l) + "\n" +
           GetStrRecordsNotReached(l)},
      {"failed-records-not-reached",
       CloseLineAboveNotes(UpdateFailureText(PAGE_FIRMWARE_UPDATE, 0, GetStrCameraUpdateFailed, "[9][11]", l), l) +
           "\n" + GetStrRecordsNotReached(l)},
  };
  for (const auto& [name, text] : lines) {
    dlg.ShowStatus(text, true);
    ASSERT_EQ(testsupport::ShownStatus(dlg), text);
    ExpectWindow(dlg, std::string("status-") + name);
  }
  // The update and restore pages of a device whose version and settings
  // were not read: the note below what the server, a download or the page
  // says.
  const std::string notRead =
      JoinAfterSentence(GetStrVersionNotRead(l),
                        GetStrSettingsNotRead(kUnreadConfiguration | kUnreadFmRadio | kUnreadSpeedDialAll, l), l);
  const struct {
    const char* name;
    int nPage;
    std::string text;
  } notReadLines[] = {
      {"cannot-connect", 3, EndSentence(GetStrCannotConnectServer(l), l)},
      {"download-failed", 3, JoinSentences(GetStrDownloadFailed(l), GetStrFirmwareFileRefused(503, l), l)},
      {"update-failed", 3, UpdateFailureText(PAGE_FIRMWARE_UPDATE, 0, GetStrStillEarlierFirmware, "[9][13]", l)},
      {"no-backup-yet", 4, GetStrNoBackupYet(l)},
      {"list-failed", 4,
       JoinSentences(GetStrOperationFailed(PAGE_FIRMWARE_RESTORE, 0, l), GetStrCannotConnectServer(l), l)},
      {"backup-failed", 4, JoinSentences(GetStrBackupDownloadFailed(l), GetStrFirmwareFileBrokenOff(l), l)},
  };
  for (const auto& [name, nPage, text] : notReadLines) {
    SCOPED_TRACE(name);
    testsupport::ReachPage(dlg, nPage, 0x4D10);
    // A model with all three settings pages: each group is named.
    testsupport::SetSubPages(dlg, {kSubPageDeviceSettings, kSubPageSpeedDial, kSubPageFmRadio});
    dlg.m_deviceProfile.m_bVersionUnread = 1;
    dlg.m_deviceProfile.m_nUnreadSettings = kUnreadConfiguration | kUnreadFmRadio | kUnreadSpeedDialAll;
    dlg.ShowStatus(text, true);
    EXPECT_EQ(testsupport::ShownStatus(dlg), CloseLineAboveNotes(text, l) + "\n" + notRead);
    ExpectWindow(dlg, std::string("status-not-read-") + name);
  }
}

// The notice of a settings file that cannot be saved below the longest
// lines the status shows: a failure that ends in step codes, the restore
// page before any backup, a settings write not confirmed, a settings page's
// guide with its note of settings not read; and, on the update and restore
// pages of a device whose version and settings were not read, the lines of
// the server, of a failed download or update and of the page itself with
// that note below them. It fits below each: whole where there is room
// (below a line of one line), its first sentence otherwise, on a line of
// its own or after the last sentence above it; where even that has no room
// at the window's type, the line takes a smaller one. Nothing is cut.
TEST_P(CaptionFit, StatusLineWithTheSettingsNotice) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  std::filesystem::create_directories(f.Data().File("OrvalisDeviceManager.ovmgrconf") / "in the way");
  dlg.show();
  f.RunStartTimer();
  dlg.SetLanguage(Language(), 1);
  dlg.m_strCurrentPath = "/srv/fw/";  // a value to write in every language
  dlg.UpdateUI();
  ASSERT_TRUE(testsupport::SettingsWritten(dlg));
  const int l = Language();
  const auto failed = [&](int nPage, const std::function<std::string(int)>& reason, const std::string& code) {
    return UpdateFailureText(nPage, 0, reason, code, l);
  };
  const struct {
    const char* name;
    int nPage;  // 0: the welcome page; 3, 4: a device whose version and settings were not read
    std::string text;
  } lines[] = {
      {"disconnected", 0, failed(PAGE_FIRMWARE_UPDATE, GetStrDeviceDisconnected, "[8][5]")},
      {"same-firmware", 0, failed(PAGE_FIRMWARE_UPDATE, GetStrStillEarlierFirmware, "[9][13]")},
      {"no-backup-yet", 0, GetStrNoBackupYet(l)},
      {"not-confirmed", 0, JoinSentences(GetStrOperationFailed(PAGE_DEVICE_SETTING, 0, l), GetStrDeviceNotConfirmed(l), l)},
      {"unit-not-told", 0, failed(PAGE_FIRMWARE_UPDATE, GetStrUnitNotTold, "[9][12]")},
      {"unit-untold-beside-other", 0, failed(PAGE_FIRMWARE_UPDATE, GetStrUnitUntoldBesideOther, "")},
      {"unit-elsewhere", 0, failed(PAGE_FIRMWARE_UPDATE, GetStrUnitElsewhere, "")},
      {"begin-refused", 0, failed(PAGE_FIRMWARE_RESTORE, GetStrTransferRefused, "[0][ai][1]")},
      {"guide-and-note", 0, CloseLineAboveNotes(GetStrPageGuide(PAGE_DEVICE_SETTING, 0, l), l) + "\n" +
                                GetStrSettingsNotRead(kUnreadConfiguration | kUnreadFmRadio | kUnreadSpeedDialAll, l)},
      {"one-line", 0, EndSentence(GetStrCannotConnectServer(l), l)},
      {"not-read-cannot-connect", 3, EndSentence(GetStrCannotConnectServer(l), l)},
      {"not-read-index-refused", 3, GetStrListRefused(503, l)},
      {"not-read-download-failed", 3, JoinSentences(GetStrDownloadFailed(l), GetStrFirmwareFileRefused(503, l), l)},
      {"not-read-update-failed", 3, failed(PAGE_FIRMWARE_UPDATE, GetStrStillEarlierFirmware, "[9][13]")},
      {"not-read-guide", 4, GetStrPageGuide(PAGE_FIRMWARE_RESTORE, 0, l)},
      {"not-read-no-backup-yet", 4, GetStrNoBackupYet(l)},
      {"not-read-list-failed", 4, JoinSentences(GetStrOperationFailed(PAGE_FIRMWARE_RESTORE, 0, l),
                                                GetStrListBrokenOff(l), l)},
      {"not-read-backup-failed", 4, JoinSentences(GetStrBackupDownloadFailed(l), GetStrFirmwareFileBrokenOff(l), l)},
  };
  const std::string notRead =
      JoinAfterSentence(GetStrVersionNotRead(l),
                        GetStrSettingsNotRead(kUnreadConfiguration | kUnreadFmRadio | kUnreadSpeedDialAll, l), l);
  QFont windowType = dlg.font();
  windowType.setBold(true);
  for (const auto& [name, nPage, text] : lines) {
    SCOPED_TRACE(name);
    if (nPage != 0) {
      testsupport::ReachPage(dlg, nPage, 0x4D10);
      testsupport::SetSubPages(dlg, {kSubPageDeviceSettings, kSubPageSpeedDial, kSubPageFmRadio});
      dlg.m_deviceProfile.m_bVersionUnread = 1;
      dlg.m_deviceProfile.m_nUnreadSettings = kUnreadConfiguration | kUnreadFmRadio | kUnreadSpeedDialAll;
    } else if (dlg.m_nPage != 1) {
      dlg.GoToWelcomePage();
    }
    dlg.ShowStatus(text, true);
    const std::string shown = testsupport::ShownStatus(dlg);
    if (nPage != 0) {
      EXPECT_EQ(shown.rfind(CloseLineAboveNotes(text, l) + "\n" + notRead, 0), 0u) << shown;
    }
    const bool bWhole = shown.ends_with("\n" + GetStrSettingsNotSaved(l));
    const bool bOwnLine = shown.ends_with("\n" + GetStrSettingsNotSavedShort(l));
    EXPECT_TRUE(bWhole || shown.ends_with(GetStrSettingsNotSavedShort(l))) << shown;
    if (std::string_view(name) == "one-line") {
      EXPECT_TRUE(bWhole) << "cut short where it fits:\n" << shown;
    }
    // A smaller type only for the shortest form, and only where it has no
    // room at the window's.
    const QFont type = dlg.m_staticStatus->font();
    if (type.pointSizeF() < windowType.pointSizeF() || type.pixelSize() < windowType.pixelSize()) {
      EXPECT_FALSE(bWhole || bOwnLine) << shown;
      const QRect room = dlg.m_staticStatus->contentsRect();
      const QRect needed = QFontMetrics(windowType).boundingRect(
          room, int(dlg.m_staticStatus->alignment()) | Qt::TextWordWrap, dlg.m_staticStatus->text());
      EXPECT_GT(needed.height(), room.height()) << "a smaller type where the window's has room:\n" << shown;
    }
    ExpectWindow(dlg, std::string("status-notice-") + name);
  }
}

// The settings page of models whose fixed rows between them show every kind
// of row (the switches with the EDR and restart notes, the nine and a half
// rows of a later firmware, the capture kit's rows, the radio model's gain
// and seconds field), and of a grid model, which shows only DEFAULT and
// CANCEL above its grid.
TEST_P(CaptionFit, SettingsPageOfEachLayout) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  f.RunStartTimer();
  dlg.SetLanguage(Language(), 1);
  const struct {
    int nModel, nMajor, nMinor;
    const char* name;
  } devices[] = {{0x4D10, 3, 9, "notes"},
                 {0x4D10, 4, 1, "nine-rows"},
                 {0x4120, 1, 0, "capture"},
                 {0x5210, 1, 0, "radio"},
                 {0x5510, 1, 0, "grid"}};
  for (const auto& d : devices) {
    testsupport::ReachPage(dlg, 2, d.nModel, -1, d.nMajor, d.nMinor);
    GetSubPages(d.nModel, d.nMajor, d.nMinor, &dlg.m_nSubPageCount, dlg.m_nSubPageKind, &dlg.m_nSubPage, 3);
    dlg.GoToPage(5);
    ASSERT_EQ(dlg.m_nPage, 5) << d.name;
    ASSERT_TRUE(dlg.m_dlgDeviceSetting.m_btnDefault->isVisibleTo(&dlg)) << d.name;
    ExpectWindow(dlg, std::string("settings-") + d.name);
    // The restart note shows whole, or shortened with its "..." button
    // beside it (which the walk above keeps off the text).
    const CDialogDeviceSetting& page = dlg.m_dlgDeviceSetting;
    if (page.m_stcNoteRestart->isVisibleTo(&dlg)) {
      const bool bWhole = page.m_stcNoteRestart->text().toStdString() == NoteRestartText(Language());
      EXPECT_NE(bWhole, page.m_btnShowNote->isVisibleTo(&dlg)) << d.name;
    }
  }
}

// The FM radio page with ten presets (filled and empty) and with six, and
// the speed-dial page with numbers of full length.
TEST_P(CaptionFit, FmRadioAndSpeedDialPages) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  f.RunStartTimer();
  dlg.SetLanguage(Language(), 1);
  for (int nModel : {0x3310, 0x6010}) {
    testsupport::ReachPage(dlg, 2, nModel, -1, 3, 2);
    CDeviceProfile& p = dlg.m_deviceProfile;
    p.m_nFmRegion = 4;
    p.m_nFmPreset = {8750, 0, 10170, 9990, 0, 10800, 8810, 0, 9500, 10550};
    p.m_nFmRds = 1;
    p.m_strSpeedDial = {"+4312345678901234567", "*31#0123456789012345", ""};
    GetSubPages(nModel, 3, 2, &dlg.m_nSubPageCount, dlg.m_nSubPageKind, &dlg.m_nSubPage, 3);
    dlg.GoToPage(6);
    ASSERT_EQ(dlg.m_nPage, 6);
    ExpectWindow(dlg, "fm-radio-" + std::to_string(nModel == 0x3310 ? 10 : 6));
  }
  dlg.GoToPage(7);
  ASSERT_EQ(dlg.m_nPage, 7);
  ExpectWindow(dlg, "speed-dial");
}

TEST_P(CaptionFit, LanguageChooserAndAboutBox) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  dlg.SetLanguage(Language(), 1);
  CDialogLanguageManager chooser(&dlg);
  chooser.m_nSelectedLanguage = Language();
  QTimer::singleShot(0, &chooser, [&] {
    Expect(&chooser, "language-chooser");
    chooser.reject();
  });
  chooser.exec();
  CAboutDlg about(&dlg);
  about.show();
  Expect(&about, "about");
}

// Every message box the program shows, with its text and size as its caller
// gives them.
TEST_P(CaptionFit, MessageBoxes) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  dlg.SetLanguage(Language(), 1);
  const int l = Language();
  const std::string longPath = "/home/rider/.local/share/OrvalisDeviceManager/IMG/OrvalisDeviceManagerSetup_v1.5.exe";
  struct Box {
    const char* name;
    std::string text;
    int nSymbolKind;
    std::optional<std::string> cancel;
    std::optional<std::string> ok;
    BoxSize size;
  };
  const Box boxes[] = {
      {"save-question", GetStrSaveChanges(l), 0, GetStrNo(l), GetStrYes(l), {400, 130}},
      {"status", FormatText("[%s]\n%s", {GetStrPageTitle(3, l), GetStrPageGuide(3, 0xD510, l)}), 0, std::nullopt,
       GetStrOk(l), {510, 160}},
      {"app-update", dlg.m_dlgDeviceSelection.AppUpdatePromptText(1, 5, 2), 0, GetStrNo(l), GetStrYes(l), {530, 230}},
      {"app-update-saved", FormatText(GetStrUpdateSavedAs(l), {longPath}), 0, GetStrOpenFolder(l), GetStrOk(l),
       {530, 200}},
      {"device-not-same", GetStrDeviceNotSame(l), 1, std::nullopt, GetStrOk(l), {400, 165}},
      {"repair", GetStrRepairNotice(l), 1, std::nullopt, GetStrOk(l), {530, 160}},
      {"power-cycle", FormatText(GetStrPowerCycleNotice(l), {GetStrOperationSucceeded(3, 0, l)}), 0, std::nullopt,
       GetStrOk(l), {380, 145}},
      {"camera-replug", GetStrCameraReplugSteps(l), 1, std::nullopt, GetStrOk(l), {550, 180}},
      {"backup-failed", GetStrBackupFailed(l), 1, std::nullopt, GetStrOk(l), {500, 180}},
      {"hold-button", GetStrHoldButton(0x5210, l), 1, std::nullopt, std::nullopt, {400, 110}},
      {"hold-two-buttons", GetStrHoldTwoButtons(0x4D10, l), 1, std::nullopt, std::nullopt, {400, 110}},
      {"activated", FormatText(ActivatedText(l), {ConnectStepsText4(1, l)}), 0, std::nullopt, GetStrOk(l),
       {550, 290}},
      {"interface-count", InterfaceCountText(true, RR_TOO_MANY_DEVICES, l), 1, GetStrSendEmail(l), GetStrOk(l),
       {520, 180}},
      {"usb-problem", UsbProblemText(l), 1, GetStrSendEmail(l), GetStrOk(l), {520, 180}},
      {"wrong-device", FormatText(WrongDeviceText(l), {"Mirkal NOVA"}), 1, std::nullopt, GetStrOk(l), {440, 130}},
      {"log-saved", FormatText(GetStrDiagnosticLogSaved(l), {longPath}), 0, std::nullopt, GetStrOk(l), {510, 160}},
      {"log-not-saved", FormatText(GetStrDiagnosticLogNotSaved(l), {longPath}), 1, std::nullopt, GetStrOk(l),
       {510, 160}},
      {"preset-range", FormatText(GetStrPresetRange(l), {"87.5", "108.0"}), 1, std::nullopt, GetStrOk(l), {415, 130}},
      {"preset-invalid", GetStrPresetInvalid(l), 1, std::nullopt, GetStrOk(l), {415, 130}},
      {"rds-help", GetStrHelpRdsAf(l), 0, std::nullopt, GetStrOk(l), {540, 195}},
      {"write-no-answer", JoinSentences(GetStrOperationFailed(6, 0, l), GetStrDeviceNoAnswer(l), l), 1, std::nullopt,
       GetStrOk(l), {400, 165}},
      {"write-refused", JoinSentences(GetStrOperationFailed(6, 0, l), GetStrDeviceRefusedSettings(l), l), 1,
       std::nullopt, GetStrOk(l), {400, 165}},
      {"write-not-confirmed", JoinSentences(GetStrOperationFailed(6, 0, l), GetStrDeviceNotConfirmed(l), l), 1,
       std::nullopt, GetStrOk(l), {400, 165}},
      {"write-not-readable", JoinSentences(GetStrOperationFailed(6, 0, l), GetStrDeviceNotWritable(l), l), 1,
       std::nullopt, GetStrOk(l), {400, 165}},
      {"write-unit-not-told", JoinSentences(GetStrOperationFailed(6, 0, l), GetStrUnitNotTold(l), l), 1,
       std::nullopt, GetStrOk(l), {400, 165}},
      {"write-unit-untold-beside-other",
       JoinSentences(GetStrOperationFailed(6, 0, l), GetStrUnitUntoldBesideOther(l), l), 1, std::nullopt,
       GetStrOk(l), {400, 165}},
      {"chip-writes-not-enabled",
       GetStrChipWritesHowToEnable("/home/rider/.local/share/OrvalisDeviceManager/OrvalisDeviceManager.ovmgrconf", l),
       1, std::nullopt, GetStrOk(l), {kChipWritesBoxWidth, kChipWritesBoxHeight}},
      {"write-unread", GetStrSettingsNotRead(kUnreadConfiguration | kUnreadFmRadio | kUnreadSpeedDialAll, l) + "\n" +
                           GetStrOverwriteUnread(l),
       1, GetStrNo(l), GetStrYes(l), {480, 175}},
  };
  for (const Box& b : boxes) {
    CDialogMessageBox box(&dlg);
    box.Setup(b.text, b.nSymbolKind, b.cancel, b.ok, b.size);
    box.Create();
    Expect(&box, b.name);
    box.close();
  }
}

// The restore page with a settings archive loaded from the data folder and
// the backup list of a local update server.
class RestorePageFit : public testsupport::UpdateWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    PrepareRestorePage();
    Dlg().show();
    Dlg().SetLanguage(GetParam(), 0);
  }
};

// Every tab of the page with its information pairs: at 4.1 the Basic tab's
// pairs and the FM Radio tab, with the choice of three voice-prompt
// languages beside the version; at 4.3 three tabs, the speed-dial numbers
// among them, and one backup file.
TEST_P(RestorePageFit, EveryTabWithItsInformation) {
  const int nTarget = 0x5040;
  const std::string name = GetModelName(nTarget, 1);
  m_server.SetBody("Revisions", name + ":v4.1:English:e.img\n" + name + ":v4.1:Japanese:j.img\n" + name +
                                    ":v4.1:Russian:r.img\n" + name + ":v4.3:b.img\n");
  for (const auto& [nMinor, nTabs] : {std::pair{1, 2}, std::pair{3, 3}}) {
    WriteArchive(testsupport::ArchivedSettings(nTarget, 4, nMinor));
    ReachRestorePageOf(nTarget);
    RunRestoreLoad();
    ASSERT_EQ(FirmwareRestore().m_nSubPageCount, nTabs);
    EXPECT_EQ(FirmwareRestore().m_comboVoicePrompt->isVisibleTo(&Dlg()), nMinor == 1);
    for (int nTab = 0; nTab < nTabs; ++nTab) {
      if (nTab > 0 && nTabs == 2) Dlg().OnBnClickedSubPage2();
      if (nTab > 0 && nTabs == 3) ChooseRestoreTab(nTab);
      ASSERT_EQ(FirmwareRestore().m_nSubPage, nTab);
      EXPECT_TRUE(FirmwareRestore().m_staticInfoLabel[0]->isVisibleTo(&Dlg())) << "4." << nMinor << " tab " << nTab;
      ExpectWindowFits(Dlg(), "restore-4." + std::to_string(nMinor) + "-tab" + std::to_string(nTab), GetParam());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptionFit, ::testing::Range(0, kUiLanguageCount),
                         [](const auto& info) { return std::string(UiLanguageCode(info.param)); });
INSTANTIATE_TEST_SUITE_P(Languages, RestorePageFit, ::testing::Range(0, kUiLanguageCount),
                         [](const auto& info) { return std::string(UiLanguageCode(info.param)); });

}  // namespace
