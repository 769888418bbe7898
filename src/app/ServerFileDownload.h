#pragma once
// A file of the update server (the program's update file, a firmware
// package, a backup) downloaded and checked on a thread of its own
// (CServerWork), its progress shown as it comes:
//
//   m_download.SetProgressTick(200, [this](int nPercent) { ... });
//   m_download.Start([url, file, check](DownloadProgress& control) {
//     return DownloadServerFile(url, file, check, &control);
//   }, [this](const FileDownloadResult& result) {
//     ... on the user-interface thread ...
//   });
//
// The tick runs on the object's thread every given interval while the
// download runs, with the percent received so far; the completion once, as
// the download ended, unless it was cancelled first (Cancel, the
// destructor): a cancelled download leaves no file, and the file it was
// downloaded to as it was. A download whose call on its file lasts the
// file's bound (CServerWork::SetFileBound) ends as kCannotWrite.

#include <functional>

#include "app/ServerWork.h"

class QTimer;

class CServerFileDownload : public CServerWork {
 public:
  // What runs on the thread: the download, through control.
  using Download = std::function<FileDownloadResult(DownloadProgress& control)>;
  using Completion = std::function<void(const FileDownloadResult& result)>;

  explicit CServerFileDownload(QObject* parent = nullptr);
  ~CServerFileDownload() override;

  // The progress tick: every nIntervalMs while a download runs.
  void SetProgressTick(int nIntervalMs, std::function<void(int nPercent)> tick);
  // Runs download; a download still running is cancelled first.
  void Start(Download download, Completion done);

  // The tick's timer (tests).
  QTimer* ProgressTimer() const { return m_pTick; }

 private:
  void OnStopped() override;

  QTimer* m_pTick = nullptr;
  std::function<void(int nPercent)> m_tick;
};
