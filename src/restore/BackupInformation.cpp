/*
 * Turns an archived device profile into the texts of the restore page, driven by constant tables.
 * MakeBackupInformation writes the title, version and date, looks up the key of the target model
 * and lets the current tab choose between setting rows, speed dials and FM texts. A CInfoWriter
 * works for one call and writes into the caller's BackupInformation, where the place of a row in
 * its set is the number of its pair. A setting the archive did not hold leaves a gap, so later
 * rows keep their numbers.
 */
#include "restore/BackupInformation.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <span>
#include <string_view>

#include "device/DeviceProfile.h"
#include "device/ProfileHelpers.h"
#include "device/SubPages.h"
#include "firmware/SettingsArchive.h"
#include "restore/RestorePageTexts.h"
#include "text/Format.h"
#include "text/TextUtil.h"
#include "text/Texts.h"

namespace {

// How a pair shows its member.
enum class ValueWord {
  kEnabledIfSet,    // Enabled when the member is not 0
  kEnabledIfClear,  // Enabled when the member is 0
  kDisabledIfOne,   // Disabled when the member is 1, else Enabled
  kGainLevel,       // Low / Medium / High of the radio transmit gain
  kSeconds,         // "<n> seconds"
};

// The pointer to member lets a constant table name the value to read from whichever profile is
// shown. The field is the archive key that must be held before the row is written, and word picks
// the conversion in Value().
struct PairRow {
  TextTable label;
  int CDeviceProfile::*member;
  ArchiveField field;
  ValueWord word;
  // Written only for the models 0x4D10, 0x4D30 and 0x4D40.
  bool bMicBoostModelsOnly = false;
  // The label reads "%s :" (a blank before the colon).
  bool bSpacedColon = false;
};

using P = CDeviceProfile;
using W = ValueWord;
using F = ArchiveField;

constexpr PairRow kVoxPhone{g_strSettingVoxPhone, &P::m_nHandsfreeVox, F::kHandsfreeVox, W::kEnabledIfSet};
constexpr PairRow kVoxIntercom{g_strSettingVoxIntercom, &P::m_nIntercomVox, F::kIntercomVox, W::kEnabledIfSet};
// The oldest firmware of the first headsets stored the flag the other way.
constexpr PairRow kEdrAsStored{g_strSettingEdr, &P::m_nEdrOff, F::kEdr, W::kEnabledIfSet};
// 0 reads Enabled here. kEdrAsStored takes the same member and archive key in the opposite sense
// and stands only in kRowSet1, the set for versions below 4.0.
constexpr PairRow kEdr{g_strSettingEdr, &P::m_nEdrOff, F::kEdr, W::kEnabledIfClear};
constexpr PairRow kPlc{g_strSettingPlc, &P::m_nPlc, F::kPlc, W::kEnabledIfSet};
constexpr PairRow kA2dp{g_strSettingHighQualityA2dp, &P::m_nBitpoolRate, F::kBitpoolRate, W::kEnabledIfSet};
// The last argument is bMicBoostModelsOnly. The row stands last in the sets that have it, so
// leaving it out for other models opens no gap before another pair.
constexpr PairRow kMicBoost{g_strSettingMicBoosting, &P::m_nMicrophoneBoost, F::kMicrophoneBoost, W::kEnabledIfSet,
                            true};
constexpr PairRow kSidetone{g_strSettingSidetone, &P::m_nSidetone, F::kSidetone, W::kEnabledIfSet};
constexpr PairRow kNoiseShield{g_strSettingNoiseReduction, &P::m_nIntercomNoiseShield, F::kIntercomNoiseShield,
                               W::kDisabledIfOne};
constexpr PairRow kAutoGain{g_strSettingAutoGainControl, &P::m_nAutoGainControl, F::kAutoGainControl,
                            W::kDisabledIfOne};
constexpr PairRow kGain{g_strSettingRadioTransmitGain, &P::m_nRadioTransmitGain, F::kRadioTransmitGain, W::kGainLevel};
constexpr PairRow kChannelTimeout{g_strSettingAudioChannelTimeout, &P::m_nAudioChannelTimeout,
                                  F::kAudioChannelTimeout, W::kSeconds, false, true};

// Row sets of the Basic tab: row i is pair i.
constexpr PairRow kRowSet1[] = {kVoxPhone, kVoxIntercom, kEdrAsStored};
// Moving a row changes its pair number, and the length of a set must agree with the masks in
// RestoreDisplay.cpp: the four rows here go with Hide(4, 5) there.
constexpr PairRow kRowSet2[] = {kVoxPhone, kVoxIntercom, kEdr, kPlc};
constexpr PairRow kRowSet3[] = {kVoxPhone, kVoxIntercom, kEdr, kPlc, kA2dp, kMicBoost};
constexpr PairRow kRowSet4[] = {kVoxPhone, kVoxIntercom, kEdr, kA2dp, kMicBoost};
constexpr PairRow kRowSet5[] = {kVoxPhone, kVoxIntercom, kEdr, kA2dp, kSidetone, kMicBoost};
constexpr PairRow kRowSet6[] = {kVoxPhone, kVoxIntercom, kEdr, kPlc, kA2dp};
constexpr PairRow kRowSet7[] = {kVoxPhone, kVoxIntercom, kEdr, kA2dp};
constexpr PairRow kRowSet8[] = {kVoxPhone, kVoxIntercom, kEdr, kA2dp, kSidetone};
constexpr PairRow kRowSet9[] = {kVoxPhone, kVoxIntercom, kEdr, kA2dp, kSidetone, kNoiseShield};
constexpr PairRow kRowSet10[] = {kVoxPhone, kEdr, kA2dp, kSidetone};
constexpr PairRow kRowSet11[] = {kSidetone};
constexpr PairRow kRowSet12[] = {kEdr, kA2dp, kSidetone, kNoiseShield};
constexpr PairRow kRowSet13[] = {kEdr, kA2dp, kSidetone, kNoiseShield, kAutoGain};
constexpr PairRow kRowSet14[] = {kEdr, kA2dp};
constexpr PairRow kRowSet15[] = {kVoxPhone, kEdr};
constexpr PairRow kRowSet16[] = {kVoxPhone};
constexpr PairRow kRowSet17[] = {kVoxPhone, kEdr, kPlc};
constexpr PairRow kRowSet18[] = {kVoxPhone, kEdr, kA2dp};
constexpr PairRow kRowSet19[] = {kGain, kChannelTimeout};

using RowSet = std::span<const PairRow>;

// A row set for the archived firmware below a version (major.minor); the
// last entry of a list holds every version from the one before it on.
struct VersionedRowSet {
  // The limit is exclusive: {4, 1} covers 4.0 but not 4.1, which falls to the next entry.
  int nBelowMajor;
  int nBelowMinor;
  RowSet rows;
};
// A marker rather than a version: WriteVersioned tests for it before it compares, so the last
// entry matches whatever the profile holds.
constexpr int kFromHere = 0x7FFF;

constexpr VersionedRowSet kFirstHeadsetsBasic[] = {
    {4, 0, kRowSet1}, {4, 1, kRowSet2}, {4, 2, kRowSet3}, {5, 0, kRowSet4}, {kFromHere, 0, kRowSet5}};
// From 4.2 on the PLC row is gone, so high-quality A2DP moves from pair 4 to pair 3.
constexpr VersionedRowSet kRiderHeadsetsBasic[] = {
    {4, 0, kRowSet1}, {4, 1, kRowSet2}, {4, 2, kRowSet6}, {kFromHere, 0, kRowSet7}};
constexpr VersionedRowSet k2020Basic[] = {{1, 1, kRowSet8}, {kFromHere, 0, kRowSet9}};
// Pair 2 changes from PLC to high-quality A2DP at 1.2, and the sidetone joins as pair 3 at 2.0.
constexpr VersionedRowSet kCompactHeadsetsBasic[] = {{1, 2, kRowSet17}, {2, 0, kRowSet18}, {kFromHere, 0, kRowSet10}};

using Versioned = std::span<const VersionedRowSet>;

// What the Basic tab of a key shows.
enum class BasicKind { kNothing, kList, kRows, kVersioned };

// The models of a key (a key holds at most kMaxKeyModels).
constexpr int kMaxKeyModels = 41;
// Fixed storage instead of a vector lets the whole catalogue be constexpr; the first n places are
// in use and the rest stay zero.
struct ModelSet {
  constexpr ModelSet(std::initializer_list<int> list) {
    // A list longer than kMaxKeyModels would index past the array, which is a compile error in a
    // constant expression. The key that starts with 0x3110 already fills all 41 places, so one
    // more model there needs a larger limit.
    for (int nModel : list) codes[std::size_t(n++)] = nModel;
  }
  // The search ends after n codes, so a target of 0 does not match the unused zero places.
  bool Contains(int nModel) const { return std::find(codes.begin(), codes.begin() + n, nModel) != codes.begin() + n; }
  std::array<int, kMaxKeyModels> codes{};
  int n = 0;
};

// The basic kind decides which of rows and versioned is read; the helpers below leave the other
// one empty.
struct InfoKey {
  ModelSet models;
  BasicKind basic;
  RowSet rows;          // kRows
  Versioned versioned;  // kVersioned
  bool bSpeedDials;     // the Speed Dial tab shows the numbers
  bool bFmTexts;        // the FM Radio tab (or no tab) shows the FM block
  bool bEveryTab;       // the rows are written whatever the tab
};

constexpr InfoKey Rows(ModelSet models, RowSet rows, bool bSpeedDials, bool bFm) {
  return {models, BasicKind::kRows, rows, {}, bSpeedDials, bFm, false};
}
constexpr InfoKey ByVersion(ModelSet models, Versioned sets, bool bFm) {
  return {models, BasicKind::kVersioned, {}, sets, true, bFm, false};
}
// MakeBackupInformation has no branch for kList, so the Basic tab of these models gets no pairs,
// while their other tabs can.
constexpr InfoKey List(ModelSet models, bool bFm) {
  return {models, BasicKind::kList, {}, {}, true, bFm, false};
}
// Gives the same texts as a model that no key holds: title, version and date without pairs.
constexpr InfoKey Nothing(ModelSet models) {
  return {models, BasicKind::kNothing, {}, {}, false, false, false};
}
// The two tab flags can stay false, because the test of bEveryTab comes first and they are not
// reached.
constexpr InfoKey EveryTab(ModelSet models, RowSet rows) {
  return {models, BasicKind::kRows, rows, {}, false, false, true};
}

// The keys in the order they are tested (they hold no model twice).
constexpr InfoKey kInfoKeys[] = {
    ByVersion({0x4D10, 0x4D30, 0x4D40, 0x4D20, 0x4D50, 0x5010, 0x5060, 0x5061, 0x5030, 0x5080, 0x5040, 0x5050},
              kFirstHeadsetsBasic, true),
    Rows({0x6000}, kRowSet10, true, false),
    Rows({0x4D21}, kRowSet11, true, true),
    Rows({0x4D75}, kRowSet8, true, false),
    Rows({0x5011}, kRowSet8, true, false),
    ByVersion({0x5020, 0x5070}, kRiderHeadsetsBasic, false),
    Rows({0x4040}, kRowSet11, false, false),
    ByVersion({0x2020}, k2020Basic, false),
    Rows({0x6110, 0x6111}, kRowSet12, true, false),
    Rows({0x6120, 0x6121}, kRowSet12, true, false),
    Rows({0x4110, 0x4111}, kRowSet14, true, false),
    Rows({0x4112}, kRowSet14, true, false),
    Rows({0x4113}, kRowSet14, true, false),
    Rows({0x4120}, kRowSet13, true, false),
    List({0x4210, 0x4310, 0x4350, 0x4330, 0x4430, 0x4410, 0x4510, 0x4530, 0x4610, 0x2030}, true),
    List({0x5610, 0x5611, 0x5612, 0x5620, 0x5621}, true),
    List({0x5520, 0x3300, 0x5424, 0x5434, 0x5428, 0x5430, 0x5432, 0x5426, 0x6112, 0x6114,
          0x5534, 0x6310, 0x6340, 0x3070, 0x3080, 0x6320, 0x6335, 0x6330, 0x5526, 0x5720},
         true),
    List({0x5530, 0x5532, 0x5550}, true),
    Nothing({0x6800, 0x6805, 0x6804, 0x6810, 0x6815, 0x6811, 0x6812, 0x6801, 0x6802, 0x6803}),
    Nothing({0x6510, 0x6500, 0x3150, 0x6461, 0x6481, 0x6700, 0x6491, 0x6600, 0x6610, 0x4D16,
             0x5590, 0x3085, 0x5552, 0x5553, 0x6900, 0x3350, 0x3360, 0x3370, 0x5440, 0x5441,
             0x5442, 0x5443, 0x5444, 0x5445, 0x5595, 0x5591, 0x5592, 0x5593, 0x5594, 0x4023,
             0x6322, 0x3052, 0x3082, 0x3072, 0x6038, 0x6039, 0x4D06, 0x4D76, 0x4D86}),
    List({0x3110, 0x3146, 0x3140, 0x3112, 0x3114, 0x3116, 0x3118, 0x3136, 0x3130, 0x3142, 0x3128,
          0x3124, 0x3126, 0x3144, 0x3152, 0x3127, 0x3170, 0x3134, 0x3162, 0x3900, 0x3260, 0x3264,
          0x3132, 0x3210, 0x3218, 0x3221, 0x3214, 0x3217, 0x3212, 0x3216, 0x3211, 0x3215, 0x3232,
          0x3240, 0x3156, 0x3213, 0x3148, 0x3154, 0x3320, 0x3310, 0x3330},
         true),
    List({0x5710}, true),
    List({0x5623, 0x5622, 0x5624}, true),
    List({0x5524, 0x5536, 0x5522}, true),
    List({0x3030, 0x3032, 0x3050, 0x3060, 0x3040}, true),
    List({0x6210}, true),
    List({0x6400}, true),
    List({0x5910, 0x5920}, true),
    List({0x5560, 0x5562, 0x5564, 0x4050, 0x5410, 0x5412, 0x5414, 0x5420, 0x5418, 0x5416}, true),
    List({0x6020, 0x6022, 0x6024}, false),
    List({0x6010, 0x6018, 0x6012, 0x6014, 0x6016, 0x6026, 0x6028, 0x6030, 0x6032, 0x6034, 0x6036}, true),
    List({0x5510, 0x5580, 0x5576, 0x5570}, true),
    Rows({0x6420}, kRowSet15, true, false),
    Rows({0x6470}, kRowSet15, true, false),
    Rows({0x6460}, kRowSet15, true, false),
    Rows({0x6480}, kRowSet15, true, false),
    Rows({0x6490}, kRowSet15, true, false),
    Rows({0x6440}, kRowSet15, true, false),
    Rows({0x6450}, kRowSet15, true, false),
    Rows({0x6430}, kRowSet16, true, false),
    ByVersion({0x4D05, 0x4D35, 0x4D55, 0x4D15, 0x4D45, 0x4D65}, kCompactHeadsetsBasic, true),
    Rows({0x4D85}, kRowSet10, true, true),
    EveryTab({0x4020, 0x2310, 0x2010, 0x2011, 0x2110, 0x2210, 0x4030, 0x4010}, kRowSet18),
    EveryTab({0x4021, 0x2120}, kRowSet16),
    EveryTab({0x5210}, kRowSet19),
};

// The pointer leads into the constant table and stays valid. A null result is normal and means
// that the model has no pairs.
const InfoKey* FindInfoKey(int nTarget) {
  for (const InfoKey& key : kInfoKeys) {
    if (key.models.Contains(nTarget)) return &key;
  }
  return nullptr;
}

// These three share kFirstHeadsetsBasic with nine other models, so the version list alone cannot
// tell who gets the microphone boost row.
bool IsMicBoostModel(int nTarget) { return nTarget == 0x4D10 || nTarget == 0x4D30 || nTarget == 0x4D40; }

// name as the label of a value, with the colon of nLanguage; bSpaced: the
// plain colon after a blank.
std::string Labelled(const std::string& name, int nLanguage, bool bSpaced = false) {
  // The extra blank applies only where the language uses the plain ":"; a different colon text is
  // appended unchanged even when bSpaced is set.
  const std::string_view colon = LabelColon(nLanguage);
  return name + (bSpaced && colon == ":" ? " :" : std::string(colon));
}

std::string OnOff(bool bEnabled, int nLanguage) {
  return bEnabled ? GetStrEnabled(nLanguage) : GetStrDisabled(nLanguage);
}

// Keeps references to the request, the profile and the result, so all three must outlive it; it is
// meant for use within one call.
class CInfoWriter {
 public:
  // Dereferences pArchived at once, so both functions that create a writer return early when it is
  // null.
  CInfoWriter(const BackupInfoRequest& request, BackupInformation& info)
      : m_r(request), m_p(*request.pArchived), m_info(info), m_nLanguage(request.nLanguage) {}

  // Without a key list every setting counts as held, and the profile's values are shown as they
  // are. nIndex picks one element of a numbered setting, such as a speed dial.
  bool Held(ArchiveField field, int nIndex = 0) const { return m_r.pKeys == nullptr || m_r.pKeys->Has(field, nIndex); }

  // The second loop bound keeps a set longer than kInfoPairCount from writing past info.pairs.
  void WriteRows(RowSet rows) {
    for (std::size_t i = 0; i < rows.size() && i < kInfoPairCount; ++i) {
      const PairRow& row = rows[i];
      // For 0x4D20 with firmware 4.1 this skips row 5 of kRowSet3, the pair that k4D20Basic hides
      // for that version.
      if (row.bMicBoostModelsOnly && !IsMicBoostModel(m_r.nTarget)) continue;
      if (!Held(row.field)) continue;
      BackupInfoPair& pair = m_info.pairs[i];
      pair.bWritten = true;
      const std::string name = row.label[m_nLanguage];
      pair.label = Labelled(name, m_nLanguage, row.bSpacedColon);
      pair.value = Value(row);
    }
  }

  // Returns after the first match; going on would let the later sets overwrite the pairs.
  void WriteVersioned(Versioned sets) {
    for (const VersionedRowSet& set : sets) {
      if (set.nBelowMajor == kFromHere || m_p.CompareVersion(set.nBelowMajor, set.nBelowMinor) < 0) {
        WriteRows(set.rows);
        return;
      }
    }
  }

  // An archived but empty number is still written, with the word for empty, while a number the
  // archive did not hold leaves its pair unwritten.
  void WriteSpeedDials() {
    for (int i = 0; i < 3; ++i) {
      if (!Held(ArchiveField::kSpeedDial, i)) continue;
      BackupInfoPair& pair = m_info.pairs[std::size_t(i)];
      pair.bWritten = true;
      pair.label = Labelled(FormatText("%s %d", {g_strSpeedDial[m_nLanguage], IntText(i + 1)}), m_nLanguage);
      const std::string& number = m_p.m_strSpeedDial[std::size_t(i)];
      pair.value = number.empty() ? g_strEmpty[m_nLanguage] : number;
    }
  }

  // Replaces the date label and date that MakeBackupInformation wrote before, so it has to run
  // after them. When the region was not held, the label still changes and the text becomes empty.
  void WriteFmTexts() {
    m_info.dateLabel = Labelled(g_strSettingRadioRegion[m_nLanguage], m_nLanguage);
    m_info.date = Held(ArchiveField::kFmRegion) ? g_strRegionNames.At(m_nLanguage, m_p.m_nFmRegion) : std::string();
    // n takes 1, 3, 5, 7 and 9. For n = 7, i is 6, so presets 7 and 8 go to the label and value of
    // pair 3.
    for (int n = 1; n <= 10; n += 2) {
      const int i = n - 1;  // presets n and n + 1 share pair i / 2
      // The two presets share one bWritten flag, so both must be held; one missing preset leaves
      // out its neighbour too.
      if (!Held(ArchiveField::kFmPreset, i) || !Held(ArchiveField::kFmPreset, i + 1)) continue;
      BackupInfoPair& pair = m_info.pairs[std::size_t(i / 2)];
      pair.bWritten = true;
      pair.bLabelLeft = true;
      pair.label = PresetText(n);
      pair.value = PresetText(n + 1);
    }
    // Pair 5 is free for this row because the presets end at pair 4.
    if (Held(ArchiveField::kFmRds)) {
      BackupInfoPair& pair = m_info.pairs[5];
      pair.bWritten = true;
      pair.label = Labelled(g_strSettingRdsAf[m_nLanguage], m_nLanguage);
      pair.value = OnOff(m_p.m_nFmRds != 0, m_nLanguage);
    }
  }

 private:
  // Each enumerator returns from the switch; the empty text after it is reached only by a value
  // outside the enumeration.
  std::string Value(const PairRow& row) const {
    const int n = m_p.*(row.member);
    switch (row.word) {
      case ValueWord::kEnabledIfSet: return OnOff(n != 0, m_nLanguage);
      case ValueWord::kEnabledIfClear: return OnOff(n == 0, m_nLanguage);
      // Only 1 counts as disabled: 0, and a number such as 2, read Enabled.
      case ValueWord::kDisabledIfOne: return OnOff(n != 1, m_nLanguage);
      // The stored gain is not itself a position in the word table, so it is converted to an index
      // first.
      case ValueWord::kGainLevel: return g_strLowMediumHigh.At(m_nLanguage, RadioTransmitGainToIndex(n));
      case ValueWord::kSeconds: return FormatText("%d %s", {IntText(n), GetStrSeconds(m_nLanguage)});
    }
    return {};
  }

  // Preset n (1..10): the left column (odd n) indented, the numbers 1 to 9
  // after a blank, the frequency in MHz with one decimal.
  std::string PresetText(int n) const {
    const int nPreset = m_p.m_nFmPreset[std::size_t(n - 1)];
    std::string frequency;
    // 0 marks a preset without a station and must not be shown as 0.0 MHz.
    if (nPreset == 0) {
      frequency = g_strEmpty[m_nLanguage];
    } else {
      char mhz[32];
      // The preset counts hundredths of a MHz, so 8750 becomes "87.5". std::to_chars ignores the
      // locale, which keeps the decimal point a dot, and writes no terminating null, hence the end
      // pointer below.
      const auto end = std::to_chars(mhz, mhz + sizeof mhz, nPreset / 100.0, std::chars_format::fixed, 1).ptr;
      // Below 100 MHz two blanks stand in for the missing digit: 8750 gives "  87.5 MHz" and 10130
      // gives "101.3 MHz".
      frequency = (nPreset < 10000 ? "  " : "") + std::string(mhz, end) + " MHz";
    }
    // Preset 2 at 8750 gives " 2:   87.5 MHz"; preset 1 has 25 more blanks in front, and preset 10
    // starts directly with its number.
    return FormatText("%s%s%d: %s", {n % 2 == 1 ? std::string(25, ' ') : std::string(), n < 10 ? " " : "",
                                     IntText(n), frequency});
  }

  const BackupInfoRequest& m_r;
  const CDeviceProfile& m_p;
  BackupInformation& m_info;
  int m_nLanguage;
};

}  // namespace

// Bit i stands for pair i, the order that the masks of hidden pairs in RestoreDisplay.cpp use as
// well.
std::bitset<kInfoPairCount> BackupInformation::WrittenPairs() const {
  std::bitset<kInfoPairCount> written;
  for (std::size_t i = 0; i < pairs.size(); ++i) written[i] = pairs[i].bWritten;
  return written;
}

// Without a profile the result stays empty. With one, the title, version and date are written even
// for a model that no key holds.
BackupInformation MakeBackupInformation(const BackupInfoRequest& request) {
  BackupInformation info;
  if (request.pArchived == nullptr) return info;
  const CDeviceProfile& p = *request.pArchived;
  const int nLanguage = request.nLanguage;
  const int nTarget = request.nTarget;

  info.title = GetStrBackupInfoTitle(nLanguage);
  const std::string majorMinor = FormatText("%d.%d", {IntText(p.m_nVersionMajor), IntText(p.m_nVersionMinor)});
  const std::string fourNumbers =
      FormatText("%d.%d.", {IntText(p.m_nSecondaryVersionType), IntText(p.m_nSecondaryVersion)}) + majorMinor;
  if (nTarget == kModelFourPartCamera) {
    info.version = "v" + fourNumbers;
  } else if (nTarget == 0x5345 || nTarget == 0x5346) {
    // Here the secondary version follows instead, so the same numbers give "v3.4.2".
    info.version = "v" + majorMinor + "." + IntText(p.m_nSecondaryVersion);
  } else {
    info.version = "v" + majorMinor;
  }
  // The version field is filled in either case; the flag tells which of the two texts carries the
  // number.
  info.bVersionInLabel = request.nVoicePromptItems >= 1;
  if (info.bVersionInLabel) {
    info.versionLabel = GetStrVersion(nLanguage) + LabelSeparator(nLanguage) + "v" +
                        (nTarget == kModelFourPartCamera ? fourNumbers : majorMinor);
  } else {
    info.versionLabel = Labelled(GetStrVersion(nLanguage), nLanguage);
  }
  info.dateLabel = Labelled(g_strDate[nLanguage], nLanguage);
  // A missing key list counts as dated, as in Held(); a date the archive did not hold stays empty
  // instead of being formatted from the profile.
  const bool bDated = request.pKeys == nullptr || request.pKeys->Has(ArchiveField::kDateArchived);
  info.date = bDated ? std::string(TrimBlanks(FormatLocalDateTime(std::time_t(p.m_timeArchived), nLanguage))) : "";

  const InfoKey* pKey = FindInfoKey(nTarget);
  if (pKey == nullptr) return info;
  // Created after the texts above are complete, since the FM block overwrites two of them.
  CInfoWriter writer(request, info);
  const int nTab = request.nTabKind;
  // Keys with bEveryTab ignore the tab. For the others the last branch takes each kind that is
  // neither settings nor speed dial, including 0; without bFmTexts the date row then keeps the
  // archive date.
  if (pKey->bEveryTab || nTab == kSubPageDeviceSettings) {
    if (pKey->basic == BasicKind::kRows) writer.WriteRows(pKey->rows);
    if (pKey->basic == BasicKind::kVersioned) writer.WriteVersioned(pKey->versioned);
  } else if (nTab == kSubPageSpeedDial) {
    if (pKey->bSpeedDials) writer.WriteSpeedDials();
  } else if (pKey->bFmTexts) {
    writer.WriteFmTexts();
  }
  return info;
}

// Adds to a result that is already filled and leaves the rest of it alone. It does not look up the
// model's key, so bSpeedDials has no effect and the caller decides whether the pairs apply.
void WriteBackupSpeedDials(const BackupInfoRequest& request, BackupInformation& info) {
  if (request.pArchived == nullptr) return;
  CInfoWriter(request, info).WriteSpeedDials();
}
