#pragma once
// Firmware package (".img"): a 36-byte header, two tables that describe the
// same N parts, and the parts' bytes, each part guarded by an MD5 digest.
//
//   header   0..23  tag text (8-bit, NUL-terminated, zero-padded)
//           24..27  not read
//           28..31  model code the package is for (normal-mode product id)
//           32..35  N, the number of parts
//   table A  N records of 32 bytes at 36 + 32*i:
//            target, part id, data offset, data length, MD5 (16 bytes)
//   table B  N records of 312 bytes at 36 + 32*N + 312*k:
//            target, part id, data offset, data length, five version
//            numbers, 260 bytes not read, MD5 (16 bytes)
//
// All integers are unsigned 32-bit little-endian. A package is read whole
// and checked before anything is sent to a device; every record and every
// part must lie inside the file.
//
// What is sent is what was checked: while a package is read, its bytes go
// into a copy of the program's own, an unnamed file in the data folder that
// no other program can reach and that is gone once the package is released,
// and the digests are taken from the very buffers written to that copy. The
// original file may then change or vanish (a drive pulled out during an
// update) without effect. The file passes through a few buffers; the
// header and tables are kept in memory when they fit in one of them, images
// are read from the copy's file as they are sent (CPackageReader), and the
// copy is mapped for the rest, read a few pages at a time, so the memory a
// check takes does not grow with the package. Where no such
// file can be made (no data folder, a full disk) the package is read into
// memory instead.
//
// A file that is not to be sent (a download, before it takes its name) is
// checked the same way without any copy (CFirmwarePackage::Check): read
// once, nothing written.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "firmware/Md5.h"
#include "platform/FolderHandle.h"

class CFirmwareJob;

constexpr std::size_t kPackageHeaderSize = 36;
constexpr std::size_t kPackageEntrySize = 32;
constexpr std::size_t kPackagePartSize = 312;
constexpr std::size_t kPackageTagSize = 24;

struct CPackageHeader {
  std::array<char, kPackageTagSize> szTag{};
  std::uint32_t nModel = 0;
  std::uint32_t nParts = 0;

  // The tag text up to its first NUL.
  std::string TagText() const;
};

// Record of table A.
struct CPackageEntry {
  std::uint32_t nTarget = 0;
  std::uint32_t nPartId = 0;
  std::uint32_t nOffset = 0;
  std::uint32_t nLength = 0;
  Md5Digest md5{};
};

// Record of table B.
struct CPackagePart {
  std::uint32_t nTarget = 0;
  std::uint32_t nPartId = 0;
  std::uint32_t nOffset = 0;
  std::uint32_t nLength = 0;
  std::array<std::uint32_t, 5> nVersion{};
  Md5Digest md5{};
};

// Which table a reader checks and uses.
enum class PackageTable { kEntries /* table A */, kParts /* table B */ };

// How a reader compares the header's model code.
enum class PackageModelRule {
  kTarget,             // must equal the expected model, checked before the parts
  kNone,               // not compared
  kRevisionTag,        // tag rule: see CheckRevisionTag
  kTargetAfterDigests  // must equal the expected model, checked after the parts
};

// The readers of packages, one per update path.
enum class PackageReader {
  kHid,          // plain HID part transfer
  kHidAi,        // control-report transfer with CRC
  kHidAiQb,      // single image with restart, with an auxiliary image
  kHidQb,        // single image with restart
  kHidAi50,      // auxiliary image and main parts
  kCamera,       // camera-family worker
  kHidLanguage,  // voice-prompt language worker
  kHidCard,      // card-capable HID worker
  kHidQm,        // two-stage transfer through the auxiliary interface
  kDualHid,      // two HID interfaces, no model rule
  kHidRevision,  // hardware-revision model, tag rule
  kTwoChip,      // two-chip updater
  kCameraDfu     // camera whose package carries a DFU image and a card image
};

struct PackageRules {
  PackageTable table = PackageTable::kParts;
  PackageModelRule modelRule = PackageModelRule::kTarget;
  int nExpectedModel = 0;
  // Fewest records the reader uses; a package with fewer is refused.
  std::uint32_t nMinParts = 0;
  // Whether the job's step becomes 4 (checking the package) once the file
  // is in memory.
  bool bSetsCheckingStep = true;
};

// The rules of a reader for the target model nDeviceTarget.
PackageRules GetPackageRules(PackageReader reader, int nDeviceTarget);

// Why a package was refused. The values are the step codes that the two-chip
// updater appends ("[2]" to "[8]"); every failure is shown to the user as
// "Firmware corrupted".
enum class PackageFailure : int {
  kNone = 0,
  kOpen = 2,      // file cannot be opened
  kSize = 3,      // smaller than the header
  kAllocate = 4,  // no memory for the file
  kRead = 5,      // the file could not be read whole
  kModel = 6,     // built for another model
  kBounds = 7,    // a table or a part lies outside the file, or too few parts
  kDigest = 8     // a part's bytes differ from its digest
};

// "[2]" .. "[8]" for a failure, "" for kNone.
std::string PackageFailureCode(PackageFailure failure);

// Writes the package failure into the job's 13 status texts: the failure
// heading of the page and "Firmware corrupted" ("%s. %s"), followed by the
// failure's step code when bWithStepCode is set (the two-chip updater). The
// job is not finished here; the reader's failure exit does that.
void WritePackageFailure(CFirmwareJob& job, int nPage, int nUsbStatus, PackageFailure failure,
                         bool bWithStepCode);

// Size of a plain file in bytes as the file layer (platform FileReads) gives
// it; -1 when it is no plain file or cannot be opened.
std::int64_t CountFileBytes(const std::filesystem::path& path);

// Whether the file layer refuses what stands at path as no plain file (a
// folder, FIFO, device or socket): such a package is "Not a firmware file".
// Nothing is read from it.
bool IsRefusedAsNoFile(const std::filesystem::path& path);

// The tag rule of the hardware-revision reader: true when the model code is
// acceptable for the header. When the tag text is followed by a non-zero byte
// inside the 24-byte field the model is not compared; otherwise it must be 0,
// 0x4210 or 0x4220.
bool CheckRevisionTag(const CPackageHeader& header);

// The bytes of a loaded package: a read-only mapping of its private copy, or
// a block of memory. Moves, does not copy; gives its memory or mapping back
// when destroyed.
class CPackageBytes {
 public:
  CPackageBytes() = default;
  ~CPackageBytes();
  CPackageBytes(CPackageBytes&& other) noexcept;
  CPackageBytes& operator=(CPackageBytes&& other) noexcept;

  // A private copy of nSize bytes in folder, mapped; false when it cannot
  // be made.
  bool MakeCopy(const platform::FolderHandle& folder, std::size_t nSize);
  // A block of memory of nSize bytes; false when there is no memory.
  bool MakeBlock(std::size_t nSize);
  // No bytes at all for a file of nSize bytes: it is read through a few
  // buffers and checked as it passes; only its head is kept (KeepHead,
  // AddToHead), and Data() is null.
  void MakeStreamed(std::size_t nSize);

  bool IsCopy() const { return m_nCopy >= 0; }
  bool IsStreamed() const { return m_bStreamed; }
  // The private copy's file (-1 for a block).
  int CopyFile() const { return m_nCopy; }
  const std::uint8_t* Data() const { return m_pData; }
  std::uint8_t* Block() { return m_pBlock; }
  std::size_t Size() const { return m_nSize; }
  // Gives back the pages of [nOffset, nOffset + nLength) that reading has
  // brought into memory (a copy is read again from its file when needed;
  // a block keeps its bytes).
  void DropPages(std::size_t nOffset, std::size_t nLength) const;
  // Keeps a copy's first nLength bytes (header and tables) in memory as well:
  // they are read there, and the mapping's pages are not touched for them.
  void KeepHead(const std::uint8_t* pBytes, std::size_t nLength);
  // Adds the next nLength bytes of the file to the head kept.
  void AddToHead(const std::uint8_t* pBytes, std::size_t nLength);
  // Where the nLength bytes at nOffset are read: in the head kept, or else
  // in Data().
  const std::uint8_t* At(std::uint64_t nOffset, std::size_t nLength) const;

 private:
  void Reset();

  const std::uint8_t* m_pData = nullptr;
  std::size_t m_nSize = 0;
  int m_nCopy = -1;
  std::uint8_t* m_pBlock = nullptr;  // a block: its writable bytes
  std::vector<std::uint8_t> m_head;  // a copy or streamed: its first bytes, see KeepHead
  bool m_bStreamed = false;
};

// Bytes of a loaded package (a part's, usually), valid while the package
// is: where they lie in memory and, in a private copy, where in its file.
// Converts to and from a plain span (bytes in memory only).
class CPackageData {
 public:
  CPackageData() = default;
  CPackageData(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}  // NOLINT(google-explicit-constructor)
  CPackageData(std::span<const std::uint8_t> bytes, int nFile, std::uint64_t nFileOffset)
      : m_bytes(bytes), m_nFile(nFile), m_nFileOffset(nFileOffset) {}
  operator std::span<const std::uint8_t>() const { return m_bytes; }  // NOLINT(google-explicit-constructor)

  const std::uint8_t* data() const { return m_bytes.data(); }
  std::size_t size() const { return m_bytes.size(); }
  bool empty() const { return m_bytes.empty(); }
  auto begin() const { return m_bytes.begin(); }
  auto end() const { return m_bytes.end(); }
  // The private copy's file (-1: memory only) and where the bytes begin in it.
  int File() const { return m_nFile; }
  std::uint64_t FileOffset() const { return m_nFileOffset; }

 private:
  std::span<const std::uint8_t> m_bytes;
  int m_nFile = -1;
  std::uint64_t m_nFileOffset = 0;
};

// Reads package bytes in order, as they are sent: from a private copy with
// one read per block into a buffer of its own (the pages sent are never
// mapped into this process), from memory in place.
class CPackageReader {
 public:
  static constexpr std::size_t kBlock = std::size_t(64) * 1024;

  explicit CPackageReader(const CPackageData& data) : m_data(data) {}
  // The next nLength bytes (at most kBlock), valid until the next call;
  // nullptr when fewer are left or the copy cannot be read.
  const std::uint8_t* Next(std::size_t nLength);

 private:
  CPackageData m_data;
  std::size_t m_nAt = 0;  // bytes taken
  std::unique_ptr<std::uint8_t[]> m_pBlock;
  std::size_t m_nBlockAt = 0;   // offset of the buffer's first byte
  std::size_t m_nBlockEnd = 0;  // offset after its last byte read
};

// One package, read whole and checked. Not copyable; its bytes are released
// by Release or the destructor.
class CFirmwarePackage {
 public:
  CFirmwarePackage() = default;
  CFirmwarePackage(const CFirmwarePackage&) = delete;
  CFirmwarePackage& operator=(const CFirmwarePackage&) = delete;

  // Reads the file and checks it by the rules, in this order: open, size of
  // at least the header, memory, one whole read, (job step 4), model rule,
  // tables inside the file and at least nMinParts records, then each record
  // of the rules' table in order: its bytes inside the file, then its digest.
  // The digests are taken while the file is read. On success the package
  // holds the file's bytes; on failure it is empty. pJob, when given,
  // receives step 4 as the rules say.
  PackageFailure Load(const std::filesystem::path& path, const PackageRules& rules,
                      CFirmwareJob* pJob = nullptr);

  // The same check as Load, in the same order and with the same answer, of
  // a file that is not to be sent (a download before it takes its name):
  // its bytes are read once, through a few buffers, and nothing is kept or
  // written; while it is read only its header and tables stay in memory.
  // cancelled, when given, is asked once per chunk read: once it says true
  // the check ends at once, refusing the file (kRead).
  static PackageFailure Check(const std::filesystem::path& path, const PackageRules& rules,
                              const std::function<bool()>& cancelled = {});

  void Release();

  bool IsLoaded() const { return m_bytes.Data() != nullptr; }
  const std::uint8_t* Data() const { return m_bytes.Data(); }
  std::size_t Size() const { return m_bytes.Size(); }
  const CPackageHeader& Header() const { return m_header; }
  std::uint32_t PartCount() const { return m_header.nParts; }

  // Records of the loaded package; the index must be below PartCount().
  CPackageEntry Entry(std::uint32_t i) const;
  CPackagePart Part(std::uint32_t k) const;
  CPackageData EntryData(std::uint32_t i) const;
  CPackageData PartData(std::uint32_t k) const;

 private:
  CPackageData Bytes(std::uint32_t nOffset, std::uint32_t nLength) const;

  CPackageBytes m_bytes;
  CPackageHeader m_header;
};
