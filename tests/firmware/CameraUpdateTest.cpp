// The camera family and the card-capable HID models against simulated
// devices: the memory card written, checked and installed, and left without
// a half-checked file after any failure; the two auxiliary images; the
// deferred attempts of a device that is not ready; the models' language
// writes and finishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "firmware/AuxChipTransfer.h"
#include "firmware/CameraCardPhase.h"
#include "firmware/CameraUpdate.h"
#include "firmware/ControlReportTransfer.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/HidPartTransfer.h"
#include "platform/AtomicFile.h"
#include "support/PackageBuilder.h"
#include "support/WorkerTest.h"
#include "support/sim/SimAuxChip.h"
#include "support/sim/SimCameraCard.h"
#include "support/sim/SimFirmware.h"
#include "transport/HidReports.h"

namespace {

using testsupport::PackageBuilder;
using testsupport::PatternBytes;
namespace fs = std::filesystem;

constexpr std::uint8_t kCmdReady = 0x80;
constexpr std::uint8_t kLanguageWord = 3;

TEST(CardFiles, MarkerVersionsAndFileSets) {
  struct Case {
    const char* text;
    int nMajor, nMinor;
  };
  const Case cases[] = {{"1.6", 1, 6},    {"1.6.2", 1, 6}, {" 2.10", 2, 10}, {"3", 3, 0},
                        {"v1.6", 0, 6},   {"", 0, 0},      {"+4.-1", 4, -1}, {"1.x", 1, 0}};
  for (const Case& c : cases) {
    int nMajor = -9, nMinor = -9;
    ParseCardVersion(c.text, nMajor, nMinor);
    EXPECT_EQ(nMajor, c.nMajor) << c.text;
    EXPECT_EQ(nMinor, c.nMinor) << c.text;
  }
  for (int nModel : {0x5510, 0x5580, 0x5570, 0x5576, 0x3060, 0x3232, 0x3240}) {
    EXPECT_NE(FindCardFileSet(nModel), nullptr) << std::hex << nModel;
  }
  for (int nModel : {0x3020, 0x3132, 0x5520, 0}) EXPECT_EQ(FindCardFileSet(nModel), nullptr) << std::hex << nModel;
  EXPECT_STREQ(FindCardFileSet(0x5580)->szCard, "SD_VARNOKAPEX.bin");
  EXPECT_STREQ(FindCardFileSet(0x3240)->szTransfer, "__kvlumbra_firmware__.bin");
}

// A device of a camera or card-capable model, its auxiliary chip (camera
// family) and its memory card (card models), and a package for it.
class CameraTest : public testsupport::WorkerTest {
 protected:
  void Arrange(int nModel, bool bAuxChip = true) {
    m_nModel = nModel;
    m_device = m_bus.AddHidDevice(uint16_t(nModel), sim::SimFamily::ConfigWord);
    m_device->State().configWordCount = 5;
    m_transfer = sim::SimFirmwareTransfer::Attach(m_device);
    m_transfer->SetNewVersion({2, 1, 0, 0});
    if (bAuxChip) {
      m_aux = m_bus.AddHidDevice(sim::kSimAuxChipProductId);
      m_aux->State().version = {1, 0, 2, 1, 0, 0, 0, 0};
      m_chip = sim::SimAuxChip::Attach(m_aux, m_device);
    }
    if (const CardFileSet* set = FindCardFileSet(nModel)) {
      m_card = sim::SimCameraCard::Attach(m_device, m_bus.Drives(), m_data.Path() / "card", set->szMarker,
                                          set->szCard, "1.0\n");
      m_transferFile = m_card->Root() / set->szTransfer;
    }
    Prepare(nModel);
    m_request.firmwareLanguage = "German";
  }

  // Main parts (records 0 and 1, the first one asking for the finish), the
  // card part of version 1.6 (card models), the two auxiliary images
  // (camera family), and then a record no device receives.
  void WriteParts(std::uint32_t nFirstTarget = 0) {
    PackageBuilder b;
    b.Model(std::uint32_t(m_nModel)).AddPart(nFirstTarget, 0x11, m_main1).AddPart(2, 0x12, m_main2);
    if (m_card) b.AddPart({9, 0x21, m_cardPart, {1, 6, 0, 0, 0}});
    if (m_chip) b.AddPart(7, 0x31, m_aux1).AddPart(7, 0x32, m_aux2);
    if (m_card || m_chip) b.AddPart(0, 0x13, PatternBytes(10, 9));
    WritePackage(b);
    m_transfer->ExpectParts({{0x11, m_main1}, {0x12, m_main2}});
    if (m_chip) {
      m_chip->ExpectImage(m_aux1);
      m_chip->ExpectSecondImage(m_aux2);
    }
    if (m_card) m_card->ExpectCardFile(m_cardPart, "1.6");
  }

  // The device answers the readiness question (0x80) from answers, one per
  // question: true ready, false "not ready" (a failed exchange with byte 3
  // 0); ready once they run out.
  void AnswerReadiness(std::vector<bool> answers) {
    m_transfer->SetForm({false, false, true});
    m_readyAnswers = std::move(answers);
    m_device->SetHandler(kCmdReady, [this](sim::SimHidDevice&, const std::vector<uint8_t>&) {
      const std::size_t n = m_nReadyQuestions++;
      m_jobFinishedAtQuestion.push_back(m_job.m_bFinished.load());
      if (n < m_readyAnswers.size() && !m_readyAnswers[n]) return sim::SimAnswer{true, sim::kSimStatusRefused, {0}, {}};
      return sim::SimAnswer::Status(0);
    });
  }

  int ConfigLanguage() const { return m_device->State().config[kLanguageWord] & 0x1F; }
  bool OnCard(const fs::path& path) const { return fs::exists(path); }

  // Every file on the card (relative to its root) with its content; folders
  // with "/" after their name.
  std::map<std::string, std::string> CardContents() const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(m_card->Root())) {
      const std::string name = entry.path().lexically_relative(m_card->Root()).string();
      if (entry.is_directory()) {
        contents[name + "/"] = "";
      } else {
        contents[name] = testsupport::ReadFile(entry.path());
      }
    }
    return contents;
  }
  // The card as it was before the update: its marker with the old version.
  std::map<std::string, std::string> UntouchedCard() const {
    std::map<std::string, std::string> contents{{FindCardFileSet(m_nModel)->szMarker, "1.0\n"}};
    if (std::string(FindCardFileSet(m_nModel)->szMarker).find('/') != std::string::npos) contents["MISC/"] = "";
    return contents;
  }

  // "<heading>. <reason> <code>. Try again." in English and German; a camera
  // that did not take its update says no more than the heading ("Camera
  // firmware update failed"): "<heading> <code>. Try again.".
  void ExpectCardFailure(const std::string& code, bool bCameraFailed = false) {
    ExpectFailure(std::string(bCameraFailed ? "Failed to update firmware" : "Failed to update firmware. Cannot get status") +
                      " " + code + ". Try again.",
                  std::string(bCameraFailed ? "Firmware konnte nicht aktualisiert werden"
                                            : "Firmware konnte nicht aktualisiert werden. Status kann nicht abgerufen werden") +
                      " " + code + ". Versuchen Sie es erneut.");
  }

 public:  // the fault tables reach the devices
  sim::SimFileReads& Files() { return m_bus.Files(); }
  static bool IsFamilyModel(int nModel) { return nModel == 0x3232 || nModel == 0x3240; }
  // The worker of a card model, with its auxiliary chip for the camera family.
  UpdateWorkerFn ArrangeCardModel(int nModel) {
    Arrange(nModel, IsFamilyModel(nModel));
    return IsFamilyModel(nModel) ? CameraUpdateThread : HidCardUpdateThread;
  }

  int m_nModel = 0;
  std::shared_ptr<sim::SimHidDevice> m_device, m_aux;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer;
  std::shared_ptr<sim::SimAuxChip> m_chip;
  std::shared_ptr<sim::SimCameraCard> m_card;
  fs::path m_transferFile;
  std::string m_main1 = PatternBytes(2100, 1);
  std::string m_main2 = PatternBytes(400, 2);
  std::string m_cardPart = PatternBytes(5000, 5);
  std::string m_aux1 = PatternBytes(300, 3);
  std::string m_aux2 = PatternBytes(130, 4);  // chunks of 58, 58 and 14
  std::vector<bool> m_readyAnswers;
  std::size_t m_nReadyQuestions = 0;
  std::vector<int> m_jobFinishedAtQuestion;
};

// --- the camera family ----------------------------------------------------------

class CameraFamily : public CameraTest {
  void SetUp() override { Arrange(0x3232); }
};

TEST_F(CameraFamily, WritesTheCardThenBothAuxiliaryImagesThenTheMainParts) {
  WriteParts();
  Run(CameraUpdateThread);

  ExpectHandedOver();
  // The card: written under its card name, installed by the camera on its
  // way back, checked as the new version, and closed again.
  EXPECT_EQ(testsupport::ReadFile(m_card->CardFile()), m_cardPart);
  EXPECT_FALSE(OnCard(m_transferFile));
  EXPECT_EQ(testsupport::ReadFile(m_card->Marker()), "1.6");
  EXPECT_EQ(m_card->Events(), (std::vector<std::string>{"open", "close", "install", "open", "close"}));
  EXPECT_FALSE(m_card->IsOpen());
  // Both images to the chip, the second one as part 1 with checksums.
  EXPECT_EQ(m_chip->Images(), (std::vector<std::string>{m_aux1, m_aux2}));
  const std::vector<std::string> events = m_chip->Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{"aux begin 1", "aux image checksum", "aux 0x47"}));
  // The main parts over HID; the card part and the auxiliary images never.
  const auto parts = m_transfer->Parts();
  ASSERT_EQ(parts.size(), 2u);
  for (const auto& p : parts) EXPECT_TRUE(p.bAccepted) << int(p.partId);
  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_EQ(ConfigLanguage(), 4) << "German, as the configuration words number it";
  EXPECT_EQ(m_clock.m_nTotalMs, 45000 + 18000 + 65000) << "the card's pauses, the chip's and the restart";
  EXPECT_EQ(m_aux->OpenHandles(), 0);
}

// A session that ends (a logout) as the card is opened for the camera's
// image: the camera waits for its image there, so the update runs to its
// end.
TEST_F(CameraFamily, TheSessionsEndOnceTheCardIsOpenedLetsTheUpdateGoOn) {
  WriteParts();
  m_card->OnOpen([this] {
    if (!m_gaveUp) m_gaveUp = m_thread.EndSession();
  });
  Run(CameraUpdateThread);
  ExpectTheSessionsEnd(false);
  EXPECT_EQ(testsupport::ReadFile(m_card->Marker()), "1.6");
  EXPECT_EQ(m_transfer->Finishes(), 1);
}

TEST_F(CameraFamily, ACardWithThePackagesVersionIsOnlyClosed) {
  testsupport::WriteFile(m_card->Marker(), "1.6");
  testsupport::WriteFile(m_transferFile, "left by an earlier attempt");
  WriteParts();
  Run(CameraUpdateThread);
  ExpectHandedOver();
  EXPECT_EQ(m_card->Events(), (std::vector<std::string>{"open", "close"}));
  EXPECT_FALSE(OnCard(m_card->CardFile()));
  EXPECT_FALSE(OnCard(m_transferFile)) << "a leftover transfer file goes as soon as the card is found";
  EXPECT_EQ(m_chip->Images().size(), 2u);
}

constexpr const char* kOlderCardFile = "an older card file";

// What a failed update leaves under the card file name.
enum class CardFileLeft {
  kNone,
  kChecked,  // the card part, checked whole, stays for the camera
  kOlder,    // the file that was there before the update, untouched
};

// Each failure ends the job, and leaves on the card nothing the camera could
// install that was not checked whole.
struct CardFault {
  const char* name;
  std::function<void(CameraTest&)> inject;
  const char* code;  // empty: the card was not found
  bool bCameraFailed;
  CardFileLeft left;
};

class CameraCardFault : public CameraFamily, public ::testing::WithParamInterface<CardFault> {};

TEST_P(CameraCardFault, EndsAsAFailureAndLeavesTheCardConsistent) {
  const CardFault& f = GetParam();
  WriteParts();
  f.inject(*this);
  Run(CameraUpdateThread);
  if (std::string(f.code).empty()) {
    ExpectFailure("Failed to update firmware. Check your SD Card.",
                  "Firmware konnte nicht aktualisiert werden. Überprüfen Sie Ihre SD-Karte.");
  } else {
    ExpectCardFailure(f.code, f.bCameraFailed);
  }
  EXPECT_FALSE(fs::is_regular_file(m_transferFile)) << "no transfer file is left";
  switch (f.left) {
    case CardFileLeft::kNone: EXPECT_FALSE(OnCard(m_card->CardFile())) << "nothing unchecked is left to install"; break;
    case CardFileLeft::kChecked: EXPECT_EQ(testsupport::ReadFile(m_card->CardFile()), m_cardPart); break;
    case CardFileLeft::kOlder: EXPECT_EQ(testsupport::ReadFile(m_card->CardFile()), kOlderCardFile); break;
  }
  EXPECT_TRUE(m_chip->Images().empty());
  EXPECT_TRUE(m_transfer->Parts().empty());
}

using F = sim::SimFaultKind;

const CardFault kCardFaults[] = {
    {"OpenRefused", [](CameraTest& t) { t.m_card->FailFrom(HIDCMD_CARD_OPEN, 0); }, "[50][C][0]", false, CardFileLeft::kNone},
    {"StateUnanswered",
     [](CameraTest& t) { t.m_device->InjectFaultOn(HIDCMD_CARD_STATE, -1, {F::NoReply, 0}); }, "[50][C][1]", false,
     CardFileLeft::kNone},
    {"NoMarker", [](CameraTest& t) { fs::remove(t.m_card->Marker()); }, "", false, CardFileLeft::kNone},
    // A transfer file that cannot be written (a folder stands in its way)
    // ends the update before the camera takes its card back: an older card
    // file is never installed.
    {"TransferFileCannotBeCreated",
     [](CameraTest& t) {
       fs::create_directories(t.m_transferFile / "in the way");
       testsupport::WriteFile(t.m_card->CardFile(), kOlderCardFile);
     },
     "[50][c][3]", false, CardFileLeft::kOlder},
    {"CardNameTaken",
     [](CameraTest& t) { testsupport::WriteFile(t.m_card->CardFile(), kOlderCardFile); }, "[50][c][4]", true,
     CardFileLeft::kNone},
    {"CloseRefused", [](CameraTest& t) { t.m_card->FailFrom(HIDCMD_CARD_CLOSE, 0); }, "[50][c][8]", false, CardFileLeft::kNone},
    {"ReopenRefused", [](CameraTest& t) { t.m_card->FailFrom(HIDCMD_CARD_OPEN, 1); }, "[50][c][9]", false, CardFileLeft::kNone},
    {"OtherVersionInstalled", [](CameraTest& t) { t.m_card->ExpectCardFile(t.m_cardPart, "1.5"); }, "[50][c][10]",
     true, CardFileLeft::kChecked},
    {"NewVersionNeverShows", [](CameraTest& t) { t.m_card->HidesAfterInstall(); }, "[50][c][12]", true, CardFileLeft::kChecked},
    {"FinalCloseRefused", [](CameraTest& t) { t.m_card->FailFrom(HIDCMD_CARD_CLOSE, 1); }, "[50][c][11]", false,
     CardFileLeft::kChecked},
};

INSTANTIATE_TEST_SUITE_P(Steps, CameraCardFault, ::testing::ValuesIn(kCardFaults),
                         [](const ::testing::TestParamInfo<CardFault>& info) { return info.param.name; });

// --- readiness and deferred attempts ----------------------------------------------

class ReadyModel : public CameraTest {
  void SetUp() override { Arrange(0x3148); }
};

TEST_F(ReadyModel, AnnouncesItsPartsAndWritesTheLanguageInFiveWords) {
  AnswerReadiness({});
  WriteParts();
  Run(CameraUpdateThread);
  ExpectHandedOver();
  const auto begins = Sent(*m_device, HIDCMD_PART_BEGIN);
  ASSERT_EQ(begins.size(), 4u) << "two announced, two sent";
  EXPECT_EQ((std::vector<int>{begins[0][2], begins[1][2]}), (std::vector<int>{0x11, 0x12}));
  EXPECT_EQ(m_nReadyQuestions, 2u) << "before the chip and after the restart";
  EXPECT_EQ(ConfigLanguage(), 4);
}

TEST_F(ReadyModel, NotReadyFiveTimesFailsWithoutEverEndingTheJobEarly) {
  AnswerReadiness({false, false, false, false, false, false});
  WriteParts();
  Run(CameraUpdateThread);
  ExpectNoStatus("[9][7][50]");
  EXPECT_NE(m_job.m_nProgress, 100);
  EXPECT_EQ(m_nReadyQuestions, std::size_t(kCameraAttempts));
  EXPECT_EQ(m_jobFinishedAtQuestion, (std::vector<int>(kCameraAttempts, 0))) << "the job runs through every attempt";
  EXPECT_GE(m_clock.m_nTotalMs, kCameraAttempts * kCameraDeferralPauseMs);
  EXPECT_TRUE(m_chip->Images().empty());
  EXPECT_EQ(m_transfer->Requests(sim::SimTransferStep::kData), 0);
}

TEST_F(ReadyModel, ADeferredAttemptIsRepeatedFromThePackageOn) {
  // Ready before the chip, not ready after the restart, then ready twice.
  AnswerReadiness({true, false});
  WriteParts();
  Run(CameraUpdateThread);
  ExpectHandedOver();
  EXPECT_EQ(m_nReadyQuestions, 4u);
  EXPECT_EQ(m_transfer->Finishes(), 2) << "the whole firmware again";
  EXPECT_EQ(m_chip->Images().size(), 4u);
  EXPECT_EQ(m_jobFinishedAtQuestion, (std::vector<int>{0, 0, 0, 0}));
}

// After a deferred attempt and its pause the device is looked for afresh:
// while it stays away and a device of another model is there, the status
// line says so, and a device that does not come back fails the job.
TEST_F(ReadyModel, ADeviceAwayAfterADeferredAttemptIsLookedForAndGivenUp) {
  AnswerReadiness({true, false});  // not ready after its restart: deferred
  WriteParts();
  std::shared_ptr<sim::SimHidDevice> other;
  std::vector<std::string> said;
  m_clock.m_onTime = [&](long long) {
    if (m_nReadyQuestions == 2 && !other) {
      m_device->Unplug();
      other = m_bus.AddHidDevice(0x6811);
    }
    said.push_back(m_job.GetStatus(LANG_ENGLISH));
  };
  Run(CameraUpdateThread);
  m_clock.m_onTime = nullptr;
  ExpectNoStatus("[5][50]");
  const std::string otherDevice =
      UpdateRunningText(3, m_request.nUsbStatus, GetStrOtherDeviceConnected(LANG_ENGLISH), LANG_ENGLISH);
  EXPECT_NE(std::find(said.begin(), said.end(), otherDevice), said.end()) << "said while it was away";
  EXPECT_EQ(m_nReadyQuestions, 2u) << "no attempt without the device";
  EXPECT_GE(m_clock.m_nTotalMs, kCameraDeferralPauseMs + (kReopenTries - 1) * kReopenPauseMs);
  EXPECT_TRUE(other->Requests().empty()) << "nothing is asked of the other device";
}

TEST_F(ReadyModel, AFailedAnnouncementSendsNothingToTheChip) {
  AnswerReadiness({});
  WriteParts();
  m_transfer->SetForm({false, false, false});  // takes no second begin
  m_device->SetRefusalsExpected(true);
  Run(CameraUpdateThread);
  ExpectBeginRefused("[0][50][1]");
  EXPECT_TRUE(m_aux->Requests().empty());
  EXPECT_EQ(m_nReadyQuestions, 0u);
}

// --- the second auxiliary image -----------------------------------------------

class SecondImage : public CameraTest {
  void SetUp() override { Arrange(0x3162); }
};

// Faults of the chip that begin with its second image.
void FromTheSecondImage(CameraTest& t, std::function<void()> fault) {
  t.m_aux->SetWriteFilter([fault = std::move(fault)](const std::vector<uint8_t>& r) {
    if (r[1] == HIDCMD_PART_BEGIN && r[2] == 1) fault();
    return true;
  });
}

TEST_F(SecondImage, ARefusedChunkIsSentAgainAndTheImageIsWhole) {
  WriteParts();
  FromTheSecondImage(*this, [this] { m_chip->RefuseChunkCrc(1, kAuxCrcTries - 1); });
  Run(CameraUpdateThread);
  ExpectHandedOver();
  EXPECT_EQ(m_chip->Images(), (std::vector<std::string>{m_aux1, m_aux2}));
  EXPECT_EQ(ConfigLanguage(), 0) << "this model is told no language";
  EXPECT_TRUE(Sent(*m_device, HIDCMD_GET_PARAM).empty());
}

TEST_F(SecondImage, ItsChecksumRefusedSixTimesFailsTheJob) {
  WriteParts();
  FromTheSecondImage(*this, [this] { m_chip->RefuseImageCrc(kAuxCrcTries); });
  Run(CameraUpdateThread);
  ExpectNoStatus("[15][50]");
  EXPECT_EQ(m_chip->Images(), (std::vector<std::string>{m_aux1}));
  EXPECT_TRUE(m_transfer->Parts().empty()) << "the main parts never follow a second image that was not taken";
  EXPECT_TRUE(Sent(*m_aux, 0x47).empty());
}

// --- the models' language writes ------------------------------------------------

TEST_F(CameraTest, TheNumberingsOfTheLanguageModels) {
  struct Case {
    int nModel;
    const char* language;
    int nWritten;
  };
  for (const Case& c : {Case{0x3320, "Polish", 4}, Case{0x3134, "Polish", 0}, Case{0x3134, "Korean", 8}}) {
    SCOPED_TRACE(c.nModel);
    if (m_device) m_bus.Hid().Remove(m_device);
    if (m_aux) m_bus.Hid().Remove(m_aux);
    Arrange(c.nModel);
    m_request.firmwareLanguage = c.language;
    m_device->State().config[kLanguageWord] = 0x1F;
    WriteParts();
    Run(CameraUpdateThread);
    ExpectHandedOver();
    EXPECT_EQ(ConfigLanguage(), c.nWritten);
    m_host.m_nWaits = 0;
  }
}

// --- the card-capable HID models ------------------------------------------------

class CardHid : public CameraTest {
 protected:
  void ArrangeCard(int nModel) { Arrange(nModel, false); }
};

TEST_F(CardHid, CardPhaseWithPollsThenTwoPartsAndThePressAndHoldPrompt) {
  ArrangeCard(0x5510);
  WriteParts();
  Run(HidCardUpdateThread);
  ExpectHandedOver();
  EXPECT_EQ(m_job.m_bHoldPrompt, 1);
  EXPECT_EQ(testsupport::ReadFile(m_card->CardFile()), m_cardPart);
  EXPECT_FALSE(OnCard(m_transferFile));
  EXPECT_EQ(m_card->Installs(), 1);
  EXPECT_FALSE(m_card->IsOpen());
  const auto parts = m_transfer->Parts();
  ASSERT_EQ(parts.size(), 2u) << "the card part and what follows it never go over HID";
  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_GE(Sent(*m_device, HIDCMD_QUERY_READY).size(), 1u);
  // Every request of the parts is cleared first: nothing of a chunk stays
  // in the end.
  for (const auto& end : Sent(*m_device, HIDCMD_PART_END)) {
    EXPECT_TRUE(std::all_of(end.begin() + 2, end.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(CardHid, TheLongInstallModelWaitsForItsCardTwiceMore) {
  ArrangeCard(0x5580);
  m_card->ReclaimsAfterInstall();
  WriteParts();
  Run(HidCardUpdateThread);
  ExpectHandedOver();
  EXPECT_EQ(m_card->Installs(), 1);
  const std::vector<std::string> events = m_card->Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "reclaim"), events.end());
  EXPECT_FALSE(m_card->IsOpen());
}

TEST_F(CardHid, QuietFinishWithoutAClosingPart) {
  ArrangeCard(0x5570);
  WriteParts(2);
  Run(HidCardUpdateThread);
  EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING);
  EXPECT_EQ(m_job.m_bFinished, 0);
  EXPECT_EQ(m_job.m_bHoldPrompt, 0);
  EXPECT_EQ(m_transfer->Finishes(), 0);
  EXPECT_TRUE(Sent(*m_device, HIDCMD_QUERY_READY).empty());
}

TEST_F(CardHid, CardStateThatNeverAnswersIsNotTakenForOpen) {
  ArrangeCard(0x5576);
  WriteParts();
  for (int i = 0; i < 30; ++i) m_device->InjectFaultOn(HIDCMD_CARD_STATE, -1, {F::WrongStatus, 2});
  Run(HidCardUpdateThread);
  ExpectCardFailure("[4][1]");
  EXPECT_EQ(Sent(*m_device, HIDCMD_CARD_STATE).size(), 30u);
  EXPECT_FALSE(OnCard(m_card->CardFile()));
  EXPECT_TRUE(m_transfer->Parts().empty());
}

TEST_F(CardHid, AnotherVersionAfterTheInstallFailsAtOnce) {
  ArrangeCard(0x3060);
  WriteParts();
  m_card->ExpectCardFile(m_cardPart, "1.5");
  Run(HidCardUpdateThread);
  ExpectCardFailure("[2][2]", true);
  EXPECT_TRUE(m_transfer->Parts().empty());
}

TEST_F(CardHid, ACardNameTakenRemovesBothNames) {
  ArrangeCard(0x5510);
  WriteParts();
  testsupport::WriteFile(m_card->CardFile(), "an older card file");
  Run(HidCardUpdateThread);
  ExpectCardFailure("[2][1]", true);
  EXPECT_FALSE(OnCard(m_card->CardFile()));
  EXPECT_FALSE(OnCard(m_transferFile));
  EXPECT_EQ(m_card->Installs(), 0);
}

TEST_F(CardHid, PartFailuresCarryNoCodeAndTheLanguageModelsAreToldTheirLanguage) {
  ArrangeCard(0x5520);
  WriteParts();
  m_transfer->FailAt(sim::SimTransferStep::kData, 3, sim::SimTransferFault::kWriteRefused);
  Run(HidCardUpdateThread);
  ExpectNoStatus("");

  m_bus.Hid().Remove(m_device);
  ArrangeCard(0x3310);
  m_request.firmwareLanguage = "Polish";
  WriteParts();
  Run(HidCardUpdateThread);
  EXPECT_EQ(m_job.m_nStep, FWSTEP_RESTARTING);
  EXPECT_EQ(ConfigLanguage(), 4) << "Polish in the second group";
  EXPECT_EQ(m_job.m_bHoldPrompt, 0);
}

// --- the card file between its write and the camera taking the card back -------

// A failure after the card file was written: its read-back (a medium that
// gives back other bytes, a read that breaks off, a file that has grown
// before its size is taken), or a camera that will not take its card back.
// The card is left as it was before the update and the camera installs
// nothing.
struct AfterWriteFault {
  const char* name;
  int nModel;
  std::function<void(CameraTest&)> inject;
  const char* code;
};

void PrintTo(const AfterWriteFault& f, std::ostream* os) { *os << f.name; }

class CardAfterWriteFault : public CameraTest, public ::testing::WithParamInterface<AfterWriteFault> {};

TEST_P(CardAfterWriteFault, LeavesTheCardAsItWasAndNothingIsInstalled) {
  const AfterWriteFault& f = GetParam();
  const UpdateWorkerFn worker = ArrangeCardModel(f.nModel);
  WriteParts();
  f.inject(*this);
  Run(worker);
  ExpectCardFailure(f.code);
  EXPECT_EQ(CardContents(), UntouchedCard()) << "no card file, no transfer file, nothing half written";
  EXPECT_EQ(m_card->Events(), (std::vector<std::string>{"open"})) << "the camera never took its card back";
  EXPECT_EQ(m_card->Installs(), 0);
  EXPECT_TRUE(m_transfer->Parts().empty());
}

// The next read-back of the card file meets fault.
std::function<void(CameraTest&)> ReadBack(sim::SimReadFault fault) {
  return [fault](CameraTest& t) { t.Files().FaultNext(FindCardFileSet(t.m_nModel)->szCard, fault); };
}

using sim::SimReadFault;

const AfterWriteFault kAfterWriteFaults[] = {
    {"FamilyReadBackFails", 0x3232, ReadBack(SimReadFault::kReadFails), "[50][c][5]"},
    {"FamilyBytesDiffer", 0x3240, ReadBack(SimReadFault::kBytesDiffer), "[50][c][6]"},
    {"FamilySizeDiffers", 0x3232, ReadBack(SimReadFault::kGrowsAfterRead), "[50][c][7]"},
    {"HidReadBackFails", 0x5576, ReadBack(SimReadFault::kReadFails), "[2][9]"},
    {"HidBytesDiffer", 0x5510, ReadBack(SimReadFault::kBytesDiffer), "[2][10]"},
    {"HidSizeDiffers", 0x3060, ReadBack(SimReadFault::kGrowsAfterRead), "[2][4]"},
    // The camera will not take its card back once the card file is there.
    {"HidCloseRefused", 0x5510, [](CameraTest& t) { t.m_card->FailFrom(HIDCMD_CARD_CLOSE, 0); }, "[0][0]"},
    {"HidCloseNotSent", 0x5570,
     [](CameraTest& t) { t.m_device->InjectFaultOn(HIDCMD_CARD_CLOSE, -1, {F::WriteFails, 0}); }, "[0][0]"},
    {"HidStateLostAfterTheWrite", 0x5580,
     [](CameraTest& t) {
       t.m_device->SetWriteFilter([card = t.m_card->CardFile()](const std::vector<uint8_t>& r) {
         return r[1] != HIDCMD_CARD_STATE || !fs::exists(card);
       });
     },
     "[4][2]"},
};

INSTANTIATE_TEST_SUITE_P(Steps, CardAfterWriteFault, ::testing::ValuesIn(kAfterWriteFaults),
                         [](const ::testing::TestParamInfo<AfterWriteFault>& info) { return info.param.name; });

// --- the card search ------------------------------------------------------------

// The card is looked for in passes 1 s apart: 20 for the camera family, 70
// for the card-capable HID models. A card that shows in time for the last
// pass is written; one that shows a second later is no longer looked for,
// and the user is asked to check the card.
struct SearchCase {
  const char* name;
  int nModel;
  long long nLastPassMs;  // the worker's time at the last pass
  bool bInTime;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class CardSearch : public CameraTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(CardSearch, EndsAfterItsLastPass) {
  const SearchCase& c = GetParam();
  const UpdateWorkerFn worker = ArrangeCardModel(c.nModel);
  WriteParts();
  fs::remove(m_card->Marker());  // not yet readable on the PC
  const long long nShowsAtMs = c.nLastPassMs + (c.bInTime ? 0 : 1000);
  m_clock.m_onTime = [this, nShowsAtMs, bShown = false](long long nNowMs) mutable {
    if (bShown || nNowMs < nShowsAtMs) return;
    testsupport::WriteFile(m_card->Marker(), "1.0\n");
    bShown = true;
  };
  Run(worker);
  if (c.bInTime) {
    ExpectHandedOver();
    EXPECT_EQ(m_card->Installs(), 1);
    return;
  }
  ExpectFailure("Failed to update firmware. Check your SD Card.",
                "Firmware konnte nicht aktualisiert werden. Überprüfen Sie Ihre SD-Karte.");
  EXPECT_EQ(m_clock.m_nTotalMs, c.nLastPassMs) << "the search ends with its last pass";
  EXPECT_FALSE(OnCard(m_card->CardFile()));
  EXPECT_EQ(m_card->Events(), (std::vector<std::string>{"open"}));
  EXPECT_TRUE(m_transfer->Parts().empty());
}

// The search begins after the card was opened (2 s and 10 s for the camera
// family; 1 s, the first card-state poll and 10 s for the HID models).
constexpr long long kFamilyLastPassMs = 12000 + 19 * 1000;
constexpr long long kHidLastPassMs = 11000 + 69 * 1000;

const SearchCase kSearchCases[] = {
    {"FamilyLastPass", 0x3232, kFamilyLastPassMs, true},
    {"FamilyOnePassLate", 0x3240, kFamilyLastPassMs, false},
    {"HidLastPass", 0x5510, kHidLastPassMs, true},
    {"HidOnePassLate", 0x5576, kHidLastPassMs, false},
};

INSTANTIATE_TEST_SUITE_P(Passes, CardSearch, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

// --- leftovers on the card ------------------------------------------------------

// What a crash in an earlier card write left (the temporary files of the
// transfer file's write) goes as soon as the card is found; files that only
// look alike stay, and so does everything else on the card.
TEST_F(CameraFamily, LeftoversOfAnEarlierWriteGoAndFilesThatLookAlikeStay) {
  const fs::path root = m_card->Root();
  const std::string transfer = FindCardFileSet(m_nModel)->szTransfer;
  const std::vector<std::string> leftovers = {platform::TemporaryFileName(transfer),
                                              platform::TemporaryFileName(transfer)};
  std::map<std::string, std::string> stays = {
      {"." + transfer + ".tmp-a1B2c3", "a name of that form the program did not make"},
      {"." + transfer + ".tmp-a1B2c", "five letters"},
      {"." + transfer + ".tmp-a1B2c3d", "seven"},
      {"." + transfer + ".tmp-a1B2_3", "not only letters and digits"},
      {"." + transfer + ".tmp-a1B2c3.txt", "more after the six"},
      {"." + transfer + ".tmp-a1.tmp-a1B2c3", "a temporary file of a longer name"},
      {transfer + ".tmp-a1B2c3", "no dot in front"},
      // The card file is never written under a temporary name of its own.
      {std::string(".") + FindCardFileSet(m_nModel)->szCard + ".tmp-a1B2c3", "another name's"},
      {".CLIP0001.MP4.tmp-a1B2c3", "another program's"},
      {"MISC/." + transfer + ".tmp-a1B2c3", "in a folder of the card"},
      {"DCIM/100MEDIA/CLIP0001.MP4", "a video"},
  };
  const std::string folder = "." + transfer + ".tmp-q1w2e3";
  fs::create_directories(root / "DCIM/100MEDIA");
  fs::create_directories(root / folder);
  stays[folder + "/inside"] = "a file in a folder of a temporary name";
  for (const auto& [name, content] : stays) testsupport::WriteFile(root / name, content);
  for (const std::string& name : leftovers) testsupport::WriteFile(root / name, "half a card part");

  WriteParts();
  Run(CameraUpdateThread);

  ExpectHandedOver();
  std::map<std::string, std::string> expected = stays;
  expected.insert({{"MISC/", ""}, {"MISC/version.conf", "1.6"}, {m_card->CardFile().filename().string(), m_cardPart},
                   {"DCIM/", ""}, {"DCIM/100MEDIA/", ""}, {folder + "/", ""}});
  EXPECT_EQ(CardContents(), expected);
}

}  // namespace
