// The program as a user starts it (its own main(), on Qt's offscreen
// platform), in a home of the test's own: a second start finds the first and
// ends, whatever working folder either was started from, whether or not
// either was given a runtime folder, and however long that folder's path;
// the first names its runtime folder in the data folder while it runs, and
// no longer once it has ended; the first still removes what a killed
// program left in the data folder, and a later start never does. A stopped program keeps no later start waiting
// beyond its bound. A start that defers writes nothing (the launcher's
// included), and a data folder that cannot be locked is named on the error
// output, as is one where the first cannot name the folder of its socket
// (a later start from its environment still reaches it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/InstanceLock.h"
#include "support/Acts.h"
#include "support/ProgramStart.h"
#include "support/TempDataFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fail-safe for a start, and for the 20 starts at once of a stopped
// program: far above their time on a loaded machine under the sanitizers,
// where each start of the program takes seconds.
constexpr auto kStartTime = 120s;
// What a later start says when the running program cannot be reached.
constexpr const char* kNotBroughtToFront =
    "already running, but its window could not be brought to the front. Switch to its window from the taskbar or the "
    "window list";

using testsupport::Start;
using testsupport::WaitFor;

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    m_img = m_root.Path().parent_path() / "data" / "OrvalisDeviceManager" / "IMG";
    fs::create_directories(m_img);
    // No update server to ask.
    testsupport::WriteFile(m_img / "OrvalisDeviceManager.ovmgrconf", "keyServerBase=https://127.0.0.1:9/\r\n");
    fs::create_directories(Home());
  }

  fs::path Root() const { return m_root.Path().parent_path(); }
  fs::path Home() const { return Root() / "home"; }
  fs::path Cache() const { return Root() / "cache"; }
  // Where the lock goes when the temporary folder cannot hold it.
  fs::path CacheLockFolder() const { return Cache() / "OrvalisDeviceManager" / "run"; }
  fs::path ErrorsOf(int nStart) const { return Root() / ("start-" + std::to_string(nStart) + ".err"); }
  // Where the program that holds the data folder names the folder of its
  // socket.
  fs::path NamedFolderFile() const { return m_img / "OrvalisDeviceManager.running"; }

  // runtime: XDG_RUNTIME_DIR, unset when none.
  std::map<std::string, std::optional<std::string>> Environment(const fs::path& tmp,
                                                                const std::optional<fs::path>& runtime = {}) const {
    return {{"HOME", Home().string()},
            {"XDG_DATA_HOME", (Root() / "data").string()},
            {"XDG_CONFIG_HOME", (Root() / "config").string()},
            {"XDG_CACHE_HOME", Cache().string()},
            {"XDG_RUNTIME_DIR", runtime ? std::optional(runtime->string()) : std::nullopt},
            {"TMPDIR", tmp.string()},
            {"QT_QPA_PLATFORM", "offscreen"}};
  }

  // A private folder of the test's, as a runtime folder is.
  fs::path PrivateFolder(const std::string& name) const {
    const fs::path folder = Root() / name;
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    return folder;
  }

  // Waits until the first start, listening in folder, answers a knock (its
  // window is up).
  void WaitUntilAnswering(Start& first, const fs::path& folder) {
    platform::InstanceLock probe(folder);
    ASSERT_TRUE(WaitFor([&] { return !first.Running() || probe.KnockOnRunning(); }, kStartTime));
    ASSERT_TRUE(first.Running()) << testsupport::ReadFile(Root() / "first.err");
  }

  // The first start holds the lock in folder (its socket is there) and
  // names that folder in the data folder as the system names it; a second
  // one, from cwdSecond, knocks on it and ends at once with success, and
  // the first goes on until SIGTERM ends it normally, naming no folder
  // from then on.
  void ExpectOneRunning(Start& first, const fs::path& folder, const fs::path& cwdSecond,
                        const std::map<std::string, std::optional<std::string>>& secondEnvironment) {
    WaitUntilAnswering(first, folder);
    ASSERT_TRUE(fs::exists(folder / "OrvalisDeviceManager.socket"));
    ASSERT_TRUE(fs::exists(folder / "OrvalisDeviceManager.lock"));
    EXPECT_EQ(testsupport::ReadFile(NamedFolderFile()), fs::canonical(folder).string() + "\n");
    {
      Start second(cwdSecond, secondEnvironment, Root() / "second.err", ODM_PROGRAM_PATH);
      EXPECT_EQ(second.ExitCode(kStartTime), 0) << testsupport::ReadFile(Root() / "second.err");
    }
    EXPECT_TRUE(first.Running()) << "the first start goes on";
    first.Terminate();
    EXPECT_EQ(first.ExitCode(kStartTime), 0);
    EXPECT_EQ(testsupport::ReadFile(Root() / "first.err").find("no private folder"), std::string::npos)
        << "the guard was kept";
    EXPECT_FALSE(fs::exists(fs::symlink_status(NamedFolderFile()))) << "a program that has ended is still named";
  }

  testsupport::TempDataFolder m_root;  // its parent folder is the test's
  fs::path m_img;
};

// TMPDIR names no folder and there is no runtime folder: two starts from
// two working folders keep their lock in the same absolute folder, and
// leave nothing in either working folder.
TEST_F(SingleInstance, NoTemporaryFolderTwoWorkingFolders) {
  const fs::path tmp = Root() / "no-such-folder";
  const fs::path a = Root() / "a", b = Root() / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  Start first(a, Environment(tmp), Root() / "first.err", ODM_PROGRAM_PATH);
  ExpectOneRunning(first, CacheLockFolder(), b, Environment(tmp));
  EXPECT_TRUE(fs::is_empty(a));
  EXPECT_TRUE(fs::is_empty(b));
}

// The program's folder in the shared temporary folder was made first by
// another user: the lock goes to the user's cache folder, the guard holds,
// a temporary file of the program's made just now is left (it may be a
// write under way, on another computer that shares the data folder), and
// the other user's folder is left alone.
TEST_F(SingleInstance, FolderTakenInTheTemporaryFolder) {
  const fs::path tmp = Root() / "tmp";
  fs::create_directories(tmp);
  ::chmod(tmp.c_str(), 01777);
  const fs::path taken = tmp / ("OrvalisDeviceManager-" + std::to_string(::getuid()));
  fs::create_directory(taken);
  ::chmod(taken.c_str(), 0755);
  if (::chown(taken.c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "cannot give a folder to another user here (needs root): " << std::strerror(errno);
  }
  const fs::path leftover = m_img / testsupport::TemporaryNameOf("OrvalisDeviceManager.ovmgrconf");
  testsupport::WriteFile(leftover, "keyManagerLanguage=Ger");
  ::chmod(leftover.c_str(), 0600);

  Start first(Root(), Environment(tmp), Root() / "first.err", ODM_PROGRAM_PATH);
  ExpectOneRunning(first, CacheLockFolder(), Root(), Environment(tmp));
  EXPECT_TRUE(fs::exists(leftover)) << "a write that may be under way is removed";
  EXPECT_TRUE(fs::is_empty(taken));
  EXPECT_TRUE(fs::exists(m_img / "OrvalisDeviceManager.ovmgrconf"));
}

// Two starts that differ only in XDG_RUNTIME_DIR (a login shell of `su`,
// `env -i`) keep their runtime locks in different folders: the later one is
// still kept out by the data folder, brings the first one's window to the
// front (however the first was given its folder) and ends, and leaves alone
// the temporary files the first is writing.
TEST_F(SingleInstance, StartsGivenDifferentRuntimeFolders) {
  const fs::path tmp = Root() / "tmp";
  fs::create_directories(tmp);
  ::chmod(tmp.c_str(), 01777);
  const fs::path runtime = PrivateFolder("run");
  const fs::path inTemp = tmp / ("OrvalisDeviceManager-" + std::to_string(::getuid()));
  const struct {
    const char* name;
    std::optional<fs::path> firstRuntime, secondRuntime;
    fs::path firstFolder;
  } cases[] = {
      {"the first with a runtime folder", runtime, std::nullopt, runtime},
      {"the second with a runtime folder", std::nullopt, runtime, inTemp},
      // Named in the data folder without its final "/": a line with one
      // names no folder.
      {"the first with a runtime folder given with a final \"/\"", fs::path(runtime.string() + "/"), std::nullopt,
       runtime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start first(Root(), Environment(tmp, c.firstRuntime), Root() / "first.err", ODM_PROGRAM_PATH);
    WaitUntilAnswering(first, c.firstFolder);
    // What the first one writes meanwhile, a download among them.
    const fs::path settings = m_img / testsupport::TemporaryNameOf("OrvalisDeviceManager.ovmgrconf");
    const fs::path download = m_img / "Updates" / testsupport::TemporaryNameOf("OrvalisDeviceManager-setup.run");
    testsupport::WriteFile(settings, "keyManagerLanguage=Ger");
    fs::create_directories(download.parent_path());
    testsupport::WriteFile(download, "half a download");

    ExpectOneRunning(first, c.firstFolder, Root(), Environment(tmp, c.secondRuntime));
    EXPECT_TRUE(fs::exists(settings));
    EXPECT_TRUE(fs::exists(download));
    fs::remove(settings);
    fs::remove(download);
  }
}

// A runtime folder whose path leaves no room for the socket's own address:
// the program still listens there, and a later start brings it to the
// front.
TEST_F(SingleInstance, ALongRuntimeFolder) {
  const std::string base = Root().string() + "/";
  ASSERT_LT(base.size(), 120u);
  const fs::path runtime = PrivateFolder(std::string(130 - base.size(), 'r'));
  ASSERT_EQ(runtime.string().size(), 130u);
  const fs::path tmp = Root() / "no-such-folder";
  Start first(Root(), Environment(tmp, runtime), Root() / "first.err", ODM_PROGRAM_PATH);
  ExpectOneRunning(first, runtime, Root(), Environment(tmp, runtime));
}

// A later start's knock (args: its runtime folder): 0 when the running
// program answered.
ODM_ACT(KnockOnTheRunningProgram) {
  platform::InstanceLock probe(args.Path(0));
  return probe.KnockOnRunning() ? 0 : 1;
}

// Started under a umask that takes the user's own bits (0277, 0200: the
// socket would be made 0500 or 0577), the program is still reached by a
// later start, which brings its window to the front and ends with success.
// An ordinary user starts them (permissions do not bind root).
TEST_F(SingleInstance, ALaterStartReachesAProgramStartedUnderAnyUmask) {
  constexpr uid_t kUser = 65534;
  const bool bRoot = ::geteuid() == 0;
  const fs::path runtime = PrivateFolder("run");
  const fs::path tmp = Root() / "no-such-folder";
  if (bRoot) {
    ASSERT_EQ(::chmod(Root().c_str(), 0711), 0);
    for (const fs::path& entry : {Root() / "data", Root() / "data" / "OrvalisDeviceManager", m_img,
                                  m_img / "OrvalisDeviceManager.ovmgrconf", runtime, Home()}) {
      ASSERT_EQ(::chown(entry.c_str(), kUser, kUser), 0) << entry;
    }
  }
  // The program under the umask, as the user.
  const auto start = [&](const char* pszMask, const fs::path& errors) {
    std::vector<std::string> args = {"-c", "umask \"$1\" && shift && exec \"$@\"", "sh", pszMask};
    if (bRoot) args.insert(args.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    args.push_back(ODM_PROGRAM_PATH);
    return std::make_unique<Start>(Root(), Environment(tmp, runtime), errors, "/bin/sh", args);
  };
  const auto answering = [&] {
    if (bRoot) return testsupport::AsUser(kUser, kUser, KnockOnTheRunningProgram, {runtime}) == 0;
    platform::InstanceLock probe(runtime);
    return probe.KnockOnRunning();
  };
  for (const char* mask : {"0277", "0200"}) {
    SCOPED_TRACE(mask);
    const std::unique_ptr<Start> first = start(mask, Root() / "first.err");
    ASSERT_TRUE(WaitFor([&] { return !first->Running() || answering(); }, kStartTime))
        << testsupport::ReadFile(Root() / "first.err");
    ASSERT_TRUE(first->Running()) << testsupport::ReadFile(Root() / "first.err");
    {
      const std::unique_ptr<Start> second = start(mask, Root() / "second.err");
      EXPECT_EQ(second->ExitCode(kStartTime), 0) << testsupport::ReadFile(Root() / "second.err");
      EXPECT_EQ(testsupport::ReadFile(Root() / "second.err").find(kNotBroughtToFront), std::string::npos);
    }
    EXPECT_TRUE(first->Running()) << "the first start goes on";
    first->Terminate();
    EXPECT_EQ(first->ExitCode(kStartTime), 0) << testsupport::ReadFile(Root() / "first.err");
  }
}

// The first program stopped (Ctrl+Z in a terminal): 20 starts at once each
// end within the bound of their knock, say that the program runs but its
// window could not be brought to the front, and fail; none waits for ever or
// ends as if it had been let in.
// Once the program goes on, it is none the worse for the knocks it missed.
TEST_F(SingleInstance, AStoppedProgramKeepsNoStartWaiting) {
  const fs::path runtime = PrivateFolder("run");
  const fs::path tmp = Root() / "no-such-folder";
  Start first(Root(), Environment(tmp, runtime), Root() / "first.err", ODM_PROGRAM_PATH);
  WaitUntilAnswering(first, runtime);
  first.Signal(SIGSTOP);

  constexpr int kStarts = 20;
  std::vector<std::unique_ptr<Start>> starts;
  for (int i = 0; i < kStarts; ++i) {
    starts.push_back(std::make_unique<Start>(Root(), Environment(tmp, runtime), ErrorsOf(i), ODM_PROGRAM_PATH));
  }
  const auto end = std::chrono::steady_clock::now() + kStartTime;  // for all of them
  for (int i = 0; i < kStarts; ++i) {
    SCOPED_TRACE(i);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    EXPECT_EQ(starts[i]->ExitCode(std::max(left, 0ms)), 1);
    EXPECT_NE(testsupport::ReadFile(ErrorsOf(i)).find(kNotBroughtToFront), std::string::npos)
        << testsupport::ReadFile(ErrorsOf(i));
  }

  first.Signal(SIGCONT);
  ExpectOneRunning(first, runtime, Root(), Environment(tmp, runtime));
}

// A second launcher on the data folder of a running one is turned away
// before it writes anything: the running one's settings file stays as that
// one wrote it.
TEST_F(SingleInstance, ASecondLauncherOnTheSameDataFolderWritesNothing) {
  const fs::path tmp = Root() / "tmp";
  fs::create_directories(tmp);
  ::chmod(tmp.c_str(), 01777);
  const auto launcher = [&](const char* language, const fs::path& errors) {
    return std::make_unique<Start>(Root(), Environment(tmp), errors, ODM_LAUNCHER_PATH,
                                   std::vector<std::string>{"--data", m_img.string(), "--language", language});
  };
  const fs::path settings = m_img / "OrvalisDeviceManager.ovmgrconf";
  auto first = launcher("de", Root() / "first.err");
  // Each launcher has a runtime folder of its own: they meet at the data
  // folder only, where the first names its folder once it holds the lock.
  ASSERT_TRUE(WaitFor([&] { return !first->Running() || fs::exists(m_img / "OrvalisDeviceManager.running"); },
                      kStartTime));
  platform::InstanceLock probe(PrivateFolder("probe"), m_img);
  ASSERT_EQ(probe.Acquire(), platform::InstanceLock::Result::Running);
  ASSERT_TRUE(WaitFor([&] { return !first->Running() || probe.KnockOnRunning(); }, kStartTime));
  ASSERT_TRUE(first->Running()) << testsupport::ReadFile(Root() / "first.err");
  const std::string written = testsupport::ReadFile(settings);
  ASSERT_NE(written.find("keyManagerLanguage=German"), std::string::npos) << written;
  struct stat before {};
  ASSERT_EQ(::stat(settings.c_str(), &before), 0);

  {
    auto second = launcher("fr", Root() / "second.err");
    EXPECT_EQ(second->ExitCode(kStartTime), 0) << testsupport::ReadFile(Root() / "second.err");
  }
  struct stat after {};
  ASSERT_EQ(::stat(settings.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the settings file was replaced";
  EXPECT_EQ(testsupport::ReadFile(settings), written);
  EXPECT_TRUE(first->Running());
  first->Terminate();
  EXPECT_EQ(first->ExitCode(kStartTime), 0);
}

// Where the data folder cannot be used (a file stands at its name) or
// cannot be locked (it is read-only and holds no lock file yet), the program
// runs on the runtime folder's lock and says so on its error output.
TEST_F(SingleInstance, ADataFolderThatCannotBeLockedIsNamed) {
  const fs::path runtime = PrivateFolder("run");
  const fs::path tmp = Root() / "no-such-folder";
  {
    SCOPED_TRACE("a file at its name");
    fs::remove_all(m_img);
    testsupport::WriteFile(m_img, "");
    Start first(Root(), Environment(tmp, runtime), Root() / "first.err", ODM_PROGRAM_PATH);
    WaitUntilAnswering(first, runtime);
    first.Terminate();
    EXPECT_EQ(first.ExitCode(kStartTime), 0);
    const std::string errors = testsupport::ReadFile(Root() / "first.err");
    EXPECT_NE(errors.find("cannot use its data folder " + m_img.string() + " (a file where a folder should be"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("cannot lock"), std::string::npos) << errors;
    fs::remove(m_img);
  }
  if (::geteuid() == 0) return;  // permissions do not bind root
  SCOPED_TRACE("read-only");
  fs::create_directories(m_img);
  ASSERT_EQ(::chmod(m_img.c_str(), 0500), 0);
  Start first(Root(), Environment(tmp, runtime), Root() / "first.err", ODM_PROGRAM_PATH);
  WaitUntilAnswering(first, runtime);
  first.Terminate();
  EXPECT_EQ(first.ExitCode(kStartTime), 0);
  ::chmod(m_img.c_str(), 0700);
  const std::string errors = testsupport::ReadFile(Root() / "first.err");
  EXPECT_NE(errors.find("cannot lock its data folder " + m_img.string() + ":"), std::string::npos) << errors;
}

// Another user's locks (args: the data folder) on the folder and the
// settings file: how many were taken.
ODM_ACT(LockTheDataFolderAndSettings) {
  int nHeld = 0;
  for (const char* name : {".", "OrvalisDeviceManager.ovmgrconf"}) {
    const int fd = ::open((args.Path(0) / name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ++nHeld;
  }
  return nHeld;
}

// As root: another user holding a lock on all it may open of the user's
// data folder (readable by anyone) keeps no start out: the program starts,
// holds its data folder and brings its window to the front at a later
// start.
TEST_F(SingleInstance, AnotherUsersLockKeepsNoStartOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kOther = 4242;
  ASSERT_EQ(::chmod(Root().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(m_img.c_str(), 0755), 0);
  ::chmod((m_img / "OrvalisDeviceManager.ovmgrconf").c_str(), 0644);
  // The other user, in a process of its own, holds what it may open until
  // the test ends.
  const testsupport::HeldByAnotherUser other(kOther, kOther, LockTheDataFolderAndSettings, {m_img});
  EXPECT_EQ(other.Held(), 2) << "what the other user could lock";
  const fs::path tmp = Root() / "no-such-folder";
  {
    Start first(Root(), Environment(tmp, PrivateFolder("run")), Root() / "first.err", ODM_PROGRAM_PATH);
    ExpectOneRunning(first, PrivateFolder("run"), Root(), Environment(tmp));
  }
}

// A data folder that is not the user's to take: the error output names
// the entry on its way that made it so, and the close does not call it
// missing.
TEST_F(SingleInstance, ARefusedDataFolderIsNamedWithWhatOnItsWayIsNotTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const fs::path runtime = PrivateFolder("run");
  const fs::path tmp = Root() / "no-such-folder";
  const fs::path above = m_img.parent_path();
  const struct {
    const char* name;
    std::function<void()> make;
    std::string said;
  } cases[] = {
      {"another user's folder on its way", [&] { ASSERT_EQ(::chown(above.c_str(), 4242, 4242), 0); },
       ": " + above.string() + " on its way belongs to another user."},
      {"a folder anyone may write", [&] { ASSERT_EQ(::chmod(m_img.c_str(), 0777), 0); },
       ": the folder " + m_img.string() + " on its way may be written by other users and is not sticky"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chown(above.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(m_img.c_str(), 0700), 0);
    c.make();
    Start first(Root(), Environment(tmp, runtime), Root() / "first.err", ODM_PROGRAM_PATH);
    WaitUntilAnswering(first, runtime);
    first.Terminate();
    EXPECT_EQ(first.ExitCode(kStartTime), 0);
    const std::string errors = testsupport::ReadFile(Root() / "first.err");
    EXPECT_NE(errors.find("does not use its data folder " + m_img.string() + c.said), std::string::npos) << errors;
    EXPECT_NE(errors.find("could not save its settings file in its data folder " + m_img.string() + " as it closed"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("no data folder"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("cannot lock"), std::string::npos) << errors;
    EXPECT_EQ(testsupport::ReadFile(m_img / "OrvalisDeviceManager.ovmgrconf"), "keyServerBase=https://127.0.0.1:9/\r\n")
        << "written in a folder that is not used";
    EXPECT_FALSE(fs::exists(m_img / "OrvalisDeviceManager.lock")) << "locked in a folder that is not used";
  }
  ASSERT_EQ(::chown(above.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(m_img.c_str(), 0700), 0);
}

// A folder stands where the first start names the folder of its socket in
// the data folder: the first says so on its error output, a start from its
// own environment still brings its window to the front, and one given
// another environment is still kept out, and says that the program runs but
// its window could not be brought to the front.
TEST_F(SingleInstance, AFolderWhereTheRunningProgramIsNamed) {
  fs::create_directory(m_img / "OrvalisDeviceManager.running");
  const fs::path runtime = PrivateFolder("run");
  const fs::path tmp = Root() / "tmp";
  fs::create_directories(tmp);
  ::chmod(tmp.c_str(), 01777);
  Start first(Root(), Environment(tmp, runtime), Root() / "first.err", ODM_PROGRAM_PATH);
  WaitUntilAnswering(first, runtime);
  {
    Start same(Root(), Environment(tmp, runtime), ErrorsOf(2), ODM_PROGRAM_PATH);
    EXPECT_EQ(same.ExitCode(kStartTime), 0) << testsupport::ReadFile(ErrorsOf(2));
  }
  {
    Start other(Root(), Environment(tmp), ErrorsOf(3), ODM_PROGRAM_PATH);
    EXPECT_EQ(other.ExitCode(kStartTime), 1);
    EXPECT_NE(testsupport::ReadFile(ErrorsOf(3)).find(kNotBroughtToFront), std::string::npos);
  }
  EXPECT_TRUE(first.Running()) << "the first start goes on";
  first.Terminate();
  EXPECT_EQ(first.ExitCode(kStartTime), 0);
  const std::string errors = testsupport::ReadFile(Root() / "first.err");
  EXPECT_NE(errors.find("cannot write OrvalisDeviceManager.running in its data folder " + m_img.string() + ":"),
            std::string::npos)
      << errors;
}

}  // namespace
