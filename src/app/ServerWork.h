#pragma once
// Work for the update server on a thread of its own - a list read
// (CServerListFetch) or a file downloaded and checked (CServerFileDownload) -
// so that the window never waits for the network: it stays responsive
// however slow the server is, and can be closed at any time.
//
// What the work gives is handed to a completion on the thread that owns the
// object, once per start, unless the work was cancelled first. Cancel (and
// the destructor) stops the work at once - a transfer waiting for the
// network is woken, a check ends at its next block - and waits for nothing:
// the thread ends by itself within milliseconds, leaving no file, or, held
// in a call on a file system that does not answer (the data folder on a
// network share), once that call is answered; what it shares with this
// object is its own, and it calls on nothing of this object's once
// cancelled. Its temporary file is then removed as it ends, or by the next
// start where the program has ended first (platform::LeftWork).
//
// A download's calls on its file are watched: one that lasts the file's
// bound (SetFileBound) ends the work as a file that could not be written,
// the thread left to end alone as by a cancel.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/FileWaits.h"
#include "platform/WebDownload.h"

class QTimer;

class CServerWork : public QObject {
 public:
  explicit CServerWork(QObject* parent = nullptr);
  ~CServerWork() override;

  // Stops running work without its completion; nothing when none runs.
  void Cancel();
  // Work has been started and its completion has not run yet.
  bool IsRunning() const { return m_bRunning; }
  // The progress of the work's download (the last one's once it has ended).
  const DownloadProgress& Progress() const;
  // How long one call of the work on its file may last (the work's start
  // takes it): platform::kFileWorkBound unless set.
  void SetFileBound(std::chrono::milliseconds bound) { m_fileBound = bound; }

 protected:
  // What runs on the thread: the work, through control (its progress and
  // cancel); it gives back what to do on this object's thread once it has
  // ended.
  using Work = std::function<std::function<void()>(DownloadProgress& control)>;
  // Runs work on a thread of its own; work still running is cancelled
  // first. onFileHeld, where given, is run on this object's thread in place
  // of the work's completion when a call of the work on its file lasts the
  // file's bound.
  void Run(Work work, std::function<void()> onFileHeld = {});
  // Called on this object's thread when started work ends, before its
  // completion, or is cancelled.
  virtual void OnStopped() {}

 private:
  // What the work's thread shares with this object.
  struct Shared;
  void Finish(unsigned nGeneration, const std::function<void()>& done);
  // Looks at the work's call on its file (the watch's timer).
  void WatchFile();

  std::shared_ptr<Shared> m_pShared;
  unsigned m_nGeneration = 0;  // completions of an earlier start are dropped
  bool m_bRunning = false;
  std::chrono::milliseconds m_fileBound = platform::kFileWorkBound;
  std::function<void()> m_onFileHeld;
  QTimer* m_pFileWatch = nullptr;
};
