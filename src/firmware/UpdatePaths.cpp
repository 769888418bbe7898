#include "firmware/UpdatePaths.h"

#include <algorithm>
#include <span>

#include "firmware/CameraUpdate.h"
#include "firmware/ControlReportTransfer.h"
#include "firmware/HidAuxPartsTransfer.h"
#include "firmware/HidImageTransfer.h"
#include "firmware/HidLanguageTransfer.h"
#include "firmware/HidPartTransfer.h"
#include "firmware/HidTwoStageTransfer.h"
#include "firmware/TwoChipTransfer.h"

namespace {

// The models of each path, in the order they are tested; each sorted.
// HidUpdateThreadRevision
constexpr int kPath1Models[] = {0x4210};
// DualHidUpdateThread
constexpr int kPath2Models[] = {0x2030, 0x4310, 0x4330, 0x4350, 0x4410, 0x4430, 0x4510, 0x4530, 0x4610};
// TwoChipUpdateThread
constexpr int kPath3Models[] = {0x5345};
// HidUpdateThreadQb
constexpr int kPath4Models[] = {
    0x3052, 0x3072, 0x3082, 0x3085, 0x3340, 0x3341, 0x3350, 0x3360, 0x3370, 0x3400, 0x4023, 0x4D06, 0x4D16,
    0x4D76, 0x4D86, 0x5440, 0x5441, 0x5442, 0x5443, 0x5444, 0x5445, 0x5590, 0x5591, 0x5592, 0x5593, 0x5594,
    0x5595, 0x6038, 0x6039, 0x6322, 0x6461, 0x6481, 0x6491, 0x6600, 0x6610, 0x6700, 0x6900,
};
// HidUpdateThreadQm
constexpr int kPath5Models[] = {0x3150, 0x6500, 0x6510};
// HidUpdateThreadAiQb
constexpr int kPath6Models[] = {0x5552, 0x5553};
// HidUpdateThreadAi
constexpr int kPath7Models[] = {
    0x6800, 0x6801, 0x6802, 0x6803, 0x6804, 0x6805, 0x6810, 0x6811, 0x6812, 0x6815,
};
// CameraUpdateThread
constexpr int kPath8Models[] = {
    0x3132, 0x3134, 0x3148, 0x3154, 0x3162, 0x3170, 0x3232, 0x3240, 0x3260, 0x3264, 0x3320, 0x3900,
};
// HidUpdateThreadAi50
constexpr int kPath9Models[] = {
    0x3210, 0x3211, 0x3212, 0x3213, 0x3214, 0x3215, 0x3216, 0x3217, 0x3218, 0x3221,
};
// HidUpdateThreadLanguage
constexpr int kPath10Models[] = {
    0x3110, 0x3112, 0x3114, 0x3116, 0x3118, 0x3124, 0x3126, 0x3127, 0x3128, 0x3130, 0x3136, 0x3140, 0x3142,
    0x3144, 0x3146, 0x3152, 0x3500, 0x3540, 0x3550, 0x3560, 0x3570,
};
// HidCardUpdateThread
constexpr int kPath11Models[] = {
    0x3030, 0x3032, 0x3040, 0x3050, 0x3060, 0x3070, 0x3080, 0x3300, 0x3310, 0x3330, 0x4050, 0x5320, 0x5330,
    0x5424, 0x5426, 0x5428, 0x5430, 0x5432, 0x5434, 0x5510, 0x5520, 0x5522, 0x5524, 0x5526, 0x5530, 0x5532,
    0x5534, 0x5536, 0x5550, 0x5560, 0x5562, 0x5564, 0x5570, 0x5576, 0x5580, 0x5610, 0x5611, 0x5612, 0x5620,
    0x5621, 0x5622, 0x5623, 0x5624, 0x5710, 0x5720, 0x5910, 0x5920, 0x6112, 0x6114, 0x6210, 0x6310, 0x6320,
    0x6330, 0x6335, 0x6340, 0x6400,
};
// HID identity check, then HidUpdateThread
constexpr int kPath12Models[] = {
    0x5410, 0x5412, 0x5414, 0x5416, 0x5418, 0x5420, 0x6010, 0x6012, 0x6014, 0x6016, 0x6018, 0x6026, 0x6028,
    0x6030, 0x6032, 0x6034, 0x6036,
};
// HID switch to firmware-management mode, then the DFU engine
constexpr int kPath13Models[] = {0x6020, 0x6022, 0x6024};

// The four-number camera: the DFU engine, with the package that carries its
// DFU file and its camera image.
constexpr int kDfuPackageModels[] = {0x3020};

// One row of the path table: the models of a path, the worker that runs it
// (none: the DFU engine) and the package reader whose check its firmware
// passes (none: the firmware is a BlueCore DFU file).
struct PathRow {
  UpdatePath path;
  std::span<const int> models;
  UpdateWorkerFn worker;
  std::optional<PackageReader> reader;
};

constexpr PathRow kPathTable[] = {
    {UpdatePath::kHidRevision, kPath1Models, HidUpdateThreadRevision, PackageReader::kHidRevision},
    {UpdatePath::kDualHid, kPath2Models, DualHidUpdateThread, PackageReader::kDualHid},
    {UpdatePath::kTwoChip, kPath3Models, TwoChipUpdateThread, PackageReader::kTwoChip},
    {UpdatePath::kHidQb, kPath4Models, HidUpdateThreadQb, PackageReader::kHidQb},
    {UpdatePath::kHidQm, kPath5Models, HidUpdateThreadQm, PackageReader::kHidQm},
    {UpdatePath::kHidAiQb, kPath6Models, HidUpdateThreadAiQb, PackageReader::kHidAiQb},
    {UpdatePath::kHidAi, kPath7Models, HidUpdateThreadAi, PackageReader::kHidAi},
    {UpdatePath::kCamera, kPath8Models, CameraUpdateThread, PackageReader::kCamera},
    {UpdatePath::kHidAi50, kPath9Models, HidUpdateThreadAi50, PackageReader::kHidAi50},
    {UpdatePath::kHidLanguage, kPath10Models, HidUpdateThreadLanguage, PackageReader::kHidLanguage},
    {UpdatePath::kHidCard, kPath11Models, HidCardUpdateThread, PackageReader::kHidCard},
    {UpdatePath::kHidChecked, kPath12Models, HidUpdateThread, PackageReader::kHid},
    {UpdatePath::kDfuAfterHidSwitch, kPath13Models, nullptr, std::nullopt},
    {UpdatePath::kDfu, kDfuPackageModels, nullptr, PackageReader::kCameraDfu},
};

// Every model in no row: the DFU engine with a DFU file.
constexpr PathRow kDefaultRow = {UpdatePath::kDfu, {}, nullptr, std::nullopt};

// The first row that holds the model.
const PathRow& RowOf(int nTarget) {
  for (const PathRow& row : kPathTable) {
    if (std::binary_search(row.models.begin(), row.models.end(), nTarget)) return row;
  }
  return kDefaultRow;
}

}  // namespace

UpdatePath GetUpdatePath(int nTarget) { return RowOf(nTarget).path; }

bool IsWorkerPath(UpdatePath path) { return path != UpdatePath::kDfuAfterHidSwitch && path != UpdatePath::kDfu; }

UpdateWorkerFn GetUpdateWorker(UpdatePath path) {
  for (const PathRow& row : kPathTable) {
    if (row.path == path) return row.worker;
  }
  return nullptr;
}

std::optional<PackageReader> GetPackageReader(int nTarget) { return RowOf(nTarget).reader; }

bool TakesDfuFile(int nTarget) { return !GetPackageReader(nTarget); }

PackageFailure LoadPackageFor(CFirmwarePackage& package, const std::filesystem::path& path, int nTarget,
                              CFirmwareJob* pJob) {
  const std::optional<PackageReader> reader = GetPackageReader(nTarget);
  if (!reader) return PackageFailure::kModel;
  return package.Load(path, GetPackageRules(*reader, nTarget), pJob);
}

PackageFailure CheckPackageFor(const std::filesystem::path& path, int nTarget, const std::function<bool()>& cancelled) {
  const std::optional<PackageReader> reader = GetPackageReader(nTarget);
  if (!reader) return PackageFailure::kModel;
  return CFirmwarePackage::Check(path, GetPackageRules(*reader, nTarget), cancelled);
}

std::string PackageFilePatterns(int nTarget) { return TakesDfuFile(nTarget) ? "*.img *.dfu" : "*.img"; }

std::vector<int> ModelsOfPathTable() {
  std::vector<int> models;
  for (const PathRow& row : kPathTable) models.insert(models.end(), row.models.begin(), row.models.end());
  return models;
}
