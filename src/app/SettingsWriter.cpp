#include "app/SettingsWriter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/FileWaits.h"

namespace {

using Clock = std::chrono::steady_clock;

// The same values handed over: the same values, set in this run alike.
bool SameHandOver(const ManagerSettings& a, const ManagerSettings& b) {
  return SameOwnValues(a, b) && a.nSetInThisRun == b.nSetInThisRun;
}

}  // namespace

struct SettingsWriter::State {
  std::mutex mutex;
  // Counts the thread once a close has left it to a call the system
  // holds, until the thread has let go of everything it kept.
  std::optional<platform::LeftWork> left;
  std::condition_variable changed;
  // Waiting to be written.
  std::optional<ManagerSettings> pending;
  std::filesystem::path pendingPath;
  // The values written, waited for or last written or tried, and where.
  std::optional<ManagerSettings> latest;
  std::filesystem::path latestPath;
  bool bRunning = false;
  // What writes that took the name have left to do (platform::
  // ReplaceOptions::afterTaking), each on a thread of its own: the next write
  // does not wait for them, a wait for the writes does (but the close's).
  int nTails = 0;
  // The values of the write under way, and where.
  std::optional<ManagerSettings> writing;
  std::filesystem::path writingPath;
  bool bFailed = false;  // the file does not hold the latest values: tried again at retryAt
  Clock::time_point retryAt;
  // While a wait for the writes (Finish) runs, up to lookAgainUntil, a write
  // that found the file held open for writing or in the middle of a save
  // looks again at once (bLookAgain), not on the writer's clock.
  bool bFinishing = false;
  Clock::time_point lookAgainUntil;
  bool bLookAgain = false;
  // The folder of the file, as the writer's walk of its way opened it
  // (platform::KeptFolder), and the folder's path: each write and reading
  // back reaches the file through it, with no walk of its own while it
  // holds. toKeep: a file whose folder's way is to be walked now.
  platform::FolderHandle folder;
  std::filesystem::path folderOf;
  std::filesystem::path toKeep;
  // What the file was last known to hold, and whether the writer wrote it;
  // and how often it was told (SetKnownText): a write under way as it is
  // told does not change it after (its end may come after the close's wait).
  std::optional<std::string> known;
  bool bKnownIsOwn = false;
  std::uint64_t nKnownTold = 0;
  bool bQuit = false;
  // The hand-overs (Write) counted, so that what a write did is known to be
  // done for the values last handed over. Of the write under way: the last
  // hand-over it answers for whatever it ends with (the one whose values it
  // took, or one that joined it before it looked at the file), and the
  // last it answers for once it takes the name (one that joined it before
  // its check of the file: a hand edit made before it is read again or
  // found by that check). And the last a write answered for as it gave the
  // file its values (its name taken, or the file found to hold them); 0 for
  // none. (A hand-over is of values for one path: the count tells it.)
  std::uint64_t nHandOvers = 0;
  std::uint64_t nWritingHandOver = 0;
  std::uint64_t nJoinedHandOver = 0;
  std::uint64_t nSavedHandOver = 0;
  // The file was given the values last handed over (or found to hold
  // them) by a write that answers for that hand-over.
  bool SavedLatest() const { return nSavedHandOver != 0 && nSavedHandOver == nHandOvers; }
  void Saved(std::uint64_t nHandOver) {
    nSavedHandOver = nHandOver;
    changed.notify_all();
  }
  // Of the write under way: stopped by Finish, and whether it gave the file
  // its values.
  platform::ReplaceGate gate;
  platform::ReplaceOptions options;
  std::chrono::milliseconds takingWait = kSettingsTakingWait;
  std::function<void()> onStop;
  std::function<void()> onReadBack;
  std::chrono::milliseconds readBackPerMiB = kSettingsReadBackWaitPerMiB;
  // The call before each write, made under its own lock, which setting it
  // takes: once set anew, the one before is neither called nor running.
  std::mutex writeHookMutex;
  std::function<void()> onWrite;

  // onDone is called under its own lock, which Close takes to end the calls.
  std::mutex doneMutex;
  std::function<void(const Outcome&)> onDone;
  std::thread thread;
};

SettingsWriter::SettingsWriter(std::function<void(const Outcome&)> onDone) : m_state(std::make_shared<State>()) {
  m_state->onDone = std::move(onDone);
  m_state->thread = std::thread(
      [](std::shared_ptr<State> state) {
        Run(state);
        std::optional<platform::LeftWork> left;
        {
          std::lock_guard lock(state->mutex);
          if (state->left) left.emplace(std::move(*state->left));
          state->left.reset();
        }
        state.reset();  // the state goes here where this thread held it last
      },
      m_state);
}

SettingsWriter::~SettingsWriter() { Close(kSettingsCloseWait); }

void SettingsWriter::Run(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::unique_lock lock(s.mutex);
  for (;;) {
    if (s.bQuit) return;
    if (!s.toKeep.empty()) {
      // Under way as a write is: a wait for the writes waits for it, and a
      // close does not join a thread the share holds in it.
      const std::filesystem::path file = std::exchange(s.toKeep, {});
      s.bRunning = true;
      lock.unlock();
      platform::FolderHandle folder = platform::KeptFolder(file);
      lock.lock();
      if (!folder.empty()) {
        s.folder = std::move(folder);
        s.folderOf = file.parent_path();
      }
      s.bRunning = false;
      s.changed.notify_all();
      continue;
    }
    if (!s.pending && !(s.bFailed && Clock::now() >= s.retryAt)) {
      if (s.bFailed) {
        s.changed.wait_until(lock, s.retryAt);
      } else {
        s.changed.wait(lock);
      }
      continue;
    }
    const bool bRetry = !s.pending;
    ManagerSettings values = bRetry ? *s.latest : std::move(*s.pending);
    const std::filesystem::path path = bRetry ? s.latestPath : s.pendingPath;
    s.pending.reset();
    s.bRunning = true;
    s.writing = values;
    s.writingPath = path;
    s.nWritingHandOver = s.nJoinedHandOver = s.nHandOvers;
    s.gate.Reset();
    s.bLookAgain = false;
    platform::ReplaceOptions options = s.options;
    // From the moment the write gives the file its values, what it has
    // left to do (the folder's flush, the removal of the file that lost
    // the name) is work the close no longer waits for: counted as such
    // before that moment is told, so that the process's end gives it what
    // is left of the close's time (on a local disk, all it needs) and no
    // close cuts a flush the disk would answer.
    std::optional<platform::LeftWork> left;
    // The moment the write gives the file its values is told at once: a
    // close waits for that, not for the write's end (on a slow share, the
    // folder's flush and the old file's removal after it are calls of
    // their own).
    options.onStep = [&s, &left, onStep = std::move(options.onStep)](platform::ReplaceStep step) {
      if (step == platform::ReplaceStep::kCommitted) {
        left.emplace();
        std::lock_guard lock(s.mutex);
        s.Saved(std::max(s.nWritingHandOver, s.nJoinedHandOver));
      }
      if (onStep) onStep(step);
    };
    options.afterTaking = [state](std::function<void()> rest) {
      {
        std::lock_guard lock(state->mutex);
        ++state->nTails;
      }
      const auto done = [state] {
        std::lock_guard lock(state->mutex);
        --state->nTails;
        state->changed.notify_all();
      };
      if (!platform::RunLeft([rest, done] {
            rest();
            done();
          })) {
        rest();  // no thread to be had: done here
        done();
      }
    };
    options.known = s.known;
    options.bKnownIsOwn = s.bKnownIsOwn;
    const std::uint64_t nKnownTold = s.nKnownTold;
    std::optional<std::string> held;
    options.pHeld = &held;
    options.pGate = &s.gate;
    platform::FolderHandle folder = s.folderOf == path.parent_path() ? s.folder : platform::FolderHandle();
    lock.unlock();
    // The folder's way is walked here, once, and kept for the writes after
    // while it is still the folder at the file's path (each write looks);
    // one that no longer is (removed, made again, renamed aside) is not
    // written into: that write walks the way itself (making the folders),
    // and the next one walks it here again.
    if (folder.empty()) folder = platform::KeptFolder(path);
    options.folder = folder;
    bool bFolderLost = false;
    options.pFolderLost = &bFolderLost;

    {
      std::lock_guard hook(s.writeHookMutex);
      if (s.onWrite) s.onWrite();
    }
    // Values handed over for the same file while this write waited (for
    // the file to settle, say, while another program kept changing it) are
    // the ones it writes, taken as it makes the file's content: the last
    // choice wins, never one the user had already replaced. The write then
    // answers for that hand-over.
    const auto newer = [&s, &values, &path]() -> std::optional<ManagerSettings> {
      std::lock_guard lock(s.mutex);
      if (!s.pending || s.pendingPath != path || s.bQuit) return std::nullopt;
      values = std::move(*s.pending);
      s.pending.reset();
      s.writing = values;
      s.nWritingHandOver = s.nJoinedHandOver = s.nHandOvers;
      return values;
    };
    Outcome outcome;
    platform::ReplaceResult result = platform::ReplaceResult::kRefused;
    outcome.bSaved = UpdateSettingsFile(path, values, &outcome.settings, options, &result, newer);
    left.reset();  // what it left runs on (counted) or is done

    lock.lock();
    s.writing.reset();
    if (outcome.bSaved && result != platform::ReplaceResult::kReplaced) s.Saved(s.nWritingHandOver);
    // A close's hand-over that joined this write while its look could
    // still keep the file as it is, which it did: a hand edit made after
    // that look is put back by a write of its own.
    if (result == platform::ReplaceResult::kKept && s.nJoinedHandOver > s.nWritingHandOver && !s.pending) {
      s.pending = values;
      s.pendingPath = path;
    }
    if (bFolderLost) {
      s.folder = {};
      s.folderOf.clear();
    } else if (!folder.empty()) {
      s.folder = std::move(folder);
      s.folderOf = path.parent_path();
    }
    // Not the latest values (those handed over meanwhile were dropped by a
    // Finish): they are still to be written.
    s.bFailed = !outcome.bSaved || (!s.pending && (s.latestPath != path || !SameHandOver(*s.latest, values)));
    // A wait for the writes uses its whole bound: a file another program
    // held open or was saving is looked at again at once, until it is let go.
    s.bLookAgain = s.bFailed && !outcome.bSaved && result == platform::ReplaceResult::kBusy && s.bFinishing &&
                   Clock::now() < s.lookAgainUntil;
    s.retryAt = s.bLookAgain ? Clock::now() : Clock::now() + kSettingsRetry;
    // A file kept missing leaves what was known of it (it was read or
    // written in this run all the same).
    if (outcome.bSaved && held && s.nKnownTold == nKnownTold) {
      s.known = std::move(*held);
      s.bKnownIsOwn = result == platform::ReplaceResult::kReplaced;
    }
    lock.unlock();
    {
      std::lock_guard done(s.doneMutex);
      if (s.onDone) s.onDone(outcome);
    }
    // Ended once told: who waits for it (Finish) finds the window told.
    lock.lock();
    s.bRunning = false;
    s.changed.notify_all();
  }
}

void SettingsWriter::KeepFolderOf(const std::filesystem::path& path) {
  if (path.empty() || !path.has_parent_path()) return;
  std::lock_guard lock(m_state->mutex);
  if (m_state->folderOf == path.parent_path()) return;
  m_state->toKeep = path;
  m_state->changed.notify_all();
}

void SettingsWriter::SetKnownText(std::optional<std::string> text) {
  std::lock_guard lock(m_state->mutex);
  m_state->known = std::move(text);
  m_state->bKnownIsOwn = false;
  ++m_state->nKnownTold;
}

void SettingsWriter::Write(const std::filesystem::path& path, const ManagerSettings& own, bool bAgain) {
  State& s = *m_state;
  std::lock_guard lock(s.mutex);
  if (s.bQuit) return;
  // Values the writer has already: the write under way or waiting, or the
  // last one, done or to be tried again on the writer's clock; and, before
  // any, values none of which was set in this run, which the file holds
  // as the program read it. Compared with what was handed over, not with
  // what a write ended with: a value changed back while the write of the
  // change waits is written back after it.
  if (!bAgain && s.latest && s.latestPath == path && SameHandOver(*s.latest, own)) return;
  // Asked for again (the close) while the write of these very values runs
  // that has yet to check the file before it takes the name: that write
  // goes by what the file holds now, a hand edit made before this call
  // included (read by its look, or found by its check and read again), and
  // is the one waited for; a second one after it would only read the file
  // again. Only where its look keeps the file as it is, with no check
  // after it, is a write of the close's own to follow (a look that began
  // before this call may have read the file before the edit).
  if (bAgain && s.writing && !s.pending && s.writingPath == path && SameHandOver(*s.writing, own) &&
      !s.gate.Checking()) {
    ++s.nHandOvers;
    if (s.gate.LooksAfter()) {
      s.nWritingHandOver = s.nHandOvers;
    } else {
      s.nJoinedHandOver = s.nHandOvers;
    }
    return;
  }
  if (!bAgain && !s.latest && (own.nSetInThisRun & kEveryOwnValue) == 0) return;
  ++s.nHandOvers;
  s.pending = own;
  s.pendingPath = path;
  s.latest = own;
  s.latestPath = path;
  s.changed.notify_all();
}

bool SettingsWriter::Finish(std::chrono::milliseconds time) { return Wait(time, std::nullopt); }

bool SettingsWriter::Wait(std::chrono::milliseconds time, std::optional<Clock::time_point> closeEnd) {
  State& s = *m_state;
  const Clock::time_point end = Clock::now() + time;
  const std::chrono::milliseconds stop = std::min(kSettingsStopWait, time);
  // The close's wait ends as soon as a write has given the file the values
  // it handed over: what that write does after (on a slow share, the
  // folder's flush and the removal of the file that lost the name, calls
  // of their own) is not waited for.
  const bool bClose = closeEnd.has_value();
  const auto saved = [&s, bClose] { return bClose && s.SavedLatest(); };
  std::unique_lock lock(s.mutex);
  s.bFinishing = true;
  s.lookAgainUntil = end - stop;
  const bool bEnded = s.changed.wait_until(lock, end - stop, [&] {
    return (!s.pending && !s.bRunning && !s.bLookAgain && (bClose || s.nTails == 0)) || saved();
  });
  s.bFinishing = false;
  s.bLookAgain = false;
  if (bEnded) return !s.bRunning && s.nTails == 0;
  // Only what writes that took the name left to do is under way (the file
  // has its values): waited for up to the end.
  if (!s.pending && !s.bRunning && !s.bLookAgain) {
    return s.changed.wait_until(lock, end, [&] { return s.nTails == 0; });
  }
  // Not written: tried again on the writer's clock, should the program go
  // on.
  s.pending.reset();
  s.bFailed = true;
  s.retryAt = Clock::now() + kSettingsRetry;
  if (!s.bRunning) return false;
  s.gate.Stop();
  if (const std::function<void()> onStop = s.onStop) {
    lock.unlock();
    onStop();
    lock.lock();
  }
  if (s.changed.wait_until(lock, end, [&] { return !s.bRunning || saved(); })) return false;
  // Held in a call (a flush the disk does not finish): from now on it never
  // gives the file its values, so that whether it did is known for certain.
  // A close waits for a name being taken up to its own bound: on a slow
  // share, the rename is calls of its own.
  const Clock::time_point takingEnd = closeEnd ? std::max(*closeEnd, end) : Clock::now() + s.takingWait;
  lock.unlock();
  s.gate.Close(takingEnd);
  return false;
}

bool SettingsWriter::Idle() const {
  std::lock_guard lock(m_state->mutex);
  return !m_state->pending && !m_state->bRunning && m_state->nTails == 0;
}

namespace {

// How long the reading back of a file nSize bytes long is waited for, in
// all, perMiB for each MiB of it: what is read of it is bounded as any
// read of the file is.
Clock::duration ReadBackWait(std::uintmax_t nSize, std::chrono::milliseconds perMiB) {
  constexpr std::uintmax_t kMiB = 1024 * 1024;
  const std::uintmax_t nRead = std::min<std::uintmax_t>(nSize, kMaxSettingsFileSize + 1);
  const std::chrono::duration<double, std::milli> each = perMiB;
  return kSettingsReadBackWait + std::chrono::duration_cast<Clock::duration>(each * double(nRead) / double(kMiB));
}

// Whether the file at path holds own's values, read on a thread of its own:
// a file system that does not answer is waited for only up to its bound,
// and not past the deadline, and a file not read by then is kNotRead.
// onReadBack: the tests' call on that thread, once the file's length is
// known.
SettingsWriter::Verdict ReadBack(const std::filesystem::path& path, const platform::FolderHandle& folder,
                                 const ManagerSettings& own, std::chrono::milliseconds perMiB,
                                 const std::function<void()>& onReadBack, Clock::time_point deadline) {
  struct Answer {
    std::mutex mutex;
    std::condition_variable told;
    std::optional<std::uintmax_t> nSize;
    std::optional<bool> bHolds;
  };
  const auto answer = std::make_shared<Answer>();
  const Clock::time_point start = Clock::now();
  // Left running where the share holds it: the process's end knows of it.
  const bool bThread = platform::RunLeft([answer, path, folder, own, onReadBack] {
      const bool bHolds = SettingsFileHolds(
          path, own,
          [&](std::uintmax_t nSize) {
            {
              std::lock_guard lock(answer->mutex);
              answer->nSize = nSize;
              answer->told.notify_all();
            }
            if (onReadBack) onReadBack();
          },
          folder);
      std::lock_guard lock(answer->mutex);
      answer->bHolds = bHolds;
      answer->told.notify_all();
    });
  if (!bThread) return SettingsWriter::Verdict::kNotRead;  // no thread to read it on
  std::unique_lock lock(answer->mutex);
  // Opened (its length known) within the first bound, then read within the
  // bound of its length; neither past the deadline.
  answer->told.wait_until(lock, std::min(start + ReadBackWait(0, perMiB), deadline),
                          [&] { return answer->bHolds.has_value() || answer->nSize.has_value(); });
  if (!answer->bHolds && answer->nSize) {
    answer->told.wait_until(lock, std::min(start + ReadBackWait(*answer->nSize, perMiB), deadline),
                            [&] { return answer->bHolds.has_value(); });
  }
  if (!answer->bHolds) return SettingsWriter::Verdict::kNotRead;
  return *answer->bHolds ? SettingsWriter::Verdict::kHolds : SettingsWriter::Verdict::kLacks;
}

}  // namespace

SettingsWriter::Verdict SettingsWriter::Judge(Clock::time_point deadline) const {
  std::filesystem::path path;
  platform::FolderHandle folder;
  ManagerSettings values;
  std::function<void()> onReadBack;
  std::chrono::milliseconds perMiB{};
  {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->latest) return m_state->bFailed ? Verdict::kLacks : Verdict::kHolds;
    // Nothing set in this run: no value of the program's that the file
    // could lack, whatever it holds (nor a file to wait for). Without a
    // data folder no file holds anything.
    if ((m_state->latest->nSetInThisRun & kEveryOwnValue) == 0 && !m_state->latestPath.empty()) {
      return Verdict::kHolds;
    }
    // A write the system holds in the middle of taking the name (past
    // Finish's wait for it: a rename on a slow share, say) may still give
    // the file its values, or not: not known, and not said to have failed;
    // one that puts back what the file held does not give it them.
    if (m_state->bRunning && m_state->gate.Taking()) {
      return m_state->gate.PuttingBack() ? Verdict::kLacks : Verdict::kNotRead;
    }
    path = m_state->latestPath;
    if (m_state->folderOf == path.parent_path()) folder = m_state->folder;
    values = *m_state->latest;
    onReadBack = m_state->onReadBack;
    perMiB = m_state->readBackPerMiB;
  }
  // No time left to read it in: not read at all.
  if (Clock::now() >= deadline) return Verdict::kNotRead;
  return ReadBack(path, folder, values, perMiB, onReadBack, deadline);
}

SettingsWriter::Verdict SettingsWriter::FinishAndJudge(std::chrono::milliseconds wait,
                                                       std::chrono::milliseconds bound) {
  const Clock::time_point end = Clock::now() + bound;
  Wait(std::min(wait, bound), end);
  // A write that answers for the close's hand-over has given the file its
  // values: the close's verdict is that write's own event, not a reading of
  // the file after it (on a slow share, many calls). A write that has just
  // taken the name tells it at once, with no call in between.
  {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (s.bRunning && s.gate.Taken() && std::max(s.nWritingHandOver, s.nJoinedHandOver) == s.nHandOvers) {
      s.changed.wait_until(lock, std::min(end, Clock::now() + s.takingWait),
                           [&s] { return s.SavedLatest() || !s.bRunning; });
    }
    if (s.SavedLatest()) return Verdict::kHolds;
  }
  return Judge(end);
}

void SettingsWriter::Close(std::chrono::milliseconds time) {
  State& s = *m_state;
  if (!s.thread.joinable()) return;
  Finish(time);
  {
    std::lock_guard done(s.doneMutex);
    s.onDone = nullptr;
  }
  bool bRunning = false;
  {
    std::lock_guard lock(s.mutex);
    s.bQuit = true;
    bRunning = s.bRunning;
    if (bRunning) s.left.emplace();
    s.changed.notify_all();
  }
  if (bRunning) s.gate.Close(Clock::now());
  // A write the system holds in a call (a file system that does not
  // answer) is not waited for: its thread keeps what it uses.
  if (bRunning) {
    s.thread.detach();
  } else {
    s.thread.join();
  }
}

void SettingsWriter::SetReplaceOptionsForTests(const platform::ReplaceOptions& options) {
  std::lock_guard lock(m_state->mutex);
  m_state->options = options;
}

void SettingsWriter::SetOnWriteForTests(std::function<void()> onWrite) {
  std::lock_guard hook(m_state->writeHookMutex);
  m_state->onWrite = std::move(onWrite);
}

void SettingsWriter::SetOnStopForTests(std::function<void()> onStop) {
  std::lock_guard lock(m_state->mutex);
  m_state->onStop = std::move(onStop);
}

const platform::ReplaceGate& SettingsWriter::GateForTests() const { return m_state->gate; }

void SettingsWriter::SetTakingWaitForTests(std::chrono::milliseconds time) {
  std::lock_guard lock(m_state->mutex);
  m_state->takingWait = time;
}

void SettingsWriter::SetOnReadBackForTests(std::function<void()> onReadBack) {
  std::lock_guard lock(m_state->mutex);
  m_state->onReadBack = std::move(onReadBack);
}

void SettingsWriter::SetReadBackWaitPerMiBForTests(std::chrono::milliseconds time) {
  std::lock_guard lock(m_state->mutex);
  m_state->readBackPerMiB = time;
}
