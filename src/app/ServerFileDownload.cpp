/*
 * Runs a file download through CServerWork and reports its percent from a repeating timer, which
 * OnStopped ends on completion and on cancel alike.
 */
#include "app/ServerFileDownload.h"

#include <QTimer>

#include <memory>

CServerFileDownload::CServerFileDownload(QObject* parent) : CServerWork(parent), m_pTick(new QTimer(this)) {
  connect(m_pTick, &QTimer::timeout, this, [this] {
    if (IsRunning() && m_tick) m_tick(Progress().Percent());
  });
}

// Cancels while this class's OnStopped can still be reached; from the base destructor the virtual
// call would miss it.
CServerFileDownload::~CServerFileDownload() { Cancel(); }

void CServerFileDownload::SetProgressTick(int nIntervalMs, std::function<void(int nPercent)> tick) {
  m_pTick->setInterval(nIntervalMs);
  m_tick = std::move(tick);
}

void CServerFileDownload::Start(Download download, Completion done) {
  Run(
      [download = std::move(download), done](DownloadProgress& control) -> std::function<void()> {
        auto result = std::make_shared<FileDownloadResult>(download(control));
        return [done, result] { done(*result); };
      },
      // A file that does not answer is one that cannot be written.
      [done] {
        FileDownloadResult result;
        result.outcome = DownloadOutcome::kCannotWrite;
        result.message = "the file did not answer within its bound";
        done(result);
      });
  // Started after Run, whose own Cancel would stop the timer when an earlier download is still
  // running.
  m_pTick->start();
}

void CServerFileDownload::OnStopped() { m_pTick->stop(); }
