#include "support/CallRoute.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {
namespace {

// Frames of the process's start, the test framework, the simulators, the
// standard library and Qt's own calls are not the route.
bool IsOwnRouteFunction(const std::string& name) {
  if (name.empty() || name[0] == '_' || name == "main" || name == "RUN_ALL_TESTS" || name == "impl" ||
      name == "call" || name.rfind("call<", 0) == 0 || name.rfind("??", 0) == 0) {
    return false;
  }
  for (const char* skipped : {"testing::", "sim::", "testsupport::", "std::", "QtPrivate::", "QMetaObject", "QObject::",
                              "QEventLoop", "QCoreApplication", "QApplication", "_M_invoke"}) {
    if (name.find(skipped) != std::string::npos) return false;
  }
  return true;
}

// The function names (innermost first, inlined ones included) at the
// offsets into object file.
std::vector<std::vector<std::string>> Names(const std::string& file, const std::vector<std::uintptr_t>& offsets) {
  std::string command = "addr2line -a -i -f -C -e '" + file + "'";
  for (std::uintptr_t offset : offsets) {
    char text[32];
    std::snprintf(text, sizeof text, " 0x%jx", std::uintmax_t(offset));
    command += text;
  }
  command += " 2>/dev/null";
  std::vector<std::vector<std::string>> names;
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return names;
  char line[4096];
  bool bName = true;
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.rfind("0x", 0) == 0) {
      names.emplace_back();
      bName = true;
      continue;
    }
    if (names.empty()) continue;
    // Lines alternate: a function, then its file and line.
    if (bName) {
      constexpr std::string_view kAnonymous = "(anonymous namespace)::";
      if (text.rfind(kAnonymous, 0) == 0) text.erase(0, kAnonymous.size());
      const std::size_t paren = text.find('(');
      names.back().push_back(paren == std::string::npos ? text : text.substr(0, paren));
    }
    bName = !bName;
  }
  return names;
}

// The program's own file (addr2line runs as a process of its own: its
// /proc/self is not ours).
std::string OwnProgram() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

}  // namespace

std::vector<void*> CallStack() {
  void* frames[80];
  const int nFrames = backtrace(frames, 80);
  return std::vector<void*>(frames + 1, frames + (nFrames > 1 ? nFrames : 1));
}

std::string CallRoute(const std::vector<void*>& frames) {
  const int nFrames = int(frames.size());
  // Each frame's object file and offset in it (a return address less one
  // lies in its call).
  struct Frame {
    std::string file;
    std::uintptr_t offset = 0;
  };
  std::vector<Frame> located;
  std::map<std::string, std::vector<std::uintptr_t>> byFile;
  for (int i = 0; i < nFrames; ++i) {
    Dl_info info{};
    if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr) continue;
    Frame frame;
    frame.file = info.dli_fname;
    frame.offset = reinterpret_cast<std::uintptr_t>(frames[i]) - 1 - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    // Only the program itself: the test binary, where the project's
    // libraries are linked in.
    Dl_info own{};
    if (dladdr(reinterpret_cast<void*>(&CallStack), &own) == 0 || own.dli_fbase != info.dli_fbase) continue;
    frame.file = OwnProgram();
    byFile[frame.file].push_back(frame.offset);
    located.push_back(frame);
  }
  std::map<std::string, std::vector<std::vector<std::string>>> named;
  for (const auto& [file, offsets] : byFile) named[file] = Names(file, offsets);
  std::vector<std::string> route;  // innermost first
  std::map<std::string, std::size_t> next;
  for (const Frame& frame : located) {
    const auto& names = named[frame.file];
    const std::size_t at = next[frame.file]++;
    if (at >= names.size()) continue;
    for (const std::string& name : names[at]) {
      if (IsOwnRouteFunction(name) && (route.empty() || route.back() != name)) route.push_back(name);
    }
  }
  std::string text;
  for (auto it = route.rbegin(); it != route.rend(); ++it) {
    if (!text.empty()) text += " -> ";
    text += *it;
  }
  return text;
}

}  // namespace testsupport
