// Finding and opening the devices' HID interfaces, and the small queries.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "support/sim/SimHid.h"
#include "transport/DeviceRules.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/UsbVendor.h"

namespace {

using platform::HidOpenError;
using sim::SimFamily;

// Runs the device searches and small queries against a simulated USB bus, so no hardware is
// needed. The fixture owns a SimBus and installs its layers for the length of a test; a test puts
// devices on the bus, calls a search or query, then reads back from the simulated device which
// handles are open and which requests arrived. Handles close when reset or destroyed, which is
// what the open counts rely on. The address batch tests at the end work on plain strings and use
// no bus.
class DiscoveryTest : public ::testing::Test {
 protected:
  sim::SimBus m_bus;
  // Must stay below m_bus: it is initialised from it, and reverse destruction order removes the
  // layers while the bus still exists.
  platform::ScopedLayers m_layers{m_bus.Layers()};
};

TEST_F(DiscoveryTest, SearchByProductId) {
  // With nothing on the bus the search has to fail cleanly even when the caller passes no string
  // for the path.
  EXPECT_FALSE(FindHidDevicePath(nullptr, 0x6811));
  EXPECT_FALSE(OpenHidDevice(0x6811));

  m_bus.Hid().AddForeign(0x046D, 0x6811);  // another vendor, same product id
  auto plain = m_bus.AddHidDevice(0x6811);
  // Listed ahead of the wanted device with the same ids, so a search that ignored the collections
  // would stop here.
  plain->SetCollections({{0x000C, 1}});  // no vendor-defined collection
  auto device = m_bus.AddHidDevice(0x6811);
  auto other = m_bus.AddHidDevice(0x3220);

  std::string path;
  ASSERT_TRUE(FindHidDevicePath(&path, 0x6811));
  EXPECT_EQ(path, device->Path());
  EXPECT_EQ(device->OpensTotal(), 0);  // the path search opens nothing

  // 0x16811 & 0xFFFF is 0x6811, so this finds the same device as the path search.
  HidHandle handle = OpenHidDevice(0x16811);  // only the low 16 bits count
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->Path(), device->Path());
  EXPECT_EQ(device->OpenHandles(), 1);
  // OpensTotal also counts handles already closed, so zero rules out a trial open of the wrong
  // interfaces.
  EXPECT_EQ(plain->OpensTotal() + other->OpensTotal(), 0);
  handle.reset();
  EXPECT_EQ(device->OpenHandles(), 0);
}

TEST_F(DiscoveryTest, SearchFollowsTheVendorIdSetting) {
  auto device = m_bus.AddHidDevice(0x3340);
  device->SetVendorId(0x1234);
  EXPECT_FALSE(OpenHidDevice(0x3340));
  SetMakerUsbVendorId(0x1234);
  EXPECT_TRUE(OpenHidDevice(0x3340));
  // Zero brings back the default. The setting lives outside the fixture, so leaving 0x1234 in
  // place would make later tests search for the wrong vendor.
  SetMakerUsbVendorId(0);
  EXPECT_EQ(GetMakerUsbVendorId(), kDefaultMakerUsbVendorId);
}

TEST_F(DiscoveryTest, InterfaceListedOncePerCollectionIsOneInterface) {
  auto device = m_bus.AddHidDevice(0x3340);
  // Two of the three collections are on the vendor page 0xFF00; taken as separate interfaces, they
  // could cause a second open of the same device.
  device->SetCollections({{0x000C, 1}, {0xFF00, 1}, {0xFF00, 2}});
  HidHandle first, second;
  int model = 0;
  ASSERT_TRUE(FindRecognitionHidDevice(first, second, model));
  EXPECT_EQ(model, 0x3340);
  EXPECT_EQ(device->OpensTotal(), 1);
}

TEST_F(DiscoveryTest, PermissionDeniedIsNotedAndNamesTheRulesFile) {
  auto device = m_bus.AddHidDevice(0x3310);
  device->SetOpenError(HidOpenError::PermissionDenied);

  HidAccessNote note;
  EXPECT_FALSE(OpenHidDevice(0x3310, &note));
  EXPECT_TRUE(note.denied);
  EXPECT_EQ(note.productId, 0x3310);
  EXPECT_EQ(note.path, device->Path());

  // The recognition search reports a refusal through its own optional note, just as the search by
  // product id does.
  HidHandle first, second;
  int model = 0;
  HidAccessNote searchNote;
  EXPECT_FALSE(FindRecognitionHidDevice(first, second, model, &searchNote));
  EXPECT_TRUE(searchNote.denied);

  // A device that simply went away is no permission problem.
  device->SetOpenError(HidOpenError::NotFound);
  HidAccessNote goneNote;
  EXPECT_FALSE(OpenHidDevice(0x3310, &goneNote));
  EXPECT_FALSE(goneNote.denied);

  // Every language index from 0 to 12 must give a text containing the rules path; the streamed
  // index shows which one failed.
  for (int language = 0; language < 13; ++language) {
    EXPECT_NE(GetStrHidAccessDenied(language).find(GetDeviceRulesPath()), std::string::npos) << language;
  }
}

// The recognition search over various sets of present interfaces.
TEST_F(DiscoveryTest, RecognitionSearch) {
  struct Iface {
    uint16_t vendor;  // 0: the maker's
    uint16_t productId;
    uint16_t usagePage;
  };
  struct Case {
    const char* name;
    std::vector<Iface> present;
    int found;  // index into present, -1: none
  };
  const Case cases[] = {
      {"nothing present", {}, -1},
      {"one headset", {{0, 0x3310, 0xFF00}}, 0},
      {"control-report model", {{0, 0x6811, 0xFF00}}, 0},
      {"0x3320 whatever its usage page", {{0, 0x3320, 0x000C}}, 0},
      {"0x3340 needs the vendor collection", {{0, 0x3340, 0x000C}, {0, 0x3340, 0xFF00}}, 1},
      {"other vendor", {{0x046D, 0x3310, 0xFF00}}, -1},
      {"maker's model without HID path", {{0, 0x4D10, 0xFF00}, {0, 0x5345, 0xFF00}}, -1},
      {"two devices: the first listed", {{0, 0x3330, 0xFF00}, {0, 0x3341, 0xFF00}}, 0},
      {"foreign first", {{0x046D, 0x3341, 0xFF00}, {0, 0x3341, 0xFF00}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh bus for each row keeps devices of earlier rows out of the search. It shadows nothing
    // in use: the fixture's m_bus stays empty here.
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    std::vector<std::shared_ptr<sim::SimHidDevice>> devices;
    for (const Iface& i : c.present) {
      auto device = i.vendor != 0 ? bus.Hid().AddForeign(i.vendor, i.productId, i.usagePage, 1)
                                  : bus.AddHidDevice(i.productId);
      // Replaces the collections the device was created with, so that the row's usage page alone
      // decides whether it qualifies.
      device->SetCollections({{i.usagePage, 1}});
      devices.push_back(device);
    }
    HidHandle first, second;
    int model = 0;
    const bool found = FindRecognitionHidDevice(first, second, model);
    EXPECT_EQ(found, c.found >= 0);
    for (size_t k = 0; k < devices.size(); ++k) {
      // The chosen interface must hold exactly one handle and the rest none. For "foreign first",
      // found is 1, so device 0 expects 0 and device 1 expects 1; with found at -1 no index
      // matches and all expect 0.
      EXPECT_EQ(devices[k]->OpenHandles(), int(k) == c.found ? 1 : 0) << k;
    }
    if (c.found >= 0) {
      EXPECT_EQ(model, c.present[size_t(c.found)].productId);
      EXPECT_EQ(first->Path(), devices[size_t(c.found)]->Path());
    } else {
      EXPECT_EQ(model, 0);
      EXPECT_FALSE(first);
    }
  }
}

TEST_F(DiscoveryTest, RecognitionSearchClosesTheHandleItReplaces) {
  // Both slots start out occupied by models the search passes over, so any change in their open
  // counts comes from how it treats the slots.
  auto old = m_bus.AddHidDevice(0x4D10);   // not one the search takes
  auto held = m_bus.AddHidDevice(0x5345);  // nor this one
  auto a = m_bus.AddHidDevice(0x3310);
  auto b = m_bus.AddHidDevice(0x3320);
  HidHandle first = m_bus.Hid().Open(old->Path()).handle;
  HidHandle second = m_bus.Hid().Open(held->Path()).handle;
  ASSERT_TRUE(first && second);

  // With the second slot set the search keeps going and ends false; each
  // handle it replaces is closed, the last one kept stays in the first slot.
  int model = 0;
  // The first slot goes from old to a to b, which leaves b open at the end. The model stays 0
  // because the search did not succeed.
  EXPECT_FALSE(FindRecognitionHidDevice(first, second, model));
  EXPECT_EQ(model, 0);
  EXPECT_EQ(old->OpenHandles(), 0);
  EXPECT_EQ(a->OpenHandles(), 0);
  EXPECT_EQ(b->OpenHandles(), 1);
  EXPECT_EQ(first->Path(), b->Path());
  EXPECT_EQ(held->OpenHandles(), 1);

  // With the second slot empty the first interface is kept.
  second.reset();
  // The first slot still holds b on entry. Taking a, the first match listed, therefore has to
  // close b.
  EXPECT_TRUE(FindRecognitionHidDevice(first, second, model));
  EXPECT_EQ(model, 0x3310);
  EXPECT_EQ(a->OpenHandles(), 1);
  EXPECT_EQ(b->OpenHandles(), 0);
}

TEST_F(DiscoveryTest, DualSearchFillsBothSlotsAndReadsTheVersions) {
  auto unit1 = m_bus.AddHidDevice(0x5345);
  auto unit2 = m_bus.AddHidDevice(0x5345);
  unit1->State().version = {3, 1, 7, 9, 0, 0, 0, 0};  // bytes 3 to 6 of the reply
  // One fault swallows one reply, here the one to the version query, which is the first request
  // sent.
  unit2->InjectFault({sim::SimFaultKind::NoReply});  // its version stays unknown

  HidHandle first, second;
  DualHidVersions versions;
  ASSERT_TRUE(FindDualHidDevice(first, second, versions));
  EXPECT_EQ(first->Path(), unit1->Path());
  EXPECT_EQ(second->Path(), unit2->Path());
  // hasSecond is set although unit2 never answered its version query, so it can't be read as proof
  // that the numbers came from the device; they are then the fallback 1.0.
  ASSERT_TRUE(versions.hasFirst && versions.hasSecond);
  EXPECT_EQ(versions.first.major, 3);
  EXPECT_EQ(versions.first.minor, 1);
  EXPECT_EQ(versions.first.secondaryType, 2);
  EXPECT_EQ(versions.first.secondary, 7);
  EXPECT_EQ(versions.first.extra, 9);
  EXPECT_EQ(versions.second.major, 1);
  EXPECT_EQ(versions.second.minor, 0);
  EXPECT_EQ(versions.second.secondaryType, 2);

  // Version query, then request 0x30, on each unit.
  for (const auto& unit : {unit1, unit2}) {
    const auto requests = unit->Requests();
    // The count of two holds for unit2 as well: a lost version reply is not asked for again, and
    // request 0x30 still follows.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0][1], HIDCMD_GET_VERSION);
    EXPECT_EQ(requests[1][1], 0x30);
  }
}

TEST_F(DiscoveryTest, DualSearchWithOneInterfaceOrWithoutVersionQuery) {
  auto unit = m_bus.AddHidDevice(0xD340);
  // Sevens differ from the fallback major of 1, so a version query sent by mistake would show in
  // the result.
  unit->State().version = {7, 7, 7, 7, 7, 0, 0, 0};
  HidHandle first, second;
  DualHidVersions versions;
  // False means the pair is incomplete, not that nothing was opened: the one unit found stays open
  // in the first slot and the caller holds its handle.
  EXPECT_FALSE(FindDualHidDevice(first, second, versions));
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(versions.hasFirst);
  EXPECT_FALSE(versions.hasSecond);
  EXPECT_EQ(versions.first.major, 1);  // 0xD340 is not asked
  EXPECT_TRUE(unit->Requests().empty());
}

TEST_F(DiscoveryTest, HardwareRevision) {
  // Zero stands for an unknown revision, whether the handle is empty or the device fails to
  // answer.
  EXPECT_EQ(QueryHardwareRevision(HidHandle()), 0);

  auto device = m_bus.AddHidDevice(0x4210, SimFamily::Standard);
  device->State().hardwareRevision = 27;
  HidHandle handle = OpenHidDevice(0x4210);
  EXPECT_EQ(QueryHardwareRevision(handle), 27);

  device->InjectFault({sim::SimFaultKind::NoReply});  // asked again once
  EXPECT_EQ(QueryHardwareRevision(handle), 27);

  // Two queued faults use up both attempts, the first by silence and the second by a wrong status,
  // so the result is 0 rather than the earlier 27.
  device->InjectFault({sim::SimFaultKind::NoReply});
  device->InjectFault({sim::SimFaultKind::WrongStatus, 3});
  EXPECT_EQ(QueryHardwareRevision(handle), 0);

  // Drops the requests of the earlier queries, so the count below covers a single undisturbed
  // query, which needs no second attempt.
  device->ClearRequests();
  QueryHardwareRevision(handle);
  const auto requests = device->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0][1], HIDCMD_GET_PARAM);
  EXPECT_EQ(requests[0][2], HIDPARAM_HW_REVISION);
}

TEST(AddressBatch, Boundaries) {
  struct Case {
    int model;
    const char* address;
    bool newRevision;
  };
  // Pairs such as 2C9BD1 and 2C9BD2 sit on either side of a model's limit. Hex digits match in
  // either case, text after the sixth digit is ignored, and an empty address counts as not new.
  // Read in full, 358E08FF would be far above 358E08 and could change the answer.
  const Case cases[] = {
      {0x4D10, "2C9BD1", false}, {0x4D10, "2C9BD2", true},  {0x4D40, "2c9bd2", true},
      {0x4D05, "2DD49E", false}, {0x4D55, "2DD49F", true},  {0x5050, "2DE43F", true},
      {0x4D85, "2E037E", false}, {0x4D50, "2CAF5A", true},  {0x6110, "34FD7E", true},
      {0x6120, "358E08", false}, {0x6120, "358E08FF", false},  // only six digits are read
      {0x4D10, "", false},       {0x5060, "FFFFFF", false}, {0x4D10, "2C9BD2 _ 000000", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNewHardwareRevision(c.model, c.address), c.newRevision) << std::hex << c.model << " " << c.address;
  }
}

TEST(AddressBatch, RangeA) {
  // Both ends belong to the range: 3323F1 and 333584 are inside, while one below and one above are
  // outside. The model must match too, since 0x5061 fails with an address that 0x5060 accepts.
  EXPECT_TRUE(IsAddressInRangeA(0x5060, "3323F1"));
  EXPECT_TRUE(IsAddressInRangeA(0x5060, "333584"));
  EXPECT_FALSE(IsAddressInRangeA(0x5060, "3323F0"));
  EXPECT_FALSE(IsAddressInRangeA(0x5060, "333585"));
  EXPECT_FALSE(IsAddressInRangeA(0x5061, "3323F1"));
  EXPECT_FALSE(IsAddressInRangeA(0x4D10, "333000"));
}

}  // namespace
