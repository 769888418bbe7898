/*
 * Collects the separate text lists into one table, by language and id, and answers lookups from
 * it. The constructor stores the shared texts first, then passes each language's entries through
 * Check, English before the others; faults are noted in m_problems and do not stop the build. Text
 * falls back to English where a slot is null, while HasText and Missing look at the slot itself.
 * The free lookup and report functions work on the one catalogue that Program builds.
 */
#include "text/TextCatalog.h"

#include <algorithm>

#include "text/lang/LanguageFiles.h"

namespace {

// Indexed by UI language number, so the order must follow the UiLanguage enum.
constexpr const char* kLanguageCodes[kUiLanguageCount] = {"en", "fr", "de", "it", "ja", "ko", "es",
                                                          "nl", "ru", "zh", "fi", "cs", "pl"};

// The fill slots of a text in order ("%s", "%d", "%%"); other "%" are plain.
std::string SlotsOf(const char* text) {
  // "%s of 100%%" gives "%s %%". Order counts as well as number, because arguments fill the slots
  // by position.
  std::string slots;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd' || p[1] == '%')) {
      if (!slots.empty()) slots += ' ';
      slots.append(p, 2);
      // Skips the slot's second character, so "%%s" yields "%%" alone and not "%s" too.
      ++p;
    }
  }
  return slots;
}

long LineBreaksOf(const char* text) { return std::count(text, text + std::char_traits<char>::length(text), '\n'); }

}  // namespace

const char* UiLanguageCode(int nLanguage) { return kLanguageCodes[UiLanguageIndex(nLanguage)]; }

TextCatalog::TextCatalog(TextList shared, const std::array<TextList, kUiLanguageCount>& languages) {
  for (std::size_t n = 0; n < shared.count; ++n) {
    const TextEntry& e = shared.entries[n];
    const auto i = static_cast<std::size_t>(e.id);
    // The range test comes first because it guards m_bShared[i]. Of a repeated id the first text
    // stays.
    if (i >= kTextIdCount || e.text == nullptr || e.text[0] == '\0' || m_bShared[i]) {
      m_problems.push_back(std::string("shared: bad or repeated entry ") + TextIdName(e.id));
      continue;
    }
    m_bShared[i] = true;
    // With a copy in each language's column, Text, HasText and Missing need no special case for
    // shared texts.
    for (auto& column : m_text) column[i] = e.text;
  }
  // English first: the translations are checked against it.
  for (int lang = 0; lang < kUiLanguageCount; ++lang) {
    const TextList& list = languages[static_cast<std::size_t>(lang)];
    for (std::size_t n = 0; n < list.count; ++n) Check(lang, list.entries[n]);
  }
  for (std::size_t i = 0; i < kTextIdCount; ++i) {
    if (m_text[LANG_ENGLISH][i] == nullptr)
      m_problems.push_back(std::string("en: ") + TextIdName(static_cast<TextId>(i)) + " has no text");
  }
}

void TextCatalog::Check(int nLanguage, const TextEntry& entry) {
  const auto i = static_cast<std::size_t>(entry.id);
  // Can be built before the range test, since TextIdName gives "?" for an invalid id.
  const std::string where = std::string(kLanguageCodes[nLanguage]) + ": " + TextIdName(entry.id);
  if (i >= kTextIdCount) {
    m_problems.push_back(std::string(kLanguageCodes[nLanguage]) + ": unknown text id " + std::to_string(i));
    return;
  }
  if (m_bShared[i]) {
    m_problems.push_back(where + " is the same in every language and takes no entry");
    return;
  }
  // A null entry stores nothing, so a real text may follow it; a null entry after a stored text
  // counts as a repeat.
  if (m_text[nLanguage][i] != nullptr) {
    m_problems.push_back(where + " is listed twice");
    return;
  }
  if (entry.text == nullptr) return;  // not translated yet
  // An empty text is not stored, so lookups show the English one.
  if (entry.text[0] == '\0') {
    m_problems.push_back(where + " is empty");
    return;
  }
  if (nLanguage != LANG_ENGLISH) {
    // Null when English lacks the id; the translation is then stored without a comparison.
    const char* english = m_text[LANG_ENGLISH][i];
    // The date pattern is a strftime pattern, not a text with fill slots.
    if (english != nullptr && entry.id != TextId::DateTimeFormat) {
      if (SlotsOf(entry.text) != SlotsOf(english))
        m_problems.push_back(where + " has the slots \"" + SlotsOf(entry.text) + "\" where English has \"" +
                             SlotsOf(english) + "\"");
      if (LineBreaksOf(entry.text) != LineBreaksOf(english))
        m_problems.push_back(where + " has another number of line breaks than English");
    }
  }
  // Also reached after a slot or line break mismatch: the fault is reported, yet the translation
  // is used.
  m_text[nLanguage][i] = entry.text;
}

const char* TextCatalog::Text(TextId id, int nLanguage) const {
  const auto i = static_cast<std::size_t>(id);
  if (i >= kTextIdCount) return "";
  const char* text = m_text[UiLanguageIndex(nLanguage)][i];
  if (text == nullptr) text = m_text[LANG_ENGLISH][i];
  return text != nullptr ? text : "";
}

bool TextCatalog::HasText(TextId id, int nLanguage) const {
  const auto i = static_cast<std::size_t>(id);
  // Unlike in Text, a language outside 0..12 is not read as English but gives false.
  if (i >= kTextIdCount || nLanguage < 0 || nLanguage >= kUiLanguageCount) return false;
  return m_text[nLanguage][i] != nullptr;
}

bool TextCatalog::IsSameInEveryLanguage(TextId id) const {
  const auto i = static_cast<std::size_t>(id);
  return i < kTextIdCount && m_bShared[i];
}

std::vector<MissingTranslation> TextCatalog::Missing() const {
  std::vector<MissingTranslation> missing;
  for (int lang = 0; lang < kUiLanguageCount; ++lang) {
    for (std::size_t i = 0; i < kTextIdCount; ++i) {
      if (m_text[lang][i] == nullptr) missing.push_back({lang, static_cast<TextId>(i)});
    }
  }
  return missing;
}

const TextCatalog& TextCatalog::Program() {
  // The position in this list is the language number, so it must keep the UiLanguage order. A
  // local static is initialized once, even if several threads make the first call.
  static const TextCatalog catalog(TextsSameInEveryLanguage(),
                                   {EnglishTexts(), FrenchTexts(), GermanTexts(), ItalianTexts(), JapaneseTexts(),
                                    KoreanTexts(), SpanishTexts(), DutchTexts(), RussianTexts(), ChineseTexts(),
                                    FinnishTexts(), CzechTexts(), PolishTexts()});
  return catalog;
}

const char* LookupText(TextId id, int nLanguage) { return TextCatalog::Program().Text(id, nLanguage); }

std::vector<MissingTranslation> ListMissingTranslations() { return TextCatalog::Program().Missing(); }

std::string MissingTranslationsReport() {
  const std::vector<MissingTranslation> missing = ListMissingTranslations();
  std::string report;
  for (int lang = 0; lang < kUiLanguageCount; ++lang) {
    std::string names;
    int count = 0;
    for (const MissingTranslation& m : missing) {
      if (m.nLanguage != lang) continue;
      names += count++ == 0 ? "" : ", ";
      names += TextIdName(m.id);
    }
    // A complete language gets no line, so an empty report means that nothing is missing.
    if (count > 0) report += std::string(kLanguageCodes[lang]) + " (" + std::to_string(count) + "): " + names + "\n";
  }
  return report;
}

std::vector<std::string> ListTranslationProblems() { return TextCatalog::Program().Problems(); }
