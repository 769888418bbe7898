#pragma once
// How an operation on the device ended, as the operation tells it once, from
// its one end, when all of it has ended: an update (its firmware, the keys
// put back, the settings the identification after it writes back), a
// restore (its firmware and the settings written back), a write of a
// settings page, an identification. A part that failed makes the operation
// failed, and its status line says which part.

#include <array>
#include <string>
#include <utility>

#include "text/Language.h"

struct OperationOutcome {
  enum class Kind {
    kSucceeded,
    kFailed,   // its status says how, as the status line shows it
    kGivenUp,  // it stopped because a close asked it to, before it changed the device
  };
  Kind kind = Kind::kSucceeded;
  // A failure's status line in every UI language, as shown when it was told.
  std::array<std::string, kUiLanguageCount> status;

  static OperationOutcome Succeeded() { return {}; }
  static OperationOutcome GivenUp() { return {Kind::kGivenUp, {}}; }
  static OperationOutcome Failed(std::array<std::string, kUiLanguageCount> status) {
    return {Kind::kFailed, std::move(status)};
  }
  bool IsFailed() const { return kind == Kind::kFailed; }
};
