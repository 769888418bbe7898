/*
 * Carries out the steps the HID workers have in common: loading the package, sending an image,
 * waiting for readiness and ending the job. StartHidTransfer comes first and fills the package
 * whose entries SendHidImage then sends; both overloads of the latter run the one template
 * SendImage, which takes its report type and exchange calls from a traits struct. Failure texts
 * are written where the step fails, so a caller that gets false only has to leave. Before writing
 * a step's text the code asks Stopping, so that a closing window gets none.
 */
#include "firmware/HidWorkerSteps.h"

#include <algorithm>
#include <cstring>

#include "firmware/FirmwareTexts.h"
#include "firmware/UpdatePaths.h"
#include "transport/HidChannel.h"

namespace {

// The two report kinds an image travels in.
struct StandardReports {
  using Request = CHidRequest;
  using Reply = CHidReply;
  static constexpr LinkForm kForm = LinkForm::kStandardReports;
  static HidResult Exchange(const HidHandle& d, const Request& r, Reply& y) { return ExchangeHidReport(d, r, y); }
  static HidResult Write(const HidHandle& d, const Request& r) { return WriteHidReport(d, r); }
  static HidResult Ack(const HidHandle& d) { return ReadHidAck(d); }
};

struct ShortReports {
  using Request = CHidShortReport;
  using Reply = CHidShortReport;
  static constexpr LinkForm kForm = LinkForm::kShortReports;
  static HidResult Exchange(const HidHandle& d, const Request& r, Reply& y) { return ExchangeShortHidReport(d, r, y); }
  static HidResult Write(const HidHandle& d, const Request& r) { return WriteShortHidReport(d, r); }
  static HidResult Ack(const HidHandle& d) { return ReadShortHidAck(d); }
};

// Kind supplies the buffers, the three transport calls and the link form for the byte count. Begin
// and end are exchanges with a reply, whereas a chunk is a write followed by a separate wait for
// its acknowledgement.
template <class Kind>
bool SendImage(CUpdateWorker& w, const HidHandle& device, typename Kind::Request& request,
               const CPackageData& data, const HidImageForm& form, const HidImageCodes& codes) {
  typename Kind::Reply reply;
  CPackageReader reader(data);
  auto fail = [&](const char* code) {
    if (!w.Stopping()) w.SetFailure(GetStrCannotGetStatus, code);
    return false;
  };
  if (!w.FirmwareMoves()) return false;
  if (form.bClear) request.Clear();
  request.SetCommand(HIDCMD_PART_BEGIN);
  request[2] = form.nBeginByte;
  // Only the begin goes through FailBegin, which tells a refusal by the device from other errors;
  // later steps use the fail lambda.
  if (const HidResult begun = Kind::Exchange(device, request, reply); !begun) return FailBegin(w, begun, codes.begin);

  std::size_t sent = 0;
  while (sent < data.size()) {
    if (w.Stopping()) return false;
    const std::size_t chunk = std::min<std::size_t>(data.size() - sent, Kind::Request::kMaxPartData);
    // Worked out before sent moves on, so it is true for exactly one chunk, also when the size is
    // an exact multiple of the chunk size.
    const bool bLast = sent + chunk == data.size();
    if (form.bClear) request.Clear();
    request.SetCommand(form.bMarkLastChunk && bLast ? HIDCMD_PART_DATA_LAST : HIDCMD_PART_DATA);
    // A full standard chunk of 1019 bytes gives 0x03 0xFB here; a full short one of 61 gives 0x00
    // 0x3D.
    request[2] = std::uint8_t(chunk >> 8);
    request[3] = std::uint8_t(chunk & 0xFF);
    const std::uint8_t* bytes = reader.Next(chunk);
    if (bytes == nullptr) return fail(codes.chunkWrite);
    std::memcpy(request.Data() + 4, bytes, chunk);
    if (!Kind::Write(device, request)) return fail(codes.chunkWrite);
    if (!Kind::Ack(device)) return fail(codes.chunkAck);
    // Counted only after the acknowledgement, so progress never includes a chunk the device has
    // not confirmed.
    sent += chunk;
    w.CountSentBytes(chunk, Kind::kForm);
  }

  // Without this clear the end carries the length and data of the last chunk, which is what
  // bEndKeepsChunk asks for.
  if (form.bClear && !form.bEndKeepsChunk) request.Clear();
  request.SetCommand(HIDCMD_PART_END);
  if (!Kind::Exchange(device, request, reply)) return fail(codes.end);
  return true;
}

}  // namespace

bool LoadWorkerPackage(CUpdateWorker& w, CFirmwarePackage& package) {
  const UpdateRequest& r = w.Request();
  const PackageFailure failure = LoadPackageFor(package, r.packagePath, r.nDeviceTarget, &w.Job());
  if (failure == PackageFailure::kNone) return true;
  w.Job().m_nError = 1;
  WritePackageFailure(w.Job(), r.nPage, r.nUsbStatus, failure, false);
  return false;
}

bool StartHidTransfer(CUpdateWorker& w, CFirmwarePackage& package, bool bWaitAlways) {
  if (!LoadWorkerPackage(w, package)) {
    w.FailureExit();
    return false;
  }
  w.Job().m_nStep = FWSTEP_PREPARED;
  // No failure exit on this way out, unlike a refused package above.
  if (!w.ArchiveSettings(bWaitAlways)) return false;  // the window closes
  w.SetRunning();
  w.BeginTransfer();
  return true;
}

bool FailBegin(CUpdateWorker& w, const HidResult& result, const std::string& code) {
  if (w.Stopping()) return false;
  w.SetFailure(result.Error() == HidError::DeviceFailed ? GetStrTransferRefused : GetStrCannotGetStatus, code);
  return false;
}

bool CHidWorkerRun::Failed(const std::string& code) {
  if (!m_w.Stopping()) m_w.SetFailure(GetStrCannotGetStatus, code);
  return false;
}

void CHidWorkerRun::Fail(const std::string& code) {
  Failed(code);
  Exit();
}

// Everything held is let go before FailureExit ends the job. It writes no text itself, so a caller
// that has none yet uses Fail.
void CHidWorkerRun::Exit() {
  m_device.reset();
  m_aux.reset();
  m_package.Release();
  if (!m_w.Stopping()) m_w.FailureExit();
}

void CHidWorkerRun::Done() {
  m_device.reset();
  m_aux.reset();
  m_package.Release();
  m_w.HandOverToDeviceWait();
}

// The type of the request buffer picks the report kind, so the buffer must suit the interface
// behind device.
bool SendHidImage(CUpdateWorker& w, const HidHandle& device, CHidRequest& request, const CPackageData& data,
                  const HidImageForm& form, const HidImageCodes& codes) {
  return SendImage<StandardReports>(w, device, request, data, form, codes);
}

bool SendHidImage(CUpdateWorker& w, const HidHandle& device, CHidShortReport& request, const CPackageData& data,
                  const HidImageForm& form, const HidImageCodes& codes) {
  return SendImage<ShortReports>(w, device, request, data, form, codes);
}

// nWaitedMs adds up the pauses only, not the time the exchanges take. With a 500 ms poll and a
// limit of 300000 ms, the device is asked up to 601 times, with 600 pauses between, if no exchange
// fails.
HidReadiness WaitUntilHidReady(CUpdateWorker& w, const HidHandle& device, CHidRequest& request, CHidReply& reply,
                               const HidReadyQuestion& question) {
  int nWaitedMs = 0;
  int nFailed = 0;
  for (;;) {
    request.SetCommand(question.command);
    const HidResult result = ExchangeHidReport(device, request, reply);
    if (result) {
      // An answer of either kind starts the failure count afresh, so the limit applies to failures
      // in a row; with a limit of 5 the fifth one ends the wait.
      nFailed = 0;
      if (reply[3] != 0) return HidReadiness::kReady;
      if (nWaitedMs >= question.nLimitMs) return HidReadiness::kNotReady;
      if (!w.UnplannedWait(question.nPollMs)) return HidReadiness::kStopped;
      nWaitedMs += question.nPollMs;
    } else if (result.Error() == HidError::Disconnected || result.Error() == HidError::NoDevice ||
               ++nFailed >= question.nFailedLimit) {
      return HidReadiness::kNotReady;
    }
    // A failed exchange is repeated without a pause, so this is the check that lets a closing
    // window end a run of failures.
    if (w.Stopping()) return HidReadiness::kStopped;
  }
}

HidResult ExchangeHidCommand(const HidHandle& device, std::uint8_t command, CHidReply& reply, std::uint8_t nByte2) {
  CHidRequest request;
  request.SetCommand(command);
  request[2] = nByte2;
  return ExchangeHidReport(device, request, reply);
}
