#include "firmware/FirmwareDownloadCheck.h"

#include <optional>

#include "firmware/DfuFileCheck.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/UpdatePaths.h"
#include "platform/ChipDfuEngine.h"
#include "transport/ModelNames.h"

namespace {

constexpr int kCompactNameForm = 1;

}  // namespace

bool IsFirmwareFileFor(const std::filesystem::path& file, const FirmwareFileQuery& query) {
  const std::optional<PackageReader> reader = GetPackageReader(query.nDeviceTarget);
  if (!reader) {
    DfuCheckRequest request;
    request.path = file;
    request.nProfileModel = query.nProfileModel;
    request.nDeviceTarget = query.nDeviceTarget;
    return platform::IsSendableDfuFile(file.string()) && IsDfuFileOfModel(request, [](int nModel) { return GetModelName(nModel, kCompactNameForm); });
  }
  CFirmwarePackage package;
  return package.Load(file, GetPackageRules(*reader, query.nDeviceTarget)) == PackageFailure::kNone;
}
