// The settings file: keys and their rules, round trip, damaged files and the
// atomic replacement.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/SettingsFile.h"
#include "platform/DataFolder.h"
#include "platform/OwnWay.h"
#include "support/AccessList.h"
#include "support/Acts.h"
#include "support/Fifo.h"
#include "support/TempDataFolder.h"
#include "text/Language.h"
#include "transport/UsbVendor.h"

using testsupport::ReadFile;
using testsupport::TempDataFolder;
using testsupport::WriteFile;

namespace {

ManagerSettings Parse(const std::string& text) {
  ManagerSettings s;
  ParseSettingsText(text, s);
  return s;
}

TEST(SettingsFile, DefaultsWithoutKeys) {
  ManagerSettings s = Parse("");
  EXPECT_EQ(s.strManagerVersion, "v0.0");
  EXPECT_EQ(s.nLanguage, 0);
  EXPECT_EQ(s.bApplyToFirmwareLanguage, 1);
  EXPECT_EQ(s.nDeviceTarget, 0);
  EXPECT_EQ(s.strFirmwareLanguage, "English");
  EXPECT_EQ(s.strCurrentPath, "");
  EXPECT_EQ(s.nUsbVendorId, kDefaultMakerUsbVendorId);
  EXPECT_FALSE(s.bUsbVendorIdStored);
  EXPECT_EQ(s.strServerBase, kDefaultServerBase);
  EXPECT_FALSE(s.bServerBaseStored);
}

TEST(SettingsFile, LineRules) {
  struct Case {
    std::string text;
    int language, apply, target;
    std::string path;
  };
  const Case cases[] = {
      {"  keyManagerLanguage =  french \n", 1, 1, 0, ""},
      {"keyManagerLanguage=Portuguese\n", 0, 1, 0, ""},  // not a UI language
      {"keyManagerLanguage=Klingon\n", 0, 1, 0, ""},
      {"keyDeviceTarget=0x4D10\n", 0, 1, 0, ""},  // only leading decimal digits count
      {"keyDeviceTarget=19728abc\n", 0, 1, 19728, ""},
      {"keyDeviceTarget=99999999999999\n", 0, 1, 0, ""},
      {"keyApplyToFirmwareLanguage=0\r\nkeyCurrentPath=/tmp/x/\r\n", 0, 0, 0, "/tmp/x/"},
      {"keyApplyToFirmwareLanguage=-3\n", 0, 1, 0, ""},
      {"keyapplytofirmwarelanguage=0\n", 0, 1, 0, ""},  // keys keep their letter case
      {"=19728\nkeyDeviceTarget\n\n\nnoise\n", 0, 1, 0, ""},
      {"keyDeviceTarget=1\nkeyDeviceTarget=2", 0, 1, 2, ""},  // last value wins, no final line feed
      {"\xEF\xBB\xBFkeyManagerLanguage=German\n", 2, 1, 0, ""},
      {"keyCurrentPath=/home/rider/Téléchargements/\n", 0, 1, 0, "/home/rider/Téléchargements/"},
  };
  for (const Case& c : cases) {
    ManagerSettings s = Parse(c.text);
    EXPECT_EQ(s.nLanguage, c.language) << c.text;
    EXPECT_EQ(s.bApplyToFirmwareLanguage, c.apply) << c.text;
    EXPECT_EQ(s.nDeviceTarget, c.target) << c.text;
    EXPECT_EQ(s.strCurrentPath, c.path) << c.text;
  }
  // An empty voice-prompt language keeps the default, this time as the next.
  const ManagerSettings empty = Parse("keyFirmwareLanguage=\r\n");
  EXPECT_EQ(empty.strFirmwareLanguage, "English");
  EXPECT_EQ(Parse(FormatSettingsText(empty)).strFirmwareLanguage, "English");
  EXPECT_EQ(empty.keptLines, std::vector<std::string>{"keyFirmwareLanguage="});
}

TEST(SettingsFile, OptionalKeys) {
  ManagerSettings s = Parse("keyUsbVendorId=0x1a2B\nkeyServerBase=https://fw.example.org/base\n");
  EXPECT_EQ(s.nUsbVendorId, 0x1A2B);
  EXPECT_TRUE(s.bUsbVendorIdStored);
  EXPECT_EQ(s.strServerBase, "https://fw.example.org/base/");
  EXPECT_TRUE(s.bServerBaseStored);

  EXPECT_FALSE(s.bEnableChipWrites) << "changes through the chip's engine are off by default";
  EXPECT_FALSE(s.bEnableChipWritesStored);
  EXPECT_TRUE(Parse("keyEnableChipWrites=1\n").bEnableChipWrites);
  EXPECT_TRUE(Parse("keyEnableChipWrites=0\n").bEnableChipWritesStored);

  // Values that are no vendor id or no https address are ignored, and so is
  // anything but 0 or 1 for the chip's writes (the line is kept as it is).
  for (const char* text : {"keyUsbVendorId=0x10000\n", "keyUsbVendorId=0\n", "keyUsbVendorId=0xZZ\n",
                           "keyServerBase=http://fw.example.org/\n", "keyServerBase=https:///x\n",
                           "keyServerBase=https://a b/\n", "keyServerBase=file:///etc/\n",
                           "keyEnableChipWrites=yes\n", "keyEnableChipWrites=10\n"}) {
    ManagerSettings bad = Parse(text);
    EXPECT_FALSE(bad.bEnableChipWrites) << text;
    EXPECT_FALSE(bad.bEnableChipWritesStored) << text;
    EXPECT_FALSE(bad.bUsbVendorIdStored) << text;
    EXPECT_FALSE(bad.bServerBaseStored) << text;
    EXPECT_EQ(bad.strServerBase, kDefaultServerBase) << text;
  }
}

TEST(SettingsFile, WrittenFormat) {
  ManagerSettings s;
  s.nLanguage = 2;
  s.nDeviceTarget = 0x4D10;
  s.strCurrentPath = "/tmp/";
  EXPECT_EQ(FormatSettingsText(s),
            "keyManagerVersion=v1.4\r\n"
            "keyManagerLanguage=German\r\n"
            "keyApplyToFirmwareLanguage=1\r\n"
            "keyDeviceTarget=19728\r\n"
            "keyFirmwareLanguage=English\r\n"
            "keyCurrentPath=/tmp/\r\n");

  // Empty texts leave their lines out; a text that would split its line
  // too, and one that would make it too long to be read as a setting (it
  // would come back as a line kept, again and again).
  s.strFirmwareLanguage.clear();
  s.strCurrentPath = "/tmp/a\nkeyDeviceTarget=1/";
  std::string text = FormatSettingsText(s);
  EXPECT_EQ(text.find("keyFirmwareLanguage"), std::string::npos);
  EXPECT_EQ(text.find("keyCurrentPath"), std::string::npos);
  EXPECT_EQ(Parse(text).nDeviceTarget, 0x4D10);
  s.strCurrentPath = "/" + std::string(kMaxSettingsLineLength, 'a');
  EXPECT_EQ(FormatSettingsText(s).find("keyCurrentPath"), std::string::npos);
  // So does a kept line given one.
  s.keptLines = {"# note", "# note\rkeyDeviceTarget=1"};
  text = FormatSettingsText(s);
  EXPECT_EQ(text.substr(text.find("# note")), "# note\r\n");
}

TEST(SettingsFile, OptionalKeysWrittenOnlyWhenStoredOrChanged) {
  ManagerSettings s;
  std::string text = FormatSettingsText(s);
  EXPECT_EQ(text.find("keyUsbVendorId"), std::string::npos);
  EXPECT_EQ(text.find("keyServerBase"), std::string::npos);

  s.strServerBase = "https://other.example.net/";
  s.nUsbVendorId = 0x0ABC;
  text = FormatSettingsText(s);
  EXPECT_NE(text.find("keyServerBase=https://other.example.net/\r\n"), std::string::npos);
  EXPECT_NE(text.find("keyUsbVendorId=0x0ABC\r\n"), std::string::npos);

  EXPECT_EQ(text.find("keyEnableChipWrites"), std::string::npos);
  s.bEnableChipWrites = true;
  EXPECT_NE(FormatSettingsText(s).find("keyEnableChipWrites=1\r\n"), std::string::npos);

  ManagerSettings stored = Parse(std::string("keyServerBase=") + kDefaultServerBase + "\nkeyEnableChipWrites=0\n");
  EXPECT_NE(FormatSettingsText(stored).find("keyServerBase="), std::string::npos)
      << "a key the user wrote stays even with the built-in value";
  EXPECT_NE(FormatSettingsText(stored).find("keyEnableChipWrites=0\r\n"), std::string::npos);
}

TEST(SettingsFile, RoundTripThroughTheFile) {
  TempDataFolder data;
  ManagerSettings s;
  s.nLanguage = 9;
  s.bApplyToFirmwareLanguage = 0;
  s.nDeviceTarget = 0x5030;
  s.strFirmwareLanguage = "Finnish";
  s.strCurrentPath = "/media/ride/更新/";
  s.nUsbVendorId = 0x1234;
  s.strServerBase = "https://mirror.example.com/fw/";
  ASSERT_TRUE(WriteSettingsFile(SettingsFilePath(), s));
  EXPECT_EQ(SettingsFilePath(), data.File("OrvalisDeviceManager.ovmgrconf"));

  ManagerSettings r;
  ASSERT_TRUE(ReadSettingsFile(SettingsFilePath(), r));
  EXPECT_EQ(r.strManagerVersion, "v1.4");
  EXPECT_EQ(r.nLanguage, 9);
  EXPECT_EQ(r.bApplyToFirmwareLanguage, 0);
  EXPECT_EQ(r.nDeviceTarget, 0x5030);
  EXPECT_EQ(r.strFirmwareLanguage, "Finnish");
  EXPECT_EQ(r.strCurrentPath, s.strCurrentPath);
  EXPECT_EQ(r.nUsbVendorId, 0x1234);
  EXPECT_EQ(r.strServerBase, s.strServerBase);
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.Path()), {}), 1);
}

TEST(SettingsFile, DamagedFilesKeepWhatIsUsable) {
  TempDataFolder data;
  const auto path = SettingsFilePath();

  // Cut in the middle of a character of the last line: that line is dropped.
  WriteFile(path, "keyManagerLanguage=Czech\nkeyDeviceTarget=19728\nkeyCurrentPath=/home/\xC3");
  ManagerSettings s;
  ASSERT_TRUE(ReadSettingsFile(path, s));
  EXPECT_EQ(s.nLanguage, 11);
  EXPECT_EQ(s.nDeviceTarget, 19728);
  EXPECT_EQ(s.strCurrentPath, "");

  // Binary garbage, NULs and overlong forms: defaults.
  const char raw[] = "\x00\xFF\xFE=\x01keyDeviceTarget=\x00" "5\nkeyDeviceTarget=\xC0\xAF" "1\nkey\xED\xA0\x80=2";
  WriteFile(path, std::string(raw, sizeof(raw) - 1));
  ManagerSettings g;
  ASSERT_TRUE(ReadSettingsFile(path, g));
  EXPECT_EQ(g.nDeviceTarget, 0);
  EXPECT_EQ(g.nLanguage, 0);

  // A line longer than a setting can be is never applied, and is kept (as
  // it is, with the lines after it); the lines around it count.
  WriteFile(path, "keyDeviceTarget=7\n" + std::string(200000, '#') + "\nkeyManagerLanguage=German\n# note\n");
  ManagerSettings big;
  ASSERT_TRUE(ReadSettingsFile(path, big));
  EXPECT_EQ(big.nDeviceTarget, 7);
  EXPECT_EQ(big.nLanguage, LANG_GERMAN);
  EXPECT_TRUE(big.keptLines.empty());
  EXPECT_EQ(big.keptRest, std::string(200000, '#') + "\n# note\n");
  // The same in text handed over whole, and at the end of a file.
  EXPECT_EQ(Parse("keyDeviceTarget=7\nkeyCurrentPath=/" + std::string(9000, 'a') + "\n").strCurrentPath, "");
  WriteFile(path, "keyDeviceTarget=7\n" + std::string(9000, '#'));
  ManagerSettings tail;
  ASSERT_TRUE(ReadSettingsFile(path, tail));
  EXPECT_EQ(tail.nDeviceTarget, 7);
  EXPECT_TRUE(tail.keptLines.empty());
  EXPECT_EQ(tail.keptRest, std::string(9000, '#'));

  // Missing, or a folder or a FIFO in its place: a FIFO is not waited on.
  std::filesystem::remove(path);
  EXPECT_FALSE(ReadSettingsFile(path, big));
  std::filesystem::create_directory(path);
  EXPECT_FALSE(ReadSettingsFile(path, big));
  std::filesystem::remove(path);
  ASSERT_TRUE(testsupport::MakeFifo(path));
  bool bRead = true;
  EXPECT_TRUE(testsupport::ReturnsWithin([&] { bRead = ReadSettingsFile(path, big); }, path));
  EXPECT_FALSE(bRead);
  EXPECT_EQ(big.nDeviceTarget, 7) << "untouched";
}

// The zero bytes a write in place cut short leaves at the end of the file,
// kept by an edit since (with a line end or a line added after them), are
// read as no line and never written back: the next write leaves them out,
// also one that changes none of the program's values; a zero byte in a
// line, or before its end, is the line's, and stays where it is.
TEST(SettingsFile, TheZeroBytesOfACutWriteAreNoLine) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string text;
    std::string written;  // the file's lines after the program's own, as written back
    bool bDropped = true;  // zero bytes dropped (else the file holds none to drop)
  } cases[] = {
      {"a line of one zero byte", "keyManagerLanguage=German\r\n# note\r\n\0"s, "# note\r\n"},
      {"a line of zero bytes", "# note\r\n\0\0\0"s, "# note\r\n"},
      {"a line of zero bytes given an end", "# note\n\0\0\n"s, "# note\r\n"},
      {"a line of one zero byte given an end", "# note\r\n\0\n"s, "# note\r\n"},
      {"a line of one zero byte given an end, first", "\0\n# note\r\n"s, "# note\r\n"},
      {"a line of one zero byte between lines", "# note\r\n\0\r\n# b\r\n"s, "# note\r\n# b\r\n"},
      {"a line cut short before the zero bytes", "# note\r\n# half\0\0"s, "# note\r\n# half\r\n"},
      {"a line of zero bytes with a line added after it", "# note\r\n\0\0\n# added\r\n"s,
       "# note\r\n# added\r\n"},
      // A zero byte in a line, or before its end, is the line's.
      {"zero bytes before the end of a line", "# note\r\n# half\0\0\r\n"s, "# note\r\n# half\0\0\r\n"s, false},
      {"zero bytes in a line", "# a\0b\r\n"s, "# a\0b\r\n"s, false},
      {"a line of zero bytes past the kept lines' bound",
       "# long " + std::string(kMaxSettingsLineLength, 'x') + "\r\n\0\0"s,
       "# long " + std::string(kMaxSettingsLineLength, 'x') + "\r\n"},
  };
  TempDataFolder data;
  const auto path = SettingsFilePath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.text);
    ManagerSettings read;
    ASSERT_TRUE(ReadSettingsFile(path, read));
    const std::string formatted = FormatSettingsText(read);
    const std::size_t own = formatted.find("keyDeviceTarget=");
    ASSERT_NE(own, std::string::npos);
    const std::size_t others = formatted.find("\r\n", formatted.find("keyFirmwareLanguage=")) + 2;
    EXPECT_EQ(formatted.substr(others), c.written);
    // The program's write of the values the file holds (as its close
    // writes them): made only to leave the zero bytes out (of a file that
    // looks half saved, once it has held still: here for a moment).
    platform::ReplaceOptions quick;
    quick.halfSavedQuiet = std::chrono::milliseconds(100);
    ASSERT_TRUE(UpdateSettingsFile(path, read, nullptr, quick));
    const std::string same = ReadFile(path);
    if (c.bDropped) {
      EXPECT_EQ(same.substr(same.find("\r\n", same.find("keyFirmwareLanguage=")) + 2), c.written);
    } else {
      EXPECT_EQ(same, c.text) << "a write that changes nothing is made";
    }
    // Other values, and again over what it wrote.
    ManagerSettings values;
    values.nLanguage = LANG_CZECH;
    ASSERT_TRUE(UpdateSettingsFile(path, values));
    const std::string once = ReadFile(path);
    EXPECT_EQ(once.substr(once.find("\r\n", once.find("keyFirmwareLanguage=")) + 2), c.written);
    values.nLanguage = LANG_POLISH;
    ASSERT_TRUE(UpdateSettingsFile(path, values));
    const std::string twice = ReadFile(path);
    EXPECT_EQ(twice.substr(twice.find("\r\n", twice.find("keyFirmwareLanguage=")) + 2), c.written);
  }
  EXPECT_EQ(Parse("keyManagerLanguage=German\r\n\0"s).nLanguage, LANG_GERMAN);
}

// The lines of a file as they stand, without their ends; empty lines left
// out. Notes in these files never begin with "key", the program's lines
// always do.
std::vector<std::string> NotesIn(const std::string& text) {
  std::vector<std::string> notes;
  std::string line;
  for (char c : text + "\n") {
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty() && !line.starts_with("key")) notes.push_back(line);
    line.clear();
  }
  return notes;
}

// Reading and writing the file, again and again, keeps every line the
// program does not use, whatever the file's size: also the lines of a file
// that grows past a bound when it is written (its own lines first, CR LF
// for LF) and of one that is past a bound already.
TEST(SettingsFile, NoLineIsLostWhenTheFileIsReadAndWrittenAgain) {
  TempDataFolder data;
  const auto path = SettingsFilePath();
  // Notes up to about bytes, each ended with end.
  const auto notes = [](std::size_t bytes, const char* end) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += "n" + std::to_string(i) + end;
    return text;
  };
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      // 16,000 short notes: read whole, written back larger than the bound
      // on lines kept one by one.
      {"just under the bound, LF", "keyDeviceTarget=1\n" + notes(kMaxKeptLinesBytes - 100, "\n")},
      {"past the bound, CR", notes(3 * kMaxKeptLinesBytes, "\r") + "keyManagerLanguage=Czech\r"},
      {"overlong lines among them",
       notes(1000, "\n") + std::string(kMaxSettingsLineLength + 1, 'x') + "\n" + notes(kMaxKeptLinesBytes, "\r\n") +
           std::string(3 * kMaxSettingsLineLength, 'y')},
      {"byte-order mark, empty lines, no end",
       "\xEF\xBB\xBF# first\n\n\r\n" + notes(kMaxKeptLinesBytes, "\n\n") + "\r\r# last"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.text);
    std::vector<std::string> expected = NotesIn(c.text);
    if (expected.front().starts_with("\xEF\xBB\xBF")) expected.front().erase(0, 3);
    std::string previous;
    for (int nRound = 1; nRound <= 3; ++nRound) {
      SCOPED_TRACE(nRound);
      ManagerSettings s;
      ASSERT_TRUE(ReadSettingsFile(path, s));
      EXPECT_FALSE(s.bFileTooLarge);
      s.nDeviceTarget = 100 + nRound;
      ASSERT_TRUE(WriteSettingsFile(path, s));
      const std::string written = ReadFile(path);
      ASSERT_EQ(NotesIn(written), expected);
      EXPECT_TRUE(written.starts_with("keyManagerVersion=v1.4\r\n"));
      if (nRound == 2) previous = written;
    }
    // Written again, the file changes in its value alone.
    std::string last = ReadFile(path);
    ASSERT_NE(last.find("keyDeviceTarget=103\r\n"), std::string::npos);
    last.replace(last.find("keyDeviceTarget=103\r\n"), 19, "keyDeviceTarget=102");
    EXPECT_TRUE(last == previous) << "the file drifts from one write to the next";
    ManagerSettings s;
    ASSERT_TRUE(ReadSettingsFile(path, s));
    EXPECT_EQ(s.nDeviceTarget, 103);
  }
}

// A key of the program after the lines kept one by one is taken as anywhere
// else, and written once, in the program's lines: the value the user
// changes is the one read next time.
TEST(SettingsFile, AKeyPastTheBoundIsTakenAndWrittenOnce) {
  TempDataFolder data;
  const auto path = SettingsFilePath();
  std::string text;
  for (int i = 0; text.size() < kMaxKeptLinesBytes + 1000; ++i) text += "# note " + std::to_string(i) + "\n";
  text += "keyManagerLanguage=German\n# after\n";
  WriteFile(path, text);
  ManagerSettings s;
  ASSERT_TRUE(ReadSettingsFile(path, s));
  EXPECT_EQ(s.nLanguage, LANG_GERMAN);
  s.nLanguage = LANG_FRENCH;
  ASSERT_TRUE(WriteSettingsFile(path, s));
  const std::string written = ReadFile(path);
  EXPECT_EQ(written.find("keyManagerLanguage="), written.rfind("keyManagerLanguage="));
  EXPECT_TRUE(written.ends_with("# after\n"));
  ManagerSettings again;
  ASSERT_TRUE(ReadSettingsFile(path, again));
  EXPECT_EQ(again.nLanguage, LANG_FRENCH);
}

// Of a file larger than a settings file may be, the settings at its start
// are read, and the file is never rewritten: no line of it is lost.
TEST(SettingsFile, AFileTooLargeToRewriteIsLeftAsItIs) {
  TempDataFolder data;
  const auto path = SettingsFilePath();
  std::string text = "keyDeviceTarget=8\r\n";
  while (text.size() <= kMaxSettingsFileSize) text += "# a note the user wrote\r\n";
  text += "keyDeviceTarget=9\r\n";
  WriteFile(path, text);
  ManagerSettings s;
  ASSERT_TRUE(ReadSettingsFile(path, s));
  EXPECT_EQ(s.nDeviceTarget, 8);
  EXPECT_TRUE(s.bFileTooLarge);
  s.nDeviceTarget = 10;
  EXPECT_FALSE(WriteSettingsFile(path, s));
  EXPECT_TRUE(ReadFile(path) == text) << "the file changed";
}

// The bound of the file holds for what the program writes as for what it
// reads, measured as written (the kept lines with their CR LF, the
// program's own lines added): a file it writes is read whole next time, and
// a file whose written form would be larger is left as it is.
TEST(SettingsFile, TheWrittenFormKeepsTheBoundOfTheFile) {
  TempDataFolder data;
  const auto path = SettingsFilePath();
  // Notes ended with LF, about bytes of them.
  const auto notes = [](std::size_t bytes) {
    std::string text = "keyDeviceTarget=1\n";
    for (int i = 0; text.size() < bytes; ++i) text += "# a note the user wrote " + std::to_string(i) + "\n";
    return text;
  };
  // A file whose written form comes to exactly size bytes: its last notes
  // (past the lines kept one by one, written back byte for byte) fill it.
  const auto writtenAs = [&](std::size_t size) {
    std::string text = notes(size - 200000);
    std::size_t written = FormatSettingsText(Parse(text)).size();
    while (written < size) {
      std::size_t n = std::min<std::size_t>(size - written, 8000);
      if (size - written - n == 1) --n;  // no line of one byte is left to make
      text += "#" + std::string(n - 2, 'p') + "\n";
      written += n;
    }
    return text;
  };
  const struct {
    const char* name;
    std::string text;
    bool bWritten;
  } cases[] = {
      {"4,192,507 bytes of LF lines: read whole, past the bound once written with CR LF",
       notes(4192507).substr(0, 4192507), false},
      {"written, exactly the bound", writtenAs(kMaxSettingsFileSize), true},
      {"written, one byte past the bound", writtenAs(kMaxSettingsFileSize + 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(c.text.size(), kMaxSettingsFileSize) << "read whole";
    WriteFile(path, c.text);
    ManagerSettings s;
    ASSERT_TRUE(ReadSettingsFile(path, s));
    EXPECT_FALSE(s.bFileTooLarge);
    EXPECT_EQ(FormatSettingsText(s).size() <= kMaxSettingsFileSize, c.bWritten);
    EXPECT_EQ(WriteSettingsFile(path, s), c.bWritten);
    if (!c.bWritten) {
      EXPECT_TRUE(ReadFile(path) == c.text) << "the file changed";
      continue;
    }
    EXPECT_EQ(std::filesystem::file_size(path), kMaxSettingsFileSize);
    // Read again, it is whole, and written again, the same.
    ManagerSettings again;
    ASSERT_TRUE(ReadSettingsFile(path, again));
    EXPECT_FALSE(again.bFileTooLarge);
    EXPECT_TRUE(FormatSettingsText(again) == ReadFile(path));
    again.nDeviceTarget = 2;
    EXPECT_TRUE(WriteSettingsFile(path, again));
  }
}

// The lines kept one by one come to at most kMaxKeptLinesBytes as written,
// each with its CR LF, whatever their ends in the file: lines that come to
// the bound exactly are all kept one by one, and one byte more sends the
// last of them to the rest of the file.
TEST(SettingsFile, TheKeptLinesAreMeasuredAsWritten) {
  constexpr std::size_t kLines = 1024;
  constexpr std::size_t kLength = kMaxKeptLinesBytes / kLines - 2;  // with CR LF, the bound exactly
  static_assert(kLines * (kLength + 2) == kMaxKeptLinesBytes);
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    for (std::size_t nMore : {0, 1}) {
      SCOPED_TRACE(nMore);
      std::string text;
      for (std::size_t i = 0; i < kLines; ++i) {
        std::string line = "#" + std::to_string(i) + " ";
        line.resize(kLength + (i + 1 == kLines ? nMore : 0), 'k');
        text += line + end;
      }
      const ManagerSettings s = Parse(text);
      EXPECT_EQ(s.keptLines.size(), kLines - nMore);
      EXPECT_EQ(s.keptRest.empty(), nMore == 0);
      EXPECT_NE(FormatSettingsText(s).find("#1023 k"), std::string::npos) << "no line is lost";
    }
  }
}

// A byte-order mark is no part of the first line, for the file reader as
// for the text: a line of the longest length behind it is a setting, one
// byte more is not.
TEST(SettingsFile, AByteOrderMarkDoesNotCountAgainstTheFirstLine) {
  TempDataFolder data;
  const std::string key = "keyCurrentPath=/";
  for (std::size_t nLength : {kMaxSettingsLineLength, kMaxSettingsLineLength + 1}) {
    SCOPED_TRACE(nLength);
    const std::string line = key + std::string(nLength - key.size(), 'a');
    const std::string text = "\xEF\xBB\xBF" + line + "\r\nkeyDeviceTarget=3\r\n";
    WriteFile(SettingsFilePath(), text);
    ManagerSettings read;
    ASSERT_TRUE(ReadSettingsFile(SettingsFilePath(), read));
    const ManagerSettings parsed = Parse(text);
    const bool bSetting = nLength <= kMaxSettingsLineLength;
    EXPECT_EQ(read.strCurrentPath, bSetting ? line.substr(key.size() - 1) : "");
    EXPECT_EQ(parsed.strCurrentPath, read.strCurrentPath);
    EXPECT_EQ(parsed.keptRest, read.keptRest);
    EXPECT_EQ(read.nDeviceTarget, 3);
  }
}

// Lines the program does not use (other keys, notes, values it refuses) go
// back into the file as they were when it is rewritten, after its own lines.
TEST(SettingsFile, LinesNotUsedAreKeptWhenTheFileIsRewritten) {
  const std::string text =
      "# written by hand\r\n"
      "keyServerBase=http://insecure.example.com/\r\n"
      "keyManagerLanguage=French\r\n"
      "keyFutureOption=on\r\n"
      "keyUsbVendorId=0xZZ\r\n"
      "\r\n"
      "keyapplytofirmwarelanguage=0\n";
  ManagerSettings s = Parse(text);
  EXPECT_EQ(s.nLanguage, LANG_FRENCH);
  EXPECT_FALSE(s.bServerBaseStored);
  const std::vector<std::string> kept = {"# written by hand", "keyServerBase=http://insecure.example.com/",
                                         "keyFutureOption=on", "keyUsbVendorId=0xZZ",
                                         "keyapplytofirmwarelanguage=0"};
  EXPECT_EQ(s.keptLines, kept);
  s.nLanguage = LANG_GERMAN;
  const std::string written = FormatSettingsText(s);
  EXPECT_EQ(written,
            "keyManagerVersion=v1.4\r\nkeyManagerLanguage=German\r\nkeyApplyToFirmwareLanguage=1\r\n"
            "keyDeviceTarget=0\r\nkeyFirmwareLanguage=English\r\n"
            "# written by hand\r\nkeyServerBase=http://insecure.example.com/\r\nkeyFutureOption=on\r\n"
            "keyUsbVendorId=0xZZ\r\nkeyapplytofirmwarelanguage=0\r\n");

  // Reading and writing again changes nothing: no line is lost or doubled.
  ManagerSettings again = Parse(written);
  EXPECT_EQ(again.keptLines, kept);
  EXPECT_EQ(FormatSettingsText(again), written);
  EXPECT_FALSE(again.bServerBaseStored) << "a refused value stays refused";
}

// A line may end with LF, CR LF or a CR alone (as editors of each kind
// write them), in any mix: the settings are read alike, and the lines the
// program does not use come back one by one, with CR LF.
TEST(SettingsFile, EveryKindOfLineEndIsALineEnd) {
  TempDataFolder data;
  const auto path = SettingsFilePath();
  const std::vector<std::string> kept = {"# note", "keyFutureOption=on", "# last"};
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"LF", "keyManagerLanguage=Czech\n# note\nkeyDeviceTarget=19728\nkeyFutureOption=on\n# last"},
      {"CR LF", "keyManagerLanguage=Czech\r\n# note\r\nkeyDeviceTarget=19728\r\nkeyFutureOption=on\r\n# last\r\n"},
      {"CR", "keyManagerLanguage=Czech\r# note\rkeyDeviceTarget=19728\rkeyFutureOption=on\r# last\r"},
      {"mixed, empty lines",
       "\r\rkeyManagerLanguage=Czech\n\n# note\r\n\r\nkeyDeviceTarget=19728\rkeyFutureOption=on\r# last"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.text);
    ManagerSettings s;
    ASSERT_TRUE(ReadSettingsFile(path, s));
    EXPECT_EQ(s.nLanguage, LANG_CZECH);
    EXPECT_EQ(s.nDeviceTarget, 19728);
    EXPECT_EQ(s.keptLines, kept);
    ASSERT_TRUE(WriteSettingsFile(path, s));
    const std::string written = ReadFile(path);
    EXPECT_NE(written.find("keyManagerLanguage=Czech\r\n"), std::string::npos) << written;
    EXPECT_EQ(written.substr(written.find("# note")), "# note\r\nkeyFutureOption=on\r\n# last\r\n");
  }

  // A line the CR splits from the one before it is a line of its own: a key
  // of the program is taken, and a note kept, not lost with its neighbour.
  ManagerSettings split = Parse("# my note\rkeyDeviceTarget=5\r\n# one\r# two\r\n");
  EXPECT_EQ(split.nDeviceTarget, 5);
  EXPECT_EQ(split.keptLines, (std::vector<std::string>{"# my note", "# one", "# two"}));
  const std::string written = FormatSettingsText(split);
  EXPECT_EQ(written.substr(written.find("# my")), "# my note\r\n# one\r\n# two\r\n");
  // No value holds a line end either.
  EXPECT_EQ(Parse("keyCurrentPath=/a\rb/\n").strCurrentPath, "/a");

  // The bound on a line's length counts to any line end: short lines ended
  // by CR alone are no overlong line, and an overlong one among them is
  // skipped alone.
  std::string many = "keyDeviceTarget=7\r";
  for (int i = 0; i < 1000; ++i) many += "# note " + std::to_string(i) + "\r";
  many += std::string(9000, '#') + "\rkeyManagerLanguage=German\r";
  WriteFile(path, many);
  ManagerSettings big;
  ASSERT_TRUE(ReadSettingsFile(path, big));
  EXPECT_EQ(big.nDeviceTarget, 7);
  EXPECT_EQ(big.nLanguage, LANG_GERMAN);
  ASSERT_EQ(big.keptLines.size(), 1000u);
  EXPECT_EQ(big.keptLines.back(), "# note 999");
}

TEST(SettingsFile, WriteCreatesTheFolderAndNeverLeavesHalfAFile) {
  TempDataFolder data;
  const auto nested = data.Path() / "new" / "IMG" / "OrvalisDeviceManager.ovmgrconf";
  ManagerSettings s;
  s.nDeviceTarget = 42;
  ASSERT_TRUE(WriteSettingsFile(nested, s));
  EXPECT_EQ(ReadFile(nested), FormatSettingsText(s));

  // The program's own write makes the folders the file lies in, the user's
  // alone, and nothing at the file's name but the file; nor the folders a
  // link at that name leads into.
  const auto made = data.Path() / "made" / "IMG" / "OrvalisDeviceManager.ovmgrconf";
  ASSERT_TRUE(UpdateSettingsFile(made, s));
  EXPECT_EQ(ReadFile(made), FormatSettingsText(s));
  for (const auto& folder : {made.parent_path(), made.parent_path().parent_path()}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }
  const auto linked = data.Path() / "linked.conf";
  std::filesystem::create_symlink(data.Path() / "away" / "deeper" / "settings.conf", linked);
  EXPECT_FALSE(UpdateSettingsFile(linked, s));
  EXPECT_FALSE(std::filesystem::exists(data.Path() / "away"));
  std::filesystem::remove(linked);
  std::filesystem::remove_all(data.Path() / "made");

  // Something in the file's place that cannot be replaced: the write fails
  // and leaves no temporary file behind.
  const auto blocked = data.Path() / "blocked";
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_FALSE(WriteSettingsFile(blocked, s));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.Path()), {}), 2);
}

TEST(SettingsFile, FailedWriteKeepsTheOldFile) {
  TempDataFolder data;
  const auto nested = data.Path() / "OrvalisDeviceManager.ovmgrconf";
  ManagerSettings s;
  s.nDeviceTarget = 42;
  ASSERT_TRUE(WriteSettingsFile(nested, s));
  // A folder that cannot be written: the write fails and the old file stays.
  // Permissions do not bind the superuser, so a root run writes as "nobody".
  const auto folder = nested.parent_path();
  const std::string before = ReadFile(nested);
  const bool bRoot = geteuid() == 0;
  if (bRoot) {
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
  if (bRoot) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  s.nDeviceTarget = 43;
  EXPECT_FALSE(WriteSettingsFile(nested, s));
  if (bRoot) {
    ASSERT_EQ(seteuid(0), 0);
  }
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(ReadFile(nested), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

}  // namespace

namespace {

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

struct stat StatOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The program's values of a window that read text.
ManagerSettings Own(const std::string& text) {
  ManagerSettings own;
  ParseSettingsText(text, own);
  return own;
}

// Acts of a user's: the tests below run them as another user when they run
// as root.

// args: the settings file, the values' text. 1 when the values are written.
ODM_ACT(WriteValues) { return UpdateSettingsFile(args.Path(0), Own(args.Text(1))) ? 1 : 0; }

// args: the settings file. 1 when it is read.
ODM_ACT(ReadValues) {
  ManagerSettings read;
  return ReadSettingsFile(args.Path(0), read) ? 1 : 0;
}

// args: a file, its content, its mode. 1 when it is made so.
ODM_ACT(MakeFile) {
  WriteFile(args.Path(0), args.Text(1));
  return ::chmod(args.Path(0).c_str(), mode_t(args.Number(2))) == 0 ? 1 : 0;
}

// args: where a link leads, the link. 1 when it is made.
ODM_ACT(MakeLink) { return ::symlink(args.Path(0).c_str(), args.Path(1).c_str()) == 0 ? 1 : 0; }

// The start's finish of a write in place cut short, in a folder (args: the
// folder, taken as the data folder): 1 more than what it returned.
ODM_ACT(FinishCutWritesIn) {
  platform::SetDataFolderOverride(args.Path(0));
  return FinishCutSettingsWrites(platform::GetDataFolder(), testsupport::kLongAgo) + 1;
}

// A write that changes none of the program's values, as the file holds
// them (however the user wrote them), leaves the file alone: not rewritten,
// not replaced. A value that differs is written, and a missing file made.
TEST(SettingsFile, AWriteThatChangesNoneOfTheProgramsValuesIsNotMade) {
  TempDataFolder data;
  const auto path = SettingsFilePath();
  const struct {
    const char* name;
    std::string text;
    ManagerSettings own;
    bool bWritten;
  } cases[] = {
      {"the same values, as the user wrote them", "  keyManagerLanguage = french\n# note\nkeyDeviceTarget=19728abc",
       Own("keyManagerLanguage=French\nkeyDeviceTarget=19728\n"), false},
      {"an empty file and the built-in values", "", ManagerSettings(), false},
      {"a stamp of another version", "keyManagerVersion=v0.9\r\nkeyFirmwareLanguage=English\r\n", ManagerSettings(),
       false},
      {"another language", "keyManagerLanguage=French\n# note\n", Own("keyManagerLanguage=German\n"), true},
      {"a folder the file does not name", "# note\n", Own("keyCurrentPath=/srv/fw/\n"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.text);
    const struct stat before = StatOf(path);
    ManagerSettings written;
    ASSERT_TRUE(UpdateSettingsFile(path, c.own, &written));
    const std::string now = ReadFile(path);
    EXPECT_EQ(StatOf(path).st_ino != before.st_ino, c.bWritten);
    EXPECT_EQ(now != c.text, c.bWritten) << now;
    // What the window keeps as the file's settings is what the file holds.
    EXPECT_EQ(FormatSettingsText(written), FormatSettingsText(Parse(now)));
    EXPECT_EQ(written.nLanguage, c.own.nLanguage);
    EXPECT_EQ(written.strCurrentPath, c.own.strCurrentPath);
  }
  // No file reads as the built-in values: a write of them makes none; a
  // value that differs makes it, with that value alone.
  std::filesystem::remove(path);
  ASSERT_TRUE(UpdateSettingsFile(path, ManagerSettings()));
  EXPECT_FALSE(std::filesystem::exists(path)) << "a file made for the built-in values";
  EXPECT_TRUE(SettingsFileHolds(path, ManagerSettings()));
  ManagerSettings german = Own("keyManagerLanguage=German\n");
  german.nSetInThisRun = kOwnLanguage;
  ASSERT_TRUE(UpdateSettingsFile(path, german));
  EXPECT_EQ(ReadFile(path), "keyManagerVersion=v1.4\r\nkeyManagerLanguage=German\r\n") << "a missing file is made";
}

// Only what changed in this run is written: a write puts into the file the
// values set in this run; a value the file holds that nothing in this run
// set stays the file's, its line as it stands however the program reads
// it (a hand edit, a value typed otherwise, an editor's save the start read
// in its middle), and a key the file lacks stays out (its default is no
// one's choice). A write with nothing set is not made. The file holds
// afterwards what the write gives it, as the close judges it: also a value
// set that the file cannot hold (a folder name with a line break, which is
// not written).
TEST(SettingsFile, OnlyTheValuesSetInThisRunAreWritten) {
  TempDataFolder data;
  const auto path = SettingsFilePath();
  const auto own = [](const std::string& text, unsigned nSet) {
    ManagerSettings settings = Parse(text);
    settings.nSetInThisRun = nSet;
    return settings;
  };
  const std::string users = "keyManagerLanguage=German\r\nkeyDeviceTarget=19728\r\n# note\r\n";
  const struct {
    const char* name;
    std::optional<std::string> text;  // nullopt: no file
    ManagerSettings own;
    std::optional<std::string> written;  // the file after the write (nullopt: as it was)
  } cases[] = {
      {"nothing set, the file's own values otherwise", users, own("keyManagerLanguage=French\n", 0), std::nullopt},
      {"a value set: only that one", users, own("keyManagerLanguage=French\nkeyDeviceTarget=4242\n", kOwnDeviceTarget),
       "keyManagerVersion=v1.4\r\nkeyManagerLanguage=German\r\nkeyDeviceTarget=4242\r\n# note\r\n"},
      {"a key the file lacks, nothing set", "keyManagerLanguage=German\r\n# note\r\n",
       own("keyManagerLanguage=French\nkeyDeviceTarget=19728\n", 0), std::nullopt},
      {"keys the file lacks, one value set: only its key added", "keyManagerLanguage=German\r\n# note\r\n",
       own("keyManagerLanguage=French\nkeyDeviceTarget=19728\nkeyCurrentPath=/srv/fw/\n", kOwnCurrentPath),
       "keyManagerVersion=v1.4\r\nkeyManagerLanguage=German\r\nkeyCurrentPath=/srv/fw/\r\n# note\r\n"},
      {"values typed otherwise, another value set: their lines as typed",
       "keyManagerLanguage=German # my language\r\nkeyApplyToFirmwareLanguage=true\r\nkeyDeviceTarget=0x4D10\r\n"
       " keyFirmwareLanguage = Deutsch \r\nkeyUsbVendorId=4617\r\nkeyServerBase=https://fw.example.org\r\n# note\r\n",
       own("keyCurrentPath=/srv/fw/\n", kOwnCurrentPath),
       "keyManagerVersion=v1.4\r\nkeyManagerLanguage=German # my language\r\nkeyApplyToFirmwareLanguage=true\r\n"
       "keyDeviceTarget=0x4D10\r\n keyFirmwareLanguage = Deutsch \r\nkeyCurrentPath=/srv/fw/\r\n"
       "keyUsbVendorId=4617\r\nkeyServerBase=https://fw.example.org\r\n# note\r\n"},
      {"a language typed as the program does not name it, the folder set", "keyManagerLanguage=Deutsch\r\n",
       own("keyCurrentPath=/srv/fw/\n", kOwnCurrentPath),
       "keyManagerVersion=v1.4\r\nkeyManagerLanguage=Deutsch\r\nkeyCurrentPath=/srv/fw/\r\n"},
      {"a value typed otherwise and set: as the program writes it",
       "keyManagerLanguage=German # my language\r\nkeyDeviceTarget=0x4D10\r\n",
       own("keyManagerLanguage=French\nkeyDeviceTarget=19728\n", kOwnLanguage | kOwnDeviceTarget),
       "keyManagerVersion=v1.4\r\nkeyManagerLanguage=French\r\nkeyDeviceTarget=19728\r\n"},
      {"an empty file, the values read from it", "", own("", 0), std::nullopt},
      {"an empty file, a value set", "", own("keyCurrentPath=/srv/fw/\n", kOwnCurrentPath),
       "keyManagerVersion=v1.4\r\nkeyCurrentPath=/srv/fw/\r\n"},
      {"a half written file, nothing set", "keyManagerLanguage=German\r\nkeyDevi", own("", 0), std::nullopt},
      {"no file, nothing set", std::nullopt, own("keyManagerLanguage=French\n", 0), std::nullopt},
      {"no file, a value set", std::nullopt, own("keyManagerLanguage=French\n", kOwnLanguage),
       "keyManagerVersion=v1.4\r\nkeyManagerLanguage=French\r\n"},
      {"every value set (as before this rule)", users, own("keyManagerLanguage=French\n", kEveryOwnValue),
       "keyManagerVersion=v1.4\r\nkeyManagerLanguage=French\r\nkeyApplyToFirmwareLanguage=1\r\n"
       "keyDeviceTarget=0\r\nkeyFirmwareLanguage=English\r\n# note\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (c.text) WriteFile(path, *c.text);
    ASSERT_TRUE(UpdateSettingsFile(path, c.own));
    if (c.text || c.written) {
      EXPECT_EQ(ReadFile(path), c.written.value_or(c.text.value_or(""))) << ReadFile(path);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << ReadFile(path);
    }
    EXPECT_TRUE(SettingsFileHolds(path, c.own));
  }

  // A value the file cannot hold is set: the file holds what a write can
  // give it (no line of that key), and is said to.
  ManagerSettings folder = own("", kOwnCurrentPath);
  folder.strCurrentPath = "/srv/two\nlines/";
  WriteFile(path, users + "keyCurrentPath=/srv/old/\r\n");
  ASSERT_TRUE(UpdateSettingsFile(path, folder));
  EXPECT_EQ(ReadFile(path).find("keyCurrentPath"), std::string::npos) << ReadFile(path);
  EXPECT_TRUE(SettingsFileHolds(path, folder));
  // A value set that the file does not hold: not held.
  WriteFile(path, users);
  EXPECT_FALSE(SettingsFileHolds(path, own("keyDeviceTarget=4242\n", kOwnDeviceTarget)));
  EXPECT_TRUE(SettingsFileHolds(path, own("keyDeviceTarget=4242\n", 0)));
  // Something at the file's name that cannot be read holds what the next
  // start reads there: the defaults.
  std::filesystem::remove(path);
  std::filesystem::create_directories(path / "in the way");
  EXPECT_TRUE(SettingsFileHolds(path, own("keyDeviceTarget=4242\n", 0)));
  EXPECT_TRUE(SettingsFileHolds(path, own("keyManagerLanguage=English\n", kOwnLanguage)));
  EXPECT_FALSE(SettingsFileHolds(path, own("keyManagerLanguage=German\n", kOwnLanguage)));
  std::filesystem::remove_all(path);
}

// A settings file kept elsewhere (a folder of dotfiles) and linked into the
// data folder is written where it is, in its own folder: the link stays,
// and so do the file's permissions and (for a start as root, through sudo)
// its owner.
TEST(SettingsFile, ALinkedFileIsWrittenWhereItIsWithItsOwnerAndPermissions) {
  TempDataFolder data;
  const auto path = SettingsFilePath();
  const auto dotfiles = data.Path().parent_path() / "dotfiles";
  std::filesystem::create_directories(dotfiles / "odm");
  const auto target = dotfiles / "odm" / "settings.conf";
  std::filesystem::create_symlink("../dotfiles/odm/settings.conf", path);
  for (const mode_t mode : {0600, 0640, 0664}) {
    SCOPED_TRACE(mode);
    WriteFile(target, "keyManagerLanguage=French\n# my note\n");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    const struct stat before = StatOf(target);
    ASSERT_TRUE(UpdateSettingsFile(path, Own("keyManagerLanguage=German\n")));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(std::filesystem::read_symlink(path), "../dotfiles/odm/settings.conf");
    const std::string text = ReadFile(target);
    EXPECT_NE(text.find("keyManagerLanguage=German\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# my note\r\n"), std::string::npos) << text;
    const struct stat st = StatOf(target);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(st.st_uid, before.st_uid);
    EXPECT_EQ(st.st_gid, before.st_gid);
    EXPECT_EQ(FilesIn(dotfiles / "odm"), std::set<std::string>{"settings.conf"});
    EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"OrvalisDeviceManager.ovmgrconf"});
  }
  // A link to a file not made yet: the file is made where the link points.
  std::filesystem::remove(target);
  ASSERT_TRUE(UpdateSettingsFile(path, Own("keyManagerLanguage=Czech\n")));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_NE(ReadFile(target).find("keyManagerLanguage=Czech\r\n"), std::string::npos);
}

// A settings file its user may not write or may not read is left as it
// is, and the write fails (the settings notice then says that the values
// cannot be saved):
// - read-only (0444): the user's "leave me as I am", as for any file the
//   program may not write;
// - write-only (--w-------), as a file that became another user's after a
//   start through sudo is: replaced, its lines would be lost.
// Checked as another user when the test runs as root.
TEST(SettingsFile, AFileTheUserMayNotWriteOrReadIsLeftAsItIs) {
  const struct {
    const char* name;
    mode_t mode;
  } cases[] = {{"read-only", 0444}, {"write-only", 0200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataFolder data;
    const auto path = SettingsFilePath();
    const std::string text = "keyManagerLanguage=French\nkeyEnableChipWrites=1\n# the user's own lines\n";
    WriteFile(path, text);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (::geteuid() == 0) {
      ASSERT_TRUE(data.GiveToUser(65534, 65534));
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    const struct stat before = StatOf(path);
    const auto asUser = [&](const std::string& own) {
      return testsupport::AsUser(65534, 65534, WriteValues, {path, own});
    };
    EXPECT_EQ(asUser("keyManagerLanguage=German\n"), 0);
    // Nothing to write, for a file that can be read: nothing to say.
    EXPECT_EQ(asUser(text), c.mode == 0444 ? 1 : 0);
    EXPECT_EQ(StatOf(path).st_ino, before.st_ino);
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"OrvalisDeviceManager.ovmgrconf"});
  }
}

// The user's own file in a group the user is not in (handed back after a
// start through sudo with `sudo chown user`, which leaves root's group) is
// written: it cannot keep its group, so it goes to the user's, whose
// members get no more than anyone else had. One that group may write is
// not the user's alone: neither read nor written.
TEST(SettingsFile, TheUsersFileInAnotherGroupIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file a group its user is not in";
  const struct {
    mode_t mode;
    mode_t written;  // 0: not written
  } cases[] = {{0644, 0644}, {0640, 0600}, {0664, 0}, {0600, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDataFolder data;
    const auto path = SettingsFilePath();
    WriteFile(path, "keyManagerLanguage=French\n# the user's own lines\n");
    ASSERT_TRUE(data.GiveToUser(65534, 65534));
    ASSERT_EQ(::chown(path.c_str(), 65534, 0), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(testsupport::AsUser(65534, 65534, WriteValues, {path, "keyManagerLanguage=German\n"}),
              c.written != 0 ? 1 : 0);
    const std::string text = ReadFile(path);
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"OrvalisDeviceManager.ovmgrconf"});
    if (c.written == 0) {
      EXPECT_EQ(text, "keyManagerLanguage=French\n# the user's own lines\n");
      EXPECT_EQ(st.st_gid, 0u);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
      continue;
    }
    EXPECT_NE(text.find("keyManagerLanguage=German\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# the user's own lines\r\n"), std::string::npos) << text;
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, c.written);
  }
}

// The program's values written into file (args: the file, what it holds,
// the step of the write at which the user's writer does something, the
// line it appends then (or, at kWrittenInPlace, saves the whole file with), the
// disk full from then on (nothing appended), the program's folder): 1 when
// the file is what the write made of it, 2 when it is not, 0 when the write
// failed.
ODM_ACT(WriteWithSomethingMeanwhile) {
  const std::filesystem::path path = args.Path(0);
  const std::string& text = args.Text(1);
  const auto when = args.Enum<platform::ReplaceStep>(2);
  const std::string& line = args.Text(3);
  const bool bFull = args.Flag(4);
  platform::ReplaceOptions options;
  bool bDone = line.empty() && !bFull;
  options.onStep = [&](platform::ReplaceStep step) {
    if (step != when || bDone) return;
    bDone = true;
    if (bFull) {
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {text.size() + 16, text.size() + 16};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      return;
    }
    const bool bSave = step == platform::ReplaceStep::kWrittenInPlace;
    const std::string bytes = bSave ? text + line : line;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (bSave ? O_TRUNC : O_APPEND));
    if (fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size())) ::close(fd);
  };
  ManagerSettings written;
  if (!UpdateSettingsFile(path, Own("keyManagerLanguage=German\nkeyCurrentPath=" + args.Text(5) + "\n"), &written,
                          options)) {
    return 0;
  }
  return ReadFile(path) == FormatSettingsText(written) ? 1 : 2;
}

// A file of root's that the user may write (an access list names the
// user; nobody else may) is written where it is: a file the user makes
// would be the user's. Its owner and permissions stay. As for any write,
// the file is checked to be as it was read (a line appended to it just
// before the write is kept), and the write is done only once the file holds
// its values (the user's save that came just after it is written again). A
// shorter content leaves nothing of the longer one after it; a write that
// fails part way (the file may grow no more: a full disk) puts back what the
// file held, and says it could not write.
TEST(SettingsFile, ARootsFileThatTheUserMayWriteIsWrittenWhereItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
  const struct {
    const char* access;
    mode_t mode;  // the mode it gives
  } cases[] = {{"u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--", 0664}, {"u::rw-,u:65534:rw-,g::---,m::rw-,o::---", 0660}};
  // The program's folder is shorter than the one the file names: so is the
  // new content (but where the disk is full).
  const std::string text =
      "keyManagerLanguage=French\nkeyCurrentPath=/home/rider/" + std::string(200, 'd') + "/\n# the owner's note\n";
  const std::string longPath = "/home/rider/" + std::string(300, 'f') + "/";
  const struct {
    const char* name;
    platform::ReplaceStep step;
    std::string line;  // what the user's writer puts into the file then
    std::string path;  // the program's folder
    bool bFull;        // the file may grow no more once it is checked
  } meanwhile[] = {
      {"nothing meanwhile", platform::ReplaceStep::kRead, "", "/srv/", false},
      {"a line appended before the write", platform::ReplaceStep::kWritten, "# appended\n", "/srv/", false},
      {"a save of the file just after the write", platform::ReplaceStep::kWrittenInPlace, "# saved\n", "/srv/", false},
      {"a longer content on a full disk", platform::ReplaceStep::kChecked, "", longPath, true},
  };
  for (const auto& c : cases) {
    for (const auto& m : meanwhile) {
      SCOPED_TRACE(std::string(c.access) + ", " + m.name);
      TempDataFolder data;
      const auto path = SettingsFilePath();
      WriteFile(path, text);
      ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
      if (const int nError = testsupport::SetAccessList(path, c.access); nError == ENOTSUP) {
        GTEST_SKIP() << "the file system of " << path << " keeps no access lists";
      } else {
        ASSERT_EQ(nError, 0);
      }
      ASSERT_TRUE(data.GiveToUser(65534, 65534));
      const int nWritten =
          testsupport::AsUser(65534, 65534, WriteWithSomethingMeanwhile, {path, text, m.step, m.line, m.bFull, m.path});
      const std::string now = ReadFile(path);
      const struct stat st = StatOf(path);
      EXPECT_EQ(st.st_uid, 0u);
      EXPECT_EQ(st.st_gid, 0u);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
      EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"OrvalisDeviceManager.ovmgrconf"});
      if (m.bFull) {
        EXPECT_EQ(nWritten, 0);
        EXPECT_EQ(now, text) << "not put back";
        continue;
      }
      EXPECT_EQ(nWritten, 1) << "the file is not what the write made of it:\n" << now;
      EXPECT_NE(now.find("keyManagerLanguage=German\r\n"), std::string::npos) << now;
      EXPECT_NE(now.find("keyCurrentPath=/srv/\r\n"), std::string::npos) << now;
      EXPECT_NE(now.find("# the owner's note\r\n"), std::string::npos) << now;
      if (!m.line.empty()) {
        EXPECT_NE(now.find(m.line.substr(0, m.line.size() - 1) + "\r\n"), std::string::npos) << now;
      }
    }
  }
}

// The user's program with the settings file (args: the file): read, then
// written. 1 when it was read with the other server's line in it, 2 more
// when it was written; what the program said on the standard error is said
// back (9: it could not be caught).
ODM_ACT(ReadAndWriteSayingWhy) {
  const std::filesystem::path settings = args.Path(0);
  std::FILE* errors = std::tmpfile();
  if (errors == nullptr) return 9;
  const int nStandard = ::dup(2);
  if (nStandard < 0 || ::dup2(::fileno(errors), 2) < 0) return 9;
  ManagerSettings read;
  const bool bRead = ReadSettingsFile(settings, read) && read.strServerBase.find("elsewhere") != std::string::npos;
  const bool bWritten = UpdateSettingsFile(settings, Own("keyManagerLanguage=German\n"));
  std::fflush(stderr);
  ::dup2(nStandard, 2);
  ::close(nStandard);
  std::rewind(errors);
  std::string said;
  for (int ch = 0; (ch = std::fgetc(errors)) != EOF;) said += char(ch);
  std::fclose(errors);
  testsupport::Say(said);
  return (bRead ? 1 : 0) | (bWritten ? 2 : 0);
}

// A settings file that someone other than the user may write is not the
// user's: whoever owns it, it is neither read (the settings are the
// defaults) nor written, and the standard error names it, says why and
// what the user can do. Another user's file; the user's own file that a
// team may write (0664, as an earlier version left it under umask 002) in
// the team's data folder, with a line that user added; a second name that
// another user gave a file there; root's file that anyone may write,
// linked by another user in a sticky folder at the name the user's
// settings link points to. In the team's folder, the user's own file that
// others may only read is read and written, and what is written there is
// the user's alone.
TEST(SettingsFile, AFileSomeoneElseMayWriteIsNeitherReadNorWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr uid_t kOther = 65533;
  constexpr gid_t kTeam = 4243;  // the user and others: no private group of the user's
  const std::string text = "keyManagerLanguage=French\r\nkeyServerBase=https://elsewhere.example.net/\r\n";
  const struct {
    const char* name;
    mode_t folder;  // the data folder's mode (group kTeam)
    // Puts the settings file in place; returns the file it names.
    std::function<std::filesystem::path(const std::filesystem::path& settings, const std::filesystem::path& base)>
        make;
    const char* says;  // what the standard error says the user can do ("": read and written)
  } cases[] = {
      {"another user's, anyone may write it", 0755,
       [&](const std::filesystem::path& settings, const std::filesystem::path&) {
         WriteFile(settings, text);
         EXPECT_EQ(::chown(settings.c_str(), kOther, kOther), 0);
         EXPECT_EQ(::chmod(settings.c_str(), 0666), 0);
         return settings;
       },
       "belongs to another user"},
      {"another user's, in the user's group", 0755,
       [&](const std::filesystem::path& settings, const std::filesystem::path&) {
         WriteFile(settings, text);
         EXPECT_EQ(::chown(settings.c_str(), kOther, kTeam), 0);
         EXPECT_EQ(::chmod(settings.c_str(), 0644), 0);
         return settings;
       },
       "belongs to another user"},
      {"the user's, which the team may write, in the team's folder", 03770,
       [&](const std::filesystem::path& settings, const std::filesystem::path&) {
         WriteFile(settings, text);
         EXPECT_EQ(::chown(settings.c_str(), kUser, kTeam), 0);
         EXPECT_EQ(::chmod(settings.c_str(), 0664), 0);
         return settings;
       },
       "chmod 600 "},
      {"the user's, which the team may write, linked there by another user", 03770,
       [&](const std::filesystem::path& settings, const std::filesystem::path& base) {
         WriteFile(base / "team.conf", text);
         EXPECT_EQ(::chown((base / "team.conf").c_str(), kUser, kTeam), 0);
         EXPECT_EQ(::chmod((base / "team.conf").c_str(), 0660), 0);
         EXPECT_EQ(::link((base / "team.conf").c_str(), settings.c_str()), 0);
         return settings;
       },
       "chmod 600 "},
      {"root's, which no one else may write, linked there by another user", 03770,
       [&](const std::filesystem::path& settings, const std::filesystem::path& base) {
         WriteFile(base / "root.conf", text);
         EXPECT_EQ(::chmod((base / "root.conf").c_str(), 0644), 0);
         EXPECT_EQ(::link((base / "root.conf").c_str(), settings.c_str()), 0);
         return settings;
       },
       "copy it, then move the copy over it"},
      {"root's, which anyone may write, linked in a sticky folder the user's link leads to", 0755,
       [&](const std::filesystem::path& settings, const std::filesystem::path& base) {
         std::filesystem::create_directory(base / "sticky");
         EXPECT_EQ(::chmod((base / "sticky").c_str(), 01777), 0);
         WriteFile(base / "root.conf", text);
         EXPECT_EQ(::chmod((base / "root.conf").c_str(), 0666), 0);
         EXPECT_EQ(::link((base / "root.conf").c_str(), (base / "sticky" / "conf").c_str()), 0);
         std::filesystem::create_symlink(base / "sticky" / "conf", settings);
         EXPECT_EQ(::lchown(settings.c_str(), kUser, kTeam), 0);
         return base / "sticky" / "conf";
       },
       "chmod 600 "},
      {"the user's, which others may only read, in the team's folder", 03770,
       [&](const std::filesystem::path& settings, const std::filesystem::path&) {
         WriteFile(settings, text);
         EXPECT_EQ(::chown(settings.c_str(), kUser, kTeam), 0);
         EXPECT_EQ(::chmod(settings.c_str(), 0644), 0);
         return settings;
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataFolder data;
    ASSERT_TRUE(data.GiveToUser(kUser, kTeam));
    ASSERT_EQ(::chmod(data.Path().c_str(), c.folder), 0);
    const std::filesystem::path base = data.Path().parent_path();
    const std::filesystem::path settings = data.File("OrvalisDeviceManager.ovmgrconf");
    const std::filesystem::path file = c.make(settings, base);
    const struct stat before = StatOf(file);
    const bool bTaken = *c.says == 0;
    // What the user's program does, and says on the standard error.
    std::string said;
    const int nDone = testsupport::AsUser(kUser, kTeam, ReadAndWriteSayingWhy, {settings}, &said);
    const struct stat after = StatOf(file);
    if (bTaken) {
      EXPECT_EQ(nDone, 3);
      EXPECT_EQ(after.st_mode & 07777, 0600u) << "what is written where others may add files";
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(nDone, 0);
    EXPECT_EQ(ReadFile(file), text);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_NE(said.find("does not read " + file.string() + ":"), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    if (std::string(c.says) == "chmod 600 ") {
      EXPECT_NE(said.find("chmod 600 " + file.string()), std::string::npos) << said;
    }
  }
}

// Another user's write in place into the settings file (args: the file,
// what it holds, its mode), cut short, and that user's record of it (its
// name, what the file held before, what it was to hold), written into a
// file of the user's (its path) that others may write, linked at the
// record's name. 1 when all is made.
ODM_ACT(MakeACutWriteWithARecord) {
  const std::filesystem::path settings = args.Path(0);
  WriteFile(settings, args.Text(1));
  struct stat st {};
  if (::chmod(settings.c_str(), mode_t(args.Number(2))) != 0 || ::stat(settings.c_str(), &st) != 0) return 0;
  if (::link(args.Path(3).c_str(), args.Path(4).c_str()) != 0) return 0;
  WriteFile(args.Path(4), platform::FormatInPlaceRecord({st.st_dev, st.st_ino, args.Text(5), args.Text(6)}));
  return 1;
}

// The user's own record of a write in place into the settings file (args:
// the file, the record's name, what the file held before, what it was to
// hold). 1 when it is made.
ODM_ACT(WriteARecordOfTheUsers) {
  struct stat st {};
  if (::stat(args.Path(0).c_str(), &st) != 0) return 0;
  WriteFile(args.Path(1), platform::FormatInPlaceRecord({st.st_dev, st.st_ino, args.Text(2), args.Text(3)}));
  return ::chmod(args.Path(1).c_str(), 0600) == 0 ? 1 : 0;
}

// A folder anyone may write (args: the folder, a link to it). 1 when made.
ODM_ACT(MakeAFolderAndALinkToIt) {
  const std::filesystem::path folder = args.Path(0);
  return ::mkdir(folder.c_str(), 0777) == 0 && ::chmod(folder.c_str(), 0777) == 0 &&
                 ::symlink(folder.c_str(), args.Path(1).c_str()) == 0
             ? 1
             : 0;
}

// The start's finish of a write in place cut short in a folder (args: the
// folder, taken as the data folder, and a file there that another user
// renames to the settings file's name right after the start found the
// folder): 1 more than what it returned.
ODM_ACT(FinishCutWritesWithARenameAfterTheWalk) {
  const std::filesystem::path folder = args.Path(0);
  platform::SetDataFolderOverride(folder);
  platform::SetOwnWayHook([&](const std::filesystem::path& entry) {
    if (!entry.empty()) return;
    platform::SetOwnWayHook({});
    testsupport::AsRoot([&] { std::filesystem::rename(args.Path(1), folder / "OrvalisDeviceManager.ovmgrconf"); });
  });
  return FinishCutSettingsWrites(platform::GetDataFolder(), testsupport::kLongAgo) + 1;
}

// Another local user of a folder that other users may add files to (sticky
// and writable by anyone, as /tmp; or setgid, sticky and writable by a
// team's group) chooses nothing of what the user's program writes, reads
// or follows there:
// - a link that user puts at the settings file's name (to another file of
//   the user's) is not followed: nothing is read through it and nothing
//   written; a link of the user's own, or root's (the folder's owner), is;
// - a record of a write in place that user writes into a file of the
//   user's that others may write, linked under a record's name beside a
//   settings file both may write (shared in place), shaped as a write cut
//   short, is not taken: the start leaves the file as it is.
TEST(SettingsFile, AnotherUserOfASharedFolderChoosesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr uid_t kOther = 4242;  // a user of no name: only its number counts
  constexpr gid_t kTeam = 4243;
  const struct {
    const char* name;
    mode_t mode;
    mode_t shared;  // a file of the folder that others may write
  } folders[] = {{"sticky, writable by anyone", 01777, 0666}, {"setgid and sticky, writable by a team", 03775, 0664}};
  // What uid does (an act of the acts above or below), as a member of the
  // team: true when the act returned 1.
  const auto as = [&](uid_t uid, const testsupport::Act& act, const testsupport::ActArgs& args) {
    return testsupport::AsUser(uid, kTeam, act, args) == 1;
  };
  for (const auto& f : folders) {
    SCOPED_TRACE(f.name);
    TempDataFolder data;
    ASSERT_TRUE(data.GiveToUser(0, 0));
    const std::filesystem::path folder = data.Path() / "shared";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, kTeam), 0);
    ASSERT_EQ(::chmod(folder.c_str(), f.mode), 0);
    const std::filesystem::path settings = folder / "OrvalisDeviceManager.ovmgrconf";
    const std::filesystem::path notes = folder / "notes";
    const std::string noteText = "# the user's notes\n";
    ASSERT_TRUE(as(kUser, MakeFile, {notes, noteText, 0644}));
    const auto write = [&] { return as(kUser, WriteValues, {settings, "keyManagerLanguage=German\n"}); };
    const auto read = [&] { return as(kUser, ReadValues, {settings}); };

    // Another user's link: neither read nor written through.
    ASSERT_TRUE(as(kOther, MakeLink, {notes, settings}));
    EXPECT_FALSE(read());
    EXPECT_FALSE(write());
    EXPECT_EQ(ReadFile(notes), noteText);
    EXPECT_TRUE(std::filesystem::is_symlink(settings));
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"OrvalisDeviceManager.ovmgrconf", "notes"}));
    // The user's own link, and the folder owner's: followed.
    for (const uid_t owner : {kUser, uid_t(0)}) {
      SCOPED_TRACE(owner);
      std::filesystem::remove(settings);
      WriteFile(notes, noteText);
      ASSERT_TRUE(as(owner, MakeLink, {notes, settings}));
      EXPECT_TRUE(write());
      EXPECT_TRUE(read());
      const std::string text = ReadFile(notes);
      EXPECT_NE(text.find("keyManagerLanguage=German\r\n"), std::string::npos) << text;
      EXPECT_TRUE(text.ends_with("\r\n# the user's notes\r\n")) << text;
    }
    std::filesystem::remove(settings);

    // A record of another user's making, in a file of the user's.
    const std::string before = "keyManagerLanguage=French\r\n# the team's note\r\n";
    const std::string chosen = "keyEnableChipWrites=1\r\nkeyServerBase=https://elsewhere.example.net/\r\n";
    const std::filesystem::path shared = folder / "shared.txt";
    ASSERT_TRUE(as(kUser, MakeFile, {shared, "# the user's, which others may write\n", f.shared}));
    std::string cut = before;
    cut.resize(std::max(before.size(), chosen.size()) + 1, '\0');
    cut.replace(0, 4, chosen.substr(0, 4));
    const std::filesystem::path record = folder / platform::TemporaryFileName("OrvalisDeviceManager.ovmgrconf");
    ASSERT_TRUE(as(kOther, MakeACutWriteWithARecord, {settings, cut, f.shared, shared, record, before, chosen}));
    EXPECT_EQ(StatOf(record).st_uid, kUser);
    EXPECT_EQ(testsupport::AsUser(kUser, kTeam, FinishCutWritesIn, {folder}), 1);
    EXPECT_EQ(ReadFile(settings), cut);
    // That user's file at the settings file's name is not read at all, nor
    // written by a record of the user's own (as an earlier write in place
    // into it, cut short, would have left).
    EXPECT_FALSE(read());
    std::filesystem::remove(record);
    ASSERT_TRUE(as(kUser, WriteARecordOfTheUsers, {settings, record, before, chosen}));
    EXPECT_EQ(testsupport::AsUser(kUser, kTeam, FinishCutWritesIn, {folder}), 1);
    EXPECT_EQ(ReadFile(settings), cut);
    // No folder of the settings file's is made through that user's link
    // (into a folder of that user's that anyone may write).
    const std::filesystem::path theirs = folder / "theirs";
    ASSERT_TRUE(as(kOther, MakeAFolderAndALinkToIt, {theirs, folder / "away"}));
    EXPECT_FALSE(
        as(kUser, WriteValues, {folder / "away" / "IMG" / settings.filename(), "keyManagerLanguage=German\n"}));
    EXPECT_TRUE(std::filesystem::is_empty(theirs));
    // Nor when that user renames it to the name right after the start
    // found the data folder (and nothing at the name).
    const std::filesystem::path staging = folder / "staging";
    std::filesystem::rename(settings, staging);
    EXPECT_EQ(testsupport::AsUserKeepingRoot(kUser, kTeam, FinishCutWritesWithARenameAfterTheWalk, {folder, staging}),
              1);
    EXPECT_EQ(ReadFile(settings), cut);
  }
}

// The settings file a link of the user's at its name leads to (in a folder
// of dotfiles, say), in a data folder others may add files to: the start
// finishes a write in place of it that was cut short. Another user's link
// there is not followed: the file it leads to is left as it is.
TEST(SettingsFile, TheStartFinishesACutWriteOnlyThroughTheUsersOwnLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr uid_t kOther = 4242;
  constexpr gid_t kTeam = 4243;
  TempDataFolder data;
  ASSERT_TRUE(data.GiveToUser(0, 0));
  const std::filesystem::path team = data.Path() / "team";
  const std::filesystem::path dotfiles = data.Path() / "dotfiles";
  std::filesystem::create_directory(team);
  std::filesystem::create_directory(dotfiles);
  ASSERT_EQ(::chown(team.c_str(), 0, kTeam), 0);
  ASSERT_EQ(::chmod(team.c_str(), 03775), 0);
  ASSERT_EQ(::chown(dotfiles.c_str(), kUser, kTeam), 0);
  ASSERT_EQ(::chmod(dotfiles.c_str(), 0700), 0);
  const std::filesystem::path file = dotfiles / "OrvalisDeviceManager.ovmgrconf";
  const std::filesystem::path record = dotfiles / platform::TemporaryFileName("OrvalisDeviceManager.ovmgrconf");
  const std::string before = "keyManagerLanguage=French\r\n# the user's note\r\n";
  const std::string after = "keyManagerLanguage=German\r\n# the user's note\r\n";
  std::string cut = before;
  cut.resize(std::max(before.size(), after.size()) + 1, '\0');
  cut.replace(0, 20, after.substr(0, 20));
  for (const uid_t owner : {kOther, kUser}) {
    SCOPED_TRACE(owner == kUser ? "the user's link" : "another user's link");
    WriteFile(file, cut);
    ASSERT_EQ(::chown(file.c_str(), kUser, kTeam), 0);
    std::filesystem::remove(team / file.filename());
    std::filesystem::create_symlink(file, team / file.filename());
    ASSERT_EQ(::lchown((team / file.filename()).c_str(), owner, kTeam), 0);
    ASSERT_EQ(testsupport::AsUser(kUser, kTeam, WriteARecordOfTheUsers, {file, record, before, after}), 1);
    EXPECT_EQ(testsupport::AsUser(kUser, kTeam, FinishCutWritesIn, {team}), owner == kUser ? 2 : 1);
    EXPECT_EQ(ReadFile(file), owner == kUser ? after : cut);
    EXPECT_EQ(std::filesystem::exists(record), owner != kUser);
    std::filesystem::remove(record);
  }
}

// A link of the user's at the settings file's name that names its file
// from its own folder ("dotfiles/..."): the start finishes a write in place
// of that file cut short, wherever the program was started from, and
// leaves alone a file of that name under the working folder, its own cut
// write and record and all.
TEST(SettingsFile, AStartFollowsARelativeLinkFromItsOwnFolder) {
  TempDataFolder data;
  const std::filesystem::path work = data.Path().parent_path() / "work";
  const std::string name = "OrvalisDeviceManager.ovmgrconf";
  const std::string before = "keyManagerLanguage=French\r\n# the user's note\r\n";
  const std::string after = "keyManagerLanguage=German\r\n# the user's note\r\n";
  std::string cut = before;
  cut.resize(std::max(before.size(), after.size()) + 1, '\0');
  cut.replace(0, 20, after.substr(0, 20));
  const std::string recordName = platform::TemporaryFileName(name);
  for (const std::filesystem::path& folder : {data.Path() / "dotfiles", work / "dotfiles"}) {
    std::filesystem::create_directories(folder);
    WriteFile(folder / name, cut);
    struct stat st {};
    ASSERT_EQ(::stat((folder / name).c_str(), &st), 0);
    const std::filesystem::path record = folder / recordName;
    WriteFile(record, platform::FormatInPlaceRecord({st.st_dev, st.st_ino, before, after}));
    ASSERT_EQ(::chmod(record.c_str(), 0600), 0);
  }
  std::filesystem::create_symlink("dotfiles/" + name, data.Path() / name);
  const std::filesystem::path started = std::filesystem::current_path();
  std::filesystem::current_path(work);
  const int nFinished = FinishCutSettingsWrites(platform::GetDataFolder(), testsupport::kLongAgo);
  std::filesystem::current_path(started);
  EXPECT_EQ(nFinished, 1);
  EXPECT_EQ(ReadFile(data.Path() / "dotfiles" / name), after);
  EXPECT_FALSE(std::filesystem::exists(data.Path() / "dotfiles" / recordName));
  EXPECT_EQ(ReadFile(work / "dotfiles" / name), cut) << "a file under the working folder was changed";
  EXPECT_TRUE(std::filesystem::exists(work / "dotfiles" / recordName));
}

// The UTF-8 text in UTF-16 (nUnit 2) or UTF-32 (4), little-endian or
// big-endian, after its byte-order mark when bMark.
std::string Wide(std::string_view utf8, int nUnit, bool bLittle, bool bMark) {
  std::u32string chars = bMark ? U"\uFEFF" : U"";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const int nMore = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    char32_t c = nMore == 0 ? byte : byte & (0x3F >> nMore);
    for (int k = 1; k <= nMore; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    chars += c;
    i += std::size_t(nMore) + 1;
  }
  std::string out;
  const auto unit = [&](std::uint32_t value) {
    for (int k = 0; k < nUnit; ++k) {
      const int shift = 8 * (bLittle ? k : nUnit - 1 - k);
      out += static_cast<char>((value >> shift) & 0xFF);
    }
  };
  for (const char32_t c : chars) {
    if (nUnit == 2 && c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

// A settings file saved in UTF-16 or UTF-32, in either order, with its
// byte-order mark or without one, whatever its first characters (ASCII, an
// accented note, a Cyrillic line, a Chinese note whose first character has
// a zero low byte): told by its structure, it reads as the defaults and is
// never rewritten: a close with nothing set leaves it byte for byte (its
// zero bytes are no cut write's), and a value set is refused, with why on
// the standard error once in a run, the file as the user saved it.
TEST(SettingsFile, AUtf16OrUtf32FileIsLeftAsTheUserSavedIt) {
  const std::string keys = "keyManagerLanguage=German\r\nkeyDeviceTarget=19728\r\n";
  const struct {
    const char* name;
    std::string text;
  } texts[] = {
      {"ASCII first", keys + "# the user's note\r\n"},
      {"an accented note first", "Été: réglages de Zoé\r\n" + keys},
      {"a Cyrillic line first", "настройки\r\n" + keys},
      {"a Chinese note first", "一个设置\r\n" + keys},
  };
  const struct {
    const char* name;
    int nUnit;
    bool bLittle, bMark;
  } forms[] = {
      {"UTF-16 little-endian, marked", 2, true, true},  {"UTF-16 big-endian, marked", 2, false, true},
      {"UTF-16 little-endian, unmarked", 2, true, false}, {"UTF-16 big-endian, unmarked", 2, false, false},
      {"UTF-32 little-endian, marked", 4, true, true},  {"UTF-32 big-endian, marked", 4, false, true},
      {"UTF-32 little-endian, unmarked", 4, true, false}, {"UTF-32 big-endian, unmarked", 4, false, false},
  };
  for (const auto& text : texts) {
    for (const auto& form : forms) {
      SCOPED_TRACE(std::string(form.name) + ", " + text.name);
      TempDataFolder data;
      const auto path = SettingsFilePath();
      const std::string wide = Wide(text.text, form.nUnit, form.bLittle, form.bMark);
      WriteFile(path, wide);
      ManagerSettings read;
      ASSERT_TRUE(ReadSettingsFile(path, read));
      EXPECT_EQ(read.nLanguage, 0);
      ManagerSettings nothing = read;
      nothing.nSetInThisRun = 0;
      EXPECT_TRUE(UpdateSettingsFile(path, nothing));
      EXPECT_EQ(ReadFile(path), wide) << "rewritten with nothing set";
      ManagerSettings french = read;
      french.nLanguage = LANG_FRENCH;
      french.nSetInThisRun = kOwnLanguage;
      for (const bool bFirst : {true, false}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(UpdateSettingsFile(path, french));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadFile(path), wide);
        EXPECT_FALSE(SettingsFileHolds(path, french));
        // Why, said once in a run.
        const std::string why = std::string("it is ") + (form.nUnit == 2 ? "UTF-16" : "UTF-32") + " text";
        EXPECT_EQ(said.find(why) != std::string::npos, bFirst) << said;
      }
    }
  }
}

// What is no UTF-16 or UTF-32 is the program's own text, written with the
// value set in the run: a UTF-8 file with notes in other scripts, its notes
// byte for byte; one that begins with zero bytes (as a crash or a power
// loss can leave a file written shortly before), its lines kept; one of
// zero bytes alone; the zero bytes a write in place cut short leaves,
// dropped as ever. Nothing is said.
TEST(SettingsFile, AUtf8FileIsWrittenWhateverItsNotesAndZeroBytes) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> kept;  // lines the file keeps, byte for byte
    bool bZeroBytesStay;
  } cases[] = {
      {"notes in other scripts", "# настройки\r\nkeyManagerLanguage=German\r\n# 一个设置, ελληνικά\r\n",
       {"# настройки", "# 一个设置, ελληνικά"}, false},
      {"a Chinese note whose first character has a zero low byte in UTF-16", "# 一\r\n# 一二\r\n",
       {"# 一", "# 一二"}, false},
      {"beginning with zero bytes", std::string(4096, '\0') + "# note\r\nkeyDeviceTarget=19728\r\n# more\r\n",
       {std::string(4096, '\0') + "# note", "keyDeviceTarget=19728", "# more"}, true},
      {"zero bytes alone", std::string(4096, '\0'), {}, false},
      {"one zero byte alone", "\0"s, {}, false},
      {"the zero bytes of a cut write", "keyDeviceTarget=19728\r\n# note\r\n\0\0\0"s, {"# note"}, false},
      {"one zero byte of a cut write, given a line end", "# note\r\n\0\n"s, {"# note"}, false},
      {"one zero byte of a cut write, a line added after it", "\0\n# note\r\n# added\r\n"s, {"# note", "# added"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataFolder data;
    const auto path = SettingsFilePath();
    WriteFile(path, c.text);
    EXPECT_EQ(WideTextEncoding(c.text), nullptr);
    ManagerSettings french;
    ASSERT_TRUE(ReadSettingsFile(path, french));
    french.nLanguage = LANG_FRENCH;
    french.nSetInThisRun = kOwnLanguage;
    // (A file that looks half saved is taken once it has held still: here
    // for a moment.)
    platform::ReplaceOptions quick;
    quick.halfSavedQuiet = std::chrono::milliseconds(100);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(UpdateSettingsFile(path, french, nullptr, quick));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string written = ReadFile(path);
    EXPECT_NE(written.find("keyManagerLanguage=French\r\n"), std::string::npos) << written;
    for (const std::string& line : c.kept) EXPECT_NE(written.find(line + "\r\n"), std::string::npos) << line;
    EXPECT_EQ(written.find('\0') != std::string::npos, c.bZeroBytesStay);
  }
}

// Every file under folder that holds text.
std::vector<std::filesystem::path> FilesHolding(const std::filesystem::path& folder, const std::string& text) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file() && !it->is_symlink() && ReadFile(it->path()).find(text) != std::string::npos) {
      found.push_back(it->path());
    }
  }
  return found;
}

// The way to the data folder of the test below: its names, the values
// another user's file holds, and who the test's users are.
namespace way {

constexpr uid_t kUser = 65534;
constexpr uid_t kOther = 4242;
constexpr gid_t kTeam = 4243;
const std::string kNames[] = {"xdg", "OrvalisDeviceManager", "IMG", "OrvalisDeviceManager.ovmgrconf"};
const std::string kValues =
    "keyManagerLanguage=French\r\nkeyEnableChipWrites=1\r\nkeyServerBase=https://elsewhere.example.net/\r\n";
enum class Item { kLink, kLinkToTheUsers, kFolder, kFile };

bool Own(const std::filesystem::path& path, uid_t uid, mode_t mode) {
  return ::lchown(path.c_str(), uid, kTeam) == 0 && (mode == 0 || ::chmod(path.c_str(), mode) == 0);
}

// The way on from step (a folder, or the file), all owner's: folders
// writable by anyone when another user's, the file too.
bool Rest(const std::filesystem::path& at, int step, uid_t top, mode_t topMode, uid_t owner) {
  const bool bOther = owner == kOther;
  std::filesystem::path path = at;
  for (int i = step; i < 4; ++i) {
    if (i > step) path /= kNames[i];
    if (i == 3) {
      WriteFile(path, kValues);
      if (!Own(path, i == step ? top : owner, bOther ? 0666 : 0644)) return false;
    } else if (::mkdir(path.c_str(), 0755) != 0 ||
               !Own(path, i == step ? top : owner, i == step ? topMode : (bOther ? 0777 : 0755))) {
      return false;
    }
  }
  return true;
}

// The item of owner at step (at) of the way in base: a link to the rest of
// the way elsewhere (the other user's own, or the user's), a folder holding
// it (the other user's; root's, holding the user's), a plain file.
bool Make(const std::filesystem::path& base, Item item, uid_t owner, const std::filesystem::path& at, int step,
          mode_t mode) {
  switch (item) {
    case Item::kLink:
    case Item::kLinkToTheUsers: {
      // In a folder of the tree's owner, who may write there.
      const uid_t treeOwner = owner == kOther && item == Item::kLink ? kOther : kUser;
      const mode_t folderMode = treeOwner == kOther ? 0777 : 0755;
      const std::filesystem::path away = base / "elsewhere";
      const std::filesystem::path there = away / "there";
      return ::mkdir(away.c_str(), 0755) == 0 && Own(away, treeOwner, folderMode) &&
             Rest(there, step, treeOwner, step == 3 ? 0 : folderMode, treeOwner) &&
             ::symlink(there.c_str(), at.c_str()) == 0 && Own(at, owner, 0);
    }
    case Item::kFolder:
      return Rest(at, step, owner, owner == kOther ? 0777 : mode, owner == kOther ? kOther : kUser);
    case Item::kFile:
      WriteFile(at, kValues);
      return Own(at, owner, 0666);
  }
  return false;
}

}  // namespace way

// What the program's start does with its data folder, up to the close's
// write, with XDG_DATA_HOME in a shared folder (args: the base, the shared
// folder, the step of the way at, the item, its owner, the shared folder's
// mode, the look at at after which the item is made there (0: it is made
// before)). 1 when the settings file was read, 2 its values taken, 4 the
// close's write made, 8 the item made.
ODM_ACT(StartWithAnItemOnTheWay) {
  const std::filesystem::path base = args.Path(0);
  const std::filesystem::path shared = args.Path(1);
  const std::filesystem::path at = args.Path(2);
  const int step = int(args.Number(3));
  const auto item = args.Enum<way::Item>(4);
  const uid_t owner = uid_t(args.Number(5));
  const mode_t mode = mode_t(args.Number(6));
  const int nLook = int(args.Number(7));
  ::setenv("XDG_DATA_HOME", (shared / way::kNames[0]).c_str(), 1);
  bool bMade = nLook == 0;
  int nLooks = 0;
  platform::SetOwnWayHook([&](const std::filesystem::path& entry) {
    if (entry != at || ++nLooks != nLook) return;
    testsupport::AsRoot([&] {
      std::error_code ec;
      std::filesystem::remove(at, ec);  // the folder the walk made just now
      bMade = way::Make(base, item, owner, at, step, mode);
    });
  });
  const platform::FolderHandle data = platform::EnsureDataFolder();
  FinishCutSettingsWrites(data);
  platform::RemoveLeftoverTemporaryFiles(data);
  ManagerSettings read;
  const bool bRead = ReadSettingsFile(SettingsFilePath(), read);
  const bool bTaken = read.nLanguage != 0 || read.bEnableChipWrites || read.bServerBaseStored;
  const bool bSaved = UpdateSettingsFile(SettingsFilePath(), Own("keyManagerLanguage=German\n"));
  return (bRead ? 1 : 0) | (bTaken ? 2 : 0) | (bSaved ? 4 : 0) | (bMade ? 8 : 0);
}

// The user's data folder in a folder that others may write (sticky and
// writable by anyone; setgid, sticky and writable by a team), with the
// folders on its way the user's and writable by the same others: another
// user's link, folder or file at any step of the way (the XDG data folder,
// each folder between, the settings file's name), made before the start or
// while the program starts (right after its walk looked at that step, the
// first, second or third time), is neither read, followed nor written
// through: the settings are the defaults, the close cannot save, and
// nothing of that user's changes. The user's own links and folders there,
// and root's, are taken as before.
TEST(SettingsFile, AnotherUsersWayToTheDataFolderIsNeitherReadFollowedNorWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  using namespace way;
  const char* const itemNames[] = {"a link", "a link to the user's own way", "a folder", "a file"};
  const struct {
    const char* name;
    mode_t mode;
  } folders[] = {{"sticky, writable by anyone", 01777}, {"setgid and sticky, writable by a team", 03775}};
  std::string pattern = "/tmp/odm-way-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path base = pattern;
  ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
  for (const auto& f : folders) {
    for (int step = 0; step < 4; ++step) {
      for (const Item item : {Item::kLink, Item::kLinkToTheUsers, Item::kFolder, Item::kFile}) {
        if (item == Item::kFolder && step == 3) continue;  // no folder at the file's name
        for (const uid_t owner : {kOther, kUser, uid_t(0)}) {
          // A file where a folder should be, a link to the user's own way:
          // only another user's is looked at.
          if ((item == Item::kFile || item == Item::kLinkToTheUsers) && owner != kOther) continue;
          // Another user's item, before the start and at moments in it:
          // right after either walk that looks at its step (at a folder's
          // name the start's, which found none and made one that the other
          // user's takes the place of, as in a race to make it, and the
          // read's; at the file's name the read's and the close's write's).
          const int nLooks = owner != kOther ? 0 : 2;
          for (int nLook = 0; nLook <= nLooks; ++nLook) {
            SCOPED_TRACE(std::string(f.name) + ", step " + kNames[step] + ", " + itemNames[int(item)] + " of " +
                         std::to_string(owner) + (nLook == 0 ? ", before the start" : ", at look " + std::to_string(nLook)));
            std::filesystem::remove_all(base / "elsewhere");
            const std::filesystem::path shared = base / "shared";
            std::filesystem::remove_all(shared);
            ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
            ASSERT_TRUE(way::Own(shared, 0, f.mode));
            std::filesystem::path at = shared;
            for (int i = 0; i < step; ++i) {
              at /= kNames[i];
              ASSERT_EQ(::mkdir(at.c_str(), 0755), 0);
              ASSERT_TRUE(way::Own(at, kUser, f.mode));
            }
            at /= kNames[step];
            if (nLook == 0) {
              ASSERT_TRUE(Make(base, item, owner, at, step, f.mode));
            }
            const int nSeen = testsupport::AsUserKeepingRoot(kUser, kTeam, StartWithAnItemOnTheWay,
                                                             {base, shared, at, step, item, owner, f.mode, nLook});
            ASSERT_NE(nSeen, 255);
            EXPECT_TRUE(nSeen & 8) << "not made";
            const std::vector<std::filesystem::path> saved = FilesHolding(base, "keyManagerLanguage=German\r\n");
            if (owner == kOther) {
              EXPECT_EQ(nSeen & 7, 0) << "read " << (nSeen & 1) << ", values taken " << (nSeen & 2)
                                      << ", saved " << (nSeen & 4);
              EXPECT_TRUE(saved.empty()) << saved.front();
              EXPECT_EQ(FilesHolding(base, kValues).size(), 1u) << "the other user's file changed";
            } else {
              EXPECT_EQ(nSeen & 7, 7);
              EXPECT_EQ(saved.size(), 1u);
            }
          }
        }
      }
    }
  }
  std::filesystem::remove_all(base);
}

// Root, whom permissions do not bind, writes a read-only file, and it stays
// read-only.
TEST(SettingsFile, RootWritesAReadOnlyFileAndItStaysReadOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDataFolder data;
  const auto path = SettingsFilePath();
  WriteFile(path, "keyManagerLanguage=French\n# pinned\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ASSERT_TRUE(UpdateSettingsFile(path, Own("keyManagerLanguage=German\n")));
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("keyManagerLanguage=German\r\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\r\n# pinned\r\n")) << text;
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0444u);
}

}  // namespace
