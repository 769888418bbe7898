#pragma once
// Which way a firmware update goes for each model: the update dispatcher
// picks a path by the target model, and each path is one worker function
// run on the update page's worker thread, or the chip vendor's DFU engine.
// One table holds, for each path, its models, its worker and the package
// reader whose check its firmware passes: the workers load their package
// with that reader, and the download check of a firmware file checks it
// with the same one.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "firmware/FirmwarePackage.h"
#include "firmware/UpdateWorker.h"

enum class UpdatePath {
  kHidRevision,     // plain HID parts, hardware-revision model (HidUpdateThreadRevision)
  kDualHid,         // plain HID parts over two interfaces (DualHidUpdateThread)
  kTwoChip,         // two-chip updater with the flash tool
  kHidQb,           // single image with restart
  kHidQm,           // two stages through the auxiliary interface
  kHidAiQb,         // single image with restart and an auxiliary image
  kHidAi,           // control reports with CRC
  kCamera,          // camera family
  kHidAi50,         // auxiliary image and main parts
  kHidLanguage,     // voice-prompt language
  kHidCard,         // card-capable HID
  kHidChecked,      // HID identity check, then plain HID parts (HidUpdateThread)
  kDfuAfterHidSwitch,  // HID switch to firmware-management mode, then the DFU engine
  kDfu,             // the DFU engine (BlueCore models, the four-number camera)
};

// The path of a target model (the first row of the path table that holds
// it; every model in no row takes the DFU engine with a DFU file).
UpdatePath GetUpdatePath(int nTarget);

// Paths run by a worker thread (the others run the DFU engine).
bool IsWorkerPath(UpdatePath path);

// A worker: runs one update to its end (finished job or device wait).
using UpdateWorkerFn = void (*)(CUpdateWorker& worker);

// The worker of a path; null for a path this build cannot run yet (the
// dispatcher then fails the job as not supported) and for the engine paths.
UpdateWorkerFn GetUpdateWorker(UpdatePath path);

// Whether the firmware the model takes is a BlueCore DFU file: the models of
// the DFU engine, but the four-number camera, whose package only carries
// one. Such a file comes from the server as "<name>.dfu" and from the
// backups (and older downloads) as "<name>.img".
bool TakesDfuFile(int nTarget);

// The package reader whose check a model's firmware passes, beside its path
// in the table: the reader of its worker's path, the camera's package
// reader for the four-number camera (the DFU engine's path); none for a
// model that takes a DFU file.
std::optional<PackageReader> GetPackageReader(int nTarget);

// Loads the package at path for an update of nTarget with the reader of its
// path (CFirmwarePackage::Load); a model without a package reader takes no
// package (kModel).
PackageFailure LoadPackageFor(CFirmwarePackage& package, const std::filesystem::path& path, int nTarget,
                              CFirmwareJob* pJob = nullptr);
// The same check of a package that is not to be sent
// (CFirmwarePackage::Check).
PackageFailure CheckPackageFor(const std::filesystem::path& path, int nTarget,
                               const std::function<bool()>& cancelled = {});

// The file patterns of the firmware a model takes, space-separated:
// "*.img *.dfu" for a model that takes a DFU file, else "*.img".
std::string PackageFilePatterns(int nTarget);

// Every model of a row of the path table, row by row.
std::vector<int> ModelsOfPathTable();
