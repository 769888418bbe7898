/*
 * Saves a device profile as "key=value" lines and loads it again. One table, kRows, drives both
 * directions: each row ties a key to its kind and to the profile member it stands for, so the
 * encoder walks the table and the decoder looks keys up in it. The same table gives each element a
 * presence bit, by which ArchiveKeys tells a value that was read from a default. Loading opens and
 * bounds the file, decodes it, then checks model and version. The decoded profile is returned even
 * when that last check refuses it, so the status has to be looked at first.
 */
#include "firmware/SettingsArchive.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "device/Version.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/FileReads.h"
#include "platform/OwnWay.h"
#include "text/TextUtil.h"

namespace {

// Chooses the branch in EncodeSettingsArchive and DecodeSettingsArchive; a new kind needs a case
// in both.
enum class Kind { kInt, kVersion, kText, kDate };

using IntRef = int& (*)(CDeviceProfile&, int);
using TextRef = std::string& (*)(CDeviceProfile&, int);

// One key of the archive. Rows are in the order the writer writes them.
struct KeyRow {
  // Must equal the row's position in kRows, because RowOf uses it as an index.
  ArchiveField field;
  const char* key;
  Kind kind;
  int count;  // 0: plain key; n: numbered key "key01".."keyNN"
  IntRef intRef;    // kInt: element i; kVersion: 0 major, 1 minor
  TextRef textRef;  // kText: element i
};

// The lambdas capture nothing and so convert to plain function pointers, which lets the table be a
// compile-time constant.
#define INT_ROW(field, key, member) \
  KeyRow{field, key, Kind::kInt, 0, [](CDeviceProfile& p, int) -> int& { return p.member; }, nullptr}
#define INT_ARRAY_ROW(field, key, member, n) \
  KeyRow{field, key, Kind::kInt, n, [](CDeviceProfile& p, int i) -> int& { return p.member[std::size_t(i)]; }, nullptr}

// The date row has no accessors: both directions handle m_timeArchived directly, since it is
// neither an int nor a text. A count above zero must not exceed the size of the member array, as
// the accessors do not check the index.
constexpr std::array kRows = {
    KeyRow{ArchiveField::kManagerVersion, "keyManagerVersion", Kind::kVersion, 0,
           [](CDeviceProfile& p, int i) -> int& { return i == 0 ? p.m_nManagerMajor : p.m_nManagerMinor; }, nullptr},
    INT_ROW(ArchiveField::kDeviceRecognized, "keyDeviceRecognized", m_nModel),
    KeyRow{ArchiveField::kDeviceName, "keyDeviceName", Kind::kText, 0, nullptr,
           [](CDeviceProfile& p, int) -> std::string& { return p.m_strDeviceName; }},
    KeyRow{ArchiveField::kDeviceVersion, "keyDeviceVersion", Kind::kVersion, 0,
           [](CDeviceProfile& p, int i) -> int& { return i == 0 ? p.m_nVersionMajor : p.m_nVersionMinor; }, nullptr},
    INT_ROW(ArchiveField::kSecondaryVersionType, "keyDeviceSecondaryVersionType", m_nSecondaryVersionType),
    INT_ROW(ArchiveField::kSecondaryVersion, "keyDeviceSecondaryVersion", m_nSecondaryVersion),
    KeyRow{ArchiveField::kDateArchived, "keyDateArchived", Kind::kDate, 0, nullptr, nullptr},
    INT_ROW(ArchiveField::kIntercomVox, "keyIntercomVOX", m_nIntercomVox),
    INT_ROW(ArchiveField::kHandsfreeVox, "keyHandsfreeVOX", m_nHandsfreeVox),
    INT_ROW(ArchiveField::kEdr, "keyEDR", m_nEdrOff),
    INT_ROW(ArchiveField::kVoicePrompt, "keyVoicePrompt", m_nVoicePrompt),
    INT_ROW(ArchiveField::kPlc, "keyPLC", m_nPlc),
    INT_ROW(ArchiveField::kBitpoolRate, "keyBitpoolRate", m_nBitpoolRate),
    INT_ROW(ArchiveField::kMicrophoneBoost, "keyMicrophoneBoost", m_nMicrophoneBoost),
    INT_ROW(ArchiveField::kSidetone, "keySidetone", m_nSidetone),
    INT_ROW(ArchiveField::kIntercomNoiseShield, "keyIntercomNoiseShield", m_nIntercomNoiseShield),
    INT_ROW(ArchiveField::kAutoGainControl, "keyAutoGainControl", m_nAutoGainControl),
    INT_ARRAY_ROW(ArchiveField::kBasicSetting, "keyBasicSettingMirkal", m_nBasicSetting, 10),
    INT_ARRAY_ROW(ArchiveField::kVoxSensitivity, "keyBasicSettingPelgarVOXSensitivity", m_nVoxSensitivity, 2),
    INT_ARRAY_ROW(ArchiveField::kSmartVolumeControl, "keyBasicSettingDelvarSmartVolumeControl",
                  m_nSmartVolumeControl, 2),
    INT_ARRAY_ROW(ArchiveField::kCameraSetting, "keyBasicSettingVarnokCamera", m_nCameraSetting, 4),
    INT_ROW(ArchiveField::kRadioTransmitGain, "keyRadioTransmitGain", m_nRadioTransmitGain),
    INT_ROW(ArchiveField::kAudioChannelTimeout, "keyAudioChannelTimeout", m_nAudioChannelTimeout),
    INT_ROW(ArchiveField::kAudioBoost, "keyAudioBoost", m_nAudioBoost),
    INT_ROW(ArchiveField::kAutoStartRecording, "keyAutoStartRecording", m_nAutoStartRecording),
    INT_ROW(ArchiveField::kHdIntercom, "keyHDIntercom", m_nHdIntercom),
    INT_ROW(ArchiveField::kFmStationGuide, "keyFMStationGuide", m_nFmStationGuide),
    INT_ROW(ArchiveField::kHdVoice, "keyHDVoice", m_nHdVoice),
    INT_ROW(ArchiveField::kAudioSourcePriority, "keyAudioSourcePriority", m_nAudioSourcePriority),
    INT_ROW(ArchiveField::kBackdropAudio, "keyBackdropAudio", m_nBackdropAudio),
    INT_ROW(ArchiveField::kRoutePromptPriority, "keyRoutePromptPriority", m_nRoutePromptPriority),
    INT_ROW(ArchiveField::kAutoOnOff, "keyAutoOnOff", m_nAutoOnOff),
    INT_ROW(ArchiveField::kFmRegion, "keyFMRadioRegion", m_nFmRegion),
    INT_ROW(ArchiveField::kFmMagicCode, "keyFMRadioMagicCode", m_nFmMagicCode),
    INT_ROW(ArchiveField::kFmCurrentFrequency, "keyFMRadioCurrentFrequency", m_nFmCurrentFrequency),
    INT_ROW(ArchiveField::kFmCurrentPreset, "keyFMRadioCurrentPreset", m_nFmCurrentPreset),
    INT_ARRAY_ROW(ArchiveField::kFmPreset, "keyFMRadioPreset", m_nFmPreset, 10),
    INT_ROW(ArchiveField::kFmRds, "keyFMRadioRDS", m_nFmRds),
    KeyRow{ArchiveField::kSpeedDial, "keySpeedDial", Kind::kText, 3, nullptr,
           [](CDeviceProfile& p, int i) -> std::string& { return p.m_strSpeedDial[std::size_t(i)]; }},
};

#undef INT_ROW
#undef INT_ARRAY_ROW

// The count is compared too, so a field added to the enum without a row stops the build.
constexpr bool RowsInFieldOrder() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (std::size_t(kRows[i].field) != i) return false;
  }
  return kRows.size() == std::size_t(ArchiveField::kCount);
}
static_assert(RowsInFieldOrder(), "one row per archive field, in the order of ArchiveField");

// First presence bit of each field.
constexpr std::array<int, std::size_t(ArchiveField::kCount) + 1> kBitBases = [] {
  // Plain rows take one bit, numbered rows one per element. The first 17 rows are plain, so
  // kBasicSetting starts at 17 and fills 17 to 26, and kVoxSensitivity starts at 27. The extra
  // last entry holds the total, 64 with this table.
  std::array<int, std::size_t(ArchiveField::kCount) + 1> bases{};
  int next = 0;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    bases[std::size_t(kRows[i].field)] = next;
    next += kRows[i].count == 0 ? 1 : kRows[i].count;
  }
  bases[std::size_t(ArchiveField::kCount)] = next;
  return bases;
}();
static_assert(kBitBases.back() <= 96, "presence bits of ArchiveKeys");

const KeyRow& RowOf(ArchiveField field) { return kRows[std::size_t(field)]; }

// Gives -1 for an index the field does not have, which Has reports as absent and Set ignores. For
// kVoxSensitivity, index 1 gives 27 + 1 = 28 and index 2 gives -1.
int BitOf(ArchiveField field, int nIndex) {
  const KeyRow& row = RowOf(field);
  const int count = row.count == 0 ? 1 : row.count;
  if (nIndex < 0 || nIndex >= count) return -1;
  return kBitBases[std::size_t(field)] + nIndex;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A value as written: CR and LF removed so that it cannot start a line.
std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

// Finds the row of a key and the element it names; false for a key outside
// the table. *pbRefused tells a numbered key outside its range.
bool FindKey(std::string_view key, const KeyRow*& pRow, int& nIndex, bool& bRefused) {
  // pRow and nIndex are set only when the result is true.
  bRefused = false;
  for (const KeyRow& row : kRows) {
    const std::string_view name = row.key;
    if (row.count == 0) {
      if (key == name) {
        pRow = &row;
        nIndex = 0;
        return true;
      }
      continue;
    }
    // The first numbered name that begins the key settles the search. A new plain key placed after
    // such a row must therefore not begin with that row's name, or it would be refused here.
    if (key.size() < name.size() || key.substr(0, name.size()) != name) continue;
    const std::string_view digits = key.substr(name.size());
    if (digits.size() == 2 && IsDigit(digits[0]) && IsDigit(digits[1])) {
      // "keyFMRadioPreset03" gives 3 and so index 2; "keyFMRadioPreset00" and "keyFMRadioPreset11"
      // fall outside 1 to 10.
      const int nn = (digits[0] - '0') * 10 + (digits[1] - '0');
      if (nn >= 1 && nn <= row.count) {
        pRow = &row;
        nIndex = nn - 1;
        return true;
      }
    }
    // Also reached when the two digits are missing or something else follows the name, as in
    // "keySpeedDial" alone.
    bRefused = true;
    return false;
  }
  return false;
}

// Writes the value as it is, so a text must have gone through OneLine before.
void AppendLine(std::string& out, std::string_view key, std::string_view value) {
  out.append(key);
  out.push_back('=');
  out.append(value);
  out.append("\r\n");
}

}  // namespace

bool ArchiveKeys::Has(ArchiveField field, int nIndex) const {
  const int bit = BitOf(field, nIndex);
  return bit >= 0 && m_bits.test(std::size_t(bit));
}

void ArchiveKeys::Set(ArchiveField field, int nIndex) {
  const int bit = BitOf(field, nIndex);
  if (bit >= 0) m_bits.set(std::size_t(bit));
}

namespace {

// The name has to be a single path component; a slash would let it point into another folder.
bool IsArchiveName(std::string_view compactName) {
  // The length 2 is given because the set contains a NUL, at which a plain literal would end.
  return !compactName.empty() && compactName != "." && compactName != ".." &&
         compactName.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

std::filesystem::path SettingsArchivePath(const std::filesystem::path& dataFolder, std::string_view compactName) {
  // The empty path passes on the refusal: WriteSettingsArchive returns false for it and
  // LoadSettingsArchive reports kMissing.
  if (dataFolder.empty() || !IsArchiveName(compactName)) return {};
  return dataFolder / (std::string(compactName) + ".ovmgrarch");
}

std::filesystem::path SettingsArchivePath(std::string_view compactName) {
  if (!IsArchiveName(compactName)) return {};
  return SettingsArchivePath(platform::DataFolderPath(), compactName);
}

// Writes local time without a zone, so the text read under another time zone means another moment.
// On failure the result is empty, and the line written from it is refused by ParseArchiveDate when
// read back.
std::string FormatArchiveDate(std::int64_t time) {
  const std::time_t t = std::time_t(time);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  char text[32];
  if (std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local) == 0) return {};
  return text;
}

bool ParseArchiveDate(std::string_view text, std::int64_t& time) {
  // MM/DD/YYYY HH:MM:SS
  static constexpr std::string_view kShape = "00/00/0000 00:00:00";
  // The equal length keeps every index below inside the text.
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    // A '0' in the shape stands for any digit; the other characters must match exactly. After this
    // loop the numbers cannot be negative, which is why hour, minute and second are tested only
    // upwards.
    if (kShape[i] == '0' ? !IsDigit(text[i]) : text[i] != kShape[i]) return false;
  }
  auto num = [&](std::size_t at, std::size_t n) { return LeadingInt(text.substr(at, n)); };
  std::tm tm{};
  // std::tm counts months from 0 and years from 1900: "03" becomes 2 and "2015" becomes 115.
  tm.tm_mon = num(0, 2) - 1;
  tm.tm_mday = num(3, 2);
  tm.tm_year = num(6, 4) - 1900;
  tm.tm_hour = num(11, 2);
  tm.tm_min = num(14, 2);
  tm.tm_sec = num(17, 2);
  // Leaves it to mktime to find out whether summer time applies.
  tm.tm_isdst = -1;
  // The year limits 70 and 1100 stand for 1970 and 3000.
  if (tm.tm_year < 70 || tm.tm_year > 1100 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 ||
      tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59) {
    return false;
  }
  // mktime rewrites its argument, so it works on a copy and tm keeps what the text said for the
  // comparison below.
  std::tm check = tm;
  // -1 is also a real time, the second before the epoch, so errno has to tell it from a failure
  // and must be cleared first.
  errno = 0;
  const std::time_t t = std::mktime(&check);
  if (t == std::time_t(-1) && errno != 0) return false;
  // A day past the month's end, or a local time skipped by a clock change,
  // comes back as another date.
  if (check.tm_year != tm.tm_year || check.tm_mon != tm.tm_mon || check.tm_mday != tm.tm_mday ||
      check.tm_hour != tm.tm_hour || check.tm_min != tm.tm_min || check.tm_sec != tm.tm_sec) {
    return false;
  }
  // Set only on success; a refused text leaves the caller's value as it was.
  time = std::int64_t(t);
  return true;
}

std::string EncodeSettingsArchive(const CDeviceProfile& profile) {
  // The table's accessors return writable references, so a copy is needed for a const profile.
  CDeviceProfile p = profile;
  std::string out;
  out.reserve(2048);
  char buf[64];
  for (const KeyRow& row : kRows) {
    const int count = row.count == 0 ? 1 : row.count;
    for (int i = 0; i < count; ++i) {
      std::string key = row.key;
      if (row.count != 0) {
        // Elements count from 0 in the profile and from 1 in the file: index 0 of kSpeedDial
        // becomes "keySpeedDial01".
        std::snprintf(buf, sizeof buf, "%02d", i + 1);
        key += buf;
      }
      switch (row.kind) {
        case Kind::kInt:
          AppendLine(out, key, std::to_string(row.intRef(p, i)));
          break;
        case Kind::kVersion:
          // Major and minor share one line, such as "4.2". The row is plain, so the loop comes
          // here once for it.
          AppendLine(out, key, std::to_string(row.intRef(p, 0)) + "." + std::to_string(row.intRef(p, 1)));
          break;
        case Kind::kText:
          AppendLine(out, key, OneLine(row.textRef(p, i)));
          break;
        case Kind::kDate:
          AppendLine(out, key, FormatArchiveDate(p.m_timeArchived));
          break;
      }
    }
  }
  return out;
}

bool WriteSettingsArchive(const std::filesystem::path& file, CDeviceProfile& profile, std::time_t now) {
  if (file.empty()) return false;
  // A bare file name has no parent folder to make.
  if (file.has_parent_path() && !platform::MakeOwnFolder(file.parent_path())) return false;
  // The date goes into a copy first, so the caller's profile takes the new date only once the file
  // has been written.
  CDeviceProfile dated = profile;
  dated.m_timeArchived = std::int64_t(now);
  if (!platform::WriteFileAtomically(file, EncodeSettingsArchive(dated))) return false;
  profile.m_timeArchived = dated.m_timeArchived;
  return true;
}

SettingsArchiveContent DecodeSettingsArchive(std::string_view bytes) {
  SettingsArchiveContent content;
  content.status = ArchiveStatus::kLoaded;

  // A UTF-8 byte order mark would otherwise become part of the first key, which would then not be
  // found.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // Declared outside the block because bytes may point into it for the rest of the function.
  std::string converted;
  // Decided for the text as a whole, not line by line; plain ASCII is valid UTF-8 and stays as it
  // is.
  if (!IsValidUtf8(bytes)) {
    // Archives of earlier versions were written in the Western code page.
    converted = Windows1252ToUtf8(bytes);
    bytes = converted;
  }

  CDeviceProfile& p = content.profile;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    // A last line without a line break is still read; the view then becomes empty and ends the
    // loop.
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);

    // The first '=' divides the line, so a value may itself contain one.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    const std::string_view key = TrimBlanks(line.substr(0, eq));
    const std::string_view value = TrimBlanks(line.substr(eq + 1));

    const KeyRow* row = nullptr;
    int index = 0;
    bool refused = false;
    if (!FindKey(key, row, index, refused)) {
      // Unknown keys are skipped silently, while a known name with an unfit number is reported to
      // the caller.
      if (refused) content.refusedKeys.emplace_back(key);
      continue;
    }
    switch (row->kind) {
      case Kind::kInt:
        row->intRef(p, index) = LeadingInt(value);
        break;
      case Kind::kVersion: {
        // Both parts start at 0, so nothing from an earlier line is carried over if ParseVersion
        // leaves one unset.
        int nMajor = 0;
        int nMinor = 0;
        ParseVersion(value, &nMajor, &nMinor);
        row->intRef(p, 0) = nMajor;
        row->intRef(p, 1) = nMinor;
        break;
      }
      case Kind::kText:
        row->textRef(p, index) = std::string(value);
        break;
      case Kind::kDate: {
        std::int64_t time = 0;
        if (!ParseArchiveDate(value, time)) {
          content.refusedKeys.emplace_back(key);
          // Continues with the next line of the text, past the Set below, so a refused date is not
          // marked as present.
          continue;
        }
        p.m_timeArchived = time;
        break;
      }
    }
    // Reached only for a value that was stored. When a key occurs twice, the later accepted line
    // overwrites the earlier one and the bit simply stays set.
    content.keys.Set(row->field, index);
  }

  // Regions 0 to 5 are kept and anything else becomes 0: 6 and -1 both do. The presence bit is
  // left as it is.
  if (p.m_nFmRegion < 0 || p.m_nFmRegion > 5) p.m_nFmRegion = 0;
  return content;
}

// The model is settled before the version, so a foreign archive is reported as foreign whatever
// its version. An archived model of 0 matches nothing, not even a target of 0.
ArchiveStatus CheckArchiveAcceptance(const CDeviceProfile& archived, int nTargetModel,
                                     const CompactModelNameFn& compactName) {
  const int nModel = archived.m_nModel;
  bool sameModel = nModel != 0 && nModel == nTargetModel;
  // Different model numbers still match when they share a compact name. The function may be unset,
  // and then only equal numbers count.
  if (!sameModel && nModel != 0 && compactName) {
    const std::string name = compactName(nModel);
    // Two models without a name would otherwise be taken for the same one.
    sameModel = !name.empty() && name == compactName(nTargetModel);
  }
  if (!sameModel) return ArchiveStatus::kForeignModel;

  // The limits follow the archived model, not the target: 1.2 for this one and 4.2 for those
  // listed below. A model not named here is accepted at any version.
  if (nModel == 0x4D35 && archived.CompareVersion(1, 2) < 0) return ArchiveStatus::kVersionRefused;
  switch (nModel) {
    case 0x4D30:
    case 0x4D40:
    case 0x5060:
    case 0x5061:
    case 0x5070:
    case 0x5080:
      if (archived.CompareVersion(4, 2) < 0) return ArchiveStatus::kVersionRefused;
      break;
    default:
      break;
  }
  return ArchiveStatus::kLoaded;
}

SettingsArchiveContent LoadSettingsArchive(const std::filesystem::path& file, int nTargetModel,
                                           const CompactModelNameFn& compactName) {
  SettingsArchiveContent content;
  if (file.empty()) return content;  // kMissing

  // Nothing but a plain file is read: a FIFO or a device in its place would
  // keep the reader waiting.
  platform::OpenFailure opening = platform::OpenFailure::kNone;
  const int fd = platform::OpenPlainFile(file, &opening);
  if (fd < 0) {
    // Another user's file (or link) at its name, where others may add files
    // to the data folder, is none of the user's.
    const bool bMissing = (opening == platform::OpenFailure::kCannotOpen && errno == ENOENT) ||
                          opening == platform::OpenFailure::kOthers;
    // Only absence and another user's file count as missing; other failures to open are reported
    // as unreadable.
    content.status = bMissing ? ArchiveStatus::kMissing : ArchiveStatus::kUnreadable;
    return content;
  }
  struct stat st {};
  // Asks about the open descriptor and not the path, so the size belongs to the very file that is
  // read next.
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    content.status = ArchiveStatus::kUnreadable;
    return content;
  }
  // Turns away a large file before any of it is read into memory.
  if (std::uint64_t(st.st_size) > kMaxSettingsArchiveBytes) {
    ::close(fd);
    content.status = ArchiveStatus::kTooLarge;
    return content;
  }
  // Read up to one byte past the cap, in case the file grew meanwhile.
  std::string bytes;
  const bool bRead = platform::ReadUpTo(fd, kMaxSettingsArchiveBytes + 1, bytes);
  ::close(fd);
  if (!bRead) {
    content.status = ArchiveStatus::kUnreadable;
    return content;
  }
  if (bytes.size() > kMaxSettingsArchiveBytes) {
    content.status = ArchiveStatus::kTooLarge;
    return content;
  }

  // Replaces the whole content, including the status; the next line then overwrites the decoder's
  // kLoaded with the outcome of the model and version check.
  content = DecodeSettingsArchive(bytes);
  content.status = CheckArchiveAcceptance(content.profile, nTargetModel, compactName);
  return content;
}
