#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/DataFolder.h"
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
  EXPECT_EQ(platform::GetDataFolder(), "/tmp/xdg-data/OrvalisDeviceManager/IMG");
  // A relative XDG_DATA_HOME is ignored, as the base-directory rules say.
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("HOME", "/home/rider", 1);
  EXPECT_EQ(platform::GetDataFolder(), "/home/rider/.local/share/OrvalisDeviceManager/IMG");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(platform::GetDataFolder(), "/home/rider/.local/share/OrvalisDeviceManager/IMG");
}

TEST(DataFolder, OverrideAndCreation) {
  testsupport::TempDataFolder data;
  EXPECT_EQ(platform::GetDataFolder(), data.Path());
  std::filesystem::remove(data.Path());
  EXPECT_FALSE(std::filesystem::exists(data.Path()));
  EXPECT_EQ(platform::EnsureDataFolder(), data.Path());
  EXPECT_TRUE(std::filesystem::is_directory(data.Path()));
}
