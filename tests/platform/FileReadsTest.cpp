// The reads of files the user chooses or the program reads back: plain
// files only, and nothing else in a file's place ever keeps a read waiting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/FileReads.h"
#include "support/Fifo.h"
#include "support/TempDataFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReturnsWithin;
using testsupport::TempDataFolder;
using testsupport::WriteFile;

struct Read {
  bool bRead = false;
  std::string bytes;
  std::int64_t nSize = -2;
};

Read ReadWhole(const fs::path& file) {
  Read read;
  read.bRead = platform::RealFileReads()->ReadFile(
      file,
      [&](const std::uint8_t* pData, std::size_t nLength) { read.bytes.append(reinterpret_cast<const char*>(pData), nLength); },
      &read.nSize);
  return read;
}

TEST(FileReads, OnlyPlainFilesAreRead) {
  TempDataFolder data;
  WriteFile(data.File("package.img"), "firmware bytes");
  ASSERT_TRUE(testsupport::MakeFifo(data.File("fifo.img")));
  fs::create_directory(data.File("folder.img"));
  fs::create_symlink(data.File("package.img"), data.File("link.img"));
  fs::create_symlink(data.File("fifo.img"), data.File("link-to-fifo.img"));

  const struct {
    const char* name;
    bool bPlain;
    platform::OpenFailure failure;
  } cases[] = {
      {"package.img", true, platform::OpenFailure::kNone},
      {"link.img", true, platform::OpenFailure::kNone},
      {"fifo.img", false, platform::OpenFailure::kNotPlainFile},
      {"link-to-fifo.img", false, platform::OpenFailure::kNotPlainFile},
      {"folder.img", false, platform::OpenFailure::kNotPlainFile},
      {"missing.img", false, platform::OpenFailure::kCannotOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = data.File(c.name);
    Read read;
    std::int64_t nSize = -2;
    platform::OpenFailure failure = platform::OpenFailure::kNone;
    int fd = -2;
    ASSERT_TRUE(ReturnsWithin(
        [&] {
          read = ReadWhole(file);
          nSize = platform::RealFileReads()->FileSize(file);
          fd = platform::OpenPlainFile(file, &failure);
          if (fd >= 0) ::close(fd);
          platform::ForgetCachedContent(file);
        },
        data.File("fifo.img")))
        << "a read waits on what is in the file's place";
    EXPECT_EQ(read.bRead, c.bPlain);
    EXPECT_EQ(read.bytes, c.bPlain ? "firmware bytes" : "");
    EXPECT_EQ(read.nSize, c.bPlain ? 14 : -1);
    EXPECT_EQ(nSize, c.bPlain ? 14 : -1);
    EXPECT_EQ(fd >= 0, c.bPlain);
    EXPECT_EQ(failure, c.failure);
  }
  // A device is refused alike, and never opened.
  EXPECT_EQ(platform::RealFileReads()->FileSize("/dev/null"), -1);
  EXPECT_FALSE(ReadWhole("/dev/zero").bRead);
}

// The size a read gives is that of the file it read, taken from the open
// file: a file put in its place meanwhile does not answer for it.
TEST(FileReads, TheSizeIsThatOfTheFileRead) {
  TempDataFolder data;
  const fs::path file = data.File("card.bin");
  WriteFile(file, std::string(3000, 'a'));
  WriteFile(data.File("other.bin"), std::string(5, 'b'));
  std::int64_t nSize = -2;
  std::size_t nBytes = 0;
  ASSERT_TRUE(platform::RealFileReads()->ReadFile(
      file,
      [&](const std::uint8_t*, std::size_t nLength) {
        if (nBytes == 0) fs::rename(data.File("other.bin"), file);
        nBytes += nLength;
      },
      &nSize));
  EXPECT_EQ(nBytes, 3000u);
  EXPECT_EQ(nSize, 3000);
  EXPECT_EQ(fs::file_size(file), 5u);
}

}  // namespace
