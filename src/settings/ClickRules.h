#pragma once
// The click rules of the settings grid: what a click on a help button
// (column 0), on a check box (column 2) and a choice from a choice cell's
// option list (column 2) do, model by model. The rules are data read by one
// interpreter; nothing here knows a toolkit.
//
// A click reaches the rules after the grid's own handling (the clicked cell
// is active and a check box has already toggled), and only while the main
// window shows the device settings page:
//   column 0  the row's help box (HelpFor), nothing is refreshed;
//   column 2  a check row's rule writes the box's state into the page's
//             edited profile and updates the cells that depend on it; a
//             choice row is left to its option list. Unless the row was
//             skipped, the page and the main window are refreshed.
// A choice from an option list runs the row's choice rule and always ends
// with the refresh (unless no cell is active).
//
// --- the table format ---
//
// ClickRuleBlock   the models of one block ("0x4210 0x4211": the format of
//                  the catalogue's blocks) and its cases, tested in order;
//                  the first case whose conditions all hold decides. Each
//                  model code is named by one block only. A block without
//                  cases is the explicit "no rule" of its models: every click
//                  does nothing. A model without a block has no entry, which
//                  behaves the same but is told apart by FindClickRuleBlock.
// ClickRuleCase    up to three Conditions of the catalogue (firmware below
//                  a.b or a.b.c.d, recognition variants, speaker type),
//                  then three lists: help rules, check rules, choice rules.
// Row keys         a rule names its row by the setting the grid shows there
//                  (SettingId), so that it follows the catalogue's layouts:
//                  a row the layout does not have simply finds no rule, and
//                  the same rule serves every layout that shows the setting.
//                  A row that shows one of two settings (the catalogue's
//                  Either) is named by either id; the shown one is looked up
//                  first. AtRow(n) names a row by its number instead, for a
//                  row without a setting of its own.
// Help rules       {key, HelpUnit}: a help text (SettingHelp) shown as it is
//                  or through the formatter with up to two arguments (label
//                  tables read in the UI language, or the model's name), in
//                  a box 520 pixels wide and nHeight high; or the equalizer
//                  pair, whose text follows the edited speakers.
// Check and choice rules
//                  one flat list per case: On(key) opens the rule of a row,
//                  the effects up to the next On(...) are its effects, run in
//                  order. On(key) with no effect is a rule that only counts
//                  as a change. Effects: Store (a setter, a member or bits of
//                  a configuration word := checked, unchecked, a constant or
//                  the chosen option transformed), Grey (the rows showing a
//                  setting greyed while a predicate holds), SetCheck, Undo,
//                  Repaint, RebuildCheckRow, RebuildEqualizerRow, RebuildGrid
//                  and When (the next effects run only while a predicate
//                  holds, or only while it fails). Predicates read the
//                  clicked cell (checked, unchecked), the chosen option or
//                  the edited profile when the effect runs.
// Check guard      which column-2 clicks a case skips without counting them
//                  as a change: the rows of choice cells (always), every row
//                  outside the grid (RowRange), or every click (NoLeaf: the
//                  case has no check rules at all).
//
// The writing helpers are in settings/ClickRuleWriting.h; the tables of a
// family of models live in a ClickRules<first>To<last>.cpp of their own
// and are chained in ClickRules.cpp. Where two descriptions of a model's
// rules disagree, the reading recorded in ClickRuleDecisions.md holds.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "device/DeviceProfile.h"
#include "settings/DeviceSettingTexts.h"
#include "settings/SettingDescriptors.h"
#include "settings/SettingsCatalogue.h"
#include "text/TextIds.h"

class CConfigListCtrl;

// --- rows ---

// The row a rule belongs to or acts on.
struct RowKey {
  SettingId id = SettingId::kCount;  // the row showing this setting
  int nRow = -1;                     // else the row of this number

  constexpr RowKey() = default;
  constexpr RowKey(SettingId setting) : id(setting) {}  // NOLINT: rules are written with bare ids
  constexpr RowKey(SettingId setting, int row) : id(setting), nRow(row) {}
};

// --- help ---

struct HelpArgument {
  enum class Kind : std::uint8_t { Label, ModelName };
  Kind kind = Kind::Label;
  TextId label = TextId::Empty;  // Label: this label table in the UI language
};

struct HelpUnit {
  enum class Kind : std::uint8_t {
    Text,           // help, as it is or formatted
    EqualizerPair,  // presets text while GetSpeakers3() = nPairValue, else the bands text
  };
  Kind kind = Kind::Text;
  SettingHelp help = SettingHelp::Count;
  int nHeight = 0;
  // True: the text goes through the formatter (so "%%" shows "%"), with the
  // arguments below; false: the text is shown as it is.
  bool bFormat = false;
  int nArgs = 0;
  std::array<HelpArgument, 2> args{};
  int nPairValue = 0;
};

struct HelpRule {
  RowKey key;
  HelpUnit unit;
};

// --- check and choice rules ---

// Where a value is written in the edited profile.
struct StoreTarget {
  enum class Kind : std::uint8_t { Setter, Field, Bits };
  Kind kind = Kind::Field;
  void (CDeviceProfile::*pSetter)(int) = nullptr;
  int CDeviceProfile::*pField = nullptr;
  int nWord = 0;    // Bits: nBits bits of configuration word nWord from nLowBit
  int nLowBit = 0;  // (a 16-bit read-modify-write; the upper half is kept)
  int nBits = 1;
};

// The value written: the clicked box's state, its complement, a constant or
// the chosen option index times nScale plus nOffset.
struct Operand {
  enum class Kind : std::uint8_t { Checked, Unchecked, Constant, Sel };
  Kind kind = Kind::Constant;
  int nScale = 1;
  int nOffset = 0;  // Constant: the value
};

// A test made when an effect runs.
struct Predicate {
  enum class Kind : std::uint8_t {
    True,
    False,
    Checked,    // the clicked box is checked
    Unchecked,  // the clicked box is unchecked
    SelZero,    // the first option is chosen
    Profile,    // test (and also, when bBoth) holds on the edited profile
    Opposite,   // SetCheck only: the complement of the target box's own state
  };
  Kind kind = Kind::True;
  ValueTest test{};
  ValueTest also{};
  bool bBoth = false;
};

struct ClickEffect {
  enum class Kind : std::uint8_t {
    Row,                 // opens the rule of row `row`
    Store,               // target := value
    Grey,                // the rows showing `row` greyed while `when`
    SetCheck,            // the check boxes of `row` := `when`
    Undo,                // the clicked box back to its state before the click, grid repainted
    Repaint,             // the whole grid repainted
    RebuildCheckRow,     // `row` made anew: its label, a check box checked while `when`, greyed while `second`
    RebuildEqualizerRow, // `row` made anew as an equalizer choice: presets while `second`, option `current`
    RebuildGrid,         // every row built anew from the edited profile
    When,                // the next nThen effects run while `when` holds, the nElse after them otherwise
  };
  Kind kind = Kind::Row;
  RowKey row{};
  StoreTarget target{};
  Operand value{};
  Predicate when{};
  Predicate second{};
  ValueSource current{};
  int nThen = 0;
  int nElse = 0;
};

// --- cases and blocks ---

enum class CheckGuard : std::uint8_t {
  ChoiceRows,  // only the rows of choice cells are skipped
  RowRange,    // also every row outside the grid
  NoLeaf,      // every column-2 click is skipped
};

struct ClickRuleCase {
  std::array<Condition, 3> when{};
  std::span<const HelpRule> help;
  std::span<const ClickEffect> checks;
  std::span<const ClickEffect> choices;
  CheckGuard checkGuard = CheckGuard::ChoiceRows;
  // A help click on a row without a help rule refreshes the page and the
  // main window (otherwise it does nothing).
  bool bRefreshWithoutHelp = false;

  bool Holds(const SettingsGridContext& context) const;
};

struct ClickRuleBlock {
  const char* models;
  std::span<const ClickRuleCase> cases;
};

// The block of nModel (null: no entry). A block with no cases is the
// explicit "no rule". Blocks of `first` are looked up before every family
// (the tests' own rules).
const ClickRuleBlock* FindClickRuleBlock(int nModel, std::span<const ClickRuleBlock> first = {});
// Every block of every family, for the tests' sweeps.
std::span<const std::span<const ClickRuleBlock>> ClickRuleFamilies();
// The case the context selects, or null.
const ClickRuleCase* SelectClickRuleCase(const SettingsGridContext& context,
                                         std::span<const ClickRuleBlock> first = {});

// --- what a click does ---

// A help box, ready to show: the text in the UI language, the OK caption,
// the size in pixels.
struct SettingHelpBox {
  SettingHelp help = SettingHelp::Count;
  std::string text;
  std::string ok;
  int cx = 520;
  int cy = 0;
};

// The help box of row nRow for the context, if its rule gives one.
std::optional<SettingHelpBox> HelpFor(const SettingsGridContext& context, int nRow,
                                      std::span<const ClickRuleBlock> first = {});

// The rules of row nRow for the context (the grid's rows are the
// catalogue's): its help rule, the effects of its check rule and of its
// choice rule; none where the case has no such rule.
const HelpRule* HelpRuleFor(const SettingsGridContext& context, int nRow, std::span<const ClickRuleBlock> first = {});
std::optional<std::span<const ClickEffect>> CheckRuleFor(const SettingsGridContext& context, int nRow,
                                                         std::span<const ClickRuleBlock> first = {});
std::optional<std::span<const ClickEffect>> ChoiceRuleFor(const SettingsGridContext& context, int nRow,
                                                          std::span<const ClickRuleBlock> first = {});

// What the rules need of the settings page and the main window.
class IClickRuleHost {
 public:
  virtual ~IClickRuleHost() = default;
  // The page the main window shows (5: the device settings page).
  virtual int MainPage() const = 0;
  // Target model, language, variants, the device's and the edited profile.
  virtual SettingsGridContext Context() = 0;
  virtual CDeviceProfile& Edited() = 0;
  virtual CConfigListCtrl& Grid() = 0;
  // Shows the box modally and returns when it is closed.
  virtual void ShowSettingHelp(const SettingHelpBox& box) = 0;
  // Empties the grid and builds its rows anew from the edited profile.
  virtual void FillSettingsGrid() = 0;
  // The page's texts and controls, then the main window.
  virtual void Refresh() = 0;
  // Blocks looked up before the families (none but in tests).
  virtual std::span<const ClickRuleBlock> FirstRules() const { return {}; }
};

// A left click at (nRow, nCol) of the settings grid, after the grid's own
// handling of it.
void RunGridClickRules(IClickRuleHost& host, int nRow, int nCol);
// A pop-up notification that the grid's active cell has taken.
void RunGridChoiceRules(IClickRuleHost& host);
