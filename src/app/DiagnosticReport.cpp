/*
 * Collects facts about the system and the USB devices, formats them with the program's and the
 * device's state into one text, and names and writes the log file. ReadSystemReport and
 * ReadUsbReport do the querying and mark failure with bOk; FormatDiagnosticReport only turns their
 * results into text, so a failed query costs its own section and not the report. Text taken from
 * outside is reduced to single lines, because the report's structure rests on its line breaks.
 */
#include "app/DiagnosticReport.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "app/AppUpdateCheck.h"
#include "platform/AtomicFile.h"

namespace {

constexpr const char* kFailed = "Failed to get information\n";
constexpr const char* kVersionNotRead = " (could not be read)";

// The buffer suits one int: the longest decimal, -2147483648, takes 12 bytes with its terminator.
// A longer format text would be cut off by snprintf, not overrun the buffer.
std::string Printf(const char* format, int value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Four digits are a minimum: 0x20 gives "0020", while a value above 0xFFFF prints all its digits.
std::string Hex4(int value) { return Printf("%04X", value); }
std::string Dec(int value) { return Printf("%d", value); }

// A file that cannot be opened and an empty one both give "", which ReadSystemReport takes as the
// sign to try the next path.
std::string ReadText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A value of an os-release line: quotes removed, backslash escapes resolved.
std::string Unquote(std::string_view v) {
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
  // Trailing blanks are gone by now, so a closing quote before a CR is still found. The size test
  // keeps a lone quote from counting as a pair.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // Skips the backslash and keeps what follows, so \" becomes a plain quote; a backslash at the
    // very end has nothing to escape and stays.
    if (v[i] == '\\' && i + 1 < v.size()) ++i;
    // One line in the report: no line breaks or other control characters.
    if (static_cast<unsigned char>(v[i]) >= 0x20) out += v[i];
  }
  return out;
}

// A version record's numbers; one the device did not report (the numbers
// are the fallback the program went by) is marked as such after them.
std::string VersionText(int nMajor, int nMinor, int bUnread) {
  return Dec(nMajor) + "." + Dec(nMinor) + (bUnread != 0 ? kVersionNotRead : "");
}

// The cast keeps UTF-8 bytes of 0x80 and above from comparing as negative and turning into spaces.
// Unlike Unquote, this replaces control characters instead of dropping them, so words stay apart.
std::string OneLine(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  return out;
}

}  // namespace

std::string DistributionOfOsRelease(std::string_view text) {
  std::string pretty, name, version;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Lines without "=" are skipped. Keys are compared whole, so VERSION_ID does not pass for
    // VERSION, and a repeated key takes its last value.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    const std::string value = Unquote(line.substr(eq + 1));
    if (key == "PRETTY_NAME") pretty = value;
    if (key == "NAME") name = value;
    if (key == "VERSION") version = value;
  }
  if (!pretty.empty()) return pretty;
  if (!name.empty() && !version.empty()) return name + " " + version;
  return name;
}

SystemReport ReadSystemReport() {
  SystemReport report;
  utsname u {};
  if (uname(&u) != 0) return report;
  report.bOk = true;
  report.strKernel = OneLine(std::string(u.sysname) + " " + u.release);
  report.strKernelBuild = OneLine(u.version);
  report.strArchitecture = OneLine(u.machine);
  std::string text = ReadText("/etc/os-release");
  if (text.empty()) text = ReadText("/usr/lib/os-release");
  report.strDistribution = DistributionOfOsRelease(text);
  // With no usable os-release text the system's own name, such as "Linux", stands in, so the OS
  // line is not left empty.
  if (report.strDistribution.empty()) report.strDistribution = OneLine(u.sysname);
  return report;
}

UsbReport ReadUsbReport() {
  UsbReport report;
  report.bOk = platform::Usb().ListDevices(report.devices);
  return report;
}

// Holds the same ten codes as kTwoChipModels in DeviceHeader.cpp. A code added to one list alone
// would make the header and the report disagree on whether the model has a second version.
bool HasTwoVersionRecords(int nModel) {
  for (int m : {0x2030, 0x4210, 0x4310, 0x4330, 0x4350, 0x4410, 0x4430, 0x4510, 0x4530, 0x4610}) {
    if (m == nModel) return true;
  }
  return false;
}

std::string FormatDiagnosticReport(const DiagnosticState& state, const CDeviceProfile& p, const SystemReport& system,
                                   const UsbReport& usb) {
  std::string t;
  t += "[Manager Information]\n";
  t += "Status: " + OneLine(state.strStatus) + "\n";
  t += "Version: " + Dec(kAppVersionMajor) + "." + Dec(kAppVersionMinor) + "\n\n";
  t += "[Device Information]\n";
  t += "Recognized: " + Dec(state.bRecognized) + "\n";
  t += "Target Device: " + Hex4(state.nDeviceTarget) + "\n";
  t += "USB Status: " + Hex4(state.nUsbStatus) + "\n";
  t += "Recognized Device: " + Hex4(p.m_nModel) + "\n";
  t += "BD Address: " + OneLine(p.m_strBdAddress) + "\n";
  t += "HardwareVersion: " + OneLine(p.m_strHardwareVersion) + "\n";
  t += "Device Name: " + OneLine(p.m_strDeviceName) + "\n";
  if (HasTwoVersionRecords(p.m_nModel)) {
    t += "Device Version 01: " + VersionText(p.m_nVersion01Major, p.m_nVersion01Minor, p.m_bVersion01Unread) + "\n";
    t += "Secondary Version Type 01: " + Dec(p.m_nVersion01SecondaryType) + "\n";
    t += "Secondary Version 01: " + Dec(p.m_nVersion01Secondary) + "\n";
    t += "Device Version 02: " + VersionText(p.m_nVersion02Major, p.m_nVersion02Minor, p.m_bVersion02Unread) + "\n";
    t += "Secondary Version Type 02: " + Dec(p.m_nVersion02SecondaryType) + "\n";
    t += "Secondary Version 02: " + Dec(p.m_nVersion02Secondary) + "\n\n";
  } else {
    t += "Device Version: " + VersionText(p.m_nVersionMajor, p.m_nVersionMinor, p.m_bVersionUnread) + "\n";
    t += "Secondary Version Type: " + Dec(p.m_nSecondaryVersionType) + "\n";
    t += "Secondary Version: " + Dec(p.m_nSecondaryVersion) + "\n\n";
  }
  t += "[Windows Information]\n";
  if (system.bOk) {
    t += "OS: " + system.strDistribution + "\n";
    t += "Kernel: " + system.strKernel + "\n";
    t += "Kernel Build: " + system.strKernelBuild + "\n";
    t += "Architecture: " + system.strArchitecture + "\n";
    // Tells the pointer size of this program, not of the system: a 32-bit build can report "32bit"
    // beside an x86_64 architecture.
    t += std::string("App Installed: ") + (sizeof(void*) == 8 ? "64bit" : "32bit") + "\n";
  } else {
    t += kFailed;
  }
  t += "\n[USB Information]\n";
  // A successful query that found no devices leaves the section empty, which differs from the
  // failure text. Ids 0x12 and 0xAB give "USB\VID_0012&PID_00AB".
  if (usb.bOk) {
    for (const platform::UsbDeviceIds& d : usb.devices) {
      t += "USB\\VID_" + Hex4(d.vendorId) + "&PID_" + Hex4(d.productId) + "\n";
    }
  } else {
    t += kFailed;
  }

  // The text is built with bare LF and converted once here, so the pieces above must not carry a
  // CR of their own. The reserve is an estimate; the string still grows if lines are short.
  std::string crlf;
  crlf.reserve(t.size() + t.size() / 16);
  for (char c : t) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

std::string DiagnosticLogFileName(std::time_t time) {
  std::tm local {};
  localtime_r(&time, &local);
  // The stamp has fixed width with the year first, so names sort by local time. It counts whole
  // seconds: two reports within one second get the same name, and the later write replaces the
  // earlier file.
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
  return std::string(stamp) + "_DiagnosticLog.ovmgrlog";
}

bool WriteDiagnosticReport(const std::filesystem::path& path, const std::string& text) {
  // Written whole beside the name and renamed over it, never through a link
  // at the name; in the data folder, through the walk of its way
  // (platform/FolderHandle.h), readable by the user alone.
  return platform::WriteFileAtomically(path, text);
}
