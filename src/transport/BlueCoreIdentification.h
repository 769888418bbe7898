#pragma once
// Identification of the BlueCore devices: the devices that no HID interface
// of a known model answers for. Their chip's persistent store is reached
// through the DFU engine (platform::Dfu()): the engine's list is walked,
// each known device of the maker is connected over BCCMD and its model,
// Bluetooth address, name and firmware version are read from its keys; a
// device that offers no connection (typically one in firmware-management
// mode) is identified from its USB product id alone.
//
// A read that the device answers with a refusal, or for a key it does not
// hold, gives the key's fallback value. A read that gets no answer at all
// (a time-out, a failed transfer, the device gone) is a device that has
// stopped answering: during its identity the identification ends there
// (bSilent). A settings key whose value did not come (no answer, or a
// refusal; not a key the device does not hold) has its group marked unread
// in the profile's m_nUnreadSettings.
//
// Before anything is written to a device its model is checked against the
// target: a device of another model is left exactly as it was. (Only keys
// an update wrote to this very unit and could not put back go back before,
// right after its address is read: BlueCoreRequest::putBackKeys.) Then come
// the writes: the patch set of a newer hardware revision, the reset of a stale
// version key, the saved settings after a restore, the repairs of the
// settings read, and the USB identity of an unprogrammed device. Every write
// is checked; what a device refused is in the report.
//
// Each device starts from nothing: no value read from one device is used
// for the next.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/DeviceProfile.h"
#include "device/SubPages.h"
#include "transport/RecognitionResult.h"
#include "transport/UnitIdentity.h"

class CPsStore;

// What identification reads and writes of the main window's shared state.
struct BlueCoreMainState {
  int nDeviceTarget = 0;  // kept when no device is present; else the first known device's model
  int bRecognized = 0;
  int nUsbStatus = 0;     // the device's product id, bit 15 in firmware-management mode
  CDeviceProfile profile;
  int nSubPageCount = 0;
  std::array<int, kMaxSubPages> anSubPageKind{};
  int nSubPage = 0;
  int nHidVariant1 = 3;   // read only: passed to GetSubPages
};

// The counts of one identification that the device-count checks read.
struct BlueCoreCounters {
  int nPresent = 0;   // EnumKnownUsbDevices with room for two ids
  int nId1 = 0;       // the first two ids it reported (0 when fewer)
  int nId2 = 0;
  int n = 0;          // known devices met in the engine's list
  int nConnected = 0;
  int nUnconnected = 0;
  int bPairDiffers = 0;  // the two units of a 0x5310 differ
};

struct BlueCoreRequest {
  // A saved profile whose settings are written to the device before they
  // are read back (after a restore); may be null.
  const CDeviceProfile* pSaved = nullptr;
  // Whether a device answering nCode counts as target nTarget (the same
  // code or a variant of its model). Without it only the same code counts.
  std::function<bool(int nTarget, int nCode)> matchesTarget;
  // Keys an update wrote to the unit with this address (key 0x0001's bytes)
  // and could not put back go back into the connected store: called once
  // the address is read, before the rest of the unit is; true when anything
  // was written (the model is then read again). May be empty.
  std::function<bool(CPsStore& store, const std::array<std::uint8_t, 8>& address)> putBackKeys;
  // The unit looked for (an identification after an operation): a device
  // that tells another address is another unit, left exactly as it was; one
  // that cannot tell its address is the unit only at the unit's place,
  // alone on the bus (JudgeChipPlace): elsewhere it is RR_OTHER_UNIT (beside
  // other devices, bUnitUntold), written nothing and not identified.
  // With more known devices listed than its model takes, the unit is the
  // devices that tell its address, wherever they are listed: they alone are
  // identified, written to and counted, every other device only asked its
  // address. Where none tells it, the result is RR_OTHER_UNIT (a device
  // that tells no address beside them cannot be told from the unit:
  // bUnitUntold), or, where one left the question unanswered, RR_NOT_FOUND
  // as a silent device. None: whatever is connected.
  UnitIdentity sought;
  // pSaved goes only to a device whose store tells the address of the unit
  // sought (IRecognitionHost::WritesBackOnlyToUnitTold): to any other, or
  // one that tells none, nothing of it, and the write-back has failed.
  bool bSavedOnlyToUnitTold = false;
};

// What happened besides the result.
struct BlueCoreReport {
  BlueCoreCounters counters;
  // Keys whose writes a device refused, in order.
  std::vector<std::uint16_t> failedWrites;
  // The saved profile's settings were not all written.
  bool bWriteBackFailed = false;
  // An unprogrammed device refused its USB identity: the result is
  // RR_NOT_FOUND, not RR_ACTIVATED.
  bool bActivationFailed = false;
  // The engine cannot open BCCMD connections on this system, and a device in
  // normal mode could therefore not be read: the result is RR_NOT_FOUND.
  bool bConnectionUnsupported = false;
  // The system denied access to a device in normal mode (its device rules
  // are not installed): the result is RR_NOT_FOUND.
  bool bAccessDenied = false;
  // Writes were refused because changes through the engine are not enabled
  // on this system: the device was read, and left as it was.
  bool bWritesNotEnabled = false;
  // RR_OTHER_UNIT: a device that tells no address was there besides other
  // units, or elsewhere than the unit's place, and nothing told which one is
  // the unit looked for.
  bool bUnitUntold = false;
  // Where the devices identified are on the bus (their USB places, in the
  // engine's order); empty where that is not told.
  std::vector<std::string> places;
  // A connected device in normal mode left a read of its identity (model,
  // address, name, version) unanswered: nothing is made up for it or written
  // to it, nothing read from it is kept, and the result is RR_NOT_FOUND.
  bool bSilent = false;
};

// Runs the BlueCore identification over the installed DFU engine, USB layer
// and removable drives. The caller has closed the HID handles. The engine's
// USB side is released before the call returns, however it ends. With more
// known devices present than the model takes, nothing is written to any
// (the device counts then fail the identification), unless the unit looked
// for is found among them by its address (BlueCoreRequest::sought). Returns RR_RECOGNIZED,
// RR_RECOGNIZED_BY_PID, RR_NOT_FOUND, RR_OTHER_MODEL, RR_ACTIVATED,
// RR_DFU_LIST_LONG, RR_NO_CARD_FILE or RR_OTHER_UNIT; the report (unless
// null) receives the counters for CheckDeviceCounts.
int IdentifyBlueCoreDevice(BlueCoreMainState& state, const BlueCoreRequest& request, BlueCoreReport* pReport);

// The device-count checks that follow the BlueCore path: only a result of
// RR_RECOGNIZED or RR_RECOGNIZED_BY_PID is checked, and may become
// RR_TOO_FEW_DEVICES, RR_TOO_MANY_DEVICES, RR_DFU_LIST_LONG,
// RR_DFU_LIST_SHORT or RR_MODE_MISMATCH; every other result is returned as
// it is.
int CheckDeviceCounts(int nResult, int nDeviceTarget, const BlueCoreCounters& counters);
