// The one rule that turns a BlueCore device's version keys into its firmware
// version, over every state the two keys can be in, and the reads it is
// given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/sim/SimHid.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"
#include "transport/PsVersionKeys.h"

namespace {

using A = PsKeyAnswer;

PsKeyRead Value(uint8_t b0, uint8_t b2 = 0, uint8_t b3 = 0, uint8_t b1 = 0) { return {A::kValue, {b0, b1, b2, b3}}; }
const PsKeyRead kMissing{A::kMissing, {}};
const PsKeyRead kRefused{A::kRefused, {}};
const PsKeyRead kUnanswered{A::kUnanswered, {}};

std::string Text(const PsVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + " " + std::to_string(v.secondaryType) + "/" +
         std::to_string(v.secondary) + (v.bSaid ? "" : " unread") + (v.bKeptInVersionKey ? "" : " not kept") +
         (v.bClearVersionKey ? " clear" : "");
}

TEST(PsVersionKeys, EveryStateOfTheTwoKeys) {
  struct Case {
    const char* name;
    int nModel;
    PsKeyRead version;      // 0x02A4 (b0, b2 number, b3 type)
    PsKeyRead alternative;  // 0x0293
    // major.minor type/number; "unread" (not said), "not kept" (not a
    // number the firmware keeps in 0x02A4), "clear" (0x02A4 to be cleared)
    const char* expected;
  };
  const Case cases[] = {
      // A model with the alternative key: 0x02A4 holds a version...
      {"3.0, alternative 2.1", 0x4D10, Value(30, 1, 3), Value(21), "2.1 0/0 not kept clear"},
      {"3.0, alternative 0.3 keeps it", 0x4D10, Value(30, 1, 3), Value(3), "3.0 0/0"},
      {"3.0, alternative 3.2 keeps it", 0x4D10, Value(30, 1, 3), Value(32), "3.0 0/0"},
      {"3.2 whatever the alternative", 0x4D10, Value(32, 1, 3), Value(21), "3.2 0/0"},
      {"3.0, no alternative", 0x4D10, Value(30, 1, 3), kMissing, "3.0 3/1"},
      {"3.0, alternative refused", 0x4D10, Value(30, 1, 3), kRefused, "3.0 3/1"},
      // ...holds 0 (cleared: the alternative key decides, or the fallback
      // of firmware that keeps no number there)...
      {"zero, alternative 2.1", 0x4D10, Value(0, 1, 3), Value(21), "2.1 0/0 not kept clear"},
      {"zero, alternative 0.3", 0x4D10, Value(0, 1, 3), Value(3), "0.3 0/0 not kept"},
      {"zero, alternative zero", 0x4D10, Value(0, 1, 3), Value(0), "0.0 0/0 not kept"},
      {"zero, no alternative", 0x4D10, Value(0, 1, 3), kMissing, "3.0 0/0 not kept"},
      {"zero, no alternative, 0x4D40", 0x4D40, Value(0), kMissing, "4.3 0/0 not kept"},
      {"zero, alternative refused", 0x4D10, Value(0, 1, 3), kRefused, "3.0 0/0 unread not kept"},
      // ...is not kept...
      {"missing, alternative 2.1", 0x4D10, kMissing, Value(21), "2.1 0/0 not kept clear"},
      {"missing, alternative 0.0", 0x4D30, kMissing, Value(0), "0.0 0/0 not kept"},
      {"neither key", 0x4D10, kMissing, kMissing, "3.0 0/0 not kept"},
      {"neither key, 0x4D30", 0x4D30, kMissing, kMissing, "4.2 0/0 not kept"},
      {"neither key, 0x4D40", 0x4D40, kMissing, kMissing, "4.3 0/0 not kept"},
      {"missing, alternative refused", 0x4D10, kMissing, kRefused, "3.0 0/0 unread not kept"},
      // ...or is refused.
      {"refused, alternative 2.1", 0x4D10, kRefused, Value(21), "2.1 0/0 not kept clear"},
      {"refused, no alternative", 0x4D10, kRefused, kMissing, "3.0 0/0 unread not kept"},
      {"both refused", 0x4D10, kRefused, kRefused, "3.0 0/0 unread not kept"},
      {"no answer", 0x4D10, kUnanswered, kUnanswered, "3.0 0/0 unread not kept"},
      // Other models never look at the alternative key; a cleared key gives
      // their default version, as a key they do not keep.
      {"other model, 2.3", 0x4D15, Value(23, 1, 3), Value(21), "2.3 3/1"},
      {"other model, 3.2", 0x5010, Value(32), kMissing, "3.2 0/0"},
      {"other model, 4.2", 0x5060, Value(42), kMissing, "4.2 0/0"},
      {"other model, zero: its default", 0x4D15, Value(0, 1, 3), Value(21), "1.2 0/0 not kept"},
      {"other model, zero: its default 3.2", 0x5010, Value(0), kMissing, "3.2 0/0 not kept"},
      {"other model, zero: its default 4.2", 0x5060, Value(0), kMissing, "4.2 0/0 not kept"},
      {"other model, zero: its default 3.3", 0x5020, Value(0), kMissing, "3.3 0/0 not kept"},
      {"other model, zero: its default 5.2", 0x5061, Value(0), kMissing, "5.2 0/0 not kept"},
      {"other model, missing", 0x5060, kMissing, Value(21), "4.2 0/0 not kept"},
      {"other model, refused", 0x4D15, kRefused, Value(21), "1.2 0/0 unread not kept"},
      {"model without a default", 0x5099, kMissing, kMissing, "0.0 0/0 not kept"},
      // The camera keeps four numbers.
      {"camera", 0x3020, Value(4, 2, 1, 3), kMissing, "1.2 3/4"},
      {"camera, its last number 0", 0x3020, Value(0, 2, 1, 3), kMissing, "1.2 3/0"},
      {"camera without its key", 0x3020, kMissing, kMissing, "1.0 1/0 not kept"},
      {"camera refused", 0x3020, kRefused, kMissing, "1.0 1/0 unread not kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PsVersion v = DecidePsVersion(c.nModel, {c.version, c.alternative});
    EXPECT_EQ(Text(v), c.expected);
    // Once identification has cleared 0x02A4, the keys still give the
    // version identification took: a check after it finds the same.
    if (v.bClearVersionKey) {
      const PsVersion cleared = DecidePsVersion(c.nModel, {Value(0), c.alternative});
      EXPECT_EQ(Text(cleared), Text(v));
    }
  }
}

// 0x02A4 first, 0x0293 only for the models that keep it, and nothing after
// a read without an answer.
TEST(PsVersionKeys, ReadsOfTheKeys) {
  struct Case {
    const char* name;
    uint16_t nModel;
    int nSilentAfter;  // requests answered before the device falls silent; -1: all
    std::vector<uint16_t> reads;
    bool bUnanswered;
  };
  const Case cases[] = {
      {"alternative-key model", 0x4D10, -1, {kPsKeyVersion, kPsKeyVersionAlt}, false},
      {"other model", 0x4D15, -1, {kPsKeyVersion}, false},
      {"silent at the version", 0x4D10, 0, {kPsKeyVersion}, true},
      {"silent at the alternative", 0x4D10, 1, {kPsKeyVersion, kPsKeyVersionAlt}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimBus bus;
    auto device = bus.AddBlueCoreDevice(c.nModel);
    device->SetKeyBytes(kPsKeyVersionAlt, {21, 0, 0, 0});
    if (c.nSilentAfter >= 0) device->FallSilentAfter(c.nSilentAfter);
    platform::ScopedLayers layers(bus.Layers());
    auto transport = bus.Dfu().NewTransport();
    ASSERT_TRUE(transport->ConnectDevice(device->Path()));
    CPsStore store(*transport);
    const PsVersionKeys keys = ReadPsVersionKeys(store, c.nModel);
    EXPECT_EQ(device->Reads(), c.reads);
    EXPECT_EQ(keys.Unanswered(), c.bUnanswered);
    if (!c.bUnanswered) {
      EXPECT_EQ(keys.version.answer, A::kValue);
    }
  }
}

}  // namespace
