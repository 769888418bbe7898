// The flash loader's output as the two-chip update follows it: whatever the
// loader prints, in chunks of any size, the progress stays a percentage
// and never goes back to "no report yet".
#include "firmware/FlashLoader.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  CFlashLoaderProgress progress;
  while (!in.Empty()) {
    const int nBefore = progress.Hundredths();
    progress.Feed(in.Chunk());
    fuzz::Require(progress.Hundredths() >= -1 && progress.Hundredths() <= 10000, "progress outside 0 to 100 %");
    fuzz::Require(nBefore < 0 || progress.Hundredths() >= 0, "a report was forgotten");
  }
  return 0;
}
