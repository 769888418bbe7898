// The firmware restore page end to end, in the real main window: the
// settings archive in the data folder, the backup list of a local update
// server, the download of the chosen backup, its transfer to a simulated
// device through the update machinery and the archived settings handed to
// the re-identification; every way this can fail; what the page shows per
// model and tab; and the page in every language.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>

#include "app/ShellTexts.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/SettingsArchive.h"
#include "grid/ui/ConfigListView.h"
#include "restore/BackupList.h"
#include "restore/RestorePageTexts.h"
#include "support/ControlOverlap.h"
#include "support/GlyphCheck.h"
#include "support/MessageBoxWatcher.h"
#include "support/UpdateWindowTest.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"

namespace {

using testsupport::ArchivedSettings;
using testsupport::Pump;

// Plain HID transfer after an identity check; compact name "Quessa".
constexpr int kModel = 0x6010;
// A server name that must be encoded in the address.
const std::string kFrenchFile = "Quessa v1.2 (fr).img";
const char* const kReady = "Press the [RESTORE] button after selecting voice prompt language";

std::string FileName(int nModel) { return GetModelName(nModel, 1); }

class RestorePage : public testsupport::UpdateWindowTest {
 protected:
  CDialogFirmwareRestore& Page() { return FirmwareRestore(); }
  std::string Text(QLabel* label) { return label->text().toStdString(); }
  bool Shown(QWidget* w) { return w->isVisibleTo(&Page()); }

  void SetUp() override {
    AddDevice(kModel, {2, 0}, {1, 2});  // updated since the archive
    WriteArchive(ArchivedSettings(kModel, 1, 2));
    m_server.SetBody("Revisions",
                     "Quessa:v1.0:q10.img\nQuessa:v1.2:English:q12-en.img\nQuessa:v1.2:French:" + kFrenchFile + "\n");
    m_server.SetBody("q12-en.img", "not this one");
    m_server.SetBody(kFrenchFile, m_package);

    PrepareRestorePage();
  }

  // Identifies the simulated device (page 3 follows), then page 4.
  void ReachRestorePage() { ReachRestorePageThroughTheDevice(kModel); }

  void RunDownload() {
    ASSERT_TRUE(Pump([&] { return !Page().IsDownloading(); }));
    QCoreApplication::processEvents();
  }

  // Which information pairs are shown, as "010000" for pair 1 (pair 0 first).
  std::string ShownPairs() {
    std::string out;
    for (int i = 0; i < CDialogFirmwareRestore::kPairCount; ++i) {
      const bool bLabel = Shown(Page().m_staticInfoLabel[i]);
      EXPECT_EQ(bLabel, Shown(Page().m_staticInfoValue[i])) << i;
      out += bLabel ? '1' : '0';
    }
    return out;
  }

  // Nothing but the title: no backup to restore.
  void ExpectOnlyTheTitle(const std::string& context) {
    EXPECT_TRUE(Shown(Page().m_staticTitle)) << context;
    const CDialogFirmwareRestore& p = Page();
    for (QWidget* w : std::initializer_list<QWidget*>{p.m_staticVersionLabel, p.m_staticVersion, p.m_staticDateLabel,
                                                      p.m_staticDate, p.m_comboVoicePrompt, p.m_staticVoicePromptLabel,
                                                      p.m_listSettings}) {
      EXPECT_FALSE(Shown(w)) << context << " " << w->objectName().toStdString();
    }
    EXPECT_EQ(ShownPairs(), "000000") << context;
  }

  testsupport::MessageBoxWatcher m_boxes{[](CDialogMessageBox& box, int) { testsupport::ClickOk(box); }};
};

TEST_F(RestorePage, RestoresTheChosenBackupAndHandsTheArchivedSettingsBack) {
  ReachRestorePage();
  EXPECT_EQ(Dlg().m_bBusy, 1) << "busy until the archive and the list are read";
  EXPECT_FALSE(Dlg().m_btnAction->isEnabled());
  RunRestoreLoad();
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_EQ(Status(), kReady);
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
  EXPECT_TRUE(Dlg().m_btnAction->isEnabled());
  ASSERT_EQ(Page().m_comboVoicePrompt->count(), 2);
  EXPECT_EQ(Page().m_comboVoicePrompt->itemText(1).toStdString(), "French");
  EXPECT_TRUE(Shown(Page().m_comboVoicePrompt));
  EXPECT_TRUE(Page().m_comboVoicePrompt->isEnabled());
  EXPECT_EQ(Text(Page().m_staticVersionLabel), "Version: v1.2");
  EXPECT_FALSE(Shown(Page().m_staticVersion)) << "the version stands in its label";
  EXPECT_EQ(Text(Page().m_staticDate), FormatLocalDateTime(1356107756, 0));
  // The Basic tab of this model shows the list in place of the pairs.
  EXPECT_TRUE(Shown(Page().m_listSettings));
  EXPECT_EQ(ShownPairs(), "000000");

  Page().m_comboVoicePrompt->setCurrentIndex(1);
  const int nListHeight = Page().m_listSettings->height();
  Dlg().OnBnClickedAction();
  EXPECT_EQ(Dlg().m_bBusy, 1);
  // The bar shows the download below the list, whose last rows and scroll
  // bar stay in sight; the list has its whole height again without the bar.
  EXPECT_TRUE(Dlg().m_progress->isVisibleTo(&Dlg()));
  for (const auto& o : testsupport::FindOverlappingControls(&Dlg())) ADD_FAILURE() << testsupport::DescribeOverlap(o);
  EXPECT_EQ(Status(), "On restoring firmware. About to download backup firmware.");
  EXPECT_FALSE(Page().m_comboVoicePrompt->isEnabled());
  RunDownload();
  EXPECT_EQ(m_server.RequestCount(kFrenchFile), 1);
  EXPECT_EQ(m_server.RequestCount("q12-en.img"), 0);
  EXPECT_EQ(Dlg().m_strFirmwareLanguage, "French");
  EXPECT_EQ(testsupport::ReadFile(m_fixture.Data().File("Quessa.img")), m_package);
  ASSERT_TRUE(Dlg().m_dlgFirmwareUpdate.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR));
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg()));

  // The backup went to the device, which came back with it.
  ASSERT_EQ(m_transfer->Parts().size(), 2u);
  for (const auto& part : m_transfer->Parts()) EXPECT_TRUE(part.bAccepted);
  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 1);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 2);
  EXPECT_EQ(Status(), "Firmware restored successfully");
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
  // The re-identification was given the archived settings to write back.
  ASSERT_EQ(m_pChip->m_nCalls, 2);
  ASSERT_NE(m_pChip->m_saved.back(), nullptr);
  const CDeviceProfile& saved = *m_pChip->m_saved.back();
  const CDeviceProfile archived = ArchivedSettings(kModel, 1, 2);
  EXPECT_EQ(saved.m_nModel, kModel);
  EXPECT_EQ(saved.m_nBasicSetting, archived.m_nBasicSetting);
  EXPECT_EQ(saved.m_strSpeedDial, archived.m_strSpeedDial);
  EXPECT_EQ(saved.m_nFmPreset, archived.m_nFmPreset);
  EXPECT_EQ(saved.m_nHandsfreeVox, 1);
  // Back on the restore page, which reads the archive again.
  EXPECT_EQ(Dlg().m_nPage, 4);
  RunRestoreLoad();
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_EQ(Status(), "Firmware restored successfully") << "the success stays in the status line";
  EXPECT_TRUE(m_boxes.Texts().empty()) << "this model has no final box";
  EXPECT_FALSE(Dlg().m_progress->isVisibleTo(&Dlg()));
  EXPECT_EQ(Page().m_listSettings->height(), nListHeight);
}

TEST_F(RestorePage, SingleBackupFileNeedsNoLanguage) {
  m_server.SetBody("Revisions", "Quessa:v1.2:q12.img\nQuessa:v1.2:English:q12-en.img\n");
  m_server.SetBody("q12.img", m_package);
  Dlg().m_strFirmwareLanguage = "Dutch";
  ReachRestorePage();
  RunRestoreLoad();
  EXPECT_EQ(Status(), "Press the [RESTORE] button");
  EXPECT_EQ(Page().m_comboVoicePrompt->count(), 0);
  EXPECT_FALSE(Shown(Page().m_comboVoicePrompt));
  EXPECT_FALSE(Shown(Page().m_staticVoicePromptLabel));
  EXPECT_EQ(Text(Page().m_staticVersionLabel), "Version:");
  EXPECT_EQ(Text(Page().m_staticVersion), "v1.2");
  Dlg().OnBnClickedAction();
  RunDownload();
  EXPECT_EQ(m_server.RequestCount("q12.img"), 1);
  EXPECT_EQ(Dlg().m_strFirmwareLanguage, "Dutch");
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg()));
  EXPECT_EQ(Status(), "Firmware restored successfully");
}

// No backup to restore: the page shows only its title, RESTORE does
// nothing, and the status line says why. Before the program has updated the
// model there is no archive: nothing failed, and the line says that there
// is no backup yet, not in the error colour. An archive that cannot be used
// and a list without its backup are failures.
TEST_F(RestorePage, NoBackupToRestoreLeavesOnlyTheTitle) {
  enum class Archive { kNone, kOwn, kOtherModel };
  struct Case {
    const char* name;
    Archive archive;
    int nListStatus;  // 200: the list below
    std::string list;
    std::string status;
  };
  const std::string tooLong = "Quessa:v1.2:q12.img\n" + std::string(kMaxBackupListBytes, '#');
  const Case cases[] = {
      {"no archive", Archive::kNone, 200, "Quessa:v1.2:q12.img\n",
       "No backup firmware yet. One is made each time this program updates the firmware."},
      {"another model's archive", Archive::kOtherModel, 200, "Quessa:v1.2:q12.img\n",
       "Failed to restore firmware. NO backup firmware."},
      {"list not on the server", Archive::kOwn, 404, "",
       "Failed to restore firmware. The firmware list is not on the server."},
      {"list beyond its size", Archive::kOwn, 200, tooLong,
       "Failed to restore firmware. The firmware list on the server is too large."},
      {"no backup of the archived version", Archive::kOwn, 200, "Quessa:v1.0:q10.img\nQuessa:v2.0:English:q20.img\n",
       "Failed to restore firmware. No backup firmware on the server."},
      // A portal or maintenance page answered in the list's place is no list.
      {"a web page instead of the list", Archive::kOwn, 200, "<html><body>Sign in to continue</body></html>\n",
       "Failed to restore firmware. The server did not send a firmware list."},
      {"a single line feed", Archive::kOwn, 200, "\n",
       "Failed to restore firmware. The server did not send a firmware list."},
  };
  ReachRestorePage();
  RunRestoreLoad();
  for (const Case& c : cases) {
    std::filesystem::remove(SettingsArchivePath("Quessa"));
    if (c.archive == Archive::kOwn) WriteArchive(ArchivedSettings(kModel, 1, 2));
    if (c.archive == Archive::kOtherModel) {
      CDeviceProfile other = ArchivedSettings(0x4D10, 1, 2);
      ASSERT_TRUE(WriteSettingsArchive(SettingsArchivePath("Quessa"), other, 1356107756));
    }
    if (c.nListStatus == 200) {
      m_server.SetBody("Revisions", c.list);
    } else {
      m_server.SetStatus("Revisions", c.nListStatus);
    }
    m_server.ClearRequests();
    Dlg().OnBnClickedRestore();
    RunRestoreLoad();
    EXPECT_EQ(Status(), c.status) << c.name;
    const bool bFailure = c.archive != Archive::kNone;
    if (bFailure) {
      // Japanese joins the heading and the reason with its own full stop.
      EXPECT_TRUE(Dlg().m_strStatus[LANG_JAPANESE].starts_with(GetStrOperationFailed(4, 0, LANG_JAPANESE) + "。"))
          << Dlg().m_strStatus[LANG_JAPANESE];
    } else {
      EXPECT_EQ(Dlg().m_strStatus[LANG_JAPANESE], GetStrNoBackupYet(LANG_JAPANESE));
    }
    EXPECT_EQ(Dlg().m_bStatusOk, bFailure ? 0 : 1) << c.name;
    EXPECT_EQ(Dlg().m_bBusy, 0) << c.name;
    EXPECT_FALSE(Dlg().m_btnAction->isEnabled()) << c.name;
    EXPECT_FALSE(Dlg().m_btnSubPage1->isVisibleTo(&Dlg())) << c.name;
    EXPECT_EQ(m_server.RequestCount("Revisions"), c.archive == Archive::kOwn ? 1 : 0)
        << c.name << ": the server is asked only with an archive of the model";
    ExpectOnlyTheTitle(c.name);
    Dlg().OnBnClickedAction();
    EXPECT_FALSE(Page().IsDownloading()) << c.name;
  }
}

// A data folder that is not the user's to take (anyone may write it, and
// it is not sticky) holds the backup this program made: the page does not
// say there is none, and the notice that the settings file cannot be saved
// stands alone.
TEST_F(RestorePage, ARefusedDataFolderIsNotSaidToHoldNoBackup) {
  ASSERT_TRUE(std::filesystem::exists(SettingsArchivePath("Quessa")));
  ASSERT_EQ(::chmod(m_fixture.Data().Path().c_str(), 0777), 0);
  Dlg().LoadSettings();  // as a start finds it
  Dlg().m_strServerBase = m_server.BaseUrl();
  ReachRestorePage();
  RunRestoreLoad();
  for (int i = 0; i < kUiLanguageCount; ++i) EXPECT_NE(Dlg().m_strStatus[i], GetStrNoBackupYet(i)) << i;
  EXPECT_EQ(Status(), GetStrSettingsNotSaved(0));
  EXPECT_EQ(m_server.RequestCount("Revisions"), 0);
  ExpectOnlyTheTitle("refused");
  ::chmod(m_fixture.Data().Path().c_str(), 0700);
}

TEST_F(RestorePage, FailedDownloadIsReportedAndCanBeTriedAgain) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string status;
  };
  testsupport::ServerAnswer cut;
  cut.body = m_package.substr(0, 100);
  cut.nAnnouncedLength = int64_t(m_package.size());
  const std::string notThere = "Failed to download backup firmware. No backup firmware on the server.";
  const Case cases[] = {
      {"not on the server", [&] { m_server.SetStatus("q12-en.img", 404); }, notThere},
      {"gone from the server", [&] { m_server.SetStatus("q12-en.img", 410); }, notThere},
      {"refused by the server", [&] { m_server.SetStatus("q12-en.img", 403); },
       "Failed to download backup firmware. The server refused to send the firmware file (HTTP\u00A0403)."},
      {"cut short", [&] { m_server.SetAnswer("q12-en.img", cut); },
       "Failed to download backup firmware. The download of the firmware file was interrupted."},
      {"empty", [&] { m_server.SetBody("q12-en.img", ""); },
       "Failed to download backup firmware. The firmware file on the server is empty."},
      {"package cannot be written",
       [&] {
         m_server.SetBody("q12-en.img", m_package);
         std::filesystem::remove(m_fixture.Data().File("Quessa.img"));
         std::filesystem::create_directories(m_fixture.Data().File("Quessa.img"));
       },
       "Failed to download backup firmware. Cannot open file."},
  };
  ReachRestorePage();
  RunRestoreLoad();
  for (const Case& c : cases) {
    c.arrange();
    Dlg().OnBnClickedAction();
    RunDownload();
    EXPECT_EQ(Status(), c.status) << c.name;
    EXPECT_TRUE(Dlg().m_strStatus[LANG_JAPANESE].starts_with(GetStrBackupDownloadFailed(LANG_JAPANESE) + "。"))
        << Dlg().m_strStatus[LANG_JAPANESE];
    EXPECT_EQ(Dlg().m_bStatusOk, 0) << c.name;
    EXPECT_EQ(Dlg().m_bBusy, 0) << c.name;
    EXPECT_TRUE(Dlg().m_btnAction->isEnabled()) << c.name;
    EXPECT_TRUE(Page().m_comboVoicePrompt->isEnabled()) << c.name;
    EXPECT_FALSE(Dlg().m_dlgFirmwareUpdate.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) << c.name;
  }
  EXPECT_TRUE(m_transfer->Parts().empty()) << "nothing went to the device";
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
}

TEST_F(RestorePage, LanguageChangeKeepsThePageBusyUntilTheListIsReadAgain) {
  ReachRestorePage();
  RunRestoreLoad();
  ASSERT_EQ(Page().m_comboVoicePrompt->currentIndex(), 0);
  Dlg().SetLanguage(1, 1);  // French, applied to the voice prompts
  EXPECT_EQ(Dlg().m_bBusy, 1);
  EXPECT_FALSE(Dlg().m_btnAction->isEnabled());
  Dlg().OnBnClickedAction();
  EXPECT_FALSE(Page().IsDownloading()) << "no restore before the list is read again";
  RunRestoreLoad();
  EXPECT_EQ(Dlg().m_bBusy, 0);
  ASSERT_EQ(Page().m_comboVoicePrompt->count(), 2);
  EXPECT_EQ(Page().m_comboVoicePrompt->itemText(0).toStdString(), "Anglais");
  EXPECT_EQ(Page().m_comboVoicePrompt->currentIndex(), 1) << "the UI language's variant";
  EXPECT_EQ(Page().m_job.GetServerFile(), kFrenchFile);

  // Without the apply flag the page only shows itself in the new language.
  Dlg().SetLanguage(2, 0);
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareRestore::IDT_RESTORE_LOAD));
  EXPECT_EQ(Page().m_comboVoicePrompt->itemText(0).toStdString(), "Englisch");
  EXPECT_EQ(Page().m_comboVoicePrompt->currentIndex(), 1);
}

// The date of the backup in each language's order of day, month and year;
// the 13th of December cannot be read as a month.
TEST_F(RestorePage, DateLineInTheOrderOfEachLanguage) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 13;
  local.tm_hour = 5;
  local.tm_min = 26;
  local.tm_sec = 41;
  local.tm_isdst = -1;
  CDeviceProfile archived = ArchivedSettings(kModel, 1, 2);
  ASSERT_TRUE(WriteSettingsArchive(SettingsArchivePath(FileName(kModel)), archived, std::mktime(&local)));
  ReachRestorePage();
  RunRestoreLoad();
  struct Case { int nLanguage; const char* date; };
  const Case cases[] = {
      {LANG_ENGLISH, "12/13/2026 05:26:41"},  {LANG_FRENCH, "13/12/2026 05:26:41"},
      {LANG_GERMAN, "13.12.2026 05:26:41"},   {LANG_ITALIAN, "13/12/2026 05:26:41"},
      {LANG_JAPANESE, "2026/12/13 05:26:41"}, {LANG_KOREAN, "2026.12.13 05:26:41"},
      {LANG_SPANISH, "13/12/2026 05:26:41"},  {LANG_DUTCH, "13-12-2026 05:26:41"},
      {LANG_RUSSIAN, "13.12.2026 05:26:41"},  {LANG_CHINESE, "2026/12/13 05:26:41"},
      {LANG_FINNISH, "13.12.2026 05:26:41"},  {LANG_CZECH, "13/12/2026 05:26:41"},
      {LANG_POLISH, "13/12/2026 05:26:41"},
  };
  for (const Case& c : cases) {
    Dlg().SetLanguage(c.nLanguage, 0);
    EXPECT_EQ(Text(Page().m_staticDate), c.date) << c.nLanguage;
    EXPECT_TRUE(Shown(Page().m_staticDate)) << c.nLanguage;
    EXPECT_TRUE(Shown(Page().m_staticDateLabel)) << c.nLanguage;
    EXPECT_EQ(Text(Page().m_staticDateLabel).rfind(g_strDate[c.nLanguage], 0), 0u) << c.nLanguage;
  }
}

TEST_F(RestorePage, PairsFollowTheTabAndNoneShowsTextsOfAnotherModel) {
  const int nTarget = 0x5040;  // Basic, Speed Dial and FM Radio from 4.3
  WriteArchive(ArchivedSettings(nTarget, 4, 3));
  m_server.SetBody("Revisions", FileName(nTarget) + ":v4.3:b.img\n");
  ReachRestorePageOf(nTarget);
  RunRestoreLoad();
  ASSERT_EQ(Page().m_nSubPageCount, 3);
  EXPECT_TRUE(Dlg().m_btnSubPage1->isVisibleTo(&Dlg()));
  EXPECT_EQ(ShownPairs(), "111100");
  EXPECT_EQ(Text(Page().m_staticInfoLabel[0]), "VOX Phone:");
  EXPECT_EQ(Text(Page().m_staticInfoValue[2]), "Disabled");

  ChooseRestoreTab(1);
  EXPECT_EQ(ShownPairs(), "111000");
  EXPECT_EQ(Text(Page().m_staticInfoLabel[1]), "Speed Dial 2:");
  EXPECT_EQ(Text(Page().m_staticInfoValue[1]), "Empty");
  ChooseRestoreTab(2);
  EXPECT_EQ(ShownPairs(), "111111");
  EXPECT_EQ(Text(Page().m_staticDateLabel), "Radio Region:");
  EXPECT_EQ(Text(Page().m_staticDate), "Europe");
  EXPECT_EQ(Text(Page().m_staticInfoValue[4]), "10: 107.9 MHz");
  EXPECT_TRUE(Page().m_staticInfoLabel[0]->alignment() & Qt::AlignLeft);
  ChooseRestoreTab(0);
  EXPECT_EQ(Text(Page().m_staticDateLabel), "Date:");
  EXPECT_TRUE(Page().m_staticInfoLabel[0]->alignment() & Qt::AlignRight);

  // A model whose pairs write nothing on its Speed Dial tab shows none there.
  const int nQuiet = 0x6800;
  WriteArchive(ArchivedSettings(nQuiet, 1, 0));
  m_server.SetBody("Revisions", FileName(nQuiet) + ":v1.0:c.img\n");
  ReachRestorePageOf(nQuiet);
  RunRestoreLoad();
  ASSERT_EQ(Page().m_nSubPageCount, 2);
  EXPECT_EQ(ShownPairs(), "000000");
  EXPECT_TRUE(Shown(Page().m_listSettings)) << "its Basic tab shows the list";
  Dlg().OnBnClickedSubPage2();
  ASSERT_EQ(Page().m_nSubPage, 1);
  EXPECT_EQ(ShownPairs(), "000000");
  EXPECT_FALSE(Shown(Page().m_listSettings));
}

QString Hex4(int nModel) { return QString::number(nModel, 16); }

// The rows of the backed-up settings list as "label|:|value" lines.
std::vector<std::string> ListRows(const CDialogFirmwareRestore& page) {
  const CConfigListCtrl& grid = page.m_listSettings->Grid();
  std::vector<std::string> rows;
  for (int r = 0; r < grid.GetItemCount(); ++r) {
    rows.push_back(grid.GetItemText(r, 0) + "|" + grid.GetItemText(r, 1) + "|" + grid.GetItemText(r, 2));
  }
  return rows;
}

TEST_F(RestorePage, BasicTabListsTheArchivedSettings) {
  const int nTarget = 0x5510;  // intercom and camera: Basic, Speed Dial and FM Radio
  CDeviceProfile archived = ArchivedSettings(nTarget, 3, 0);
  archived.m_nAudioBoost = 1;
  archived.m_nCameraSetting = {1 << 2, 0, 0, 0};  // 720p/60fps
  WriteArchive(archived);
  m_server.SetBody("Revisions", FileName(nTarget) + ":v3.0:c.img\n");
  ReachRestorePageOf(nTarget);
  // The connected device's own settings differ: the list shows the archive's.
  Dlg().m_deviceProfile.m_nAudioBoost = 0;
  Dlg().m_deviceProfile.m_nHandsfreeVox = 0;
  RunRestoreLoad();
  ASSERT_EQ(Page().m_nSubPageCount, 3);
  EXPECT_TRUE(Shown(Page().m_listSettings));
  EXPECT_EQ(ShownPairs(), "000000");
  std::vector<std::string> rows = ListRows(Page());
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Audio Boost|:|Disabled");
  EXPECT_EQ(rows[1], "VOX Phone|:|Enabled");
  EXPECT_EQ(rows[2], "VOX Intercom|:|Disabled");
  EXPECT_EQ(rows[13], "Video Resolution|:|720p/60fps");
  EXPECT_EQ(rows[24], "Auto Camera Sleep|:|Disabled");
  // A refresh writes the rows again, once.
  Page().RefreshRestorePage();
  EXPECT_EQ(ListRows(Page()), rows);

  auto chooseTab = [&](int nIndex) {
    Dlg().OnBnClickedSubPage2();
    Dlg().m_listSubPage->setCurrentRow(nIndex);
    Dlg().OnLbnSelchangeSubPageList();
    ASSERT_EQ(Page().m_nSubPage, nIndex);
  };
  chooseTab(1);
  EXPECT_FALSE(Shown(Page().m_listSettings));
  EXPECT_EQ(Page().m_listSettings->Grid().GetItemCount(), 0);
  EXPECT_EQ(ShownPairs(), "111000");
  EXPECT_EQ(Text(Page().m_staticInfoLabel[0]), "Speed Dial 1:");
  chooseTab(2);
  EXPECT_FALSE(Shown(Page().m_listSettings));
  EXPECT_EQ(Page().m_listSettings->Grid().GetItemCount(), 0);
  chooseTab(0);
  EXPECT_TRUE(Shown(Page().m_listSettings));
  EXPECT_EQ(ListRows(Page()), rows);

  // Another language: the same rows in its words.
  Dlg().SetLanguage(LANG_GERMAN, 0);
  rows = ListRows(Page());
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], g_strSettingAudioBoost[LANG_GERMAN] + "|:|" + GetStrDisabled(LANG_GERMAN));
  // Japanese and Chinese write their full-width colon, as the pairs above
  // the list do.
  for (int l : {LANG_JAPANESE, LANG_CHINESE}) {
    Dlg().SetLanguage(l, 0);
    EXPECT_EQ(ListRows(Page())[0], g_strSettingAudioBoost[l] + "|\uFF1A|" + GetStrDisabled(l));
  }
}

// Models 0x3340, 0x3341 and 0x3400 show the speed dials of their archive in
// the pairs, beside the list of their Basic tab.
TEST_F(RestorePage, SpeedDialTabOfAListModelShowsTheArchivedNumbers) {
  const int nTarget = 0x3340;  // Basic and Speed Dial
  CDeviceProfile archived = ArchivedSettings(nTarget, 1, 0);
  archived.m_nBasicSetting[1] = (1 << 13) | (1 << 5);  // HD speaker, "Balance"
  WriteArchive(archived);
  m_server.SetBody("Revisions", FileName(nTarget) + ":v1.0:d.img\n");
  ReachRestorePageOf(nTarget);
  RunRestoreLoad();
  ASSERT_EQ(Page().m_nSubPageCount, 2);
  const std::vector<std::string> rows = ListRows(Page());
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0], "HD Speaker Accessory|:|Enabled");
  EXPECT_EQ(rows[1], "Audio Equalizer|:|Balance");
  EXPECT_TRUE(Shown(Page().m_listSettings));
  EXPECT_EQ(ShownPairs(), "000000");

  Dlg().OnBnClickedSubPage2();
  ASSERT_EQ(Page().m_nSubPage, 1);
  EXPECT_FALSE(Shown(Page().m_listSettings));
  EXPECT_EQ(ShownPairs(), "111000");
  EXPECT_EQ(Text(Page().m_staticInfoLabel[0]), "Speed Dial 1:");
  EXPECT_EQ(Text(Page().m_staticInfoValue[0]), "*31#+4312345");
  EXPECT_EQ(Text(Page().m_staticInfoValue[1]), "Empty");
  EXPECT_EQ(Text(Page().m_staticInfoValue[2]), "0800 1");
  Dlg().OnBnClickedSubPage1();
  EXPECT_TRUE(Shown(Page().m_listSettings));
  EXPECT_EQ(ListRows(Page()), rows);
}

// The rows of some models follow the firmware of the device connected now.
TEST_F(RestorePage, ListFollowsTheConnectedFirmwareWhereItsModelSaysSo) {
  ReachRestorePage();  // 0x6010 running 2.0, archived at 1.2
  RunRestoreLoad();
  std::vector<std::string> rows = ListRows(Page());
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0], "Route Prompt Priority|:|Disabled");
  EXPECT_EQ(rows[2], "VOX Phone|:|Enabled");
  Dlg().m_deviceProfile.m_nVersionMinor = 1;
  Dlg().m_deviceProfile.m_nVersionMajor = 1;
  Page().RefreshRestorePage();
  rows = ListRows(Page());
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0], "Audio Boost|:|Enabled");
  EXPECT_EQ(rows[10], "ESS Sensitivity|:|Medium");
}

TEST_F(RestorePage, SettingsTheArchiveDidNotHoldReadNotBackedUp) {
  const int nTarget = 0x5520;
  CDeviceProfile archived = ArchivedSettings(nTarget, 2, 0);
  archived.m_nAudioBoost = 1;
  archived.m_nAudioSourcePriority = 1;
  std::string text = EncodeSettingsArchive(archived);
  // Written by an older version that kept neither of these.
  for (const char* key : {"keyAudioBoost=", "keyAudioSourcePriority="}) {
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    text.erase(at, text.find('\n', at) + 1 - at);
  }
  testsupport::WriteFile(SettingsArchivePath(FileName(nTarget)), text);
  m_server.SetBody("Revisions", FileName(nTarget) + ":v2.0:b.img\n");
  ReachRestorePageOf(nTarget);
  RunRestoreLoad();
  const std::vector<std::string> rows = ListRows(Page());
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0], "Audio Boost|:|Not backed up");
  EXPECT_EQ(rows[1], "VOX Phone|:|Enabled");
  EXPECT_EQ(rows[4], "Audio Source Priority|:|Not backed up");
  Dlg().show();
  Dlg().SetLanguage(LANG_GERMAN, 0);
  EXPECT_EQ(ListRows(Page())[0], g_strSettingAudioBoost[LANG_GERMAN] + "|:|" + GetStrNotBackedUp(LANG_GERMAN));
  testsupport::ExpectAllGlyphs(&Dlg(), "restore-list-not-backed-up-de", ODM_SCREENSHOT_DIR);
}

// The list's labels and values fit their columns and have their glyphs in
// every language, for models with long rows; the pictures are saved.
TEST_F(RestorePage, BackedUpSettingsFitInEveryLanguage) {
  struct Listed {
    int nModel, nMajor, nMinor;
  };
  const Listed models[] = {{0x5510, 3, 0}, {0x4210, 1, 5}, {0x4610, 1, 0}, {0x5580, 2, 6}, {0x5424, 1, 0},
                           {0x3110, 3, 1}, {0x3310, 1, 0}, {0x6034, 1, 0}, {0x5410, 2, 0}, {0x6800, 1, 0}};
  const QStringList codes = QString::fromLatin1("en fr de it ja ko es nl ru zh fi cs pl").split(' ');
  Dlg().show();
  for (const Listed& m : models) {
    CDeviceProfile archived = ArchivedSettings(m.nModel, m.nMajor, m.nMinor);
    archived.m_nBasicSetting[0] = 4;  // a backdrop sensitivity of 7
    WriteArchive(archived);
    m_server.SetBody("Revisions", FileName(m.nModel) + ":v" + std::to_string(m.nMajor) + "." +
                                      std::to_string(m.nMinor) + ":l.img\n");
    for (int nLanguage = 0; nLanguage < kUiLanguageCount; ++nLanguage) {
      Dlg().SetLanguage(nLanguage, 0);
      ReachRestorePageOf(m.nModel);
      RunRestoreLoad();
      const CConfigListCtrl& grid = Page().m_listSettings->Grid();
      ASSERT_GT(grid.GetItemCount(), 0) << m.nModel;
      const QFontMetrics metrics(Page().m_listSettings->font());
      std::vector<std::string> values{GetStrNotBackedUp(nLanguage)};
      for (int r = 0; r < grid.GetItemCount(); ++r) {
        const std::string colon = grid.GetItemText(r, 1);
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(colon)), grid.GetColumnWidth(1))
            << codes[nLanguage].toStdString() << " \"" << colon << "\"";
        const std::string label = grid.GetItemText(r, 0);
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(label)), grid.GetColumnWidth(0))
            << codes[nLanguage].toStdString() << " \"" << label << "\"";
        EXPECT_EQ(testsupport::MissingGlyphs(QString::fromStdString(label), Page().m_listSettings->font()), 0) << label;
        values.push_back(grid.GetItemText(r, 2));
      }
      for (const std::string& value : values) {
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(value)), grid.GetColumnWidth(2))
            << codes[nLanguage].toStdString() << " \"" << value << "\"";
        EXPECT_EQ(testsupport::MissingGlyphs(QString::fromStdString(value), Page().m_listSettings->font()), 0) << value;
      }
      const bool bPicture = nLanguage == LANG_ENGLISH || nLanguage == LANG_JAPANESE || nLanguage == LANG_RUSSIAN;
      if (bPicture && (m.nModel == 0x4210 || m.nModel == 0x3310)) {
        testsupport::ExpectAllGlyphs(&Dlg(), "restore-list-" + Hex4(m.nModel) + "-" + codes[nLanguage],
                                     ODM_SCREENSHOT_DIR);
      }
    }
  }
}

// Every text of the page fits its control and has its glyphs, in every
// language and on both tabs; the pictures are saved for a look.
TEST_F(RestorePage, EveryLanguageFitsAndShowsItsGlyphs) {
  const int nTarget = 0x5040;  // at 4.1: five pairs on the Basic tab, then the FM Radio tab
  WriteArchive(ArchivedSettings(nTarget, 4, 1));
  const std::string name = FileName(nTarget);
  m_server.SetBody("Revisions", name + ":v4.1:English:e.img\n" + name + ":v4.1:Japanese:j.img\n" + name +
                                    ":v4.1:Russian:r.img\n");
  Dlg().show();
  const QStringList codes = QString::fromLatin1("en fr de it ja ko es nl ru zh fi cs pl").split(' ');
  for (int nLanguage = 0; nLanguage < kUiLanguageCount; ++nLanguage) {
    Dlg().SetLanguage(nLanguage, 0);
    ReachRestorePageOf(nTarget);
    RunRestoreLoad();
    for (const char* tab : {"basic", "fm"}) {
      if (std::string(tab) == "fm") Dlg().OnBnClickedSubPage2();
      EXPECT_EQ(ShownPairs(), std::string(tab) == "fm" ? "111111" : "111110") << nLanguage;
      for (QLabel* label : Page().findChildren<QLabel*>()) {
        if (!Shown(label)) continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << nLanguage << " " << tab << " " << label->objectName().toStdString() << " \""
            << label->text().toStdString() << "\"";
      }
      // The language names of the choice, beside its arrow.
      QComboBox* pChoice = Page().m_comboVoicePrompt;
      ASSERT_EQ(pChoice->count(), 3);
      for (int i = 0; i < pChoice->count(); ++i) {
        EXPECT_LE(pChoice->fontMetrics().horizontalAdvance(pChoice->itemText(i)) + pChoice->height(),
                  pChoice->width())
            << nLanguage << " \"" << pChoice->itemText(i).toStdString() << "\"";
      }
      testsupport::ExpectAllGlyphs(&Dlg(), "restore-page-" + codes[nLanguage] + "-" + tab, ODM_SCREENSHOT_DIR);
    }
  }
}

}  // namespace
