// The HID and USB layers: the empty system while none is installed, and how
// the real HID layer reports an interface that does not open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/HidBackend.h"
#include "platform/Platform.h"
#include "platform/RealHid.h"
#include "platform/UsbPresence.h"

namespace {

using platform::HidOpenError;

TEST(HidLayer, NothingInstalledIsAnEmptySystem) {
  platform::ScopedLayers none{platform::Layers{}};
  EXPECT_TRUE(platform::Hid().Enumerate().empty());
  platform::HidOpenResult opened = platform::Hid().Open("/dev/hidraw0");
  EXPECT_FALSE(opened.handle);
  EXPECT_EQ(opened.error, HidOpenError::NotFound);

  // The list starts with a made-up entry, so finding it empty afterwards shows that ListDevices
  // cleared it and did not just leave it alone.
  std::vector<platform::UsbDeviceIds> devices{{1, 2}};
  EXPECT_TRUE(platform::Usb().ListDevices(devices));
  EXPECT_TRUE(devices.empty());
}

// Gives each test a fresh folder of ordinary files to stand in for device nodes. The process id in
// its name keeps test processes running at the same time apart.
class RealHidOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() / ("odm-hid-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::filesystem::path m_dir;
};

TEST_F(RealHidOpen, MissingNodeIsNotFound) {
  platform::HidOpenResult opened = platform::RealHidBackend()->Open((m_dir / "hidraw9").string());
  EXPECT_FALSE(opened.handle);
  EXPECT_EQ(opened.error, HidOpenError::NotFound);
}

TEST_F(RealHidOpen, NodeThatIsNoHidInterfaceFails) {
  const auto path = m_dir / "plain";
  std::ofstream(path) << "x";
  // Both nodes exist and can be opened, but neither is a hidraw device, so the error must be
  // neither NotFound nor PermissionDenied.
  for (const std::string& node : {path.string(), std::string("/dev/null")}) {
    platform::HidOpenResult opened = platform::RealHidBackend()->Open(node);
    EXPECT_FALSE(opened.handle) << node;
    EXPECT_EQ(opened.error, HidOpenError::Failed) << node;
  }
}

TEST_F(RealHidOpen, NodeWithoutPermissionIsPermissionDenied) {
  const auto path = m_dir / "locked";
  std::ofstream(path) << "x";
  std::filesystem::permissions(path, std::filesystem::perms::none);
  // Root may open anything: look at the node as an ordinary user.
  const uid_t euid = ::geteuid();
  if (euid == 0) {
    ASSERT_EQ(::seteuid(65534), 0);
  }
  platform::HidOpenResult opened = platform::RealHidBackend()->Open(path.string());
  // Only the effective user was changed, so the process may become root again. That comes before
  // the checks because TearDown has to remove a folder that root made, which user 65534 could not
  // do.
  if (euid == 0) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  EXPECT_FALSE(opened.handle);
  EXPECT_EQ(opened.error, HidOpenError::PermissionDenied);
}

}  // namespace
