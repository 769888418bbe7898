/*
 * Checks language names read by index, searched by their English name, and translated from it, for
 * 13 display languages. A name index or display language out of range must give English. The last
 * test then uses these names as the reference for the voice-prompt table.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/LanguageNames.h"
#include "text/TextTables.h"

TEST(LanguageNames, EnglishNamesAndOutOfRangeIndices) {
  const char* english[] = {"English", "French",  "German",  "Italian",   "Japanese",  "Korean",
                           "Spanish", "Dutch",   "Russian", "Chinese",   "Finnish",   "Czech",
                           "Polish",  "Danish",  "Norwegian", "Swedish", "Turkish",   "Hungarian",
                           "Portuguese", "Hebrew", "Greek", "Slovene"};
  // The array above needs an entry for each index below kLanguageNameCount. Display language 13 is
  // one past the last, so it must yield the English names too.
  for (int i = 0; i < kLanguageNameCount; ++i) {
    EXPECT_EQ(GetStrEnglishLanguageName(i), english[i]);
    EXPECT_EQ(GetStrLanguageName(i, 13), english[i]);
  }
  EXPECT_EQ(GetStrLanguageName(22, 0), "English");
  EXPECT_EQ(GetStrLanguageName(-1, 0), "English");
  EXPECT_EQ(GetStrLanguageName(0, 13), "English");
  // Out-of-range index: the display language's name for English.
  EXPECT_EQ(GetStrLanguageName(99, 2), GetStrLanguageName(0, 2));
}

// Each UI language names itself: catches a language file hooked to the wrong index.
TEST(LanguageNames, EachLanguageNamesItselfAndSloveneStays) {
  // The first 13 name indices follow the display language order, so one number serves as both: (2,
  // 2) is German named in German, "Deutsch".
  const char* native[] = {"English", "Français", "Deutsch", "Italiano", "日本語", "한국어", "Español",
                          "Nederlands", "Русский", "中文", "Suomi", "Čeština", "Polski"};
  for (int lang = 0; lang < 13; ++lang) {
    EXPECT_EQ(GetStrLanguageName(lang, lang), native[lang]);
    EXPECT_EQ(GetStrLanguageName(21, lang), "Slovene");
    EXPECT_EQ(TranslateLanguageName("Slovene", lang), "Slovene");
    EXPECT_EQ(TranslateLanguageName("Latin", lang), "Latin");
    EXPECT_EQ(TranslateLanguageName("lAtIn", lang), "lAtIn");
    // Case is ignored, so "gErMaN" finds index 2, while an unknown name comes back in its own
    // spelling.
    EXPECT_EQ(TranslateLanguageName("gErMaN", lang), GetStrLanguageName(2, lang));
    if (lang != 0) {
      EXPECT_NE(GetStrLanguageName(18, lang), GetStrLanguageName(18, 0)) << lang;
    }
    for (int i = 0; i < kLanguageNameCount; ++i) EXPECT_FALSE(GetStrLanguageName(i, lang).empty());
  }
}

TEST(LanguageNames, FindLanguageIndex) {
  struct Case { const char* name; int clear; int set; };
  // Only a whole English name matches; "Deutsch" or a trailing space does not. The flag picks the
  // result for no match: -1 when false, 0 when true.
  const Case cases[] = {
      {"English", 0, 0},       {"ENGLISH", 0, 0},   {"Slovene", 21, 21}, {"sLoVeNe", 21, 21},
      {"Portuguese", 18, 18},  {"German", 2, 2},    {"polish", 12, 12},  {"Greek", 20, 20},
      {"European Portuguese", -1, 0}, {"", -1, 0}, {"Latin", -1, 0},     {"Deutsch", -1, 0},
      {"English ", -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindLanguageIndex(c.name, false), c.clear) << c.name;
    EXPECT_EQ(FindLanguageIndex(c.name, true), c.set) << c.name;
  }
}

// The voice-prompt table names the same languages as the language names, in
// the device's own order; both must agree in every display language.
TEST(LanguageNames, VoicePromptLanguagesAgreeWithLanguageNames) {
  // Gives the language-name index for each column: column 2 maps to 6, Spanish. The -1 marks a
  // column with no counterpart, which the loop skips.
  const int nameOfColumn[23] = {0, 1, 6, 3, 2, 7, 8, 9, 5, 4, 10, 11, -1, 13, 14, 15, 12, 16, 17, 18, 19, 20, 21};
  for (int lang = 0; lang < 13; ++lang) {
    for (int col = 0; col < 23; ++col) {
      if (nameOfColumn[col] < 0 || (lang == 0 && col == 19)) continue;  // English "European Portuguese"
      EXPECT_EQ(g_strVoicePromptLanguages.At(lang, col), GetStrLanguageName(nameOfColumn[col], lang))
          << "column " << col << " in " << lang;
    }
  }
}
