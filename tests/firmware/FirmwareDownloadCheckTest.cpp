// The check of a downloaded firmware file: the package check the model's
// update runs, or the DFU file check for a model that takes a DFU file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "firmware/DfuFileCheck.h"
#include "firmware/FirmwareDownloadCheck.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/UpdatePaths.h"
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

namespace {

// A package of nParts parts for model nModel, as a server sends it.
std::string PackageOf(int nModel, std::uint32_t nParts) {
  testsupport::PackageBuilder b;
  b.Model(std::uint32_t(nModel));
  for (std::uint32_t k = 0; k < nParts; ++k) b.AddPart(0, k + 1, testsupport::PatternBytes(300 + 40 * k, k + 1));
  return b.Build().bytes;
}

// The packages of each update path, as its Part describes them: how many
// parts a package made for the path carries, how many parts a package must
// have at the least for every model of the path (0: a package of any length
// will do for some model), and whether it must name the model itself.
struct PathPackages {
  UpdatePath path;
  std::uint32_t nParts;
  std::uint32_t nFewestForAll;
  bool bNamesTheModel;
};

const PathPackages kPathPackages[] = {
    {UpdatePath::kHidRevision, 2, 0, true},  // a model code of 0, 0x4210 or 0x4220
    {UpdatePath::kDualHid, 2, 0, false},
    {UpdatePath::kTwoChip, 2, 2, true},      // the Bluetooth part and the microcontroller's
    {UpdatePath::kHidQb, 1, 1, true},        // the image
    {UpdatePath::kHidQm, 2, 2, true},        // the main image and the auxiliary image
    {UpdatePath::kHidAiQb, 2, 2, true},      // the image and the auxiliary image
    {UpdatePath::kHidAi, 1, 0, true},
    {UpdatePath::kCamera, 5, 4, true},       // main parts, two auxiliary images, a card part
    {UpdatePath::kHidAi50, 3, 3, true},      // two main parts and the auxiliary image
    {UpdatePath::kHidLanguage, 3, 2, true},  // one or two main parts and the auxiliary part
    {UpdatePath::kHidCard, 3, 0, true},      // the card models' third part goes to their card
    {UpdatePath::kHidChecked, 2, 0, true},
    {UpdatePath::kDfu, 2, 2, true},          // the four-number camera: its DFU image and camera image
};

const PathPackages* PackagesOfPath(UpdatePath path) {
  for (const PathPackages& p : kPathPackages) {
    if (p.path == path) return &p;
  }
  return nullptr;
}

// For every model of the path table: the package made for its path passes
// the download check, as it passes the load of the update; one with fewer
// parts than any model of the path takes, or made for another model, is
// refused where the path's reader tells them apart.
TEST(FirmwareDownloadCheck, EveryPathChecksThePackageItsWorkerLoads) {
  testsupport::TempDataFolder folder;
  const std::filesystem::path file = folder.File("body");
  const auto check = [&](const std::string& bytes, int nModel) {
    testsupport::WriteFile(file, bytes);
    return IsFirmwareFileFor(file, {nModel, nModel});
  };
  int nPackageModels = 0;
  for (const int nModel : ModelsOfPathTable()) {
    SCOPED_TRACE(testing::Message() << std::hex << "model 0x" << nModel);
    const PathPackages* packages = PackagesOfPath(GetUpdatePath(nModel));
    if (packages == nullptr) {
      // A model that takes a DFU file: no package is its firmware.
      EXPECT_FALSE(check(PackageOf(nModel, 2), nModel));
      continue;
    }
    ++nPackageModels;
    EXPECT_TRUE(check(PackageOf(nModel, packages->nParts), nModel));
    CFirmwarePackage loaded;
    EXPECT_EQ(LoadPackageFor(loaded, file, nModel), PackageFailure::kNone) << "the update loads what the check took";
    if (packages->nFewestForAll > 0) {
      EXPECT_FALSE(check(PackageOf(nModel, packages->nFewestForAll - 1), nModel));
    }
    EXPECT_EQ(check(PackageOf(0x6ABC, packages->nParts), nModel), !packages->bNamesTheModel);
  }
  EXPECT_GT(nPackageModels, 150);
  // The four-number camera takes the DFU engine's path, with a package that
  // carries its DFU image and its camera image.
  EXPECT_TRUE(check(PackageOf(0x3020, 2), 0x3020));
  EXPECT_FALSE(check(PackageOf(0x3020, 1), 0x3020));
  EXPECT_FALSE(check(PackageOf(0x3021, 2), 0x3020));
}

// The check reads a package chunk by chunk and asks for a cancel at each:
// a cancel refuses a valid package at the chunk it comes at.
TEST(FirmwareDownloadCheck, ACancelEndsTheCheckOfAPackage) {
  testsupport::PackageBuilder b;
  b.Model(0x6010).AddPart(0, 1, testsupport::PatternBytes(6 << 20)).AddPart(0, 2, testsupport::PatternBytes(1 << 20, 2));
  testsupport::TempDataFolder folder;
  testsupport::WriteFile(folder.File("body"), b.Build().bytes);
  int nAsked = 0;
  EXPECT_TRUE(IsFirmwareFileFor(folder.File("body"), {0x6010, 0x6010}, [&nAsked] { return ++nAsked < 0; }));
  EXPECT_GE(nAsked, 7) << "asked once per chunk";
  nAsked = 0;
  EXPECT_FALSE(IsFirmwareFileFor(folder.File("body"), {0x6010, 0x6010}, [&nAsked] { return ++nAsked == 2; }));
  EXPECT_EQ(nAsked, 2);
  // The download's check hands the download's cancel on.
  nAsked = 0;
  EXPECT_FALSE(FirmwareBodyCheck({0x6010, 0x6010})(folder.File("body"), [&nAsked] { return ++nAsked == 2; }));
  EXPECT_EQ(nAsked, 2);

  // Records digested after the file has been read once (beyond the few
  // digested as it is read) ask as well, at each chunk read again.
  testsupport::WriteFile(folder.File("many"), testsupport::PackageReadManyTimes(0x6010, 2 << 20, 32));
  nAsked = 0;
  EXPECT_TRUE(IsFirmwareFileFor(folder.File("many"), {0x6010, 0x6010}, [&nAsked] { return ++nAsked < 0; }));
  const int nChunks = nAsked;
  EXPECT_GE(nChunks, 32 * 2) << "asked once per chunk read";
  nAsked = 0;
  EXPECT_FALSE(IsFirmwareFileFor(folder.File("many"), {0x6010, 0x6010}, [&nAsked] { return ++nAsked == 20; }));
  EXPECT_EQ(nAsked, 20);
}

}  // namespace
