// What the identification could not read of a device (its firmware version,
// its settings) stays said on the update and restore pages, below whatever
// their status line says - a server that cannot be reached, a list or a
// download that failed, the page's own guide - until an identification
// reads it.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <array>
#include <filesystem>
#include <string>

#include "firmware/FirmwareTexts.h"
#include "support/DialogFixture.h"
#include "support/MessageBoxWatcher.h"
#include "support/StatusLine.h"
#include "support/UpdateWindowTest.h"
#include "support/sim/SimBlueCore.h"
#include "text/Format.h"
#include "text/Texts.h"
#include "transport/HidReports.h"
#include "transport/ModelNames.h"
#include "transport/RecognitionTexts.h"

namespace {

using testsupport::ShownStatus;
using Lines = std::array<std::string, kUiLanguageCount>;

// The notes the identification put below its success line, in every
// language.
Lines NotesOfTheIdentification(const CUpdaterDlg& dlg) {
  Lines notes;
  for (int l = 0; l < kUiLanguageCount; ++l) {
    const std::string& status = dlg.m_strStatus[l];
    const std::size_t at = status.find('\n');
    EXPECT_NE(at, std::string::npos) << "language " << l << ": " << status;
    if (at != std::string::npos) notes[std::size_t(l)] = status.substr(at + 1);
  }
  return notes;
}

// NEXT on the recognition page identifies the device of model nModel; the
// update page follows.
void IdentifyThroughNext(CUpdaterDlg& dlg, int nModel) {
  dlg.m_nDeviceTarget = nModel;
  dlg.GoToRecognitionPage(true, nullptr, 0);
  dlg.OnBnClickedNext();
  ASSERT_EQ(dlg.m_nPage, 3) << ShownStatus(dlg);
}

// The status line shows the page's status in language l with the notes on
// a line of their own below it, in the error colour.
void ExpectNotesBelowTheStatus(const CUpdaterDlg& dlg, const Lines& notes, int l) {
  const int shown = dlg.m_nLanguage;
  EXPECT_EQ(shown, l);
  EXPECT_EQ(ShownStatus(dlg), CloseLineAboveNotes(dlg.m_strStatus[l], l) + "\n" + notes[std::size_t(l)])
      << "language " << l;
  EXPECT_EQ(dlg.m_bStatusOk, 0);
}

// A chip whose store refuses every read, identified while the update server
// cannot be reached: "Cannot connect to the server." with the notes below it
// in every language, on the update page and on the restore page, until the
// device is identified again with its store read.
TEST(NotReadLine, StandsBesideCannotConnectToTheServer) {
  sim::SimBus bus;
  testsupport::DialogFixture f(bus.Layers());
  CUpdaterDlg& dlg = f.Dlg();
  dlg.m_dlgFirmwareUpdate.SetManualTimers(true);
  dlg.m_dlgFirmwareRestore.SetManualTimers(true);
  f.RunStartTimer();
  auto chip = bus.AddBlueCoreDevice(0x4D10);
  chip->FailAllGets(true);
  IdentifyThroughNext(dlg, 0x4D10);
  ASSERT_EQ(dlg.m_deviceProfile.m_bVersionUnread, 1);
  ASSERT_NE(dlg.m_deviceProfile.m_nUnreadSettings, 0);
  const Lines notes = NotesOfTheIdentification(dlg);
  ASSERT_EQ(notes[LANG_ENGLISH],
            JoinAfterSentence(GetStrVersionNotRead(LANG_ENGLISH),
                              GetStrSettingsNotRead(dlg.m_deviceProfile.m_nUnreadSettings, LANG_ENGLISH), LANG_ENGLISH));

  ASSERT_TRUE(testsupport::RunFirmwareServerCheck(dlg));
  for (int l = 0; l < kUiLanguageCount; ++l) {
    dlg.SetLanguage(l, 1);
    EXPECT_EQ(dlg.m_strStatus[l], EndSentence(GetStrCannotConnectServer(l), l));
    ExpectNotesBelowTheStatus(dlg, notes, l);
  }
  dlg.SetLanguage(LANG_ENGLISH, 1);

  // The restore page, before any backup of the model, and the update page
  // again: the notes stay below each.
  dlg.OnBnClickedRestore();
  ASSERT_EQ(dlg.m_nPage, 4);
  ExpectNotesBelowTheStatus(dlg, notes, LANG_ENGLISH);
  ASSERT_TRUE(testsupport::RunRestoreLoad(dlg));
  EXPECT_EQ(dlg.m_strStatus[LANG_ENGLISH], GetStrNoBackupYet(LANG_ENGLISH));
  ExpectNotesBelowTheStatus(dlg, notes, LANG_ENGLISH);
  dlg.OnBnClickedUpdate();
  ASSERT_EQ(dlg.m_nPage, 3);
  ASSERT_TRUE(testsupport::RunFirmwareServerCheck(dlg));
  ExpectNotesBelowTheStatus(dlg, notes, LANG_ENGLISH);

  // Once the store is read, nothing is said of it any more.
  chip->FailAllGets(false);
  IdentifyThroughNext(dlg, 0x4D10);
  ASSERT_EQ(dlg.m_deviceProfile.m_bVersionUnread, 0);
  ASSERT_EQ(dlg.m_deviceProfile.m_nUnreadSettings, 0);
  ASSERT_TRUE(testsupport::RunFirmwareServerCheck(dlg));
  EXPECT_EQ(ShownStatus(dlg), EndSentence(GetStrCannotConnectServer(LANG_ENGLISH), LANG_ENGLISH));
}

// A device whose FM block could not be read, of a model without an FM radio
// page (0x3340): nothing is said of it below the update page's status.
TEST(NotReadLine, SaysNothingOfSettingsTheModelHasNoPageFor) {
  sim::SimBus bus;
  testsupport::DialogFixture f(bus.Layers());
  CUpdaterDlg& dlg = f.Dlg();
  dlg.m_dlgFirmwareUpdate.SetManualTimers(true);
  f.RunStartTimer();
  auto device = bus.AddHidDevice(0x3340);
  device->InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_FM, {sim::SimFaultKind::WrongStatus, 0x05});
  IdentifyThroughNext(dlg, 0x3340);
  ASSERT_NE(dlg.m_deviceProfile.m_nUnreadSettings & kUnreadFmRadio, 0);
  EXPECT_EQ(dlg.m_strStatus[LANG_ENGLISH].find('\n'), std::string::npos) << dlg.m_strStatus[LANG_ENGLISH];
  ASSERT_TRUE(testsupport::RunFirmwareServerCheck(dlg));
  EXPECT_EQ(ShownStatus(dlg), EndSentence(GetStrCannotConnectServer(LANG_ENGLISH), LANG_ENGLISH));
}

// Every other status of the update and restore pages of such a device keeps
// the notes below it: what came back for the firmware index and for the
// backup list, a download of either that failed, a file chosen. A
// status that says them already (the identification's) says them once.
class NotReadLineWithServer : public testsupport::UpdatePageWindowTest {
 protected:
  // A headset identified over HID; its firmware 3.2, the server's 3.3.
  static constexpr int kModel = 0x3310;

  void SetUp() override {
    AddDevice(kModel, {3, 2}, {3, 3});
    // The device answers neither its version request nor the request of its
    // FM block at identification.
    m_hid->InjectFaultOn(HIDCMD_GET_VERSION, -1, {sim::SimFaultKind::WrongStatus, 0x05});
    m_hid->InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_FM, {sim::SimFaultKind::WrongStatus, 0x05});
    const std::string name = GetModelName(kModel, 1);
    m_server.SetBody("Firmware", name + ":v3.3:new.img\n");
    m_server.SetBody("Revisions", name + ":v3.2:old.img\n");
    WriteArchive(testsupport::ArchivedSettings(kModel, 3, 2));
    PreparePage();
    Dlg().m_dlgFirmwareRestore.SetManualTimers(true);
  }

  void ExpectNotes() { ExpectNotesBelowTheStatus(Dlg(), m_notes, LANG_ENGLISH); }

  Lines m_notes;
};

TEST_F(NotReadLineWithServer, EveryServerStatusKeepsTheNotes) {
  IdentifyThroughNext(Dlg(), kModel);
  ASSERT_EQ(Dlg().m_deviceProfile.m_bVersionUnread, 1);
  ASSERT_NE(Dlg().m_deviceProfile.m_nUnreadSettings, 0);
  m_notes = NotesOfTheIdentification(Dlg());
  // The identification's own line is shown as it is.
  EXPECT_EQ(Status(), Dlg().m_strStatus[LANG_ENGLISH]);
  RunServerCheck();
  EXPECT_EQ(Status(), Dlg().m_strStatus[LANG_ENGLISH]) << "the index read: the notes once";

  testsupport::ServerAnswer refused;
  refused.nStatus = 500;
  m_server.SetAnswer("Firmware", refused);
  Dlg().GoToFirmwareUpdatePage(true);
  RunServerCheck();
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], GetStrListRefused(500, LANG_ENGLISH));
  ExpectNotes();

  m_server.SetBody("Firmware", GetModelName(kModel, 1) + ":v3.3:new.img\n");
  Dlg().GoToFirmwareUpdatePage(true);
  RunServerCheck();
  ASSERT_TRUE(Page().m_btnDownload->isEnabled()) << Status();
  m_server.SetAnswer("new.img", refused);
  Download(m_fixture.Data().File("saved.img"));
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH],
            JoinSentences(GetStrDownloadFailed(LANG_ENGLISH), GetStrFirmwareFileRefused(500, LANG_ENGLISH), LANG_ENGLISH));
  ExpectNotes();
  // A file chosen with Browse: the page asks for UPDATE.
  Browse(m_package);
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], GetStrPressUpdate(LANG_ENGLISH));
  ExpectNotes();

  m_server.SetAnswer("Revisions", refused);
  Dlg().OnBnClickedRestore();
  ASSERT_EQ(Dlg().m_nPage, 4);
  RunRestoreLoad();
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH],
            JoinSentences(GetStrOperationFailed(4, Dlg().m_nUsbStatus, LANG_ENGLISH),
                          GetStrListRefused(500, LANG_ENGLISH), LANG_ENGLISH));
  ExpectNotes();

  m_server.SetBody("Revisions", GetModelName(kModel, 1) + ":v3.2:old.img\n");
  m_server.SetAnswer("old.img", refused);
  Dlg().OnBnClickedRestore();
  RunRestoreLoad();
  ASSERT_TRUE(Dlg().m_btnAction->isEnabled()) << Status();
  testsupport::MessageBoxWatcher boxes([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(testsupport::Pump([&] { return !FirmwareRestore().IsDownloading(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH],
            JoinSentences(GetStrBackupDownloadFailed(LANG_ENGLISH), GetStrFirmwareFileRefused(500, LANG_ENGLISH),
                          LANG_ENGLISH));
  ExpectNotes();
}


// A device that leaves the bus during its update is no longer recognised:
// the update page says that it went, and nothing more of what could not be
// read of it.
TEST_F(NotReadLineWithServer, GoWithTheDeviceThatLeavesTheBus) {
  IdentifyThroughNext(Dlg(), kModel);
  m_notes = NotesOfTheIdentification(Dlg());
  RunServerCheck();
  Browse(m_package);
  ExpectNotes();
  m_transfer->FailAt(sim::SimTransferStep::kData, 0, sim::SimTransferFault::kDisconnect);
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg()));
  ASSERT_EQ(Dlg().m_bRecognized, 0) << Status();
  ASSERT_EQ(Dlg().m_nPage, 3);
  EXPECT_NE(Dlg().m_strStatus[LANG_ENGLISH].find("The device was disconnected"), std::string::npos) << Status();
  EXPECT_EQ(ShownStatus(Dlg()), Dlg().m_strStatus[LANG_ENGLISH]) << "notes of a device no longer recognised";
}

}  // namespace
