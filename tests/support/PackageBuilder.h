#pragma once
// Firmware files for tests: ".img" packages (header, table A, table B, part
// data, MD5 digests) and BlueCore ".dfu" files with a model tag, valid or
// broken on purpose.
//
//   testsupport::PackageBuilder b;
//   b.Model(0x6010).AddPart(0, 1, Bytes(1000)).AddPart(1, 2, Bytes(300));
//   testsupport::PackageImage img = b.Build();
//   img.FlipDataByte(1, 0);            // second part no longer matches its digest
//   testsupport::WriteFile(path, img.bytes);

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Which descriptor table a change applies to.
enum class PackageTableId { kA, kB };

struct PackagePartContent {
  std::uint32_t target = 0;
  std::uint32_t partId = 0;
  std::string data;
  std::array<std::uint32_t, 5> version{};
};

// A built package and the positions needed to break it.
struct PackageImage {
  std::string bytes;
  std::uint32_t parts = 0;  // N as built

  // File offsets of the records and of each part's data.
  std::size_t RecordA(std::uint32_t i) const { return 36 + 32 * std::size_t(i); }
  std::size_t RecordB(std::uint32_t k) const { return 36 + 32 * std::size_t(parts) + 312 * std::size_t(k); }
  std::vector<std::size_t> dataOffsets;

  // Little-endian 32-bit field at a file offset.
  void SetU32(std::size_t offset, std::uint32_t value);
  std::uint32_t GetU32(std::size_t offset) const;

  void SetModel(std::uint32_t model) { SetU32(28, model); }
  void SetPartCount(std::uint32_t n) { SetU32(32, n); }
  // Offset and length of part k in one table (the other keeps its values).
  void SetOffset(PackageTableId table, std::uint32_t k, std::uint32_t offset);
  void SetLength(PackageTableId table, std::uint32_t k, std::uint32_t length);
  // Changes one byte of part k's data (both tables' digests then differ).
  void FlipDataByte(std::uint32_t k, std::size_t i);
  // Changes one byte of part k's stored digest in one table.
  void FlipDigestByte(PackageTableId table, std::uint32_t k);
  // Cuts the file to its first n bytes.
  void Truncate(std::size_t n) { bytes.resize(n); }
};

class PackageBuilder {
 public:
  // Tag text, NUL-padded to 24 bytes (at most 23 characters are kept).
  PackageBuilder& Tag(const std::string& tag);
  // The 24 tag bytes as given (for tags followed by other bytes).
  PackageBuilder& TagBytes(const std::array<char, 24>& bytes);
  PackageBuilder& Model(std::uint32_t model);
  PackageBuilder& AddPart(PackagePartContent part);
  PackageBuilder& AddPart(std::uint32_t target, std::uint32_t partId, std::string data);
  // Bytes appended after the last part (not covered by any part).
  PackageBuilder& Trailer(std::string bytes);

  PackageImage Build() const;

  // The parts one HID interface of a device receives from this package, in
  // order, as (low byte of the part id, data): interface 0 takes the targets
  // 0 and 2, interface 1 every other target.
  std::vector<std::pair<std::uint8_t, std::string>> PartsFor(int nInterface) const;

 private:
  std::array<char, 24> m_tag{};
  std::uint32_t m_model = 0;
  std::vector<PackagePartContent> m_parts;
  std::string m_trailer;
};

// n bytes of a repeatable pattern (seed picks the pattern).
std::string PatternBytes(std::size_t n, std::uint32_t seed = 1);

// A whole package of model whose nRecords records all name the bytes of its
// first part (nBytes of a pattern): its check reads those bytes nRecords
// times (beyond the few it digests at once, each again from the file),
// while the file holds them once.
std::string PackageReadManyTimes(std::uint32_t model, std::size_t nBytes, std::uint32_t nRecords);

// bytes as an Intel hex file for address (16 bytes a record).
std::string IntelHexFile(const std::string& bytes, std::uint32_t address);

// MD5 of bytes, as 16 raw bytes.
std::array<std::uint8_t, 16> Md5Of(const std::string& bytes);

// A BlueCore DFU file of size bytes whose header holds field at offset 16;
// the other bytes are fill.
std::string MakeDfuFile(const std::string& field, std::size_t size = 2048, char fill = '\0');

// bytes as a gzip stream.
std::string GzipBytes(const std::string& bytes);

// A tar holding one file, name with content (its header, the content
// padded to whole blocks, the two blocks that end an archive).
std::string MakeTar(const std::string& name, const std::string& content);

// A gzip'd tar holding one file, name with content: the program's update
// file as the server serves it.
std::string MakeTarGz(const std::string& name, const std::string& content);

}  // namespace testsupport
