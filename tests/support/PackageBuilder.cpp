/*
 * Builds firmware packages in memory, with helpers that make DFU, Intel HEX, gzip and tar content.
 * The builder's setters only collect content; Build lays it out as a 36-byte header, the
 * descriptors, the part data back to back and then the trailer. The image it returns remembers
 * where each part's data starts, so a test can then damage or redirect single fields; these edits
 * recompute no digest.
 */
#include "support/PackageBuilder.h"

#include <md5.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// Little-endian: 0x4D15 is stored as 15 4D 00 00. The range check comes first, so a field that
// does not fit throws with no byte changed.
void PutU32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  if (offset + 4 > bytes.size()) throw std::out_of_range("package field outside the file");
  for (int i = 0; i < 4; ++i) bytes[offset + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

}  // namespace

void PackageImage::SetU32(std::size_t offset, std::uint32_t value) { PutU32(bytes, offset, value); }

std::uint32_t PackageImage::GetU32(std::size_t offset) const {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | std::uint8_t(bytes.at(offset + std::size_t(i)));
  return value;
}

void PackageImage::SetOffset(PackageTableId table, std::uint32_t k, std::uint32_t offset) {
  SetU32((table == PackageTableId::kA ? RecordA(k) : RecordB(k)) + 8, offset);
}

void PackageImage::SetLength(PackageTableId table, std::uint32_t k, std::uint32_t length) {
  SetU32((table == PackageTableId::kA ? RecordA(k) : RecordB(k)) + 12, length);
}

// XOR with a nonzero value is sure to change the byte, and a second flip restores it. The stored
// digests stay as they were, so they no longer match the data.
void PackageImage::FlipDataByte(std::uint32_t k, std::size_t i) {
  bytes.at(dataOffsets.at(k) + i) ^= 0x5A;
}

void PackageImage::FlipDigestByte(PackageTableId table, std::uint32_t k) {
  std::size_t at = table == PackageTableId::kA ? RecordA(k) + 16 : RecordB(k) + 296;
  bytes.at(at) ^= 0x01;
}

// At most 23 bytes are copied over a zeroed field, so the tag keeps a terminating zero; TagBytes
// can fill all 24.
PackageBuilder& PackageBuilder::Tag(const std::string& tag) {
  m_tag.fill(0);
  std::memcpy(m_tag.data(), tag.data(), std::min<std::size_t>(tag.size(), 23));
  return *this;
}

PackageBuilder& PackageBuilder::TagBytes(const std::array<char, 24>& bytes) {
  m_tag = bytes;
  return *this;
}

PackageBuilder& PackageBuilder::Model(std::uint32_t model) {
  m_model = model;
  return *this;
}

PackageBuilder& PackageBuilder::AddPart(PackagePartContent part) {
  m_parts.push_back(std::move(part));
  return *this;
}

PackageBuilder& PackageBuilder::AddPart(std::uint32_t target, std::uint32_t partId, std::string data) {
  PackagePartContent part;
  part.target = target;
  part.partId = partId;
  part.data = std::move(data);
  return AddPart(std::move(part));
}

PackageBuilder& PackageBuilder::Trailer(std::string bytes) {
  m_trailer = std::move(bytes);
  return *this;
}

// Targets 0 and 2 go to interface 0, every other target to interface 1. Only the low byte of the
// id is kept: 0x101 becomes 1.
std::vector<std::pair<std::uint8_t, std::string>> PackageBuilder::PartsFor(int nInterface) const {
  std::vector<std::pair<std::uint8_t, std::string>> parts;
  for (const PackagePartContent& part : m_parts) {
    const int nTo = (part.target == 0 || part.target == 2) ? 0 : 1;
    if (nTo == nInterface) parts.emplace_back(std::uint8_t(part.partId & 0xFF), part.data);
  }
  return parts;
}

PackageImage PackageBuilder::Build() const {
  PackageImage img;
  img.parts = std::uint32_t(m_parts.size());
  // Each part takes 344 bytes of descriptors: 32 in table A (digest at 16, 16 bytes long) and 312
  // in table B (digest at 296). With two parts the data starts at 36 + 688 = 724.
  const std::size_t descriptorEnd = 36 + 344 * m_parts.size();
  std::size_t total = descriptorEnd;
  for (const auto& part : m_parts) total += part.data.size();
  img.bytes.assign(total, '\0');

  std::memcpy(img.bytes.data(), m_tag.data(), m_tag.size());
  img.SetU32(24, 0);
  img.SetU32(28, m_model);
  img.SetU32(32, img.parts);

  std::size_t at = descriptorEnd;
  for (std::uint32_t k = 0; k < img.parts; ++k) {
    const PackagePartContent& part = m_parts[k];
    img.dataOffsets.push_back(at);
    std::memcpy(img.bytes.data() + at, part.data.data(), part.data.size());
    const auto digest = Md5Of(part.data);

    const std::size_t a = img.RecordA(k);
    img.SetU32(a, part.target);
    img.SetU32(a + 4, part.partId);
    img.SetU32(a + 8, std::uint32_t(at));
    img.SetU32(a + 12, std::uint32_t(part.data.size()));
    std::memcpy(img.bytes.data() + a + 16, digest.data(), digest.size());

    const std::size_t b = img.RecordB(k);
    img.SetU32(b, part.target);
    img.SetU32(b + 4, part.partId);
    img.SetU32(b + 8, std::uint32_t(at));
    img.SetU32(b + 12, std::uint32_t(part.data.size()));
    for (std::size_t v = 0; v < part.version.size(); ++v) img.SetU32(b + 16 + 4 * v, part.version[v]);
    std::memcpy(img.bytes.data() + b + 296, digest.data(), digest.size());

    at += part.data.size();
  }
  // Appended last, so no offset moves, and no length field or digest covers it.
  img.bytes += m_trailer;
  return img;
}

// The same seed gives the same bytes on every run. The top byte is taken because the low bits of
// such a generator repeat after short periods.
std::string PatternBytes(std::size_t n, std::uint32_t seed) {
  std::string bytes(n, '\0');
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = char(x >> 24);
  }
  return bytes;
}

std::string IntelHexFile(const std::string& bytes, std::uint32_t address) {
  auto record = [](int type, int offset, const std::string& payload) {
    std::vector<int> b = {int(payload.size()), (offset >> 8) & 0xFF, offset & 0xFF, type};
    for (char c : payload) b.push_back(static_cast<unsigned char>(c));
    int sum = 0;
    std::string line = ":";
    char hex[4];
    for (int v : b) {
      sum += v;
      std::snprintf(hex, sizeof hex, "%02X", v);
      line += hex;
    }
    // The checksum makes all bytes of the record add up to 0 modulo 256: the end record 00 00 00
    // 01 sums to 1, so it closes with FF.
    std::snprintf(hex, sizeof hex, "%02X", (-sum) & 0xFF);
    return line + hex + "\n";
  };
  std::string text = record(4, 0, std::string{char(address >> 24), char((address >> 16) & 0xFF)});
  for (std::size_t at = 0; at < bytes.size(); at += 16) text += record(0, int(at), bytes.substr(at, 16));
  return text + record(1, 0, "");
}

std::string PackageReadManyTimes(std::uint32_t model, std::size_t nBytes, std::uint32_t nRecords) {
  const std::string part = PatternBytes(nBytes, 5);
  PackageBuilder builder;
  builder.Model(model).AddPart(0, 0, part);
  for (std::uint32_t k = 1; k < nRecords; ++k) builder.AddPart(0, k, PatternBytes(10, k));
  PackageImage image = builder.Build();
  const auto digest = Md5Of(part);
  // Points every later B record at the first part's data, with the digest that matches it; the A
  // records keep their own 10 bytes. With nBytes 1,000,000 and 50 records, table B describes 50 MB
  // in a file of about 1 MB.
  for (std::uint32_t k = 1; k < nRecords; ++k) {
    image.SetOffset(PackageTableId::kB, k, std::uint32_t(image.dataOffsets[0]));
    image.SetLength(PackageTableId::kB, k, std::uint32_t(part.size()));
    std::memcpy(image.bytes.data() + image.RecordB(k) + 296, digest.data(), digest.size());
  }
  return image.bytes;
}

std::array<std::uint8_t, 16> Md5Of(const std::string& bytes) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::array<std::uint8_t, 16> digest{};
  MD5Final(digest.data(), &ctx);
  return digest;
}

// The field overwrites fill from byte 16 and is cut at the end, so the size stays exact: with size
// 20, only its first 4 bytes go in. At 16 or less it is left out.
std::string MakeDfuFile(const std::string& field, std::size_t size, char fill) {
  std::string bytes(size, fill);
  if (size > 16) bytes.replace(16, std::min(field.size(), size - 16), field.substr(0, size - 16));
  return bytes;
}

std::string GzipBytes(const std::string& bytes) {
  std::string in = bytes;
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound needs the initialised stream; room for the worst case lets the single Z_FINISH
  // call below complete.
  std::string out(deflateBound(&stream, uLong(in.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(in.data());
  stream.avail_in = uInt(in.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string MakeTar(const std::string& name, const std::string& content) {
  constexpr std::size_t kBlock = 512;
  std::string header(kBlock, '\0');
  auto field = [&header](std::size_t offset, const std::string& text) { header.replace(offset, text.size(), text); };
  auto octal = [](std::uint64_t value, int nDigits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llo", nDigits, static_cast<unsigned long long>(value));
    return std::string(text);
  };
  field(0, name.substr(0, 99));
  field(100, octal(0644, 7));
  field(108, octal(0, 7));
  field(116, octal(0, 7));
  field(124, octal(content.size(), 11));
  field(136, octal(1700000000, 11));
  // The header checksum is defined with its own field read as eight spaces, so they must be in
  // place before the sum is taken.
  field(148, std::string(8, ' '));
  header[156] = '0';
  // The literal is split so that the zeros after \0 are not read as part of the octal escape; the
  // explicit length keeps the embedded zero.
  field(257, std::string("ustar\0" "00", 8));
  unsigned nSum = 0;
  for (char c : header) nSum += static_cast<unsigned char>(c);
  field(148, octal(nSum, 6));
  header[154] = '\0';
  header[155] = ' ';
  std::string tar = header + content;
  // Pads to whole blocks, then adds the two zero blocks that end an archive: 600 bytes of content
  // give 1112, rounded to 1536, plus 1024 = 2560.
  tar.resize((tar.size() + kBlock - 1) / kBlock * kBlock + 2 * kBlock, '\0');
  return tar;
}

std::string MakeTarGz(const std::string& name, const std::string& content) { return GzipBytes(MakeTar(name, content)); }

}  // namespace testsupport
