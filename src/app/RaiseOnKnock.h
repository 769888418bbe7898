#pragma once
// The running program's side of the one-program rule: when a later start
// knocks (platform::InstanceLock), the window comes to the front, with the
// dialog that is open on it, instead of a second window opening, and the
// later start is told so.

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace platform {
class InstanceLock;
}

class CRaiseOnKnock : public QObject {
 public:
  // lock: held by this process (it listens); window: the main window.
  CRaiseOnKnock(platform::InstanceLock& lock, QWidget& window);

  // How often the window was brought to the front.
  int RaisedCount() const { return m_nRaised; }

 private:
  void OnKnock();

  platform::InstanceLock& m_lock;
  QWidget& m_window;
  QSocketNotifier* m_pNotifier = nullptr;
  int m_nRaised = 0;
};
