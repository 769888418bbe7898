// Version numbers read from texts of the server and of devices, and their
// order: swapping two versions flips every comparison.
#include <array>

#include "device/Version.h"
#include "firmware/FirmwareIndex.h"
#include "fuzz/FuzzInput.h"

namespace {

// Reads two version texts from the fuzz input into arrays of four numbers and requires every
// comparison to change sign when its operands are swapped. Sign cuts a result down to -1, 0 or 1,
// so 5 one way and -2 the other still count as opposite, as only the sign is compared.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const bool bFour = (in.Byte() & 1) != 0;
  const std::string_view first = in.Chunk();
  const std::string_view second = in.Rest();

  int major = 0, minor = 0;
  ParseVersion(first, &major, &minor);
  std::array<int, 4> a{}, b{};
  ParseVersion4(first, &a[0], &a[1], &a[2], &a[3]);
  ReadServerListVersion(first, bFour, a);
  ReadServerListVersion(second, bFour, b);

  for (bool bTypeFirst : {false, true}) {
    const int ab = CompareVersion4(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], bTypeFirst);
    const int ba = CompareVersion4(b[0], b[1], b[2], b[3], a[0], a[1], a[2], a[3], bTypeFirst);
    fuzz::Require(Sign(ab) == -Sign(ba), "four-number versions are not ordered");
    fuzz::Require((ab == 0) == (a == b), "two different versions compare equal");
  }
  // Only the swap is checked here: a[3] and b[3] are not passed, so arrays that differ there alone
  // may well compare equal.
  fuzz::Require(Sign(CompareVersion3(a[0], a[1], a[2], b[0], b[1], b[2])) ==
                    -Sign(CompareVersion3(b[0], b[1], b[2], a[0], a[1], a[2])),
                "three-number versions are not ordered");
  fuzz::Require(Sign(CompareVersionPair(major, minor, b[0], b[1])) == -Sign(CompareVersionPair(b[0], b[1], major, minor)),
                "version pairs are not ordered");
  return 0;
}
