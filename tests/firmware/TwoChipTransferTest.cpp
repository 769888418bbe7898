// The two-chip updater against two simulated Bluetooth interfaces and the
// real flash loader, which writes the microcontroller through an emulator of
// its serial bootloader on a pseudo-terminal; the converter is found in a
// small sysfs tree. Also the loader's output as it comes, and a loader that
// is stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/FlashLoader.h"
#include "firmware/TwoChipTransfer.h"
#include "platform/ProcessRunner.h"
#include "platform/SerialPorts.h"
#include "support/FakeSysfs.h"
#include "support/PackageBuilder.h"
#include "support/ScriptedProcessRunner.h"
#include "support/WorkerTest.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimStmBootloader.h"
#include "support/sim/SimTwoChipHeadset.h"
#include "transport/HidReports.h"
#include "transport/RecognitionTexts.h"

namespace {

namespace fs = std::filesystem;
using testsupport::IntelHexFile;
using testsupport::PackageBuilder;
using testsupport::PatternBytes;

// Leads the requests counted by the late-chip test and refused by RefuseHello; the session-end
// test looks for the same value in the second byte of a request.
constexpr uint8_t kCmdHello = 0x30;

// --- the loader's output --------------------------------------------------------

TEST(FlashLoaderTest, ArgumentsAreOneEachWithThePortLast) {
  FlashLoaderSettings settings;
  // Untouched settings give 115200 and 8e1. The order matters beyond this test: the hex file is
  // element 6 and the port the last element, and the scripted-loader test picks them out of the
  // recorded run by those positions.
  EXPECT_EQ(FlashLoaderArguments(settings, "/tmp/odm-flash-x/__orel_can_fw__.hex", "/dev/ttyUSB3"),
            (std::vector<std::string>{"stm32flash", "-b", "115200", "-m", "8e1", "-w",
                                      "/tmp/odm-flash-x/__orel_can_fw__.hex", "-v", "/dev/ttyUSB3"}));
}

TEST(FlashLoaderTest, ProgressIsReadFromChunksAsTheyCome) {
  // One object takes all the chunks in turn, so each expectation also depends on what was fed
  // before it.
  CFlashLoaderProgress progress;
  progress.Feed("stm32flash 0.7\n\nInterface serial_posix: 115200 8E1\nWrite to memory\nErasing memory\n");
  EXPECT_EQ(progress.Hundredths(), -1);
  // The report breaks off inside its number, so the value must stay at -1 until the next chunk
  // completes "1." and "28%)" to 1.28 percent, which is 128 hundredths.
  progress.Feed("\rWrote and verified address 0x08000100 (1.");
  EXPECT_EQ(progress.Hundredths(), -1) << "half a report";
  progress.Feed("28%) ");
  EXPECT_EQ(progress.Hundredths(), 128);
  // Two reports in one chunk: the later one stands. Its "3%" has no decimals and still has to
  // become 300, not 3.
  progress.Feed("\rWrote address 0x08000200 (2.5%) \rWrote and verified address 0x08000300 (3%)");
  EXPECT_EQ(progress.Hundredths(), 300);
  // Each of these has to leave the 300 in place: a value above 100 percent, a percentage that is
  // no number, a line without an address, and an error line that has an address but no percentage.
  for (const char* junk : {"\rWrote and verified address 0x08000400 (101.00%)\r", "\rWrote address 0x0800 (x%)\r",
                           "\rWrote something (50.00%)\r", "\rFailed to write memory at address 0x08000400\r"}) {
    progress.Feed(junk);
    EXPECT_EQ(progress.Hundredths(), 300) << junk;
  }
  progress.Feed("\rWrote and verified address 0x08000bb8 (100.00%) Done.\n");
  EXPECT_EQ(progress.Hundredths(), 10000);
}

// --- the worker -------------------------------------------------------------

// The process is gone, or only its exit status is left for its parent.
bool ProcessGone(pid_t pid) {
  // A stat file that cannot be read counts as gone: /proc drops the entry once the parent has
  // collected the exit status.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return true;
  // The process name stands in parentheses and may itself hold spaces or a closing parenthesis, so
  // the last one is searched for. The state letter follows after one space: in "123 (sh) Z 1" the
  // parenthesis is at 7 and the Z at 9.
  const std::size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && (line[name + 2] == 'Z' || line[name + 2] == 'X');
}

// The process ignores SIGTERM.
bool IgnoresTerm(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    // SigIgn is a hexadecimal mask with signal n in bit n-1. SIGTERM is 15 on Linux, so a process
    // ignoring it alone shows 0x4000, and shifting that right by 14 leaves 1.
    if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  }
  // Reached also when the status file cannot be opened, so a process that has already ended counts
  // as not ignoring the signal.
  return false;
}

// Members are public: the fault tables reach the devices and the sysfs tree.
class TwoChipTest : public testsupport::WorkerTest {
 public:
  static constexpr int kModel = 0x5345;

  // TMPDIR is pointed at an empty folder of this test before any worker runs, so that
  // ExpectNoFilesLeft can judge the run by that folder alone. The old value is kept because the
  // environment belongs to the whole test process.
  void SetUp() override {
    m_tmp = m_data.Path() / "tmp";
    fs::create_directories(m_tmp);
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr) m_oldTmp = tmp;
    ::setenv("TMPDIR", m_tmp.c_str(), 1);
    // The number and the bytes must match part 0 in WriteParts, since the simulated chips judge
    // what they receive against them.
    m_headset.ExpectBluetooth(0x21, m_bluetooth);
    Prepare(kModel);
    m_request.flashLoader.serialMode = "8n1";  // a pseudo-terminal has no parity
    // 3000 bytes are 0xBB8, so from 0x08000000 the image ends at 0x08000bb8, the address the first
    // worker test looks for in the loader's last report.
    m_microcontroller = PatternBytes(3000, 5);
  }

  // An empty saved value stands for a variable that was not set, so it is removed again rather
  // than set to an empty string.
  void TearDown() override {
    if (m_oldTmp.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
    }
  }

  // Part 0 goes in as plain bytes and part 1 as Intel HEX text that carries its own load address.
  // Tests therefore compare the flash with m_microcontroller, but the file handed to the loader
  // with the HEX text.
  void WriteParts() {
    PackageBuilder b;
    b.Model(kModel).AddPart(0, 0x21, m_bluetooth).AddPart(1, 0x31, IntelHexFile(m_microcontroller, 0x08000000));
    WritePackage(b);
  }

  // The temporary folder of the run is gone with everything in it.
  void ExpectNoFilesLeft() { EXPECT_TRUE(fs::is_empty(m_tmp)) << "temporary files left behind"; }

  // What a successful run looks like from outside: the worker does not mark the job finished but
  // leaves it in the transfer step, without an error, after handing over to the host for one wait.
  // A test that expected m_bFinished here would be wrong.
  void ExpectAwaitingTheDevice() {
    EXPECT_EQ(m_job.m_bFinished, 0) << m_job.GetStatus(LANG_ENGLISH);
    EXPECT_EQ(m_job.m_nError, 0);
    EXPECT_EQ(m_host.m_nWaits, 1);
    EXPECT_EQ(m_job.m_nStep, FWSTEP_TRANSFERRING) << "the monitor goes on estimating";
    EXPECT_EQ(m_job.GetStatus(LANG_ENGLISH), kRestartingStatus);
  }

  // Swaps the process layer alone; serial ports, files and the Bluetooth interfaces stay simulated
  // as before. It has to be called before the worker starts.
  void UseScriptedLoader() { platform::Current().process = &m_scripted; }

  fs::path m_tmp;
  std::string m_oldTmp;
  // Must stay above the references below, which are bound to its fields. As they refer to the
  // shared pointers themselves, a device put in place later by the headset is seen through them
  // too.
  sim::SimTwoChipHeadset m_headset{m_bus, m_data.Path() / "sysfs"};
  sim::SimStmBootloader& m_mcu = m_headset.mcu;
  testsupport::FakeSysfs& m_sysfs = m_headset.sysfs;
  std::shared_ptr<sim::SimHidDevice>& m_first = m_headset.first;
  std::shared_ptr<sim::SimHidDevice>& m_second = m_headset.second;
  std::shared_ptr<sim::SimFirmwareTransfer>& m_firstTransfer = m_headset.firstTransfer;
  std::shared_ptr<sim::SimFirmwareTransfer>& m_secondTransfer = m_headset.secondTransfer;
  testsupport::ScriptedProcessRunner m_scripted;
  // Declared after m_headset and m_scripted: it is built from a finished headset, and as members
  // are destroyed in reverse order, it goes before the two objects its layers point to.
  platform::ScopedLayers m_loaderLayers{m_headset.WithLoader(m_bus.Layers())};
  std::string m_bluetooth = PatternBytes(2500, 4);
  std::string m_microcontroller;
};

TEST_F(TwoChipTest, MicrocontrollerThroughTheLoaderThenBothBluetoothChips) {
  // The unit's own converter appears as ttyUSB1, the port the scripted-loader test expects as the
  // last argument. The decoy added next takes ttyUSB0.
  m_headset.AddOwnConverter();
  // Another converter on the PC, which a search of all of them finds first.
  m_sysfs.AddUsbDevice("1-1", platform::kSerialConverterVendorId, 0x6001);
  m_sysfs.AddTerminal("1-1", "ttyUSB0");
  WriteParts();

  Run(TwoChipUpdateThread);

  ExpectAwaitingTheDevice();
  // The flash is compared with the binary image, which covers the whole path: HEX text in the
  // package, the file written for the loader, and the writes over the serial line.
  EXPECT_EQ(m_mcu.FlashBytes(sim::kSimStmFlashStart, m_microcontroller.size()), m_microcontroller);
  EXPECT_FALSE(m_mcu.InBootloaderMode()) << "the microcontroller runs its new firmware";
  EXPECT_TRUE(m_mcu.Refusals().empty());
  // A single entry: the request went to interface 1, once, and the other interface was not asked
  // as a fallback.
  EXPECT_EQ(m_headset.bootloaderAskedOf, (std::vector<int>{1}));
  for (const auto& transfer : {m_firstTransfer, m_secondTransfer}) {
    ASSERT_EQ(transfer->Parts().size(), 1u);
    EXPECT_TRUE(transfer->Parts()[0].bAccepted);
    EXPECT_EQ(transfer->Finishes(), 1);
    EXPECT_TRUE(transfer->Restarted());
  }
  EXPECT_EQ(m_job.m_nProgress, kTwoChipDoneProgress);
  // The downloading flag stays set after the loader has ended; it is the progress that goes back
  // to -1, its value for no report.
  EXPECT_EQ(m_job.m_bToolDownloading, 1);
  EXPECT_EQ(m_job.m_nToolProgress, -1);
  const std::string log = m_host.ToolLog();
  // The marker stands at the very start because it records that the loader was started, not that
  // it succeeded: a loader whose end is unknown leaves the same marker in a failed update.
  EXPECT_EQ(log.rfind("[SUCCESS]\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("Wrote and verified address 0x08000bb8 (100.00%)"), std::string::npos) << log;
  // The clock is simulated and adds up the pauses asked of it, so changing or adding a fixed pause
  // in the worker changes this sum.
  EXPECT_EQ(m_clock.m_nTotalMs, 22000) << "the fixed pauses of a run";
  // Handles left open on either interface would keep the sum above 0.
  EXPECT_EQ(m_first->OpenHandles() + m_second->OpenHandles(), 0);
  ExpectNoFilesLeft();
}

// The session ends (a logout) as the chips are greeted, before anything of
// the firmware has moved: the worker gives up, the microcontroller left in
// its application. Asked into its bootloader, the microcontroller waits for
// its firmware: the update runs to its end.
class TwoChipSessionEnd : public TwoChipTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoChipSessionEnd, GivesUpOnlyBeforeTheMicrocontrollerIsAskedIntoItsBootloader) {
  const bool bBefore = GetParam();
  m_headset.AddOwnConverter();
  WriteParts();
  // The second byte of a request is its command. The two values lie on either side of the point of
  // no return: at 0x30 the microcontroller still runs its application, at 0x33 it is being told to
  // leave it.
  const std::uint8_t at = bBefore ? 0x30 : 0x33;  // the greeting, the bootloader request
  // Both chips get the trigger, so the test does not depend on which of them is greeted first or
  // controls the microcontroller.
  for (const auto& chip : {m_first, m_second}) {
    EndTheSessionAt(*chip, [at](const std::vector<uint8_t>& r) { return r.size() > 1 && r[1] == at; });
  }
  Run(TwoChipUpdateThread);
  // The optional is empty if the worker never came to the decision; that has to end the test
  // before the value is read below.
  ASSERT_TRUE(m_gaveUp.has_value());
  EXPECT_EQ(*m_gaveUp, bBefore);
  if (bBefore) {
    EXPECT_EQ(m_job.m_bFinished, 0) << "left to the page";
    EXPECT_TRUE(m_headset.bootloaderAskedOf.empty());
    EXPECT_FALSE(m_mcu.InBootloaderMode());
    // Together with the empty request list above, this shows that giving up left the
    // microcontroller untouched, so no recovery is needed afterwards.
    EXPECT_EQ(m_mcu.Writes(), 0);
  } else {
    ExpectAwaitingTheDevice();
    EXPECT_EQ(m_mcu.FlashBytes(sim::kSimStmFlashStart, m_microcontroller.size()), m_microcontroller);
  }
  ExpectNoFilesLeft();
}

INSTANTIATE_TEST_SUITE_P(When, TwoChipSessionEnd, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? std::string("AtTheGreeting") : std::string("AtTheBootloaderRequest");
});

TEST_F(TwoChipTest, ABootloaderThatStopsAnsweringFailsTheUpdateBeforeTheBluetoothChips) {
  m_headset.AddOwnConverter();
  // Three blocks are taken and then the emulator falls silent, so the loader itself runs into the
  // failure and the worker learns of it from the loader's exit.
  m_mcu.StopAnsweringAfterWrites(3);
  WriteParts();
  Run(TwoChipUpdateThread);
  ExpectNoStatus("[25]");
  // Exactly three: the worker does not start the loader a second time after the failure.
  EXPECT_EQ(m_mcu.Writes(), 3);
  EXPECT_NE(m_host.ToolLog().find("Failed"), std::string::npos) << m_host.ToolLog();
  EXPECT_TRUE(m_firstTransfer->Parts().empty());
  EXPECT_TRUE(m_secondTransfer->Parts().empty());
  ExpectNoFilesLeft();
}

TEST_F(TwoChipTest, NoSerialPortOrAConverterOfAnotherDeviceRunsNoLoader) {
  struct Case {
    const char* name;
    std::function<void(TwoChipTest&)> arrange;
    const char* code;
  };
  // The cases run in this order on one fixture and build on each other: the second adds its
  // converter to the tree the first has left.
  const Case cases[] = {
      {"only another device's converter",
       [](TwoChipTest& t) {
         t.m_sysfs.AddUsbDevice("1-1", platform::kSerialConverterVendorId, 0x6001);
         // The other device's terminal leads to this unit's emulator, so a worker that wrongly
         // chose it would be caught: its commands would be recorded there.
         t.m_sysfs.AddTerminal("1-1", "ttyUSB0", t.m_mcu.PortPath());
       },
       "[24]"},
      // (the other device's converter stays)
      {"the port's node is missing", [](TwoChipTest& t) { t.m_headset.AddOwnConverter(false); }, "[23]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    WriteParts();
    Run(TwoChipUpdateThread);
    ExpectNoStatus(c.code);
    EXPECT_TRUE(m_mcu.Commands().empty()) << "nothing reached the microcontroller";
    // 0xFF is what erased flash reads, so these bytes are as the emulator started with.
    EXPECT_EQ(m_mcu.FlashBytes(sim::kSimStmFlashStart, 4), std::string(4, '\xFF'));
    EXPECT_TRUE(m_firstTransfer->Parts().empty());
    ExpectNoFilesLeft();
  }
}

TEST_F(TwoChipTest, ALoaderThatIsNotInstalledFails) {
  m_headset.AddOwnConverter();
  m_request.flashLoader.program = (m_data.Path() / "no-such-loader").string();
  WriteParts();
  Run(TwoChipUpdateThread);
  ExpectNoStatus("[25]");
  // The same step code as for a loader that ran and failed; the log tells the two apart, with
  // [FAIL] alone when the program could not be started.
  EXPECT_EQ(m_host.ToolLog(), "[FAIL]\r\n");
  ExpectNoFilesLeft();
}

TEST_F(TwoChipTest, ThePackageIsCheckedWithItsStepCodesBeforeAnyFileIsWritten) {
  PackageBuilder b;
  b.Model(kModel).AddPart(0, 0x21, m_bluetooth).AddPart(1, 0x31, IntelHexFile(m_microcontroller, 0x08000000));
  testsupport::PackageImage image = b.Build();
  // The byte in the second part is flipped after the image was built, so the rest of the package
  // still describes the undamaged data.
  image.FlipDataByte(1, 7);
  testsupport::WriteFile(m_request.packagePath, image.bytes);
  Run(TwoChipUpdateThread);
  ExpectFailure("Failed to update firmware. Firmware corrupted[8]",
                "Firmware konnte nicht aktualisiert werden. Firmware beschädigt[8]");
  // No request at all, not even a greeting: the package is judged before the chips are spoken to.
  EXPECT_TRUE(m_first->Requests().empty());
  ExpectNoFilesLeft();

  // One part only: too few records.
  m_job.m_bFinished = 0;
  PackageBuilder one;
  one.Model(kModel).AddPart(0, 0x21, m_bluetooth);
  WritePackage(one);
  Run(TwoChipUpdateThread);
  EXPECT_EQ(m_job.GetStatus(LANG_ENGLISH), "Failed to update firmware. Firmware corrupted[7]");
}

// Which interface controls the microcontroller: the one whose answer to
// 0x32 is not 0, the second when both say so, and the one of the update
// before when neither does.
TEST_F(TwoChipTest, TheControlInterfaceFollowsItsAnswerAndIsKeptWhenNoneAnswers) {
  WriteParts();
  // The refusal comes after the interface has been chosen, so each run is cut short with [21]
  // while its choice is still recorded.
  m_headset.bRefuseBootloader = true;  // each run ends at the request
  struct Step {
    int nController;  // -1: neither answers, 2: both
    int nAsked;
  };
  // The order is the test. The two steps with -1 expect different interfaces, 1 after a run with 1
  // and 0 after a run with 0, so a fixed default could not satisfy both. The last step starts from
  // 0 and must move to 1 when both claim control.
  for (const Step& s : {Step{1, 1}, Step{-1, 1}, Step{0, 0}, Step{-1, 0}, Step{2, 1}}) {
    m_headset.nController = s.nController;
    // Emptied for each run, so the comparison below also proves that one run asks one interface
    // once.
    m_headset.bootloaderAskedOf.clear();
    m_job.m_bFinished = 0;
    Run(TwoChipUpdateThread);
    ExpectNoStatus("[21]");
    EXPECT_EQ(m_headset.bootloaderAskedOf, (std::vector<int>{s.nAsked})) << s.nController;
  }
}

TEST_F(TwoChipTest, MissingInterfacesAreWaitedForThenFail) {
  m_bus.Hid().Remove(m_second);
  WriteParts();
  Run(TwoChipUpdateThread);
  ExpectNoStatus("[16]");
  // The pauses lie between the tries, so n tries take n-1 of them; nothing is waited after the
  // last one.
  EXPECT_EQ(m_clock.m_nTotalMs, (kTwoChipOpenTries - 1) * kReopenPauseMs);
  ExpectNoFilesLeft();
}

// The second chip comes back some looks after the first: at the first
// opening, and after the restart. The unit is taken only with both of its
// chips: each gets its greeting, and the update goes on to the device wait.
class TwoChipLateSecond : public TwoChipTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoChipLateSecond, IsWaitedFor) {
  const bool bAfterTheRestart = GetParam();
  m_headset.AddOwnConverter();
  WriteParts();
  // Shared with the handler, which holds its own copy of the pointer, so the count stays valid
  // however long the device keeps the handler.
  auto hellos = std::make_shared<int>(0);
  m_second->SetHandler(kCmdHello, [hellos](sim::SimHidDevice&, const std::vector<uint8_t>&) {
    ++*hellos;
    return sim::SimAnswer::Status(0);
  });
  int nLooksAway = -1;  // the waits since the second chip left; -1 while it is there
  if (bAfterTheRestart) {
    // The simulated chip would otherwise return from its restart by itself; now it stays away
    // until the clock hook below calls ComeBack.
    m_secondTransfer->SetRestart(sim::SimRestart::kNever);
  } else {
    m_second->Unplug();
    nLooksAway = 0;
  }
  bool bBack = false;
  // Called as simulated time passes, which makes the worker's own waits drive the plugging. The
  // count starts at 0 and goes up in the same call, so the first two waits leave the chip away and
  // the third brings it back.
  m_clock.m_onTime = [&](long long) {
    if (bBack) return;
    // After a finish the chip may still be present for a while. Counting starts once it has really
    // left, so the waits earlier in the update do not use up the three.
    if (nLooksAway < 0 && m_secondTransfer->Finishes() > 0 && !m_second->IsPresent()) nLooksAway = 0;
    if (nLooksAway < 0 || ++nLooksAway < 3) return;
    bBack = true;
    if (bAfterTheRestart) {
      m_secondTransfer->ComeBack();
    } else {
      m_second->Plug();
    }
  };
  Run(TwoChipUpdateThread);
  // The hook refers to local variables of this test and must not outlive them.
  m_clock.m_onTime = nullptr;
  EXPECT_TRUE(bBack);
  ExpectAwaitingTheDevice();
  EXPECT_EQ(*hellos, 3) << "before the loader, after it, and after the restart";
  for (const auto& transfer : {m_firstTransfer, m_secondTransfer}) {
    ASSERT_EQ(transfer->Parts().size(), 1u);
    EXPECT_TRUE(transfer->Parts()[0].bAccepted);
  }
}

INSTANTIATE_TEST_SUITE_P(When, TwoChipLateSecond, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "AfterTheRestart" : "AtTheFirstOpening";
});

// Another two-chip unit's interfaces beside the unit's cannot be told from
// them: the worker opens none, sends nothing to either unit, and says why.
TEST_F(TwoChipTest, AnotherTwoChipUnitIsNeverOpenedInItsPlace) {
  m_headset.AddOwnConverter();
  // The other unit's interfaces are plugged in beside the unit's own, so the bus shows two
  // candidates for each chip.
  auto otherFirst = m_bus.AddHidDevice(0x5345);
  auto otherSecond = m_bus.AddHidDevice(0x5346);
  WriteParts();
  Run(TwoChipUpdateThread);
  // The step code is the one for interfaces that never appear; the added sentence is what tells
  // the user that too many are there instead.
  EXPECT_EQ(m_job.GetStatus(LANG_ENGLISH), "Failed to update firmware. " + GetStrUnitNotTold(LANG_ENGLISH) + "[16]");
  EXPECT_EQ(otherFirst->OpensTotal(), 0);
  EXPECT_EQ(otherSecond->OpensTotal(), 0);
  EXPECT_TRUE(m_firstTransfer->Parts().empty());
  EXPECT_TRUE(m_secondTransfer->Parts().empty());
  EXPECT_EQ(m_mcu.Writes(), 0) << "the microcontroller is not written";
  ExpectNoFilesLeft();
}

// The loader's progress reaches the job while it runs; a loader stopped
// (the monitor gave the job up) ends the worker without a word.
TEST_F(TwoChipTest, TheLoadersProgressIsFollowedAndAStoppedLoaderEndsTheWorkerQuietly) {
  m_headset.AddOwnConverter();
  UseScriptedLoader();
  // The first report is cut inside "25.00%", so the reader has to join two chunks. The last
  // complete one, 50.00 percent, is what the job must show as 5000. After these chunks the
  // scripted loader stays running until it is stopped.
  m_scripted.SetScript({true,
                        {"Write to memory\nErasing memory\n", "\rWrote and verified address 0x08000100 (25.",
                         "00%) \rWrote and verified address 0x08000200 (50.00%)"},
                        0,
                        true});
  WriteParts();
  // The worker needs its own thread because it blocks in the loader call until this test cancels
  // it.
  m_thread.Start([this](CUpdateWorkerThread& thread) {
    CUpdateWorker worker(m_request, m_job, m_page, m_waitingForOk, m_host, thread);
    TwoChipUpdateThread(worker);
  });
  // Once the script is waiting its output has been handed over, so the progress can be checked
  // without a race.
  ASSERT_TRUE(testsupport::WaitFor([&] { return m_scripted.IsWaiting(); }));
  EXPECT_EQ(m_job.m_nToolProgress, 5000);
  EXPECT_EQ(m_job.m_bToolDownloading, 1);
  EXPECT_FALSE(fs::is_empty(m_tmp)) << "the hex file is there while the loader runs";
  const auto runs = m_scripted.Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].back(), (m_sysfs.Dev() / "ttyUSB1").string());
  // Element 6 of the arguments is the hex file. It has to be read before the cancel, as the worker
  // removes it on its way out.
  EXPECT_EQ(testsupport::ReadFile(runs[0][6]), IntelHexFile(m_microcontroller, 0x08000000));

  m_thread.Cancel();
  ASSERT_TRUE(testsupport::WaitFor([&] { return !m_thread.IsRunning(); }));
  EXPECT_TRUE(m_scripted.WasStopped());
  EXPECT_EQ(m_job.m_bFinished, 0) << "the job was ended by whoever stopped it";
  EXPECT_EQ(m_job.GetStatus(LANG_ENGLISH), "On updating firmware.");
  // The 5000 seen above is withdrawn, so no stale loader progress is left in the job.
  EXPECT_EQ(m_job.m_nToolProgress, -1);
  EXPECT_EQ(m_host.m_nWaits, 0);
  EXPECT_TRUE(m_firstTransfer->Parts().empty());
  ExpectNoFilesLeft();
}

// Both parts are read back from the run's folder before they are used: a
// medium that gives back other bytes, a read that breaks off or a file that
// has grown stops the update before the flash loader starts, with nothing
// sent to the chips.
TEST_F(TwoChipTest, APartThatDoesNotReadBackAsWrittenStopsTheUpdateBeforeTheLoader) {
  m_headset.AddOwnConverter();
  UseScriptedLoader();
  WriteParts();
  struct Case {
    const char* file;
    sim::SimReadFault fault;
    std::string code;
  };
  // The code tells how the reading back went wrong: [12] for a read that fails, [13] for other
  // bytes, [14] for a file longer than what was written. The Bluetooth file is checked before the
  // loader too, although it is needed only after it.
  const Case cases[] = {
      {"__orel_bluetooth_fw__.dfu", sim::SimReadFault::kBytesDiffer, "[13]"},
      {"__orel_can_fw__.hex", sim::SimReadFault::kBytesDiffer, "[13]"},
      {"__orel_can_fw__.hex", sim::SimReadFault::kReadFails, "[12]"},
      {"__orel_can_fw__.hex", sim::SimReadFault::kGrowsAfterRead, "[14]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.code);
    m_job.m_bFinished = 0;
    // The fault is tied to a file name and set anew for each run; the other file of that run reads
    // back normally.
    m_bus.Files().FaultNext(c.file, c.fault);
    Run(TwoChipUpdateThread);
    ExpectFailure("Failed to update firmware. Firmware corrupted" + c.code,
                  "Firmware konnte nicht aktualisiert werden. Firmware beschädigt" + c.code);
    EXPECT_TRUE(m_scripted.Runs().empty()) << "the loader never started";
    EXPECT_TRUE(m_first->Requests().empty());
    EXPECT_TRUE(m_second->Requests().empty());
    ExpectNoFilesLeft();
  }
}

// A loader that ignores the request to stop, and has started a helper that
// ignores it too: once the grace time has passed both are killed, and the
// worker ends quietly with the run's files removed.
TEST_F(TwoChipTest, AStoppedLoaderThatIgnoresTheRequestIsKilledWithItsHelper) {
  m_headset.AddOwnConverter();
  const fs::path loader = m_data.File("stubborn-loader");
  const fs::path pids = m_data.File("stubborn-loader.pids");
  // An ignored signal stays ignored in child processes, so the trap also covers the sleep. The two
  // process numbers are written to another name and then renamed, so the test, which waits for the
  // final name, cannot read a half-written file. The wait keeps the shell alive as long as its
  // helper.
  testsupport::WriteFile(loader,
                         "#!/bin/sh\n"
                         "trap '' TERM\n"
                         "sleep 30 &\n"
                         "echo \"$$ $!\" > \"$0.pids.tmp\" && mv \"$0.pids.tmp\" \"$0.pids\"\n"
                         "wait\n");
  // Without the execute permission the loader would fail to start, and the test would wait in vain
  // for the file with the process numbers.
  fs::permissions(loader, fs::perms::owner_all);
  m_request.flashLoader.program = loader.string();
  WriteParts();
  m_thread.Start([this](CUpdateWorkerThread& thread) {
    CUpdateWorker worker(m_request, m_job, m_page, m_waitingForOk, m_host, thread);
    TwoChipUpdateThread(worker);
  });
  ASSERT_TRUE(testsupport::WaitFor([&] { return fs::exists(pids); }));
  pid_t nLoader = 0, nHelper = 0;
  std::istringstream(testsupport::ReadFile(pids)) >> nLoader >> nHelper;
  ASSERT_GT(nLoader, 0);
  ASSERT_GT(nHelper, 0);
  // Checks the setup: if either process obeyed SIGTERM, the test would pass without the kill ever
  // being needed.
  EXPECT_TRUE(IgnoresTerm(nLoader));
  EXPECT_TRUE(IgnoresTerm(nHelper));

  // Real time, not the simulated clock, since real processes are being stopped. It is taken before
  // the cancel, so the measured span cannot come out shorter than the grace time.
  const auto start = std::chrono::steady_clock::now();
  m_thread.Cancel();
  ASSERT_TRUE(testsupport::WaitFor([&] { return !m_thread.IsRunning(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(platform::kProcessStopGraceMs))
      << "killed only after the grace time";
  // Polled, because a killed process may take a moment to disappear after the worker has ended.
  // ProcessGone also accepts a process that has ended but was not yet collected.
  EXPECT_TRUE(testsupport::WaitFor([&] { return ProcessGone(nLoader) && ProcessGone(nHelper); }))
      << "loader " << (ProcessGone(nLoader) ? "gone" : "left") << ", helper " << (ProcessGone(nHelper) ? "gone" : "left");
  // Cleans up after a failed expectation; otherwise the helper would sleep on for up to 30 seconds
  // after the test.
  if (!ProcessGone(nHelper)) ::kill(nHelper, SIGKILL);

  EXPECT_EQ(m_job.m_bFinished, 0) << "the job was ended by whoever stopped it";
  EXPECT_EQ(m_job.GetStatus(LANG_ENGLISH), "On updating firmware.");
  EXPECT_EQ(m_host.m_nWaits, 0);
  EXPECT_TRUE(m_firstTransfer->Parts().empty());
  ExpectNoFilesLeft();
}

// A loader whose end this program could not see (the process that started
// it and keeps its end went before it could tell: here the loader kills it)
// did not finish as far as anyone can tell: the update fails, though the
// loader ended with status 0.
TEST_F(TwoChipTest, ALoaderWhoseEndIsNotToldFailsTheUpdate) {
  m_headset.AddOwnConverter();
  const fs::path loader = m_data.File("untold-loader");
  // $PPID is the process that started the script. With it killed, the status 0 of the next line
  // has nobody left to report it.
  testsupport::WriteFile(loader, "#!/bin/sh\nkill -KILL $PPID\nexit 0\n");
  fs::permissions(loader, fs::perms::owner_all);
  m_request.flashLoader.program = loader.string();
  WriteParts();
  Run(TwoChipUpdateThread);
  ExpectNoStatus("[25]");
  EXPECT_EQ(m_host.ToolLog(), "[SUCCESS]\r\n") << "it started";
  EXPECT_TRUE(m_mcu.Commands().empty());
  EXPECT_TRUE(m_firstTransfer->Parts().empty());
  ExpectNoFilesLeft();
}

// Faults after the loader; each run writes the microcontroller afresh.
struct TwoChipFault {
  const char* name;
  std::function<void(TwoChipTest&)> inject;
  const char* code;
  bool bBeginRefused = false;  // the fault: the device refuses a begin
};

class TwoChipFaultTest : public TwoChipTest, public ::testing::WithParamInterface<TwoChipFault> {};

TEST_P(TwoChipFaultTest, EndsAsAFailureWithTheStepCode) {
  m_headset.AddOwnConverter();
  WriteParts();
  GetParam().inject(*this);
  Run(TwoChipUpdateThread);
  ExpectStepFailure(GetParam().bBeginRefused, GetParam().code);
  // Holds for every row because the faults strike after the loader: a failed update still leaves
  // the microcontroller with its new firmware.
  EXPECT_EQ(m_mcu.FlashBytes(sim::kSimStmFlashStart, m_microcontroller.size()), m_microcontroller);
  EXPECT_EQ(m_first->OpenHandles() + m_second->OpenHandles(), 0);
  ExpectNoFilesLeft();
}

using sim::SimTransferFault;
using sim::SimTransferStep;

// The nth 0x30 a device receives (from 0) is refused.
void RefuseHello(sim::SimHidDevice& device, int n) {
  // The count starts at 0 and goes up with each greeting. With n = 1 the greeting before the
  // loader passes and the one after it gets a refusal. The device does answer, with the refused
  // status, rather than staying silent.
  auto count = std::make_shared<int>(0);
  device.SetHandler(kCmdHello, [count, n](sim::SimHidDevice&, const std::vector<uint8_t>&) {
    return (*count)++ == n ? sim::SimAnswer::Status(sim::kSimStatusRefused) : sim::SimAnswer::Status(0);
  });
}

// The rows follow the order of the update. Begin, data and end have one code per step whichever
// chip fails, while the greeting and the finish have one per chip: [27] and [28], [33] and [34].
// The data faults are set at steps 1 and 2, so some data has already been taken.
const TwoChipFault kTwoChipFaults[] = {
    {"FirstSilentAfterTheLoader", [](TwoChipTest& t) { RefuseHello(*t.m_first, 1); }, "[27]"},
    {"SecondSilentAfterTheLoader", [](TwoChipTest& t) { RefuseHello(*t.m_second, 1); }, "[28]"},
    {"BeginRefusedOnTheSecond",
     [](TwoChipTest& t) { t.m_secondTransfer->FailAt(SimTransferStep::kBegin, 0, SimTransferFault::kWrongAck); },
     "[29]", true},
    {"ChunkNotSent",
     [](TwoChipTest& t) { t.m_firstTransfer->FailAt(SimTransferStep::kData, 1, SimTransferFault::kWriteRefused); },
     "[30]"},
    {"ChunkNotAcknowledged",
     [](TwoChipTest& t) { t.m_firstTransfer->FailAt(SimTransferStep::kData, 2, SimTransferFault::kNoAck); }, "[31]"},
    {"EndRefused",
     [](TwoChipTest& t) { t.m_secondTransfer->FailAt(SimTransferStep::kEnd, 0, SimTransferFault::kWrongAck); },
     "[32]"},
    {"FirstFinishRefused",
     [](TwoChipTest& t) { t.m_firstTransfer->FailAt(SimTransferStep::kFinish, 0, SimTransferFault::kWrongAck); },
     "[33]"},
    {"SecondFinishRefused",
     [](TwoChipTest& t) { t.m_secondTransfer->FailAt(SimTransferStep::kFinish, 0, SimTransferFault::kWrongAck); },
     "[34]"},
    {"NotBackAfterTheRestart", [](TwoChipTest& t) { t.m_secondTransfer->SetRestart(sim::SimRestart::kNever); },
     "[35]"},
};

INSTANTIATE_TEST_SUITE_P(Steps, TwoChipFaultTest, ::testing::ValuesIn(kTwoChipFaults),
                         [](const ::testing::TestParamInfo<TwoChipFault>& info) { return info.param.name; });

TEST_F(TwoChipTest, AFailureOnTheSecondChipLeavesTheFirstUpdated) {
  m_headset.AddOwnConverter();
  WriteParts();
  // The very first data step of the second chip fails, at a time when the first chip has its whole
  // part. The code is [31], the same as for a chunk the first chip does not acknowledge.
  m_secondTransfer->FailAt(SimTransferStep::kData, 0, SimTransferFault::kWrongAck);
  Run(TwoChipUpdateThread);
  ExpectNoStatus("[31]");
  ASSERT_EQ(m_firstTransfer->Parts().size(), 1u);
  EXPECT_TRUE(m_firstTransfer->Parts()[0].bAccepted);
  EXPECT_EQ(m_firstTransfer->Finishes(), 0) << "no finish before both chips have their part";
}

// --- the bootloader emulator's refusals ----------------------------------------
// What the microcontroller's serial bootloader refuses, spoken to it byte by
// byte; the loader run above never sends any of it.

using Bytes = std::vector<uint8_t>;

// A command goes out with its complement, so 0x31 is sent as 31 CE. The cast is needed because ~
// works on int.
Bytes Cmd(uint8_t code) { return {code, uint8_t(~code)}; }

// Highest byte first, then the XOR of the four: 0x08000000 becomes 08 00 00 00 08, and 0x08020000
// becomes 08 02 00 00 0A.
Bytes Address(uint32_t a) {
  Bytes b{uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
  b.push_back(uint8_t(b[0] ^ b[1] ^ b[2] ^ b[3]));
  return b;
}

// The first byte is the length less one, and the check covers it as well as the data: {1, 2, 3, 4}
// becomes 03 01 02 03 04 07. A spoil of 0x01 turns the 07 into 06. The data must hold 1 to 256
// bytes, as the length has one byte.
Bytes Block(const Bytes& data, uint8_t spoil = 0) {
  Bytes b{uint8_t(data.size() - 1)};
  b.insert(b.end(), data.begin(), data.end());
  uint8_t check = 0;
  for (uint8_t x : b) check ^= x;
  b.push_back(uint8_t(check ^ spoil));
  return b;
}

// Works on its own copy and flips one bit of the last byte, so the address itself stays right and
// only the check can be refused. The bytes must not be empty.
Bytes WithBadChecksum(Bytes b) {
  b.back() ^= 0x01;
  return b;
}

constexpr uint8_t kAck = 0x79;
constexpr uint8_t kNack = 0x1F;

struct Exchange {
  Bytes send;
  Bytes answer;  // empty: the chip stays silent
};

struct BootloaderRefusal {
  const char* name;
  // When set, the test first sends 0x7F and expects an acknowledgement; when clear, the exchanges
  // meet a chip that has not been initialised.
  bool bInit;
  std::vector<Exchange> exchanges;
  std::string refusal;  // the last refusal recorded; empty: none
  // The first four bytes of flash after the exchanges. The default is erased flash; a row that
  // gets a write accepted has to state its own.
  std::string flashAfter = std::string(4, '\xFF');
};

// Flash ends before 0x08020000. Eight bytes at 0x0801FFFC would reach 0x08020004, and a read of
// 0x1F + 1 = 32 bytes from 0x0801FFF0 would reach 0x08020010; both addresses are valid and the
// length is what gets refused. The page erase names two pages (0x01 + 1), 0 and 128, with the
// check 0x01 ^ 0x00 ^ 0x80 = 0x81; the valid page 0 must not be erased either. In the write over
// used flash the first write of zeros is accepted, so zeros remain.
const BootloaderRefusal kBootloaderRefusals[] = {
    {"CommandsBeforeTheInitByte", false, {{Cmd(0x00), {}}}, ""},
    {"TheInitByteTwice", true, {{{0x7F}, {kNack}}}, ""},
    {"AWrongComplement", true, {{{0x31, 0x31}, {kNack}}}, "complement"},
    {"AnAddressWithAWrongChecksum", true, {{Cmd(0x31), {kAck}}, {WithBadChecksum(Address(0x08000000)), {kNack}}},
     "checksum"},
    {"AWriteOutsideFlash", true, {{Cmd(0x31), {kAck}}, {Address(0x08020000), {kNack}}}, "a write at 0x08020000"},
    {"AWritePastTheEndOfFlash",
     true,
     {{Cmd(0x31), {kAck}}, {Address(0x0801FFFC), {kAck}}, {Block(Bytes(8, 0)), {kNack}}},
     "past the memory"},
    {"AWriteOfThreeBytes", true, {{Cmd(0x31), {kAck}}, {Address(0x08000000), {kAck}}, {Block({1, 2, 3}), {kNack}}},
     "not a multiple of four"},
    {"AWriteWithAWrongChecksum",
     true,
     {{Cmd(0x31), {kAck}}, {Address(0x08000000), {kAck}}, {Block({1, 2, 3, 4}, 0x01), {kNack}}},
     "wrong checksum"},
    {"AWriteOverFlashNotErased",
     true,
     {{Cmd(0x31), {kAck}},
      {Address(0x08000000), {kAck}},
      {Block({0, 0, 0, 0}), {kAck}},
      {Cmd(0x31), {kAck}},
      {Address(0x08000000), {kAck}},
      {Block({0x12, 0x34, 0x56, 0x78}), {kNack}}},
     "not erased",
     std::string(4, '\0')},
    {"AnEraseOfAPageOutsideFlash", true, {{Cmd(0x43), {kAck}}, {{0x01, 0x00, 0x80, 0x01 ^ 0x80}, {kNack}}}, "page 128"},
    {"AnEraseWithAWrongChecksum", true, {{Cmd(0x43), {kAck}}, {{0x00, 0x00, 0x01}, {kNack}}}, "wrong checksum"},
    {"AMassEraseWithAWrongChecksum", true, {{Cmd(0x43), {kAck}}, {{0xFF, 0xFF}, {kNack}}}, "wrong checksum"},
    {"AnEraseCommandNotListed", true, {{Cmd(0x44), {kNack}}}, "does not list"},
    {"AReadPastTheEndOfFlash",
     true,
     {{Cmd(0x11), {kAck}}, {Address(0x0801FFF0), {kAck}}, {{0x1F, 0xE0}, {kNack}}},
     "past the memory"},
    {"AReadLengthWithAWrongComplement",
     true,
     {{Cmd(0x11), {kAck}}, {Address(0x08000000), {kAck}}, {{0x0F, 0x0F}, {kNack}}},
     "complement"},
    {"AJumpOutsideFlashAndRam", true, {{Cmd(0x21), {kAck}}, {Address(0x00000000), {kNack}}}, "a jump to"},
};

class BootloaderRefusalTest : public ::testing::TestWithParam<BootloaderRefusal> {
 protected:
  void SetUp() override {
    m_mcu.SetBootloaderMode(true);
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    m_fd = ::open(m_mcu.PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(m_fd, 0);
    termios tio{};
    // Raw mode is needed for a binary protocol: a terminal's usual settings hold input back until
    // a line ends, echo it and translate some byte values.
    ASSERT_EQ(::tcgetattr(m_fd, &tio), 0);
    ::cfmakeraw(&tio);
    ASSERT_EQ(::tcsetattr(m_fd, TCSANOW, &tio), 0);
  }
  void TearDown() override {
    // Also run when SetUp stopped early, hence the check for a port that was never opened.
    if (m_fd >= 0) ::close(m_fd);
  }

  // A failed assertion here leaves this function only; the test goes on and then fails at the
  // missing answer as well.
  void Send(const Bytes& bytes) { ASSERT_EQ(::write(m_fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // Whatever the chip answers within the wait, up to n bytes.
  Bytes Answer(size_t n, int waitMs) {
    Bytes got;
    // With n = 0 there is no target: it reads until the line has been quiet for the wait. That is
    // how the test checks for silence.
    while (got.size() < n || n == 0) {
      pollfd fd{m_fd, POLLIN, 0};
      // The wait starts afresh with each read, so it limits the gap between bytes and not the
      // total time.
      if (::poll(&fd, 1, waitMs) <= 0) break;
      uint8_t b[64];
      // Takes no more than is still due, so surplus bytes stay in the line and show up in the next
      // exchange or in the final check for silence.
      const ssize_t r = ::read(m_fd, b, n == 0 ? sizeof b : std::min(sizeof b, n - got.size()));
      if (r <= 0) break;
      got.insert(got.end(), b, b + r);
    }
    return got;
  }

  sim::SimStmBootloader m_mcu;
  int m_fd = -1;
};

TEST_P(BootloaderRefusalTest, IsAnsweredAsTheChipWould) {
  const BootloaderRefusal& c = GetParam();
  if (c.bInit) {
    Send({0x7F});
    ASSERT_EQ(Answer(1, 2000), Bytes{kAck});
  }
  for (size_t i = 0; i < c.exchanges.size(); ++i) {
    Send(c.exchanges[i].send);
    const Bytes& want = c.exchanges[i].answer;
    // An expected silence can be shown only by waiting it out, so it gets 200 ms; an expected
    // answer may take up to 2 seconds but returns as soon as its bytes are there.
    EXPECT_EQ(Answer(want.empty() ? 0 : want.size(), want.empty() ? 200 : 2000), want) << "exchange " << i;
  }
  EXPECT_TRUE(Answer(0, 100).empty()) << "nothing more";
  const std::vector<std::string> refusals = m_mcu.Refusals();
  if (c.refusal.empty()) {
    EXPECT_TRUE(refusals.empty());
  } else {
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(refusals.empty());
    // The table holds only a telling piece of the text, looked for in the latest refusal, so
    // rewording the rest of a message does not break the row.
    EXPECT_NE(refusals.back().find(c.refusal), std::string::npos) << refusals.back();
  }
  EXPECT_EQ(m_mcu.ErasedPages(), 0) << "a refused erase erases nothing";
  EXPECT_EQ(m_mcu.FlashBytes(sim::kSimStmFlashStart, 4), c.flashAfter);
  EXPECT_FALSE(m_mcu.Jumped());
}

INSTANTIATE_TEST_SUITE_P(Protocol, BootloaderRefusalTest, ::testing::ValuesIn(kBootloaderRefusals),
                         [](const ::testing::TestParamInfo<BootloaderRefusal>& info) { return info.param.name; });

}  // namespace
