#pragma once
// The keys an update wrote to a unit's persistent store before its firmware
// moved, kept in the data folder until they are put back: an update that
// stops before the firmware moves, while the unit cannot be reached (it is
// in firmware-management mode, or away), leaves them to be put back the
// next time the unit runs its firmware, also after the program has been
// closed and started again.
//
// One file per unit, named by its Bluetooth address as the device header
// shows it, without the brackets ("5B000200A1C3.ovmgrkeys"), in the data
// folder beside the settings archives; replaced whole (platform/AtomicFile.h)
// at each change and removed once nothing is left to put back. Its text:
//
//   keys put back 2
//   address 0000C3A10200005B            the address key's eight bytes, b0 first
//   version 20000000 -                  the version keys 0x02A4 and 0x0293 as
//                                       read before the first write (- none held)
//   key 0298 fixed 0100 0000            key, its length (fixed or any), what it
//   key 02C2 any 54006500... 5400...    held before, what was written (hex bytes)
//
// The keys are used only while the unit's version keys hold what they held
// then (what the update itself wrote to them, where it did): a unit whose
// version keys changed since runs other firmware, and the keys of the
// firmware it ran are not put into it.
//
// The file is read as outside input: at most kMaxPutBackRecordBytes, every
// line as above and nothing else, at most kMaxPutBackKeys keys, each once and
// each one an update writes (IsUpdateWrittenKey), each value an even count of
// bytes from 2 to platform::kPsMaxBytes, the address in the file the one its
// name gives. A file that is not so is left as it is and not used.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FolderHandle.h"

// One key written, with what it held before and what was written to it.
struct PutBackKey {
  std::uint16_t key = 0;
  // The key's length is not fixed (a name): it is read back as long as the
  // device holds it.
  bool bAnyLength = false;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;

  bool operator==(const PutBackKey&) const = default;
};

// The version keys of a unit as read before an update's first write: each
// key's four bytes, or nothing where the unit holds no value for it.
struct PutBackVersionKeys {
  std::optional<std::array<std::uint8_t, 4>> version;      // 0x02A4
  std::optional<std::array<std::uint8_t, 4>> alternative;  // 0x0293

  bool operator==(const PutBackVersionKeys&) const = default;
};

struct PutBackRecord {
  std::array<std::uint8_t, 8> address{};  // key 0x0001's bytes b0..b7
  PutBackVersionKeys versionKeys;
  std::vector<PutBackKey> keys;           // in the order written

  bool operator==(const PutBackRecord&) const = default;
};

// The keys an update writes to a unit before its firmware moves (the VOX
// switches of older firmware, the version key, the partner variant's
// identity): the only keys a record may name.
bool IsUpdateWrittenKey(std::uint16_t key);

constexpr std::size_t kMaxPutBackKeys = 16;
constexpr std::size_t kMaxPutBackRecordBytes = 64 * 1024;

// The record's text; empty when it holds no key or breaks a bound above.
std::string FormatPutBackRecord(const PutBackRecord& record);
// The record a text holds, or nothing when it is not such a text.
std::optional<PutBackRecord> ParsePutBackRecord(std::string_view text);

// The file name of the record of the unit with this address.
std::string PutBackRecordName(const std::array<std::uint8_t, 8>& address);

// Every record kept in folder (the data folder, through its handle: see
// platform/FolderHandle.h), read as above; files that are not records, or
// not records as they must be, are passed over, and so is a link or a
// file that is not the user's to take (platform/FolderHandle.h's TakenIn)
// at a record's name.
std::vector<PutBackRecord> ReadPutBackRecords(const platform::FolderHandle& folder);
// The unit's record in folder, when there is one as it must be.
std::optional<PutBackRecord> ReadPutBackRecordOf(const platform::FolderHandle& folder,
                                                 const std::array<std::uint8_t, 8>& address);
// Keeps record in folder, replacing the unit's earlier one (readable by the
// user alone); a record without keys removes it. False when it could not
// be written.
bool KeepPutBackRecord(const platform::FolderHandle& folder, const PutBackRecord& record);
// Removes the unit's record from folder (only a file of the user's).
void RemovePutBackRecord(const platform::FolderHandle& folder, const std::array<std::uint8_t, 8>& address);
