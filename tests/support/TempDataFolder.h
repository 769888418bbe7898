#pragma once
// A fresh, empty data folder for one test; the program's data folder points
// at it while the object lives, and it is removed afterwards.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/FolderHandle.h"

namespace testsupport {

// How much later the start's clean-up reads the file system's clock (its
// clockAhead) for the files a test made just now to be of a leftover's age
// (platform::kLeftoverAge) and more.
constexpr std::chrono::milliseconds kLongAgo = platform::kLeftoverAge + std::chrono::minutes(1);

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
  // as root then checks what that user may do (in an act of that user's:
  // support/Acts.h). False when the folder cannot be given away.
  bool GiveToUser(uid_t uid, gid_t gid) const;

 private:
  std::filesystem::path m_root;
  std::filesystem::path m_img;
};

// A fresh, empty folder of the test's where TempDataFolder makes its
// folders (the caller removes it); the data folder is not pointed at it.
std::filesystem::path NewTestFolder();

// The name the program's writers give a temporary file of target
// (platform/AtomicFile.h) whose random part is random (four letters or
// digits): the same in every process, for a test and its acts alike.
std::string TemporaryNameOf(const std::string& target, const std::string& random = "q7Rt");

// Acting as another user: support/Acts.h.

// Whole content of a file ("" when missing).
std::string ReadFile(const std::filesystem::path& path);
// Writes content to a file, replacing it.
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace testsupport
