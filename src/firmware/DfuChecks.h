#pragma once
// The DFU engine route around the transfer itself: which USB devices take
// part, the checks the dispatcher makes before the engine starts (the device
// present, the persistent store's identity, the camera package), the keys it
// plans to write once every check has passed and the user has been asked
// (StoreKeyWrites.h). (How the device is found again after its restart is
// the device wait's: DeviceWait.h.)
//
// The devices are reached through the installed DFU engine
// (platform::Dfu()) and the USB presence layer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "firmware/DeviceWait.h"
#include "firmware/StoreKeyWrites.h"
#include "firmware/UpdateOffer.h"
#include "transport/UnitIdentity.h"

class CDeviceProfile;
class CPsStore;
struct DfuDeviceEntry;

// The product id a model of the HID switch (0x6020, 0x6022, 0x6024) shows in
// firmware-management mode: its model code with bit 15 set. These ids are not
// among the known USB ids; the engine route takes them for these models.
int SwitchedProductId(int nTarget);

// Whether a USB product id takes part in the engine route of target: a known
// USB id, or for the models of the HID switch their own code in either mode.
bool IsEngineUsbId(int nProductId, int nTarget);
// Whether an entry of the engine's list does (the maker's vendor id too).
bool IsEngineDfuDevice(const DfuDeviceEntry& device, int nTarget);

// A present device of the maker that takes part in the engine route.
struct EngineUsbDevice {
  int nProductId = 0;
  std::string place;  // its place on the bus; empty when the USB layer does not tell
};

// The present devices of the maker whose ids take part in the engine route
// of nTarget (IsEngineUsbId), in the USB layer's order; none when the list
// cannot be obtained.
std::vector<EngineUsbDevice> ListEngineUsbDevices(int nTarget);

// The present devices of the maker that show a product id of the unit
// (IsUnitProductId), in the USB layer's order.
std::vector<EngineUsbDevice> ListUnitUsbDevices(const UpdatedUnit& unit);

// Whether the devices of an engine update are the unit's, asked as the
// engine is bound to them: each device's store is asked for its address
// (TellStoreUnit); a device that tells none (in firmware-management mode,
// where it offers no connection) is the unit's only by its place, with no
// other device of the unit's ids on the bus: every one there is at the
// unit's place (where the window last knew it, its identity's places; where
// those are not known, where it was when the update began), and there are
// no more of them than the devices (where the USB layer tells no places, no
// more of them). Nothing is written.
enum class EngineUnit {
  kUnit,        // the devices are the unit's
  kOtherUnit,   // a device tells another address than the unit's, or tells none away from the unit's place
  kUntold,      // a device tells no address, and more devices of the unit's ids are on the bus
  kUnanswered,  // a device left the question of its address unanswered
};
struct EngineUnitCheck {
  EngineUnit verdict = EngineUnit::kUntold;
  // kUnit: the places of the unit's devices now, in the USB layer's order
  // (the unit's own where the layer tells none, or a device is not found
  // there).
  std::vector<std::string> places;
};
EngineUnitCheck CheckEngineUnit(const std::vector<DfuDeviceEntry>& devices, const UpdatedUnit& unit);

// Whether the headset of the HID switch (target 0x6020, 0x6022, 0x6024) is
// on USB in normal mode: the first device of its engine route shows its
// model code. The window takes such a headset for switched from the moment
// it was sent the switch until it is identified again; switched off and on
// after an update that failed, it is in normal mode again.
bool IsSwitchedHeadsetInNormalMode(int nTarget);

// Where a headset of the HID switch is after the switch: on USB in
// firmware-management mode (its model code with bit 15), still in normal
// mode (its model code), or not on USB at all.
enum class SwitchedHeadset { kSwitched, kInNormalMode, kAway };
SwitchedHeadset FindSwitchedHeadset(int nTarget);

enum class EnginePresence {
  kPresent,
  kPairIncomplete,  // the two-device model without both devices ([9][1])
  kNotTheDevice,    // no device, or the first is not in the recognised mode ([9][2])
};

// The devices the update is for are on USB: for the two-device model 0x5310
// two devices, each 0x5310 or 0xD310; for every other model the first
// device's id equals nUsbStatus. When they are, their places (the first
// device's; the first two for 0x5310, those of engine 1 and engine 2) go
// to *pPlaces unless it is null.
EnginePresence CheckEnginePresence(int nTarget, int nUsbStatus, std::vector<std::string>* pPlaces = nullptr);

// The firmware version the persistent store gives for nModel, by the rule
// identification forms it with (DecidePsVersion); a key that cannot be read
// gives the rule's fallback. Nothing is written.
FirmwareVersion ReadStoreFirmwareVersion(CPsStore& store, int nModel);

enum class StoreIdentity {
  kSame,
  kOtherModel,          // a device's model key is not the recognised model ([9][3])
  kOtherVersion,        // a device's firmware is not the recognised one ([9][4])
  kModelUnanswered,     // a device did not answer for its model ([9][3])
  kVersionUnanswered,   // a device did not answer for its version keys ([9][4])
  kOtherUnit,           // a device's address is another unit's than the recognised one ([9][2])
  kUntold,              // a device tells no address, and another device is on the bus beside it
};

// What the identity check found, and the key resets it plans: the devices'
// engine paths whose VOX keys (0x0298, 0x0299) are cleared before the
// update, and whether their version key (0x02A4) is cleared too.
struct StoreIdentityCheck {
  StoreIdentity result = StoreIdentity::kSame;
  std::vector<std::string> resetPaths;
  bool bResetVersionKey = false;
  UnitIdentity unit;  // the unit checked for
};

// Reads model and firmware version of every known device in normal mode the
// engine can connect to, in list order, and compares them with the
// recognised profile; the first difference ends the check. Where the unit
// told its address (unit), each device's address is read first: another
// unit's is a difference (one that leaves it unanswered, as one that leaves
// its model so). A device that cannot tell the unit's address (it refuses
// the read, or the unit told none) is compared only at the unit's place,
// alone on the bus (JudgeChipPlace); elsewhere it is kOtherUnit, beside
// another device kUntold; so is one that offers no connection at all (in
// firmware-management mode), which is asked nothing. A model key that
// the device refuses or does not hold counts as the model the device's
// product id names (ModelOfUnreadModelKey), as identification takes it; a
// device that leaves a read unanswered is not compared with anything: the
// check ends there, as the device could not be asked. Nothing is written. The models 0x4D10, 0x4D30, 0x4D40, 0x5010, 0x5060, 0x5061, 0x5020
// and 0x5070 plan the reset of the VOX keys of every device checked (their
// settings pages keep the VOX switches of firmware older than 4.0 there),
// and of the version key when the recognised firmware is 3.2.
StoreIdentityCheck CheckStoreIdentity(int nTarget, const CDeviceProfile& recognised, const UnitIdentity& unit = {});

// The resets the check planned, one plan per device, for the unit it
// checked: its VOX keys first, then its version key, cleared only where it
// holds a version (which an update that stops before its firmware moves
// puts back).
std::vector<StoreKeyPlan> PlanStoreKeyResets(const StoreIdentityCheck& check);

// The partner variant's rewrite (PartnerVariantKeys) of the unit's device
// at path, the device the DFU file check read (CDfuStoreConnector::UnitPath).
StoreKeyPlan PlanPartnerRewrite(const std::string& path, const UnitIdentity& unit);

// The two images of the camera model 0x3020's package, extracted into the
// data folder: the Bluetooth DFU image the engine sends, and the image the
// camera takes from its memory card.
struct CameraImages {
  std::filesystem::path dfu;
  std::filesystem::path card;
};
CameraImages GetCameraImagePaths();
// The same in the data folder dataFolder as found earlier (its way not
// walked here: the writes and reads walk it); none when dataFolder is empty.
CameraImages GetCameraImagePaths(const std::filesystem::path& dataFolder);

enum class CameraExtraction {
  kDone,
  kCorrupted,     // the package is unreadable or not a valid camera package
  kCannotWrite,   // an image could not be written
};

// Checks the camera package (table A, every part's digest, model 0x3020) and
// writes its part 0 and part 1 to the image paths.
CameraExtraction ExtractCameraPackage(const std::filesystem::path& package, const CameraImages& images);

enum class CameraCardCopy {
  kCopied,   // the card holds the camera image; the extracted images are removed
  kNoCard,   // no memory card of the camera is mounted
  kFailed,   // the image could not be read or written to the card
};

// After the Bluetooth update: the camera image goes onto the camera's memory
// card (the first mounted removable drive whose root holds the marker file)
// as "dorvex_100.bin", replacing an earlier one whole. The extracted images
// are removed only once the card holds the new one. moved (where given) is
// told of each step that ended (the card found, a block read, a piece
// written and flushed: platform/FileWaits.h's WorkMoves); its false stops
// the copy before the card's file takes its name.
CameraCardCopy CopyCameraCardImage(const CameraImages& images, const std::function<bool()>& moved = {});
