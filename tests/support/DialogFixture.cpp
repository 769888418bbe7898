#include "support/DialogFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileWaits.h"
#include "support/BusyWindow.h"
#include "support/CallRoute.h"

namespace testsupport {

DialogFixture::DialogFixture(const platform::Layers& layers, bool bAppUpdateCheck)
    : m_bAppUpdateCheck(bAppUpdateCheck), m_windowThreadWatch(WatchTheWindowsThread()), m_layers(layers) {
  MakeDialog();
}

void DialogFixture::MakeDialog() {
  m_dlg = std::make_unique<CUpdaterDlg>();
  // Every exchange with a unit, in every test of the window, meets a busy
  // window that takes nothing the user tries, whoever runs it.
  m_dlg->SetExchangeObserver([dlg = m_dlg.get()] {
    if (!LooksBusy(*dlg)) ADD_FAILURE() << "the unit was asked with the window idle";
    const std::vector<std::string> taken = TryEverything(*dlg);
    if (!taken.empty()) ADD_FAILURE() << "taken while the unit was asked: " << taken.front();
  });
  m_dlg->OnInitDialog();
  if (!m_bAppUpdateCheck) m_dlg->m_dlgDeviceSelection.m_bUpdateChecked = 1;
}

void DialogFixture::DestroyDialog() {
  m_dlg.reset();
  // The work the window left running (a download it stopped, a file a
  // share held) ends before the layers and the servers it may still use
  // go: the test has let every held call go by then.
  if (!platform::LeftWork::WaitUntilNone(std::chrono::steady_clock::now() + kLeftWorkFailSafe)) {
    ADD_FAILURE() << platform::LeftWork::Running() << " threads the window left had not ended";
  }
}

DialogFixture::~DialogFixture() { DestroyDialog(); }

void DialogFixture::RestartDialog() {
  DestroyDialog();
  MakeDialog();
}


void DialogFixture::RunStartTimer() {
  if (m_dlg->StartTimer() != nullptr && m_dlg->StartTimer()->isActive()) m_dlg->OnTimer(1);
}

std::unique_ptr<sim::ScopedThreadWatch> WatchTheWindowsThread() {
  // Routes told once each: a route that asks a unit many times fails once.
  auto told = std::make_shared<std::set<std::vector<void*>>>();
  return std::make_unique<sim::ScopedThreadWatch>(std::this_thread::get_id(), [told](const std::string& call) {
    const std::vector<void*> stack = CallStack();
    if (!told->insert(stack).second) return;
    ADD_FAILURE() << "the window's thread asked a unit: " << call << "\n  route: " << CallRoute(stack);
  });
}

void ReachPage(CUpdaterDlg& dlg, int nPage, int nTarget, int nUsb, int nMajor, int nMinor) {
  dlg.m_nDeviceTarget = nTarget;
  dlg.GoToWelcomePage();
  if (nPage == 1) return;
  dlg.GoToRecognitionPage(true, nullptr, 0);
  // What identification fills in.
  dlg.TakeTargetFromDevice();
  dlg.m_bRecognized = 1;
  dlg.m_nUsbStatus = nUsb < 0 ? nTarget : nUsb;
  dlg.m_deviceProfile.m_nModel = nTarget;
  dlg.m_deviceProfile.m_nVersionMajor = nMajor;
  dlg.m_deviceProfile.m_nVersionMinor = nMinor;
  dlg.UpdateUI();
  if (nPage > 2) dlg.GoToPage(nPage);
  // The update and restore pages are busy until their server lists have
  // been asked for (no server here).
  if (dlg.m_nPage == 3) RunFirmwareServerCheck(dlg);
  if (dlg.m_nPage == 4) RunRestoreLoad(dlg);
}

namespace {

// Runs the event loop until done holds, for at most 30 s.
template <typename Done>
bool WaitUntil(Done done) {
  return QTest::qWaitFor([&] { return done(); }, 30000);
}

}  // namespace

bool RunFirmwareServerCheck(CUpdaterDlg& dlg) {
  CDialogFirmwareUpdate& page = dlg.m_dlgFirmwareUpdate;
  page.OnTimer(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK);
  return WaitUntil([&] { return !page.IsCheckingServer(); });
}

bool RunRestoreLoad(CUpdaterDlg& dlg) {
  CDialogFirmwareRestore& page = dlg.m_dlgFirmwareRestore;
  page.OnTimer(CDialogFirmwareRestore::IDT_RESTORE_LOAD);
  return WaitUntil([&] { return !page.IsLoadingList(); });
}

bool RunAppUpdateCheck(CUpdaterDlg& dlg) {
  CDialogDeviceSelection& page = dlg.m_dlgDeviceSelection;
  page.OnTimer(CDialogDeviceSelection::IDT_APP_UPDATECHECK);
  return WaitUntil([&] { return !page.IsCheckingForUpdate(); });
}

bool RunPageLoads(CUpdaterDlg& dlg) {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    if (dlg.m_nPage == 3 && dlg.m_dlgFirmwareUpdate.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK)) {
      if (!RunFirmwareServerCheck(dlg)) return false;
    } else if (dlg.m_nPage == 4 && dlg.m_dlgFirmwareRestore.IsTimerSet(CDialogFirmwareRestore::IDT_RESTORE_LOAD)) {
      if (!RunRestoreLoad(dlg)) return false;
    } else {
      break;
    }
  }
  return true;
}

bool SettingsWritten(CUpdaterDlg& dlg) {
  // A fail-safe far above a write's time on a loaded machine under the
  // sanitizers (seconds there for a file of megabytes); the wait ends as
  // soon as the writes have.
  const bool bEnded = dlg.SettingsFileWriter().Finish(std::chrono::seconds(120));
  QCoreApplication::processEvents();
  return bEnded;
}

bool SettingsFileKeepsFolder(TempDataFolder& data, const std::filesystem::path& folder) {
  const std::filesystem::path file = data.File("OrvalisDeviceManager.ovmgrconf");
  const std::string expected = folder.string() + "/";
  return QTest::qWaitFor(
      [&] {
        ManagerSettings settings;
        return ReadSettingsFile(file, settings) && settings.strCurrentPath == expected;
      },
      10000);
}

void SetSubPages(CUpdaterDlg& dlg, std::initializer_list<int> kinds) {
  dlg.m_nSubPageCount = static_cast<int>(kinds.size());
  int i = 0;
  for (int kind : kinds) dlg.m_nSubPageKind[i++] = kind;
}

}  // namespace testsupport
