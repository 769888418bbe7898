// The check of a downloaded firmware file: the package check the model's
// update runs, or the DFU file check for a model that takes a DFU file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "firmware/DfuFileCheck.h"
#include "firmware/FirmwareDownloadCheck.h"
#include "support/sim/SimBlueCore.h"
#include "support/PackageBuilder.h"
#include "support/TempDataFolder.h"
#include "transport/ModelNames.h"

namespace {

std::string Package(int nModel) {
  testsupport::PackageBuilder b;
  b.Model(std::uint32_t(nModel)).AddPart(0, 1, testsupport::PatternBytes(20000)).AddPart(0, 2, testsupport::PatternBytes(500, 2));
  return b.Build().bytes;
}

// A DFU file as the server sends it: the model tag in its header, the DFU
// suffix with its CRC at its end.
std::string Suffixed(const std::string& body) { return sim::WithDfuSuffix(body, 0xFFFF, 0xFFFF); }

std::string DfuFileOf(int nModel) {
  return Suffixed(testsupport::MakeDfuFile(MakeDfuModelTag(GetModelName(nModel, 1), nModel)));
}

TEST(FirmwareDownloadCheck, TheFileMustBeTheFirmwareOfTheModel) {
  const std::string package = Package(0x6010);
  std::string corrupt = package;
  corrupt[corrupt.size() - 10] = char(corrupt[corrupt.size() - 10] ^ 0x40);
  const std::string page = "<!DOCTYPE html>\n<html><body>Sign in</body></html>\n";
  const struct {
    const char* name;
    int nTarget;
    int nProfileModel;
    std::string bytes;
    bool bFirmware;
  } cases[] = {
      {"the model's package", 0x6010, 0x6010, package, true},
      {"another model's package", 0x6010, 0x6010, Package(0x6012), false},
      {"a package cut short", 0x6010, 0x6010, package.substr(0, package.size() / 2), false},
      {"a part that differs from its digest", 0x6010, 0x6010, corrupt, false},
      {"a page", 0x6010, 0x6010, page, false},
      {"a DFU file for a package model", 0x6010, 0x6010, DfuFileOf(0x6010), false},
      {"the model's DFU file", 0x4D15, 0x4D15, DfuFileOf(0x4D15), true},
      {"a sibling's DFU file", 0x4D10, 0x4D10, Suffixed(testsupport::MakeDfuFile(MakeDfuModelTag(GetModelName(0x4D10, 1), 0x4D30))),
       true},
      {"another model's DFU file", 0x4D15, 0x4D15, DfuFileOf(0x4D10), false},
      {"the model's DFU file cut short", 0x4D15, 0x4D15, DfuFileOf(0x4D15).substr(0, DfuFileOf(0x4D15).size() - 100), false},
      {"the model's DFU file without its suffix", 0x4D15, 0x4D15,
       testsupport::MakeDfuFile(MakeDfuModelTag(GetModelName(0x4D15, 1), 0x4D15)), false},
      {"the partner variant's file, told only by the device", 0x5060, 0x5060, DfuFileOf(0x5011), true},
      {"the partner variant's file for another model", 0x5010, 0x5010, DfuFileOf(0x5011), false},
      {"a page for a DFU model", 0x4D15, 0x4D15, page, false},
      {"a package for a DFU model", 0x4D15, 0x4D15, Package(0x4D15), false},
  };
  testsupport::TempDataFolder folder;
  for (const auto& c : cases) {
    const std::filesystem::path file = folder.File("body");
    testsupport::WriteFile(file, c.bytes);
    EXPECT_EQ(IsFirmwareFileFor(file, {c.nTarget, c.nProfileModel}), c.bFirmware) << c.name;
  }
  EXPECT_FALSE(IsFirmwareFileFor(folder.File("missing"), {0x6010, 0x6010}));
  EXPECT_FALSE(IsFirmwareFileFor(folder.Path(), {0x4D15, 0x4D15}));
}

}  // namespace
