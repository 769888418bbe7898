#include "firmware/FirmwarePackage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "firmware/FirmwareJob.h"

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

// Reads exactly nSize bytes from fd in large blocks.
bool ReadWhole(int fd, std::uint8_t* pBuffer, std::size_t nSize) {
  constexpr std::size_t kBlock = std::size_t(8) << 20;
  std::size_t done = 0;
  while (done < nSize) {
    ssize_t n = ::read(fd, pBuffer + done, std::min(kBlock, nSize - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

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
  bool bRead = ReadWhole(fd, data.get(), std::size_t(size));
  ::close(fd);
  if (!bRead) return PackageFailure::kRead;

  if (pJob != nullptr && rules.bSetsCheckingStep) pJob->m_nStep = 4;

  CPackageHeader header;
  std::memcpy(header.szTag.data(), data.get(), kPackageTagSize);
  header.nModel = ReadU32(data.get() + 28);
  header.nParts = ReadU32(data.get() + 32);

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

  // The tables: table A always precedes table B, so a reader of table B
  // needs both inside the file.
  const std::uint32_t n = header.nParts;
  if (n < rules.nMinParts) return PackageFailure::kBounds;
  const std::uint64_t descriptorEnd =
      rules.table == PackageTable::kParts ? PartOffset(n, n) : EntryOffset(n);
  if (descriptorEnd > size) return PackageFailure::kBounds;

  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t nOffset = 0;
    std::uint32_t nLength = 0;
    const std::uint8_t* pDigest = nullptr;
    if (rules.table == PackageTable::kParts) {
      const std::uint8_t* rec = data.get() + PartOffset(n, i);
      nOffset = ReadU32(rec + 8);
      nLength = ReadU32(rec + 12);
      pDigest = rec + 296;
    } else {
      const std::uint8_t* rec = data.get() + EntryOffset(i);
      nOffset = ReadU32(rec + 8);
      nLength = ReadU32(rec + 12);
      pDigest = rec + 16;
    }
    if (!RangeInside(nOffset, nLength, size)) return PackageFailure::kBounds;
    Md5Digest digest = ComputeMd5(data.get() + nOffset, nLength);
    if (std::memcmp(digest.data(), pDigest, digest.size()) != 0) return PackageFailure::kDigest;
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
