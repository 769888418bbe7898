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
// held them or their value differs from the built-in one. The program takes
// them at its start and never changes them: its writes (UpdateSettingsFile)
// keep their values as the file holds them at the moment of the write, as
// they keep every other line, so that a line the user adds or edits while
// the program runs is kept, and a write that would change none of its own
// values is not made. Of its own values a write puts into the file only
// those set in this run: a value the file holds that nothing in this run
// set stays the file's, and a key the file lacks stays out of it (it reads
// as its default). A write puts the lines of the program's own keys and
// those of the optional keys with a usable value first, each once (a key
// given twice: its last line): the version stamp and the values set in this
// run as the program writes them, every other one as the file holds it
// (typedLines), so that a value typed by hand that the program reads
// otherwise ("German # mine", 0x4D10) is not rewritten; every other line
// goes back as the file holds it, after them.
//
// Reading never fails the program: a missing or unreadable file leaves the
// defaults, and a line that is not a known key with a usable value is
// skipped. Such lines (other keys, notes, values the program refuses, lines
// too long to be a setting) are kept and written back after the program's
// own lines, so that reading and writing the file never loses one of them:
//
// - line by line (keptLines), each ended with CR LF when written, as long as
//   they come to no more than kMaxKeptLinesBytes as written and none is
//   longer than kMaxSettingsLineLength;
// - from the first line that does not fit on, byte for byte as they stand in
//   the file (keptRest), less the lines of the program's own keys among
//   them, whose values are taken as anywhere else.
//
// A file larger than kMaxSettingsFileSize is read for the settings in its
// first kMaxSettingsFileSize bytes, and never rewritten; nor is a file
// whose written form would be larger (measured as written, each line with
// its CR LF, as kMaxKeptLinesBytes is), so that every file the program
// writes is read whole again.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EditedFile.h"

// The update server's base address used when the settings file names none.
extern const char* const kDefaultServerBase;

// The values of the program's own keys that it changes while it runs, one
// bit each (ManagerSettings::nOwnKeysHeld, nSetInThisRun).
enum OwnValue : unsigned {
  kOwnLanguage = 1,
  kOwnApplyToFirmwareLanguage = 2,
  kOwnDeviceTarget = 4,
  kOwnFirmwareLanguage = 8,
  kOwnCurrentPath = 16,
  kEveryOwnValue = 31,
};

// The keys whose lines a write can give back as the file holds them
// (ManagerSettings::typedLines): the own values, in OwnValue's order, and
// the optional keys.
enum TypedKey : unsigned {
  kTypedLanguage,
  kTypedApplyToFirmwareLanguage,
  kTypedDeviceTarget,
  kTypedFirmwareLanguage,
  kTypedCurrentPath,
  kTypedUsbVendorId,
  kTypedServerBase,
  kTypedEnableChipWrites,
  kTypedKeyCount,
};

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

  // Read from a file: the own values whose keys it holds with a usable
  // value (OwnValue bits).
  unsigned nOwnKeysHeld = 0;
  // Handed to a write (UpdateSettingsFile, SettingsFileHolds): the own
  // values set in this run, by the user or by what the device told; only
  // those are written. Formatted (FormatSettingsText): the own values
  // written as the program writes them; of the others, those the file held
  // go back as its lines (typedLines), and the rest stay out.
  unsigned nSetInThisRun = kEveryOwnValue;
  // Read from a file: the line (without its line end) that gave each key
  // its value, as it stands in the file, by TypedKey; empty for a key the
  // file does not hold. Written back where the value written is the one it
  // reads as and nothing in this run set it.
  std::array<std::string, kTypedKeyCount> typedLines;

  // Lines of the file the program does not use, as they were (without
  // their line end, so without CR or LF), in their order.
  std::vector<std::string> keptLines;
  // The file from the first such line keptLines could not take on, as it
  // was (line ends included), less the lines of the program's keys.
  std::string keptRest;
  // Read from a file larger than a settings file may be: its beginning was
  // read, and the file is left as it is (WriteSettingsFile refuses).
  bool bFileTooLarge = false;
};

// The longest line that can be a setting (a key and a path). A byte-order
// mark at the start of the text is no part of its first line.
constexpr std::size_t kMaxSettingsLineLength = 8192;
// Kept lines taken one by one: this many bytes of them as written (each
// with its CR LF); the ones after go into keptRest.
constexpr std::size_t kMaxKeptLinesBytes = 64 * 1024;
// The largest settings file read whole and rewritten.
constexpr std::size_t kMaxSettingsFileSize = 4 * 1024 * 1024;

// The file's place: the data folder (platform::DataFolderPath, whether it
// exists yet or not) and its name; empty without a data folder (reading and
// writing it then fail).
std::filesystem::path SettingsFilePath();

// Applies every usable line of text to settings (keys absent from the text
// keep their values; a key given twice takes its last value) and keeps the
// others, in keptLines and then in keptRest; a line longer than
// kMaxSettingsLineLength is never applied. Of the zero bytes a write in
// place cut short leaves at the file's end (kept by an edit since), a line
// of nothing else is no line, wherever it stands, and those that end the
// text are no part of its last line.
void ParseSettingsText(std::string_view text, ManagerSettings& settings);

// The file's content for settings: the program's keys (those of the own
// values written as nSetInThisRun and typedLines say) and the kept lines,
// each ended with CR LF, then keptRest as it is.
std::string FormatSettingsText(const ManagerSettings& settings);

// Reads the file into settings as ParseSettingsText reads its text. False,
// with settings untouched, when the file is missing, unreadable or no plain
// file (a FIFO or a device in its place is not waited on), or on a way that
// is not the user's (platform/OwnWay.h: another user's folder, link or file
// where the rule refuses it), or when the file is not the user's to take
// (another user's, or one others may write). Of a file larger
// than kMaxSettingsFileSize, the whole lines in its first
// kMaxSettingsFileSize bytes are read, and bFileTooLarge is set. *pText,
// when given, is set to the bytes read (what a later write knows the file
// to hold).
bool ReadSettingsFile(const std::filesystem::path& path, ManagerSettings& settings, std::string* pText = nullptr);

// The start's read: ReadSettingsFile once another program that has the
// file open for writing has closed it, where leases tell it, within a
// bound (platform::ReadSavedFile); an emptied or half written file is read
// as it stands. A start in the middle of an editor's save loses nothing
// even so: the values read are written back only when set in this run
// (UpdateSettingsFile).
bool ReadSavedSettingsFile(const std::filesystem::path& path, ManagerSettings& settings, std::string* pText = nullptr,
                           const platform::ReplaceOptions& options = {});

// True when the file holds what a write of own puts into it (UpdateSettingsFile:
// the values set in this run, as a write gives them to the file): what a
// write left, judged from the file itself. A file that is missing or
// cannot be read holds them when the defaults it reads as at the next start
// are them (nothing set in this run differs from its default). onSize,
// when given, is told the file's length once it is open, before it is read
// (for a bound on the wait for its reading). folder: the folder kept for
// the file (platform::ReplaceOptions::folder).
bool SettingsFileHolds(const std::filesystem::path& path, const ManagerSettings& own,
                       const std::function<void(std::uintmax_t)>& onSize = {},
                       const platform::FolderHandle& folder = {});

// Text in UTF-16 or UTF-32, as some editors save it, told by its structure:
// its byte-order mark, in either order; or, without one, zero bytes on one
// side of its byte pairs (two zero bytes at least that stand alone, at
// even or at odd places: the high byte of a character below U+0100 in
// UTF-16 of either order), or of its units of four bytes (two units at
// least whose high half alone is zero), wherever they stand and whatever
// the characters around them. Neither the zero bytes a write in place cut
// short leaves (ParseSettingsText) nor a file of zero bytes alone (what a
// crash can leave) is either: they come in one run. "UTF-16" or "UTF-32",
// else nullptr. The program reads and writes the file as UTF-8: such a
// file reads as the defaults, and a write would garble it
// (UpdateSettingsFile leaves it as it is).
const char* WideTextEncoding(std::string_view text);

// The values of the keys the program changes while it runs (language,
// voice-prompt choice, target, voice-prompt language, folder) are the same.
bool SameOwnValues(const ManagerSettings& a, const ManagerSettings& b);
// The values of those keys that differ (OwnValue bits).
unsigned DifferingOwnValues(const ManagerSettings& a, const ManagerSettings& b);

// The program's write of its own values: of the keys it changes while it
// runs (language, voice-prompt choice, target, voice-prompt language,
// folder), those of the values set in this run (own.nSetInThisRun) take
// own's values, the version stamp is the program's, and everything else
// the file holds - its lines of the other own keys, notes, other keys, the
// optional keys - is written back as the file holds it now, and a key it
// lacks stays out: the file is read again for the write. The file is
// replaced only when that changes one of the program's values as the file
// holds them, or leaves out the zero bytes a write in place cut
// short left (ParseSettingsText); and only when it is still the file read, as it
// was read (platform/EditedFile.h): a line the user writes while the
// program runs is kept, and one the user removes stays removed, however
// the editor saves. A file reached through symbolic links is replaced where
// it is, with its owner and permissions. A missing file is made, and so is
// the data folder, when a value set in this run is to go into it; one the
// program read or wrote (options.known) only once it has stayed missing
// (platform/EditedFile.h: a save that removes it and makes it anew).
//
// options: what the program last read from the file or wrote into it
// (known, bKnownIsOwn; pHeld is set to what the file holds after a write
// that succeeds), how the write is stopped, and the seams of the tests; its
// read bound is the settings file's. *pResult, when given: how the
// replacement ended (kBusy: another program kept the file open for writing
// or kept changing it, or the write was stopped; worth looking at again).
//
// A file in UTF-16 or UTF-32 (WideTextEncoding) is never written: it reads
// as the defaults, and is kept as the user saved it; a value set in this
// run that it does not hold is refused (said once in a run on the standard
// error, with why).
//
// newer, when given, is asked each time the write makes the file's content
// (again once it has waited for the file to settle or stay missing): values
// it gives are written instead of own's (values the user chose while the
// write waited: the last choice wins), and are those the result is of.
//
// True when the file holds own's values (*pWritten, when given, then holds
// the settings as the file has them). False, with the file left as it is,
// when it cannot be read (something else in its place, not permitted), may
// not be written (read-only) or cannot be (its folder read-only or full, a
// file too large to be rewritten whole, a written form too large, UTF-16
// or UTF-32), or kept changing or stayed open for writing by another
// program through the write's tries, or the write was stopped.
bool UpdateSettingsFile(const std::filesystem::path& path, const ManagerSettings& own,
                        ManagerSettings* pWritten = nullptr, const platform::ReplaceOptions& options = {},
                        platform::ReplaceResult* pResult = nullptr,
                        const std::function<std::optional<ManagerSettings>()>& newer = {});

// At the program's start, before the file is read: what writes of the file
// killed in their middle left beside it is removed (once old enough to be
// no write's under way), and a write in place (of root's file the user may
// write) cut short is finished first, where the file is still exactly as
// that write left it (platform::FinishCutWritesAt). data: the data folder
// as the program's lock holds it; the file is looked at there, through
// that handle. clockAhead: tests, the file system's clock read that much
// later. Returns 1 when a write was finished, 0 when the file was not
// touched, -1 when finishing one failed.
int FinishCutSettingsWrites(const platform::FolderHandle& data, std::chrono::milliseconds clockAhead = {});

// Replaces the file with settings: written to a temporary file in the same
// folder (created when missing), flushed, then renamed over the old file, so
// that a crash leaves either the old or the new file (platform/AtomicFile.h).
// False on any failure (the old file is then unchanged), for settings read
// from a file too large to be rewritten whole, and for settings whose text
// (FormatSettingsText) is larger than kMaxSettingsFileSize.
bool WriteSettingsFile(const std::filesystem::path& path, const ManagerSettings& settings);
