// The finder of a unit's interfaces among every unit of its model on the
// bus: which interface it opens, and which it refuses to, by what the units
// tell of their addresses; and the identity a profile's address text makes.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/sim/SimHid.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"
#include "transport/UnitIdentity.h"

namespace {

// An address request a device answers with a failure (it tells none).
void TellNoAddress(sim::SimHidDevice& device) {
  device.SetHandler(HIDCMD_GET_ADDRESS, [](sim::SimHidDevice&, const std::vector<uint8_t>&) {
    return sim::SimAnswer::Status(sim::kSimStatusRefused);
  });
}

int AddressRequests(const sim::SimHidDevice& device) {
  int n = 0;
  for (const std::vector<uint8_t>& request : device.Requests()) n += request[1] == HIDCMD_GET_ADDRESS ? 1 : 0;
  return n;
}

// Units of one model: the unit is found by its address wherever the bus
// lists it; another unit that tells its own is never taken; the one unit
// that cannot tell is taken only where it is alone on the bus (as before
// addresses were asked): beside another unit nothing tells it, even where
// the other told another address, and nothing is opened.
TEST(UnitFinder, FindsTheUnitByItsAddressAmongItsModel) {
  struct Case {
    const char* name;
    bool bOtherFirst;      // another unit of the model, listed before the unit
    bool bUnitThere;
    bool bUnitTells;       // the unit answers the address request
    bool bIdentityTells;   // identification read the unit's address
    UnitFound found;
  };
  const Case cases[] = {
      {"the unit alone", false, true, true, true, UnitFound::kFound},
      {"the unit listed after another", true, true, true, true, UnitFound::kFound},
      {"only another unit", true, false, true, true, UnitFound::kOtherUnit},
      {"the unit untold beside another", true, true, false, true, UnitFound::kUntold},
      {"the unit silent and alone", false, true, false, true, UnitFound::kFound},
      {"no address known, the unit alone", false, true, true, false, UnitFound::kFound},
      {"no address known, beside another", true, true, true, false, UnitFound::kUntold},
      {"nothing on the bus", false, false, true, true, UnitFound::kAway},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    std::shared_ptr<sim::SimHidDevice> other = c.bOtherFirst ? bus.AddHidDevice(0x6010) : nullptr;
    auto unit = bus.AddHidDevice(0x6010);
    const std::string address = AskHidAddress(platform::Hid().Open(unit->Path()).handle, 0x6010);
    if (!c.bUnitTells) TellNoAddress(*unit);
    if (!c.bUnitThere) unit->Unplug();
    const UnitIdentity identity = UnitIdentity::Of(0x6010, c.bIdentityTells ? address : std::string());
    HidHandle first;
    HidHandle second;
    EXPECT_EQ(FindUnitInterfaces(identity, first, second), c.found);
    EXPECT_EQ(first != nullptr, c.found == UnitFound::kFound);
    if (first) {
      EXPECT_EQ(first->Path(), unit->Path());
    }
    EXPECT_FALSE(second) << "a unit of one interface";
  }
}

// A unit of two interfaces (two Bluetooth chips) is found by its first;
// its second is the interface the bus binds to that first (in one USB
// device with it), never one at another port, however alone; only where
// the bus tells no places is the other interface listed its second, and
// beside another unit nothing is opened. An interface the unit shows
// besides its own (its auxiliary chip) tells no address: it is the unit's
// only with no other unit of the model there. A unit in the middle of a
// transfer is asked for its address only where another unit's interface is
// there too.
TEST(UnitFinder, WhatTellsNoAddressIsTakenOnlyWithoutAnotherUnit) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  auto first = bus.AddHidDevice(0x4310);
  auto second = bus.AddHidDevice(0x4310);
  const UnitIdentity unit = UnitIdentity::Of(0x4310, AskHidAddress(platform::Hid().Open(first->Path()).handle, 0x4310));
  first->SetPlace("");
  second->SetPlace("");
  HidHandle a;
  HidHandle b;
  ASSERT_EQ(FindUnitInterfaces(unit, a, b), UnitFound::kFound) << "the bus tells no places";
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Path(), first->Path());
  EXPECT_EQ(b->Path(), second->Path());
  auto third = bus.AddHidDevice(0x4310);
  auto fourth = bus.AddHidDevice(0x4310);
  third->SetPlace("");
  fourth->SetPlace("");
  EXPECT_EQ(FindUnitInterfaces(unit, a, b), UnitFound::kUntold);
  EXPECT_FALSE(a || b);
  // Where the bus tells its places, its second is its own, beside others,
  // whether the act knows its places or not.
  first->SetPlace("1-1");
  second->SetPlace("1-1");
  third->SetPlace("1-3");
  fourth->SetPlace("1-3");
  UnitIdentity placed = unit;
  placed.places = {"1-1"};
  for (const UnitIdentity& identity : {unit, placed}) {
    EXPECT_EQ(FindUnitInterfaces(identity, a, b), UnitFound::kFound);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->Path(), second->Path());
  }
  // At another port, alone, unbound to the first: never its second.
  second->SetPlace("1-2");
  third->Unplug();
  fourth->Unplug();
  EXPECT_EQ(FindUnitInterfaces(unit, a, b), UnitFound::kFound);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Path(), first->Path());
  EXPECT_FALSE(b);

  sim::SimBus aux;
  platform::ScopedLayers auxLayers(aux.Layers());
  auto main = aux.AddHidDevice(0x5552);
  aux.AddHidDevice(0x3220);
  const UnitIdentity own = UnitIdentity::Of(0x5552, AskHidAddress(platform::Hid().Open(main->Path()).handle, 0x5552));
  EXPECT_EQ(FindUnitInterfaces(own, a, b, {0x3220}), UnitFound::kFound);
  auto other = aux.AddHidDevice(0x5552);
  EXPECT_EQ(FindUnitInterfaces(own, a, b, {0x3220}), UnitFound::kUntold) << "the auxiliary chip may be the other's";

  main->ClearRequests();
  other->Unplug();
  EXPECT_EQ(FindUnitInterfaces(own, a, b, {0, false}), UnitFound::kFound);
  EXPECT_EQ(AddressRequests(*main), 0) << "alone in a transfer, the unit is not asked";
  other->Plug();
  EXPECT_EQ(FindUnitInterfaces(own, a, b, {0, false}), UnitFound::kFound);
  EXPECT_EQ(a->Path(), main->Path());
  EXPECT_EQ(AddressRequests(*main), 1);
}

// A unit of two interfaces is told by the address its first tells,
// wherever it is listed: another unit's first tells its own, and a second
// that tells nothing does not make it the unit (nor does its place, where
// none is known); where every interface tells another address, the unit
// is not there.
TEST(UnitFinder, AUnitOfTwoIsToldByItsFirst) {
  for (const bool bSecondTells : {false, true}) {
    SCOPED_TRACE(bSecondTells ? "its second tells its own" : "its second tells nothing");
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    const UnitIdentity unit = UnitIdentity::Of(0x4310, "001A7D[2C9BFF]");
    auto first = bus.AddHidDevice(0x4310);   // another unit's first chip
    auto second = bus.AddHidDevice(0x4310);  // and its second
    if (!bSecondTells) TellNoAddress(*second);
    HidHandle a;
    HidHandle b;
    EXPECT_EQ(FindUnitInterfaces(unit, a, b), bSecondTells ? UnitFound::kOtherUnit : UnitFound::kUntold);
    EXPECT_FALSE(a || b);
    EXPECT_EQ(AddressRequests(*second), 1) << "asked its address, and nothing else";
    EXPECT_EQ(second->Requests().size(), 1u);
  }
}

// A unit of two beside another unit of its model, where the act left it:
// the interface at the place of its first is asked first, and only its
// address. Telling the unit's, the unit is its two interfaces at its
// places, and the other unit is asked nothing; leaving the question
// unanswered, the unit does not answer, and the act asks it nothing more;
// telling none, it may be the unit in a mode without its address, and
// nothing tells which interfaces are the unit's. Telling another, the unit
// may be elsewhere: every other interface is asked its address, and
// nothing else.
TEST(UnitFinder, AUnitOfTwoBesideAnotherIsAskedAtItsPlaceFirst) {
  enum class First { kTells, kSilent, kTellsNone, kTellsAnother };
  struct Case {
    const char* name;
    bool bOtherFirst;  // the other unit listed before the unit
    First first;
    UnitFound found;
  };
  const Case cases[] = {
      {"it tells the unit's address", true, First::kTells, UnitFound::kFound},
      {"it tells it, listed first", false, First::kTells, UnitFound::kFound},
      {"it does not answer", true, First::kSilent, UnitFound::kUntold},
      {"it does not answer, listed first", false, First::kSilent, UnitFound::kUntold},
      {"it tells no address", true, First::kTellsNone, UnitFound::kUntold},
      {"another unit's first is at its place", true, First::kTellsAnother, UnitFound::kOtherUnit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    std::vector<std::shared_ptr<sim::SimHidDevice>> other;
    const auto addOther = [&] {
      other.push_back(bus.AddHidDevice(0x4310));
      other.push_back(bus.AddHidDevice(0x4310));
    };
    if (c.bOtherFirst) addOther();
    auto first = bus.AddHidDevice(0x4310);
    auto second = bus.AddHidDevice(0x4310);
    if (!c.bOtherFirst) addOther();
    UnitIdentity unit = UnitIdentity::Of(0x4310, AskHidAddress(platform::Hid().Open(first->Path()).handle, 0x4310));
    unit.places = {first->Place(), second->Place()};
    if (c.first == First::kTellsAnother) unit.addresses = {"001A7D[2C9BFF]"};
    if (c.first == First::kSilent) first->FallSilentAfter(0);
    if (c.first == First::kTellsNone) TellNoAddress(*first);
    first->ClearRequests();
    const auto trail = std::make_shared<UnitTrail>();
    HidHandle a;
    HidHandle b;
    EXPECT_EQ(FindUnitInterfaces(unit, a, b, {0, true, trail}), c.found);
    EXPECT_EQ(first->Requests().size(), 1u) << "its first, asked its address once";
    EXPECT_EQ(AddressRequests(*first), 1);
    // Past an interface that tells another address, each is asked its own.
    const std::size_t nAsked = c.first == First::kTellsAnother ? 1 : 0;
    EXPECT_EQ(second->Requests().size(), nAsked);
    for (const auto& device : other) {
      EXPECT_EQ(device->Requests().size(), nAsked);
      EXPECT_EQ(AddressRequests(*device), int(nAsked)) << "the other unit is asked its address at most";
    }
    EXPECT_EQ(trail->UnitSilent(), c.first == First::kSilent);
    if (c.found == UnitFound::kFound) {
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->Path(), first->Path());
      EXPECT_EQ(b->Path(), second->Path());
      EXPECT_EQ(trail->ToldPlaces(), unit.places);
    } else {
      EXPECT_FALSE(a || b);
    }
    // Silent, it is not asked again in the act.
    if (c.first == First::kSilent) {
      EXPECT_EQ(FindUnitInterfaces(unit, a, b, {0, true, trail}), UnitFound::kUntold);
      EXPECT_TRUE(trail->UnitSilent());
      EXPECT_EQ(first->Requests().size(), 1u);
    }
  }
}

// Units of two interfaces as the bus shows them: the two-interface models
// with both chips in one USB device (one place), the two-chip unit with its
// chips behind a hub of its own ("1-N.1", "1-N.2"), its first chip 0xD340
// in its update mode.
struct UnitOfTwo {
  std::shared_ptr<sim::SimHidDevice> first;
  std::shared_ptr<sim::SimHidDevice> second;

  static UnitOfTwo Add(sim::SimBus& bus, uint16_t nModel, bool bUpdateMode = false) {
    UnitOfTwo unit;
    const bool bTwoChip = nModel == 0x5345;
    unit.first = bus.AddHidDevice(bTwoChip && bUpdateMode ? 0xD340 : nModel);
    unit.second = bus.AddHidDevice(bTwoChip ? 0x5346 : nModel);
    const std::string port = unit.first->Place();
    unit.first->SetPlace(bTwoChip ? port + ".1" : port);
    unit.second->SetPlace(bTwoChip ? port + ".2" : port);
    if (bUpdateMode) TellNoAddress(*unit.first);
    return unit;
  }
  std::vector<std::shared_ptr<sim::SimHidDevice>> Both() const { return {first, second}; }
  // Its places, one for the interfaces of one USB device.
  std::vector<std::string> Places() const {
    if (first->Place() == second->Place()) return {first->Place()};
    return {first->Place(), second->Place()};
  }
  int Requests() const { return int(first->Requests().size() + second->Requests().size()); }
  int AddressRequests() const { return ::AddressRequests(*first) + ::AddressRequests(*second); }
};

// A unit of two is taken interface by interface: its first by the address
// it tells (or its place), its second only where the bus binds it to that
// first. Another unit's lone interface, listed before or after, never
// stands in for the unit's missing second, nor keeps the unit itself from
// being found; the unit moved with its interfaces beside another unit of
// its model is asked its address where it stands, and found by it. Where
// the unit is where the act left it, no other unit is asked anything.
TEST(UnitFinder, AUnitOfTwoIsTakenInterfaceByInterface) {
  enum class Other { kNone, kFirstBefore, kFirstAfter, kSecondBefore, kSecondAfter, kWholeBefore, kUpdateModeBefore };
  struct Case {
    const char* name;
    bool bFirstThere;  // the unit's first interface is listed
    bool bSecondThere;
    Other other;
    bool bMoved;      // the unit is plugged in elsewhere than it was found
    UnitFound found;  // with the unit's first opened, and its second where it is there
  };
  const Case cases[] = {
      {"whole", true, true, Other::kNone, false, UnitFound::kFound},
      {"whole, another's first listed before", true, true, Other::kFirstBefore, false, UnitFound::kFound},
      {"whole, another's second listed before", true, true, Other::kSecondBefore, false, UnitFound::kFound},
      {"whole, another unit whole before", true, true, Other::kWholeBefore, false, UnitFound::kFound},
      {"second missing, another's first after", true, false, Other::kFirstAfter, false, UnitFound::kFound},
      {"second missing, another's first before", true, false, Other::kFirstBefore, false, UnitFound::kFound},
      {"second missing, another's second after", true, false, Other::kSecondAfter, false, UnitFound::kFound},
      {"second missing, another in its update mode", true, false, Other::kUpdateModeBefore, false,
       UnitFound::kFound},
      {"first missing, another's first after", false, true, Other::kFirstAfter, false, UnitFound::kOtherUnit},
      {"first missing, another in its update mode", false, true, Other::kUpdateModeBefore, false,
       UnitFound::kUntold},
      {"moved whole beside another unit", true, true, Other::kWholeBefore, true, UnitFound::kFound},
      {"moved, second missing, another's first before", true, false, Other::kFirstBefore, true, UnitFound::kFound},
  };
  for (const uint16_t nModel : {uint16_t(0x4210), uint16_t(0x4310), uint16_t(0x5345)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(nModel) + ": " + c.name);
      sim::SimBus bus;
      platform::ScopedLayers layers(bus.Layers());
      const bool bOtherBefore = c.other == Other::kFirstBefore || c.other == Other::kSecondBefore ||
                                c.other == Other::kWholeBefore || c.other == Other::kUpdateModeBefore;
      const auto addOther = [&] {
        UnitOfTwo other = UnitOfTwo::Add(bus, nModel, c.other == Other::kUpdateModeBefore);
        // Its lone interface: the other pulled.
        if (c.other == Other::kFirstBefore || c.other == Other::kFirstAfter) other.second->Unplug();
        if (c.other == Other::kSecondBefore || c.other == Other::kSecondAfter) other.first->Unplug();
        if (c.other == Other::kUpdateModeBefore) other.second->Unplug();
        return other;
      };
      UnitOfTwo other;
      if (c.other != Other::kNone && bOtherBefore) other = addOther();
      UnitOfTwo unit = UnitOfTwo::Add(bus, nModel);
      if (c.other != Other::kNone && !bOtherBefore) other = addOther();
      UnitIdentity identity = UnitIdentity::Of(nModel, AskHidAddress(platform::Hid().Open(unit.first->Path()).handle, nModel));
      identity.places = unit.Places();
      unit.first->ClearRequests();
      if (c.bMoved) bus.Hid().MoveUnit(unit.Both());
      if (!c.bFirstThere) unit.first->Unplug();
      if (!c.bSecondThere) unit.second->Unplug();

      const auto trail = std::make_shared<UnitTrail>();
      HidHandle a;
      HidHandle b;
      EXPECT_EQ(FindUnitInterfaces(identity, a, b, {0, true, trail}), c.found);
      if (c.found == UnitFound::kFound) {
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Path(), unit.first->Path());
        EXPECT_EQ(bool(b), c.bSecondThere) << "its own second, or none";
        if (b) {
          EXPECT_EQ(b->Path(), unit.second->Path());
        }
        // Its places are its interfaces' own: never the other's.
        for (const std::string& place : trail->Places()) {
          EXPECT_TRUE(place == unit.first->Place() || place == unit.second->Place()) << place;
        }
        EXPECT_EQ(trail->ToldPlaces(), unit.Places());
      } else {
        EXPECT_FALSE(a || b);
      }
      if (other.first) {
        const bool bUnitWhereItWas = c.bFirstThere && !c.bMoved;
        // Nothing while the unit is where it was; elsewhere, its address at
        // most.
        EXPECT_EQ(other.Requests(), bUnitWhereItWas ? 0 : other.AddressRequests());
      }
    }
  }
}

// The unit's second back after a find that took its first alone (its chip
// restarting), another unit's lone interface listed meanwhile: the act's
// next find takes the unit's own second, never the other's, whose place
// never joins the unit's.
TEST(UnitFinder, AUnitOfTwoWhoseSecondIsLateTakesItsOwn) {
  for (const uint16_t nModel : {uint16_t(0x4210), uint16_t(0x5345)}) {
    SCOPED_TRACE(nModel);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    UnitOfTwo unit = UnitOfTwo::Add(bus, nModel);
    UnitOfTwo other = UnitOfTwo::Add(bus, nModel, true);
    other.second->Unplug();
    UnitIdentity identity = UnitIdentity::Of(nModel, AskHidAddress(platform::Hid().Open(unit.first->Path()).handle, nModel));
    identity.places = unit.Places();
    unit.second->Unplug();
    const auto trail = std::make_shared<UnitTrail>();
    HidHandle a;
    HidHandle b;
    ASSERT_EQ(FindUnitInterfaces(identity, a, b, {0, true, trail}), UnitFound::kFound);
    EXPECT_FALSE(b) << "the other's interface is not its second";
    EXPECT_EQ(trail->Places(), unit.Places()) << "the second's place stays where it was";
    unit.second->Plug();
    // The wait's look, and the identification after it.
    for (const bool bConfirm : {false, true}) {
      ASSERT_EQ(FindUnitInterfaces(identity, a, b, {0, bConfirm, trail}), UnitFound::kFound);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->Path(), unit.first->Path());
      EXPECT_EQ(b->Path(), unit.second->Path());
    }
    EXPECT_EQ(trail->ToldPlaces(), unit.Places());
    EXPECT_EQ(other.Requests(), 0);
  }
}

// Every bus of a unit of two (U: 0x4210, one USB device; 0x5345, its chips
// behind its own hub) beside another unit of its model (V): V absent,
// whole or in part, in its normal or its update mode, listed before or
// after U, at a port of its own or where U was; U whole or in part, its
// first telling its address, refusing it or silent, moved or not; the bus
// telling places or none; the act knowing U's places or not, having seen
// another unit or not, asking U where its place tells it or not. No
// interface of V is ever taken as U's first or second, U's second never as
// its first, no place of V becomes U's (nor does FindUnitPlaces name one),
// and V is asked its address at most; U whole at its places, telling its
// address (or alone where the act left it), is found whole.
TEST(UnitFinder, NoInterfaceOfAnotherUnitIsEverTheUnitsOnAnyBus) {
  enum class First { kTells, kRefuses, kSilent, kAbsent };
  enum class Other { kNone, kWhole, kFirst, kSecond };
  for (const uint16_t nModel : {uint16_t(0x4210), uint16_t(0x5345)}) {
    for (const bool bBusTells : {true, false}) {
      for (const bool bTrailKnows : {true, false}) {
        if (bTrailKnows && !bBusTells) continue;
        for (const First first : {First::kTells, First::kRefuses, First::kSilent, First::kAbsent}) {
          for (const bool bSecondThere : {true, false}) {
            for (const bool bMoved : {false, true}) {
              if (bMoved && !bBusTells) continue;
              const bool bUnitGone = first == First::kAbsent && !bSecondThere;
              for (const Other other : {Other::kNone, Other::kWhole, Other::kFirst, Other::kSecond}) {
                for (const bool bOtherUpdateMode : {false, true}) {
                  for (const bool bOtherBefore : {false, true}) {
                    for (const bool bOtherAtUnitsPlace : {false, true}) {
                      if (other == Other::kNone && (bOtherUpdateMode || bOtherBefore || bOtherAtUnitsPlace)) continue;
                      if (bOtherAtUnitsPlace && (!bBusTells || !(bMoved || bUnitGone))) continue;
                      for (const bool bSeen : {false, true}) {
                        for (const bool bConfirm : {true, false}) {
                          std::ostringstream name;
                          name << std::hex << nModel << std::dec << (bBusTells ? ", places told" : ", no places told")
                               << (bTrailKnows ? ", the act knows U's" : "") << ", U's first " << int(first)
                               << (bSecondThere ? "" : ", U's second away") << (bMoved ? ", U moved" : "")
                               << ", V " << int(other) << (bOtherUpdateMode ? " in its update mode" : "")
                               << (bOtherBefore ? " listed before" : "")
                               << (bOtherAtUnitsPlace ? " where U was" : "") << (bSeen ? ", another seen" : "")
                               << (bConfirm ? "" : ", in a transfer");
                          SCOPED_TRACE(name.str());
                          sim::SimBus bus;
                          platform::ScopedLayers layers(bus.Layers());
                          const auto addOther = [&] {
                            UnitOfTwo v = UnitOfTwo::Add(bus, nModel, bOtherUpdateMode);
                            if (other == Other::kFirst) v.second->Unplug();
                            if (other == Other::kSecond) v.first->Unplug();
                            return v;
                          };
                          UnitOfTwo v;
                          if (other != Other::kNone && bOtherBefore) v = addOther();
                          UnitOfTwo u = UnitOfTwo::Add(bus, nModel);
                          if (other != Other::kNone && !bOtherBefore) v = addOther();
                          UnitIdentity identity = UnitIdentity::Of(
                              nModel, AskHidAddress(platform::Hid().Open(u.first->Path()).handle, nModel));
                          if (bTrailKnows) identity.places = u.Places();
                          const std::string firstWas = u.first->Place();
                          const std::string secondWas = u.second->Place();
                          if (bMoved) bus.Hid().MoveUnit(u.Both());
                          if (first == First::kRefuses) TellNoAddress(*u.first);
                          if (first == First::kSilent) u.first->FallSilentAfter(0);
                          if (first == First::kAbsent) u.first->Unplug();
                          if (!bSecondThere) u.second->Unplug();
                          if (bOtherAtUnitsPlace) {
                            v.first->SetPlace(firstWas);
                            v.second->SetPlace(secondWas);
                          }
                          if (!bBusTells) {
                            for (const UnitOfTwo* of : {&u, &v}) {
                              for (const auto& device : of->Both()) {
                                if (device) device->SetPlace("");
                              }
                            }
                          }
                          const auto trail = std::make_shared<UnitTrail>();
                          if (bSeen) trail->NoteOtherUnit();
                          HidHandle a;
                          HidHandle b;
                          const UnitFound found = FindUnitInterfaces(identity, a, b, {0, bConfirm, trail});
                          EXPECT_EQ(bool(a), found == UnitFound::kFound);
                          // What nothing tells, as before places and addresses were known: U gone, V
                          // plugged in where U was (anywhere, where the act knows no place), nothing else
                          // seen, V not asked (in a transfer) or telling nothing, is U come back; where
                          // the bus tells no place, the interfaces listed, no more than U has, are U's.
                          // V's interface that told its own address is never taken.
                          const bool bOtherUntold =
                              bOtherUpdateMode && (other == Other::kWhole || other == Other::kFirst);
                          int nListed = 0;
                          for (const UnitOfTwo* of : {&u, &v}) {
                            for (const auto& device : of->Both()) nListed += device && device->IsPresent() ? 1 : 0;
                          }
                          const bool bNothingTells =
                              !bSeen && (((bOtherAtUnitsPlace || !bTrailKnows) && bUnitGone &&
                                          (!bConfirm || bOtherUntold)) ||
                                         (!bBusTells && nListed <= 2));
                          const auto toldOwn = [&](const std::shared_ptr<sim::SimHidDevice>& device) {
                            return AddressRequests(*device) > 0 && !(bOtherUpdateMode && device == v.first);
                          };
                          for (const HidHandle* taken : {&a, &b}) {
                            if (!*taken) continue;
                            const std::string path = (*taken)->Path();
                            if (path == u.first->Path() || path == u.second->Path()) continue;
                            for (const auto& device : v.Both()) {
                              if (device && path == device->Path()) {
                                EXPECT_TRUE(bNothingTells && !toldOwn(device)) << "V's interface taken: " << path;
                              }
                            }
                          }
                          // U's second never stands for its first (the two interfaces of one USB
                          // device stand at one place under one id: the bus tells them apart by nothing).
                          if (a && nModel == 0x5345) {
                            EXPECT_NE(a->Path(), u.second->Path()) << "U's second taken as its first";
                          }
                          const auto isUnitsPlace = [&](const std::string& place) {
                            return place == u.first->Place() || place == u.second->Place();
                          };
                          if (found == UnitFound::kFound && !bNothingTells) {
                            for (const std::string& place : trail->Places()) EXPECT_TRUE(isUnitsPlace(place)) << place;
                            for (const std::string& place : trail->ToldPlaces()) {
                              EXPECT_TRUE(isUnitsPlace(place)) << place;
                            }
                          }
                          const bool bWhole = first != First::kAbsent && bSecondThere;
                          // An interface that tells no address where the act knew the unit (anywhere,
                          // where it knew no place) may be the unit in its update mode: asked before the
                          // unit's first, it leaves the unit untold.
                          const bool bListedBeforeU = bOtherBefore || bMoved;  // U moved is listed anew
                          const bool bUntoldFirst =
                              bOtherUntold && (bTrailKnows ? bOtherAtUnitsPlace : bListedBeforeU);
                          const bool bByAddress = bWhole && first == First::kTells && !bUntoldFirst &&
                                                  (bBusTells || (other == Other::kNone && !bSeen));
                          const bool bByPlace = bWhole && first == First::kRefuses && bTrailKnows && !bMoved &&
                                                other == Other::kNone && !bSeen;
                          if (bByAddress || bByPlace) {
                            EXPECT_EQ(found, UnitFound::kFound);
                            EXPECT_TRUE(a && b) << "U whole";
                          }
                          // Where the bus tells places, those FindUnitPlaces names are U's.
                          a.reset();
                          b.reset();
                          for (const std::string& place : FindUnitPlaces(identity)) {
                            EXPECT_TRUE(isUnitsPlace(place) && (bBusTells ? !place.empty() : place.empty())) << place;
                          }
                          if (v.first) {
                            EXPECT_EQ(v.Requests(), v.AddressRequests()) << "V is asked its address at most";
                          }
                          if (::testing::Test::HasFailure()) return;
                        }
                      }
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
}

// What one act learns, find after find: where the unit was found, another
// unit of the model seen since the act began, a unit that did not answer.
// In the middle of a transfer the unit is taken without its address only
// where the act left it, with no other unit seen since.
class UnitTrailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_unit = m_bus.AddHidDevice(0x3340);
    m_identity = UnitIdentity::Of(0x3340, AskHidAddress(platform::Hid().Open(m_unit->Path()).handle, 0x3340));
    // The act's start finds it by its address; from then on it tells none,
    // as in its update mode.
    ASSERT_EQ(Find(true), UnitFound::kFound);
    TellNoAddress(*m_unit);
    m_unit->ClearRequests();
  }

  UnitFound Find(bool bConfirmAlone) {
    m_first.reset();
    return FindUnitInterfaces(m_identity, m_first, m_second, {0, bConfirmAlone, m_trail});
  }

  sim::SimBus m_bus;
  platform::ScopedLayers m_layers{m_bus.Layers()};
  std::shared_ptr<sim::SimHidDevice> m_unit;
  UnitIdentity m_identity;
  std::shared_ptr<UnitTrail> m_trail = std::make_shared<UnitTrail>();
  HidHandle m_first;
  HidHandle m_second;
};

TEST_F(UnitTrailTest, WhereTheActLeftItTheUnitIsTakenUnasked) {
  m_unit->Unplug();
  m_unit->Plug();
  EXPECT_EQ(Find(false), UnitFound::kFound);
  EXPECT_EQ(AddressRequests(*m_unit), 0) << "its place tells it";
  EXPECT_EQ(m_first->Path(), m_unit->Path());
}

TEST_F(UnitTrailTest, ElsewhereTheUnitThatTellsNothingIsNotTaken) {
  m_bus.Hid().Move(m_unit);
  EXPECT_EQ(Find(false), UnitFound::kElsewhere);
  EXPECT_FALSE(m_first);
  EXPECT_EQ(AddressRequests(*m_unit), 1) << "asked, as it is not where it was";
}

TEST_F(UnitTrailTest, AnotherUnitSeenOnceTakesThePlaceRuleAway) {
  auto other = m_bus.AddHidDevice(0x3340);
  EXPECT_EQ(Find(false), UnitFound::kUntold);
  other->Unplug();
  // Alone again where it was: only its address would tell it now.
  EXPECT_EQ(Find(false), UnitFound::kUntold);
  EXPECT_TRUE(m_trail->OtherUnitSeen());
  EXPECT_FALSE(m_first);
}

TEST_F(UnitTrailTest, AUnitThatDoesNotAnswerIsAskedNothingMore) {
  auto other = m_bus.AddHidDevice(0x3340);
  m_unit->FallSilentAfter(0);
  EXPECT_EQ(Find(false), UnitFound::kUntold);
  EXPECT_TRUE(m_trail->UnitSilent()) << "where the act left the unit, nothing answers";
  const std::size_t nAsked = m_unit->Requests().size();
  EXPECT_EQ(Find(false), UnitFound::kUntold);
  EXPECT_EQ(m_unit->Requests().size(), nAsked) << "not asked again in the act";
  EXPECT_TRUE(m_trail->UnitSilent());
  other->Unplug();
}

// The act's own question that goes unanswered teaches the trail as the
// finder's does: the interfaces a find opens for the act tell it.
TEST_F(UnitTrailTest, TheActsOwnUnansweredQuestionIsLearnt) {
  ASSERT_EQ(Find(false), UnitFound::kFound);
  m_unit->FallSilentAfter(0);
  CHidRequest request;
  request.SetCommand(HIDCMD_GET_VERSION);
  CHidReply reply;
  EXPECT_EQ(ExchangeHidReport(m_first, request, reply).Error(), HidError::NoReply);
  EXPECT_TRUE(m_trail->UnitSilent());
  const std::size_t nAsked = m_unit->Requests().size();
  EXPECT_EQ(Find(true), UnitFound::kFound) << "alone where it was";
  EXPECT_TRUE(m_trail->UnitSilent());
  EXPECT_EQ(m_unit->Requests().size(), nAsked) << "not asked its address";
}

// An interface the unit shows besides its own is, once found, the unit's
// only where it was found.
TEST_F(UnitTrailTest, ASideInterfaceIsTheUnitsWhereItWasFound) {
  auto aux = m_bus.AddHidDevice(0x3220);
  HidHandle side;
  HidHandle none;
  EXPECT_EQ(FindUnitInterfaces(m_identity, side, none, {0x3220, false, m_trail}), UnitFound::kFound);
  aux->Unplug();
  aux->Plug();
  EXPECT_EQ(FindUnitInterfaces(m_identity, side, none, {0x3220, false, m_trail}), UnitFound::kFound);
  m_bus.Hid().Move(aux);
  EXPECT_EQ(FindUnitInterfaces(m_identity, side, none, {0x3220, false, m_trail}), UnitFound::kUntold);
  EXPECT_FALSE(side);
}

// A find of that side interface asks nothing: a question of the act's that
// went unanswered before (an exchange whose answer the transfer does not
// wait for) does not make the interface found look silent.
TEST_F(UnitTrailTest, ASideInterfaceFoundIsNotHeldByAnEarlierSilence) {
  ASSERT_EQ(Find(false), UnitFound::kFound);
  m_unit->FallSilentAfter(0);
  CHidRequest request;
  request.SetCommand(HIDCMD_GET_VERSION);
  CHidReply reply;
  ASSERT_EQ(ExchangeHidReport(m_first, request, reply).Error(), HidError::NoReply);
  ASSERT_TRUE(m_trail->UnitSilent());
  auto aux = m_bus.AddHidDevice(0x3220);
  HidHandle side;
  HidHandle none;
  EXPECT_EQ(FindUnitInterfaces(m_identity, side, none, {0x3220, false, m_trail}), UnitFound::kFound);
  EXPECT_FALSE(m_trail->UnitSilent()) << "the look that found it met no silence";
  EXPECT_TRUE(side);
}

TEST(UnitFinder, AnIdentityOfAProfilesAddressText) {
  EXPECT_EQ(UnitIdentity::Of(0x3320, "001A7D[2C9BD2] _ 001A7D[2C9BD3]").addresses,
            (std::vector<std::string>{"001A7D[2C9BD2]", "001A7D[2C9BD3]"}));
  EXPECT_EQ(UnitIdentity::Of(0x3320, "001A7D[2C9BD2] _ ").addresses, std::vector<std::string>{"001A7D[2C9BD2]"});
  EXPECT_FALSE(UnitIdentity::Of(0x4D10, "").TellsAddress());
  EXPECT_TRUE(UnitIdentity::Of(0x5310, "A _ B").IsAddressOfUnit("B"));
  EXPECT_FALSE(UnitIdentity::Of(0x5310, "A _ B").IsAddressOfUnit(""));
}

}  // namespace
