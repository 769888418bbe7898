/*
 * Simulates HID units in memory, so host code can open an interface, send requests and read
 * replies without hardware. A handle passes each call to its device. There a request is checked
 * against the family's rules, may meet an injected fault or the write filter, is answered by a
 * handler or from the stored state, and has its reply queued for a later read. Time is a counter
 * that reads, pauses and link traffic move forward, so timeouts cost no real waiting. A generation
 * number ties a handle to one stay on the bus. The backend, the USB presence list and the bus make
 * the devices visible to the host's layers.
 */
#include "support/sim/SimHid.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "support/sim/SimCallWatch.h"
#include "support/sim/SimModelParams.h"
#include "transport/UsbVendor.h"

namespace sim {
namespace {

// A report ID, a count byte and up to 60 data bytes; SetControlChunkSize clamps to that same 60.
constexpr size_t kControlReportSize = 62;
// Limits in 16-bit words for a settings request. StandardAnswer refuses a request with more words
// before it changes any state.
constexpr size_t kSpeedDialWords = 20;
constexpr size_t kFmWords = 15;
constexpr size_t kFeatureWords = 2;

// The words of a request read low byte first (as a commit carries them).
std::vector<uint16_t> CommitWords(const std::vector<uint8_t>& request) {
  std::vector<uint16_t> words;
  if (request.size() < 4) return words;
  // Ends at the stated count or at the end of the buffer, whichever comes first, and drops a word
  // of which only half is there. With 8 bytes and a count of 3, words are read at bytes 4 and 6,
  // and the third is left out. Bytes 34 12 give 0x1234.
  for (size_t k = 0; k < request[3] && 4 + 2 * k + 1 < request.size(); ++k) {
    words.push_back(uint16_t(request[4 + 2 * k] | (request[5 + 2 * k] << 8)));
  }
  return words;
}

std::vector<uint16_t> TextWords(const std::string& text, size_t maxChars) {
  std::vector<uint16_t> words;
  // The cast to uint8_t keeps a byte above 0x7F from being sign-extended: 0xC3 becomes the word
  // 0x00C3, not 0xFFC3.
  for (size_t i = 0; i < text.size() && i < maxChars; ++i) words.push_back(uint8_t(text[i]));
  return words;
}

// The words of a name reply: a first word the reader skips, then one byte of
// UTF-8 text per word.
std::vector<uint16_t> NameWords(const std::string& name) {
  // The first word carries the length in bytes, so "AB" gives 2, 0x41, 0x42.
  std::vector<uint16_t> words{uint16_t(name.size())};
  for (uint16_t w : TextWords(name, name.size())) words.push_back(w);
  return words;
}

// A speed-dial number: one character per word, a zero word ending a number
// shorter than 20 characters.
std::vector<uint16_t> SpeedDialWords(const std::string& number) {
  std::vector<uint16_t> words = TextWords(number, 20);
  // A number of 20 or more characters fills the field and gets no ending zero, so a reader has to
  // stop at 20 words by itself.
  if (words.size() < 20) words.push_back(0);
  return words;
}

std::string TextFromWords(const std::vector<uint16_t>& words, size_t maxChars) {
  std::string text;
  for (size_t i = 0; i < words.size() && i < maxChars; ++i) {
    // Just the low byte counts as the character, so a word such as 0x4100 ends the text as a zero
    // word does.
    const char c = char(words[i] & 0xFF);
    if (c == '\0') break;
    text += c;
  }
  return text;
}

// Stops at the first zero byte or after maxChars. The caller must supply maxChars readable bytes
// unless a zero comes sooner.
std::string TextFromBytes(const uint8_t* p, size_t maxChars) {
  std::string text;
  for (size_t i = 0; i < maxChars && p[i] != 0; ++i) text += char(p[i]);
  return text;
}

// The big-endian words of a standard request: count in byte 3, from byte 4.
std::vector<uint16_t> RequestWords(const std::vector<uint8_t>& request) {
  std::vector<uint16_t> words;
  if (request.size() < 4) return words;
  for (size_t k = 0; k < request[3] && 4 + 2 * k + 1 < request.size(); ++k) {
    // High byte first, the reverse of CommitWords: bytes 12 34 give 0x1234. The bounds are the
    // same in both, so a commit and its settings request can be compared word for word.
    words.push_back(uint16_t((request[4 + 2 * k] << 8) | request[5 + 2 * k]));
  }
  return words;
}

bool IsControlModel(uint16_t productId) {
  switch (productId) {
    case 0x6800: case 0x6801: case 0x6802: case 0x6803: case 0x6804: case 0x6805:
    case 0x6810: case 0x6811: case 0x6812: case 0x6815:
    case 0x3220:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The family decides the request layout, the rules and the reply size. A product ID in none of the
// lists is treated as Standard, so a new model of another family has to be entered here or added
// with an explicit family.
SimFamily FamilyOfModel(uint16_t productId) {
  switch (productId) {
    case 0x3340: case 0x3341:
      return SimFamily::FeatureWord;
    case 0x3310: case 0x3320: case 0x3330:
      return SimFamily::ConfigWord;
    case 0x6511: case 0x6501: case 0x3160:
      return SimFamily::Short;
    default:
      return IsControlModel(productId) ? SimFamily::Control : SimFamily::Standard;
  }
}

// An open simulated interface.
class SimHidHandle final : public platform::IHidDevice {
 public:
  // The generation is the one the device had at opening. Once the device has been unplugged and
  // plugged in again its own number is higher, and calls through this handle report it as gone.
  SimHidHandle(std::shared_ptr<SimHidDevice> device, int generation)
      : m_device(std::move(device)), m_generation(generation) {}
  // Balances the count OpenGeneration raised. The shared pointer keeps the device alive until
  // then, even if the backend has already removed it.
  ~SimHidHandle() override { m_device->HandleClosed(); }

  int Write(const uint8_t* data, size_t length) override {
    NoteUnitCall([&] { return Named("a report written (" + ReportHead(data, length) + ")"); });
    return Call([&] { return m_device->HandleWrite(m_generation, data, length); });
  }
  int Read(uint8_t* data, size_t length, int timeoutMs) override {
    NoteUnitCall([&] { return Named("a report read"); });
    return Call([&] { return m_device->HandleRead(m_generation, data, length, timeoutMs); });
  }
  bool SetOutputReport(const uint8_t* data, size_t length) override {
    NoteUnitCall([&] { return Named("a control report sent (" + ReportHead(data, length) + ")"); });
    return Call([&] { return m_device->HandleSetOutputReport(m_generation, data, length); });
  }
  int GetInputReport(uint8_t* data, size_t length) override {
    NoteUnitCall([&] { return Named("a control report fetched"); });
    return Call([&] { return m_device->HandleGetInputReport(m_generation, data, length); });
  }
  void Pause(int ms) override {
    NoteUnitCall([&] { return Named("a pause of " + std::to_string(ms) + " ms between two polls"); });
    // Goes past Call, so a pause is not counted as the device's own time; the simulated clock
    // moves, and the shared link clock is told afterwards.
    m_device->HandlePause(ms);
    m_device->PassLinkTime();
  }
  long long ClockMs() override { return m_device->ElapsedMs(); }
  std::string Path() const override { return m_device->Path(); }

 private:
  // One call of the device, its own time measured; then the link time it
  // took passes (outside the measured time and the device's lock).
  template <typename Fn>
  auto Call(Fn fn) -> decltype(fn()) {
    // The inner lambda exists for its scope: OwnTime is destroyed when it returns, so the
    // measurement has stopped before PassLinkTime runs.
    auto result = [&] {
      SimHidDevice::OwnTime time(*m_device);
      return fn();
    }();
    m_device->PassLinkTime();
    return result;
  }

  // A call of this interface as the thread watch names it.
  std::string Named(const std::string& what) const {
    // Four hex digits and the ending zero fit, since a product ID has 16 bits.
    char id[8];
    std::snprintf(id, sizeof id, "%04X", unsigned(m_device->ProductId()));
    return "HID " + what + " on the interface of 0x" + id + " at " + m_device->Path();
  }

  std::shared_ptr<SimHidDevice> m_device;
  int m_generation;
};

// --- SimHidDevice ---

SimHidDevice::SimHidDevice(uint16_t productId, SimFamily family)
    : m_vendorId(GetMakerUsbVendorId()),
      m_productId(productId),
      m_family(family),
      m_collections{{0xFF00, 1}},
      m_rules(SimRequestRules::ForFamily(family)) {
  // What a unit of the model keeps beyond its family's own, on its first
  // interface.
  m_state.params = ModelParameters(productId);
  if (const std::vector<uint8_t> empty = ParametersTakenEmpty(productId); !empty.empty()) {
    // The list is captured by copy because it goes out of scope with the if statement, while the
    // rule lives on in m_rules.
    m_rules.SetRule(HIDCMD_SET_PARAM, [empty](const std::vector<uint8_t>& request) -> std::optional<std::string> {
      // Returning nullopt means this rule has no objection. A count of zero is refused with the
      // text below unless the parameter, byte 2, is in the list.
      if (request[3] != 0 || std::find(empty.begin(), empty.end(), request[2]) != empty.end()) return std::nullopt;
      return "no words to set";
    });
  }
}

uint16_t SimHidDevice::VendorId() const {
  // m_mutex is recursive. Handlers and after-reply actions run while it is held and receive the
  // device, so they can call locking methods like this one on the same thread.
  std::lock_guard lock(m_mutex);
  return m_vendorId;
}

void SimHidDevice::SetVendorId(uint16_t vendorId) {
  std::lock_guard lock(m_mutex);
  m_vendorId = vendorId;
}

uint16_t SimHidDevice::ProductId() const {
  std::lock_guard lock(m_mutex);
  return m_productId;
}

// Changes the reported ID and which control parameters count as kept. The family, the rules and
// the stored parameters remain those chosen at construction.
void SimHidDevice::SetProductId(uint16_t productId) {
  std::lock_guard lock(m_mutex);
  m_productId = productId;
}

// Enumerate lists one interface entry per pair, all with the same path; an empty list makes the
// device invisible there although it is present.
void SimHidDevice::SetCollections(std::vector<std::pair<uint16_t, uint16_t>> collections) {
  std::lock_guard lock(m_mutex);
  m_collections = std::move(collections);
}

// The number of busy reports a reader gets before the reply. It is copied when a reply is queued,
// so it affects later requests. A negative number never runs out: reads then return busy without
// end.
void SimHidDevice::SetBusyReplies(int n) {
  std::lock_guard lock(m_mutex);
  m_busyReplies = n;
}

// Queued faults are used in order, one per request that reaches TakeRequest, and only when no
// targeted fault matches that request.
void SimHidDevice::InjectFault(SimFault fault) {
  std::lock_guard lock(m_mutex);
  m_faults.push_back(fault);
}

// A negative param matches any parameter of the command. The entry is removed when it strikes, so
// one call gives one fault.
void SimHidDevice::InjectFaultOn(uint8_t command, int param, SimFault fault) {
  std::lock_guard lock(m_mutex);
  m_targetedFaults.push_back({command, param, fault});
}

void SimHidDevice::SetFaultPlan(SimFaultPlan plan) {
  std::lock_guard lock(m_mutex);
  // Held by shared pointer so that TakeRequest can keep its own reference while it runs the plan
  // without the lock; replacing the plan here then does not destroy the one running.
  m_faultPlan = plan ? std::make_shared<SimFaultPlan>(std::move(plan)) : nullptr;
}

// Counts requests the device takes. With n = 2 two requests go through and the third finds the
// count at 0 and makes the device leave the bus. Zero strikes at the next request, and a negative
// number turns it off.
void SimHidDevice::DisconnectAfter(int n) {
  std::lock_guard lock(m_mutex);
  m_disconnectAfter = n;
}

// With n = 1 the first request is answered, and from the second on requests are accepted without a
// reply. The count then stays at 0, so the silence lasts until this is called again.
void SimHidDevice::FallSilentAfter(int n) {
  std::lock_guard lock(m_mutex);
  m_silentAfter = n;
}

void SimHidDevice::LinkErrorAfter(int n) {
  std::lock_guard lock(m_mutex);
  m_linkErrorAfter = n;
  // The failed state is sticky and replugging does not clear it; calling this again does, with a
  // negative number for a link that stays up.
  m_bLinkFailed = false;
}

// Called once per write, which is what counts the writes down. Reads test m_bLinkFailed directly,
// so they fail with the link but never use up the count.
bool SimHidDevice::LinkFailsLocked() {
  if (m_linkErrorAfter == 0) m_bLinkFailed = true;
  if (m_linkErrorAfter > 0) --m_linkErrorAfter;
  return m_bLinkFailed;
}

// The caller must hold the lock and call this once per taken request, because the call itself does
// the counting.
bool SimHidDevice::SilentLocked() {
  if (m_silentAfter == 0) return true;
  if (m_silentAfter > 0) --m_silentAfter;
  return false;
}

void SimHidDevice::SetControlChunkSize(int bytes) {
  std::lock_guard lock(m_mutex);
  // The lower bound matters as much as the upper: a chunk of 0 would keep the splitting loop in
  // HandleSetOutputReport from ever advancing.
  m_controlChunk = std::clamp(bytes, 1, 60);
}

void SimHidDevice::SetControlDelayPolls(int polls) {
  std::lock_guard lock(m_mutex);
  // The number of reports without data queued ahead of each control reply, which a host has to
  // poll past.
  m_controlDelayPolls = std::max(polls, 0);
}

// Makes the next nFetches control fetches take ms of simulated time each; a negative count stalls
// them without end. Failing is tied to a stall longer than 0, so bFails with ms = 0 has no effect.
void SimHidDevice::SetFetchStall(int ms, bool bFails, int nFetches) {
  std::lock_guard lock(m_mutex);
  m_fetchStallMs = std::max(ms, 0);
  m_bFetchStallFails = bFails && ms > 0;
  m_nStalledFetches = nFetches;
}

void SimHidDevice::SetOpenError(platform::HidOpenError error) {
  std::lock_guard lock(m_mutex);
  m_openError = error;
}

void SimHidDevice::SetHandler(uint8_t command, SimHandler handler) {
  std::lock_guard lock(m_mutex);
  // Takes the place of DefaultAnswer for this command. It is called with the device's lock held,
  // so it must not wait for another thread that needs this device.
  m_handlers[command] = std::move(handler);
}

bool SimHidDevice::IsPresent() const {
  std::lock_guard lock(m_mutex);
  return m_present;
}

// Goes up once for each Plug that brings an absent device back.
int SimHidDevice::Returns() const {
  std::lock_guard lock(m_mutex);
  return m_generation;
}

// The generation of the handle whose request was last answered. It is set before the handler runs,
// so a handler can read it for the request in hand.
int SimHidDevice::RequestReturns() const {
  std::lock_guard lock(m_mutex);
  return m_nRequestGeneration;
}

void SimHidDevice::SetLinkModel(int packetBytes, int frameMs) {
  std::lock_guard lock(m_mutex);
  m_linkPacketBytes = std::max(packetBytes, 0);
  // With a frame time of 0 the reports cost no simulated time, whatever their size.
  m_linkFrameMs = std::max(frameMs, 0);
}

void SimHidDevice::SetLinkClock(std::shared_ptr<SimLinkClock> clock) {
  std::lock_guard lock(m_mutex);
  m_linkClock = std::move(clock);
  // Time that went by before the clock was attached is marked as passed, so the new clock is not
  // charged for it.
  m_passedMs = m_elapsedMs;
}

void SimHidDevice::AddLinkTimeLocked(size_t n) { m_elapsedMs += LinkPackets(n, m_linkPacketBytes) * m_linkFrameMs; }

// Hands the shared clock the time gained since the last call. With 30 ms elapsed and 20 already
// passed on, it gets 10. The difference is taken and marked under the lock, so two threads cannot
// report the same milliseconds; the clock is then called without the lock, so a clock that blocks
// does not hold up the device.
void SimHidDevice::PassLinkTime() {
  std::shared_ptr<SimLinkClock> clock;
  long long ms = 0;
  {
    std::lock_guard lock(m_mutex);
    if (!m_linkClock) return;
    clock = m_linkClock;
    ms = m_elapsedMs - m_passedMs;
    m_passedMs = m_elapsedMs;
  }
  if (ms > 0) clock->Pass(ms);
}

void SimHidDevice::SetRefusalsExpected(bool expected) {
  std::lock_guard lock(m_mutex);
  m_refusals.SetExpected(expected);
}

std::vector<std::string> SimHidDevice::Refusals() const {
  std::lock_guard lock(m_mutex);
  return m_refusals.Entries();
}

// Needs the lock held, as it reads the product ID and writes the refusal record.
void SimHidDevice::RefuseLocked(const std::string& reason) {
  char device[24];
  std::snprintf(device, sizeof device, "HID device %04X", unsigned(m_productId));
  m_refusals.Record(device, reason);
}

void SimHidDevice::SetWriteFilter(std::function<bool(const std::vector<uint8_t>& request)> filter) {
  std::lock_guard lock(m_mutex);
  // Shared for the same reason as the fault plan: the filter runs without the lock and may be
  // replaced meanwhile. An empty function removes it.
  m_writeFilter = filter ? std::make_shared<WriteFilterFn>(std::move(filter)) : nullptr;
}

std::function<bool(const std::vector<uint8_t>& request)> SimHidDevice::WriteFilter() const {
  std::lock_guard lock(m_mutex);
  return m_writeFilter ? *m_writeFilter : WriteFilterFn();
}

// One action, used once. It runs under the device's lock after the next real reply has been read;
// busy reports and other-parameter replies do not set it off. A second call before then replaces
// the first.
void SimHidDevice::AfterNextReply(std::function<void(SimHidDevice& device)> action) {
  std::lock_guard lock(m_mutex);
  m_afterReply = std::move(action);
}

void SimHidDevice::Unplug() {
  std::lock_guard lock(m_mutex);
  LeaveBusLocked();
  // What it would have done after a reply is lost with it.
  m_afterReply = nullptr;
  m_bReadFails = false;
}

// Also used when a request makes the device leave by itself. In that case, unlike in Unplug,
// m_afterReply and a pending read failure are kept. The generation does not change here: open
// handles see the device as gone through m_present.
void SimHidDevice::LeaveBusLocked() {
  m_present = false;
  m_pendingBusy = 0;
  m_pendingOther = 0;
  // What the device would have sent is lost with it.
  m_input.clear();
  m_control.clear();
}

void SimHidDevice::Plug() {
  std::lock_guard lock(m_mutex);
  // Plugging in a present device changes nothing, so its open handles stay valid.
  if (m_present) return;
  m_present = true;
  // Makes handles from the earlier stay report the device as gone, even though it is present
  // again.
  ++m_generation;
  // A countdown set while the device was unplugged is lost here, so DisconnectAfter has to be
  // called after Plug.
  m_disconnectAfter = -1;
}

std::vector<std::vector<uint8_t>> SimHidDevice::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

void SimHidDevice::SetKeepRequests(bool keep) {
  std::lock_guard lock(m_mutex);
  m_bKeepRequests = keep;
  // Dropping the records leaves m_nExchanges alone, so numbering goes on as if they were still
  // there.
  if (!keep) {
    m_requests.clear();
    m_exchanges.clear();
  }
}

std::vector<SimExchange> SimHidDevice::Exchanges() const {
  std::lock_guard lock(m_mutex);
  return m_exchanges;
}

// Returns the number of the new exchange. It is counted even when no records are kept and even if
// the write then fails, so a fault plan sees a steady sequence.
int SimHidDevice::BeginExchangeLocked(const uint8_t* data, size_t length) {
  if (m_bKeepRequests) m_exchanges.push_back({std::vector<uint8_t>(data, data + length)});
  return m_nExchanges++;
}

SimExchange* SimHidDevice::ExchangeLocked(int nExchange) {
  // The records kept are the most recent ones, so the index follows from the totals: after 10
  // exchanges with 4 kept, the first kept is number 6 and number 7 is at index 1. A number from
  // before gives null. The pointer holds only until the records next grow or are cleared.
  const size_t first = size_t(m_nExchanges) - m_exchanges.size();
  if (nExchange < 0 || size_t(nExchange) < first || size_t(nExchange) >= size_t(m_nExchanges)) return nullptr;
  return &m_exchanges[size_t(nExchange) - first];
}

void SimHidDevice::ReplyReadLocked(int nExchange) {
  // Only the reply read before the host moved on answers its request.
  if (nExchange != m_nExchanges - 1) return;
  if (SimExchange* exchange = ExchangeLocked(nExchange)) exchange->answered = true;
}

bool SimHidDevice::IsLate(const std::optional<SimFault>& fault) {
  return fault && fault->kind == SimFaultKind::LateReply;
}

// The simulated time from which a reply can be read. At 100 ms a late fault of 250 gives 350;
// without one, or with a negative value, it is due at once.
long long SimHidDevice::DueMsLocked(const std::optional<SimFault>& fault) const {
  return m_elapsedMs + (IsLate(fault) ? std::max(fault->value, 0) : 0);
}

void SimHidDevice::SetOwnTimeMeasured(bool measured) { m_bOwnTimeMeasured = measured; }

double SimHidDevice::OwnSeconds() const { return double(m_nOwnNanoseconds.load()) * 1e-9; }

namespace {

long long SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SimHidDevice::OwnTime::OwnTime(SimHidDevice& device) : m_device(device) {
  // Whether to measure is decided here once. If not, m_nStart keeps its initial value and the
  // destructor goes by its sign, so switching the setting during a call cannot add half a
  // measurement.
  if (device.m_bOwnTimeMeasured.load(std::memory_order_relaxed)) m_nStart = SteadyNanoseconds();
}

SimHidDevice::OwnTime::~OwnTime() {
  if (m_nStart >= 0) m_device.m_nOwnNanoseconds += SteadyNanoseconds() - m_nStart;
}

void SimHidDevice::ClearRequests() {
  std::lock_guard lock(m_mutex);
  // Exchange numbers go on counting, so a reply still queued for a cleared exchange finds no
  // record instead of marking a newer one.
  m_requests.clear();
  m_exchanges.clear();
}

int SimHidDevice::OpenHandles() const {
  std::lock_guard lock(m_mutex);
  return m_openHandles;
}

int SimHidDevice::OpensTotal() const {
  std::lock_guard lock(m_mutex);
  return m_opensTotal;
}

int SimHidDevice::RepliesRead() const {
  std::lock_guard lock(m_mutex);
  return m_repliesRead;
}

long long SimHidDevice::ElapsedMs() const {
  std::lock_guard lock(m_mutex);
  return m_elapsedMs;
}

size_t SimHidDevice::ReplySize() const {
  return m_family == SimFamily::Short ? CHidShortReport::kSize : CHidReply::kSize;
}

// A handle is good only while the device is present and still in the stay on the bus in which the
// handle was opened.
bool SimHidDevice::GoneLocked(int generation) const {
  return !m_present || generation != m_generation;
}

// Checks presence and counts the opening in one locked step. Returns -1 for an absent device, and
// then nothing is counted; otherwise the handle made from the result must later call HandleClosed.
int SimHidDevice::OpenGeneration() {
  std::lock_guard lock(m_mutex);
  if (!m_present) return -1;
  ++m_openHandles;
  ++m_opensTotal;
  return m_generation;
}

void SimHidDevice::HandleClosed() {
  std::lock_guard lock(m_mutex);
  --m_openHandles;
}

void SimHidDevice::HandlePause(int ms) {
  std::lock_guard lock(m_mutex);
  if (ms > 0) m_elapsedMs += ms;
}

// Calls a test's function with the device's lock released, so it may take its time or wait for
// threads that use this device. The lock must be held exactly once by the caller: with a recursive
// mutex one unlock would otherwise not free it. Callers must expect the device's state to have
// changed on return.
template <typename Fn>
auto SimHidDevice::RunHook(std::unique_lock<std::recursive_mutex>& lock, Fn fn) -> decltype(fn()) {
  struct Retake {
    std::unique_lock<std::recursive_mutex>& lock;
    ~Retake() { lock.lock(); }
  };
  lock.unlock();
  // Declared before hookLock so that it is destroyed after it: the hook mutex is freed first, and
  // only then is the device's lock taken again. The other order could deadlock with a thread
  // waiting for the hook mutex. It also restores the lock if the function throws.
  const Retake retake{lock};
  std::lock_guard hookLock(m_hookMutex);
  return fn();
}

// Decides whether the device takes a request. False means the write fails, with gone telling a
// vanished device from a plain I/O error. A fault that concerns the reply is handed back in fault
// for the caller to apply, with true as the result.
bool SimHidDevice::TakeRequest(std::unique_lock<std::recursive_mutex>& lock, int nExchange, const uint8_t* data,
                               size_t length, std::optional<SimFault>& fault, bool& gone) {
  gone = false;
  fault.reset();
  // Comes before the faults are looked at, so a queued fault is not used up by a request that
  // finds the device leaving.
  if (m_disconnectAfter == 0) {
    m_disconnectAfter = -1;
    LeaveBusLocked();
    gone = true;
    return false;
  }
  // A control request has one more byte ahead of its command than an interrupt request.
  const size_t commandAt = m_family == SimFamily::Control ? 2 : 1;
  // -1 stands for a byte that is not there. No command equals it, so a request too short for a
  // command sets off no targeted fault.
  const int command = length > commandAt ? data[commandAt] : -1;
  const int param = length > commandAt + 1 ? data[commandAt + 1] : -1;
  auto targeted = std::find_if(m_targetedFaults.begin(), m_targetedFaults.end(), [&](const TargetedFault& t) {
    return t.command == command && (t.param < 0 || t.param == param);
  });
  // One source at most supplies the fault: a targeted one first, then the queue, then the plan.
  // The sources passed over are not used up.
  if (targeted != m_targetedFaults.end()) {
    fault = targeted->fault;
    m_targetedFaults.erase(targeted);
  } else if (!m_faults.empty()) {
    fault = m_faults.front();
    m_faults.pop_front();
  } else if (m_faultPlan) {
    // This local reference keeps the plan alive while RunHook has released the lock and
    // SetFaultPlan may replace the member.
    const std::shared_ptr<SimFaultPlan> plan = m_faultPlan;
    fault = RunHook(lock, [&] { return (*plan)(nExchange, std::vector<uint8_t>(data, data + length)); });
  }
  // A failed write leaves early: it is not recorded as a request, does not count towards
  // DisconnectAfter, and its exchange stays marked as not taken.
  if (fault && fault->kind == SimFaultKind::WriteFails) return false;
  if (fault && fault->kind == SimFaultKind::Gone) {
    LeaveBusLocked();
    gone = true;
    return false;
  }
  if (fault && fault->kind == SimFaultKind::LinkError) {
    // Puts the link into the same lasting failure that LinkErrorAfter leads to, so later reads and
    // writes fail too.
    m_linkErrorAfter = 0;
    m_bLinkFailed = true;
    return false;
  }
  if (m_writeFilter) {
    const std::shared_ptr<WriteFilterFn> filter = m_writeFilter;
    if (!RunHook(lock, [&] { return (*filter)(std::vector<uint8_t>(data, data + length)); })) return false;
  }
  if (m_disconnectAfter > 0) --m_disconnectAfter;
  if (m_bKeepRequests) m_requests.emplace_back(data, data + length);
  // Looked up by number and only now, because the hooks above ran without the lock and the records
  // may have moved or been cleared since the exchange began.
  if (SimExchange* exchange = ExchangeLocked(nExchange)) exchange->taken = true;
  // A control device turns to the new request and drops a late reply the
  // host has given up on. An interrupt report once sent stays in the
  // driver's queue until it is read, late or not.
  const auto late = [](const PendingReport& report) { return report.late; };
  std::erase_if(m_control, late);
  return true;
}

// Takes an interrupt request and queues its reply for HandleRead. A return of length means the
// device accepted the bytes, not that a reply will come: silence, a read fault and a missing reply
// all look like success here.
int SimHidDevice::HandleWrite(int generation, const uint8_t* data, size_t length) {
  std::unique_lock lock(m_mutex);
  const int exchange = BeginExchangeLocked(data, length);
  if (GoneLocked(generation)) return platform::kHidGone;
  if (LinkFailsLocked()) return platform::kHidIoError;
  const std::vector<uint8_t> request(data, data + length);
  std::optional<SimRefusal> refusal = m_rules.Check(request);
  if (m_family == SimFamily::Control) {
    // Its requests go over the control pipe: a report on the interrupt pipe
    // is taken and never answered.
    refusal = SimRefusal{SimRefusalKind::kSilent,
                         DescribeRequest(request, 1) + ": an interrupt report to a control device"};
  } else if (refusal && refusal->kind == SimRefusalKind::kWriteFails) {
    RefuseLocked(refusal->reason);
    return platform::kHidIoError;
  }
  std::optional<SimFault> fault;
  bool gone = false;
  if (!TakeRequest(lock, exchange, data, length, fault, gone)) {
    return gone ? platform::kHidGone : platform::kHidIoError;
  }
  // Charged after the request is taken, so a write that fails costs no link time.
  AddLinkTimeLocked(length);
  if (SilentLocked()) {
    // The earlier request's busy and other-parameter reports stop, but real replies already queued
    // can still be read.
    m_pendingBusy = 0;
    m_pendingOther = 0;
    return int(length);
  }

  // Set before the answer is made, so that RequestReturns is right inside a handler.
  m_nRequestGeneration = generation;
  SimAnswer answer = AnswerLocked(request, refusal);
  m_pendingBusy = 0;
  m_pendingOther = 0;
  if (fault && fault->kind == SimFaultKind::ReadFails) {
    // The request has already been carried out and may have changed the state; what fails is the
    // next read, once.
    m_bReadFails = true;
    return int(length);
  }
  if (!answer.reply || (fault && fault->kind == SimFaultKind::NoReply)) return int(length);

  // Bytes after the answer keep the fill value, so a host that reads past the data it was given
  // sees something other than zeros.
  std::vector<uint8_t> reply(ReplySize(), kSimReplyFill);
  reply[0] = HID_REPORT_ID_REQUEST;
  reply[1] = request.size() > 1 ? request[1] : 0;
  reply[2] = answer.status;
  // A body too long for the report is cut. A body of 8 bytes ends at 11, after the report ID, the
  // command and the status.
  const size_t bodyEnd = 3 + std::min(answer.body.size(), reply.size() - 3);
  std::copy(answer.body.begin(), answer.body.begin() + long(bodyEnd - 3), reply.begin() + 3);
  if (fault) {
    switch (fault->kind) {
      case SimFaultKind::WrongStatus: reply[2] = uint8_t(fault->value); break;
      case SimFaultKind::CountOverflow:
        // Byte 4 is where a parameter reply has its word count, after the parameter in byte 3. The
        // rest behind the body is zeroed in place of the fill.
        reply[4] = uint8_t(fault->value);
        std::fill(reply.begin() + long(bodyEnd), reply.end(), uint8_t(0));
        break;
      // The value is the total length to keep. It can be 0, which is why the busy reply below
      // checks the size before it copies the command.
      case SimFaultKind::ShortReply: reply.resize(std::min(reply.size(), size_t(std::max(fault->value, 0)))); break;
      default: break;
    }
  }
  m_busyReply.assign(ReplySize(), 0);
  m_busyReply[0] = HID_REPORT_ID_REQUEST;
  m_busyReply[1] = reply.size() > 1 ? reply[1] : 0;
  m_busyReply[2] = HID_STATUS_BUSY;
  // Busy reports are not queued but counted, so one buffer serves for any number of them,
  // including an endless row.
  m_pendingBusy = m_busyReplies;
  if (fault && fault->kind == SimFaultKind::OtherParameter && request[1] == HIDCMD_GET_PARAM) {
    // A good reply of the next parameter, with a value of its own.
    m_otherReply.assign(ReplySize(), kSimReplyFill);
    m_otherReply[0] = HID_REPORT_ID_REQUEST;
    m_otherReply[1] = HIDCMD_GET_PARAM;
    m_otherReply[2] = HID_STATUS_OK;
    m_otherReply[3] = uint8_t(request[2] + 1);
    m_otherReply[4] = 1;
    m_otherReply[5] = uint8_t(kSimOtherParameterWord >> 8);
    m_otherReply[6] = uint8_t(kSimOtherParameterWord & 0xFF);
    // As with the busy count, -1 repeats the wrong reply without end.
    m_pendingOther = fault->value < 0 ? -1 : fault->value;
  }
  // An interrupt reply is a single report, so it is also the last of its exchange.
  m_input.push_back({std::move(reply), exchange, DueMsLocked(fault), true, IsLate(fault)});
  return int(length);
}

// Gives out busy reports first, then other-parameter replies, then the queued reply. With 2 busy
// replies set and 1 other-parameter reply the order is busy, busy, other, busy, busy, reply. The
// timeout is spent on the simulated clock.
int SimHidDevice::HandleRead(int generation, uint8_t* data, size_t length, int timeoutMs) {
  std::lock_guard lock(m_mutex);
  if (GoneLocked(generation)) return platform::kHidGone;
  if (m_bLinkFailed) return platform::kHidIoError;
  if (m_bReadFails) {
    // Cleared at once, so a read fault costs the host one failed read.
    m_bReadFails = false;
    return platform::kHidIoError;
  }
  const std::vector<uint8_t>* report = nullptr;
  std::vector<uint8_t> taken;
  const long long waitMs = std::max(timeoutMs, 0);
  if (m_pendingBusy != 0) {
    if (m_pendingBusy > 0) --m_pendingBusy;
    report = &m_busyReply;
  } else if (m_pendingOther != 0) {
    if (m_pendingOther > 0) --m_pendingOther;
    report = &m_otherReply;
    m_pendingBusy = m_busyReplies;  // the next reply after busy replies again
  } else if (!m_input.empty() && m_input.front().dueMs <= m_elapsedMs + waitMs) {
    // Instead of waiting, the clock jumps to the due time. At 100 ms with a reply due at 350, a
    // timeout of 300 reads it and sets the clock to 350; a timeout of 200 finds nothing and leaves
    // the clock at 300.
    m_elapsedMs = std::max(m_elapsedMs, m_input.front().dueMs);
    taken = std::move(m_input.front().bytes);
    ReplyReadLocked(m_input.front().exchange);
    m_input.pop_front();
    report = &taken;
  } else {
    m_elapsedMs += waitMs;
    return platform::kHidNothing;
  }
  ++m_repliesRead;
  // A smaller buffer gets the front part and the rest is lost, but the link time below is that of
  // the whole report.
  const size_t n = std::min(length, report->size());
  std::memcpy(data, report->data(), n);
  AddLinkTimeLocked(report->size());
  if (report != &m_busyReply && report != &m_otherReply && m_afterReply) {
    // Moved out and cleared before the call, so the action may register the next one with
    // AfterNextReply. The data is already copied, so this read succeeds even if the action unplugs
    // the device.
    auto action = std::move(m_afterReply);
    m_afterReply = nullptr;
    action(*this);
  }
  return int(n);
}

// The control-pipe counterpart of HandleWrite. The reply is cut into reports of 62 bytes that
// HandleGetInputReport then hands out one by one. True means the request was accepted, not that a
// reply follows.
bool SimHidDevice::HandleSetOutputReport(int generation, const uint8_t* data, size_t length) {
  std::unique_lock lock(m_mutex);
  const int exchange = BeginExchangeLocked(data, length);
  if (GoneLocked(generation)) return false;
  if (LinkFailsLocked()) return false;
  const std::vector<uint8_t> request(data, data + length);
  if (m_family != SimFamily::Control) {
    RefuseLocked(DescribeRequest(request, 2) + ": a control report to a device of interrupt reports");
    return false;
  }
  const std::optional<SimRefusal> refusal = m_rules.Check(request);
  if (refusal && refusal->kind == SimRefusalKind::kWriteFails) {
    RefuseLocked(refusal->reason);
    return false;
  }
  std::optional<SimFault> fault;
  bool gone = false;
  if (!TakeRequest(lock, exchange, data, length, fault, gone)) return false;
  AddLinkTimeLocked(length);
  // Accepted without a reply. Reports of an earlier reply stay queued unless they were late, as
  // TakeRequest has dropped those.
  if (SilentLocked()) return true;

  m_nRequestGeneration = generation;
  SimAnswer answer = AnswerLocked(request, refusal);
  if (fault && fault->kind == SimFaultKind::ReadFails) {
    m_bReadFails = true;
    return true;
  }
  if (!answer.reply || (fault && fault->kind == SimFaultKind::NoReply)) return true;

  const uint8_t command = request.size() > 2 ? request[2] : 0;
  const int payload = std::max(HidControlReplyLength(command), 0);
  // The reply is first built as one stream of command echo, status and payload; the reports are
  // cut from it below.
  std::vector<uint8_t> bytes{command, answer.status};
  std::vector<uint8_t> body = answer.body;
  // The payload has the fixed length for its command, so a shorter body is filled with zeros and a
  // longer one is cut.
  body.resize(size_t(payload), 0);
  bytes.insert(bytes.end(), body.begin(), body.end());
  uint8_t reportId = HID_REPORT_ID_CONTROL_INPUT;
  if (fault) {
    switch (fault->kind) {
      case SimFaultKind::WrongEcho: bytes[0] = uint8_t(command ^ 0xFF); break;
      case SimFaultKind::WrongStatus: bytes[1] = uint8_t(fault->value); break;
      case SimFaultKind::ShortReply: bytes.resize(std::min(bytes.size(), size_t(std::max(fault->value, 0)))); break;
      case SimFaultKind::ExtraBytes: bytes.insert(bytes.end(), size_t(std::max(fault->value, 0)), 0xEE); break;
      case SimFaultKind::WrongReportId: reportId = uint8_t(fault->value); break;
      default: break;
    }
  }
  // Parts of an earlier reply may still be queued, so the places of the new reports are worked out
  // from here.
  const size_t before = m_control.size();
  const long long due = DueMsLocked(fault);
  // Empty reports have a count byte of 0 and a due time like the reply's own, so they delay by
  // number of polls and not by time.
  for (int i = 0; i < m_controlDelayPolls; ++i) {
    std::vector<uint8_t> empty(kControlReportSize, 0);
    empty[0] = reportId;
    m_control.push_back({std::move(empty), exchange, due, false, IsLate(fault)});
  }
  // With 10 bytes and a chunk size of 4 the reports carry 4, 4 and 2 bytes. The count in byte 1
  // tells the host how much of the fixed-size report is data.
  for (size_t at = 0; at < bytes.size(); at += size_t(m_controlChunk)) {
    const size_t chunk = std::min(bytes.size() - at, size_t(m_controlChunk));
    std::vector<uint8_t> report(kControlReportSize, 0);
    report[0] = reportId;
    report[1] = uint8_t(chunk);
    std::copy_n(bytes.begin() + long(at), chunk, report.begin() + 2);
    m_control.push_back({std::move(report), exchange, due, false, IsLate(fault)});
  }
  // The exchange counts as answered when the last report is fetched, not the first. If a reply cut
  // to nothing queued no report, an older one must not be marked.
  if (m_control.size() > before) m_control.back().last = true;
  if (fault && fault->kind == SimFaultKind::ChunkCount && !bytes.empty()) {
    // The index skips the empty reports, so the false count lands in the first report with data.
    m_control[before + size_t(m_controlDelayPolls)].bytes[1] = uint8_t(fault->value);
  }
  return true;
}

// Fetches one control report. Unlike HandleRead it never waits: a reply not yet due looks like an
// empty report, and the host has to pause and poll for the clock to reach it.
int SimHidDevice::HandleGetInputReport(int generation, uint8_t* data, size_t length) {
  std::lock_guard lock(m_mutex);
  if (GoneLocked(generation)) return platform::kHidGone;
  if (m_bLinkFailed) return platform::kHidIoError;
  if (m_bReadFails) {
    m_bReadFails = false;
    return platform::kHidIoError;
  }
  if (length == 0) return platform::kHidIoError;
  if (m_nStalledFetches != 0) {
    // A negative count is left as it is and so stalls without end.
    if (m_nStalledFetches > 0) --m_nStalledFetches;
    m_elapsedMs += m_fetchStallMs;
    if (m_bFetchStallFails) return platform::kHidIoError;
  }
  if (m_control.empty() || m_control.front().dueMs > m_elapsedMs) {
    // Nothing to say: a report with no data bytes (made in place, as a
    // device is polled thousands of times for a reply that never comes).
    const size_t n = std::min(length, kControlReportSize);
    // Byte 0 keeps the report ID the caller put there. The check for length 0 above keeps n - 1
    // from wrapping around.
    std::memset(data + 1, 0, n - 1);
    AddLinkTimeLocked(kControlReportSize);
    return int(n);
  }
  const std::vector<uint8_t> report = std::move(m_control.front().bytes);
  // Has to come before pop_front, as it still needs the front entry's exchange number.
  if (m_control.front().last) ReplyReadLocked(m_control.front().exchange);
  m_control.pop_front();
  // The after-reply action waits for the whole queue to be empty, so it does not run between the
  // parts of a reply.
  const bool bReplyComplete = m_control.empty();
  const size_t n = std::min(length, report.size());
  std::memcpy(data, report.data(), n);
  AddLinkTimeLocked(report.size());  // a fetch moves the whole report, with data or without
  if (bReplyComplete && m_afterReply) {
    auto action = std::move(m_afterReply);
    m_afterReply = nullptr;
    action(*this);
  }
  return int(n);
}

// Turns a request into an answer and records any refusal. A request that comes without a refusal
// must be long enough to hold its command byte, which is read here unchecked.
SimAnswer SimHidDevice::AnswerLocked(const std::vector<uint8_t>& request, const std::optional<SimRefusal>& refusal) {
  SimAnswer answer;
  if (refusal) {
    answer = refusal->kind == SimRefusalKind::kSilent ? SimAnswer::Silent() : SimAnswer::Status(kSimStatusRefused);
    answer.refusal = refusal->reason;
  } else {
    auto it = m_handlers.find(request[m_rules.CommandAt()]);
    answer = it != m_handlers.end() ? it->second(*this, request) : DefaultAnswer(request);
    // Handlers and default answers give just the reason, so the request's description is put in
    // front; refusals by the rules come with their full text.
    if (!answer.refusal.empty()) answer.refusal = DescribeRequest(request, m_rules.CommandAt()) + ": " + answer.refusal;
  }
  if (!answer.refusal.empty()) RefuseLocked(answer.refusal);
  return answer;
}

SimAnswer SimHidDevice::DefaultAnswer(const std::vector<uint8_t>& request) {
  // Taken again on the same thread when called from AnswerLocked, which the recursive mutex
  // allows; a call from elsewhere is covered as well.
  std::lock_guard lock(m_mutex);
  return m_family == SimFamily::Control ? ControlAnswer(request) : StandardAnswer(request);
}

SimAnswer SimHidDevice::StandardAnswer(const std::vector<uint8_t>& request) {
  if (request.size() < 4) return SimAnswer::Refused("too short to hold a command");
  const uint8_t command = request[1];
  const uint8_t param = request[2];
  const bool featureFamily = m_family == SimFamily::FeatureWord;
  const bool configFamily = m_family == SimFamily::ConfigWord;
  const bool settingsFamily = featureFamily || configFamily;
  // The two settings families keep the same things under different parameter numbers, so the
  // numbers are picked once and used for reading and writing alike.
  const uint8_t nameParam = featureFamily ? HIDPARAM_NAME : HIDPARAM_NAME2;
  const uint8_t speedDialParam = featureFamily ? HIDPARAM_SPEED_DIAL : HIDPARAM_SPEED_DIAL2;
  const bool speedDial = settingsFamily && param >= speedDialParam && param < speedDialParam + 3;
  // Clamped to the array, so that a test's setting of the word count can neither go negative nor
  // read past the end.
  const size_t configWords = size_t(std::clamp(m_state.configWordCount, 0, int(m_state.config.size())));

  SimAnswer answer;
  switch (command) {
    case HIDCMD_GET_VERSION:
      answer.body.assign(m_state.version.begin(), m_state.version.end());
      return answer;
    case HIDCMD_GET_ADDRESS:
      answer.body.assign(m_state.address.begin(), m_state.address.end());
      return answer;
    case HIDCMD_QUERY_STATE:
      answer.body = {m_state.stateByte};
      return answer;
    case HIDCMD_QUERY_READY:
      answer.body = {m_state.readyByte};
      return answer;
    case HIDCMD_COMMIT_PARAM: {
      // It repeats the settings request just taken, words low byte first.
      const bool bRepeats = m_lastSet && request[2] == (*m_lastSet)[2] && request[3] == (*m_lastSet)[3] &&
                            CommitWords(request) == RequestWords(*m_lastSet);
      // Words are compared after decoding, since the two requests use opposite byte orders: 12 34
      // in the settings request and 34 12 in the commit are both 0x1234.
      if (!bRepeats) return SimAnswer::Refused("a commit that does not repeat the settings request just taken");
      // One settings request allows one commit; a second identical commit is refused.
      m_lastSet.reset();
      return answer;
    }
    case HIDCMD_ENABLE_SECOND_UNIT:
    case 0x30:
      return answer;
    case HIDCMD_PART_DATA_LAST:
      // Without data: the request that precedes an update, taken as it is.
      if (request[2] == 0 && request[3] == 0) return answer;
      return SimAnswer::Refused("a data chunk outside a firmware transfer");
    case HIDCMD_GET_PARAM: {
      std::vector<uint16_t> words;
      if (param == HIDPARAM_HW_REVISION) {
        // The parameters with fields of their own are tried before m_state.params, so an entry
        // there under the same number is not read.
        words = {m_state.hardwareRevision};
      } else if (featureFamily && param == HIDPARAM_FEATURES) {
        words = {m_state.featureWord, m_state.config[1]};
      } else if (configFamily && param == HIDPARAM_CONFIG) {
        words.assign(m_state.config.begin(), m_state.config.begin() + long(configWords));
      } else if (settingsFamily && param == HIDPARAM_FM) {
        words.assign(m_state.fm.begin(), m_state.fm.end());
      } else if (settingsFamily && param == nameParam) {
        words = NameWords(m_state.name);
      } else if (speedDial) {
        words = SpeedDialWords(m_state.speedDial[param - speedDialParam]);
      } else if (auto kept = m_state.params.find(param); kept != m_state.params.end()) {
        words = kept->second;
      } else {
        answer = SimAnswer::Refused("a parameter this device does not keep");
        // Even a refused read names the parameter and gives a count of 0, so the host can tell
        // which request it belongs to.
        answer.body = {param, 0};
        return answer;
      }
      // Byte 3 is the number of words wanted: 0 for all of them.
      const size_t wanted = request[3];
      // For a parameter of 2 words, a request for 3 is refused, one for 1 gets the first word and
      // one for 0 gets both.
      if (wanted > words.size()) {
        answer = SimAnswer::Refused("asks for " + std::to_string(wanted) + " words; the parameter holds " +
                                    std::to_string(words.size()));
        answer.body = {param, 0};
        return answer;
      }
      if (wanted != 0) words.resize(wanted);
      const size_t fit = (ReplySize() - CHidReply::kWordsAt) / 2;
      // Cut to what the report can hold before the count is written, so the count always matches
      // the words that follow.
      words.resize(std::min(words.size(), fit));
      answer.body = {param, uint8_t(words.size())};
      for (uint16_t w : words) {
        answer.body.push_back(uint8_t(w >> 8));
        answer.body.push_back(uint8_t(w & 0xFF));
      }
      return answer;
    }
    case HIDCMD_SET_PARAM: {
      // The capacity is settled and checked before anything is stored, so a refused request leaves
      // the state as it was.
      const std::vector<uint16_t> words = RequestWords(request);
      size_t capacity = 0;
      if (featureFamily && param == HIDPARAM_FEATURES) {
        capacity = kFeatureWords;
      } else if (configFamily && param == HIDPARAM_CONFIG) {
        capacity = m_state.config.size();  // a short block may be written wider
      } else if (settingsFamily && param == HIDPARAM_FM) {
        capacity = kFmWords;
      } else if (speedDial) {
        capacity = kSpeedDialWords;
      } else if (auto kept = m_state.params.find(param); kept != m_state.params.end()) {
        // A stored parameter keeps its number of words: a write may fill it in part but never
        // makes it longer.
        capacity = kept->second.size();
      } else {
        return SimAnswer::Refused("a parameter this device does not keep");
      }
      if (words.size() > capacity) {
        return SimAnswer::Refused(std::to_string(words.size()) + " words; the parameter holds " +
                                  std::to_string(capacity));
      }
      if (featureFamily && param == HIDPARAM_FEATURES) {
        m_state.featureWord = words[0];
        // The second word lives in the config array, from which a read of the features takes it
        // too. A request with one word leaves it unchanged.
        if (words.size() > 1) m_state.config[1] = words[1];
      } else if (configFamily && param == HIDPARAM_CONFIG) {
        std::copy(words.begin(), words.end(), m_state.config.begin());
      } else if (settingsFamily && param == HIDPARAM_FM) {
        // Fewer words than the block holds overwrite its start and leave the rest as it was.
        std::copy(words.begin(), words.end(), m_state.fm.begin());
      } else if (speedDial) {
        m_state.speedDial[param - speedDialParam] = TextFromWords(words, kSpeedDialWords);
      } else if (words.empty()) {
        // Taken with no words (ParametersTakenEmpty): emptied.
        std::fill(m_state.params[param].begin(), m_state.params[param].end(), uint16_t(0));
      } else {
        std::copy(words.begin(), words.end(), m_state.params[param].begin());
      }
      // Kept for the commit that is to repeat it. Refused requests return earlier, so an older
      // settings request then stays open for its commit.
      m_lastSet = request;
      return answer;
    }
    case HIDCMD_PART_BEGIN:
    case HIDCMD_PART_DATA:
    case HIDCMD_PART_END:
    case HIDCMD_FINISH:
      return SimAnswer::Refused("no firmware transfer on this device");
    default:
      return SimAnswer::Refused("a command this device does not know");
  }
}

// Answers from the same state as StandardAnswer, but with the command and parameter one byte later
// and words low byte first. The body is brought to its fixed length by HandleSetOutputReport.
SimAnswer SimHidDevice::ControlAnswer(const std::vector<uint8_t>& request) {
  if (request.size() < kControlReportSize) return SimAnswer::Refused("too short to hold a command");
  const uint8_t command = request[2];
  const uint8_t param = request[3];
  const uint8_t* data = request.data() + CHidControlReport::kPayloadAt;
  const size_t dataSize = CHidControlReport::kMaxPayload;
  auto textBytes = [](const std::string& text) {
    // Text is cut after 58 bytes and gets no ending zero here; a shorter one is followed by zeros
    // if the reply's fixed length is greater.
    return std::vector<uint8_t>(text.begin(), text.begin() + long(std::min(text.size(), size_t(58))));
  };
  const bool speedDial = param >= HIDCTL_PARAM_SPEED_DIAL && param < HIDCTL_PARAM_SPEED_DIAL + 3;

  SimAnswer answer;
  switch (command) {
    case HIDCMD_GET_VERSION:
      if (param == HIDCTL_VERSION_FIRMWARE) {
        answer.body.assign(m_state.version.begin(), m_state.version.begin() + 5);
      } else if (param == HIDCTL_VERSION_INFO) {
        // The last three version bytes go out in another order, with 6 and 7 first, two zeros, and
        // then 5.
        answer.body = {m_state.version[6], m_state.version[7], 0, 0, m_state.version[5]};
      } else {
        return SimAnswer::Refused("a version sub-code this device does not know");
      }
      return answer;
    case HIDCMD_GET_ADDRESS:
      answer.body.assign(m_state.address.begin(), m_state.address.end());
      return answer;
    case HIDCMD_GET_PARAM:
      if (param == HIDCTL_PARAM_NAME) {
        // The name is tested before KeepsControlParameter, so it can be read whatever that says
        // about the model.
        answer.body = textBytes(m_state.name);
      } else if (!KeepsControlParameter(m_productId, param)) {
        return SimAnswer::Refused("a parameter this device does not keep");
      } else if (param == HIDCTL_PARAM_CONFIG) {
        for (int k = 0; k < 3; ++k) {
          // Low byte first, so 0x1234 goes out as 34 12; the settings branch below reads it back
          // the same way.
          answer.body.push_back(uint8_t(m_state.config[k] & 0xFF));
          answer.body.push_back(uint8_t(m_state.config[k] >> 8));
        }
      } else if (speedDial) {
        answer.body = textBytes(m_state.speedDial[param - HIDCTL_PARAM_SPEED_DIAL]);
      } else {
        return SimAnswer::Refused("a parameter this device does not keep");
      }
      return answer;
    case HIDCMD_SET_PARAM:
      if (!KeepsControlParameter(m_productId, param)) {
        return SimAnswer::Refused("a parameter this device does not keep");
      } else if (param == HIDCTL_PARAM_CONFIG) {
        // All three words are written on each request, so a host that wants to change one has to
        // send the other two with their present values.
        for (int k = 0; k < 3; ++k) m_state.config[k] = uint16_t(data[2 * k] | (data[2 * k + 1] << 8));
      } else if (speedDial) {
        m_state.speedDial[param - HIDCTL_PARAM_SPEED_DIAL] = TextFromBytes(data, dataSize);
      } else {
        return SimAnswer::Refused("a parameter this device does not keep");
      }
      return answer;
    default:
      return SimAnswer::Refused("a command this device does not know");
  }
}

// --- SimHidBackend ---

std::shared_ptr<SimHidDevice> SimHidBackend::Add(uint16_t productId) {
  return Add(productId, FamilyOfModel(productId));
}

std::shared_ptr<SimHidDevice> SimHidBackend::Add(uint16_t productId, SimFamily family) {
  auto device = std::make_shared<SimHidDevice>(productId, family);
  Add(device);
  return device;
}

void SimHidBackend::Add(const std::shared_ptr<SimHidDevice>& device) {
  // A device added again gets a new path while a look on another thread
  // may be listing it: its path is the device's state like the rest, set
  // under its own lock. The list's lock is never held with it: a device's
  // handler, under the device's lock, may add a device.
  int nPath = 0;
  int nPort = 0;
  {
    // The numbers are reserved first and the lock is let go before the device's is taken. The
    // device joins the list after its path is set, so a new one cannot be listed without a path.
    std::lock_guard lock(m_mutex);
    nPath = m_nextPath++;
    nPort = m_nextPort++;
  }
  {
    std::lock_guard deviceLock(device->m_mutex);
    device->m_path = "sim:hidraw" + std::to_string(nPath);
    device->m_place = "1-" + std::to_string(nPort);
  }
  std::lock_guard lock(m_mutex);
  m_devices.push_back(device);
}

// Simulates moving a device to another port: open handles go dead, and it comes back with a new
// path and place. The place is set before Plug, so no listing shows the device present at the port
// number Add gave it in passing. A device that was unplugged stays so.
void SimHidBackend::Move(const std::shared_ptr<SimHidDevice>& device, std::string place) {
  const bool bPresent = device->IsPresent();
  device->Unplug();
  Remove(device);
  Add(device);
  if (!place.empty()) device->SetPlace(std::move(place));
  if (bPresent) device->Plug();
}

std::string SimHidBackend::TakePort() {
  std::lock_guard lock(m_mutex);
  return "1-" + std::to_string(m_nextPort++);
}

// Moves all interfaces of a unit to one new port. With "1-9" as that port, interfaces at "1-4.1"
// and "1-4.2" go to "1-9.1" and "1-9.2". If they share one place, as a single interface does with
// itself, they get "1-9" without a suffix.
void SimHidBackend::MoveUnit(const std::vector<std::shared_ptr<SimHidDevice>>& interfaces) {
  if (interfaces.empty()) return;
  const std::string port = TakePort();
  // Each interface's place in the unit: its port of the unit's hub, or
  // none for one USB device.
  const std::string first = interfaces.front()->Place();
  const bool bOneDevice = std::all_of(interfaces.begin(), interfaces.end(),
                                      [&](const std::shared_ptr<SimHidDevice>& d) { return d->Place() == first; });
  for (const auto& device : interfaces) {
    const std::string place = device->Place();
    const std::size_t dot = place.rfind('.');
    Move(device, bOneDevice || dot == std::string::npos ? port : port + place.substr(dot));
  }
}

std::shared_ptr<SimHidDevice> SimHidBackend::AddForeign(uint16_t vendorId, uint16_t productId,
                                                       uint16_t usagePage, uint16_t usage) {
  auto device = std::make_shared<SimHidDevice>(productId, SimFamily::Standard);
  // Vendor and collections are set before the device is added, so no listing can catch it with the
  // maker's vendor ID.
  device->SetVendorId(vendorId);
  device->SetCollections({{usagePage, usage}});
  Add(device);
  return device;
}

void SimHidBackend::Remove(const std::shared_ptr<SimHidDevice>& device) {
  std::lock_guard lock(m_mutex);
  // Takes the device off the list only. It is not unplugged, so handles already open go on
  // working.
  m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
}

std::vector<platform::HidInterfaceInfo> SimHidBackend::Enumerate() {
  std::vector<platform::HidInterfaceInfo> list;
  // Goes through a copy of the list, so the list's lock is free before a device's is taken;
  // holding both could deadlock with a handler that adds a device.
  for (const auto& device : Devices()) {
    if (!device->IsPresent()) continue;
    std::lock_guard deviceLock(device->m_mutex);
    for (const auto& [usagePage, usage] : device->m_collections) {
      platform::HidInterfaceInfo info;
      info.path = device->m_path;
      info.vendorId = device->m_vendorId;
      info.productId = device->m_productId;
      info.usagePage = usagePage;
      info.usage = usage;
      info.interfaceNumber = 0;
      info.place = device->m_place;
      list.push_back(std::move(info));
    }
  }
  return list;
}

std::string SimHidDevice::Path() const {
  std::lock_guard lock(m_mutex);
  return m_path;
}

std::string SimHidDevice::Place() const {
  std::lock_guard lock(m_mutex);
  return m_place;
}

void SimHidDevice::SetPlace(std::string place) {
  std::lock_guard lock(m_mutex);
  m_place = std::move(place);
}

std::vector<std::shared_ptr<SimHidDevice>> SimHidBackend::Devices() {
  std::lock_guard lock(m_mutex);
  return m_devices;
}

platform::HidOpenResult SimHidBackend::Open(const std::string& path) {
  std::shared_ptr<SimHidDevice> device;
  for (const auto& candidate : Devices()) {
    bool bPath = false;
    {
      std::lock_guard deviceLock(candidate->m_mutex);
      bPath = candidate->m_path == path;
    }
    if (bPath && candidate->IsPresent()) device = candidate;
  }
  platform::HidOpenResult result;
  if (!device) return result;  // NotFound
  {
    std::lock_guard deviceLock(device->m_mutex);
    // An injected open error is returned before OpenGeneration, so such attempts do not show in
    // the count of openings.
    if (device->m_openError != platform::HidOpenError::None) {
      result.error = device->m_openError;
      return result;
    }
  }
  const int generation = device->OpenGeneration();
  // The device may have been unplugged since the search above, as no lock was held in between; the
  // host then gets the same result as for an unknown path.
  if (generation < 0) return result;
  result.handle = std::make_shared<SimHidHandle>(device, generation);
  result.error = platform::HidOpenError::None;
  return result;
}

// --- SimUsbPresence ---

void SimUsbPresence::Add(uint16_t vendorId, uint16_t productId) {
  std::lock_guard lock(m_mutex);
  m_entries.push_back({vendorId, productId, {}, {}, false});
}

void SimUsbPresence::AddLinked(const std::shared_ptr<SimHidDevice>& device) {
  std::lock_guard lock(m_mutex);
  // A linked entry holds a weak reference and no IDs of its own: the zeros are never listed, as
  // ListDevices asks the device for its present IDs.
  m_entries.push_back({0, 0, device, {}, true});
}

void SimUsbPresence::AddLinked(const std::shared_ptr<SimBlueCoreDevice>& device) {
  std::lock_guard lock(m_mutex);
  Entry entry;
  entry.linkedBlueCore = device;
  entry.isLinked = true;
  m_entries.push_back(entry);
}

void SimUsbPresence::Remove(uint16_t vendorId, uint16_t productId) {
  std::lock_guard lock(m_mutex);
  // Removes the first plain entry with these IDs, so a pair added twice has to be removed twice.
  // Linked entries are left alone; they vanish from the listing when their device is unplugged or
  // destroyed.
  auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
    return !e.isLinked && e.vendorId == vendorId && e.productId == productId;
  });
  if (it != m_entries.end()) m_entries.erase(it);
}

void SimUsbPresence::SetUnavailable(bool unavailable) {
  std::lock_guard lock(m_mutex);
  m_unavailable = unavailable;
}

bool SimUsbPresence::ListDevices(std::vector<platform::UsbDeviceIds>& devices) {
  devices.clear();
  std::vector<Entry> entries;
  {
    std::lock_guard lock(m_mutex);
    // False says that the list could not be had, which differs from true with an empty list; the
    // output is empty in both cases.
    if (m_unavailable) return false;
    // Copied so that the devices are asked for their state without this lock held.
    entries = m_entries;
  }
  for (const Entry& entry : entries) {
    if (!entry.isLinked) {
      devices.push_back({entry.vendorId, entry.productId});
    } else if (auto device = entry.linked.lock(); device && device->IsPresent()) {
      devices.push_back({device->VendorId(), device->ProductId()});
    } else if (auto blueCore = entry.linkedBlueCore.lock(); blueCore && blueCore->IsPresent()) {
      devices.push_back({blueCore->VendorId(), blueCore->ProductId(), blueCore->Place()});
    }
  }
  return true;
}

// --- SimBus ---

std::shared_ptr<SimHidDevice> SimBus::AddHidDevice(uint16_t productId) {
  return AddHidDevice(productId, FamilyOfModel(productId));
}

std::shared_ptr<SimHidDevice> SimBus::AddHidDevice(uint16_t productId, SimFamily family) {
  auto device = m_hid.Add(productId, family);
  // Makes the addresses differ between devices of one bus: with the counter at 2, a last byte of
  // 0x10 becomes 0x12. The sum is cut to a byte, so addresses repeat after 256 devices.
  device->State().address[5] = uint8_t(device->State().address[5] + m_nHidDevices);
  ++m_nHidDevices;
  m_usb.AddLinked(device);
  return device;
}

// Adds an entry to the USB list alone; there is no HID interface behind it to open.
void SimBus::AddUsbDevice(uint16_t productId) { m_usb.Add(GetMakerUsbVendorId(), productId); }

std::shared_ptr<SimBlueCoreDevice> SimBus::AddBlueCoreDevice(uint16_t productId) {
  auto device = std::make_shared<SimBlueCoreDevice>(productId);
  if (device->Key(0x0001)) device->SetAddress(SimUnitAddress(m_nBlueCoreDevices));
  // Counted even if the device took no address, so the number a unit gets follows from the order
  // of adding.
  ++m_nBlueCoreDevices;
  m_dfu.Add(device);
  m_usb.AddLinked(device);
  return device;
}

// The pointers lead to members of this bus, so it has to outlive whatever uses the layers.
platform::Layers SimBus::Layers() {
  platform::Layers layers;
  layers.hid = &m_hid;
  layers.usb = &m_usb;
  layers.dfu = &m_dfu;
  layers.drives = &m_drives;
  layers.files = &m_files;
  return layers;
}

}  // namespace sim
