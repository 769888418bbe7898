#pragma once
// The auxiliary chip of a simulated headset of the voice-prompt language or
// camera family: a second HID interface (product id 0x3120) that shows while
// the headset's own interface has asked for it (0x50), takes one image in
// chunks of at most 58 bytes, and restarts after its finish.
//
//   auto headset = bus.AddHidDevice(0x3116, sim::SimFamily::ConfigWord);
//   auto aux = bus.AddHidDevice(0x3120);
//   auto chip = sim::SimAuxChip::Attach(aux, headset);  // aux leaves the bus
//   chip->ExpectImage(image);
//   aux->State().version = {1, 0, 2, 1, 0, 0, 0, 0};     // takes checksums
//
// The chip judges what it receives as a real one would. Its version (what
// GET_VERSION answers, bytes 3 to 6) decides the form: from 1.0 with type 2
// number 1 on (type 1, a release candidate, ranks below 0 and 2) every chunk
// must be followed by 0x5A with its CRC-16 before the next one, and the
// image by 0x5B with the CRC-16 of all of it; an older chip takes plain
// chunks and no checksum at all. A chunk outside an image, a checksum that
// is not the one of the bytes sent, an end before the image is whole (and,
// with checksums, verified), a finish before the end or before the headset's
// 0x52 are refused and recorded as refusals of the device. A checksum the
// chip is told to find wrong (RefuseChunkCrc, RefuseImageCrc, as line noise
// would make it) is answered with a failure status without a refusal: a
// refused chunk is dropped, a refused image starts again from its first
// byte.
//
// After its finish, once the reply has been read, the chip restarts: its
// interface leaves the bus until the headset asks for it again.
//
// A chip of the camera family takes a second image after its restart
// (ExpectSecondImage): begun as part 1, always checksummed, and ended by
// 0x47 once its checksum was taken, without an end or a finish.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/sim/SimHid.h"

namespace sim {

constexpr uint16_t kSimAuxChipProductId = 0x3120;

class SimAuxChip {
 public:
  // Teaches aux the chip and main the requests that attach it (0x50) and
  // surround its restart (0x52, 0x53). aux leaves the bus until attached.
  static std::shared_ptr<SimAuxChip> Attach(const std::shared_ptr<SimHidDevice>& aux,
                                            const std::shared_ptr<SimHidDevice>& main);

  void ExpectImage(std::string image);
  void ExpectSecondImage(std::string image);
  // The version the chip reports after its restart.
  void SetNewVersion(std::array<uint8_t, 4> version);
  // The chip finds the checksum of chunk n (from 0, counted in the pass) wrong
  // the next `times` times; the image's checksum the next `times` times.
  void RefuseChunkCrc(int nChunk, int times);
  void RefuseImageCrc(int times);
  // The headset refuses the attach (0x50) from its nth request of it on.
  void RefuseAttachFrom(int n);
  // After its restart the chip's interface does not show again.
  void StayAwayAfterRestart();
  // Runs action once, when the headset receives its next attach (0x50),
  // before it answers. Runs under the headset's lock.
  void OnAttach(std::function<void()> action);

  // --- observation ---
  std::vector<std::string> Images() const;  // images ended whole (the second by 0x47), in order
  int Passes() const;                       // passes over the image (1 without a refused image checksum)
  int ChunkChecksums() const;               // 0x5A requests taken
  int Restarts() const;
  // Requests of both interfaces that take part, in order: "main 0x50",
  // "aux begin", "aux 6 chunks", ... (consecutive chunks counted).
  std::vector<std::string> Events() const;

 private:
  SimAuxChip(std::weak_ptr<SimHidDevice> aux, std::weak_ptr<SimHidDevice> main);
  SimAnswer AnswerAux(SimHidDevice& aux, const std::vector<uint8_t>& request);
  SimAnswer AnswerMain(SimHidDevice& main, const std::vector<uint8_t>& request);
  static bool TakesChecksums(SimHidDevice& aux);
  void Event(const std::string& text);
  void Restart(SimHidDevice& aux);

  mutable std::mutex m_mutex;
  std::weak_ptr<SimHidDevice> m_aux;
  std::weak_ptr<SimHidDevice> m_main;
  std::string m_expected;
  std::string m_expectedSecond;
  bool m_bSecond = false;         // the open image is the second one
  std::array<uint8_t, 4> m_newVersion = {1, 0, 2, 1};
  std::map<int, int> m_chunkRefusals;
  int m_imageRefusals = 0;
  int m_refuseAttachFrom = -1;
  bool m_bStayAway = false;
  int m_attaches = 0;
  std::function<void()> m_onAttach;

  bool m_bOpen = false;           // begun, not ended
  bool m_bEnded = false;          // ended whole, not finished
  bool m_bVerified = false;       // the image's checksum was taken
  bool m_bPending = false;        // a checksummed chunk awaits its checksum
  std::string m_pending;
  std::string m_received;
  int m_nChunkInPass = 0;
  bool m_bReadyToFinish = false;  // the headset sent 0x52 after the end
  std::vector<std::string> m_images;
  int m_nPasses = 0;
  int m_nChunkChecksums = 0;
  int m_nRestarts = 0;
  std::vector<std::string> m_events;
};

}  // namespace sim
