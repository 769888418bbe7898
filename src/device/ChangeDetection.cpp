// Change detection: does an edited profile differ from the device's profile
// in anything the model stores?

#include "device/DeviceProfile.h"
#include "device/ModelList.h"

namespace {

// Each value occupies its own bit, so a table row can OR together several comparisons and
// IsModified can test them one by one.
enum Check : unsigned {
  kFeature = 1u << 0,      // the feature words
  kExtra = 1u << 1,        // the second feature word
  kBasic = 1u << 2,        // the ten configuration words
  kVox = 1u << 3,          // the VOX sensitivity words
  kSmart = 1u << 4,        // the smart volume words
  kCamera = 1u << 5,       // the camera words
  kGainTimeout = 1u << 6,  // transmit gain and audio-channel time-out
  kFm10 = 1u << 7,         // FM block with ten presets (only when asked for)
  kFm6 = 1u << 8,          // FM block with the first six presets (only when asked for)
};

// One rule of the table. The last three fields default to 0, so a row without firmware-dependent
// checks simply leaves them out.
struct ChangeRow {
  const char* models;
  unsigned checks;
  // Checks that apply only from firmware major.minor on.
  unsigned lateChecks = 0;
  int major = 0;
  int minor = 0;
};

// A model that appears in no row gets no checks and therefore never reports a change, so a new
// model has to be entered here. The row for 0x5570 compares the feature word and FM block at
// firmware 1.3, and from 1.4 on the ten configuration words as well.
constexpr ChangeRow kRows[] = {
    {"0x2010 0x2011 0x2020 0x2110 0x2120 0x2210 0x2310 0x4010 0x4020 0x4021 0x4030 0x4040 0x4110 "
     "0x4111 0x4112 0x4113 0x4120 0x4D05 0x4D10 0x4D20 0x4D21 0x4D30 0x4D35 0x4D40 0x4D50 0x4D55 "
     "0x4D75 0x5010 0x5011 0x5020 0x5030 0x5060 0x5061 0x5070 0x5080 0x6000 0x6110 0x6111 0x6120 "
     "0x6121 0x6420 0x6430 0x6440 0x6450 0x6460 0x6470 0x6480 0x6490",
     kFeature},
    {"0x3030 0x3032 0x3040 0x3050 0x3060 0x4D15 0x4D45 0x4D65 0x4D85 0x5040 0x5050 0x5522 0x5524 "
     "0x5530 0x5532 0x5536 0x5550 0x5560 0x5562 0x5610 0x5611 0x5612 0x5620 0x5621 0x5710 0x5910 "
     "0x5920 0x6210",
     kFeature | kFm10},
    {"0x2030 0x3110 0x3112 0x3114 0x3116 0x3118 0x3124 0x3126 0x3127 0x3128 0x3130 0x3132 0x3134 "
     "0x3136 0x3140 0x3142 0x3144 0x3146 0x3148 0x3150 0x3152 0x3154 0x3156 0x3162 0x3170 0x3210 "
     "0x3211 0x3212 0x3213 0x3214 0x3215 0x3216 0x3217 0x3218 0x3221 0x3232 0x3240 0x3260 0x3264 "
     "0x3310 0x3320 0x3330 0x3900 0x4210 0x4310 0x4330 0x4350 0x4410 0x4430 0x4510 0x4530 0x4610 "
     "0x4D06 0x4D16 0x4D76 0x4D86 0x5552 0x5553 0x6500 0x6510",
     kBasic | kFm10},
    {"0x3500 0x3540 0x3560 0x3570 0x6800 0x6801 0x6802 0x6803 0x6804 0x6805 0x6810 0x6811 0x6812 "
     "0x6815",
     kBasic},
    {"0x3300 0x3340 0x3341 0x3400 0x4050 0x5564 0x6310 0x6320 0x6330 0x6335 0x6340", kFeature | kBasic},
    {"0x3052 0x3070 0x3072 0x3080 0x3082 0x3085 0x3350 0x3360 0x3370 0x4023 0x5440 0x5441 0x5442 "
     "0x5443 0x5444 0x5445 0x5534 0x5590 0x5591 0x5592 0x5593 0x5594 0x5595 0x6322 0x6900",
     kFeature | kBasic | kFm10},
    {"0x5410", kFeature | kSmart | kVox},
    {"0x5412 0x5414 0x5416 0x5418 0x5420", kFeature | kSmart | kVox | kFm10},
    {"0x5424 0x5426 0x5428 0x5430 0x5432 0x5434", kFeature | kVox | kBasic | kSmart | kFm10},
    {"0x5510", kFeature | kCamera | kFm10},
    {"0x5520 0x5526 0x5720 0x6112 0x6114 0x6400", kFeature | kVox | kFm10},
    {"0x5570", kFeature | kFm10, kBasic, 1, 4},
    {"0x5576", kFeature | kExtra | kFm10},
    {"0x5580", kFeature | kFm10, kBasic, 2, 6},
    {"0x5622 0x5624", kFeature | kSmart | kFm10, kVox, 1, 1},
    {"0x5623", kFeature | kFm10, kVox, 1, 1},
    {"0x6010 0x6012 0x6014 0x6016 0x6018 0x6026 0x6028 0x6030 0x6032 0x6034 0x6036",
     kFeature | kBasic | kVox | kFm6},
    {"0x6020 0x6022 0x6024", kFeature | kVox},
    {"0x6038 0x6039", kFeature | kBasic | kVox | kFm10},
    {"0x5210", kGainTimeout},
};

// IsModified stops at the first row that lists the model, so a second listing would be ignored
// without notice; this turns it into a build error.
static_assert(device_rules::ListedOnce(kRows, [](const ChangeRow& r) { return r.models; }),
              "a model is listed twice in the change-detection table");

// nPresets must not exceed 10, the size of the preset array, because the index is not checked.
bool FmDiffers(const CDeviceProfile& a, const CDeviceProfile& b, int nPresets) {
  if (a.m_nFmRegion != b.m_nFmRegion || a.m_nFmMagicCode != b.m_nFmMagicCode ||
      a.m_nFmCurrentFrequency != b.m_nFmCurrentFrequency ||
      a.m_nFmCurrentPreset != b.m_nFmCurrentPreset || a.m_nFmRds != b.m_nFmRds)
    return true;
  // With nPresets 6, a difference in the seventh to tenth preset goes unreported, while the
  // region, magic code, frequency, current preset and RDS count in both variants.
  for (int i = 0; i < nPresets; ++i)
    if (a.m_nFmPreset[static_cast<std::size_t>(i)] != b.m_nFmPreset[static_cast<std::size_t>(i)])
      return true;
  return false;
}

}  // namespace

// The rule is chosen by the model and firmware of this profile; those held in edited have no
// influence on which checks run.
bool CDeviceProfile::IsModified(const CDeviceProfile& edited, bool bWithFm) const {
  unsigned checks = 0;
  for (const ChangeRow& row : kRows) {
    if (!device_rules::ListHasModel(row.models, m_nModel)) continue;
    checks = row.checks;
    // Late checks are added to the row's basic ones and never replace them. For 0x5580 at firmware
    // 2.5 kBasic stays out; at 2.6 it joins.
    if (row.lateChecks != 0 && CompareVersion(row.major, row.minor) >= 0) checks |= row.lateChecks;
    break;
  }
  // The edited features are packed by this device's rules because the meaning of the upper bits
  // depends on model and firmware; packing them by edited's own model could make equal settings
  // look different.
  if ((checks & kFeature) && PackFeatureWord() != edited.PackFeatureWordAs(*this)) return true;
  if ((checks & kExtra) && PackExtraFeatureWord() != edited.PackExtraFeatureWordAs(*this)) return true;
  // The Compare functions return a signed difference; here it matters only whether it is zero.
  if ((checks & kBasic) && CompareBasicSettings(edited) != 0) return true;
  if ((checks & kVox) && CompareVoxSensitivityWords(edited) != 0) return true;
  if ((checks & kSmart) && CompareSmartVolumeWords(edited) != 0) return true;
  if ((checks & kCamera) && CompareCameraSettings(edited) != 0) return true;
  if ((checks & kGainTimeout) && (m_nRadioTransmitGain != edited.m_nRadioTransmitGain ||
                                  m_nAudioChannelTimeout != edited.m_nAudioChannelTimeout))
    return true;
  // Without bWithFm an edit confined to the FM block yields false, even for a model whose row
  // names an FM check.
  if (bWithFm && (checks & kFm10) && FmDiffers(*this, edited, 10)) return true;
  if (bWithFm && (checks & kFm6) && FmDiffers(*this, edited, 6)) return true;
  return false;
}
