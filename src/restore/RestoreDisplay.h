#pragma once
// What the restore page shows below its version and date rows, per target
// model, tab and archived firmware version: some of the six information
// pairs, or the backed-up settings list in their place (the Basic tab of the
// models whose archived settings are shown as a list). A model outside the
// table shows neither.
//
// The page hides, besides the pairs named here, every pair the backup
// information did not write (restore/BackupInformation.h).

#include <bitset>

class CDeviceProfile;

constexpr int kRestorePairCount = 6;

struct RestoreDisplay {
  enum class Mode {
    kPairs,    // the pairs not hidden below
    kList,     // the list in place of the pairs (while a backup is available)
    kNothing,  // no pairs and no list
  };
  Mode mode = Mode::kPairs;
  std::bitset<kRestorePairCount> hidden;
};

// nTabKind: kind of the page's current tab (1 Basic, 2 Speed Dial, 3 FM
// Radio), 0 without one; archived: the archived profile, whose version picks
// the rule of some models.
RestoreDisplay GetRestoreDisplay(int nTarget, int nTabKind, const CDeviceProfile& archived);
