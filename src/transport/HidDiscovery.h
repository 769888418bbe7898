#pragma once
// Finding a device's HID interfaces among all those of the PC, opening them,
// and the small queries run on an open interface.
//
// Two kinds of search exist side by side: the search by one product id
// (FindHidDevicePath, OpenHidDevice), used wherever the caller knows the id
// it waits for; and the recognition searches, which walk every interface of
// the maker's vendor id and accept only the product ids of their own lists,
// storing the handles in the caller's two slots (the main window's pair).
//
// An interface is a device node; the system may list one node several times,
// once per top-level collection. Both kinds of search treat a node as one
// interface, which has the vendor-defined collection (usage page 0xFF00,
// usage 1) when any of its entries does.
//
// No search reports an error: an interface that cannot be opened is
// skipped. When it was skipped because this user may not open it, the
// search notes it in a HidAccessNote, so that the caller can tell "no
// device" from "permission denied" (GetStrHidAccessDenied).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HidHandle.h"

constexpr int kHidVendorUsagePage = 0xFF00;
constexpr int kHidVendorUsage = 1;

// A known interface that was present but could not be opened for want of
// permission. The last such interface of a search is kept.
struct HidAccessNote {
  bool denied = false;
  int productId = 0;
  std::string path;
};

// True when a present interface of the maker's vendor id with the product id
// nProductId (low 16 bits) and the vendor-defined collection exists; its
// path goes to *pPath unless pPath is null. Opens nothing.
bool FindHidDevicePath(std::string* pPath, int nProductId);

// One interface node as a search lists it: its path, and the place on the
// bus of the USB device that holds it (platform::HidInterfaceInfo::place).
struct HidNode {
  std::string path;
  std::string place;
  int productId = 0;  // the interface's product id (low 16 bits)
};

// Every present interface of the maker with one of the product ids
// nProductIds (low 16 bits), in the system's order: those with the
// vendor-defined collection, or with bAnyCollection every one. Opens
// nothing.
std::vector<HidNode> FindHidDeviceNodes(std::span<const int> nProductIds, bool bAnyCollection = false);

// The interface FindHidDevicePath finds, opened; empty when there is none or
// it cannot be opened. The caller owns the handle. Each call enumerates
// afresh; no wait, no retry.
HidHandle OpenHidDevice(int nProductId, HidAccessNote* pNote = nullptr);

// The recognition search of the HID models: product ids 0x3340, 0x3341 and
// 0x6811 need the vendor-defined collection, 0x3310, 0x3320 and 0x3330 are
// taken as they are. A kept handle goes into first (a handle already there is
// closed first); when second is empty the search ends with true and the
// product id in model. With second set it keeps looking and ends false.
// nOnlyProductId, when not 0, limits the search to that one product id (the
// device of a known model, looked for again).
bool FindRecognitionHidDevice(HidHandle& first, const HidHandle& second, int& model,
                              HidAccessNote* pNote = nullptr, int nOnlyProductId = 0);

// Firmware version numbers of one unit as the two-interface search reads them.
struct HidVersionRecord {
  int major = 1;
  int minor = 0;
  int secondaryType = 2;
  int secondary = 0;
  int extra = 0;
  bool bRead = false;  // the unit answered with its version (else the numbers are the fallback)
};

// What FindDualHidDevice learnt: the version of the interface that went into
// the first slot (the main version and record 01) and of the one that went
// into the second slot (record 02), each only when that slot was filled.
struct DualHidVersions {
  bool hasFirst = false;
  HidVersionRecord first;
  bool hasSecond = false;
  HidVersionRecord second;
};

// The search of the two-interface models (product ids 0x5345, 0x5346 and
// 0xD340, no collection test). An interface goes into first while first is
// empty, else into second (a handle already there is closed first). For
// 0x5345 and 0x5346 the interface is asked for its version (reply bytes 3 to
// 6; 1.0 with secondary type 2 when it does not answer) and is then sent
// request 0x30; 0xD340 is not asked. True as soon as both slots are set.
bool FindDualHidDevice(HidHandle& first, HidHandle& second, DualHidVersions& versions,
                       HidAccessNote* pNote = nullptr);

// The same reading of the interfaces first and second (either may be
// empty), already open: each of product id 0x5345 or 0x5346 is asked for its
// version and sent 0x30; 0xD340 is not asked.
DualHidVersions ReadDualHidVersions(const HidHandle& first, const HidHandle& second);

// The hardware revision of the device (low byte of word 0 of parameter
// HIDPARAM_HW_REVISION), asked twice at most; 0 when it does not answer or
// no interface is given.
int QueryHardwareRevision(const HidHandle& device);

// The low three Bluetooth address bytes, written as hexadecimal digits at the
// start of address (at most six are read), as a number; 0 for no digits.
int AddressBatchNumber(std::string_view address);

// True when the address lies above the production-batch boundary of model's
// group; false for a model without a boundary.
bool IsNewHardwareRevision(int model, std::string_view address);

// True only for model 0x5060 with an address in 0x3323F1..0x333584.
bool IsAddressInRangeA(int model, std::string_view address);
