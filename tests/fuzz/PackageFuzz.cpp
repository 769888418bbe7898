// Firmware packages (".img") as every transfer path checks them: a package
// that passes gives records whose bytes lie inside the file.
#include "firmware/FirmwarePackage.h"
#include "fuzz/FuzzInput.h"

// Picks a reader and a target from the input, writes the rest to a scratch file and loads that
// under the rules for the pair. A refusal must leave the package unloaded; otherwise each record
// is bounds-checked, then read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile file("package.img");
  fuzz::Input in(data, size);
  static const int kTargets[] = {0x6010, 0x4310, 0x4210, 0x3210, 0x5345, 0x3132, 0};
  // The reader is picked before the target, so swapping the two changes what a saved input means.
  const auto reader = static_cast<PackageReader>(in.Pick(13));
  const int nTarget = kTargets[in.Pick(std::size(kTargets))];
  file.Write(in.Rest());

  const PackageRules rules = GetPackageRules(reader, nTarget);
  CFirmwarePackage package;
  if (package.Load(file.Path(), rules) != PackageFailure::kNone) {
    fuzz::Require(!package.IsLoaded(), "a refused package keeps its bytes");
    return 0;
  }
  const std::uint8_t* const begin = package.Data();
  const std::uint8_t* const end = begin + package.Size();
  std::size_t nSum = 0;
  for (std::uint32_t k = 0; k < package.PartCount(); ++k) {
    const std::span<const std::uint8_t> bytes =
        rules.table == PackageTable::kEntries ? package.EntryData(k) : package.PartData(k);
    // An empty record passes wherever its pointer lies.
    fuzz::Require(bytes.empty() || (bytes.data() >= begin && bytes.data() + bytes.size() <= end),
                  "a record's bytes lie outside the package");
    for (std::uint8_t b : bytes) nSum += b;
  }
  // The mask makes this 0 whatever the sum, as libFuzzer expects of a target.
  return static_cast<int>(nSum & 0);
}
