#pragma once
// The application's own update: reading the version list of the update
// server ("x64/Software") and deciding whether it offers a newer version.
//
// The list is text, one entry a line; the lines of this program carry the
// key "OrvalisDeviceManagerForWindows" (letter case as written):
//
//   OrvalisDeviceManagerForWindows : v1.5 : OrvalisDeviceManager-1.5.tar.gz
//   OrvalisDeviceManagerForWindows : 2
//
// The first is the version line (major.minor after a "v", then the installer
// file), the second the build line. Blanks around the fields are ignored;
// lines of other keys may stand before and between them. The search ends at
// the line after the version line (a build line there still counts), or at a
// second version line of the key; a build line before the version line
// counts as well.

#include <string>
#include <string_view>

// The key of this program's lines in the version list.
inline constexpr const char* kAppListKey = "OrvalisDeviceManagerForWindows";

// This program's version and build.
inline constexpr int kAppVersionMajor = 1;
inline constexpr int kAppVersionMinor = 4;
inline constexpr int kAppVersionBuild = 0;

// What follows major.minor when a version is named (the About box, the
// update question, for this program and for the one offered): the build
// after a point, nothing for build 0 ("1.4", "1.4.1").
std::string BuildSuffix(int nBuild);

// What the list says of this program. Without a version line the numbers are
// the program's own (so nothing is newer).
struct AppVersionEntry {
  bool bVersionLineFound = false;
  int nMajor = kAppVersionMajor;
  int nMinor = kAppVersionMinor;
  int nBuild = kAppVersionBuild;
  std::string strInstallerFile;  // from the key's version line only
};

AppVersionEntry ParseVersionList(std::string_view text);

// True when (nMajor, nMinor, nBuild) is above this program's version, in that
// order of significance.
bool IsNewerThanCurrent(int nMajor, int nMinor, int nBuild);

// The version to offer: a newer version with a plain installer file name
// (IsSafeServerFileName of text/TextUtil.h), one that may be created in the
// data folder.
// False for everything else (no version line, not newer, unusable name).
bool IsOfferableUpdate(const AppVersionEntry& entry);

// The installer's address: the server base (ending in "/") followed by the
// percent-encoded file name.
std::string InstallerUrl(const std::string& strServerBase, std::string_view file);

// The version list's address: the server base followed by "x64/Software".
std::string VersionListUrl(const std::string& strServerBase);
