#pragma once
// CCellPushButton: a grid cell that acts as a button. It shows its caption
// (the value text) on a raised face, or, with an empty caption, a bitmap. A
// click calls the click function, if one was given; the settings grid gives
// none and handles clicks in its help-button column with its click rules.

#include <functional>
#include <string>

#include "grid/CellCtrl.h"

class CCellPushButton : public CCellButton {
 public:
  using ClickFunction = std::function<void()>;

  // onClick: run (after the grid's handling of the click is over) when the
  // face is clicked; empty = nothing.
  explicit CCellPushButton(ClickFunction onClick = {});

  void SetBitmapId(unsigned nBitmapId) { m_nBitmapId = nBitmapId; }
  unsigned GetBitmapId() const { return m_nBitmapId; }

  // The face was clicked: the click function is scheduled. Returns 1.
  int OnClick(unsigned nFlags, GridPoint point) override;
  // Pressed look, then the face click; returns 0 (no default processing).
  int OnLButtonDown(unsigned nFlags, GridPoint point) override;
  // Pressed look ends; returns 0.
  int OnLButtonUp(unsigned nFlags, GridPoint point) override;

  GridRect GetRect() const override { return m_rcFace; }
  void Draw(IGridPainter& dc, const GridRect& rcLabel, unsigned nItemState) override;
  // Width of the caption with "i" appended plus 20; 20 for an empty caption.
  int GetPreferredWidth() override;

  // Caption area of the last paint (the label rectangle moved in by 15).
  const GridRect& GetCaptionRect() const { return m_rcCaption; }

 private:
  GridRect m_rcCaption;
  ClickFunction m_onClick;
  unsigned m_nBitmapId = 0;
};
