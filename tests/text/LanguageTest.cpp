/*
 * Pins the fallback rule at its edges: 12 is the last valid language index, and a null text in a
 * row yields the English one.
 */
#include <gtest/gtest.h>

#include "text/Language.h"

TEST(LanguageRule, OutOfRangeIndicesSelectEnglish) {
  struct Case { int in; int out; };
  const Case cases[] = {{0, 0}, {1, 1}, {5, 5}, {12, 12}, {13, 0}, {-1, 0}, {100, 0}, {-2147483647 - 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(UiLanguageIndex(c.in), c.out) << c.in;
}

TEST(LanguageRule, MissingTranslationFallsBackToEnglish) {
  TextRow row{"NEXT", "SUIVANT", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_STREQ(PickText(row, 1), "SUIVANT");
  EXPECT_STREQ(PickText(row, 2), "NEXT");
  EXPECT_STREQ(PickText(row, -1), "NEXT");
  EXPECT_TRUE(HasTranslation(row, 1));
  EXPECT_FALSE(HasTranslation(row, 2));
  // All pointers are null here, so even English is missing; the result must be an empty string,
  // not null.
  TextRow empty{};
  EXPECT_STREQ(PickText(empty, 3), "");
}
