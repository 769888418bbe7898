// The launcher's command line: what a device is given, and the mistakes it
// refuses with a reason.
#include <gtest/gtest.h>

#include "launcher/LaunchOptions.h"
#include "launcher/SimWorld.h"

namespace {

using launcher::DeviceFault;
using launcher::LaunchOptions;
using launcher::ParseLaunchOptions;
using launcher::Version;

// Feeds argument lists to ParseLaunchOptions and checks either the options that come out or the
// reason left in the error string. Two of the tests go on to SimWorld::Make, which can still
// refuse a device that parsed, and read the lines its world describes itself with. A device's
// option belongs to the last --device before it, so the order inside an argument list matters.
// Refusals are matched by a fragment of their text, so rewording a message means changing its row
// here.
TEST(LaunchOptions, OptionsDescribeTheDeviceBeforeThem) {
  std::string error;
  const std::optional<LaunchOptions> o = ParseLaunchOptions(
      {"--device", "0x4D15", "--version", "4.2", "--name", "Rider", "--speed-dial", "*31#+4312,#31*,",
       "--fm", "1:87.5,,101.75", "--rds", "off", "--config", "0x0012,7", "--fault", "no-reply",
       "--device", "3340", "--firmware-mode", "--ps", "0x02A4=42,0", "--ps-unreadable", "--fault", "no-reply:3", "--fault", "permission-denied",
       "--fault", "disconnect-during-update", "--fault", "link-error:5", "--backup-version", "4.0", "--program-version", "2.0", "--card",
       "--chip-writes-disabled", "--usb-full-speed", "--language", "ru"},
      &error);
  ASSERT_TRUE(o) << error;
  ASSERT_EQ(o->devices.size(), 2u);
  const launcher::DeviceOptions& a = o->devices[0];
  EXPECT_EQ(a.nModel, 0x4D15);
  EXPECT_EQ(a.version, (Version{4, 2}));
  EXPECT_EQ(a.name, "Rider");
  // The value is split at its commas, and the trailing comma leaves the third number empty rather
  // than missing.
  EXPECT_EQ(a.speedDial, (std::array<std::string, 3>{"*31#+4312", "#31*", ""}));
  EXPECT_EQ(a.fmRegion, 1);
  // Presets are kept as hundredths: 87.5 becomes 8750 and 101.75 becomes 10175. The empty place
  // between the two commas stays 0, and so do the seven places after the third, which the
  // initializer leaves out.
  EXPECT_EQ(a.fmPresets, (std::array<int, 10>{8750, 0, 10175}));
  EXPECT_EQ(a.rds, false);
  EXPECT_EQ(a.config, (std::vector<std::uint16_t>{0x12, 7}));
  EXPECT_EQ(a.faults, (std::vector<DeviceFault>{DeviceFault::kNoReply}));
  EXPECT_EQ(a.nRepliesBeforeSilence, 0);  // silent from its first request
  EXPECT_FALSE(a.bFirmwareManagement);
  EXPECT_FALSE(a.bPsUnreadable);
  const launcher::DeviceOptions& b = o->devices[1];
  EXPECT_EQ(b.nModel, 0x3340);  // model codes are hexadecimal without 0x too
  // No --version follows the second --device, so this is the default version.
  EXPECT_EQ(b.version, (Version{4, 2}));
  EXPECT_TRUE(b.bFirmwareManagement);
  // Words are decimal unless they carry 0x, so 42 is forty-two here, whereas the model code 3340
  // above was read as hexadecimal.
  EXPECT_EQ(b.psKeys.at(0x02A4), (std::vector<std::uint16_t>{42, 0}));
  EXPECT_TRUE(b.bPsUnreadable);
  // --fault adds to the list each time it is given, in the order given, which is why link-error is
  // the last. The number after the colon is not part of the list; it goes to a field of its own,
  // checked below.
  EXPECT_EQ(b.faults.size(), 4u);
  EXPECT_EQ(b.faults.back(), DeviceFault::kLinkError);
  EXPECT_EQ(b.nRepliesBeforeSilence, 3);
  EXPECT_EQ(b.nRequestsBeforeLinkError, 5);  // a count of its own
  EXPECT_TRUE(o->bServer);  // a backup version implies the server
  EXPECT_EQ(o->backupVersion, (Version{4, 0}));
  EXPECT_EQ(o->programVersion, (Version{2, 0}));
  EXPECT_TRUE(o->bCard);
  EXPECT_TRUE(o->bChipWritesDisabled);
  EXPECT_TRUE(o->bUsbFullSpeed);
  EXPECT_EQ(o->nLanguage, 8);
  // A card slower than the share is a card.
  const std::optional<LaunchOptions> slow = ParseLaunchOptions({"--share-slow", "100", "--card-slow", "300"}, &error);
  ASSERT_TRUE(slow) << error;
  EXPECT_EQ(slow->nShareSlowMs, 100);
  EXPECT_EQ(slow->nCardSlowMs, 300);
  EXPECT_TRUE(slow->bCard);
}

TEST(LaunchOptions, MistakesAreRefusedWithTheirReason) {
  // Each row is expected to fail in the parser itself, before any world is made. 0x10000 and 70000
  // are past 65535, the most that 16 bits hold. A fault's name is matched whole, so no-replyx is
  // not taken for no-reply, and a colon with no number after it is a mistake rather than a fault
  // without a count.
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--version", "1.0"}, "give --device first"},
      {{"--device"}, "needs a value"},
      {{"--device", "0"}, "not a model code"},
      {{"--device", "0x10000"}, "not a model code"},
      {{"--device", "zz"}, "not a model code"},
      {{"--device", "0x4D15", "--version", "4"}, "not a version"},
      {{"--device", "0x4D15", "--version", "4.x"}, "not a version"},
      {{"--device", "0x4D15", "--speed-dial", "1,2,3,4"}, "more than three"},
      {{"--device", "0x4D15", "--speed-dial", "12a"}, "only 0-9"},
      {{"--device", "0x4D15", "--fm", "16:87.5"}, "not REGION"},
      {{"--device", "0x4D15", "--fm", "0:abc"}, "not a frequency"},
      {{"--device", "0x4D15", "--rds", "yes"}, "not on or off"},
      {{"--device", "0x4D15", "--config", "1,70000"}, "16-bit words"},
      {{"--device", "0x4D15", "--ps", "0x02A4"}, "KEY=WORD"},
      {{"--device", "0x4D15", "--fault", "fire"}, "not a fault"},
      {{"--device", "0x4D15", "--fault", "no-reply:"}, "not a fault"},
      {{"--device", "0x4D15", "--fault", "no-reply:-1"}, "not a fault"},
      {{"--device", "0x4D15", "--fault", "no-replyx"}, "not a fault"},
      {{"--device", "0x4D15", "--fault", "link-error:"}, "not a fault"},
      {{"--device", "0x4D15", "--fault", "link-error:x"}, "not a fault"},
      {{"--device", "0x4D15", "--fault", "link-errors"}, "not a fault"},
      {{"--language", "xx"}, "not a language code"},
      {{"--tour", "/tmp/x", "--server"}, "brings its own devices"},
      {{"--tour", "/tmp/x", "--chip-writes-disabled"}, "brings its own devices"},
      {{"--tour", "/tmp/x", "--usb-full-speed"}, "brings its own devices"},
      {{"--card-slow", "0"}, "not a number of ms"},
      {{"--share-slow", "12x"}, "not a number of ms"},
      {{"--share-slow", "100", "--data", "/tmp/x"}, "no --data with it"},
      {{"--tour", "/tmp/x", "--card-slow", "300"}, "brings its own devices"},
      {{"--frobnicate"}, "unknown option"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that a reason left by an earlier row cannot satisfy the check on
    // this one.
    std::string error;
    EXPECT_FALSE(ParseLaunchOptions(c.args, &error)) << c.args.back();
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.args.back() << ": " << error;
  }
}

TEST(LaunchOptions, ServerAnswersStandInForItsFiles) {
  using Answer = launcher::ServerAnswerOption;
  std::string error;
  const std::optional<LaunchOptions> o = ParseLaunchOptions(
      {"--server-answer", "index=html", "--server-answer", "firmware=404", "--server-answer", "backup=cut",
       "--server-answer", "installer=empty"},
      &error);
  ASSERT_TRUE(o) << error;
  // --server was not given: asking for an answer is enough to have the server.
  EXPECT_TRUE(o->bServer);
  // The answers are kept in command-line order, and the indexes below rely on that.
  ASSERT_EQ(o->serverAnswers.size(), 4u);
  EXPECT_EQ(o->serverAnswers[0].files, Answer::Files::kIndex);
  EXPECT_EQ(o->serverAnswers[0].body, Answer::Body::kHtml);
  EXPECT_EQ(o->serverAnswers[1].files, Answer::Files::kFirmware);
  EXPECT_EQ(o->serverAnswers[1].nStatus, 404);
  // A numeric answer sets the status and leaves the body alone, while a word such as html or cut
  // chooses the body.
  EXPECT_EQ(o->serverAnswers[1].body, Answer::Body::kAsIs);
  EXPECT_EQ(o->serverAnswers[2].body, Answer::Body::kCut);
  EXPECT_EQ(o->serverAnswers[3].files, Answer::Files::kInstaller);
  EXPECT_EQ(o->serverAnswers[3].body, Answer::Body::kEmpty);

  // In turn: no equals sign, nothing after it, an unknown kind of file, and three answers that are
  // not taken. A number alone is not enough, since 404 is accepted above and 200 and 600 are
  // refused.
  for (const char* wrong : {"index", "index=", "list=404", "firmware=200", "firmware=600", "firmware=teapot"}) {
    EXPECT_FALSE(ParseLaunchOptions({"--server-answer", wrong}, &error)) << wrong;
    EXPECT_NE(error.find("not WHAT=ANSWER"), std::string::npos) << wrong << ": " << error;
  }
}

// A device the launcher cannot make as asked is refused, with the reason,
// rather than started as something else.
TEST(LaunchOptions, TheWorldRefusesDevicesItCannotMake) {
  // These lists are well formed, and what is wrong is the option for that model. 4.12, for
  // example, parses as a version and is refused only when the device is to be made, and key 0x0298
  // is given three words where it holds one.
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--device", "0x3340", "--firmware-mode"}, "firmware-management mode"},
      {{"--device", "0x4D15", "--fault", "permission-denied"}, "permission-denied concerns HID"},
      {{"--device", "0x3030", "--fault", "disconnect-during-update"}, "no firmware transfer"},
      {{"--device", "0x3340", "--fault", "replaced-after-update"}, "updates through its chip"},
      {{"--device", "0x3340", "--fault", "keeps-no-version"}, "keeps-no-version needs a model the launcher updates"},
      // The launcher identifies these models itself: the program never asks
      // them anything, and would recognise them all the same; only an act
      // on a model the launcher updates asks them.
      {{"--device", "0x3030", "--fault", "no-reply"}, "no-reply needs a model the program identifies itself"},
      {{"--device", "0x3030", "--fault", "link-error"}, "link-error needs a model the program identifies itself"},
      {{"--device", "0x3030", "--fault", "link-error:3"}, "the launcher identifies this one"},
      {{"--device", "0x6010", "--fault", "permission-denied"}, "permission-denied needs a model the program"},
      {{"--device", "0x4D15", "--fault", "silent-at-update"}, "silent-at-update needs a model the launcher updates"},
      {{"--device", "0x3030", "--fault", "silent-at-update"}, "silent-at-update needs a model the launcher updates"},
      {{"--device", "0x3340", "--ps", "0x02A4=1"}, "give --config instead"},
      {{"--device", "0x3340", "--ps-unreadable"}, "only the models read through their chip"},
      {{"--device", "0x4D15", "--version", "4.12"}, "one digit after the point"},
      {{"--device", "0x4D15", "--ps", "0x0298=1,2,3"}, "holds 1 words"},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<LaunchOptions> options = ParseLaunchOptions(c.args, &error);
    // Parsing has to succeed here, otherwise the refusal checked next would not be the world's
    // own.
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(launcher::SimWorld::Make(*options, &error), nullptr) << c.args.back();
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.args.back() << ": " << error;
  }
  // Each fault where the model shows it.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--device", "0x3340", "--fault", "permission-denied"},
           {"--device", "0x3340", "--fault", "link-error:1"},
           {"--device", "0x4D15", "--fault", "no-reply:2"},
           {"--device", "0x6010", "--fault", "disconnect-during-update"},
           {"--device", "0x6010", "--fault", "link-error:3"},
           {"--device", "0x4210", "--fault", "no-reply:1"},
           {"--device", "0x4210", "--fault", "silent-at-update"},
           {"--device", "0x3340", "--fault", "silent-at-update"},
           {"--device", "0x4D10", "--fault", "replaced-after-update"},
           {"--device", "0x5060", "--fault", "keeps-no-version"}}) {
    std::string error;
    const std::optional<LaunchOptions> options = ParseLaunchOptions(args, &error);
    ASSERT_TRUE(options) << error;
    // The counterpart of the table above: permission-denied is refused there for 0x4D15 and 0x6010
    // but made here for 0x3340, and silent-at-update is refused for 0x4D15 and 0x3030 but made for
    // 0x4210 and 0x3340. A fault's model rule therefore has to hold from both sides when it is
    // changed.
    EXPECT_NE(launcher::SimWorld::Make(*options, &error), nullptr) << args[1] << " " << args.back() << ": " << error;
  }
  std::string error;
  // --firmware-mode and --ps-unreadable come after the second --device and so apply to 0x4D15
  // alone. Were they placed after 0x3340, the world would be refused, as the table above shows for
  // each of them.
  const std::optional<LaunchOptions> options =
      ParseLaunchOptions({"--device", "0x3340", "--device", "0x4D15", "--firmware-mode", "--ps-unreadable", "--card"},
                         &error);
  const std::unique_ptr<launcher::SimWorld> world = launcher::SimWorld::Make(*options, &error);
  ASSERT_NE(world, nullptr) << error;
  const std::vector<std::string> lines = world->Describe();
  // One line for each device in command-line order, then one for the card. The count is asserted
  // because the lines are indexed below.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("found over HID"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("firmware-management mode, its persistent store unreadable"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("removable card"), std::string::npos) << lines[2];
}

// A unit the launcher identifies keeps what its pages save, but for a page
// the program writes through a chip, which the unit has not.
TEST(LaunchOptions, AUnitTheLauncherIdentifiesIsSaidToKeepItsPages) {
  std::string error;
  // Two models that differ in one page: the speed-dial numbers of 0x6810 are written through a
  // chip, and those of 0x6010 are not.
  const std::optional<LaunchOptions> options =
      ParseLaunchOptions({"--device", "0x6010", "--device", "0x6810"}, &error);
  ASSERT_TRUE(options) << error;
  const std::unique_ptr<launcher::SimWorld> world = launcher::SimWorld::Make(*options, &error);
  ASSERT_NE(world, nullptr) << error;
  const std::vector<std::string> lines = world->Describe();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("keeps what the program writes to its model"), std::string::npos) << line;
    // Equality with npos means the text is absent, the opposite of the check before it.
    EXPECT_EQ(line.find("cannot be written"), std::string::npos) << line;
  }
  // The first unit's line may name no failing page at all, while the second's has to name the
  // speed-dial page.
  EXPECT_EQ(lines[0].find("fails"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("saving its speed-dial numbers fails"), std::string::npos) << lines[1];
}

// The minor number stays a single digit, so 4.2 steps to 4.3 but 4.9 carries over to 5.0. That
// agrees with the world's refusal of 4.12 above. The major number has no such limit at ten, as
// 12.0 shows.
TEST(LaunchOptions, NextVersionStepsTheMinorNumber) {
  EXPECT_EQ(launcher::NextVersion({4, 2}), (Version{4, 3}));
  EXPECT_EQ(launcher::NextVersion({4, 9}), (Version{5, 0}));
  EXPECT_EQ(launcher::VersionText({12, 0}), "12.0");
}

}  // namespace
