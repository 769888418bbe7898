// Every file of the data folder is reached through the folder the walk of
// its way judged: another user's folder and link put in its place between
// the walk and the use take nothing; what the program makes there is the
// user's alone whatever the umask; the start's clean-up removes only the
// program's own files; a link that another user keeps swapping in at a
// record's name is never followed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <grp.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/DiagnosticReport.h"
#include "app/SettingsFile.h"
#include "firmware/PutBackRecord.h"
#include "firmware/SettingsArchive.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/FileReads.h"
#include "platform/InstanceLock.h"
#include "platform/OwnWay.h"
#include "platform/Platform.h"
#include "platform/RealWeb.h"
#include "platform/WebDownload.h"
#include "support/AccessList.h"
#include "support/Acts.h"
#include "support/KillHarness.h"
#include "support/TempDataFolder.h"
#include "support/TestServer.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr uid_t kUser = 65534;
constexpr uid_t kOther = 4242;
constexpr gid_t kGroup = 4243;

PutBackRecord Record() {
  PutBackRecord record;
  record.address = {0x33, 0x00, 0xAB, 0x24, 0x02, 0x00, 0x00, 0x5B};
  record.keys = {{0x0298, false, {1, 0}, {0, 0}}};
  return record;
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A folder for one test: the data folder "IMG" in it, the user's; a private
// file of the user's beside it, which another user would like read or
// overwritten.
class Base {
 public:
  Base() {
    std::string pattern = "/tmp/odm-files-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    ::chmod(m_path.c_str(), 0711);
    platform::SetDataFolderOverride(Img());
  }
  ~Base() {
    platform::SetDataFolderOverride({});
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  const fs::path& Path() const { return m_path; }
  fs::path Img() const { return m_path / "IMG"; }
  fs::path Secret() const { return m_path / "secret"; }

  // The user's folder, file.
  static void Folder(const fs::path& path, mode_t mode = 0700) {
    fs::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), kUser, kGroup), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }
  static void File(const fs::path& path, const std::string& content, uid_t uid = kUser) {
    WriteFile(path, content);
    EXPECT_EQ(::chown(path.c_str(), uid, kGroup), 0);
    EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
  }

 private:
  fs::path m_path;
};

// The data folder's files as the program uses them, in its folder img.
struct Use {
  const char* name;
  std::string folder;  // the folder swapped, in the base
  std::string file;    // the name the other user's link takes
  int nWalk;           // the walk after which the swap comes
  std::function<void(const fs::path& img)> setUp;
  std::function<bool(const fs::path& img, const std::string& url)> use;  // in the user's process
  std::string written;  // what the judged folder's file holds after (a write)
  bool bGone = false;   // the judged folder's file is removed
};

std::vector<Use> Uses() {
  const std::string settingsName = "OrvalisDeviceManager.ovmgrconf";
  const std::string recordName = PutBackRecordName(Record().address);
  const std::string recordText = FormatPutBackRecord(Record());
  return {
      // Its folder made where missing by the walk that reaches it.
      {"the settings file, written", "IMG", settingsName, 1, nullptr,
       [=](const fs::path& img, const std::string&) {
         ManagerSettings own;
         ParseSettingsText("keyManagerLanguage=German\r\n", own);
         return UpdateSettingsFile(img / settingsName, own);
       },
       "keyManagerLanguage=German\r\n"},
      {"the settings file, read", "IMG", settingsName, 1,
       [=](const fs::path& img) { Base::File(img / settingsName, "keyManagerLanguage=French\r\n"); },
       [=](const fs::path& img, const std::string&) {
         ManagerSettings read;
         std::string text;
         return ReadSettingsFile(img / settingsName, read, &text) && text == "keyManagerLanguage=French\r\n";
       }},
      {"a record, kept", "IMG", recordName, 1, nullptr,
       [](const fs::path&, const std::string&) { return KeepPutBackRecord(platform::EnsureDataFolder(), Record()); },
       recordText},
      {"a record, read", "IMG", recordName, 1, [=](const fs::path& img) { Base::File(img / recordName, recordText); },
       [](const fs::path&, const std::string&) {
         return ReadPutBackRecordOf(platform::GetDataFolder(), Record().address) == Record();
       }},
      {"a record, removed",
       "IMG",
       recordName,
       1,
       [=](const fs::path& img) { Base::File(img / recordName, recordText); },
       [](const fs::path&, const std::string&) {
         RemovePutBackRecord(platform::GetDataFolder(), Record().address);
         return true;
       },
       {},
       true},
      // Its folder made where missing (a walk), then written (another).
      {"a settings archive, written", "IMG", "Korvan.ovmgrarch", 2, nullptr,
       [](const fs::path& img, const std::string&) {
         CDeviceProfile profile;
         return WriteSettingsArchive(img / "Korvan.ovmgrarch", profile, 1356107756);
       },
       "keyDeviceName"},
      {"a camera image, written", "IMG", "__qeltra_firmware__.bin", 1, nullptr,
       [](const fs::path& img, const std::string&) {
         return platform::WriteFileAtomically(img / "__qeltra_firmware__.bin", "image");
       },
       "image"},
      {"a package or backup, read", "IMG", "Korvan.img", 1,
       [](const fs::path& img) { Base::File(img / "Korvan.img", "package"); },
       [](const fs::path& img, const std::string&) {
         std::string bytes;
         const int fd = platform::OpenPlainFile(img / "Korvan.img");
         const bool bRead = fd >= 0 && platform::ReadUpTo(fd, 100, bytes);
         if (fd >= 0) ::close(fd);
         return bRead && bytes == "package";
       }},
      {"a package or backup, downloaded", "IMG", "Korvan.img", 1, nullptr,
       [](const fs::path& img, const std::string& url) { return DownloadUrl(url, img / "Korvan.img") >= 0; },
       "served"},
      // The data folder, its update folder, then the download's own walk.
      {"an application update, downloaded into Updates", "IMG/Updates", "setup.bin", 3,
       [](const fs::path& img) { Base::Folder(img / "Updates"); },
       [](const fs::path&, const std::string& url) {
         const platform::FolderHandle updates = platform::EnsureAppUpdateFolder();
         return !updates.empty() && DownloadUrl(url, updates.path() / "setup.bin") >= 0;
       },
       "served"},
      {"a diagnostic report in the default place", "IMG", "report.ovmgrlog", 1, nullptr,
       [](const fs::path& img, const std::string&) { return WriteDiagnosticReport(img / "report.ovmgrlog", "report"); },
       "report"},
      {"the start's clean-up",
       "IMG",
       testsupport::TemporaryNameOf("notes.txt"),
       1,
       [](const fs::path& img) { Base::File(img / testsupport::TemporaryNameOf("notes.txt"), "left"); },
       [](const fs::path&, const std::string&) {
         return platform::RemoveLeftoverTemporaryFiles({}, testsupport::kLongAgo) == 1;
       },
       {},
       true},
  };
}

// The user's use of a file (args: the use's place in Uses(), the base, the
// url the downloads fetch), under umask 002, with another user's folder
// put in the place of the folder the walk judged (renamed away) right after
// the walk, holding that user's link at the file's name to the user's
// private file. 1 when the swap was made, 2 more when the use did what it
// does.
ODM_ACT(UseWithAFolderSwapped) {
  const Use c = Uses()[std::size_t(args.Number(0))];
  const fs::path base = args.Path(1);
  const fs::path swapped = base / c.folder;
  const fs::path judged = base / (c.folder + ".judged");
  std::unique_ptr<platform::IWebClient> client = platform::MakeCurlWebClient({});
  platform::Layers layers;
  layers.web = client.get();
  platform::ScopedLayers scoped(layers);
  ::umask(002);
  int nWalks = 0;
  bool bSwapped = false;
  platform::SetOwnWayHook([&](const fs::path& entry) {
    if (!entry.empty() || ++nWalks != c.nWalk) return;
    platform::SetOwnWayHook({});
    testsupport::AsRoot([&] {
      fs::rename(swapped, judged);
      bSwapped = ::mkdir(swapped.c_str(), 0777) == 0 && ::chown(swapped.c_str(), kOther, kGroup) == 0 &&
                 ::chmod(swapped.c_str(), 0777) == 0 &&
                 ::symlink((base / "secret").c_str(), (swapped / c.file).c_str()) == 0 &&
                 ::lchown((swapped / c.file).c_str(), kOther, kGroup) == 0;
    });
  });
  const bool bUsed = c.use(base / "IMG", args.Text(2));
  return (bSwapped ? 1 : 0) | (bUsed ? 2 : 0);
}

TEST(DataFolderFiles, EveryFileIsUsedInTheFolderTheWalkJudged) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  const std::vector<Use> uses = Uses();
  for (std::size_t i = 0; i < uses.size(); ++i) {
    const Use& c = uses[i];
    SCOPED_TRACE(c.name);
    Base base;
    ASSERT_FALSE(base.Path().empty());
    Base::Folder(base.Img());
    Base::File(base.Secret(), "secret");
    struct stat stSecret {};
    ASSERT_EQ(::stat(base.Secret().c_str(), &stSecret), 0);
    // What the downloads are given.
    testsupport::TestServer server(base.Path() / "served-files");
    fs::create_directories(base.Path() / "served-files");
    WriteFile(base.Path() / "served-files" / "file", "served");
    if (c.setUp) c.setUp(base.Img());
    const fs::path swapped = base.Path() / c.folder;
    const fs::path judged = base.Path() / (c.folder + ".judged");

    const int nResult = testsupport::AsUserKeepingRoot(kUser, kGroup, UseWithAFolderSwapped,
                                                       {i, base.Path(), server.Url("file")});
    ASSERT_NE(nResult, 255);
    EXPECT_TRUE(nResult & 1) << "not swapped";
    EXPECT_TRUE(nResult & 2) << "the use failed";
    // Nothing of the other user's taken or changed: the folder holds the
    // link alone, the user's private file is as it was.
    EXPECT_EQ(NamesIn(swapped), std::set<std::string>{c.file});
    EXPECT_TRUE(fs::is_symlink(swapped / c.file));
    struct stat st {};
    ASSERT_EQ(::stat(base.Secret().c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, stSecret.st_ino);
    EXPECT_EQ(ReadFile(base.Secret()), "secret");
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // What was to be done was done in the judged folder, and what it made
    // there is the user's alone under umask 002.
    if (!c.written.empty()) {
      EXPECT_NE(ReadFile(judged / c.file).find(c.written), std::string::npos);
      EXPECT_EQ(ModeOf(judged / c.file), 0600u);
    }
    if (c.bGone) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(judged / c.file)));
    }
  }
}

// Each kind of file of the data folder, as the user's process reads it.
struct Kind {
  const char* name;
  std::string file;
  std::string content;
  std::function<bool(const fs::path& file)> read;  // in the user's process
};

std::vector<Kind> Kinds() {
  const std::string recordText = FormatPutBackRecord(Record());
  CDeviceProfile profile;
  const std::string archiveText = EncodeSettingsArchive(profile);
  return {
      {"the settings file", "OrvalisDeviceManager.ovmgrconf", "keyManagerLanguage=French\r\n",
       [](const fs::path& file) {
         ManagerSettings read;
         std::string text;
         return ReadSettingsFile(file, read, &text) && text == "keyManagerLanguage=French\r\n";
       }},
      {"a record", PutBackRecordName(Record().address), recordText,
       [](const fs::path&) { return ReadPutBackRecordOf(platform::GetDataFolder(), Record().address) == Record(); }},
      {"a settings archive", "Korvan.ovmgrarch", archiveText,
       [](const fs::path& file) {
         const ArchiveStatus status = LoadSettingsArchive(file, 0, [](int) { return std::string(); }).status;
         return status != ArchiveStatus::kUnreadable && status != ArchiveStatus::kMissing;
       }},
      {"a package, backup or camera image", "Korvan.img", "package",
       [](const fs::path& file) {
         std::string bytes;
         const int fd = platform::OpenPlainFile(file);
         const bool bRead = fd >= 0 && platform::ReadUpTo(fd, 100, bytes);
         if (fd >= 0) ::close(fd);
         return bRead && bytes == "package";
       }},
      // (Read as a later start reads it, through the data folder's handle.)
      {"the running program's line", "OrvalisDeviceManager.running", "/run/user/65534\n",
       [](const fs::path&) {
         const int fd = platform::OpenFileAt(platform::GetDataFolder(), "OrvalisDeviceManager.running");
         std::string bytes;
         const bool bRead = fd >= 0 && platform::ReadUpTo(fd, 100, bytes);
         if (fd >= 0) ::close(fd);
         return bRead && bytes == "/run/user/65534\n";
       }},
  };
}

// args: the kind's place in Kinds(), its file. 1 when the user's process
// reads it as the user's.
ODM_ACT(ReadAKind) { return Kinds()[std::size_t(args.Number(0))].read(args.Path(1)) ? 1 : 0; }

// Each kind of file of the data folder the program writes over, as the
// user's process writes it.
struct Writer {
  const char* name;
  std::string file;
  std::function<bool(const fs::path& img, const std::string& url)> write;  // in the user's process
};

std::vector<Writer> Writers() {
  return {
      {"the settings file", "OrvalisDeviceManager.ovmgrconf",
       [](const fs::path& img, const std::string&) {
         ManagerSettings own;
         ParseSettingsText("keyManagerLanguage=German\r\n", own);
         return UpdateSettingsFile(img / "OrvalisDeviceManager.ovmgrconf", own);
       }},
      {"a record", PutBackRecordName(Record().address),
       [](const fs::path&, const std::string&) { return KeepPutBackRecord(platform::GetDataFolder(), Record()); }},
      {"a package, downloaded", "Korvan.img",
       [](const fs::path& img, const std::string& url) { return DownloadUrl(url, img / "Korvan.img") >= 0; }},
      {"a settings archive", "Korvan.ovmgrarch",
       [](const fs::path& img, const std::string&) {
         CDeviceProfile profile;
         return WriteSettingsArchive(img / "Korvan.ovmgrarch", profile, 1356107756);
       }},
      // Written by a start that takes the data folder (its runtime folder
      // made in it), whose lock is left held: the file stays as written.
      {"the running program's line", "OrvalisDeviceManager.running",
       [](const fs::path& img, const std::string&) {
         const fs::path run = img / "run";
         if (::mkdir(run.c_str(), 0700) != 0) return false;
         auto* pStart = new platform::InstanceLock(run, platform::GetDataFolder());
         return pStart->Acquire() == platform::InstanceLock::Result::First && pStart->NamedInDataFolder();
       }},
  };
}

// args: the writer's place in Writers(), the data folder, the url the
// download fetches, and the user and group databases (when given). 1 when
// the user's process, under umask 022, wrote it.
ODM_ACT(WriteOverAFile) {
  std::unique_ptr<platform::IWebClient> client = platform::MakeCurlWebClient({});
  platform::Layers layers;
  layers.web = client.get();
  platform::ScopedLayers scoped(layers);
  if (args.size() > 3) platform::SetAccountFilesForTests(args.Path(3), args.Path(4));
  ::umask(022);
  return Writers()[std::size_t(args.Number(0))].write(args.Path(1), args.Text(2)) ? 1 : 0;
}

// Each kind of file of the data folder, in each state in which someone
// else may write it (its mode, its access list, its owner, a second name
// where others may add files), is not read as the user's; in the states in
// which nobody but the user and root may, it is. An access list is judged
// as the kernel judges it: an entry that lets another user or group write
// counts where the mask lets it, and a default list of the folder alone
// changes nothing.
TEST(DataFolderFiles, AFileSomeoneElseMayWriteIsNotTakenAsTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr gid_t kOtherGroup = 4245;
  const std::vector<Kind> kinds = Kinds();
  const auto acl = [](const fs::path& path, const char* text, bool bDefault = false) {
    EXPECT_EQ(testsupport::SetAccessList(path, text, bDefault), 0) << text;
  };
  const auto link = [](const fs::path& file, const fs::path& base) {
    EXPECT_EQ(::link(file.c_str(), (base / "second-name").c_str()), 0);
  };
  struct State {
    const char* name;
    mode_t folder;  // the data folder's (03770: others may add files)
    std::function<void(const fs::path& file, const fs::path& base)> make;
    bool bTaken;
  };
  const std::vector<State> states = {
      {"the user's alone", 0700, nullptr, true},
      {"others may read it", 0700, [](const fs::path& f, const fs::path&) { ::chmod(f.c_str(), 0644); }, true},
      {"a group with others in it may write it", 0700,
       [](const fs::path& f, const fs::path&) { ::chmod(f.c_str(), 0660); }, false},
      {"anyone may write it", 0700, [](const fs::path& f, const fs::path&) { ::chmod(f.c_str(), 0646); }, false},
      {"its access list lets another user write it", 0700,
       [&](const fs::path& f, const fs::path&) { acl(f, "u::rw-,u:4242:rw-,g::---,m::rw-,o::---"); }, false},
      {"its access list lets another group write it", 0700,
       [&](const fs::path& f, const fs::path&) { acl(f, "u::rw-,g::---,g:4245:rw-,m::rw-,o::---"); }, false},
      {"its access list names another user, whom the mask lets only read", 0700,
       [&](const fs::path& f, const fs::path&) { acl(f, "u::rw-,u:4242:rw-,g::---,m::r--,o::---"); }, true},
      {"its folder's default list names another user", 0700,
       [&](const fs::path& f, const fs::path&) {
         const std::string content = ReadFile(f);
         fs::remove(f);
         acl(f.parent_path(), "u::rwx,u:4242:rwx,g::---,m::rwx,o::---", true);
         Base::File(f, content);
       },
       true},
      {"another user's, which others may only read", 0700,
       [](const fs::path& f, const fs::path&) {
         ::chown(f.c_str(), kOther, kOtherGroup);
         ::chmod(f.c_str(), 0644);
       },
       false},
      {"root's, which others may only read", 0700,
       [](const fs::path& f, const fs::path&) {
         ::chown(f.c_str(), 0, 0);
         ::chmod(f.c_str(), 0644);
       },
       true},
      {"a second name, where only the user adds files", 0700, link, true},
      {"a second name, where others add files", 03770, link, false},
      {"root's, with a second name where others add files", 03770,
       [&](const fs::path& f, const fs::path& base) {
         ::chown(f.c_str(), 0, 0);
         ::chmod(f.c_str(), 0644);
         link(f, base);
       },
       false},
  };
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Kind& kind = kinds[i];
    for (const State& state : states) {
      SCOPED_TRACE(std::string(kind.name) + ", " + state.name);
      Base base;
      ASSERT_FALSE(base.Path().empty());
      if (testsupport::SetAccessList(base.Path(), "u::rwx,g::--x,o::--x") == ENOTSUP) {
        GTEST_SKIP() << "the file system of " << base.Path() << " keeps no access lists";
      }
      Base::Folder(base.Img(), state.folder);
      const fs::path file = base.Img() / kind.file;
      Base::File(file, kind.content);
      if (state.make) state.make(file, base.Path());
      const int nRead = testsupport::AsUserKeepingRoot(kUser, kGroup, ReadAKind, {i, file});
      EXPECT_EQ(nRead, state.bTaken ? 1 : 0);
      EXPECT_EQ(ReadFile(file), kind.content);
    }
  }
}

// A file the program writes over one of the user's keeps that file's mode,
// downloads too; where others may add files (a team's data folder, setgid
// and sticky), it is the user's alone (0600), also over one that was not.
// Over one that others may write, it is the user's alone everywhere.
TEST(DataFolderFiles, AReplacedFileKeepsItsModeOnlyWhereNoOneElseAddsFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  const std::vector<Writer> writers = Writers();
  const struct {
    mode_t folder;
    mode_t before;
    mode_t after;
  } cases[] = {{0700, 0644, 0644}, {0700, 0640, 0640}, {03770, 0644, 0600}, {0700, 0666, 0600}};
  for (std::size_t i = 0; i < writers.size(); ++i) {
    const Writer& w = writers[i];
    for (const auto& c : cases) {
      // The settings file is not read when others may write it: not written either.
      if (w.file == "OrvalisDeviceManager.ovmgrconf" && (c.before & 022) != 0) continue;
      SCOPED_TRACE(std::string(w.name) + ", folder " + std::to_string(c.folder) + ", file " +
                   std::to_string(c.before));
      Base base;
      ASSERT_FALSE(base.Path().empty());
      Base::Folder(base.Img(), c.folder);
      testsupport::TestServer server(base.Path() / "served-files");
      fs::create_directories(base.Path() / "served-files");
      WriteFile(base.Path() / "served-files" / "file", "served");
      const fs::path file = base.Img() / w.file;
      Base::File(file, "before\n");
      ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
      const int nWritten =
          testsupport::AsUser(kUser, kGroup, WriteOverAFile, {i, base.Img(), server.Url("file")});
      EXPECT_EQ(nWritten, 1);
      EXPECT_NE(ReadFile(file), "before\n");
      EXPECT_EQ(ModeOf(file), c.after);
    }
  }
}

// The user database and the group database the acts below read: the
// user's primary group (kGroup) has nobody else in it; another user
// (kOther) has a team's group (kTeam) of its own.
constexpr gid_t kTeam = 4245;

struct Accounts {
  fs::path passwd;
  fs::path group;
};

Accounts WriteAccounts(const fs::path& folder) {
  const Accounts accounts{folder / "passwd", folder / "group"};
  WriteFile(accounts.passwd,
            "user:x:65534:4243::/nonexistent:/bin/false\n"
            "other:x:4242:4245::/nonexistent:/bin/false\n");
  WriteFile(accounts.group, "private:x:4243:\nteam:x:4245:\n");
  ::chmod(accounts.passwd.c_str(), 0644);
  ::chmod(accounts.group.c_str(), 0644);
  return accounts;
}

// args: a file, the user and group databases. 1 when the user's process
// takes it as the user's, as the next start does.
ODM_ACT(TakeAsTheUsers) {
  platform::SetAccountFilesForTests(args.Path(1), args.Path(2));
  const int fd = platform::OpenPlainFile(args.Path(0));
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? 1 : 0;
}

// args: a file, how it is opened (O_WRONLY, O_RDONLY). 1 when it is opened.
ODM_ACT(OpenAs) {
  const int fd = ::open(args.Path(0).c_str(), int(args.Number(1)) | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? 1 : 0;
}

gid_t GroupOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_gid : gid_t(-1);
}

// A state of the user's file before the program writes over it, and what
// it is to be after.
struct Replaced {
  const char* name;
  gid_t gid;
  mode_t mode;
  const char* access;  // the file's own list (nullptr: none)
  // After the write.
  gid_t gidAfter;
  mode_t modeAfter;
  bool bOtherReads;  // the other user may read it, before and after
  gid_t reader = kTeam;  // the other user's group
};

// The file in state c, in a data folder of that mode and group (with that
// default list, when given; the other user may reach the file), written
// over by each writer as the user: it is as c says after, the other user
// may not write it, may read it exactly where he could read the old one,
// and the next start takes it. (The settings file is not read, nor
// written, where a group other than the user's private one may write it.)
void WriteOverEach(const Replaced& c, mode_t folder, gid_t folderGid, const char* defaults) {
  const std::vector<Writer> writers = Writers();
  for (std::size_t i = 0; i < writers.size(); ++i) {
    const Writer& w = writers[i];
    if (w.file == "OrvalisDeviceManager.ovmgrconf" && c.gid != kGroup && (c.mode & 020) != 0) continue;
    SCOPED_TRACE(std::string(w.name) + ", " + c.name);
    Base base;
    ASSERT_FALSE(base.Path().empty());
    // (A state of its mode alone is tried on a file system that keeps no
    // access lists too: the other states are skipped there.)
    if (testsupport::SetAccessList(base.Path(), "u::rwx,g::--x,o::--x") == ENOTSUP &&
        (c.access != nullptr || defaults != nullptr)) {
      GTEST_SKIP() << "the file system of " << base.Path() << " keeps no access lists";
    }
    const Accounts accounts = WriteAccounts(base.Path());
    Base::Folder(base.Img(), 0700);
    const fs::path file = base.Img() / w.file;
    Base::File(file, "before\n");
    ASSERT_EQ(::chown(file.c_str(), kUser, c.gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.access != nullptr) {
      ASSERT_EQ(testsupport::SetAccessList(file, c.access), 0);
    }
    // The folder's own permissions once the file is there: the file does
    // not carry its default list.
    ASSERT_EQ(::chown(base.Img().c_str(), kUser, folderGid), 0);
    ASSERT_EQ(::chmod(base.Img().c_str(), folder), 0);
    if (defaults != nullptr) {
      ASSERT_EQ(testsupport::SetAccessList(base.Img(), defaults, true), 0);
    }
    testsupport::TestServer server(base.Path() / "served-files");
    fs::create_directories(base.Path() / "served-files");
    WriteFile(base.Path() / "served-files" / "file", "served");
    const std::string listBefore = testsupport::AccessListText(file);
    ASSERT_EQ(testsupport::AsUser(kOther, c.reader, OpenAs, {file, O_RDONLY}), c.bOtherReads ? 1 : 0) << "before";
    ASSERT_EQ(testsupport::AsUser(kUser, kGroup, WriteOverAFile,
                                             {i, base.Img(), server.Url("file"), accounts.passwd, accounts.group}),
              1);
    EXPECT_NE(ReadFile(file), "before\n");
    EXPECT_EQ(ModeOf(file), c.modeAfter);
    EXPECT_EQ(GroupOf(file), c.gidAfter);
    // Nothing but what the file had: its own list, or none.
    if (c.gidAfter == c.gid && c.modeAfter == c.mode) {
      EXPECT_EQ(testsupport::AccessListText(file), listBefore);
    }
    EXPECT_EQ(testsupport::AsUser(kOther, c.reader, OpenAs, {file, O_WRONLY}), 0) << "the other user may write it";
    EXPECT_EQ(testsupport::AsUser(kOther, c.reader, OpenAs, {file, O_RDONLY}), c.bOtherReads ? 1 : 0) << "after";
    EXPECT_EQ(testsupport::AsUserKeepingRoot(kUser, kGroup, TakeAsTheUsers, {file, accounts.passwd, accounts.group}),
              1)
        << "the next start does not take it";
  }
}

// Every file the program replaces (the settings file, a record, a
// download, an archive, the running program's line) keeps exactly the
// permissions it had, and nothing else. Under a default access list of the
// data folder that lets another user or that user's group write what is
// made there, the user's 0660, 0664 and 0600 files of the user's private
// group are written with their own mode, group and (no) list: the other
// user may write none of them, and the next start takes each. A list the
// user gave a file (the other user may read it) stays with it.
TEST(DataFolderFiles, AReplacedFileKeepsExactlyThePermissionsItHad) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  const char* const kNamedUser = "u::rwx,u:4242:rwx,g::rwx,m::rwx,o::---";
  const char* const kNamedGroup = "u::rwx,g::rwx,g:4245:rwx,m::rwx,o::---";
  for (const char* defaults : {kNamedUser, kNamedGroup}) {
    SCOPED_TRACE(defaults);
    const Replaced cases[] = {
        {"0660", kGroup, 0660, nullptr, kGroup, 0660, false},
        {"0664", kGroup, 0664, nullptr, kGroup, 0664, true},
        {"0600", kGroup, 0600, nullptr, kGroup, 0600, false},
    };
    for (const Replaced& c : cases) WriteOverEach(c, 0711, kGroup, defaults);
  }
  WriteOverEach({"0640, another user named as its reader", kGroup, 0640, "u::rw-,u:4242:r--,g::r--,m::r--,o::---",
                 kGroup, 0640, true},
                0711, kGroup, nullptr);
}

// In a data folder a team's group owns (setgid: what is made there takes
// that group), a file the program replaces keeps the group it had: the
// user's private group, which the team is not in, or the team's. The
// user's file of a group the user is not in goes to the user's group,
// whose members get no more than anyone else had.
TEST(DataFolderFiles, AReplacedFileKeepsItsGroupInAFolderOfATeamsGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  const Replaced cases[] = {
      {"0660 of the user's group", kGroup, 0660, nullptr, kGroup, 0660, false},
      {"0640 of the user's group", kGroup, 0640, nullptr, kGroup, 0640, false},
      {"0640 of the team's group", kTeam, 0640, nullptr, kTeam, 0640, true},
      {"0640 of root's group, which the user is not in", 0, 0640, nullptr, kGroup, 0600, false},
  };
  for (const Replaced& c : cases) WriteOverEach(c, 02750, kTeam, nullptr);
}

// The user's file of a group the user is not in (a team's, root's), whose
// permissions kept that group, or a group its list names, from what anyone
// else may do (read, here), replaced by each writer: the group gives way to
// the user's, and rather than let those kept out read the new file, it is
// the user's alone. Where the group had as much as anyone else, or only it
// could write, the file keeps the rest of its mode with the user's group.
TEST(DataFolderFiles, ANewFileLetsNobodyReadWhomItsOldFileKeptFromIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  const Replaced cases[] = {
      {"the team's group kept from reading (0604)", kTeam, 0604, nullptr, kGroup, 0600, false},
      {"the team's group kept from reading by the mask", kTeam, 0644, "u::rw-,g::r--,m::---,o::r--", kGroup, 0600,
       false},
      {"root's group owning it, the user's group named without read", 0, 0644,
       "u::rw-,g::r--,g:4243:---,m::r--,o::r--", kGroup, 0600, false, kGroup},
      {"the team's group reading as anyone does (0644)", kTeam, 0644, nullptr, kGroup, 0644, true},
      {"the team's group alone writing (0664)", kTeam, 0664, nullptr, kGroup, 0644, true},
  };
  for (const Replaced& c : cases) WriteOverEach(c, 0711, kGroup, nullptr);
}

// args: WriteOverAFile's, then whether /proc is hidden from the writing
// process (a mount namespace of its own, made as root, which the process
// then leaves for good: the user's alone, as AsUser makes it). 1 when the
// user's process wrote the file, 100 when /proc cannot be hidden; what the
// write said on the standard error, said.
ODM_ACT(WriteOverWithProcHidden) {
  bool bHidden = !args.Flag(5);
  bool bUser = false;
  testsupport::AsRoot([&] {
    if (!bHidden) {
      bHidden = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::umount2("/proc", MNT_DETACH) == 0;
    }
    bUser = ::setresgid(kGroup, kGroup, kGroup) == 0 && ::setresuid(kUser, kUser, kUser) == 0;
  });
  if (!bUser) return 101;
  struct stat st {};
  if (!bHidden || (args.Flag(5) && ::stat("/proc/self/fd", &st) == 0)) return 100;
  const int nSaid = ::memfd_create("said", MFD_CLOEXEC);
  const int nStandardError = ::dup(2);
  if (nSaid < 0 || nStandardError < 0) return 101;
  std::fflush(stderr);
  ::dup2(nSaid, 2);
  const int nWritten = WriteOverAFileBody(args);
  std::fflush(stderr);
  ::dup2(nStandardError, 2);
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(nSaid, buffer, sizeof buffer, at);
    if (n <= 0) break;
    testsupport::Say(std::string_view(buffer, std::size_t(n)));
    at += n;
  }
  return nWritten;
}

// Where /proc is not mounted (a sandbox, a chroot), the access list of a
// file the user may not read (open for its path only) cannot be read: it
// passes nothing on. Written over by each writer that does not read it
// first (not the settings file), a file whose list keeps another user, or
// the team's group, from reading what anyone else may read is written the
// user's alone (0600), which the standard error says, and the one kept out
// still may not read it; with /proc its list is read and kept. A mode that
// lets the group class and anyone else nothing tells all that list lets
// others (nothing): it is kept without a word. A file the user may read
// has its list read without /proc.
TEST(DataFolderFiles, AListThatCannotBeReadPassesNothingOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  const char* const kUserKeptOut = "u::-w-,u:4242:---,g::r--,m::r--,o::r--";
  const char* const kTeamKeptOut = "u::-w-,g::r--,g:4245:---,m::r--,o::r--";
  const struct {
    const char* name;
    const char* access;
    bool bHidden;
    mode_t modeAfter;
    bool bListKept;  // else, where it is not 0600, the one its mode makes
    bool bSaid;
  } cases[] = {
      {"another user kept out, without /proc", kUserKeptOut, true, 0600, false, true},
      {"the team's group kept out, without /proc", kTeamKeptOut, true, 0600, false, true},
      {"another user kept out, with /proc", kUserKeptOut, false, 0244, true, false},
      {"the team's group kept out, with /proc", kTeamKeptOut, false, 0244, true, false},
      {"nobody but the user let anything, without /proc", "u::-w-,u:4242:r--,g::---,m::---,o::---", true, 0200,
       false, false},
      {"a file the user may read, another user kept out, without /proc", "u::rw-,u:4242:---,g::r--,m::r--,o::r--",
       true, 0644, true, false},
  };
  const std::vector<Writer> writers = Writers();
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < writers.size(); ++i) {
      const Writer& w = writers[i];
      if (w.file == "OrvalisDeviceManager.ovmgrconf") continue;
      SCOPED_TRACE(std::string(w.name) + ", " + c.name);
      Base base;
      ASSERT_FALSE(base.Path().empty());
      if (testsupport::SetAccessList(base.Path(), "u::rwx,g::--x,o::--x") == ENOTSUP) {
        GTEST_SKIP() << "the file system of " << base.Path() << " keeps no access lists";
      }
      const Accounts accounts = WriteAccounts(base.Path());
      Base::Folder(base.Img(), 0711);
      const fs::path file = base.Img() / w.file;
      Base::File(file, "before\n");
      ASSERT_EQ(testsupport::SetAccessList(file, c.access), 0);
      const std::string listBefore = testsupport::AccessListText(file);
      testsupport::TestServer server(base.Path() / "served-files");
      fs::create_directories(base.Path() / "served-files");
      WriteFile(base.Path() / "served-files" / "file", "served");
      ASSERT_EQ(testsupport::AsUser(kOther, kTeam, OpenAs, {file, O_RDONLY}), 0) << "before";
      std::string said;
      const int nWritten = testsupport::AsUserKeepingRoot(
          kUser, kGroup, WriteOverWithProcHidden,
          {i, base.Img(), server.Url("file"), accounts.passwd, accounts.group, c.bHidden}, &said);
      if (nWritten == 100) GTEST_SKIP() << "/proc cannot be hidden here";
      ASSERT_EQ(nWritten, 1) << said;
      EXPECT_NE(ReadFile(file), "before\n");
      EXPECT_EQ(ModeOf(file), c.modeAfter);
      if (c.bListKept) {
        EXPECT_EQ(testsupport::AccessListText(file), listBefore);
      }
      if (!c.bListKept) {
        EXPECT_EQ(testsupport::AccessListText(file).find("m::"), std::string::npos) << "named entries";
      }
      EXPECT_EQ(said.find("could not be read") != std::string::npos, c.bSaid) << said;
      EXPECT_EQ(testsupport::AsUser(kOther, kTeam, OpenAs, {file, O_RDONLY}), 0) << "after";
      EXPECT_EQ(testsupport::AsUser(kOther, kTeam, OpenAs, {file, O_WRONLY}), 0);
      if ((c.modeAfter & 0400) != 0) {
        EXPECT_EQ(testsupport::AsUserKeepingRoot(kUser, kGroup, TakeAsTheUsers, {file, accounts.passwd, accounts.group}),
                  1);
      }
    }
  }
}

// Under umask 002 the folders the program makes are 0700 and its files
// 0600; a file it replaces keeps the mode the user gave it.
TEST(DataFolderFiles, WhatTheProgramMakesIsTheUsersAloneAndAnExistingFileKeepsItsMode) {
  Base base;
  ASSERT_FALSE(base.Path().empty());
  const mode_t umaskBefore = ::umask(002);
  const platform::FolderHandle data = platform::EnsureDataFolder();
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(ModeOf(base.Img()), 0700u);
  EXPECT_FALSE(platform::EnsureAppUpdateFolder().empty());
  EXPECT_EQ(ModeOf(base.Img() / "Updates"), 0700u);
  ManagerSettings own;
  ParseSettingsText("keyManagerLanguage=German\r\n", own);
  const fs::path settings = base.Img() / "OrvalisDeviceManager.ovmgrconf";
  ASSERT_TRUE(UpdateSettingsFile(settings, own));
  EXPECT_EQ(ModeOf(settings), 0600u);
  ASSERT_TRUE(KeepPutBackRecord(data, Record()));
  const fs::path record = base.Img() / PutBackRecordName(Record().address);
  EXPECT_EQ(ModeOf(record), 0600u);
  CDeviceProfile profile;
  ASSERT_TRUE(WriteSettingsArchive(base.Img() / "Korvan.ovmgrarch", profile, 1356107756));
  EXPECT_EQ(ModeOf(base.Img() / "Korvan.ovmgrarch"), 0600u);
  ASSERT_TRUE(WriteDiagnosticReport(base.Img() / "report.ovmgrlog", "report"));
  EXPECT_EQ(ModeOf(base.Img() / "report.ovmgrlog"), 0600u);

  // The user's own modes stay.
  ASSERT_EQ(::chmod(settings.c_str(), 0640), 0);
  ASSERT_EQ(::chmod(record.c_str(), 0644), 0);
  ParseSettingsText("keyManagerLanguage=French\r\n", own);
  ASSERT_TRUE(UpdateSettingsFile(settings, own));
  PutBackRecord changed = Record();
  changed.keys.push_back({0x02A4, false, {32, 0, 0, 0}, {0, 0, 0, 0}});
  ASSERT_TRUE(KeepPutBackRecord(data, changed));
  EXPECT_EQ(ModeOf(settings), 0640u);
  EXPECT_EQ(ModeOf(record), 0644u);

  // A umask that takes the user's own bits: still readable and writable.
  ::umask(0277);
  PutBackRecord other = Record();
  other.address[7] = 0x5C;
  ASSERT_TRUE(KeepPutBackRecord(data, other));
  EXPECT_EQ(ModeOf(base.Img() / PutBackRecordName(other.address)), 0600u);
  ASSERT_TRUE(platform::MakeOwnFolder(base.Img() / "made" / "deeper"));
  EXPECT_EQ(ModeOf(base.Img() / "made"), 0700u);
  EXPECT_EQ(ModeOf(base.Img() / "made" / "deeper"), 0700u);
  ::umask(umaskBefore);
}

// The start's clean-up, long after the files were made: how many files it
// removed.
ODM_ACT(CleanUp) { return platform::RemoveLeftoverTemporaryFiles({}, testsupport::kLongAgo); }

// The start's clean-up in a data folder shared with a group (setgid and
// sticky): another user's link at "Updates" into a folder of the user's,
// another user's file and link with the names of temporary files, are all
// left as they are, and so is everything behind the links; the program's
// own leftovers go.
TEST(DataFolderFiles, TheCleanUpRemovesOnlyTheProgramsOwnFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  Base base;
  ASSERT_FALSE(base.Path().empty());
  const std::string notes = testsupport::TemporaryNameOf("notes.txt");
  const std::string theirs = testsupport::TemporaryNameOf("theirs.img");
  const std::string link = testsupport::TemporaryNameOf("link.txt");
  Base::Folder(base.Img(), 03770);
  Base::Folder(base.Path() / "notes");
  Base::File(base.Path() / "notes" / notes, "the user's notes");
  Base::File(base.Img() / testsupport::TemporaryNameOf("Korvan.img"), "left by a write");
  Base::File(base.Img() / theirs, "the other user's", kOther);
  ASSERT_EQ(::symlink((base.Path() / "notes").c_str(), (base.Img() / "Updates").c_str()), 0);
  ASSERT_EQ(::lchown((base.Img() / "Updates").c_str(), kOther, kGroup), 0);
  ASSERT_EQ(::symlink((base.Path() / "notes" / notes).c_str(), (base.Img() / link).c_str()), 0);
  ASSERT_EQ(::lchown((base.Img() / link).c_str(), kOther, kGroup), 0);

  EXPECT_EQ(testsupport::AsUser(kUser, kGroup, CleanUp), 1);
  EXPECT_EQ(NamesIn(base.Img()), (std::set<std::string>{theirs, "Updates", link}));
  EXPECT_EQ(ReadFile(base.Path() / "notes" / notes), "the user's notes");

  // The user's own link at "Updates" is no update folder the program made
  // either: what lies behind it stays.
  fs::remove(base.Img() / "Updates");
  ASSERT_EQ(::symlink((base.Path() / "notes").c_str(), (base.Img() / "Updates").c_str()), 0);
  ASSERT_EQ(::lchown((base.Img() / "Updates").c_str(), kUser, kGroup), 0);
  EXPECT_EQ(testsupport::AsUser(kUser, kGroup, CleanUp), 0);
  EXPECT_EQ(ReadFile(base.Path() / "notes" / notes), "the user's notes");
}

// The start's clean-up (what killed writes left in the data folder and in
// its update folder, a write in place of the settings file cut short) acts
// in the data folder as the program's lock holds it: were its path to name
// another folder by then (the user or root renaming it), that folder is
// left alone.
TEST(DataFolderFiles, TheStartsCleanUpActsInTheFolderTheLockHolds) {
  testsupport::TempDataFolder data;
  const fs::path img = data.Path();
  const std::string settingsLeft = testsupport::TemporaryNameOf("OrvalisDeviceManager.ovmgrconf");
  const std::string downloadLeft = testsupport::TemporaryNameOf("OrvalisDeviceManager-setup.run");
  const auto leave = [&](const fs::path& folder) {
    fs::create_directories(folder / "Updates");
    WriteFile(folder / "OrvalisDeviceManager.ovmgrconf", "keyManagerLanguage=French\r\n");
    WriteFile(folder / settingsLeft, "keyManagerLanguage=Ger");
    WriteFile(folder / "Updates" / downloadLeft, "half a download");
    for (const fs::path& left : {folder / settingsLeft, folder / "Updates" / downloadLeft}) {
      ASSERT_EQ(::chmod(left.c_str(), 0600), 0);
    }
  };
  leave(img);
  const platform::FolderHandle held = platform::GetDataFolder();
  ASSERT_FALSE(held.empty());
  const fs::path moved = img.parent_path() / "IMG held";
  fs::rename(img, moved);
  leave(img);

  EXPECT_EQ(FinishCutSettingsWrites(held, testsupport::kLongAgo), 0);
  EXPECT_EQ(platform::RemoveLeftoverTemporaryFiles(held, testsupport::kLongAgo), 1);
  EXPECT_EQ(NamesIn(moved), (std::set<std::string>{"OrvalisDeviceManager.ovmgrconf", "Updates"}));
  EXPECT_TRUE(NamesIn(moved / "Updates").empty());
  EXPECT_EQ(NamesIn(img), (std::set<std::string>{"OrvalisDeviceManager.ovmgrconf", settingsLeft, "Updates"}));
  EXPECT_EQ(NamesIn(img / "Updates"), std::set<std::string>{downloadLeft});
}

// The unit's record removed (the update has put its keys back; args: the
// record's file): 1 when something is left at its name.
ODM_ACT(RemoveTheRecord) {
  RemovePutBackRecord(platform::GetDataFolder(), Record().address);
  return fs::exists(fs::symlink_status(args.Path(0))) ? 1 : 0;
}

// A record the program removes (its keys put back on the unit) is the
// program's own: in a data folder others may add files to, another user's
// file at a record's name, or a link there (another user's or the user's),
// stays, and so does what the link leads to; the user's record goes.
TEST(DataFolderFiles, OnlyTheUsersOwnRecordIsRemoved) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  Base base;
  ASSERT_FALSE(base.Path().empty());
  Base::Folder(base.Img(), 03770);
  const fs::path record = base.Img() / PutBackRecordName(Record().address);
  const fs::path elsewhere = base.Path() / "elsewhere";
  const struct {
    const char* name;
    std::function<void()> make;
    bool bRemoved;
  } cases[] = {
      {"the user's record", [&] { Base::File(record, FormatPutBackRecord(Record())); }, true},
      {"another user's file", [&] { Base::File(record, FormatPutBackRecord(Record()), kOther); }, false},
      {"another user's link",
       [&] {
         fs::create_symlink(elsewhere, record);
         EXPECT_EQ(::lchown(record.c_str(), kOther, kGroup), 0);
       },
       false},
      {"the user's link",
       [&] {
         fs::create_symlink(elsewhere, record);
         EXPECT_EQ(::lchown(record.c_str(), kUser, kGroup), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Base::File(elsewhere, FormatPutBackRecord(Record()));
    fs::remove(record);
    c.make();
    EXPECT_EQ(testsupport::AsUser(kUser, kGroup, RemoveTheRecord, {record}), c.bRemoved ? 0 : 1);
    EXPECT_EQ(ReadFile(elsewhere), FormatPutBackRecord(Record()));
  }
}

// The unit's record read (args: the record's file) with another user's
// record put at its name right after the walk found none there: 1 when it
// is read.
ODM_ACT(ReadARecordPutThereAfterTheWalk) {
  const fs::path record = args.Path(0);
  platform::SetOwnWayHook([&](const fs::path& entry) {
    if (!entry.empty()) return;
    platform::SetOwnWayHook({});
    testsupport::AsRoot([&] {
      WriteFile(record, FormatPutBackRecord(Record()));
      static_cast<void>(::chown(record.c_str(), kOther, kGroup) == 0 && ::chmod(record.c_str(), 0644) == 0);
    });
  });
  return ReadPutBackRecordOf(platform::GetDataFolder(), Record().address) ? 1 : 0;
}

// In a data folder others may add files to, another user's record put at
// a record's name right after the walk found none there is judged on what
// was opened: not read.
TEST(DataFolderFiles, AnotherUsersFilePutThereAfterTheWalkIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  Base base;
  ASSERT_FALSE(base.Path().empty());
  Base::Folder(base.Img(), 03770);
  const fs::path record = base.Img() / PutBackRecordName(Record().address);
  const int nRead = testsupport::AsUserKeepingRoot(kUser, kGroup, ReadARecordPutThereAfterTheWalk, {record});
  EXPECT_TRUE(fs::exists(record)) << "not put there";
  EXPECT_EQ(nRead, 0);
}

// Another user (args: a record's file, a private file of the user's that
// holds a record of that user's choosing) keeps putting at the record's
// name a file of their own and a link to the private file, swapping the two
// as fast as they can.
ODM_ACT(SwapAFileAndALinkIn) {
  const fs::path target = args.Path(0);
  const fs::path file = target.parent_path() / ".mine";
  const fs::path link = target.parent_path() / ".link";
  for (;;) {
    WriteFile(file, "not a record\n");
    ::rename(file.c_str(), target.c_str());
    ::symlink(args.Path(1).c_str(), link.c_str());
    ::rename(link.c_str(), target.c_str());
  }
}

// The unit's record read again and again: how many times it was read (up
// to 100).
ODM_ACT(ReadTheRecordAgainAndAgain) {
  int n = 0;
  for (int i = 0; i < 20000 && n < 100; ++i) {
    if (ReadPutBackRecordOf(platform::GetDataFolder(), Record().address)) ++n;
  }
  return n;
}

// Another user who may add files to the data folder (a group's, setgid and
// sticky) keeps putting, at a record's name, a file of their own and a link
// to a private file of the user's that holds a record of that user's
// choosing, swapping the two as fast as they can: however the reads fall,
// the private file is never read as the record.
TEST(DataFolderFiles, ALinkSwappedInAtARecordsNameIsNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  Base base;
  ASSERT_FALSE(base.Path().empty());
  Base::Folder(base.Img(), 03770);
  const std::string name = PutBackRecordName(Record().address);
  Base::Folder(base.Path() / "private");
  Base::File(base.Path() / "private" / name, FormatPutBackRecord(Record()));

  const testsupport::ActProcess swapper(testsupport::User(kOther, kGroup), SwapAFileAndALinkIn,
                                        {base.Img() / name, base.Path() / "private" / name});
  const int nFollowed = testsupport::AsUser(kUser, kGroup, ReadTheRecordAgainAndAgain);
  EXPECT_EQ(nFollowed, 0);
}

// ---------------------------------------------------------------------------
// Another user and the files the program makes

// Whether this process may open the entry at path for writing: a socket
// by connecting to it (refused for want of a listener: it might have), a
// file by opening it.
bool MayOpenForWriting(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISSOCK(st.st_mode)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool bConnected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const bool bLetIn = bConnected || errno == ECONNREFUSED;
    ::close(fd);
    return bLetIn;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Another user watching folders (args: the folders, then the name of the
// file he was given, which he may write and does not count): the moment
// he hears of a name (made, renamed there, its permissions or content
// changed), he opens it for writing. He says he watches ('W' on the
// report), and stops once the test closes his commands: how many times he
// opened a name, and which (said, one a line).
ODM_ACT(OpenEveryNewName) {
  const int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (in < 0) return 254;
  std::map<int, fs::path> folders;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    const int wd = ::inotify_add_watch(in, args.Path(i).c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY);
    if (wd < 0) return 254;
    folders[wd] = args.Path(i);
  }
  const std::string given = args.Text(args.size() - 1);
  if (!platform::WriteAllBytes(testsupport::kActReportFd, "W")) return 254;
  int nOpened = 0;
  alignas(struct inotify_event) char buffer[64 * 1024];
  for (;;) {
    pollfd polled[2] = {{in, POLLIN, 0}, {testsupport::kActCommandFd, POLLIN, 0}};
    if (::poll(polled, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 254;
    }
    // What was heard before the stop is taken first.
    if ((polled[0].revents & POLLIN) != 0) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      for (ssize_t at = 0; n > 0 && at < n;) {
        const auto* pEvent = reinterpret_cast<const struct inotify_event*>(buffer + at);
        at += ssize_t(sizeof(struct inotify_event) + pEvent->len);
        if (pEvent->len == 0 || pEvent->name == given) continue;
        if (MayOpenForWriting(folders[pEvent->wd] / pEvent->name)) {
          ++nOpened;
          testsupport::Say(std::string(pEvent->name) + "\n");
        }
      }
      continue;
    }
    if (polled[1].revents != 0) break;
  }
  return std::min(nOpened, 253);
}

// The other user of the tests (kOther, in the team's group), watching
// folders while the test goes on (OpenEveryNewName).
class Watcher {
 public:
  Watcher(const std::vector<fs::path>& folders, const std::string& given) {
    std::vector<std::string> texts;
    for (const fs::path& folder : folders) texts.push_back(folder.string());
    texts.push_back(given);
    m_act = testsupport::StartAct(testsupport::User(kOther, kTeam), OpenEveryNewName,
                                  testsupport::ActArgs(std::move(texts)), testsupport::ActStart::kCommanded);
    m_bWatching = m_act.pid > 0 && Read(2) == "RW";
  }
  ~Watcher() {
    if (m_act.nCommand >= 0) ::close(m_act.nCommand);
    if (m_act.nReport >= 0) ::close(m_act.nReport);
    if (m_act.pid > 0) {
      ::kill(m_act.pid, SIGKILL);
      while (::waitpid(m_act.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  bool Watching() const { return m_bWatching; }

  // Stops him once he has taken all he heard: how many times he opened a
  // name (-1: he did not say), and *pNames which.
  int Stop(std::string* pNames) {
    ::close(m_act.nCommand);
    m_act.nCommand = -1;
    const std::string end = Read(5);
    if (end.size() != 5 || end[0] != 'E') return -1;
    std::int32_t nOpened = 0;
    std::memcpy(&nOpened, end.data() + 1, sizeof nOpened);
    *pNames = Read(std::size_t(-1));
    return nOpened;
  }

 private:
  // Up to nBytes of his report (all of it to its end), waiting at most two
  // minutes for each part.
  std::string Read(std::size_t nBytes) {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < nBytes) {
      pollfd polled{m_act.nReport, POLLIN, 0};
      const int nReady = ::poll(&polled, 1, 120'000);
      if (nReady < 0 && errno == EINTR) continue;
      if (nReady <= 0) break;
      const ssize_t n = ::read(m_act.nReport, buffer, std::min(sizeof buffer, nBytes - bytes.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, std::size_t(n));
    }
    return bytes;
  }

  testsupport::StartedAct m_act;
  bool m_bWatching = false;
};

// How the user gives another user the file the program is to replace.
enum class Given {
  kReadable,      // others may read it (0644)
  kAnyoneWrites,  // anyone may write it (0666)
  kNamedWrites,   // its access list lets him write it (u:4242:rw-)
};

// Makes the file at path the user's (as the user's process, umask 022),
// in the state given.
bool GiveTheFile(const fs::path& path, Given given) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool bWritten = platform::WriteAllBytes(fd, "before\n");
  ::close(fd);
  switch (given) {
    case Given::kReadable: return bWritten && ::chmod(path.c_str(), 0644) == 0;
    case Given::kAnyoneWrites: return bWritten && ::chmod(path.c_str(), 0666) == 0;
    case Given::kNamedWrites:
      return bWritten && testsupport::SetAccessList(path, "u::rw-,u:4242:rw-,g::r--,m::rw-,o::r--") == 0;
  }
  return false;
}

// args: the writer's place in Writers(), the data folder, the url the
// download fetches, the user and group databases, how the file is given
// (Given), how many times, the runtime folder. The user's process (umask
// 022) gives the other user the file, then has the program replace it, that
// many times; the running program's line is replaced by a start that then
// ends. How many replaces succeeded.
ODM_ACT(ReplaceAGivenFileAgainAndAgain) {
  std::unique_ptr<platform::IWebClient> client = platform::MakeCurlWebClient({});
  platform::Layers layers;
  layers.web = client.get();
  platform::ScopedLayers scoped(layers);
  platform::SetAccountFilesForTests(args.Path(3), args.Path(4));
  ::umask(022);
  const Writer w = Writers()[std::size_t(args.Number(0))];
  const fs::path img = args.Path(1);
  int nReplaced = 0;
  for (long long i = 0; i < args.Number(6); ++i) {
    if (!GiveTheFile(img / w.file, args.Enum<Given>(5))) return 254;
    if (w.file == "OrvalisDeviceManager.running") {
      platform::InstanceLock start(args.Path(7), platform::GetDataFolder());
      if (start.Acquire() == platform::InstanceLock::Result::First && start.NamedInDataFolder()) ++nReplaced;
    } else if (w.write(img, args.Text(2))) {
      ++nReplaced;
    }
  }
  return std::min<int>(nReplaced, 253);
}

// A file the program writes is the user's alone from the moment it exists,
// and only permissions judged safe are ever put on it: another user who
// watches the data folder (and the runtime folder of the start) and opens
// every new name there for writing the moment he hears of it never opens
// one while the program replaces, again and again, a file of the user's
// that he may write (anyone may, or its access list names him) with each
// of its writers: a record, an archive, a download, the running program's
// line (with the start's lock and socket); the settings file, which is not
// replaced when others may write it, over one he may read.
TEST(DataFolderFiles, AnotherUserNeverOpensANewFileWhileTheProgramReplacesOneHeMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr int kTimes = 25;
  const std::vector<Writer> writers = Writers();
  for (std::size_t i = 0; i < writers.size(); ++i) {
    const Writer& w = writers[i];
    const bool bSettings = w.file == "OrvalisDeviceManager.ovmgrconf";
    for (const Given given : {Given::kAnyoneWrites, Given::kNamedWrites, Given::kReadable}) {
      if (bSettings != (given == Given::kReadable)) continue;
      SCOPED_TRACE(std::string(w.name) + ", given " + std::to_string(int(given)));
      Base base;
      ASSERT_FALSE(base.Path().empty());
      if (testsupport::SetAccessList(base.Path(), "u::rwx,g::--x,o::--x") == ENOTSUP) {
        GTEST_SKIP() << "the file system of " << base.Path() << " keeps no access lists";
      }
      const Accounts accounts = WriteAccounts(base.Path());
      // Folders he may watch: the data folder, and a runtime folder that
      // nobody else may write.
      Base::Folder(base.Img(), 0755);
      const fs::path run = base.Path() / "run";
      Base::Folder(run, 0755);
      testsupport::TestServer server(base.Path() / "served-files");
      fs::create_directories(base.Path() / "served-files");
      WriteFile(base.Path() / "served-files" / "file", "served");

      Watcher other({base.Img(), run}, w.file);
      ASSERT_TRUE(other.Watching());
      const int nReplaced =
          testsupport::AsUser(kUser, kGroup, ReplaceAGivenFileAgainAndAgain,
                              {i, base.Img(), server.Url("file"), accounts.passwd, accounts.group, given, kTimes, run});
      EXPECT_EQ(nReplaced, kTimes);
      std::string opened;
      EXPECT_EQ(other.Stop(&opened), 0) << opened;
    }
  }
}

// args: paths. How many of them this process may open for writing
// (MayOpenForWriting), and which (said, one a line).
ODM_ACT(CountWhatMayBeOpened) {
  int n = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!MayOpenForWriting(args.Path(i))) continue;
    ++n;
    testsupport::Say(args.Text(i) + "\n");
  }
  return n;
}

// args: the runtime folder. The user's start, as the user (the sweep runs
// it as root: its ids are taken here), under umask 000, which takes nothing
// from what it makes.
ODM_ACT(StartAsTheUser) {
  if (::setgroups(0, nullptr) != 0 || ::setresgid(kGroup, kGroup, kGroup) != 0 ||
      ::setresuid(kUser, kUser, kUser) != 0) {
    return 254;
  }
  ::umask(0);
  platform::InstanceLock start(args.Path(0), platform::GetDataFolder());
  return start.Acquire() == platform::InstanceLock::Result::First ? 0 : 1;
}

// At no moment of a start may another user open what it makes: killed at
// each of its steps in turn (each system call), the start leaves its
// locks, its socket and the running program's line, and the temporary
// file of that line, as they were at that moment, and the other user
// (who may pass both folders, and may write the line the new one
// replaces) can open none of them for writing, nor connect to the socket.
TEST(DataFolderFiles, NothingAStartMakesMayBeOpenedByAnotherUserAtAnyMoment) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  Base base;
  ASSERT_FALSE(base.Path().empty());
  Base::Folder(base.Img(), 0755);
  const fs::path run = base.Path() / "run";
  Base::Folder(run, 0755);
  const fs::path line = base.Img() / "OrvalisDeviceManager.running";
  ino_t given = 0;
  const auto giveTheLine = [&] {
    for (const fs::path& folder : {base.Img(), run}) {
      for (const std::string& name : NamesIn(folder)) fs::remove(folder / name);
    }
    Base::File(line, "/nowhere\n");
    ASSERT_EQ(::chmod(line.c_str(), 0666), 0);
    struct stat st {};
    ASSERT_EQ(::stat(line.c_str(), &st), 0);
    given = st.st_ino;
  };
  giveTheLine();
  int nProbed = 0;
  const testsupport::KillSweep sweep = testsupport::KillAtEveryStep(StartAsTheUser, {run}, [&] {
    // Whatever stands in either folder but the line he was given.
    std::vector<std::string> paths;
    for (const fs::path& folder : {base.Img(), run}) {
      for (const std::string& name : NamesIn(folder)) {
        struct stat st {};
        if (folder / name == line && ::lstat(line.c_str(), &st) == 0 && st.st_ino == given) continue;
        paths.push_back((folder / name).string());
      }
    }
    if (!paths.empty()) {
      ++nProbed;
      std::string opened;
      EXPECT_EQ(testsupport::AsUser(kOther, kTeam, CountWhatMayBeOpened, testsupport::ActArgs(paths), &opened), 0)
          << opened;
    }
    giveTheLine();
  });
  if (!sweep.bTraced) GTEST_SKIP() << sweep.strProblem;
  // Among the moments: the socket bound, the line's temporary file made
  // and renamed into place.
  EXPECT_EQ(sweep.calls.count("bind"), 1u);
  EXPECT_GT(sweep.calls.count("renameat") + sweep.calls.count("renameat2") + sweep.calls.count("rename"), 0u);
  EXPECT_GT(nProbed, 10);
}

}  // namespace
