// The plain HID part transfer against a simulated device: the reports byte
// for byte, the settings archive before the first part, one fault per step,
// and the differences of the two-interface and hardware-revision workers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "firmware/FirmwareJob.h"
#include "firmware/HidPartTransfer.h"
#include "firmware/UpdatePaths.h"
#include "firmware/UpdateWorker.h"
#include "platform/Platform.h"
#include "support/PackageBuilder.h"
#include "support/TempDataFolder.h"
#include "support/WorkerTest.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimHid.h"
#include "text/Language.h"
#include "transport/HidDiscovery.h"
#include "transport/HidReports.h"

namespace {

using sim::SimTransferFault;
using sim::SimTransferStep;
using testsupport::PackageBuilder;
using testsupport::PatternBytes;

using testsupport::WaitFor;

class HidPartTransferTest : public testsupport::WorkerTest {
 protected:
  static constexpr int kModel = 0x6010;

  void SetUp() override {
    m_device = m_bus.AddHidDevice(kModel);
    m_device->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
    m_transfer = sim::SimFirmwareTransfer::Attach(m_device);
    m_part1 = PatternBytes(1020, 1);  // two chunks: 1019 and 1
    m_part2 = PatternBytes(0);        // begin and end only
    m_part3 = PatternBytes(1019, 3);  // one chunk
    m_builder.Model(kModel).AddPart(0, 0x101, m_part1).AddPart(0, 2, m_part2).AddPart(0, 3, m_part3);
    m_transfer->SetNewVersion({2, 0, 0, 0});
    Prepare(kModel);
  }

  // Writes the package, and tells the device what it must receive.
  void WritePackage() {
    WorkerTest::WritePackage(m_builder);
    m_transfer->ExpectParts(m_builder.PartsFor(0));
  }

  // The reports of one command the device received, in order.
  std::vector<std::vector<uint8_t>> Sent(uint8_t command) const { return WorkerTest::Sent(*m_device, command); }

  std::shared_ptr<sim::SimHidDevice> m_device;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer;
  std::string m_part1, m_part2, m_part3;
  PackageBuilder m_builder;
};

TEST_F(HidPartTransferTest, SendsEveryPartByteForByteAndHandsOverToTheDeviceWait) {
  WritePackage();
  m_transfer->ExpectParts({{0x01, m_part1}, {0x02, m_part2}, {0x03, m_part3}});
  bool bArchiveBeforeFirstPart = false;
  m_transfer->OnFirst(SimTransferStep::kBegin,
                      [&] { bArchiveBeforeFirstPart = std::filesystem::exists(m_request.archivePath); });
  m_transfer->SetNotReadyAnswers(2);

  Run(HidUpdateThread);

  EXPECT_TRUE(bArchiveBeforeFirstPart);
  EXPECT_NE(testsupport::ReadFile(m_request.archivePath).find("keyDeviceName=Rider"), std::string::npos);
  EXPECT_NE(m_host.m_archived, 0);

  // Begin: report id 1, command 5, low byte of the part id.
  const auto begins = Sent(HIDCMD_PART_BEGIN);
  ASSERT_EQ(begins.size(), 3u);
  EXPECT_EQ(begins[0].size(), CHidRequest::kSize);
  EXPECT_EQ(begins[0][0], 1);
  EXPECT_EQ(begins[0][2], 0x01);
  EXPECT_EQ(begins[1][2], 0x02);
  // Data: length high byte first, then the bytes; 1020 bytes in 1019 + 1.
  const auto chunks = Sent(HIDCMD_PART_DATA);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0][2], 0x03);
  EXPECT_EQ(chunks[0][3], 0xFB);
  EXPECT_EQ(std::string(chunks[0].begin() + 4, chunks[0].begin() + 4 + 1019), m_part1.substr(0, 1019));
  EXPECT_EQ(chunks[1][2], 0x00);
  EXPECT_EQ(chunks[1][3], 0x01);
  EXPECT_EQ(chunks[1][4], uint8_t(m_part1[1019]));
  EXPECT_EQ(Sent(HIDCMD_PART_END).size(), 3u);
  // The device asked three times (not ready twice), then one finish.
  EXPECT_EQ(Sent(HIDCMD_QUERY_READY).size(), 3u);
  const auto finishes = Sent(HIDCMD_FINISH);
  ASSERT_EQ(finishes.size(), 1u);
  EXPECT_EQ(finishes[0][2], 0);

  const auto parts = m_transfer->Parts();
  ASSERT_EQ(parts.size(), 3u);
  for (const auto& p : parts) EXPECT_TRUE(p.bAccepted) << int(p.partId);
  EXPECT_TRUE(m_transfer->Restarted());

  EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING);
  EXPECT_EQ(m_job.m_bFinished, 0) << "only the device wait finishes a transfer";
  EXPECT_EQ(m_job.m_nError, 0);
  EXPECT_EQ(m_job.m_bHoldPrompt, 1);
  EXPECT_EQ(m_host.m_nWaits, 1);
  EXPECT_EQ(m_clock.m_nTotalMs, 2 * kReadyPollMs + kHidRestartWaitMs);
  EXPECT_EQ(m_job.GetStatus(0), kRestartingStatus);
}

struct FaultCase {
  const char* name;
  SimTransferStep step;
  int nOccurrence;
  SimTransferFault fault;
  const char* code;  // after "Cannot get status"
};

class HidPartTransferFaultTest : public HidPartTransferTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HidPartTransferFaultTest, EndsAsAFailureWithTheStepCode) {
  const FaultCase& c = GetParam();
  WritePackage();
  m_transfer->FailAt(c.step, c.nOccurrence, c.fault);
  Run(HidUpdateThread);
  ExpectStepFailure(c.step == SimTransferStep::kBegin && c.fault == SimTransferFault::kWrongAck, c.code);
  EXPECT_EQ(m_transfer->Finishes(), 0);
  EXPECT_FALSE(m_transfer->Restarted());
  if (c.step != SimTransferStep::kFinish) {
    EXPECT_TRUE(Sent(HIDCMD_FINISH).empty());
  }
}

const FaultCase kFaults[] = {
    {"BeginUnanswered", SimTransferStep::kBegin, 0, SimTransferFault::kNoAck, ""},
    {"BeginRefused", SimTransferStep::kBegin, 1, SimTransferFault::kWrongAck, ""},
    {"ChunkNotSent", SimTransferStep::kData, 1, SimTransferFault::kWriteRefused, "[9][0]"},
    {"ChunkUnanswered", SimTransferStep::kData, 0, SimTransferFault::kNoAck, "[9][1]"},
    {"ChunkRefused", SimTransferStep::kData, 2, SimTransferFault::kWrongAck, "[9][1]"},
    {"UnpluggedDuringData", SimTransferStep::kData, 1, SimTransferFault::kDisconnect, "[9][1]"},
    {"EndRefused", SimTransferStep::kEnd, 1, SimTransferFault::kWrongAck, "[9][2]"},
    {"EndUnanswered", SimTransferStep::kEnd, 2, SimTransferFault::kNoAck, "[9][2]"},
    {"UnpluggedWhileAskedIfReady", SimTransferStep::kReady, 0, SimTransferFault::kDisconnect, "[9][7]"},
    {"FinishRefused", SimTransferStep::kFinish, 0, SimTransferFault::kWrongAck, "[9][3]"},
    {"FinishUnanswered", SimTransferStep::kFinish, 0, SimTransferFault::kNoAck, "[9][3]"},
};

INSTANTIATE_TEST_SUITE_P(Steps, HidPartTransferFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(HidPartTransferTest, DeviceThatNeverBecomesReadyFails) {
  WritePackage();
  m_transfer->SetNotReadyAnswers(1 << 30);
  Run(HidUpdateThread);
  ExpectNoStatus("[9][7]");
  EXPECT_GE(m_clock.m_nTotalMs, kReadyWaitMs);
  EXPECT_TRUE(Sent(HIDCMD_FINISH).empty());
}

TEST_F(HidPartTransferTest, ReadinessAskedAgainAfterAMissedAnswerButNotForEver) {
  WritePackage();
  m_transfer->FailAt(SimTransferStep::kReady, 0, SimTransferFault::kNoAck);
  Run(HidUpdateThread);
  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING);

  m_device->ClearRequests();
  m_request.hHidDevice = OpenHidDevice(kModel);  // the device has restarted
  auto transfer = sim::SimFirmwareTransfer::Attach(m_device);
  transfer->ExpectParts(m_builder.PartsFor(0));
  for (int i = 0; i < kReadyFailedExchanges; ++i) transfer->FailAt(SimTransferStep::kReady, i, SimTransferFault::kNoAck);
  m_job.m_nStep = FWSTEP_REQUESTED;
  m_host.m_nWaits = 0;
  Run(HidUpdateThread);
  ExpectNoStatus("[9][7]");
  EXPECT_EQ(transfer->Requests(SimTransferStep::kReady), kReadyFailedExchanges);
}

// The count of missed answers starts again whenever the device answers: a
// device that misses more answers than the limit in all, but never the limit
// in a row, and is then ready is updated.
TEST_F(HidPartTransferTest, AnswersMissedHereAndThereDoNotEndTheReadinessWait) {
  WritePackage();
  constexpr int kRun = kReadyFailedExchanges - 1;
  // Each answer (not ready, not ready, ready) comes after a run of misses.
  for (int answer = 0; answer < 3; ++answer) {
    for (int i = 0; i < kRun; ++i) {
      m_transfer->FailAt(SimTransferStep::kReady, answer * (kRun + 1) + i, SimTransferFault::kNoAck);
    }
  }
  m_transfer->SetNotReadyAnswers(2);
  Run(HidUpdateThread);
  EXPECT_EQ(m_transfer->Requests(SimTransferStep::kReady), 3 * (kRun + 1));
  EXPECT_EQ(Sent(HIDCMD_FINISH).size(), 1u);
  EXPECT_TRUE(m_transfer->Restarted());
  EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING);
  EXPECT_EQ(m_job.m_bFinished, 0);
  EXPECT_EQ(m_job.GetStatus(0), kRestartingStatus);
  EXPECT_EQ(m_clock.m_nTotalMs, 2 * kReadyPollMs + kHidRestartWaitMs);
}

TEST_F(HidPartTransferTest, PartTheDeviceRefusesEndsAtItsEnd) {
  WritePackage();
  m_transfer->ExpectParts({{0x01, m_part1}, {0x02, m_part2}, {0x03, "something else"}});
  m_device->SetRefusalsExpected(true);
  Run(HidUpdateThread);
  ExpectNoStatus("[9][2]");
  EXPECT_EQ(m_device->Refusals(), (std::vector<std::string>{"PART_END: part 3 ends after 1019 of its 14 bytes"}));
}

TEST_F(HidPartTransferTest, DamagedPackageSendsNothing) {
  testsupport::PackageImage image = m_builder.Build();
  image.FlipDataByte(2, 5);  // the third part no longer matches its digest
  testsupport::WriteFile(m_request.packagePath, image.bytes);
  Run(HidUpdateThread);
  ExpectCorrupted();
  EXPECT_TRUE(m_device->Requests().empty());

  m_builder.Model(0x6012);  // built for another model
  WritePackage();
  m_job.m_bFinished = 0;
  Run(HidUpdateThread);
  ExpectCorrupted();
  EXPECT_TRUE(m_device->Requests().empty());
}

TEST_F(HidPartTransferTest, FailedArchiveWaitsForTheUsersOkThenGoesOn) {
  WritePackage();
  // A file where the archive's folder should be: the archive cannot be written.
  testsupport::WriteFile(m_data.File("blocked"), "x");
  m_request.archivePath = m_data.File("blocked") / "Wendle.ovmgrarch";

  m_thread.Start([this](CUpdateWorkerThread& thread) {
    CUpdateWorker worker(m_request, m_job, m_page, m_waitingForOk, m_host, thread);
    HidUpdateThread(worker);
  });
  ASSERT_TRUE(WaitFor([&] { return m_waitingForOk == 1 && m_job.m_nStep == FWSTEP_ARCHIVE_FAILED; }));
  EXPECT_TRUE(m_device->Requests().empty()) << "nothing is sent before the user confirmed";
  m_waitingForOk = 0;  // the OK of the backup-failed box
  ASSERT_TRUE(WaitFor([&] { return !m_thread.IsRunning(); }));
  m_thread.Stop();
  EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING);
  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_EQ(m_host.m_archived, 0);
}

// The session ends (a logout) while the worker waits for the OK of the
// backup-failed box: it gives up there, leaving without a word and without
// sending anything; the page ends its job.
TEST_F(HidPartTransferTest, TheSessionsEndGivesUpTheWaitForTheUsersOk) {
  WritePackage();
  testsupport::WriteFile(m_data.File("blocked"), "x");
  m_request.archivePath = m_data.File("blocked") / "Wendle.ovmgrarch";
  m_thread.SetClock(nullptr);  // real time: the wait would last until an OK
  m_thread.Start([this](CUpdateWorkerThread& thread) {
    CUpdateWorker worker(m_request, m_job, m_page, m_waitingForOk, m_host, thread);
    HidUpdateThread(worker);
  });
  ASSERT_TRUE(WaitFor([&] { return m_waitingForOk == 1 && m_job.m_nStep == FWSTEP_ARCHIVE_FAILED; }));
  EXPECT_TRUE(m_thread.EndSession());
  EXPECT_TRUE(m_thread.EndSession()) << "asked again while it leaves";
  ASSERT_TRUE(WaitFor([&] { return !m_thread.IsRunning(); }));
  EXPECT_TRUE(m_thread.GaveUp());
  EXPECT_TRUE(m_device->Requests().empty());
  EXPECT_EQ(m_job.m_bFinished, 0) << "left to the page";
}

// A session that ends while the firmware moves lets the transfer go on,
// the device's wait for its button included.
TEST_F(HidPartTransferTest, TheSessionsEndLetsATransferUnderWayGoOn) {
  WritePackage();
  m_transfer->SetNotReadyAnswers(1 << 30);
  // The session ends in the device's wait for its button, which the button
  // then ends: both in the worker's own time, which passes at once here.
  std::atomic<int> nEnded{-1};
  m_clock.m_onTime = [&](long long) {
    if (nEnded < 0 && m_transfer->Requests(SimTransferStep::kReady) > 0) {
      nEnded = m_thread.EndSession() ? 1 : 0;
      m_transfer->SetNotReadyAnswers(0);
    }
  };
  m_thread.Start([this](CUpdateWorkerThread& thread) {
    CUpdateWorker worker(m_request, m_job, m_page, m_waitingForOk, m_host, thread);
    HidUpdateThread(worker);
  });
  ASSERT_TRUE(WaitFor([&] { return !m_thread.IsRunning(); }));
  m_thread.Stop();
  EXPECT_EQ(nEnded, 0) << "the session ended while the firmware moved";
  EXPECT_FALSE(m_thread.GaveUp());
  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING);
}

// A session that ends while the worker is busy before its firmware moves
// (the package, the archive, a command that opens an interface) gives it
// up at once: its next wait ends at once, and the firmware does not begin.
// Once the firmware moves, the session's end lets it go on.
TEST(UpdateWorkerThread, ASessionsEndGivesUpAWorkerOnlyBeforeItsFirmwareMoves) {
  for (const bool bMoved : {false, true}) {
    SCOPED_TRACE(bMoved ? "the firmware moves" : "before the firmware");
    CUpdateWorkerThread thread;
    std::atomic<bool> bWorking{false}, bGoOn{false}, bSlept{false}, bMoves{false};
    thread.Start([&](CUpdateWorkerThread& t) {
      if (bMoved) t.FirmwareMoves();
      bWorking = true;
      while (!bGoOn) std::this_thread::yield();
      bSlept = t.Sleep(bMoved ? 10 : 60000);
      bMoves = t.FirmwareMoves();
    });
    ASSERT_TRUE(WaitFor([&] { return bWorking.load(); }));
    EXPECT_EQ(thread.EndSession(), !bMoved);
    const auto start = std::chrono::steady_clock::now();
    bGoOn = true;
    ASSERT_TRUE(WaitFor([&] { return !thread.IsRunning(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(bSlept, bMoved);
    EXPECT_EQ(bMoves, bMoved);
    EXPECT_EQ(thread.GaveUp(), !bMoved);
    EXPECT_EQ(thread.Stopping(), !bMoved);
  }
}

TEST_F(HidPartTransferTest, RestoreWritesNoArchiveAndSpeaksOfRestoring) {
  WritePackage();
  m_request.nPage = 4;
  m_transfer->FailAt(SimTransferStep::kEnd, 0, SimTransferFault::kWrongAck);
  Run(HidUpdateThread);
  EXPECT_FALSE(std::filesystem::exists(m_request.archivePath));
  ExpectFailure("Failed to restore firmware. Cannot get status[9][2]",
                "Firmware konnte nicht wiederhergestellt werden. Status kann nicht abgerufen werden[9][2]");
}

TEST_F(HidPartTransferTest, StoppingTheWorkerEndsItWithoutAReport) {
  WritePackage();
  m_thread.SetClock(nullptr);  // real time: the restart wait is 65 s
  m_thread.Start([this](CUpdateWorkerThread& thread) {
    CUpdateWorker worker(m_request, m_job, m_page, m_waitingForOk, m_host, thread);
    HidUpdateThread(worker);
  });
  ASSERT_TRUE(WaitFor([&] { return m_transfer->Finishes() == 1; }));
  m_thread.Stop();  // returns at once instead of after the restart wait
  EXPECT_FALSE(m_thread.IsRunning());
  EXPECT_EQ(m_host.m_nWaits, 0);
  EXPECT_EQ(m_job.m_bFinished, 0);
}

// --- two interfaces -------------------------------------------------------

TEST_F(HidPartTransferTest, DualInterfacesFinishEachMarkedInterface) {
  auto second = m_bus.AddHidDevice(0x4310);
  auto secondTransfer = sim::SimFirmwareTransfer::Attach(second);
  m_request.hHidDevice2 = OpenHidDevice(0x4310);
  m_request.nDeviceTarget = 0x4310;  // a model of the dual path
  PackageBuilder b;
  // Another model's package: the dual path's reader does not compare the model.
  b.Model(0x1234).AddPart(0, 1, m_part1).AddPart(1, 2, m_part3).AddPart(2, 3, m_part3).AddPart(3, 4, m_part3);
  testsupport::WriteFile(m_request.packagePath, b.Build().bytes);
  m_transfer->ExpectParts(b.PartsFor(0));
  secondTransfer->ExpectParts(b.PartsFor(1));
  m_transfer->SetRestart(sim::SimRestart::kNever);
  secondTransfer->SetRestart(sim::SimRestart::kNever);
  std::vector<int> finishOrder;
  m_transfer->OnFirst(SimTransferStep::kFinish, [&] { finishOrder.push_back(1); });
  secondTransfer->OnFirst(SimTransferStep::kFinish, [&] { finishOrder.push_back(2); });

  Run(DualHidUpdateThread);

  // Targets 0 and 2 to the first interface, 1 and 3 to the second.
  ASSERT_EQ(m_transfer->Parts().size(), 2u);
  EXPECT_EQ(m_transfer->Parts()[1].partId, 3);
  ASSERT_EQ(secondTransfer->Parts().size(), 2u);
  EXPECT_EQ(secondTransfer->Parts()[0].partId, 2);
  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_EQ(secondTransfer->Finishes(), 1);
  EXPECT_EQ(finishOrder, (std::vector<int>{1, 2})) << "the first interface first";
  EXPECT_TRUE(Sent(HIDCMD_QUERY_READY).empty());
  EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING);
  EXPECT_EQ(m_job.m_bHoldPrompt, 0);
  EXPECT_EQ(m_clock.m_nTotalMs, kDualHidRestartWaitMs);
  EXPECT_EQ(m_host.m_nWaits, 1);
}

TEST_F(HidPartTransferTest, DualFailuresCarryNoCode) {
  WritePackage();
  m_transfer->FailAt(SimTransferStep::kData, 0, SimTransferFault::kWrongAck);
  Run(DualHidUpdateThread);
  ExpectNoStatus("");
}

TEST_F(HidPartTransferTest, PartForTheFirstInterfaceWithoutMarkGetsNoFinish) {
  PackageBuilder b;
  b.Model(kModel).AddPart(2, 1, m_part1);
  testsupport::WriteFile(m_request.packagePath, b.Build().bytes);
  m_transfer->ExpectParts(b.PartsFor(0));
  Run(HidUpdateThread);
  EXPECT_EQ(m_transfer->Parts().size(), 1u);
  EXPECT_TRUE(Sent(HIDCMD_FINISH).empty());
  EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING);
}

// --- hardware-revision model -----------------------------------------------

TEST(PackageVersionFromNameTest, Names) {
  struct Case {
    const char* path;
    bool bFound;
    int a, b, c;
  };
  const Case cases[] = {
      {"/home/u/Unit-v1.7.4-fr.img", true, 1, 7, 4}, {"Unit-v1.7.5.img", true, 1, 7, 5},
      {"C:\\fw\\Unit_v2.0_en.img", true, 2, 0, 0},   {"Unit-v3.img", false, 0, 0, 0},
      {"plain.1.2.img", true, 0, 1, 2},
  };
  for (const Case& c : cases) {
    int a = -1, b = -1, d = -1;
    EXPECT_EQ(PackageVersionFromName(c.path, a, b, d), c.bFound) << c.path;
    if (c.bFound) {
      EXPECT_EQ((std::array<int, 3>{a, b, d}), (std::array<int, 3>{c.a, c.b, c.c})) << c.path;
    }
  }
}

TEST_F(HidPartTransferTest, RevisionModelRefusesOldPackagesOnNewHardware) {
  auto device = m_bus.AddHidDevice(0x4210);
  auto transfer = sim::SimFirmwareTransfer::Attach(device);
  m_request.nDeviceTarget = 0x4210;
  m_request.hHidDevice = OpenHidDevice(0x4210);
  PackageBuilder b;
  b.Model(0x4210).AddPart(0, 1, m_part1);
  const std::string package = b.Build().bytes;
  transfer->ExpectParts(b.PartsFor(0));

  struct Case {
    int nRevision;
    const char* name;
    bool bRefused;
  };
  for (const Case& c : {Case{16, "Unit-v1.7.4-fr.img", true}, Case{27, "Unit-v1.7.4-fr.img", true},
                        Case{16, "Unit-v1.7.5.img", false}, Case{16, "Unit_v2.0_en.img", false},
                        Case{17, "Unit-v1.0.0.img", false}}) {
    SCOPED_TRACE(c.name + std::string(" revision ") + std::to_string(c.nRevision));
    device->State().hardwareRevision = uint8_t(c.nRevision);
    device->ClearRequests();
    m_request.hHidDevice = OpenHidDevice(0x4210);  // afresh: a device that took a package restarted
    m_request.packagePath = m_data.File(c.name);
    testsupport::WriteFile(m_request.packagePath, package);
    m_job.m_bFinished = 0;
    m_job.m_nStep = FWSTEP_REQUESTED;
    Run(HidUpdateThreadRevision);
    if (c.bRefused) {
      EXPECT_EQ(m_job.m_bFinished, 1);
      EXPECT_EQ(m_job.GetStatus(0),
                "Firmware version is not supported by the Mirkal NOVA. Update to the latest version of Mirkal NOVA "
                "firmware..[0]");
      EXPECT_EQ(m_job.GetStatus(LANG_GERMAN),
                "Diese Firmware-Version wird vom Mirkal NOVA nicht unterstützt. Aktualisieren Sie die Firmware des "
                "Mirkal NOVA auf die neueste Version..[0]");
      for (const auto& r : device->Requests()) EXPECT_EQ(r[1], HIDCMD_GET_PARAM) << "only the revision is asked";
    } else {
      EXPECT_EQ(m_job.m_bFinished, 0);
      EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING);
    }
  }
}

}  // namespace
