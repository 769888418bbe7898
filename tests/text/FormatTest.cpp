#include <gtest/gtest.h>

#include "text/Format.h"

TEST(FormatText, FillsSlotsAndKeepsStrayPercent) {
  struct Case { const char* pattern; std::initializer_list<std::string_view> args; const char* expected; };
  const Case cases[] = {
      {"%s. %s", {"Update", "Try again"}, "Update. Try again"},
      {"%s. %s[7][50]", {"A", "B"}, "A. B[7][50]"},
      {"v%d.%d", {"1", "2"}, "v1.2"},
      {"100%% done", {}, "100% done"},
      {"50% of %s", {"it"}, "50% of it"},
      {"%s and %s", {"one"}, "one and "},
      {"%s", {"a", "b"}, "a"},
      {"trailing %", {}, "trailing %"},
      {"%n%x%p", {"x"}, "%n%x%p"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatText(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(FormatText, ArgumentsAreNeverInterpreted) {
  EXPECT_EQ(FormatText("Name: %s", {"%s%s%n%%"}), "Name: %s%s%n%%");
}
