#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "platform/DataFolder.h"
#include "platform/FileReads.h"
#include "platform/FolderHandle.h"

namespace platform {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
// The suffix: kRandomLength letters or digits drawn at random, then two
// made from them and the name of the file written (NameCheck), so that a
// name the program made is told from one a person or another program gave
// in that form (".notes.txt.tmp-backup").
constexpr std::size_t kSuffixLength = 6;
constexpr std::size_t kRandomLength = 4;
constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::uint32_t kLetterCount = sizeof kSuffixLetters - 1;

bool IsSuffixLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The random part of a suffix, different from call to call and from
// process to process.
std::string RandomPart() {
  static std::atomic<unsigned> s_nSerial{0};
  thread_local std::minstd_rand generator(static_cast<unsigned>(
      std::random_device{}() ^ static_cast<unsigned>(::getpid()) ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ s_nSerial++));
  std::uniform_int_distribution<std::size_t> pick(0, kLetterCount - 1);
  std::string part;
  for (std::size_t i = 0; i < kRandomLength; ++i) part += kSuffixLetters[pick(generator)];
  return part;
}

// The two letters that end the suffix of a temporary file of target whose
// random part is random (an FNV-1a hash of both).
std::string NameCheck(std::string_view target, std::string_view random) {
  std::uint32_t hash = 2166136261u;
  const auto mix = [&hash](char c) {
    hash ^= std::uint8_t(c);
    hash *= 16777619u;
  };
  for (const char c : target) mix(c);
  mix('/');
  for (const char c : random) mix(c);
  hash %= kLetterCount * kLetterCount;
  return {kSuffixLetters[hash / kLetterCount], kSuffixLetters[hash % kLetterCount]};
}

// The name of the file a temporary file of the program's is written for
// (".<file name>.tmp-" and its suffix); nothing for any other name.
std::optional<std::string_view> TargetOf(std::string_view name) {
  constexpr std::size_t kTail = kTemporaryMark.size() + kSuffixLength;
  if (name.size() < 2 + kTail || name[0] != '.') return std::nullopt;
  const std::string_view suffix = name.substr(name.size() - kSuffixLength);
  for (const char c : suffix) {
    if (!IsSuffixLetter(c)) return std::nullopt;
  }
  if (name.substr(name.size() - kTail, kTemporaryMark.size()) != kTemporaryMark) return std::nullopt;
  const std::string_view target = name.substr(1, name.size() - 1 - kTail);
  if (target.find('/') != std::string_view::npos) return std::nullopt;
  const std::string_view random = suffix.substr(0, kRandomLength);
  if (suffix.substr(kRandomLength) != NameCheck(target, random)) return std::nullopt;
  return target;
}

}  // namespace

std::string TemporaryFileName(std::string_view target) {
  const std::string random = RandomPart();
  return "." + std::string(target) + std::string(kTemporaryMark) + random + NameCheck(target, random);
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
  for (int nTry = 0; nTry < 100; ++nTry) {
    const std::filesystem::path path = folder / TemporaryFileName(target.filename().string());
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

bool IsTemporaryFileName(std::string_view name) { return TargetOf(name).has_value(); }

std::string TargetOfTemporaryFile(std::string_view name) { return std::string(TargetOf(name).value_or("")); }

bool IsTemporaryFileOf(std::string_view name, const std::filesystem::path& target) {
  const std::optional<std::string_view> of = TargetOf(name);
  return of && target.has_filename() && *of == target.filename().string();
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
  return WriteFileAtomically(file, content, flush, {});
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content, Flush flush,
                         const std::function<bool()>& moved) {
  // In the data folder: through the walk of its folder's way.
  FileAt at;
  switch (ReachFile(file, false, &at)) {
    case FilePlace::kData:
      return WriteFileAtomicallyAt(at.folder, at.name, content, flush) && (!moved || moved());
    case FilePlace::kRefused:
    case FilePlace::kOthers:
      return false;
    case FilePlace::kElsewhere:
      break;
  }
  std::filesystem::path temp;
  const int fd = CreateTemporaryFile(file, &temp);
  if (fd < 0) return false;
  bool ok = true;
  if (moved) {
    // Piece by piece, each flushed as it is written: a medium that takes
    // its time is seen to move.
    constexpr std::size_t kPiece = 256 * 1024;
    for (std::string_view rest = content; ok && !rest.empty(); rest.remove_prefix(std::min(rest.size(), kPiece))) {
      ok = WriteAllBytes(fd, rest.substr(0, kPiece)) && (flush == Flush::kNone || ::fdatasync(fd) == 0) && moved();
    }
  } else {
    ok = WriteAllBytes(fd, content);
  }
  ok = ok && (flush == Flush::kNone || ::fsync(fd) == 0);
  if (::close(fd) != 0) ok = false;
  if (ok && moved && !moved()) ok = false;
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
