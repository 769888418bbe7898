#pragma once
// The diagnostic report, the program's one report for support: a text file
// "<local time %Y%m%d%H%M%S>_DiagnosticLog.ovmgrlog" written on request, with
// four sections in this order: "[Manager Information]" (version and status
// line), "[Device Information]" (the shared state and the device profile),
// "[Windows Information]" (the operating system: distribution, kernel and
// architecture; the section keeps its name, which stored reports and support
// tools rely on) and "[USB Information]" (one line per present USB device).
// A version record the device did not report keeps its numbers (the ones the
// program went by) followed by " (could not be read)". UTF-8, lines ended
// with CR LF.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceProfile.h"
#include "platform/UsbPresence.h"

// The operating system, as the report gives it.
struct SystemReport {
  bool bOk = false;              // false: the system could not be queried
  std::string strDistribution;   // "Debian GNU/Linux 12 (bookworm)"
  std::string strKernel;         // "Linux 6.1.0-18-amd64"
  std::string strKernelBuild;    // the kernel's build text
  std::string strArchitecture;   // "x86_64"
};

// Reads the running system (uname and os-release).
SystemReport ReadSystemReport();

// The distribution's name from the text of an os-release file: PRETTY_NAME,
// else NAME and VERSION; quotes and escapes removed. "" when neither is there.
std::string DistributionOfOsRelease(std::string_view text);

// What the report says of the program and the device.
struct DiagnosticState {
  std::string strStatus;  // the status line as shown
  int bRecognized = 0;
  int nDeviceTarget = 0;
  int nUsbStatus = 0;
};

// The USB section's devices: bOk false when the list could not be obtained.
struct UsbReport {
  bool bOk = false;
  std::vector<platform::UsbDeviceIds> devices;
};

// Reads the present USB devices through the USB layer.
UsbReport ReadUsbReport();

// The whole report text (CR LF line ends).
std::string FormatDiagnosticReport(const DiagnosticState& state, const CDeviceProfile& profile,
                                   const SystemReport& system, const UsbReport& usb);

// Whether the profile's model reports two version records.
bool HasTwoVersionRecords(int nModel);

// The report's file name for a point in time (local time).
std::string DiagnosticLogFileName(std::time_t time);

// Writes text to path, replacing the file. False when it cannot be written.
bool WriteDiagnosticReport(const std::filesystem::path& path, const std::string& text);
