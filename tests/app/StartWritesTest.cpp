// The program's way from its start to the first paint of its window: what
// can wait until the window is there is not done on that way. Every flush
// to disk the program makes is counted here. And what the start does to
// the settings file before the window reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/AppMain.h"
#include "app/SettingsFile.h"
#include "app/UpdaterDlg.h"
#include "platform/DataFolder.h"
#include "platform/EditedFile.h"
#include "platform/FileWaits.h"
#include "support/TempDataFolder.h"
#include "text/Language.h"

namespace {

std::atomic<int> g_nFlushes{0};

}  // namespace

// These take the place of the C library's in this test's program: every
// flush of the program's own code passes here, and then goes to the system.
extern "C" int fsync(int fd) {
  ++g_nFlushes;
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
extern "C" int fdatasync(int fd) {
  ++g_nFlushes;
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

// Notes the flushes made before the first paint of the window's own
// widgets, then closes the window (after what the user does before the
// close, when given).
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(CUpdaterDlg& dlg, std::function<void()> beforeClose = {})
      : m_dlg(dlg), m_beforeClose(std::move(beforeClose)) {
    qApp->installEventFilter(this);
  }
  ~FirstPaint() override { qApp->removeEventFilter(this); }
  int FlushesBefore() const { return m_nFlushes; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (m_nFlushes < 0 && event->type() == QEvent::Paint && w != nullptr && w->window() == &m_dlg) {
      m_nFlushes = g_nFlushes;
      QTimer::singleShot(0, &m_dlg, [this] {
        if (m_beforeClose) m_beforeClose();
        m_dlg.CloseWithoutQuestion();
      });
    }
    return false;
  }

 private:
  CUpdaterDlg& m_dlg;
  std::function<void()> m_beforeClose;
  int m_nFlushes = -1;
};

// The runtime folder of this start: a private one of the test's.
void UsePrivateRuntime(const testsupport::TempDataFolder& data) {
  const std::filesystem::path runtime = data.Path() / "run";
  std::filesystem::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

TEST(Start, NothingIsFlushedBeforeTheWindowIsPainted) {
  g_nFlushes = 0;
  testsupport::TempDataFolder data;
  UsePrivateRuntime(data);

  std::unique_ptr<FirstPaint> paint;
  // A folder chosen once the window is there: the close writes it.
  const int nStatus = RunUpdaterApp([&paint](CUpdaterDlg& dlg) {
    paint = std::make_unique<FirstPaint>(dlg, [&dlg] { dlg.m_strCurrentPath = "/srv/fw/"; });
  });
  EXPECT_EQ(nStatus, 0);
  ASSERT_TRUE(paint != nullptr);
  EXPECT_EQ(paint->FlushesBefore(), 0);
  // The count sees the program's flushes: the settings written at the
  // close are flushed.
  EXPECT_GT(g_nFlushes, 0);
  EXPECT_NE(testsupport::ReadFile(data.File("OrvalisDeviceManager.ovmgrconf")).find("keyCurrentPath=/srv/fw/\r\n"),
            std::string::npos);
  ::unsetenv("XDG_RUNTIME_DIR");
}

// A write in place of the settings file that a kill cut short (the file
// made one byte longer and written in part, its record beside it) is
// finished by the start before the window reads the file: the window has
// the values the write was writing. The record, made just now (it may be a
// write still under way, on another computer that shares the folder), is
// left for a start long after, which removes it.
TEST(Start, ACutWriteInPlaceIsFinishedBeforeTheLeftoversGo) {
  testsupport::TempDataFolder data;
  UsePrivateRuntime(data);
  const std::filesystem::path file = data.File("OrvalisDeviceManager.ovmgrconf");
  const std::string before = "keyManagerLanguage=French\r\n# note\r\n";
  const std::string after = "keyManagerLanguage=German\r\n# note\r\n";
  // Cut after "keyManagerLanguage=Ge".
  testsupport::WriteFile(file, after.substr(0, 21) + before.substr(21) + std::string(1, '\0'));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  const std::filesystem::path record = data.File(platform::TemporaryFileName("OrvalisDeviceManager.ovmgrconf"));
  testsupport::WriteFile(record, platform::FormatInPlaceRecord({st.st_dev, st.st_ino, before, after}));
  ::chmod(record.c_str(), 0600);

  int nLanguage = -1;
  std::unique_ptr<FirstPaint> paint;
  const int nStatus = RunUpdaterApp([&](CUpdaterDlg& dlg) {
    nLanguage = dlg.m_nLanguage;
    paint = std::make_unique<FirstPaint>(dlg);
  });
  EXPECT_EQ(nStatus, 0);
  EXPECT_EQ(nLanguage, LANG_GERMAN);
  EXPECT_EQ(testsupport::ReadFile(file), after);
  EXPECT_TRUE(std::filesystem::exists(record));
  EXPECT_EQ(FinishCutSettingsWrites(platform::GetDataFolder(), testsupport::kLongAgo), 0);
  EXPECT_FALSE(std::filesystem::exists(record));
  ::unsetenv("XDG_RUNTIME_DIR");
}

// The process's end waits for the work the window left running, within
// the close's time: work that ends soon after the window is waited for,
// work a share holds in a call is not (the end comes within its bound,
// the work still held).
TEST(Start, TheEndWaitsForLeftWorkWithinItsBound) {
  testsupport::TempDataFolder data;
  UsePrivateRuntime(data);
  ASSERT_TRUE(platform::LeftWork::WaitUntilNone(std::chrono::steady_clock::now() + std::chrono::seconds(20)));

  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool bWindowGone = false;
    bool bLetGo = false;  // the held call
    std::atomic<bool> bSoonDone{false};
    std::chrono::steady_clock::time_point windowGoneAt;
  };
  const auto shared = std::make_shared<Shared>();
  std::unique_ptr<FirstPaint> paint;
  const int nStatus = RunUpdaterApp([&](CUpdaterDlg& dlg) {
    paint = std::make_unique<FirstPaint>(dlg);
    QObject::connect(&dlg, &QObject::destroyed, [shared] {
      std::lock_guard lock(shared->mutex);
      shared->bWindowGone = true;
      shared->windowGoneAt = std::chrono::steady_clock::now();
      shared->changed.notify_all();
    });
    // Held in a call until the test lets it go (or a fail-safe far above
    // the end's bound does).
    ASSERT_TRUE(platform::RunLeft([shared] {
      std::unique_lock lock(shared->mutex);
      shared->changed.wait_for(lock, std::chrono::seconds(20), [&] { return shared->bLetGo; });
    }));
    // Work that takes a moment once the window has gone.
    ASSERT_TRUE(platform::RunLeft([shared] {
      {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->bWindowGone; });
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      shared->bSoonDone = true;
    }));
  });
  const auto endedAt = std::chrono::steady_clock::now();
  EXPECT_EQ(nStatus, 0);
  EXPECT_TRUE(shared->bSoonDone) << "the end did not wait for the work that ended soon";
  EXPECT_EQ(platform::LeftWork::Running(), 1) << "threads left at the end: the held call alone was to be";
  {
    std::lock_guard lock(shared->mutex);
    EXPECT_LT(endedAt - shared->windowGoneAt, std::chrono::seconds(10));
    shared->bLetGo = true;
    shared->changed.notify_all();
  }
  EXPECT_TRUE(platform::LeftWork::WaitUntilNone(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
