// Cameras updated from the update page in the real main window: the camera
// with its memory card, its auxiliary chip and its main parts, the device
// wait and the re-identification; a card that fails; a headset of the family
// that is not ready at first.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "support/UpdateWindowTest.h"
#include "support/sim/SimAuxChip.h"
#include "support/sim/SimCameraCard.h"
#include "text/Language.h"
#include "transport/HidReports.h"

namespace {

using testsupport::PatternBytes;

class CameraPage : public testsupport::UpdatePageWindowTest {
 protected:
  // A device of nModel at firmware 1.2 on page 3, its package chosen.
  void Arrange(int nModel) {
    PreparePage();
    m_camera = m_bus.AddHidDevice(uint16_t(nModel), sim::SimFamily::ConfigWord);
    m_camera->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
    m_camera->State().configWordCount = 5;
    m_cameraTransfer = sim::SimFirmwareTransfer::Attach(m_camera);
    m_cameraTransfer->SetNewVersion({2, 1, 0, 0});
    m_cameraTransfer->ExpectParts({{1, m_main1}, {2, m_main2}});
    m_auxDevice = m_bus.AddHidDevice(sim::kSimAuxChipProductId);
    m_auxDevice->State().version = {1, 0, 2, 1, 0, 0, 0, 0};
    m_chip = sim::SimAuxChip::Attach(m_auxDevice, m_camera);
    m_chip->ExpectImage(m_aux1);
    m_chip->ExpectSecondImage(m_aux2);
    testsupport::PackageBuilder b;
    b.Model(std::uint32_t(nModel)).AddPart(0, 1, m_main1).AddPart(2, 2, m_main2);
    if (nModel == 0x3232) {
      m_card = sim::SimCameraCard::Attach(m_camera, m_bus.Drives(), m_fixture.Data().Path() / "card",
                                          "MISC/version.conf", "AmbaSysFW_Lumbra.bin", "1.0");
      m_card->ExpectCardFile(m_cardPart, "2.1");
      b.AddPart({9, 3, m_cardPart, {2, 1, 0, 0, 0}});
    }
    b.AddPart(7, 4, m_aux1).AddPart(7, 5, m_aux2);
    m_pPath = ReachUpdatePageOf(m_camera, nModel);
    Browse(b.Build().bytes);
  }

  // Identified again at the new firmware: the job succeeded.
  void ExpectUpdated() {
    EXPECT_EQ(Status(), "Firmware updated successfully");
    EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN], "Firmware erfolgreich aktualisiert");
    EXPECT_EQ(Dlg().m_nPage, 3);
    EXPECT_EQ(m_pPath->m_nCalls, 1);
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 1);
    EXPECT_EQ(m_chip->Images(), (std::vector<std::string>{m_aux1, m_aux2}));
  }

  std::shared_ptr<sim::SimHidDevice> m_camera, m_auxDevice;
  std::shared_ptr<sim::SimFirmwareTransfer> m_cameraTransfer;
  std::shared_ptr<sim::SimAuxChip> m_chip;
  std::shared_ptr<sim::SimCameraCard> m_card;
  testsupport::DeviceChipPath* m_pPath = nullptr;
  std::string m_main1 = PatternBytes(2500, 1), m_main2 = PatternBytes(300, 2);
  std::string m_cardPart = PatternBytes(4000, 3);
  std::string m_aux1 = PatternBytes(200, 4), m_aux2 = PatternBytes(150, 5);
};

TEST_F(CameraPage, UpdatesTheCardTheChipAndTheCameraAndIdentifiesItAgain) {
  Arrange(0x3232);
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();

  ExpectUpdated();
  EXPECT_EQ(testsupport::ReadFile(m_card->CardFile()), m_cardPart);
  EXPECT_EQ(m_card->Installs(), 1);
  EXPECT_FALSE(m_card->IsOpen());
  EXPECT_EQ(m_cameraTransfer->Finishes(), 1);
}

TEST_F(CameraPage, ACardTheCameraDoesNotTakeBackEndsTheJobAsAFailure) {
  Arrange(0x3232);
  m_card->FailFrom(HIDCMD_CARD_CLOSE, 0);
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();

  EXPECT_EQ(Status(), "Failed to update firmware. Cannot get status [50][c][8]. Try again.");
  EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN],
            "Firmware konnte nicht aktualisiert werden. Status kann nicht abgerufen werden [50][c][8]. "
            "Versuchen Sie es erneut.");
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_NE(Dlg().m_nProgress, 100);
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_EQ(m_pPath->m_nCalls, 0) << "no re-identification";
  EXPECT_FALSE(std::filesystem::exists(m_card->CardFile()));
  EXPECT_TRUE(m_chip->Images().empty());
  EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
}

// Not ready before the auxiliary chip: the attempt is repeated and the job
// runs on until the device is back after the repeated one.
TEST_F(CameraPage, AHeadsetThatIsNotReadyAtFirstIsUpdatedByTheNextAttempt) {
  Arrange(0x3148);
  sim::SimTransferForm form;
  form.bAnnouncedParts = true;
  m_cameraTransfer->SetForm(form);
  auto questions = std::make_shared<std::vector<int>>();
  CFirmwareJob* pJob = &Page().m_job;
  m_camera->SetHandler(0x80, [questions, pJob](sim::SimHidDevice&, const std::vector<uint8_t>&) {
    questions->push_back(pJob->m_bFinished.load());
    if (questions->size() == 1) return sim::SimAnswer{true, sim::kSimStatusRefused, {0}, {}};
    return sim::SimAnswer::Status(0);
  });
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();

  ExpectUpdated();
  EXPECT_EQ(*questions, (std::vector<int>{0, 0, 0})) << "asked again before the chip, then after the restart";
  EXPECT_EQ(m_cameraTransfer->Finishes(), 1);
}

}  // namespace
