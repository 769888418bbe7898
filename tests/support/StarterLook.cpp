/*
 * Reads a process's state from /proc and holds a process by descriptor. StarterPid finds the
 * starter through a shell run by it, and the result can be given to StatusLine, OpenFiles and
 * HeldProcess. HeldProcess opens its pidfd once, on construction, and its later calls go through
 * that.
 */
#include "support/StarterLook.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/ProcessRunner.h"

namespace testsupport {

pid_t StarterPid() {
  std::string output;
  // The keeper is the shell's parent; the fourth field of its stat is the
  // starter (the keeper's name, the test program's, holds no blank).
  const platform::ProcessResult result = platform::RealProcessRunner()->Run(
      {"/bin/sh", "-c", "read -r pid name state parent rest < /proc/$PPID/stat; echo $parent"},
      [&output](std::string_view chunk) { output += chunk; }, {});
  if (!result.Succeeded()) return -1;
  pid_t pid = -1;
  // A blank output leaves -1: the extraction fails before it stores a number.
  std::istringstream(output) >> pid;
  return pid;
}

std::string StatusLine(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    // The colon ends the match: "Cpus_allowed" does not take the line "Cpus_allowed_list:".
    if (line.rfind(name + ":", 0) != 0) continue;
    const std::size_t at = line.find_first_not_of(" \t", name.size() + 1);
    return at == std::string::npos ? std::string() : line.substr(at);
  }
  return {};
}

std::string OpenFiles(pid_t pid) {
  std::map<int, std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code linkError;
    const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
    // A socket's link carries its inode number, which differs between runs, so just the kind is
    // kept.
    files[std::stoi(entry.path().filename().string())] = target.rfind("socket:", 0) == 0 ? "socket" : target;
  }
  std::string text;
  for (const auto& [fd, target] : files) text += std::to_string(fd) + "=" + target + "\n";
  return text;
}

HeldProcess::HeldProcess(pid_t pid) {
  if (pid > 0) m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
}

HeldProcess::~HeldProcess() {
  if (m_pidfd >= 0) ::close(m_pidfd);
}

bool HeldProcess::Signal(int nSignal) {
  return m_pidfd >= 0 && ::syscall(SYS_pidfd_send_signal, m_pidfd, nSignal, nullptr, 0) == 0;
}

bool HeldProcess::EndsWithin(std::chrono::milliseconds time) {
  if (m_pidfd < 0) return false;
  // A pidfd turns readable as its process ends, child or not. A timeout (0) and an error (-1) both
  // give false; a negative time waits without limit.
  pollfd ended{m_pidfd, POLLIN, 0};
  return ::poll(&ended, 1, int(time.count())) == 1;
}

}  // namespace testsupport
