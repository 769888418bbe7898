/*
 * Finds language names by index or by English name in the program's catalogue, using the
 * consecutive LanguageName ids; TranslateLanguageName chains the search and the lookup.
 */
#include "text/LanguageNames.h"

#include "text/TextCatalog.h"

namespace {

// An index is added to LanguageName_0, so these ids must span exactly 0..21.
static_assert(static_cast<int>(TextId::LanguageName_21) - static_cast<int>(TextId::LanguageName_0) ==
              kLanguageNameCount - 1);

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded; other bytes must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string GetStrLanguageName(int nLanguageName, int nDisplayLanguage) {
  if (nLanguageName < 0 || nLanguageName >= kLanguageNameCount) nLanguageName = 0;
  return LookupText(NextTextId(TextId::LanguageName_0, nLanguageName), nDisplayLanguage);
}

std::string GetStrEnglishLanguageName(int nLanguageName) { return GetStrLanguageName(nLanguageName, 0); }

int FindLanguageIndex(std::string_view name, bool bZeroIfUnknown) {
  for (int i = 0; i < kLanguageNameCount; ++i) {
    if (EqualIgnoringCase(LookupText(NextTextId(TextId::LanguageName_0, i), 0), name)) return i;
  }
  return bZeroIfUnknown ? 0 : -1;
}

std::string TranslateLanguageName(std::string_view englishName, int nLanguage) {
  // Passing false keeps an unknown name (-1) apart from English (0).
  const int index = FindLanguageIndex(englishName, false);
  if (index < 0) return std::string(englishName);
  return GetStrLanguageName(index, nLanguage);
}
