// The recognition page in the real main window: its instructions, NEXT on a
// connected device, a result box answered by the user, and the automatic
// identification after an update or a restore.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include "support/DialogFixture.h"
#include "support/MessageBoxWatcher.h"
#include "support/RecordingDesktop.h"
#include "support/sim/SimHid.h"
#include "text/Texts.h"
#include "transport/FakeRecognitionHost.h"
#include "transport/HidReports.h"

namespace {

using testsupport::DialogFixture;
using testsupport::MessageBoxWatcher;

class RecognitionPage : public ::testing::Test {
 protected:
  platform::Layers MakeLayers() {
    platform::Layers layers = m_bus.Layers();
    layers.desktop = &m_desktop;
    return layers;
  }
  CUpdaterDlg& Dlg() { return m_fixture.Dlg(); }
  CDialogDeviceRecognition& Page() { return Dlg().m_dlgDeviceRecognition; }
  std::string Status() { return Dlg().m_staticStatus->text().toStdString(); }
  // Page 2 with the default target, as NEXT on the welcome page leaves it.
  void ReachRecognitionPage() {
    m_fixture.RunStartTimer();
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 2);
  }

  sim::SimBus m_bus;
  testsupport::RecordingDesktop m_desktop;
  DialogFixture m_fixture{MakeLayers()};
};

TEST_F(RecognitionPage, InstructionsFollowTheLanguage) {
  ReachRecognitionPage();
  const QString english = Page().m_staticInstructions->text();
  EXPECT_TRUE(english.startsWith("1. Power off your product and connect it to your PC using the supplied USB "
                                 "cable.<br><br>2. Press the [NEXT &gt;] button."))
      << english.toStdString();
  EXPECT_TRUE(Page().m_staticInstructions->isVisibleTo(&Dlg()));
  EXPECT_EQ(Dlg().m_nProgress, -1);

  Dlg().SetLanguage(LANG_GERMAN, 1);
  const QString german = Page().m_staticInstructions->text();
  EXPECT_NE(german, english);
  EXPECT_TRUE(german.contains(QString::fromStdString("[" + GetStrNext(LANG_GERMAN) + " &gt;]")))
      << german.toStdString();
}

TEST_F(RecognitionPage, NextIdentifiesTheConnectedDevice) {
  auto headset = m_bus.AddHidDevice(0x3341);
  headset->State().name = "Vey HD";
  headset->State().version = {1, 3, 0, 0, 0, 0, 0, 0};
  ReachRecognitionPage();

  Dlg().OnBnClickedNext();
  EXPECT_EQ(Dlg().m_nPage, 3);
  EXPECT_EQ(Dlg().m_bRecognized, 1);
  EXPECT_EQ(Dlg().m_nDeviceTarget, 0x3341);
  EXPECT_EQ(Dlg().m_nUsbStatus, 0x3341);
  EXPECT_EQ(Dlg().m_deviceProfile.m_strDeviceName, "Vey HD");
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 3);
  EXPECT_TRUE(Dlg().m_hHidDevice);
  EXPECT_EQ(Status(), "Device recognized successfully. Ready for FIRMWARE UPDATE");
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
}

TEST_F(RecognitionPage, CountFailureBoxSendsMailOnRequest) {
  ReachRecognitionPage();
  auto path = std::make_unique<testsupport::ScriptedBlueCorePath>();
  path->outcome.nResult = RR_RECOGNIZED;
  path->outcome.report.counters.nPresent = 0;  // the device went away: too few
  Page().SetBlueCorePath(std::move(path));
  MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { testsupport::ClickCancel(box); });

  Dlg().OnBnClickedNext();
  ASSERT_EQ(watcher.Count(), 1);
  EXPECT_EQ(watcher.Texts()[0].rfind("USB interface(s) less than expected is(are) obtained.\n", 0), 0u);
  EXPECT_EQ(m_desktop.urls, (std::vector<std::string>{"mailto:support@brenvik.com"}));
  EXPECT_EQ(Dlg().m_nPage, 1);
  EXPECT_EQ(Status(), "Failed to recognize device. less USB interface(s)");
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(Dlg().m_bBusy, 0);
}

TEST_F(RecognitionPage, AutomaticIdentificationAfterAnUpdate) {
  m_bus.AddHidDevice(0x6811);
  m_fixture.RunStartTimer();
  Dlg().m_nDeviceTarget = 0x4D10;

  Dlg().GoToRecognitionPage(false, nullptr, 3);
  EXPECT_EQ(Dlg().m_nPage, 3);
  EXPECT_EQ(Dlg().m_bRecognized, 1);
  EXPECT_EQ(Status(), GetStrOperationSucceeded(3, 0, 0));
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
}

TEST_F(RecognitionPage, RestoredSettingsAreWrittenBackOnReidentification) {
  auto headset = m_bus.AddHidDevice(0x3330);
  headset->State().config = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
  m_fixture.RunStartTimer();
  Dlg().m_nDeviceTarget = 0x4D10;
  CDeviceProfile archived;
  archived.m_nModel = 0x3330;
  archived.m_nBasicSetting = {0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 0, 0, 0};

  Dlg().GoToRecognitionPage(false, &archived, 104);
  EXPECT_EQ(Dlg().m_nPage, 4);
  EXPECT_EQ((std::array{headset->State().config[0], headset->State().config[3]}), (std::array<uint16_t, 2>{0x0A, 0x0D}));
  EXPECT_EQ(Dlg().m_deviceProfile.m_nBasicSetting[2], 0x0C);
  QCoreApplication::processEvents();  // nothing further is posted
  EXPECT_EQ(Dlg().m_nPage, 4);
}

}  // namespace
