// The recognition page in the real main window: its instructions, NEXT on a
// connected device, a result box answered by the user, the automatic
// identification after an update or a restore, and a chip whose USB link
// fails.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>

#include "app/CloseOnSignals.h"
#include "platform/Bccmd.h"
#include "platform/ChipDfuEngine.h"
#include "settings/SettingsPagesTexts.h"
#include "support/DialogFixture.h"
#include "support/MessageBoxWatcher.h"
#include "support/RecordingDesktop.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimUsbChip.h"
#include "support/StatusLine.h"
#include "text/Texts.h"
#include "transport/FakeRecognitionHost.h"
#include "transport/HidReports.h"
#include "transport/PsSettings.h"
#include "transport/RecognitionTexts.h"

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
  std::string Status() { return testsupport::ShownStatus(Dlg()); }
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
  EXPECT_EQ(Status(), "Device recognized successfully. Ready for FIRMWARE UPDATE.");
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
  EXPECT_EQ(Status(), "Failed to recognize device. Less USB interface(s).");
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

  Dlg().GoToRecognitionPage(false, &archived, 4);
  EXPECT_EQ(Dlg().m_nPage, 4);
  EXPECT_EQ((std::array{headset->State().config[0], headset->State().config[3]}), (std::array<uint16_t, 2>{0x0A, 0x0D}));
  EXPECT_EQ(Dlg().m_deviceProfile.m_nBasicSetting[2], 0x0C);
  QCoreApplication::processEvents();  // nothing further is posted
  EXPECT_EQ(Dlg().m_nPage, 4);
}

// The identification after a restore that meets a count of devices it
// cannot take hands over to the identification NEXT runs, and tells
// nothing itself: the restore goes on into that one. A close the user asked
// during the restore, tried in the turn between the two (as its retry may
// land there), waits: the window stays until NEXT's identification has
// told how the restore ended, and shows that failure.
TEST_F(RecognitionPage, ACloseBetweenTheRestoresIdentificationAndNextsWaits) {
  m_fixture.RunStartTimer();
  Dlg().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
  auto path = std::make_unique<testsupport::ScriptedBlueCorePath>();
  path->outcome.nResult = RR_RECOGNIZED;
  path->outcome.report.counters.nPresent = 2;  // another device beside it: too many
  testsupport::ScriptedBlueCorePath& scripted = *path;
  Page().SetBlueCorePath(std::move(path));
  std::vector<OperationOutcome::Kind> told;
  QObject::connect(&Dlg(), &CUpdaterDlg::OperationEnded, &Dlg(),
                   [&told](const OperationOutcome& o) { told.push_back(o.kind); });
  CCloseOnSignals closer(Dlg());
  // The user's close while the restore runs.
  Dlg().m_bBusy = 1;
  Dlg().close();
  ASSERT_TRUE(closer.IsPending());
  Dlg().m_bBusy = 0;
  Dlg().m_nDeviceTarget = 0x4D10;
  CDeviceProfile archived;
  archived.m_nModel = 0x4D10;

  // NEXT's identification meets the same count, and its box.
  MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { testsupport::ClickCancel(box); });
  Dlg().GoToRecognitionPage(false, &archived, 4);
  ASSERT_EQ(scripted.calls, 1);
  EXPECT_TRUE(told.empty()) << "the identification that hands over tells nothing";
  closer.TryClose();
  ASSERT_TRUE(Dlg().isVisible()) << "closed before the restore had ended";
  ASSERT_TRUE(QTest::qWaitFor([&] { return scripted.calls == 2 && watcher.Count() == 1; }, 20000));
  EXPECT_NE(scripted.savedSeen, nullptr) << "the archived settings go with NEXT's identification";
  EXPECT_EQ(told, std::vector<OperationOutcome::Kind>{OperationOutcome::Kind::kFailed});
  QCoreApplication::processEvents();
  EXPECT_TRUE(Dlg().isVisible()) << "the failure is shown";
  EXPECT_FALSE(closer.IsPending());
  EXPECT_EQ(Status(), "Failed to recognize device. More USB interface(s).");
}

// A HID device that leaves a read unanswered, or refuses one, in the real
// window. Silent while it tells its identity (whether it may be identified
// over HID, its name, version or address), it is said not to answer and
// nothing is written to it, not even the settings of a restore. Silent at a
// settings read, it is recognised with the warning that names them, and
// SAVE asks before their defaults replace what it holds. A version it
// refuses or answers malformed is an answer: the device is recognised, and
// the header and the status line say that its version could not be read.
TEST(RecognitionWindow, HidDevicesThatLeaveAReadUnansweredOrRefuseIt) {
  enum class Shown { kSilent, kWarning, kVersionUnread };
  struct Case {
    const char* what;
    int model;
    std::function<void(sim::SimHidDevice&)> fault;
    bool bAfterRestore;  // the identification after a restore, with settings to write back
    Shown shown;
  };
  using sim::SimFaultKind;
  const Case cases[] = {
      {"silent at whether it may be identified over HID", 0x3340,
       [](sim::SimHidDevice& d) { d.FallSilentAfter(0); }, false, Shown::kSilent},
      {"silent at its name", 0x3310,
       [](sim::SimHidDevice& d) { d.InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_NAME2, {SimFaultKind::NoReply}); }, false,
       Shown::kSilent},
      {"silent at its version", 0x6811, [](sim::SimHidDevice& d) { d.FallSilentAfter(1); }, false, Shown::kSilent},
      {"its link fails at its address, after a restore", 0x3341, [](sim::SimHidDevice& d) { d.LinkErrorAfter(3); },
       true, Shown::kSilent},
      {"silent at its address, after a restore", 0x6811,
       [](sim::SimHidDevice& d) { d.InjectFaultOn(HIDCMD_GET_ADDRESS, -1, {SimFaultKind::NoReply}); }, true,
       Shown::kSilent},
      {"silent at its configuration words", 0x3310,
       [](sim::SimHidDevice& d) { d.InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_CONFIG, {SimFaultKind::NoReply}); },
       false, Shown::kWarning},
      {"version refused", 0x3340,
       [](sim::SimHidDevice& d) { d.InjectFaultOn(HIDCMD_GET_VERSION, -1, {SimFaultKind::WrongStatus, 3}); }, false,
       Shown::kVersionUnread},
      {"version answered with a wrong echo", 0x6811,
       [](sim::SimHidDevice& d) {
         d.InjectFaultOn(HIDCMD_GET_VERSION, HIDCTL_VERSION_FIRMWARE, {SimFaultKind::WrongEcho});
       },
       false, Shown::kVersionUnread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    auto headset = bus.AddHidDevice(uint16_t(c.model));
    headset->State().name = "Rider";
    headset->State().version = {4, 2, 0, 0, 0, 0, 0, 0};
    c.fault(*headset);
    DialogFixture fixture(bus.Layers());
    CUpdaterDlg& dlg = fixture.Dlg();
    dlg.m_dlgFirmwareUpdate.SetManualTimers(true);
    dlg.m_dlgFirmwareRestore.SetManualTimers(true);
    fixture.RunStartTimer();
    CDeviceProfile saved;
    saved.m_nModel = c.model;
    if (c.bAfterRestore) {
      dlg.m_nDeviceTarget = c.model;
      dlg.GoToRecognitionPage(false, &saved, 4);
    } else {
      dlg.OnBnClickedNext();
      ASSERT_EQ(dlg.m_nPage, 2);
      dlg.OnBnClickedNext();
    }
    const std::string status = testsupport::ShownStatus(dlg);
    const bool control = c.model == 0x6811;
    const size_t writes = [&] {
      size_t n = 0;
      for (const auto& rq : headset->Requests()) n += rq.size() > 2 && rq[control ? 2 : 1] == HIDCMD_SET_PARAM;
      return n;
    }();

    if (c.shown == Shown::kSilent) {
      EXPECT_EQ(status, GetStrOperationFailed(2, 0, LANG_ENGLISH) + ". " + GetStrDeviceSilent(LANG_ENGLISH));
      EXPECT_EQ(dlg.m_bStatusOk, 0);
      EXPECT_EQ(dlg.m_bRecognized, 0);
      EXPECT_EQ(dlg.m_nPage, 2);
      EXPECT_EQ(dlg.m_deviceProfile.m_strDeviceName, "");
      EXPECT_EQ(dlg.m_staticVersion->text().toStdString().find("v1.0"), std::string::npos);
      EXPECT_EQ(writes, 0u) << "nothing written";
      continue;
    }

    ASSERT_EQ(dlg.m_bRecognized, 1);
    ASSERT_EQ(dlg.m_nPage, 3);
    EXPECT_EQ(dlg.m_deviceProfile.m_strDeviceName, "Rider");
    if (c.shown == Shown::kVersionUnread) {
      EXPECT_EQ(status, "Device recognized successfully. Ready for FIRMWARE UPDATE.\n" +
                            GetStrVersionNotRead(LANG_ENGLISH));
      EXPECT_EQ(dlg.m_bStatusOk, 0);
      EXPECT_EQ(dlg.m_staticVersion->text().toStdString(), "Version could not be read");
      continue;
    }
    EXPECT_EQ(status, "Device recognized successfully. Ready for FIRMWARE UPDATE.\n" +
                          GetStrSettingsNotRead(kUnreadConfiguration, LANG_ENGLISH));
    EXPECT_EQ(dlg.m_bStatusOk, 0);
    EXPECT_EQ(dlg.m_staticVersion->text().toStdString(), "v4.2");
    // SAVE on the settings page asks first; NO leaves the device as it is.
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(dlg));
    dlg.GoToPage(5);
    ASSERT_EQ(dlg.m_nPage, 5);
    headset->ClearRequests();
    std::vector<std::string> asked;
    MessageBoxWatcher watcher([&asked](CDialogMessageBox& box, int) {
      asked.push_back(box.m_strText);
      testsupport::ClickCancel(box);
    });
    dlg.OnBnClickedAction();
    EXPECT_EQ(asked, (std::vector<std::string>{GetStrSettingsNotRead(kUnreadConfiguration, LANG_ENGLISH) + "\n" +
                                                GetStrOverwriteUnread(LANG_ENGLISH)}));
    EXPECT_TRUE(headset->Requests().empty()) << "nothing written without the user's word";
  }
}

// A chip reached through the program's engine, identified again after a
// restore with the saved settings to write back: a request the USB link
// loses (a stalled command, an I/O error, the device gone, an event endpoint
// that fails, a time-out) is a chip that does not answer. Lost while it
// tells its identity, the device is not recognised and nothing is written
// to it; lost while its settings are read, it is recognised with the
// warning, and SAVE asks before it overwrites them. A chip that answers for
// its identity with its own time-out status keeps the fallback; one that
// answers a settings key so, or refuses it, did not give that setting
// either, and has the warning too.
TEST(ChipRecognitionPage, ARequestTheLinkLosesIsADeviceThatDoesNotAnswer) {
  enum class Shown { kNoAnswer, kWarning, kAnswered };
  using sim::SimPsFault;
  const auto after = [](int n, SimPsFault fault) {
    return [n, fault](sim::SimUsbChip& chip) { chip.Device().FailRequestsAfter(n, fault); };
  };
  // 0x4D10 at 4.2 is asked for its model, address, name, version and
  // alternative version (the requests from 0 on). 0x5210 at 1.0 and 0x5060
  // at 3.5 are asked for their model, address, name and version, are given
  // two saved keys back, then asked for their radio keys (0x5210) or their
  // VOX keys and feature mask (0x5060), from request 6 on.
  struct Case {
    const char* what;
    std::uint16_t model;
    std::uint8_t version;
    std::function<void(sim::SimUsbChip&)> fault;
    Shown shown;
  };
  const Case cases[] = {
      {"its model's command stalls", 0x4D10, 42, after(0, SimPsFault::kStall), Shown::kNoAnswer},
      {"its address's command fails", 0x4D10, 42, after(1, SimPsFault::kIoError), Shown::kNoAnswer},
      {"it leaves at its name", 0x4D10, 42, after(2, SimPsFault::kGone), Shown::kNoAnswer},
      {"its event endpoint fails at its version", 0x4D10, 42, after(3, SimPsFault::kEventsFail), Shown::kNoAnswer},
      {"it falls silent at its alternative version", 0x4D10, 42, after(4, SimPsFault::kSilent), Shown::kNoAnswer},
      {"its radio keys' commands stall", 0x5210, 10, after(6, SimPsFault::kStall), Shown::kWarning},
      {"it leaves at its second radio key", 0x5210, 10, after(7, SimPsFault::kGone), Shown::kWarning},
      {"its VOX keys' commands fail", 0x5060, 35, after(6, SimPsFault::kIoError), Shown::kWarning},
      {"its event endpoint fails at its feature mask", 0x5060, 35, after(8, SimPsFault::kEventsFail),
       Shown::kWarning},
      {"it answers its model with its time-out status", 0x4D10, 42,
       [](sim::SimUsbChip& chip) { chip.SetPsStatus(kPsKeyModel, platform::bccmd::kTimeOut); }, Shown::kAnswered},
      {"it answers its radio keys with its time-out status", 0x5210, 10, after(6, SimPsFault::kTimeOutStatus),
       Shown::kWarning},
      {"it refuses its hands-free VOX", 0x5060, 35,
       [](sim::SimUsbChip& chip) { chip.Device().FailGet(kPsKeyHandsfreeVox); }, Shown::kWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus hid;  // no HID device: the identification goes on to the chip
    sim::SimUsbChipBus chips;
    platform::ChipDfuEngine engine(chips, sim::FastChipTimings());
    engine.SetWritesEnabled(true);
    auto chip = chips.AddChip(c.model);
    chip->Device().SetName("Korvan Sim");
    chip->Device().SetVersion(c.version, 0, 0, 0);
    for (std::uint16_t key : {kPsKeyIntercomVox, kPsKeyHandsfreeVox, kPsKeyTransmitGain}) chip->Device().SetKey(key, {1});
    chip->Device().SetKey(kPsKeyChannelTimeout, {20000});
    chip->Device().SetKey(kPsKeyFeatureMask, {0, 0, 0, 0});
    c.fault(*chip);
    testsupport::RecordingDesktop desktop;
    platform::Layers layers = hid.Layers();
    layers.usb = &chips;
    layers.dfu = &engine;
    layers.desktop = &desktop;
    DialogFixture fixture(layers);
    CUpdaterDlg& dlg = fixture.Dlg();
    fixture.RunStartTimer();
    dlg.m_nDeviceTarget = c.model;
    CDeviceProfile saved;
    saved.m_nModel = c.model;
    saved.m_nVersionMajor = c.version / 10;
    saved.m_nVersionMinor = c.version % 10;
    saved.m_nIntercomVox = 1;
    saved.m_nHandsfreeVox = 1;
    saved.m_nRadioTransmitGain = 15;
    saved.m_nAudioChannelTimeout = 20;
    const auto sets = [&chip] {
      const std::vector<std::string> commands = chip->Commands();
      return std::count_if(commands.begin(), commands.end(), [](const std::string& s) { return s.starts_with("set"); });
    };

    dlg.GoToRecognitionPage(false, &saved, 4);
    const std::string status = testsupport::ShownStatus(dlg);
    const std::string warning = GetStrSettingsNotRead(kUnreadConfiguration, LANG_ENGLISH);
    if (c.shown == Shown::kNoAnswer) {
      EXPECT_NE(status.find(GetStrDeviceSilent(LANG_ENGLISH)), std::string::npos) << status;
      EXPECT_EQ(dlg.m_bStatusOk, 0);
      EXPECT_EQ(dlg.m_bRecognized, 0);
      EXPECT_EQ(dlg.m_deviceProfile.m_nModel, 0) << "nothing read from the device is kept";
      EXPECT_EQ(sets(), 0) << "the saved settings are not written back, nor anything else";
      EXPECT_TRUE(chip->Device().Writes().empty());
      continue;
    }
    EXPECT_EQ(dlg.m_bRecognized, 1) << status;
    if (dlg.m_bRecognized != 1) continue;
    EXPECT_EQ(dlg.m_deviceProfile.m_nModel, c.model);
    EXPECT_EQ(dlg.m_nPage, 4);
    const auto nWrittenBack = sets();
    EXPECT_GT(nWrittenBack, 0) << "the saved settings are written back";
    if (c.shown == Shown::kAnswered) {
      EXPECT_EQ(status.find(warning), std::string::npos) << status;
      EXPECT_EQ(dlg.m_bStatusOk, 1) << status;
      EXPECT_EQ(dlg.m_deviceProfile.m_nUnreadSettings, 0);
      continue;
    }
    EXPECT_NE(status.find(warning), std::string::npos) << status;
    EXPECT_EQ(dlg.m_bStatusOk, 0) << "in the warning colour";
    // SAVE on the settings page asks first; NO writes nothing.
    EXPECT_TRUE(testsupport::RunPageLoads(dlg)) << "the restore page's list (no server)";
    dlg.GoToPage(5);
    EXPECT_EQ(dlg.m_bBusy, 0);
    EXPECT_EQ(dlg.m_nPage, 5);
    MessageBoxWatcher watcher([](CDialogMessageBox& box, int) {
      if (box.m_bHasCancel) testsupport::ClickCancel(box);
      else testsupport::ClickOk(box);
    });
    dlg.OnBnClickedAction();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Texts().empty() ? "" : watcher.Texts()[0], warning + "\n" + GetStrOverwriteUnread(LANG_ENGLISH));
    EXPECT_EQ(sets(), nWrittenBack) << "nothing more is written";
  }
}

}  // namespace
