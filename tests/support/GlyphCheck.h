#pragma once
// Checks that a window shows every character of its visible texts (a missing
// glyph is glyph index 0 in every font of the fallback chain) and saves its
// picture for a look.

#include <QFont>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace testsupport {

// A visible text with characters no font can show.
struct TextWithoutGlyphs {
  std::string where;  // class and object name of the control
  std::string text;
  int nMissing = 0;
};

// Every visible text of root (labels, buttons, group titles, list and combo
// entries, tool tips) that lacks glyphs.
std::vector<TextWithoutGlyphs> FindTextsWithoutGlyphs(QWidget* root);

// Every visible text of root (labels, buttons, group titles, list and combo
// entries, tool tips) has its glyphs; the picture of root is saved as
// "<folder>/<picture>.png".
void ExpectAllGlyphs(QWidget* root, const QString& picture, const QString& folder);

// Characters of text that no font of the fallback chain can show.
int MissingGlyphs(const QString& text, const QFont& font);

}  // namespace testsupport
