// The main window, the language chooser and the About box in English,
// Japanese, Russian and Polish: every visible text has a glyph for each of
// its characters (a missing one is glyph index 0). The pictures are saved in
// the build folder for a look; the English main window is the screenshot of
// the software-catalogue description (data/screenshots).
#include <gtest/gtest.h>

#include <QTimer>

#include "app/AboutDlg.h"
#include "app/DialogLanguageManager.h"
#include "support/DialogFixture.h"
#include "support/GlyphCheck.h"

namespace {

void ExpectAllGlyphs(QWidget* root, const QString& picture) {
  testsupport::ExpectAllGlyphs(root, picture, ODM_SCREENSHOT_DIR);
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
