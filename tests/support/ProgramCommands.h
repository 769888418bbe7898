#pragma once
// What the user of the commanded program (tests/support/CommandedProgram.cpp)
// does, told by the test, and what the program answers: the commands go
// through a FIFO, the answers come back in a file, both in a folder of the
// test's (never the program's data folder, which may not answer).

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace testsupport {

class ProgramCommands {
 public:
  // The FIFO and the answers' file in folder (made anew).
  explicit ProgramCommands(const std::filesystem::path& folder);
  ~ProgramCommands();
  ProgramCommands(const ProgramCommands&) = delete;
  ProgramCommands& operator=(const ProgramCommands&) = delete;

  // What the program's environment must hold.
  std::map<std::string, std::optional<std::string>> Environment() const;
  // Once the program runs (it opens the FIFO before its window comes up):
  // false when the FIFO cannot be opened.
  bool Open();
  // The command told, then Await(expected, bound).
  std::string Ask(const std::string& command, const std::string& expected,
                  std::chrono::milliseconds bound = std::chrono::seconds(10));
  // The rest of the first answer beginning with expected that came after
  // the last one taken ("" when none came within bound; " " for an empty
  // rest).
  std::string Await(const std::string& expected, std::chrono::milliseconds bound);
  // For the next program: the FIFO closed, the answers gone.
  void Reset();

 private:
  std::filesystem::path m_fifo, m_answers;
  int m_fd = -1;
  std::size_t m_nTaken = 0;
};

}  // namespace testsupport
