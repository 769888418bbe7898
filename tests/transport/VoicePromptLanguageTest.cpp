// The voice-prompt language written into a device's configuration words.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "support/sim/SimHid.h"
#include "transport/HidReports.h"
#include "transport/VoicePromptLanguage.h"

namespace {

// The fill byte sits in both halves, so the word reads the same in either byte order.
constexpr uint16_t kFillWord = uint16_t(sim::kSimReplyFill << 8 | sim::kSimReplyFill);

struct Case {
  const char* what;
  bool v5;
  int words;                  // block size the device reports
  // Taking the type from the simulator's state keeps the table assignable to it if the array's
  // size changes.
  decltype(sim::SimDeviceState::config) config;
  int language;
  bool ok;                    // result and whether a write went out
  int writtenCount;           // word count of the write
  std::array<uint16_t, 4> after;  // words 0..3 on the device afterwards
};

TEST(VoicePromptLanguage, BlockSizesAndTheLanguageField) {
  // The language is the low five bits of word 3. 0xABE3 holds language 3 with bits 5 to 7 and the
  // high byte 0xAB set around it, so writing 9 must give 0xABE9; a change to any neighbouring bit
  // would show. Language 40 is 0x28, which cut to five bits leaves 8, hence 0x00E8 from 0x00E0.
  const decltype(sim::SimDeviceState::config) ten = {0x0101, 0x0202, 0x0303, 0xABE3, 5, 6, 7, 8, 9, 10};
  const Case cases[] = {
      {"three words: left alone", false, 3, ten, 9, false, 0, {0x0101, 0x0202, 0x0303, 0xABE3}},
      {"one word: left alone", false, 1, ten, 9, false, 0, {0x0101, 0x0202, 0x0303, 0xABE3}},
      // Words 2 and 3 go back as the device sent them past its count (the
      // simulator's fill), the language and bit 5 in word 3's low byte.
      {"two words become four", false, 2, ten, 9, true, 4, {0x0101, 0x0202, kFillWord, (kFillWord & 0xFFE0) | 0x29}},
      {"ten words: only the field", false, 10, ten, 9, true, 10, {0x0101, 0x0202, 0x0303, 0xABE9}},
      {"language 0 clears the field", false, 4, {1, 2, 3, 0x001F}, 0, true, 4, {1, 2, 3, 0x0000}},
      {"language cut to five bits", false, 4, {1, 2, 3, 0x00E0}, 40, true, 4, {1, 2, 3, 0x00E8}},
      {"v5: four words left alone", true, 4, ten, 9, false, 0, {0x0101, 0x0202, 0x0303, 0xABE3}},
      {"v5: two words left alone", true, 2, ten, 9, false, 0, {0x0101, 0x0202, 0x0303, 0xABE3}},
      {"v5: five words", true, 5, ten, 9, true, 5, {0x0101, 0x0202, 0x0303, 0xABE9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bus for each case keeps the request log and the configuration words of one case out of
    // the next.
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(0x3310);
    device->State().config = c.config;
    device->State().configWordCount = c.words;
    HidHandle handle = bus.Hid().Open(device->Path()).handle;

    const bool ok = c.v5 ? SetVoicePromptLanguageV5(handle, c.language) : SetVoicePromptLanguage(handle, c.language);
    EXPECT_EQ(ok, c.ok);
    int writes = 0;
    for (const auto& rq : device->Requests()) {
      // The log also holds the read that comes before a write, so other commands are skipped.
      if (rq[1] != HIDCMD_SET_PARAM) continue;
      ++writes;
      EXPECT_EQ(rq[2], HIDPARAM_CONFIG);
      EXPECT_EQ(rq[3], c.writtenCount);
    }
    EXPECT_EQ(writes, c.ok ? 1 : 0);
    const auto& config = device->State().config;
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::array<uint16_t, 4>{config[0], config[1], config[2], config[3]}), c.after);
    // Only the ten-word write reaches the last word, which must come back unchanged.
    if (c.writtenCount == 10) {
      EXPECT_EQ(config[9], 10);
    }
  }
}

TEST(VoicePromptLanguage, FailedReadOrRefusedWrite) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  auto device = bus.AddHidDevice(0x3310);
  HidHandle handle = bus.Hid().Open(device->Path()).handle;

  // One logged request means the setter stopped at the failed read and sent no write built on
  // missing words.
  device->InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_CONFIG, {sim::SimFaultKind::NoReply});
  EXPECT_FALSE(SetVoicePromptLanguage(handle, 3));
  EXPECT_EQ(device->Requests().size(), 1u);

  device->InjectFaultOn(HIDCMD_SET_PARAM, HIDPARAM_CONFIG, {sim::SimFaultKind::WrongStatus, 2});
  EXPECT_FALSE(SetVoicePromptLanguage(handle, 3));

  EXPECT_FALSE(SetVoicePromptLanguage(HidHandle(), 3));
}

}  // namespace
