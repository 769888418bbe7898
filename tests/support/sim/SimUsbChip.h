#pragma once
// A simulated Bluetooth chip of the maker's headsets on USB, as the real
// engine (platform/ChipDfuEngine.h) reaches it: through the USB seam
// (platform::IUsbDevices), with its descriptors, its BCCMD command channel
// and its USB DFU state machine. The chip keeps its identity and its
// persistent store in a SimBlueCoreDevice, so that a test sets it up as
// for the simulated engine (SimBlueCore.h):
//
//   sim::SimUsbChipBus bus;
//   auto chip = bus.AddChip(0x5060);           // a 0x5060 in normal mode on port 1-1
//   chip->Device().SetVersion(42, 0, 1, 3);
//   platform::ChipDfuEngine engine(bus, sim::FastChipTimings());
//   platform::ScopedLayers layers(bus.Layers(engine));
//   ... identification, a settings write or an update through the engine ...
//
// Normal mode: interface 0 is the Bluetooth HCI interface (a kernel driver
// holds it until the interface is claimed), with its event endpoint 0x81 of
// 16-byte packets; interface 2 is the DFU run-time interface. A command is
// an HCI vendor command in a class control transfer; the answer waits on
// the event endpoint. The chip answers the persistent store (0x7003) and a
// key's stored length (0x3006) from the device's store: a read must ask for
// exactly the stored length, as a real chip takes it.
//
// Firmware-management mode: after DETACH (and a reset, unless the chip
// leaves the bus by itself) the chip comes back on the same port with its
// product id | 0x8000 and the DFU interface alone; it takes an image in
// numbered DNLOAD blocks, each followed by a busy time (bwPollTimeout),
// then a zero-length DNLOAD and the manifestation, after which it waits for
// a reset (or, manifestation-tolerant, answers dfuIDLE first) and comes
// back in normal mode as SimBlueCoreDevice::SetReturn says.
//
// The chip refuses what a real one refuses, and records each refusal in the
// device's log (a failure of the running test unless announced with
// SimBlueCoreDevice::SetRefusalsExpected): a malformed command, a command
// or an event read while the kernel's driver holds the HCI interface, a read
// of another length than stored, a write to the volatile store, a DETACH
// other than one to the run-time interface in appIDLE, a DFU request to
// another interface, of the wrong direction, with a data stage it does not
// take or out of its state (ABORT only in dfuIDLE and dfuDNLOAD-IDLE,
// nothing but GETSTATUS while busy), a block out of sequence or larger than
// the transfer size, a poll before the poll time is over (a stall into
// dfuERROR, as for every refused DFU request), an image that still carries
// its DFU suffix, a reset during manifestation. A read of another length
// than stored, and a write of another length than the key's, are answered
// with the bad-request status.
//
// Faults: SetPsStatus, SetStaleAnswers, SetAnswerNamesKey, SetSilent (and the device's
// FailRequestsAfter, counted in keys read or written: from then on every
// command is left unanswered, stalls, fails with an I/O error, makes the
// chip leave the bus, is taken while the event endpoint fails, or is
// answered with the chip's time-out status), SetCommandFaults (a plan that
// decides what the chip does with each command), SetAccessDenied,
// SetInterfaceBusy, IgnoreDetaches, StallDetach, StallBlock, FailBlock,
// UnplugAtBlock, TakeBlockShort, SetEndOfDownload, SetPollTimeout,
// SetManifestPollTimeout, SetWillDetach, SetManifestationTolerant,
// SetAbsentLooks; and Unplug on the device. PowerCycle brings it back in
// normal mode, as the user's switching it off and on does.
//
// Thread safety: every call may come from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ChipDfuEngine.h"
#include "platform/Platform.h"
#include "platform/UsbDevices.h"
#include "platform/UsbPresence.h"
#include "support/sim/SimBlueCore.h"

namespace sim {

// What the chip does with one command instead of answering it as asked
// (SimUsbChip::SetCommandFaults). The first five leave the command without
// an answer, as SimPsFault's do; the others are answers.
enum class SimCommandFaultKind {
  kSilent,      // taken, never answered
  kStall,       // the command's transfer stalls
  kIoError,     // the command's transfer fails with an I/O error
  kGone,        // the chip leaves the bus
  kEventsFail,  // taken, not acted on; the event endpoint fails from now on
  kStatus,      // not acted on; answered with the chip's status value (a refusal)
  kNamesKey,    // a read's answer names key value (and holds its value, or zeros, at the length asked for)
  kLength,      // the answer's length word is value
  kGarbled,     // the answer's event is framed, but is no BCCMD response a host can read
  kLate,        // the answer comes once the host has waited value ms for it
  kStale,       // value answers of earlier commands come first (as SetStaleAnswers)
};

struct SimCommandFault {
  SimCommandFaultKind kind;
  std::uint16_t value = 0;
};

// One BCCMD command a host sent on a handle of the chip, and what came of it.
struct SimCommandExchange {
  std::uint16_t type = 0;      // 0 get, 2 set
  std::uint16_t variable = 0;  // 0x7003 persistent store, 0x3006 a key's stored length
  std::uint16_t key = 0;
  bool reached = false;   // the chip received it (it was on the bus and the transfer went through)
  bool answered = false;  // its own answer was read whole before the host sent its next command
};

// What the chip does with the zero-length DNLOAD that ends a download
// (SimUsbChip::SetEndOfDownload).
enum class SimEndOfDownload {
  kTaken,        // takes it, and applies the image as it is polled
  kGoneBefore,   // leaves the bus as the request arrives (unplugged after its last block): nothing is applied
  kIoError,      // the request fails on the link with an I/O error: not taken, nothing is applied
  kLeavesAfter,  // takes it, applies the image at once and leaves the bus by itself to restart
};

// Decides the fault of one command that reaches the chip (none: it is
// answered as asked), given its number among the exchanges.
using SimCommandPlan = std::function<std::optional<SimCommandFault>(int nExchange, const SimCommandExchange& command)>;

// Timings of the real engine for tests: short pauses and looks at the bus,
// so that a device that stays away or in its mode is given up in a fraction
// of a second. The waits that a simulated chip ends itself are fail-safes far
// above what a test takes: its answer (a read that finds none ends at once,
// or on the bus's SimChipClock), a transfer, and its busy times (given up at
// once when longer). So no answer of a chip races the engine's real clock on
// a busy machine.
platform::ChipEngineTimings FastChipTimings();

// A clock for the real engine (its ChipClock) that moves only as time passes
// on a simulated bus: an event read that finds no event waits out its whole
// time-out. A test can make it jump forward just before one of its
// readings, as a thread held up at that moment would find it.
class SimChipClock {
 public:
  // What the engine reads.
  platform::ChipClock Reader();
  // Just before reading n (from 1) the clock moves ms forward.
  void JumpBeforeReading(int n, unsigned ms);
  // A wait of ms on the bus.
  void Wait(unsigned ms);

  // Milliseconds the bus waited, in all and at most at once (jumps apart).
  unsigned long long WaitedMs() const;
  unsigned LongestWaitMs() const;

 private:
  mutable std::mutex m_mutex;
  std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
  int m_readings = 0;
  std::map<int, unsigned> m_jumps;
  unsigned long long m_waitedMs = 0;
  unsigned m_longestWaitMs = 0;
};

class SimUsbChip {
 public:
  SimUsbChip(std::shared_ptr<SimBlueCoreDevice> device, std::string place);
  SimUsbChip(const SimUsbChip&) = delete;
  SimUsbChip& operator=(const SimUsbChip&) = delete;

  SimBlueCoreDevice& Device() { return *m_device; }
  const std::shared_ptr<SimBlueCoreDevice>& DevicePtr() const { return m_device; }
  std::string Place() const;

  // --- on the bus ---
  bool IsListed() const;
  // The descriptors as the system holds them (device, then configuration).
  std::vector<std::uint8_t> DescriptorBytes() const;
  platform::UsbDeviceInfo Info() const;
  // Counts the times the chip left the bus and came back.
  int Generation() const;

  // --- USB requests (what a host's transfers reach) ---
  platform::UsbError Open() const;
  platform::UsbError Claim(std::uint8_t nInterface);
  void Release(std::uint8_t nInterface);
  platform::UsbError Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                             std::uint16_t index, std::span<std::uint8_t> data, std::size_t* pTransferred);
  // One interrupt transfer: at most one event, cut to data's size; kTimeout
  // when no event waits. A late answer (kLate) comes once the transfers
  // have waited its time: one that waits timeoutMs ends with kTimeout while
  // the answer is later still, and *pWaitedMs tells how long it waited
  // (timeoutMs then, and nothing when an event was there at once). Without
  // a time-out, a late answer comes at once.
  platform::UsbError InterruptIn(std::uint8_t endpoint, std::span<std::uint8_t> data, std::size_t* pTransferred);
  platform::UsbError InterruptIn(std::uint8_t endpoint, std::span<std::uint8_t> data, std::size_t* pTransferred,
                                 unsigned timeoutMs, unsigned* pWaitedMs);
  platform::UsbError Reset();

  // --- faults ---
  // Reads, lengths and writes of key are answered with this BCCMD status.
  void SetPsStatus(std::uint16_t key, std::uint16_t status);
  // The key is answered as stored again.
  void ClearPsStatus(std::uint16_t key);
  // Each answer is preceded by n answers of earlier requests, which hold
  // other values than the one due (a stored length or the words stored,
  // inverted) with success: in turn one of an earlier sequence number to the
  // same variable, and one of the same sequence number to the other
  // persistent-store variable (a request made 65536 commands before). With
  // bThenTheAnswer false the answer due never comes.
  void SetStaleAnswers(int n, bool bThenTheAnswer = true);
  // The answer to a read of key, due and of the length asked for, names
  // otherKey and holds its value (cut or padded to that length): an answer
  // of the chip that is not the value asked for.
  void SetAnswerNamesKey(std::uint16_t key, std::uint16_t otherKey);
  // Commands are taken but never answered.
  void SetSilent(bool silent);
  // Every command that reaches the chip gets the fault plan decides (null,
  // the default: none); the device's FailRequestsAfter and SetSilent come
  // first. The plan runs under the chip's lock.
  void SetCommandFaults(SimCommandPlan plan);
  void SetAccessDenied(bool denied);
  void SetInterfaceBusy(bool busy);
  // The first n DETACH requests change nothing (the button is not held).
  void IgnoreDetaches(int n);
  void StallDetach(bool stall);
  // DNLOAD of block n stalls (the chip then reports status).
  void StallBlock(int nBlock, std::uint8_t status);
  // Block n is taken, and its busy time ends in dfuERROR with status.
  void FailBlock(int nBlock, std::uint8_t status);
  // The chip is unplugged when block n arrives.
  void UnplugAtBlock(int nBlock);
  // action runs when block n arrives, before the chip takes it (or leaves
  // the bus at it), under the chip's lock: it may change other chips only.
  void OnBlock(int nBlock, std::function<void()> action);
  // The data stage of block n ends after nBytes without a stall: the chip
  // takes those bytes as the whole block and reports them moved.
  void TakeBlockShort(int nBlock, std::size_t nBytes);
  void SetEndOfDownload(SimEndOfDownload how);
  // The busy time after a block (bwPollTimeout), from block nFrom on.
  void SetPollTimeout(std::uint32_t ms, int nFrom = 0);
  void SetManifestPollTimeout(std::uint32_t ms);
  void SetWillDetach(bool willDetach);
  void SetManifestationTolerant(bool tolerant);
  void SetTransferSize(std::uint16_t bytes);
  // Forgets the faults of the download (stalls, failures, unplug, short
  // blocks, end of the download, poll time).
  void ClearDownloadFaults();
  // After each re-enumeration the chip is missing from the next n listings.
  void SetAbsentLooks(int n);
  // The user switches the chip off and on: it comes back on its port in
  // normal mode, running the image it applied last
  // (SimBlueCoreDevice::PowerCycle).
  void PowerCycle();
  // The user unplugs the chip and plugs it in at place ("1-4", "1-4.2"
  // behind a hub, "2-1" on another bus): without power meanwhile it starts
  // afresh, as PowerCycle has it. A port holds one device: the bus refuses
  // two chips listed on one place.
  void MoveTo(std::string place);

  // --- observation ---
  bool KernelDriverBound() const;
  int Detaches() const;
  int Resets() const;
  // BCCMD commands sent to the chip, in order ("get 0x3006 0x02A3", "set
  // 0x7003 0x028E"); a command whose transfer failed (the device's
  // FailRequestsAfter) is among them.
  std::vector<std::string> Commands() const;
  // Every BCCMD command sent on a handle of the chip, in order, whether it
  // reached the chip or not (one sent after the chip left the bus).
  std::vector<SimCommandExchange> Exchanges() const;
  // A BCCMD command that did not reach the chip (the handle's chip is gone).
  void NoteUnreached(std::span<const std::uint8_t> command);
  // DFU requests taken in firmware-management mode, in order ("DNLOAD 3 1024",
  // "GETSTATUS", "ABORT", ...).
  std::vector<std::string> DfuRequests() const;
  std::uint8_t DfuState() const;

  // The listing hook of the bus: false while the chip is to look absent.
  bool ConsumeListing();
  // Records a refusal of the chip (the bus's: a place already held).
  void Refuse(const std::string& reason);

 private:
  enum class Mode { kNormal, kDfu };

  // Records a refusal of the device.
  void RefuseLocked(const std::string& reason);
  void ReenumerateLocked(Mode mode);
  // The mode the device shows by its product id.
  Mode ModeOfDevice() const;
  bool GoneLocked() const;

  platform::UsbError BccmdLocked(std::span<const std::uint8_t> command);
  // Queues the answer to the current command (as its fault, m_commandFault,
  // has it), after the stale answers due before it.
  void AnswerLocked(std::uint16_t sequence, std::uint16_t variable, std::uint16_t status,
                    const std::vector<std::uint16_t>& payload);
  platform::UsbError RuntimeLocked(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                   std::uint16_t index, std::span<std::uint8_t> data, std::size_t* pTransferred);
  platform::UsbError DfuLocked(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                               std::uint16_t index, std::span<std::uint8_t> data, std::size_t* pTransferred);
  platform::UsbError StallLocked(std::uint8_t status);
  void StatusLocked(std::span<std::uint8_t> data, std::size_t* pTransferred, std::uint32_t poll);

  std::shared_ptr<SimBlueCoreDevice> m_device;
  std::string m_place;
  mutable std::mutex m_mutex;

  Mode m_mode = Mode::kNormal;
  int m_generation = 0;
  int m_absentLooks = 0;
  int m_absentLooksLeft = 0;
  bool m_kernelDriver = true;
  std::map<std::uint8_t, bool> m_claimed;

  // BCCMD
  // An event waiting on the endpoint: the exchange it answers (-1: an
  // earlier request's), and how long a host must still wait for it.
  struct Event {
    std::vector<std::uint8_t> bytes;
    int exchange = -1;
    unsigned delayMs = 0;
  };
  std::vector<Event> m_events;
  SimCommandPlan m_commandPlan;
  std::optional<SimCommandFault> m_commandFault;  // of the command being answered
  std::vector<SimCommandExchange> m_exchanges;
  std::map<std::uint16_t, std::uint16_t> m_psStatus;
  int m_staleAnswers = 0;
  bool m_answerAfterStale = true;
  std::map<std::uint16_t, std::uint16_t> m_answerKeys;  // SetAnswerNamesKey
  bool m_silent = false;
  bool m_eventsFailing = false;  // SimPsFault::kEventsFail has been met
  bool m_accessDenied = false;
  bool m_interfaceBusy = false;
  std::vector<std::string> m_commands;

  // DFU
  bool m_detachPending = false;  // appDETACH: waits for a reset
  int m_ignoreDetaches = 0;
  bool m_stallDetach = false;
  int m_detaches = 0;
  int m_resets = 0;
  bool m_willDetach = false;
  bool m_tolerant = false;
  std::uint16_t m_transferSize = 1024;
  std::uint8_t m_state = 0;
  std::uint8_t m_status = 0;
  int m_nextBlock = 0;
  std::string m_image;
  bool m_applied = false;
  std::uint32_t m_pollMs = 1;
  int m_pollFrom = 0;
  std::uint32_t m_manifestPollMs = 5;
  std::chrono::steady_clock::time_point m_busyUntil;
  int m_busyBlock = -1;
  std::map<int, std::uint8_t> m_stallBlocks;
  std::map<int, std::uint8_t> m_failBlocks;
  int m_unplugAtBlock = -1;
  std::map<int, std::function<void()>> m_blockActions;
  std::map<int, std::size_t> m_shortBlocks;
  SimEndOfDownload m_endOfDownload = SimEndOfDownload::kTaken;
  std::vector<std::string> m_dfuRequests;
};

// A USB system of simulated chips and other devices, for the real engine.
// Also its presence layer, so that the device counts agree with it. Each
// chip carries an address of its own (SimUnitAddress, in the order added);
// two chips listed on one place are a refusal of the chip listed second.
class SimUsbChipBus final : public platform::IUsbDevices, public platform::IUsbPresence {
 public:
  // A chip with the maker's vendor id and productId (identity keys as
  // SimBlueCoreDevice gives them) on place, or on the next free port.
  std::shared_ptr<SimUsbChip> AddChip(std::uint16_t productId, std::string place = {});
  // A device of no interest to the engine (a mouse, a hub).
  void AddOther(std::uint16_t vendorId, std::uint16_t productId);
  void Remove(const std::shared_ptr<SimUsbChip>& chip);

  bool ListDevices(std::vector<platform::UsbDeviceInfo>& devices) override;
  std::unique_ptr<platform::IUsbDeviceHandle> Open(const std::string& place, platform::UsbError* pError) override;
  bool ListDevices(std::vector<platform::UsbDeviceIds>& devices) override;

  // Layers with this bus as the USB presence layer and engine as the DFU
  // engine.
  platform::Layers Layers(platform::IDfuEngine& engine);

  // The clock the waits of devices opened from now on pass on; none (the
  // default): a read that finds no event ends at once.
  void SetClock(SimChipClock* clock);

 private:
  std::mutex m_mutex;
  SimChipClock* m_clock = nullptr;
  // Records a refusal for every chip listed on a place another listed
  // chip holds already.
  void CheckPlacesLocked();

  std::vector<std::shared_ptr<SimUsbChip>> m_chips;
  std::vector<platform::UsbDeviceInfo> m_others;
  int m_nextPort = 1;
};

}  // namespace sim
