// One program per user: the first start holds the lock, a later one knocks
// and is answered, or gives up in time when no answer comes; a lock left by
// a crashed program is taken over; a folder that is not private holds no
// lock and is never knocked on; the folder of the lock is always an
// absolute private one, of any length; the data folder's lock keeps out a
// start given another runtime folder, and no file in the data folder breaks
// it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <future>
#include <optional>
#include <string>

#include "platform/InstanceLock.h"
#include "platform/OwnWay.h"
#include "support/Acts.h"
#include "support/TempDataFolder.h"

namespace {

using platform::InstanceLock;
using Result = InstanceLock::Result;

// A private folder of the test's own, as the runtime folder is.
std::filesystem::path PrivateFolder(const testsupport::TempDataFolder& data) {
  const auto folder = data.Path() / "run";
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  return folder;
}

// Waits (a bound of 5 seconds) until a knock has come to the first start.
bool WaitForKnock(InstanceLock& first) {
  if (first.ListenFd() < 0) return false;
  pollfd p{first.ListenFd(), POLLIN, 0};
  return ::poll(&p, 1, 5000) == 1 && first.TakeKnocks();
}

// A later start's knock, answered by the first as its window's thread does:
// true when the later start was told.
bool KnockAnswered(InstanceLock& later, InstanceLock& first) {
  std::future<bool> knock = std::async(std::launch::async, [&] { return later.KnockOnRunning(5000); });
  if (WaitForKnock(first)) first.AnswerKnocks();
  return knock.get();
}

TEST(InstanceLock, LaterStartKnocksOnTheFirst) {
  testsupport::TempDataFolder data;
  const auto folder = PrivateFolder(data);
  {
    InstanceLock first(folder);
    ASSERT_EQ(first.Acquire(), Result::First);
    EXPECT_GE(first.ListenFd(), 0);
    EXPECT_FALSE(first.TakeKnocks());

    InstanceLock second(folder);
    EXPECT_EQ(second.Acquire(), Result::Running);
    EXPECT_TRUE(KnockAnswered(second, first));
    EXPECT_FALSE(first.TakeKnocks()) << "each knock is taken once";
  }
  // Once the first has ended the next start is the first again.
  InstanceLock next(folder);
  EXPECT_EQ(next.Acquire(), Result::First);
}

// A program (args: its runtime folder) that holds the lock and its socket,
// then dies without cleaning up.
ODM_ACT(HoldTheLockAndDie) {
  auto* pCrashed = new InstanceLock(args.Path(0));  // never released
  return pCrashed->Acquire() == Result::First ? 0 : 1;
}

TEST(InstanceLock, LockOfACrashedProgramIsTakenOver) {
  testsupport::TempDataFolder data;
  const auto folder = PrivateFolder(data);
  ASSERT_EQ(testsupport::RunAct(HoldTheLockAndDie, {folder}), 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "OrvalisDeviceManager.socket")) << "left behind";

  InstanceLock first(folder);
  ASSERT_EQ(first.Acquire(), Result::First);
  InstanceLock second(folder);
  EXPECT_EQ(second.Acquire(), Result::Running);
  EXPECT_TRUE(KnockAnswered(second, first));
}

TEST(InstanceLock, NoAnswerWithoutARunningProgram) {
  testsupport::TempDataFolder data;
  InstanceLock alone(PrivateFolder(data));
  EXPECT_FALSE(alone.KnockOnRunning(100));
}

// A program that does not answer (stopped, or its window's thread hung)
// holds a later start no longer than the time the start gives it, whether
// the knock waits in its queue or was taken and never answered; answering a
// start that has given up costs the program nothing (no signal ends it).
TEST(InstanceLock, AKnockNotAnsweredEndsInTime) {
  testsupport::TempDataFolder data;
  const auto folder = PrivateFolder(data);
  InstanceLock first(folder);
  ASSERT_EQ(first.Acquire(), Result::First);
  InstanceLock second(folder);
  ASSERT_EQ(second.Acquire(), Result::Running);

  EXPECT_FALSE(second.KnockOnRunning(200)) << "a knock left in the queue is no answer";
  ASSERT_TRUE(first.TakeKnocks());
  first.AnswerKnocks();

  std::future<bool> knock = std::async(std::launch::async, [&] { return second.KnockOnRunning(300); });
  ASSERT_TRUE(WaitForKnock(first));
  EXPECT_FALSE(knock.get()) << "a knock taken but not answered is no answer";
  first.AnswerKnocks();

  EXPECT_TRUE(KnockAnswered(second, first)) << "the program answers again";
}

// The socket's file in a folder.
std::filesystem::path SocketIn(const std::filesystem::path& folder) { return folder / "OrvalisDeviceManager.socket"; }

// A new folder named name whose socket's path is nLength bytes long: made in
// a folder of the length needed in root (in root itself when the path is
// that long already).
std::filesystem::path FolderWithSocketPathOf(const std::filesystem::path& root, const std::string& name,
                                             std::size_t nLength) {
  const std::size_t nInRoot = SocketIn(root / name).native().size();
  const std::filesystem::path parent = nLength > nInRoot + 1 ? root / std::string(nLength - nInRoot - 1, 'p') : root;
  std::filesystem::create_directories(parent / name);
  return parent / name;
}

// A socket's own address holds a path of 107 bytes. A runtime folder whose
// socket's path is as long, one byte longer, or far longer, holds the
// socket, and the later start reaches it.
TEST(InstanceLock, ARuntimeFolderOfAnyLengthHoldsTheSocket) {
  testsupport::TempDataFolder data;
  const auto deep = data.Path() / std::string(200, 'a') / std::string(200, 'b') / std::string(200, 'c');
  std::filesystem::create_directories(deep);
  for (const auto& folder : {FolderWithSocketPathOf(data.Path() / "107", "run", 107),
                             FolderWithSocketPathOf(data.Path() / "108", "run", 108),
                             FolderWithSocketPathOf(data.Path() / "130", "run", 130), deep}) {
    SCOPED_TRACE(SocketIn(folder).native().size());
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    {
      InstanceLock first(folder);
      ASSERT_EQ(first.Acquire(), Result::First);
      EXPECT_GE(first.ListenFd(), 0);
      EXPECT_TRUE(std::filesystem::is_socket(SocketIn(folder)));
      InstanceLock second(folder);
      ASSERT_EQ(second.Acquire(), Result::Running);
      EXPECT_TRUE(KnockAnswered(second, first));
    }
    EXPECT_FALSE(std::filesystem::exists(SocketIn(folder))) << "removed at the end";
  }
}

// A socket planted where the program would knock: a listener of its own
// that tells whether anyone connected. It is named through a handle of its
// folder, so that it lies in that folder whatever the folder's path (a
// socket's own address holds 107 bytes of it).
class PlantedSocket {
 public:
  explicit PlantedSocket(const std::filesystem::path& folder) {
    const int nFolderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/proc/self/fd/" + std::to_string(nFolderFd) + "/OrvalisDeviceManager.socket";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    m_bListening = nFolderFd >= 0 && m_fd >= 0 &&
                   ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                   ::listen(m_fd, 4) == 0 && std::filesystem::is_socket(SocketIn(folder));
    if (nFolderFd >= 0) ::close(nFolderFd);
  }
  ~PlantedSocket() { ::close(m_fd); }
  // It listens, in its folder.
  bool Listening() const { return m_bListening; }
  bool Knocked() const {
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }

 private:
  int m_fd = -1;
  bool m_bListening = false;
};

// A folder that is not private holds no lock, and a socket found there is
// never knocked on: another user could have made the folder, or put the
// socket there, to take the place of the program.
void ExpectRefused(const std::filesystem::path& folder, const std::filesystem::path& inside) {
  PlantedSocket planted(inside);
  ASSERT_TRUE(planted.Listening());
  InstanceLock lock(folder);
  EXPECT_EQ(lock.Acquire(), Result::Unavailable);
  EXPECT_EQ(lock.ListenFd(), -1);
  EXPECT_FALSE(lock.KnockOnRunning(100));
  EXPECT_FALSE(planted.Knocked()) << "the planted socket was knocked on";
  EXPECT_FALSE(std::filesystem::exists(inside / "OrvalisDeviceManager.lock")) << "a lock file was made";
}

TEST(InstanceLock, OnlyAPrivateFolderHoldsTheLock) {
  testsupport::TempDataFolder data;
  const struct {
    const char* name;
    mode_t mode;
  } modes[] = {
      {"group may write", 0770},
      {"group may write, others read", 0775},
      {"everyone may write", 0777},
      {"everyone may write, sticky like the temporary folder", 01777},
      {"others may write", 0703},
  };
  // Folders of every kind whose socket's path is as long as the temporary
  // folder makes it, as long as a socket's own address holds, one byte
  // longer, and far longer.
  for (const std::size_t nLength : {std::size_t(0), std::size_t(107), std::size_t(108), std::size_t(300)}) {
    SCOPED_TRACE("the socket's path: " + std::to_string(nLength) + " bytes or the shortest");
    const auto root = data.Path() / std::to_string(nLength);
    for (const auto& c : modes) {
      SCOPED_TRACE(c.name);
      const auto folder = FolderWithSocketPathOf(root, c.name, nLength);
      ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
      ExpectRefused(folder, folder);
    }

    // A link, even to a private folder of this user's: whoever made the
    // link chooses where it goes.
    const auto target = FolderWithSocketPathOf(root, "run", nLength);
    ASSERT_EQ(::chmod(target.c_str(), 0700), 0);
    const auto link = target.parent_path() / "link";
    std::filesystem::create_directory_symlink(target, link);
    {
      SCOPED_TRACE("a link");
      ExpectRefused(link, target);
    }
  }

  InstanceLock missing(data.Path() / "missing");
  EXPECT_EQ(missing.Acquire(), Result::Unavailable);
  InstanceLock none{std::filesystem::path()};
  EXPECT_EQ(none.Acquire(), Result::Unavailable);

  // The same folders once private hold the lock.
  const auto folder = FolderWithSocketPathOf(data.Path() / "0", "group may write", 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  InstanceLock mended(folder);
  EXPECT_EQ(mended.Acquire(), Result::First);
}

// A private folder of another user's is not this user's to lock in. The
// test must be able to give a folder away (it can as root).
TEST(InstanceLock, AFolderOfAnotherUserHoldsNoLock) {
  testsupport::TempDataFolder data;
  const auto folder = PrivateFolder(data);
  if (::chown(folder.c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "cannot give a folder to another user here (needs root): " << std::strerror(errno);
  }
  ExpectRefused(folder, folder);
}

// Sets an environment variable for a scope (nullptr: unset), and puts the
// old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// True when the folder is a folder (no link) of this user's that no one
// else may write to.
bool IsPrivate(const std::filesystem::path& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// Where the lock goes: $XDG_RUNTIME_DIR when it is private, else a folder of
// the user's own in the temporary folder, else one in the user's cache
// folder; always an absolute path, and always private.
TEST(InstanceLock, TheRuntimeFolderIsAlwaysAbsoluteAndPrivate) {
  testsupport::TempDataFolder data;
  const auto root = data.Path();
  const auto runtime = PrivateFolder(data);
  const auto shared = root / "tmp";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const auto home = root / "home";
  const auto cache = root / "cache";
  std::filesystem::create_directories(home);
  const std::string own = "OrvalisDeviceManager-" + std::to_string(::getuid());
  const auto inTemp = shared / own;
  const auto inCache = cache / "OrvalisDeviceManager" / "run";
  const auto inHomeCache = home / ".cache" / "OrvalisDeviceManager" / "run";
  const auto open = root / "open";
  std::filesystem::create_directory(open);
  ::chmod(open.c_str(), 0775);
  const auto link = root / "runtime-link";
  std::filesystem::create_directory_symlink(runtime, link);

  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(root);  // a relative folder would land here

  using Path = std::filesystem::path;
  const struct {
    const char* name;
    const char* xdgRuntime;
    std::string tmp;
    const char* xdgCache;
    std::function<void()> prepare;
    Path expected;
  } cases[] = {
      {"the runtime folder", runtime.c_str(), shared, nullptr, [] {}, runtime},
      {"a relative runtime folder", "run", shared, nullptr, [] {}, inTemp},
      {"a runtime folder others may write to", open.c_str(), shared, nullptr, [] {}, inTemp},
      {"a link as the runtime folder", link.c_str(), shared, nullptr, [] {}, inTemp},
      {"no runtime folder", nullptr, shared, nullptr, [] {}, inTemp},
      // TMPDIR that names no folder, or a relative one.
      {"no temporary folder", nullptr, (root / "missing").string(), cache.c_str(), [] {}, inCache},
      {"a file as the temporary folder", nullptr, (runtime / "file").string(), cache.c_str(),
       [&] { testsupport::WriteFile(runtime / "file", ""); }, inCache},
      {"a relative temporary folder", nullptr, "tmp", cache.c_str(), [] {}, inCache},
      {"no temporary folder, no cache folder named", nullptr, (root / "missing").string(), nullptr, [] {},
       inHomeCache},
      // The folder in the temporary folder is taken.
      {"the folder in the temporary folder open to others", nullptr, shared, cache.c_str(),
       [&] {
         std::filesystem::create_directory(inTemp);
         ::chmod(inTemp.c_str(), 0777);
       },
       inCache},
      {"a link in the temporary folder", nullptr, shared, cache.c_str(),
       [&] { std::filesystem::create_directory_symlink(runtime, inTemp); }, inCache},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv xdgRuntime("XDG_RUNTIME_DIR", c.xdgRuntime);
    ScopedEnv tmp("TMPDIR", c.tmp.c_str());
    ScopedEnv xdgCache("XDG_CACHE_HOME", c.xdgCache);
    ScopedEnv homeEnv("HOME", home.c_str());
    std::filesystem::remove_all(inTemp);
    std::filesystem::remove_all(cache);
    std::filesystem::remove_all(home / ".cache");
    c.prepare();

    const Path folder = platform::RuntimeFolder();
    EXPECT_EQ(folder, c.expected);
    EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_TRUE(IsPrivate(folder)) << folder;
    InstanceLock lock(folder);
    EXPECT_EQ(lock.Acquire(), Result::First);
    EXPECT_TRUE(std::filesystem::exists(folder / "OrvalisDeviceManager.lock"));
    EXPECT_FALSE(std::filesystem::exists(root / own)) << "nothing lands in the working folder";
  }
  std::filesystem::current_path(cwd);
}

// The folder in the shared temporary folder made first by another user:
// the lock goes to the cache folder, and that folder is left alone.
TEST(InstanceLock, AFolderTakenInTheTemporaryFolderIsPassedOver) {
  testsupport::TempDataFolder data;
  const auto shared = data.Path() / "tmp";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const auto taken = shared / ("OrvalisDeviceManager-" + std::to_string(::getuid()));
  std::filesystem::create_directory(taken);
  ::chmod(taken.c_str(), 0700);
  if (::chown(taken.c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "cannot give a folder to another user here (needs root): " << std::strerror(errno);
  }
  const auto cache = data.Path() / "cache";
  ScopedEnv xdgRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", shared.c_str());
  ScopedEnv xdgCache("XDG_CACHE_HOME", cache.c_str());

  const std::filesystem::path folder = platform::RuntimeFolder();
  EXPECT_EQ(folder, cache / "OrvalisDeviceManager" / "run");
  EXPECT_TRUE(IsPrivate(folder));
  InstanceLock first(folder);
  ASSERT_EQ(first.Acquire(), Result::First);
  InstanceLock second(platform::RuntimeFolder());
  EXPECT_EQ(second.Acquire(), Result::Running) << "the guard holds";
  EXPECT_TRUE(KnockAnswered(second, first));
  EXPECT_TRUE(std::filesystem::is_empty(taken));
}

// A start as root given a user's environment (`sudo -E`: the user's HOME,
// TMPDIR and cache folder), after another user made root's folder in the
// shared temporary folder: nothing of root's goes into a folder of another
// user's, the user's cache and temporary folders among them.
TEST(InstanceLock, ARootStartPutsNothingIntoAnotherUsersFolders) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kUser = 65534;
  testsupport::TempDataFolder data;
  const auto shared = data.Path() / "tmp";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const auto taken = shared / "OrvalisDeviceManager-0";
  std::filesystem::create_directory(taken);
  ASSERT_EQ(::chown(taken.c_str(), 4242, 4242), 0);
  const auto home = data.Path() / "home";
  const auto cache = home / ".cache";
  const auto userTmp = home / "tmp";
  std::filesystem::create_directories(cache);
  std::filesystem::create_directories(userTmp);
  for (const auto& folder : {home, cache, userTmp}) ASSERT_EQ(::chown(folder.c_str(), kUser, kUser), 0);
  // (Every value lives as long as the test: the variables above hold them.)
  const struct {
    const char* name;
    const std::filesystem::path& tmp;
    const std::filesystem::path* pXdgCache;  // none: unset
  } cases[] = {
      {"the user's cache folder in the home", shared, nullptr},
      {"the user's cache folder named", shared, &cache},
      {"the user's temporary folder", userTmp, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv xdgRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", c.tmp.c_str());
    ScopedEnv xdgCache("XDG_CACHE_HOME", c.pXdgCache != nullptr ? c.pXdgCache->c_str() : nullptr);
    ScopedEnv homeEnv("HOME", home.c_str());
    // The case sets what it names.
    ASSERT_STREQ(std::getenv("TMPDIR"), c.tmp.c_str());
    ASSERT_STREQ(std::getenv("XDG_CACHE_HOME"), c.pXdgCache != nullptr ? c.pXdgCache->c_str() : nullptr);
    EXPECT_EQ(platform::RuntimeFolder(), std::filesystem::path());
    EXPECT_TRUE(std::filesystem::is_empty(cache));
    EXPECT_TRUE(std::filesystem::is_empty(userTmp));
    EXPECT_TRUE(std::filesystem::is_empty(taken));
  }
}

// Starts given different runtime folders (one environment has
// XDG_RUNTIME_DIR, another not) meet at the data folder's lock: the later
// one holds nothing, and reaches the first through the folder the first
// wrote there. Once the first has ended, a start from either is the first.
TEST(InstanceLock, TheDataFolderKeepsOutAStartFromAnotherEnvironment) {
  testsupport::TempDataFolder data;
  const auto a = PrivateFolder(data);
  const auto b = data.Path() / "other run";
  std::filesystem::create_directory(b);
  ::chmod(b.c_str(), 0700);
  const auto shared = data.Path() / "IMG";
  std::filesystem::create_directory(shared);

  std::optional<InstanceLock> first(std::in_place, a, shared);
  ASSERT_EQ(first->Acquire(), Result::First);
  EXPECT_TRUE(first->HoldsDataFolder());
  {
    InstanceLock second(b, shared);
    ASSERT_EQ(second.Acquire(), Result::Running);
    EXPECT_FALSE(second.HoldsDataFolder());
    EXPECT_FALSE(std::filesystem::exists(b / "OrvalisDeviceManager.socket"));
    EXPECT_TRUE(KnockAnswered(second, *first));
  }
  {
    InstanceLock again(b, shared);
    EXPECT_EQ(again.Acquire(), Result::Running) << "the second took no lock of its own";
  }
  first.reset();
  InstanceLock next(b, shared);
  EXPECT_EQ(next.Acquire(), Result::First);
  EXPECT_TRUE(next.HoldsDataFolder());
}

// Without a runtime folder the data folder still keeps a later start out,
// which then has no socket to knock on.
TEST(InstanceLock, TheDataFolderAloneGuardsWithoutARuntimeFolder) {
  testsupport::TempDataFolder data;
  const auto shared = data.Path() / "IMG";
  std::filesystem::create_directory(shared);
  InstanceLock first(data.Path() / "missing", shared);
  ASSERT_EQ(first.Acquire(), Result::First);
  EXPECT_TRUE(first.HoldsDataFolder());
  EXPECT_EQ(first.ListenFd(), -1);
  InstanceLock second(PrivateFolder(data), shared);
  EXPECT_EQ(second.Acquire(), Result::Running);
  EXPECT_FALSE(second.KnockOnRunning(100));
}

// Another program holding the data folder, as the program holds it: a lock
// on the user's private lock file there, and the runtime folder named
// beside it.
class DataFolderHolder {
 public:
  explicit DataFolderHolder(const std::filesystem::path& folder) : m_folder(folder) {
    m_fd = ::open((folder / "OrvalisDeviceManager.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    m_bHeld = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
  }
  ~DataFolderHolder() { ::close(m_fd); }
  bool Held() const { return m_bHeld; }
  void Name(const std::string& text) const { testsupport::WriteFile(m_folder / kHolderFile, text); }

  static constexpr const char* kHolderFile = "OrvalisDeviceManager.running";

 private:
  std::filesystem::path m_folder;
  int m_fd = -1;
  bool m_bHeld = false;
};

// The data folder names the folder to knock in, in a file later starts only
// read; whoever wrote it, only a private folder of this user's named in the
// one form the program writes is knocked on.
TEST(InstanceLock, AFolderNamedInTheDataFolderIsKnockedOnOnlyWhenPrivate) {
  testsupport::TempDataFolder data;
  const auto shared = data.Path() / "IMG";
  std::filesystem::create_directory(shared);
  const auto open = data.Path() / "open";
  std::filesystem::create_directory(open);
  ::chmod(open.c_str(), 0777);
  const auto target = PrivateFolder(data);
  const auto link = data.Path() / "link";
  std::filesystem::create_directory_symlink(target, link);
  const auto other = data.Path() / "b";
  std::filesystem::create_directory(other);
  ::chmod(other.c_str(), 0700);
  const std::string t = target.string();

  DataFolderHolder holder(shared);
  ASSERT_TRUE(holder.Held());
  const struct {
    const char* name;
    std::string line;
    std::filesystem::path inside;
    bool bKnocked;
  } cases[] = {
      {"open to others", open.string() + "\n", open, false},
      {"a link to a private folder", link.string() + "\n", target, false},
      // With a final "/" the link is followed.
      {"a link to a private folder, with a final slash", link.string() + "/\n", target, false},
      {"a private folder with a final slash", t + "/\n", target, false},
      {"a private folder through \"..\"", (target / "..").string() + "/run\n", target, false},
      {"a private folder through \".\"", (target.parent_path() / ".").string() + "/run\n", target, false},
      {"a private folder with \"//\"", target.parent_path().string() + "//run\n", target, false},
      {"a private folder, relative", target.filename().string() + "\n", target, false},
      {"a private folder without its line end", t, target, false},
      {"a private folder, then another line", t + "\n" + open.string() + "\n", target, false},
      {"a private folder, then a NUL", t + std::string(1, '\0') + "\n", target, false},
      {"a private folder", t + "\n", target, true},  // (which does not answer)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlantedSocket planted(c.inside);
    ASSERT_TRUE(planted.Listening());
    holder.Name(c.line);
    InstanceLock later(other, shared);
    ASSERT_EQ(later.Acquire(), Result::Running);
    EXPECT_FALSE(later.KnockOnRunning(100));
    EXPECT_EQ(planted.Knocked(), c.bKnocked);
    std::filesystem::remove(c.inside / "OrvalisDeviceManager.socket");
  }

  // The file itself a link to a file naming the private folder: not read.
  PlantedSocket planted(target);
  testsupport::WriteFile(data.Path() / "named", t + "\n");
  std::filesystem::remove(shared / DataFolderHolder::kHolderFile);
  std::filesystem::create_symlink(data.Path() / "named", shared / DataFolderHolder::kHolderFile);
  InstanceLock later(other, shared);
  ASSERT_EQ(later.Acquire(), Result::Running);
  EXPECT_FALSE(later.KnockOnRunning(100));
  EXPECT_FALSE(planted.Knocked()) << "knocked through a link";
}

// The data folder's lock is a file there only the user may open. What
// stands at the name of the file that names the runtime folder does not
// break it: a start from another environment is kept out in every case,
// and reaches the first wherever the first could name its folder. What
// stands at the lock file's own name (a link, a FIFO, a folder, a file
// others may open) is no lock, which nobody else can then hold either: the
// start runs on the runtime folder's lock alone, and writes nothing through
// a link.
TEST(InstanceLock, OnlyAPrivateFileOfTheUsersLocksTheDataFolder) {
  testsupport::TempDataFolder data;
  const auto elsewhere = data.Path() / "elsewhere";
  testsupport::WriteFile(elsewhere, "not the program's\n");
  const struct {
    const char* name;
    std::function<bool(const std::filesystem::path& file)> plant;  // false: cannot here
    bool bNamed;  // the first start can name its folder
  } cases[] = {
      {"a link", [&](const auto& f) { std::filesystem::create_symlink(elsewhere, f); return true; }, true},
      {"a dangling link", [&](const auto& f) { std::filesystem::create_symlink(data.Path() / "none", f); return true; },
       true},
      {"a FIFO", [](const auto& f) { return ::mkfifo(f.c_str(), 0600) == 0; }, true},
      {"a file of another user's",
       [](const auto& f) {
         testsupport::WriteFile(f, "/somewhere\n");
         return ::chown(f.c_str(), 65534, 65534) == 0 && ::chmod(f.c_str(), 0600) == 0;
       },
       true},
      {"a file of the user's that others may read",
       [](const auto& f) {
         testsupport::WriteFile(f, "");
         return ::chmod(f.c_str(), 0644) == 0;
       },
       true},
      // Neither replaced nor removed: it stays, and the folder is named
      // nowhere.
      {"a folder", [](const auto& f) { return std::filesystem::create_directory(f); }, false},
  };
  const auto b = data.Path() / "other run";
  std::filesystem::create_directory(b);
  ::chmod(b.c_str(), 0700);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {DataFolderHolder::kHolderFile, "OrvalisDeviceManager.lock"}) {
      SCOPED_TRACE(name);
      const bool bLockFile = std::string(name) == "OrvalisDeviceManager.lock";
      const auto shared = data.Path() / (std::string("IMG ") + c.name + " " + name);
      std::filesystem::create_directory(shared);
      if (!c.plant(shared / name)) {
        std::printf("skipped: %s cannot be made here\n", c.name);
        continue;
      }
      std::filesystem::remove_all(data.Path() / "run");
      InstanceLock first(PrivateFolder(data), shared);
      ASSERT_EQ(first.Acquire(), Result::First);
      EXPECT_EQ(first.HoldsDataFolder(), !bLockFile);
      EXPECT_EQ(first.NamedInDataFolder(), !bLockFile && c.bNamed);
      InstanceLock second(b, shared);
      if (bLockFile) {
        EXPECT_EQ(second.Acquire(), Result::First) << "a start given another environment is not kept out";
      } else {
        ASSERT_EQ(second.Acquire(), Result::Running) << "the guard holds";
        if (c.bNamed) {
          EXPECT_TRUE(KnockAnswered(second, first));
        } else {
          EXPECT_FALSE(second.KnockOnRunning(100));
        }
      }
      EXPECT_EQ(testsupport::ReadFile(elsewhere), "not the program's\n") << "nothing written through a link";
    }
  }

  // The lock file made by a start is the user's alone, whatever the umask
  // (one that gives others everything, one that takes the user's own
  // bits), and the next start finds it held.
  for (const mode_t mask : {mode_t(0), mode_t(0277)}) {
    SCOPED_TRACE(mask);
    const auto shared = data.Path() / ("IMG made " + std::to_string(mask));
    std::filesystem::create_directory(shared);
    InstanceLock first(data.Path() / "missing", shared);
    const mode_t oldMask = ::umask(mask);
    const Result result = first.Acquire();
    ::umask(oldMask);
    ASSERT_EQ(result, Result::First);
    struct stat st {};
    ASSERT_EQ(::lstat((shared / "OrvalisDeviceManager.lock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    InstanceLock second(PrivateFolder(data), shared);
    EXPECT_EQ(second.Acquire(), Result::Running) << "the data folder's lock holds";
    std::filesystem::remove_all(data.Path() / "run");
  }

  // A data folder no one may write to is locked through the lock file an
  // earlier start made there; without one it holds no lock.
  for (const bool bMadeBefore : {true, false}) {
    SCOPED_TRACE(bMadeBefore ? "read-only, with the lock file" : "read-only, without");
    const auto readOnly = data.Path() / (bMadeBefore ? "IMG read-only" : "IMG read-only, new");
    std::filesystem::create_directory(readOnly);
    if (bMadeBefore) {
      InstanceLock earlier(data.Path() / "missing", readOnly);
      ASSERT_EQ(earlier.Acquire(), Result::First);
    }
    ASSERT_EQ(::chmod(readOnly.c_str(), 0500), 0);
    std::filesystem::remove_all(data.Path() / "run");
    InstanceLock first(PrivateFolder(data), readOnly);
    ASSERT_EQ(first.Acquire(), Result::First);
    // (As root, whom permissions do not bind, the file is made anyway.)
    if (::geteuid() != 0 || bMadeBefore) {
      EXPECT_EQ(first.HoldsDataFolder(), bMadeBefore);
      InstanceLock second(b, readOnly);
      EXPECT_EQ(second.Acquire(), bMadeBefore ? Result::Running : Result::First);
    }
    ::chmod(readOnly.c_str(), 0700);
  }

  // What cannot be opened as a folder is no lock: the start runs on the
  // runtime folder's and says the data folder is not guarded.
  testsupport::WriteFile(data.Path() / "IMG a file", "");
  for (const auto& notAFolder : {data.Path() / "IMG a file", data.Path() / "IMG missing"}) {
    SCOPED_TRACE(notAFolder.filename().string());
    std::filesystem::remove_all(data.Path() / "run");
    InstanceLock alone(PrivateFolder(data), notAFolder);
    EXPECT_EQ(alone.Acquire(), Result::First);
    EXPECT_FALSE(alone.HoldsDataFolder());
    EXPECT_FALSE(alone.NamedInDataFolder());
  }
}

// A file of the user's at the lock file's name that the program did not
// make (a script, a key kept read-only) is only locked, its mode never
// changed. In a data folder others may add files to (sticky), one with a
// second name is no lock: another user may have given one of the user's
// files that name (as anyone may where hard links are not protected; here
// the test gives it, as that user would). Elsewhere only the user can.
TEST(InstanceLock, AFileTheProgramDidNotMakeIsOnlyLockedAndNoneWithASecondNameWhereOthersAddFiles) {
  testsupport::TempDataFolder data;
  const auto run = PrivateFolder(data);
  const struct {
    const char* name;
    mode_t mode;
    bool bShared;  // others may add files to the data folder
    bool bLinked;  // the lock's name is a second name of the file
    bool bHeld;
  } cases[] = {
      {"a script of the user's", 0700, false, false, true},
      {"a key kept read-only", 0400, false, false, true},
      {"a key kept read-only, where others add files", 0400, true, false, true},
      {"a second name of a script, where only the user adds files", 0700, false, true, true},
      {"a second name of a script, where others add files", 0700, true, true, false},
      {"a second name of a key kept read-only, where others add files", 0400, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = data.Path() / (std::string("IMG ") + c.name);
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.bShared ? 01777 : 0700), 0);
    const auto lock = folder / "OrvalisDeviceManager.lock";
    const auto file = c.bLinked ? data.Path() / (std::string("kept ") + c.name) : lock;
    testsupport::WriteFile(file, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.bLinked) {
      ASSERT_EQ(::link(file.c_str(), lock.c_str()), 0);
    }
    const platform::OwnWay way = platform::WalkOwnWay(folder);
    ASSERT_EQ(way.verdict, platform::OwnWay::Verdict::kOwn);
    ASSERT_EQ(way.folder.shared(), c.bShared);
    {
      InstanceLock first(run, way.folder);
      ASSERT_EQ(first.Acquire(), Result::First);
      EXPECT_EQ(first.HoldsDataFolder(), c.bHeld);
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    EXPECT_EQ(testsupport::ReadFile(file), "#!/bin/sh\n");
  }
}

// args: a folder of the act's own. A first start and two later ones, one
// from its runtime folder, one from another, with /proc hidden from this
// process (a mount namespace of its own): what went wrong, said; 100 when
// /proc cannot be hidden.
ODM_ACT(StartsWithoutProc) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::umount2("/proc", MNT_DETACH) != 0) {
    return 100;
  }
  const auto base = args.Path(0);
  const auto run = base / "run";
  const auto other = base / "other run";
  for (const auto& folder : {run, other, base / "IMG"}) {
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
  }
  InstanceLock first(run, base / "IMG");
  if (first.Acquire() != Result::First) testsupport::Say("the first start is not let in; ");
  if (first.ListenFd() < 0) testsupport::Say("the first start has no socket; ");
  if (!first.NamedInDataFolder()) testsupport::Say("the first start names no folder; ");
  for (const auto& folder : {run, other}) {
    InstanceLock later(folder, base / "IMG");
    if (later.Acquire() != Result::Running) testsupport::Say("a later start is let in; ");
    if (!KnockAnswered(later, first)) testsupport::Say("a later start is not answered; ");
  }
  return 0;
}

// Where /proc is not mounted (a chroot, a sandbox), the socket is named by
// its folder's own path, and the data folder names the folder as the
// system does: every later start is answered.
TEST(InstanceLock, StartsMeetWithoutProc) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hide /proc";
  testsupport::TempDataFolder data;
  std::string said;
  const int nReturned = testsupport::RunAct(StartsWithoutProc, {data.Path()}, &said);
  if (nReturned == 100) GTEST_SKIP() << "/proc cannot be hidden here";
  EXPECT_EQ(nReturned, 0);
  EXPECT_EQ(said, "");
}

// Another user's locks (args: the data folder, whether others may add
// files to it) on everything of it that user may open, and on a file of
// that user's own at the lock file's name where it may be made: how many
// were taken.
ODM_ACT(LockWhatMayBeOpened) {
  const std::filesystem::path shared = args.Path(0);
  int nHeld = 0;
  for (const char* name : {".", "OrvalisDeviceManager.ovmgrconf", "OrvalisDeviceManager.lock",
                           DataFolderHolder::kHolderFile}) {
    int fd = ::open((shared / name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && args.Flag(1) && std::string(name) == "OrvalisDeviceManager.lock") {
      fd = ::open((shared / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ++nHeld;
  }
  return nHeld;
}

// As root: another user holding a lock on everything of the user's data
// folder that user may open (the folder, readable by anyone, and its
// files), or on a file of that user's put at the lock file's name in a
// data folder others may write (sticky), neither keeps the user's start
// out nor makes it believe that another start runs.
TEST(InstanceLock, AnotherUserCannotHoldTheLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kOther = 4242;
  testsupport::TempDataFolder data;
  ASSERT_TRUE(data.GiveToUser(0, 0));
  const auto run = PrivateFolder(data);
  ::chmod(data.Path().c_str(), 0755);
  for (const mode_t mode : {mode_t(0755), mode_t(01777)}) {
    SCOPED_TRACE(mode);
    const auto shared = data.Path() / ("IMG " + std::to_string(mode));
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), mode), 0);
    testsupport::WriteFile(shared / "OrvalisDeviceManager.ovmgrconf", "keyManagerLanguage=German\r\n");
    ::chmod((shared / "OrvalisDeviceManager.ovmgrconf").c_str(), 0644);
    // The other user, in a process of its own, holds what it may open until
    // the case ends.
    const testsupport::HeldByAnotherUser other(kOther, kOther, LockWhatMayBeOpened, {shared, mode == 01777});
    EXPECT_EQ(other.Held(), mode == 01777 ? 3 : 2) << "what the other user could lock";
    {
      InstanceLock first(run, shared);
      EXPECT_EQ(first.Acquire(), Result::First);
      // Its own lock in the folder only the user may write; another's file
      // at the name of the lock file is no lock of the user's.
      EXPECT_EQ(first.HoldsDataFolder(), mode == 0755);
    }
  }
}

// Runs the act scenario (args: base, then its own) as an ordinary user,
// for whom a folder without write permission is read-only: as this
// process's user, or, when the test runs as root, as user 65534. base
// (made here) is the scenario's to write in. What the scenario found
// wrong (what it said); "" when nothing.
std::string AsAnOrdinaryUser(const testsupport::TempDataFolder& data, const std::filesystem::path& base,
                             const testsupport::Act& scenario, std::vector<std::string> args = {}) {
  std::filesystem::create_directory(base);
  if (::geteuid() == 0) {
    // The way to base is open to it.
    for (auto folder = base.parent_path(); folder != data.Path().parent_path().parent_path();
         folder = folder.parent_path()) {
      ::chmod(folder.c_str(), 0711);
    }
    ::chown(base.c_str(), 65534, 65534);
  }
  args.insert(args.begin(), base.string());
  std::string found;
  const int nReturned = testsupport::AsUser(65534, 65534, scenario, testsupport::ActArgs(args), &found);
  return nReturned == 0 ? found : "the scenario's process ended with " + std::to_string(nReturned) + ": " + found;
}

// The first start holds the data folder, which names no folder where it
// listens: a later start from its own environment (its runtime folder) is
// still answered, one from another environment is still kept out.
std::string TheSameEnvironmentReachesTheFirst(const std::filesystem::path& base,
                                              const std::filesystem::path& shared) {
  const auto run = base / "run";
  const auto other = base / "other run";
  for (const auto& folder : {run, other}) {
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
  }
  InstanceLock first(run, shared);
  if (first.Acquire() != Result::First || !first.HoldsDataFolder()) return "the first start holds no data folder";
  if (first.NamedInDataFolder()) return "the first start named its folder";
  {
    InstanceLock again(run, shared);
    if (again.Acquire() != Result::Running) return "a start from the same environment is let in";
    if (!KnockAnswered(again, first)) return "a start from the same environment is not answered";
  }
  InstanceLock elsewhere(other, shared);
  if (elsewhere.Acquire() != Result::Running) return "a start from another environment is let in";
  if (elsewhere.KnockOnRunning(100)) return "a start from another environment is answered";
  return "";
}

// The scenarios (args: base, ...), as acts of an ordinary user's. The data
// folder base/IMG read-only, holding the lock file an earlier start made,
// and the line of a killed program, which names its own folder, too.
std::string ReadOnly(const std::filesystem::path& base, bool bKilledProgramsLine) {
  if (bKilledProgramsLine) {
    const auto killed = base / "killed run";
    std::filesystem::create_directory(killed);
    ::chmod(killed.c_str(), 0700);
  }
  std::filesystem::create_directory(base / "IMG");
  if (bKilledProgramsLine) {
    testsupport::WriteFile(base / "IMG" / DataFolderHolder::kHolderFile, (base / "killed run").string() + "\n");
  }
  testsupport::WriteFile(base / "IMG" / "OrvalisDeviceManager.lock", "");
  ::chmod((base / "IMG" / "OrvalisDeviceManager.lock").c_str(), 0600);
  ::chmod((base / "IMG").c_str(), 0500);
  const std::string found = TheSameEnvironmentReachesTheFirst(base, base / "IMG");
  ::chmod((base / "IMG").c_str(), 0700);
  return found;
}
ODM_ACT(ReadOnlyDataFolder) {
  testsupport::Say(ReadOnly(args.Path(0), false));
  return 0;
}
ODM_ACT(ReadOnlyDataFolderWithAKilledProgramsLine) {
  testsupport::Say(ReadOnly(args.Path(0), true));
  return 0;
}
// args: base, the data folder (of another user's).
ODM_ACT(TheSameEnvironment) {
  testsupport::Say(TheSameEnvironmentReachesTheFirst(args.Path(0), args.Path(1)));
  return 0;
}

// Where the first start cannot name its runtime folder in the data folder -
// a folder stands at the file's name, the data folder is read-only, or of
// another user's (as a start through sudo with the user's HOME leaves it),
// or a killed program's line naming its own folder is left in it - the
// guard still keeps every later start out, and a start from the first one's
// environment brings its window to the front.
TEST(InstanceLock, AStartFromTheSameEnvironmentReachesTheFirstThatCouldNotNameItsFolder) {
  testsupport::TempDataFolder data;
  const bool bRoot = ::geteuid() == 0;
  {
    SCOPED_TRACE("a folder at the file's name");
    const auto base = data.Path() / "folder";
    std::filesystem::create_directories(base / "IMG" / "OrvalisDeviceManager.running");
    EXPECT_EQ(TheSameEnvironmentReachesTheFirst(base, base / "IMG"), "");
  }
  {
    SCOPED_TRACE("a read-only data folder");
    const auto base = data.Path() / "read-only";
    EXPECT_EQ(AsAnOrdinaryUser(data, base, ReadOnlyDataFolder), "");
  }
  {
    SCOPED_TRACE("a read-only data folder with a killed program's line");
    const auto base = data.Path() / "left";
    EXPECT_EQ(AsAnOrdinaryUser(data, base, ReadOnlyDataFolderWithAKilledProgramsLine), "");
  }
  if (bRoot) {
    SCOPED_TRACE("a data folder of another user's");
    const auto base = data.Path() / "given";
    std::filesystem::create_directory(base);
    std::filesystem::create_directory(base / "IMG");
    ::chmod((base / "IMG").c_str(), 0755);
    // The user's lock file, in that folder.
    testsupport::WriteFile(base / "IMG" / "OrvalisDeviceManager.lock", "");
    ::chmod((base / "IMG" / "OrvalisDeviceManager.lock").c_str(), 0600);
    ::chown((base / "IMG" / "OrvalisDeviceManager.lock").c_str(), 65534, 65534);
    EXPECT_EQ(AsAnOrdinaryUser(data, base / "user", TheSameEnvironment, {(base / "IMG").string()}), "");
  } else {
    std::printf("skipped: a data folder of another user's cannot be made here (needs root)\n");
  }
}

// A first start under a umask (args: base, the umask) and a later one, of
// an ordinary user's: what went wrong ("" when nothing).
ODM_ACT(KnockUnderAUmask) {
  const auto run = args.Path(0) / "run";
  std::filesystem::create_directory(run);
  ::chmod(run.c_str(), 0700);
  const mode_t before = ::umask(mode_t(args.Number(1)));
  InstanceLock first(run);
  const Result result = first.Acquire();
  ::umask(before);
  if (result != Result::First) {
    testsupport::Say("the first start is not let in");
    return 0;
  }
  struct stat st {};
  if (::lstat((run / "OrvalisDeviceManager.socket").c_str(), &st) != 0 || (st.st_mode & 07777) != 0600) {
    testsupport::Say("the socket is not the user's alone");
  }
  InstanceLock later(run);
  if (later.Acquire() != Result::Running) testsupport::Say("a later start is let in");
  if (!KnockAnswered(later, first)) testsupport::Say("a later start is not answered");
  return 0;
}

// A umask that takes the user's own bits from what the first start makes
// (0277, 0200) leaves its socket the user's to connect to, and nobody
// else's: a later start is answered. (Root, whom permissions do not bind,
// would be answered anyway: an ordinary user starts them.)
TEST(InstanceLock, ALaterStartReachesAFirstStartedUnderAnyUmask) {
  testsupport::TempDataFolder data;
  for (const mode_t mask : {mode_t(0277), mode_t(0200), mode_t(0)}) {
    SCOPED_TRACE(mask);
    const auto base = data.Path() / ("umask " + std::to_string(mask));
    EXPECT_EQ(AsAnOrdinaryUser(data, base, KnockUnderAUmask, {std::to_string(mask)}), "");
  }
}

// The names and contents of the files in a folder and below it.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    files[entry.path().string()] = std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_nsec) + " " +
                                   (entry.is_regular_file() ? testsupport::ReadFile(entry.path()) : "");
  }
  return files;
}

// A start that defers to a running program - held off by the data folder
// or by the runtime folder - writes nothing in either folder, not even the
// file a program that was killed left there.
TEST(InstanceLock, AStartThatDefersWritesNothing) {
  testsupport::TempDataFolder data;
  const auto shared = data.Path() / "IMG";
  std::filesystem::create_directory(shared);
  const auto runtime = PrivateFolder(data);
  InstanceLock first(runtime, shared);
  ASSERT_EQ(first.Acquire(), Result::First);

  // By the data folder, from another environment.
  const auto b = data.Path() / "other run";
  std::filesystem::create_directory(b);
  ::chmod(b.c_str(), 0700);
  auto before = Snapshot(data.Path());
  {
    InstanceLock second(b, shared);
    ASSERT_EQ(second.Acquire(), Result::Running);
    EXPECT_TRUE(KnockAnswered(second, first));
  }
  EXPECT_EQ(Snapshot(data.Path()), before);

  // By the runtime folder, with another data folder, where a killed program
  // named its folder.
  const auto otherData = data.Path() / "IMG 2";
  std::filesystem::create_directory(otherData);
  testsupport::WriteFile(otherData / DataFolderHolder::kHolderFile, "/run/user/1000\n");
  before = Snapshot(data.Path());
  {
    InstanceLock second(runtime, otherData);
    ASSERT_EQ(second.Acquire(), Result::Running);
    EXPECT_TRUE(KnockAnswered(second, first));
  }
  EXPECT_EQ(Snapshot(data.Path()), before);
}

}  // namespace
