// The program's files survive a kill at any moment of their writing: the
// real writers of the settings file (whole, and the program's own values
// into the file as it stands) and of the settings archive are killed
// (SIGKILL) at every step of a write and at random moments of writes in a
// loop. Each time the file is the old one or the new one, whole, and what
// the killed writer left beside it is removed at the next start (after the
// start's look for a write in place cut short: none here).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "app/SettingsFile.h"
#include "device/DeviceProfile.h"
#include "firmware/SettingsArchive.h"
#include "platform/DataFolder.h"
#include "support/Acts.h"
#include "support/KillHarness.h"
#include "support/TempDataFolder.h"

namespace {

using testsupport::ReadFile;

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

ManagerSettings Settings(int nVersion) {
  ManagerSettings s;
  s.nLanguage = nVersion % 13;
  s.nDeviceTarget = 0x4D10 + nVersion;
  s.strCurrentPath = "/home/rider/firmware-" + std::to_string(nVersion) + "/";
  // Lines of the user's own make the file long enough for several writes.
  for (int i = 0; i < 40 * nVersion; ++i) s.keptLines.push_back("# note " + std::to_string(i) + std::string(100, 'n'));
  return s;
}

CDeviceProfile Profile(int nVersion) {
  CDeviceProfile p;
  p.m_nModel = 0x4D10;
  p.m_strDeviceName = "Headset " + std::to_string(nVersion);
  p.m_nVersionMajor = nVersion;
  p.m_nVersionMinor = 7;
  p.m_strSpeedDial = {"+43 " + std::to_string(nVersion), "0800", ""};
  p.m_nFmPreset = {8750, 9000 + nVersion, 0, 0, 0, 0, 0, 0, 0, 10790};
  return p;
}

// One writer of the program: it writes version 1 (old) or 2 (new) of its
// file; what the next start does with what it left (beyond removing the
// temporary files), when anything.
struct Writer {
  const char* name;
  std::function<std::filesystem::path()> file;
  std::function<bool(const std::filesystem::path&, int nVersion)> write;
  std::function<void(const std::filesystem::path&)> start;
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

std::string WriterName(std::size_t nIndex) {
  const char* const names[] = {"SettingsFile", "SettingsUpdate", "SettingsArchive"};
  return names[nIndex];
}

const Writer kWriters[] = {
    {"settings file", [] { return SettingsFilePath(); },
     [](const std::filesystem::path& file, int nVersion) { return WriteSettingsFile(file, Settings(nVersion)); }},
    // The program's own write, which takes the user's lines from the file.
    {"settings file, the program's values", [] {
       // The user's lines, for several writes.
       testsupport::WriteFile(SettingsFilePath(), FormatSettingsText(Settings(3)));
       return SettingsFilePath();
     },
     [](const std::filesystem::path& file, int nVersion) { return UpdateSettingsFile(file, Settings(nVersion)); },
     [](const std::filesystem::path&) { FinishCutSettingsWrites(platform::GetDataFolder(), testsupport::kLongAgo); }},
    {"settings archive", [] { return SettingsArchivePath("Korvan"); },
     [](const std::filesystem::path& file, int nVersion) {
       CDeviceProfile p = Profile(nVersion);
       return WriteSettingsArchive(file, p, std::time_t(1356107756 + nVersion));
     }},
};

// A writer (args: its place in kWriters, its file) writes version 2 of the
// file, or versions 1 and 2 in turn for ever.
ODM_ACT(WriteNew) {
  kWriters[args.Number(0)].write(args.Path(1), 2);
  return 0;
}
ODM_ACT(WriteVersionsForEver) {
  for (int i = 0;; ++i) kWriters[args.Number(0)].write(args.Path(1), 1 + i % 2);
}

// Its place in kWriters (a test's parameter is a copy), for an act.
std::size_t Index(const Writer& w) {
  std::size_t i = 0;
  while (std::string_view(kWriters[i].name) != w.name) ++i;
  return i;
}

class CrashSafety : public ::testing::TestWithParam<Writer> {
 protected:
  void SetUp() override {
    m_file = GetParam().file();
    for (int nVersion : {2, 1}) {
      ASSERT_TRUE(GetParam().write(m_file, nVersion));
      m_versions[nVersion - 1] = ReadFile(m_file);
    }
    ASSERT_NE(m_versions[0], m_versions[1]);
  }

  // After a kill: the old or the new file, whole; nothing else once a
  // start long after has removed the killed writer's leftovers.
  void CheckAfterKill() {
    m_nLeftovers += FilesIn(m_data.Path()).size() - 1;
    if (GetParam().start) GetParam().start(m_file);
    const std::string now = ReadFile(m_file);
    EXPECT_TRUE(now == m_versions[0] || now == m_versions[1])
        << GetParam().name << ": " << now.size() << " bytes, neither version";
    platform::RemoveLeftoverTemporaryFiles({}, testsupport::kLongAgo);
    EXPECT_EQ(FilesIn(m_data.Path()), std::set<std::string>{m_file.filename().string()});
  }

  testsupport::TempDataFolder m_data;
  std::filesystem::path m_file;
  std::string m_versions[2];
  std::size_t m_nLeftovers = 0;
};

TEST_P(CrashSafety, AKillAtEveryStepOfAWriteLeavesTheOldOrTheNewFile) {
  const Writer& w = GetParam();
  const testsupport::KillSweep sweep = testsupport::KillAtEveryStep(WriteNew, {Index(w), m_file}, [&] {
    CheckAfterKill();
    ASSERT_TRUE(w.write(m_file, 1));  // the next run replaces the old file again
  });
  if (!sweep.bTraced) GTEST_SKIP() << sweep.strProblem;
  EXPECT_GT(sweep.nKills, 5);
  // Among the moments: before and after the flush and the rename.
  EXPECT_EQ(sweep.calls.count("fsync"), 1u);
  EXPECT_EQ(sweep.calls.count("rename") + sweep.calls.count("renameat") + sweep.calls.count("renameat2"), 1u);
  EXPECT_GT(m_nLeftovers, 0u) << "kills before the rename leave a temporary file";
}

TEST_P(CrashSafety, KillsAtRandomMomentsOfRepeatedWritesLeaveTheOldOrTheNewFile) {
  const Writer& w = GetParam();
  const int nKills =
      testsupport::KillAtRandom(WriteVersionsForEver, {Index(w), m_file}, 400, [&] { CheckAfterKill(); });
  EXPECT_EQ(nKills, 400);
}

INSTANTIATE_TEST_SUITE_P(Writers, CrashSafety, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) { return WriterName(info.index); });

}  // namespace
