// The program itself (its own main(), on Qt's offscreen platform) closed
// again and again while the user's editor saves the settings file in a
// loop, a line more at each save: in place (as `ed` or `cat new > file`
// do), by rename (as most editors do) or by appending. The close writes the
// program's value back over a hand edit of it; no line the editor wrote is
// ever lost, and the program's value still gets into the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/InstanceLock.h"
#include "support/ProgramStart.h"
#include "support/TempDataFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr auto kStartTime = 30s;  // for a start on a loaded machine
constexpr int kCloses = 12;

enum class Way { kInPlace, kRename, kAppend };

std::string EditLine(int n) { return "# edit " + std::to_string(n) + "\r\n"; }

// The value of the line of key in text ("" when there is none).
std::string ValueOf(const std::string& text, const std::string& key) {
  const std::size_t at = text.rfind(key + "=");
  if (at == std::string::npos) return {};
  const std::size_t begin = at + key.size() + 1;
  return text.substr(begin, text.find_first_of("\r\n", begin) - begin);
}

// The user's editor in a thread of its own: it saves the file in its way,
// a line more at each save, with pauses of up to a few milliseconds, until
// it is stopped.
class Editing {
 public:
  Editing(fs::path file, Way way, int nLast) : m_file(std::move(file)), m_way(way), m_nLast(nLast) {
    m_thread = std::thread([this] {
      std::minstd_rand random(std::random_device{}());
      while (!m_bStop) {
        Save(m_nLast + 1);
        ++m_nLast;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
      }
    });
  }
  // The number of the last line saved.
  int Stop() {
    m_bStop = true;
    m_thread.join();
    return m_nLast;
  }

 private:
  void Save(int n) {
    switch (m_way) {
      case Way::kInPlace: {
        const std::string text = ReadFile(m_file) + EditLine(n);
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        ::close(fd);
        break;
      }
      case Way::kRename: {
        const fs::path own = m_file.string() + "~new";
        WriteFile(own, ReadFile(m_file) + EditLine(n));
        EXPECT_EQ(::rename(own.c_str(), m_file.c_str()), 0);
        break;
      }
      case Way::kAppend: {
        const std::string line = EditLine(n);
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, line.data(), line.size()), ssize_t(line.size()));
        ::close(fd);
        break;
      }
    }
  }

  const fs::path m_file;
  const Way m_way;
  std::atomic<int> m_nLast;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

class SettingsEditRace : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    m_img = Root() / "data" / "OrvalisDeviceManager" / "IMG";
    fs::create_directories(m_img);
    m_runtime = Root() / "run";
    fs::create_directories(m_runtime);
    ::chmod(m_runtime.c_str(), 0700);
    fs::create_directories(Root() / "home");
    // No update server to ask.
    WriteFile(Settings(), "keyServerBase=https://127.0.0.1:9/\r\nkeyDeviceTarget=19728\r\n# the user's note\r\n");
  }

  fs::path Root() const { return m_root.Path().parent_path(); }
  fs::path Settings() const { return m_img / "OrvalisDeviceManager.ovmgrconf"; }
  std::map<std::string, std::optional<std::string>> Environment() const {
    return {{"HOME", (Root() / "home").string()},      {"XDG_DATA_HOME", (Root() / "data").string()},
            {"XDG_RUNTIME_DIR", m_runtime.string()},     {"XDG_CACHE_HOME", (Root() / "cache").string()},
            {"TMPDIR", (Root() / "no-such-folder").string()}, {"QT_QPA_PLATFORM", "offscreen"}};
  }

  testsupport::TempDataFolder m_root;  // its parent folder is the test's
  fs::path m_img, m_runtime;
};

TEST_P(SettingsEditRace, NoLineOfTheEditorIsLostWhenTheProgramCloses) {
  std::minstd_rand random(std::random_device{}());
  int nLast = 0;
  int nWritten = 0;
  for (int nClose = 0; nClose < kCloses; ++nClose) {
    SCOPED_TRACE(nClose);
    testsupport::Start program(Root(), Environment(), Root() / "program.err", ODM_PROGRAM_PATH);
    // Its window is up: it has read the file.
    platform::InstanceLock probe(m_runtime);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !program.Running() || probe.KnockOnRunning(); }, kStartTime));
    ASSERT_TRUE(program.Running()) << ReadFile(Root() / "program.err");

    // A hand edit of the program's own value, which its close puts back.
    const std::string read = ValueOf(ReadFile(Settings()), "keyDeviceTarget");
    const std::string edited = read == "19728" ? "4242" : "19728";
    std::string text = ReadFile(Settings());
    text.replace(text.rfind("keyDeviceTarget=") + 16, read.size(), edited);
    WriteFile(Settings().string() + "~hand", text);
    ASSERT_EQ(::rename((Settings().string() + "~hand").c_str(), Settings().c_str()), 0);

    Editing editing(Settings(), GetParam(), nLast);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    program.Terminate();
    EXPECT_EQ(program.ExitCode(kStartTime), 0) << ReadFile(Root() / "program.err");
    nLast = editing.Stop();

    const std::string now = ReadFile(Settings());
    for (int n = 1; n <= nLast; ++n) {
      ASSERT_NE(now.find(EditLine(n)), std::string::npos) << "line " << n << " is lost:\n" << now;
    }
    ASSERT_NE(now.find("# the user's note\r\n"), std::string::npos) << now;
    if (ValueOf(now, "keyDeviceTarget") == read) ++nWritten;
  }
  // The close that met no save, or got through between them, wrote.
  EXPECT_GT(nWritten, 0);
  RecordProperty("closesThatWrote", nWritten);
}

INSTANTIATE_TEST_SUITE_P(Editors, SettingsEditRace, ::testing::Values(Way::kInPlace, Way::kRename, Way::kAppend),
                         [](const ::testing::TestParamInfo<Way>& info) {
                           switch (info.param) {
                             case Way::kInPlace: return std::string("InPlace");
                             case Way::kRename: return std::string("ByRename");
                             case Way::kAppend: return std::string("Appending");
                           }
                           return std::string();
                         });

}  // namespace
