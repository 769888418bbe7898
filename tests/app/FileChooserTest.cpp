// What goes between the window and its file dialogs' own process: the
// request as arguments, taken back whole whatever its names hold, and
// nothing else taken; the answer found among what else the process says,
// by the token the window gave it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ChooserProtocol.h"

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

bool operator==(const ChooserRequest& a, const ChooserRequest& b) {
  return a.choice.bSave == b.choice.bSave && a.choice.folder == b.choice.folder && a.choice.name == b.choice.name &&
         a.choice.filter == b.choice.filter && a.nLanguage == b.nLanguage && a.nTransientFor == b.nTransientFor &&
         a.over == b.over && a.nOwner == b.nOwner && a.token == b.token;
}

TEST(FileChooserRequest, ComesBackWholeWhateverItsNamesHold) {
  const ChooserRequest requests[] = {
      {{true, "/home/rider/IMG/", "20261217101500_DiagnosticLog.ovmgrlog", "Diagnostic Log Files(*.ovmgrlog)"},
       0, 0, {}, 4242, kToken},
      // A server's name that looks like an option, or like one of the
      // chooser's own; a folder with a line break and spaces.
      {{true, "/media/a b\nc/", "--owner", "Firmware Files (*.img *.dfu)"}, 12, 0x3a00006, {-20, 15, 728, 484}, 1,
       NewChooserToken()},
      {{true, "-platform", "-style=evil", ""}, 2, 0, {0, 0, 1, 1}, 77, kToken},
      {{false, "", "", "*.img"}, 0, 0, {}, 99, kToken},
  };
  for (const ChooserRequest& request : requests) {
    SCOPED_TRACE(request.choice.name);
    const auto back = ParseChooserArguments(ChooserArguments(request));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == request);
  }
}

TEST(FileChooserRequest, ArgumentsItCannotTakeAreRefused) {
  const std::vector<std::string> refused[] = {
      {},
      {"--owner", "5", "--token", kToken},                // no mode
      {"--save", "--open", "--owner", "5", "--token", kToken},  // two
      {"--save", "--token", kToken},                      // no owner
      {"--save", "--owner", "5"},                         // no token
      {"--save", "--token", kToken, "--owner", "5", "--token", "0123"},
      {"--save", "--token", kToken, "--owner", "5", "--token", "0123456789ABCDEF0123456789ABCDEF"},
      {"--save", "--token", kToken, "--owner", "0"},
      {"--save", "--token", kToken, "--owner", "-5"},
      {"--save", "--token", kToken, "--owner", "5x"},
      {"--save", "--token", kToken, "--owner", ""},
      {"--save", "--token", kToken, "--owner", "5", "--owner", "6"},         // twice
      {"--save", "--token", kToken, "--owner", "5", "--folder"},             // no value
      {"--save", "--token", kToken, "--owner", "5", "--colour", "red"},      // unknown
      {"--save", "--token", kToken, "--owner", "5", "--language", "x"},
      {"--save", "--token", kToken, "--owner", "5", "--transient-for", "0"},
      {"--save", "--token", kToken, "--owner", "5", "--transient-for", "99999999999"},
      {"--save", "--token", kToken, "--owner", "5", "--over", "1,2,3"},
      {"--save", "--token", kToken, "--owner", "5", "--over", "1,2,0,5"},
      {"--save", "--token", kToken, "--owner", "5", "--over", "1,2,3,4,5"},
      {"--save", "--token", kToken, "--owner", "5", "--over", "a,2,3,4"},
  };
  for (const auto& args : refused) {
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    EXPECT_FALSE(ParseChooserArguments(args).has_value()) << joined;
  }
}

TEST(FileChooserAnswer, IsTheOneLineWithTheTokenAmongWhatElseTheProcessSays) {
  const std::string odd = "/home/rider/a\nb \xff\xfe.img";
  const std::string other = "fedcba9876543210fedcba9876543210";
  const struct {
    const char* name;
    std::string output;
    bool bAnswered;
    std::optional<std::string> chosen;
  } cases[] = {
      {"chosen", ChosenLine(kToken, "/home/rider/x.img"), true, "/home/rider/x.img"},
      {"any byte but NUL", ChosenLine(kToken, odd), true, odd},
      {"after the toolkit's warnings", "qt.qpa.xcb: X server does not support XInput 2\n" + ChosenLine(kToken, "/a"),
       true, "/a"},
      {"cancelled", "qt.qpa: warning\n" + CancelledLine(kToken), true, std::nullopt},
      // A warning that names a file another user named on a shared folder,
      // before or after the answer.
      {"a forged answer without the token", "QFileSystemWatcher: cannot watch /share/x\nodm-chosen:2f61\n" +
                                                 CancelledLine(kToken),
       true, std::nullopt},
      {"a forged answer with another token", ChosenLine(kToken, "/a") + ChosenLine(other, "/etc/x"), true, "/a"},
      {"only a forged answer", ChosenLine(other, "/etc/x"), false, std::nullopt},
      {"two answers", ChosenLine(kToken, "/a") + ChosenLine(kToken, "/b"), false, std::nullopt},
      {"nothing said", "", false, std::nullopt},
      {"only warnings", "Segmentation fault\n", false, std::nullopt},
      {"a line not ended", ChosenLine(kToken, "/a").substr(0, ChosenLine(kToken, "/a").size() - 1), false,
       std::nullopt},
      {"not hexadecimal", "odm-chosen:" + std::string(kToken) + ":2g61\n", false, std::nullopt},
      {"capital digits are not the chooser's", "odm-chosen:" + std::string(kToken) + ":2F61\n", false, std::nullopt},
      {"half a byte", "odm-chosen:" + std::string(kToken) + ":2f6\n", false, std::nullopt},
      {"a NUL", "odm-chosen:" + std::string(kToken) + ":2f0061\n", false, std::nullopt},
      {"an empty path", "odm-chosen:" + std::string(kToken) + ":\n", false, std::nullopt},
      {"the answer as part of a line", "x " + ChosenLine(kToken, "/a"), false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChooserAnswer answer = ChooserAnswerIn(c.output, kToken);
    EXPECT_EQ(answer.bAnswered, c.bAnswered);
    EXPECT_EQ(answer.chosen, c.chosen);
  }
  // No token, no answer.
  EXPECT_FALSE(ChooserAnswerIn(CancelledLine(""), "").bAnswered);
}

TEST(FileChooserAnswer, TokensAreFreshAndOfTheirForm) {
  const std::string a = NewChooserToken(), b = NewChooserToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(ChooserAnswerIn(CancelledLine(a), a).bAnswered);
}

}  // namespace
