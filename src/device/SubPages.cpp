/*
 * Works out which settings sub-pages a model has from one constant table. A lookup finds the row
 * that lists the model, and the row's condition picks one of two digit strings by firmware version
 * or HID variant. Filling turns those digits into the caller's count, kinds and current index;
 * clearing resets the same three values. The static assertions check the table during compilation,
 * and the lookup and fill code relies on them instead of checking again at run time.
 */
#include "device/SubPages.h"

#include <string_view>

#include "device/DeviceProfile.h"
#include "device/ModelList.h"
#include "device/Version.h"

namespace {

enum Condition {
  kAlways,        // kinds
  kAbove,         // alternative kinds when the firmware is above major.minor
  kHidVariant4,   // alternative kinds for HID variant 4
};

// kinds: the sub-page kinds in tab order as digits ("123"); "" = no sub-page.
struct SubPageRow {
  const char* models;
  Condition condition;
  const char* kinds;
  // Used when the condition holds; empty in the kAlways rows, which never read it.
  const char* alternative;
  // The last version that still gets kinds, read for kAbove only. With 4, 2, firmware 4.2 gets
  // kinds and 4.3 gets alternative.
  int major;
  int minor;
};

// Row order does not matter, since no model appears twice. Adjacent literals are joined as they
// stand, so each continued line needs its trailing space: without it "0x5410" and "0x6000" would
// become one token, which reads as -1 and fails the assertion below.
constexpr SubPageRow kRows[] = {
    {"0x4D10 0x4D20 0x4D30 0x4D40 0x4D50 0x5010 0x5020 0x5030 0x5060 0x5061 0x5070 0x5080",
     kAbove, "1", "12", 4, 2},
    {"0x5040 0x5050",
     kAbove, "13", "123", 4, 2},
    {"0x4D05 0x4D35 0x4D55",
     kAbove, "1", "12", 1, 2},
    {"0x4D15 0x4D45 0x4D65",
     kAbove, "13", "123", 1, 2},
    {"0x2020 0x3300 0x3340 0x3341 0x4110 0x4113 0x4120 0x4D06 0x4D75 0x4D76 0x5011 0x5410 "
     "0x6000 0x6020 0x6022 0x6024 0x6036 0x6038 0x6039 0x6110 0x6111 0x6120 0x6121 0x6420 "
     "0x6430 0x6440 0x6450 0x6470 0x6500 0x6510 0x6800 0x6804 0x6810 0x6811 0x6812",
     kAlways, "12", "", 0, 0},
    {"0x4111 0x4112 0x6460 0x6461 0x6480 0x6481 0x6490 0x6491 0x6600 0x6610 0x6700",
     kAlways, "2", "", 0, 0},
    {"0x2030 0x3030 0x3040 0x3060 0x3112 0x3114 0x3116 0x3118 0x3127 0x3130 0x3132 0x3134 "
     "0x3136 0x3140 0x3146 0x3148 0x3154 0x3156 0x3162 0x3170 0x3210 0x3212 0x3213 0x3214 "
     "0x3216 0x3217 0x3218 0x3221 0x3232 0x3240 0x3260 0x3264 0x3310 0x3320 0x3330 0x3900 "
     "0x4310 0x4330 0x4350 0x4410 0x4430 0x4510 0x4530 0x4610 0x4D16 0x4D85 0x4D86 0x5414 "
     "0x5416 0x5420 0x5510 0x5522 0x5524 0x5526 0x5532 0x5536 0x5550 0x5552 0x5553 0x5576 "
     "0x5580 0x5610 0x5611 0x5612 0x5620 0x5621 0x5622 0x5623 0x5710 0x5720 0x5910 0x5920 "
     "0x6010 0x6012 0x6014 0x6016 0x6018 0x6026 0x6028 0x6030 0x6032 0x6034 0x6112 0x6114 "
     "0x6210 0x6400",
     kAlways, "123", "", 0, 0},
    {"0x3032 0x3050 0x3110 0x3211 0x3215 0x3350 0x3360 0x3370 0x4210 0x5412 0x5418 0x5424 "
     "0x5426 0x5428 0x5430 0x5432 0x5434 0x5440 0x5441 0x5442 0x5443 0x5444 0x5445 0x5520 "
     "0x5530 0x5534 0x5570 0x5590 0x5591 0x5592 0x5593 0x5594 0x5595 0x6900",
     kHidVariant4, "123", "12", 0, 0},
    {"0x3070 0x3124 0x3126 0x3128 0x3144 0x3150",
     kHidVariant4, "13", "1", 0, 0},
    {"0x3142 0x5560 0x5562",
     kAlways, "13", "", 0, 0},
    {"0x2010 0x2011 0x2110 0x2120 0x2210 0x2310 0x3010 0x3020 0x3080 0x3152 0x4010 0x4020 "
     "0x4021 0x4030 0x4040 0x5210 0x5624",
     kAlways, "1", "", 0, 0},
    {"0x6801 0x6802 0x6803 0x6805 0x6815",
     kAlways, "", "", 0, 0},
};

// Also fails on a malformed code: it becomes -1, which sorts to the front of the collected codes.
// A model number of -1 therefore matches no row.
static_assert(device_rules::ListedOnce(kRows, [](const SubPageRow& r) { return r.models; }),
              "a model is listed twice in the sub-page table");

// The length limit keeps Fill inside the caller's three entries, and the digit range makes c - '0'
// a valid kind. An empty string passes.
constexpr bool KindsWellFormed(std::string_view kinds) {
  if (kinds.size() > kMaxSubPages) return false;
  for (char c : kinds)
    if (c < '0' + kSubPageDeviceSettings || c > '0' + kSubPageFmRadio) return false;
  return true;
}

// A conditional row must have a non-empty alternative, so a forgotten one cannot silently take
// away a model's sub-pages.
constexpr bool RowsWellFormed() {
  for (const SubPageRow& r : kRows)
    if (!KindsWellFormed(r.kinds) || !KindsWellFormed(r.alternative) ||
        (r.condition != kAlways && *r.alternative == '\0'))
      return false;
  return true;
}
static_assert(RowsWellFormed(), "malformed kinds in the sub-page table");

// The first row listing the model decides. An unlisted model gets "", the same result as a model
// listed with no sub-pages, so callers cannot tell the two apart.
const char* KindsOf(int nModel, int nMajor, int nMinor, int nHidVariant) {
  for (const SubPageRow& r : kRows) {
    if (!device_rules::ListHasModel(r.models, nModel)) continue;
    switch (r.condition) {
      case kAlways:
        return r.kinds;
      case kAbove:
        return CompareVersionPair(nMajor, nMinor, r.major, r.minor) > 0 ? r.alternative : r.kinds;
      case kHidVariant4:
        return nHidVariant == 4 ? r.alternative : r.kinds;
    }
  }
  return "";
}

// Writes just the entries the kinds string covers, unless it is empty, when all three become 0.
// For 0x3070 with HID variant 4 the string is "1": entry 0 becomes 1, the count 1, and entries 1
// and 2 keep their old values. Readers must therefore stop at the count.
void Fill(int nModel, int nMajor, int nMinor, int* pCount, int* pKinds, int* pCurrent, int nHidVariant) {
  const std::string_view kinds = KindsOf(nModel, nMajor, nMinor, nHidVariant);
  if (kinds.empty()) {
    for (int i = 0; i < kMaxSubPages; ++i) pKinds[i] = 0;
  }
  for (std::size_t i = 0; i < kinds.size(); ++i) pKinds[i] = kinds[i] - '0';
  if (pCount != nullptr) *pCount = static_cast<int>(kinds.size());
  if (pCurrent != nullptr) *pCurrent = 0;
}

void Clear(int* pCount, int* pKinds, int* pCurrent) {
  if (pCount != nullptr) *pCount = 0;
  for (int i = 0; i < kMaxSubPages; ++i) pKinds[i] = 0;
  if (pCurrent != nullptr) *pCurrent = 0;
}

}  // namespace

// The array reference fixes the size at three entries, which Fill needs because it receives a bare
// pointer.
void GetSubPages(int nModel, int nMajor, int nMinor, int* pCount, int (&anKinds)[kMaxSubPages],
                 int* pCurrent, int nHidVariant) {
  Fill(nModel, nMajor, nMinor, pCount, anKinds, pCurrent, nHidVariant);
}

void GetSubPages(int nModel, int nMajor, int nMinor, int* pCount,
                 std::array<int, kMaxSubPages>& anKinds, int* pCurrent, int nHidVariant) {
  Fill(nModel, nMajor, nMinor, pCount, anKinds.data(), pCurrent, nHidVariant);
}

void ClearSubPages(int* pCount, int (&anKinds)[kMaxSubPages], int* pCurrent) {
  Clear(pCount, anKinds, pCurrent);
}

void ClearSubPages(int* pCount, std::array<int, kMaxSubPages>& anKinds, int* pCurrent) {
  Clear(pCount, anKinds.data(), pCurrent);
}

int UnreadOnSubPages(int nUnread, int nCount, const int (&anKinds)[kMaxSubPages]) {
  int nShown = 0;
  // Stops at nCount because later entries may be left over from another model; the second bound
  // protects the array from a larger count.
  for (int i = 0; i < nCount && i < kMaxSubPages; ++i) {
    switch (anKinds[i]) {
      case kSubPageDeviceSettings: nShown |= kUnreadConfiguration; break;
      case kSubPageFmRadio: nShown |= kUnreadFmRadio; break;
      case kSubPageSpeedDial: nShown |= kUnreadSpeedDialAll; break;
      default: break;
    }
  }
  // With kinds 1 and 3 and a count of 2, the configuration and FM radio groups stay and the speed
  // dial groups are dropped. A count of 0 gives 0.
  return nUnread & nShown;
}
