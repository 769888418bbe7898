#pragma once
// A stand-in for the file dialogs' own process: a shell script, set as the
// program's chooser while the object lives, that keeps the arguments it was
// given and its process id, says a line of Qt's before its answer, and then
// answers as told: a path chosen, a cancel, no answer at all, or none until
// it is killed (ignoring SIGTERM).

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class StandInChooser {
 public:
  enum class Answer { kChosen, kCancelled, kNone, kWaitsUntilKilled };

  explicit StandInChooser(Answer answer, const std::string& chosen = {});
  ~StandInChooser();
  StandInChooser(const StandInChooser&) = delete;
  StandInChooser& operator=(const StandInChooser&) = delete;

  const std::filesystem::path& Program() const { return m_program; }
  // Whether it was started (its arguments kept), and the arguments.
  bool Started() const;
  std::vector<std::string> Arguments() const;
  // Its process id (0 before it started), and whether it still runs.
  pid_t Pid() const;
  bool Runs() const;

 private:
  std::filesystem::path m_folder;
  std::filesystem::path m_program;
};

}  // namespace testsupport
