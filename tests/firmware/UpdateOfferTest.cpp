// The new-firmware offer: when the server's version counts as newer, and the
// version texts of the page and the offer box.
#include <gtest/gtest.h>

#include <functional>
#include <optional>


#include "firmware/FirmwareTexts.h"
#include "firmware/UpdateOffer.h"
#include "firmware/UpdatePageTexts.h"
#include "text/Format.h"
#include "text/Language.h"
#include "text/Texts.h"

namespace {

struct NewerCase {
  const char* name;
  int nTarget;
  FirmwareVersion device;
  FirmwareVersion server;
  std::optional<bool> partner;
  bool bNewer;
};

class ServerVersionNewerTest : public ::testing::TestWithParam<NewerCase> {};

TEST_P(ServerVersionNewerTest, Rule) {
  const NewerCase& c = GetParam();
  EXPECT_EQ(IsServerVersionNewer(c.nTarget, c.device, c.server, c.partner), c.bNewer);
}

const NewerCase kNewerCases[] = {
    {"MinorAhead", 0x6010, {1, 2, 0, 0}, {1, 3, 0, 0}, {}, true},
    {"MajorAhead", 0x6010, {1, 9, 0, 0}, {2, 0, 0, 0}, {}, true},
    {"Same", 0x6010, {1, 2, 0, 0}, {1, 2, 0, 0}, {}, false},
    {"DeviceAhead", 0x6010, {1, 3, 0, 0}, {1, 2, 0, 0}, {}, false},
    {"SecondaryNumberAhead", 0x6010, {1, 2, 0, 1}, {1, 2, 0, 2}, {}, true},
    {"ReleaseCandidateGetsTheRelease", 0x6010, {1, 2, 1, 4}, {1, 2, 0, 0}, {}, true},
    {"ReleaseCandidateOfNewerVersion", 0x6010, {1, 3, 1, 0}, {1, 2, 0, 0}, {}, false},
    {"NumberedModelNumberOnPlainDevice", 0x3340, {1, 2, 0, 7}, {1, 2, 0, 1}, {}, true},
    {"NumberedModelNoNumber", 0x3340, {1, 2, 0, 0}, {1, 2, 0, 0}, {}, false},
    {"NumberedModelUpdateDeviceSame", 0x3340, {1, 2, 2, 3}, {1, 2, 0, 3}, {}, false},
    {"NumberedModelUpdateDeviceOlder", 0x3340, {1, 2, 2, 2}, {1, 2, 0, 3}, {}, true},
    {"CameraTypePairFirst", 0x3020, {3, 4, 1, 0}, {3, 5, 1, 0}, {}, true},
    {"CameraOlderPair", 0x3020, {9, 9, 1, 1}, {0, 0, 1, 0}, {}, false},
    {"PartnerAlwaysOffered", 0x5060, {4, 2, 0, 0}, {4, 2, 0, 0}, true, true},
    {"NotPartnerUsualRule", 0x5060, {4, 2, 0, 0}, {4, 3, 0, 0}, false, true},
    {"UnreadDeviceNeverOffered", 0x5060, {4, 2, 0, 0}, {5, 0, 0, 0}, std::nullopt, false},
};

INSTANTIATE_TEST_SUITE_P(Offer, ServerVersionNewerTest, ::testing::ValuesIn(kNewerCases),
                         [](const ::testing::TestParamInfo<NewerCase>& info) { return info.param.name; });

TEST(UpdateOfferTest, NoOfferWithoutAServerVersion) {
  // The partner batch of 0x5060 counts as newer whatever the versions; an
  // unreachable server still gives no offer.
  EXPECT_TRUE(IsServerVersionNewer(0x5060, {4, 2, 0, 0}, {0, 0, 0, 0}, true));
  EXPECT_FALSE(ShouldOfferUpdate(0x5060, FirmwareVersion{4, 2, 0, 0}, {0, 0, 0, 0}, true));
  EXPECT_TRUE(ShouldOfferUpdate(0x5060, FirmwareVersion{4, 2, 0, 0}, {4, 2, 0, 0}, true));
  // A release candidate 0.0 device against no version.
  EXPECT_FALSE(ShouldOfferUpdate(0x6010, FirmwareVersion{0, 0, 1, 0}, {0, 0, 0, 0}, {}));
}

// A device that did not report its version is offered nothing: not the
// partner batch, not the device found in firmware-management mode's 0.0.
TEST(UpdateOfferTest, NoOfferWithoutTheDevicesVersion) {
  for (const int nTarget : {0x4D10, 0x5060, 0x3020}) {
    SCOPED_TRACE(nTarget);
    EXPECT_FALSE(ShouldOfferUpdate(nTarget, std::nullopt, {4, 3, 0, 0}, true));
    EXPECT_TRUE(ShouldOfferUpdate(nTarget, FirmwareVersion{0, 0, 0, 0}, {4, 3, 0, 0}, true));
  }
}

TEST(UpdateOfferTest, VersionTexts) {
  EXPECT_EQ(FormatServerVersion(0x6010, {3, 1, 0, 2}), "3.1.2");
  EXPECT_EQ(FormatServerVersion(0x6010, {3, 1, 0, 0}), "3.1");
  EXPECT_EQ(FormatServerVersion(0x5345, {3, 1, 0, 0}), "3.1.0");
  EXPECT_EQ(FormatServerVersion(0x3020, {3, 4, 1, 0}), "1.0.3.4");

  EXPECT_EQ(FormatDeviceVersion(0x6010, {1, 2, 1, 3}), "1.2rc3");
  EXPECT_EQ(FormatDeviceVersion(0x6010, {1, 2, 1, 0}), "1.2rc");
  EXPECT_EQ(FormatDeviceVersion(0x6010, {1, 2, 2, 5}), "1.2.5");
  EXPECT_EQ(FormatDeviceVersion(0x5346, {1, 2, 2, 0}), "1.2.0");
  EXPECT_EQ(FormatDeviceVersion(0x6010, {1, 2, 0, 5}), "1.2");
  EXPECT_EQ(FormatDeviceVersion(0x3020, {3, 4, 1, 0}), "1.0.3.4");

  EXPECT_EQ(FormatLatestVersionLabel(0x6010, {3, 1, 0, 2}, false, "w.img", LANG_ENGLISH),
            "Latest Version: v3.1.2 (w.img)");
  EXPECT_EQ(FormatLatestVersionLabel(0x6010, {3, 1, 0, 0}, true, "w.img", -1), "Latest Version: v3.1");
  // The label separator of the language, as in the offer box's own labels.
  EXPECT_EQ(FormatLatestVersionLabel(0x6010, {3, 1, 0, 0}, true, "w.img", LANG_FRENCH),
            "Dernière version\u00A0: v3.1");
  EXPECT_EQ(FormatLatestVersionLabel(0x6010, {3, 1, 0, 0}, true, "w.img", LANG_CHINESE), "最新版本：v3.1");
}

// The page's version label from what came back for the index: a wait is no
// failure, a server that answered is not one that was not reached, an answer
// that is not an index is said as such, and an index without the model is no
// failure at all. Whatever the server said is said in closed sentences, as
// the status line below says it.
TEST(UpdateOfferTest, LatestVersionLabelSaysWhatTheServerSaid) {
  using enum ServerListAnswer;
  const FirmwareVersion none{};
  const FirmwareVersion v20{2, 0, 0, 0};
  const auto outcome = [](ServerListAnswer answer, int nStatus = 0) {
    return std::optional<ServerListOutcome>(ServerListOutcome{answer, nStatus});
  };
  const struct {
    const char* name;
    std::optional<ServerListOutcome> index;
    FirmwareVersion server;
    bool bVariants;
    std::function<std::string(int)> expected;
  } cases[] = {
      {"asking", std::nullopt, none, false, GetStrCheckingServer},
      {"no connection", outcome(kNoConnection), none, false,
       [](int l) { return EndSentence(GetStrCannotConnectServer(l), l); }},
      {"not on the server", outcome(kNotOnServer, 404), none, false, GetStrListNotOnServer},
      {"refused", outcome(kRefused, 500), none, false, [](int l) { return GetStrListRefused(500, l); }},
      {"empty", outcome(kEmpty), none, false, GetStrListEmpty},
      {"not an index", outcome(kNotAList), none, false, GetStrListNotSent},
      {"without the model", outcome(kWithoutModel), none, false,
       [](int l) { return EndSentence(GetStrNoFirmwareForModel(l), l); }},
      {"the model", outcome(kWithModel), v20, false,
       [](int l) { return FormatLatestVersionLabel(0x6010, {2, 0, 0, 0}, false, "q.img", l); }},
      {"the model's variants", outcome(kWithModel), v20, true,
       [](int l) { return FormatLatestVersionLabel(0x6010, {2, 0, 0, 0}, true, "q.img", l); }},
  };
  for (const auto& c : cases) {
    for (int l = 0; l < kUiLanguageCount; ++l) {
      const std::string label = LatestVersionLabel(c.index, 0x6010, c.server, c.bVariants, "q.img", l);
      EXPECT_EQ(label, c.expected(l)) << c.name << " " << l;
      if (c.index && c.server == none) {
        EXPECT_TRUE(EndsSentence(label)) << c.name << ": " << label;
      }
    }
  }
  EXPECT_EQ(LatestVersionLabel(outcome(kWithModel), 0x6010, v20, false, "q.img", LANG_ENGLISH),
            "Latest Version: v2.0 (q.img)");
  // Any number of a version makes it one: the four-number camera's 1.0.0.5
  // is stored with its first number 0, and is offered all the same.
  EXPECT_EQ(LatestVersionLabel(outcome(kWithModel), 0x3020, {0, 5, 1, 0}, false, "c.img", LANG_ENGLISH),
            "Latest Version: v1.0.0.5 (c.img)");
  EXPECT_TRUE(ShouldOfferUpdate(0x3020, FirmwareVersion{0, 3, 1, 0}, {0, 5, 1, 0}, {}));
  EXPECT_EQ(LatestVersionLabel(outcome(kNoConnection), 0x6010, none, false, "", LANG_GERMAN),
            "Verbindung zum Server nicht möglich.");
  EXPECT_EQ(LatestVersionLabel(outcome(kRefused, 403), 0x6010, none, false, "", LANG_ENGLISH),
            "The server refused to send the firmware list (HTTP\u00A0403).");
  EXPECT_EQ(LatestVersionLabel(outcome(kWithoutModel), 0x6010, none, false, "", LANG_GERMAN),
            "Keine Firmware für dieses Modell auf dem Server.");
}

}  // namespace
