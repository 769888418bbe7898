/*
 * Simulates a chip at the level of USB transfers, on top of a SimBlueCoreDevice that keeps its
 * store, product id and received image. The bus lists chips and opens handles; a handle passes
 * transfers on until the chip leaves or re-enumerates. In normal mode a control transfer is a
 * BCCMD command, whose answer is queued and fetched by an interrupt read, or a DETACH; in
 * firmware-management mode it drives the DFU state machine. Methods named Locked expect the chip's
 * m_mutex held, and the device's mutex is taken after it.
 */
#include "support/sim/SimUsbChip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "platform/Bccmd.h"
#include "platform/DfuClass.h"
#include "support/sim/SimCallWatch.h"
#include "transport/UsbVendor.h"

namespace sim {
namespace {

using platform::UsbError;
using Clock = std::chrono::steady_clock;

// Marks firmware-management mode in the product id: 0x6020 becomes 0xE020. The mode is also read
// back from it, by comparing the id with this value.
constexpr std::uint16_t kManagementBit = 0x8000;
constexpr std::uint8_t kEventEndpoint = 0x81;
constexpr std::uint16_t kEventPacketBytes = 16;
constexpr std::uint8_t kHciInterface = 0;
// Also the highest interface number in normal mode; Claim relies on that for its range check.
constexpr std::uint8_t kRuntimeInterface = 2;
constexpr std::uint16_t kDetachTimeoutMs = 5000;

// BCCMD words, as the chip reads them (its own reading of the bytes).
constexpr std::uint16_t kVarPs = 0x7003;
constexpr std::uint16_t kVarPsSize = 0x3006;
constexpr std::uint16_t kGetRequest = 0;
constexpr std::uint16_t kResponse = 1;
constexpr std::uint16_t kSetRequest = 2;
constexpr std::uint16_t kStatusNoSuchVariable = 1;
constexpr std::uint16_t kStatusNoValue = 3;
constexpr std::uint16_t kStatusBadRequest = 4;
constexpr std::uint16_t kStatusError = 8;
constexpr std::uint16_t kStatusTimeOut = 10;
constexpr std::uint16_t kStoreRam = 8;

// Keeps the low 16 bits, so the text is six characters and fits the buffer with its terminator.
std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
  return text;
}

// Low byte first, the order of both USB descriptors and BCCMD words: 0x7003 is stored as 03 70.
void Add16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(std::uint8_t(value & 0xFF));
  bytes.push_back(std::uint8_t(value >> 8));
}

// The DFU functional descriptor the chip shows in both modes.
std::vector<std::uint8_t> Functional(bool willDetach, bool tolerant, std::uint16_t transferSize) {
  // The attribute byte says the chip can download (0x01), tolerates manifestation (0x04) and
  // detaches by itself (0x08); with both options set it is 0x0D. The three words that follow bring
  // the descriptor to the nine bytes its first byte announces.
  std::vector<std::uint8_t> d = {9, 0x21, std::uint8_t(0x01 | (tolerant ? 0x04 : 0) | (willDetach ? 0x08 : 0))};
  Add16(d, kDetachTimeoutMs);
  Add16(d, transferSize);
  Add16(d, 0x0110);
  return d;
}

std::vector<std::uint8_t> Interface(std::uint8_t number, std::uint8_t endpoints, std::uint8_t cls, std::uint8_t sub,
                                    std::uint8_t protocol) {
  // Alternate setting 0 and no name string. The endpoint count has to match the Endpoint
  // descriptors that DescriptorBytes appends after it.
  return {9, 4, number, 0, endpoints, cls, sub, protocol, 0};
}

std::vector<std::uint8_t> Endpoint(std::uint8_t address, std::uint8_t attributes, std::uint16_t maxPacket) {
  std::vector<std::uint8_t> d = {7, 5, address, attributes};
  Add16(d, maxPacket);
  d.push_back(1);
  return d;
}

// The descriptors parsed as the system gives them to a host.
platform::UsbDeviceInfo Parse(const std::vector<std::uint8_t>& bytes) {
  // Walks the flat descriptor bytes and attaches what follows an interface descriptor to that
  // interface. The fixed offsets at the start belong to the 18-byte device descriptor, so the
  // input must hold at least that one.
  platform::UsbDeviceInfo info;
  info.vendorId = std::uint16_t(bytes[8] | bytes[9] << 8);
  info.productId = std::uint16_t(bytes[10] | bytes[11] << 8);
  info.bcdDevice = std::uint16_t(bytes[12] | bytes[13] << 8);
  std::size_t at = 18 + 9;  // past the device and configuration descriptors
  while (at + 2 <= bytes.size()) {
    const std::size_t length = bytes[at];
    // A length of 0 would never advance the walk, and one past the end would read outside the
    // bytes. Either ends the parse with what was found so far.
    if (length < 2 || at + length > bytes.size()) break;
    const std::uint8_t type = bytes[at + 1];
    if (type == 4) {
      platform::UsbInterfaceInfo interface;
      interface.number = bytes[at + 2];
      interface.alternate = bytes[at + 3];
      interface.interfaceClass = bytes[at + 5];
      interface.subClass = bytes[at + 6];
      interface.protocol = bytes[at + 7];
      info.interfaces.push_back(interface);
    } else if (type == 5 && !info.interfaces.empty()) {
      info.interfaces.back().endpoints.push_back(
          {bytes[at + 2], bytes[at + 3], std::uint16_t(bytes[at + 4] | bytes[at + 5] << 8)});
    } else if (!info.interfaces.empty()) {
      // Other descriptors are kept raw with the interface they follow. This is how the DFU
      // functional descriptor reaches the host code.
      info.interfaces.back().extra.insert(info.interfaces.back().extra.end(), bytes.begin() + std::ptrdiff_t(at),
                                          bytes.begin() + std::ptrdiff_t(at + length));
    }
    at += length;
  }
  return info;
}

// The words of a framed BCCMD command (type, length, sequence, variable,
// status, payload), or none for bytes of another form.
std::optional<std::vector<std::uint16_t>> CommandWords(std::span<const std::uint8_t> command) {
  // Four header bytes and at least five words make the minimum of 14. A read of one value word has
  // nine words: 22 bytes in all, with 19 in the length byte. Callers count on the five words,
  // since they index the sequence and variable and take the payload from the sixth word on without
  // checking.
  const bool framed = command.size() >= 14 && command[0] == 0x00 && command[1] == 0xFC &&
                      command[2] == command.size() - 3 && command[3] == 0xC2 && (command.size() - 4) % 2 == 0;
  if (!framed) return std::nullopt;
  std::vector<std::uint16_t> w;
  for (std::size_t i = 4; i + 1 < command.size(); i += 2) w.push_back(std::uint16_t(command[i] | command[i + 1] << 8));
  // The second word counts all words of the command, the type and itself included, so it must
  // agree with the size of the frame.
  if (w[1] != w.size()) return std::nullopt;
  return w;
}

const char* DfuRequestName(std::uint8_t request) {
  switch (request) {
    case platform::dfu::kDetach: return "DETACH";
    case platform::dfu::kDnload: return "DNLOAD";
    case platform::dfu::kUpload: return "UPLOAD";
    case platform::dfu::kGetStatus: return "GETSTATUS";
    case platform::dfu::kClrStatus: return "CLRSTATUS";
    case platform::dfu::kGetState: return "GETSTATE";
    case platform::dfu::kAbort: return "ABORT";
    default: return "request";
  }
}

}  // namespace

// Recurring steps and pauses last a few milliseconds while the limits on an answer are ten
// seconds, so a test run is quick and a slow machine still does not run into the answer limits.
platform::ChipEngineTimings FastChipTimings() {
  platform::ChipEngineTimings t;
  t.controlMs = 10000;
  t.bccmdAnswerMs = 10000;
  t.pollStepMs = 2;
  t.progressEveryMs = 5;
  t.detachRetryMs = 20;
  t.buttonWaitMs = 1500;
  t.absentMs = 400;
  t.maxPollWaitMs = 500;
  t.busyLimitMs = 60000;
  return t;
}

// ---------------------------------------------------------------------------
// SimChipClock

platform::ChipClock SimChipClock::Reader() {
  // Readings are counted from 1 over all readers of this clock. A jump set for reading 3 moves the
  // time just before the third reading returns, and the later ones keep it. The returned function
  // captures this, so the clock must outlive it.
  return [this] {
    std::lock_guard lock(m_mutex);
    if (auto jump = m_jumps.find(++m_readings); jump != m_jumps.end()) m_now += std::chrono::milliseconds(jump->second);
    return m_now;
  };
}

// A second jump for the same reading replaces the first. One for a reading already made has no
// effect, as the count does not come back to it.
void SimChipClock::JumpBeforeReading(int n, unsigned ms) {
  std::lock_guard lock(m_mutex);
  m_jumps[n] = ms;
}

// Moves the simulated time on without sleeping and books the wait. Jumps are not booked, so
// WaitedMs tells waiting apart from time that merely passed.
void SimChipClock::Wait(unsigned ms) {
  std::lock_guard lock(m_mutex);
  m_now += std::chrono::milliseconds(ms);
  m_waitedMs += ms;
  m_longestWaitMs = std::max(m_longestWaitMs, ms);
}

unsigned long long SimChipClock::WaitedMs() const {
  std::lock_guard lock(m_mutex);
  return m_waitedMs;
}

unsigned SimChipClock::LongestWaitMs() const {
  std::lock_guard lock(m_mutex);
  return m_longestWaitMs;
}

// ---------------------------------------------------------------------------
// SimUsbChip

SimUsbChip::SimUsbChip(std::shared_ptr<SimBlueCoreDevice> device, std::string place)
    : m_device(std::move(device)), m_place(std::move(place)) {
  // The starting mode follows the product id, so a chip created with the management bit begins in
  // dfuIDLE, without any detach before it.
  m_mode = m_device->ProductId() >= kManagementBit ? Mode::kDfu : Mode::kNormal;
  m_state = m_mode == Mode::kDfu ? platform::dfu::kDfuIdle : platform::dfu::kAppIdle;
}

// Presence is kept by the device and can change without a call to the chip, so it is asked for
// anew on each use.
bool SimUsbChip::GoneLocked() const { return !m_device->IsPresent(); }

bool SimUsbChip::IsListed() const {
  std::lock_guard lock(m_mutex);
  return !GoneLocked();
}

// After a re-enumeration with SetAbsentLooks(2), two looks find nothing and the third finds the
// chip. Each call uses up one look, so it belongs in a listing and not in a mere query.
bool SimUsbChip::ConsumeListing() {
  std::lock_guard lock(m_mutex);
  if (m_absentLooksLeft == 0) return true;
  --m_absentLooksLeft;
  return false;
}

int SimUsbChip::Generation() const {
  std::lock_guard lock(m_mutex);
  return m_generation;
}

// Builds the bytes from the current mode and settings on each call, so a change of the transfer
// size or attributes shows in the next listing. Parse turns them into the host's view.
std::vector<std::uint8_t> SimUsbChip::DescriptorBytes() const {
  std::lock_guard lock(m_mutex);
  const bool dfuMode = m_mode == Mode::kDfu;
  std::vector<std::uint8_t> device = {18, 1, 0x00, 0x02};
  if (dfuMode) {
    device.insert(device.end(), {0x00, 0x00, 0x00});
  } else {
    device.insert(device.end(), {0xE0, 0x01, 0x01});
  }
  device.push_back(64);
  Add16(device, m_device->VendorId());
  Add16(device, m_device->ProductId());
  Add16(device, 0x0100);
  device.insert(device.end(), {1, 2, 0, 1});

  // The interfaces are collected first because the configuration descriptor before them states
  // their total length: 9 + 18 = 27 bytes in firmware-management mode, 9 + 57 = 66 in normal mode.
  std::vector<std::uint8_t> body;
  const auto append = [&body](const std::vector<std::uint8_t>& d) { body.insert(body.end(), d.begin(), d.end()); };
  std::uint8_t interfaces = 0;
  if (dfuMode) {
    append(Interface(0, 0, platform::dfu::kInterfaceClass, platform::dfu::kInterfaceSubClass,
                     platform::dfu::kProtocolDfuMode));
    append(Functional(m_willDetach, m_tolerant, m_transferSize));
    interfaces = 1;
  } else {
    append(Interface(kHciInterface, 3, 0xE0, 0x01, 0x01));
    append(Endpoint(kEventEndpoint, 3, kEventPacketBytes));
    append(Endpoint(0x82, 2, 64));
    append(Endpoint(0x02, 2, 64));
    append(Interface(1, 0, 0xE0, 0x01, 0x01));
    append(Interface(kRuntimeInterface, 0, platform::dfu::kInterfaceClass, platform::dfu::kInterfaceSubClass,
                     platform::dfu::kProtocolRuntime));
    append(Functional(m_willDetach, m_tolerant, m_transferSize));
    interfaces = 3;
  }
  std::vector<std::uint8_t> config = {9, 2};
  Add16(config, std::uint16_t(9 + body.size()));
  config.insert(config.end(), {interfaces, 1, 0, 0x80, 50});
  device.insert(device.end(), config.begin(), config.end());
  device.insert(device.end(), body.begin(), body.end());
  return device;
}

platform::UsbDeviceInfo SimUsbChip::Info() const {
  // DescriptorBytes and Place each take the lock themselves, which is why none is held here.
  platform::UsbDeviceInfo info = Parse(DescriptorBytes());
  info.place = Place();
  return info;
}

std::string SimUsbChip::Place() const {
  std::lock_guard lock(m_mutex);
  return m_place;
}

// Refusals go into the device's own list, under the device's mutex while the chip's is held. Code
// that holds the device's mutex therefore must not call this.
void SimUsbChip::RefuseLocked(const std::string& reason) {
  std::lock_guard lock(m_device->m_mutex);
  m_device->m_refusals.Record("USB chip " + m_place, reason);
}

void SimUsbChip::Refuse(const std::string& reason) {
  std::lock_guard lock(m_mutex);
  RefuseLocked(reason);
}

SimUsbChip::Mode SimUsbChip::ModeOfDevice() const {
  return m_device->ProductId() >= kManagementBit ? Mode::kDfu : Mode::kNormal;
}

// Makes the chip a new device on the bus. The raised generation turns the handles opened before
// into stale ones, and claims, queued answers and the unfinished download go. The faults a test
// has set, the counters and the command logs stay. The product id is not touched: the caller
// changes it first where the mode changes.
void SimUsbChip::ReenumerateLocked(Mode mode) {
  m_mode = mode;
  ++m_generation;
  m_absentLooksLeft = m_absentLooks;
  m_claimed.clear();
  m_kernelDriver = mode == Mode::kNormal;
  m_events.clear();
  m_eventsFailing = false;
  m_detachPending = false;
  m_state = mode == Mode::kDfu ? platform::dfu::kDfuIdle : platform::dfu::kAppIdle;
  m_status = platform::dfu::kOk;
  m_nextBlock = 0;
  m_image.clear();
  m_applied = false;
}

platform::UsbError SimUsbChip::Open() const {
  std::lock_guard lock(m_mutex);
  if (GoneLocked()) return UsbError::kNoDevice;
  return m_accessDenied ? UsbError::kAccess : UsbError::kNone;
}

// Firmware-management mode has interface 0 alone, normal mode has 0 to 2. The busy fault and the
// kernel's driver concern the HCI interface in normal mode, so the DFU interfaces can be claimed
// even while that one is busy.
platform::UsbError SimUsbChip::Claim(std::uint8_t nInterface) {
  std::lock_guard lock(m_mutex);
  if (GoneLocked()) return UsbError::kNoDevice;
  const bool exists = m_mode == Mode::kDfu ? nInterface == 0 : nInterface <= kRuntimeInterface;
  if (!exists) return UsbError::kNotFound;
  if (m_mode == Mode::kNormal && nInterface == kHciInterface) {
    if (m_interfaceBusy) return UsbError::kBusy;
    m_kernelDriver = false;  // detached for the claim
  }
  m_claimed[nInterface] = true;
  return UsbError::kNone;
}

void SimUsbChip::Release(std::uint8_t nInterface) {
  std::lock_guard lock(m_mutex);
  // Releasing an interface that is not claimed changes nothing, so a stray release does not bind
  // the kernel's driver again.
  if (m_claimed.erase(nInterface) == 0) return;
  if (m_mode == Mode::kNormal && nInterface == kHciInterface) m_kernelDriver = true;  // given back
}

platform::UsbError SimUsbChip::Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                       std::uint16_t index, std::span<std::uint8_t> data,
                                       std::size_t* pTransferred) {
  // Cleared before the first return, so that a failed transfer reports no bytes.
  if (pTransferred != nullptr) *pTransferred = 0;
  std::lock_guard lock(m_mutex);
  if (GoneLocked()) return UsbError::kNoDevice;
  // The mode decides who reads the request: in firmware-management mode even a BCCMD request goes
  // to the DFU state machine, which refuses it.
  if (m_mode == Mode::kDfu) return DfuLocked(requestType, request, value, index, data, pTransferred);
  if (requestType == platform::bccmd::kRequestType && request == platform::bccmd::kRequest && value == 0 &&
      index == 0) {
    // The host must have claimed the HCI interface before it sends commands. Without the claim the
    // command is stalled and recorded as a refusal, and it appears neither in Commands nor in
    // Exchanges.
    if (!m_claimed.count(kHciInterface)) {
      RefuseLocked("a command while the kernel's driver holds the chip's interface");
      return UsbError::kStall;
    }
    const UsbError error = BccmdLocked(data);
    if (error == UsbError::kNone && pTransferred != nullptr) *pTransferred = data.size();
    return error;
  }
  return RuntimeLocked(requestType, request, value, index, data, pTransferred);
}

platform::UsbError SimUsbChip::InterruptIn(std::uint8_t endpoint, std::span<std::uint8_t> data,
                                           std::size_t* pTransferred) {
  // A time-out of 0 here means that a delayed answer is handed over at once, without reporting a
  // wait.
  return InterruptIn(endpoint, data, pTransferred, 0, nullptr);
}

// Hands out the queued events in order. No time really passes: the wait is reported through
// pWaitedMs, for the handle to move the simulated clock.
platform::UsbError SimUsbChip::InterruptIn(std::uint8_t endpoint, std::span<std::uint8_t> data,
                                           std::size_t* pTransferred, unsigned timeoutMs, unsigned* pWaitedMs) {
  if (pTransferred != nullptr) *pTransferred = 0;
  if (pWaitedMs != nullptr) *pWaitedMs = 0;
  std::lock_guard lock(m_mutex);
  if (GoneLocked()) return UsbError::kNoDevice;
  // The endpoint is accepted with or without its direction bit, as 0x81 or 0x01.
  if (m_mode != Mode::kNormal || (endpoint | 0x80) != kEventEndpoint) return UsbError::kNotFound;
  if (!m_claimed.count(kHciInterface)) {
    RefuseLocked("an event read while the kernel's driver holds the chip's interface");
    return UsbError::kBusy;
  }
  // Stays so for later reads too, until a re-enumeration clears it.
  if (m_eventsFailing) return UsbError::kIo;
  if (m_events.empty()) {
    if (pWaitedMs != nullptr) *pWaitedMs = timeoutMs;
    return UsbError::kTimeout;
  }
  Event& event = m_events.front();
  if (event.delayMs > 0) {
    // The delay is worked off over several reads. An answer 700 ms late, read with a 300 ms limit,
    // times out twice, leaving 400 and then 100 ms; the third read waits 100 ms and gets it.
    if (timeoutMs != 0 && event.delayMs > timeoutMs) {
      event.delayMs -= timeoutMs;
      if (pWaitedMs != nullptr) *pWaitedMs = timeoutMs;
      return UsbError::kTimeout;
    }
    if (pWaitedMs != nullptr && timeoutMs != 0) *pWaitedMs = event.delayMs;
    event.delayMs = 0;
  }
  // A transfer takes whole packets until the event's last, short one.
  std::vector<std::uint8_t>& bytes = event.bytes;
  std::size_t n = std::min(bytes.size(), data.size());
  // An answer of 19 bytes read into an 18-byte buffer gives 16 bytes now and the last 3 on the
  // next read. A buffer smaller than a packet gets 0 bytes of it, with success, and the event
  // stays queued.
  if (n < bytes.size()) n -= n % kEventPacketBytes;
  std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(n), data.begin());
  bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
  if (bytes.empty()) {
    // Only an answer read before the host moved on answers its command.
    if (event.exchange >= 0 && event.exchange == int(m_exchanges.size()) - 1) {
      m_exchanges[std::size_t(event.exchange)].answered = true;
    }
    m_events.erase(m_events.begin());
  }
  if (pTransferred != nullptr) *pTransferred = n;
  return UsbError::kNone;
}

// The result tells whether the handle survives: kNone leaves the same device on the bus, kNoDevice
// means it is gone or has come back as a new one. New firmware starts here only once manifestation
// is complete.
platform::UsbError SimUsbChip::Reset() {
  std::lock_guard lock(m_mutex);
  if (GoneLocked()) return UsbError::kNoDevice;
  ++m_resets;
  if (m_mode == Mode::kNormal) {
    if (!m_detachPending) return UsbError::kNone;  // the same device comes back
    // The reset completes a DETACH from a chip that does not detach by itself. The product id
    // changes before the chip re-enumerates, so the new device is seen with the management bit.
    m_device->Reenumerate(std::uint16_t(m_device->ProductId() | kManagementBit));
    ReenumerateLocked(Mode::kDfu);
    return UsbError::kNoDevice;
  }
  if (!m_applied && (m_state == platform::dfu::kManifest || m_state == platform::dfu::kManifestSync)) {
    // Recorded and otherwise ignored: the state stays as it was and the handle remains usable.
    RefuseLocked("a reset during manifestation");
    return UsbError::kNone;
  }
  if (!m_applied) {
    ReenumerateLocked(Mode::kDfu);  // no new firmware: it stays in firmware-management mode
    return UsbError::kNoDevice;
  }
  {
    // The device's mutex is held just for the flag and released before ReturnAfterManifest is
    // called on the same device.
    std::lock_guard device(m_device->m_mutex);
    m_device->m_present = false;
  }
  m_device->ReturnAfterManifest();
  // Read after the return, because the device's product id then decides which mode the chip is in.
  ReenumerateLocked(ModeOfDevice());
  return UsbError::kNoDevice;
}

// --- BCCMD ---

void SimUsbChip::AnswerLocked(std::uint16_t sequence, std::uint16_t variable, std::uint16_t status,
                              const std::vector<std::uint16_t>& payload) {
  // Frames an answer as an event: the second byte counts what follows it, the length word counts
  // words. With a three-word payload the length word is 8, the event 19 bytes and its second byte
  // 17.
  const auto event = [](std::uint16_t seq, std::uint16_t var, std::uint16_t st,
                        const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes = {0xFF, 0, 0xC2};
    Add16(bytes, kResponse);
    Add16(bytes, std::uint16_t(5 + words.size()));
    Add16(bytes, seq);
    Add16(bytes, var);
    Add16(bytes, st);
    for (std::uint16_t w : words) Add16(bytes, w);
    bytes[1] = std::uint8_t(bytes.size() - 2);
    return bytes;
  };
  // Taken out as it is read, so a planned fault spoils one answer and no later one.
  const std::optional<SimCommandFault> fault = std::exchange(m_commandFault, std::nullopt);
  const auto is = [&fault](SimCommandFaultKind kind) { return fault && fault->kind == kind; };
  std::vector<std::uint16_t> own = payload;
  // The answer to a read names another key and carries that key's value, cut or filled with zeros
  // to the length asked for. The status stays that of the key really read.
  if (is(SimCommandFaultKind::kNamesKey) && variable == kVarPs && !m_exchanges.empty() &&
      m_exchanges.back().type == kGetRequest && own.size() >= 3) {
    std::vector<std::uint16_t> value = m_device->Key(fault->value).value_or(std::vector<std::uint16_t>{});
    value.resize(own.size() - 3, 0);
    own[0] = fault->value;
    std::copy(value.begin(), value.end(), own.begin() + 3);
  }
  // Changes the length word alone. The number of words in the answer stays, so on a read the two
  // no longer agree.
  if (is(SimCommandFaultKind::kLength) && own.size() >= 2) own[1] = fault->value;
  // An earlier request's answer holds another value: the words of the
  // value (a stored length, or the words stored) inverted, with success.
  std::vector<std::uint16_t> other = payload;
  if (variable == kVarPsSize) {
    if (other.size() > 1) other[1] = std::uint16_t(~other[1]);
  } else {
    for (std::size_t i = 3; i < other.size(); ++i) other[i] = std::uint16_t(~other[i]);
  }
  const std::uint16_t otherVariable = variable == kVarPs ? kVarPsSize : kVarPs;
  const int stale = m_staleAnswers + (is(SimCommandFaultKind::kStale) ? fault->value : 0);
  // Stale answers alternate between an older sequence number and the right number with the other
  // variable. For sequence 10 and three of them: sequence 9, then 10 with the other variable, then
  // 8. A host that checks just one of the two fields takes a wrong value.
  for (int i = 0; i < stale; ++i) {
    if (i % 2 == 0) {
      m_events.push_back({event(std::uint16_t(sequence - 1 - i / 2), variable, 0, other)});
    } else {
      m_events.push_back({event(sequence, otherVariable, 0, other)});
    }
  }
  // Without the real answer the host finds nothing but stale events, and the exchange stays marked
  // as unanswered.
  if (!m_answerAfterStale) return;
  // Carries the index of its exchange, by which InterruptIn marks that exchange answered once the
  // whole event has been read.
  Event answer{event(sequence, variable, status, own), int(m_exchanges.size()) - 1};
  if (is(SimCommandFaultKind::kGarbled)) answer.bytes[2] = 0x42;  // not the BCCMD channel
  if (is(SimCommandFaultKind::kLate)) answer.delayMs = fault->value;
  m_events.push_back(std::move(answer));
}

void SimUsbChip::SetCommandFaults(SimCommandPlan plan) {
  // The plan is asked for each well-formed command that no other fault has stopped first. It runs
  // with the chip's lock held.
  std::lock_guard lock(m_mutex);
  m_commandPlan = std::move(plan);
}

std::vector<SimCommandExchange> SimUsbChip::Exchanges() const {
  std::lock_guard lock(m_mutex);
  return m_exchanges;
}

// Records a command sent through a handle that was already stale, with the reached flag false. It
// takes an index in Exchanges like the others, so the numbers a command plan sees count it too.
void SimUsbChip::NoteUnreached(std::span<const std::uint8_t> command) {
  std::lock_guard lock(m_mutex);
  if (const auto w = CommandWords(command)) {
    m_exchanges.push_back({(*w)[0], (*w)[3], w->size() > 5 ? (*w)[5] : std::uint16_t(0), false, false});
  }
}

// Handles one command in a fixed order: log it, apply the faults from the broadest to the most
// specific, check its form, then ask the store. The return value is the outcome of the transfer; a
// failure of the command itself is kNone with a status in the queued answer. Bytes of another form
// are stalled and not logged.
platform::UsbError SimUsbChip::BccmdLocked(std::span<const std::uint8_t> command) {
  const std::optional<std::vector<std::uint16_t>> framed = CommandWords(command);
  if (!framed) {
    RefuseLocked("a malformed BCCMD command of " + std::to_string(command.size()) + " bytes");
    return UsbError::kStall;
  }
  const std::vector<std::uint16_t>& w = *framed;
  const std::uint16_t type = w[0], sequence = w[2], variable = w[3];
  const std::vector<std::uint16_t> payload(w.begin() + 5, w.end());
  const std::uint16_t key = payload.empty() ? 0 : payload[0];
  // The text that Commands returns, such as "get 0x7003 0x02A4". Any type other than a set request
  // is written as a get.
  m_commands.push_back(std::string(type == kSetRequest ? "set " : "get ") + Hex4(variable) + " " + Hex4(key));
  m_exchanges.push_back({type, variable, key, true, false});
  // A fault is left over when its command was refused before an answer was built. It must not hit
  // the next command.
  m_commandFault.reset();
  if (m_silent) return UsbError::kNone;
  // Faults of the device come before the plan, so a command they catch is not shown to the plan.
  if (const std::optional<SimPsFault> fault = m_device->ActiveFault()) {
    switch (*fault) {
      case SimPsFault::kSilent: return UsbError::kNone;  // taken, never answered
      case SimPsFault::kStall: return UsbError::kStall;
      case SimPsFault::kIoError: return UsbError::kIo;
      case SimPsFault::kGone: m_device->Unplug(); return UsbError::kNoDevice;
      case SimPsFault::kEventsFail: m_eventsFailing = true; return UsbError::kNone;
      case SimPsFault::kTimeOutStatus: AnswerLocked(sequence, variable, kStatusTimeOut, payload); return UsbError::kNone;
      case SimPsFault::kGoneAndBack: m_device->GoneAndBack(); return UsbError::kNoDevice;
    }
  }
  if (m_commandPlan) m_commandFault = m_commandPlan(int(m_exchanges.size()) - 1, m_exchanges.back());
  if (m_commandFault) {
    // Where no answer will be built, the fault is dropped at once. The remaining kinds keep it for
    // AnswerLocked, which needs it to alter the answer.
    switch (m_commandFault->kind) {
      case SimCommandFaultKind::kSilent: m_commandFault.reset(); return UsbError::kNone;
      case SimCommandFaultKind::kStall: m_commandFault.reset(); return UsbError::kStall;
      case SimCommandFaultKind::kIoError: m_commandFault.reset(); return UsbError::kIo;
      case SimCommandFaultKind::kGone: m_commandFault.reset(); m_device->Unplug(); return UsbError::kNoDevice;
      case SimCommandFaultKind::kEventsFail: m_commandFault.reset(); m_eventsFailing = true; return UsbError::kNone;
      case SimCommandFaultKind::kStatus: AnswerLocked(sequence, variable, m_commandFault->value, payload); return UsbError::kNone;
      default: break;  // the answer carries the fault
    }
  }
  // An unknown variable is a valid command with an error status, so the host gets an answer and
  // not a stall.
  if (variable != kVarPs && variable != kVarPsSize) {
    AnswerLocked(sequence, variable, kStatusNoSuchVariable, payload);
    return UsbError::kNone;
  }
  // A store command needs at least key, length and store words, which the code below reads
  // unchecked. The size variable can be read but not set.
  if (payload.size() < 3 || (variable == kVarPsSize && type != kGetRequest) ||
      (type != kGetRequest && type != kSetRequest)) {
    RefuseLocked("a persistent-store command of another form");
    return UsbError::kStall;
  }
  const std::uint16_t words = payload[1];
  const std::uint16_t store = payload[2];
  // The status set for a key answers reads, size queries and writes alike. The store is not asked,
  // so such a write changes nothing.
  if (auto fault = m_psStatus.find(key); fault != m_psStatus.end()) {
    AnswerLocked(sequence, variable, fault->second, payload);
    return UsbError::kNone;
  }
  if (variable == kVarPsSize) {
    // Reports the stored length in words, and 0 with the no-value status for a key the chip does
    // not hold.
    const std::optional<std::vector<std::uint16_t>> value = m_device->Key(key);
    AnswerLocked(sequence, variable, value ? 0 : kStatusNoValue,
                 {key, std::uint16_t(value ? value->size() : 0), store});
    return UsbError::kNone;
  }
  // A read carries room for the value, so it has the same size as a write: for a value of four
  // words, the payload is three words and four more, seven in all.
  if (payload.size() != 3u + words) {
    RefuseLocked("a persistent-store command whose length word says " + std::to_string(words) + " words");
    return UsbError::kStall;
  }
  std::vector<std::uint16_t> value(words, 0);
  platform::DfuResult result;
  if (type == kGetRequest) {
    std::uint16_t stored = 0;
    result = m_device->Get(key, reinterpret_cast<std::uint8_t*>(value.data()), value.size() * 2, &stored);
    // The store alone fills a longer buffer for a key of no fixed length; the
    // chip takes a read of the stored length only.
    if (result && stored != value.size() * 2) {
      // A mismatch is both recorded as a refusal and answered as a bad request. The buffer is
      // cleared so that the answer does not carry stored words along with its error.
      const std::string reason = "a read of " + std::to_string(value.size() * 2) + " bytes of key " + Hex4(key) +
                                 ", which holds " + std::to_string(stored);
      RefuseLocked(reason);
      result = platform::DfuResult(platform::kDfuBadLength, reason);
      std::fill(value.begin(), value.end(), std::uint16_t(0));
    }
  } else {
    // The refusal makes the test notice; the write itself is still carried out.
    if (store == kStoreRam) RefuseLocked("a write of key " + Hex4(key) + " to the volatile store");
    std::copy(payload.begin() + 3, payload.end(), value.begin());
    result = m_device->Set(key, reinterpret_cast<const std::uint8_t*>(value.data()), value.size() * 2);
  }
  // The device left while the store was being asked, so the transfer fails and no answer is
  // queued.
  if (result.GetCode() == platform::kDfuNoAnswer) return UsbError::kNoDevice;  // gone meanwhile
  std::uint16_t status = 0;
  if (!result) {
    switch (result.GetCode()) {
      case platform::kDfuNoSuchKey: status = kStatusNoValue; break;
      case platform::kDfuBadLength: status = kStatusBadRequest; break;
      default: status = kStatusError; break;
    }
  }
  std::vector<std::uint16_t> answer = {key, words, store};
  answer.insert(answer.end(), value.begin(), value.end());
  // Unlike the planned fault of this kind, this one holds for each successful read of the key
  // while the mapping is set. A failed read keeps its own key in the answer.
  if (auto other = m_answerKeys.find(key); other != m_answerKeys.end() && type == kGetRequest && result) {
    // The other key's value, at the length asked for.
    std::vector<std::uint16_t> otherValue = m_device->Key(other->second).value_or(std::vector<std::uint16_t>{});
    otherValue.resize(words, 0);
    answer = {other->second, words, store};
    answer.insert(answer.end(), otherValue.begin(), otherValue.end());
  }
  AnswerLocked(sequence, variable, status, answer);
  return UsbError::kNone;
}

// --- normal mode: the DFU run-time interface ---

platform::UsbError SimUsbChip::RuntimeLocked(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                             std::uint16_t index, std::span<std::uint8_t> data, std::size_t*) {
  // DETACH to the run-time interface is the one request taken here. What is refused is stalled
  // without leaving appIDLE, unlike in firmware-management mode, where a stall leads to the error
  // state.
  if (requestType != platform::dfu::kRequestOut || request != platform::dfu::kDetach || index != kRuntimeInterface) {
    RefuseLocked("a request " + std::to_string(request) + " of type " + Hex4(requestType) + " in normal mode");
    return UsbError::kStall;
  }
  if (!data.empty()) {
    RefuseLocked("DETACH with a data stage of " + std::to_string(data.size()) + " bytes");
    return UsbError::kStall;
  }
  if (m_state != platform::dfu::kAppIdle) {
    RefuseLocked(std::string("DETACH in state ") + platform::dfu::StateName(m_state));
    return UsbError::kStall;
  }
  // Counts ignored and stalled requests as well, so a test can see how often the host tried.
  ++m_detaches;
  if (value == 0) RefuseLocked("DETACH without a time-out");
  if (m_stallDetach) return UsbError::kStall;
  // The request succeeds but the state remains appIDLE, so the host learns of it only by the chip
  // not changing, and may send DETACH again.
  if (m_ignoreDetaches > 0) {
    --m_ignoreDetaches;  // the button is not held yet
    return UsbError::kNone;
  }
  // The chip leaves by itself and the transfer still succeeds. The handle is stale from here on,
  // which shows at its next call.
  if (m_willDetach) {
    m_device->Reenumerate(std::uint16_t(m_device->ProductId() | kManagementBit));
    ReenumerateLocked(Mode::kDfu);
    return UsbError::kNone;
  }
  // No time-out runs: the chip stays in this state until Reset or another re-enumeration, and a
  // second DETACH is refused meanwhile.
  m_detachPending = true;  // appDETACH: waits for the reset
  m_state = platform::dfu::kAppDetach;
  return UsbError::kNone;
}

// --- firmware-management mode ---

platform::UsbError SimUsbChip::StallLocked(std::uint8_t status) {
  // The chip stays in the error state, where GETSTATUS tells the reason, until CLRSTATUS or a
  // re-enumeration.
  m_state = platform::dfu::kError;
  m_status = status;
  return UsbError::kStall;
}

// Fills in the six-byte status answer, with the poll time as three bytes, lowest first: 500 ms is
// F4 01 00. The state must be set before the call, since the answer reports the state entered. A
// shorter buffer gets the first bytes.
void SimUsbChip::StatusLocked(std::span<std::uint8_t> data, std::size_t* pTransferred, std::uint32_t poll) {
  const std::uint8_t bytes[6] = {m_status, std::uint8_t(poll), std::uint8_t(poll >> 8), std::uint8_t(poll >> 16),
                                 m_state, 0};
  const std::size_t n = std::min(data.size(), sizeof bytes);
  std::copy(bytes, bytes + n, data.begin());
  if (pTransferred != nullptr) *pTransferred = n;
}

// The DFU state machine. A block goes dfuIDLE or dnloadIDLE, then dnloadSYNC on DNLOAD, dnBUSY on
// the first GETSTATUS and dnloadIDLE on the next, after the poll time. An empty DNLOAD then starts
// manifestation.
platform::UsbError SimUsbChip::DfuLocked(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                         std::uint16_t index, std::span<std::uint8_t> data,
                                         std::size_t* pTransferred) {
  namespace dfu = platform::dfu;
  std::string entry = DfuRequestName(request);
  if (request == dfu::kDnload) entry += " " + std::to_string(value) + " " + std::to_string(data.size());
  // Logged before any check, so refused requests are in the list too. A download also shows its
  // block number and size, as in "DNLOAD 0 1024".
  m_dfuRequests.push_back(entry);
  const bool in = requestType == dfu::kRequestIn;
  if ((!in && requestType != dfu::kRequestOut) || index != 0 || !m_claimed.count(0)) {
    RefuseLocked(entry + " not addressed to the claimed firmware-management interface");
    return StallLocked(dfu::kErrStalledPacket);
  }
  const bool noData = request == dfu::kClrStatus || request == dfu::kAbort;
  if (noData && !data.empty()) {
    RefuseLocked(entry + " with a data stage of " + std::to_string(data.size()) + " bytes");
    return StallLocked(dfu::kErrStalledPacket);
  }
  // Poll times run on the real clock, so the host has to really wait here; moving the SimChipClock
  // on does not help.
  const Clock::time_point now = Clock::now();
  // A request out of state also puts the chip into the error state, so CLRSTATUS has to come
  // before the download can start again, at block 0.
  const auto outOfState = [&] {
    RefuseLocked(entry + " in state " + dfu::StateName(m_state));
    return StallLocked(dfu::kErrStalledPacket);
  };
  switch (request) {
    case dfu::kGetStatus: {
      if (!in) return outOfState();
      switch (m_state) {
        case dfu::kDnloadSync:
          // A failing block was taken by its DNLOAD without complaint. The failure comes out here,
          // with status and error state in a GETSTATUS transfer that itself succeeds.
          if (auto fail = m_failBlocks.find(m_busyBlock); fail != m_failBlocks.end()) {
            m_state = dfu::kError;
            m_status = fail->second;
            StatusLocked(data, pTransferred, 0);
            return UsbError::kNone;
          }
          m_state = dfu::kDnBusy;
          {
            // Blocks before m_pollFrom keep a poll time of 1 ms, so a long one can be tried late
            // in a download without slowing the rest.
            const std::uint32_t poll = m_busyBlock >= m_pollFrom ? m_pollMs : 1;
            m_busyUntil = now + std::chrono::milliseconds(poll);
            StatusLocked(data, pTransferred, poll);
          }
          return UsbError::kNone;
        case dfu::kDnBusy:
          if (now < m_busyUntil) {
            RefuseLocked("a poll before the poll time is over");
            return StallLocked(dfu::kErrStalledPacket);
          }
          m_state = dfu::kDnloadIdle;
          StatusLocked(data, pTransferred, 0);
          return UsbError::kNone;
        case dfu::kManifestSync:
          // This state is passed twice. After the empty DNLOAD it leads into manifestation; a
          // tolerant chip comes back to it with the image applied and goes on to dfuIDLE.
          if (m_applied) {
            m_state = dfu::kDfuIdle;
            StatusLocked(data, pTransferred, 0);
            return UsbError::kNone;
          }
          m_state = dfu::kManifest;
          m_busyUntil = now + std::chrono::milliseconds(m_manifestPollMs);
          StatusLocked(data, pTransferred, m_manifestPollMs);
          return UsbError::kNone;
        case dfu::kManifest:
          // No stall here: the transfer times out and the state stays, so a later poll can still
          // complete the manifestation.
          if (now < m_busyUntil) {
            RefuseLocked("a poll during manifestation before its poll time is over");
            return UsbError::kTimeout;
          }
          // From here on Reset brings the chip back with what the device holds after its
          // manifestation.
          m_applied = true;
          {
            std::lock_guard device(m_device->m_mutex);
            ++m_device->m_nManifests;
          }
          if (!m_tolerant) {
            m_state = dfu::kManifestWaitReset;
            return UsbError::kTimeout;  // it cannot answer any more
          }
          m_state = dfu::kManifestSync;
          StatusLocked(data, pTransferred, 0);
          return UsbError::kNone;
        // A chip that is not tolerant leaves GETSTATUS unanswered until it is reset.
        case dfu::kManifestWaitReset: return UsbError::kTimeout;
        default: StatusLocked(data, pTransferred, 0); return UsbError::kNone;
      }
    }
    case dfu::kGetState:
      // A busy chip (writing a block or the image) answers nothing.
      if (!in || data.empty() || m_state == dfu::kDnBusy || m_state == dfu::kManifest) return outOfState();
      data[0] = m_state;
      if (pTransferred != nullptr) *pTransferred = 1;
      return UsbError::kNone;
    case dfu::kClrStatus:
      // Valid in the error state alone. It drops the collected image, so the host has to download
      // from block 0 again.
      if (in || m_state != dfu::kError) return outOfState();
      m_state = dfu::kDfuIdle;
      m_status = dfu::kOk;
      m_nextBlock = 0;
      m_image.clear();
      return UsbError::kNone;
    case dfu::kAbort:
      // Only between downloads and between blocks, after the block's status.
      if (in || (m_state != dfu::kDfuIdle && m_state != dfu::kDnloadIdle)) return outOfState();
      m_state = dfu::kDfuIdle;
      m_nextBlock = 0;
      m_image.clear();
      return UsbError::kNone;
    case dfu::kDnload: {
      if (in) return outOfState();
      // An empty block ends the download. It needs dnloadIDLE, so at least one block must have
      // been sent and the status of the last one polled to its end.
      if (data.empty()) {
        if (m_state != dfu::kDnloadIdle) return outOfState();
        if (m_endOfDownload == SimEndOfDownload::kGoneBefore) {
          // The device keeps the blocks it got, with the image still marked as not whole.
          std::lock_guard device(m_device->m_mutex);
          m_device->m_present = false;
          return UsbError::kNoDevice;
        }
        if (m_endOfDownload == SimEndOfDownload::kIoError) return UsbError::kIo;
        // Recorded only; the download is completed as usual.
        if (IsDfuSuffixed(m_image)) RefuseLocked("an image that still carries its DFU suffix");
        {
          std::lock_guard device(m_device->m_mutex);
          m_device->m_image = m_image;
          m_device->m_bImageWhole = true;
          if (m_endOfDownload == SimEndOfDownload::kLeavesAfter) {
            // Counted as a manifestation here, because this way bypasses the GETSTATUS step that
            // counts it otherwise.
            ++m_device->m_nManifests;
            m_device->m_present = false;
          }
        }
        if (m_endOfDownload == SimEndOfDownload::kLeavesAfter) {
          // It applies the image and restarts on its own.
          m_device->ReturnAfterManifest();
          ReenumerateLocked(ModeOfDevice());
          return UsbError::kNone;
        }
        m_state = dfu::kManifestSync;
        return UsbError::kNone;
      }
      if (m_state != dfu::kDfuIdle && m_state != dfu::kDnloadIdle) return outOfState();
      // Blocks count from 0 without gaps. One sent twice is refused like one left out, and either
      // stops the download with an error.
      if (value != m_nextBlock) {
        RefuseLocked("block " + std::to_string(value) + " where block " + std::to_string(m_nextBlock) + " was due");
        return StallLocked(dfu::kErrStalledPacket);
      }
      if (data.size() > m_transferSize) {
        RefuseLocked("a block of " + std::to_string(data.size()) + " bytes");
        return StallLocked(dfu::kErrStalledPacket);
      }
      // Taken out of the map before it runs, so it runs once even if the block is sent again. The
      // chip's lock is held meanwhile.
      if (auto action = m_blockActions.find(value); action != m_blockActions.end()) {
        const std::function<void()> run = std::move(action->second);
        m_blockActions.erase(action);
        run();
      }
      // Leaves before the block is stored, so the image ends with the block before it.
      if (value == m_unplugAtBlock) {
        std::lock_guard device(m_device->m_mutex);
        m_device->m_present = false;
        return UsbError::kNoDevice;
      }
      // The transfer itself stalls and the data is not kept. FailBlock, in contrast, takes the
      // block and reports the error at the next GETSTATUS.
      if (auto stall = m_stallBlocks.find(value); stall != m_stallBlocks.end()) return StallLocked(stall->second);
      // A block cut short still counts as taken and the next number is due. The host can notice
      // from the transferred count alone, as the status reports no error.
      std::size_t taken = data.size();
      if (auto cut = m_shortBlocks.find(value); cut != m_shortBlocks.end()) taken = std::min(taken, cut->second);
      m_image.append(reinterpret_cast<const char*>(data.data()), taken);
      if (pTransferred != nullptr) *pTransferred = taken;
      {
        // The device's copy is renewed with each block, so an interrupted download shows how far
        // it came. The flag stays false until the empty DNLOAD.
        std::lock_guard device(m_device->m_mutex);
        m_device->m_image = m_image;
        m_device->m_bImageWhole = false;
      }
      m_busyBlock = value;
      ++m_nextBlock;
      m_state = dfu::kDnloadSync;
      return UsbError::kNone;
    }
    default: return outOfState();
  }
}

// --- faults and observation ---

void SimUsbChip::SetPsStatus(std::uint16_t key, std::uint16_t status) {
  std::lock_guard lock(m_mutex);
  m_psStatus[key] = status;
}

void SimUsbChip::ClearPsStatus(std::uint16_t key) {
  std::lock_guard lock(m_mutex);
  m_psStatus.erase(key);
}

void SimUsbChip::SetStaleAnswers(int n, bool bThenTheAnswer) {
  // Holds for each later command until it is set again: with 2 and false, each is followed by two
  // stale events and no answer of its own.
  std::lock_guard lock(m_mutex);
  m_staleAnswers = n;
  m_answerAfterStale = bThenTheAnswer;
}

void SimUsbChip::SetAnswerNamesKey(std::uint16_t key, std::uint16_t otherKey) {
  std::lock_guard lock(m_mutex);
  m_answerKeys[key] = otherKey;
}

void SimUsbChip::SetSilent(bool silent) {
  // Well-formed commands are still taken and logged, and their transfers succeed; just the answers
  // are missing.
  std::lock_guard lock(m_mutex);
  m_silent = silent;
}

void SimUsbChip::SetAccessDenied(bool denied) {
  std::lock_guard lock(m_mutex);
  m_accessDenied = denied;
}

void SimUsbChip::SetInterfaceBusy(bool busy) {
  std::lock_guard lock(m_mutex);
  m_interfaceBusy = busy;
}

void SimUsbChip::IgnoreDetaches(int n) {
  std::lock_guard lock(m_mutex);
  m_ignoreDetaches = n;
}

void SimUsbChip::StallDetach(bool stall) {
  std::lock_guard lock(m_mutex);
  m_stallDetach = stall;
}

void SimUsbChip::StallBlock(int nBlock, std::uint8_t status) {
  std::lock_guard lock(m_mutex);
  m_stallBlocks[nBlock] = status;
}

void SimUsbChip::FailBlock(int nBlock, std::uint8_t status) {
  std::lock_guard lock(m_mutex);
  m_failBlocks[nBlock] = status;
}

void SimUsbChip::UnplugAtBlock(int nBlock) {
  std::lock_guard lock(m_mutex);
  m_unplugAtBlock = nBlock;
}

void SimUsbChip::OnBlock(int nBlock, std::function<void()> action) {
  std::lock_guard lock(m_mutex);
  m_blockActions[nBlock] = std::move(action);
}

void SimUsbChip::TakeBlockShort(int nBlock, std::size_t nBytes) {
  std::lock_guard lock(m_mutex);
  m_shortBlocks[nBlock] = nBytes;
}

void SimUsbChip::SetEndOfDownload(SimEndOfDownload how) {
  std::lock_guard lock(m_mutex);
  m_endOfDownload = how;
}

void SimUsbChip::SetPollTimeout(std::uint32_t ms, int nFrom) {
  std::lock_guard lock(m_mutex);
  m_pollMs = ms;
  m_pollFrom = nFrom;
}

void SimUsbChip::SetManifestPollTimeout(std::uint32_t ms) {
  std::lock_guard lock(m_mutex);
  m_manifestPollMs = ms;
}

void SimUsbChip::SetWillDetach(bool willDetach) {
  std::lock_guard lock(m_mutex);
  m_willDetach = willDetach;
}

void SimUsbChip::SetManifestationTolerant(bool tolerant) {
  std::lock_guard lock(m_mutex);
  m_tolerant = tolerant;
}

void SimUsbChip::SetTransferSize(std::uint16_t bytes) {
  std::lock_guard lock(m_mutex);
  m_transferSize = bytes;
}

void SimUsbChip::ClearDownloadFaults() {
  // Takes back the faults of a download and the poll time of its blocks. The manifestation's poll
  // time, the transfer size, the detach settings and the tolerance stay as set.
  std::lock_guard lock(m_mutex);
  m_stallBlocks.clear();
  m_failBlocks.clear();
  m_unplugAtBlock = -1;
  m_blockActions.clear();
  m_shortBlocks.clear();
  m_endOfDownload = SimEndOfDownload::kTaken;
  m_pollMs = 1;
}

void SimUsbChip::SetAbsentLooks(int n) {
  std::lock_guard lock(m_mutex);
  // Takes effect at the next re-enumeration, which copies the number into its countdown; a chip
  // already on the bus is not hidden.
  m_absentLooks = n;
}

void SimUsbChip::PowerCycle() {
  // The device restarts first, outside the chip's lock. The chip then comes up in normal mode, and
  // handles opened before are stale.
  m_device->PowerCycle();
  std::lock_guard lock(m_mutex);
  ReenumerateLocked(Mode::kNormal);
}

void SimUsbChip::MoveTo(std::string place) {
  {
    // The lock ends with this block because PowerCycle takes it itself. The chip then
    // re-enumerates at its new place.
    std::lock_guard lock(m_mutex);
    m_place = std::move(place);
  }
  PowerCycle();
}

bool SimUsbChip::KernelDriverBound() const {
  std::lock_guard lock(m_mutex);
  return m_kernelDriver;
}

int SimUsbChip::Detaches() const {
  std::lock_guard lock(m_mutex);
  return m_detaches;
}

int SimUsbChip::Resets() const {
  std::lock_guard lock(m_mutex);
  return m_resets;
}

std::vector<std::string> SimUsbChip::Commands() const {
  std::lock_guard lock(m_mutex);
  return m_commands;
}

std::vector<std::string> SimUsbChip::DfuRequests() const {
  std::lock_guard lock(m_mutex);
  return m_dfuRequests;
}

std::uint8_t SimUsbChip::DfuState() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}

// ---------------------------------------------------------------------------
// SimUsbChipBus

namespace {

// An open chip: its transfers fail once the chip has left the bus or come
// back as another device.
class SimUsbHandle final : public platform::IUsbDeviceHandle {
 public:
  // Remembers the generation at opening, which dates the handle. It is read through m_chip, so
  // that member has to stay declared before m_generation.
  SimUsbHandle(std::shared_ptr<SimUsbChip> chip, SimChipClock* clock)
      : m_chip(std::move(chip)), m_generation(m_chip->Generation()), m_clock(clock) {}
  ~SimUsbHandle() override {
    // Walks a copy, because ReleaseInterface erases from m_claimed and would invalidate the loop's
    // iterator.
    for (std::uint8_t n : std::set<std::uint8_t>(m_claimed)) ReleaseInterface(n);
  }

  UsbError ClaimInterface(std::uint8_t nInterface) override {
    if (Stale()) return UsbError::kNoDevice;
    const UsbError error = m_chip->Claim(nInterface);
    if (error == UsbError::kNone) m_claimed.insert(nInterface);
    return error;
  }
  void ReleaseInterface(std::uint8_t nInterface) override {
    // A stale handle forgets its claim without telling the chip. The claims of its generation are
    // gone already, and a newer handle may have claimed the same interface.
    if (m_claimed.erase(nInterface) != 0 && !Stale()) m_chip->Release(nInterface);
  }
  UsbError ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                           std::span<std::uint8_t> data, unsigned, std::size_t* pTransferred) override {
    NoteUnitCall([&] {
      char text[64];
      std::snprintf(text, sizeof text, "a control transfer (request type 0x%02X, request 0x%02X)", unsigned(requestType),
                    unsigned(request));
      return Named(text);
    });
    if (pTransferred != nullptr) *pTransferred = 0;
    if (Stale()) {
      // The command is noted all the same, so that Exchanges shows what the host tried to send
      // after the chip had gone.
      if (requestType == platform::bccmd::kRequestType && request == platform::bccmd::kRequest) m_chip->NoteUnreached(data);
      return UsbError::kNoDevice;
    }
    return m_chip->Control(requestType, request, value, index, data, pTransferred);
  }
  UsbError InterruptRead(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned timeoutMs,
                         std::size_t* pTransferred) override {
    NoteUnitCall([&] { return Named("an event read"); });
    if (pTransferred != nullptr) *pTransferred = 0;
    if (Stale()) return UsbError::kNoDevice;
    unsigned waited = 0;
    const UsbError error = m_chip->InterruptIn(endpoint, data, pTransferred, timeoutMs, &waited);
    // Charges the simulated wait to the clock after the chip's lock is released. Without a clock
    // the wait is dropped.
    if (waited > 0 && m_clock != nullptr) m_clock->Wait(waited);
    return error;
  }
  UsbError Reset() override {
    NoteUnitCall([&] { return Named("a reset"); });
    if (Stale()) return UsbError::kNoDevice;
    return m_chip->Reset();
  }

 private:
  // A call of this chip as the thread watch names it.
  std::string Named(const std::string& what) const { return "chip on USB: " + what + " at " + m_chip->Place(); }

  // The generation catches a chip that left and came back between two calls, which presence alone
  // would not show.
  bool Stale() const { return !m_chip->IsListed() || m_chip->Generation() != m_generation; }

  std::shared_ptr<SimUsbChip> m_chip;
  int m_generation;
  SimChipClock* m_clock;
  std::set<std::uint8_t> m_claimed;
};

}  // namespace

std::shared_ptr<SimUsbChip> SimUsbChipBus::AddChip(std::uint16_t productId, std::string place) {
  std::lock_guard lock(m_mutex);
  if (place.empty()) place = "1-" + std::to_string(m_nextPort++);
  auto device = std::make_shared<SimBlueCoreDevice>(productId);
  // Sets a unit address, based on the number of chips on the bus so far, where the device's store
  // has key 0x0001.
  if (device->Key(0x0001)) device->SetAddress(SimUnitAddress(int(m_chips.size())));
  auto chip = std::make_shared<SimUsbChip>(std::move(device), place);
  m_chips.push_back(chip);
  return chip;
}

// The first chip in the order of adding keeps the place; a later one on the same place gets a
// refusal on itself but is listed all the same. Chips off the bus hold no place.
void SimUsbChipBus::CheckPlacesLocked() {
  std::vector<std::string> held;
  for (const auto& chip : m_chips) {
    if (!chip->IsListed()) continue;
    const std::string place = chip->Place();
    if (std::find(held.begin(), held.end(), place) != held.end()) {
      chip->Refuse("listed on " + place + ", which another device holds");
    } else {
      held.push_back(place);
    }
  }
}

// Adds a device that is no chip, with one HID interface and one interrupt endpoint. It appears in
// both listings, but Open does not find it.
void SimUsbChipBus::AddOther(std::uint16_t vendorId, std::uint16_t productId) {
  std::lock_guard lock(m_mutex);
  platform::UsbDeviceInfo info;
  info.place = "1-" + std::to_string(m_nextPort++);
  info.vendorId = vendorId;
  info.productId = productId;
  platform::UsbInterfaceInfo hid;
  hid.interfaceClass = 3;
  hid.endpoints.push_back({0x81, 3, 8});
  info.interfaces.push_back(hid);
  m_others.push_back(info);
}

void SimUsbChipBus::Remove(const std::shared_ptr<SimUsbChip>& chip) {
  std::lock_guard lock(m_mutex);
  // The bus drops its reference only. A handle still open shares the chip and goes on working with
  // it.
  m_chips.erase(std::remove(m_chips.begin(), m_chips.end(), chip), m_chips.end());
}

bool SimUsbChipBus::ListDevices(std::vector<platform::UsbDeviceInfo>& devices) {
  devices.clear();
  std::lock_guard lock(m_mutex);
  CheckPlacesLocked();
  for (const auto& chip : m_chips) {
    // The order matters: a chip that is off the bus does not use up its absent looks.
    if (chip->IsListed() && chip->ConsumeListing()) devices.push_back(chip->Info());
  }
  devices.insert(devices.end(), m_others.begin(), m_others.end());
  return true;
}

std::unique_ptr<platform::IUsbDeviceHandle> SimUsbChipBus::Open(const std::string& place, platform::UsbError* pError) {
  std::shared_ptr<SimUsbChip> found;
  SimChipClock* clock = nullptr;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& chip : m_chips) {
      // Goes by presence, not by the absent looks, so a chip still hidden from the full listing
      // can be opened. If two share a place, the later one is taken.
      if (chip->Place() == place && chip->IsListed()) found = chip;
    }
    clock = m_clock;
  }
  // Asked after the bus's lock is released. An error means no handle: not found, gone meanwhile or
  // access denied.
  UsbError error = found ? found->Open() : UsbError::kNotFound;
  if (pError != nullptr) *pError = error;
  if (error != UsbError::kNone) return nullptr;
  return std::make_unique<SimUsbHandle>(found, clock);
}

bool SimUsbChipBus::ListDevices(std::vector<platform::UsbDeviceIds>& devices) {
  devices.clear();
  std::lock_guard lock(m_mutex);
  CheckPlacesLocked();
  for (const auto& chip : m_chips) {
    // This listing of ids neither heeds nor uses up absent looks, so it shows a chip that the full
    // listing still leaves out.
    if (chip->IsListed()) devices.push_back({chip->Device().VendorId(), chip->Device().ProductId(), chip->Place()});
  }
  for (const platform::UsbDeviceInfo& other : m_others) {
    devices.push_back({other.vendorId, other.productId, other.place});
  }
  return true;
}

void SimUsbChipBus::SetClock(SimChipClock* clock) {
  std::lock_guard lock(m_mutex);
  // Handles take the clock when they are opened, so set it before Open. It must outlive them, as
  // they keep a plain pointer.
  m_clock = clock;
}

platform::Layers SimUsbChipBus::Layers(platform::IDfuEngine& engine) {
  platform::Layers layers;
  // The layers hold plain pointers, so the bus and the engine must outlive their use.
  layers.usb = this;
  layers.dfu = &engine;
  return layers;
}

}  // namespace sim
