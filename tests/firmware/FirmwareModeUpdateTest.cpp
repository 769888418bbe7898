// A device found in firmware-management mode (an update that broke off, a
// device the user put there) is updated through the real window, as the
// launcher's user does it: NEXT, NEXT, YES to the server's firmware. It
// comes back in normal mode, whether its persistent store can be read or
// not; the update ends in success as soon as the device is on USB again
// (nothing is waited for that its store cannot say), and the device is
// identified again as itself: its own model in normal mode, with its name
// and the firmware it took when its store can be read, and with the
// fallbacks identification gives (the name "Korvan", the model's default
// version) when it cannot.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/LauncherWindow.h"

namespace {

struct ModeCase {
  const char* name;
  int nModel;
  bool bUnreadable;
  const char* version;  // identified again with
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class FirmwareModeUpdate : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FirmwareModeUpdate, EndsInSuccessAndTheDeviceIsIdentifiedAgainAsItself) {
  const ModeCase& c = GetParam();
  char model[8];
  std::snprintf(model, sizeof model, "0x%04X", unsigned(c.nModel));
  std::vector<std::string> args = {"--device", model, "--name", "Rider", "--firmware-mode", "--server"};
  if (c.bUnreadable) args.push_back("--ps-unreadable");
  testsupport::LauncherWindow w;
  testsupport::InstantClock waits;
  w.Open(args, nullptr, &waits);
  if (HasFatalFailure()) return;
  CUpdaterDlg& dlg = w.Dlg();
  ASSERT_EQ(dlg.m_nUsbStatus, c.nModel | 0x8000) << "found in firmware-management mode";

  w.TakeOffer();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(dlg, &w.World().Bus().Dfu()));

  EXPECT_EQ(w.Status(), "Firmware updated successfully");
  EXPECT_EQ(dlg.m_bRecognized, 1);
  EXPECT_EQ(dlg.m_nDeviceTarget, c.nModel);
  EXPECT_EQ(dlg.m_nUsbStatus, c.nModel) << "in normal mode";
  const CDeviceProfile& p = dlg.m_deviceProfile;
  EXPECT_EQ(p.m_nModel, c.nModel);
  EXPECT_EQ(p.m_strDeviceName, c.bUnreadable ? "Korvan" : "Rider");
  EXPECT_EQ(std::to_string(p.m_nVersionMajor) + "." + std::to_string(p.m_nVersionMinor), c.version);
}

// The models of each family of the engine that the launcher can update, as
// they are found in firmware-management mode. They run 4.2 and are offered
// 4.3; a store that cannot be read gives the model's default version (the
// 0x4D10 family its alternative key's, 3.0).
const ModeCase kCases[] = {
    {"Model4D10", 0x4D10, false, "4.3"}, {"Model4D10Unreadable", 0x4D10, true, "3.0"},
    {"Model5010", 0x5010, false, "4.3"}, {"Model5010Unreadable", 0x5010, true, "3.2"},
    {"Model4D15", 0x4D15, false, "4.3"}, {"Model4D15Unreadable", 0x4D15, true, "1.2"},
    {"Model5210", 0x5210, false, "4.3"}, {"Model5210Unreadable", 0x5210, true, "1.0"},
    {"Model3010", 0x3010, false, "4.3"}, {"Model3010Unreadable", 0x3010, true, "1.0"},
};

INSTANTIATE_TEST_SUITE_P(Families, FirmwareModeUpdate, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

}  // namespace
