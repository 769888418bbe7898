#pragma once
// Answers the program's modal message boxes in a test. While a watcher
// lives, every CDialogMessageBox that runs modally is recorded (its text) and
// handed to the answer function, once per event-loop turn until it closes;
// nTurn counts the turns of that box from 0, so an answer can try a key that
// must not close the box and then close it another way.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/DialogMessageBox.h"

namespace testsupport {

class MessageBoxWatcher : public QObject {
 public:
  using Answer = std::function<void(CDialogMessageBox& box, int nTurn)>;

  explicit MessageBoxWatcher(Answer answer);

  // Number of boxes seen and their texts, in order.
  int Count() const { return static_cast<int>(m_texts.size()); }
  const std::vector<std::string>& Texts() const { return m_texts; }
  // True when a box was still open after the first answer's turn.
  bool StayedOpenAfterFirstAnswer() const { return m_bStayedOpen; }

 private:
  void OnTick();

  Answer m_answer;
  QTimer m_timer;
  QPointer<CDialogMessageBox> m_box;
  int m_nTurn = 0;
  bool m_bStayedOpen = false;
  std::vector<std::string> m_texts;
};

// Answers: a click on OK, a click on Cancel, a key on the box (on its
// control with the focus).
void ClickOk(CDialogMessageBox& box);
void ClickCancel(CDialogMessageBox& box);
void PressKey(CDialogMessageBox& box, int nKey);

}  // namespace testsupport
