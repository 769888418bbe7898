// Identification of the models reached through their Bluetooth chip, end to
// end: the program's identification and BlueCore path over the Linux engine
// (platform/ChipDfuEngine.h), with the simulated chip behind the USB seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/DeviceHeader.h"
#include "platform/Bccmd.h"
#include "platform/ChipDfuEngine.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimUsbChip.h"
#include "text/Texts.h"
#include "transport/FakeRecognitionHost.h"
#include "transport/Identification.h"
#include "transport/PsSettings.h"
#include "transport/RecognitionTexts.h"
#include "transport/StoreUnit.h"
#include "transport/UsbVendor.h"

namespace {

constexpr const char* kRecognizedStatus = "Device recognized successfully. Ready for FIRMWARE UPDATE.";

class ChipIdentification : public ::testing::Test {
 protected:
  ChipIdentification() : engine(chips, sim::FastChipTimings()) {}

  int Identify(const CDeviceProfile* pSaved = nullptr) {
    platform::Layers layers = hid.Layers();
    layers.usb = &chips;
    layers.dfu = &engine;
    platform::ScopedLayers scoped(layers);
    auto path = MakeBlueCorePath();
    return IdentifyDevice(host, *path, pSaved, true);
  }

  static int Sets(const sim::SimUsbChip& chip) {
    const std::vector<std::string> commands = chip.Commands();
    return int(std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.starts_with("set"); }));
  }

  sim::SimBus hid;  // no HID device: the identification goes on to the chip
  sim::SimUsbChipBus chips;
  platform::ChipDfuEngine engine;
  testsupport::FakeRecognitionHost host;
};

TEST_F(ChipIdentification, AModelInNormalModeIsReadOverItsChip) {
  auto chip = chips.AddChip(0x5060);
  chip->Device().SetName("Tevlo Rider");
  chip->Device().SetVersion(42, 0, 1, 3);
  chip->Device().SetKey(kPsKeyFeatureWord, {0x0059, 0});

  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(host.Get(SharedValue::DeviceTarget), 0x5060);
  EXPECT_EQ(host.Get(SharedValue::UsbStatus), 0x5060);
  EXPECT_EQ(host.profile.m_strDeviceName, "Tevlo Rider");
  EXPECT_EQ(host.profile.m_strBdAddress, "5B0002[00A1C3]");
  EXPECT_EQ(host.profile.m_nVersionMajor, 4);
  EXPECT_EQ(host.profile.m_nVersionMinor, 2);
  EXPECT_EQ(host.profile.m_nHandsfreeVox, 1);
  EXPECT_EQ(host.status[0], kRecognizedStatus);
  // Each key is read at the length the chip stores, asked first; nothing is
  // written, and the kernel's driver has the chip's interface back.
  EXPECT_EQ(chip->Device().Reads(), (std::vector<uint16_t>{kPsKeyModel, kPsKeyAddress, kPsKeyName, kPsKeyVersion,
                                                           kPsKeyFeatureWord}));
  const std::vector<std::string> commands = chip->Commands();
  ASSERT_EQ(commands.size(), 10u);
  EXPECT_EQ(commands[0], "get 0x3006 0x02A3");
  EXPECT_EQ(commands[1], "get 0x7003 0x02A3");
  EXPECT_EQ(Sets(*chip), 0);
  EXPECT_TRUE(chip->KernelDriverBound());
  EXPECT_TRUE(chip->Device().Refusals().empty());
}

TEST_F(ChipIdentification, AModelInFirmwareManagementModeIsKnownByItsProductId) {
  auto chip = chips.AddChip(0xD060);
  EXPECT_EQ(Identify(), RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(host.Get(SharedValue::DeviceTarget), 0x5060);
  EXPECT_EQ(host.Get(SharedValue::UsbStatus), 0xD060);
  EXPECT_TRUE(chip->Commands().empty());
}

TEST_F(ChipIdentification, ADeviceTheUserMayNotOpenNamesTheRules) {
  auto chip = chips.AddChip(0x5060);
  chip->SetAccessDenied(true);
  EXPECT_EQ(Identify(), RR_NOT_FOUND);
  EXPECT_NE(host.status[0].find("permission denied"), std::string::npos) << host.status[0];
  EXPECT_TRUE(chip->Commands().empty());
}

// An unprogrammed chip gets its identity written: only once the user has
// enabled changes through the engine; until then the user is told why not.
TEST_F(ChipIdentification, ActivationWaitsForTheUsersConsent) {
  auto chip = chips.AddChip(0x0001);
  chip->Device().SetModel(0x5010);
  chip->Device().SetName("Tevlo");

  EXPECT_EQ(Identify(), RR_NOT_FOUND);
  EXPECT_EQ(host.status[0],
            "Failed to recognize device. Writing to this device through its Bluetooth chip is not enabled.");
  EXPECT_EQ(Sets(*chip), 0) << "nothing is sent";
  EXPECT_TRUE(chip->Device().Writes().empty());

  engine.SetWritesEnabled(true);
  host = {};
  EXPECT_EQ(Identify(), RR_ACTIVATED);
  EXPECT_EQ(chip->Device().Writes().size(), 6u);
  EXPECT_EQ(chip->Device().Key(0x02BF), (std::vector<uint16_t>{0x5010}));
}

TEST_F(ChipIdentification, SavedSettingsAreNotWrittenBackUntilEnabled) {
  auto chip = chips.AddChip(0x5060);
  chip->Device().SetVersion(42, 0, 1, 3);
  CDeviceProfile saved;
  saved.m_nModel = 0x5060;
  saved.m_nVersionMajor = 4;
  saved.m_nVersionMinor = 2;
  saved.m_nHandsfreeVox = 1;

  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  EXPECT_EQ(host.status[0], std::string(kRecognizedStatus) +
                                "\nNot all saved settings could be written to the device. Writing to this device "
                                "through its Bluetooth chip is not enabled.");
  EXPECT_EQ(Sets(*chip), 0);

  engine.SetWritesEnabled(true);
  host = {};
  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  EXPECT_EQ(host.status[0], kRecognizedStatus);
  EXPECT_GT(Sets(*chip), 0);
  EXPECT_TRUE(chip->Device().Refusals().empty());
}

// The identification after an operation looks for the unit known by its
// address on port 1-3. A chip whose store does not tell its address (or
// that offers no connection, in firmware-management mode) is the unit only
// on that port, alone on the bus: there it is identified and given back the
// saved settings; on another port it is another unit, beside another device
// it cannot be told from it: asked nothing more, written nothing. Where the
// window does not know the unit's place, the chip alone on the bus is.
TEST_F(ChipIdentification, AChipThatCannotTellItsAddressIsTheUnitOnlyAtItsPlace) {
  struct Case {
    const char* what;
    std::uint16_t productId;
    const char* place;
    bool bPlaceKnown;     // the window knows the unit's place (1-3)
    bool bBeside;         // another known device of the maker on another port
    int nResult;
    bool bUntold;         // RR_OTHER_UNIT: said not to be told apart
  };
  const Case cases[] = {
      {"at its place", 0x5060, "1-3", true, false, RR_RECOGNIZED, false},
      {"elsewhere", 0x5060, "1-4", true, false, RR_OTHER_UNIT, false},
      {"its place not known", 0x5060, "1-4", false, false, RR_RECOGNIZED, false},
      {"at its place, beside another device", 0x5060, "1-3", true, true, RR_OTHER_UNIT, true},
      {"in firmware-management mode at its place", 0xD060, "1-3", true, false, RR_RECOGNIZED_BY_PID, false},
      {"in firmware-management mode elsewhere", 0xD060, "1-4", true, false, RR_OTHER_UNIT, false},
  };
  engine.SetWritesEnabled(true);
  CDeviceProfile saved;
  saved.m_nModel = 0x5060;
  saved.m_nVersionMajor = 4;
  saved.m_nVersionMinor = 2;
  saved.m_nHandsfreeVox = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimUsbChipBus bus;
    platform::ChipDfuEngine chipEngine(bus, sim::FastChipTimings());
    chipEngine.SetWritesEnabled(true);
    auto chip = bus.AddChip(c.productId, c.place);
    chip->Device().SetVersion(42, 0, 1, 3);
    chip->SetPsStatus(kPsKeyAddress, platform::bccmd::kError);
    std::shared_ptr<sim::SimUsbChip> beside;
    if (c.bBeside) beside = bus.AddChip(0x5060, "1-5");
    host = {};
    host.Set(SharedValue::DeviceTarget, 0x5060);
    host.sought = UnitIdentity::Of(0x5060, "5B0002[00BEEF]");
    if (c.bPlaceKnown) host.sought.places = {"1-3"};
    platform::Layers layers = hid.Layers();
    layers.usb = &bus;
    layers.dfu = &chipEngine;
    platform::ScopedLayers scoped(layers);
    auto path = MakeBlueCorePath();
    EXPECT_EQ(IdentifyDevice(host, *path, &saved, false), c.nResult) << host.status[0];
    const bool bTaken = c.nResult != RR_OTHER_UNIT;
    EXPECT_EQ(Sets(*chip) > 0, bTaken && c.productId == 0x5060) << "the saved settings written back";
    if (beside) {
      EXPECT_EQ(Sets(*beside), 0);
    }
    if (c.nResult == RR_OTHER_UNIT) {
      EXPECT_EQ(host.status[0], std::string("Failed to recognize device. ") +
                                    (c.bUntold ? GetStrUnitNotTold(0) : GetStrNotRecognizedDevice(0)) + ".");
    }
  }
}

// Where the chips of the unit's model stand, for a chip that cannot tell
// its address: counted are the maker's chips that may be of the unit's
// model (its code or a variant's, in either mode, or an id that names no
// model); a device of another model of the maker is no other unit of it,
// and a HID product of the maker, or another vendor's device, is no chip.
// The chips are at the unit's place only where every one of them is.
TEST(ChipPlace, OnlyTheChipsOfTheUnitsModelAreCounted) {
  struct Case {
    const char* what;
    int nModel;              // the unit's (its place 1-3, with 1-4 for the pair)
    std::uint16_t beside;    // a chip of the maker on port 1-5 (0: none)
    ChipPlace expected;
    const char* pairSecond = "1-4";  // where the pair's second device is now
  };
  const Case cases[] = {
      {"alone at its place", 0x5060, 0, ChipPlace::kAtUnitPlace},
      {"beside a device of another model", 0x5060, 0x4D15, ChipPlace::kAtUnitPlace},
      {"beside another of its model", 0x5060, 0x5060, ChipPlace::kBesideOthers},
      {"beside one of its model in firmware-management mode", 0x5060, 0xD060, ChipPlace::kBesideOthers},
      {"beside one that names no model", 0x5060, 0xFFFF, ChipPlace::kBesideOthers},
      {"beside a variant of its model", 0x5010, 0x5061, ChipPlace::kBesideOthers},
      {"the pair, beside a device of another model", 0x5310, 0x4D15, ChipPlace::kAtUnitPlace},
      {"the pair, beside a third of its model", 0x5310, 0xD310, ChipPlace::kBesideOthers},
      {"the pair, one device at its place, one elsewhere", 0x5310, 0, ChipPlace::kElsewhere, "1-6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimUsbChipBus bus;
    platform::ChipDfuEngine engine(bus, sim::FastChipTimings());
    const std::uint16_t own = c.nModel == 0x5010 ? 0x5060 : std::uint16_t(c.nModel);
    bus.AddChip(own, "1-3");
    if (c.nModel == 0x5310) bus.AddChip(own, c.pairSecond);
    if (c.beside != 0) bus.AddChip(c.beside, "1-5");
    // A HID product of the maker and another vendor's device are no chips.
    bus.AddOther(GetMakerUsbVendorId(), 0x3340);
    bus.AddOther(0x046D, 0xC52B);
    platform::ScopedLayers scoped(bus.Layers(engine));
    UnitIdentity unit = UnitIdentity::Of(c.nModel, "");
    unit.places = c.nModel == 0x5310 ? std::vector<std::string>{"1-3", "1-4"} : std::vector<std::string>{"1-3"};
    EXPECT_EQ(JudgeChipPlace(unit), c.expected);
    std::vector<std::string> chips = {"1-3"};
    if (c.nModel == 0x5310) chips.push_back(c.pairSecond);
    if (c.beside != 0) chips.push_back("1-5");
    EXPECT_EQ(KnownChipPlaces(), chips) << "the maker's chips only";
  }
}

// The chip an act takes for the unit (ConnectUnitChip): the one whose store
// tells the unit's address, wherever it is; one that cannot tell its
// address only alone on the bus at the unit's place (1-3), whether the unit
// told its address or not.
TEST_F(ChipIdentification, AnActTakesAChipThatCannotTellItsAddressOnlyAtTheUnitsPlace) {
  struct Case {
    const char* what;
    bool bUnitTellsAddress;
    bool bStoreTellsAddress;
    const char* place;
    bool bTaken;
  };
  const Case cases[] = {
      {"telling the unit's address on another port", true, true, "1-4", true},
      {"telling none at the unit's place", true, false, "1-3", true},
      {"telling none on another port", true, false, "1-4", false},
      {"a unit known without its address, at its place", false, true, "1-3", true},
      {"a unit known without its address, on another port", false, true, "1-4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimUsbChipBus bus;
    platform::ChipDfuEngine chipEngine(bus, sim::FastChipTimings());
    auto chip = bus.AddChip(0x5060, c.place);
    if (!c.bStoreTellsAddress) chip->SetPsStatus(kPsKeyAddress, platform::bccmd::kError);
    UnitIdentity unit = UnitIdentity::Of(0x5060, c.bUnitTellsAddress ? "5B0002[00A1C3]" : "");
    unit.places = {"1-3"};
    platform::Layers layers = hid.Layers();
    layers.usb = &bus;
    layers.dfu = &chipEngine;
    platform::ScopedLayers scoped(layers);
    const std::unique_ptr<platform::IBccmdTransport> transport = chipEngine.NewTransport();
    const std::vector<DfuDeviceEntry> listed = ListDfuDevices(chipEngine);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].place, c.place) << "the engine tells where its devices are";
    EXPECT_EQ(ConnectUnitChip(*transport, listed, unit) != nullptr, c.bTaken);
  }
}

// A chip that stops answering partway: a request it leaves unanswered is not
// taken for a refusal. Unanswered while it tells its identity, the device is
// not recognised and nothing is written to it (the saved settings of a
// restore included); unanswered while its settings are read, it is
// recognised and the user is told which settings show their defaults, as
// for a settings key it refuses. A key the chip does not hold keeps its
// fallback value without a word; of the version, one the chip answered
// without giving it is said not to have been read.
TEST_F(ChipIdentification, AChipThatFallsSilentIsNotTakenForOneThatRefuses) {
  constexpr const char* kSilent =
      "Failed to recognize device. The device was found but does not answer. Switch it off and on, then connect it "
      "again.";
  const std::string recognized = std::string(kRecognizedStatus) + "\nCould not read from the device: ";
  const std::string defaults = ". Default values are shown instead.";
  // Model 0x5050 at 5.0 is asked for its model, address, name and version,
  // is given back its five saved settings (feature word, three speed-dial
  // numbers, FM record), then asked for its feature word, its three
  // speed-dial numbers and its FM record. Model 0x4D10 is also asked for its
  // alternative version after its version.
  struct Case {
    const char* what;
    std::uint16_t model;
    int nAnswered;               // requests answered before the silence (-1: never silent)
    std::uint16_t firstUnanswered;
    std::function<void(sim::SimUsbChip&)> otherwise;
    std::string status;
    const char* header;          // the version the header shows (""; that it could not be read); null: no device
  };
  const auto nothing = [](sim::SimUsbChip&) {};
  const Case cases[] = {
      {"its model", 0x5050, 0, kPsKeyModel, nothing, kSilent, nullptr},
      {"its address", 0x5050, 1, kPsKeyAddress, nothing, kSilent, nullptr},
      {"its name", 0x5050, 2, kPsKeyName, nothing, kSilent, nullptr},
      {"its version", 0x5050, 3, kPsKeyVersion, nothing, kSilent, nullptr},
      {"its alternative version", 0x4D10, 4, kPsKeyVersionAlt, nothing, kSilent, nullptr},
      {"its feature word", 0x5050, 9, kPsKeyFeatureWord, nothing,
       recognized + "device settings, FM radio, speed-dial numbers" + defaults, "v5.0"},
      {"its second speed-dial number", 0x5050, 11, uint16_t(kPsKeySpeedDial0 + 1), nothing,
       recognized + "FM radio, speed-dial numbers" + defaults, "v5.0"},
      {"its FM record", 0x5050, 13, kPsKeyFmRecord, nothing, recognized + "FM radio" + defaults, "v5.0"},
      {"never, but it refuses its FM record", 0x5050, -1, 0,
       [](sim::SimUsbChip& chip) { chip.Device().FailGet(kPsKeyFmRecord); }, recognized + "FM radio" + defaults,
       "v5.0"},
      // The answer to the version's read, its own and of the length asked
      // for, names the alternative key (3.5): not the version, which falls
      // back to the model's.
      {"never, but its answer to the version names another key", 0x5050, -1, 0,
       [](sim::SimUsbChip& chip) {
         chip.Device().SetKey(kPsKeyVersionAlt, {35, 0});
         chip.SetAnswerNamesKey(kPsKeyVersion, kPsKeyVersionAlt);
       },
       std::string(kRecognizedStatus) + "\nThe firmware version could not be read from the device.", ""},
      // A cleared version key, and no other, gives the model's fallback: the
      // version of firmware that keeps no number there.
      {"never, but its version is cleared and it holds no alternative", 0x4D10, -1, 0,
       [](sim::SimUsbChip& chip) {
         chip.Device().SetVersion(0, 0, 0, 0);
         chip.Device().EraseKey(kPsKeyVersionAlt);
       },
       kRecognizedStatus, "v3.0"},
      {"never, and it keeps no version key at all", 0x4D10, -1, 0,
       [](sim::SimUsbChip& chip) {
         chip.Device().EraseKey(kPsKeyVersion);
         chip.Device().EraseKey(kPsKeyVersionAlt);
       },
       kRecognizedStatus, "v3.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimUsbChipBus bus;
    platform::ChipDfuEngine writingEngine(bus, sim::FastChipTimings());
    writingEngine.SetWritesEnabled(true);
    auto chip = bus.AddChip(c.model);
    chip->Device().SetVersion(c.model == 0x4D10 ? 42 : 50, 0, 0, 0);
    for (uint16_t key : {kPsKeyFeatureWord, kPsKeyFmRecord, uint16_t(kPsKeySpeedDial0), uint16_t(kPsKeySpeedDial0 + 1),
                         uint16_t(kPsKeySpeedDial0 + 2)}) {
      chip->Device().SetKey(key, {0x56E9, 1});
    }
    chip->Device().SetKey(kPsKeyVersionAlt, {0});
    c.otherwise(*chip);
    chip->Device().FallSilentAfter(c.nAnswered);
    CDeviceProfile saved;
    saved.m_nModel = c.model;
    saved.m_nVersionMajor = 5;
    testsupport::FakeRecognitionHost user;
    platform::Layers layers = hid.Layers();
    layers.usb = &bus;
    layers.dfu = &writingEngine;
    platform::ScopedLayers scoped(layers);
    auto path = MakeBlueCorePath();

    const int nResult = IdentifyDevice(user, *path, &saved, true);
    EXPECT_EQ(user.status[LANG_ENGLISH], c.status);
    EXPECT_EQ(user.shown, c.status);
    EXPECT_EQ(user.shownError, c.status != kRecognizedStatus);
    EXPECT_EQ(user.profile.m_bVersionUnread, c.header != nullptr && c.header[0] == '\0');
    HeaderState header = HeaderStateOfProfile(user.profile);
    header.bRecognized = user.Get(SharedValue::Recognized) != 0;
    header.nUsbStatus = user.Get(SharedValue::UsbStatus);
    const HeaderView view = DecideDeviceHeader(header);
    if (c.header == nullptr) {
      EXPECT_EQ(nResult, RR_NOT_FOUND);
      EXPECT_EQ(view.lines, HeaderView::Lines::NoDevice);
      EXPECT_EQ(user.profile.m_nModel, 0) << "nothing read from the device is kept";
      EXPECT_EQ(Sets(*chip), 0) << "nothing is written to the device";
      EXPECT_TRUE(user.pages.empty());
    } else {
      EXPECT_EQ(nResult, RR_RECOGNIZED);
      EXPECT_EQ(view.lines, HeaderView::Lines::Device);
      EXPECT_EQ(view.strVersion, c.header);
      EXPECT_EQ(view.bVersionUnread, c.header[0] == '\0');
      EXPECT_FALSE(chip->Device().Writes().empty()) << "the saved settings are written back";
      EXPECT_EQ(user.pages, (std::vector<int>{3}));
    }
    // The request the table names is the first the chip left unanswered.
    if (c.nAnswered >= 0) {
      const std::vector<std::string> commands = chip->Commands();
      const size_t answered = 2 * chip->Device().Reads().size() + chip->Device().Writes().size();
      ASSERT_LT(answered, commands.size());
      char expected[32];
      std::snprintf(expected, sizeof expected, "get 0x3006 0x%04X", unsigned(c.firstUnanswered));
      EXPECT_EQ(commands[answered], expected);
    }
    EXPECT_TRUE(chip->Device().Refusals().empty());
  }
}

}  // namespace
