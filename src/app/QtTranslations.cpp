/*
 * Keeps at most one Qt translator installed and remembers the language last asked for, even when
 * its texts could not be loaded.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "text/Language.h"

namespace {

// Qt's name of each UI language's translation, in UI language order.
constexpr const char* kQtLanguage[kUiLanguageCount] = {"en", "fr", "de", "it", "ja",    "ko", "es",
                                                       "nl", "ru", "zh_CN", "fi", "cs", "pl"};

std::unique_ptr<QTranslator>& Installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

int g_nLanguage = LANG_ENGLISH;

}  // namespace

int QtTranslationsLanguage() { return g_nLanguage; }

bool InstallQtTranslations(int nLanguage) {
  std::unique_ptr<QTranslator>& installed = Installed();
  if (installed) {
    // Taken out of the application first, as reset deletes it.
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  const int l = UiLanguageIndex(nLanguage);
  g_nLanguage = l;
  if (l == LANG_ENGLISH) return false;
  auto translator = std::make_unique<QTranslator>();
  // Index 2, for example, loads qtbase_de from Qt's translations folder. On failure the new
  // translator is dropped and none stays installed.
  if (!translator->load(QStringLiteral("qtbase_") + QString::fromLatin1(kQtLanguage[l]),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  // Moving the pointer keeps the translator's address, which the application now holds.
  installed = std::move(translator);
  return true;
}
