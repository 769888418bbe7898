/*
 * Updates a device's auxiliary chip, then its main parts, and afterwards sets the voice-prompt
 * language on the restarted device. CLanguageTransfer plans the work and leaves the main parts and
 * the restart to SendMainPartsAndRestart, which opens the handle the language commands use. The
 * model tables decide the record layout and whether the configuration language is written.
 */
#include "firmware/HidLanguageTransfer.h"

#include <algorithm>
#include <iterator>

#include "firmware/AuxChipTransfer.h"
#include "firmware/HidAuxPartsTransfer.h"
#include "firmware/HidWorkerSteps.h"
#include "firmware/PromptLanguage.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"
#include "transport/VoicePromptLanguage.h"

namespace {

// Sorted.
constexpr int kOneMainPartModels[] = {0x3500, 0x3540, 0x3550, 0x3560, 0x3570};
constexpr int kConfigLanguageModels[] = {0x3110, 0x3116, 0x3118, 0x3124, 0x3126, 0x3130, 0x3136, 0x3140, 0x3144};
// Asked for its firmware first: it keeps the language from 2.1 on.
constexpr int kVersionTestedModel = 0x3110;

// The binary search needs the table in ascending order; a model added out of place may not be
// found.
template <typename Table>
bool Contains(const Table& table, int nModel) {
  return std::binary_search(std::begin(table), std::end(table), nModel);
}

// Firmware 2.1 or later as model 0x3110 answers it (major at least 2, minor
// at least 1).
bool KeepsConfigLanguage(const HidHandle& device) {
  CHidReply reply;
  return ExchangeHidCommand(device, HIDCMD_GET_VERSION, reply).Ok() && reply[3] >= 2 && reply[4] >= 1;
}

class CLanguageTransfer : CHidWorkerRun {
 public:
  explicit CLanguageTransfer(CUpdateWorker& w) : CHidWorkerRun(w) {}

  void Run() {
    if (!StartHidTransfer(m_w, m_package)) return;
    const UpdateRequest& request = m_w.Request();
    const int nModel = request.nDeviceTarget;
    // This number is the auxiliary part's index and also the count of main parts before it: 1
    // means record 0 is the only main part, 2 means records 0 and 1 are.
    const unsigned nAuxRecord = LanguageAuxRecord(nModel);
    CTransferPlan plan;
    plan.Bytes(m_package.PartData(nAuxRecord).size(), LinkForm::kAuxChipReports).Wait(kAuxChipWaitsMs);
    PlanMainParts(plan, m_package, nAuxRecord);
    m_w.PlanTransfer(plan);
    if (!TransferAuxChipImage(m_w, request.hHidDevice, m_package.PartData(nAuxRecord), "", m_aux) ||
        !SendMainPartsAndRestart(m_w, request.hHidDevice, m_package, nAuxRecord, "", m_device)) {
      return Exit();
    }

    CHidReply reply;
    const int nLanguage = GetPromptLanguageId(PromptLanguageOfPackage(request.packagePath.string()));
    if (!ExchangeHidCommand(m_device, HIDCMD_SET_PROMPT_LANGUAGE, reply, std::uint8_t(nLanguage))) {
      ExchangeHidCommand(m_device, HIDCMD_SET_PROMPT_LANGUAGE, reply, 0);  // English, whatever the answer
    }
    // The version is asked only of model 0x3110; for another listed model, such as 0x3116, the
    // test is settled before KeepsConfigLanguage is called.
    if (WritesConfigLanguage(nModel) && (nModel != kVersionTestedModel || KeepsConfigLanguage(m_device))) {
      SetVoicePromptLanguage(m_device, GetPromptLanguageIdByName(request.firmwareLanguage));
    }
    Done();
  }
};

}  // namespace

unsigned LanguageAuxRecord(int nModel) { return Contains(kOneMainPartModels, nModel) ? 1 : 2; }

bool WritesConfigLanguage(int nModel) { return Contains(kConfigLanguageModels, nModel); }

void HidUpdateThreadLanguage(CUpdateWorker& worker) { CLanguageTransfer(worker).Run(); }
