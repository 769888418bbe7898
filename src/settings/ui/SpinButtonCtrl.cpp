/*
 * Turns arrow clicks and the Up and Down keys into number changes in a line edit. The field's text
 * is the only store of the position: GetPos parses it afresh, and Step writes the result back. An
 * event filter on both arrows times how long one is held, which ClickStep reads to choose the step
 * size; the keys bypass that and use the normal step.
 */
#include "settings/ui/SpinButtonCtrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

CSpinButtonCtrl::CSpinButtonCtrl(QLineEdit* pBuddy, QWidget* parent)
    : QWidget(parent), m_pBuddy(pBuddy), m_pUp(new QToolButton(this)), m_pDown(new QToolButton(this)) {
  m_pUp->setArrowType(Qt::UpArrow);
  m_pDown->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {m_pUp, m_pDown}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
  }
  // How long an arrow is held counts from the mouse press (the auto-repeat
  // presses the button again and again).
  m_pUp->installEventFilter(this);
  m_pDown->installEventFilter(this);
  connect(m_pUp, &QToolButton::clicked, this, [this] { Step(ClickStep()); });
  connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-ClickStep()); });
  if (m_pBuddy != nullptr) m_pBuddy->installEventFilter(this);
}

void CSpinButtonCtrl::SetRange(int nLower, int nUpper) {
  // Bounds given in reverse are swapped, because std::clamp in Step needs lower <= upper. The
  // field's text is left as it is.
  m_nLower = std::min(nLower, nUpper);
  m_nUpper = std::max(nLower, nUpper);
}

void CSpinButtonCtrl::SetSteps(int nStep, int nFastStep, int nFastAfterMs) {
  m_nStep = std::max(nStep, 1);
  m_nFastStep = std::max(nFastStep, 1);
  m_nFastAfterMs = nFastAfterMs;
}

int CSpinButtonCtrl::ClickStep() const {
  // The filter sees the release before the button does, so the click of a plain press finds the
  // timer invalid and takes the normal step.
  const bool bFast = m_nFastAfterMs > 0 && m_held.isValid() && m_held.elapsed() >= m_nFastAfterMs;
  return bFast ? m_nFastStep : m_nStep;
}

std::optional<int> CSpinButtonCtrl::GetPos() const {
  if (m_pBuddy == nullptr) return std::nullopt;
  bool bOk = false;
  const int n = m_pBuddy->text().trimmed().toInt(&bOk);
  if (!bOk || n < m_nLower || n > m_nUpper) return std::nullopt;
  return n;
}

void CSpinButtonCtrl::Step(int nDelta) {
  if (m_pBuddy == nullptr || !isEnabled()) return;
  int n = 0;
  if (const std::optional<int> pos = GetPos()) {
    n = std::clamp(*pos + nDelta, m_nLower, m_nUpper);
  } else {
    bool bOk = false;
    const int shown = m_pBuddy->text().trimmed().toInt(&bOk);
    // No delta is applied here: with range 0 to 100, 150 becomes 100, while -5 or an empty field
    // becomes 0.
    n = (bOk && shown > m_nUpper) ? m_nUpper : m_nLower;
  }
  m_pBuddy->setText(QString::number(n));
}

bool CSpinButtonCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pUp || watched == m_pDown) {
    if (event->type() == QEvent::MouseButtonPress) m_held.start();
    if (event->type() == QEvent::MouseButtonRelease) m_held.invalidate();
  }
  if (watched == m_pBuddy && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? m_nStep : -m_nStep);
      // Consumed, so the field doesn't handle the key as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CSpinButtonCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int half = height() / 2;
  m_pUp->setGeometry(0, 0, width(), half);
  // The lower arrow takes the odd pixel: height 21 gives 10 and 11.
  m_pDown->setGeometry(0, half, width(), height() - half);
}
