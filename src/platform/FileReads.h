#pragma once
// Reading back a file the program has written for a device (the card file
// on a camera's memory card, the parts the two-chip updater writes out): the
// bytes the medium gives back, block by block, and the size its file system
// gives for the file. Both are checked against what was written before the
// file is used.
//
// The layer in use is platform::Current().files; FileReads() gives it, or
// the real one while none is installed: unlike a device or the network, the
// file system is there for every test, and only a test that gives the
// medium faults installs a layer of its own.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace platform {

class IFileReads {
 public:
  using Block = std::function<void(const std::uint8_t* pData, std::size_t nLength)>;

  virtual ~IFileReads() = default;

  // Reads file from its start to its end, each block to onBlock as it comes.
  // False when it cannot be opened or read to its end (the blocks given so
  // far are then not the whole file).
  virtual bool ReadFile(const std::filesystem::path& file, const Block& onBlock) = 0;
  // The size in bytes of the plain file; -1 when it cannot be taken.
  virtual std::int64_t FileSize(const std::filesystem::path& file) = 0;
};

// The installed layer, or the real one.
IFileReads& FileReads();

// The real reads of a Linux system. The process-wide instance.
IFileReads* RealFileReads();

}  // namespace platform
