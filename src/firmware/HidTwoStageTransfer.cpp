/*
 * Updates a device in two passes, the auxiliary interface first and the device itself second. Run
 * goes straight down the sequence; a failed step leaves through Fail with its own code, and a wait
 * that returns false leaves with a plain return. The request's handle serves the device until
 * CloseHidHandles, while m_aux and m_device hold what the run opens itself.
 */
#include "firmware/HidTwoStageTransfer.h"

#include "firmware/ControlReportTransfer.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/HidWorkerSteps.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"

namespace {

constexpr std::uint8_t kCmdAuxHello = 0x00;
constexpr std::uint8_t kCmdOpenAux = 0x0F;
constexpr std::uint8_t kCmdMainStage = 0x10;
constexpr std::uint8_t kCmdResume = 0x0A;

// Table-A entries of the package.
constexpr std::uint32_t kMainEntry = 0;
constexpr std::uint32_t kAuxEntry = 1;

// Filled by position as begin, chunk write, chunk acknowledgement, end; a new order of the fields
// in HidImageCodes would shift the texts.
constexpr HidImageCodes kAuxCodes = {"[8][qm]", "[9][1][qm]", "[10][1][qm]", "[11][qm]"};
constexpr HidImageCodes kMainCodes = {"[0][qm]", "[1][qm]", "[2][qm]", "[3][qm]"};

class CTwoStageTransfer : CHidWorkerRun {
 public:
  explicit CTwoStageTransfer(CUpdateWorker& w) : CHidWorkerRun(w) {}

  void Run() {
    if (!StartHidTransfer(m_w, m_package)) return;
    CTransferPlan plan;
    plan.Wait(kQmAuxOpenWaitMs)
        .Bytes(m_package.EntryData(kAuxEntry).size(), LinkForm::kShortReports)
        .Wait(kQmAuxRestartWaitMs)
        .Bytes(m_package.EntryData(kMainEntry).size(), LinkForm::kStandardReports)
        .Wait(kQmRestartWaitMs);
    // The plan names the same waits and byte counts, in the same order, as the steps below; a
    // change to one needs the other.
    m_w.PlanTransfer(plan);
    // The device's own interface through the main window's handle, until the
    // handles are closed for its restart.
    const HidHandle& first = m_w.Request().hHidDevice;
    const int nTarget = m_w.Request().nDeviceTarget;
    const int nAux = TwoStageAuxProductId(nTarget);
    CHidReply reply;

    if (!ExchangeHidCommand(first, HIDCMD_QUERY_STATE, reply)) return Fail("[01][qm]");
    if (reply[3] != 0) return Fail("[02][qm]");
    if (!ExchangeHidCommand(first, kCmdOpenAux, reply)) return Fail("[6][qm]");
    if (!m_w.PlannedWait(kQmAuxOpenWaitMs)) return;

    // The auxiliary stage.
    m_aux = m_w.OpenHidDeviceRetrying(nAux, kQmAuxOpenTries);
    if (!m_aux) return Fail("[7][qm]");
    CHidShortReport shortRequest;
    CHidShortReport shortReply;
    shortRequest.SetCommand(kCmdAuxHello);
    ExchangeShortHidReport(m_aux, shortRequest, shortReply);  // its answer says nothing
    // Exit and not Fail, because SendHidImage has already written its failure text.
    if (!SendHidImage(m_w, m_aux, shortRequest, m_package.EntryData(kAuxEntry), {}, kAuxCodes)) return Exit();
    shortRequest.Clear();
    shortRequest.SetCommand(HIDCMD_FINISH);
    if (!ExchangeShortHidReport(m_aux, shortRequest, shortReply)) return Fail("[12][qm]");
    m_aux.reset();
    if (!m_w.RestartWait(kQmAuxRestartWaitMs)) return;
    // Opened only to prove that the interface came back; the handle is dropped again before the
    // device's own stage.
    m_aux = m_w.OpenHidDeviceRetrying(nAux, kReopenTries);
    if (!m_aux) return Fail("[14][qm]");
    m_aux.reset();

    // The device's own stage.
    ExchangeHidCommand(first, kCmdMainStage, reply);  // its answer says nothing
    HidImageForm form;
    form.bMarkLastChunk = true;
    // For 2500 bytes the chunks are 1019, 1019 and 462; the last goes as HIDCMD_PART_DATA_LAST,
    // and the end request still carries its length bytes 0x01 0xCE.
    form.bEndKeepsChunk = true;
    CHidRequest request;
    if (!SendHidImage(m_w, first, request, m_package.EntryData(kMainEntry), form, kMainCodes)) return Exit();
    if (!ExchangeHidCommand(first, HIDCMD_FINISH, reply)) return Fail("[4][qm]");

    // From here on first must not be used; the device is reached through m_device.
    if (!m_w.CloseHidHandles() || !m_w.RestartWait(kQmRestartWaitMs)) return;
    m_device = m_w.OpenHidDeviceRetrying(nTarget, kReopenTries);
    if (!m_device) return Fail("[5][qm]");
    if (!ExchangeHidCommand(m_device, kCmdResume, reply)) return Fail("[13][qm]");
    Done();
  }
};

}  // namespace

int TwoStageAuxProductId(int nModel) {
  switch (nModel) {
    case 0x6510: return 0x6511;
    case 0x6500: return 0x6501;
    case 0x3150: return 0x3160;
    default: return 0;
  }
}

void HidUpdateThreadQm(CUpdateWorker& worker) { CTwoStageTransfer(worker).Run(); }
