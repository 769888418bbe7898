#include "firmware/FirmwarePackage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "firmware/FirmwareJob.h"
#include "firmware/FirmwareTexts.h"
#include "platform/DataFolder.h"
#include "text/Format.h"
#include "text/Texts.h"

namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Byte range [offset, offset + length) inside a block of size bytes, without
// overflow.
bool RangeInside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

std::uint64_t EntryOffset(std::uint32_t i) { return kPackageHeaderSize + std::uint64_t(kPackageEntrySize) * i; }

std::uint64_t PartOffset(std::uint32_t nParts, std::uint32_t k) {
  return kPackageHeaderSize + std::uint64_t(kPackageEntrySize) * nParts + std::uint64_t(kPackagePartSize) * k;
}

constexpr std::size_t kChunk = std::size_t(1) << 20;

// Copies a whole file into a package's bytes, on a thread of its own for
// large files, and tells how far it has got. Into a private copy the bytes
// go file to file inside the system (or through one bounded buffer where
// the system cannot); into a block they are read directly.
class BytesReader {
 public:
  enum class Outcome { kDone, kSourceFailed, kCopyFailed };

  BytesReader(int fd, CPackageBytes& bytes) : m_fd(fd), m_bytes(bytes), m_nSize(bytes.Size()) {}
  ~BytesReader() { Finish(); }
  BytesReader(const BytesReader&) = delete;
  BytesReader& operator=(const BytesReader&) = delete;

  void Start() {
    if (m_nSize >= kThreadedSize) {
      try {
        m_thread = std::thread(&BytesReader::Run, this);
        return;
      } catch (const std::system_error&) {
        // No thread to be had: read here instead.
      }
    }
    Run();
  }

  // Waits until the first nBytes are in; false when the reading failed
  // before.
  bool WaitFor(std::size_t nBytes) {
    std::uint64_t done = m_done.load(std::memory_order_acquire);
    while (done != kFailed && done < nBytes) {
      m_done.wait(done, std::memory_order_acquire);
      done = m_done.load(std::memory_order_acquire);
    }
    return done != kFailed;
  }

  // Ends the reading.
  Outcome Finish() {
    if (m_thread.joinable()) m_thread.join();
    if (m_done.load(std::memory_order_acquire) == m_nSize) return Outcome::kDone;
    return m_bCopyFailed ? Outcome::kCopyFailed : Outcome::kSourceFailed;
  }

 private:
  static constexpr std::uint64_t kFailed = ~std::uint64_t(0);
  static constexpr std::size_t kThreadedSize = std::size_t(4) << 20;

  // Moves up to nLength bytes at offset; the bytes moved, 0 at the end of
  // the file, -1 on failure (m_bCopyFailed set when the copy failed).
  ssize_t Move(std::size_t offset, std::size_t nLength) {
    if (!m_bytes.IsCopy()) return ::pread(m_fd, m_bytes.Block() + offset, nLength, off_t(offset));
    if (m_bSystemCopy) {
      off_t in = off_t(offset);
      off_t out = off_t(offset);
      ssize_t n = -1;
      do {
        n = ::copy_file_range(m_fd, &in, m_bytes.CopyFile(), &out, nLength, 0);
      } while (n < 0 && errno == EINTR);
      if (n > 0) return n;
      // Not between these two files (another file system, an old system, a
      // file system that copies nothing), the end of the file, or a
      // failure: the buffer tells which.
      m_bSystemCopy = false;
    }
    if (m_buffer.empty()) m_buffer.resize(kChunk);
    const ssize_t n = ::pread(m_fd, m_buffer.data(), std::min(nLength, m_buffer.size()), off_t(offset));
    if (n <= 0) return n;
    for (std::size_t written = 0; written < std::size_t(n);) {
      const ssize_t w = ::pwrite(m_bytes.CopyFile(), m_buffer.data() + written, std::size_t(n) - written,
                                 off_t(offset + written));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        m_bCopyFailed = true;
        return -1;
      }
      written += std::size_t(w);
    }
    return n;
  }

  void Run() {
    std::size_t done = 0;
    while (done < m_nSize) {
      const ssize_t n = Move(done, std::min(kChunk, m_nSize - done));
      if (n < 0 && errno == EINTR && !m_bCopyFailed) continue;  // an interrupted read
      if (n <= 0) {
        m_done.store(kFailed, std::memory_order_release);
        m_done.notify_all();
        return;
      }
      done += std::size_t(n);
      m_done.store(done, std::memory_order_release);
      m_done.notify_all();
    }
  }

  int m_fd;
  CPackageBytes& m_bytes;
  std::size_t m_nSize;
  bool m_bSystemCopy = true;
  bool m_bCopyFailed = false;
  std::vector<std::uint8_t> m_buffer;
  std::atomic<std::uint64_t> m_done{0};
  std::thread m_thread;
};

bool IsOneOf(int value, std::initializer_list<int> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::string CPackageHeader::TagText() const {
  const char* end = static_cast<const char*>(std::memchr(szTag.data(), 0, szTag.size()));
  return std::string(szTag.data(), end != nullptr ? std::size_t(end - szTag.data()) : szTag.size());
}

PackageRules GetPackageRules(PackageReader reader, int nDeviceTarget) {
  PackageRules rules;
  rules.nExpectedModel = nDeviceTarget;
  switch (reader) {
    case PackageReader::kHid:
    case PackageReader::kHidAi:
      break;
    case PackageReader::kHidQb:
      rules.nMinParts = 1;  // the image
      break;
    case PackageReader::kHidAiQb:
      rules.nMinParts = 2;  // the image and the auxiliary image
      break;
    case PackageReader::kHidAi50:
      rules.nMinParts = 3;  // two main parts and the auxiliary image
      break;
    case PackageReader::kCamera:
      // main parts, then two auxiliary images; the cameras carry their card
      // part before them
      rules.nMinParts = IsOneOf(nDeviceTarget, {0x3232, 0x3240}) ? 5 : 4;
      break;
    case PackageReader::kHidLanguage:
      // the auxiliary part follows one main part on these models, two on the
      // others
      rules.nMinParts = IsOneOf(nDeviceTarget, {0x3500, 0x3540, 0x3550, 0x3560, 0x3570}) ? 2 : 3;
      break;
    case PackageReader::kHidCard:
      // the card models carry their card part as the third part
      rules.nMinParts = IsOneOf(nDeviceTarget, {0x5510, 0x5580, 0x5570, 0x5576, 0x3060}) ? 3 : 0;
      break;
    case PackageReader::kHidQm:
      rules.table = PackageTable::kEntries;
      rules.nMinParts = 2;  // main image and auxiliary image
      break;
    case PackageReader::kDualHid:
      rules.modelRule = PackageModelRule::kNone;
      break;
    case PackageReader::kHidRevision:
      rules.table = PackageTable::kEntries;
      rules.modelRule = PackageModelRule::kRevisionTag;
      break;
    case PackageReader::kTwoChip:
      rules.nMinParts = 2;  // Bluetooth part and microcontroller part
      break;
    case PackageReader::kCameraDfu:
      rules.table = PackageTable::kEntries;
      rules.modelRule = PackageModelRule::kTargetAfterDigests;
      rules.nExpectedModel = 0x3020;
      rules.nMinParts = 2;  // DFU image and camera image
      rules.bSetsCheckingStep = false;
      break;
  }
  return rules;
}

std::string PackageFailureCode(PackageFailure failure) {
  if (failure == PackageFailure::kNone) return {};
  return "[" + std::to_string(int(failure)) + "]";
}

void WritePackageFailure(CFirmwareJob& job, int nPage, int nUsbStatus, PackageFailure failure,
                         bool bWithStepCode) {
  const std::string code = bWithStepCode ? PackageFailureCode(failure) : std::string();
  job.SetStatusAll([&](int i) {
    return JoinSentences(GetStrOperationFailed(nPage, nUsbStatus, i), GetStrFirmwareCorrupted(i), i) + code;
  });
}

std::int64_t CountFileBytes(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  std::int64_t size = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size = std::int64_t(st.st_size);
  ::close(fd);
  return size;
}

bool CheckRevisionTag(const CPackageHeader& header) {
  std::size_t length = header.TagText().size();
  for (std::size_t i = length + 1; i < kPackageTagSize; ++i) {
    if (header.szTag[i] != 0) return true;
  }
  return header.nModel == 0 || header.nModel == 0x4210 || header.nModel == 0x4220;
}

namespace {

// Reads the open file into bytes (sized to the file) and checks it by the
// rules. bCopyFailed tells a failure of the private copy from one of the
// file.
PackageFailure ReadAndCheck(int fd, CPackageBytes& bytes, const PackageRules& rules, CFirmwareJob* pJob,
                            CPackageHeader& header, bool& bCopyFailed) {
  const std::uint64_t size = bytes.Size();
  // The file is copied while the digests are taken behind the copying; the
  // verdict is given in the check's order once the whole file is read.
  BytesReader reader(fd, bytes);
  reader.Start();
  const std::uint8_t* block = bytes.Data();

  const std::uint32_t n = reader.WaitFor(kPackageHeaderSize) ? ReadU32(block + 32) : 0;
  const std::uint64_t descriptorEnd = rules.table == PackageTable::kParts ? PartOffset(n, n) : EntryOffset(n);
  const bool bTablesInside = n >= rules.nMinParts && descriptorEnd <= size;

  // Digest of every record up to the first one that lies outside the file.
  struct RecordCheck {
    bool bInside = false;
    bool bDigestMatches = false;
  };
  std::vector<RecordCheck> records;
  if (bTablesInside && reader.WaitFor(std::size_t(descriptorEnd))) {
    records.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t rec = rules.table == PackageTable::kParts ? PartOffset(n, i) : EntryOffset(i);
      const std::uint32_t nOffset = ReadU32(block + rec + 8);
      const std::uint32_t nLength = ReadU32(block + rec + 12);
      Md5Digest expected;
      std::memcpy(expected.data(), block + rec + (rules.table == PackageTable::kParts ? 296 : 16), expected.size());
      if (!RangeInside(nOffset, nLength, size)) break;
      records[i].bInside = true;
      CMd5 md5;
      bool bRead = true;
      for (std::size_t at = nOffset, end = std::size_t(nOffset) + nLength; at < end;) {
        // Steps end on whole chunks of the file, so that the pages read are
        // given back whole.
        const std::size_t next = std::min(end, (at / kChunk + 1) * kChunk);
        if (!reader.WaitFor(next)) {
          bRead = false;
          break;
        }
        md5.Update(block + at, next - at);
        bytes.DropPages(at, next - at);
        at = next;
      }
      if (!bRead) break;
      records[i].bDigestMatches = md5.Final() == expected;
    }
  }

  switch (reader.Finish()) {
    case BytesReader::Outcome::kDone: break;
    case BytesReader::Outcome::kCopyFailed: bCopyFailed = true; return PackageFailure::kRead;
    case BytesReader::Outcome::kSourceFailed: return PackageFailure::kRead;
  }

  if (pJob != nullptr && rules.bSetsCheckingStep) pJob->m_nStep = FWSTEP_CHECKING;

  std::memcpy(header.szTag.data(), block, kPackageTagSize);
  header.nModel = ReadU32(block + 28);
  header.nParts = n;

  auto modelMatches = [&] { return header.nModel == std::uint32_t(rules.nExpectedModel); };
  switch (rules.modelRule) {
    case PackageModelRule::kTarget:
      if (!modelMatches()) return PackageFailure::kModel;
      break;
    case PackageModelRule::kRevisionTag:
      if (!CheckRevisionTag(header)) return PackageFailure::kModel;
      break;
    case PackageModelRule::kNone:
    case PackageModelRule::kTargetAfterDigests:
      break;
  }

  if (!bTablesInside) return PackageFailure::kBounds;
  for (const RecordCheck& record : records) {
    if (!record.bInside) return PackageFailure::kBounds;
    if (!record.bDigestMatches) return PackageFailure::kDigest;
  }

  if (rules.modelRule == PackageModelRule::kTargetAfterDigests && !modelMatches()) {
    return PackageFailure::kModel;
  }
  return PackageFailure::kNone;
}

}  // namespace

PackageFailure CFirmwarePackage::Load(const std::filesystem::path& path, const PackageRules& rules,
                                      CFirmwareJob* pJob) {
  Release();

  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PackageFailure::kOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return PackageFailure::kOpen;
  }
  const std::uint64_t size = std::uint64_t(st.st_size);
  if (size < kPackageHeaderSize) {
    ::close(fd);
    return PackageFailure::kSize;
  }
  if (size > std::uint64_t(SIZE_MAX)) {
    ::close(fd);
    return PackageFailure::kAllocate;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  CPackageBytes bytes;
  CPackageHeader header;
  PackageFailure failure = PackageFailure::kAllocate;
  bool bCopyFailed = true;
  const std::filesystem::path folder = platform::EnsureDataFolder();
  if (!folder.empty() && bytes.MakeCopy(folder, std::size_t(size))) {
    bCopyFailed = false;
    failure = ReadAndCheck(fd, bytes, rules, pJob, header, bCopyFailed);
  }
  // No private copy (or it could not be written whole): into memory.
  if (bCopyFailed) {
    bytes = CPackageBytes();
    bCopyFailed = false;
    failure = bytes.MakeBlock(std::size_t(size)) ? ReadAndCheck(fd, bytes, rules, pJob, header, bCopyFailed)
                                                 : PackageFailure::kAllocate;
  }
  ::close(fd);
  if (failure != PackageFailure::kNone) return failure;

  m_bytes = std::move(bytes);
  m_header = header;
  return PackageFailure::kNone;
}

void CFirmwarePackage::Release() {
  m_bytes = CPackageBytes();
  m_header = CPackageHeader{};
}

CPackageBytes::~CPackageBytes() { Reset(); }

CPackageBytes::CPackageBytes(CPackageBytes&& other) noexcept { *this = std::move(other); }

CPackageBytes& CPackageBytes::operator=(CPackageBytes&& other) noexcept {
  if (this != &other) {
    Reset();
    m_pData = std::exchange(other.m_pData, nullptr);
    m_nSize = std::exchange(other.m_nSize, 0);
    m_nCopy = std::exchange(other.m_nCopy, -1);
    m_pBlock = std::move(other.m_pBlock);
  }
  return *this;
}

void CPackageBytes::Reset() {
  if (m_nCopy >= 0) {
    if (m_pData != nullptr) ::munmap(const_cast<std::uint8_t*>(m_pData), m_nSize);
    ::close(m_nCopy);
  }
  m_pData = nullptr;
  m_nSize = 0;
  m_nCopy = -1;
  m_pBlock.reset();
}

bool CPackageBytes::MakeCopy(const std::filesystem::path& folder, std::size_t nSize) {
  Reset();
  // Unnamed: no other program can open it, and it is gone with the last
  // descriptor, also when the program ends abruptly.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  void* map = MAP_FAILED;
  if (::ftruncate(fd, off_t(nSize)) == 0) map = ::mmap(nullptr, nSize, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  m_nCopy = fd;
  m_pData = static_cast<const std::uint8_t*>(map);
  m_nSize = nSize;
  return true;
}

bool CPackageBytes::MakeBlock(std::size_t nSize) {
  Reset();
  m_pBlock.reset(new (std::nothrow) std::uint8_t[nSize]);
  if (!m_pBlock) return false;
  m_pData = m_pBlock.get();
  m_nSize = nSize;
  return true;
}

void CPackageBytes::DropPages(std::size_t nOffset, std::size_t nLength) const {
  if (m_nCopy < 0 || m_pData == nullptr || nLength == 0) return;
  static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  const std::size_t first = nOffset / page * page;
  const std::size_t end = std::min(m_nSize, (nOffset + nLength + page - 1) / page * page);
  ::madvise(const_cast<std::uint8_t*>(m_pData) + first, end - first, MADV_DONTNEED);
}

CPackageEntry CFirmwarePackage::Entry(std::uint32_t i) const {
  CPackageEntry entry;
  const std::uint64_t at = EntryOffset(i);
  if (i >= PartCount() || !RangeInside(at, kPackageEntrySize, Size())) return entry;
  const std::uint8_t* rec = m_bytes.Data() + at;
  entry.nTarget = ReadU32(rec);
  entry.nPartId = ReadU32(rec + 4);
  entry.nOffset = ReadU32(rec + 8);
  entry.nLength = ReadU32(rec + 12);
  std::memcpy(entry.md5.data(), rec + 16, entry.md5.size());
  return entry;
}

CPackagePart CFirmwarePackage::Part(std::uint32_t k) const {
  CPackagePart part;
  const std::uint64_t at = PartOffset(PartCount(), k);
  if (k >= PartCount() || !RangeInside(at, kPackagePartSize, Size())) return part;
  const std::uint8_t* rec = m_bytes.Data() + at;
  part.nTarget = ReadU32(rec);
  part.nPartId = ReadU32(rec + 4);
  part.nOffset = ReadU32(rec + 8);
  part.nLength = ReadU32(rec + 12);
  for (std::size_t v = 0; v < part.nVersion.size(); ++v) part.nVersion[v] = ReadU32(rec + 16 + 4 * v);
  std::memcpy(part.md5.data(), rec + 296, part.md5.size());
  return part;
}

std::span<const std::uint8_t> CFirmwarePackage::EntryData(std::uint32_t i) const {
  CPackageEntry entry = Entry(i);
  if (i >= PartCount() || !RangeInside(entry.nOffset, entry.nLength, Size())) return {};
  return {Data() + entry.nOffset, entry.nLength};
}

std::span<const std::uint8_t> CFirmwarePackage::PartData(std::uint32_t k) const {
  CPackagePart part = Part(k);
  if (k >= PartCount() || !RangeInside(part.nOffset, part.nLength, Size())) return {};
  return {Data() + part.nOffset, part.nLength};
}
