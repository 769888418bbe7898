#include "firmware/HidAuxPartsTransfer.h"

#include <algorithm>

#include "firmware/ControlReportTransfer.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/HidWorkerSteps.h"
#include "transport/HidReports.h"

namespace {

// Table-B records: the main parts come first, the auxiliary image third.
constexpr std::uint32_t kMainParts = 2;
constexpr std::uint32_t kAuxImageRecord = 2;
// The target of a main part that asks for the finish.
constexpr std::uint32_t kFinishTarget = 0;

constexpr HidImageCodes kMainCodes = {"[0][50]", "[1][50]", "[2][50]", "[3][50]"};

bool Failed(CUpdateWorker& w, const char* code) {
  if (!w.Stopping()) w.SetFailure(GetStrCannotGetStatus, code);
  return false;
}

void AuxPartsTransfer(CUpdateWorker& w) {
  CFirmwarePackage package;
  if (!StartHidTransfer(w, package, PackageReader::kHidAi50)) return;
  HidHandle aux = w.OpenHidDeviceRetrying(kAuxInterfaceProductId, kReopenTries);
  HidHandle reopened;
  const CPackagePart auxPart = package.Part(kAuxImageRecord);
  const bool bDone = (aux || Failed(w, "[7][50]")) &&
                     TransferControlReportImage(w, aux, kAuxInterfaceProductId,
                                                {auxPart.nTarget, package.PartData(kAuxImageRecord)}, false) &&
                     SendMainPartsAndRestart(w, w.Request().hHidDevice, package, reopened);
  aux.reset();
  reopened.reset();
  package.Release();
  if (w.Stopping()) return;
  if (bDone) {
    w.HandOverToDeviceWait();
  } else {
    w.FailureExit();
  }
}

}  // namespace

bool SendMainPartsAndRestart(CUpdateWorker& w, const HidHandle& device, const CFirmwarePackage& package,
                             HidHandle& reopened) {
  bool bFinish = false;
  CHidRequest request;
  for (std::uint32_t k = 0; k < std::min(kMainParts, package.PartCount()); ++k) {
    const CPackagePart part = package.Part(k);
    if (part.nTarget == kFinishTarget) bFinish = true;
    HidImageForm form;
    form.nBeginByte = std::uint8_t(part.nPartId & 0xFF);
    if (!SendHidImage(w, device, request, package.PartData(k), form, kMainCodes)) return false;
  }
  CHidReply reply;
  if (bFinish && !ExchangeHidCommand(device, HIDCMD_FINISH, reply)) return Failed(w, "[4][50]");
  if (!w.Sleep(kAi50RestartWaitMs)) return false;
  reopened = w.OpenHidDeviceRetrying(w.Request().nDeviceTarget, kReopenTries);
  return reopened || Failed(w, "[5][50]");
}

void HidUpdateThreadAi50(CUpdateWorker& worker) { AuxPartsTransfer(worker); }
