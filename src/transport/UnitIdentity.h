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
// interface of the unit's product id is listed with its place on the bus,
// and, where the identity has an address and it is needed, each is asked
// for its own (HIDCMD_GET_ADDRESS, in a command report for the models that
// speak them). An interface is the unit's only when it is known to be:
// - it tells the unit's address; or
// - it cannot tell it (it refuses the question, or does not answer it, as
//   a unit may not in the mode it is in), it is the one unit of its model
//   on the bus, at the place where the act last knew the unit (its first
//   find: where the window recognised it or last found it as itself, kept
//   with its identity; only where no place is known is the one unit there
//   the unit, as before the program knew addresses), and no other unit of
//   the model has been seen on the bus since the act began.
// An interface that tells another address is another unit. Where nothing
// tells, nothing is opened: kUntold, kOtherUnit where only other units told
// their addresses, kElsewhere where the one unit of the model on the bus is
// elsewhere than the act left the unit and cannot tell who it is.
//
// A unit of two interfaces (two Bluetooth chips) is taken interface by
// interface, each on its own evidence. Its first is the interface that
// tells the unit's address (those where the act knew the unit are asked
// first, the others only where none there can be it), or, where it tells
// none, the first listed where the act knew the unit, on the same terms as
// a unit of one. Its second is the other interface bound to that first by
// what the bus tells: in the same USB device, where the act knew the
// unit's interfaces while its first is there too, or behind the unit's own
// hub (the hub its interfaces were found behind together) at the port the
// unit's second had there, wherever the unit is plugged in. Another unit's
// interface is never its second, however many are listed, and a place
// joins the unit's places only for the interface taken there.
//
// An act is one operation on the unit from its start to its end (an
// update with its reopens and its wait for the device, a settings write).
// Its finds share one UnitTrail, which keeps what they learnt: the unit's
// places, another unit seen, and the interfaces that left the address
// question unanswered - a unit that does not answer is not asked again in
// the same act, and the act ends as not answered.
//
// The units reached through their chip's persistent store tell their
// address in key 0x0001 (FormatPsAddress); the store's readers compare it
// with the identity in one place, where they connect (StoreUnit.h).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
  // Where the unit was last found as itself on the bus, kept with it from
  // its recognition on: its interfaces' places as the enumeration tells
  // them (a unit reached through its chip: its chip's USB device's place).
  // Empty: not known.
  std::vector<std::string> places;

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
  kElsewhere,  // only the interfaces of one unit, none where the act left the unit, and they cannot tell who
               // it is: the unit is not where it was (it may be this one, plugged in elsewhere)
  kOtherUnit,  // only other units of its model: each told another address
  kUntold,     // another unit of its model is there (or an interface elsewhere than the unit's place), and
               // nothing tells which one is the unit
};

// What one act has learnt of its unit on the bus since it began, kept by
// the act's finds (FindUnitInterfaces). The act's threads may share it.
class UnitTrail {
 public:
  UnitTrail() = default;
  UnitTrail(const UnitTrail&) = delete;
  UnitTrail& operator=(const UnitTrail&) = delete;

  // The places on the bus where the unit's own interfaces were last found
  // as the unit's (as the enumeration tells them, "" where it tells none);
  // empty until the unit was found.
  std::vector<std::string> Places() const;
  // The places of the unit's interfaces where a find of the act last
  // confirmed it by the address it told (empty: none did): what the window
  // keeps of where the unit is once the act ends.
  std::vector<std::string> ToldPlaces() const;
  // Where the unit showed the interface of another product id it shows
  // besides its own (its auxiliary interface or chip) in this act.
  std::optional<std::string> SidePlace(int nProductId) const;
  // Another unit of the model has been seen on the bus since the act
  // began: more interfaces of the model than one unit shows, one that told
  // another address, or one elsewhere than the unit's place that did not
  // tell the unit's.
  bool OtherUnitSeen() const;
  // The last find found the interface that could be the unit (where the act
  // left it) leaving its address question unanswered: the act asks it
  // nothing more, and ends as not answered.
  bool UnitSilent() const;
  // The last find met, where the act left the unit, an interface that
  // answered its address question without an address (the unit in its
  // update mode) beside another unit of the model that told its own, or,
  // of a unit recognised without its address, an interface there beside
  // another: the find ends kUntold, and it is the unit that does not tell
  // who it is.
  bool UnitUntoldBesideOther() const;
  // Whether the interface at path and place left its address question
  // unanswered in this act.
  bool WasSilent(const std::string& path, const std::string& place) const;

  // What a find learnt (FindUnitInterfaces).
  void KeepPlaces(std::vector<std::string> places);
  void KeepToldPlaces(std::vector<std::string> places);
  void KeepSidePlace(int nProductId, std::string place);
  void NoteOtherUnit();
  void NoteSilent(const std::string& path, const std::string& place);
  void SetUnitSilent(bool bSilent);
  void SetUnitUntoldBesideOther(bool bUntold);

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_places;
  std::vector<std::string> m_toldPlaces;
  std::map<int, std::string> m_sidePlaces;
  std::vector<std::pair<std::string, std::string>> m_silent;  // path, place
  bool m_bOtherUnit = false;
  bool m_bUnitSilent = false;
  bool m_bUnitUntoldBesideOther = false;
};

// How FindUnitInterfaces looks.
struct UnitSearch {
  // The product id of the interface looked for: 0 for the unit's model
  // code; another for an interface the unit shows besides (its auxiliary
  // chip), which tells no address: it is the unit's only where it is the
  // one such interface on the bus, no other unit of the model has been seen,
  // and, once the act has found it, at the place it was found.
  int nProductId = 0;
  // Whether the unit is asked for its address also where its place alone
  // tells it (where the identity has one): the unit in its normal mode
  // tells it. Off for a unit in the middle of a transfer, which reopens its
  // interface in its update mode: it is asked only where another unit of
  // the model has been seen, or it is not where the act left it.
  bool bConfirmAlone = true;
  // The act's trail (null: the find is an act of its own). The interfaces
  // the find opens tell it when an exchange of the act on them goes
  // unanswered: the act's own questions teach it as the finder's do.
  std::shared_ptr<UnitTrail> trail = nullptr;
  // Whether an interface that left the address question unanswered earlier
  // in the act is asked again (the wait for a unit back from its restart,
  // which may not answer yet); otherwise it is taken as silent unasked.
  bool bAskSilentAgain = false;
};

// Finds the unit's interfaces and opens them into first (and, for a unit
// of two interfaces, second); both are emptied first and stay empty unless
// kFound. Asks the devices (blocks while they answer): never on the
// window's thread. Where the unit was found silent (the trail's
// UnitSilent), the caller asks it nothing more. A trail that knows no
// place of the unit yet starts from the identity's (unit.places): an act
// takes an interface that cannot tell its address only where the unit was
// recognised or last found as itself.
UnitFound FindUnitInterfaces(const UnitIdentity& unit, HidHandle& first, HidHandle& second,
                             const UnitSearch& search = {});

// The places on the bus of the open HID interfaces first and second
// (either may be empty) of a unit of nModel, as the enumeration lists them
// now; an interface no longer listed has none.
std::vector<std::string> InterfacePlaces(int nModel, const HidHandle& first, const HidHandle& second);

// The places of the HID interfaces of the unit where they tell its
// address (asked here, never on the window's thread), with its second's
// where the bus binds it to that first (never another interface that
// merely stands alone beside it); none where the unit tells no address,
// none of them tells it, or its model shows no HID interface. Opens
// nothing it keeps.
std::vector<std::string> FindUnitPlaces(const UnitIdentity& unit);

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
