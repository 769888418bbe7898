#include "platform/FileWaits.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

// The threads left running (LeftWork).
struct LeftCount {
  std::mutex mutex;
  std::condition_variable none;
  int nRunning = 0;
};

LeftCount& Left() {
  // Never destroyed: a thread left running may end as the process does.
  static LeftCount* const pCount = new LeftCount;
  return *pCount;
}

// At the process's exit: while left work is still counted, the process
// ends here, its output flushed, with the exit's status.
void EndAtExitWhileWorkIsLeft(int status, void*) {
  if (LeftWork::Running() == 0) return;
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

LeftWork::LeftWork() {
  LeftCount& left = Left();
  std::lock_guard lock(left.mutex);
  ++left.nRunning;
}

LeftWork::LeftWork(LeftWork&& other) noexcept { other.m_bCounted = false; }

LeftWork::~LeftWork() {
  if (!m_bCounted) return;
  LeftCount& left = Left();
  std::lock_guard lock(left.mutex);
  if (--left.nRunning == 0) left.none.notify_all();
}

int LeftWork::Running() {
  LeftCount& left = Left();
  std::lock_guard lock(left.mutex);
  return left.nRunning;
}

bool LeftWork::WaitUntilNone(std::chrono::steady_clock::time_point deadline) {
  LeftCount& left = Left();
  std::unique_lock lock(left.mutex);
  if (left.none.wait_until(lock, deadline, [&left] { return left.nRunning == 0; })) return true;
  lock.unlock();
  // Arranged now, at the end's wait: the exit calls it before it destroys
  // what was made before (and the end makes little after).
  ::on_exit(EndAtExitWhileWorkIsLeft, nullptr);
  return false;
}

WorkMoves::WorkMoves() : m_nLastMove(Clock::now().time_since_epoch().count()) {}

bool WorkMoves::Moved() {
  m_nLastMove = Clock::now().time_since_epoch().count();
  return !m_bGivenUp;
}

WorkMoves::Clock::time_point WorkMoves::LastMove() const { return Clock::time_point(Clock::duration(m_nLastMove)); }

void WorkMoves::GiveUp() { m_bGivenUp = true; }

bool WorkMoves::GivenUp() const { return m_bGivenUp; }

namespace {

// A left thread's work and its count: the work (and what it captured) goes
// first, the count after it (members go in reverse order).
struct LeftThread {
  LeftWork counted;
  std::function<void()> work;
};

}  // namespace

bool RunLeft(std::function<void()> work) {
  auto left = std::make_unique<LeftThread>();
  left->work = std::move(work);
  try {
    std::thread([left = std::move(left)]() mutable {
      left->work();
      left.reset();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

struct FileWaits::State {
  std::mutex mutex;
  std::condition_variable changed;  // a job ended, or the cut came
  std::optional<Clock::time_point> cutAt;
  bool bCutShort = false;
  std::chrono::milliseconds bound = kFileWorkBound;
  std::function<void()> onRun;  // SetOnRunForTests
};

void FileWaits::CallOnRun(const std::shared_ptr<State>& state) {
  std::function<void()> onRun;
  {
    std::lock_guard lock(state->mutex);
    onRun = state->onRun;
  }
  if (onRun) onRun();
}

struct FileWaits::Job {
  bool bDone = false;  // under the state's mutex
};

FileWaits::FileWaits() : m_state(std::make_shared<State>()) {}

void FileWaits::Cut() {
  std::lock_guard lock(m_state->mutex);
  if (!m_state->cutAt) m_state->cutAt = Clock::now();
  m_state->changed.notify_all();
}

void FileWaits::Uncut() {
  std::lock_guard lock(m_state->mutex);
  m_state->cutAt.reset();
}

namespace {

FileWaits::Clock::time_point DeadlineUnder(const std::optional<FileWaits::Clock::time_point>& cutAt,
                                           FileWaits::Clock::time_point start, std::chrono::milliseconds bound) {
  const FileWaits::Clock::time_point end = start + bound;
  if (!cutAt) return end;
  return std::min(end, std::max(start, *cutAt) + kFileWaitAtClose);
}

}  // namespace

FileWaits::Clock::time_point FileWaits::Deadline(Clock::time_point start, std::chrono::milliseconds bound) const {
  std::lock_guard lock(m_state->mutex);
  return DeadlineUnder(m_state->cutAt, start, bound);
}

std::chrono::milliseconds FileWaits::Bound() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->bound;
}

void FileWaits::SetBound(std::chrono::milliseconds bound) {
  std::lock_guard lock(m_state->mutex);
  m_state->bound = bound;
}

void FileWaits::SetOnRunForTests(std::function<void()> onRun) {
  std::lock_guard lock(m_state->mutex);
  m_state->onRun = std::move(onRun);
}

bool FileWaits::TakeCutShort() {
  std::lock_guard lock(m_state->mutex);
  return std::exchange(m_state->bCutShort, false);
}

void FileWaits::NoteCutShort() {
  std::lock_guard lock(m_state->mutex);
  m_state->bCutShort = true;
}

bool FileWaits::WaitFor(const std::shared_ptr<Job>& job, Clock::time_point start, bool* pCutShort) const {
  if (pCutShort != nullptr) *pCutShort = false;
  State& s = *m_state;
  std::unique_lock lock(s.mutex);
  const std::chrono::milliseconds bound = s.bound;
  for (;;) {
    if (job->bDone) return true;
    // Taken afresh after each wake: a cut brings it nearer.
    const Clock::time_point deadline = DeadlineUnder(s.cutAt, start, bound);
    if (Clock::now() >= deadline) {
      // A caller that takes the cut answers for what it did; otherwise
      // the failure that follows came of it.
      if (deadline < start + bound) {
        if (pCutShort != nullptr) {
          *pCutShort = true;
        } else {
          s.bCutShort = true;
        }
      }
      return false;
    }
    s.changed.wait_until(lock, deadline);
  }
}

void FileWaits::Ended(const std::shared_ptr<State>& state, const std::shared_ptr<Job>& job) {
  std::lock_guard lock(state->mutex);
  job->bDone = true;
  state->changed.notify_all();
}

bool FileWaits::Run(std::function<void()> work, bool* pCutShort) const {
  CallOnRun(m_state);
  const Clock::time_point start = Clock::now();
  const auto job = std::make_shared<Job>();
  if (!RunLeft([state = m_state, job, work = std::move(work)] {
        work();
        Ended(state, job);
      })) {
    if (pCutShort != nullptr) *pCutShort = false;
    return false;
  }
  return WaitFor(job, start, pCutShort);
}

struct FileQueue::State {
  struct Piece {
    std::function<void()> work;
    std::shared_ptr<FileWaits::State> waits;
    std::shared_ptr<FileWaits::Job> job;
  };
  std::mutex mutex;
  std::deque<Piece> pieces;
  bool bThread = false;  // a thread runs the pieces
};

FileQueue::FileQueue(FileWaits waits) : m_waits(std::move(waits)), m_state(std::make_shared<State>()) {}

bool FileQueue::Run(std::function<void()> work, bool* pCutShort) {
  FileWaits::CallOnRun(m_waits.m_state);
  const FileWaits::Clock::time_point start = FileWaits::Clock::now();
  const auto job = std::make_shared<FileWaits::Job>();
  {
    std::lock_guard lock(m_state->mutex);
    m_state->pieces.push_back({std::move(work), m_waits.m_state, job});
    if (!m_state->bThread) {
      const bool bThread = RunLeft([state = m_state] {
          for (;;) {
            State::Piece piece;
            {
              std::lock_guard lock(state->mutex);
              if (state->pieces.empty()) {
                state->bThread = false;
                return;
              }
              piece = std::move(state->pieces.front());
              state->pieces.pop_front();
            }
            piece.work();
            FileWaits::Ended(piece.waits, piece.job);
          }
        });
      if (!bThread) {
        // No thread for it: it has not run.
        m_state->pieces.pop_back();
        if (pCutShort != nullptr) *pCutShort = false;
        return false;
      }
      m_state->bThread = true;
    }
  }
  return m_waits.WaitFor(job, start, pCutShort);
}

}  // namespace platform
