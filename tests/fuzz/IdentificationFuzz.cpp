// The identification of a device - over HID for the six HID models, through
// its Bluetooth chip for the others - against a simulated device whose every
// answer may be right, refused, malformed, late (in time or past the
// host's wait), behind replies of other parameters, missing, or lost on the
// link (a failed transfer, a link that fails for good, a device that
// leaves). The identification tries to write
// saved settings back (as after a restore). Whatever the device answers:
//
// - a device shown as recognised got an answer to every read of its
//   identity, and shows its own model, and its own name, address and
//   version wherever it answered their reads as asked;
// - a version shown as read was given (or, by a chip, said to be kept in no
//   key);
// - a device not recognised got no write;
// - a group of settings shown without the unread mark came from answers:
//   every read of it got its own answer before the host moved on.
//
// The input: a byte for the model, a byte of options, the device's name
// (a length byte, then its characters), version and address (and those of
// the second unit of model 0x3320), then a byte per request the device
// receives for what becomes of it (with a value byte for some). When the
// input ends, every further request is answered as asked.
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceProfile.h"
#include "fuzz/FuzzInput.h"
#include "platform/Bccmd.h"
#include "platform/ChipDfuEngine.h"
#include "platform/Platform.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimUsbChip.h"
#include "transport/BlueCorePath.h"
#include "transport/FakeRecognitionHost.h"
#include "transport/HidChannel.h"
#include "transport/HidIdentification.h"
#include "transport/HidReports.h"
#include "transport/Identification.h"

namespace {

constexpr int kHidModels[] = {0x3310, 0x3320, 0x3330, 0x3340, 0x3341, 0x6811};
constexpr int kChipModels[] = {0x4D10, 0x4D15, 0x4D35, 0x5050, 0x5060, 0x5210};
constexpr size_t kModelCount = std::size(kHidModels) + std::size(kChipModels);

// The host waits this long for a reply of a HID device.
constexpr int kHidWaitMs = kHidReplyTimeoutMs;

// What became of one request.
enum class Fate {
  kRight,      // answered as asked (perhaps late, but in time)
  kRefused,    // answered with a failure status
  kNoValue,    // a chip's answer that its store holds no value under the key
  kMalformed,  // answered with something the host may take or not
  kNoAnswer,   // no answer reached the host: late past its wait, missing, or lost on the link
};

// The device's own identity, as the input gives it.
struct Identity {
  std::string name;
  std::array<uint8_t, 8> version{};
  std::array<uint8_t, 8> address{};
};

Identity ReadIdentity(fuzz::Input& in) {
  Identity id;
  const size_t length = 1 + in.Byte() % 20;
  for (size_t i = 0; i < length; ++i) id.name.push_back(char(0x20 + in.Byte() % 95));
  for (uint8_t& b : id.version) b = in.Byte();
  for (uint8_t& b : id.address) b = in.Byte();
  return id;
}

std::string HidAddressText(const std::array<uint8_t, 8>& b) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X[%02X%02X%02X]", b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

std::string ChipAddressText(const std::array<uint8_t, 8>& b) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X[%02X%02X%02X]", b[7], b[6], b[4], b[0], b[3], b[2]);
  return text;
}

// --- HID ---

// The fate of the next HID request from the input, and the device's fault
// for it.
std::optional<sim::SimFault> HidFault(fuzz::Input& in, sim::SimFamily family, const std::vector<uint8_t>& request,
                                      Fate& fate) {
  using sim::SimFaultKind;
  const uint8_t choice = in.Byte() % 16;
  fate = Fate::kRight;
  switch (choice) {
    case 6:
      return sim::SimFault{SimFaultKind::LateReply, in.Byte() * (kHidWaitMs / 256)};
    case 7:
      fate = Fate::kNoAnswer;
      return sim::SimFault{SimFaultKind::LateReply, kHidWaitMs + 1 + in.Byte() * 100};
    case 8:
      fate = Fate::kNoAnswer;
      return sim::SimFault{SimFaultKind::NoReply};
    case 9:
      fate = Fate::kRefused;
      return sim::SimFault{SimFaultKind::WrongStatus, 2 + in.Byte() % 254};  // 1 is busy
    case 10: {
      fate = Fate::kMalformed;
      const uint8_t value = in.Byte();
      constexpr SimFaultKind kinds[] = {SimFaultKind::ShortReply, SimFaultKind::CountOverflow,
                                        SimFaultKind::WrongEcho,  SimFaultKind::WrongReportId,
                                        SimFaultKind::ExtraBytes, SimFaultKind::ChunkCount};
      const SimFaultKind kind = kinds[value % std::size(kinds)];
      if (kind == SimFaultKind::ExtraBytes && family == sim::SimFamily::Control) {
        // Bytes past the reply's length, in the input report that ends it:
        // more would make a report of their own, which the host takes for
        // the start of its next reply.
        const int room = CHidControlReport::kMaxChunk - (HidControlReplyLength(request.at(2)) + 2);
        if (room > 0) return sim::SimFault{kind, 1 + value / 6 % room};
        return sim::SimFault{SimFaultKind::WrongEcho};
      }
      // A standard reply cut below its status, or with its first bytes only;
      // a control reply cut anywhere.
      const int n = kind == SimFaultKind::ShortReply && family != sim::SimFamily::Control ? 1 + value % 5 : value / 6;
      return sim::SimFault{kind, n};
    }
    case 11:
      fate = Fate::kNoAnswer;
      return sim::SimFault{SimFaultKind::ReadFails};
    case 12:
      fate = Fate::kNoAnswer;
      return sim::SimFault{SimFaultKind::WriteFails};
    case 13:
      fate = Fate::kNoAnswer;
      return sim::SimFault{SimFaultKind::LinkError};
    case 14:
      fate = Fate::kNoAnswer;
      return sim::SimFault{SimFaultKind::Gone};
    case 15: {
      // A parameter read whose reply comes behind replies of other
      // parameters (without end from 0xF0 on); any other request is
      // answered as asked.
      const uint8_t value = in.Byte();
      const bool parameterRead =
          family != sim::SimFamily::Control && request.size() > 1 && request[1] == HIDCMD_GET_PARAM;
      if (parameterRead && value >= 0xF0) fate = Fate::kNoAnswer;
      return sim::SimFault{SimFaultKind::OtherParameter, value >= 0xF0 ? -1 : value % 24};
    }
    default:
      return std::nullopt;
  }
}

// A simulated HID device whose every request takes its fate from the input.
struct HidUnit {
  std::shared_ptr<sim::SimHidDevice> device;
  std::map<int, Fate> fates;  // by exchange

  // Whether exchange n got its own reply, and as asked.
  bool Answered(const std::vector<sim::SimExchange>& exchanges, size_t n) const {
    return exchanges[n].answered;
  }
  bool Right(const std::vector<sim::SimExchange>& exchanges, size_t n) const {
    auto fate = fates.find(int(n));
    return exchanges[n].answered && fate != fates.end() && fate->second == Fate::kRight;
  }
  // Whether exchange n got its own reply, not a refusal (as asked, or
  // malformed in a way the host may take).
  bool Given(const std::vector<sim::SimExchange>& exchanges, size_t n) const {
    auto fate = fates.find(int(n));
    return exchanges[n].answered && fate != fates.end() &&
           (fate->second == Fate::kRight || fate->second == Fate::kMalformed);
  }
};

void AddHidUnit(HidUnit& unit, sim::SimBus& bus, uint16_t productId, const Identity& id, fuzz::Input& in) {
  unit.device = bus.AddHidDevice(productId);
  sim::SimDeviceState& s = unit.device->State();
  s.name = id.name;
  s.version = id.version;
  std::copy_n(id.address.begin(), 6, s.address.begin());
  s.config = {0x1C21, 0x0583, 0x0003, 0x0004, 0, 0, 0, 0, 0, 0};
  s.featureWord = 0x0401;
  s.fm = {0x56E9, 10110, 3, 8750, 8800, 0, 0, 0, 0, 0, 0, 0, 10800, 1, 4};
  s.speedDial = {"112", "", "5550100"};
  unit.device->SetRefusalsExpected(true);  // malformed answers are refused on purpose
  unit.device->SetFaultPlan([&in, &fates = unit.fates, family = unit.device->Family()](
                                int nExchange, const std::vector<uint8_t>& request) {
    Fate fate = Fate::kRight;
    std::optional<sim::SimFault> fault = HidFault(in, family, request, fate);
    fates[nExchange] = fate;
    return fault;
  });
}

// A request of the identity, of the settings, or a write.
enum class HidRequestKind { kOther, kStateQuery, kName, kVersion, kVersionInfo, kAddress, kSettings, kWrite };

struct HidRequest {
  HidRequestKind kind = HidRequestKind::kOther;
  int group = 0;  // kUnread* bit of a settings read
};

HidRequest ClassifyHid(HidModelFamily family, const std::vector<uint8_t>& rq) {
  const bool control = family == HidModelFamily::Control;
  const size_t at = control ? 2 : 1;
  if (rq.size() < at + 2) return {};
  const uint8_t command = rq[at];
  const uint8_t param = rq[at + 1];
  switch (command) {
    case HIDCMD_QUERY_STATE: return {HidRequestKind::kStateQuery};
    case HIDCMD_GET_VERSION:
      return {control && param == HIDCTL_VERSION_INFO ? HidRequestKind::kVersionInfo : HidRequestKind::kVersion};
    case HIDCMD_GET_ADDRESS: return {HidRequestKind::kAddress};
    case HIDCMD_SET_PARAM:
    case HIDCMD_COMMIT_PARAM: return {HidRequestKind::kWrite};
    case HIDCMD_GET_PARAM: break;
    default: return {};
  }
  if (control) {
    if (param == HIDCTL_PARAM_NAME) return {HidRequestKind::kName};
    if (param == HIDCTL_PARAM_CONFIG) return {HidRequestKind::kSettings, kUnreadConfiguration};
    if (param >= HIDCTL_PARAM_SPEED_DIAL && param < HIDCTL_PARAM_SPEED_DIAL + 3) {
      return {HidRequestKind::kSettings, kUnreadSpeedDial1 << (param - HIDCTL_PARAM_SPEED_DIAL)};
    }
    return {};
  }
  const bool featureWord = family == HidModelFamily::FeatureWord;
  const uint8_t name = featureWord ? HIDPARAM_NAME : HIDPARAM_NAME2;
  const uint8_t config = featureWord ? HIDPARAM_FEATURES : HIDPARAM_CONFIG;
  const uint8_t speedDial = featureWord ? HIDPARAM_SPEED_DIAL : HIDPARAM_SPEED_DIAL2;
  if (param == name) return {HidRequestKind::kName};
  if (param == config) return {HidRequestKind::kSettings, kUnreadConfiguration};
  if (param == HIDPARAM_FM) return {HidRequestKind::kSettings, kUnreadFmRadio};
  if (param >= speedDial && param < speedDial + 3) {
    return {HidRequestKind::kSettings, kUnreadSpeedDial1 << (param - speedDial)};
  }
  return {};
}

void CheckHid(int nModel, const HidUnit& first, const HidUnit* second, const Identity& id, const Identity& id2,
              bool bRecognized, const CDeviceProfile& p) {
  const HidModelFamily family = GetHidModelFamily(nModel);
  const std::vector<sim::SimExchange> exchanges = first.device->Exchanges();
  const std::vector<sim::SimExchange> exchanges2 =
      second != nullptr ? second->device->Exchanges() : std::vector<sim::SimExchange>{};

  if (!bRecognized) {
    for (const auto* log : {&exchanges, &exchanges2}) {
      for (const sim::SimExchange& e : *log) {
        fuzz::Require(ClassifyHid(family, e.request).kind != HidRequestKind::kWrite,
                      "a HID device not recognised got a write");
      }
    }
    return;
  }

  // Every read of the identity got an answer; one answered as asked shows
  // what the device holds.
  bool bVersionGiven = false;
  for (size_t n = 0; n < exchanges.size(); ++n) {
    const HidRequestKind kind = ClassifyHid(family, exchanges[n].request).kind;
    bVersionGiven = bVersionGiven || (kind == HidRequestKind::kVersion && first.Given(exchanges, n));
    const bool identity = kind == HidRequestKind::kStateQuery || kind == HidRequestKind::kName ||
                          kind == HidRequestKind::kVersion || kind == HidRequestKind::kVersionInfo ||
                          kind == HidRequestKind::kAddress;
    if (!identity) continue;
    fuzz::Require(first.Answered(exchanges, n), "a HID device recognised without an answer to a read of its identity");
    if (!first.Right(exchanges, n)) continue;
    switch (kind) {
      case HidRequestKind::kName:
        fuzz::Require(p.m_strDeviceName == id.name, "a HID device recognised with a name it did not give");
        break;
      case HidRequestKind::kVersion: {
        const int shown[] = {p.m_nVersionMajor, p.m_nVersionMinor, p.m_nSecondaryVersionType, p.m_nSecondaryVersion,
                             p.m_nVersionExtra, p.m_nLanguagePack, p.m_nVersionExtra2, p.m_nVersionExtra3};
        const size_t fields = family == HidModelFamily::Control ? 5 : 8;
        for (size_t i = 0; i < fields; ++i) {
          fuzz::Require(shown[i] == id.version[i], "a HID device recognised with a version it did not give");
        }
        break;
      }
      case HidRequestKind::kVersionInfo:
        fuzz::Require(p.m_nLanguagePack == id.version[5] && p.m_nVersionExtra2 == id.version[6] &&
                          p.m_nVersionExtra3 == id.version[7],
                      "a HID device recognised with version information it did not give");
        break;
      case HidRequestKind::kAddress:
        fuzz::Require(p.m_strBdAddress.starts_with(HidAddressText(id.address)) &&
                          p.m_strBdAddressHex == HidAddressText(id.address).erase(6, 1).erase(12, 1),
                      "a HID device recognised with an address it did not give");
        break;
      default:
        break;
    }
  }
  fuzz::Require(p.m_bVersionUnread != 0 || bVersionGiven, "a HID device shown with a version it did not give");
  for (size_t n = 0; n < exchanges2.size(); ++n) {
    const HidRequestKind kind = ClassifyHid(family, exchanges2[n].request).kind;
    if (kind != HidRequestKind::kVersion && kind != HidRequestKind::kAddress) continue;
    fuzz::Require(second->Answered(exchanges2, n),
                  "a HID device recognised without an answer to a read of its second unit's identity");
    if (!second->Right(exchanges2, n)) continue;
    if (kind == HidRequestKind::kVersion) {
      fuzz::Require(p.m_nVersion02Major == id2.version[0] && p.m_nVersion02Minor == id2.version[1] &&
                        p.m_nVersion02SecondaryType == id2.version[2] && p.m_nVersion02Secondary == id2.version[3] &&
                        p.m_nVersion02Extra == id2.version[4],
                    "a HID device recognised with a second unit's version it did not give");
    } else {
      fuzz::Require(p.m_strBdAddress.ends_with(" _ " + HidAddressText(id2.address)),
                    "a HID device recognised with a second unit's address it did not give");
    }
  }

  // A group of settings shown without the unread mark was answered.
  for (size_t n = 0; n < exchanges.size(); ++n) {
    const HidRequest rq = ClassifyHid(family, exchanges[n].request);
    if (rq.kind != HidRequestKind::kSettings || (p.m_nUnreadSettings & rq.group) != 0) continue;
    fuzz::Require(first.Answered(exchanges, n), "HID settings shown without the unread mark were not answered");
  }
}

// --- the chip ---

std::optional<sim::SimCommandFault> ChipFault(fuzz::Input& in, Fate& fate) {
  using sim::SimCommandFaultKind;
  // The engine waits this long for the answer of the chip.
  static const int kChipWaitMs = int(sim::FastChipTimings().bccmdAnswerMs);
  const uint8_t choice = in.Byte() % 16;
  fate = Fate::kRight;
  switch (choice) {
    case 6:
      return sim::SimCommandFault{SimCommandFaultKind::kLate, uint16_t(in.Byte() % (kChipWaitMs + 1))};
    case 7:
      fate = Fate::kNoAnswer;
      return sim::SimCommandFault{SimCommandFaultKind::kLate, uint16_t(kChipWaitMs + 1 + in.Byte())};
    case 8:
      fate = Fate::kNoAnswer;
      return sim::SimCommandFault{SimCommandFaultKind::kSilent};
    case 9: {
      constexpr uint16_t statuses[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
      const uint16_t status = statuses[in.Byte() % std::size(statuses)];
      fate = status == platform::bccmd::kNoValue ? Fate::kNoValue : Fate::kRefused;
      return sim::SimCommandFault{SimCommandFaultKind::kStatus, status};
    }
    case 10: {
      const uint8_t value = in.Byte();
      switch (value % 4) {
        case 0: {
          fate = Fate::kMalformed;
          constexpr uint16_t keys[] = {0x0001, 0x0108, 0x02A3, 0x02A4, 0x0293, 0x028E, 0x029F, 0x2280};
          return sim::SimCommandFault{SimCommandFaultKind::kNamesKey, keys[(value / 4) % std::size(keys)]};
        }
        case 1:
          fate = Fate::kMalformed;
          return sim::SimCommandFault{SimCommandFaultKind::kLength, uint16_t(value / 4)};
        case 2:
          // Framed, but not an answer the host can read: none reached it.
          fate = Fate::kNoAnswer;
          return sim::SimCommandFault{SimCommandFaultKind::kGarbled};
        default:
          // Late answers of earlier commands, then its own.
          return sim::SimCommandFault{SimCommandFaultKind::kStale, uint16_t(1 + value / 4 % 3)};
      }
    }
    case 11:
      fate = Fate::kNoAnswer;
      return sim::SimCommandFault{SimCommandFaultKind::kStall};
    case 12:
      fate = Fate::kNoAnswer;
      return sim::SimCommandFault{SimCommandFaultKind::kIoError};
    case 13:
      fate = Fate::kNoAnswer;
      return sim::SimCommandFault{SimCommandFaultKind::kEventsFail};
    case 14:
      fate = Fate::kNoAnswer;
      return sim::SimCommandFault{SimCommandFaultKind::kGone};
    default:
      return std::nullopt;
  }
}

constexpr uint16_t kKeyAddress = 0x0001;
constexpr uint16_t kKeyName = 0x0108;
constexpr uint16_t kKeyModel = 0x02A3;
constexpr uint16_t kKeyVersion = 0x02A4;
constexpr uint16_t kKeyVersionAlt = 0x0293;

bool IsIdentityKey(uint16_t key) {
  return key == kKeyAddress || key == kKeyName || key == kKeyModel || key == kKeyVersion || key == kKeyVersionAlt;
}

// The group of settings (kUnread* bit) a key's value is shown in; 0 for
// none.
int SettingsGroupOf(uint16_t key) {
  switch (key) {
    case 0x028E:  // feature word
    case 0x0298:  // intercom VOX
    case 0x0299:  // hands-free VOX
    case 0x00EF:  // feature mask
    case 0x02AC:  // radio transmit gain
    case 0x02AA:  // audio channel time-out
      return kUnreadConfiguration;
    case 0x029F: return kUnreadFmRadio;
    case 0x2280:
    case 0x2281:
    case 0x2282: return kUnreadSpeedDial1 << (key - 0x2280);
    default: return 0;
  }
}

void CheckChip(const sim::SimUsbChip& chip, const std::map<int, Fate>& fates, int nModel, const Identity& id,
               bool bRecognized, const CDeviceProfile& p) {
  const std::vector<sim::SimCommandExchange> exchanges = chip.Exchanges();
  const auto fateOf = [&fates](size_t n) {
    auto it = fates.find(int(n));
    return it == fates.end() ? Fate::kNoAnswer : it->second;  // a command that did not reach the chip
  };
  const auto answered = [&](size_t n) { return exchanges[n].answered && fateOf(n) != Fate::kNoAnswer; };

  if (!bRecognized) {
    for (const sim::SimCommandExchange& e : exchanges) {
      fuzz::Require(e.type == 0, "a chip not recognised got a write");
    }
    return;
  }

  fuzz::Require(p.m_nModel == nModel, "a chip recognised as another model");
  // The identity comes first: its reads up to the first write or read of
  // another key.
  std::map<uint16_t, bool> right;  // identity key -> every command of its read answered as asked
  // A version shown as read was given: its read answered, not refused, or
  // answered with no value under the key (firmware that keeps none: the
  // model's version).
  bool bVersionGiven = false;
  size_t n = 0;
  for (; n < exchanges.size() && exchanges[n].type == 0 && IsIdentityKey(exchanges[n].key); ++n) {
    fuzz::Require(answered(n), "a chip recognised without an answer to a read of its identity");
    auto [it, added] = right.emplace(exchanges[n].key, true);
    it->second = it->second && fateOf(n) == Fate::kRight;
    bVersionGiven = bVersionGiven || (exchanges[n].key == kKeyVersion && fateOf(n) != Fate::kRefused);
  }
  if (right[kKeyName]) fuzz::Require(p.m_strDeviceName == id.name, "a chip recognised with a name it did not give");
  if (right[kKeyAddress]) {
    fuzz::Require(p.m_strBdAddress == ChipAddressText(id.address), "a chip recognised with an address it did not give");
  }
  fuzz::Require(p.m_bVersionUnread != 0 || bVersionGiven, "a chip shown with a version it did not give");
  if (right[kKeyVersion]) {
    const int v = id.version[0];
    fuzz::Require(p.m_nVersionMajor == v / 10 && p.m_nVersionMinor == v % 10 &&
                      p.m_nSecondaryVersionType == id.version[3] && p.m_nSecondaryVersion == id.version[2],
                  "a chip recognised with a version it did not give");
  }

  // A group of settings shown without the unread mark was answered.
  for (; n < exchanges.size(); ++n) {
    const int group = SettingsGroupOf(exchanges[n].key);
    if (exchanges[n].type != 0 || group == 0 || (p.m_nUnreadSettings & group) != 0) continue;
    fuzz::Require(answered(n), "chip settings shown without the unread mark were not answered");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const size_t nPick = in.Byte() % kModelCount;
  const bool bHid = nPick < std::size(kHidModels);
  const int nModel = bHid ? kHidModels[nPick] : kChipModels[nPick - std::size(kHidModels)];
  const uint8_t options = in.Byte();
  const bool bSecondUnit = (options & 1) == 0;
  Identity id = ReadIdentity(in);
  const Identity id2 = ReadIdentity(in);
  if (!bHid) id.version[0] = uint8_t(1 + id.version[0] % 99);  // major * 10 + minor, never unset

  sim::SimBus hidBus;
  sim::SimUsbChipBus chips;
  sim::SimChipClock clock;
  chips.SetClock(&clock);
  platform::ChipDfuEngine engine(chips, sim::FastChipTimings(), clock.Reader());
  engine.SetWritesEnabled(true);
  platform::Layers layers = hidBus.Layers();
  layers.dfu = &engine;
  if (!bHid) layers.usb = &chips;
  platform::ScopedLayers scoped(layers);

  HidUnit first, second;
  std::shared_ptr<sim::SimUsbChip> chip;
  std::map<int, Fate> chipFates;
  if (bHid) {
    AddHidUnit(first, hidBus, uint16_t(nModel), id, in);
    if (nModel == 0x3320 && bSecondUnit) AddHidUnit(second, hidBus, kSecondUnitProductId, id2, in);
  } else {
    chip = chips.AddChip(uint16_t(nModel));
    sim::SimBlueCoreDevice& device = chip->Device();
    device.SetName(id.name);
    device.SetVersion(id.version[0], id.version[1], id.version[2], id.version[3]);
    device.SetAddress(id.address);
    device.SetKey(0x028E, {0x0059, 0});
    device.SetKey(0x0298, {1});
    device.SetKey(0x0299, {0});
    device.SetKey(0x00EF, {0xFEFF, 0xFE8F, 0xFF98, 0x8359});
    device.SetKey(0x02AC, {15});
    device.SetKey(0x02AA, {5000});
    device.SetKey(0x029F, {0x56E9, 10110, 3, 8750});
    device.SetKeyBytes(0x2280, {'1', 0, '1', 0, '2', 0});
    device.SetKeyBytes(0x2282, {'9', 0});
    device.SetRefusalsExpected(true);  // malformed answers are refused on purpose
    chip->SetCommandFaults([&in, &chipFates](int nExchange, const sim::SimCommandExchange&) {
      Fate fate = Fate::kRight;
      std::optional<sim::SimCommandFault> fault = ChipFault(in, fate);
      chipFates[nExchange] = fate;
      return fault;
    });
  }

  // As after a restore: the saved settings of this model go back to it.
  CDeviceProfile saved;
  saved.m_nModel = nModel;
  saved.m_nVersionMajor = bHid ? id.version[0] : id.version[0] / 10;
  saved.m_nVersionMinor = bHid ? id.version[1] : id.version[0] % 10;
  saved.m_nHandsfreeVox = 1;
  saved.m_nBasicSetting = {0x1234, 0x0583, 3, 4, 0, 0, 0, 0, 0, 0};
  saved.m_strSpeedDial = {"911", "", "0123"};
  saved.m_nFmMagicCode = 0x56E9;

  testsupport::FakeRecognitionHost host;
  host.Set(SharedValue::DeviceTarget, nModel);
  const std::unique_ptr<IBlueCorePath> blueCore = MakeBlueCorePath();
  const int nResult = IdentifyDevice(host, *blueCore, &saved, true);

  const bool bRecognized = host.Get(SharedValue::Recognized) != 0;
  fuzz::Require(bRecognized == (nResult == RR_RECOGNIZED), "the result and the recognised flag disagree");
  if (bRecognized) {
    fuzz::Require(host.profile.m_nModel == nModel && host.Get(SharedValue::DeviceTarget) == nModel &&
                      host.Get(SharedValue::UsbStatus) == nModel,
                  "a device recognised as another model");
  }
  if (bHid) {
    CheckHid(nModel, first, second.device ? &second : nullptr, id, id2, bRecognized, host.profile);
  } else {
    CheckChip(*chip, chipFates, nModel, id, bRecognized, host.profile);
  }
  return 0;
}
