#pragma once
// Finds the texts of the setting grids of a window that their cells cut or
// cannot show. A grid paints its cells itself, so the widget walk of
// CaptionFit cannot see them: here every cell of every row (scrolled into
// view or not) draws itself through the grid's own drawing onto a recorder,
// and each text is measured against the rectangle it is drawn in, with the
// font the grid draws it in. A choice cell is measured with every one of
// its options, since any of them may become the value it shows.

#include <string>
#include <vector>

#include "support/CaptionFit.h"

class QWidget;
class CConfigListCtrl;
class QFont;

namespace testsupport {

// Every text of the visible grids of root's window that does not fit its
// cell, or holds a character without a glyph (nNeeded = missing glyphs,
// nRoom = 0), and the row a grid's end cuts (a grid shows whole rows).
std::vector<OverflowingText> FindClippedGridTexts(QWidget* root);

// The same for one grid drawn with listFont (the font of the widget that
// shows it); where names it in the results.
std::vector<OverflowingText> FindClippedGridTexts(CConfigListCtrl& grid, const QFont& listFont,
                                                  const std::string& where);

}  // namespace testsupport
