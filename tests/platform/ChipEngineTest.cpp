// The Linux DFU engine over the USB seam, against the simulated chip: device
// lists, the persistent store over BCCMD with the chip's status codes and
// faults, and firmware transfers through the DFU state machine with the
// chip's faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Bccmd.h"
#include "platform/ChipDfuEngine.h"
#include "platform/DfuClass.h"
#include "support/Fifo.h"
#include "support/TempDataFolder.h"
#include "support/sim/SimUsbChip.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/UsbVendor.h"

namespace {

using platform::DfuStatus;

// What a session reported, and a wait for the end of its activity.
class Recorder final : public platform::IDfuCallback {
 public:
  // Plain events and progress are added as reports that do not end the activity; the completion
  // callback alone passes bEnd as true, and that is what WaitEnd waits for.
  void OnDfuEvent(int, const DfuStatus& status) override { Add(status, false); }
  // Add locks m_mutex itself and has let it go again before the lock is taken here. The mutex is
  // not recursive, so taking it before the call to Add would block the reporting thread for ever.
  void OnDfuProgress(int nValue, const DfuStatus& status) override {
    Add(status, false);
    std::lock_guard lock(m_mutex);
    m_lastProgress = nValue;
  }
  void OnDfuComplete(int, const DfuStatus& status) override { Add(status, true); }

  // The report that ended the activity (a failure of the test after 10 s).
  DfuStatus WaitEnd() {
    // The predicate is looked at before the first wait, so an end reported before this call is
    // found at once. After a time-out the failure is recorded and a default DfuStatus returned, so
    // the caller goes on with a status no callback gave.
    std::unique_lock lock(m_mutex);
    const bool ended = m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_end.has_value(); });
    EXPECT_TRUE(ended) << "the activity did not end";
    DfuStatus end = m_end.value_or(DfuStatus{});
    // Taken out so that one recorder serves several activities in turn: if the end stayed, the
    // wait after StartDownload would return the reconfiguration's end straight away.
    m_end.reset();
    return end;
  }
  // Waits for a report of state.
  bool WaitState(int state) {
    // Looks through the history, not at the latest state alone: a state that has come and gone
    // before the call satisfies the wait too. A test that needs the chip to be in that state now
    // must ask the chip itself.
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::any_of(m_states.begin(), m_states.end(), [&](int s) { return s == state; });
    });
  }
  std::vector<int> States() {
    std::lock_guard lock(m_mutex);
    return m_states;
  }
  // Counts how often the state was entered, not how often it was reported, since Add joins repeats
  // that follow each other. With the reports 16, 16, 17, 16 the count for 16 is 2.
  int Count(int state) {
    std::lock_guard lock(m_mutex);
    return int(std::count(m_states.begin(), m_states.end(), state));
  }
  int LastProgress() {
    std::lock_guard lock(m_mutex);
    return m_lastProgress;
  }
  int Reports() {
    std::lock_guard lock(m_mutex);
    return m_reports;
  }

 private:
  void Add(const DfuStatus& status, bool bEnd) {
    std::lock_guard lock(m_mutex);
    ++m_reports;
    // Repeats in a row are kept once, so the reports 16, 16, 17 leave the list 16, 17, while
    // m_reports goes up by three. Tests compare the order of states with States() and see repeated
    // reports through Reports().
    if (m_states.empty() || m_states.back() != status.state) m_states.push_back(status.state);
    if (bEnd) m_end = status;
    // WaitEnd and WaitState wait on the same condition variable for different things, so each
    // report wakes every waiter and lets it check its own predicate.
    m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<int> m_states;
  std::optional<DfuStatus> m_end;
  // Stays at -1 until the first progress report, so that "no progress told" differs from a
  // progress of 0.
  int m_lastProgress = -1;
  int m_reports = 0;
};

// Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on, with byte 36 at 255 and byte 37 at
// 6. As 7 is odd the pattern starts over after 256 bytes and not sooner, so an image shifted by a
// number of bytes that is no multiple of 256 compares unequal.
std::string Body(std::size_t n) {
  std::string body(n, '\0');
  for (std::size_t i = 0; i < n; ++i) body[i] = char(i * 7 + 3);
  return body;
}

class ChipEngineTest : public ::testing::Test {
 protected:
  // Writes are switched on for every test of the fixture, as without that BCCMDSetPS returns
  // kDfuNotEnabled and StartReconfigure returns false. The tests about the switch turn it off
  // themselves.
  ChipEngineTest() : engine(bus, sim::FastChipTimings()) { engine.SetWritesEnabled(true); }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder.Path() / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes have been
    // handed to the system before the path is returned and the engine opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // A DFU file of body for the model (0xFFFF: any).
  std::string DfuFile(const std::string& body, std::uint16_t productId) {
    // Each call writes the same name in the test's folder, so a second call replaces the first
    // file. A test that needs several files at a time calls WriteFile with names of its own.
    return WriteFile("firmware.dfu", sim::WithDfuSuffix(body, GetMakerUsbVendorId(), productId));
  }
  std::string NameOf(const sim::SimUsbChip& chip) {
    std::vector<std::string> names;
    engine.GetUSBDeviceNames(names);
    for (const std::string& name : names) {
      // The '#' belongs to the comparison: without it the place "1-1" would also match a name
      // ending in "#11-1".
      if (name.ends_with("#" + chip.Place())) return name;
    }
    ADD_FAILURE() << "no name for the chip on " << chip.Place();
    return {};
  }
  // A session bound to chip, reporting to recorder.
  std::unique_ptr<platform::IDfuSession> Session(const sim::SimUsbChip& chip, Recorder& recorder) {
    std::unique_ptr<platform::IDfuSession> session = engine.NewSession();
    EXPECT_TRUE(session->CreateUSB(NameOf(chip)));
    // The session is given the recorder's address, not the recorder, so the recorder has to live
    // longer. The tests declare it before the session, which is therefore destroyed first.
    session->SetCallback(&recorder);
    return session;
  }

  // The device taken over in firmware-management mode, and the whole image
  // of file downloaded: the manifest is next.
  void TakeWholeImage(platform::IDfuSession& session, Recorder& recorder, const std::string& file) {
    // A failed ASSERT leaves this function alone, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE. The take-over comes first because a download is refused
    // until the session holds the device in firmware-management mode.
    ASSERT_TRUE(session.StartReconfigure(false, true, file));
    ASSERT_TRUE(recorder.WaitEnd().result);
    ASSERT_TRUE(session.StartDownload(file));
    ASSERT_TRUE(recorder.WaitEnd().result);
  }

  testsupport::TempDataFolder folder;
  // Declared before the engine, which is constructed on it: members are built in this order and
  // destroyed in reverse, so the bus is there for as long as the engine is.
  sim::SimUsbChipBus bus;
  platform::ChipDfuEngine engine;
};

// --- devices ---

TEST_F(ChipEngineTest, ListsTheDevicesOfTheChipWithTheirPlaces) {
  // Devices take the ports of bus 1 in the order they are added: this one 1-1, the mouse 1-2, the
  // managed chip 1-3. The mouse is left out of the list but keeps its port, which is why the
  // second path ends in 1-3.
  auto normal = bus.AddChip(0x5060);
  bus.AddOther(0x046D, 0xC52B);
  auto managed = bus.AddChip(0xCD10);

  const std::vector<DfuDeviceEntry> devices = ListDfuDevices(engine);
  ASSERT_EQ(devices.size(), 2u) << "the mouse offers neither BCCMD nor DFU";
  EXPECT_EQ(devices[0].path, "usb#VID_2F7B&PID_5060#1-1");
  EXPECT_EQ(devices[0].productId, 0x5060);
  EXPECT_TRUE(IsKnownDfuDevice(devices[0]));
  EXPECT_EQ(devices[1].productId, 0xCD10);
  EXPECT_EQ(devices[1].path, "usb#VID_2F7B&PID_CD10#1-3");
  std::vector<std::string> names;
  EXPECT_EQ(engine.GetUSBDeviceNames(names), 2);
  // The vendor part alone is no device's whole name, although both listed names begin with it;
  // such a name gives an empty path, not the first match.
  EXPECT_EQ(engine.PathInternal("usb#VID_2F7B"), "");
}

// Each unit is itself: its own address, read wherever it is plugged in (a
// port behind a hub, another bus), and a port holds one device at a time.
TEST_F(ChipEngineTest, UnitsKeepTheirAddressesWhereverTheyArePlugged) {
  auto first = bus.AddChip(0x4D10);
  auto second = bus.AddChip(0x4D10);
  // Each call connects a transport of its own and destroys it on return, so the interface is given
  // back before the chip is moved to another port. The place is read anew from the chip, as the
  // name changes with each move.
  const auto address = [&](sim::SimUsbChip& chip) {
    std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
    EXPECT_TRUE(transport->ConnectDevice("usb#VID_2F7B&PID_4D10#" + chip.Place()));
    std::array<std::uint8_t, 8> bytes{};
    CPsStore store(*transport);
    EXPECT_TRUE(store.ReadBytes(kPsKeyAddress, bytes));
    return FormatPsAddress(bytes);
  };
  EXPECT_EQ(address(*first), "5B0002[00A1C3]");
  EXPECT_EQ(address(*second), "5B0002[00A1C4]");
  for (const char* place : {"1-4.2", "2-1"}) {
    first->MoveTo(place);
    EXPECT_EQ(first->Place(), place);
    ASSERT_EQ(ListDfuDevices(engine).size(), 2u);
    EXPECT_EQ(address(*first), "5B0002[00A1C3]");
  }

  // A device plugged into a port another holds is a refusal of the bus.
  second->Device().SetRefusalsExpected(true);
  second->MoveTo("2-1");
  // The list is asked for before the refusals are read, so the move and a look at the bus after it
  // leave one refusal between them. It is kept with the chip that moved, not with the one that
  // holds the port.
  ListDfuDevices(engine);
  const std::vector<std::string> refusals = second->Device().Refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_NE(refusals[0].find("2-1, which another device holds"), std::string::npos) << refusals[0];
  EXPECT_TRUE(first->Device().Refusals().empty());
}

// --- persistent store ---

TEST_F(ChipEngineTest, ReadsAKeyAtItsStoredLengthAndGivesTheInterfaceBack) {
  auto chip = bus.AddChip(0x5060);
  auto transport = engine.NewTransport();
  ASSERT_TRUE(transport->ConnectDevice(NameOf(*chip)));
  EXPECT_FALSE(chip->KernelDriverBound()) << "detached while the transport addresses the chip";

  std::uint8_t model[2] = {};
  std::uint16_t read = 0;
  // A read takes two commands: 0x3006 asks for the key's stored length, then 0x7003 for the value
  // at just that length. The chip answers a request for another length as a bad one, so the first
  // command cannot be left out.
  ASSERT_TRUE(transport->BCCMDGetPS(0x02A3, model, sizeof model, &read));
  // The transport gives words low byte first: 0x60 and 0x50 make 0x60 | 0x50 << 8 = 0x5060, the
  // shift being done before the OR.
  EXPECT_EQ(model[0] | model[1] << 8, 0x5060);
  EXPECT_EQ(read, 2);

  // The name is kept at its own length: a longer buffer is zero behind it.
  std::vector<std::uint8_t> name(256, 0xEE);
  ASSERT_TRUE(transport->BCCMDGetPS(0x0108, name.data(), name.size(), &read));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.data())), "Sim BlueCore");
  // The twelve letters and their closing zero are 13 bytes; the store keeps whole words, so seven
  // of them, 14 bytes, are reported.
  EXPECT_EQ(read, 14);
  EXPECT_EQ(name[255], 0);
  // The address, cut to the room given.
  std::uint8_t address[4] = {};
  ASSERT_TRUE(transport->BCCMDGetPS(0x0001, address, sizeof address, &read));
  EXPECT_EQ(address[2], sim::kSimBlueCoreAddress[2]);
  // The length given back is the stored one, 8, not the 4 bytes that had room. A caller can tell
  // from it that the value was cut.
  EXPECT_EQ(read, 8);

  EXPECT_EQ(chip->Commands(), (std::vector<std::string>{"get 0x3006 0x02A3", "get 0x7003 0x02A3", "get 0x3006 0x0108",
                                                        "get 0x7003 0x0108", "get 0x3006 0x0001",
                                                        "get 0x7003 0x0001"}));
  transport.reset();
  EXPECT_TRUE(chip->KernelDriverBound()) << "the kernel's driver has its interface back";
}

TEST_F(ChipEngineTest, ConnectionsTheChipDoesNotOffer) {
  auto managed = bus.AddChip(0xCD10);
  auto denied = bus.AddChip(0x5060);
  denied->SetAccessDenied(true);
  auto busy = bus.AddChip(0x5060);
  busy->SetInterfaceBusy(true);
  // One transport makes all the attempts, so the read at the end also shows that none of the
  // failures left it half connected.
  auto transport = engine.NewTransport();
  EXPECT_EQ(transport->ConnectDevice(NameOf(*managed)).GetCode(), platform::kDfuNotConnected);
  EXPECT_EQ(transport->ConnectDevice(NameOf(*denied)).GetCode(), platform::kDfuAccessDenied);
  EXPECT_EQ(transport->ConnectDevice(NameOf(*busy)).GetCode(), platform::kDfuRefused);
  EXPECT_TRUE(busy->KernelDriverBound());
  EXPECT_EQ(transport->ConnectDevice("usb#VID_2F7B&PID_5060#9-9").GetCode(), platform::kDfuNoDevice);
  // Set to 1 so that the zeros afterwards are the transport's doing: a read clears its buffer even
  // when there is no connection to read over.
  std::uint8_t word[2] = {1, 1};
  EXPECT_EQ(transport->BCCMDGetPS(0x02A3, word, 2, nullptr).GetCode(), platform::kDfuNotConnected);
  EXPECT_EQ(word[0] | word[1], 0);
}

// Every status is the chip's answer, its own time-out status included: none
// is taken for a command left unanswered.
TEST_F(ChipEngineTest, EachStatusOfTheChipIsAResult) {
  // Two statuses have a code of their own: kTooBig becomes a bad length and kNoValue a missing
  // key. The other named ones are refusals, and 0x4711, which is none of them, is a plain failure.
  // A time-out status must not become kDfuNoAnswer, as the chip did answer.
  struct Case {
    std::uint16_t status;
    int code;
  } cases[] = {
      {platform::bccmd::kNoSuchVariable, platform::kDfuRefused},
      {platform::bccmd::kTooBig, platform::kDfuBadLength},
      {platform::bccmd::kNoValue, platform::kDfuNoSuchKey},
      {platform::bccmd::kBadRequest, platform::kDfuRefused},
      {platform::bccmd::kNoAccess, platform::kDfuRefused},
      {platform::bccmd::kReadOnly, platform::kDfuRefused},
      {platform::bccmd::kWriteOnly, platform::kDfuRefused},
      {platform::bccmd::kError, platform::kDfuRefused},
      {platform::bccmd::kPermissionDenied, platform::kDfuRefused},
      {platform::bccmd::kTimeOut, platform::kDfuRefused},
      {0x4711, platform::kDfuFailed},
  };
  auto chip = bus.AddChip(0x5060);
  auto transport = engine.NewTransport();
  ASSERT_TRUE(transport->ConnectDevice(NameOf(*chip)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The status holds for this key whether it is read or written, so one setting serves both
    // calls below.
    chip->SetPsStatus(0x028E, c.status);
    std::uint8_t value[4] = {9, 9, 9, 9};
    const platform::DfuResult read = transport->BCCMDGetPS(0x028E, value, sizeof value, nullptr);
    EXPECT_EQ(read.GetCode(), c.code) << read.GetText();
    EXPECT_EQ(value[0] | value[1] | value[2] | value[3], 0) << "a failed read leaves the buffer zero";
    EXPECT_EQ(transport->BCCMDSetPS(0x028E, value, sizeof value).GetCode(), c.code);
  }
  EXPECT_TRUE(chip->Device().Writes().empty());
  // A key the store does not hold.
  std::uint8_t value[2] = {};
  // A key that is really missing from the store ends in the same code as the kNoValue status set
  // by hand above.
  EXPECT_EQ(transport->BCCMDGetPS(0x02AC, value, 2, nullptr).GetCode(), platform::kDfuNoSuchKey);
}

// Answers of earlier requests hold other values (another stored length,
// other words, a success where the chip now refuses): none is taken for the
// answer due.
TEST_F(ChipEngineTest, AnswersOfOtherCommandsArePassedOver) {
  auto chip = bus.AddChip(0x5060);
  auto transport = engine.NewTransport();
  ASSERT_TRUE(transport->ConnectDevice(NameOf(*chip)));
  // Four older answers now come ahead of the due one. The transport has to read on past them, and
  // the list of commands below shows that it does so without sending a command a second time.
  chip->SetStaleAnswers(4);
  std::uint8_t model[2] = {};
  ASSERT_TRUE(transport->BCCMDGetPS(0x02A3, model, 2, nullptr));
  EXPECT_EQ(model[0] | model[1] << 8, 0x5060);
  std::vector<std::uint8_t> name(64, 0xEE);
  std::uint16_t read = 0;
  ASSERT_TRUE(transport->BCCMDGetPS(0x0108, name.data(), name.size(), &read));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.data())), "Sim BlueCore");
  EXPECT_EQ(read, 14);
  EXPECT_EQ(chip->Commands(), (std::vector<std::string>{"get 0x3006 0x02A3", "get 0x7003 0x02A3",
                                                        "get 0x3006 0x0108", "get 0x7003 0x0108"}));

  // The chip now refuses the key while older answers still come first, one of which may tell of a
  // success; the write has to end with the refusal that belongs to it.
  chip->SetPsStatus(0x028E, platform::bccmd::kError);
  const std::uint16_t words[2] = {0x1234, 0};
  EXPECT_EQ(transport->BCCMDSetPS(0x028E, reinterpret_cast<const std::uint8_t*>(words), 4).GetCode(),
            platform::kDfuRefused);
  EXPECT_TRUE(chip->Device().Writes().empty());

  // Only answers of earlier requests come, or none.
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "stale answers only");
    // With false as the second argument the due answer is held back. The first pass then has four
    // old answers and nothing else, the second no answer at all, and both must end as
    // kDfuNoAnswer.
    chip->SetStaleAnswers(silent ? 0 : 4, false);
    model[0] = model[1] = 1;
    EXPECT_EQ(transport->BCCMDGetPS(0x02A3, model, 2, nullptr).GetCode(), platform::kDfuNoAnswer);
    EXPECT_EQ(model[0] | model[1], 0);
  }
}

// A command whose transfer fails on the link, or whose answer cannot come
// out, got no answer - unlike the chip's own statuses above, and unlike an
// answer of the chip that is not the value asked for.
TEST_F(ChipEngineTest, ACommandTheLinkLosesGetsNoAnswer) {
  struct Case {
    const char* what;
    std::function<void(sim::SimUsbChip&)> fault;
    int code;
  } cases[] = {
      {"the chip falls silent", [](sim::SimUsbChip& c) { c.Device().FailRequestsAfter(0, sim::SimPsFault::kSilent); },
       platform::kDfuNoAnswer},
      {"the command stalls", [](sim::SimUsbChip& c) { c.Device().FailRequestsAfter(0, sim::SimPsFault::kStall); },
       platform::kDfuNoAnswer},
      {"the command fails", [](sim::SimUsbChip& c) { c.Device().FailRequestsAfter(0, sim::SimPsFault::kIoError); },
       platform::kDfuNoAnswer},
      {"the chip leaves the bus", [](sim::SimUsbChip& c) { c.Device().FailRequestsAfter(0, sim::SimPsFault::kGone); },
       platform::kDfuNoAnswer},
      {"the event endpoint fails",
       [](sim::SimUsbChip& c) { c.Device().FailRequestsAfter(0, sim::SimPsFault::kEventsFail); },
       platform::kDfuNoAnswer},
      {"the chip answers time-out",
       [](sim::SimUsbChip& c) { c.Device().FailRequestsAfter(0, sim::SimPsFault::kTimeOutStatus); },
       platform::kDfuRefused},
      // Its own sequence number, the length asked for, another key's value.
      {"the answer names another key", [](sim::SimUsbChip& c) { c.SetAnswerNamesKey(0x02A4, 0x0293); },
       platform::kDfuFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a bus, an engine and a chip of its own, as a fault such as the chip leaving
    // the bus would otherwise reach into the next case.
    sim::SimUsbChipBus usb;
    platform::ChipDfuEngine chipEngine(usb, sim::FastChipTimings());
    chipEngine.SetWritesEnabled(true);
    auto chip = usb.AddChip(0x5060);
    // Two words long, like the version read from 0x02A4, so the length cannot give the wrong
    // answer away and the key named in it has to be checked.
    chip->Device().SetKey(0x0293, {35, 0});
    auto transport = chipEngine.NewTransport();
    ASSERT_TRUE(transport->ConnectDevice("usb#VID_2F7B&PID_5060#" + chip->Place()));
    // The fault is set after the connection is made, so it strikes the first command of the read
    // and not the connecting.
    c.fault(*chip);
    std::uint8_t version[4] = {9, 9, 9, 9};
    const platform::DfuResult read = transport->BCCMDGetPS(0x02A4, version, sizeof version, nullptr);
    EXPECT_EQ(read.GetCode(), c.code) << read.GetText();
    EXPECT_EQ(version[0] | version[1] | version[2] | version[3], 0) << "a failed read leaves the buffer zero";
    if (c.code == platform::kDfuFailed) continue;  // the chip answers writes as ever
    const platform::DfuResult written = transport->BCCMDSetPS(0x02A4, version, sizeof version);
    EXPECT_EQ(written.GetCode(), c.code) << written.GetText();
    EXPECT_TRUE(chip->Device().Writes().empty());
  }
}

// The wait for an answer ends at its bound, also when the thread is held up
// just at the deadline (the clock jumps past it before one of its readings,
// whichever it is): no wait asked of the bus is longer than the bound.
TEST_F(ChipEngineTest, TheWaitForAnAnswerStaysBoundedWhenTheClockJumpsPastItsEnd) {
  // Taken from the timings the engine is given, so the test holds for whatever bound they set.
  const unsigned bound = sim::FastChipTimings().bccmdAnswerMs;
  // The jump is placed before one reading after another, because a check of the deadline and the
  // working out of the time left may each read the clock. A time left that is taken as end minus
  // now, unchecked, would be below zero after the jump or, unsigned, enormous.
  for (int reading = 2; reading <= 24; ++reading) {
    SCOPED_TRACE("the clock jumps before reading " + std::to_string(reading));
    sim::SimUsbChipBus usb;
    sim::SimChipClock clock;
    usb.SetClock(&clock);
    platform::ChipDfuEngine clocked(usb, sim::FastChipTimings(), clock.Reader());
    auto chip = usb.AddChip(0x5060);
    chip->SetStaleAnswers(2, false);  // a few turns, each with (part of) an answer to pass over, then silence
    // The jump is 5 ms longer than the whole wait, so a reading made after it lies past the
    // deadline no matter how little time had gone by before.
    clock.JumpBeforeReading(reading, bound + 5);
    auto transport = clocked.NewTransport();
    ASSERT_TRUE(transport->ConnectDevice("usb#VID_2F7B&PID_5060#" + chip->Place()));
    std::uint8_t model[2] = {};
    EXPECT_EQ(transport->BCCMDGetPS(0x02A3, model, 2, nullptr).GetCode(), platform::kDfuNoAnswer);
    // Two bounds: no single wait is longer than the limit, and the waits together are not either,
    // so a row of short waits after each passed-over answer cannot add up to more.
    EXPECT_LE(clock.LongestWaitMs(), bound);
    EXPECT_LE(clock.WaitedMs(), bound);
    // The length command got no answer, so the read ends there; the value is never asked for and
    // the first command is not repeated.
    EXPECT_EQ(chip->Commands(), (std::vector<std::string>{"get 0x3006 0x02A3"}));
  }
}

// An answer that comes late but within the wait is the answer; one that
// comes after it is no answer, and the next command passes it over for its
// own. The chip's exchanges say which commands had their own answer read.
TEST_F(ChipEngineTest, ALateAnswerCountsWithinTheWaitOnly) {
  const unsigned bound = sim::FastChipTimings().bccmdAnswerMs;
  sim::SimUsbChipBus usb;
  sim::SimChipClock clock;
  usb.SetClock(&clock);
  platform::ChipDfuEngine clocked(usb, sim::FastChipTimings(), clock.Reader());
  auto chip = usb.AddChip(0x5060);
  chip->Device().SetVersion(42, 0, 1, 3);
  // One entry for each command, by its number. A read is two commands, so entries 0 and 1 are the
  // model's length and value, 2 and 3 the version's, 4 and 5 the version's again; the late ones, 1
  // and 3, are both answers that carry a value.
  const std::vector<std::optional<sim::SimCommandFault>> plan = {
      std::nullopt, sim::SimCommandFault{sim::SimCommandFaultKind::kLate, std::uint16_t(bound - 10)},  // model
      std::nullopt, sim::SimCommandFault{sim::SimCommandFaultKind::kLate, std::uint16_t(bound + 30)},  // version
      std::nullopt, std::nullopt,                                                                    // version again
  };
  // The lookup with at() throws on a seventh command, so a command sent again by the transport
  // could not pass unseen.
  chip->SetCommandFaults([&plan](int n, const sim::SimCommandExchange&) { return plan.at(std::size_t(n)); });
  auto transport = clocked.NewTransport();
  ASSERT_TRUE(transport->ConnectDevice("usb#VID_2F7B&PID_5060#" + chip->Place()));

  std::uint8_t model[2] = {};
  ASSERT_TRUE(transport->BCCMDGetPS(0x02A3, model, 2, nullptr));
  EXPECT_EQ(model[0] | model[1] << 8, 0x5060);
  // The whole time waited is that of the value's answer, bound - 10: the answer to the length
  // command before it cost no wait.
  EXPECT_EQ(clock.WaitedMs(), bound - 10);
  std::uint8_t version[4] = {};
  EXPECT_EQ(transport->BCCMDGetPS(0x02A4, version, 4, nullptr).GetCode(), platform::kDfuNoAnswer);
  // The version's answer comes 30 ms after the bound, so the transport waits the full bound and
  // gives up. That answer is then ahead of those the next read is due, which must not take it for
  // the stored length.
  EXPECT_EQ(clock.LongestWaitMs(), bound);
  ASSERT_TRUE(transport->BCCMDGetPS(0x02A4, version, 4, nullptr));
  EXPECT_EQ(version[0], 42);

  const std::vector<sim::SimCommandExchange> exchanges = chip->Exchanges();
  ASSERT_EQ(exchanges.size(), 6u);
  for (std::size_t n = 0; n < exchanges.size(); ++n) {
    EXPECT_TRUE(exchanges[n].reached);
    // Command 3 reached the chip like the others but its own answer was never read in time. A
    // command that reached the chip and went unanswered is thus told from one that never got
    // there.
    EXPECT_EQ(exchanges[n].answered, n != 3) << "command " << n;
  }
  EXPECT_EQ(exchanges[3].key, 0x02A4);
  EXPECT_EQ(exchanges[3].variable, 0x7003);
}

TEST_F(ChipEngineTest, WritesGoToTheDefaultStoreOnlyOnceEnabled) {
  auto chip = bus.AddChip(0x5060);
  auto transport = engine.NewTransport();
  ASSERT_TRUE(transport->ConnectDevice(NameOf(*chip)));
  const std::uint16_t words[2] = {0x1234, 0};
  // The words are passed as the bytes this host keeps them in: on a little-endian one 34 12 00 00,
  // which the chip stores as the words 0x1234 and 0.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(words);

  // Switched off after the connection was made: the switch is looked at when a write is asked for,
  // so it also holds for transports that are already connected.
  engine.SetWritesEnabled(false);
  EXPECT_EQ(transport->BCCMDSetPS(0x028E, bytes, 4).GetCode(), platform::kDfuNotEnabled);
  EXPECT_TRUE(chip->Commands().empty()) << "nothing is sent";

  engine.SetWritesEnabled(true);
  ASSERT_TRUE(transport->BCCMDSetPS(0x028E, bytes, 4));
  EXPECT_EQ(chip->Device().Writes(), (std::vector<sim::SimBlueCoreDevice::PsWrite>{{0x028E, {0x1234, 0}}}));
  // A write is a single command. Unlike a read it does not ask for the stored length first.
  EXPECT_EQ(chip->Commands(), (std::vector<std::string>{"set 0x7003 0x028E"}));
  // Lengths the store does not take are not sent either.
  EXPECT_EQ(transport->BCCMDSetPS(0x028E, bytes, 3).GetCode(), platform::kDfuBadLength);
  // The shortest value of whole words above the limit. It is refused for its size, where the three
  // bytes above are refused for not being whole words.
  std::vector<std::uint8_t> tooLong(2 * (platform::bccmd::kMaxValueWords + 1), 0);
  EXPECT_EQ(transport->BCCMDSetPS(0x0031, tooLong.data(), tooLong.size()).GetCode(), platform::kDfuBadLength);
  EXPECT_EQ(chip->Commands().size(), 1u);
}

TEST_F(ChipEngineTest, AValueLongerThanOneCommandIsNotRead) {
  auto chip = bus.AddChip(0x5060);
  // One key is a word over what a command carries, the other exactly at the limit. Both are read
  // into the same buffer, so the refusal of the first comes from its stored length and not from
  // the room given.
  chip->Device().SetKey(0x0031, std::vector<std::uint16_t>(platform::bccmd::kMaxValueWords + 1, 7));
  chip->Device().SetKey(0x0032, std::vector<std::uint16_t>(platform::bccmd::kMaxValueWords, 7));
  auto transport = engine.NewTransport();
  ASSERT_TRUE(transport->ConnectDevice(NameOf(*chip)));
  std::vector<std::uint8_t> buffer(platform::kPsMaxBytes);
  EXPECT_EQ(transport->BCCMDGetPS(0x0031, buffer.data(), buffer.size(), nullptr).GetCode(), platform::kDfuBadLength);
  EXPECT_TRUE(transport->BCCMDGetPS(0x0032, buffer.data(), buffer.size(), nullptr));
  // For 0x0031 there is only the length command: the length it gives already decides, and no value
  // command follows. 0x0032 has both.
  EXPECT_EQ(chip->Commands(),
            (std::vector<std::string>{"get 0x3006 0x0031", "get 0x3006 0x0032", "get 0x7003 0x0032"}));
}

// --- firmware transfer ---

// How the chip leaves the bus: by itself after DETACH or by the host's
// reset, and whether it answers after manifestation.
struct UpdateCase {
  bool willDetach;
  bool tolerant;
  // One reset is needed after the manifest in each of the modes, and one more after DETACH where
  // the chip does not leave the bus by itself: 1 + 1 = 2 without willDetach, 0 + 1 = 1 with it.
  // Tolerance of the manifestation does not change the count.
  int resets;  // resets the host sends in all
};

class ChipUpdate : public ChipEngineTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(ChipUpdate, ANormalModeDeviceIsUpdatedAndComesBackWithItsNewFirmware) {
  auto chip = bus.AddChip(0x5060);
  chip->SetWillDetach(GetParam().willDetach);
  chip->SetManifestationTolerant(GetParam().tolerant);
  chip->SetAbsentLooks(2);  // the chip takes a moment to show in its other mode
  // The version the chip shows once the image has been applied. The key 0x02A4 read from it at the
  // end is how the test knows that the new firmware runs, not merely that the transfer went
  // through.
  chip->Device().SetNewVersion(43, 0, 0, 0);
  const std::string body = Body(3000);
  const std::string file = DfuFile(body, 0x5060);
  Recorder recorder;
  auto session = Session(*chip, recorder);

  ASSERT_TRUE(session->StartReconfigure(false, true, file));
  DfuStatus end = recorder.WaitEnd();
  EXPECT_EQ(end.activity, platform::kDfuActivityReconfigure);
  ASSERT_TRUE(end.result) << end.result.GetText();
  EXPECT_EQ(end.state, platform::kDfuStateConnected);
  // The id in firmware-management mode is the normal one with bit 15 set: 0x5060 | 0x8000 =
  // 0xD060.
  EXPECT_EQ(chip->Device().ProductId(), 0xD060);
  EXPECT_EQ(chip->DfuState(), platform::dfu::kDfuIdle);

  ASSERT_TRUE(session->StartDownload(file));
  end = recorder.WaitEnd();
  EXPECT_EQ(end.activity, platform::kDfuActivityDownload);
  ASSERT_TRUE(end.result) << end.result.GetText();
  EXPECT_EQ(recorder.LastProgress(), 100);
  EXPECT_EQ(chip->Device().ReceivedImage(), body) << "the image without its suffix";

  ASSERT_TRUE(session->StartManifest());
  end = recorder.WaitEnd();
  EXPECT_EQ(end.activity, platform::kDfuActivityManifest);
  ASSERT_TRUE(end.result) << end.result.GetText();
  EXPECT_EQ(end.state, platform::kDfuStateRestarting);
  // The three activities together pass through each state once and in this order. The last number
  // is the kDfuStateRestarting of the report that ended the manifest.
  EXPECT_EQ(recorder.States(), (std::vector<int>{16, 17, 18, 19}));

  EXPECT_EQ(chip->Device().ProductId(), 0x5060);
  EXPECT_EQ(chip->Device().Manifests(), 1);
  EXPECT_EQ(chip->Device().Key(0x02A4), (std::vector<std::uint16_t>{43, 0}));
  EXPECT_EQ(chip->Resets(), GetParam().resets);
  const std::vector<std::string> requests = chip->DfuRequests();
  // The engine asks for the chip's state before it sends anything else in firmware-management
  // mode. The DETACH that went before is not in this list; Detaches() counts it.
  EXPECT_EQ(requests.front(), "GETSTATUS");
  // The body's 3000 bytes go as blocks 0 and 1 of 1024 each and block 2 with the remaining 952.
  // Had the 16 bytes of the DFU suffix been sent along, the last block would have 968.
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "DNLOAD 2 952"), 1);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "DNLOAD 3 0"), 1)
      << "three blocks of 1024 bytes at most, then the zero-length one";
  EXPECT_TRUE(chip->Device().Refusals().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, ChipUpdate,
                         ::testing::Values(UpdateCase{false, false, 2}, UpdateCase{true, false, 1},
                                           UpdateCase{false, true, 2}, UpdateCase{true, true, 1}));

TEST_F(ChipEngineTest, TheFileIsCheckedBeforeTheDeviceIsTouched) {
  const std::string body = Body(600);
  std::string damaged = sim::WithDfuSuffix(body, GetMakerUsbVendorId(), 0x5060);
  // One bit of the body is turned after the suffix was made, so the checksum in the suffix no
  // longer fits the bytes before it.
  damaged[10] ^= 1;
  struct Case {
    const char* what;
    std::string file;
    bool bValidFile;  // a sound DFU file, only not for this device
  } cases[] = {
      {"damaged", WriteFile("damaged.dfu", damaged), false},
      {"other vendor", WriteFile("vendor.dfu", sim::WithDfuSuffix(body, 0x0A12, 0x5060)), true},
      {"other model", WriteFile("model.dfu", sim::WithDfuSuffix(body, GetMakerUsbVendorId(), 0x5050)), true},
      {"no suffix", WriteFile("plain.dfu", body), false},
      {"missing", (folder.Path() / "none.dfu").string(), false},
  };
  auto chip = bus.AddChip(0x5060);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This check judges the file alone, so a file for another vendor or model passes it. Whether
    // the file suits the device is found out by the reconfiguration, which ends all five cases as
    // kDfuBadImage.
    EXPECT_EQ(engine.IsDFUFileValid(c.file), c.bValidFile);
    Recorder recorder;
    auto session = Session(*chip, recorder);
    // The start itself succeeds even for a missing file: the file is looked at within the
    // activity, and the failure comes through the callback as its end.
    ASSERT_TRUE(session->StartReconfigure(false, true, c.file));
    const DfuStatus end = recorder.WaitEnd();
    EXPECT_EQ(end.result.GetCode(), platform::kDfuBadImage) << end.result.GetText();
    EXPECT_EQ(chip->Detaches(), 0);
    EXPECT_EQ(chip->Device().ProductId(), 0x5060);
  }
  // A FIFO in the file's place is refused at once, by the check and by the
  // update, without waiting for a writer.
  const std::string fifo = (folder.Path() / "fifo.dfu").string();
  ASSERT_TRUE(testsupport::MakeFifo(fifo));
  // Starts as true so that the false expected below has to come from the check.
  bool bValid = true;
  DfuStatus end;
  // A plain open of a FIFO for reading waits until someone opens it for writing, which nobody does
  // here. The time limit turns such a wait into a failure instead of a test that hangs.
  ASSERT_TRUE(testsupport::ReturnsWithin(
      [&] {
        bValid = engine.IsDFUFileValid(fifo);
        Recorder recorder;
        auto session = Session(*chip, recorder);
        if (session->StartReconfigure(false, true, fifo)) end = recorder.WaitEnd();
      },
      fifo, std::chrono::seconds(5)));
  EXPECT_FALSE(bValid);
  EXPECT_EQ(end.result.GetCode(), platform::kDfuBadImage);
  EXPECT_EQ(end.result.GetText(), "the DFU file is not a plain file");
  EXPECT_EQ(chip->Detaches(), 0);
  // Files for any device, and for the device's own firmware-management id.
  EXPECT_TRUE(engine.IsDFUFileValid(DfuFile(body, 0xFFFF)));
  for (std::uint16_t productId : {std::uint16_t(0xFFFF), std::uint16_t(0xD060)}) {
    // Each pass needs a new chip, as the successful reconfiguration leaves the last one in
    // firmware-management mode.
    auto fresh = bus.AddChip(0x5060);
    Recorder recorder;
    auto session = Session(*fresh, recorder);
    ASSERT_TRUE(session->StartReconfigure(false, true, DfuFile(body, productId)));
    EXPECT_TRUE(recorder.WaitEnd().result);
  }
}

TEST_F(ChipEngineTest, DetachIsRepeatedUntilTheButtonIsHeld) {
  auto chip = bus.AddChip(0x4D10);
  chip->IgnoreDetaches(3);
  Recorder recorder;
  auto session = Session(*chip, recorder);
  ASSERT_TRUE(session->StartReconfigure(false, true, DfuFile(Body(100), 0x4D10)));
  const DfuStatus end = recorder.WaitEnd();
  ASSERT_TRUE(end.result) << end.result.GetText();
  // Three DETACH requests are ignored and the fourth takes effect, after which no further one is
  // sent.
  EXPECT_EQ(chip->Detaches(), 4);
  EXPECT_EQ(chip->Device().ProductId(), 0xCD10);
  EXPECT_GT(recorder.Reports(), 3) << "the waiting state is repeated while it lasts";
}

TEST_F(ChipEngineTest, ADeviceThatNeverSwitchesOrRefusesEndsTheReconfigure) {
  auto waiting = bus.AddChip(0x4D10);
  // Far more than are sent before the engine gives up, so for this test the button is never held.
  waiting->IgnoreDetaches(1000000);
  auto refusing = bus.AddChip(0x4D10);
  refusing->StallDetach(true);
  const std::string file = DfuFile(Body(100), 0x4D10);
  struct Case {
    std::shared_ptr<sim::SimUsbChip> chip;
    int code;
    bool resetAfterDetach;  // as a device that does not leave the bus by itself needs
  } cases[] = {{waiting, platform::kDfuNoResponse, true}, {refusing, platform::kDfuRefused, false}};
  for (const Case& c : cases) {
    Recorder recorder;
    auto session = Session(*c.chip, recorder);
    ASSERT_TRUE(session->StartReconfigure(false, true, file));
    const DfuStatus end = recorder.WaitEnd();
    EXPECT_EQ(end.activity, platform::kDfuActivityReconfigure);
    EXPECT_EQ(end.result.GetCode(), c.code) << end.result.GetText();
    // Both end in the state they were waiting in, with the normal product id: a failed
    // reconfiguration leaves the device as it was and its firmware running.
    EXPECT_EQ(end.state, platform::kDfuStateWaiting);
    EXPECT_EQ(c.chip->Device().ProductId(), 0x4D10);
    EXPECT_GE(c.chip->Detaches(), 1);
    // Where DETACH is accepted but the chip stays, each one is followed by one reset. Where it is
    // stalled there is no reset at all, as the chip is not waiting for one.
    EXPECT_EQ(c.chip->Resets(), c.resetAfterDetach ? c.chip->Detaches() : 0);
  }
}

// A fault of the chip during the download, what the engine makes of it, and
// the chip left ready for a new download.
struct DownloadFault {
  const char* what;
  std::function<void(sim::SimUsbChip&)> apply;
  int code;
};

class ChipDownloadFault : public ChipEngineTest, public ::testing::WithParamInterface<DownloadFault> {};

TEST_P(ChipDownloadFault, EndsTheDownloadAndTheDeviceTakesANewOne) {
  // The id has bit 15 set, so there is no DETACH to send, and StartReconfigure reports the
  // activity as a take-over instead of a reconfiguration.
  auto chip = bus.AddChip(0xD060);  // found in firmware-management mode
  GetParam().apply(*chip);
  // At 1024 bytes a block this makes blocks 0 to 3, the last with 928 bytes, so the faults can
  // strike the first block, one in between or the last.
  const std::string body = Body(4000);
  const std::string file = DfuFile(body, 0x5060);
  {
    // The block ends this session before the second one is bound to the same chip, so what the
    // second session takes over is what a failed download leaves behind.
    Recorder recorder;
    auto session = Session(*chip, recorder);
    ASSERT_TRUE(session->StartReconfigure(false, true, file));
    DfuStatus end = recorder.WaitEnd();
    EXPECT_EQ(end.activity, platform::kDfuActivityTakeOver);
    ASSERT_TRUE(end.result) << end.result.GetText();
    ASSERT_TRUE(session->StartDownload(file));
    end = recorder.WaitEnd();
    EXPECT_EQ(end.activity, platform::kDfuActivityDownload);
    EXPECT_EQ(end.result.GetCode(), GetParam().code) << end.result.GetText();
    EXPECT_FALSE(session->StartManifest()) << "no manifest without a whole image";
  }
  // A failed download does not reset the chip: it stays in firmware-management mode, where the
  // next session finds it.
  EXPECT_EQ(chip->Resets(), 0);
  if (GetParam().code == platform::kDfuNoDevice) return;

  // The device, still in firmware-management mode, is taken over again and
  // takes the whole image.
  chip->ClearDownloadFaults();
  Recorder recorder;
  auto session = Session(*chip, recorder);
  ASSERT_TRUE(session->StartReconfigure(false, true, file));
  ASSERT_TRUE(recorder.WaitEnd().result);
  ASSERT_TRUE(session->StartDownload(file));
  ASSERT_TRUE(recorder.WaitEnd().result);
  ASSERT_TRUE(session->StartManifest());
  ASSERT_TRUE(recorder.WaitEnd().result);
  // The image is compared whole, so blocks left from the broken first download in front of the new
  // ones would show.
  EXPECT_EQ(chip->Device().ReceivedImage(), body);
  EXPECT_EQ(chip->Device().ProductId(), 0x5060);
}

// The chip's status decides the code: a block that does not verify or is meant for another target
// speaks against the file and gives kDfuBadImage, while a failed write or erase speaks of the
// device and gives kDfuRefused. The short block takes 1000 of its 1024 bytes, which no status
// tells; the engine has to compare the counts.
const DownloadFault kDownloadFaults[] = {
    {"a stalled block", [](sim::SimUsbChip& c) { c.StallBlock(2, platform::dfu::kErrWrite); }, platform::kDfuRefused},
    {"a block that does not verify", [](sim::SimUsbChip& c) { c.FailBlock(1, platform::dfu::kErrVerify); },
     platform::kDfuBadImage},
    {"an image for another target", [](sim::SimUsbChip& c) { c.FailBlock(0, platform::dfu::kErrTarget); },
     platform::kDfuBadImage},
    {"an erase that fails", [](sim::SimUsbChip& c) { c.FailBlock(3, platform::dfu::kErrErase); },
     platform::kDfuRefused},
    {"an unplug", [](sim::SimUsbChip& c) { c.UnplugAtBlock(1); }, platform::kDfuNoDevice},
    {"a block taken short", [](sim::SimUsbChip& c) { c.TakeBlockShort(2, 1000); }, platform::kDfuFailed},
};

// The cases are named by number, such as "Fault0", because the names GoogleTest accepts hold no
// spaces, which the descriptions do.
INSTANTIATE_TEST_SUITE_P(Faults, ChipDownloadFault, ::testing::ValuesIn(kDownloadFaults),
                         [](const auto& info) { return "Fault" + std::to_string(info.index); });

TEST_F(ChipEngineTest, TheDevicesPollTimeIsHonouredWithinBounds) {
  auto chip = bus.AddChip(0xD060);
  chip->SetPollTimeout(40, 1);
  const std::string file = DfuFile(Body(3000), 0x5060);
  Recorder recorder;
  auto session = Session(*chip, recorder);
  ASSERT_TRUE(session->StartReconfigure(false, true, file));
  ASSERT_TRUE(recorder.WaitEnd().result);
  ASSERT_TRUE(session->StartDownload(file));
  EXPECT_TRUE(recorder.WaitEnd().result) << "no poll before the device's time";
  // The simulated chip stalls and records a GETSTATUS that comes before its poll time is over, so
  // an empty list proves that the engine waited each time out.
  EXPECT_TRUE(chip->Device().Refusals().empty());

  // A device that asks for an hour is given up at once, without a poll
  // before its time (which it would stall), and not reset.
  auto slow = bus.AddChip(0xD060);
  slow->SetPollTimeout(3600 * 1000);
  Recorder slowRecorder;
  auto slowSession = Session(*slow, slowRecorder);
  ASSERT_TRUE(slowSession->StartReconfigure(false, true, file));
  ASSERT_TRUE(slowRecorder.WaitEnd().result);
  ASSERT_TRUE(slowSession->StartDownload(file));
  // The recorder waits ten seconds at most, so an engine that sat out the hour would fail here.
  const DfuStatus end = slowRecorder.WaitEnd();
  EXPECT_EQ(end.result.GetCode(), platform::kDfuTimedOut) << end.result.GetText();
  EXPECT_EQ(slow->Resets(), 0);
  EXPECT_TRUE(slow->Device().Refusals().empty()) << slow->Device().Refusals().front();
}

TEST_F(ChipEngineTest, NothingResetsTheDeviceWhileItAppliesTheImage) {
  auto chip = bus.AddChip(0xD060);
  // Holds the chip in its manifest state for 400 ms, long enough for Destroy to fall within it.
  chip->SetManifestPollTimeout(400);
  chip->Device().SetRefusalsExpected(true);  // a reset now would be one
  const std::string file = DfuFile(Body(500), 0x5060);
  Recorder recorder;
  auto session = Session(*chip, recorder);
  ASSERT_NO_FATAL_FAILURE(TakeWholeImage(*session, recorder, file));
  ASSERT_TRUE(session->StartManifest());
  ASSERT_TRUE(recorder.WaitState(platform::kDfuStateApplying));
  // The report of applying may come before the chip itself has got there, so the chip is asked for
  // its own state. Destroy has to meet a chip that is writing its flash.
  for (int i = 0; i < 20000 && chip->DfuState() != platform::dfu::kManifest; ++i) {  // a fail-safe of 20 s
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(chip->DfuState(), platform::dfu::kManifest);
  session->Destroy();
  // Read after Destroy has returned, then compared again 20 ms later: a report that was still on
  // its way to the recorder would change the number.
  const int reports = recorder.Reports();
  EXPECT_EQ(chip->Resets(), 0);
  EXPECT_TRUE(chip->Device().Refusals().empty()) << chip->Device().Refusals().front();
  EXPECT_EQ(chip->DfuState(), platform::dfu::kManifest);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(recorder.Reports(), reports) << "no report after Destroy";
}

// The end of the download decides: a device lost before it took the
// zero-length request (gone, or the request failed) applies nothing, and
// the manifest ends unsuccessfully without a word of a restart; one that
// takes it and then leaves the bus by itself restarts with the image.
TEST_F(ChipEngineTest, OnlyADeviceThatTookTheEndOfTheDownloadRestarts) {
  const std::string body = Body(2500);
  const std::string file = DfuFile(body, 0x5060);
  const struct {
    const char* what;
    sim::SimEndOfDownload how;
    int code;
    std::vector<int> states;  // of the manifest
    int nManifests;
  } cases[] = {
      {"gone before it took it", sim::SimEndOfDownload::kGoneBefore, platform::kDfuNoDevice, {17}, 0},
      {"an I/O error on it", sim::SimEndOfDownload::kIoError, platform::kDfuFailed, {17}, 0},
      {"taken, then gone by itself", sim::SimEndOfDownload::kLeavesAfter, platform::kDfuSuccess, {17, 18, 19}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto chip = bus.AddChip(0xD060);
    chip->SetEndOfDownload(c.how);
    Recorder recorder;
    auto session = Session(*chip, recorder);
    ASSERT_NO_FATAL_FAILURE(TakeWholeImage(*session, recorder, file));
    // Always at least 1, since the take-over and the download have reported by now; the slice
    // below can therefore begin one entry earlier.
    const std::size_t nBefore = recorder.States().size();
    ASSERT_TRUE(session->StartManifest());
    const DfuStatus end = recorder.WaitEnd();
    EXPECT_EQ(end.activity, platform::kDfuActivityManifest);
    EXPECT_EQ(end.result.GetCode(), c.code) << end.result.GetText();
    const std::vector<int> states = recorder.States();
    // Begins with the last state before the manifest, because a first report that repeats it adds
    // no entry. A manifest that fails without a new state thus gives {17}, and one that is applied
    // gives {17, 18, 19}.
    EXPECT_EQ(std::vector<int>(states.begin() + std::ptrdiff_t(nBefore) - 1, states.end()), c.states);
    EXPECT_EQ(chip->Device().Manifests(), c.nManifests);
    // No reset in the successful case either: the chip that left the bus by itself has already
    // restarted.
    EXPECT_EQ(chip->Resets(), 0);
    session->Destroy();
    bus.Remove(chip);
  }
}

// Applying the image: a poll time longer than one ordinary wait is honoured
// whole (an early poll would be stalled while the flash is written); one
// longer than the manifestation may take is given up without a poll or a
// reset.
TEST_F(ChipEngineTest, TheManifestationsPollTimeIsHonouredWithinBounds) {
  const std::string file = DfuFile(Body(500), 0x5060);
  const struct {
    std::uint32_t pollMs;
    bool bApplied;
  } cases[] = {{800, true}, {3600 * 1000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pollMs);
    auto chip = bus.AddChip(0xD060);
    chip->Device().SetNewVersion(43, 0, 0, 0);
    chip->SetManifestPollTimeout(c.pollMs);
    Recorder recorder;
    auto session = Session(*chip, recorder);
    ASSERT_NO_FATAL_FAILURE(TakeWholeImage(*session, recorder, file));
    ASSERT_TRUE(session->StartManifest());
    const DfuStatus end = recorder.WaitEnd();
    // Resets are counted in the other case alone, as a manifest that succeeds may well end with
    // the host's own reset.
    if (c.bApplied) {
      EXPECT_TRUE(end.result) << end.result.GetText();
    } else {
      EXPECT_EQ(end.result.GetCode(), platform::kDfuTimedOut) << end.result.GetText();
      EXPECT_EQ(chip->Resets(), 0);
    }
    EXPECT_TRUE(chip->Device().Refusals().empty()) << chip->Device().Refusals().front();
    session->Destroy();
  }
}

TEST_F(ChipEngineTest, StartsThatCannotRun) {
  auto chip = bus.AddChip(0x5060);
  const std::string file = DfuFile(Body(100), 0x5060);
  // Shared by all the starts below. The refused ones tell their failure by returning false; had
  // one also reported an end, the WaitEnd further down would take it for that of the start that
  // ran.
  Recorder recorder;
  auto unbound = engine.NewSession();
  EXPECT_FALSE(unbound->StartReconfigure(false, true, file));
  EXPECT_FALSE(unbound->CreateUSB("usb#VID_2F7B&PID_5060#4-4"));

  auto session = Session(*chip, recorder);
  EXPECT_FALSE(session->StartDownload(file)) << "the device is not in firmware-management mode";
  EXPECT_FALSE(session->StartManifest());
  engine.SetWritesEnabled(false);
  EXPECT_FALSE(session->StartReconfigure(false, true, file));
  engine.SetWritesEnabled(true);
  // Keeps the activity running for as long as the test needs to try a second start. Setting it
  // back to 0 below lets the next DETACH through, so the activity ends in success.
  chip->IgnoreDetaches(1000000);  // the reconfiguration waits for the button meanwhile
  ASSERT_TRUE(session->StartReconfigure(false, true, file));
  ASSERT_TRUE(recorder.WaitState(platform::kDfuStateWaiting));
  EXPECT_FALSE(session->StartReconfigure(false, true, file)) << "one activity at a time";
  chip->IgnoreDetaches(0);
  ASSERT_TRUE(recorder.WaitEnd().result);
  EXPECT_FALSE(session->StartManifest()) << "no image yet";
  EXPECT_GE(chip->Detaches(), 1);
}

TEST_F(ChipEngineTest, TakeOverOfAnotherDeviceOrNone) {
  auto chip = bus.AddChip(0xD060);
  const std::string file = DfuFile(Body(100), 0x5060);
  Recorder recorder;
  auto session = Session(*chip, recorder);
  // Changed after the session was bound: the take-over compares the device now on the port with
  // the one the session was made for, and the same place is not enough.
  chip->Device().SetProductId(0xD050);  // another device on the port
  ASSERT_TRUE(session->StartReconfigure(false, true, file));
  DfuStatus end = recorder.WaitEnd();
  EXPECT_EQ(end.activity, platform::kDfuActivityTakeOver);
  EXPECT_EQ(end.result.GetCode(), platform::kDfuOtherDevice);

  // The right id is put back first, so the second failure comes from the missing device and not
  // from another one. The session stays bound and may start again after a failed take-over.
  chip->Device().SetProductId(0xD060);
  chip->Device().Unplug();
  ASSERT_TRUE(session->StartReconfigure(false, true, file));
  end = recorder.WaitEnd();
  EXPECT_EQ(end.activity, platform::kDfuActivityTakeOver);
  EXPECT_EQ(end.result.GetCode(), platform::kDfuNoResponse);
}

// --- the simulated chip itself ---

// What a real chip refuses, sent straight to the simulated one: each case
// brings a fresh chip to a legal point and then sends one request it must
// stall (a refusal in firmware-management mode also leaves it in dfuERROR).
TEST(SimUsbChipTest, RefusesWhatTheRealChipRefuses) {
  namespace dfu = platform::dfu;
  using platform::UsbError;
  using Handle = platform::IUsbDeviceHandle;
  // The interface is fixed at 0, where the chip has its DFU interface in firmware-management mode.
  // Cases that address another one, such as DETACH at interface 2 in normal mode, call
  // ControlTransfer themselves.
  const auto out = [](Handle& h, std::uint8_t request, std::uint16_t value, std::vector<std::uint8_t> data = {}) {
    return h.ControlTransfer(dfu::kRequestOut, request, value, 0, data, 100, nullptr);
  };
  // The bytes read are dropped; the cases look at the outcome of the transfer alone.
  const auto in = [](Handle& h, std::uint8_t request, std::size_t n) {
    std::vector<std::uint8_t> data(n);
    return h.ControlTransfer(dfu::kRequestIn, request, 0, 0, data, 100, nullptr);
  };
  const auto bccmd = [](Handle& h, std::vector<std::uint8_t> command) {
    return h.ControlTransfer(platform::bccmd::kRequestType, platform::bccmd::kRequest, 0, 0, command, 100, nullptr);
  };
  // A read of the model's key, well formed.
  const auto modelRead = [] {
    platform::bccmd::Pdu pdu;
    pdu.variable = platform::bccmd::kVarPersistentStore;
    pdu.sequence = 1;
    // The key, its length in words, the store, and then one zero word as room for the value. The
    // chip wants that room in the request: three words and as many more as the length says.
    pdu.payload = {0x02A3, 1, platform::bccmd::kStoreDefault, 0};
    return platform::bccmd::EncodeCommand(pdu);
  };
  const std::vector<std::uint8_t> block(64, 0x5A);
  struct Case {
    const char* what;
    std::uint16_t productId;  // bit 15: firmware-management mode
    // The steps that lead up to the refused one are checked inside with EXPECT_EQ, so a chip that
    // refuses too early fails the case there even if the last step has the expected outcome.
    std::function<UsbError(sim::SimUsbChip&, Handle&)> run;  // returns the refused step's outcome
    UsbError refusal;
  };
  const Case cases[] = {
      {"an event read on the unclaimed HCI interface", 0x5060,
       [](sim::SimUsbChip&, Handle& h) {
         std::uint8_t event[16];
         return h.InterruptRead(0x81, event, 10, nullptr);
       },
       UsbError::kBusy},
      {"a command on the unclaimed HCI interface", 0x5060,
       [&](sim::SimUsbChip&, Handle& h) { return bccmd(h, modelRead()); }, UsbError::kStall},
      {"a command whose length word is one word short", 0x5060,
       [&](sim::SimUsbChip&, Handle& h) {
         EXPECT_EQ(h.ClaimInterface(0), UsbError::kNone);
         std::vector<std::uint8_t> command = modelRead();
         // Lowers the low byte of the length word, so the command says it is one word shorter than
         // what is sent.
         command[6] = std::uint8_t(command[6] - 1);
         return bccmd(h, command);
       },
       UsbError::kStall},
      {"a command with the wrong request type", 0x5060,
       [&](sim::SimUsbChip&, Handle& h) {
         EXPECT_EQ(h.ClaimInterface(0), UsbError::kNone);
         std::vector<std::uint8_t> command = modelRead();
         return h.ControlTransfer(dfu::kRequestOut, 0, 0, 0, command, 100, nullptr);
       },
       UsbError::kStall},
      {"DETACH with a data stage", 0x5060,
       [&](sim::SimUsbChip&, Handle& h) {
         std::vector<std::uint8_t> data(2);
         return h.ControlTransfer(dfu::kRequestOut, dfu::kDetach, 1000, 2, data, 100, nullptr);
       },
       UsbError::kStall},
      {"DETACH to the HCI interface", 0x5060,
       [&](sim::SimUsbChip&, Handle& h) {
         return h.ControlTransfer(dfu::kRequestOut, dfu::kDetach, 1000, 0, {}, 100, nullptr);
       },
       UsbError::kStall},
      {"a second DETACH while waiting for the reset", 0x5060,
       [&](sim::SimUsbChip&, Handle& h) {
         EXPECT_EQ(h.ControlTransfer(dfu::kRequestOut, dfu::kDetach, 1000, 2, {}, 100, nullptr), UsbError::kNone);
         return h.ControlTransfer(dfu::kRequestOut, dfu::kDetach, 1000, 2, {}, 100, nullptr);
       },
       UsbError::kStall},
      {"a request to the unclaimed DFU interface", 0xD060,
       [&](sim::SimUsbChip&, Handle& h) { return in(h, dfu::kGetStatus, 6); }, UsbError::kStall},
      {"a request to another interface", 0xD060,
       [&](sim::SimUsbChip&, Handle& h) {
         std::uint8_t status[6];
         return h.ControlTransfer(dfu::kRequestIn, dfu::kGetStatus, 0, 1, status, 100, nullptr);
       },
       UsbError::kStall},
      {"GETSTATUS as an out request", 0xD060,
       [&](sim::SimUsbChip&, Handle& h) { return out(h, dfu::kGetStatus, 0); }, UsbError::kStall},
      {"a first block numbered 1", 0xD060,
       [&](sim::SimUsbChip&, Handle& h) { return out(h, dfu::kDnload, 1, block); }, UsbError::kStall},
      {"a block larger than the transfer size", 0xD060,
       [&](sim::SimUsbChip& c, Handle& h) {
         c.SetTransferSize(32);
         return out(h, dfu::kDnload, 0, block);
       },
       UsbError::kStall},
      {"a block before the last one's status", 0xD060,
       [&](sim::SimUsbChip&, Handle& h) {
         EXPECT_EQ(out(h, dfu::kDnload, 0, block), UsbError::kNone);
         return out(h, dfu::kDnload, 1, block);
       },
       UsbError::kStall},
      {"ABORT before the block's status", 0xD060,
       [&](sim::SimUsbChip&, Handle& h) {
         EXPECT_EQ(out(h, dfu::kDnload, 0, block), UsbError::kNone);
         return out(h, dfu::kAbort, 0);
       },
       UsbError::kStall},
      {"GETSTATUS before the poll time is over", 0xD060,
       [&](sim::SimUsbChip& c, Handle& h) {
         // A minute, so that the second GETSTATUS comes too early even on a slow machine. The
         // first one is legal: it is the chip's answer to it that starts the poll time.
         c.SetPollTimeout(60 * 1000);
         EXPECT_EQ(out(h, dfu::kDnload, 0, block), UsbError::kNone);
         EXPECT_EQ(in(h, dfu::kGetStatus, 6), UsbError::kNone);
         return in(h, dfu::kGetStatus, 6);
       },
       UsbError::kStall},
      {"GETSTATE while the block is written", 0xD060,
       [&](sim::SimUsbChip& c, Handle& h) {
         c.SetPollTimeout(60 * 1000);
         EXPECT_EQ(out(h, dfu::kDnload, 0, block), UsbError::kNone);
         EXPECT_EQ(in(h, dfu::kGetStatus, 6), UsbError::kNone);
         return in(h, dfu::kGetState, 1);
       },
       UsbError::kStall},
      {"a zero-length DNLOAD with nothing downloaded", 0xD060,
       [&](sim::SimUsbChip&, Handle& h) { return out(h, dfu::kDnload, 0); }, UsbError::kStall},
      {"CLRSTATUS with no error", 0xD060,
       [&](sim::SimUsbChip&, Handle& h) { return out(h, dfu::kClrStatus, 0); }, UsbError::kStall},
      {"ABORT with a data stage", 0xD060,
       [&](sim::SimUsbChip&, Handle& h) { return out(h, dfu::kAbort, 0, {0}); }, UsbError::kStall},
      {"UPLOAD, which the chip does not offer", 0xD060,
       [&](sim::SimUsbChip&, Handle& h) { return in(h, dfu::kUpload, 64); }, UsbError::kStall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimUsbChipBus bus;
    auto chip = bus.AddChip(c.productId);
    chip->Device().SetRefusalsExpected(true);
    UsbError error = UsbError::kNone;
    std::unique_ptr<Handle> handle = bus.Open(chip->Place(), &error);
    ASSERT_TRUE(handle) << int(error);
    const bool dfuMode = (c.productId & 0x8000) != 0;
    // The wording of a case decides whether the interface is claimed for it: a case in
    // firmware-management mode without "unclaimed" in its description has interface 0 claimed
    // here. Cases in normal mode claim it themselves where they need to, so a change to a
    // description can change what is tested.
    const bool unclaimed = std::string(c.what).find("unclaimed") != std::string::npos;
    if (dfuMode && !unclaimed) {
      ASSERT_EQ(handle->ClaimInterface(0), UsbError::kNone);
    }
    EXPECT_EQ(c.run(*chip, *handle), c.refusal);
    EXPECT_FALSE(chip->Device().Refusals().empty()) << "refused without a record";
    if (dfuMode) {
      EXPECT_EQ(chip->DfuState(), dfu::kError);
    }
  }
}

// One BCCMD command sent straight to the chip, and its answer.
std::optional<platform::bccmd::Pdu> AskChip(platform::IUsbDeviceHandle& handle, const platform::bccmd::Pdu& pdu) {
  std::vector<std::uint8_t> command = platform::bccmd::EncodeCommand(pdu);
  EXPECT_EQ(handle.ControlTransfer(platform::bccmd::kRequestType, platform::bccmd::kRequest, 0, 0, command, 100,
                                   nullptr),
            platform::UsbError::kNone);
  std::uint8_t bytes[64] = {};
  std::size_t got = 0;
  platform::bccmd::EventAssembler events;
  // Reads until a read brings nothing more, which is how the end of the answer is noticed; got
  // limits each piece to the bytes that came.
  while (handle.InterruptRead(0x81, bytes, 10, &got) == platform::UsbError::kNone) {
    events.Add(std::span(bytes, got));
  }
  const std::optional<std::vector<std::uint8_t>> event = events.Take();
  if (!event) return std::nullopt;
  return platform::bccmd::DecodeEvent(*event);
}

// A write of another length than the key's is answered, with the chip's
// status for a bad request, and changes nothing.
TEST(SimUsbChipTest, AWriteOfAnotherLengthIsAnsweredAsABadRequest) {
  sim::SimUsbChipBus bus;
  auto chip = bus.AddChip(0x5060);
  chip->Device().SetRefusalsExpected(true);
  std::unique_ptr<platform::IUsbDeviceHandle> handle = bus.Open(chip->Place(), nullptr);
  ASSERT_TRUE(handle);
  ASSERT_EQ(handle->ClaimInterface(0), platform::UsbError::kNone);
  platform::bccmd::Pdu pdu;
  pdu.type = platform::bccmd::kTypeSetRequest;
  pdu.variable = platform::bccmd::kVarPersistentStore;
  pdu.sequence = 7;
  pdu.payload = {0x02A3, 2, platform::bccmd::kStoreDefault, 0x1234, 0x5678};  // the model is one word
  const std::optional<platform::bccmd::Pdu> answer = AskChip(*handle, pdu);
  ASSERT_TRUE(answer);
  // The answer carries the number of the request, by which it is told from answers to others.
  EXPECT_EQ(answer->sequence, 7);
  EXPECT_EQ(answer->status, platform::bccmd::kBadRequest);
  EXPECT_EQ(chip->Device().Key(0x02A3), (std::vector<std::uint16_t>{0x5060}));
}

// A read must ask for the length the key holds (as 0x3006 gives it), also
// for a key of no fixed length: anything else is answered as a bad request,
// without the value, and recorded.
TEST(SimUsbChipTest, AReadOfAnotherLengthThanStoredIsAnsweredAsABadRequest) {
  // The stored length is seven words for the name and one for the model, so the cases lie one
  // above, one below and one above it.
  const struct {
    const char* what;
    std::uint16_t key;
    std::uint16_t words;
  } cases[] = {
      {"the name, one word more than stored", 0x0108, 8},
      {"the name, one word less than stored", 0x0108, 6},
      {"the model, two words", 0x02A3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimUsbChipBus bus;
    auto chip = bus.AddChip(0x5060);  // its name "Sim BlueCore" is stored in 7 words
    chip->Device().SetRefusalsExpected(true);
    std::unique_ptr<platform::IUsbDeviceHandle> handle = bus.Open(chip->Place(), nullptr);
    ASSERT_TRUE(handle);
    ASSERT_EQ(handle->ClaimInterface(0), platform::UsbError::kNone);
    platform::bccmd::Pdu pdu;
    pdu.variable = platform::bccmd::kVarPersistentStore;
    pdu.sequence = 9;
    pdu.payload = {c.key, c.words, platform::bccmd::kStoreDefault};
    // Grown to the length the request claims, so for 8 words to 11 in all. The request is well
    // formed in itself, and its disagreement with the stored length is the one thing left to
    // refuse.
    pdu.payload.resize(3u + c.words, 0);
    const std::optional<platform::bccmd::Pdu> answer = AskChip(*handle, pdu);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, platform::bccmd::kBadRequest);
    ASSERT_EQ(answer->payload.size(), 3u + c.words);
    // The answer repeats the three leading words and leaves the room for the value zero, so a
    // reader that overlooked the status would find no part of the real value.
    EXPECT_TRUE(std::all_of(answer->payload.begin() + 3, answer->payload.end(), [](std::uint16_t w) { return w == 0; }));
    EXPECT_EQ(chip->Device().Refusals().size(), 1u);
  }
}

}  // namespace
