#pragma once
// UI language index and the rule every text lookup follows.
//
// 0 English, 1 French, 2 German, 3 Italian, 4 Japanese, 5 Korean, 6 Spanish,
// 7 Dutch, 8 Russian, 9 Chinese (simplified), 10 Finnish, 11 Czech, 12 Polish.
// Every other value, negative included, selects English.

#include <array>
#include <string>

constexpr int kUiLanguageCount = 13;

enum UiLanguage : int {
  LANG_ENGLISH = 0,
  LANG_FRENCH = 1,
  LANG_GERMAN = 2,
  LANG_ITALIAN = 3,
  LANG_JAPANESE = 4,
  LANG_KOREAN = 5,
  LANG_SPANISH = 6,
  LANG_DUTCH = 7,
  LANG_RUSSIAN = 8,
  LANG_CHINESE = 9,
  LANG_FINNISH = 10,
  LANG_CZECH = 11,
  LANG_POLISH = 12,
};

// The language a text is taken in: nLanguage when it is 1..12, else 0.
constexpr int UiLanguageIndex(int nLanguage) {
  return (nLanguage >= 1 && nLanguage < kUiLanguageCount) ? nLanguage : LANG_ENGLISH;
}

// One text in the 13 UI languages, in index order. An entry may be null while
// its translation is missing: lookups then fall back to the English entry.
using TextRow = std::array<const char*, kUiLanguageCount>;

// The text of row in nLanguage (by the rule above), English when that
// language's entry is missing. Never fails; a row without English gives "".
const char* PickText(const TextRow& row, int nLanguage);

// Same as PickText, as a new string.
inline std::string GetText(const TextRow& row, int nLanguage) { return PickText(row, nLanguage); }

// True when every one of the 13 entries of row holds a text. Modules that
// keep their own rows check them at compile time with AllRowsComplete.
constexpr bool IsCompleteRow(const TextRow& row) {
  for (const char* text : row) {
    if (text == nullptr || text[0] == '\0') return false;
  }
  return true;
}

template <typename... Rows>
constexpr bool AllRowsComplete(const Rows&... rows) {
  return (IsCompleteRow(rows) && ...);
}

// True when row has its own text in nLanguage (1..12), or nLanguage is English.
bool HasTranslation(const TextRow& row, int nLanguage);
