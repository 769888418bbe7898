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

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDeviceProfile;
class CFirmwareJob;

// Largest backup list taken from the server.
constexpr std::int64_t kMaxBackupListBytes = 1024 * 1024;

struct BackupListQuery {
  // Compact name of the target model; empty: no line matches.
  std::string modelName;
  // The target is the camera whose versions have four numbers.
  bool bFourNumberVersion = false;
  // The voice-prompt language last chosen (English name): a later variant of
  // this language is selected while the run is read.
  std::string firmwareLanguage;
  // When not empty: the variant of this language (the English name of the UI
  // language) is selected at the end, if the run has it.
  std::string applyLanguage;
};

struct BackupVariant {
  std::string file;
  std::string language;  // English name, as the server writes it
};

struct BackupListResult {
  // A backup of the archived version is on the server.
  bool bFound = false;
  // Its version: [0] major, [1] minor; for the four-number camera a.b.c.d
  // as [2] a, [3] b, [0] c, [1] d (otherwise [2] and [3] are 0).
  std::array<int, 4> version{};
  // The file to download; empty when nothing was found.
  std::string serverFile;
  // The voice-prompt variants in list order, no language twice (empty for a
  // single backup file).
  std::vector<BackupVariant> variants;
  // The selected variant, -1 without variants.
  int nSelected = -1;
};

// Looks for the backup of the archived firmware (archived.m_nVersionMajor and
// m_nVersionMinor; the four-number camera compares all four numbers) in the
// downloaded list text.
BackupListResult ScanBackupList(std::string_view text, const BackupListQuery& query, const CDeviceProfile& archived);

// Puts a scan result into the restore page's job: whether a backup is
// available (m_bShowSettingsList and m_bFinished), its version, the file and
// the (file, language) pairs. The job has been reset before.
void ApplyBackupList(const BackupListResult& result, CFirmwareJob& job);
