#include "firmware/HidPartTransfer.h"

#include <vector>

#include "device/Version.h"
#include "firmware/CameraCardPhase.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/HidWorkerSteps.h"
#include "firmware/PromptLanguage.h"
#include "text/Format.h"
#include "text/TextUtil.h"
#include "text/Texts.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/VoicePromptLanguage.h"

namespace {

enum class Family { kHid, kDualHid, kRevision, kCard };

// Card-capable models that finish without the press-and-hold prompt and
// without the readiness question. Sorted.
constexpr int kQuietFinishModels[] = {
    0x3050, 0x3060, 0x3070, 0x3080, 0x3310, 0x3330, 0x4050, 0x5424, 0x5426, 0x5428, 0x5430, 0x5432, 0x5434,
    0x5534, 0x5564, 0x5570, 0x5576, 0x5720, 0x6112, 0x6114, 0x6310, 0x6320, 0x6330, 0x6335, 0x6340, 0x6400,
};
// Card-capable models told the page's voice-prompt language after the parts.
constexpr int kCardLanguageModels[] = {0x3310, 0x3330};
// The quiet finish's pause before the restart wait.
constexpr int kQuietFinishPauseMs = 500;

template <typename Table>
bool Contains(const Table& table, int nModel) {
  return std::binary_search(std::begin(table), std::end(table), nModel);
}

// One part as the transfer sends it.
struct PartRecord {
  std::uint32_t nTarget = 0;
  std::uint32_t nPartId = 0;
  CPackageData data;
};

// Step codes of HidUpdateThread's failures; the others report none.
struct FailureCodes {
  const char* chunkWrite;
  const char* chunkAck;
  const char* partEnd;
  const char* finish;
  const char* notReady;
};

constexpr FailureCodes kHidCodes = {"[9][0]", "[9][1]", "[9][2]", "[9][3]", "[9][7]"};
constexpr FailureCodes kNoCodes = {"", "", "", "", ""};

// Oldest package version the hardware revisions 16 and 27 of the revision
// model take.
constexpr int kRevisionMinVersion[3] = {1, 7, 5};

class CHidPartTransfer {
 public:
  CHidPartTransfer(CUpdateWorker& worker, Family family) : m_w(worker), m_family(family) {}

  void Run() {
    if (m_family == Family::kRevision && !CheckRevisionRule()) return m_w.FailureExit();
    if (!LoadPackage()) return m_w.FailureExit();
    m_w.Job().m_nStep = FWSTEP_PREPARED;
    if (!m_w.ArchiveSettings(m_family == Family::kDualHid || m_family == Family::kRevision)) return;  // the window closes
    m_w.SetRunning();
    m_w.BeginTransfer();
    if (m_bCardModel && !RunCardPhase(m_w, m_w.Request().hHidDevice, m_package, CardSequence::kHidCard)) {
      return m_w.Stopping() ? void() : m_w.FailureExit();
    }
    // The parts' bytes and the device's restart make the progress from here
    // on (the card phase, its file written to the card, keeps the estimate).
    const int nModel = m_w.Request().nDeviceTarget;
    const bool bQuietFinish = m_family == Family::kCard && Contains(kQuietFinishModels, nModel);
    CTransferPlan plan;
    for (const PartRecord& part : m_parts) plan.Bytes(part.data.size(), LinkForm::kStandardReports);
    if (bQuietFinish) {
      plan.Wait(kQuietFinishPauseMs).Wait(kHidRestartWaitMs);
    } else if (m_family == Family::kHid || m_family == Family::kCard) {
      plan.Wait(kHidRestartWaitMs);
    } else {
      plan.Wait(kDualHidRestartWaitMs);
    }
    m_w.PlanTransfer(plan);
    bool bFinishFirst = false;
    bool bFinishSecond = false;
    for (const PartRecord& part : m_parts) {
      if (m_w.Stopping()) return;
      if (part.nTarget == 0) bFinishFirst = true;
      if (part.nTarget == 1) bFinishSecond = true;
      if (!SendPart(part)) return m_w.FailureExit();
    }
    const FailureCodes& codes = Codes();
    if (m_family == Family::kCard && Contains(kCardLanguageModels, nModel)) {
      // Not looked at: the firmware is in either way.
      SetVoicePromptLanguage(m_w.Request().hHidDevice, GetPromptLanguageIdByNameEx(m_w.Request().firmwareLanguage));
    }
    if (bQuietFinish) {
      if (bFinishFirst && !Finish(m_w.Request().hHidDevice, codes.finish)) return m_w.FailureExit();
      if (!m_w.RestartWait(kQuietFinishPauseMs) || !m_w.RestartWait(kHidRestartWaitMs)) return;
      m_w.Job().m_nStep = FWSTEP_RESTARTING;
      m_w.Job().m_bHoldPrompt = 0;
    } else if (m_family == Family::kHid || m_family == Family::kCard) {
      m_w.Job().m_bHoldPrompt = 1;
      if (!WaitUntilReady()) return m_w.Stopping() ? void() : m_w.FailureExit();
      if (bFinishFirst && !Finish(m_w.Request().hHidDevice, codes.finish)) return m_w.FailureExit();
      m_w.Job().m_bHoldPrompt = 0;
      if (!m_w.RestartWait(kHidRestartWaitMs)) return;
      m_w.Job().m_nStep = FWSTEP_RESTARTING;
      m_w.Job().m_bHoldPrompt = 1;
    } else {
      if (bFinishFirst && !Finish(m_w.Request().hHidDevice, codes.finish)) return m_w.FailureExit();
      if (bFinishSecond && !Finish(m_w.Request().hHidDevice2, codes.finish)) return m_w.FailureExit();
      // The job moves to the restart step once the wait is over, as on the
      // other families: the bar follows the wait until then.
      if (!m_w.RestartWait(kDualHidRestartWaitMs)) return;
      m_w.Job().m_nStep = FWSTEP_RESTARTING;
    }
    m_package.Release();
    m_w.Host().RequestDeviceWait();
  }

 private:
  const FailureCodes& Codes() const { return m_family == Family::kHid ? kHidCodes : kNoCodes; }

  void Fail(const char* code) { m_w.SetFailure(GetStrCannotGetStatus, code); }

  bool CheckRevisionRule() {
    const int nRevision = QueryHardwareRevision(m_w.Request().hHidDevice);
    if (nRevision != 16 && nRevision != 27) return true;
    int a = 0, b = 0, c = 0;
    if (!PackageVersionFromName(m_w.Request().packagePath.string(), a, b, c)) return true;
    if (CompareVersion3(a, b, c, kRevisionMinVersion[0], kRevisionMinVersion[1], kRevisionMinVersion[2]) >= 0) {
      return true;
    }
    m_w.Job().m_nError = 1;
    m_w.Job().SetStatusAll([](int i) { return FormatText("%s.[0]", {GetStrFirmwareNotSupported(i)}); });
    return false;
  }

  bool LoadPackage() {
    if (!LoadWorkerPackage(m_w, m_package)) return false;
    // A card model's third part goes to its memory card, and what follows
    // it nowhere.
    const std::uint32_t nParts = m_bCardModel ? std::min(m_package.PartCount(), kCardPartRecord) : m_package.PartCount();
    for (std::uint32_t k = 0; k < nParts; ++k) {
      if (m_family == Family::kRevision) {
        const CPackageEntry e = m_package.Entry(k);
        m_parts.push_back({e.nTarget, e.nPartId, m_package.EntryData(k)});
      } else {
        const CPackagePart p = m_package.Part(k);
        m_parts.push_back({p.nTarget, p.nPartId, m_package.PartData(k)});
      }
    }
    return true;
  }

  const HidHandle& Interface(std::uint32_t nTarget) const {
    return (nTarget == 0 || nTarget == 2) ? m_w.Request().hHidDevice : m_w.Request().hHidDevice2;
  }

  bool SendPart(const PartRecord& part) {
    const FailureCodes& codes = Codes();
    HidImageForm form;
    form.nBeginByte = std::uint8_t(part.nPartId & 0xFF);
    form.bClear = m_family == Family::kCard;
    return SendHidImage(m_w, Interface(part.nTarget), m_request, part.data, form,
                        {"", codes.chunkWrite, codes.chunkAck, codes.partEnd});
  }

  // Asks the first interface whether the device is ready until it is, for a
  // bounded time. False (with the failure written) when it never becomes
  // ready, stops answering or is gone; false without a text when the window
  // closes.
  bool WaitUntilReady() {
    const HidReadiness readiness =
        WaitUntilHidReady(m_w, m_w.Request().hHidDevice, m_request, m_reply,
                          {HIDCMD_QUERY_READY, kReadyPollMs, kReadyWaitMs, kReadyFailedExchanges});
    if (readiness == HidReadiness::kNotReady) Fail(Codes().notReady);
    return readiness == HidReadiness::kReady;
  }

  bool Finish(const HidHandle& device, const char* code) {
    m_request[1] = HIDCMD_FINISH;
    m_request[2] = 0;
    if (ExchangeHidReport(device, m_request, m_reply)) return true;
    Fail(code);
    return false;
  }

  CUpdateWorker& m_w;
  Family m_family;
  bool m_bCardModel = m_family == Family::kCard && FindCardFileSet(m_w.Request().nDeviceTarget) != nullptr;
  CFirmwarePackage m_package;
  std::vector<PartRecord> m_parts;
  // One request and one reply, reused for every report: the bytes a request
  // does not name keep what the one before left there.
  CHidRequest m_request;
  CHidReply m_reply;
};

bool IsTrimmedTail(char c) { return c == '.' || c == 'i' || c == 'm' || c == 'g'; }

}  // namespace

bool PackageVersionFromName(std::string_view path, int& a, int& b, int& c) {
  a = b = c = 0;
  std::string_view name = path;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  while (!name.empty() && IsTrimmedTail(name.back())) name.remove_suffix(1);
  const std::string_view tail = name.substr(name.size() >= 3 ? name.size() - 3 : 0);
  if (tail.find('-') != std::string_view::npos) {
    name = name.substr(0, name.rfind('-'));
  } else if (tail.find('_') != std::string_view::npos) {
    name = name.substr(0, name.rfind('_'));
  }
  const std::size_t v = name.rfind('v');
  if (v != std::string_view::npos) name = name.substr(v + 1);
  if (name.find('.') == std::string_view::npos) return false;
  int* fields[3] = {&a, &b, &c};
  for (int* field : fields) {
    const std::size_t dot = name.find('.');
    *field = LeadingInt(name.substr(0, dot));
    if (dot == std::string_view::npos) break;
    name = name.substr(dot + 1);
  }
  return true;
}

void HidUpdateThread(CUpdateWorker& worker) { CHidPartTransfer(worker, Family::kHid).Run(); }

void DualHidUpdateThread(CUpdateWorker& worker) { CHidPartTransfer(worker, Family::kDualHid).Run(); }

void HidUpdateThreadRevision(CUpdateWorker& worker) { CHidPartTransfer(worker, Family::kRevision).Run(); }

void HidCardUpdateThread(CUpdateWorker& worker) { CHidPartTransfer(worker, Family::kCard).Run(); }
