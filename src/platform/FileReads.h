#pragma once
// Reading files the program did not make itself, or reads back: the bytes a
// medium gives back, block by block, and the size its file system gives for
// the file. A read-back checks both against what was written before the
// file is used.
//
// Only plain files are read. A FIFO, a device, a socket or a folder in a
// file's place (chosen by the user, or put where the program left a file of
// its own) is refused at once: it is never opened in a way that could wait
// for a writer or a device, so no read hangs a thread.
//
// The layer in use is platform::Current().files; FileReads() gives it, or
// the real one while none is installed: unlike a device or the network, the
// file system is there for every test, and only a test that gives the
// medium faults installs a layer of its own.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

class IFileReads {
 public:
  using Block = std::function<void(const std::uint8_t* pData, std::size_t nLength)>;

  virtual ~IFileReads() = default;

  // Reads file from its start to its end, each block to onBlock as it comes.
  // With pSize, also gives the size in bytes the file system reports for the
  // open file once it was read to its end (-1 when it was not). False when
  // it is no plain file, cannot be opened or cannot be read to its end (the
  // blocks given so far are then not the whole file).
  virtual bool ReadFile(const std::filesystem::path& file, const Block& onBlock, std::int64_t* pSize) = 0;
  // The size in bytes of the plain file; -1 when it is none or cannot be
  // opened.
  virtual std::int64_t FileSize(const std::filesystem::path& file) = 0;
};

// The installed layer, or the real one.
IFileReads& FileReads();

// The real reads of a Linux system. The process-wide instance.
IFileReads* RealFileReads();

enum class OpenFailure {
  kNone,
  kCannotOpen,    // missing, not permitted, ... (errno tells)
  kNotPlainFile,  // a folder, FIFO, device or socket
  kOthers,        // in the data folder, what is not the user's to take (a
                  // file another user owns or others may write, or with a
                  // second name where others may add files; another
                  // user's link at its name or folder on its way): no file
                  // of the user's there (errno EACCES)
};

// Opens file (or the file a symbolic link names) for reading when it is a
// plain file, without waiting on anything else in its place: its kind is
// looked at before it is opened, the opening does not wait, and the kind of
// what was opened is looked at again. The descriptor (close-on-exec, reads
// that wait for data as usual), or -1 with *pFailure set.
int OpenPlainFile(const std::filesystem::path& file, OpenFailure* pFailure = nullptr);

// Appends what the open file fd holds from where it stands, until bytes
// holds nMax bytes or the file ends; false on a read error.
bool ReadUpTo(int fd, std::size_t nMax, std::string& bytes);

}  // namespace platform
