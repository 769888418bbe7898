/*
 * Turns clicks in the settings grid into help boxes, profile writes and cell changes by running
 * rule tables. RunGridClickRules and RunGridChoiceRules take a context from the host, pick the
 * model's block and its first case whose conditions hold, then find the row's rule through
 * GridRows. A help rule becomes a SettingHelpBox; check and choice rules are flat effect lists
 * that EffectRun carries out in order. The effects share the edited profile, so a store has to
 * come before the greying or rebuilding that tests its result. Lookups hand out pointers and spans
 * into the tables, not copies.
 */
#include "settings/ClickRules.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "device/ModelList.h"
#include "grid/CellCheckBox.h"
#include "grid/CellDropDown.h"
#include "grid/ConfigListCtrl.h"
#include "text/Format.h"
#include "text/TextCatalog.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"

// The families of models, each in a file of its own.
std::span<const ClickRuleBlock> ClickRules4210To3082();
std::span<const ClickRuleBlock> ClickRules5710To4050();
std::span<const ClickRuleBlock> ClickRules3110To6500();
std::span<const ClickRuleBlock> ClickRules3211To3142();
std::span<const ClickRuleBlock> ClickRules5590To3370();

namespace {

// Models the rules name only to say that they have none.
constexpr ClickRuleBlock kNoRuleBlocks[] = {
    {"0x4D06 0x4D16 0x4D76 0x4D86", {}},
};

// --- the rows of the grid ---

// The rows the catalogue builds for a context, as the rules name them.
class GridRows {
 public:
  // Keeps only pointers, so the edited profile must outlive this object. The row set is chosen
  // once here, while Shown reads the profile at each call and so follows values stored in between.
  explicit GridRows(const SettingsGridContext& context) : m_pSet(SelectRowSet(context)), m_pEdited(context.pEdited) {}

  bool HasLayout() const { return m_pSet != nullptr; }
  int Count() const { return m_pSet != nullptr ? static_cast<int>(m_pSet->rows.size()) : 0; }
  bool Has(int nRow) const { return nRow >= 0 && nRow < Count(); }
  // The setting row nRow shows now (kCount outside the rows).
  SettingId Shown(int nRow) const {
    return Has(nRow) ? m_pSet->rows[static_cast<std::size_t>(nRow)].Shown(*m_pEdited) : SettingId::kCount;
  }
  // True when key names row nRow: by its number, or by either setting the
  // row may show.
  bool Names(const RowKey& key, int nRow) const {
    // A key by number is compared without asking whether the layout has such a row, so callers
    // that go on to use the row's entry must check Has first.
    if (key.id == SettingId::kCount) return key.nRow == nRow;
    if (!Has(nRow)) return false;
    const RowEntry& entry = m_pSet->rows[static_cast<std::size_t>(nRow)];
    return entry.id == key.id || (entry.alternative != SettingId::kCount && entry.alternative == key.id);
  }
  // How well key names row nRow for a rule lookup: 2 by its number or the
  // setting shown there, 1 by the setting the row shows otherwise, 0 not.
  int Match(const RowKey& key, int nRow) const {
    if (!Names(key, nRow)) return 0;
    // A row with id X and alternative Y that shows Y now scores 2 for a key Y and 1 for a key X.
    // Both keys name the row, but the setting on show wins.
    return key.id == SettingId::kCount || key.id == Shown(nRow) ? 2 : 1;
  }

 private:
  const RowSetCase* m_pSet;
  const CDeviceProfile* m_pEdited;
};

// The help rule of row nRow in rules, or null.
const HelpRule* FindHelpRule(std::span<const HelpRule> rules, const GridRows& rows, int nRow) {
  // The first weaker match is only remembered, since a later rule may name the setting shown now.
  // List order therefore decides only between rules of equal match.
  const HelpRule* pOther = nullptr;
  for (const HelpRule& rule : rules) {
    const int nMatch = rows.Match(rule.key, nRow);
    if (nMatch == 2) return &rule;
    if (nMatch == 1 && pOther == nullptr) pOther = &rule;
  }
  return pOther;
}

// The effects of row nRow's rule in a flat list (after its On(...)), or
// none when the list has no rule for the row.
std::optional<std::span<const ClickEffect>> FindEffects(std::span<const ClickEffect> list, const GridRows& rows,
                                                        int nRow) {
  // Empty means that no rule names the row, which differs from a rule found with no effects after
  // its On(...), returned as an empty span.
  std::optional<std::span<const ClickEffect>> other;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].kind != ClickEffect::Kind::Row) continue;
    const int nMatch = rows.Match(list[i].row, nRow);
    if (nMatch == 0) continue;
    // A rule reaches up to the next Row entry or the end of the list. With On(A), Put, Grey,
    // On(B), the match at 0 gives end = 3 and the span of the two entries 1 and 2.
    std::size_t end = i + 1;
    while (end < list.size() && list[end].kind != ClickEffect::Kind::Row) ++end;
    const std::span<const ClickEffect> effects = list.subspan(i + 1, end - i - 1);
    if (nMatch == 2) return effects;
    if (!other) other = effects;
  }
  return other;
}

// --- running effects ---

class EffectRun {
 public:
  // The click handler passes a check box and no choice, the choice handler the reverse. The
  // context is held by reference and must outlive the run.
  EffectRun(IClickRuleHost& host, const SettingsGridContext& context, CCellCheckBox* pClicked, CCellComboBox* pChoice)
      : m_host(host), m_context(context), m_rows(context), m_pClicked(pClicked), m_pChoice(pChoice) {
    m_nChecked = pClicked != nullptr ? pClicked->GetCheck() : 0;
    // -1 stands for no option chosen, which keeps kIfSelZero false in a run started by a check
    // box.
    m_nSel = pChoice != nullptr ? pChoice->GetCurSel() : -1;
  }

  // Runs the effects in order and calls itself for the branches of a When. A nested When and its
  // branches count towards the outer nThen or nElse, because the branch is cut out as a span
  // before it runs.
  void Run(std::span<const ClickEffect> effects) {
    for (std::size_t i = 0; i < effects.size(); ++i) {
      const ClickEffect& e = effects[i];
      if (e.kind != ClickEffect::Kind::When) {
        RunOne(e);
        continue;
      }
      // Both counts are clamped to what is left of the list, so a count that is too large ends at
      // the last effect instead of reading past it.
      const std::size_t nThen = std::min<std::size_t>(static_cast<std::size_t>(e.nThen), effects.size() - i - 1);
      const std::size_t nElse =
          std::min<std::size_t>(static_cast<std::size_t>(e.nElse), effects.size() - i - 1 - nThen);
      if (Holds(e.when)) {
        Run(effects.subspan(i + 1, nThen));
      } else {
        Run(effects.subspan(i + 1 + nThen, nElse));
      }
      // Steps over both branches, whichever ran. For a When at 1 with nThen 2 and nElse 1, the
      // branches are 2 to 3 and 4; i becomes 4 and the loop goes on at 5.
      i += nThen + nElse;
    }
  }

 private:
  CDeviceProfile& Edited() { return m_host.Edited(); }
  CConfigListCtrl& Grid() { return m_host.Grid(); }

  // The clicked box's state and the chosen option, read afresh while the
  // cells exist; after a rebuild of the grid, as they were before it.
  int Checked() {
    // Reading afresh matters after Undo or SetCheck: effects later in the same list see the box as
    // those left it, not as the click did.
    if (m_pClicked != nullptr) m_nChecked = m_pClicked->GetCheck();
    return m_nChecked;
  }
  int ChosenOption() {
    if (m_pChoice != nullptr) m_nSel = m_pChoice->GetCurSel();
    return m_nSel;
  }

  bool Holds(const Predicate& p) {
    switch (p.kind) {
      case Predicate::Kind::True: return true;
      case Predicate::Kind::False: return false;
      case Predicate::Kind::Checked: return Checked() != 0;
      case Predicate::Kind::Unchecked: return Checked() == 0;
      case Predicate::Kind::SelZero: return ChosenOption() == 0;
      // Tests the profile as it is at this moment. For ConcurrentAudioField, an unchecked box
      // first stores 1 in m_nBackdropAudio, and the Grey effects after it then find the value
      // non-zero and grey their rows; placed before the Put, they would test the old value.
      case Predicate::Kind::Profile: return p.test.Holds(Edited()) && (!p.bBoth || p.also.Holds(Edited()));
      // Opposite has no meaning without a cell to invert, so SetCheck handles it itself before it
      // would get here.
      case Predicate::Kind::Opposite: return false;
    }
    return false;
  }

  int Value(const Operand& op) {
    switch (op.kind) {
      case Operand::Kind::Checked: return Checked();
      // The inverted polarity: a checked box writes 0 and an unchecked one 1.
      case Operand::Kind::Unchecked: return Checked() != 0 ? 0 : 1;
      // Const() keeps its number in nOffset, so the scale plays no part here.
      case Operand::Kind::Constant: return op.nOffset;
      // Sel(-1, 10) turns option 3 into 7; Sel(1, 1) turns option 0 into 1.
      case Operand::Kind::Sel: return op.nScale * ChosenOption() + op.nOffset;
    }
    return 0;
  }

  // Writes one value to the edited profile by setter, member or bit field. For bits, the rule has
  // to name an existing word and a width below 32, as neither is checked here.
  void Store(const StoreTarget& target, int nValue) {
    CDeviceProfile& edited = Edited();
    switch (target.kind) {
      case StoreTarget::Kind::Setter: (edited.*target.pSetter)(nValue); break;
      case StoreTarget::Kind::Field: edited.*target.pField = nValue; break;
      case StoreTarget::Kind::Bits: {
        // A 16-bit read-modify-write of the word; its upper half is kept.
        int& word = edited.m_nBasicSetting[static_cast<std::size_t>(target.nWord)];
        // For PutBit(1, 12, ...) the mask is 0x1000. With a word of 0x00051234 and the value 0,
        // the low half becomes 0x0234 and the word 0x00050234. Value bits outside the mask are
        // dropped, so neighbouring fields stay untouched.
        const unsigned mask = ((1u << target.nBits) - 1u) << target.nLowBit;
        unsigned low = static_cast<unsigned>(word) & 0xFFFFu;
        low = (low & ~mask) | ((static_cast<unsigned>(nValue) << target.nLowBit) & mask);
        word = static_cast<int>((static_cast<unsigned>(word) & 0xFFFF0000u) | (low & 0xFFFFu));
        break;
      }
    }
  }

  // The rows a key names in the grid as it is now.
  std::vector<int> RowsOf(const RowKey& key) const {
    // A setting the layout does not have gives an empty list, and the effect then does nothing.
    // This lets one shared rule grey rows that only some models show.
    std::vector<int> rows;
    if (key.id == SettingId::kCount) {
      if (key.nRow >= 0) rows.push_back(key.nRow);
      return rows;
    }
    for (int r = 0; r < m_rows.Count(); ++r) {
      if (m_rows.Names(key, r)) rows.push_back(r);
    }
    return rows;
  }

  void SetCheckOf(CCellCheckBox& cell, int nCheck) {
    // The check is changed first because the text handed to the grid is read back from the cell
    // afterwards.
    cell.SetCheck(nCheck);
    Grid().SetTextOfCell(&cell, cell.GetText());
  }

  void RunOne(const ClickEffect& e) {
    CConfigListCtrl& grid = Grid();
    const int nLanguage = m_context.nLanguage;
    switch (e.kind) {
      // Run handles When itself, and FindEffects ends a rule before the next Row, so neither has
      // work to do here.
      case ClickEffect::Kind::Row:
      case ClickEffect::Kind::When: break;
      case ClickEffect::Kind::Store: Store(e.target, Value(e.value)); break;
      case ClickEffect::Kind::Grey:
        for (int r : RowsOf(e.row)) grid.SetCellDisabled(r, 2, Holds(e.when) ? 1 : 0);
        break;
      case ClickEffect::Kind::SetCheck:
        for (int r : RowsOf(e.row)) {
          // Rows whose cell is not a check box are passed over.
          if (auto* pCell = dynamic_cast<CCellCheckBox*>(grid.GetCell(r, 2))) {
            // Opposite flips each named box by its own state, not by that of the clicked one.
            const bool bOn = e.when.kind == Predicate::Kind::Opposite ? pCell->GetCheck() == 0 : Holds(e.when);
            SetCheckOf(*pCell, bOn ? 1 : 0);
          }
        }
        break;
      case ClickEffect::Kind::Undo:
        // Flips the clicked box back without touching the profile, so values already stored stay.
        // With no clicked box, as in a choice run or after RebuildGrid, only the repaint remains.
        if (m_pClicked != nullptr) SetCheckOf(*m_pClicked, m_pClicked->GetCheck() != 0 ? 0 : 1);
        grid.Invalidate(nullptr, true);
        break;
      case ClickEffect::Kind::Repaint: grid.Invalidate(nullptr, true); break;
      case ClickEffect::Kind::RebuildCheckRow:
        for (int r : RowsOf(e.row)) {
          // A key by number may lie outside the layout, where there is no setting to describe.
          if (!m_rows.Has(r)) continue;
          // Asks for the setting shown now, so a store earlier in the rule that switches the row
          // to its alternative also switches the label.
          const SettingDescriptor& setting = DescribeSetting(m_rows.Shown(r));
          grid.SetItem(r, 1, LVIF_TEXT, LookupText(setting.label, nLanguage), 0, 0, 0, 0);
          grid.SetCell(r, 2, std::make_unique<CCellCheckBox>(), Holds(e.when) ? "1" : "0");
          grid.SetCellDisabled(r, 2, Holds(e.second) ? 1 : 0);
          // The new cell was moved into the grid, so it is fetched again to set its captions.
          if (auto* pCell = dynamic_cast<CCellCheckBox*>(grid.GetCell(r, 2))) {
            pCell->SetOnCaption(GetStrEnable(nLanguage));
            pCell->SetOffCaption(GetStrDisable(nLanguage));
          }
        }
        break;
      case ClickEffect::Kind::RebuildEqualizerRow:
        for (int r : RowsOf(e.row)) {
          if (!m_rows.Has(r)) continue;
          grid.SetItem(r, 1, LVIF_TEXT, LookupText(TextId::SettingAudioEqualizer, nLanguage), 0, 0, 0, 0);
          // The second predicate picks the list: preset options while it holds, band options
          // otherwise. The selection is then read from the profile, so a store that changes it
          // must come earlier in the rule.
          const OptionList list = Holds(e.second) ? OptionList::EqMusic : OptionList::EqBasic;
          grid.SetCell(r, 2,
                       std::make_unique<CCellComboBox>(OptionTexts(list, nLanguage, m_context.pDevice->m_nLanguagePack)),
                       "");
          if (auto* pCell = dynamic_cast<CCellComboBox*>(grid.GetCell(r, 2))) pCell->SetCurSel(e.current.Read(Edited()));
        }
        break;
      case ClickEffect::Kind::RebuildGrid:
        // These two calls are made for their side effect: they save the box's state and the option
        // while the cells can still be read. The pointers are cleared before the grid is refilled,
        // and later effects work with the saved values.
        Checked();
        ChosenOption();
        m_pClicked = nullptr;
        m_pChoice = nullptr;
        m_host.FillSettingsGrid();
        break;
    }
  }

  IClickRuleHost& m_host;
  const SettingsGridContext& m_context;
  GridRows m_rows;
  CCellCheckBox* m_pClicked;
  CCellComboBox* m_pChoice;
  // The last state read from the cells, which Checked() and ChosenOption() return once the
  // pointers are null.
  int m_nChecked = 0;
  int m_nSel = -1;
};

std::string HelpArgumentText(const HelpArgument& arg, const SettingsGridContext& context) {
  switch (arg.kind) {
    case HelpArgument::Kind::Label: return LookupText(arg.label, context.nLanguage);
    case HelpArgument::Kind::ModelName: return GetModelName(context.nDeviceTarget, 0);
  }
  return {};
}

}  // namespace

// --- lookup ---

bool ClickRuleCase::Holds(const SettingsGridContext& context) const {
  // All conditions must hold, so a case without conditions fits every context and hides the cases
  // listed after it.
  for (const Condition& condition : when) {
    if (!condition.Holds(context)) return false;
  }
  return true;
}

std::span<const std::span<const ClickRuleBlock>> ClickRuleFamilies() {
  // Static because the returned span refers to this array after the call. The order is the search
  // order: a model named in kNoRuleBlocks is found there first, with no cases, and gets no rules
  // from the families below.
  static const std::span<const ClickRuleBlock> families[] = {
      kNoRuleBlocks,
      ClickRules4210To3082(),
      ClickRules5710To4050(),
      ClickRules3110To6500(),
      ClickRules3211To3142(),
      ClickRules5590To3370(),
  };
  return families;
}

const ClickRuleBlock* FindClickRuleBlock(int nModel, std::span<const ClickRuleBlock> first) {
  // The caller's blocks are searched first, so a model listed there takes its rules from them even
  // if a family lists it too.
  for (const ClickRuleBlock& block : first) {
    if (device_rules::ListHasModel(block.models, nModel)) return &block;
  }
  for (std::span<const ClickRuleBlock> family : ClickRuleFamilies()) {
    for (const ClickRuleBlock& block : family) {
      if (device_rules::ListHasModel(block.models, nModel)) return &block;
    }
  }
  return nullptr;
}

const ClickRuleCase* SelectClickRuleCase(const SettingsGridContext& context, std::span<const ClickRuleBlock> first) {
  // Later steps read the device and the edited profile without checking, and rely on getting no
  // case when either is null.
  if (context.pDevice == nullptr || context.pEdited == nullptr) return nullptr;
  const ClickRuleBlock* block = FindClickRuleBlock(context.nDeviceTarget, first);
  if (block == nullptr) return nullptr;
  for (const ClickRuleCase& ruleCase : block->cases) {
    if (ruleCase.Holds(context)) return &ruleCase;
  }
  // The block found is final: when none of its cases holds, no other block that lists the model is
  // tried.
  return nullptr;
}

const HelpRule* HelpRuleFor(const SettingsGridContext& context, int nRow, std::span<const ClickRuleBlock> first) {
  const ClickRuleCase* pCase = SelectClickRuleCase(context, first);
  // The GridRows is a temporary, but the returned pointer leads into the case's help list and does
  // not depend on it.
  return pCase != nullptr ? FindHelpRule(pCase->help, GridRows(context), nRow) : nullptr;
}

std::optional<std::span<const ClickEffect>> CheckRuleFor(const SettingsGridContext& context, int nRow,
                                                         std::span<const ClickRuleBlock> first) {
  const ClickRuleCase* pCase = SelectClickRuleCase(context, first);
  // No case and no rule for the row look the same to the caller; a rule with no effects comes back
  // as an empty span instead.
  if (pCase == nullptr) return std::nullopt;
  return FindEffects(pCase->checks, GridRows(context), nRow);
}

std::optional<std::span<const ClickEffect>> ChoiceRuleFor(const SettingsGridContext& context, int nRow,
                                                          std::span<const ClickRuleBlock> first) {
  const ClickRuleCase* pCase = SelectClickRuleCase(context, first);
  if (pCase == nullptr) return std::nullopt;
  return FindEffects(pCase->choices, GridRows(context), nRow);
}

// --- help ---

std::optional<SettingHelpBox> HelpFor(const SettingsGridContext& context, int nRow,
                                      std::span<const ClickRuleBlock> first) {
  const HelpRule* pRule = HelpRuleFor(context, nRow, first);
  if (pRule == nullptr) return std::nullopt;

  const HelpUnit& unit = pRule->unit;
  SettingHelpBox box;
  box.ok = GetStrOk(context.nLanguage);
  box.cy = unit.nHeight;
  if (unit.kind == HelpUnit::Kind::EqualizerPair) {
    // The choice between the two texts is made from the profile at the time of the click, so the
    // same row can explain presets or bands. Neither text goes through the formatter.
    box.help = context.pEdited->GetSpeakers3() == unit.nPairValue ? SettingHelp::EqualizerPresets
                                                                   : SettingHelp::EqualizerBands;
    box.text = SettingHelpText(box.help, context.nLanguage, *context.pDevice);
    return box;
  }
  box.help = unit.help;
  const std::string text = SettingHelpText(unit.help, context.nLanguage, *context.pDevice);
  // Text that is not marked for formatting skips FormatText altogether, while a formatted one goes
  // through it even with no arguments.
  if (!unit.bFormat) {
    box.text = text;
  } else {
    std::vector<std::string> args;
    for (int i = 0; i < unit.nArgs && i < static_cast<int>(unit.args.size()); ++i) {
      args.push_back(HelpArgumentText(unit.args[static_cast<std::size_t>(i)], context));
    }
    box.text = FormatText(text, args);
  }
  return box;
}

// --- the handlers ---

void RunGridClickRules(IClickRuleHost& host, int nRow, int nCol) {
  // Clicks count only while the host reports main page 5, and only in column 0, which asks for
  // help, or column 2, which holds the controls.
  if (host.MainPage() != 5) return;
  if (nCol != 0 && nCol != 2) return;
  // A local copy of the context, which the effect run refers to until it ends.
  const SettingsGridContext context = host.Context();
  const ClickRuleCase* pCase = SelectClickRuleCase(context, host.FirstRules());
  if (pCase == nullptr) return;

  if (nCol == 0) {
    if (const std::optional<SettingHelpBox> box = HelpFor(context, nRow, host.FirstRules())) {
      host.ShowSettingHelp(*box);
    } else if (pCase->bRefreshWithoutHelp) {
      host.Refresh();
    }
    return;
  }

  // Column 2: a choice row is left to its option list; any other click of
  // the case counts as a change.
  const GridRows rows(context);
  // The case's guard decides about clicks outside the layout: NoLeaf stops every column 2 click,
  // RowRange only those on rows the layout lacks. Without either, such a click goes on to the
  // Refresh at the end.
  if (!rows.HasLayout() || pCase->checkGuard == CheckGuard::NoLeaf) return;
  if (!rows.Has(nRow) && pCase->checkGuard == CheckGuard::RowRange) return;
  if (rows.Has(nRow) && DescribeSetting(rows.Shown(nRow)).kind == CellKind::Choice) return;

  CConfigListCtrl& grid = host.Grid();
  {
    // Cells a rule replaces outlive the rule.
    CConfigListCtrl::DispatchScope scope(grid);
    auto* pClicked = dynamic_cast<CCellCheckBox*>(grid.GetCell(nRow, 2));
    // A rule reads the box's state: without a check box at the clicked
    // place (the grid and the rules disagree) the rule does not run.
    if (const auto effects = FindEffects(pCase->checks, rows, nRow); effects && pClicked != nullptr) {
      EffectRun(host, context, pClicked, nullptr).Run(*effects);
    }
  }
  // Runs after the dispatch scope has closed, and also when no rule was found or run.
  host.Refresh();
}

void RunGridChoiceRules(IClickRuleHost& host) {
  CConfigListCtrl& grid = host.Grid();
  const int nRow = grid.m_nActiveRow;
  const int nCol = grid.m_nActiveCol;
  // With no active cell there is nothing to apply and no refresh; an active cell in another column
  // still leads to the refresh below.
  if (nRow == -1 || nCol == -1) return;
  if (nCol == 2) {
    const SettingsGridContext context = host.Context();
    if (const ClickRuleCase* pCase = SelectClickRuleCase(context, host.FirstRules())) {
      const GridRows rows(context);
      CConfigListCtrl::DispatchScope scope(grid);
      auto* pChoice = dynamic_cast<CCellComboBox*>(grid.GetCell(nRow, nCol));
      // A list closed without any option chosen writes nothing: the setting
      // keeps its value rather than taking "no option" as one.
      if (const auto effects = FindEffects(pCase->choices, rows, nRow);
          effects && pChoice != nullptr && pChoice->GetCurSel() >= 0) {
        EffectRun(host, context, nullptr, pChoice).Run(*effects);
      }
    }
  }
  // Reached even when the list was closed without a choice or the row has no rule.
  host.Refresh();
}
