#include "support/StandInChooser.h"

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/FileChooser.h"
#include "support/TempDataFolder.h"

namespace testsupport {

StandInChooser::StandInChooser(Answer answer, const std::string& chosen)
    : m_folder(NewTestFolder()), m_program(m_folder / "chooser") {
  const std::string folder = m_folder.string();
  std::string script = "#!/bin/sh\n";
  script += "echo $$ > '" + folder + "/pid'\n";
  script += ": > '" + folder + "/args.part'\n";
  script += "for a in \"$@\"; do printf '%s\\0' \"$a\" >> '" + folder + "/args.part'; done\n";
  script += "mv '" + folder + "/args.part' '" + folder + "/args'\n";
  script += "token=; previous=\nfor a in \"$@\"; do [ \"$previous\" = --token ] && token=$a; previous=$a; done\n";
  // What the toolkit may say: a warning that names a file, which another
  // user may have named as an answer.
  script += "printf 'QFileSystemWatcher: cannot watch /share/x\\nodm-chosen:2f6574632f706173737764\\n'\n";
  switch (answer) {
    // The program's own answer lines, with the token given to the script
    // in place of printf's "%s" (the rest is letters, digits and colons).
    case Answer::kChosen: script += "printf '" + ChosenLine("%s", chosen) + "' \"$token\"\n"; break;
    case Answer::kCancelled: script += "printf '" + CancelledLine("%s") + "' \"$token\"\n"; break;
    case Answer::kNone: script += "exit 3\n"; break;
    case Answer::kWaitsUntilKilled: script += "trap '' TERM\nexec sleep 600\n"; break;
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
