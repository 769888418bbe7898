// The check of a downloaded update file of the program, for every format a
// name can announce. A gzip'd tar is judged against zlib's own file reader
// (member after member, each with its digest and length, bytes after the
// last member ignored): the check takes the file exactly when zlib reads it
// whole, it unpacks to no more than the bound and it begins with a tar
// header; and what it takes begins with a header a plain tar reader
// accepts. A Windows executable is taken exactly when it begins with "MZ"
// and its header offset points, inside the file, at the PE signature. A
// check told to stop refuses the file.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/UpdateFileCheck.h"
#include "fuzz/FuzzInput.h"

namespace {

const char* const kNames[] = {"odm-2.0.tar.gz", "odm-2.0.TGZ",      "odm-2.0.zip",   "odm_2.0_amd64.deb",
                              "odm.AppImage",   "Setup-2.0.exe",    "Setup-2.0.msi", "odm-2.0.bin"};

// How zlib's reader sees the file: read whole without an error, how much it
// unpacks to (counted up to just past the bound) and its first 512 bytes.
struct ZlibView {
  bool bWhole = false;
  std::uint64_t nUnpacked = 0;
  std::string head;
};

ZlibView ReadWithZlib(const std::filesystem::path& path) {
  ZlibView view;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return view;
  gzbuffer(file, 64 * 1024);
  // A file that does not begin as gzip is read as it is by gzread: that is
  // no gzip file here.
  char block[64 * 1024];
  int n = 0;
  while ((n = gzread(file, block, sizeof block)) > 0) {
    if (view.head.size() < 512) view.head.append(block, std::min<std::size_t>(std::size_t(n), 512 - view.head.size()));
    view.nUnpacked += std::uint64_t(n);
    if (view.nUnpacked > kMaxUnpackedUpdateBytes) break;
  }
  int nError = Z_OK;
  gzerror(file, &nError);
  view.bWhole = n == 0 && nError == Z_OK && gzdirect(file) == 0;
  gzclose(file);
  return view;
}

// A tar header as a plain reader takes it: the checksum field read as an
// octal number (NULs and blanks before it, as old tars wrote them, a blank
// or NUL after), equal to the sum of the block's bytes with the field
// counted as blanks, the bytes read as unsigned or as signed numbers; a
// member named.
bool TarReaderTakesHeader(const std::string& block) {
  if (block.size() < 512 || block[0] == '\0') return false;
  char field[9] = {};
  std::memcpy(field, block.data() + 148, 8);
  const char* from = field;
  while (from < field + 8 && (*from == '\0' || *from == ' ')) ++from;
  char* end = nullptr;
  const unsigned long nStored = std::strtoul(from, &end, 8);
  if (end == from || (*end != '\0' && *end != ' ')) return false;
  long nUnsigned = 8 * ' ';
  long nSigned = 8 * ' ';
  for (std::size_t i = 0; i < 512; ++i) {
    if (i >= 148 && i < 156) continue;
    nUnsigned += static_cast<unsigned char>(block[i]);
    nSigned += static_cast<signed char>(block[i]);
  }
  return long(nStored) == nUnsigned || long(nStored) == nSigned;
}

// A Windows executable as its loader finds its header: "MZ", a DOS header
// of 64 bytes, and "PE\0\0" where the 32-bit offset at 0x3C points.
bool LoaderFindsPeHeader(std::string_view bytes) {
  if (bytes.size() < 0x40 || !bytes.starts_with("MZ")) return false;
  std::uint32_t nPe = 0;
  for (int i = 3; i >= 0; --i) nPe = (nPe << 8) | static_cast<unsigned char>(bytes[0x3C + std::size_t(i)]);
  return nPe < bytes.size() && bytes.size() - nPe >= 4 && bytes.substr(nPe, 4) == std::string_view("PE\0\0", 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile file("update.bin");
  fuzz::Input in(data, size);
  const std::string name = kNames[in.Pick(std::size(kNames))];
  fuzz::StopAt stop(in.Byte());
  const std::string_view bytes = in.Rest();
  file.Write(bytes);

  const bool bTaken = IsUpdateFileOfItsFormat(file.Path(), name, stop.Ask());
  if (stop.Stopped()) fuzz::Require(!bTaken, "a check told to stop took the file");
  if (stop.Stopped()) return 0;
  if (name.ends_with(".exe")) {
    fuzz::Require(bTaken == LoaderFindsPeHeader(bytes), "the check and the loader differ on a Windows executable");
    return 0;
  }
  if (name.find(".tar.gz") == std::string::npos) return 0;

  const ZlibView zlib = ReadWithZlib(file.Path());
  const bool bZlibTakes =
      zlib.bWhole && zlib.nUnpacked <= kMaxUnpackedUpdateBytes && zlib.head.size() == 512;
  if (bTaken) {
    fuzz::Require(bZlibTakes, "the check took a gzip file that zlib does not read whole within the bound");
    fuzz::Require(TarReaderTakesHeader(zlib.head), "the check took a file whose first block is no tar header");
  } else if (bZlibTakes && TarReaderTakesHeader(zlib.head)) {
    // zlib reads it and a plain reader takes its header: only a checksum
    // form the check is stricter about may differ (other white space, a
    // sign).
    const std::string field = zlib.head.substr(148, 8);
    fuzz::Require(field.find_first_of("\t\n\v\f\r+-") != std::string::npos,
                  "the check refused a whole gzip'd tar");
  }
  return 0;
}
