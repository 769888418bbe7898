#pragma once
// The launcher's command line: the simulated devices present (each with its
// firmware, name, settings and faults), the local update server, a removable
// card, the UI language, the data folder, and the screenshot tour.
//
//   odm_launcher --device 0x4D15 --version 4.2 --name Rider --server --language de
//
// Options that describe a device apply to the last --device before them.
// LauncherUsage() is the help text; the README's testing section repeats it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// A misbehaviour of one device.
enum class DeviceFault {
  kPermissionDenied,        // the device is present, but this user may not open it
  kNoReply,                 // the device falls silent: from a chosen request on it answers none
  kDisconnectDuringUpdate,  // the device leaves the bus in the middle of a firmware transfer
  kLinkError,               // the USB link fails: from a chosen request on every transfer ends with an error
  kReplacedAfterUpdate,     // after applying its update the device stays away, and another model is plugged in
  kKeepsNoVersion,          // the firmware it takes keeps no number in its version key: the key reads cleared
  kRefusesAddress,          // it refuses to tell its Bluetooth address (as a unit in a mode that keeps none)
  kKeepsBrokenTransfer,     // pulled in the middle of a transfer, it refuses another until switched off and on
  kSilentAtUpdate,          // from the moment an update or restore links to it, it answers nothing more
};

// The name --fault gives a fault ("link-error").
const char* FaultName(DeviceFault fault);

struct Version {
  int nMajor = 0;
  int nMinor = 0;
  friend bool operator==(const Version&, const Version&) = default;
};

struct DeviceOptions {
  int nModel = 0;
  Version version{4, 2};
  std::optional<std::string> name;
  bool bFirmwareManagement = false;  // listed in firmware-management mode
  std::optional<std::array<std::string, 3>> speedDial;
  std::optional<int> fmRegion;
  std::optional<std::array<int, 10>> fmPresets;  // 10 kHz units, 0 = empty
  std::optional<bool> rds;
  std::vector<std::uint16_t> config;  // configuration words
  std::map<std::uint16_t, std::vector<std::uint16_t>> psKeys;
  // Its persistent store cannot be read: the chip refuses every read of it.
  bool bPsUnreadable = false;
  std::vector<DeviceFault> faults;
  // kNoReply: the requests the device answers before it falls silent
  // ("no-reply:N"; 0: it answers none).
  int nRepliesBeforeSilence = 0;
  // kLinkError: the requests that go through before the link fails
  // ("link-error:N"; 0: none).
  int nRequestsBeforeLinkError = 0;
};

// What the local server sends for one kind of its files in place of the
// file: "--server-answer WHAT=ANSWER".
struct ServerAnswerOption {
  enum class Files { kIndex, kFirmware, kBackup, kInstaller } files;
  // An HTTP status (200 with kAsIs serves the file as it is), or one of the
  // 200 answers that are no file: an empty body, a captive portal's HTML
  // page, bytes of anything else, the first half of the file sent whole (a
  // file cut short upstream), the file cut short on the way (its whole
  // length announced, the connection closed after half).
  int nStatus = 200;
  enum class Body { kAsIs, kEmpty, kHtml, kGarbage, kTruncated, kCut, kLarge } body = Body::kAsIs;
};

struct LaunchOptions {
  std::vector<DeviceOptions> devices;
  bool bServer = false;
  // What the server offers for every device's model: the newer firmware
  // (default: one step above the version the device runs) and the backup
  // of the firmware it runs (a restore after an update brings it back).
  std::optional<Version> serverVersion;
  std::optional<Version> backupVersion;
  // The program's version the server lists (default: the one running, so
  // that no program update is offered).
  std::optional<Version> programVersion;
  // Answers of the server that are not the files (implies the server).
  std::vector<ServerAnswerOption> serverAnswers;
  bool bCard = false;  // a removable card holding the camera's marker file
  // Each call on the card this many ms slower (the card served by the
  // tests' FUSE share, as a slow memory card is; 0: a local folder).
  // Implies the card.
  int nCardSlowMs = 0;
  // The data folder on the tests' FUSE share, each call this many ms slower
  // (a network share far away; 0: a local folder).
  int nShareSlowMs = 0;
  // Changes through a device's Bluetooth chip are refused as on a system
  // whose settings file does not enable them (the launcher enables them).
  bool bChipWritesDisabled = false;
  // Every simulated transfer takes as long as on a USB full-speed link (one
  // 64-byte packet per 1 ms frame), and the server's firmware has a
  // device's size: an update takes as long as on a device.
  bool bUsbFullSpeed = false;
  // The user pulls and plugs the devices while the window runs, with lines
  // typed on the standard input (SimWorld::Hotplug).
  bool bHotplug = false;
  int nLanguage = 0;
  std::string dataFolder;  // empty: a temporary folder, removed at the end
  std::string tourFolder;  // not empty: take the screenshot tour into it
  bool bHelp = false;
};

// Reads the arguments (without the program's name). On a mistake returns
// nothing and says why in *pError.
std::optional<LaunchOptions> ParseLaunchOptions(const std::vector<std::string>& args, std::string* pError);

// The help text.
std::string LauncherUsage();

// The version one minor step above (4.2 -> 4.3, 4.9 -> 5.0).
Version NextVersion(Version v);
std::string VersionText(Version v);

}  // namespace launcher
