#include "firmware/FirmwarePackage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "firmware/CameraCardPhase.h"
#include "firmware/FirmwareJob.h"
#include "firmware/FirmwareTexts.h"
#include "platform/DataFolder.h"
#include "platform/FileReads.h"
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

// Reads into p (io ::pread) or writes from it (io ::pwrite) all nLength
// bytes at nOffset of fd, going on after an interruption; false on a
// failure or, reading, at the file's end.
template <typename Io, typename Byte>
bool TransferAllAt(Io io, int fd, Byte* p, std::size_t nLength, std::uint64_t nOffset) {
  for (std::size_t done = 0; done < nLength;) {
    const ssize_t n = io(fd, p + done, nLength - done, off_t(nOffset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

constexpr std::size_t kChunk = std::size_t(1) << 20;

// Reads a file into a package's bytes chunk by chunk, in file order, and
// hands each chunk to the checker. Into a private copy the chunks pass
// through a few buffers (read, written to the copy, then handed over and
// given back); into a block they are read in place; with no bytes kept they
// pass through the buffers alone. Large files are read on a thread of their
// own while the checker works on the chunks before; small ones as the
// checker asks.
class ChunkReader {
 public:
  enum class Outcome { kDone, kSourceFailed, kCopyFailed };
  struct Chunk {
    const std::uint8_t* pData = nullptr;
    std::size_t nOffset = 0;
    std::size_t nLength = 0;
  };

  ChunkReader(int fd, CPackageBytes& bytes)
      : m_fd(fd), m_bytes(bytes), m_nChunks((bytes.Size() + kChunk - 1) / kChunk) {}
  ~ChunkReader() { Finish(); }
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  void Start() {
    if (m_bytes.Size() < kThreadedSize) {
      // One buffer, no larger than the file.
      if (UsesBuffers()) MakeBuffers(1, std::min(kChunk, m_bytes.Size()));
      return;
    }
    if (UsesBuffers()) MakeBuffers(kBuffers, kChunk);
    try {
      m_thread = std::thread(&ChunkReader::Run, this);
    } catch (const std::system_error&) {
      // No thread to be had: read as the checker asks.
      if (UsesBuffers()) m_nBuffers = 1;
    }
  }

  // The next chunk in file order; false at the end or when reading failed.
  // The chunk stays valid until Release.
  bool Next(Chunk& chunk) {
    if (m_nTaken >= m_nChunks || m_bFailed) return false;
    if (!m_thread.joinable()) {
      m_bFailed = !Read(m_nTaken);
    } else {
      std::uint64_t ready = m_nReady.load(std::memory_order_acquire);
      while (ready != kFailed && ready <= m_nTaken) {
        m_nReady.wait(ready, std::memory_order_acquire);
        ready = m_nReady.load(std::memory_order_acquire);
      }
      m_bFailed = ready == kFailed;
    }
    if (m_bFailed) return false;
    chunk.nOffset = m_nTaken * kChunk;
    chunk.nLength = std::min(kChunk, m_bytes.Size() - chunk.nOffset);
    chunk.pData = UsesBuffers() ? Buffer(m_nTaken) : m_bytes.Data() + chunk.nOffset;
    return true;
  }

  // Gives the chunk taken last back.
  void Release() {
    m_nTaken += 1;
    m_nReleased.store(m_nTaken, std::memory_order_release);
    m_nReleased.notify_all();
  }

  // Stops the reading at once: no chunk is read or handed over after it.
  void Abandon() {
    m_bFailed = true;
    m_bStop.store(true, std::memory_order_release);
    // Wakes the thread if it waits for a buffer.
    m_nReleased.fetch_add(1, std::memory_order_acq_rel);
    m_nReleased.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

  // Ends the reading (the chunks not taken are still read).
  Outcome Finish() {
    Chunk chunk;
    while (Next(chunk)) Release();
    if (m_thread.joinable()) m_thread.join();
    if (m_nTaken == m_nChunks && !m_bFailed) return Outcome::kDone;
    return m_bCopyFailed ? Outcome::kCopyFailed : Outcome::kSourceFailed;
  }

 private:
  static constexpr std::uint64_t kFailed = ~std::uint64_t(0);
  static constexpr std::size_t kThreadedSize = std::size_t(4) << 20;
  static constexpr std::size_t kBuffers = 4;

  bool UsesBuffers() const { return m_bytes.IsCopy() || m_bytes.IsStreamed(); }

  // Every byte is read before it is used: the buffers are not cleared.
  void MakeBuffers(std::size_t nBuffers, std::size_t nBytes) {
    m_pBuffers = std::make_unique_for_overwrite<std::uint8_t[]>(nBuffers * nBytes);
    m_nBuffers = nBuffers;
  }
  std::uint8_t* Buffer(std::size_t nIndex) { return m_pBuffers.get() + (nIndex % m_nBuffers) * kChunk; }

  // Reads chunk nIndex into its place (and writes it to the copy).
  bool Read(std::size_t nIndex) {
    const std::size_t offset = nIndex * kChunk;
    const std::size_t length = std::min(kChunk, m_bytes.Size() - offset);
    std::uint8_t* into = UsesBuffers() ? Buffer(nIndex) : m_bytes.Block() + offset;
    if (!TransferAllAt(::pread, m_fd, into, length, offset)) return false;  // a failure, or the file got shorter
    if (m_bytes.IsCopy() && !TransferAllAt(::pwrite, m_bytes.CopyFile(), into, length, offset)) {
      m_bCopyFailed = true;
      return false;
    }
    return true;
  }

  void Run() {
    const std::size_t nBuffers = m_nBuffers;
    for (std::size_t i = 0; i < m_nChunks; ++i) {
      // A buffer is used again once the checker has given it back.
      std::uint64_t released = m_nReleased.load(std::memory_order_acquire);
      while (UsesBuffers() && !m_bStop.load(std::memory_order_acquire) && i >= released + nBuffers) {
        m_nReleased.wait(released, std::memory_order_acquire);
        released = m_nReleased.load(std::memory_order_acquire);
      }
      if (m_bStop.load(std::memory_order_acquire)) return;
      const bool bRead = Read(i);
      m_nReady.store(bRead ? i + 1 : kFailed, std::memory_order_release);
      m_nReady.notify_all();
      if (!bRead) return;
    }
  }

  int m_fd;
  CPackageBytes& m_bytes;
  std::size_t m_nChunks;
  std::unique_ptr<std::uint8_t[]> m_pBuffers;  // copies and streamed reads only
  std::size_t m_nBuffers = 0;
  std::size_t m_nTaken = 0;             // the checker's side
  bool m_bFailed = false;               // the checker's side
  bool m_bCopyFailed = false;           // read after the thread has ended
  std::atomic<std::uint64_t> m_nReady{0};
  std::atomic<std::uint64_t> m_nReleased{0};
  std::atomic<bool> m_bStop{false};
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
      rules.nMinParts = FindCardFileSet(nDeviceTarget) != nullptr ? 5 : 4;
      break;
    case PackageReader::kHidLanguage:
      // the auxiliary part follows one main part on these models, two on the
      // others
      rules.nMinParts = IsOneOf(nDeviceTarget, {0x3500, 0x3540, 0x3550, 0x3560, 0x3570}) ? 2 : 3;
      break;
    case PackageReader::kHidCard:
      // the card models carry their card part as the third part
      rules.nMinParts = FindCardFileSet(nDeviceTarget) != nullptr ? kCardPartRecord + 1 : 0;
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
    return JoinSentences(GetStrOperationFailed(nPage, nUsbStatus, i), GetStrFirmwareCorrupted(i), i, code);
  });
}

std::int64_t CountFileBytes(const std::filesystem::path& path) { return platform::FileReads().FileSize(path); }

bool IsRefusedAsNoFile(const std::filesystem::path& path) {
  platform::OpenFailure failure = platform::OpenFailure::kNone;
  const int fd = platform::OpenPlainFile(path, &failure);
  if (fd >= 0) ::close(fd);
  return failure == platform::OpenFailure::kNotPlainFile;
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
// file. cancelled, when given, is asked once per chunk: once it says true
// the reading stops and the file is refused (kRead).
//
// The digests are taken from the chunks as they are read: the records are
// followed in file order, each from the chunk its bytes begin in, a few at
// a time. Records whose bytes begin before the tables end (or lie in a part
// of the file already passed, or beyond the few at a time) are digested
// afterwards from the bytes kept (with none kept, read from the file again),
// a chunk at a time.
PackageFailure ReadAndCheck(int fd, CPackageBytes& bytes, const PackageRules& rules, CFirmwareJob* pJob,
                            CPackageHeader& header, bool& bCopyFailed, const std::function<bool()>& cancelled) {
  const std::uint64_t size = bytes.Size();
  const std::uint8_t* block = bytes.Data();
  ChunkReader reader(fd, bytes);
  reader.Start();
  const auto stopped = [&cancelled] { return cancelled && cancelled(); };

  // Records up to the first one that lies outside the file.
  struct RecordCheck {
    std::uint32_t nOffset = 0;
    std::uint32_t nLength = 0;
    bool bDigestMatches = false;
  };
  std::vector<RecordCheck> records;
  const std::size_t digestAt = rules.table == PackageTable::kParts ? 296 : 16;
  auto recordAt = [&](std::uint32_t n, std::uint32_t i) -> std::uint64_t {
    return rules.table == PackageTable::kParts ? PartOffset(n, i) : EntryOffset(i);
  };
  auto settle = [&](std::uint32_t i, CMd5& md5) {
    const std::uint8_t* stored = bytes.At(recordAt(header.nParts, i) + digestAt, sizeof(Md5Digest));
    const Md5Digest digest = md5.Final();
    records[i].bDigestMatches = std::memcmp(digest.data(), stored, digest.size()) == 0;
  };

  std::uint32_t n = 0;
  std::uint64_t descriptorEnd = 0;  // where the tables end
  std::uint64_t headEnd = 0;        // streamed: the end of the bytes kept
  bool bTablesInside = false;
  bool bRecordsKnown = false;
  std::vector<std::uint32_t> order;     // records by offset
  std::size_t nNext = 0;                // next in order to begin
  std::vector<std::uint32_t> later;     // digested once the file is read
  struct Open {
    std::uint32_t nIndex;
    std::size_t nEnd;
    std::unique_ptr<CMd5> md5;
  };
  std::vector<Open> open;
  constexpr std::size_t kOpenAtOnce = 8;

  ChunkReader::Chunk chunk;
  for (bool bFirst = true; reader.Next(chunk); bFirst = false, reader.Release()) {
    if (stopped()) {
      reader.Abandon();
      return PackageFailure::kRead;
    }
    const std::size_t chunkEnd = chunk.nOffset + chunk.nLength;
    if (bFirst) {
      n = ReadU32(chunk.pData + 32);
      header.nParts = n;
      descriptorEnd = recordAt(n, n);
      bTablesInside = n >= rules.nMinParts && descriptorEnd <= size;
      if (!bTablesInside) bRecordsKnown = true;  // nothing to digest
      // The header, and the tables where this chunk holds them, in memory;
      // with no bytes kept, the tables however long they are.
      if (bytes.IsCopy()) {
        bytes.KeepHead(chunk.pData, bTablesInside && descriptorEnd <= chunk.nLength ? descriptorEnd : kPackageHeaderSize);
      } else if (bytes.IsStreamed()) {
        headEnd = bTablesInside ? descriptorEnd : kPackageHeaderSize;
        bytes.KeepHead(chunk.pData, std::min<std::uint64_t>(headEnd, chunk.nLength));
      }
    } else if (bytes.IsStreamed() && chunk.nOffset < headEnd) {
      bytes.AddToHead(chunk.pData, std::min<std::uint64_t>(headEnd, chunkEnd) - chunk.nOffset);
    }
    if (!bRecordsKnown) {
      if (chunkEnd < descriptorEnd) continue;
      // The tables are whole in the bytes kept: the records in file order.
      for (std::uint32_t i = 0; i < n; ++i) {
        RecordCheck record;
        const std::uint8_t* at = bytes.At(recordAt(n, i), 16);
        record.nOffset = ReadU32(at + 8);
        record.nLength = ReadU32(at + 12);
        if (!RangeInside(record.nOffset, record.nLength, size)) break;
        records.push_back(record);
      }
      // Tables read through the mapping give its pages back.
      if (bytes.At(0, descriptorEnd) == block) bytes.DropPages(0, descriptorEnd);
      order.resize(records.size());
      for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(),
                       [&](std::uint32_t x, std::uint32_t y) { return records[x].nOffset < records[y].nOffset; });
      bRecordsKnown = true;
    }
    // Records that begin in this chunk.
    for (; nNext < order.size() && records[order[nNext]].nOffset < chunkEnd; ++nNext) {
      const RecordCheck& record = records[order[nNext]];
      if (record.nOffset >= chunk.nOffset && open.size() < kOpenAtOnce) {
        open.push_back({order[nNext], std::size_t(record.nOffset) + record.nLength, std::make_unique<CMd5>()});
      } else {
        later.push_back(order[nNext]);
      }
    }
    for (auto it = open.begin(); it != open.end();) {
      const std::size_t from = std::max<std::size_t>(chunk.nOffset, records[it->nIndex].nOffset);
      const std::size_t to = std::min(chunkEnd, it->nEnd);
      if (to > from) it->md5->Update(chunk.pData + (from - chunk.nOffset), to - from);
      if (it->nEnd > chunkEnd) {
        ++it;
        continue;
      }
      settle(it->nIndex, *it->md5);
      it = open.erase(it);
    }
  }

  switch (reader.Finish()) {
    case ChunkReader::Outcome::kDone: break;
    case ChunkReader::Outcome::kCopyFailed: bCopyFailed = true; return PackageFailure::kRead;
    case ChunkReader::Outcome::kSourceFailed: return PackageFailure::kRead;
  }

  // Records left: empty ones at the very end of the file, and those put off.
  for (; nNext < order.size(); ++nNext) later.push_back(order[nNext]);
  std::unique_ptr<std::uint8_t[]> pAgain;  // streamed: bytes read again
  for (const std::uint32_t i : later) {
    CMd5 md5;
    for (std::size_t at = records[i].nOffset, end = at + records[i].nLength; at < end;) {
      if (stopped()) return PackageFailure::kRead;
      const std::size_t next = std::min(end, (at / kChunk + 1) * kChunk);
      if (bytes.IsStreamed()) {
        if (!pAgain) pAgain = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
        if (!TransferAllAt(::pread, fd, pAgain.get(), next - at, at)) return PackageFailure::kRead;
        md5.Update(pAgain.get(), next - at);
      } else {
        md5.Update(block + at, next - at);
        bytes.DropPages(at, next - at);
      }
      at = next;
    }
    settle(i, md5);
  }

  if (pJob != nullptr && rules.bSetsCheckingStep) pJob->m_nStep = FWSTEP_CHECKING;

  const std::uint8_t* head = bytes.At(0, kPackageHeaderSize);
  std::memcpy(header.szTag.data(), head, kPackageTagSize);
  header.nModel = ReadU32(head + 28);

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
    if (!record.bDigestMatches) return PackageFailure::kDigest;
  }
  // The record after the last one kept lies outside the file.
  if (records.size() < n) return PackageFailure::kBounds;

  if (rules.modelRule == PackageModelRule::kTargetAfterDigests && !modelMatches()) {
    return PackageFailure::kModel;
  }
  return PackageFailure::kNone;
}

}  // namespace

namespace {

// Opens the package file for reading: a plain file (a FIFO or a device in
// its place would keep the reader waiting) of at least the header's size.
// The descriptor (closed by the caller), or -1 with the failure.
int OpenPackageFile(const std::filesystem::path& path, std::uint64_t& size, PackageFailure& failure) {
  const int fd = platform::OpenPlainFile(path);
  if (fd < 0) {
    failure = PackageFailure::kOpen;
    return -1;
  }
  struct stat st {};
  failure = ::fstat(fd, &st) != 0                                     ? PackageFailure::kOpen
            : std::uint64_t(st.st_size) < kPackageHeaderSize          ? PackageFailure::kSize
            : std::uint64_t(st.st_size) > std::uint64_t(SIZE_MAX)     ? PackageFailure::kAllocate
                                                                      : PackageFailure::kNone;
  if (failure != PackageFailure::kNone) {
    ::close(fd);
    return -1;
  }
  size = std::uint64_t(st.st_size);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

}  // namespace

PackageFailure CFirmwarePackage::Load(const std::filesystem::path& path, const PackageRules& rules,
                                      CFirmwareJob* pJob) {
  Release();

  std::uint64_t size = 0;
  PackageFailure failure = PackageFailure::kNone;
  const int fd = OpenPackageFile(path, size, failure);
  if (fd < 0) return failure;

  CPackageBytes bytes;
  CPackageHeader header;
  failure = PackageFailure::kAllocate;
  bool bCopyFailed = true;
  const platform::FolderHandle folder = platform::EnsureDataFolder();
  if (!folder.empty() && bytes.MakeCopy(folder, std::size_t(size))) {
    bCopyFailed = false;
    failure = ReadAndCheck(fd, bytes, rules, pJob, header, bCopyFailed, {});
  }
  // No private copy (or it could not be written whole): into memory.
  if (bCopyFailed) {
    bytes = CPackageBytes();
    bCopyFailed = false;
    failure = bytes.MakeBlock(std::size_t(size)) ? ReadAndCheck(fd, bytes, rules, pJob, header, bCopyFailed, {})
                                                 : PackageFailure::kAllocate;
  }
  ::close(fd);
  if (failure != PackageFailure::kNone) return failure;

  m_bytes = std::move(bytes);
  m_header = header;
  return PackageFailure::kNone;
}

PackageFailure CFirmwarePackage::Check(const std::filesystem::path& path, const PackageRules& rules,
                                       const std::function<bool()>& cancelled) {
  std::uint64_t size = 0;
  PackageFailure failure = PackageFailure::kNone;
  const int fd = OpenPackageFile(path, size, failure);
  if (fd < 0) return failure;
  CPackageBytes bytes;
  bytes.MakeStreamed(std::size_t(size));
  CPackageHeader header;
  bool bCopyFailed = false;
  failure = ReadAndCheck(fd, bytes, rules, nullptr, header, bCopyFailed, cancelled);
  ::close(fd);
  return failure;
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
    m_pBlock = std::exchange(other.m_pBlock, nullptr);
    m_head = std::exchange(other.m_head, {});
    m_bStreamed = std::exchange(other.m_bStreamed, false);
  }
  return *this;
}

void CPackageBytes::Reset() {
  if (m_pData != nullptr) ::munmap(const_cast<std::uint8_t*>(m_pData), m_nSize);
  if (m_nCopy >= 0) ::close(m_nCopy);
  m_pData = nullptr;
  m_nSize = 0;
  m_nCopy = -1;
  m_pBlock = nullptr;
  m_head.clear();
  m_bStreamed = false;
}

void CPackageBytes::KeepHead(const std::uint8_t* pBytes, std::size_t nLength) { m_head.assign(pBytes, pBytes + nLength); }

void CPackageBytes::AddToHead(const std::uint8_t* pBytes, std::size_t nLength) {
  m_head.insert(m_head.end(), pBytes, pBytes + nLength);
}

void CPackageBytes::MakeStreamed(std::size_t nSize) {
  Reset();
  m_nSize = nSize;
  m_bStreamed = true;
}

const std::uint8_t* CPackageBytes::At(std::uint64_t nOffset, std::size_t nLength) const {
  return nOffset + nLength <= m_head.size() ? m_head.data() + nOffset : m_pData + nOffset;
}

bool CPackageBytes::MakeCopy(const platform::FolderHandle& folder, std::size_t nSize) {
  Reset();
  // Unnamed: no other program can open it, and it is gone with the last
  // descriptor, also when the program ends abruptly.
  const int fd = ::openat(folder.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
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
  // Mapped whole at once: one call rather than one fault per page.
  void* map = ::mmap(nullptr, nSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (map == MAP_FAILED) return false;
  m_pBlock = static_cast<std::uint8_t*>(map);
  m_pData = m_pBlock;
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
  const std::uint8_t* rec = m_bytes.At(at, kPackageEntrySize);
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
  const std::uint8_t* rec = m_bytes.At(at, kPackagePartSize);
  part.nTarget = ReadU32(rec);
  part.nPartId = ReadU32(rec + 4);
  part.nOffset = ReadU32(rec + 8);
  part.nLength = ReadU32(rec + 12);
  for (std::size_t v = 0; v < part.nVersion.size(); ++v) part.nVersion[v] = ReadU32(rec + 16 + 4 * v);
  std::memcpy(part.md5.data(), rec + 296, part.md5.size());
  return part;
}

CPackageData CFirmwarePackage::EntryData(std::uint32_t i) const {
  CPackageEntry entry = Entry(i);
  if (i >= PartCount()) return {};
  return Bytes(entry.nOffset, entry.nLength);
}

CPackageData CFirmwarePackage::PartData(std::uint32_t k) const {
  CPackagePart part = Part(k);
  if (k >= PartCount()) return {};
  return Bytes(part.nOffset, part.nLength);
}

CPackageData CFirmwarePackage::Bytes(std::uint32_t nOffset, std::uint32_t nLength) const {
  if (!RangeInside(nOffset, nLength, Size())) return {};
  return {{Data() + nOffset, nLength}, m_bytes.CopyFile(), nOffset};
}

const std::uint8_t* CPackageReader::Next(std::size_t nLength) {
  if (nLength > kBlock || nLength > m_data.size() - m_nAt) return nullptr;
  const std::size_t at = m_nAt;
  m_nAt += nLength;
  if (m_data.File() < 0) return m_data.data() + at;
  if (at + nLength > m_nBlockEnd) {
    // Keeps the bytes not yet taken and reads the next block after them.
    if (!m_pBlock) m_pBlock = std::make_unique_for_overwrite<std::uint8_t[]>(kBlock);
    const std::size_t kept = m_nBlockEnd - at;
    std::memmove(m_pBlock.get(), m_pBlock.get() + (at - m_nBlockAt), kept);
    m_nBlockAt = at;
    const std::size_t want = std::min(kBlock, m_data.size() - at) - kept;
    if (!TransferAllAt(::pread, m_data.File(), m_pBlock.get() + kept, want, m_data.FileOffset() + m_nBlockEnd)) {
      m_nAt = m_data.size();  // nothing more from this copy
      m_nBlockAt = m_nBlockEnd = 0;
      return nullptr;
    }
    m_nBlockEnd += want;
  }
  return m_pBlock.get() + (at - m_nBlockAt);
}
