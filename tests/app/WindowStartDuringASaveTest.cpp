// The window started in the middle of the user's editor saving the settings
// file (emptied, or written up to the middle of a line; the editor keeping
// the file open through its pause, or closing it and opening it again for
// the rest), for pauses of half a second to four and a half seconds, each
// case's own (a parameter of the editor, never a check), on each kind of
// file system (leases and exchange; neither; an exchange alone: the
// writer's options, as tests/support/NoLeases.cpp makes them for the whole
// program). Once its window is up (it has read the file), a folder is
// chosen and a device tells its model, each written at once: each write
// waits, off the window's thread, for the save to end, and builds on it.
// The values the editor saved are in the file with the folder and the
// model; a hand edit made since stays through the close, and the close
// says nothing. (A save that pauses longer than a write waits for it is
// taken as it stands: what that leaves is held by the platform's test of
// the replacement, with a short wait.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/SettingsFile.h"
#include "support/DialogFixture.h"
#include "text/Language.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr int kModel = 0x6010;
constexpr const char* kServerLine = "keyServerBase=https://127.0.0.1:9/";
constexpr const char* kNote = "# the user's note";

enum class System { kLocal, kNoLeases, kNoLeasesNoExchange };

void WriteAll(int fd, std::string_view bytes) {
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

class WindowStartDuringASave : public ::testing::TestWithParam<System> {
 protected:
  fs::path Settings() { return m_fixture.Data().File("OrvalisDeviceManager.ovmgrconf"); }
  CUpdaterDlg& Dlg() { return m_fixture.Dlg(); }

  testsupport::DialogFixture m_fixture;
};

TEST_P(WindowStartDuringASave, TheValuesSavedAndTheValuesSetAreKept) {
  const std::string before = "keyManagerLanguage=Polish\r\nkeyDeviceTarget=13120\r\n# what the file held\r\n";
  const std::string saved =
      "keyManagerLanguage=German\r\nkeyDeviceTarget=19728\r\n" + std::string(kServerLine) + "\r\n" + kNote + "\r\n";
  // Up to "keyManagerLanguage=Ger".
  const std::size_t nInLine = saved.find("German") + 3;
  const struct {
    const char* name;
    std::size_t nFirst;  // bytes written before the pause
    bool bKeptOpen;
    std::chrono::milliseconds pause;
  } saves[] = {
      {"emptied, kept open for half a second", 0, true, 500ms},
      {"emptied, kept open for four and a half seconds", 0, true, 4500ms},
      {"emptied, closed, written again two seconds later", 0, false, 2000ms},
      {"half written, kept open for three seconds", nInLine, true, 3000ms},
      {"half written, closed, written again 1.3 s later", nInLine, false, 1300ms},
  };
  const fs::path folder = m_fixture.Data().Path().parent_path() / "reports";
  const std::string chosen = folder.string() + "/";
  for (const auto& save : saves) {
    SCOPED_TRACE(save.name);
    WriteFile(Settings(), before);
    int fd = ::open(Settings().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    WriteAll(fd, std::string_view(saved).substr(0, save.nFirst));
    if (!save.bKeptOpen) {
      ::close(fd);
      fd = -1;
    }
    const Clock::time_point begun = Clock::now();
    // The start reads the file in the middle of the save.
    m_fixture.RestartDialog();
    platform::ReplaceOptions options;
    options.bLeases = GetParam() == System::kLocal;
    options.bExchange = GetParam() != System::kNoLeasesNoExchange;
    Dlg().SettingsFileWriter().SetReplaceOptionsForTests(options);
    // A folder chosen, and the model a device told, each written at once.
    Dlg().m_strCurrentPath = chosen;
    Dlg().SaveSettingsOnChange();
    Dlg().m_nDeviceTarget = kModel;
    Dlg().TakeTargetFromDevice();
    Dlg().UpdateUI();

    // The editor's pause, then the rest of its save.
    std::this_thread::sleep_until(begun + save.pause);
    if (fd < 0) fd = ::open(Settings().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    WriteAll(fd, std::string_view(saved).substr(save.nFirst));
    ::close(fd);

    // The writes end by themselves (a fail-safe bound far above them).
    ManagerSettings written;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          ManagerSettings now;
          if (!ReadSettingsFile(Settings(), now)) return false;
          written = now;
          return now.strCurrentPath == chosen && now.nDeviceTarget == kModel;
        },
        30000))
        << ReadFile(Settings());
    ASSERT_TRUE(testsupport::SettingsWritten(Dlg()));
    EXPECT_EQ(written.nLanguage, LANG_GERMAN) << "the values saved are lost:\n" << ReadFile(Settings());
    EXPECT_EQ(written.strServerBase, "https://127.0.0.1:9/") << ReadFile(Settings());
    EXPECT_EQ(written.keptLines, std::vector<std::string>{kNote}) << ReadFile(Settings());

    // A hand edit of a value of the program's that it did not set.
    std::string edited = ReadFile(Settings());
    edited.replace(edited.find("German"), 6, "French");
    WriteFile(Settings().string() + "~hand", edited);
    ASSERT_EQ(::rename((Settings().string() + "~hand").c_str(), Settings().c_str()), 0);

    testing::internal::CaptureStderr();
    Dlg().SaveSettings();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("could not"), std::string::npos) << errors;
    EXPECT_EQ(ReadFile(Settings()), edited);
  }
}

std::string SystemName(const ::testing::TestParamInfo<System>& info) {
  const char* const names[] = {"WithLeases", "WithoutLeases", "WithoutLeasesOrExchange"};
  return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(FileSystems, WindowStartDuringASave,
                         ::testing::Values(System::kLocal, System::kNoLeases, System::kNoLeasesNoExchange), SystemName);

}  // namespace
