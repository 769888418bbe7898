#pragma once
// Runs a function once on the first pop-up menu or modal window of type T
// that shows up while the object lives (a menu, a file dialog, a box the
// program runs modally), for a test to look at it and close it.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

template <typename T>
class WhenShown {
 public:
  explicit WhenShown(std::function<void(T&)> fn) : m_fn(std::move(fn)) {
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activePopupWidget();
      if (w == nullptr) w = QApplication::activeModalWidget();
      T* t = qobject_cast<T*>(w);
      if (t == nullptr || !t->isVisible()) return;
      m_timer.stop();
      m_bSeen = true;
      m_fn(*t);
    });
    m_timer.start();
  }
  bool Seen() const { return m_bSeen; }

 private:
  std::function<void(T&)> m_fn;
  QTimer m_timer;
  bool m_bSeen = false;
};

}  // namespace testsupport
