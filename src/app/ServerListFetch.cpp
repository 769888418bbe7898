#include "app/ServerListFetch.h"

CServerListFetch::CServerListFetch(QObject* parent) : QObject(parent) {}

CServerListFetch::~CServerListFetch() { Cancel(); }

void CServerListFetch::Start(const std::string& url, const DownloadLimits& limits, Completion done) {
  Cancel();
  m_control.bCancel = false;
  m_done = std::move(done);
  m_bRunning = true;
  const unsigned nGeneration = ++m_nGeneration;
  m_thread = std::thread([this, url, limits, nGeneration] {
    ListDownloadResult list = DownloadServerList(url, &m_control, limits);
    if (m_control.bCancel) return;
    // Queued to this object's thread; dropped by Qt when the object is gone
    // (its destructor has joined this thread by then).
    QMetaObject::invokeMethod(
        this, [this, nGeneration, list = std::move(list)]() mutable { Finish(nGeneration, std::move(list)); },
        Qt::QueuedConnection);
  });
}

void CServerListFetch::Cancel() {
  m_control.bCancel = true;
  if (m_thread.joinable()) m_thread.join();
  ++m_nGeneration;
  m_bRunning = false;
  m_done = nullptr;
}

void CServerListFetch::Finish(unsigned nGeneration, ListDownloadResult list) {
  if (nGeneration != m_nGeneration) return;
  if (m_thread.joinable()) m_thread.join();
  m_bRunning = false;
  Completion done = std::move(m_done);
  m_done = nullptr;
  if (done) done(std::move(list));
}
