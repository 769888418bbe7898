#include "app/ServerWork.h"

#include <QTimer>

#include <mutex>
#include <system_error>

#include "platform/HandOver.h"

struct CServerWork::Shared {
  DownloadProgress control;  // its cancel stops the work
  std::mutex mutex;
  // The object the completion goes to; null once the work is cancelled
  // (the object may be gone).
  CServerWork* pOwner = nullptr;
};

CServerWork::CServerWork(QObject* parent)
    : QObject(parent), m_pShared(std::make_shared<Shared>()), m_pFileWatch(new QTimer(this)) {
  m_pFileWatch->setSingleShot(true);
  m_pFileWatch->setTimerType(Qt::PreciseTimer);
  connect(m_pFileWatch, &QTimer::timeout, this, [this] { WatchFile(); });
}

CServerWork::~CServerWork() { Cancel(); }

const DownloadProgress& CServerWork::Progress() const { return m_pShared->control; }

void CServerWork::Run(Work work, std::function<void()> onFileHeld) {
  Cancel();
  const auto shared = std::make_shared<Shared>();
  shared->pOwner = this;
  m_pShared = shared;
  m_bRunning = true;
  m_onFileHeld = std::move(onFileHeld);
  const unsigned nGeneration = ++m_nGeneration;
  const bool bThread = platform::RunLeft([shared, work = std::move(work), nGeneration] {
    std::function<void()> done = work(shared->control);
    std::lock_guard lock(shared->mutex);
    if (shared->pOwner == nullptr || shared->control.Cancelled()) return;
    // Queued to the object's thread while the object cannot go (its cancel
    // waits for the lock); dropped by Qt when the object is gone by the
    // time it comes, and by Finish when a cancel or another start came
    // first.
    CServerWork* pOwner = shared->pOwner;
    QMetaObject::invokeMethod(
        pOwner,
        platform::HandOver([pOwner, nGeneration, done = std::move(done)] { pOwner->Finish(nGeneration, done); }),
        Qt::QueuedConnection);
  });
  // (As a thread that could not be made always was: the caller's to handle.)
  if (!bThread) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  if (m_onFileHeld) m_pFileWatch->start(m_fileBound);
}

void CServerWork::Cancel() {
  m_pShared->control.Cancel();
  {
    std::lock_guard lock(m_pShared->mutex);
    m_pShared->pOwner = nullptr;
  }
  m_pFileWatch->stop();
  ++m_nGeneration;
  if (!m_bRunning) return;
  m_bRunning = false;
  OnStopped();
}

void CServerWork::Finish(unsigned nGeneration, const std::function<void()>& done) {
  if (nGeneration != m_nGeneration) return;
  m_pFileWatch->stop();
  m_bRunning = false;
  OnStopped();
  if (done) done();
}

void CServerWork::WatchFile() {
  if (!m_bRunning || !m_onFileHeld) return;
  const std::chrono::steady_clock::duration held = m_pShared->control.FileCallHeldFor();
  if (held < m_fileBound) {
    // Looked at again when the call under way would have lasted the bound
    // (a call begun later, when it has lasted less, and so on).
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_fileBound - held);
    m_pFileWatch->start(std::max(left, std::chrono::milliseconds(1)));
    return;
  }
  // The file does not answer: the work ends as a file that could not be
  // written, its thread left to end alone.
  const std::function<void()> onFileHeld = m_onFileHeld;
  Cancel();
  onFileHeld();
}
