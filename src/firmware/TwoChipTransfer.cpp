#include "firmware/TwoChipTransfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "firmware/FirmwarePackage.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/FlashLoader.h"
#include "firmware/HidWorkerSteps.h"
#include "firmware/Md5.h"
#include "firmware/UpdatePaths.h"
#include "platform/HidBackend.h"
#include "platform/SerialPorts.h"
#include "transport/HidDiscovery.h"
#include "transport/HidReports.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kCmdHello = 0x30;
constexpr std::uint8_t kCmdWhoControls = 0x32;
constexpr std::uint8_t kCmdBootloader = 0x33;
constexpr std::uint8_t kCmdRunApplication = 0x34;

constexpr std::uint32_t kBluetoothRecord = 0;
constexpr std::uint32_t kMicrocontrollerRecord = 1;

// Which interface controls the microcontroller (0 first, 1 second). It keeps
// its value from one update to the next, for a device whose interfaces both
// leave the question unanswered.
std::atomic<int> g_nControlInterface{0};

// The run's private folder (mode 0700) and the two files written into it;
// removed with everything in it when the run ends.
class CFlashFiles {
 public:
  CFlashFiles() {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "odm-flash-XXXXXX").string();
    if (!error && ::mkdtemp(pattern.data()) != nullptr) m_folder = pattern;
  }
  ~CFlashFiles() {
    if (m_folder.empty()) return;
    std::error_code error;
    fs::remove_all(m_folder, error);
  }
  CFlashFiles(const CFlashFiles&) = delete;
  CFlashFiles& operator=(const CFlashFiles&) = delete;

  bool Made() const { return !m_folder.empty(); }
  fs::path File(std::uint32_t nRecord) const {
    return m_folder / (nRecord == kBluetoothRecord ? "__orel_bluetooth_fw__.dfu" : "__orel_can_fw__.hex");
  }
  void Delete(std::uint32_t nRecord) const {
    std::error_code error;
    fs::remove(File(nRecord), error);
  }
  void DeleteBoth() const {
    Delete(kBluetoothRecord);
    Delete(kMicrocontrollerRecord);
  }

 private:
  fs::path m_folder;
};

// Writes bytes to a new file; false when fewer were written or it could not
// be closed.
bool WriteNewFile(const fs::path& file, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += std::size_t(n);
  }
  return ::close(fd) == 0 && written == bytes.size();
}

class CTwoChipTransfer {
 public:
  explicit CTwoChipTransfer(CUpdateWorker& w) : m_w(w), m_job(w.Job()) {}

  void Run() {
    const UpdateRequest& request = m_w.Request();
    const PackageFailure failure = LoadPackageFor(m_package, request.packagePath, request.nDeviceTarget, &m_job);
    if (failure != PackageFailure::kNone) {
      m_job.m_nError = 1;
      WritePackageFailure(m_job, request.nPage, request.nUsbStatus, failure, true);
      return Exit();
    }
    m_job.m_nStep = FWSTEP_PREPARED;
    if (!m_w.ArchiveSettings(false)) return;  // the window closes
    m_w.SetRunning();
    BeginJobPhase(m_job, m_w.Page());

    if (!m_files.Made()) return Fail(GetStrFirmwareCorrupted, "[10]");
    for (std::uint32_t nRecord : {kBluetoothRecord, kMicrocontrollerRecord}) {
      if (!WriteOut(nRecord)) return Exit();
    }
    m_job.m_nStep = FWSTEP_TRANSFERRING;

    // The microcontroller into its bootloader.
    if (!m_w.CloseHidHandles()) return;
    if (!OpenBoth()) return FailDeleting("[16]");
    if (!Greet(false)) return;
    if (!AskWhoControls()) return;
    CHidReply reply;
    // In its bootloader the microcontroller waits for its firmware: from
    // here the transfer runs to its end.
    if (!m_w.FirmwareMoves()) return Exit();
    if (!ExchangeHidCommand(Control(), kCmdBootloader, reply)) return FailDeleting("[21]");
    if (!m_w.Sleep(kTwoChipSettleMs)) return;

    if (!FlashMicrocontroller()) return;

    // Back to the Bluetooth chips.
    if (!m_w.Sleep(kTwoChipSettleMs)) return;
    CloseBoth();
    OpenBoth();
    if (!Greet(true)) return;
    if (!AskWhoControls()) return;
    ExchangeHidCommand(Control(), kCmdRunApplication, reply);  // its answer says nothing
    m_files.DeleteBoth();
    if (!m_w.Sleep(kTwoChipSettleMs)) return;

    const HidImageCodes codes = {"[29]", "[30]", "[31]", "[32]"};
    HidImageForm form;
    form.nBeginByte = std::uint8_t(m_package.Part(kBluetoothRecord).nPartId & 0xFF);
    CHidRequest image;
    for (const HidHandle* pInterface : {&m_first, &m_second}) {
      if (!SendHidImage(m_w, *pInterface, image, m_package.PartData(kBluetoothRecord), form, codes)) return Exit();
      if (m_job.m_nProgress >= kTwoChipPartProgressCap) m_job.m_nProgress = kTwoChipPartProgressCap;
    }
    if (!ExchangeHidCommand(m_first, HIDCMD_FINISH, reply)) return Fail(GetStrCannotGetStatus, "[33]");
    if (!ExchangeHidCommand(m_second, HIDCMD_FINISH, reply)) return Fail(GetStrCannotGetStatus, "[34]");

    if (!m_w.RestartWait(kTwoChipRestartWaitMs)) return;
    CloseBoth();
    if (!OpenBoth()) return FailDeleting("[35]");
    ExchangeHidCommand(m_first, kCmdHello, reply);
    if (!m_w.Sleep(kTwoChipCommandPauseMs)) return;
    ExchangeHidCommand(m_second, kCmdHello, reply);
    if (!m_w.Sleep(kTwoChipCommandPauseMs)) return;
    m_job.m_nProgress = kTwoChipDoneProgress;

    // The device wait finishes the update; the job stays at its transfer
    // step, where the monitor goes on estimating.
    Release();
    m_w.Host().RequestDeviceWait();
  }

 private:
  const HidHandle& Control() const { return g_nControlInterface == 0 ? m_first : m_second; }

  void Release() {
    CloseBoth();
    m_package.Release();
  }
  void CloseBoth() {
    m_first.reset();
    m_second.reset();
  }
  void Exit() {
    Release();
    if (!m_w.Stopping()) m_w.FailureExit();
  }
  void Fail(std::string (*reason)(int nLanguage), const std::string& code) {
    if (!m_w.Stopping()) m_w.SetFailure(reason, code);
    Exit();
  }
  void FailDeleting(const std::string& code) {
    m_files.DeleteBoth();
    Fail(GetStrCannotGetStatus, code);
  }
  bool FailedDeleting(const std::string& code) {
    FailDeleting(code);
    return false;
  }

  // One part written out and read back, once: read to its end, then its
  // digest, then its size.
  bool WriteOut(std::uint32_t nRecord) {
    const fs::path file = m_files.File(nRecord);
    const CPackagePart part = m_package.Part(nRecord);
    const auto failed = [&](const char* code) {
      m_files.Delete(nRecord);
      if (!m_w.Stopping()) m_w.SetFailure(GetStrFirmwareCorrupted, code);
      return false;
    };
    if (!WriteNewFile(file, m_package.PartData(nRecord))) return failed("[11]");
    const FileReadBack back = ReadBackFile(file);
    if (!back.bRead) return failed("[12]");
    if (back.digest != part.md5) return failed("[13]");
    if (back.nSize != std::int64_t(part.nLength)) return failed("[14]");
    return true;
  }

  // The unit's two chips, found as the unit (the chips of another two-chip
  // unit cannot be told from the unit's).
  bool OpenBoth() { return m_w.OpenBothRetrying(m_first, m_second, kTwoChipOpenTries); }

  // 0x30 to each interface; after the loader an interface that does not
  // answer it fails the update.
  bool Greet(bool bChecked) {
    CHidReply reply;
    if (!ExchangeHidCommand(m_first, kCmdHello, reply) && bChecked) return FailedDeleting("[27]");
    if (!m_w.Sleep(kTwoChipCommandPauseMs)) return false;
    if (!ExchangeHidCommand(m_second, kCmdHello, reply) && bChecked) return FailedDeleting("[28]");
    return m_w.Sleep(kTwoChipCommandPauseMs);
  }

  // The interface whose answer to 0x32 is non-zero controls the
  // microcontroller (the second when both say so; unchanged when neither).
  bool AskWhoControls() {
    CHidReply reply;
    if (ExchangeHidCommand(m_first, kCmdWhoControls, reply) && reply[3] != 0) g_nControlInterface = 0;
    if (ExchangeHidCommand(m_second, kCmdWhoControls, reply) && reply[3] != 0) g_nControlInterface = 1;
    return !m_w.Stopping();
  }

  bool FlashMicrocontroller() {
    const platform::SerialConverter converter =
        platform::SerialPorts().FindConverterOf({m_first->Path(), m_second->Path()});
    switch (converter.result) {
      case platform::ConverterLookup::kFound: break;
      case platform::ConverterLookup::kNoConverter: return FailedDeleting("[24]");
      case platform::ConverterLookup::kNoPort: return FailedDeleting("[23]");
    }
    m_job.m_bToolDownloading = 0;
    m_job.m_nToolProgress = 0;
    const FlashLoaderRun run = RunFlashLoader(
        m_w.Request().flashLoader, m_files.File(kMicrocontrollerRecord).string(), converter.port,
        [this](int nHundredths) {
          m_job.m_nToolProgress = nHundredths;
          m_job.m_bToolDownloading = 1;
        },
        [this] { return m_w.Stopping(); });
    m_job.m_nToolProgress = -1;
    m_w.Host().KeepToolLog(run.log);
    if (run.result.bCancelled || m_w.Stopping()) {
      m_files.DeleteBoth();
      Exit();
      return false;
    }
    m_job.m_nProgress = kTwoChipLoadedProgress;
    if (!run.result.Succeeded()) return FailedDeleting("[25]");
    m_job.m_bToolDownloading = 1;
    return true;
  }

  CUpdateWorker& m_w;
  CFirmwareJob& m_job;
  CFirmwarePackage m_package;
  CFlashFiles m_files;
  HidHandle m_first;
  HidHandle m_second;
};

}  // namespace

void TwoChipUpdateThread(CUpdateWorker& worker) { CTwoChipTransfer(worker).Run(); }
