/*
 * Turns the list of keys an update wrote to a unit into a small text file and back, one file per
 * unit address. FormatPutBackRecord and ParsePutBackRecord are two halves of one grammar and share
 * the word constants, the value check and the key check, so a change to one side needs the same
 * change to the other. Writing goes from KeepPutBackRecord through the formatter to an atomic
 * replacement. Reading goes from a name through ReadRecordFrom to the parser, and the address
 * inside must lead back to that name. A text that breaks a rule is dropped whole, without a partly
 * filled record.
 */
#include "firmware/PutBackRecord.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "firmware/DfuFileCheck.h"
#include "platform/AtomicFile.h"
#include "platform/DfuEngine.h"
#include "platform/FileReads.h"
#include "platform/OwnWay.h"
#include "transport/PsSettings.h"

namespace {

// Compared as a whole line, so a text whose heading carries another number is refused before its
// other lines are looked at.
constexpr std::string_view kHeading = "keys put back 2";
// The line words include their blank, so removing the word leaves the line at its first field.
constexpr std::string_view kAddressWord = "address ";
constexpr std::string_view kVersionWord = "version ";
// Not a hex digit, so a key that is not held cannot be confused with a value.
constexpr std::string_view kNotHeld = "-";
constexpr std::string_view kKeyWord = "key ";
constexpr std::string_view kFixedLength = "fixed";
constexpr std::string_view kAnyLength = "any";
constexpr std::string_view kExtension = ".ovmgrkeys";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// High half of each byte first, in capitals: 0x5B gives "5B". IsRecordFileName accepts capitals
// alone, so file names depend on this.
void AppendHex(std::string& text, const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0F];
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of a hex text of an even length; nothing for anything else.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text) {
  // The loop reads two characters at a time; an odd length would make it read past the end. An
  // empty text passes and gives no bytes, which the callers turn away by their own size checks.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexValue(text[i]);
    const int lo = HexValue(text[i + 1]);
    // Tested before the shift, since -1 would otherwise be merged into a byte.
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(std::uint8_t(hi << 4 | lo));
  }
  return bytes;
}

// A value a key may hold: whole words, and no more than the store keeps.
bool IsKeyValue(const std::vector<std::uint8_t>& value) {
  return !value.empty() && value.size() % 2 == 0 && value.size() <= platform::kPsMaxBytes;
}

// The next field of a line, up to a blank or the line's end.
std::string_view TakeField(std::string_view& line) {
  // Without a blank, find gives npos and min turns it into the line's end. The blank itself is
  // dropped, so two blanks in a row yield an empty field, which every field's check refuses.
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end == line.size() ? end : end + 1);
  return field;
}

// Reads what follows "key ": "0298 fixed 0100 0000" gives key 0x0298, a fixed length, before 01 00
// and after 00 00.
std::optional<PutBackKey> ParseKeyLine(std::string_view line) {
  PutBackKey key;
  const std::optional<std::vector<std::uint8_t>> number = ParseHex(TakeField(line));
  if (!number || number->size() != 2) return std::nullopt;
  key.key = std::uint16_t((*number)[0] << 8 | (*number)[1]);
  const std::string_view length = TakeField(line);
  if (length == kAnyLength) {
    key.bAnyLength = true;
  } else if (length != kFixedLength) {
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> before = ParseHex(TakeField(line));
  std::optional<std::vector<std::uint8_t>> after = ParseHex(TakeField(line));
  // Anything still in the line here would be a fifth field.
  if (!line.empty() || !before || !after || !IsKeyValue(*before) || !IsKeyValue(*after)) return std::nullopt;
  key.before = std::move(*before);
  key.after = std::move(*after);
  return key;
}

void AppendVersionKey(std::string& text, const std::optional<std::array<std::uint8_t, 4>>& key) {
  if (key) {
    AppendHex(text, key->data(), key->size());
  } else {
    text += kNotHeld;
  }
}

// The outer optional tells whether the field could be read, the inner one whether the unit held a
// value. "-" gives a filled outer and an empty inner one; "2000" has two bytes instead of four and
// gives an empty outer one.
std::optional<std::optional<std::array<std::uint8_t, 4>>> ParseVersionKey(std::string_view field) {
  if (field == kNotHeld) return std::optional<std::array<std::uint8_t, 4>>();
  const std::optional<std::vector<std::uint8_t>> bytes = ParseHex(field);
  if (!bytes || bytes->size() != 4) return std::nullopt;
  std::array<std::uint8_t, 4> key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return std::optional<std::array<std::uint8_t, 4>>(key);
}

std::optional<PutBackVersionKeys> ParseVersionLine(std::string_view line) {
  if (!line.starts_with(kVersionWord)) return std::nullopt;
  line.remove_prefix(kVersionWord.size());
  const auto version = ParseVersionKey(TakeField(line));
  const auto alternative = ParseVersionKey(TakeField(line));
  // A missing second field arrives as an empty text, has zero bytes and fails here too.
  if (!version || !alternative || !line.empty()) return std::nullopt;
  return PutBackVersionKeys{*version, *alternative};
}

bool IsRecordFileName(const std::string& name) {
  constexpr std::size_t kDigits = 12;
  if (name.size() != kDigits + kExtension.size() || !name.ends_with(kExtension)) return false;
  return std::all_of(name.begin(), name.begin() + kDigits,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

// Applied when writing and when reading, so a file edited by hand cannot name some other key of
// the store.
bool IsUpdateWrittenKey(std::uint16_t key) {
  if (key == kPsKeyIntercomVox || key == kPsKeyHandsfreeVox || key == kPsKeyVersion) return true;
  const std::vector<StoreKeyWrite> partner = PartnerVariantKeys();
  return std::any_of(partner.begin(), partner.end(), [key](const StoreKeyWrite& w) { return w.key == key; });
}

std::string FormatPutBackRecord(const PutBackRecord& record) {
  if (record.keys.empty() || record.keys.size() > kMaxPutBackKeys) return {};
  std::string text(kHeading);
  text += '\n';
  text += kAddressWord;
  AppendHex(text, record.address.data(), record.address.size());
  text += '\n';
  text += kVersionWord;
  AppendVersionKey(text, record.versionKeys.version);
  text += ' ';
  AppendVersionKey(text, record.versionKeys.alternative);
  text += '\n';
  for (const PutBackKey& key : record.keys) {
    // One unfit key voids the whole text; leaving it out would silently lose a key that has to be
    // put back.
    if (!IsKeyValue(key.before) || !IsKeyValue(key.after) || !IsUpdateWrittenKey(key.key)) return {};
    const std::uint8_t number[2] = {std::uint8_t(key.key >> 8), std::uint8_t(key.key)};
    text += kKeyWord;
    AppendHex(text, number, 2);
    text += ' ';
    text += key.bAnyLength ? kAnyLength : kFixedLength;
    text += ' ';
    AppendHex(text, key.before.data(), key.before.size());
    text += ' ';
    AppendHex(text, key.after.data(), key.after.size());
    text += '\n';
  }
  // The reader's own limit, so a text too long to be read back is not handed out for writing.
  if (text.size() > kMaxPutBackRecordBytes) return {};
  return text;
}

std::optional<PutBackRecord> ParsePutBackRecord(std::string_view text) {
  // The closing line break shows that the last line is complete; a text cut off inside a line
  // fails here.
  if (text.size() > kMaxPutBackRecordBytes || text.empty() || text.back() != '\n') return std::nullopt;
  // Without this the loop would find an empty line after the last key and refuse the record.
  text.remove_suffix(1);
  PutBackRecord record;
  int nLine = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (nLine == 0) {
      if (line != kHeading) return std::nullopt;
    } else if (nLine == 1) {
      if (!line.starts_with(kAddressWord)) return std::nullopt;
      line.remove_prefix(kAddressWord.size());
      const std::optional<std::vector<std::uint8_t>> address = ParseHex(line);
      if (!address || address->size() != record.address.size()) return std::nullopt;
      std::copy(address->begin(), address->end(), record.address.begin());
    } else if (nLine == 2) {
      const std::optional<PutBackVersionKeys> versionKeys = ParseVersionLine(line);
      if (!versionKeys) return std::nullopt;
      record.versionKeys = *versionKeys;
    } else {
      if (!line.starts_with(kKeyWord) || record.keys.size() == kMaxPutBackKeys) return std::nullopt;
      line.remove_prefix(kKeyWord.size());
      std::optional<PutBackKey> key = ParseKeyLine(line);
      if (!key || !IsUpdateWrittenKey(key->key)) return std::nullopt;
      // With two lines for one key it would be unclear which earlier value to put back.
      const bool bTwice = std::any_of(record.keys.begin(), record.keys.end(),
                                      [&](const PutBackKey& k) { return k.key == key->key; });
      if (bTwice) return std::nullopt;
      record.keys.push_back(std::move(*key));
    }
    ++nLine;
    // Must come before the removal below, which would otherwise step one past the end of the text.
    if (end == text.size()) break;
    text.remove_prefix(end + 1);
  }
  // Also catches a text that ends after its heading, address or version line.
  if (record.keys.empty()) return std::nullopt;
  return record;
}

// The bytes 00 00 C3 A1 02 00 00 5B, b0 first, give "5B000200A1C3" and the extension.
std::string PutBackRecordName(const std::array<std::uint8_t, 8>& address) {
  // As the header shows the address: b7, b6, b4, b0, b3, b2.
  const std::uint8_t shown[6] = {address[7], address[6], address[4], address[0], address[3], address[2]};
  std::string name;
  AppendHex(name, shown, 6);
  return name + std::string(kExtension);
}

namespace {

// The record read from the open file fd named name (closed here).
std::optional<PutBackRecord> ReadRecordFrom(int fd, const std::string& name) {
  if (fd < 0) return std::nullopt;
  std::string bytes;
  // One byte more than allowed, so that an oversized file reaches the parser as too long and not
  // as a shortened text that might look complete.
  const bool bRead = platform::ReadUpTo(fd, kMaxPutBackRecordBytes + 1, bytes);
  ::close(fd);
  if (!bRead) return std::nullopt;
  std::optional<PutBackRecord> record = ParsePutBackRecord(bytes);
  // A record copied or renamed to another unit's name would put one unit's values into another.
  if (!record || PutBackRecordName(record->address) != name) return std::nullopt;
  return record;
}

}  // namespace

std::optional<PutBackRecord> ReadPutBackRecordOf(const platform::FolderHandle& folder,
                                                 const std::array<std::uint8_t, 8>& address) {
  const std::string name = PutBackRecordName(address);
  return ReadRecordFrom(platform::OpenFileAt(folder, name), name);
}

std::vector<PutBackRecord> ReadPutBackRecords(const platform::FolderHandle& folder) {
  std::vector<PutBackRecord> records;
  for (const std::string& name : platform::FileNamesAt(folder)) {
    // Other files of the data folder are passed over by name, without being opened.
    if (!IsRecordFileName(name)) continue;
    if (std::optional<PutBackRecord> record = ReadRecordFrom(platform::OpenFileAt(folder, name), name)) {
      records.push_back(std::move(*record));
    }
  }
  return records;
}

bool KeepPutBackRecord(const platform::FolderHandle& folder, const PutBackRecord& record) {
  if (folder.empty()) return false;
  // Nothing left to put back counts as kept, whether or not a file was there to remove.
  if (record.keys.empty()) {
    RemovePutBackRecord(folder, record.address);
    return true;
  }
  const std::string text = FormatPutBackRecord(record);
  // The unit's earlier file stays untouched when the new record cannot be expressed.
  if (text.empty()) return false;
  return platform::WriteFileAtomicallyAt(folder, PutBackRecordName(record.address), text);
}

void RemovePutBackRecord(const platform::FolderHandle& folder, const std::array<std::uint8_t, 8>& address) {
  // The folder is synced only after RemoveOwnFileAt reports success.
  if (platform::RemoveOwnFileAt(folder, PutBackRecordName(address))) platform::SyncFolderAt(folder);
}
