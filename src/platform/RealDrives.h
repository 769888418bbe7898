#pragma once
// The real removable-drives layer: the mount table of the kernel
// (/proc/self/mounts) and the "removable" attribute of each mounted block
// device in sysfs.

#include <filesystem>
#include <memory>

#include "platform/RemovableDrives.h"

namespace platform {

// The process-wide layer over /proc/self/mounts and /sys.
IRemovableDrives* RealRemovableDrives();

// The same over another mount table (in the form of /proc/self/mounts) and
// sysfs tree: a mounted block device counts as removable when its
// "removable" attribute reads 1, for a partition the attribute of the disk
// that holds it.
std::unique_ptr<IRemovableDrives> MakeLinuxRemovableDrives(std::filesystem::path mountTable,
                                                           std::filesystem::path sysfsRoot);

}  // namespace platform
