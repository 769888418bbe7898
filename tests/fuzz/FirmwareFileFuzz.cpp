// The check of a downloaded firmware file, for every model the path table
// names and for models that take a DFU file. A package is judged by the
// download check (read once, nothing kept) and by the load an update makes
// (a private copy): the two must give the same answer. A check told to stop
// refuses the file.
#include <vector>

#include "firmware/FirmwareDownloadCheck.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/UpdatePaths.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile file("firmware.img");
  static const std::vector<int> kModels = [] {
    std::vector<int> models = ModelsOfPathTable();
    // Models that take a DFU file: BlueCore models, the partner variant.
    models.insert(models.end(), {0x4D10, 0x4D15, 0x5010, 0x5060, 0x6020});
    return models;
  }();
  fuzz::Input in(data, size);
  const int nModel = kModels[in.Word() % kModels.size()];
  fuzz::StopAt stop(in.Byte());
  file.Write(in.Rest());

  const bool bFirmware = IsFirmwareFileFor(file.Path(), {nModel, nModel}, stop.Ask());
  if (stop.Stopped()) {
    fuzz::Require(!bFirmware, "a check told to stop took the file");
    return 0;
  }
  if (TakesDfuFile(nModel)) return 0;
  CFirmwarePackage package;
  const bool bLoads = LoadPackageFor(package, file.Path(), nModel) == PackageFailure::kNone;
  fuzz::Require(bFirmware == bLoads, "the download check and the update's load differ on a package");
  return 0;
}
