// The settings file held open for writing by another program (`cat >>
// file` while the user types, an editor that keeps its file open) through a
// firmware update in the window: the window never waits on it. Every write
// runs on the writer's thread and is tried again on its own clock, not at
// every refresh of the update; once the file is let go, the values are
// written and the notice that they could not be goes. (The window's
// longest stall meanwhile is measured by odm_settings_bench,
// BM_WindowStall; here it is only noted.) And the close on a file system
// that stops answering: the window's thread is not held by it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ShellRules.h"
#include "app/ShellTexts.h"
#include "platform/HandOver.h"
#include "support/UpdateWindowTest.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Plain HID transfer after an identity check; compact name "Quessa".
constexpr int kModel = 0x6010;

// Sets the writer's call before each write to none when it goes.
class HookRemoval {
 public:
  explicit HookRemoval(SettingsWriter& writer) : m_writer(writer) {}
  ~HookRemoval() { m_writer.SetOnWriteForTests({}); }
  HookRemoval(const HookRemoval&) = delete;
  HookRemoval& operator=(const HookRemoval&) = delete;

 private:
  SettingsWriter& m_writer;
};

// The window's thread, looked at every 2 ms from Start: the longest gap
// between two looks.
class WindowTicks {
 public:
  WindowTicks() {
    m_tick.setInterval(2);
    QObject::connect(&m_tick, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
    });
  }
  void Start() {
    m_last = Clock::now();
    m_tick.start();
  }
  void Stop() { m_tick.stop(); }
  int LongestMs() const { return int(std::chrono::duration_cast<std::chrono::milliseconds>(m_longest).count()); }

 private:
  QTimer m_tick;
  Clock::duration m_longest{};
  Clock::time_point m_last;
};

class SettingsWriteDuringAnUpdate : public testsupport::UpdatePageWindowTest {
 protected:
  void SetUp() override {
    AddDevice(kModel, {1, 2}, {2, 0});
    m_server.SetBody("Firmware", "Quessa:v1.2:Quessa v1.2 (en).img\n");
    PreparePage();
  }
};

TEST_F(SettingsWriteDuringAnUpdate, AFileHeldOpenForWritingNeverStallsTheWindow) {
  const auto file = m_fixture.Data().File("OrvalisDeviceManager.ovmgrconf");
  testsupport::WriteFile(file, "# the user's note\n");
  const int holder = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(holder, 0);

  std::mutex mutex;
  std::vector<std::thread::id> writes;
  Dlg().SettingsFileWriter().SetOnWriteForTests([&] {
    std::lock_guard lock(mutex);
    writes.push_back(std::this_thread::get_id());
  });
  // The window outlives this test's locals (the close writes once more):
  // the call goes before they do, however the test ends.
  const HookRemoval removal(Dlg().SettingsFileWriter());
  WindowTicks ticks;
  const Clock::time_point start = Clock::now();
  ticks.Start();

  // Identified (the target changes, written), its package chosen, updated.
  Dlg().m_nDeviceTarget = kModel;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  RunServerCheck();
  Browse(m_package);
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  ASSERT_EQ(Status().substr(0, 29), "Firmware updated successfully");
  const Clock::duration elapsed = Clock::now() - start;
  ticks.Stop();

  {
    std::lock_guard lock(mutex);
    EXPECT_FALSE(writes.empty()) << "no write on the writer's thread";
    for (const std::thread::id id : writes) EXPECT_NE(id, std::this_thread::get_id()) << "a write on the window's thread";
    EXPECT_LE(writes.size(), std::size_t(2 + elapsed / kSettingsRetry)) << "tried again at refreshes";
  }
  RecordProperty("longestStallMs", ticks.LongestMs());
  // Not saved: told, after the update's own status.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status().ends_with("\n" + GetStrSettingsNotSaved(LANG_ENGLISH)); }, 5000))
      << Status();

  // Let go: written on the writer's clock, the user's note kept, and the
  // notice gone.
  ::close(holder);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return testsupport::ReadFile(file).find("keyDeviceTarget=24592\r\n") != std::string::npos; },
      int(std::chrono::duration_cast<std::chrono::milliseconds>(10 * kSettingsRetry).count())));
  EXPECT_NE(testsupport::ReadFile(file).find("# the user's note\r\n"), std::string::npos);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status().find(GetStrSettingsNotSaved(LANG_ENGLISH)) == std::string::npos; },
                              5000))
      << Status();
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
}

// A close on a file system that stops answering (the settings file's
// write and its reading back both held until the close has ended, as
// every call on that file system would be): the close ends within its
// bound, says that it could not tell whether the settings were kept, and
// the window's thread turns its loop meanwhile: what is handed to it once
// the close's write has begun runs before the close has ended.
TEST(SettingsClose, TheWindowAnswersWhileTheFileSystemDoesNot) {
  testsupport::DialogFixture fixture;
  CUpdaterDlg& dlg = fixture.Dlg();
  fixture.RunStartTimer();
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_TRUE(testsupport::SettingsWritten(dlg));
  // Shared with the writer's thread and the reading's, which outlive the
  // close (the reading's, the test).
  struct Stall {
    std::mutex mutex;
    std::condition_variable changed;
    bool bLetGo = false;
    void Hold() {
      std::unique_lock lock(mutex);
      changed.wait(lock, [this] { return bLetGo; });
    }
    void LetGo() {
      std::lock_guard lock(mutex);
      bLetGo = true;
      changed.notify_all();
    }
  };
  const auto stall = std::make_shared<Stall>();
  bool bClosed = false;
  std::optional<bool> bAnsweredWhileClosing;
  int nPageAfterNext = -1;
  std::atomic<bool> bBegun{false};
  dlg.SettingsFileWriter().SetOnWriteForTests([&, stall] {
    if (!bBegun.exchange(true)) {
      // Queued from the writer's thread: handed over as the program's own
      // calls to the window are.
      QMetaObject::invokeMethod(
          &dlg,
          platform::HandOver([&] {
            bAnsweredWhileClosing = !bClosed;
            // A command queued before the close (NEXT after an
            // identification) does nothing in a window that closes.
            dlg.OnBnClickedNext();
            nPageAfterNext = dlg.m_nPage;
          }),
          Qt::QueuedConnection);
    }
    stall->Hold();
  });
  dlg.SettingsFileWriter().SetOnReadBackForTests([stall] { stall->Hold(); });
  const HookRemoval removal(dlg.SettingsFileWriter());
  testsupport::WriteFile(fixture.Data().File("OrvalisDeviceManager.ovmgrconf"), "# the user's note\n");
  dlg.m_nLanguage = LANG_FINNISH;
  // The window's thread meanwhile (only noted).
  WindowTicks ticks;
  testing::internal::CaptureStderr();
  const Clock::time_point start = Clock::now();
  ticks.Start();
  dlg.CloseWithoutQuestion();
  const Clock::duration took = Clock::now() - start;
  ticks.Stop();
  bClosed = true;
  RecordProperty("longestStallMs", ticks.LongestMs());
  RecordProperty("closeMs", int(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  const std::string said = testing::internal::GetCapturedStderr();
  stall->LetGo();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(bBegun) << "the close wrote nothing";
  EXPECT_EQ(bAnsweredWhileClosing, std::optional<bool>(true)) << "the window's thread waited on the file system";
  EXPECT_EQ(nPageAfterNext, PAGE_WELCOME) << "a command went on in the closing window";
  EXPECT_NE(said.find("could not read its settings file"), std::string::npos) << said;
  EXPECT_EQ(said.find("could not save"), std::string::npos) << said;
  // A fail-safe far above the bound (odm_settings_bench measures the close).
  EXPECT_LT(took, kSettingsCloseBound + 10s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.SettingsFileWriter().Idle(); }, 10000));
}

}  // namespace
