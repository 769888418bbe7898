/*
 * Runs an external flash loader on a serial port and turns its text output into a percentage and a
 * log. RunFlashLoader starts the process; each chunk of output is added to the log and fed to a
 * CFlashLoaderProgress, which gathers characters into a line and reads reports through TakeLine
 * and ParseHundredths. The progress object lives for one run, so its value starts at -1 each time.
 */
#include "firmware/FlashLoader.h"

#include <cctype>

namespace {

constexpr std::string_view kWrote = "Wrote ";
constexpr std::string_view kAddress = "address 0x";

// "1.28" as 128 hundredths; -1 unless it is digits with at most two
// decimals, at most 100.
int ParseHundredths(std::string_view text) {
  int nWhole = 0;
  int nFraction = 0;
  int nDecimals = -1;  // -1: no point yet
  if (text.empty()) return -1;
  for (char c : text) {
    if (c == '.' && nDecimals < 0) {
      nDecimals = 0;
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      if (nDecimals < 0) {
        nWhole = nWhole * 10 + (c - '0');
        // Stopping here also keeps a long run of digits from overflowing nWhole.
        if (nWhole > 100) return -1;
      } else if (nDecimals < 2) {
        nFraction = nFraction * 10 + (c - '0');
        ++nDecimals;
      }
    } else {
      return -1;
    }
  }
  // A single decimal counts tenths: "1.5" leaves nFraction at 5, which becomes 50, and the result
  // is 150.
  if (nDecimals == 1) nFraction *= 10;
  const int nValue = nWhole * 100 + nFraction;
  return nValue <= 10000 ? nValue : -1;
}

}  // namespace

std::vector<std::string> FlashLoaderArguments(const FlashLoaderSettings& settings, const std::string& hexFile,
                                              const std::string& port) {
  return {settings.program, "-b", std::to_string(settings.nBaud), "-m", settings.serialMode, "-w", hexFile, "-v",
          port};
}

void CFlashLoaderProgress::Feed(std::string_view chunk) {
  for (char c : chunk) {
    if (c == '\r' || c == '\n') {
      TakeLine(m_line);
      m_line.clear();
    } else if (m_line.size() < 256) {
      // Caps the memory an unbroken line can take: characters past 256 are dropped until the next
      // separator.
      m_line += c;
    }
  }
  // A report is complete once its closing bracket has come; the separator
  // may follow only with the next one.
  if (!m_line.empty() && m_line.find(')') != std::string::npos) TakeLine(m_line);
}

// "Wrote address 0x08000100 (1.28%)" or "Wrote and verified address ...".
void CFlashLoaderProgress::TakeLine(std::string_view line) {
  const std::size_t wrote = line.find(kWrote);
  if (wrote == std::string_view::npos) return;
  const std::size_t address = line.find(kAddress, wrote);
  // A search that starts at npos finds nothing and returns npos, so the three results can be
  // tested together below.
  const std::size_t open = line.find('(', address);
  const std::size_t close = line.find("%)", open);
  if (address == std::string_view::npos || open == std::string_view::npos || close == std::string_view::npos) return;
  const int nValue = ParseHundredths(line.substr(open + 1, close - open - 1));
  if (nValue >= 0) m_nHundredths = nValue;
}

FlashLoaderRun RunFlashLoader(const FlashLoaderSettings& settings, const std::string& hexFile,
                              const std::string& port, const std::function<void(int nHundredths)>& onProgress,
                              const platform::IProcessRunner::Cancelled& cancelled) {
  FlashLoaderRun run;
  std::string output;
  CFlashLoaderProgress progress;
  run.result = platform::Processes().Run(
      FlashLoaderArguments(settings, hexFile, port),
      [&](std::string_view chunk) {
        output += chunk;
        if (output.size() > kFlashLoaderLogBytes) output.erase(0, output.size() - kFlashLoaderLogBytes);
        // Comparing before and after gives at most one call per chunk, with the last report in it,
        // and none when a line already read at its bracket is read again at its separator.
        const int nBefore = progress.Hundredths();
        progress.Feed(chunk);
        if (progress.Hundredths() != nBefore && onProgress) onProgress(progress.Hundredths());
      },
      cancelled);
  run.log = std::string(run.result.bStarted ? "[SUCCESS]" : "[FAIL]") + "\r\n" + output;
  return run;
}
