#pragma once
// Stand-ins shared by the tests that run a firmware update or restore in the
// real main window: a clock whose waits take no time, an identification of
// a simulated device by what its chip reports, the page's file dialogs and
// the program's boxes answered by script, and the event pump that lets
// threads report back.

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/DialogMessageBox.h"
#include "app/UpdaterDlg.h"
#include "firmware/ui/DialogNewUpdateFound.h"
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
    if (m_onTime) m_onTime(m_nTotalMs);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::atomic<long long> m_nTotalMs{0};
  // Runs at the end of each wait with the time passed so far: what happens
  // in the world meanwhile.
  std::function<void(long long nTotalMs)> m_onTime;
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
    // The store refuses a key of the settings written back.
    outcome.report.bWriteBackFailed = pSaved != nullptr && m_bWriteBackRefused;
    return outcome;
  }

  int m_nCalls = 0;
  // The profile to write back, per call (null: none).
  std::vector<std::unique_ptr<CDeviceProfile>> m_saved;
  // The settings written back are refused.
  bool m_bWriteBackRefused = false;

 private:
  std::shared_ptr<sim::SimHidDevice> m_device;
  int m_nModel;
};

// The update page's file dialogs: Browse opens m_open, Download saves to
// m_save (nullopt: the dialog is cancelled); the names Download proposed and
// the filters of both are kept.
class ScriptedChooser : public IFileChooser {
 public:
  std::optional<std::string> ChoosePackage(QWidget*, const std::string&, const std::string& filter) override {
    m_filters.push_back(filter);
    return m_open;
  }
  std::optional<std::string> ChooseSaveFile(QWidget*, const std::string&, const std::string& name,
                                            const std::string& filter) override {
    m_proposedNames.push_back(name);
    m_filters.push_back(filter);
    return m_save;
  }
  std::optional<std::string> m_open;
  std::optional<std::string> m_save;
  std::vector<std::string> m_proposedNames;
  std::vector<std::string> m_filters;
};

// Answers the offer box (YES or NO) and every modal message box (OK, or
// the negative answer of a question when told so), keeping their texts;
// any other modal dialog is closed. A box that holds its OK for seconds is
// not waited for: its hold is ended at once, and counted. m_onBox, when
// set, sees each box once before it is answered.
class BoxAnswerer : public QObject {
 public:
  BoxAnswerer() {
    connect(&m_timer, &QTimer::timeout, this, [this] { Answer(); });
    m_timer.start(2);
  }
  bool m_bTakeOffer = false;
  bool m_bDeclineQuestions = false;
  // Dialogs other than boxes are left to the test (which looks at them and
  // closes them itself).
  bool m_bLeaveOtherDialogs = false;
  // Off: every box stays open for the test (m_onBox still sees it).
  bool m_bAnswer = true;
  int m_nOffers = 0;
  int m_nHeldOks = 0;
  std::vector<std::string> m_boxes;
  std::function<void(QWidget* box)> m_onBox;

 private:
  void Answer() {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr) return;
    if (m_onBox && w != m_seen) {
      m_seen = w;
      m_onBox(w);
    }
    if (!m_bAnswer) return;
    if (auto* offer = qobject_cast<CDialogNewUpdateFound*>(w)) {
      ++m_nOffers;
      (m_bTakeOffer ? offer->m_btnYes : offer->m_btnNo)->click();
    } else if (auto* box = qobject_cast<CDialogMessageBox*>(w)) {
      m_boxes.push_back(box->m_strText);
      if (m_bDeclineQuestions && box->m_bHasCancel) {
        box->OnCancel();
        return;
      }
      box->OnOK();
      if (box->OkDelayTimer() != nullptr && box->OkDelayTimer()->isActive()) {
        ++m_nHeldOks;
        box->OnOkDelayElapsed();
      }
    } else if (auto* dialog = qobject_cast<QDialog*>(w); dialog != nullptr && !m_bLeaveOtherDialogs) {
      dialog->reject();
    }
  }
  QTimer m_timer;
  QPointer<QWidget> m_seen;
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

// One tick of the update page's device wait, and the look it starts (which
// asks the devices on a thread of its own) judged: as the wait's looks were
// when the devices answered at once. False when the look is still out
// after the pump's bound.
inline bool LookForTheDevice(CDialogFirmwareUpdate& page) {
  page.OnTimer(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
  return Pump([&] { return !page.IsDeviceLookRunning(); });
}

// Runs the update page's timers as time would, until its monitor has ended
// the job: the device wait twice a second, the monitor once. Time passes
// only while the device side has settled: the worker has ended or waits for
// the user's OK, and (with pEngine) no engine activity runs and every engine
// report has been handled. False when the monitor is still running after
// many ticks. The device wait's ticks are added to *pWaitTicks (unless it
// is null): the time the job waited for its device. atTheWait (unless
// empty) runs once, as the device wait is to make its first look.
inline bool RunUntilTheJobEnds(CUpdaterDlg& dlg, const sim::SimDfuEngine* pEngine = nullptr,
                               int* pWaitTicks = nullptr, std::function<void()> atTheWait = {}) {
  CDialogFirmwareUpdate& page = dlg.m_dlgFirmwareUpdate;
  const auto settled = [&] {
    const bool bWorker = !page.IsWorkerRunning() || dlg.m_bWaitingForOk == 1;
    return bWorker && (pEngine == nullptr || (pEngine->IsIdle() && page.m_dfu.m_listCallbacks.Size() == 0));
  };
  for (int i = 0; i < 4000 && page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); ++i) {
    Pump(settled);
    if (page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) {
      if (atTheWait) std::exchange(atTheWait, {})();
      if (!LookForTheDevice(page)) return false;
      if (pWaitTicks != nullptr) ++*pWaitTicks;
    }
    if (i % 2 == 1 && page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) {
      page.OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
    }
  }
  return !page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR);
}

}  // namespace testsupport
