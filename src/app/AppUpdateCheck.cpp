/*
 * Reads the server's version list into an AppVersionEntry, compares it with this program's own
 * version and builds the addresses to fetch from. ParseVersionList starts from the entry's
 * defaults and overwrites only what the list states. IsOfferableUpdate then judges the filled
 * entry.
 */
#include "app/AppUpdateCheck.h"

#include "device/Version.h"
#include "text/Format.h"
#include "text/TextUtil.h"

AppVersionEntry ParseVersionList(std::string_view text) {
  AppVersionEntry entry;
  std::string_view rest = text;
  while (!rest.empty()) {
    if (rest[0] == '\n') {
      rest.remove_prefix(1);
      continue;
    }
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // Without a newline end is npos, and end + 1 would wrap to 0, leaving rest unchanged and the
    // loop endless.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);

    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon != 0) {
      const std::string_view key = TrimBlanks(line.substr(0, colon));
      const std::string_view fields = line.substr(colon + 1);
      const size_t colon2 = fields.find(':');
      const bool bTwoFields = colon2 != std::string_view::npos && colon2 != 0;
      if (key == kAppListKey) {
        if (!bTwoFields) {
          // No second colon: " 2" is the build, while " v1.5 : name" goes on as a version line.
          entry.nBuild = LeadingInt(fields);
        } else if (entry.bVersionLineFound) {
          break;  // a second version line ends the search
        } else {
          entry.bVersionLineFound = true;
          std::string_view version = TrimBlanks(fields.substr(0, colon2));
          if (!version.empty()) version.remove_prefix(1);  // the "v"
          ParseVersion(version, &entry.nMajor, &entry.nMinor);
          entry.strInstallerFile = std::string(TrimBlanks(fields.substr(colon2 + 1)));
          continue;  // the next line may still hold the build
        }
      }
    }
    // Empty lines never get here, so the build line may follow them.
    if (entry.bVersionLineFound) break;
  }
  return entry;
}

std::string BuildSuffix(int nBuild) { return nBuild > 0 ? "." + IntText(nBuild) : std::string(); }

bool IsNewerThanCurrent(int nMajor, int nMinor, int nBuild) {
  // The first differing part decides: 1.3 build 9 is older than 1.4 build 0.
  if (nMajor != kAppVersionMajor) return nMajor > kAppVersionMajor;
  if (nMinor != kAppVersionMinor) return nMinor > kAppVersionMinor;
  return nBuild > kAppVersionBuild;
}

bool IsOfferableUpdate(const AppVersionEntry& entry) {
  // The flag matters: a build line alone, say 2, would already compare as newer.
  return entry.bVersionLineFound && IsNewerThanCurrent(entry.nMajor, entry.nMinor, entry.nBuild) &&
         IsSafeServerFileName(entry.strInstallerFile);
}

std::string InstallerUrl(const std::string& strServerBase, std::string_view file) {
  return strServerBase + PercentEncode(file);
}

std::string VersionListUrl(const std::string& strServerBase) { return strServerBase + "x64/Software"; }
