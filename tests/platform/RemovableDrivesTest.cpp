// Removable drives from a mount table and sysfs, and the camera's card on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/Platform.h"
#include "platform/RealDrives.h"
#include "support/TempDataFolder.h"
#include "transport/CameraCard.h"

namespace {

namespace fs = std::filesystem;

// A sysfs tree of four disks: sda (fixed, partition sda1), sdb (removable,
// mounted whole), sdc (removable, partition sdc1), mmcblk0 (fixed,
// partition mmcblk0p1).
class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Disk("sda", false, "sda1");
    Disk("sdb", true, "");
    Disk("sdc", true, "sdc1");
    Disk("mmcblk0", false, "mmcblk0p1");
  }

  // The real folder goes under devices and class/block holds only links to it, as in sysfs. Only
  // the disk's folder gets a "removable" file, so for a partition such as sdc1 the flag has to be
  // found one level up, in sdc, after following the link.
  void Disk(const std::string& disk, bool removable, const std::string& partition) {
    const fs::path devices = sys / "devices" / "pci0" / "block" / disk;
    fs::create_directories(devices);
    testsupport::WriteFile(devices / "removable", removable ? "1\n" : "0\n");
    fs::create_directories(sys / "class" / "block");
    fs::create_directory_symlink(devices, sys / "class" / "block" / disk);
    if (!partition.empty()) {
      fs::create_directories(devices / partition);
      testsupport::WriteFile(devices / partition / "partition", "1\n");
      fs::create_directory_symlink(devices / partition, sys / "class" / "block" / partition);
    }
  }

  // A mount point folder.
  fs::path MountPoint(const std::string& name) {
    const fs::path path = folder.Path() / "media" / name;
    fs::create_directories(path);
    return path;
  }

  // Each call overwrites the same mounts file, so a second table in one test replaces the first on
  // disk.
  std::unique_ptr<platform::IRemovableDrives> Drives(const std::string& table) {
    testsupport::WriteFile(mounts, table);
    return platform::MakeLinuxRemovableDrives(mounts, sys);
  }

  // Must stay declared before sys and mounts, whose initialisers call folder.Path().
  testsupport::TempDataFolder folder;
  fs::path sys = folder.Path() / "sys";
  fs::path mounts = folder.Path() / "mounts";
};

TEST_F(DrivesTest, OnlyRemovableBlockDevices) {
  // sda1 and mmcblk0p1 drop out because their disks' flag is 0, sdx1 because sysfs has no entry
  // for it. sdc1 appears twice but is expected once, and its \040, the mount table's octal escape
  // for a space, must come back as "MY CARD".
  auto drives = Drives(
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdc1 /media/rider/MY\\040CARD vfat rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/mmcblk0p1 /boot/efi vfat rw 0 0\n"
      "/dev/sdb /mnt/stick exfat rw 0 0\n"
      "/dev/sdc1 /media/rider/MY\\040CARD vfat rw 0 0\n"
      "/dev/sdx1 /mnt/gone vfat rw 0 0\n"
      "garbage\n");
  EXPECT_EQ(drives->ListRemovableDrives(), (std::vector<fs::path>{"/media/rider/MY CARD", "/mnt/stick"}));

  // An empty table and a missing one both give an empty list.
  EXPECT_TRUE(Drives("")->ListRemovableDrives().empty());
  EXPECT_TRUE(platform::MakeLinuxRemovableDrives(folder.Path() / "missing", sys)->ListRemovableDrives().empty());
}

TEST_F(DrivesTest, CameraCardIsTheFirstDriveWithTheMarker) {
  const fs::path stick = MountPoint("stick");
  const fs::path card = MountPoint("card");
  const fs::path fixed = MountPoint("fixed");
  testsupport::WriteFile(fixed / kCameraCardMarker, "");
  auto drives = Drives("/dev/sdb " + stick.string() + " vfat rw 0 0\n" +
                       "/dev/sda1 " + fixed.string() + " vfat rw 0 0\n" +
                       "/dev/sdc1 " + card.string() + " vfat rw 0 0\n");
  platform::Layers layers;
  // The layer holds a plain pointer, so drives has to outlive scoped; being declared earlier, it
  // is destroyed later.
  layers.drives = drives.get();
  platform::ScopedLayers scoped(layers);

  fs::path root;
  EXPECT_FALSE(FindCameraCard(&root));  // only the fixed disk has the marker

  // The stick precedes the card in the table, so returning card proves that the folder was passed
  // over.
  fs::create_directory(stick / kCameraCardMarker);  // a folder of that name is no marker
  testsupport::WriteFile(card / kCameraCardMarker, "");
  ASSERT_TRUE(FindCameraCard(&root));
  EXPECT_EQ(root, card);
}

}  // namespace
