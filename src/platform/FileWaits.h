#pragma once
// Work on files of the data folder, which may lie on a network share that
// slows down or stops answering: run on a thread of its own and waited for
// within a bound, never past it. Work that has not ended by then goes on
// alone and its end is not waited for: it holds its own data (copies, or
// what it shares with its caller by shared_ptr), never its caller's; once
// the share answers it ends as it would have, and a file it was making is
// removed then, or by the next start where the program has ended first.
//
// A close cuts the waits short (FileWaits::Cut): every wait under way ends
// within kFileWaitAtClose, and every one begun while the close is pending
// waits no longer than that (work on a local disk has ended by then), so
// that no wait for the share holds the close.
//
// The threads no wait waits for any more are counted while they run
// (LeftWork): the process's end gives them what is left of the close's
// time, and tests wait for them before what they use goes.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

// How long work on a file of the data folder is waited for, at most: a
// small file is read or written in milliseconds on a local disk, and in
// seconds on a share a far server answers slowly; one that does not answer
// is not waited for longer.
constexpr std::chrono::milliseconds kFileWorkBound{30000};
// How long a wait for such work goes on, at most, once a close has begun.
constexpr std::chrono::milliseconds kFileWaitAtClose{100};

// A thread that may be left running: counted from its making until it
// ends (the object goes with the thread's work).
class LeftWork {
 public:
  LeftWork();
  ~LeftWork();
  LeftWork(LeftWork&& other) noexcept;
  LeftWork& operator=(LeftWork&&) = delete;
  LeftWork(const LeftWork&) = delete;
  LeftWork& operator=(const LeftWork&) = delete;

  // How many such threads run now.
  static int Running();
  // Waits until none runs, at most until deadline: true when none runs.
  // Where one still runs (a share holds it in a call, and it may go on at
  // any moment), the process's exit from then on ends the process at once
  // while one is still counted, its output flushed and with the exit's
  // status, before it destroys its static objects under that thread.
  static bool WaitUntilNone(std::chrono::steady_clock::time_point deadline);

 private:
  bool m_bCounted = true;
};

// What work on files that goes step by step (a copy, block by block) tells
// of its progress, for a wait that lasts as long as the work moves: one
// that no close cuts, as a step of a device's update is not cut. Shared by
// the work and its wait (shared_ptr); from any thread.
class WorkMoves {
 public:
  using Clock = std::chrono::steady_clock;

  WorkMoves();
  // The work: a step of it has ended (a block read or written, a flush).
  // False once its wait has given it up: the work then stops, undoing what
  // it began, so that nothing lands after its failure was told.
  bool Moved();
  // The wait: when the work last moved (its start, before any step).
  Clock::time_point LastMove() const;
  // The wait: the work did not move within its bound.
  void GiveUp();
  bool GivenUp() const;

 private:
  std::atomic<Clock::rep> m_nLastMove;
  std::atomic<bool> m_bGivenUp{false};
};
// Runs work on a thread of its own that may be left running: counted
// (LeftWork) from now until the work and everything it holds have gone, so
// that "none runs" is never said while its captured state still goes.
// False where no thread could be made (the work has not run, and has gone).
bool RunLeft(std::function<void()> work);

// The waits of one window for work on the data folder, and their cut.
// Copies share the one state (a copy waits, the window cuts).
class FileWaits {
 public:
  using Clock = std::chrono::steady_clock;

  FileWaits();

  // Runs work on a thread of its own and waits for its end within the
  // bound, or less where the waits are cut. True when it ended in time;
  // false too when no thread could be made for it (work has not run).
  // Blocks its caller: not on the window's thread. With pCutShort: set to
  // whether the cut ended the wait before its work did, which the caller
  // then answers for (TakeCutShort does not tell of it).
  bool Run(std::function<void()> work, bool* pCutShort = nullptr) const;

  // How long each wait lasts at most (kFileWorkBound unless a test set
  // another).
  std::chrono::milliseconds Bound() const;
  void SetBound(std::chrono::milliseconds bound);

  // A close: every wait under way ends within kFileWaitAtClose, and every
  // one begun from now on waits no longer than that. From any thread.
  void Cut();
  // The close was given up: the waits begun from now on have their whole
  // bound again.
  void Uncut();
  // When a wait begun at start with bound ends at the latest, as the cut
  // now stands.
  Clock::time_point Deadline(Clock::time_point start, std::chrono::milliseconds bound) const;
  // Whether a wait ended, since the last call, because the cut ended it
  // before its work did (a wait whose caller took that itself, with
  // pCutShort, is not told: what did not end then is no failure of its
  // caller's); the next call tells only of later ones.
  bool TakeCutShort();
  // A wait of the caller's own (the window's, which turns its loop
  // meanwhile) ended so.
  void NoteCutShort();
  // Tests: runs on the waiting thread as each wait of Run and of a
  // FileQueue begins, before its work is handed on.
  void SetOnRunForTests(std::function<void()> onRun);

 private:
  friend class FileQueue;
  struct State;
  struct Job;
  // Waits for job, begun at start, as Run does.
  bool WaitFor(const std::shared_ptr<Job>& job, Clock::time_point start, bool* pCutShort) const;
  // Marks job ended and wakes its wait.
  static void Ended(const std::shared_ptr<State>& state, const std::shared_ptr<Job>& job);
  // The tests' call as a wait begins.
  static void CallOnRun(const std::shared_ptr<State>& state);

  std::shared_ptr<State> m_state;
};

// Work on a set of files done in order, one piece at a time, on a thread
// of the queue's own (made when work comes, gone when none is left); each
// piece is waited for as FileWaits::Run waits. A piece not ended within its
// bound (held in a call) holds up the pieces queued after it, and ends
// before them once its call is answered: what it writes never lands after
// what a later piece wrote. The queue's state goes with its last piece.
class FileQueue {
 public:
  explicit FileQueue(FileWaits waits = {});

  bool Run(std::function<void()> work, bool* pCutShort = nullptr);
  // The waits (and their cut) the pieces from now on are waited for by.
  void SetWaits(FileWaits waits) { m_waits = std::move(waits); }

 private:
  struct State;
  FileWaits m_waits;
  std::shared_ptr<State> m_state;
};

}  // namespace platform
