/*
 * Plays the chip's side of an image transfer, keeping the state of one open image and refusing any
 * request that comes out of turn. Requests sent to the headset go to AnswerMain, which plugs the
 * chip's interface in and notes when a finish may come. Requests on the chip's own interface go to
 * AnswerAux, which collects chunks, checks their checksums and compares the whole image with the
 * expected one. A finish is answered first, and Restart then takes the interface off the bus and
 * gives it the new version. Both interfaces share this state under m_mutex, which is taken after
 * the device's own lock.
 */
#include "support/sim/SimAuxChip.h"

#include <tuple>
#include <utility>

#include "support/sim/SimControlTransfer.h"
#include "transport/HidReports.h"

namespace sim {
namespace {

constexpr uint8_t kCmdBeforeFinish = 0x52;
constexpr uint8_t kCmdAfterRestart = 0x53;
constexpr uint8_t kCmdSecondImageDone = 0x47;
constexpr size_t kMaxChunk = 58;

// The rank of a version's type: a release candidate (1) below none (0),
// below a numbered update (2).
int TypeRank(uint8_t type) { return type == 1 ? -1 : type; }

// The checksum travels low byte first, so bytes 0x34 and 0x12 give 0x1234. The length of a chunk
// in bytes 2 and 3 is the other way round, high byte first.
uint16_t RequestCrc(const std::vector<uint8_t>& request) { return uint16_t(request[4] | (request[5] << 8)); }

SimRequestRules::Rule ChecksumRule() {
  return [](const std::vector<uint8_t>& request) -> std::optional<std::string> {
    // Read the way a chunk's length is, these two bytes say 2, which is the size of the checksum
    // that follows at byte 4.
    if (request[2] != 0 || request[3] != 2) return "bytes 2 and 3 are not 0 and 2";
    return std::nullopt;
  };
}

}  // namespace

SimAuxChip::SimAuxChip(std::weak_ptr<SimHidDevice> aux, std::weak_ptr<SimHidDevice> main)
    : m_aux(std::move(aux)), m_main(std::move(main)) {}

std::shared_ptr<SimAuxChip> SimAuxChip::Attach(const std::shared_ptr<SimHidDevice>& aux,
                                               const std::shared_ptr<SimHidDevice>& main) {
  // The constructor is private, so std::make_shared can't reach it. The handlers below share
  // ownership of the chip, while the chip holds both devices only weakly. Strong pointers there
  // would make a cycle that keeps all three alive.
  std::shared_ptr<SimAuxChip> chip(new SimAuxChip(aux, main));
  aux->Rules().SetRule(HIDCMD_PART_DATA, [](const std::vector<uint8_t>& request) -> std::optional<std::string> {
    const size_t length = (size_t(request[2]) << 8) | request[3];
    if (length >= 1 && length <= kMaxChunk) return std::nullopt;
    return "a chunk of " + std::to_string(length) + " bytes (1 to 58 are taken)";
  });
  aux->Rules().SetRule(HIDCMD_AUX_CHUNK_CRC, ChecksumRule());
  aux->Rules().SetRule(HIDCMD_AUX_PART_CRC, ChecksumRule());
  for (uint8_t command : {HIDCMD_PART_BEGIN, HIDCMD_PART_DATA, HIDCMD_AUX_CHUNK_CRC, HIDCMD_AUX_PART_CRC,
                          HIDCMD_PART_END, HIDCMD_FINISH, kCmdSecondImageDone}) {
    aux->SetHandler(command, [chip](SimHidDevice& d, const std::vector<uint8_t>& r) { return chip->AnswerAux(d, r); });
  }
  for (uint8_t command : {HIDCMD_AUX_ATTACH, kCmdBeforeFinish, kCmdAfterRestart}) {
    main->SetHandler(command,
                     [chip](SimHidDevice& d, const std::vector<uint8_t>& r) { return chip->AnswerMain(d, r); });
  }
  // From here on the interface comes back only through AnswerMain, when the headset takes an
  // attach request.
  aux->Unplug();
  return chip;
}

void SimAuxChip::ExpectImage(std::string image) {
  std::lock_guard lock(m_mutex);
  m_expected = std::move(image);
}

void SimAuxChip::ExpectSecondImage(std::string image) {
  std::lock_guard lock(m_mutex);
  m_expectedSecond = std::move(image);
}

void SimAuxChip::SetNewVersion(std::array<uint8_t, 4> version) {
  std::lock_guard lock(m_mutex);
  m_newVersion = version;
}

void SimAuxChip::RefuseChunkCrc(int nChunk, int times) {
  std::lock_guard lock(m_mutex);
  // A second call for the same chunk replaces the remaining count and doesn't add to it.
  m_chunkRefusals[nChunk] = times;
}

void SimAuxChip::RefuseImageCrc(int times) {
  std::lock_guard lock(m_mutex);
  m_imageRefusals = times;
}

void SimAuxChip::StayAwayAfterRestart() {
  std::lock_guard lock(m_mutex);
  m_bStayAway = true;
}

void SimAuxChip::OnAttach(std::function<void()> action) {
  std::lock_guard lock(m_mutex);
  m_onAttach = std::move(action);
}

void SimAuxChip::RefuseAttachFrom(int n) {
  std::lock_guard lock(m_mutex);
  // Attach requests are counted from 0, so 0 refuses the first one and 2 lets two through. The
  // initial -1 refuses none.
  m_refuseAttachFrom = n;
}

std::vector<std::string> SimAuxChip::Images() const {
  std::lock_guard lock(m_mutex);
  return m_images;
}

int SimAuxChip::Passes() const {
  std::lock_guard lock(m_mutex);
  return m_nPasses;
}

int SimAuxChip::ChunkChecksums() const {
  std::lock_guard lock(m_mutex);
  return m_nChunkChecksums;
}

int SimAuxChip::Restarts() const {
  std::lock_guard lock(m_mutex);
  return m_nRestarts;
}

std::vector<std::string> SimAuxChip::Events() const {
  std::lock_guard lock(m_mutex);
  return m_events;
}

// The caller must hold m_mutex, as this doesn't lock it itself.
void SimAuxChip::Event(const std::string& text) { m_events.push_back(text); }

bool SimAuxChip::TakesChecksums(SimHidDevice& aux) {
  const auto& v = aux.State().version;
  // Tuples compare from the left, so a later field counts only when those before it are equal.
  // Version 1.0 type 1 number 9 ranks as (1, 0, -1, 9) and stays below the limit, while 1.1 type 1
  // number 0 passes on its second field alone.
  return std::make_tuple(v[0], v[1], TypeRank(v[2]), v[3]) >= std::make_tuple(1, 0, 2, 1);
}

// Runs under the headset's lock.
SimAnswer SimAuxChip::AnswerMain(SimHidDevice&, const std::vector<uint8_t>& request) {
  std::shared_ptr<SimHidDevice> aux;
  std::function<void()> onAttach;
  {
    std::lock_guard lock(m_mutex);
    // Taking the action out as it is read makes it run once, even if the attach is then refused.
    if (request[1] == HIDCMD_AUX_ATTACH) onAttach = std::exchange(m_onAttach, nullptr);
  }
  // The action runs with m_mutex released, so it may call this chip's own methods, which lock that
  // mutex and would otherwise block forever.
  if (onAttach) onAttach();
  {
    std::lock_guard lock(m_mutex);
    switch (request[1]) {
      case HIDCMD_AUX_ATTACH: {
        Event("main 0x50");
        const int n = m_attaches++;
        if (m_refuseAttachFrom >= 0 && n >= m_refuseAttachFrom) return SimAnswer::Status(kSimStatusRefused);
        // Before the first restart the interface shows even when told to stay away. After it the
        // headset still answers with success, but aux stays null and nothing is plugged in.
        if (!(m_bStayAway && m_nRestarts > 0)) aux = m_aux.lock();
        break;
      }
      case kCmdBeforeFinish:
        Event("main 0x52");
        // A 0x52 that comes before the image has ended leaves this false, and the finish is then
        // refused until another 0x52 follows the end.
        m_bReadyToFinish = m_bEnded;
        return SimAnswer::Status(0);
      default:
        Event("main 0x53");
        return SimAnswer::Status(0);
    }
  }
  // This waits until m_mutex is released. AnswerAux takes m_mutex while the auxiliary device is
  // locked, so calling into that device with m_mutex held would take the two locks in the opposite
  // order and could deadlock.
  if (aux && !aux->IsPresent()) aux->Plug();
  return SimAnswer::Status(0);
}

// Runs under the auxiliary interface's lock.
SimAnswer SimAuxChip::AnswerAux(SimHidDevice& aux, const std::vector<uint8_t>& request) {
  std::lock_guard lock(m_mutex);
  const bool bChecksums = TakesChecksums(aux);
  switch (request[1]) {
    case HIDCMD_PART_BEGIN: {
      // Part 1 counts as a second image only when a test has announced one. Otherwise it is
      // refused like any other part that is not 0.
      const bool bSecond = request[2] == 1 && !m_expectedSecond.empty();
      Event(bSecond ? "aux begin 1" : "aux begin");
      if (request[2] != 0 && !bSecond) return SimAnswer::Refused("an image that is not part 0");
      if (bSecond && !TakesChecksums(aux)) return SimAnswer::Refused("a second image to a chip that takes plain chunks");
      if (bSecond && m_nRestarts == 0) return SimAnswer::Refused("a second image before the chip's restart");
      if (m_bOpen) return SimAnswer::Refused("begun while an image is open");
      m_bOpen = true;
      m_bSecond = bSecond;
      m_bEnded = m_bVerified = m_bPending = false;
      m_received.clear();
      m_nChunkInPass = 0;
      // The count starts again with each image, so after a second image Passes() speaks of that
      // one.
      m_nPasses = 1;
      return SimAnswer::Status(0);
    }
    case HIDCMD_PART_DATA: {
      if (!m_bOpen) return SimAnswer::Refused("a chunk outside an image");
      if (m_bPending) return SimAnswer::Refused("a chunk before the checksum of the one before");
      const size_t length = (size_t(request[2]) << 8) | request[3];
      const std::string chunk(request.begin() + 4, request.begin() + 4 + long(length));
      m_bVerified = false;  // a checksum taken earlier does not cover these bytes
      if (!bChecksums) {
        m_received += chunk;
        return SimAnswer::Status(0);
      }
      // The chunk is held apart from m_received until its checksum is taken, so a dropped chunk
      // never has to be cut out of the image.
      m_pending = chunk;
      m_bPending = true;
      return SimAnswer::Status(0);
    }
    case HIDCMD_AUX_CHUNK_CRC: {
      ++m_nChunkChecksums;
      if (!bChecksums) return SimAnswer::Refused("a chunk checksum to a chip that takes plain chunks");
      if (!m_bPending) return SimAnswer::Refused("a chunk checksum without a chunk");
      // Cleared before the comparison, so after any outcome but success the chunk has to be sent
      // again. m_nChunkInPass then stays put, and the resent chunk has the same number.
      m_bPending = false;
      if (RequestCrc(request) != SimCrc16(m_pending)) return SimAnswer::Refused("a chunk checksum that is not the chunk's");
      // Only a right checksum uses up one of the planned refusals. With RefuseChunkCrc(2, 1) the
      // third chunk is dropped once and taken when it is sent again.
      auto refusal = m_chunkRefusals.find(m_nChunkInPass);
      if (refusal != m_chunkRefusals.end() && refusal->second > 0) {
        --refusal->second;
        return SimAnswer::Status(kSimStatusRefused);  // the chunk is dropped
      }
      m_received += m_pending;
      ++m_nChunkInPass;
      return SimAnswer::Status(0);
    }
    case HIDCMD_AUX_PART_CRC: {
      if (!bChecksums) return SimAnswer::Refused("an image checksum to a chip that takes plain chunks");
      if (!m_bOpen || m_bPending) return SimAnswer::Refused("an image checksum outside a whole pass");
      const bool bRight = RequestCrc(request) == SimCrc16(m_received);
      // Planned noise applies only to a checksum that matches, so a real mismatch is still
      // recorded as a refusal and doesn't use up the count.
      const bool bNoise = bRight && m_imageRefusals > 0;
      if (bRight && !bNoise) {
        m_bVerified = true;
        Event("aux image checksum");
        return SimAnswer::Status(0);
      }
      if (bNoise) --m_imageRefusals;
      // The image stays open, so the sender goes on with the first chunk and without a new begin.
      // After RefuseImageCrc(1) the second pass succeeds and Passes() is 2.
      m_received.clear();  // a new pass from the first chunk
      m_nChunkInPass = 0;
      ++m_nPasses;
      if (!bRight) return SimAnswer::Refused("an image checksum that is not the image's");
      return SimAnswer::Status(kSimStatusRefused);
    }
    case kCmdSecondImageDone:
      Event("aux 0x47");
      if (!m_bOpen || !m_bSecond) return SimAnswer::Refused("0x47 without a second image");
      // Closed before the checks below, so a second image that fails them has to be begun again.
      m_bOpen = m_bSecond = false;
      if (!m_bVerified) return SimAnswer::Refused("0x47 before the second image's checksum");
      if (m_received != m_expectedSecond) return SimAnswer::Refused("a second image that is not the one expected");
      m_images.push_back(m_received);
      return SimAnswer::Status(0);
    case HIDCMD_PART_END:
      Event("aux end");
      if (m_bSecond) return SimAnswer::Refused("an end of the second image");
      if (!m_bOpen) return SimAnswer::Refused("an end without an image");
      m_bOpen = false;
      // Without a call to ExpectImage the expected image is empty, and an end after even one taken
      // chunk is refused.
      if (m_received != m_expected) {
        return SimAnswer::Refused("an image of " + std::to_string(m_received.size()) + " bytes that is not the one expected");
      }
      if (bChecksums && !m_bVerified) return SimAnswer::Refused("an end before the image's checksum");
      m_bEnded = true;
      m_images.push_back(m_received);
      return SimAnswer::Status(0);
    case HIDCMD_FINISH:
      Event("aux finish");
      if (!m_bEnded) return SimAnswer::Refused("a finish without a whole image");
      if (!m_bReadyToFinish) return SimAnswer::Refused("a finish before the headset's 0x52");
      m_bEnded = m_bReadyToFinish = false;
      // The restart waits for the reply, since unplugging here would take the interface away
      // before the sender could read the answer to its finish.
      aux.AfterNextReply([this](SimHidDevice& d) { Restart(d); });
      return SimAnswer::Status(0);
    default:
      return aux.DefaultAnswer(request);
  }
}

// Runs under the auxiliary interface's lock, once the finish was answered.
void SimAuxChip::Restart(SimHidDevice& aux) {
  std::lock_guard lock(m_mutex);
  aux.Unplug();
  // Only the first four version bytes change. TakesChecksums reads them anew at each request, so
  // the new version decides whether a second image can be taken.
  std::copy(m_newVersion.begin(), m_newVersion.end(), aux.State().version.begin());
  ++m_nRestarts;
}

}  // namespace sim
