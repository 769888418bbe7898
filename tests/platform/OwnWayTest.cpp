// The walk of a way to the data folder and its files: the user's own ways
// as the system walks them, another user's folder, link or file refused
// where the rule says so, and taken where nobody but the user and root
// could have put it.

#include "platform/OwnWay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/DataFolder.h"
#include "platform/FileReads.h"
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
  const OwnWay made = WalkOwnWay(t / "rel" / "m1" / "m2", true);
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
    if (mode != 0) ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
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
    const int nVerdict = testsupport::AsUserKeepingRoot(kUser, kGroup, [&] { return int(WalkOwnWay(path).verdict); });
    EXPECT_EQ(nVerdict, int(c.verdict));
  }

  // The user's folder swapped for another user's right after the walk
  // looked at it: the folder it opens is the one judged.
  fs::remove_all(base);
  folder(base, 0, 0711);
  folder(base / "a", kUser, 0700);
  const int nSwapped = testsupport::AsUserKeepingRoot(kUser, kGroup, [&] {
    platform::SetOwnWayHook([&](const fs::path& entry) {
      if (entry != base / "a") return;
      platform::SetOwnWayHook({});
      testsupport::AsRoot([&] {
        fs::rename(base / "a", base / "was");
        folder(base / "a", kOther, 0755);
      });
    });
    return int(WalkOwnWay(base / "a" / "x").verdict);
  });
  EXPECT_EQ(nSwapped, int(OwnWay::Verdict::kOthers));

  // In a folder others may write, the user's folder swapped for another
  // user's link to a folder of the user's right after the walk looked at
  // it: the link is not followed by the opening, and is looked at as a link.
  fs::remove_all(base);
  folder(base, 0, 0711);
  folder(base / "s", 0, 01777);
  folder(base / "s" / "a", kUser, 0700);
  folder(base / "mine", kUser, 0700);
  const int nLinked = testsupport::AsUserKeepingRoot(kUser, kGroup, [&] {
    platform::SetOwnWayHook([&](const fs::path& entry) {
      if (entry != base / "s" / "a") return;
      platform::SetOwnWayHook({});
      testsupport::AsRoot([&] {
        fs::rename(base / "s" / "a", base / "s" / "was");
        link(base / "mine", base / "s" / "a", kOther);
      });
    });
    return int(WalkOwnWay(base / "s" / "a" / "x").verdict);
  });
  EXPECT_EQ(nLinked, int(OwnWay::Verdict::kOthers));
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
    const int nRead = testsupport::AsUserKeepingRoot(kUser, kGroup, [&] {
      const int fd = platform::OpenPlainFile(c.path);
      if (fd >= 0) ::close(fd);
      return fd >= 0 ? 1 : errno == EACCES ? 0 : 2;
    });
    EXPECT_EQ(nRead, c.bRead ? 1 : 0);
  }
  // Another user's file opened, then renamed away before the walk of its
  // way looks at its name: the file opened is the one judged.
  const int nRead = testsupport::AsUserKeepingRoot(kUser, kGroup, [&] {
    platform::SetOwnWayHook([&](const fs::path& entry) {
      if (entry != data.Path()) return;
      platform::SetOwnWayHook({});
      testsupport::AsRoot([&] { fs::rename(data.File("AA0000000001.ovmgrkeys"), shared / "moved"); });
    });
    const int fd = platform::OpenPlainFile(data.File("AA0000000001.ovmgrkeys"));
    if (fd >= 0) ::close(fd);
    return fd >= 0 ? 1 : 0;
  });
  EXPECT_EQ(nRead, 0);
}

}  // namespace
