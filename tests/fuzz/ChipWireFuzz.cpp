// What the Bluetooth chip sends over USB: persistent-store answers as HCI
// events, split over interrupt reads as they come; the DFU status, the DFU
// functional descriptor among an interface's extra bytes; and the suffix of
// a DFU file. The first byte chooses which.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "platform/Bccmd.h"
#include "platform/DfuClass.h"

namespace {

std::span<const std::uint8_t> Bytes(std::string_view chunk) {
  return {reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()};
}

void Events(fuzz::Input& in) {
  platform::bccmd::EventAssembler assembler;
  std::size_t nAdded = 0, nTaken = 0;
  while (!in.Empty()) {
    const std::string_view read = in.Chunk();  // one interrupt transfer
    assembler.Add(Bytes(read));
    nAdded += read.size();
    while (auto event = assembler.Take()) {
      fuzz::Require(event->size() >= 2 && event->size() == std::size_t(2 + (*event)[1]), "an event of another length");
      nTaken += event->size();
      fuzz::Require(nTaken <= nAdded, "more bytes taken than arrived");
      if (auto pdu = platform::bccmd::DecodeEvent(*event)) {
        fuzz::Require(event->size() == 3 + 2 * (platform::bccmd::kHeaderWords + pdu->payload.size()),
                      "a PDU of another length than its event");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  switch (in.Pick(4)) {
    case 0: Events(in); break;
    case 1: {
      const std::string_view bytes = in.Rest();
      if (auto status = platform::dfu::ParseStatus(Bytes(bytes))) {
        fuzz::Require(bytes.size() >= platform::dfu::kStatusBytes, "a status from fewer than six bytes");
      }
      break;
    }
    case 2: platform::dfu::FindFunctionalDescriptor(Bytes(in.Rest())); break;
    default: {
      const std::span<const std::uint8_t> file = Bytes(in.Rest());
      std::string why;
      if (auto suffix = platform::dfu::ReadSuffix(file, &why)) {
        fuzz::Require(file.size() > platform::dfu::kSuffixBytes, "a suffix with no image before it");
        fuzz::Require(platform::dfu::SuffixCrc(file.first(file.size() - 4)) == suffix->crc, "a suffix whose CRC does not hold");
      } else {
        fuzz::Require(!why.empty(), "a refused file without its reason");
      }
      break;
    }
  }
  return 0;
}
