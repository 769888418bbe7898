#pragma once
// Stand-ins shared by the tests that run a firmware update or restore in the
// real main window: a clock whose waits take no time, an identification of
// a simulated device by what its chip reports, and the event pump that lets
// threads report back.

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/UpdaterDlg.h"
#include "device/DeviceProfile.h"
#include "firmware/UpdateWorker.h"
#include "support/sim/SimHid.h"
#include "transport/BlueCorePath.h"

namespace testsupport {

// The waits of the update workers and dispatcher, counted but not waited.
class InstantClock : public IUpdateClock {
 public:
  void Sleep(int ms) override {
    m_nTotalMs += ms;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::atomic<long long> m_nTotalMs{0};
};

// Identification of a device as its chip reports it: the model and the
// firmware the simulated device announces. It records the profile it was
// asked to write back at each call (identification itself is tested with the
// recognition page; here it only has to tell what the device now runs).
class DeviceChipPath : public IBlueCorePath {
 public:
  DeviceChipPath(std::shared_ptr<sim::SimHidDevice> device, int nModel)
      : m_device(std::move(device)), m_nModel(nModel) {}

  BlueCoreOutcome Identify(IRecognitionHost& host, const CDeviceProfile* pSaved) override {
    ++m_nCalls;
    m_saved.push_back(pSaved != nullptr ? std::make_unique<CDeviceProfile>(*pSaved) : nullptr);
    host.CloseHidHandles();
    BlueCoreOutcome outcome;
    if (!m_device->IsPresent()) return outcome;
    CDeviceProfile& p = host.Profile();
    p.m_nModel = m_nModel;
    p.m_nVersionMajor = m_device->State().version[0];
    p.m_nVersionMinor = m_device->State().version[1];
    p.m_nSecondaryVersionType = m_device->State().version[2];
    p.m_nSecondaryVersion = m_device->State().version[3];
    host.SetValue(SharedValue::DeviceTarget, m_nModel);
    host.SetValue(SharedValue::UsbStatus, m_nModel);
    host.SetValue(SharedValue::Recognized, 1);
    outcome.nResult = RR_RECOGNIZED;
    outcome.report.counters.nPresent = 1;
    outcome.report.counters.nId1 = m_nModel;
    outcome.report.counters.n = 1;
    outcome.report.counters.nConnected = 1;
    return outcome;
  }

  int m_nCalls = 0;
  // The profile to write back, per call (null: none).
  std::vector<std::unique_ptr<CDeviceProfile>> m_saved;

 private:
  std::shared_ptr<sim::SimHidDevice> m_device;
  int m_nModel;
};

// Runs the event loop until pred holds (at most about 20 s); returns pred.
template <typename Pred>
bool Pump(Pred pred) {
  for (int i = 0; i < 20000; ++i) {
    QCoreApplication::processEvents();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return pred();
}

// Runs the update page's timers as time would, until its monitor has ended
// the job: the device wait twice a second, the monitor once. False when the
// monitor is still running after many ticks.
inline bool RunUntilTheJobEnds(CUpdaterDlg& dlg) {
  CDialogFirmwareUpdate& page = dlg.m_dlgFirmwareUpdate;
  for (int i = 0; i < 4000 && page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); ++i) {
    Pump([&] { return !page.IsWorkerRunning() || dlg.m_bWaitingForOk == 1; });
    if (page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) {
      page.OnTimer(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
    }
    if (i % 2 == 1 && page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) {
      page.OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
    }
  }
  return !page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR);
}

}  // namespace testsupport
