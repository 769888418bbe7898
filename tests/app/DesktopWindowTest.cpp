// The window on a real X server with a window manager, as a user meets it:
// its position is known from its first show, dialogs open where they
// belong, and dragging moves it by the pointer's travel. Runs under
// tests/support/run-under-window-manager.sh (Xvfb and openbox); the pointer
// is moved with xdotool, and xdotool also tells where the X server has the
// windows, which is what the test compares the program's idea with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/AboutDlg.h"
#include "app/DialogLanguageManager.h"
#include "app/DialogMessageBox.h"
#include "support/DialogFixture.h"

namespace {

QString Xdotool(const QStringList& args) {
  QProcess p;
  p.start("xdotool", args);
  p.waitForFinished(5000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Where the X server has the window's own area (without the window
// manager's decorations), in screen coordinates.
QRect XGeometry(const QWidget* w) {
  int x = 0, y = 0, cx = 0, cy = 0;
  for (const QString& line :
       Xdotool({"getwindowgeometry", "--shell", QString::number(w->winId())}).split('\n')) {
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
      5000));
}

bool IsXcb() { return QGuiApplication::platformName() == "xcb"; }

// Runs check on the modal window opened by open, then closes it.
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
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  ShowOnScreen(&dlg);
  const QRect main = XGeometry(&dlg);

  // The message box and the language chooser open at the window's top-left
  // corner, the About box and the file dialog in its middle.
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
  WhileModal([&] { dlg.OnMenuDiagnosticLog(); }, [&](QWidget* w) {
    EXPECT_TRUE(qobject_cast<QFileDialog*>(w) != nullptr);
    expectCentred(w);
  });
}

TEST_F(DesktopWindow, DraggingMovesTheWindowByThePointersTravel) {
  testsupport::DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  f.RunStartTimer();
  ShowOnScreen(&dlg);
  const QRect before = XGeometry(&dlg);
  // A point of the window's own background, above the device header.
  const QPoint grip = before.topLeft() + QPoint(300, 20);
  Xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())});
  QTest::qWait(50);
  Xdotool({"mousedown", "1"});
  QTest::qWait(50);
  for (int step = 0; step < 6; ++step) {
    Xdotool({"mousemove_relative", "--", "10", "-5"});
    QTest::qWait(30);
  }
  Xdotool({"mouseup", "1"});
  const QRect expected = before.translated(60, -30);
  EXPECT_TRUE(QTest::qWaitFor([&] { return XGeometry(&dlg) == expected; }, 5000))
      << "moved to " << XGeometry(&dlg).x() << "," << XGeometry(&dlg).y();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QtGeometry(&dlg) == XGeometry(&dlg); }, 2000));

  // A dialog afterwards opens at the window's new place.
  WhileModal([&] { dlg.OnManagerLanguage(); },
             [&](QWidget* chooser) { EXPECT_EQ(XGeometry(chooser).topLeft(), expected.topLeft()); });
}

}  // namespace
