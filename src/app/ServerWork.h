#pragma once
// Work for the update server on a thread of its own - a list read
// (CServerListFetch) or a file downloaded and checked (CServerFileDownload) -
// so that the window never waits for the network: it stays responsive
// however slow the server is, and can be closed at any time.
//
// What the work gives is handed to a completion on the thread that owns the
// object, once per start, unless the work was cancelled first. Cancel (and
// the destructor) stops the work at once - a transfer waiting for the
// network is woken, a check ends at its next block - and waits for its
// thread, which then ends within milliseconds; nothing it would have written
// is left.

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/WebDownload.h"

class CServerWork : public QObject {
 public:
  explicit CServerWork(QObject* parent = nullptr);
  ~CServerWork() override;

  // Stops running work without its completion; nothing when none runs.
  void Cancel();
  // Work has been started and its completion has not run yet.
  bool IsRunning() const { return m_bRunning; }
  // The progress of the work's download (the last one's once it has ended).
  const DownloadProgress& Progress() const { return m_control; }

 protected:
  // What runs on the thread: the work, through control (its progress and
  // cancel); it gives back what to do on this object's thread once it has
  // ended.
  using Work = std::function<std::function<void()>(DownloadProgress& control)>;
  // Runs work on a thread of its own; work still running is cancelled
  // first.
  void Run(Work work);
  // Called on this object's thread when started work ends, before its
  // completion, or is cancelled.
  virtual void OnStopped() {}

 private:
  void Finish(unsigned nGeneration, const std::function<void()>& done);

  std::thread m_thread;
  DownloadProgress m_control;  // its cancel stops the work
  unsigned m_nGeneration = 0;  // completions of an earlier start are dropped
  bool m_bRunning = false;
};
