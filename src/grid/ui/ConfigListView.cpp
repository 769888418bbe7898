/*
 * Shows the grid m_grid in a Qt scroll area and serves as its host. Qt events become grid calls,
 * and the grid calls back for text sizes, repaints, focus and pop-ups. The grid owns the scroll
 * position; SyncScrollBars copies it to the bars, and a bar's action goes to the grid first and
 * takes back the position the grid settled on. m_popups maps each pop-up object to the window made
 * when it was first shown. That window forwards its input to the object and must be detached
 * before the object goes away.
 */
#include "grid/ui/ConfigListView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "grid/PopUpScrollList.h"
#include "grid/ui/GridPainter.h"

namespace {

// The grid's key code of a Qt key; 0 for keys the grid does not know.
unsigned GridKeyOf(int nQtKey) {
  switch (nQtKey) {
    // Qt reports Shift+Tab as a key of its own. Both become GK_TAB, and the direction travels
    // separately in the key message built in event().
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return GK_TAB;
    case Qt::Key_PageUp: return GK_PRIOR;
    case Qt::Key_PageDown: return GK_NEXT;
    case Qt::Key_End: return GK_END;
    case Qt::Key_Home: return GK_HOME;
    case Qt::Key_Up: return GK_UP;
    case Qt::Key_Down: return GK_DOWN;
    case Qt::Key_F4: return GK_F4;
    default: break;
  }
  // Space, digits and letters share their codes.
  if (nQtKey == Qt::Key_Space || (nQtKey >= Qt::Key_0 && nQtKey <= Qt::Key_9) ||
      (nQtKey >= Qt::Key_A && nQtKey <= Qt::Key_Z))
    return static_cast<unsigned>(nQtKey);
  return 0;
}

// The scroll request of a scroll bar action.
int ScrollCodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return GS_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return GS_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return GS_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return GS_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return GS_TOP;
    case QAbstractSlider::SliderToMaximum: return GS_BOTTOM;
    case QAbstractSlider::SliderMove: return GS_THUMBTRACK;
    // Stands for an action without a scroll request; both callers return on it.
    default: return GS_ENDSCROLL;
  }
}

GridPoint PointOf(const QPointF& p) { return {static_cast<int>(p.x()), static_cast<int>(p.y())}; }

}  // namespace

// ====================================================================== view

CConfigListView::CConfigListView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // The grid takes the focus itself when it is clicked (as its cells decide).
  setFocusPolicy(Qt::TabFocus);
  // Without tracking Qt sends moves only while a button is held, and the grid would not see the
  // mouse pass over its cells.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { OnScrollAction(Qt::Vertical, action); });
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { OnScrollAction(Qt::Horizontal, action); });
  m_grid.SetHost(this);
  m_grid.SetClientSize(viewport()->width(), viewport()->height());
}

CConfigListView::~CConfigListView() {
  for (auto& [pPopup, pWindow] : m_popups) {
    // Detached first, so that the hide event of a window still open does not reach the pop-up
    // object.
    pWindow->Detach();
    delete pWindow;
  }
  m_popups.clear();
  // The grid can outlast this body; without a host its pop-ups no longer call PopupDestroyed on a
  // view that is being torn down.
  m_grid.SetHost(nullptr);
}

CGridPopupWindow* CConfigListView::PopupWindow(const CListCtrlCellWnd* pPopup) const {
  // A pop-up that has not been shown yet has no window, so callers must expect null.
  const auto it = m_popups.find(pPopup);
  return it != m_popups.end() ? it->second : nullptr;
}

bool CConfigListView::event(QEvent* event) {
  // Keys are caught here because QWidget::event uses Tab for moving the focus before keyPressEvent
  // would see it. The grid gets the key first; keys other than a plain Tab or Shift+Tab press then
  // take the usual way through the base class.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* ke = static_cast<QKeyEvent*>(event);
    const bool bTab = ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab;
    const bool bShift = ke->key() == Qt::Key_Backtab || (ke->modifiers() & Qt::ShiftModifier);
    const GridKeyMessage msg{event->type() == QEvent::KeyRelease, static_cast<int>(GridKeyOf(ke->key())), bShift};
    const bool bEaten = m_grid.PreTranslateMessage(msg);
    if (bTab && !msg.bKeyUp && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      SyncScrollBars();
      // A Tab the grid did not use moves the focus on, as in any dialog.
      if (!bEaten) focusNextPrevChild(!bShift);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void CConfigListView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  CQtGridPainter dc(painter, palette(), font());
  // The grid paints in full each time; Qt clips the output to the region that needs it.
  m_grid.Paint(dc);
}

void CConfigListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // When showing or hiding a bar inside SyncScrollBars causes this resize, the call below returns
  // at once, so the grid learns its new size here.
  m_grid.SetClientSize(viewport()->width(), viewport()->height());
  SyncScrollBars();
}

void CConfigListView::mousePressEvent(QMouseEvent* event) {
  const GridPoint p = PointOf(event->position());
  if (event->button() == Qt::LeftButton)
    m_grid.OnLButtonDown(0, p);
  else if (event->button() == Qt::RightButton)
    m_grid.OnRButtonDown(0, p);
  event->accept();
  // A click may make the grid scroll, so the bars are brought back in line.
  SyncScrollBars();
}

void CConfigListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_grid.OnLButtonUp(0, PointOf(event->position()));
  event->accept();
}

void CConfigListView::mouseMoveEvent(QMouseEvent* event) {
  m_grid.OnMouseMove(0, PointOf(event->position()));
  event->accept();
}

void CConfigListView::wheelEvent(QWheelEvent* event) {
  const int nDelta = event->angleDelta().y();
  if (nDelta == 0) {
    // A purely horizontal wheel move is left to the parent widget.
    event->ignore();
    return;
  }
  m_grid.OnMouseWheel(0, nDelta, PointOf(event->position()));
  SyncScrollBars();
  event->accept();
}

void CConfigListView::keyPressEvent(QKeyEvent* event) {
  // Key and character go in separately, as a window system sends them: an unshifted A gives
  // OnKeyDown with 0x41 and then OnChar with 0x61. Return has no grid key code and arrives only as
  // a character.
  if (const unsigned nKey = GridKeyOf(event->key())) m_grid.OnKeyDown(nKey, 1, 0);
  if (!event->text().isEmpty()) m_grid.OnChar(event->text().at(0).unicode(), 1, 0);
  SyncScrollBars();
  event->accept();
}

void CConfigListView::keyReleaseEvent(QKeyEvent* event) {
  if (const unsigned nKey = GridKeyOf(event->key())) m_grid.OnKeyUp(nKey, 1, 0);
  event->accept();
}

void CConfigListView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  m_grid.OnSetFocus();
}

void CConfigListView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  GridFocus focus{GridFocus::Other, nullptr};
  if (event->reason() == Qt::PopupFocusReason) {
    // Tells the grid whether the focus went to one of its own pop-ups. Another popup, such as a
    // context menu, matches no window in the map and stays Other.
    const QWidget* pActive = QApplication::activePopupWidget();
    for (const auto& [pPopup, pWindow] : m_popups) {
      if (pWindow == pActive) focus = {GridFocus::CellPopup, const_cast<CListCtrlCellWnd*>(pPopup)};
    }
  }
  m_grid.OnKillFocus(focus);
}

void CConfigListView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) m_grid.OnEnable(isEnabled());
}

// The grid keeps its own scroll position; the bars only show it.
void CConfigListView::scrollContentsBy(int, int) { viewport()->update(); }

void CConfigListView::OnScrollAction(Qt::Orientation orientation, int action) {
  if (m_bSyncing) return;
  const int nCode = ScrollCodeOf(action);
  if (nCode == GS_ENDSCROLL) return;
  QScrollBar* pBar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
  if (orientation == Qt::Vertical) {
    // Qt has already moved the slider position, but not yet the value, when it raises the action,
    // so this is the position the user asked for.
    m_grid.OnVScroll(nCode, pBar->sliderPosition());
    // Qt takes the slider position as the new value once this handler returns. Writing the grid's
    // own position here makes the bar follow the grid even where the grid refused or shortened the
    // move.
    pBar->setSliderPosition(m_grid.GetTopIndex());
  } else {
    m_grid.OnHScroll(nCode, pBar->sliderPosition());
    pBar->setSliderPosition(m_grid.GetScrollX());
  }
}

void CConfigListView::SyncScrollBars() {
  if (m_bSyncing) return;
  // Changing a range can resize the viewport, and resizeEvent calls this method again; the flag
  // stops that recursion.
  m_bSyncing = true;
  // Showing or hiding a bar resizes the viewport, which may change the other.
  for (int i = 0; i < 3; ++i) {
    m_grid.SetClientSize(viewport()->width(), viewport()->height());
    QScrollBar* pV = verticalScrollBar();
    // The range comes before the value because Qt clamps a value to the current range: with an old
    // range of 0 to 5, a new top index of 20 would end up as 5.
    pV->setRange(0, m_grid.GetMaxTopIndex());
    pV->setPageStep(m_grid.GetCountPerPage());
    pV->setSingleStep(1);
    pV->setValue(m_grid.GetTopIndex());
    QScrollBar* pH = horizontalScrollBar();
    pH->setRange(0, m_grid.GetMaxScrollX());
    pH->setPageStep(std::max(1, viewport()->width()));
    pH->setSingleStep(16);
    pH->setValue(m_grid.GetScrollX());
    // A size that still differs is handed over in the next pass. The limit of three keeps two bars
    // that switch each other on and off from looping without end.
    if (m_grid.GetClientRect().Width() == viewport()->width() && m_grid.GetClientRect().Height() == viewport()->height())
      break;
  }
  m_bSyncing = false;
}

void CConfigListView::ScheduleScrollBarSync() {
  // Many invalidations within one event lead to a single queued sync. It runs from the event loop,
  // after the grid method that asked for it has finished.
  if (m_bSyncScheduled) return;
  m_bSyncScheduled = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the sync, so an invalidation raised during it can queue another one.
        m_bSyncScheduled = false;
        SyncScrollBars();
      },
      Qt::QueuedConnection);
}

// ------------------------------------------------------------- IGridHost

int CConfigListView::TextWidth(std::string_view text, GridFont font) {
  const QFont f = font == GridFont::Cell ? CQtGridPainter::CellFont(this->font()) : this->font();
  // The length is passed along because a string_view need not end in a zero byte.
  return QFontMetrics(f).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int CConfigListView::TextHeight(GridFont font) {
  const QFont f = font == GridFont::Cell ? CQtGridPainter::CellFont(this->font()) : this->font();
  return QFontMetrics(f).height();
}

void CConfigListView::Invalidate(const GridRect* pRect, bool) {
  if (pRect != nullptr) {
    viewport()->update(QRect(pRect->left, pRect->top, pRect->Width(), pRect->Height()));
  } else {
    viewport()->update();
    // A repaint of the whole area may follow a change in rows or scroll position, so the bars are
    // checked too; a repaint of one rectangle leaves them alone.
    ScheduleScrollBarSync();
  }
}

GridFocus CConfigListView::GetFocus() {
  // Asked before hasFocus() because an open Qt popup takes the keyboard input.
  if (const QWidget* pActive = QApplication::activePopupWidget()) {
    for (const auto& [pPopup, pWindow] : m_popups) {
      if (pWindow == pActive) return {GridFocus::CellPopup, const_cast<CListCtrlCellWnd*>(pPopup)};
    }
  }
  if (hasFocus()) return {GridFocus::Grid, nullptr};
  return {QApplication::focusWidget() != nullptr ? GridFocus::Other : GridFocus::Nowhere, nullptr};
}

void CConfigListView::SetFocusToGrid() { setFocus(Qt::OtherFocusReason); }

GridPoint CConfigListView::ClientToScreen(GridPoint p) {
  const QPoint q = viewport()->mapToGlobal(QPoint(p.x, p.y));
  return {q.x(), q.y()};
}

GridRect CConfigListView::FullScreenArea() {
  const QScreen* pScreen = screen();
  if (pScreen == nullptr) pScreen = QGuiApplication::primaryScreen();
  if (pScreen == nullptr) return IGridHost::FullScreenArea();
  const QRect r = pScreen->availableGeometry();
  // Built from x and width because QRect::right() is the last pixel inside, while a GridRect ends
  // just outside: a screen 1920 wide at 0 gives right = 1920.
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

bool CConfigListView::IsLeftButtonDown() { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }

int CConfigListView::WheelScrollLines() { return QApplication::wheelScrollLines(); }

void CConfigListView::StartPressedStateTimer(const PressedStateRecord& rec) {
  // With this view as context Qt drops the call if the view is destroyed first. The record is
  // captured by value, since the caller's may be gone after 200 ms.
  QTimer::singleShot(200, this, [this, rec] { m_grid.OnPressedStateTimer(rec); });
}

void CConfigListView::ShowPopupWindow(CListCtrlCellWnd* pPopup, const GridRect& rc) {
  // The first showing adds a null entry, which the reference then fills; later showings reuse the
  // window.
  CGridPopupWindow*& pWindow = m_popups[pPopup];
  if (pWindow == nullptr) pWindow = new CGridPopupWindow(pPopup, this);
  pWindow->setGeometry(rc.left, rc.top, rc.Width(), rc.Height());
  pWindow->SyncScrollBar();
  pWindow->show();
  pWindow->raise();
}

void CConfigListView::HidePopupWindow(CListCtrlCellWnd* pPopup) {
  if (CGridPopupWindow* pWindow = PopupWindow(pPopup)) pWindow->hide();
}

void CConfigListView::FocusPopupWindow(CListCtrlCellWnd* pPopup) {
  // The view loses the focus with this same reason, which focusOutEvent tests to recognise the
  // pop-up.
  if (CGridPopupWindow* pWindow = PopupWindow(pPopup)) pWindow->setFocus(Qt::PopupFocusReason);
}

void CConfigListView::InvalidatePopup(CListCtrlCellWnd* pPopup, bool) {
  if (CGridPopupWindow* pWindow = PopupWindow(pPopup)) {
    pWindow->SyncScrollBar();
    pWindow->update();
  }
}

void CConfigListView::PopupDestroyed(CListCtrlCellWnd* pPopup) {
  const auto it = m_popups.find(pPopup);
  if (it == m_popups.end()) return;
  CGridPopupWindow* pWindow = it->second;
  m_popups.erase(it);
  // This runs from the pop-up's base destructor, when its derived part is already gone. Detaching
  // before hide() keeps the hide event from calling into it.
  pWindow->Detach();
  pWindow->hide();
  // Deleted later because the call may come from within one of this window's own event handlers.
  pWindow->deleteLater();
}

// ============================================================ pop-up window

CGridPopupWindow::CGridPopupWindow(CListCtrlCellWnd* pPopup, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_pPopup(pPopup), m_pScroll(new QScrollBar(Qt::Vertical, this)) {
  // A click outside closes the pop-up and goes nowhere else.
  setAttribute(Qt::WA_NoMouseReplay);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The bar must not take the focus when clicked, or the arrow keys would stop reaching the list.
  m_pScroll->setFocusPolicy(Qt::NoFocus);
  m_pScroll->hide();
  connect(m_pScroll, &QScrollBar::actionTriggered, this, [this](int action) {
    CPopUpScrollList* pList = List();
    const int nCode = ScrollCodeOf(action);
    if (m_bSyncing || pList == nullptr || nCode == GS_ENDSCROLL) return;
    pList->OnVScroll(nCode, m_pScroll->sliderPosition());
    // List() is asked again because the grid may have detached the pop-up during OnVScroll.
    if (List() != nullptr) m_pScroll->setSliderPosition(List()->GetScrollPos());
  });
}

// Null after Detach() and for a pop-up that is not an option list, so callers test it each time.
CPopUpScrollList* CGridPopupWindow::List() const { return dynamic_cast<CPopUpScrollList*>(m_pPopup); }

void CGridPopupWindow::Detach() { m_pPopup = nullptr; }

void CGridPopupWindow::SyncScrollBar() {
  const CPopUpScrollList* pList = List();
  if (pList == nullptr || m_bSyncing) return;
  m_bSyncing = true;
  const PopupScrollBar& bar = pList->GetScrollBar();
  // Qt's maximum is the highest position, not the last row: 10 options with a page of 6 give 0 to
  // 4 here, although nMax is 9.
  m_pScroll->setRange(bar.nMin, bar.MaxPos());
  m_pScroll->setPageStep(std::max(1, bar.nPage));
  m_pScroll->setSingleStep(1);
  m_pScroll->setValue(bar.nPos);
  const GridRect rc = pList->GetScrollBarRect();
  m_pScroll->setGeometry(rc.left, rc.top, rc.Width(), rc.Height());
  m_pScroll->setVisible(pList->IsScrollBarShown());
  m_bSyncing = false;
}

void CGridPopupWindow::paintEvent(QPaintEvent*) {
  if (m_pPopup == nullptr) return;
  QPainter painter(this);
  // Uses the view's font, from which TextWidth and TextHeight measure, so painted text matches the
  // measured sizes.
  CQtGridPainter dc(painter, palette(), parentWidget() != nullptr ? parentWidget()->font() : font());
  m_pPopup->OnPaint(dc);
}

void CGridPopupWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // An open Qt popup also receives presses outside its rectangle. close() hides the window, and
  // hideEvent then reports the dismissal to the grid.
  if (!rect().contains(p)) {
    close();  // a click elsewhere
    return;
  }
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // The row under the button is the highlighted one when it goes down.
  if (CPopUpScrollList* pList = List()) pList->OnMouseMove(0, {p.x(), p.y()});
  if (CPopUpScrollList* pList = List()) pList->OnLButtonDown(0, {p.x(), p.y()});
}

void CGridPopupWindow::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void CGridPopupWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (CPopUpScrollList* pList = List()) pList->OnMouseMove(0, {p.x(), p.y()});
  event->accept();
}

void CGridPopupWindow::wheelEvent(QWheelEvent* event) {
  const QPoint p = event->position().toPoint();
  if (CPopUpScrollList* pList = List()) pList->OnMouseWheel(0, event->angleDelta().y(), {p.x(), p.y()});
  event->accept();
}

void CGridPopupWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    QWidget::keyPressEvent(event);  // closes the pop-up without a choice
    return;
  }
  if (const unsigned nKey = GridKeyOf(event->key()); nKey != 0 && m_pPopup != nullptr) m_pPopup->OnKeyDown(nKey);
  event->accept();
}

void CGridPopupWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Closed by the window system (a click elsewhere, Escape) rather than by
  // the grid.
  if (m_pPopup != nullptr && m_pPopup->IsWindowVisible()) m_pPopup->OnDismissed();
}
