// The unit reached through its Bluetooth chip is known as itself at every
// moment of an act, with another unit of its model on the bus: before the
// transfer, during the engine's start pause, while the engine switches it,
// during its download and at the identification after the operation. In
// the real main window over the real engine and simulated chips on USB
// (places told): for each chip, the requests that reached it, and the
// window's text. No request that changes a chip ever reaches another unit;
// the unit is updated, written and identified wherever it is found by its
// address; where nothing tells which chip is the unit nothing more is sent
// and the window says why.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "firmware/FirmwareTexts.h"
#include "firmware/SettingsArchive.h"
#include "platform/Bccmd.h"
#include "platform/ChipDfuEngine.h"
#include "settings/ui/SettingsPages.h"
#include "support/UpdateWindowTest.h"
#include "support/sim/SimUsbChip.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"
#include "transport/PsSettings.h"
#include "transport/RecognitionTexts.h"
#include "transport/UsbVendor.h"

namespace {

using testsupport::DfuFileFor;
using testsupport::Pump;

// A headset whose firmware and settings go through its chip, with settings,
// speed-dial and FM radio pages.
constexpr int kModel = 0x4D15;
constexpr const char* kUnitPlace = "1-3";

class ChipUnit : public testsupport::UpdatePageWindowTest {
 protected:
  void SetUp() override {
    PreparePage();
    m_engine.SetWritesEnabled(true);
    platform::Layers layers = MakeLayers();
    layers.usb = &m_chips;
    layers.dfu = &m_engine;
    m_layers.emplace(layers);
  }

  // The unit on its port, running 4.2 and taking 4.3. With bOtherFirst,
  // another unit of the model is listed before it once plugged in
  // (PlugOther); else after it.
  void AddUnit(bool bOtherFirst = false) {
    if (bOtherFirst) AddOther();
    m_unit = m_chips.AddChip(uint16_t(m_nModel), kUnitPlace);
    // Its address as its store holds it (each chip a bus adds has its own).
    std::array<uint8_t, 8> address{};
    const std::vector<uint16_t> words = m_unit->Device().Key(kPsKeyAddress).value_or(std::vector<uint16_t>{});
    for (std::size_t i = 0; i < words.size() && 2 * i + 1 < address.size(); ++i) {
      address[2 * i] = uint8_t(words[i] & 0xFF);
      address[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    m_unitAddress = FormatPsAddress(address);
    m_unit->Device().SetNewVersion(43, 0, 0, 0);
    if (!bOtherFirst) AddOther();
  }

  // The unit identified (NEXT on page 2): page 3, its server check done.
  void Identify() {
    Dlg().m_nDeviceTarget = m_nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    ASSERT_EQ(Dlg().m_deviceProfile.m_strBdAddress, UnitAddress());
    RunServerCheck();
  }

  // The other unit of the model plugged in at place.
  void PlugOther(const std::string& place) {
    m_other->MoveTo(place);
    m_other->Device().Plug();
  }

  std::string UnitAddress() const { return m_unitAddress; }

  // UPDATE with the model's file; the engine's part runs to its end (the
  // job fails, or the device wait begins).
  void StartTheUpdate() {
    Browse(DfuFileFor(m_nModel));
    Dlg().OnBnClickedAction();
    RunTheEnginesPart();
  }
  void RunTheEnginesPart() {
    ASSERT_TRUE(Pump([&] {
      return Page().m_job.m_bFinished == 1 || Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
    }));
  }
  void RunToTheEnd() { ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), nullptr, nullptr)); }

  // Every request that changes a chip which reached it: store writes, DFU
  // requests, DETACH and resets.
  static int Changes(sim::SimUsbChip& chip) {
    return int(chip.Device().Writes().size() + chip.DfuRequests().size()) + chip.Detaches() + chip.Resets();
  }
  std::string Requests() {
    return "the unit: " + std::to_string(Changes(*m_unit)) + " changing requests, " +
           std::to_string(m_unit->Device().Manifests()) + " images applied; the other unit: " +
           std::to_string(Changes(*m_other)) + "; status: " + Status();
  }

  // The unit (and the other one, as AddUnit places it) running 4.2 and
  // taking the backup of 3.8, whose settings were archived; identified, on
  // the restore page loaded.
  void ReachRestorePage(bool bOtherFirst) {
    AddUnit(bOtherFirst);
    m_unit->Device().SetNewVersion(38, 0, 0, 0);
    WriteArchive(testsupport::ArchivedSettings(kModel, 3, 8));
    const std::string name = GetModelName(kModel, 1);
    m_server.SetBody("Revisions", name + ":v3.8:backup.img\n");
    m_server.SetBody("backup.img", DfuFileFor(kModel));
    FirmwareRestore().SetManualTimers(true);
    ASSERT_NO_FATAL_FAILURE(Identify());
    Dlg().OnBnClickedRestore();
    ASSERT_EQ(Dlg().m_nPage, 4);
    RunRestoreLoad();
  }

  bool Archived() const { return std::filesystem::exists(SettingsArchivePath(GetModelName(m_nModel, 1))); }

  std::string LastBox() const { return m_answers.m_boxes.empty() ? std::string() : m_answers.m_boxes.back(); }

  sim::SimUsbChipBus m_chips;
  platform::ChipDfuEngine m_engine{m_chips, sim::FastChipTimings()};
  std::optional<platform::ScopedLayers> m_layers;
  std::shared_ptr<sim::SimUsbChip> m_unit;
  std::shared_ptr<sim::SimUsbChip> m_other;
  std::string m_unitAddress;
  int m_nModel = kModel;

 private:
  void AddOther() {
    m_other = m_chips.AddChip(uint16_t(m_nModel), "1-9");
    m_other->Device().Unplug();
  }
};

// --- an update through the engine, at each moment ---

enum class Moment {
  kBeforeTheTransfer,  // before UPDATE
  kEnginesPause,       // while the engine waits before it is bound to the unit
  kAfterTheOperation,  // the unit has applied its image; the identification that follows
};

enum class Situation {
  kBackAtItsPlace,        // the unit leaves the bus and is back on its port
  kAtAnotherPlace,        // ... back on another port
  kOtherThereFromTheStart,// another unit plugged in before the act; the unit leaves
  kOtherPluggedInBeside,  // another unit plugged in then, beside the unit
  kSwappedForAnother,     // the unit leaves, another unit is plugged into its port
  kUnitSilent,            // the unit stops answering its store's questions
  kUnitSilentBesideAnother,  // ... with another unit of its model plugged in beside it
  // The unit leaves the bus and comes back with a store that does not tell
  // its address (a chip that cannot tell who it is): on its port, or on
  // another, where it cannot be told from another unit.
  kUntoldAtItsPlace,
  kUntoldElsewhere,
  // ... back on its port, and a device of its model that the engine does
  // not reach (no interface of the chip's) plugged in beside it.
  kUntoldBesideAnother,
  // After its restart: the unit pulled out, nothing plugged in; pulled out
  // with a chip of another model plugged in on another port; back on its
  // port under another model's product id (a device the update gave
  // another USB identity, or another device put there: nothing tells);
  // still on its port in its update mode when a chip of another model is
  // plugged in on another port.
  kPulledAlone,
  kPulledAnotherModelElsewhere,
  kBackUnderAnotherId,
  kAnotherModelBesideIt,
};

struct MomentCase {
  const char* name;
  Moment moment;
  Situation situation;
  std::string english;  // the status line once the window is free
  int nUnitImages;      // images the unit applied
  bool bArchived;       // the settings were archived (the act went past its checks)
  bool bNotSameBox;     // the box that asks for the recognised device
};

void PrintTo(const MomentCase& c, std::ostream* os) { *os << c.name; }

class ChipUnitMoments : public ChipUnit, public ::testing::WithParamInterface<MomentCase> {
 protected:
  // What happens to the units at the moment.
  void Happen(Situation situation, bool bUnitAway) {
    switch (situation) {
      case Situation::kBackAtItsPlace: m_unit->MoveTo(kUnitPlace); break;
      case Situation::kAtAnotherPlace: m_unit->MoveTo("1-5"); break;
      case Situation::kOtherThereFromTheStart: m_unit->Device().Unplug(); break;
      case Situation::kOtherPluggedInBeside:
        PlugOther("1-4");
        if (bUnitAway) m_unit->MoveTo(kUnitPlace);
        break;
      case Situation::kSwappedForAnother:
        m_unit->Device().Unplug();
        PlugOther(kUnitPlace);
        break;
      case Situation::kUnitSilent:
      case Situation::kUnitSilentBesideAnother:
        if (bUnitAway) m_unit->MoveTo(kUnitPlace);
        m_unit->SetSilent(true);
        if (situation == Situation::kUnitSilentBesideAnother) PlugOther("1-4");
        break;
      case Situation::kUntoldAtItsPlace:
      case Situation::kUntoldElsewhere:
      case Situation::kUntoldBesideAnother:
        m_unit->SetPsStatus(kPsKeyAddress, platform::bccmd::kError);
        m_unit->MoveTo(situation == Situation::kUntoldElsewhere ? "1-5" : kUnitPlace);
        if (situation == Situation::kUntoldBesideAnother) m_chips.AddOther(GetMakerUsbVendorId(), uint16_t(m_nModel));
        break;
      case Situation::kPulledAlone: m_unit->Device().Unplug(); break;
      case Situation::kPulledAnotherModelElsewhere:
        m_unit->Device().Unplug();
        m_third = m_chips.AddChip(kOtherModel, "1-6");
        break;
      case Situation::kBackUnderAnotherId:
        m_unit->Device().OnReturn([](sim::SimBlueCoreDevice& device) { device.SetProductId(kOtherModel); });
        m_unit->Device().ComeBack();
        break;
      case Situation::kAnotherModelBesideIt: m_third = m_chips.AddChip(kOtherModel, "1-6"); break;
    }
  }

  // A chip of another model whose firmware and settings go through its chip.
  static constexpr uint16_t kOtherModel = 0x5060;
  std::shared_ptr<sim::SimUsbChip> m_third;
};

TEST_P(ChipUnitMoments, NoOtherUnitIsChangedAndTheWindowSaysWhatBecameOfTheUnit) {
  const MomentCase& c = GetParam();
  AddUnit();
  ASSERT_NO_FATAL_FAILURE(Identify());
  if (c.situation == Situation::kOtherThereFromTheStart) PlugOther("1-4");
  switch (c.moment) {
    case Moment::kBeforeTheTransfer:
      Happen(c.situation, false);
      StartTheUpdate();
      break;
    case Moment::kEnginesPause: {
      bool bDone = false;
      m_clock.m_onTime = [&](long long) {
        if (bDone) return;
        bDone = true;
        Happen(c.situation, false);
      };
      StartTheUpdate();
      break;
    }
    case Moment::kAfterTheOperation:
      // The unit stays away after its restart until the moment comes (or
      // on its port in its update mode).
      m_unit->Device().SetReturn(c.situation == Situation::kAnotherModelBesideIt ? sim::SimDfuReturn::kManagementMode
                                                                                 : sim::SimDfuReturn::kNever);
      StartTheUpdate();
      if (Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) Happen(c.situation, true);
      break;
  }
  RunToTheEnd();
  m_clock.m_onTime = nullptr;
  // What the window does next on its own (the identification the user's
  // NEXT would start, where the one after the operation found nothing).
  QCoreApplication::processEvents();
  EXPECT_EQ(Changes(*m_other), 0) << Requests();
  if (m_third) {
    EXPECT_EQ(Changes(*m_third), 0) << Requests();
  }
  EXPECT_EQ(Status(), c.english) << Requests();
  EXPECT_EQ(m_unit->Device().Manifests(), c.nUnitImages) << Requests();
  EXPECT_EQ(Archived(), c.bArchived);
  EXPECT_EQ(LastBox() == GetStrDeviceNotSame(LANG_ENGLISH), c.bNotSameBox) << LastBox();
  // A unit said to be disconnected is forgotten: the window no longer
  // takes anything for it.
  if (c.english.find(GetStrDeviceDisconnected(LANG_ENGLISH)) != std::string::npos) {
    EXPECT_EQ(Dlg().m_bRecognized, 0);
    EXPECT_FALSE(Dlg().m_recognisedUnit.IsKnown());
  }
  if (c.english == "Firmware updated successfully") {
    EXPECT_EQ(Dlg().m_bRecognized, 1);
    EXPECT_EQ(Dlg().m_nPage, 3);
    // A unit taken by its place keeps the address it was known by.
    if (c.situation != Situation::kUntoldAtItsPlace) {
      EXPECT_EQ(Dlg().m_deviceProfile.m_strBdAddress, UnitAddress()) << "identified again as itself";
    }
    EXPECT_EQ(Dlg().m_recognisedUnit.Address(), UnitAddress());
    EXPECT_EQ(Dlg().m_recognisedUnit.places, std::vector<std::string>{m_unit->Place()}) << "where it is now";
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 3);
  }
}

constexpr const char* kUpdated = "Firmware updated successfully";
constexpr const char* kCrowded = "Failed to update firmware. USB not match (2).";
constexpr const char* kSilent =
    "Failed to update firmware. The device does not answer. Switch it off and on, reconnect it and try again";
// The unit left during the wait after its restart: said as on every route.
const std::string kGoneInTheWait = "Failed to update firmware. " + GetStrDeviceDisconnected(LANG_ENGLISH);

const MomentCase kMoments[] = {
    {"BeforeTheTransfer_BackAtItsPlace", Moment::kBeforeTheTransfer, Situation::kBackAtItsPlace, kUpdated, 1, true,
     false},
    {"BeforeTheTransfer_AtAnotherPlace", Moment::kBeforeTheTransfer, Situation::kAtAnotherPlace, kUpdated, 1, true,
     false},
    {"BeforeTheTransfer_OtherThereFromTheStart", Moment::kBeforeTheTransfer, Situation::kOtherThereFromTheStart,
     "Failed to update firmware. Not the recognized device[9][2]", 0, false, true},
    {"BeforeTheTransfer_OtherPluggedInBeside", Moment::kBeforeTheTransfer, Situation::kOtherPluggedInBeside, kCrowded,
     0, false, false},
    {"BeforeTheTransfer_SwappedForAnother", Moment::kBeforeTheTransfer, Situation::kSwappedForAnother,
     "Failed to update firmware. Not the recognized device[9][2]", 0, false, true},
    {"BeforeTheTransfer_UnitSilent", Moment::kBeforeTheTransfer, Situation::kUnitSilent,
     "Failed to update firmware. The device does not answer. Switch it off and on, reconnect it and try again[9][3]",
     0, false, false},

    {"EnginesPause_BackAtItsPlace", Moment::kEnginesPause, Situation::kBackAtItsPlace, kUpdated, 1, true, false},
    {"EnginesPause_AtAnotherPlace", Moment::kEnginesPause, Situation::kAtAnotherPlace, kUpdated, 1, true, false},
    {"EnginesPause_OtherThereFromTheStart", Moment::kEnginesPause, Situation::kOtherThereFromTheStart, kCrowded, 0,
     false, false},
    {"EnginesPause_OtherPluggedInBeside", Moment::kEnginesPause, Situation::kOtherPluggedInBeside, kCrowded, 0, true,
     false},
    {"EnginesPause_SwappedForAnother", Moment::kEnginesPause, Situation::kSwappedForAnother,
     "Failed to update firmware. Not the recognized device[8][2]", 0, true, true},
    {"EnginesPause_UnitSilent", Moment::kEnginesPause, Situation::kUnitSilent,
     "Failed to update firmware. The device does not answer. Switch it off and on, reconnect it and try again[8][2]",
     0, true, false},

    {"AfterTheOperation_BackAtItsPlace", Moment::kAfterTheOperation, Situation::kBackAtItsPlace, kUpdated, 1, true,
     false},
    {"AfterTheOperation_AtAnotherPlace", Moment::kAfterTheOperation, Situation::kAtAnotherPlace, kUpdated, 1, true,
     false},
    {"AfterTheOperation_OtherThereFromTheStart", Moment::kAfterTheOperation, Situation::kOtherThereFromTheStart,
     kCrowded, 0, false, false},
    {"AfterTheOperation_OtherPluggedInBeside", Moment::kAfterTheOperation, Situation::kOtherPluggedInBeside, kUpdated,
     1, true, false},
    {"AfterTheOperation_SwappedForAnother", Moment::kAfterTheOperation, Situation::kSwappedForAnother,
     kGoneInTheWait + "[9][12]", 1, true, false},
    {"AfterTheOperation_PulledAlone", Moment::kAfterTheOperation, Situation::kPulledAlone, kGoneInTheWait + "[9][8]",
     1, true, false},
    {"AfterTheOperation_PulledAnotherModelElsewhere", Moment::kAfterTheOperation,
     Situation::kPulledAnotherModelElsewhere, kGoneInTheWait + "[9][12]", 1, true, false},
    {"AfterTheOperation_BackUnderAnotherId", Moment::kAfterTheOperation, Situation::kBackUnderAnotherId,
     "Failed to update firmware. Not the recognized device[9][12]", 1, true, true},
    {"AfterTheOperation_AnotherModelBesideIt", Moment::kAfterTheOperation, Situation::kAnotherModelBesideIt,
     "Failed to update firmware. Not the recognized device[9][12]", 1, true, true},
    {"BeforeTheTransfer_UntoldAtItsPlace", Moment::kBeforeTheTransfer, Situation::kUntoldAtItsPlace, kUpdated, 1,
     true, false},
    {"BeforeTheTransfer_UntoldElsewhere", Moment::kBeforeTheTransfer, Situation::kUntoldElsewhere,
     "Failed to update firmware. Not the recognized device[9][2]", 0, false, true},
    {"EnginesPause_UntoldAtItsPlace", Moment::kEnginesPause, Situation::kUntoldAtItsPlace, kUpdated, 1, true, false},
    {"EnginesPause_UntoldElsewhere", Moment::kEnginesPause, Situation::kUntoldElsewhere,
     "Failed to update firmware. Not the recognized device[8][2]", 0, true, true},
    {"EnginesPause_UntoldBesideAnother", Moment::kEnginesPause, Situation::kUntoldBesideAnother,
     "Failed to update firmware. " + GetStrUnitNotTold(LANG_ENGLISH) + "[8][2]", 0, true, false},
    {"AfterTheOperation_UntoldAtItsPlace", Moment::kAfterTheOperation, Situation::kUntoldAtItsPlace, kUpdated, 1, true,
     false},
    {"AfterTheOperation_UntoldElsewhere", Moment::kAfterTheOperation, Situation::kUntoldElsewhere,
     kGoneInTheWait + "[9][12]", 1, true, false},

    {"AfterTheOperation_UnitSilent", Moment::kAfterTheOperation, Situation::kUnitSilent,
     "Failed to recognize device. The device was found but does not answer. Switch it off and on, then connect it "
     "again.",
     1, true, false},
    // Silent beside another unit of its model: said not to answer, not to
    // be told apart (which would send the user to unplug the other one).
    {"AfterTheOperation_UnitSilentBesideAnother", Moment::kAfterTheOperation, Situation::kUnitSilentBesideAnother,
     "Failed to recognize device. The device was found but does not answer. Switch it off and on, then connect it "
     "again.",
     1, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChipUnitMoments, ::testing::ValuesIn(kMoments),
                         [](const ::testing::TestParamInfo<MomentCase>& info) { return info.param.name; });

// --- the engine's switch, the download ---

// Another unit plugged in while the engine waits for the unit to switch
// (its button not yet held): the unit comes back in firmware-management
// mode on its port, where it tells no address, and another unit of its
// model has been seen since: it is sent no download, and the other unit
// nothing at all.
TEST_F(ChipUnit, AnotherUnitSeenWhileTheUnitSwitchesStopsTheDownload) {
  AddUnit();
  ASSERT_NO_FATAL_FAILURE(Identify());
  m_unit->IgnoreDetaches(1000);
  Browse(DfuFileFor(kModel));
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return m_unit->Detaches() > 0; }));
  PlugOther("1-4");
  m_unit->IgnoreDetaches(0);
  RunTheEnginesPart();
  RunToTheEnd();
  EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrUnitNotTold(LANG_ENGLISH) + ".") << Requests();
  EXPECT_EQ(Changes(*m_other), 0) << Requests();
  for (const std::string& request : m_unit->DfuRequests()) {
    EXPECT_FALSE(request.starts_with("DNLOAD")) << request;
  }
  EXPECT_EQ(m_unit->Device().Manifests(), 0);
}

// The unit pulled out during its download, with another unit of its model
// on the bus by the time the update ends: it is the unit that left, said to
// be disconnected with the code of its step, and the window forgets it.
TEST_F(ChipUnit, AUnitPulledDuringItsDownloadBesideAnotherIsDisconnected) {
  AddUnit();
  ASSERT_NO_FATAL_FAILURE(Identify());
  m_unit->UnplugAtBlock(2);
  StartTheUpdate();
  ASSERT_EQ(Page().m_job.m_bFinished, 1) << Status();
  PlugOther("1-4");
  RunToTheEnd();
  EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrDeviceDisconnected(LANG_ENGLISH) + "[8][5]");
  EXPECT_EQ(Changes(*m_other), 0) << Requests();
  EXPECT_EQ(Dlg().m_bRecognized, 0) << "the window forgets the unit gone";
}

// The unit pulled out during its download with another unit of its model
// plugged in beside it while the download ran (0x5060 too, whose settings
// page differs): the unit left, whoever else is there, and the window says
// so with the code of its step, as it does of a unit alone.
TEST_F(ChipUnit, AUnitPulledDuringItsDownloadWithAnotherPluggedInIsDisconnected) {
  for (const int nModel : {kModel, 0x5060}) {
    SCOPED_TRACE(nModel);
    if (m_unit) m_chips.Remove(m_unit);
    if (m_other) m_chips.Remove(m_other);
    m_nModel = nModel;
    AddUnit();
    ASSERT_NO_FATAL_FAILURE(Identify());
    m_other->MoveTo("1-4");
    m_other->Device().Unplug();
    m_unit->OnBlock(1, [other = m_other] { other->Device().Plug(); });
    m_unit->UnplugAtBlock(2);
    StartTheUpdate();
    RunToTheEnd();
    EXPECT_TRUE(m_other->Device().IsPresent());
    EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrDeviceDisconnected(LANG_ENGLISH) + "[8][5]")
        << Requests();
    EXPECT_EQ(Changes(*m_other), 0) << Requests();
    EXPECT_EQ(Dlg().m_bRecognized, 0) << "the window forgets the unit gone";
  }
}

// The same over the simulated engine, whose USB layer tells no places: the
// other unit plugged in while the unit's download runs, the unit pulled out
// at its next block. The engine's session, bound to the unit, says that its
// device has gone.
class ChipUnitWithoutPlaces : public testsupport::UpdatePageWindowTest {
 protected:
  void SetUp() override { PreparePage(); }
};

// The session reports its device gone (the engine's fault), or the user
// pulls the unit out after the other was plugged in (the download meets it
// gone at its next block): the same words.
class ChipUnitWithoutPlacesPulled : public ChipUnitWithoutPlaces, public ::testing::WithParamInterface<bool> {};

TEST_P(ChipUnitWithoutPlacesPulled, BesideAnotherIsDisconnected) {
  const bool bPulledByHand = GetParam();
  auto unit = m_bus.AddBlueCoreDevice(kModel);
  auto other = m_bus.AddBlueCoreDevice(kModel);
  other->Unplug();
  Dlg().m_nDeviceTarget = kModel;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  RunServerCheck();
  if (bPulledByHand) {
    unit->OnDownloadBlock(1, [unit, other] {
      other->Plug();
      unit->Unplug();
    });
  } else {
    unit->OnDownloadBlock(1, [other] { other->Plug(); });
    unit->FailActivity(platform::kDfuActivityDownload, platform::kDfuNoDevice, 2);
  }
  Browse(DfuFileFor(kModel));
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  EXPECT_TRUE(other->IsPresent());
  EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrDeviceDisconnected(LANG_ENGLISH) + "[8][5]");
  EXPECT_EQ(unit->Manifests(), 0);
  EXPECT_TRUE(other->Activities().empty());
  EXPECT_TRUE(other->Writes().empty());
  EXPECT_EQ(Dlg().m_bRecognized, 0) << "the window forgets the unit gone";
}

INSTANTIATE_TEST_SUITE_P(How, ChipUnitWithoutPlacesPulled, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "PulledByHand" : "SessionSaysGone";
                         });

// The keys the update resets before the firmware moves go only to the unit:
// another unit put in its place while the box about the settings archive
// was open (the update checked the unit before it) is not written to.
TEST_F(ChipUnit, KeysPlannedForTheUnitAreNotWrittenToAnotherInItsPlace) {
  m_nModel = 0x4D10;  // its VOX switches of firmware 3.2 are reset
  AddUnit();
  for (const auto& chip : {m_unit, m_other}) {
    chip->Device().SetVersion(32, 0, 0, 0);
    chip->Device().SetKey(kPsKeyIntercomVox, {1});
    chip->Device().SetKey(kPsKeyHandsfreeVox, {1});
  }
  ASSERT_NO_FATAL_FAILURE(Identify());
  std::filesystem::create_directories(SettingsArchivePath(GetModelName(m_nModel, 1)));  // cannot be written
  m_answers.m_onBox = [&](QWidget*) {
    if (m_unit->Device().IsPresent()) {
      m_unit->Device().Unplug();
      PlugOther(kUnitPlace);
    }
  };
  StartTheUpdate();
  RunToTheEnd();
  m_answers.m_onBox = nullptr;
  EXPECT_EQ(Status(), "Failed to update firmware. Not the recognized device[9][10]") << Requests();
  EXPECT_EQ(Changes(*m_other), 0) << Requests();
  EXPECT_TRUE(m_unit->Device().Writes().empty());
}

// --- the identification after an operation ---

// Another unit plugged in as the unit comes back from its restore, listed
// before or after it: the unit is identified as itself, the archived
// settings are written back to it, and the other unit is only asked its
// address.
class ChipUnitRestore : public ChipUnit, public ::testing::WithParamInterface<bool> {};

TEST_P(ChipUnitRestore, TheArchivedSettingsGoToTheUnitWhoeverElseIsThere) {
  ASSERT_NO_FATAL_FAILURE(ReachRestorePage(GetParam()));
  m_unit->Device().SetReturn(sim::SimDfuReturn::kNever);
  m_unit->Device().ClearLog();
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
  RunTheEnginesPart();
  ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) << Status();
  PlugOther("1-4");
  m_unit->MoveTo(kUnitPlace);
  RunToTheEnd();
  EXPECT_EQ(Status(), "Firmware restored successfully") << Requests();
  EXPECT_EQ(Changes(*m_other), 0) << Requests();
  bool bWrittenBack = false;
  for (const auto& write : m_unit->Device().Writes()) bWrittenBack = bWrittenBack || write.key == kPsKeySpeedDial0;
  EXPECT_TRUE(bWrittenBack) << Requests();
  EXPECT_EQ(Dlg().m_bRecognized, 1);
  EXPECT_EQ(Dlg().m_deviceProfile.m_strBdAddress, UnitAddress());
  EXPECT_EQ(Dlg().m_deviceProfile.m_strSpeedDial[0], "*31#+4312345") << "the archived number, read back from the unit";
}

INSTANTIATE_TEST_SUITE_P(BusOrders, ChipUnitRestore, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OtherListedFirst" : "OtherListedSecond";
                         });

// The unit comes back from its restore with a store that does not tell its
// address: on its port it is the unit (nothing tells otherwise), and the
// archived settings go back into it, the window keeping the address it
// knew; on another port it cannot be told from another unit of its model:
// nothing is written, and, its own port empty, it is said to have been
// disconnected, the window forgetting it.
class ChipUnitUntoldAfterRestore : public ChipUnit, public ::testing::WithParamInterface<bool> {};

TEST_P(ChipUnitUntoldAfterRestore, TheSettingsGoBackOnlyAtTheUnitsPlace) {
  const bool bAtItsPlace = GetParam();
  ASSERT_NO_FATAL_FAILURE(ReachRestorePage(false));
  m_unit->Device().SetReturn(sim::SimDfuReturn::kNever);
  m_unit->Device().ClearLog();
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
  RunTheEnginesPart();
  ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) << Status();
  const std::size_t nWritesBefore = m_unit->Device().Writes().size();
  m_unit->SetPsStatus(kPsKeyAddress, platform::bccmd::kError);
  m_unit->MoveTo(bAtItsPlace ? kUnitPlace : "1-5");
  RunToTheEnd();
  QCoreApplication::processEvents();
  int nWrittenBack = 0;
  const auto& writes = m_unit->Device().Writes();
  for (std::size_t i = nWritesBefore; i < writes.size(); ++i) nWrittenBack += writes[i].key == kPsKeySpeedDial0;
  if (bAtItsPlace) {
    EXPECT_EQ(Dlg().m_recognisedUnit.Address(), UnitAddress()) << "the address the window knew";
    EXPECT_EQ(Status(), "Firmware restored successfully") << Requests();
    EXPECT_EQ(nWrittenBack, 1) << Requests();
    EXPECT_EQ(Dlg().m_bRecognized, 1);
    EXPECT_EQ(Dlg().m_recognisedUnit.places, std::vector<std::string>{kUnitPlace});
  } else {
    EXPECT_EQ(Status(), "Failed to restore firmware. " + GetStrDeviceDisconnected(LANG_ENGLISH) + "[9][12]")
        << Requests();
    EXPECT_EQ(Dlg().m_bRecognized, 0);
    EXPECT_EQ(nWrittenBack, 0) << Requests();
    EXPECT_EQ(m_unit->Device().Writes().size(), nWritesBefore) << Requests();
  }
}

INSTANTIATE_TEST_SUITE_P(Back, ChipUnitUntoldAfterRestore, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "AtItsPlace" : "Elsewhere";
                         });

// A restore whose identification afterwards does not find the unit's chip
// (it is away for a moment) hands over to the identification NEXT runs,
// with the archived settings: the unit back, they are written to it, and
// the restore has succeeded; another unit's chip on another port that
// tells no address is not taken for the unit: it is written nothing, not
// recognised, and the restore has failed.
class ChipUnitHandedOverRestore : public ChipUnit, public ::testing::WithParamInterface<bool> {};

TEST_P(ChipUnitHandedOverRestore, TheArchivedSettingsGoToTheUnitAlone) {
  const bool bOtherInItsPlace = GetParam();
  ASSERT_NO_FATAL_FAILURE(ReachRestorePage(false));
  std::vector<OperationOutcome::Kind> told;
  QObject watch;
  QObject::connect(&Dlg(), &CUpdaterDlg::OperationEnded, &watch,
                   [&told](const OperationOutcome& o) { told.push_back(o.kind); });
  int nIdentifications = 0;
  std::size_t nUnitWritesBefore = 0;
  Dlg().SetExchangeObserver([&] {
    if (Dlg().m_nPage != 2) return;
    if (++nIdentifications == 1) {
      m_unit->Device().Unplug();
    } else if (nIdentifications == 2) {
      nUnitWritesBefore = m_unit->Device().Writes().size();
      if (bOtherInItsPlace) {
        m_other->SetPsStatus(kPsKeyAddress, platform::bccmd::kError);
        PlugOther("1-4");
      } else {
        m_unit->Device().Plug();
      }
    }
  });
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
  RunTheEnginesPart();
  RunToTheEnd();
  ASSERT_TRUE(Pump([&] { return nIdentifications == 2 && !Dlg().IsOperationRunning(); })) << Requests();
  QCoreApplication::processEvents();
  bool bWrittenBack = false;
  const auto& writes = m_unit->Device().Writes();
  for (std::size_t i = nUnitWritesBefore; i < writes.size(); ++i) {
    bWrittenBack = bWrittenBack || writes[i].key == kPsKeySpeedDial0;
  }
  EXPECT_EQ(Changes(*m_other), 0) << Requests();
  ASSERT_FALSE(told.empty());
  if (bOtherInItsPlace) {
    // Elsewhere than the unit's place, it is not taken for the unit.
    EXPECT_EQ(Status(), "Failed to recognize device. Not the recognized device.");
    EXPECT_EQ(Dlg().m_bStatusOk, 0);
    EXPECT_EQ(told.back(), OperationOutcome::Kind::kFailed);
    EXPECT_EQ(Dlg().m_bRecognized, 0) << "the other unit is not taken for the unit";
  } else {
    EXPECT_TRUE(bWrittenBack) << Requests();
    EXPECT_EQ(Status(), "Firmware restored successfully") << Requests();
    EXPECT_EQ(Dlg().m_deviceProfile.m_strSpeedDial[0], "*31#+4312345") << "the archived number, read back";
    EXPECT_EQ(told.back(), OperationOutcome::Kind::kSucceeded);
  }
}

INSTANTIATE_TEST_SUITE_P(AtNext, ChipUnitHandedOverRestore, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OtherTellingNoAddress" : "UnitBack";
                         });

// A SAVE on the settings page and on the FM radio page with another unit of
// the model plugged in after the recognition, listed before or after the
// unit: the unit is written, and identified again as itself; the other unit
// is only asked its address.
TEST_F(ChipUnit, ASaveReachesTheUnitAndItStaysRecognisedBesideAnother) {
  for (const int nPage : {5, 6}) {
    for (const bool bOtherFirst : {false, true}) {
      SCOPED_TRACE(std::string(nPage == 5 ? "settings" : "FM radio") +
                   (bOtherFirst ? ", the other unit listed first" : ", the other unit listed second"));
      if (m_unit) m_chips.Remove(m_unit);
      if (m_other) m_chips.Remove(m_other);
      AddUnit(bOtherFirst);
      ASSERT_NO_FATAL_FAILURE(Identify());
      PlugOther("1-4");
      Dlg().GoToPage(nPage);
      ASSERT_EQ(Dlg().m_nPage, nPage);
      CSettingsPageBase* page = Dlg().GetSettingsPage(nPage);
      std::uint16_t nKey = 0;
      if (nPage == 5) {
        page->m_profileEdited.m_nEdrOff = 1 - Dlg().m_deviceProfile.m_nEdrOff;
        nKey = kPsKeyFeatureMask;
      } else {
        page->m_profileEdited.m_nFmPreset[0] = 9120;
        nKey = kPsKeyFmRecord;
      }
      m_unit->Device().ClearLog();
      Dlg().OnBnClickedAction();
      QCoreApplication::processEvents();
      bool bWritten = false;
      for (const auto& write : m_unit->Device().Writes()) bWritten = bWritten || write.key == nKey;
      EXPECT_TRUE(bWritten) << Requests();
      EXPECT_EQ(Changes(*m_other), 0) << Requests();
      EXPECT_EQ(Dlg().m_bRecognized, 1) << Status();
      EXPECT_EQ(Dlg().m_nPage, nPage) << Status();
      EXPECT_EQ(Dlg().m_deviceProfile.m_strBdAddress, UnitAddress());
      EXPECT_NE(Status().find("saved successfully"), std::string::npos) << Status();
      EXPECT_TRUE(m_answers.m_boxes.empty()) << m_answers.m_boxes.front();
    }
  }
}

// A unit recognised in firmware-management mode, where its chip tells no
// address (the window knows it by its place), pulled out; then UPDATE with
// a chip in that mode plugged in: the unit itself back on its port is
// updated; another unit of the model on another port is sent nothing, and
// the window says that it is not the recognised device.
class ChipUnitInFirmwareMode : public ChipUnit, public ::testing::WithParamInterface<bool> {};

TEST_P(ChipUnitInFirmwareMode, IsUpdatedOnlyAtItsPlace) {
  const bool bAtItsPlace = GetParam();
  m_unit = m_chips.AddChip(uint16_t(kModel | 0x8000), kUnitPlace);
  m_other = m_chips.AddChip(uint16_t(kModel | 0x8000), "1-4");
  m_other->Device().Unplug();
  Dlg().m_nDeviceTarget = kModel;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  EXPECT_FALSE(Dlg().m_recognisedUnit.TellsAddress());
  EXPECT_EQ(Dlg().m_recognisedUnit.places, std::vector<std::string>{kUnitPlace});
  RunServerCheck();
  m_unit->Device().Unplug();
  if (bAtItsPlace) {
    m_unit->Device().Plug();
  } else {
    m_other->Device().Plug();
  }
  StartTheUpdate();
  RunToTheEnd();
  EXPECT_EQ(Changes(*m_other), 0) << Requests();
  if (bAtItsPlace) {
    EXPECT_EQ(m_unit->Device().Manifests(), 1) << Requests();
  } else {
    EXPECT_EQ(Status(), "Failed to update firmware. Not the recognized device[8][2]") << Requests();
  }
}

INSTANTIATE_TEST_SUITE_P(Back, ChipUnitInFirmwareMode, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TheUnitAtItsPlace" : "AnotherElsewhere";
                         });

// A unit whose store does not tell its address, recognised so (the window
// knows it by its place alone), pulled out, and a chip that cannot tell its
// address either plugged in: the unit itself back on its port, or another
// unit of the model on another port. A SAVE writes the unit at its place;
// the other unit is written nothing, and the window says so.
TEST_F(ChipUnit, ASaveToAUnitKnownByItsPlaceWritesOnlyAtItsPlace) {
  for (const bool bAtItsPlace : {true, false}) {
    SCOPED_TRACE(bAtItsPlace ? "the unit back on its port" : "another unit on another port");
    if (m_unit) m_chips.Remove(m_unit);
    if (m_other) m_chips.Remove(m_other);
    AddUnit();
    m_unit->SetPsStatus(kPsKeyAddress, platform::bccmd::kError);
    m_other->SetPsStatus(kPsKeyAddress, platform::bccmd::kError);
    Dlg().m_nDeviceTarget = m_nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    EXPECT_FALSE(Dlg().m_recognisedUnit.TellsAddress());
    EXPECT_EQ(Dlg().m_recognisedUnit.places, std::vector<std::string>{kUnitPlace});
    RunServerCheck();
    m_unit->Device().Unplug();
    if (bAtItsPlace) {
      m_unit->MoveTo(kUnitPlace);
    } else {
      PlugOther("1-4");
    }
    Dlg().GoToPage(5);
    ASSERT_EQ(Dlg().m_nPage, 5);
    CSettingsPageBase* page = Dlg().GetSettingsPage(5);
    page->m_profileEdited.m_nEdrOff = 1 - Dlg().m_deviceProfile.m_nEdrOff;
    m_unit->Device().ClearLog();
    Dlg().OnBnClickedAction();
    QCoreApplication::processEvents();
    bool bWritten = false;
    for (const auto& write : m_unit->Device().Writes()) bWritten = bWritten || write.key == kPsKeyFeatureMask;
    EXPECT_EQ(bWritten, bAtItsPlace) << Requests();
    EXPECT_EQ(Changes(*m_other), 0) << Requests();
    if (bAtItsPlace) {
      EXPECT_NE(Status().find("saved successfully"), std::string::npos) << Status();
      EXPECT_EQ(Dlg().m_recognisedUnit.places, std::vector<std::string>{kUnitPlace});
    } else {
      EXPECT_EQ(Status(), "Failed to save device setting. Not the recognized device.");
    }
    m_answers.m_boxes.clear();
  }
}

}  // namespace
