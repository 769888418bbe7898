#pragma once
// Simulated BlueCore devices of the maker, the DFU engine that reaches them,
// and removable drives, for tests.
//
// A SimBlueCoreDevice is one USB device with a persistent store: a map from
// key to 16-bit words. SimDfuEngine lists the devices added to it and
// connects transports to them; SimBus (SimHid.h) adds each device to its
// engine and to its USB layer, so that the device is listed like any USB
// device:
//
//   sim::SimBus bus;
//   auto headset = bus.AddBlueCoreDevice(0x5060);  // model key 0x5060, connectable
//   headset->SetVersion(42, 0, 1, 3);
//   headset->FailGet(0x0108);                      // its name cannot be read
//   platform::ScopedLayers layers(bus.Layers());
//   ... code under test identifies the headset ...
//   EXPECT_TRUE(headset->Writes().empty());
//
// A device made with a product id in firmware-management mode (bit 15 set)
// or 0xFFFF refuses BCCMD connections, as such devices do; SetConnectable
// changes that. Its persistent store is there all the same, as on a real
// device, and is read again once the device runs its firmware. Faults: SetConnectable(false), FailGet / FailAllGets,
// FailSet / FailAllSets, FailRequestsAfter (FallSilentAfter), Unplug. A read
// of a key the store does not hold fails as well.
//
// Key lengths: every key the program knows has its length on a device
// (SimPsKeyBytes); the device answers it with exactly that many bytes and
// refuses a read or write of any other length. A key of no fixed length
// (such as the radio table 0x0031, or the name 0x0108, which the device
// keeps at the name's own length) is read into a buffer at least as long as
// the value last stored; the value fills its start. A
// refusal of a length is a failure of the running test unless announced
// with SetRefusalsExpected; Refusals() lists them.
//
// Firmware transfers: a session of the engine binds to a listed device and
// runs one activity at a time on a thread of its own, reporting as a real
// engine does (states through OnDfuEvent and OnDfuProgress, each activity's
// end through OnDfuComplete):
//
//   reconfigure  a device in normal mode waits for its button (state 16),
//                switches to firmware-management mode (its product id gets
//                bit 15, it leaves the bus and comes back) and answers
//                (state 17); one already in that mode is taken over as it is
//                (activity 3, state 17);
//   download     the file must be a DFU file for this device (the standard
//                DFU suffix with its CRC, and this device's vendor and
//                product id or 0xFFFF); it is taken in blocks of
//                kSimDfuBlockBytes (state 17 with the percent done);
//   manifest     only after a whole image; the device applies it (state 18),
//                leaves the bus (state 19) and comes back in normal mode
//                with the new version (SetNewVersion), with the old one, in
//                firmware-management mode, or not at all (SetReturn).
//                Whenever it restarts into normal mode (also PowerCycle) it
//                shows the product id its store's key 0x02BF names, where
//                the key is there: a rewritten USB identity takes effect.
//
// The device refuses what a real one refuses: an image for another device or
// with a broken suffix, a download or manifest while it is in normal mode, a
// manifest without a whole image. Such a refusal ends the activity with an
// error and fails the running test unless announced with
// SetRefusalsExpected. Faults: FailActivity (an activity ends with a code),
// RefuseStart (a Start call returns false), SetButtonWaits, SetReturn.
//
// Link time (SetLinkModel, SimLink.h): a block of a download takes its
// packets and the two of the status request that follows it (the request
// and the device's answer); a persistent-store read or write takes the
// packets of its command and of the answer, each a message header and the
// value; a device that waits for its button reports so once per
// kSimButtonPollMs; a device applies an image in 3 s and is away 2 s more
// while it restarts.
//
// Thread safety: every call may come from any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/DfuEngine.h"
#include "platform/RemovableDrives.h"
#include "support/sim/SimLink.h"
#include "support/sim/SimRequests.h"

namespace sim {

// Bytes of a DFU image a simulated device takes per block.
inline constexpr size_t kSimDfuBlockBytes = 1024;
// With a link model: the time between two reports of a device that waits
// for its button (the engine's polls of its state).
inline constexpr int kSimButtonPollMs = 100;

// body followed by the standard 16-byte DFU suffix naming the device the
// image is for (0xFFFF: any), with its CRC: the form of a DFU file the
// simulated engine takes.
std::string WithDfuSuffix(std::string body, uint16_t vendorId, uint16_t productId);
// Whether bytes end in a DFU suffix whose CRC holds.
bool IsDfuSuffixed(const std::string& bytes);

// How a device comes back after it has applied an image.
enum class SimDfuReturn {
  kNewVersion,      // in normal mode, with the version set by SetNewVersion
  kOldVersion,      // in normal mode, with the version it had
  kNever,           // stays away (ComeBack brings it back later)
  kManagementMode,  // in firmware-management mode: the image it applied does not start
};

// How a device meets the persistent-store requests from a chosen one on
// (SimBlueCoreDevice::FailRequestsAfter): as a chip, or the USB link to it,
// fails. Each of the link's faults leaves the request without an answer; a
// chip that answers with its own time-out status has answered.
enum class SimPsFault {
  kSilent,         // the command reaches the chip, which neither acts on it nor answers: the wait runs out
  kStall,          // the command's transfer stalls
  kIoError,        // the command's transfer fails with an I/O error
  kGone,           // the device leaves the bus
  kEventsFail,     // the command reaches the chip, which does not act on it; the event endpoint fails (an I/O
                   // error), so no answer comes out
  kTimeOutStatus,  // the chip answers with its own time-out status, and does not act on the command
  kGoneAndBack,    // the device leaves the bus and is plugged back at once: this one request gets no answer, a
                   // connection made before it is gone (the device must be connected again), later requests
                   // are answered
};

// Address bytes b0..b7 of key 0x0001 a new device carries: display text
// "5B0002[00A1C3]".
inline constexpr std::array<uint8_t, 8> kSimBlueCoreAddress = {0x00, 0x00, 0xC3, 0xA1, 0x02, 0x00, 0x00, 0x5B};
// Every unit has an address of its own: the n-th device a bus adds (from 0)
// carries kSimBlueCoreAddress with n added to its last byte ("5B0002[00A1C4]"
// for the second).
std::array<uint8_t, 8> SimUnitAddress(int n);

// The length in bytes of a persistent-store key on a device; 0 for a key of
// no fixed length.
size_t SimPsKeyBytes(uint16_t key);

class SimBlueCoreDevice {
 public:
  // A device listed with the maker's vendor id and productId. A model code,
  // in normal or firmware-management form, gets its identity keys: model
  // (0x02A3, the code without bit 15), address (0x0001, kSimBlueCoreAddress),
  // name "Sim BlueCore" (0x0108) and version 4.2 (0x02A4: 42, 0, 0, 0).
  explicit SimBlueCoreDevice(uint16_t productId);
  SimBlueCoreDevice(const SimBlueCoreDevice&) = delete;
  SimBlueCoreDevice& operator=(const SimBlueCoreDevice&) = delete;

  // --- identity on USB ---
  uint16_t VendorId() const;
  void SetVendorId(uint16_t vendorId);
  uint16_t ProductId() const;
  void SetProductId(uint16_t productId);
  // The engine's path: "usb#VID_vvvv&PID_pppp#simN" unless one is set.
  std::string Path() const;
  void SetPath(std::string path);
  // Its place on the bus ("1-4.2") as the engine (PlaceOf) and the USB
  // presence layer tell it: none ("") unless one is set, as a system that
  // does not tell places; it stays while the device is unplugged and plugged
  // in again, and changes when the test plugs it in elsewhere.
  std::string Place() const;
  void SetPlace(std::string place);

  // --- persistent store ---
  // A value shorter than the key's length is padded with zero words; a
  // longer one is a mistake of the test.
  void SetKey(uint16_t key, std::vector<uint16_t> words);
  // Bytes as the words hold them in host order (an odd count gets a zero
  // byte).
  void SetKeyBytes(uint16_t key, const std::vector<uint8_t>& bytes);
  void EraseKey(uint16_t key);
  std::optional<std::vector<uint16_t>> Key(uint16_t key) const;
  // Every key the store holds, with its value.
  std::map<uint16_t, std::vector<uint16_t>> Keys() const;
  // The usual identity keys.
  void SetModel(uint16_t model);                            // 0x02A3
  void SetAddress(const std::array<uint8_t, 8>& bytes);     // 0x0001
  void SetName(const std::string& name);                    // 0x0108, 8-bit text, zero-ended, its own length
  void SetVersion(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);  // 0x02A4

  // --- link ---
  // A USB link of packetBytes-byte packets, one per frameMs-millisecond
  // frame: downloads and persistent-store reads and writes move the
  // device's clock (ElapsedMs) on by the frames they take, and hand that
  // time to clock (when one is set) on the thread that made the exchange.
  // 0 (default): they take no time.
  void SetLinkModel(int packetBytes, int frameMs, std::shared_ptr<SimLinkClock> clock = nullptr);
  long long ElapsedMs() const;

  // --- faults ---
  void SetConnectable(bool connectable);
  void FailGet(uint16_t key);
  void FailAllGets(bool fail);
  // Writes of the key are refused (bFail false: taken again).
  void FailSet(uint16_t key, bool bFail = true);
  void FailAllSets(bool fail);
  // After n more persistent-store reads and writes every later one meets
  // fault (kGoneAndBack only the next one). Through the simulated engine a request the fault leaves without
  // an answer fails with kDfuNoAnswer, as the real engine reports it, and
  // one answered with the time-out status with kDfuRefused; a USB chip
  // (SimUsbChip.h) of the device acts the fault out on its transfers,
  // counting the same requests. n = -1 (the default): none.
  void FailRequestsAfter(int n, SimPsFault fault);
  // The device falls silent after n more requests, as one whose firmware has
  // stopped (FailRequestsAfter with kSilent).
  void FallSilentAfter(int n) { FailRequestsAfter(n, SimPsFault::kSilent); }
  // The test asks for lengths the device refuses on purpose.
  void SetRefusalsExpected(bool expected);

  // --- presence ---
  bool IsPresent() const;
  // Unplugged: not listed, connections to it fail.
  void Unplug();
  void Plug();

  // --- firmware transfer ---
  // Version key bytes (0x02A4) the device holds after it has applied an image.
  void SetNewVersion(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
  // The version key bytes the device holds after it has applied this image
  // (in place of SetNewVersion's): a device that knows several firmwares
  // reports the one it was sent.
  void SetImageVersion(const std::string& image, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
  void SetReturn(SimDfuReturn how);
  // A device that stayed away comes back now, as after applying its image.
  void ComeBack();
  // State-16 reports a device in normal mode gives before its button is
  // taken as held (default 2).
  void SetButtonWaits(int n);
  // The activity (kDfuActivity...) ends with code instead of succeeding;
  // for a download, after nBlock blocks have arrived. Code 0: it succeeds
  // again. With kDfuNoDevice the device leaves the bus as the activity ends
  // (Plug brings it back).
  void FailActivity(int activity, int code, int nBlock = 0);
  // Start calls of the activity return false (bRefuse false: they start
  // again).
  void RefuseStart(int activity, bool bRefuse = true);
  // Runs action whenever the device has come back after applying an image
  // (after its product id and version are set). Runs on the engine's thread.
  void OnReturn(std::function<void(SimBlueCoreDevice& device)> action);
  // Runs action once, on the engine's thread, when block nBlock (from 1) of
  // a download has arrived and its progress has been reported: a test can
  // look at a transfer under way (the action may wait for it).
  void OnDownloadBlock(int nBlock, std::function<void()> action);
  // Runs action once, when the activity (kDfuActivity...) is next asked of
  // the device (before it starts, or is refused with RefuseStart).
  void OnStart(int activity, std::function<void()> action);
  // The user switches the device off and on: it comes back in normal mode,
  // running the image it applied last (the new version when it stayed away
  // after its manifest; a download that broke off leaves the old one), and
  // its planned faults (FailActivity, RefuseStart) and return (SetReturn)
  // are gone.
  void PowerCycle();

  // The image received by the last download (whole or not), the activities
  // started on the device in order, and the images applied.
  std::string ReceivedImage() const;
  std::vector<int> Activities() const;
  int Manifests() const;

  // --- observation ---
  struct PsWrite {
    uint16_t key;
    std::vector<uint16_t> words;
    bool operator==(const PsWrite&) const = default;
  };
  // Writes the device took, in order.
  std::vector<PsWrite> Writes() const;
  // Keys of the writes it refused, in order.
  std::vector<uint16_t> RefusedWrites() const;
  // Keys of every read asked for, in order.
  std::vector<uint16_t> Reads() const;
  // Why the device refused reads and writes of a wrong length, and
  // transfers, in order.
  std::vector<std::string> Refusals() const;
  // Persistent-store requests that reached the device (reads and writes,
  // answered or not).
  int Requests() const;
  // Forgets writes, reads, requests, connection attempts, activities and
  // manifests.
  void ClearLog();
  int ConnectAttempts() const;

 private:
  friend class SimDfuEngine;
  friend class SimBccmdTransport;

  friend class SimDfuSession;
  friend class SimUsbChip;

  bool Connect();
  platform::DfuResult Get(uint16_t key, uint8_t* buffer, size_t bytes, uint16_t* pRead);
  platform::DfuResult Set(uint16_t key, const uint8_t* buffer, size_t bytes);
  // Nothing when a read or write of bytes fits the key; else the refusal,
  // recorded (and reported to the running test unless expected).
  std::optional<platform::DfuResult> CheckLengthLocked(const char* what, uint16_t key, size_t bytes);
  // The fault this read or write meets (FailRequestsAfter), if any; counts
  // it among those met without one.
  std::optional<SimPsFault> FaultLocked();
  // The fault requests meet from now on, without counting one: the USB chip
  // asks before it answers a key's length, and at every transfer.
  std::optional<SimPsFault> ActiveFault() const;
  // The device has left the bus and is back (kGoneAndBack met): the fault is
  // over, and connections made before are gone.
  void CameBackLocked();
  void GoneAndBack();
  // Counts the device's returns to the bus: a connection holds while it is
  // the same.
  int ConnectionEpoch() const;
  // What the simulated engine reports for a request that meets fault; a
  // device that leaves the bus is unplugged.
  platform::DfuResult FaultResultLocked(SimPsFault fault);
  // An exchange of these transfers (bytes each) took place on the link: the
  // device's clock moves on and the link clock is handed the time. Called
  // without the device's lock.
  void PassLinkTime(std::initializer_list<size_t> transfers);
  // ms pass on a device with a link model (none without one).
  void PassLinkWait(long long ms);

  mutable std::mutex m_mutex;
  int m_serial;
  uint16_t m_vendorId;
  uint16_t m_productId;
  std::string m_path;  // empty: the default form
  std::string m_place;  // empty: not told
  std::map<uint16_t, std::vector<uint16_t>> m_store;
  bool m_connectable;
  std::set<uint16_t> m_failGets;
  std::set<uint16_t> m_failSets;
  bool m_failAllGets = false;
  bool m_failAllSets = false;
  int m_faultAfter = -1;
  SimPsFault m_fault = SimPsFault::kSilent;
  int m_nConnectionEpoch = 0;
  bool m_present = true;
  std::vector<PsWrite> m_writes;
  std::vector<uint16_t> m_refused;
  std::vector<uint16_t> m_reads;
  SimRefusalLog m_refusals;
  int m_connectAttempts = 0;
  int m_nRequests = 0;
  int m_linkPacketBytes = 0;
  int m_linkFrameMs = 0;
  std::shared_ptr<SimLinkClock> m_linkClock;
  long long m_elapsedMs = 0;

  // Firmware transfer (SimDfuSession.cpp).
  // The device leaves the bus and comes back with productId (connectable in
  // normal mode only).
  void Reenumerate(uint16_t productId);
  // Records a refusal of the transfer and gives the result that ends the
  // activity.
  platform::DfuResult RefuseTransferLocked(const std::string& reason);
  void ReturnAfterManifest();
  // The product id it shows in normal mode after a restart: the one its
  // store's USB identity key names, else the one it had.
  uint16_t NormalModeProductIdLocked() const;

  std::vector<uint16_t> m_newVersion = {42, 0};  // 0x02A4 as words
  std::map<std::string, std::vector<uint16_t>> m_imageVersions;
  SimDfuReturn m_return = SimDfuReturn::kNewVersion;
  int m_nButtonWaits = 2;
  struct ActivityFault {
    int code = 0;
    int nBlock = 0;
  };
  std::map<int, ActivityFault> m_activityFaults;
  std::set<int> m_refusedStarts;
  std::function<void(SimBlueCoreDevice&)> m_onReturn;
  std::map<int, std::function<void()>> m_blockActions;
  std::map<int, std::function<void()>> m_onStart;
  std::string m_image;
  bool m_bImageWhole = false;
  std::vector<int> m_activities;
  int m_nManifests = 0;
  bool m_bAwayAfterManifest = false;
};

// The DFU engine of a test: the devices added, in the order added.
class SimDfuEngine final : public platform::IDfuEngine {
 public:
  void Add(const std::shared_ptr<SimBlueCoreDevice>& device);
  void Remove(const std::shared_ptr<SimBlueCoreDevice>& device);

  // Init calls not yet matched by Deinit.
  int OpenCount() const;
  int InitCalls() const;
  // No activity of any session runs (a device that restarts after its
  // manifest is back, or stays away, before its activity counts as ended).
  bool IsIdle() const { return m_nRunning.load() == 0; }

  void Init() override;
  void Deinit() override;
  std::vector<std::string> EnumerateDevices() override;
  std::string PathInternal(const std::string& strName) override;
  // The place the device of path tells (SimBlueCoreDevice::Place).
  std::string PlaceOf(const std::string& path) override;
  std::unique_ptr<platform::IBccmdTransport> NewTransport() override;
  int GetUSBDeviceNames(std::vector<std::string>& names) override;
  std::unique_ptr<platform::IDfuSession> NewSession() override;
  // A file that ends in a DFU suffix whose CRC holds.
  bool IsDFUFileValid(const std::string& strPath) override;
  bool CanTransfer() override { return true; }
  // Changes to devices: on unless a test turns them off, when persistent-
  // store writes answer kDfuNotEnabled and no session starts, as on an
  // engine whose changes the user has not enabled.
  bool WritesEnabled() override { return m_bWritesEnabled.load(); }
  void SetWritesEnabled(bool enabled) { m_bWritesEnabled = enabled; }

  // The present device listed under name, or null.
  std::shared_ptr<SimBlueCoreDevice> FindByName(const std::string& name) const;
  // The present device with this path, or null.
  std::shared_ptr<SimBlueCoreDevice> FindByPath(const std::string& path) const;

 private:
  // The devices added, copied under the engine's lock.
  std::vector<std::shared_ptr<SimBlueCoreDevice>> Devices() const;

  mutable std::mutex m_mutex;
  std::vector<std::shared_ptr<SimBlueCoreDevice>> m_devices;
  int m_initCalls = 0;
  int m_deinitCalls = 0;
  friend class SimDfuSession;
  mutable std::atomic<int> m_nRunning{0};
  std::atomic<bool> m_bWritesEnabled{true};
};

// Removable drives of a test: folders that stand for mounted drives.
class SimRemovableDrives final : public platform::IRemovableDrives {
 public:
  // Listed after the drives added before it (once, however often added).
  void Add(const std::filesystem::path& root);
  // No longer listed (a card taken back by its camera, a drive unplugged).
  void Remove(const std::filesystem::path& root);
  std::vector<std::filesystem::path> ListRemovableDrives() override;

 private:
  std::mutex m_mutex;
  std::vector<std::filesystem::path> m_roots;
};

}  // namespace sim
