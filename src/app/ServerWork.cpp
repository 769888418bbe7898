#include "app/ServerWork.h"

#include "platform/HandOver.h"

CServerWork::CServerWork(QObject* parent) : QObject(parent) {}

CServerWork::~CServerWork() { Cancel(); }

void CServerWork::Run(Work work) {
  Cancel();
  m_control.Reset();
  m_bRunning = true;
  const unsigned nGeneration = ++m_nGeneration;
  m_thread = std::thread([this, work = std::move(work), nGeneration] {
    std::function<void()> done = work(m_control);
    if (m_control.Cancelled()) return;
    // Queued to this object's thread; dropped by Qt when the object is gone
    // (its destructor has joined this thread by then), and by Finish when a
    // cancel or another start came first.
    QMetaObject::invokeMethod(
        this, platform::HandOver([this, nGeneration, done = std::move(done)] { Finish(nGeneration, done); }),
        Qt::QueuedConnection);
  });
}

void CServerWork::Cancel() {
  m_control.Cancel();
  if (m_thread.joinable()) m_thread.join();
  ++m_nGeneration;
  if (!m_bRunning) return;
  m_bRunning = false;
  OnStopped();
}

void CServerWork::Finish(unsigned nGeneration, const std::function<void()>& done) {
  if (nGeneration != m_nGeneration) return;
  if (m_thread.joinable()) m_thread.join();
  m_bRunning = false;
  OnStopped();
  if (done) done();
}
