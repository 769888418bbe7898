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
constexpr int kTwoChipSecond = 0x5346;  // its second chip, which is never its first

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
  bool bAsked = false;   // it was asked (or taken as silent unasked)
};

// Asks one opened interface its address, unless it left the question
// unanswered earlier in the act (and bAskAgain is off): it is then taken
// as silent again.
void AskOne(Told& t, int nModel, UnitTrail& trail, bool bAskAgain) {
  t.bAsked = true;
  if (!bAskAgain && trail.WasSilent(t.node.path, t.node.place)) {
    t.bSilent = true;
    return;
  }
  const AddressAnswer answer = AskAddress(t.handle, nModel);
  t.address = answer.address;
  t.bSilent = !answer.bAnswered;
  if (t.bSilent) trail.NoteSilent(t.node.path, t.node.place);
}

// Opens every node, and asks the first nAsk their addresses (AskOne).
std::vector<Told> OpenEach(const std::vector<HidNode>& nodes, int nModel, std::size_t nAsk,
                           const std::shared_ptr<UnitTrail>& shared, UnitTrail& trail, bool bAskAgain) {
  std::vector<Told> told;
  for (const HidNode& node : nodes) {
    Told t{node, OpenFor(node, shared), {}, false, false};
    if (told.size() < nAsk && t.handle) AskOne(t, nModel, trail, bAskAgain);
    told.push_back(std::move(t));
  }
  return told;
}

// Whether an interface where the act left the unit answered its address
// question without an address (as the unit does in its update mode).
template <typename AtPlace>
bool AnsweredUntoldThere(const std::vector<Told>& told, const AtPlace& atPlace) {
  return std::any_of(told.begin(), told.end(), [&](const Told& t) {
    return t.bAsked && !t.bSilent && t.address.empty() && atPlace(t.node);
  });
}

// The opened interface into first; its place kept as the unit's, and as
// where it told its address (bTold). kAway when it did not open (it left
// meanwhile).
UnitFound TakeAsTheUnit(Told& taken, HidHandle& first, UnitTrail& trail, bool bTold) {
  if (!taken.handle) return UnitFound::kAway;
  first = std::move(taken.handle);
  if (bTold) trail.KeepToldPlaces({taken.node.place});
  trail.KeepPlaces({taken.node.place});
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

// --- a unit of two interfaces ---

// The hub a place stands behind ("1-4" of "1-4.2"); none for a port of the
// PC's own root hub ("1-4"), which is no unit's.
std::optional<std::string> HubOf(const std::string& place) {
  const std::size_t dot = place.rfind('.');
  if (dot == std::string::npos || place.find('-') == std::string::npos) return std::nullopt;
  return place.substr(0, dot);
}

// The ports of the unit's own hub its interfaces stand at, as its places
// tell them: two places or more behind one and the same hub (a unit has
// one cable, so the hub its interfaces share is its own); none otherwise
// (one USB device, or places not told).
std::vector<std::string> OwnHubPorts(const std::vector<std::string>& places) {
  std::vector<std::string> distinct;
  for (const std::string& place : places) {
    if (!place.empty() && !Contains(distinct, place)) distinct.push_back(place);
  }
  if (distinct.size() < 2) return {};
  const std::optional<std::string> hub = HubOf(distinct.front());
  std::vector<std::string> ports;
  for (const std::string& place : distinct) {
    if (!hub || HubOf(place) != hub) return {};
    ports.push_back(place.substr(hub->size() + 1));
  }
  return ports;
}

// Whether the interface at place is bound to the unit's first, confirmed
// at firstPlace, by what the bus tells: the same USB device; the places
// where the act knew the unit's interfaces, while its first is at one of
// them; or the unit's own hub wherever the unit is plugged in: for a model
// whose interfaces always stand behind a hub of its own (bOwnHub), any
// port of its first's hub, else another of the ports its own hub showed
// it at (OwnHubPorts), its first at one of them.
bool IsBoundToFirst(const std::vector<std::string>& places, const std::string& firstPlace, const std::string& place,
                    bool bOwnHub) {
  if (place.empty() || firstPlace.empty()) return false;
  if (place == firstPlace) return true;
  if (Contains(places, firstPlace) && Contains(places, place)) return true;
  const std::optional<std::string> hub = HubOf(firstPlace);
  if (!hub || HubOf(place) != hub) return false;
  if (bOwnHub) return true;
  const std::vector<std::string> ports = OwnHubPorts(places);
  return Contains(ports, firstPlace.substr(hub->size() + 1)) && Contains(ports, place.substr(hub->size() + 1));
}

// The places of the unit's second where the bus binds it to its first, its
// first moved to firstPlace: the other ports of its own hub there (in one
// USB device, its first's place is its second's).
std::vector<std::string> MovedSecondPlaces(const std::vector<std::string>& places, const std::string& firstPlace) {
  std::vector<std::string> moved;
  const std::optional<std::string> hub = HubOf(firstPlace);
  const std::vector<std::string> ports = OwnHubPorts(places);
  if (!hub || !Contains(ports, firstPlace.substr(hub->size() + 1))) return moved;
  for (const std::string& port : ports) {
    if (*hub + "." + port != firstPlace) moved.push_back(*hub + "." + port);
  }
  return moved;
}

// Whether an interface may be a unit's first: the two-chip unit's second
// chip shows an id of its own.
bool MayBeFirst(const HidNode& node) { return node.productId != kTwoChipSecond; }

// Whether the interfaces listed could all be one unit's: no more than it
// has, in one USB device or behind one hub that is not the PC's own.
bool CouldBeOneUnit(const std::vector<HidNode>& nodes, std::size_t nOfUnit) {
  if (nodes.size() > nOfUnit) return false;
  if (nodes.size() < 2) return true;
  const std::string& place = nodes.front().place;
  const std::optional<std::string> hub = HubOf(place);
  return std::all_of(nodes.begin(), nodes.end(), [&](const HidNode& n) {
    return !place.empty() && (n.place == place || (hub && HubOf(n.place) == hub));
  });
}

// A unit of two interfaces (two Bluetooth chips), taken interface by
// interface, each on its own evidence:
// - its first, the interface that tells the unit's address: those where
//   the act knew the unit are asked first, then, where none there can be
//   the unit (nothing is there, or each told another address), the others
//   (a read, of whichever unit they are). One there that leaves the
//   question unanswered is the unit that does not answer: nothing more is
//   asked. Where the unit tells no address (or is not asked, in the middle
//   of a transfer), its place alone tells it, as for a unit of one: every
//   interface listed where the act knew the unit, no more than it has, no
//   other unit seen in the act (or bound by the bus to the first listed
//   there); its first is then that one, unless it told another unit's
//   address;
// - its second, the other interface bound to that first by what the bus
//   tells (IsBoundToFirst): never another unit's, however many are listed.
// The unit's places are then its first's and its second's; a second not
// listed yet (restarting) leaves the second's place as the bus told it.
// Where the act knows no place of the unit, what the bus tells decides;
// only where it tells no place of them are the interfaces listed the
// unit's as before places were known: no more than it has, nothing else
// seen in the act, and a second that told another address is not taken.
// The two-chip unit's second chip is never taken as its first.
UnitFound FindUnitOfTwo(const UnitIdentity& unit, const std::vector<HidNode>& nodes, HidHandle& first,
                        HidHandle& second, const UnitSearch& search, UnitTrail& trail) {
  constexpr std::size_t kOfUnit = 2;
  const std::vector<std::string> places = trail.Places();
  const bool bPlaceKnown = std::any_of(places.begin(), places.end(), [](const std::string& p) { return !p.empty(); });
  const std::vector<std::string> known = bPlaceKnown ? places : std::vector<std::string>();
  const bool bOwnHub = unit.nModel == kTwoChipModel;
  const auto atUnitPlace = [&](const HidNode& n) {
    return !bPlaceKnown || (!n.place.empty() && Contains(places, n.place));
  };
  const bool bOtherBefore = trail.OtherUnitSeen();
  if (nodes.size() > kOfUnit) trail.NoteOtherUnit();
  // Only its second listed (its first restarting): its first is not there.
  if (std::none_of(nodes.begin(), nodes.end(), MayBeFirst)) return UnitFound::kAway;
  // Where the act left the unit, alone, nothing else seen in the act: the
  // place tells it (the first listed there, and what the bus binds to it).
  const auto there = std::find_if(nodes.begin(), nodes.end(),
                                  [&](const HidNode& n) { return atUnitPlace(n) && MayBeFirst(n); });
  // Where the act knows no place, every interface listed is bound to that
  // first by the bus (or the bus tells no place of them).
  const auto boundThere = [&](const HidNode& n) {
    if (bPlaceKnown && atUnitPlace(n)) return true;
    if (!bPlaceKnown && (&n == &*there || n.place.empty() || there->place.empty())) return true;
    return IsBoundToFirst(known, there->place, n.place, bOwnHub);
  };
  const bool bPlaceTells = nodes.size() <= kOfUnit && !bOtherBefore && there != nodes.end() &&
                           std::all_of(nodes.begin(), nodes.end(), boundThere);
  const bool bAsk = unit.TellsAddress() && (search.bConfirmAlone || !bPlaceTells);

  // Each interface is opened only once it is asked or taken: one that left
  // meanwhile is neither.
  std::vector<Told> told;
  for (const HidNode& node : nodes) told.push_back({node, nullptr, {}, false, false});
  std::vector<bool> tried(told.size(), false);
  const auto open = [&](Told& t) {
    const std::size_t i = std::size_t(&t - told.data());
    if (!tried[i]) t.handle = OpenFor(t.node, search.trail);
    tried[i] = true;
    return bool(t.handle);
  };
  std::vector<Told*> order;
  for (Told& t : told) {
    if (atUnitPlace(t.node) && MayBeFirst(t.node)) order.push_back(&t);
  }
  for (Told& t : told) {
    if (!atUnitPlace(t.node) && MayBeFirst(t.node)) order.push_back(&t);
  }
  Told* pFirst = nullptr;
  bool bSilent = false;  // where the act knew the unit, nothing answers
  for (Told* t : bAsk ? order : std::vector<Told*>{}) {
    if (!open(*t)) continue;
    AskOne(*t, unit.nModel, trail, search.bAskSilentAgain);
    if (unit.IsAddressOfUnit(t->address)) {
      pFirst = t;
      break;
    }
    if (atUnitPlace(t->node) && t->bSilent) {
      bSilent = true;
      break;
    }
    // One there that tells none may be the unit, in a mode without its
    // address: nothing more is asked.
    if (atUnitPlace(t->node) && t->address.empty()) break;
  }
  const auto toldOther = [&](const Told& t) { return !t.address.empty() && !unit.IsAddressOfUnit(t.address); };
  const bool bTold = pFirst != nullptr;
  if (!pFirst && bPlaceTells) {
    // Nothing tells it by its address: its place does, its first the
    // first listed there that is still on the bus, unless that one told
    // another unit's address.
    Told& t = told[std::size_t(there - nodes.begin())];
    if (!toldOther(t) && !open(t)) return UnitFound::kAway;
    if (!toldOther(t)) pFirst = &t;
  }
  if (!pFirst) {
    trail.SetUnitSilent(bSilent && bPlaceKnown);
    // Gone meanwhile, every one tried: nothing is there. A second (never a
    // first) is none of the units asked for.
    const auto gone = [&](const Told& t) {
      return (tried[std::size_t(&t - told.data())] && !t.handle) || !MayBeFirst(t.node);
    };
    if (std::all_of(told.begin(), told.end(), gone)) return UnitFound::kAway;
    const bool bAnyToldOther = std::any_of(told.begin(), told.end(), toldOther);
    const bool bAllToldOther =
        bAnyToldOther && std::all_of(told.begin(), told.end(), [&](const Told& t) { return toldOther(t) || gone(t); });
    const bool bAnyThere = bPlaceKnown && there != nodes.end();
    const bool bOneUnit = CouldBeOneUnit(nodes, kOfUnit);
    if (bAnyToldOther && !(bOneUnit && !bAllToldOther)) trail.NoteOtherUnit();
    if (bAllToldOther && !bSilent) return UnitFound::kOtherUnit;
    const bool bUntoldThere = unit.TellsAddress() ? bAnyToldOther && AnsweredUntoldThere(told, atUnitPlace)
                                                  : there != nodes.end();
    trail.SetUnitUntoldBesideOther(bPlaceKnown && bUntoldThere);
    // The unit's interfaces elsewhere than the act left it, that cannot
    // tell who they are: the unit is not where it was.
    if (bPlaceKnown && !bAnyThere && bOneUnit && !bOtherBefore && !bSilent) return UnitFound::kElsewhere;
    return UnitFound::kUntold;
  }
  trail.SetUnitSilent(bSilent);
  // Its second, bound to its first by what the bus tells. Only where the
  // bus tells no place of the two, and the act knows none, is the other
  // interface listed the unit's as before places were known.
  const auto placeUntold = [&](const Told& t) { return t.node.place.empty() || pFirst->node.place.empty(); };
  Told* pSecond = nullptr;
  for (Told& t : told) {
    if (&t == pFirst) continue;
    const bool bBound = IsBoundToFirst(known, pFirst->node.place, t.node.place, bOwnHub);
    const bool bAsBefore = placeUntold(t) && !bPlaceKnown && nodes.size() <= kOfUnit && !bOtherBefore && !t.bAsked;
    if ((bBound || bAsBefore) && open(t)) {
      pSecond = &t;
      break;
    }
  }
  // Every other interface listed is another unit's, where the bus tells
  // its place; where it tells none, it may be the unit's second.
  const auto notTaken = [&](const Told& t) { return &t != pFirst && &t != pSecond; };
  if (std::any_of(told.begin(), told.end(), notTaken)) {
    trail.NoteOtherUnit();
    const bool bMaybeSecond =
        std::any_of(told.begin(), told.end(), [&](const Told& t) { return notTaken(t) && placeUntold(t); });
    if (!bPlaceKnown && !pSecond && bMaybeSecond) return UnitFound::kUntold;
  }
  first = std::move(pFirst->handle);
  if (pSecond) second = std::move(pSecond->handle);
  // Its places: its first's, and its second's where it was taken, else
  // where the bus tells it stands; with no place known before, none is
  // kept of a unit found without its second.
  if (!bPlaceKnown && !pSecond) return UnitFound::kFound;
  std::vector<std::string> kept = {pFirst->node.place};
  if (pSecond) {
    if (pSecond->node.place != pFirst->node.place) kept.push_back(pSecond->node.place);
  } else if (Contains(places, pFirst->node.place)) {
    kept = places;
  } else {
    for (std::string& place : MovedSecondPlaces(known, pFirst->node.place)) kept.push_back(std::move(place));
  }
  if (bTold) trail.KeepToldPlaces(kept);
  trail.KeepPlaces(std::move(kept));
  return UnitFound::kFound;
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
  // Whether the unit is silent, or untold beside another, is what this look
  // meets (a side interface's look asks nothing, and meets none).
  trail.SetUnitSilent(false);
  trail.SetUnitUntoldBesideOther(false);
  if (search.nProductId != 0 && search.nProductId != unit.nModel) {
    return FindSideInterface(unit, search.nProductId, first, search.trail, trail);
  }
  const std::vector<HidNode> nodes = CandidateNodes(unit.nModel);
  if (nodes.empty()) return UnitFound::kAway;
  if (UnitInterfaceCount(unit.nModel) > 1) return FindUnitOfTwo(unit, nodes, first, second, search, trail);
  const bool bOtherBefore = trail.OtherUnitSeen();
  const bool bAlone = nodes.size() == 1;
  if (!bAlone) trail.NoteOtherUnit();
  // Where the act last knew the unit (anywhere, before it was found).
  const std::vector<std::string> places = trail.Places();
  const auto atItsPlace = [&](const HidNode& n) { return places.empty() || Contains(places, n.place); };
  const bool bAtItsPlace = std::all_of(nodes.begin(), nodes.end(), atItsPlace);
  const bool bAsk = unit.TellsAddress() && (search.bConfirmAlone || !bAlone || !bAtItsPlace || bOtherBefore);
  std::vector<Told> told =
      OpenEach(nodes, unit.nModel, bAsk ? nodes.size() : 0, search.trail, trail, search.bAskSilentAgain);

  const auto mine = std::find_if(told.begin(), told.end(), [&](const Told& t) { return unit.IsAddressOfUnit(t.address); });
  const bool bOthers = std::any_of(told.begin(), told.end(), [&](const Told& t) {
    return !t.address.empty() && !unit.IsAddressOfUnit(t.address);
  });
  if (bOthers) trail.NoteOtherUnit();
  if (mine != told.end()) return TakeAsTheUnit(*mine, first, trail, true);
  // Only other units told their addresses.
  const bool bUntoldLeft = std::any_of(told.begin(), told.end(), [](const Told& t) { return t.address.empty(); });
  if (bOthers && !bUntoldLeft) return UnitFound::kOtherUnit;
  // Nothing tells it by its address: its place may.
  const bool bSilent =
      std::any_of(told.begin(), told.end(), [&](const Told& t) { return t.bSilent && atItsPlace(t.node); });
  if (bAlone && bAtItsPlace && !trail.OtherUnitSeen()) {
    trail.SetUnitSilent(bSilent);
    return TakeAsTheUnit(told.front(), first, trail, false);
  }
  // The interface where the act left the unit does not answer, or answers
  // without an address beside another unit that told its own.
  trail.SetUnitSilent(bSilent && !places.empty());
  const bool bUntoldThere = unit.TellsAddress() ? bOthers && AnsweredUntoldThere(told, atItsPlace)
                                                : std::any_of(nodes.begin(), nodes.end(), atItsPlace);
  trail.SetUnitUntoldBesideOther(!places.empty() && !bAlone && bUntoldThere);
  // The one interface of the model is elsewhere than the unit was, and
  // cannot tell who it is (nothing is known of another unit).
  if (bAlone && !bAtItsPlace && !bOthers && !bOtherBefore) return UnitFound::kElsewhere;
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

bool UnitTrail::UnitUntoldBesideOther() const {
  std::lock_guard lock(m_mutex);
  return m_bUnitUntoldBesideOther;
}

void UnitTrail::SetUnitUntoldBesideOther(bool bUntold) {
  std::lock_guard lock(m_mutex);
  m_bUnitUntoldBesideOther = bUntold;
}
