#include "firmware/CameraUpdate.h"

#include <algorithm>
#include <iterator>

#include "firmware/AuxChipTransfer.h"
#include "firmware/CameraCardPhase.h"
#include "firmware/ControlReportTransfer.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/HidAuxPartsTransfer.h"
#include "firmware/HidWorkerSteps.h"
#include "firmware/PromptLanguage.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"
#include "transport/VoicePromptLanguage.h"

namespace {

constexpr std::uint8_t kCmdReady = 0x80;
constexpr const char* kTag = "[50]";
constexpr const char* kNeverReadyCode = "[9][7][50]";
constexpr std::uint32_t kMainParts = 2;

// How the restarted device is told the page's voice-prompt language.
enum class LanguageWrite {
  kNone,
  kByName,    // SetVoicePromptLanguage, GetPromptLanguageIdByName
  kByNameV5,  // SetVoicePromptLanguageV5, GetPromptLanguageIdByName
  kByNameEx,  // SetVoicePromptLanguage, GetPromptLanguageIdByNameEx
};

struct CameraModel {
  int nModel;
  bool bAsksReady;  // announces its main parts and is asked whether it is ready
  LanguageWrite language;
};

// Sorted by model.
constexpr CameraModel kCameraModels[] = {
    {0x3132, false, LanguageWrite::kByName},  {0x3134, false, LanguageWrite::kByName},
    {0x3148, true, LanguageWrite::kByNameV5}, {0x3154, true, LanguageWrite::kByNameV5},
    {0x3162, false, LanguageWrite::kNone},    {0x3170, false, LanguageWrite::kNone},
    {0x3232, false, LanguageWrite::kByName},  {0x3240, false, LanguageWrite::kByName},
    {0x3260, false, LanguageWrite::kNone},    {0x3264, false, LanguageWrite::kNone},
    {0x3320, false, LanguageWrite::kByNameEx}, {0x3900, false, LanguageWrite::kNone},
};

CameraModel FindCameraModel(int nModel) {
  const auto* it = std::lower_bound(std::begin(kCameraModels), std::end(kCameraModels), nModel,
                                    [](const CameraModel& m, int n) { return m.nModel < n; });
  if (it != std::end(kCameraModels) && it->nModel == nModel) return *it;
  return {nModel, false, LanguageWrite::kNone};
}

enum class Attempt { kDone, kFailed, kDeferred, kStopped };

class CCameraAttempt : CHidWorkerRun {
 public:
  CCameraAttempt(CUpdateWorker& w, const HidHandle& main, const CameraModel& model)
      : CHidWorkerRun(w), m_main(main), m_model(model) {}

  Attempt Run() {
    if (!StartHidTransfer(m_w, m_package)) return Left();
    if (m_model.bAsksReady && !(Announce(0, "[0][50][0]") && Announce(1, "[0][50][1]"))) return Leave();
    if (m_bCard) {
      if (!RunCardPhase(m_w, m_main, m_package, CardSequence::kCameraFamily)) return Leave();
    } else if (m_model.bAsksReady && !IsReady(m_main)) {
      return Defer();
    }
    const std::uint32_t nAux = m_bCard ? kCardPartRecord + 1 : kMainParts;
    if (!TransferAuxChipImage(m_w, m_main, m_package.PartData(nAux), kTag, m_aux) ||
        !TransferSecondAuxImage(m_w, m_aux, m_package.PartData(nAux + 1), kTag) ||
        !SendMainPartsAndRestart(m_w, m_main, m_package, kMainParts, kTag, m_device)) {
      return Leave();
    }
    // The interface from before the restart no longer reaches the device:
    // the restarted one is asked.
    if (m_model.bAsksReady && !IsReady(m_device)) return Defer();
    WriteLanguage();
    Done();
    return Attempt::kDone;
  }

 private:
  Attempt Left() const { return m_w.Stopping() ? Attempt::kStopped : Attempt::kFailed; }

  Attempt Leave() {
    Exit();
    return Left();
  }

  // Begin of a main part without data: the device learns which parts come.
  bool Announce(std::uint32_t k, const char* code) {
    m_request.Clear();
    m_request.SetCommand(HIDCMD_PART_BEGIN);
    m_request[2] = std::uint8_t(m_package.Part(k).nPartId & 0xFF);
    const HidResult begun = ExchangeHidReport(m_main, m_request, m_reply);
    return begun || FailBegin(m_w, begun, code);
  }

  // Ready unless the exchange fails with reply byte 3 at 0. An exchange that
  // read no reply leaves the reply of the request before it, whose byte 3
  // then decides.
  bool IsReady(const HidHandle& device) {
    m_request.Clear();
    m_request.SetCommand(kCmdReady);
    return ExchangeHidReport(device, m_request, m_reply) || m_reply[3] != 0;
  }

  // The attempt is given up for now: the job goes on at 0 % without the
  // press-and-hold prompt, until the next attempt.
  Attempt Defer() {
    m_device.reset();
    m_aux.reset();
    m_package.Release();
    CFirmwareJob& job = m_w.Job();
    job.m_nProgress = 0;
    job.m_bFinished = 0;
    job.m_bHoldPrompt = 0;
    return Attempt::kDeferred;
  }

  // Its result is not looked at: the firmware is in either way.
  void WriteLanguage() {
    const std::string& name = m_w.Request().firmwareLanguage;
    switch (m_model.language) {
      case LanguageWrite::kNone: break;
      case LanguageWrite::kByName: SetVoicePromptLanguage(m_device, GetPromptLanguageIdByName(name)); break;
      case LanguageWrite::kByNameV5: SetVoicePromptLanguageV5(m_device, GetPromptLanguageIdByName(name)); break;
      case LanguageWrite::kByNameEx: SetVoicePromptLanguage(m_device, GetPromptLanguageIdByNameEx(name)); break;
    }
  }

  const HidHandle& m_main;
  const CameraModel m_model;
  // A model with card file names runs the card phase, and its auxiliary
  // images follow its card part (as the package check expects).
  const bool m_bCard = FindCardFileSet(m_model.nModel) != nullptr;
  // One request and one reply for the announcement and the readiness
  // questions of an attempt.
  CHidRequest m_request;
  CHidReply m_reply;
};

// One attempt on the device's interface main.
Attempt RunCameraUpdate(CUpdateWorker& w, const HidHandle& main, const CameraModel& model) {
  return CCameraAttempt(w, main, model).Run();
}

}  // namespace

void CameraUpdateThread(CUpdateWorker& w) {
  const CameraModel model = FindCameraModel(w.Request().nDeviceTarget);
  HidHandle main = w.Request().hHidDevice;
  for (int nAttempt = 1;; ++nAttempt) {
    if (RunCameraUpdate(w, main, model) != Attempt::kDeferred) return;
    if (!w.WaitForDevice(kCameraDeferralPauseMs)) return;
    if (nAttempt == kCameraAttempts) break;
    // The device may have restarted meanwhile: it is found afresh.
    main = w.AwaitDeviceAgain(kReopenTries);
    if (!main) {
      if (w.Stopping()) return;
      w.SetFailure(GetStrCannotGetStatus, std::string("[5]") + kTag);
      return w.FailureExit();
    }
  }
  w.SetFailure(GetStrCannotGetStatus, kNeverReadyCode);
  w.FailureExit();
}
