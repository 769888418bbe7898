#pragma once
// A network share whose server goes away or is far, for a program the test
// starts (its data folder set on it): a FUSE passthrough of a folder of the
// test's, served by odm_slowshare (tests/support/slowshare) in a process of
// its own, that the test tells to hold every call until it is let go, or to
// make each one N ms slower, and back to normal. It also tells which calls
// a given thread made on it.
//
// Made where the machine has /dev/fuse and fusermount3 and the build has
// odm_slowshare; elsewhere, or where the mount fails, Missing() says why
// and the test skips. At the end every held call is let go and the share is
// unmounted (lazily where something still has a file open there), also
// when the test fails; and odm_slowshare does the same by itself when the
// test's process goes. A program started on the share must have ended
// before the share goes (a thread in a held call ends only once the call is
// let go): let go first (Normal()), then end the program.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class SlowShare {
 public:
  // program: odm_slowshare's path ("" where the build has none).
  explicit SlowShare(const std::filesystem::path& program);
  ~SlowShare();
  SlowShare(const SlowShare&) = delete;
  SlowShare& operator=(const SlowShare&) = delete;

  // Empty once mounted; otherwise why there is no share.
  const std::string& Missing() const { return m_missing; }
  // The share (a program's XDG_DATA_HOME on it). The test itself never
  // looks there while calls are held: it would wait with them.
  const std::filesystem::path& Mount() const { return m_mount; }
  // The same folder reached without the share, for the test's own looks.
  const std::filesystem::path& Source() const { return m_source; }
  // The test's folder that holds the share and its source, for its other
  // folders (a program's runtime folder, files of the test's own).
  std::filesystem::path Beside() const { return m_root; }

  // Every call from now on held until the next change.
  bool Stall();
  // Every call from now on ms slower (the held ones go).
  bool Slow(int ms);
  // Calls pass at once (the held ones go).
  bool Normal();
  // Every time the share tells of a file is that much later than on the
  // folder it serves, as on a server whose clock is ahead of this
  // computer's (behind when negative); until the next ClockAhead.
  bool ClockAhead(std::chrono::seconds ahead);
  // The calls waiting in the stall now (-1: no answer).
  int Held();
  // Waits until a call is held (within bound).
  bool WaitUntilHeld(std::chrono::milliseconds bound);
  // The calls made on the share so far by thread tid ("getattr:/path", in
  // their order); a process's first thread has the process's id.
  std::vector<std::string> CallsOf(pid_t tid);

 private:
  std::string Ask(const std::string& command);
  std::string ReadLine(std::chrono::milliseconds bound);
  void Unmount();

  std::filesystem::path m_root;  // the test's folder (removed at the end)
  std::filesystem::path m_source, m_mount;
  std::string m_missing;
  pid_t m_pid = -1;
  int m_toShare = -1;    // its standard input
  int m_fromShare = -1;  // its standard output
  std::string m_pending;  // read past the last line
};

}  // namespace testsupport
