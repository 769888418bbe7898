#pragma once
// A settings page for the click-rule tests, without a display: the grid
// with the page's three columns and a window that keeps the focus, the
// device's and the edited profile, the main window's state the rules read,
// and a record of the help boxes, refreshes and rebuilds. The grid's click
// and pop-up handlers run the rules as the page does.

#include <span>
#include <string>
#include <vector>

#include "grid/CellCheckBox.h"
#include "grid/CellDropDown.h"
#include "grid/ConfigListCtrl.h"
#include "grid/FakeGridHost.h"
#include "settings/ClickRules.h"
#include "settings/SettingsGrid.h"

class ClickRuleTestHost : public IClickRuleHost {
 public:
  explicit ClickRuleTestHost(std::span<const ClickRuleBlock> first = {}) : m_first(first) {
    m_grid.InsertColumn(0, "", 30);
    m_grid.InsertColumn(1, "", 310);
    m_grid.InsertColumn(2, "", 170);
    // Tall enough to show every row of the longest grid (25 rows).
    m_grid.SetClientSize(510, 800);
    m_grid.SetPopupOpenFlag(&m_bPopupOpen);
    m_grid.SetClickHandler([this](CConfigListCtrl&, int nRow, int nCol, unsigned, GridPoint) {
      RunGridClickRules(*this, nRow, nCol);
    });
    m_grid.SetCellPopupHandler([this](CConfigListCtrl&, unsigned, long) { RunGridChoiceRules(*this); });
  }

  // --- the device ---
  // A device of nModel at firmware nMajor.nMinor; the edited profile starts
  // as its copy and the grid is built.
  void Connect(int nModel, int nMajor, int nMinor, int nSecondaryType = 0, int nSecondary = 0) {
    m_device = CDeviceProfile();
    m_device.m_nModel = nModel;
    m_device.m_nVersionMajor = nMajor;
    m_device.m_nVersionMinor = nMinor;
    m_device.m_nSecondaryVersionType = nSecondaryType;
    m_device.m_nSecondaryVersion = nSecondary;
    m_device.m_nBasicSetting[1] = static_cast<int>(0xABCD0000u);  // an upper half the rules must keep
    m_edited = m_device;
    m_context.nDeviceTarget = nModel;
    Rebuild();
  }
  void Rebuild() { BuildSettingsGrid(m_grid, Context()); }

  // --- clicks, as the view passes them to the grid ---
  GridRect Label(int nRow, int nCol) {
    GridRect rc;
    m_grid.GetSubItemRect(nRow, nCol, &rc);
    return rc;
  }
  static GridPoint Center(const GridRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  void Click(GridPoint p) {
    m_grid.OnLButtonDown(0, p);
    m_grid.OnLButtonUp(0, p);
  }
  void Paint() {
    RecordingPainter dc;
    m_grid.Paint(dc);
  }
  CCellCheckBox* Check(int nRow) { return dynamic_cast<CCellCheckBox*>(m_grid.GetCell(nRow, 2)); }
  CCellComboBox* Choice(int nRow) { return dynamic_cast<CCellComboBox*>(m_grid.GetCell(nRow, 2)); }
  bool Greyed(int nRow) {
    const CCellCtrl* pCell = m_grid.GetCell(nRow, 2);
    return pCell != nullptr && (pCell->GetStyle() & CCS_DISABLED) != 0;
  }
  // A click on the face of row nRow's check box (the half not chosen): the
  // box toggles, then the rules run.
  void Toggle(int nRow) {
    Paint();
    Click(Center(Check(nRow)->GetRect()));
  }
  // A click on the chosen half: the box keeps its value.
  void ClickChosenHalf(int nRow) {
    Paint();
    const GridRect face = Check(nRow)->GetRect();
    const GridRect cell = Label(nRow, 2);
    const int x = face.left > cell.left + 10 ? cell.left + 5 : cell.right - 5;
    Click({x, (face.top + face.bottom) / 2});
  }
  void ClickHelp(int nRow) { Click(Center(Label(nRow, 0))); }
  // Below the last row, in a column.
  void ClickBelowRows(int nCol) {
    int x = 5;
    for (int c = 0; c < nCol; ++c) x += m_grid.GetColumnWidth(c);
    Click({x, (m_grid.GetItemCount() + 2) * m_grid.GetRowHeight()});
  }
  // Opens row nRow's option list with a click and chooses option nOption
  // (CPN_CLOSE for nOption -1), as the list reports it to the grid.
  void Choose(int nRow, int nOption) {
    Paint();
    Click(Center(Label(nRow, 2)));
    if (nOption >= 0) {
      m_grid.OnCellPopup(CPN_SELECT, nOption);
    } else {
      m_grid.OnCellPopup(CPN_CLOSE, 0);
    }
  }

  // --- IClickRuleHost ---
  int MainPage() const override { return m_nPage; }
  SettingsGridContext Context() override {
    SettingsGridContext context = m_context;
    context.pDevice = &m_device;
    context.pEdited = &m_edited;
    return context;
  }
  CDeviceProfile& Edited() override { return m_edited; }
  CConfigListCtrl& Grid() override { return m_grid; }
  void ShowSettingHelp(const SettingHelpBox& box) override { m_boxes.push_back(box); }
  void FillSettingsGrid() override {
    ++m_nRebuilds;
    Rebuild();
  }
  void Refresh() override { ++m_nRefreshes; }
  std::span<const ClickRuleBlock> FirstRules() const override { return m_first; }

  std::span<const ClickRuleBlock> m_first;
  CConfigListCtrl m_grid;
  FakeGridHost m_window{m_grid};
  int m_bPopupOpen = 0;
  int m_nPage = 5;
  SettingsGridContext m_context;
  CDeviceProfile m_device;
  CDeviceProfile m_edited;
  std::vector<SettingHelpBox> m_boxes;
  int m_nRefreshes = 0;
  int m_nRebuilds = 0;
};
