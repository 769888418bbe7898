#pragma once
// The wait for the device of an update. The update page looks every 500 ms
// (CDeviceWait::kLookMs): after the transfer until the updated unit is back,
// and, for the headsets switched over HID, before the engine starts until
// the switched headset shows up in firmware-management mode. This is the one
// place that says, route by route, what counts as the unit back, as not yet
// there, and as another device in its place; how long the wait lasts; what
// the status line says meanwhile; and how the bar moves through it. The page
// starts a wait, hands it each look, and ends the job with its verdict; the
// camera family's worker waits with it for its device after a deferred
// attempt.
//
// The routes are the device-back rules of the monitor's rows:
//   HID          the unit's own interface opens, found among every
//                interface of its model by its Bluetooth address
//                (FindUnitInterfaces: another unit of the model is another
//                device, and where nothing tells which one is the unit the
//                wait goes on as for another device), and is asked for
//                its firmware version; one that does not answer is asked
//                again at the next look;
//   both HID     both interfaces of the two-interface model, the version of
//                the first, found the same way;
//   USB          a device of the unit's model on USB in normal mode (under
//                EngineReturnProductId), never one still in
//                firmware-management mode. A unit is itself by its Bluetooth
//                address: where identification read it, each such device is
//                asked for the address in its persistent store, wherever it
//                is plugged in (another port, a hub, another bus); the same
//                address is the unit back, another address is another unit.
//                Where no address can be read (none known, or no device
//                answers), the unit is the device at the place it had when
//                the engine was bound to it (JudgeEngineReturn); a unit whose address
//                was not known (found in firmware-management mode) is then
//                asked for it, when it is the one device listed under its
//                ids, so that the job knows which unit it updated (one that
//                leaves the read unanswered is asked again at the next
//                look);
//   USB, two     the two-device model 0x5310: both devices on USB, the one
//                of the engine that ran in normal mode, each at its place;
//   retry        the camera family's worker, after an attempt it deferred
//                and its pause: the unit's interface opens again.
// Another device is a device of the maker of another model
// (IsOtherModelPresent), or a unit of the same model with another address
// (on the USB route, at another place where no address can be read). It
// never ends the wait as the unit: the wait goes on, the status line saying
// so, and a wait that ends with it there fails as not the recognised
// device; one that ends with nothing telling whether the unit is among the
// units of its model there fails so (kUntold). Where the unit itself has
// left the bus by then it ends as disconnected, as every route says a unit
// that left: over HID, no interface of its own where the act found it; on
// the USB route, each of its places (where the engine was bound to it) held
// by no device, or by a unit whose store told another address. A device
// in its place that may be the unit (under another product id, or not
// telling its address), or a USB layer that tells no places, tells
// nothing of it: the wait ends as for another device. Over HID, a unit
// there that left the last look's question unanswered ends as not
// answering.
//
// The firmware the unit is back with: a unit that still runs the firmware
// it ran before the update, when another one was sent, is not updated and
// the job fails ([9][13]). Over HID that is a unit that reports the version
// it reported at its identification; on the USB route a unit whose version
// keys read back byte for byte as they were before the update wrote to it,
// its version key (0x02A4) holding the number of the version identification
// read, another having been sent: a key that changed is never the earlier
// firmware (the update's own clearing of a 3.2 changes it as well); a
// version read from the second version key (0x0293), from a cleared key or
// from the model's default or fallback tells no firmware from another, as
// firmware that keeps no number in 0x02A4 leaves those keys as they were
// whether it moved or not; and keys that give another version than
// identification read did not describe the firmware the unit ran. A unit
// found so is asked again over the next looks (kOldVersionLooks in all,
// within the wait's bound) before that verdict, as a unit that does not
// answer for its version is. With the version
// sent, or with nothing to compare (what was sent or what it ran is not
// known, or it says no version), it is judged as its route judges it: over
// HID any other version fails ([9][9]); the USB route takes it back (the
// identification that follows shows what it runs). The USB route reads the
// keys from the same unit's store, the models switched over HID their
// version from their interface (one that does not answer yet is asked
// again at the next look), the two-device model both stores once both are
// updated; the camera 0x3020 takes its firmware from its memory card
// later, and is back once its card shows up.
//
// The bar moves at every look, from where the job stood when the wait began
// toward the end of its phase (just below 100 % after the transfer, just
// below the transfer's start before it), in proportion to the time of the
// wait's bound, in steps of a thousandth of a percent
// (kBarStepsPerPercent): it never stands and never goes back.
//
// A look asks the devices (lists the bus, opens interfaces, reads stores),
// which may take as long as a unit takes to answer or to give up on it. The
// update page has that part (Probe) made on a thread of its own, ticks on
// at its pace meanwhile (Tick), and has the finding judged once it comes
// (Judge); the camera family's worker looks in one go (LookOnce).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firmware/FirmwareJob.h"
#include "firmware/UpdateMonitor.h"
#include "firmware/UpdateOffer.h"
#include "platform/HidHandle.h"
#include "transport/PsVersionKeys.h"
#include "transport/UnitIdentity.h"

enum class DeviceBack {
  kNotYet,        // not there in normal mode (or its interface does not open) yet
  kPresent,       // there, but not yet as it must be to be judged: it does not answer, or the
                  // camera's card has not shown up
  kBack,          // back: with the firmware sent, or judged without it
  kOtherVersion,  // back over HID with another firmware than the one sent
  kOldVersion,    // back with the firmware it ran before, another having been sent
  kOtherDevice,   // not back, and another device is on USB in its place
  kUntold,        // another unit of its model is there, and nothing tells whether one of them is the unit
  kNotSwitched,   // a headset switched over HID is on USB in normal mode: it did not switch
};

// The version keys of one unit of the engine route, by its Bluetooth
// address ("5B0002[00A1C3]"), as read when its transfer began.
struct UnitVersionKeys {
  std::string address;
  PsVersionKeys keys;
};

// The version keys of every known device of the engine's list in normal
// mode that tells its address (the units of an update of nModel, before the
// update writes to them): what the device wait compares them with once they
// are back. A device that does not answer for its keys is left out.
std::vector<UnitVersionKeys> ReadUnitsVersionKeys(int nModel);

// The unit an update works on, as it was when the update began.
struct UpdatedUnit {
  int nTarget = 0;
  int nUsbStatus = 0;
  // The product id it shows in normal mode once it runs its firmware again,
  // where the update rewrote its USB identity (the partner variant's); 0:
  // EngineReturnProductId. Engine route only.
  int nBackId = 0;
  // Where its devices were on USB (CheckEnginePresence, then where the
  // engine was bound to them; an empty place: the USB layer does not tell).
  // Engine route only.
  std::vector<std::string> places;
  // Who it is (its model and Bluetooth address as identification read
  // them; no address when none was read).
  UnitIdentity identity;
  // What the update's act has learnt of it on the bus (HID routes): where
  // its interfaces were last found as the unit's, another unit of the model
  // seen. Null: nothing (the looks find it as an act of their own).
  std::shared_ptr<UnitTrail> trail;
  // The firmware it ran (none: it did not say) and the one it was sent
  // (none: not known).
  std::optional<FirmwareVersion> before;
  std::optional<FirmwareVersion> sent;
  // The version keys of its units on the engine route, as read before the
  // update wrote to them; a unit not listed could not be read then. Engine
  // route only.
  std::vector<UnitVersionKeys> keysAtStart;
};

// Whether a version the device reports is the one expected after an update:
// the same major and minor, and the same secondary number when the expected
// version names one.
bool MatchesExpectedVersion(const FirmwareVersion& expected, const FirmwareVersion& reported);

// What the version a unit back reports says (nullopt: none): kOldVersion
// for the version it ran, another having been sent; kOtherVersion for any
// other than the one sent when bOtherFails; else kBack.
DeviceBack JudgeVersionBack(const std::optional<FirmwareVersion>& reported, const UpdatedUnit& unit, bool bOtherFails);

// What the version keys of a unit of the engine route say once it is back
// (nowKeys, read from the store of the unit with this address): kOldVersion
// when they read byte for byte as before the update (unit.keysAtStart) and
// 0x02A4 holds the number of the version identification read (unit.before),
// another having been sent; else kBack.
DeviceBack JudgeStoreVersionBack(const std::string& address, const PsVersionKeys& nowKeys, const UpdatedUnit& unit);

// The HID routes: bOpened whether the unit's interface opened, reported the
// version it reported (nullopt: it did not answer).
DeviceBack JudgeReturnedDevice(bool bOpened, const std::optional<FirmwareVersion>& reported, const UpdatedUnit& unit);

// The product id the device of an engine update shows once it runs its
// firmware again: the id it was recognised with (nUsbStatus) in normal mode;
// for a device found in firmware-management mode the same without bit 15;
// 0x5310 for the two-device model; the target model for an id that names no
// model (0x0001, a device without its USB identity yet, and 0xFFFF).
int EngineReturnProductId(int nTarget, int nUsbStatus);

enum class EngineReturn {
  kNotYet,       // not back in normal mode (still away, or still in firmware-management mode)
  kBack,         // on USB in normal mode under the id it returns with, where it was
  kOtherDevice,  // not back, and another device is on USB: another model, or a device at another place
};

// The place rule of the USB route: whether the device updated through the
// engine is back on USB in normal mode, as a device that shows
// EngineReturnProductId at the place where the device was when the update
// began (an empty place, where the USB layer does not tell, matches any).
// A device in firmware-management mode is not back, whatever id it was
// recognised with. For 0x5310 it is the device of nActiveEngine, with both
// devices present. A device whose USB identity the update rewrote comes
// back as nBackId (0: none rewritten). Nothing is asked of the devices.
EngineReturn JudgeEngineReturn(int nTarget, int nUsbStatus, int nActiveEngine, const std::vector<std::string>& places,
                               int nBackId = 0);

// Whether a device of the maker of another model than the unit's is on USB
// or shows a HID interface: a known USB, HID or switched product id that is
// none of the unit's own (its model in either mode, the id it was
// recognised with, its second functions and auxiliary chips, the other
// interfaces of the two-chip model).
bool IsOtherModelPresent(const UpdatedUnit& unit);

// Whether a product id is one the unit itself shows: its model in either
// mode, the id it was recognised with, the id an update rewrote it to, the
// other interfaces of the two-chip model.
bool IsUnitProductId(const UpdatedUnit& unit, int nId);

// Whether the unit is on the bus at all, in whatever mode: a device of the
// maker on USB or a HID interface with a product id the unit itself shows
// (its model in either mode, the id it was recognised with, the id its update
// rewrote it to before and after a restart, a switched headset's own mode,
// the interfaces of the two-chip model); the two-device model with both its
// devices. A unit of the HID routes whose interfaces the act found (the
// trail's places) is on the bus only with a HID interface at one of them:
// another unit of the model elsewhere is not it. The auxiliary functions other devices carry
// as well do not count. Nothing is opened or asked. The one rule of a device
// gone: an update is refused at once without it, and a failure to reach it
// says so.
bool IsUnitOnBus(const UpdatedUnit& unit);

// The unit's own interfaces as a look over HID opens them: found among
// every interface of its model by its identity (FindUnitInterfaces) on the
// act's trail (null: none), which says where it found the unit. With
// bAskAgain a unit that has not answered yet is asked again (the wait for a
// unit back from its restart); else one the act found silent is asked
// nothing.
UnitFound OpenUnitInterfaces(const UnitIdentity& unit, HidHandle& first, HidHandle& second,
                             const std::shared_ptr<UnitTrail>& trail = nullptr, bool bAskAgain = true);

// The unit's interfaces opened as a look over HID opens them (both chips of
// the two-interface models of the both-HID rule), and the version the unit
// reports through them: the firmware it runs as it answers now.
// A unit that left its address question unanswered is not asked its
// version as well (nullopt).
struct UnitLink {
  UnitFound found = UnitFound::kAway;      // kFound: the unit's interfaces are open
  bool bOpened = false;                    // the first interface is open
  std::optional<FirmwareVersion> version;  // nullopt: not told
  bool bSilent = false;                    // the unit left the find's question unanswered
};
UnitLink OpenUnitLink(const UnitIdentity& unit, HidHandle& first, HidHandle& second,
                      const std::shared_ptr<UnitTrail>& trail = nullptr, bool bAskAgain = true);

// How long the wait after the transfer may last, in looks: the row's
// restart phase and a minute more.
int DeviceWaitLimitTicks(const MonitorRow& row);
// Looks after the transfer before the status line says that the program
// waits for the device: the engine's device restarts while the wait runs
// (the row's restart phase); a worker's device was due back when the worker
// handed over (none).
int DeviceWaitQuietTicks(const MonitorRow& row);

class CDeviceWait {
 public:
  static constexpr int kLookMs = 500;
  // Looks in a row that find the unit with the firmware it ran before the
  // job fails so (fewer when the wait's bound comes first).
  static constexpr int kOldVersionLooks = 4;

  enum class Kind {
    kNone,
    kReturn,  // after the transfer, for the unit back
    kSwitch,  // before the engine starts, for a headset switched over HID
    kRetry,   // the camera family's worker, after a deferred attempt, for the unit's interface again
  };

  // What the devices' part of one look found (Probe).
  struct Finding {
    DeviceBack back = DeviceBack::kNotYet;
    // The address a unit back told where it was not known before (a unit
    // updated from firmware-management mode); empty otherwise.
    std::string address;
    // Another device there: the unit itself has left the bus (over HID no
    // interface of its own where the act found it; on USB its places held
    // by nothing, or by units that told another address).
    bool bUnitGone = false;
    // Over HID, another unit of the model there: the unit, where the act
    // found it, left the look's question unanswered.
    bool bUnitSilent = false;
    // The wait the look was made for (counted up at each stop of a wait).
    unsigned nWait = 0;
  };

  // What one look found.
  struct Look {
    DeviceBack back = DeviceBack::kNotYet;
    // The wait is over, with back: kBack or kPresent the unit is there (the
    // page goes on), anything else failed (its texts are in the job).
    bool bEnded = false;
    bool bStatus = false;  // the job's status texts changed
    // The wait ended with the unit gone from the bus (Finding's), another
    // device there: its texts say that it was disconnected.
    bool bUnitGone = false;
    int nBar = -1;         // the job's bar in steps of kBarStepsPerPercent
    // The address a unit back told where it was not known before (a unit
    // updated from firmware-management mode); empty otherwise.
    std::string address;
  };

  // After the transfer: waits for unit, on its model's route. The bar goes
  // on from nBarFrom.
  void StartReturn(const UpdatedUnit& unit, int nBarFrom);
  // Before the engine starts: waits, as long as the engine waits for a
  // device, for the headset of unit switched over HID to show up in
  // firmware-management mode; the status line says so at once.
  void StartSwitch(const UpdatedUnit& unit, int nBarFrom, CFirmwareJob& job, int nPage);
  // The camera family's worker after a deferred attempt and its pause: the
  // unit's interface is looked for up to nLooks times (the worker pauses
  // between its looks). It is back once its interface opens (the unit has
  // not taken any firmware yet: nothing is asked); the worker writes its
  // own failure when it is not.
  void StartRetry(const UpdatedUnit& unit, int nLooks);
  void Stop();

  Kind GetKind() const { return m_kind; }
  bool IsRunning() const { return m_kind != Kind::kNone; }
  // Looks made so far.
  int Looks() const { return m_nLooks; }
  // The looks the wait may make before it gives up.
  int LimitLooks() const { return m_nLimit; }

  // One look. The HID routes open the unit's interfaces into first and
  // second (the main window's), and close them again unless the unit is
  // back; nActiveEngine is the engine that ran (the two-device model, and
  // the camera whose card is awaited after its engine ran). A wait that
  // ends in a failure writes its texts into job (nPage: the heading's page).
  // The same as Tick, the wait's Probe run here, and Judge.
  Look LookOnce(CFirmwareJob& job, int nPage, int nActiveEngine, HidHandle& first, HidHandle& second);

  // A look in two parts, for a caller that must not wait on the devices
  // (the window's thread): each tick of the wait counts toward its bound
  // and moves the bar, whether or not the devices have answered; what they
  // tell is asked by a probe, which may run on any thread and may take as
  // long as the devices take; its finding is judged once it is there, at
  // the looks counted by then. A wait whose bound has passed ends with the
  // finding judged next, so that every verdict is one LookOnce would give.
  //
  // One tick: the looks counted, and the bar (in steps of
  // kBarStepsPerPercent) they give.
  int Tick();
  // What the devices' part of a look of this wait, as it is now, asks:
  // a copy of the wait's unit and route, which nothing the wait does
  // afterwards changes. The handles are the probe's own: first and second
  // as LookOnce takes them.
  // Making one puts a look out until its finding is judged or dropped.
  using Probe = std::function<Finding(HidHandle& first, HidHandle& second)>;
  Probe MakeProbe(int nActiveEngine);
  // Whether a probe's finding is still to come: no other look is made
  // before it is back.
  bool IsLookOut() const { return m_bLookOut; }
  // The verdict on a probe's finding, at the looks Tick has counted. Every
  // finding comes back here, and the look is no longer out; one made for
  // a wait stopped since (Stop, DropLook) is judged by no wait, not even
  // by one started after it: nothing ends and nothing is shown.
  Look Judge(const Finding& found, CFirmwareJob& job, int nPage);
  // The look out is given up (the window's threads stop): what it finds
  // is judged by no wait, and the wait stands as it is.
  void DropLook();

 private:
  // The devices' part of a look.
  Finding Find(int nActiveEngine, HidHandle& first, HidHandle& second) const;
  DeviceBack LookForReturn(int nActiveEngine, HidHandle& first, HidHandle& second, Finding& found) const;
  DeviceBack LookOverHid(HidHandle& first, HidHandle& second, Finding& found) const;
  DeviceBack LookOverUsb(int nActiveEngine, HidHandle& first, HidHandle& second, Finding& found) const;
  // The bar at the looks counted.
  int Bar() const;
  DeviceBack LookForSwitch() const;
  DeviceBack LookForRetry(HidHandle& first, HidHandle& second) const;
  // The texts of the verdict that ends the wait (found: its last look);
  // true where they say that the unit was disconnected.
  bool WriteEnd(CFirmwareJob& job, int nPage, DeviceBack back, const Finding& found) const;
  // The status line for a look that goes on; true when it changed.
  bool ShowWaiting(CFirmwareJob& job, int nPage, DeviceBack back);

  enum class Shown { kNothing, kWaiting, kOtherDevice };

  Kind m_kind = Kind::kNone;
  UpdatedUnit m_unit;
  int m_nLooks = 0;
  int m_nOldVersionLooks = 0;  // looks in a row that found the firmware the unit ran
  int m_nLimit = 0;
  int m_nQuiet = 0;
  int m_nBarFrom = 0;
  int m_nBarTo = 0;
  Shown m_shown = Shown::kNothing;
  // The waits stopped so far, and whether a probe's finding is to come.
  unsigned m_nWait = 0;
  bool m_bLookOut = false;
};
