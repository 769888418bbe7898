// The two-chip headset updated from the update page in the real main window:
// the worker with the real flash loader, the monitor, the wait until both
// Bluetooth interfaces are back and the re-identification; and a loader that
// hangs, which the monitor gives up and stops.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/ScriptedProcessRunner.h"
#include "support/UpdateWindowTest.h"
#include "support/sim/SimTwoChipHeadset.h"
#include "text/Language.h"
#include "transport/HidReports.h"
#include "transport/ModelNames.h"

namespace {

using testsupport::IntelHexFile;
using testsupport::Pump;

constexpr int kModel = 0x5345;

class TwoChipPage : public testsupport::UpdatePageWindowTest {
 protected:
  void SetUp() override {
    PreparePage();
    m_headset.ExpectBluetooth(0x21, m_bluetooth, {2, 1, 0, 0});
    m_headset.AddOwnConverter();
    Page().SetFlashLoaderSettings({"stm32flash", 115200, "8n1"});  // a pseudo-terminal has no parity
    m_pTwoChip = ReachUpdatePageOf(m_headset.first, kModel);
    testsupport::PackageBuilder b;
    b.Model(kModel).AddPart(0, 0x21, m_bluetooth).AddPart(1, 0x31, IntelHexFile(m_microcontroller, 0x08000000));
    Browse(b.Build().bytes);
  }

  sim::SimTwoChipHeadset m_headset{m_bus, m_fixture.Data().Path() / "sysfs"};
  platform::ScopedLayers m_loaderLayers{m_headset.WithLoader(platform::Current())};
  std::string m_bluetooth = testsupport::PatternBytes(3000, 2);
  std::string m_microcontroller = testsupport::PatternBytes(1500, 3);
  testsupport::DeviceChipPath* m_pTwoChip = nullptr;
};

TEST_F(TwoChipPage, UpdatesTheMicrocontrollerAndBothChipsAndWaitsForBothInterfaces) {
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();

  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN], "Firmware erfolgreich aktualisiert");
  EXPECT_EQ(Dlg().m_nPage, 3);
  EXPECT_EQ(m_pTwoChip->m_nCalls, 1) << "identified again once both were back";
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 1);
  EXPECT_EQ(m_headset.mcu.FlashBytes(sim::kSimStmFlashStart, m_microcontroller.size()), m_microcontroller);
  EXPECT_EQ(m_headset.firstTransfer->Finishes(), 1);
  EXPECT_EQ(m_headset.secondTransfer->Finishes(), 1);
  EXPECT_EQ(Page().m_strToolLog.rfind("[SUCCESS]\r\n", 0), 0u);
}

// Only one of the two chips is there once the worker is done: the device is
// not back.
TEST_F(TwoChipPage, OneInterfaceBackIsNotTheDeviceBack) {
  // The second leaves after the worker's last greeting (its third 0x30).
  auto hellos = std::make_shared<int>(0);
  m_headset.second->SetHandler(0x30, [hellos](sim::SimHidDevice& device, const std::vector<uint8_t>&) {
    if (++*hellos == 3) device.AfterNextReply([](sim::SimHidDevice& d) { d.Unplug(); });
    return sim::SimAnswer::Status(0);
  });
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  EXPECT_EQ(*hellos, 3);
  EXPECT_EQ(Status(), "Failed to update firmware. Cannot get device[9][8]");
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_NE(Dlg().m_nProgress, 100);
  EXPECT_EQ(m_pTwoChip->m_nCalls, 0);
}

// The server's firmware, downloaded: the update knows the version it sends.
class TwoChipPageFromServer : public TwoChipPage {
 protected:
  void SetUp() override {
    testsupport::PackageBuilder b;
    b.Model(kModel).AddPart(0, 0x21, m_bluetooth).AddPart(1, 0x31, IntelHexFile(m_microcontroller, 0x08000000));
    m_server.SetBody("Firmware", GetModelName(kModel, 1) + ":v2.1:t.img\n");
    m_server.SetBody("t.img", b.Build().bytes);
    TwoChipPage::SetUp();
    Download(m_fixture.Data().File("saved.img"));
  }
};

// Back from its update, the first chip does not answer its version at
// once: it is asked again at the next look, not judged by a version it never
// gave.
TEST_F(TwoChipPageFromServer, AChipBackThatDoesNotAnswerItsVersionYetIsAskedAgain) {
  auto silent = std::make_shared<int>(2);
  const std::shared_ptr<sim::SimFirmwareTransfer> pTransfer = m_headset.firstTransfer;
  m_headset.first->SetFaultPlan(
      [silent, pTransfer](int, const std::vector<uint8_t>& request) -> std::optional<sim::SimFault> {
        if (request.size() > 1 && request[1] == HIDCMD_GET_VERSION && pTransfer->Finishes() > 0 && *silent > 0) {
          --*silent;
          return sim::SimFault{sim::SimFaultKind::NoReply};
        }
        return std::nullopt;
      });
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  EXPECT_EQ(*silent, 0) << "the version was asked while the chip was silent";
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 1);
}

TEST_F(TwoChipPage, ALoaderThatHangsIsGivenUpAndStopped) {
  testsupport::ScriptedProcessRunner loader;
  loader.SetScript({true, {"Interface serial_posix: 115200 8N1\n"}, 0, true});
  platform::Current().process = &loader;
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return loader.IsWaiting(); }));
  // The monitor's seconds, while the loader makes no progress.
  int nTicks = 0;
  for (; nTicks < 200 && Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); ++nTicks) {
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
  }
  EXPECT_GE(nTicks, 60) << "a minute without progress";
  EXPECT_LT(nTicks, 200);
  ASSERT_TRUE(Pump([&] { return !Page().IsWorkerRunning(); })) << "the worker ended once the loader was stopped";
  QCoreApplication::processEvents();
  EXPECT_TRUE(loader.WasStopped());
  EXPECT_EQ(Status(), "Failed to update firmware. Cannot get status[26]");
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
  EXPECT_TRUE(m_headset.firstTransfer->Parts().empty());
  EXPECT_EQ(m_pTwoChip->m_nCalls, 0);
}

}  // namespace
