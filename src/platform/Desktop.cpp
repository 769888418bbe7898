/*
 * Checks web addresses, mail addresses and local paths, and hands those that pass to an opener
 * program as its single argument. Callers reach the installed layer through Desktop(); a program
 * desktop starts the opener and reports success before the outcome of the start is known. A start
 * that fails is told later, through one mutex-guarded teller shared by the whole process.
 */
#include "platform/Desktop.h"

#include <mutex>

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

// The bytes are read as unsigned char: as a signed char, a UTF-8 byte such as 0xC3 would be
// negative and count as below 0x20.
bool HasControlCharacter(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Only text is lowered, so prefix must be given in lower case: "HTTPS:" matches "https:", but no
// text matches "HTTPS:".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

struct NotOpened {
  std::mutex mutex;
  std::function<void(const std::string&)> teller;
};

NotOpened& TheNotOpened() {
  static NotOpened* const pNotOpened = new NotOpened;  // a start may end as the process does
  return *pNotOpened;
}

// Starts program with one argument, which runs on its own.
class ProgramDesktop final : public IDesktop {
 public:
  explicit ProgramDesktop(std::string program) : m_program(std::move(program)) {}

  bool OpenUrl(const std::string& url) override { return IsOpenableUrl(url) && Open(url); }
  bool OpenPath(const std::string& path) override { return IsOpenablePath(path) && Open(path); }

 private:
  bool Open(const std::string& target) {
    StartProgram({m_program, target}, [target](bool bStarted) {
      if (bStarted) return;
      std::function<void(const std::string&)> teller;
      {
        // The teller is copied under the lock and called after it is released, so that a teller
        // may itself call SetOnNotOpened without a deadlock.
        std::lock_guard lock(TheNotOpened().mutex);
        teller = TheNotOpened().teller;
      }
      if (teller) teller(target);
    });
    return true;
  }

  std::string m_program;
};

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  if (HasControlCharacter(url) || url.find(' ') != std::string_view::npos) return false;
  for (std::string_view scheme : {"https:", "http:", "mailto:"}) {
    // A scheme alone is refused: "http:" has 5 characters, no more than its prefix.
    if (StartsWithNoCase(url, scheme)) return url.size() > scheme.size();
  }
  return false;
}

// Blanks are allowed here, unlike in an address. "/" alone is refused by the size test.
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

void SetOnNotOpened(std::function<void(const std::string& target)> teller) {
  std::lock_guard lock(TheNotOpened().mutex);
  TheNotOpened().teller = std::move(teller);
}

}  // namespace platform
