#pragma once
// The program's writes of its settings file (UpdateSettingsFile) on a
// thread of the writer's own, so that the window never waits on the file:
// the window hands its values over and is told how each write ended. One
// write at a time; values handed over while one runs wait for it, and the
// latest of them win; a write that waited (for the file to settle while
// another program kept changing it, say) takes them as it makes the file's
// content once the wait is over, so that it never writes values the user
// has already replaced. A write that cannot be done now (another program
// keeps the file open for writing or keeps changing it, the file may not
// be written, its folder is full) is tried again every kSettingsRetry on
// the writer's own clock, until it is done or other values come.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/SettingsFile.h"

// How long a write that could not be done waits to be tried again.
constexpr std::chrono::milliseconds kSettingsRetry{2000};
// How long the close waits for the write it hands over (and any before
// it), in all: longer than a write takes that waits for another program
// that keeps the file open for writing or keeps changing it
// (platform/EditedFile.h), and short enough for a logout. A write still
// under way then (one that waits for a save caught in its middle to end,
// above all) is stopped, leaving the file as it is.
constexpr std::chrono::milliseconds kSettingsCloseWait{2200};
// The close's one bound (FinishAndJudge): its wait for the write
// (kSettingsCloseWait) and the reading back of the file after it end
// within it, whatever the file system does, so that the process has ended
// within three seconds of the close, with room for the rest of the close
// and the exit on a loaded machine (odm_settings_bench measures it). The
// reading back has its own bound (kSettingsReadBackWait) within what the
// wait for the write left of it: at least the difference, less the wait
// for a name being taken (kSettingsTakingWait) where a write takes it as
// the wait ends (a small file is read in well under a millisecond).
constexpr std::chrono::milliseconds kSettingsCloseBound{2400};
// The part of a wait for the writes (Finish) left for a write that is
// stopped to end: it ends at its next wait, unless the system holds it in a
// call.
constexpr std::chrono::milliseconds kSettingsStopWait{250};
// How long a wait for the writes that ends with a write still under way
// waits, at most, for a name that write is taking at that moment (a rename,
// microseconds; or a write in place with its flush, which only then gives
// the file its content: a flush that has not answered by then leaves the
// values not known to be saved). The close waits for it up to its own
// bound instead (kSettingsCloseBound): on a slow network share a rename is
// calls of its own.
constexpr std::chrono::milliseconds kSettingsTakingWait{100};
// How long the file is waited for when it is read back to tell whether it
// holds the values (Judge): kSettingsReadBackWait for a file to be opened
// and read, and kSettingsReadBackWaitPerMiB more for each MiB it is long
// (up to the bound of what is read of it, kMaxSettingsFileSize), so that
// the reading of a file is waited for as long as it takes on a busy
// machine (a small file is read in well under a millisecond; the wait ends
// as soon as it is); a file system that does not answer is not waited for
// longer, nor past the deadline Judge is given (the close's one bound).
constexpr std::chrono::milliseconds kSettingsReadBackWait{1000};
constexpr std::chrono::milliseconds kSettingsReadBackWaitPerMiB{250};

class SettingsWriter {
 public:
  struct Outcome {
    bool bSaved = false;       // the file holds the values handed over
    ManagerSettings settings;  // then: the file's settings as written
  };
  // onDone is called on the writer's thread after each write (not after
  // Close).
  explicit SettingsWriter(std::function<void(const Outcome&)> onDone);
  ~SettingsWriter();
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  // What the file held when the program read it: a write that finds it
  // otherwise takes it once it has settled, and one that finds it missing
  // makes it only once it has stayed so (platform/EditedFile.h). Each write
  // that succeeds then tells it what the file holds (what it wrote, which
  // no later write waits for in any form), but a write under way as it is
  // told: what is told last wins.
  void SetKnownText(std::optional<std::string> text);

  // The file the writes will go to: the way to its folder is walked now,
  // on the writer's thread, and the folder kept, open as the walk judged
  // it; every write and reading back of a file in that folder reaches it
  // through that handle while it holds (platform::ThroughKept: still the
  // folder at that path, looked at each time), with no walk of its own (on
  // a slow network share, a walk is many calls). A folder that no longer is
  // at the path (removed, made again, renamed aside) is never written into:
  // the write walks the way again, making the folders as the start does,
  // and the next keeps the folder found. A write to a file elsewhere walks
  // its way, and keeps that folder.
  void KeepFolderOf(const std::filesystem::path& path);

  // Hands over the program's values for the file at path. Values that are
  // those last handed over (which the writer writes, waits to write or
  // last wrote or tried, whatever the file held meanwhile), or, before
  // any, values none of which was set in this run, are not written, unless
  // bAgain (a close puts back a hand edit of one of them). Values asked for
  // again so while the write of those very values has yet to check the
  // file before it takes the name are that write's: it reads a hand edit
  // made before (or its check finds it, and it reads again); only where its
  // look keeps the file as it is does a write of their own follow.
  void Write(const std::filesystem::path& path, const ManagerSettings& own, bool bAgain = false);

  // Waits until no write waits or runs, at most time in all: a write that
  // finds the file open for writing by another program, or in the middle
  // of a save, looks at it again at once meanwhile (not on the writer's
  // clock), so that a file let go within the bound is written; a write
  // still under way a moment before the end (kSettingsStopWait) is stopped,
  // and one waiting dropped; one still under way at the end (held in a
  // call) no longer gives the file its values from then on. What a write
  // that took the name has left to do (the folder's flush, the removal of
  // the file that lost the name: on a thread of its own, which the next
  // write does not wait for) is waited for too, within time. True when
  // every write ended by itself.
  bool Finish(std::chrono::milliseconds time);

  // No write waits or runs, nor what one left to do.
  bool Idle() const;

  // Whether the file holds the values last handed over, judged from what
  // it holds: it is read back, within a bound that grows with its length
  // (kSettingsReadBackWait, kSettingsReadBackWaitPerMiB); a file not read
  // by then is kNotRead. After Finish, when no write of the writer's can
  // change the file any more (a write still held in a call never gives it
  // its values from then on), this is what happened to the file, whatever
  // ran as Finish came: a write of the same or other values, held, failed
  // or put back. A write the system still holds in the middle of taking
  // the name (a rename that does not end, or a write in place whose flush
  // has not answered) may yet give the file its values, or put back what
  // it held: whether the file holds them is then not known (kNotRead; a
  // file of a slow share may well hold them), but for a write held while
  // it puts back what the file held, which never gives it them (kLacks).
  // The values are
  // those a write puts into the file: the ones set in this run
  // (UpdateSettingsFile); with none, a file holds them whatever it holds,
  // and is not read (without a data folder, there is no file to hold them).
  // deadline: the reading back is not waited for past it either (a file
  // not read by then is kNotRead; one past it already is not read at all).
  enum class Verdict { kHolds, kLacks, kNotRead };
  Verdict Judge(std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max()) const;

  // The window's close, once it has handed its values over again: Finish
  // within wait, then Judge within what is left of bound, both counted
  // from the call, so that it returns within bound whatever the file
  // system does (past the wait, only a write taking the name is waited
  // for, up to bound). Where a write that answers for the close's hand-over
  // (one that took those values after it, or that it joined before the
  // write's check of the file) gives the file its values, the wait ends at
  // that moment and the verdict is that write's own (kHolds), with no
  // reading back: on a slow share, the write's last calls and a reading
  // are many calls. Blocks its caller: not on the window's thread.
  Verdict FinishAndJudge(std::chrono::milliseconds wait = kSettingsCloseWait,
                         std::chrono::milliseconds bound = kSettingsCloseBound);

  // Finish(time); then no more writes, nor calls of onDone. A write the
  // system holds in a call is not waited for past time.
  void Close(std::chrono::milliseconds time);

  // Test seams: the options every write is given (as on a file system
  // without leases or exchange, say), a call on the writer's thread before
  // each write (once SetOnWriteForTests has returned, the call set before
  // is neither running nor made again: a test that sets one with its
  // locals sets an empty one before they go), and a call on Finish's
  // thread when it has stopped a write (before it waits for the write to
  // end).
  void SetReplaceOptionsForTests(const platform::ReplaceOptions& options);
  void SetOnWriteForTests(std::function<void()> onWrite);
  void SetOnStopForTests(std::function<void()> onStop);
  const platform::ReplaceGate& GateForTests() const;
  // The wait for a name being taken (kSettingsTakingWait).
  void SetTakingWaitForTests(std::chrono::milliseconds time);
  // A call on the thread that reads the file back (Judge), once the file's
  // length is known and before it is read; it is copied to that thread,
  // which outlives a Judge that gave up on it. And the wait for each MiB
  // of it (kSettingsReadBackWaitPerMiB).
  void SetOnReadBackForTests(std::function<void()> onReadBack);
  void SetReadBackWaitPerMiBForTests(std::chrono::milliseconds time);

 private:
  struct State;
  static void Run(const std::shared_ptr<State>& state);
  // Finish; for the close (closeEnd: the end of its bound), ended as soon
  // as a write has given the file the values last handed over, and a name
  // being taken as the wait ends waited for up to closeEnd.
  bool Wait(std::chrono::milliseconds time, std::optional<std::chrono::steady_clock::time_point> closeEnd);
  std::shared_ptr<State> m_state;
};
