// An exchange with the unit (CUpdaterDlg::RunDeviceExchange) holds the window
// busy by itself, whoever runs it: run on an idle window, the window is busy
// for as long as the unit is asked - the wait cursor, every command, page
// change and the language refused, the page's controls drawn disabled, a
// close said and done once it has ended - and idle again afterwards. Its
// end clears nothing an operation around it or beside it holds.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/CloseOnSignals.h"
#include "app/ShellTexts.h"
#include "support/BusyWindow.h"
#include "support/DialogFixture.h"
#include "support/HeldAnswer.h"
#include "support/StatusLine.h"
#include "support/sim/SimHid.h"

namespace {

using testsupport::HoldingLinkClock;

// The settings page of an identified unit, idle: a page whose own controls
// (DEFAULT, CANCEL, the settings) are enabled while the window is.
class DeviceExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hid = m_bus.AddHidDevice(0x3310);
    m_hid->State().version = {3, 2, 0, 0, 0, 0, 0, 0};
    m_fixture = std::make_unique<testsupport::DialogFixture>(m_bus.Layers());
    Dlg().m_dlgFirmwareUpdate.SetManualTimers(true);
    m_fixture->RunStartTimer();
    Dlg().m_nDeviceTarget = 0x3310;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_bRecognized, 1);
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(Dlg()));
    Dlg().GoToPage(5);
    ASSERT_EQ(Dlg().m_nPage, 5);
    ASSERT_EQ(Dlg().m_bBusy, 0);
    ASSERT_TRUE(Settings().m_btnDefault->isEnabled());
  }

  CUpdaterDlg& Dlg() { return m_fixture->Dlg(); }
  CDialogDeviceSetting& Settings() { return Dlg().m_dlgDeviceSetting; }

  // An exchange whose unit holds its answer until the window's loop has
  // turned nTicks times; atHeld runs at the first of them.
  testsupport::HeldRun RunHeldExchange(const std::function<void()>& atHeld, int nTicks = 5) {
    return testsupport::RunWhileHeld(
        m_clock, [&] { Dlg().RunDeviceExchange([&] { m_clock.Pass(1); }); }, nTicks, atHeld);
  }

  sim::SimBus m_bus;
  std::shared_ptr<sim::SimHidDevice> m_hid;
  std::unique_ptr<testsupport::DialogFixture> m_fixture;
  HoldingLinkClock m_clock;
};

TEST_F(DeviceExchange, HoldsAnIdleWindowBusyWhileTheUnitIsAsked) {
  bool bControlsDisabled = false;
  testsupport::UserTries tries;
  const testsupport::HeldRun run = RunHeldExchange([&] {
    bControlsDisabled = !Settings().m_btnDefault->isEnabled() && !Settings().m_btnCancelChanges->isEnabled() &&
                        !Dlg().m_btnBack->isEnabled() && !Dlg().m_btnWelcome->isEnabled();
    tries = testsupport::TryWhileBusy(Dlg());
  });
  EXPECT_FALSE(run.bFailSafe);
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  EXPECT_TRUE(bControlsDisabled) << "the page's controls were drawn enabled";
  testsupport::ExpectBusyAndNothingTaken(tries);
  // Idle again, as before.
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_FALSE(Dlg().IsDeviceExchangeRunning());
  EXPECT_NE(Dlg().cursor().shape(), Qt::WaitCursor);
  EXPECT_TRUE(Settings().m_btnDefault->isEnabled());
  EXPECT_TRUE(Settings().m_btnCancelChanges->isEnabled());
  EXPECT_TRUE(Dlg().m_btnBack->isEnabled());
  EXPECT_EQ(Dlg().m_nPage, 5);
}

TEST_F(DeviceExchange, ACloseMeanwhileIsSaidAndDoneOnceItHasEnded) {
  Dlg().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
  CCloseOnSignals closer(Dlg());
  bool bStillOpen = false;
  bool bCloseSaid = false;
  const testsupport::HeldRun run = RunHeldExchange([&] {
    Dlg().close();
    QCoreApplication::processEvents();
    bStillOpen = Dlg().isVisible();
    bCloseSaid = Dlg().IsCloseWaiting() &&
                 testsupport::ShownStatus(Dlg()).find(GetStrClosesAfterOperation(LANG_ENGLISH)) != std::string::npos;
  });
  EXPECT_FALSE(run.bFailSafe);
  EXPECT_TRUE(bStillOpen) << "closed while the unit was asked";
  EXPECT_TRUE(bCloseSaid);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 20000));
}

// Makes every thread this thread starts from now on fail to start, as on a
// system that has none to give (the other threads start theirs as ever).
// Only for a process of its own: it lasts as long as this thread.
bool NoMoreThreadsFromThisThread() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      // The newer call is said not to be there, so the C library uses the
      // older one, which is refused for a thread.
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// An exchange for which no thread can be made asks the unit nothing and
// leaves the window as it found it: idle, every command taken again.
TEST_F(DeviceExchange, OneWhoseThreadCannotStartLeavesTheWindowIdle) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!NoMoreThreadsFromThisThread()) ::_exit(2);
        bool bAsked = false;
        const bool bRan = Dlg().RunDeviceExchange([&] { bAsked = true; });
        const bool bIdle = Dlg().m_bBusy == 0 && !Dlg().IsDeviceExchangeRunning() && !Dlg().IsCommandRefused() &&
                           Settings().m_btnDefault->isEnabled();
        ::_exit(!bRan && !bAsked && bIdle ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// What an operation holds stays as it is whatever the exchanges inside it
// do: the flag it set stays set after them (also after one that runs inside
// another), and an operation that ends while the unit is asked leaves the
// window busy until the exchange has ended.
TEST_F(DeviceExchange, EndsNothingAnOperationHolds) {
  Dlg().m_bBusy = 1;
  Dlg().UpdateUI();
  bool bInnerBusy = false;
  const testsupport::HeldRun run = testsupport::RunWhileHeld(m_clock, [&] {
    Dlg().RunDeviceExchange([&] { m_clock.Pass(1); });
    bInnerBusy = Dlg().m_bBusy != 0;
  });
  EXPECT_FALSE(run.bFailSafe);
  EXPECT_TRUE(bInnerBusy);
  EXPECT_EQ(Dlg().m_bBusy, 1) << "the exchange's end cleared the operation's flag";

  // Nested: an exchange inside another's loop.
  bool bBusyAfterInner = false;
  testsupport::HeldRun inner;
  const testsupport::HeldRun outer = RunHeldExchange([&] {
    HoldingLinkClock second;
    inner = testsupport::RunWhileHeld(second, [&] { Dlg().RunDeviceExchange([&] { second.Pass(1); }); });
    bBusyAfterInner = Dlg().m_bBusy != 0 && Dlg().IsDeviceExchangeRunning();
  });
  EXPECT_FALSE(outer.bFailSafe);
  EXPECT_FALSE(inner.bFailSafe);
  EXPECT_TRUE(bBusyAfterInner);
  EXPECT_EQ(Dlg().m_bBusy, 1);

  // The operation ends while the unit is asked.
  bool bBusyAfterTheOperation = false;
  const testsupport::HeldRun ending = RunHeldExchange([&] {
    Dlg().m_bBusy = 0;
    Dlg().UpdateUI();
    bBusyAfterTheOperation = testsupport::LooksBusy(Dlg()) && testsupport::TryEverything(Dlg()).empty();
  });
  EXPECT_FALSE(ending.bFailSafe);
  EXPECT_TRUE(bBusyAfterTheOperation) << "the window went idle while the unit was asked";
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_NE(Dlg().cursor().shape(), Qt::WaitCursor);
  EXPECT_TRUE(Settings().m_btnDefault->isEnabled());
}

}  // namespace
