// The bar while a worker's transfer runs, per transfer path, on the
// worker's own clock: at every whole second of its waits the page's refresh
// and the monitor's tick run as the page's timers would, and the bar is
// read. Through the waits after the firmware's bytes (the device taking its
// firmware and restarting) the bar rises every second, with the status line
// asking to keep the device connected; it never goes back; and the worker
// hands over at the end of the restart phase, every part counted, sent or
// found on the device.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "firmware/AuxChipTransfer.h"
#include "firmware/ControlReportTransfer.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/HidAuxPartsTransfer.h"
#include "firmware/HidImageTransfer.h"
#include "firmware/HidLanguageTransfer.h"
#include "firmware/HidPartTransfer.h"
#include "firmware/HidTwoStageTransfer.h"
#include "firmware/UpdateMonitor.h"
#include "support/PackageBuilder.h"
#include "support/WorkerTest.h"
#include "support/sim/SimAuxChip.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimFirmware.h"
#include "text/Format.h"
#include "text/Texts.h"
#include "transport/HidReports.h"

namespace {

using testsupport::PackageBuilder;
using testsupport::PatternBytes;

enum class Path { kHidParts, kQuietFinish, kDual, kImage, kAuxImage, kTwoStage, kControl, kControlHeld, kAuxParts,
                  kLanguage };

struct PathCase {
  const char* name;
  Path path;
  int nModel;
  UpdateWorkerFn worker;
  int nWaitSeconds;  // whole seconds of the waits the transfer plans
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// What the window showed at one second of the worker's time.
struct Sample {
  int nBar = -1;
  int nShare = -1;
  bool bRestarting = false;  // the status line asks to keep the device connected
};

const PathCase kSingleImage = {"SingleImage", Path::kImage, 0x3340, HidUpdateThreadQb, 8};

class WorkerProgressTest : public testsupport::WorkerTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  void Arrange(const PathCase& c) {
    const int nModel = c.nModel;
    std::shared_ptr<sim::SimHidDevice> device =
        c.path == Path::kLanguage ? m_bus.AddHidDevice(uint16_t(nModel), sim::SimFamily::ConfigWord)
                                  : m_bus.AddHidDevice(uint16_t(nModel));
    m_device = device;
    device->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
    PackageBuilder b;
    b.Model(std::uint32_t(nModel));
    switch (c.path) {
      case Path::kHidParts:
      case Path::kQuietFinish: {
        auto transfer = sim::SimFirmwareTransfer::Attach(device);
        b.AddPart(0, 1, PatternBytes(3000, 1)).AddPart(0, 2, PatternBytes(500, 2));
        transfer->ExpectParts(b.PartsFor(0));
        break;
      }
      case Path::kDual: {
        auto transfer = sim::SimFirmwareTransfer::Attach(device);
        auto second = m_bus.AddHidDevice(0x4311);
        auto secondTransfer = sim::SimFirmwareTransfer::Attach(second);
        b.AddPart(0, 1, PatternBytes(3000, 1)).AddPart(1, 2, PatternBytes(500, 2));
        transfer->ExpectParts(b.PartsFor(0));
        secondTransfer->ExpectParts(b.PartsFor(1));
        m_request.hHidDevice2 = OpenHidDevice(0x4311);
        m_keep.push_back(secondTransfer);
        m_keep.push_back(transfer);
        break;
      }
      case Path::kImage:
      case Path::kAuxImage: {
        auto transfer = sim::SimFirmwareTransfer::Attach(device);
        transfer->SetForm({true, true});
        const std::string image = PatternBytes(3000, 1);
        b.AddPart(2, 0x31, image).AddPart(0, 0x32, PatternBytes(40, 2));
        transfer->ExpectParts({{0, image}});
        if (c.path == Path::kAuxImage) {
          auto aux = m_bus.AddHidDevice(kAuxInterfaceProductId);
          auto auxTransfer = sim::SimControlTransfer::Attach(aux);
          auxTransfer->ExpectImages({PatternBytes(40, 2)});
          m_keep.push_back(auxTransfer);
        }
        m_keep.push_back(transfer);
        break;
      }
      case Path::kTwoStage: {
        auto transfer = sim::SimFirmwareTransfer::Attach(device);
        transfer->SetForm({true, true});
        auto aux = m_bus.AddHidDevice(uint16_t(TwoStageAuxProductId(nModel)));
        aux->Unplug();
        transfer->TakeCommand(0x0F, [aux](sim::SimHidDevice&) { aux->Plug(); });
        transfer->TakeCommand(0x10);
        auto auxTransfer = sim::SimFirmwareTransfer::Attach(aux);
        auxTransfer->TakeCommand(0x00);
        const std::string main = PatternBytes(2100, 1);
        const std::string auxImage = PatternBytes(130, 2);
        b.AddPart(5, 9, main).AddPart(5, 9, auxImage).AddPart(0, 0, PatternBytes(7, 3));
        transfer->ExpectParts({{0, main}});
        auxTransfer->ExpectParts({{0, auxImage}});
        m_keep.push_back(transfer);
        m_keep.push_back(auxTransfer);
        break;
      }
      case Path::kControl:
      case Path::kControlHeld: {
        auto transfer = sim::SimControlTransfer::Attach(device);
        transfer->SetNewVersion({2, 0, 0, 0});
        const std::string first = PatternBytes(200, 1);
        const std::string second = PatternBytes(120, 2);
        b.AddPart({3, 1, first, {1, 3, 0, 0, 0}}).AddPart({4, 1, second, {1, 3, 0, 0, 0}});
        if (c.path == Path::kControlHeld) {
          // The device holds the first part already: only the second goes.
          transfer->SetPartVersion(3, {1, 3, 0, 0, 0});
          transfer->SetPartVersion(4, {1, 2, 0, 0, 0});
          transfer->ExpectImages({second});
        } else {
          transfer->SetPartVersion(3, {1, 2, 0, 0, 0});
          transfer->SetPartVersion(4, {1, 2, 0, 0, 0});
          transfer->ExpectImages({first, second});
        }
        m_keep.push_back(transfer);
        break;
      }
      case Path::kAuxParts: {
        auto transfer = sim::SimFirmwareTransfer::Attach(device);
        auto aux = m_bus.AddHidDevice(kAuxInterfaceProductId);
        auto auxTransfer = sim::SimControlTransfer::Attach(aux);
        const std::string auxImage = PatternBytes(100, 3);
        b.AddPart(0, 0x21, PatternBytes(3000, 1)).AddPart(2, 0x22, PatternBytes(500, 2)).AddPart(6, 0, auxImage);
        transfer->ExpectParts(b.PartsFor(0));
        auxTransfer->ExpectImages({auxImage});
        m_keep.push_back(transfer);
        m_keep.push_back(auxTransfer);
        break;
      }
      case Path::kLanguage: {
        device->State().configWordCount = 4;
        device->SetHandler(HIDCMD_SET_PROMPT_LANGUAGE,
                           [](sim::SimHidDevice&, const std::vector<uint8_t>&) { return sim::SimAnswer::Status(0); });
        auto transfer = sim::SimFirmwareTransfer::Attach(device);
        transfer->SetNewVersion({2, 1, 0, 0});
        auto aux = m_bus.AddHidDevice(sim::kSimAuxChipProductId);
        aux->State().version = {1, 0, 2, 1, 0, 0, 0, 0};
        auto chip = sim::SimAuxChip::Attach(aux, device);
        const std::string main1 = PatternBytes(2100, 1);
        const std::string main2 = PatternBytes(400, 2);
        const std::string auxImage = PatternBytes(300, 3);
        b.AddPart(0, 0x11, main1).AddPart(2, 0x12, main2).AddPart(7, 0x99, auxImage);
        transfer->ExpectParts({{0x11, main1}, {0x12, main2}});
        chip->ExpectImage(auxImage);
        m_keep.push_back(transfer);
        m_keep.push_back(chip);
        break;
      }
    }
    Prepare(nModel);
    if (c.path == Path::kDual) m_request.hHidDevice2 = OpenHidDevice(0x4311);
    if (c.path == Path::kLanguage) m_request.firmwareLanguage = "German";
    WritePackage(b);
    m_context.nTarget = nModel;
  }

  // One second of the worker's time: the page's refresh, the bar read, the
  // monitor's tick.
  void Sample1s() {
    m_context.bEstimateProgress = m_page.m_bEstimateProgress != 0;
    Sample s;
    const int nBar = m_monitor.Refresh(m_job, m_context);
    s.nBar = nBar >= 0 ? nBar : m_job.m_nProgress.load();
    s.nShare = m_job.m_nTransferShare;
    s.bRestarting = m_job.GetStatus(LANG_ENGLISH) == RestartingStatus();
    m_samples.push_back(s);
    m_monitor.Tick(m_job, m_context);
  }

  static std::string RestartingStatus() {
    return JoinAfterSentence(GetStrOperationRunning(3, 0, LANG_ENGLISH), GetStrDeviceRestarting(LANG_ENGLISH),
                             LANG_ENGLISH);
  }

  std::shared_ptr<sim::SimHidDevice> m_device;  // the device's own interface
  std::vector<std::shared_ptr<void>> m_keep;  // the devices' transfers
  CUpdateMonitor m_monitor;
  MonitorContext m_context;
  std::vector<Sample> m_samples;
};

TEST_P(WorkerProgressTest, BarRisesEverySecondOfTheWaitsAndEndsWithTheRestartPhase) {
  const PathCase& c = GetParam();
  Arrange(c);
  long long nSecond = 0;
  m_clock.m_onTime = [&](long long nTotalMs) {
    while (nTotalMs >= (nSecond + 1) * 1000) {
      ++nSecond;
      Sample1s();
    }
  };

  Run(c.worker);

  ExpectHandedOver();
  // The seconds of the plan: those of a transfer that counts its share.
  std::vector<Sample> plan;
  int nBefore = 0;
  for (size_t i = 0; i < m_samples.size(); ++i) {
    EXPECT_GE(m_samples[i].nBar, nBefore) << "second " << i + 1 << ": the bar went back";
    nBefore = m_samples[i].nBar;
    if (m_samples[i].nShare >= 0) plan.push_back(m_samples[i]);
  }
  ASSERT_EQ(int(plan.size()), c.nWaitSeconds);
  for (size_t i = 1; i < plan.size(); ++i) {
    EXPECT_GT(plan[i].nBar, plan[i - 1].nBar) << "second " << i + 1 << " of the waits";
  }
  ASSERT_FALSE(plan.empty());
  EXPECT_TRUE(plan.back().bRestarting) << "the last wait is the device's restart";
  // Every part counted, sent or held: the bar stands at the end of the
  // restart phase when the device wait takes over.
  const int nEnd = GetPhaseRanges(GetMonitorRow(c.nModel)).restart.nTo;
  EXPECT_EQ(m_job.m_nTransferShare, kTransferShareFull);
  EXPECT_EQ(m_monitor.Refresh(m_job, m_context), nEnd);
  EXPECT_LE(plan.back().nBar, nEnd);
}

// The device is not there when the worker opens its interface again (it was
// unplugged, and is plugged in again 20 s later): from the first look that
// does not find it the status line says that the program waits for it and
// what the user can do, and the bar moves on every second of the wait;
// once it is found the transfer goes on under the running heading.
TEST_F(WorkerProgressTest, WaitForADeviceThatIsNotThereSaysSoAndMovesTheBar) {
  Arrange(kSingleImage);
  const std::shared_ptr<sim::SimHidDevice> device = m_device;
  const std::string waiting = JoinAfterSentence(GetStrOperationRunning(3, 0, LANG_ENGLISH),
                                                GetStrWaitingForDevice(LANG_ENGLISH), LANG_ENGLISH);
  device->Unplug();
  std::vector<bool> waited;  // per second: the status line says that it waits
  long long nSecond = 0;
  m_clock.m_onTime = [&](long long nTotalMs) {
    while (nTotalMs >= (nSecond + 1) * 1000) {
      ++nSecond;
      Sample1s();
      waited.push_back(m_job.GetStatus(LANG_ENGLISH) == waiting);
      if (nSecond == 20) device->Plug();
    }
  };

  Run(kSingleImage.worker);

  ExpectHandedOver();
  ASSERT_GE(waited.size(), 26u);
  // The plan's first 2 s (the interface opening), then the wait.
  EXPECT_FALSE(waited[1]);
  for (size_t i = 2; i < 20; ++i) EXPECT_TRUE(waited[i]) << "second " << i + 1;
  EXPECT_FALSE(waited.back()) << "once found, the transfer goes on";
  for (size_t i = 1; i < m_samples.size(); ++i) {
    EXPECT_GT(m_samples[i].nBar, m_samples[i - 1].nBar) << "second " << i + 1;
  }
}

// Waits in whole seconds: the restart after the parts (65), the quiet
// finish's pause before it, the two-interface restart (5); the image paths'
// interface opening (2) and restart (6), the auxiliary interface's restart
// (6, 5); each control-report part's restart (6); the auxiliary chip's
// attach (3, twice), its finish pauses (1, twice) and restart (10).
const PathCase kPaths[] = {
    {"HidParts", Path::kHidParts, 0x6010, HidUpdateThread, 65},
    {"QuietFinish", Path::kQuietFinish, 0x5424, HidCardUpdateThread, 65},
    {"TwoInterfaces", Path::kDual, 0x4310, DualHidUpdateThread, 5},
    kSingleImage,
    {"AuxImage", Path::kAuxImage, 0x5552, HidUpdateThreadAiQb, 14},
    {"TwoStage", Path::kTwoStage, 0x6510, HidUpdateThreadQm, 13},
    {"ControlReports", Path::kControl, 0x6811, HidUpdateThreadAi, 12},
    {"ControlReportsOnePartHeld", Path::kControlHeld, 0x6811, HidUpdateThreadAi, 6},
    {"AuxParts", Path::kAuxParts, 0x3212, HidUpdateThreadAi50, 71},
    {"AuxChipAndLanguage", Path::kLanguage, 0x3116, HidUpdateThreadLanguage, 83},
};

INSTANTIATE_TEST_SUITE_P(Paths, WorkerProgressTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

}  // namespace
