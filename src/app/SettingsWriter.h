#pragma once
// The program's writes of its settings file (UpdateSettingsFile) on a
// thread of the writer's own, so that the window never waits on the file:
// the window hands its values over and is told how each write ended. One
// write at a time; values handed over while one runs wait for it, and the
// latest of them win. A write that cannot be done now (another program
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
// it), in all: longer than a write takes that waits for another program's
// save to end (platform/EditedFile.h), short enough for a logout, and
// short enough that the process has ended within three seconds of the
// close (the rest of the close and the exit take well under 0.2 s). A
// write still under way then is stopped, leaving the file as it is.
constexpr std::chrono::milliseconds kSettingsCloseWait{2800};
// The part of a wait for the writes (Finish) left for a write that is
// stopped to end: it ends at its next wait, unless the system holds it in a
// call.
constexpr std::chrono::milliseconds kSettingsStopWait{250};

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
  // otherwise takes it once it has settled.
  void SetKnownText(std::optional<std::string> text);

  // Hands over the program's values for the file at path. Values that are
  // those the writer already writes, waits to write or last wrote or tried
  // are not written again, unless bAgain (a close puts back a hand edit of
  // one of them).
  void Write(const std::filesystem::path& path, const ManagerSettings& own, bool bAgain = false);

  // Waits until no write waits or runs, at most time in all: a write still
  // under way a moment before (kSettingsStopWait) is stopped, and one
  // waiting dropped. True when every write ended by itself.
  bool Finish(std::chrono::milliseconds time);

  // No write waits or runs.
  bool Idle() const;

  // The last write could not be done (or was stopped): the file does not
  // hold the values last handed over.
  bool Failing() const;

  // Finish(time); then no more writes, nor calls of onDone. A write the
  // system holds in a call is not waited for past time.
  void Close(std::chrono::milliseconds time);

  // Test seams: the options every write is given (as on a file system
  // without leases or exchange, say), and a call on the writer's thread
  // before each write.
  void SetReplaceOptionsForTests(const platform::ReplaceOptions& options);
  void SetOnWriteForTests(std::function<void()> onWrite);

 private:
  struct State;
  static void Run(const std::shared_ptr<State>& state);
  std::shared_ptr<State> m_state;
};
