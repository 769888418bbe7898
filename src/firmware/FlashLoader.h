#pragma once
// The flash loader of the two-chip headset's microcontroller: stm32flash,
// started with an argument list, writes an Intel hex file through the
// microcontroller's serial bootloader and verifies every block it wrote:
//
//   stm32flash -b 115200 -m 8e1 -w <hex file> -v <serial port>
//
// It reports each block as "Wrote and verified address 0x08000100 (1.28%)",
// the reports separated by carriage returns, and ends with "Done."; its
// errors go to its error output. It has done its work only when it ends by
// itself with status 0.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProcessRunner.h"

struct FlashLoaderSettings {
  std::string program = "stm32flash";  // a path, or a name looked up in PATH
  int nBaud = 115200;
  // The bootloader's line: 8 data bits, even parity, 1 stop bit. (A
  // pseudo-terminal has no parity: 8n1 there.)
  std::string serialMode = "8e1";
};

// The loader's arguments, program first.
std::vector<std::string> FlashLoaderArguments(const FlashLoaderSettings& settings, const std::string& hexFile,
                                              const std::string& port);

// Follows the loader's output as it comes, in chunks of any size.
class CFlashLoaderProgress {
 public:
  void Feed(std::string_view chunk);
  // The last progress report in hundredths of a percent (0 to 10000); -1
  // before the first.
  int Hundredths() const { return m_nHundredths; }

 private:
  void TakeLine(std::string_view line);

  std::string m_line;
  int m_nHundredths = -1;
};

struct FlashLoaderRun {
  platform::ProcessResult result;
  // "[SUCCESS]\r\n" or "[FAIL]\r\n" (whether the loader started), then its
  // output (at most kFlashLoaderLogBytes: the end is kept).
  std::string log;
};

constexpr std::size_t kFlashLoaderLogBytes = 256 * 1024;

// Runs the loader on port with hexFile; onProgress receives each new
// progress report (hundredths of a percent); cancelled stops it.
FlashLoaderRun RunFlashLoader(const FlashLoaderSettings& settings, const std::string& hexFile,
                              const std::string& port, const std::function<void(int nHundredths)>& onProgress,
                              const platform::IProcessRunner::Cancelled& cancelled);
