#pragma once
// The DFU engine on Linux: it speaks to the Bluetooth chip of the headsets
// directly over USB (platform/UsbDevices.h), the persistent store over
// BCCMD (platform/Bccmd.h) and firmware transfers over the USB DFU class
// (platform/DfuClass.h).
//
// Devices. The engine lists the present USB devices that offer a BCCMD
// interface (interface 0 of the Bluetooth class, with an interrupt IN
// endpoint) or a DFU interface; GetUSBDeviceNames lists those with a DFU
// interface only. A device's name, which is also its path, is
// "usb#VID_vvvv&PID_pppp#place", place being the USB port it sits on: a
// session bound to a device follows it through its re-enumeration by that
// place.
//
// Persistent store. ConnectDevice opens a device in normal mode and claims
// interface 0 (a kernel driver that holds it is detached for as long as the
// transport addresses the device, and bound again afterwards). A read first
// asks the key's stored length (variable 0x3006) and then reads exactly that
// many words from the default store; a write goes to the default store. A
// command whose transfer fails (a stall, an I/O error, the device gone), or
// whose answer fails to arrive or does not come in time, got no answer
// (kDfuNoAnswer); every status of the chip's own is an answer. A device in
// firmware-management mode offers no BCCMD connection.
//
// Firmware. Every check of the file (its DFU suffix with CRC, and the vendor
// and product id it names: this device's, or 0xFFFF) is made before
// anything is sent to the device; the 16-byte suffix is not sent. Every
// wait is bounded (ChipEngineTimings), and the device is never reset while
// it applies an image.
//
// What the update path (firmware/DfuUpdate.h) reads of a session:
//
//   activity 2  reconfigure: the device in normal mode gets DETACH on its DFU
//               run-time interface, then a USB reset unless it leaves the
//               bus by itself (will-detach); the engine waits for it to come
//               back on the same port with its firmware-management product
//               id. A device that ignores DETACH until its button is held
//               gets DETACH again every detachRetryMs. It ends once the device
//               is in dfuIDLE.
//   activity 3  take-over: the device already in firmware-management mode is
//               brought to dfuIDLE as it is (CLRSTATUS out of dfuERROR, ABORT
//               out of any other state), ready for a new download.
//   activity 4  download: the image in blocks of wTransferSize (DNLOAD with
//               the block number), each followed by GETSTATUS polls that wait
//               bwPollTimeout until dfuDNLOAD-IDLE. A block whose data stage
//               the device takes short (without a stall) ends the download
//               (kDfuFailed), the device brought back to dfuIDLE.
//   activity 5  manifest: a zero-length DNLOAD, then GETSTATUS polls through
//               dfuMANIFEST-SYNC and dfuMANIFEST; the device is reset only
//               once it waits for it (dfuMANIFEST-WAIT-RESET, dfuIDLE, or a
//               device that cannot answer after manifestation once its poll
//               time is over), or it leaves the bus by itself. A device lost
//               before it took the zero-length DNLOAD (gone, or the request
//               failed) applies nothing: the activity ends unsuccessfully.
//
//   state 16  waiting for the device: DETACH sent, the device not yet back
//             in firmware-management mode (its button may have to be held);
//             repeated through OnDfuProgress every progressEveryMs;
//   state 17  the device answers in firmware-management mode; the download
//             reports its percentage with it;
//   state 18  the device applies the image (zero-length DNLOAD taken, polls
//             through manifestation), repeated at each poll;
//   state 19  the device has left the bus to restart (reset, or gone by
//             itself); the activity ends right after.
//
//   results   kDfuSuccess; kDfuNoResponse (7): the device did not answer in
//             firmware-management mode, or never switched to it;
//             kDfuOtherDevice (28): another device sits on the port;
//             kDfuNoDevice: the device was unplugged (in a manifest: before
//             it took the end of the download); kDfuBadImage: the file
//             is damaged or not for this device, or the device refused the
//             image (errTARGET, errFILE, errADDRESS, errVERIFY, errFIRMWARE);
//             kDfuRefused: the device refused a request or failed with
//             another status; kDfuTimedOut: it stayed busy too long;
//             kDfuAccessDenied: the system denied access; kDfuNotEnabled:
//             changes are not enabled.
//   The update path tries the second engine when activity 3 ends with 7 or
//   28, and ends the job at every other failure.

#include <atomic>
#include <chrono>
#include <functional>

#include "platform/DfuEngine.h"
#include "platform/UsbDevices.h"

namespace platform {

// How long the engine waits, in milliseconds.
struct ChipEngineTimings {
  unsigned controlMs = 1000;          // one control transfer
  unsigned bccmdAnswerMs = 1000;      // the chip's answer to one BCCMD command
  unsigned pollStepMs = 200;          // between two looks at the bus, or two polls of a silent device
  unsigned progressEveryMs = 1000;    // between repeated state reports
  unsigned detachRetryMs = 3000;      // DETACH again while the device stays in normal mode
  unsigned buttonWaitMs = 120000;     // in all, for the device to switch to firmware-management mode
  unsigned absentMs = 15000;          // for a device that left the bus to come back
  unsigned maxPollWaitMs = 10000;     // the longest wait for one bwPollTimeout
  unsigned busyLimitMs = 120000;      // the longest a block or the manifestation may keep the device busy
};

// Where the engine reads the time: the steady clock, unless a test gives
// one of its own. The engine's pauses are real time either way.
using ChipClock = std::function<std::chrono::steady_clock::time_point()>;

// Whether the file is a DFU file the engine can send: a plain file of at most
// 16 MiB ending in a DFU suffix whose CRC holds, for any device's ids. Reads
// nothing but the file.
bool IsSendableDfuFile(const std::string& strPath);

class ChipDfuEngine final : public IDfuEngine {
 public:
  explicit ChipDfuEngine(IUsbDevices& usb, const ChipEngineTimings& timings = {}, ChipClock clock = {});

  // Persistent-store writes and firmware transfers: off until enabled.
  void SetWritesEnabled(bool bEnabled) { m_bWritesEnabled = bEnabled; }

  void Init() override {}
  void Deinit() override {}
  std::vector<std::string> EnumerateDevices() override;
  std::string PathInternal(const std::string& strName) override;
  std::string PlaceOf(const std::string& path) override;
  std::unique_ptr<IBccmdTransport> NewTransport() override;
  int GetUSBDeviceNames(std::vector<std::string>& names) override;
  std::unique_ptr<IDfuSession> NewSession() override;
  bool IsDFUFileValid(const std::string& strPath) override;
  bool CanTransfer() override { return true; }
  bool WritesEnabled() override { return m_bWritesEnabled; }

  IUsbDevices& Usb() { return m_usb; }
  const ChipEngineTimings& Timings() const { return m_timings; }

  std::chrono::steady_clock::time_point Now() const;
  // Milliseconds since start.
  unsigned MsSince(std::chrono::steady_clock::time_point start) const;
  // What is left of a wait of limitMs begun at start, from one reading of
  // the clock: 1 to limitMs, or 0 once the wait is over.
  unsigned MsLeft(std::chrono::steady_clock::time_point start, unsigned limitMs) const;

 private:
  std::vector<std::string> List(bool bDfuOnly);

  IUsbDevices& m_usb;
  ChipEngineTimings m_timings;
  ChipClock m_clock;
  std::atomic<bool> m_bWritesEnabled{false};
};

}  // namespace platform
