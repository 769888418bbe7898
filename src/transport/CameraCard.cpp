/*
 * Looks for a camera's memory card by testing removable drives in listed order, stopping at the
 * first match.
 */
#include "transport/CameraCard.h"

#include <system_error>

#include "platform/RemovableDrives.h"

bool FindCardByMarker(const std::filesystem::path& marker, std::filesystem::path* pRoot) {
  for (const std::filesystem::path& root : platform::Drives().ListRemovableDrives()) {
    // A drive that cannot be read sets error and counts as no match instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(root / marker, error)) {
      if (pRoot != nullptr) *pRoot = root;
      return true;
    }
  }
  return false;
}

bool FindCameraCard(std::filesystem::path* pRoot) { return FindCardByMarker(kCameraCardMarker, pRoot); }
