#pragma once
// Plain types shared by the setting grid, its cells and its pop-up lists:
// geometry, key and scroll codes, the drawing surface the cells paint on and
// the window services a grid needs from whatever shows it. No toolkit here;
// the Qt view (grid/ui) implements IGridPainter and IGridHost.

#include <cstdint>
#include <string>
#include <string_view>

// A point in pixels.
struct GridPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// A rectangle in pixels; right and bottom lie just outside it.
struct GridRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  // Right and bottom edges count as outside.
  bool Contains(GridPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  // Moved in by dx on the left and right and by dy at top and bottom.
  GridRect Deflated(int dx, int dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
  GridRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  friend bool operator==(const GridRect&, const GridRect&) = default;
};

// Sizes of the window elements the grid is laid out with, in pixels.
struct GridMetrics {
  int cxEdge = 2;      // width of a 3-D edge
  int cyEdge = 2;      // height of a 3-D edge
  int cxBorder = 1;    // width of a thin border
  int cyBorder = 1;    // height of a thin border
  int cxDlgFrame = 3;  // width of a dialog frame
  int cyDlgFrame = 3;  // height of a dialog frame
  int cxVScroll = 17;  // width of a vertical scroll bar
  int cyVThumb = 17;   // height of a scroll bar thumb

  // Height of every grid row.
  int RowHeight() const { return cyVThumb + 5 * cyEdge; }
};

// Keys the grid and its cells react to (classic virtual-key numbers).
enum GridKey : int {
  GK_TAB = 0x09,
  GK_SPACE = 0x20,
  GK_PRIOR = 0x21,  // Page Up
  GK_NEXT = 0x22,   // Page Down
  GK_END = 0x23,
  GK_HOME = 0x24,
  GK_UP = 0x26,
  GK_DOWN = 0x28,
  GK_F4 = 0x73,
};

// Scroll requests, as a scroll bar reports them.
enum GridScroll : int {
  GS_LINEUP = 0,
  GS_LINEDOWN = 1,
  GS_PAGEUP = 2,
  GS_PAGEDOWN = 3,
  GS_THUMBPOSITION = 4,
  GS_THUMBTRACK = 5,
  GS_TOP = 6,
  GS_BOTTOM = 7,
  GS_ENDSCROLL = 8,
};

// One wheel notch.
constexpr int kWheelDelta = 120;

// Colours the cells paint with; the view maps them to its palette.
enum class GridColor {
  Window,      // cell background
  WindowText,  // normal text
  GrayText,    // text of a disabled cell
  BtnFace,     // background of disabled combo boxes, push buttons, disabled grid
  Highlight,   // highlighted row of a pop-up list
  Black,       // frame pen
};

// Fonts: the grid's own font, and the bold 12-pixel font of the cells and
// pop-up lists.
enum class GridFont {
  List,
  Cell,
};

// Text placement flags.
enum GridTextFlags : unsigned {
  GT_LEFT = 0x0000,
  GT_CENTER = 0x0001,
  GT_RIGHT = 0x0002,
  GT_VCENTER = 0x0004,     // only with GT_SINGLELINE
  GT_BOTTOM = 0x0008,      // only with GT_SINGLELINE; otherwise the text starts at the top
  GT_SINGLELINE = 0x0020,
  GT_END_ELLIPSIS = 0x8000,
};

// 3-D edges.
enum class GridEdge {
  Sunken,
  Raised,
  Etched,
};

// Look of the drop button of a drop-down cell.
enum class DropButtonState {
  Normal,
  Pressed,   // drawn flat
  Inactive,  // greyed
};

// Bitmaps a push-button cell can show.
constexpr unsigned kBitmapHelpButton = 188;  // 16 x 16 blue information sign

// The surface a cell paints on (a device context of the grid).
class IGridPainter {
 public:
  virtual ~IGridPainter() = default;
  virtual void FillRect(const GridRect& r, GridColor color) = 0;
  virtual void DrawText(const GridRect& r, std::string_view text, unsigned flags, GridColor color, GridFont font) = 0;
  virtual int TextWidth(std::string_view text, GridFont font) = 0;
  // Outline of r in the given pen colour, inside not painted.
  virtual void DrawOutline(const GridRect& r, GridColor pen) = 0;
  // r filled with fill and outlined with pen.
  virtual void DrawBox(const GridRect& r, GridColor fill, GridColor pen) = 0;
  virtual void DrawEdge(const GridRect& r, GridEdge edge) = 0;
  // One of the four 20 x 20 marks of a check-box cell: 0 empty circle,
  // 1 filled circle, 2 and 3 the same greyed.
  virtual void DrawCheckImage(int nIndex, int x, int y) = 0;
  virtual void DrawDropButton(const GridRect& r, DropButtonState state) = 0;
  // A bitmap at its own size with white transparent; unknown ids draw nothing.
  virtual void DrawBitmap(unsigned nBitmapId, int x, int y) = 0;
};

class CListCtrlCellWnd;

// Where the keyboard focus is, as far as a grid cares.
struct GridFocus {
  enum Kind { Nowhere, Grid, CellPopup, Other };
  Kind kind = Nowhere;
  CListCtrlCellWnd* pPopup = nullptr;  // kind CellPopup: which pop-up
};

// What a drop-down cell hands to the pressed-state timer: the grid repaints
// rcButton when the left button's state over rcButton has changed 200 ms
// after the click at point.
struct PressedStateRecord {
  GridPoint point;
  GridRect rcButton;
};

// Window services of the widget that shows a grid. Every function has a
// harmless default so that a grid works without a window (tests, building a
// grid before it is shown).
class IGridHost {
 public:
  virtual ~IGridHost() = default;

  virtual const GridMetrics& Metrics() const;
  // Width and line height of a text in a font, measured as the window draws.
  virtual int TextWidth(std::string_view text, GridFont font);
  virtual int TextHeight(GridFont font);

  // Repaint of r (null: the whole client area), erasing the background first
  // or not.
  virtual void Invalidate(const GridRect* pRect, bool bErase);

  // Keyboard focus. Moving it tells the grid (OnSetFocus / OnKillFocus) as
  // the window system would.
  virtual GridFocus GetFocus();
  virtual void SetFocusToGrid();

  // Geometry of the screen: grid client coordinates to screen coordinates,
  // and the area a window may cover without leaving the screen.
  virtual GridPoint ClientToScreen(GridPoint p);
  virtual GridRect FullScreenArea();

  virtual bool IsLeftButtonDown();
  // Rows the grid scrolls per wheel notch.
  virtual int WheelScrollLines();
  // Calls grid.OnPressedStateTimer(rec) 200 ms from now, unless the grid is
  // gone by then.
  virtual void StartPressedStateTimer(const PressedStateRecord& rec);

  // Pop-up windows of cells. The pop-up objects keep their own state; these
  // calls show it.
  virtual void ShowPopupWindow(CListCtrlCellWnd* pPopup, const GridRect& rcScreen);
  virtual void HidePopupWindow(CListCtrlCellWnd* pPopup);
  virtual void FocusPopupWindow(CListCtrlCellWnd* pPopup);
  virtual void InvalidatePopup(CListCtrlCellWnd* pPopup, bool bErase);
  virtual void ReleaseMouseCapture();
  // The pop-up object is being deleted: forget its window.
  virtual void PopupDestroyed(CListCtrlCellWnd* pPopup);
};

// The host used while a grid has none of its own.
IGridHost& NullGridHost();
