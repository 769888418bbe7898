#include "app/SettingsFile.h"

#include <fstream>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/RealDfu.h"
#include "text/Format.h"
#include "text/LanguageNames.h"
#include "text/TextUtil.h"
#include "transport/UsbVendor.h"

const char* const kDefaultServerBase = "https://updates.example.com/tolkabluetoothmanager/";

namespace {

constexpr const char* kFileName = "OrvalisDeviceManager.ovmgrconf";
// A settings file is a few hundred bytes; of a larger one no more than this
// is read (and kept).
constexpr std::size_t kMaxFileSize = 64 * 1024;
// Reading gives up after this much, whatever was kept of it.
constexpr std::size_t kMaxReadSize = 4 * 1024 * 1024;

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
  if (key == kKeyManagerVersion) {
    st.strManagerVersion = value;
  } else if (key == kKeyManagerLanguage) {
    int nIndex = FindLanguageIndex(value, true);
    st.nLanguage = (nIndex >= 0 && nIndex <= 12) ? nIndex : 0;
  } else if (key == kKeyApplyToFirmwareLanguage) {
    st.bApplyToFirmwareLanguage = LeadingInt(value) != 0 ? 1 : 0;
  } else if (key == kKeyDeviceTarget) {
    st.nDeviceTarget = LeadingInt(value);
  } else if (key == kKeyFirmwareLanguage) {
    // No language is no usable value: the file is written without the key,
    // so it would read as the default next time.
    if (value.empty()) return false;
    st.strFirmwareLanguage = value;
  } else if (key == kKeyCurrentPath) {
    st.strCurrentPath = value;
  } else if (key == kKeyUsbVendorId) {
    if (int nId = ParseVendorId(value); nId != 0) {
      st.nUsbVendorId = nId;
      st.bUsbVendorIdStored = true;
    } else {
      return false;
    }
  } else if (key == kKeyServerBase) {
    if (std::string base = ParseServerBase(value); !base.empty()) {
      st.strServerBase = base;
      st.bServerBaseStored = true;
    } else {
      return false;
    }
  } else if (key == kKeyEnableChipWrites) {
    // Only a plain 1 enables the changes; any other value is no choice.
    if (value != "0" && value != "1") return false;
    st.bEnableChipWrites = value == "1";
    st.bEnableChipWritesStored = true;
  } else {
    return false;
  }
  return true;
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Takes the first line off text and returns it without its end. A line ends
// with a line feed or a carriage return (editors of each kind write one or the
// other, or both): CR LF gives an empty line between the two, which the
// reader skips as it skips every empty line.
std::string_view NextLine(std::string_view& text) {
  const size_t p = text.find_first_of("\r\n");
  const std::string_view line = text.substr(0, p);
  text.remove_prefix(p == std::string_view::npos ? text.size() : p + 1);
  return line;
}

void AppendLine(std::string& out, std::string_view key, std::string_view value) {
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
  const std::filesystem::path folder = platform::GetDataFolder();
  return folder.empty() ? std::filesystem::path() : folder / kFileName;
}

void ParseSettingsText(std::string_view text, ManagerSettings& st) {
  // A byte-order mark some editors put first is not part of the first key.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const std::string_view line = NextLine(text);
    if (line.empty() || line.size() > kMaxSettingsLineLength) continue;
    if (!ApplyLine(line, st)) st.keptLines.emplace_back(line);
  }
}

std::string FormatSettingsText(const ManagerSettings& st) {
  std::string out;
  AppendLine(out, kKeyManagerVersion,
             FormatText("v%d.%d", {IntText(ODM_VERSION_MAJOR), IntText(ODM_VERSION_MINOR)}));
  AppendLine(out, kKeyManagerLanguage, GetStrEnglishLanguageName(st.nLanguage));
  AppendLine(out, kKeyApplyToFirmwareLanguage, IntText(st.bApplyToFirmwareLanguage ? 1 : 0));
  AppendLine(out, kKeyDeviceTarget, IntText(st.nDeviceTarget));
  // A value that would split its line cannot be kept in this file.
  if (!st.strFirmwareLanguage.empty() && !HasLineBreak(st.strFirmwareLanguage)) {
    AppendLine(out, kKeyFirmwareLanguage, st.strFirmwareLanguage);
  }
  if (!st.strCurrentPath.empty() && !HasLineBreak(st.strCurrentPath)) {
    AppendLine(out, kKeyCurrentPath, st.strCurrentPath);
  }
  if (st.bUsbVendorIdStored || st.nUsbVendorId != kDefaultMakerUsbVendorId) {
    if (st.nUsbVendorId >= 1 && st.nUsbVendorId <= 0xFFFF) {
      static const char kHex[] = "0123456789ABCDEF";
      std::string id = "0x";
      for (int shift = 12; shift >= 0; shift -= 4) id += kHex[(st.nUsbVendorId >> shift) & 0xF];
      AppendLine(out, kKeyUsbVendorId, id);
    }
  }
  if (st.bServerBaseStored || st.strServerBase != kDefaultServerBase) {
    if (!ParseServerBase(st.strServerBase).empty()) AppendLine(out, kKeyServerBase, st.strServerBase);
  }
  if (st.bEnableChipWritesStored || st.bEnableChipWrites) {
    AppendLine(out, kKeyEnableChipWrites, st.bEnableChipWrites ? "1" : "0");
  }
  for (const std::string& line : st.keptLines) {
    // Lines read from the file hold no line end; one that did would come
    // back as more than one line.
    if (HasLineBreak(line)) continue;
    out += line;
    out += "\r\n";
  }
  return out;
}

bool ReadSettingsFile(const std::filesystem::path& path, ManagerSettings& st) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The file's lines, up to kMaxFileSize bytes of them; a line that is too
  // long is dropped while it is read, so that a huge one costs no memory.
  std::string text, line;
  bool bOverlong = false, bFull = false;
  auto endLine = [&] {
    if (!bOverlong) {
      if (text.size() + line.size() <= kMaxFileSize) text += line;
      else bFull = true;
    }
    line.clear();
    bOverlong = false;
  };
  char block[4096];
  std::size_t nRead = 0;
  while (!bFull && nRead < kMaxReadSize && in) {
    in.read(block, sizeof block);
    const std::string_view got(block, static_cast<size_t>(in.gcount()));
    nRead += got.size();
    for (char c : got) {
      if (!bOverlong) line += c;
      if (IsLineEnd(c)) {
        endLine();
      } else if (line.size() > kMaxSettingsLineLength) {
        bOverlong = true;
        line.clear();
      }
    }
  }
  if (in.bad()) return false;
  // The last line needs no line feed, but a line cut off by the limits is
  // no line.
  if (in.eof()) endLine();
  ParseSettingsText(text, st);
  return true;
}

bool WriteSettingsFile(const std::filesystem::path& path, const ManagerSettings& st) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  return platform::WriteFileAtomically(path, FormatSettingsText(st));
}
