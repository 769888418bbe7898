// The version list of the application's own update: what it offers.
#include <gtest/gtest.h>

#include "app/AppUpdateCheck.h"

namespace {

// The rows assume a running version of 1.4.0. A list without a usable line for our key leaves that
// version in the entry, so nothing looks newer, while a matching line with an unreadable version
// gives 0.0.0.
TEST(AppUpdateCheck, VersionListTable) {
  struct Case {
    const char* name;
    const char* list;
    bool bFound;
    // The build comes from a separate line with the same key. It counts when it stands before the
    // version line or directly after it; another key in between ends the search, so v1.4, Other, 5
    // stays at build 0.
    int nMajor, nMinor, nBuild;
    const char* file;
    // An offer needs both a newer version and a plain file name: 2.0.0 with bin/a.bin, or with no
    // name at all, is found but not offered.
    bool bOffer;
  } cases[] = {
      {"newer by build", "OrvalisDeviceManagerForWindows:v1.4:setup.bin\nOrvalisDeviceManagerForWindows:1\n", true, 1, 4,
       1, "setup.bin", true},
      {"same version", "OrvalisDeviceManagerForWindows:v1.4:setup.bin\n", true, 1, 4, 0, "setup.bin", false},
      {"older", "OrvalisDeviceManagerForWindows:v1.3:old.bin\nOrvalisDeviceManagerForWindows:9\n", true, 1, 3, 9,
       "old.bin", false},
      {"newer minor", "OrvalisDeviceManagerForWindows : v1.12 : odm-1.12.tar.gz \r\n", true, 1, 12, 0,
       "odm-1.12.tar.gz", true},
      {"newer major, CR LF and blanks", "  OrvalisDeviceManagerForWindows\t:\tv2.0\t:\ta.bin\r\n", true, 2, 0, 0,
       "a.bin", true},
      {"second version line ends the search",
       "OrvalisDeviceManagerForWindows:v2.0:a.bin\nOrvalisDeviceManagerForWindows:v3.0:b.bin\n", true, 2, 0, 0, "a.bin",
       true},
      {"build line before the version line counts",
       "OrvalisDeviceManagerForWindows:3\nOther:x\nOrvalisDeviceManagerForWindows:v1.4:s.bin\n", true, 1, 4, 3, "s.bin",
       true},
      {"build line after another line does not count",
       "OrvalisDeviceManagerForWindows:v1.4:s.bin\nOther:x\nOrvalisDeviceManagerForWindows:5\n", true, 1, 4, 0, "s.bin",
       false},
      {"other keys around it",
       "CameraManager:v9.9:cam.bin\nHeadsetTool:7\nOrvalisDeviceManagerForWindows:v1.5:mine.bin\n", true, 1, 5, 0,
       "mine.bin", true},
      {"key in other letter case", "orvalisdevicemanagerforwindows:v9.0:x.bin\n", false, 1, 4, 0, "", false},
      {"other key only", "CameraManager:v9.9:cam.bin\n", false, 1, 4, 0, "", false},
      {"empty", "", false, 1, 4, 0, "", false},
      {"malformed: no colon", "OrvalisDeviceManagerForWindows v2.0 a.bin\n", false, 1, 4, 0, "", false},
      {"malformed: no v", "OrvalisDeviceManagerForWindows:2.0:a.bin\n", true, 0, 0, 0, "a.bin", false},
      {"malformed: no point", "OrvalisDeviceManagerForWindows:v20:a.bin\n", true, 0, 0, 0, "a.bin", false},
      {"malformed: leading colon", ":OrvalisDeviceManagerForWindows:v2.0:a.bin\n", false, 1, 4, 0, "", false},
      {"file name with a path", "OrvalisDeviceManagerForWindows:v2.0:../../.bashrc\n", true, 2, 0, 0, "../../.bashrc",
       false},
      {"file name with a folder", "OrvalisDeviceManagerForWindows:v2.0:bin/a.bin\n", true, 2, 0, 0, "bin/a.bin", false},
      {"no file name", "OrvalisDeviceManagerForWindows:v2.0: \n", true, 2, 0, 0, "", false},
      {"garbage", "\x01\x02\xff\n\n\n:::\n", false, 1, 4, 0, "", false},
  };
  for (const Case& c : cases) {
    const AppVersionEntry e = ParseVersionList(c.list);
    EXPECT_EQ(e.bVersionLineFound, c.bFound) << c.name;
    EXPECT_EQ(e.nMajor, c.nMajor) << c.name;
    EXPECT_EQ(e.nMinor, c.nMinor) << c.name;
    EXPECT_EQ(e.nBuild, c.nBuild) << c.name;
    // The parser reports the name as listed, even ../../.bashrc; turning it down is left to
    // IsOfferableUpdate, checked next.
    EXPECT_EQ(e.strInstallerFile, c.file) << c.name;
    EXPECT_EQ(IsOfferableUpdate(e), c.bOffer) << c.name;
  }
}

TEST(AppUpdateCheck, OtherKeysNeverNameTheFile) {
  // A line of another program before ours must not choose our file.
  const AppVersionEntry e =
      ParseVersionList("SomethingElse:v5.0:evil.bin\nOrvalisDeviceManagerForWindows:v1.5:good.bin\n");
  EXPECT_EQ(e.strInstallerFile, "good.bin");
  // With only a foreign line the file name must stay empty, although that line has a well-formed
  // version and file.
  const AppVersionEntry none = ParseVersionList("SomethingElse:v5.0:evil.bin\n");
  EXPECT_EQ(none.strInstallerFile, "");
  EXPECT_FALSE(IsOfferableUpdate(none));
}

// The first differing part decides, so 1.3.99 and 0.99.99 are older than 1.4.0 despite their
// larger later parts.
TEST(AppUpdateCheck, NewerThanCurrentIsOrderedByMajorMinorBuild) {
  EXPECT_TRUE(IsNewerThanCurrent(2, 0, 0));
  EXPECT_TRUE(IsNewerThanCurrent(1, 5, 0));
  EXPECT_TRUE(IsNewerThanCurrent(1, 4, 1));
  // An equal version is not newer; otherwise the program would keep offering the version already
  // running.
  EXPECT_FALSE(IsNewerThanCurrent(1, 4, 0));
  EXPECT_FALSE(IsNewerThanCurrent(1, 4, -1));
  EXPECT_FALSE(IsNewerThanCurrent(1, 3, 99));
  EXPECT_FALSE(IsNewerThanCurrent(0, 99, 99));
}

TEST(AppUpdateCheck, Addresses) {
  const std::string base = "https://updates.example.com/tolkabluetoothmanager/";
  // The base already ends in a slash, and the paths are appended to it directly.
  EXPECT_EQ(VersionListUrl(base), base + "x64/Software");
  EXPECT_EQ(InstallerUrl(base, "setup-1.5.bin"), base + "setup-1.5.bin");
  // Blank, # and ? must be percent-encoded: left as they are, # would start a fragment and ? a
  // query, cutting the file name short.
  EXPECT_EQ(InstallerUrl(base, "a b#?.bin"), base + "a%20b%23%3F.bin");
}

}  // namespace
