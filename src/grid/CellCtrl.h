#pragma once
// Cells of the setting grid: the base CCellCtrl and the clickable-face base
// CCellButton. A cell paints one (row, column) position of a CConfigListCtrl,
// takes the keyboard and mouse input while it is the grid's active cell, and
// keeps a value text that the grid mirrors into the list item's text.
//
// Input handlers answer whether the grid should also do its own default
// processing of the message (nonzero = yes).

#include <cstdint>
#include <string>

#include "grid/GridTypes.h"

class CConfigListCtrl;

// Style bits of a cell (instance word, ORed with a per-kind class word).
enum CellStyle : uint32_t {
  CCS_BOLDACTIVE = 0x01,   // the active font while active (both fonts are the cell font)
  CCS_FRAMEACTIVE = 0x02,  // thin frame while active
  CCS_EDGEACTIVE = 0x04,   // sunken edge while active
  CCS_DISABLED = 0x08,     // greyed, not activated by clicks, skipped by Tab
  CCS_RIGHT = 0x10,        // right-aligned text
  CCS_CENTER = 0x20,       // centred text
  CCS_FRAME = 0x40,        // thin frame while not active
  CCS_EDGE = 0x80,         // sunken edge while not active
};

class CCellCtrl {
 public:
  CCellCtrl() = default;
  virtual ~CCellCtrl() = default;
  CCellCtrl(const CCellCtrl&) = delete;
  CCellCtrl& operator=(const CCellCtrl&) = delete;

  // Called by CConfigListCtrl::SetCell: the owning grid, its enabled flag
  // and the initial text. Kinds that override it call this first.
  virtual void Init(CConfigListCtrl* pList, const int* pListEnabled, const std::string& text);

  // The rectangle the grid repaints for the active cell.
  virtual GridRect GetRect() const = 0;
  // Paints the cell into its label rectangle.
  virtual void Draw(IGridPainter& dc, const GridRect& rcLabel, unsigned nItemState) = 0;
  virtual int GetPreferredWidth() = 0;

  virtual void Deactivate() { m_bActive = 0; }
  virtual void Activate() { m_bActive = 1; }
  // The grid's column layout changed.
  virtual void OnLayoutChanged() {}
  // The label rectangle after a relayout.
  virtual void SetRect(const GridRect& rcLabel) { (void)rcLabel; }
  // The cell becomes active at this label rectangle.
  virtual void BeginEdit(const GridRect& rcLabel) { (void)rcLabel; }

  virtual int OnChar(unsigned nChar, unsigned nRepeat, unsigned nFlags);
  virtual int OnKeyDown(unsigned nKey, unsigned nRepeat, unsigned nFlags);
  virtual int OnKeyUp(unsigned nKey, unsigned nRepeat, unsigned nFlags);
  virtual int OnLButtonDown(unsigned nFlags, GridPoint point);
  virtual int OnLButtonUp(unsigned nFlags, GridPoint point);
  virtual int OnMouseMove(unsigned nFlags, GridPoint point);
  virtual int OnRButtonDown(unsigned nFlags, GridPoint point);
  virtual int OnVScroll(int nCode, int nPos);
  virtual int OnHScroll(int nCode, int nPos);
  virtual int OnMouseWheel(unsigned nFlags, int nDelta, GridPoint point);
  virtual void OnKillFocus(const GridFocus& newFocus) { (void)newFocus; }
  virtual void OnSetFocus() {}
  virtual void OnActivated(unsigned nFlags, GridPoint point) { (void)nFlags, (void)point; }
  // A notification of the cell's pop-up window (CPN_* codes).
  virtual void OnPopupNotify(unsigned nCode, long nValue) { (void)nCode, (void)nValue; }

  // The class style word of the kind ORed with the instance style.
  uint32_t GetStyle() const { return GetClassStyle() | m_dwStyle; }

  std::string GetText() const { return m_strText; }
  void AddStyle(uint32_t bits) { m_dwStyle |= bits; }
  void RemoveStyle(uint32_t bits) { m_dwStyle &= ~bits; }
  // Text alignment from the instance style only: GT_CENTER, GT_RIGHT or GT_LEFT.
  unsigned GetTextAlign() const;

  bool IsActive() const { return m_bActive != 0; }
  // Drawn greyed: the grid is disabled or the instance style has CCS_DISABLED.
  bool IsDrawnDisabled() const;
  CConfigListCtrl* GetList() const { return m_hWndList; }

 protected:
  virtual uint32_t GetClassStyle() const { return 0; }
  // Frame or edge around r according to the style and the active state.
  void DrawFrame(IGridPainter& dc, const GridRect& r) const;
  // Repaint of part of the grid.
  void InvalidateInList(const GridRect& r, bool bErase) const;
  IGridHost& Host() const;

  std::string m_strText;
  CConfigListCtrl* m_hWndList = nullptr;
  int m_bActive = 0;
  uint32_t m_dwStyle = 0;
  const int* m_pListEnabled = nullptr;
};

// A cell with a face: a click inside the face calls OnClick.
class CCellButton : public CCellCtrl {
 public:
  // The click on the face.
  virtual int OnClick(unsigned nFlags, GridPoint point) = 0;

  // Activates the cell and clicks the face when the point is inside it.
  int OnLButtonDown(unsigned nFlags, GridPoint point) override;

  const GridRect& GetFaceRect() const { return m_rcFace; }

 protected:
  GridRect m_rcFace;
};
