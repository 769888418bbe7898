#pragma once
// A fresh, empty data folder for one test; the program's data folder points
// at it while the object lives, and it is removed afterwards.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

class TempDataFolder {
 public:
  TempDataFolder();
  ~TempDataFolder();
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

  // The "IMG" folder (exists).
  const std::filesystem::path& Path() const { return m_img; }
  // A file in it.
  std::filesystem::path File(const std::string& name) const { return m_img / name; }
  // The "IMG" folder becomes another user's, who may reach it: a test run
  // as root then checks what that user may do (as a child process that
  // takes the user's id). False when the folder cannot be given away.
  bool GiveToUser(uid_t uid, gid_t gid) const;

 private:
  std::filesystem::path m_root;
  std::filesystem::path m_img;
};

// Runs check as the user (uid, gid) in a child process when this process is
// root, whom permissions do not bind; in this process otherwise. What check
// returns (0..255; 255 when the child could not take the user's ids or
// ended otherwise). The child must not use the test's assertions.
int AsUser(uid_t uid, gid_t gid, const std::function<int()>& check);

// Runs run in a child process whose effective user is (uid, gid) and whose
// real user stays root, so that a hook in it may act as root meanwhile
// (AsRoot); only for a test run as root. What run returns (0..255; 255
// when the child could not take the ids).
int AsUserKeepingRoot(uid_t uid, gid_t gid, const std::function<int()>& run);

// In such a child: action done as root, then the user's again.
void AsRoot(const std::function<void()>& action);

// Another user (uid, gid), in a child process of its own, holding what hold
// takes (locks, open files) until this object goes; only for a test run as
// root. hold runs there, with no test assertions, and returns how many of
// its things it could take (Held(); -1 when the child could not take the
// ids or tell).
class HeldByAnotherUser {
 public:
  HeldByAnotherUser(uid_t uid, gid_t gid, const std::function<int()>& hold);
  ~HeldByAnotherUser();
  HeldByAnotherUser(const HeldByAnotherUser&) = delete;
  HeldByAnotherUser& operator=(const HeldByAnotherUser&) = delete;
  int Held() const { return m_nHeld; }

 private:
  pid_t m_child = -1;
  int m_nDone = -1;  // closed: the child lets go and ends
  int m_nHeld = -1;
};

// Whole content of a file ("" when missing).
std::string ReadFile(const std::filesystem::path& path);
// Writes content to a file, replacing it.
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace testsupport
