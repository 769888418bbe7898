#include "app/AppUpdateCheck.h"

#include <climits>

#include "device/Version.h"
#include "text/TextUtil.h"

namespace {

// Leading blanks, an optional sign and the digits up to the first other
// character; 0 without digits. Values beyond an int are held at its limits.
int LeadingInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool bNegative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) bNegative = s[i++] == '-';
  long long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  return static_cast<int>(bNegative ? -value : value);
}

}  // namespace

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
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);

    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon != 0) {
      const std::string_view key = TrimBlanks(line.substr(0, colon));
      const std::string_view fields = line.substr(colon + 1);
      const size_t colon2 = fields.find(':');
      const bool bTwoFields = colon2 != std::string_view::npos && colon2 != 0;
      if (key == kAppListKey) {
        if (!bTwoFields) {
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
    if (entry.bVersionLineFound) break;
  }
  return entry;
}

bool IsNewerThanCurrent(int nMajor, int nMinor, int nBuild) {
  if (nMajor != kAppVersionMajor) return nMajor > kAppVersionMajor;
  if (nMinor != kAppVersionMinor) return nMinor > kAppVersionMinor;
  return nBuild > kAppVersionBuild;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name[0] == '.' || name[0] == '-') return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

bool IsOfferableUpdate(const AppVersionEntry& entry) {
  return entry.bVersionLineFound && IsNewerThanCurrent(entry.nMajor, entry.nMinor, entry.nBuild) &&
         IsPlainFileName(entry.strInstallerFile);
}

std::string InstallerUrl(const std::string& strServerBase, std::string_view file) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = strServerBase;
  for (unsigned char c : file) {
    const bool bPlain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_' || c == '~';
    if (bPlain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

std::string VersionListUrl(const std::string& strServerBase) { return strServerBase + "x64/Software"; }
