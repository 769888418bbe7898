// The wait for the device of an update, look by look: what each route takes
// for the unit back, not yet there, or another device in its place, and the
// firmware it is back with. The update page's use of it (its bound, its
// status line, its bar) is tested with the page.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "firmware/DeviceWait.h"
#include "firmware/DfuChecks.h"
#include "firmware/UpdateMonitor.h"
#include "platform/ChipDfuEngine.h"
#include "platform/Platform.h"
#include "support/sim/SimBlueCore.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimUsbChip.h"
#include "transport/HidReports.h"
#include "transport/PsSettings.h"
#include "transport/RecognitionTexts.h"
#include "transport/UnitIdentity.h"
#include "transport/UsbVendor.h"

namespace {

UpdatedUnit UnitOf(int nTarget, int nUsbStatus) {
  UpdatedUnit unit;
  unit.nTarget = nTarget;
  unit.nUsbStatus = nUsbStatus;
  unit.identity.nModel = nTarget;
  return unit;
}

// What the first look of a wait for unit after its transfer finds.
DeviceBack FirstLook(const UpdatedUnit& unit) {
  CDeviceWait wait;
  wait.StartReturn(unit, 0);
  CFirmwareJob job;
  HidHandle first, second;
  return wait.LookOnce(job, 3, 1, first, second).back;
}

// The version a unit back reports, against the one it ran and the one it
// was sent: only the firmware it ran, another having been sent, is the old
// one; what cannot be compared is judged as the route judges it (over HID
// every other version fails, a store's is taken).
TEST(DeviceWaitVersion, TheFirmwareItRanIsNotAnUpdate) {
  using V = std::optional<FirmwareVersion>;
  struct Case {
    const char* what;
    V before, sent, reported;
    DeviceBack overHid, overStore;
  } cases[] = {
      {"the firmware sent", FirmwareVersion{4, 2, 0, 0}, FirmwareVersion{4, 3, 0, 0}, FirmwareVersion{4, 3, 0, 0},
       DeviceBack::kBack, DeviceBack::kBack},
      {"the firmware it ran", FirmwareVersion{4, 2, 0, 0}, FirmwareVersion{4, 3, 0, 0}, FirmwareVersion{4, 2, 0, 0},
       DeviceBack::kOldVersion, DeviceBack::kOldVersion},
      {"an older firmware sent (a restore), the one it ran", FirmwareVersion{4, 3, 0, 0},
       FirmwareVersion{3, 8, 0, 0}, FirmwareVersion{4, 3, 0, 0}, DeviceBack::kOldVersion, DeviceBack::kOldVersion},
      {"the firmware it ran sent again", FirmwareVersion{4, 3, 0, 0}, FirmwareVersion{4, 3, 0, 0},
       FirmwareVersion{4, 3, 0, 0}, DeviceBack::kBack, DeviceBack::kBack},
      {"nothing known of what was sent", FirmwareVersion{4, 2, 0, 0}, {}, FirmwareVersion{4, 2, 0, 0},
       DeviceBack::kBack, DeviceBack::kBack},
      {"nothing known of what it ran", {}, FirmwareVersion{4, 3, 0, 0}, FirmwareVersion{4, 2, 0, 0},
       DeviceBack::kOtherVersion, DeviceBack::kBack},
      {"no version said", FirmwareVersion{4, 2, 0, 0}, FirmwareVersion{4, 3, 0, 0}, {}, DeviceBack::kBack,
       DeviceBack::kBack},
      {"a third firmware", FirmwareVersion{4, 2, 0, 0}, FirmwareVersion{4, 3, 0, 0}, FirmwareVersion{4, 4, 0, 0},
       DeviceBack::kOtherVersion, DeviceBack::kBack},
      {"the update number it ran", FirmwareVersion{4, 2, 2, 1}, FirmwareVersion{4, 2, 2, 3},
       FirmwareVersion{4, 2, 2, 1}, DeviceBack::kOldVersion, DeviceBack::kOldVersion},
      {"another update number", FirmwareVersion{4, 2, 2, 1}, FirmwareVersion{4, 2, 2, 3},
       FirmwareVersion{4, 2, 2, 2}, DeviceBack::kOtherVersion, DeviceBack::kBack},
      {"the major.minor sent, any update number", FirmwareVersion{4, 2, 2, 1}, FirmwareVersion{4, 3, 0, 0},
       FirmwareVersion{4, 3, 2, 5}, DeviceBack::kBack, DeviceBack::kBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdatedUnit unit = UnitOf(0x6010, 0x6010);
    unit.before = c.before;
    unit.sent = c.sent;
    EXPECT_EQ(JudgeVersionBack(c.reported, unit, true), c.overHid);
    EXPECT_EQ(JudgeVersionBack(c.reported, unit, false), c.overStore);
  }
  // Over HID an interface that opens but does not answer is there, not yet
  // judged.
  EXPECT_EQ(JudgeReturnedDevice(true, std::nullopt, UnitOf(0x6010, 0x6010)), DeviceBack::kPresent);
  EXPECT_EQ(JudgeReturnedDevice(false, FirmwareVersion{4, 3, 0, 0}, UnitOf(0x6010, 0x6010)), DeviceBack::kNotYet);
}

// Over HID the unit back is found by its address among the units of its
// model: another unit is another device, whatever firmware it runs (also
// the one sent); with nothing to tell them apart the wait can tell neither,
// and at its end says so (not that another device was there).
TEST(DeviceWaitUnits, AnotherUnitOfTheModelIsNeverTheUnitBack) {
  struct Case {
    const char* what;
    bool bUnitBack;
    bool bAddressKnown;
    DeviceBack back;
  } cases[] = {
      {"the unit back beside another", true, true, DeviceBack::kBack},
      {"only another unit, at the firmware sent", false, true, DeviceBack::kOtherDevice},
      {"both, nothing telling them apart", true, false, DeviceBack::kUntold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto other = bus.AddHidDevice(0x6010);
    auto unit = bus.AddHidDevice(0x6010);
    for (const auto& device : {other, unit}) device->State().version = {2, 0, 0, 0, 0, 0, 0, 0};
    UpdatedUnit updated = UnitOf(0x6010, 0x6010);
    updated.before = FirmwareVersion{1, 2, 0, 0};
    updated.sent = FirmwareVersion{2, 0, 0, 0};
    if (c.bAddressKnown) updated.identity.addresses = {AskHidAddress(platform::Hid().Open(unit->Path()).handle, 0x6010)};
    if (!c.bUnitBack) unit->Unplug();
    EXPECT_EQ(FirstLook(updated), c.back);
  }
  // A wait that ends so says why.
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  bus.AddHidDevice(0x6010);
  bus.AddHidDevice(0x6010);
  CDeviceWait wait;
  wait.StartReturn(UnitOf(0x6010, 0x6010), 0);
  CFirmwareJob job;
  HidHandle first, second;
  CDeviceWait::Look look;
  for (int i = 0; i <= wait.LimitLooks() && !look.bEnded; ++i) look = wait.LookOnce(job, 3, 1, first, second);
  ASSERT_TRUE(look.bEnded);
  EXPECT_EQ(look.back, DeviceBack::kUntold);
  EXPECT_EQ(job.m_nError, 2);
  EXPECT_EQ(job.GetStatus(0), "Failed to update firmware. " + GetStrUnitNotTold(0) + "[9][12]");
}

// One device on bus: a HID interface alone (of the maker), or a USB device.
void PlugOne(sim::SimBus& bus, bool bHidOnly, int nVendorId, int nProductId) {
  if (bHidOnly) {
    bus.Hid().Add(uint16_t(nProductId));
  } else {
    bus.Usb().Add(uint16_t(nVendorId), uint16_t(nProductId));
  }
}

// The two-chip unit back is read through the interfaces found as its own:
// where the bus changes as the look finds the unit (the unit leaves,
// another two-chip unit comes), the other unit's chips are neither asked
// nor taken for the unit's.
TEST(DeviceWaitUnits, TheTwoChipUnitIsReadThroughTheInterfacesFoundAsItsOwn) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  auto first = bus.AddHidDevice(0x5345);
  auto second = bus.AddHidDevice(0x5346);
  auto otherFirst = bus.AddHidDevice(0x5345);
  auto otherSecond = bus.AddHidDevice(0x5346);
  otherFirst->Unplug();
  otherSecond->Unplug();
  const UnitIdentity unit =
      UnitIdentity::Of(0x5345, AskHidAddress(platform::Hid().Open(first->Path()).handle, 0x5345));
  // As the unit tells its address, it leaves, and the other comes.
  first->SetHandler(HIDCMD_GET_ADDRESS, [&](sim::SimHidDevice& device, const std::vector<uint8_t>& request) {
    const sim::SimAnswer answer = device.DefaultAnswer(request);
    device.AfterNextReply([&](sim::SimHidDevice&) {
      second->Unplug();
      otherFirst->Plug();
      otherSecond->Plug();
    });
    return answer;
  });
  HidHandle a;
  HidHandle b;
  const UnitLink link = OpenUnitLink(unit, a, b);
  EXPECT_FALSE(link.bOpened) << "the unit's second chip is not there";
  EXPECT_TRUE(otherFirst->Requests().empty());
  EXPECT_TRUE(otherSecond->Requests().empty());
}

// Another device is one of another model: the unit's own interfaces (its
// model in either mode, the id it was found with, its second functions and
// auxiliary chips, the two-chip model's other interfaces) are not, nor is
// a device of another maker.
TEST(DeviceWaitOtherModel, TheUnitsOwnInterfacesAreNotAnotherDevice) {
  const int nMaker = GetMakerUsbVendorId();
  struct Case {
    const char* what;
    int nTarget, nUsbStatus;
    int nVendorId, nProductId;
    bool bHidOnly;  // seen as a HID interface alone
    bool bOther;
  } cases[] = {
      {"its model in firmware-management mode", 0x4D10, 0x4D10, nMaker, 0xCD10, false, false},
      {"the two-device model's other unit", 0x5310, 0x5310, nMaker, 0xD310, false, false},
      {"a switched headset's own mode", 0x6020, 0xE020, nMaker, 0xE020, false, false},
      {"its auxiliary interface", 0x3150, 0x3150, nMaker, 0x3160, true, false},
      {"the two-chip model's other interface", 0x5345, 0x5345, nMaker, 0xD340, true, false},
      {"an unprogrammed unit it was found as", 0x4D10, 0x0001, nMaker, 0x0001, false, false},
      {"another model of the chip", 0x4D10, 0x4D10, nMaker, 0x5010, false, true},
      {"another model's switched mode", 0x4D10, 0x4D10, nMaker, 0xE022, false, true},
      {"a model found over HID", 0x3340, 0x3340, nMaker, 0x6811, true, true},
      {"an unprogrammed device", 0x4D10, 0x4D10, nMaker, 0x0001, false, true},
      {"another maker's device", 0x4D10, 0x4D10, 0x1234, 0x5010, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    PlugOne(bus, c.bHidOnly, c.nVendorId, c.nProductId);
    platform::ScopedLayers layers(bus.Layers());
    EXPECT_EQ(IsOtherModelPresent(UnitOf(c.nTarget, c.nUsbStatus)), c.bOther);
  }
}

// The unit is on the bus in whatever mode it shows itself, on USB or as a
// HID interface; another model, an auxiliary interface other devices carry
// as well, or another maker's device with its id are not the unit.
TEST(DeviceWaitOnTheBus, TheUnitIsThereUnderAnIdItShowsItself) {
  const int nMaker = GetMakerUsbVendorId();
  struct Case {
    const char* what;
    int nTarget, nUsbStatus;
    int nVendorId, nProductId;
    bool bHidOnly;
    bool bThere;
    int nBackId = 0;
  } cases[] = {
      {"its model in normal mode", 0x4D10, 0x4D10, nMaker, 0x4D10, false, true},
      {"its model in firmware-management mode", 0x4D10, 0x4D10, nMaker, 0xCD10, false, true},
      {"found in firmware-management mode, back in normal mode", 0x4D10, 0xCD10, nMaker, 0x4D10, false, true},
      {"its HID interface", 0x3340, 0x3340, nMaker, 0x3340, true, true},
      {"a switched headset's own mode", 0x6020, 0x6020, nMaker, 0xE020, false, true},
      {"the two-chip model's other interface", 0x5345, 0x5345, nMaker, 0x5346, true, true},
      {"the id its update rewrote it to", 0x5060, 0x5060, nMaker, 0x5011, false, true, 0x5011},
      {"the rewritten id in firmware-management mode", 0x5060, 0x5060, nMaker, 0xD011, false, true, 0x5011},
      {"a switched headset back in normal mode", 0x6020, 0xE020, nMaker, 0x6020, false, true},
      {"an unprogrammed unit it was found as", 0x4D10, 0x0001, nMaker, 0x0001, false, true},
      {"nothing but an auxiliary interface", 0x3150, 0x3150, nMaker, 0x3160, true, false},
      {"another model", 0x3340, 0x3340, nMaker, 0x3341, true, false},
      {"another maker's device with its id", 0x4D10, 0x4D10, 0x1234, 0x4D10, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    PlugOne(bus, c.bHidOnly, c.nVendorId, c.nProductId);
    platform::ScopedLayers layers(bus.Layers());
    UpdatedUnit unit = UnitOf(c.nTarget, c.nUsbStatus);
    unit.nBackId = c.nBackId;
    EXPECT_EQ(IsUnitOnBus(unit), c.bThere);
  }
  sim::SimBus empty;
  platform::ScopedLayers layers(empty.Layers());
  EXPECT_FALSE(IsUnitOnBus(UnitOf(0x4D10, 0x4D10))) << "nothing on the bus";
}

// Over USB a unit whose address identification read is itself by that
// address: back beside another unit of its model, another device while only
// the other one is there, never while it is still in firmware-management
// mode (where its store would tell its address). Where its address cannot
// be read the place rule judges, also beside another unit that tells
// another address. Where it is back, its version keys are judged against
// what they held before the update: the firmware it ran only where they are
// as they were, byte for byte, and the version key holds the number of the
// version identification read (a version from the older key, a cleared key
// or the model's own tells nothing: firmware that keeps no number leaves
// them as they were).
TEST(DeviceWaitAddress, TheUnitIsItselfByItsAddress) {
  using Bytes = std::vector<std::uint8_t>;
  struct Keys {
    Bytes version;                     // 0x02A4
    std::optional<Bytes> alternative;  // 0x0293; none: not kept
  };
  const Keys k42{{42, 0, 0, 0}, {}};
  const Keys k43{{43, 0, 0, 0}, {}};
  struct Case {
    const char* what;
    bool bUnitThere;
    bool bOtherThere;
    bool bUnitUnread;
    Keys atStart;  // the unit's keys as its transfer began
    Keys back;     // and once it is back
    DeviceBack expected;
    bool bVersionUnanswered = false;  // the unit falls silent once it has told its address
    std::uint16_t unitId = 0x4D10;    // the product id it is back with
    // The version identification read before the update (none: not read).
    std::optional<FirmwareVersion> before = FirmwareVersion{4, 2, 0, 0};
  } cases[] = {
      {"back", true, false, false, k42, k43, DeviceBack::kBack},
      {"back beside another unit", true, true, false, k42, k43, DeviceBack::kBack},
      {"away, another unit there", false, true, false, k42, k43, DeviceBack::kOtherDevice},
      {"away", false, false, false, k42, k43, DeviceBack::kNotYet},
      {"back, its address unread", true, false, true, k42, k43, DeviceBack::kBack},
      {"back on its place, its address unread, another unit telling another", true, true, true, k42, k43,
       DeviceBack::kBack},
      {"still in firmware-management mode, its store open", true, false, false, k42, k42, DeviceBack::kNotYet, false,
       0xCD10},
      {"back with the firmware it ran", true, true, false, k42, k42, DeviceBack::kOldVersion},
      {"back with another firmware", true, false, false, k42, {{44, 0, 0, 0}, {}}, DeviceBack::kBack},
      {"back without a version", true, false, false, k42, {{0, 0, 0, 0}, {}}, DeviceBack::kBack},
      {"the version it ran in a key rewritten", true, false, false, k42, {{42, 7, 0, 0}, {}}, DeviceBack::kBack},
      {"its keys as they were, holding no version (cleared at 3.2)", true, false, false, {{0, 0, 0, 0}, {}},
       {{0, 0, 0, 0}, {}}, DeviceBack::kBack},
      {"its keys as they were, the older key holding the 2.1 identified", true, false, false,
       {{0, 0, 0, 0}, Bytes{21, 0, 0, 0}}, {{0, 0, 0, 0}, Bytes{21, 0, 0, 0}}, DeviceBack::kBack, false, 0x4D10,
       FirmwareVersion{2, 1, 0, 0}},
      {"its keys as they were, the 2.1 identified in the older key beside a number in the version key", true,
       false, false, {{30, 0, 0, 0}, Bytes{21, 0, 0, 0}}, {{30, 0, 0, 0}, Bytes{21, 0, 0, 0}}, DeviceBack::kBack,
       false, 0x4D10, FirmwareVersion{2, 1, 0, 0}},
      {"its keys as they were, the model's own 3.0 identified", true, false, false, {{0, 0, 0, 0}, {}},
       {{0, 0, 0, 0}, {}}, DeviceBack::kBack, false, 0x4D10, FirmwareVersion{3, 0, 0, 0}},
      {"its keys as they were, the version key's 4.2 beside a later number in the older key", true, false, false,
       {{42, 0, 0, 0}, Bytes{52, 0, 0, 0}}, {{42, 0, 0, 0}, Bytes{52, 0, 0, 0}}, DeviceBack::kOldVersion},
      {"its keys as they were, giving 2.1 where identification read 3.2", true, false, false,
       {{0, 0, 0, 0}, Bytes{21, 0, 0, 0}}, {{0, 0, 0, 0}, Bytes{21, 0, 0, 0}}, DeviceBack::kBack, false, 0x4D10,
       FirmwareVersion{3, 2, 0, 0}},
      {"its keys as they were, no version identified", true, false, false, k42, k42, DeviceBack::kBack, false, 0x4D10,
       std::nullopt},
      {"a new version beside an earlier one left in the older key", true, false, false,
       {{0, 0, 0, 0}, Bytes{21, 0, 0, 0}}, {{33, 0, 0, 0}, Bytes{21, 0, 0, 0}}, DeviceBack::kBack},
      {"back, its version unanswered", true, false, false, k42, k42, DeviceBack::kPresent, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    auto unit = bus.AddBlueCoreDevice(0x4D10);
    auto other = bus.AddBlueCoreDevice(0x4D10);
    platform::ScopedLayers layers(bus.Layers());
    const auto hold = [&](const Keys& keys) {
      unit->SetKeyBytes(0x02A4, keys.version);
      unit->EraseKey(0x0293);
      if (keys.alternative) unit->SetKeyBytes(0x0293, *keys.alternative);
    };
    hold(c.atStart);
    UpdatedUnit updated = UnitOf(0x4D10, 0x4D10);
    updated.keysAtStart = ReadUnitsVersionKeys(0x4D10);
    ASSERT_EQ(updated.keysAtStart.size(), 2u) << "both units told their keys";
    hold(c.back);
    if (c.unitId != 0x4D10) {
      unit->SetProductId(c.unitId);
      unit->SetConnectable(true);
    }
    if (!c.bUnitThere) unit->Unplug();
    if (!c.bOtherThere) other->Unplug();
    if (c.bUnitUnread) unit->FailGet(kPsKeyAddress);
    if (c.bVersionUnanswered) unit->FallSilentAfter(1);
    updated.identity.addresses = {FormatPsAddress(sim::SimUnitAddress(0))};
    updated.places = {""};
    updated.before = c.before;
    updated.sent = FirmwareVersion{4, 3, 0, 0};
    CDeviceWait wait;
    wait.StartReturn(updated, 0);
    CFirmwareJob job;
    HidHandle first, second;
    EXPECT_EQ(wait.LookOnce(job, 3, 1, first, second).back, c.expected);
    EXPECT_TRUE(other->Writes().empty() && unit->Writes().empty()) << "nothing is written to a unit";
  }
}

// A unit found in firmware-management mode, whose address could not be
// read there, tells it once it is back, so that the job knows which unit
// it updated: where it is the one device listed under its ids. A unit that
// does not answer the read yet is asked again; one that refuses it, or is
// back beside another unit of its model, is back all the same, with no
// address to go by. A unit whose address was known is not asked for it.
TEST(DeviceWaitAddress, AUnitFoundInFirmwareManagementModeTellsItsAddressOnceBack) {
  const std::string own = FormatPsAddress(sim::SimUnitAddress(0));
  struct Case {
    const char* what;
    std::function<void(sim::SimBlueCoreDevice& unit, sim::SimBus& bus)> arrange;
    DeviceBack first;  // the first look
    std::string told;  // the address the look that ends the wait tells
    bool bKnown = false;  // the address was read at identification
  } cases[] = {
      {"back", [](sim::SimBlueCoreDevice&, sim::SimBus&) {}, DeviceBack::kBack, own},
      {"back, not answering at first",
       [](sim::SimBlueCoreDevice& u, sim::SimBus&) { u.FallSilentAfter(0); }, DeviceBack::kPresent, own},
      {"back, refusing the read", [](sim::SimBlueCoreDevice& u, sim::SimBus&) { u.FailGet(kPsKeyAddress); },
       DeviceBack::kBack, ""},
      {"back beside another unit of its model",
       [](sim::SimBlueCoreDevice&, sim::SimBus& bus) { bus.AddBlueCoreDevice(0x4D10); }, DeviceBack::kBack, ""},
      {"its address known", [](sim::SimBlueCoreDevice&, sim::SimBus&) {}, DeviceBack::kBack, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    auto unit = bus.AddBlueCoreDevice(0x4D10);
    platform::ScopedLayers layers(bus.Layers());
    c.arrange(*unit, bus);
    UpdatedUnit updated = UnitOf(0x4D10, 0xCD10);
    updated.places = {""};
    if (c.bKnown) updated.identity.addresses = {own};
    CDeviceWait wait;
    wait.StartReturn(updated, 0);
    CFirmwareJob job;
    HidHandle first, second;
    CDeviceWait::Look look = wait.LookOnce(job, 3, 1, first, second);
    EXPECT_EQ(look.back, c.first);
    if (look.back == DeviceBack::kPresent) {
      EXPECT_TRUE(look.address.empty());
      EXPECT_FALSE(look.bEnded) << "asked again";
      unit->FailRequestsAfter(-1, sim::SimPsFault::kSilent);
      look = wait.LookOnce(job, 3, 1, first, second);
    }
    EXPECT_EQ(look.back, DeviceBack::kBack);
    EXPECT_TRUE(look.bEnded);
    EXPECT_EQ(look.address, c.told);
    EXPECT_TRUE(unit->Writes().empty());
  }
}

// A headset switched over HID is waited for under the id it was switched
// to: still in firmware-management mode under that id, its store answering
// and telling the unit's address, it is not back; back in normal mode under
// its model's id, it is.
TEST(DeviceWaitAddress, ASwitchedHeadsetIsNotBackUnderItsSwitchedId) {
  sim::SimBus bus;
  auto unit = bus.AddBlueCoreDevice(0xE020);
  unit->SetConnectable(true);
  platform::ScopedLayers layers(bus.Layers());
  UpdatedUnit updated = UnitOf(0x6020, 0xE020);
  updated.identity.addresses = {FormatPsAddress(sim::SimUnitAddress(0))};
  updated.places = {""};
  EXPECT_EQ(FirstLook(updated), DeviceBack::kNotYet);
  unit->SetProductId(0x6020);
  EXPECT_NE(FirstLook(updated), DeviceBack::kNotYet) << "back in normal mode";
}

// A look still out when its wait stops is judged by no wait, not even by
// the one started next: what the switch wait's look found (the headset
// there in firmware-management mode) is not the unit back after its
// transfer. Back, it is no longer out, and the next wait makes its own
// looks. A look given up with the window's threads ends nothing either,
// and the wait stands.
TEST(DeviceWaitLooks, ALookOfAStoppedWaitEndsNoLaterWait) {
  sim::SimBus bus;
  auto headset = bus.AddBlueCoreDevice(0xE020);
  headset->SetConnectable(true);
  platform::ScopedLayers layers(bus.Layers());
  UpdatedUnit unit = UnitOf(0x6020, 0xE020);
  unit.identity.addresses = {FormatPsAddress(sim::SimUnitAddress(0))};
  unit.places = {""};
  CFirmwareJob job;
  HidHandle first, second;
  CDeviceWait wait;
  wait.StartSwitch(unit, 0, job, 3);
  wait.Tick();
  const CDeviceWait::Probe switchLook = wait.MakeProbe(0);
  EXPECT_TRUE(wait.IsLookOut());
  wait.Stop();
  wait.StartReturn(unit, 0);
  wait.Tick();
  const CDeviceWait::Finding stale = switchLook(first, second);
  ASSERT_EQ(stale.back, DeviceBack::kBack) << "the switch wait's look found the headset switched";
  const CDeviceWait::Look judged = wait.Judge(stale, job, 3);
  EXPECT_FALSE(judged.bEnded) << "the switch wait's finding ended the wait for the unit back";
  EXPECT_TRUE(wait.IsRunning());
  EXPECT_FALSE(wait.IsLookOut()) << "no later look would be made";
  wait.Tick();
  const CDeviceWait::Look own = wait.Judge(wait.MakeProbe(0)(first, second), job, 3);
  EXPECT_EQ(own.back, DeviceBack::kNotYet) << "still in firmware-management mode";
  EXPECT_FALSE(own.bEnded);

  // Given up as the window stops its threads.
  headset->SetProductId(0x6020);
  wait.Tick();
  const CDeviceWait::Probe given = wait.MakeProbe(0);
  wait.DropLook();
  EXPECT_FALSE(wait.IsLookOut());
  const CDeviceWait::Finding found = given(first, second);
  ASSERT_NE(found.back, DeviceBack::kNotYet) << "back in normal mode";
  EXPECT_FALSE(wait.Judge(found, job, 3).bEnded);
  EXPECT_TRUE(wait.IsRunning());
  EXPECT_FALSE(wait.IsLookOut());
  wait.Tick();
  EXPECT_TRUE(wait.Judge(wait.MakeProbe(0)(first, second), job, 3).bEnded) << "its own look finds the unit back";
}

// A unit back with the firmware it ran is asked again: the wait fails so
// only once a few looks in a row have found it, or at its bound; a look
// that finds it updated in between is the unit back.
TEST(DeviceWaitAddress, TheFirmwareItRanIsAskedAgainBeforeTheVerdict) {
  sim::SimBus bus;
  auto unit = bus.AddBlueCoreDevice(0x5060);
  platform::ScopedLayers layers(bus.Layers());
  UpdatedUnit updated = UnitOf(0x5060, 0x5060);
  updated.keysAtStart = ReadUnitsVersionKeys(0x5060);
  updated.identity.addresses = {FormatPsAddress(sim::SimUnitAddress(0))};
  updated.places = {""};
  updated.before = FirmwareVersion{4, 2, 0, 0};
  updated.sent = FirmwareVersion{4, 3, 0, 0};
  HidHandle first, second;
  for (const bool bUpdatedInBetween : {false, true}) {
    SCOPED_TRACE(bUpdatedInBetween ? "its new keys at the third look" : "the same keys at every look");
    unit->SetVersion(42, 0, 0, 0);
    CDeviceWait wait;
    wait.StartReturn(updated, 0);
    CFirmwareJob job;
    for (int nLook = 1; nLook <= CDeviceWait::kOldVersionLooks; ++nLook) {
      SCOPED_TRACE("look " + std::to_string(nLook));
      if (bUpdatedInBetween && nLook == 3) unit->SetVersion(43, 0, 0, 0);
      const CDeviceWait::Look look = wait.LookOnce(job, 3, 1, first, second);
      if (bUpdatedInBetween && nLook == 3) {
        EXPECT_EQ(look.back, DeviceBack::kBack);
        EXPECT_TRUE(look.bEnded);
        break;
      }
      EXPECT_EQ(look.back, DeviceBack::kOldVersion);
      EXPECT_EQ(look.bEnded, nLook == CDeviceWait::kOldVersionLooks);
    }
  }
  // At the wait's bound the verdict comes at once.
  unit->SetVersion(42, 0, 0, 0);
  CDeviceWait wait;
  wait.StartReturn(updated, 0);
  CFirmwareJob job;
  for (int nLook = 1; nLook < wait.LimitLooks() - 1; ++nLook) {
    unit->Unplug();
    ASSERT_FALSE(wait.LookOnce(job, 3, 1, first, second).bEnded);
  }
  unit->Plug();
  EXPECT_FALSE(wait.LookOnce(job, 3, 1, first, second).bEnded);
  const CDeviceWait::Look last = wait.LookOnce(job, 3, 1, first, second);
  EXPECT_TRUE(last.bEnded);
  EXPECT_EQ(last.back, DeviceBack::kOldVersion);
  EXPECT_EQ(job.GetStatus(0), "Failed to update firmware. The device still runs the same firmware as before[9][13]");
}

// A unit whose USB identity the update rewrote (the partner variant of a
// 0x5060) comes back under the variant's product id: it is itself by its
// address beside another unit of its former model, still restarting while
// it shows the variant's id in firmware-management mode, and a unit of the
// variant with another address is another device.
TEST(DeviceWaitAddress, ARewrittenUnitIsItselfUnderItsNewProductId) {
  struct Case {
    const char* what;
    std::uint16_t unitId;   // 0: away
    std::uint16_t otherId;  // 0: none
    DeviceBack expected;
  } cases[] = {
      {"back beside a unit of its former model", 0x5011, 0x5060, DeviceBack::kBack},
      {"still in firmware-management mode", 0xD011, 0, DeviceBack::kNotYet},
      {"away, another unit of the variant there", 0, 0x5011, DeviceBack::kOtherDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    auto unit = bus.AddBlueCoreDevice(c.unitId != 0 ? c.unitId : 0x5011);
    if (c.unitId == 0) unit->Unplug();
    std::shared_ptr<sim::SimBlueCoreDevice> other;
    if (c.otherId != 0) other = bus.AddBlueCoreDevice(c.otherId);
    platform::ScopedLayers layers(bus.Layers());
    UpdatedUnit updated = UnitOf(0x5060, 0x5060);
    updated.nBackId = 0x5011;
    updated.identity.addresses = {FormatPsAddress(sim::SimUnitAddress(0))};
    updated.places = {""};
    EXPECT_EQ(FirstLook(updated), c.expected);
  }
}

TEST(DeviceWait, TheWaitCoversTheRestartPhaseAndAMinute) {
  EXPECT_EQ(DeviceWaitLimitTicks(GetMonitorRow(0x4D06)), 2 * (65 + 60));
  EXPECT_EQ(DeviceWaitQuietTicks(GetMonitorRow(0x4D06)), 0) << "a worker's device was due back at its handover";
  EXPECT_EQ(DeviceWaitQuietTicks(GetMonitorRow(0x4D10)), 2 * 20) << "the engine's device restarts meanwhile";
}

// Where no address tells the unit, back is being on USB in normal mode as
// the updated device, nothing more: a device whose store cannot be read is
// back all the same, one still in firmware-management mode never, whatever
// id the unit was found with. Another model, or a device at another place,
// is not the unit.
TEST(DeviceWaitPlaceRule, DeviceIsBackOnceItIsOnUsbInNormalModeAsItself) {
  sim::SimBus bus;
  auto device = bus.AddBlueCoreDevice(0xCD10);
  platform::ScopedLayers layers(bus.Layers());
  const std::vector<std::string> untold = {""};  // this bus does not tell places
  const auto judge = [&](int nTarget, int nUsbStatus, int nEngine = 1) {
    return JudgeEngineReturn(nTarget, nUsbStatus, nEngine, nTarget == 0x5310 ? std::vector<std::string>{"", ""} : untold);
  };
  EXPECT_EQ(judge(0x4D10, 0x4D10), EngineReturn::kNotYet) << "still in firmware-management mode";
  EXPECT_EQ(judge(0x4D10, 0xCD10), EngineReturn::kNotYet) << "found in that mode, and still in it";
  device->SetProductId(0x4D10);
  device->SetConnectable(true);
  device->FailAllGets(true);
  EXPECT_EQ(judge(0x4D10, 0x4D10), EngineReturn::kBack) << "its store cannot be read";
  EXPECT_EQ(judge(0x4D10, 0xCD10), EngineReturn::kBack) << "found in firmware-management mode: its model code";
  device->SetConnectable(false);
  EXPECT_EQ(judge(0x4D10, 0x4D10), EngineReturn::kBack) << "it offers no connection";
  EXPECT_TRUE(device->Reads().empty()) << "nothing is asked of it";
  device->Unplug();
  EXPECT_EQ(judge(0x4D10, 0x4D10), EngineReturn::kNotYet);
  device->Plug();

  // Another model is not the device, back in its place or beside it.
  device->SetProductId(0x5010);
  EXPECT_EQ(judge(0x4D10, 0x4D10), EngineReturn::kOtherDevice);
  auto other = bus.AddBlueCoreDevice(0x5010);
  device->SetProductId(0xCD10);
  EXPECT_EQ(judge(0x4D10, 0x4D10), EngineReturn::kOtherDevice) << "it is still away";
  device->SetProductId(0x4D10);
  EXPECT_EQ(judge(0x4D10, 0x4D10), EngineReturn::kBack) << "listed after the other one";
  bus.Dfu().Remove(other);
  other->Unplug();

  // The models switched over HID come back under their own code.
  device->SetProductId(0x6020);
  EXPECT_EQ(judge(0x6020, 0xE020), EngineReturn::kBack);
  EXPECT_EQ(judge(0x4D10, 0x4D10), EngineReturn::kNotYet) << "no id of the engine route of 0x4D10";

  // The two-device model: the device of the engine that ran, of two present.
  auto second = bus.AddBlueCoreDevice(0xD310);
  device->SetProductId(0x5310);
  EXPECT_EQ(judge(0x5310, 0x5310, 1), EngineReturn::kBack);
  EXPECT_EQ(judge(0x5310, 0x5310, 2), EngineReturn::kNotYet);
  second->SetProductId(0x5310);
  EXPECT_EQ(judge(0x5310, 0x5310, 2), EngineReturn::kBack);
  device->Unplug();
  EXPECT_EQ(judge(0x5310, 0x5310, 1), EngineReturn::kNotYet) << "one of two is not enough";
}

// Where the USB layer tells the places, the device is the one at the place
// where the update found it: the same model on another port is another
// device.
TEST(DeviceWaitPlaceRule, DeviceIsBackAtItsOwnPlace) {
  sim::SimUsbChipBus usb;
  platform::ChipDfuEngine engine(usb, sim::FastChipTimings());
  platform::ScopedLayers layers(usb.Layers(engine));
  auto updated = usb.AddChip(0x4D10, "1-1");
  std::vector<std::string> places;
  ASSERT_EQ(CheckEnginePresence(0x4D10, 0x4D10, &places), EnginePresence::kPresent);
  EXPECT_EQ(places, std::vector<std::string>{"1-1"});

  updated->Device().Unplug();
  auto same = usb.AddChip(0x4D10, "1-2");
  EXPECT_EQ(JudgeEngineReturn(0x4D10, 0x4D10, 1, places), EngineReturn::kOtherDevice);
  updated->Device().Plug();
  EXPECT_EQ(JudgeEngineReturn(0x4D10, 0x4D10, 1, places), EngineReturn::kBack);
  same->Device().Unplug();
  updated->Device().SetProductId(0x4D30);
  EXPECT_EQ(JudgeEngineReturn(0x4D10, 0x4D10, 1, places), EngineReturn::kOtherDevice) << "another model on its port";
  updated->Device().SetProductId(0xCD10);
  EXPECT_EQ(JudgeEngineReturn(0x4D10, 0x4D10, 1, places), EngineReturn::kNotYet);

  // A unit whose USB identity the update rewrote comes back under the new
  // id at its place; without the rewrite that id is another model.
  updated->Device().SetProductId(0x5011);
  EXPECT_EQ(JudgeEngineReturn(0x5060, 0x5060, 1, places), EngineReturn::kOtherDevice);
  EXPECT_EQ(JudgeEngineReturn(0x5060, 0x5060, 1, places, 0x5011), EngineReturn::kBack);
  updated->Device().SetProductId(0xD011);
  EXPECT_EQ(JudgeEngineReturn(0x5060, 0x5060, 1, places, 0x5011), EngineReturn::kNotYet);

  // The pair: each device at its own place.
  auto first = usb.AddChip(0x5310, "2-1");
  auto second = usb.AddChip(0x5310, "2-2");
  updated->Device().Unplug();
  ASSERT_EQ(CheckEnginePresence(0x5310, 0x5310, &places), EnginePresence::kPresent);
  EXPECT_EQ(places, (std::vector<std::string>{"2-1", "2-2"}));
  second->Device().SetProductId(0xD310);
  EXPECT_EQ(JudgeEngineReturn(0x5310, 0x5310, 1, places), EngineReturn::kBack);
  EXPECT_EQ(JudgeEngineReturn(0x5310, 0x5310, 2, places), EngineReturn::kNotYet);
  second->Device().Unplug();
  EXPECT_EQ(JudgeEngineReturn(0x5310, 0x5310, 1, places), EngineReturn::kNotYet) << "one of two is not enough";
  auto third = usb.AddChip(0x5310, "2-3");
  EXPECT_EQ(JudgeEngineReturn(0x5310, 0x5310, 2, places), EngineReturn::kOtherDevice) << "a third unit is not the second";
}

}  // namespace
