/*
 * Sends an auxiliary image through one HID interface and the main parts through another, then
 * waits for the device to come back. CAuxPartsTransfer loads the package, announces the work as a
 * plan and runs the two transfers in that order, stopping at the first that fails.
 * SendMainPartsAndRestart and PlanMainParts also serve the language transfer and must describe the
 * same work.
 */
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

constexpr const char* kTag = "[50]";

// Returns false in either case, so a caller can return it directly; a worker that is stopping gets
// no failure text.
bool Failed(CUpdateWorker& w, const std::string& code) {
  if (!w.Stopping()) w.SetFailure(GetStrCannotGetStatus, code);
  return false;
}

class CAuxPartsTransfer : CHidWorkerRun {
 public:
  explicit CAuxPartsTransfer(CUpdateWorker& w) : CHidWorkerRun(w) {}

  void Run() {
    if (!StartHidTransfer(m_w, m_package)) return;
    CTransferPlan plan;
    plan.Bytes(m_package.PartData(kAuxImageRecord).size(), LinkForm::kControlReports).Wait(kControlRestartWaitMs);
    PlanMainParts(plan, m_package, kMainParts);
    m_w.PlanTransfer(plan);
    m_aux = m_w.OpenHidDeviceRetrying(kAuxInterfaceProductId, kReopenTries);
    if (!m_aux) return Fail("[7][50]");
    const CPackagePart auxPart = m_package.Part(kAuxImageRecord);
    if (!TransferControlReportImage(m_w, m_aux, kAuxInterfaceProductId,
                                    {auxPart.nTarget, m_package.PartData(kAuxImageRecord)}, false) ||
        !SendMainPartsAndRestart(m_w, m_w.Request().hHidDevice, m_package, kMainParts, kTag, m_device)) {
      return Exit();
    }
    Done();
  }
};

}  // namespace

bool SendMainPartsAndRestart(CUpdateWorker& w, const HidHandle& device, const CFirmwarePackage& package,
                             std::uint32_t nMainParts, const std::string& tag, HidHandle& reopened) {
  // With the tag "[50]" a failed begin is reported as "[0][50]"; an empty tag leaves the bare
  // "[0]".
  const std::string begin = "[0]" + tag, chunkWrite = "[1]" + tag, chunkAck = "[2]" + tag, end = "[3]" + tag;
  const HidImageCodes codes = {begin.c_str(), chunkWrite.c_str(), chunkAck.c_str(), end.c_str()};
  bool bFinish = false;
  CHidRequest request;
  for (std::uint32_t k = 0; k < std::min(nMainParts, package.PartCount()); ++k) {
    const CPackagePart part = package.Part(k);
    // One finish serves all the parts: it is sent once, after the last of them, however many have
    // target 0.
    if (part.nTarget == kFinishTarget) bFinish = true;
    HidImageForm form;
    form.nBeginByte = std::uint8_t(part.nPartId & 0xFF);
    if (!SendHidImage(w, device, request, package.PartData(k), form, codes)) return false;
  }
  CHidReply reply;
  if (bFinish && !ExchangeHidCommand(device, HIDCMD_FINISH, reply)) return Failed(w, "[4]" + tag);
  if (!w.RestartWait(kMainPartsRestartWaitMs)) return false;
  // The handle in device dates from before the restart; callers go on with reopened.
  reopened = w.OpenHidDeviceRetrying(w.Request().nDeviceTarget, kReopenTries);
  return reopened || Failed(w, "[5]" + tag);
}

void PlanMainParts(CTransferPlan& plan, const CFirmwarePackage& package, std::uint32_t nMainParts) {
  for (std::uint32_t k = 0; k < std::min(nMainParts, package.PartCount()); ++k) {
    // Same record limit as the sending loop, so a package with one record plans one part; a change
    // to either loop belongs in both.
    plan.Bytes(package.PartData(k).size(), LinkForm::kStandardReports);
  }
  plan.Wait(kMainPartsRestartWaitMs);
}

void HidUpdateThreadAi50(CUpdateWorker& worker) { CAuxPartsTransfer(worker).Run(); }
