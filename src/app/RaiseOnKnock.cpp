#include "app/RaiseOnKnock.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include "platform/InstanceLock.h"

CRaiseOnKnock::CRaiseOnKnock(platform::InstanceLock& lock, QWidget& window) : m_lock(lock), m_window(window) {
  if (lock.ListenFd() < 0) return;
  m_pNotifier = new QSocketNotifier(lock.ListenFd(), QSocketNotifier::Read, this);
  connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnKnock(); });
}

void CRaiseOnKnock::OnKnock() {
  if (!m_lock.TakeKnocks()) return;
  ++m_nRaised;
  if (m_window.isMinimized()) m_window.showNormal();
  m_window.show();
  m_window.raise();
  m_window.activateWindow();
  // A message box or dialog open on the window stays in front of it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &m_window) {
    modal->raise();
    modal->activateWindow();
  }
  // The later starts end once told.
  m_lock.AnswerKnocks();
}
