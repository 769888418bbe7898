#include "transport/StoreUnit.h"

#include <algorithm>

#include "platform/UsbPresence.h"
#include "transport/KnownDevices.h"
#include "transport/PsSettings.h"
#include "transport/UsbVendor.h"

namespace {

constexpr int kNoConnectionProductId = 0xFFFF;
constexpr int kNoIdentityProductId = 0x0001;  // a device without its USB identity yet
constexpr int kPairModel = 0x5310;            // one unit seen as two USB devices

// The known devices of the maker on USB (their ids among the known ones),
// in the USB layer's order.
std::vector<platform::UsbDeviceIds> KnownChipsOnUsb() {
  std::vector<platform::UsbDeviceIds> present;
  std::vector<platform::UsbDeviceIds> known;
  if (!platform::Usb().ListDevices(present)) return known;
  for (platform::UsbDeviceIds& device : present) {
    if (device.vendorId == GetMakerUsbVendorId() && IsKnownUsbProductId(device.productId)) {
      known.push_back(std::move(device));
    }
  }
  return known;
}

}  // namespace

std::vector<std::string> KnownChipPlaces() {
  std::vector<std::string> places;
  for (platform::UsbDeviceIds& device : KnownChipsOnUsb()) places.push_back(std::move(device.place));
  return places;
}

bool MayBeChipOfModel(int nModel, int nProductId) {
  const int nCode = nProductId & ~kUsbModeFirmwareManagement;
  return nModel == 0 || nProductId == kNoIdentityProductId || nProductId == kNoConnectionProductId ||
         IsTargetVariant(nModel, nCode);
}

ChipPlace JudgeChipPlace(const UnitIdentity& unit) {
  // The chips that may be the unit's: of another model, a device is no
  // other unit of this one.
  std::vector<std::string> present;
  for (platform::UsbDeviceIds& device : KnownChipsOnUsb()) {
    if (MayBeChipOfModel(unit.nModel, device.productId)) present.push_back(std::move(device.place));
  }
  if (present.size() > (unit.nModel == kPairModel ? 2u : 1u)) return ChipPlace::kBesideOthers;
  const auto untold = [](const std::vector<std::string>& places) {
    return places.empty() || std::any_of(places.begin(), places.end(), [](const std::string& p) { return p.empty(); });
  };
  if (untold(unit.places) || untold(present)) return ChipPlace::kAtUnitPlace;
  const bool bAtItsPlace = std::all_of(present.begin(), present.end(), [&](const std::string& place) {
    return std::find(unit.places.begin(), unit.places.end(), place) != unit.places.end();
  });
  return bAtItsPlace ? ChipPlace::kAtUnitPlace : ChipPlace::kElsewhere;
}

std::string StoreAddress::Text() const { return bytes ? FormatPsAddress(*bytes) : std::string(); }

StoreAddress TellStoreUnit(CPsStore& store, const UnitIdentity& unit) {
  StoreAddress told;
  std::array<std::uint8_t, 8> bytes{};
  platform::DfuResult read;
  if (!store.ReadBytes(kPsKeyAddress, bytes, &read)) {
    told.bUnanswered = IsUnanswered(read);
    return told;
  }
  told.bytes = bytes;
  if (unit.TellsAddress()) {
    told.verdict = unit.IsAddressOfUnit(FormatPsAddress(bytes)) ? StoreUnit::kUnit : StoreUnit::kOtherUnit;
  }
  return told;
}

UnitIdentity UnitOfStoreAddress(const std::array<std::uint8_t, 8>& bytes) {
  UnitIdentity unit;
  unit.addresses.push_back(FormatPsAddress(bytes));
  return unit;
}

const DfuDeviceEntry* ConnectUnitChip(platform::IBccmdTransport& transport, const std::vector<DfuDeviceEntry>& devices,
                                      const UnitIdentity& unit, bool* pUnanswered,
                                      std::optional<std::array<std::uint8_t, 8>>* pAddress) {
  if (pUnanswered != nullptr) *pUnanswered = false;
  if (pAddress != nullptr) pAddress->reset();
  const auto connectable = [](const DfuDeviceEntry& device) {
    return IsKnownDfuDevice(device) && device.productId != kNoConnectionProductId;
  };
  if (!unit.TellsAddress()) {
    // Nothing to tell it by: the device alone on the bus, at the unit's
    // place.
    if (std::count_if(devices.begin(), devices.end(), IsKnownDfuDevice) != 1 || !IsChipAtUnitPlace(unit)) {
      return nullptr;
    }
    const auto alone = std::find_if(devices.begin(), devices.end(), connectable);
    return alone != devices.end() && transport.ConnectDevice(alone->path) ? &*alone : nullptr;
  }
  const DfuDeviceEntry* untold = nullptr;  // a device whose store did not tell its address
  for (const DfuDeviceEntry& device : devices) {
    if (!connectable(device) || !transport.ConnectDevice(device.path)) continue;
    CPsStore store(transport);
    const StoreAddress told = TellStoreUnit(store, unit);
    if (told.verdict == StoreUnit::kUnit) {
      if (pAddress != nullptr) *pAddress = told.bytes;
      return &device;
    }
    if (told.bUnanswered && pUnanswered != nullptr) *pUnanswered = true;
    if (told.verdict == StoreUnit::kCannotTell && !told.bUnanswered) untold = &device;
  }
  // One that cannot tell is the unit only alone, at the unit's place.
  const bool bAlone = std::count_if(devices.begin(), devices.end(), IsKnownDfuDevice) == 1;
  if (untold != nullptr && bAlone && IsChipAtUnitPlace(unit) && transport.ConnectDevice(untold->path)) return untold;
  return nullptr;
}
