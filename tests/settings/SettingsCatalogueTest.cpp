// The catalogue of the settings grid without a grid: how many row sets and
// rows each family of models has, that every model code has one block, the
// rows of chosen models at each firmware threshold and variant, and the
// value, selection and greying rules of the rows.
#include <gtest/gtest.h>

#include <climits>
#include <tuple>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device/ModelList.h"
#include "settings/DeviceSettingRules.h"
#include "settings/SettingsCatalogue.h"
#include "text/Language.h"
#include "text/TextTables.h"
#include "text/Texts.h"

namespace {

using Setup = std::function<void(CDeviceProfile&)>;

// A recognised device of a model at a firmware version, the page's edited
// copy of its profile and the main window's variants.
struct Device {
  // Tests fill a Device with designated initialisers, which C++ accepts only in declaration order
  // and only on an aggregate. Adding a constructor or reordering these fields would stop the test
  // cases from compiling; a new field with a default can be slotted in without touching them.
  int nModel = 0;
  // The defaults describe firmware 1.0 with no secondary version, so a case names only the parts
  // it is about. The four numbers go into the profile as major, minor, secondary type and
  // secondary number.
  int nMajor = 1, nMinor = 0, nType = 0, nNumber = 0;
  // With nVariant1 at 3 many models show the station guide row that they drop at 4: model 0x5534
  // has StationGuideField at 3 and not at 4. Speaker type 0 lies in the basic range 0 to 7, so the
  // models that select by type still build rows by default.
  int nVariant1 = 3, nVariant2 = 5, nVariant3 = 0, nSpeakerType = 0;
  int nLanguagePack = 0;
  // English is the default because most tests compare option texts with English literals.
  int nLanguage = LANG_ENGLISH;
  // The rules that choose a row set read this profile, for instance the firmware version and the
  // language pack. Make rewrites it from the numbers above, so a change to nMajor after Make has
  // no effect on the rows.
  CDeviceProfile device{};
  // The values, selections and greying come from this copy. A test that needs the two profiles to
  // differ changes edited after Make has run, since Make overwrites it.
  CDeviceProfile edited{};

  // The device's profile (set up by setup) and an edited copy of it.
  Device& Make(const Setup& setup = {}) {
    // Starting from a fresh profile keeps a second call of Make from inheriting what an earlier
    // setup wrote.
    device = CDeviceProfile();
    // The model and version are written before setup runs, so a setup may still override them. The
    // model also reaches the context separately, from nModel, in Context.
    device.m_nModel = nModel;
    device.m_nVersionMajor = nMajor;
    device.m_nVersionMinor = nMinor;
    device.m_nSecondaryVersionType = nType;
    device.m_nSecondaryVersion = nNumber;
    device.m_nLanguagePack = nLanguagePack;
    // An empty std::function throws when called, so the default argument has to be tested first.
    // Cases without a setup therefore get the plain profile.
    if (setup) setup(device);
    // The copy is taken after setup has run, so a word set there is seen both by the rules that
    // read the device and by those that read the edited profile. Copying earlier would leave the
    // edited values at their defaults, and the value cases would test nothing.
    edited = device;
    // Returning the object allows chains such as d.Make(setup).Rows(). Rows hands back a vector by
    // value, so the result can outlive the Device it was built from.
    return *this;
  }
  // The context holds pointers to the two profiles inside this Device, not copies. It must not be
  // used after the Device is gone, and a later change to device or edited shows through a context
  // that was built earlier.
  SettingsGridContext Context() const {
    SettingsGridContext c;
    c.nDeviceTarget = nModel;
    c.nLanguage = nLanguage;
    c.nHidVariant1 = nVariant1;
    c.nHidVariant2 = nVariant2;
    c.nHidVariant3 = nVariant3;
    c.nSpeakerType = nSpeakerType;
    c.pDevice = &device;
    c.pEdited = &edited;
    return c;
  }
  // The rows are built anew on each call, so a test can change the edited profile and call again.
  // References into one result do not follow a later change.
  std::vector<SettingsGridRow> Rows() const { return SettingsGridRows(Context()); }
};

// The rows as "Name:value", the value being a check row's 1 or 0 and a
// choice row's selected index or "-", with "#" for a greyed cell.
std::string Golden(const std::vector<SettingsGridRow>& rows) {
  // The text keeps the order of the rows, so a golden comparison fails for a swapped pair as well
  // as for a wrong value. For example, a choice row without a selection whose cell is greyed
  // becomes "BackdropSensitivityWord0:-#".
  std::string text;
  for (const SettingsGridRow& row : rows) {
    // The blank goes before every row but the first, which leaves no blank at either end. No rows
    // at all give the empty string, which is what the cases for models without rows expect.
    if (!text.empty()) text += ' ';
    text += SettingName(row.id);
    text += ':';
    // The number in nCheck is printed as it is, so a stray value such as 2 would show up in the
    // comparison instead of passing as "on".
    if (row.kind == CellKind::Check) text += std::to_string(row.nCheck);
    else text += row.nSelection < 0 ? "-" : std::to_string(row.nSelection);
    // The mark is added after the value because greying and value are independent: a greyed row
    // still shows its own state, as in "RecordMusicCamera:1#".
    if (row.bGreyed) text += '#';
  }
  return text;
}

// The same text with its blanks and line breaks made single blanks.
std::string Squeeze(const std::string& text) {
  // Stream extraction skips runs of white space, so the expected texts may be pieced together
  // without counting blanks. " StationGuideWord0:1 " followed by " VoxSensitivityWord1:-" has two
  // blanks in the middle and comes out with one, and blanks at the ends vanish.
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The pointer leads into the vector that was passed in, so that vector must be a live variable
// while the pointer is used. If an id occurred twice, the first row would be found.
const SettingsGridRow* FindRow(const std::vector<SettingsGridRow>& rows, SettingId id) {
  for (const SettingsGridRow& row : rows) {
    if (row.id == id) return &row;
  }
  // Null is an ordinary answer here, used by tests that want a row to be absent, such as the HD
  // speaker row on model 0x3341. Tests that need the row go through RowOf or assert on the pointer
  // first.
  return nullptr;
}

// The row of id; an empty row (and a failure) when there is none.
const SettingsGridRow& RowOf(const std::vector<SettingsGridRow>& rows, SettingId id) {
  // The placeholder is static so that the returned reference stays valid after the call.
  // ADD_FAILURE records the failure without leaving the test, so the caller carries on with this
  // default row and its comparisons are reported as well.
  static const SettingsGridRow kMissing;
  const SettingsGridRow* row = FindRow(rows, id);
  if (row == nullptr) ADD_FAILURE() << "no row " << SettingName(id);
  return row != nullptr ? *row : kMissing;
}

// Converting the literals to a vector of strings lets EXPECT_EQ compare whole option lists, so
// length, order and wording are all checked at once and a failure prints both lists.
std::vector<std::string> English(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

// --- counts -----------------------------------------------------------------

struct FamilyCounts {
  // The model codes stand in one text separated by blanks, the form that
  // device_rules::ForEachModel and ListHasModel are given. A block belongs to the family whose
  // list holds its first code.
  const char* models;
  // Where all four are given, nRows is the sum of nChecks and nChoices, as in 154 = 115 + 39 for
  // model 0x4210. A negative nChecks means that neither of the last two is compared. An edit of
  // the catalogue that adds a check row must raise both nRows and nChecks here.
  int nRowSets, nRows, nChecks, nChoices;
  int nBlocks = 0;  // 0: not counted for the family
};

// The families of models as the catalogue is written, with the number of
// their row sets and rows (check and choice rows).
const FamilyCounts kFamilies[] = {
    {"0x4210", 14, 154, 115, 39},
    {"0x4310 0x4330 0x4350 0x4510 0x4530 0x4610 0x2030 0x4410 0x4430", 6, 78, 66, 12},
    {"0x5424 0x5428 0x5430 0x5432 0x5434 0x5426 0x5520 0x6112 0x6114", 11, 122, 98, 24},
    {"0x3300 0x5534 0x3340 0x3341 0x3400 0x4023 0x6322 0x3052 0x3072 0x3082", 8, 71, 52, 19},
    {"0x5590 0x5552 0x6900 0x5440 0x5441 0x5442 0x5443 0x5444 0x5445 0x5591 0x5593 0x5595 0x5592 0x5594", 10, 83, 57,
     26},
    {"0x5510", 4, 88, 62, 26},
    {"0x5526 0x5720 0x5610 0x5611 0x5612 0x5620 0x5621 0x5580 0x5570 0x5576 0x5530 0x5532 0x5550", 22, 217, 199, 18},
    {"0x6038 0x6039 0x3085 0x6310 0x6340 0x3080 0x3070 0x6320 0x6335 0x6330 0x3560 0x3570 0x3540 0x3500 0x3350 0x3360"
     " 0x3370",
     11, 46, 33, 13},
    {"0x3110 0x3146 0x3140 0x3112 0x3114 0x3127 0x3170 0x3264", 19, 307, 234, 73, 8},
    {"0x3128 0x3124 0x3126 0x3152 0x3144 0x3150", 9, 36, 27, 9, 5},
    {"0x6800 0x6801 0x6802 0x6803 0x6804 0x6805 0x6810 0x6811 0x6812 0x6815 0x5553 0x6510 0x6500", 8, 42, 21, 21, 8},
    {"0x3211 0x3215 0x3212 0x3216 0x3221 0x3132 0x3134 0x3210 0x3218 0x3217 0x3214", 15, 248, 166, 82, 7},
    {"0x3320 0x3310 0x3330", 3, 50, 35, 15, 3},
    {"0x3232 0x3162 0x3900 0x3260 0x3156 0x3213 0x3240 0x3148 0x3154 0x3116 0x3130 0x3118 0x3136 0x3142", 10, 133, 93,
     40, 10},
    // Families whose check and choice rows are not counted (-1).
    {"0x5710 0x5623 0x5622 0x5624 0x5524 0x5536 0x5522 0x6210 0x6400 0x5910 0x5920", 19, 156, -1, -1, 9},
    {"0x5410 0x5412 0x5414 0x5420 0x5418 0x5416", 15, 176, -1, -1, 6},
    {"0x6010 0x6012 0x6014 0x6016 0x6026 0x6028 0x6030 0x6032 0x6036 0x6034 0x6018 0x6020 0x6022 0x6024", 10, 101, -1,
     -1, 7},
    {"0x3030 0x3032 0x3050 0x3060 0x3040 0x5560 0x5562 0x5564 0x4050", 13, 26, -1, -1, 9},
};

// The models whose block builds no rows.
const std::set<int> kModelsWithoutRows = {0x3130, 0x3350, 0x3360, 0x3370};
// Models that show the grid but have no block in the catalogue: their grid
// stays empty.
const std::set<int> kGridModelsWithoutBlock = {0x6461, 0x6481, 0x6491, 0x6600, 0x6610, 0x6700};

// The codes come back in the order in which the list is walked, and the family search relies on
// there being at least one, since it takes the front element.
std::vector<int> Codes(const char* list) {
  std::vector<int> codes;
  device_rules::ForEachModel(list, [&](int code) { codes.push_back(code); });
  return codes;
}

TEST(SettingsCatalogue, EachFamilyHasItsRowSetsAndRows) {
  // The totals are keyed by the address of the entry in kFamilies. That array does not move, so
  // the final loop finds the same key again with &f. Any copy of an entry used as a key would
  // miss.
  std::map<const FamilyCounts*, FamilyCounts> derived;
  for (const CatalogueBlock& block : SettingsCatalogueBlocks()) {
    const FamilyCounts* family = nullptr;
    for (const FamilyCounts& f : kFamilies) {
      // The first code of a block decides its family. The inner loop does not stop at a match, so
      // with a code listed in two families the last one would win; the next test checks that a
      // listed code has exactly one block.
      if (device_rules::ListHasModel(f.models, Codes(block.models).front())) family = &f;
    }
    // This has to be an ASSERT, because the lines below dereference family. A block added to the
    // catalogue without a line in kFamilies ends the test here, with its models in the message.
    ASSERT_NE(family, nullptr) << "block " << block.models << " belongs to no family";
    for (int code : Codes(block.models)) {
      // The family was found from one code only, so the remaining codes of the block must be
      // checked against the same list. Otherwise a block that covers models of two families would
      // be counted wholly for the first.
      EXPECT_TRUE(device_rules::ListHasModel(family->models, code)) << block.models << " spans two families";
    }
    // try_emplace inserts the zeroed counts when a family is met for the first time and leaves
    // existing counts alone afterwards. The reference stays good while other families are
    // inserted, because std::map does not move its nodes.
    FamilyCounts& counts = derived.try_emplace(family, FamilyCounts{family->models, 0, 0, 0, 0}).first->second;
    ++counts.nBlocks;
    for (const RowSetCase& rowSet : block.cases) {
      ++counts.nRowSets;
      for (const RowEntry& entry : rowSet.rows) {
        ++counts.nRows;
        // The kind is looked up from the setting, not stored in the row entry, so the counts
        // follow the description of the setting.
        const CellKind kind = DescribeSetting(entry.id).kind;
        // An entry with a condition other than None can show one of two settings in the same
        // place, as the last row of model 0x3112 shows either of two equalisers. It is counted as
        // one row under the kind of its first setting, which is correct only if both are check
        // rows or both are choice rows.
        if (entry.altWhen.source.kind != ValueSource::Kind::None) {
          EXPECT_EQ(DescribeSetting(entry.alternative).kind, kind) << "the two settings of a row differ in kind";
        }
        // The conditional picks one of the two counters and yields the counter itself, so the
        // increment lands in counts and not in a copy.
        ++(kind == CellKind::Check ? counts.nChecks : counts.nChoices);
      }
    }
  }
  for (const FamilyCounts& f : kFamilies) {
    // operator[] creates an entry of zeros for a family that no block fell into. Such a family
    // then fails against its expected numbers in the comparisons below, where a plain lookup would
    // have nothing to read.
    const FamilyCounts& d = derived[&f];
    EXPECT_EQ(d.nRowSets, f.nRowSets) << f.models;
    EXPECT_EQ(d.nRows, f.nRows) << f.models;
    // Families with -1 still have their row sets and rows compared; the split by kind is left out
    // because there is no expected number to hold it against.
    if (f.nChecks >= 0) {
      EXPECT_EQ(d.nChecks, f.nChecks) << f.models;
      EXPECT_EQ(d.nChoices, f.nChoices) << f.models;
    }
    if (f.nBlocks != 0) {
      EXPECT_EQ(d.nBlocks, f.nBlocks) << f.models;
    }
  }
}

TEST(SettingsCatalogue, EveryModelCodeHasExactlyOneBlockAndIsAGridModel) {
  for (const FamilyCounts& f : kFamilies) {
    for (int code : Codes(f.models)) {
      int nBlocks = 0;
      // ListHasModel gives a bool that is added as 0 or 1, so nBlocks is the number of blocks that
      // list the code. Both 0 and 2 are errors: with 0 the grid would be empty, and with 2 the
      // order of the blocks would decide which rows a model gets.
      for (const CatalogueBlock& block : SettingsCatalogueBlocks()) nBlocks += device_rules::ListHasModel(block.models, code);
      EXPECT_EQ(nBlocks, 1) << std::hex << code;
      EXPECT_TRUE(IsSettingsGridModel(code)) << std::hex << code;
      const CatalogueBlock* block = FindCatalogueBlock(code);
      // The lookup is checked separately from the count, because FindCatalogueBlock could fail or
      // return another block even when exactly one lists the code. The ASSERT protects the
      // dereference on the next line.
      ASSERT_NE(block, nullptr) << std::hex << code;
      EXPECT_TRUE(device_rules::ListHasModel(block->models, code));
    }
  }
  // The codes of the blocks with no cases are gathered and compared as a set. Equality works in
  // both directions: a block that loses its rows by accident fails, and so does a model in
  // kModelsWithoutRows that has gained some.
  std::set<int> withoutRows;
  for (const CatalogueBlock& block : SettingsCatalogueBlocks()) {
    if (block.cases.empty()) {
      for (int code : Codes(block.models)) withoutRows.insert(code);
    }
  }
  EXPECT_EQ(withoutRows, kModelsWithoutRows);
  // Every grid model but six has its block, and every block's models show
  // the grid.
  std::set<int> gridWithoutBlock;
  // The scan covers the whole range of 16-bit codes, so it also finds grid models that appear in
  // no list of this test. The counter is an int; a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would not end.
  for (int code = 0; code <= 0xFFFF; ++code) {
    if (IsSettingsGridModel(code) && FindCatalogueBlock(code) == nullptr) gridWithoutBlock.insert(code);
  }
  // The six exceptions are compared as an exact set. Giving one of them a block, or adding a grid
  // model without one, fails here until kGridModelsWithoutBlock is brought in line.
  EXPECT_EQ(gridWithoutBlock, kGridModelsWithoutBlock);
  // The first loop of this test starts from the families, this one from the catalogue itself.
  // Together they catch a code that stands in a block but is not a model with a grid.
  for (const CatalogueBlock& block : SettingsCatalogueBlocks()) {
    for (int code : Codes(block.models)) EXPECT_TRUE(IsSettingsGridModel(code)) << std::hex << code;
  }
  EXPECT_EQ(FindCatalogueBlock(0x4D10), nullptr) << "a model with fixed rows";
  // Zero is the model of a Device that was never given one, and it must find no block.
  EXPECT_EQ(FindCatalogueBlock(0), nullptr);
}

// --- rows of chosen models at their thresholds ------------------------------

struct GoldenCase {
  // The fields are filled by position in the table below, so their order here is part of the
  // table's format. The expected text comes last, after the model, the four parts of the version
  // and the three variants.
  int nModel;
  // The version has four parts because some thresholds lie inside a minor version. On model
  // 0x4210, 2.0 with type 2 and number 2 gives 13 rows, while the same version with number 3 gives
  // 15.
  int nMajor, nMinor, nType, nNumber;
  // The second variant matters for model 0x4210 in combination with the first: at firmware 2.1
  // with 4 and 6 the motion sensor row is greyed, and at 3.0 with 3 and 6 it is gone from the
  // list.
  int nVariant1, nVariant2, nVariant3;
  // The text lists the rows in grid order in the notation of Golden. On a zeroed profile a 1 after
  // a check row means that a stored 0 counts as on, and a "-" after a choice row means that 0
  // selects no option.
  const char* rows;
};

// Every model's rows on a profile whose words and members are all 0.
const GoldenCase kGoldenRows[] = {
    // Model 0x4210, m_nHidVariant3 = 1.
    {0x4210, 1, 0, 0, 0, 3, 5, 1,
     "VoxPhoneWord2:1 SidetoneWord2:1 ConcurrentAudioWord2:1 BackdropSensitivityWord0:-#"},
    {0x4210, 1, 1, 0, 0, 3, 5, 1,
     "VoxPhoneWord2:1 SidetoneWord2:1 MotionSensorWord3:- ConcurrentAudioWord2:1 BackdropSensitivityWord0:-#"
     " NavigationAppWord2:1#"},
    {0x4210, 1, 4, 0, 0, 3, 5, 1,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# AudioBoostWord2:1 MotionSensorWord3:-"
     " VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 SidetoneWord2:1 NoiseShieldWord2:1"},
    {0x4210, 2, 1, 0, 0, 3, 5, 1,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# AudioBoostWord2:1 SmartVolumeWord2:0"
     " MotionSensorWord3:- VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1"
     " SidetoneWord2:1 NoiseShieldWord2:1"},
    {0x4210, 2, 5, 0, 0, 3, 5, 1,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# SmartVolumeWord2:0 MotionSensorWord3:-"
     " VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1 SidetoneWord2:1"
     " NoiseShieldWord2:1 AudioBoostWord2:1 SpeakersWord4:0 EqualizerMusicWord4:0#"},
    // Model 0x4210, any other m_nHidVariant3.
    {0x4210, 1, 0, 0, 0, 3, 5, 0,
     "VoxPhoneWord2:1 SidetoneWord2:1 ConcurrentAudioWord2:1 BackdropSensitivityWord0:-#"},
    {0x4210, 1, 1, 0, 0, 3, 5, 6,
     "VoxPhoneWord2:1 SidetoneWord2:1 MotionSensorWord3:- ConcurrentAudioWord2:1 BackdropSensitivityWord0:-#"
     " NavigationAppWord2:1#"},
    {0x4210, 1, 2, 0, 0, 3, 5, 0,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# AudioBoostWord2:1 MotionSensorWord3:-"
     " VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 SidetoneWord2:1 NoiseShieldWord2:1"},
    {0x4210, 2, 0, 2, 2, 3, 5, 0,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# AudioBoostWord2:1 SmartVolumeWord2:0"
     " MotionSensorWord3:- VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1"
     " SidetoneWord2:1 NoiseShieldWord2:1"},
    {0x4210, 2, 0, 2, 3, 3, 5, 0,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# SmartVolumeWord2:0 MotionSensorWord3:-"
     " VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1 SidetoneWord2:1"
     " NoiseShieldWord2:1 AudioBoostWord2:1 HdSpeakerWord4:1 EqualizerWord4:0#"},
    {0x4210, 2, 1, 0, 0, 4, 6, 0,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# SmartVolumeWord2:0 MotionSensorWord3:-#"
     " VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1 SidetoneWord2:1"
     " NoiseShieldWord2:1 AudioBoostWord2:1 HdSpeakerWord4:1 EqualizerWord4:0#"},
    {0x4210, 2, 2, 0, 0, 4, 5, 2,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# SmartVolumeWord2:0 MotionSensorWord3:-"
     " VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 SidetoneWord2:1 NoiseShieldWord2:1"
     " AudioBoostWord2:1# HdSpeakerWord4:1# EqualizerWord4:0#"},
    {0x4210, 2, 2, 0, 0, 4, 6, 7,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# SmartVolumeWord2:0 VoxPhoneWord2:1"
     " HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 SidetoneWord2:1 NoiseShieldWord2:1 AudioBoostWord2:1#"
     " HdSpeakerWord4:1# EqualizerWord4:0#"},
    {0x4210, 3, 0, 0, 0, 3, 6, 0,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# SmartVolumeWord2:0 VoxPhoneWord2:1"
     " HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1 SidetoneWord2:1 NoiseShieldWord2:1"
     " AudioBoostWord2:1 HdSpeakerWord4:1 EqualizerWord4:0#"},
    {0x4210, 2, 2, 0, 0, 3, 5, 6,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# NavigationAppWord2:1# SmartVolumeWord2:0 MotionSensorWord3:-"
     " VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1 SidetoneWord2:1"
     " NoiseShieldWord2:1 AudioBoostWord2:1 HdSpeakerWord4:1 EqualizerWord4:0#"},
    // Models 0x4310 to 0x4610 and 0x2030: one set whatever the firmware.
    {0x4330, 1, 0, 0, 0, 3, 5, 0,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# BackdropVolumeWord2:1# AudioBoostWord2:1 SmartVolumeWord2:0"
     " VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1 SidetoneWord2:1"
     " NoiseShieldWord2:1 VoiceCommandWord2:1"},
    {0x2030, 9, 9, 2, 9, 4, 6, 1,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# BackdropVolumeWord2:1# AudioBoostWord2:1 SmartVolumeWord2:0"
     " VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1 SidetoneWord2:1"
     " NoiseShieldWord2:1 VoiceCommandWord2:1"},
    {0x4610, 1, 0, 0, 0, 3, 5, 0,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# BackdropVolumeWord2:1# AudioBoostWord2:1 SmartVolumeWord2:0"
     " VoxPhoneWord2:1 HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1 SidetoneWord2:1"
     " NoiseShieldWord2:1 VoiceCommandWord2:1 WhiteLedWord4:1"},
    {0x4430, 1, 0, 0, 0, 3, 5, 0,
     "ConcurrentAudioWord2:1 BackdropSensitivityWord0:-# BackdropVolumeWord2:1# AudioBoostWord2:1 SmartVolumeWord2:0"
     " HdIntercomWord2:1 EightWayWord2:1 VoicePromptWord2:1 StationGuideWord2:1 SidetoneWord2:1 NoiseShieldWord2:1"
     " VoiceCommandWord2:1"},
    // The 0x5424 group, 0x5426, 0x5520, 0x6112 and 0x6114.
    {0x5432, 1, 0, 0, 0, 4, 5, 0,
     "UnitLanguageWord1:0 AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1"
     " SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1 VoxSensitivityLevel:- SmartVolumeLevel:0"
     " VoicePromptField:0 SidetoneField:1 NoiseShieldField:0"},
    {0x5428, 1, 0, 0, 0, 3, 5, 0,
     "UnitLanguageWord1:0 AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1"
     " SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1 VoxSensitivityLevel:- SmartVolumeLevel:0"
     " VoicePromptField:0 StationGuideField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5426, 1, 0, 0, 0, 4, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0"
     " HdVoiceField:1 HdIntercomField:1 VoxSensitivityLevel:- SmartVolumeLevel:0 VoicePromptField:0 SidetoneField:1"
     " NoiseShieldField:0"},
    {0x5520, 1, 0, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0"
     " HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5520, 1, 2, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0"
     " HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5520, 1, 3, 0, 0, 4, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0"
     " StationGuideField:1 HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5520, 2, 0, 0, 0, 4, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0"
     " HdVoiceField:1 HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0 SidetoneField:1 NoiseShieldField:0"},
    {0x6112, 1, 0, 0, 0, 4, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0"
     " HdVoiceField:1 HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0 StationGuideField:1"
     " SidetoneField:1 NoiseShieldField:0"},
    {0x6114, 1, 0, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0"
     " StationGuideField:1 SidetoneField:1 NoiseShieldField:0"},
    // Models 0x3300, 0x5534, 0x3340, 0x3341, 0x3400, 0x4023, 0x6322 and the 0x3052 group.
    {0x3300, 1, 0, 0, 0, 3, 5, 0,
     "UnitLanguageWord1:0 EqualizerWord1:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1"
     " SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1 VoicePromptField:0 SidetoneField:1 NoiseShieldField:0"},
    {0x5534, 1, 0, 0, 0, 4, 5, 0,
     "EqualizerWord1:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0"
     " HdVoiceField:1 HdIntercomField:1 HeadsetLanguageWord1:0 VoicePromptField:0 SidetoneField:1 NoiseShieldField:0"},
    {0x5534, 1, 0, 0, 0, 3, 5, 0,
     "EqualizerWord1:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0"
     " HdVoiceField:1 HdIntercomField:1 HeadsetLanguageWord1:0 VoicePromptField:0 StationGuideField:1"
     " SidetoneField:1 NoiseShieldField:0"},
    {0x3340, 1, 0, 0, 0, 3, 5, 0,
     "HdSpeakerWord1Bit13:1 EqualizerWord1:0# VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1"
     " SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1 UnitLanguagePackWord1:0 VoicePromptField:0"
     " AdvancedFeaturesWord1:1"},
    {0x3341, 1, 0, 0, 0, 3, 5, 0,
     "EqualizerWord1:0# VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0"
     " HdVoiceField:1 HdIntercomField:1 UnitLanguagePackWord1:0 VoicePromptField:0 AdvancedFeaturesWord1:1"},
    {0x3400, 1, 0, 0, 0, 3, 5, 0,
     "EqualizerWord1:0 VoxPhoneField:1 HdVoiceField:1 HdIntercomField:1 HeadsetLanguageWord1:0 VoicePromptField:0"},
    {0x6322, 1, 0, 0, 0, 3, 5, 0,
     "VoxPhoneField:1 HdVoiceField:1 HdIntercomField:1 HeadsetLanguageWord1:0 VoicePromptField:0"},
    {0x3072, 1, 0, 0, 0, 3, 5, 0,
     "VoxPhoneField:1 HdVoiceField:1 HdIntercomField:1 HeadsetLanguageWord1:0 VoicePromptField:0"},
    // The intercoms with two device layouts.
    {0x5590, 1, 0, 0, 0, 4, 5, 0,
     "EqualizerWord1:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1"
     " HdIntercomField:1 HeadsetLanguageWord1:0 VoicePromptField:0"},
    {0x5443, 9, 0, 0, 0, 3, 5, 0,
     "EqualizerWord1:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1"
     " HdIntercomField:1 HeadsetLanguageWord1:0 VoicePromptField:0 StationGuideField:1"},
    {0x5552, 1, 0, 0, 0, 4, 5, 0, "EqualizerWord1:0 HdVoiceField:1 HeadsetLanguageWord1:0 VoicePromptField:0"},
    {0x5552, 1, 0, 0, 0, 3, 5, 0,
     "EqualizerWord1:0 HdVoiceField:1 HeadsetLanguageWord2:0 VoicePromptField:0 StationGuideField:1"},
    {0x5594, 1, 0, 0, 0, 3, 5, 0,
     "VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1"
     " HeadsetLanguageWord1:0 VoicePromptField:0 StationGuideField:1"},
    // The intercom and camera model 0x5510.
    {0x5510, 1, 9, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 VoicePromptField:0 HighQualityA2dpField:1 SidetoneField:1"
     " NoiseShieldField:0 PhotoModeCamera:0 VideoModeTwoCamera:0 VideoResolutionCamera:0 TimelapseIntervalCamera:0"
     " DateCaptionCamera:1 SoundRecordingCamera:1 RecordMusicCamera:1# RecordFmRadioCamera:1# RecordIntercomCamera:1#"
     " RecordPhoneCamera:1# CameraSleepCamera:1"},
    {0x5510, 2, 1, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoicePromptField:0"
     " HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0 PhotoModeCamera:0 VideoModeCamera:0"
     " VideoResolutionCamera:0 TimelapseIntervalCamera:0 TaggingIntervalCamera:0 LoopIntervalCamera:0"
     " VideoMicGainCamera:0 DateCaptionCamera:1 SoundRecordingCamera:1 RecordMusicCamera:1# RecordFmRadioCamera:1#"
     " RecordIntercomCamera:1# RecordPhoneCamera:1# CameraSleepCamera:1"},
    {0x5510, 2, 9, 0, 0, 4, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoicePromptField:0 StationGuideField:1"
     " HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0 PhotoModeCamera:0 VideoModeCamera:0"
     " VideoResolutionCamera:0 TimelapseIntervalCamera:0 TaggingIntervalCamera:0 LoopIntervalCamera:0"
     " VideoMicGainCamera:0 DateCaptionCamera:1 SoundRecordingCamera:1 RecordMusicCamera:1# RecordFmRadioCamera:1#"
     " RecordIntercomCamera:1# RecordPhoneCamera:1# CameraSleepCamera:1"},
    {0x5510, 3, 0, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1"
     " HdIntercomField:1 VoicePromptField:0 StationGuideField:1 SidetoneField:1 NoiseShieldField:0 PhotoModeCamera:0"
     " VideoModeCamera:0 VideoResolutionCamera:0 TimelapseIntervalCamera:0 TaggingIntervalCamera:0"
     " LoopIntervalCamera:0 VideoMicGainCamera:0 DateCaptionCamera:1 SoundRecordingCamera:1 RecordMusicCamera:1#"
     " RecordFmRadioCamera:1# RecordIntercomCamera:1# RecordPhoneCamera:1# CameraSleepCamera:1"},
    // The intercoms with firmware-dependent rows.
    {0x5526, 1, 9, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0"
     " StationGuideField:1 HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5526, 2, 0, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1"
     " HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0 StationGuideField:1 SidetoneField:1"
     " NoiseShieldField:0"},
    {0x5610, 1, 0, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 VoicePromptField:0 HighQualityA2dpField:1 SidetoneField:1"
     " NoiseShieldField:0"},
    {0x5621, 1, 9, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoicePromptField:0"
     " HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5612, 2, 0, 0, 0, 4, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1"
     " HdIntercomField:1 VoicePromptField:0 StationGuideField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5580, 1, 9, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoicePromptField:0 StationGuideField:1"
     " HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5580, 2, 6, 0, 0, 3, 5, 0,
     "VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1"
     " VoicePromptField:0 StationGuideField:1 SidetoneField:1 NoiseShieldField:0 AudioBoostField:0"
     " HdSpeakerWord1Bit9:1 EqualizerWord1:0#"},
    {0x5570, 1, 3, 0, 0, 4, 5, 2,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1"
     " HdIntercomField:1 VoicePromptField:0 StationGuideField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5570, 1, 4, 0, 0, 4, 5, 2,
     "VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1"
     " VoicePromptField:0 SidetoneField:1 NoiseShieldField:0 AudioBoostField:0# HdSpeakerWord1Bit9:1#"
     " EqualizerWord1:0#"},
    {0x5570, 1, 4, 0, 0, 3, 5, 0,
     "VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1"
     " VoicePromptField:0 StationGuideField:1 SidetoneField:1 NoiseShieldField:0 AudioBoostField:0"
     " HdSpeakerWord1Bit9:1 EqualizerWord1:0#"},
    {0x5576, 1, 0, 0, 0, 4, 5, 0,
     "AutoRecordingField:0 AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1"
     " SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1 VoicePromptField:0 StationGuideField:1 SidetoneField:1"
     " NoiseShieldField:0"},
    {0x5530, 1, 4, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdVoiceField:1 HdIntercomField:1 VoicePromptField:0"
     " StationGuideField:1 HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5530, 2, 0, 0, 0, 4, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1"
     " HdIntercomField:1 VoicePromptField:0 StationGuideField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5530, 2, 1, 0, 0, 4, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1"
     " HdIntercomField:1 VoicePromptField:0 SidetoneField:1 NoiseShieldField:0"},
    {0x5532, 1, 0, 0, 0, 4, 5, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdVoiceField:1 HdIntercomField:1 VoicePromptField:0"
     " StationGuideField:1 HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5550, 1, 1, 0, 0, 3, 5, 0,
     "AudioBoostField:0 HdIntercomField:1 VoicePromptField:0 StationGuideField:1 HighQualityA2dpField:1"
     " NoiseShieldField:0"},
    {0x5550, 1, 9, 0, 0, 3, 5, 0,
     "AudioBoostField:0 VoicePromptField:0 StationGuideField:1 HighQualityA2dpField:1 NoiseShieldField:0"},
    {0x5550, 2, 0, 0, 0, 3, 5, 0,
     "AudioBoostField:0 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1 VoicePromptField:0"
     " StationGuideField:1 NoiseShieldField:0"},
    // Small units and models without rows.
    {0x6039, 1, 0, 0, 0, 3, 5, 0,
     "AudioBoostField:0 HdIntercomField:1 SidetoneField:1 NoiseShieldField:0 RoutePromptField:1 AutoOffWord1:1"
     " SimpleInterfaceWord1:1 VoxPhoneField:1 VoxSensitivityLevel:- VoicePromptField:0 HeadsetLanguageNibbleWord1:0"},
    {0x3085, 1, 0, 0, 0, 3, 5, 0, "HeadsetLanguageWord1:0 VoicePromptField:0"},
    {0x6340, 1, 0, 0, 0, 3, 5, 0, "UnitLanguageWord1:0 VoicePromptField:0"},
    {0x3080, 1, 0, 0, 0, 4, 5, 0, "UnitLanguageWord1:0 VoicePromptField:0 SidetoneField:1"},
    {0x3070, 1, 0, 0, 0, 4, 5, 0, "UnitLanguageWord1:0 VoicePromptField:0 SidetoneField:1"},
    {0x3070, 1, 0, 0, 0, 3, 5, 0, "UnitLanguageWord1:0 VoicePromptField:0 StationGuideField:1 SidetoneField:1"},
    {0x6335, 1, 0, 0, 0, 3, 5, 0,
     "UnitLanguageWord1:0 VoxPhoneField:1 HdVoiceField:1 HdIntercomField:1 VoicePromptField:0 NoiseShieldField:0"},
    {0x3560, 1, 0, 0, 0, 3, 5, 0, "ChannelWord0:- VolumeWord1:-"},
    {0x3540, 1, 0, 0, 0, 3, 5, 0, "ChannelWord0:-"},
    {0x3360, 1, 0, 0, 0, 3, 5, 0, ""},
    // The 0x3110 intercom family.
    {0x3110, 1, 0, 0, 0, 3, 5, 0,
     "AudioBoostWord0:0 VoxPhoneWord0:1 VoxIntercomWord0:1 HdIntercomWord0:1 VoicePromptWord0:0 HighQualityA2dpWord0:1"
     " SidetoneWord0:1 NoiseShieldWord0:0 StationGuideWord0:1 GuestModeWord0:1 VoxSensitivityWord1:- SmartVolumeWord1:0"
     " BackdropVolumeWord1:1 BackdropSensitivityWord1:- VoiceCommandWord1:1"},
    {0x3110, 2, 0, 0, 0, 3, 5, 0,
     "AudioBoostWord0:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1 HdIntercomWord0:1"
     " VoicePromptWord0:0 HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0 StationGuideWord0:1"
     " GuestModeWord0:1 VoxSensitivityWord1:- SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:-"
     " VoiceCommandWord1:1"},
    {0x3110, 2, 1, 0, 0, 3, 5, 0,
     "UnitLanguageWord3:0 AudioBoostWord0:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1"
     " HdIntercomWord0:1 VoicePromptWord0:0 HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0"
     " StationGuideWord0:1 GuestModeWord0:1 VoxSensitivityWord1:- SmartVolumeWord1:0 BackdropVolumeWord1:1"
     " BackdropSensitivityWord1:- VoiceCommandWord1:1"},
    {0x3110, 3, 0, 0, 0, 3, 5, 0,
     "UnitLanguageWord3:0 AudioBoostWord0:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1"
     " HdIntercomWord0:1 VoicePromptWord0:0 HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0"
     " StationGuideWord0:1 VoxSensitivityWord1:- SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:-"
     " VoiceCommandWord1:1"},
    {0x3110, 3, 1, 0, 0, 4, 5, 2,
     "UnitLanguageWord3:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1 HdIntercomWord0:1"
     " VoicePromptWord0:0 HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0 VoxSensitivityWord1:-"
     " SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:- VoiceCommandWord1:1 AudioBoostWord0:0#"
     " HdSpeakerWord3:1# EqualizerWord3:0#"},
    {0x3110, 3, 1, 0, 0, 3, 5, 0,
     "UnitLanguageWord3:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1 HdIntercomWord0:1"
     " VoicePromptWord0:0 HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0 StationGuideWord0:1"
     " VoxSensitivityWord1:- SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:- VoiceCommandWord1:1"
     " AudioBoostWord0:0 HdSpeakerWord3:1 EqualizerWord3:0#"},
    {0x3146, 1, 0, 0, 0, 4, 5, 2,
     "UnitLanguageWord3:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1 HdIntercomWord0:1"
     " VoicePromptWord0:0 HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0 StationGuideWord0:1"
     " VoxSensitivityWord1:- SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:- VoiceCommandWord1:1"
     " AudioBoostWord0:0 HdSpeakerWord3:1 EqualizerWord3:0#"},
    {0x3140, 1, 0, 0, 0, 3, 5, 0,
     "UnitLanguageWord3:0 AudioBoostWord0:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1"
     " HdIntercomWord0:1 VoicePromptWord0:0 HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0"
     " StationGuideWord0:1 VoxSensitivityWord1:- SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:-"
     " VoiceCommandWord1:1"},
    {0x3112, 3, 2, 0, 0, 3, 5, 0,
     "VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1 HdIntercomWord0:1 VoicePromptWord0:0"
     " HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0 StationGuideWord0:1 VoxSensitivityWord1:-"
     " SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:- VoiceCommandWord1:1 AudioBoostWord0:0"
     " HdSpeakerWord3:1 EqualizerWord3:0#"},
    {0x3112, 3, 3, 0, 0, 3, 5, 0,
     "VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1 HdIntercomWord0:1 VoicePromptWord0:0"
     " HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0 StationGuideWord0:1 VoxSensitivityWord1:-"
     " SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:- VoiceCommandWord1:1 AudioBoostWord0:0"
     " SpeakersWord3:0 EqualizerWord3:0#"},
    {0x3114, 3, 0, 0, 0, 3, 5, 0,
     "AudioBoostWord0:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1 HdIntercomWord0:1"
     " VoicePromptWord0:0 HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0 StationGuideWord0:1"
     " VoxSensitivityWord1:- SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:- VoiceCommandWord1:1"},
    {0x3170, 1, 0, 0, 0, 3, 5, 0,
     "HeadsetLanguageAltWord3:0 EqualizerWideWord3:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1"
     " HdIntercomWord0:1 HdVoiceWord3:1 VoicePromptWord0:0 SidetoneWord0:1 NoiseShieldWord0:0 StationGuideWord0:1"
     " VoxSensitivityWord1:- SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:-"},
    {0x3264, 1, 0, 0, 0, 3, 5, 0,
     "HeadsetLanguageWord3:0 EqualizerMusicWideWord3:0 AudioBoostWord0:0 VoxPhoneWord0:1 VoxIntercomWord0:1"
     " IntercomConcurrentAudioWord1:1 HdIntercomWord0:1 HdVoiceWord3:1 VoiceAssistantWord4:1 VoicePromptWord0:0"
     " SidetoneWord0:1 NoiseShieldWord0:0 StationGuideWord0:1 VoxSensitivityWord1:- SmartVolumeWord1:0"
     " BackdropVolumeWord1:1 BackdropSensitivityWord1:-"},
    // The compact 0x3124 to 0x3152 models.
    {0x3128, 1, 0, 0, 0, 4, 5, 0, "ChannelSettingWord3:- VoicePromptWord0:0 SidetoneWord0:1 NoiseShieldWord0:0"},
    {0x3128, 1, 0, 0, 0, 3, 5, 0,
     "ChannelSettingWord3:- VoicePromptWord0:0 SidetoneWord0:1 NoiseShieldWord0:0 StationGuideWord0:1"},
    {0x3126, 1, 0, 0, 0, 3, 5, 0,
     "UnitLanguageWord3:0 VoicePromptWord0:0 SidetoneWord0:1 StationGuideWord0:1 VoiceCommandWord1:1"},
    {0x3144, 1, 0, 0, 0, 4, 5, 0, "UnitLanguageWord3:0 VoicePromptWord0:0 SidetoneWord0:1 VoiceCommandWord1:1"},
    {0x3152, 1, 0, 0, 0, 3, 5, 0, "UnitLanguageWord3:0 VoicePromptWord0:0 SidetoneWord0:1 VoiceCommandWord1:1"},
    {0x3150, 1, 0, 0, 0, 4, 5, 0, "UnitLanguageHighWord1:0 VoicePromptWord0:0"},
    {0x3150, 1, 0, 0, 0, 3, 5, 0, "UnitLanguageHighWord1:0 VoicePromptWord0:0 StationGuideWord0:1"},
    // The 0x6800 family, 0x6500, 0x6510 and 0x5553.
    {0x6805, 1, 0, 0, 0, 3, 5, 0, "HeadsetLanguageWholeWord2:0 VoicePromptBit1Word0:1"},
    {0x6815, 1, 0, 0, 0, 3, 5, 0, "HeadsetLanguageWholeWord2:0 VoicePromptBit1Word0:1"},
    {0x6812, 1, 0, 0, 0, 3, 5, 0,
     "HeadsetLanguageWholeWord2:0 VoxPhoneWord0:1 VoicePromptBit1Word0:1 VoxSensitivityNibbleWord1:0"
     " BackdropVolumeWord0:1 BackdropSensitivityNibbleWord1:0"},
    {0x6810, 1, 0, 0, 0, 3, 5, 0,
     "HeadsetLanguageWholeWord2:0 EqualizerNibbleWord1:0 VoxPhoneWord0:1 VoicePromptBit1Word0:1"
     " VoxSensitivityNibbleWord1:0 BackdropVolumeWord0:1 BackdropSensitivityNibbleWord1:0"},
    {0x6811, 1, 0, 0, 0, 3, 5, 0,
     "UnitLanguagePackWholeWord2:0 EqualizerNibbleWord1:0 VoxPhoneWord0:1 VoicePromptBit1Word0:1"
     " VoxSensitivityNibbleWord1:0 BackdropVolumeWord0:1 BackdropSensitivityNibbleWord1:0"},
    {0x5553, 1, 0, 0, 0, 3, 5, 0,
     "EqualizerBits4Word1:0 HdVoiceWord0:1 VoicePromptWord0:0 StationGuideWord0:1 HeadsetLanguageWord2:0"},
    {0x6500, 1, 0, 0, 0, 3, 5, 0,
     "EqualizerBits4Word1:0 VoxPhoneWord0:1 HdVoiceWord0:1 VoicePromptWord0:0 VoxSensitivityBits7Word1:-"
     " BackdropVolumeBit10Word1:1 BackdropSensitivityBits11Word1:-"},
};

// Each case is checked with EXPECT, so one wrong row set does not hide the others. The message
// gives the model, the version and the variants because the texts alone often fit several models.
TEST(SettingsCatalogue, RowsOfChosenModelsAtEachThreshold) {
  for (const GoldenCase& g : kGoldenRows) {
    Device d;
    d.nModel = g.nModel;
    d.nMajor = g.nMajor;
    d.nMinor = g.nMinor;
    d.nType = g.nType;
    d.nNumber = g.nNumber;
    d.nVariant1 = g.nVariant1;
    d.nVariant2 = g.nVariant2;
    d.nVariant3 = g.nVariant3;
    // No setup is passed, so both profiles stay at their defaults apart from the model and
    // version. The differences between the cases of one model therefore come from the version and
    // the variants alone.
    d.Make();
    // Only the expected side goes through Squeeze; Golden already puts single blanks between the
    // rows.
    EXPECT_EQ(Golden(d.Rows()), Squeeze(g.rows))
        << std::hex << g.nModel << std::dec << " at " << g.nMajor << "." << g.nMinor << "." << g.nType << "."
        << g.nNumber << " variants " << g.nVariant1 << g.nVariant2 << g.nVariant3;
  }
}

// The headsets whose rows also depend on the speaker type or the language
// pack, and the persistent-store headsets, on a profile of zeros.
struct HeadsetGolden {
  // The secondary version and the other two variants are not part of these cases and keep the
  // Device defaults. A headset whose rows depend on one of those would need a further field here
  // and in the initialiser of the test.
  int nModel, nMajor, nMinor, nVariant1, nSpeakerType, nLanguagePack;
  // This is a std::string and not a character pointer because many entries are sums of the shared
  // pieces below; a pointer into such a temporary sum would dangle.
  std::string rows;
};

// The pieces are put together while the program starts, and objects of one source file are
// initialised in the order of their definition. They must therefore stand above kHeadsetRows,
// which reads them. The blanks at both ends allow joining them in any order, as Squeeze removes
// the surplus.
const std::string kCore8 =
    " VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1 HdIntercomWord0:1 HdVoiceWord3:1"
    " VoicePromptWord0:0 SidetoneWord0:1 NoiseShieldWord0:0 ";
// The nine rows are the eight of kCore8 with the voice assistant between HD voice and voice
// prompt. It cannot be written as kCore8 plus a row, because the order of the rows is compared.
const std::string kCore9 =
    " VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1 HdIntercomWord0:1 HdVoiceWord3:1"
    " VoiceAssistantWord4:1 VoicePromptWord0:0 SidetoneWord0:1 NoiseShieldWord0:0 ";
// Two of the four rows show "-" on a zeroed profile: the sensitivities are stored as a level
// counted from 1, so 0 selects nothing. Smart volume and backdrop volume do have a meaning for 0.
const std::string kTail4 =
    " VoxSensitivityWord1:- SmartVolumeWord1:0 BackdropVolumeWord1:1 BackdropSensitivityWord1:- ";
// The station guide comes directly before the tail, so models that drop it on variant 4 use kTail4
// in its place. For model 0x3211 this is the difference between 14 and 15 rows at speaker type 0
// to 7.
const std::string kGuideTail4 = " StationGuideWord0:1 " + kTail4;
// These three rows take the place of the single equaliser row of the basic set, which is why the
// accessory sets are two rows longer: 2 + 8 + 5 = 15 rows for model 0x3211 at type 0 and 1 + 3 + 8
// + 5 = 17 at type 8.
const std::string kAccessory3 = " PartnerMicWord4:0 PartnerSpeakersWord4:- EqualizerWideWord3:0 ";
// Thirteen rows that read members of the profile and not the configuration words. Several 0x54xx
// models reach this same list at different firmware: 0x5414 at 1.1, 0x5420 at 1.0 and 0x5416 at
// 1.2.
const std::string kFieldsFull =
    "AudioBoostField:0 SmartVolumeLevel:0 VoxPhoneField:1 VoxIntercomField:1 BackdropAudioField:1"
    " SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0"
    " StationGuideField:1 SidetoneField:1 NoiseShieldField:0";
// The same list without the station guide, twelve rows. Model 0x5412 shows how close the
// conditions lie: at 1.1 on variant 4 it has the guide, at 1.2 on variant 4 it does not, and at
// 1.2 on variant 3 it does.
const std::string kFieldsWithoutGuide =
    "AudioBoostField:0 SmartVolumeLevel:0 VoxPhoneField:1 VoxIntercomField:1 BackdropAudioField:1"
    " SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0"
    " SidetoneField:1 NoiseShieldField:0";
// Eight rows shared by models 0x5710, 0x5623 and 0x5920 at their early firmware. There is no
// concurrent audio, source priority or HD voice row among them.
const std::string kListH =
    "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoicePromptField:0"
    " HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0";
// The guide stands between voice prompt and the A2DP row, in the middle of the list, so this text
// is written out in full. Model 0x5710 moves from kListH to this list between 1.1 and 1.2.
const std::string kListHGuide =
    "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoicePromptField:0 StationGuideField:1"
    " HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0";
// Nine rows, to which some models add the route prompt in front from a certain firmware: 0x6012
// and 0x6016 at 1.2, 0x6018 at 1.1, and 0x6026 has it at 1.0 already.
const std::string k6014 =
    " AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0"
    " HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0 ";
// The sensitivity shows index 1 on a zeroed profile because a clear bit 2 reads as medium, the
// second option. The configuration is the plain value of the two lowest bits, so 0 selects its
// first option.
const std::string kEss = " EssConfigurationWord2:0 EssSensitivityWord2:1 ";
// Eleven rows for model 0x6030; 0x6034 has the same eleven followed by the two of kEss. Unlike
// k6014 there is no A2DP row, and the concurrent audio, route prompt and auto on/off rows are part
// of the list.
const std::string k6028 =
    "ConcurrentAudioNoMarkField:1 RoutePromptField:1 AutoOnOffField:1 AudioBoostField:0 VoxPhoneField:1"
    " VoxIntercomField:1 HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0 SidetoneField:1"
    " NoiseShieldField:0";

// The values in each line are model, major, minor, first variant, speaker type, language pack and
// rows. Pairs of lines sit on the two sides of a boundary: model 0x3211 is tested at types 7 and
// 8, where the accessory rows begin, and at 16 and -1, where no row set fits and the text is
// empty.
const HeadsetGolden kHeadsetRows[] = {
    // The 0x3211 family with speaker accessories.
    {0x3211, 1, 0, 4, 7, 0, "HeadsetLanguageWord3:0 EqualizerWideWord3:0" + kCore8 + kTail4},
    {0x3211, 1, 0, 4, 8, 0, "HeadsetLanguageWord3:0" + kAccessory3 + kCore8 + kTail4},
    {0x3211, 1, 0, 3, 0, 0, "HeadsetLanguageWord3:0 EqualizerWideWord3:0" + kCore8 + kGuideTail4},
    {0x3211, 1, 0, 3, 15, 0, "HeadsetLanguageWord3:0" + kAccessory3 + kCore8 + kGuideTail4},
    {0x3211, 1, 0, 4, 16, 0, ""},
    {0x3211, 1, 0, 3, -1, 0, ""},
    {0x3215, 1, 0, 3, 9, 0,
     "HeadsetLanguageWord3:0 AudioBoostWord0:0 HdSpeakerTypeWord4:1 EqualizerWideWord3:0# VoxPhoneWord0:1"
     " VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1 HdIntercomWord0:1 VoicePromptWord0:0 SidetoneWord0:1"
     " NoiseShieldWord0:0" +
         kGuideTail4},
    {0x3216, 1, 0, 4, 3, 0, "HeadsetLanguageWord3:0 EqualizerWideWord3:0 AudioBoostWord0:0" + kCore9 + kGuideTail4},
    {0x3212, 1, 0, 3, 8, 0, "HeadsetLanguageWord3:0" + kAccessory3 + "AudioBoostWord0:0" + kCore9 + kGuideTail4},
    {0x3212, 1, 0, 3, 16, 0, ""},
    {0x3221, 1, 0, 3, 2, 0, "HeadsetLanguageWord3:0" + kAccessory3 + "AudioBoostField:0" + kCore9 + kGuideTail4},
    {0x3221, 1, 0, 3, 99, 0, "HeadsetLanguageWord3:0" + kAccessory3 + "AudioBoostField:0" + kCore9 + kGuideTail4},
    {0x3132, 1, 0, 3, 9, 0, "HeadsetLanguageWord3:0 EqualizerWideWord3:0" + kCore8 + kGuideTail4},
    {0x3218, 1, 1, 3, 3, 0, "HeadsetLanguageWord3:0 EqualizerWideWord3:0 AudioBoostWord0:0" + kCore9 + kGuideTail4},
    {0x3210, 1, 1, 3, 8, 0, "HeadsetLanguageWord3:0" + kAccessory3 + "AudioBoostWord0:0" + kCore9 + kGuideTail4},
    {0x3134, 1, 1, 3, 16, 0, ""},
    {0x3217, 1, 0, 4, 0, 0, "HeadsetLanguageAltWord3:0 EqualizerWideWord3:0" + kCore8 + kGuideTail4},
    {0x3217, 1, 0, 4, 12, 0, "HeadsetLanguageAltWord3:0" + kAccessory3 + kCore8 + kGuideTail4},
    {0x3214, 1, 0, 4, 7, 0, "HeadsetLanguageWord3:0 EqualizerWideWord3:0" + kCore8 + kGuideTail4},
    {0x3214, 1, 0, 4, 8, 0, "HeadsetLanguageWord3:0" + kAccessory3 + kCore8 + kGuideTail4},
    // The 0x3310 family with language packs.
    {0x3320, 1, 0, 3, 0, 0,
     "UnitLanguagePackWord3:0 EqualizerWideWord3:0" + kCore8 + kGuideTail4 + "AdvancedFeaturesWord1:1"},
    {0x3330, 1, 0, 3, 0, 2,
     "UnitLanguagePackWord3:0 HdSpeakerWord1Bit13:1 EqualizerWideWord3:0#" + kCore8 + kGuideTail4 +
         "AdvancedFeaturesWord1:1"},
    // The headsets without accessory or language-pack variants.
    {0x3232, 1, 0, 3, 9, 0,
     "HeadsetLanguageWord3:0 EqualizerMusicWideWord3:0 AudioBoostWord0:0" + kCore9 + kGuideTail4},
    {0x3900, 1, 0, 3, 0, 0, "HeadsetLanguageWord3:0 EqualizerWideWord3:0" + kCore8 + kGuideTail4},
    {0x3260, 1, 0, 3, 0, 0,
     "HeadsetLanguageWord3:0 EqualizerWideWord3:0 VoxPhoneWord0:1 VoxIntercomWord0:1 HdIntercomWord0:1 HdVoiceWord3:1"
     " VoicePromptWord0:0 SidetoneWord0:1 NoiseShieldWord0:0" +
         kGuideTail4},
    {0x3240, 1, 0, 3, 0, 0, "HeadsetLanguageWord3:0 EqualizerMusicWideWord3:0" + kCore8 + kGuideTail4},
    {0x3154, 1, 0, 3, 0, 0, "UnitLanguageWord3:0 EqualizerWideWord3:0 AudioBoostWord0:0" + kCore9 + kGuideTail4},
    {0x3116, 1, 9, 3, 0, 0,
     "UnitLanguageWord3:0 AudioBoostWord0:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1"
     " HdIntercomWord0:1 VoicePromptWord0:0 HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0"
     " StationGuideWord0:1 GuestModeWord0:1" +
         kTail4 + "VoiceCommandWord1:1"},
    {0x3116, 2, 0, 3, 0, 0,
     "UnitLanguageWord3:0 AudioBoostWord0:0 VoxPhoneWord0:1 VoxIntercomWord0:1 IntercomConcurrentAudioWord1:1"
     " HdIntercomWord0:1 VoicePromptWord0:0 HighQualityA2dpWord0:1 SidetoneWord0:1 NoiseShieldWord0:0"
     " StationGuideWord0:1" +
         kTail4 + "VoiceCommandWord1:1"},
    {0x3130, 1, 0, 3, 0, 0, ""},
    {0x3118, 1, 0, 3, 0, 0,
     "UnitLanguageWord3:0 AudioBoostWord0:0 VoxPhoneWord0:1 HdIntercomWord0:1 VoicePromptWord0:0 NoiseShieldWord0:0"
     " StationGuideWord0:1 VoxSensitivityWord1:- BackdropVolumeWord1:1 BackdropSensitivityWord1:-"},
    {0x3136, 1, 0, 3, 0, 0,
     "UnitLanguageWord3:0 HdIntercomWord0:1 VoicePromptWord0:0 SidetoneWord0:1 StationGuideWord0:1"
     " BackdropVolumeWord1:1 BackdropSensitivityWord1:-"},
    {0x3142, 1, 0, 3, 0, 0,
     "UnitLanguageWord3:0 SidetoneWord0:1 StationGuideWord0:1 BackdropVolumeSetWord1:0 MicSensitivityWord1:-"},
    // Models 0x5522 to 0x5710, 0x5910, 0x5920, 0x6210 and 0x6400.
    {0x5710, 1, 1, 3, 0, 0, kListH},
    {0x5710, 1, 2, 3, 0, 0, kListHGuide},
    {0x5623, 1, 0, 3, 0, 0, kListH},
    {0x5623, 1, 1, 3, 0, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoxSensitivityLowHigh:-"
     " VoicePromptField:0 HighQualityA2dpField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5623, 2, 0, 3, 0, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0"
     " HdVoiceField:1 HdIntercomField:1 VoxSensitivityLowHigh:- VoicePromptField:0 SidetoneField:1 NoiseShieldField:0"},
    {0x5622, 1, 0, 3, 0, 0,
     "AudioBoostField:0 SmartVolumeLevel:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoicePromptField:0"
     " HighQualityA2dpField:1 NoiseShieldField:0"},
    {0x5624, 1, 1, 3, 0, 0,
     "AudioBoostField:0 SmartVolumeLevel:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1"
     " VoxSensitivityLowHigh:- VoicePromptField:0 HighQualityA2dpField:1 NoiseShieldField:0"},
    {0x5622, 2, 0, 3, 0, 0,
     "AudioBoostField:0 SmartVolumeLevel:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1"
     " SourcePriorityField:0 HdVoiceField:1 HdIntercomField:1 VoxSensitivityLowHigh:- VoicePromptField:0"
     " StationGuideField:1 NoiseShieldField:0"},
    {0x5624, 2, 0, 3, 0, 0,
     "AudioBoostField:0 SmartVolumeLevel:0 VoxPhoneField:1 VoxIntercomField:1 SourcePriorityField:0 HdVoiceField:1"
     " HdIntercomField:1 VoxSensitivityLowHigh:- VoicePromptField:0 NoiseShieldField:0"},
    {0x5524, 1, 0, 3, 0, 0, "AudioBoostField:0 VoicePromptField:0 HighQualityA2dpField:1 NoiseShieldField:0"},
    {0x5524, 1, 1, 3, 0, 0,
     "AudioBoostField:0 VoicePromptField:0 StationGuideField:1 HighQualityA2dpField:1 NoiseShieldField:0"},
    {0x5524, 2, 0, 3, 0, 0,
     "AudioBoostField:0 ConcurrentAudioField:1 SourcePriorityField:0 HdVoiceField:1 VoicePromptField:0"
     " StationGuideField:1 NoiseShieldField:0"},
    {0x5522, 3, 0, 4, 0, 0,
     "AudioBoostField:0 VoicePromptField:0 StationGuideField:1 HighQualityA2dpField:1 NoiseShieldField:0"},
    {0x6210, 1, 9, 3, 0, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 HdIntercomField:1 VoicePromptField:0 StationGuideField:1"
     " HighQualityA2dpField:1 NoiseShieldField:0"},
    {0x6210, 2, 0, 3, 0, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0"
     " HdVoiceField:1 HdIntercomField:1 VoicePromptField:0 StationGuideField:1 NoiseShieldField:0"},
    {0x6400, 1, 0, 3, 0, 0,
     "AudioBoostField:0 VoxPhoneField:1 VoxIntercomField:1 ConcurrentAudioField:1 SourcePriorityField:0"
     " HdVoiceField:1 HdIntercomField:1 VoxSensitivityLowHigh:- VoicePromptField:0 StationGuideField:1"
     " NoiseShieldField:0"},
    {0x5920, 1, 0, 3, 0, 0, kListH},
    {0x5910, 1, 1, 3, 0, 0, kListHGuide},
    // Models 0x5410 to 0x5420.
    {0x5410, 1, 0, 3, 0, 0,
     "AudioBoostField:0 SmartVolumeLevel:0 VoxPhoneField:1 BackdropAudioField:1 VoxSensitivityLevel:-"
     " VoicePromptField:0 SidetoneField:1"},
    {0x5410, 1, 1, 3, 0, 0,
     "AudioBoostField:0 SmartVolumeLevel:0 VoxPhoneField:1 BackdropAudioField:1 HdVoiceField:1 VoxSensitivityLevel:-"
     " VoicePromptField:0 SidetoneField:1"},
    {0x5410, 2, 0, 3, 0, 0, kFieldsWithoutGuide},
    {0x5412, 1, 0, 4, 0, 0,
     "AudioBoostField:0 SmartVolumeLevel:0 VoxPhoneField:1 VoxIntercomField:1 BackdropAudioField:1"
     " SourcePriorityField:0 HdIntercomField:1 VoxSensitivityLevel:- VoicePromptField:0 StationGuideField:1"
     " SidetoneField:1 NoiseShieldField:0"},
    {0x5412, 1, 1, 4, 0, 0, kFieldsFull},
    {0x5412, 1, 2, 4, 0, 0, kFieldsWithoutGuide},
    {0x5412, 1, 2, 3, 0, 0, kFieldsFull},
    {0x5414, 1, 1, 4, 0, 0, kFieldsFull},
    {0x5420, 1, 0, 4, 0, 0, kFieldsFull},
    {0x5418, 1, 0, 4, 0, 0, kFieldsWithoutGuide},
    {0x5418, 1, 0, 3, 0, 0, kFieldsFull},
    {0x5416, 1, 0, 3, 0, 0,
     "AudioBoostField:0 SmartVolumeLevel:0 VoxPhoneField:1 VoxIntercomField:1 SourcePriorityField:0 HdIntercomField:1"
     " VoxSensitivityLevel:- VoicePromptField:0 StationGuideField:1 SidetoneField:1 NoiseShieldField:0"},
    {0x5416, 1, 2, 3, 0, 0, kFieldsFull},
    // Models 0x6010 to 0x6036.
    {0x6012, 1, 1, 3, 0, 0, k6014 + kEss},
    {0x6012, 1, 2, 3, 0, 0, "RoutePromptField:1" + k6014 + kEss},
    {0x6016, 1, 1, 3, 0, 0, k6014},
    {0x6016, 1, 2, 3, 0, 0, "RoutePromptField:1" + k6014},
    {0x6026, 1, 0, 3, 0, 0, "RoutePromptField:1" + k6014},
    {0x6018, 1, 0, 3, 0, 0, k6014},
    {0x6018, 1, 1, 3, 0, 0, "RoutePromptField:1" + k6014},
    {0x6030, 1, 0, 3, 0, 0, k6028},
    {0x6034, 1, 0, 3, 0, 0, k6028 + kEss},
    {0x6022, 1, 0, 3, 0, 0,
     "RoutePromptField:1 VoxPhoneField:1 VoxSensitivityLevel:- VoicePromptField:0 SidetoneField:1 NoiseShieldField:0"},
    // Models 0x3030 to 0x3060, 0x4050 and 0x5560 to 0x5564.
    {0x3030, 1, 0, 4, 0, 0, "VoicePromptField:0 StationGuideField:1 NoiseShieldField:0"},
    {0x3032, 1, 0, 4, 0, 0, "VoicePromptField:0 NoiseShieldField:0"},
    {0x3032, 1, 4, 3, 0, 0, "VoicePromptField:0 StationGuideField:1 NoiseShieldField:0"},
    {0x3050, 1, 3, 4, 0, 0, "VoicePromptField:0 NoiseShieldField:0"},
    {0x3050, 1, 4, 4, 0, 0, "VoicePromptField:0"},
    {0x3050, 1, 3, 3, 0, 0, "VoicePromptField:0 StationGuideField:1 NoiseShieldField:0"},
    {0x3050, 1, 4, 3, 0, 0, "VoicePromptField:0 StationGuideField:1"},
    {0x3060, 1, 0, 4, 0, 0, "VoicePromptField:0 StationGuideField:1 NoiseShieldField:0"},
    {0x3040, 1, 0, 4, 0, 0, "VoicePromptField:0 StationGuideField:1 NoiseShieldField:0"},
    {0x5562, 1, 0, 3, 0, 0, "StationGuideField:1"},
    {0x5564, 1, 0, 3, 0, 0, "UnitLanguageWord1:0"},
    {0x4050, 1, 0, 3, 0, 0, "UnitLanguageWord1:0"},
};

TEST(SettingsCatalogue, RowsOfTheHeadsetsAtEachThresholdAndType) {
  for (const HeadsetGolden& g : kHeadsetRows) {
    Device d{.nModel = g.nModel, .nMajor = g.nMajor, .nMinor = g.nMinor, .nVariant1 = g.nVariant1,
             .nSpeakerType = g.nSpeakerType, .nLanguagePack = g.nLanguagePack};
    // Make is given no setup, so the stored speaker word is 0 even where the speaker type is 8 or
    // more. That is why PartnerSpeakersWord4 shows "-" in those texts: the type picks the row set,
    // while the selection needs a stored code.
    EXPECT_EQ(Golden(d.Make().Rows()), Squeeze(g.rows))
        << std::hex << g.nModel << std::dec << " at " << g.nMajor << "." << g.nMinor << " variant " << g.nVariant1
        << " speakers " << g.nSpeakerType << " pack " << g.nLanguagePack;
  }
}

// Firmware 2.0 without a secondary version, as a release candidate or as
// update 2 is below 2.0.2.3; update 3 and later, or 2.1, are not.
TEST(SettingsCatalogue, TheFourPartThresholdOfModel4210) {
  const struct {
    int nMinor, nType, nNumber;
    // The two rows gained at the threshold are the HD speaker and its equaliser, which take the
    // list from 13 to 15. Audio boost also moves from the upper part of the list to a place just
    // before them, which the count alone does not show; the golden rows cover that.
    size_t nRows;
  } cases[] = {{0, 0, 0, 13}, {0, 1, 9, 13}, {0, 2, 2, 13}, {0, 2, 3, 15}, {0, 2, 40, 15}, {1, 0, 0, 15}, {1, 1, 0, 15}};
  for (const auto& c : cases) {
    Device d{.nModel = 0x4210, .nMajor = 2, .nMinor = c.nMinor, .nType = c.nType, .nNumber = c.nNumber};
    EXPECT_EQ(d.Make().Rows().size(), c.nRows) << c.nMinor << " " << c.nType << " " << c.nNumber;
  }
}

// --- values -------------------------------------------------------------------

struct ValueCase {
  // A case gives only major and minor, with the secondary parts left at 0. The version matters
  // even for a test of one value, as it decides whether the row exists at all: VideoModeCamera is
  // there at 2.0, and at 1.9 its place is taken by VideoModeTwoCamera.
  int nModel, nMajor, nMinor;
  // The setup runs on the device's profile before the edited copy is made, so the value it stores
  // reaches the side from which the rows are read.
  Setup setup;
  SettingId id;
  int nExpected;  // a check row's value or a choice row's selection (-1: none)
  // It stands last so that the cases can leave it out. Only model 0x5552 needs it here: on variant
  // 4 the language row reads word 1, otherwise word 2, and these are two different setting ids.
  int nVariant1 = 3;
};

// A single number stands for both kinds of row, so one table can hold switches and choices. An
// expected -1 makes sense for a choice row only, where it means that no option is selected.
int ValueOf(const SettingsGridRow& row) { return row.kind == CellKind::Check ? row.nCheck : row.nSelection; }

void ExpectValues(const std::vector<ValueCase>& cases) {
  // The counter puts the position of a case within its list into the failure message, since the
  // tables have no names and many cases share a model and a setting.
  int n = 0;
  for (const ValueCase& c : cases) {
    Device d{.nModel = c.nModel, .nMajor = c.nMajor, .nMinor = c.nMinor, .nVariant1 = c.nVariant1};
    const std::vector<SettingsGridRow> rows = d.Make(c.setup).Rows();
    const SettingsGridRow* row = FindRow(rows, c.id);
    // An ASSERT in a helper leaves only the helper. The remaining cases of the list are skipped,
    // but the calling test goes on with the statements after its call.
    ASSERT_NE(row, nullptr) << "case " << n << ": " << SettingName(c.id);
    // A wrong value does not stop the loop, so one run reports every wrong case of the list.
    EXPECT_EQ(ValueOf(*row), c.nExpected) << "case " << n << ": " << SettingName(c.id);
    ++n;
  }
}

// Each row tests its own value its own way: some are on for a stored 0,
// some for anything else, and a choice's index is the value, the value less
// one or ten less the value.
TEST(SettingsCatalogue, ValueRulesOfTheRows) {
  // The inner function runs long after word has returned, so it has to hold n and value by copy;
  // capturing them by reference would leave it reading dead parameters. All other words of the
  // profile stay at their defaults.
  auto word = [](int n, int value) { return [=](CDeviceProfile& p) { p.m_nBasicSetting[n] = value; }; };
  auto none = [](CDeviceProfile&) {};
  // For the ten levels the index is 10 less the stored value: 10 gives 0, 1 gives 9, while 0 would
  // give 10 and lies outside the options. The INT_MIN cases are there because 10 - INT_MIN and
  // INT_MIN - 1 do not fit in an int, and a huge stored value must still end as "no selection".
  // Values such as 0x7FFF and ~(1 << 15) prove that a switch looks at its own bit alone.
  ExpectValues({
      // Configuration word 2 of model 0x4210: on while the bit is 0.
      {0x4210, 2, 1, word(2, 1 << 11), SettingId::ConcurrentAudioWord2, 0},
      {0x4210, 2, 1, word(2, 0x7FFF), SettingId::ConcurrentAudioWord2, 0},
      {0x4210, 2, 1, word(2, 1 << 15), SettingId::VoxPhoneWord2, 0},
      {0x4210, 2, 1, word(2, ~(1 << 15)), SettingId::VoxPhoneWord2, 1},
      {0x4210, 2, 1, word(2, 1 << 7), SettingId::AudioBoostWord2, 0},
      // Ten levels from word 0: 10 is "Level 1", 1 "Level 10", 0 and 11 none.
      {0x4210, 1, 0, word(0, 10), SettingId::BackdropSensitivityWord0, 0},
      {0x4210, 1, 0, word(0, 1), SettingId::BackdropSensitivityWord0, 9},
      {0x4210, 1, 0, word(0, 0), SettingId::BackdropSensitivityWord0, -1},
      {0x4210, 1, 0, word(0, 11), SettingId::BackdropSensitivityWord0, -1},
      {0x4210, 1, 0, word(0, INT_MIN), SettingId::BackdropSensitivityWord0, -1},
      // Motion sensor: word 3 is 1 "Disable", 2 "Low", 3 "High".
      {0x4210, 1, 1, word(3, 1), SettingId::MotionSensorWord3, 0},
      {0x4210, 1, 1, word(3, 3), SettingId::MotionSensorWord3, 2},
      {0x4210, 1, 1, word(3, 4), SettingId::MotionSensorWord3, -1},
      {0x4210, 1, 1, word(3, INT_MIN), SettingId::MotionSensorWord3, -1},
      // Smart volume in bits 1-2 of word 2, read as 0 while bit 3 or 4 is set.
      {0x4210, 2, 1, word(2, 3 << 1), SettingId::SmartVolumeWord2, 3},
      {0x4210, 2, 1, word(2, (3 << 1) | (1 << 4)), SettingId::SmartVolumeWord2, 0},
      {0x4210, 2, 1, word(4, 4 << 12), SettingId::EqualizerWord4, 4},
      {0x4210, 2, 1, word(4, 5 << 12), SettingId::EqualizerWord4, 0},
      {0x4610, 1, 0, word(4, 1 << 15), SettingId::WhiteLedWord4, 0},
      // Members: audio boost, voice prompt and noise shield are on for 1.
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nAudioBoost = 1; }, SettingId::AudioBoostField, 1},
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nHandsfreeVox = 1; }, SettingId::VoxPhoneField, 0},
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nVoicePrompt = 1; }, SettingId::VoicePromptField, 1},
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nIntercomNoiseShield = 2; }, SettingId::NoiseShieldField, 1},
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nBackdropAudio = 1; }, SettingId::ConcurrentAudioField, 0},
      {0x5520, 1, 0, [](CDeviceProfile& p) { p.m_nBitpoolRate = 1; }, SettingId::HighQualityA2dpField, 0},
      // Source priority: 0 "Intercom", 1 "Music", anything else none.
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nAudioSourcePriority = 1; }, SettingId::SourcePriorityField, 1},
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nAudioSourcePriority = 2; }, SettingId::SourcePriorityField, -1},
      // The VOX sensitivity word: 1 "Level 1", 5 "Level 5", 0 and 6 none.
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nVoxSensitivity[0] = 1; }, SettingId::VoxSensitivityLevel, 0},
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nVoxSensitivity[0] = 5; }, SettingId::VoxSensitivityLevel, 4},
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nVoxSensitivity[0] = 6; }, SettingId::VoxSensitivityLevel, -1},
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nSmartVolumeControl[0] = 3; }, SettingId::SmartVolumeLevel, 3},
      {0x5424, 1, 0, [](CDeviceProfile& p) { p.m_nSmartVolumeControl[0] = 4; }, SettingId::SmartVolumeLevel, -1},
      // Word 1: the language in bits 0-3 (11 languages), the equaliser in
      // bits 5-8, the HD speaker and advanced features bits 13 and 12.
      {0x5424, 1, 0, word(1, 10), SettingId::UnitLanguageWord1, 10},
      {0x5424, 1, 0, word(1, 11), SettingId::UnitLanguageWord1, -1},
      {0x5424, 1, 0, word(1, 14), SettingId::UnitLanguageWord1, 0},
      {0x3300, 1, 0, word(1, 4 << 5), SettingId::EqualizerWord1, 4},
      {0x3300, 1, 0, word(1, 9 << 5), SettingId::EqualizerWord1, 0},
      {0x3340, 1, 0, word(1, 1 << 13), SettingId::HdSpeakerWord1Bit13, 0},
      {0x3340, 1, 0, word(1, 1 << 12), SettingId::AdvancedFeaturesWord1, 0},
      {0x3340, 1, 0, word(1, 1 << 13), SettingId::AdvancedFeaturesWord1, 1},
      // Without a language pack, 0x3340 reads the stored codes above 5 one
      // lower: 7 is the sixth language of its list ("Chinese").
      {0x3340, 1, 0, word(1, 7), SettingId::UnitLanguagePackWord1, 6},
      {0x3400, 1, 0, none, SettingId::HeadsetLanguageWord1, 0},
  });
}

TEST(SettingsCatalogue, ValueRulesOfTheCameraAndTheSmallUnits) {
  // The camera has its own array of words, separate from the basic settings. Mixing up the two
  // helpers would leave the tested word at 0, and cases that expect 0 could fail for no visible
  // reason.
  auto camera = [](int n, int value) { return [=](CDeviceProfile& p) { p.m_nCameraSetting[n] = value; }; };
  auto word = [](int n, int value) { return [=](CDeviceProfile& p) { p.m_nBasicSetting[n] = value; }; };
  // What an unused bit pattern does differs from row to row and is pinned here. Resolution and
  // video mode fall back to the first option when both their bits are set, so 3 << 6 selects 0.
  // The volume of the channel units does not fall back: 8 to 12 give 0 to 4, and 7 and 13 select
  // nothing. Do not unify the two behaviours.
  ExpectValues({
      // Camera word 0 of model 0x5510: switches on while their bit is 0.
      {0x5510, 1, 0, camera(0, 1 << 0), SettingId::PhotoModeCamera, 1},
      {0x5510, 1, 0, camera(0, 1 << 4), SettingId::TimelapseIntervalCamera, 1},
      {0x5510, 1, 0, camera(0, 1 << 5), SettingId::DateCaptionCamera, 0},
      {0x5510, 1, 0, camera(0, 1 << 6), SettingId::SoundRecordingCamera, 0},
      {0x5510, 1, 0, camera(0, 1 << 7), SettingId::CameraSleepCamera, 0},
      {0x5510, 1, 0, camera(0, 1 << 8), SettingId::RecordMusicCamera, 0},
      {0x5510, 1, 0, camera(0, 1 << 9), SettingId::RecordFmRadioCamera, 0},
      {0x5510, 1, 0, camera(0, 1 << 10), SettingId::RecordIntercomCamera, 0},
      {0x5510, 1, 0, camera(0, 1 << 11), SettingId::RecordPhoneCamera, 0},
      // Resolution: bit 2 alone, bit 3 alone; both read as the first.
      {0x5510, 1, 0, camera(0, 1 << 2), SettingId::VideoResolutionCamera, 1},
      {0x5510, 1, 0, camera(0, 1 << 3), SettingId::VideoResolutionCamera, 2},
      {0x5510, 1, 0, camera(0, 3 << 2), SettingId::VideoResolutionCamera, 0},
      // The video mode: below 2.0 bit 1 of camera word 0, from 2.0 bits 6-7
      // of camera word 2.
      {0x5510, 1, 9, camera(0, 1 << 1), SettingId::VideoModeTwoCamera, 1},
      {0x5510, 2, 0, camera(0, 1 << 1), SettingId::VideoModeCamera, 0},
      {0x5510, 2, 0, camera(2, 1 << 6), SettingId::VideoModeCamera, 1},
      {0x5510, 2, 0, camera(2, 1 << 7), SettingId::VideoModeCamera, 2},
      {0x5510, 2, 0, camera(2, 3 << 6), SettingId::VideoModeCamera, 0},
      {0x5510, 2, 0, camera(2, 2), SettingId::TaggingIntervalCamera, 2},
      {0x5510, 2, 0, camera(2, 1 << 2), SettingId::LoopIntervalCamera, 1},
      {0x5510, 2, 0, camera(2, 2 << 4), SettingId::VideoMicGainCamera, 2},
      {0x5576, 1, 0, [](CDeviceProfile& p) { p.m_nAutoStartRecording = 1; }, SettingId::AutoRecordingField, 1},
      {0x5580, 2, 6, word(1, 1 << 9), SettingId::HdSpeakerWord1Bit9, 0},
      {0x5526, 1, 0, [](CDeviceProfile& p) { p.m_nVoxSensitivity[0] = 5; }, SettingId::VoxSensitivityLevel, 4},
      // Model 0x5552 reads its language from word 1 on variant 4, else from word 2.
      {0x5552, 1, 0, [](CDeviceProfile& p) { p.m_nBasicSetting[1] = 2, p.m_nBasicSetting[2] = 3; },
       SettingId::HeadsetLanguageWord1, 2, 4},
      {0x5552, 1, 0, [](CDeviceProfile& p) { p.m_nBasicSetting[1] = 2, p.m_nBasicSetting[2] = 3; },
       SettingId::HeadsetLanguageWord2, 3},
      {0x5590, 1, 0, word(1, 12), SettingId::HeadsetLanguageWord1, -1},
      // Model 0x6038: the language in bits 4-7 of word 1 in an order of its
      // own, bits 11 and 10 for the two switches.
      {0x6038, 1, 0, word(1, 1 << 4), SettingId::HeadsetLanguageNibbleWord1, 1},
      {0x6038, 1, 0, word(1, 6 << 4), SettingId::HeadsetLanguageNibbleWord1, 6},
      {0x6038, 1, 0, word(1, 8 << 4), SettingId::HeadsetLanguageNibbleWord1, -1},
      {0x6038, 1, 0, word(1, 15 << 4), SettingId::HeadsetLanguageNibbleWord1, -1},
      {0x6038, 1, 0, word(1, 1 << 11), SettingId::AutoOffWord1, 0},
      {0x6038, 1, 0, word(1, 1 << 10), SettingId::SimpleInterfaceWord1, 0},
      {0x6038, 1, 0, word(1, 1 << 10), SettingId::AutoOffWord1, 1},
      {0x6038, 1, 0, [](CDeviceProfile& p) { p.m_nRoutePromptPriority = 1; }, SettingId::RoutePromptField, 0},
      // The channel units: channel = word 0 - 1, volume = word 1 - 8.
      {0x3560, 1, 0, word(1, 8), SettingId::VolumeWord1, 0},
      {0x3560, 1, 0, word(1, 12), SettingId::VolumeWord1, 4},
      {0x3560, 1, 0, word(1, 7), SettingId::VolumeWord1, -1},
      {0x3560, 1, 0, word(1, 13), SettingId::VolumeWord1, -1},
      {0x3500, 1, 0, word(0, 1), SettingId::ChannelWord0, 0},
      {0x3500, 1, 0, word(0, 9), SettingId::ChannelWord0, 8},
      {0x3500, 1, 0, word(0, 10), SettingId::ChannelWord0, -1},
      {0x6320, 1, 0, word(1, 11), SettingId::UnitLanguageWord1, -1},
  });
}

TEST(SettingsCatalogue, ValueRulesOfTheWordBitModels) {
  auto word = [](int n, int value) { return [=](CDeviceProfile& p) { p.m_nBasicSetting[n] = value; }; };
  // Patterns beyond the regular levels have fixed results too. In word 1, VOX 5 gives index 4 and
  // 7 gives 2; smart volume with bit 5 alone, pattern 4 of its three bits, gives 3. For model
  // 0x6510 the equaliser pattern 5 selects nothing while 6 gives 3. These come from how each row
  // tests its bits, so replacing a rule by a plain shift and mask would break such cases.
  ExpectValues({
      // Word 0: on while the bit is 1 for audio boost, voice prompt and
      // noise shield, while it is 0 for the others.
      {0x3110, 1, 0, word(0, 1 << 10), SettingId::AudioBoostWord0, 1},
      {0x3110, 1, 0, word(0, 1 << 3), SettingId::VoicePromptWord0, 1},
      {0x3110, 1, 0, word(0, 1 << 9), SettingId::NoiseShieldWord0, 1},
      {0x3110, 1, 0, word(0, 1 << 0), SettingId::VoxPhoneWord0, 0},
      {0x3110, 1, 0, word(0, 1 << 1), SettingId::VoxIntercomWord0, 0},
      {0x3110, 1, 0, word(0, 1 << 11), SettingId::HdIntercomWord0, 0},
      {0x3110, 1, 0, word(0, 1 << 5), SettingId::HighQualityA2dpWord0, 0},
      {0x3110, 1, 0, word(0, 1 << 8), SettingId::SidetoneWord0, 0},
      {0x3110, 1, 0, word(0, 1 << 12), SettingId::StationGuideWord0, 0},
      {0x3110, 1, 0, word(0, 1 << 15), SettingId::GuestModeWord0, 0},
      {0x3110, 1, 0, word(0, ~(1 << 15)), SettingId::GuestModeWord0, 1},
      // Word 1: levels less one, smart volume from bits 3-5.
      {0x3110, 1, 0, word(1, 0), SettingId::VoxSensitivityWord1, -1},
      {0x3110, 1, 0, word(1, 5), SettingId::VoxSensitivityWord1, 4},
      {0x3110, 1, 0, word(1, 7), SettingId::VoxSensitivityWord1, 2},
      {0x3110, 1, 0, word(1, 1 << 7), SettingId::BackdropSensitivityWord1, 0},
      {0x3110, 1, 0, word(1, 0), SettingId::SmartVolumeWord1, 0},
      {0x3110, 1, 0, word(1, 1 << 5), SettingId::SmartVolumeWord1, 3},
      {0x3110, 1, 0, word(1, 1 << 6), SettingId::BackdropVolumeWord1, 0},
      {0x3110, 1, 0, word(1, 1 << 10), SettingId::VoiceCommandWord1, 0},
      {0x3110, 2, 0, word(1, 1 << 11), SettingId::IntercomConcurrentAudioWord1, 0},
      // Languages of word 3: 0x3170 reads 11 and 12 as its tenth and
      // eleventh options; other models select nothing for 11 to 15.
      {0x3170, 1, 0, word(3, 11), SettingId::HeadsetLanguageAltWord3, 9},
      {0x3170, 1, 0, word(3, 12), SettingId::HeadsetLanguageAltWord3, 10},
      {0x3124, 1, 0, word(3, 11), SettingId::UnitLanguageWord3, -1},
      {0x3124, 1, 0, word(3, 15), SettingId::UnitLanguageWord3, -1},
      {0x3124, 1, 0, word(3, 10), SettingId::UnitLanguageWord3, 10},
      // Equalisers of word 3: bits 11-14 with patterns 5-15 read 0.
      {0x3264, 1, 0, word(3, 4 << 11), SettingId::EqualizerMusicWideWord3, 4},
      {0x3264, 1, 0, word(3, 9 << 11), SettingId::EqualizerMusicWideWord3, 0},
      {0x3264, 1, 0, word(3, 1 << 10), SettingId::HdVoiceWord3, 0},
      {0x3264, 1, 0, word(4, 1 << 8), SettingId::VoiceAssistantWord4, 0},
      // Channel of word 3 bits 6-9 less one.
      {0x3128, 1, 0, word(3, 1 << 6), SettingId::ChannelSettingWord3, 0},
      {0x3128, 1, 0, word(3, 9 << 6), SettingId::ChannelSettingWord3, 8},
      {0x3128, 1, 0, word(3, 10 << 6), SettingId::ChannelSettingWord3, -1},
      // The language in bits 4-7 of word 1 reads 11 to 15 as English.
      {0x3150, 1, 0, word(1, 10 << 4), SettingId::UnitLanguageHighWord1, 10},
      {0x3150, 1, 0, word(1, 11 << 4), SettingId::UnitLanguageHighWord1, 0},
      // The 0x68xx nibbles are the index themselves.
      {0x6800, 1, 0, word(1, 5 << 4), SettingId::EqualizerNibbleWord1, -1},
      {0x6800, 1, 0, word(1, 4 << 8), SettingId::VoxSensitivityNibbleWord1, 4},
      {0x6800, 1, 0, word(1, 5 << 8), SettingId::VoxSensitivityNibbleWord1, -1},
      {0x6800, 1, 0, word(1, 15 << 12), SettingId::BackdropSensitivityNibbleWord1, -1},
      {0x6800, 1, 0, word(0, 1 << 1), SettingId::VoicePromptBit1Word0, 0},
      {0x6800, 1, 0, word(0, 1 << 0), SettingId::VoxPhoneWord0, 0},
      {0x6800, 1, 0, word(0, 1 << 4), SettingId::BackdropVolumeWord0, 0},
      {0x6800, 1, 0, word(2, 10), SettingId::HeadsetLanguageWholeWord2, 10},
      {0x6800, 1, 0, word(2, 11), SettingId::HeadsetLanguageWholeWord2, -1},
      // 0x6510 and 0x6500: bits 7-9 and 11-13 of word 1 less one.
      {0x6510, 1, 0, word(1, 0), SettingId::VoxSensitivityBits7Word1, -1},
      {0x6510, 1, 0, word(1, 1 << 7), SettingId::VoxSensitivityBits7Word1, 0},
      {0x6510, 1, 0, word(1, 5 << 11), SettingId::BackdropSensitivityBits11Word1, 4},
      {0x6510, 1, 0, word(1, 6 << 11), SettingId::BackdropSensitivityBits11Word1, 2},
      {0x6510, 1, 0, word(1, 5 << 4), SettingId::EqualizerBits4Word1, -1},
      {0x6510, 1, 0, word(1, 6 << 4), SettingId::EqualizerBits4Word1, 3},
      {0x6510, 1, 0, word(0, 1 << 13), SettingId::HdVoiceWord0, 0},
      {0x6510, 1, 0, word(1, 1 << 10), SettingId::BackdropVolumeBit10Word1, 0},
      // 0x5553: word 2 bits 0-3, codes 13 to 15 read 0, 11 and 12 select nothing.
      {0x5553, 1, 0, word(2, 13), SettingId::HeadsetLanguageWord2, 0},
      {0x5553, 1, 0, word(2, 11), SettingId::HeadsetLanguageWord2, -1},
  });
}

// Greyed cells follow the edited profile and the main window's variants.
TEST(SettingsCatalogue, GreyingOfTheConcurrentAudioDependants) {
  // These models have concurrent audio as their first row and the two rows that depend on it
  // directly below, which lets the test use positions 0 to 2. The third row is not the same
  // setting on all of them: on 0x4210 it is the navigation app.
  for (int nModel : {0x4210, 0x4310, 0x4410}) {
    for (bool bBitSet : {false, true}) {
      Device d{.nModel = nModel, .nMajor = 2, .nMinor = 1};
      // Bit 11 of word 2 works inverted: clear means that concurrent audio is on. So the zeroed
      // profile is the case in which the two dependants are greyed, and setting the bit, 2048,
      // frees them.
      d.Make([&](CDeviceProfile& p) { p.m_nBasicSetting[2] = bBitSet ? 1 << 11 : 0; });
      const std::vector<SettingsGridRow> rows = d.Rows();
      // Indexing a vector past its end is undefined, so the size is asserted before the rows are
      // read by position.
      ASSERT_GE(rows.size(), 3u);
      EXPECT_EQ(rows[0].nCheck, bBitSet ? 0 : 1);
      EXPECT_FALSE(rows[0].bGreyed);
      // The grey state is the opposite of the bit, and thus equal to the check value of the first
      // row. While concurrent audio shows on, its dependants cannot be changed.
      EXPECT_EQ(rows[1].bGreyed, !bBitSet) << std::hex << nModel;
      EXPECT_EQ(rows[2].bGreyed, !bBitSet) << std::hex << nModel;
    }
  }
}

TEST(SettingsCatalogue, HdSpeakerGreyingsOfModel4210) {
  // (m_nHidVariant3, HD speaker bit) -> audio boost, HD speaker, equaliser greyed.
  const struct {
    // The main window's third variant can lock the audio boost and HD speaker rows whatever the
    // profile says: with 2 and with 7 both are greyed in the table. With 6 and the bit set neither
    // is, although the same bit greys audio boost on variant 0.
    int nVariant3;
    // True sets bit 15 of word 4. The equaliser column is simply its opposite in all six cases, so
    // the variant has no say in that row.
    bool bSpeaker;
    bool bBoost, bSpeakerRow, bEqualizer;
  } cases[] = {
      {0, false, false, false, true}, {0, true, true, false, false},  {2, false, true, true, true},
      {7, true, true, true, false},   {6, true, false, false, false}, {6, false, false, false, true},
  };
  for (const auto& c : cases) {
    Device d{.nModel = 0x4210, .nMajor = 2, .nMinor = 1, .nVariant3 = c.nVariant3};
    d.Make([&](CDeviceProfile& p) { p.m_nBasicSetting[4] = c.bSpeaker ? 1 << 15 : 0; });
    const std::vector<SettingsGridRow> rows = d.Rows();
    // The positions used below hold only for the list of 15 rows, where audio boost, HD speaker
    // and equaliser come last at 12, 13 and 14. A row added above them shifts the positions, and
    // this line stops the test before it compares the wrong rows.
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[12].bGreyed, c.bBoost) << c.nVariant3 << c.bSpeaker;
    EXPECT_EQ(rows[13].bGreyed, c.bSpeakerRow) << c.nVariant3 << c.bSpeaker;
    EXPECT_EQ(rows[14].bGreyed, c.bEqualizer) << c.nVariant3 << c.bSpeaker;
  }
  // From firmware 2.5 with m_nHidVariant3 = 1 the two speakers decide.
  for (int nSpeakers : {0, 1, 2, 3}) {
    Device d{.nModel = 0x4210, .nMajor = 2, .nMinor = 5, .nVariant3 = 1};
    // The speakers stand in bits 10 and 11 of word 4 here, not in bit 15 as for the HD speaker row
    // above, so 1 is stored as 1024 and 3 as 3072.
    d.Make([&](CDeviceProfile& p) { p.m_nBasicSetting[4] = nSpeakers << 10; });
    const std::vector<SettingsGridRow> rows = d.Rows();
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[12].bGreyed, nSpeakers != 0);
    EXPECT_EQ(rows[13].nSelection, nSpeakers < 2 ? nSpeakers : -1);
    // Audio boost and equaliser exclude each other: with speakers 0 audio boost can be changed and
    // the equaliser cannot, and with any of the other values it is the other way round.
    EXPECT_EQ(rows[14].bGreyed, nSpeakers == 0);
  }
}

// The backdrop member greys its dependants, also where no row shows it.
TEST(SettingsCatalogue, GreyingByTheBackdropMember) {
  const struct {
    int nModel, nMajor, nVariant1;
    // This is the complete set of rows greyed while the backdrop member is 1, so a row greyed in
    // excess fails as well as one that is missing. Model 0x5520 expects nothing at 1.0, where its
    // list has none of the dependent rows, and three of them at 2.0.
    std::set<SettingId> greyed;
  } cases[] = {
      {0x5424, 1, 4, {SettingId::SourcePriorityField, SettingId::HdVoiceField, SettingId::HdIntercomField}},
      {0x5520, 2, 3, {SettingId::SourcePriorityField, SettingId::HdVoiceField, SettingId::HdIntercomField}},
      {0x5520, 1, 3, {}},
      {0x3340, 1, 3,
       {SettingId::SourcePriorityField, SettingId::HdVoiceField, SettingId::HdIntercomField, SettingId::EqualizerWord1}},
      {0x3400, 1, 3, {SettingId::HdVoiceField, SettingId::HdIntercomField}},
      {0x3052, 1, 3, {SettingId::HdVoiceField, SettingId::HdIntercomField}},
  };
  for (const auto& c : cases) {
    for (int nBackdrop : {0, 1}) {
      Device d{.nModel = c.nModel, .nMajor = c.nMajor, .nVariant1 = c.nVariant1};
      // Models 0x3400 and 0x3052 have no row for this member, yet HD voice and HD intercom must
      // follow it. The greying rule therefore has to read the profile and cannot look for a
      // concurrent audio row in the list.
      d.Make([&](CDeviceProfile& p) { p.m_nBackdropAudio = nBackdrop; });
      std::set<SettingId> greyed;
      for (const SettingsGridRow& row : d.Rows()) {
        if (row.bGreyed) greyed.insert(row.id);
      }
      std::set<SettingId> expected = nBackdrop != 0 ? c.greyed : std::set<SettingId>{};
      // Model 0x3340 has a second reason for greying its equaliser, the clear bit 13 of word 1,
      // and this holds for both values of the backdrop member. Inserting it when it is already in
      // the set changes nothing, so one line serves both passes.
      if (c.nModel == 0x3340) expected.insert(SettingId::EqualizerWord1);  // HD speaker bit 13 clear
      EXPECT_EQ(greyed, expected) << std::hex << c.nModel << " backdrop " << nBackdrop;
    }
  }
}

// The HD speaker rows of models 0x5580, 0x5570 and 0x3110 (from 3.1) and
// 0x3146: audio boost, HD speaker and equaliser greyed by the accessory bit
// and, on 0x5570 and 0x3110, by m_nHidVariant3.
TEST(SettingsCatalogue, HdSpeakerGreyingsOfTheIntercoms) {
  const struct {
    // The version is part of each case because the HD speaker rows exist only from a certain
    // firmware on: model 0x3110 has them at 3.1 and not at 3.0, and 0x5570 at 1.4 and not at 1.3.
    int nModel, nMajor, nMinor, nVariant3;
    bool bAccessoryBit;                   // word 1 bit 9, or word 3 bit 10 for the 0x31xx models
    // Models 0x5580 and 0x3146 behave alike on variant 2 and 0: only the bit counts. On 0x5570 and
    // 0x3110 variant 2 greys audio boost and HD speaker for either state of the bit, and variants
    // 1 and 7 leave audio boost free even with the bit set.
    bool bBoost, bSpeaker, bEqualizer;   // greyed
  } cases[] = {
      {0x5580, 2, 6, 0, false, false, false, true}, {0x5580, 2, 6, 2, true, true, false, false},
      {0x5570, 1, 4, 0, false, false, false, true}, {0x5570, 1, 4, 0, true, true, false, false},
      {0x5570, 1, 4, 2, false, true, true, true},   {0x5570, 1, 4, 2, true, true, true, false},
      {0x5570, 1, 4, 7, true, false, false, false}, {0x5570, 1, 4, 1, false, false, false, true},
      {0x3110, 3, 1, 0, false, false, false, true}, {0x3110, 3, 1, 0, true, true, false, false},
      {0x3110, 3, 1, 2, false, true, true, true},   {0x3110, 3, 1, 1, true, false, false, false},
      {0x3146, 1, 0, 2, true, true, false, false},  {0x3146, 1, 0, 2, false, false, false, true},
  };
  for (const auto& c : cases) {
    Device d{.nModel = c.nModel, .nMajor = c.nMajor, .nMinor = c.nMinor, .nVariant3 = c.nVariant3};
    d.Make([&](CDeviceProfile& p) {
      // The comparison with 0x5000 separates the 0x55xx models, which keep the bit in word 1, from
      // the 0x31xx models, which keep it in word 3. It is a shortcut for the four models of this
      // table and no general rule. A false flag leaves the word at 0.
      if (c.bAccessoryBit) p.m_nBasicSetting[c.nModel >= 0x5000 ? 1 : 3] = c.nModel >= 0x5000 ? 1 << 9 : 1 << 10;
    });
    const std::vector<SettingsGridRow> rows = d.Rows();
    ASSERT_GE(rows.size(), 3u);
    // The lists of these models differ in length, but all end with audio boost, HD speaker and
    // equaliser in that order. Counting from the end finds the three without a position for each
    // model.
    const size_t n = rows.size();
    const std::string what = std::to_string(c.nModel) + " variant " + std::to_string(c.nVariant3) + " bit " +
                             std::to_string(c.bAccessoryBit);
    EXPECT_EQ(rows[n - 3].bGreyed, c.bBoost) << what;
    EXPECT_EQ(rows[n - 2].bGreyed, c.bSpeaker) << what;
    EXPECT_EQ(rows[n - 1].bGreyed, c.bEqualizer) << what;
    // A set bit shows the HD speaker as off. The check value depends on the bit alone, also where
    // the row is greyed, so a locked row still tells the stored state.
    EXPECT_EQ(rows[n - 2].nCheck, c.bAccessoryBit ? 0 : 1) << what;
  }
}

TEST(SettingsCatalogue, TheSpeakersOfModel3112) {
  // bits 14-15 of word 3 -> audio boost greyed, speakers selection, equaliser and its grey state
  const struct {
    // The field takes two bits, so 3 can be stored although there are three options. It selects
    // nothing, but like 1 and 2 it greys audio boost and frees the equaliser.
    int nSpeakers;
    bool bBoostGreyed;
    int nSelection;
    // The last row has two settings to choose from. Speakers 1 brings the equaliser with the music
    // options, any other value in the table the plain one; the row keeps its place, so the number
    // of rows is 17 throughout.
    SettingId equalizer;
    bool bEqualizerGreyed;
  } cases[] = {
      {0, false, 0, SettingId::EqualizerWord3, true},
      {1, true, 1, SettingId::EqualizerMusicWord3, false},
      {2, true, 2, SettingId::EqualizerWord3, false},
      {3, true, -1, SettingId::EqualizerWord3, false},
  };
  for (const auto& c : cases) {
    Device d{.nModel = 0x3112, .nMajor = 3, .nMinor = 3};
    // Bits 14 and 15 are set by a shift of the whole number, so 2 is stored as 32768. The words
    // are compared as plain ints and no sign enters here.
    d.Make([&](CDeviceProfile& p) { p.m_nBasicSetting[3] = c.nSpeakers << 14; });
    const std::vector<SettingsGridRow> rows = d.Rows();
    // At 3.3 the fourteen rows above audio boost take the positions 0 to 13, which puts the three
    // rows tested here at 14, 15 and 16.
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[14].bGreyed, c.bBoostGreyed) << c.nSpeakers;
    EXPECT_EQ(rows[15].nSelection, c.nSelection) << c.nSpeakers;
    EXPECT_EQ(rows[16].id, c.equalizer) << c.nSpeakers;
    EXPECT_EQ(rows[16].bGreyed, c.bEqualizerGreyed) << c.nSpeakers;
  }
  Device d{.nModel = 0x3112, .nMajor = 3, .nMinor = 3};
  const std::vector<SettingsGridRow> rows = d.Make().Rows();
  // The order of the options is what gives the numbers 0, 1 and 2 of the table above their
  // meaning, so it is checked together with the wording.
  EXPECT_EQ(RowOf(rows, SettingId::SpeakersWord3).options,
            English({"Basic Speakers", "K-V Audio Vela Spkrs", "Tolka HD Speakers"}));
}

// Bit 6 of camera word 0 clear shows sound recording on and greys its four
// sources; set, it shows off and the sources are enabled.
TEST(SettingsCatalogue, TheRecordingSourcesOfModel5510) {
  // The camera model builds a different list at each of the three major versions, so the sources
  // are checked in all of them. A rule that was attached in one list and forgotten in another
  // would show with the version in the message.
  for (int nMajor : {1, 2, 3}) {
    for (bool bSet : {false, true}) {
      Device d{.nModel = 0x5510, .nMajor = nMajor};
      d.Make([&](CDeviceProfile& p) { p.m_nCameraSetting[0] = bSet ? 1 << 6 : 0; });
      const std::vector<SettingsGridRow> rows = d.Rows();
      // Counting the sources is needed because the checks in the loop run only for rows that are
      // present. Without the count a list that had lost all four would pass.
      int nSources = 0;
      for (const SettingsGridRow& row : rows) {
        if (row.id == SettingId::SoundRecordingCamera) {
          EXPECT_EQ(row.nCheck, bSet ? 0 : 1);
        }
        const bool bSource = row.id == SettingId::RecordMusicCamera || row.id == SettingId::RecordFmRadioCamera ||
                             row.id == SettingId::RecordIntercomCamera || row.id == SettingId::RecordPhoneCamera;
        if (bSource) {
          ++nSources;
          EXPECT_EQ(row.bGreyed, !bSet) << nMajor;
          // The sources stay checked in both passes, since their own bits are 0 and mean on.
          // Greying changes whether a cell can be edited and must not change the value it shows.
          EXPECT_EQ(row.nCheck, 1);
        } else {
          // The other rows must not be greyed. This also covers the rows that depend on the
          // backdrop member, which is 0 here, so the sound recording bit is shown to reach its
          // four sources and nothing else.
          EXPECT_EQ(row.bGreyed, false) << nMajor << " " << SettingName(row.id);
        }
      }
      EXPECT_EQ(nSources, 4);
    }
  }
}

// Concurrent audio of word 1 greys HD intercom while it shows off.
TEST(SettingsCatalogue, HdIntercomOfThe3110FamilyFollowsConcurrentAudio) {
  // The third value tells whether the model ties HD intercom to concurrent audio. Models 0x3170
  // and 0x3264 show the same two rows without the tie. Model 0x3110 is tested with major version 2
  // because at 1.0 its list has no concurrent audio row.
  for (const auto& [nModel, nMajor, bGreys] :
       {std::tuple{0x3110, 2, true}, std::tuple{0x3127, 1, true}, std::tuple{0x3146, 1, true},
        std::tuple{0x3170, 1, false}, std::tuple{0x3264, 1, false}}) {
    Device d{.nModel = nModel, .nMajor = nMajor};
    // Bit 11 of word 1 set means concurrent audio off. This is the reverse of the 0x4210
    // dependants, which are greyed while concurrent audio is on.
    const std::vector<SettingsGridRow> rows = d.Make([](CDeviceProfile& p) { p.m_nBasicSetting[1] = 1 << 11; }).Rows();
    EXPECT_EQ(RowOf(rows, SettingId::IntercomConcurrentAudioWord1).nCheck, 0);
    EXPECT_EQ(RowOf(rows, SettingId::HdIntercomWord0).bGreyed, bGreys) << std::hex << nModel;
  }
}

TEST(SettingsCatalogue, TheEqualizerOfModels3340And3341FollowsBit13) {
  // Both models read the same bit for the equaliser, but 0x3341 has no HD speaker row that would
  // show it. The rule must therefore rest on the stored bit and not on another row of the list.
  for (int nModel : {0x3340, 0x3341}) {
    for (bool bSet : {false, true}) {
      Device d{.nModel = nModel};
      d.Make([&](CDeviceProfile& p) { p.m_nBasicSetting[1] = bSet ? 1 << 13 : 0; });
      const std::vector<SettingsGridRow> rows = d.Rows();
      const SettingsGridRow* eq = FindRow(rows, SettingId::EqualizerWord1);
      ASSERT_NE(eq, nullptr);
      EXPECT_EQ(eq->bGreyed, !bSet) << std::hex << nModel;
      // On 0x3340 the HD speaker is the first row and shows off for a set bit, the state in which
      // the equaliser can be used. On 0x3341 the row must be absent altogether.
      if (nModel == 0x3340) EXPECT_EQ(rows[0].nCheck, bSet ? 0 : 1);
      else EXPECT_EQ(FindRow(rows, SettingId::HdSpeakerWord1Bit13), nullptr);
    }
  }
}

// --- texts ----------------------------------------------------------------------

TEST(SettingsCatalogue, LanguageListsByTheDevicesLanguagePack) {
  // The position of a language is the index that a stored code is turned into, so the order
  // matters as much as the names. Pack 0 has eleven entries and pack 1 ten, and "Chinese" is at
  // index 6 of the first.
  const std::vector<std::string> pack0 = English({"English", "French", "Spanish", "Italian", "German", "Dutch",
                                                  "Chinese", "Korean", "Japanese", "Finnish", "Czech"});
  const std::vector<std::string> pack1 = English({"English", "Danish", "Norwegian", "Swedish", "Polish", "Turkish",
                                                  "Hungarian", "European Portuguese", "Hebrew", "Greek"});
  // The list for other packs differs from that of pack 1 in its first entry alone, so it is
  // derived from it. The loop tries 2 and -1, which shows that a negative pack takes this list as
  // well and is not treated as "no pack".
  std::vector<std::string> packOther = pack1;
  packOther[0] = "Russian";
  for (int nModel : {0x3340, 0x3341}) {
    for (const auto& [nPack, expected] : {std::pair{0, pack0}, std::pair{1, pack1}, std::pair{2, packOther},
                                          std::pair{-1, packOther}}) {
      Device d{.nModel = nModel, .nLanguagePack = nPack};
      d.Make();
      // The edited copy gets a pack that belongs to another list: 1 when the device has 0, and 0
      // in the other cases. If the rule read the edited profile, each of the four comparisons
      // would fail.
      d.edited.m_nLanguagePack = nPack == 0 ? 1 : 0;  // the device's pack decides, not the edited copy's
      const std::vector<SettingsGridRow> rows = d.Rows();
      EXPECT_EQ(RowOf(rows, SettingId::UnitLanguagePackWord1).options, expected)
          << std::hex << nModel << " pack " << nPack;
    }
  }
  // The other language rows offer eleven languages whatever the pack.
  Device d{.nModel = 0x5424, .nLanguagePack = 1};
  const std::vector<SettingsGridRow> rows = d.Make().Rows();
  // This list has Russian at index 6 and no Czech, unlike the list of pack 0. The same stored code
  // above 5 can therefore mean another language on another row, and the lists must not be merged.
  EXPECT_EQ(RowOf(rows, SettingId::UnitLanguageWord1).options, English({"English", "French", "Spanish", "Italian", "German", "Dutch", "Russian", "Chinese",
                                   "Korean", "Japanese", "Finnish"}));
}

// Model 0x6811 offers the languages of the device's pack for the same
// stored index.
TEST(SettingsCatalogue, TheLanguagesOfModel6811) {
  const struct {
    // The whole of word 2 is the index, without the step down above code 5 that the 0x3310 family
    // has: 6 is "Chinese" here, while 7 is stored for it there. With pack 1 the value 10 selects
    // nothing, because the list ends at index 9.
    int nWord2, nPack;
    const char* selected;
  } cases[] = {{6, 0, "Chinese"}, {6, 1, "Hungarian"}, {6, 2, "Hungarian"}, {0, 0, "English"},
               {0, 1, "English"}, {0, 7, "Russian"},   {10, 0, "Czech"},    {10, 1, ""}};
  for (const auto& c : cases) {
    Device d{.nModel = 0x6811, .nLanguagePack = c.nPack};
    const std::vector<SettingsGridRow> rows = d.Make([&](CDeviceProfile& p) { p.m_nBasicSetting[2] = c.nWord2; }).Rows();
    const SettingsGridRow& row = RowOf(rows, SettingId::UnitLanguagePackWholeWord2);
    // A selection of -1 has to be caught before the index is used; converted to size_t it would be
    // a huge number. The empty string stands for "none" and matches the empty text in the table.
    EXPECT_EQ(row.nSelection < 0 ? std::string() : row.options[static_cast<size_t>(row.nSelection)], c.selected)
        << c.nWord2 << " pack " << c.nPack;
  }
  // The other 0x68xx models offer eleven languages whatever the pack.
  Device d{.nModel = 0x6801, .nLanguagePack = 1};
  const std::vector<SettingsGridRow> rows = d.Make().Rows();
  // The device has pack 1, whose own list would have ten entries, so the size alone tells that the
  // pack was ignored.
  EXPECT_EQ(RowOf(rows, SettingId::HeadsetLanguageWholeWord2).options.size(), 11u);
}

TEST(SettingsCatalogue, OptionTextsOfTheSmallUnitsAndTheCamera) {
  Device unit{.nModel = 0x3560};
  // The rows are kept in a variable because RowOf returns a reference into them. Where a statement
  // below passes a temporary instead, the reference is used up before that statement ends.
  const std::vector<SettingsGridRow> rows = unit.Make().Rows();
  EXPECT_EQ(RowOf(rows, SettingId::ChannelWord0).options,
            English({"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 6", "Channel 7",
                     "Channel 8", "Channel 9"}));
  // The five options belong to the stored values 8 to 12, so the shown "1" is stored as 8. The
  // texts are bare digits and carry no word to translate.
  EXPECT_EQ(RowOf(rows, SettingId::VolumeWord1).options, English({"1", "2", "3", "4", "5"}));
  Device german{.nModel = 0x3560, .nLanguage = LANG_GERMAN};
  const std::vector<SettingsGridRow> germanRows = german.Make().Rows();
  // The channel name is built from a translated word and a number, so the last option is compared
  // with the table's German word plus " 9". The volume in the next line must stay a digit in
  // German too.
  EXPECT_EQ(RowOf(germanRows, SettingId::ChannelWord0).options[8], g_strSettingChannel[LANG_GERMAN] + " 9");
  EXPECT_EQ(RowOf(germanRows, SettingId::VolumeWord1).options[0], "1");

  Device nibble{.nModel = 0x6038};
  // The order of this list is its own: Italian is at index 1 here and at 3 in the usual list. Its
  // eight entries explain why the nibble value 8 selects nothing for this model.
  EXPECT_EQ(RowOf(nibble.Make().Rows(), SettingId::HeadsetLanguageNibbleWord1).options,
            English({"English", "Italian", "French", "German", "Spanish", "Dutch", "Polish", "Slovene"}));
  Device alt{.nModel = 0x3170};
  EXPECT_EQ(RowOf(alt.Make().Rows(), SettingId::HeadsetLanguageAltWord3).options,
            English({"English", "French", "Spanish", "Italian", "German", "Dutch", "Russian", "Chinese", "Korean",
                     "Czech", "Brazilian Portuguese"}));
  Device channels{.nModel = 0x3128};
  const std::vector<SettingsGridRow> channelRows = channels.Make().Rows();
  // A reference into channelRows, which is why those rows have a name and are not a temporary. The
  // size is asserted next, because front and back of an empty vector are undefined.
  const std::vector<std::string>& nine = RowOf(channelRows, SettingId::ChannelSettingWord3).options;
  ASSERT_EQ(nine.size(), 9u);
  EXPECT_EQ(nine.front(), "CH 1 (Common)");
  EXPECT_EQ(nine.back(), "CH 9");

  Device early{.nModel = 0x5510, .nMajor = 1};
  // Below 2.0 the mode is a single bit with two options; from 2.0 it is a two-bit field with a
  // third option for loop recording. They are separate settings, so an index is never read against
  // the wrong list.
  EXPECT_EQ(RowOf(early.Make().Rows(), SettingId::VideoModeTwoCamera).options,
            English({"Video Mode", "Timelapse Mode"}));
  Device camera{.nModel = 0x5510, .nMajor = 2};
  const std::vector<SettingsGridRow> cameraRows = camera.Make().Rows();
  EXPECT_EQ(RowOf(cameraRows, SettingId::VideoModeCamera).options,
            English({"Video Mode", "Timelapse Mode", "Loop Recording Mode"}));
  EXPECT_EQ(RowOf(cameraRows, SettingId::PhotoModeCamera).options, English({"Single Shot", "Burst Shot"}));
  EXPECT_EQ(RowOf(cameraRows, SettingId::VideoResolutionCamera).options,
            English({"1080p/30fps", "720p/60fps", "720p/30fps"}));
  EXPECT_EQ(RowOf(cameraRows, SettingId::TimelapseIntervalCamera).options, English({"1 sec", "10 secs"}));
  EXPECT_EQ(RowOf(cameraRows, SettingId::LoopIntervalCamera).options, English({"1 min", "3 mins", "5 mins"}));
  EXPECT_EQ(RowOf(cameraRows, SettingId::VideoMicGainCamera).options, English({"Low", "Medium", "High"}));
  // The arrow is part of the label and marks the row as one that belongs under sound recording.
  // The comparison is by bytes, so the label has to match exactly, with the blank after the arrow.
  EXPECT_EQ(RowOf(cameraRows, SettingId::RecordMusicCamera).label, "▶ Music");
}

TEST(SettingsCatalogue, OptionTextsOfTheChoiceRows) {
  Device d{.nModel = 0x4210, .nMajor = 2, .nMinor = 1};
  const std::vector<SettingsGridRow> rows = d.Make().Rows();
  EXPECT_EQ(RowOf(rows, SettingId::MotionSensorWord3).options, English({"Disable", "Low", "High"}));
  EXPECT_EQ(RowOf(rows, SettingId::SmartVolumeWord2).options, English({"Disable", "Low", "Medium", "High"}));
  // The five options go with the stored values 0 to 4. The value rules return 0 for the pattern 5,
  // so an unknown pattern appears as "Off".
  EXPECT_EQ(RowOf(rows, SettingId::EqualizerWord4).options,
            English({"Off", "Balance", "Bass Boost", "Mid Boost", "Treble Boost"}));
  // The first option is "Level 1" although it is stored as 10, because the index runs against the
  // stored value. Changing the order of the texts would turn the sensitivity round.
  const std::vector<std::string>& levels = RowOf(rows, SettingId::BackdropSensitivityWord0).options;
  ASSERT_EQ(levels.size(), 10u);
  EXPECT_EQ(levels.front(), "Level 1");
  EXPECT_EQ(levels.back(), "Level 10");

  Device s{.nModel = 0x4210, .nMajor = 2, .nMinor = 5, .nVariant3 = 1};
  const std::vector<SettingsGridRow> speakerRows = s.Make().Rows();
  // Two options here against three for the speakers in word 3 of model 0x3112. That is why the
  // stored value 2 selects nothing on this row and the third option on the other.
  EXPECT_EQ(RowOf(speakerRows, SettingId::SpeakersWord4).options,
            English({"Basic Speakers", "K-V Audio Vela Spkrs"}));
  // This equaliser has no "Off" among its options, unlike EqualizerWord4. It is the last row from
  // 2.5 with the third variant at 1, where speakers 0 greys it instead.
  EXPECT_EQ(RowOf(speakerRows, SettingId::EqualizerMusicWord4).options,
            English({"Music Balance", "Music Enhanced", "Voice", "Bass Boost", "Treble Boost"}));

  Device f{.nModel = 0x5424, .nVariant1 = 4};
  const std::vector<SettingsGridRow> fieldRows = f.Make().Rows();
  EXPECT_EQ(RowOf(fieldRows, SettingId::SourcePriorityField).options, English({"Intercom", "Music"}));
  EXPECT_EQ(RowOf(fieldRows, SettingId::VoxSensitivityLevel).options,
            English({"Level 1", "Level 2", "Level 3", "Level 4", "Level 5"}));
}

// Names and options are those of the UI language; the rows stay the same.
TEST(SettingsCatalogue, RowsInEveryUiLanguage) {
  // The loop runs over the numbers of the languages, so a language added to the count is tested
  // without a change here. The version and variant give the list of 15 rows whose positions are
  // used below.
  for (int nLanguage = 0; nLanguage < kUiLanguageCount; ++nLanguage) {
    Device d{.nModel = 0x4210, .nMajor = 2, .nMinor = 5, .nVariant3 = 1, .nLanguage = nLanguage};
    const std::vector<SettingsGridRow> rows = d.Make().Rows();
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0].label, g_strSettingAudioMixing[nLanguage]);
    EXPECT_EQ(rows[1].label, g_strSettingIntercomBackgroundSensitivity[nLanguage]);
    EXPECT_EQ(rows[3].options[0], GetStrDisable(nLanguage));
    // The options of smart volume are "Disable" followed by the three levels, so option 3 is entry
    // 2 of the low, medium and high texts.
    EXPECT_EQ(rows[3].options[3], g_strLowMediumHigh.At(nLanguage, 2));
    EXPECT_EQ(rows[11].label, g_strSettingNoiseReduction[nLanguage]);
    EXPECT_EQ(rows[14].options[0], g_strEqMusicBalance[nLanguage]);
    // Only some labels are compared with their tables. This line covers the rest: a text that is
    // missing for one language would leave an empty label.
    for (const SettingsGridRow& row : rows) EXPECT_FALSE(row.label.empty());
  }
}

// --- what the rows read ---------------------------------------------------------

// Conditions read the device's profile and the main window, values the
// edited profile: an edit changes values, never the set of rows.
TEST(SettingsCatalogue, ConditionsReadTheDeviceAndValuesTheEditedProfile) {
  Device d{.nModel = 0x5520, .nMajor = 1, .nMinor = 3};
  d.Make();
  // If the edited version chose the rows, the list of firmware 2.0 would appear, with concurrent
  // audio, source priority and HD voice in it. Ten rows are the list for 1.3.
  d.edited.m_nVersionMajor = 2;  // the edited copy's version is not the device's
  d.edited.m_nHandsfreeVox = 1;
  std::vector<SettingsGridRow> rows = d.Rows();
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[1].id, SettingId::VoxPhoneField);
  EXPECT_EQ(rows[1].nCheck, 0);
  // The edit went to the copy, so the device's own member is still 0 while the row shows the
  // edited value. This confirms that the row's 0 can only have come from the edited profile.
  EXPECT_EQ(d.device.m_nHandsfreeVox, 0);
}

TEST(SettingsCatalogue, NoRowsWithoutABlockOrAProfile) {
  // A number that no block lists gives an empty list and no failure, so callers may ask for the
  // rows of whatever model is connected. The same holds for 0x4D10, which is known to have fixed
  // rows.
  Device unknown{.nModel = 0x1234};
  EXPECT_TRUE(unknown.Make().Rows().empty());
  Device legacy{.nModel = 0x4D10};
  EXPECT_TRUE(legacy.Make().Rows().empty());
  Device d{.nModel = 0x5520};
  d.Make();
  SettingsGridContext c = d.Context();
  // Both profiles are needed: one for the conditions, the other for the values. With either
  // pointer null the result must be an empty list and not a crash.
  c.pEdited = nullptr;
  EXPECT_TRUE(SettingsGridRows(c).empty());
  // The context is built again so that only the device pointer is null in this half; otherwise the
  // null edited pointer could be the reason for the empty list.
  c = d.Context();
  c.pDevice = nullptr;
  EXPECT_TRUE(SettingsGridRows(c).empty());
  // The selection of the row set reads the device's profile directly, so it has to cope with a
  // null pointer itself and cannot rely on SettingsGridRows having checked it.
  EXPECT_EQ(SelectRowSet(c), nullptr);
}

// Every row has its help button except those of the channel units.
TEST(SettingsCatalogue, EveryRowHasItsHelpButtonButTheChannelUnits) {
  const std::set<int> channelUnits = {0x3500, 0x3540, 0x3560, 0x3570};
  for (const FamilyCounts& f : kFamilies) {
    for (int code : Codes(f.models)) {
      // Each model is built at firmware 1.0 with the default variants, so the check reaches the
      // rows of that one list. Models without rows pass through the inner loop without a
      // comparison.
      Device d{.nModel = code};
      for (const SettingsGridRow& row : d.Make().Rows()) {
        EXPECT_EQ(row.bHelpButton, !channelUnits.contains(code)) << std::hex << code;
      }
    }
  }
}

// Each boundary of the speaker type: below 0 and above 15 no row set.
TEST(SettingsCatalogue, TheSpeakerTypeRanges) {
  const struct {
    int nModel, nMinor;
    // For the models that choose by type the two numbers differ by 2, the extra rows of the
    // partner microphone and speakers. Models 0x3215 and 0x3221 have the same number twice because
    // they build one list for all types.
    size_t nBasic, nAccessory;  // rows for types 0..7 and 8..15; 0 for none
  } models[] = {
      {0x3211, 0, 15, 17}, {0x3212, 0, 17, 19}, {0x3216, 0, 17, 19}, {0x3134, 1, 17, 19},
      {0x3217, 0, 15, 17}, {0x3214, 0, 15, 17}, {0x3215, 0, 16, 16}, {0x3221, 0, 19, 19},
  };
  // The flags belong to the entries of models by position, so a model added above needs its flag
  // at the same place here.
  const bool bTested[] = {true, true, true, true, true, true, false, false};  // 0x3215 and 0x3221 ignore the type
  for (size_t m = 0; m < std::size(models); ++m) {
    const auto& c = models[m];
    // The values are the ends of the two ranges and their neighbours outside: -1 and 16 fall out,
    // 0 and 7 are the basic range, 8 and 15 the accessory range.
    for (int nType : {-1, 0, 7, 8, 15, 16}) {
      Device d{.nModel = c.nModel, .nMajor = 1, .nMinor = c.nMinor, .nSpeakerType = nType};
      // Outside both ranges a model that uses the type has no matching row set and shows no rows,
      // while one that ignores the type keeps its usual list. For type 16 this gives 0 for model
      // 0x3211 and 16 for 0x3215.
      const size_t nExpected =
          nType >= 0 && nType <= 7 ? c.nBasic : nType >= 8 && nType <= 15 ? c.nAccessory : bTested[m] ? 0 : c.nBasic;
      EXPECT_EQ(d.Make().Rows().size(), nExpected) << std::hex << c.nModel << std::dec << " type " << nType;
    }
  }
  // Before 1.1 the 0x3134 group ignores the type.
  for (int nType : {-1, 3, 12, 99}) {
    Device d{.nModel = 0x3210, .nMajor = 1, .nMinor = 0, .nSpeakerType = nType};
    // Even -1 and 99 give the 15 rows, so the type condition must be tied to the version. At 1.1
    // the same values would leave models of this group without rows.
    EXPECT_EQ(d.Make().Rows().size(), 15u) << nType;
  }
}

// The speakers stored in the edited profile choose the equaliser's options
// and the selected speakers; the type from recognition chooses the rows.
TEST(SettingsCatalogue, TheAccessoryRowsFollowTheEditedSpeakers) {
  const struct {
    // The type is what recognition found and the stored value is word 4 of the profile. The two
    // are set apart on purpose, as in type 3 with stored 9, to show which of them each rule reads.
    int nType, nStored;
    // The value that brings the music equaliser depends on the row set: 1 in the basic set and 9
    // in the accessory set. With type 3 a stored 9 has no such effect, and with type 8 neither has
    // a stored 1.
    SettingId equalizer;
    // The selection follows the low four bits of word 4: 8 gives the first option and 9 the
    // second. So 0x88 still selects 0 and 0x79 selects 1, whatever the upper bits are, and a
    // stored 1 selects nothing. For types below 8 there is no such row and the number is not used.
    int nSpeakers;  // selection of the speakers row (type 8..15 sets)
    int nPartnerMic;
  } cases[] = {
      {3, 1, SettingId::EqualizerMusicWideWord3, 0, 0}, {3, 9, SettingId::EqualizerWideWord3, 0, 0},
      {3, 0, SettingId::EqualizerWideWord3, 0, 0},      {8, 9, SettingId::EqualizerMusicWideWord3, 1, 0},
      {8, 1, SettingId::EqualizerWideWord3, -1, 0},     {8, 8, SettingId::EqualizerWideWord3, 0, 0},
      {12, 0x88, SettingId::EqualizerWideWord3, 0, 1},  {12, 0x79, SettingId::EqualizerMusicWideWord3, 1, 0},
  };
  for (const auto& c : cases) {
    Device d{.nModel = 0x3211, .nSpeakerType = c.nType};
    d.Make([&](CDeviceProfile& p) {
      p.m_nBasicSetting[4] = c.nStored;
      // The equaliser is given the value 3 so that its selection can be checked under both ids.
      // Switching between the two lists of options must keep the stored index, which a value of 0
      // would not show.
      p.m_nBasicSetting[3] = 3 << 11;  // equaliser value 3
    });
    const std::vector<SettingsGridRow> rows = d.Rows();
    // In the basic set the equaliser follows the language at position 1. In the accessory set the
    // partner microphone and speakers stand between them, which moves it to 3.
    const size_t at = c.nType < 8 ? 1 : 3;
    ASSERT_GT(rows.size(), at);
    EXPECT_EQ(rows[at].id, c.equalizer) << c.nType << " " << c.nStored;
    EXPECT_EQ(rows[at].nSelection, 3);
    if (c.nType >= 8) {
      EXPECT_EQ(rows[1].nCheck, c.nPartnerMic) << c.nStored;
      EXPECT_EQ(rows[2].nSelection, c.nSpeakers) << c.nStored;
    }
  }
  // An edit of the speakers never changes which set is built.
  Device d{.nModel = 0x3211, .nSpeakerType = 3};
  d.Make();
  // The value 9 is one that the accessory speakers use. The list still has 15 rows and not 17, as
  // the speaker type is unchanged.
  d.edited.m_nBasicSetting[4] = 9;
  EXPECT_EQ(d.Rows().size(), 15u);
}

TEST(SettingsCatalogue, HdSpeakerRowsOfModels3215And3134) {
  // Of the stored speakers only 8 turns the HD speaker row off; its neighbours 7 and 9 and the
  // ends 0 and 15 leave it on. The rule is thus a test for one value and not for the range from 8.
  for (int nStored : {0, 7, 8, 9, 15}) {
    for (bool bBit10 : {false, true}) {
      Device d{.nModel = 0x3215, .nSpeakerType = 8};
      d.Make([&](CDeviceProfile& p) {
        p.m_nBasicSetting[4] = nStored;
        // Bit 10 of word 3 greys audio boost when set and the equaliser when clear, so exactly one
        // of the two can be changed. The stored speakers have no influence on either, which the
        // two nested loops show.
        p.m_nBasicSetting[3] = bBit10 ? 1 << 10 : 0;
      });
      const std::vector<SettingsGridRow> rows = d.Rows();
      ASSERT_EQ(rows.size(), 16u);
      EXPECT_EQ(rows[2].nCheck, nStored != 8 ? 1 : 0) << nStored;
      EXPECT_EQ(rows[1].bGreyed, bBit10);
      EXPECT_EQ(rows[3].bGreyed, !bBit10);
    }
  }
  // From 1.1 with the accessory speakers, audio boost is greyed for the first of them.
  for (int nStored : {0, 8, 9}) {
    Device d{.nModel = 0x3134, .nMajor = 1, .nMinor = 1, .nSpeakerType = 9};
    const std::vector<SettingsGridRow> rows = d.Make([&](CDeviceProfile& p) { p.m_nBasicSetting[4] = nStored; }).Rows();
    // The greying of audio boost follows the stored speakers, not the recognised type: the type is
    // 9 in all three passes, and the row is greyed only when 8 is stored.
    EXPECT_EQ(RowOf(rows, SettingId::AudioBoostWord0).bGreyed, nStored == 8) << nStored;
  }
  // Model 0x3221's audio boost is the member, not bit 10 of word 0.
  Device d{.nModel = 0x3221};
  const std::vector<SettingsGridRow> rows = d.Make([](CDeviceProfile& p) {
                                               // The member is set and word 0 is held at 0. A row
                                               // that read the bit in the word would show off, so
                                               // the expected 1 can come from the member only.
                                               p.m_nAudioBoost = 1;
                                               p.m_nBasicSetting[0] = 0;
                                             }).Rows();
  EXPECT_EQ(RowOf(rows, SettingId::AudioBoostField).nCheck, 1);
}

// The language packs of the 0x3310 family: the device's pack chooses the
// list, the edited profile's stored code (read one lower above 5 without a
// pack) the selection.
TEST(SettingsCatalogue, TheLanguagePacksOfThe3310Family) {
  const struct {
    // Without a pack the codes above 5 are read one lower: 7 becomes index 6, "Chinese", 11
    // becomes 10, "Czech", and 12 becomes 11, past the end. Code 5 stays "Dutch". With a pack
    // there is no such step, so 1 is "Danish" and 9 is "Greek" directly.
    int nModel, nPack, nStored;
    const char* selected;  // "" for none
  } cases[] = {
      {0x3310, 0, 7, "Chinese"}, {0x3320, 0, 11, "Czech"},  {0x3330, 0, 12, ""},         {0x3310, 0, 5, "Dutch"},
      {0x3310, 1, 1, "Danish"},  {0x3310, 1, 10, ""},        {0x3320, 2, 0, "Russian"},   {0x3320, 5, 9, "Greek"},
  };
  for (const auto& c : cases) {
    Device d{.nModel = c.nModel, .nLanguagePack = c.nPack};
    const std::vector<SettingsGridRow> rows =
        d.Make([&](CDeviceProfile& p) { p.m_nBasicSetting[3] = c.nStored; }).Rows();
    const SettingsGridRow& row = RowOf(rows, SettingId::UnitLanguagePackWord3);
    EXPECT_EQ(row.nSelection < 0 ? std::string() : row.options[static_cast<size_t>(row.nSelection)], c.selected)
        << std::hex << c.nModel << std::dec << " pack " << c.nPack << " stored " << c.nStored;
    // Pack 0 offers eleven languages and the others ten, so code 10 selects nothing with pack 1,
    // though it is a legal number without a pack.
    EXPECT_EQ(row.options.size(), c.nPack == 0 ? 11u : 10u);
    EXPECT_EQ(rows.back().id, SettingId::AdvancedFeaturesWord1);
  }
  // On 0x3310 and 0x3330 a clear bit 13 of word 1 greys the equaliser, as on 0x3340. Model 0x3320
  // has the same equaliser row without that rule, so it stays free for both states of the bit.
  for (int nModel : {0x3310, 0x3330, 0x3320}) {
    for (bool bSet : {false, true}) {
      Device d{.nModel = nModel};
      const std::vector<SettingsGridRow> rows =
          d.Make([&](CDeviceProfile& p) { p.m_nBasicSetting[1] = bSet ? 1 << 13 : 0; }).Rows();
      EXPECT_EQ(RowOf(rows, SettingId::EqualizerWideWord3).bGreyed, nModel != 0x3320 && !bSet) << std::hex << nModel;
    }
  }
}

TEST(SettingsCatalogue, ValueRulesOfThePersistentStoreHeadsets) {
  auto word = [](int n, int value) { return [=](CDeviceProfile& p) { p.m_nBasicSetting[n] = value; }; };
  // VOX sensitivity is an array in the profile and the rows read its first element, so the helper
  // sets that one.
  auto vox = [](int value) { return [=](CDeviceProfile& p) { p.m_nVoxSensitivity[0] = value; }; };
  // Two rows for the same bit have opposite senses: bit 6 of word 1 set is on for
  // BackdropVolumeSetWord1 of model 0x3142 and off for BackdropVolumeWord1 of 0x3162. In the
  // alternative language list the codes 10 and 12 both end at index 10. For 0x5564 code 11 selects
  // nothing while 13 falls back to 0, so the unused codes are not treated alike.
  ExpectValues({
      // Three VOX levels: words 1, 2 and 3; 0 and 4 select nothing.
      {0x5623, 2, 0, vox(1), SettingId::VoxSensitivityLowHigh, 0},
      {0x5623, 2, 0, vox(3), SettingId::VoxSensitivityLowHigh, 2},
      {0x5623, 2, 0, vox(0), SettingId::VoxSensitivityLowHigh, -1},
      {0x5623, 2, 0, vox(4), SettingId::VoxSensitivityLowHigh, -1},
      {0x5622, 2, 0, [](CDeviceProfile& p) { p.m_nSmartVolumeControl[0] = 4; }, SettingId::SmartVolumeLevel, -1},
      {0x5410, 2, 0, [](CDeviceProfile& p) { p.m_nBackdropAudio = 1; }, SettingId::BackdropAudioField, 0},
      {0x6030, 1, 0, [](CDeviceProfile& p) { p.m_nAutoOnOff = 1; }, SettingId::AutoOnOffField, 0},
      {0x6030, 1, 0, [](CDeviceProfile& p) { p.m_nBackdropAudio = 1; }, SettingId::ConcurrentAudioNoMarkField, 0},
      // The emergency stop signal of word 2: bits 0-1, and bits 2-3 (bit 2
      // alone low, both high, bit 2 clear medium).
      {0x6034, 1, 0, word(2, 3), SettingId::EssConfigurationWord2, 3},
      {0x6010, 1, 0, word(2, 1 << 2), SettingId::EssSensitivityWord2, 0},
      {0x6010, 1, 0, word(2, 3 << 2), SettingId::EssSensitivityWord2, 2},
      {0x6010, 1, 0, word(2, 1 << 3), SettingId::EssSensitivityWord2, 1},
      // Models 0x3142: backdrop volume on while bit 6 is set, the microphone
      // level from bits 7-9.
      {0x3142, 1, 0, word(1, 1 << 6), SettingId::BackdropVolumeSetWord1, 1},
      {0x3142, 1, 0, word(1, 2 << 7), SettingId::MicSensitivityWord1, 1},
      {0x3162, 1, 0, word(1, 1 << 6), SettingId::BackdropVolumeWord1, 0},
      {0x5564, 1, 0, word(1, 11), SettingId::UnitLanguageWord1, -1},
      {0x5564, 1, 0, word(1, 13), SettingId::UnitLanguageWord1, 0},
      {0x3217, 1, 0, word(3, 12), SettingId::HeadsetLanguageAltWord3, 10},
      {0x3217, 1, 0, word(3, 10), SettingId::HeadsetLanguageAltWord3, 10},
      {0x3232, 1, 0, word(3, 11), SettingId::HeadsetLanguageWord3, -1},
  });
  Device ess{.nModel = 0x6034};
  // The stored value 3 selects the last of these, the disabled function, and 0 the first, so a
  // zeroed profile does not mean that the signal is disabled.
  EXPECT_EQ(RowOf(ess.Make().Rows(), SettingId::EssConfigurationWord2).options,
            English({"ESS LIGHT", "Headlight + ESS", "Flashing light + ESS", "Disabled function."}));
  Device partner{.nModel = 0x3211, .nSpeakerType = 8};
  // These two belong to the codes 8 and 9 in the low bits of word 4. Other codes select neither,
  // which is why the row shows "-" on a zeroed profile.
  EXPECT_EQ(RowOf(partner.Make().Rows(), SettingId::PartnerSpeakersWord4).options,
            English({"Tolka HD Speakers", "Premium Partner Speakers"}));
}

// The backdrop member greys the rows of the persistent-store headsets, also
// where none of their rows shows it; 0x5416 below 1.1 greys nothing.
TEST(SettingsCatalogue, GreyingByTheBackdropMemberOfTheHeadsets) {
  const struct {
    int nModel, nMajor, nMinor;
    // The sets differ with the rows each list has: at 1.1 model 0x5410 has HD voice but no source
    // priority or HD intercom row, so it expects just the one. Model 0x6032 also greys the route
    // prompt, and 0x6012 expects nothing although it shows both HD intercom and the route prompt.
    std::set<SettingId> greyed;
  } cases[] = {
      {0x5624, 2, 0, {SettingId::SourcePriorityField, SettingId::HdVoiceField, SettingId::HdIntercomField}},
      {0x5622, 2, 0, {SettingId::SourcePriorityField, SettingId::HdVoiceField, SettingId::HdIntercomField}},
      {0x5524, 2, 0, {SettingId::SourcePriorityField, SettingId::HdVoiceField}},
      {0x5412, 1, 1, {SettingId::SourcePriorityField, SettingId::HdVoiceField, SettingId::HdIntercomField}},
      {0x5410, 1, 1, {SettingId::HdVoiceField}},
      {0x5416, 1, 0, {}},
      {0x5416, 1, 1, {SettingId::SourcePriorityField, SettingId::HdIntercomField}},
      {0x6032, 1, 0, {SettingId::RoutePromptField, SettingId::HdIntercomField}},
      {0x6012, 1, 2, {}},
  };
  for (const auto& c : cases) {
    for (int nBackdrop : {0, 1}) {
      // The first variant stays at 3 for all cases. Model 0x5416 is tested on both sides of 1.1,
      // since at 1.0 it has source priority and HD intercom rows that must not be greyed.
      Device d{.nModel = c.nModel, .nMajor = c.nMajor, .nMinor = c.nMinor};
      std::set<SettingId> greyed;
      for (const SettingsGridRow& row : d.Make([&](CDeviceProfile& p) { p.m_nBackdropAudio = nBackdrop; }).Rows()) {
        if (row.bGreyed) greyed.insert(row.id);
      }
      // With the member at 0 the expected set is empty for every model of the table, so a row
      // greyed for some other reason on these lists would fail here.
      EXPECT_EQ(greyed, nBackdrop != 0 ? c.greyed : std::set<SettingId>{}) << std::hex << c.nModel;
    }
  }
}

}  // namespace
