#pragma once
// Firmware transfer of a simulated device that speaks control reports: each
// image as begin, chunks whose CRC-16 the device echoes, the CRC of the whole
// image, finish; then the interface restarts and wants the resume request.
//
//   auto aux = bus.AddHidDevice(0x3220);                  // a control device
//   auto transfer = sim::SimControlTransfer::Attach(aux);
//   transfer->ExpectImages({image});                     // in order
//   transfer->SetPartVersion(1, {2, 0, 0, 0, 0});         // command 0x01, part 1
//   transfer->FailAt(sim::SimControlStep::kChunk, 3, sim::SimControlFault::kWrongCrc);
//
// The device judges what it receives as a real one would: the fixed bytes of
// each request (begin and finish byte 3 = 0, a chunk of 1 to 58 bytes, the
// image CRC's byte 3 = 0 and byte 4 = 2); a chunk only inside an image; an
// image CRC equal to the CRC of the bytes received; a finish only after an
// accepted image CRC and only when the image is the one expected next, whole;
// the resume request only after a restart, and no new image before it. A
// request it refuses gets a failure status and is recorded as a refusal of
// the device. Its CRC is computed here, from the polynomial, independently
// of the host's.
//
// After an accepted finish, once its reply has been fetched, the interface
// restarts: it leaves the bus and comes back (SetRestart), reporting the new
// version after the last expected image.
//
// A device whose host is lost in the middle of an image (pulled out while
// it runs on its battery) keeps running what it ran, and once a host meets
// it again takes the image anew from its begin; one that keeps the broken
// image instead (SetKeepsBrokenTransfer) refuses every begin until it is
// switched off and on.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/sim/SimFirmware.h"
#include "support/sim/SimHid.h"

namespace sim {

enum class SimControlStep { kVersion, kBegin, kChunk, kImageCrc, kFinish, kResume };

enum class SimControlFault {
  kNoAnswer,    // the request is taken and never answered
  kRefused,     // answered with a failure status
  kDisconnect,  // the device leaves the bus when it receives the request
  kWrongCrc,    // a chunk is answered with a CRC other than its own
};

// The CRC-16 the device computes (polynomial 0x1021, initial 0, no
// reflection, no final XOR).
uint16_t SimCrc16(const std::string& bytes, uint16_t crc = 0);
uint16_t SimCrc16(const uint8_t* bytes, size_t length, uint16_t crc = 0);

class SimControlTransfer {
 public:
  static std::shared_ptr<SimControlTransfer> Attach(const std::shared_ptr<SimHidDevice>& device);

  // The images the device must receive from now on, in order (the images it
  // took before are forgotten: a new firmware).
  void ExpectImages(std::vector<std::string> images);
  // The five version numbers command 0x01 answers for a part number (byte 3);
  // other numbers are answered as the device's own version questions.
  void SetPartVersion(uint8_t part, std::array<uint8_t, 5> version);
  // Version numbers reported once the last expected image has been taken.
  void SetNewVersion(std::array<uint8_t, 4> version);
  void SetRestart(SimRestart restart);
  // A fault at the nth request (from 0) of one step.
  void FailAt(SimControlStep step, int nOccurrence, SimControlFault fault);
  // The user switches the device off and on: it leaves the bus and comes
  // back running what it runs (the new version when it stayed away after
  // taking the whole firmware; it no longer stays away after a restart),
  // having forgotten the transfer it was in and the faults set with FailAt.
  // It then takes the firmware afresh.
  void PowerCycle();
  // The device keeps an image its host broke off, and refuses to begin
  // another, until it is switched off and on (default: it forgets it).
  void SetKeepsBrokenTransfer(bool bKeeps);
  // Runs action whenever the interface comes back after its restart, under
  // the device's lock.
  void OnRestart(std::function<void()> action);

  // --- observation ---
  // The images taken (finished), in order.
  std::vector<std::string> Images() const;
  int Requests(SimControlStep step) const;
  int Restarts() const;
  // An image has begun and has not been finished, as far as the device has
  // heard from its host (a host lost meanwhile is noticed at the next
  // request).
  bool TransferUnderWay() const;

 private:
  explicit SimControlTransfer(std::weak_ptr<SimHidDevice> device);
  SimAnswer Answer(SimHidDevice& device, SimControlStep step, const std::vector<uint8_t>& request);
  void Restart(SimHidDevice& device);
  // A request has come: when the device has come back onto the bus since
  // its host last spoke to it, that host was lost.
  void NoteHost(SimHidDevice& device);

  mutable std::mutex m_mutex;
  std::weak_ptr<SimHidDevice> m_device;
  std::vector<std::string> m_expected;
  std::map<uint8_t, std::array<uint8_t, 5>> m_partVersions;
  std::array<uint8_t, 4> m_newVersion = {1, 0, 0, 0};
  SimRestart m_restart = SimRestart::kNewVersion;
  std::map<std::pair<SimControlStep, int>, SimControlFault> m_faults;
  std::map<SimControlStep, int> m_counts;
  bool m_bOpen = false;          // an image has begun
  bool m_bVerified = false;      // its CRC was accepted
  std::string m_received;        // the open image's bytes
  uint16_t m_nReceivedCrc = 0;   // and their CRC
  bool m_bAwaitingResume = false;
  std::vector<std::string> m_images;
  int m_nRestarts = 0;
  int m_nReturns = 0;  // the device's returns onto the bus its host has met
  bool m_bKeepsBrokenTransfer = false;
  std::function<void()> m_onRestart;
};

}  // namespace sim
