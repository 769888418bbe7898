// The welcome page's update texts: every language keeps the English slots
// and line breaks, and has its own text.
#include <gtest/gtest.h>

#include "app/ShellTexts.h"
#include "text/Language.h"

namespace {

// Counts matches that do not overlap, resuming past each one, so what must not be empty: the
// search would then never advance.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(ShellTexts, TranslationsKeepSlotsAndLineBreaks) {
  struct Text {
    const char* name;
    std::string (*get)(int);
  } texts[] = {{"AppUpdatePrompt", &GetStrAppUpdatePrompt},
               {"DownloadingUpdate", &GetStrDownloadingUpdate},
               {"DownloadedUpdate", &GetStrDownloadedUpdate},
               {"UpdateSavedAs", &GetStrUpdateSavedAs},
               {"OpenFolder", &GetStrOpenFolder}};
  for (const Text& t : texts) {
    const std::string english = t.get(LANG_ENGLISH);
    for (int l = 1; l < kUiLanguageCount; ++l) {
      const std::string text = t.get(l);
      EXPECT_NE(text, english) << t.name << " " << l;
      // "[%s]" also counts as a "%s", so a translation that loses only the brackets passes the
      // first mark and fails the last.
      for (const char* mark : {"%s", "%d", "\n", "[%s]"}) {
        EXPECT_EQ(Count(text, mark), Count(english, mark)) << t.name << " " << l << " " << mark;
      }
    }
    EXPECT_EQ(t.get(-1), english);
    // 13 must not be below kUiLanguageCount: the loop above demands a text unlike English for each
    // number from 1 up to that count.
    EXPECT_EQ(t.get(13), english);
  }
}

}  // namespace
