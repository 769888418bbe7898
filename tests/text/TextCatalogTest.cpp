/*
 * Tests the text catalogue twice over: first with small hand-made lists, then with the program's
 * own texts. The SmallCatalog tests change the entry vectors, call Build and compare lookups,
 * missing translations and reported problems with what was put in. The ProgramTexts tests run the
 * same kinds of check on the real lists, so a bad or absent translation fails the test run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "text/TextCatalog.h"

namespace {

using enum TextId;

bool Mentions(const std::vector<std::string>& problems, const std::string& part) {
  return std::any_of(problems.begin(), problems.end(),
                     [&](const std::string& p) { return p.find(part) != std::string::npos; });
}

// Every id needs English; a tiny catalogue gives every id the same English
// text except the few the test looks at.
struct SmallCatalog {
  std::vector<TextEntry> english;
  // ProductName lives only in the shared list, so the constructor leaves it out of the English
  // one.
  std::vector<TextEntry> shared = {{ProductName, "Orvalis Device Manager"}};
  std::array<std::vector<TextEntry>, kUiLanguageCount> others;

  SmallCatalog() {
    for (std::size_t i = 0; i < kTextIdCount; ++i) {
      const auto id = static_cast<TextId>(i);
      if (id == ProductName) continue;
      english.push_back({id, "text"});
    }
    Set(Next, "NEXT");
    Set(SaveChanges, "Would you like to save %s changes?");
    // Two line breaks, for a translation with a different number to be reported against.
    Set(DeviceNotSame, "a\nb\n");
  }
  // Overwrites an existing English entry; an id without one is silently left alone.
  void Set(TextId id, const char* text) {
    for (TextEntry& e : english)
      if (e.id == id) e.text = text;
  }
  // The lists hold pointers into this object's vectors, so each test keeps its SmallCatalog alive
  // beside the catalogue and makes its changes before this call.
  TextCatalog Build() const {
    std::array<TextList, kUiLanguageCount> lists{};
    lists[0] = {english.data(), english.size()};
    for (int l = 1; l < kUiLanguageCount; ++l) lists[l] = {others[l].data(), others[l].size()};
    return TextCatalog({shared.data(), shared.size()}, lists);
  }
};

}  // namespace

TEST(TextCatalog, MissingEntriesFallBackToEnglishAndAreListed) {
  SmallCatalog s;
  s.others[LANG_FRENCH] = {{Next, "SUIVANT"}, {Back, nullptr}};
  const TextCatalog c = s.Build();
  // A null text, like French Back, only counts as missing; it is not a problem, whereas an empty
  // string is one, as the next test shows.
  EXPECT_TRUE(c.Problems().empty());

  EXPECT_STREQ(c.Text(Next, LANG_FRENCH), "SUIVANT");
  EXPECT_STREQ(c.Text(Next, LANG_GERMAN), "NEXT");   // absent entry
  EXPECT_STREQ(c.Text(Back, LANG_FRENCH), "text");   // null entry
  EXPECT_STREQ(c.Text(Next, 13), "NEXT");
  EXPECT_STREQ(c.Text(ProductName, LANG_POLISH), "Orvalis Device Manager");
  // The id one past the last has no English to fall back to, so the result is an empty string.
  EXPECT_STREQ(c.Text(static_cast<TextId>(kTextIdCount), 0), "");

  EXPECT_TRUE(c.HasText(Next, LANG_FRENCH));
  EXPECT_FALSE(c.HasText(Back, LANG_FRENCH));
  EXPECT_TRUE(c.HasText(ProductName, LANG_KOREAN));

  const std::vector<MissingTranslation> missing = c.Missing();
  auto has = [&](int lang, TextId id) {
    return std::any_of(missing.begin(), missing.end(),
                       [&](const MissingTranslation& m) { return m.nLanguage == lang && m.id == id; });
  };
  EXPECT_FALSE(has(LANG_FRENCH, Next));
  EXPECT_TRUE(has(LANG_FRENCH, Back));
  EXPECT_TRUE(has(LANG_GERMAN, Next));
  EXPECT_FALSE(has(LANG_GERMAN, ProductName));  // the same in every language
  EXPECT_FALSE(has(LANG_ENGLISH, Next));
  // Every language but English lacks every translatable text but one (French Next).
  EXPECT_EQ(missing.size(), 12 * (kTextIdCount - 1) - 1);
}

TEST(TextCatalog, ReportsFaultsOfTheLists) {
  SmallCatalog s;
  // Each fault is found by comparing with the English entry or the shared list. SaveChanges has
  // one %s slot in English and none here; DeviceNotSame has two line breaks in English and none
  // here.
  s.others[LANG_FRENCH] = {
      {Next, "SUIVANT"}, {Next, "ENCORE"},                           // twice
      {SaveChanges, "Enregistrer les modifications ?"},              // slot lost
      {DeviceNotSame, "une seule ligne"},                            // line breaks lost
      {ProductName, "Gestionnaire"},                                 // same everywhere
      {Back, ""},                                                    // empty
      {static_cast<TextId>(kTextIdCount + 5), "?"},                  // unknown id
  };
  s.others[LANG_GERMAN] = {{SaveChanges, "Save %s %s"}, {Cancel, "100% sicher"}};
  // The constructor gave Yes an entry, so find_if cannot return end(), which erase must not be
  // given.
  s.english.erase(std::find_if(s.english.begin(), s.english.end(), [](const TextEntry& e) { return e.id == Yes; }));
  const TextCatalog c = s.Build();
  const std::vector<std::string>& p = c.Problems();

  EXPECT_TRUE(Mentions(p, "fr: Next is listed twice"));
  EXPECT_TRUE(Mentions(p, "fr: SaveChanges has the slots \"\" where English has \"%s\""));
  EXPECT_TRUE(Mentions(p, "fr: DeviceNotSame has another number of line breaks"));
  EXPECT_TRUE(Mentions(p, "fr: ProductName is the same in every language"));
  EXPECT_TRUE(Mentions(p, "fr: Back is empty"));
  EXPECT_TRUE(Mentions(p, "fr: unknown text id"));
  EXPECT_TRUE(Mentions(p, "de: SaveChanges has the slots \"%s %s\""));
  EXPECT_FALSE(Mentions(p, "de: Cancel"));  // a plain "%" is no slot
  EXPECT_TRUE(Mentions(p, "en: Yes has no text"));
  // Six French faults, one German and one English. The exact count also proves that texts merely
  // absent from a language are not reported as problems.
  EXPECT_EQ(p.size(), 8u);
  // The first of a repeated entry counts; faulty entries never replace English.
  EXPECT_STREQ(c.Text(Next, LANG_FRENCH), "SUIVANT");
  EXPECT_STREQ(c.Text(Back, LANG_FRENCH), "text");
  EXPECT_STREQ(c.Text(ProductName, LANG_FRENCH), "Orvalis Device Manager");
}

TEST(ProgramTexts, ListsAreSoundAndEveryTextExistsInEveryLanguage) {
  const std::vector<std::string> problems = ListTranslationProblems();
  for (const std::string& p : problems) ADD_FAILURE() << p;

  for (std::size_t i = 0; i < kTextIdCount; ++i) {
    const auto id = static_cast<TextId>(i);
    // Stops at the first id without English, because the lookups below rely on that fallback.
    ASSERT_TRUE(TextCatalog::Program().HasText(id, LANG_ENGLISH)) << TextIdName(id);
    // Includes -1 and 13, just outside the valid range on either side. A fallback to English
    // passes here, so this does not prove that a translation exists.
    for (int lang : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
      EXPECT_STRNE(LookupText(id, lang), "") << TextIdName(id) << " in " << lang;
    }
  }
}

// Passes whether or not texts are missing: it checks that the list, HasText and the report agree.
// The next test is the one that demands an empty list.
TEST(ProgramTexts, MissingTranslationsAreListedPerLanguage) {
  const std::vector<MissingTranslation> missing = ListMissingTranslations();
  const std::string report = MissingTranslationsReport();
  for (const MissingTranslation& m : missing) {
    EXPECT_NE(m.nLanguage, LANG_ENGLISH) << TextIdName(m.id);
    EXPECT_FALSE(TextCatalog::Program().HasText(m.id, m.nLanguage));
    // The report must contain the language code followed by " (", for example "fr (".
    EXPECT_NE(report.find(std::string(UiLanguageCode(m.nLanguage)) + " ("), std::string::npos);
    EXPECT_NE(report.find(TextIdName(m.id)), std::string::npos);
  }
  // Prints the report for translators without failing the test.
  if (!missing.empty()) std::printf("Texts still to translate:\n%s", report.c_str());
}

TEST(ProgramTexts, EveryLanguageHasEveryTranslatableText) {
  // Texts the same in every language have no entry of their own; everything
  // else must exist in all twelve other languages.
  EXPECT_TRUE(ListMissingTranslations().empty()) << MissingTranslationsReport();
}

// Codes follow the language index, and an index out of range gives "en", just as texts fall back
// to English.
TEST(ProgramTexts, LanguageCodesFollowTheLanguageRule) {
  EXPECT_STREQ(UiLanguageCode(0), "en");
  EXPECT_STREQ(UiLanguageCode(1), "fr");
  EXPECT_STREQ(UiLanguageCode(9), "zh");
  EXPECT_STREQ(UiLanguageCode(12), "pl");
  EXPECT_STREQ(UiLanguageCode(13), "en");
  EXPECT_STREQ(UiLanguageCode(-4), "en");
}
