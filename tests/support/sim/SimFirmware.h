#pragma once
// Firmware transfer of a simulated HID device: the plain part transfer as a
// device takes it (part begin, data chunks, part end, readiness, finish),
// then its restart with the firmware it was sent.
//
//   auto headset = bus.AddHidDevice(0x6010);
//   auto transfer = sim::SimFirmwareTransfer::Attach(headset);
//   transfer->ExpectParts({{1, part1}, {2, part2}});  // the package, in order
//   transfer->SetNewVersion({2, 1, 0, 0});           // what it reports after
//   transfer->FailAt(sim::SimTransferStep::kData, 2, sim::SimTransferFault::kNoAck);
//
// The device judges the image it receives as a whole against the parts it
// expects: each part must begin while no other is open, with the part id that
// comes next; its data chunks (1 to 1019 bytes each, the device's request
// rules) must add up to exactly the expected bytes by its end; and the finish
// is taken only once every expected part has arrived whole and in order, and
// nothing was refused on the way. A device that was told to expect nothing
// takes no finish. A request it refuses is answered with a failure status and
// recorded as a refusal of the device (SimHidDevice::Refusals).
//
// A real device takes any whole firmware of its model, not one chosen
// before the transfer: other firmwares it takes are taught with AlsoTake
// (an update and the backup the server lists). The transfer must then be
// one of them whole, from its first part to its last: the parts of two
// firmwares mixed are refused as any other bytes are.
//
// After a successful finish, once its reply has been read, the device
// restarts: it leaves the bus (open handles become gone) and comes back with
// the new version, with the old one, or not at all (SetRestart).
//
// A device whose host is lost in the middle of a transfer (pulled out, or
// plugged in elsewhere, while it runs on its battery) keeps running the
// firmware and the mode it ran: nothing was finished, so it does not
// restart. Met by a host again, it takes a new transfer from its first
// begin; the broken one is of no further use. One that keeps the broken
// transfer instead (SetKeepsBrokenTransfer) refuses every begin until it is
// switched off and on.
//
// Other forms of the same transfer (SetForm): the chunk that ends a part
// comes as PART_DATA_LAST (0x0E) and only that one; after its restart the
// device wants the resume request (0x0A) before anything of a new transfer,
// and takes it only then. Commands that carry no firmware (the opening
// request of an auxiliary interface, the switch that opens it) are taught
// with TakeCommand.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/sim/SimHid.h"

namespace sim {

// The request a device wants first after its restart, in the forms that
// have one.
constexpr uint8_t kSimResumeCommand = 0x0A;

enum class SimTransferStep { kBegin, kData, kEnd, kReady, kFinish, kResume };

enum class SimTransferFault {
  kNoAck,         // the request is taken and never answered
  kWrongAck,      // answered with a failure status
  kDisconnect,    // the device leaves the bus when it receives the request
  kWriteRefused,  // the request cannot be sent
};

enum class SimRestart {
  kNewVersion,  // comes back with the version set by SetNewVersion
  kOldVersion,  // comes back with the version it had
  kNever,       // stays away (ComeBack brings it back later)
};

// How the device takes the transfer; the plain part transfer by default.
struct SimTransferForm {
  // The chunk that ends a part is PART_DATA_LAST (0x0E), every other chunk
  // PART_DATA; either one in the other's place is refused.
  bool bMarkedLastChunk = false;
  // After the restart the device takes the resume request (0x0A) once, and
  // nothing of a new transfer before it.
  bool bResumeAfterRestart = false;
  // Before the transfer the parts are announced: a begin of each, with no
  // data (a begin that follows an empty part replaces it). Data must then
  // go to the part that comes next.
  bool bAnnouncedParts = false;
};

struct SimReceivedPart {
  uint8_t partId = 0;
  std::string data;  // empty unless the device keeps the data
  size_t nBytes = 0;  // bytes received
  bool bEnded = false;
  bool bAccepted = false;  // ended, and the expected part in its place
};

class SimFirmwareTransfer : public std::enable_shared_from_this<SimFirmwareTransfer> {
 public:
  // Teaches the device the transfer. The object lives as long as the
  // device's handlers (the returned pointer may be dropped).
  static std::shared_ptr<SimFirmwareTransfer> Attach(const std::shared_ptr<SimHidDevice>& device);

  // The parts the device must receive, in order: the low byte of each part
  // id and the part's bytes.
  void ExpectParts(std::vector<std::pair<uint8_t, std::string>> parts);
  // Version numbers reported after the restart (major, minor, secondary
  // type, secondary number).
  void SetNewVersion(std::array<uint8_t, 4> version);
  // Another whole firmware the device takes in place of the expected parts,
  // and the version it reports after the restart that follows it.
  void AlsoTake(std::vector<std::pair<uint8_t, std::string>> parts, std::array<uint8_t, 4> version);
  void SetRestart(SimRestart restart);
  void SetForm(SimTransferForm form);
  // The device takes command with success; action, when given, runs as it
  // arrives (under the device's lock).
  void TakeCommand(uint8_t command, std::function<void(SimHidDevice& device)> action = {});
  // Readiness answers "not ready" this many times before "ready".
  void SetNotReadyAnswers(int n);
  // A fault at the nth request (from 0) of one step.
  void FailAt(SimTransferStep step, int nOccurrence, SimTransferFault fault);
  // Runs action at the first request of a step, before the device answers
  // (after the actions given earlier for that step).
  void OnFirst(SimTransferStep step, std::function<void()> action);
  // Runs action once, at the next request of a step (a later transfer's
  // too), before the device answers.
  void OnNext(SimTransferStep step, std::function<void()> action);
  // Runs action whenever the device comes back after its restart, with the
  // version it reports now (a test can mirror it elsewhere, such as the
  // chip's persistent store). Runs under the device's lock.
  void OnRestart(std::function<void(const std::array<uint8_t, 4>& version)> action);
  // A device that stayed away comes back now, with the new version.
  void ComeBack();
  // Whether the received parts keep their bytes (default). Without, each
  // chunk is compared with the part expected as it arrives and dropped, so
  // that a long run holds no more than the expected parts.
  void SetKeepData(bool keep);
  // The user switches the device off and on: it leaves the bus and comes
  // back with the firmware it runs, having forgotten the transfer it was in
  // (the parts received so far, its refusals, a resume it waited for) and
  // the faults set with FailAt. A new transfer then starts afresh.
  void PowerCycle();
  // The device keeps a transfer its host broke off, and refuses to begin
  // another, until it is switched off and on (default: it forgets it).
  void SetKeepsBrokenTransfer(bool bKeeps);

  // --- observation ---
  std::vector<SimReceivedPart> Parts() const;
  int Requests(SimTransferStep step) const;
  int Finishes() const;
  int Announcements() const;  // begins replaced without data (announcement form)
  bool Restarted() const;
  // A transfer has begun and has not been finished, as far as the device
  // has heard from its host (a host lost meanwhile is noticed at the next
  // request).
  bool TransferUnderWay() const;

 private:
  explicit SimFirmwareTransfer(std::weak_ptr<SimHidDevice> device);
  std::optional<SimTransferStep> StepOf(const std::vector<uint8_t>& request) const;
  bool Filter(const std::vector<uint8_t>& request);
  SimAnswer Answer(SimHidDevice& device, SimTransferStep step, const std::vector<uint8_t>& request);
  void Restart(SimHidDevice& device);
  // The firmwares the device takes: 0 the expected parts, then those of
  // AlsoTake. The lead is the one the transfer under way is judged against
  // (the first still possible, one whose open part matches so far first).
  size_t FirmwareCount() const { return 1 + m_alsoTaken.size(); }
  const std::vector<std::pair<uint8_t, std::string>>& PartsOf(size_t i) const;
  std::array<uint8_t, 4> VersionOf(size_t i) const;
  bool Possible(size_t i) const { return i >= m_possible.size() || m_possible[i]; }
  bool OpenMatch(size_t i) const { return i < m_openMatch.size() && m_openMatch[i]; }
  size_t Lead() const;
  // The transfer under way is over: the next one may be any firmware.
  void ForgetTransfer();
  // A request has come: when the device has come back onto the bus since
  // its host last spoke to it, that host was lost.
  void NoteHost(SimHidDevice& device);

  mutable std::mutex m_mutex;
  std::weak_ptr<SimHidDevice> m_device;
  std::vector<std::pair<uint8_t, std::string>> m_expected;
  std::array<uint8_t, 4> m_newVersion = {1, 0, 0, 0};
  std::vector<std::pair<std::vector<std::pair<uint8_t, std::string>>, std::array<uint8_t, 4>>> m_alsoTaken;
  std::vector<bool> m_possible;   // by firmware: still what the transfer under way may be (empty: all)
  std::vector<bool> m_openMatch;  // by firmware: the open part's bytes so far are its
  size_t m_nTaken = 0;            // the firmware of the last finish
  SimRestart m_restart = SimRestart::kNewVersion;
  SimTransferForm m_form;
  bool m_bAwaitingResume = false;
  int m_nNotReady = 0;
  std::map<std::pair<SimTransferStep, int>, SimTransferFault> m_faults;
  std::map<SimTransferStep, std::vector<std::function<void()>>> m_onFirst;
  std::map<SimTransferStep, std::vector<std::function<void()>>> m_onNext;
  std::function<void(const std::array<uint8_t, 4>&)> m_onRestart;
  std::map<SimTransferStep, int> m_counts;
  int m_nCurrent = 0;  // occurrence of the request being answered
  std::vector<SimReceivedPart> m_parts;
  bool m_bKeepData = true;
  size_t m_nTransferStart = 0;  // the first of m_parts of the current transfer
  size_t m_nAccepted = 0;  // expected parts received whole, in order
  int m_nAnnouncements = 0;
  bool m_bRefused = false;
  int m_nFinishes = 0;
  bool m_bRestarted = false;
  int m_nReturns = 0;  // the device's returns onto the bus its host has met
  bool m_bKeepsBrokenTransfer = false;
};

}  // namespace sim
