// Identification of simulated devices end to end: the HID path of each
// family, second units, saved settings written back, faults and how every
// result is presented.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "device/SubPages.h"
#include "platform/ChipDfuEngine.h"
#include "support/RecordingDesktop.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimUsbChip.h"
#include "text/Format.h"
#include "text/Texts.h"
#include "transport/DeviceRules.h"
#include "transport/HidChannel.h"
#include "transport/FakeRecognitionHost.h"
#include "transport/HidIdentification.h"
#include "transport/HidReports.h"
#include "transport/Identification.h"
#include "transport/RecognitionTexts.h"
#include "transport/UnitIdentity.h"

namespace {

using sim::SimFault;
using sim::SimFaultKind;
using testsupport::FakeRecognitionHost;

constexpr const char* kRecognizedStatus = "Device recognized successfully. Ready for FIRMWARE UPDATE.";
constexpr const char* kRecognizedStatusDe = "Gerät erfolgreich erkannt. Bereit für FIRMWARE-UPDATE.";

class Identification : public ::testing::Test {
 protected:
  int Identify(const CDeviceProfile* pSaved = nullptr, bool bInteractive = true) {
    return IdentifyDevice(m_host, m_blueCore, pSaved, bInteractive);
  }

  platform::Layers MakeLayers() {
    platform::Layers layers = m_bus.Layers();
    layers.desktop = &m_desktop;
    return layers;
  }

  // The requests a device received with this command (and parameter).
  static std::vector<std::vector<uint8_t>> RequestsOf(const sim::SimHidDevice& device, uint8_t command,
                                                      int param = -1, bool control = false) {
    std::vector<std::vector<uint8_t>> found;
    const size_t at = control ? 2 : 1;
    for (const auto& rq : device.Requests()) {
      if (rq.size() > at + 1 && rq[at] == command && (param < 0 || rq[at + 1] == param)) found.push_back(rq);
    }
    return found;
  }

  sim::SimBus m_bus;
  testsupport::RecordingDesktop m_desktop;
  platform::ScopedLayers m_layers{MakeLayers()};
  FakeRecognitionHost m_host;
  testsupport::ScriptedBlueCorePath m_blueCore;
};

// --- the three HID families ---

TEST_F(Identification, FeatureWordModel) {
  auto headset = m_bus.AddHidDevice(0x3340);
  sim::SimDeviceState& s = headset->State();
  s.version = {2, 5, 1, 3, 7, 9, 11, 13};
  s.address = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};
  s.name = "Rider";
  s.featureWord = 0x0401;  // handsfree VOX and audio boost
  s.config[1] = 0x1234;
  s.fm = {0x56E9, 10110, 3, 8750, 8800, 0, 0, 0, 0, 0, 0, 0, 10800, 1, 4};
  s.speedDial = {"0123456789", "", "+4930"};

  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  const CDeviceProfile& p = m_host.profile;
  EXPECT_EQ(p.m_nModel, 0x3340);
  EXPECT_EQ(p.m_nManagerMajor, 1);
  EXPECT_EQ(p.m_nManagerMinor, 4);
  EXPECT_EQ(p.m_strDeviceName, "Rider");
  EXPECT_EQ((std::array{p.m_nVersionMajor, p.m_nVersionMinor, p.m_nSecondaryVersionType, p.m_nSecondaryVersion,
                        p.m_nVersionExtra, p.m_nLanguagePack, p.m_nVersionExtra2, p.m_nVersionExtra3}),
            (std::array{2, 5, 1, 3, 7, 9, 11, 13}));
  EXPECT_EQ((std::array{p.m_nVersion01Major, p.m_nVersion01Minor, p.m_nVersion01SecondaryType,
                        p.m_nVersion01Secondary, p.m_nVersion01Extra}),
            (std::array{2, 5, 1, 3, 7}));
  EXPECT_EQ(p.m_nVersion02Major, 0);
  EXPECT_EQ(p.m_strBdAddress, "123456[ABCDEF]");
  EXPECT_EQ(p.m_strBdAddressHex, "123456ABCDEF");

  EXPECT_EQ(p.m_nHandsfreeVox, 1);
  EXPECT_EQ(p.m_nAudioBoost, 1);
  for (int member : {p.m_nIntercomVox, p.m_nEdrOff, p.m_nVoicePrompt, p.m_nBitpoolRate, p.m_nSidetone,
                     p.m_nIntercomNoiseShield, p.m_nHdIntercom, p.m_nFmStationGuide, p.m_nHdVoice,
                     p.m_nAudioSourcePriority, p.m_nBackdropAudio, p.m_nPlc, p.m_nAutoGainControl, p.m_nSpare1}) {
    EXPECT_EQ(member, 0);
  }
  EXPECT_EQ(p.m_nBasicSetting[0], 0);
  EXPECT_EQ(p.m_nBasicSetting[1], 0x1234);
  EXPECT_EQ(p.m_nFmMagicCode, 0x56E9);
  EXPECT_EQ(p.m_nFmCurrentFrequency, 10110);
  EXPECT_EQ(p.m_nFmCurrentPreset, 3);
  EXPECT_EQ(p.m_nFmPreset[0], 8750);
  EXPECT_EQ(p.m_nFmPreset[9], 10800);
  EXPECT_EQ(p.m_nFmRds, 1);
  EXPECT_EQ(p.m_nFmRegion, 4);
  EXPECT_EQ(p.m_strSpeedDial, (std::array<std::string, 3>{"0123456789", "", "+4930"}));
  EXPECT_EQ(p.m_nUnreadSettings, 0);

  // The window: recognised, variants, sub-pages, busy only while it ran.
  EXPECT_EQ(m_host.Get(SharedValue::Recognized), 1);
  EXPECT_EQ(m_host.Get(SharedValue::UsbStatus), 0x3340);
  EXPECT_EQ(m_host.Get(SharedValue::DeviceTarget), 0x3340);
  EXPECT_EQ(m_host.Get(SharedValue::HidVariant1), 3);
  EXPECT_EQ(m_host.Get(SharedValue::HidVariant2), 5);
  SubPageState expected;
  GetSubPages(0x3340, 2, 5, &expected.nCount, expected.anKinds, &expected.nCurrent, 3);
  EXPECT_EQ(m_host.subPages.nCount, expected.nCount);
  EXPECT_EQ(m_host.busyChanges, (std::vector<int>{1, 0}));
  ASSERT_TRUE(m_host.hid);
  EXPECT_EQ(headset->OpenHandles(), 1);  // stays open for the pages that follow
  EXPECT_EQ(m_blueCore.calls, 0);

  EXPECT_EQ(m_host.pages, (std::vector<int>{3}));
  EXPECT_EQ(m_host.status[0], kRecognizedStatus);
  EXPECT_EQ(m_host.shown, kRecognizedStatus);
  EXPECT_FALSE(m_host.shownError);
  EXPECT_TRUE(m_host.boxes.empty());
}

TEST_F(Identification, ConfigurationWordModel) {
  auto headset = m_bus.AddHidDevice(0x3310);
  sim::SimDeviceState& s = headset->State();
  s.config = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0, 0, 0, 0};
  s.configWordCount = 4;
  s.fm[0] = 0x56E9;
  s.fm[14] = 2;
  s.speedDial = {"112", "", "5550100"};
  s.name = "Quil One";

  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  const CDeviceProfile& p = m_host.profile;
  EXPECT_EQ(p.m_strDeviceName, "Quil One");
  EXPECT_EQ((std::array{p.m_nBasicSetting[0], p.m_nBasicSetting[1], p.m_nBasicSetting[2], p.m_nBasicSetting[3],
                        p.m_nBasicSetting[4]}),
            (std::array{0x1111, 0x2222, 0x3333, 0x4444, 0}));
  EXPECT_EQ(p.m_nHandsfreeVox, 0);
  EXPECT_EQ(p.m_nFmRegion, 2);
  EXPECT_EQ(p.m_strSpeedDial, (std::array<std::string, 3>{"112", "", "5550100"}));
  // The speed-dial numbers are asked under the family's own parameters.
  EXPECT_EQ(RequestsOf(*headset, HIDCMD_GET_PARAM, HIDPARAM_SPEED_DIAL2 + 2).size(), 1u);
  EXPECT_TRUE(RequestsOf(*headset, HIDCMD_GET_PARAM, HIDPARAM_SPEED_DIAL).empty());
  EXPECT_EQ(m_host.pausedMs, 0);
}

TEST_F(Identification, ControlReportModel) {
  auto headset = m_bus.AddHidDevice(0x6811);
  sim::SimDeviceState& s = headset->State();
  s.version = {3, 1, 2, 4, 6, 5, 8, 9};  // language set 5, extra bytes 8 and 9
  s.address = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5};
  s.name = "Lomb Rider";
  s.config = {0x0102, 0x0304, 0x0506, 0x0708, 0, 0, 0, 0, 0, 0};
  s.fm[0] = 0x1234;  // never asked: the model has no radio
  s.speedDial = {"0049301234", "", "911"};

  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  const CDeviceProfile& p = m_host.profile;
  EXPECT_EQ(p.m_strDeviceName, "Lomb Rider");
  EXPECT_EQ((std::array{p.m_nVersionMajor, p.m_nVersionMinor, p.m_nSecondaryVersionType, p.m_nSecondaryVersion,
                        p.m_nVersionExtra, p.m_nLanguagePack, p.m_nVersionExtra2, p.m_nVersionExtra3}),
            (std::array{3, 1, 2, 4, 6, 5, 8, 9}));
  EXPECT_EQ(p.m_strBdAddress, "A0B1C2[D3E4F5]");
  EXPECT_EQ(p.m_strBdAddressHex, "A0B1C2D3E4F5");
  EXPECT_EQ((std::array{p.m_nBasicSetting[0], p.m_nBasicSetting[1], p.m_nBasicSetting[2], p.m_nBasicSetting[3]}),
            (std::array{0x0102, 0x0304, 0x0506, 0}));
  EXPECT_EQ(p.m_nFmMagicCode, 0);  // the whole block stays 0, magic code included
  EXPECT_EQ(p.m_strSpeedDial, (std::array<std::string, 3>{"0049301234", "", "911"}));
  EXPECT_EQ(p.m_nUnreadSettings, 0);
  EXPECT_TRUE(RequestsOf(*headset, HIDCMD_GET_PARAM, HIDPARAM_FM, true).empty());
}

// --- the two units of model 0x3320 ---

TEST_F(Identification, SecondUnitIsAskedForVersionAndAddress) {
  auto first = m_bus.AddHidDevice(0x3320);
  first->State().address = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};
  auto second = m_bus.AddHidDevice(0x3120);
  second->State().version = {4, 2, 1, 7, 3, 0, 0, 0};
  second->State().address = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  second->Unplug();
  // The second unit shows up once the first has been told to start it.
  first->SetHandler(HIDCMD_ENABLE_SECOND_UNIT, [second](sim::SimHidDevice& device, const std::vector<uint8_t>& rq) {
    second->Plug();
    return device.DefaultAnswer(rq);
  });

  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  const CDeviceProfile& p = m_host.profile;
  EXPECT_EQ(p.m_nVersionMajor, 1);  // the first unit's version stays the main one
  EXPECT_EQ(p.m_nVersionMinor, 2);
  EXPECT_EQ((std::array{p.m_nVersion02Major, p.m_nVersion02Minor, p.m_nVersion02SecondaryType,
                        p.m_nVersion02Secondary, p.m_nVersion02Extra}),
            (std::array{4, 2, 1, 7, 3}));
  EXPECT_EQ(p.m_bVersion01Unread, 0);
  EXPECT_EQ(p.m_bVersion02Unread, 0);
  EXPECT_EQ(p.m_strBdAddress, "123456[ABCDEF] _ 001122[334455]");
  EXPECT_EQ(p.m_strBdAddressHex, "123456ABCDEF");
  EXPECT_EQ(m_host.pausedMs, 2000);
  EXPECT_EQ(second->OpenHandles(), 0);  // never kept
  EXPECT_EQ(second->OpensTotal(), 2);
  EXPECT_FALSE(m_host.hid2);
}

TEST_F(Identification, MissingSecondUnitGivesItsFallbacks) {
  auto first = m_bus.AddHidDevice(0x3320);
  first->State().address = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};

  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  const CDeviceProfile& p = m_host.profile;
  EXPECT_EQ((std::array{p.m_nVersion02Major, p.m_nVersion02Minor, p.m_nVersion02SecondaryType,
                        p.m_nVersion02Secondary, p.m_nVersion02Extra}),
            (std::array{1, 0, 0, 0, 0}));
  EXPECT_EQ(p.m_bVersion02Unread, 1) << "the fallback is marked as not read";
  EXPECT_EQ(p.m_bVersion01Unread, 0);
  EXPECT_EQ(p.m_strBdAddress, "123456[ABCDEF] _ ");
  // 2 s, then 20 looks 500 ms apart; 20 more looks 1 s apart for the address.
  EXPECT_EQ(m_host.pausedMs, 2000 + 20 * 500 + 20 * 1000);
  EXPECT_EQ(m_host.Get(SharedValue::Recognized), 1);
}

TEST_F(Identification, FirstAddressFailsSecondAnswers) {
  auto first = m_bus.AddHidDevice(0x3320);
  first->InjectFaultOn(HIDCMD_GET_ADDRESS, -1, SimFault{SimFaultKind::WrongStatus, 2});
  auto second = m_bus.AddHidDevice(0x3120);
  second->State().address = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

  Identify();
  EXPECT_EQ(m_host.profile.m_strBdAddress, " _ 001122[334455]");
  EXPECT_EQ(m_host.profile.m_strBdAddressHex, "");
}

// --- device name ---

TEST_F(Identification, DeviceNames) {
  struct Case {
    const char* what;
    int model;
    std::function<void(sim::SimHidDevice&)> setup;
    const char* expected;
  };
  const Case cases[] = {
      {"own name", 0x3310, [](sim::SimHidDevice& d) { d.State().name = "ABCD"; }, "ABCD"},
      {"query fails", 0x3310,
       [](sim::SimHidDevice& d) { d.InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_NAME2, {SimFaultKind::WrongStatus, 2}); },
       "O-LINK Quil"},
      {"count 1: no characters", 0x3310,
       [](sim::SimHidDevice& d) {
         d.SetHandler(HIDCMD_GET_PARAM, [](sim::SimHidDevice& dev, const std::vector<uint8_t>& rq) {
           if (rq[2] != HIDPARAM_NAME2) return dev.DefaultAnswer(rq);
           sim::SimAnswer a;
           a.body = {HIDPARAM_NAME2, 1, 0x00, 0x41};
           return a;
         });
       },
       "O-LINK Quil"},
      {"multi-byte UTF-8", 0x3340, [](sim::SimHidDevice& d) { d.State().name = "Über ✓"; }, "Über ✓"},
      {"bad UTF-8 is replaced", 0x3340, [](sim::SimHidDevice& d) { d.State().name = "A\xFF" "B"; },
       "A\xEF\xBF\xBD" "B"},
      {"count beyond the reply", 0x3330,
       [](sim::SimHidDevice& d) {
         d.State().name = "Gen";
         d.InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_NAME2, {SimFaultKind::CountOverflow, 255});
       },
       "Gen"},
      {"control model: own name", 0x6811, [](sim::SimHidDevice& d) { d.State().name = "Lomb Ü"; }, "Lomb Ü"},
      {"control model: empty payload", 0x6811, [](sim::SimHidDevice& d) { d.State().name = ""; }, "O-LINK Lomb"},
      {"empty name", 0x3341, [](sim::SimHidDevice& d) { d.State().name = ""; }, "O-LINK Vey HD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(uint16_t(c.model));
    c.setup(*device);
    FakeRecognitionHost host;
    testsupport::ScriptedBlueCorePath blueCore;
    ASSERT_EQ(IdentifyDevice(host, blueCore, nullptr, true), RR_RECOGNIZED);
    EXPECT_EQ(host.profile.m_strDeviceName, c.expected);
  }
}

// --- failed reads ---

TEST_F(Identification, FailedSettingsReadsKeepFallbacksAndSaySo) {
  struct Case {
    const char* what;
    int model;
    uint8_t param;
    int unread;
    std::function<void(const CDeviceProfile&)> check;
    const char* note;
    const char* noteDe;
  };
  const Case cases[] = {
      {"feature word", 0x3341, HIDPARAM_FEATURES, kUnreadConfiguration,
       [](const CDeviceProfile& p) {
         for (int on : {p.m_nHandsfreeVox, p.m_nBitpoolRate, p.m_nAudioBoost, p.m_nHdIntercom, p.m_nFmStationGuide,
                        p.m_nHdVoice})
           EXPECT_EQ(on, 1);
         for (int off : {p.m_nIntercomVox, p.m_nEdrOff, p.m_nVoicePrompt, p.m_nSidetone, p.m_nIntercomNoiseShield,
                         p.m_nAudioSourcePriority, p.m_nBackdropAudio})
           EXPECT_EQ(off, 0);
         EXPECT_EQ(p.m_nBasicSetting[1], 0x20);
         EXPECT_EQ(p.m_nBasicSetting[0], 0);
       },
       "Could not read from the device: device settings. Default values are shown instead.",
       "Vom Gerät konnte nicht gelesen werden: Geräteeinstellungen. Stattdessen werden Standardwerte angezeigt."},
      {"configuration words", 0x3330, HIDPARAM_CONFIG, kUnreadConfiguration,
       [](const CDeviceProfile& p) {
         EXPECT_EQ(p.m_nBasicSetting[0], 0x1C21);
         EXPECT_EQ(p.m_nBasicSetting[1], 0x0583);
         EXPECT_EQ(p.m_nBasicSetting[2], 0);
       },
       "Could not read from the device: device settings. Default values are shown instead.",
       "Vom Gerät konnte nicht gelesen werden: Geräteeinstellungen. Stattdessen werden Standardwerte angezeigt."},
      {"control configuration", 0x6811, HIDCTL_PARAM_CONFIG, kUnreadConfiguration,
       [](const CDeviceProfile& p) {
         EXPECT_EQ(p.m_nBasicSetting[0], 3);
         EXPECT_EQ(p.m_nBasicSetting[1], 0x2200);
       },
       "Could not read from the device: device settings. Default values are shown instead.",
       "Vom Gerät konnte nicht gelesen werden: Geräteeinstellungen. Stattdessen werden Standardwerte angezeigt."},
      {"FM block", 0x3310, HIDPARAM_FM, kUnreadFmRadio,
       [](const CDeviceProfile& p) {
         EXPECT_EQ(p.m_nFmMagicCode, 0x56E9);
         EXPECT_EQ(p.m_nFmCurrentFrequency, 0);
         EXPECT_EQ(p.m_nFmPreset[0], 0);
         EXPECT_EQ(p.m_nFmRegion, 0);
       },
       "Could not read from the device: FM radio. Default values are shown instead.",
       "Vom Gerät konnte nicht gelesen werden: UKW-Radio. Stattdessen werden Standardwerte angezeigt."},
      {"second speed-dial number", 0x3340, HIDPARAM_SPEED_DIAL + 1, kUnreadSpeedDial1 << 1,
       [](const CDeviceProfile& p) {
         EXPECT_EQ(p.m_strSpeedDial, (std::array<std::string, 3>{"111", "", "333"}));
       },
       "Could not read from the device: speed-dial numbers. Default values are shown instead.",
       "Vom Gerät konnte nicht gelesen werden: Kurzwahlnummern. Stattdessen werden Standardwerte angezeigt."},
  };
  // Refused, or left without any answer: the defaults are shown either way,
  // and said to be.
  for (const Case& c : cases) for (const SimFault fault : {SimFault{SimFaultKind::WrongStatus, 2},
                                                            SimFault{SimFaultKind::NoReply}}) {
    SCOPED_TRACE(std::string(c.what) + (fault.kind == SimFaultKind::NoReply ? ", no reply" : ", refused"));
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(uint16_t(c.model));
    device->State().config = {0x0A0A, 0x0B0B, 0x0C0C, 0x0D0D, 0, 0, 0, 0, 0, 0};
    device->State().fm[1] = 9000;
    device->State().speedDial = {"111", "222", "333"};
    device->InjectFaultOn(HIDCMD_GET_PARAM, c.param, fault);
    FakeRecognitionHost host;
    testsupport::ScriptedBlueCorePath blueCore;

    ASSERT_EQ(IdentifyDevice(host, blueCore, nullptr, true), RR_RECOGNIZED);
    c.check(host.profile);
    EXPECT_EQ(host.profile.m_nUnreadSettings, c.unread);
    EXPECT_EQ(host.Get(SharedValue::Recognized), 1);
    EXPECT_EQ(host.Get(SharedValue::UsbStatus), c.model);
    EXPECT_EQ(host.status[LANG_ENGLISH], std::string(kRecognizedStatus) + "\n" + c.note);
    EXPECT_EQ(host.status[LANG_GERMAN], std::string(kRecognizedStatusDe) + "\n" + c.noteDe);
    EXPECT_TRUE(host.shownError);
    EXPECT_EQ(host.pages, (std::vector<int>{3}));
  }
}

// Settings a model shows on no page of its own are not said to be unread:
// the 0x3340 keeps an FM block but has no FM radio page. What it shows on
// its pages is still named. (The profile keeps what was read.)
TEST_F(Identification, AnUnreadBlockOfAPageTheModelLacksIsNotNamed) {
  struct Case {
    const char* what;
    std::vector<uint8_t> params;
    int unread;
    std::string status;
  };
  const Case cases[] = {
      {"the FM block", {HIDPARAM_FM}, 0, kRecognizedStatus},
      {"the FM block and a speed-dial number", {HIDPARAM_FM, HIDPARAM_SPEED_DIAL + 2}, kUnreadSpeedDial1 << 2,
       std::string(kRecognizedStatus) +
           "\nCould not read from the device: speed-dial numbers. Default values are shown instead."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(0x3340);
    for (uint8_t param : c.params) device->InjectFaultOn(HIDCMD_GET_PARAM, param, {SimFaultKind::NoReply});
    FakeRecognitionHost host;
    testsupport::ScriptedBlueCorePath blueCore;

    ASSERT_EQ(IdentifyDevice(host, blueCore, nullptr, true), RR_RECOGNIZED);
    EXPECT_EQ(host.profile.m_nUnreadSettings, c.unread | kUnreadFmRadio);
    EXPECT_EQ(host.status[LANG_ENGLISH], c.status);
    EXPECT_EQ(host.shownError, c.unread != 0);
  }
}

// A device that answers a read of its identity with a failure status, or
// with a malformed reply, is there and refuses: it is recognised with the
// read's fallback, and the saved settings are written to it. A version it
// did not give is marked as not read, and the status line says so.
TEST_F(Identification, RefusedOrMalformedIdentityRepliesKeepTheirFallbacks) {
  struct Case {
    const char* what;
    int model;
    uint8_t command;
    int param;
    SimFault fault;
    std::function<void(const CDeviceProfile&)> check;
  };
  const auto version10 = [](const CDeviceProfile& p) {
    EXPECT_EQ((std::array{p.m_nVersionMajor, p.m_nVersionMinor, p.m_nSecondaryVersionType, p.m_nSecondaryVersion,
                          p.m_nVersionExtra, p.m_nLanguagePack, p.m_nVersionExtra2, p.m_nVersionExtra3}),
              (std::array{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.m_nVersion01Major, 1);
    EXPECT_EQ(p.m_strBdAddress, "001A7D[2C9BD2]");
  };
  // The control model's firmware version without its version information,
  // which came in a reply of its own.
  const auto control10 = [](const CDeviceProfile& p) {
    EXPECT_EQ((std::array{p.m_nVersionMajor, p.m_nVersionMinor, p.m_nSecondaryVersionType, p.m_nSecondaryVersion,
                          p.m_nVersionExtra, p.m_nLanguagePack, p.m_nVersionExtra2, p.m_nVersionExtra3}),
              (std::array{1, 0, 0, 0, 0, 9, 9, 9}));
    EXPECT_EQ(p.m_strBdAddress, "001A7D[2C9BD2]");
  };
  const auto noAddress = [](const CDeviceProfile& p) {
    EXPECT_EQ(p.m_strBdAddress, "");
    EXPECT_EQ(p.m_nVersionMajor, 9);
  };
  const Case cases[] = {
      {"version refused", 0x3340, HIDCMD_GET_VERSION, -1, {SimFaultKind::WrongStatus, 3}, version10},
      {"version without status", 0x3310, HIDCMD_GET_VERSION, -1, {SimFaultKind::ShortReply, 2}, version10},
      {"control version refused", 0x6811, HIDCMD_GET_VERSION, HIDCTL_VERSION_FIRMWARE,
       {SimFaultKind::WrongStatus, 3}, control10},
      {"control version with a wrong echo", 0x6811, HIDCMD_GET_VERSION, HIDCTL_VERSION_FIRMWARE,
       {SimFaultKind::WrongEcho}, control10},
      {"control version info cut short", 0x6811, HIDCMD_GET_VERSION, HIDCTL_VERSION_INFO,
       {SimFaultKind::ShortReply, 4},
       [](const CDeviceProfile& p) {
         EXPECT_EQ((std::array{p.m_nVersionMajor, p.m_nLanguagePack, p.m_nVersionExtra2}), (std::array{9, 0, 0}));
       }},
      {"address refused", 0x3330, HIDCMD_GET_ADDRESS, -1, {SimFaultKind::WrongStatus, 3}, noAddress},
      {"control address from another report", 0x6811, HIDCMD_GET_ADDRESS, -1, {SimFaultKind::WrongReportId, 3},
       noAddress},
      {"name refused", 0x3341, HIDCMD_GET_PARAM, HIDPARAM_NAME, {SimFaultKind::WrongStatus, 3},
       [](const CDeviceProfile& p) { EXPECT_EQ(p.m_strDeviceName, "O-LINK Vey HD"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto headset = bus.AddHidDevice(uint16_t(c.model));
    headset->State().version = {9, 9, 9, 9, 9, 9, 9, 9};
    headset->InjectFaultOn(c.command, c.param, c.fault);
    CDeviceProfile saved;
    saved.m_nModel = c.model;
    FakeRecognitionHost host;
    testsupport::ScriptedBlueCorePath blueCore;

    ASSERT_EQ(IdentifyDevice(host, blueCore, &saved, true), RR_RECOGNIZED);
    c.check(host.profile);
    EXPECT_EQ(host.Get(SharedValue::Recognized), 1);
    EXPECT_FALSE(RequestsOf(*headset, HIDCMD_SET_PARAM, -1, c.model == 0x6811).empty()) << "written back";
    const bool bVersionUnread = c.command == HIDCMD_GET_VERSION && c.param != HIDCTL_VERSION_INFO;
    EXPECT_EQ(host.profile.m_bVersionUnread, bVersionUnread ? 1 : 0);
    EXPECT_EQ(host.profile.m_bVersion01Unread, bVersionUnread ? 1 : 0) << "record 01 is the same answer";
    // No other read of the identity adds a note.
    EXPECT_EQ(host.status[LANG_ENGLISH], bVersionUnread ? std::string(kRecognizedStatus) + "\n" +
                                                              GetStrVersionNotRead(LANG_ENGLISH)
                                                        : std::string(kRecognizedStatus));
    EXPECT_EQ(host.shownError, bVersionUnread);
  }
}

// A read of the identity that gets no reply at all - none in time, a
// transfer that fails on the link, a second unit that is there and silent,
// or the second unit's switch-on between them -
// ends the identification at that read: the device is not recognised,
// nothing is written to it, nothing made up for it is kept, and the status
// says it does not answer.
TEST_F(Identification, AnIdentityReadWithoutAnswerEndsTheIdentification) {
  struct Case {
    const char* what;
    int model;
    std::function<void(sim::SimHidDevice& device, sim::SimHidDevice& second)> fault;
    size_t requests;  // the requests the device received, the unanswered one last
  };
  const auto on = [](uint8_t command, int param, SimFaultKind kind) {
    return [=](sim::SimHidDevice& d, sim::SimHidDevice&) { d.InjectFaultOn(command, param, {kind}); };
  };
  const Case cases[] = {
      {"name", 0x3310, on(HIDCMD_GET_PARAM, HIDPARAM_NAME2, SimFaultKind::NoReply), 1},
      {"version", 0x3330, on(HIDCMD_GET_VERSION, -1, SimFaultKind::NoReply), 2},
      {"version, read fails", 0x3310, on(HIDCMD_GET_VERSION, -1, SimFaultKind::ReadFails), 2},
      {"address", 0x3310, on(HIDCMD_GET_ADDRESS, -1, SimFaultKind::NoReply), 3},
      {"feature-word version", 0x3341, on(HIDCMD_GET_VERSION, -1, SimFaultKind::NoReply), 2},
      // State query, name and version go through; the address does not
      // reach the device.
      {"feature-word address, link fails", 0x3340,
       [](sim::SimHidDevice& d, sim::SimHidDevice&) { d.LinkErrorAfter(3); }, 2},
      {"control name", 0x6811, on(HIDCMD_GET_PARAM, HIDCTL_PARAM_NAME, SimFaultKind::NoReply), 1},
      {"control version information", 0x6811, on(HIDCMD_GET_VERSION, HIDCTL_VERSION_INFO, SimFaultKind::NoReply),
       3},
      {"control address, link fails", 0x6811, [](sim::SimHidDevice& d, sim::SimHidDevice&) { d.LinkErrorAfter(3); },
       3},
      {"first unit version", 0x3320, on(HIDCMD_GET_VERSION, -1, SimFaultKind::NoReply), 2},
      // Not a read, but a device silent at it has stopped answering, and its
      // reply come late would be taken for the address's.
      {"the second unit's switch-on", 0x3320, on(HIDCMD_ENABLE_SECOND_UNIT, -1, SimFaultKind::NoReply), 2},
      {"second unit version", 0x3320,
       [](sim::SimHidDevice&, sim::SimHidDevice& second) {
         second.InjectFaultOn(HIDCMD_GET_VERSION, -1, {SimFaultKind::NoReply});
       },
       3},
      {"second unit address", 0x3320,
       [](sim::SimHidDevice&, sim::SimHidDevice& second) {
         second.InjectFaultOn(HIDCMD_GET_ADDRESS, -1, {SimFaultKind::NoReply});
       },
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto headset = bus.AddHidDevice(uint16_t(c.model));
    auto second = bus.AddHidDevice(kSecondUnitProductId);
    c.fault(*headset, *second);
    CDeviceProfile saved;
    saved.m_nModel = c.model;
    FakeRecognitionHost host;
    testsupport::ScriptedBlueCorePath blueCore;

    EXPECT_EQ(IdentifyDevice(host, blueCore, &saved, true), RR_NOT_FOUND);
    EXPECT_EQ(host.status[LANG_ENGLISH], "Failed to recognize device. " + GetStrDeviceSilent(LANG_ENGLISH));
    EXPECT_TRUE(host.shownError);
    EXPECT_EQ(host.Get(SharedValue::Recognized), 0);
    EXPECT_EQ(host.Get(SharedValue::DeviceTarget), 0);
    EXPECT_EQ(host.profile.m_nModel, 0) << "nothing made up for a device not recognised";
    EXPECT_EQ(host.profile.m_strDeviceName, "");
    EXPECT_FALSE(host.hid);
    EXPECT_EQ(blueCore.calls, 0);
    const size_t sent = headset->Requests().size() + second->Requests().size() -
                        RequestsOf(*headset, HIDCMD_ENABLE_SECOND_UNIT).size() -
                        (IsStateQueryGroupB(c.model) ? 1 : 0);  // the state query
    EXPECT_EQ(sent, c.requests) << "the identity asked up to its unanswered read";
    for (const sim::SimHidDevice* device : {headset.get(), second.get()}) {
      EXPECT_TRUE(RequestsOf(*device, HIDCMD_SET_PARAM, -1, c.model == 0x6811).empty()) << "nothing written";
    }
  }
}

// A control-report device whose input reports cannot be fetched (each fetch
// hangs until the system gives the transfer up) does not answer: the first
// read of its identity ends once its deadline has passed, within one
// exchange's bound.
TEST_F(Identification, AControlDeviceWhoseFetchesHangIsFoundSilentAtItsFirstRead) {
  auto headset = m_bus.AddHidDevice(0x6811);
  headset->SetFetchStall(5000, true);
  EXPECT_EQ(Identify(), RR_NOT_FOUND);
  EXPECT_EQ(m_host.status[LANG_ENGLISH], "Failed to recognize device. " + GetStrDeviceSilent(LANG_ENGLISH));
  EXPECT_EQ(headset->Requests().size(), 1u) << "the name read, and no other";
  EXPECT_EQ(headset->ElapsedMs(), 2 * (kHidControlPollMs + 5000));
}

// Replies that echo other parameters are no answer to a parameter read,
// however many come: a device answering every read that way is not
// recognised and gets no write, each read ending within one reply wait; one
// whose own replies come behind more than eight of them is recognised with
// its own name and settings.
TEST_F(Identification, RepliesOfOtherParametersAreNoAnswer) {
  struct Case {
    const char* what;
    int model;
    std::function<void(sim::SimHidDevice&)> setUp;
    bool recognized;
  };
  const auto everyParameterRead = [](SimFault fault) {
    return [fault](sim::SimHidDevice& d) {
      d.SetFaultPlan([fault](int, const std::vector<uint8_t>& rq) -> std::optional<SimFault> {
        if (rq.size() > 1 && rq[1] == HIDCMD_GET_PARAM) return fault;
        return std::nullopt;
      });
    };
  };
  // Each read answered 6 s late with the reply of the parameter before it.
  const auto lateOtherParameter = [](sim::SimHidDevice& d) {
    d.SetHandler(HIDCMD_GET_PARAM, [](sim::SimHidDevice&, const std::vector<uint8_t>& rq) {
      sim::SimAnswer answer;
      answer.body = {uint8_t(rq[2] - 1), 2, 0x00, 0x05, 0x00, 'X'};
      return answer;
    });
    d.SetFaultPlan([](int, const std::vector<uint8_t>& rq) -> std::optional<SimFault> {
      if (rq[1] == HIDCMD_GET_PARAM) return SimFault{SimFaultKind::LateReply, 6000};
      return std::nullopt;
    });
  };
  const Case cases[] = {
      {"configuration-word model, other parameters without end", 0x3310,
       everyParameterRead({SimFaultKind::OtherParameter, -1}), false},
      {"feature-word model, other parameters without end", 0x3340,
       everyParameterRead({SimFaultKind::OtherParameter, -1}), false},
      {"configuration-word model, another parameter late", 0x3310, lateOtherParameter, false},
      {"feature-word model, another parameter late", 0x3340, lateOtherParameter, false},
      {"twenty other parameters before each reply", 0x3310, everyParameterRead({SimFaultKind::OtherParameter, 20}),
       true},
      {"the same between busy replies", 0x3340,
       [&](sim::SimHidDevice& d) {
         d.SetBusyReplies(2);
         everyParameterRead({SimFaultKind::OtherParameter, 12})(d);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto headset = bus.AddHidDevice(uint16_t(c.model));
    headset->State().name = "Rider";
    headset->State().config[0] = 0x1111;
    headset->State().config[1] = 0x2222;
    c.setUp(*headset);
    CDeviceProfile saved;
    saved.m_nModel = c.model;
    saved.m_nVersionMajor = 1;
    saved.m_nVersionMinor = 2;
    FakeRecognitionHost host;
    testsupport::ScriptedBlueCorePath blueCore;

    const int result = IdentifyDevice(host, blueCore, &saved, true);
    if (c.recognized) {
      EXPECT_EQ(result, RR_RECOGNIZED);
      EXPECT_EQ(host.profile.m_strDeviceName, "Rider");
      EXPECT_EQ(host.profile.m_nUnreadSettings, 0);
      continue;
    }
    EXPECT_EQ(result, RR_NOT_FOUND);
    EXPECT_EQ(host.status[LANG_ENGLISH], "Failed to recognize device. " + GetStrDeviceSilent(LANG_ENGLISH));
    EXPECT_EQ(host.Get(SharedValue::Recognized), 0);
    EXPECT_TRUE(RequestsOf(*headset, HIDCMD_SET_PARAM).empty()) << "nothing written";
    EXPECT_EQ(RequestsOf(*headset, HIDCMD_GET_PARAM).size(), 1u) << "the name read, and no other";
    EXPECT_LE(headset->ElapsedMs(), kHidReplyTimeoutMs) << "within one reply wait";
  }
}

TEST_F(Identification, ConfigurationWordCountIsBoundedByReplyAndProfile) {
  // A device may report as many words as a reply carries, or announce more
  // than it sends; the profile keeps ten and nothing past them is touched.
  for (bool bCountOverflow : {false, true}) {
    SCOPED_TRACE(bCountOverflow ? "count 200" : "31 words");
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto headset = bus.AddHidDevice(0x3310);
    for (size_t k = 0; k < headset->State().config.size(); ++k) headset->State().config[k] = uint16_t(k + 1);
    headset->State().configWordCount = int(headset->State().config.size());
    if (bCountOverflow) headset->InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_CONFIG, {SimFaultKind::CountOverflow, 200});
    FakeRecognitionHost host;
    testsupport::ScriptedBlueCorePath blueCore;

    EXPECT_EQ(IdentifyDevice(host, blueCore, nullptr, true), RR_RECOGNIZED);
    const CDeviceProfile& p = host.profile;
    EXPECT_EQ(p.m_nBasicSetting, (std::array<int, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(p.m_nCameraSetting, (std::array<int, 4>{}));
    EXPECT_EQ(p.m_nVoxSensitivity, (std::array<int, 2>{}));
  }
}

// --- nothing of an earlier device carries over ---

TEST_F(Identification, EarlierDeviceValuesDoNotCarryOver) {
  CDeviceProfile& earlier = m_host.profile;
  earlier.m_strDeviceName = "Earlier";
  earlier.m_strBdAddressHex = "0A0B0C0D0E0F";
  earlier.m_strHardwareVersion = "HW 2";
  earlier.m_nBasicSetting.fill(0x7777);
  earlier.m_nCameraSetting.fill(5);
  earlier.m_nVersion02Major = 6;
  earlier.m_nSpare3 = 1;
  earlier.m_nUnreadSettings = kUnreadFmRadio;
  auto headset = m_bus.AddHidDevice(0x3310);
  headset->State().config = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
  headset->InjectFaultOn(HIDCMD_GET_ADDRESS, -1, {SimFaultKind::WrongStatus, 2});

  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  const CDeviceProfile& p = m_host.profile;
  EXPECT_EQ(p.m_nBasicSetting, (std::array<int, 10>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(p.m_strBdAddressHex, "");
  EXPECT_EQ(p.m_strHardwareVersion, "");
  EXPECT_EQ(p.m_nCameraSetting, (std::array<int, 4>{}));
  EXPECT_EQ(p.m_nVersion02Major, 0);
  EXPECT_EQ(p.m_nSpare3, 0);
  EXPECT_EQ(p.m_nUnreadSettings, 0);
  EXPECT_EQ(p.m_strDeviceName, "Sim Headset");
}

// --- write-back of saved settings ---

TEST_F(Identification, SavedConfigurationWordsAreWrittenBeforeTheReadBack) {
  auto headset = m_bus.AddHidDevice(0x3310);
  headset->State().config = {1, 2, 3, 4, 5, 0, 0, 0, 0, 0};
  headset->State().configWordCount = 5;
  CDeviceProfile saved;
  saved.m_nModel = 0x3310;
  saved.m_nVersionMajor = 9;  // the version does not matter
  saved.m_nBasicSetting = {0x1A1A0, 0xB2B2, 0xC3C3, 0xD4D4, 0xE5E5, 0, 0, 0, 0, 0};

  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  const auto writes = RequestsOf(*headset, HIDCMD_SET_PARAM);
  ASSERT_EQ(writes.size(), 1u);
  const auto& rq = writes[0];
  EXPECT_EQ(rq[2], HIDPARAM_CONFIG);
  EXPECT_EQ(rq[3], 4);  // exactly four words, high byte first
  EXPECT_EQ(std::vector<uint8_t>(rq.begin() + 4, rq.begin() + 13),
            (std::vector<uint8_t>{0xA1, 0xA0, 0xB2, 0xB2, 0xC3, 0xC3, 0xD4, 0xD4, 0x00}));
  // The read-back shows what the device holds afterwards.
  EXPECT_EQ(m_host.profile.m_nBasicSetting[0], 0xA1A0);
  EXPECT_EQ(m_host.profile.m_nBasicSetting[3], 0xD4D4);
  EXPECT_EQ(m_host.profile.m_nBasicSetting[4], 5);
  EXPECT_EQ(m_host.status[0], kRecognizedStatus);
}

TEST_F(Identification, SavedFeatureWordAndSpeedDialNumbers) {
  auto headset = m_bus.AddHidDevice(0x3340);
  headset->State().speedDial = {"999", "888", "777"};
  CDeviceProfile saved;
  saved.m_nModel = 0x3340;
  saved.m_nHandsfreeVox = 1;
  saved.m_nSidetone = 1;
  saved.m_nBasicSetting[1] = 0x0042;
  saved.m_strSpeedDial = {"", "1234567890123456789012345", "112"};

  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  const auto writes = RequestsOf(*headset, HIDCMD_SET_PARAM);
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0][2], HIDPARAM_FEATURES);
  EXPECT_EQ(writes[0][3], 2);
  const uint16_t word = saved.PackFeatureWord();
  EXPECT_EQ(writes[0][4], word >> 8);
  EXPECT_EQ(writes[0][5], word & 0xFF);
  EXPECT_EQ(writes[1][2], 0x37);
  EXPECT_EQ(writes[1][3], 1);  // an empty number goes as one zero word
  EXPECT_EQ(writes[1][4], 0);
  EXPECT_EQ(writes[1][5], 0);
  EXPECT_EQ(writes[2][2], 0x38);
  EXPECT_EQ(writes[2][3], 20);  // the first 20 characters only
  EXPECT_EQ(writes[2][4 + 2 * 19 + 1], '0');

  const CDeviceProfile& p = m_host.profile;
  EXPECT_EQ(p.m_nHandsfreeVox, 1);
  EXPECT_EQ(p.m_nSidetone, 1);
  EXPECT_EQ(p.m_nBasicSetting[1], 0x0042);
  EXPECT_EQ(p.m_strSpeedDial, (std::array<std::string, 3>{"", "12345678901234567890", "112"}));
}

TEST_F(Identification, SavedControlModelSettings) {
  auto headset = m_bus.AddHidDevice(0x6811);
  CDeviceProfile saved;
  saved.m_nModel = 0x6811;
  saved.m_nBasicSetting = {0x1234, 0x5678, 0x9ABC, 0xFFFF, 0, 0, 0, 0, 0, 0};
  saved.m_strSpeedDial = {"0123456789", "", "*31#+4312345"};

  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  const auto writes = RequestsOf(*headset, HIDCMD_SET_PARAM, -1, true);
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0][3], HIDCTL_PARAM_CONFIG);
  EXPECT_EQ(std::vector<uint8_t>(writes[0].begin() + 4, writes[0].begin() + 11),
            (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0x00}));
  EXPECT_EQ(writes[1][3], 5);
  EXPECT_EQ(std::string(writes[1].begin() + 4, writes[1].begin() + 14), "0123456789");
  EXPECT_TRUE(std::all_of(writes[1].begin() + 14, writes[1].end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(writes[2].begin() + 4, writes[2].end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(m_host.profile.m_nBasicSetting[2], 0x9ABC);
  EXPECT_EQ(m_host.profile.m_strSpeedDial, saved.m_strSpeedDial);
}

TEST_F(Identification, SavedSettingsOfAnotherModelAreNotWritten) {
  auto headset = m_bus.AddHidDevice(0x3310);
  headset->State().config = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
  CDeviceProfile saved;
  saved.m_nModel = 0x3330;
  saved.m_nBasicSetting.fill(0x5A5A);

  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  EXPECT_TRUE(RequestsOf(*headset, HIDCMD_SET_PARAM).empty());
  EXPECT_EQ(m_host.profile.m_nBasicSetting[0], 1);
  EXPECT_EQ(m_host.status[0], std::string(kRecognizedStatus) +
                                  "\nThe saved settings belong to another model and were not written to the device.");
  EXPECT_TRUE(m_host.shownError);
}

// Two notes after the success line are two sentences of the language: a
// blank between them in English, none after the Japanese full stop.
TEST_F(Identification, NotesJoinAsSentencesOfTheLanguage) {
  auto headset = m_bus.AddHidDevice(0x3310);
  headset->InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_FM, {SimFaultKind::WrongStatus, 2});
  CDeviceProfile saved;
  saved.m_nModel = 0x3330;

  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  EXPECT_EQ(m_host.status[LANG_ENGLISH],
            std::string(kRecognizedStatus) +
                "\nThe saved settings belong to another model and were not written to the device. Could not read "
                "from the device: FM radio. Default values are shown instead.");
  EXPECT_TRUE(m_host.status[LANG_JAPANESE].ends_with(GetStrSavedForOtherModel(LANG_JAPANESE) +
                                                     GetStrSettingsNotRead(kUnreadFmRadio, LANG_JAPANESE)))
      << m_host.status[LANG_JAPANESE];
}

// After an update or a restore the notes of the identification stand below
// the success line, which closes as a sentence above them, in each
// language's own stop.
TEST_F(Identification, TheSuccessLineAboveNotesIsClosed) {
  m_bus.AddHidDevice(0x3310);
  CDeviceProfile saved;
  saved.m_nModel = 0x3330;  // another model's: not written, and said so
  const struct {
    int nAutoRun;
    int nLanguage;
    const char* firstLine;
  } cases[] = {
      {3, LANG_ENGLISH, "Firmware updated successfully."},
      {4, LANG_ENGLISH, "Firmware restored successfully."},
      {3, LANG_JAPANESE, "ファームウェアを更新しました。"},
      {4, LANG_CHINESE, "固件恢复成功。"},
      {4, LANG_GERMAN, "Firmware erfolgreich wiederhergestellt."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nAutoRun) + " " + std::to_string(c.nLanguage));
    m_host.Set(SharedValue::AutoRun, c.nAutoRun);
    EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
    EXPECT_EQ(m_host.status[c.nLanguage], std::string(c.firstLine) + "\n" + GetStrSavedForOtherModel(c.nLanguage));
    EXPECT_TRUE(m_host.shownError);
  }
}

TEST_F(Identification, RefusedWriteBackIsReported) {
  auto headset = m_bus.AddHidDevice(0x3340);
  headset->State().speedDial = {"1", "2", "3"};
  // The device refuses the second number and keeps its own.
  headset->SetHandler(HIDCMD_SET_PARAM, [](sim::SimHidDevice& device, const std::vector<uint8_t>& rq) {
    return rq[2] == 0x38 ? sim::SimAnswer::Status(2) : device.DefaultAnswer(rq);
  });
  CDeviceProfile saved;
  saved.m_nModel = 0x3340;
  saved.m_strSpeedDial = {"7", "8", "9"};

  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  EXPECT_EQ(RequestsOf(*headset, HIDCMD_SET_PARAM).size(), 4u);  // the others are still written
  EXPECT_EQ(m_host.profile.m_strSpeedDial, (std::array<std::string, 3>{"7", "2", "9"}));
  EXPECT_EQ(m_host.status[0],
            std::string(kRecognizedStatus) + "\nNot all saved settings could be written to the device.");
  EXPECT_TRUE(m_host.shownError);
}

TEST_F(Identification, NoSavedProfileWritesNothing) {
  auto headset = m_bus.AddHidDevice(0x6811);
  EXPECT_EQ(Identify(nullptr), RR_RECOGNIZED);
  EXPECT_TRUE(RequestsOf(*headset, HIDCMD_SET_PARAM, -1, true).empty());
}

// --- which device is identified ---

TEST_F(Identification, TwoDevicesAtOnceTheFirstIsIdentified) {
  auto first = m_bus.AddHidDevice(0x3310);
  auto other = m_bus.AddHidDevice(0x3340);

  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(m_host.Get(SharedValue::DeviceTarget), 0x3310);
  EXPECT_EQ(m_host.profile.m_nModel, 0x3310);
  EXPECT_EQ(first->OpenHandles(), 1);
  EXPECT_EQ(other->OpensTotal(), 0);
  EXPECT_TRUE(other->Requests().empty());
}

// After an operation the identification looks for the unit recognised:
// among two units of its model it identifies that one, wherever the bus
// lists it, and writes the saved settings into it alone. With only another
// unit of the model there, or nothing telling which one is the unit, it
// identifies none and writes nothing: the line says why under the box that
// asks for the recognised device, and the welcome page follows.
TEST_F(Identification, AfterAnOperationTheUnitRecognisedIsLookedFor) {
  struct Case {
    const char* name;
    bool bUnitThere;
    bool bAddressTold;  // the unit told its address at its identification
    int nResult;
    const char* reason;  // after "Failed to recognize device. " (nullptr: recognised)
  };
  const Case cases[] = {
      {"the unit listed second", true, true, RR_RECOGNIZED, nullptr},
      {"only the other unit", false, true, RR_OTHER_UNIT, "Not the recognized device"},
      {"no address to tell them by", true, false, RR_OTHER_UNIT, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    FakeRecognitionHost host;
    auto other = bus.AddHidDevice(0x3340);
    auto unit = bus.AddHidDevice(0x3340);
    other->State().name = "Beta";
    unit->State().name = "Alpha";
    const std::string address = AskHidAddress(platform::Hid().Open(unit->Path()).handle, 0x3340);
    unit->ClearRequests();
    if (!c.bUnitThere) unit->Unplug();
    host.sought = UnitIdentity::Of(0x3340, c.bAddressTold ? address : std::string());
    host.Set(SharedValue::DeviceTarget, 0x3340);
    CDeviceProfile saved;
    saved.m_nModel = 0x3340;
    saved.m_nSidetone = 1;
    testsupport::ScriptedBlueCorePath blueCore;
    EXPECT_EQ(IdentifyDevice(host, blueCore, &saved, false), c.nResult);
    EXPECT_TRUE(RequestsOf(*other, HIDCMD_SET_PARAM).empty()) << "nothing is written to the other unit";
    if (c.nResult == RR_RECOGNIZED) {
      EXPECT_EQ(host.profile.m_strDeviceName, "Alpha");
      EXPECT_EQ(host.profile.m_strBdAddress, address);
      EXPECT_FALSE(RequestsOf(*unit, HIDCMD_SET_PARAM).empty()) << "the saved settings go to the unit";
      continue;
    }
    EXPECT_TRUE(RequestsOf(*unit, HIDCMD_SET_PARAM).empty());
    const std::string reason = c.reason != nullptr ? c.reason : GetStrUnitNotTold(0);
    EXPECT_EQ(host.status[0], "Failed to recognize device. " + reason + ".");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].strText, GetStrDeviceNotSame(0));
    EXPECT_EQ(host.underBoxes[0].text, host.status[0]);
    EXPECT_EQ(host.pages, std::vector<int>{1});
    EXPECT_EQ(host.Get(SharedValue::Busy), 0);
    EXPECT_EQ(blueCore.calls, 0);
  }
}

// The identification after an operation continues the act's trail, and
// asks again an interface of the unit the act found silent: a unit that
// left one address question unanswered in its restart, beside another unit
// of its model, answers now and is recognised, not said to be silent and
// forgotten. One still silent is said not to answer.
TEST_F(Identification, AfterAnOperationAUnitTheActFoundSilentIsAskedAgain) {
  for (const bool bAnswersNow : {true, false}) {
    SCOPED_TRACE(bAnswersNow ? "it answers now" : "it is still silent");
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto other = bus.AddHidDevice(0x3340);
    auto unit = bus.AddHidDevice(0x3340);
    other->State().name = "Beta";
    unit->State().name = "Alpha";
    const std::string address = AskHidAddress(platform::Hid().Open(unit->Path()).handle, 0x3340);
    FakeRecognitionHost host;
    host.sought = UnitIdentity::Of(0x3340, address);
    host.sought.places = {unit->Place()};
    host.Set(SharedValue::DeviceTarget, 0x3340);
    // The act's look in the unit's restart: its address question goes
    // unanswered.
    host.trail = std::make_shared<UnitTrail>();
    unit->InjectFaultOn(HIDCMD_GET_ADDRESS, -1, SimFault{SimFaultKind::NoReply});
    {
      HidHandle first;
      HidHandle second;
      UnitSearch search;
      search.trail = host.trail;
      FindUnitInterfaces(host.sought, first, second, search);
    }
    ASSERT_TRUE(host.trail->WasSilent(unit->Path(), unit->Place()));
    if (!bAnswersNow) unit->FallSilentAfter(0);
    unit->ClearRequests();
    other->ClearRequests();

    testsupport::ScriptedBlueCorePath blueCore;
    const int nResult = IdentifyDevice(host, blueCore, nullptr, false);
    EXPECT_FALSE(RequestsOf(*unit, HIDCMD_GET_ADDRESS).empty()) << "asked again";
    EXPECT_TRUE(RequestsOf(*other, HIDCMD_SET_PARAM).empty());
    if (bAnswersNow) {
      EXPECT_EQ(nResult, RR_RECOGNIZED) << host.status[0];
      EXPECT_EQ(host.profile.m_strDeviceName, "Alpha");
      EXPECT_EQ(host.profile.m_strBdAddress, address);
    } else {
      EXPECT_EQ(nResult, RR_NOT_FOUND);
      EXPECT_EQ(host.Get(SharedValue::DeviceTarget), 0);
    }
  }
}

// Every way an identification ends tells the window how, once: a failure
// as soon as the status line says it and before any box says it (a close
// that waits for the identification learns it there, whatever the user does
// with the box), with the status it shows; a success or an activation as
// not failed. Without the user, a count of devices that is not right says
// nothing: the identification with the user follows at once, and tells.
// After a restore (auto-run 4) the settings written back are part of the
// operation, whatever the unit's result (an unprogrammed chip activated
// too): one that did not reach the unit makes it failed, the line saying
// so below the restore's success (or the activation's, with the user), and
// told away from the window with what failed first; the other notes do
// not.
TEST(IdentificationEnd, EveryResultTellsHowItEndedBeforeItsBox) {
  struct Case {
    int nResult;
    bool bInteractive;
    int nEndings;  // 0: nothing told
    bool bFailed;
    int nAutoRun = 0;
    int nWriteBackFailures = 0;
    bool bSavedForOtherModel = false;
    const char* status = "Failed to recognize device";  // what the failure's line begins with
  };
  const char* const restoredButNotWrittenBack =
      "Firmware restored successfully.\nNot all saved settings could be written to the device.";
  const char* const activatedButNotWrittenBack =
      "Device activated. Ready for DEVICE RECOGNITION.\nNot all saved settings could be written to the device.";
  const Case cases[] = {
      {RR_RECOGNIZED, true, 1, false},        {RR_RECOGNIZED_BY_PID, false, 1, false},
      {RR_ACTIVATED, true, 1, false},         {RR_NOT_FOUND, true, 1, true},
      {RR_NO_CARD_FILE, true, 1, true},       {RR_OTHER_MODEL, true, 1, true},
      {RR_OTHER_UNIT, true, 1, true},         {RR_MODE_MISMATCH, true, 1, true},
      {RR_TOO_FEW_DEVICES, true, 1, true},    {RR_TOO_MANY_DEVICES, true, 1, true},
      {RR_DFU_LIST_SHORT, true, 1, true},     {RR_DFU_LIST_LONG, true, 1, true},
      {RR_TOO_MANY_DEVICES, false, 0, false},
      {RR_RECOGNIZED, false, 1, true, 4, 2, false, restoredButNotWrittenBack},
      {RR_RECOGNIZED_BY_PID, false, 1, true, 4, 1, false, restoredButNotWrittenBack},
      {RR_RECOGNIZED, false, 1, false, 4, 0, true},
      {RR_ACTIVATED, false, 1, true, 4, 1, false, restoredButNotWrittenBack},
      {RR_ACTIVATED, true, 1, true, 0, 1, false, activatedButNotWrittenBack},
      {RR_ACTIVATED, false, 1, false, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("result " + std::to_string(c.nResult) + (c.bInteractive ? ", with the user" : ", without") +
                 ", auto-run " + std::to_string(c.nAutoRun) + ", write-back failures " +
                 std::to_string(c.nWriteBackFailures));
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    FakeRecognitionHost host;
    host.Set(SharedValue::AutoRun, c.nAutoRun);
    IdentificationFindings findings;
    findings.nResult = c.nResult;
    findings.bInteractive = c.bInteractive;
    findings.notes.nWriteBackFailures = c.nWriteBackFailures;
    findings.notes.bSavedForOtherModel = c.bSavedForOtherModel;
    PresentIdentification(host, findings);
    ASSERT_EQ(host.endings.size(), std::size_t(c.nEndings));
    if (c.nEndings == 0) continue;
    const FakeRecognitionHost::Ending& end = host.endings.front();
    EXPECT_EQ(end.bFailed, c.bFailed);
    EXPECT_EQ(end.nBoxesBefore, 0u) << "told after a box";
    if (!c.bFailed) continue;
    EXPECT_EQ(end.status.rfind(c.status, 0), 0u) << "told before the status line says it: " << end.status;
    EXPECT_EQ(end.told, end.status) << "told with another status than the line's";
    // Away from the window: what failed first.
    const std::string oneLine = end.outcome.FailureOnOneLine(0);
    if (c.nWriteBackFailures > 0) {
      EXPECT_EQ(oneLine.rfind("Not all saved settings could be written to the device. ", 0), 0u) << oneLine;
      EXPECT_EQ(oneLine.find('\n'), std::string::npos) << oneLine;
    } else {
      EXPECT_EQ(oneLine.rfind(c.status, 0), 0u) << oneLine;
    }
    EXPECT_TRUE(host.shownError);
    if (!host.underBoxes.empty()) {
      EXPECT_EQ(host.underBoxes.front().text, end.status);
    }
  }
}

// The identification after a settings write the unit took (the page, or a
// page + 100 for YES in the save question) that does not recognise the unit
// again never denies the save: the line says saved, and below it what the
// identification met - another unit of the model as such, never "Not the
// recognized device" of the unit that took the write a moment ago. It
// tells nothing of the operation (the write told it), the window keeps the
// unit the write left (KeepUnitOfWrite), on the page of the write or the
// one the user was leaving for, and neither a box nor the welcome page
// follows. One that recognises the unit tells nothing either.
TEST(IdentificationEnd, AfterAWriteTheSaveStandsWhateverItMeets) {
  struct Case {
    int nResult;
    bool bSilent;
    bool bUntold;
    const char* met;  // after "The device could not be recognized again. "
  };
  const Case cases[] = {
      {RR_OTHER_UNIT, false, false, "Another device of this model is connected."},
      {RR_OTHER_UNIT, false, true, nullptr},  // the reason of a unit that cannot be told apart
      {RR_TOO_MANY_DEVICES, false, false, "More USB interface(s)."},
      {RR_DFU_LIST_LONG, false, false, "More USB interface(s)."},
      {RR_NOT_FOUND, true, false, nullptr},  // the silent device's reason
      {RR_OTHER_MODEL, false, false, ""},
  };
  for (const int nAutoRun : {5, 6, 7, 103, 107}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("auto-run " + std::to_string(nAutoRun) + ", result " + std::to_string(c.nResult));
      sim::SimBus bus;
      platform::ScopedLayers layers(bus.Layers());
      FakeRecognitionHost host;
      host.Set(SharedValue::AutoRun, nAutoRun);
      IdentificationFindings findings;
      findings.nResult = c.nResult;
      findings.bSilent = c.bSilent;
      findings.bUntold = c.bUntold;
      EXPECT_EQ(PresentIdentification(host, findings), c.nResult);
      const std::string heading = "The device could not be recognized again";
      const std::string line =
          c.met == nullptr ? JoinSentences(heading, c.bUntold ? GetStrUnitNotTold(0) : GetStrDeviceSilent(0), 0)
                           : heading + "." + (*c.met != 0 ? std::string(" ") + c.met : std::string());
      const std::string expected = "Device setting saved successfully.\n" + line;
      EXPECT_EQ(host.status[0], expected);
      EXPECT_EQ(host.status[0].find(GetStrNotRecognizedDevice(0)), std::string::npos);
      for (int l = 1; l < kUiLanguageCount; ++l) {
        EXPECT_EQ(host.status[l].rfind(CloseLineAboveNotes(GetStrOperationSucceeded(5, 0, l), l) + "\n", 0), 0u)
            << "language " << l << ": " << host.status[l];
      }
      EXPECT_EQ(host.shown, host.status[0]);
      EXPECT_TRUE(host.shownError);
      EXPECT_TRUE(host.endings.empty()) << "the operation told again: " << host.endings[0].told;
      EXPECT_EQ(host.keptUnitOfWrite, 1);
      EXPECT_TRUE(host.boxes.empty()) << host.boxes[0].strText;
      EXPECT_EQ(host.pages, std::vector<int>{nAutoRun > 100 ? nAutoRun - 100 : nAutoRun});
    }
  }
}

TEST_F(Identification, UnknownProductIdGoesToTheBlueCorePath) {
  auto unknown = m_bus.AddHidDevice(0x4D10);

  EXPECT_EQ(Identify(), RR_NOT_FOUND);
  EXPECT_EQ(m_blueCore.calls, 1);
  EXPECT_EQ(unknown->OpensTotal(), 0);
  EXPECT_FALSE(m_host.hid);
  EXPECT_EQ(m_host.status[0], "Failed to recognize device. Cannot open USB.");
  for (int l = 1; l < kUiLanguageCount; ++l) {
    EXPECT_EQ(m_host.status[l], JoinSentences(GetStrOperationFailed(2, 0, l), GetStrCannotOpenUsb(l), l));
  }
  EXPECT_EQ(m_host.status[LANG_CHINESE], "\u8BBE\u5907\u8BC6\u522B\u5931\u8D25\u3002\u65E0\u6CD5\u6253\u5F00 USB\u3002");
  EXPECT_TRUE(m_host.shownError);
  EXPECT_TRUE(m_host.boxes.empty());
  EXPECT_TRUE(m_host.pages.empty());
  EXPECT_EQ(m_host.busyChanges, (std::vector<int>{1, 0}));
  EXPECT_EQ(m_host.Get(SharedValue::Recognized), 0);
}

// A device that is not identified is reported with the reason the paths
// found, in every language.
TEST_F(Identification, NotFoundSaysWhy) {
  struct Case {
    const char* what;
    std::function<void(sim::SimBus&, platform::Layers&)> setup;
    std::string english;
    std::string german;
  };
  const std::string rules = GetDeviceRulesPath();
  sim::SimUsbChipBus chips;
  platform::ChipDfuEngine chipEngine(chips, sim::FastChipTimings());
  sim::SimUsbChipBus silentChips;
  platform::ChipDfuEngine silentChipEngine(silentChips, sim::FastChipTimings());
  const Case cases[] = {
      {"nothing connected at all", [](sim::SimBus&, platform::Layers&) {},
       "Failed to recognize device. Cannot open USB.", "Gerät konnte nicht erkannt werden. " + GetStrCannotOpenUsb(2) + "."},
      {"a HID device the user may not open",
       [](sim::SimBus& bus, platform::Layers&) {
         bus.AddHidDevice(0x3310)->SetOpenError(platform::HidOpenError::PermissionDenied);
       },
       "Failed to recognize device. The device was found but cannot be opened: permission denied. Install the "
       "device rules file " + rules + ", then unplug the device and connect it again.",
       "Gerät konnte nicht erkannt werden. Das Gerät wurde gefunden, kann aber nicht geöffnet werden: Zugriff "
       "verweigert. Installieren Sie die Geräteregeldatei " + rules +
           ", trennen Sie dann das Gerät und schließen Sie es erneut an."},
      {"a chip in normal mode the user may not open",
       [&](sim::SimBus&, platform::Layers& layers) {
         chips.AddChip(0x4D10)->SetAccessDenied(true);
         layers.usb = &chips;
         layers.dfu = &chipEngine;
       },
       "Failed to recognize device. The device was found but cannot be opened: permission denied. Install the "
       "device rules file " + rules + ", then unplug the device and connect it again.",
       "Gerät konnte nicht erkannt werden. Das Gerät wurde gefunden, kann aber nicht geöffnet werden: Zugriff "
       "verweigert. Installieren Sie die Geräteregeldatei " + rules +
           ", trennen Sie dann das Gerät und schließen Sie es erneut an."},
      {"a HID device that does not answer",
       [](sim::SimBus& bus, platform::Layers&) { bus.AddHidDevice(0x6811)->FallSilentAfter(0); },
       "Failed to recognize device. " + GetStrDeviceSilent(LANG_ENGLISH),
       "Gerät konnte nicht erkannt werden. Das Gerät wurde gefunden, antwortet aber nicht. Schalten Sie es aus und "
       "wieder ein, und schließen Sie es dann erneut an."},
      {"a HID device silent at the question whether it may be identified over HID",
       [](sim::SimBus& bus, platform::Layers&) { bus.AddHidDevice(0x3340)->FallSilentAfter(0); },
       "Failed to recognize device. " + GetStrDeviceSilent(LANG_ENGLISH),
       "Gerät konnte nicht erkannt werden. " + GetStrDeviceSilent(LANG_GERMAN)},
      {"a chip in normal mode that does not answer",
       [&](sim::SimBus&, platform::Layers& layers) {
         silentChips.AddChip(0x4D10)->SetSilent(true);
         layers.usb = &silentChips;
         layers.dfu = &silentChipEngine;
       },
       "Failed to recognize device. The device was found but does not answer. Switch it off and on, then connect "
       "it again.",
       "Gerät konnte nicht erkannt werden. " + GetStrDeviceSilent(LANG_GERMAN)},
      {"an unprogrammed device that refuses its identity",
       [](sim::SimBus& bus, platform::Layers&) {
         auto device = bus.AddBlueCoreDevice(0x0001);
         device->SetModel(0x5010);
         device->SetName("Tevlo");
         device->FailSet(0x02CB);
       },
       "Failed to recognize device. The device could not be activated.",
       "Gerät konnte nicht erkannt werden. Das Gerät konnte nicht aktiviert werden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::Layers layers = bus.Layers();
    c.setup(bus, layers);
    platform::ScopedLayers scoped(layers);
    FakeRecognitionHost host;
    auto path = MakeBlueCorePath();

    EXPECT_EQ(IdentifyDevice(host, *path, nullptr, true), RR_NOT_FOUND);
    EXPECT_EQ(host.status[LANG_ENGLISH], c.english);
    EXPECT_EQ(host.status[LANG_GERMAN], c.german);
    EXPECT_EQ(host.shown, c.english);
    EXPECT_TRUE(host.shownError);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(host.pages.empty());
    EXPECT_EQ(host.Get(SharedValue::Recognized), 0);
    EXPECT_EQ(host.profile.m_nModel, 0) << "nothing made up for a device not recognised";
    EXPECT_EQ(host.profile.m_strDeviceName, "");
    EXPECT_FALSE(host.hid);
  }
}

// A HID device that stops answering: while it tells its identity it is not
// recognised, and nothing is written to it; once it has told all of it,
// what it leaves unanswered afterwards takes fallback values as any failed
// read does, and is said to. (A chip that falls silent:
// ChipIdentificationTest.cpp.)
TEST_F(Identification, ADeviceSilentFromItsFirstRequestIsNotRecognized) {
  CDeviceProfile saved;
  saved.m_nModel = 0x3310;
  saved.m_nVersionMajor = 4;
  saved.m_nVersionMinor = 2;
  struct Case {
    const char* what;
    int nAnswered;
    int nResult;
  };
  const Case cases[] = {{"HID, silent at once", 0, RR_NOT_FOUND},
                       {"HID, after its name", 1, RR_NOT_FOUND},
                       {"HID, after its name and version", 2, RR_NOT_FOUND},
                       {"HID, after its identity", 3, RR_RECOGNIZED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers scoped(bus.Layers());
    auto headset = bus.AddHidDevice(0x3310);
    headset->State().name = "Rider";
    headset->FallSilentAfter(c.nAnswered);
    FakeRecognitionHost host;
    EXPECT_EQ(IdentifyDevice(host, m_blueCore, &saved, true), c.nResult);
    EXPECT_EQ(host.Get(SharedValue::Recognized), c.nResult == RR_RECOGNIZED ? 1 : 0);
    EXPECT_TRUE(host.shownError);
    if (c.nResult == RR_NOT_FOUND) {
      EXPECT_EQ(headset->Requests().size(), size_t(c.nAnswered) + 1) << "the identity asked, nothing written";
      EXPECT_EQ(host.Get(SharedValue::DeviceTarget), 0);
      EXPECT_EQ(host.status[LANG_ENGLISH], "Failed to recognize device. " + GetStrDeviceSilent(LANG_ENGLISH));
    } else {
      // Silent from the write-back on: what it was given and what it holds
      // are both named.
      EXPECT_EQ(host.profile.m_strDeviceName, "Rider");
      EXPECT_EQ(host.status[LANG_ENGLISH],
                std::string(kRecognizedStatus) + "\nNot all saved settings could be written to the device. " +
                    GetStrSettingsNotRead(host.profile.m_nUnreadSettings, LANG_ENGLISH));
      EXPECT_EQ(host.profile.m_nUnreadSettings,
                kUnreadConfiguration | kUnreadFmRadio | kUnreadSpeedDial1 | kUnreadSpeedDial1 << 1 |
                    kUnreadSpeedDial1 << 2);
    }
  }
  // Through the launcher's engine, a chip silent from its first request.
  saved.m_nModel = 0x5060;
  sim::SimBus bus;
  platform::ScopedLayers scoped(bus.Layers());
  auto headset = bus.AddBlueCoreDevice(0x5060);
  headset->FallSilentAfter(0);
  FakeRecognitionHost host;
  auto path = MakeBlueCorePath();
  EXPECT_EQ(IdentifyDevice(host, *path, &saved, true), RR_NOT_FOUND);
  EXPECT_EQ(host.Get(SharedValue::Recognized), 0);
  EXPECT_TRUE(headset->Writes().empty());
  EXPECT_EQ(host.status[LANG_ENGLISH], "Failed to recognize device. " + GetStrDeviceSilent(LANG_ENGLISH));
  EXPECT_EQ(host.profile.m_nModel, 0);
}

TEST_F(Identification, TheProgramsBlueCorePathIdentifiesABlueCoreDevice) {
  auto headset = m_bus.AddBlueCoreDevice(0x5060);
  headset->SetName("Tevlo Rider");
  headset->SetVersion(42, 0, 1, 3);
  auto stale = m_bus.Hid().AddForeign(0x1234, 0x0001);
  m_host.hid = m_bus.Hid().Open(stale->Path()).handle;
  auto path = MakeBlueCorePath();

  EXPECT_EQ(IdentifyDevice(m_host, *path, nullptr, true), RR_RECOGNIZED);
  EXPECT_FALSE(m_host.hid);  // the BlueCore path leaves no HID interface open
  EXPECT_EQ(stale->OpenHandles(), 0);
  EXPECT_EQ(m_host.Get(SharedValue::DeviceTarget), 0x5060);
  EXPECT_EQ(m_host.Get(SharedValue::Recognized), 1);
  EXPECT_EQ(m_host.Get(SharedValue::UsbStatus), 0x5060);
  EXPECT_EQ(m_host.profile.m_strDeviceName, "Tevlo Rider");
  EXPECT_EQ(m_host.profile.m_nVersionMajor, 4);
  EXPECT_GE(m_host.subPages.nCount, 1);
  EXPECT_EQ(m_host.pages, (std::vector<int>{3}));
  EXPECT_EQ(m_host.status[0], kRecognizedStatus);
  EXPECT_EQ(m_host.busyChanges, (std::vector<int>{1, 0}));
}

TEST_F(Identification, TheProgramsBlueCorePathReportsARefusedWriteBack) {
  auto headset = m_bus.AddBlueCoreDevice(0x5060);
  headset->SetVersion(42, 0, 1, 3);
  headset->FailAllSets(true);
  CDeviceProfile saved;
  saved.m_nModel = 0x5060;
  saved.m_nVersionMajor = 4;
  saved.m_nVersionMinor = 2;
  saved.m_nHandsfreeVox = 1;
  auto path = MakeBlueCorePath();

  EXPECT_EQ(IdentifyDevice(m_host, *path, &saved, true), RR_RECOGNIZED);
  EXPECT_EQ(m_host.status[0],
            std::string(kRecognizedStatus) + "\nNot all saved settings could be written to the device.");
  EXPECT_TRUE(m_host.shownError);
}

// --- state query ---

TEST_F(Identification, StateQuerySendsAwayABusyInterface) {
  for (uint8_t state : {0, 1}) {
    SCOPED_TRACE(int(state));
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto headset = bus.AddHidDevice(0x3340);
    headset->State().stateByte = state;
    FakeRecognitionHost host;
    testsupport::ScriptedBlueCorePath blueCore;

    const int result = IdentifyDevice(host, blueCore, nullptr, true);
    ASSERT_FALSE(headset->Requests().empty());
    EXPECT_EQ(headset->Requests()[0][1], HIDCMD_QUERY_STATE);
    if (state == 0) {
      EXPECT_EQ(result, RR_RECOGNIZED);
      EXPECT_EQ(blueCore.calls, 0);
    } else {
      EXPECT_EQ(result, RR_NOT_FOUND);
      EXPECT_EQ(blueCore.calls, 1);
      EXPECT_EQ(host.Get(SharedValue::DeviceTarget), 0);
      EXPECT_EQ(headset->OpenHandles(), 0);
      EXPECT_EQ(headset->Requests().size(), 1u);
    }
  }
}

TEST_F(Identification, StateQueryOfAnAbsentInterfaceClearsTheTarget) {
  m_host.Set(SharedValue::DeviceTarget, 0x4D16);
  EXPECT_EQ(Identify(), RR_NOT_FOUND);
  EXPECT_EQ(m_blueCore.calls, 1);
  EXPECT_EQ(m_host.Get(SharedValue::DeviceTarget), 0);
}

// --- presentation of the BlueCore results ---

class Presentation : public Identification {
 protected:
  // The BlueCore path "finds" a device of target with this USB status.
  void Found(int nResult, int nTarget, int nUsbStatus, BlueCoreCounters counts = {1, 0x4D10, 0, 1, 1, 0, 0}) {
    m_blueCore.outcome.nResult = nResult;
    m_blueCore.outcome.report.counters = counts;
    m_blueCore.fill = [nTarget, nUsbStatus](IRecognitionHost& host) {
      host.SetValue(SharedValue::DeviceTarget, nTarget);
      host.SetValue(SharedValue::UsbStatus, nUsbStatus);
      host.SetValue(SharedValue::Recognized, 1);
    };
  }
};

TEST_F(Presentation, RecognizedByProductIdInManagementMode) {
  Found(RR_RECOGNIZED_BY_PID, 0x4D10, 0xCD10, {1, 0xCD10, 0, 1, 0, 1, 0});
  EXPECT_EQ(Identify(), RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(m_host.pages, (std::vector<int>{3}));
  EXPECT_EQ(m_host.status[0], "Firmware management mode. Ready for FIRMWARE UPDATE.");
  EXPECT_TRUE(m_host.shownError);
}

// The models with speaker accessories take their speaker type from bits
// 0-3 of configuration word 4 as read from the device; 0 when the words
// could not be read. Every other model keeps the value it had.
TEST_F(Presentation, TheSpeakerTypeOfTheModelsWithSpeakerAccessories) {
  const struct {
    int nModel, nWord4, nUnread, nBefore, nExpected;
  } cases[] = {
      {0x3211, 9, 0, 0, 9},     {0x3264, 0x0F0F, 0, 0, 15}, {0x3132, 0x1238, 0, 3, 8},
      {0x3221, 7, 0, 12, 7},    {0x3232, 0, 0, 9, 0},       {0x3212, 9, kUnreadConfiguration, 5, 0},
      {0x3110, 9, 0, 4, 4},     {0x5510, 9, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Found(RR_RECOGNIZED, c.nModel, c.nModel, {1, c.nModel, 0, 1, 1, 0, 0});
    m_blueCore.fill = [&c](IRecognitionHost& host) {
      host.Profile().m_nModel = c.nModel;
      host.Profile().m_nBasicSetting[4] = c.nWord4;
      host.Profile().m_nUnreadSettings = c.nUnread;
      host.SetValue(SharedValue::DeviceTarget, c.nModel);
      host.SetValue(SharedValue::UsbStatus, c.nModel);
      host.SetValue(SharedValue::Recognized, 1);
    };
    m_host.Set(SharedValue::SpeakerType, c.nBefore);
    EXPECT_EQ(Identify(), RR_RECOGNIZED) << std::hex << c.nModel;
    EXPECT_EQ(m_host.Get(SharedValue::SpeakerType), c.nExpected) << std::hex << c.nModel;
  }
  // A device that was not found leaves nothing to read: the type is 0.
  m_host.Set(SharedValue::SpeakerType, 9);
  m_host.Set(SharedValue::DeviceTarget, 0x3211);
  m_blueCore.outcome.nResult = RR_NOT_FOUND;
  m_blueCore.outcome.report.counters = {};
  m_blueCore.fill = {};
  Identify();
  EXPECT_EQ(m_host.Get(SharedValue::SpeakerType), 0);
}

TEST_F(Presentation, AutoRunValues) {
  // Settings written on the way to page 3 (YES in the save question): page
  // 3, with the status SAVE leaves, also for a device in management mode.
  m_host.Set(SharedValue::AutoRun, 103);
  for (int nUsb : {0x4D10, 0xCD10}) {
    SCOPED_TRACE(nUsb);
    m_host.pages.clear();
    const bool bManagement = nUsb >= 0x8000;
    Found(RR_RECOGNIZED, 0x4D10, nUsb, {1, nUsb, 0, 1, bManagement ? 0 : 1, bManagement ? 1 : 0, 0});
    EXPECT_EQ(Identify(nullptr, false), RR_RECOGNIZED);
    EXPECT_EQ(m_host.pages, (std::vector<int>{3}));
    EXPECT_EQ(m_host.status[0], "Device setting saved successfully");
    EXPECT_EQ(m_host.status[LANG_GERMAN], GetStrOperationSucceeded(5, 0, LANG_GERMAN));
    EXPECT_FALSE(m_host.shownError);
  }

  // After a settings write: that page again, with its success sentence.
  m_host.pages.clear();
  m_host.Set(SharedValue::AutoRun, 5);
  Found(RR_RECOGNIZED, 0x4D10, 0x4D10);
  Identify(nullptr, false);
  EXPECT_EQ(m_host.pages, (std::vector<int>{5}));
  EXPECT_EQ(m_host.status[0], "Device setting saved successfully");
  EXPECT_FALSE(m_host.shownError);
}

TEST_F(Presentation, FailuresWithAStatusOnly) {
  struct Case {
    int result;
    const char* status;
  };
  for (const Case& c : {Case{RR_NOT_FOUND, "Failed to recognize device. Cannot open USB."},
                        Case{RR_NO_CARD_FILE, "Failed to recognize device. Check your SD Card."}}) {
    for (bool interactive : {true, false}) {
      SCOPED_TRACE(c.result * 10 + interactive);
      FakeRecognitionHost host;
      testsupport::ScriptedBlueCorePath path;
      path.outcome.nResult = c.result;
      EXPECT_EQ(IdentifyDevice(host, path, nullptr, interactive), c.result);
      EXPECT_EQ(host.status[0], c.status);
      EXPECT_TRUE(host.shownError);
      EXPECT_TRUE(host.boxes.empty());
      EXPECT_TRUE(host.pages.empty());
    }
  }
}

TEST_F(Presentation, CountFailuresAskTheUserOnlyWhenInteractive) {
  struct Case {
    int result;
    const char* boxStart;
    const char* status;
  };
  const Case cases[] = {
      {RR_TOO_FEW_DEVICES, "USB interface(s) less than expected is(are) obtained.\n",
       "Failed to recognize device. Less USB interface(s)."},
      {RR_TOO_MANY_DEVICES, "USB interface(s) more than expected is(are) obtained.\n",
       "Failed to recognize device. More USB interface(s)."},
      {RR_DFU_LIST_SHORT, "USB interface(s) less than expected is(are) found.\n",
       "Failed to recognize device. Less USB interface(s) [2]"},
      {RR_DFU_LIST_LONG, "USB interface(s) more than expected is(are) found.\n",
       "Failed to recognize device. More USB interface(s) [2]"},
      {RR_MODE_MISMATCH, "There is problem in the USB interface.\n",
       "Failed to recognize device. Odd USB interface(s)."},
  };
  for (const Case& c : cases) {
    for (bool interactive : {true, false}) {
      for (int answer : {kBoxResultOk, kBoxResultCancel}) {
        SCOPED_TRACE(std::to_string(c.result) + (interactive ? " interactive" : "") + " answer " +
                     std::to_string(answer));
        testsupport::RecordingDesktop desktop;
        platform::Layers layers;
        layers.desktop = &desktop;
        platform::ScopedLayers scoped(layers);
        FakeRecognitionHost host;
        host.boxAnswer = answer;
        testsupport::ScriptedBlueCorePath path;
        path.outcome.nResult = c.result;

        EXPECT_EQ(IdentifyDevice(host, path, nullptr, interactive), c.result);
        if (!interactive && c.result != RR_MODE_MISMATCH) {
          EXPECT_TRUE(host.boxes.empty());
          EXPECT_TRUE(host.pages.empty());
          EXPECT_EQ(host.status[0], "On recognizing device.");
          continue;
        }
        ASSERT_EQ(host.boxes.size(), 1u);
        const RecognitionBox& box = host.boxes[0];
        EXPECT_EQ(box.strText.rfind(c.boxStart, 0), 0u) << box.strText;
        EXPECT_NE(box.strText.find("support@brenvik.com"), std::string::npos);
        EXPECT_NE(box.strText.find("[Diagnostic Log]"), std::string::npos);
        EXPECT_EQ(box.nSymbolKind, 1);
        EXPECT_EQ(box.cancel, std::optional<std::string>("SEND Email"));
        EXPECT_EQ(box.ok, "OK");
        EXPECT_EQ(box.cx, 520);
        EXPECT_EQ(box.cy, 180);
        EXPECT_EQ(desktop.urls, answer == kBoxResultCancel ? std::vector<std::string>{"mailto:support@brenvik.com"}
                                                           : std::vector<std::string>{});
        EXPECT_EQ(host.pages, (std::vector<int>{1}));
        EXPECT_EQ(host.status[0], c.status);  // kept once the welcome page is shown
        EXPECT_TRUE(host.shownError);
        // Said under the box already, not that the recognition still runs.
        EXPECT_EQ(host.underBoxes[0].text, c.status);
        EXPECT_TRUE(host.underBoxes[0].bError);
      }
    }
  }
}

TEST_F(Presentation, ActivatedDeviceOnlyWhenInteractive) {
  m_blueCore.outcome.nResult = RR_ACTIVATED;
  EXPECT_EQ(Identify(nullptr, false), RR_ACTIVATED);
  EXPECT_TRUE(m_host.boxes.empty());
  EXPECT_TRUE(m_host.enteredMode.empty());

  EXPECT_EQ(Identify(nullptr, true), RR_ACTIVATED);
  EXPECT_EQ(m_host.status[0], "Device activated. Ready for DEVICE RECOGNITION.");
  EXPECT_FALSE(m_host.shownError);
  EXPECT_EQ(m_host.enteredMode, (std::vector<int>{1}));
  ASSERT_EQ(m_host.boxes.size(), 1u);
  const RecognitionBox& box = m_host.boxes[0];
  EXPECT_EQ(box.strText.rfind("Device has successfully been activated upon recognition.\n", 0), 0u);
  EXPECT_NE(box.strText.find("\n\n1. Unplug the USB cable from PC.\n\n2. Power off your Brenvik product"),
            std::string::npos);
  EXPECT_NE(box.strText.find("4. Press the [NEXT >] button.\r\n"), std::string::npos);
  EXPECT_EQ(box.nSymbolKind, 0);
  EXPECT_FALSE(box.cancel);
  EXPECT_EQ(box.cx, 550);
  EXPECT_EQ(box.cy, 290);
  EXPECT_TRUE(m_host.pages.empty());
}

TEST_F(Presentation, OtherModelNamesTheTargetOverAFailure) {
  for (bool interactive : {true, false}) {
    FakeRecognitionHost host;
    testsupport::ScriptedBlueCorePath path;
    path.outcome.nResult = RR_OTHER_MODEL;
    path.fill = [](IRecognitionHost& h) { h.SetValue(SharedValue::DeviceTarget, 0x3052); };
    EXPECT_EQ(IdentifyDevice(host, path, nullptr, interactive), RR_OTHER_MODEL);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].strText, "A device other than the Belvo is recognized. Select the appropriate device.\n");
    EXPECT_EQ(host.boxes[0].nSymbolKind, 1);
    EXPECT_FALSE(host.boxes[0].cancel);
    EXPECT_EQ(host.boxes[0].cx, 440);
    EXPECT_EQ(host.boxes[0].cy, 130);
    EXPECT_EQ(host.pages, (std::vector<int>{1}));
    EXPECT_EQ(host.status[0], "welcome");  // the welcome page's own status
    // Under the box the recognition is said to have failed, not to run.
    EXPECT_EQ(host.underBoxes[0].text, "Failed to recognize device");
    EXPECT_TRUE(host.underBoxes[0].bError);
  }
}

TEST_F(Presentation, BlueCoreResultsGoThroughTheCountChecks) {
  // One device expected, two present.
  Found(RR_RECOGNIZED, 0x4D10, 0x4D10, {2, 0x4D10, 0x4D10, 1, 1, 0, 0});
  EXPECT_EQ(Identify(nullptr, false), RR_TOO_MANY_DEVICES);
  EXPECT_EQ(m_host.Get(SharedValue::Busy), 0);
}

}  // namespace
