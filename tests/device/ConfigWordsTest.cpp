/*
 * Checks how CDeviceProfile packs its settings into configuration words: which bits a setter
 * writes, which values it refuses and what the getter reads back. AllAccessors lists each accessor
 * with its word, its mask and a series of steps, and the first test plays every step on several
 * bit backgrounds, comparing the whole profile before and after. WordOf ties the table to the real
 * members, so a word not yet listed needs an enumerator and a case there before a row can use it.
 * The later tests cover stored patterns read without a setter, and the codings that depend on
 * model, language pack or firmware version.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "device/DeviceProfile.h"
#include "device/ProfileFixtures.h"

namespace {

using Getter = int (CDeviceProfile::*)() const;
using Setter = void (CDeviceProfile::*)(int);

// Where an accessor's word lives.
enum class Word { B0, B1, B2, B3, B4, C0, C2, Vox0, Smart0 };

// Returns a reference, so the tests use it both to read a word and to plant a pattern or put an
// old value back.
int& WordOf(CDeviceProfile& p, Word w) {
  switch (w) {
    case Word::B0: return p.m_nBasicSetting[0];
    case Word::B1: return p.m_nBasicSetting[1];
    case Word::B2: return p.m_nBasicSetting[2];
    case Word::B3: return p.m_nBasicSetting[3];
    case Word::B4: return p.m_nBasicSetting[4];
    case Word::C0: return p.m_nCameraSetting[0];
    case Word::C2: return p.m_nCameraSetting[2];
    case Word::Vox0: return p.m_nVoxSensitivity[0];
    case Word::Smart0: return p.m_nSmartVolumeControl[0];
  }
  // Reached only with a value outside the enumerators. Running off the end of a function that
  // returns a reference would be undefined behaviour.
  return p.m_nBasicSetting[0];
}

// One call of the setter: the value given, the bits the field must then hold
// (in their place in the word, or R when the word must stay unchanged), and
// what the getter reads back.
struct Step {
  int value;
  // Wider than the word on purpose: a full word of ones is 4294967295 here and stays distinct from
  // R, which is -1. In 32 bits the two would be the same.
  std::int64_t fieldBits;
  // Not looked at when the step is refused, because the getter would then read whatever the
  // background holds.
  int read;
};

struct Accessor {
  const char* name;
  Getter get;  // null: setter only
  Setter set;
  Word word;
  // This is the field the setter has to clear and rewrite, which can be wider than its largest
  // value needs. AudioEqualizer3 stores 0 to 4 but owns four bits, 0x1E0, so its steps also prove
  // that the top bit is cleared.
  std::uint32_t mask;  // the bits the setter may change
  std::vector<Step> steps;
  int model = 0;
  int major = 1;  // firmware version of the profile
};

constexpr std::int64_t R = -1;  // in place of the field bits: the value is refused

// The helpers build the steps for fields of the same kind; lo is the lowest bit of the field.
// Setters treat bad input in different ways, and the steps record which: some refuse it and leave
// the word alone, the nibble setters keep the low four bits, EssConfiguration stores 0 (9 gives 0)
// and EssSensitivity stores 2 (7 gives 0x8).
std::vector<Accessor> AllAccessors() {
  // Any non-zero value means on. A 7 must store 0x1 and not spill into bits 1 and 2.
  const std::vector<Step> bit0 = {{1, 0x1, 1}, {0, 0, 0}, {7, 0x1, 1}, {-1, 0x1, 1}};
  auto bit = [](int b) {
    const std::uint32_t m = 1u << b;
    // The value 0x10000 has its low sixteen bits clear, so a setter that cut its argument short
    // before testing it would store off instead of on.
    return std::vector<Step>{{1, m, 1}, {0, 0, 0}, {-3, m, 1}, {0x10000, m, 1}};
  };
  auto whole = [] {
    return std::vector<Step>{{0x12345678, 0x12345678u, 0x12345678}, {-1, 0xFFFFFFFFu, -1}, {0, 0, 0}};
  };
  auto oneOfTwo = [](int lo) {
    // Choices 1 and 2 are stored as they are, in two bits. A 3 would fit as well but is refused:
    // with lo = 6 the field takes 0x40 or 0x80, never 0xC0.
    return std::vector<Step>{{1, 1u << lo, 1}, {2, 2u << lo, 2}, {0, 0, 0}, {3, R, 0}, {-1, R, 0}};
  };
  auto level = [](int lo) {  // 0..5 in three bits
    std::vector<Step> s;
    for (int v = 0; v <= 5; ++v) s.push_back({v, static_cast<std::uint32_t>(v) << lo, v});
    // Six still fits into three bits, so the refusal has to come from a range check and not from
    // the width of the field.
    s.push_back({6, R, 0});
    s.push_back({-1, R, 0});
    return s;
  };
  auto upTo4 = [](int lo) {  // 0..4
    std::vector<Step> s;
    for (int v = 0; v <= 4; ++v) s.push_back({v, static_cast<std::uint32_t>(v) << lo, v});
    s.push_back({5, R, 0});
    s.push_back({-1, R, 0});
    return s;
  };
  auto nibble = [](int lo) {
    // No value is refused: 0x13 keeps its low four bits and becomes 3, and -1 becomes 0xF.
    return std::vector<Step>{{0xF, 0xFu << lo, 0xF}, {0x13, 3u << lo, 3}, {0, 0, 0}, {-1, 0xFu << lo, 0xF}};
  };
  auto twoBits = [](int lo) {
    std::vector<Step> s;
    for (int v = 0; v <= 3; ++v) s.push_back({v, static_cast<std::uint32_t>(v) << lo, v});
    // The four patterns are all valid, so 4 is the first value out of range. Masking it instead of
    // refusing it would silently store 0.
    s.push_back({4, R, 0});
    s.push_back({-1, R, 0});
    return s;
  };
  auto offsetEight = [](int lo) {
    // The setter takes -8 to 4 and stores the value plus 8, but the getter returns the stored
    // pattern without taking the 8 off. Setting 1 stores 9 and reads 9, so passing a read value
    // straight back to the setter does not work: 9 is refused.
    return std::vector<Step>{{0, 8u << lo, 8},  {1, 9u << lo, 9},  {4, 12u << lo, 12},
                             {-8, 0, 0},        {-1, 7u << lo, 7}, {5, R, 0},
                             {-9, R, 0}};
  };
  // sixStores is the pattern that choice 6 is stored as: 6 for the plain coding, 7 for the shifted
  // one. The patterns are not moved to a bit position, so this helper suits only fields that start
  // at bit 0.
  auto languages = [](std::uint32_t sixStores) {
    // choice -> pattern; with sixStores == 7 the choices from 6 shift by one.
    std::vector<Step> s;
    for (int v = 0; v <= 12; ++v) {
      std::int64_t pattern = v;
      // In the shifted coding pattern 6 is skipped: choices 0 to 5 stay, 6 becomes 7 and 11
      // becomes 12. Choice 12 would need 13 and is refused, though the plain coding accepts it.
      if (sixStores == 7 && v >= 6) pattern = v == 12 ? R : pattern + 1;
      s.push_back({v, pattern, v});
    }
    s.push_back({13, R, 0});
    s.push_back({-1, R, 0});
    return s;
  };

  using P = CDeviceProfile;
  // Fields in one word overlap: in word 1, UnitLanguage3 owns 0xF and VoxSensitivity 0x7 of the
  // same bits. They are alternative layouts, so calling two such setters on one profile overwrites
  // the first value; each row is therefore tested on its own.
  std::vector<Accessor> a = {
      // word 0
      {"IntercomBackdropSensitivityWord", &P::GetIntercomBackdropSensitivityWord,
       &P::SetIntercomBackdropSensitivityWord, Word::B0, 0xFFFFFFFFu, whole()},
      {"VoxPhone2", &P::GetVoxPhone2, &P::SetVoxPhone2, Word::B0, 0x1, bit0},
      {"VoicePrompt2", &P::GetVoicePrompt2, &P::SetVoicePrompt2, Word::B0, 0x2, bit(1)},
      {"BackdropAudioVolumeManagement", &P::GetBackdropAudioVolumeManagement,
       &P::SetBackdropAudioVolumeManagement, Word::B0, 0x10, bit(4)},
      // word 1
      {"Volume", &P::GetVolume, &P::SetVolume, Word::B1, 0xFFFFFFFFu, whole()},
      {"UnitLanguage3", &P::GetUnitLanguage3, &P::SetUnitLanguage3, Word::B1, 0xF, languages(6)},
      {"UnitLanguage3 0x3340 no pack", &P::GetUnitLanguage3, &P::SetUnitLanguage3, Word::B1, 0xF,
       languages(7), 0x3340},
      {"VoxSensitivity", &P::GetVoxSensitivity, &P::SetVoxSensitivity, Word::B1, 0x7, level(0)},
      {"SmartVolumeControl", &P::GetSmartVolumeControl, &P::SetSmartVolumeControl, Word::B1, 0x38,
       {{0, 0, 0}, {1, 0x08, 1}, {2, 0x10, 2}, {3, 0x18, 3}, {4, R, 0}, {-1, R, 0}}},
      {"AudioEqualizer4", &P::GetAudioEqualizer4, &P::SetAudioEqualizer4, Word::B1, 0x70, level(4)},
      {"UnitLanguage", &P::GetUnitLanguage, &P::SetUnitLanguage, Word::B1, 0xF0,
       {{0, 0, 0}, {5, 0x50, 5}, {10, 0xA0, 10}, {11, R, 0}, {-1, R, 0}}},
      {"AudioEqualizerNibble", &P::GetAudioEqualizerNibble, &P::SetAudioEqualizerNibble, Word::B1,
       0xF0, nibble(4)},
      {"AudioEqualizer3", &P::GetAudioEqualizer3, &P::SetAudioEqualizer3, Word::B1, 0x1E0, upTo4(5)},
      {"IntercomBackdropSensitivity", &P::GetIntercomBackdropSensitivity,
       &P::SetIntercomBackdropSensitivity, Word::B1, 0x380, level(7)},
      {"VoxSensitivityNibble", &P::GetVoxSensitivityNibble, &P::SetVoxSensitivityNibble, Word::B1,
       0xF00, nibble(8)},
      {"HdSpeakerAccessory", &P::GetHdSpeakerAccessory, &P::SetHdSpeakerAccessory, Word::B1, 0x200,
       bit(9)},
      {"BasicWord1Bit10", nullptr, &P::SetBasicWord1Bit10, Word::B1, 0x400, bit(10)},
      {"BasicWord1Bit11", nullptr, &P::SetBasicWord1Bit11, Word::B1, 0x800, bit(11)},
      {"IntercomBackdropSensitivity2", &P::GetIntercomBackdropSensitivity2,
       &P::SetIntercomBackdropSensitivity2, Word::B1, 0x3800, level(11)},
      {"IntercomBackdropSensitivityNibble", &P::GetIntercomBackdropSensitivityNibble,
       &P::SetIntercomBackdropSensitivityNibble, Word::B1, 0xF000, nibble(12)},
      // word 2
      {"UnitLanguageWord", &P::GetUnitLanguageWord, &P::SetUnitLanguageWord, Word::B2, 0xFFFF,
       {{0x12345, 0x2345, 0x2345}, {-1, 0xFFFF, 0xFFFF}, {0, 0, 0}}},
      {"UnitLanguage4", &P::GetUnitLanguage4, &P::SetUnitLanguage4, Word::B2, 0xF, languages(6)},
      {"UnitLanguage4 0x3341 no pack", &P::GetUnitLanguage4, &P::SetUnitLanguage4, Word::B2, 0xF,
       languages(7), 0x3341},
      {"VoiceCommand", &P::GetVoiceCommand, &P::SetVoiceCommand, Word::B2, 0x1, bit0},
      {"EssConfiguration", &P::GetEssConfiguration, &P::SetEssConfiguration, Word::B2, 0x3,
       {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0}, {9, 0, 0}, {-1, 0, 0}}},
      {"SmartVolumeControl2", &P::GetSmartVolumeControl2, &P::SetSmartVolumeControl2, Word::B2, 0x1E,
       {{0, 0, 0}, {1, 0x2, 1}, {2, 0x4, 2}, {3, 0x6, 3}, {4, R, 0}, {-1, R, 0}}},
      {"EssSensitivity", &P::GetEssSensitivity, &P::SetEssSensitivity, Word::B2, 0xC,
       {{1, 0x4, 1}, {3, 0xC, 3}, {2, 0x8, 2}, {0, 0x8, 2}, {7, 0x8, 2}}},
      {"FmStationGuide", &P::GetFmStationGuide, &P::SetFmStationGuide, Word::B2, 1u << 5, bit(5)},
      {"EightWayIntercom", &P::GetEightWayIntercom, &P::SetEightWayIntercom, Word::B2, 1u << 6, bit(6)},
      {"AudioBoost", &P::GetAudioBoost, &P::SetAudioBoost, Word::B2, 1u << 7, bit(7)},
      {"IntercomNoiseShield", &P::GetIntercomNoiseShield, &P::SetIntercomNoiseShield, Word::B2,
       1u << 8, bit(8)},
      {"NavigationAppSupport", &P::GetNavigationAppSupport, &P::SetNavigationAppSupport, Word::B2,
       1u << 9, bit(9)},
      {"VoicePrompt", &P::GetVoicePrompt, &P::SetVoicePrompt, Word::B2, 1u << 10, bit(10)},
      {"ConcurrentAudio", &P::GetConcurrentAudio, &P::SetConcurrentAudio, Word::B2, 1u << 11, bit(11)},
      {"Sidetone", &P::GetSidetone, &P::SetSidetone, Word::B2, 1u << 12, bit(12)},
      {"HdIntercom", &P::GetHdIntercom, &P::SetHdIntercom, Word::B2, 1u << 13, bit(13)},
      {"VoxPhone", &P::GetVoxPhone, &P::SetVoxPhone, Word::B2, 1u << 15, bit(15)},
      // word 3
      {"MotionSensorSensitivity", &P::GetMotionSensorSensitivity, &P::SetMotionSensorSensitivity,
       Word::B3, 0xFFFFFFFFu, whole()},
      {"UnitLanguage2", &P::GetUnitLanguage2, &P::SetUnitLanguage2, Word::B3, 0xF, languages(6)},
      {"UnitLanguage2 0x3310 no pack", &P::GetUnitLanguage2, &P::SetUnitLanguage2, Word::B3, 0xF,
       languages(7), 0x3310},
      {"UnitLanguage2 0x3170", &P::GetUnitLanguage2, &P::SetUnitLanguage2, Word::B3, 0xF,
       {{8, 8, 8}, {9, 11, 9}, {10, 12, 10}, {11, 11, 9}, {12, 12, 10}, {13, R, 0}}, 0x3170},
      {"ChannelSetting", &P::GetChannelSetting, &P::SetChannelSetting, Word::B3, 0x3C0,
       {{1, 0x40, 1}, {9, 0x240, 9}, {0, R, 0}, {10, R, 0}}},
      {"AudioEqualizer", &P::GetAudioEqualizer, &P::SetAudioEqualizer, Word::B3, 0x7800, upTo4(11)},
      {"AudioEqualizer2", &P::GetAudioEqualizer2, &P::SetAudioEqualizer2, Word::B3, 0x3800, upTo4(11)},
      {"Speakers", &P::GetSpeakers, &P::SetSpeakers, Word::B3, 0xC000, twoBits(14)},
      // word 4
      {"Speakers3", &P::GetSpeakers3, &P::SetSpeakers3, Word::B4, 0xF, offsetEight(0)},
      {"PremiumPartnerMic", &P::GetPremiumPartnerMic, &P::SetPremiumPartnerMic, Word::B4, 0xF0,
       offsetEight(4)},
      {"Speakers2", &P::GetSpeakers2, &P::SetSpeakers2, Word::B4, 0xC00, twoBits(10)},
      {"AudioEqualizer5", &P::GetAudioEqualizer5, &P::SetAudioEqualizer5, Word::B4, 0x7000, upTo4(12)},
      {"HdSpeakerAccessory2", &P::GetHdSpeakerAccessory2, &P::SetHdSpeakerAccessory2, Word::B4,
       1u << 15, bit(15)},
      // camera words
      {"PhotoMode", &P::GetPhotoMode, &P::SetPhotoMode, Word::C0, 0x1, bit0},
      {"VideoMode before 2.0", &P::GetVideoMode, &P::SetVideoMode, Word::C0, 0x2, bit(1), 0, 1},
      {"VideoMode from 2.0", &P::GetVideoMode, &P::SetVideoMode, Word::C2, 0xC0, oneOfTwo(6), 0, 2},
      {"VideoResolution", &P::GetVideoResolution, &P::SetVideoResolution, Word::C0, 0xC, oneOfTwo(2)},
      {"TimelapseInterval", &P::GetTimelapseInterval, &P::SetTimelapseInterval, Word::C0, 1u << 4, bit(4)},
      {"DateCaption", &P::GetDateCaption, &P::SetDateCaption, Word::C0, 1u << 5, bit(5)},
      {"SpeakerSoundRecording", &P::GetSpeakerSoundRecording, &P::SetSpeakerSoundRecording, Word::C0,
       1u << 6, bit(6)},
      {"AutoCameraSleep", &P::GetAutoCameraSleep, &P::SetAutoCameraSleep, Word::C0, 1u << 7, bit(7)},
      {"RecordMusic", &P::GetRecordMusic, &P::SetRecordMusic, Word::C0, 1u << 8, bit(8)},
      {"RecordFmRadio", &P::GetRecordFmRadio, &P::SetRecordFmRadio, Word::C0, 1u << 9, bit(9)},
      {"RecordIntercom", &P::GetRecordIntercom, &P::SetRecordIntercom, Word::C0, 1u << 10, bit(10)},
      {"RecordPhone", &P::GetRecordPhone, &P::SetRecordPhone, Word::C0, 1u << 11, bit(11)},
      {"VideoTaggingInterval", &P::GetVideoTaggingInterval, &P::SetVideoTaggingInterval, Word::C2,
       0x3, oneOfTwo(0)},
      {"LoopRecordingInterval", &P::GetLoopRecordingInterval, &P::SetLoopRecordingInterval, Word::C2,
       0xC, oneOfTwo(2)},
      {"VideoMicrophoneGain", &P::GetVideoMicrophoneGain, &P::SetVideoMicrophoneGain, Word::C2, 0x30,
       oneOfTwo(4)},
      // words of the persistent-store models
      {"VoxSensitivityWord", &P::GetVoxSensitivityWord, &P::SetVoxSensitivityWord, Word::Vox0,
       0xFFFFFFFFu, whole()},
      {"SmartVolumeControlWord", &P::GetSmartVolumeControlWord, &P::SetSmartVolumeControlWord,
       Word::Smart0, 0xFFFFFFFFu, whole()},
  };
  return a;
}

// Every word that any accessor may touch, with distinct backgrounds.
CDeviceProfile Background(std::uint32_t fill, const Accessor& acc) {
  CDeviceProfile p = devicetest::DistinctProfile(9);
  p.m_nModel = acc.model;
  // With no language pack the rows marked "no pack" get the shifted coding; another value here
  // would switch it off and fail them.
  p.m_nLanguagePack = 0;
  p.m_nVersionMajor = acc.major;
  p.m_nVersionMinor = 0;
  int k = 0;
  // The counter runs on through the four arrays, so neighbouring words differ: with fill 0 the
  // first three are 0, 0x01010101 and 0x02020202. A getter that reads the wrong word then has
  // little chance of returning the expected value.
  for (int& w : p.m_nBasicSetting) w = static_cast<int>(fill ^ (0x01010101u * k++));
  for (int& w : p.m_nCameraSetting) w = static_cast<int>(fill ^ (0x01010101u * k++));
  for (int& w : p.m_nVoxSensitivity) w = static_cast<int>(fill ^ (0x01010101u * k++));
  for (int& w : p.m_nSmartVolumeControl) w = static_cast<int>(fill ^ (0x01010101u * k++));
  return p;
}

}  // namespace

TEST(ConfigWords, EveryAccessorRoundTripsThroughItsOwnBitsOnly) {
  // Clear bits show a setter that fails to set, and set bits one that fails to clear. The mixed
  // patterns put both next to each other, and the last one has the sign bit set while bits 15 to
  // 30 are clear.
  const std::uint32_t fills[] = {0x00000000u, 0xFFFFFFFFu, 0xA5A5A5A5u, 0x5A5A5A5Au, 0x80007FFFu};
  for (const Accessor& acc : AllAccessors()) {
    for (const std::uint32_t fill : fills) {
      for (const Step& step : acc.steps) {
        // A fresh profile for every step keeps the steps independent, so a refused value is
        // checked against the background and not against what the step before it stored.
        CDeviceProfile p = Background(fill, acc);
        CDeviceProfile before = p;
        (p.*acc.set)(step.value);

        const std::uint32_t oldWord = static_cast<std::uint32_t>(WordOf(before, acc.word));
        const std::uint32_t newWord = static_cast<std::uint32_t>(WordOf(p, acc.word));
        const std::string where = std::string(acc.name) + " value " + std::to_string(step.value) +
                                  " on background " + std::to_string(fill);

        // Nothing but the accessor's own word changes.
        CDeviceProfile rest = p;
        // With the old word put back, the copy must equal the profile from before the call. One
        // comparison thus covers the other members, and a new accessor needs no list of what it
        // must leave alone.
        WordOf(rest, acc.word) = static_cast<int>(oldWord);
        EXPECT_TRUE(rest == before) << where << ": another member changed";

        if (step.fieldBits == R) {
          EXPECT_EQ(newWord, oldWord) << where << ": a refused value changed the word";
          continue;
        }
        // Take AudioEqualizer3 set to 4 on the fill 0xFFFFFFFF. Word 1 starts as 0xFEFEFEFE, the
        // field 0x1E0 must become 4 << 5 = 0x80, and the result is 0xFEFEFE9E: this line checks
        // the bits around the field, the next one the field itself.
        EXPECT_EQ(newWord & ~acc.mask, oldWord & ~acc.mask) << where << ": bits outside the field changed";
        EXPECT_EQ(static_cast<std::int64_t>(newWord & acc.mask), step.fieldBits) << where;
        // BasicWord1Bit10 and BasicWord1Bit11 have no getter, so for them the stored bits are the
        // whole check.
        if (acc.get != nullptr) {
          EXPECT_EQ((p.*acc.get)(), step.read) << where;
        }
      }
    }
  }
}

TEST(ConfigWords, PatternsNoSetterWritesReadAsDocumented) {
  struct Case {
    const char* name;
    Getter get;
    Word word;
    std::uint32_t pattern;
    int read;
    int model = 0;
  };
  using P = CDeviceProfile;
  // A device may hold patterns that are no valid choice, and the fallback differs by getter:
  // VoxSensitivity reads 6 and 7 as 3, UnitLanguage reads 11 as 0, and UnitLanguage2 hands 15
  // through. The pattern 0x4800 is 9 to AudioEqualizer, which sees four bits and answers 0, but 1
  // to AudioEqualizer2, which sees three.
  const Case cases[] = {
      {"VoxSensitivity 6", &P::GetVoxSensitivity, Word::B1, 0x6, 3},
      {"VoxSensitivity 7", &P::GetVoxSensitivity, Word::B1, 0x7, 3},
      {"AudioEqualizer4 6", &P::GetAudioEqualizer4, Word::B1, 0x60, 3},
      {"IntercomBackdropSensitivity 7", &P::GetIntercomBackdropSensitivity, Word::B1, 0x380, 3},
      {"IntercomBackdropSensitivity2 6", &P::GetIntercomBackdropSensitivity2, Word::B1, 0x3000, 3},
      {"UnitLanguage 11", &P::GetUnitLanguage, Word::B1, 0xB0, 0},
      {"AudioEqualizer3 5", &P::GetAudioEqualizer3, Word::B1, 0xA0, 0},
      {"SmartVolumeControl bit 5", &P::GetSmartVolumeControl, Word::B1, 0x20, 3},
      {"SmartVolumeControl bits 3-5", &P::GetSmartVolumeControl, Word::B1, 0x28, 3},
      {"SmartVolumeControl2 bit 3", &P::GetSmartVolumeControl2, Word::B2, 0x0E, 0},
      {"SmartVolumeControl2 bit 4", &P::GetSmartVolumeControl2, Word::B2, 0x16, 0},
      {"EssSensitivity none", &P::GetEssSensitivity, Word::B2, 0x0, 2},
      {"EssSensitivity bit 3", &P::GetEssSensitivity, Word::B2, 0x8, 2},
      {"ChannelSetting 12", &P::GetChannelSetting, Word::B3, 12u << 6, 0},
      {"AudioEqualizer 5", &P::GetAudioEqualizer, Word::B3, 5u << 11, 0},
      {"AudioEqualizer bit 14", &P::GetAudioEqualizer, Word::B3, 0x4800, 0},
      {"AudioEqualizer2 ignores bit 14", &P::GetAudioEqualizer2, Word::B3, 0x4800, 1},
      {"AudioEqualizer2 6", &P::GetAudioEqualizer2, Word::B3, 6u << 11, 0},
      {"AudioEqualizer5 7", &P::GetAudioEqualizer5, Word::B4, 7u << 12, 0},
      {"UnitLanguage3 13", &P::GetUnitLanguage3, Word::B1, 13, 0},
      {"UnitLanguage4 15", &P::GetUnitLanguage4, Word::B2, 15, 0},
      {"UnitLanguage2 15", &P::GetUnitLanguage2, Word::B3, 15, 15},
      {"UnitLanguage2 no pack 6", &P::GetUnitLanguage2, Word::B3, 6, 5, 0x3330},
      {"UnitLanguage3 no pack 6", &P::GetUnitLanguage3, Word::B1, 6, 5, 0x3341},
      {"UnitLanguage3 0x3310 unshifted", &P::GetUnitLanguage3, Word::B1, 6, 6, 0x3310},
      {"VideoResolution both", &P::GetVideoResolution, Word::C0, 0xC, 0},
      {"VideoTaggingInterval both", &P::GetVideoTaggingInterval, Word::C2, 0x3, 0},
      {"UnitLanguageWord upper half", &P::GetUnitLanguageWord, Word::B2, 0xFFFF0000u, 0},
  };
  for (const Case& c : cases) {
    CDeviceProfile p;
    p.m_nModel = c.model;
    // The pattern goes in directly, past the setters, since several of these values would be
    // refused or replaced on the way.
    WordOf(p, c.word) = static_cast<int>(c.pattern);
    EXPECT_EQ((p.*c.get)(), c.read) << c.name;
  }
}

TEST(ConfigWords, LanguagePackSwitchesTheShiftedCodingOff) {
  CDeviceProfile p = devicetest::ModelProfile(0x3341, 1, 0);
  p.SetUnitLanguage2(6);
  // Without a pack this model stores choice 6 as 7, and the getter undoes the shift. The word
  // itself does not record which coding was used.
  EXPECT_EQ(p.m_nBasicSetting[3] & 0xF, 7);
  EXPECT_EQ(p.GetUnitLanguage2(), 6);
  p.m_nLanguagePack = 2;  // the same pattern now reads unshifted
  EXPECT_EQ(p.GetUnitLanguage2(), 7);
  // Choice 12 is refused under the shifted coding but stored as it is once a pack is set. Code
  // that fills a profile therefore has to set the language pack before it writes or reads a
  // language.
  p.SetUnitLanguage2(12);
  EXPECT_EQ(p.m_nBasicSetting[3] & 0xF, 12);
}

TEST(ConfigWords, VideoModeFollowsTheFirmwareVersion) {
  CDeviceProfile p = devicetest::ModelProfile(0x5510, 1, 9);
  // The two words hold different answers, so the result tells which one was read: bit 1 of word 0
  // gives 1, and 0x80 in bits 6 and 7 of word 2 gives 2. Only the version changes between the two
  // reads.
  p.m_nCameraSetting[0] = 0x2;
  p.m_nCameraSetting[2] = 0x80;
  EXPECT_EQ(p.GetVideoMode(), 1);  // camera word 2 is not looked at
  p.m_nVersionMajor = 2;
  p.m_nVersionMinor = 0;
  EXPECT_EQ(p.GetVideoMode(), 2);  // camera word 0 is not looked at
}

TEST(ConfigWords, NoRecordingSourceWhenBitsEightToElevenAreClear) {
  // Only the mask 0x0F00 matters. 0xF0FF has every bit around it set and still counts as no
  // source, while 0x0100 and 0x0800 try its lowest and highest bit.
  const struct { std::uint32_t word; bool none; } cases[] = {
      {0x00FF, true}, {0x0100, false}, {0x0800, false}, {0xF0FF, true}, {0, true}};
  for (const auto& c : cases) {
    CDeviceProfile p;
    p.m_nCameraSetting[0] = static_cast<int>(c.word);
    EXPECT_EQ(p.HasNoRecordingSource(), c.none) << std::hex << c.word;
    // Each recording setter feeds the test.
    p.SetRecordPhone(1);
    // One source is enough: the phone setter adds bit 11, so 0x00FF becomes 0x08FF and the answer
    // turns to false.
    EXPECT_FALSE(p.HasNoRecordingSource());
  }
}

TEST(ConfigWords, VoiceLanguageCodingIsChosenByModelAndLanguagePack) {
  // The pattern each coding stores for choice 9.
  struct Case { int model; int pack; Setter set; Word word; int pattern; };
  using P = CDeviceProfile;
  // Choice 9 tells the three codings apart: plain stores 9, shifted 10, and that of 0x3170 and
  // 0x3217 stores 11. A language pack turns the shift off, as for 0x3310, but leaves the 11 of
  // 0x3170 alone. The setter matters too: 0x3310 stores 10 through SetUnitLanguage2 but 9 through
  // SetUnitLanguage3.
  const Case cases[] = {
      {0x3170, 0, &P::SetUnitLanguage2, Word::B3, 11}, {0x3217, 0, &P::SetUnitLanguage2, Word::B3, 11},
      {0x3170, 1, &P::SetUnitLanguage2, Word::B3, 11}, {0x3310, 0, &P::SetUnitLanguage2, Word::B3, 10},
      {0x3320, 0, &P::SetUnitLanguage2, Word::B3, 10}, {0x3330, 0, &P::SetUnitLanguage2, Word::B3, 10},
      {0x3340, 0, &P::SetUnitLanguage2, Word::B3, 10}, {0x3341, 0, &P::SetUnitLanguage2, Word::B3, 10},
      {0x3310, 1, &P::SetUnitLanguage2, Word::B3, 9},  {0x3110, 0, &P::SetUnitLanguage2, Word::B3, 9},
      {0x3146, 0, &P::SetUnitLanguage2, Word::B3, 9},  {0x3340, 0, &P::SetUnitLanguage3, Word::B1, 10},
      {0x3341, 0, &P::SetUnitLanguage4, Word::B2, 10}, {0x3341, 3, &P::SetUnitLanguage4, Word::B2, 9},
      {0x3310, 0, &P::SetUnitLanguage3, Word::B1, 9},  {0x3217, 0, &P::SetUnitLanguage4, Word::B2, 9},
  };
  for (const Case& c : cases) {
    CDeviceProfile p = devicetest::ModelProfile(c.model, 1, 0);
    // Has to come before the setter, which picks its coding from the pack at the moment of the
    // call.
    p.m_nLanguagePack = c.pack;
    (p.*c.set)(9);
    // Compares the whole word without a mask, so it also relies on ModelProfile leaving the other
    // bits of these words clear.
    EXPECT_EQ(WordOf(p, c.word), c.pattern) << std::hex << c.model << " pack " << c.pack;
  }
}
