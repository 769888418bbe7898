/*
 * Simulates headsets reached through a store of numbered keys, along with the engine that lists
 * them and the transport that reads and writes their keys. A client gets a path from the engine,
 * connects a transport to it, and each read or write then goes through the transport to the
 * device's Get or Set. There the request meets the checks in order: presence, a scheduled fault,
 * then buffer, length and planned failures, before it touches the store. A device that went and
 * came back raises its connection epoch, so transports connected earlier get no answer until they
 * connect again. Tests set keys and faults directly on the device and read its logs afterwards. A
 * small list of removable drives stands apart from all this.
 */
#include "support/sim/SimBlueCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/UsbDevices.h"
#include "support/sim/SimCallWatch.h"
#include "transport/UsbVendor.h"

namespace sim {
namespace {

// Shared by all devices of the process, so two devices with the same product id still differ in
// name and in their built path.
std::atomic<int> g_nextSerial{0};

std::string NameOf(int serial) { return "sim-bluecore-" + std::to_string(serial); }

// The model code a product id names in either mode (0 for 0x0001, a device
// without its USB identity yet, and 0xFFFF).
uint16_t ModelOfProductId(uint16_t productId) {
  // Dropping the top bit makes 0x3116 and 0xB116 give the same model, 0x3116. 0x8001 falls to
  // 0x0001 and gives 0. 0xFFFF needs its own test, because it would otherwise pass as 0x7FFF.
  const uint16_t model = uint16_t(productId & 0x7FFF);
  return model > 0x0001 && productId != 0xFFFF ? model : 0;
}

// A request to an unplugged device, through a connection made before: the
// engine gets no answer.
platform::DfuResult Gone() { return platform::DfuResult(platform::kDfuNoAnswer, "the device is gone"); }

// A persistent-store command or answer: the vendor command, channel and
// message headers before the value.
constexpr size_t kStoreMessageHeaderBytes = 20;

std::string KeyText(uint16_t key) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", unsigned(key));
  return text;
}

}  // namespace

// Returns the fixed size of a key's value in bytes, or 0 for a key without one, such as the name
// at 0x0108. Each fixed size is even, so it divides exactly into 16-bit words. The 0 makes SetKey
// store a value as it comes and makes CheckLengthLocked use its looser rules.
size_t SimPsKeyBytes(uint16_t key) {
  switch (key) {
    case 0x0001: return 8;    // Bluetooth address
    case 0x02A3: return 2;    // model code
    case 0x02A4: return 4;    // firmware version
    case 0x0293: return 4;    // alternative firmware version
    case 0x028E: return 4;    // feature word and a spare word
    case 0x0298: return 2;    // intercom VOX
    case 0x0299: return 2;    // hands-free VOX
    case 0x00EF: return 8;    // feature mask
    case 0x2280: case 0x2281: case 0x2282: return 40;  // speed-dial numbers
    case 0x029F: return 30;   // FM record
    case 0x02AC: return 2;    // radio transmit gain
    case 0x02AA: return 2;    // audio channel time-out
    case 0x02BE: case 0x02BF: case 0x02CB: return 2;              // USB identity
    case 0x02BD: case 0x02C7: case 0x02D4: return 6;              // USB identity
    case 0x0017: case 0x0021: case 0x002D: case 0x01F6: case 0x0209: case 0x0242: return 2;  // patches
    default: return 0;
  }
}

std::array<uint8_t, 8> SimUnitAddress(int n) {
  std::array<uint8_t, 8> address = kSimBlueCoreAddress;
  // The two bytes are added as one number so that a carry passes from byte 2 to byte 3: 0xFF and
  // 0x00 with n = 1 become 0x00 and 0x01. A carry out of byte 3 is dropped, and the other bytes
  // stay the same for every unit.
  const int nLow = address[2] + address[3] * 256 + n;  // the LAP's low bytes, b3 b2
  address[2] = uint8_t(nLow & 0xFF);
  address[3] = uint8_t((nLow >> 8) & 0xFF);
  return address;
}

// --- SimBlueCoreDevice ---

SimBlueCoreDevice::SimBlueCoreDevice(uint16_t productId)
    : m_serial(g_nextSerial++),
      m_vendorId(GetMakerUsbVendorId()),
      m_productId(productId),
      m_connectable(productId < 0x8000) {
  // Without a model the store stays empty, and each read of it finds no such key until a test sets
  // one. Apart from this, a product id of 0x8000 or above starts out refusing connections until
  // SetConnectable(true).
  if (const uint16_t model = ModelOfProductId(productId)) {
    SetModel(model);
    SetAddress(kSimBlueCoreAddress);
    SetName("Sim BlueCore");
    SetVersion(42, 0, 0, 0);
  }
}

uint16_t SimBlueCoreDevice::VendorId() const {
  std::lock_guard lock(m_mutex);
  return m_vendorId;
}

void SimBlueCoreDevice::SetVendorId(uint16_t vendorId) {
  std::lock_guard lock(m_mutex);
  m_vendorId = vendorId;
}

uint16_t SimBlueCoreDevice::ProductId() const {
  std::lock_guard lock(m_mutex);
  return m_productId;
}

void SimBlueCoreDevice::SetProductId(uint16_t productId) {
  std::lock_guard lock(m_mutex);
  m_productId = productId;
}

std::string SimBlueCoreDevice::Path() const {
  std::lock_guard lock(m_mutex);
  // A path given by SetPath stays fixed. The built one follows the current ids, so after
  // SetProductId a client that kept the old path no longer finds the device.
  if (!m_path.empty()) return m_path;
  char path[64];
  std::snprintf(path, sizeof path, "usb#VID_%04X&PID_%04X#sim%d", unsigned(m_vendorId), unsigned(m_productId),
                m_serial);
  return path;
}

void SimBlueCoreDevice::SetPath(std::string path) {
  std::lock_guard lock(m_mutex);
  m_path = std::move(path);
}

std::string SimBlueCoreDevice::Place() const {
  std::lock_guard lock(m_mutex);
  return m_place;
}

void SimBlueCoreDevice::SetPlace(std::string place) {
  std::lock_guard lock(m_mutex);
  m_place = std::move(place);
}

// Puts a value straight into the store, past the faults and the write log, as a test's
// preparation. A short value of a fixed-size key is filled up with zero words: one word for 0x028E
// becomes two. One that is too long fails the running test and is then cut to size.
void SimBlueCoreDevice::SetKey(uint16_t key, std::vector<uint16_t> words) {
  const size_t bytes = SimPsKeyBytes(key);
  if (bytes != 0) {
    EXPECT_LE(words.size() * 2, bytes) << "key " << KeyText(key) << " holds " << bytes << " bytes";
    words.resize(bytes / 2, 0);
  }
  std::lock_guard lock(m_mutex);
  m_store[key] = std::move(words);
}

void SimBlueCoreDevice::SetKeyBytes(uint16_t key, const std::vector<uint8_t>& bytes) {
  // Rounds up to whole words, so an odd last byte is followed by a zero byte.
  std::vector<uint16_t> words((bytes.size() + 1) / 2, 0);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
  SetKey(key, std::move(words));
}

void SimBlueCoreDevice::EraseKey(uint16_t key) {
  std::lock_guard lock(m_mutex);
  m_store.erase(key);
}

std::optional<std::vector<uint16_t>> SimBlueCoreDevice::Key(uint16_t key) const {
  std::lock_guard lock(m_mutex);
  auto it = m_store.find(key);
  if (it == m_store.end()) return std::nullopt;
  return it->second;
}

std::map<uint16_t, std::vector<uint16_t>> SimBlueCoreDevice::Keys() const {
  std::lock_guard lock(m_mutex);
  return m_store;
}

void SimBlueCoreDevice::SetModel(uint16_t model) { SetKey(0x02A3, {model}); }

void SimBlueCoreDevice::SetAddress(const std::array<uint8_t, 8>& bytes) {
  SetKeyBytes(0x0001, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void SimBlueCoreDevice::SetName(const std::string& name) {
  std::vector<uint8_t> bytes(name.begin(), name.end());
  // The ending zero is part of the stored value. "Sim BlueCore" has 12 characters, which makes 13
  // bytes and so 7 words, or 14 bytes when read.
  bytes.push_back(0);
  SetKeyBytes(0x0108, bytes);
}

void SimBlueCoreDevice::SetVersion(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  SetKeyBytes(0x02A4, {b0, b1, b2, b3});
}

void SimBlueCoreDevice::SetConnectable(bool connectable) {
  std::lock_guard lock(m_mutex);
  m_connectable = connectable;
}

void SimBlueCoreDevice::FailGet(uint16_t key) {
  std::lock_guard lock(m_mutex);
  m_failGets.insert(key);
}

void SimBlueCoreDevice::FailAllGets(bool fail) {
  std::lock_guard lock(m_mutex);
  m_failAllGets = fail;
}

void SimBlueCoreDevice::FailSet(uint16_t key, bool bFail) {
  std::lock_guard lock(m_mutex);
  if (bFail) {
    m_failSets.insert(key);
  } else {
    m_failSets.erase(key);
  }
}

void SimBlueCoreDevice::FailAllSets(bool fail) {
  std::lock_guard lock(m_mutex);
  // This switch is separate from the keys given to FailSet, which go on failing after
  // FailAllSets(false). Reads work the same way with FailGet.
  m_failAllSets = fail;
}

// Lets n more requests through and then applies the fault. With n = 2 the next two requests count
// down to 0 and the third one meets it, as does each later request while the count stays at 0.
// Requests to an unplugged device return earlier and are not counted.
void SimBlueCoreDevice::FailRequestsAfter(int n, SimPsFault fault) {
  std::lock_guard lock(m_mutex);
  m_faultAfter = n;
  m_fault = fault;
}

std::optional<SimPsFault> SimBlueCoreDevice::ActiveFault() const {
  std::lock_guard lock(m_mutex);
  // Only looks at the count. FaultLocked is what moves it on, so asking here uses up no request.
  if (m_faultAfter == 0) return m_fault;
  return std::nullopt;
}

void SimBlueCoreDevice::CameBackLocked() {
  // -1 means that no fault is scheduled. The higher epoch cuts off the transports connected
  // before, which compare it with the one they noted.
  m_faultAfter = -1;
  ++m_nConnectionEpoch;
}

void SimBlueCoreDevice::GoneAndBack() {
  std::lock_guard lock(m_mutex);
  CameBackLocked();
}

int SimBlueCoreDevice::ConnectionEpoch() const {
  std::lock_guard lock(m_mutex);
  return m_nConnectionEpoch;
}

std::optional<SimPsFault> SimBlueCoreDevice::FaultLocked() {
  if (m_faultAfter == 0) {
    const SimPsFault fault = m_fault;
    // This fault strikes once. The device is back straight away and works again for a client that
    // makes a new connection.
    if (fault == SimPsFault::kGoneAndBack) CameBackLocked();
    return fault;
  }
  if (m_faultAfter > 0) --m_faultAfter;
  return std::nullopt;
}

// Turns a fault into the result the client sees. The caller holds m_mutex, as kGone also changes
// the device's state.
platform::DfuResult SimBlueCoreDevice::FaultResultLocked(SimPsFault fault) {
  const auto unanswered = [](const std::string& what, platform::UsbError error) {
    return platform::DfuResult(platform::kDfuNoAnswer, what + ": " + platform::UsbErrorText(error));
  };
  switch (fault) {
    case SimPsFault::kSilent: return platform::DfuResult(platform::kDfuNoAnswer, "the chip did not answer");
    case SimPsFault::kStall: return unanswered("the command did not reach the chip", platform::UsbError::kStall);
    case SimPsFault::kIoError: return unanswered("the command did not reach the chip", platform::UsbError::kIo);
    case SimPsFault::kGone:
      // Later requests then fail the presence check in Get and Set and never reach the fault
      // again, until Plug() is called.
      m_present = false;
      return unanswered("the command did not reach the chip", platform::UsbError::kNoDevice);
    case SimPsFault::kGoneAndBack: return unanswered("the command did not reach the chip", platform::UsbError::kNoDevice);
    case SimPsFault::kEventsFail: return unanswered("the chip's answer did not arrive", platform::UsbError::kIo);
    case SimPsFault::kTimeOutStatus: return platform::DfuResult(platform::kDfuRefused, "the chip answered: time-out");
  }
  return platform::DfuResult(platform::kDfuFailed, "an unknown fault");
}

void SimBlueCoreDevice::SetRefusalsExpected(bool expected) {
  std::lock_guard lock(m_mutex);
  m_refusals.SetExpected(expected);
}

std::vector<std::string> SimBlueCoreDevice::Refusals() const {
  std::lock_guard lock(m_mutex);
  return m_refusals.Entries();
}

std::optional<platform::DfuResult> SimBlueCoreDevice::CheckLengthLocked(const char* what, uint16_t key,
                                                                        size_t bytes) {
  size_t length = SimPsKeyBytes(key);
  const bool fixed = length != 0;
  const bool read = std::string_view(what) == "read";
  // A key without a fixed size is measured by the value it holds now, so that a buffer too small
  // for it is refused and not filled in part.
  if (!fixed && read) {
    auto it = m_store.find(key);
    if (it != m_store.end()) length = it->second.size() * 2;
  }
  // A key of no fixed length is read into a buffer that holds its value.
  const bool fits = fixed ? bytes == length
                  : read  ? bytes >= length && bytes <= platform::kPsMaxBytes
                          : bytes != 0 && bytes % 2 == 0 && bytes <= platform::kPsMaxBytes;
  if (fits) return std::nullopt;
  const std::string reason = std::string("a ") + what + " of " + std::to_string(bytes) + " bytes of key " +
                             KeyText(key) + (length != 0 ? ", which holds " + std::to_string(length) : std::string());
  char device[32];
  std::snprintf(device, sizeof device, "BlueCore device %04X", unsigned(m_productId));
  // Only wrong lengths are recorded here. The failures a test plans with FailGet, FailSet or a
  // fault are the test's own doing and leave no entry.
  m_refusals.Record(device, reason);
  return platform::DfuResult(platform::kDfuBadLength, reason);
}

bool SimBlueCoreDevice::IsPresent() const {
  std::lock_guard lock(m_mutex);
  return m_present;
}

void SimBlueCoreDevice::Unplug() {
  std::lock_guard lock(m_mutex);
  m_present = false;
}

void SimBlueCoreDevice::Plug() {
  std::lock_guard lock(m_mutex);
  m_present = true;
}

std::vector<SimBlueCoreDevice::PsWrite> SimBlueCoreDevice::Writes() const {
  std::lock_guard lock(m_mutex);
  return m_writes;
}

std::vector<uint16_t> SimBlueCoreDevice::RefusedWrites() const {
  std::lock_guard lock(m_mutex);
  return m_refused;
}

std::vector<uint16_t> SimBlueCoreDevice::Reads() const {
  std::lock_guard lock(m_mutex);
  return m_reads;
}

// Forgets what was counted and logged, but keeps the store, the planned failures, a running fault
// countdown, the recorded refusals and the elapsed link time.
void SimBlueCoreDevice::ClearLog() {
  std::lock_guard lock(m_mutex);
  m_writes.clear();
  m_refused.clear();
  m_reads.clear();
  m_connectAttempts = 0;
  m_nRequests = 0;
  m_activities.clear();
  m_nManifests = 0;
}

int SimBlueCoreDevice::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_nRequests;
}

void SimBlueCoreDevice::SetLinkModel(int packetBytes, int frameMs, std::shared_ptr<SimLinkClock> clock) {
  std::lock_guard lock(m_mutex);
  m_linkPacketBytes = std::max(packetBytes, 0);
  // A frame time of 0, which a negative one also becomes, switches the time model off:
  // PassLinkWait then adds nothing and leaves the clock alone.
  m_linkFrameMs = std::max(frameMs, 0);
  m_linkClock = std::move(clock);
}

long long SimBlueCoreDevice::ElapsedMs() const {
  std::lock_guard lock(m_mutex);
  return m_elapsedMs;
}

void SimBlueCoreDevice::PassLinkTime(std::initializer_list<size_t> transfers) {
  long long ms = 0;
  {
    std::lock_guard lock(m_mutex);
    for (size_t bytes : transfers) ms += LinkPackets(bytes, m_linkPacketBytes) * m_linkFrameMs;
  }
  // Called after the block above has released m_mutex, since PassLinkWait locks it again.
  PassLinkWait(ms);
}

void SimBlueCoreDevice::PassLinkWait(long long ms) {
  std::shared_ptr<SimLinkClock> clock;
  {
    std::lock_guard lock(m_mutex);
    if (m_linkFrameMs <= 0 || ms <= 0) return;
    m_elapsedMs += ms;
    clock = m_linkClock;
  }
  // The clock moves on without the device's lock held, so whatever it sets going can call this
  // device.
  if (clock) clock->Pass(ms);
}

int SimBlueCoreDevice::ConnectAttempts() const {
  std::lock_guard lock(m_mutex);
  return m_connectAttempts;
}

bool SimBlueCoreDevice::Connect() {
  std::lock_guard lock(m_mutex);
  // Counted before the outcome is known, so refused attempts show in ConnectAttempts() as well.
  ++m_connectAttempts;
  return m_present && m_connectable;
}

platform::DfuResult SimBlueCoreDevice::Get(uint16_t key, uint8_t* buffer, size_t bytes, uint16_t* pRead) {
  // Cleared before any check, so a failed read leaves zeros and a count of 0, not the caller's old
  // bytes.
  if (buffer != nullptr) std::fill(buffer, buffer + bytes, uint8_t(0));
  if (pRead != nullptr) *pRead = 0;
  std::lock_guard lock(m_mutex);
  // Logged before the presence check, so Reads() and Requests() include reads that failed or got
  // no answer.
  m_reads.push_back(key);
  ++m_nRequests;
  if (!m_present) return Gone();
  if (const std::optional<SimPsFault> fault = FaultLocked()) return FaultResultLocked(*fault);
  if (buffer == nullptr) return platform::DfuResult(platform::kDfuBadLength, "no buffer");
  if (m_failAllGets || m_failGets.count(key) != 0) {
    return platform::DfuResult(platform::kDfuRefused, "read refused");
  }
  auto it = m_store.find(key);
  if (it == m_store.end()) return platform::DfuResult(platform::kDfuNoSuchKey, "no such key");
  if (auto refused = CheckLengthLocked("read", key, bytes)) return *refused;
  const size_t stored = it->second.size() * 2;
  // A fixed key stores exactly the bytes asked for. For other keys the buffer may be larger, and
  // its rest keeps the zeros written at the start.
  std::memcpy(buffer, it->second.data(), std::min(bytes, stored));
  // Reports the size of the value and not of the buffer: a 14-byte name read into 64 bytes gives
  // 14.
  if (pRead != nullptr) *pRead = uint16_t(stored);
  return {};
}

platform::DfuResult SimBlueCoreDevice::Set(uint16_t key, const uint8_t* buffer, size_t bytes) {
  std::lock_guard lock(m_mutex);
  ++m_nRequests;
  // A write that finds no device or meets a fault returns before m_refused is touched, so
  // RefusedWrites() lists only those turned down after these two checks.
  if (!m_present) return Gone();
  if (const std::optional<SimPsFault> fault = FaultLocked()) return FaultResultLocked(*fault);
  if (buffer == nullptr) {
    m_refused.push_back(key);
    return platform::DfuResult(platform::kDfuBadLength, "no buffer");
  }
  if (auto refused = CheckLengthLocked("write", key, bytes)) {
    m_refused.push_back(key);
    return *refused;
  }
  if (m_failAllSets || m_failSets.count(key) != 0) {
    m_refused.push_back(key);
    return platform::DfuResult(platform::kDfuRefused, "write refused");
  }
  // The length check has let only even sizes through, so no byte is lost in the division.
  std::vector<uint16_t> words(bytes / 2);
  std::memcpy(words.data(), buffer, bytes);
  // The log gets its own copy first, because the next line moves the words into the store. A key
  // that wasn't there before is created by that write.
  m_writes.push_back({key, words});
  m_store[key] = std::move(words);
  return {};
}

// --- transport and session ---

class SimBccmdTransport final : public platform::IBccmdTransport {
 public:
  explicit SimBccmdTransport(SimDfuEngine& engine) : m_engine(engine) {}

  platform::DfuResult ConnectDevice(const std::string& path) override {
    NoteUnitCall([&] { return "chip store: a connection to " + path; });
    // Dropped first, so a failed attempt leaves the transport unconnected and not still tied to
    // the earlier device.
    m_device.reset();
    auto device = m_engine.FindByPath(path);
    if (!device) return platform::DfuResult(platform::kDfuNoDevice, "no device at " + path);
    if (!device->Connect()) return platform::DfuResult(platform::kDfuRefused, "the device refused the connection");
    m_device = device;
    // Each later read and write compares this with the device's current epoch. If they differ, the
    // device has been away since, and the connection is dead even though the device is present.
    m_nEpoch = device->ConnectionEpoch();
    return {};
  }

  platform::DfuResult BCCMDGetPS(uint16_t nKey, uint8_t* pBuffer, size_t nBytes, uint16_t* pBytesRead) override {
    NoteUnitCall([&] { return "chip store: key " + KeyText(nKey) + " read"; });
    auto device = m_device.lock();
    // The transport holds the device weakly, so this also covers one that has been destroyed since
    // the connection. The outputs are cleared here because Get, which normally does it, is not
    // reached.
    if (!device) {
      if (pBuffer != nullptr) std::fill(pBuffer, pBuffer + nBytes, uint8_t(0));
      if (pBytesRead != nullptr) *pBytesRead = 0;
      return platform::DfuResult(platform::kDfuNotConnected, "no connection");
    }
    if (device->ConnectionEpoch() != m_nEpoch) {
      if (pBuffer != nullptr) std::fill(pBuffer, pBuffer + nBytes, uint8_t(0));
      if (pBytesRead != nullptr) *pBytesRead = 0;
      return Gone();
    }
    const platform::DfuResult result = device->Get(nKey, pBuffer, nBytes, pBytesRead);
    // A read sends a bare header and gets the header plus the value back: 20 and 28 bytes for the
    // 8-byte address. The time passes even if the device refused the read, but not for the early
    // returns above.
    device->PassLinkTime({kStoreMessageHeaderBytes, kStoreMessageHeaderBytes + nBytes});
    return result;
  }

  platform::DfuResult BCCMDSetPS(uint16_t nKey, const uint8_t* pBuffer, size_t nBytes) override {
    NoteUnitCall([&] { return "chip store: key " + KeyText(nKey) + " written"; });
    // Tested before the connection, so a write that is not enabled never reaches the device and
    // shows in none of its logs.
    if (!m_engine.WritesEnabled()) {
      return platform::DfuResult(platform::kDfuNotEnabled, "changes to the device are not enabled");
    }
    auto device = m_device.lock();
    if (!device) return platform::DfuResult(platform::kDfuNotConnected, "no connection");
    if (device->ConnectionEpoch() != m_nEpoch) return Gone();
    const platform::DfuResult result = device->Set(nKey, pBuffer, nBytes);
    // The reverse of a read: the value travels with the command, and the answer is a bare header.
    device->PassLinkTime({kStoreMessageHeaderBytes + nBytes, kStoreMessageHeaderBytes});
    return result;
  }

 private:
  SimDfuEngine& m_engine;
  std::weak_ptr<SimBlueCoreDevice> m_device;
  int m_nEpoch = 0;  // the device's connection epoch when it was connected
};

// --- SimDfuEngine ---

void SimDfuEngine::Add(const std::shared_ptr<SimBlueCoreDevice>& device) {
  std::lock_guard lock(m_mutex);
  m_devices.push_back(device);
}

void SimDfuEngine::Remove(const std::shared_ptr<SimBlueCoreDevice>& device) {
  std::lock_guard lock(m_mutex);
  // Takes the device off the list but doesn't unplug it. A transport already connected goes on
  // working for as long as someone else keeps the device alive.
  m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
}

int SimDfuEngine::OpenCount() const {
  std::lock_guard lock(m_mutex);
  // 0 once each Init has had its Deinit, so a test can tell whether the engine was left open.
  return m_initCalls - m_deinitCalls;
}

int SimDfuEngine::InitCalls() const {
  std::lock_guard lock(m_mutex);
  return m_initCalls;
}

void SimDfuEngine::Init() {
  std::lock_guard lock(m_mutex);
  ++m_initCalls;
}

void SimDfuEngine::Deinit() {
  std::lock_guard lock(m_mutex);
  ++m_deinitCalls;
}

std::vector<std::shared_ptr<SimBlueCoreDevice>> SimDfuEngine::Devices() const {
  std::lock_guard lock(m_mutex);
  // Hands out a copy, so the lookups below question each device, which takes that device's lock,
  // without holding the engine's lock.
  return m_devices;
}

std::vector<std::string> SimDfuEngine::EnumerateDevices() {
  std::vector<std::string> names;
  for (const auto& device : Devices()) {
    if (device->IsPresent()) names.push_back(NameOf(device->m_serial));
  }
  return names;
}

std::string SimDfuEngine::PathInternal(const std::string& strName) {
  auto device = FindByName(strName);
  // A device that is unplugged is not found, so its name gives an empty path just as an unknown
  // name does.
  return device ? device->Path() : std::string();
}

std::string SimDfuEngine::PlaceOf(const std::string& path) {
  auto device = FindByPath(path);
  return device ? device->Place() : std::string();
}

std::unique_ptr<platform::IBccmdTransport> SimDfuEngine::NewTransport() {
  return std::make_unique<SimBccmdTransport>(*this);
}

int SimDfuEngine::GetUSBDeviceNames(std::vector<std::string>& names) {
  names = EnumerateDevices();
  return int(names.size());
}

std::shared_ptr<SimBlueCoreDevice> SimDfuEngine::FindByName(const std::string& name) const {
  for (const auto& device : Devices()) {
    if (device->IsPresent() && NameOf(device->m_serial) == name) return device;
  }
  return nullptr;
}

std::shared_ptr<SimBlueCoreDevice> SimDfuEngine::FindByPath(const std::string& path) const {
  for (const auto& device : Devices()) {
    // The path is worked out afresh at each lookup and so reflects the current ids. If SetPath
    // gave two present devices the same path, the one added first is found.
    if (device->IsPresent() && device->Path() == path) return device;
  }
  return nullptr;
}

// --- SimRemovableDrives ---

void SimRemovableDrives::Add(const std::filesystem::path& root) {
  std::lock_guard lock(m_mutex);
  // A root is listed once however often it is added, so one Remove is enough. Paths are compared
  // as written, which makes two spellings of one folder two drives.
  if (std::find(m_roots.begin(), m_roots.end(), root) == m_roots.end()) m_roots.push_back(root);
}

void SimRemovableDrives::Remove(const std::filesystem::path& root) {
  std::lock_guard lock(m_mutex);
  m_roots.erase(std::remove(m_roots.begin(), m_roots.end(), root), m_roots.end());
}

std::vector<std::filesystem::path> SimRemovableDrives::ListRemovableDrives() {
  std::lock_guard lock(m_mutex);
  return m_roots;
}

}  // namespace sim
