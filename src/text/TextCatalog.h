#pragma once
// The program's texts in the 13 UI languages, keyed by text id.
//
// Each language keeps its texts in a file of its own (text/lang/<code>.cpp)
// as a list of (id, text) entries. A few texts are the same in every language
// (product names, trade marks) and are listed once, beside the English. A
// language's entry that is missing or null falls back to the English text, so
// a lookup never yields an empty string; ListMissingTranslations() tells what
// is still to be translated.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "text/Language.h"
#include "text/TextIds.h"

// One text of one language; text null: not translated yet.
struct TextEntry {
  TextId id;
  const char* text;
};

struct TextList {
  const TextEntry* entries = nullptr;
  std::size_t count = 0;
};

struct MissingTranslation {
  int nLanguage;
  TextId id;
};

class TextCatalog {
 public:
  // shared: texts that are the same in every language. languages[i]: the
  // texts of UI language i; languages[0] (English) is the fallback of all.
  TextCatalog(TextList shared, const std::array<TextList, kUiLanguageCount>& languages);

  // The text of id in nLanguage (by the language rule), else the English
  // text. "" only for an invalid id or an id without any text.
  const char* Text(TextId id, int nLanguage) const;

  // True when nLanguage (0..12) has a text of its own for id, or id is the
  // same in every language.
  bool HasText(TextId id, int nLanguage) const;
  bool IsSameInEveryLanguage(TextId id) const;

  // Every (language, id) without a text of its own, language by language.
  std::vector<MissingTranslation> Missing() const;

  // Faults in the lists: unknown or repeated ids, empty texts, a translation
  // of a text that is the same everywhere, English missing, or a translation
  // whose "%s"/"%d"/"%%" slots or line breaks differ from the English text.
  const std::vector<std::string>& Problems() const { return m_problems; }

  // The catalogue of the program, built from text/lang/*.cpp on first use.
  static const TextCatalog& Program();

 private:
  void Check(int nLanguage, const TextEntry& entry);

  std::array<std::array<const char*, kTextIdCount>, kUiLanguageCount> m_text{};
  std::array<bool, kTextIdCount> m_bShared{};
  std::vector<std::string> m_problems;
};

// Text of id in nLanguage from the program's catalogue.
const char* LookupText(TextId id, int nLanguage);

// What the program's catalogue still lacks, and a readable report of it
// ("fr (180): SendEmail, Cancel, ..."), one line per language.
std::vector<MissingTranslation> ListMissingTranslations();
std::string MissingTranslationsReport();

// Faults in the program's text lists (see TextCatalog::Problems).
std::vector<std::string> ListTranslationProblems();

// Short code of a UI language ("en", "fr", ... "pl"), by the language rule.
const char* UiLanguageCode(int nLanguage);
