// What the three settings pages write into a device, per model: the HID
// requests with their identity check, and the persistent-store keys of the
// models on the BlueCore path. The first row that lists a model decides.

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

#include "device/ProfileHelpers.h"
#include "settings/DeviceWrite.h"
#include "transport/HidReports.h"
#include "transport/PsSettings.h"
#include "transport/TextBytes.h"

namespace {

using Kind = HidWriteRequest::Kind;
using Models = std::initializer_list<int>;

// Rows written in place at the call go through this overload, and the vector overload serves the
// models kept in the tables. Both search linearly, so the order inside a list has no effect; only
// the order in which the rows are tested does.
bool In(Models models, int nModel) { return std::find(models.begin(), models.end(), nModel) != models.end(); }
bool In(const std::vector<int>& models, int nModel) {
  return std::find(models.begin(), models.end(), nModel) != models.end();
}

// Keeps the low sixteen bits and drops the rest without saturating: 0x12345 becomes 0x2345 and -1
// becomes 0xFFFF.
std::uint16_t Low16(int value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

// A settings request of the words given, all counted.
HidWriteRequest Set(std::uint8_t nParam, std::vector<std::uint16_t> words, int nInterface = 1) {
  HidWriteRequest r;
  r.kind = Kind::kSet;
  r.nInterface = nInterface;
  r.nParam = nParam;
  // The count has to be taken before the words are moved out on the next line; afterwards it would
  // be read from a moved-from vector.
  r.nCount = static_cast<int>(words.size());
  r.words = std::move(words);
  return r;
}

// A settings request built in the buffer of the request before it.
HidWriteRequest SetInPlace(std::uint8_t nParam, std::vector<std::uint16_t> words) {
  // Apart from the flag this equals Set on interface 1. It depends on its place in the plan: each
  // use follows another request, and at the front there would be no earlier buffer to keep.
  HidWriteRequest r = Set(nParam, std::move(words));
  r.bKeepBuffer = true;
  return r;
}

// Carries no words, only the parameter. The plans place it directly behind the Set or SetInPlace
// of the same parameter, so a new committed setting needs both requests, in that order.
HidWriteRequest Commit(std::uint8_t nParam) {
  HidWriteRequest r;
  r.kind = Kind::kCommit;
  r.nParam = nParam;
  return r;
}

// The data travels as bytes in payload, not as words, so a caller with 16-bit values must split
// them first, as the 0x68xx settings row does.
HidWriteRequest Control(std::uint8_t nParam, std::vector<std::uint8_t> payload) {
  HidWriteRequest r;
  r.kind = Kind::kControl;
  r.nParam = nParam;
  r.payload = std::move(payload);
  return r;
}

// Configuration words W0 .. W(n-1).
std::vector<std::uint16_t> Words(const CDeviceProfile& p, int n) {
  std::vector<std::uint16_t> words;
  // The second bound stops at the end of the profile's array, so the result can be shorter than n.
  // Set counts the words it really received, which keeps count and data in step.
  for (int k = 0; k < n && k < static_cast<int>(p.m_nBasicSetting.size()); ++k) {
    words.push_back(Low16(p.m_nBasicSetting[static_cast<std::size_t>(k)]));
  }
  return words;
}

std::uint16_t Vox(const CDeviceProfile& p) { return Low16(p.m_nVoxSensitivity[0]); }
std::uint16_t SmartVolume(const CDeviceProfile& p) { return Low16(p.m_nSmartVolumeControl[0]); }
// The index is not checked; the callers here use 0 to 3.
std::uint16_t Camera(const CDeviceProfile& p, int k) { return Low16(p.m_nCameraSetting[static_cast<std::size_t>(k)]); }

// --- what changes with the firmware ---
//
// Everything a model is written that depends on its firmware version is in
// the three tables below, and only there: the plans read them, and
// WriteFirmwareSteps lists every version they hold.

// Firmware at least nMajor.nMinor (the recognised device's version).
bool AtLeast(const CDeviceProfile& device, int nMajor, int nMinor) {
  // The stated version itself counts as reached: for 1.1, a device at exactly 1.1 passes. Callers
  // hand in the recognised device and not the edited profile, because the firmware in the unit
  // decides the format.
  return device.CompareVersion(nMajor, nMinor) >= 0;
}

// A count that holds from firmware nMajor.nMinor on.
struct CountFrom {
  // One step of a ConfigWordRow; its count replaces the earlier one and is not added to it.
  int nMajor;
  int nMinor;
  int nCount;
};

// How many configuration words (W0 upward) a row of models writes: nWords,
// or the count of the last step its firmware has reached.
struct ConfigWordRow {
  // A model should stand in one row only: ConfigWordCount stops at the first row that lists it,
  // while WriteFirmwareSteps would still report the steps of a second one.
  std::vector<int> models;
  int nWords;
  std::vector<CountFrom> steps;  // in rising order
};

// Built on the first call and kept for the life of the program, so the references handed out stay
// valid. An empty step list means that the count is the same at every firmware. For 0x4210 the
// count is 3 at first, 4 from firmware 1.1 and 10 from 1.2.
const std::vector<ConfigWordRow>& ConfigWordRows() {
  static const std::vector<ConfigWordRow> rows = {
      // On the second interface, in a request that holds all ten words.
      {{0x4210}, 3, {{1, 1, 4}, {1, 2, 10}}},
      // The 0x31xx family, and two models of its own row.
      {{0x3127}, 2, {}},
      {{0x3110}, 2, {{2, 1, 4}}},
      {{0x3116, 0x3118, 0x3124, 0x3126, 0x3128, 0x3130, 0x3136, 0x3140, 0x3142, 0x3144, 0x3146, 0x3152, 0x3156,
        0x3162, 0x3170, 0x3213, 0x3240, 0x3310, 0x3320, 0x3330, 0x3900},
       4,
       {}},
      {{0x3132, 0x3134, 0x3210, 0x3211, 0x3215, 0x3218}, 4, {{1, 1, 5}}},
      {{0x3148, 0x3154, 0x3212, 0x3214, 0x3216, 0x3217, 0x3221, 0x3232, 0x3260, 0x3264}, 5, {}},
      {{0x3112, 0x3114}, 3, {{3, 0, 4}}},
  };
  return rows;
}

// Requests a row of models sends after its others from firmware
// nMajor.nMinor on.
struct LaterRequestRow {
  // A row adds a request to an existing plan and cannot create one: PlanSettings looks here only
  // after PlanSettingsRow has found the model.
  std::vector<int> models;
  int nMajor;
  int nMinor;
  // A plain function pointer, so a lambda placed here must not capture anything; whatever the
  // request needs has to come from the edited profile.
  HidWriteRequest (*make)(const CDeviceProfile& edited);
};

// For 0x5510 at 2.0 or later, camera words 2 and 3 follow the request that carries camera words 0
// and 1. For 0x5622 at 1.1 or later, the order becomes configuration, 0x03, then 0x14.
const std::vector<LaterRequestRow>& LaterRequestRows() {
  static const std::vector<LaterRequestRow> rows = {
      {{0x5510}, 2, 0, [](const CDeviceProfile& e) { return Set(0x1C, {Camera(e, 2), Camera(e, 3)}); }},
      {{0x5622, 0x5623, 0x5624}, 1, 1, [](const CDeviceProfile& e) { return Set(0x14, {Vox(e)}); }},
  };
  return rows;
}

// The models on the BlueCore path whose settings keys change at a firmware:
// below it the two VOX keys, from it the feature word.
struct FeatureWordKeyRow {
  // The two key sets exclude each other: PsSettingsKeys picks one side of the version and never
  // writes both for one device.
  std::vector<int> models;
  int nMajor;
  int nMinor;
};

// There is a single row, shared by PsSettingsKeys and WriteFirmwareSteps, so a change of the
// models or of version 4.0 reaches both.
const FeatureWordKeyRow& FeatureWordKeyFrom() {
  static const FeatureWordKeyRow row = {{0x4D10, 0x4D20, 0x4D30, 0x4D40, 0x4D50, 0x5010, 0x5020, 0x5030, 0x5040,
                                         0x5050, 0x5060, 0x5061, 0x5070, 0x5080},
                                        4,
                                        0};
  return row;
}

// The configuration words the model writes at the device's firmware; 0 for
// a model in no row.
int ConfigWordCount(int nTarget, const CDeviceProfile& device) {
  for (const ConfigWordRow& row : ConfigWordRows()) {
    if (!In(row.models, nTarget)) continue;
    int n = row.nWords;
    // There is no break, so the last step reached wins, which is why the steps must rise. For
    // 0x4210 at 1.2, n goes from 3 to 4 to 10; with the two steps swapped it would end at 4.
    for (const CountFrom& step : row.steps) {
      if (AtLeast(device, step.nMajor, step.nMinor)) n = step.nCount;
    }
    return n;
  }
  // PlanSettingsRow reads this zero as "no such row" and goes on to its later tests, so no row may
  // use a count of zero for a real request.
  return 0;
}

// --- device settings ---

std::optional<HidWritePlan> PlanSettingsRow(int nTarget, const CDeviceProfile& device, const CDeviceProfile& e) {
  using C = HidIdentityCheck;
  // Packed from the edited profile, whose changes are to be written; the device profile serves
  // only for the firmware version in this function.
  const std::uint16_t fw = e.PackFeatureWord();
  // Must be tested before the general ConfigWordCount row below: 0x4210 has a row in that table
  // too, and would there get the kRecord01 check and a request on the first interface.
  if (nTarget == 0x4210) {
    // The request holds all ten words; only the first n are counted.
    HidWriteRequest r = Set(HIDPARAM_CONFIG, Words(e, 10), 2);
    // Overrides the count that Set derived from the ten words. At firmware 1.1 the request still
    // holds all ten, with nCount 4.
    r.nCount = ConfigWordCount(nTarget, device);
    return HidWritePlan{C::kTwoInterfaces, {r}};
  }
  if (In({0x2030, 0x4310, 0x4330, 0x4350, 0x4410, 0x4430, 0x4510, 0x4530, 0x4610}, nTarget)) {
    return HidWritePlan{C::kTwoInterfaces, {Set(HIDPARAM_CONFIG, Words(e, 10), 2)}};
  }
  // The two words go out as separate requests, W0 under parameter 0x20 and then W1 under 0x1F.
  if (nTarget == 0x3560) {
    return HidWritePlan{C::kRecord01, {Set(0x20, Words(e, 1)), Set(0x1F, {Low16(e.m_nBasicSetting[1])})}};
  }
  if (In({0x3500, 0x3540, 0x3570}, nTarget)) return HidWritePlan{C::kRecord01, {Set(0x20, Words(e, 1))}};
  // A nonzero count means that the table lists the model. For example, 0x3110 sends W0 and W1
  // below firmware 2.1 and W0 to W3 from it on.
  if (const int n = ConfigWordCount(nTarget, device)) {
    return HidWritePlan{C::kRecord01, {Set(HIDPARAM_CONFIG, Words(e, n))}};
  }
  // These models get the stored W0 and W1 as they are; the next row sends the packed feature word
  // in place of W0.
  if (In({0x4D06, 0x4D16, 0x4D76, 0x4D86}, nTarget)) {
    return HidWritePlan{C::kNone, {Set(HIDPARAM_FEATURES, Words(e, 2))}};
  }
  if (In({0x3052, 0x3072, 0x3082, 0x3085, 0x3340, 0x3341, 0x3350, 0x3360, 0x3370, 0x3400, 0x4023, 0x5440, 0x5441,
          0x5442, 0x5443, 0x5444, 0x5445, 0x5590, 0x5591, 0x5592, 0x5593, 0x5594, 0x5595, 0x6038, 0x6039, 0x6322,
          0x6900},
         nTarget)) {
    return HidWritePlan{C::kNone,
                        {Set(HIDPARAM_FEATURES, {fw, Low16(e.m_nBasicSetting[1])}), SetInPlace(0x17, {Vox(e)})}};
  }
  if (In({0x6800, 0x6801, 0x6802, 0x6803, 0x6804, 0x6805, 0x6810, 0x6811, 0x6812, 0x6815}, nTarget)) {
    std::vector<std::uint8_t> payload;
    // Each word is split low byte first, so 0x1234 goes out as 0x34, 0x12, and three words make a
    // payload of six bytes.
    for (std::uint16_t w : Words(e, 3)) {
      payload.push_back(static_cast<std::uint8_t>(w & 0xFF));
      payload.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return HidWritePlan{C::kNone, {Control(HIDCTL_PARAM_CONFIG, payload)}};
  }
  if (In({0x3150, 0x6500, 0x6510}, nTarget)) return HidWritePlan{C::kState, {Set(HIDPARAM_FEATURES, Words(e, 2))}};
  if (In({0x5552, 0x5553}, nTarget)) return HidWritePlan{C::kState, {Set(HIDPARAM_FEATURES, Words(e, 3))}};
  // Read once for the rows below that send W1 unchanged beside the packed feature word; other rows
  // put zero or the extra feature word in that place.
  const std::uint16_t w1 = Low16(e.m_nBasicSetting[1]);
  if (In({0x3070, 0x3080, 0x3300, 0x5534, 0x5570, 0x5580, 0x6310, 0x6320, 0x6330, 0x6335, 0x6340}, nTarget)) {
    return HidWritePlan{C::kRecordM, {Set(HIDPARAM_CONFIG, {fw, w1})}};
  }
  if (In({0x5424, 0x5426, 0x5428, 0x5430, 0x5432, 0x5434}, nTarget)) {
    return HidWritePlan{C::kRecordM,
                        {Set(HIDPARAM_CONFIG, {fw, w1}), Set(0x14, {Vox(e)}), Set(0x03, {SmartVolume(e)})}};
  }
  if (In({0x3030, 0x3032, 0x3040, 0x3050, 0x3060, 0x5510, 0x5520, 0x5522, 0x5524, 0x5526, 0x5530, 0x5532, 0x5536,
          0x5550, 0x5576, 0x5610, 0x5611, 0x5612, 0x5620, 0x5621, 0x5622, 0x5623, 0x5624, 0x5710, 0x5720, 0x5910,
          0x5920, 0x6112, 0x6114, 0x6210, 0x6400},
         nTarget)) {
    // The second word is packed from the edited fields here, not copied from W1. The tests that
    // follow append requests for some of these models, and their order is the order in the plan.
    HidWritePlan plan{C::kRecordM, {Set(HIDPARAM_CONFIG, {fw, e.PackExtraFeatureWord()})}};
    if (In({0x5520, 0x5526, 0x5720, 0x6112, 0x6114, 0x6400}, nTarget)) plan.requests.push_back(Set(0x14, {Vox(e)}));
    if (nTarget == 0x5510) plan.requests.push_back(Set(0x07, {Camera(e, 0), Camera(e, 1)}));
    if (In({0x5622, 0x5624}, nTarget)) plan.requests.push_back(Set(0x03, {SmartVolume(e)}));
    return plan;
  }
  // The second word is fixed at zero for these models, whatever W1 holds; the row after this one
  // has the same two requests but sends W1.
  if (In({0x5560, 0x5562}, nTarget)) {
    return HidWritePlan{C::kRecordM, {Set(HIDPARAM_CONFIG, {fw, 0}), Commit(HIDPARAM_CONFIG)}};
  }
  if (In({0x4050, 0x5564}, nTarget)) {
    return HidWritePlan{C::kRecordM, {Set(HIDPARAM_CONFIG, {fw, w1}), Commit(HIDPARAM_CONFIG)}};
  }
  // Three settings, each followed by its own commit. The VOX request reuses the buffer left by the
  // requests before it, while the 0x03 request starts from its own.
  if (In({0x5410, 0x5412, 0x5414, 0x5416, 0x5418, 0x5420}, nTarget)) {
    return HidWritePlan{C::kRecordM,
                        {Set(HIDPARAM_CONFIG, {fw, 0}), Commit(HIDPARAM_CONFIG), SetInPlace(0x14, {Vox(e)}),
                         Commit(0x14), Set(0x03, {SmartVolume(e)}), Commit(0x03)}};
  }
  // Four words are counted although only the first carries data. VOX goes to parameter 0x12 in
  // this row and to 0x14 in the next, so the two rows cannot be merged.
  if (In({0x6020, 0x6022, 0x6024}, nTarget)) {
    return HidWritePlan{C::kRecordM,
                        {Set(HIDPARAM_CONFIG, {fw, 0, 0, 0}), Commit(HIDPARAM_CONFIG), SetInPlace(0x12, {Vox(e)}),
                         Commit(0x12)}};
  }
  // As in the row before, four words are sent, but the third takes W2 from the edited profile.
  if (In({0x6010, 0x6012, 0x6014, 0x6016, 0x6018, 0x6026, 0x6028, 0x6030, 0x6032, 0x6034, 0x6036}, nTarget)) {
    const std::uint16_t w2 = Low16(e.m_nBasicSetting[2]);
    return HidWritePlan{C::kRecordM,
                        {Set(HIDPARAM_CONFIG, {fw, 0, w2, 0}), Commit(HIDPARAM_CONFIG), SetInPlace(0x14, {Vox(e)}),
                         Commit(0x14)}};
  }
  return std::nullopt;
}

std::optional<HidWritePlan> PlanSettings(int nTarget, const CDeviceProfile& device, const CDeviceProfile& e) {
  std::optional<HidWritePlan> plan = PlanSettingsRow(nTarget, device, e);
  // A model without a row has no plan to extend; returning here also keeps the dereference in the
  // loop valid.
  if (!plan) return plan;
  for (const LaterRequestRow& row : LaterRequestRows()) {
    // The search goes on after a match, so a model listed in several rows would get the request of
    // each row its firmware has reached, in table order.
    if (In(row.models, nTarget) && AtLeast(device, row.nMajor, row.nMinor)) plan->requests.push_back(row.make(e));
  }
  return plan;
}

// --- FM radio ---

constexpr std::uint8_t kParamFmState = 0x44;  // the FM record of the state-checked models

std::optional<HidWritePlan> PlanFmRadio(int nTarget, const CDeviceProfile& e) {
  using C = HidIdentityCheck;
  // The full record has 15 words: three leading ones, ten presets, RDS and region. Most rows share
  // it; the rows that need the other magic or the short form build their own.
  const std::vector<std::uint16_t> full = MakeFmRadioRecord(e, false, kFmRecordMagic);
  // 0x4210 needs no row of its own here, unlike in the settings, because its record has the same
  // length at every firmware.
  if (In({0x2030, 0x4210, 0x4310, 0x4330, 0x4350, 0x4410, 0x4430, 0x4510, 0x4530, 0x4610}, nTarget)) {
    return HidWritePlan{C::kTwoInterfaces, {Set(HIDPARAM_FM, full, 2)}};
  }
  if (In({0x3110, 0x3112, 0x3114, 0x3116, 0x3118, 0x3124, 0x3126, 0x3127, 0x3128, 0x3130, 0x3132, 0x3134, 0x3136,
          0x3140, 0x3142, 0x3144, 0x3146, 0x3148, 0x3152, 0x3154, 0x3156, 0x3162, 0x3170, 0x3210, 0x3211, 0x3212,
          0x3213, 0x3214, 0x3215, 0x3216, 0x3217, 0x3218, 0x3221, 0x3232, 0x3240, 0x3260, 0x3264, 0x3320, 0x3900},
         nTarget)) {
    return HidWritePlan{C::kRecord01, {Set(HIDPARAM_FM, full)}};
  }
  if (In({0x3030, 0x3032, 0x3040, 0x3050, 0x3060, 0x3070, 0x3080, 0x3310, 0x3330, 0x5424, 0x5426, 0x5428, 0x5430,
          0x5432, 0x5434, 0x5510, 0x5520, 0x5522, 0x5524, 0x5526, 0x5530, 0x5532, 0x5534, 0x5536, 0x5550, 0x5560,
          0x5562, 0x5570, 0x5576, 0x5580, 0x5610, 0x5611, 0x5612, 0x5620, 0x5621, 0x5622, 0x5623, 0x5624, 0x5710,
          0x5720, 0x5910, 0x5920, 0x6112, 0x6114, 0x6210, 0x6400},
         nTarget)) {
    return HidWritePlan{C::kRecordM, {Set(HIDPARAM_FM, full)}};
  }
  // The layout is the same full one; the alternative magic word and the commit set these models
  // apart.
  if (In({0x5412, 0x5414, 0x5416, 0x5418, 0x5420}, nTarget)) {
    return HidWritePlan{C::kRecordM,
                        {Set(HIDPARAM_FM, MakeFmRadioRecord(e, false, kFmRecordMagicAlt)), Commit(HIDPARAM_FM)}};
  }
  if (In({0x3052, 0x3072, 0x3082, 0x3085, 0x3150, 0x3350, 0x3360, 0x3370, 0x4023, 0x5440, 0x5441, 0x5442, 0x5443,
          0x5444, 0x5445, 0x5552, 0x5553, 0x5590, 0x5591, 0x5592, 0x5593, 0x5594, 0x5595, 0x6038, 0x6039, 0x6322,
          0x6500, 0x6510, 0x6900},
         nTarget)) {
    return HidWritePlan{C::kState, {Set(kParamFmState, full)}};
  }
  if (In({0x4D16, 0x4D86}, nTarget)) return HidWritePlan{C::kNone, {Set(kParamFmState, full)}};
  // The short record has six presets and so 11 words, which moves RDS and region four places
  // forward.
  if (In({0x6010, 0x6012, 0x6014, 0x6016, 0x6018, 0x6026, 0x6028, 0x6030, 0x6032, 0x6034, 0x6036}, nTarget)) {
    return HidWritePlan{C::kRecordM,
                        {Set(HIDPARAM_FM, MakeFmRadioRecord(e, true, kFmRecordMagicAlt)), Commit(HIDPARAM_FM)}};
  }
  return std::nullopt;
}

// --- speed dial ---

constexpr int kSpeedDialCount = 3;

// The word form of a number: its characters as 16-bit units, at most 20.
std::vector<std::uint16_t> SpeedDialWords(const std::string& number) {
  std::array<std::uint16_t, kTextWordCount> words{};
  // The result of TextToWords is halved to get from bytes to 16-bit units, so 6 gives three words.
  // Only the units in use are copied, and an empty number gives an empty vector.
  const int nUnits = TextToWords(words, number) / 2;
  return std::vector<std::uint16_t>(words.begin(), words.begin() + nUnits);
}

// Numbers 1 to 3 as settings requests of parameters first .. first + 2; an
// empty number as one zero word unless bEmptyAsNothing.
std::vector<HidWriteRequest> SpeedDialRequests(const CDeviceProfile& e, std::uint8_t first, bool bEmptyAsNothing) {
  std::vector<HidWriteRequest> requests;
  for (int i = 0; i < kSpeedDialCount; ++i) {
    std::vector<std::uint16_t> words = SpeedDialWords(e.m_strSpeedDial[static_cast<std::size_t>(i)]);
    // Whichever way an empty number is sent, its request stays in the plan: with bEmptyAsNothing
    // it has no words and count 0, otherwise one zero word and count 1. A number that was cleared
    // is therefore still written.
    if (words.empty() && !bEmptyAsNothing) words.push_back(0);
    // The parameter follows from the position, so number 3 goes to first + 2 even when the numbers
    // before it are empty.
    requests.push_back(Set(static_cast<std::uint8_t>(first + i), std::move(words)));
  }
  return requests;
}

std::optional<HidWritePlan> PlanSpeedDial(int nTarget, const CDeviceProfile& e) {
  using C = HidIdentityCheck;
  // The only row that sends an empty number as a request without words.
  if (In({0x2030, 0x4210, 0x4310, 0x4330, 0x4350, 0x4410, 0x4430, 0x4510, 0x4530, 0x4610}, nTarget)) {
    return HidWritePlan{C::kTwoInterfaces, SpeedDialRequests(e, HIDPARAM_SPEED_DIAL2, true)};
  }
  if (In({0x3110, 0x3112, 0x3114, 0x3116, 0x3118, 0x3127, 0x3130, 0x3132, 0x3134, 0x3136, 0x3140, 0x3142, 0x3146,
          0x3148, 0x3154, 0x3156, 0x3162, 0x3170, 0x3210, 0x3211, 0x3212, 0x3213, 0x3214, 0x3215, 0x3216, 0x3217,
          0x3218, 0x3221, 0x3232, 0x3240, 0x3260, 0x3264, 0x3320, 0x3900},
         nTarget)) {
    return HidWritePlan{C::kRecord01, SpeedDialRequests(e, HIDPARAM_SPEED_DIAL2, false)};
  }
  if (In({0x3030, 0x3032, 0x3040, 0x3050, 0x3060, 0x3300, 0x3310, 0x3330, 0x5410, 0x5412, 0x5414, 0x5416, 0x5418,
          0x5420, 0x5424, 0x5426, 0x5428, 0x5430, 0x5432, 0x5434, 0x5510, 0x5520, 0x5522, 0x5524, 0x5526, 0x5530,
          0x5532, 0x5534, 0x5536, 0x5550, 0x5570, 0x5576, 0x5580, 0x5610, 0x5611, 0x5612, 0x5620, 0x5621, 0x5622,
          0x5623, 0x5624, 0x5710, 0x5720, 0x5910, 0x5920, 0x6010, 0x6012, 0x6014, 0x6016, 0x6018, 0x6020, 0x6022,
          0x6024, 0x6026, 0x6028, 0x6030, 0x6032, 0x6034, 0x6036, 0x6112, 0x6114, 0x6210, 0x6400},
         nTarget)) {
    return HidWritePlan{C::kRecordM, SpeedDialRequests(e, HIDPARAM_SPEED_DIAL2, false)};
  }
  // These models take the numbers as control reports of bytes. The payload includes a terminating
  // zero, so an empty number is still one byte long.
  if (In({0x6800, 0x6804, 0x6811}, nTarget)) {
    HidWritePlan plan{C::kNone, {}};
    for (int i = 0; i < kSpeedDialCount; ++i) {
      plan.requests.push_back(Control(static_cast<std::uint8_t>(HIDCTL_PARAM_SPEED_DIAL + i),
                                      SpeedDialReportBytes(e.m_strSpeedDial[static_cast<std::size_t>(i)])));
    }
    return plan;
  }
  // From here on the numbers start at HIDPARAM_SPEED_DIAL, while the word requests of the rows
  // above start at HIDPARAM_SPEED_DIAL2.
  if (In({0x3052, 0x3072, 0x3082, 0x3085, 0x3340, 0x3341, 0x3350, 0x3360, 0x3370, 0x4023, 0x5440, 0x5441, 0x5442,
          0x5443, 0x5444, 0x5445, 0x5552, 0x5553, 0x5590, 0x5591, 0x5592, 0x5593, 0x5594, 0x5595, 0x6038, 0x6039,
          0x6322, 0x6500, 0x6510, 0x6900},
         nTarget)) {
    return HidWritePlan{C::kState, SpeedDialRequests(e, HIDPARAM_SPEED_DIAL, false)};
  }
  if (In({0x4D06, 0x4D16, 0x4D76, 0x4D86, 0x6461, 0x6481, 0x6491, 0x6600, 0x6610, 0x6700}, nTarget)) {
    return HidWritePlan{C::kNone, SpeedDialRequests(e, HIDPARAM_SPEED_DIAL, false)};
  }
  return std::nullopt;
}

// --- persistent-store keys ---

PsKeyWrite KeyOfWords(std::uint16_t nKey, std::initializer_list<std::uint16_t> words, std::size_t nBytes) {
  // The value has exactly nBytes bytes whatever the number of words: missing words stay zero, and
  // a word that no longer fits whole is dropped. The words {0x0102, 0} in 4 bytes give 02 01 00
  // 00.
  PsKeyWrite write{nKey, std::vector<std::uint8_t>(nBytes, 0)};
  std::size_t at = 0;
  for (std::uint16_t w : words) {
    if (at + 2 > nBytes) break;
    write.bytes[at] = static_cast<std::uint8_t>(w & 0xFF);  // host order: low byte first
    write.bytes[at + 1] = static_cast<std::uint8_t>(w >> 8);
    at += 2;
  }
  return write;
}

// Here the size follows from the words, two bytes each and low byte first, so the 15-word FM
// record becomes 30 bytes.
PsKeyWrite KeyOfWords(std::uint16_t nKey, std::span<const std::uint16_t> words) {
  PsKeyWrite write{nKey, std::vector<std::uint8_t>(words.size() * 2, 0)};
  for (std::size_t k = 0; k < words.size(); ++k) {
    write.bytes[2 * k] = static_cast<std::uint8_t>(words[k] & 0xFF);
    write.bytes[2 * k + 1] = static_cast<std::uint8_t>(words[k] >> 8);
  }
  return write;
}

// The LMP feature masks of enhanced data rate on and off.
constexpr std::array<std::uint8_t, 8> kFeatureMaskEdrOff{0xFF, 0xFE, 0x8F, 0xF8, 0x18, 0x1E, 0x59, 0x83};

// Only what differs between the edited profile and the device is written, so an unchanged page
// gives an empty list. The feature mask is compared for every model; the other keys depend on the
// model.
std::vector<PsKeyWrite> PsSettingsKeys(int nTarget, const CDeviceProfile& device, const CDeviceProfile& e) {
  std::vector<PsKeyWrite> keys;
  if (e.m_nEdrOff != device.m_nEdrOff) {
    const std::array<std::uint8_t, 8>& mask = e.m_nEdrOff == 0 ? g_psFeatureMaskFull : kFeatureMaskEdrOff;
    keys.push_back({kPsKeyFeatureMask, std::vector<std::uint8_t>(mask.begin(), mask.end())});
  }
  // The packed words are compared, not the single fields: an edit that leaves the packed word the
  // same writes nothing.
  const bool bFeatureWordChanged = e.PackFeatureWord() != device.PackFeatureWord();
  if (const FeatureWordKeyRow& row = FeatureWordKeyFrom(); In(row.models, nTarget)) {
    // Below the version each VOX value has its own two-byte key and is written only if it changed
    // itself; from the version on, one changed feature word replaces both.
    if (!AtLeast(device, row.nMajor, row.nMinor)) {
      if (e.m_nIntercomVox != device.m_nIntercomVox) {
        keys.push_back(KeyOfWords(kPsKeyIntercomVox, {Low16(e.m_nIntercomVox)}, 2));
      }
      if (e.m_nHandsfreeVox != device.m_nHandsfreeVox) {
        keys.push_back(KeyOfWords(kPsKeyHandsfreeVox, {Low16(e.m_nHandsfreeVox)}, 2));
      }
    } else if (bFeatureWordChanged) {
      // The value is four bytes long: the feature word, then a zero word.
      keys.push_back(KeyOfWords(kPsKeyFeatureWord, {e.PackFeatureWord(), 0}, 4));
    }
  } else if (In({0x2010, 0x2011, 0x2020, 0x2110, 0x2120, 0x2210, 0x2310, 0x4010, 0x4020, 0x4021, 0x4030, 0x4040,
                 0x4110, 0x4111, 0x4112, 0x4113, 0x4120, 0x4D05, 0x4D15, 0x4D21, 0x4D35, 0x4D45, 0x4D55, 0x4D65,
                 0x4D75, 0x4D85, 0x5011, 0x6000, 0x6110, 0x6111, 0x6120, 0x6121, 0x6420, 0x6430, 0x6440, 0x6450,
                 0x6460, 0x6470, 0x6480, 0x6490},
                nTarget)) {
    if (bFeatureWordChanged) keys.push_back(KeyOfWords(kPsKeyFeatureWord, {e.PackFeatureWord(), 0}, 4));
  } else if (nTarget == 0x5210) {
    if (e.m_nRadioTransmitGain != device.m_nRadioTransmitGain) {
      keys.push_back(KeyOfWords(kPsKeyTransmitGain, {Low16(e.m_nRadioTransmitGain)}, 2));
    }
    if (e.m_nAudioChannelTimeout != device.m_nAudioChannelTimeout) {
      // The product is formed as an int before it is cut to sixteen bits, so 65 is stored as 65000
      // and is the largest value that fits.
      keys.push_back(KeyOfWords(kPsKeyChannelTimeout, {Low16(e.m_nAudioChannelTimeout * 1000)}, 2));
    }
  }
  return keys;
}

}  // namespace

// Word 0 is the magic, 1 the frequency, 2 the current preset, and the presets start at 3. RDS and
// region come straight after them, at 13 and 14 in the full record but at 9 and 10 in the short
// one, so a reader must know which form it has.
std::vector<std::uint16_t> MakeFmRadioRecord(const CDeviceProfile& e, bool bShort, std::uint16_t nMagic) {
  const int nPresets = bShort ? 6 : 10;
  std::vector<std::uint16_t> record{nMagic, Low16(e.m_nFmCurrentFrequency), Low16(e.m_nFmCurrentPreset)};
  for (int i = 0; i < nPresets; ++i) record.push_back(Low16(e.m_nFmPreset[static_cast<std::size_t>(i)]));
  record.push_back(Low16(e.m_nFmRds));
  record.push_back(Low16(e.m_nFmRegion));
  return record;
}

std::vector<std::uint8_t> SpeedDialReportBytes(const std::string& number) {
  // Bytes 4 to 61 of the report: the text and its terminating zero.
  std::array<std::uint8_t, CHidControlReport::kMaxPayload> bytes{};
  // One byte less than the buffer is offered, so that a zero always remains behind the text; the
  // buffer starts out zeroed.
  const std::size_t n = Encode8Bit(number, bytes.data(), bytes.size() - 1);
  // The extra one takes the terminating zero into the result: 3 encoded bytes give a payload of 4.
  return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n) + 1);
}

// An empty optional means that no row lists the model for this page. The device profile matters
// for the settings alone, whose requests change with the firmware.
std::optional<HidWritePlan> PlanHidWrite(DeviceWriteKind kind, int nTarget, const CDeviceProfile& device,
                                         const CDeviceProfile& edited) {
  switch (kind) {
    case DeviceWriteKind::kSettings: return PlanSettings(nTarget, device, edited);
    case DeviceWriteKind::kFmRadio: return PlanFmRadio(nTarget, edited);
    case DeviceWriteKind::kSpeedDial: return PlanSpeedDial(nTarget, edited);
  }
  return std::nullopt;
}

// Lists one entry per model and version from the same tables that the plans read, so a step added
// there appears here by itself. Rows without steps add nothing, and 0x4210 gives two entries, for
// 1.1 and 1.2.
std::vector<WriteFirmwareStep> WriteFirmwareSteps() {
  std::vector<WriteFirmwareStep> steps;
  for (const ConfigWordRow& row : ConfigWordRows()) {
    for (int nModel : row.models) {
      for (const CountFrom& step : row.steps) {
        steps.push_back({DeviceWriteKind::kSettings, nModel, step.nMajor, step.nMinor});
      }
    }
  }
  for (const LaterRequestRow& row : LaterRequestRows()) {
    for (int nModel : row.models) steps.push_back({DeviceWriteKind::kSettings, nModel, row.nMajor, row.nMinor});
  }
  const FeatureWordKeyRow& keys = FeatureWordKeyFrom();
  for (int nModel : keys.models) steps.push_back({DeviceWriteKind::kSettings, nModel, keys.nMajor, keys.nMinor});
  return steps;
}

// The settings are written by difference, but the FM record and the speed dial numbers are written
// whole, changed or not. An empty list means that there is nothing to write.
std::vector<PsKeyWrite> PlanPsWrites(DeviceWriteKind kind, int nTarget, const CDeviceProfile& device,
                                     const CDeviceProfile& edited) {
  switch (kind) {
    case DeviceWriteKind::kSettings:
      return PsSettingsKeys(nTarget, device, edited);
    case DeviceWriteKind::kFmRadio: {
      // Outside these six models no FM key is produced.
      if (!In({0x4D15, 0x4D45, 0x4D65, 0x4D85, 0x5040, 0x5050}, nTarget)) return {};
      const std::vector<std::uint16_t> record = MakeFmRadioRecord(edited, false, kFmRecordMagic);
      return {KeyOfWords(kPsKeyFmRecord, record)};
    }
    case DeviceWriteKind::kSpeedDial: {
      std::vector<PsKeyWrite> keys;
      for (int i = 0; i < kSpeedDialCount; ++i) {
        // A fresh zeroed array for each number, written at its full length: the zeros behind a
        // short number are part of the value, unlike in the HID requests, which send only the
        // units in use.
        std::array<std::uint16_t, kTextWordCount> words{};
        TextToWords(words, edited.m_strSpeedDial[static_cast<std::size_t>(i)]);
        keys.push_back(KeyOfWords(static_cast<std::uint16_t>(kPsKeySpeedDial0 + i), words));
      }
      return keys;
    }
  }
  return {};
}
