// Replacing files whole, and the temporary files a killed writer leaves:
// their names are the program's own and nothing else is ever removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/FolderHandle.h"
#include "support/Acts.h"
#include "support/SlowShare.h"
#include "support/TempDataFolder.h"

extern char** environ;

namespace {

using testsupport::ReadFile;
using testsupport::TempDataFolder;
using testsupport::WriteFile;

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(AtomicFile, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  TempDataFolder data;
  const auto file = data.File("Quessa.ovmgrarch");
  ASSERT_TRUE(platform::WriteFileAtomically(file, "first"));
  ASSERT_TRUE(platform::WriteFileAtomically(file, "second, longer"));
  EXPECT_EQ(ReadFile(file), "second, longer");
  EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"Quessa.ovmgrarch"});

  // Something that cannot be replaced by a file: nothing changes.
  std::filesystem::create_directories(data.File("blocked") / "inside");
  EXPECT_FALSE(platform::WriteFileAtomically(data.File("blocked"), "x"));
  EXPECT_FALSE(platform::WriteFileAtomically(data.File("missing") / "a", "x"));
  EXPECT_FALSE(platform::WriteFileAtomically({}, "x"));
  EXPECT_EQ(FilesIn(data.Path()), (std::set<std::string>{"Quessa.ovmgrarch", "blocked"}));
}

// args: files. Each written under umask 000 (which takes nothing from
// what is made): 1 when all were written.
ODM_ACT(WriteUnderAnOpenUmask) {
  ::umask(0);
  bool bWritten = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    bWritten = platform::WriteFileAtomically(args.Path(i), "new") && bWritten;
  }
  return bWritten ? 1 : 0;
}

// A file written outside the data folder (a folder the user chose) is the
// user's alone as made, whatever the umask: a new one, and one over a file
// anyone could write.
TEST(AtomicFile, AFileWrittenElsewhereIsTheUsersAlone) {
  TempDataFolder data;
  const std::filesystem::path chosen = data.Path().parent_path() / "chosen";
  std::filesystem::create_directory(chosen);
  WriteFile(chosen / "over", "old");
  ASSERT_EQ(::chmod((chosen / "over").c_str(), 0666), 0);
  ASSERT_EQ(testsupport::RunAct(WriteUnderAnOpenUmask, {chosen / "new", chosen / "over"}), 1);
  for (const char* name : {"new", "over"}) {
    struct stat st {};
    ASSERT_EQ(::stat((chosen / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    EXPECT_EQ(ReadFile(chosen / name), "new") << name;
  }
}

// A file elsewhere (a memory card) written for a wait that lasts as long
// as the write moves: each piece told once it has reached the medium, and
// the name's taking told before it comes; a write told to stop at any of
// those steps leaves the file it was to replace whole, and nothing of its
// own.
TEST(AtomicFile, AWriteToldStepByStepStopsWhereItIsToldToLeavingTheFileAsItWas) {
  TempDataFolder data;
  const std::filesystem::path card = data.Path().parent_path() / "card";
  std::filesystem::create_directory(card);
  const std::filesystem::path file = card / "image.bin";
  // Three pieces of 256 KiB at most.
  const std::string first(600 * 1024, 'a');
  int nSteps = 0;
  ASSERT_TRUE(platform::WriteFileAtomically(file, first, platform::Flush::kToDisk, [&nSteps] {
    ++nSteps;
    return true;
  }));
  EXPECT_EQ(nSteps, 4);
  EXPECT_EQ(ReadFile(file), first);
  for (int nStop = 1; nStop <= 4; ++nStop) {
    SCOPED_TRACE(nStop);
    int nStep = 0;
    EXPECT_FALSE(platform::WriteFileAtomically(file, std::string(600 * 1024, 'b'), platform::Flush::kToDisk,
                                               [&nStep, nStop] { return ++nStep < nStop; }));
    EXPECT_EQ(nStep, nStop) << "a step after the one told to stop";
    EXPECT_EQ(ReadFile(file), first);
    EXPECT_EQ(FilesIn(card), std::set<std::string>{"image.bin"});
  }
}

// Every temporary file is new, and its name is told from any other of its
// form: a name of that form the program did not make (its last two letters
// are not those the program makes of the rest) is not one.
TEST(AtomicFile, TemporaryFilesHaveNamesOfTheirOwn) {
  TempDataFolder data;
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    std::filesystem::path path;
    const int fd = platform::CreateTemporaryFile(data.File("OrvalisDeviceManager.ovmgrconf"), &path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(path.parent_path(), data.Path());
    EXPECT_TRUE(platform::IsTemporaryFileName(path.filename().string())) << path;
    EXPECT_TRUE(platform::IsTemporaryFileOf(path.filename().string(), "OrvalisDeviceManager.ovmgrconf")) << path;
    EXPECT_FALSE(platform::IsTemporaryFileOf(path.filename().string(), "OrvalisDeviceManager")) << path;
    names.insert(path.filename());
  }
  EXPECT_EQ(names.size(), 50u) << "every temporary file is new";

  std::string altered = platform::TemporaryFileName("Quessa.ovmgrarch");
  altered.back() = altered.back() == 'a' ? 'b' : 'a';
  struct Case {
    std::string name;
    bool bTemporary;
  } cases[] = {
      {platform::TemporaryFileName("OrvalisDeviceManager.ovmgrconf"), true},
      {platform::TemporaryFileName("x"), true},
      {altered, false},
      {".notes.txt.tmp-backup", false},  // the user's, of the same form
      {".OrvalisDeviceManager.ini.tmp-Backup", false},
      {".directory", false},
      {"OrvalisDeviceManager.ovmgrconf", false},
      {"Quessa.ovmgrarch", false},
      {".Quessa.ovmgrarch.tmp-abc", false},      // suffix too short
      {".Quessa.ovmgrarch.tmp-abcdefg", false},  // too long
      {".Quessa.ovmgrarch.tmp-abc/de", false},
      {".Quessa.ovmgrarch.tmp-abc.de", false},
      {platform::TemporaryFileName("Quessa.ovmgrarch").substr(1), false},  // not hidden: a file of the user's
      {"..tmp-abcdef", false},
      {".tmp-abcdef", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsTemporaryFileName(c.name), c.bTemporary) << c.name;
}

// The start's clean-up removes what the program's writers left when they
// were killed, and nothing else: a file is removed only where its name is
// of the program's own making and it is as the program makes its files (a
// plain file of the user's with no other name, readable and writable by
// the user alone, or with the mode of the file it was written for, which a
// write gives it before it takes the name), and it has not changed for
// longer than any write takes (a younger one may be a write still under
// way: another computer's, on a data folder the two share). In the data
// folder and its update folder.
TEST(AtomicFile, TheStartRemovesOnlyWhatTheWritersLeft) {
  using testsupport::TemporaryNameOf;
  const struct {
    const char* name;
    std::string file;  // in the data folder ("Updates/...": in its update folder)
    mode_t mode;
    bool bSecondName;  // with another name elsewhere (a photo's second name, say)
    bool bOld;         // unchanged for longer than any write takes
    bool bRemoved;
    bool bAnotherUsers = false;  // another user's file (where the test may make one)
  } cases[] = {
      {"a killed settings write's", TemporaryNameOf("OrvalisDeviceManager.ovmgrconf"), 0600, false, true, true},
      {"a killed write's, given the mode of the file it replaces", TemporaryNameOf("OrvalisDeviceManager.ovmgrconf"),
       0644, false, true, true},
      {"a name of the program's, with another mode than the file's", TemporaryNameOf("OrvalisDeviceManager.ovmgrconf"),
       0640, false, true, false},
      {"a killed archive write's", TemporaryNameOf("Quessa.ovmgrarch"), 0600, false, true, true},
      {"a killed download's", "Updates/" + TemporaryNameOf("OrvalisDeviceManager-1.5.tar.gz"), 0600, false, true,
       true},
      {"a write under way", TemporaryNameOf("OrvalisDeviceManager.ovmgrconf"), 0600, false, false, false},
      {"a download under way", "Updates/" + TemporaryNameOf("OrvalisDeviceManager-1.5.tar.gz"), 0600, false, false,
       false},
      {"the user's of the same form", ".notes.txt.tmp-backup", 0600, false, true, false},
      {"the user's copy of the settings file", ".OrvalisDeviceManager.ini.tmp-Backup", 0600, false, true, false},
      {"the user's .directory", ".directory", 0600, false, true, false},
      {"the user's .notes", ".notes", 0600, false, true, false},
      {"a name of the program's, readable by others", TemporaryNameOf("Quessa.img"), 0644, false, true, false},
      {"a name of the program's, readable by the group", TemporaryNameOf("Quessa.img"), 0640, false, true, false},
      {"a name of the program's, the user's only to read", TemporaryNameOf("Quessa.img"), 0400, false, true, false},
      {"a name of the program's given to a photo as its second", TemporaryNameOf("photo.jpg"), 0600, true, true,
       false},
      {"another user's, named as the program's", TemporaryNameOf("OrvalisDeviceManager.ovmgrconf"), 0600, false, true,
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataFolder data;
    const auto updates = platform::EnsureAppUpdateFolder().path();
    ASSERT_EQ(updates, data.Path() / "Updates");
    WriteFile(data.File("OrvalisDeviceManager.ovmgrconf"), "kept");
    ASSERT_EQ(::chmod(data.File("OrvalisDeviceManager.ovmgrconf").c_str(), 0644), 0);
    const std::filesystem::path file = data.File(c.file);
    WriteFile(file, "left");
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const std::filesystem::path second = data.Path().parent_path() / "photo.jpg";
    if (c.bSecondName) {
      ASSERT_EQ(::link(file.c_str(), second.c_str()), 0);
    }
    if (c.bAnotherUsers) {
      if (::geteuid() != 0) continue;  // only root gives a file away
      ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }

    EXPECT_EQ(platform::RemoveLeftoverTemporaryFiles({}, c.bOld ? testsupport::kLongAgo : std::chrono::milliseconds(0)),
              c.bRemoved ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(file), !c.bRemoved);
    EXPECT_EQ(ReadFile(data.File("OrvalisDeviceManager.ovmgrconf")), "kept");
    if (c.bSecondName) {
      EXPECT_EQ(ReadFile(second), "left");
    }
  }

  // A folder and a link with the names of the program's temporary files are
  // not the writers'; nor is what the link leads to.
  TempDataFolder data;
  WriteFile(data.File("Quessa.img"), "kept");
  ASSERT_EQ(::chmod(data.File("Quessa.img").c_str(), 0600), 0);
  std::filesystem::create_directories(data.File(TemporaryNameOf("folder")));
  std::filesystem::create_symlink(data.File("Quessa.img"), data.File(TemporaryNameOf("link")));
  EXPECT_EQ(platform::RemoveLeftoverTemporaryFiles({}, testsupport::kLongAgo), 0);
  EXPECT_EQ(FilesIn(data.Path()), (std::set<std::string>{"Quessa.img", TemporaryNameOf("folder"), TemporaryNameOf("link")}));
  EXPECT_EQ(ReadFile(data.File("Quessa.img")), "kept");
}

// A leftover's maker is named in it: one made by a process of this very
// system (its boot, its pid namespace) that has ended goes at the next
// start whatever its age, as what a close or a share that stopped cut off
// does; one whose maker still runs, or cannot be told (another computer's,
// on a data folder the two share; a name without a token), stays until it
// has not changed for ten minutes, by the file system's clock: a change
// time ahead of that clock's now (a clock set back since) is of a file
// changed just now.
TEST(AtomicFile, ALeftoverGoesAtOnceOnlyWhereItsMakerIsKnownToHaveEnded) {
  const std::string own = platform::ProcessToken(::getpid());
  if (own.empty()) GTEST_SKIP() << "the system tells no process's token here (no /proc of its own)";
  // A process of this system that ended: killed, as a crash or the end of
  // a close that left a write to a share.
  pid_t child = -1;
  const char* argv[] = {"sleep", "60", nullptr};
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  const std::string ended = platform::ProcessToken(child);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_FALSE(ended.empty());
  const std::string otherComputer = "4242.4242.AbCdEfGh";
  using namespace std::chrono_literals;
  const struct {
    const char* name;
    std::string token;
    std::chrono::milliseconds clockAhead;  // the file system's clock read so much later
    bool bRemoved;
  } cases[] = {
      {"a process's that ended, made just now", ended, 0ms, true},
      {"a process's whose id another one has taken since", platform::ProcessToken(::getpid(), "1"), 0ms, true},
      {"this very process's, a write under way", own, 0ms, false},
      {"another computer's, a write under way", otherComputer, 0ms, false},
      {"one without a token", "", 0ms, false},
      {"another computer's, ten minutes unchanged", otherComputer, testsupport::kLongAgo, true},
      {"another computer's, changed ten minutes after the file system's now", otherComputer,
       -testsupport::kLongAgo, false},
      {"one without a token, changed ten minutes after the file system's now", "", -testsupport::kLongAgo, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataFolder data;
    platform::EnsureAppUpdateFolder();
    const std::string name = platform::TemporaryFileNameOf("OrvalisDeviceManager.ovmgrconf", c.token);
    ASSERT_TRUE(platform::IsTemporaryFileOf(name, "OrvalisDeviceManager.ovmgrconf")) << name;
    const std::string download = platform::TemporaryFileNameOf("OrvalisDeviceManager-1.5.tar.gz", c.token);
    WriteFile(data.File(name), "left");
    WriteFile(data.File("Updates") / download, "left");
    ASSERT_EQ(::chmod(data.File(name).c_str(), 0600), 0);
    ASSERT_EQ(::chmod((data.File("Updates") / download).c_str(), 0600), 0);
    EXPECT_EQ(platform::RemoveLeftoverTemporaryFiles({}, c.clockAhead), c.bRemoved ? 2 : 0);
    EXPECT_EQ(std::filesystem::exists(data.File(name)), !c.bRemoved);
  }
  // A name of the program's whose maker has ended is still only the
  // program's own: a second name elsewhere keeps it.
  TempDataFolder data;
  const std::string name = platform::TemporaryFileNameOf("Quessa.img", ended);
  WriteFile(data.File(name), "left");
  ASSERT_EQ(::chmod(data.File(name).c_str(), 0600), 0);
  ASSERT_EQ(::link(data.File(name).c_str(), (data.Path().parent_path() / "photo.jpg").c_str()), 0);
  EXPECT_EQ(platform::RemoveLeftoverTemporaryFiles({}), 0);
  EXPECT_TRUE(std::filesystem::exists(data.File(name)));
}

// On a data folder a share serves, a leftover's age is told by the share's
// clock: where the share's clock is twenty minutes behind this computer's,
// a write made there just now (another computer's, still under way) is
// kept; ten minutes later by the share's clock it goes.
TEST(AtomicFile, AShareWhoseClockIsBehindKeepsAYoungLeftover) {
  testsupport::SlowShare share(ODM_SLOWSHARE_PATH);
  if (!share.Missing().empty()) GTEST_SKIP() << "no FUSE share: " << share.Missing();
  ASSERT_TRUE(share.ClockAhead(-std::chrono::minutes(20)));
  const std::filesystem::path folder = share.Mount() / "data";
  std::filesystem::create_directories(folder);
  const std::string name = platform::TemporaryFileNameOf("Quessa.img", "4242.4242.AbCdEfGh");
  WriteFile(folder / name, "left");
  ASSERT_EQ(::chmod((folder / name).c_str(), 0600), 0);
  const platform::FolderHandle held = platform::OpenChosenFolder(folder);
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(platform::RemoveLeftoverTemporaryFiles(held), 0);
  EXPECT_TRUE(std::filesystem::exists(share.Source() / "data" / name));
  EXPECT_EQ(platform::RemoveLeftoverTemporaryFiles(held, testsupport::kLongAgo), 1);
  EXPECT_FALSE(std::filesystem::exists(share.Source() / "data" / name));
}

}  // namespace
