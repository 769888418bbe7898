// The firmware update texts in the 13 UI languages.
#include <gtest/gtest.h>

#include <set>

#include "firmware/CameraCardPhase.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/UpdateWorker.h"
#include "text/Language.h"
#include "text/Texts.h"

namespace {

// One row per text: `name` only labels failure messages, and `get` takes the language index, so
// the same loops can run over texts with different getters.
struct PlainText {
  const char* name;
  std::string (*get)(int);
};

// A text listed here is covered by both the uniqueness test and the out-of-range test. A getter
// that needs more than the language is wrapped in a lambda with the extra argument fixed, as with
// status 403; the lambda must capture nothing, or it will not convert to the plain function
// pointer.
const PlainText kPlainTexts[] = {
    {"NoBackupFirmware", GetStrNoBackupFirmware},   {"NoBackupOnServer", GetStrNoBackupOnServer},
    {"CheckingFirmware", GetStrCheckingFirmware},   {"CheckingBackup", GetStrCheckingBackup},
    {"CannotGetStatus", GetStrCannotGetStatus},     {"FirmwareCorrupted", GetStrFirmwareCorrupted},
    {"WithoutBackup", GetStrWithoutBackup},         {"MakingBackup", GetStrMakingBackup},
    {"CannotGetDevice", GetStrCannotGetDevice},     {"CannotConnectServer", GetStrCannotConnectServer},
    {"PressButton", GetStrPressButton},             {"DownloadFailed", GetStrDownloadFailed},
    {"CannotOpenFile", GetStrCannotOpenFile},       {"DownloadingLatest", GetStrDownloadingLatest},
    {"DownloadingBackup", GetStrDownloadingBackup}, {"UsbNotMatch", GetStrUsbNotMatch},
    {"CannotUpdate", GetStrCannotUpdate},           {"PressRestore", GetStrPressRestore},
    {"PressUpdate", GetStrPressUpdate},             {"PressRestoreAfterLanguage", GetStrPressRestoreAfterLanguage},
    {"FirmwareFileNotOnServer", GetStrFirmwareFileNotOnServer},
    {"FirmwareFileEmpty", GetStrFirmwareFileEmpty},
    {"FirmwareFileRefused", [](int l) { return GetStrFirmwareFileRefused(403, l); }},
};

// Walks the string one character at a time: the lead byte tells how many continuation bytes
// follow, these are checked, and `i` jumps past them. An empty string passes, which is why the
// caller tests for emptiness separately.
bool IsValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the count: 0xC3 >> 5 is 0x6, so one byte follows. A
    // continuation byte in lead position, such as 0x80, matches no pattern and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // The negative case must be tested first, before `extra` is cast to an unsigned type. For a
    // multi-byte character the last index has to lie inside the string: with size 3 and a two-byte
    // tail, i = 1 gives 3 >= 3 and fails. The added 1 keeps a plain ASCII byte from ever failing
    // here.
    if (extra < 0 || i + std::size_t(extra) >= s.size() + (extra == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + std::size_t(k)]) >> 6) != 0x2) return false;
    }
    i += std::size_t(extra) + 1;
  }
  return true;
}

TEST(FirmwareTextsTest, EveryLanguageHasItsOwnText) {
  for (const PlainText& t : kPlainTexts) {
    const std::string english = t.get(LANG_ENGLISH);
    // The set starts with English and the loop from 1 adds the other languages, so it reaches the
    // language count only if no two texts are equal.
    std::set<std::string> seen{english};
    for (int lang = 1; lang < kUiLanguageCount; ++lang) {
      const std::string text = t.get(lang);
      EXPECT_FALSE(text.empty()) << t.name << " " << lang;
      EXPECT_TRUE(IsValidUtf8(text)) << t.name << " " << lang;
      // The set size alone would reveal a duplicate but not whose it is; this check names the
      // language that repeats English.
      EXPECT_NE(text, english) << t.name << " borrows English in language " << lang;
      seen.insert(text);
    }
    EXPECT_EQ(seen.size(), std::size_t(kUiLanguageCount)) << t.name << ": two languages share a text";
  }
}

TEST(FirmwareTextsTest, LanguagesOutOfRangeGiveEnglish) {
  for (const PlainText& t : kPlainTexts) {
    // 13 is the first index past the last language, 99 lies far beyond it and -1 below the range.
    for (int lang : {13, 99, -1}) EXPECT_EQ(t.get(lang), t.get(0)) << t.name << " " << lang;
  }
  // The loop above compares getters with themselves, so these literals pin down that the fallback
  // is really the English wording.
  EXPECT_EQ(GetStrFirmwareCorrupted(0), "Firmware corrupted");
  EXPECT_EQ(GetStrMakingBackup(-1), "About to make backup firmware");
  EXPECT_EQ(GetStrUsbNotMatch(13), "USB not match");
}

// The status code stays with its label on one line: "HTTP" and the number
// are joined by a no-break space in every language.
TEST(FirmwareTextsTest, RefusalNamesTheServersStatus) {
  EXPECT_EQ(GetStrFirmwareFileRefused(403, 0), "The server refused to send the firmware file (HTTP\u00A0403)");
  EXPECT_EQ(GetStrListRefused(403, 0), "The server refused to send the firmware list (HTTP\u00A0403).");
  EXPECT_EQ(GetStrFirmwareFileRefused(403, LANG_DUTCH),
            "De server heeft het verzenden van het firmwarebestand geweigerd (HTTP\u00A0403)");
  // A different status from the one above shows that the number comes from the argument and is not
  // written into a translation.
  for (int lang = 0; lang < kUiLanguageCount; ++lang) {
    EXPECT_NE(GetStrFirmwareFileRefused(503, lang).find("HTTP\u00A0503"), std::string::npos) << lang;
    EXPECT_NE(GetStrListRefused(503, lang).find("HTTP\u00A0503"), std::string::npos) << lang;
  }
}

TEST(FirmwareTextsTest, PressButtonKeepsItsSlotInsideBrackets) {
  EXPECT_EQ(GetStrPressButton(0), "Press the [%s] button");
  for (int lang = 0; lang < kUiLanguageCount; ++lang) {
    const std::string text = GetStrPressButton(lang);
    EXPECT_NE(text.find("[%s]"), std::string::npos) << lang;
    // First and last position agree only when there is a single "%s". Both would also agree if
    // there were none, which the check before this one rules out.
    EXPECT_EQ(text.find("%s"), text.rfind("%s")) << lang;
  }
}

TEST(FirmwareTextsTest, PressTextsNameTheButtonOfTheSameLanguage) {
  EXPECT_EQ(GetStrPressUpdate(0), "Press the [UPDATE] button");
  EXPECT_EQ(GetStrPressRestore(0), "Press the [RESTORE] button");
  EXPECT_EQ(GetStrPressRestoreAfterLanguage(0),
            "Press the [RESTORE] button after selecting voice prompt language");
  EXPECT_EQ(GetStrPressRestoreAfterLanguage(99), GetStrPressRestoreAfterLanguage(0));
  for (int lang = 0; lang < kUiLanguageCount; ++lang) {
    // The label is taken from the button's own text, so changing a translation of the button
    // without changing this sentence fails here.
    EXPECT_NE(GetStrPressUpdate(lang).find("[" + GetStrUpdate(lang) + "]"), std::string::npos) << lang;
    // The longer sentence must contain the whole short one, word for word, in each language.
    EXPECT_NE(GetStrPressRestoreAfterLanguage(lang).find(GetStrPressRestore(lang)), std::string::npos) << lang;
    EXPECT_EQ(GetStrPressRestoreAfterLanguage(lang).find("%s"), std::string::npos) << lang;
  }
}

TEST(FirmwareTextsTest, FirmwareNotForFillsTheModelName) {
  EXPECT_EQ(GetStrFirmwareNotForName("Korvan", 0), "Firmware not for Korvan");
  // An empty name leaves the blank before it in place; an id that yields no name, as 0xCDEF below,
  // ends the same way.
  EXPECT_EQ(GetStrFirmwareNotForName("", 0), "Firmware not for ");
  EXPECT_EQ(GetStrFirmwareNotFor(0x4D10, 0), "Firmware not for Korvan");
  EXPECT_EQ(GetStrFirmwareNotFor(0xCDEF, 13), "Firmware not for ");
  for (int lang = 0; lang < kUiLanguageCount; ++lang) {
    // A name holding "%s" must come through as plain data, not be treated as another slot to fill.
    const std::string text = GetStrFirmwareNotForName("100%s Kelsa", lang);
    EXPECT_NE(text.find("100%s Kelsa"), std::string::npos) << lang;
    // "100" takes three characters, so the name's "%s" starts three past the name. An unfilled
    // slot ahead of the name would be found sooner and break the equality.
    EXPECT_EQ(text.find("%s"), text.find("100%s") + 3) << lang;  // only the name's own "%s"
  }
}

// A failure line whose reason says no more than its heading ("Failed to
// update firmware. Cannot update firmware", and on the restore page, which
// writes the backup firmware as an update does, "Failed to restore firmware.
// Cannot update firmware") shows the heading once, with its codes; every
// other reason is kept.
TEST(FailureLines, AReasonThatSaysTheHeadingAgainIsShownOnce) {
  struct Case {
    int nPage;
    // Kept as a function, not a string, because it is called once per language and also handed to
    // RestatesFailureHeading.
    std::string (*reason)(int);
    // Goes into the line as given; when it is empty, the heading ends with a full stop instead.
    const char* code;
    bool bCardStep;  // the camera's card steps: the code after a blank, then "Try again"
    // True when the line leaves the reason out and shows just the heading.
    bool bSaidOnce;
    const char* english;
    const char* german;
  };
  const Case cases[] = {
      {3, GetStrCannotUpdate, "[8][5]", false, true, "Failed to update firmware[8][5]",
       "Firmware konnte nicht aktualisiert werden[8][5]"},
      {3, GetStrCannotUpdate, "", false, true, "Failed to update firmware.", "Firmware konnte nicht aktualisiert werden."},
      {3, GetStrCameraUpdateFailed, "[9][11]", false, true, "Failed to update firmware[9][11]",
       "Firmware konnte nicht aktualisiert werden[9][11]"},
      {3, GetStrCameraUpdateFailed, "[2][3]", true, true, "Failed to update firmware [2][3]. Try again.",
       "Firmware konnte nicht aktualisiert werden [2][3]. Versuchen Sie es erneut."},
      {3, GetStrCannotGetStatus, "[4][1]", true, false, "Failed to update firmware. Cannot get status [4][1]. Try again.",
       "Firmware konnte nicht aktualisiert werden. Status kann nicht abgerufen werden [4][1]. Versuchen Sie es erneut."},
      {3, GetStrCannotGetDevice, "[9][8]", false, false, "Failed to update firmware. Cannot get device[9][8]",
       "Firmware konnte nicht aktualisiert werden. Gerät kann nicht angesprochen werden[9][8]"},
      {4, GetStrCannotUpdate, "[8][5]", false, true, "Failed to restore firmware[8][5]",
       "Firmware konnte nicht wiederhergestellt werden[8][5]"},
      {4, GetStrCameraUpdateFailed, "[2][3]", true, true, "Failed to restore firmware [2][3]. Try again.",
       "Firmware konnte nicht wiederhergestellt werden [2][3]. Versuchen Sie es erneut."},
      {4, GetStrCannotGetDevice, "[9][8]", false, false, "Failed to restore firmware. Cannot get device[9][8]",
       "Firmware konnte nicht wiederhergestellt werden. Gerät kann nicht angesprochen werden[9][8]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    // Both builders take the same arguments, so one lambda lets each row run through the checks
    // below whichever builder it needs.
    const auto line = [&c](int l) {
      return c.bCardStep ? CardFailureText(c.nPage, 0, c.reason, c.code, l)
                         : UpdateFailureText(c.nPage, 0, c.reason, c.code, l);
    };
    EXPECT_EQ(line(LANG_ENGLISH), c.english);
    EXPECT_EQ(line(LANG_GERMAN), c.german);
    EXPECT_EQ(RestatesFailureHeading(c.nPage, c.reason), c.bSaidOnce);
    for (int l = 0; l < kUiLanguageCount; ++l) {
      // Holds both ways: the reason must be missing where it is said once and present otherwise. A
      // translation whose reason is contained in its heading would fail the said-once rows, since
      // the heading always stays in the line.
      EXPECT_EQ(line(l).find(c.reason(l)) == std::string::npos, c.bSaidOnce) << UiLanguageCode(l) << ": " << line(l);
      EXPECT_TRUE(line(l).starts_with(GetStrOperationFailed(c.nPage, 0, l))) << UiLanguageCode(l) << ": " << line(l);
    }
  }
}

}  // namespace
