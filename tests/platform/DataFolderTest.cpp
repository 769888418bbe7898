#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/DataFolder.h"
#include "support/Acts.h"
#include "support/TempDataFolder.h"

namespace {

class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : m_name(name) {
    if (const char* v = std::getenv(name)) { m_had = true; m_value = v; }
  }
  ~EnvGuard() { m_had ? setenv(m_name, m_value.c_str(), 1) : unsetenv(m_name); }
 private:
  const char* m_name;
  bool m_had = false;
  std::string m_value;
};

}  // namespace

TEST(DataFolder, FollowsXdgDataHome) {
  EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(platform::DataFolderPath(), "/tmp/xdg-data/OrvalisDeviceManager/IMG");
  // A relative XDG_DATA_HOME is ignored, as the base-directory rules say.
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("HOME", "/home/rider", 1);
  EXPECT_EQ(platform::DataFolderPath(), "/home/rider/.local/share/OrvalisDeviceManager/IMG");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(platform::DataFolderPath(), "/home/rider/.local/share/OrvalisDeviceManager/IMG");
}

TEST(DataFolder, OverrideAndCreation) {
  testsupport::TempDataFolder data;
  EXPECT_EQ(platform::DataFolderPath(), data.Path());
  std::filesystem::remove(data.Path());
  EXPECT_FALSE(std::filesystem::exists(data.Path()));
  EXPECT_EQ(platform::EnsureDataFolder().path(), data.Path());
  EXPECT_TRUE(std::filesystem::is_directory(data.Path()));
}

// Without HOME the user database names the home folder. A user without any
// gets no data folder at all, never one in the shared temporary folder,
// where another user could have made it first.
// A user without a home (HOME unset, and not in the user database): no data
// folder to get, make or clean up. 0 when there is none.
ODM_ACT(NoDataFolderWithoutAHome) {
  unsetenv("HOME");
  const bool bNone = platform::GetDataFolder().empty() && platform::EnsureDataFolder().empty() &&
                     platform::EnsureAppUpdateFolder().empty() && platform::RemoveLeftoverTemporaryFiles() == 0;
  return bNone ? 0 : 1;
}

TEST(DataFolder, HomeFromTheUserDatabaseAndNoneWithoutAHome) {
  EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
  unsetenv("XDG_DATA_HOME");
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  const std::filesystem::path expected = std::filesystem::path(entry->pw_dir) / ".local/share/OrvalisDeviceManager/IMG";
  unsetenv("HOME");
  EXPECT_EQ(platform::DataFolderPath(), expected);
  setenv("HOME", "relative/home", 1);
  EXPECT_EQ(platform::DataFolderPath(), expected);

  if (geteuid() != 0) GTEST_SKIP() << "a user without a home needs another user id";
  // A user id the user database does not know.
  uid_t nUid = 61000;
  while (getpwuid(nUid) != nullptr) ++nUid;
  EXPECT_EQ(testsupport::AsUser(nUid, nUid, NoDataFolderWithoutAHome), 0);
}
