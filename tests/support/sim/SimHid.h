#pragma once
// Simulated HID devices of the maker for tests.
//
// A SimHidDevice is one HID interface of one device: it answers the requests
// of the report channel from its own state (SimDeviceState), can answer busy,
// and can be told to misbehave (SimFault, DisconnectAfter, FallSilentAfter,
// LinkErrorAfter). A SimHidBackend
// holds any number of them (and interfaces of other vendors) and stands in
// for the platform's HID layer; SimUsbPresence stands in for the USB
// presence layer. SimBus ties the two together:
//
//   sim::SimBus bus;
//   auto headset = bus.AddHidDevice(0x3310);        // family from the model code
//   headset->State().name = "Rider";
//   platform::ScopedLayers layers(bus.Layers());
//   ... code under test finds and talks to the headset ...
//   EXPECT_EQ(headset->Requests().size(), 3u);
//
// Strictness: a device takes only what a real one takes. Every request
// passes the family's rules first (SimRequestRules: size, report id, the
// bytes each command fixes); what it asks for is then judged by its answer
// (a parameter the family does not keep, more words than it holds, a part
// out of order). A refused request gets what a real device gives - a failed
// write, silence or a failure status - and is recorded in Refusals(). A
// refusal the test did not announce with SetRefusalsExpected is also a
// failure of the running test, so a host that sends a wrong byte fails every
// test that exercises it, whatever the host makes of the refusal.
//
// Settings: a device takes SET_PARAM for the parameters it keeps (its
// family's, and State().params: its model's from the start, SimModelParams.h,
// which says what of it is known of the unit and what is assumed), at most
// as many words as a parameter holds,
// and stores them. A COMMIT_PARAM must repeat the settings request just
// taken - the same parameter and count, its words low byte first - and is
// refused otherwise.
//
// Extending: SetHandler(command, fn) replaces the answer to one command
// (firmware transfers, second units, device restarts); the handler sees the
// device, so it can change state, Unplug/Plug it or plug in another device.
// Rules().SetRule gives a new command its form.
//
// Time: a simulated interface never sleeps. Read time-outs and Pause() move
// the device's own clock (ElapsedMs), which is the clock its handles give
// the host (ClockMs), so bounded waits run at once in tests
// (a late reply, SimFaultKind::LateReply, is read once the clock reaches it);
// so do the reports of a device with a link model. A link clock
// (SetLinkClock, SimLink.h) is handed that time as it passes.
//
// Thread safety: every call may come from any thread; a device serialises
// its calls with its own lock. Handlers run under that lock and must not
// call back into the same device's handle; the fault plan and the write
// filter, the test's hooks into an exchange, run without it (one call at a
// time), so that what they do to other devices takes no second device's
// lock under the first (two devices' locks in both orders). Locks are
// taken in one order:
// a device's lock, then the lock of a list (backend, USB presence, DFU
// engine, firmware transfer). A list never holds its own lock while it asks
// a device, so a handler may plug devices in or out while another thread
// enumerates.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/HidBackend.h"
#include "platform/Platform.h"
#include "platform/UsbPresence.h"
#include "support/sim/SimBlueCore.h"
#include "support/sim/SimFileReads.h"
#include "support/sim/SimLink.h"
#include "support/sim/SimRequests.h"
#include "transport/HidReports.h"

namespace sim {

// The family a model code speaks (Standard for codes without a family of
// their own).
SimFamily FamilyOfModel(uint16_t productId);

// What a device knows about itself.
struct SimDeviceState {
  // As HIDCMD_GET_VERSION answers it (reply bytes 3..10): major, minor,
  // secondary type, secondary number, extra, language set, extra 2, extra 3.
  std::array<uint8_t, 8> version = {1, 2, 0, 0, 0, 0, 0, 0};
  std::array<uint8_t, 6> address = {0x00, 0x1A, 0x7D, 0x2C, 0x9B, 0xD2};
  std::string name = "Sim Headset";              // UTF-8
  // Configuration words: up to as many as one reply carries, so that a host
  // that reads past its own bound meets words it must not take.
  std::array<uint16_t, CHidReply::kMaxWords> config = {};
  int configWordCount = 4;                       // words the device sends for 0x04
  uint16_t featureWord = 0;                      // FeatureWord family, word 0 of 0x36
  std::array<uint16_t, 15> fm = {};              // FM block, as parameter 0x15 carries it
  std::array<std::string, 3> speedDial;          // 8-bit text (standard devices keep 20 characters)
  // Settings parameters the device keeps besides its family's own: id ->
  // the words it holds (as many as the parameter takes): its model's on its
  // first interface (ModelParameters, SimModelParams.h), or what the test
  // gives it.
  std::map<uint8_t, std::vector<uint16_t>> params;
  uint8_t hardwareRevision = 0;                  // parameter 0x05, low byte of word 0
  uint8_t stateByte = 0;                         // HIDCMD_QUERY_STATE, reply byte 3
  uint8_t readyByte = 1;                         // HIDCMD_QUERY_READY, reply byte 3
};

// One misbehaviour, taken by the next request the device receives.
enum class SimFaultKind {
  NoReply,        // the request is taken, nothing comes back
  ShortReply,     // the reply is cut to value bytes (control: echo, status and payload)
  WrongStatus,    // the final status byte is value
  WriteFails,     // the request cannot be sent
  ReadFails,      // the request is taken; reading its reply fails on the link (an I/O error)
  ExtraBytes,     // control: value bytes more than the command's reply length
  WrongEcho,      // control: the command echo differs from the command
  WrongReportId,  // control: the input reports carry report id value
  CountOverflow,  // standard/short: the announced word count (byte 4) is value, the bytes past the words zero
  ChunkCount,     // control: the first input report with data claims value data bytes
  LateReply,      // the reply comes value ms after the request: a read (or the polls of a control reply) that
                  // waits that long takes it. One the host gave up on stays queued for the next reads of a
                  // device of interrupt reports, as in the driver's queue; a control device drops it when the
                  // next request arrives
  Gone,           // the device leaves the bus as the request arrives; the request is lost
  LinkError,      // the link fails from this request on, as LinkErrorAfter(0) would have it
  OtherParameter, // standard/short parameter read: value replies that echo another parameter come first (-1:
                  // without end, the reply itself never), each after the device's busy replies (SetBusyReplies),
                  // as late replies of earlier requests would
};

struct SimFault {
  SimFaultKind kind;
  int value = 0;
};

// Decides the fault of one request (none: it is answered by the device's
// rules), given its number among the exchanges (SimHidDevice::Exchanges) and
// its bytes.
using SimFaultPlan = std::function<std::optional<SimFault>(int nExchange, const std::vector<uint8_t>& request)>;

// One request a host sent through a handle of the device, and what came of it.
struct SimExchange {
  std::vector<uint8_t> request;
  bool taken = false;     // the device received it (it was there and the link worked)
  bool answered = false;  // its own reply was read (a control reply: its last input report fetched) before the
                          // host sent its next request
};

// What a command handler gives back. For standard and short devices: body
// goes from reply byte 3 on; for control devices: body is the payload from
// reply byte 4 (padded or cut to the command's reply length).
// Standard and short replies carry a fill pattern past their body, as a
// device's buffer does, rather than zeros a host could take for an answer.
struct SimAnswer {
  bool reply = true;  // false: the device stays silent
  uint8_t status = 0;
  std::vector<uint8_t> body;
  std::string refusal;  // why the device refused the request (recorded by the device)

  static SimAnswer Silent() { return {false, 0, {}, {}}; }
  static SimAnswer Status(uint8_t status) { return {true, status, {}, {}}; }
  // A request the device does not take: failure status, with the reason.
  static SimAnswer Refused(std::string reason) { return {true, kSimStatusRefused, {}, std::move(reason)}; }
};

// The pattern past the body of standard and short replies.
constexpr uint8_t kSimReplyFill = 0xA5;
// The one word of a reply that echoes another parameter
// (SimFaultKind::OtherParameter).
constexpr uint16_t kSimOtherParameterWord = 0xD0D0;

class SimHidDevice;
using SimHandler = std::function<SimAnswer(SimHidDevice& device, const std::vector<uint8_t>& request)>;

class SimHidDevice {
 public:
  SimHidDevice(uint16_t productId, SimFamily family);
  SimHidDevice(const SimHidDevice&) = delete;
  SimHidDevice& operator=(const SimHidDevice&) = delete;

  // --- identity (set before the device is enumerated) ---
  uint16_t VendorId() const;
  void SetVendorId(uint16_t vendorId);
  uint16_t ProductId() const;
  // A new product id (a device that restarts in another mode, with Unplug
  // and Plug around it).
  void SetProductId(uint16_t productId);
  SimFamily Family() const { return m_family; }
  // Top-level collections as (usage page, usage); default {(0xFF00, 1)}.
  void SetCollections(std::vector<std::pair<uint16_t, uint16_t>> collections);
  const std::vector<std::pair<uint16_t, uint16_t>>& Collections() const { return m_collections; }
  std::string Path() const;
  // Its place on the bus ("1-3", "1-4.2"), which the enumeration tells: the
  // backend gives every device it adds a port of its own; it stays while the
  // device is unplugged and plugged in again where it is (SimHidBackend::Move
  // plugs it in elsewhere). Several interfaces of one USB device, or of the
  // devices behind one unit's hub, are given theirs by the test.
  std::string Place() const;
  void SetPlace(std::string place);

  // --- state ---
  // The device's state; change it only while no exchange runs.
  SimDeviceState& State() { return m_state; }

  // --- behaviour ---
  // Every following request is answered busy n times before its reply;
  // -1: busy for ever. 0 (default): no busy replies.
  void SetBusyReplies(int n);
  // Queues a fault for the next request (several queue up, one per request).
  void InjectFault(SimFault fault);
  // Queues a fault for the next request with this command and parameter
  // (standard and short: bytes 1 and 2; control: bytes 2 and 3); param -1
  // matches any parameter. Such faults are taken before those of
  // InjectFault, each by one request.
  void InjectFaultOn(uint8_t command, int param, SimFault fault);
  // Every request that no injected fault takes gets the fault plan decides
  // (null, the default: none). The plan runs as the request arrives,
  // without the device's lock (one call at a time): what it does may plug,
  // pull or move this device or others. The request is then taken as it
  // would have been (a device the plan pulls has received it).
  void SetFaultPlan(SimFaultPlan plan);
  // After n more requests the device is unplugged: the (n+1)th fails as
  // gone, and so does everything after it.
  void DisconnectAfter(int n);
  // After n more requests the device falls silent: the (n+1)th request and
  // every one after it is taken and never answered, as by a device whose
  // firmware has stopped. -1 (the default): it answers.
  void FallSilentAfter(int n);
  // After n more requests the link fails: the (n+1)th request and every one
  // after it cannot be sent, and every read and fetch fails, each with an
  // I/O error, while the device stays plugged in. -1 (the default): the
  // link works.
  void LinkErrorAfter(int n);
  // Control devices: data bytes per input report (1..60, default 60), and
  // empty input reports the device gives before the first chunk (default 0).
  void SetControlChunkSize(int bytes);
  void SetControlDelayPolls(int polls);
  // Control devices: every fetch of an input report takes ms of the
  // device's clock; with bFails it then fails with an I/O error, as the
  // system's time-out of a control transfer the device never completes
  // (5 s) reports it. 0 (default): fetches take no time of their own.
  // nFetches limits it to the next nFetches fetches (a device that stalls
  // a fetch until its reply is ready); -1: every fetch.
  void SetFetchStall(int ms, bool bFails, int nFetches = -1);
  // A USB link of packetBytes-byte packets, one packet per frameMs-millisecond
  // frame: every report sent or read (control reports too, each fetch of one
  // whether it carries data or not) moves the device's clock (ElapsedMs) on
  // by the frames it takes. 0 (default): reports take no time.
  void SetLinkModel(int packetBytes, int frameMs);
  // The device's time (link frames, read time-outs, pauses) is handed to
  // clock as it passes, after each call of a handle. Null (default): it is
  // only counted.
  void SetLinkClock(std::shared_ptr<SimLinkClock> clock);
  // Opening fails with this error while it is not None.
  void SetOpenError(platform::HidOpenError error);
  // Replaces the answer to one command.
  void SetHandler(uint8_t command, SimHandler handler);
  // The form the device's requests must have (the family's rules unless
  // changed). Change it only while no exchange runs.
  SimRequestRules& Rules() { return m_rules; }
  // The test sends requests the device refuses on purpose: they are recorded
  // but are no failure of the test.
  void SetRefusalsExpected(bool expected);
  // Every output report passes filter before the device takes it; false
  // refuses it (the write fails, nothing is recorded). Runs without the
  // device's lock, as the fault plan does. Null: no filter.
  void SetWriteFilter(std::function<bool(const std::vector<uint8_t>& request)> filter);
  // The filter set now (a new one can run it after its own look).
  std::function<bool(const std::vector<uint8_t>& request)> WriteFilter() const;
  // Runs action once, right after the next reply that is not a busy one has
  // been read, or the last input report of the next control reply fetched
  // (a device that restarts once it has answered). Runs under the device's
  // lock.
  void AfterNextReply(std::function<void(SimHidDevice& device)> action);

  // --- presence ---
  bool IsPresent() const;
  // Unplugged: open handles fail as gone; the device is not enumerated.
  // Replies not yet read and the AfterNextReply action are dropped.
  void Unplug();
  // Plugged in again: new opens work; handles from before stay gone.
  void Plug();
  // How often it has come back onto the bus since it was added (plugged in
  // again, moved, restarted): each time a host met it afresh.
  int Returns() const;
  // For a handler: the Returns() at which the host of the request being
  // answered met the device (a request in flight as the device was moved
  // came from the host before).
  int RequestReturns() const;

  // --- observation ---
  // Every output report received, standard, short and control alike (while
  // the device keeps them: SetKeepRequests).
  std::vector<std::vector<uint8_t>> Requests() const;
  // Whether the device keeps every request it receives (default); a long
  // run keeps none.
  void SetKeepRequests(bool keep);
  // Whether the device measures the time it spends answering its handles
  // (off by default), and that time so far: what the simulated device, not
  // its host, costs a benchmark.
  void SetOwnTimeMeasured(bool measured);
  double OwnSeconds() const;
  // Every request sent through a handle of the device, taken or not, in
  // order (while the device keeps them: SetKeepRequests).
  std::vector<SimExchange> Exchanges() const;
  // Why the device refused what it refused, in order.
  std::vector<std::string> Refusals() const;
  void ClearRequests();
  int OpenHandles() const;   // handles now open
  int OpensTotal() const;    // handles ever opened
  int RepliesRead() const;   // input reports taken from the interrupt pipe
  long long ElapsedMs() const;  // the device's clock: waits and time-outs it saw

  // The device's answer to one request by its own rules (what a handler can
  // fall back to).
  SimAnswer DefaultAnswer(const std::vector<uint8_t>& request);

 private:
  friend class SimHidBackend;
  friend class SimHidHandle;

  // Calls of the handle; the lock is taken inside.
  int HandleWrite(int generation, const uint8_t* data, size_t length);
  int HandleRead(int generation, uint8_t* data, size_t length, int timeoutMs);
  bool HandleSetOutputReport(int generation, const uint8_t* data, size_t length);
  int HandleGetInputReport(int generation, uint8_t* data, size_t length);
  void HandlePause(int ms);
  void HandleClosed();
  // Hands the time the device's clock moved since the last call to the link
  // clock (none held: nothing); called without the device's lock.
  void PassLinkTime();
  int OpenGeneration();  // -1 while unplugged

  bool GoneLocked(int generation) const;
  // Counts the time of one call of a handle while the device measures it.
  class OwnTime {
   public:
    explicit OwnTime(SimHidDevice& device);
    ~OwnTime();

   private:
    SimHidDevice& m_device;
    long long m_nStart = -1;
  };
  // Moves the clock on by the link time of a report of n bytes.
  void AddLinkTimeLocked(size_t n);
  // Takes the request of exchange nExchange under lock, which it releases
  // while the fault plan and the write filter run (RunHook): false when it
  // is not taken (gone: the device is off the bus).
  bool TakeRequest(std::unique_lock<std::recursive_mutex>& lock, int nExchange, const uint8_t* data, size_t length,
                   std::optional<SimFault>& fault, bool& gone);
  // Runs fn, a call of the test's hooks, with the device's lock (held once,
  // by lock) released and the hooks' own lock held, then takes the
  // device's lock again.
  template <typename Fn>
  auto RunHook(std::unique_lock<std::recursive_mutex>& lock, Fn fn) -> decltype(fn());
  // The device is off the bus, and what it had queued is gone with it.
  void LeaveBusLocked();
  // Numbers a request sent through a handle (kept in the exchanges).
  int BeginExchangeLocked(const uint8_t* data, size_t length);
  // Exchange n as kept (null when it is not kept).
  SimExchange* ExchangeLocked(int nExchange);
  // The host has read the reply to exchange n (its last part).
  void ReplyReadLocked(int nExchange);
  // The clock when the reply to a request with this fault is due.
  static bool IsLate(const std::optional<SimFault>& fault);
  long long DueMsLocked(const std::optional<SimFault>& fault) const;
  // Whether this request goes unanswered and untaken by a device fallen
  // silent (FallSilentAfter); counts it.
  bool SilentLocked();
  // Whether this request meets a failed link (LinkErrorAfter); counts it.
  bool LinkFailsLocked();
  // The answer to a request that passed (or broke, see refusal) the rules.
  SimAnswer AnswerLocked(const std::vector<uint8_t>& request, const std::optional<SimRefusal>& refusal);
  // Records a refusal (and reports it to the running test unless expected).
  void RefuseLocked(const std::string& reason);
  SimAnswer StandardAnswer(const std::vector<uint8_t>& request);
  SimAnswer ControlAnswer(const std::vector<uint8_t>& request);
  size_t ReplySize() const;

  mutable std::recursive_mutex m_mutex;  // handlers may call back into the device
  // Serialises the calls of the hooks (fault plan, write filter), which run
  // without m_mutex; never taken with m_mutex held.
  std::recursive_mutex m_hookMutex;
  uint16_t m_vendorId;
  uint16_t m_productId;
  SimFamily m_family;
  std::vector<std::pair<uint16_t, uint16_t>> m_collections;
  std::string m_path;
  std::string m_place;
  SimDeviceState m_state;

  int m_busyReplies = 0;
  std::deque<SimFault> m_faults;
  struct TargetedFault {
    uint8_t command;
    int param;
    SimFault fault;
  };
  std::deque<TargetedFault> m_targetedFaults;
  int m_disconnectAfter = -1;
  int m_silentAfter = -1;
  int m_linkErrorAfter = -1;
  bool m_bLinkFailed = false;
  bool m_bReadFails = false;  // the next read fails (ReadFails)
  int m_controlChunk = 60;
  int m_controlDelayPolls = 0;
  int m_fetchStallMs = 0;
  bool m_bFetchStallFails = false;
  int m_nStalledFetches = -1;  // fetches still to stall; -1: every one
  int m_linkPacketBytes = 0;
  int m_linkFrameMs = 0;
  std::shared_ptr<SimLinkClock> m_linkClock;
  long long m_passedMs = 0;  // the part of m_elapsedMs handed to the link clock
  platform::HidOpenError m_openError = platform::HidOpenError::None;
  std::map<uint8_t, SimHandler> m_handlers;
  // The hooks, each shared with the call that runs it, which a new one set
  // meanwhile does not end.
  using WriteFilterFn = std::function<bool(const std::vector<uint8_t>&)>;
  std::shared_ptr<WriteFilterFn> m_writeFilter;
  std::function<void(SimHidDevice&)> m_afterReply;
  SimRequestRules m_rules;
  SimRefusalLog m_refusals;

  bool m_present = true;
  int m_generation = 0;  // grows at each Plug: handles of an earlier one are gone
  int m_nRequestGeneration = 0;  // the generation of the handle whose request is being answered
  int m_pendingBusy = 0;
  std::vector<uint8_t> m_busyReply;
  // Replies of another parameter still to come before the reply
  // (SimFaultKind::OtherParameter; -1 without end), and their bytes.
  int m_pendingOther = 0;
  std::vector<uint8_t> m_otherReply;
  // A report waiting for the host: the exchange it answers, and the clock
  // from which it can be read.
  struct PendingReport {
    std::vector<uint8_t> bytes;
    int exchange = -1;
    long long dueMs = 0;
    bool last = true;   // a control reply's last input report
    bool late = false;  // of a late reply (SimFaultKind::LateReply)
  };
  std::deque<PendingReport> m_input;    // interrupt-pipe reports waiting to be read
  std::deque<PendingReport> m_control;  // control input reports waiting to be fetched
  // The last settings request taken (its bytes 2 to the end), until a
  // commit repeats it.
  std::optional<std::vector<uint8_t>> m_lastSet;
  std::vector<std::vector<uint8_t>> m_requests;
  std::vector<SimExchange> m_exchanges;
  int m_nExchanges = 0;
  std::shared_ptr<SimFaultPlan> m_faultPlan;
  bool m_bKeepRequests = true;
  std::atomic<bool> m_bOwnTimeMeasured{false};
  std::atomic<long long> m_nOwnNanoseconds{0};
  int m_openHandles = 0;
  int m_opensTotal = 0;
  int m_repliesRead = 0;
  long long m_elapsedMs = 0;
};

// The HID layer of a test: the devices added, in the order added, plus
// interfaces of other vendors.
class SimHidBackend final : public platform::IHidBackend {
 public:
  // Adds a device of the given family (default: the model's own family).
  std::shared_ptr<SimHidDevice> Add(uint16_t productId);
  std::shared_ptr<SimHidDevice> Add(uint16_t productId, SimFamily family);
  void Add(const std::shared_ptr<SimHidDevice>& device);
  // An interface of another vendor (a plain Standard device).
  std::shared_ptr<SimHidDevice> AddForeign(uint16_t vendorId, uint16_t productId,
                                           uint16_t usagePage = 0xFF00, uint16_t usage = 1);
  void Remove(const std::shared_ptr<SimHidDevice>& device);
  // The user plugs the device in at another place (the next free port, or
  // place): it is listed anew, after every other device, under a new node
  // path, as a device plugged in is; its handles from before are gone.
  void Move(const std::shared_ptr<SimHidDevice>& device, std::string place = {});
  // The user plugs in elsewhere a unit of several interfaces, at the next
  // free port: interfaces of one USB device (one place) stay in one, and
  // those behind the unit's own hub ("1-3.1", "1-3.2") keep their ports of
  // it ("1-7.1", "1-7.2"); each listed anew, after every other device.
  void MoveUnit(const std::vector<std::shared_ptr<SimHidDevice>>& interfaces);
  // A port of its own for a device plugged in ("1-7"), the next free one.
  std::string TakePort();

  std::vector<platform::HidInterfaceInfo> Enumerate() override;
  platform::HidOpenResult Open(const std::string& path) override;

 private:
  // The devices added, copied under the list's lock.
  std::vector<std::shared_ptr<SimHidDevice>> Devices();

  std::mutex m_mutex;
  std::vector<std::shared_ptr<SimHidDevice>> m_devices;
  int m_nextPath = 0;
  int m_nextPort = 1;
};

// The USB presence layer of a test: plain entries, and devices linked to a
// simulated HID device, present while it is plugged in (with its current
// product id). It tells the places of the BlueCore devices that have one
// (SimBlueCoreDevice::SetPlace), no other.
class SimUsbPresence final : public platform::IUsbPresence {
 public:
  void Add(uint16_t vendorId, uint16_t productId);
  void AddLinked(const std::shared_ptr<SimHidDevice>& device);
  void AddLinked(const std::shared_ptr<SimBlueCoreDevice>& device);
  // Removes the first plain entry with these ids.
  void Remove(uint16_t vendorId, uint16_t productId);
  // ListDevices fails while set.
  void SetUnavailable(bool unavailable);

  bool ListDevices(std::vector<platform::UsbDeviceIds>& devices) override;

 private:
  struct Entry {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::weak_ptr<SimHidDevice> linked;
    std::weak_ptr<SimBlueCoreDevice> linkedBlueCore;
    bool isLinked = false;
  };
  std::mutex m_mutex;
  std::vector<Entry> m_entries;
  bool m_unavailable = false;
};

// A HID layer and a USB layer that agree.
class SimBus {
 public:
  // A device with the maker's vendor id, enumerated on HID and listed on USB.
  // Each carries an address of its own: the n-th a bus adds (from 0) has
  // SimDeviceState's with n added to its last byte.
  std::shared_ptr<SimHidDevice> AddHidDevice(uint16_t productId);
  std::shared_ptr<SimHidDevice> AddHidDevice(uint16_t productId, SimFamily family);
  // A device seen on USB only, with nothing behind it.
  void AddUsbDevice(uint16_t productId);
  // A BlueCore device with the maker's vendor id: listed by the DFU engine
  // and on USB while it is plugged in (with its current ids). Each carries
  // an address of its own (SimUnitAddress, in the order added).
  std::shared_ptr<SimBlueCoreDevice> AddBlueCoreDevice(uint16_t productId);

  SimHidBackend& Hid() { return m_hid; }
  SimUsbPresence& Usb() { return m_usb; }
  SimDfuEngine& Dfu() { return m_dfu; }
  SimRemovableDrives& Drives() { return m_drives; }
  SimFileReads& Files() { return m_files; }
  // Layers with this bus's HID, USB, DFU engine, removable-drives and file
  // layers set, the rest empty.
  platform::Layers Layers();

 private:
  SimHidBackend m_hid;
  SimUsbPresence m_usb;
  SimDfuEngine m_dfu;
  SimRemovableDrives m_drives;
  SimFileReads m_files;
  int m_nHidDevices = 0;
  int m_nBlueCoreDevices = 0;
};

}  // namespace sim
