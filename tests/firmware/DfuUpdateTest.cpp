// The DFU engine path without a window: the simulated engine that judges
// what it is sent, the queue that carries the engine's callbacks across
// threads, the page's reactions to the device's states and to activities
// that end, and the dispatcher's checks of device and persistent store.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "device/DeviceProfile.h"
#include "firmware/DfuChecks.h"
#include "firmware/DfuUpdate.h"
#include "firmware/FirmwareJob.h"
#include "firmware/UpdateDevice.h"
#include "platform/ChipDfuEngine.h"
#include "platform/DfuClass.h"
#include "platform/Platform.h"
#include "support/PackageBuilder.h"
#include "support/TempDataFolder.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimUsbChip.h"
#include "transport/KnownDevices.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/UsbVendor.h"

namespace {

using platform::DfuResult;
using platform::DfuStatus;

std::string DfuImage(uint16_t productId, std::size_t nBytes = 2500) {
  return sim::WithDfuSuffix(testsupport::PatternBytes(nBytes, 3), GetMakerUsbVendorId(), productId);
}

// Waits (a fail-safe of 20 s at least) until pred holds; returns pred.
template <typename Pred>
bool WaitUntil(Pred pred) {
  for (int i = 0; i < 20000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pred();
}

// --- the simulated engine ---

// Records a session's reports as the engine's threads make them.
class RecordingCallback : public platform::IDfuCallback {
 public:
  struct Report {
    char slot;  // 'e' event, 'p' progress, 'c' complete
    DfuStatus status;
  };
  void OnDfuEvent(int, const DfuStatus& s) override {
    Add('e', s);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_bHoldEvent; });
  }
  void OnDfuProgress(int, const DfuStatus& s) override { Add('p', s); }
  void OnDfuComplete(int, const DfuStatus& s) override { Add('c', s); }

  // The next event keeps the engine's thread (and so its activity running)
  // until Release.
  void HoldNextEvent() {
    std::lock_guard lock(m_mutex);
    m_bHoldEvent = true;
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    m_bHoldEvent = false;
    m_changed.notify_all();
  }

  // Waits for the end of the next activity.
  DfuStatus WaitForCompletion() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_nCompletions > m_nWaited; });
    ++m_nWaited;
    for (auto it = m_reports.rbegin(); it != m_reports.rend(); ++it) {
      if (it->slot == 'c') return it->status;
    }
    return {};
  }
  std::vector<Report> Reports() {
    std::lock_guard lock(m_mutex);
    return m_reports;
  }
  // The states reported, in order, without repeats.
  std::vector<int> States() {
    std::vector<int> states;
    for (const Report& r : Reports()) {
      if (r.slot != 'c' && (states.empty() || states.back() != r.status.state)) states.push_back(r.status.state);
    }
    return states;
  }

 private:
  void Add(char slot, const DfuStatus& status) {
    std::lock_guard lock(m_mutex);
    m_reports.push_back({slot, status});
    if (slot == 'c') ++m_nCompletions;
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Report> m_reports;
  int m_nCompletions = 0;
  int m_nWaited = 0;
  bool m_bHoldEvent = false;
};

class SimulatedEngine : public ::testing::Test {
 protected:
  std::unique_ptr<platform::IDfuSession> SessionFor(const std::shared_ptr<sim::SimBlueCoreDevice>& device) {
    std::vector<std::string> names;
    bus.Dfu().GetUSBDeviceNames(names);
    auto session = bus.Dfu().NewSession();
    for (const std::string& name : names) {
      if (bus.Dfu().FindByName(name) == device) {
        EXPECT_TRUE(session->CreateUSB(name));
      }
    }
    session->SetCallback(&callback);
    return session;
  }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder.File(name);
    testsupport::WriteFile(path, bytes);
    return path;
  }

  sim::SimBus bus;
  platform::ScopedLayers layers{bus.Layers()};
  testsupport::TempDataFolder folder;
  RecordingCallback callback;
};

TEST_F(SimulatedEngine, TransfersAnImageAndComesBackWithTheNewVersion) {
  auto device = bus.AddBlueCoreDevice(0x4D10);
  device->SetNewVersion(43, 0, 0, 0);
  const std::string image = DfuImage(0x4D10, 2 * sim::kSimDfuBlockBytes + 10);
  const std::string path = Write("k.dfu", image).string();
  EXPECT_TRUE(bus.Dfu().IsDFUFileValid(path));
  auto session = SessionFor(device);

  callback.HoldNextEvent();
  ASSERT_TRUE(session->StartReconfigure(false, true, path));
  EXPECT_FALSE(session->StartDownload(path)) << "one activity at a time";
  callback.Release();
  DfuStatus end = callback.WaitForCompletion();
  EXPECT_EQ(end.activity, platform::kDfuActivityReconfigure);
  EXPECT_TRUE(end.result);
  EXPECT_EQ(device->ProductId(), 0xCD10) << "in firmware-management mode";
  int ids[2] = {};
  EXPECT_EQ(EnumKnownUsbDevices(ids, 2), 1);
  EXPECT_EQ(ids[0], 0xCD10) << "and seen so on USB";

  ASSERT_TRUE(session->StartDownload(path));
  end = callback.WaitForCompletion();
  EXPECT_EQ(end.activity, platform::kDfuActivityDownload);
  EXPECT_TRUE(end.result);
  EXPECT_EQ(device->ReceivedImage(), image);

  ASSERT_TRUE(session->StartManifest());
  end = callback.WaitForCompletion();
  EXPECT_EQ(end.activity, platform::kDfuActivityManifest);
  EXPECT_TRUE(end.result);
  ASSERT_TRUE(WaitUntil([&] { return bus.Dfu().IsIdle(); })) << "back after its restart";
  EXPECT_EQ(device->ProductId(), 0x4D10);
  EXPECT_EQ(device->Key(0x02A4), (std::vector<uint16_t>{43, 0}));
  EXPECT_EQ(callback.States(),
            (std::vector<int>{platform::kDfuStateWaiting, platform::kDfuStateConnected, platform::kDfuStateApplying,
                              platform::kDfuStateRestarting}));
  session->Destroy();
  EXPECT_FALSE(session->StartManifest()) << "a destroyed session is bound to nothing";
}

TEST_F(SimulatedEngine, RefusesWhatARealDeviceRefuses) {
  struct Case {
    const char* name;
    bool bSwitchFirst;  // reconfigured before the download
    std::string file;
    bool bManifestOnly;
    const char* refusal;
  };
  const Case cases[] = {
      {"download in normal mode", false, DfuImage(0x4D10), false, "a download while in normal mode"},
      {"another device's image", true, DfuImage(0x5010), false, "an image for 2F7B:5010"},
      {"no DFU suffix", true, testsupport::PatternBytes(3000), false, "an image without a valid DFU suffix"},
      {"manifest without an image", true, "", true, "a manifest without a whole image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = bus.AddBlueCoreDevice(0x4D10);
    device->SetRefusalsExpected(true);
    auto session = SessionFor(device);
    if (c.bSwitchFirst) {
      ASSERT_TRUE(session->StartReconfigure(false, true, ""));
      ASSERT_TRUE(callback.WaitForCompletion().result);
    }
    const std::string path = Write("f.dfu", c.file).string();
    ASSERT_TRUE(c.bManifestOnly ? session->StartManifest() : session->StartDownload(path));
    const DfuStatus end = callback.WaitForCompletion();
    EXPECT_FALSE(end.result);
    EXPECT_EQ(device->Refusals(), std::vector<std::string>{c.refusal});
    EXPECT_EQ(device->Manifests(), 0);
    session->Destroy();
    bus.Dfu().Remove(device);
  }
}

TEST_F(SimulatedEngine, DestroyEndsTheReports) {
  auto device = bus.AddBlueCoreDevice(0x4D10);
  device->SetButtonWaits(1000);
  auto session = SessionFor(device);
  ASSERT_TRUE(session->StartReconfigure(false, true, ""));
  session->Destroy();
  const std::size_t reports = callback.Reports().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(callback.Reports().size(), reports);
  EXPECT_EQ(device->ProductId(), 0x4D10) << "stopped before it switched";
}

// --- the engine path ---

class CountingPopup : public IInstructionPopup {
 public:
  explicit CountingPopup(int* pClosed) : m_pClosed(pClosed) {}
  void DestroyWindow() override { ++*m_pClosed; }

 private:
  int* m_pClosed;
};

// The update page as the engine path sees it.
class RecordingHost : public IDfuPathHost {
 public:
  void PostDfuCallback() override { ++m_nPosts; }
  void ShowHoldPopup(CFirmwareJob& job, bool bTwoButtons) override {
    ++(bTwoButtons ? m_nTwoButtonPopups : m_nOneButtonPopups);
    job.SetPopup(std::make_unique<CountingPopup>(&m_nPopupsClosed));
  }
  void ArmDeviceWait() override { ++m_nWaits; }
  void Pause(int) override {}
  bool MayStartOnDevice() override { return true; }
  void GiveUpForClose(CFirmwareJob&) override {}
  void FirmwareMoves() override { ++m_nFirmwareMoves; }
  void ExchangeWithDevices(const std::function<void()>& exchange) override { exchange(); }

  std::atomic<int> m_nPosts{0};
  int m_nFirmwareMoves = 0;
  int m_nOneButtonPopups = 0;
  int m_nTwoButtonPopups = 0;
  int m_nPopupsClosed = 0;
  int m_nWaits = 0;
};

DfuStatus State(int nState, int nActivity = platform::kDfuActivityDownload) {
  DfuStatus status;
  status.activity = nActivity;
  status.state = nState;
  return status;
}

DfuStatus Ended(int nActivity, int nCode) {
  DfuStatus status;
  status.activity = nActivity;
  status.result = DfuResult(nCode, nCode == 0 ? "" : "failed");
  return status;
}

class EnginePath : public ::testing::Test {
 protected:
  EnginePath() {
    job.Reset(3);
    job.m_nProgress = 0;
    job.m_nStep = FWSTEP_RECONFIGURE;
    context.nDeviceTarget = 0x4D10;
    context.nUsbStatus = 0x4D10;
    dfu.m_nActiveEngine = 1;  // as after a started reconfigure
  }
  // Handles every queued record, as the posted calls would.
  void HandleAll() {
    for (int i = 0; i < 1000 && dfu.m_listCallbacks.Size() > 0; ++i) dfu.OnDfuCallback(job, context);
  }
  void Report(const DfuStatus& status) {
    dfu.OnDfuProgress(0, status);
    HandleAll();
  }
  // The unit of the job: the target model, found as the context has it,
  // told by no address.
  UpdatedUnit Unit() const {
    UpdatedUnit unit;
    unit.nTarget = context.nDeviceTarget;
    unit.nUsbStatus = context.nUsbStatus;
    unit.identity.nModel = context.nDeviceTarget;
    return unit;
  }

  CUpdatePageState page;
  RecordingHost host;
  CDfuUpdate dfu{page, host};
  CFirmwareJob job;
  DfuJobContext context;
};

TEST_F(EnginePath, CallbacksFromManyThreadsArriveInOrderAndOnePostPerRecord) {
  constexpr int kThreads = 4;
  constexpr int kEvents = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEvents; ++i) {
        dfu.OnDfuEvent(t * kEvents + i, State(platform::kDfuStateConnected));
        dfu.OnDfuProgress(-1, State(platform::kDfuStateConnected));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::map<int, int> lastOfThread;
  int nEvents = 0;
  int nProgress = 0;
  const int nPosts = host.m_nPosts;
  while (auto record = dfu.m_listCallbacks.Take()) {
    if (record->m_nKind == 0) {
      ++nEvents;
      const int thread = record->m_nValue / kEvents;
      EXPECT_LT(lastOfThread.count(thread) ? lastOfThread[thread] : -1, record->m_nValue) << "each thread's order";
      lastOfThread[thread] = record->m_nValue;
    } else {
      ++nProgress;
    }
  }
  EXPECT_EQ(nEvents, kThreads * kEvents) << "no event is lost";
  EXPECT_EQ(nPosts, nEvents + nProgress) << "one call on the user-interface thread per record";
  EXPECT_LT(nProgress, kThreads * kEvents) << "progress reports are coalesced while records wait";
}

TEST_F(EnginePath, ProgressIsQueuedOnlyIntoAnEmptyQueueAndAnEventBecomesProgress) {
  dfu.OnDfuProgress(1, State(platform::kDfuStateConnected));
  dfu.OnDfuProgress(2, State(platform::kDfuStateConnected));
  EXPECT_EQ(dfu.m_listCallbacks.Size(), 1u);
  dfu.OnDfuEvent(3, State(platform::kDfuStateWaiting));
  EXPECT_EQ(dfu.m_listCallbacks.Size(), 2u) << "an event is always queued";
  dfu.OnDfuCallback(job, context);  // the progress record
  dfu.OnDfuCallback(job, context);  // the event, now alone: queued again as progress
  ASSERT_EQ(dfu.m_listCallbacks.Size(), 1u);
  EXPECT_EQ(dfu.m_listCallbacks.Take()->m_nKind, 1);
  EXPECT_EQ(host.m_nPosts, 3);
}

TEST_F(EnginePath, WaitingDeviceAsksForItsButton) {
  // In normal mode at once, with one pop-up at a time.
  Report(State(platform::kDfuStateWaiting, platform::kDfuActivityReconfigure));
  EXPECT_EQ(job.m_nStep, FWSTEP_TRANSFERRING);
  EXPECT_EQ(host.m_nOneButtonPopups, 1);
  Report(State(platform::kDfuStateWaiting, platform::kDfuActivityReconfigure));
  EXPECT_EQ(host.m_nOneButtonPopups, 1);
  EXPECT_EQ(page.m_bEstimateProgress, 0) << "the estimate waits with the pop-up open";
  Report(State(platform::kDfuStateConnected));
  EXPECT_EQ(job.GetPopup(), nullptr) << "the device answers: the button may go";

  // In firmware-management mode only after 20 reports (counted from the end
  // of the reconfigure).
  page.m_nHoldCount = 0;
  context.nUsbStatus = 0xCD10;
  for (int i = 0; i < 20; ++i) Report(State(platform::kDfuStateWaiting));
  EXPECT_EQ(host.m_nOneButtonPopups, 1);
  Report(State(platform::kDfuStateWaiting));
  EXPECT_EQ(host.m_nOneButtonPopups, 2);
  EXPECT_EQ(page.m_nHoldCount, 0);
}

// The download's reports carry the percentage sent: the job's share of the
// transfer, which the engine's repeated states (no percentage) never lower.
// A device taken over in firmware-management mode never waited for its
// button: its download is the transfer all the same.
TEST_F(EnginePath, DownloadReportsAreTheShareOfTheTransfer) {
  const auto download = [&](int nPercent) {
    dfu.OnDfuProgress(nPercent, State(platform::kDfuStateConnected));
    HandleAll();
    return job.m_nTransferShare.load();
  };
  ASSERT_EQ(job.m_nStep, FWSTEP_RECONFIGURE);
  EXPECT_EQ(download(0), 0);
  EXPECT_EQ(job.m_nStep, FWSTEP_TRANSFERRING);
  EXPECT_EQ(download(40), 4000);
  EXPECT_EQ(download(0), 4000);
  EXPECT_EQ(download(100), 10000);
  Report(State(platform::kDfuStateApplying, platform::kDfuActivityManifest));
  EXPECT_EQ(job.m_nTransferShare, 10000);
  EXPECT_EQ(job.m_nStep, FWSTEP_RESTARTING) << "a late report does not take the restart back";
  EXPECT_EQ(download(100), 10000);
  EXPECT_EQ(job.m_nStep, FWSTEP_RESTARTING);
}

TEST_F(EnginePath, RestartWaitsForTheDevice) {
  job.m_nTicks2 = 7;
  Report(State(platform::kDfuStateApplying, platform::kDfuActivityManifest));
  EXPECT_EQ(job.m_nStep, FWSTEP_RESTARTING);
  EXPECT_EQ(page.m_bRestartSeen, 1);
  EXPECT_EQ(job.GetStatus(LANG_ENGLISH),
            "On updating firmware. The device is installing the firmware and restarting. Keep it connected.");
  EXPECT_EQ(host.m_nTwoButtonPopups, 1);
  EXPECT_EQ(job.m_nTicks2, 0);
  Report(State(platform::kDfuStateRestarting, platform::kDfuActivityManifest));
  EXPECT_EQ(host.m_nWaits, 1);
}

TEST_F(EnginePath, ModelsWithoutPopupsGetNone) {
  for (int nModel : {0x3020, 0x5310, 0x6020, 0x6490}) {
    SCOPED_TRACE(nModel);
    context.nDeviceTarget = nModel;
    context.nUsbStatus = nModel;
    Report(State(platform::kDfuStateWaiting));
    context.nUsbStatus = nModel | 0x8000;
    for (int i = 0; i < 25; ++i) Report(State(platform::kDfuStateWaiting));
    Report(State(platform::kDfuStateApplying));
  }
  EXPECT_EQ(host.m_nOneButtonPopups + host.m_nTwoButtonPopups, 0);
}

TEST_F(EnginePath, ManifestThatEndsRestartsEvenWhenTheRestartReportWasDropped) {
  dfu.OnDfuComplete(0, Ended(platform::kDfuActivityManifest, 0));
  HandleAll();
  EXPECT_EQ(job.m_nStep, FWSTEP_RESTARTING);
  EXPECT_EQ(page.m_bRestartSeen, 1);
  EXPECT_EQ(host.m_nWaits, 1);
  EXPECT_EQ(job.m_bFinished, 0);
}

TEST_F(EnginePath, ActivityThatEndsUnsuccessfullyEndsTheJob) {
  struct Case {
    int nTarget;
    int nActivity;
    int nCode;
    const char* english;
  };
  const Case cases[] = {
      {0x4D10, platform::kDfuActivityReconfigure, platform::kDfuFailed, "Failed to update firmware[8][4]"},
      {0x4D10, platform::kDfuActivityDownload, platform::kDfuNoResponse, "Failed to update firmware[8][5]"},
      {0x4D10, platform::kDfuActivityManifest, platform::kDfuRefused, "Failed to update firmware[8][6]"},
      // No second engine was made for a single device: none to switch to.
      {0x4D10, platform::kDfuActivityTakeOver, platform::kDfuOtherDevice, "Failed to update firmware. Cannot get device."},
      {0x5310, platform::kDfuActivityTakeOver, platform::kDfuNoResponse, "Failed to update firmware."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    job.m_bFinished = 0;
    job.m_nError = 0;
    page.m_bAutoUpdate = 1;
    context.nDeviceTarget = c.nTarget;
    host.ShowHoldPopup(job, false);
    dfu.OnDfuComplete(0, Ended(c.nActivity, c.nCode));
    HandleAll();
    EXPECT_EQ(job.m_bFinished, 1);
    EXPECT_EQ(job.m_nError, 1);
    EXPECT_EQ(job.GetStatus(0), c.english);
    EXPECT_EQ(job.GetPopup(), nullptr);
    EXPECT_EQ(page.m_bAutoUpdate, 0);
    EXPECT_EQ(dfu.m_listCallbacks.Size(), 0u) << "not turned into a progress report";
  }
}

// A block the chip takes short, on the way through the real engine: the job
// ends with the download's failure, no block follows the short one and
// nothing is applied.
TEST_F(EnginePath, ABlockTheChipTakesShortEndsTheUpdateBeforeAnythingIsApplied) {
  sim::SimUsbChipBus usb;
  platform::ChipDfuEngine engine(usb, sim::FastChipTimings());
  engine.SetWritesEnabled(true);
  platform::ScopedLayers layers(usb.Layers(engine));
  auto chip = usb.AddChip(0x4D10);
  chip->TakeBlockShort(1, 600);
  testsupport::TempDataFolder folder;
  const std::filesystem::path file = folder.File("k.dfu");
  testsupport::WriteFile(file, DfuImage(0x4D10, 2500));  // blocks 0 to 2 of 1024 bytes at most
  job.SetPackagePath(file.string());

  dfu.StartDfu(job, context, Unit());
  ASSERT_TRUE(WaitUntil([&] {
    HandleAll();
    return job.m_bFinished == 1;
  }));
  dfu.DestroyEngines();

  EXPECT_EQ(job.GetStatus(0), "Failed to update firmware[8][5]");
  EXPECT_EQ(job.m_nError, 1);
  std::vector<std::string> downloads;
  for (const std::string& request : chip->DfuRequests()) {
    if (request.starts_with("DNLOAD")) downloads.push_back(request);
  }
  EXPECT_EQ(downloads, (std::vector<std::string>{"DNLOAD 0 1024", "DNLOAD 1 1024"}));
  EXPECT_EQ(chip->Device().Manifests(), 0);
  EXPECT_EQ(chip->DfuState(), platform::dfu::kDfuIdle) << "the download dropped";
  EXPECT_EQ(chip->Resets(), 1) << "the switch to firmware-management mode's only";
}

TEST_F(EnginePath, ReportsAfterTheJobHasEndedChangeNothing) {
  job.m_bFinished = 1;
  Report(State(platform::kDfuStateWaiting));
  EXPECT_EQ(job.m_nStep, FWSTEP_RECONFIGURE);
  EXPECT_EQ(host.m_nOneButtonPopups, 0);

  job.m_bFinished = 0;
  dfu.OnDfuComplete(0, Ended(platform::kDfuActivityManifest, 0));
  dfu.DestroyEngines();
  HandleAll();
  dfu.OnDfuCallback(job, context);  // the call posted for the record
  EXPECT_EQ(host.m_nWaits, 0);
  EXPECT_EQ(job.m_nStep, FWSTEP_RECONFIGURE);
}

TEST_F(EnginePath, StartsOnlyWithTheDevicesItNeeds) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  job.SetPackagePath("unused.dfu");
  context.nPage = 3;
  struct Case {
    int nTarget;
    int nDevices;
    const char* english;
  };
  const Case cases[] = {
      {0x4D10, 0, "Failed to update firmware. Cannot get device[8][2]"},
      {0x4D10, 2, "Failed to update firmware. USB not match (2)."},
      {0x5310, 1, "Failed to update firmware. USB not match (1)."},
      {0x5310, 3, "Failed to update firmware. USB not match (3)."},
  };
  std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> devices;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    for (auto& d : devices) bus.Dfu().Remove(d);
    devices.clear();
    for (int i = 0; i < c.nDevices; ++i) devices.push_back(bus.AddBlueCoreDevice(uint16_t(c.nTarget)));
    job.m_bFinished = 0;
    context.nDeviceTarget = c.nTarget;
    dfu.StartDfu(job, context, Unit());
    EXPECT_EQ(job.m_bFinished, 1);
    EXPECT_EQ(job.GetStatus(0), c.english);
    EXPECT_EQ(dfu.m_nActiveEngine, 0);
    for (auto& d : devices) EXPECT_TRUE(d->Activities().empty());
  }

  // A device that refuses the reconfigure.
  for (auto& d : devices) bus.Dfu().Remove(d);
  auto device = bus.AddBlueCoreDevice(0x4D10);
  device->RefuseStart(platform::kDfuActivityReconfigure);
  job.m_bFinished = 0;
  context.nDeviceTarget = 0x4D10;
  dfu.StartDfu(job, context, Unit());
  EXPECT_EQ(job.GetStatus(0), "Failed to update firmware. Cannot get device[8][3]");
  EXPECT_EQ(dfu.m_bEngine1Created, 1) << "released when the job ends";
  dfu.DestroyEngines();
  EXPECT_EQ(dfu.m_bEngine1Created, 0);
}

// --- the dispatcher's checks ---

class EngineChecks : public ::testing::Test {
 protected:
  CDeviceProfile Recognised(int nModel, int nMajor, int nMinor) {
    CDeviceProfile p;
    p.m_nModel = nModel;
    p.m_nVersionMajor = nMajor;
    p.m_nVersionMinor = nMinor;
    return p;
  }
  sim::SimBus bus;
  testsupport::TempDataFolder data;
};

TEST_F(EngineChecks, StoreVersionAsIdentificationReadsIt) {
  struct Case {
    const char* name;
    int nModel;
    std::optional<std::array<uint8_t, 4>> key;  // 0x02A4
    std::optional<uint8_t> alternative;         // first byte of 0x0293
    FirmwareVersion expected;
  };
  const Case cases[] = {
      {"from the key", 0x5010, std::array<uint8_t, 4>{43, 0, 2, 1}, {}, {4, 3, 1, 2}},
      {"key of zero: the model's default", 0x5010, std::array<uint8_t, 4>{0, 0, 2, 1}, {}, {3, 2, 0, 0}},
      {"no key: the model's default", 0x2010, {}, {}, {1, 0, 0, 0}},
      {"alternative key", 0x4D30, {}, uint8_t(27), {2, 7, 0, 0}},
      {"alternative key beside the key", 0x4D10, std::array<uint8_t, 4>{30, 0, 1, 3}, uint8_t(21), {2, 1, 0, 0}},
      {"alternative key that keeps the key's", 0x4D10, std::array<uint8_t, 4>{30, 0, 1, 3}, uint8_t(3), {3, 0, 0, 0}},
      {"neither key", 0x4D40, {}, {}, {4, 3, 0, 0}},
      {"camera", 0x3020, std::array<uint8_t, 4>{4, 3, 2, 1}, {}, {1, 2, 3, 4}},
      {"camera without its key", 0x3020, {}, {}, {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = std::make_shared<sim::SimBlueCoreDevice>(uint16_t(c.nModel));
    bus.Dfu().Add(device);
    device->EraseKey(0x02A4);
    if (c.key) device->SetVersion((*c.key)[0], (*c.key)[1], (*c.key)[2], (*c.key)[3]);
    if (c.alternative) device->SetKeyBytes(0x0293, {*c.alternative, 0, 0, 0});
    platform::ScopedLayers layers(bus.Layers());
    auto transport = bus.Dfu().NewTransport();
    ASSERT_TRUE(transport->ConnectDevice(device->Path()));
    CPsStore store(*transport);
    EXPECT_EQ(ReadStoreFirmwareVersion(store, c.nModel), c.expected);
    bus.Dfu().Remove(device);
  }
}

// The partner offer reads the recognised unit, wherever it is listed: a unit
// of the model outside the partner batch listed first does not decide it.
TEST_F(EngineChecks, ThePartnerOfferReadsTheRecognisedUnit) {
  auto other = bus.AddBlueCoreDevice(0x5060);
  auto unit = bus.AddBlueCoreDevice(0x5060);
  unit->SetAddress({0x33, 0x00, 0xAB, 0x24, 0x02, 0x00, 0x00, 0x5B});
  platform::ScopedLayers layers(bus.Layers());
  EXPECT_EQ(ReadPartnerAddressFlag(UnitIdentity::Of(0x5060, "5B0002[3324AB]")), std::optional<bool>(true));
  EXPECT_EQ(ReadPartnerAddressFlag(UnitIdentity::Of(0x5060, FormatPsAddress(sim::SimUnitAddress(0)))),
            std::optional<bool>(false));
  EXPECT_EQ(ReadPartnerAddressFlag(UnitIdentity::Of(0x5060, "")), std::nullopt) << "nothing tells which is the unit";
  for (const auto& device : {other, unit}) {
    for (uint16_t key : device->Reads()) EXPECT_EQ(key, kPsKeyAddress);
  }
  other->Unplug();
  EXPECT_EQ(ReadPartnerAddressFlag(UnitIdentity::Of(0x5060, "")), std::optional<bool>(true)) << "alone on the bus";
}

TEST_F(EngineChecks, IdentityIsReadBeforeAnyKeyIsWritten) {
  auto first = bus.AddBlueCoreDevice(0x5310);
  auto second = bus.AddBlueCoreDevice(0x5310);
  platform::ScopedLayers layers(bus.Layers());
  EXPECT_EQ(CheckEnginePresence(0x5310, 0x5310), EnginePresence::kPresent);

  // Both devices are compared; a VOX model of firmware 3.2 plans its resets.
  first->SetModel(0x5010);
  second->SetModel(0x5010);
  first->SetVersion(32, 0, 0, 0);
  second->SetVersion(32, 0, 0, 0);
  StoreIdentityCheck check = CheckStoreIdentity(0x5010, Recognised(0x5010, 3, 2));
  EXPECT_EQ(check.result, StoreIdentity::kSame);
  EXPECT_EQ(check.resetPaths, (std::vector<std::string>{first->Path(), second->Path()}));
  EXPECT_TRUE(check.bResetVersionKey);
  EXPECT_TRUE(first->Writes().empty());

  // The VOX keys first: the version key last.
  CStoreKeyWrites writes;
  ASSERT_TRUE(writes.Write(PlanStoreKeyResets(check)));
  using Write = sim::SimBlueCoreDevice::PsWrite;
  EXPECT_EQ(second->Writes(), (std::vector<Write>{{0x0298, {0}}, {0x0299, {0}}, {0x02A4, {0, 0}}}));

  // The second device differs: nothing is planned.
  second->SetVersion(33, 0, 0, 0);
  first->SetVersion(32, 0, 0, 0);
  check = CheckStoreIdentity(0x5010, Recognised(0x5010, 3, 2));
  EXPECT_EQ(check.result, StoreIdentity::kOtherVersion);
  EXPECT_TRUE(check.resetPaths.empty());
  first->SetModel(0x5020);
  EXPECT_EQ(CheckStoreIdentity(0x5010, Recognised(0x5010, 3, 2)).result, StoreIdentity::kOtherModel);

  // Other models reset nothing.
  first->SetModel(0x2010);
  second->Unplug();
  first->SetVersion(42, 0, 0, 0);
  check = CheckStoreIdentity(0x2010, Recognised(0x2010, 4, 2));
  EXPECT_EQ(check.result, StoreIdentity::kSame);
  EXPECT_TRUE(check.resetPaths.empty());
  EXPECT_EQ(CheckEnginePresence(0x5310, 0x5310), EnginePresence::kPairIncomplete);
  EXPECT_EQ(CheckEnginePresence(0x2010, 0x2010), EnginePresence::kNotTheDevice) << "the device on USB is a 0x5310";
}

// The two-device unit's devices are each its own: one that offers no
// connection (in firmware-management mode) is the unit's only at the place
// where the unit's device was, so that another unit's lone device, there
// while the unit's second is away, does not pass for it; beside the unit
// whole, another unit's device in firmware-management mode cannot be told
// from it, and the check does not say "same".
TEST_F(EngineChecks, ADeviceThatCannotBeAskedIsThePairsOnlyAtItsPlace) {
  struct Case {
    const char* what;
    const char* secondPlace;  // the unit's second device, or the device there in its stead
    bool bSecondAsked;        // it offers a connection (its store tells its address)
    bool bOtherBeside;        // another unit's device in firmware-management mode at 1-5
    StoreIdentity expected;
  };
  const Case cases[] = {
      {"its own second", "1-2", false, false, StoreIdentity::kSame},
      {"another unit's device", "1-5", false, false, StoreIdentity::kOtherUnit},
      {"whole, another unit's device beside", "1-2", true, true, StoreIdentity::kUntold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus pair;
    auto first = pair.AddBlueCoreDevice(0x5310);
    auto second = pair.AddBlueCoreDevice(c.bSecondAsked ? 0x5310 : 0xD310);
    first->SetPlace("1-1");
    second->SetPlace(c.secondPlace);
    second->SetConnectable(c.bSecondAsked);
    std::shared_ptr<sim::SimBlueCoreDevice> other;
    if (c.bOtherBeside) {
      other = pair.AddBlueCoreDevice(0xD310);
      other->SetPlace("1-5");
      other->SetConnectable(false);
    }
    UnitIdentity unit = UnitIdentity::Of(
        0x5310, FormatPsAddress(sim::SimUnitAddress(0)) + " _ " + FormatPsAddress(sim::SimUnitAddress(1)));
    unit.places = {"1-1", "1-2"};
    platform::ScopedLayers layers(pair.Layers());
    const StoreIdentityCheck check = CheckStoreIdentity(0x5310, Recognised(0x5310, 4, 2), unit);
    EXPECT_EQ(check.result, c.expected);
    EXPECT_TRUE(first->Writes().empty());
  }
}

// What the update writes before its firmware moves goes back as it was, on
// the device it was written to, the last write first; only where the key
// still holds what was written. A version key the device does not hold is
// not written at all; a key written where the device held none stays.
TEST_F(EngineChecks, KeysWrittenBeforeTheFirmwareMovesArePutBack) {
  using Write = sim::SimBlueCoreDevice::PsWrite;
  auto device = bus.AddBlueCoreDevice(0x5060);
  platform::ScopedLayers layers(bus.Layers());
  device->SetVersion(32, 7, 0, 0);  // b1 is no part of the version: kept all the same
  device->SetKey(0x0298, {1});
  device->SetKey(0x0299, {1});
  device->SetKey(0x02BF, {0x5060});
  device->SetKey(0x02CB, {0xD060});
  device->SetKeyBytes(0x02C2, {'T', 0, 'v', 0});
  StoreIdentityCheck check = CheckStoreIdentity(0x5060, Recognised(0x5060, 3, 2));
  ASSERT_EQ(check.result, StoreIdentity::kSame);
  const auto store = [&] {
    std::map<uint16_t, std::vector<uint16_t>> keys;
    for (uint16_t key : {0x0298, 0x0299, 0x02A3, 0x02A4, 0x02BF, 0x02C2, 0x02CB}) {
      keys[key] = device->Key(key).value_or(std::vector<uint16_t>{});
    }
    return keys;
  };
  const auto before = store();
  std::vector<StoreKeyPlan> plans = PlanStoreKeyResets(check);
  plans.push_back(PlanPartnerRewrite(device->Path(), {}));

  CStoreKeyWrites writes;
  ASSERT_TRUE(writes.Write(plans));
  EXPECT_EQ(device->Key(0x02A3), std::vector<uint16_t>{0x5011});
  EXPECT_EQ(device->Key(0x02A4), (std::vector<uint16_t>{0, 0}));
  device->ClearLog();
  EXPECT_TRUE(writes.PutBack());
  EXPECT_EQ(store(), before);
  EXPECT_EQ(device->Writes(), (std::vector<Write>{{0x02C2, {'T', 'v'}},
                                                  {0x02CB, {0xD060}},
                                                  {0x02BF, {0x5060}},
                                                  {0x02A3, {0x5060}},
                                                  {0x02A4, {0x0720, 0}},
                                                  {0x0299, {1}},
                                                  {0x0298, {1}}}));
  EXPECT_FALSE(writes.HasWritten());

  // A key changed since (the user's own setting) keeps what it holds; the
  // device away keeps the rest for a later try, and there it is put back,
  // found by its address on another path.
  ASSERT_TRUE(writes.Write(PlanStoreKeyResets(check)));
  device->SetKey(0x0299, {2});
  device->Unplug();
  EXPECT_FALSE(writes.PutBack());
  EXPECT_TRUE(writes.HasWritten());
  device->Plug();
  device->SetPath(device->Path() + "-elsewhere");
  EXPECT_TRUE(writes.PutBack());
  auto changed = before;
  changed[0x0299] = {2};
  EXPECT_EQ(store(), changed);
  device->SetKey(0x0299, {1});

  // Another device in its place is not written to.
  ASSERT_TRUE(writes.Write(PlanStoreKeyResets(CheckStoreIdentity(0x5060, Recognised(0x5060, 3, 2)))));
  device->SetAddress({1, 2, 3, 4, 5, 6, 7, 8});
  device->ClearLog();
  EXPECT_FALSE(writes.PutBack());
  EXPECT_TRUE(device->Writes().empty());
  device->SetAddress(sim::kSimBlueCoreAddress);
  EXPECT_TRUE(writes.PutBack());
  EXPECT_EQ(store(), before);

  // A device that keeps no version key and no VOX keys: the version key is
  // not written, the VOX keys are (and stay).
  device->EraseKey(0x02A4);
  device->EraseKey(0x0298);
  device->EraseKey(0x0299);
  device->SetModel(0x5010);
  check = CheckStoreIdentity(0x5010, Recognised(0x5010, 3, 2));
  ASSERT_EQ(check.result, StoreIdentity::kSame) << "its default, 3.2";
  ASSERT_TRUE(check.bResetVersionKey);
  device->ClearLog();
  ASSERT_TRUE(writes.Write(PlanStoreKeyResets(check)));
  EXPECT_EQ(device->Writes(), (std::vector<Write>{{0x0298, {0}}, {0x0299, {0}}}));
  EXPECT_TRUE(writes.PutBack());
  EXPECT_FALSE(device->Key(0x02A4).has_value());
}

// The unit found running its firmware as identification finds it: connected,
// its address read, and what run keeps for it put back (PutBackUnit).
bool PutBackAsIdentified(CStoreKeyWrites& run) {
  platform::IDfuEngine& engine = platform::Dfu();
  CDfuUsbScope usb(engine);
  const std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  for (const DfuDeviceEntry& entry : ListDfuDevices(engine)) {
    if (!IsKnownDfuDevice(entry) || !transport->ConnectDevice(entry.path)) continue;
    CPsStore store(*transport);
    std::array<uint8_t, 8> address{};
    if (store.ReadBytes(kPsKeyAddress, address)) return run.PutBackUnit(store, address);
  }
  return false;
}

// What is to be put back outlives the program: a later run (another
// object, with nothing in memory) puts the keys back once it identifies the
// unit running its firmware, by its address, and the unit's record goes
// then; in firmware-management mode the unit is not asked. Keys the unit
// was written before an earlier job's keys went back keep what they held
// first. A job whose firmware moves drops the records of its units, also
// records an earlier run left.
TEST_F(EngineChecks, KeysToPutBackOutliveTheProgram) {
  auto device = bus.AddBlueCoreDevice(0x5060);
  platform::ScopedLayers layers(bus.Layers());
  device->SetVersion(32, 0, 0, 0);
  device->SetKey(0x0298, {1});
  device->SetKey(0x0299, {1});
  const auto before = device->Keys();
  // The resets of an update of the unit at 3.2, wherever it is listed now.
  const auto resets = [&] { return PlanStoreKeyResets(CheckStoreIdentity(0x5060, Recognised(0x5060, 3, 2))); };
  const std::filesystem::path record = data.File("5B000200A1C3.ovmgrkeys");
  {
    CStoreKeyWrites run;
    ASSERT_TRUE(run.Write(resets()));
    ASSERT_TRUE(std::filesystem::exists(record)) << "kept before the firmware was to move";
    // The update stops after the reconfigure: the unit is in
    // firmware-management mode, and offers no store.
    device->SetProductId(0xD060);
    device->SetConnectable(false);
    EXPECT_FALSE(run.PutBack());
    // A unit of firmware-management mode that would take a connection is
    // not taken for one that runs its firmware.
    device->SetConnectable(true);
    device->ClearLog();
    EXPECT_FALSE(run.PutBack());
    EXPECT_TRUE(device->Writes().empty());
  }
  EXPECT_TRUE(std::filesystem::exists(record));
  device->SetProductId(0x5060);  // switched off and on: it runs its firmware
  device->SetPath(device->Path() + "-after-a-restart");
  {
    CStoreKeyWrites nextRun;
    EXPECT_TRUE(nextRun.PutBack()) << "nothing of this run";
    EXPECT_TRUE(PutBackAsIdentified(nextRun));
    EXPECT_FALSE(nextRun.HasWritten());
  }
  EXPECT_EQ(device->Keys(), before);
  EXPECT_FALSE(std::filesystem::exists(record)) << "gone once the keys are back";

  // Written twice before the first keys went back (the unit away between):
  // what they held first goes back.
  {
    CStoreKeyWrites run;
    ASSERT_TRUE(run.Write(resets()));
    device->Unplug();
    EXPECT_FALSE(run.PutBack());
  }
  device->Plug();
  {
    CStoreKeyWrites nextRun;
    device->FailSet(0x0298);  // the put-back at its identification fails for one key
    EXPECT_TRUE(PutBackAsIdentified(nextRun));
    EXPECT_TRUE(std::filesystem::exists(record)) << "kept for the key not put back";
    device->FailSet(0x0298, false);
    ASSERT_EQ(device->Key(0x0298), std::vector<uint16_t>{0}) << "still as the first job left it";
    ASSERT_TRUE(nextRun.Write(resets()));
    EXPECT_TRUE(nextRun.PutBack());
  }
  EXPECT_EQ(device->Keys(), before);
  EXPECT_FALSE(std::filesystem::exists(record));

  // The firmware moves: what was written stays, the record goes, also one
  // an earlier run left for the unit.
  {
    CStoreKeyWrites run;
    ASSERT_TRUE(run.Write(resets()));
  }
  ASSERT_TRUE(std::filesystem::exists(record));
  {
    CStoreKeyWrites nextRun;
    nextRun.FirmwareMoves({"5B0002[00A1C3]"});
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_TRUE(nextRun.PutBack());
  }
  EXPECT_EQ(device->Key(0x0298), std::vector<uint16_t>{0});
  device->SetKey(0x0298, {1});
  device->SetKey(0x0299, {1});
  device->SetVersion(32, 0, 0, 0);
  {
    CStoreKeyWrites run;
    ASSERT_TRUE(run.Write(resets()));
    run.FirmwareMoves();
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_FALSE(run.HasWritten());
  }

  // One key written twice by the plans of one update: what it held first
  // goes back.
  device->SetKey(0x0298, {1});
  device->SetKey(0x0299, {1});
  device->SetVersion(32, 0, 0, 0);
  {
    CStoreKeyWrites run;
    std::vector<StoreKeyPlan> plans = resets();
    ASSERT_EQ(plans.size(), 1u);
    plans.push_back({device->Path(), {}, {{0x0298, {5, 0}}}});
    ASSERT_TRUE(run.Write(plans));
    ASSERT_EQ(device->Key(0x0298), std::vector<uint16_t>{5});
    EXPECT_TRUE(run.PutBack());
  }
  EXPECT_EQ(device->Keys(), before);
}

// Keys go back only into the firmware they were written under: a unit whose
// version keys changed since (it was updated elsewhere) has its record
// dropped and nothing written; one that does not answer for them keeps it
// for a later identification.
TEST_F(EngineChecks, KeysGoBackOnlyIntoTheFirmwareTheyWereWrittenUnder) {
  using Change = void (*)(sim::SimBlueCoreDevice&);
  struct Case {
    const char* what;
    uint8_t version;  // 0x02A4's first byte when the update began
    Change meanwhile;
    bool bPutBack;
    bool bRecordKept;
  } cases[] = {
      {"the same firmware, at 4.2", 42, [](sim::SimBlueCoreDevice&) {}, true, false},
      {"the same firmware at 3.2, its version key as the update cleared it", 32, [](sim::SimBlueCoreDevice&) {},
       true, false},
      {"updated elsewhere from 4.2 to 4.3", 42, [](sim::SimBlueCoreDevice& d) { d.SetVersion(43, 0, 0, 0); }, false,
       false},
      {"updated elsewhere from 3.2 to a firmware that keeps its number", 32,
       [](sim::SimBlueCoreDevice& d) { d.SetVersion(42, 0, 0, 0); }, false, false},
      {"its version key rewritten in a byte the version does not read", 42,
       [](sim::SimBlueCoreDevice& d) { d.SetVersion(42, 7, 0, 0); }, false, false},
      {"a second version key since", 42, [](sim::SimBlueCoreDevice& d) { d.SetKeyBytes(0x0293, {21, 0, 0, 0}); },
       false, false},
      {"silent once it has told its address", 42, [](sim::SimBlueCoreDevice& d) { d.FallSilentAfter(1); }, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus caseBus;
    auto device = caseBus.AddBlueCoreDevice(0x5060);
    platform::ScopedLayers layers(caseBus.Layers());
    device->SetVersion(c.version, 0, 0, 0);
    device->SetKey(0x0298, {1});
    device->SetKey(0x0299, {1});
    const std::filesystem::path record = data.File("5B000200A1C3.ovmgrkeys");
    {
      CStoreKeyWrites run;
      ASSERT_TRUE(run.Write(PlanStoreKeyResets(CheckStoreIdentity(0x5060, Recognised(0x5060, c.version / 10,
                                                                                         c.version % 10)))));
    }
    ASSERT_TRUE(std::filesystem::exists(record));
    c.meanwhile(*device);
    device->ClearLog();
    CStoreKeyWrites nextRun;
    EXPECT_EQ(PutBackAsIdentified(nextRun), c.bPutBack);
    EXPECT_EQ(device->Writes().empty(), !c.bPutBack);
    EXPECT_EQ(device->Key(0x0298), std::vector<uint16_t>{uint16_t(c.bPutBack ? 1 : 0)});
    EXPECT_EQ(std::filesystem::exists(record), c.bRecordKept);
    std::filesystem::remove(record);
  }
}

// A store whose model key cannot be read shows the model its product id
// names, as identification takes it: the device identified from it is not
// refused as another model.
TEST_F(EngineChecks, UnreadModelKeyIsTheModelTheProductIdNames) {
  auto device = bus.AddBlueCoreDevice(0x4D15);
  device->FailGet(0x02A3);
  device->FailGet(0x02A4);
  platform::ScopedLayers layers(bus.Layers());
  EXPECT_EQ(CheckStoreIdentity(0x4D15, Recognised(0x4D15, 1, 2)).result, StoreIdentity::kSame)
      << "its default version, 1.2";
  EXPECT_EQ(CheckStoreIdentity(0x4D10, Recognised(0x4D10, 1, 2)).result, StoreIdentity::kOtherModel);
}

}  // namespace
