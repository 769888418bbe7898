#pragma once
// Drop-down cells: CCellDropDown opens a pop-up window below (or, where the
// screen ends, above) itself and closes it again; CCellComboBox is a choice
// among option texts shown in a CPopUpScrollList.
//
// While a pop-up is open the grid's pop-up-open flag (the settings page's
// m_bPopupOpen, CConfigListCtrl::SetPopupOpenFlag) is 1. A choice in the
// pop-up reaches the grid as CConfigListCtrl::OnCellPopup(CPN_SELECT, index):
// the active cell takes the option as its value and the grid's cell-popup
// handler runs.

#include <memory>
#include <string>
#include <vector>

#include "grid/CellCtrl.h"

class CListCtrlCellWnd;
class CPopUpScrollList;

class CCellDropDown : public CCellButton {
 public:
  CCellDropDown();
  ~CCellDropDown() override;

  // Fixes the drop button's width from the grid's metrics.
  void Init(CConfigListCtrl* pList, const int* pListEnabled, const std::string& text) override;

  // Opens the pop-up, or closes it when open; returns 1.
  int OnClick(unsigned nFlags, GridPoint point) override;

  // Prepares the pop-up's scroll position and highlight from the value.
  virtual void SyncPopup() = 0;
  // The pop-up's rectangle in grid client coordinates, below or above the cell.
  virtual GridRect GetPopupRect(bool bBelow) = 0;
  // Takes the chosen option.
  virtual void SelectItem(int nIndex) = 0;
  virtual void OnPopupUpdate(long nValue) { (void)nValue; }

  GridRect GetRect() const override { return m_rcText; }
  void Draw(IGridPainter& dc, const GridRect& rcLabel, unsigned nItemState) override;
  int GetPreferredWidth() override { return m_nButtonWidth; }
  void Deactivate() override;
  void OnLayoutChanged() override;
  void SetRect(const GridRect& rcLabel) override;
  void BeginEdit(const GridRect& rcLabel) override;
  // F4 opens or closes the pop-up.
  int OnKeyDown(unsigned nKey, unsigned nRepeat, unsigned nFlags) override;
  // Pressed look and the face click; returns 0 (no default processing).
  int OnLButtonDown(unsigned nFlags, GridPoint point) override;
  int OnLButtonUp(unsigned nFlags, GridPoint point) override;
  // Scrolling the grid closes the pop-up.
  int OnVScroll(int nCode, int nPos) override;
  int OnHScroll(int nCode, int nPos) override;
  void OnKillFocus(const GridFocus& newFocus) override;
  // CPN_SELECT: take the option and close; CPN_UPDATE: pop-up update;
  // CPN_CLOSE: close.
  void OnPopupNotify(unsigned nCode, long nValue) override;

  bool IsOpen() const { return m_bOpen != 0; }
  bool IsTooNarrow() const { return m_bTooNarrow != 0; }
  CListCtrlCellWnd* GetPopup() const { return m_pPopup.get(); }
  const GridRect& GetButtonRect() const { return m_rcButton; }
  const GridRect& GetCellRect() const { return m_rcCell; }
  const GridRect& GetTextRect() const { return m_rcText; }
  int GetButtonWidth() const { return m_nButtonWidth; }

  // The pressed state of the drop button, shared by all drop-down cells.
  static int GetPressedState() { return s_nPressedState; }
  static void SetPressedState(int nValue) { s_nPressedState = nValue; }

 protected:
  uint32_t GetClassStyle() const override { return 0; }
  void HidePopup();
  void EndPopup();
  void RecalcTextRect();

  std::unique_ptr<CListCtrlCellWnd> m_pPopup;
  int m_bWholeCell = 0;  // 1: the whole cell is the face; 0: only the drop button
  int m_bUseThread = 0;  // the drop button's look follows the shared pressed state
  GridRect m_rcButton;
  GridRect m_rcCell;
  GridRect m_rcText;
  int m_nButtonWidth = 0;  // set by Init from the grid's metrics
  int m_bTooNarrow = 0;
  int m_bOpen = 0;

 private:
  static int s_nPressedState;
};

class CCellComboBox : public CCellDropDown {
 public:
  // The options come from the text given to CConfigListCtrl::SetCell: option
  // texts separated by line feeds. When an option from the second on equals
  // the first ignoring case, that option becomes current and the first is
  // dropped; otherwise no option is current.
  CCellComboBox();
  // The options as given, kept as they are; the text given to SetCell is not
  // read. No option is current until SetCurSel. Use this form when options
  // may repeat a text.
  explicit CCellComboBox(std::vector<std::string> options);

  void Init(CConfigListCtrl* pList, const int* pListEnabled, const std::string& text) override;

  // Makes option nIndex current, repaints the grid and writes the item
  // text; 0 (nothing changes) when nIndex is not an option's index.
  int SetCurSel(int nIndex);
  int GetCurSel() const { return m_nCurSel; }
  const std::vector<std::string>& GetOptions() const { return m_arrOptions; }
  int GetVisibleRows() const { return m_nVisibleRows; }

  void SelectItem(int nIndex) override;
  void SyncPopup() override;
  GridRect GetPopupRect(bool bBelow) override;
  // An option text in r: greyed when disabled, aligned as the cell.
  void DrawItemText(IGridPainter& dc, const GridRect& r, const std::string& text, bool bHighlighted,
                    bool bDisabled) const;

  void Draw(IGridPainter& dc, const GridRect& rcLabel, unsigned nItemState) override;
  // Width of the value with "i" appended plus the drop button.
  int GetPreferredWidth() override;
  // Pressed look of the drop button while the left button is held on it.
  int OnMouseMove(unsigned nFlags, GridPoint point) override;

  CPopUpScrollList* GetScrollList() const;

 protected:
  uint32_t GetClassStyle() const override { return CCS_EDGE | CCS_EDGEACTIVE; }

 private:
  int m_nVisibleRows = 6;
  int m_nCurSel = 0;
  std::vector<std::string> m_arrOptions;
  bool m_bOptionsGiven = false;
};
