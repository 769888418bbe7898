#pragma once
// Page 1: welcome. The product's picture as one large button (a click, like
// NEXT, goes on to device recognition), and the application's own update:
// the first showing of the page in a run reads the server's version list;
// when it offers a newer version the user is asked, the file is downloaded
// into the data folder's update folder (where no file of the program can be
// replaced by it) on a thread of its own while the main window shows the
// progress, and the user is told where it is. The downloaded file is never
// run.

#include <QPushButton>
#include <filesystem>
#include <string>

#include "app/PageDialog.h"
#include "app/ServerFileDownload.h"
#include "app/ServerListFetch.h"
#include "platform/WebDownload.h"

class QTimer;

class CDialogDeviceSelection : public CPageDialog {
  Q_OBJECT
 public:
  explicit CDialogDeviceSelection(QWidget* parent = nullptr);
  // Stops a running download and waits for its thread.
  ~CDialogDeviceSelection() override;


  // The page is shown: the picture, the focus on NEXT, and the update check
  // the first time (busy meanwhile).
  void ActivateWelcomePage();
  // Shows the picture unless a download runs.
  void RefreshWelcomePage();
  // A click on the picture: the default target, then device recognition.
  void OnBnClickedStart();
  // IDT_APP_UPDATECHECK: starts reading the version list; once it is read
  // the update may be offered.
  // IDT_APP_DOWNLOAD: the download's progress on the window's bar (the
  // download is finished as soon as it ends).
  void OnTimer(int nIdEvent);

  // The update question for a version offered by the list.
  std::string AppUpdatePromptText(int nMajor, int nMinor, int nBuild) const;
  // Asks it over the main window; true for YES.
  bool AskAppUpdate(int nMajor, int nMinor, int nBuild);

  // Stops a running download, leaving no file, and ends it quietly: nothing
  // is said. Nothing happens when none runs.
  void CancelAppDownload();
  // Whether the page waits for the update server: its update check
  // (pending or reading the list) or a download (running or being checked).
  bool IsWaitingForServer() const;
  // Stops that work at once (the download leaves no file) without waiting
  // for its threads (CServerWork); the page's state is left to the window,
  // which closes.
  void StopServerWork();
  // The version list is being read.
  bool IsCheckingForUpdate() const { return m_listFetch.IsRunning(); }
  const CServerListFetch& VersionListFetch() const { return m_listFetch; }
  // A download runs (or is checked) and has not been finished by the page.
  bool IsDownloading() const { return m_appDownload.IsRunning(); }
  // The download of the update file: its progress, its tick.
  const CServerFileDownload& AppDownload() const { return m_appDownload; }

  static constexpr int IDT_APP_UPDATECHECK = 101;
  static constexpr int IDT_APP_DOWNLOAD = 102;
  static constexpr int kUpdateCheckDelayMs = 100;
  static constexpr int kDownloadTickMs = 1000;

  int m_bUpdateChecked = 0;            // the list has been read in this run
  std::string m_strInstallerFile;      // file name from the version list
  std::filesystem::path m_strInstallerPath;  // where the download goes
  QPushButton* m_btnStart = nullptr;   // 1032: the picture covering the page

  QTimer* UpdateCheckTimer() const { return m_pUpdateCheckTimer; }

 protected:
  void OnInitPage() override;

 private:
  void OnUpdateCheckTimer();
  // The version list has been read: what its download gave.
  void OnVersionList(const ListDownloadResult& list);
  // The download's progress on the window's bar.
  void ShowDownloadProgress(int nPercent);
  // The download has ended: what it gave is said.
  void OnDownloadDone(const FileDownloadResult& result);
  // Sets every language's status to a text of that language and shows it.
  void ShowStatusInEveryLanguage(std::string (*text)(int), bool bError);
  void EndBusy();

  CServerListFetch m_listFetch;
  CServerFileDownload m_appDownload;
  QTimer* m_pUpdateCheckTimer = nullptr;
};
