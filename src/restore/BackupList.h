#pragma once
// The update server's backup list ("Revisions" under the server base): the
// earlier firmware of each model that can be installed again, by version
// and, where the firmware exists in several voice-prompt languages, by
// language.
//
// The list has the text form of the firmware index (firmware/FirmwareIndex.h):
// lines end with a line feed, fields are separated by ':' and trimmed.
//
//   model : version : file                one backup firmware
//   model : version : language : file     one voice-prompt variant of it
//
// The model is the compact model name, the version "v" and major.minor (the
// four-number camera a.b.c.d), the language its English name (compared
// without regard to letter case) and the file the name on the server.
//
// The restore page looks for the backup of the archived firmware: the first
// single line of the model with that version, or the run of variant lines of
// the model with that version. The run is read in list order and ends at the
// first line that does not continue it. A line whose file is not a plain file
// name (IsSafeServerFileName) is passed over.

#include <cstdint>
#include <string_view>

#include "firmware/FirmwareIndex.h"

class CDeviceProfile;
class CFirmwareJob;

// Largest backup list taken from the server.
constexpr std::int64_t kMaxBackupListBytes = 1024 * 1024;

// What the scan looks for: the model, the last chosen language (a later
// variant of it is selected while the run is read) and the UI language to
// select at the end, as for the firmware index.
using BackupListQuery = FirmwareIndexQuery;

// state kWithModel: a backup of the archived version is on the server (then
// version, serverFile, variants and nSelected describe it; otherwise they are
// empty); kWithoutModel: the list has none; kNotAList: the text is no list.
struct BackupListResult : FirmwareIndexResult {
  bool Found() const { return state == ServerListState::kWithModel; }
};

// Looks for the backup of the archived firmware (archived.m_nVersionMajor and
// m_nVersionMinor; the four-number camera compares all four numbers) in the
// downloaded list text, and tells in the same pass whether the text is a
// list at all (a well-formed line, IsFirmwareLine).
BackupListResult ScanBackupList(std::string_view text, const BackupListQuery& query, const CDeviceProfile& archived);

// Puts a scan result into the restore page's job: whether a backup is
// available (m_bShowSettingsList and m_bFinished), its version, the file and
// the (file, language) pairs. The job has been reset before.
void ApplyBackupList(const BackupListResult& result, CFirmwareJob& job);
