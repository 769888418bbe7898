#pragma once
// Base of the tests that run one update worker against simulated devices,
// without the window: the bus, the request the dispatcher would hand over
// (update page, the device's own interface open), the job, the page's flags
// and a clock whose waits take no time; and the failures as the user reads
// them.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firmware/FirmwareJob.h"
#include "firmware/UpdatePaths.h"
#include "firmware/UpdateWorker.h"
#include "platform/Platform.h"
#include "support/PackageBuilder.h"
#include "support/TempDataFolder.h"
#include "support/WorkerTestDoubles.h"
#include "support/sim/SimHid.h"
#include "text/Language.h"
#include "transport/HidDiscovery.h"

namespace testsupport {

class WorkerTest : public ::testing::Test {
 protected:
  // The status line while the device takes its firmware and restarts.
  static constexpr const char* kRestartingStatus =
      "On updating firmware. The device is installing the firmware and restarting. Keep it connected.";

  WorkerTest() : m_layers(m_bus.Layers()) {}

  // The request of an update of nModel started on the update page, with the
  // device's interface opened as the dispatcher leaves it (when it is
  // there); the main window's handles are let go when the worker asks.
  void Prepare(int nModel) {
    m_request.nPage = 3;
    m_request.nUsbStatus = nModel;
    m_request.nDeviceTarget = nModel;
    m_request.packagePath = m_data.File("Wendle-v2.0.img");
    m_request.hHidDevice = OpenHidDevice(nModel);
    m_request.profile.m_nModel = nModel;
    m_request.profile.m_strDeviceName = "Rider";
    m_request.archivePath = m_data.File("Wendle.ovmgrarch");
    m_job.Reset(3);
    m_job.m_nStep = FWSTEP_REQUESTED;
    m_job.m_nProgress = 0;
    m_job.m_nError = 1;
    m_page.m_bAutoUpdate = 1;
    m_thread.SetClock(&m_clock);
    m_host.m_onClose = [this] {
      m_request.hHidDevice.reset();
      m_request.hHidDevice2.reset();
    };
  }

  void WritePackage(const PackageBuilder& builder) { WriteFile(m_request.packagePath, builder.Build().bytes); }

  // The session ends (a logout) as device receives the first request that
  // pick takes, from the worker as it sends it; m_gaveUp keeps whether the
  // worker gave up then (nothing: the request never came).
  void EndTheSessionAt(sim::SimHidDevice& device, std::function<bool(const std::vector<uint8_t>& request)> pick) {
    device.SetWriteFilter([this, pick = std::move(pick), taken = device.WriteFilter()](const std::vector<uint8_t>& r) {
      if (!m_gaveUp && pick(r)) m_gaveUp = m_thread.EndSession();
      return !taken || taken(r);
    });
  }
  // A session ended before the firmware moved: the worker left without a
  // word, the job to the page; one ended while it moved: the transfer went
  // on to the device wait.
  void ExpectTheSessionsEnd(bool bBeforeTheFirmware) {
    ASSERT_TRUE(m_gaveUp.has_value()) << "the session did not end";
    EXPECT_EQ(*m_gaveUp, bBeforeTheFirmware);
    if (!bBeforeTheFirmware) return ExpectHandedOver();
    EXPECT_EQ(m_job.m_bFinished, 0) << "left to the page";
    EXPECT_EQ(m_host.m_nWaits, 0);
  }
  std::optional<bool> m_gaveUp;

  void Run(UpdateWorkerFn fn) {
    CUpdateWorker worker(m_request, m_job, m_page, m_waitingForOk, m_host, m_thread);
    fn(worker);
  }

  // The failure as the user reads it, in English and in German.
  void ExpectFailure(const std::string& english, const std::string& german) {
    EXPECT_EQ(m_job.m_bFinished, 1);
    EXPECT_EQ(m_job.m_nError, 1);
    EXPECT_EQ(m_page.m_bAutoUpdate, 0);
    EXPECT_EQ(m_job.GetStatus(LANG_ENGLISH), english);
    EXPECT_EQ(m_job.GetStatus(LANG_GERMAN), german);
    EXPECT_EQ(m_host.m_nWaits, 0) << "a failed transfer never waits for the device";
    EXPECT_NE(m_job.m_nStep, FWSTEP_RESTARTING);
  }
  // "Cannot get status" with the step code of the failure.
  // (A line without a code closes its last sentence.)
  void ExpectNoStatus(const std::string& code) {
    const std::string end = code.empty() ? "." : code;
    ExpectFailure("Failed to update firmware. Cannot get status" + end,
                  "Firmware konnte nicht aktualisiert werden. Status kann nicht abgerufen werden" + end);
  }
  // The device refused the begin of its firmware (or of an image or part):
  // it is to be switched off and on; the step code follows.
  void ExpectBeginRefused(const std::string& code) {
    const std::string end = code.empty() ? "." : code;
    ExpectFailure("Failed to update firmware. The device refused to start receiving the firmware. Switch it off "
                  "and on and try again" + end,
                  "Firmware konnte nicht aktualisiert werden. Das Gerät hat den Empfang der Firmware abgelehnt. "
                  "Schalten Sie es aus und wieder ein und versuchen Sie es erneut" + end);
  }
  // ExpectBeginRefused where the row's fault is the begin refused,
  // ExpectNoStatus otherwise.
  void ExpectStepFailure(bool bBeginRefused, const std::string& code) {
    if (bBeginRefused) return ExpectBeginRefused(code);
    ExpectNoStatus(code);
  }
  void ExpectCorrupted() {
    ExpectFailure("Failed to update firmware. Firmware corrupted.",
                  "Firmware konnte nicht aktualisiert werden. Firmware beschädigt.");
  }
  // The transfer is done and the device wait takes over. The status line
  // asks the user to keep the restarting device connected, or (a device
  // that had nothing to restart) says only that the update runs.
  void ExpectHandedOver(bool bRestarting = true) {
    EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING) << m_job.GetStatus(LANG_ENGLISH);
    EXPECT_EQ(m_job.m_bFinished, 0) << "only the device wait finishes a transfer";
    EXPECT_EQ(m_job.m_nError, 0);
    EXPECT_EQ(m_host.m_nWaits, 1);
    EXPECT_EQ(m_job.GetStatus(LANG_ENGLISH), bRestarting ? kRestartingStatus : "On updating firmware.");
  }

  // The reports of one command a device received, in order (command at
  // byte commandAt: 1 for standard and short, 2 for control reports).
  static std::vector<std::vector<uint8_t>> Sent(const sim::SimHidDevice& device, uint8_t command,
                                                size_t commandAt = 1) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& r : device.Requests()) {
      if (r.size() > commandAt && r[commandAt] == command) out.push_back(r);
    }
    return out;
  }

  TempDataFolder m_data;
  sim::SimBus m_bus;
  platform::ScopedLayers m_layers;
  UpdateRequest m_request;
  CFirmwareJob m_job;
  CUpdatePageState m_page;
  std::atomic<int> m_waitingForOk{0};
  FakeHost m_host;
  WorkerClock m_clock;
  CUpdateWorkerThread m_thread;
};

}  // namespace testsupport
