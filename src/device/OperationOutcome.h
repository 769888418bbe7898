#pragma once
// How an operation on the device ended, as the operation tells it once, from
// its one end, when all of it has ended: an update (its firmware, the keys
// put back, the settings the identification after it writes back), a
// restore (its firmware and the settings written back), a write of a
// settings page, an identification. A part that failed makes the operation
// failed, and its status line says which part. Told away from the window
// (a session's end on the standard error), a failure opens with what
// failed.

#include <algorithm>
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
  // The status line opens with what of the operation succeeded (a restore
  // whose firmware went in), and says on the lines below it what failed
  // (its settings did not all go back).
  bool bFailureBelow = false;
  // It failed because a close cut its wait for the data folder short (a
  // share that does not answer): the close, which asked for it, goes ahead.
  bool bCutByClose = false;

  static OperationOutcome Succeeded() { return {}; }
  static OperationOutcome GivenUp() { return {Kind::kGivenUp, {}}; }
  static OperationOutcome Failed(std::array<std::string, kUiLanguageCount> status) {
    return {Kind::kFailed, std::move(status)};
  }
  // Failed, the status line saying what failed below what succeeded.
  static OperationOutcome FailedBelow(std::array<std::string, kUiLanguageCount> status) {
    return {Kind::kFailed, std::move(status), true};
  }
  bool IsFailed() const { return kind == Kind::kFailed; }

  // A failure as told on one line away from the window: what failed first,
  // then what succeeded of it (the status line's first line).
  std::string FailureOnOneLine(int nLanguage) const {
    std::string line = status[std::size_t(nLanguage)];
    const std::size_t nBreak = line.find('\n');
    if (bFailureBelow && nBreak != std::string::npos) {
      line = line.substr(nBreak + 1) + " " + line.substr(0, nBreak);
    }
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
  }
};
