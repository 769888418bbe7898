#include "app/UpdateFileCheck.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileReads.h"
#include "text/TextUtil.h"

namespace {

using Cancelled = std::function<bool()>;

constexpr std::size_t kBlock = 64 * 1024;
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
  // The nCount bytes at nOffset; fewer (or none) where the file ends
  // before them.
  bool ReadAt(std::uint64_t nOffset, std::size_t nCount, std::string& bytes) {
    bytes.clear();
    const off_t nSize = ::lseek(m_fd, 0, SEEK_END);
    if (nSize < 0) return false;
    if (nOffset >= std::uint64_t(nSize)) return true;
    if (::lseek(m_fd, off_t(nOffset), SEEK_SET) != off_t(nOffset)) return false;
    return Read(nCount, bytes);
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
// with the checksum field taken as blanks, and it names a member. tar takes
// the sum of the bytes read as unsigned and as signed numbers (some tars
// wrote the signed one): so does this check.
bool IsTarHeader(std::string_view block) {
  if (block.size() < kTarBlock || block[0] == '\0') return false;
  long nUnsigned = 0;
  long nSigned = 0;
  for (std::size_t i = 0; i < kTarBlock; ++i) {
    const char c = (i >= 148 && i < 156) ? ' ' : block[i];
    nUnsigned += static_cast<unsigned char>(c);
    nSigned += static_cast<signed char>(c);
  }
  long nField = 0;
  bool bDigits = false;
  for (std::size_t i = 148; i < 156; ++i) {
    const char c = block[i];
    if (c >= '0' && c <= '7') {
      nField = nField * 8 + (c - '0');
      bDigits = true;
    } else if (c == ' ' || c == '\0') {
      if (bDigits) break;
    } else {
      return false;
    }
  }
  return bDigits && (nField == nUnsigned || nField == nSigned);
}

// Unpacks a gzip file block by block, as zlib's own reader does: member
// after member, each checked against its digest and length, bytes after
// the last member ignored. What it unpacks to is judged as it comes out.
class CGzipTarReader {
 public:
  explicit CGzipTarReader(const Cancelled& cancelled) : m_cancelled(cancelled), m_out(kBlock) {}
  ~CGzipTarReader() {
    if (m_bStarted) inflateEnd(&m_stream);
  }
  CGzipTarReader(const CGzipTarReader&) = delete;
  CGzipTarReader& operator=(const CGzipTarReader&) = delete;

  // Whether the file is a whole gzip stream of a tar.
  bool Read(CFile& file) {
    if (inflateInit2(&m_stream, 16 + MAX_WBITS) != Z_OK) return false;
    m_bStarted = true;
    bool bInMember = true;  // the first member begins the file
    for (;;) {
      if (m_stream.avail_in == 0 && !ReadMore(file, false)) return false;
      if (m_stream.avail_in == 0) return !bInMember && m_bTar;  // the file's end
      if (!bInMember) {
        // Another member begins with the gzip magic; anything else ends
        // the stream (gzip ignores it).
        if (m_stream.avail_in < 2 && !ReadMore(file, true)) return false;
        if (m_stream.avail_in < 2 || m_stream.next_in[0] != 0x1F || m_stream.next_in[1] != 0x8B) return m_bTar;
        if (inflateReset(&m_stream) != Z_OK) return false;
        bInMember = true;
      }
      // Output until the input is used up (a full output block may hide
      // more output for the same input) or the member ends.
      do {
        if (Stopped()) return false;
        m_stream.next_out = m_out.data();
        m_stream.avail_out = uInt(m_out.size());
        const int nResult = inflate(&m_stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible without more
        // input: that is read next.
        if (nResult != Z_OK && nResult != Z_STREAM_END && nResult != Z_BUF_ERROR) return false;
        if (!TakeOutput(m_out.size() - m_stream.avail_out)) return false;
        if (nResult == Z_STREAM_END) {
          bInMember = false;
          break;
        }
      } while (m_stream.avail_out == 0);
    }
  }

 private:
  bool Stopped() const { return m_cancelled && m_cancelled(); }

  // The next block of the file as input, after the input not yet used when
  // bKeep is set. False on a read error or a cancel.
  bool ReadMore(CFile& file, bool bKeep) {
    if (Stopped()) return false;
    std::string kept;
    if (bKeep) kept.assign(reinterpret_cast<const char*>(m_stream.next_in), m_stream.avail_in);
    if (!file.Read(kBlock, m_in)) return false;
    m_in.insert(0, kept);
    m_stream.next_in = reinterpret_cast<Bytef*>(m_in.data());
    m_stream.avail_in = uInt(m_in.size());
    return true;
  }

  // nOut more bytes unpacked: the tar header judged once its block is out,
  // and the bound.
  bool TakeOutput(std::size_t nOut) {
    if (m_head.size() < kTarBlock) {
      m_head.append(reinterpret_cast<const char*>(m_out.data()), std::min(nOut, kTarBlock - m_head.size()));
      if (m_head.size() == kTarBlock) {
        m_bTar = IsTarHeader(m_head);
        if (!m_bTar) return false;
      }
    }
    m_nUnpacked += nOut;
    return m_nUnpacked <= kMaxUnpackedUpdateBytes;
  }

  const Cancelled& m_cancelled;
  z_stream m_stream{};
  bool m_bStarted = false;
  std::string m_in;
  std::vector<unsigned char> m_out;
  std::string m_head;
  bool m_bTar = false;
  std::uint64_t m_nUnpacked = 0;
};

bool IsGzipTar(CFile& file, const Cancelled& cancelled) { return CGzipTarReader(cancelled).Read(file); }

// A zip archive: a local file header (or the end record of an empty
// archive) first, and the end record in its tail.
bool IsZip(CFile& file, const Cancelled&) {
  std::string bytes;
  if (!file.Read(4, bytes) || !(bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06"))) return false;
  if (!file.ReadTail(kZipTailBytes, bytes)) return false;
  return bytes.find("PK\x05\x06") != std::string::npos;
}

// A Debian package: an ar archive whose first member is "debian-binary".
bool IsDebianPackage(CFile& file, const Cancelled&) {
  std::string bytes;
  return file.Read(8 + 13, bytes) && bytes.starts_with("!<arch>\ndebian-binary");
}

// An ELF executable (an AppImage is one).
bool IsElf(CFile& file, const Cancelled&) {
  std::string bytes;
  return file.Read(4, bytes) && bytes.starts_with("\x7f" "ELF");
}

// A Windows executable: "MZ", and the PE signature where its offset at 0x3C
// points, anywhere in the file (linkers put it past a long DOS stub too).
bool IsWindowsExecutable(CFile& file, const Cancelled&) {
  std::string bytes;
  if (!file.Read(0x40, bytes) || bytes.size() < 0x40 || !bytes.starts_with("MZ")) return false;
  // The offset is any 32-bit number: compared in 64 bits, it cannot wrap.
  std::uint64_t nPe = 0;
  for (int i = 3; i >= 0; --i) nPe = (nPe << 8) | static_cast<unsigned char>(bytes[0x3C + std::size_t(i)]);
  return file.ReadAt(nPe, 4, bytes) && bytes == std::string_view("PE\0\0", 4);
}

// A Windows Installer package: a compound file.
bool IsCompoundFile(CFile& file, const Cancelled&) {
  std::string bytes;
  return file.Read(8, bytes) && bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

struct FormatRow {
  const char* ending;  // of the file name, letter case aside
  bool (*check)(CFile& file, const Cancelled& cancelled);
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

bool IsUpdateFileOfItsFormat(const std::filesystem::path& file, std::string_view name,
                             const std::function<bool()>& cancelled) {
  for (const FormatRow& row : kFormats) {
    if (!EndsWithNoCase(name, row.ending)) continue;
    CFile open(file);
    return open.IsOpen() && row.check(open, cancelled);
  }
  return true;
}
