#pragma once
// Base of the tests that run a firmware update or restore in the real main
// window: simulated devices on a bus, a local update server reached over the
// real web layer, update waits that take no time, and one plain HID device
// that takes a two-part package and comes back with the firmware given; and
// the restore page loaded from a settings archive in the data folder.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/DeviceProfile.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/SettingsArchive.h"
#include "platform/RealWeb.h"
#include "support/DialogFixture.h"
#include "support/PackageBuilder.h"
#include "support/TestServer.h"
#include "support/sim/SimBlueCore.h"
#include "support/UpdateTestDoubles.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimHid.h"
#include "support/StatusLine.h"
#include "transport/ModelNames.h"
#include "transport/UsbVendor.h"

namespace testsupport {

// The settings a device of nModel had before its last update, at firmware
// nMajor.nMinor: a few switches, speed-dial numbers, FM region and presets.
inline CDeviceProfile ArchivedSettings(int nModel, int nMajor, int nMinor) {
  CDeviceProfile p;
  p.m_nModel = nModel;
  p.m_strDeviceName = "My headset";
  p.m_nVersionMajor = nMajor;
  p.m_nVersionMinor = nMinor;
  p.m_nHandsfreeVox = 1;
  p.m_nEdrOff = 1;
  p.m_nSidetone = 1;
  p.m_nBasicSetting = {0x1234, 0x0567, 0x0089, 3, 0, 0, 0, 0, 0, 0};
  p.m_strSpeedDial = {"*31#+4312345", "", "0800 1"};
  p.m_nFmRegion = 4;
  p.m_nFmPreset = {8750, 0, 9000, 0, 0, 0, 0, 0, 0, 10790};
  p.m_nFmRds = 1;
  return p;
}

// A DFU file of nBytes for nCode's devices, tagged as made for nCode with the
// compact name of nModel: the engine route's package (nCode is nModel's own
// code unless a test makes the file for another one).
inline std::string DfuFileFor(int nModel, int nCode, std::size_t nBytes = 5000) {
  const std::string tag = MakeDfuModelTag(GetModelName(nModel, 1), nCode);
  return sim::WithDfuSuffix(MakeDfuFile(tag, nBytes, 'x'), GetMakerUsbVendorId(), uint16_t(nCode));
}
inline std::string DfuFileFor(int nModel) { return DfuFileFor(nModel, nModel); }

// The bar at each second of a wait for the device (BarThroughTheDeviceWait),
// nSeconds of them: it moved at every second from nBefore on, never back,
// and stayed below nBelow (steps of the bar).
inline void ExpectBarMovesEverySecond(const std::vector<int>& bars, int nBefore, std::size_t nSeconds, int nBelow) {
  EXPECT_EQ(bars.size(), nSeconds);
  int nLast = nBefore;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE("second " + std::to_string(i + 1) + " of the wait");
    EXPECT_GT(bars[i], nLast) << "the bar stood or went back";
    EXPECT_LT(bars[i], nBelow);
    nLast = bars[i];
  }
}

class UpdateWindowTest : public ::testing::Test {
 protected:
  UpdateWindowTest() = default;
  // A web layer of these options (a test that waits on a stalled server
  // can give it a time-out far beyond its own bounds).
  explicit UpdateWindowTest(const platform::CurlWebOptions& web) : m_web(platform::MakeCurlWebClient(web)) {}

  platform::Layers MakeLayers() {
    platform::Layers layers = m_bus.Layers();
    layers.web = m_web.get();
    return layers;
  }
  CUpdaterDlg& Dlg() { return m_fixture.Dlg(); }
  std::string Status() { return testsupport::ShownStatus(Dlg()); }

  // The device of model nModel, running firmware `running`; identified by
  // its chip (m_pChip); its transfer accepts exactly the parts of m_package
  // and brings up `installed`. The update page's waits take no time. The
  // device speaks its model's family unless told another.
  void AddDevice(int nModel, std::array<uint8_t, 2> running, std::array<uint8_t, 2> installed,
                 std::optional<sim::SimFamily> family = std::nullopt) {
    m_hid = m_bus.AddHidDevice(uint16_t(nModel), family.value_or(sim::FamilyOfModel(uint16_t(nModel))));
    m_hid->State().version = {running[0], running[1], 0, 0, 0, 0, 0, 0};
    auto chip = std::make_unique<DeviceChipPath>(m_hid, nModel);
    m_pChip = chip.get();
    Dlg().m_dlgDeviceRecognition.SetBlueCorePath(std::move(chip));
    m_transfer = sim::SimFirmwareTransfer::Attach(m_hid);
    m_transfer->SetNewVersion({installed[0], installed[1], 0, 0});
    m_part1 = PatternBytes(2500, 7);
    m_part2 = PatternBytes(300, 8);
    PackageBuilder b;
    b.Model(nModel).AddPart(0, 1, m_part1).AddPart(0, 2, m_part2);
    m_package = b.Build().bytes;
    m_transfer->ExpectParts({{1, m_part1}, {2, m_part2}});
    Dlg().m_strServerBase = m_server.BaseUrl();
    Dlg().m_dlgFirmwareUpdate.SetManualTimers(true);
    Dlg().m_dlgFirmwareUpdate.SetUpdateClock(&m_clock);
  }

  // --- the restore page ---
  CDialogFirmwareRestore& FirmwareRestore() { return Dlg().m_dlgFirmwareRestore; }

  // The update server is m_server, the restore page loads only when
  // RunRestoreLoad says so, and the window is past its start timer.
  void PrepareRestorePage() {
    Dlg().m_strServerBase = m_server.BaseUrl();
    FirmwareRestore().SetManualTimers(true);
    m_fixture.RunStartTimer();
  }

  // profile as its model's settings archive, dated 21 December 2012.
  void WriteArchive(CDeviceProfile profile) {
    const std::string name = GetModelName(profile.m_nModel, 1);
    ASSERT_TRUE(WriteSettingsArchive(SettingsArchivePath(name), profile, 1356107756));
  }

  // Page 4 for a recognised device of model nTarget, as identification
  // leaves it (no device on the bus).
  void ReachRestorePageOf(int nTarget) {
    Dlg().m_nDeviceTarget = nTarget;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().m_bRecognized = 1;
    Dlg().m_nUsbStatus = nTarget;
    Dlg().m_deviceProfile.m_nModel = nTarget;
    Dlg().GoToFirmwareRestorePage(true);
    ASSERT_EQ(Dlg().m_nPage, 4);
  }

  // Identifies the simulated device of model nTarget (the update page
  // follows and asks the server), then page 4.
  void ReachRestorePageThroughTheDevice(int nTarget) {
    Dlg().m_nDeviceTarget = nTarget;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(Dlg()));
    Dlg().OnBnClickedRestore();
    ASSERT_EQ(Dlg().m_nPage, 4);
  }

  // The page's load (archive and backup list), now.
  void RunRestoreLoad() {
    ASSERT_TRUE(FirmwareRestore().IsTimerSet(CDialogFirmwareRestore::IDT_RESTORE_LOAD));
    ASSERT_TRUE(testsupport::RunRestoreLoad(Dlg()));
    EXPECT_FALSE(FirmwareRestore().IsTimerSet(CDialogFirmwareRestore::IDT_RESTORE_LOAD));
  }

  // Tab nIndex of a restore page of three tabs, through the sub-page list.
  void ChooseRestoreTab(int nIndex) {
    Dlg().OnBnClickedSubPage2();
    Dlg().m_listSubPage->setCurrentRow(nIndex);
    Dlg().OnLbnSelchangeSubPageList();
    ASSERT_EQ(FirmwareRestore().m_nSubPage, nIndex);
  }

  sim::SimBus m_bus;
  std::unique_ptr<platform::IWebClient> m_web = platform::MakeCurlWebClient({});
  TestServer m_server;
  DialogFixture m_fixture{MakeLayers()};
  InstantClock m_clock;
  std::shared_ptr<sim::SimHidDevice> m_hid;
  DeviceChipPath* m_pChip = nullptr;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer;
  std::string m_part1, m_part2, m_package;
};

// Base of the tests of the update page itself: its file dialogs and the
// program's boxes answered by script, and the page's steps run as the user
// and time would run them.
class UpdatePageWindowTest : public UpdateWindowTest {
 protected:
  using UpdateWindowTest::UpdateWindowTest;

  CDialogFirmwareUpdate& Page() { return Dlg().m_dlgFirmwareUpdate; }
  std::string Label() { return Page().m_staticLatestVersion->text().toStdString(); }

  // The page's file dialogs are scripted, its timers run by the test, its
  // waits take no time, and the window is past its start timer.
  void PreparePage() {
    Dlg().m_strServerBase = m_server.BaseUrl();
    Page().SetFileChooser(&m_chooser);
    Page().SetManualTimers(true);
    Page().SetUpdateClock(&m_clock);
    m_fixture.RunStartTimer();
  }

  void RunServerCheck() {
    ASSERT_TRUE(RunFirmwareServerCheck(Dlg()));
    QCoreApplication::processEvents();
  }

  // Page 3 for device, recognised as nModel at firmware 1.2 and identified
  // again through its chip (returned), after the server check.
  DeviceChipPath* ReachUpdatePageOf(const std::shared_ptr<sim::SimHidDevice>& device, int nModel) {
    auto chip = std::make_unique<DeviceChipPath>(device, nModel);
    DeviceChipPath* pChip = chip.get();
    Dlg().m_dlgDeviceRecognition.SetBlueCorePath(std::move(chip));
    ShowUpdatePageAsRecognised(nModel);
    RunServerCheck();
    return pChip;
  }

  // NEXT on page 2 identifies the device of nModel (through its chip or
  // its persistent store) and shows page 3, whose server check offers
  // nothing; then package is chosen with Browse.
  void ReachUpdatePageWith(int nModel, const std::string& package) {
    Dlg().m_nDeviceTarget = nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    RunServerCheck();
    Browse(package);
  }

  // Page 3 for a device recognised as nModel at firmware 1.2, as
  // identification leaves it; its server check pending.
  void ShowUpdatePageAsRecognised(int nModel) {
    Dlg().m_nDeviceTarget = nModel;
    Dlg().m_bRecognized = 1;
    Dlg().m_nUsbStatus = nModel;
    Dlg().m_deviceProfile.m_nModel = nModel;
    Dlg().m_deviceProfile.m_nVersionMajor = 1;
    Dlg().m_deviceProfile.m_nVersionMinor = 2;
    Dlg().GoToPage(3);
  }

  // Download into target (the user's choice in the save dialog).
  void Download(const std::filesystem::path& target) {
    m_chooser.m_save = target.string();
    Page().OnBnClickedDownload();
    RunDownload();
  }
  void RunDownload() {
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD); }));
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD);
    ASSERT_TRUE(Pump([&] { return !Page().IsDownloading(); }));
    QCoreApplication::processEvents();
  }

  // A local package holding content, chosen with Browse.
  void Browse(const std::string& content) {
    const std::filesystem::path path = m_fixture.Data().File("local.img");
    WriteFile(path, content);
    m_chooser.m_open = path.string();
    Page().OnBnClickedBrowse();
  }

  // The job runs to its end (with the bus's engine settled between ticks);
  // the device wait's ticks are added to *pWaitTicks (unless it is null).
  void RunUntilTheJobEnds(int* pWaitTicks = nullptr) {
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu(), pWaitTicks));
  }

  // The device wait to its end, second by second as time runs the page's
  // timers (its two looks, the progress refresh, the monitor): the bar's
  // value at each second the wait ran through; the status line's texts
  // and colours go to *pStatus (unless it is null).
  std::vector<int> BarThroughTheDeviceWait(std::vector<std::pair<std::string, int>>* pStatus = nullptr) {
    std::vector<int> bars;
    const auto run = [&](int nTimer) {
      if (!Page().IsTimerSet(nTimer)) return;
      if (nTimer == CDialogFirmwareUpdate::IDT_FW_WAITDEVICE) {
        EXPECT_TRUE(LookForTheDevice(Page()));
      } else {
        Page().OnTimer(nTimer);
      }
    };
    for (int i = 0; i < 4000 && Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE); ++i) {
      run(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
      run(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
      if (!Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) break;
      run(CDialogFirmwareUpdate::IDT_FW_PROGRESS);
      run(CDialogFirmwareUpdate::IDT_FW_MONITOR);
      bars.push_back(Dlg().m_progress->isVisibleTo(&Dlg()) ? Dlg().m_progress->value() : -1);
      if (pStatus != nullptr) pStatus->emplace_back(Status(), Dlg().m_bStatusOk);
    }
    return bars;
  }

  BoxAnswerer m_answers;
  ScriptedChooser m_chooser;
};

}  // namespace testsupport
