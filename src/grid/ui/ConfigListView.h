#pragma once
// CConfigListView: the widget that shows a setting grid (CConfigListCtrl).
// It paints the grid, turns mouse, wheel, keys, focus and its scroll bars
// into the grid's On... calls, and shows the pop-up option lists of the
// grid's combo boxes as popup frames (at most six rows, with a scroll bar).
//
// Use on a page:
//   auto* view = new CConfigListView(this);
//   CConfigListCtrl& grid = view->Grid();
//   grid.SetPopupOpenFlag(&m_bPopupOpen);                      // settings page
//   grid.SetMainPageQuery([main] { return int(main->m_nPage); });
//   grid.SetClickHandler(...); grid.SetCellPopupHandler(...);
//   grid.InsertColumn(...); grid.InsertItem(...); grid.SetCell(...);
//
// A click outside an open pop-up closes it without a choice and deactivates
// the grid's active cell; the click itself goes nowhere.

#include <QAbstractScrollArea>
#include <unordered_map>

#include "grid/ConfigListCtrl.h"

class CGridPopupWindow;
class CPopUpScrollList;
class QScrollBar;

class CConfigListView : public QAbstractScrollArea, private IGridHost {
  Q_OBJECT
 public:
  explicit CConfigListView(QWidget* parent = nullptr);
  ~CConfigListView() override;

  CConfigListCtrl& Grid() { return m_grid; }
  const CConfigListCtrl& Grid() const { return m_grid; }

  // The window that shows a cell's pop-up, or null while it has none.
  CGridPopupWindow* PopupWindow(const CListCtrlCellWnd* pPopup) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // IGridHost
  int TextWidth(std::string_view text, GridFont font) override;
  int TextHeight(GridFont font) override;
  void Invalidate(const GridRect* pRect, bool bErase) override;
  GridFocus GetFocus() override;
  void SetFocusToGrid() override;
  GridPoint ClientToScreen(GridPoint p) override;
  GridRect FullScreenArea() override;
  bool IsLeftButtonDown() override;
  int WheelScrollLines() override;
  void StartPressedStateTimer(const PressedStateRecord& rec) override;
  void ShowPopupWindow(CListCtrlCellWnd* pPopup, const GridRect& rcScreen) override;
  void HidePopupWindow(CListCtrlCellWnd* pPopup) override;
  void FocusPopupWindow(CListCtrlCellWnd* pPopup) override;
  void InvalidatePopup(CListCtrlCellWnd* pPopup, bool bErase) override;
  void PopupDestroyed(CListCtrlCellWnd* pPopup) override;

  void SyncScrollBars();
  void ScheduleScrollBarSync();
  void OnScrollAction(Qt::Orientation orientation, int action);

  CConfigListCtrl m_grid;
  std::unordered_map<const CListCtrlCellWnd*, CGridPopupWindow*> m_popups;
  bool m_bSyncing = false;
  bool m_bSyncScheduled = false;
};

// The popup frame of one pop-up option list.
class CGridPopupWindow : public QWidget {
  Q_OBJECT
 public:
  CGridPopupWindow(CListCtrlCellWnd* pPopup, QWidget* parent);

  CListCtrlCellWnd* Popup() const { return m_pPopup; }
  // The pop-up object is gone: the window only closes from now on.
  void Detach();
  // Places and shows the scroll bar as the option list has it.
  void SyncScrollBar();
  QScrollBar* ScrollBar() const { return m_pScroll; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  CPopUpScrollList* List() const;

  CListCtrlCellWnd* m_pPopup;
  QScrollBar* m_pScroll;
  bool m_bSyncing = false;
};
