/*
 * Passes reads to the real files and, when a fault is stored under the file's bare name, plays it
 * on that one read. ReadFile takes the fault out of the shared map under the mutex and does the
 * file work after releasing it. FileSize uses up no fault.
 */
#include "support/sim/SimFileReads.h"

#include <cstdint>
#include <fstream>
#include <optional>

namespace sim {

void SimFileReads::FaultNext(const std::string& fileName, SimReadFault fault) {
  std::lock_guard lock(m_mutex);
  m_faults.emplace(fileName, fault);
}

bool SimFileReads::ReadFile(const std::filesystem::path& file, const Block& onBlock, std::int64_t* pSize) {
  std::optional<SimReadFault> fault;
  {
    std::lock_guard lock(m_mutex);
    const std::string name = file.filename().string();
    if (auto it = m_faults.find(name); it != m_faults.end()) {
      fault = it->second;
      m_faults.erase(it);
    }
  }
  platform::IFileReads& real = *platform::RealFileReads();
  if (!fault) return real.ReadFile(file, onBlock, pSize);
  switch (*fault) {
    case SimReadFault::kBytesDiffer: {
      const std::int64_t size = real.FileSize(file);
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      if (size > 0 && f) {
        f.seekg(size / 2);
        const char c = char(f.get());
        // The get moved the position on by one, and a stream needs a seek between reading and
        // writing. Of 5 bytes, byte 2 changes.
        f.seekp(size / 2);
        f.put(char(c ^ 0x10));
      }
      f.close();
      return real.ReadFile(file, onBlock, pSize);
    }
    case SimReadFault::kReadFails: {
      std::int64_t left = real.FileSize(file) / 2;
      real.ReadFile(
          file,
          [&](const std::uint8_t* pData, std::size_t nLength) {
            // For 10 bytes in blocks of 4, left starts at 5: the callback gets 4, then 1, then
            // nothing.
            const std::size_t n = left < std::int64_t(nLength) ? std::size_t(left) : nLength;
            if (n > 0 && onBlock) onBlock(pData, n);
            left -= std::int64_t(n);
          },
          nullptr);
      if (pSize != nullptr) *pSize = -1;
      return false;
    }
    case SimReadFault::kGrowsAfterRead: {
      // The open file's size, taken after the read, is the grown one.
      const bool ok = real.ReadFile(file, onBlock, nullptr);
      // The temporary stream closes with this statement, so FileSize below counts the byte.
      std::ofstream(file, std::ios::app | std::ios::binary).put('\0');
      if (pSize != nullptr) *pSize = ok ? real.FileSize(file) : -1;
      return ok;
    }
  }
  return false;
}

std::int64_t SimFileReads::FileSize(const std::filesystem::path& file) {
  return platform::RealFileReads()->FileSize(file);
}

}  // namespace sim
