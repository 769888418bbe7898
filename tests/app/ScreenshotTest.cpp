// The main window, the language chooser and the About box in English,
// Japanese, Russian and Polish: every visible text has a glyph for each of
// its characters (a missing one is glyph index 0). The pictures are saved in
// the build folder for a look; the English main window is the screenshot of
// the software-catalogue description (data/screenshots).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTextLayout>
#include <QTimer>

#include "app/AboutDlg.h"
#include "app/DialogLanguageManager.h"
#include "support/DialogFixture.h"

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
    add(w->toolTip());
  }
  return texts;
}

// Characters of text that no font of the fallback chain can show.
int MissingGlyphs(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  while (layout.createLine().isValid()) {
  }
  layout.endLayout();
  int missing = 0;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (quint32 index : run.glyphIndexes()) missing += index == 0 ? 1 : 0;
  }
  return missing;
}

void ExpectAllGlyphs(QWidget* root, const QString& picture) {
  const std::vector<VisibleText> texts = VisibleTexts(root);
  EXPECT_GE(texts.size(), 3u) << picture.toStdString();
  for (const VisibleText& t : texts) {
    EXPECT_EQ(MissingGlyphs(t.text, t.font), 0)
        << picture.toStdString() << ": " << t.where.toStdString() << " \"" << t.text.toStdString() << "\"";
  }
  QDir().mkpath(ODM_SCREENSHOT_DIR);
  EXPECT_TRUE(root->grab().save(QString(ODM_SCREENSHOT_DIR) + "/" + picture + ".png"));
}

class Screenshot : public ::testing::TestWithParam<std::pair<int, const char*>> {};

TEST_P(Screenshot, EveryVisibleTextHasItsGlyphs) {
  const auto [nLanguage, code] = GetParam();
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  dlg.SetLanguage(nLanguage, 1);
  dlg.SetToolTips();
  dlg.show();
  ExpectAllGlyphs(&dlg, QString("main-window-") + code);

  // The chooser opened on the language, and the About box.
  CDialogLanguageManager chooser(&dlg);
  chooser.m_nSelectedLanguage = nLanguage;
  QTimer::singleShot(0, &chooser, [&] {
    ExpectAllGlyphs(&chooser, QString("language-chooser-") + code);
    chooser.reject();
  });
  chooser.exec();
  CAboutDlg about(&dlg);
  about.show();
  ExpectAllGlyphs(&about, QString("about-") + code);
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshot,
                         ::testing::Values(std::pair{0, "en"}, std::pair{4, "ja"}, std::pair{8, "ru"}, std::pair{12, "pl"}),
                         [](const auto& info) { return std::string(info.param.second); });

}  // namespace
