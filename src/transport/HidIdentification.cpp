#include "transport/HidIdentification.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "device/ProfileHelpers.h"
#include "device/SubPages.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/TextBytes.h"

namespace {

constexpr int kManagerMajor = 1;  // application version that fills the profile
constexpr int kManagerMinor = 4;

constexpr int kSecondUnitAttempts = 20;
constexpr int kSecondUnitStartMs = 2000;        // after the first unit was told to start it
constexpr int kSecondUnitVersionRetryMs = 500;  // between two looks for it, version step
constexpr int kSecondUnitAddressRetryMs = 1000; // ... address step

// Fallback values of a failed read.
constexpr int kFallbackConfigWord0 = 0x1C21;  // configuration-word models
constexpr int kFallbackConfigWord1 = 0x0583;
constexpr int kFallbackControlWord0 = 3;      // control-report model
constexpr int kFallbackControlWord1 = 0x2200;
constexpr int kFallbackFeatureConfigWord1 = 0x20;  // feature-word models

constexpr int kSpeedDialCount = 3;
constexpr size_t kControlTextBytes = CHidControlReport::kMaxPayload;  // 58

uint16_t Low16(int value) { return uint16_t(value & 0xFFFF); }

// "123456[ABCDEF]": the last three address bytes in brackets.
std::string AddressBracketText(const uint8_t* b) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X[%02X%02X%02X]", b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

std::string AddressHexText(const uint8_t* b) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

class CHidPath {
 public:
  CHidPath(IRecognitionHost& host, HidIdentificationBuffers& buffers, ProfileWorkValues& work)
      : m_host(host),
        m_b(buffers),
        m_work(work),
        m_nModel(host.Value(SharedValue::DeviceTarget)),
        m_family(GetHidModelFamily(m_nModel)) {}

  HidIdentificationNotes Run(const CDeviceProfile* pSaved) {
    CDeviceProfile& p = m_host.Profile();
    p.m_nManagerMajor = kManagerMajor;
    p.m_nManagerMinor = kManagerMinor;
    p.m_nModel = m_nModel;
    m_host.SetValue(SharedValue::HidVariant1, 3);
    m_host.SetValue(SharedValue::HidVariant2, 5);
    m_host.SetValue(SharedValue::SpeakerType, 0);
    m_host.SetValue(SharedValue::HidVariant3, 0);

    // The identity comes first, all of it read before anything is written:
    // a read of it that gets no answer at all ends the identification there.
    if (!ReadName() || !ReadVersions() || !ReadAddress()) {
      GiveUp();
      return m_notes;
    }
    if (pSaved != nullptr) {
      if (m_host.WritesBackOnlyToUnitTold() && !IsUnitSought()) {
        ++m_notes.nWriteBackFailures;
      } else {
        WriteBack(*pSaved);
      }
    }
    ReadSettings();
    Complete();
    return m_notes;
  }

 private:
  CDeviceProfile& Profile() { return m_host.Profile(); }
  CDeviceProfile& Work() { return m_work.values; }

  HidResult Exchange(const HidHandle& device) { return ExchangeHidReport(device, m_b.request, m_b.reply); }
  HidResult Exchange() { return Exchange(m_host.HidDevice()); }
  HidResult ControlExchange() {
    return ExchangeHidControlReport(m_host.HidDevice(), m_b.controlRequest, m_b.controlReply);
  }

  // The outcome of one read of the identity: true when its reply can be
  // used. A reply with a failure status or a malformed one leaves the
  // read's fallback; a read that got no reply at all marks the device as
  // silent (bSilent), and the identity steps stop at it.
  bool IdentityRead(const HidResult& result) {
    if (!result.Answered()) m_notes.bSilent = true;
    return result.Ok();
  }

  // A parameter request in a cleared buffer.
  bool GetParam(uint8_t param) {
    m_b.request.Clear();
    m_b.request.SetCommand(HIDCMD_GET_PARAM);
    m_b.request[2] = param;
    if (!Exchange()) return false;
    SwapReplyWords(m_b.reply);
    return true;
  }
  bool ControlGet(uint8_t param) {
    m_b.controlRequest.Clear();
    m_b.controlRequest.SetCommand(HIDCMD_GET_PARAM, param);
    return ControlExchange().Ok();
  }

  // The second unit of model 0x3320, looked for kSecondUnitAttempts times.
  HidHandle OpenSecondUnit(int nRetryMs) {
    for (int attempt = 0; attempt < kSecondUnitAttempts; ++attempt) {
      HidHandle unit = OpenHidDevice(kSecondUnitProductId);
      if (unit) return unit;
      m_host.Pause(nRetryMs);
    }
    return {};
  }

  // --- device name ---

  // False when the device did not answer.
  bool ReadName() {
    std::string name;
    if (m_family == HidModelFamily::Control) {
      m_b.controlRequest.SetCommand(HIDCMD_GET_PARAM, HIDCTL_PARAM_NAME);
      if (IdentityRead(ControlExchange()) && m_b.controlReply[CHidControlReport::kPayloadAt] != 0) {
        name = DecodeUtf8Bytes(m_b.controlReply.Data() + CHidControlReport::kPayloadAt, kControlTextBytes);
      }
    } else {
      m_b.request.SetCommand(HIDCMD_GET_PARAM);
      m_b.request[2] = m_family == HidModelFamily::FeatureWord ? HIDPARAM_NAME : HIDPARAM_NAME2;
      if (IdentityRead(Exchange()) && m_b.reply[4] >= 1) {
        SwapReplyWords(m_b.reply);
        // One byte of UTF-8 text in the low byte of each word; word 0 is not
        // part of the name.
        uint8_t bytes[256] = {};
        const int count = m_b.reply.WordCount();
        for (int k = 1; k < count; ++k) bytes[k - 1] = uint8_t(m_b.reply.Word(k) & 0xFF);
        name = DecodeUtf8Bytes(bytes, sizeof bytes);
      }
    }
    if (m_notes.bSilent) return false;
    if (name.empty()) name = HidFallbackName(m_nModel);
    Profile().m_strDeviceName = name;
    return true;
  }

  // --- firmware versions ---

  // The eight-byte answer of the first unit (reply bytes 3..10), or firmware
  // 1.0 with zeros, not reported, when ok is false.
  void StoreVersionAnswer(bool ok) {
    int v[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    if (ok) {
      for (int i = 0; i < 8; ++i) v[i] = m_b.reply[3 + size_t(i)];
    }
    StoreVersion(v);
    Profile().m_bVersionUnread = Profile().m_bVersion01Unread = ok ? 0 : 1;
  }

  void StoreVersion(const int (&v)[8]) {
    CDeviceProfile& p = Profile();
    p.m_nVersionMajor = p.m_nVersion01Major = v[0];
    p.m_nVersionMinor = p.m_nVersion01Minor = v[1];
    p.m_nSecondaryVersionType = p.m_nVersion01SecondaryType = v[2];
    p.m_nSecondaryVersion = p.m_nVersion01Secondary = v[3];
    p.m_nVersionExtra = p.m_nVersion01Extra = v[4];
    p.m_nLanguagePack = v[5];
    p.m_nVersionExtra2 = v[6];
    p.m_nVersionExtra3 = v[7];
  }

  // A read of the second unit of model 0x3320: a unit that never showed up
  // gives its fallbacks, one that is there and does not answer is silence.
  bool SecondUnitRead(const HidHandle& unit) {
    const HidResult result = Exchange(unit);
    return unit ? IdentityRead(result) : false;
  }

  // False when the device did not answer.
  bool ReadVersions() {
    CHidRequest& rq = m_b.request;
    switch (m_nModel) {
      case 0x3340:
      case 0x3341:
        rq.Clear();
        rq.SetCommand(HIDCMD_GET_VERSION);
        StoreVersionAnswer(IdentityRead(Exchange()));
        break;
      case 0x3320: {
        rq.SetCommand(HIDCMD_GET_VERSION);
        StoreVersionAnswer(IdentityRead(Exchange()));
        if (m_notes.bSilent) return false;
        rq.SetCommand(HIDCMD_ENABLE_SECOND_UNIT);
        // What it answers does not matter: the second unit shows up on its
        // own, or not at all. A device that does not answer at all has
        // stopped answering, and a reply of its that came late would be
        // taken for the address's.
        IdentityRead(Exchange());
        if (m_notes.bSilent) return false;
        m_host.Pause(kSecondUnitStartMs);
        HidHandle unit = OpenSecondUnit(kSecondUnitVersionRetryMs);
        rq.SetCommand(HIDCMD_GET_VERSION);
        const bool ok = SecondUnitRead(unit);
        CDeviceProfile& p = Profile();
        p.m_nVersion02Major = ok ? m_b.reply[3] : 1;
        p.m_nVersion02Minor = ok ? m_b.reply[4] : 0;
        p.m_nVersion02SecondaryType = ok ? m_b.reply[5] : 0;
        p.m_nVersion02Secondary = ok ? m_b.reply[6] : 0;
        p.m_nVersion02Extra = ok ? m_b.reply[7] : 0;
        p.m_bVersion02Unread = ok ? 0 : 1;
        break;
      }
      case 0x6811: {
        CHidControlReport& crq = m_b.controlRequest;
        const CHidControlReport& reply = m_b.controlReply;
        int v[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        crq.Clear();
        crq.SetCommand(HIDCMD_GET_VERSION, HIDCTL_VERSION_FIRMWARE);
        const bool bFirmwareRead = IdentityRead(ControlExchange());
        if (bFirmwareRead) {
          for (int i = 0; i < 5; ++i) v[i] = reply[4 + size_t(i)];
        }
        if (m_notes.bSilent) return false;
        crq.Clear();
        crq.SetCommand(HIDCMD_GET_VERSION, HIDCTL_VERSION_INFO);
        if (IdentityRead(ControlExchange())) {
          v[5] = reply[8];  // language set
          v[6] = reply[4];
          v[7] = reply[5];
        }
        StoreVersion(v);
        Profile().m_bVersionUnread = Profile().m_bVersion01Unread = bFirmwareRead ? 0 : 1;
        break;
      }
      default:  // 0x3310, 0x3330
        rq.SetCommand(HIDCMD_GET_VERSION);
        StoreVersionAnswer(IdentityRead(Exchange()));
        break;
    }
    return !m_notes.bSilent;
  }

  // --- write-back of saved settings ---

  // The address the unit told is the unit's sought.
  bool IsUnitSought() {
    const UnitIdentity told = UnitIdentity::Of(m_nModel, Profile().m_strBdAddress);
    return told.TellsAddress() && m_host.SoughtUnit().IsAddressOfUnit(told.Address());
  }

  void Checked(const HidResult& result) {
    if (!result) ++m_notes.nWriteBackFailures;
  }

  // Starts a set-parameter request: report id, command and parameter in a
  // request cleared from byte 2.
  void BeginSet(uint8_t param) {
    m_b.request.ClearFrom(2);
    m_b.request.SetCommand(HIDCMD_SET_PARAM);
    m_b.request[2] = param;
  }
  void BeginControlSet(uint8_t param) {
    m_b.controlRequest.ClearFrom(3);
    m_b.controlRequest.SetCommand(HIDCMD_SET_PARAM, param);
  }

  void WriteBack(const CDeviceProfile& saved) {
    // Settings of another model mean something else on this device.
    if (saved.m_nModel != m_nModel) {
      m_notes.bSavedForOtherModel = true;
      return;
    }
    CHidRequest& rq = m_b.request;
    switch (m_family) {
      case HidModelFamily::ConfigWord:
        BeginSet(HIDPARAM_CONFIG);
        rq[3] = 4;
        for (int k = 0; k < 4; ++k) rq.SetWord(k, Low16(saved.m_nBasicSetting[size_t(k)]));
        SwapRequestWords(rq);
        Checked(Exchange());
        break;
      case HidModelFamily::FeatureWord:
        BeginSet(HIDPARAM_FEATURES);
        rq[3] = 2;
        rq.SetWord(0, saved.PackFeatureWord());
        rq.SetWord(1, Low16(saved.m_nBasicSetting[1]));
        SwapRequestWords(rq);
        Checked(Exchange());
        for (int i = 0; i < kSpeedDialCount; ++i) {
          BeginSet(uint8_t(HIDPARAM_SPEED_DIAL + i));
          uint16_t words[kTextWordCount] = {};
          const int chars = TextToWords(words, saved.m_strSpeedDial[size_t(i)]) / 2;
          for (int k = 0; k < kTextWordCount; ++k) rq.SetWord(k, words[k]);
          rq[3] = uint8_t(chars > 0 ? chars : 1);  // an empty number goes as one zero word
          SwapRequestWords(rq);
          Checked(Exchange());
        }
        break;
      case HidModelFamily::Control: {
        CHidControlReport& crq = m_b.controlRequest;
        BeginControlSet(HIDCTL_PARAM_CONFIG);
        for (int k = 0; k < 3; ++k) crq.SetPayloadWord(k, Low16(saved.m_nBasicSetting[size_t(k)]));
        Checked(ControlExchange());
        for (int i = 0; i < kSpeedDialCount; ++i) {
          BeginControlSet(uint8_t(HIDCTL_PARAM_SPEED_DIAL + i));
          Encode8Bit(saved.m_strSpeedDial[size_t(i)], crq.Data() + CHidControlReport::kPayloadAt,
                       kControlTextBytes);
          Checked(ControlExchange());
        }
        break;
      }
      case HidModelFamily::None:
        break;
    }
  }

  // --- Bluetooth address ---

  // False when the device did not answer.
  bool ReadAddress() {
    CDeviceProfile& p = Profile();
    std::string text;
    if (m_family == HidModelFamily::Control) {
      m_b.controlRequest.Clear();
      m_b.controlRequest.SetCommand(HIDCMD_GET_ADDRESS);
      if (IdentityRead(ControlExchange())) {
        const uint8_t* b = m_b.controlReply.Data() + CHidControlReport::kPayloadAt;
        p.m_strBdAddressHex = AddressHexText(b);
        text = AddressBracketText(b);
      }
    } else {
      m_b.request.Clear();
      m_b.request.SetCommand(HIDCMD_GET_ADDRESS);
      if (IdentityRead(Exchange())) {
        p.m_strBdAddressHex = AddressHexText(m_b.reply.Data() + 3);
        text = AddressBracketText(m_b.reply.Data() + 3);
      }
    }
    if (m_notes.bSilent) return false;
    p.m_strBdAddress = text;

    if (m_nModel == 0x3320) {
      HidHandle unit = OpenSecondUnit(kSecondUnitAddressRetryMs);
      const std::string second = SecondUnitRead(unit) ? AddressBracketText(m_b.reply.Data() + 3) : std::string();
      if (m_notes.bSilent) return false;
      p.m_strBdAddress += " _ " + second;
    }
    return true;
  }

  // --- settings read-back ---

  void SetFeatureWorkValues(uint16_t word) {
    CDeviceProfile& w = Work();
    auto bit = [word](int n) { return (word >> n) & 1; };
    w.m_nHandsfreeVox = bit(0);
    w.m_nIntercomVox = bit(1);
    w.m_nEdrOff = bit(2);
    w.m_nVoicePrompt = bit(3);
    w.m_nBitpoolRate = bit(5);
    w.m_nSidetone = bit(8);
    w.m_nIntercomNoiseShield = bit(9);
    w.m_nAudioBoost = bit(10);
    w.m_nHdIntercom = bit(11);
    w.m_nFmStationGuide = bit(12);
    w.m_nHdVoice = bit(13);
    w.m_nAudioSourcePriority = bit(14);
    w.m_nBackdropAudio = bit(15);
  }

  void ReadConfiguration() {
    CDeviceProfile& p = Profile();
    switch (m_family) {
      case HidModelFamily::FeatureWord:
        if (GetParam(HIDPARAM_FEATURES)) {
          SetFeatureWorkValues(m_b.reply.Word(0));
          p.m_nBasicSetting[1] = m_b.reply.Word(1);
        } else {
          // Handsfree VOX, bit pool, audio boost, HD intercom, station guide
          // and HD voice on; everything else off.
          SetFeatureWorkValues(0x3C21);
          p.m_nBasicSetting[1] = kFallbackFeatureConfigWord1;
          m_notes.nUnreadSettings |= kUnreadConfiguration;
        }
        break;
      case HidModelFamily::ConfigWord:
        if (GetParam(HIDPARAM_CONFIG)) {
          // The count is the device's word; the profile takes at most what
          // the reply carries and what it has room for.
          const int count = std::min(m_b.reply.WordCount(), int(p.m_nBasicSetting.size()));
          for (int k = 0; k < count; ++k) p.m_nBasicSetting[size_t(k)] = m_b.reply.Word(k);
        } else {
          p.m_nBasicSetting[0] = kFallbackConfigWord0;
          p.m_nBasicSetting[1] = kFallbackConfigWord1;
          m_notes.nUnreadSettings |= kUnreadConfiguration;
        }
        break;
      case HidModelFamily::Control:
        if (ControlGet(HIDCTL_PARAM_CONFIG)) {
          for (int k = 0; k < 3; ++k) p.m_nBasicSetting[size_t(k)] = m_b.controlReply.PayloadWord(k);
        } else {
          p.m_nBasicSetting[0] = kFallbackControlWord0;
          p.m_nBasicSetting[1] = kFallbackControlWord1;
          m_notes.nUnreadSettings |= kUnreadConfiguration;
        }
        break;
      case HidModelFamily::None:
        break;
    }
  }

  void ReadFmBlock() {
    CDeviceProfile& w = Work();
    if (m_family == HidModelFamily::Control) return;  // no radio: the block stays 0
    if (GetParam(HIDPARAM_FM)) {
      const CHidReply& r = m_b.reply;
      w.m_nFmMagicCode = r.Word(0);
      w.m_nFmCurrentFrequency = r.Word(1);
      w.m_nFmCurrentPreset = r.Word(2);
      for (int k = 0; k < 10; ++k) w.m_nFmPreset[size_t(k)] = r.Word(3 + k);
      w.m_nFmRds = r.Word(13);
      w.m_nFmRegion = r.Word(14);
    } else {
      w.m_nFmMagicCode = kFmMagicCode;
      w.m_nFmCurrentFrequency = 0;
      w.m_nFmCurrentPreset = 0;
      w.m_nFmPreset.fill(0);
      w.m_nFmRds = 0;
      w.m_nFmRegion = 0;
      m_notes.nUnreadSettings |= kUnreadFmRadio;
    }
  }

  // Speed-dial number k (1..3) as the device keeps it; false when the read
  // failed.
  bool ReadSpeedDial(int k, std::string& number) {
    number.clear();
    if (m_family == HidModelFamily::Control) {
      if (!ControlGet(uint8_t(HIDCTL_PARAM_SPEED_DIAL + k - 1))) return false;
      number = Decode8BitBytes(m_b.controlReply.Data() + CHidControlReport::kPayloadAt, kControlTextBytes);
      return true;
    }
    const uint8_t first = m_family == HidModelFamily::FeatureWord ? HIDPARAM_SPEED_DIAL : HIDPARAM_SPEED_DIAL2;
    if (!GetParam(uint8_t(first + k - 1))) return false;
    uint16_t words[kTextWordCount];
    for (int i = 0; i < kTextWordCount; ++i) words[i] = m_b.reply.Word(i);
    WordsToText(number, words);
    return true;
  }

  void ReadSettings() {
    ReadConfiguration();
    m_work.CopyFeaturesTo(Profile());
    ReadFmBlock();
    m_work.CopyFmTo(Profile());
    for (int k = 1; k <= kSpeedDialCount; ++k) {
      std::string& number = Work().m_strSpeedDial[size_t(k - 1)];
      if (!ReadSpeedDial(k, number)) m_notes.nUnreadSettings |= kUnreadSpeedDial1 << (k - 1);
      m_work.CopySpeedDialTo(Profile(), k - 1);
    }
    Profile().m_nUnreadSettings = m_notes.nUnreadSettings;
  }

  // --- completion ---

  // A read of the identity got no answer: the device is not taken as
  // recognised, and nothing made up for it stays in the profile.
  void GiveUp() {
    m_notes.bSilent = true;
    m_host.CloseHidHandles();
    m_host.Profile() = CDeviceProfile();
    m_host.SetValue(SharedValue::DeviceTarget, 0);
    m_host.SetValue(SharedValue::Busy, 0);
    m_host.UpdateUI();
    m_host.ShowConnectInstructions();
  }

  void Complete() {
    const CDeviceProfile& p = Profile();
    m_host.SetValue(SharedValue::Recognized, 1);
    m_host.SetValue(SharedValue::UsbStatus, m_nModel);  // normal firmware: bit 15 clear
    SubPageState pages = m_host.SubPages();
    GetSubPages(p.m_nModel, p.m_nVersionMajor, p.m_nVersionMinor, &pages.nCount, pages.anKinds, &pages.nCurrent,
                m_host.Value(SharedValue::HidVariant1));
    m_host.SetSubPages(pages);
    m_host.SetValue(SharedValue::Busy, 0);
    m_host.UpdateUI();
    m_host.ShowConnectInstructions();
  }

  IRecognitionHost& m_host;
  HidIdentificationBuffers& m_b;
  ProfileWorkValues& m_work;
  const int m_nModel;
  const HidModelFamily m_family;
  HidIdentificationNotes m_notes;
};

}  // namespace

HidModelFamily GetHidModelFamily(int nModel) {
  switch (nModel) {
    case 0x3340:
    case 0x3341:
      return HidModelFamily::FeatureWord;
    case 0x3310:
    case 0x3320:
    case 0x3330:
      return HidModelFamily::ConfigWord;
    case 0x6811:
      return HidModelFamily::Control;
    default:
      return HidModelFamily::None;
  }
}

const char* HidFallbackName(int nModel) {
  switch (nModel) {
    case 0x3340: return "O-LINK Vey";
    case 0x3341: return "O-LINK Vey HD";
    case 0x3310: return "O-LINK Quil";
    case 0x3320: return "O-LINK Tarn";
    case 0x3330: return "O-LINK Gen";
    case 0x6811: return "O-LINK Lomb";
    default: return "";
  }
}

HidIdentificationNotes RunHidIdentification(IRecognitionHost& host, HidIdentificationBuffers& buffers,
                                            ProfileWorkValues& work, const CDeviceProfile* pSaved) {
  return CHidPath(host, buffers, work).Run(pSaved);
}
