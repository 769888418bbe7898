// The single-image transfer with restart and the two-stage transfer through
// the auxiliary interface against simulated devices: the reports byte for
// byte, the press-and-hold prompts of the hold group, the restarts and the
// resume, and one failure per step.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "firmware/ControlReportTransfer.h"
#include "firmware/HidImageTransfer.h"
#include "firmware/HidTwoStageTransfer.h"
#include "support/PackageBuilder.h"
#include "support/WorkerTest.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimFirmware.h"
#include "transport/HidReports.h"

namespace {

using sim::SimRestart;
using sim::SimTransferFault;
using sim::SimTransferStep;
using testsupport::PackageBuilder;
using testsupport::PatternBytes;

// The image form of both transfers: the last chunk marked, a resume after
// the restart.
constexpr sim::SimTransferForm kImageForm = {true, true};

// Reads the length from bytes 2 and 3, high byte first, after the command in byte 1: 1019 is
// 0x03FB, so the report carries 0x03 and then 0xFB. The caller must pass a report of at least four
// bytes.
std::size_t ChunkLength(const std::vector<uint8_t>& r) { return (std::size_t(r[2]) << 8) | r[3]; }

// --- single image with restart ------------------------------------------------

class ImageTransferTest : public testsupport::WorkerTest {
 public:
  // Brings up the device and its simulation and fills m_builder, but writes no package yet, so a
  // test can still add parts or devices before it calls WritePackage. Hooks and faults need
  // m_transfer and so come after this call.
  void Start(int nModel) {
    m_device = m_bus.AddHidDevice(nModel);
    m_transfer = sim::SimFirmwareTransfer::Attach(m_device);
    m_transfer->SetForm(kImageForm);
    // The simulation has to accept 0x13, which the hold group is expected to send between the
    // readiness answer and the begin.
    m_transfer->TakeCommand(0x13);
    // 1020 is the smallest size that yields both kinds of chunk, a full one and a last one, so one
    // short image exercises both commands.
    m_image = PatternBytes(1020, 1);  // 1019 as PART_DATA, 1 as PART_DATA_LAST
    // The image is the first record, with target 2 and id 0x31, and neither number is expected in
    // the begin. The second record is the image of the auxiliary test; the plain transfer leaves
    // it unsent.
    m_builder.Model(nModel).AddPart(2, 0x31, m_image).AddPart(0, 0x32, PatternBytes(40, 2));
    Prepare(nModel);
  }

  // Hides the base method of the same name to pair the builder's package with what the device must
  // receive: the first part alone, under id 0. Call it after Start, which sets m_image and
  // m_transfer.
  void WritePackage() {
    WorkerTest::WritePackage(m_builder);
    m_transfer->ExpectParts({{0, m_image}});
  }

  // Narrows the base's lookup to the main device, so reports that went to an auxiliary interface
  // are not counted here.
  std::vector<std::vector<uint8_t>> Sent(uint8_t command) const { return WorkerTest::Sent(*m_device, command); }

  // Null until Start has run; the chunk-size test relies on that to bring the device up just once
  // over its rounds.
  std::shared_ptr<sim::SimHidDevice> m_device;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer;
  std::string m_image;
  // A member rather than a local of Start, so that parts a test adds afterwards still reach the
  // package.
  PackageBuilder m_builder;
};

TEST_F(ImageTransferTest, SendsTheFirstPartAsOneImageThenRestartsAndResumes) {
  Start(0x5590);
  WritePackage();
  // Starts at -1 so that a begin that does not arrive cannot be taken for a count of zero closes.
  int nClosesBeforeImage = -1;
  // Samples the counter while the worker is still running; after Run it also includes the close
  // made later, and the order could no longer be told.
  m_transfer->OnFirst(SimTransferStep::kBegin, [&] { nClosesBeforeImage = m_host.m_nCloses; });

  Run(HidUpdateThreadQb);

  ExpectHandedOver();
  ASSERT_EQ(m_transfer->Parts().size(), 1u) << "the first part only";
  EXPECT_TRUE(m_transfer->Parts()[0].bAccepted);
  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_EQ(m_transfer->Requests(SimTransferStep::kResume), 1);
  const auto begins = Sent(HIDCMD_PART_BEGIN);
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0][2], 0) << "not the part id";
  const auto chunks = Sent(HIDCMD_PART_DATA);
  const auto last = Sent(HIDCMD_PART_DATA_LAST);
  ASSERT_EQ(chunks.size(), 1u);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(ChunkLength(chunks[0]), 1019u);
  EXPECT_EQ(ChunkLength(last[0]), 1u);
  EXPECT_EQ(last[0][4], uint8_t(m_image[1019]));
  // The end keeps the last chunk's bytes; the finish is zero-filled.
  const auto ends = Sent(HIDCMD_PART_END);
  ASSERT_EQ(ends.size(), 1u);
  // Bytes 2 and 3 are the last chunk's length, 0x0001, and byte 4 is its single data byte, byte
  // 1019 of the image.
  EXPECT_EQ(std::vector<uint8_t>(ends[0].begin() + 2, ends[0].begin() + 5), (std::vector<uint8_t>{0, 1, last[0][4]}));
  EXPECT_EQ(Sent(HIDCMD_FINISH)[0][2], 0);
  // This model is outside the hold group, so neither the readiness nor the state question may be
  // asked.
  EXPECT_TRUE(Sent(HIDCMD_QUERY_READY).empty());
  EXPECT_TRUE(Sent(HIDCMD_QUERY_STATE).empty());
  EXPECT_EQ(nClosesBeforeImage, 1) << "the main window's handles are closed before the interface is opened";
  EXPECT_EQ(m_host.m_nCloses, 2);
  EXPECT_EQ(m_job.m_bHoldPrompt, 0);
  // The simulated clock holds the two fixed waits and nothing else: the interface was opened again
  // without a single reopen pause.
  EXPECT_EQ(m_clock.m_nTotalMs, kQbOpenWaitMs + kQbRestartWaitMs);
  EXPECT_EQ(m_device->OpenHandles(), 0) << "the worker let go of every interface";
}

// The edge sizes of the chunking: 1019 bytes fill one chunk exactly, which must go as
// PART_DATA_LAST with no PART_DATA before it; 0 bytes give no chunk at all, yet the end and the
// finish are still sent.
TEST_F(ImageTransferTest, ImagesOfExactlyOneChunkAndOfNoBytes) {
  for (const std::size_t n : {std::size_t(1019), std::size_t(0)}) {
    SCOPED_TRACE(n);
    PackageBuilder b;
    b.Model(0x3340).AddPart(0, 1, PatternBytes(n, 5));
    // Runs in the first round alone, since a second Start would put another device on the bus. The
    // builder it fills is not used here, as both rounds write their own b.
    if (!m_device) Start(0x3340);
    m_device->ClearRequests();
    // The worker lets go of its handles by the end of a run, so each round hands it a newly opened
    // one; the step and the wait count are reset along with it.
    m_request.hHidDevice = OpenHidDevice(0x3340);
    m_job.m_nStep = FWSTEP_REQUESTED;
    m_host.m_nWaits = 0;
    // The qualified name picks the base method, which writes b. The fixture's own would write
    // m_builder and expect m_image.
    WorkerTest::WritePackage(b);
    m_transfer->ExpectParts({{0, PatternBytes(n, 5)}});
    Run(HidUpdateThreadQb);
    ExpectHandedOver();
    EXPECT_TRUE(Sent(HIDCMD_PART_DATA).empty());
    EXPECT_EQ(Sent(HIDCMD_PART_DATA_LAST).size(), n == 0 ? 0u : 1u);
    EXPECT_EQ(Sent(HIDCMD_PART_END).size(), 1u);
    EXPECT_EQ(Sent(HIDCMD_FINISH).size(), 1u);
  }
}

TEST_F(ImageTransferTest, HoldGroupAsksForOneButtonBeforeTheImageAndTwoAfterTheRestart) {
  Start(0x4D16);
  WritePackage();
  // Two refusals mean three readiness questions and two polls of waiting before the image.
  m_transfer->SetNotReadyAnswers(2);
  std::array<int, 2> atReady{-1, -1};
  // Taken at the first readiness question, this shows that the prompt is already up when the
  // device is first asked, not just after a refusal.
  m_transfer->OnFirst(SimTransferStep::kReady, [&] { atReady = {m_job.m_bHoldPrompt, m_job.m_bHoldOneButton}; });
  // After the restart the device is not ready once, then ready.
  int nStateQuestions = 0;
  std::array<int, 2> atState{-1, -1};
  // Replaces the simulation's own answer. The flags are overwritten at each question, so the check
  // below sees them as they were at the last one. Capturing locals by reference works because Run
  // returns before they go out of scope.
  m_device->SetHandler(HIDCMD_QUERY_STATE, [&](sim::SimHidDevice&, const std::vector<uint8_t>&) {
    atState = {m_job.m_bHoldPrompt, m_job.m_bHoldOneButton};
    sim::SimAnswer answer;
    // The post-increment gives 0 to the first question, which makes the worker ask again, and 1 to
    // the later ones, which lets it go on.
    answer.body = {uint8_t(nStateQuestions++ == 0 ? 0 : 1)};
    return answer;
  });

  Run(HidUpdateThreadQb);

  ExpectHandedOver();
  EXPECT_EQ(atReady, (std::array<int, 2>{1, 1})) << "the one-button pop-up while the device is not ready";
  EXPECT_EQ(atState, (std::array<int, 2>{1, 0})) << "the two-button pop-up after the restart";
  EXPECT_EQ(nStateQuestions, 2);
  EXPECT_EQ(Sent(HIDCMD_QUERY_READY).size(), 3u);
  // The buttons were held: 0x13 follows the readiness, before the image.
  const auto requests = m_device->Requests();
  std::vector<int> order;
  for (const auto& r : requests) {
    // Keeps just the commands whose relative order matters here; chunks, end and finish would only
    // tie the comparison to the image's size.
    if (r[1] == HIDCMD_QUERY_READY || r[1] == 0x13 || r[1] == HIDCMD_PART_BEGIN) order.push_back(r[1]);
  }
  EXPECT_EQ(order, (std::vector<int>{HIDCMD_QUERY_READY, HIDCMD_QUERY_READY, HIDCMD_QUERY_READY, 0x13,
                                     HIDCMD_PART_BEGIN}));
  EXPECT_EQ(m_job.m_bHoldPrompt, 0);
  // Two polls for the two refusals before the image and one for the single 0 answer after the
  // restart: three polls in all, on top of the two fixed waits.
  EXPECT_EQ(m_clock.m_nTotalMs, 2 * kHoldPollMs + kQbOpenWaitMs + kQbRestartWaitMs + kHoldPollMs);
}

// One row of the fault table: the name becomes the test's suffix, the model decides which
// questions the worker asks, and code is the text the failure must carry.
struct ImageFault {
  const char* name;
  int nModel;
  // Takes the fixture as an argument because the table exists before any test object does. It runs
  // after the package is written and before the worker starts.
  std::function<void(ImageTransferTest&)> inject;
  const char* code;
};

// WithParamInterface adds the parameter alone; the fixture already brings the testing::Test base,
// which must not be inherited twice.
class ImageTransferFaultTest : public ImageTransferTest, public ::testing::WithParamInterface<ImageFault> {};

TEST_P(ImageTransferFaultTest, EndsAsAFailureWithTheStepCode) {
  Start(GetParam().nModel);
  WritePackage();
  // Answers the state question as if the buttons were held, so a hold-group model gets past it
  // unless its row says otherwise. It must precede inject, because ButtonsNeverHeld puts the byte
  // back to 0.
  m_device->State().stateByte = 1;
  GetParam().inject(*this);
  Run(HidUpdateThreadQb);
  ExpectNoStatus(GetParam().code);
  // The right count depends on how far the worker got: one while the request still holds the main
  // window's handle, none once that has been given up.
  EXPECT_EQ(m_device->OpenHandles(), m_request.hHidDevice ? 1 : 0) << "the worker holds no interface any more";
}

// n counts from 0 within the step, so kData with 1 hits the second chunk, here the one-byte
// PART_DATA_LAST.
void FailAt(ImageTransferTest& t, SimTransferStep step, int n, SimTransferFault fault) {
  t.m_transfer->FailAt(step, n, fault);
}

// The codes separate sending from answering: a refused write ends as 1, a wrong acknowledgement or
// an unplug as 2. The rows on the state and readiness questions need the 0x4D models, as 0x5590 is
// not asked them. An unanswered state question and buttons that are not held share code 7.
const ImageFault kImageFaults[] = {
    {"NoInterface", 0x5590, [](ImageTransferTest& t) { t.m_device->SetOpenError(platform::HidOpenError::Failed); },
     "[10][qb]"},
    {"BeginUnanswered", 0x5590,
     [](ImageTransferTest& t) { FailAt(t, SimTransferStep::kBegin, 0, SimTransferFault::kNoAck); }, "[0][qb]"},
    {"ChunkNotSent", 0x5590,
     [](ImageTransferTest& t) { FailAt(t, SimTransferStep::kData, 1, SimTransferFault::kWriteRefused); }, "[1][qb]"},
    {"ChunkRefused", 0x5590,
     [](ImageTransferTest& t) { FailAt(t, SimTransferStep::kData, 0, SimTransferFault::kWrongAck); }, "[2][qb]"},
    {"UnpluggedMidImage", 0x5590,
     [](ImageTransferTest& t) { FailAt(t, SimTransferStep::kData, 1, SimTransferFault::kDisconnect); }, "[2][qb]"},
    {"EndRefused", 0x5590,
     [](ImageTransferTest& t) { FailAt(t, SimTransferStep::kEnd, 0, SimTransferFault::kWrongAck); }, "[3][qb]"},
    {"FinishUnanswered", 0x5590,
     [](ImageTransferTest& t) { FailAt(t, SimTransferStep::kFinish, 0, SimTransferFault::kNoAck); }, "[4][qb]"},
    {"NeverBack", 0x5590, [](ImageTransferTest& t) { t.m_transfer->SetRestart(SimRestart::kNever); }, "[5][qb]"},
    {"ResumeRefused", 0x5590,
     [](ImageTransferTest& t) { FailAt(t, SimTransferStep::kResume, 0, SimTransferFault::kWrongAck); }, "[6][qb]"},
    {"StateUnanswered", 0x4D06,
     [](ImageTransferTest& t) { t.m_device->InjectFaultOn(HIDCMD_QUERY_STATE, -1, {sim::SimFaultKind::NoReply}); },
     "[7][qb]"},
    {"ButtonsNeverHeld", 0x4D06, [](ImageTransferTest& t) { t.m_device->State().stateByte = 0; }, "[7][qb]"},
    {"NeverReady", 0x4D86, [](ImageTransferTest& t) { t.m_transfer->SetNotReadyAnswers(1 << 30); }, "[8][qb]"},
};

// Googletest wants these names unique and made of letters, digits and underscores, which a new
// row's name has to respect.
INSTANTIATE_TEST_SUITE_P(Steps, ImageTransferFaultTest, ::testing::ValuesIn(kImageFaults),
                         [](const ::testing::TestParamInfo<ImageFault>& info) { return info.param.name; });

TEST_F(ImageTransferTest, DeviceNotBackAfterItsRestartIsGivenUpAfterAHundredTries) {
  Start(0x3340);
  WritePackage();
  m_transfer->SetRestart(SimRestart::kNever);
  Run(HidUpdateThreadQb);
  ExpectNoStatus("[5][qb]");
  // Pauses lie between the tries, so n tries cost n - 1 pauses; three tries would pause twice. A
  // pause after the last try would make the total one kReopenPauseMs longer.
  EXPECT_EQ(m_clock.m_nTotalMs, kQbOpenWaitMs + kQbRestartWaitMs + (kReopenTries - 1) * kReopenPauseMs);
}

// The auxiliary image first, on the auxiliary interface with control reports.
TEST_F(ImageTransferTest, AuxiliaryImageGoesFirstThenTheImage) {
  Start(0x5552);
  auto aux = m_bus.AddHidDevice(kAuxInterfaceProductId);
  auto auxTransfer = sim::SimControlTransfer::Attach(aux);
  // Must repeat the length and seed of the second part added in Start, because the auxiliary image
  // is that very part of the package.
  const std::string auxImage = PatternBytes(40, 2);
  auxTransfer->ExpectImages({auxImage});
  m_builder.AddPart(0, 0x33, PatternBytes(10, 3));  // a third part: checked, never sent
  WritePackage();
  bool bAuxFirst = false;
  // Checked at the device's first begin: by then the auxiliary image must have arrived completely.
  m_transfer->OnFirst(SimTransferStep::kBegin, [&] { bAuxFirst = auxTransfer->Images().size() == 1; });

  Run(HidUpdateThreadAiQb);

  ExpectHandedOver();
  EXPECT_TRUE(bAuxFirst);
  EXPECT_EQ(auxTransfer->Images(), (std::vector<std::string>{auxImage}));
  EXPECT_EQ(auxTransfer->Requests(sim::SimControlStep::kResume), 1);
  EXPECT_TRUE(m_transfer->Parts()[0].bAccepted);
  EXPECT_EQ(aux->OpenHandles(), 0);
  EXPECT_EQ(m_clock.m_nTotalMs, kControlRestartWaitMs + kQbOpenWaitMs + kQbRestartWaitMs);

  // A wrong CRC echo stops it at the auxiliary image (its number is the
  // second part's target, 0), before the device's own interface is touched.
  m_device->ClearRequests();
  // A second run on the same fixture: step and wait count are put back, and the expected image is
  // given again for the new transfer.
  m_job.m_nStep = FWSTEP_REQUESTED;
  m_host.m_nWaits = 0;
  auxTransfer->ExpectImages({auxImage});
  auxTransfer->FailAt(sim::SimControlStep::kChunk, 1, sim::SimControlFault::kWrongCrc);  // its first chunk
  Run(HidUpdateThreadAiQb);
  ExpectNoStatus("[1][ai][0]_Write CRC Check Fail");
  EXPECT_TRUE(m_device->Requests().empty());

  // Without the auxiliary interface nothing is sent anywhere.
  aux->Unplug();
  // Cleared so that the finish of the run before cannot pass for this one's.
  m_job.m_bFinished = 0;
  Run(HidUpdateThreadAiQb);
  ExpectNoStatus("[7][50]");
  EXPECT_TRUE(m_device->Requests().empty());
}

// --- two stages through the auxiliary interface -------------------------------

class TwoStageTransferTest : public testsupport::WorkerTest {
 public:
  static constexpr int kModel = 0x6510;

  void SetUp() override {
    m_device = m_bus.AddHidDevice(kModel);
    m_transfer = sim::SimFirmwareTransfer::Attach(m_device);
    m_transfer->SetForm(kImageForm);
    // The auxiliary interface appears when the device is asked to open it.
    m_aux = m_bus.AddHidDevice(0x6511);
    // Known to the bus but unplugged, it cannot be opened until the device takes 0x0F, so a worker
    // that left out the switch would find nothing to open.
    m_aux->Unplug();
    // The lambda keeps its own shared_ptr to the auxiliary device, so it does not depend on the
    // fixture's member.
    m_transfer->TakeCommand(0x0F, [aux = m_aux](sim::SimHidDevice&) { aux->Plug(); });
    m_transfer->TakeCommand(0x10);
    m_auxTransfer = sim::SimFirmwareTransfer::Attach(m_aux);
    m_auxTransfer->TakeCommand(0x00);
    m_main = PatternBytes(2100, 1);   // 1019 and 1019 as PART_DATA, 62 as PART_DATA_LAST
    m_auxImage = PatternBytes(130, 2);  // 61, 61 and 8 in short reports
    PackageBuilder b;
    // Both images carry the same target and id, so position alone tells them apart: the first
    // record is for the device, the second for the auxiliary interface, although the second is
    // sent first. The seven-byte third record belongs to no expected transfer.
    b.Model(kModel).AddPart(5, 9, m_main).AddPart(5, 9, m_auxImage).AddPart(0, 0, PatternBytes(7, 3));
    Prepare(kModel);
    WritePackage(b);
    // Both images are expected under id 0, not under the 9 they have in the package.
    m_transfer->ExpectParts({{0, m_main}});
    m_auxTransfer->ExpectParts({{0, m_auxImage}});
  }

  std::shared_ptr<sim::SimHidDevice> m_device, m_aux;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer, m_auxTransfer;
  std::string m_main, m_auxImage;
};

TEST_F(TwoStageTransferTest, AuxiliaryStageThenTheDeviceEachWithItsRestart) {
  Run(HidUpdateThreadQm);

  ExpectHandedOver();
  // The device: state, the opening switch, then (after the auxiliary stage)
  // the main stage and its image, and the resume after the restart.
  std::vector<int> commands;
  // The whole list is compared, so an extra, missing or repeated report to the device fails the
  // test as well as a wrong order.
  for (const auto& r : m_device->Requests()) commands.push_back(r[1]);
  EXPECT_EQ(commands, (std::vector<int>{HIDCMD_QUERY_STATE, 0x0F, 0x10, HIDCMD_PART_BEGIN, HIDCMD_PART_DATA,
                                        HIDCMD_PART_DATA, HIDCMD_PART_DATA_LAST, HIDCMD_PART_END, HIDCMD_FINISH,
                                        sim::kSimResumeCommand}));
  EXPECT_EQ(ChunkLength(Sent(*m_device, HIDCMD_PART_DATA_LAST)[0]), 62u);
  EXPECT_TRUE(m_transfer->Parts()[0].bAccepted);
  // The auxiliary interface: short reports, chunks of 61, 61 and 8.
  const auto auxRequests = m_aux->Requests();
  ASSERT_FALSE(auxRequests.empty());
  EXPECT_EQ(auxRequests[0].size(), CHidShortReport::kSize);
  EXPECT_EQ(auxRequests[0][1], 0x00);
  std::vector<std::size_t> lengths;
  // The 8-byte chunk is found under PART_DATA too: unlike the device's form, the auxiliary one
  // does not mark its last chunk by a command of its own.
  for (const auto& r : Sent(*m_aux, HIDCMD_PART_DATA)) lengths.push_back(ChunkLength(r));
  EXPECT_EQ(lengths, (std::vector<std::size_t>{61, 61, 8}));
  EXPECT_TRUE(m_auxTransfer->Parts()[0].bAccepted);
  EXPECT_EQ(m_auxTransfer->Finishes(), 1);
  EXPECT_TRUE(m_auxTransfer->Restarted());
  EXPECT_EQ(m_host.m_nCloses, 1) << "the device's handles are closed for its restart only";
  EXPECT_EQ(m_clock.m_nTotalMs, kQmAuxOpenWaitMs + kQmAuxRestartWaitMs + kQmRestartWaitMs);
  EXPECT_EQ(m_aux->OpenHandles(), 0);
  EXPECT_EQ(m_device->OpenHandles(), 0);
}

struct TwoStageFault {
  const char* name;
  std::function<void(TwoStageTransferTest&)> inject;
  const char* code;
  // False by default, so a row sets it only where the begin is refused; it goes to
  // ExpectStepFailure together with the code.
  bool bBeginRefused = false;  // the fault: the device refuses a begin
};

class TwoStageFaultTest : public TwoStageTransferTest, public ::testing::WithParamInterface<TwoStageFault> {};

TEST_P(TwoStageFaultTest, EndsAsAFailureWithTheStepCode) {
  // SetUp has already attached both simulations and written the package, so a row can reach either
  // device.
  GetParam().inject(*this);
  Run(HidUpdateThreadQm);
  ExpectStepFailure(GetParam().bBeginRefused, GetParam().code);
  EXPECT_EQ(m_aux->OpenHandles(), 0);
}

// The codes follow the stages: 01 is the state question, 6 to 12 and 14 the auxiliary stage with
// its restart, 0 to 5 and 13 the device's own image with its restart and resume.
const TwoStageFault kTwoStageFaults[] = {
    {"StateUnanswered",
     [](TwoStageTransferTest& t) { t.m_device->InjectFaultOn(HIDCMD_QUERY_STATE, -1, {sim::SimFaultKind::NoReply}); },
     "[01][qm]"},
    {"SwitchRefused",
     [](TwoStageTransferTest& t) { t.m_device->InjectFaultOn(0x0F, -1, {sim::SimFaultKind::WrongStatus, 2}); },
     "[6][qm]"},
    {"NoAuxiliaryInterface", [](TwoStageTransferTest& t) { t.m_aux->SetOpenError(platform::HidOpenError::Failed); },
     "[7][qm]"},
    {"AuxiliaryBeginRefused",
     [](TwoStageTransferTest& t) { t.m_auxTransfer->FailAt(SimTransferStep::kBegin, 0, SimTransferFault::kWrongAck); },
     "[8][qm]", true},
    {"AuxiliaryChunkNotSent",
     [](TwoStageTransferTest& t) {
       // Counted from 0, chunk 2 is the 8-byte one, so two chunks have gone through before the
       // write is refused.
       t.m_auxTransfer->FailAt(SimTransferStep::kData, 2, SimTransferFault::kWriteRefused);
     },
     "[9][1][qm]"},
    {"AuxiliaryUnpluggedMidImage",
     [](TwoStageTransferTest& t) { t.m_auxTransfer->FailAt(SimTransferStep::kData, 1, SimTransferFault::kDisconnect); },
     "[10][1][qm]"},
    {"AuxiliaryEndUnanswered",
     [](TwoStageTransferTest& t) { t.m_auxTransfer->FailAt(SimTransferStep::kEnd, 0, SimTransferFault::kNoAck); },
     "[11][qm]"},
    {"AuxiliaryFinishRefused",
     [](TwoStageTransferTest& t) { t.m_auxTransfer->FailAt(SimTransferStep::kFinish, 0, SimTransferFault::kWrongAck); },
     "[12][qm]"},
    {"AuxiliaryNeverBack", [](TwoStageTransferTest& t) { t.m_auxTransfer->SetRestart(SimRestart::kNever); },
     "[14][qm]"},
    {"BeginUnanswered",
     [](TwoStageTransferTest& t) { t.m_transfer->FailAt(SimTransferStep::kBegin, 0, SimTransferFault::kNoAck); },
     "[0][qm]"},
    {"ChunkNotSent",
     [](TwoStageTransferTest& t) { t.m_transfer->FailAt(SimTransferStep::kData, 2, SimTransferFault::kWriteRefused); },
     "[1][qm]"},
    {"UnpluggedMidImage",
     [](TwoStageTransferTest& t) { t.m_transfer->FailAt(SimTransferStep::kData, 1, SimTransferFault::kDisconnect); },
     "[2][qm]"},
    {"EndRefused",
     [](TwoStageTransferTest& t) { t.m_transfer->FailAt(SimTransferStep::kEnd, 0, SimTransferFault::kWrongAck); },
     "[3][qm]"},
    {"FinishUnanswered",
     [](TwoStageTransferTest& t) { t.m_transfer->FailAt(SimTransferStep::kFinish, 0, SimTransferFault::kNoAck); },
     "[4][qm]"},
    {"NeverBack", [](TwoStageTransferTest& t) { t.m_transfer->SetRestart(SimRestart::kNever); }, "[5][qm]"},
    {"ResumeRefused",
     [](TwoStageTransferTest& t) { t.m_transfer->FailAt(SimTransferStep::kResume, 0, SimTransferFault::kWrongAck); },
     "[13][qm]"},
};

INSTANTIATE_TEST_SUITE_P(Steps, TwoStageFaultTest, ::testing::ValuesIn(kTwoStageFaults),
                         [](const ::testing::TestParamInfo<TwoStageFault>& info) { return info.param.name; });

TEST_F(TwoStageTransferTest, DeviceNotReadyForAnUpdateIsLeftAlone) {
  // Here 1 means not ready, the opposite of the hold group above, where a state of 1 lets the
  // transfer go on.
  m_device->State().stateByte = 1;
  Run(HidUpdateThreadQm);
  ExpectNoStatus("[02][qm]");
  EXPECT_EQ(m_device->Requests().size(), 1u) << "the state question alone";
  EXPECT_EQ(m_aux->OpensTotal(), 0) << "the auxiliary interface is not looked for";
}

}  // namespace
