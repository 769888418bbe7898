#pragma once
// A window for grid model tests: keeps the focus like a window system
// (telling the grid when it gains or loses it), records repaints, pop-up
// windows and pressed-state timers, and measures text at 7 pixels a
// character. Plus a painter that records what a cell draws.

#include <set>
#include <string>
#include <vector>

#include "grid/ConfigListCtrl.h"
#include "grid/GridTypes.h"
#include "grid/PopUpScrollList.h"

class FakeGridHost : public IGridHost {
 public:
  explicit FakeGridHost(CConfigListCtrl& grid) : m_grid(grid) { grid.SetHost(this); }
  ~FakeGridHost() override { m_grid.SetHost(nullptr); }

  const GridMetrics& Metrics() const override { return m_metrics; }
  int TextHeight(GridFont) override { return 16; }
  void Invalidate(const GridRect* pRect, bool) override {
    ++m_nInvalidations;
    if (pRect != nullptr) m_invalidated.push_back(*pRect);
  }
  GridFocus GetFocus() override { return m_focus; }
  void SetFocusToGrid() override {
    if (m_focus.kind == GridFocus::Grid) return;
    m_focus = {GridFocus::Grid, nullptr};
    m_grid.OnSetFocus();
  }
  void FocusPopupWindow(CListCtrlCellWnd* pPopup) override {
    const GridFocus to{GridFocus::CellPopup, pPopup};
    if (m_focus.kind == GridFocus::Grid) m_grid.OnKillFocus(to);
    m_focus = to;
  }
  // The focus goes to some other control of the page.
  void FocusElsewhere() {
    const GridFocus to{GridFocus::Other, nullptr};
    if (m_focus.kind == GridFocus::Grid) m_grid.OnKillFocus(to);
    m_focus = to;
  }
  GridPoint ClientToScreen(GridPoint p) override { return {p.x + m_origin.x, p.y + m_origin.y}; }
  GridRect FullScreenArea() override { return m_screen; }
  bool IsLeftButtonDown() override { return m_bLeftDown; }
  void StartPressedStateTimer(const PressedStateRecord& rec) override { m_timers.push_back(rec); }
  void ShowPopupWindow(CListCtrlCellWnd* p, const GridRect& rc) override {
    m_shown.insert(p);
    m_lastPopupRect = rc;
  }
  void HidePopupWindow(CListCtrlCellWnd* p) override {
    m_shown.erase(p);
    // Hiding the window that has the focus gives it back to its owner's window.
    if (m_focus.kind == GridFocus::CellPopup && m_focus.pPopup == p) m_focus = {GridFocus::Nowhere, nullptr};
  }
  void PopupDestroyed(CListCtrlCellWnd* p) override {
    m_shown.erase(p);
    m_destroyedPopups.push_back(p);
  }

  CConfigListCtrl& m_grid;
  GridMetrics m_metrics;
  GridFocus m_focus;
  GridPoint m_origin{100, 100};
  GridRect m_screen{0, 0, 1024, 768};
  bool m_bLeftDown = false;
  int m_nInvalidations = 0;
  std::vector<GridRect> m_invalidated;
  std::vector<PressedStateRecord> m_timers;
  std::set<CListCtrlCellWnd*> m_shown;
  GridRect m_lastPopupRect;
  std::vector<CListCtrlCellWnd*> m_destroyedPopups;
};

// Records the drawing calls of a paint as readable lines.
class RecordingPainter : public IGridPainter {
 public:
  struct Text {
    GridRect rc;
    std::string text;
    unsigned flags;
    GridColor color;
  };
  struct Image {
    int nIndex;
    int x;
    int y;
  };

  void FillRect(const GridRect& r, GridColor color) override { fills.push_back({r, color}); }
  void DrawText(const GridRect& r, std::string_view text, unsigned flags, GridColor color, GridFont) override {
    texts.push_back({r, std::string(text), flags, color});
  }
  int TextWidth(std::string_view text, GridFont) override { return 7 * static_cast<int>(text.size()); }
  void DrawOutline(const GridRect& r, GridColor) override { outlines.push_back(r); }
  void DrawBox(const GridRect& r, GridColor, GridColor) override { boxes.push_back(r); }
  void DrawEdge(const GridRect& r, GridEdge edge) override { edges.push_back({r, edge}); }
  void DrawCheckImage(int nIndex, int x, int y) override { images.push_back({nIndex, x, y}); }
  void DrawDropButton(const GridRect& r, DropButtonState state) override { buttons.push_back({r, state}); }
  void DrawBitmap(unsigned nId, int x, int y) override { bitmaps.push_back({static_cast<int>(nId), x, y}); }

  std::vector<std::pair<GridRect, GridColor>> fills;
  std::vector<Text> texts;
  std::vector<GridRect> outlines;
  std::vector<GridRect> boxes;
  std::vector<std::pair<GridRect, GridEdge>> edges;
  std::vector<Image> images;
  std::vector<std::pair<GridRect, DropButtonState>> buttons;
  std::vector<Image> bitmaps;  // nIndex = bitmap id
};
