#pragma once
// The file layer of a test: reads go to the real files, unless the test has
// given the medium a fault for the next read-back of a file name (in any
// folder):
//
//   bus.Files().FaultNext("AmbaSysFW_Lumbra.bin", sim::SimReadFault::kBytesDiffer);
//
// Each fault is taken by one read-back (ReadFile) of a file of that name.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/FileReads.h"

namespace sim {

enum class SimReadFault {
  kBytesDiffer,     // the medium holds other bytes than were written: one is changed in the file
  kReadFails,       // the read breaks off after half of the file (an I/O error)
  kGrowsAfterRead,  // once read whole, the file grows by a byte (written to by something else)
                    // before its size is taken
};

class SimFileReads final : public platform::IFileReads {
 public:
  void FaultNext(const std::string& fileName, SimReadFault fault);

  bool ReadFile(const std::filesystem::path& file, const Block& onBlock, std::int64_t* pSize) override;
  std::int64_t FileSize(const std::filesystem::path& file) override;

 private:
  mutable std::mutex m_mutex;
  std::multimap<std::string, SimReadFault> m_faults;
};

}  // namespace sim
