#include "app/UpdateFileCheck.h"

#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FileReads.h"
#include "text/TextUtil.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;
// What a gzip'd tar may unpack to before it is taken for something else
// (a body that unpacks without end).
constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t(16) << 30;
constexpr std::size_t kTarBlock = 512;
// The end of a zip archive lies in its last 22 bytes plus a comment of at
// most 65535 bytes.
constexpr std::size_t kZipTailBytes = 22 + 65535;

// An open plain file, closed when it goes.
class CFile {
 public:
  explicit CFile(const std::filesystem::path& path) : m_fd(platform::OpenPlainFile(path)) {}
  ~CFile() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  // The next up to nMax bytes; empty at the end. False on a read error.
  bool Read(std::size_t nMax, std::string& bytes) {
    bytes.clear();
    return platform::ReadUpTo(m_fd, nMax, bytes);
  }
  // The file's last bytes, at most nMax of them.
  bool ReadTail(std::size_t nMax, std::string& bytes) {
    const off_t nSize = ::lseek(m_fd, 0, SEEK_END);
    if (nSize < 0) return false;
    const off_t nFrom = nSize > off_t(nMax) ? nSize - off_t(nMax) : 0;
    if (::lseek(m_fd, nFrom, SEEK_SET) != nFrom) return false;
    return Read(nMax, bytes);
  }

 private:
  int m_fd;
};

// A tar header block: its checksum (octal, at 148) is the sum of its bytes
// with the checksum field taken as blanks, and it names a member.
bool IsTarHeader(std::string_view block) {
  if (block.size() < kTarBlock || block[0] == '\0') return false;
  unsigned nSum = 0;
  for (std::size_t i = 0; i < kTarBlock; ++i) {
    nSum += (i >= 148 && i < 156) ? unsigned(' ') : unsigned(static_cast<unsigned char>(block[i]));
  }
  unsigned nField = 0;
  bool bDigits = false;
  for (std::size_t i = 148; i < 156; ++i) {
    const char c = block[i];
    if (c >= '0' && c <= '7') {
      nField = nField * 8 + unsigned(c - '0');
      bDigits = true;
    } else if (c == ' ' || c == '\0') {
      if (bDigits) break;
    } else {
      return false;
    }
  }
  return bDigits && nField == nSum;
}

// A gzip stream read to its end (zlib checks its CRC and length) whose
// content begins with a tar header.
bool IsGzipTar(CFile& file) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
  std::string in;
  std::vector<unsigned char> out(kBlock);
  std::string head;
  std::uint64_t nUnpacked = 0;
  int nResult = Z_OK;
  bool bOutputFull = false;  // inflate may hold more output for no more input
  while (nResult != Z_STREAM_END) {
    if (stream.avail_in == 0 && !bOutputFull) {
      if (!file.Read(kBlock, in) || in.empty()) break;
      stream.next_in = reinterpret_cast<Bytef*>(in.data());
      stream.avail_in = uInt(in.size());
    }
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    nResult = inflate(&stream, Z_NO_FLUSH);
    if (nResult != Z_OK && nResult != Z_STREAM_END) break;
    const std::size_t nOut = out.size() - stream.avail_out;
    bOutputFull = stream.avail_out == 0;
    if (head.size() < kTarBlock) {
      head.append(reinterpret_cast<const char*>(out.data()), std::min(nOut, kTarBlock - head.size()));
    }
    nUnpacked += nOut;
    if (nUnpacked > kMaxUnpackedBytes) break;
  }
  inflateEnd(&stream);
  return nResult == Z_STREAM_END && IsTarHeader(head);
}

// A zip archive: a local file header (or the end record of an empty
// archive) first, and the end record in its tail.
bool IsZip(CFile& file) {
  std::string bytes;
  if (!file.Read(4, bytes) || !(bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06"))) return false;
  if (!file.ReadTail(kZipTailBytes, bytes)) return false;
  return bytes.find("PK\x05\x06") != std::string::npos;
}

// A Debian package: an ar archive whose first member is "debian-binary".
bool IsDebianPackage(CFile& file) {
  std::string bytes;
  return file.Read(8 + 13, bytes) && bytes.starts_with("!<arch>\ndebian-binary");
}

// An ELF executable (an AppImage is one).
bool IsElf(CFile& file) {
  std::string bytes;
  return file.Read(4, bytes) && bytes.starts_with("\x7f" "ELF");
}

// A Windows executable: "MZ", and the PE signature where its offset at 0x3C
// points.
bool IsWindowsExecutable(CFile& file) {
  std::string bytes;
  if (!file.Read(4096, bytes) || bytes.size() < 0x40 || !bytes.starts_with("MZ")) return false;
  std::uint32_t nPe = 0;
  for (int i = 3; i >= 0; --i) nPe = (nPe << 8) | static_cast<unsigned char>(bytes[0x3C + std::size_t(i)]);
  return nPe + 4 <= bytes.size() && bytes.compare(nPe, 4, std::string("PE\0\0", 4)) == 0;
}

// A Windows Installer package: a compound file.
bool IsCompoundFile(CFile& file) {
  std::string bytes;
  return file.Read(8, bytes) && bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

struct FormatRow {
  const char* ending;  // of the file name, letter case aside
  bool (*check)(CFile& file);
};

constexpr std::array<FormatRow, 7> kFormats = {{
    {".tar.gz", IsGzipTar},
    {".tgz", IsGzipTar},
    {".zip", IsZip},
    {".deb", IsDebianPackage},
    {".AppImage", IsElf},
    {".exe", IsWindowsExecutable},
    {".msi", IsCompoundFile},
}};

bool EndsWithNoCase(std::string_view name, std::string_view ending) {
  return name.size() > ending.size() && EqualNoCaseAscii(name.substr(name.size() - ending.size()), ending);
}

}  // namespace

bool IsUpdateFileOfItsFormat(const std::filesystem::path& file, std::string_view name) {
  for (const FormatRow& row : kFormats) {
    if (!EndsWithNoCase(name, row.ending)) continue;
    CFile open(file);
    return open.IsOpen() && row.check(open);
  }
  return true;
}
