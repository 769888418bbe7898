/*
 * Writes firmware images to HID interfaces one control request at a time, each request waiting for
 * its reply before the next. ExchangeControl builds every request; CControlImageTransfer takes one
 * image from begin to the first request after the restart, and CHidAiTransfer repeats that for the
 * parts of a package. The device handle is passed by reference through both, because each image
 * ends in a restart that replaces it. A false return from the image transfer means its failure
 * text, if one is due, is already set, so callers only leave.
 */
#include "firmware/ControlReportTransfer.h"

#include <algorithm>
#include <string>

#include "firmware/Crc16.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/HidWorkerSteps.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"

namespace {

constexpr std::uint8_t kCtlBegin = HIDCMD_PART_BEGIN;
constexpr std::uint8_t kCtlChunk = HIDCMD_PART_DATA;
constexpr std::uint8_t kCtlImageCrc = HIDCMD_AUX_PART_CRC;
constexpr std::uint8_t kCtlFinish = HIDCMD_FINISH;
constexpr std::uint8_t kCtlResume = 0x0A;
constexpr std::uint8_t kCtlPartVersion = HIDCMD_GET_VERSION;
// Byte 4 of the image CRC request: the CRC's bytes that follow.
constexpr std::uint8_t kImageCrcBytes = 2;
// Part id of a record whose version is compared before it is sent.
constexpr std::uint32_t kVersionCheckedPart = 1;

// One control request: command, byte 3 and the bytes from byte 4, in a
// zero-filled report.
HidResult ExchangeControl(const HidHandle& device, std::uint8_t command, std::uint8_t byte3,
                          std::span<const std::uint8_t> from4, CHidControlReport& reply) {
  // The copy below does not check its length: from4 must fit behind the four leading bytes. A full
  // chunk just does, 4 + 58 = 62.
  CHidControlReport request;
  request.SetCommand(command, byte3);
  std::copy(from4.begin(), from4.end(), request.Data() + CHidControlReport::kPayloadAt);
  return ExchangeHidControlReport(device, request, reply);
}

class CControlImageTransfer {
 public:
  CControlImageTransfer(CUpdateWorker& w, const ControlReportImage& image)
      : m_w(w), m_image(image), m_tag("[ai][" + std::to_string(image.nPartNumber) + "]") {}

  bool Run(HidHandle& device, int nProductId, bool bCloseMainHandles) {
    if (!m_w.FirmwareMoves()) return false;
    CHidControlReport reply;
    if (const HidResult begun = ExchangeControl(device, kCtlBegin, 0, {}, reply); !begun) {
      return FailBegin(m_w, begun, "[0]" + m_tag);
    }

    // Two checksums run side by side: each chunk's own, compared with the device's echo, and this
    // one, carried across chunks for the final check. A 130-byte image goes out as 58, 58 and 14
    // bytes; an empty one sends no chunk and a CRC of 0.
    std::uint16_t crc = 0;
    const std::size_t size = m_image.data.size();
    CPackageReader reader(m_image.data);
    for (std::size_t at = 0; at < size;) {
      if (m_w.Stopping()) return false;
      const std::size_t n = std::min<std::size_t>(size - at, kControlChunkBytes);
      const std::uint8_t* bytes = reader.Next(n);
      if (bytes == nullptr) return Fail("[1]");  // the copy cannot be read
      const std::span<const std::uint8_t> chunk(bytes, n);
      if (!ExchangeControl(device, kCtlChunk, std::uint8_t(n), chunk, reply)) return Fail("[1]");
      if (reply.PayloadWord(0) != CalcCrc16(chunk.data(), int(n))) return Fail("[1]", "_Write CRC Check Fail");
      crc = UpdateCrc16(crc, chunk.data(), int(n));
      at += n;
      m_w.CountSentBytes(n, LinkForm::kControlReports);
    }
    // A CRC of 0x31C3 goes out as 2, 0xC3, 0x31.
    const std::uint8_t crcBytes[] = {kImageCrcBytes, std::uint8_t(crc & 0xFF), std::uint8_t(crc >> 8)};
    if (!ExchangeControl(device, kCtlImageCrc, 0, crcBytes, reply)) return Fail("[1]", "_Verify All Fail");
    if (!ExchangeControl(device, kCtlFinish, 0, {}, reply)) return Fail("[4]");

    if (bCloseMainHandles && !m_w.CloseHidHandles()) return false;
    // The old handle is dropped before the wait, so a stop or a failed reopening leaves the
    // caller's device empty.
    device.reset();
    if (!m_w.RestartWait(kControlRestartWaitMs)) return false;
    device = m_w.OpenHidDeviceRetrying(nProductId, kReopenTries);
    if (!device) return Fail("[5]");
    if (!ExchangeControl(device, kCtlResume, 0, {}, reply)) return Fail("[6]");
    return true;
  }

 private:
  bool Fail(const char* step, const char* suffix = "") {
    // An exchange that fails while the worker is stopping is not reported as a device failure.
    if (!m_w.Stopping()) m_w.SetFailure(GetStrCannotGetStatus, step + m_tag + suffix);
    return false;
  }

  CUpdateWorker& m_w;
  // Held by reference: the image must outlive the transfer. The temporary built in
  // CHidAiTransfer::Run does, as it lasts until the call returns.
  const ControlReportImage& m_image;
  // Part 3 gives "[ai][3]", so a failed chunk of it reads "[1][ai][3]".
  const std::string m_tag;
};

class CHidAiTransfer : CHidWorkerRun {
 public:
  explicit CHidAiTransfer(CUpdateWorker& w) : CHidWorkerRun(w) {}

  void Run() {
    if (!StartHidTransfer(m_w, m_package)) return;
    m_w.Job().m_bHoldPrompt = 0;
    m_w.Job().m_bHoldOneButton = 0;

    if (!m_w.CloseHidHandles() || !m_w.Sleep(kAiOpenPauseMs)) return;
    const int nTarget = m_w.Request().nDeviceTarget;
    m_device = m_w.OpenHidDeviceRetrying(nTarget, kReopenTries);
    if (!m_device) return Fail("[13][ai]");

    // Every part with its restart; a part the device holds counts as done
    // when it is found there.
    CTransferPlan plan;
    // Planned in full before any version is known, since the device is asked only when a part's
    // turn comes.
    for (std::uint32_t k = 0; k < m_package.PartCount(); ++k) {
      plan.Bytes(m_package.PartData(k).size(), LinkForm::kControlReports).Wait(kControlRestartWaitMs);
    }
    m_w.PlanTransfer(plan);
    for (std::uint32_t k = 0; k < m_package.PartCount(); ++k) {
      if (m_w.Stopping()) return;
      const CPackagePart part = m_package.Part(k);
      if (part.nPartId == kVersionCheckedPart) {
        CHidControlReport reply;
        if (!ExchangeControl(m_device, kCtlPartVersion, std::uint8_t(part.nTarget & 0xFF), {}, reply)) {
          return Fail("[20][ai][" + std::to_string(part.nTarget) + "]");
        }
        if (DeviceHolds(part, reply)) {
          // The skipped part's bytes and restart wait were planned, so both are accounted for here
          // to keep the progress in step with the plan.
          m_w.CountSentBytes(m_package.PartData(k).size(), LinkForm::kControlReports);
          m_w.SkipPlannedWait(kControlRestartWaitMs);
          continue;
        }
      }
      // On success m_device is the reopened interface, which the next part's version query and
      // transfer use.
      if (!TransferControlReportImage(m_w, m_device, nTarget, {part.nTarget, m_package.PartData(k)}, true)) {
        return Exit();
      }
    }
    m_w.Job().m_bHoldPrompt = 0;
    Done();
  }

 private:
  // The five version numbers of the reply (bytes 4 to 8) are the part's.
  static bool DeviceHolds(const CPackagePart& part, const CHidControlReport& reply) {
    // Only equality counts: a device holding a newer version than the part's is written as well.
    for (std::size_t i = 0; i < part.nVersion.size(); ++i) {
      if (part.nVersion[i] != reply[CHidControlReport::kPayloadAt + i]) return false;
    }
    return true;
  }
};

}  // namespace

bool TransferControlReportImage(CUpdateWorker& w, HidHandle& device, int nProductId, const ControlReportImage& image,
                                bool bCloseMainHandles) {
  return CControlImageTransfer(w, image).Run(device, nProductId, bCloseMainHandles);
}

void HidUpdateThreadAi(CUpdateWorker& worker) { CHidAiTransfer(worker).Run(); }
