#pragma once
// The Bluetooth chip's DFU engine: it lists the chip's USB devices, reaches a
// device's persistent store over a BCCMD connection, and transfers DFU files
// into a device.
//
// One interface serves every user:
// - identification and the settings writers reach the persistent store:
//     Init; EnumerateDevices; PathInternal per name; a transport from
//     NewTransport, ConnectDevice per device; BCCMDGetPS / BCCMDSetPS; Deinit;
// - the firmware update drives one session per device:
//     GetUSBDeviceNames; NewSession; CreateUSB of a name; SetCallback;
//     StartReconfigure, then StartDownload or StartManifest as each activity
//     ends (reported through the callback); Destroy when the job ends;
//   and checks files with IsDFUFileValid.
//
// Persistent-store keys are 16-bit numbers; a value is an array of 16-bit
// words in host order; every length passed counts bytes (even, at most
// kPsMaxBytes).
//
// The layer in use is platform::Current().dfu; Dfu() gives it, or an engine
// that lists no device while none is installed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Longest persistent-store value a call takes: the callers' buffer.
constexpr std::size_t kPsMaxBytes = 512;

// Result codes of the engine's calls and of a session's activities.
constexpr int kDfuSuccess = 0;
constexpr int kDfuFailed = 1;        // failed for a reason without a code of its own
constexpr int kDfuNotSupported = 2;  // this engine cannot do that on this system
constexpr int kDfuNoDevice = 3;      // no such device, or it has been unplugged
constexpr int kDfuNotConnected = 4;  // the transport has no BCCMD connection
constexpr int kDfuBadLength = 5;     // a length the call does not take
constexpr int kDfuNoSuchKey = 6;     // the persistent store holds no value under the key
constexpr int kDfuNoResponse = 7;    // the device did not answer in firmware-management mode
constexpr int kDfuRefused = 8;       // the device answered the request with an error
constexpr int kDfuBadImage = 9;      // the device refused the DFU image (another device's, or damaged)
constexpr int kDfuNotEnabled = 10;   // a change to the device that the user has not enabled (WritesEnabled)
constexpr int kDfuAccessDenied = 11; // the system denied access to the device (device rules not installed)
constexpr int kDfuTimedOut = 12;     // the device did not answer in time
constexpr int kDfuNoAnswer = 13;     // no answer of the device reached us (BCCMD): the request or its answer was
                                     // lost on the link - a time-out, a stalled or failed transfer, the device gone
constexpr int kDfuOtherDevice = 28;  // the device that answered is not the one the session is bound to

// Activities of a session (DfuStatus::activity): what a Start call began.
constexpr int kDfuActivityReconfigure = 2;  // a device in normal mode is switched to firmware-management mode
constexpr int kDfuActivityTakeOver = 3;     // a device already in that mode is taken over as it is
constexpr int kDfuActivityDownload = 4;     // the image is sent in blocks
constexpr int kDfuActivityManifest = 5;     // the device applies the image and restarts

// States of the device (DfuStatus::state) as a session sees it.
constexpr int kDfuStateWaiting = 16;     // waiting for the device to answer (its button may have to be held)
constexpr int kDfuStateConnected = 17;   // the device answers in firmware-management mode
constexpr int kDfuStateApplying = 18;    // the device applies the image and will restart
constexpr int kDfuStateRestarting = 19;  // the device has left the bus to restart

// The outcome of an engine call: a code and a text for diagnostics. A
// default-made result is a success with an empty text.
class DfuResult {
 public:
  DfuResult() = default;
  DfuResult(int nCode, std::string strText) : m_nCode(nCode), m_strText(std::move(strText)) {}

  explicit operator bool() const { return m_nCode == kDfuSuccess; }
  int GetCode() const { return m_nCode; }
  const std::string& GetText() const { return m_strText; }

 private:
  int m_nCode = kDfuSuccess;
  std::string m_strText;
};

// What a session reports through its callback: the activity the report is
// about, how it went, and the device's state. Activity and state numbers
// are the transfer's own.
struct DfuStatus {
  int activity = 0;
  DfuResult result;
  int state = 0;
};

// Notifications of a session. Called on the engine's own threads: an
// implementation only records what it needs and returns.
//
// OnDfuEvent and OnDfuProgress report the device's state while an activity
// runs. A receiver may drop progress reports it cannot keep up with, so a
// session repeats the current state in each of them for as long as the state
// lasts. OnDfuComplete reports the end of an activity, successful or not,
// exactly once per activity that started.
class IDfuCallback {
 public:
  virtual ~IDfuCallback() = default;
  virtual void OnDfuEvent(int nValue, const DfuStatus& status) = 0;
  virtual void OnDfuProgress(int nValue, const DfuStatus& status) = 0;
  virtual void OnDfuComplete(int nValue, const DfuStatus& status) = 0;
};

// A BCCMD transport: addresses at most one device at a time. One transport
// may serve every device of a listing, each ConnectDevice pointing it at the
// next device; there is no separate disconnect. Destroying it releases the
// connection.
class IBccmdTransport {
 public:
  virtual ~IBccmdTransport() = default;

  // Connects to the device of path (a PathInternal form). A successful result
  // means the transport now addresses that device; a failed one leaves it
  // without a connection.
  virtual DfuResult ConnectDevice(const std::string& path) = 0;

  // Reads the value of nKey into pBuffer, nBytes long. A successful result
  // means the buffer holds the value: a value shorter than nBytes fills the
  // start of the buffer and the rest is zero, a longer one is cut. The bytes
  // the device delivered go to *pBytesRead unless it is null. On failure the
  // buffer is left zero-filled.
  //
  // A read or write that got no answer of the device fails with
  // kDfuNoAnswer, whatever kept the answer away; every answer of the device
  // that is not the value (a status of its own, a time-out status and a key
  // it does not hold included, or an answer that does not hold the value
  // asked for) fails with another code.
  virtual DfuResult BCCMDGetPS(std::uint16_t nKey, std::uint8_t* pBuffer, std::size_t nBytes,
                               std::uint16_t* pBytesRead) = 0;

  // Stores nBytes of pBuffer as the value of nKey. A successful result means
  // the device holds the value afterwards.
  virtual DfuResult BCCMDSetPS(std::uint16_t nKey, const std::uint8_t* pBuffer, std::size_t nBytes) = 0;
};

// One firmware transfer into one device. Made without a device; CreateUSB
// binds it to one (a later CreateUSB binds it to another). The Start calls
// return true when the activity has started; its end is reported through
// OnDfuComplete. A session runs one activity at a time: a Start call made
// before the running activity has reported its end returns false, and so
// does every Start call of a session bound to no device. Destroy stops what
// runs and releases the device: once it has returned, the callback is not
// called any more. The session may be bound again.
class IDfuSession {
 public:
  virtual ~IDfuSession() = default;
  virtual DfuResult CreateUSB(const std::string& strName) = 0;
  virtual void SetCallback(IDfuCallback* pCallback) = 0;
  // The update page passes (false, true, the DFU file).
  virtual bool StartReconfigure(bool bOption1, bool bOption2, const std::string& strDfuFile) = 0;
  virtual bool StartDownload(const std::string& strDfuFile) = 0;
  virtual bool StartManifest() = 0;
  virtual void Destroy() = 0;
};

class IDfuEngine {
 public:
  virtual ~IDfuEngine() = default;

  // --- persistent store ---

  // Readies the USB side for listing and connecting; Deinit shuts it down.
  // Each listing is bracketed by the two.
  virtual void Init() = 0;
  virtual void Deinit() = 0;
  // The names of the USB devices the engine reaches, in its order.
  virtual std::vector<std::string> EnumerateDevices() = 0;
  // The engine's form of a listed name: a path that holds "VID_" and "PID_",
  // each followed by four hexadecimal digits (any letter case). Empty for a
  // name the engine does not know.
  virtual std::string PathInternal(const std::string& strName) = 0;
  // The place on the bus of the device of path (a PathInternal form), as
  // the USB presence layer names it ("1-4.2"); empty where the engine does
  // not tell.
  virtual std::string PlaceOf(const std::string& path) {
    (void)path;
    return {};
  }
  // A transport without a connection.
  virtual std::unique_ptr<IBccmdTransport> NewTransport() = 0;

  // --- firmware transfer ---

  // Fills names with the devices a session can be bound to; returns their
  // number.
  virtual int GetUSBDeviceNames(std::vector<std::string>& names) = 0;
  // A session bound to no device yet.
  virtual std::unique_ptr<IDfuSession> NewSession() = 0;
  // True when the file is a DFU file the engine can transfer.
  virtual bool IsDFUFileValid(const std::string& strPath) = 0;
  // True when this engine can transfer firmware into devices on this system.
  // An engine that cannot lists devices all the same, but refuses every
  // session; the firmware update then ends before anything is sent.
  virtual bool CanTransfer() = 0;

  // --- changes to a device ---

  // True when the engine may change a device: persistent-store writes and
  // firmware transfers. While false, BCCMDSetPS answers kDfuNotEnabled
  // without sending anything and no session activity starts; reads work as
  // ever. An engine that has not been proven on real devices keeps changes
  // off until the user enables them.
  virtual bool WritesEnabled() = 0;
};

// The installed engine, or one that lists no device while none is installed.
IDfuEngine& Dfu();

// A transport and a session that reach no device: every connection (and every
// session's device) is refused with the given result, and nothing transfers.
// They serve the empty system and engines that cannot speak to the chip.
std::unique_ptr<IBccmdTransport> MakeRefusingTransport(DfuResult refusal);
std::unique_ptr<IDfuSession> MakeRefusingSession(DfuResult refusal);

}  // namespace platform
