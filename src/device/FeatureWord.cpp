// Feature words: the boolean settings packed as the device stores them.

#include <cstdint>

#include "device/DeviceProfile.h"
#include "device/ModelList.h"

namespace {

using Member = int CDeviceProfile::*;
using P = CDeviceProfile;

// Bits 0-10 every model has (bit 7 stays 0).
struct FixedBit {
  int bit;
  Member member;
};
// Bit 10 stands here for m_nAutoGainControl alone; PackFeatureWordAs may set the same bit from
// m_nAudioBoost, depending on the group.
constexpr FixedBit kFixedBits[] = {
    {0, &P::m_nHandsfreeVox},   {1, &P::m_nIntercomVox},       {2, &P::m_nEdrOff},
    {3, &P::m_nVoicePrompt},    {4, &P::m_nPlc},               {5, &P::m_nBitpoolRate},
    {6, &P::m_nMicrophoneBoost}, {8, &P::m_nSidetone},         {9, &P::m_nIntercomNoiseShield},
    {10, &P::m_nAutoGainControl},
};

// Firmware condition of a group row.
enum class Firmware { Any, Below1_1, From1_1 };

// Owners of bits 11 to 15 by model group; null = the bit is 0. The first
// group that lists the model (and whose firmware condition holds) applies.
struct FeatureGroup {
  const char* models;
  Firmware firmware;
  bool bAudioBoostInBit10;  // bit 10 also set by m_nAudioBoost
  // Entry i belongs to bit 11 + i, so the order inside the braces is the bit layout, and a null
  // has to hold the place of an unused bit.
  Member high[5];           // bits 11, 12, 13, 14, 15
};

constexpr Member HDI = &P::m_nHdIntercom;
constexpr Member FSG = &P::m_nFmStationGuide;
constexpr Member HDV = &P::m_nHdVoice;
constexpr Member ASP = &P::m_nAudioSourcePriority;
constexpr Member BA = &P::m_nBackdropAudio;
constexpr Member RPP = &P::m_nRoutePromptPriority;
constexpr Member AOO = &P::m_nAutoOnOff;

// Stands in two rows of kGroups, From1_1 and Below1_1, which must go on covering both sides of
// 1.1; with one row gone, these models would fall to kOtherModels on that side.
constexpr const char* kDualGenerationModels = "0x5510 0x5520 0x5610 0x5611 0x5612 0x5620 0x5621";

constexpr FeatureGroup kGroups[] = {
    // A
    {"0x3052 0x3072 0x3082 0x3085 0x3340 0x3341 0x3350 0x3360 0x3370 0x4023 0x5410 0x5412 0x5414 "
     "0x5416 0x5418 0x5420 0x5424 0x5426 0x5428 0x5430 0x5432 0x5434 0x5440 0x5441 0x5442 0x5443 "
     "0x5444 0x5445 0x5526 0x5530 0x5534 0x5550 0x5570 0x5576 0x5580 0x5590 0x5591 0x5592 0x5593 "
     "0x5594 0x5595 0x5622 0x6112 0x6210 0x6322 0x6400 0x6900",
     Firmware::Any, true, {HDI, FSG, HDV, ASP, BA}},
    {kDualGenerationModels, Firmware::From1_1, true, {HDI, FSG, HDV, ASP, BA}},
    // B
    {"0x3300", Firmware::Any, false, {HDI, FSG, HDV, ASP, BA}},
    // C
    {kDualGenerationModels, Firmware::Below1_1, true, {nullptr, FSG, HDV, ASP, BA}},
    {"0x5524", Firmware::Any, true, {nullptr, FSG, HDV, ASP, BA}},
    // D
    {"0x3400 0x5532 0x5710 0x5720 0x5910 0x5920", Firmware::Any, true, {HDI, FSG, HDV, nullptr, nullptr}},
    // E
    {"0x5522 0x5536 0x6114", Firmware::Any, true, {nullptr, FSG, HDV, nullptr, nullptr}},
    // F
    {"0x5623 0x5624", Firmware::Any, true, {HDI, nullptr, HDV, ASP, BA}},
    // G
    {"0x6010 0x6012 0x6014 0x6016 0x6018 0x6026", Firmware::Any, true,
     {HDI, nullptr, RPP, nullptr, nullptr}},
    // H
    {"0x6028 0x6030 0x6032 0x6034 0x6036", Firmware::Any, true, {HDI, nullptr, RPP, AOO, BA}},
    // I
    {"0x6020 0x6022 0x6024", Firmware::Any, false, {nullptr, nullptr, RPP, nullptr, nullptr}},
    // J
    {"0x6038 0x6039", Firmware::Any, true, {HDI, FSG, HDV, RPP, nullptr}},
    // K
    {"0x3030 0x3032 0x3040 0x3050 0x3060 0x3070 0x3080 0x5560 0x5562", Firmware::Any, false,
     {nullptr, FSG, HDV, nullptr, nullptr}},
    // L
    {"0x6320 0x6330 0x6335", Firmware::Any, false, {HDI, nullptr, HDV, nullptr, nullptr}},
};

static_assert(device_rules::ListedOnce(kGroups,
                                       [](const FeatureGroup& g) {
                                         // The Below1_1 row hands over an empty list because its
                                         // models stand in the From1_1 row too and would count as
                                         // duplicates. A Below1_1 row with a list of its own would
                                         // therefore go unchecked.
                                         return g.firmware == Firmware::Below1_1 ? "" : g.models;
                                       }),
              "a model is listed twice in the feature-word groups");

// Every other model.
constexpr FeatureGroup kOtherModels = {"", Firmware::Any, false, {nullptr, nullptr, HDV, nullptr, nullptr}};

// Walks the rows from the top, passing over those whose firmware condition fails before looking at
// the model list. Model 0x5510 on 1.0 skips the From1_1 row and ends at the Below1_1 one, where
// bit 11 has no owner.
const FeatureGroup& GroupOf(const CDeviceProfile& p) {
  const bool from1_1 = p.CompareVersion(1, 1) >= 0;
  for (const FeatureGroup& g : kGroups) {
    if (g.firmware == Firmware::From1_1 && !from1_1) continue;
    if (g.firmware == Firmware::Below1_1 && from1_1) continue;
    if (device_rules::ListHasModel(g.models, p.m_nModel)) return g;
  }
  return kOtherModels;
}

}  // namespace

std::uint16_t CDeviceProfile::PackFeatureWord() const { return PackFeatureWordAs(*this); }

// The values come from this profile, the bit layout from the model and firmware of device, so one
// profile can be packed for another. With only m_nHandsfreeVox and m_nHdVoice set and a model in
// no group, the result is 0x0001 | 0x2000 = 0x2001.
std::uint16_t CDeviceProfile::PackFeatureWordAs(const CDeviceProfile& device) const {
  const FeatureGroup& group = GroupOf(device);
  unsigned word = 0;
  for (const FixedBit& f : kFixedBits)
    if (this->*f.member != 0) word |= 1u << f.bit;
  // Joins the m_nAutoGainControl bit from the loop before: in these groups a set bit 10 doesn't
  // tell which of the two members was on.
  if (group.bAudioBoostInBit10 && m_nAudioBoost != 0) word |= 1u << 10;
  for (int i = 0; i < 5; ++i)
    if (group.high[i] != nullptr && this->*group.high[i] != 0) word |= 1u << (11 + i);
  return static_cast<std::uint16_t>(word);
}

std::uint16_t CDeviceProfile::PackExtraFeatureWord() const { return PackExtraFeatureWordAs(*this); }

// Only the model is taken from device; the setting is this profile's own. The word is 1 for 0x5576
// with m_nAutoStartRecording on, and 0 otherwise.
std::uint16_t CDeviceProfile::PackExtraFeatureWordAs(const CDeviceProfile& device) const {
  return (device.m_nModel == 0x5576 && m_nAutoStartRecording != 0) ? 1 : 0;
}
