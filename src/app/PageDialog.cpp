/*
 * Gives a wizard page its parent, size, look and timers. Create leaves the page hidden and
 * disabled before OnInitPage runs, so a subclass builds its controls on a page already sized to
 * its parent. Timers sit in two maps by id, real and recorded, and IsTimerSet looks in both.
 */
#include "app/PageDialog.h"

#include <QLabel>
#include <QTimer>

#include "app/UpdaterDlg.h"

CPageDialog::CPageDialog(int nTemplate, QWidget* parent) : QWidget(parent), m_nTemplate(nTemplate) {
  setAttribute(Qt::WA_StyledBackground, true);
}

bool CPageDialog::Create(QWidget* pParent) {
  if (pParent == nullptr) return false;
  setParent(pParent);
  setGeometry(0, 0, pParent->width(), pParent->height());
  hide();
  setEnabled(false);
  OnInitPage();
  return true;
}

CUpdaterDlg* CPageDialog::GetMainDialog() const { return ::GetMainDialog(this); }

void CPageDialog::SetTemplateLook() {
  QFont font("Arial");
  font.setPointSize(10);
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
}

QLabel* CPageDialog::CreateStatic(int nId, int x, int y, int cx, int cy, Qt::Alignment align) {
  auto* w = new QLabel(this);
  w->setObjectName(QString::number(nId));
  w->setGeometry(CUpdaterDlg::DialogRect(x, y, cx, cy));
  w->setAlignment(align | Qt::AlignVCenter);
  w->setTextFormat(Qt::PlainText);
  return w;
}

void CPageDialog::SetTimer(int nIdEvent, int nMs) {
  if (m_bManualTimers) {
    m_manualTimers[nIdEvent] = nMs;
    return;
  }
  // A new id starts as null in the map, and the reference stores the timer made here. Arming again
  // restarts that timer without a second connect.
  QTimer*& pTimer = m_timers[nIdEvent];
  if (pTimer == nullptr) {
    pTimer = new QTimer(this);
    connect(pTimer, &QTimer::timeout, this, [this, nIdEvent] { OnTimer(nIdEvent); });
  }
  pTimer->start(nMs);
}

// Clears both maps' timers whatever the mode; a real one is only stopped, ready for the next
// SetTimer.
void CPageDialog::KillTimer(int nIdEvent) {
  m_manualTimers.erase(nIdEvent);
  auto it = m_timers.find(nIdEvent);
  if (it != m_timers.end()) it->second->stop();
}

bool CPageDialog::IsTimerSet(int nIdEvent) const {
  if (m_manualTimers.count(nIdEvent) != 0) return true;
  auto it = m_timers.find(nIdEvent);
  return it != m_timers.end() && it->second->isActive();
}

void CPageDialog::OnTimer(int) {}

CUpdaterDlg* GetMainDialog(const QWidget* pPage) {
  if (pPage == nullptr || pPage->parentWidget() == nullptr) return nullptr;
  // Null also when the grandparent is missing or of another class.
  return qobject_cast<CUpdaterDlg*>(pPage->parentWidget()->parentWidget());
}
