/*
 * Moves the settings of a BlueCore device between its persistent store and the program, and writes
 * the patch values that belong to a device target. Reading picks one table row by model and
 * firmware version and asks for the keys that row names, filling a PsSettingValues that CopyTo
 * then hands to a profile. Writing goes the other way, choosing by target and by the version in
 * the saved profile. The bool results speak of refused writes; a failed read instead leaves a
 * default in the values, and its key can be found in the CPsStore lists, which UnreadSettingsOf
 * translates into flags for the settings concerned.
 */
#include "transport/PsSettings.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "device/DeviceProfile.h"
#include "device/ProfileHelpers.h"
#include "device/Version.h"
#include "transport/HidDiscovery.h"

// ApplyOldRevisionTable writes these 30 words as one value, so their number and order are part of
// what the device receives.
const std::array<std::uint16_t, 30> g_psOldRevisionPatch = {
    0x2A00, 0x0050, 0x3100, 0x0050, 0xFC00, 0x2700, 0x0040, 0x2E00, 0x0040, 0x0000,
    0x2800, 0x0030, 0x2E00, 0x0030, 0x0400, 0x2B00, 0x0020, 0x3100, 0x0020, 0x0800,
    0x2E00, 0x0010, 0x3600, 0x0010, 0x0C00, 0x3800, 0x0000, 0x3A00, 0x0000, 0x1000,
};

namespace {

// The value stays an int in the comparison, so a negative code or one above 0xFFFF matches nothing
// instead of being cut to 16 bits.
template <std::size_t N>
bool Contains(const std::array<std::uint16_t, N>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool Contains(std::initializer_list<int> list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// --- patch sets of the newer hardware revisions ---

struct PatchValue {
  std::uint16_t key;
  std::vector<std::uint16_t> words;
};

// No target stands in two groups. ApplyPsPatches stops at the first group that names its target,
// so a target added to a second one would get the first group's values alone.
struct PatchGroup {
  std::vector<int> targets;
  std::vector<PatchValue> values;  // in the order they are written
};

// Built on the first call and kept until the program ends, so references into it stay valid.
const std::vector<PatchGroup>& PatchGroups() {
  static const std::vector<PatchGroup> groups = {
      {{0x4D15, 0x4D45, 0x4D65, 0x5040, 0x5050},
       {{0x0017, {0x0010}},
        {0x0021, {0x0008}},
        {0x0031, {0x0B00, 0x0000, 0x1100, 0x0000, 0x0000, 0x1600, 0x0000, 0x1100, 0x0000, 0x0800,
                  0x2700, 0x0000, 0x1600, 0x0000, 0x1000}}}},
      {{0x4D05, 0x4D35, 0x4D55, 0x4D85},
       {{0x0017, {0x0008}},
        {0x0021, {0x0008}},
        {0x002D, {0x0008}},
        {0x0031, {0x0B00, 0x0000, 0x1100, 0x0000, 0x0000, 0x1200, 0x0000, 0x1100, 0x0000, 0x0400,
                  0x1900, 0x0000, 0x1600, 0x0000, 0x0800}},
        {0x01F6, {0x0027}},
        {0x0209, {0x0001}},
        {0x0242, {0x0000}}}},
      {{0x4D10, 0x4D30, 0x4D40, 0x4D20, 0x4D50},
       {{0x0017, {0x0010}},
        {0x0021, {0x000C}},
        {0x002D, {0x0010}},
        {0x0031, {0x1600, 0x0050, 0x1900, 0x0050, 0xFC00, 0x1E00, 0x0050, 0x2000, 0x0050, 0x0000,
                  0x1C00, 0x0040, 0x1E00, 0x0040, 0x0400, 0x1D00, 0x0030, 0x1F00, 0x0030, 0x0800,
                  0x1F00, 0x0020, 0x2100, 0x0020, 0x0C00, 0x2000, 0x0000, 0x2200, 0x0000, 0x1000}},
        {0x01F6, {0x0027}},
        {0x0209, {0x0001}},
        {0x0242, {0x0000}}}},
      {{0x6110},
       {{0x0017, {0x000A}},
        {0x0021, {0x000A}},
        {0x002D, {0x0010}},
        {0x0031, {0x0500, 0x0000, 0x0600, 0x0000, 0xFA00, 0x0A00, 0x0000, 0x0A00, 0x0000, 0xFE00,
                  0x0F00, 0x0000, 0x1100, 0x0000, 0x0200, 0x1500, 0x0000, 0x1700, 0x0000, 0x0600,
                  0x1C00, 0x0000, 0x1E00, 0x0000, 0x0A00}},
        {0x01F6, {0x0027}},
        {0x0209, {0x0001}},
        {0x0242, {0x0000}}}},
      {{0x6120},
       {{0x0017, {0x000A}},
        {0x0021, {0x000A}},
        {0x002D, {0x000A}},
        {0x0031, {0x0F00, 0x0000, 0x1100, 0x0000, 0x0200, 0x1500, 0x0000, 0x1700, 0x0000, 0x0600,
                  0x1C00, 0x0000, 0x1E00, 0x0000, 0x0A00, 0x0000, 0x2200, 0x0000, 0x1000}},
        {0x01F6, {0x0027}},
        {0x0209, {0x0001}},
        {0x0242, {0x0000}}}},
  };
  return groups;
}

// --- model groups of the settings tables ---

// Models whose settings moved from two VOX keys to the feature word at 4.0.
constexpr std::array<std::uint16_t, 14> kVoxKeyModels = {0x4D10, 0x4D20, 0x4D30, 0x4D40, 0x4D50,
                                                         0x5010, 0x5020, 0x5030, 0x5040, 0x5050,
                                                         0x5060, 0x5061, 0x5070, 0x5080};
// Models with the feature word and speed dial from their first firmware.
constexpr std::array<std::uint16_t, 22> kFeatureAndSpeedDialModels = {
    0x2020, 0x4110, 0x4111, 0x4112, 0x4113, 0x4120, 0x4D21, 0x4D75, 0x5011, 0x6000, 0x6110,
    0x6111, 0x6120, 0x6121, 0x6420, 0x6430, 0x6440, 0x6450, 0x6460, 0x6470, 0x6480, 0x6490};
// Models whose speed dial came with firmware 1.3 or 1.2.
constexpr std::array<std::uint16_t, 6> kLateSpeedDialModels = {0x4D05, 0x4D15, 0x4D35,
                                                               0x4D45, 0x4D55, 0x4D65};
// Models with the feature word only.
constexpr std::array<std::uint16_t, 10> kFeatureOnlyModels = {0x2010, 0x2011, 0x2110, 0x2120, 0x2210,
                                                              0x2310, 0x4010, 0x4020, 0x4021, 0x4030};

// --- feature word bits ---

struct FeatureBit {
  int bit;
  // A pointer to the field, which lets one loop in ReadFeatureBits fill every setting of the word.
  int PsSettingValues::*member;
  int unreadable;  // the value when key 0x028E cannot be read
};

// Bit 7 has no entry, so naming it in a row of the read table would have no effect. A new bit
// needs an entry here as well as in the rows of the models that have it.
constexpr FeatureBit kFeatureBits[] = {
    {0, &PsSettingValues::m_nHandsfreeVox, 1},
    {1, &PsSettingValues::m_nIntercomVox, 0},
    {2, &PsSettingValues::m_nEdrOff, 0},
    {3, &PsSettingValues::m_nVoicePrompt, 0},
    {4, &PsSettingValues::m_nPlc, 1},
    {5, &PsSettingValues::m_nBitpoolRate, 1},
    {6, &PsSettingValues::m_nMicrophoneBoost, 1},
    {8, &PsSettingValues::m_nSidetone, 0},
    {9, &PsSettingValues::m_nIntercomNoiseShield, 0},
    {10, &PsSettingValues::m_nAutoGainControl, 0},
};

// Builds a mask from bit numbers 0 to 15: Bits({0, 2}) is 0x0005, and kBits0To5 below comes to
// 0x003F.
constexpr std::uint16_t Bits(std::initializer_list<int> bits) {
  std::uint16_t mask = 0;
  for (int bit : bits) mask = std::uint16_t(mask | (1u << bit));
  return mask;
}

constexpr std::uint16_t kBits0To5 = Bits({0, 1, 2, 3, 4, 5});
constexpr std::uint16_t kBits0To6 = Bits({0, 1, 2, 3, 4, 5, 6});

// --- the read table, rows tested from the top ---

enum class SpeedDialRead { kNo, kYes, kAbove };

// One row tells which keys are read for its models within a version range. The lower version
// belongs to the range and the upper one does not, so the end of one row can serve as the start of
// the next.
struct ReadRow {
  std::vector<int> models;
  int fromMajor, fromMinor;    // the row applies from this version (0.0: any)
  int belowMajor, belowMinor;  // and below this one (0.0: no limit)
  std::uint16_t featureBits;   // bits of key 0x028E read
  bool voxKeys;                // keys 0x0298, 0x0299 and 0x00EF
  SpeedDialRead speedDial;
  // The version itself is excluded: with 4.2 here, 4.2 reads no speed dial and 4.3 does.
  int aboveMajor, aboveMinor;  // for kAbove
  std::vector<int> fmModels;   // models of the row that read the FM record
  std::vector<int> oldRevisionModels;
  bool radioKeys;              // keys 0x02AC and 0x02AA
};

const std::vector<ReadRow>& ReadRows() {
  const std::vector<int> voxModels(kVoxKeyModels.begin(), kVoxKeyModels.end());
  const std::vector<int> lateModels(kLateSpeedDialModels.begin(), kLateSpeedDialModels.end());
  // A model stands in more than one row only where the version ranges join without overlap: 0x2020
  // has one row below 1.1 and one from 1.1 on, which adds bit 9. When splitting a row, keep the
  // two limits equal, or versions between them find no row and none of their settings are read.
  static const std::vector<ReadRow> rows = {
      {voxModels, 0, 0, 4, 0, 0, true, SpeedDialRead::kNo, 0, 0, {0x5040, 0x5050}, {}, false},
      {voxModels, 4, 0, 5, 0, kBits0To6, false, SpeedDialRead::kAbove, 4, 2, {0x5040, 0x5050}, {}, false},
      {voxModels, 5, 0, 0, 0, Bits({0, 1, 2, 3, 4, 5, 6, 8}), false, SpeedDialRead::kYes, 0, 0, {0x5040, 0x5050}, {}, false},
      {{0x6000}, 0, 0, 0, 0, Bits({0, 2, 3, 4, 5, 6, 8}), false, SpeedDialRead::kYes, 0, 0, {}, {}, false},
      {{0x4D21}, 0, 0, 0, 0, Bits({8}), false, SpeedDialRead::kYes, 0, 0, {}, {}, false},
      {{0x4D75, 0x5011}, 0, 0, 0, 0, Bits({0, 1, 2, 3, 4, 5, 6, 8}), false, SpeedDialRead::kYes, 0, 0, {}, {}, false},
      {{0x4040}, 0, 0, 0, 0, Bits({0, 1, 2, 3, 4, 5, 6, 8, 9}), false, SpeedDialRead::kNo, 0, 0, {}, {}, false},
      {{0x2020}, 0, 0, 1, 1, Bits({0, 1, 2, 3, 4, 5, 6, 8}), false, SpeedDialRead::kYes, 0, 0, {}, {}, false},
      {{0x2020}, 1, 1, 0, 0, Bits({0, 1, 2, 3, 4, 5, 6, 8, 9}), false, SpeedDialRead::kYes, 0, 0, {}, {}, false},
      {{0x6110, 0x6111, 0x6120, 0x6121}, 0, 0, 0, 0, Bits({2, 3, 4, 5, 6, 8, 9}), false, SpeedDialRead::kYes, 0, 0, {}, {}, false},
      {{0x4110, 0x4111, 0x4112, 0x4113}, 0, 0, 0, 0, kBits0To6, false, SpeedDialRead::kYes, 0, 0, {}, {}, false},
      {{0x4120}, 0, 0, 0, 0, Bits({0, 1, 2, 3, 4, 5, 6, 8, 9, 10}), false, SpeedDialRead::kYes, 0, 0, {}, {}, false},
      {{0x6420, 0x6440, 0x6450, 0x6460, 0x6470, 0x6480, 0x6490}, 0, 0, 0, 0, Bits({0, 2}), false, SpeedDialRead::kYes, 0, 0, {}, {}, false},
      {{0x6430}, 0, 0, 0, 0, Bits({0}), false, SpeedDialRead::kYes, 0, 0, {}, {}, false},
      {lateModels, 0, 0, 2, 0, kBits0To5, false, SpeedDialRead::kAbove, 1, 2, {0x4D15, 0x4D45, 0x4D65}, {0x4D35, 0x4D55}, false},
      {lateModels, 2, 0, 0, 0, Bits({0, 1, 2, 3, 4, 5, 8}), false, SpeedDialRead::kAbove, 1, 2, {0x4D15, 0x4D45, 0x4D65}, {0x4D35, 0x4D55}, false},
      {{0x4D85}, 0, 0, 0, 0, Bits({0, 1, 2, 3, 4, 5, 8}), false, SpeedDialRead::kYes, 0, 0, {0x4D85}, {}, false},
      {{0x2010, 0x2011, 0x2110, 0x2120, 0x2210, 0x2310, 0x4010, 0x4020, 0x4030}, 0, 0, 0, 0, kBits0To5, false, SpeedDialRead::kNo, 0, 0, {}, {}, false},
      {{0x4021}, 0, 0, 0, 0, Bits({0}), false, SpeedDialRead::kNo, 0, 0, {}, {}, false},
      {{0x5210}, 0, 0, 0, 0, 0, false, SpeedDialRead::kNo, 0, 0, {}, {}, true},
  };
  return rows;
}

// Returns the first row that fits, or null for a model or version the table does not cover. The
// pointer leads into the static table and need not be freed.
const ReadRow* FindReadRow(int nModel, int nMajor, int nMinor) {
  for (const ReadRow& row : ReadRows()) {
    if (std::find(row.models.begin(), row.models.end(), nModel) == row.models.end()) continue;
    if (CompareVersionPair(nMajor, nMinor, row.fromMajor, row.fromMinor) < 0) continue;
    // A limit of 0.0 means none; without this test each version would count as being at or above
    // it, and open-ended rows would never match.
    if ((row.belowMajor != 0 || row.belowMinor != 0) &&
        CompareVersionPair(nMajor, nMinor, row.belowMajor, row.belowMinor) >= 0) {
      continue;
    }
    return &row;
  }
  return nullptr;
}

// --- values as the device keeps them ---

std::uint16_t Low16(int value) { return std::uint16_t(value & 0xFFFF); }

// Lays the record out as the device keeps it: three leading words, ten presets in words 3 to 12,
// then RDS and region. PsSettingValues::CopyTo takes the same positions apart, so the two must
// change together.
std::array<std::uint16_t, kPsFmRecordWords> FmRecordOf(const CDeviceProfile& profile) {
  std::array<std::uint16_t, kPsFmRecordWords> words{};
  words[0] = Low16(profile.m_nFmMagicCode);
  words[1] = Low16(profile.m_nFmCurrentFrequency);
  words[2] = Low16(profile.m_nFmCurrentPreset);
  for (int i = 0; i < 10; ++i) words[3 + i] = Low16(profile.m_nFmPreset[i]);
  words[13] = Low16(profile.m_nFmRds);
  words[14] = Low16(profile.m_nFmRegion);
  return words;
}

bool WriteWord(CPsStore& store, std::uint16_t key, int value) {
  // Only the low 16 bits go out, so -1 is written as 0xFFFF. The word needs a variable of its own
  // because the span below points at it.
  const std::uint16_t word = Low16(value);
  return store.WriteWords(key, std::span(&word, 1));
}

bool WriteFeatureWord(CPsStore& store, const CDeviceProfile& saved) {
  // The value is two words long and the second is written as 0. ReadFeatureBits asks for the same
  // length and uses the first word alone.
  const std::array<std::uint16_t, 2> words = {saved.PackFeatureWord(), 0};
  return store.WriteWords(kPsKeyFeatureWord, words);
}

bool WriteSpeedDial(CPsStore& store, const CDeviceProfile& saved) {
  for (int i = 0; i < 3; ++i) {
    // A fresh cleared array for each text, so nothing of a longer previous one goes out behind a
    // shorter one.
    std::array<std::uint16_t, kTextWordCount> words{};
    TextToWords(words, saved.m_strSpeedDial[i]);
    // The first refused write ends the loop: the texts before it are already on the device, and
    // those after it are not tried.
    if (!store.WriteWords(std::uint16_t(kPsKeySpeedDial0 + i), words)) return false;
  }
  return true;
}

bool WriteFmRecord(CPsStore& store, const CDeviceProfile& saved) {
  return store.WriteWords(kPsKeyFmRecord, FmRecordOf(saved));
}

// Touches just the fields whose bits the row names; the others keep what values held before. With
// a word of 0x0105 and a mask for bits 0 and 2, both fields become 1, and bit 8, though set, is
// passed over.
void ReadFeatureBits(CPsStore& store, std::uint16_t bitsRead, int nModel, PsSettingValues& values) {
  std::array<std::uint16_t, 2> words{};
  const bool ok = store.ReadWords(kPsKeyFeatureWord, words);
  for (const FeatureBit& entry : kFeatureBits) {
    if ((bitsRead & (1u << entry.bit)) == 0) continue;
    int value = entry.unreadable;
    // Model 0x4D21 takes sidetone as on when the word cannot be read, unlike the other models. The
    // line must stand before the next one, so that a bit really read wins.
    if (entry.member == &PsSettingValues::m_nSidetone && nModel == 0x4D21) value = 1;
    if (ok) value = (words[0] >> entry.bit) & 1;
    values.*entry.member = value;
  }
}

void ReadSpeedDial(CPsStore& store, PsSettingValues& values) {
  for (int i = 0; i < 3; ++i) {
    std::array<std::uint16_t, kTextWordCount> words{};
    // Cleared before the read, so a text that cannot be read comes out empty rather than keeping
    // an earlier one.
    values.m_strSpeedDial[i].clear();
    if (store.ReadWords(std::uint16_t(kPsKeySpeedDial0 + i), words)) WordsToText(values.m_strSpeedDial[i], words);
  }
}

// Reads the FM record; an unknown first word is replaced by an empty record,
// on the device too. False when that write was refused.
bool ReadFmRecord(CPsStore& store, PsSettingValues& values) {
  std::array<std::uint16_t, kPsFmRecordWords> words{};
  if (store.ReadWords(kPsKeyFmRecord, words)) {
    for (int i = 0; i < kPsFmRecordWords; ++i) values.fm[i] = words[i];
  } else {
    // A read that failed for whatever reason yields an empty record in memory only. Because its
    // first word is valid, the check below returns before the write, so a passing read failure
    // does not wipe the presets on the device.
    values.fm.fill(0);
    values.fm[0] = kFmMagicCode;
  }
  // Either magic code marks a usable record, which is kept with the code it came with.
  if (values.fm[0] == kFmMagicCode || values.fm[0] == kFmMagicCodeAlt) return true;
  values.fm.fill(0);
  values.fm[0] = kFmMagicCode;
  std::array<std::uint16_t, kPsFmRecordWords> empty{};
  empty[0] = kFmMagicCode;
  return store.WriteWords(kPsKeyFmRecord, empty);
}

// The older revision's table for a device whose address lies below its
// model group's newer-revision batch. False when the write was refused.
bool ApplyOldRevisionTable(CPsStore& store, int nDeviceTarget, std::string* pAddressText) {
  std::array<std::uint8_t, 8> address{};
  // Without the address the revision is unknown, so nothing is written. This counts as success,
  // because the result speaks of refused writes only.
  if (!store.ReadBytes(kPsKeyAddress, address)) return true;
  if (pAddressText != nullptr) *pAddressText = FormatPsAddress(address);
  // The table goes only to units not recognised as the newer revision. The address text is handed
  // out before this test, so the caller gets it for both kinds.
  if (IsNewHardwareRevision(nDeviceTarget, FormatPsRevision(address))) return true;
  return store.WriteWords(kPsKeyRevisionTable, g_psOldRevisionPatch);
}

void ReadRadioKeys(CPsStore& store, PsSettingValues& values) {
  std::uint16_t gain = 0;
  // Failure is tested first because a failed read leaves gain at 0, which would otherwise be taken
  // for the low step. Values read are brought to three steps: below 14 gives 12, 14 to 16 gives
  // 15, and above 16 gives 17.
  if (!store.ReadWord(kPsKeyTransmitGain, &gain)) {
    values.m_nRadioTransmitGain = 15;
  } else if (gain < 14) {
    values.m_nRadioTransmitGain = 12;
  } else if (gain > 16) {
    values.m_nRadioTransmitGain = 17;
  } else {
    values.m_nRadioTransmitGain = 15;
  }
  std::uint16_t timeout = 0;
  // The device keeps thousandths of a second, and the division drops the remainder: 3500 gives 3.
  // Anything outside 3 to 60 becomes 5, so 2999 (2 seconds) and a failed read (0) both end as 5.
  const int seconds = store.ReadWord(kPsKeyChannelTimeout, &timeout) ? timeout / 1000 : 0;
  values.m_nAudioChannelTimeout = (seconds < 3 || seconds > 60) ? 5 : seconds;
}

}  // namespace

// Bytes 1 and 5 are left out and the rest are reordered: 11 22 33 44 55 66 77 88 gives
// "887755[114433]". The bracketed part is the same text FormatPsRevision returns.
std::string FormatPsAddress(std::span<const std::uint8_t, 8> b) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X%02X%02X[%02X%02X%02X]", b[7], b[6], b[4], b[0], b[3], b[2]);
  return text;
}

std::string FormatPsRevision(std::span<const std::uint8_t, 8> b) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X", b[0], b[3], b[2]);
  return text;
}

// Copies each field, including those the model's row did not read, so whatever the object held for
// them before the read replaces the profile's values too.
void PsSettingValues::CopyTo(CDeviceProfile& profile) const {
  profile.m_nHandsfreeVox = m_nHandsfreeVox;
  profile.m_nIntercomVox = m_nIntercomVox;
  profile.m_nEdrOff = m_nEdrOff;
  profile.m_nVoicePrompt = m_nVoicePrompt;
  profile.m_nPlc = m_nPlc;
  profile.m_nBitpoolRate = m_nBitpoolRate;
  profile.m_nMicrophoneBoost = m_nMicrophoneBoost;
  profile.m_nSidetone = m_nSidetone;
  profile.m_nIntercomNoiseShield = m_nIntercomNoiseShield;
  profile.m_nAutoGainControl = m_nAutoGainControl;
  profile.m_nRadioTransmitGain = m_nRadioTransmitGain;
  profile.m_nAudioChannelTimeout = m_nAudioChannelTimeout;
  profile.m_nFmMagicCode = fm[0];
  profile.m_nFmCurrentFrequency = fm[1];
  profile.m_nFmCurrentPreset = fm[2];
  for (int i = 0; i < 10; ++i) profile.m_nFmPreset[i] = fm[3 + i];
  profile.m_nFmRds = fm[13];
  profile.m_nFmRegion = fm[14];
  profile.m_strSpeedDial = m_strSpeedDial;
}

// Keys that hold no setting, such as the address, add nothing, and a key listed twice changes
// nothing. The feature word and the third speed dial unanswered give kUnreadConfiguration together
// with the third speed-dial flag.
int UnreadSettingsOf(std::span<const std::uint16_t> unansweredKeys) {
  int nUnread = 0;
  for (const std::uint16_t key : unansweredKeys) {
    switch (key) {
      case kPsKeyFeatureWord:
      case kPsKeyIntercomVox:
      case kPsKeyHandsfreeVox:
      case kPsKeyFeatureMask:
      case kPsKeyTransmitGain:
      case kPsKeyChannelTimeout: nUnread |= kUnreadConfiguration; break;
      case kPsKeyFmRecord: nUnread |= kUnreadFmRadio; break;
      case kPsKeySpeedDial0:
      case kPsKeySpeedDial0 + 1:
      // Relies on the three speed-dial flags being neighbouring bits in key order: the key after
      // kPsKeySpeedDial0 shifts the first flag by one.
      case kPsKeySpeedDial0 + 2: nUnread |= kUnreadSpeedDial1 << (key - kPsKeySpeedDial0); break;
      default: break;
    }
  }
  return nUnread;
}

bool ApplyPsPatches(CPsStore& store, int nDeviceTarget) {
  for (const PatchGroup& group : PatchGroups()) {
    if (std::find(group.targets.begin(), group.targets.end(), nDeviceTarget) == group.targets.end()) continue;
    for (const PatchValue& value : group.values) {
      // A refused write ends the patch at once, with the values before it already on the device.
      // The values are fixed, so running the whole group again is possible.
      if (!store.WriteWords(value.key, value.words)) return false;
    }
    return true;
  }
  // A target in no group needs no patch, which counts as success.
  return true;
}

// The version tested here is the one in the saved profile, not one read from the device, so the
// profile must carry the version whose key layout is to be written. The first refused write ends
// the work and returns false; what was written before it stays.
bool WritePsSettings(CPsStore& store, int nDeviceTarget, const CDeviceProfile& saved) {
  if (Contains(kVoxKeyModels, nDeviceTarget)) {
    // Below 4.0 the two VOX settings have a key each; from 4.0 on they are bits of the feature
    // word.
    if (saved.CompareVersion(4, 0) < 0) {
      if (!WriteWord(store, kPsKeyIntercomVox, saved.m_nIntercomVox)) return false;
      if (!WriteWord(store, kPsKeyHandsfreeVox, saved.m_nHandsfreeVox)) return false;
    } else {
      if (!WriteFeatureWord(store, saved)) return false;
      // Speed dial is written only above 4.2, the same limit the read table uses: a 4.2 profile
      // gets its feature word alone.
      if (saved.CompareVersion(4, 2) > 0 && !WriteSpeedDial(store, saved)) return false;
    }
    if (Contains({0x5040, 0x5050}, nDeviceTarget)) return WriteFmRecord(store, saved);
    return true;
  }
  if (Contains(kFeatureAndSpeedDialModels, nDeviceTarget)) {
    return WriteFeatureWord(store, saved) && WriteSpeedDial(store, saved);
  }
  if (nDeviceTarget == 0x4040 || Contains(kFeatureOnlyModels, nDeviceTarget)) return WriteFeatureWord(store, saved);
  if (Contains(kLateSpeedDialModels, nDeviceTarget)) {
    if (!WriteFeatureWord(store, saved)) return false;
    if (saved.CompareVersion(1, 3) > 0 && !WriteSpeedDial(store, saved)) return false;
    if (Contains({0x4D15, 0x4D45, 0x4D65}, nDeviceTarget)) return WriteFmRecord(store, saved);
    return true;
  }
  if (nDeviceTarget == 0x4D85) {
    return WriteFeatureWord(store, saved) && WriteSpeedDial(store, saved) && WriteFmRecord(store, saved);
  }
  if (nDeviceTarget == 0x5210) {
    // Seconds go back to thousandths, the reverse of ReadRadioKeys. The product has to fit 16
    // bits: the longest time read, 60, gives 60000, and 65 is the last that fits.
    return WriteWord(store, kPsKeyTransmitGain, saved.m_nRadioTransmitGain) &&
           WriteWord(store, kPsKeyChannelTimeout, saved.m_nAudioChannelTimeout * 1000);
  }
  return true;
}

// True does not mean that everything was read: false stands for a refused write, which can come
// from the older revision's table or from replacing an FM record. The row is chosen by nModel and
// the version, while nDeviceTarget serves the revision check alone.
bool ReadPsSettings(CPsStore& store, int nModel, int nMajor, int nMinor, int nDeviceTarget,
                    PsSettingValues& values, std::string* pAddressText) {
  const ReadRow* row = FindReadRow(nModel, nMajor, nMinor);
  // With no row, values and the address text stay as the caller passed them.
  if (row == nullptr) return true;
  bool writesOk = true;
  if (row->featureBits != 0) ReadFeatureBits(store, row->featureBits, nModel, values);
  if (row->voxKeys) {
    std::uint16_t word = 0;
    // These older keys give the whole word as the setting, not a single bit, and a failed read
    // gives 0.
    values.m_nIntercomVox = store.ReadWord(kPsKeyIntercomVox, &word) ? word : 0;
    values.m_nHandsfreeVox = store.ReadWord(kPsKeyHandsfreeVox, &word) ? word : 0;
    std::array<std::uint8_t, 8> mask{};
    // EDR counts as off only when the mask was read and equals the full mask; an unreadable mask
    // gives 0.
    values.m_nEdrOff = store.ReadBytes(kPsKeyFeatureMask, mask) && mask == g_psFeatureMaskFull ? 1 : 0;
  }
  if (std::find(row->oldRevisionModels.begin(), row->oldRevisionModels.end(), nModel) !=
      row->oldRevisionModels.end()) {
    // The call stands left of the && so that it runs whatever happened before. The FM step below
    // does the same, so a refused table does not keep the FM record from being read.
    writesOk = ApplyOldRevisionTable(store, nDeviceTarget, pAddressText) && writesOk;
  }
  const bool speedDial = row->speedDial == SpeedDialRead::kYes ||
                         (row->speedDial == SpeedDialRead::kAbove &&
                          CompareVersionPair(nMajor, nMinor, row->aboveMajor, row->aboveMinor) > 0);
  if (speedDial) ReadSpeedDial(store, values);
  // The FM list is narrower than the row's models: of the VOX group, only 0x5040 and 0x5050 read
  // the record.
  if (std::find(row->fmModels.begin(), row->fmModels.end(), nModel) != row->fmModels.end()) {
    writesOk = ReadFmRecord(store, values) && writesOk;
  }
  if (row->radioKeys) ReadRadioKeys(store, values);
  return writesOk;
}
