/*
 * Drives the firmware update of an auxiliary chip over two HID interfaces: the main one attaches
 * the chip, the auxiliary one takes the image. Run opens the auxiliary handle, picks plain or
 * checksummed sending from the chip's version, and reopens the handle after the chip restarts.
 * RunSecond relies on that reopened handle and sends its image without attaching or restarting.
 * Both paths build their data reports in one shared request buffer, so each report must be written
 * before the next is filled. Failures pass through Fail or FailBegin with a step code and the
 * caller's tag.
 */
#include "firmware/AuxChipTransfer.h"

#include <algorithm>
#include <cstring>

#include "device/Version.h"
#include "firmware/ControlReportTransfer.h"
#include "firmware/Crc16.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/HidWorkerSteps.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"

namespace {

constexpr std::uint8_t kCmdBeforeFinish = 0x52;
constexpr std::uint8_t kCmdAfterRestart = 0x53;
// Ends the second image of the camera family.
constexpr std::uint8_t kCmdSecondImageDone = 0x47;
// Byte 3 of the checksum requests: the checksum's bytes that follow.
constexpr std::uint8_t kCrcBytes = 2;

// The codes of a checksummed image's failures.
struct ChecksummedCodes {
  const char* chunkWrite;
  const char* chunkAck;
  const char* checksum;  // refused kAuxCrcTries times
};
constexpr ChecksummedCodes kFirstImageCodes = {"[9][2]", "[10][2]", "[10][3]"};
constexpr ChecksummedCodes kSecondImageCodes = {"[15]", "[15]", "[15]"};

class CAuxChipTransfer {
 public:
  CAuxChipTransfer(CUpdateWorker& w, const HidHandle& main, std::span<const std::uint8_t> image,
                   const std::string& tag)
      : m_w(w), m_main(main), m_image(image), m_tag(tag) {}

  // aux is filled here, not by the caller. A failure between the first opening and the finish
  // leaves it open; after the finish it is empty until the chip is found again.
  bool Run(HidHandle& aux) {
    CHidReply reply;
    if (!ExchangeHidCommand(m_main, HIDCMD_AUX_ATTACH, reply)) return Fail("[6]");
    if (!m_w.PlannedWait(kAuxAttachWaitMs)) return false;
    aux = m_w.OpenHidDeviceRetrying(kAuxChipProductId, kReopenTries);
    if (!aux) return Fail("[7]");

    CHidReply version;
    // An unanswered version request counts as 1.0 type 0 number 0, which ranks below the threshold
    // and so selects plain chunks.
    const bool bChecksums = ExchangeHidCommand(aux, HIDCMD_GET_VERSION, version)
                                ? AuxChipTakesChecksums(version[3], version[4], version[5], version[6])
                                : AuxChipTakesChecksums(1, 0, 0, 0);
    // This comes after the attach and the version request but before the begin command, so giving
    // up here leaves the chip's image untouched.
    if (!m_w.FirmwareMoves()) return false;
    if (const HidResult begun = ExchangeHidCommand(aux, HIDCMD_PART_BEGIN, reply); !begun) {
      return FailBegin(m_w, begun, "[8]" + m_tag);
    }
    if (!(bChecksums ? SendChecksummed(aux, kFirstImageCodes) : SendPlain(aux))) return false;
    if (!ExchangeHidCommand(aux, HIDCMD_PART_END, reply)) return Fail("[11]");

    if (!m_w.RestartWait(kAuxFinishPauseMs)) return false;
    ExchangeHidCommand(m_main, kCmdBeforeFinish, reply);  // its answer says nothing
    if (!m_w.RestartWait(kAuxFinishPauseMs)) return false;
    if (!ExchangeHidCommand(aux, HIDCMD_FINISH, reply)) return Fail("[12]");
    // The handle belongs to the interface that goes away with the restart; it is dropped before
    // the wait and a new one is opened after the second attach.
    aux.reset();  // the chip restarts

    if (!m_w.RestartWait(kAuxRestartWaitMs)) return false;
    ExchangeHidCommand(m_main, kCmdAfterRestart, reply);  // its answer says nothing
    if (!ExchangeHidCommand(m_main, HIDCMD_AUX_ATTACH, reply)) return Fail("[13]");
    if (!m_w.RestartWait(kAuxAttachWaitMs)) return false;
    aux = m_w.OpenHidDeviceRetrying(kAuxChipProductId, kReopenTries);
    return aux || Fail("[14]");
  }

  // The second image: part 1, always checksummed, no end.
  bool RunSecond(const HidHandle& aux) {
    CHidReply reply;
    ExchangeHidCommand(aux, HIDCMD_PART_BEGIN, reply, 1);  // its answer says nothing
    if (!SendChecksummed(aux, kSecondImageCodes)) return false;
    ExchangeHidCommand(aux, kCmdSecondImageDone, reply);  // its answer says nothing
    return true;
  }

 private:
  bool Fail(const std::string& code) {
    // While the worker is stopping no failure is written, yet the result is still false, so
    // callers end the same way in both cases.
    if (!m_w.Stopping()) m_w.SetFailure(GetStrCannotGetStatus, code + m_tag);
    return false;
  }

  // One chunk as a data request, written and acknowledged.
  bool SendChunk(const HidHandle& aux, std::span<const std::uint8_t> chunk, const char* writeCode,
                 const char* ackCode) {
    if (m_w.Stopping()) return false;
    m_request.Clear();
    m_request.SetCommand(HIDCMD_PART_DATA);
    // The length goes high byte first, unlike the checksum's bytes: a full chunk of 58 bytes gives
    // 0 and 58.
    m_request[2] = std::uint8_t(chunk.size() >> 8);
    m_request[3] = std::uint8_t(chunk.size() & 0xFF);
    std::memcpy(m_request.Data() + 4, chunk.data(), chunk.size());
    if (!WriteHidReport(aux, m_request)) return Fail(writeCode);
    if (!ReadHidAck(aux)) return Fail(ackCode);
    return true;
  }

  // A checksum request (0x5A, 0x5B); true when the device takes it.
  bool SendChecksum(const HidHandle& aux, std::uint8_t command, std::uint16_t crc) {
    m_request.Clear();
    m_request.SetCommand(command);
    m_request[3] = kCrcBytes;
    // A checksum of 0x1234 travels as 0x34, then 0x12.
    m_request[4] = std::uint8_t(crc & 0xFF);
    m_request[5] = std::uint8_t(crc >> 8);
    CHidReply reply;
    return ExchangeHidReport(aux, m_request, reply).Ok();
  }

  // Requires at to be no larger than the image size, or the subtraction wraps. An image of 130
  // bytes yields chunks of 58, 58 and 14.
  std::span<const std::uint8_t> ChunkAt(std::size_t at) const {
    return m_image.subspan(at, std::min<std::size_t>(m_image.size() - at, kAuxChunkBytes));
  }

  bool SendPlain(const HidHandle& aux) {
    for (std::size_t at = 0; at < m_image.size(); at += kAuxChunkBytes) {
      if (!SendChunk(aux, ChunkAt(at), "[9][1]", "[10][1]")) return false;
      m_w.CountSentBytes(ChunkAt(at).size(), LinkForm::kAuxChipReports);
    }
    return true;
  }

  // Two nested retries: the inner loop repeats one chunk until its checksum is taken, the outer
  // one repeats the whole image until the final checksum is taken. A chunk that cannot be written
  // or acknowledged ends everything at once, without a retry.
  bool SendChecksummed(const HidHandle& aux, const ChecksummedCodes& codes) {
    for (int nPass = 0; nPass < kAuxCrcTries; ++nPass) {
      std::uint16_t imageCrc = 0;
      for (std::size_t at = 0; at < m_image.size();) {
        const std::span<const std::uint8_t> chunk = ChunkAt(at);
        const std::uint16_t crc = CalcCrc16(chunk.data(), int(chunk.size()));
        int nTry = 0;
        do {
          // nTry is compared before it grows, so a chunk is sent at most six times; the sixth
          // refusal brings the loop back here with nTry at 6 and fails the transfer.
          if (nTry++ == kAuxCrcTries) return Fail(codes.checksum);
          if (!SendChunk(aux, chunk, codes.chunkWrite, codes.chunkAck)) return false;
        } while (!SendChecksum(aux, HIDCMD_AUX_CHUNK_CRC, crc));
        // The running checksum takes in a chunk once, after its acceptance, so resent chunks do
        // not disturb it. It restarts from 0 with each pass.
        imageCrc = UpdateCrc16(imageCrc, chunk.data(), int(chunk.size()));
        at += chunk.size();
        // Later passes resend bytes already counted; counting them again would push the total past
        // the image's size.
        if (nPass == 0) m_w.CountSentBytes(chunk.size(), LinkForm::kAuxChipReports);
      }
      if (SendChecksum(aux, HIDCMD_AUX_PART_CRC, imageCrc)) return true;
      if (m_w.Stopping()) return false;
    }
    return Fail(codes.checksum);
  }

  CUpdateWorker& m_w;
  const HidHandle& m_main;
  std::span<const std::uint8_t> m_image;
  const std::string& m_tag;
  CHidRequest m_request;
};

}  // namespace

bool AuxChipTakesChecksums(int nMajor, int nMinor, int nType, int nNumber) {
  // Version 1.0 type 2 number 1 compares as 0 and qualifies; 1.0 type 0 is older than type 2 and
  // does not.
  return CompareVersion4(nMajor, nMinor, nType, nNumber, 1, 0, 2, 1, false) >= 0;
}

bool TransferAuxChipImage(CUpdateWorker& w, const HidHandle& main, std::span<const std::uint8_t> image,
                          const std::string& tag, HidHandle& aux) {
  return CAuxChipTransfer(w, main, image, tag).Run(aux);
}

bool TransferSecondAuxImage(CUpdateWorker& w, const HidHandle& aux, std::span<const std::uint8_t> image,
                            const std::string& tag) {
  // aux also fills the place of the main handle, which RunSecond does not use.
  return CAuxChipTransfer(w, aux, image, tag).RunSecond(aux);
}
