// The check of a downloaded update file of the program: its content must be
// of the format its name announces.
#include <gtest/gtest.h>

#include <string>

#include "app/UpdateFileCheck.h"
#include "support/PackageBuilder.h"
#include "support/TempDataFolder.h"

namespace {

std::string Le32(std::uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// A Windows executable's first bytes: "MZ", the PE header's offset at 0x3C.
std::string WindowsExecutable() {
  std::string bytes(0x80, '\0');
  bytes.replace(0, 2, "MZ");
  bytes.replace(0x3C, 4, Le32(0x40));
  bytes.replace(0x40, 4, std::string("PE\0\0", 4));
  return bytes;
}

TEST(UpdateFileCheck, TheContentIsOfTheFormatTheNameAnnounces) {
  const std::string tarGz = testsupport::MakeTarGz("OrvalisDeviceManager-2.0/odm", testsupport::PatternBytes(50000));
  std::string corrupt = tarGz;
  corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x5A);
  std::string badLength = tarGz;
  badLength[badLength.size() - 1] = char(badLength.back() ^ 1);  // the length in the gzip trailer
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
      {"a page", "odm-2.0.tar.gz", page, false},
      {"cut short", "odm-2.0.tar.gz", tarGz.substr(0, tarGz.size() / 2), false},
      {"its digest wrong", "odm-2.0.tar.gz", corrupt, false},
      {"its length wrong", "odm-2.0.tar.gz", badLength, false},
      {"gzip of a page", "odm-2.0.tar.gz", testsupport::GzipBytes(page), false},
      {"a zip archive", "odm-2.0.zip", zip, true},
      {"a zip without its end", "odm-2.0.zip", zip.substr(0, 50), false},
      {"a Debian package", "odm_2.0_amd64.deb", "!<arch>\ndebian-binary   1700000000  0     0     100644  4", true},
      {"an ar archive of something else", "odm_2.0_amd64.deb", "!<arch>\nREADME          ", false},
      {"an AppImage", "odm-2.0.AppImage", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(100, '\0'), true},
      {"a page for an AppImage", "odm-2.0.AppImage", page, false},
      {"a Windows executable", "Setup-2.0.exe", WindowsExecutable(), true},
      {"MZ alone", "Setup-2.0.exe", "MZ" + std::string(200, '\0'), false},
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

}  // namespace
