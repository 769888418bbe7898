// Per-model defaults: the features, configuration words and FM block a
// device has after a factory reset, by model and firmware version.

#include <array>
#include <string_view>

#include "device/DeviceProfile.h"
#include "device/ModelList.h"

namespace {

using P = CDeviceProfile;
using std::string_view;

// One row of the defaults table, written as the rule reads:
//   models    model codes; "" continues the models of the row above with
//             another firmware band
//   firmware  "any", "below 4.0", "4.0 to below 4.1", "5.0 or later"; a
//             three-number version ("below 1.0.3", "1.0.3 or later, ...")
//             tests the profile's own full version against that numbered
//             update before the major.minor band is looked at
//   set       members and words set, "HF 1, IC 0; W2 0xED21; V0 3"
//   fm        "FM region r, RDS d" (whole FM block reset), "FM6 region r,
//             RDS d" (the same, first six presets only), "presets 0, RDS d"
//             (presets and RDS only), "" (FM block unchanged)
// A model is listed once; models listed nowhere (0x3350, 0x3360, 0x3370 among
// them) only get the cleared words and empty speed-dial numbers.
struct DefaultsRow {
  // Space-separated codes in one string, searched by ListHasModel. An empty list takes the models
  // of the nearest row above that has any, so continuation rows have to stay directly below their
  // head row; a row with models put in between would take them over. A list split over two
  // literals needs the space at the end of the first, or two codes would run together.
  const char* models;
  const char* firmware;
  const char* set;
  const char* fm;
};

// ApplyModelDefaults takes the first row that fits and stops there, so rows don't add up. Model
// 0x4D10 on 4.1 gets PLC, BP and MB from the "4.1 to below 4.2" row; on 4.2 the next row says
// nothing about PLC, which then keeps the value it had in the profile.
constexpr DefaultsRow kDefaultsRows[] = {
    {"0x2010 0x2011 0x2110 0x2210 0x2310 0x4010 0x4020 0x4030",
     "any", "HF 1, EDR 0, BP 1", ""},
    {"0x2020",
     "below 1.1", "HF 1, IC 0, EDR 0, BP 1, ST 0", ""},
    {"",
     "1.1 or later", "HF 1, IC 0, EDR 0, BP 1, ST 0, INS 0", ""},
    {"0x2030 0x4310 0x4330 0x4350 0x4410 0x4430 0x4510 0x4530 0x4610",
     "any", "W0 5, W1 3, W2 0xED21, W3 2", "FM region 0, RDS 0"},
    {"0x2120 0x4021 0x6430",
     "any", "HF 1", ""},
    {"0x3030 0x3032 0x3040 0x3050 0x3060",
     "any", "VP 0, INS 0, FSG 1", "FM region 0, RDS 0"},
    {"0x3052 0x3072 0x3082 0x3340 0x3341 0x4023 0x6322",
     "any", "HF 1, IC 0, VP 0, ST 0, INS 0, HDI 1, FSG 1, HDV 1, ASP 0, BA 0", ""},
    {"0x3070",
     "any", "VP 0, ST 0, FSG 1", "FM region 0, RDS 0"},
    {"0x3080",
     "any", "VP 0, ST 0", "FM region 0, RDS 0"},
    {"0x3085 0x5440 0x5441 0x5442 0x5443 0x5444 0x5445 0x5534 0x5590 0x5591 0x5592 0x5593 "
     "0x5594 0x5595 0x6900",
     "any", "HF 1, IC 0, VP 0, ST 0, INS 0, HDI 1, FSG 1, HDV 1, ASP 0, BA 0", "FM region 0, RDS 0"},
    {"0x3110",
     "any", "W0 0x1C21, W1 0x583", "FM region 0, RDS 0"},
    {"0x3112 0x3114",
     "any", "W0 0x1C21, W1 0x583, W2 0x66", "FM region 0, RDS 0"},
    {"0x3116 0x3118 0x3124 0x3126 0x3127 0x3128 0x3130 0x3136 0x3144 0x3146 0x3152 0x3170 "
     "0x3310 0x3320 0x3330",
     "any", "W0 0x1C21, W1 0x583", "FM region 0, RDS 0"},
    {"0x3132 0x3134 0x3148 0x3154 0x3156 0x3162 0x3210 0x3211 0x3212 0x3213 0x3214 0x3215 "
     "0x3216 0x3217 0x3218 0x3221 0x3232 0x3240 0x3260 0x3264 0x3900",
     "any", "W0 0x1C21, W1 0x583, W4 0x111", "FM region 0, RDS 0"},
    {"0x3140",
     "any", "W0 0x1821, W1 0x583", "FM region 0, RDS 0"},
    {"0x3142",
     "any", "W0 0x1D21, W1 0x183", "FM region 0, RDS 0"},
    {"0x3150",
     "any", "W0 0x1C21", "FM region 0, RDS 0"},
    {"0x3300",
     "any", "HF 1, IC 0, VP 0, ST 0, INS 0, HDI 1, HDV 1, ASP 0, BA 0", "presets 0, RDS 0"},
    {"0x3400",
     "any", "HF 1, VP 0, ST 0, AB 1, HDI 1, FSG 1, HDV 1", ""},
    {"0x3500",
     "below 2.2", "", ""},
    {"",
     "2.2 or later", "W0 1", ""},
    {"0x3540 0x3570",
     "any", "W0 1", ""},
    {"0x3560",
     "any", "W0 1, W1 0xA", ""},
    {"0x4040",
     "any", "HF 1, IC 0, EDR 0, BP 1, ST 0, INS 0", ""},
    {"0x4050 0x4D16 0x4D86 0x5564",
     "any", "", "FM region 0, RDS 0"},
    {"0x4110 0x4111 0x4112 0x4113",
     "any", "HF 1, IC 0, EDR 0, BP 1", ""},
    {"0x4120",
     "any", "HF 1, IC 0, EDR 0, BP 1, ST 0, INS 0, AGC 0", ""},
    {"0x4210",
     "below 1.1", "W0 5, W1 3, W2 0xEC00", "FM region 0, RDS 0"},
    {"",
     "1.1 to below 1.2", "W0 5, W1 3, W2 0xEC00, W3 3", "FM region 1, RDS 0"},
    {"",
     "1.2 to below 1.5", "W0 5, W1 3, W2 0xED80, W3 3", "FM region 1, RDS 0"},
    {"",
     "1.5 to below 1.6", "W0 5, W1 3, W2 0xEDA0, W3 3", "FM region 1, RDS 0"},
    {"",
     "1.6 or later", "W0 5, W1 3, W2 0xED20, W3 2", "FM region 1, RDS 0"},
    {"0x4D05 0x4D35 0x4D55",
     "below 1.2", "HF 1, EDR 0, PLC 1", ""},
    {"",
     "1.2 to below 2.0", "HF 1, EDR 0, BP 1", ""},
    {"",
     "2.0 or later", "HF 1, EDR 0, BP 1, ST 0", ""},
    {"0x4D10 0x4D30 0x4D40",
     "below 4.0", "HF 0, IC 0, EDR 0", ""},
    {"",
     "4.0 to below 4.1", "HF 1, IC 0, EDR 0, PLC 1", ""},
    {"",
     "4.1 to below 4.2", "HF 1, IC 0, EDR 0, PLC 1, BP 1, MB 1", ""},
    {"",
     "4.2 to below 5.0", "HF 1, IC 0, EDR 0, BP 1, MB 1", ""},
    {"",
     "5.0 or later", "HF 1, IC 0, EDR 0, BP 1, MB 1, ST 0", ""},
    {"0x4D15 0x4D45 0x4D65",
     "below 1.2", "HF 1, EDR 0, PLC 1", "FM region 0, RDS 0"},
    {"",
     "1.2 to below 2.0", "HF 1, EDR 0, BP 1", "FM region 0, RDS 0"},
    {"",
     "2.0 or later", "HF 1, EDR 0, BP 1, ST 0", "FM region 0, RDS 0"},
    {"0x4D20 0x4D50 0x5010 0x5020 0x5030 0x5060 0x5061 0x5070 0x5080",
     "below 4.0", "HF 0, IC 0, EDR 0", ""},
    {"",
     "4.0 to below 4.1", "HF 1, IC 0, EDR 0, PLC 1", ""},
    {"",
     "4.1 to below 4.2", "HF 1, IC 0, EDR 0, PLC 1, BP 1", ""},
    {"",
     "4.2 to below 5.0", "HF 1, IC 0, EDR 0, BP 1", ""},
    {"",
     "5.0 or later", "HF 1, IC 0, EDR 0, BP 1, ST 0", ""},
    {"0x4D21",
     "any", "ST 1", ""},
    {"0x4D75 0x5011",
     "any", "HF 1, IC 0, EDR 0, BP 1, ST 0", ""},
    {"0x4D85",
     "any", "HF 1, EDR 0, BP 1, ST 0", "FM region 0, RDS 0"},
    {"0x5040 0x5050",
     "below 4.0", "HF 0, IC 0, EDR 0", "FM region 0, RDS 0"},
    {"",
     "4.0 to below 4.1", "HF 1, IC 0, EDR 0, PLC 1", "FM region 0, RDS 0"},
    {"",
     "4.1 to below 4.2", "HF 1, IC 0, EDR 0, PLC 1, BP 1", "FM region 0, RDS 0"},
    {"",
     "4.2 to below 5.0", "HF 1, IC 0, EDR 0, BP 1", "FM region 0, RDS 0"},
    {"",
     "5.0 or later", "HF 1, IC 0, EDR 0, BP 1, ST 0", "FM region 0, RDS 0"},
    {"0x5210",
     "any", "Gain 15, Timeout 5", ""},
    {"0x5410",
     "below 1.1", "HF 1, VP 0, ST 0, AB 1, BA 0; V0 3; S0 0, S1 0", ""},
    {"",
     "1.1 to below 2.0", "HF 1, VP 0, ST 0, AB 1, HDV 0, BA 0; V0 3; S0 0, S1 0", ""},
    {"",
     "2.0 or later", "HF 1, IC 0, VP 0, ST 0, INS 0, AB 1, HDI 1, HDV 0, ASP 0, BA 0; V0 3; S0 0, S1 0", ""},
    {"0x5412 0x5414",
     "below 1.1", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1, ASP 0, BA 0; V0 3; S0 0, S1 0", "FM region 0, RDS 1"},
    {"",
     "1.1 or later", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0; V0 3; S0 0, S1 0", "FM region 0, RDS 1"},
    {"0x5416 0x5418 0x5420",
     "any", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0; V0 3; S0 0, S1 0", "FM region 0, RDS 1"},
    {"0x5424 0x5426 0x5428 0x5430 0x5432 0x5434",
     "any", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 1, ASP 0, BA 0; V0 3; S0 0, S1 0", "FM region 0, RDS 0"},
    {"0x5510",
     "below 1.0.3", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 0; C0 0x7C0", "FM region 0, RDS 0"},
    {"",
     "1.0.3 or later, below 2.0", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1; C0 0x7C0", "FM region 0, RDS 0"},
    {"",
     "1.0.3 or later, 2.0 to below 2.2", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1; C0 0x7C0, C2 0x14", "FM region 0, RDS 0"},
    {"",
     "1.0.3 or later, 2.2 to below 3.0", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1; C0 0x7C0, C2 0x14", "FM region 0, RDS 0"},
    {"",
     "1.0.3 or later, 3.0 or later", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0; C0 0x7C0, C2 0x14", "FM region 0, RDS 0"},
    {"0x5520",
     "below 1.0.1", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 0; V0 3", "FM region 0, RDS 0"},
    {"",
     "1.0.1 or later, below 1.1", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1; V0 3", "FM region 0, RDS 0"},
    {"",
     "1.0.1 or later, 1.1 to below 1.3", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1; V0 3", "FM region 0, RDS 0"},
    {"",
     "1.0.1 or later, 1.3 to below 2.0", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1; V0 3", "FM region 0, RDS 0"},
    {"",
     "1.0.1 or later, 2.0 or later", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0; V0 3", "FM region 0, RDS 0"},
    {"0x5522",
     "any", "EDR 0, VP 0, BP 1, INS 0, AB 0, FSG 1", "FM region 0, RDS 0"},
    {"0x5524",
     "any", "VP 0, BP 1, INS 0, AB 0, FSG 1, ASP 0, BA 0", "FM region 0, RDS 0"},
    {"0x5526",
     "below 2.0", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1; V0 3", "FM region 0, RDS 0"},
    {"",
     "2.0 or later", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0; V0 3", "FM region 0, RDS 0"},
    {"0x5530",
     "below 1.4", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1", "FM region 0, RDS 0"},
    {"",
     "1.4 to below 2.0", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0", "FM region 0, RDS 0"},
    {"",
     "2.0 or later", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0", "FM region 0, RDS 0"},
    {"0x5532",
     "any", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0", "FM region 0, RDS 0"},
    {"0x5536",
     "any", "VP 0, BP 1, INS 0, AB 0, FSG 1, HDV 0", "FM region 0, RDS 0"},
    {"0x5550",
     "below 2.0", "VP 0, BP 1, INS 0, AB 1, FSG 1", "FM region 0, RDS 0"},
    {"",
     "2.0 or later", "VP 0, INS 0, AB 1, FSG 1, HDV 0, ASP 0, BA 0", "FM region 0, RDS 0"},
    {"0x5552 0x5553 0x6500 0x6510",
     "any", "W0 0x1C21, W1 0x1980", "FM region 0, RDS 0"},
    {"0x5560 0x5562",
     "any", "FSG 1", "FM region 0, RDS 0"},
    {"0x5570",
     "any", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0", "FM region 0, RDS 0"},
    {"0x5576",
     "any", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 0, ASR 0, HDI 1, FSG 1, HDV 0, ASP 0, BA 0", "FM region 0, RDS 0"},
    {"0x5580",
     "below 2.0", "HF 1, IC 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1", "FM region 0, RDS 0"},
    {"",
     "2.0 or later", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0", "FM region 0, RDS 0"},
    {"0x5610 0x5611 0x5612 0x5620 0x5621",
     "below 1.1", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 0", "FM region 0, RDS 0"},
    {"",
     "1.1 to below 2.0", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1", "FM region 0, RDS 0"},
    {"",
     "2.0 or later", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0", "FM region 0, RDS 0"},
    {"0x5622 0x5624",
     "any", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0; V0 2; S0 0, S1 0", "FM region 0, RDS 0"},
    {"0x5623",
     "any", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, HDV 0, ASP 0, BA 0; V0 2", "FM region 0, RDS 0"},
    {"0x5710",
     "below 1.2", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1", "FM region 0, RDS 0"},
    {"",
     "1.2 or later", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1", "FM region 0, RDS 0"},
    {"0x5720",
     "any", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1; V0 3", "FM region 0, RDS 0"},
    {"0x5910 0x5920",
     "any", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, FSG 1", "FM region 0, RDS 0"},
    {"0x6000",
     "any", "HF 1, EDR 0, BP 1, ST 0", ""},
    {"0x6010 0x6012",
     "any", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, RPP 0; W2 0x68; V0 2", "FM6 region 0, RDS 1"},
    {"0x6014 0x6016 0x6018 0x6026",
     "any", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, RPP 0; W2 0x6B; V0 2", "FM6 region 0, RDS 1"},
    {"0x6020 0x6022 0x6024",
     "any", "HF 1, VP 0, ST 0, INS 0, RPP 0; V0 2", "FM6 region 0, RDS 1"},
    {"0x6028 0x6030 0x6032 0x6036",
     "any", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, BA 0, RPP 0, AOO 1; W2 0x6B; V0 2", "FM6 region 0, RDS 1"},
    {"0x6034",
     "any", "HF 1, IC 0, EDR 0, VP 0, BP 1, ST 0, INS 0, AB 1, HDI 1, BA 0, RPP 0, AOO 1; W2 0x68; V0 2", "FM6 region 0, RDS 1"},
    {"0x6038 0x6039",
     "any", "VP 0, AB 1, RPP 0", ""},
    {"0x6110 0x6111 0x6120 0x6121",
     "any", "EDR 0, BP 1, ST 0, INS 0", ""},
    {"0x6112",
     "any", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0; V0 3", "FM region 0, RDS 0"},
    {"0x6114",
     "any", "HF 1, IC 0, EDR 0, VP 0, ST 0, INS 0, AB 1, FSG 1; V0 3", "FM region 0, RDS 0"},
    {"0x6210",
     "any", "HF 1, IC 0, EDR 0, VP 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0", "FM region 0, RDS 0"},
    {"0x6310 0x6340",
     "any", "VP 0", "FM region 0, RDS 0"},
    {"0x6320 0x6330 0x6335",
     "any", "HF 1, VP 0, INS 0, HDI 1, HDV 1", ""},
    {"0x6400",
     "any", "HF 1, IC 0, EDR 0, VP 0, INS 0, AB 1, HDI 1, FSG 1, HDV 0, ASP 0, BA 0; V0 2", "FM region 0, RDS 0"},
    {"0x6420 0x6440 0x6450 0x6460 0x6470 0x6480 0x6490",
     "any", "HF 1, EDR 0", ""},
    {"0x6800 0x6801 0x6802 0x6803 0x6804 0x6805 0x6810 0x6811 0x6812 0x6815",
     "any", "W0 3, W1 0x2200", ""},
};

// --- the words of the table ---

enum class Slot { Member, Basic, Camera, Vox, Smart };

// One name of the set column and where its value goes. For Slot::Member the member pointer counts
// and index plays no part; for the other slots member is null and index picks the element of the
// word array.
struct Target {
  string_view name;
  Slot slot;
  int P::*member;
  int index;
};

// A name written in a row has to stand here exactly as spelled, since FindTarget compares whole
// names: BA and AB are different entries. The index has to lie inside the array that the slot
// stands for.
constexpr Target kTargets[] = {
    {"HF", Slot::Member, &P::m_nHandsfreeVox, 0},
    {"IC", Slot::Member, &P::m_nIntercomVox, 0},
    {"EDR", Slot::Member, &P::m_nEdrOff, 0},
    {"VP", Slot::Member, &P::m_nVoicePrompt, 0},
    {"PLC", Slot::Member, &P::m_nPlc, 0},
    {"BP", Slot::Member, &P::m_nBitpoolRate, 0},
    {"MB", Slot::Member, &P::m_nMicrophoneBoost, 0},
    {"ST", Slot::Member, &P::m_nSidetone, 0},
    {"INS", Slot::Member, &P::m_nIntercomNoiseShield, 0},
    {"AGC", Slot::Member, &P::m_nAutoGainControl, 0},
    {"Gain", Slot::Member, &P::m_nRadioTransmitGain, 0},
    {"Timeout", Slot::Member, &P::m_nAudioChannelTimeout, 0},
    {"AB", Slot::Member, &P::m_nAudioBoost, 0},
    {"ASR", Slot::Member, &P::m_nAutoStartRecording, 0},
    {"HDI", Slot::Member, &P::m_nHdIntercom, 0},
    {"FSG", Slot::Member, &P::m_nFmStationGuide, 0},
    {"HDV", Slot::Member, &P::m_nHdVoice, 0},
    {"ASP", Slot::Member, &P::m_nAudioSourcePriority, 0},
    {"BA", Slot::Member, &P::m_nBackdropAudio, 0},
    {"RPP", Slot::Member, &P::m_nRoutePromptPriority, 0},
    {"AOO", Slot::Member, &P::m_nAutoOnOff, 0},
    {"W0", Slot::Basic, nullptr, 0}, {"W1", Slot::Basic, nullptr, 1},
    {"W2", Slot::Basic, nullptr, 2}, {"W3", Slot::Basic, nullptr, 3},
    {"W4", Slot::Basic, nullptr, 4}, {"W5", Slot::Basic, nullptr, 5},
    {"W6", Slot::Basic, nullptr, 6}, {"W7", Slot::Basic, nullptr, 7},
    {"W8", Slot::Basic, nullptr, 8}, {"W9", Slot::Basic, nullptr, 9},
    {"C0", Slot::Camera, nullptr, 0}, {"C1", Slot::Camera, nullptr, 1},
    {"C2", Slot::Camera, nullptr, 2}, {"C3", Slot::Camera, nullptr, 3},
    {"V0", Slot::Vox, nullptr, 0},
    {"S0", Slot::Smart, nullptr, 0}, {"S1", Slot::Smart, nullptr, 1},
};

// --- reading the table (at compile time) ---

// Reached only for a malformed row: as it is not a constant expression, the
// compilation of the table stops there.
[[noreturn]] void RowError(const char* what) { throw what; }

constexpr string_view Trim(string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// substr clamps the length, so a text shorter than the prefix compares unequal and needs no test
// of its own.
constexpr bool StartsWith(string_view s, string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The size test has to come first: the subtraction is unsigned and would wrap for a text shorter
// than the suffix.
constexpr bool EndsWith(string_view s, string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Reads a decimal or 0x number digit by digit; 0x66 goes 6, then 6 * 16 + 6 = 102. There is no
// sign, hex letters must be capitals, and a value too large for int also stops the compilation,
// because signed overflow is not allowed in a constant expression.
constexpr int Number(string_view s) {
  s = Trim(s);
  int base = 10;
  if (StartsWith(s, "0x")) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) RowError("number expected");
  int value = 0;
  for (char c : s) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) RowError("bad digit");
    value = value * base + digit;
  }
  return value;
}

struct Assign {
  const Target* target = nullptr;
  int value = 0;
};

enum class FmKind { Keep, Block, Block6, PresetsOnly };

// region counts for Block and Block6 only; rds is used by every kind but Keep. The initial values
// are the rule for an empty fm column.
struct FmRule {
  FmKind kind = FmKind::Keep;
  int region = 0;
  int rds = 0;
};

// Up to three conditions that must hold together; with all of them at their initial values each
// version fits, as for "any". A range such as 1.1 to below 1.2 sets both bFrom and bBelow, with
// the lower end included and the upper one excluded.
struct VersionBand {
  bool bFrom = false;  // from fromMajor.fromMinor on
  int fromMajor = 0, fromMinor = 0;
  bool bBelow = false;  // below belowMajor.belowMinor
  int belowMajor = 0, belowMinor = 0;
  // 0 means that there is no such test, which is why Version refuses 0 as an update number.
  int gateUpdate = 0;  // numbered update of 1.0 that the profile's full version is tested against
  bool bGateBelow = false;
};

struct CompiledRow {
  // Left empty for a continuation row; ApplyModelDefaults carries the models forward while it
  // walks the table, so the compiled rows have to keep the order of the source table.
  const char* models = "";
  VersionBand band;
  // Fixed room, as the row is built at compile time; only the first nSet entries hold a target.
  // The row of 0x5412 from 1.1 on uses 16 of the 20, and Set stops the build when a row needs
  // more.
  std::array<Assign, 20> set{};
  int nSet = 0;
  FmRule fm;
};

// "4.0" or "1.0.3" (the numbered update 3 of 1.0).
constexpr void Version(string_view s, int& major, int& minor, int& update) {
  s = Trim(s);
  const auto dot1 = s.find('.');
  if (dot1 == string_view::npos) RowError("version expected");
  major = Number(s.substr(0, dot1));
  // For 1.0.3 what is left is 0.3: the second dot splits it into minor 0 and update 3. A fourth
  // number would stay in the update text and fail in Number at its dot.
  s.remove_prefix(dot1 + 1);
  const auto dot2 = s.find('.');
  update = 0;
  if (dot2 != string_view::npos) {
    update = Number(s.substr(dot2 + 1));
    if (update == 0) RowError("numbered update expected");
    s = s.substr(0, dot2);
  }
  minor = Number(s);
}

// Handles one comma-separated part of the firmware column and adds its condition to band. The
// lengths cut off, 6, 9 and 10, are those of the phrases matched, spaces included, and must change
// with them.
constexpr void BandPart(string_view part, VersionBand& band) {
  part = Trim(part);
  int major = 0, minor = 0, update = 0;
  if (StartsWith(part, "below ")) {
    Version(part.substr(6), major, minor, update);
    if (update != 0) {
      if (major != 1 || minor != 0) RowError("only updates of 1.0 are tested");
      band.gateUpdate = update;
      band.bGateBelow = true;
      // bBelow stays false here: "below 1.0.3" is a test of the full version alone and has no
      // major.minor limit.
      return;
    }
    band.bBelow = true;
    band.belowMajor = major;
    band.belowMinor = minor;
  } else if (EndsWith(part, " or later")) {
    Version(part.substr(0, part.size() - 9), major, minor, update);
    if (update != 0) {
      if (major != 1 || minor != 0) RowError("only updates of 1.0 are tested");
      band.gateUpdate = update;
      // This sets the entry condition only; a second part such as 2.0 to below 2.2 comes in by
      // another call with the same band.
      band.bGateBelow = false;
      return;
    }
    band.bFrom = true;
    band.fromMajor = major;
    band.fromMinor = minor;
  } else {
    const auto to = part.find(" to below ");
    if (to == string_view::npos) RowError("unknown firmware band");
    Version(part.substr(0, to), major, minor, update);
    if (update != 0) RowError("three-number range");
    band.bFrom = true;
    band.fromMajor = major;
    band.fromMinor = minor;
    Version(part.substr(to + 10), major, minor, update);
    if (update != 0) RowError("three-number range");
    band.bBelow = true;
    band.belowMajor = major;
    band.belowMinor = minor;
  }
}

// The parts may come in any order, since each kind fills its own fields: "1.0.3 or later, 2.0 to
// below 2.2" gives gateUpdate 3, then from 2.0 and below 2.2. Two parts of the same kind would not
// add up, the later one replacing the earlier.
constexpr VersionBand Band(string_view text) {
  VersionBand band;
  if (Trim(text) == "any") return band;
  while (!text.empty()) {
    const auto comma = text.find(',');
    BandPart(text.substr(0, comma), band);
    text = comma == string_view::npos ? string_view{} : text.substr(comma + 1);
  }
  return band;
}

// A misspelled name ends in RowError, so the used entries of a compiled row never hold a null
// target. The return after it is never reached.
constexpr const Target* FindTarget(string_view name) {
  for (const Target& t : kTargets)
    if (t.name == name) return &t;
  RowError("unknown member");
  return nullptr;
}

// Cuts the text at commas and semicolons alike; to the parser the two mean the same. Each item is
// a name, a space and a number: W2 0xED21 becomes the target W2 with 60705. The items are applied
// in this order later, so a name given twice would end with its second value.
constexpr void Set(string_view text, CompiledRow& row) {
  while (!text.empty()) {
    const auto end = text.find_first_of(",;");
    const string_view item = Trim(text.substr(0, end));
    text = end == string_view::npos ? string_view{} : text.substr(end + 1);
    if (item.empty()) RowError("empty item");
    const auto space = item.find(' ');
    if (space == string_view::npos) RowError("value expected");
    if (row.nSet == static_cast<int>(row.set.size())) RowError("too many items");
    row.set[static_cast<std::size_t>(row.nSet++)] = {FindTarget(item.substr(0, space)),
                                                     Number(item.substr(space + 1))};
  }
}

// Reads the fm column in two halves around the comma: "FM6 region 0, RDS 1" gives Block6, region 0
// and rds 1. An empty column returns the initial rule, Keep.
constexpr FmRule Fm(string_view text) {
  FmRule fm;
  text = Trim(text);
  if (text.empty()) return fm;
  const auto comma = text.find(',');
  if (comma == string_view::npos) RowError("FM rule without RDS");
  const string_view first = Trim(text.substr(0, comma));
  const string_view rds = Trim(text.substr(comma + 1));
  if (!StartsWith(rds, "RDS ")) RowError("RDS expected");
  fm.rds = Number(rds.substr(4));
  if (StartsWith(first, "FM region ")) {
    fm.kind = FmKind::Block;
    fm.region = Number(first.substr(10));
  } else if (StartsWith(first, "FM6 region ")) {
    fm.kind = FmKind::Block6;
    fm.region = Number(first.substr(11));
  } else if (first == "presets 0") {
    // No region is read here; it stays 0, passes the range test and is ignored by ApplyFm.
    fm.kind = FmKind::PresetsOnly;
  } else {
    RowError("unknown FM rule");
  }
  if (fm.region < 0 || fm.region > 5) RowError("FM region out of range");
  return fm;
}

// Turns the text table into rows of the same number and order. The test on the first row keeps a
// continuation row from standing where there are no models above to take.
constexpr auto Compile() {
  std::array<CompiledRow, std::size(kDefaultsRows)> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const DefaultsRow& in = kDefaultsRows[i];
    if (i == 0 && string_view(in.models).empty()) RowError("first row without models");
    rows[i].models = in.models;
    rows[i].band = Band(in.firmware);
    Set(in.set, rows[i]);
    rows[i].fm = Fm(in.fm);
  }
  return rows;
}

// Being constexpr, this forces all the parsing into the build: a spelling mistake in a row is a
// compile error, and at run time only finished rows are read.
constexpr auto kCompiledRows = Compile();

// Continuation rows hand over an empty list and add no models. Were a model in two head rows, the
// second would be reached only when no band of the first fits, which this check rules out.
static_assert(device_rules::ListedOnce(kDefaultsRows, [](const DefaultsRow& r) { return r.models; }),
              "a model is listed twice in the defaults table");

// --- applying a row ---

bool InBand(const VersionBand& band, const CDeviceProfile& p, int nMajor, int nMinor) {
  // The numbered update is tested on p's own full version, the band further down on the nMajor and
  // nMinor passed in; the caller has to see that the two agree.
  if (band.gateUpdate != 0) {
    const bool below = CompareVersion4(p.m_nVersionMajor, p.m_nVersionMinor,
                                       p.m_nSecondaryVersionType, p.m_nSecondaryVersion, 1, 0,
                                       kSecondaryUpdate, band.gateUpdate, false) < 0;
    // For 0x5510 at or past 1.0.3, the "below 1.0.3" row fails here, while the later rows go on to
    // the major.minor tests; 2.1 then fits "2.0 to below 2.2".
    if (below != band.bGateBelow) return false;
    if (below) return true;
  }
  if (band.bFrom && CompareVersionPair(nMajor, nMinor, band.fromMajor, band.fromMinor) < 0) return false;
  if (band.bBelow && CompareVersionPair(nMajor, nMinor, band.belowMajor, band.belowMinor) >= 0) return false;
  return true;
}

// Returns a reference into the profile, so the caller assigns straight to the field or word. The
// function shares its name with the enum; Slot::Basic still finds the enum, since the lookup of a
// name before :: ignores functions.
int& Slot(CDeviceProfile& p, const Target& t) {
  const auto i = static_cast<std::size_t>(t.index);
  switch (t.slot) {
    case Slot::Basic: return p.m_nBasicSetting[i];
    case Slot::Camera: return p.m_nCameraSetting[i];
    case Slot::Vox: return p.m_nVoxSensitivity[i];
    case Slot::Smart: return p.m_nSmartVolumeControl[i];
    case Slot::Member: break;
  }
  // Only Slot::Member gets here; for the other slots the member pointer is null and must not be
  // used.
  return p.*t.member;
}

void ApplyFm(CDeviceProfile& p, const FmRule& fm) {
  switch (fm.kind) {
    case FmKind::Keep:
      return;
    case FmKind::Block:
    case FmKind::Block6:
      p.m_nFmRegion = fm.region;
      p.m_nFmMagicCode = kFmMagicCode;
      p.m_nFmCurrentFrequency = 0;
      p.m_nFmCurrentPreset = 0;
      // Block6 clears the first six presets and leaves any others as they were; the remaining
      // fields are reset as for Block.
      for (std::size_t i = 0; i < (fm.kind == FmKind::Block6 ? 6u : p.m_nFmPreset.size()); ++i)
        p.m_nFmPreset[i] = 0;
      p.m_nFmRds = fm.rds;
      return;
    case FmKind::PresetsOnly:
      // Region, magic code, current frequency and current preset keep their values here, unlike in
      // the two cases above.
      p.m_nFmPreset.fill(0);
      p.m_nFmRds = fm.rds;
      return;
  }
}

}  // namespace

// Changes the profile in place: three word arrays are cleared, then the one row that fits is
// written, then the speed-dial defaults follow. The row leaves alone what it doesn't name, and the
// m_nSmartVolumeControl words are not among those cleared up front. The profile's own version
// fields must be set before the call, as InBand reads the numbered update from them.
void CDeviceProfile::ApplyModelDefaults(int nModel, int nMajor, int nMinor) {
  // Must come before the row, which puts its own W, V and C values into these arrays.
  m_nBasicSetting.fill(0);
  m_nVoxSensitivity.fill(0);
  m_nCameraSetting.fill(0);

  const char* groupModels = "";
  for (const CompiledRow& row : kCompiledRows) {
    // Remembered before any test can skip the row: for 0x2020 on 1.1 the first row fails its band,
    // yet its list is what lets the empty row below it match.
    if (*row.models != '\0') groupModels = row.models;
    if (!device_rules::ListHasModel(groupModels, nModel)) continue;
    if (!InBand(row.band, *this, nMajor, nMinor)) continue;
    for (int i = 0; i < row.nSet; ++i) {
      const Assign& a = row.set[static_cast<std::size_t>(i)];
      Slot(*this, *a.target) = a.value;
    }
    ApplyFm(*this, row.fm);
    break;
  }

  // Outside the loop, so it also runs for a model that stands in no row or has no fitting band.
  ApplySpeedDialDefaults(nModel, nMajor, nMinor);
}

void MakeBasicDefaults(CDeviceProfile* pDefaults, const CDeviceProfile* pDevice) {
  if (pDefaults == nullptr || pDevice == nullptr) return;
  // The copy comes first so that the defaults land on top of it; ApplyModelDefaults leaves alone
  // the members its row doesn't name, and reads the numbered update from pDefaults itself, not
  // from pDevice.
  pDefaults->CopyFrom(*pDevice, true);
  pDefaults->ApplyModelDefaults(pDevice->m_nModel, pDevice->m_nVersionMajor,
                                pDevice->m_nVersionMinor);
}
