/*
 * Finds where removable drives are mounted by joining two kernel sources. Each listing reads the
 * mount table afresh, keeps the lines whose source is a device node, and looks that node's name up
 * in sysfs to learn whether its disk is removable. Nothing is cached between calls, and a table
 * that cannot be opened gives an empty list.
 */
#include "platform/RealDrives.h"

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace platform {
namespace {

// A field of the mount table with its octal escapes (\040 for a blank, \011,
// \012, \134) undone.
std::string Unescape(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      // The first digit stops at 3 so that the value fits one byte: \040 gives 0*64 + 4*8 + 0 =
      // 32, a blank. Anything else after a backslash is kept as it stands.
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        text += char((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

bool ReadsOne(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string value;
  // A missing, unreadable or empty file counts as no.
  return in && (in >> value) && value == "1";
}

class LinuxDrives final : public IRemovableDrives {
 public:
  LinuxDrives(std::filesystem::path mountTable, std::filesystem::path sysfsRoot)
      : m_mountTable(std::move(mountTable)), m_sysfsRoot(std::move(sysfsRoot)) {}

  std::vector<std::filesystem::path> ListRemovableDrives() override {
    std::vector<std::filesystem::path> roots;
    std::ifstream table(m_mountTable);
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string source, target;
      if (!(fields >> source >> target)) continue;
      source = Unescape(source);
      // Mounts without a device node, such as proc or tmpfs, have no block device to look up.
      if (source.rfind("/dev/", 0) != 0) continue;
      if (!IsRemovable(BlockDeviceName(source))) continue;
      std::filesystem::path root(Unescape(target));
      bool seen = false;
      // Mounts stacked on one folder give it once; a device mounted at two folders gives both.
      for (const auto& r : roots) seen = seen || r == root;
      if (!seen) roots.push_back(root);
    }
    return roots;
  }

 private:
  // The kernel's name of a device node, following links such as
  // /dev/disk/by-uuid/... to the node itself.
  static std::string BlockDeviceName(const std::string& source) {
    std::error_code error;
    std::filesystem::path node = std::filesystem::canonical(source, error);
    if (error) node = source;
    return node.filename().string();
  }

  bool IsRemovable(const std::string& name) const {
    if (name.empty() || name == "." || name == "..") return false;
    std::error_code error;
    const std::filesystem::path entry = m_sysfsRoot / "class" / "block" / name;
    if (std::filesystem::exists(entry / "removable", error)) return ReadsOne(entry / "removable");
    // A partition: the attribute belongs to the disk, the folder above it.
    if (std::filesystem::exists(entry / "partition", error)) {
      // The class entry is a link, so its own parent would be class/block; only the resolved path,
      // such as .../block/sdb/sdb1, has the disk's folder above it.
      const std::filesystem::path partition = std::filesystem::canonical(entry, error);
      if (!error) return ReadsOne(partition.parent_path() / "removable");
    }
    return false;
  }

  std::filesystem::path m_mountTable;
  std::filesystem::path m_sysfsRoot;
};

}  // namespace

IRemovableDrives* RealRemovableDrives() {
  // The static keeps ownership; callers must not delete the pointer.
  static const std::unique_ptr<IRemovableDrives> drives = MakeLinuxRemovableDrives("/proc/self/mounts", "/sys");
  return drives.get();
}

std::unique_ptr<IRemovableDrives> MakeLinuxRemovableDrives(std::filesystem::path mountTable,
                                                           std::filesystem::path sysfsRoot) {
  return std::make_unique<LinuxDrives>(std::move(mountTable), std::move(sysfsRoot));
}

}  // namespace platform
