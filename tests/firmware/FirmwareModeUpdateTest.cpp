// A device found in firmware-management mode (an update that broke off, a
// device the user put there) is updated through the real window, as the
// launcher's user does it: NEXT, NEXT, YES to the server's firmware. It
// comes back in normal mode, whether its persistent store can be read or
// not; the update ends in success as soon as the device is on USB again
// (nothing is waited for that its store cannot say), and the device is
// identified again as itself: its own model in normal mode, with its name
// and the firmware it took when its store can be read. When it cannot, it
// shows what it said: the model its product id names, with that model's
// name, and no version - the header and the status line say the version
// could not be read, and the server's firmware is not offered again.
#include <gtest/gtest.h>

#include <QLabel>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/LauncherWindow.h"
#include "text/Language.h"
#include "transport/RecognitionTexts.h"

namespace {

struct ModeCase {
  const char* name;
  int nModel;
  bool bUnreadable;
  const char* name2;    // identified again with this name ...
  const char* version;  // ... and version ("": none, it could not be read)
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

  // The success line closes as a sentence above the note below it; the
  // settings a store that refuses every read did not give are named too
  // (the camera keeps none there).
  if (c.bUnreadable) {
    const std::string status = w.Status();
    EXPECT_EQ(status.rfind("Firmware updated successfully.\n" + GetStrVersionNotRead(LANG_ENGLISH), 0), 0u) << status;
    EXPECT_EQ(status.find("Could not read from the device: ") != std::string::npos, c.nModel != 0x3010) << status;
  } else {
    EXPECT_EQ(w.Status(), "Firmware updated successfully");
  }
  // The note is a warning, in the warning colour.
  EXPECT_EQ(dlg.m_bStatusOk, c.bUnreadable ? 0 : 1);
  EXPECT_EQ(dlg.m_bRecognized, 1);
  EXPECT_EQ(dlg.m_nDeviceTarget, c.nModel);
  EXPECT_EQ(dlg.m_nUsbStatus, c.nModel) << "in normal mode";
  const CDeviceProfile& p = dlg.m_deviceProfile;
  EXPECT_EQ(p.m_nModel, c.nModel);
  EXPECT_EQ(p.m_strDeviceName, c.name2);
  EXPECT_EQ(dlg.m_staticTitle->text().toStdString(), c.name2);
  if (c.bUnreadable) {
    EXPECT_EQ(p.m_bVersionUnread, 1);
    EXPECT_EQ(dlg.m_staticVersion->text().toStdString(), GetStrHeaderVersionNotRead(LANG_ENGLISH));
  } else {
    EXPECT_EQ(p.m_bVersionUnread, 0);
    EXPECT_EQ(dlg.m_staticVersion->text().toStdString(), std::string("v") + c.version);
  }

  // The page asks the server again: the firmware just sent is not offered
  // again, whatever the device could tell.
  w.Settle();
  EXPECT_EQ(w.m_answers.m_nOffers, 1) << "offered once, before the update";
}

// The models of each family of the engine that the launcher can update, as
// they are found in firmware-management mode. They run 4.2 and are offered
// 4.3.
const ModeCase kCases[] = {
    {"Model4D10", 0x4D10, false, "Rider", "4.3"}, {"Model4D10Unreadable", 0x4D10, true, "Korvan", ""},
    {"Model5010", 0x5010, false, "Rider", "4.3"}, {"Model5010Unreadable", 0x5010, true, "Tevlo", ""},
    {"Model4D15", 0x4D15, false, "Rider", "4.3"}, {"Model4D15Unreadable", 0x4D15, true, "Kelsa-FM", ""},
    {"Model5210", 0x5210, false, "Rider", "4.3"}, {"Model5210Unreadable", 0x5210, true, "Pelno", ""},
    {"Model3010", 0x3010, false, "Rider", "4.3"},
    {"Model3010Unreadable", 0x3010, true, "Bluetooth Capture Kit", ""},
};

INSTANTIATE_TEST_SUITE_P(Families, FirmwareModeUpdate, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

}  // namespace
