// The rules of the device settings page: layouts of the fixed rows, the grid
// models, the place of DEFAULT and CANCEL, the rows' values and what DEFAULT
// keeps of the device.

#include "settings/DeviceSettingRules.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "device/ModelList.h"
#include "device/ProfileHelpers.h"
#include "text/Language.h"

namespace {

using P = CDeviceProfile;

// A firmware band: from from.x (inclusive) up to below below.x; a major of
// -1 leaves that end open.
struct Band {
  int fromMajor = -1;
  int fromMinor = 0;
  int belowMajor = -1;
  int belowMinor = 0;

  // The lower bound is inclusive and the upper one exclusive, so neighbouring bands meet without a
  // gap or an overlap: of Below(1, 2), Between(1, 2, 2, 0) and From(2, 0), firmware 1.2 fits the
  // second one and 2.0 the third.
  bool Holds(const P& device) const {
    if (fromMajor >= 0 && device.CompareVersion(fromMajor, fromMinor) < 0) return false;
    if (belowMajor >= 0 && device.CompareVersion(belowMajor, belowMinor) >= 0) return false;
    return true;
  }
};
// Both majors stay at -1, so neither comparison in Holds runs and each firmware version fits.
constexpr Band kAny{};
constexpr Band Below(int major, int minor) { return {-1, 0, major, minor}; }
constexpr Band From(int major, int minor) { return {major, minor, -1, 0}; }
constexpr Band Between(int fromMajor, int fromMinor, int belowMajor, int belowMinor) {
  return {fromMajor, fromMinor, belowMajor, belowMinor};
}

// One listed row of a layout and its row number.
struct RowAt {
  // The default must be the count: the first real row has the value 0, so a zeroed entry would
  // read as that row. Entries that a layout leaves out take this default.
  LegacyRow row = kLegacyRowCount;  // kLegacyRowCount: unused entry
  float fRow = 0.0f;
};

// One layout of the table: the first row whose models and band match wins.
struct LayoutRow {
  const char* models;
  Band band;
  float fRows;
  int nMargin;
  // Nine places; the longest layout fills eight of them, and the rest stay unused entries that
  // FindLegacyLayout skips.
  std::array<RowAt, 9> rows;
};

constexpr LegacyRow VP = kLegacyVoxPhone;
constexpr LegacyRow VI = kLegacyVoxIntercom;
constexpr LegacyRow EDR = kLegacyEdr;
constexpr LegacyRow EN = kLegacyEdrNote;
constexpr LegacyRow PLC = kLegacyPlc;
constexpr LegacyRow HQ = kLegacyHighQualityA2dp;
constexpr LegacyRow MB = kLegacyMicrophoneBoost;
constexpr LegacyRow ST = kLegacySidetone;
constexpr LegacyRow NS = kLegacyNoiseShield;
constexpr LegacyRow AGC = kLegacyAutoGainControl;
constexpr LegacyRow GAIN = kLegacyTransmitGain;
constexpr LegacyRow TO = kLegacyAudioChannelTimeout;
constexpr LegacyRow NOTE = kLegacyNote;
constexpr float kStay = kRowNotMoved;

constexpr const char* kSixOfFirstSeries = "0x4D05 0x4D15 0x4D35 0x4D45 0x4D55 0x4D65";
// Below firmware 4.1 these fourteen models share their layouts. From 4.2 on they split into the
// three with the boost row, the nine of the other list, and 0x5020 with 0x5070.
constexpr const char* kFourteen =
    "0x4D10 0x4D20 0x4D30 0x4D40 0x4D50 0x5010 0x5020 0x5030 0x5040 0x5050 0x5060 0x5061 0x5070 0x5080";
constexpr const char* kThreeWithBoost = "0x4D10 0x4D30 0x4D40";
constexpr const char* kNineOfSecondSeries = "0x4D20 0x4D50 0x5010 0x5030 0x5040 0x5050 0x5060 0x5061 0x5080";

// A model may stand in several rows as long as their bands do not overlap. 0x4D10 with firmware
// 4.1 passes over the rows below 4.0 and from 4.0 to below 4.1, and takes the 9.5-row layout with
// its note at 8.5. A version that no row covers gives no layout.
constexpr LayoutRow kLayouts[] = {
    {"0x2010 0x2011 0x2110 0x2210 0x2310 0x4010 0x4020 0x4030", kAny, 6, 2,
     {{{VP, 1}, {EDR, 2}, {HQ, 3}, {NOTE, 7}}}},
    {kSixOfFirstSeries, Below(1, 2), 6.5f, 5, {{{VP, 1}, {EDR, 2}, {EN, 3}, {PLC, 4.5f}, {NOTE, 7}}}},
    {kSixOfFirstSeries, Between(1, 2, 2, 0), 6, 2, {{{VP, 1}, {EDR, 2}, {HQ, 3}, {NOTE, 7}}}},
    {kSixOfFirstSeries, From(2, 0), 6, 2, {{{VP, 1}, {EDR, 2}, {HQ, 3}, {ST, 4}, {NOTE, 7}}}},
    {"0x4D85", kAny, 6, 2, {{{VP, 1}, {EDR, 2}, {HQ, 3}, {ST, 4}, {NOTE, 7}}}},
    {"0x4D06 0x4D16 0x4D86", kAny, 6, 2, {{{VP, 1}, {EDR, 2}, {HQ, 3}, {ST, 4}, {NOTE, 7}}}},
    {"0x6000", kAny, 7, 5, {{{VP, 1}, {EDR, 2}, {HQ, 3}, {ST, 4}, {NOTE, 7}}}},
    {"0x2020", Below(1, 1), 7, 5, {{{VP, 1}, {VI, 2}, {EDR, 3}, {HQ, 4}, {ST, 5}, {NOTE, 7}}}},
    {"0x2020", From(1, 1), 7, 5, {{{VP, 1}, {VI, 2}, {EDR, 3}, {HQ, 4}, {ST, 5}, {NS, 6}, {NOTE, 7}}}},
    {"0x4D75 0x5011", kAny, 7, 5, {{{VP, 1}, {VI, 2}, {EDR, 3}, {HQ, 4}, {ST, 5}, {NOTE, 7}}}},
    {"0x4D76", kAny, 7, 2, {{{VP, 1}, {VI, 2}, {EDR, 3}, {HQ, 4}, {ST, 5}, {NOTE, 7}}}},
    {"0x2120 0x4021", kAny, 6, 2, {{{VP, 1}, {NOTE, 7}}}},
    {"0x6430", kAny, 6, 2, {{{VP, 1}, {NOTE, kStay}}}},
    {"0x6420 0x6440 0x6450 0x6460 0x6470 0x6480 0x6490", kAny, 6, 2, {{{VP, 1}, {EDR, 2}, {NOTE, kStay}}}},
    {"0x4040", kAny, 7, 5, {{{ST, 1}, {NOTE, 7}}}},
    {"0x4D21", kAny, 7, 5, {{{ST, 1}, {NOTE, 6}}}},
    {"0x4110 0x4111 0x4112 0x4113", kAny, 7, 5, {{{EDR, 1}, {HQ, 2}, {NOTE, 7}}}},
    {"0x4120", kAny, 7, 5, {{{EDR, 1}, {HQ, 2}, {ST, 3}, {NS, 4}, {AGC, 5}, {NOTE, 7}}}},
    {"0x6110 0x6111 0x6120 0x6121", kAny, 7, 5, {{{EDR, 1}, {HQ, 2}, {ST, 3}, {NS, 4}, {NOTE, 5}}}},
    // The gain and time-out rows keep their places.
    {"0x5210", kAny, 4, 5, {{{GAIN, kStay}, {TO, kStay}, {NOTE, 7}}}},
    {kFourteen, Below(4, 0), 6.5f, 5, {{{VP, 1}, {VI, 2}, {EDR, 3}, {EN, 4}, {NOTE, 7}}}},
    {kFourteen, Between(4, 0, 4, 1), 7.5f, 5, {{{VP, 1}, {VI, 2}, {EDR, 3}, {EN, 4}, {PLC, 5.5f}, {NOTE, 7}}}},
    {kThreeWithBoost, Between(4, 1, 4, 2), 9.5f, 2,
     {{{VP, 1}, {VI, 2}, {EDR, 3}, {EN, 4}, {PLC, 5.5f}, {HQ, 6.5f}, {MB, 7.5f}, {NOTE, 8.5f}}}},
    {"0x4D20 0x4D50 0x5010 0x5020 0x5030 0x5040 0x5050 0x5060 0x5061 0x5070 0x5080", Between(4, 1, 4, 2), 8.5f, 2,
     {{{VP, 1}, {VI, 2}, {EDR, 3}, {EN, 4}, {PLC, 5.5f}, {HQ, 6.5f}, {NOTE, 7.5f}}}},
    {kThreeWithBoost, Between(4, 2, 5, 0), 8, 5, {{{VP, 1}, {VI, 2}, {EDR, 3}, {HQ, 4}, {MB, 5}, {NOTE, 7}}}},
    {kThreeWithBoost, From(5, 0), 8, 5, {{{VP, 1}, {VI, 2}, {EDR, 3}, {HQ, 4}, {ST, 5}, {MB, 6}, {NOTE, 7}}}},
    {kNineOfSecondSeries, Between(4, 2, 5, 0), 7, 5, {{{VP, 1}, {VI, 2}, {EDR, 3}, {HQ, 4}, {NOTE, 7}}}},
    {"0x5020 0x5070", From(4, 2), 7, 5, {{{VP, 1}, {VI, 2}, {EDR, 3}, {HQ, 4}, {NOTE, 7}}}},
    {kNineOfSecondSeries, From(5, 0), 7, 5, {{{VP, 1}, {VI, 2}, {EDR, 3}, {HQ, 4}, {ST, 5}, {NOTE, 7}}}},
};

constexpr const char* kGridModels =
    "0x2030 0x3030 0x3032 0x3040 0x3050 0x3052 0x3060 0x3070 0x3072 0x3080 0x3082 0x3085 0x3110 0x3112 "
    "0x3114 0x3116 0x3118 0x3124 0x3126 0x3127 0x3128 0x3130 0x3132 0x3134 0x3136 0x3140 0x3142 0x3144 "
    "0x3146 0x3148 0x3150 0x3152 0x3154 0x3156 0x3162 0x3170 0x3210 0x3211 0x3212 0x3213 0x3214 0x3215 "
    "0x3216 0x3217 0x3218 0x3221 0x3232 0x3240 0x3260 0x3264 0x3300 0x3310 0x3320 0x3330 0x3340 0x3341 "
    "0x3350 0x3360 0x3370 0x3400 0x3500 0x3540 0x3560 0x3570 0x3900 0x4023 0x4050 0x4210 0x4310 0x4330 "
    "0x4350 0x4410 0x4430 0x4510 0x4530 0x4610 0x5410 0x5412 0x5414 0x5416 0x5418 0x5420 0x5424 0x5426 "
    "0x5428 0x5430 0x5432 0x5434 0x5440 0x5441 0x5442 0x5443 0x5444 0x5445 0x5510 0x5520 0x5522 0x5524 "
    "0x5526 0x5530 0x5532 0x5534 0x5536 0x5550 0x5552 0x5553 0x5560 0x5562 0x5564 0x5570 0x5576 0x5580 "
    "0x5590 0x5591 0x5592 0x5593 0x5594 0x5595 0x5610 0x5611 0x5612 0x5620 0x5621 0x5622 0x5623 0x5624 "
    "0x5710 0x5720 0x5910 0x5920 0x6010 0x6012 0x6014 0x6016 0x6018 0x6020 0x6022 0x6024 0x6026 0x6028 "
    "0x6030 0x6032 0x6034 0x6036 0x6038 0x6039 0x6112 0x6114 0x6210 0x6310 0x6320 0x6322 0x6330 0x6335 "
    "0x6340 0x6400 0x6461 0x6481 0x6491 0x6500 0x6510 0x6600 0x6610 0x6700 0x6800 0x6801 0x6802 0x6803 "
    "0x6804 0x6805 0x6810 0x6811 0x6812 0x6815 0x6900";

// Grid models whose DEFAULT and CANCEL stand in row 0 of 7 rows (margin 5)
// and of 6 rows (margin 2). Model 0x4210 is in the first list but passes
// fewer rows on older firmware (GridButtonPlacement).
constexpr const char* kGridButtonsSevenRows =
    "0x3030 0x3032 0x3040 0x3050 0x3060 0x3070 0x3080 0x3110 0x3112 0x3114 0x3116 0x3118 0x3124 0x3126 "
    "0x3127 0x3128 0x3130 0x3132 0x3134 0x3136 0x3140 0x3142 0x3144 0x3146 0x3148 0x3152 0x3154 0x3156 "
    "0x3162 0x3170 0x3210 0x3211 0x3212 0x3213 0x3214 0x3215 0x3216 0x3217 0x3218 0x3221 0x3232 0x3240 "
    "0x3260 0x3264 0x3300 0x3310 0x3320 0x3330 0x3900 0x4210 0x5424 0x5426 0x5428 0x5430 0x5432 0x5434 "
    "0x5510 0x5520 0x5522 0x5524 0x5526 0x5530 0x5532 0x5534 0x5536 0x5550 0x5570 0x5576 0x5580 0x5610 "
    "0x5611 0x5612 0x5620 0x5621 0x5622 0x5623 0x5624 0x5710 0x5720 0x5910 0x5920 0x6010 0x6012 0x6014 "
    "0x6016 0x6018 0x6020 0x6022 0x6024 0x6026 0x6028 0x6030 0x6032 0x6034 0x6036 0x6112 0x6114 0x6210 "
    "0x6310 0x6320 0x6330 0x6335 0x6340 0x6400";
constexpr const char* kGridButtonsSixRows =
    "0x3052 0x3072 0x3082 0x3085 0x3340 0x3341 0x3350 0x3360 0x3370 0x3400 0x4023 0x5440 0x5441 0x5442 "
    "0x5443 0x5444 0x5445 0x5590 0x5591 0x5592 0x5593 0x5594 0x5595 0x6038 0x6039 0x6322 0x6461 0x6481 "
    "0x6491 0x6600 0x6610 0x6700 0x6900";

constexpr const char* kWordZeroModels = "0x4D06 0x4D16 0x4D76 0x4D86";

// Number of model codes in a list.
constexpr int CountModels(std::string_view list) {
  int n = 0;
  device_rules::ForEachModel(list, [&](int) { ++n; });
  return n;
}

// Every code of list is in within.
constexpr bool AllListed(std::string_view list, std::string_view within) {
  // An empty list counts as contained. After the first code that is not found, the short circuit
  // leaves out the further look-ups and the result stays false.
  bool all = true;
  device_rules::ForEachModel(list, [&](int code) { all = all && device_rules::ListHasModel(within, code); });
  return all;
}

// The distinct model codes of the layout table.
constexpr int CountLayoutModels() {
  std::vector<int> codes;
  for (const LayoutRow& row : kLayouts) device_rules::ForEachModel(row.models, [&](int code) { codes.push_back(code); });
  // std::unique drops only equal neighbours, so the codes must be sorted first. Models that stand
  // in several firmware bands, such as 0x4D05 with three, are then counted once.
  std::sort(codes.begin(), codes.end());
  return static_cast<int>(std::unique(codes.begin(), codes.end()) - codes.begin());
}

constexpr bool NoLayoutModelInGrid() {
  bool none = true;
  for (const LayoutRow& row : kLayouts) {
    device_rules::ForEachModel(row.models, [&](int code) {
      // A negative code fails the check too, along with a code that is also in the grid list.
      none = none && code >= 0 && !device_rules::ListHasModel(kGridModels, code);
    });
  }
  return none;
}

// Adding or removing a model changes this number and must be done on purpose; a mistyped code that
// doubles another one shows up here as a lower count.
static_assert(CountLayoutModels() == 59, "the models with fixed rows");
static_assert(CountModels(kGridModels) == 175, "the grid models");
static_assert(device_rules::ListedOnce(std::array{kGridModels}, [](const char* list) { return list; }),
              "a grid model is listed twice");
static_assert(NoLayoutModelInGrid(), "a model has both fixed rows and the grid");
static_assert(AllListed(kGridButtonsSevenRows, kGridModels) && AllListed(kGridButtonsSixRows, kGridModels),
              "DEFAULT and CANCEL are placed for grid models only");
static_assert(device_rules::ListedOnce(std::array{kGridButtonsSevenRows, kGridButtonsSixRows},
                                       [](const char* list) { return list; }),
              "a grid model has two places for DEFAULT and CANCEL");

// --- DEFAULT ---

void CopyWord(P& d, const P& device, int n) { d.m_nBasicSetting[n] = device.m_nBasicSetting[n]; }
void SetBit(P& d, int n, int bit) { d.m_nBasicSetting[n] |= 1 << bit; }
void ClearBit(P& d, int n, int bit) { d.m_nBasicSetting[n] &= ~(1 << bit); }

// The adjustments several rows share. Word 3 of the 0x31xx to 0x33xx
// headsets: the device's word with the equaliser off and bit 10 set.
void KeepWord3EqualizerOff(const P& device, P& d) {
  // The copy has to come first: it would overwrite the equaliser and bit 10 if it ran after them.
  CopyWord(d, device, 3);
  d.SetAudioEqualizer(0);
  SetBit(d, 3, 10);
}
// Word 1 of the models with the third equaliser: the device's word with the
// equaliser off.
void KeepWord1EqualizerOff(const P& device, P& d) {
  CopyWord(d, device, 1);
  d.SetAudioEqualizer3(0);
}

// One row of the DEFAULT table: what the defaults copy keeps of the device
// for the models of the row (the first matching row applies).
struct DefaultRow {
  const char* models;
  // A plain function pointer; the lambdas of the table capture nothing and convert to it, which
  // lets the table be constexpr.
  void (*adjust)(int nTarget, const P& device, P& d);
};

// A model missing here keeps the defaults as they are. The ListedOnce assertion below the table
// keeps a model out of two rows, so the order of the rows decides nothing.
constexpr DefaultRow kDefaultRows[] = {
    {"0x3110 0x3116 0x3118 0x3124 0x3126 0x3128 0x3130 0x3136 0x3140 0x3142 0x3144 0x3146 0x3152",
     [](int nTarget, const P& device, P& d) {
       CopyWord(d, device, 3);
       // For 0x3110 this depends on the firmware: 3.0 keeps the device's second equaliser, 3.1 and
       // later switch it off.
       if (nTarget == 0x3110 && device.CompareVersion(3, 1) >= 0) d.SetAudioEqualizer2(0);
       if (nTarget == 0x3146) {
         d.SetAudioEqualizer2(0);
         ClearBit(d, 3, 10);
       }
     }},
    {"0x3112 0x3114",
     [](int, const P& device, P& d) {
       // Below firmware 3.0 nothing is taken from the device and word 3 keeps its default value.
       if (device.CompareVersion(3, 0) < 0) return;
       CopyWord(d, device, 3);
       d.SetAudioEqualizer2(0);
       ClearBit(d, 3, 10);
     }},
    {"0x3170 0x3310 0x3320 0x3330", [](int, const P& device, P& d) { KeepWord3EqualizerOff(device, d); }},
    {"0x3132 0x3134 0x3210 0x3211 0x3212 0x3214 0x3216 0x3217 0x3218 0x3221 0x3232 0x3260 0x3264",
     [](int nTarget, const P& device, P& d) {
       CopyWord(d, device, 4);
       KeepWord3EqualizerOff(device, d);
       // The four models named here stop after the two copied words; the others of the row also
       // change bit 10 of word 0 and bit 8 of word 4. The latter needs the copy of word 4 above to
       // be done already.
       if (!device_rules::ListHasModel("0x3211 0x3214 0x3217 0x3260", nTarget)) {
         ClearBit(d, 0, 10);
         SetBit(d, 4, 8);
       }
     }},
    {"0x3215",
     [](int, const P& device, P& d) {
       CopyWord(d, device, 4);
       KeepWord3EqualizerOff(device, d);
       d.SetSpeakers3(0);
     }},
    {"0x3148 0x3154 0x3156 0x3162 0x3213 0x3240 0x3900",
     [](int nTarget, const P& device, P& d) {
       KeepWord3EqualizerOff(device, d);
       if (nTarget == 0x3148 || nTarget == 0x3154) ClearBit(d, 0, 10);
     }},
    {"0x5552 0x5553",
     [](int, const P& device, P& d) {
       KeepWord1EqualizerOff(device, d);
       SetBit(d, 0, 13);
     }},
    {"0x3052 0x3072 0x3082 0x3085 0x3300 0x3350 0x3360 0x3370 0x4023 0x5440 0x5441 0x5442 0x5443 0x5444 "
     "0x5445 0x5534 0x5590 0x5591 0x5592 0x5593 0x5594 0x5595 0x6038 0x6039 0x6322 0x6900",
     [](int nTarget, const P& device, P& d) {
       KeepWord1EqualizerOff(device, d);
       d.SetBasicWord1Bit11(1);
       d.SetBasicWord1Bit10(0);
       if (nTarget == 0x6038 || nTarget == 0x6039) {
         // These two models also keep word 0 of the device, with bit 8 cleared after the copy.
         CopyWord(d, device, 0);
         ClearBit(d, 0, 8);
         d.m_nSidetone = 0;
         d.m_nVoxSensitivity[0] = 2;
       }
     }},
    {"0x3340 0x3341 0x3400",
     [](int, const P& device, P& d) {
       KeepWord1EqualizerOff(device, d);
       ClearBit(d, 1, 12);
     }},
    {"0x5570 0x5580", [](int, const P& device, P& d) { KeepWord1EqualizerOff(device, d); }},
    {"0x3070 0x3080 0x3150 0x4050 0x5564 0x6310 0x6320 0x6330 0x6335 0x6340",
     [](int, const P& device, P& d) { CopyWord(d, device, 1); }},
    // The word-0 models: VOX Phone and high-quality A2DP on, EDR on,
    // sidetone off (and for 0x4D76 VOX Intercom off).
    {"0x4D06 0x4D16 0x4D76 0x4D86",
     [](int nTarget, const P& device, P& d) {
       CopyWord(d, device, 0);
       CopyWord(d, device, 1);
       // The bits follow WordZeroBitOf: 0 and 5 set mean Enable, 2 cleared means EDR on because
       // that bit is stored inverted, and 8 cleared means sidetone off.
       SetBit(d, 0, 0);
       ClearBit(d, 0, 2);
       SetBit(d, 0, 5);
       ClearBit(d, 0, 8);
       if (nTarget == 0x4D76) ClearBit(d, 0, 1);
     }},
    {"0x4210", [](int, const P& device, P& d) { CopyWord(d, device, 4); }},
    {"0x6800 0x6801 0x6802 0x6803 0x6804 0x6805 0x6810 0x6811 0x6812 0x6815",
     [](int, const P& device, P& d) { CopyWord(d, device, 2); }},
};

static_assert(device_rules::ListedOnce(kDefaultRows, [](const DefaultRow& r) { return r.models; }),
              "a model is listed twice in the DEFAULT table");

}  // namespace

// ---------------------------------------------------------------------------
// Layouts

std::optional<LegacyLayout> FindLegacyLayout(int nTarget, const CDeviceProfile& device) {
  for (const LayoutRow& row : kLayouts) {
    // Model and firmware must both match; a row with the right model but another band is passed
    // over and the search goes on.
    if (!device_rules::ListHasModel(row.models, nTarget) || !row.band.Holds(device)) continue;
    LegacyLayout layout;
    layout.fRows = row.fRows;
    layout.nMargin = row.nMargin;
    // Rows that the layout does not name must read as hidden. Zero would not do, since it would
    // count as a listed row standing in row 0.
    layout.fRowOf.fill(kRowNotListed);
    for (const RowAt& at : row.rows) {
      // An unused entry carries the count as its row, which as an index would lie one past the end
      // of fRowOf.
      if (at.row != kLegacyRowCount) layout.fRowOf[at.row] = at.fRow;
    }
    return layout;
  }
  return std::nullopt;
}

bool IsSettingsGridModel(int nTarget) { return device_rules::ListHasModel(kGridModels, nTarget); }

std::optional<RowPlacement> GridButtonPlacement(int nTarget, const CDeviceProfile& device) {
  if (device_rules::ListHasModel(kGridButtonsSevenRows, nTarget)) {
    // The lower version is tested first: 0x4210 gets 4 rows below 1.1, 6 rows with 1.1 and 7 rows
    // from 1.2 on. In the other order, firmware 1.0 would take the 6 rows.
    if (nTarget == 0x4210 && device.CompareVersion(1, 1) < 0) return RowPlacement{4, 5};
    if (nTarget == 0x4210 && device.CompareVersion(1, 2) < 0) return RowPlacement{6, 5};
    return RowPlacement{7, 5};
  }
  if (device_rules::ListHasModel(kGridButtonsSixRows, nTarget)) return RowPlacement{6, 2};
  return std::nullopt;
}

// With a page of 410 pixels, 7 rows and a margin of 5, the height is divided by 8: (410 - 10) / 8
// = 50 per row. A control 20 high in row 2 has 30 to spare and stands at 5 + 100 + 15 = 120.
int PlaceInRowTop(int nPageHeight, float fRows, int nMargin, float fRow, int nHeight) {
  const float rows = fRows < 8.0f ? 8.0f : fRows;
  const float rowHeight = static_cast<float>(nPageHeight - 2 * nMargin) / rows;
  const float slack = std::max(0.0f, rowHeight - static_cast<float>(nHeight));
  // The sum is cut to whole pixels only here, so fractional row heights do not add up to a growing
  // error in lower rows.
  return static_cast<int>(static_cast<float>(nMargin) + rowHeight * fRow + slack / 2.0f);
}

// ---------------------------------------------------------------------------
// Rows and the edited profile

bool IsWordZeroModel(int nTarget) { return device_rules::ListHasModel(kWordZeroModels, nTarget); }

namespace {

// The bit of word 0 that a row of the word-0 models uses, and whether a set
// bit means Enable; bit -1: the row keeps its profile member.
struct WordZeroBit {
  int bit = -1;
  bool bSetIsEnable = true;
};

// Decides for both reading and storing where a row's value lives, so IsLegacyEnableOn and
// StoreLegacyChoice agree. Rows without a bit fall back to MemberOf.
WordZeroBit WordZeroBitOf(LegacyRow row, int nTarget) {
  if (!IsWordZeroModel(nTarget)) return {};
  switch (row) {
    case kLegacyVoxPhone: return {0, true};
    case kLegacyVoxIntercom: return nTarget == 0x4D76 ? WordZeroBit{1, true} : WordZeroBit{};
    case kLegacyEdr: return {2, false};
    case kLegacyHighQualityA2dp: return {5, true};
    case kLegacySidetone: return {8, true};
    default: return {};
  }
}

// The profile member of a two-button row and whether a stored 0 means Enable
// (EDR, noise shield and gain control store the switched-off state).
struct RowMember {
  int P::*member = nullptr;
  bool bZeroIsEnable = false;
};

// The gain, time-out and note rows have no two-button value and give a null member, which both
// callers test before using it.
RowMember MemberOf(LegacyRow row) {
  switch (row) {
    case kLegacyVoxPhone: return {&P::m_nHandsfreeVox, false};
    case kLegacyVoxIntercom: return {&P::m_nIntercomVox, false};
    case kLegacyEdr: return {&P::m_nEdrOff, true};
    case kLegacyPlc: return {&P::m_nPlc, false};
    case kLegacyHighQualityA2dp: return {&P::m_nBitpoolRate, false};
    case kLegacyMicrophoneBoost: return {&P::m_nMicrophoneBoost, false};
    case kLegacySidetone: return {&P::m_nSidetone, false};
    case kLegacyNoiseShield: return {&P::m_nIntercomNoiseShield, true};
    case kLegacyAutoGainControl: return {&P::m_nAutoGainControl, true};
    default: return {};
  }
}

}  // namespace

bool IsLegacyEnableOn(LegacyRow row, int nTarget, const CDeviceProfile& edited) {
  const WordZeroBit w = WordZeroBitOf(row, nTarget);
  if (w.bit >= 0) {
    // Shifting binds tighter than the bit test. With word 0 equal to 0x0005, bit 2 is set; for EDR
    // a set bit means Disable, so the comparison below gives false.
    const bool bSet = ((edited.m_nBasicSetting[0] & 0xFFFF) >> w.bit & 1) != 0;
    return bSet == w.bSetIsEnable;
  }
  const RowMember m = MemberOf(row);
  if (m.member == nullptr) return false;
  return m.bZeroIsEnable ? edited.*m.member == 0 : edited.*m.member != 0;
}

void StoreLegacyChoice(LegacyRow row, bool bEnable, int nTarget, CDeviceProfile& edited) {
  const WordZeroBit w = WordZeroBitOf(row, nTarget);
  if (w.bit >= 0) {
    // Enable sets a normal bit and clears an inverted one: enabling EDR compares true with false
    // and goes to the else branch. The other bits of the word stay as they are.
    if (bEnable == w.bSetIsEnable) {
      edited.m_nBasicSetting[0] |= 1 << w.bit;
    } else {
      edited.m_nBasicSetting[0] &= ~(1 << w.bit);
    }
    // The profile member of the row is left untouched for these models, as IsLegacyEnableOn does
    // not read it either.
    return;
  }
  const RowMember m = MemberOf(row);
  if (m.member == nullptr) return;
  // Enabling EDR gives true != true, so 0 is stored; enabling sidetone gives true != false, so 1.
  edited.*m.member = (bEnable != m.bZeroIsEnable) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// DEFAULT and CANCEL

void MakeDeviceSettingDefaults(CDeviceProfile* pDefaults, const CDeviceProfile& device) {
  MakeBasicDefaults(pDefaults, &device);
}

void AdjustDefaultsToDevice(int nTarget, const CDeviceProfile& device, CDeviceProfile& defaults) {
  for (const DefaultRow& row : kDefaultRows) {
    if (!device_rules::ListHasModel(row.models, nTarget)) continue;
    row.adjust(nTarget, device, defaults);
    // Leaves the loop, not the function: the channel of 0x3128 below still has to be set after its
    // table row.
    break;
  }
  if (nTarget == 0x3128) defaults.SetChannelSetting(1);
}

void ApplyDefaultButton(int nTarget, const CDeviceProfile& device, CDeviceProfile& defaults, CDeviceProfile& edited) {
  // Changes the page's defaults copy itself, not a temporary one. It must run before the copy
  // below, or edited would miss the words kept from the device.
  AdjustDefaultsToDevice(nTarget, device, defaults);
  edited.CopyFrom(defaults, false);
}

void ApplyCancelButton(const CDeviceProfile& device, CDeviceProfile& edited) { edited.CopyFrom(device, false); }

// ---------------------------------------------------------------------------
// What the page shows

SettingsPageView ComputeSettingsPageView(int nTarget, const CDeviceProfile& device, bool bRefused) {
  SettingsPageView view;
  if (bRefused) {
    // Only the buttons go grey; what is shown stays shown.
    view.bSetVisibility = false;
    view.bRowsEnabled = false;
    view.bNoteButtonEnabled = false;
    view.bGridEnabled = false;
    return view;
  }
  if (const std::optional<LegacyLayout> layout = FindLegacyLayout(nTarget, device)) {
    for (int r = 0; r < kLegacyRowCount; ++r) view.bRowShown[r] = layout->Lists(static_cast<LegacyRow>(r));
    view.bRowsEnabled = true;
    view.bNoteButtonEnabled = view.bRowShown[kLegacyNote];
    // A model with fixed rows never reaches the grid part; an assertion above keeps the two groups
    // of models apart.
    return view;
  }
  if (IsSettingsGridModel(nTarget)) {
    view.bGridShown = view.bGridEnabled = true;
    view.bSetGridWidths = true;
  }
  // For a model in neither group the view keeps its initial values: visibility is applied, and
  // with it the rows and the grid are hidden and disabled.
  return view;
}

std::array<int, 3> SettingsGridColumnWidths(int nTarget, int nLanguage) {
  // Both sets add up to 510 pixels; the Russian one moves 30 from the second column to the third,
  // for this model alone.
  if (nTarget == 0x5510 && UiLanguageIndex(nLanguage) == LANG_RUSSIAN) return {30, 280, 200};
  return {30, 310, 170};
}
