#pragma once
// The user's desktop: handing an address or a local file to the application
// the user has chosen for it (web browser, mail program, file manager).
//
// Only what a link may safely name is handed over: web addresses (http,
// https), mail addresses (mailto) and absolute local paths. Anything else is
// refused, so that text from outside (a device, the update server) can never
// make the opener run a program or read an option.
//
// The layer in use is platform::Current().desktop; Desktop() gives it, or a
// desktop that opens nothing while none is installed.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class IDesktop {
 public:
  virtual ~IDesktop() = default;

  // Opens an "http:", "https:" or "mailto:" address. True when it was
  // handed to the opener, whose start goes on without the caller (an
  // opener that could not be started is told to the teller of
  // SetOnNotOpened, once known); false for an address IsOpenableUrl
  // refuses. Waits for nothing.
  virtual bool OpenUrl(const std::string& url) = 0;

  // Opens a local file or folder given by its absolute path; the same
  // results (IsOpenablePath decides what is refused).
  virtual bool OpenPath(const std::string& path) = 0;
};

// The installed desktop layer, or one that opens nothing.
IDesktop& Desktop();

// An address with the scheme http, https or mailto (any case), something
// after the colon, and no blank or control character.
bool IsOpenableUrl(std::string_view url);

// An absolute path ("/...") without control characters.
bool IsOpenablePath(std::string_view path);

// The real desktop of a Linux session: "xdg-open" started with the address
// as its only argument (no shell). The process-wide instance.
IDesktop* RealDesktop();

// A desktop that starts program (looked up in PATH) the same way; for tests
// of the starting itself.
std::unique_ptr<IDesktop> MakeProgramDesktop(const std::string& program);

// Told with the address or path where a desktop of a program could not
// start it (on the thread that waited for the start; the window posts it
// to its own). None (empty) tells nobody.
void SetOnNotOpened(std::function<void(const std::string& target)> teller);

}  // namespace platform
