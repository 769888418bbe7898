// The window on a real X server with a window manager, as a user meets it:
// its position is known from its first show, dialogs open where they
// belong, dragging moves it by the pointer's travel, a second start brings
// it to the front, a logout's SIGTERM closes it cleanly, and a close asked
// during a firmware transfer (the X, Alt+F4) waits for it. Runs under
// tests/support/run-under-window-manager.sh (Xvfb and openbox); the pointer
// is moved with xdotool, and xdotool also tells where the X server has the
// windows, which is what the test compares the program's idea with.
//
// Nothing here waits a fixed time: each step waits, with a bound, for what
// must follow it - the program has been delivered the press, release or
// move xdotool made, the window manager has answered. That a window did not
// move is checked once a move the program may have asked for would have
// been done (a round trip through the X server and the window manager).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <future>
#include <tuple>

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/AboutDlg.h"
#include "app/CloseOnSignals.h"
#include "app/ShellTexts.h"
#include "app/DialogLanguageManager.h"
#include "app/DialogMessageBox.h"
#include "app/FileChooser.h"
#include "app/RaiseOnKnock.h"
#include "firmware/ui/DialogNewUpdateFound.h"
#include "app/ShellRules.h"
#include "platform/InstanceLock.h"
#include "settings/SettingsPagesRules.h"
#include "settings/SettingsPagesTexts.h"
#include "support/DialogFixture.h"
#include "support/FieldTip.h"
#include "support/LauncherWindow.h"
#include "support/MessageBoxWatcher.h"
#include "support/UpdateTestDoubles.h"
#include "support/TempDataFolder.h"
#include "support/StandInChooser.h"
#include "support/StatusLine.h"
#include "text/Format.h"
#include "text/Texts.h"

namespace {

// The bound of a wait for what the X server, the window manager or the
// program is to do: a fail-safe far above their time on a loaded machine
// under the sanitizers (each wait ends as soon as what it waits for holds).
constexpr int kWaitMs = 30000;

QString Xdotool(const QStringList& args) {
  QProcess p;
  p.start("xdotool", args);
  p.waitForFinished(kWaitMs);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The window that has the keyboard focus.
WId ActiveWindow() { return Xdotool({"getactivewindow"}).toULongLong(); }

// Where the X server has the window's own area (without the window
// manager's decorations), in screen coordinates.
// (The window of the widget's window handle: a tip's own id can name a
// window the X server no longer has.)
QRect XGeometry(const QWidget* w) {
  const WId id = w->windowHandle() != nullptr ? w->windowHandle()->winId() : w->winId();
  int x = 0, y = 0, cx = 0, cy = 0;
  for (const QString& line : Xdotool({"getwindowgeometry", "--shell", QString::number(id)}).split('\n')) {
    const QString value = line.section('=', 1);
    if (line.startsWith("X=")) x = value.toInt();
    if (line.startsWith("Y=")) y = value.toInt();
    if (line.startsWith("WIDTH=")) cx = value.toInt();
    if (line.startsWith("HEIGHT=")) cy = value.toInt();
  }
  return {x, y, cx, cy};
}

// The program's idea of the same.
QRect QtGeometry(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }

// Shows w and waits until the X server has mapped and placed it.
void ShowOnScreen(QWidget* w) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QRect last;
  // The window manager may still move it just after mapping it.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QRect now = XGeometry(w);
        const bool bStill = now == last && now.width() > 0;
        last = now;
        return bStill;
      },
      kWaitMs));
}

bool IsXcb() { return QGuiApplication::platformName() == "xcb"; }

// What the program has been delivered of the pointer: the presses, releases
// and moves its windows got from the window system.
class PointerLog : public QObject {
 public:
  PointerLog() { qApp->installEventFilter(this); }
  ~PointerLog() override { qApp->removeEventFilter(this); }
  int Presses() const { return m_nPresses; }
  int Releases() const { return m_nReleases; }
  // Where the pointer was at the last move delivered, on the screen.
  QPoint LastMove() const { return m_lastMove; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Each event of the window system reaches a window once (its widgets
    // are given it from there).
    if (!watched->isWindowType()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: ++m_nPresses; break;
      case QEvent::MouseButtonRelease: ++m_nReleases; break;
      case QEvent::MouseMove: m_lastMove = static_cast<QMouseEvent*>(event)->globalPosition().toPoint(); break;
      default: break;
    }
    return false;
  }

 private:
  int m_nPresses = 0;
  int m_nReleases = 0;
  QPoint m_lastMove;
};

// The pointer to a point of a window of the program, once the program has
// been told that it is there.
void MovePointerTo(const QPoint& at, const PointerLog& log) {
  if (QCursor::pos() == at) return;
  Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.LastMove() == at; }, kWaitMs)) << at.x() << "," << at.y();
}

// The pointer moved by (dx, dy), once the program has been told.
void MovePointerBy(int dx, int dy, const PointerLog& log) {
  MovePointerTo(QCursor::pos() + QPoint(dx, dy), log);
}

// The left button pressed (or released) where the pointer is, once the
// program has been delivered it.
void PressButton(const PointerLog& log) {
  const int nBefore = log.Presses();
  Xdotool({"mousedown", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.Presses() > nBefore; }, kWaitMs));
}
void ReleaseButton(const PointerLog& log) {
  const int nBefore = log.Releases();
  Xdotool({"mouseup", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.Releases() > nBefore; }, kWaitMs));
}

// A small window of the test's own, far from the program's: moving it and
// waiting until the window manager has done so is a round trip through the
// X server and the window manager, which handle requests in order. Whatever
// the program asked of them before (a move of its window) is done by then.
class WindowManagerProbe {
 public:
  WindowManagerProbe() {
    m_window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_window.resize(8, 8);
    m_window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
  }
  void RoundTrip() {
    // The program's requests go out first.
    QGuiApplication::sync();
    m_bAtOne = !m_bAtOne;
    const QRect screen = m_window.screen()->geometry();
    const QPoint to = screen.bottomRight() - QPoint(m_bAtOne ? 20 : 40, 20);
    Xdotool({"windowmove", "--sync", QString::number(m_window.winId()), QString::number(to.x()),
             QString::number(to.y())});
  }

 private:
  QWidget m_window;
  bool m_bAtOne = false;
};

// Runs check on the modal window opened by open, then closes it (unless
// check has answered it).
template <typename Open>
void WhileModal(Open open, const std::function<void(QWidget*)>& check) {
  bool bChecked = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || bChecked) return;
    bChecked = true;
    ShowOnScreen(modal);
    check(modal);
    if (!modal->isVisible()) return;
    if (auto* box = qobject_cast<CDialogMessageBox*>(modal)) box->OnOK();
    else if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  timer.start(20);
  open();
  EXPECT_TRUE(bChecked) << "no modal window opened";
}

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsXcb()) GTEST_SKIP() << "needs an X server (run under run-under-window-manager.sh)";
  }
  // The fixture's window on its first page, shown and placed.
  static CUpdaterDlg& Shown(testsupport::DialogFixture& f) {
    f.RunStartTimer();
    ShowOnScreen(&f.Dlg());
    return f.Dlg();
  }
};

TEST_F(DesktopWindow, PositionIsKnownFromTheFirstShow) {
  // The window system used to report a fresh captionless window at (0, 0)
  // in most starts: a few starts in a row.
  for (int nStart = 0; nStart < 4; ++nStart) {
    testsupport::DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    ShowOnScreen(&dlg);
    const QRect onScreen = XGeometry(&dlg);
    EXPECT_EQ(QtGeometry(&dlg), onScreen) << "start " << nStart;
    const QRect area = dlg.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(onScreen)) << "start " << nStart;
    EXPECT_LE((onScreen.center() - area.center()).manhattanLength(), 2) << "start " << nStart;
  }
}

TEST_F(DesktopWindow, DialogsOpenWhereTheyBelong) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = Shown(f);
  const QRect main = XGeometry(&dlg);

  // The message box and the language chooser open at the window's top-left
  // corner, the About box, the offers and the file dialog in its middle.
  WhileModal(
      [&] {
        CDialogMessageBox box(&dlg);
        box.Setup("text", 0, std::nullopt, std::string("OK"), {400, 130});
        box.DoModal();
      },
      [&](QWidget* box) { EXPECT_EQ(XGeometry(box).topLeft(), main.topLeft()); });
  WhileModal([&] { dlg.OnManagerLanguage(); },
             [&](QWidget* chooser) { EXPECT_EQ(XGeometry(chooser).topLeft(), main.topLeft()); });
  // Decorations of the window manager move a framed dialog's own area a
  // little below its frame's middle.
  auto expectCentred = [&](QWidget* w) {
    const QPoint offset = XGeometry(w).center() - main.center();
    EXPECT_LE(std::abs(offset.x()), 12) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 30) << offset.y();
  };
  WhileModal([&] { dlg.OnBnClickedAbout(); }, expectCentred);
  // The new-firmware offer stands over the window's middle, under the
  // program's name as it is written.
  WhileModal(
      [&] {
        CDialogNewUpdateFound offer(&dlg, &dlg.m_dlgFirmwareUpdate);
        offer.DoModal();
      },
      [&](QWidget* offer) {
        expectCentred(offer);
        EXPECT_TRUE(main.contains(XGeometry(offer)));
        EXPECT_EQ(Xdotool({"getwindowname", QString::number(offer->winId())}).toStdString(), GetStrProductName(0));
      });
  // So does the offer of a newer program at start.
  WhileModal([&] { dlg.m_dlgDeviceSelection.AskAppUpdate(9, 0, 0); },
             [&](QWidget* offer) {
               expectCentred(offer);
               EXPECT_TRUE(main.contains(XGeometry(offer)));
             });
  WhileModal([&] { dlg.OnMenuDiagnosticLog(); }, [&](QWidget* w) {
    EXPECT_TRUE(qobject_cast<QFileDialog*>(w) != nullptr);
    expectCentred(w);
  });
}

// The file dialog drawn by its own process opens in the window's middle,
// the window takes no click while it is open (a click on its X is
// delivered, and does nothing), and the name typed into it is the window's
// answer.
TEST_F(DesktopWindow, TheFileDialogsOwnProcessOpensOverTheWindowAndAnswersIt) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = Shown(f);
  // Away from the screen's middle, where a dialog of no window would open.
  const QRect centred = XGeometry(&dlg);
  Xdotool({"windowmove", "--sync", QString::number(dlg.winId()), QString::number(centred.x() - 100),
           QString::number(centred.y() - 80)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return XGeometry(&dlg).topLeft() == centred.topLeft() - QPoint(100, 80); },
                              kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QtGeometry(&dlg) == XGeometry(&dlg); }, kWaitMs));
  const QRect main = XGeometry(&dlg);
  SetFileChooserProgram(ODM_CHOOSER_PATH);
  const auto typed = f.Data().Path() / "typed.ovmgrlog";
  QRect dialog;
  bool bVisibleAfterClick = false;
  bool bDone = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Its window, once mapped and placed.
    const QString found =
        Xdotool({"search", "--onlyvisible", "--classname", "orvalis-device-manager-chooser"}).section('\n', 0, 0);
    if (found.isEmpty()) return timer.start(20);
    const WId id = found.toULongLong();
    QRect last;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          QRect now;
          for (const QString& line : Xdotool({"getwindowgeometry", "--shell", QString::number(id)}).split('\n')) {
            const int value = line.section('=', 1).toInt();
            if (line.startsWith("X=")) now.moveLeft(value);
            if (line.startsWith("Y=")) now.moveTop(value);
            if (line.startsWith("WIDTH=")) now.setWidth(value);
            if (line.startsWith("HEIGHT=")) now.setHeight(value);
          }
          const bool bStill = now == last && now.width() > 0;
          last = now;
          return bStill;
        },
        kWaitMs));
    dialog = last;
    // The window knows it up: its busy cursor has gone.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }, kWaitMs));
    // A click on the window's X (beside the dialog), delivered to it.
    PointerLog log;
    MovePointerTo(dlg.m_btnClose->mapToGlobal(dlg.m_btnClose->rect().center()), log);
    PressButton(log);
    ReleaseButton(log);
    QCoreApplication::processEvents();
    bVisibleAfterClick = dlg.isVisible();
    // The name typed into the dialog, and Enter.
    Xdotool({"windowactivate", "--sync", QString::number(id)});
    Xdotool({"key", "ctrl+a"});
    Xdotool({"type", QString::fromStdString(typed.string())});
    Xdotool({"key", "Return"});
    bDone = true;
  });
  timer.start(0);
  testsupport::MessageBoxWatcher boxes([](CDialogMessageBox& box, int) { box.OnOK(); });
  dlg.OnMenuDiagnosticLog();
  SetFileChooserProgram({});
  ASSERT_TRUE(bDone);
  const QPoint offset = dialog.center() - main.center();
  EXPECT_LE(std::abs(offset.x()), 30) << offset.x();
  EXPECT_LE(std::abs(offset.y()), 40) << offset.y();
  EXPECT_TRUE(bVisibleAfterClick) << "the window took the click on its X";
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Texts()[0], FormatText(GetStrDiagnosticLogSaved(0), {typed.string()}));
  EXPECT_TRUE(std::filesystem::exists(typed));
}

// Opens the report's Save dialog, whose process does not have it up (it
// may wait for a share it looks at), and closes the window meanwhile: a
// click on its X, as the pointer makes it, or Alt+F4. The wait ends, with
// the busy cursor shown until then, and the window closes.
void CloseWhileTheFileDialogIsOnItsWay(CUpdaterDlg& dlg, bool bAltF4) {
  testsupport::StandInChooser chooser(testsupport::StandInChooser::Answer::kNotUpUntilKilled);
  bool bBusy = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!chooser.Started()) return timer.start(20);
    bBusy = QApplication::overrideCursor() != nullptr;
    if (bAltF4) {
      Xdotool({"windowactivate", "--sync", QString::number(dlg.winId())});
      Xdotool({"key", "alt+F4"});
      return;
    }
    // (Told before the window's hold, which takes the press.)
    PointerLog log;
    MovePointerTo(dlg.m_btnClose->mapToGlobal(dlg.m_btnClose->rect().center()), log);
    PressButton(log);
  });
  timer.start(0);
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { CancelFileChooser(); });
  giveUp.start(kWaitMs);
  dlg.OnMenuDiagnosticLog();
  // (The button pressed on the X, let go wherever the pointer is.)
  if (!bAltF4) Xdotool({"mouseup", "1"});
  EXPECT_TRUE(giveUp.isActive()) << "the wait did not end";
  EXPECT_TRUE(bBusy);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, kWaitMs)) << "the window stayed";
}

TEST_F(DesktopWindow, BeforeTheFileDialogIsUpTheWindowsCloseClosesIt) {
  for (const bool bAltF4 : {false, true}) {
    SCOPED_TRACE(bAltF4 ? "Alt+F4" : "the X");
    testsupport::DialogFixture f;
    CloseWhileTheFileDialogIsOnItsWay(Shown(f), bAltF4);
  }
}

// The children of the window that have a window of their own on the X
// server.
int NativeChildren(const QWidget& window) {
  int n = 0;
  for (const QWidget* child : window.findChildren<QWidget*>()) n += !child->isWindow() && child->internalWinId() != 0;
  return n;
}

// So it is once a box has stood over the window's middle (the offers, a
// message box placed so), however it was answered: placing a box gives none
// of the window's children a window of its own. And so it is where a child,
// the X among them, has one: the press is the X's whichever window the X
// server gives it to.
TEST_F(DesktopWindow, AfterABoxOverItsMiddleTheWindowsCloseStillClosesItBeforeTheFileDialogIsUp) {
  auto programOffer = [](std::function<void(CDialogMessageBox&)> answer) {
    return [answer](CUpdaterDlg& dlg) {
      WhileModal([&] { dlg.m_dlgDeviceSelection.AskAppUpdate(9, 0, 0); },
                 [&](QWidget* box) { answer(*qobject_cast<CDialogMessageBox*>(box)); });
    };
  };
  const struct {
    const char* name;
    std::function<void(CUpdaterDlg&)> before;
    bool bAltF4;
    bool bNativeChildren = false;  // given by the case itself
  } cases[] = {
      {"program offer, YES", programOffer([](CDialogMessageBox& box) { box.OnOK(); }), false},
      {"program offer, NO", programOffer([](CDialogMessageBox& box) { box.OnCancel(); }), false},
      {"program offer, Esc", programOffer([](CDialogMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }),
       false},
      {"program offer, then Alt+F4", programOffer([](CDialogMessageBox& box) { box.OnCancel(); }), true},
      {"firmware offer",
       [](CUpdaterDlg& dlg) {
         WhileModal(
             [&] {
               CDialogNewUpdateFound offer(&dlg, &dlg.m_dlgFirmwareUpdate);
               offer.DoModal();
             },
             [](QWidget*) {});
       },
       false},
      {"message box over the middle",
       [](CUpdaterDlg& dlg) {
         WhileModal(
             [&] {
               CDialogMessageBox box(&dlg);
               box.Setup("text", 0, std::nullopt, std::string("OK"), {400, 130});
               box.SetOverMiddle();
               box.DoModal();
             },
             [](QWidget*) {});
       },
       false},
      {"the X with a window of its own",
       [](CUpdaterDlg& dlg) {
         dlg.m_btnClose->setAttribute(Qt::WA_NativeWindow);
         ASSERT_NE(dlg.m_btnClose->internalWinId(), 0u);
       },
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::DialogFixture f;
    CUpdaterDlg& dlg = Shown(f);
    ASSERT_EQ(NativeChildren(dlg), 0);
    c.before(dlg);
    if (HasFatalFailure()) return;
    if (!c.bNativeChildren) {
      EXPECT_EQ(NativeChildren(dlg), 0) << "the box gave the window's children windows of their own";
    }
    ASSERT_TRUE(dlg.isVisible());
    CloseWhileTheFileDialogIsOnItsWay(dlg, c.bAltF4);
  }
}

TEST_F(DesktopWindow, DraggingMovesTheWindowByThePointersTravel) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = Shown(f);
  PointerLog log;
  const QRect before = XGeometry(&dlg);
  // A point of the window's own background, above the device header.
  const QPoint grip = before.topLeft() + QPoint(300, 20);
  MovePointerTo(grip, log);
  PressButton(log);
  for (int step = 0; step < 6; ++step) MovePointerBy(10, -5, log);
  ReleaseButton(log);
  const QRect expected = before.translated(60, -30);
  EXPECT_TRUE(QTest::qWaitFor([&] { return XGeometry(&dlg) == expected; }, kWaitMs))
      << "moved to " << XGeometry(&dlg).x() << "," << XGeometry(&dlg).y();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QtGeometry(&dlg) == XGeometry(&dlg); }, kWaitMs));

  // A dialog afterwards opens at the window's new place.
  WhileModal([&] { dlg.OnManagerLanguage(); },
             [&](QWidget* chooser) { EXPECT_EQ(XGeometry(chooser).topLeft(), expected.topLeft()); });
  WhileModal(
      [&] {
        CDialogNewUpdateFound offer(&dlg, &dlg.m_dlgFirmwareUpdate);
        offer.DoModal();
      },
      [&](QWidget* offer) { EXPECT_TRUE(expected.contains(XGeometry(offer))); });
  WhileModal([&] { dlg.m_dlgDeviceSelection.AskAppUpdate(9, 0, 0); },
             [&](QWidget* offer) { EXPECT_TRUE(expected.contains(XGeometry(offer))); });
}

// Closes the language chooser whenever it opens, and counts it.
class ChooserCloser {
 public:
  ChooserCloser() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (auto* chooser = qobject_cast<CDialogLanguageManager*>(QApplication::activeModalWidget())) {
        ++m_nSeen;
        chooser->reject();
      }
    });
    m_timer.start(20);
  }
  int Seen() const { return m_nSeen; }

 private:
  QTimer m_timer;
  int m_nSeen = 0;
};

// The window has not moved from where it was: neither in the program's idea
// nor on the screen, once a move it may have asked for would have been done.
void ExpectNotMoved(const QWidget& dlg, const QRect& before, WindowManagerProbe& probe) {
  EXPECT_EQ(QtGeometry(&dlg), before) << "the program moved it to " << QtGeometry(&dlg).x() << ","
                                      << QtGeometry(&dlg).y();
  probe.RoundTrip();
  EXPECT_EQ(XGeometry(&dlg), before) << "moved to " << XGeometry(&dlg).x() << "," << XGeometry(&dlg).y();
}

// A zero-length click on the flag (press and release in the same instant,
// as a touchpad tap gives) opens the language chooser and starts no drag:
// once the chooser is closed, the window stays where it is however the
// pointer moves. The same for a zero-length click on the background.
TEST_F(DesktopWindow, AZeroLengthClickStartsNoDrag) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = Shown(f);
  PointerLog log;
  WindowManagerProbe probe;
  const QRect before = XGeometry(&dlg);
  const QPoint flag = dlg.m_staticFlag->mapToGlobal(dlg.m_staticFlag->rect().center());
  const QPoint background = before.topLeft() + QPoint(300, 20);
  for (const QPoint& at : {flag, background, flag}) {
    SCOPED_TRACE(at == flag ? "flag" : "background");
    MovePointerTo(at, log);
    ChooserCloser closer;
    const int nReleases = log.Releases();
    Xdotool({"click", "1"});
    // The release has been handled, and with it the chooser it opened.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.Releases() > nReleases && QApplication::activeModalWidget() == nullptr; }, kWaitMs));
    EXPECT_EQ(closer.Seen(), at == flag ? 1 : 0);
    for (int step = 0; step < 5; ++step) MovePointerBy(step % 2 == 0 ? 17 : -9, 11, log);
    ExpectNotMoved(dlg, before, probe);
    if (XGeometry(&dlg) != before) {
      // A drag left running follows the pointer until the next click.
      Xdotool({"click", "1"});
      return;
    }
  }
}

// A press on the flag starts no drag, not even when the pointer then moves
// with the button down: the flag takes clicks, only the background drags.
TEST_F(DesktopWindow, APressOnTheFlagThenAMoveDragsNothing) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = Shown(f);
  PointerLog log;
  WindowManagerProbe probe;
  ChooserCloser closer;
  const QRect before = XGeometry(&dlg);
  MovePointerTo(dlg.m_staticFlag->mapToGlobal(dlg.m_staticFlag->rect().center()), log);
  PressButton(log);
  // Down and to the left, over the window's own background.
  for (int step = 0; step < 6; ++step) MovePointerBy(-15, 12, log);
  ExpectNotMoved(dlg, before, probe);
  ReleaseButton(log);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, kWaitMs));
  // Nor does the pointer take the window along once the button is up.
  for (int step = 0; step < 3; ++step) MovePointerBy(13, -7, log);
  ExpectNotMoved(dlg, before, probe);
  if (XGeometry(&dlg) != before) Xdotool({"click", "1"});  // ends a drag left running
}

// The save question of a settings page with unsaved edits, as a user meets
// it: before the window closes (Alt+F4 through the window manager) and
// before the page is left (a click on another step). Put aside - Esc, or
// Alt+F4 on the question itself - it keeps the window, the page and the
// edits, and the page's step stays the one pushed; NO closes the window, or
// drops the edits and goes on to the step clicked.
TEST_F(DesktopWindow, TheSaveQuestionPutAsideKeepsTheEdits) {
  enum class Ask { Close, Leave };
  enum class Reply { Escape, AltF4, No };
  for (Ask ask : {Ask::Leave, Ask::Close}) {
    SCOPED_TRACE(ask == Ask::Close ? "close" : "leave");
    testsupport::DialogFixture f;
    CUpdaterDlg& dlg = Shown(f);
    testsupport::ReachPage(dlg, 7, 0x4112, -1, 1, 0);
    CDialogDeviceSettingSpeedDial& page = dlg.m_dlgDeviceSettingSpeedDial;
    page.m_profileEdited.m_strSpeedDial[0] = "+4312345";
    ASSERT_EQ(page.IsPageModified(), 1);
    PointerLog log;

    for (Reply reply : {Reply::Escape, Reply::AltF4, Reply::No}) {
      SCOPED_TRACE(reply == Reply::Escape ? "escape" : reply == Reply::AltF4 ? "alt+F4" : "no");
      int nQuestions = 0;
      bool bPushedUnderQuestion = false;
      QTimer answerer;
      QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<CDialogMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box->property("answered").toBool()) return;
        box->setProperty("answered", true);
        ++nQuestions;
        EXPECT_EQ(box->m_strText, GetStrSaveChanges(0));
        bPushedUnderQuestion = dlg.m_btnSettings->isChecked() && !dlg.m_btnUpdate->isChecked();
        ShowOnScreen(box);
        Xdotool({"windowactivate", "--sync", QString::number(box->winId())});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == box->winId(); }, kWaitMs));
        switch (reply) {
          case Reply::Escape: Xdotool({"key", "Escape"}); break;
          case Reply::AltF4: Xdotool({"key", "alt+F4"}); break;
          case Reply::No:
            MovePointerTo(box->m_btnCancel->mapToGlobal(box->m_btnCancel->rect().center()), log);
            Xdotool({"click", "1"});
            break;
        }
      });
      answerer.start(50);

      if (ask == Ask::Close) {
        Xdotool({"windowactivate", "--sync", QString::number(dlg.winId())});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == dlg.winId(); }, kWaitMs));
        Xdotool({"key", "alt+F4"});
      } else {
        MovePointerTo(dlg.m_btnUpdate->mapToGlobal(dlg.m_btnUpdate->rect().center()), log);
        Xdotool({"click", "1"});
      }
      // The question has been asked and answered, and what its answer
      // leads to has been done.
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return nQuestions == 1 && QApplication::activeModalWidget() == nullptr; }, kWaitMs));
      EXPECT_TRUE(bPushedUnderQuestion) << "only the step of the page shown is pushed under the question";
      if (reply != Reply::No) {
        EXPECT_TRUE(dlg.isVisible()) << "the window stays";
        EXPECT_EQ(dlg.m_nPage, 7) << "and the page";
        EXPECT_EQ(page.IsPageModified(), 1) << "and the edits";
        EXPECT_TRUE(dlg.m_btnSettings->isChecked() && !dlg.m_btnUpdate->isChecked());
      } else if (ask == Ask::Close) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, kWaitMs)) << "NO closes the window";
      } else {
        EXPECT_EQ(dlg.m_nPage, 3) << "NO goes on to the step clicked";
        EXPECT_EQ(page.IsPageModified(), 0) << "without the edits";
      }
    }
  }
}

// The tip stands beside field (testsupport::TipPlacementFault) where the X
// server has it.
void ExpectTipBeside(const QLineEdit* field) {
  QRect shown;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QWidget* tip = testsupport::ShownTip();
        if (tip == nullptr) return false;
        shown = XGeometry(tip);
        return shown.width() > 0 && shown == QtGeometry(tip);
      },
      kWaitMs))
      << "no tip, or not yet where the program put it: " << shown.x() << "," << shown.y();
  EXPECT_EQ(testsupport::TipPlacementFault(shown, *field), "");
}

// Clicks field and types text into it with the keyboard, as a user does:
// the field's text emptied first (Ctrl+A, BackSpace), then key by key; once
// the program has been given every key (the field shows expected).
void TypeInto(QLineEdit* field, const QString& text, const QString& expected, const PointerLog& log,
              bool bEmptyFirst = true) {
  MovePointerTo(field->mapToGlobal(field->rect().center()), log);
  Xdotool({"click", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus() && field->window()->isActiveWindow(); }, kWaitMs));
  if (bEmptyFirst) {
    Xdotool({"key", "ctrl+a", "BackSpace"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text().isEmpty(); }, kWaitMs));
  } else {
    Xdotool({"key", "End"});
  }
  Xdotool({"type", "--delay", "30", text});
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == expected; }, kWaitMs)) << field->text().toStdString();
}

// A preset typed with the keyboard into an emptied field of the FM page,
// out of the region's range: the field ends with what was typed, never with
// a frequency made of some of its keys; it is marked and named beside it,
// and SAVE stays off. Leaving it (Tab) shows the range box, whose OK puts
// the preset it had back in the field, which keeps the focus. In English and
// in Russian, which writes the decimal comma.
TEST_F(DesktopWindow, APresetTypedOutOfRangeIsKeptAsTypedAndLeftWithTheRangeBox) {
  for (const auto& [nLanguage, typed, before] :
       {std::tuple{LANG_ENGLISH, "120.5", "95.0"}, std::tuple{LANG_RUSSIAN, "120,5", "95,0"}}) {
    SCOPED_TRACE(typed);
    testsupport::DialogFixture f;
    CUpdaterDlg& dlg = Shown(f);
    dlg.SetLanguage(nLanguage, 0);
    testsupport::ReachPage(dlg, 2, 0x4D15, -1, 4, 2);
    dlg.m_deviceProfile.m_nFmRegion = 4;  // Europe, 87.5 to 108.0 MHz
    dlg.m_deviceProfile.m_nFmPreset = {8810, 9000, 9500, 0, 0, 0, 0, 0, 0, 0};
    testsupport::SetSubPages(dlg, {SUBPAGE_FM_RADIO});
    dlg.GoToPage(6);
    ASSERT_EQ(dlg.m_nPage, 6);
    CDialogDeviceSettingSecond& page = dlg.m_dlgDeviceSettingSecond;
    QLineEdit* edit = page.PresetEdit(2);
    ASSERT_EQ(edit->text().toStdString(), before);
    const QColor base = edit->palette().color(QPalette::Base);
    PointerLog log;

    TypeInto(edit, typed, typed, log);
    ExpectTipBeside(edit);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0xFF, 0x8E, 0x00)) << "marked";
    EXPECT_EQ(page.m_profileEdited.m_nFmPreset[2], 9500) << "the preset keeps what it had";
    EXPECT_FALSE(dlg.m_btnAction->isEnabled()) << "no SAVE for a value the user did not type";

    std::string boxText;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<CDialogMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible() || !boxText.empty()) return;
      boxText = box->m_strText;
      ShowOnScreen(box);
      Xdotool({"windowactivate", "--sync", QString::number(box->winId())});
      ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == box->winId(); }, kWaitMs));
      Xdotool({"key", "Return"});
    });
    answerer.start(50);
    Xdotool({"key", "Tab"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !boxText.empty() && QApplication::activeModalWidget() == nullptr && edit->text() == before; },
        kWaitMs));
    EXPECT_EQ(boxText, FormatText(GetStrPresetRange(nLanguage), {FormatFmFrequency(8750, FmDecimalMark(nLanguage)),
                                                                 FormatFmFrequency(10800, FmDecimalMark(nLanguage))}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, kWaitMs)) << "the field keeps the focus";
    EXPECT_EQ(edit->palette().color(QPalette::Base), base);
    EXPECT_EQ(page.m_profileEdited.m_nFmPreset[2], 9500);
    EXPECT_FALSE(dlg.m_btnAction->isEnabled());
  }
}

// A speed-dial number the device holds as a phone book writes it: the
// first key typed into it leaves out what a number cannot hold, and says so
// beside the field.
TEST_F(DesktopWindow, TheFirstKeyInAHeldSpeedDialNumberSaysWhatItLeavesOut) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = Shown(f);
  testsupport::ReachPage(dlg, 2, 0x4112, -1, 1, 0);
  dlg.m_deviceProfile.m_strSpeedDial = {"112", "+49 (89) 123-4", ""};
  dlg.GoToPage(7);
  ASSERT_EQ(dlg.m_nPage, 7);
  QLineEdit* edit = dlg.m_dlgDeviceSettingSpeedDial.m_editNumber[1];
  ASSERT_EQ(edit->text().toStdString(), "+49 (89) 123-4") << "shown as the device holds it";
  PointerLog log;
  TypeInto(edit, "5", "+498912345", log, false);
  ExpectTipBeside(edit);
  ASSERT_NE(testsupport::ShownTip(), nullptr);
  EXPECT_EQ(qobject_cast<QLabel*>(testsupport::ShownTip())->text().replace('\n', ' ').toStdString(),
            GetStrSpeedDialPasteFiltered(LANG_ENGLISH));
}

// Presses keys (xdotool's names, separated by spaces) on the first box that
// opens, once the window manager has given it the keyboard and Tab has put
// the focus on the control focusOn picks in it (none: the box's own choice);
// what the box ended with is kept.
class KeysOnBox {
 public:
  KeysOnBox(std::function<QWidget*(QDialog&)> focusOn, QString keys)
      : m_focusOn(std::move(focusOn)), m_keys(std::move(keys)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTick(); });
    m_timer.start(50);
  }
  bool Answered() const { return m_bFinished && QApplication::activeModalWidget() == nullptr; }
  int Result() const { return m_nResult; }

 private:
  void OnTick() {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || m_box != nullptr) return;
    m_box = box;
    QObject::connect(box, &QDialog::finished, &m_timer, [this](int nResult) {
      m_nResult = nResult;
      m_bFinished = true;
    });
    // A failure closes the box, so that the test goes on.
    auto fail = [box](const char* what) {
      ADD_FAILURE() << what;
      box->done(QDialog::Rejected);
    };
    ShowOnScreen(box);
    const QString id = QString::number(box->winId());
    if (!QTest::qWaitFor([&] { return ActiveWindow() == box->winId(); }, 1000)) {
      Xdotool({"windowactivate", "--sync", id});
    }
    if (!QTest::qWaitFor([&] { return ActiveWindow() == box->winId() && box->isActiveWindow(); }, kWaitMs)) {
      return fail("the box never had the keyboard");
    }
    if (QWidget* target = m_focusOn ? m_focusOn(*box) : nullptr) {
      for (int nTab = 0; nTab < 20 && QApplication::focusWidget() != target; ++nTab) {
        QWidget* before = QApplication::focusWidget();
        Xdotool({"key", "Tab"});
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, kWaitMs)) return fail("Tab moved nothing");
      }
      if (QApplication::focusWidget() != target) return fail("Tab never reached the button");
    }
    Xdotool(QStringList{"key"} + m_keys.split(' '));
  }

  std::function<QWidget*(QDialog&)> m_focusOn;
  QString m_keys;
  QTimer m_timer;
  QPointer<QDialog> m_box;
  bool m_bFinished = false;
  int m_nResult = -1;
};

// The window is active again (the window manager gives it the keyboard once
// the box has gone); the control that then has the focus.
QWidget* FocusOnceActive(const CUpdaterDlg& dlg) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == dlg.winId() && dlg.isActiveWindow(); }, kWaitMs));
  return QApplication::focusWidget();
}

// With the keyboard, as a user: NO in the save question, reached with Tab,
// and Return drop the edits and write nothing; NO in the program-update offer
// (Tab, Tab, Shift+Tab) and Return decline it; CANCEL in the language chooser
// and Return keep the language. Afterwards the focus is where the user was,
// or on no control when that has gone - never on the "?" button, where the
// next Return would open the About box.
TEST_F(DesktopWindow, ReturnPressesTheFocusedButtonAndTheFocusComesBack) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = Shown(f);
  PointerLog log;
  WindowManagerProbe probe;
  auto no = [](QDialog& box) -> QWidget* { return qobject_cast<CDialogMessageBox*>(&box)->m_btnCancel; };

  {
    SCOPED_TRACE("save question");
    testsupport::ReachPage(dlg, 7, 0x4112, -1, 1, 0);
    CDialogDeviceSettingSpeedDial& page = dlg.m_dlgDeviceSettingSpeedDial;
    page.m_profileEdited.m_strSpeedDial[0] = "+4312345";
    page.m_editNumber[0]->setFocus();
    KeysOnBox keys(no, "Return");
    MovePointerTo(dlg.m_btnUpdate->mapToGlobal(dlg.m_btnUpdate->rect().center()), log);
    Xdotool({"click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.Answered(); }, kWaitMs));
    EXPECT_EQ(keys.Result(), IDCANCEL);
    EXPECT_EQ(dlg.m_nPage, 3) << "NO goes on to the step clicked";
    EXPECT_EQ(page.IsPageModified(), 0) << "without the edits";
    EXPECT_EQ(FocusOnceActive(dlg), &dlg) << "the field has gone: no control has the focus";

    // Return now opens nothing.
    Xdotool({"key", "Return"});
    probe.RoundTrip();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dlg.m_nPage, 3);
    testsupport::RunFirmwareServerCheck(dlg);
  }
  {
    SCOPED_TRACE("program-update offer");
    dlg.GoToWelcomePage();
    ASSERT_EQ(FocusOnceActive(dlg), dlg.m_btnNext);
    KeysOnBox keys(nullptr, "Tab Tab shift+Tab Return");
    EXPECT_FALSE(dlg.m_dlgDeviceSelection.AskAppUpdate(9, 0, 0)) << "declined";
    EXPECT_EQ(FocusOnceActive(dlg), dlg.m_btnNext);
  }
  {
    SCOPED_TRACE("language chooser");
    auto cancel = [&](QDialog& box) -> QWidget* {
      auto* chooser = qobject_cast<CDialogLanguageManager*>(&box);
      // German picked first: the chooser speaks it.
      chooser->OnLanguageClicked(LANG_GERMAN);
      return chooser->m_btnCancel;
    };
    KeysOnBox keys(cancel, "Return");
    MovePointerTo(dlg.m_staticFlag->mapToGlobal(dlg.m_staticFlag->rect().center()), log);
    Xdotool({"click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.Answered(); }, kWaitMs));
    EXPECT_EQ(keys.Result(), QDialog::Rejected);
    EXPECT_EQ(dlg.m_nLanguage, 0) << "the language stays";
    EXPECT_EQ(FocusOnceActive(dlg), dlg.m_btnNext);
  }
}

// The program's own window answers a later start's knock by coming to the
// front.
TEST_F(DesktopWindow, KnockBringsTheWindowToTheFront) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  const auto folder = f.Data().Path() / "run";
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  platform::InstanceLock lock(folder);
  ASSERT_EQ(lock.Acquire(), platform::InstanceLock::Result::First);
  CRaiseOnKnock raiser(lock, dlg);
  ShowOnScreen(&dlg);

  // Another window in front of it.
  QWidget other;
  other.resize(900, 700);
  ShowOnScreen(&other);
  Xdotool({"windowactivate", "--sync", QString::number(other.winId())});
  ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == other.winId(); }, kWaitMs));

  // The later start waits for the answer, which the window's own thread
  // gives once the window is in front.
  platform::InstanceLock later(folder);
  EXPECT_EQ(later.Acquire(), platform::InstanceLock::Result::Running);
  std::future<bool> answered = std::async(std::launch::async, [&] { return later.KnockOnRunning(kWaitMs); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return raiser.RaisedCount() == 1; }, kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == dlg.winId(); }, kWaitMs));
  EXPECT_TRUE(answered.get()) << "the later start was told";
}

// A close asked while a firmware transfer is under way (the X, Alt+F4 to
// the window manager, a logout's SIGTERM), the window's own timers running
// as in the program: the close never cuts the transfer short: the window
// stays, its status line saying that it closes once the operation has
// ended. It goes once the device has its firmware. A transfer that fails
// instead (the device no longer acknowledges what it is sent) is shown as
// it would be without the close, which is dropped: the window stays, free
// again; at a logout the window goes, the standard error saying what failed.
struct CloseDuringTransfer {
  const char* name;
  void (*ask)(CUpdaterDlg& dlg);
  bool bSessionEnds;
};

class DesktopCloseDuringTransfer : public DesktopWindow,
                                   public ::testing::WithParamInterface<std::tuple<CloseDuringTransfer, bool>> {};

TEST_P(DesktopCloseDuringTransfer, WaitsForTheTransferAndNeverHidesItsFailure) {
  const auto& [close, bFails] = GetParam();
  testsupport::InstantClock waits;
  testsupport::LauncherWindow w;
  w.RunTheWindowsTimers();
  w.Open({"--device", "0x3340", "--server"}, nullptr, &waits);
  if (HasFatalFailure()) return;
  CUpdaterDlg& dlg = w.Dlg();
  ShowOnScreen(&dlg);
  CCloseOnSignals closer(dlg);
  // The transfer is held at its first chunk, as a long one is under way;
  // the next chunk fails where the transfer is to fail.
  std::atomic<bool> bHeld{false}, bGoOn{false};
  sim::SimFirmwareTransfer& transfer = *w.World().Devices().front().transfer;
  transfer.OnFirst(sim::SimTransferStep::kData, [&] {
    bHeld = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!bGoOn && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  if (bFails) transfer.FailAt(sim::SimTransferStep::kData, 1, sim::SimTransferFault::kWrongAck);
  w.TakeOffer();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(QTest::qWaitFor([&] { return bHeld.load(); }, kWaitMs)) << w.Status();
  ASSERT_TRUE(dlg.m_btnClose->isEnabled()) << "the X is there for the close";

  testing::internal::CaptureStderr();
  close.ask(dlg);
  ASSERT_TRUE(QTest::qWaitFor([&] { return closer.IsPending() && dlg.IsCloseWaiting(); }, kWaitMs)) << "not taken";
  const std::string shown = testsupport::ShownStatus(dlg);
  const std::string notice = "\n" + GetStrClosesAfterOperation(LANG_ENGLISH);
  EXPECT_TRUE(shown.size() > notice.size() && shown.compare(shown.size() - notice.size(), notice.size(), notice) == 0)
      << shown;
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(w.Page().IsWorkerRunning()) << "the transfer goes on";

  bGoOn = true;
  const std::string waiting = "The Orvalis Device Manager closes once the current operation has ended.\n";
  if (!bFails || close.bSessionEnds) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, kWaitMs)) << w.Status();
  } else {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.IsPending() && dlg.m_bBusy == 0; }, kWaitMs)) << w.Status();
    EXPECT_TRUE(dlg.isVisible()) << "the close hid the failure";
    EXPECT_FALSE(dlg.IsCloseWaiting());
    EXPECT_EQ(testsupport::ShownStatus(dlg), dlg.GetStatusText()) << "something said of a close";
    EXPECT_TRUE(dlg.m_btnAction->isEnabled()) << "UPDATE for another try";
  }
  if (!bFails) {
    EXPECT_EQ(testing::internal::GetCapturedStderr(), waiting);
    EXPECT_EQ(dlg.m_strStatus[LANG_ENGLISH], "Firmware updated successfully");
    EXPECT_EQ(transfer.Finishes(), 1);
    return;
  }
  const std::string failure = "Failed to update firmware. Cannot get status[2][qb]";
  EXPECT_EQ(dlg.m_strStatus[LANG_ENGLISH], failure);
  EXPECT_EQ(dlg.m_bStatusOk, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            close.bSessionEnds
                ? waiting + "The Orvalis Device Manager closed at the session's end; the operation it waited for "
                            "failed: " + failure + "\n"
                : waiting);
  EXPECT_EQ(transfer.Finishes(), 0);
}

const CloseDuringTransfer kCloses[] = {
    {"TheX",
     [](CUpdaterDlg& dlg) {
       const QPoint at = dlg.m_btnClose->mapToGlobal(dlg.m_btnClose->rect().center());
       // From elsewhere (an earlier case may have left the pointer there):
       // a move that waits for the pointer to move ends once it has.
       Xdotool({"mousemove", "0", "0"});
       Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
       Xdotool({"click", "1"});
     },
     false},
    {"AltF4",
     [](CUpdaterDlg& dlg) {
       // The window manager takes the key and asks the window to close.
       Xdotool({"windowactivate", "--sync", QString::number(dlg.winId())});
       Xdotool({"key", "alt+F4"});
     },
     false},
    {"Sigterm", [](CUpdaterDlg&) { ASSERT_EQ(::raise(SIGTERM), 0); }, true},
};

INSTANTIATE_TEST_SUITE_P(Closes, DesktopCloseDuringTransfer, ::testing::Combine(::testing::ValuesIn(kCloses), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<CloseDuringTransfer, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "ThatFails" : "ThatSucceeds");
                         });

// The program itself, as a user starts it: a second start ends at once and
// leaves one window; SIGTERM (a logout) ends it through its normal close.
TEST_F(DesktopWindow, TheProgramRunsOnceAndEndsCleanlyOnSigterm) {
  testsupport::TempDataFolder home;
  const auto runtime = home.Path() / "run";
  std::filesystem::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  const auto settings = home.Path() / "data" / "OrvalisDeviceManager" / "IMG" / "OrvalisDeviceManager.ovmgrconf";
  std::filesystem::create_directories(settings.parent_path());
  // No update server to ask; a note the program keeps.
  testsupport::WriteFile(settings, "keyManagerLanguage=French\r\nkeyDeviceTarget=19728\r\n"
                                   "keyServerBase=https://127.0.0.1:9/\r\n# note\r\n");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
  env.insert("XDG_DATA_HOME", QString::fromStdString((home.Path() / "data").string()));
  env.insert("QT_QPA_PLATFORM", "xcb");
  auto start = [&](QProcess& p) {
    p.setProcessEnvironment(env);
    p.start(ODM_PROGRAM_PATH, {});
    return p.waitForStarted(kWaitMs);
  };
  auto windows = [] { return Xdotool({"search", "--onlyvisible", "--name", "Orvalis Device Manager"}); };

  QProcess first;
  ASSERT_TRUE(start(first));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !windows().isEmpty(); }, kWaitMs)) << "no window";
  const QString window = windows();

  QProcess second;
  ASSERT_TRUE(start(second));
  ASSERT_TRUE(second.waitForFinished(kWaitMs));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(windows(), window) << "one window only";
  EXPECT_EQ(first.state(), QProcess::Running);

  // A hand edit of one of the program's own values while it runs, and the
  // line of another removed: its close keeps both (nothing in this run set
  // either value), and the file stays as the user left it (shorter than the
  // program read it, yet not waited for as a save in its middle: nothing in
  // it is to change).
  const std::string edited = "keyManagerLanguage=German\r\nkeyServerBase=https://127.0.0.1:9/\r\n# note\r\n";
  testsupport::WriteFile(settings, edited);
  first.terminate();  // SIGTERM
  ASSERT_TRUE(first.waitForFinished(kWaitMs));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << "ended by its own close, not by the signal";
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(testsupport::ReadFile(settings), edited);
}

}  // namespace
