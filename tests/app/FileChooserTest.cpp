// What goes between the window and its file dialogs' own process: the
// request as arguments, taken back whole whatever its names hold, and
// nothing else taken; the answer as the chooser tells it on its channel,
// and nothing else taken for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ChooserProtocol.h"

namespace {

// Checks the two text forms exchanged between the window and the file chooser's process: a request
// is turned into arguments and parsed back, and a channel's bytes are read as an answer. The tests
// run as tables, one loop over rows, so a new case is a new row. The equality defined here
// compares a request field by field; a field added to ChooserRequest has to be added here as well,
// or the round trip passes without checking it.
bool operator==(const ChooserRequest& a, const ChooserRequest& b) {
  return a.choice.bSave == b.choice.bSave && a.choice.folder == b.choice.folder && a.choice.name == b.choice.name &&
         a.choice.filter == b.choice.filter && a.nLanguage == b.nLanguage && a.nTransientFor == b.nTransientFor &&
         a.over == b.over;
}

TEST(FileChooserRequest, ComesBackWholeWhateverItsNamesHold) {
  // The rows vary what could be dropped or misread on the way: empty strings, zero numbers, a
  // rectangle left at its default and one whose first number is negative.
  const ChooserRequest requests[] = {
      {{true, "/home/rider/IMG/", "20261217101500_DiagnosticLog.ovmgrlog", "Diagnostic Log Files(*.ovmgrlog)"},
       0, 0, {}},
      // A server's name that looks like an option, or like one of the
      // chooser's own; a folder with a line break and spaces.
      {{true, "/media/a b\nc/", "--folder", "Firmware Files (*.img *.dfu)"}, 12, 0x3a00006, {-20, 15, 728, 484}},
      {{true, "-platform", "-style=evil", ""}, 2, 0, {0, 0, 1, 1}},
      {{false, "", "", "*.img"}, 0, 0, {}},
  };
  for (const ChooserRequest& request : requests) {
    SCOPED_TRACE(request.choice.name);
    const auto back = ParseChooserArguments(ChooserArguments(request));
    // Has to stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(back.has_value());
    // Written with == in the test body because EXPECT_EQ would look the operator up from inside
    // gtest, which does not search this unnamed namespace.
    EXPECT_TRUE(*back == request);
  }
}

TEST(FileChooserRequest, ArgumentsItCannotTakeAreRefused) {
  // From the fourth row on there is exactly one mode, so the refusal has to come from what follows
  // it. 99999999999 is more than 32 bits hold.
  const std::vector<std::string> refused[] = {
      {},
      {"--folder", "/a"},                                // no mode
      {"--save", "--open"},                              // two
      {"--save", "--folder", "/a", "--folder", "/b"},    // twice
      {"--save", "--folder"},                            // no value
      {"--save", "--colour", "red"},                     // unknown
      {"--save", "--language", "x"},
      {"--save", "--language", "-1"},
      {"--save", "--transient-for", "0"},
      {"--save", "--transient-for", "99999999999"},
      {"--save", "--over", "1,2,3"},
      {"--save", "--over", "1,2,0,5"},
      {"--save", "--over", "1,2,3,4,5"},
      {"--save", "--over", "a,2,3,4"},
  };
  for (const auto& args : refused) {
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    EXPECT_FALSE(ParseChooserArguments(args).has_value()) << joined;
  }
}

TEST(FileChooserAnswer, IsTheOneAnswerTheChannelTellsAfterTheDialogIsUp) {
  const std::string odd = "/home/rider/a\nb \xff\xfe.img";
  const std::string shown = ShownRecord();
  // The two flags are independent. A second answer voids the first but leaves bShown set, while an
  // answer followed by the shown record leaves both false. In "something else" the length 10 takes
  // in the literal's nine characters and its NUL, so the record is properly ended and only the
  // space in place of the colon is wrong.
  const struct {
    const char* name;
    std::string channel;
    bool bShown;
    bool bAnswered;
    std::optional<std::string> chosen;
  } cases[] = {
      {"chosen", shown + ChosenRecord("/home/rider/x.img"), true, true, "/home/rider/x.img"},
      {"any byte but NUL", shown + ChosenRecord(odd), true, true, odd},
      {"cancelled", shown + CancelledRecord(), true, true, std::nullopt},
      {"answered before it was up", ChosenRecord("/a"), false, true, "/a"},
      {"up, no answer yet", shown, true, false, std::nullopt},
      {"nothing told", "", false, false, std::nullopt},
      {"an answer not ended", shown + "chosen:/a", true, false, std::nullopt},
      {"two answers", shown + ChosenRecord("/a") + ChosenRecord("/b"), true, false, std::nullopt},
      {"a cancel after a choice", shown + ChosenRecord("/a") + CancelledRecord(), true, false, std::nullopt},
      {"up twice", shown + shown + ChosenRecord("/a"), true, false, std::nullopt},
      {"up after the answer", ChosenRecord("/a") + shown, false, false, std::nullopt},
      {"something else", shown + std::string("chosen /a", 10), true, false, std::nullopt},
      {"an empty path", shown + ChosenRecord(""), true, false, std::nullopt},
      {"more after the answer", shown + CancelledRecord() + "x", true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChooserAnswer answer = ChooserAnswerIn(c.channel);
    EXPECT_EQ(answer.bShown, c.bShown);
    // A cancel and a missing answer both leave chosen empty; this flag is what tells them apart.
    EXPECT_EQ(answer.bAnswered, c.bAnswered);
    EXPECT_EQ(answer.chosen, c.chosen);
  }
}

}  // namespace
