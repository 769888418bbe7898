#pragma once
// Which thread asks the simulated units.
//
// A test may watch one thread (the window's): every call of a simulated
// unit that reaches the unit - a report written to or read from a HID
// interface, a pause between two polls of one, a persistent-store
// connection, read or write, a control transfer or an event read of a chip
// on USB, a DFU session's end or start that waits for an activity's thread
// - made on that thread is told to the watcher, with what the call was.
// Calls on other threads cost one atomic read.
//
//   sim::ScopedThreadWatch watch(std::this_thread::get_id(), [](const std::string& call) {
//     ADD_FAILURE() << "asked on the window's thread: " << call;
//   });
//
// A test that asks a unit itself, from the watched thread, to look at it
// (not a route of the program) says so for the while: ScopedOwnQuestions.

#include <functional>
#include <string>
#include <thread>

namespace sim {

using UnitCallReport = std::function<void(const std::string& call)>;

class ScopedThreadWatch {
 public:
  ScopedThreadWatch(std::thread::id thread, UnitCallReport report);
  ~ScopedThreadWatch();
  ScopedThreadWatch(const ScopedThreadWatch&) = delete;
  ScopedThreadWatch& operator=(const ScopedThreadWatch&) = delete;

 private:
  std::thread::id m_previousThread;
  UnitCallReport m_previousReport;
};

// The calling thread's own questions to the units, while it lives, are
// none of the watcher's.
class ScopedOwnQuestions {
 public:
  ScopedOwnQuestions();
  ~ScopedOwnQuestions();
  ScopedOwnQuestions(const ScopedOwnQuestions&) = delete;
  ScopedOwnQuestions& operator=(const ScopedOwnQuestions&) = delete;
};

// Whether the calling thread is watched now.
bool IsWatchedThread();
// Tells the watcher of a call on the watched thread (the simulators call
// NoteUnitCall).
void ReportUnitCall(const std::string& call);

// Called by the simulators as a call reaches a unit: describe() names the
// call; it runs only on the watched thread.
template <typename Describe>
void NoteUnitCall(Describe describe) {
  if (IsWatchedThread()) ReportUnitCall(describe());
}

// The first bytes of a report as hexadecimal text ("01 0E 05 ...").
std::string ReportHead(const unsigned char* data, std::size_t length, std::size_t shown = 4);

}  // namespace sim
