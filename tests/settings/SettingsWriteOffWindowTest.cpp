// The writes of the three settings pages in the real main window while the
// unit holds its answer (slow, or silent): the window's event loop goes on
// meanwhile - the unit is written on another thread, and identified again
// on another thread too - and what the write has always left stays: the
// device's values, the page, the status line, the box of a failure, the
// edits kept for another try. A unit that takes the write and then answers
// nothing to the identification after it is said saved, and what the
// identification met below; the write told how the operation ended, and
// the identification tells nothing more. A close asked meanwhile (the
// window's X, Alt+F4, the session's end) is said and done once the unit
// has answered, unless the write failed.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/CloseOnSignals.h"
#include "app/ShellTexts.h"
#include "settings/SettingsPagesTexts.h"
#include "support/BusyWindow.h"
#include "support/DialogFixture.h"
#include "support/HeldAnswer.h"
#include "support/MessageBoxWatcher.h"
#include "support/StatusLine.h"
#include "support/WindowEnd.h"
#include "support/sim/SimBlueCore.h"
#include "support/sim/SimHid.h"
#include "text/Texts.h"
#include "transport/HidReports.h"
#include "transport/RecognitionTexts.h"

namespace {

using testsupport::DialogFixture;
using testsupport::HoldingLinkClock;

enum class Unit { kHid, kChip };
enum class Ending {
  kWritten,      // the unit takes the write, and is identified again
  kSilent,       // the unit answers none of the write's requests
  kSilentAfter,  // the unit takes the write, then answers nothing to the identification after it
};

struct HeldWrite {
  const char* name;
  Unit unit;
  int nPage;  // 5 settings, 6 FM radio, 7 speed dial
  Ending ending;
  bool bTheX = false;  // the user closes with the window's X (else Alt+F4)
  bool Silent() const { return ending == Ending::kSilent; }
  // The window stays at the user's close: the write failed.
  bool Fails() const { return ending == Ending::kSilent; }
};

void PrintTo(const HeldWrite& c, std::ostream* os) { *os << c.name; }

class SettingsWriteWhileHeld : public ::testing::TestWithParam<HeldWrite> {
 protected:
  int Model() const { return GetParam().unit == Unit::kHid ? 0x3310 : 0x4D10; }

  void SetUp() override {
    const HeldWrite& c = GetParam();
    m_clock = std::make_shared<HoldingLinkClock>();
    if (c.unit == Unit::kHid) {
      m_hid = m_bus.AddHidDevice(uint16_t(Model()));
      sim::SimDeviceState& s = m_hid->State();
      s.version = {3, 2, 0, 0, 0, 0, 0, 0};
      s.fm = {0x66E9, 9000, 1, 8810, 0, 9500, 0, 0, 0, 0, 0, 0, 10800, 0, 4};
      s.speedDial = {"+4312345", "112", ""};
      m_hid->SetLinkModel(64, 1);
      m_hid->SetLinkClock(m_clock);
    } else {
      m_chip = m_bus.AddBlueCoreDevice(uint16_t(Model()));
      m_chip->SetLinkModel(64, 1, m_clock);
    }
    m_fixture = std::make_unique<DialogFixture>(m_bus.Layers());
    Dlg().m_dlgFirmwareUpdate.SetManualTimers(true);
    Dlg().m_dlgFirmwareRestore.SetManualTimers(true);
    m_fixture->RunStartTimer();
    Dlg().m_nDeviceTarget = Model();
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_bRecognized, 1) << Status();
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(Dlg()));
    Dlg().GoToPage(c.nPage);
    ASSERT_EQ(Dlg().m_nPage, c.nPage);
    Edit();
    if (c.Silent()) {
      if (m_hid) m_hid->FallSilentAfter(0);
      if (m_chip) m_chip->FallSilentAfter(0);
    }
    if (c.ending == Ending::kSilentAfter) {
      // The write is the first exchange with the unit from here on; the
      // identification after it the second.
      Dlg().SetExchangeObserver([this] {
        if (++m_nExchanges != 2) return;
        if (m_hid) m_hid->FallSilentAfter(0);
        if (m_chip) m_chip->FallSilentAfter(0);
      });
    }
  }

  // The user's close, as the case has it.
  void CloseAsTheUser() {
    if (!GetParam().bTheX) {
      Dlg().close();
      return;
    }
    ASSERT_TRUE(Dlg().m_btnClose->isEnabled()) << "the X is there for the close";
    QTest::mouseClick(Dlg().m_btnClose, Qt::LeftButton);
  }

  CUpdaterDlg& Dlg() { return m_fixture->Dlg(); }
  std::string Status() { return testsupport::ShownStatus(Dlg()); }

  // An edit of the page's own.
  void Edit() {
    switch (GetParam().nPage) {
      case 5:
        if (m_hid) Dlg().m_dlgDeviceSetting.m_profileEdited.m_nBasicSetting[1] = 0x0123;
        else Dlg().m_dlgDeviceSetting.m_profileEdited.m_nEdrOff = 1 - Dlg().m_deviceProfile.m_nEdrOff;
        break;
      case 6:
        Dlg().m_dlgDeviceSettingSecond.m_profileEdited.m_nFmPreset[1] = 9120;
        break;
      default:
        Dlg().m_dlgDeviceSettingSpeedDial.m_profileEdited.m_strSpeedDial[2] = "5";
        break;
    }
    Dlg().UpdateUI();
  }
  // The page's DEFAULT and CANCEL.
  std::pair<QPushButton*, QPushButton*> DefaultAndCancel() {
    switch (GetParam().nPage) {
      case 5: return {Dlg().m_dlgDeviceSetting.m_btnDefault, Dlg().m_dlgDeviceSetting.m_btnCancelChanges};
      case 6: return {Dlg().m_dlgDeviceSettingSecond.m_btnDefault, Dlg().m_dlgDeviceSettingSecond.m_btnCancelChanges};
      default:
        return {Dlg().m_dlgDeviceSettingSpeedDial.m_btnDefault, Dlg().m_dlgDeviceSettingSpeedDial.m_btnCancelChanges};
    }
  }

  // The handlers of DEFAULT and CANCEL, as their clicks reach them.
  void ClickDefaultAndCancel() {
    switch (GetParam().nPage) {
      case 5:
        Dlg().m_dlgDeviceSetting.OnBnClickedDefault();
        Dlg().m_dlgDeviceSetting.OnBnClickedCancelChanges();
        break;
      case 6:
        Dlg().m_dlgDeviceSettingSecond.OnBnClickedDefault();
        Dlg().m_dlgDeviceSettingSecond.OnBnClickedCancelChanges();
        break;
      default:
        Dlg().m_dlgDeviceSettingSpeedDial.OnBnClickedDefault();
        Dlg().m_dlgDeviceSettingSpeedDial.OnBnClickedCancelChanges();
        break;
    }
  }

  // The unit holds the edit.
  bool Written() {
    switch (GetParam().nPage) {
      case 5:
        if (m_hid) return m_hid->State().config[1] == 0x0123;
        return m_chip->Key(0x00EF).has_value();  // the feature mask
      case 6: return m_hid->State().fm[4] == 9120;
      default: return m_hid->State().speedDial[2] == "5";
    }
  }

  // What the status line says once the unit took the write and then
  // answered nothing to its identification: saved, then that.
  std::string SavedThenNotRecognised() const {
    return GetStrOperationSucceeded(GetParam().nPage, 0, LANG_ENGLISH) + ".\n" +
           GetStrNotRecognisedAgain(LANG_ENGLISH);
  }

  // What the write has always left.
  void ExpectTheVerdict(const std::vector<std::string>& boxes) {
    const HeldWrite& c = GetParam();
    EXPECT_EQ(Dlg().m_bBusy, 0);
    EXPECT_FALSE(Dlg().IsDeviceExchangeRunning());
    EXPECT_EQ(Dlg().m_nPage, c.nPage);
    if (c.ending == Ending::kSilentAfter) {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_TRUE(Written());
      EXPECT_EQ(Status().rfind(SavedThenNotRecognised(), 0), 0u) << Status();
      EXPECT_EQ(Dlg().m_bStatusOk, 0);
      EXPECT_EQ(Dlg().m_bRecognized, 1) << "the unit that took the write stays recognised";
      EXPECT_FALSE(Dlg().m_btnAction->isEnabled()) << "nothing left to save";
      return;
    }
    if (c.Silent()) {
      const std::string failure =
          GetStrOperationFailed(c.nPage, 0, LANG_ENGLISH) + ". " + GetStrDeviceNoAnswer(LANG_ENGLISH) + ".";
      EXPECT_EQ(boxes, std::vector<std::string>{failure});
      EXPECT_EQ(Status(), failure);
      EXPECT_EQ(Dlg().m_bStatusOk, 0);
      EXPECT_FALSE(Written());
      EXPECT_TRUE(Dlg().m_btnAction->isEnabled()) << "the edits are kept for another try";
      return;
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(Written());
    EXPECT_EQ(Status(), GetStrOperationSucceeded(c.nPage, 0, LANG_ENGLISH));
    EXPECT_EQ(Dlg().m_bStatusOk, 1);
    EXPECT_EQ(Dlg().m_bRecognized, 1) << "identified again";
    EXPECT_FALSE(Dlg().m_btnAction->isEnabled()) << "nothing left to save";
    if (m_hid) {
      EXPECT_TRUE(Dlg().m_hHidDevice);
      EXPECT_EQ(m_hid->OpenHandles(), 1);
    }
  }

  sim::SimBus m_bus;
  int m_nExchanges = 0;
  std::shared_ptr<HoldingLinkClock> m_clock;
  std::shared_ptr<sim::SimHidDevice> m_hid;
  std::shared_ptr<sim::SimBlueCoreDevice> m_chip;
  std::unique_ptr<DialogFixture> m_fixture;
};

TEST_P(SettingsWriteWhileHeld, TheWindowGoesOnAndTheVerdictStays) {
  std::vector<std::string> boxes;
  testsupport::MessageBoxWatcher watcher([&](CDialogMessageBox& box, int) {
    boxes.push_back(box.m_strText);
    testsupport::ClickOk(box);
  });
  bool bDrawnDisabled = false;
  testsupport::UserTries tries;
  const testsupport::HeldRun run = testsupport::RunWhileHeld(*m_clock, [&] { Dlg().OnBnClickedAction(); }, 5, [&] {
    // DEFAULT and CANCEL as the page's other controls.
    const auto [pDefault, pCancel] = DefaultAndCancel();
    bDrawnDisabled = !pDefault->isEnabled() && !pCancel->isEnabled() && !Dlg().m_btnAction->isEnabled();
    // What a click on them would start, were they not drawn disabled.
    ClickDefaultAndCancel();
    tries = testsupport::TryWhileBusy(Dlg());
  });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  EXPECT_NE(m_clock->HeldOn(), std::this_thread::get_id());
  EXPECT_TRUE(bDrawnDisabled) << "a control of the page was drawn enabled while the unit was written";
  testsupport::ExpectBusyAndNothingTaken(tries);
  ExpectTheVerdict(boxes);
  // Drawn enabled again once the write has ended.
  const auto [pDefault, pCancel] = DefaultAndCancel();
  EXPECT_TRUE(pDefault->isEnabled());
  EXPECT_TRUE(pCancel->isEnabled());
}

// A close asked while the unit holds its answer is said on the status line
// and waits for the write. A write that succeeds lets the window go; one
// that fails is shown as it is without the close (its box, the status line,
// the edits kept for another try) and the window stays, the close dropped.
TEST_P(SettingsWriteWhileHeld, ACloseMeanwhileWaitsForTheWriteAndNeverHidesItsFailure) {
  Dlg().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
  CCloseOnSignals closer(Dlg());
  std::vector<std::string> boxes;
  bool bBoxStayed = true;
  bool bCloseSaidBesideTheFailure = false;
  testsupport::MessageBoxWatcher watcher([&](CDialogMessageBox& box, int) {
    boxes.push_back(box.m_strText);
    // The close tries again while the box is up: the box is the user's, and
    // beside the failure it shows, the window no longer says it closes.
    closer.TryClose();
    bBoxStayed = bBoxStayed && box.isVisible() && Dlg().isVisible();
    bCloseSaidBesideTheFailure = bCloseSaidBesideTheFailure || Dlg().IsCloseWaiting() ||
                                 Status().find(GetStrClosesAfterOperation(LANG_ENGLISH)) != std::string::npos;
    testsupport::ClickOk(box);
  });
  bool bStillOpen = false;
  bool bCloseSaid = false;
  const testsupport::HeldRun run = testsupport::RunWhileHeld(*m_clock, [&] { Dlg().OnBnClickedAction(); }, 5, [&] {
    CloseAsTheUser();
    QCoreApplication::processEvents();
    bStillOpen = Dlg().isVisible();
    bCloseSaid = Dlg().IsCloseWaiting() && Status().find(GetStrClosesAfterOperation(LANG_ENGLISH)) != std::string::npos;
  });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_TRUE(bStillOpen) << "closed while the unit was written";
  EXPECT_TRUE(bCloseSaid) << Status();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.IsPending(); }, 20000)) << "still waiting: " << Status();
  if (!GetParam().Fails()) {
    EXPECT_FALSE(Dlg().isVisible());
    EXPECT_TRUE(Written());
    return;
  }
  EXPECT_TRUE(Dlg().isVisible()) << "the close hid the failure";
  EXPECT_TRUE(bBoxStayed) << "the failure's box was closed unanswered";
  EXPECT_FALSE(bCloseSaidBesideTheFailure) << "the failure's box stood beside a close that was not to come";
  EXPECT_FALSE(Dlg().IsCloseWaiting());
  EXPECT_FALSE(Dlg().IsClosing()) << "the next operation would give up";
  ExpectTheVerdict(boxes);
}

// The unit held until a try of the user's close (its retry, on the
// window's thread) lets it go: what the write ends with comes just after
// that try, and the close is done, or dropped with the failure shown, as
// ever.
TEST_P(SettingsWriteWhileHeld, TheUnitLetGoAtATryOfTheClose) {
  Dlg().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
  CCloseOnSignals closer(Dlg());
  std::vector<std::string> boxes;
  testsupport::MessageBoxWatcher watcher([&](CDialogMessageBox& box, int) {
    boxes.push_back(box.m_strText);
    testsupport::ClickOk(box);
  });
  const QTimer* retry = closer.findChild<QTimer*>();
  ASSERT_NE(retry, nullptr);
  int nTries = 0;
  QObject::connect(retry, &QTimer::timeout, &Dlg(), [&] {
    if (++nTries == 1) m_clock->Release();
  });
  // What the operations tell of how they ended.
  using Kind = OperationOutcome::Kind;
  std::vector<Kind> told;
  QObject::connect(&Dlg(), &CUpdaterDlg::OperationEnded, &Dlg(),
                   [&](const OperationOutcome& o) { told.push_back(o.kind); });
  // Only the close's try lets the unit go (the run's own release comes
  // after a fail-safe's worth of turns).
  const testsupport::HeldRun run =
      testsupport::RunWhileHeld(*m_clock, [&] { Dlg().OnBnClickedAction(); }, 1 << 30, [&] { CloseAsTheUser(); });
  EXPECT_FALSE(run.bFailSafe) << "the close's try did not come";
  EXPECT_GE(nTries, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.IsPending(); }, 20000)) << "still waiting: " << Status();
  EXPECT_EQ(Dlg().isVisible(), GetParam().Fails()) << Status();
  // The write's, once: the identification after a write the unit took
  // tells nothing, whatever it meets.
  using Told = std::vector<Kind>;
  EXPECT_EQ(told, GetParam().Silent() ? Told{Kind::kFailed} : Told{Kind::kSucceeded});
  if (GetParam().Fails()) {
    EXPECT_FALSE(Dlg().IsCloseWaiting());
    ExpectTheVerdict(boxes);
  } else {
    EXPECT_TRUE(Written());
  }
}

// The session's end while the unit holds its answer waits for the write
// too, then closes whatever its outcome: nothing can be shown any more, and
// the standard error says what failed - a write the unit took did not,
// whatever the identification after it met.
TEST_P(SettingsWriteWhileHeld, ASessionsEndMeanwhileClosesAndSaysWhatFailed) {
  const std::string said =
      testsupport::EndTheSessionWhileHeld(Dlg(), *m_clock, [&] { Dlg().OnBnClickedAction(); });
  std::string expected = testsupport::kCloseWaitsLine;
  if (GetParam().Silent()) {
    expected += testsupport::SessionEndFailedLine(GetStrOperationFailed(GetParam().nPage, 0, LANG_ENGLISH) + ". " +
                                                  GetStrDeviceNoAnswer(LANG_ENGLISH) + ".");
  } else if (GetParam().ending == Ending::kSilentAfter) {
    // Said on the status line, which nobody sees any more; nothing failed.
    EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH].rfind(SavedThenNotRecognised(), 0), 0u)
        << Dlg().m_strStatus[LANG_ENGLISH];
  }
  EXPECT_EQ(said, expected) << Status();
  EXPECT_EQ(Written(), !GetParam().Silent());
}

const HeldWrite kHeldWrites[] = {
    {"HidSettingsSlow", Unit::kHid, 5, Ending::kWritten},
    {"HidFmPresetsSlow", Unit::kHid, 6, Ending::kWritten, true},
    {"HidSpeedDialSlow", Unit::kHid, 7, Ending::kWritten},
    {"HidSettingsSilent", Unit::kHid, 5, Ending::kSilent, true},
    {"HidSpeedDialSilent", Unit::kHid, 7, Ending::kSilent},
    {"HidFmPresetsSilent", Unit::kHid, 6, Ending::kSilent},
    {"HidSpeedDialSilentAfter", Unit::kHid, 7, Ending::kSilentAfter, true},
    {"HidSettingsSilentAfter", Unit::kHid, 5, Ending::kSilentAfter},
    {"ChipSettingsSlow", Unit::kChip, 5, Ending::kWritten, true},
    {"ChipSettingsSilent", Unit::kChip, 5, Ending::kSilent},
    {"ChipSettingsSilentAfter", Unit::kChip, 5, Ending::kSilentAfter, true},
};

INSTANTIATE_TEST_SUITE_P(Writes, SettingsWriteWhileHeld, ::testing::ValuesIn(kHeldWrites),
                         [](const ::testing::TestParamInfo<HeldWrite>& info) { return info.param.name; });

}  // namespace
