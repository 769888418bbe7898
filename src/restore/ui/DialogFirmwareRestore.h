#pragma once
// Page 4: firmware restore.
//
// The page shows what the settings archive of the target model holds (the
// archived firmware version, the date of the archive, the archived settings
// per tab, as information pairs or as the backed-up settings list) and, when
// the update server has that firmware in several voice-prompt languages, the
// choice between them. ACTION (RESTORE) downloads the chosen backup firmware
// and hands it to the firmware update, whose re-identification of the
// device afterwards writes the archived settings back.
//
// Everything here runs on the user-interface thread, except the network:
//   IDT_RESTORE_LOAD  (once, 500 ms after the page is started, 10 ms after
//                     a language change) reads the archive and starts
//                     reading the server's backup list on a thread of its
//                     own; once it is read (OnBackupList) the file is chosen
//                     and the page refreshed;
//   StartBackupDownload starts a thread that downloads the file into the
//                     data folder, its progress on the window's bar, and
//                     reports back with one result code
//                     (OnBackupDownloadDone), which hands the package to
//                     the update page (CDialogFirmwareUpdate::DispatchRestore),
//                     whose bar shows the restore as it shows an update.
// The page stops its download when it is destroyed (CServerWork: its
// thread is not waited for).

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

#include "app/PageDialog.h"
#include "app/ServerFileDownload.h"
#include "app/ServerListFetch.h"
#include "device/DeviceProfile.h"
#include "firmware/FirmwareJob.h"
#include "firmware/SettingsArchive.h"
#include "platform/WebDownload.h"
#include "restore/BackupInformation.h"

class QComboBox;
class QLabel;
class CConfigListView;

class CDialogFirmwareRestore : public CPageDialog {
  Q_OBJECT
 public:
  static constexpr int IDT_RESTORE_LOAD = 202;
  static constexpr int kPairCount = 6;

  explicit CDialogFirmwareRestore(QWidget* parent = nullptr);
  ~CDialogFirmwareRestore() override;

  // --- what the main window calls ---
  // Page 4 is shown: job reset, choice emptied, busy until the load has run.
  // bRefreshStatus: the load writes the guide to press RESTORE.
  void StartRestorePage(bool bRefreshStatus);
  // Shows the page from the archive, the job and the current tab.
  void RefreshRestorePage();
  // Writes the title, version, date and information pairs of the current tab.
  void ShowBackupInformation();
  // ACTION on page 4: downloads the chosen backup and restores it.
  void StartBackupDownload();
  // After a change of language: the job reset, the voice-prompt list emptied,
  // the archive and backup list loaded again in 10 ms (busy until then).
  void ReloadRestorePage();
  // The list of backed-up settings ends above the window's progress bar
  // while that is shown (nBarTop: the bar's top in the page), so that its
  // last rows and its scroll bar stay in sight; with no bar (-1) it has its
  // whole height. Either way it shows whole rows, none cut at its end.
  void KeepListAbove(int nBarTop);
  // Whether a restore can start: an archive was read and the server holds
  // its firmware (ACTION and the restore tabs are enabled only while set).
  bool IsReady() const { return m_job.m_bShowSettingsList != 0; }

  void OnTimer(int nIdEvent) override;
  // The download thread has ended with result.
  void OnBackupDownloadDone(const FileDownloadResult& result);
  bool IsDownloading() const { return m_backupDownload.IsRunning(); }
  // The download of the backup: its progress (tests).
  const CServerFileDownload& BackupDownload() const { return m_backupDownload; }
  // Whether the server's backup list is being read.
  bool IsLoadingList() const { return m_listFetch.IsRunning(); }
  const CServerListFetch& BackupListFetch() const { return m_listFetch; }
  // Stops the download (the window closes).
  void StopThreads();
  // Whether the page waits for the update server only: its load (pending,
  // or the backup list being read) or the backup's download (running or
  // being checked).
  bool IsWaitingForServer() const;
  // Stops that work at once (the download leaves no file and the earlier
  // backup as it was) without waiting for its threads (CServerWork); the
  // page's state is left to the window, which closes.
  void StopServerWork();

  // --- the parts of the page's work ---
  // Reads the archive of the target model into m_profileArchived; true when
  // it was read and may be restored on the target. m_archiveStatus says
  // what became of it.
  bool LoadBackupArchive();
  void ResetSubPages();
  // Hides version, date, the pairs and the list (not title or choice).
  void HideBackupInformation();
  void ShowInfoRows(bool bShow);
  // The list is shown while a backup is available.
  void ShowSettingsList();
  // Fills the backed-up settings list for the current tab.
  void FillBackupSettingsList();
  // Writes the three speed-dial numbers into pairs 0 to 2 (the Speed Dial
  // tab of the models whose list hands that tab to the pairs).
  void ShowBackupSpeedDials();
  // Kind of the current tab (1 Basic, 2 Speed Dial, 3 FM Radio), 0 without one.
  int TabKind() const;

  // --- state ---
  // Tabs of the archived model: kinds 1 basic settings, 2 speed dial, 3 FM radio.
  int m_nSubPageCount = 0;
  int m_nSubPageKind[3] = {0, 0, 0};
  int m_nSubPage = 0;
  int m_bArchiveLoaded = 0;  // a load of the archive was tried since the page started
  int m_bRefreshStatus = 0;  // the last start asked for the guide in the status line
  CFirmwareJob m_job;        // the restore job (m_bShowSettingsList: a backup is available)
  CDeviceProfile m_profileArchived;
  ArchiveKeys m_archivedKeys;  // the keys the archive held
  ArchiveStatus m_archiveStatus = ArchiveStatus::kMissing;  // of the last load

  // --- controls (object names are the control ids) ---
  QLabel* m_staticTitle = nullptr;             // 1012
  QLabel* m_staticVersionLabel = nullptr;      // 1013
  QLabel* m_staticVersion = nullptr;           // 1014
  QComboBox* m_comboVoicePrompt = nullptr;     // 1034
  QLabel* m_staticVoicePromptLabel = nullptr;  // 1167
  QLabel* m_staticDateLabel = nullptr;         // 1015
  QLabel* m_staticDate = nullptr;              // 1016
  QLabel* m_staticInfoLabel[kPairCount] = {};  // 1017, 1019, ... 1027
  QLabel* m_staticInfoValue[kPairCount] = {};  // 1018, 1020, ... 1028
  CConfigListView* m_listSettings = nullptr;   // 1202, the backed-up settings list

 protected:
  void OnInitPage() override;

 private:
  void OnLoadTimer();
  // What the backup information of the current tab is made from.
  BackupInfoRequest InfoRequest() const;
  // The backup list has been read (nRead as DownloadUrl gives it).
  void OnBackupList(const ListDownloadResult& list);
  // The end of every load: status (bFailed: in the error colour), tabs,
  // the end of the busy state.
  void FinishLoad(bool bFailed);
  // Status text of every UI language := the page's failure heading and the
  // reason, joined as sentences of the language.
  void SetFailureStatus(const std::function<std::string(int nLanguage)>& reason);
  void ApplyDisplayRule();
  // Label and value of the version and of the date.
  std::array<QWidget*, 4> VersionAndDateRows() const;

  std::bitset<kPairCount> m_writtenPairs;  // pairs the last ShowBackupInformation wrote
  CServerListFetch m_listFetch;
  CServerFileDownload m_backupDownload;  // its progress on the window's bar
};
