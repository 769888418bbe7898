#include "support/StandInChooser.h"

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/FileChooser.h"
#include "support/TempDataFolder.h"

namespace testsupport {

StandInChooser::StandInChooser(Answer answer, const std::string& chosen, std::size_t nOutputBytes)
    : m_folder(NewTestFolder()), m_program(m_folder / "chooser") {
  const std::string folder = m_folder.string();
  // The program's own records, as the script gives them on its channel.
  WriteFile(m_folder / "shown", ShownRecord());
  WriteFile(m_folder / "chosen", ShownRecord() + ChosenRecord(chosen));
  WriteFile(m_folder / "cancelled", ShownRecord() + CancelledRecord());
  std::string script = "#!/bin/sh\n";
  // One that ignores SIGTERM does so before it tells that it started: a
  // stop that comes as soon as it has finds it ignoring.
  if (answer == Answer::kChosenThenHeld || answer == Answer::kWaitsUntilKilled ||
      answer == Answer::kNotUpUntilKilled) {
    script += "trap '' TERM\n";
  }
  script += "echo $$ > '" + folder + "/pid'\n";
  script += ": > '" + folder + "/args.part'\n";
  script += "for a in \"$@\"; do printf '%s\\0' \"$a\" >> '" + folder + "/args.part'; done\n";
  script += "mv '" + folder + "/args.part' '" + folder + "/args'\n";
  // What the toolkit may print: a warning that names a file, which another
  // user may have named as an answer; and more, on both outputs.
  script += "printf 'QFileSystemWatcher: cannot watch /share/x\\n'\n";
  script += "cat '" + folder + "/chosen' '" + folder + "/cancelled'\n";
  if (nOutputBytes > 0) {
    const std::string half = std::to_string(nOutputBytes / 2 + 1);
    script += "head -c " + half + " /dev/zero | tr '\\0' x\n";
    script += "head -c " + half + " /dev/zero | tr '\\0' y >&2\n";
  }
  switch (answer) {
    case Answer::kChosen: script += "cat '" + folder + "/chosen' >&3\n"; break;
    case Answer::kCancelled: script += "cat '" + folder + "/cancelled' >&3\n"; break;
    case Answer::kChosenThenHeld:
      script += "cat '" + folder + "/chosen' >&3\nexec sleep 600\n";
      break;
    case Answer::kNone: script += "exit 3\n"; break;
    case Answer::kWaitsUntilKilled:
      script += "cat '" + folder + "/shown' >&3\nexec sleep 600\n";
      break;
    case Answer::kNotUpUntilKilled: script += "exec sleep 600\n"; break;
  }
  WriteFile(m_program, script);
  ::chmod(m_program.c_str(), 0700);
  SetFileChooserProgram(m_program.string());
}

StandInChooser::~StandInChooser() {
  SetFileChooserProgram({});
  if (Runs()) ::kill(Pid(), SIGKILL);
  std::error_code error;
  std::filesystem::remove_all(m_folder, error);
}

bool StandInChooser::Started() const { return std::filesystem::exists(m_folder / "args"); }

std::vector<std::string> StandInChooser::Arguments() const {
  std::vector<std::string> args;
  std::istringstream in(ReadFile(m_folder / "args"));
  for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
  return args;
}

pid_t StandInChooser::Pid() const {
  std::ifstream in(m_folder / "pid");
  pid_t pid = 0;
  in >> pid;
  return pid;
}

bool StandInChooser::Runs() const {
  const pid_t pid = Pid();
  if (pid <= 0) return false;
  // Ended, even if not yet reaped.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace testsupport
