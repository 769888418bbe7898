// The device rules file made from the known product ids.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "text/Language.h"
#include "transport/DeviceRules.h"
#include "transport/KnownDevices.h"
#include "transport/UsbVendor.h"

namespace {

// Reads the generated udev rules text back into records and checks them against the known product
// id lists, then compares the built file byte for byte with a fresh generation and checks the
// access-denied texts. A Rule keeps its source line beside the parsed keys, so the tests can also
// search for clauses that are not parsed.
struct Rule {
  std::string subsystem;
  std::string vendor;
  int productId = -1;
  std::string line;
};

// Yields one Rule per line that is neither empty nor a comment. A key that does not match keeps
// its default, so an incomplete rule still reaches the checks.
std::vector<Rule> ParseRules(const std::string& text) {
  std::vector<Rule> rules;
  std::istringstream in(text);
  std::string line;
  const std::regex subsystem(R"re(SUBSYSTEM=="(\w+)")re");
  // Only four lowercase hex digits match; an id written as 2F7B would leave the vendor empty.
  const std::regex vendor(R"re(ATTRS?\{idVendor\}=="([0-9a-f]{4})")re");
  const std::regex product(R"re(ATTRS?\{idProduct\}=="([0-9a-f]{4})")re");
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Rule rule;
    rule.line = line;
    std::smatch m;
    if (std::regex_search(line, m, subsystem)) rule.subsystem = m[1];
    if (std::regex_search(line, m, vendor)) rule.vendor = m[1];
    // Base 16 turns "d340" into 0xD340, the form the id lists use. Without a match the id stays
    // -1, which no uint16_t id equals.
    if (std::regex_search(line, m, product)) rule.productId = std::stoi(m[1], nullptr, 16);
    rules.push_back(rule);
  }
  return rules;
}

TEST(DeviceRules, EveryKnownIdIsGrantedToTheSeatOnly) {
  const std::vector<Rule> rules = ParseRules(BuildDeviceRules(0x2F7B));
  std::set<int> hid, usb;
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.line);
    EXPECT_EQ(rule.vendor, "2f7b");
    EXPECT_NE(rule.line.find("TAG+=\"uaccess\""), std::string::npos);
    EXPECT_EQ(rule.line.find("MODE"), std::string::npos);
    EXPECT_EQ(rule.line.find("GROUP"), std::string::npos);
    EXPECT_EQ(rule.line.find("RUN"), std::string::npos);
    if (rule.subsystem == "hidraw") {
      hid.insert(rule.productId);
    } else if (rule.subsystem == "usb") {
      EXPECT_NE(rule.line.find("ENV{DEVTYPE}==\"usb_device\""), std::string::npos);
      usb.insert(rule.productId);
    } else {
      ADD_FAILURE() << "rule of an unexpected subsystem";
    }
  }
  for (uint16_t id : KnownHidProductIds()) EXPECT_TRUE(hid.count(id)) << std::hex << id;
  for (uint16_t id : KnownUsbProductIds()) EXPECT_TRUE(usb.count(id)) << std::hex << id;
  // The ids a device switched over HID comes back with, which the update
  // follows it to.
  for (uint16_t id : KnownSwitchedUsbProductIds()) EXPECT_TRUE(usb.count(id)) << std::hex << id;
  // The loops above prove that no id is missing; the sizes catch extra ones, including a -1 from a
  // rule without a product id.
  EXPECT_EQ(hid.size(), KnownHidProductIds().size());
  // The sum holds only while the two USB lists share no id, since the set stores a shared one
  // once.
  EXPECT_EQ(usb.size(), KnownUsbProductIds().size() + KnownSwitchedUsbProductIds().size());

  // The HID ids of the recognition searches are among them.
  for (int id : {0x3310, 0x3320, 0x3330, 0x3340, 0x3341, 0x6811, 0x5345, 0x5346, 0xD340, 0x3120, 0x3220}) {
    EXPECT_TRUE(hid.count(id)) << std::hex << id;
  }
}

TEST(DeviceRules, BuiltFileIsTheOneInstalled) {
  // Binary mode keeps line endings untranslated for the exact comparison.
  std::ifstream in(ODM_BUILT_DEVICE_RULES, std::ios::binary);
  ASSERT_TRUE(in) << ODM_BUILT_DEVICE_RULES;
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), BuildDeviceRules(kDefaultMakerUsbVendorId));
  const std::string built = ODM_BUILT_DEVICE_RULES;
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole string is compared.
  EXPECT_EQ(built.substr(built.rfind('/') + 1), kDeviceRulesFileName);
  const std::string installed = GetDeviceRulesPath();
  EXPECT_EQ(installed.substr(installed.rfind('/') + 1), kDeviceRulesFileName);
}

TEST(DeviceRules, AccessDeniedTextInEveryLanguage) {
  const std::string english = GetStrHidAccessDenied(0);
  EXPECT_NE(english.find("permission denied"), std::string::npos);
  for (int language = 1; language < kUiLanguageCount; ++language) {
    const std::string text = GetStrHidAccessDenied(language);
    EXPECT_NE(text, english) << language;
    EXPECT_NE(text.find(GetDeviceRulesPath()), std::string::npos) << language;
    // A leftover "%s" would mean the path was never filled in.
    EXPECT_EQ(text.find("%s"), std::string::npos) << language;
  }
  // Numbers outside the language range fall back to English.
  EXPECT_EQ(GetStrHidAccessDenied(13), english);
  EXPECT_EQ(GetStrHidAccessDenied(-1), english);
}

}  // namespace
