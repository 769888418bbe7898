// The control-report transfer with its CRC against simulated devices: the
// CRC itself, the worker that sends every package part to the device's own
// interface (skipping the parts the device already holds), and the worker
// that sends an auxiliary image this way and the main parts as plain parts.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "firmware/ControlReportTransfer.h"
#include "firmware/Crc16.h"
#include "firmware/HidAuxPartsTransfer.h"
#include "support/PackageBuilder.h"
#include "support/WorkerTest.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimFirmware.h"
#include "transport/HidReports.h"

namespace {

using sim::SimControlFault;
using sim::SimControlStep;
using testsupport::PackageBuilder;
using testsupport::PackagePartContent;
using testsupport::PatternBytes;

// The CRC functions take unsigned bytes and an int length; this views the string's own storage
// without a copy, so the pointer must not outlive the string or a change to it.
const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// --- CRC-16 -----------------------------------------------------------------

TEST(Crc16Test, PublishedCheckValueAndEdges) {
  const std::string digits = "123456789";
  // The nine digits are the customary check input for CRCs. A different start value, bit order or
  // polynomial would give another result here, while the empty input below gives 0, which is the
  // start value itself.
  EXPECT_EQ(CalcCrc16(Bytes(digits), 9), 0x31C3);
  EXPECT_EQ(CalcCrc16(Bytes(digits), 0), 0);
  EXPECT_EQ(CalcCrc16(Bytes(digits), -1), 0);
  // An empty chunk leaves a running CRC as it was, so a caller may feed chunks of any size, zero
  // included. A negative length is not treated as empty: it discards the running value.
  EXPECT_EQ(UpdateCrc16(0x1234, Bytes(digits), 0), 0x1234);
  EXPECT_EQ(UpdateCrc16(0x1234, Bytes(digits), -5), 0) << "a negative length gives 0 whatever the start";
}

TEST(Crc16Test, ContinuesOverChunksAndAgreesWithABitwiseCrc) {
  const std::string data = PatternBytes(300, 9);
  // The splits cover an empty first chunk (0), one shorter than eight bytes (7), the transfer's
  // own chunk size (58) and a remainder of a single byte (299).
  for (int split : {0, 1, 7, 58, 299}) {
    const std::uint16_t first = CalcCrc16(Bytes(data), split);
    EXPECT_EQ(UpdateCrc16(first, Bytes(data) + split, 300 - split), CalcCrc16(Bytes(data), 300)) << split;
  }
  // Every byte value through every table entry, and every length up to a
  // few steps of eight, against the device's own bit-by-bit computation.
  std::string all;
  // From 128 on, char(i) may be negative where char is signed; Bytes() reads it back as the same
  // unsigned value, so all 256 byte values reach the CRC.
  for (int i = 0; i < 256; ++i) all += char(i);
  // Lengths 0 to 40 come one by one, then in steps of 27: 67, 94 and so on to 229 and 256, so the
  // last round covers the whole string. An odd step keeps varying the remainder modulo eight.
  for (std::size_t n = 0; n <= all.size(); n += n < 40 ? 1 : 27) {
    EXPECT_EQ(CalcCrc16(Bytes(all), int(n)), sim::SimCrc16(all.substr(0, n))) << n;
  }
  EXPECT_EQ(CalcCrc16(Bytes(all), 256), sim::SimCrc16(all));
}

// --- the transfer on the device's own interface ------------------------------

class ControlReportTransferTest : public testsupport::WorkerTest {
 protected:
  static constexpr int kModel = 0x6811;

  // The device has to be on the bus before the simulated transfer is attached to it. The version
  // set here is the device's own; the versions of single parts, which decide what is sent, are set
  // by each test with SetPartVersion.
  void SetUp() override {
    m_device = m_bus.AddHidDevice(kModel);
    m_device->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
    m_transfer = sim::SimControlTransfer::Attach(m_device);
    m_transfer->SetNewVersion({2, 0, 0, 0});
    Prepare(kModel);
  }

  // A part: its number (target field), version-checked (part id 1) or not,
  // with its five version numbers.
  static PackagePartContent Part(std::uint32_t nNumber, std::uint32_t nPartId, std::string data,
                                 std::array<std::uint32_t, 5> version = {}) {
    // The version defaults to five zeros, which suits parts with id 2: they are sent without the
    // device being asked for a version.
    return {nNumber, nPartId, std::move(data), version};
  }

  // Parts go into the package in the order given, and the worker sends them in that order.
  // Expected images and the fault table's occurrence counts rely on it.
  void WriteParts(const std::vector<PackagePartContent>& parts) {
    PackageBuilder b;
    b.Model(kModel);
    for (const auto& p : parts) b.AddPart(p);
    WritePackage(b);
  }

  // Hides the base's Sent, which is why the call is qualified. The 2 is the place of the command
  // byte in these reports, the same byte the session-end test below compares.
  std::vector<std::vector<uint8_t>> Sent(uint8_t command) const { return WorkerTest::Sent(*m_device, command, 2); }

  std::shared_ptr<sim::SimHidDevice> m_device;
  std::shared_ptr<sim::SimControlTransfer> m_transfer;
};

// Part 3 matches the device in all five numbers and is skipped. Part 4 differs in the second
// number and is sent. Part 5 has id 2 and is sent unasked, although it is empty: it still gets its
// begin, CRC, restart and resume.
TEST_F(ControlReportTransferTest, SendsThePartsTheDeviceLacksEachWithItsRestart) {
  const std::string held = PatternBytes(200, 1);
  const std::string newer = PatternBytes(120, 2);  // chunks of 58, 58 and 4
  const std::string always = PatternBytes(0);      // no chunk at all
  WriteParts({Part(3, 1, held, {1, 2, 0, 0, 7}), Part(4, 1, newer, {1, 3, 0, 0, 0}), Part(5, 2, always)});
  m_transfer->SetPartVersion(3, {1, 2, 0, 0, 7});
  m_transfer->SetPartVersion(4, {1, 2, 0, 0, 0});
  // Names the images in sending order, without the skipped part, and has to be set before the
  // worker runs.
  m_transfer->ExpectImages({newer, always});

  Run(HidUpdateThreadAi);

  ExpectHandedOver();
  EXPECT_EQ(m_transfer->Images(), (std::vector<std::string>{newer, always}));
  EXPECT_EQ(m_transfer->Restarts(), 2);
  EXPECT_EQ(m_transfer->Requests(SimControlStep::kResume), 2);
  // Only the version-checked parts are asked for, by their numbers.
  const auto versions = Sent(HIDCMD_GET_VERSION);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0][3], 3);
  EXPECT_EQ(versions[1][3], 4);
  // Chunks: byte 1 = 60, byte 3 = the length, the bytes from byte 4.
  const auto chunks = Sent(HIDCMD_PART_DATA);
  // All three chunks belong to part 4, since an empty part sends none. The last one starts at
  // offset 2 * 58 = 116 and carries the remaining 4 bytes.
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), CHidControlReport::kSize);
  EXPECT_EQ(chunks[0][1], 60);
  EXPECT_EQ((std::array<int, 3>{chunks[0][3], chunks[1][3], chunks[2][3]}), (std::array<int, 3>{58, 58, 4}));
  EXPECT_EQ(std::string(chunks[2].begin() + 4, chunks[2].begin() + 8), newer.substr(116));
  // The image CRCs: byte 4 = 2, then the CRC low byte first; 0 for no bytes.
  const auto crcs = Sent(HIDCMD_AUX_PART_CRC);
  ASSERT_EQ(crcs.size(), 2u);
  const std::uint16_t crc = CalcCrc16(Bytes(newer), int(newer.size()));
  EXPECT_EQ((std::array<int, 4>{crcs[0][3], crcs[0][4], crcs[0][5], crcs[0][6]}),
            (std::array<int, 4>{0, 2, crc & 0xFF, crc >> 8}));
  EXPECT_EQ((std::array<int, 2>{crcs[1][5], crcs[1][6]}), (std::array<int, 2>{0, 0}));
  // The main window's handles closed before the first opening and before
  // each restart; every waiting fixed.
  EXPECT_EQ(m_host.m_nCloses, 3);
  // The total is compared exactly, so one more or longer wait fails the test. The skipped part
  // adds nothing: one opening pause and two restart waits for the two parts sent.
  EXPECT_EQ(m_clock.m_nTotalMs, kAiOpenPauseMs + 2 * kControlRestartWaitMs);
  EXPECT_EQ(m_device->OpenHandles(), 0) << "the worker let go of every interface";
}

// With nothing to send the job still hands over as usual, and its share of the progress must reach
// the full value, or the progress would stop short. Part number 0 is an ordinary number here.
TEST_F(ControlReportTransferTest, ADeviceThatHoldsEveryPartIsNotWrittenNorRestarted) {
  WriteParts({Part(0, 1, PatternBytes(90, 1), {1, 2, 0, 0, 0}), Part(1, 1, PatternBytes(60, 2), {4, 0, 0, 0, 1})});
  m_transfer->SetPartVersion(0, {1, 2, 0, 0, 0});
  m_transfer->SetPartVersion(1, {4, 0, 0, 0, 1});
  Run(HidUpdateThreadAi);
  ExpectHandedOver(false);
  EXPECT_EQ(m_job.m_nTransferShare, kTransferShareFull) << "held parts count as sent";
  EXPECT_TRUE(Sent(HIDCMD_PART_BEGIN).empty());
  EXPECT_EQ(m_transfer->Restarts(), 0);
  EXPECT_EQ(m_device->OpenHandles(), 0);
}

// A part is left out only when all five of its numbers are the device's: a
// device whose version differs in one of them alone (the fifth as much as
// the first, or in the bits above the byte it answers with) is sent it.
struct VersionCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only characters
  // GoogleTest accepts there. The same goes for the names in the fault tables below.
  const char* name;
  std::array<std::uint32_t, 5> part;  // the device answers 1, 2, 3, 4, 5
};

class ControlReportVersionTest : public ControlReportTransferTest,
                                 public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ControlReportVersionTest, APartIsSentUnlessAllFiveNumbersMatch) {
  const std::string data = PatternBytes(70, 1);
  WriteParts({Part(6, 1, data, GetParam().part)});
  m_transfer->SetPartVersion(6, {1, 2, 3, 4, 5});
  m_transfer->ExpectImages({data});
  Run(HidUpdateThreadAi);
  ExpectHandedOver();
  // One question brings all five numbers; the worker does not ask for them one at a time.
  EXPECT_EQ(Sent(HIDCMD_GET_VERSION).size(), 1u);
  EXPECT_EQ(m_transfer->Images(), std::vector<std::string>{data});
  EXPECT_EQ(m_transfer->Restarts(), 1);
}

// Second and Third are lower than the device's numbers and still sent: the rule is "different",
// not "newer", so an older part can be put back. In the last case 0x105 has the low byte 5, equal
// to the device's answer; comparing that byte alone would wrongly skip the part.
const VersionCase kVersionCases[] = {
    {"First", {2, 2, 3, 4, 5}},  {"Second", {1, 1, 3, 4, 5}}, {"Third", {1, 2, 0, 4, 5}},
    {"Fourth", {1, 2, 3, 5, 5}}, {"Fifth", {1, 2, 3, 4, 6}},  {"FifthAboveItsByte", {1, 2, 3, 4, 0x105}},
};

INSTANTIATE_TEST_SUITE_P(Numbers, ControlReportVersionTest, ::testing::ValuesIn(kVersionCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

struct ControlFault {
  const char* name;
  SimControlStep step;
  // Counted from 0 over the whole job, not per part. Part 7's 130 bytes make chunks 0 to 2 (58,
  // 58, 14) and part 9's 70 bytes make chunks 3 and 4 (58, 12), so a wrong CRC at 2 is reported
  // for part 7 and one at 3 for part 9.
  int nOccurrence;
  SimControlFault fault;
  const char* code;  // after "Cannot get status"
};

class ControlReportFaultTest : public ControlReportTransferTest, public ::testing::WithParamInterface<ControlFault> {};

// Firmware part 7 (sent every time) and part 9 (version-checked, the device older).
TEST_P(ControlReportFaultTest, EndsAsAFailureWithTheStepCode) {
  const ControlFault& c = GetParam();
  const std::string first = PatternBytes(130, 1);
  const std::string second = PatternBytes(70, 2);
  WriteParts({Part(7, 2, first), Part(9, 1, second, {3, 0, 0, 0, 0})});
  m_transfer->SetPartVersion(9, {2, 0, 0, 0, 0});
  m_transfer->ExpectImages({first, second});
  m_transfer->FailAt(c.step, c.nOccurrence, c.fault);
  Run(HidUpdateThreadAi);
  // Only a refused begin is expected with the message of its own; a refusal at a later step, such
  // as the image CRC or the resume, takes the general one.
  ExpectStepFailure(c.step == SimControlStep::kBegin && c.fault == SimControlFault::kRefused, c.code);
  EXPECT_EQ(m_device->OpenHandles(), 0) << "the worker's handle is closed on every path";
}

// A code holds the step, the route and the part's number. The version fault names part 9 even as
// occurrence 0, because part 7 is never asked for its version and has already been sent by then.
const ControlFault kControlFaults[] = {
    {"BeginRefused", SimControlStep::kBegin, 0, SimControlFault::kRefused, "[0][ai][7]"},
    {"ChunkUnanswered", SimControlStep::kChunk, 1, SimControlFault::kNoAnswer, "[1][ai][7]"},
    {"ChunkCrcWrong", SimControlStep::kChunk, 2, SimControlFault::kWrongCrc, "[1][ai][7]_Write CRC Check Fail"},
    {"UnpluggedMidImage", SimControlStep::kChunk, 1, SimControlFault::kDisconnect, "[1][ai][7]"},
    {"ImageCrcRefused", SimControlStep::kImageCrc, 0, SimControlFault::kRefused, "[1][ai][7]_Verify All Fail"},
    {"FinishUnanswered", SimControlStep::kFinish, 0, SimControlFault::kNoAnswer, "[4][ai][7]"},
    {"ResumeRefused", SimControlStep::kResume, 0, SimControlFault::kRefused, "[6][ai][7]"},
    {"VersionUnanswered", SimControlStep::kVersion, 0, SimControlFault::kNoAnswer, "[20][ai][9]"},
    {"SecondImageCrcWrong", SimControlStep::kChunk, 3, SimControlFault::kWrongCrc, "[1][ai][9]_Write CRC Check Fail"},
};

INSTANTIATE_TEST_SUITE_P(Steps, ControlReportFaultTest, ::testing::ValuesIn(kControlFaults),
                         [](const ::testing::TestParamInfo<ControlFault>& info) { return info.param.name; });

TEST_F(ControlReportTransferTest, InterfaceMissingOrNeverBack) {
  WriteParts({Part(7, 2, PatternBytes(30, 1))});
  m_transfer->ExpectImages({PatternBytes(30, 1)});
  m_transfer->SetRestart(sim::SimRestart::kNever);
  Run(HidUpdateThreadAi);
  ExpectNoStatus("[5][ai][7]");
  // The pauses lie between the tries, so there is one fewer than there are tries: the worker gives
  // up right after the last one fails.
  EXPECT_EQ(m_clock.m_nTotalMs, kAiOpenPauseMs + kControlRestartWaitMs + (kReopenTries - 1) * kReopenPauseMs);

  // The device's interface cannot be opened at all: nothing is sent.
  m_device->Plug();
  // Drops the first run's requests, so that the emptiness check at the end speaks of the second
  // run alone.
  m_device->ClearRequests();
  m_device->SetOpenError(platform::HidOpenError::PermissionDenied);
  // The first run left the job finished and at a later step; both are put back so that the same
  // job can be run again.
  m_job.m_bFinished = 0;
  m_job.m_nStep = FWSTEP_REQUESTED;
  Run(HidUpdateThreadAi);
  // The code has no part number, as the opening fails before any part is taken up.
  ExpectNoStatus("[13][ai]");
  EXPECT_TRUE(m_device->Requests().empty());
}

TEST_F(ControlReportTransferTest, RestoreWritesNoArchiveAndSpeaksOfRestoring) {
  WriteParts({Part(7, 2, PatternBytes(30, 1))});
  // Page 4 makes the job a restore. That alone changes the opening of the failure text and keeps
  // the worker from writing an archive; the step code stays as in an update.
  m_request.nPage = 4;
  m_transfer->FailAt(SimControlStep::kBegin, 0, SimControlFault::kRefused);
  Run(HidUpdateThreadAi);
  EXPECT_FALSE(std::filesystem::exists(m_request.archivePath));
  ExpectFailure("Failed to restore firmware. The device refused to start receiving the firmware. Switch it off and "
                "on and try again[0][ai][7]",
                "Firmware konnte nicht wiederhergestellt werden. Das Gerät hat den Empfang der Firmware abgelehnt. "
                "Schalten Sie es aus und wieder ein und versuchen Sie es erneut[0][ai][7]");
}

// --- auxiliary image and main parts -----------------------------------------

// The session ends (a logout) as the device is asked which version its
// part runs, before anything of the part has moved: the worker gives up and
// sends nothing of it. As the first chunk goes, the part moves: the transfer
// runs to its end.
class ControlReportSessionEnd : public ControlReportTransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ControlReportSessionEnd, GivesUpOnlyBeforeThePartMoves) {
  const bool bBefore = GetParam();
  const std::string image = PatternBytes(120, 2);
  // The part must have id 1 and a version the device lacks. Otherwise no version would be asked
  // for, or no chunk sent, and the session would not end at the chosen point.
  WriteParts({Part(4, 1, image, {1, 3, 0, 0, 0})});
  m_transfer->SetPartVersion(4, {1, 2, 0, 0, 0});
  m_transfer->ExpectImages({image});
  const std::uint8_t at = bBefore ? HIDCMD_GET_VERSION : HIDCMD_PART_DATA;
  // The length is checked first, as a report too short to hold a command byte must not be read at
  // byte 2.
  EndTheSessionAt(*m_device, [at](const std::vector<uint8_t>& r) { return r.size() > 2 && r[2] == at; });
  Run(HidUpdateThreadAi);
  ExpectTheSessionsEnd(bBefore);
  EXPECT_EQ(Sent(HIDCMD_PART_BEGIN).empty(), bBefore);
  EXPECT_EQ(m_transfer->Images().size(), bBefore ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(When, ControlReportSessionEnd, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("BeforeThePart") : std::string("AtItsFirstChunk");
                         });

class AuxPartsTransferTest : public testsupport::WorkerTest {
 protected:
  static constexpr int kModel = 0x3212;

  // Two devices take part: the model itself, which takes the main parts as plain parts, and a
  // separate auxiliary interface with its own product id, which takes the image through control
  // reports.
  void SetUp() override {
    m_device = m_bus.AddHidDevice(kModel);
    m_transfer = sim::SimFirmwareTransfer::Attach(m_device);
    m_aux = m_bus.AddHidDevice(kAuxInterfaceProductId);
    m_auxTransfer = sim::SimControlTransfer::Attach(m_aux);
    m_main1 = PatternBytes(3000, 1);  // 1019, 1019 and 962
    m_main2 = PatternBytes(500, 2);
    m_auxImage = PatternBytes(100, 3);
    // AddPart takes the target, the part id and the data. Targets 0 and 2 are main parts, target 6
    // is the auxiliary image; tests may add to this builder until they call WritePackage.
    m_builder.Model(kModel).AddPart(0, 0x21, m_main1).AddPart(2, 0x22, m_main2).AddPart(6, 0, m_auxImage);
    Prepare(kModel);
  }

  // Writes the package and tells both simulated devices what to expect from it. It reads
  // m_builder, so changes to the builder must come before the call and special expectations after
  // it.
  void WritePackage() {
    WorkerTest::WritePackage(m_builder);
    m_transfer->ExpectParts(m_builder.PartsFor(0));
    m_auxTransfer->ExpectImages({m_auxImage});
  }

 public:  // the fault table reaches the devices
  std::shared_ptr<sim::SimHidDevice> m_device, m_aux;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer;
  std::shared_ptr<sim::SimControlTransfer> m_auxTransfer;
  std::string m_main1, m_main2, m_auxImage;
  PackageBuilder m_builder;
};

TEST_F(AuxPartsTransferTest, AuxiliaryImageThenTheMainPartsThenTheRestart) {
  m_builder.AddPart(3, 0x24, PatternBytes(10, 4)).AddPart(0, 0x25, PatternBytes(10, 5));  // checked, not sent
  WritePackage();
  m_transfer->ExpectParts({{0x21, m_main1}, {0x22, m_main2}});
  bool bAuxFirst = false;
  // Looked at when the first main part begins: the auxiliary image must already be complete by
  // then, which the final state alone could not show.
  m_transfer->OnFirst(sim::SimTransferStep::kBegin, [&] { bAuxFirst = m_auxTransfer->Images().size() == 1; });

  Run(HidUpdateThreadAi50);

  ExpectHandedOver();
  EXPECT_TRUE(bAuxFirst);
  EXPECT_EQ(m_auxTransfer->Images(), (std::vector<std::string>{m_auxImage}));
  const auto parts = m_transfer->Parts();
  ASSERT_EQ(parts.size(), 2u);
  for (const auto& p : parts) EXPECT_TRUE(p.bAccepted) << int(p.partId);
  EXPECT_EQ(m_transfer->Finishes(), 1) << "record 0 has target 0";
  const auto chunks = Sent(*m_device, HIDCMD_PART_DATA);
  ASSERT_EQ(chunks.size(), 4u);
  // Here the length stands in bytes 2 and 3, high byte first, unlike the single length byte of a
  // control report: 962 arrives as 0x03, 0xC2. Chunk 3 is the whole second part of 500 bytes.
  EXPECT_EQ((chunks[2][2] << 8) | chunks[2][3], 962);
  EXPECT_TRUE(Sent(*m_device, HIDCMD_PART_DATA_LAST).empty());
  EXPECT_EQ(m_clock.m_nTotalMs, kControlRestartWaitMs + kMainPartsRestartWaitMs);
  EXPECT_EQ(m_host.m_nCloses, 0) << "the main window keeps its handles";
  EXPECT_EQ(m_aux->OpenHandles(), 0);
}

TEST_F(AuxPartsTransferTest, WithoutATargetZeroPartNoFinishIsSentButTheDeviceIsAwaited) {
  PackageBuilder b;
  // The main parts both have target 2. The finish command depends on a part with target 0, the
  // wait for the device does not, so the total time equals that of the test above.
  b.Model(kModel).AddPart(2, 1, m_main1).AddPart(2, 2, m_main2).AddPart(6, 0, m_auxImage);
  m_builder = b;
  WritePackage();
  Run(HidUpdateThreadAi50);
  ExpectHandedOver();
  EXPECT_EQ(m_transfer->Parts().size(), 2u);
  EXPECT_TRUE(Sent(*m_device, HIDCMD_FINISH).empty());
  EXPECT_EQ(m_clock.m_nTotalMs, kControlRestartWaitMs + kMainPartsRestartWaitMs);
}

struct AuxPartsFault {
  const char* name;
  std::function<void(AuxPartsTransferTest&)> inject;
  const char* code;
  bool bBeginRefused = false;  // the fault: the device refuses a begin
};

class AuxPartsFaultTest : public AuxPartsTransferTest, public ::testing::WithParamInterface<AuxPartsFault> {};

TEST_P(AuxPartsFaultTest, EndsAsAFailureWithTheStepCode) {
  WritePackage();
  // Comes after WritePackage, which sets the devices' expectations, and before the worker starts.
  GetParam().inject(*this);
  Run(HidUpdateThreadAi50);
  ExpectStepFailure(GetParam().bBeginRefused, GetParam().code);
  EXPECT_EQ(m_aux->OpenHandles(), 0);
}

const AuxPartsFault kAuxPartsFaults[] = {
    {"AuxiliaryCrcWrong",
     [](AuxPartsTransferTest& t) { t.m_auxTransfer->FailAt(SimControlStep::kChunk, 1, SimControlFault::kWrongCrc); },
     "[1][ai][6]_Write CRC Check Fail"},
    {"AuxiliaryNeverBack", [](AuxPartsTransferTest& t) { t.m_auxTransfer->SetRestart(sim::SimRestart::kNever); },
     "[5][ai][6]"},
    {"BeginRefused",
     [](AuxPartsTransferTest& t) {
       // Occurrence 1 is the begin of the second main part, so a refusal is reported as such also
       // after a first part has gone in.
       t.m_transfer->FailAt(sim::SimTransferStep::kBegin, 1, sim::SimTransferFault::kWrongAck);
     },
     "[0][50]", true},
    {"ChunkUnanswered",
     [](AuxPartsTransferTest& t) {
       // Chunk 2 is the last of the first main part, the one of 962 bytes; the unplugging below
       // hits chunk 1, in the middle of that part. Codes of the main parts end in [50] and name no
       // part.
       t.m_transfer->FailAt(sim::SimTransferStep::kData, 2, sim::SimTransferFault::kNoAck);
     },
     "[2][50]"},
    {"UnpluggedMidPart",
     [](AuxPartsTransferTest& t) {
       t.m_transfer->FailAt(sim::SimTransferStep::kData, 1, sim::SimTransferFault::kDisconnect);
     },
     "[2][50]"},
    {"FinishRefused",
     [](AuxPartsTransferTest& t) {
       t.m_transfer->FailAt(sim::SimTransferStep::kFinish, 0, sim::SimTransferFault::kWrongAck);
     },
     "[4][50]"},
    {"NeverBack", [](AuxPartsTransferTest& t) { t.m_transfer->SetRestart(sim::SimRestart::kNever); }, "[5][50]"},
};

INSTANTIATE_TEST_SUITE_P(Steps, AuxPartsFaultTest, ::testing::ValuesIn(kAuxPartsFaults),
                         [](const ::testing::TestParamInfo<AuxPartsFault>& info) { return info.param.name; });

TEST_F(AuxPartsTransferTest, MissingAuxiliaryInterfaceWritesNothingAnywhere) {
  WritePackage();
  // The auxiliary interface is looked for before the main device is written, so its absence leaves
  // both untouched. The time spent is the pauses between the tries, with no restart wait.
  m_aux->Unplug();
  Run(HidUpdateThreadAi50);
  ExpectNoStatus("[7][50]");
  EXPECT_TRUE(m_device->Requests().empty());
  EXPECT_TRUE(m_aux->Requests().empty());
  EXPECT_EQ(m_clock.m_nTotalMs, (kReopenTries - 1) * kReopenPauseMs);
}

TEST_F(AuxPartsTransferTest, APackageOfTwoPartsIsRefused) {
  PackageBuilder b;
  b.Model(kModel).AddPart(0, 1, m_main1).AddPart(0, 2, m_main2);
  // The base's WritePackage is called directly because the fixture's own would write m_builder,
  // with its three parts, instead of this package.
  WorkerTest::WritePackage(b);
  Run(HidUpdateThreadAi50);
  // Refused on reading the package, before either device gets a request.
  ExpectCorrupted();
  EXPECT_TRUE(m_device->Requests().empty());
  EXPECT_TRUE(m_aux->Requests().empty());
}

}  // namespace
