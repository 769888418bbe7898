#pragma once
// Helpers for writing the click-rule tables (settings/ClickRules.h). A family
// file opens `using namespace click_rules;` and `using enum SettingId;` and
// writes, for example:
//
//   constexpr HelpRule kHelp[] = {
//       {VoxPhoneWord2, Formatted(SettingHelp::VoxPhone, 150)},
//       {HdIntercomWord2, Formatted(SettingHelp::HdIntercom, 160, Label(TextId::SettingHdIntercom))},
//       {SidetoneWord2, AsIs(SettingHelp::Sidetone, 160)},
//   };
//   constexpr ClickEffect kChecks[] = {
//       On(VoxPhoneWord2), Set(&P::SetVoxPhone, kUnchecked),
//       On(ConcurrentAudioWord2), Set(&P::SetConcurrentAudio, kUnchecked),
//           Grey(BackdropSensitivityWord0, While(Is(Getter(&P::GetConcurrentAudio), 0))),
//   };
//   constexpr ClickEffect kChoices[] = {
//       On(BackdropSensitivityWord0), Set(&P::SetIntercomBackdropSensitivityWord, Sel(-1, 10)),
//   };
//   constexpr ClickRuleCase kCases[] = {{{}, kHelp, kChecks, kChoices}};
//
// Arguments of help texts: AsIs is a text shown as it is (written "—" in the
// rule descriptions), Formatted one that goes through the formatter, with
// no argument ("none") or with label tables and the model's name.

#include <algorithm>
#include <array>
#include <cstddef>

#include "settings/ClickRules.h"

namespace click_rules {

// --- lists ---

// Rule lists one after the other, as one list: where two of them have a
// rule for the same setting, the earlier list's rule is found first.
// Written lists join with std::to_array(list).
template <typename T, std::size_t... N>
constexpr std::array<T, (N + ...)> Joined(const std::array<T, N>&... lists) {
  std::array<T, (N + ...)> all{};
  std::size_t at = 0;
  ((std::copy(lists.begin(), lists.end(), all.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
  return all;
}

// --- help ---

constexpr HelpArgument Label(TextId table) { return {HelpArgument::Kind::Label, table}; }
constexpr HelpArgument kModelName{HelpArgument::Kind::ModelName};

constexpr HelpUnit AsIs(SettingHelp help, int nHeight) {
  HelpUnit unit;
  unit.help = help;
  unit.nHeight = nHeight;
  return unit;
}
constexpr HelpUnit Formatted(SettingHelp help, int nHeight) {
  HelpUnit unit = AsIs(help, nHeight);
  unit.bFormat = true;
  return unit;
}
constexpr HelpUnit Formatted(SettingHelp help, int nHeight, HelpArgument a) {
  HelpUnit unit = Formatted(help, nHeight);
  unit.nArgs = 1;
  unit.args = {a, HelpArgument{}};
  return unit;
}
constexpr HelpUnit Formatted(SettingHelp help, int nHeight, HelpArgument a, HelpArgument b) {
  HelpUnit unit = Formatted(help, nHeight);
  unit.nArgs = 2;
  unit.args = {a, b};
  return unit;
}
// The presets text while the edited profile's GetSpeakers3() is nValue,
// the bands text otherwise, both as they are.
constexpr HelpUnit EqualizerPair(int nValue, int nHeight = 310) {
  HelpUnit unit;
  unit.kind = HelpUnit::Kind::EqualizerPair;
  unit.nHeight = nHeight;
  unit.nPairValue = nValue;
  return unit;
}

// --- rows ---

constexpr RowKey AtRow(int nRow) { return {SettingId::kCount, nRow}; }

// --- check and choice effects ---

constexpr Operand kChecked{Operand::Kind::Checked};
constexpr Operand kUnchecked{Operand::Kind::Unchecked};
constexpr Operand Const(int nValue) { return {Operand::Kind::Constant, 1, nValue}; }
// The chosen option index times nScale plus nOffset.
constexpr Operand Sel(int nScale = 1, int nOffset = 0) { return {Operand::Kind::Sel, nScale, nOffset}; }

constexpr Predicate kYes{Predicate::Kind::True};
constexpr Predicate kNo{Predicate::Kind::False};
constexpr Predicate kIfChecked{Predicate::Kind::Checked};
constexpr Predicate kIfUnchecked{Predicate::Kind::Unchecked};
constexpr Predicate kIfSelZero{Predicate::Kind::SelZero};
constexpr Predicate kOpposite{Predicate::Kind::Opposite};
constexpr Predicate While(ValueTest test) { return {Predicate::Kind::Profile, test}; }
constexpr Predicate WhileBoth(ValueTest test, ValueTest also) { return {Predicate::Kind::Profile, test, also, true}; }

// An effect of a kind, on a row, with its predicates.
constexpr ClickEffect Effect(ClickEffect::Kind kind, RowKey row = {}, Predicate when = {}, Predicate second = {}) {
  ClickEffect e;
  e.kind = kind;
  e.row = row;
  e.when = when;
  e.second = second;
  return e;
}

constexpr ClickEffect On(RowKey key) { return Effect(ClickEffect::Kind::Row, key); }
constexpr ClickEffect On(SettingId id) { return On(RowKey{id}); }

constexpr ClickEffect Store(StoreTarget target, Operand value) {
  ClickEffect e = Effect(ClickEffect::Kind::Store);
  e.target = target;
  e.value = value;
  return e;
}
// A setter of the edited profile called with the value.
constexpr ClickEffect Set(void (CDeviceProfile::*pSetter)(int), Operand value) {
  return Store({StoreTarget::Kind::Setter, pSetter}, value);
}
// A member of the edited profile := the value.
constexpr ClickEffect Put(int CDeviceProfile::*pField, Operand value) {
  return Store({StoreTarget::Kind::Field, nullptr, pField}, value);
}
// Bit nBit of configuration word nWord := the value (0 or 1).
constexpr ClickEffect PutBit(int nWord, int nBit, Operand value) {
  return Store({StoreTarget::Kind::Bits, nullptr, nullptr, nWord, nBit, 1}, value);
}
// nBits bits of configuration word nWord from nLowBit := the value.
constexpr ClickEffect PutBits(int nWord, int nLowBit, int nBits, Operand value) {
  return Store({StoreTarget::Kind::Bits, nullptr, nullptr, nWord, nLowBit, nBits}, value);
}

constexpr ClickEffect Grey(RowKey key, Predicate greyedWhile) {
  return Effect(ClickEffect::Kind::Grey, key, greyedWhile);
}
constexpr ClickEffect Grey(SettingId id, Predicate greyedWhile) { return Grey(RowKey{id}, greyedWhile); }

constexpr ClickEffect SetCheck(RowKey key, Predicate checkedWhile) {
  return Effect(ClickEffect::Kind::SetCheck, key, checkedWhile);
}
constexpr ClickEffect SetCheck(SettingId id, Predicate checkedWhile) { return SetCheck(RowKey{id}, checkedWhile); }

constexpr ClickEffect Undo() { return Effect(ClickEffect::Kind::Undo); }
constexpr ClickEffect Repaint() { return Effect(ClickEffect::Kind::Repaint); }
// The row made anew: its label, a check box checked while checkedWhile and
// greyed while greyedWhile, with the captions of the UI language.
constexpr ClickEffect RebuildCheckRow(RowKey key, Predicate checkedWhile, Predicate greyedWhile) {
  return Effect(ClickEffect::Kind::RebuildCheckRow, key, checkedWhile, greyedWhile);
}
// The row made anew as an equalizer choice: the preset options while
// presetsWhile holds, else the band options; option `current` chosen.
constexpr ClickEffect RebuildEqualizerRow(RowKey key, Predicate presetsWhile, ValueSource current) {
  ClickEffect e = Effect(ClickEffect::Kind::RebuildEqualizerRow, key, {}, presetsWhile);
  e.current = current;
  return e;
}
constexpr ClickEffect RebuildGrid() { return Effect(ClickEffect::Kind::RebuildGrid); }
// The next nThen effects run while test holds, the nElse after them while
// it does not.
constexpr ClickEffect When(Predicate test, int nThen, int nElse = 0) {
  ClickEffect e = Effect(ClickEffect::Kind::When, {}, test);
  e.nThen = nThen;
  e.nElse = nElse;
  return e;
}

}  // namespace click_rules
