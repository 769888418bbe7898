#pragma once
// Paints grid cells and pop-up lists with a QPainter: the colours of the
// widget's palette, the grid's font and the bold 12-pixel cell font, classic
// 3-D edges, the check marks and the help button's information sign.

#include <QFont>
#include <QPalette>

#include "grid/GridTypes.h"

class QPainter;
class QPixmap;

// The picture of a bitmap id as the cells draw it (kBitmapHelpButton: the
// 16 x 16 help sign); a null picture for an unknown id.
QPixmap GridBitmap(unsigned nBitmapId);

class CQtGridPainter : public IGridPainter {
 public:
  CQtGridPainter(QPainter& painter, const QPalette& palette, const QFont& listFont);

  // The bold 12-pixel font of cells and pop-up lists, in the family of base.
  static QFont CellFont(const QFont& base);

  void FillRect(const GridRect& r, GridColor color) override;
  void DrawText(const GridRect& r, std::string_view text, unsigned flags, GridColor color, GridFont font) override;
  int TextWidth(std::string_view text, GridFont font) override;
  void DrawOutline(const GridRect& r, GridColor pen) override;
  void DrawBox(const GridRect& r, GridColor fill, GridColor pen) override;
  void DrawEdge(const GridRect& r, GridEdge edge) override;
  void DrawCheckImage(int nIndex, int x, int y) override;
  void DrawDropButton(const GridRect& r, DropButtonState state) override;
  void DrawBitmap(unsigned nBitmapId, int x, int y) override;

  QColor Color(GridColor color) const;

 private:
  const QFont& Font(GridFont font) const { return font == GridFont::Cell ? m_cellFont : m_listFont; }

  QPainter& m_painter;
  QPalette m_palette;
  QFont m_listFont;
  QFont m_cellFont;
};
