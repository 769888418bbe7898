// The voice-prompt language update against a simulated headset and its
// auxiliary chip: the chip's image plain or checksummed by its version, the
// main parts and the restart, the language of the package's file name and
// the page's language in the configuration words; the language numberings.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "firmware/AuxChipTransfer.h"
#include "firmware/HidAuxPartsTransfer.h"
#include "firmware/HidLanguageTransfer.h"
#include "firmware/PromptLanguage.h"
#include "support/PackageBuilder.h"
#include "support/WorkerTest.h"
#include "support/sim/SimAuxChip.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimFirmware.h"
#include "transport/HidReports.h"

namespace {

using testsupport::PackageBuilder;
using testsupport::PatternBytes;

// --- the numberings ----------------------------------------------------------

TEST(PromptLanguageTest, CodesAndNamesMapToTheirNumbers) {
  // The two-letter codes have a numbering of their own: de is 2, while German by name is 4. The
  // match is exact and case-sensitive, so FR and fra give 0, which is also English; the result
  // does not tell an unknown code from en.
  const std::pair<const char*, int> codes[] = {{"fr", 1}, {"de", 2}, {"it", 3}, {"jp", 4}, {"kr", 5}, {"es", 6},
                                               {"dc", 7}, {"rs", 8}, {"cn", 9}, {"fn", 10}, {"en", 0}, {"FR", 0},
                                               {"fra", 0}, {"", 0}};
  for (const auto& [code, n] : codes) EXPECT_EQ(GetPromptLanguageIdByCode(code), n) << code;

  // UI index to the device's number for the prompt command.
  const int device[] = {0, 1, 4, 3, 6, 5, 2, 7, 8, 9, 10};
  // The index is the number a code maps to, the value is what the headset is sent: es is 6 and
  // goes out as 2, de is 2 and goes out as 4.
  for (int a = 0; a <= 10; ++a) EXPECT_EQ(GetPromptLanguageId(a), device[a]) << a;
  // Numbers outside 0 to 10, negative ones included, become English instead of reaching the
  // device.
  for (int a : {-1, 11, 12, 1000}) EXPECT_EQ(GetPromptLanguageId(a), 0) << a;

  // Names are matched exactly as well: German gives 4, german gives 0.
  const std::pair<const char*, int> names[] = {
      {"French", 1}, {"German", 4}, {"Italian", 3}, {"Japanese", 9}, {"Korean", 8}, {"Spanish", 2},
      {"Dutch", 5},  {"Russian", 6}, {"Chinese", 7}, {"Finnish", 10}, {"English", 0}, {"german", 0},
      {"Czech", 0},  {"Polish", 0}};
  for (const auto& [name, n] : names) EXPECT_EQ(GetPromptLanguageIdByName(name), n) << name;
  // The extended lookup knows more names than the one above, so the choice of function matters:
  // Czech is 0 there and 11 here. A name missing from it, such as Slovene, still gives 0.
  const std::pair<const char*, int> more[] = {
      {"German", 4},  {"Czech", 11},   {"Danish", 1},    {"Norwegian", 2}, {"Swedish", 3}, {"Polish", 4},
      {"Turkish", 5}, {"Hungarian", 6}, {"Portuguese", 7}, {"Hebrew", 8},   {"Greek", 9},   {"Slovene", 0}};
  for (const auto& [name, n] : more) EXPECT_EQ(GetPromptLanguageIdByNameEx(name), n) << name;
}

TEST(PromptLanguageTest, LanguageOfThePackagesFileName) {
  // The cases pin the rule: a lower-case two-letter code counts when it ends the file name after a
  // dash or an underscore, with or without .img behind it. The last tag wins, so X_kr-dc gives dc,
  // and a tag in a directory name is ignored.
  const std::pair<const char*, int> cases[] = {
      {"/home/r/X_fr.img", 1},   {"/home/r/X-kr.img", 5},     {"X_es.img", 6},
      {"/data/X_fr", 1},         {"/data/Xfr.img", 0},        {"/data/X_FR.img", 0},
      {"/data/X_fra.img", 0},    {"/data/X_es.IMG", 0},       {"/data/Wendle-v2.0.img", 0},
      {"/da_fr/plain.img", 0},   {"/data/X_kr-dc.img", 7},    {"/data/X-de_it.img", 3},
      {"/data/X_img.img", 0},    {"", 0},                     {"/data/_rs..img", 8},
  };
  for (const auto& [path, n] : cases) EXPECT_EQ(PromptLanguageOfPackage(path), n) << path;
}

TEST(PromptLanguageTest, ChecksummedChunksFromAuxiliaryVersionOneZeroTwoOne) {
  struct Version {
    int v[4];
    bool bChecksums;
  };
  // The numbers compare from left to right and the first difference decides: 1.0 1/9 is too old
  // because 1 is below 2, whatever the 9, and 1.1 0/0 is new enough by its second number alone.
  const Version versions[] = {{{1, 0, 2, 1}, true},  {{1, 1, 0, 0}, true},  {{1, 1, 1, 0}, true},
                              {{2, 0, 0, 0}, true},  {{1, 0, 2, 0}, false}, {{1, 0, 1, 9}, false},
                              {{1, 0, 0, 0}, false}, {{0, 9, 2, 5}, false}};
  for (const Version& c : versions) {
    EXPECT_EQ(AuxChipTakesChecksums(c.v[0], c.v[1], c.v[2], c.v[3]), c.bChecksums)
        << c.v[0] << "." << c.v[1] << " " << c.v[2] << "/" << c.v[3];
  }
}

// --- the worker --------------------------------------------------------------

class LanguageTransferTest : public testsupport::WorkerTest {
 protected:
  static constexpr std::uint8_t kLanguageWord = 3;  // word 3, bits 0-4

  void SetUp() override { Arrange(0x3116); }

  // A headset of nModel that keeps configuration words, with its auxiliary
  // chip at version 1.0 type 2 number 1 (checksums).
  void Arrange(int nModel) {
    // Kept for WriteParts, which derives the number of main parts from the model.
    m_nModel = nModel;
    m_device = m_bus.AddHidDevice(uint16_t(nModel), sim::SimFamily::ConfigWord);
    // Four words make word 3, the language word, the last one that exists.
    m_device->State().configWordCount = 4;
    // The low five bits of 0x1240 are 0. The bits above them expose a write that replaces the
    // whole word: German has to turn it into 0x1244, not 0x0004.
    m_device->State().config[kLanguageWord] = 0x1240;  // English, other bits set
    m_transfer = sim::SimFirmwareTransfer::Attach(m_device);
    // The version the headset has after its restart. 2.1 is just enough for the model that keeps
    // the language from that version on.
    m_transfer->SetNewVersion({2, 1, 0, 0});
    // The rule returns a message for a bad request and nullopt for a good one. The limit of 10 is
    // the highest number GetPromptLanguageId gives.
    m_device->Rules().SetRule(HIDCMD_SET_PROMPT_LANGUAGE,
                              [](const std::vector<uint8_t>& r) -> std::optional<std::string> {
                                if (r[2] <= 10) return std::nullopt;
                                return "language " + std::to_string(r[2]) + " is none of the device's";
                              });
    // Notes the number before choosing the answer, so refused attempts are listed too. Once the
    // refusals are used up the counter runs below zero, which still fails the test for more than 0
    // and so accepts.
    m_device->SetHandler(HIDCMD_SET_PROMPT_LANGUAGE, [this](sim::SimHidDevice&, const std::vector<uint8_t>& r) {
      m_promptLanguages.push_back(r[2]);
      return m_promptRefusals-- > 0 ? sim::SimAnswer::Status(sim::kSimStatusRefused) : sim::SimAnswer::Status(0);
    });
    m_aux = m_bus.AddHidDevice(sim::kSimAuxChipProductId);
    // The first four bytes are the ones compared for checksums, and 1, 0, 2, 1 is the lowest
    // version that takes them.
    m_aux->State().version = {1, 0, 2, 1, 0, 0, 0, 0};
    // The chip is tied to the headset as well, because its event list mixes its own steps with the
    // headset's commands; the order across both devices is checked from that one list.
    m_chip = sim::SimAuxChip::Attach(m_aux, m_device);
    Prepare(nModel);
    // The page's language, which ends up in the configuration word. It is independent of the
    // prompt language, which comes from the package's file name.
    m_request.firmwareLanguage = "German";
  }

  // The package: the main parts (one or two by the model), then the
  // auxiliary image, then a part that is checked but not sent.
  void WriteParts(const std::string& name = "Wendle-v2.0.img") {
    // The file name is test input, as it selects the prompt language. The default has no language
    // tag and so stands for English, 0.
    m_request.packagePath = m_data.File(name);
    PackageBuilder b;
    b.Model(std::uint32_t(m_nModel)).AddPart(0, 0x11, m_main1);
    // The layout follows the same function as the worker's choice of record: 2 puts the auxiliary
    // image behind two main parts, any other value behind one.
    if (LanguageAuxRecord(m_nModel) == 2) b.AddPart(2, 0x12, m_main2);
    b.AddPart(7, 0x99, m_auxImage).AddPart(0, 0x13, PatternBytes(10, 9));
    WritePackage(b);
    // Repeats the condition above for the expectation. Here the ids are the package's own, unlike
    // the single-image transfer's 0, and the last part, 0x13, is expected by neither device.
    std::vector<std::pair<uint8_t, std::string>> parts = {{0x11, m_main1}};
    if (LanguageAuxRecord(m_nModel) == 2) parts.push_back({0x12, m_main2});
    m_transfer->ExpectParts(parts);
    m_chip->ExpectImage(m_auxImage);
  }

  // Drops the word's other bits: 0x1244 gives 4 and the untouched 0x1240 gives 0.
  int ConfigLanguage() const { return m_device->State().config[kLanguageWord] & 0x1F; }

 public:  // the fault table reaches the devices
  int m_nModel = 0;
  std::shared_ptr<sim::SimHidDevice> m_device, m_aux;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer;
  std::shared_ptr<sim::SimAuxChip> m_chip;
  std::string m_main1 = PatternBytes(2100, 1);    // 1019, 1019 and 62
  std::string m_main2 = PatternBytes(400, 2);
  // The short sixth chunk shows whether length and checksum follow the real bytes rather than a
  // full chunk of 58.
  std::string m_auxImage = PatternBytes(300, 3);  // five chunks of 58 and one of 10
  std::vector<int> m_promptLanguages;
  // How many prompt commands are still to be refused; a test sets it before Run.
  int m_promptRefusals = 0;
};

TEST_F(LanguageTransferTest, AuxiliaryChipThenMainPartsThenBothLanguages) {
  // The name says Korean while the request says German, so mixing up the two sources would show in
  // the checks below.
  WriteParts("Wendle-2.1-kr.img");

  Run(HidUpdateThreadLanguage);

  ExpectHandedOver();
  EXPECT_EQ(m_chip->Images(), (std::vector<std::string>{m_auxImage}));
  EXPECT_EQ(m_chip->Passes(), 1);
  EXPECT_EQ(m_chip->ChunkChecksums(), 6);
  EXPECT_EQ(m_chip->Restarts(), 1);
  // The headset's 0x50 frames the chip's work, before its begin and again after its finish, and
  // 0x52 has to fall between the chip's end and its finish. The image checksum comes before the
  // end.
  EXPECT_EQ(m_chip->Events(),
            (std::vector<std::string>{"main 0x50", "aux begin", "aux image checksum", "aux end", "main 0x52",
                                      "aux finish", "main 0x53", "main 0x50"}));
  const auto parts = m_transfer->Parts();
  // This model has two main parts, and both go out before the one finish.
  ASSERT_EQ(parts.size(), 2u);
  for (const auto& p : parts) EXPECT_TRUE(p.bAccepted) << int(p.partId);
  EXPECT_EQ(m_transfer->Finishes(), 1);
  // Korean from the file name, as the device numbers it; German from the
  // page in the configuration words, the word's other bits kept.
  EXPECT_EQ(m_promptLanguages, (std::vector<int>{5}));
  // German by name is 4, so the word has gone from 0x1240 to 0x1244.
  EXPECT_EQ(ConfigLanguage(), 4);
  EXPECT_EQ(m_device->State().config[kLanguageWord] & ~0x1F, 0x1240);
  // Chunks of at most 58 bytes, each followed by its checksum, low byte first.
  const auto chunks = Sent(*m_aux, HIDCMD_PART_DATA);
  const auto crcs = Sent(*m_aux, HIDCMD_AUX_CHUNK_CRC);
  ASSERT_EQ(chunks.size(), 6u);
  // The length is stored high byte first; 300 bytes less five chunks of 58 leave 10.
  EXPECT_EQ((chunks[5][2] << 8) | chunks[5][3], 10);
  // Offset 290 is 5 * 58, so this is the checksum of the sixth chunk alone and not a running one
  // over the image.
  const std::uint16_t crc = sim::SimCrc16(m_auxImage.substr(290));
  // Bytes 2 and 3 give the length 2 with the high byte first, while the checksum behind them runs
  // the other way: 0x1234 would go as 0x34, 0x12.
  EXPECT_EQ((std::array<int, 4>{crcs[5][2], crcs[5][3], crcs[5][4], crcs[5][5]}),
            (std::array<int, 4>{0, 2, crc & 0xFF, crc >> 8}));
  EXPECT_EQ(m_clock.m_nTotalMs, 83000) << "3 s, 2 s and 13 s around the chip, 65 s for the restart";
  EXPECT_EQ(m_aux->OpenHandles(), 0);
  // The request's own handle has to go before the count; one still open after that would be the
  // worker's.
  m_request.hHidDevice.reset();  // the main window's, used in place
  EXPECT_EQ(m_device->OpenHandles(), 0) << "the reopened interface is let go";
}

TEST_F(LanguageTransferTest, AnOlderChipTakesPlainChunksAndAModelWithoutConfigLanguageIsNotWritten) {
  // One step below the limit of 1.0 2/1, the nearest version that must get plain chunks.
  m_aux->State().version = {1, 0, 2, 0, 0, 0, 0, 0};
  WriteParts("X_fr.img");
  Run(HidUpdateThreadLanguage);
  ExpectHandedOver();
  EXPECT_EQ(m_chip->ChunkChecksums(), 0);
  // The checksum over the whole image is left out too, not just those of the chunks.
  EXPECT_EQ(Sent(*m_aux, HIDCMD_AUX_PART_CRC).size(), 0u);
  EXPECT_EQ(m_chip->Images().size(), 1u);
  EXPECT_EQ(m_promptLanguages, (std::vector<int>{1}));
}

TEST_F(LanguageTransferTest, AnUnansweredVersionMeansPlainChunks) {
  m_aux->State().version = {1, 0, 0, 0, 0, 0, 0, 0};  // a chip that takes checksums refuses plain chunks
  // The worker gets no version to compare, so it must fall back to plain chunks and carry on
  // rather than fail. The low version set above matters to the simulated chip alone.
  m_aux->InjectFaultOn(HIDCMD_GET_VERSION, -1, {sim::SimFaultKind::WrongStatus, 2});
  WriteParts();
  Run(HidUpdateThreadLanguage);
  ExpectHandedOver();
  EXPECT_EQ(m_chip->ChunkChecksums(), 0);
  // Without a tag in the file name the prompt language is still sent, as 0.
  EXPECT_EQ(m_promptLanguages, (std::vector<int>{0}));
}

// One main part: record 1 is the auxiliary image; no configuration write.
// The session ends (a logout) as the device is told to attach its
// auxiliary chip, before anything of the chip's image has moved: the worker
// gives up, sending the chip nothing. As the image's first chunk goes, it
// moves: the transfer runs to its end.
class LanguageSessionEnd : public LanguageTransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LanguageSessionEnd, GivesUpOnlyBeforeTheChipsImageMoves) {
  const bool bBefore = GetParam();
  WriteParts("Wendle-2.1-kr.img");
  if (bBefore) {
    // The size is tested first because the predicate reads byte 1 of the report it is given.
    EndTheSessionAt(*m_device, [](const std::vector<uint8_t>& r) { return r.size() > 1 && r[1] == HIDCMD_AUX_ATTACH; });
  } else {
    // Watches the chip and not the headset, since the headset's main parts use the same PART_DATA
    // command later on.
    EndTheSessionAt(*m_aux, [](const std::vector<uint8_t>& r) { return r.size() > 1 && r[1] == HIDCMD_PART_DATA; });
  }
  Run(HidUpdateThreadLanguage);
  ExpectTheSessionsEnd(bBefore);
  // One comparison covers both cases: an early end leaves the chip without a begin and the headset
  // without parts, a later one must show both.
  EXPECT_EQ(Sent(*m_aux, HIDCMD_PART_BEGIN).empty(), bBefore);
  EXPECT_EQ(m_transfer->Parts().empty(), bBefore);
}

INSTANTIATE_TEST_SUITE_P(When, LanguageSessionEnd, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? std::string("AtTheAttach") : std::string("AtTheChipsFirstChunk");
});

// Overrides SetUp to arrange its own model instead of the default one. Calling the base SetUp as
// well would put a second headset and a second chip on the bus.
class OneMainPartModel : public LanguageTransferTest {
  void SetUp() override { Arrange(0x3500); }
};

TEST_F(OneMainPartModel, TakesRecordOneForTheChipAndWritesNoConfiguration) {
  WriteParts("Spur_es.img");
  Run(HidUpdateThreadLanguage);
  ExpectHandedOver();
  EXPECT_EQ(m_chip->Images(), (std::vector<std::string>{m_auxImage}));
  ASSERT_EQ(m_transfer->Parts().size(), 1u);
  // es is 6 by code, and GetPromptLanguageId turns 6 into the 2 sent here.
  EXPECT_EQ(m_promptLanguages, (std::vector<int>{2}));
  // Still the 0 from Arrange although the request names German, which would be 4.
  EXPECT_EQ(ConfigLanguage(), 0);
  EXPECT_TRUE(Sent(*m_device, HIDCMD_SET_PARAM).empty());
}

// Model 0x3110 keeps the language only from firmware 2.1 on.
struct VersionCase {
  // The version after the restart; bAnswers tells whether the headset replies to the version
  // question, bWritten whether the configuration word must change.
  std::array<uint8_t, 4> version;
  bool bAnswers;
  bool bWritten;
};

class Model3110 : public LanguageTransferTest, public ::testing::WithParamInterface<VersionCase> {
  void SetUp() override { Arrange(0x3110); }
};

TEST_P(Model3110, WritesTheConfigurationLanguageFromTwoPointOne) {
  const VersionCase& c = GetParam();
  // Replaces the 2.1 set by Arrange, before the restart in Run can bring it into effect.
  m_transfer->SetNewVersion(c.version);
  // Without a version the worker cannot know that the word is supported: it leaves the language
  // alone, and the update still counts as handed over.
  if (!c.bAnswers) m_device->InjectFaultOn(HIDCMD_GET_VERSION, -1, {sim::SimFaultKind::NoReply, 0});
  WriteParts();
  Run(HidUpdateThreadLanguage);
  ExpectHandedOver();
  EXPECT_EQ(ConfigLanguage(), c.bWritten ? 4 : 0);
  EXPECT_EQ(Sent(*m_device, HIDCMD_SET_PARAM).size(), c.bWritten ? 1u : 0u);
}

// 1.5 is not enough although its second number is above the 1 of 2.1, since the first number
// decides. The last row has a sufficient version that is not answered.
INSTANTIATE_TEST_SUITE_P(Versions, Model3110,
                         ::testing::Values(VersionCase{{2, 1, 0, 0}, true, true}, VersionCase{{3, 4, 0, 0}, true, true},
                                           VersionCase{{2, 0, 0, 0}, true, false},
                                           VersionCase{{1, 5, 0, 0}, true, false},
                                           VersionCase{{2, 1, 0, 0}, false, false}));

TEST_F(LanguageTransferTest, ARefusedPromptLanguageIsSentOnceMoreAsEnglish) {
  // More refusals than attempts: a worker that kept trying would leave a longer list than the two
  // entries below. The update succeeds although even English is refused.
  m_promptRefusals = 5;
  WriteParts("X-de.img");
  Run(HidUpdateThreadLanguage);
  ExpectHandedOver();
  EXPECT_EQ(m_promptLanguages, (std::vector<int>{4, 0})) << "German, then English; never reported";
}

TEST_F(LanguageTransferTest, RefusedChecksumsAreSentAgainWithinTheirBound) {
  // The second chunk's checksum found wrong five times, the image's five
  // times: the sixth try of each goes through.
  m_chip->RefuseChunkCrc(1, kAuxCrcTries - 1);
  // The image's checksum is judged after the chunks, so a refusal here costs another pass over the
  // whole image.
  m_chip->RefuseImageCrc(kAuxCrcTries - 1);
  WriteParts();
  Run(HidUpdateThreadLanguage);
  ExpectHandedOver();
  // Five refused passes and the good one. The refused chunk adds none, as it is repeated within
  // its pass.
  EXPECT_EQ(m_chip->Passes(), kAuxCrcTries);
  EXPECT_EQ(m_chip->Images(), (std::vector<std::string>{m_auxImage}));
  EXPECT_EQ(Sent(*m_aux, HIDCMD_PART_BEGIN).size(), 1u) << "a new pass does not begin the image again";
}

TEST_F(LanguageTransferTest, ChecksumsRefusedBeyondTheirBoundFail) {
  for (const bool bChunk : {true, false}) {
    SCOPED_TRACE(bChunk ? "a chunk" : "the image");
    // A new chip for each round, so that the refusals and counts of the round before go away with
    // the old simulation.
    m_bus.Hid().Remove(m_aux);
    m_aux = m_bus.AddHidDevice(sim::kSimAuxChipProductId);
    m_aux->State().version = {1, 1, 0, 0, 0, 0, 0, 0};
    m_chip = sim::SimAuxChip::Attach(m_aux, m_device);
    // One refusal more than in the test above, so the last permitted try fails too.
    if (bChunk) m_chip->RefuseChunkCrc(2, kAuxCrcTries);
    if (!bChunk) m_chip->RefuseImageCrc(kAuxCrcTries);
    // The first round leaves the job finished; without this its result could pass for the second
    // round's.
    m_job.m_bFinished = 0;
    WriteParts();
    Run(HidUpdateThreadLanguage);
    // A chunk and the whole image refused too often end with the same code.
    ExpectNoStatus("[10][3]");
    EXPECT_TRUE(m_transfer->Parts().empty()) << "nothing reaches the main chip";
    EXPECT_EQ(m_aux->OpenHandles(), 0);
  }
}

TEST_F(LanguageTransferTest, APackageWithoutTheAuxiliaryRecordIsRefused) {
  PackageBuilder b;
  // For this model the auxiliary image is record 2, and this package stops at record 1.
  b.Model(0x3116).AddPart(0, 1, m_main1).AddPart(2, 2, m_main2);
  WritePackage(b);
  Run(HidUpdateThreadLanguage);
  ExpectCorrupted();
  // The package is checked before the first report goes out, so neither device is left with half
  // an update.
  EXPECT_TRUE(m_device->Requests().empty());
  EXPECT_TRUE(m_aux->Requests().empty());
}

struct LanguageFault {
  const char* name;
  // Runs after WriteParts and before the worker, so a row can override what Arrange and WriteParts
  // have set.
  std::function<void(LanguageTransferTest&)> inject;
  const char* code;
  bool bBeginRefused = false;  // the fault: the device refuses a begin
};

class LanguageFaultTest : public LanguageTransferTest, public ::testing::WithParamInterface<LanguageFault> {};

TEST_P(LanguageFaultTest, EndsAsAFailureWithTheStepCode) {
  WriteParts();
  GetParam().inject(*this);
  Run(HidUpdateThreadLanguage);
  ExpectStepFailure(GetParam().bBeginRefused, GetParam().code);
  // The prompt language follows the main parts and the restart, so a failure at one of these steps
  // must not get as far as sending it.
  EXPECT_TRUE(m_promptLanguages.empty());
  EXPECT_EQ(m_aux->OpenHandles(), 0);
}

using F = sim::SimFaultKind;
void OnAux(LanguageTransferTest& t, uint8_t command, F kind) { t.m_aux->InjectFaultOn(command, -1, {kind, 2}); }
// Lowers the version below the checksum limit, so the worker sends plain chunks; rows that do not
// call this get the checksummed form from Arrange.
void Plain(LanguageTransferTest& t) { t.m_aux->State().version = {1, 0, 0, 0, 0, 0, 0, 0}; }

// Codes 6 to 12 cover the chip from the first attach to its finish, 13 and 14 the second attach
// and its return, 0 to 5 the main parts and the restart. Steps are counted from 0:
// MainBeginRefused with 1 hits the second main part, after the first has gone through.
const LanguageFault kLanguageFaults[] = {
    {"AttachRefused", [](LanguageTransferTest& t) { t.m_chip->RefuseAttachFrom(0); }, "[6]"},
    {"AttachUnanswered",
     [](LanguageTransferTest& t) { t.m_device->InjectFaultOn(HIDCMD_AUX_ATTACH, -1, {F::NoReply, 0}); }, "[6]"},
    {"ChipNeverOpens",
     [](LanguageTransferTest& t) { t.m_aux->SetOpenError(platform::HidOpenError::PermissionDenied); }, "[7]"},
    {"BeginRefused", [](LanguageTransferTest& t) { OnAux(t, HIDCMD_PART_BEGIN, F::WrongStatus); }, "[8]", true},
    {"PlainChunkNotSent",
     [](LanguageTransferTest& t) {
       // Selects the form before the fault is set on its chunks. The code's second number tells
       // the forms apart: 1 for plain chunks, 2 for checksummed ones.
       Plain(t);
       OnAux(t, HIDCMD_PART_DATA, F::WriteFails);
     },
     "[9][1]"},
    {"PlainChunkNotAcknowledged",
     [](LanguageTransferTest& t) {
       Plain(t);
       OnAux(t, HIDCMD_PART_DATA, F::NoReply);
     },
     "[10][1]"},
    {"ChecksummedChunkNotSent", [](LanguageTransferTest& t) { OnAux(t, HIDCMD_PART_DATA, F::WriteFails); },
     "[9][2]"},
    {"ChecksummedChunkNotAcknowledged", [](LanguageTransferTest& t) { OnAux(t, HIDCMD_PART_DATA, F::WrongStatus); },
     "[10][2]"},
    {"EndRefused", [](LanguageTransferTest& t) { OnAux(t, HIDCMD_PART_END, F::WrongStatus); }, "[11]"},
    {"FinishRefused", [](LanguageTransferTest& t) { OnAux(t, HIDCMD_FINISH, F::WrongStatus); }, "[12]"},
    {"SecondAttachRefused", [](LanguageTransferTest& t) { t.m_chip->RefuseAttachFrom(1); }, "[13]"},
    {"ChipNotBack", [](LanguageTransferTest& t) { t.m_chip->StayAwayAfterRestart(); }, "[14]"},
    {"MainBeginRefused",
     [](LanguageTransferTest& t) { t.m_transfer->FailAt(sim::SimTransferStep::kBegin, 1, sim::SimTransferFault::kWrongAck); },
     "[0]", true},
    {"MainChunkNotSent",
     [](LanguageTransferTest& t) {
       // Chunk 1 is the second one, in the middle of the first main part's 1019, 1019 and 62
       // bytes.
       t.m_transfer->FailAt(sim::SimTransferStep::kData, 1, sim::SimTransferFault::kWriteRefused);
     },
     "[1]"},
    {"MainUnpluggedMidPart",
     [](LanguageTransferTest& t) { t.m_transfer->FailAt(sim::SimTransferStep::kData, 2, sim::SimTransferFault::kDisconnect); },
     "[2]"},
    {"MainEndRefused",
     [](LanguageTransferTest& t) { t.m_transfer->FailAt(sim::SimTransferStep::kEnd, 0, sim::SimTransferFault::kWrongAck); },
     "[3]"},
    {"MainFinishRefused",
     [](LanguageTransferTest& t) {
       t.m_transfer->FailAt(sim::SimTransferStep::kFinish, 0, sim::SimTransferFault::kWrongAck);
     },
     "[4]"},
    {"NeverBack", [](LanguageTransferTest& t) { t.m_transfer->SetRestart(sim::SimRestart::kNever); }, "[5]"},
};

// The row's name becomes the test's suffix, so a failing step can be read from the test's name and
// run by itself with a filter.
INSTANTIATE_TEST_SUITE_P(Steps, LanguageFaultTest, ::testing::ValuesIn(kLanguageFaults),
                         [](const ::testing::TestParamInfo<LanguageFault>& info) { return info.param.name; });

}  // namespace
