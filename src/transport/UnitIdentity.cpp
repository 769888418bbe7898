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
std::vector<HidNode> CandidateNodes(int nProductId) {
  if (nProductId == kTwoChipModel) return FindHidDeviceNodes(kTwoChipProductIds, true);
  const int ids[] = {nProductId};
  const bool bAny = nProductId == 0x3310 || nProductId == 0x3320 || nProductId == 0x3330;
  return FindHidDeviceNodes(ids, bAny);
}

// An interface opened for an act: an exchange on it that goes unanswered
// is kept in the act's trail, as the finder's unanswered question is.
class TrailedInterface final : public platform::IHidDevice {
 public:
  TrailedInterface(HidHandle inner, std::string place, std::shared_ptr<UnitTrail> trail)
      : m_inner(std::move(inner)), m_place(std::move(place)), m_trail(std::move(trail)) {}

  int Write(const uint8_t* data, size_t length) override { return m_inner->Write(data, length); }
  int Read(uint8_t* data, size_t length, int timeoutMs) override { return m_inner->Read(data, length, timeoutMs); }
  bool SetOutputReport(const uint8_t* data, size_t length) override { return m_inner->SetOutputReport(data, length); }
  int GetInputReport(uint8_t* data, size_t length) override { return m_inner->GetInputReport(data, length); }
  void Pause(int ms) override { m_inner->Pause(ms); }
  long long ClockMs() override { return m_inner->ClockMs(); }
  std::string Path() const override { return m_inner->Path(); }
  void NoteUnanswered() override {
    m_inner->NoteUnanswered();
    m_trail->NoteSilent(m_inner->Path(), m_place);
    m_trail->SetUnitSilent(true);
  }

 private:
  HidHandle m_inner;
  std::string m_place;
  std::shared_ptr<UnitTrail> m_trail;
};

HidHandle Open(const std::string& path) {
  platform::HidOpenResult opened = platform::Hid().Open(path);
  return opened.error == platform::HidOpenError::None ? std::move(opened.handle) : HidHandle();
}

// The interface of node opened for an act with this trail (none: as it is).
HidHandle OpenFor(const HidNode& node, const std::shared_ptr<UnitTrail>& trail) {
  HidHandle handle = Open(node.path);
  if (!handle || !trail) return handle;
  return std::make_shared<TrailedInterface>(std::move(handle), node.place, trail);
}

// The address an open interface tells, and whether it answered at all.
struct AddressAnswer {
  std::string address;  // "" when it did not tell it
  bool bAnswered = false;
};

AddressAnswer AskAddress(const HidHandle& device, int nModel) {
  AddressAnswer answer;
  if (!device) return answer;
  if (IsCommandReportModel(nModel)) {
    CHidControlReport request;
    request.SetCommand(HIDCMD_GET_ADDRESS);
    CHidControlReport reply;
    const HidResult result = ExchangeHidControlReport(device, request, reply);
    answer.bAnswered = result.Answered();
    if (result) answer.address = BracketText(reply.Data() + CHidControlReport::kPayloadAt);
    return answer;
  }
  CHidRequest request;
  request.SetCommand(HIDCMD_GET_ADDRESS);
  CHidReply reply;
  const HidResult result = ExchangeHidReport(device, request, reply);
  answer.bAnswered = result.Answered();
  if (result) answer.address = BracketText(reply.Data() + 3);
  return answer;
}

// One interface of the search, opened, and what it told of its address.
struct Told {
  HidNode node;
  HidHandle handle;
  std::string address;  // "" when it did not tell it
  bool bSilent = false;  // it left the question unanswered (now, or earlier in the act)
};

// Opens every node, and asks the first nAsk their addresses, except one
// that left the question unanswered earlier in the act (unless bAskAgain),
// which is taken as silent again.
std::vector<Told> OpenEach(const std::vector<HidNode>& nodes, int nModel, std::size_t nAsk,
                           const std::shared_ptr<UnitTrail>& shared, UnitTrail& trail, bool bAskAgain) {
  std::vector<Told> told;
  for (const HidNode& node : nodes) {
    Told t{node, OpenFor(node, shared), {}, false};
    if (told.size() < nAsk && t.handle) {
      if (!bAskAgain && trail.WasSilent(node.path, node.place)) {
        t.bSilent = true;
      } else {
        const AddressAnswer answer = AskAddress(t.handle, nModel);
        t.address = answer.address;
        t.bSilent = !answer.bAnswered;
        if (t.bSilent) trail.NoteSilent(node.path, node.place);
      }
    }
    told.push_back(std::move(t));
  }
  return told;
}

// The opened interfaces into first and second (as many as there are
// slots), in order; their places kept as the unit's, and as where it told
// its address (bTold), once all nOfUnit of its interfaces are there: a unit
// of two back with its first alone (its second still restarting) leaves the
// places where they were. kAway when the first did not open (it left
// meanwhile).
UnitFound TakeAsTheUnit(std::vector<Told*> taken, HidHandle& first, HidHandle& second, UnitTrail& trail,
                        std::size_t nOfUnit, bool bTold) {
  std::vector<std::string> places;
  for (Told* t : taken) {
    if (!t->handle) continue;
    if (first && second) break;
    (first ? second : first) = std::move(t->handle);
    places.push_back(t->node.place);
  }
  if (!first) {
    second.reset();
    return UnitFound::kAway;
  }
  if (places.size() >= nOfUnit) {
    if (bTold) trail.KeepToldPlaces(places);
    trail.KeepPlaces(std::move(places));
  }
  return UnitFound::kFound;
}

// An interface the unit shows besides its own (its auxiliary chip) tells
// no address: it is the unit's where it is the one such interface on the
// bus, no other unit of the model has been seen, and, once the act has
// found it, it is where the act found it.
UnitFound FindSideInterface(const UnitIdentity& unit, int nProductId, HidHandle& first,
                            const std::shared_ptr<UnitTrail>& shared, UnitTrail& trail) {
  const std::vector<HidNode> nodes = CandidateNodes(nProductId);
  const std::vector<HidNode> ofModel = CandidateNodes(unit.nModel);
  const std::vector<std::string> places = trail.Places();
  const bool bOtherPlace = !places.empty() && std::any_of(ofModel.begin(), ofModel.end(), [&](const HidNode& n) {
    return !Contains(places, n.place);
  });
  if (ofModel.size() > std::size_t(UnitInterfaceCount(unit.nModel)) || bOtherPlace) trail.NoteOtherUnit();
  if (nodes.empty()) return UnitFound::kAway;
  if (nodes.size() > 1 || trail.OtherUnitSeen()) return UnitFound::kUntold;
  const std::optional<std::string> place = trail.SidePlace(nProductId);
  if (place && *place != nodes.front().place) return UnitFound::kUntold;
  first = OpenFor(nodes.front(), shared);
  if (!first) return UnitFound::kAway;
  trail.KeepSidePlace(nProductId, nodes.front().place);
  return UnitFound::kFound;
}

// A unit of two interfaces beside another unit of its model: its first is
// asked its address where the act left the unit, and nothing else is asked.
// Where it tells the unit's address, the unit is its interfaces at the
// unit's places; where it leaves the question unanswered, the unit does not
// answer; anything else (no place known, nothing there, no address, or
// another one) tells nothing of which interfaces are the unit's.
UnitFound FindUnitOfTwoAmongOthers(const UnitIdentity& unit, const std::vector<HidNode>& nodes, HidHandle& first,
                                   HidHandle& second, const UnitSearch& search, UnitTrail& trail) {
  const std::vector<std::string> places = trail.Places();
  if (places.empty() || !unit.TellsAddress()) return UnitFound::kUntold;
  const auto firstNode =
      std::find_if(nodes.begin(), nodes.end(), [&](const HidNode& n) { return n.place == places.front(); });
  if (firstNode == nodes.end()) return UnitFound::kUntold;
  const std::size_t nOfUnit = std::size_t(UnitInterfaceCount(unit.nModel));
  std::vector<HidNode> own = {*firstNode};
  for (auto n = nodes.begin(); n != nodes.end() && own.size() < nOfUnit; ++n) {
    if (n != firstNode && Contains(places, n->place)) own.push_back(*n);
  }
  std::vector<Told> told = OpenEach(own, unit.nModel, 1, search.trail, trail, search.bAskSilentAgain);
  if (unit.IsAddressOfUnit(told.front().address)) {
    std::vector<Told*> all;
    for (Told& t : told) all.push_back(&t);
    return TakeAsTheUnit(all, first, second, trail, nOfUnit, true);
  }
  trail.SetUnitSilent(told.front().bSilent);
  return UnitFound::kUntold;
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

std::string AskHidAddress(const HidHandle& device, int nModel) { return AskAddress(device, nModel).address; }

std::vector<std::string> InterfacePlaces(int nModel, const HidHandle& first, const HidHandle& second) {
  std::vector<std::string> places;
  const std::vector<HidNode> nodes = CandidateNodes(nModel);
  for (const HidHandle* handle : {&first, &second}) {
    if (!*handle) continue;
    const auto node = std::find_if(nodes.begin(), nodes.end(), [&](const HidNode& n) { return n.path == (*handle)->Path(); });
    if (node != nodes.end()) places.push_back(node->place);
  }
  return places;
}

std::vector<std::string> FindUnitPlaces(const UnitIdentity& unit) {
  if (!unit.IsKnown() || !unit.TellsAddress()) return {};
  UnitIdentity anywhere = unit;
  anywhere.places.clear();
  HidHandle first;
  HidHandle second;
  UnitSearch search;
  search.trail = std::make_shared<UnitTrail>();
  const UnitFound found = FindUnitInterfaces(anywhere, first, second, search);
  if (found != UnitFound::kFound || search.trail->UnitSilent()) return {};
  return search.trail->ToldPlaces();
}

UnitFound FindUnitInterfaces(const UnitIdentity& unit, HidHandle& first, HidHandle& second,
                             const UnitSearch& search) {
  first.reset();
  second.reset();
  UnitTrail own;
  UnitTrail& trail = search.trail ? *search.trail : own;
  // The act starts where the unit was recognised or last found as itself.
  if (trail.Places().empty() && !unit.places.empty()) trail.KeepPlaces(unit.places);
  // Whether the unit is silent is what this look meets (a side interface's
  // look asks nothing, and meets none).
  trail.SetUnitSilent(false);
  if (search.nProductId != 0 && search.nProductId != unit.nModel) {
    return FindSideInterface(unit, search.nProductId, first, search.trail, trail);
  }
  const bool bOtherBefore = trail.OtherUnitSeen();
  const std::vector<HidNode> nodes = CandidateNodes(unit.nModel);
  if (nodes.empty()) return UnitFound::kAway;
  const std::size_t nOfUnit = std::size_t(UnitInterfaceCount(unit.nModel));
  const bool bAlone = nodes.size() <= nOfUnit;
  if (!bAlone) trail.NoteOtherUnit();
  // The second chip of a unit of two cannot be told from another unit's:
  // only the unit's place and its first's address tell it.
  if (!bAlone && nOfUnit > 1) return FindUnitOfTwoAmongOthers(unit, nodes, first, second, search, trail);
  // Where the act last knew the unit (anywhere, before it was found).
  const std::vector<std::string> places = trail.Places();
  const auto atItsPlace = [&](const HidNode& n) { return places.empty() || Contains(places, n.place); };
  const bool bAtItsPlace = std::all_of(nodes.begin(), nodes.end(), atItsPlace);
  const bool bAsk = unit.TellsAddress() &&
                    (search.bConfirmAlone || !bAlone || !bAtItsPlace || trail.OtherUnitSeen());
  // A unit of two is told by its first: the first listed is asked.
  const std::size_t nAsk = !bAsk ? 0 : nOfUnit > 1 ? 1 : nodes.size();
  std::vector<Told> told = OpenEach(nodes, unit.nModel, nAsk, search.trail, trail, search.bAskSilentAgain);
  std::vector<Told*> all;
  for (Told& t : told) all.push_back(&t);

  const auto mine = std::find_if(told.begin(), told.end(), [&](const Told& t) { return unit.IsAddressOfUnit(t.address); });
  const bool bOthers = std::any_of(told.begin(), told.end(), [&](const Told& t) {
    return !t.address.empty() && !unit.IsAddressOfUnit(t.address);
  });
  if (mine != told.end()) {
    // Told by its address; beside it, a unit of one interface has another
    // that is another unit's.
    if (bOthers && nOfUnit == 1) trail.NoteOtherUnit();
    return TakeAsTheUnit(nOfUnit > 1 ? all : std::vector<Told*>{&*mine}, first, second, trail, nOfUnit, true);
  }
  if (bOthers) trail.NoteOtherUnit();
  // Only other units told their addresses (a unit of two: its first told
  // another unit's).
  const bool bUntoldLeft = std::any_of(told.begin(), told.begin() + std::ptrdiff_t(nAsk),
                                       [](const Told& t) { return t.address.empty(); });
  if (bOthers && !bUntoldLeft) return UnitFound::kOtherUnit;
  // Nothing tells it by its address: its place may.
  const bool bSilent =
      std::any_of(told.begin(), told.end(), [&](const Told& t) { return t.bSilent && atItsPlace(t.node); });
  if (bAlone && bAtItsPlace && !trail.OtherUnitSeen()) {
    trail.SetUnitSilent(bSilent);
    return TakeAsTheUnit(all, first, second, trail, nOfUnit, false);
  }
  // The interface where the act left the unit does not answer.
  trail.SetUnitSilent(bSilent && !places.empty());
  // The one interface of the model is elsewhere than the unit was, and
  // cannot tell who it is: the unit is not where it was (nothing is known
  // of another unit).
  if (bAlone && !bAtItsPlace && !bOthers && !bOtherBefore) return UnitFound::kAway;
  return UnitFound::kUntold;
}

// ---------------------------------------------------------------------------
// UnitTrail

std::vector<std::string> UnitTrail::Places() const {
  std::lock_guard lock(m_mutex);
  return m_places;
}

std::optional<std::string> UnitTrail::SidePlace(int nProductId) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_sidePlaces.find(nProductId);
  if (it == m_sidePlaces.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> UnitTrail::ToldPlaces() const {
  std::lock_guard lock(m_mutex);
  return m_toldPlaces;
}

bool UnitTrail::OtherUnitSeen() const {
  std::lock_guard lock(m_mutex);
  return m_bOtherUnit;
}

bool UnitTrail::UnitSilent() const {
  std::lock_guard lock(m_mutex);
  return m_bUnitSilent;
}

bool UnitTrail::WasSilent(const std::string& path, const std::string& place) const {
  std::lock_guard lock(m_mutex);
  return Contains(m_silent, std::make_pair(path, place));
}

void UnitTrail::KeepPlaces(std::vector<std::string> places) {
  std::lock_guard lock(m_mutex);
  m_places = std::move(places);
}

void UnitTrail::KeepToldPlaces(std::vector<std::string> places) {
  std::lock_guard lock(m_mutex);
  m_toldPlaces = std::move(places);
}

void UnitTrail::KeepSidePlace(int nProductId, std::string place) {
  std::lock_guard lock(m_mutex);
  m_sidePlaces[nProductId] = std::move(place);
}

void UnitTrail::NoteOtherUnit() {
  std::lock_guard lock(m_mutex);
  m_bOtherUnit = true;
}

void UnitTrail::NoteSilent(const std::string& path, const std::string& place) {
  std::lock_guard lock(m_mutex);
  if (!Contains(m_silent, std::make_pair(path, place))) m_silent.emplace_back(path, place);
}

void UnitTrail::SetUnitSilent(bool bSilent) {
  std::lock_guard lock(m_mutex);
  m_bUnitSilent = bSilent;
}
