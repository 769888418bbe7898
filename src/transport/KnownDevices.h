#pragma once
// The product ids the program knows on USB, and the count of known devices
// present.
//
// Known USB product ids (EnumKnownUsbDevices): 0x0001 (a device without its
// USB identity yet), 0xFFFF, and the model codes of the USB-managed models,
// each in its normal form and in its firmware-management form (bit 15 set):
// 84 values in all.
//
// HID product ids: every HID interface the program opens: the models
// recognised and updated over HID, the second units, the auxiliary
// interfaces and the two-interface models. The device rules grant access to
// both lists.

#include <cstddef>
#include <cstdint>
#include <span>

constexpr int kUsbModeFirmwareManagement = 0x8000;  // bit of a product id in that mode

// A product id of a device that runs its firmware (not 0 and without the
// firmware-management bit).
constexpr bool IsNormalModeProductId(int nProductId) {
  return nProductId >= 1 && nProductId < kUsbModeFirmwareManagement;
}

// The model codes listed in normal form; the known ids are these, the same
// with bit 15 set, 0x0001 and 0xFFFF.
std::span<const uint16_t> KnownUsbModelCodes();

// Whether nProductId (16 bits, bit 15 included) is one of the known USB
// product ids.
bool IsKnownUsbProductId(int nProductId);

// True when a device answering with nCode is the chosen target: the same
// code, or a variant of the target's model.
bool IsTargetVariant(int nTarget, int nCode);

// The model a device of the known USB product id nProductId is taken for
// when its model key cannot be read: the model code the id names (bit 15
// cleared), or 0x4D10 for the ids that name no model (0x0001, a device
// without its USB identity yet, and 0xFFFF).
int ModelOfUnreadModelKey(int nProductId);

// Every product id in the order of the table: 0x0001, 0xFFFF, then each
// model code followed by its firmware-management form.
std::span<const uint16_t> KnownUsbProductIds();

// The product ids of HID interfaces the program opens, ascending.
std::span<const uint16_t> KnownHidProductIds();

// The product ids in firmware-management mode of the models that their HID
// interface switches there (0x6020, 0x6022, 0x6024): the model codes with
// bit 15 set. They are not among the known USB ids; the firmware update
// follows the device to them, and the device rules grant access to them.
std::span<const uint16_t> KnownSwitchedUsbProductIds();

// Counts the present USB devices that carry the maker's vendor id and a known
// product id, in the order the USB layer lists them, and stores the product
// ids of the first nMax of them (as they are, bit 15 included) into
// pProductIds. The result counts every match, also those beyond nMax; the
// elements from the count on are left as they were. 0 when the list of
// present devices cannot be obtained.
int EnumKnownUsbDevices(int* pProductIds, int nMax);
