#pragma once
// Settings archive: the settings of a device saved before a firmware update,
// one file per model in the data folder, named "<compact model name>.ovmgrarch".
// The restore page reads it back to pick the matching backup firmware and to
// write the settings to the device after a restore.
//
// Format: text lines "key=value" ending in CR LF, no header, no blank lines.
// Integers are decimal; versions "major.minor"; the date "%m/%d/%Y %H:%M:%S"
// in local time; numbered keys carry a two-digit index from 01 (key NN holds
// element NN - 1). Texts are written in UTF-8; older archives written in a
// single-byte code page are read too.
//
// Writer and reader share one table of keys (SettingsArchive.cpp), so a key
// the reader knows is also written.

#include <bitset>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceProfile.h"

// Largest archive file the reader accepts.
constexpr std::size_t kMaxSettingsArchiveBytes = 64 * 1024;

// Compact (file) form of a model's name; "" for an unknown code.
using CompactModelNameFn = std::function<std::string(int nModel)>;

// One key of the archive (numbered keys count as one field with an index).
enum class ArchiveField : int {
  kManagerVersion,
  kDeviceRecognized,
  kDeviceName,
  kDeviceVersion,
  kSecondaryVersionType,
  kSecondaryVersion,
  kDateArchived,
  kIntercomVox,
  kHandsfreeVox,
  kEdr,
  kVoicePrompt,
  kPlc,
  kBitpoolRate,
  kMicrophoneBoost,
  kSidetone,
  kIntercomNoiseShield,
  kAutoGainControl,
  kBasicSetting,        // 01..10
  kVoxSensitivity,      // 01..02
  kSmartVolumeControl,  // 01..02
  kCameraSetting,       // 01..04
  kRadioTransmitGain,
  kAudioChannelTimeout,
  kAudioBoost,
  kAutoStartRecording,
  kHdIntercom,
  kFmStationGuide,
  kHdVoice,
  kAudioSourcePriority,
  kBackdropAudio,
  kRoutePromptPriority,
  kAutoOnOff,
  kFmRegion,
  kFmMagicCode,
  kFmCurrentFrequency,
  kFmCurrentPreset,
  kFmPreset,  // 01..10
  kFmRds,
  kSpeedDial,  // 01..03
  kCount
};

// Which keys an archive held (with a valid value).
class ArchiveKeys {
 public:
  // nIndex: element of a numbered key (0-based); 0 for the others.
  bool Has(ArchiveField field, int nIndex = 0) const;
  void Set(ArchiveField field, int nIndex);
  // Number of keys held.
  std::size_t Count() const { return m_bits.count(); }

 private:
  std::bitset<96> m_bits;
};

enum class ArchiveStatus {
  kLoaded,         // read and accepted for the target model
  kMissing,        // no archive for the model
  kUnreadable,     // the file could not be read
  kTooLarge,       // larger than kMaxSettingsArchiveBytes: not read
  kForeignModel,   // the archive holds another model (or none)
  kVersionRefused  // the archived firmware is too old to be restored
};

struct SettingsArchiveContent {
  ArchiveStatus status = ArchiveStatus::kMissing;
  // Starts as a default profile; holds what the archive's lines set.
  CDeviceProfile profile;
  ArchiveKeys keys;
  // Keys of lines that were refused: a numbered key outside its range, or a
  // date that names no valid time.
  std::vector<std::string> refusedKeys;

  bool Accepted() const { return status == ArchiveStatus::kLoaded; }
};

// The archive file of a model: the data folder and "<name>.ovmgrarch". Empty
// when the name is empty or not a plain file name, or without a data folder.
std::filesystem::path SettingsArchivePath(std::string_view compactName);
// The same in the data folder dataFolder as found earlier (its way not
// walked here: what reads or writes the file walks it); empty when
// dataFolder is.
std::filesystem::path SettingsArchivePath(const std::filesystem::path& dataFolder, std::string_view compactName);

// The archive text of a profile; its date line is profile.m_timeArchived in
// local time. Line breaks inside the device name and the speed-dial numbers
// are dropped, so that a value always stays on its own line.
std::string EncodeSettingsArchive(const CDeviceProfile& profile);

// Writes the archive of profile to file, dated now, replacing the file only
// once the whole archive is safely written (the folder is created when
// missing). On success profile.m_timeArchived becomes now. False when the
// archive could not be written; an existing archive is then left unchanged.
bool WriteSettingsArchive(const std::filesystem::path& file, CDeviceProfile& profile,
                          std::time_t now = std::time(nullptr));

// Reads archive text into a default profile (status kLoaded; no model or
// version check). The numbered keys are taken only inside their range; an
// FM region outside 0..5 reads 0.
SettingsArchiveContent DecodeSettingsArchive(std::string_view bytes);

// Whether an archived profile may be restored on the target model: it must
// hold that model or one sharing its compact name, and its firmware must not
// be too old for a restore (0x4D35 below 1.2; 0x4D30, 0x4D40, 0x5060, 0x5061,
// 0x5070, 0x5080 below 4.2).
ArchiveStatus CheckArchiveAcceptance(const CDeviceProfile& archived, int nTargetModel,
                                     const CompactModelNameFn& compactName);

// Reads and checks the archive file for the target model.
SettingsArchiveContent LoadSettingsArchive(const std::filesystem::path& file, int nTargetModel,
                                           const CompactModelNameFn& compactName);

// The date text of the archive for a time ("%m/%d/%Y %H:%M:%S", local time).
std::string FormatArchiveDate(std::int64_t time);
// A date text of the archive as a time; false when it is not exactly of that
// form or names no valid local time (years 1970 to 3000).
bool ParseArchiveDate(std::string_view text, std::int64_t& time);
