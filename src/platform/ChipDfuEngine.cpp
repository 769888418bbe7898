/*
 * Reads and writes a Bluetooth chip's persistent store and loads its firmware over USB. Device
 * names carry ids and a place; transport and session parse such a name and look the device up
 * again before using it. The transport exchanges one BCCMD command and answer at a time on the
 * caller's thread. The session runs one activity at a time on its own thread: reconfigure opens
 * the device in firmware-management mode, download sends the image, manifest has it applied, each
 * building on what the one before left. Results go to the callback, and changes need the engine's
 * writes enabled.
 */
#include "platform/ChipDfuEngine.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Bccmd.h"
#include "platform/DfuClass.h"
#include "platform/FileReads.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kBluetoothClass = 0xE0;
constexpr std::uint8_t kBluetoothSubClass = 0x01;
constexpr std::uint8_t kBluetoothProtocol = 0x01;
constexpr std::uint8_t kBccmdInterface = 0;
// Set in the product id a device has in firmware-management mode: 1234 in normal mode comes back
// as 9234 (hex). The check of a DFU file against a device masks it out, so that one file fits both
// modes.
constexpr std::uint16_t kManagementBit = 0x8000;
// A DFU file larger than this is no firmware of these devices.
constexpr std::size_t kMaxDfuFileBytes = 16u << 20;

// --- names ---

struct NamedDevice {
  // The place finds the device; the ids tell whether it is still the one that was named, since
  // another can be plugged in at the same place.
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string place;
};

// Ids 1234 and 0056 at place 1-2 give usb#VID_1234&PID_0056#1-2. The part before the place has 22
// characters, which the buffer holds; the place is appended whole, whatever its length. ParseName
// takes the same form apart, so the two must change together.
std::string NameOf(const UsbDeviceInfo& device) {
  char ids[32];
  std::snprintf(ids, sizeof ids, "usb#VID_%04X&PID_%04X#", unsigned(device.vendorId), unsigned(device.productId));
  return ids + device.place;
}

// Reads exactly four hex digits from position at, in either case; nothing when the text ends
// sooner or holds another character there. For 0A12 the value goes 0, 10, 161, 2578.
std::optional<std::uint16_t> Hex4(const std::string& text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') digit = unsigned(c - '0');
    else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
    else return std::nullopt;
    value = value * 16 + digit;
  }
  return std::uint16_t(value);
}

// A name of this engine's form, else nothing.
std::optional<NamedDevice> ParseName(const std::string& name) {
  constexpr std::string_view kVid = "usb#VID_";
  constexpr std::string_view kPid = "&PID_";
  if (name.compare(0, kVid.size(), kVid) != 0) return std::nullopt;
  const std::optional<std::uint16_t> vendor = Hex4(name, kVid.size());
  const std::size_t pidAt = kVid.size() + 4;
  // The vendor is tested first for a reason: four digits read there prove that the name reaches
  // pidAt, and compare throws when its position lies beyond the end.
  if (!vendor || name.compare(pidAt, kPid.size(), kPid) != 0) return std::nullopt;
  const std::optional<std::uint16_t> product = Hex4(name, pidAt + kPid.size());
  const std::size_t placeAt = pidAt + kPid.size() + 4;
  // A name must hold at least one character after the last separator, so an empty place is
  // refused. The length is tested before name[placeAt] is read.
  if (!product || placeAt + 1 >= name.size() || name[placeAt] != '#') return std::nullopt;
  return NamedDevice{*vendor, *product, name.substr(placeAt + 1)};
}

// --- what a device offers ---

const UsbInterfaceInfo* FindBccmdInterface(const UsbDeviceInfo& device) {
  // Number, first alternate setting and all three class codes must match. The pointer returned
  // leads into device and is valid only as long as that copy of the listing is.
  for (const UsbInterfaceInfo& interface : device.interfaces) {
    if (interface.number == kBccmdInterface && interface.alternate == 0 &&
        interface.interfaceClass == kBluetoothClass && interface.subClass == kBluetoothSubClass &&
        interface.protocol == kBluetoothProtocol) {
      return &interface;
    }
  }
  return nullptr;
}

const UsbEndpointInfo* FindInterruptIn(const UsbInterfaceInfo& interface) {
  for (const UsbEndpointInfo& endpoint : interface.endpoints) {
    if (endpoint.IsInterruptIn()) return &endpoint;
  }
  return nullptr;
}

bool HasDfuInterface(const UsbDeviceInfo& device) {
  return dfu::FindDfuInterface(device, dfu::kProtocolRuntime) != nullptr ||
         dfu::FindDfuInterface(device, dfu::kProtocolDfuMode) != nullptr;
}

// Lists the bus anew at each call, so the answer is the present state. A listing that fails looks
// the same as an empty place; SwitchToDfuMode bears a single failure, as it gives up only after an
// absence of absentMs.
std::optional<UsbDeviceInfo> FindAt(IUsbDevices& usb, const std::string& place) {
  std::vector<UsbDeviceInfo> devices;
  if (!usb.ListDevices(devices)) return std::nullopt;
  for (UsbDeviceInfo& device : devices) {
    if (device.place == place) return std::move(device);
  }
  return std::nullopt;
}

// --- results ---

DfuResult Failure(int code, const std::string& text) { return DfuResult(code, text); }

// Sorts link errors into the codes callers act on: a device that is gone, one that may not be
// opened, one that refuses or is busy, and one that is too slow. The text keeps the exact USB
// error, since several errors share a code.
DfuResult FromUsb(UsbError error, const std::string& what) {
  const std::string text = what + ": " + UsbErrorText(error);
  switch (error) {
    case UsbError::kNone: return {};
    case UsbError::kNoDevice:
    case UsbError::kNotFound: return Failure(kDfuNoDevice, text);
    case UsbError::kAccess: return Failure(kDfuAccessDenied, text);
    case UsbError::kStall:
    case UsbError::kBusy: return Failure(kDfuRefused, text);
    case UsbError::kTimeout: return Failure(kDfuTimedOut, text);
    default: return Failure(kDfuFailed, text);
  }
}

// A status the chip answered with: an answer, whatever it says. Its own
// time-out status is a refusal it answered, not a command left unanswered.
DfuResult FromBccmdStatus(std::uint16_t status) {
  const std::string text = std::string("the chip answered: ") + bccmd::StatusName(status);
  switch (status) {
    case bccmd::kOk: return {};
    case bccmd::kNoValue: return Failure(kDfuNoSuchKey, text);
    case bccmd::kTooBig: return Failure(kDfuBadLength, text);
    case bccmd::kTimeOut:
    case bccmd::kNoSuchVariable:
    case bccmd::kBadRequest:
    case bccmd::kNoAccess:
    case bccmd::kReadOnly:
    case bccmd::kWriteOnly:
    case bccmd::kError:
    case bccmd::kPermissionDenied: return Failure(kDfuRefused, text);
    default: return Failure(kDfuFailed, text);
  }
}

DfuResult FromDfuStatus(std::uint8_t status) {
  const std::string text = std::string("the device reported ") + dfu::StatusName(status);
  // Statuses that speak of the target, the file, an address, verification or the firmware are laid
  // to the image, so that the user looks for another file; the others count as a refusal by the
  // device.
  switch (status) {
    case dfu::kOk: return {};
    case dfu::kErrTarget:
    case dfu::kErrFile:
    case dfu::kErrAddress:
    case dfu::kErrVerify:
    case dfu::kErrFirmware: return Failure(kDfuBadImage, text);
    default: return Failure(kDfuRefused, text);
  }
}

// The failure a device's status reports: an error status, or dfuERROR
// without one.
DfuResult FailureOf(const dfu::DeviceStatus& status) {
  if (status.status != dfu::kOk) return FromDfuStatus(status.status);
  if (status.state == dfu::kError) return FromDfuStatus(std::uint8_t(dfu::kErrUnknown));
  return {};
}

DfuResult NotEnabled() {
  return Failure(kDfuNotEnabled, "changes to the device through the chip's engine are not enabled");
}

// The bytes of a DFU file, checked, when it is one for a device of these
// ids (vendor and model, in either mode); the image without its suffix.
DfuResult ReadDfuImage(const std::string& path, std::optional<NamedDevice> device, std::vector<std::uint8_t>* pImage) {
  // A file that is not plain is told apart from one that cannot be opened, so this case is looked
  // at before the descriptor.
  OpenFailure opening = OpenFailure::kNone;
  const int fd = OpenPlainFile(path, &opening);
  if (opening == OpenFailure::kNotPlainFile) return Failure(kDfuBadImage, "the DFU file is not a plain file");
  if (fd < 0) return Failure(kDfuBadImage, "the DFU file cannot be opened");
  std::string bytes;
  // One byte more than the limit is asked for, so that too large a file shows without being read
  // whole: 16777216 bytes pass, while a longer file yields 16777217 and is refused below.
  const bool bRead = ReadUpTo(fd, kMaxDfuFileBytes + 1, bytes);
  ::close(fd);
  if (!bRead) return Failure(kDfuBadImage, "the DFU file cannot be read");
  if (bytes.size() > kMaxDfuFileBytes) return Failure(kDfuBadImage, "the DFU file is too large");
  std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  std::string why;
  const std::optional<dfu::Suffix> suffix = dfu::ReadSuffix(file, &why);
  if (!suffix) return Failure(kDfuBadImage, why);
  if (device) {
    const bool vendorFits = suffix->vendorId == dfu::kAnyId || suffix->vendorId == device->vendorId;
    // The management bit is left out on both sides: a file for 1234 fits a device that now shows
    // 9234, and the other way round. An id of kAnyId in the file fits any device.
    const bool productFits = suffix->productId == dfu::kAnyId ||
                             (suffix->productId & ~kManagementBit) == (device->productId & ~kManagementBit);
    if (!vendorFits || !productFits) {
      char text[96];
      std::snprintf(text, sizeof text, "the DFU file is for device %04X:%04X", unsigned(suffix->vendorId),
                    unsigned(suffix->productId));
      return Failure(kDfuBadImage, text);
    }
  }
  if (pImage != nullptr) {
    // The suffix describes the file and is not part of the firmware, so it must not be sent.
    // Cutting it off relies on ReadSuffix having accepted the file above.
    file.resize(file.size() - dfu::kSuffixBytes);
    *pImage = std::move(file);
  }
  return {};
}

// --- the BCCMD transport ---

class ChipTransport final : public IBccmdTransport {
 public:
  explicit ChipTransport(ChipDfuEngine& engine) : m_engine(engine) {}

  DfuResult ConnectDevice(const std::string& path) override {
    // The old connection goes first, so a failed attempt leaves none: later commands then answer
    // kDfuNotConnected instead of reaching the device connected before.
    m_handle.reset();
    const std::optional<NamedDevice> named = ParseName(path);
    if (!named) return Failure(kDfuNoDevice, "not a device path of this engine: " + path);
    const std::optional<UsbDeviceInfo> device = FindAt(m_engine.Usb(), named->place);
    // The name may be older than the last plugging, so the ids must still agree with what now sits
    // at the place.
    if (!device || device->vendorId != named->vendorId || device->productId != named->productId) {
      return Failure(kDfuNoDevice, "no device at " + path);
    }
    const UsbInterfaceInfo* interface = FindBccmdInterface(*device);
    const UsbEndpointInfo* events = interface != nullptr ? FindInterruptIn(*interface) : nullptr;
    if (events == nullptr) {
      return Failure(kDfuNotConnected, dfu::FindDfuInterface(*device, dfu::kProtocolDfuMode) != nullptr
                                           ? "a device in firmware-management mode offers no BCCMD connection"
                                           : "the device offers no BCCMD interface");
    }
    UsbError error = UsbError::kNone;
    std::unique_ptr<IUsbDeviceHandle> handle = m_engine.Usb().Open(named->place, &error);
    if (!handle) return FromUsb(error, "the device cannot be opened");
    error = handle->ClaimInterface(kBccmdInterface);
    if (error != UsbError::kNone) return FromUsb(error, "the chip's interface cannot be claimed");
    // Kept only once the interface is claimed; on the earlier returns the local handle is
    // destroyed, and m_handle stays empty.
    m_handle = std::move(handle);
    m_eventEndpoint = events->address;
    // Sizes the read buffer of Exchange, which must not be empty: an endpoint that states 0 gets 8
    // bytes, 16 stays 16, and 512 is cut to 64. An event longer than the buffer is put together
    // from several reads.
    m_packetBytes = std::clamp<std::size_t>(events->maxPacketSize, 8, 64);
    return {};
  }

  DfuResult BCCMDGetPS(std::uint16_t nKey, std::uint8_t* pBuffer, std::size_t nBytes,
                       std::uint16_t* pBytesRead) override {
    // Done before any check, so that on every failure the caller finds zeros and a length of 0
    // rather than what the buffer held before.
    if (pBuffer != nullptr) std::fill(pBuffer, pBuffer + nBytes, std::uint8_t(0));
    if (pBytesRead != nullptr) *pBytesRead = 0;
    if (!m_handle) return Failure(kDfuNotConnected, "no connection");
    if (pBuffer == nullptr || nBytes == 0 || nBytes > kPsMaxBytes) return Failure(kDfuBadLength, "no room for the value");

    bccmd::Pdu answer;
    // The value is read in two steps, as the read request must state the value's length: this
    // first exchange asks for it, and the second fetches that many words.
    DfuResult result = Exchange(bccmd::kTypeGetRequest, bccmd::kVarPsSize, {nKey, 0, bccmd::kStoreDefault}, &answer);
    if (!result) return result;
    if (result = FromBccmdStatus(answer.status); !result) return result;
    const std::size_t words = answer.payload.size() >= 2 ? answer.payload[1] : 0;
    if (words == 0) return Failure(kDfuNoSuchKey, "the store holds no value under the key");
    if (words > bccmd::kMaxValueWords) return Failure(kDfuBadLength, "the value is longer than one command carries");

    // The request carries as many zero words as the value has, to make room for it in a PDU of
    // that length. For a value of 4 words the payload has 7 words and the PDU 12, which is 25
    // parameter bytes.
    std::vector<std::uint16_t> request = {nKey, std::uint16_t(words), bccmd::kStoreDefault};
    request.resize(bccmd::kPsHeaderWords + words, 0);
    result = Exchange(bccmd::kTypeGetRequest, bccmd::kVarPersistentStore, request, &answer);
    if (!result) return result;
    if (result = FromBccmdStatus(answer.status); !result) return result;
    // The answer must name the same key and length and be long enough; the copy below reads words
    // * 2 bytes behind the three header words and relies on it.
    if (answer.payload.size() < bccmd::kPsHeaderWords + words || answer.payload[0] != nKey ||
        answer.payload[1] != words) {
      return Failure(kDfuFailed, "the chip's answer does not hold the value asked for");
    }
    // A buffer shorter than the value gets its first bytes only, while *pBytesRead still tells the
    // whole length: a value of 8 bytes read into 6 copies 6 and reports 8, by which the caller can
    // see that it was cut.
    const std::size_t copied = std::min(words * 2, nBytes);
    std::memcpy(pBuffer, answer.payload.data() + bccmd::kPsHeaderWords, copied);
    if (pBytesRead != nullptr) *pBytesRead = std::uint16_t(words * 2);
    return {};
  }

  DfuResult BCCMDSetPS(std::uint16_t nKey, const std::uint8_t* pBuffer, std::size_t nBytes) override {
    if (!m_engine.WritesEnabled()) return NotEnabled();
    if (!m_handle) return Failure(kDfuNotConnected, "no connection");
    // The store counts in words, so an odd number of bytes cannot be expressed. The upper bound is
    // 119 words, or 238 bytes, what is left of one command after both headers.
    if (pBuffer == nullptr || nBytes == 0 || nBytes % 2 != 0 || nBytes / 2 > bccmd::kMaxValueWords) {
      return Failure(kDfuBadLength, "a value length the store does not take");
    }
    // Key, length in words and store, then the value: 6 bytes give a length word of 3 and a
    // payload of 6 words. The bytes are copied as they lie in memory, the same way BCCMDGetPS
    // hands them out.
    std::vector<std::uint16_t> request = {nKey, std::uint16_t(nBytes / 2), bccmd::kStoreDefault};
    request.resize(bccmd::kPsHeaderWords + nBytes / 2);
    std::memcpy(request.data() + bccmd::kPsHeaderWords, pBuffer, nBytes);
    bccmd::Pdu answer;
    const DfuResult result = Exchange(bccmd::kTypeSetRequest, bccmd::kVarPersistentStore, request, &answer);
    if (!result) return result;
    return FromBccmdStatus(answer.status);
  }

 private:
  // Sends one command and waits for its answer: the response of the same
  // sequence number and variable. Other events (an earlier command's late
  // answer, events of the Bluetooth stack) are passed over.
  DfuResult Exchange(std::uint16_t type, std::uint16_t variable, std::vector<std::uint16_t> payload,
                     bccmd::Pdu* pAnswer) {
    bccmd::Pdu command;
    command.type = type;
    // A new number for each command is what lets the loop below tell its answer from a late one to
    // an earlier command. The first is 1, and after 65535 it goes on at 0.
    command.sequence = ++m_sequence;
    command.variable = variable;
    command.payload = std::move(payload);
    std::vector<std::uint8_t> bytes = bccmd::EncodeCommand(command);
    if (bytes.empty()) return Failure(kDfuBadLength, "the command does not fit one packet");
    const ChipEngineTimings& t = m_engine.Timings();
    std::size_t sent = 0;
    UsbError error = m_handle->ControlTransfer(bccmd::kRequestType, bccmd::kRequest, 0, 0, bytes, t.controlMs, &sent);
    // A transfer that reports success but moved fewer bytes has left the chip with a cut command,
    // to which no answer can be expected, so it counts as an I/O error.
    if (error == UsbError::kNone && sent != bytes.size()) error = UsbError::kIo;
    if (error != UsbError::kNone) return Unanswered("the command did not reach the chip", error);

    // New for each exchange, so that half an event left from the last one cannot shift the
    // boundaries of those that follow.
    bccmd::EventAssembler events;
    std::vector<std::uint8_t> packet(m_packetBytes);
    const Clock::time_point start = m_engine.Now();
    // The clock is read once a turn, for the deadline and the time left
    // alike: read twice, a thread held up in between just at the deadline
    // would be given a time left below 0, which is weeks in milliseconds.
    for (unsigned left; (left = m_engine.MsLeft(start, t.bccmdAnswerMs)) > 0;) {
      std::size_t got = 0;
      error = m_handle->InterruptRead(m_eventEndpoint, packet, left, &got);
      // What was read is looked at before the error is judged: an answer that was completed by
      // this read counts even if the read also reported a failure. With got at 0 nothing is added.
      events.Add(std::span(packet.data(), got));
      while (std::optional<std::vector<std::uint8_t>> event = events.Take()) {
        std::optional<bccmd::Pdu> answer = bccmd::DecodeEvent(*event);
        if (answer && answer->type == bccmd::kTypeResponse && answer->sequence == command.sequence &&
            answer->variable == variable) {
          *pAnswer = std::move(*answer);
          return {};
        }
      }
      if (error == UsbError::kTimeout) break;
      if (error != UsbError::kNone) return Unanswered("the chip's answer did not arrive", error);
    }
    return Failure(kDfuNoAnswer, "the chip did not answer");
  }

  // A transfer of the exchange failed on the link (a stall, an I/O error,
  // the device gone): no answer of the chip reached us, which is not the
  // chip refusing the command.
  static DfuResult Unanswered(const std::string& what, UsbError error) {
    return Failure(kDfuNoAnswer, what + ": " + UsbErrorText(error));
  }

  ChipDfuEngine& m_engine;
  std::unique_ptr<IUsbDeviceHandle> m_handle;
  std::uint8_t m_eventEndpoint = 0x81;
  std::size_t m_packetBytes = 16;
  // Not set back by ConnectDevice, so an answer still under way from before a reconnection does
  // not carry the number of the first command after it.
  std::uint16_t m_sequence = 0;
};

// --- the firmware session ---

class ChipSession final : public IDfuSession {
 public:
  explicit ChipSession(ChipDfuEngine& engine) : m_engine(engine), m_t(engine.Timings()) {}
  ~ChipSession() override { Destroy(); }

  // Only checks and remembers the device; it is opened by Reconfigure. Any link from before is
  // closed and the binding dropped first, so after a failure the session is bound to nothing and
  // Start refuses.
  DfuResult CreateUSB(const std::string& strName) override {
    if (m_bRunning) return Failure(kDfuFailed, "an activity runs");
    CloseLink();
    m_bound.reset();
    const std::optional<NamedDevice> named = ParseName(strName);
    if (!named) return Failure(kDfuNoDevice, "not a device name of this engine: " + strName);
    const std::optional<UsbDeviceInfo> device = FindAt(m_engine.Usb(), named->place);
    if (!device || device->vendorId != named->vendorId || device->productId != named->productId) {
      return Failure(kDfuNoDevice, "no device " + strName);
    }
    m_bound = named;
    return {};
  }

  void SetCallback(IDfuCallback* pCallback) override {
    std::lock_guard lock(m_callbackMutex);
    m_pCallback = pCallback;
  }

  bool StartReconfigure(bool, bool, const std::string& strDfuFile) override {
    // Nothing has to be ready beforehand, as Reconfigure opens the device itself. The file name is
    // captured by value because the thread outlives this call.
    return Start([] { return true; }, [this, strDfuFile] { Reconfigure(strDfuFile); });
  }

  // A download and a manifest need the device this session holds in
  // firmware-management mode; a manifest, a whole image in it.
  bool StartDownload(const std::string& strDfuFile) override {
    return Start([this] { return m_handle != nullptr; }, [this, strDfuFile] { Download(strDfuFile); });
  }

  bool StartManifest() override {
    return Start([this] { return m_handle != nullptr && m_bImageWhole; }, [this] { Manifest(); });
  }

  void Destroy() override {
    {
      // The flag is set under the mutex that Sleep waits with; otherwise a thread between its test
      // of the flag and its wait could miss the wake-up and sleep its full time.
      std::lock_guard lock(m_waitMutex);
      m_bStop = true;
    }
    m_wake.notify_all();
    // The join comes before everything below: the activity uses the link, the binding and the
    // callback without a lock against this method. It must not be called from a callback, which
    // runs on the very thread waited for.
    if (m_thread.joinable()) m_thread.join();
    // The device keeps whatever state it is in: nothing resets it here.
    CloseLink();
    m_bound.reset();
    m_bRunning = false;
    SetCallback(nullptr);
    std::lock_guard lock(m_waitMutex);
    // Cleared again only after the thread has ended, so that the session can be bound and used
    // anew.
    m_bStop = false;
  }

 private:
  bool Start(const std::function<bool()>& ready, std::function<void()> body) {
    // The three conditions of every activity: writes enabled, a device bound, none running. A
    // false return means that nothing was started and no report will come.
    if (!m_engine.WritesEnabled() || !m_bound || m_bRunning) return false;
    if (m_thread.joinable()) m_thread.join();  // the previous activity has reported its end
    // Asked only after the join, since ready reads m_handle and m_bImageWhole, which the previous
    // activity's thread writes; this is why it is passed as a function and not as a value.
    if (!ready()) return false;
    m_bRunning = true;
    m_thread = std::thread(std::move(body));
    return true;
  }

  // --- reports ---

  IDfuCallback* Callback() {
    // The lock covers reading the pointer, not the call made through it, so a callback may itself
    // call SetCallback. Exchanging the pointer does not wait for a report under way; Destroy does,
    // by joining the thread.
    std::lock_guard lock(m_callbackMutex);
    return m_pCallback;
  }
  static DfuStatus Status(int activity, int state, DfuResult result = {}) {
    DfuStatus status;
    status.activity = activity;
    status.state = state;
    status.result = std::move(result);
    return status;
  }
  void Event(int activity, int state) {
    if (IDfuCallback* callback = Callback()) callback->OnDfuEvent(0, Status(activity, state));
  }
  void Progress(int activity, int value, int state) {
    if (IDfuCallback* callback = Callback()) callback->OnDfuProgress(value, Status(activity, state));
  }
  // Repeats the state while it lasts, every progressEveryMs.
  void Repeat(int activity, int state, Clock::time_point& last) {
    if (m_engine.MsSince(last) < m_t.progressEveryMs) return;
    last = m_engine.Now();
    Progress(activity, 0, state);
  }
  void Complete(int activity, int state, DfuResult result) {
    IDfuCallback* callback = Callback();
    // Cleared before the report, so that whoever is told of the end can start the next activity at
    // once. Start joins this thread, so that must happen on another thread than the one
    // OnDfuComplete runs on. An activity does nothing more with the session after Complete.
    m_bRunning = false;
    if (callback != nullptr) callback->OnDfuComplete(0, Status(activity, state, std::move(result)));
  }

  // Waits ms; false when the session is being destroyed.
  bool Sleep(unsigned ms) {
    std::unique_lock lock(m_waitMutex);
    // The condition is tested before waiting and at each wake-up, so a stop ends the wait at once,
    // also one asked for before it began.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bStop; });
    return !m_bStop;
  }
  bool Stopping() {
    std::lock_guard lock(m_waitMutex);
    return m_bStop;
  }

  // --- the device in firmware-management mode ---

  void CloseLink() {
    // The interface is released while the handle still exists. An image counts only for the link
    // it was sent over, so the flag goes with it, and a manifest then needs a new download.
    if (m_handle) m_handle->ReleaseInterface(m_interface);
    m_handle.reset();
    m_bImageWhole = false;
  }

  UsbError Request(std::uint8_t request, std::uint16_t value, std::span<std::uint8_t> data, std::size_t* pMoved) {
    // These three requests bring data from the device; the others, among them download, abort and
    // clear status, go out to it. A new request that reads must be added here, or it is sent in
    // the wrong direction.
    const bool in = request == dfu::kGetStatus || request == dfu::kGetState || request == dfu::kUpload;
    return m_handle->ControlTransfer(in ? dfu::kRequestIn : dfu::kRequestOut, request, value, m_interface, data,
                                     m_t.controlMs, pMoved);
  }

  UsbError GetStatus(dfu::DeviceStatus* pStatus) {
    std::uint8_t bytes[dfu::kStatusBytes] = {};
    std::size_t got = 0;
    const UsbError error = Request(dfu::kGetStatus, 0, bytes, &got);
    if (error != UsbError::kNone) return error;
    const std::optional<dfu::DeviceStatus> status = dfu::ParseStatus(std::span(bytes, got));
    // An answer that cannot be parsed is treated like a failed transfer, so callers read *pStatus
    // only after kNone.
    if (!status) return UsbError::kIo;
    *pStatus = *status;
    return UsbError::kNone;
  }

  // Brings the device back to dfuIDLE after a refusal or an error, so that
  // it takes a new download; false when it does not get there.
  bool Recover() {
    dfu::DeviceStatus status;
    if (GetStatus(&status) != UsbError::kNone) return false;
    if (status.state == dfu::kDfuIdle) return true;
    // In dfuERROR a device takes CLRSTATUS, in its other states ABORT. One request is tried, and
    // the status read after it decides whether dfuIDLE was reached.
    const std::uint8_t request = status.state == dfu::kError ? dfu::kClrStatus : dfu::kAbort;
    if (Request(request, 0, {}, nullptr) != UsbError::kNone) return false;
    return GetStatus(&status) == UsbError::kNone && status.state == dfu::kDfuIdle;
  }

  // What a refused request (stalled) means: the status the device gives
  // for it, after which the device is brought back to dfuIDLE.
  DfuResult Refused(const std::string& what) {
    dfu::DeviceStatus status;
    DfuResult result = Failure(kDfuRefused, "the device refused " + what);
    // The status is read before Recover, which would clear it. If it cannot be read or shows no
    // error, the general refusal stands.
    if (GetStatus(&status) == UsbError::kNone && status.status != dfu::kOk) result = FromDfuStatus(status.status);
    Recover();
    return result;
  }

  // Opens the device in firmware-management mode at the bound place and
  // brings it to dfuIDLE. Access may be granted a moment after the device
  // appears: opening is tried again until absentMs.
  DfuResult OpenDfuMode(const UsbDeviceInfo& device) {
    const UsbInterfaceInfo* interface = dfu::FindDfuInterface(device, dfu::kProtocolDfuMode);
    if (interface == nullptr) return Failure(kDfuNoResponse, "the device is not in firmware-management mode");
    const std::optional<dfu::FunctionalDescriptor> functional = dfu::FindFunctionalDescriptor(interface->extra);
    // Download divides the image by transferSize, so a descriptor that states 0 must be refused
    // here.
    if (!functional || !functional->canDownload || functional->transferSize == 0) {
      return Failure(kDfuRefused, "the device does not take downloads");
    }
    // This session's own link is closed before the device is opened again, since its claim on the
    // interface could stand in the way of the new one.
    CloseLink();
    const Clock::time_point start = m_engine.Now();
    UsbError error = UsbError::kNone;
    std::unique_ptr<IUsbDeviceHandle> handle;
    // At least one attempt is made; only missing access and a device not found yet are worth
    // another, and any other error ends the loop at once. The error of the last attempt is what
    // the caller is told.
    while (!(handle = m_engine.Usb().Open(device.place, &error)) && m_engine.MsSince(start) < m_t.absentMs) {
      if (error != UsbError::kAccess && error != UsbError::kNotFound) break;
      if (!Sleep(m_t.pollStepMs)) return Failure(kDfuFailed, "stopped");
    }
    if (!handle) return FromUsb(error, "the device in firmware-management mode cannot be opened");
    if (error = handle->ClaimInterface(interface->number); error != UsbError::kNone) {
      return FromUsb(error, "the firmware-management interface cannot be claimed");
    }
    m_handle = std::move(handle);
    m_interface = interface->number;
    m_functional = *functional;
    // The ids the device shows in this mode, against which Download checks its file: it may be
    // given another file than Reconfigure was.
    m_dfuDevice = NamedDevice{device.vendorId, device.productId, device.place};
    dfu::DeviceStatus status;
    if (GetStatus(&status) != UsbError::kNone) {
      CloseLink();
      return Failure(kDfuNoResponse, "the device does not answer in firmware-management mode");
    }
    // The device may have been left in the middle of a download or in an error, for instance by a
    // session that was destroyed; a new download has to begin at dfuIDLE.
    if (!Recover()) {
      CloseLink();
      return Failure(kDfuRefused, "the device does not come to dfuIDLE");
    }
    return {};
  }

  // --- activities ---

  void Reconfigure(const std::string& file) {
    const std::optional<UsbDeviceInfo> device = FindAt(m_engine.Usb(), m_bound->place);
    // When the device is gone its interfaces cannot be asked, and the management bit of the bound
    // product id tells the mode instead. The mode decides which activity the reports name.
    const bool inDfuMode = device ? dfu::FindDfuInterface(*device, dfu::kProtocolDfuMode) != nullptr
                                  : (m_bound->productId & kManagementBit) != 0;
    const int activity = inDfuMode ? kDfuActivityTakeOver : kDfuActivityReconfigure;
    if (!device) {
      return Complete(activity, kDfuStateWaiting,
                      Failure(inDfuMode ? kDfuNoResponse : kDfuNoDevice, "the device has gone"));
    }
    if (device->vendorId != m_bound->vendorId || device->productId != m_bound->productId) {
      return Complete(activity, kDfuStateWaiting, Failure(kDfuOtherDevice, "another device sits on the port"));
    }
    // Every check of the file before anything is sent.
    if (DfuResult checked = ReadDfuImage(file, m_bound, nullptr); !checked) {
      return Complete(activity, kDfuStateWaiting, checked);
    }
    if (inDfuMode) return Connect(activity, *device);
    SwitchToDfuMode(*device);
  }

  // Ends the activity with the device in firmware-management mode opened
  // and at dfuIDLE, or with why it is not.
  void Connect(int activity, const UsbDeviceInfo& device) {
    const DfuResult opened = OpenDfuMode(device);
    // A session being destroyed gets no report of an end: the activities return without Complete,
    // and Destroy itself clears m_bRunning.
    if (Stopping()) return;
    if (!opened) return Complete(activity, kDfuStateWaiting, opened);
    Event(activity, kDfuStateConnected);
    Complete(activity, kDfuStateConnected, {});
  }

  // DETACH on the run-time interface, and a reset unless the device leaves
  // the bus by itself.
  DfuResult Detach(const UsbDeviceInfo& device, const UsbInterfaceInfo& runtime,
                   const dfu::FunctionalDescriptor& functional) {
    UsbError error = UsbError::kNone;
    std::unique_ptr<IUsbDeviceHandle> handle = m_engine.Usb().Open(device.place, &error);
    // A device that is gone is no failure here: it may be on its way into the other mode, and the
    // loop in SwitchToDfuMode decides about its absence.
    if (!handle) return error == UsbError::kNoDevice || error == UsbError::kNotFound ? DfuResult() : FromUsb(error, "the device cannot be opened");
    if (error = handle->ClaimInterface(runtime.number); error != UsbError::kNone) {
      return FromUsb(error, "the firmware-management interface cannot be claimed");
    }
    // The value field of DETACH carries the time the device waits for a bus reset, taken from its
    // own descriptor.
    error = handle->ControlTransfer(dfu::kRequestOut, dfu::kDetach, functional.detachTimeoutMs, runtime.number, {},
                                    m_t.controlMs, nullptr);
    if (error == UsbError::kNoDevice) return {};  // gone already
    if (error != UsbError::kNone) return FromUsb(error, "the device refused to leave normal mode");
    if (!functional.willDetach) handle->Reset();  // the device comes back in the other mode
    return {};
  }

  void SwitchToDfuMode(const UsbDeviceInfo& device) {
    constexpr int activity = kDfuActivityReconfigure;
    // Points into device, which Reconfigure holds until this method returns; the loop goes on
    // using it for each DETACH, although the bus is listed anew every turn.
    const UsbInterfaceInfo* runtime = dfu::FindDfuInterface(device, dfu::kProtocolRuntime);
    const std::optional<dfu::FunctionalDescriptor> functional =
        runtime != nullptr ? dfu::FindFunctionalDescriptor(runtime->extra) : std::nullopt;
    if (!functional || !functional->canDownload) {
      return Complete(activity, kDfuStateWaiting, Failure(kDfuRefused, "the device offers no firmware download"));
    }
    // From here one turn follows another each pollStepMs: look at the place, connect if the device
    // is in firmware-management mode, send DETACH if it is still in normal mode, or time its
    // absence. The ids decide at each turn whether it is still the same device.
    Event(activity, kDfuStateWaiting);
    const Clock::time_point start = m_engine.Now();
    Clock::time_point lastReport = start;
    std::optional<Clock::time_point> lastDetach;
    std::optional<Clock::time_point> absentSince;
    while (true) {
      if (Stopping()) return;
      const std::optional<UsbDeviceInfo> now = FindAt(m_engine.Usb(), device.place);
      if (now) {
        absentSince.reset();
        const bool sameVendor = now->vendorId == device.vendorId;
        if (sameVendor && dfu::FindDfuInterface(*now, dfu::kProtocolDfuMode) != nullptr) {
          // The same device comes back with the management bit set or with the wildcard id: for
          // 1234 that is 9234 or kAnyId. This test stands before the one for normal mode, which
          // would take the changed id for another device.
          const bool ownId = now->productId == (device.productId | kManagementBit) || now->productId == dfu::kAnyId;
          if (!ownId) {
            return Complete(activity, kDfuStateWaiting,
                            Failure(kDfuOtherDevice, "another device came back on the port"));
          }
          return Connect(activity, *now);
        }
        if (!sameVendor || now->productId != device.productId) {
          return Complete(activity, kDfuStateWaiting, Failure(kDfuOtherDevice, "another device sits on the port"));
        }
        // Still in normal mode: DETACH (again, while its button is not held).
        if (!lastDetach || m_engine.MsSince(*lastDetach) >= m_t.detachRetryMs) {
          // The time is noted before the attempt, so detachRetryMs counts from the start of one to
          // the start of the next. As lastDetach is empty at first, the first DETACH goes out
          // without waiting.
          lastDetach = m_engine.Now();
          if (DfuResult sent = Detach(*now, *runtime, *functional); !sent) return Complete(activity, kDfuStateWaiting, sent);
        }
      } else if (!absentSince) {
        // Absence is counted from the first turn that misses the device and forgotten when it
        // shows up again, so the short gap while it changes mode is borne.
        absentSince = m_engine.Now();
      } else if (m_engine.MsSince(*absentSince) >= m_t.absentMs) {
        return Complete(activity, kDfuStateWaiting, Failure(kDfuNoDevice, "the device did not come back"));
      }
      // This limit runs from the start of the activity and covers present and absent turns alike;
      // DETACH attempts do not extend it.
      if (m_engine.MsSince(start) >= m_t.buttonWaitMs) {
        return Complete(activity, kDfuStateWaiting,
                        Failure(kDfuNoResponse, "the device did not switch to firmware-management mode"));
      }
      Repeat(activity, kDfuStateWaiting, lastReport);
      if (!Sleep(m_t.pollStepMs)) return;
    }
  }

  // Polls until the device has taken the block (dfuDNLOAD-IDLE), waiting
  // bwPollTimeout between polls, for at most busyLimitMs.
  DfuResult WaitForBlock() {
    const Clock::time_point start = m_engine.Now();
    while (true) {
      dfu::DeviceStatus status;
      const UsbError error = GetStatus(&status);
      if (error == UsbError::kNoDevice) return Failure(kDfuNoDevice, "the device has gone");
      if (error == UsbError::kNone) {
        // A DfuResult counts as true when it holds no failure. The status is judged before the
        // state, and the device is brought back to dfuIDLE so that another download can be tried
        // over the same link.
        if (DfuResult failed = FailureOf(status); !failed) {
          Recover();
          return failed;
        }
        if (status.state == dfu::kDnloadIdle) return {};
        // Busy and dnload-sync mean that the block is still being worked on; any other state means
        // that the download is no longer under way.
        if (status.state != dfu::kDnBusy && status.state != dfu::kDnloadSync) {
          Recover();
          return Failure(kDfuRefused, std::string("the device went to ") + dfu::StateName(status.state));
        }
      }
      if (m_engine.MsSince(start) >= m_t.busyLimitMs) return Failure(kDfuTimedOut, "the device stayed busy");
      // A poll before the device's time is one it stalls (and it drops the
      // download): a device that asks for more than our bound is given up.
      if (error == UsbError::kNone && status.pollTimeoutMs > m_t.maxPollWaitMs) {
        return Failure(kDfuTimedOut, "the device asks for a wait of " + std::to_string(status.pollTimeoutMs) + " ms");
      }
      // After a poll that failed there is no time from the device to go by, so the engine's own
      // step is used; such failures are borne until busyLimitMs, except when the device has gone.
      const unsigned wait = error == UsbError::kNone ? status.pollTimeoutMs : m_t.pollStepMs;
      if (!Sleep(wait)) return Failure(kDfuFailed, "stopped");
    }
  }

  // The device took part of block i only, without refusing it: the image it
  // holds would be cut short. Once it has settled what it took, the
  // download is dropped (ABORT), so that it takes a new one.
  DfuResult TakenShort(std::size_t i, std::size_t moved, std::size_t size) {
    const DfuResult settled = WaitForBlock();
    if (settled.GetCode() == kDfuNoDevice) return settled;
    // Where settling failed, WaitForBlock has already tried to recover the device or given up on
    // it, so ABORT is sent only when the part was taken.
    if (settled) Recover();
    return Failure(kDfuFailed, "block " + std::to_string(i) + " reached the device short: " + std::to_string(moved) +
                                   " of " + std::to_string(size) + " bytes");
  }

  void Download(const std::string& file) {
    constexpr int activity = kDfuActivityDownload;
    // A new download replaces what the device held, so from here until the last block is taken
    // StartManifest refuses.
    m_bImageWhole = false;
    std::vector<std::uint8_t> image;
    if (DfuResult checked = ReadDfuImage(file, m_dfuDevice, &image); !checked) {
      return Complete(activity, kDfuStateConnected, checked);
    }
    if (image.empty()) return Complete(activity, kDfuStateConnected, Failure(kDfuBadImage, "the DFU file holds no image"));
    const std::size_t blockBytes = m_functional.transferSize;
    // Rounded up, so that a rest gets a block of its own: 2500 bytes at 1024 a block give 3
    // blocks, of 1024, 1024 and 452 bytes, reported as 33, 66 and 100 percent.
    const std::size_t blocks = (image.size() + blockBytes - 1) / blockBytes;
    for (std::size_t i = 0; i < blocks; ++i) {
      if (Stopping()) return;
      const std::size_t at = i * blockBytes;
      std::span<std::uint8_t> block(image.data() + at, std::min(blockBytes, image.size() - at));
      std::size_t moved = 0;
      const UsbError error = Request(dfu::kDnload, std::uint16_t(i), block, &moved);
      DfuResult result;
      // A stall is the device's own refusal, with a status to ask for; other errors are of the
      // link. A short transfer without an error is a case of its own, as the device would
      // otherwise hold an image with a gap.
      if (error == UsbError::kStall) {
        result = Refused("block " + std::to_string(i));
      } else if (error != UsbError::kNone) {
        result = FromUsb(error, "block " + std::to_string(i) + " did not reach the device");
      } else if (moved != block.size()) {
        result = TakenShort(i, moved, block.size());
      } else {
        result = WaitForBlock();
      }
      // Asked again before the result is looked at: a wait broken off by Destroy comes back as a
      // failure, which must not be reported as one of the device.
      if (Stopping()) return;
      if (!result) {
        // The state tells the listener what is left: connected while the device is still there for
        // another try, waiting once it has gone.
        return Complete(activity, result.GetCode() == kDfuNoDevice ? kDfuStateWaiting : kDfuStateConnected, result);
      }
      Progress(activity, int((i + 1) * 100 / blocks), kDfuStateConnected);
    }
    // The zero-length request that ends the download carries the number after the last block: with
    // blocks 0 to 2 sent, it is 3.
    m_nextBlock = std::uint16_t(blocks);
    m_bImageWhole = true;
    Complete(activity, kDfuStateConnected, {});
  }

  // The device restarts: it has left the bus, or is reset now that it waits
  // for it.
  void Restart(bool bReset) {
    if (bReset) m_handle->Reset();
    CloseLink();
    Event(kDfuActivityManifest, kDfuStateRestarting);
    Complete(kDfuActivityManifest, kDfuStateRestarting, {});
  }

  void Manifest() {
    constexpr int activity = kDfuActivityManifest;
    // An image can be applied once: after this, whatever the outcome, a further manifest needs a
    // whole new download.
    m_bImageWhole = false;
    // The zero-length download tells the device that the image is whole. A
    // device lost before it took the request (gone, or the transfer failed)
    // has not begun to apply the image: that is no restart, whatever it
    // does next. Only once the request is taken does the device apply it.
    const UsbError sent = Request(dfu::kDnload, m_nextBlock, {}, nullptr);
    if (sent == UsbError::kStall) return Complete(activity, kDfuStateConnected, Refused("the end of the download"));
    if (sent != UsbError::kNone) {
      // The link is closed only when the device is gone; after another error it is kept, so that a
      // new download can be started over it.
      if (sent == UsbError::kNoDevice) CloseLink();
      return Complete(activity, kDfuStateConnected, FromUsb(sent, "the end of the download did not reach the device"));
    }
    Event(activity, kDfuStateApplying);

    const Clock::time_point start = m_engine.Now();
    Clock::time_point lastReport = start;
    // A device that cannot answer after manifestation waits for a reset once
    // the poll time of its manifestation is over; not before.
    std::optional<Clock::time_point> resetFrom;
    while (true) {
      if (Stopping()) return;
      dfu::DeviceStatus status;
      const UsbError error = GetStatus(&status);
      // The request was taken, so a device that leaves the bus now is restarting by itself. This
      // is the good end, and no reset is needed.
      if (error == UsbError::kNoDevice) return Restart(false);
      unsigned wait = m_t.pollStepMs;
      if (error == UsbError::kNone) {
        if (DfuResult failed = FailureOf(status); !failed) {
          Recover();
          return Complete(activity, kDfuStateApplying, failed);
        }
        switch (status.state) {
          // Both states mean that the image is applied: in the first the device waits for a reset,
          // in the second it is ready for more. The reset has it leave this mode.
          case dfu::kManifestWaitReset:
          case dfu::kDfuIdle: return Restart(true);
          case dfu::kManifestSync:
          case dfu::kManifest:
            // The device is writing its flash: no poll before its time (it
            // would stall one), and no reset either; a time beyond what is
            // left of the limit is given up at once.
            if (status.pollTimeoutMs > m_engine.MsLeft(start, m_t.busyLimitMs)) {
              // With a limit of 60000 ms of which 50000 have passed, a poll time of 10000 is still
              // waited for and one of 12000 ends the activity here, without any further request to
              // the device.
              return Complete(activity, kDfuStateApplying,
                              Failure(kDfuTimedOut, "the device asked to be left longer than it may take to apply the image"));
            }
            wait = status.pollTimeoutMs;
            if (status.state == dfu::kManifest) {
              // Set anew by each status in the manifest state, so the time runs from the latest
              // one. Manifest-sync does not set it, since the device has not begun to write then.
              resetFrom =
                  m_engine.Now() + std::chrono::milliseconds(std::min<unsigned>(status.pollTimeoutMs, m_t.busyLimitMs));
            }
            break;
          default:
            Recover();
            return Complete(activity, kDfuStateApplying,
                            Failure(kDfuRefused, std::string("the device went to ") + dfu::StateName(status.state)));
        }
      } else if (resetFrom && !m_functional.manifestationTolerant && m_engine.Now() >= *resetFrom) {
        // Reached when a poll failed after the device's own time was over: one that is not
        // manifestation tolerant cannot answer any more and is waiting for this reset. A tolerant
        // one is polled on until the limit.
        return Restart(true);
      }
      if (m_engine.MsSince(start) >= m_t.busyLimitMs) {
        return Complete(activity, kDfuStateApplying, Failure(kDfuTimedOut, "the device did not finish applying the image"));
      }
      Repeat(activity, kDfuStateApplying, lastReport);
      // At least 1 ms, so that a device that gives a poll time of 0 is not asked without a pause.
      if (!Sleep(std::max(wait, 1u))) return;
    }
  }

  // Held by reference, as in the transport: the engine must outlive the sessions and transports
  // made from it.
  ChipDfuEngine& m_engine;
  const ChipEngineTimings& m_t;
  std::optional<NamedDevice> m_bound;

  // The device in firmware-management mode, once reached.
  std::unique_ptr<IUsbDeviceHandle> m_handle;
  std::uint8_t m_interface = 0;
  dfu::FunctionalDescriptor m_functional;
  std::optional<NamedDevice> m_dfuDevice;
  bool m_bImageWhole = false;
  // Set by Download together with m_bImageWhole and meaningful only while that is true.
  std::uint16_t m_nextBlock = 0;

  std::mutex m_callbackMutex;
  IDfuCallback* m_pCallback = nullptr;
  std::thread m_thread;
  // Atomic because the caller's thread sets and tests it while the activity's thread clears it.
  std::atomic<bool> m_bRunning{false};
  std::mutex m_waitMutex;
  std::condition_variable m_wake;
  // Guarded by m_waitMutex; Sleep and Stopping are how the activity's thread reads it.
  bool m_bStop = false;
};

}  // namespace

ChipDfuEngine::ChipDfuEngine(IUsbDevices& usb, const ChipEngineTimings& timings, ChipClock clock)
    : m_usb(usb), m_timings(timings), m_clock(std::move(clock)) {}

// A clock given to the constructor takes the place of the steady clock for every time limit of the
// engine; the waits in Sleep still take real time.
Clock::time_point ChipDfuEngine::Now() const { return m_clock ? m_clock() : Clock::now(); }

unsigned ChipDfuEngine::MsSince(Clock::time_point start) const {
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Now() - start).count();
  // A clock that stands before start gives 0, and a span too long for unsigned gives its greatest
  // value, instead of wrapping to a wrong number.
  return unsigned(std::clamp<long long>(ms, 0, std::numeric_limits<unsigned>::max()));
}

unsigned ChipDfuEngine::MsLeft(Clock::time_point start, unsigned limitMs) const {
  const unsigned since = MsSince(start);
  // Never below 0: of a limit of 5000 ms, 3800 are left after 1200, and none after 5000 or more.
  return since < limitMs ? limitMs - since : 0;
}

std::vector<std::string> ChipDfuEngine::List(bool bDfuOnly) {
  std::vector<std::string> names;
  std::vector<UsbDeviceInfo> devices;
  if (!m_usb.ListDevices(devices)) return names;
  for (const UsbDeviceInfo& device : devices) {
    const bool bccmd = FindBccmdInterface(device) != nullptr;
    // A device with a DFU interface in either mode is listed in both cases; one that offers only
    // BCCMD is left out when bDfuOnly is set. If the bus cannot be listed the result is empty, as
    // if no device were there.
    if (HasDfuInterface(device) || (!bDfuOnly && bccmd)) names.push_back(NameOf(device));
  }
  return names;
}

std::vector<std::string> ChipDfuEngine::EnumerateDevices() { return List(false); }

std::string ChipDfuEngine::PathInternal(const std::string& strName) {
  // Name and path are the same text in this engine, so only the form is checked; whether the
  // device is there shows at ConnectDevice.
  return ParseName(strName) ? strName : std::string();
}

std::string ChipDfuEngine::PlaceOf(const std::string& path) {
  const std::optional<NamedDevice> named = ParseName(path);
  return named ? named->place : std::string();
}

std::unique_ptr<IBccmdTransport> ChipDfuEngine::NewTransport() { return std::make_unique<ChipTransport>(*this); }

int ChipDfuEngine::GetUSBDeviceNames(std::vector<std::string>& names) {
  names = List(true);
  return int(names.size());
}

std::unique_ptr<IDfuSession> ChipDfuEngine::NewSession() { return std::make_unique<ChipSession>(*this); }

// Without a device only the file itself is checked: plain, readable, not too large and with a
// suffix that ReadSuffix accepts. Whether its ids fit is checked when an activity starts.
bool IsSendableDfuFile(const std::string& strPath) { return bool(ReadDfuImage(strPath, std::nullopt, nullptr)); }

bool ChipDfuEngine::IsDFUFileValid(const std::string& strPath) { return IsSendableDfuFile(strPath); }

}  // namespace platform
