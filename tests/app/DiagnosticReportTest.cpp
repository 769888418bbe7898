// The diagnostic report: its four sections, per-model version block, the
// system and USB sections and their failure lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "app/DiagnosticReport.h"
#include "support/TempDataFolder.h"

namespace {

// Most tests here fill the report's inputs by hand and check the text FormatDiagnosticReport makes
// of them, so they need no device. The sample system and the line-end helper serve those text
// checks. Only the last two tests reach the machine: one reads the running system, the other
// writes files in a temporary folder. Each test builds its own state, so their order does not
// matter.
SystemReport SampleSystem() {
  SystemReport s;
  s.bOk = true;
  s.strDistribution = "Debian GNU/Linux 12 (bookworm)";
  s.strKernel = "Linux 6.1.0-18-amd64";
  s.strKernelBuild = "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1";
  s.strArchitecture = "x86_64";
  return s;
}

// Puts a '\r' before each '\n', so "a\nb" becomes "a\r\nb". The text passed in must have bare '\n'
// ends: a "\r\n" in it would come out as "\r\r\n".
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(DiagnosticReport, SectionsOfAMainVersionModel) {
  DiagnosticState state;
  state.strStatus = "Device recognized successfully. Ready for FIRMWARE UPDATE";
  state.bRecognized = 1;
  state.nDeviceTarget = 0x4D10;
  state.nUsbStatus = 0x4D10;
  CDeviceProfile p;
  p.m_nModel = 0x4D10;
  p.m_strBdAddress = "(12 _ 34 _ 56)";
  p.m_strHardwareVersion = "HW 1.0";
  p.m_strDeviceName = "Mirkal NOVA";
  p.m_nVersionMajor = 2;
  p.m_nVersionMinor = 7;
  p.m_nSecondaryVersionType = 1;
  p.m_nSecondaryVersion = 3;
  UsbReport usb;
  usb.bOk = true;
  // The ids must come out as four upper-case hex digits, zero-padded and in this order: 0x1d6b
  // with 0x0002 gives VID_1D6B&PID_0002.
  usb.devices = {{0x1d6b, 0x0002}, {0x1A2B, 0xCD10}};

  // The whole report is compared, so section order, blank lines and spacing are all fixed here.
  // The "1.4" and "64bit" are set by no input above; a change to either in the report needs a
  // change here too.
  const std::string expected = WithCrLf(
      "[Manager Information]\n"
      "Status: Device recognized successfully. Ready for FIRMWARE UPDATE\n"
      "Version: 1.4\n\n"
      "[Device Information]\n"
      "Recognized: 1\n"
      "Target Device: 4D10\n"
      "USB Status: 4D10\n"
      "Recognized Device: 4D10\n"
      "BD Address: (12 _ 34 _ 56)\n"
      "HardwareVersion: HW 1.0\n"
      "Device Name: Mirkal NOVA\n"
      "Device Version: 2.7\n"
      "Secondary Version Type: 1\n"
      "Secondary Version: 3\n\n"
      "[Windows Information]\n"
      "OS: Debian GNU/Linux 12 (bookworm)\n"
      "Kernel: Linux 6.1.0-18-amd64\n"
      "Kernel Build: #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1\n"
      "Architecture: x86_64\n"
      "App Installed: 64bit\n\n"
      "[USB Information]\n"
      "USB\\VID_1D6B&PID_0002\n"
      "USB\\VID_1A2B&PID_CD10\n");
  EXPECT_EQ(FormatDiagnosticReport(state, p, SampleSystem(), usb), expected);
}

TEST(DiagnosticReport, TwoRecordModelsAndFailedQueries) {
  CDeviceProfile p;
  p.m_nModel = 0x4210;
  p.m_nVersion01Major = 1;
  p.m_nVersion01Minor = 2;
  p.m_nVersion01SecondaryType = 2;
  p.m_nVersion01Secondary = 4;
  p.m_nVersion02Major = 3;
  p.m_nVersion02Minor = 1;
  p.m_nVersionMajor = 9;  // not reported for this model
  DiagnosticState state;
  state.strStatus = "line one\nline two";  // the report keeps one line per field
  // The default system and USB reports stand for queries that failed. Record 02's secondary type
  // and number were not set above and are expected as 0.
  const std::string text = FormatDiagnosticReport(state, p, SystemReport{}, UsbReport{});
  EXPECT_NE(text.find("Status: line one line two\r\n"), std::string::npos);
  EXPECT_NE(text.find("Device Version 01: 1.2\r\nSecondary Version Type 01: 2\r\nSecondary Version 01: 4\r\n"
                      "Device Version 02: 3.1\r\nSecondary Version Type 02: 0\r\nSecondary Version 02: 0\r\n\r\n"),
            std::string::npos);
  // The colon directly after "Version" keeps this search from matching "Device Version 01:".
  EXPECT_EQ(text.find("Device Version: "), std::string::npos);
  // One search string spans both sections, so the failure line must be all the system section
  // holds.
  EXPECT_NE(text.find("[Windows Information]\r\nFailed to get information\r\n\r\n[USB Information]\r\n"
                      "Failed to get information\r\n"),
            std::string::npos);

  for (int nModel : {0x2030, 0x4210, 0x4310, 0x4330, 0x4350, 0x4410, 0x4430, 0x4510, 0x4530, 0x4610}) {
    EXPECT_TRUE(HasTwoVersionRecords(nModel)) << nModel;
  }
  // 0x4211 is one above a listed model, so a match by range or leading digits would fail here. A
  // failure message prints the model in decimal, 0x4210 as 16912.
  for (int nModel : {0, 0x4D10, 0x3020, 0x4211}) EXPECT_FALSE(HasTwoVersionRecords(nModel)) << nModel;
}

// Each version record the device did not report is marked after its
// numbers (the fallback the program went by); a record it reported is not.
TEST(DiagnosticReport, VersionsNotReadAreMarked) {
  struct Case {
    const char* what;
    int nModel;
    int bMain, b01, b02;  // unread flags
    std::vector<std::string> lines;
  };
  // Some cases also set flags for a record the model does not report, such as 01 and 02 for
  // 0x4D15; these must add no mark.
  const Case cases[] = {
      {"main version read", 0x4D15, 0, 1, 1, {"Device Version: 2.3\r\n"}},
      {"main version not read", 0x4D15, 1, 0, 0, {"Device Version: 2.3 (could not be read)\r\n"}},
      {"both records read", 0x4310, 1, 0, 0, {"Device Version 01: 1.2\r\n", "Device Version 02: 3.1\r\n"}},
      {"record 01 not read", 0x4310, 0, 1, 0,
       {"Device Version 01: 1.2 (could not be read)\r\n", "Device Version 02: 3.1\r\n"}},
      {"record 02 not read", 0x4210, 0, 0, 1,
       {"Device Version 01: 1.2\r\n", "Device Version 02: 3.1 (could not be read)\r\n"}},
      {"neither record read", 0x2030, 0, 1, 1,
       {"Device Version 01: 1.2 (could not be read)\r\n", "Device Version 02: 3.1 (could not be read)\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDeviceProfile p;
    p.m_nModel = c.nModel;
    p.m_nVersionMajor = 2;
    p.m_nVersionMinor = 3;
    p.m_nVersion01Major = 1;
    p.m_nVersion01Minor = 2;
    p.m_nVersion02Major = 3;
    p.m_nVersion02Minor = 1;
    p.m_bVersionUnread = c.bMain;
    p.m_bVersion01Unread = c.b01;
    p.m_bVersion02Unread = c.b02;
    const std::string text = FormatDiagnosticReport(DiagnosticState{}, p, SampleSystem(), UsbReport{});
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // The expected lines give the number of marks allowed in the whole report: 2 for "neither
    // record read", 0 for "main version read".
    const std::size_t nMarks = std::count_if(c.lines.begin(), c.lines.end(), [](const std::string& line) {
      return line.find("could not be read") != std::string::npos;
    });
    std::size_t nFound = 0;
    // Starting again at at + 1 steps past the match just found; without it the loop would never
    // end.
    for (std::size_t at = text.find("could not be read"); at != std::string::npos;
         at = text.find("could not be read", at + 1)) {
      ++nFound;
    }
    EXPECT_EQ(nFound, nMarks) << "no other line is marked";
  }
}

TEST(DiagnosticReport, DistributionName) {
  // PRETTY_NAME wins over NAME and VERSION when present.
  EXPECT_EQ(DistributionOfOsRelease("NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\n"
                                    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  // Without PRETTY_NAME the two are joined by a space, and values may be bare or in single quotes.
  EXPECT_EQ(DistributionOfOsRelease("NAME=Fedora\nVERSION='39 (Workstation)'\n"), "Fedora 39 (Workstation)");
  EXPECT_EQ(DistributionOfOsRelease("NAME=\"Arch \\\"Linux\\\"\"\n"), "Arch \"Linux\"");
  EXPECT_EQ(DistributionOfOsRelease(""), "");

  // These values depend on the machine running the test, so only their form is checked.
  const SystemReport real = ReadSystemReport();
  EXPECT_TRUE(real.bOk);
  EXPECT_FALSE(real.strDistribution.empty());
  EXPECT_EQ(real.strKernel.rfind("Linux ", 0), 0u);
  EXPECT_FALSE(real.strArchitecture.empty());
}

TEST(DiagnosticReport, FileNameAndWriting) {
  std::tm t {};
  // std::tm counts years from 1900 and months from 0, so 114 and 2 mean March 2014.
  t.tm_year = 2014 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 12;
  t.tm_hour = 15;
  t.tm_min = 30;
  t.tm_sec = 0;
  // -1 lets mktime work out daylight saving itself. It reads the fields as local time, and the
  // name must show the same local digits.
  t.tm_isdst = -1;
  EXPECT_EQ(DiagnosticLogFileName(std::mktime(&t)), "20140312153000_DiagnosticLog.ovmgrlog");

  testsupport::TempDataFolder data;
  const auto path = data.File("a.ovmgrlog");
  // Longer than the new report, so a write that did not truncate the file would leave a tail
  // behind.
  testsupport::WriteFile(path, "an older and longer report");
  EXPECT_TRUE(WriteDiagnosticReport(path, "new\r\n"));
  EXPECT_EQ(testsupport::ReadFile(path), "new\r\n");
  // The parent folder does not exist, so the write must report failure.
  EXPECT_FALSE(WriteDiagnosticReport(data.File("missing") / "a.ovmgrlog", "x"));
}

}  // namespace
