#pragma once
// The unit the window recognised, known as itself: its model and the
// Bluetooth address identification read of it. Riders often connect two
// headsets of one model (a pair sold together, a passenger's), and a model
// code says nothing of which one is connected: every act that asks or
// changes the unit after its identification finds it among all units of
// its model on the bus by this identity, and confirms it by its address
// read back, before it sends anything that changes it.
//
// One place finds a unit's HID interfaces (FindUnitInterfaces): every
// interface of the unit's product id is listed, and, where the identity
// has an address, each is asked for its own (HIDCMD_GET_ADDRESS, in a
// command report for the models that speak them). An interface that tells
// another address is another unit; the unit is the one that tells its
// address, or else the one interface left that could be it (a unit that
// does not tell its address: it may not answer in the mode it is in).
// Where no address tells them apart, the unit can be told only when it is
// the one unit of its model on the bus, as before the program knew
// addresses; with another unit there, nothing is opened (kUntold). A unit
// of two interfaces (two Bluetooth chips) is told by its first; its second
// cannot be told from another unit's, so with more interfaces of its model
// on the bus than one unit has, it is kUntold as well.
//
// The units reached through their chip's persistent store tell their
// address in key 0x0001 (FormatPsAddress); the store's readers compare it
// with the identity in one place, where they connect (StoreUnit.h).

#include <string>
#include <vector>

#include "platform/HidHandle.h"

struct UnitIdentity {
  int nModel = 0;  // the recognised model code (m_nDeviceTarget), 0: none recognised
  // The unit's Bluetooth addresses in their bracket text ("5B0002[00A1C3]"),
  // as identification read them: one, or two for a unit of two (the second
  // unit of 0x3320, the second device of 0x5310), the first its own. None:
  // the unit did not tell its address (found in firmware-management mode,
  // or it refused the question).
  std::vector<std::string> addresses;

  // The identity of a unit of model nModel identified with the address
  // text of its profile (m_strBdAddress, two joined with " _ ").
  static UnitIdentity Of(int nModel, const std::string& strBdAddress);

  bool IsKnown() const { return nModel != 0; }
  bool TellsAddress() const { return !addresses.empty(); }
  // The first address, the unit's own ("" when none was told).
  std::string Address() const { return addresses.empty() ? std::string() : addresses.front(); }
  // Whether a device telling this address is (a part of) the unit.
  bool IsAddressOfUnit(const std::string& address) const;

  bool operator==(const UnitIdentity&) const = default;
};

// Where the finder found the unit.
enum class UnitFound {
  kFound,      // the unit: its address read back, or the one device of its model that can be it
  kAway,       // no interface of the unit's product id is on the bus
  kOtherUnit,  // only other units of its model: each told another address
  kUntold,     // another unit of its model is there, and nothing tells which one is the unit
};

// How FindUnitInterfaces looks.
struct UnitSearch {
  // The product id of the interface looked for: 0 for the unit's model
  // code; another for an interface the unit shows besides (its auxiliary
  // chip), which tells no address and is the unit's only where it is the
  // one such interface on the bus and no other unit of the model is there.
  int nProductId = 0;
  // Whether the one interface of its product id on the bus is asked for
  // its address as well (where the identity has one). Off for a unit in
  // the middle of a transfer, which reopens its interface in its update
  // mode: it is asked only where another unit's interface is there too.
  bool bConfirmAlone = true;
};

// Finds the unit's interfaces and opens them into first (and, for a unit
// of two interfaces, second); both are emptied first and stay empty unless
// kFound. Asks the devices (blocks while they answer): never on the
// window's thread.
UnitFound FindUnitInterfaces(const UnitIdentity& unit, HidHandle& first, HidHandle& second,
                             const UnitSearch& search = {});

// The address an open HID interface of a unit of nModel tells (the bracket
// text of HIDCMD_GET_ADDRESS's six bytes), "" when it does not answer it.
std::string AskHidAddress(const HidHandle& device, int nModel);

// How many HID interfaces of its model one unit shows: 2 for the models of
// two Bluetooth chips (the hardware-revision model, the two-interface
// models and the two-chip unit), else 1.
int UnitInterfaceCount(int nModel);

// Whether the HID interface of nModel speaks in command reports (the
// control-report models).
bool IsCommandReportModel(int nModel);
