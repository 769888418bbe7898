// The names of the program's temporary files, as the start reads them from
// a data folder (another computer's writes among them): any name is taken
// apart without fault, one is the program's only where its check letters
// are right, and what the program names, with any token or none, it reads
// back as its own, of the file it was made for.
#include <string>

#include "fuzz/FuzzInput.h"
#include "platform/AtomicFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string target(in.Chunk());
  const std::string token(in.Chunk());
  const std::string name(in.Rest());

  const bool bOwn = platform::IsTemporaryFileName(name);
  const std::string of = platform::TargetOfTemporaryFile(name);
  fuzz::Require(bOwn == !of.empty(), "a name of the program's has no file it is written for");
  fuzz::Require(of.find('/') == std::string::npos, "a temporary file's name names a path");
  fuzz::Require(!platform::MakerHasEnded(name) || bOwn, "a maker is told of a name that is not the program's");

  if (!target.empty() && target.find('/') == std::string::npos && target.find('\0') == std::string::npos) {
    const std::string made = platform::TemporaryFileNameOf(target, token);
    fuzz::Require(platform::IsTemporaryFileOf(made, target), "a name the program gives is not read back as its own");
    fuzz::Require(platform::TargetOfTemporaryFile(made) == target, "a name the program gives names another file");
  }
  return 0;
}
