#pragma once
// Writing the edits of the three settings pages (device settings, FM radio,
// speed dial) into the connected device, without any toolkit.
//
// A write has two halves. The plan says what goes to the device: for the
// models that take their settings over HID, an identity check and the
// requests in order (PlanHidWrite); for every other model, the
// persistent-store keys written on the BlueCore path (PlanPsWrites). The
// frame then runs the plan on the device (WriteToDevice): it first makes
// sure that the device connected now is the one recognised - the unit
// itself, found by its Bluetooth address among every unit of its model on
// the bus (UnitIdentity.h), and its model and firmware version or state -
// then sends the requests or keys, each one checked, and tells how it went.
// Nothing is written to a device that fails its identity check, nor to
// another unit of the model.
//
// The pages do the rest (settings/ui/SettingsPages.h): the busy state, the
// status line and boxes, and the re-identification after a write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceProfile.h"
#include "platform/HidHandle.h"
#include "transport/UnitIdentity.h"

// What a page writes.
enum class DeviceWriteKind { kSettings, kFmRadio, kSpeedDial };

// The settings a write of kind sends that recognition may have left unread
// (kUnread* bits of CDeviceProfile::m_nUnreadSettings): the ones its page
// shows.
int UnreadBitsOf(DeviceWriteKind kind);

// How a HID model shows that it is the device recognised, before anything
// is written to it.
enum class HidIdentityCheck {
  kNone,
  // Present, and the versions of both interfaces equal version records 01
  // and 02 of the recognised profile.
  kTwoInterfaces,
  // Present, and interface 1 reports version record 01.
  kRecord01,
  // Present, and interface 1 reports the main version record.
  kRecordM,
  // Interface 1 answers the state query with state 0.
  kState,
};

// One request of a HID write.
struct HidWriteRequest {
  enum class Kind {
    kSet,      // a settings request (command 4) on the standard reports
    kCommit,   // the commit (command 0x11) of the request just sent, in its buffer
    kControl,  // a command report (62 bytes) with command 4
  };
  Kind kind = Kind::kSet;
  int nInterface = 1;  // 1 or 2: the main window's first or second HID handle
  // kSet and kCommit: the parameter id; kControl: report byte 3.
  std::uint8_t nParam = 0;
  // kSet: the words (host order) the request holds from byte 4; the first
  // nCount of them are counted and go out most significant byte first, the
  // others stand in the report as they are.
  std::vector<std::uint16_t> words;
  int nCount = 0;
  // kSet: the request is built in the buffer of the one before it, whose
  // bytes past the counted words stay as they were.
  bool bKeepBuffer = false;
  // kControl: the bytes from report byte 4 (the rest of the report is 0).
  std::vector<std::uint8_t> payload;

  bool operator==(const HidWriteRequest&) const = default;
};

struct HidWritePlan {
  HidIdentityCheck check = HidIdentityCheck::kNone;
  std::vector<HidWriteRequest> requests;
};

// The HID write of kind for the recognised model nTarget, from the edited
// profile; device is the main window's profile (its firmware version
// chooses some requests). None: the model takes its writes on the BlueCore
// path.
std::optional<HidWritePlan> PlanHidWrite(DeviceWriteKind kind, int nTarget, const CDeviceProfile& device,
                                         const CDeviceProfile& edited);

// One persistent-store key and the bytes written to it (16-bit words in host
// order, as the store keeps them).
struct PsKeyWrite {
  std::uint16_t nKey = 0;
  std::vector<std::uint8_t> bytes;

  bool operator==(const PsKeyWrite&) const = default;
};

// The keys of kind that a model on the BlueCore path is written: for the
// device settings only the values that differ from device's.
std::vector<PsKeyWrite> PlanPsWrites(DeviceWriteKind kind, int nTarget, const CDeviceProfile& device,
                                     const CDeviceProfile& edited);

// A firmware version from which what a model is written changes: below it
// the device is written one way, from it on (by
// CDeviceProfile::CompareVersion of the recognised profile) another.
struct WriteFirmwareStep {
  DeviceWriteKind kind = DeviceWriteKind::kSettings;
  int nModel = 0;
  int nMajor = 0;
  int nMinor = 0;

  bool operator==(const WriteFirmwareStep&) const = default;
};

// Every such version the write plans hold, model by model.
std::vector<WriteFirmwareStep> WriteFirmwareSteps();

// The device's FM record of the edited profile: magic word, current
// frequency, current preset, the presets (ten, or six in the short record),
// RDS and region.
constexpr std::uint16_t kFmRecordMagic = 0x66E9;
constexpr std::uint16_t kFmRecordMagicAlt = 0x56E9;  // the commit models and the short record
std::vector<std::uint16_t> MakeFmRadioRecord(const CDeviceProfile& edited, bool bShort, std::uint16_t nMagic);

// Bytes of a speed-dial number in a command report (from byte 4): the number
// as 8-bit text, cut to leave room for its terminating zero in the report.
std::vector<std::uint8_t> SpeedDialReportBytes(const std::string& number);

// How a write went.
enum class DeviceWriteResult {
  kWritten,        // every request and key was taken
  kNotSameDevice,  // the device connected is not the one recognised, or it has gone
  kNoAnswer,       // the device stopped answering, or could not be read
  kRefused,        // the device refused a request or a key
  kUnconfirmed,    // the device refused to tell what shows it to be the one recognised (its model, firmware
                   // version or state): the program wrote nothing to it
  kUnreachable,    // the device's persistent store cannot be reached on this system
  kNotEnabled,     // the keys would be written through the chip's engine, whose changes are not enabled
  kUntold,         // another unit of the model is connected, and nothing tells which one is the unit: nothing
                   // was written to either
  kUnitUntoldBesideOther,  // as kUntold, where the interface at the unit's place tells no address (the
                           // unit in its update mode) and another unit told its own
};

// What a write needs of the main window.
struct DeviceWriteTarget {
  int nDeviceTarget = 0;  // the recognised model code
  int nUsbStatus = 0;     // the product id seen on USB at recognition
  UnitIdentity unit;      // the unit recognised, as itself (model nDeviceTarget)
  const CDeviceProfile* pDevice = nullptr;  // the recognised profile
  const CDeviceProfile* pEdited = nullptr;  // the page's edits
  HidHandle hid1;  // the HID interfaces recognition opened (not closed here)
  HidHandle hid2;
  // The write's trail, which the identification after it continues (null:
  // one of its own).
  std::shared_ptr<UnitTrail> trail;
};

// Writes the page's edits of kind into the device (the plan above), after
// its identity check. A HID write goes to the unit found among its model's
// interfaces by its address (FindUnitInterfaces), through the interfaces
// found; where the unit told no address, through those recognition opened
// (hid1, hid2), which must be the one unit's of its model on the bus. A
// write on the BlueCore path goes to the devices that tell the unit's
// address; where the unit told none, to the one device of its model, as
// before. Runs on the caller's thread and blocks until the device
// has answered.
DeviceWriteResult WriteToDevice(DeviceWriteKind kind, const DeviceWriteTarget& target);
