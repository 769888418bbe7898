// The walk of a way to the data folder and its files: the user's own ways
// as the system walks them, another user's folder, link or file refused
// where the rule says so, and taken where nobody but the user and root
// could have put it.

#include "platform/OwnWay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/acl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "platform/DataFolder.h"
#include "platform/FileReads.h"
#include "platform/FolderHandle.h"
#include "support/AccessList.h"
#include "support/Acts.h"
#include "support/TempDataFolder.h"

namespace fs = std::filesystem;
using platform::OwnWay;
using platform::WalkOwnWay;
using testsupport::WriteFile;

namespace {

// A folder of its own for a test, removed afterwards.
class Folder {
 public:
  explicit Folder(const fs::path& base) {
    std::string pattern = (base / "odm-way-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) m_path = fs::canonical(pattern);
  }
  ~Folder() {
    std::error_code ec;
    if (!m_path.empty()) fs::remove_all(m_path, ec);
  }
  const fs::path& Path() const { return m_path; }

 private:
  fs::path m_path;
};

// The acts of the user (65534) the tests below run as root.

// args: a path. The walk's verdict.
ODM_ACT(WalkVerdict) { return int(WalkOwnWay(args.Path(0)).verdict); }

// args: the path walked, the entry swapped right after the walk looked at
// it, where it goes, whether another user's link to the user's folder
// (mine) takes its place (else that user's folder), mine, that user, the
// group, the inode of the entry judged. The verdict, and 10 more when the
// folder handed on is the one judged.
ODM_ACT(WalkWithASwap) {
  const fs::path swapped = args.Path(1);
  platform::SetOwnWayHook([&](const fs::path& entry) {
    if (entry != swapped) return;
    platform::SetOwnWayHook({});
    testsupport::AsRoot([&] {
      const uid_t other = uid_t(args.Number(5));
      const gid_t group = gid_t(args.Number(6));
      fs::rename(swapped, args.Path(2));
      if (args.Flag(3)) {
        fs::create_symlink(args.Path(4), swapped);
        static_cast<void>(::lchown(swapped.c_str(), other, group));
      } else {
        fs::create_directory(swapped);
        static_cast<void>(::chown(swapped.c_str(), other, group) == 0 && ::chmod(swapped.c_str(), 0755) == 0);
      }
    });
  });
  const OwnWay way = WalkOwnWay(args.Path(0));
  struct stat st {};
  const bool bJudged = way.verdict == OwnWay::Verdict::kOwn && ::fstat(way.folder.fd(), &st) == 0 &&
                       std::to_string(st.st_ino) == args.Text(7);
  return int(way.verdict) + (bJudged ? 10 : 0);
}

// args: a file. 1 when it is opened, 0 when it is refused, 2 otherwise.
ODM_ACT(OpenAsTheUser) {
  const int fd = platform::OpenPlainFile(args.Path(0));
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? 1 : errno == EACCES ? 0 : 2;
}

// args: a file of the data folder, where it is renamed right after the
// walk of its way (before the walk looks at its name). 1 when it is opened.
ODM_ACT(OpenWithARenameAfterTheWalk) {
  const fs::path file = args.Path(0);
  platform::SetOwnWayHook([&](const fs::path& entry) {
    if (entry != file.parent_path()) return;
    platform::SetOwnWayHook({});
    testsupport::AsRoot([&] { fs::rename(file, args.Path(1)); });
  });
  const int fd = platform::OpenPlainFile(file);
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? 1 : 0;
}

// args: a path, the entry the walk is to refuse on it, why (an
// OwnWay::Refusal), the user and group databases. The verdict times 10,
// and 1 more when the entry refused and the reason are those.
ODM_ACT(WalkAndNameTheRefusal) {
  platform::SetAccountFilesForTests(args.Path(3), args.Path(4));
  const OwnWay way = WalkOwnWay(args.Path(0));
  return int(way.verdict) * 10 + (way.refused == args.Path(1) && way.refusal == args.Enum<OwnWay::Refusal>(2) ? 1 : 0);
}

// args: whether in a user namespace that maps the user alone, the home
// folder, a path, the entry the walk is to refuse on it, the user, the
// overflow id. The verdict times 10, and 1 more when the entry refused is
// that one; 100 to 102 when no such namespace can be made.
ODM_ACT(WalkInANamespace) {
  if (args.Flag(0)) {
    // (Its /proc files become its own again once it may be dumped.)
    if (::prctl(PR_SET_DUMPABLE, 1) != 0 || ::unshare(CLONE_NEWUSER) != 0) return 100;
    const std::string map = args.Text(4) + " " + args.Text(4) + " 1\n";
    const int fd = ::open("/proc/self/uid_map", O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::write(fd, map.data(), map.size()) != ssize_t(map.size())) return 101;
    ::close(fd);
    struct stat st {};
    if (::stat("/", &st) != 0 || st.st_uid != uid_t(args.Number(5))) return 102;  // root not mapped
  }
  ::setenv("HOME", args.Text(1).c_str(), 1);
  const OwnWay way = WalkOwnWay(args.Path(2));
  return int(way.verdict) * 10 + (way.refused == args.Path(3) ? 1 : 0);
}

// args: the user database, another with a second user of the user's
// primary group, the group database, another listing a second member of
// that group, the user's own folder, a path through another user's group's
// folder, and a group database listing the second member first (see
// TheUsersPrivateGroupIsKnownWithoutAUserList). The first step whose walk
// is not as expected (0: none).
ODM_ACT(WalkWithoutAUserList) {
  using V = OwnWay::Verdict;
  const fs::path passwd = args.Path(0);
  const fs::path shared = args.Path(1);
  const fs::path group = args.Path(2);
  const fs::path team = args.Path(3);
  const fs::path own = args.Path(4);
  const auto walks = [](const fs::path& path, V verdict) { return WalkOwnWay(path).verdict == verdict; };
  platform::SetAccountFilesForTests(passwd, group, false);
  if (!walks(own, V::kOwn)) return 1;
  if (!walks(args.Path(5), V::kOthers)) return 2;
  // Another member listed in the user's primary group, before the user or
  // after.
  platform::SetAccountFilesForTests(passwd, team, false);
  if (!walks(own, V::kOthers)) return 8;
  platform::SetAccountFilesForTests(passwd, args.Path(6), false);
  if (!walks(own, V::kOthers)) return 9;
  // Another user with the user's primary group: not seen without a list.
  platform::SetAccountFilesForTests(shared, group, false);
  if (!walks(own, V::kOwn)) return 3;
  platform::SetAccountFilesForTests(shared, group, true);
  if (!walks(own, V::kOthers)) return 4;
  // Read once in a run: a user added later is seen by the next run.
  platform::SetAccountFilesForTests(passwd, group, true);
  if (!walks(own, V::kOwn)) return 5;
  testsupport::AsRoot([&] { fs::copy_file(shared, passwd, fs::copy_options::overwrite_existing); });
  if (!walks(own, V::kOwn)) return 6;
  platform::SetAccountFilesForTests(passwd, group, true);
  if (!walks(own, V::kOthers)) return 7;
  return 0;
}

// args: the user and group databases, a path, the entry the walk is to
// refuse on it (none: empty). The verdict times 10, and 1 more when the
// entry refused is that one.
ODM_ACT(WalkAndNameTheEntry) {
  platform::SetAccountFilesForTests(args.Path(0), args.Path(1));
  const OwnWay walked = WalkOwnWay(args.Path(2));
  return int(walked.verdict) * 10 + (walked.refused == args.Path(3) ? 1 : 0);
}

// args: the user and group databases, a folder to make with its missing
// parents under umask 002. 0 when it is made on the user's way and a file
// written there is read back; the step that failed otherwise.
ODM_ACT(MakeAndReadBack) {
  platform::SetAccountFilesForTests(args.Path(0), args.Path(1));
  ::umask(002);
  const OwnWay made = WalkOwnWay(args.Path(2), platform::MakeFolders::kAll);
  if (made.verdict != OwnWay::Verdict::kOwn || !made.bExists) return 1;
  if (!platform::WriteFileAtomicallyAt(made.folder, "file", "made")) return 2;
  const int fd = platform::OpenFileAt(made.folder, "file");
  if (fd < 0) return 3;
  ::close(fd);
  return 0;
}

// args: the user and group databases, a path. The walk's verdict with
// /proc hidden from this process (a mount namespace of its own, made as
// root); 100 when it cannot be hidden.
ODM_ACT(WalkWithProcHidden) {
  platform::SetAccountFilesForTests(args.Path(0), args.Path(1));
  bool bHidden = false;
  testsupport::AsRoot([&] {
    // (Its mounts private first: an unmount in a namespace whose mounts are
    // shared reaches the namespace it was made from.)
    bHidden = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              ::umount2("/proc", MNT_DETACH) == 0;
  });
  if (!bHidden) return 100;
  return int(WalkOwnWay(args.Path(2)).verdict);
}

TEST(OwnWay, TheUsersOwnWayIsWalkedAsTheSystemWalksIt) {
  Folder folder(fs::temp_directory_path());
  const fs::path t = folder.Path();
  ASSERT_FALSE(t.empty());
  fs::create_directories(t / "a" / "b");
  WriteFile(t / "a" / "b" / "f", "x");
  fs::create_symlink("a", t / "rel");
  fs::create_symlink(t / "a", t / "abs");
  fs::create_symlink("rel/b", t / "chain");
  fs::create_symlink("loop2", t / "loop1");
  fs::create_symlink("loop1", t / "loop2");
  const struct {
    fs::path path;
    OwnWay::Verdict verdict;
    fs::path end;
    bool bExists;
  } cases[] = {
      {t / "a" / "b" / "f", OwnWay::Verdict::kOwn, t / "a" / "b" / "f", true},
      {t / "rel" / "b" / "f", OwnWay::Verdict::kOwn, t / "a" / "b" / "f", true},
      {t / "abs" / "b", OwnWay::Verdict::kOwn, t / "a" / "b", true},
      {t / "chain" / "f", OwnWay::Verdict::kOwn, t / "a" / "b" / "f", true},
      {t / "rel" / ".." / "a" / "." / "b", OwnWay::Verdict::kOwn, t / "a" / "b", true},
      {t / "chain" / ".." / "b", OwnWay::Verdict::kOwn, t / "a" / "b", true},  // .. of where the link led
      {t / "rel" / "new" / "deeper", OwnWay::Verdict::kOwn, t / "a" / "new" / "deeper", false},
      {t / "loop1" / "x", OwnWay::Verdict::kFailed, {}, false},
      {t / "a" / "b" / "f" / "x", OwnWay::Verdict::kFailed, {}, false},  // a file where a folder should be
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const OwnWay way = WalkOwnWay(c.path);
    EXPECT_EQ(way.verdict, c.verdict);
    EXPECT_EQ(way.end, c.end);
    EXPECT_EQ(way.bExists, c.bExists);
  }
  // Folders made on the way are the user's alone; those that exist keep
  // their permissions.
  ASSERT_EQ(::chmod((t / "a").c_str(), 0755), 0);
  const OwnWay made = WalkOwnWay(t / "rel" / "m1" / "m2", platform::MakeFolders::kAll);
  EXPECT_EQ(made.verdict, OwnWay::Verdict::kOwn);
  EXPECT_TRUE(made.bExists);
  EXPECT_EQ(made.end, t / "a" / "m1" / "m2");
  for (const fs::path& path : {t / "a" / "m1", t / "a" / "m1" / "m2"}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << path;
  }
  struct stat st {};
  ASSERT_EQ(::stat((t / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // Below a folder others may write, what comes after must be looked at
  // again once opened.
  fs::create_directory(t / "open");
  ASSERT_EQ(::chmod((t / "open").c_str(), 01777), 0);
  EXPECT_TRUE(WalkOwnWay(t / "open" / "f").bOpen);
}

// As root: the ways of a second user's making, from the user's side.
TEST(OwnWay, AnotherUsersFolderLinkOrFileIsTakenOnlyWhereTheRuleLetsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr uid_t kOther = 4242;
  constexpr gid_t kGroup = 4243;
  // A way no one else may write: root's folders only.
  testsupport::TempDataFolder data;  // made on such a way when run as root
  ASSERT_TRUE(data.GiveToUser(0, 0));  // the folder above it: reachable
  const fs::path base = data.Path().parent_path() / "ways";
  const auto own = [](const fs::path& path, uid_t uid, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), uid, kGroup), 0) << path;
    if (mode != 0) {
      ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
  };
  const auto folder = [&](const fs::path& path, uid_t uid, mode_t mode) {
    fs::create_directory(path);
    own(path, uid, mode);
  };
  const auto link = [&](const fs::path& target, const fs::path& path, uid_t uid) {
    fs::create_symlink(target, path);
    own(path, uid, 0);
  };
  const auto file = [&](const fs::path& path, uid_t uid) {
    WriteFile(path, "x");
    own(path, uid, 0666);
  };
  const struct {
    const char* name;
    std::function<fs::path(const fs::path& b)> make;  // the way's path
    OwnWay::Verdict verdict;
  } cases[] = {
      {"the user's folder in root's", [&](const fs::path& b) {
         folder(b / "a", kUser, 0700);
         return b / "a" / "x";
       }, OwnWay::Verdict::kOwn},
      {"another user's folder, not writable by others", [&](const fs::path& b) {
         folder(b / "o", kOther, 0755);
         folder(b / "o" / "a", kUser, 0700);
         return b / "o" / "a" / "x";
       }, OwnWay::Verdict::kOthers},
      {"another user's link where no one else may write", [&](const fs::path& b) {
         folder(b / "a", kUser, 0700);
         link(b / "a", b / "l", kOther);
         return b / "l" / "x";
       }, OwnWay::Verdict::kOwn},
      {"another user's file where no one else may write", [&](const fs::path& b) {
         folder(b / "a", kUser, 0755);
         file(b / "a" / "f", kOther);
         return b / "a" / "f";
       }, OwnWay::Verdict::kOwn},
      {"another user's link in a shared folder, to the user's own folder", [&](const fs::path& b) {
         folder(b / "s", 0, 01777);
         folder(b / "a", kUser, 0700);
         link(b / "a", b / "s" / "l", kOther);
         return b / "s" / "l" / "x";
       }, OwnWay::Verdict::kOthers},
      {"the user's link there", [&](const fs::path& b) {
         folder(b / "s", 0, 01777);
         folder(b / "a", kUser, 0700);
         link(b / "a", b / "s" / "l", kUser);
         return b / "s" / "l" / "x";
       }, OwnWay::Verdict::kOwn},
      {"root's link there", [&](const fs::path& b) {
         folder(b / "s", 0, 03775);
         folder(b / "a", kUser, 0700);
         link(b / "a", b / "s" / "l", 0);
         return b / "s" / "l" / "x";
       }, OwnWay::Verdict::kOwn},
      {"another user's link in the user's folder below a shared one", [&](const fs::path& b) {
         folder(b / "s", 0, 01777);
         folder(b / "s" / "a", kUser, 0755);
         folder(b / "t", kUser, 0700);
         link(b / "t", b / "s" / "a" / "l", kOther);
         return b / "s" / "a" / "l" / "x";
       }, OwnWay::Verdict::kOthers},
      {"another user's file below a shared folder", [&](const fs::path& b) {
         folder(b / "s", 0, 01777);
         folder(b / "s" / "a", kUser, 0755);
         file(b / "s" / "a" / "f", kOther);
         return b / "s" / "a" / "f";
       }, OwnWay::Verdict::kOthers},
      {"a shared folder of another user's", [&](const fs::path& b) {
         folder(b / "s", kOther, 01777);
         folder(b / "s" / "a", kUser, 0700);
         return b / "s" / "a" / "x";
       }, OwnWay::Verdict::kOthers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base);
    folder(base, 0, 0711);
    const fs::path path = c.make(base);
    const int nVerdict = testsupport::AsUserKeepingRoot(kUser, kGroup, WalkVerdict, {path});
    EXPECT_EQ(nVerdict, int(c.verdict));
  }

  // A folder on the way, and the end, swapped right after the walk looked
  // at them: for another user's folder, and in a folder others may write
  // for another user's link to a folder of the user's. The walk goes on
  // from (and hands on) the folder it judged, or looks again at what now
  // bears the name and refuses it.
  const auto inode = [](const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  const struct {
    const char* name;
    fs::path open;  // a sticky folder others may write, the way's first folder (none: empty)
    fs::path walked, swapped;
    bool bLink;  // another user's link to the user's folder takes its place, not his folder
    OwnWay::Verdict verdict;
  } swaps[] = {
      {"a folder on the way, for another user's folder", {}, base / "a" / "x", base / "a", false,
       OwnWay::Verdict::kOwn},
      {"the end, for another user's folder", {}, base / "a", base / "a", false, OwnWay::Verdict::kOthers},
      {"a folder on the way, for another user's link", base / "s", base / "s" / "a" / "x", base / "s" / "a", true,
       OwnWay::Verdict::kOwn},
      {"the end, for another user's link", base / "s", base / "s" / "a", base / "s" / "a", true,
       OwnWay::Verdict::kOthers},
  };
  for (const auto& c : swaps) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base);
    folder(base, 0, 0711);
    if (!c.open.empty()) folder(c.open, 0, 01777);
    folder(c.swapped, kUser, 0700);
    folder(base / "mine", kUser, 0700);
    const ino_t nJudged = inode(c.swapped);
    const fs::path was = c.swapped.parent_path() / "was";
    // The verdict, and whether the folder handed on is the one judged.
    const int nSeen = testsupport::AsUserKeepingRoot(
        kUser, kGroup, WalkWithASwap, {c.walked, c.swapped, was, c.bLink, base / "mine", kOther, kGroup, nJudged});
    EXPECT_EQ(nSeen, int(c.verdict) + (c.verdict == OwnWay::Verdict::kOwn ? 10 : 0));
  }
  fs::remove_all(base);
}

// A link's size as the system reports it may be 0 (the links of /proc): a
// working folder longer than any first guess is read whole through
// /proc/self/cwd.
TEST(OwnWay, ALinkOfAnyLengthIsRead) {
  Folder folder(fs::temp_directory_path());
  ASSERT_FALSE(folder.Path().empty());
  fs::path deep = folder.Path();
  for (int i = 0; i < 4; ++i) deep /= std::string(100, char('a' + i));
  fs::create_directories(deep);
  ASSERT_GT(deep.string().size(), 400u);
  const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(here, 0);
  ASSERT_EQ(::chdir(deep.c_str()), 0);
  const OwnWay way = WalkOwnWay("/proc/self/cwd/x");
  EXPECT_EQ(::fchdir(here), 0);
  ::close(here);
  EXPECT_EQ(way.verdict, OwnWay::Verdict::kOwn);
  EXPECT_EQ(way.end, deep / "x");
}

// The files of a data folder that others may write are read only when
// they are the user's or root's, through no link of another user's; a file
// the user chose elsewhere is read whoever made it.
TEST(OwnWay, AFileOfAnotherUserInADataFolderOthersMayWriteIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr uid_t kOther = 4242;
  constexpr gid_t kGroup = 4243;
  testsupport::TempDataFolder data;
  const fs::path shared = data.Path().parent_path();
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chown(data.Path().c_str(), kUser, kGroup), 0);
  ASSERT_EQ(::chmod(data.Path().c_str(), 03775), 0);
  const auto file = [&](const fs::path& path, uid_t uid) {
    WriteFile(path, "x");
    EXPECT_EQ(::chown(path.c_str(), uid, kGroup), 0);
    EXPECT_EQ(::chmod(path.c_str(), 0644), 0);
  };
  file(data.File("AA0000000001.ovmgrkeys"), kOther);
  file(data.File("mine.ovmgrarch"), kUser);
  file(data.File("root.ovmgrarch"), 0);
  file(shared / "chosen.img", kOther);
  fs::create_symlink(data.File("mine.ovmgrarch"), data.File("linked.ovmgrarch"));
  ASSERT_EQ(::lchown(data.File("linked.ovmgrarch").c_str(), kOther, kGroup), 0);
  const struct {
    fs::path path;
    bool bRead;
  } cases[] = {
      {data.File("AA0000000001.ovmgrkeys"), false},
      {data.File("linked.ovmgrarch"), false},
      {data.File("mine.ovmgrarch"), true},
      {data.File("root.ovmgrarch"), true},
      {shared / "chosen.img", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const int nRead = testsupport::AsUserKeepingRoot(kUser, kGroup, OpenAsTheUser, {c.path});
    EXPECT_EQ(nRead, c.bRead ? 1 : 0);
  }
  // Another user's file opened, then renamed away before the walk of its
  // way looks at its name: the file opened is the one judged.
  const int nRead = testsupport::AsUserKeepingRoot(
      kUser, kGroup, OpenWithARenameAfterTheWalk, {data.File("AA0000000001.ovmgrkeys"), shared / "moved"});
  EXPECT_EQ(nRead, 0);
}

// As root: the user's folder in each mode that lets others write it, with
// another user's file in it. A folder that others may write and that is not
// sticky is refused, unless only its group may and that group is the user's
// private one (the user's primary group, nobody else in it); one that is
// sticky is taken, and from it on nothing of another user's.
TEST(OwnWay, AFolderOthersMayRenameInIsRefusedUnlessOnlyTheUserIsInItsGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr uid_t kOther = 4242;
  constexpr gid_t kPrivate = 4243;    // the user's primary group, no one else's
  constexpr gid_t kTeam = 4245;       // another user's primary group
  constexpr gid_t kListed = 4247;     // the user and another user listed
  constexpr gid_t kListedOnly = 4249;  // the user listed alone
  constexpr gid_t kEmpty = 4248;      // nobody in it
  constexpr gid_t kUnknown = 4250;    // not in the group database
  constexpr gid_t kShared = 4251;     // the user listed, another user's primary group
  testsupport::TempDataFolder data;
  ASSERT_TRUE(data.GiveToUser(0, 0));
  const fs::path base = data.Path().parent_path() / "modes";
  const fs::path passwd = data.Path().parent_path() / "passwd";
  const fs::path group = data.Path().parent_path() / "group";
  WriteFile(passwd,
            "user:x:65534:4243::/nonexistent:/bin/false\n"
            "alias:x:65534:4243::/nonexistent:/bin/false\n"
            "other:x:4242:4245::/nonexistent:/bin/false\n"
            "teammate:x:4246:4251::/nonexistent:/bin/false\n");
  WriteFile(group,
            "private:x:4243:\n"
            "team:x:4245:\n"
            "listed:x:4247:alias,other\n"
            "empty:x:4248:\n"
            "listedonly:x:4249:alias\n"
            "shared:x:4251:user\n");
  const struct {
    const char* name;
    mode_t mode;
    gid_t gid;
    // The way to another user's file in it: its verdict, the entry refused
    // ("" when none, "d" the folder, "f" the file) and why.
    OwnWay::Verdict verdict;
    const char* refused;
    OwnWay::Refusal refusal;
  } cases[] = {
      {"writable by anyone", 0777, kPrivate, OwnWay::Verdict::kOthers, "d", OwnWay::Refusal::kWritable},
      {"writable by anyone but its group", 0757, kPrivate, OwnWay::Verdict::kOthers, "d", OwnWay::Refusal::kWritable},
      {"writable by the user's private group", 0775, kPrivate, OwnWay::Verdict::kOwn, "", OwnWay::Refusal::kNone},
      {"writable by a group that lists the user alone, not the user's primary group", 0775, kListedOnly,
       OwnWay::Verdict::kOthers, "d", OwnWay::Refusal::kWritable},
      {"writable by another user's primary group", 0775, kTeam, OwnWay::Verdict::kOthers, "d",
       OwnWay::Refusal::kWritable},
      {"writable by a group that lists the user, another user's primary group", 0775, kShared,
       OwnWay::Verdict::kOthers, "d", OwnWay::Refusal::kWritable},
      {"writable by a group that lists another user too", 0775, kListed, OwnWay::Verdict::kOthers, "d",
       OwnWay::Refusal::kWritable},
      {"writable by a group of nobody", 0775, kEmpty, OwnWay::Verdict::kOthers, "d", OwnWay::Refusal::kWritable},
      {"writable by a group the database does not know", 0775, kUnknown, OwnWay::Verdict::kOthers, "d",
       OwnWay::Refusal::kWritable},
      {"sticky, writable by anyone", 01777, kPrivate, OwnWay::Verdict::kOthers, "f", OwnWay::Refusal::kOwner},
      {"sticky, writable by anyone but its group", 01757, kPrivate, OwnWay::Verdict::kOthers, "f",
       OwnWay::Refusal::kOwner},
      {"setgid and sticky, writable by a team", 03775, kTeam, OwnWay::Verdict::kOthers, "f", OwnWay::Refusal::kOwner},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base);
    fs::create_directory(base);
    ASSERT_EQ(::chmod(base.c_str(), 0711), 0);
    const fs::path d = base / "d";
    fs::create_directory(d);
    ASSERT_EQ(::chown(d.c_str(), kUser, c.gid), 0);
    ASSERT_EQ(::chmod(d.c_str(), c.mode), 0);
    WriteFile(d / "f", "x");
    ASSERT_EQ(::chown((d / "f").c_str(), kOther, kTeam), 0);
    const fs::path refused = std::string(c.refused) == "d" ? d : std::string(c.refused) == "f" ? d / "f" : fs::path();
    // The verdict, and whether the entry and the reason named are the ones
    // expected.
    const int nSeen = testsupport::AsUserKeepingRoot(kUser, kPrivate, WalkAndNameTheRefusal,
                                                     {d / "f", refused, c.refusal, passwd, group});
    EXPECT_EQ(nSeen, int(c.verdict) * 10 + 1);
  }
  fs::remove_all(base);
}

// As root: the user's private group is known from the user's own entries,
// asked for by id and by name. Where the name service lists no users (sssd
// or winbind as they are set up by default), the user's own folders that
// its private group may write (as umask 002 makes them) are taken; a
// group of another user's is not, nor the user's primary group when it
// lists another member. Where users are listed, another user
// with the same primary group makes it no private group; the list is read
// once in a run. Every member listed counts, wherever the user stands in
// the list.
TEST(OwnWay, TheUsersPrivateGroupIsKnownWithoutAUserList) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr gid_t kPrivate = 4243;
  constexpr gid_t kTeam = 4245;  // another user's primary group, which lists the user
  testsupport::TempDataFolder data;
  ASSERT_TRUE(data.GiveToUser(0, 0));
  const fs::path base = data.Path().parent_path() / "groups";
  fs::create_directory(base);
  ASSERT_EQ(::chmod(base.c_str(), 0711), 0);
  const fs::path passwd = base / "passwd";
  const fs::path shared = base / "passwd-shared";
  const fs::path group = base / "group";
  const std::string users =
      "user:x:65534:4243::/nonexistent:/bin/false\n"
      "other:x:4242:4245::/nonexistent:/bin/false\n";
  WriteFile(passwd, users);
  WriteFile(shared, users + "sharer:x:4252:4243::/nonexistent:/bin/false\n");
  WriteFile(group, "private:x:4243:user\nteam:x:4245:user\n");
  const fs::path team = base / "group-team";
  WriteFile(team, "private:x:4243:user,other\nteam:x:4245:user\n");
  const fs::path teamUserLast = base / "group-team-user-last";
  WriteFile(teamUserLast, "private:x:4243:other,user\nteam:x:4245:user\n");
  const auto folder = [&](const fs::path& path, gid_t gid) {
    fs::create_directory(path);
    ASSERT_EQ(::chown(path.c_str(), kUser, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), 0775), 0) << path;
  };
  folder(base / "home", kPrivate);
  folder(base / "home" / ".local", kPrivate);
  folder(base / "home" / ".local" / "share", kPrivate);
  folder(base / "team", kTeam);
  const fs::path own = base / "home" / ".local" / "share" / "OrvalisDeviceManager";
  // The first step whose walk is not as expected (0: none).
  const int nStep = testsupport::AsUserKeepingRoot(kUser, kPrivate, WalkWithoutAUserList,
                                                   {passwd, shared, group, team, own, base / "team" / "x",
                                                    teamUserLast});
  EXPECT_EQ(nStep, 0);
  fs::remove_all(base);
}

// As root: a folder on the way, and the data folder itself, whose access
// list lets another user or group write it (by an entry that lets write,
// and a mask that does too) is refused as a folder others may write,
// wherever that entry stands in the list; the user's own entries, root's
// and those of the user's private group, an entry the mask takes write
// from, write without search and a default list alone are harmless.
// Under a default list, the folders and files the program makes are the
// user's alone, and read back. Without /proc a folder's list is read all
// the same; where none is kept, the mode tells; that of a folder the user
// may not read cannot be read, and whom its group class holds is not told.
TEST(OwnWay, AnAccessListThatLetsOthersWriteIsSeen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr gid_t kPrivate = 4243;
  constexpr gid_t kTeam = 4245;
  testsupport::TempDataFolder data;
  ASSERT_TRUE(data.GiveToUser(0, 0));
  const fs::path base = data.Path().parent_path() / "acl";
  fs::create_directory(base);
  ASSERT_EQ(::chmod(base.c_str(), 0711), 0);
  if (const int nError = testsupport::SetAccessList(base, "u::rwx,g::--x,o::--x"); nError == ENOTSUP) {
    GTEST_SKIP() << "the file system of " << base << " keeps no access lists";
  } else {
    ASSERT_EQ(nError, 0);
  }
  const fs::path passwd = data.Path().parent_path() / "passwd";
  const fs::path group = data.Path().parent_path() / "group";
  WriteFile(passwd,
            "user:x:65534:4243::/nonexistent:/bin/false\n"
            "other:x:4242:4245::/nonexistent:/bin/false\n"
            "late:x:70000:70000::/nonexistent:/bin/false\n");
  WriteFile(group, "early:x:4241:other\nprivate:x:4243:\nteam:x:4245:\n");
  const fs::path way = base / "d";
  const fs::path img = way / "IMG";
  const struct {
    const char* name;
    gid_t gid;  // the folder's group
    const char* access;
    const char* defaults;  // its default list ("": none)
    OwnWay::Verdict verdict;
  } cases[] = {
      {"another user named", kPrivate, "u::rwx,u:4242:rwx,g::r-x,m::rwx,o::r-x", "", OwnWay::Verdict::kOthers},
      {"another group named", kPrivate, "u::rwx,g::r-x,g:4245:rwx,m::rwx,o::r-x", "", OwnWay::Verdict::kOthers},
      {"the owning group, another's, with a list", kTeam, "u::rwx,u:65534:rwx,g::rwx,m::rwx,o::r-x", "",
       OwnWay::Verdict::kOthers},
      {"the user named", kPrivate, "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x", "", OwnWay::Verdict::kOwn},
      {"root named", kPrivate, "u::rwx,u:0:rwx,g::r-x,m::rwx,o::r-x", "", OwnWay::Verdict::kOwn},
      {"the user's private group named", kTeam, "u::rwx,g::r-x,g:4243:rwx,m::rwx,o::r-x", "",
       OwnWay::Verdict::kOwn},
      {"another user named, the mask taking write away", kPrivate, "u::rwx,u:4242:rwx,g::r-x,m::r-x,o::r-x", "",
       OwnWay::Verdict::kOwn},
      {"a default list alone", kPrivate, "u::rwx,g::r-x,o::r-x", "u::rwx,u:4242:rwx,g::r-x,m::rwx,o::---",
       OwnWay::Verdict::kOwn},
      // Each entry that lets others write counts wherever it stands among
      // harmless ones: the kernel keeps named users in the order of their
      // ids, then the owning group, then named groups in the order of
      // theirs.
      {"another user, then the user's private group owning it", kPrivate, "u::rwx,u:4242:rwx,g::rwx,m::rwx,o::r-x",
       "", OwnWay::Verdict::kOthers},
      {"root, then another user", kPrivate, "u::rwx,u:0:rwx,u:4242:rwx,g::r-x,m::rwx,o::r-x", "",
       OwnWay::Verdict::kOthers},
      {"another user, then the user", kPrivate, "u::rwx,u:4242:rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x", "",
       OwnWay::Verdict::kOthers},
      {"the user, then another user", kPrivate, "u::rwx,u:65534:rwx,u:70000:rwx,g::r-x,m::rwx,o::r-x", "",
       OwnWay::Verdict::kOthers},
      {"the user's private group owning it, then another group", kPrivate, "u::rwx,g::rwx,g:4245:rwx,m::rwx,o::r-x",
       "", OwnWay::Verdict::kOthers},
      {"another group, then the user's private group", kTeam, "u::rwx,g::r-x,g:4241:rwx,g:4243:rwx,m::rwx,o::r-x",
       "", OwnWay::Verdict::kOthers},
      {"the user, root and the user's private group only", kPrivate,
       "u::rwx,u:0:rwx,u:65534:rwx,g::rwx,g:4243:rwx,m::rwx,o::r-x", "", OwnWay::Verdict::kOwn},
      // Write without search lets nobody change a folder's entries.
      {"another user who may write it but not search it", kPrivate, "u::rwx,u:4242:rw-,g::r-x,m::rwx,o::r-x", "",
       OwnWay::Verdict::kOwn},
      {"another user, the mask letting write but not search", kPrivate, "u::rwx,u:4242:rwx,g::r-x,m::rw-,o::r-x", "",
       OwnWay::Verdict::kOwn},
      {"anyone may write it but not search it (0776)", kPrivate, "u::rwx,g::rwx,o::rw-", "", OwnWay::Verdict::kOwn},
      {"another user's group may write it but not search it (0765)", kTeam, "u::rwx,g::rw-,o::r-x", "",
       OwnWay::Verdict::kOwn},
      {"anyone may write it and search it (0773)", kPrivate, "u::rwx,g::rwx,o::-wx", "", OwnWay::Verdict::kOthers},
  };
  for (const auto& c : cases) {
    for (const fs::path& listed : {way, img}) {
      SCOPED_TRACE(std::string(c.name) + (listed == way ? ", on the way" : ", the data folder"));
      fs::remove_all(way);
      for (const fs::path& path : {way, img}) {
        fs::create_directory(path);
        ASSERT_EQ(::chown(path.c_str(), kUser, path == listed ? c.gid : kPrivate), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
      }
      ASSERT_EQ(testsupport::SetAccessList(listed, c.access), 0);
      if (*c.defaults != 0) {
        ASSERT_EQ(testsupport::SetAccessList(listed, c.defaults, true), 0);
      }
      const fs::path refused = c.verdict == OwnWay::Verdict::kOwn ? fs::path() : listed;
      const int nSeen =
          testsupport::AsUserKeepingRoot(kUser, kPrivate, WalkAndNameTheEntry, {passwd, group, img / "f", refused});
      EXPECT_EQ(nSeen, int(c.verdict) * 10 + 1);
    }
  }

  // What the program makes under a default list that names another user.
  fs::remove_all(way);
  for (const fs::path& path : {way, img}) {
    fs::create_directory(path);
    ASSERT_EQ(::chown(path.c_str(), kUser, kPrivate), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }
  ASSERT_EQ(testsupport::SetAccessList(img, "u::rwx,u:4242:rwx,g::rwx,m::rwx,o::rwx", true), 0);
  const int nMade =
      testsupport::AsUserKeepingRoot(kUser, kPrivate, MakeAndReadBack, {passwd, group, img / "made" / "deeper"});
  EXPECT_EQ(nMade, 0);

  // Without /proc (here hidden), a walk's folder, opened for its path only,
  // has its list read through that handle all the same; where none is
  // kept, the mode tells who may write: the owning group. A folder the user
  // may not read has a list that cannot be read there: where its group
  // class may write, whom that class holds cannot be told (another user
  // named, or nobody but the user's private group): others may.
  const struct {
    const char* name;
    gid_t gid;
    const char* access;
    OwnWay::Verdict verdict;
  } hidden[] = {
      {"the user's private group", kPrivate, "u::rwx,g::rwx,o::r-x", OwnWay::Verdict::kOwn},
      {"another user's group", kTeam, "u::rwx,g::rwx,o::r-x", OwnWay::Verdict::kOthers},
      {"the user's private group, and another user named", kPrivate, "u::rwx,u:4242:rwx,g::rwx,m::rwx,o::r-x",
       OwnWay::Verdict::kOthers},
      {"a folder the user may not read, another user named", kPrivate, "u::-wx,u:4242:rwx,g::rwx,m::rwx,o::--x",
       OwnWay::Verdict::kOthers},
      {"a folder the user may not read, the user's private group", kPrivate, "u::-wx,g::rwx,o::--x",
       OwnWay::Verdict::kOthers},
      {"a folder the user may not read, nobody else writing", kPrivate, "u::-wx,g::r-x,o::--x",
       OwnWay::Verdict::kOwn},
  };
  for (const auto& c : hidden) {
    SCOPED_TRACE(std::string(c.name) + ", without /proc");
    fs::remove_all(way);
    fs::create_directory(way);
    ASSERT_EQ(::chown(way.c_str(), kUser, c.gid), 0);
    ASSERT_EQ(testsupport::SetAccessList(way, c.access), 0);
    const int nSeen = testsupport::AsUserKeepingRoot(kUser, kPrivate, WalkWithProcHidden, {passwd, group, way / "f"});
    if (nSeen == 100) GTEST_SKIP() << "/proc cannot be hidden here";
    EXPECT_EQ(nSeen, int(c.verdict));
  }
  fs::remove_all(base);
}

// args: the user and group databases, whether they stand in for the
// system's (bound over /etc/passwd and /etc/group in a mount namespace of
// this process's own, made as root) or are read as the tests' files, a
// path. The walk's verdict; 100 when no such namespace can be made.
ODM_ACT(WalkWithTheseAccounts) {
  if (args.Flag(2)) {
    bool bBound = false;
    testsupport::AsRoot([&] {
      bBound = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(args.Path(0).c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(args.Path(1).c_str(), "/etc/group", nullptr, MS_BIND, nullptr) == 0;
    });
    if (!bBound) return 100;
  } else {
    platform::SetAccountFilesForTests(args.Path(0), args.Path(1));
  }
  return int(WalkOwnWay(args.Path(3)).verdict);
}

// As root: an entry of the user or group database longer than any buffer
// a lookup starts with hides nothing: a user after it who shares the
// user's primary group is seen, and the user's own entries and the group's
// are read whatever their length, from the system's databases (as the
// name service gives them) and from files. An entry longer than the most a
// lookup reads is an error, which cannot tell: the group is not taken as
// the user's private one. The user's process runs with another group than
// its primary one, which its own entry alone tells.
TEST(OwnWay, NoEntryOfTheAccountDatabasesIsTooLongToRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr gid_t kPrivate = 4243;
  constexpr gid_t kRunning = 4244;
  testsupport::TempDataFolder data;
  ASSERT_TRUE(data.GiveToUser(0, 0));
  const fs::path base = data.Path().parent_path() / "long";
  fs::create_directory(base);
  ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
  const std::string user = "user:x:65534:4243::/nonexistent:/bin/false\n";
  const std::string other = "other:x:4242:4245::/nonexistent:/bin/false\n";
  const std::string sharer = "sharer:x:4252:4243::/nonexistent:/bin/false\n";
  const auto longUser = [](const std::string& name, const std::string& ids, std::size_t nLength) {
    return name + ":x:" + ids + ":" + std::string(nLength, 'g') + ":/nonexistent:/bin/false\n";
  };
  const std::string groups = "private:x:4243:\nteam:x:4245:\n";
  using V = OwnWay::Verdict;
  const struct {
    const char* name;
    std::string passwd;
    std::string group;
    V verdict;
  } cases[] = {
      {"a long entry before a user sharing the user's group", user + longUser("long", "5000:5000", 200000) + sharer,
       groups, V::kOthers},
      {"a long entry, nobody sharing the user's group", user + longUser("long", "5000:5000", 200000) + other, groups,
       V::kOwn},
      {"the user's own entry long, listed in its group", longUser("user", "65534:4243", 200000) + other,
       "private:x:4243:user\nteam:x:4245:\n", V::kOwn},
      {"the group's entry long", user + other, std::string(200000, 'p') + ":x:4243:user\nteam:x:4245:\n", V::kOwn},
      {"an entry longer than any lookup reads", user + longUser("huge", "5000:5000", std::size_t(17) << 20) + other,
       groups, V::kOthers},
  };
  const fs::path way = base / "d";
  fs::create_directory(way);
  ASSERT_EQ(::chown(way.c_str(), kUser, kPrivate), 0);
  ASSERT_EQ(::chmod(way.c_str(), 0775), 0);
  for (const auto& c : cases) {
    WriteFile(base / "passwd", c.passwd);
    WriteFile(base / "group", c.group);
    ASSERT_EQ(::chmod((base / "passwd").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((base / "group").c_str(), 0644), 0);
    for (const bool bSystem : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bSystem ? ", the system's databases" : ", files"));
      const int nSeen = testsupport::AsUserKeepingRoot(kUser, kRunning, WalkWithTheseAccounts,
                                                       {base / "passwd", base / "group", bSystem, way / "f"});
      if (nSeen == 100) {
        std::printf("skipped: no mount namespace can be made here\n");
        continue;
      }
      EXPECT_EQ(nSeen, int(c.verdict));
    }
  }
  fs::remove_all(base);
}

// In a user namespace that maps only the user (as unprivileged sandboxes
// and rootless containers run), root's folders show as owned by the
// overflow id: above the user's home folder they are taken as root's,
// below it they are another user's; outside such a namespace that id is a
// user like any other.
TEST(OwnWay, InANamespaceThatDoesNotMapRootTheFoldersAboveTheHomeAreRoots) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 4244;
  constexpr uid_t kNobody = 65534;
  testsupport::TempDataFolder data;
  ASSERT_TRUE(data.GiveToUser(0, 0));
  const fs::path base = data.Path().parent_path() / "ns";
  fs::create_directory(base);
  ASSERT_EQ(::chmod(base.c_str(), 0711), 0);
  const auto folder = [&](const fs::path& path, uid_t uid) {
    fs::create_directories(path);
    ASSERT_EQ(::chown(path.c_str(), uid, uid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << path;
  };
  folder(base / "home", kUser);
  folder(base / "home" / "IMG", kUser);
  folder(base / "home" / "roots", 0);  // root's, in the home
  folder(base / "home" / "roots" / "IMG", kUser);
  folder(base / "real" / "home", kUser);  // reached through a link of root's
  fs::create_symlink(base / "real" / "home", base / "homelink");
  folder(base / "nobodys", kNobody);  // the overflow id's own, above a home
  folder(base / "nobodys" / "home", kUser);
  folder(base / "nobodyhome", kNobody);  // a home of the overflow id's own
  folder(base / "nobodyhome" / "IMG", kUser);
  const struct {
    const char* name;
    bool bInNamespace;
    fs::path home;
    fs::path path;
    OwnWay::Verdict verdict;
    fs::path refused;
  } cases[] = {
      {"the data folder in the home", true, base / "home", base / "home" / "IMG", OwnWay::Verdict::kOwn, {}},
      {"root's folder in the home", true, base / "home", base / "home" / "roots" / "IMG", OwnWay::Verdict::kOthers,
       base / "home" / "roots"},
      {"a home named through a link", true, base / "homelink", base / "homelink", OwnWay::Verdict::kOwn, {}},
      {"a home of the overflow id, not above itself", true, base / "nobodyhome", base / "nobodyhome" / "IMG",
       OwnWay::Verdict::kOthers, base / "nobodyhome"},
      {"the overflow id's folder outside the namespace", false, base / "nobodys" / "home",
       base / "nobodys" / "home", OwnWay::Verdict::kOthers, base / "nobodys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int nSeen = testsupport::AsUser(kUser, kUser, WalkInANamespace,
                                          {c.bInNamespace, c.home, c.path, c.refused, kUser, kNobody});
    if (nSeen == 100) GTEST_SKIP() << "no user namespace can be made here";
    EXPECT_EQ(nSeen, int(c.verdict) * 10 + 1);
  }
  fs::remove_all(base);
}

// The system's account databases as the C library reads them, unreadable
// in part: a listing whose local file cannot be read answers as an empty
// one, and a group lookup there is answered by another name service where
// it knows the group (systemd's, for 65534) with no members. The program
// sees that the local file cannot be read, and the user's primary group is
// then not taken as the user's alone. The user's process runs with its
// primary group, which no name service but the files knows.
TEST(OwnWay, AnAccountDatabaseThatCannotBeReadWholeTellsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 4250;
  testsupport::TempDataFolder data;
  ASSERT_TRUE(data.GiveToUser(0, 0));
  const fs::path base = data.Path().parent_path() / "unread";
  fs::create_directory(base);
  ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
  using V = OwnWay::Verdict;
  const struct {
    const char* name;
    gid_t gid;  // the user's primary group, which may write the folder
    std::string passwd;
    std::string group;
    mode_t passwdMode;
    mode_t groupMode;
    V verdict;
  } cases[] = {
      {"both read whole", 4243, "user:x:4250:4243::/nonexistent:/bin/false\n", "private:x:4243:\n", 0644, 0644,
       V::kOwn},
      {"another user with the group as primary", 4243,
       "user:x:4250:4243::/nonexistent:/bin/false\nsharer:x:4252:4243::/nonexistent:/bin/false\n",
       "private:x:4243:\n", 0644, 0644, V::kOthers},
      {"the user file unreadable", 4243, "user:x:4250:4243::/nonexistent:/bin/false\n", "private:x:4243:\n", 0600,
       0644, V::kOthers},
      {"the group 65534 read whole", 65534, "user:x:4250:65534::/nonexistent:/bin/false\n", "nogroup:x:65534:\n",
       0644, 0644, V::kOwn},
      {"the group file unreadable, the group 65534", 65534, "user:x:4250:65534::/nonexistent:/bin/false\n",
       "nogroup:x:65534:\n", 0644, 0600, V::kOthers},
  };
  const fs::path way = base / "d";
  fs::create_directory(way);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(base / "passwd", c.passwd);
    WriteFile(base / "group", c.group);
    ASSERT_EQ(::chmod((base / "passwd").c_str(), c.passwdMode), 0);
    ASSERT_EQ(::chmod((base / "group").c_str(), c.groupMode), 0);
    ASSERT_EQ(::chown(way.c_str(), kUser, c.gid), 0);
    ASSERT_EQ(::chmod(way.c_str(), 0775), 0);
    const int nSeen = testsupport::AsUserKeepingRoot(kUser, c.gid, WalkWithTheseAccounts,
                                                     {base / "passwd", base / "group", true, way / "f"});
    if (nSeen == 100) GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_EQ(nSeen, int(c.verdict));
  }
  fs::remove_all(base);
}

// A private group that lists the user's own name 100,000 times is the
// user's private group, found by asking for that name once: the user
// database is opened a few times in all, not once for each time the name
// is listed. The group is read once in a run, however often it is judged
// (each walk of a start judges it).
TEST(OwnWay, AGroupListingTheUsersNameOverAndOverAsksForItOnce) {
  Folder folder(fs::temp_directory_path());
  ASSERT_FALSE(folder.Path().empty());
  const fs::path passwd = folder.Path() / "passwd";
  const fs::path group = folder.Path() / "group";
  WriteFile(passwd, "tester:x:" + std::to_string(::geteuid()) + ":4243::/nonexistent:/bin/false\n");
  std::string members;
  for (int i = 0; i < 100000; ++i) members += i == 0 ? "tester" : ",tester";
  WriteFile(group, "private:x:4243:" + members + "\n");
  platform::SetAccountFilesForTests(passwd, group);
  const int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(in, 0);
  // (Its closes too: the kernel folds an event into the one before it
  // when both are alike and unread.)
  const int nPasswd = ::inotify_add_watch(in, passwd.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
  const int nGroup = ::inotify_add_watch(in, group.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
  ASSERT_GE(nPasswd, 0);
  ASSERT_GE(nGroup, 0);
  // The opens of each file since the last look.
  std::map<int, int> opens;
  const auto look = [&] {
    opens.clear();
    alignas(struct inotify_event) char buffer[4096];
    for (ssize_t n = 0; (n = ::read(in, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* pEvent = reinterpret_cast<const struct inotify_event*>(buffer + at);
        if ((pEvent->mask & IN_Q_OVERFLOW) != 0) opens[-1] += 1000000;
        if ((pEvent->mask & IN_OPEN) != 0) ++opens[pEvent->wd];
        at += ssize_t(sizeof(struct inotify_event) + pEvent->len);
      }
    }
  };
  acl_t acl = ::acl_from_text("u::rw-,g::rw-,o::---");
  ASSERT_NE(acl, nullptr);
  EXPECT_FALSE(platform::OthersCouldWrite(acl, 4243)) << "the group is the user's private one";
  look();
  EXPECT_GT(opens[nPasswd], 0);
  EXPECT_LE(opens[nPasswd] + opens[-1], 3);
  EXPECT_EQ(opens[nGroup] + opens[-1], 1);
  // Judged again (each walk of a start judges it): the group, the user
  // list and the names it lists are not read again.
  EXPECT_FALSE(platform::OthersCouldWrite(acl, 4243));
  EXPECT_FALSE(platform::OthersCouldWrite(acl, 4243));
  look();
  EXPECT_LE(opens[nPasswd] + opens[-1], 2) << "the user's own entry, asked by id, and nothing more";
  EXPECT_EQ(opens[nGroup] + opens[-1], 0);
  ::acl_free(acl);
  platform::SetAccountFilesForTests({}, {});
  ::close(in);
}

// args: the user and group databases, a path, whether it is a file. 1
// when the user's process takes it (a way walked as the user's; a file
// opened as the user's, as a file of the data folder is, through the
// folder its walk opened), 0 when it refuses it, 2 otherwise.
ODM_ACT(TakenAsTheUsers) {
  platform::SetAccountFilesForTests(args.Path(0), args.Path(1));
  const fs::path path = args.Path(2);
  const OwnWay way = WalkOwnWay(args.Flag(3) ? path.parent_path() : path);
  if (way.verdict != OwnWay::Verdict::kOwn) return way.verdict == OwnWay::Verdict::kOthers ? 0 : 2;
  if (!args.Flag(3)) return 1;
  platform::OpenFailure failure = platform::OpenFailure::kNone;
  const int fd = platform::OpenFileAt(way.folder, path.filename().string(), &failure);
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? 1 : failure == platform::OpenFailure::kOthers ? 0 : 2;
}

// args: a path, whether it is a file. 1 when this process may change it:
// write the file, add an entry to the folder.
ODM_ACT(ChangeIt) {
  if (args.Flag(1)) {
    const int fd = ::open(args.Path(0).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0 ? 1 : 0;
  }
  const fs::path added = args.Path(0) / "added";
  const int fd = ::open(added.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  ::close(fd);
  ::unlink(added.c_str());
  return 1;
}

// Each place where the program is stricter than the kernel, as the README
// lists them: the kernel lets the other user change nothing there, and the
// program refuses it all the same. (The account databases that cannot be
// read whole: AnAccountDatabaseThatCannotBeReadWholeTellsNothing; a folder
// the user may not read, without /proc: AnAccessListThatLetsOthersWriteIsSeen;
// the lock: InstanceLock's OnlyAPrivateFileOfTheUsersLocksTheDataFolder.)
TEST(OwnWay, WhereTheProgramIsStricterThanTheKernel) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr uid_t kOther = 4242;
  constexpr gid_t kPrivate = 4243;
  constexpr gid_t kTeam = 4245;
  testsupport::TempDataFolder data;
  ASSERT_TRUE(data.GiveToUser(0, 0));
  const fs::path base = data.Path().parent_path() / "stricter";
  const fs::path passwd = data.Path().parent_path() / "passwd";
  const fs::path group = data.Path().parent_path() / "group";
  WriteFile(passwd,
            "user:x:65534:4243::/nonexistent:/bin/false\n"
            "other:x:4242:4245::/nonexistent:/bin/false\n");
  WriteFile(group, "root:x:0:\nprivate:x:4243:\nteam:x:4245:other\n");
  const auto folder = [](const fs::path& path, gid_t gid, mode_t mode) {
    fs::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), kUser, gid), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  };
  const struct {
    const char* name;
    std::function<fs::path(const fs::path& base)> make;  // what is judged
    bool bFile;
  } cases[] = {
      {"a folder root's group may write, with nobody but root in it",
       [&](const fs::path& b) {
         folder(b / "d", 0, 0775);
         return b / "d";
       },
       false},
      {"a folder whose list lets a group write that holds another user whom his own entry keeps from writing",
       [&](const fs::path& b) {
         folder(b / "d", kPrivate, 0755);
         EXPECT_EQ(testsupport::SetAccessList(b / "d", "u::rwx,u:4242:r-x,g::r-x,g:4245:rwx,m::rwx,o::r-x"), 0);
         return b / "d";
       },
       false},
      {"a folder anyone may write behind a folder of the user's nobody else may pass",
       [&](const fs::path& b) {
         folder(b / "closed", kPrivate, 0700);
         folder(b / "closed" / "d", kPrivate, 0777);
         return b / "closed" / "d";
       },
       false},
      {"the user's private file with a second name where others may add files",
       [&](const fs::path& b) {
         folder(b / "d", kTeam, 01777);
         WriteFile(b / "d" / "f", "x");
         EXPECT_EQ(::chown((b / "d" / "f").c_str(), kUser, kPrivate), 0);
         EXPECT_EQ(::chmod((b / "d" / "f").c_str(), 0600), 0);
         EXPECT_EQ(::link((b / "d" / "f").c_str(), (b / "d" / "g").c_str()), 0);
         return b / "d" / "f";
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base);
    fs::create_directory(base);
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    if (testsupport::SetAccessList(base, "u::rwx,g::r-x,o::r-x") == ENOTSUP) {
      GTEST_SKIP() << "the file system of " << base << " keeps no access lists";
    }
    const fs::path judged = c.make(base);
    EXPECT_EQ(testsupport::AsUser(kOther, kTeam, ChangeIt, {judged, c.bFile}), 0) << "the kernel lets him";
    const fs::path walked = c.bFile ? judged : judged / "f";
    EXPECT_EQ(testsupport::AsUserKeepingRoot(kUser, kPrivate, TakenAsTheUsers, {passwd, group, walked, c.bFile}), 0);
  }
  fs::remove_all(base);
}

}  // namespace
