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
#include <sys/stat.h>
#include <unistd.h>

#include "firmware/FirmwareJob.h"
#include "firmware/FirmwareTexts.h"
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

// Reads a whole file into a block, on a thread of its own for large files,
// and tells how far it has got. The file descriptor is closed by Finish.
class BlockReader {
 public:
  BlockReader(int fd, std::uint8_t* pBlock, std::size_t nSize) : m_fd(fd), m_pBlock(pBlock), m_nSize(nSize) {}
  ~BlockReader() { Finish(); }
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  void Start() {
    if (m_nSize >= kThreadedSize) {
      try {
        m_thread = std::thread(&BlockReader::Run, this);
        return;
      } catch (const std::system_error&) {
        // No thread to be had: read here instead.
      }
    }
    Run();
  }

  // Waits until the first nBytes are in the block; false when the reading
  // failed before.
  bool WaitFor(std::size_t nBytes) {
    std::uint64_t done = m_done.load(std::memory_order_acquire);
    while (done != kFailed && done < nBytes) {
      m_done.wait(done, std::memory_order_acquire);
      done = m_done.load(std::memory_order_acquire);
    }
    return done != kFailed;
  }

  // Ends the reading; true when the whole file was read.
  bool Finish() {
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
    return m_done.load(std::memory_order_acquire) == m_nSize;
  }

 private:
  static constexpr std::uint64_t kFailed = ~std::uint64_t(0);
  static constexpr std::size_t kThreadedSize = std::size_t(4) << 20;
  static constexpr std::size_t kBlock = std::size_t(1) << 20;

  void Run() {
    std::size_t done = 0;
    while (done < m_nSize) {
      ssize_t n = ::read(m_fd, m_pBlock + done, std::min(kBlock, m_nSize - done));
      if (n < 0 && errno == EINTR) continue;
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
  std::uint8_t* m_pBlock;
  std::size_t m_nSize;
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
  std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[std::size_t(size)]);
  if (!data) {
    ::close(fd);
    return PackageFailure::kAllocate;
  }

  // The file is read into the block while the digests are computed behind
  // the reading; the verdict is taken in the check's order once the whole
  // file is in memory.
  BlockReader reader(fd, data.get(), std::size_t(size));
  reader.Start();
  const std::uint8_t* block = data.get();

  CPackageHeader header;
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
      const std::uint8_t* rec =
          block + (rules.table == PackageTable::kParts ? PartOffset(n, i) : EntryOffset(i));
      const std::uint32_t nOffset = ReadU32(rec + 8);
      const std::uint32_t nLength = ReadU32(rec + 12);
      const std::uint8_t* pDigest = rec + (rules.table == PackageTable::kParts ? 296 : 16);
      if (!RangeInside(nOffset, nLength, size)) break;
      records[i].bInside = true;
      CMd5 md5;
      constexpr std::size_t kChunk = std::size_t(1) << 20;
      bool bRead = true;
      for (std::size_t at = nOffset, end = std::size_t(nOffset) + nLength; at < end;) {
        const std::size_t next = std::min(end, at + kChunk);
        if (!reader.WaitFor(next)) {
          bRead = false;
          break;
        }
        md5.Update(block + at, next - at);
        at = next;
      }
      if (!bRead) break;
      const Md5Digest digest = md5.Final();
      records[i].bDigestMatches = std::memcmp(digest.data(), pDigest, digest.size()) == 0;
    }
  }

  if (!reader.Finish()) return PackageFailure::kRead;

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

  m_pData = std::move(data);
  m_nSize = std::size_t(size);
  m_header = header;
  return PackageFailure::kNone;
}

void CFirmwarePackage::Release() {
  m_pData.reset();
  m_nSize = 0;
  m_header = CPackageHeader{};
}

CPackageEntry CFirmwarePackage::Entry(std::uint32_t i) const {
  CPackageEntry entry;
  const std::uint64_t at = EntryOffset(i);
  if (i >= PartCount() || !RangeInside(at, kPackageEntrySize, m_nSize)) return entry;
  const std::uint8_t* rec = m_pData.get() + at;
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
  if (k >= PartCount() || !RangeInside(at, kPackagePartSize, m_nSize)) return part;
  const std::uint8_t* rec = m_pData.get() + at;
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
  if (i >= PartCount() || !RangeInside(entry.nOffset, entry.nLength, m_nSize)) return {};
  return {m_pData.get() + entry.nOffset, entry.nLength};
}

std::span<const std::uint8_t> CFirmwarePackage::PartData(std::uint32_t k) const {
  CPackagePart part = Part(k);
  if (k >= PartCount() || !RangeInside(part.nOffset, part.nLength, m_nSize)) return {};
  return {m_pData.get() + part.nOffset, part.nLength};
}
