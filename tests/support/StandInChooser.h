#pragma once
// A stand-in for the file dialogs' own process: a shell script, set as the
// program's chooser while the object lives, that keeps the arguments it was
// given and its process id, prints what Qt may print (a warning that names
// a file as an answer would, and as many more bytes as asked), and then, on
// its channel, answers as told: its dialog up and a path chosen or a cancel,
// the path chosen and then no end until it is killed, no answer at all, its
// dialog up and no answer until it is killed, or not even its dialog up
// until then (those that wait ignoring SIGTERM).

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class StandInChooser {
 public:
  enum class Answer { kChosen, kCancelled, kChosenThenHeld, kNone, kWaitsUntilKilled, kNotUpUntilKilled };

  explicit StandInChooser(Answer answer, const std::string& chosen = {}, std::size_t nOutputBytes = 0);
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
