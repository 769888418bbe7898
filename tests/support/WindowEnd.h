#pragma once
// The end of the main window: the moment it hides itself, and its teardown
// (threads joined, devices released) after that.

#include <gtest/gtest.h>
#include <signal.h>

#include <QEvent>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/CloseOnSignals.h"
#include "support/DialogFixture.h"
#include "support/HeldAnswer.h"
#include "support/TempDataFolder.h"
#include "text/Language.h"

namespace testsupport {

// The moment w hid itself; onHide, when given, runs then.
class HideWatch : public QObject {
 public:
  using Clock = std::chrono::steady_clock;
  explicit HideWatch(QWidget* w, std::function<void()> onHide = {}) : m_w(w), m_onHide(std::move(onHide)) {
    w->installEventFilter(this);
  }
  ~HideWatch() override { m_w->removeEventFilter(this); }
  std::optional<Clock::time_point> At() const { return m_at; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_w && event->type() == QEvent::Hide && !m_at) {
      m_at = Clock::now();
      if (m_onHide) m_onHide();
    }
    return false;
  }

 private:
  QWidget* m_w;
  std::function<void()> m_onHide;
  std::optional<Clock::time_point> m_at;
};

// A fail-safe for the end of a window: far above the milliseconds a close
// takes, and above the longest the close may wait for the settings file's
// write (kSettingsCloseWait).
inline constexpr auto kWindowEndFailSafe = std::chrono::seconds(20);

// A logout's SIGTERM, taken by the window's CCloseOnSignals: the window
// hides before the settings are written (whose flush to disk takes what
// the disk takes), the settings are written, and its teardown ends.
// (How long each takes is measured by odm_close_bench.)
inline void ExpectSigtermEndsTheWindow(DialogFixture& fixture) {
  using Clock = std::chrono::steady_clock;
  CUpdaterDlg& dlg = fixture.Dlg();
  ASSERT_TRUE(dlg.isVisible());
  // A language chosen just before: written only by the close.
  const std::filesystem::path settings = fixture.Data().File("OrvalisDeviceManager.ovmgrconf");
  const auto writtenFinnish = [&settings] {
    return ReadFile(settings).find("keyManagerLanguage=Finnish") != std::string::npos;
  };
  ASSERT_FALSE(writtenFinnish());
  dlg.m_nLanguage = LANG_FINNISH;
  bool bWrittenAtHide = false;
  {
    HideWatch watch(&dlg, [&] { bWrittenAtHide = writtenFinnish(); });
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); },
                                int(std::chrono::milliseconds(kWindowEndFailSafe).count())))
        << "the window stays";
    ASSERT_TRUE(watch.At().has_value());
  }
  EXPECT_FALSE(bWrittenAtHide) << "the window waited for the settings to be written";
  EXPECT_TRUE(writtenFinnish()) << "the settings were not written";
  const Clock::time_point teardown = Clock::now();
  fixture.DestroyDialog();
  EXPECT_LT(Clock::now() - teardown, kWindowEndFailSafe) << "to tear the window down";
}

// What the program says on the standard error when a close waits for an
// operation, and when the operation a session's end waited for failed.
inline constexpr const char* kCloseWaitsLine = "The Orvalis Device Manager closes once the current operation has ended.\n";
inline std::string SessionEndFailedLine(const std::string& failure) {
  return "The Orvalis Device Manager closed at the session's end; the operation it waited for failed: " + failure +
         "\n";
}

// A logout's SIGTERM, taken by the window's CCloseOnSignals, while the unit
// holds its answer to action (what the window does; it returns once its
// operation has ended): the window stays until then, and closes. What the
// program said on the standard error meanwhile.
inline std::string EndTheSessionWhileHeld(CUpdaterDlg& dlg, HoldingLinkClock& clock,
                                          const std::function<void()>& action) {
  dlg.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  CCloseOnSignals closer(dlg);
  testing::internal::CaptureStderr();
  const HeldRun run = RunWhileHeld(clock, action, 5, [&] {
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closer.IsPending(); }, 5000));
  });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 20000)) << "still open";
  return testing::internal::GetCapturedStderr();
}

}  // namespace testsupport
