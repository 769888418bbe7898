// The kernel's mount table as the removable-drive search reads it, against a
// small system folder with one removable disk.
#include <fstream>
#include <memory>

#include "fuzz/FuzzInput.h"
#include "platform/RealDrives.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile table("mounts");
  static const std::filesystem::path sysfs = [] {
    const std::filesystem::path root = table.Folder() / "sys";
    for (const char* disk : {"sdb", "sda"}) {
      std::filesystem::create_directories(root / "class" / "block" / disk);
      std::ofstream(root / "class" / "block" / disk / "removable") << (disk[2] == 'b' ? "1\n" : "0\n");
    }
    return root;
  }();
  fuzz::Input in(data, size);
  table.Write(in.Rest());
  const std::unique_ptr<platform::IRemovableDrives> drives = platform::MakeLinuxRemovableDrives(table.Path(), sysfs);
  drives->ListRemovableDrives();
  return 0;
}
