/*
 * Judges a stream of firmware requests against the firmwares it was taught and answers as a device
 * would. A request passes Filter first, which counts it, runs the actions waiting for its step and
 * may refuse the write; Answer then applies the other faults and carries out the step. Begin, data
 * and end narrow down which firmwares the transfer can still be, and a successful finish records
 * the leading one and schedules Restart. Test calls and device callbacks share this state under
 * m_mutex, which helpers such as Lead, PartsOf and ForgetTransfer expect to be held already.
 */
#include "support/sim/SimFirmware.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "transport/HidReports.h"

namespace sim {

SimFirmwareTransfer::SimFirmwareTransfer(std::weak_ptr<SimHidDevice> device) : m_device(std::move(device)) {}

// The command is byte 1. The two optional commands are steps only in a form that has them;
// otherwise Filter lets them pass uncounted and Answer falls back to the device's default.
std::optional<SimTransferStep> SimFirmwareTransfer::StepOf(const std::vector<uint8_t>& request) const {
  if (request.size() < 2) return std::nullopt;
  switch (request[1]) {
    case HIDCMD_PART_BEGIN: return SimTransferStep::kBegin;
    case HIDCMD_PART_DATA: return SimTransferStep::kData;
    case HIDCMD_PART_END: return SimTransferStep::kEnd;
    case HIDCMD_QUERY_READY: return SimTransferStep::kReady;
    case HIDCMD_FINISH: return SimTransferStep::kFinish;
    case HIDCMD_PART_DATA_LAST:
      if (m_form.bMarkedLastChunk) return SimTransferStep::kData;
      return std::nullopt;
    case kSimResumeCommand:
      if (m_form.bResumeAfterRestart) return SimTransferStep::kResume;
      return std::nullopt;
    default: return std::nullopt;
  }
}

// The filter and handlers share ownership of the transfer, which holds the device only weakly, so
// the two do not keep each other alive. Commands of every form get a handler here; StepOf checks
// the form at each request, so SetForm may come later.
std::shared_ptr<SimFirmwareTransfer> SimFirmwareTransfer::Attach(const std::shared_ptr<SimHidDevice>& device) {
  std::shared_ptr<SimFirmwareTransfer> transfer(new SimFirmwareTransfer(device));
  // Starting from the present count keeps earlier returns onto the bus from looking like a lost
  // host in NoteHost.
  transfer->m_nReturns = device->Returns();
  device->SetWriteFilter([transfer](const std::vector<uint8_t>& request) { return transfer->Filter(request); });
  const std::pair<uint8_t, SimTransferStep> steps[] = {
      {HIDCMD_PART_BEGIN, SimTransferStep::kBegin}, {HIDCMD_PART_DATA, SimTransferStep::kData},
      {HIDCMD_PART_END, SimTransferStep::kEnd},     {HIDCMD_QUERY_READY, SimTransferStep::kReady},
      {HIDCMD_FINISH, SimTransferStep::kFinish},    {HIDCMD_PART_DATA_LAST, SimTransferStep::kData},
      {kSimResumeCommand, SimTransferStep::kResume},
  };
  for (const auto& [command, step] : steps) {
    device->SetHandler(command, [transfer, step = step](SimHidDevice& d, const std::vector<uint8_t>& request) {
      return transfer->Answer(d, step, request);
    });
  }
  return transfer;
}

void SimFirmwareTransfer::ExpectParts(std::vector<std::pair<uint8_t, std::string>> parts) {
  std::lock_guard lock(m_mutex);
  m_expected = std::move(parts);
}

void SimFirmwareTransfer::SetNewVersion(std::array<uint8_t, 4> version) {
  std::lock_guard lock(m_mutex);
  m_newVersion = version;
}

void SimFirmwareTransfer::AlsoTake(std::vector<std::pair<uint8_t, std::string>> parts,
                                   std::array<uint8_t, 4> version) {
  std::lock_guard lock(m_mutex);
  m_alsoTaken.push_back({std::move(parts), version});
}

const std::vector<std::pair<uint8_t, std::string>>& SimFirmwareTransfer::PartsOf(size_t i) const {
  return i == 0 ? m_expected : m_alsoTaken[i - 1].first;
}

std::array<uint8_t, 4> SimFirmwareTransfer::VersionOf(size_t i) const {
  // An index past the list falls back to the main version: with one extra firmware, 0 gives
  // m_newVersion, 1 the extra's version and 2 m_newVersion again.
  return i == 0 || i > m_alsoTaken.size() ? m_newVersion : m_alsoTaken[i - 1].second;
}

// Prefers a possible firmware that the open part still matches, then the first possible one, then
// 0. If the firmwares are {1, "AB"} and {1, "AC"} and "AC" has arrived, both are still possible
// but only the second matches, so the lead is 1.
size_t SimFirmwareTransfer::Lead() const {
  const bool bOpen = m_parts.size() > m_nTransferStart && !m_parts.back().bEnded;
  for (size_t i = 0; bOpen && i < FirmwareCount(); ++i) {
    if (Possible(i) && OpenMatch(i)) return i;
  }
  for (size_t i = 0; i < FirmwareCount(); ++i) {
    if (Possible(i)) return i;
  }
  return 0;
}

// m_parts keeps its history for Parts(); moving the start mark to its end makes the new transfer
// look empty. With both vectors empty, each firmware is possible and none matches. m_bRefused
// stays as it was, so callers clear it where needed.
void SimFirmwareTransfer::ForgetTransfer() {
  m_nAccepted = 0;
  m_nTransferStart = m_parts.size();
  m_possible.clear();
  m_openMatch.clear();
}

void SimFirmwareTransfer::SetRestart(SimRestart restart) {
  std::lock_guard lock(m_mutex);
  m_restart = restart;
}

void SimFirmwareTransfer::SetForm(SimTransferForm form) {
  std::lock_guard lock(m_mutex);
  m_form = form;
}

void SimFirmwareTransfer::TakeCommand(uint8_t command, std::function<void(SimHidDevice& device)> action) {
  std::shared_ptr<SimHidDevice> device = m_device.lock();
  if (!device) return;
  device->SetHandler(command, [action = std::move(action)](SimHidDevice& d, const std::vector<uint8_t>&) {
    if (action) action(d);
    return SimAnswer::Status(0);
  });
}

void SimFirmwareTransfer::SetNotReadyAnswers(int n) {
  std::lock_guard lock(m_mutex);
  m_nNotReady = n;
}

void SimFirmwareTransfer::FailAt(SimTransferStep step, int nOccurrence, SimTransferFault fault) {
  std::lock_guard lock(m_mutex);
  // A second fault for the same step and occurrence replaces the first. Occurrences run on across
  // transfers and power cycles, because m_counts is not reset.
  m_faults[{step, nOccurrence}] = fault;
}

void SimFirmwareTransfer::OnFirst(SimTransferStep step, std::function<void()> action) {
  std::lock_guard lock(m_mutex);
  // Given after the step's first request, an action would never run, since the count does not
  // return to 0.
  m_onFirst[step].push_back(std::move(action));
}

void SimFirmwareTransfer::OnNext(SimTransferStep step, std::function<void()> action) {
  std::lock_guard lock(m_mutex);
  m_onNext[step].push_back(std::move(action));
}

void SimFirmwareTransfer::OnRestart(std::function<void(const std::array<uint8_t, 4>& version)> action) {
  std::lock_guard lock(m_mutex);
  m_onRestart = std::move(action);
}

void SimFirmwareTransfer::ComeBack() {
  std::shared_ptr<SimHidDevice> device = m_device.lock();
  if (!device) return;
  std::array<uint8_t, 4> version;
  std::function<void(const std::array<uint8_t, 4>&)> onRestart;
  {
    std::lock_guard lock(m_mutex);
    // Before a finish m_nTaken is 0, which gives the version of SetNewVersion.
    version = VersionOf(m_nTaken);
    m_bRestarted = true;
    m_bAwaitingResume = m_form.bResumeAfterRestart;
    onRestart = m_onRestart;
  }
  // The version must be in place before Plug, or a host could meet the device with the old one.
  // m_mutex is released around the device calls because the handlers take it while the device is
  // already at work.
  std::copy(version.begin(), version.end(), device->State().version.begin());
  device->Plug();
  const int nReturns = device->Returns();
  {
    std::lock_guard lock(m_mutex);
    m_nReturns = nReturns;  // its own restart
  }
  if (onRestart) onRestart(version);
}

void SimFirmwareTransfer::SetKeepData(bool keep) {
  std::lock_guard lock(m_mutex);
  m_bKeepData = keep;
}

void SimFirmwareTransfer::PowerCycle() {
  std::shared_ptr<SimHidDevice> device = m_device.lock();
  if (!device) return;
  device->Unplug();
  {
    std::lock_guard lock(m_mutex);
    // Only the transfer's state goes: received parts, request counts and the taught firmwares
    // stay.
    ForgetTransfer();
    m_bRefused = false;
    m_bAwaitingResume = false;
    m_faults.clear();
  }
  device->Plug();
  const int nReturns = device->Returns();
  std::lock_guard lock(m_mutex);
  // Without this, the next request would count the power cycle as a lost host.
  m_nReturns = nReturns;
}

void SimFirmwareTransfer::SetKeepsBrokenTransfer(bool bKeeps) {
  std::lock_guard lock(m_mutex);
  m_bKeepsBrokenTransfer = bKeeps;
}

void SimFirmwareTransfer::NoteHost(SimHidDevice& device) {
  // A request through a link made since the device came back onto the bus
  // (other than from its own restart): the host it was speaking to is lost.
  const int nReturns = device.RequestReturns();
  // With m_nReturns at 1, a request over a link made after the second return brings 2 and drops
  // the transfer; the next one brings 2 again and changes nothing.
  if (nReturns <= m_nReturns) return;
  m_nReturns = nReturns;
  if (m_bKeepsBrokenTransfer) return;
  ForgetTransfer();
  m_bRefused = false;
}

std::vector<SimReceivedPart> SimFirmwareTransfer::Parts() const {
  std::lock_guard lock(m_mutex);
  return m_parts;
}

int SimFirmwareTransfer::Requests(SimTransferStep step) const {
  std::lock_guard lock(m_mutex);
  auto it = m_counts.find(step);
  return it == m_counts.end() ? 0 : it->second;
}

int SimFirmwareTransfer::Announcements() const {
  std::lock_guard lock(m_mutex);
  return m_nAnnouncements;
}

int SimFirmwareTransfer::Finishes() const {
  std::lock_guard lock(m_mutex);
  return m_nFinishes;
}

bool SimFirmwareTransfer::Restarted() const {
  std::lock_guard lock(m_mutex);
  return m_bRestarted;
}

bool SimFirmwareTransfer::TransferUnderWay() const {
  std::lock_guard lock(m_mutex);
  return m_parts.size() > m_nTransferStart;
}

// Counts every request of the transfer as it is sent; a refused one never
// reaches the device.
bool SimFirmwareTransfer::Filter(const std::vector<uint8_t>& request) {
  std::vector<std::function<void()>> first;
  bool bRefuse = false;
  {
    std::lock_guard lock(m_mutex);
    const std::optional<SimTransferStep> step = StepOf(request);
    if (!step) return true;
    // The count before the increment is the occurrence, so FailAt(kData, 2, ...) hits the third
    // data request. Answer reads m_nCurrent later, so a request must be answered before the next
    // one is filtered.
    m_nCurrent = m_counts[*step]++;
    if (m_nCurrent == 0) first = m_onFirst[*step];
    auto next = m_onNext.find(*step);
    if (next != m_onNext.end()) {
      first.insert(first.end(), next->second.begin(), next->second.end());
      // Erased before the actions run, so one that calls OnNext again waits for the following
      // request.
      m_onNext.erase(next);
    }
    auto it = m_faults.find({*step, m_nCurrent});
    bRefuse = it != m_faults.end() && it->second == SimTransferFault::kWriteRefused;
  }
  // Runs with m_mutex released, so actions may call the setters here. The write refusal is already
  // decided, but Answer looks up faults afresh, so an action can still set a kNoAck for this very
  // request.
  for (const auto& action : first) action();
  return !bRefuse;
}

SimAnswer SimFirmwareTransfer::Answer(SimHidDevice& device, SimTransferStep step,
                                      const std::vector<uint8_t>& request) {
  std::lock_guard lock(m_mutex);
  // Requests of a form the device was not given get its own answer.
  if (!StepOf(request)) return device.DefaultAnswer(request);
  // Comes before the faults, so that even a request that fails shows the lost host.
  NoteHost(device);
  auto fault = m_faults.find({step, m_nCurrent});
  // These faults return before the step changes anything and leave m_bRefused clear, so a repeated
  // request is judged as if the first had not come.
  if (fault != m_faults.end()) {
    switch (fault->second) {
      case SimTransferFault::kNoAck: return SimAnswer::Silent();
      case SimTransferFault::kWrongAck: return SimAnswer::Status(kSimStatusRefused);
      case SimTransferFault::kDisconnect:
        device.Unplug();
        return SimAnswer::Silent();
      case SimTransferFault::kWriteRefused: break;
    }
  }

  // Dropping the empty part closes it, so this begin is not refused as a second open one. Begins
  // of 1, 2 and 1 count two announcements and leave part 1 open for its data.
  if (step == SimTransferStep::kBegin && m_form.bAnnouncedParts && m_nAccepted == 0 &&
      m_parts.size() > m_nTransferStart && !m_parts.back().bEnded && m_parts.back().nBytes == 0) {
    m_parts.pop_back();  // an announcement
    ++m_nAnnouncements;
  }
  const bool open = m_parts.size() > m_nTransferStart && !m_parts.back().bEnded;
  // The mark outlasts the request: until a lost host or a power cycle clears it, a finish is
  // refused even if the parts are sent again correctly.
  auto refuse = [this](std::string reason) {
    m_bRefused = true;
    return SimAnswer::Refused(std::move(reason));
  };
  switch (step) {
    case SimTransferStep::kBegin: {
      const uint8_t partId = request[2];
      if (m_bAwaitingResume) return refuse("begun before the resume after the restart");
      if (open) return refuse("begun while part " + std::to_string(m_parts.back().partId) + " is open");
      // The firmwares this part may belong to; the lead's words when none.
      std::vector<bool> fits(FirmwareCount(), false);
      for (size_t i = 0; i < FirmwareCount(); ++i) {
        const auto& parts = PartsOf(i);
        const bool bAnnounced = m_form.bAnnouncedParts && m_nAccepted == 0 &&
                                std::any_of(parts.begin(), parts.end(),
                                            [partId](const auto& part) { return part.first == partId; });
        // The size check guards the index and rules out firmwares that are already complete. An
        // announced part may come in any order, but its id must be in the firmware.
        fits[i] = Possible(i) && m_nAccepted < parts.size() && (parts[m_nAccepted].first == partId || bAnnounced);
      }
      if (std::none_of(fits.begin(), fits.end(), [](bool b) { return b; })) {
        const auto& lead = PartsOf(Lead());
        if (m_nAccepted >= lead.size()) return refuse("a part beyond the firmware");
        return refuse("where part " + std::to_string(lead[m_nAccepted].first) + " comes next");
      }
      m_possible = fits;
      // No bytes have come yet, so each firmware matches; data can only turn entries off.
      m_openMatch.assign(FirmwareCount(), true);
      m_parts.push_back({partId, {}, 0, false, false});
      return SimAnswer::Status(0);
    }
    case SimTransferStep::kData: {
      // The request rules have checked the length against the report.
      const size_t length = (size_t(request[2]) << 8) | request[3];
      if (!open) return refuse("data outside a part");
      // The index is in range because begin kept only firmwares with more than m_nAccepted parts.
      // The taught parts must therefore not change while a part is open.
      const uint8_t nextId = PartsOf(Lead())[m_nAccepted].first;
      if (m_parts.back().partId != nextId) {
        return refuse("data to part " + std::to_string(m_parts.back().partId) + " where part " +
                      std::to_string(nextId) + " comes next");
      }
      SimReceivedPart& part = m_parts.back();
      const uint8_t* chunk = request.data() + 4;
      for (size_t i = 0; i < m_openMatch.size(); ++i) {
        if (!Possible(i) || !m_openMatch[i]) continue;
        const std::string& bytes = PartsOf(i)[m_nAccepted].second;
        // nBytes still excludes this chunk, so it is the chunk's offset. The length check comes
        // first to keep memcmp inside the expected bytes. A mismatch is not refused here but at
        // the part's end.
        m_openMatch[i] = part.nBytes + length <= bytes.size() &&
                         std::memcmp(bytes.data() + part.nBytes, chunk, length) == 0;
      }
      if (m_bKeepData) part.data.append(reinterpret_cast<const char*>(chunk), length);
      part.nBytes += length;
      // The lead is looked up again, as the comparison may have moved it to another firmware. For
      // 1500 bytes sent as 1000 and 500, the first chunk must be plain and the second marked.
      const std::string& expected = PartsOf(Lead())[m_nAccepted].second;
      if (m_form.bMarkedLastChunk) {
        const bool bEnds = part.nBytes >= expected.size();
        const bool bMarked = request[1] == HIDCMD_PART_DATA_LAST;
        if (bEnds && !bMarked) return refuse("the chunk that ends the part is not marked as the last");
        if (!bEnds && bMarked) return refuse("a chunk marked as the last before the end of the part");
      }
      return SimAnswer::Status(0);
    }
    case SimTransferStep::kResume:
      if (!m_bAwaitingResume) return refuse("a resume without a restart");
      m_bAwaitingResume = false;
      return SimAnswer::Status(0);
    case SimTransferStep::kEnd: {
      if (!open) return refuse("no part is open");
      SimReceivedPart& part = m_parts.back();
      // Taken before bEnded is set, because Lead considers matching bytes only while the part is
      // open.
      const size_t lead = Lead();
      part.bEnded = true;
      // The firmwares whose part this is, whole.
      std::vector<bool> whole(FirmwareCount(), false);
      for (size_t i = 0; i < whole.size(); ++i) {
        whole[i] = Possible(i) && OpenMatch(i) && part.nBytes == PartsOf(i)[m_nAccepted].second.size();
      }
      const bool bWhole = std::any_of(whole.begin(), whole.end(), [](bool b) { return b; });
      // This narrowing keeps firmwares from being mixed: once part 1 has matched only the second
      // firmware, part 2 is compared with that one alone.
      m_possible = whole;
      if (!bWhole) {
        // Keeps one firmware possible, so later requests are judged against the same one.
        // m_nAccepted does not move, so the same part is still the next.
        m_possible[lead] = true;  // judged on as the lead
        const std::string& expected = PartsOf(lead)[m_nAccepted].second;
        if (part.nBytes != expected.size()) {
          return refuse("part " + std::to_string(part.partId) + " ends after " + std::to_string(part.nBytes) +
                        " of its " + std::to_string(expected.size()) + " bytes");
        }
        return refuse("part " + std::to_string(part.partId) + " differs from the firmware");
      }
      part.bAccepted = true;
      ++m_nAccepted;
      return SimAnswer::Status(0);
    }
    case SimTransferStep::kReady: {
      SimAnswer answer;
      // With m_nNotReady at 2 the answers are 0, 0, 1. A request that met a fault above does not
      // use up the count.
      answer.body = {uint8_t(m_nNotReady > 0 ? 0 : 1)};
      if (m_nNotReady > 0) --m_nNotReady;
      return answer;
    }
    case SimTransferStep::kFinish:
      if (m_bAwaitingResume) return refuse("finish before the resume after the restart");
      if (open) return refuse("finish while part " + std::to_string(m_parts.back().partId) + " is open");
      const size_t lead = Lead();
      const size_t nParts = PartsOf(lead).size();
      // Without this check, zero accepted parts of zero would pass as complete.
      if (nParts == 0) return refuse("finish of a transfer that brought no firmware");
      if (m_nAccepted < nParts) {
        return refuse("finish after " + std::to_string(m_nAccepted) + " of " + std::to_string(nParts) + " parts");
      }
      if (m_bRefused) return SimAnswer::Refused("finish of a transfer with refused requests");
      ++m_nFinishes;
      // Stored before ForgetTransfer clears what Lead works from; Restart and ComeBack need it to
      // choose the version.
      m_nTaken = lead;
      ForgetTransfer();  // the next transfer starts afresh
      // Put off until the reply is read, since unplugging now would cost the host its answer.
      device.AfterNextReply([this](SimHidDevice& d) { Restart(d); });
      return SimAnswer::Status(0);
  }
  return SimAnswer::Refused("not a request of the transfer");
}

// Runs under the device's lock, right after the finish reply was read.
void SimFirmwareTransfer::Restart(SimHidDevice& device) {
  std::lock_guard lock(m_mutex);
  device.Unplug();
  // m_bRestarted stays unset here until ComeBack sets it.
  if (m_restart == SimRestart::kNever) return;
  if (m_restart == SimRestart::kNewVersion) {
    const std::array<uint8_t, 4> version = VersionOf(m_nTaken);
    std::copy(version.begin(), version.end(), device.State().version.begin());
  }
  m_bRestarted = true;
  m_bAwaitingResume = m_form.bResumeAfterRestart;
  device.Plug();
  m_nReturns = device.Returns();  // its own restart
  if (m_onRestart) {
    std::array<uint8_t, 4> version;
    // Read back from the device, so the action gets the right version whether it was replaced or
    // kept.
    std::copy_n(device.State().version.begin(), 4, version.begin());
    // m_mutex is held here, unlike in ComeBack, so the action must not call methods of this object
    // that lock it.
    m_onRestart(version);
  }
}

}  // namespace sim
