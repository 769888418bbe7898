/*
 * Decides for a target model and tab whether the restore page shows its list, its information
 * pairs or nothing, and which pairs are hidden. GetRestoreDisplay finds the model's row in a
 * constant table, then takes the mask of the tab; on the Basic tab the mask depends on the
 * archived version. The masks count pairs as the row sets in BackupInformation.cpp do, so a change
 * to one table has to be matched in the other.
 */
#include "restore/RestoreDisplay.h"

#include <algorithm>
#include <span>

#include "device/DeviceProfile.h"
#include "device/SubPages.h"

namespace {

// Sets one bit for each pair from nFirst to nLast, both included: Hide(3, 5) is 8 + 16 + 32 = 56.
// A range whose first number is above its last gives 0.
constexpr unsigned Hide(int nFirst, int nLast) {
  unsigned mask = 0;
  for (int i = nFirst; i <= nLast; ++i) mask |= 1u << i;
  return mask;
}

// The pairs hidden for an archived firmware below a version (major.minor);
// the last entry of a list holds every version from the one before it on.
struct VersionedMask {
  int nBelowMajor;
  int nBelowMinor;
  unsigned hidden;
};
// Compared for equality before the archived version is looked at, so the entry that carries it
// serves as the default.
constexpr int kFromHere = 0x7FFF;

// The spans refer to the constant arrays below, so a row owns nothing. A set bit in a mask means a
// hidden pair, and 0 hides none.
struct DisplayRow {
  std::span<const int> models;
  // Basic tab: the list in place of the pairs, or the pairs hidden by
  // archived version.
  bool bBasicList;
  std::span<const VersionedMask> basic;
  unsigned speedDial;  // hidden on the Speed Dial tab
  unsigned fmRadio;    // hidden on the FM Radio tab
  unsigned noTab;      // hidden without a tab
};

constexpr int kFirstHeadsets[] = {0x2010, 0x2011, 0x2110, 0x2210, 0x2310, 0x4010, 0x4020, 0x4030};
constexpr int kOnePairModels[] = {0x2120, 0x4021};
constexpr int kRadioModel[] = {0x5210};
constexpr int kModel2020[] = {0x2020};
constexpr int kModel4040[] = {0x4040};
// Grouped by the number of pairs, not by the setting: the row set of 0x4D21 holds the sidetone,
// that of 0x6430 the phone VOX.
constexpr int kSidetoneModels[] = {0x4D21, 0x6430};
constexpr int kTwoPairModels[] = {0x4110, 0x4111, 0x4112, 0x4113, 0x6420, 0x6440,
                                  0x6450, 0x6460, 0x6470, 0x6480, 0x6490};
constexpr int kFourPairModels[] = {0x4D85, 0x6000, 0x6110, 0x6111, 0x6120, 0x6121};
constexpr int kFivePairModels[] = {0x4120, 0x4D75, 0x5011};
constexpr int kCompactHeadsets[] = {0x4D05, 0x4D15, 0x4D35, 0x4D45, 0x4D55, 0x4D65};
// Kept apart from kHeadsets4D20 because the microphone boost row gives these models one more
// visible pair from 4.1 on.
constexpr int kMicBoostHeadsets[] = {0x4D10, 0x4D30, 0x4D40};
constexpr int kRiderHeadsets[] = {0x5020, 0x5070};
constexpr int kHeadsets4D20[] = {0x4D20, 0x4D50, 0x5010, 0x5030, 0x5040, 0x5050, 0x5060, 0x5061, 0x5080};
constexpr int kListModels6010[] = {0x6010, 0x6012, 0x6014, 0x6016, 0x6018, 0x6020, 0x6022,
                                   0x6024, 0x6026, 0x6028, 0x6030, 0x6032, 0x6034, 0x6036};
constexpr int kListModels[] = {
    0x2030, 0x3030, 0x3032, 0x3040, 0x3050, 0x3052, 0x3060, 0x3070, 0x3072, 0x3080, 0x3082, 0x3085, 0x3110,
    0x3112, 0x3114, 0x3116, 0x3118, 0x3124, 0x3126, 0x3127, 0x3128, 0x3130, 0x3132, 0x3134, 0x3136, 0x3140,
    0x3142, 0x3144, 0x3146, 0x3148, 0x3150, 0x3152, 0x3154, 0x3156, 0x3162, 0x3170, 0x3210, 0x3211, 0x3212,
    0x3213, 0x3214, 0x3215, 0x3216, 0x3217, 0x3218, 0x3221, 0x3232, 0x3240, 0x3260, 0x3264, 0x3300, 0x3310,
    0x3320, 0x3330, 0x3340, 0x3341, 0x3350, 0x3360, 0x3370, 0x3400, 0x3500, 0x3540, 0x3560, 0x3570, 0x3900,
    0x4023, 0x4050, 0x4210, 0x4310, 0x4330, 0x4350, 0x4410, 0x4430, 0x4510, 0x4530, 0x4610, 0x4D06, 0x4D16,
    0x4D76, 0x4D86, 0x5410, 0x5412, 0x5414, 0x5416, 0x5418, 0x5420, 0x5424, 0x5426, 0x5428, 0x5430, 0x5432,
    0x5434, 0x5440, 0x5441, 0x5442, 0x5443, 0x5444, 0x5445, 0x5510, 0x5520, 0x5522, 0x5524, 0x5526, 0x5530,
    0x5532, 0x5534, 0x5536, 0x5550, 0x5552, 0x5553, 0x5560, 0x5562, 0x5564, 0x5570, 0x5576, 0x5580, 0x5590,
    0x5591, 0x5592, 0x5593, 0x5594, 0x5595, 0x5610, 0x5611, 0x5612, 0x5620, 0x5621, 0x5622, 0x5623, 0x5624,
    0x5710, 0x5720, 0x5910, 0x5920, 0x6038, 0x6039, 0x6112, 0x6114, 0x6210, 0x6310, 0x6320, 0x6322, 0x6330,
    0x6335, 0x6340, 0x6400, 0x6461, 0x6481, 0x6491, 0x6500, 0x6510, 0x6600, 0x6610, 0x6700, 0x6800, 0x6801,
    0x6802, 0x6803, 0x6804, 0x6805, 0x6810, 0x6811, 0x6815, 0x6900};

// Fills the basic field of the list models, where it is not read, because bBasicList returns
// first.
constexpr VersionedMask kNone[] = {{kFromHere, 0, 0}};
constexpr VersionedMask kPairs3To5[] = {{kFromHere, 0, Hide(3, 5)}};
constexpr VersionedMask kPairs1To5[] = {{kFromHere, 0, Hide(1, 5)}};
constexpr VersionedMask kPairs2To5[] = {{kFromHere, 0, Hide(2, 5)}};
constexpr VersionedMask kPairs4To5[] = {{kFromHere, 0, Hide(4, 5)}};
constexpr VersionedMask kPair5[] = {{kFromHere, 0, Hide(5, 5)}};
constexpr VersionedMask k2020Basic[] = {{1, 1, Hide(5, 5)}, {kFromHere, 0, 0}};
// The row sets of these models also change at 1.2, but both sets below 2.0 have three rows, so one
// mask covers them.
constexpr VersionedMask kCompactBasic[] = {{2, 0, Hide(3, 5)}, {kFromHere, 0, Hide(4, 5)}};
// Firmware 4.1 has six rows and hides none, 4.2 has five and hides pair 5, and 5.0 has six again.
constexpr VersionedMask kMicBoostBasic[] = {
    {4, 0, Hide(3, 5)}, {4, 1, Hide(4, 5)}, {4, 2, 0}, {5, 0, Hide(5, 5)}, {kFromHere, 0, 0}};
constexpr VersionedMask kRiderBasic[] = {
    {4, 0, Hide(3, 5)}, {4, 1, Hide(4, 5)}, {4, 2, Hide(5, 5)}, {kFromHere, 0, Hide(4, 5)}};
constexpr VersionedMask k4D20Basic[] = {
    {4, 0, Hide(3, 5)}, {4, 1, Hide(4, 5)}, {4, 2, Hide(5, 5)}, {5, 0, Hide(4, 5)}, {kFromHere, 0, Hide(5, 5)}};

// Each model stands in one row only.
constexpr DisplayRow kDisplayRows[] = {
    {kFirstHeadsets, false, kPairs3To5, Hide(3, 5), Hide(3, 5), Hide(3, 5)},
    {kOnePairModels, false, kPairs1To5, Hide(1, 5), Hide(1, 5), Hide(1, 5)},
    {kRadioModel, false, kPairs2To5, Hide(2, 5), Hide(2, 5), Hide(2, 5)},
    {kModel2020, false, k2020Basic, Hide(3, 5), 0, 0},
    {kModel4040, false, kPairs1To5, 0, 0, 0},
    {kSidetoneModels, false, kPairs1To5, Hide(3, 5), 0, 0},
    {kTwoPairModels, false, kPairs2To5, Hide(3, 5), 0, 0},
    {kFourPairModels, false, kPairs4To5, Hide(3, 5), 0, 0},
    {kFivePairModels, false, kPair5, Hide(3, 5), 0, 0},
    {kCompactHeadsets, false, kCompactBasic, Hide(3, 5), 0, 0},
    {kMicBoostHeadsets, false, kMicBoostBasic, Hide(3, 5), 0, 0},
    {kRiderHeadsets, false, kRiderBasic, Hide(3, 5), 0, 0},
    {kHeadsets4D20, false, k4D20Basic, Hide(3, 5), 0, 0},
    {kListModels6010, true, kNone, Hide(3, 5), Hide(3, 4), 0},
    {kListModels, true, kNone, Hide(3, 5), 0, 0},
};

// Searches row by row; the result points into the constant table, or is null for a model that no
// row lists.
const DisplayRow* FindDisplayRow(int nTarget) {
  for (const DisplayRow& row : kDisplayRows) {
    if (std::find(row.models.begin(), row.models.end(), nTarget) != row.models.end()) return &row;
  }
  return nullptr;
}

}  // namespace

// The mode is set only for the list and for nothing; in the other cases it keeps the default of
// RestoreDisplay and only the mask is filled in.
RestoreDisplay GetRestoreDisplay(int nTarget, int nTabKind, const CDeviceProfile& archived) {
  RestoreDisplay display;
  const DisplayRow* pRow = FindDisplayRow(nTarget);
  if (pRow == nullptr) {
    display.mode = RestoreDisplay::Mode::kNothing;
    // All bits are set as well, so code that looks only at hidden shows no pair either.
    display.hidden.set();
    return display;
  }
  unsigned hidden = 0;
  switch (nTabKind) {
    case kSubPageDeviceSettings:
      // Applies to the Basic tab alone: on their other tabs the list models go through the masks
      // like the rest.
      if (pRow->bBasicList) {
        display.mode = RestoreDisplay::Mode::kList;
        display.hidden.set();
        return display;
      }
      for (const VersionedMask& m : pRow->basic) {
        // Takes the first limit above the archived version and stops, so the entries must stand in
        // rising order. For 0x2020, version 1.0 is below {1, 1} and hides pair 5, while 1.1 goes
        // on to the last entry and hides none.
        if (m.nBelowMajor == kFromHere || archived.CompareVersion(m.nBelowMajor, m.nBelowMinor) < 0) {
          hidden = m.hidden;
          break;
        }
      }
      break;
    case kSubPageSpeedDial: hidden = pRow->speedDial; break;
    case kSubPageFmRadio: hidden = pRow->fmRadio; break;
    // Takes any kind not named above, not just a page without tabs.
    default: hidden = pRow->noTab; break;
  }
  display.hidden = std::bitset<kRestorePairCount>(hidden);
  return display;
}
