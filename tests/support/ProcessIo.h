#pragma once
// The bytes this process has read and written through the system so far
// (every file and pipe, every thread, ended ones too): how much a piece of
// work read or wrote is counted, whenever its threads ran.

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>

namespace testsupport {

// {read, written}
inline std::pair<std::uint64_t, std::uint64_t> BytesReadAndWritten() {
  std::ifstream io("/proc/self/io");
  std::uint64_t nRead = 0, nWritten = 0;
  for (std::string key; io >> key;) {
    std::uint64_t n = 0;
    io >> n;
    if (key == "rchar:") nRead = n;
    if (key == "wchar:") nWritten = n;
  }
  return {nRead, nWritten};
}

inline std::uint64_t BytesRead() { return BytesReadAndWritten().first; }

}  // namespace testsupport
