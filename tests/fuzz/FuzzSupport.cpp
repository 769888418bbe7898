/*
 * Gives the fuzz targets their files on disk and their way to fail: the first ScratchFile creates
 * one temporary folder for the process, later ones share it, and Broken prints the property and
 * aborts.
 */
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "fuzz/FuzzInput.h"

namespace fuzz {
namespace {

// A folder of this process, removed when it ends.
const std::filesystem::path& ProcessFolder() {
  static const std::filesystem::path folder = [] {
    // Memory-backed where the system has it: the file targets write a file
    // per input.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
    std::string pattern = (base / "odm-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the folder's real name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Static, so the exit handler can use it without a capture, and built before the handler is
    // registered, so it is destroyed only after the handler has run.
    static const std::filesystem::path made = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return made;
  }();
  return folder;
}

}  // namespace

ScratchFile::ScratchFile(const std::string& name) {
  // The name serves as subfolder and file, as in firmware.dfu/firmware.dfu, which keeps scratch
  // files of different names apart.
  const std::filesystem::path folder = ProcessFolder() / name;
  std::filesystem::create_directories(folder);
  m_path = folder / name;
}

void ScratchFile::Write(std::string_view content) const {
  std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void Broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz
