#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <random>
#include <string>
#include <system_error>

#include "platform/DataFolder.h"
#include "platform/FileReads.h"
#include "platform/FolderHandle.h"

namespace platform {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kSuffixLength = 6;
constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool IsSuffixLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Six letters or digits, different from call to call and from process to
// process.
std::string RandomSuffix() {
  static std::atomic<unsigned> s_nSerial{0};
  thread_local std::minstd_rand generator(static_cast<unsigned>(
      std::random_device{}() ^ static_cast<unsigned>(::getpid()) ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ s_nSerial++));
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kSuffixLetters - 2);
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) suffix += kSuffixLetters[pick(generator)];
  return suffix;
}

// ".<file name>.tmp-": the temporary files of target begin with it.
std::string TemporaryPrefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + std::string(kTemporaryMark);
}

// A temporary file's name that begins with prefix (TemporaryPrefix).
bool HasTemporaryPrefix(std::string_view name, const std::string& prefix) {
  return name.size() == prefix.size() + kSuffixLength && name.starts_with(prefix);
}

}  // namespace

std::string TemporaryFileName(std::string_view target) {
  return "." + std::string(target) + std::string(kTemporaryMark) + RandomSuffix();
}

void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int CreateTemporaryFile(const std::filesystem::path& target, std::filesystem::path* pPath, mode_t mode) {
  if (target.empty() || !target.has_filename()) return -1;
  const std::filesystem::path folder = target.parent_path();
  const std::string base = TemporaryPrefix(target);
  for (int nTry = 0; nTry < 100; ++nTry) {
    const std::filesystem::path path = folder / (base + RandomSuffix());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      if (pPath != nullptr) *pPath = path;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

bool IsTemporaryFileName(std::string_view name) {
  // "." + at least one character of the file's name + ".tmp-" + suffix.
  if (name.size() < 2 + kTemporaryMark.size() + kSuffixLength || name[0] != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kSuffixLength);
  for (char c : suffix) {
    if (!IsSuffixLetter(c)) return false;
  }
  return name.substr(name.size() - kSuffixLength - kTemporaryMark.size(), kTemporaryMark.size()) == kTemporaryMark;
}

bool IsTemporaryFileOf(std::string_view name, const std::filesystem::path& target) {
  return target.has_filename() && IsTemporaryFileName(name) && HasTemporaryPrefix(name, TemporaryPrefix(target));
}

namespace {

// The folder at path: the data folder and its update folder through the
// walk of their way, any other as it stands.
FolderHandle FolderAt(const std::filesystem::path& folder) {
  FileAt at;
  switch (ReachFile(folder / ".", false, &at)) {
    case FilePlace::kData: return at.folder;
    case FilePlace::kRefused:
    case FilePlace::kOthers: return {};
    case FilePlace::kElsewhere: break;
  }
  return OpenChosenFolder(folder);
}

}  // namespace

int RemoveTemporaryFilesOf(const std::filesystem::path& target) {
  if (target.empty() || !target.has_filename()) return 0;
  return RemoveTemporaryFilesAt(FolderAt(target.parent_path()), target.filename().string());
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content, Flush flush) {
  // In the data folder: through the walk of its folder's way.
  FileAt at;
  switch (ReachFile(file, false, &at)) {
    case FilePlace::kData:
      return WriteFileAtomicallyAt(at.folder, at.name, content, flush);
    case FilePlace::kRefused:
    case FilePlace::kOthers:
      return false;
    case FilePlace::kElsewhere:
      break;
  }
  std::filesystem::path temp;
  const int fd = CreateTemporaryFile(file, &temp);
  if (fd < 0) return false;
  bool ok = WriteAllBytes(fd, content) && (flush == Flush::kNone || ::fsync(fd) == 0);
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  if (flush == Flush::kToDisk) SyncFolder(file.parent_path());
  return true;
}

bool RemoveFile(const std::filesystem::path& file) {
  FileAt at;
  switch (ReachFile(file, false, &at)) {
    case FilePlace::kData:
      return RemoveOwnFileAt(at.folder, at.name);
    case FilePlace::kRefused:
    case FilePlace::kOthers:
      return false;
    case FilePlace::kElsewhere:
      break;
  }
  return ::unlink(file.c_str()) == 0;
}

bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, Flush flush) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: look first.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec)) || ec) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
  }
  if (flush == Flush::kToDisk) SyncFolder(to.parent_path());
  return true;
}

void ForgetCachedContent(const std::filesystem::path& file) {
  const int fd = OpenPlainFile(file);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

}  // namespace platform
