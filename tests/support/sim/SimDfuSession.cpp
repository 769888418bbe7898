// Firmware transfers of the simulated DFU engine: the DFU suffix of the files
// it takes, the device's side of a transfer, and the session that runs one
// activity at a time on a thread of its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include "support/sim/SimBlueCore.h"
#include "support/sim/SimCallWatch.h"

namespace sim {
namespace {

constexpr size_t kSuffixBytes = 16;
// In a suffix this id fits every device.
constexpr uint16_t kAnyId = 0xFFFF;
// The top bit of the product id marks firmware-management mode: 0x1234 in normal mode becomes
// 0x9234.
constexpr uint16_t kManagementBit = 0x8000;
constexpr int kApplyingReports = 2;
// With a link model: how long a device takes to apply an image, and then to
// restart before it is back on the bus.
constexpr int kApplyingMs = 3000;
constexpr int kRestartMs = 2000;
// The status request after each block of a download: a setup packet out
// and the device's six-byte answer back.
constexpr size_t kStatusRequestBytes = 8;
constexpr size_t kStatusAnswerBytes = 6;

// Reflected CRC-32 without the usual final inversion, so an empty range gives 0xFFFFFFFF. The term
// 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, which applies the
// polynomial without a branch.
uint32_t SuffixCrc(const std::string& bytes, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= uint8_t(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

// Both at and at + 1 must lie inside bytes; ReadSuffix makes sure of it by checking the file's
// length first.
uint16_t Le16(const std::string& bytes, size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); }

struct DfuSuffix {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

// The suffix of a DFU file, when the file ends in one whose CRC holds.
std::optional<DfuSuffix> ReadSuffix(const std::string& file) {
  if (file.size() < kSuffixBytes) return std::nullopt;
  const size_t at = file.size() - kSuffixBytes;
  // Counted from the start of the suffix, the product id is at 2, the vendor id at 4, the format
  // number at 6, the letters at 8, the suffix length at 11 and the CRC at 12.
  if (Le16(file, at + 6) != 0x0100 || file.compare(at + 8, 3, "UFD") != 0 || uint8_t(file[at + 11]) != kSuffixBytes) {
    return std::nullopt;
  }
  const uint32_t stored = uint32_t(Le16(file, at + 12)) | uint32_t(Le16(file, at + 14)) << 16;
  // The CRC covers the whole file except its own last four bytes, so the ids in the suffix are
  // protected along with the image.
  if (stored != SuffixCrc(file, file.size() - 4)) return std::nullopt;
  return DfuSuffix{Le16(file, at + 4), Le16(file, at + 2)};
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return text;
}

}  // namespace

// Appends the 16 bytes in the order ReadSuffix expects, each number low byte first: product id
// 0x1234 is stored as 0x34, 0x12.
std::string WithDfuSuffix(std::string body, uint16_t vendorId, uint16_t productId) {
  const auto add16 = [&](uint16_t v) {
    body.push_back(char(v & 0xFF));
    body.push_back(char(v >> 8));
  };
  add16(0xFFFF);  // device release: any
  add16(productId);
  add16(vendorId);
  add16(0x0100);
  body += "UFD";
  body.push_back(char(kSuffixBytes));
  // Taken before the CRC itself is appended, so it covers the same bytes that ReadSuffix checks.
  const uint32_t crc = SuffixCrc(body, body.size());
  add16(uint16_t(crc & 0xFFFF));
  add16(uint16_t(crc >> 16));
  return body;
}

bool IsDfuSuffixed(const std::string& bytes) { return ReadSuffix(bytes).has_value(); }

// --- the device's side ---

void SimBlueCoreDevice::SetNewVersion(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  std::lock_guard lock(m_mutex);
  // Each pair of numbers becomes one store word with the first in the low byte: 1, 2, 3, 4 gives
  // 0x0201, 0x0403.
  m_newVersion = {uint16_t(b0 | b1 << 8), uint16_t(b2 | b3 << 8)};
}

void SimBlueCoreDevice::SetImageVersion(const std::string& image, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  std::lock_guard lock(m_mutex);
  // The key is compared with everything the device received. Download sends the whole file, so
  // image must include the DFU suffix.
  m_imageVersions[image] = {uint16_t(b0 | b1 << 8), uint16_t(b2 | b3 << 8)};
}

void SimBlueCoreDevice::SetReturn(SimDfuReturn how) {
  std::lock_guard lock(m_mutex);
  m_return = how;
}

void SimBlueCoreDevice::SetButtonWaits(int n) {
  std::lock_guard lock(m_mutex);
  m_nButtonWaits = n;
}

// A code of 0 removes the fault; another code stays in force for each later run of the activity
// until it is removed or the device is power cycled. Only a download looks at nBlock, the number
// of blocks taken before it fails.
void SimBlueCoreDevice::FailActivity(int activity, int code, int nBlock) {
  std::lock_guard lock(m_mutex);
  if (code == 0) {
    m_activityFaults.erase(activity);
    return;
  }
  m_activityFaults[activity] = {code, nBlock};
}

void SimBlueCoreDevice::RefuseStart(int activity, bool bRefuse) {
  std::lock_guard lock(m_mutex);
  if (bRefuse) {
    m_refusedStarts.insert(activity);
  } else {
    m_refusedStarts.erase(activity);
  }
}

void SimBlueCoreDevice::OnReturn(std::function<void(SimBlueCoreDevice& device)> action) {
  std::lock_guard lock(m_mutex);
  m_onReturn = std::move(action);
}

void SimBlueCoreDevice::OnDownloadBlock(int nBlock, std::function<void()> action) {
  std::lock_guard lock(m_mutex);
  // Blocks are numbered from 1 here, and the action is dropped once it has been taken to run.
  m_blockActions[nBlock] = std::move(action);
}

std::string SimBlueCoreDevice::ReceivedImage() const {
  std::lock_guard lock(m_mutex);
  return m_image;
}

std::vector<int> SimBlueCoreDevice::Activities() const {
  std::lock_guard lock(m_mutex);
  return m_activities;
}

int SimBlueCoreDevice::Manifests() const {
  std::lock_guard lock(m_mutex);
  return m_nManifests;
}

void SimBlueCoreDevice::Reenumerate(uint16_t productId) {
  std::lock_guard lock(m_mutex);
  m_productId = productId;
  // The store can be reached in normal mode only, that is, while the management bit is clear.
  m_connectable = productId < kManagementBit;
  m_present = true;
}

// The caller must hold m_mutex. The refusal is recorded for the test, and the same reason goes
// into the result that ends the activity.
platform::DfuResult SimBlueCoreDevice::RefuseTransferLocked(const std::string& reason) {
  m_refusals.Record("BlueCore device " + Hex4(m_productId), reason);
  return platform::DfuResult(platform::kDfuBadImage, reason);
}

uint16_t SimBlueCoreDevice::NormalModeProductIdLocked() const {
  // A restart takes the USB product id its store names, where it names one.
  const auto key = m_store.find(0x02BF);
  // The stored id counts only when it is neither zero nor carries the management bit. Otherwise
  // the current id loses that bit, so 0x9234 goes back to 0x1234.
  if (key != m_store.end() && !key->second.empty() && key->second[0] != 0 && key->second[0] < kManagementBit) {
    return key->second[0];
  }
  return uint16_t(m_productId & ~kManagementBit);
}

// The last part of a restart, run on the activity's thread after a manifest or through ComeBack
// for a device that stayed away. The mode set by SetReturn decides whether the device returns,
// with which product id and with which version.
void SimBlueCoreDevice::ReturnAfterManifest() {
  std::function<void(SimBlueCoreDevice&)> action;
  {
    std::lock_guard lock(m_mutex);
    if (m_return == SimDfuReturn::kNever) {
      m_bAwayAfterManifest = true;
      return;
    }
    m_bAwayAfterManifest = false;
    if (m_return == SimDfuReturn::kNewVersion) {
      const auto known = m_imageVersions.find(m_image);
      // A version set for exactly these image bytes wins over the general one from SetNewVersion.
      m_store[0x02A4] = known != m_imageVersions.end() ? known->second : m_newVersion;
    }
    // An image that does not start leaves the device in firmware-management
    // mode, offering no connection to its store.
    const bool bManagement = m_return == SimDfuReturn::kManagementMode;
    m_productId = bManagement ? uint16_t(m_productId | kManagementBit) : NormalModeProductIdLocked();
    m_connectable = !bManagement;
    m_present = true;
    // The image is used up, so another manifest needs a fresh download.
    m_bImageWhole = false;
    // The action is copied, so it runs at every return, and it is called after the lock is
    // released because the device's methods take the same lock.
    action = m_onReturn;
  }
  if (action) action(*this);
}

void SimBlueCoreDevice::OnStart(int activity, std::function<void()> action) {
  std::lock_guard lock(m_mutex);
  // The action serves one start: Start removes it as it takes it.
  m_onStart[activity] = std::move(action);
}

void SimBlueCoreDevice::PowerCycle() {
  {
    std::lock_guard lock(m_mutex);
    m_activityFaults.clear();
    m_refusedStarts.clear();
    // A device that is not waiting to return after a manifest is simply put back into normal mode,
    // with its store left as it was. One that stayed away still has its restart to finish, which
    // ComeBack does.
    if (!m_bAwayAfterManifest) {
      m_return = SimDfuReturn::kNewVersion;
      m_productId = NormalModeProductIdLocked();
      m_connectable = true;
      m_present = true;
      m_bImageWhole = false;
      return;
    }
  }
  ComeBack();
}

void SimBlueCoreDevice::ComeBack() {
  {
    std::lock_guard lock(m_mutex);
    if (!m_bAwayAfterManifest) return;
    // Without this change ReturnAfterManifest would find kNever again and leave the device away.
    // The lock is released before that call because it takes the same mutex.
    m_return = SimDfuReturn::kNewVersion;
  }
  ReturnAfterManifest();
}

// --- the session ---

class SimDfuSession final : public platform::IDfuSession {
 public:
  explicit SimDfuSession(SimDfuEngine& engine) : m_engine(engine) {}
  ~SimDfuSession() override { Destroy(); }

  platform::DfuResult CreateUSB(const std::string& strName) override {
    auto device = m_engine.FindByName(strName);
    std::lock_guard lock(m_mutex);
    // Set even when nothing was found, so the session does not go on with the device of an earlier
    // call.
    m_device = device;
    if (!device) return platform::DfuResult(platform::kDfuNoDevice, "no device " + strName);
    return {};
  }

  void SetCallback(platform::IDfuCallback* pCallback) override {
    std::lock_guard lock(m_mutex);
    m_pCallback = pCallback;
  }

  bool StartReconfigure(bool, bool, const std::string&) override {
    auto device = m_device.lock();
    // Only a device in normal mode has to be switched to management mode; one already there is
    // just taken over. With no device the choice does not matter, since Start then returns false.
    const bool bNormal = device && device->ProductId() < kManagementBit;
    if (bNormal) return Start(platform::kDfuActivityReconfigure, [this](SimBlueCoreDevice& d) { Reconfigure(d); });
    return Start(platform::kDfuActivityTakeOver, [this](SimBlueCoreDevice& d) { TakeOver(d); });
  }

  bool StartDownload(const std::string& strDfuFile) override {
    return Start(platform::kDfuActivityDownload, [this, strDfuFile](SimBlueCoreDevice& d) { Download(d, strDfuFile); });
  }

  bool StartManifest() override {
    return Start(platform::kDfuActivityManifest, [this](SimBlueCoreDevice& d) { Manifest(d); });
  }

  void Destroy() override {
    // The end waits for the activity's thread, which may be in an exchange
    // with the device.
    if (m_thread.joinable()) {
      // Reported before the join, as the calling thread is about to wait.
      NoteUnitCall([] { return std::string("DFU engine: a session ended (its activity joined)"); });
    }
    // Pace sees this and the activity returns at its next pause, without reporting an end.
    m_bStop = true;
    // Joined with m_mutex free: the activity's thread takes that mutex in Callback, so holding it
    // here would deadlock.
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_mutex);
    m_bStop = false;
    // An activity broken off by m_bStop does not reach Complete, which would have cleared this.
    // Clearing it here lets the session be used again after another CreateUSB.
    m_bRunning = false;
    m_device.reset();
    m_pCallback = nullptr;
  }

 private:
  using Body = std::function<void(SimBlueCoreDevice& device)>;

  // Checks whether the activity may start, runs the test's action for it, joins the thread of the
  // previous activity and only then starts the new thread. True means that the activity has
  // started; how it ends is told through the callback.
  bool Start(int activity, Body body) {
    if (!m_engine.WritesEnabled()) return false;
    std::shared_ptr<SimBlueCoreDevice> device;
    std::function<void()> onStart;
    bool bRefused = false;
    {
      std::lock_guard lock(m_mutex);
      if (m_bRunning) return false;
      device = m_device.lock();
    }
    if (!device || !device->IsPresent()) return false;
    {
      std::lock_guard lock(device->m_mutex);
      // The action is taken out under the device's lock and run after it is released, so it can
      // call the device. It runs for a refused start too.
      if (auto it = device->m_onStart.find(activity); it != device->m_onStart.end()) {
        onStart = std::move(it->second);
        device->m_onStart.erase(it);
      }
      // Decided before the action runs, so a RefuseStart made inside the action takes effect at
      // the next start.
      bRefused = device->m_refusedStarts.count(activity) != 0;
      if (!bRefused) device->m_activities.push_back(activity);
    }
    if (onStart) onStart();
    if (bRefused) return false;
    // The previous activity has reported its end; its thread may still
    // be with the device (a restart after the manifest).
    if (m_thread.joinable() && m_bWithDevice) {
      NoteUnitCall([] { return std::string("DFU engine: an activity started while the last one is with the device"); });
    }
    // A thread that has finished stays joinable until it is joined, and assigning a new one over
    // it would end the program.
    if (m_thread.joinable()) m_thread.join();
    // Set before the thread exists, because a short activity could otherwise clear the flags
    // before they were set and leave them stuck at true.
    m_bRunning = true;
    m_bWithDevice = true;
    ++m_engine.m_nRunning;
    // The lambda holds a share of the device, which keeps it alive for the whole activity although
    // the session has only a weak pointer.
    m_thread = std::thread([this, device, body = std::move(body)] {
      body(*device);
      m_bWithDevice = false;
      --m_engine.m_nRunning;
    });
    return true;
  }

  // The fault planned for an activity of device, if any. A device the
  // fault says is gone (kDfuNoDevice) has left the bus by the time the
  // activity ends with it, as a real one has when an engine says so.
  static std::optional<SimBlueCoreDevice::ActivityFault> FaultOf(SimBlueCoreDevice& device, int activity) {
    std::lock_guard lock(device.m_mutex);
    auto it = device.m_activityFaults.find(activity);
    if (it == device.m_activityFaults.end()) return std::nullopt;
    return it->second;
  }
  static platform::DfuResult FaultResult(SimBlueCoreDevice& device, int code, const char* what) {
    if (code == platform::kDfuNoDevice) device.Unplug();
    return platform::DfuResult(code, what);
  }

  static platform::DfuStatus Status(int activity, int state, platform::DfuResult result = {}) {
    platform::DfuStatus status;
    status.activity = activity;
    status.state = state;
    status.result = std::move(result);
    return status;
  }

  platform::IDfuCallback* Callback() {
    // The lock covers only the read of the pointer; the callers invoke the callback without it, so
    // the callback can use session methods that lock m_mutex.
    std::lock_guard lock(m_mutex);
    return m_pCallback;
  }

  // A little time between reports, as a device takes; false when the
  // session is being destroyed.
  bool Pace() {
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    return !m_bStop;
  }

  void Event(int activity, int state) {
    if (auto* callback = Callback()) callback->OnDfuEvent(0, Status(activity, state));
  }
  void Progress(int activity, int value, int state) {
    if (auto* callback = Callback()) callback->OnDfuProgress(value, Status(activity, state));
  }
  // The end of the activity; with bStaysWithDevice its thread goes on with
  // the device after it (a restart).
  void Complete(int activity, int state, platform::DfuResult result, bool bStaysWithDevice = false) {
    platform::IDfuCallback* callback = Callback();
    // Cleared before the callback, so a thread that learns of the end there can start the next
    // activity at once. Start then joins this thread, which is why that start must not be made on
    // this thread itself.
    m_bRunning = false;
    // When the thread stays with the device, this flag remains set and tells Start that its join
    // may have to wait for the restart.
    if (!bStaysWithDevice) m_bWithDevice = false;
    if (callback != nullptr) callback->OnDfuComplete(0, Status(activity, state, std::move(result)));
  }

  void Reconfigure(SimBlueCoreDevice& device) {
    constexpr int activity = platform::kDfuActivityReconfigure;
    int nWaits = 0;
    {
      std::lock_guard lock(device.m_mutex);
      nWaits = device.m_nButtonWaits;
    }
    for (int i = 0; i < nWaits; ++i) {
      Event(activity, platform::kDfuStateWaiting);
      // Each button wait passes kSimButtonPollMs to the link model, apart from the short real
      // pause in Pace.
      device.PassLinkWait(kSimButtonPollMs);
      if (!Pace()) return;
    }
    if (auto fault = FaultOf(device, activity)) {
      return Complete(activity, platform::kDfuStateWaiting, FaultResult(device, fault->code, "reconfigure failed"));
    }
    // The device comes back under its management id, for example 0x1234 as 0x9234, and its store
    // can no longer be reached.
    device.Reenumerate(uint16_t(device.ProductId() | kManagementBit));
    Event(activity, platform::kDfuStateConnected);
    if (!Pace()) return;
    Complete(activity, platform::kDfuStateConnected, {});
  }

  void TakeOver(SimBlueCoreDevice& device) {
    constexpr int activity = platform::kDfuActivityTakeOver;
    if (auto fault = FaultOf(device, activity)) {
      return Complete(activity, platform::kDfuStateWaiting, FaultResult(device, fault->code, "no answer"));
    }
    Event(activity, platform::kDfuStateConnected);
    if (!Pace()) return;
    Complete(activity, platform::kDfuStateConnected, {});
  }

  // Why the device refuses file for a download, if it does.
  static std::optional<std::string> Refusal(SimBlueCoreDevice& device, const std::optional<std::string>& file) {
    // The mode is checked before the file, so a device in normal mode gives that reason even when
    // the file is unreadable too.
    if (device.ProductId() < kManagementBit) return "a download while in normal mode";
    if (!file) return "a download of a file that cannot be read";
    const std::optional<DfuSuffix> suffix = ReadSuffix(*file);
    if (!suffix) return "an image without a valid DFU suffix";
    // The suffix names the normal-mode id, so the management bit is removed before comparing:
    // 0x9234 is matched as 0x1234.
    const uint16_t model = uint16_t(device.ProductId() & ~kManagementBit);
    if ((suffix->vendorId != kAnyId && suffix->vendorId != device.VendorId()) ||
        (suffix->productId != kAnyId && suffix->productId != model)) {
      return "an image for " + Hex4(suffix->vendorId) + ":" + Hex4(suffix->productId);
    }
    return std::nullopt;
  }

  void Download(SimBlueCoreDevice& device, const std::string& path) {
    constexpr int activity = platform::kDfuActivityDownload;
    const std::optional<std::string> file = ReadWholeFile(path);
    if (auto why = Refusal(device, file)) {
      platform::DfuResult refused;
      {
        std::lock_guard lock(device.m_mutex);
        // Only the recording needs the device's lock. Complete runs after it is released, so the
        // callback can ask the device.
        refused = device.RefuseTransferLocked(*why);
      }
      return Complete(activity, platform::kDfuStateConnected, refused);
    }
    const std::optional<SimBlueCoreDevice::ActivityFault> fault = FaultOf(device, activity);
    {
      std::lock_guard lock(device.m_mutex);
      // The earlier image is dropped before the first block, so a download that breaks off leaves
      // nothing a manifest would accept.
      device.m_image.clear();
      device.m_bImageWhole = false;
    }
    // Rounded up, so a file one byte longer than two blocks makes three. A file with a valid
    // suffix has at least 16 bytes, so blocks is at least 1 and the percentage below does not
    // divide by zero.
    const size_t blocks = (file->size() + kSimDfuBlockBytes - 1) / kSimDfuBlockBytes;
    // Goes one step past the last block so that a fault can also strike once all blocks are in.
    // With three blocks, nBlock 0 fails before the first, 3 fails after the last, and 4 does not
    // occur.
    for (size_t i = 0; i <= blocks; ++i) {
      if (fault && size_t(fault->nBlock) == std::min(i, blocks)) {
        return Complete(activity, platform::kDfuStateConnected, FaultResult(device, fault->code, "download failed"));
      }
      if (i == blocks) break;
      // A device pulled out meanwhile takes no block: the download ends
      // with it gone, as the engine reports a device lost on the link.
      if (!device.IsPresent()) {
        return Complete(activity, platform::kDfuStateWaiting,
                        platform::DfuResult(platform::kDfuNoDevice, "the device has gone"));
      }
      // The last block is cut at the end of the file and may be shorter.
      const std::string block = file->substr(i * kSimDfuBlockBytes, kSimDfuBlockBytes);
      {
        std::lock_guard lock(device.m_mutex);
        device.m_image += block;
      }
      device.PassLinkTime({block.size(), kStatusRequestBytes, kStatusAnswerBytes});
      // With three blocks the values are 33, 66 and 100.
      Progress(activity, int((i + 1) * 100 / blocks), platform::kDfuStateConnected);
      std::function<void()> action;
      {
        std::lock_guard lock(device.m_mutex);
        if (auto it = device.m_blockActions.find(int(i + 1)); it != device.m_blockActions.end()) {
          // Taken out under the lock and run without it, after the block has been stored and its
          // progress reported, so the action can unplug the device and the next round notices.
          action = std::move(it->second);
          device.m_blockActions.erase(it);
        }
      }
      if (action) action();
      if (!Pace()) return;
    }
    {
      std::lock_guard lock(device.m_mutex);
      // Set after the final pause, so a download stopped by Destroy does not count as whole.
      device.m_bImageWhole = true;
    }
    Complete(activity, platform::kDfuStateConnected, {});
  }

  void Manifest(SimBlueCoreDevice& device) {
    constexpr int activity = platform::kDfuActivityManifest;
    std::optional<platform::DfuResult> refused;
    {
      std::lock_guard lock(device.m_mutex);
      if (device.m_productId < kManagementBit) {
        refused = device.RefuseTransferLocked("a manifest while in normal mode");
      } else if (!device.m_bImageWhole) {
        refused = device.RefuseTransferLocked("a manifest without a whole image");
      }
    }
    // Ended outside the lock, because the callback may turn to the device.
    if (refused) return Complete(activity, platform::kDfuStateConnected, *refused);
    for (int i = 0; i < kApplyingReports; ++i) {
      Event(activity, platform::kDfuStateApplying);
      // The 3000 ms are split over the two reports, 1500 ms each.
      device.PassLinkWait(kApplyingMs / kApplyingReports);
      if (!Pace()) return;
    }
    // A planned fault strikes after the applying reports but before the manifest is counted. The
    // device keeps its image and stays on the bus, unless the code is kDfuNoDevice.
    if (auto fault = FaultOf(device, activity)) {
      return Complete(activity, platform::kDfuStateApplying, FaultResult(device, fault->code, "manifest failed"));
    }
    {
      std::lock_guard lock(device.m_mutex);
      ++device.m_nManifests;
      // Taken off the bus before the restarting event, so a listener that looks for the device on
      // that event finds it gone.
      device.m_present = false;  // restarting
    }
    Event(activity, platform::kDfuStateRestarting);
    // The end is reported while the device is still away. This thread then brings it back, so the
    // next Start or Destroy of the session waits for that in its join.
    Complete(activity, platform::kDfuStateRestarting, {}, true);
    device.PassLinkWait(kRestartMs);
    device.ReturnAfterManifest();
  }

  SimDfuEngine& m_engine;
  std::mutex m_mutex;
  std::weak_ptr<SimBlueCoreDevice> m_device;
  platform::IDfuCallback* m_pCallback = nullptr;
  std::thread m_thread;
  // Atomic because the activity's thread clears it in Complete without holding m_mutex.
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bWithDevice{false};  // the last activity's thread may still be with the device
};

std::unique_ptr<platform::IDfuSession> SimDfuEngine::NewSession() { return std::make_unique<SimDfuSession>(*this); }

bool SimDfuEngine::IsDFUFileValid(const std::string& strPath) {
  const std::optional<std::string> file = ReadWholeFile(strPath);
  // A file that cannot be read counts as invalid, like one with a damaged suffix.
  return file && ReadSuffix(*file).has_value();
}

}  // namespace sim
