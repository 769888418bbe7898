// The program's write of its values into the settings file, killed
// (SIGKILL) at every system call of it, on each of its routes (the exchange
// of a local file system, the rename of one without exchange, the write in
// place of root's file the user may write), and then the user edits the file (or not)
// before the program starts again: the start brings back nothing the user
// removed or changed, loses nothing the user wrote, and leaves no line
// torn; only a write in place cut short is finished, while the file shows
// exactly that. And kill storms: the write killed at random moments of
// writes in a loop, with and without leases and exchange, the user's edit
// and a start after each kill, hundreds of times in a row.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/SettingsFile.h"
#include "platform/DataFolder.h"
#include "support/AccessList.h"
#include "support/Acts.h"
#include "support/KillHarness.h"
#include "support/TempDataFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr const char* kServer = "keyServerBase=https://mirror.example.org/";
constexpr const char* kOtherServer = "keyServerBase=https://other.example.org/";

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of text that are not the program's own keys (notes, the
// optional keys), as the user has them.
std::vector<std::string> UserLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : LinesOf(text)) {
    const bool bOwn = line.starts_with("keyManager") || line.starts_with("keyApplyToFirmwareLanguage=") ||
                      line.starts_with("keyDeviceTarget=") || line.starts_with("keyFirmwareLanguage=") ||
                      line.starts_with("keyCurrentPath=");
    if (!bOwn) lines.push_back(line);
  }
  return lines;
}

ManagerSettings Own(int nLanguage, const std::string& path) {
  ManagerSettings own;
  own.nLanguage = nLanguage;
  own.nDeviceTarget = 0x4D10;
  own.strCurrentPath = path;
  return own;
}

enum class Edit { kNothing, kLineDeleted, kValueChanged, kLineAppended };
constexpr Edit kEdits[] = {Edit::kNothing, Edit::kLineDeleted, Edit::kValueChanged, Edit::kLineAppended};

const char* EditName(Edit edit) {
  switch (edit) {
    case Edit::kNothing: return "nothing";
    case Edit::kLineDeleted: return "a line deleted";
    case Edit::kValueChanged: return "a value changed";
    case Edit::kLineAppended: return "a line appended";
  }
  return "";
}

// What the user does to text: a note removed (the first one), the server
// changed, a note added.
std::string Edited(const std::string& text, Edit edit, int nSerial) {
  std::string edited = text;
  switch (edit) {
    case Edit::kNothing: break;
    case Edit::kLineDeleted:
      if (const std::size_t at = edited.find("# note "); at != std::string::npos) {
        edited.erase(at, edited.find('\n', at) + 1 - at);
      }
      break;
    case Edit::kValueChanged:
      if (const std::size_t at = edited.find(kServer); at != std::string::npos) {
        edited.replace(at, std::string_view(kServer).size(), kOtherServer);
      } else if (const std::size_t other = edited.find(kOtherServer); other != std::string::npos) {
        edited.replace(other, std::string_view(kOtherServer).size(), kServer);
      }
      break;
    case Edit::kLineAppended: edited += "# note added " + std::to_string(nSerial) + "\r\n"; break;
  }
  return edited;
}

// What the program's start does with the settings file, long after the
// kill: a write in place cut short finished, the leftovers of killed
// writes removed.
void StartAfterKill() {
  const platform::FolderHandle data = platform::GetDataFolder();
  FinishCutSettingsWrites(data, testsupport::kLongAgo);
  platform::RemoveLeftoverTemporaryFiles(data, testsupport::kLongAgo);
}

ODM_ACT(StartAsTheUser) {
  StartAfterKill();
  return 0;
}

// The user's edit, saved in place as an editor does (the file keeps its
// inode and owner), then the program's start (as the user whose program
// was killed: uid, when given).
std::string EditAndStart(const fs::path& file, const std::string& edited, bool bEdit,
                         std::optional<uid_t> uid = std::nullopt) {
  if (bEdit) WriteFile(file, edited);
  if (uid) {
    testsupport::AsUser(*uid, *uid, StartAsTheUser);
  } else {
    StartAfterKill();
  }
  return ReadFile(file);
}

enum class Route { kExchange, kRename, kInPlace };

struct RouteCase {
  const char* name;
  Route route;
};

// The values the killed write writes.
ManagerSettings Written() { return Own(2, "/srv/firmware/"); }

// The program's write of its values into file (args: file, route), as the
// user 65534 for a write in place into root's file that user may write.
ODM_ACT(WriteValues) {
  const Route route = args.Enum<Route>(1);
  if (route == Route::kInPlace && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 4;
  platform::ReplaceOptions options;
  options.bExchange = route != Route::kRename;
  return UpdateSettingsFile(args.Path(0), Written(), nullptr, options) ? 0 : 1;
}

// The user's close (args: file, route): the values the file holds written
// back.
ODM_ACT(CloseWithTheFilesValues) {
  platform::ReplaceOptions options;
  options.bExchange = args.Enum<Route>(1) != Route::kRename;
  ManagerSettings values;
  return ReadSettingsFile(args.Path(0), values) && UpdateSettingsFile(args.Path(0), values, nullptr, options) ? 0 : 1;
}

class SettingsWriteKilled : public ::testing::TestWithParam<RouteCase> {};

// At every system call of the write, and for each edit of the user.
TEST_P(SettingsWriteKilled, AtEveryCallThenTheUsersEditThenAStart) {
  const Route route = GetParam().route;
  if (route == Route::kInPlace && ::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
  // The file names a longer folder than the program's: the write in place
  // makes it shorter, and is cut to its length.
  const std::string old = "keyManagerLanguage=French\r\nkeyCurrentPath=/home/rider/" + std::string(250, 'd') +
                          "/\r\n" + kServer + "\r\nkeyEnableChipWrites=1\r\n# note one\r\n# note two\r\n";
  int nCut = 0;  // kills that left a write in place cut short
  std::set<std::string> calls;  // the calls kills came at, over every sweep
  for (const Edit edit : kEdits) {
    SCOPED_TRACE(EditName(edit));
    testsupport::TempDataFolder data;
    const fs::path file = SettingsFilePath();
    WriteFile(file, old);
    if (route == Route::kInPlace) {
      // Root's file that the user may write: written where it is.
      if (const int nError = testsupport::GiveToRootWritableBy(file, 65534); nError == ENOTSUP) {
        GTEST_SKIP() << "the file system of " << file << " keeps no access lists";
      } else {
        ASSERT_EQ(nError, 0);
      }
      ASSERT_TRUE(data.GiveToUser(65534, 65534));
    }
    // What the write makes of the file, unkilled.
    ASSERT_EQ(testsupport::RunAct(WriteValues, {file, route}), 0);
    const std::string made = ReadFile(file);
    ASSERT_NE(made, old);
    ASSERT_LT(made.size(), old.size());
    WriteFile(file, old);

    int nRun = 0;
    const testsupport::KillSweep sweep = testsupport::KillAtEveryStep(WriteValues, {file, route}, [&] {
      ++nRun;
      const std::string left = ReadFile(file);
      const bool bWhole = left == old || left == made;
      if (!bWhole) {
        ++nCut;
        EXPECT_EQ(route, Route::kInPlace) << "run " << nRun << " left neither file:\n" << left;
      }
      const std::string edited = Edited(left, edit, nRun);
      const std::string now = EditAndStart(file, edited, edit != Edit::kNothing,
                                           route == Route::kInPlace ? std::optional<uid_t>(65534) : std::nullopt);
      if (edit == Edit::kNothing) {
        EXPECT_TRUE(now == old || now == made) << "run " << nRun << ": neither file after the start:\n" << now;
      } else {
        // Exactly as the user left it: nothing back, nothing lost.
        EXPECT_EQ(now, edited) << "run " << nRun;
      }
      EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{file.filename()}) << "run " << nRun;
      if (!bWhole) {
        // The user's close, writing the values the file holds, keeps no zero
        // byte the cut write left as a line of its own (an edit since keeps
        // them at the file's end).
        EXPECT_EQ(testsupport::AsUser(65534, 65534, CloseWithTheFilesValues, {file, route}), 0);
        const std::string next = ReadFile(file);
        for (const std::string& line : LinesOf(next)) {
          EXPECT_NE(line.find_first_not_of(std::string("\0\r", 2)), std::string::npos)
              << "run " << nRun << ": a line of zero bytes:\n" << next;
        }
        EXPECT_FALSE(next.ends_with('\0')) << "run " << nRun;
      }
      WriteFile(file, old);
    });
    if (!sweep.bTraced) GTEST_SKIP() << sweep.strProblem;
    EXPECT_GT(sweep.nKills, 10);
    calls.insert(sweep.calls.begin(), sweep.calls.end());
  }
  // Among the moments: the flush and the name taken; and a write in place
  // leaves the file cut short between its write and its cut to the new
  // length. One sweep may step over a moment where a sanitizer's own calls
  // vary from run to run (a run is killed at its n-th call, and the calls
  // before it are not the same in every run), but not all of them do.
  EXPECT_GT(calls.count("fsync"), 0u);
  if (route != Route::kInPlace) {
    EXPECT_GT(calls.count("renameat2") + calls.count("renameat") + calls.count("rename"), 0u);
  } else {
    EXPECT_GT(nCut, 0) << "no kill left the file cut short";
  }
}

const RouteCase kRoutes[] = {
    {"Exchange", Route::kExchange},
    {"Rename", Route::kRename},
    {"InPlace", Route::kInPlace},
};

INSTANTIATE_TEST_SUITE_P(Routes, SettingsWriteKilled, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

// The program's writes in a loop (args: file, leases, exchange), its values
// changing at each.
ODM_ACT(WriteValuesForEver) {
  platform::ReplaceOptions options;
  options.bLeases = args.Flag(1);
  options.bExchange = args.Flag(2);
  for (int i = 0;; ++i) {
    UpdateSettingsFile(args.Path(0), Own(1 + i % 12, "/srv/" + std::to_string(i) + "/"), nullptr, options);
  }
}

// Kill storms: the program's writes in a loop (its values changing at
// each), killed at a random moment, then the user's edit (in turn: none, a
// note removed, the server changed, a note added), then a start; many times
// over the same file. After each start the file holds exactly the lines
// the user has written and not removed, in their order, and the program's
// keys with one of its values: never a line the user removed, an old value,
// a line twice or a part of one.
TEST(SettingsWriteKilled, StormsLeaveTheUsersLinesAsTheUserLeftThem) {
  const struct {
    const char* name;
    bool bLeases, bExchange;
  } systems[] = {
      {"with leases and exchange", true, true},
      {"without leases", false, true},
      {"without leases and exchange", false, false},
  };
  for (const auto& system : systems) {
    SCOPED_TRACE(system.name);
    testsupport::TempDataFolder data;
    const fs::path file = SettingsFilePath();
    std::string text = std::string(kServer) + "\r\nkeyEnableChipWrites=1\r\n";
    for (int i = 0; i < 8; ++i) text += "# note " + std::to_string(i) + "\r\n";
    WriteFile(file, text);
    std::vector<std::string> expected = UserLines(text);
    int nKill = 0;
    const int nKills = testsupport::KillAtRandom(
        WriteValuesForEver, {file, system.bLeases, system.bExchange},
        300, [&] {
          const Edit edit = kEdits[nKill % 4];
          const std::string left = ReadFile(file);
          const std::string edited = Edited(left, edit, nKill);
          const std::string now = EditAndStart(file, edited, edit != Edit::kNothing);
          ++nKill;
          ASSERT_EQ(UserLines(left), expected) << "kill " << nKill << " left:\n" << left;
          expected = UserLines(edited);
          ASSERT_EQ(now, edited) << "kill " << nKill << ": the start changed the file";
          // Every line whole: the program's own ones too.
          for (const std::string& line : LinesOf(now)) {
            ASSERT_TRUE(line.ends_with('\r')) << "kill " << nKill << ": a line torn:\n" << now;
            if (line.starts_with("keyCurrentPath=")) {
              ASSERT_TRUE(line.starts_with("keyCurrentPath=/srv/") && line.ends_with("/\r")) << line;
            }
          }
          ASSERT_EQ(FilesIn(data.Path()), std::set<std::string>{file.filename()}) << "kill " << nKill;
        });
    EXPECT_EQ(nKills, 300);
    // The user's edits are all there.
    EXPECT_EQ(UserLines(ReadFile(file)), expected);
  }
}

}  // namespace
