// Texts in the bytes devices and files give: whatever comes in, what the
// program makes of it is well-formed UTF-8, and nothing is written past its
// buffer.
#include <algorithm>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "text/TextUtil.h"
#include "transport/TextBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::size_t nMax = in.Byte();
  const std::string_view bytes = in.Rest();
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // The readers take a fixed-size field: give them exactly the bytes there are.
  const std::size_t nField = std::min(nMax, bytes.size());

  fuzz::Require(IsValidUtf8(DecodeUtf8Bytes(p, nField)), "a device name read is no UTF-8");
  fuzz::Require(IsValidUtf8(Decode8BitBytes(p, nField)), "an 8-bit text read is no UTF-8");
  fuzz::Require(IsValidUtf8(ToValidUtf8(bytes)), "repaired text is no UTF-8");
  fuzz::Require(!IsValidUtf8(bytes) || ToValidUtf8(bytes) == bytes, "well-formed text is changed");
  fuzz::Require(IsValidUtf8(Windows1252ToUtf8(bytes)), "8-bit text is no UTF-8");

  std::vector<std::uint8_t> out(nMax);
  const std::size_t nWritten = Encode8Bit(bytes, out.data(), out.size());
  fuzz::Require(nWritten <= out.size(), "more bytes written than the field holds");

  const std::string encoded = PercentEncode(bytes);
  for (char c : encoded) fuzz::Require(static_cast<unsigned char>(c) > 0x20 && c != '/', "an address keeps a separator");
  LeadingInt(bytes);
  IsSafeServerFileName(bytes);
  return 0;
}
