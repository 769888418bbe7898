// The window's cursors with the home folder on a network share that stops
// answering once the window is up: the window system loads a cursor from
// the user's cursor theme under the home folder (~/.icons,
// ~/.local/share/icons) the first time a window shows it, on the window's
// thread; the window loads every one it shows at its start, so that the
// pointer over the language flag, an edit field, the window itself or the
// busy cursor never holds the window's thread on the home. Runs on a real X
// server (tests/support/run-under-window-manager.sh); the pointer is moved
// with xdotool, as a user moves it; the share (tests/support/SlowShare.h)
// tells which calls the window's thread made on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/UpdaterDlg.h"
#include "support/DialogFixture.h"
#include "support/SlowShare.h"

namespace {

using namespace std::chrono_literals;

// A fail-safe far above what the X server, the window manager and the
// program take on a loaded machine (each wait ends as soon as it holds).
constexpr int kWaitMs = 30000;

// The home the test was started with: xdotool's (which reads the X
// server's key there), not the share's.
QString g_ownHome;

// The pointer moved by the X server to at (on the screen).
bool MovePointer(QPoint at) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", g_ownHome);
  p.setProcessEnvironment(env);
  p.start("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
  return p.waitForFinished(kWaitMs) && p.exitCode() == 0;
}

// The pointer moved to the middle of w, and w told of it.
bool PointerOver(QWidget* w) {
  return MovePointer(w->mapToGlobal(w->rect().center())) &&
         QTest::qWaitFor([w] { return w->underMouse(); }, kWaitMs);
}

TEST(WindowCursors, NoneIsReadFromAStalledHomeOnceTheWindowIsUp) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (run-under-window-manager.sh)";
  testsupport::SlowShare share(ODM_SLOWSHARE_PATH);
  if (!share.Missing().empty()) GTEST_SKIP() << "no FUSE share: " << share.Missing();
  // The home on the share before the window's start, as a user's is (no
  // cursor has been shown in this process yet).
  const std::string home = share.Mount().string();
  g_ownHome = qEnvironmentVariable("HOME");
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XCURSOR_PATH");
  // The pointer where no window of the program will be: each cursor is
  // first shown below, once the home has stalled.
  ASSERT_TRUE(MovePointer({0, 0}));
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // An edit field, as the settings pages and the update page have.
  QLineEdit edit(&dlg);
  edit.move((dlg.width() - edit.width()) / 2, (dlg.height() - edit.height()) / 2);
  edit.show();
  edit.raise();
  // The window's thread (the process's first) from now on.
  const std::size_t nStartCalls = share.CallsOf(::getpid()).size();

  // The share holds every call: a call of the window's thread on it ends
  // only once the watch lets the share go, and is told.
  ASSERT_TRUE(share.Stall());
  std::atomic<bool> bDone{false};
  std::vector<std::string> heldCalls;
  std::thread watch([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!bDone && std::chrono::steady_clock::now() < end) {
      std::vector<std::string> calls = share.CallsOf(::getpid());
      if (calls.size() > nStartCalls) {
        heldCalls.assign(calls.begin() + std::ptrdiff_t(nStartCalls), calls.end());
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    share.Normal();
  });
  const struct {
    const char* name;
    std::function<bool()> show;
  } kinds[] = {
      {"the pointing hand over the language flag", [&] { return PointerOver(dlg.m_staticFlag); }},
      {"the text cursor over an edit field", [&] { return PointerOver(&edit); }},
      {"the arrow over the window (a control without a cursor of its own)",
       [&] { return PointerOver(dlg.m_btnAbout); }},
      {"the window's own busy cursor",
       [&] {
         dlg.setCursor(Qt::WaitCursor);
         QCoreApplication::processEvents();
         dlg.unsetCursor();
         return true;
       }},
      {"the busy cursor over every window (an identification's)",
       [&] {
         QApplication::setOverrideCursor(Qt::WaitCursor);
         QCoreApplication::processEvents();
         QApplication::restoreOverrideCursor();
         return true;
       }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_TRUE(kind.show());
  }
  bDone = true;
  watch.join();
  std::string calls;
  for (const std::string& call : heldCalls) calls += " " + call;
  EXPECT_TRUE(heldCalls.empty()) << "the window's thread waited on the home:" << calls;
  dlg.hide();
}

}  // namespace
