#include "platform/Desktop.h"

#include "platform/Platform.h"
#include "platform/ProcessRunner.h"

namespace platform {
namespace {

// What the program sees while no desktop layer is installed.
class NoDesktop final : public IDesktop {
 public:
  bool OpenUrl(const std::string&) override { return false; }
  bool OpenPath(const std::string&) override { return false; }
};

bool HasControlCharacter(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Starts program with one argument, which runs on its own.
class ProgramDesktop final : public IDesktop {
 public:
  explicit ProgramDesktop(std::string program) : m_program(std::move(program)) {}

  bool OpenUrl(const std::string& url) override { return IsOpenableUrl(url) && StartProgram({m_program, url}); }
  bool OpenPath(const std::string& path) override { return IsOpenablePath(path) && StartProgram({m_program, path}); }

 private:
  std::string m_program;
};

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  if (HasControlCharacter(url) || url.find(' ') != std::string_view::npos) return false;
  for (std::string_view scheme : {"https:", "http:", "mailto:"}) {
    if (StartsWithNoCase(url, scheme)) return url.size() > scheme.size();
  }
  return false;
}

bool IsOpenablePath(std::string_view path) {
  return path.size() > 1 && path.front() == '/' && !HasControlCharacter(path);
}

IDesktop& Desktop() {
  static NoDesktop none;
  IDesktop* layer = Current().desktop;
  return layer != nullptr ? *layer : none;
}

IDesktop* RealDesktop() {
  static ProgramDesktop desktop("xdg-open");
  return &desktop;
}

std::unique_ptr<IDesktop> MakeProgramDesktop(const std::string& program) {
  return std::make_unique<ProgramDesktop>(program);
}

}  // namespace platform
