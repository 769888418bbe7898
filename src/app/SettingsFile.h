#pragma once
// The program's settings file "OrvalisDeviceManager.ovmgrconf" in the data
// folder: key=value lines, read whole as UTF-8 and written atomically. Lines
// are written with CR LF; read, they may end with LF, CR LF or a CR alone.
//
//   keyManagerVersion=v1.4
//   keyManagerLanguage=German
//   keyApplyToFirmwareLanguage=1
//   keyDeviceTarget=19728
//   keyFirmwareLanguage=English
//   keyCurrentPath=/home/rider/Downloads/
//
// Three further keys are optional: keyUsbVendorId (the maker's USB vendor id,
// "0x" and four hex digits), keyServerBase (the update server's https base
// address) and keyEnableChipWrites (1: persistent-store writes and firmware
// transfers through the Bluetooth chip's engine, which are off until the
// user enables them; 0 or absent: off). They are written only when the file
// held them or their value differs from the built-in one.
//
// Reading never fails the program: a missing or unreadable file leaves the
// defaults, and a line that is not a known key with a usable value is
// skipped. Such lines (other keys, notes, values the program refuses) are
// kept as they are and written back after the program's own lines; only a
// line too long for a settings file is dropped, alone.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The update server's base address used when the settings file names none.
extern const char* const kDefaultServerBase;

struct ManagerSettings {
  ManagerSettings();

  std::string strManagerVersion;  // as read; never used otherwise
  int nLanguage = 0;              // UI language index 0..12
  int bApplyToFirmwareLanguage = 1;
  int nDeviceTarget = 0;
  std::string strFirmwareLanguage;  // English name of the voice-prompt language
  std::string strCurrentPath;       // folder of the last save dialog

  int nUsbVendorId;  // the maker's USB vendor id, 1..0xFFFF
  bool bUsbVendorIdStored = false;
  std::string strServerBase;
  bool bServerBaseStored = false;
  bool bEnableChipWrites = false;
  bool bEnableChipWritesStored = false;

  // Lines of the file the program does not use, as they were (without
  // their line end, so without CR or LF), in their order.
  std::vector<std::string> keptLines;
};

// The longest line a settings file may hold (a key and a path).
constexpr std::size_t kMaxSettingsLineLength = 8192;

// The file's place: the data folder (platform::GetDataFolder) and its name;
// empty without a data folder (reading and writing it then fail).
std::filesystem::path SettingsFilePath();

// Applies every usable line of text to settings (keys absent from the text
// keep their values; a key given twice takes its last value) and keeps the
// others; lines longer than kMaxSettingsLineLength are skipped.
void ParseSettingsText(std::string_view text, ManagerSettings& settings);

// The file's content for settings, lines ended with CR LF: the program's
// keys, then the kept lines.
std::string FormatSettingsText(const ManagerSettings& settings);

// Reads the file into settings. False, with settings untouched, when the file
// is missing or unreadable. Of a file larger than a settings file can be, the
// beginning is read; an overlong line is skipped without the rest.
bool ReadSettingsFile(const std::filesystem::path& path, ManagerSettings& settings);

// Replaces the file with settings: written to a temporary file in the same
// folder (created when missing), flushed, then renamed over the old file, so
// that a crash leaves either the old or the new file (platform/AtomicFile.h).
// False on any failure (the old file is then unchanged).
bool WriteSettingsFile(const std::filesystem::path& path, const ManagerSettings& settings);
