#pragma once
// One running program per user. The first start holds a lock file in the
// user's runtime folder and listens on a socket beside it, and holds a lock
// on the data folder as well; a later start finds a lock taken, knocks on
// the socket (the first one then brings its window to the front and
// answers) and ends, so that two programs never talk to one device at the
// same time and never touch each other's files.
//
// The runtime folder depends on the environment a start is given
// ($XDG_RUNTIME_DIR), the data folder is the same for every start of the
// user's: the lock there keeps out a start from another environment too (a
// login shell of `su`, `env -i`), which then finds the socket through the
// runtime folder the first one named in the data folder. The data folder's
// lock is a file there that only the user may open
// ("OrvalisDeviceManager.lock", the user's, readable and writable by the
// user alone, opened through the folder's handle without following a
// link), so that no other user can hold it, whoever may read the folder:
// another user can neither keep the program from starting nor make it
// believe that another start runs. A file of the user's at that name that
// the program did not make is only locked, its mode never changed. Where
// anything else stands at that name (a link, a FIFO, a folder, another
// user's file, one with a second name where others may add files), or the
// file cannot be made (a read-only data folder), the data folder holds no
// lock and the runtime folder's alone guards. The runtime folder is named in a file
// beside it that later starts only read ("OrvalisDeviceManager.running",
// one line: the folder's absolute path as the system names it), and a line
// in any other form names no folder. Where that file names no folder a
// knock reaches (the holder could not write it: a read-only data folder,
// one of another user's, a folder at its name; or a killed program's line
// is left there), a later start knocks in its own runtime folder, where a
// start from the holder's own environment finds it. A start that defers to
// a running program writes nothing.
//
// The locks are the system's file locks: they go with the process that held
// them, so a lock left by a program that crashed is simply taken over, and
// so is the socket file it left.
//
// The socket is named through an open handle of its folder, so that a
// runtime folder of any length holds it (a socket's own address has room for
// 107 bytes; where /proc is not mounted, it is named by the folder's path,
// which must then fit), and a knock goes only to a folder checked to be the
// user's private one.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/FolderHandle.h"

namespace platform {

// The folder of the lock, always absolute and private (this user's, and no
// one else may write to it): $XDG_RUNTIME_DIR when it names such a folder;
// else "OrvalisDeviceManager-<uid>" in the temporary folder ($TMPDIR, or
// /tmp), created private when missing; else, when the temporary folder is
// missing or the folder there is not private (another user made it first),
// "OrvalisDeviceManager/run" in the user's cache folder ($XDG_CACHE_HOME, or
// ~/.cache), created private when missing. Empty when none can be had.
std::filesystem::path RuntimeFolder();

// Whether line is a runtime folder as the data folder names it: "/", the
// folder's path without "//", "." or ".." and without a final "/", and one
// line feed that ends it.
bool IsHolderFolderLine(std::string_view line);

class InstanceLock {
 public:
  // folder: where the runtime lock and the socket live (the runtime folder);
  // dataFolder: the data folder, whose lock keeps out a start from any
  // environment (empty: none, only the runtime folder guards).
  explicit InstanceLock(std::filesystem::path folder = RuntimeFolder(), std::filesystem::path dataFolder = {});
  // dataFolder as the walk of its way opened it (platform/DataFolder.h):
  // its lock file and the name of the runtime folder are reached through
  // that handle, never by its path again.
  InstanceLock(std::filesystem::path folder, FolderHandle dataFolder);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum class Result {
    First,        // this process holds every lock that can be had here
    Running,      // another start of the program holds one of them
    Unavailable,  // neither folder can be locked (the data folder's lock file cannot be had, the
                  // runtime folder is missing or not private)
  };
  // Takes the locks when they are free and then listens for later starts.
  // Running leaves this process holding nothing.
  Result Acquire();

  // This process holds the data folder's lock: it is the only program that
  // uses the files there. (Without it, the lock file of a data folder that
  // was given could not be had: a start from another environment is not
  // kept out by it.)
  bool HoldsDataFolder() const { return m_nDataLockFd >= 0; }
  // This process holds the data folder and named its runtime folder there:
  // a later start from another environment can bring its window to the
  // front.
  bool NamedInDataFolder() const { return m_bHolderWritten; }

  // The first start: the socket to watch (readable when a later start
  // knocks), -1 when there is none.
  int ListenFd() const { return m_nListenFd; }
  // Takes the knocks that have arrived; true when there was one. Each one
  // waits for AnswerKnocks.
  bool TakeKnocks();
  // Tells the starts whose knocks were taken that the window is in front;
  // they end with success.
  void AnswerKnocks();

  // A later start: asks the running one to show its window and waits for its
  // answer, up to nWaitMs in all (it may be starting itself, or be stopped).
  // False when no program answered in that time.
  bool KnockOnRunning(int nWaitMs = 2000);

  // Lets go of every lock and file this process holds, as its destruction
  // does, on a thread of its own, waiting for it until deadline: the data
  // folder may lie on a network share that is slow or does not answer, and
  // the program's end does not wait for it. True
  // when all was let go by then; otherwise the thread lets go of the rest
  // once the share answers, and where the process ends first the system
  // lets go of the locks with it (a line it could not remove from the data
  // folder is one a later start does not trust). Holds nothing afterwards.
  bool ReleaseBy(std::chrono::steady_clock::time_point deadline);

  // At the program's close, while it still holds its locks: the line that
  // names its runtime folder in the data folder is removed now, on a thread
  // of its own, rather than at its end (ReleaseBy, which then waits for
  // that removal before it lets go of the data folder's lock): on a slow
  // share that removal is calls of its own, which the process's end then
  // does not wait for. A later start meanwhile is still kept out by the
  // lock. Nothing where no line was written, or no thread can be had.
  void RemoveHolderLineSoon();

 private:
  // The removal of the holder's line under way (RemoveHolderLineSoon).
  struct LineRemoval {
    std::mutex mutex;
    std::condition_variable done;
    bool bDone = false;
  };
  // What this process holds, taken out of it (it then holds nothing).
  struct Held {
    std::vector<int> knocks;
    int nListenFd = -1;
    int nFolderFd = -1;
    int nLockFd = -1;
    int nDataFolderFd = -1;
    int nDataLockFd = -1;
    bool bHolderWritten = false;
    std::shared_ptr<LineRemoval> lineRemoval;
  };
  Held TakeHeld();
  static void LetGo(Held& held);
  void Release();
  bool KnockOnce(std::chrono::steady_clock::time_point deadline) const;
  // A socket connected to the program that holds the data folder, else to
  // the one in the runtime folder; -1 when neither can be reached.
  int ConnectToRunning() const;
  std::filesystem::path HolderFolder() const;

  std::filesystem::path m_folder;
  FolderHandle m_dataFolder;
  int m_nFolderFd = -1;  // the runtime folder, once it was found private
  int m_nLockFd = -1;
  int m_nDataFolderFd = -1;     // the data folder, while its lock is held
  int m_nDataLockFd = -1;       // the data folder's lock file, locked
  bool m_bHolderWritten = false;  // this process named its runtime folder in the data folder
  std::shared_ptr<LineRemoval> m_lineRemoval;
  int m_nListenFd = -1;
  std::vector<int> m_knocks;  // taken, not yet answered
  // Where a knock goes first: the socket of the program that holds the
  // data folder's lock, else the one in the runtime folder.
  bool m_bKnockViaDataFolder = false;
};

}  // namespace platform
