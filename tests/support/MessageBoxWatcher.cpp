/*
 * A zero-interval timer looks for the active modal box; a box's own nested event loop keeps that
 * timer firing, so the answer runs while the code that opened the box is still blocked.
 */
#include "support/MessageBoxWatcher.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace testsupport {

MessageBoxWatcher::MessageBoxWatcher(Answer answer) : m_answer(std::move(answer)) {
  m_timer.setInterval(0);
  connect(&m_timer, &QTimer::timeout, this, [this] { OnTick(); });
  m_timer.start();
}

void MessageBoxWatcher::OnTick() {
  auto* box = qobject_cast<CDialogMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  // m_box becomes null once its box is destroyed, so a later box counts as new even at the same
  // address.
  if (box != m_box) {
    m_box = box;
    m_nTurn = 0;
    m_texts.push_back(box->m_strText);
  } else if (m_nTurn == 1) {
    m_bStayedOpen = true;
  }
  m_answer(*box, m_nTurn++);
}

void ClickOk(CDialogMessageBox& box) { QTest::mouseClick(box.m_btnOk, Qt::LeftButton); }

void ClickCancel(CDialogMessageBox& box) { QTest::mouseClick(box.m_btnCancel, Qt::LeftButton); }

void PressKey(CDialogMessageBox& box, int nKey) {
  // Where the keyboard sends it: to the control with the focus.
  QWidget* w = box.focusWidget() != nullptr ? box.focusWidget() : &box;
  QTest::keyClick(w, static_cast<Qt::Key>(nKey));
}

}  // namespace testsupport
