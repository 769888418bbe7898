// The check of a downloaded update file of the program: its content must be
// of the format its name announces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "app/UpdateFileCheck.h"
#include "support/PackageBuilder.h"
#include "support/TempDataFolder.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;

std::string Le32(std::uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// A Windows executable's first bytes: "MZ", the PE header's offset at 0x3C.
std::string WindowsExecutable(std::uint32_t nPeOffset = 0x40) {
  std::string bytes(0x80, '\0');
  bytes.replace(0, 2, "MZ");
  bytes.replace(0x3C, 4, Le32(nPeOffset));
  bytes.replace(0x40, 4, std::string("PE\0\0", 4));
  return bytes;
}

// A Windows executable whose PE header follows a DOS stub that ends at
// nPeOffset, as linkers write them with a long stub.
std::string WindowsExecutableAfterStub(std::uint32_t nPeOffset) {
  std::string bytes = WindowsExecutable(nPeOffset);
  bytes.replace(0x40, 4, "stub");
  bytes.resize(nPeOffset, 'S');
  return bytes + std::string("PE\0\0", 4) + std::string(0x100, '\0');
}

// A tar whose header checksum is the sum of its bytes read as signed numbers,
// as some tars wrote it: the name holds bytes above 0x7F, so that the two
// sums differ.
std::string TarWithSignedChecksum() {
  std::string tar = testsupport::MakeTar("odm-2.0/pr\xC3\xB6gramm", "the program");
  long nSum = 0;
  for (std::size_t i = 0; i < 512; ++i) nSum += (i >= 148 && i < 156) ? ' ' : static_cast<signed char>(tar[i]);
  char field[8];
  std::snprintf(field, sizeof field, "%06lo", nSum);
  tar.replace(148, 6, field, 6);
  return tar;
}

// Raw deflate of bytes, ended by a full flush: whole bytes, no final block.
std::string RawDeflate(const std::string& bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string in = bytes;
  std::string out(deflateBound(&stream, uLong(in.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(in.data());
  stream.avail_in = uInt(in.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FULL_FLUSH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A stored deflate block of data, at a byte boundary.
std::string StoredBlock(std::string_view data, bool bFinal) {
  const auto n = std::uint16_t(data.size());
  std::string block = {char(bFinal ? 1 : 0), char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char((~n >> 8) & 0xFF)};
  return block + std::string(data);
}

// A gzip member around a raw deflate stream of content.
std::string GzipMember(const std::string& raw, const std::string& content) {
  const std::string header("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size()));
  return header + raw + Le32(std::uint32_t(crc)) + Le32(std::uint32_t(content.size()));
}

// A gzip'd tar whose first 64 KiB unpack to exactly 64 KiB, ending at a
// stored block's end: a reader of 64 KiB blocks uses up its input and fills
// its output in the same call, with nothing left inside the stream.
std::string TarGzWithBlockCoincidence() {
  const std::string tar = testsupport::MakeTar("odm-2.0/odm", std::string(100000, '\0'));
  for (std::size_t n = 600; n < 5000; ++n) {
    const std::string head = RawDeflate(tar.substr(0, n));
    const std::size_t nSpare = n - head.size() - 10;  // what stored block headers take up to the boundary
    if (n < head.size() + 10 + 5 || nSpare % 5 != 0) continue;
    const std::size_t nBlocks = nSpare / 5;
    std::string raw = head;
    for (std::size_t i = 0, at = n; i < nBlocks; ++i) {
      const std::size_t nLength = (kBlock - at) / (nBlocks - i);
      raw += StoredBlock(std::string_view(tar).substr(at, nLength), false);
      at += nLength;
    }
    EXPECT_EQ(10 + raw.size(), kBlock) << "the boundary lies at the end of a stored block";
    raw += StoredBlock(std::string_view(tar).substr(kBlock), true);
    return GzipMember(raw, tar);
  }
  ADD_FAILURE() << "no length of the head fits";
  return {};
}

TEST(UpdateFileCheck, TheContentIsOfTheFormatTheNameAnnounces) {
  const std::string tarGz = testsupport::MakeTarGz("OrvalisDeviceManager-2.0/odm", testsupport::PatternBytes(50000));
  std::string corrupt = tarGz;
  corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x5A);
  std::string badLength = tarGz;
  badLength[badLength.size() - 1] = char(badLength.back() ^ 1);  // the length in the gzip trailer
  std::string badHeader = testsupport::MakeTar("odm-2.0/odm", "the program");
  badHeader[3] = char(badHeader[3] ^ 1);  // the name no longer sums to the checksum
  std::string signedWrong = TarWithSignedChecksum();
  signedWrong[20] = char(signedWrong[20] ^ 1);
  const std::string tar = testsupport::MakeTar("odm-2.0/odm", testsupport::PatternBytes(30000, 3));
  const std::string twoMembers = testsupport::GzipBytes(tar.substr(0, 700)) + testsupport::GzipBytes(tar.substr(700));
  const std::string page = "<!DOCTYPE html>\n<html><body>Sign in</body></html>\n";
  const std::string zip = std::string("PK\x03\x04", 4) + std::string(100, 'z') + std::string("PK\x05\x06", 4) +
                          std::string(18, '\0');
  const struct {
    const char* name;
    const char* file;
    std::string bytes;
    bool bTaken;
  } cases[] = {
      {"a gzip'd tar", "odm-2.0.tar.gz", tarGz, true},
      {"the other name of one", "odm-2.0.TGZ", tarGz, true},
      {"one of many 64 KiB blocks", "odm-2.0.tar.gz",
       testsupport::MakeTarGz("odm-2.0/odm", testsupport::PatternBytes(5 * kBlock + 123, 2)), true},
      {"its first input block ending where its output block ends", "odm-2.0.tar.gz", TarGzWithBlockCoincidence(),
       true},
      {"in two gzip members", "odm-2.0.tar.gz", twoMembers, true},
      {"followed by bytes that are no gzip member", "odm-2.0.tar.gz", tarGz + std::string(10, '\0') + "x", true},
      {"its second member cut short", "odm-2.0.tar.gz", twoMembers.substr(0, twoMembers.size() - 20), false},
      {"a page", "odm-2.0.tar.gz", page, false},
      {"cut short", "odm-2.0.tar.gz", tarGz.substr(0, tarGz.size() / 2), false},
      {"its digest wrong", "odm-2.0.tar.gz", corrupt, false},
      {"its length wrong", "odm-2.0.tar.gz", badLength, false},
      {"gzip of a page", "odm-2.0.tar.gz", testsupport::GzipBytes(page), false},
      {"a tar header whose checksum is wrong", "odm-2.0.tar.gz", testsupport::GzipBytes(badHeader), false},
      {"a tar header summed as signed bytes", "odm-2.0.tar.gz", testsupport::GzipBytes(TarWithSignedChecksum()), true},
      {"a tar header summed as unsigned bytes", "odm-2.0.tar.gz",
       testsupport::MakeTarGz("odm-2.0/pr\xC3\xB6gramm", "the program"), true},
      {"a name summed as signed bytes, its sum wrong", "odm-2.0.tar.gz", testsupport::GzipBytes(signedWrong), false},
      {"a zip archive", "odm-2.0.zip", zip, true},
      {"a zip without its end", "odm-2.0.zip", zip.substr(0, 50), false},
      {"a Debian package", "odm_2.0_amd64.deb", "!<arch>\ndebian-binary   1700000000  0     0     100644  4", true},
      {"an ar archive of something else", "odm_2.0_amd64.deb", "!<arch>\nREADME          ", false},
      {"an AppImage", "odm-2.0.AppImage", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(100, '\0'), true},
      {"a page for an AppImage", "odm-2.0.AppImage", page, false},
      {"a Windows executable", "Setup-2.0.exe", WindowsExecutable(), true},
      {"MZ alone", "Setup-2.0.exe", "MZ" + std::string(200, '\0'), false},
      {"a PE offset that wraps", "Setup-2.0.exe", WindowsExecutable(0xFFFFFFFC), false},
      {"a PE offset beyond the file", "Setup-2.0.exe", WindowsExecutable(0x7E), false},
      {"a PE header past 4 KiB", "Setup-2.0.exe", WindowsExecutableAfterStub(0x1200), true},
      {"a PE header past 64 KiB", "Setup-2.0.exe", WindowsExecutableAfterStub(0x10008), true},
      {"a PE header's offset past the file's end", "Setup-2.0.exe",
       WindowsExecutableAfterStub(0x1200).substr(0, 0x1202), false},
      {"a Windows Installer package", "Setup-2.0.msi", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "x", true},
      {"a page for a Windows Installer package", "Setup-2.0.msi", page, false},
      {"a name of no known format", "odm-2.0.bin", page, true},
  };
  testsupport::TempDataFolder folder;
  for (const auto& c : cases) {
    const std::filesystem::path file = folder.File("body");
    testsupport::WriteFile(file, c.bytes);
    EXPECT_EQ(IsUpdateFileOfItsFormat(file, c.file), c.bTaken) << c.name;
  }
}

// What is no plain file is no update file, whatever its name.
TEST(UpdateFileCheck, NothingOrAFolderIsNoUpdateFile) {
  testsupport::TempDataFolder folder;
  EXPECT_FALSE(IsUpdateFileOfItsFormat(folder.File("missing"), "odm.tar.gz"));
  EXPECT_FALSE(IsUpdateFileOfItsFormat(folder.Path(), "odm.tar.gz"));
}

// The check asks for a cancel between the blocks it unpacks; the count of
// asks tells how far it read.
class CountedAsks {
 public:
  explicit CountedAsks(int nCancelAt = 0) : m_nCancelAt(nCancelAt) {}
  std::function<bool()> Ask() {
    return [this] { return ++m_nAsked == m_nCancelAt; };
  }
  int Asked() const { return m_nAsked; }

 private:
  int m_nCancelAt;
  int m_nAsked = 0;
};

// A gzip stream that unpacks to much but not to a tar is refused as soon as
// its first 512 bytes are out, not once it is unpacked.
TEST(UpdateFileCheck, AnUnpackWithoutATarHeaderIsRefusedAtOnce) {
  testsupport::TempDataFolder folder;
  std::string body;
  const std::string member = testsupport::GzipBytes(std::string(std::size_t(1) << 20, 'A'));
  for (int i = 0; i < 64; ++i) body += member;
  testsupport::WriteFile(folder.File("body"), body);
  CountedAsks asks;
  EXPECT_FALSE(IsUpdateFileOfItsFormat(folder.File("body"), "odm.tar.gz", asks.Ask()));
  EXPECT_LE(asks.Asked(), 3) << "read no further than its first blocks";
}

// A gzip'd tar that unpacks to more than the bound is refused once it has
// passed it.
TEST(UpdateFileCheck, AnUnpackBeyondTheBoundIsRefused) {
  constexpr std::size_t kMember = std::size_t(1) << 20;
  const std::string zeros = testsupport::GzipBytes(std::string(kMember, '\0'));
  std::string body = testsupport::GzipBytes(testsupport::MakeTar("odm-2.0/odm", std::string(kMember - 1536, '\0')));
  const std::size_t nMembers = kMaxUnpackedUpdateBytes / kMember + 1;
  for (std::size_t i = 1; i < nMembers; ++i) body += zeros;
  testsupport::TempDataFolder folder;
  testsupport::WriteFile(folder.File("body"), body);
  CountedAsks asks;
  EXPECT_FALSE(IsUpdateFileOfItsFormat(folder.File("body"), "odm.tar.gz", asks.Ask()));
  // One ask per 64 KiB unpacked, and a few per block of the file read: far
  // fewer than unpacking on to the end would take.
  EXPECT_LE(std::uint64_t(asks.Asked()), kMaxUnpackedUpdateBytes / kBlock + 512) << "read no further than the bound";
}

// A cancel ends the check of a whole, valid file at the block it comes at,
// refusing it.
TEST(UpdateFileCheck, ACancelEndsTheCheckAtOnce) {
  testsupport::TempDataFolder folder;
  testsupport::WriteFile(folder.File("body"), testsupport::MakeTarGz("odm-2.0/odm", std::string(8 << 20, '\0')));
  CountedAsks whole;
  ASSERT_TRUE(IsUpdateFileOfItsFormat(folder.File("body"), "odm.tar.gz", whole.Ask()));
  ASSERT_GT(whole.Asked(), 100);
  CountedAsks cancelled(3);
  EXPECT_FALSE(IsUpdateFileOfItsFormat(folder.File("body"), "odm.tar.gz", cancelled.Ask()));
  EXPECT_EQ(cancelled.Asked(), 3);
}

}  // namespace
