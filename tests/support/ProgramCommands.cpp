/*
 * Sends command lines to a running program through a FIFO and picks its answers out of a file. The
 * constructor makes the FIFO, Environment() passes both paths on, and Open() must succeed before
 * Ask() can write. Ask() and Await() share a count of the answer lines already passed, so no
 * answer is taken twice.
 */
#include "support/ProgramCommands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "support/ProgramStart.h"
#include "support/TempDataFolder.h"

namespace testsupport {

ProgramCommands::ProgramCommands(const std::filesystem::path& folder)
    : m_fifo(folder / "commands"), m_answers(folder / "answers") {
  std::error_code ec;
  std::filesystem::remove(m_fifo, ec);
  std::filesystem::remove(m_answers, ec);
  ::mkfifo(m_fifo.c_str(), 0600);
}

ProgramCommands::~ProgramCommands() { Reset(); }

std::map<std::string, std::optional<std::string>> ProgramCommands::Environment() const {
  return {{"ODM_COMMANDS", m_fifo.string()}, {"ODM_ANSWERS", m_answers.string()}};
}

bool ProgramCommands::Open() {
  // A command to a program that has ended fails; it does not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  // With no reader, a nonblocking open for writing fails at once (ENXIO), so this can be tried
  // again until the program reads.
  if (m_fd < 0) m_fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  return m_fd >= 0;
}

std::string ProgramCommands::Ask(const std::string& command, const std::string& expected,
                                 std::chrono::milliseconds bound) {
  const std::string line = command + "\n";
  if (m_fd < 0 || ::write(m_fd, line.data(), line.size()) != ssize_t(line.size())) return {};
  return Await(expected, bound);
}

std::string ProgramCommands::Await(const std::string& expected, std::chrono::milliseconds bound) {
  std::string found;
  WaitFor(
      [&] {
        std::istringstream lines(ReadFile(m_answers));
        std::size_t n = 0;
        for (std::string line; std::getline(lines, line); ++n) {
          if (n < m_nTaken || !line.starts_with(expected)) continue;
          // Lines skipped before the match count as passed too: a match at index 2 sets 3.
          m_nTaken = n + 1;
          std::size_t from = expected.size();
          if (from < line.size() && line[from] == ' ') ++from;
          found = from < line.size() ? line.substr(from) : std::string(" ");
          return true;
        }
        return false;
      },
      bound);
  return found;
}

void ProgramCommands::Reset() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_nTaken = 0;
  std::error_code ec;
  std::filesystem::remove(m_answers, ec);
}

}  // namespace testsupport
