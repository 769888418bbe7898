#pragma once
// Mounted removable drives (memory cards, card readers, USB sticks): where
// their file systems are mounted. The camera's memory card is found among
// them by a marker file in the root.
//
// The layer in use is platform::Current().drives; Drives() gives it, or a
// system without removable drives while none is installed.

#include <filesystem>
#include <vector>

namespace platform {

class IRemovableDrives {
 public:
  virtual ~IRemovableDrives() = default;

  // The mount point of every mounted removable drive, in the system's order,
  // each once.
  virtual std::vector<std::filesystem::path> ListRemovableDrives() = 0;
};

// The installed layer, or one without drives while none is installed.
IRemovableDrives& Drives();

}  // namespace platform
