#include "firmware/HidImageTransfer.h"

#include "firmware/ControlReportTransfer.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/HidWorkerSteps.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"

namespace {

constexpr std::uint8_t kCmdHoldDone = 0x13;
constexpr std::uint8_t kCmdResume = 0x0A;

// Table-B records of the package.
constexpr std::uint32_t kImageRecord = 0;
constexpr std::uint32_t kAuxImageRecord = 1;

constexpr HidImageCodes kImageCodes = {"[0][qb]", "[1][qb]", "[2][qb]", "[3][qb]"};

class CHidImageTransfer : CHidWorkerRun {
 public:
  CHidImageTransfer(CUpdateWorker& w, bool bAuxImage) : CHidWorkerRun(w), m_bAuxImage(bAuxImage) {}

  void Run() {
    if (!StartHidTransfer(m_w, m_package)) return;
    const bool bHoldGroup = !m_bAuxImage && IsHoldGroupModel(m_w.Request().nDeviceTarget);
    CFirmwareJob& job = m_w.Job();
    CTransferPlan plan;
    if (m_bAuxImage) {
      plan.Bytes(m_package.PartData(kAuxImageRecord).size(), LinkForm::kControlReports).Wait(kControlRestartWaitMs);
    }
    plan.Wait(kQbOpenWaitMs)
        .Bytes(m_package.PartData(kImageRecord).size(), LinkForm::kStandardReports)
        .Wait(kQbRestartWaitMs);
    m_w.PlanTransfer(plan);

    if (m_bAuxImage) {
      if (!SendAuxImage()) return Exit();
    } else if (bHoldGroup) {
      // The device waits for its button before anything is sent to it (a
      // session that ends meanwhile gives the worker up).
      job.m_bHoldPrompt = 1;
      job.m_bHoldOneButton = 1;
      const bool bReady = AskUntilReady(m_w.Request().hHidDevice, HIDCMD_QUERY_READY, kReadyFailedExchanges, "[8][qb]");
      if (m_w.Stopping() || !bReady) return Exit();
      job.m_bHoldPrompt = 0;
      job.m_bHoldOneButton = 0;
      ExchangeHidCommand(m_w.Request().hHidDevice, kCmdHoldDone, m_reply);  // its answer says nothing
    } else {
      job.m_bHoldPrompt = 0;
      job.m_bHoldOneButton = 0;
    }

    // After the auxiliary image the device is still restarting that
    // interface; otherwise it opens its own afresh.
    if (!m_w.CloseHidHandles() || !(m_bAuxImage ? m_w.RestartWait(kQbOpenWaitMs) : m_w.PlannedWait(kQbOpenWaitMs))) {
      return;
    }
    const int nTarget = m_w.Request().nDeviceTarget;
    m_device = m_w.OpenHidDeviceRetrying(nTarget, kReopenTries);
    if (!m_device) return Fail("[10][qb]");

    HidImageForm form;
    form.bMarkLastChunk = true;
    form.bEndKeepsChunk = true;
    if (!SendHidImage(m_w, m_device, m_request, m_package.PartData(kImageRecord), form, kImageCodes)) return Exit();
    if (!ExchangeHidCommand(m_device, HIDCMD_FINISH, m_reply)) return Fail("[4][qb]");

    if (!m_w.CloseHidHandles()) return;
    m_device.reset();
    if (!m_w.RestartWait(kQbRestartWaitMs)) return;
    m_device = m_w.OpenHidDeviceRetrying(nTarget, kReopenTries);
    if (!m_device) return Fail("[5][qb]");
    m_request.Clear();
    m_request.SetCommand(kCmdResume);
    if (!ExchangeHidReport(m_device, m_request, m_reply)) return Fail("[6][qb]");

    if (bHoldGroup) {
      job.m_bHoldPrompt = 1;  // now both buttons
      if (!AskUntilReady(m_device, HIDCMD_QUERY_STATE, 1, "[7][qb]")) return Exit();
    }
    if (!m_bAuxImage) job.m_bHoldPrompt = 0;  // the auxiliary-image worker leaves the hold flags alone
    Done();
  }

 private:
  // The auxiliary image on the auxiliary interface, which is closed again
  // afterwards.
  bool SendAuxImage() {
    m_aux = m_w.OpenHidDeviceRetrying(kAuxInterfaceProductId, kReopenTries);
    if (!m_aux) return Failed("[7][50]");
    const CPackagePart part = m_package.Part(kAuxImageRecord);
    if (!TransferControlReportImage(m_w, m_aux, kAuxInterfaceProductId,
                                    {part.nTarget, m_package.PartData(kAuxImageRecord)}, false)) {
      return false;
    }
    m_aux.reset();
    return true;
  }

  // The question asked until the device answers it with a non-zero byte 3;
  // the buffer of the request before is reused.
  bool AskUntilReady(const HidHandle& device, std::uint8_t command, int nFailedLimit, const char* code) {
    const HidReadiness readiness =
        WaitUntilHidReady(m_w, device, m_request, m_reply, {command, kHoldPollMs, kReadyWaitMs, nFailedLimit});
    return readiness == HidReadiness::kReady || (readiness == HidReadiness::kNotReady && Failed(code));
  }

  const bool m_bAuxImage;
  CHidRequest m_request;
  CHidReply m_reply;
};

}  // namespace

bool IsHoldGroupModel(int nModel) {
  switch (nModel) {
    case 0x4D06:
    case 0x4D16:
    case 0x4D76:
    case 0x4D86:
      return true;
    default:
      return false;
  }
}

void HidUpdateThreadQb(CUpdateWorker& worker) { CHidImageTransfer(worker, false).Run(); }

void HidUpdateThreadAiQb(CUpdateWorker& worker) { CHidImageTransfer(worker, true).Run(); }
