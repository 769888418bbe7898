/*
 * Decides by content whether a downloaded file is firmware for the query's target model, choosing
 * between the DFU file checks and the package check, and wraps that decision as the callback a
 * download runs on its body.
 */
#include "firmware/FirmwareDownloadCheck.h"

#include "firmware/DfuFileCheck.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/UpdatePaths.h"
#include "platform/ChipDfuEngine.h"
#include "transport/ModelNames.h"

namespace {

constexpr int kCompactNameForm = 1;

}  // namespace

bool IsFirmwareFileFor(const std::filesystem::path& file, const FirmwareFileQuery& query,
                       const std::function<bool()>& cancelled) {
  if (TakesDfuFile(query.nDeviceTarget)) {
    DfuCheckRequest request;
    request.path = file;
    request.nProfileModel = query.nProfileModel;
    request.nDeviceTarget = query.nDeviceTarget;
    return platform::IsSendableDfuFile(file.string()) && IsDfuFileOfModel(request, [](int nModel) { return GetModelName(nModel, kCompactNameForm); });
  }
  return CheckPackageFor(file, query.nDeviceTarget, cancelled) == PackageFailure::kNone;
}

DownloadBodyCheck FirmwareBodyCheck(const FirmwareFileQuery& query) {
  // The query is captured by value because the returned callback may outlive the reference passed
  // in.
  return [query](const std::filesystem::path& body, const DownloadCancelled& cancelled) {
    return IsFirmwareFileFor(body, query, cancelled);
  };
}
