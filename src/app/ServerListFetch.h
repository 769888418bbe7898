#pragma once
// A text list of the update server (firmware index, version list, backup
// list) fetched on a thread of its own, so that the window never waits for
// the network: it stays responsive however slow the server is, and can be
// closed at any time.
//
//   m_fetch.Start(url, kListDownloadLimits, [this](ListDownloadResult list) {
//     ... on the user-interface thread, as DownloadServerList returned ...
//   });
//
// The completion runs on the thread that owns the object, once per Start,
// unless the fetch was cancelled first. Cancel (and the destructor) stops a
// running download and waits for its thread; libcurl notices the cancel
// within about a second.

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/WebDownload.h"

class CServerListFetch : public QObject {
  Q_OBJECT
 public:
  // How the download ended, and the list on success.
  using Completion = std::function<void(ListDownloadResult list)>;

  explicit CServerListFetch(QObject* parent = nullptr);
  ~CServerListFetch() override;

  // Fetches url; a fetch still running is cancelled first.
  void Start(const std::string& url, const DownloadLimits& limits, Completion done);
  // Stops a running fetch without its completion; nothing when none runs.
  void Cancel();
  // A fetch has been started and its completion has not run yet.
  bool IsRunning() const { return m_bRunning; }

 private:
  void Finish(unsigned nGeneration, ListDownloadResult list);

  std::thread m_thread;
  DownloadProgress m_control;  // its cancel flag stops the download
  Completion m_done;
  unsigned m_nGeneration = 0;  // completions of an earlier Start are dropped
  bool m_bRunning = false;
};
