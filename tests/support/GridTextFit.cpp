/*
 * Has the cells of a grid draw themselves onto a painter that only records, then measures each
 * recorded text against the rectangle it was given. The overload for one grid walks its rows and
 * columns; the one for a widget finds the views under it, runs the first on each and adds the row
 * cut by the lower end. CheckText judges width, height and glyphs for both. In the results the
 * last value is true for a lack of height and false otherwise.
 */
#include "support/GridTextFit.h"

#include <QFontMetrics>
#include <QWidget>

#include "grid/CellDropDown.h"
#include "grid/ConfigListCtrl.h"
#include "grid/ui/ConfigListView.h"
#include "grid/ui/GridPainter.h"
#include "support/GlyphCheck.h"

namespace testsupport {

namespace {

// A drawing surface that only keeps the texts drawn on it, and measures as
// the grid's painter does.
class TextRecorder final : public IGridPainter {
 public:
  struct Text {
    GridRect rect;
    std::string text;
    unsigned flags = 0;
    GridFont font = GridFont::List;
  };

  // The cell font is derived by CQtGridPainter from the list font, so both must come from the font
  // of the view that shows the grid, or the widths measured here mean nothing.
  explicit TextRecorder(const QFont& listFont) : m_list(listFont), m_cell(CQtGridPainter::CellFont(listFont)) {}

  const QFont& Font(GridFont font) const { return font == GridFont::Cell ? m_cell : m_list; }

  void DrawText(const GridRect& r, std::string_view text, unsigned flags, GridColor, GridFont font) override {
    // The text is copied because a string_view need not outlive the call, while the records are
    // read after the drawing has ended.
    m_texts.push_back({r, std::string(text), flags, font});
  }
  int TextWidth(std::string_view text, GridFont font) override {
    return QFontMetrics(Font(font)).horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
  }
  void FillRect(const GridRect&, GridColor) override {}
  void DrawOutline(const GridRect&, GridColor) override {}
  void DrawBox(const GridRect&, GridColor, GridColor) override {}
  void DrawEdge(const GridRect&, GridEdge) override {}
  void DrawCheckImage(int, int, int) override {}
  void DrawDropButton(const GridRect&, DropButtonState) override {}
  void DrawBitmap(unsigned, int, int) override {}

  std::vector<Text> m_texts;

 private:
  QFont m_list;
  QFont m_cell;
};

// The problems of one drawn text.
void CheckText(const TextRecorder& recorder, const TextRecorder::Text& t, const std::string& where,
               std::vector<OverflowingText>& found) {
  // An empty text shows nothing, so a rectangle too low for a line is no fault here.
  if (t.text.empty()) return;
  const QFont& font = recorder.Font(t.font);
  const QFontMetrics fm(font);
  const QString text = QString::fromStdString(t.text);
  // With GT_SINGLELINE a line break does not start a new line, so the text is measured whole;
  // otherwise each line has to fit the width by itself.
  const bool bSingleLine = (t.flags & GT_SINGLELINE) != 0 || !text.contains('\n');
  const QStringList lines = bSingleLine ? QStringList{text} : text.split('\n');
  for (const QString& line : lines) {
    const int nNeeded = fm.horizontalAdvance(line);
    if (nNeeded > t.rect.Width()) found.push_back({where, line.toStdString(), nNeeded, t.rect.Width(), false});
  }
  // The first line takes the font's height and each further one the line spacing: three lines at
  // height 15 and spacing 17 need 15 + 2 * 17 = 49. A text exactly as high as its rectangle fits.
  const int nHeight = fm.height() + int(lines.size() - 1) * fm.lineSpacing();
  if (nHeight > t.rect.Height()) found.push_back({where, t.text, nHeight, t.rect.Height(), true});
  const int nMissing = MissingGlyphs(text, font);
  if (nMissing > 0) found.push_back({where + " (characters without a glyph)", t.text, nMissing, 0, false});
}

}  // namespace

std::vector<OverflowingText> FindClippedGridTexts(CConfigListCtrl& grid, const QFont& listFont,
                                                  const std::string& where) {
  std::vector<OverflowingText> found;
  for (int nRow = 0; nRow < grid.GetItemCount(); ++nRow) {
    // The row's real state is handed on, so a selected or focused row is measured as it is drawn
    // in that state.
    const unsigned nState = grid.GetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED);
    for (int nCol = 0; nCol < grid.GetColumnCount(); ++nCol) {
      GridRect rc;
      if (!grid.GetSubItemRect(nRow, nCol, &rc)) continue;
      // A fresh recorder for each cell, so that its texts are reported under the right row and
      // column.
      TextRecorder recorder(listFont);
      CCellCtrl* pCell = grid.GetCell(nRow, nCol);
      if (pCell == nullptr) {
        grid.DrawPlainCell(recorder, nRow, nCol, rc, nState);
      } else {
        pCell->Draw(recorder, rc, nState);
        // Every option in the place of the value.
        auto* pCombo = dynamic_cast<CCellComboBox*>(pCell);
        // The first text drawn is taken as the value, and its rectangle as the room for each
        // option. A choice cell that drew no text gives no such rectangle, and its options are not
        // measured.
        if (pCombo != nullptr && !recorder.m_texts.empty()) {
          // A copy, not a reference: the record it comes from is gone after the clear below.
          const GridRect valueRect = recorder.m_texts.front().rect;
          recorder.m_texts.clear();
          for (const std::string& option : pCombo->GetOptions()) {
            pCombo->DrawItemText(recorder, valueRect, option, false, false);
          }
        }
      }
      const std::string cell = where + " row " + std::to_string(nRow + 1) + " column " + std::to_string(nCol + 1);
      for (const TextRecorder::Text& t : recorder.m_texts) CheckText(recorder, t, cell, found);
    }
  }
  return found;
}

std::vector<OverflowingText> FindClippedGridTexts(QWidget* root) {
  std::vector<OverflowingText> found;
  QList<CConfigListView*> views = root->findChildren<CConfigListView*>();
  // findChildren leaves out root itself, which may be a grid view too.
  if (auto* self = qobject_cast<CConfigListView*>(root)) views.prepend(self);
  for (CConfigListView* view : views) {
    // A dialog can be a child of root and still be a window of its own; its grids are not part of
    // this one.
    if (view->window() != root->window() || !view->isVisibleTo(root)) continue;
    const std::string where = "grid " + view->objectName().toStdString();
    std::vector<OverflowingText> texts = FindClippedGridTexts(view->Grid(), view->font(), where);
    found.insert(found.end(), texts.begin(), texts.end());
    // The grid shows whole rows: a row whose text (drawn at the foot of the
    // row) the grid's end cuts is a cut text.
    const CConfigListCtrl& grid = view->Grid();
    const int nRowHeight = grid.GetRowHeight();
    const int nHeight = grid.GetClientRect().Height();
    // The first row not wholly shown. With top row 2, height 106 and row height 20 it is 2 + 5 =
    // 7, of which 6 pixels show.
    const int nCut = grid.GetTopIndex() + nHeight / nRowHeight;
    // Where the text starts within a row: at row height 20 and font height 15, 5 pixels down. A
    // row showing 5 pixels or fewer has only its blank top in view and is not reported; one
    // showing 6 is, with 20 needed and 6 there.
    const int nTextTop = nRowHeight - QFontMetrics(view->font()).height();
    if (nHeight % nRowHeight > nTextTop && nCut < grid.GetItemCount()) {
      std::string text;
      // The first column with a text stands for the row. A cut row with no text at all is still
      // reported, with an empty one.
      for (int nCol = 0; nCol < grid.GetColumnCount() && text.empty(); ++nCol) text = grid.GetItemText(nCut, nCol);
      found.push_back({where + " row " + std::to_string(nCut + 1) + ", cut by the end of the grid", text, nRowHeight,
                       nHeight % nRowHeight, true});
    }
  }
  return found;
}

}  // namespace testsupport
