/*
 * Checks how CDeviceProfile packs its feature members into a 16-bit word whose upper bits change
 * meaning with model and firmware version. The first test sets all, one or none of the features
 * for samples of the model groups, the second sets a single member to see which bit it lands on,
 * and the last covers the extra word. Profiles start from ModelProfile, so members a case leaves
 * alone are 0 and add no bits.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "device/DeviceProfile.h"
#include "device/ProfileFixtures.h"

namespace {

using devicetest::ModelProfile;

// Every boolean feature member set to v.
CDeviceProfile AllFeatures(int model, int major, int minor, int v) {
  CDeviceProfile p = ModelProfile(model, major, minor);
  // A feature missing from this list would stay 0, and its bit would drop out of the full words
  // expected below.
  for (int CDeviceProfile::*m :
       {&CDeviceProfile::m_nHandsfreeVox, &CDeviceProfile::m_nIntercomVox, &CDeviceProfile::m_nEdrOff,
        &CDeviceProfile::m_nVoicePrompt, &CDeviceProfile::m_nPlc, &CDeviceProfile::m_nBitpoolRate,
        &CDeviceProfile::m_nMicrophoneBoost, &CDeviceProfile::m_nSidetone,
        &CDeviceProfile::m_nIntercomNoiseShield, &CDeviceProfile::m_nAutoGainControl,
        &CDeviceProfile::m_nAudioBoost, &CDeviceProfile::m_nAutoStartRecording,
        &CDeviceProfile::m_nHdIntercom, &CDeviceProfile::m_nFmStationGuide, &CDeviceProfile::m_nHdVoice,
        &CDeviceProfile::m_nAudioSourcePriority, &CDeviceProfile::m_nBackdropAudio,
        &CDeviceProfile::m_nRoutePromptPriority, &CDeviceProfile::m_nAutoOnOff})
    p.*m = v;
  return p;
}

}  // namespace

TEST(FeatureWord, BitsElevenToFifteenFollowTheModelGroup) {
  // all: every feature set (to 7: any non-zero value counts);
  // boost: only m_nAudioBoost set - bit 10 for the groups that or it in.
  struct Case { const char* group; int model, major, minor; std::uint16_t all, boost; };
  // Bit 7 is clear in every full word and bits 8 to 10 are set; the rows differ in bits 11 to 15.
  // For example, 0x5510 goes from 0xF77F at 1.0 to 0xFF7F at 1.1, gaining bit 11.
  const Case cases[] = {
      {"A", 0x3052, 1, 0, 0xFF7F, 0x0400}, {"A", 0x6900, 3, 0, 0xFF7F, 0x0400},
      {"A from 1.1", 0x5510, 1, 1, 0xFF7F, 0x0400}, {"A from 1.1", 0x5621, 2, 0, 0xFF7F, 0x0400},
      {"C below 1.1", 0x5510, 1, 0, 0xF77F, 0x0400}, {"C below 1.1", 0x5620, 0, 9, 0xF77F, 0x0400},
      {"B", 0x3300, 1, 0, 0xFF7F, 0},      {"C", 0x5524, 1, 0, 0xF77F, 0x0400},
      {"D", 0x3400, 1, 0, 0x3F7F, 0x0400}, {"E", 0x5522, 1, 0, 0x377F, 0x0400},
      {"F", 0x5623, 1, 0, 0xEF7F, 0x0400}, {"G", 0x6010, 1, 0, 0x2F7F, 0x0400},
      {"H", 0x6028, 1, 0, 0xEF7F, 0x0400}, {"I", 0x6020, 1, 0, 0x277F, 0},
      {"J", 0x6038, 1, 0, 0x7F7F, 0x0400}, {"K", 0x3030, 1, 0, 0x377F, 0},
      {"L", 0x6320, 1, 0, 0x2F7F, 0},      {"M", 0x4D10, 5, 0, 0x277F, 0},
      {"M", 0, 0, 0, 0x277F, 0},
  };
  for (const Case& c : cases) {
    // Shifting the raw 7 into place would spill into neighbours: 7 << 6 is 0x1C0, which sets bit 7
    // and fails the row.
    EXPECT_EQ(AllFeatures(c.model, c.major, c.minor, 7).PackFeatureWord(), c.all)
        << c.group << " " << std::hex << c.model;
    // Bit 10 is set in every full word, so only a profile with nothing but the boost set shows
    // whether the boost alone drives it.
    CDeviceProfile boost = ModelProfile(c.model, c.major, c.minor);
    boost.m_nAudioBoost = 1;
    EXPECT_EQ(boost.PackFeatureWord(), c.boost) << c.group << " " << std::hex << c.model;
    EXPECT_EQ(AllFeatures(c.model, c.major, c.minor, 0).PackFeatureWord(), 0) << std::hex << c.model;
  }
}

TEST(FeatureWord, SharedBitsAreOwnedByTheRightMember) {
  struct Case { int model, major, minor; int CDeviceProfile::*member; std::uint16_t word; };
  using P = CDeviceProfile;
  // A zero word means the model does not carry that member. The same bit changes owner: 0x2000 is
  // the route prompt priority on 0x6012 but HD voice on 0x6038, where the route prompt priority
  // sits at 0x4000.
  const Case cases[] = {
      {0x5610, 1, 0, &P::m_nHdIntercom, 0x0000},       {0x5610, 1, 1, &P::m_nHdIntercom, 0x0800},
      {0x6012, 1, 0, &P::m_nHdVoice, 0x0000},          {0x6012, 1, 0, &P::m_nRoutePromptPriority, 0x2000},
      {0x6038, 1, 0, &P::m_nAudioSourcePriority, 0},   {0x6038, 1, 0, &P::m_nRoutePromptPriority, 0x4000},
      {0x6038, 1, 0, &P::m_nHdVoice, 0x2000},          {0x6030, 1, 0, &P::m_nAutoOnOff, 0x4000},
      {0x6030, 1, 0, &P::m_nBackdropAudio, 0x8000},    {0x5623, 1, 0, &P::m_nAudioSourcePriority, 0x4000},
      {0x5623, 1, 0, &P::m_nFmStationGuide, 0},        {0x3300, 1, 0, &P::m_nAutoGainControl, 0x0400},
      {0x4D10, 5, 0, &P::m_nAutoStartRecording, 0},    {0x4D10, 5, 0, &P::m_nSidetone, 0x0100},
  };
  for (const Case& c : cases) {
    CDeviceProfile p = ModelProfile(c.model, c.major, c.minor);
    p.*c.member = 1;
    EXPECT_EQ(p.PackFeatureWord(), c.word) << std::hex << c.model << " " << c.major << "." << c.minor;
  }
}

TEST(FeatureWord, ExtraWordOnlyForTheRecordingHeadset) {
  CDeviceProfile p = ModelProfile(0x5576, 1, 0);
  // As in the main word, 7 must come out as a single 1 bit.
  p.m_nAutoStartRecording = 7;
  EXPECT_EQ(p.PackExtraFeatureWord(), 1);
  p.m_nAutoStartRecording = 0;
  EXPECT_EQ(p.PackExtraFeatureWord(), 0);
  CDeviceProfile other = ModelProfile(0x5570, 1, 0);
  other.m_nAutoStartRecording = 1;
  EXPECT_EQ(other.PackExtraFeatureWord(), 0);
}
