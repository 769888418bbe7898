#include "transport/UnitIdentity.h"

#include <algorithm>
#include <cstdio>

#include "platform/HidBackend.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/HidReports.h"

namespace {

constexpr int kTwoChipModel = 0x5345;
// The interfaces the two-chip unit may show (its two chips, and the first
// in its update mode).
constexpr int kTwoChipProductIds[] = {0x5345, 0x5346, 0xD340};

// The models whose units show two interfaces of their model code, one per
// Bluetooth chip (the settings of the second go to the second).
constexpr int kTwoInterfaceModels[] = {0x2030, 0x4210, 0x4310, 0x4330, 0x4350, 0x4410,
                                       0x4430, 0x4510, 0x4530, 0x4610, kTwoChipModel};
// The models that speak in command reports.
constexpr int kCommandReportModels[] = {0x6800, 0x6801, 0x6802, 0x6803, 0x6804,
                                        0x6805, 0x6810, 0x6811, 0x6812, 0x6815};

template <typename List, typename T>
bool Contains(const List& list, const T& value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

std::string BracketText(const std::uint8_t* b) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X%02X%02X[%02X%02X%02X]", b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

// The interfaces of product id nProductId on the bus, as the program's
// searches take them: the recognition's models of configuration words as
// they are, the two-chip unit's three ids as they are, every other with
// the vendor-defined collection.
std::vector<std::string> CandidatePaths(int nProductId) {
  if (nProductId == kTwoChipModel) return FindHidDevicePaths(kTwoChipProductIds, true);
  const int ids[] = {nProductId};
  const bool bAny = nProductId == 0x3310 || nProductId == 0x3320 || nProductId == 0x3330;
  return FindHidDevicePaths(ids, bAny);
}

HidHandle Open(const std::string& path) {
  platform::HidOpenResult opened = platform::Hid().Open(path);
  return opened.error == platform::HidOpenError::None ? std::move(opened.handle) : HidHandle();
}

// Opens paths, in order, into first and second (as many as there are
// slots); true when first is open.
bool OpenInto(const std::vector<std::string>& paths, HidHandle& first, HidHandle& second) {
  for (const std::string& path : paths) {
    HidHandle& slot = first ? second : first;
    slot = Open(path);
    if (second) break;
  }
  return first != nullptr;
}

// One interface asked for its address.
struct Told {
  std::string path;
  HidHandle handle;
  std::string address;  // "" when it did not tell it
};

std::vector<Told> AskEach(const std::vector<std::string>& paths, int nModel) {
  std::vector<Told> told;
  for (const std::string& path : paths) {
    Told t{path, Open(path), {}};
    if (t.handle) t.address = AskHidAddress(t.handle, nModel);
    told.push_back(std::move(t));
  }
  return told;
}

}  // namespace

UnitIdentity UnitIdentity::Of(int nModel, const std::string& strBdAddress) {
  UnitIdentity unit;
  unit.nModel = nModel;
  constexpr std::string_view kJoin = " _ ";
  std::size_t from = 0;
  while (from <= strBdAddress.size()) {
    const std::size_t at = strBdAddress.find(kJoin, from);
    const std::string part = strBdAddress.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (!part.empty()) unit.addresses.push_back(part);
    if (at == std::string::npos) break;
    from = at + kJoin.size();
  }
  return unit;
}

bool UnitIdentity::IsAddressOfUnit(const std::string& address) const {
  return !address.empty() && Contains(addresses, address);
}

int UnitInterfaceCount(int nModel) { return Contains(kTwoInterfaceModels, nModel) ? 2 : 1; }

bool IsCommandReportModel(int nModel) { return Contains(kCommandReportModels, nModel); }

std::string AskHidAddress(const HidHandle& device, int nModel) {
  if (!device) return {};
  if (IsCommandReportModel(nModel)) {
    CHidControlReport request;
    request.SetCommand(HIDCMD_GET_ADDRESS);
    CHidControlReport reply;
    if (!ExchangeHidControlReport(device, request, reply)) return {};
    return BracketText(reply.Data() + CHidControlReport::kPayloadAt);
  }
  CHidRequest request;
  request.SetCommand(HIDCMD_GET_ADDRESS);
  CHidReply reply;
  if (!ExchangeHidReport(device, request, reply)) return {};
  return BracketText(reply.Data() + 3);
}

UnitFound FindUnitInterfaces(const UnitIdentity& unit, HidHandle& first, HidHandle& second,
                             const UnitSearch& search) {
  first.reset();
  second.reset();
  const bool bOwnInterface = search.nProductId == 0 || search.nProductId == unit.nModel;
  const int nProductId = bOwnInterface ? unit.nModel : search.nProductId;
  const std::vector<std::string> paths = CandidatePaths(nProductId);
  if (paths.empty()) return UnitFound::kAway;
  const std::size_t nOfUnit = std::size_t(UnitInterfaceCount(unit.nModel));
  // An interface the unit shows besides its own tells no address: it is
  // the unit's only where it is the one on the bus, and no other unit of
  // the model is there (whose own it may be).
  if (!bOwnInterface) {
    if (paths.size() > 1 || CandidatePaths(unit.nModel).size() > nOfUnit) return UnitFound::kUntold;
    return OpenInto(paths, first, second) ? UnitFound::kFound : UnitFound::kAway;
  }
  const bool bAlone = paths.size() <= nOfUnit;
  // The second chip of a unit of two cannot be told from another unit's.
  if (!bAlone && nOfUnit > 1) return UnitFound::kUntold;
  if (!unit.TellsAddress() || (bAlone && !search.bConfirmAlone)) {
    if (!bAlone) return UnitFound::kUntold;
    return OpenInto(paths, first, second) ? UnitFound::kFound : UnitFound::kAway;
  }

  // Each interface tells its address; one that tells another is another
  // unit's.
  std::vector<Told> told = AskEach(paths, unit.nModel);
  const auto mine = std::find_if(told.begin(), told.end(), [&](const Told& t) { return unit.IsAddressOfUnit(t.address); });
  if (bAlone) {
    const bool bAllOthers = std::all_of(told.begin(), told.end(), [](const Told& t) { return !t.address.empty(); });
    if (mine == told.end() && bAllOthers) return UnitFound::kOtherUnit;
    // The unit's own, in the order the system lists them.
    for (Told& t : told) {
      HidHandle& slot = first ? second : first;
      if (!slot) slot = std::move(t.handle);
    }
    return first ? UnitFound::kFound : UnitFound::kAway;
  }
  if (mine != told.end()) {
    first = std::move(mine->handle);
    return first ? UnitFound::kFound : UnitFound::kAway;
  }
  std::vector<Told*> untold;
  for (Told& t : told) {
    if (t.address.empty()) untold.push_back(&t);
  }
  if (untold.empty()) return UnitFound::kOtherUnit;
  if (untold.size() > 1) return UnitFound::kUntold;
  first = std::move(untold.front()->handle);
  return first ? UnitFound::kFound : UnitFound::kAway;
}
