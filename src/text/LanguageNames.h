#pragma once
// Names of languages: the 13 UI languages (indices 0..12, in UI language
// order) and further voice-prompt languages (13 Danish .. 21 Slovene). Files
// and the update server store a language by its English name.

#include <string>
#include <string_view>

constexpr int kLanguageNameCount = 22;

// Name of language nLanguageName written in nDisplayLanguage (language rule).
// An index outside 0..21 gives the display language's name for English.
std::string GetStrLanguageName(int nLanguageName, int nDisplayLanguage);

// English name of language nLanguageName ("Portuguese" for 18).
std::string GetStrEnglishLanguageName(int nLanguageName);

// Index 0..21 whose English name equals name, ignoring letter case; without
// a match -1, or 0 (English) when bZeroIfUnknown is set.
int FindLanguageIndex(std::string_view name, bool bZeroIfUnknown);

// The English name englishName written in nLanguage; a name not in the table
// comes back unchanged.
std::string TranslateLanguageName(std::string_view englishName, int nLanguage);
