/*
 * Picks a text from a translation row, falling back to English and then to "".
 */
#include "text/Language.h"

const char* PickText(const TextRow& row, int nLanguage) {
  const char* text = row[UiLanguageIndex(nLanguage)];
  if (text == nullptr) text = row[LANG_ENGLISH];
  return text != nullptr ? text : "";
}

bool HasTranslation(const TextRow& row, int nLanguage) {
  return row[UiLanguageIndex(nLanguage)] != nullptr;
}
