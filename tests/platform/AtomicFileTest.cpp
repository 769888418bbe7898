// Replacing files whole, and the temporary files a killed writer leaves:
// their names are the program's own and nothing else is ever removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "support/Acts.h"
#include "support/TempDataFolder.h"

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
    names.insert(path.filename());
  }
  EXPECT_EQ(names.size(), 50u) << "every temporary file is new";

  struct Case {
    const char* name;
    bool bTemporary;
  } cases[] = {
      {".OrvalisDeviceManager.ovmgrconf.tmp-a1B2c3", true},
      {".x.tmp-000000", true},
      {"OrvalisDeviceManager.ovmgrconf", false},
      {"Quessa.ovmgrarch", false},
      {".Quessa.ovmgrarch.tmp-abc", false},       // suffix too short
      {".Quessa.ovmgrarch.tmp-abcdefg", false},   // too long
      {".Quessa.ovmgrarch.tmp-abc/de", false},
      {".Quessa.ovmgrarch.tmp-abc.de", false},
      {"Quessa.ovmgrarch.tmp-abcdef", false},     // not hidden: a file of the user's
      {"..tmp-abcdef", false},
      {".tmp-abcdef", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsTemporaryFileName(c.name), c.bTemporary) << c.name;
}

TEST(AtomicFile, LeftoversOfTheWritersAreRemovedAndNothingElse) {
  TempDataFolder data;
  const auto updates = platform::EnsureAppUpdateFolder().path();
  ASSERT_EQ(updates, data.Path() / "Updates");
  for (const char* name : {".OrvalisDeviceManager.ovmgrconf.tmp-q7Rt2x", ".Quessa.ovmgrarch.tmp-000aaa"}) {
    WriteFile(data.File(name), "half");
  }
  WriteFile(updates / ".OrvalisDeviceManager-1.5.tar.gz.tmp-Zz9Zz9", "half");
  const std::set<std::string> kept = {"OrvalisDeviceManager.ovmgrconf", "Quessa.ovmgrarch", "Quessa.img",
                                      "notes.tmp-abcdef", "Updates"};
  for (const std::string& name : kept) {
    if (name != "Updates") WriteFile(data.File(name), "kept");
  }
  // A folder and a link with a temporary file's name are not the writers'.
  std::filesystem::create_directories(data.File(".folder.tmp-abcdef"));
  std::filesystem::create_symlink(data.File("Quessa.img"), data.File(".link.tmp-abcdef"));

  EXPECT_EQ(platform::RemoveLeftoverTemporaryFiles(), 3);
  std::set<std::string> expected = kept;
  expected.insert(".folder.tmp-abcdef");
  expected.insert(".link.tmp-abcdef");
  EXPECT_EQ(FilesIn(data.Path()), expected);
  EXPECT_TRUE(FilesIn(updates).empty());
  EXPECT_EQ(ReadFile(data.File("Quessa.img")), "kept");
}

}  // namespace
