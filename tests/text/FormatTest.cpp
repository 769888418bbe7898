#include <gtest/gtest.h>

#include "text/Format.h"
#include "text/Language.h"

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

// A status line of two texts closes its last sentence with the stop of its
// language, once; step codes stand in the place of that stop.
TEST(JoinSentences, ClosesTheLastSentenceOnceAndLeavesCodesUnstopped) {
  struct Case {
    const char* first;
    const char* second;
    int nLanguage;
    const char* codes;
    const char* expected;
  };
  const Case cases[] = {
      {"Failed to update firmware", "Cannot get status", LANG_ENGLISH, "", "Failed to update firmware. Cannot get status."},
      {"Failed to update firmware", "Cannot get status", LANG_ENGLISH, "[9][8]",
       "Failed to update firmware. Cannot get status[9][8]"},
      {"Failed to recognize device", "Check your SD Card.", LANG_ENGLISH, "", "Failed to recognize device. Check your SD Card."},
      {"A", "Is it there?", LANG_ENGLISH, "", "A. Is it there?"},
      {"Checking the server...", "", LANG_ENGLISH, "", "Checking the server..."},
      {"On updating firmware.", "About to make backup firmware", LANG_ENGLISH, "",
       "On updating firmware. About to make backup firmware."},
      {"Failed to update firmware", "", LANG_ENGLISH, "[8][5]", "Failed to update firmware[8][5]"},
      {"Failed to update firmware", "", LANG_ENGLISH, "", "Failed to update firmware."},
      {"固件更新失败", "无法获取状态", LANG_CHINESE, "", "固件更新失败\u3002无法获取状态\u3002"},
      {"固件更新失败", "无法获取状态", LANG_CHINESE, "[26]", "固件更新失败\u3002无法获取状态[26]"},
      {"更新しています。", "確認しています", LANG_JAPANESE, "", "更新しています。確認しています\u3002"},
      {"デバイスを認識できませんでした", "接続してください。", LANG_JAPANESE, "",
       "デバイスを認識できませんでした\u3002接続してください。"},
      {"Échec", "Réessayez", LANG_FRENCH, "", "Échec. Réessayez."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinSentences(c.first, c.second, c.nLanguage, c.codes), c.expected) << c.first << " | " << c.second;
  }
  EXPECT_EQ(JoinAfterSentence("On updating firmware.", "About to make backup firmware", LANG_ENGLISH),
            "On updating firmware. About to make backup firmware.");
  EXPECT_EQ(EndSentence("Done.", LANG_ENGLISH), "Done.");
  EXPECT_EQ(EndSentence("完了", LANG_JAPANESE), "完了\u3002");
  EXPECT_EQ(EndSentence("完了。", LANG_JAPANESE), "完了。");
}

// A status line with notes below it closes as a sentence does, unless it
// ends in step codes; a line that is closed keeps its own mark.
TEST(CloseLineAboveNotes, ClosesTheLineUnlessItEndsInStepCodes) {
  const struct {
    const char* line;
    int nLanguage;
    const char* expected;
  } cases[] = {
      {"Firmware updated successfully", LANG_ENGLISH, "Firmware updated successfully."},
      {"ファームウェアを更新しました", LANG_JAPANESE, "ファームウェアを更新しました\u3002"},
      {"固件更新成功", LANG_CHINESE, "固件更新成功\u3002"},
      {"Ready for FIRMWARE UPDATE.", LANG_ENGLISH, "Ready for FIRMWARE UPDATE."},
      {"Save the changes?", LANG_ENGLISH, "Save the changes?"},
      {"Failed to update firmware. Cannot get status[9][8]", LANG_ENGLISH,
       "Failed to update firmware. Cannot get status[9][8]"},
      {"Cannot get status [50][c][8]", LANG_ENGLISH, "Cannot get status [50][c][8]"},
      {"固件更新失败。无法获取状态 [26]", LANG_CHINESE, "固件更新失败。无法获取状态 [26]"},
      {"Connected [USB hub]", LANG_ENGLISH, "Connected [USB hub]."},
      {"Two lines\nthe second", LANG_ENGLISH, "Two lines\nthe second."},
  };
  for (const auto& c : cases) EXPECT_EQ(CloseLineAboveNotes(c.line, c.nLanguage), c.expected) << c.line;
}

// What stands before a count and before step codes set apart, and the colon
// of a column of its own, come from the language's one set of rules: a
// blank, but none before codes in Japanese (no blank beside kana) and none
// before a parenthesis in Korean (it attaches to the word before it).
TEST(JoinedMarks, CountsCodesAndColumnColonsFollowTheLanguage) {
  const struct {
    int nLanguage;
    const char* sentence;
    const char* count;
    const char* codes;
    const char* colon;
  } cases[] = {
      {LANG_ENGLISH, "USB not match", "USB not match (1)", "Cannot get status [50][c][8]", ":"},
      {LANG_FRENCH, "USB non correspondant", "USB non correspondant (1)", "Cannot get status [50][c][8]", ":"},
      {LANG_JAPANESE, "USBが一致しません", "USBが一致しません (1)", "Cannot get status[50][c][8]", "\uFF1A"},
      {LANG_KOREAN, "USB가 일치하지 않습니다", "USB가 일치하지 않습니다(1)", "Cannot get status [50][c][8]", ":"},
      {LANG_CHINESE, "USB 不匹配", "USB 不匹配 (1)", "Cannot get status [50][c][8]", "\uFF1A"},
      {-3, "USB not match", "USB not match (1)", "Cannot get status [50][c][8]", ":"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithCount(c.sentence, 1, c.nLanguage), c.count) << c.nLanguage;
    EXPECT_EQ("Cannot get status" + SetApartCodes("[50][c][8]", c.nLanguage), c.codes) << c.nLanguage;
    EXPECT_STREQ(ColumnColon(c.nLanguage), c.colon) << c.nLanguage;
  }
}
