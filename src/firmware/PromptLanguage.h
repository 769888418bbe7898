#pragma once
// The voice-prompt language a firmware update tells the device. Three
// numberings meet here:
//   A  the UI language index (0 English, 1 French, 2 German, ...), which the
//      two-letter code of a package file name gives;
//   B  the device's number for HIDCMD_SET_PROMPT_LANGUAGE: 0 English,
//      1 French, 2 Spanish, 3 Italian, 4 German, 5 Korean, 6 Japanese,
//      7 Dutch, 8 Russian, 9 Chinese, 10 Finnish;
//   C  the number in the configuration words, in the order of the device's
//      voice-prompt language list: 0 English, 1 French, 2 Spanish, 3 Italian,
//      4 German, 5 Dutch, 6 Russian, 7 Chinese, 8 Korean, 9 Japanese,
//      10 Finnish, 11 Czech; the Ex map numbers a second group from 1:
//      1 Danish, 2 Norwegian, 3 Swedish, 4 Polish, 5 Turkish, 6 Hungarian,
//      7 Portuguese, 8 Hebrew, 9 Greek.
// Every comparison is exact and case-sensitive; whatever is not listed is 0.

#include <string>
#include <string_view>

// Two-letter code of a package file name to numbering A: "fr" 1, "de" 2,
// "it" 3, "jp" 4, "kr" 5, "es" 6, "dc" 7, "rs" 8, "cn" 9, "fn" 10.
int GetPromptLanguageIdByCode(std::string_view code);

// Numbering A to numbering B (0, negative and anything above 10 give 0).
int GetPromptLanguageId(int nLanguage);

// English language name to numbering C ("English" and unknown names 0).
int GetPromptLanguageIdByName(std::string_view name);

// As GetPromptLanguageIdByName, then "Czech" 11 and the second group.
int GetPromptLanguageIdByNameEx(std::string_view name);

// Numbering A of the language a package's file name carries: the name after
// the last '/', with every trailing '.', 'i', 'm' and 'g' trimmed (a trim by
// those letters, not the removal of ".img"); when its last three characters
// hold a '-' (else a '_'), the code after the last one. 0 without either.
int PromptLanguageOfPackage(const std::string& packagePath);
