// The identification in the real main window while the unit holds its
// answer (a unit that is silent, or slow): the window's event loop goes on
// meanwhile - the unit is asked on another thread - and the verdict, the
// status line and what the window keeps of the unit (its profile, its open
// interfaces, the busy flag) are what the identification always left. A
// close asked meanwhile is said on the status line and done once the unit
// has answered (unless it did not).
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CloseOnSignals.h"
#include "app/ShellTexts.h"
#include "support/BusyWindow.h"
#include "support/DialogFixture.h"
#include "support/HeldAnswer.h"
#include "support/StatusLine.h"
#include "support/UpdateTestDoubles.h"
#include "support/WindowEnd.h"
#include "support/sim/SimHid.h"
#include "text/Texts.h"
#include "transport/HidDiscovery.h"
#include "transport/RecognitionTexts.h"

namespace {

using testsupport::DialogFixture;
using testsupport::HoldingLinkClock;

enum class Unit { kHid, kChip, kTwoChips };
enum class Route { kNext, kAfterUpdate };

struct Held {
  const char* name;
  Unit unit;
  int nModel;
  bool bSilent;  // the unit answers nothing; otherwise it answers once let go
  Route route;
};

void PrintTo(const Held& c, std::ostream* os) { *os << c.name; }

class IdentificationWhileHeld : public ::testing::TestWithParam<Held> {
 protected:
  void SetUp() override {
    const Held& c = GetParam();
    m_clock = std::make_shared<HoldingLinkClock>();
    if (c.unit == Unit::kHid) {
      m_hid = m_bus.AddHidDevice(uint16_t(c.nModel));
      m_hid->State().name = "Rider";
      m_hid->State().version = {4, 2, 0, 0, 0, 0, 0, 0};
      m_hid->SetLinkModel(64, 1);
      m_hid->SetLinkClock(m_clock);
      if (c.bSilent) m_hid->FallSilentAfter(0);
    } else {
      const int nChips = c.unit == Unit::kTwoChips ? 2 : 1;
      for (int i = 0; i < nChips; ++i) {
        auto chip = m_bus.AddBlueCoreDevice(uint16_t(c.nModel));
        chip->SetLinkModel(64, 1, m_clock);
        if (c.bSilent) chip->FallSilentAfter(0);
        m_chips.push_back(chip);
      }
    }
    m_fixture = std::make_unique<DialogFixture>(m_bus.Layers());
    Dlg().m_dlgFirmwareUpdate.SetManualTimers(true);
    Dlg().m_dlgFirmwareRestore.SetManualTimers(true);
    m_fixture->RunStartTimer();
    if (c.route == Route::kNext) {
      Dlg().OnBnClickedNext();
      ASSERT_EQ(Dlg().m_nPage, 2);
    } else {
      Dlg().m_nDeviceTarget = c.nModel;
    }
  }

  CUpdaterDlg& Dlg() { return m_fixture->Dlg(); }
  std::string Status() { return testsupport::ShownStatus(Dlg()); }

  // What the window does on its route: NEXT, or the identification that
  // follows an update.
  void Identify() {
    if (GetParam().route == Route::kNext) {
      Dlg().OnBnClickedNext();
    } else {
      Dlg().GoToRecognitionPage(false, nullptr, 3);
    }
  }

  // The verdict and state the identification has always left.
  void ExpectTheVerdict() {
    const Held& c = GetParam();
    EXPECT_FALSE(Dlg().IsDeviceExchangeRunning());
    // The update page is busy only while it waits for the server's list.
    EXPECT_FALSE(Dlg().IsOperationRunning());
    if (c.bSilent) {
      EXPECT_EQ(Dlg().m_bBusy, 0);
      EXPECT_EQ(Status(), GetStrOperationFailed(2, 0, LANG_ENGLISH) + ". " + GetStrDeviceSilent(LANG_ENGLISH));
      EXPECT_EQ(Dlg().m_bStatusOk, 0);
      EXPECT_EQ(Dlg().m_bRecognized, 0);
      EXPECT_EQ(Dlg().m_nPage, 2);
      EXPECT_FALSE(Dlg().m_hHidDevice) << "the silent unit's interface is closed";
      EXPECT_EQ(Dlg().m_deviceProfile.m_strDeviceName, "");
      if (m_hid) {
        EXPECT_EQ(m_hid->OpenHandles(), 0);
      }
      return;
    }
    EXPECT_EQ(Dlg().m_bRecognized, 1);
    EXPECT_EQ(Dlg().m_nPage, 3);
    EXPECT_EQ(Dlg().m_nDeviceTarget, c.nModel);
    EXPECT_EQ(Dlg().m_bStatusOk, 1) << Status();
    if (c.route == Route::kNext) {
      EXPECT_EQ(Status(), "Device recognized successfully. Ready for FIRMWARE UPDATE.");
    } else {
      EXPECT_EQ(Status(), GetStrOperationSucceeded(3, Dlg().m_nUsbStatus, LANG_ENGLISH));
    }
    if (m_hid) {
      EXPECT_EQ(Dlg().m_deviceProfile.m_strDeviceName, "Rider");
      ASSERT_TRUE(Dlg().m_hHidDevice) << "the unit's interface stays open for what follows";
      EXPECT_EQ(m_hid->OpenHandles(), 1);
    } else {
      EXPECT_EQ(Dlg().m_deviceProfile.m_strDeviceName, "Sim BlueCore");
      EXPECT_FALSE(Dlg().m_hHidDevice);
    }
  }

  sim::SimBus m_bus;
  std::shared_ptr<HoldingLinkClock> m_clock;
  std::shared_ptr<sim::SimHidDevice> m_hid;
  std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> m_chips;
  std::unique_ptr<DialogFixture> m_fixture;
};

// The window's loop turns while the unit holds its answer, busy as during
// a transfer: the wait cursor, commands refused.
TEST_P(IdentificationWhileHeld, TheWindowGoesOnAndTheVerdictStays) {
  testsupport::UserTries tries;
  const testsupport::HeldRun run = testsupport::RunWhileHeld(*m_clock, [&] { Identify(); }, 5,
                                                             [&] { tries = testsupport::TryWhileBusy(Dlg()); });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  EXPECT_NE(m_clock->HeldOn(), std::this_thread::get_id());
  EXPECT_FALSE(m_clock->PassedOn(std::this_thread::get_id())) << "the window's thread asked the unit";
  testsupport::ExpectBusyAndNothingTaken(tries);
  ExpectTheVerdict();
}

// A close asked while the unit holds its answer is said on the status line
// and waits; once the unit has answered the window closes, the verdict
// reached as before. A unit that did not answer is said so as without the
// close, and the window stays, the close dropped.
TEST_P(IdentificationWhileHeld, ACloseMeanwhileIsSaidAndDoneOnceTheUnitHasAnswered) {
  Dlg().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
  CCloseOnSignals closer(Dlg());
  bool bStillOpen = false;
  bool bCloseSaid = false;
  const testsupport::HeldRun run = testsupport::RunWhileHeld(*m_clock, [&] { Identify(); }, 5, [&] {
    Dlg().close();
    QCoreApplication::processEvents();
    bStillOpen = Dlg().isVisible();
    bCloseSaid = Dlg().IsCloseWaiting() && Status().find(GetStrClosesAfterOperation(LANG_ENGLISH)) != std::string::npos;
  });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_TRUE(bStillOpen) << "closed while the unit was asked";
  EXPECT_TRUE(bCloseSaid) << Status();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.IsPending(); }, 20000)) << "still waiting: " << Status();
  EXPECT_EQ(Dlg().isVisible(), GetParam().bSilent) << Status();
  EXPECT_EQ(Dlg().m_bRecognized, GetParam().bSilent ? 0 : 1);
  if (GetParam().bSilent) {
    EXPECT_FALSE(Dlg().IsCloseWaiting());
    ExpectTheVerdict();
  }
}

// The session's end while the unit holds its answer waits for the
// identification too, then closes whatever its verdict: nothing can be
// shown any more, and the standard error says what failed.
TEST_P(IdentificationWhileHeld, ASessionsEndMeanwhileClosesAndSaysWhatFailed) {
  std::string expected = testsupport::kCloseWaitsLine;
  if (GetParam().bSilent) {
    expected += testsupport::SessionEndFailedLine(GetStrOperationFailed(2, 0, LANG_ENGLISH) + ". " +
                                                  GetStrDeviceSilent(LANG_ENGLISH));
  }
  EXPECT_EQ(testsupport::EndTheSessionWhileHeld(Dlg(), *m_clock, [&] { Identify(); }), expected) << Status();
  EXPECT_EQ(Dlg().m_bRecognized, GetParam().bSilent ? 0 : 1);
}

const Held kHeld[] = {
    {"HidSilentAtNext", Unit::kHid, 0x3340, true, Route::kNext},
    {"HidSlowAtNext", Unit::kHid, 0x3341, false, Route::kNext},
    {"HidSlowAfterAnUpdate", Unit::kHid, 0x6811, false, Route::kAfterUpdate},
    {"HidSilentAfterAnUpdate", Unit::kHid, 0x3310, true, Route::kAfterUpdate},
    {"ChipSilentAtNext", Unit::kChip, 0x4D10, true, Route::kNext},
    {"ChipSlowAtNext", Unit::kChip, 0x4D10, false, Route::kNext},
    {"ChipSlowAfterAnUpdate", Unit::kChip, 0x5010, false, Route::kAfterUpdate},
    {"TwoChipsSlowAtNext", Unit::kTwoChips, 0x5310, false, Route::kNext},
    {"TwoChipsSilentAfterAnUpdate", Unit::kTwoChips, 0x5310, true, Route::kAfterUpdate},
};

INSTANTIATE_TEST_SUITE_P(Units, IdentificationWhileHeld, ::testing::ValuesIn(kHeld),
                         [](const ::testing::TestParamInfo<Held>& info) { return info.param.name; });

// The model whose header shows its hardware revision, identified through
// its chip with its HID interface left open for the window: the revision is
// read with the identification, off the window's thread, and the window
// keeps it; its refreshes never ask the unit.
class ChipPathWithTheInterface : public testsupport::DeviceChipPath {
 public:
  using DeviceChipPath::DeviceChipPath;
  BlueCoreOutcome Identify(IRecognitionHost& host, const CDeviceProfile* pSaved) override {
    BlueCoreOutcome outcome = DeviceChipPath::Identify(host, pSaved);
    host.HidDevice() = OpenHidDevice(0x4210);
    return outcome;
  }
};

TEST(IdentificationOfTheRevisionedModel, TheWindowNeverAsksTheUnitForItsRevision) {
  sim::SimBus bus;
  auto unit = bus.AddHidDevice(0x4210);
  unit->State().version = {4, 2, 0, 0, 0, 0, 0, 0};
  unit->State().hardwareRevision = 16;
  auto clock = std::make_shared<HoldingLinkClock>();
  unit->SetLinkModel(64, 1);
  unit->SetLinkClock(clock);
  DialogFixture fixture(bus.Layers());
  CUpdaterDlg& dlg = fixture.Dlg();
  dlg.m_dlgFirmwareUpdate.SetManualTimers(true);
  dlg.m_dlgDeviceRecognition.SetBlueCorePath(std::make_unique<ChipPathWithTheInterface>(unit, 0x4210));
  fixture.RunStartTimer();
  dlg.m_nDeviceTarget = 0x4210;
  dlg.GoToRecognitionPage(true, nullptr, 0);
  const testsupport::HeldRun run = testsupport::RunWhileHeld(*clock, [&] { dlg.OnBnClickedNext(); });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_EQ(run.nTicksWhileHeld, 5) << "the revision was not read with the identification";
  ASSERT_EQ(dlg.m_bRecognized, 1) << testsupport::ShownStatus(dlg);
  ASSERT_TRUE(dlg.ShowsHardwareRevision());
  for (int i = 0; i < 3; ++i) dlg.UpdateUI();
  EXPECT_EQ(dlg.GetHardwareRevision(), 16);
  EXPECT_FALSE(clock->PassedOn(std::this_thread::get_id())) << "the window's thread asked the unit";
}

}  // namespace
