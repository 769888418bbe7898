/*
 * Plays the device's side of a firmware transfer over control reports. Fixed request bytes are
 * checked by rules set on the device; its handlers pass each request to one answer routine, which
 * first notices a lost host, then applies a planned fault, and then judges the request against the
 * state of the open image. An image moves from begin through chunks and the CRC check to finish,
 * and the finish schedules a restart that demands a resume before the next begin. The handlers own
 * the transfer and run under the device's lock, with the transfer's own mutex taken inside it.
 */
#include "support/sim/SimControlTransfer.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "transport/HidReports.h"

namespace sim {
namespace {

constexpr uint8_t kBegin = HIDCMD_PART_BEGIN;
constexpr uint8_t kChunk = HIDCMD_PART_DATA;
constexpr uint8_t kImageCrc = HIDCMD_AUX_PART_CRC;
constexpr uint8_t kFinish = HIDCMD_FINISH;
constexpr uint8_t kVersion = HIDCMD_GET_VERSION;
constexpr size_t kMaxChunk = CHidControlReport::kMaxPayload;
constexpr size_t kDataAt = 4;

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// A rule that byte `at` of the request holds `value`.
SimRequestRules::Rule ByteIs(size_t at, uint8_t value) {
  // An empty result accepts the request and a text is the reason for refusing it. The request must
  // be longer than `at`, which is not checked here.
  return [at, value](const std::vector<uint8_t>& request) -> std::optional<std::string> {
    if (request[at] == value) return std::nullopt;
    return "byte " + std::to_string(at) + " is " + std::to_string(request[at]) + ", not " + std::to_string(value);
  };
}

}  // namespace

uint16_t SimCrc16(const uint8_t* bytes, size_t length, uint16_t crc) {
  // The CRC of each byte value, from the polynomial bit by bit.
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned value = 0; value < 256; ++value) {
      uint16_t c = uint16_t(value << 8);
      for (int bit = 0; bit < 8; ++bit) c = uint16_t((c & 0x8000) != 0 ? (c << 1) ^ 0x1021 : c << 1);
      t[value] = c;
    }
    return t;
  }();
  // The top byte of the running CRC and the next data byte choose the table entry. From crc 0, the
  // single byte 0x01 picks table[1] = 0x1021. Passing an earlier result as crc continues it, so a
  // CRC built chunk by chunk equals that of the joined bytes.
  for (size_t i = 0; i < length; ++i) crc = uint16_t((crc << 8) ^ table[((crc >> 8) ^ bytes[i]) & 0xFF]);
  return crc;
}

uint16_t SimCrc16(const std::string& bytes, uint16_t crc) {
  return SimCrc16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), crc);
}

// The device's handlers own the transfer, so a shared pointer back to the device would form a
// cycle that keeps both alive.
SimControlTransfer::SimControlTransfer(std::weak_ptr<SimHidDevice> device) : m_device(std::move(device)) {}

std::shared_ptr<SimControlTransfer> SimControlTransfer::Attach(const std::shared_ptr<SimHidDevice>& device) {
  std::shared_ptr<SimControlTransfer> transfer(new SimControlTransfer(device));
  // Starting from the returns made so far keeps the first request from looking like one that
  // follows a lost host.
  transfer->m_nReturns = device->Returns();
  SimRequestRules& rules = device->Rules();
  rules.SetRule(kBegin, ByteIs(3, 0));
  rules.SetRule(kFinish, ByteIs(3, 0));
  rules.SetRule(kChunk, [](const std::vector<uint8_t>& request) -> std::optional<std::string> {
    if (request[3] >= 1 && request[3] <= kMaxChunk) return std::nullopt;
    return "a chunk of " + std::to_string(request[3]) + " bytes (1 to 58 are taken)";
  });
  rules.SetRule(kImageCrc, [](const std::vector<uint8_t>& request) -> std::optional<std::string> {
    if (auto why = ByteIs(3, 0)(request)) return why;
    return ByteIs(4, 2)(request);
  });
  const std::pair<uint8_t, SimControlStep> steps[] = {
      {kVersion, SimControlStep::kVersion}, {kBegin, SimControlStep::kBegin},   {kChunk, SimControlStep::kChunk},
      {kImageCrc, SimControlStep::kImageCrc}, {kFinish, SimControlStep::kFinish},
      {kSimResumeCommand, SimControlStep::kResume},
  };
  for (const auto& [command, step] : steps) {
    device->SetHandler(command, [transfer, step = step](SimHidDevice& d, const std::vector<uint8_t>& request) {
      return transfer->Answer(d, step, request);
    });
  }
  return transfer;
}

void SimControlTransfer::ExpectImages(std::vector<std::string> images) {
  std::lock_guard lock(m_mutex);
  m_expected = std::move(images);
  // The number of images taken is also the index of the next expected one, so clearing the list
  // starts again at the first.
  m_images.clear();
}

void SimControlTransfer::SetPartVersion(uint8_t part, std::array<uint8_t, 5> version) {
  std::lock_guard lock(m_mutex);
  m_partVersions[part] = version;
}

void SimControlTransfer::SetNewVersion(std::array<uint8_t, 4> version) {
  std::lock_guard lock(m_mutex);
  m_newVersion = version;
}

void SimControlTransfer::SetRestart(SimRestart restart) {
  std::lock_guard lock(m_mutex);
  m_restart = restart;
}

void SimControlTransfer::FailAt(SimControlStep step, int nOccurrence, SimControlFault fault) {
  std::lock_guard lock(m_mutex);
  // Occurrences run from the attach, and not even PowerCycle resets them: after five chunks, the
  // next chunk is occurrence 5.
  m_faults[{step, nOccurrence}] = fault;
}

std::vector<std::string> SimControlTransfer::Images() const {
  std::lock_guard lock(m_mutex);
  return m_images;
}

int SimControlTransfer::Requests(SimControlStep step) const {
  std::lock_guard lock(m_mutex);
  auto it = m_counts.find(step);
  return it == m_counts.end() ? 0 : it->second;
}

int SimControlTransfer::Restarts() const {
  std::lock_guard lock(m_mutex);
  return m_nRestarts;
}

void SimControlTransfer::PowerCycle() {
  std::shared_ptr<SimHidDevice> device = m_device.lock();
  if (!device) return;
  // Unplug, Plug and Returns are called with m_mutex free. Restart takes m_mutex while the
  // device's lock is held, so taking them in the opposite order here could deadlock.
  device->Unplug();
  {
    std::lock_guard lock(m_mutex);
    if (m_restart == SimRestart::kNever) {
      // Stayed away after taking the whole firmware: it runs the new one.
      if (!m_expected.empty() && m_images.size() == m_expected.size()) {
        std::copy(m_newVersion.begin(), m_newVersion.end(), device->State().version.begin());
      }
      m_restart = SimRestart::kNewVersion;
    }
    m_faults.clear();
    m_bOpen = false;
    m_bVerified = false;
    m_received.clear();
    m_bAwaitingResume = false;
    m_images.clear();
  }
  device->Plug();
  const int nReturns = device->Returns();
  std::lock_guard lock(m_mutex);
  m_nReturns = nReturns;
}

void SimControlTransfer::SetKeepsBrokenTransfer(bool bKeeps) {
  std::lock_guard lock(m_mutex);
  m_bKeepsBrokenTransfer = bKeeps;
}

void SimControlTransfer::OnRestart(std::function<void()> action) {
  std::lock_guard lock(m_mutex);
  m_onRestart = std::move(action);
}

bool SimControlTransfer::TransferUnderWay() const {
  std::lock_guard lock(m_mutex);
  return m_bOpen;
}

void SimControlTransfer::NoteHost(SimHidDevice& device) {
  // A request through a link made since the device came back onto the bus
  // (other than from its own restart): the host it was speaking to is lost.
  const int nReturns = device.RequestReturns();
  // With one return noted, a request over a link made after the second return (2 > 1) drops the
  // open image. The following requests over that link (2 <= 2) leave the new one alone.
  if (nReturns <= m_nReturns) return;
  m_nReturns = nReturns;
  if (m_bKeepsBrokenTransfer) return;
  m_bOpen = false;
  m_bVerified = false;
  m_received.clear();
  m_nReceivedCrc = 0;
}

SimAnswer SimControlTransfer::Answer(SimHidDevice& device, SimControlStep step, const std::vector<uint8_t>& request) {
  std::lock_guard lock(m_mutex);
  NoteHost(device);
  // Counted before the faults are looked up, so a request that gets a fault also uses up its
  // occurrence number.
  const int nOccurrence = m_counts[step]++;
  std::optional<SimControlFault> fault;
  if (auto it = m_faults.find({step, nOccurrence}); it != m_faults.end()) fault = it->second;
  // These faults return before the transfer state changes. kWrongCrc passes through and takes
  // effect in the chunk case.
  if (fault == SimControlFault::kNoAnswer) return SimAnswer::Silent();
  if (fault == SimControlFault::kRefused) return SimAnswer::Status(kSimStatusRefused);
  if (fault == SimControlFault::kDisconnect) {
    device.Unplug();
    return SimAnswer::Silent();
  }

  const uint8_t byte3 = request[3];
  SimAnswer answer;
  switch (step) {
    case SimControlStep::kVersion: {
      auto it = m_partVersions.find(byte3);
      if (it == m_partVersions.end()) return device.DefaultAnswer(request);
      answer.body.assign(it->second.begin(), it->second.end());
      return answer;
    }
    case SimControlStep::kBegin:
      if (m_bAwaitingResume) return SimAnswer::Refused("begun before the resume after the restart");
      if (m_bOpen) return SimAnswer::Refused("begun while an image is open");
      // Without ExpectImages both sizes are 0, so even the first begin is refused.
      if (m_images.size() >= m_expected.size()) return SimAnswer::Refused("an image beyond the firmware");
      m_bOpen = true;
      m_bVerified = false;
      m_received.clear();
      m_nReceivedCrc = 0;
      return answer;
    case SimControlStep::kChunk: {
      if (!m_bOpen || m_bVerified) return SimAnswer::Refused("a chunk outside an image");
      const uint8_t* chunk = request.data() + kDataAt;
      m_received.append(reinterpret_cast<const char*>(chunk), byte3);
      m_nReceivedCrc = SimCrc16(chunk, byte3, m_nReceivedCrc);
      uint16_t crc = SimCrc16(chunk, byte3);
      // The bytes have already been appended and only the echoed CRC is falsified, for example
      // 0x1021 becomes 0x1120. A host that sends the chunk again therefore adds its bytes twice.
      if (fault == SimControlFault::kWrongCrc) crc = uint16_t(crc ^ 0x0101);
      // Low byte first: a CRC of 0x1021 is answered as 0x21, 0x10.
      answer.body = {uint8_t(crc & 0xFF), uint8_t(crc >> 8)};
      return answer;
    }
    case SimControlStep::kImageCrc: {
      if (!m_bOpen) return SimAnswer::Refused("an image CRC outside an image");
      // The CRC starts at byte 5, low byte first, because byte 4 holds the fixed 2 that the rule
      // checks.
      const unsigned sent = request[5] | (request[6] << 8);
      const unsigned own = m_nReceivedCrc;
      if (sent != own) return SimAnswer::Refused("image CRC " + Hex4(sent) + " for bytes of CRC " + Hex4(own));
      m_bVerified = true;
      return answer;
    }
    case SimControlStep::kFinish: {
      if (!m_bOpen || !m_bVerified) return SimAnswer::Refused("finish of an image whose CRC was not checked");
      const std::string& expected = m_expected[m_images.size()];
      if (m_received != expected) {
        return SimAnswer::Refused("image of " + std::to_string(m_received.size()) + " bytes where the firmware's " +
                                  std::to_string(expected.size()) + " bytes come next");
      }
      m_images.push_back(m_received);
      m_bOpen = false;
      // Restarting at once would take the device off the bus before the host had fetched this
      // reply.
      device.AfterNextReply([this](SimHidDevice& d) { Restart(d); });
      return answer;
    }
    case SimControlStep::kResume:
      if (!m_bAwaitingResume) return SimAnswer::Refused("a resume without a restart");
      m_bAwaitingResume = false;
      return answer;
  }
  return SimAnswer::Refused("not a request of the transfer");
}

// Runs under the device's lock, right after the finish reply was fetched.
void SimControlTransfer::Restart(SimHidDevice& device) {
  std::lock_guard lock(m_mutex);
  device.Unplug();
  ++m_nRestarts;
  if (m_restart == SimRestart::kNever) return;
  // With two expected images, the restart after the first keeps the old version and the one after
  // the second shows the new one.
  if (m_restart == SimRestart::kNewVersion && m_images.size() == m_expected.size()) {
    std::copy(m_newVersion.begin(), m_newVersion.end(), device.State().version.begin());
  }
  m_bAwaitingResume = true;
  device.Plug();
  // Without this, the first request after the device's own restart would be taken for a sign of a
  // lost host.
  m_nReturns = device.Returns();  // its own restart
  // Runs with m_mutex held, so the action must not call the methods of this object that lock it.
  if (m_onRestart) m_onRestart();
}

}  // namespace sim
