#include "app/SettingsFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/EditedFile.h"
#include "platform/FileReads.h"
#include "platform/OwnWay.h"
#include "platform/RealDfu.h"
#include "text/Format.h"
#include "text/LanguageNames.h"
#include "text/TextUtil.h"
#include "transport/UsbVendor.h"

const char* const kDefaultServerBase = "https://updates.example.com/tolkabluetoothmanager/";

namespace {

constexpr const char* kFileName = "OrvalisDeviceManager.ovmgrconf";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The CR LF each kept line is written with.
constexpr std::size_t kLineEndBytes = 2;

constexpr std::string_view kKeyManagerVersion = "keyManagerVersion";
constexpr std::string_view kKeyManagerLanguage = "keyManagerLanguage";
constexpr std::string_view kKeyApplyToFirmwareLanguage = "keyApplyToFirmwareLanguage";
constexpr std::string_view kKeyDeviceTarget = "keyDeviceTarget";
constexpr std::string_view kKeyFirmwareLanguage = "keyFirmwareLanguage";
constexpr std::string_view kKeyCurrentPath = "keyCurrentPath";
constexpr std::string_view kKeyUsbVendorId = "keyUsbVendorId";
constexpr std::string_view kKeyServerBase = "keyServerBase";
constexpr std::string_view kKeyEnableChipWrites = platform::kChipWritesSettingsKey;

// A USB vendor id: "0x" and hex digits, or decimal digits; 1..0xFFFF, else 0.
int ParseVendorId(std::string_view s) {
  int nBase = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    nBase = 16;
    s.remove_prefix(2);
  }
  if (s.empty() || s.size() > 6) return 0;
  int value = 0;
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (nBase == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (nBase == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return 0;
    value = value * nBase + digit;
  }
  return (value >= 1 && value <= 0xFFFF) ? value : 0;
}

// An https address with a host and nothing that could end or split the line,
// given with a final "/"; empty when the value is no such address.
std::string ParseServerBase(std::string_view s) {
  constexpr std::string_view kScheme = "https://";
  if (s.size() <= kScheme.size()) return {};
  for (size_t i = 0; i < kScheme.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return {};
  }
  for (char c : s) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return {};
  }
  std::string_view rest = s.substr(kScheme.size());
  if (rest.empty() || rest[0] == '/') return {};
  std::string base(s);
  if (base.back() != '/') base += '/';
  return base;
}

// True when the bytes are well-formed UTF-8 without NUL characters.
bool IsCleanUtf8(std::string_view s) { return s.find('\0') == std::string_view::npos && IsValidUtf8(s); }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// True when the line was one of the program's keys with a usable value.
bool ApplyLine(std::string_view line, ManagerSettings& st) {
  if (!IsCleanUtf8(line)) return false;
  size_t q = line.find('=');
  if (q == std::string_view::npos || q == 0) return false;
  std::string_view key = TrimBlanks(line.substr(0, q));
  std::string_view value = TrimBlanks(line.substr(q + 1));
  TypedKey typed = kTypedKeyCount;
  if (key == kKeyManagerVersion) {
    st.strManagerVersion = value;
  } else if (key == kKeyManagerLanguage) {
    int nIndex = FindLanguageIndex(value, true);
    st.nLanguage = (nIndex >= 0 && nIndex <= 12) ? nIndex : 0;
    st.nOwnKeysHeld |= kOwnLanguage;
    typed = kTypedLanguage;
  } else if (key == kKeyApplyToFirmwareLanguage) {
    st.bApplyToFirmwareLanguage = LeadingInt(value) != 0 ? 1 : 0;
    st.nOwnKeysHeld |= kOwnApplyToFirmwareLanguage;
    typed = kTypedApplyToFirmwareLanguage;
  } else if (key == kKeyDeviceTarget) {
    st.nDeviceTarget = LeadingInt(value);
    st.nOwnKeysHeld |= kOwnDeviceTarget;
    typed = kTypedDeviceTarget;
  } else if (key == kKeyFirmwareLanguage) {
    // No language is no usable value: the file is written without the key,
    // so it would read as the default next time.
    if (value.empty()) return false;
    st.strFirmwareLanguage = value;
    st.nOwnKeysHeld |= kOwnFirmwareLanguage;
    typed = kTypedFirmwareLanguage;
  } else if (key == kKeyCurrentPath) {
    st.strCurrentPath = value;
    st.nOwnKeysHeld |= kOwnCurrentPath;
    typed = kTypedCurrentPath;
  } else if (key == kKeyUsbVendorId) {
    if (int nId = ParseVendorId(value); nId != 0) {
      st.nUsbVendorId = nId;
      st.bUsbVendorIdStored = true;
      typed = kTypedUsbVendorId;
    } else {
      return false;
    }
  } else if (key == kKeyServerBase) {
    if (std::string base = ParseServerBase(value); !base.empty()) {
      st.strServerBase = base;
      st.bServerBaseStored = true;
      typed = kTypedServerBase;
    } else {
      return false;
    }
  } else if (key == kKeyEnableChipWrites) {
    // Only a plain 1 enables the changes; any other value is no choice.
    if (value != "0" && value != "1") return false;
    st.bEnableChipWrites = value == "1";
    st.bEnableChipWritesStored = true;
    typed = kTypedEnableChipWrites;
  } else {
    return false;
  }
  if (typed != kTypedKeyCount) st.typedLines[typed] = line;
  return true;
}

// Takes the first line off text and returns it with its end (none for a
// last line without one); *pLength is the length without the end. A line
// ends with a line feed, a carriage return, or both (editors of each kind
// write one or the other, or both).
std::string_view NextLine(std::string_view& text, std::size_t* pLength) {
  std::size_t p = text.find_first_of("\r\n");
  *pLength = std::min(p, text.size());
  if (p != std::string_view::npos) p += text.compare(p, 2, "\r\n") == 0 ? 2 : 1;
  const std::string_view line = text.substr(0, p);
  text.remove_prefix(line.size());
  return line;
}

void AppendLine(std::string& out, std::string_view key, std::string_view value) {
  // A line too long to be read as a setting would only be kept, again at
  // every write.
  if (key.size() + 1 + value.size() > kMaxSettingsLineLength) return;
  out.append(key);
  out += '=';
  out.append(value);
  out += "\r\n";
}

}  // namespace

ManagerSettings::ManagerSettings()
    : strManagerVersion("v0.0"),
      strFirmwareLanguage(GetStrEnglishLanguageName(0)),
      nUsbVendorId(kDefaultMakerUsbVendorId),
      strServerBase(kDefaultServerBase) {}

std::filesystem::path SettingsFilePath() {
  const std::filesystem::path folder = platform::DataFolderPath();
  return folder.empty() ? std::filesystem::path() : folder / kFileName;
}

namespace {

// Zero bytes a write in place cut short leaves at the file's end
// (platform/EditedFile.h), which an edit of the file since keeps (with a
// line end an editor adds after them, or a line): a line of nothing else
// is no line, wherever it stands, and those that end the text without a
// line end after them are no part of its last line. Nothing else is
// dropped: a zero byte within a line, or before its end, is the line's.
bool IsZeroLine(std::string_view line) { return !line.empty() && line.find_first_not_of('\0') == std::string_view::npos; }

std::string_view WithoutTrailingZeroBytes(std::string_view text) {
  const std::size_t nLast = text.find_last_not_of('\0');
  return text.substr(0, nLast == std::string_view::npos ? 0 : nLast + 1);
}

// The text holds zero bytes that are no part of a line.
bool HoldsZeroBytesOfACutWrite(std::string_view text) {
  if (text.ends_with('\0')) return true;
  while (!text.empty()) {
    const std::size_t nEnd = std::min(text.find_first_of("\r\n"), text.size());
    if (IsZeroLine(text.substr(0, nEnd))) return true;
    text.remove_prefix(std::min(nEnd + 1, text.size()));
  }
  return false;
}

}  // namespace

void ParseSettingsText(std::string_view text, ManagerSettings& st) {
  // A byte-order mark some editors put first is no part of the first line:
  // neither of its key nor of its length.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  text = WithoutTrailingZeroBytes(text);
  std::size_t nKeptBytes = 0;
  for (const std::string& kept : st.keptLines) nKeptBytes += kept.size() + kLineEndBytes;
  bool bRest = !st.keptRest.empty();
  while (!text.empty()) {
    std::size_t nLength = 0;
    const std::string_view whole = NextLine(text, &nLength);
    const std::string_view line = whole.substr(0, nLength);
    if (IsZeroLine(line)) continue;
    if (!line.empty() && line.size() <= kMaxSettingsLineLength && ApplyLine(line, st)) continue;
    if (!bRest) {
      if (line.empty()) continue;  // between lines kept one by one, an empty line is no line
      if (line.size() <= kMaxSettingsLineLength && nKeptBytes + line.size() + kLineEndBytes <= kMaxKeptLinesBytes) {
        st.keptLines.emplace_back(line);
        nKeptBytes += line.size() + kLineEndBytes;
        continue;
      }
      bRest = true;
    }
    st.keptRest.append(whole);
  }
}

std::string FormatSettingsText(const ManagerSettings& st) {
  std::string out;
  // The key's line as the file holds it, where nothing in this run set the
  // value (nSet: its OwnValue bit, 0 for an optional key) and the line
  // reads as the value written (same).
  const auto typed = [&](TypedKey key, unsigned nSet, bool (*same)(const ManagerSettings&, const ManagerSettings&)) {
    const std::string& line = st.typedLines[key];
    if (line.empty() || (st.nSetInThisRun & nSet) != 0) return false;
    ManagerSettings read;
    if (!ApplyLine(line, read) || !same(read, st)) return false;
    out += line;
    out += "\r\n";
    return true;
  };
  // Of the own values: those set in this run, and those the file held.
  const unsigned nOwn = (st.nSetInThisRun | st.nOwnKeysHeld) & kEveryOwnValue;
  AppendLine(out, kKeyManagerVersion,
             FormatText("v%d.%d", {IntText(ODM_VERSION_MAJOR), IntText(ODM_VERSION_MINOR)}));
  if ((nOwn & kOwnLanguage) != 0 &&
      !typed(kTypedLanguage, kOwnLanguage, [](const auto& a, const auto& b) { return a.nLanguage == b.nLanguage; })) {
    AppendLine(out, kKeyManagerLanguage, GetStrEnglishLanguageName(st.nLanguage));
  }
  if ((nOwn & kOwnApplyToFirmwareLanguage) != 0 &&
      !typed(kTypedApplyToFirmwareLanguage, kOwnApplyToFirmwareLanguage, [](const auto& a, const auto& b) {
        return a.bApplyToFirmwareLanguage == (b.bApplyToFirmwareLanguage ? 1 : 0);
      })) {
    AppendLine(out, kKeyApplyToFirmwareLanguage, IntText(st.bApplyToFirmwareLanguage ? 1 : 0));
  }
  if ((nOwn & kOwnDeviceTarget) != 0 &&
      !typed(kTypedDeviceTarget, kOwnDeviceTarget,
             [](const auto& a, const auto& b) { return a.nDeviceTarget == b.nDeviceTarget; })) {
    AppendLine(out, kKeyDeviceTarget, IntText(st.nDeviceTarget));
  }
  // A value that would split its line cannot be kept in this file.
  if ((nOwn & kOwnFirmwareLanguage) != 0 &&
      !typed(kTypedFirmwareLanguage, kOwnFirmwareLanguage,
             [](const auto& a, const auto& b) { return a.strFirmwareLanguage == b.strFirmwareLanguage; }) &&
      !st.strFirmwareLanguage.empty() && !HasLineBreak(st.strFirmwareLanguage)) {
    AppendLine(out, kKeyFirmwareLanguage, st.strFirmwareLanguage);
  }
  if ((nOwn & kOwnCurrentPath) != 0 &&
      !typed(kTypedCurrentPath, kOwnCurrentPath,
             [](const auto& a, const auto& b) { return a.strCurrentPath == b.strCurrentPath; }) &&
      !st.strCurrentPath.empty() && !HasLineBreak(st.strCurrentPath)) {
    AppendLine(out, kKeyCurrentPath, st.strCurrentPath);
  }
  if ((st.bUsbVendorIdStored || st.nUsbVendorId != kDefaultMakerUsbVendorId) &&
      !typed(kTypedUsbVendorId, 0, [](const auto& a, const auto& b) { return a.nUsbVendorId == b.nUsbVendorId; })) {
    if (st.nUsbVendorId >= 1 && st.nUsbVendorId <= 0xFFFF) {
      static const char kHex[] = "0123456789ABCDEF";
      std::string id = "0x";
      for (int shift = 12; shift >= 0; shift -= 4) id += kHex[(st.nUsbVendorId >> shift) & 0xF];
      AppendLine(out, kKeyUsbVendorId, id);
    }
  }
  if ((st.bServerBaseStored || st.strServerBase != kDefaultServerBase) &&
      !typed(kTypedServerBase, 0, [](const auto& a, const auto& b) { return a.strServerBase == b.strServerBase; })) {
    if (!ParseServerBase(st.strServerBase).empty()) AppendLine(out, kKeyServerBase, st.strServerBase);
  }
  if ((st.bEnableChipWritesStored || st.bEnableChipWrites) &&
      !typed(kTypedEnableChipWrites, 0,
             [](const auto& a, const auto& b) { return a.bEnableChipWrites == b.bEnableChipWrites; })) {
    AppendLine(out, kKeyEnableChipWrites, st.bEnableChipWrites ? "1" : "0");
  }
  for (const std::string& line : st.keptLines) {
    // Lines read from the file hold no line end; one that did would come
    // back as more than one line.
    if (HasLineBreak(line)) continue;
    out += line;
    out += "\r\n";
  }
  // After a CR LF: it starts on a line of its own.
  out += st.keptRest;
  return out;
}

namespace {

// Reads bytes (at most kMaxSettingsFileSize + 1 of the file's) into st as
// ReadSettingsFile says.
void ParseSettingsBytes(std::string bytes, ManagerSettings& st) {
  const bool bTooLarge = bytes.size() > kMaxSettingsFileSize;
  if (bTooLarge) {
    // The line the bound cuts off is no line.
    const std::size_t end = std::string_view(bytes).substr(0, kMaxSettingsFileSize).find_last_of("\r\n");
    bytes.resize(end == std::string::npos ? 0 : end + 1);
  }
  ParseSettingsText(bytes, st);
  st.bFileTooLarge = bTooLarge;
}

// The values of the keys the program changes while it runs (those of
// nValues, OwnValue bits), from own.
void TakeOwnValues(ManagerSettings& settings, const ManagerSettings& own, unsigned nValues = kEveryOwnValue) {
  if (nValues & kOwnLanguage) settings.nLanguage = own.nLanguage;
  if (nValues & kOwnApplyToFirmwareLanguage) settings.bApplyToFirmwareLanguage = own.bApplyToFirmwareLanguage;
  if (nValues & kOwnDeviceTarget) settings.nDeviceTarget = own.nDeviceTarget;
  if (nValues & kOwnFirmwareLanguage) settings.strFirmwareLanguage = own.strFirmwareLanguage;
  if (nValues & kOwnCurrentPath) settings.strCurrentPath = own.strCurrentPath;
}

// What a write of own puts into a file that holds file: own's values set in
// this run; the file's lines of the other keys it holds, as they stand, and
// everything else of it. A key the file lacks that nothing in this run set
// stays out (it reads as the default the program assumed anyway).
ManagerSettings Merged(const ManagerSettings& file, const ManagerSettings& own) {
  ManagerSettings merged = file;
  merged.nSetInThisRun = own.nSetInThisRun & kEveryOwnValue;
  TakeOwnValues(merged, own, merged.nSetInThisRun);
  return merged;
}

// The values of the program's own keys as the file gives them back once
// they are written (a value the file cannot hold is not written).
ManagerSettings OwnValuesAsWritten(const ManagerSettings& own) {
  ManagerSettings values;
  TakeOwnValues(values, own);
  ManagerSettings read;
  ParseSettingsText(FormatSettingsText(values), read);
  return read;
}

// The file that reads as file holds what a write of own puts into it (its
// own values as that write gives them back).
bool Holds(const ManagerSettings& file, const ManagerSettings& own) {
  return SameOwnValues(file, OwnValuesAsWritten(Merged(file, own)));
}

// Says on the standard error, once in a run for each file, why a value set
// is not written into it (encoding: the file's, WideTextEncoding).
void ReportWideText(const std::filesystem::path& path, const char* encoding) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  {
    std::lock_guard lock(mutex);
    if (!reported.insert(path.string()).second) return;
  }
  std::fprintf(stderr,
               "The Orvalis Device Manager does not write its settings file %s: it is %s text, and the program "
               "reads and writes the file as UTF-8 (it reads the defaults from it). Save it as UTF-8 (iconv -f %s "
               "-t UTF-8) to keep the values you choose.\n",
               path.c_str(), encoding, encoding);
}

// The file's folder, made with its missing parents where the way to it is
// the user's (platform/OwnWay.h); false when it is not, or cannot be made.
bool MakeFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() || platform::MakeOwnFolder(folder);
}

}  // namespace

unsigned DifferingOwnValues(const ManagerSettings& a, const ManagerSettings& b) {
  unsigned nValues = 0;
  if (a.nLanguage != b.nLanguage) nValues |= kOwnLanguage;
  if (a.bApplyToFirmwareLanguage != b.bApplyToFirmwareLanguage) nValues |= kOwnApplyToFirmwareLanguage;
  if (a.nDeviceTarget != b.nDeviceTarget) nValues |= kOwnDeviceTarget;
  if (a.strFirmwareLanguage != b.strFirmwareLanguage) nValues |= kOwnFirmwareLanguage;
  if (a.strCurrentPath != b.strCurrentPath) nValues |= kOwnCurrentPath;
  return nValues;
}

bool SameOwnValues(const ManagerSettings& a, const ManagerSettings& b) { return DifferingOwnValues(a, b) == 0; }

const char* WideTextEncoding(std::string_view text) {
  using namespace std::string_view_literals;
  if (text.starts_with("\xFF\xFE\0\0"sv) || text.starts_with("\0\0\xFE\xFF"sv)) return "UTF-32";
  if (text.starts_with("\xFF\xFE"sv) || text.starts_with("\xFE\xFF"sv)) return "UTF-16";
  // Units of four bytes whose high half is zero and whose low byte is not
  // (little-endian: c x 0 0; big-endian: 0 0 x c): what every character
  // below U+10000 is in UTF-32. A run of zero bytes (a cut write's, a
  // crash's) makes at most one of each kind, at its two ends.
  std::size_t nLittle = 0, nBig = 0;
  for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
    const std::string_view unit = text.substr(i, 4);
    if (unit[0] != '\0' && unit[2] == '\0' && unit[3] == '\0') ++nLittle;
    if (unit[0] == '\0' && unit[1] == '\0' && unit[3] != '\0') ++nBig;
  }
  if (nLittle >= 2 || nBig >= 2) return "UTF-32";
  // Zero bytes standing alone (their neighbours not zero), on one side of
  // the byte pairs: the high byte of a character below U+0100 in UTF-16 of
  // either order, whatever the characters around it. The zero bytes a cut
  // write or a crash leave come in one run, which stands alone only when it
  // is a single byte.
  std::size_t nAlone[2] = {0, 0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0' && (i == 0 || text[i - 1] != '\0') && (i + 1 == text.size() || text[i + 1] != '\0')) {
      ++nAlone[i % 2];
    }
  }
  return nAlone[0] >= 2 || nAlone[1] >= 2 ? "UTF-16" : nullptr;
}

namespace {

// ReadSettingsFile, telling onSize (when given) how long the file is once
// it is open, before it is read.
bool ReadSettings(const std::filesystem::path& path, ManagerSettings& st, std::string* pText,
                  const std::function<void(std::uintmax_t)>& onSize, const platform::FolderHandle& folder = {}) {
  // Nothing but a plain file is read: a FIFO in its place would keep the
  // start waiting. Nor through a link another user put in a folder others
  // may add files to (platform/EditedFile.h).
  const int fd = platform::OpenEditedFile(path, folder);
  if (fd < 0) return false;
  struct stat opened {};
  if (onSize && ::fstat(fd, &opened) == 0) onSize(std::uintmax_t(std::max<off_t>(opened.st_size, 0)));
  std::string bytes;
  const bool bRead = platform::ReadUpTo(fd, kMaxSettingsFileSize + 1, bytes);
  ::close(fd);
  if (!bRead) return false;
  if (pText != nullptr) *pText = bytes;
  ParseSettingsBytes(std::move(bytes), st);
  return true;
}

}  // namespace

bool ReadSettingsFile(const std::filesystem::path& path, ManagerSettings& st, std::string* pText) {
  return ReadSettings(path, st, pText, {});
}

bool ReadSavedSettingsFile(const std::filesystem::path& path, ManagerSettings& st, std::string* pText,
                           const platform::ReplaceOptions& options) {
  if (path.empty()) return false;
  std::string bytes;
  if (!platform::ReadSavedFile(path, kMaxSettingsFileSize + 1, bytes, options)) return false;
  if (pText != nullptr) *pText = bytes;
  ParseSettingsBytes(std::move(bytes), st);
  return true;
}

bool SettingsFileHolds(const std::filesystem::path& path, const ManagerSettings& own,
                       const std::function<void(std::uintmax_t)>& onSize, const platform::FolderHandle& folder) {
  if (path.empty()) return false;
  // A file that is missing, or cannot be read, reads as the defaults at the
  // next start.
  ManagerSettings file;
  ReadSettings(path, file, nullptr, onSize, folder);
  return Holds(file, own);
}

bool WriteSettingsFile(const std::filesystem::path& path, const ManagerSettings& st) {
  // Rewritten, the part of the file that was not read would be lost.
  if (path.empty() || st.bFileTooLarge) return false;
  // The bound holds for what is written as for what is read: a larger file
  // would be read only in part next time, and never rewritten.
  const std::string text = FormatSettingsText(st);
  if (text.size() > kMaxSettingsFileSize) return false;
  if (!MakeFolderOf(path)) return false;
  return platform::WriteFileAtomically(path, text);
}

bool UpdateSettingsFile(const std::filesystem::path& path, const ManagerSettings& given, ManagerSettings* pWritten,
                        const platform::ReplaceOptions& base, platform::ReplaceResult* pResult,
                        const std::function<std::optional<ManagerSettings>()>& newer) {
  if (pResult != nullptr) *pResult = platform::ReplaceResult::kRefused;
  if (path.empty()) return false;
  ManagerSettings own = given;
  ManagerSettings made;
  const auto make = [&](const std::optional<std::string>& now) {
    if (newer) {
      if (std::optional<ManagerSettings> values = newer()) own = std::move(*values);
    }
    ManagerSettings file;
    if (now) ParseSettingsBytes(*now, file);
    // Kept as it is: it holds the values (the defaults it reads as) or
    // stays as the user saved it, unwritten.
    if (const char* encoding = now ? WideTextEncoding(*now) : nullptr) {
      if (Holds(file, own)) {
        made = std::move(file);
        return platform::Replacement{platform::Replacement::Kind::kKeep, {}};
      }
      ReportWideText(path, encoding);
      return platform::Replacement{platform::Replacement::Kind::kRefuse, {}};
    }
    // Nothing of the program's to write (no value set in this run that the
    // file, or no file, does not hold): the file stays as the user has it,
    // or missing; unless it still holds the zero bytes of a write in place
    // cut short, which a write leaves out.
    if (Holds(file, own) && !(now && HoldsZeroBytesOfACutWrite(*now))) {
      made = std::move(file);
      return platform::Replacement{platform::Replacement::Kind::kKeep, {}};
    }
    // A value the file holds and nothing in this run set stays the file's.
    ManagerSettings settings = Merged(file, own);
    // Rewritten, the part of a file too large that was not read would be
    // lost; and a file written larger than the bound would be read only in
    // part next time.
    std::string text = settings.bFileTooLarge ? std::string() : FormatSettingsText(settings);
    if (settings.bFileTooLarge || text.size() > kMaxSettingsFileSize) {
      return platform::Replacement{platform::Replacement::Kind::kRefuse, {}};
    }
    made = std::move(settings);
    return platform::Replacement{platform::Replacement::Kind::kWrite, std::move(text)};
  };
  platform::ReplaceOptions options = base;
  options.nMaxRead = kMaxSettingsFileSize + 1;
  // Its folder is made when missing by the walk that reaches the file.
  options.bMakeFolders = true;
  const platform::ReplaceResult result = platform::ReplaceEditedFile(path, make, options);
  if (pResult != nullptr) *pResult = result;
  if (result != platform::ReplaceResult::kReplaced && result != platform::ReplaceResult::kKept) return false;
  if (pWritten != nullptr) *pWritten = std::move(made);
  return true;
}

int FinishCutSettingsWrites(const platform::FolderHandle& data, std::chrono::milliseconds clockAhead) {
  if (data.empty()) return 0;
  return platform::FinishCutWritesAt({data, kFileName}, kMaxSettingsFileSize + 1, clockAhead);
}
