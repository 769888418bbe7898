#pragma once
// Whether a connected chip is the unit: the one place that compares the
// Bluetooth address a chip's persistent store tells (key 0x0001) with the
// unit's identity. Every act on a unit reached through its chip asks it
// here, and has one answer to a store that does not tell its address: it
// cannot tell. What a caller then does is its own safe default (a write
// leaves the chip alone, the wait for the device judges by the unit's
// place); a chip that cannot tell is the unit only at the unit's place,
// alone on the bus (IsChipAtUnitPlace).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transport/PsAccess.h"
#include "transport/UnitIdentity.h"

enum class StoreUnit {
  kUnit,        // the store tells an address of the unit (its own, or its second device's)
  kOtherUnit,   // the store tells another address
  kCannotTell,  // the unit told no address, or the store did not tell its own
};

struct StoreAddress {
  StoreUnit verdict = StoreUnit::kCannotTell;
  // Key 0x0001's eight bytes as the store told them; none when it did not.
  std::optional<std::array<std::uint8_t, 8>> bytes;
  // The read got no answer at all (the chip stopped answering, or left).
  bool bUnanswered = false;

  // The address's display text ("5B0002[00A1C3]"), "" when not told.
  std::string Text() const;
};

// The places on the bus of the known devices of the maker (their USB ids
// among the known ones), in the USB layer's order; "" where it tells none.
std::vector<std::string> KnownChipPlaces();

// Whether a known device listed under nProductId may be a chip of a unit
// of nModel: its code is the model's or a variant's (in either mode), or
// it names no model (0x0001, 0xFFFF); any, for no model (0).
bool MayBeChipOfModel(int nModel, int nProductId);

// Where the known devices of the maker on the bus are, for a chip that
// cannot tell its address (its store does not, or the unit told none to
// compare): it may be taken as the unit only kAtUnitPlace.
enum class ChipPlace {
  kAtUnitPlace,   // no more of them than the unit has (two for the two-device model), each at one of
                  // the unit's places (where the unit's places or theirs are not told: their count alone);
                  // counted are those that may be of the unit's model (MayBeChipOfModel)
  kElsewhere,     // as many as the unit has, but one elsewhere than the unit's places: not known as it
  kBesideOthers,  // more of them than the unit has: nothing tells which one is the unit
};
ChipPlace JudgeChipPlace(const UnitIdentity& unit);
inline bool IsChipAtUnitPlace(const UnitIdentity& unit) { return JudgeChipPlace(unit) == ChipPlace::kAtUnitPlace; }

// Reads the connected store's address and compares it with unit's.
StoreAddress TellStoreUnit(CPsStore& store, const UnitIdentity& unit);

// The identity of the unit with this address (key 0x0001's bytes): a
// record kept of a unit by its address alone.
UnitIdentity UnitOfStoreAddress(const std::array<std::uint8_t, 8>& bytes);

// The device of the engine's list that is the unit, with transport left
// connected to it: the known device whose store tells the unit's address,
// wherever it is listed; where the unit told none, or none tells it, the
// one known device listed, at the unit's place (IsChipAtUnitPlace), whose
// store does not tell another address. Null where no device is found so
// (the transport is then not to be used: it may address another device);
// *pUnanswered (unless null) tells where a device left the question of its
// address unanswered. The unit's address as its store told it goes to
// *pAddress (unless null; none where the store did not tell it, or the
// unit told none and the device was not asked).
const DfuDeviceEntry* ConnectUnitChip(platform::IBccmdTransport& transport, const std::vector<DfuDeviceEntry>& devices,
                                      const UnitIdentity& unit, bool* pUnanswered = nullptr,
                                      std::optional<std::array<std::uint8_t, 8>>* pAddress = nullptr);
