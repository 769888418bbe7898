// A session that ends (a logout's SIGTERM, Ctrl+C's SIGINT) while a box is
// open over the window: the program ends all the same, each box closed by
// the signal with the answer that starts nothing (never left for the
// test's fail-safe to close), the settings written as at a normal close.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>

#include "app/CloseOnSignals.h"
#include "app/FileChooser.h"
#include "platform/RealWeb.h"
#include "support/DialogFixture.h"
#include "support/MessageBoxWatcher.h"
#include "support/PackageBuilder.h"
#include "support/RecordingDesktop.h"
#include "support/StandInChooser.h"
#include "support/TestServer.h"
#include "support/sim/SimHid.h"
#include "text/Texts.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kList = "x64/Software";
// A fail-safe far above the milliseconds the signal takes to close a box and
// the window: a box still open this long after it was left open.
constexpr auto kFailSafe = std::chrono::seconds(20);
constexpr const char* kInstaller = "OrvalisDeviceManager-9.0.tar.gz";

// Sends the signal the first time a window other than the main one is
// shown over it (a box, a dialog, a menu), once; or, with a filter, the
// first time that window is the one the filter takes.
class SignalWhenShown : public QObject {
 public:
  SignalWhenShown(QWidget* pMain, int nSignal, std::function<bool(QWidget*)> filter = {})
      : m_pMain(pMain), m_nSignal(nSignal), m_filter(std::move(filter)) {
    qApp->installEventFilter(this);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activePopupWidget();
      if (w == nullptr) w = QApplication::activeModalWidget();
      if (w == nullptr || w == m_pMain || !w->isVisible()) return;
      if (m_bSent) {
        // Still open long after the signal: closed here, so that the test
        // goes on to say so.
        if (Clock::now() - m_sentAt < kFailSafe) return;
        m_bLeftOpen = true;
        if (auto* box = qobject_cast<CDialogMessageBox*>(w)) box->Dismiss();
        else if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
        else w->close();
        return;
      }
      if (m_filter && !m_filter(w)) return;
      m_shown = w->metaObject()->className();
      m_bSent = true;
      m_sentAt = Clock::now();
      ::raise(m_nSignal);
    });
    m_timer.start(10);
  }
  ~SignalWhenShown() override { qApp->removeEventFilter(this); }
  bool Sent() const { return m_bSent; }
  const std::string& KindAtSignal() const { return m_shown; }
  bool LeftOpen() const { return m_bLeftOpen; }
  // How many boxes, dialogs and menus were shown over the main window.
  int WindowsShown() const { return m_nShown; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && w != nullptr && w->isWindow() && w != m_pMain &&
        (w->isModal() || w->windowType() == Qt::Popup)) {
      ++m_nShown;
    }
    return false;
  }

 private:
  QWidget* m_pMain;
  int m_nSignal;
  std::function<bool(QWidget*)> m_filter;
  QTimer m_timer;
  bool m_bSent = false;
  bool m_bLeftOpen = false;
  int m_nShown = 0;
  Clock::time_point m_sentAt;
  std::string m_shown;
};

struct World {
  World() {
    platform::CurlWebOptions options;
    options.nLowSpeedSeconds = 5;
    client = platform::MakeCurlWebClient(options);
    server.SetBody(kList, std::string("OrvalisDeviceManagerForWindows:v9.0:") + kInstaller + "\n");
    server.SetBody(kInstaller, testsupport::MakeTarGz("OrvalisDeviceManager-9.0/odm", std::string(1000, 'x')));
  }
  platform::Layers Layers() {
    platform::Layers layers = bus.Layers();
    layers.web = client.get();
    layers.desktop = &desktop;
    return layers;
  }
  sim::SimBus bus;
  testsupport::TestServer server;
  testsupport::RecordingDesktop desktop;
  std::unique_ptr<platform::IWebClient> client;
};

TEST(SessionEnd, EveryBoxClosesWithTheAnswerThatStartsNothing) {
  const struct Case {
    const char* name;
    const char* shown;  // the class of the window open at the signal
    bool bCheck;        // the welcome page checks for a newer program
    std::function<void(testsupport::DialogFixture&, World&)> open;
    // Picks the window the signal is sent at (default: the first one).
    std::function<bool(QWidget*)> at = {};
  } cases[] = {
      {"the program-update offer at start", "CDialogMessageBox", true,
       [](testsupport::DialogFixture& f, World&) { testsupport::RunAppUpdateCheck(f.Dlg()); }},
      {"the box that shows where the update file is, whose second button opens its folder", "CDialogMessageBox", true,
       [](testsupport::DialogFixture& f, World&) {
         testsupport::MessageBoxWatcher yes([](CDialogMessageBox& box, int) {
           // The window speaks Finnish by then.
           if (box.m_strOkCaption == GetStrYes(LANG_FINNISH)) testsupport::ClickOk(box);
         });
         testsupport::RunAppUpdateCheck(f.Dlg());
         CDialogDeviceSelection& page = f.Dlg().m_dlgDeviceSelection;
         // The box opens as the download ends.
         ASSERT_TRUE(QTest::qWaitFor([&page] { return !page.IsDownloading(); }, 20000));
       },
       [](QWidget* w) {
         auto* box = qobject_cast<CDialogMessageBox*>(w);
         return box != nullptr && box->m_strOkCaption != GetStrYes(LANG_FINNISH);
       }},
      {"a failed identification's box, whose second button writes an e-mail", "CDialogMessageBox", false,
       [](testsupport::DialogFixture& f, World& world) {
         // Two devices where one is looked for.
         world.bus.AddBlueCoreDevice(0x4D10);
         world.bus.AddBlueCoreDevice(0x4D10);
         f.Dlg().OnBnClickedNext();
         f.Dlg().OnBnClickedNext();
       }},
      {"the About box", "CAboutDlg", false, [](testsupport::DialogFixture& f, World&) { f.Dlg().OnBnClickedAbout(); }},
      {"the language chooser", "CDialogLanguageManager", false,
       [](testsupport::DialogFixture& f, World&) { f.Dlg().OnManagerLanguage(); }},
      {"the status box", "CDialogMessageBox", false,
       [](testsupport::DialogFixture& f, World&) { f.Dlg().OnBnClickedStatusDetail(); }},
      {"the diagnostic log's file dialog", "QFileDialog", false,
       [](testsupport::DialogFixture& f, World&) { f.Dlg().OnMenuDiagnosticLog(); }},
      {"the first of two boxes in a row", "CDialogMessageBox", false,
       [](testsupport::DialogFixture& f, World&) {
         for (const char* text : {"The first box.", "The second box."}) {
           CDialogMessageBox box(&f.Dlg());
           box.Setup(text, 0, std::nullopt, std::string("OK"), {300, 120});
           box.DoModal();
         }
       }},
      {"the context menu", "QMenu", false,
       [](testsupport::DialogFixture& f, World&) { f.Dlg().OnContextMenu(f.Dlg().mapToGlobal(QPoint(300, 20))); }},
  };
  for (const Case& c : cases) {
    for (int nSignal : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(nSignal);
      World world;
      testsupport::DialogFixture f(world.Layers(), c.bCheck);
      CUpdaterDlg& dlg = f.Dlg();
      dlg.m_strServerBase = world.server.BaseUrl();
      dlg.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
      f.RunStartTimer();
      CCloseOnSignals closer(dlg);
      dlg.m_nLanguage = LANG_FINNISH;  // not refreshed yet, so not yet written
      SignalWhenShown signal(&dlg, nSignal, c.at);
      c.open(f, world);
      ASSERT_TRUE(signal.Sent()) << "no box was open";
      EXPECT_EQ(signal.KindAtSignal(), c.shown);
      EXPECT_FALSE(signal.LeftOpen()) << "the box stayed open";
      EXPECT_EQ(signal.WindowsShown(), c.at == nullptr ? 1 : 2) << "no box after the signal";
      EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, int(std::chrono::milliseconds(kFailSafe).count())))
          << "still open";
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      EXPECT_NE(testsupport::ReadFile(f.Data().File("OrvalisDeviceManager.ovmgrconf")).find("keyManagerLanguage=Finnish"),
                std::string::npos)
          << "the settings written as at a normal close";
      // Nothing started: no mail, no folder, no download.
      EXPECT_EQ(world.desktop.urls, std::vector<std::string>());
      EXPECT_EQ(world.desktop.paths, std::vector<std::string>());
      if (c.at == nullptr) {
        EXPECT_EQ(world.server.RequestCount(kInstaller), 0);
        EXPECT_FALSE(std::filesystem::exists(f.Data().Path() / "Updates" / kInstaller));
      }
      EXPECT_FALSE(closer.IsPending());
    }
  }
}

// The file dialog in a process of its own: the signal ends it, unanswered
// and not waited for, and the window closes as at a normal close.
TEST(SessionEnd, TheFileDialogsOwnProcessEndsUnansweredAndTheWindowCloses) {
  for (int nSignal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(nSignal);
    testsupport::StandInChooser chooser(testsupport::StandInChooser::Answer::kWaitsUntilKilled);
    testsupport::DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    f.RunStartTimer();
    CCloseOnSignals closer(dlg);
    dlg.m_nLanguage = LANG_FINNISH;
    bool bSent = false, bLeftOpen = false;
    Clock::time_point sentAt{};
    QTimer signal;
    QObject::connect(&signal, &QTimer::timeout, [&] {
      if (bSent && IsFileChooserOpen() && Clock::now() - sentAt > kFailSafe) {
        // Still open long after the signal: ended here, so that the test
        // goes on to say so.
        bLeftOpen = true;
        CancelFileChooser();
      }
      if (bSent || !chooser.Started()) return;
      bSent = true;
      sentAt = Clock::now();
      ::raise(nSignal);
    });
    signal.start(5);
    testsupport::MessageBoxWatcher boxes([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
    dlg.OnMenuDiagnosticLog();
    EXPECT_TRUE(bSent);
    EXPECT_FALSE(bLeftOpen) << "the dialog stayed open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, int(std::chrono::milliseconds(kFailSafe).count())))
        << "still open";
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_NE(testsupport::ReadFile(f.Data().File("OrvalisDeviceManager.ovmgrconf")).find("keyManagerLanguage=Finnish"),
              std::string::npos);
    EXPECT_FALSE(closer.IsPending());
  }
}

}  // namespace
