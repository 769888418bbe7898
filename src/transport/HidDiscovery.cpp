/*
 * Finds the maker's HID interfaces, opens them and reads the versions and revisions that tell
 * hardware variants apart. Each search starts from a fresh enumeration, reduced to one entry per
 * interface path, and walks it in the system's order, so the first suitable interface wins. Opened
 * handles go into slots owned by the caller, and a refused permission is reported through an
 * optional note. The address functions at the end need no device: they judge a variant from the
 * model and the leading hex digits of its address.
 */
#include "transport/HidDiscovery.h"

#include <algorithm>
#include <vector>

#include "platform/HidBackend.h"
#include "transport/HidChannel.h"
#include "transport/UsbVendor.h"

namespace {

// One interface node of the maker's vendor id, in the order the system
// first lists it.
struct MakerInterface {
  std::string path;
  int productId = 0;
  // True once one of the path's entries shows the vendor usage page and usage together.
  bool vendorCollection = false;
  std::string place;
};

// The system may list one path several times, once per collection. Such entries are merged: the
// first sets product id and place, and a later one can only turn vendorCollection on. Two entries
// of one path, the second with the vendor usage, give a single node with the flag set.
std::vector<MakerInterface> MakerInterfaces() {
  const uint16_t vendor = GetMakerUsbVendorId();
  std::vector<MakerInterface> nodes;
  for (const platform::HidInterfaceInfo& entry : platform::Hid().Enumerate()) {
    if (entry.vendorId != vendor) continue;
    auto it = std::find_if(nodes.begin(), nodes.end(),
                           [&](const MakerInterface& n) { return n.path == entry.path; });
    if (it == nodes.end()) {
      nodes.push_back({entry.path, entry.productId, false, entry.place});
      // push_back may move the elements, so the iterator is taken anew before it is used below.
      it = nodes.end() - 1;
    }
    if (entry.usagePage == kHidVendorUsagePage && entry.usage == kHidVendorUsage) {
      it->vendorCollection = true;
    }
  }
  return nodes;
}

// Returns an empty handle on failure. The note is written only on a denial and never cleared here,
// so the caller has to start with a fresh one; a later denial replaces an earlier one.
HidHandle OpenInterface(const MakerInterface& node, HidAccessNote* pNote) {
  platform::HidOpenResult opened = platform::Hid().Open(node.path);
  if (opened.error == platform::HidOpenError::PermissionDenied && pNote != nullptr) {
    pNote->denied = true;
    pNote->productId = node.productId;
    pNote->path = node.path;
  }
  return opened.error == platform::HidOpenError::None ? opened.handle : HidHandle();
}

// Puts handle into slot, closing what the slot held before.
void FillSlot(HidHandle& slot, HidHandle handle) {
  slot.reset();
  slot = std::move(handle);
}

HidVersionRecord ReadDualVersion(const HidHandle& device) {
  HidVersionRecord record;  // 1.0, secondary type 2, when the device does not answer
  CHidRequest request;
  CHidReply reply;
  request.SetCommand(HIDCMD_GET_VERSION);
  if (ExchangeHidReport(device, request, reply)) {
    record.major = reply[3];
    record.minor = reply[4];
    record.secondary = reply[5];
    record.extra = reply[6];
    record.bRead = true;
  }
  request.SetCommand(0x30);
  // This exchange overwrites reply, so the version bytes must have been copied before it. Its
  // result is ignored and does not affect bRead.
  ExchangeHidReport(device, request, reply);  // its reply carries nothing we use
  return record;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// boundary is the last batch number that still counts as the old revision of the model.
struct BatchBoundary {
  int model;
  int boundary;
};

constexpr BatchBoundary kNewRevisionBoundaries[] = {
    {0x4D05, 0x2DD49E}, {0x4D35, 0x2DD49E}, {0x4D55, 0x2DD49E},
    {0x4D15, 0x2DE43E}, {0x4D45, 0x2DE43E}, {0x4D65, 0x2DE43E}, {0x5040, 0x2DE43E}, {0x5050, 0x2DE43E},
    {0x4D85, 0x2E037E},
    {0x4D10, 0x2C9BD1}, {0x4D30, 0x2C9BD1}, {0x4D40, 0x2C9BD1},
    {0x4D20, 0x2CAF59}, {0x4D50, 0x2CAF59},
    {0x6110, 0x34FD7D},
    {0x6120, 0x358E08},
};

}  // namespace

bool FindHidDevicePath(std::string* pPath, int nProductId) {
  const int productId = nProductId & 0xFFFF;
  for (const MakerInterface& node : MakerInterfaces()) {
    if (node.productId != productId || !node.vendorCollection) continue;
    if (pPath != nullptr) *pPath = node.path;
    return true;
  }
  return false;
}

// The result follows the system's order, not that of nProductIds, and an id given twice does not
// list a node twice.
std::vector<HidNode> FindHidDeviceNodes(std::span<const int> nProductIds, bool bAnyCollection) {
  std::vector<HidNode> nodes;
  for (const MakerInterface& node : MakerInterfaces()) {
    const bool bId = std::any_of(nProductIds.begin(), nProductIds.end(),
                                 [&](int id) { return (id & 0xFFFF) == node.productId; });
    if (bId && (bAnyCollection || node.vendorCollection)) nodes.push_back({node.path, node.place, node.productId});
  }
  return nodes;
}

// Only the first matching node is tried; if it does not open, the handle returned is empty.
HidHandle OpenHidDevice(int nProductId, HidAccessNote* pNote) {
  const int productId = nProductId & 0xFFFF;
  for (const MakerInterface& node : MakerInterfaces()) {
    if (node.productId == productId && node.vendorCollection) return OpenInterface(node, pNote);
  }
  return {};
}

// An interface that does not open is skipped. If none opens, first and model keep their values. A
// nOnlyProductId of 0 searches all the ids below.
bool FindRecognitionHidDevice(HidHandle& first, const HidHandle& second, int& model,
                              HidAccessNote* pNote, int nOnlyProductId) {
  for (const MakerInterface& node : MakerInterfaces()) {
    if (nOnlyProductId != 0 && node.productId != nOnlyProductId) continue;
    switch (node.productId) {
      case 0x3340:
      case 0x3341:
      case 0x6811:
        // These three ids are accepted only through their vendor collection; the next three
        // through any interface.
        if (!node.vendorCollection) continue;
        break;
      case 0x3310:
      case 0x3320:
      case 0x3330:
        break;
      default:
        continue;
    }
    HidHandle handle = OpenInterface(node, pNote);
    if (!handle) continue;
    FillSlot(first, std::move(handle));
    if (!second) {
      model = node.productId;
      return true;
    }
  }
  return false;
}

// A first that is already open is kept, and versions.first is then left alone. False means that
// the pair is incomplete, yet one slot may have been filled, with its version flag set.
bool FindDualHidDevice(HidHandle& first, HidHandle& second, DualHidVersions& versions,
                       HidAccessNote* pNote) {
  for (const MakerInterface& node : MakerInterfaces()) {
    if (node.productId != 0x5345 && node.productId != 0x5346 && node.productId != 0xD340) continue;
    HidHandle handle = OpenInterface(node, pNote);
    if (!handle) continue;
    // 0xD340 is not asked for its version and gets the default record.
    const bool asks = node.productId != 0xD340;
    if (!first) {
      FillSlot(first, std::move(handle));
      versions.hasFirst = true;
      versions.first = asks ? ReadDualVersion(first) : HidVersionRecord();
    } else {
      FillSlot(second, std::move(handle));
      versions.hasSecond = true;
      versions.second = asks ? ReadDualVersion(second) : HidVersionRecord();
    }
    if (first && second) return true;
  }
  return false;
}

DualHidVersions ReadDualHidVersions(const HidHandle& first, const HidHandle& second) {
  const std::vector<MakerInterface> nodes = MakerInterfaces();
  // The product id is found again by matching the handle's path with a new enumeration. A device
  // no longer listed is not asked and keeps the default versions.
  const auto asks = [&](const HidHandle& handle) {
    const std::string path = handle->Path();
    return std::any_of(nodes.begin(), nodes.end(), [&](const MakerInterface& node) {
      return node.path == path && (node.productId == 0x5345 || node.productId == 0x5346);
    });
  };
  DualHidVersions versions;
  if (first) {
    versions.hasFirst = true;
    if (asks(first)) versions.first = ReadDualVersion(first);
  }
  if (second) {
    versions.hasSecond = true;
    if (asks(second)) versions.second = ReadDualVersion(second);
  }
  return versions;
}

// Any failed exchange is repeated once with new buffers. The result 0 also stands for no device or
// no usable reply.
int QueryHardwareRevision(const HidHandle& device) {
  if (!device) return 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    CHidRequest request;
    CHidReply reply;
    request.SetCommand(HIDCMD_GET_PARAM);
    request[2] = HIDPARAM_HW_REVISION;
    request[3] = 1;
    if (ExchangeHidReport(device, request, reply)) {
      // Words may be read only after the swap. The low byte is the revision: a word of 0x0103
      // gives 3.
      SwapReplyWords(reply);
      return reply.Word(0) & 0xFF;
    }
  }
  return 0;
}

// Reads at most six hex digits and stops at the first other character: "2DD49F01" gives 0x2DD49F,
// but "2D:D4" only 0x2D, so the address must come without separators. An empty address gives 0.
int AddressBatchNumber(std::string_view address) {
  int value = 0;
  for (size_t i = 0; i < address.size() && i < 6; ++i) {
    const int digit = HexDigit(address[i]);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

bool IsNewHardwareRevision(int model, std::string_view address) {
  for (const BatchBoundary& entry : kNewRevisionBoundaries) {
    // The boundary itself is still old: for 0x4D05, 0x2DD49E gives false and 0x2DD49F true. Models
    // not in the table give false.
    if (entry.model == model) return AddressBatchNumber(address) > entry.boundary;
  }
  return false;
}

bool IsAddressInRangeA(int model, std::string_view address) {
  if (model != 0x5060) return false;
  const int value = AddressBatchNumber(address);
  // Both ends belong to the range: 0x3323F1 and 0x333584 are in, 0x3323F0 is out.
  return value >= 0x3323F1 && value <= 0x333584;
}
