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
#include <limits>
#include <mutex>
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

// What names the process that makes a temporary file (its token): its id
// and its start (clock ticks since the boot, as /proc/self/stat has it),
// and a seal made from them, the system's boot and the process's pid
// namespace ("<pid>.<start>.<seal>"). A start of the program on the same
// system, in the same boot and pid namespace, finds the same seal and asks
// the system whether that process still runs; on another computer (another
// boot) or in another namespace the seal differs, and nothing is told.
constexpr std::size_t kSealLength = 8;
constexpr std::size_t kMaxNumberLength = 20;
// The longest name a file system gives (a name with a token is made only
// where it fits).
constexpr std::size_t kMaxName = 255;

bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > kMaxNumberLength) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The first nMax bytes of a file of /proc (the line end of a one-line file
// left out); nullopt, errno set, where it cannot be opened or read.
std::optional<std::string> ReadSmallFile(const char* path, std::size_t nMax) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  const bool bRead = ReadUpTo(fd, nMax, bytes);
  const int nError = errno;
  ::close(fd);
  if (!bRead) {
    errno = nError;
    return std::nullopt;
  }
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  return bytes;
}

// This boot of the system and this pid namespace, as /proc tells them;
// nullopt where /proc does not tell them for certain (not mounted, or
// mounted for another pid namespace: /proc/self is not this process).
std::optional<std::string> SystemMark() {
  char self[32] = {};
  const ssize_t n = ::readlink("/proc/self", self, sizeof self - 1);
  if (n <= 0 || std::string_view(self, std::size_t(n)) != std::to_string(::getpid())) return std::nullopt;
  struct stat ns {};
  if (::stat("/proc/self/ns/pid", &ns) != 0) return std::nullopt;
  std::optional<std::string> boot = ReadSmallFile("/proc/sys/kernel/random/boot_id", 64);
  if (!boot || boot->size() < 32) return std::nullopt;
  return *boot + "/" + std::to_string(ns.st_dev) + ":" + std::to_string(ns.st_ino);
}

// The start of process pid (field 22 of /proc/<pid>/stat: after the
// command's name in parentheses, which may hold anything, the 20th field);
// nullopt where it has none (no such process), and where it cannot be read
// (*pUnknown set then).
std::optional<std::string> StartOf(pid_t pid, bool* pUnknown) {
  const auto unknown = [pUnknown] {
    if (pUnknown != nullptr) *pUnknown = true;
    return std::nullopt;
  };
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const std::optional<std::string> stat = ReadSmallFile(path.c_str(), 4096);
  if (!stat) {
    if (errno == ENOENT || errno == ESRCH) return std::nullopt;
    return unknown();
  }
  std::size_t at = stat->rfind(')');
  if (at == std::string::npos) return unknown();
  ++at;
  for (int nField = 2; nField < 22; ++nField) {
    at = stat->find(' ', at);
    if (at == std::string::npos) return unknown();
    ++at;
  }
  const std::size_t end = stat->find(' ', at);
  std::string start = stat->substr(at, end == std::string::npos ? std::string::npos : end - at);
  if (!AllDigits(start)) return unknown();
  return start;
}

// The seal of a token of pid and start made under mark (SystemMark): an
// FNV-1a hash of the three, as letters and digits.
std::string Seal(std::string_view pid, std::string_view start, std::string_view mark) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](std::string_view part) {
    for (const char c : part) {
      hash ^= std::uint8_t(c);
      hash *= 1099511628211ull;
    }
    hash ^= std::uint8_t('/');
    hash *= 1099511628211ull;
  };
  mix(pid);
  mix(start);
  mix(mark);
  std::string seal;
  for (std::size_t i = 0; i < kSealLength; ++i) {
    seal += kSuffixLetters[hash % kLetterCount];
    hash /= kLetterCount;
  }
  return seal;
}

// This process's token (ProcessToken), made once. Made again in a process
// forked from one that made it.
std::string OwnToken() {
  static std::mutex s_mutex;
  static pid_t s_nPid = 0;
  static std::string s_token;
  std::lock_guard lock(s_mutex);
  const pid_t nPid = ::getpid();
  if (s_nPid != nPid) {
    s_nPid = nPid;
    s_token = ProcessToken(nPid);
  }
  return s_token;
}

// "<pid>.<start>.<seal>": digits, digits, and kSealLength letters or digits.
bool IsToken(std::string_view token) {
  const std::size_t first = token.find('.');
  const std::size_t last = token.rfind('.');
  if (first == std::string_view::npos || first == last) return false;
  const std::string_view seal = token.substr(last + 1);
  if (!AllDigits(token.substr(0, first)) || !AllDigits(token.substr(first + 1, last - first - 1)) ||
      seal.size() != kSealLength) {
    return false;
  }
  for (const char c : seal) {
    if (!IsSuffixLetter(c)) return false;
  }
  return true;
}

// A temporary file's name, taken apart: the file it is written for, and
// the token of the process that made it (empty in a name without one).
struct ParsedName {
  std::string_view target;
  std::string_view pid, start, seal;
};

// ".<file name>.tmp-" and the suffix, or ".<file name>.tmp-<token>." and
// the suffix; nothing for any other name.
std::optional<ParsedName> Parse(std::string_view name) {
  if (name.size() < 1 + kTemporaryMark.size() + kSuffixLength || name[0] != '.') return std::nullopt;
  const std::string_view suffix = name.substr(name.size() - kSuffixLength);
  for (const char c : suffix) {
    if (!IsSuffixLetter(c)) return std::nullopt;
  }
  std::string_view rest = name.substr(0, name.size() - kSuffixLength);
  ParsedName parsed;
  std::string checked;  // what the suffix's last two letters are made from, with the target
  if (!rest.ends_with(kTemporaryMark)) {
    // With a token: "<pid>.<start>.<seal>." before the suffix.
    if (!rest.ends_with('.')) return std::nullopt;
    rest.remove_suffix(1);
    const std::size_t mark = rest.rfind(kTemporaryMark);
    if (mark == std::string_view::npos) return std::nullopt;
    const std::string_view token = rest.substr(mark + kTemporaryMark.size());
    if (!IsToken(token)) return std::nullopt;
    const std::size_t firstDot = token.find('.');
    const std::size_t lastDot = token.rfind('.');
    parsed.pid = token.substr(0, firstDot);
    parsed.start = token.substr(firstDot + 1, lastDot - firstDot - 1);
    parsed.seal = token.substr(lastDot + 1);
    checked = std::string(token) + ".";
    rest = rest.substr(0, mark + kTemporaryMark.size());
  }
  if (rest.size() < 1 + 1 + kTemporaryMark.size()) return std::nullopt;
  parsed.target = rest.substr(1, rest.size() - 1 - kTemporaryMark.size());
  if (parsed.target.find('/') != std::string_view::npos) return std::nullopt;
  const std::string_view random = suffix.substr(0, kRandomLength);
  if (suffix.substr(kRandomLength) != NameCheck(parsed.target, checked + std::string(random))) return std::nullopt;
  return parsed;
}

// The name of the file a temporary file of the program's is written for;
// nothing for any other name.
std::optional<std::string_view> TargetOf(std::string_view name) {
  const std::optional<ParsedName> parsed = Parse(name);
  if (!parsed) return std::nullopt;
  return parsed->target;
}

}  // namespace

std::string ProcessToken(pid_t nPid, const std::optional<std::string>& started) {
  const std::optional<std::string> mark = SystemMark();
  if (!mark) return {};
  const std::optional<std::string> start = started ? started : StartOf(nPid, nullptr);
  if (!start || !AllDigits(*start)) return {};
  const std::string pid = std::to_string(nPid);
  return pid + "." + *start + "." + Seal(pid, *start, *mark);
}

std::string TemporaryFileName(std::string_view target) { return TemporaryFileNameOf(target, OwnToken()); }

std::string TemporaryFileNameOf(std::string_view target, const std::string& token) {
  const std::string random = RandomPart();
  // With the maker's token where the system tells it (in a token's form)
  // and the name still fits a file system's bound.
  const std::string head = "." + std::string(target) + std::string(kTemporaryMark);
  if (IsToken(token) && head.size() + token.size() + 1 + kSuffixLength <= kMaxName) {
    return head + token + "." + random + NameCheck(target, token + "." + random);
  }
  return head + random + NameCheck(target, random);
}

bool MakerHasEnded(std::string_view name) {
  const std::optional<ParsedName> parsed = Parse(name);
  if (!parsed || parsed->seal.empty()) return false;
  const std::optional<std::string> mark = SystemMark();
  if (!mark || Seal(parsed->pid, parsed->start, *mark) != parsed->seal) return false;
  pid_t nPid = 0;
  for (const char c : parsed->pid) {
    if (nPid > (std::numeric_limits<pid_t>::max() - 9) / 10) return false;
    nPid = nPid * 10 + (c - '0');
  }
  if (nPid <= 0) return false;
  bool bUnknown = false;
  const std::optional<std::string> start = StartOf(nPid, &bUnknown);
  if (bUnknown) return false;
  // No such process, or another one that took its id since.
  return !start || *start != parsed->start;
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
