#include "app/BoxDialog.h"

#include <QPushButton>
#include <QShowEvent>

namespace {

// Whether w can hold the keyboard focus now: shown and enabled.
bool CanTakeFocus(const QWidget* w) { return w != nullptr && w->isVisible() && w->isEnabled(); }

}  // namespace

// ---------------------------------------------------------------------------
// CBoxDialog

CBoxDialog::CBoxDialog(QWidget* pParent, Qt::WindowFlags flags) : QDialog(pParent, flags) {}

void CBoxDialog::showEvent(QShowEvent* event) {
  // Return presses the focused button, whichever box it is in.
  if (!event->spontaneous()) {
    for (QPushButton* pButton : findChildren<QPushButton*>()) pButton->setAutoDefault(true);
  }
  QDialog::showEvent(event);
}

// ---------------------------------------------------------------------------
// CWindowFocusKeeper

bool CWindowFocusKeeper::IsOverlay(const QWidget* w) const {
  return m_pOverlay != nullptr && w != nullptr && (w == m_pOverlay || m_pOverlay->isAncestorOf(w));
}

void CWindowFocusKeeper::SetGone(QWidget* pGone) {
  if (m_pGone == pGone) return;
  if (m_pGone != nullptr) m_pGone->removeEventFilter(this);
  m_pGone = pGone;
  if (pGone != nullptr) pGone->installEventFilter(this);
}

void CWindowFocusKeeper::Hold(QWidget* pGone) {
  m_window.setFocus(Qt::OtherFocusReason);
  if (pGone != nullptr && pGone != &m_window && !IsOverlay(pGone)) SetGone(pGone);
}

bool CWindowFocusKeeper::eventFilter(QObject* watched, QEvent* event) {
  // A page enables its own controls after the window's refresh (Download
  // once its download has ended): the control is back then.
  if (watched == m_pGone && (event->type() == QEvent::EnabledChange || event->type() == QEvent::Show)) GiveBack();
  return false;
}

bool CWindowFocusKeeper::HoldWhenControlGone() {
  QWidget* pFocus = m_window.focusWidget();
  if (pFocus == nullptr || pFocus == &m_window || CanTakeFocus(pFocus)) return false;
  Hold(pFocus);
  return true;
}

void CWindowFocusKeeper::OnActivated() {
  QWidget* pFocus = m_window.focusWidget();
  if (pFocus == &m_window || CanTakeFocus(pFocus)) return;
  Hold(pFocus);
}

void CWindowFocusKeeper::HoldIfWithin(const QWidget* pArea) {
  QWidget* pFocus = m_window.focusWidget();
  if (pFocus != nullptr && pArea != nullptr && pArea->isAncestorOf(pFocus)) Hold(pFocus);
}

void CWindowFocusKeeper::GiveBack() {
  if (m_pGone == nullptr) return;
  QWidget* pFocus = m_window.focusWidget();
  if (pFocus != nullptr && pFocus != &m_window) {
    // A control has the focus again: nothing to give back.
    if (CanTakeFocus(pFocus) && !IsOverlay(pFocus)) SetGone(nullptr);
    return;
  }
  if (!CanTakeFocus(m_pGone)) return;
  QWidget* pControl = m_pGone;
  SetGone(nullptr);
  pControl->setFocus(Qt::OtherFocusReason);
}
