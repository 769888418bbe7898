#pragma once
// CCellCheckBox: the grid cell of an on/off setting. Its value is the first
// character of its value text, "1" or "0"; the rest of the text is the
// caption of the single check mark.
//
// With an on-caption set the cell shows a two-way choice: the on-caption in
// the left half, the off-caption in the right half. The value "0" draws the
// left half chosen and "1" the right half; the half not chosen is the face,
// and a click on it toggles the value. (In the settings grid the captions
// are "Enable" and "Disable": "0" shows Enable chosen, "1" Disable.)
//
// SetCell initialises the cell and clears both captions, so set the captions
// after CConfigListCtrl::SetCell.

#include <string>

#include "grid/CellCtrl.h"

class CCellCheckBox : public CCellButton {
 public:
  CCellCheckBox();

  // Puts "0" in front of a text that begins with neither "0" nor "1" (an
  // empty one included) and clears both captions.
  void Init(CConfigListCtrl* pList, const int* pListEnabled, const std::string& text) override;

  // 1 when the value text begins with "1", else 0.
  int GetCheck() const;
  // First character := "1" (nonzero) or "0". No repaint.
  void SetCheck(int nCheck);
  void SetOnCaption(const std::string& caption) { m_strOnCaption = caption; }
  void SetOffCaption(const std::string& caption) { m_strOffCaption = caption; }
  // The value text without its first character.
  std::string GetCaption() const;
  std::string GetOnCaption() const { return m_strOnCaption; }
  std::string GetOffCaption() const { return m_strOffCaption; }

  // Toggles the value; returns 1 (the grid then writes the new item text).
  int OnClick(unsigned nFlags, GridPoint point) override;

  GridRect GetRect() const override { return m_rcFace; }
  void Draw(IGridPainter& dc, const GridRect& rcLabel, unsigned nItemState) override;
  // Width of the caption with "i" appended, plus the 20-pixel mark; 20 for
  // an empty value text.
  int GetPreferredWidth() override;

  // Label rectangle of the last paint.
  const GridRect& GetCellRect() const { return m_rcCell; }

 private:
  GridRect m_rcCell;
  std::string m_strOnCaption;
  std::string m_strOffCaption;
};
