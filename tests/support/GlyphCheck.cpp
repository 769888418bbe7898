/*
 * Gathers the texts of the controls under a widget, each with its control's font, lays every one
 * out with Qt and counts the glyphs that came out as index 0. ExpectAllGlyphs turns the findings
 * into test failures that let the test go on, and saves a picture whether or not there were any.
 */
#include "support/GlyphCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QGlyphRun>
#include <QTextLayout>

#include <vector>

namespace testsupport {
namespace {

struct VisibleText {
  QString text;
  QFont font;
  QString where;
};

std::vector<VisibleText> VisibleTexts(QWidget* root) {
  std::vector<VisibleText> texts;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    // Visibility is asked relative to root, so a window not yet shown can be checked too; controls
    // hidden within it, such as those of a tab page not in front, are left out.
    if (w != root && !w->isVisibleTo(root)) continue;
    const QString where = QString::fromLatin1(w->metaObject()->className()) + " " + w->objectName();
    auto add = [&](const QString& t) {
      if (!t.trimmed().isEmpty()) texts.push_back({t, w->font(), where});
    };
    if (auto* label = qobject_cast<QLabel*>(w)) add(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) add(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(w)) add(group->title());
    if (auto* list = qobject_cast<QListWidget*>(w)) {
      for (int i = 0; i < list->count(); ++i) add(list->item(i)->text());
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // All entries are taken, not just the current one, since a user can open the list and see
      // them.
      for (int i = 0; i < combo->count(); ++i) add(combo->itemText(i));
    }
    add(w->toolTip());
  }
  return texts;
}

}  // namespace

int MissingGlyphs(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  // Glyph runs come from the laid-out lines. Without this loop there would be none, and every text
  // would pass with 0 missing.
  while (layout.createLine().isValid()) {
  }
  layout.endLayout();
  int missing = 0;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (quint32 index : run.glyphIndexes()) missing += index == 0 ? 1 : 0;
  }
  return missing;
}

std::vector<TextWithoutGlyphs> FindTextsWithoutGlyphs(QWidget* root) {
  std::vector<TextWithoutGlyphs> found;
  for (const VisibleText& t : VisibleTexts(root)) {
    const int nMissing = MissingGlyphs(t.text, t.font);
    if (nMissing > 0) found.push_back({t.where.toStdString(), t.text.toStdString(), nMissing});
  }
  return found;
}

void ExpectAllGlyphs(QWidget* root, const QString& picture, const QString& folder) {
  // A guard against an empty pass: if hardly any text were gathered, the loop below would find
  // nothing to complain about.
  EXPECT_GE(VisibleTexts(root).size(), 3u) << picture.toStdString();
  for (const TextWithoutGlyphs& t : FindTextsWithoutGlyphs(root)) {
    ADD_FAILURE() << picture.toStdString() << ": " << t.where << " \"" << t.text << "\" lacks " << t.nMissing
                  << " glyphs";
  }
  // Saving does not create folders, so the path is made first.
  QDir().mkpath(folder);
  EXPECT_TRUE(root->grab().save(folder + "/" + picture + ".png"));
}

}  // namespace testsupport
