/*
 * Builds the starting profiles for the device tests. DistinctProfile numbers the members from one
 * running counter, which exposes stray writes and mixed-up copies, while ModelProfile sets only
 * the model and version so that a test can switch on single members.
 */
#pragma once
// Profiles for the device tests.

#include <string>

#include "device/DeviceProfile.h"

namespace devicetest {

// A profile in which every member holds its own non-zero value derived from
// seed, so that a member copied from or compared with the wrong place shows.
inline CDeviceProfile DistinctProfile(int seed) {
  CDeviceProfile p;
  // Seeds start 1000 apart, so seed 11 begins at 11001. Profiles from neighbouring seeds share no
  // counter value as long as one profile draws no more than 1000.
  int n = seed * 1000;
  // Both lambdas advance the same n by reference, so a number used in a text never turns up in an
  // integer member.
  auto next = [&n]() { return ++n; };
  auto text = [&n](const char* stem) { return std::string(stem) + std::to_string(++n); };
  p.m_nManagerMajor = next();
  p.m_nManagerMinor = next();
  p.m_nModel = next();
  p.m_strBdAddress = text("addr");
  p.m_strHardwareVersion = text("hw");
  p.m_strDeviceName = text("name");
  p.m_strBdAddressHex = text("hex");
  // The three unread flags take bits 0, 1 and 2 of the seed, so they may be 0: seed 11 gives 1, 1,
  // 0 and seed 12 gives 0, 0, 1.
  p.m_bVersionUnread = seed & 1;
  p.m_nVersionMajor = next();
  p.m_nVersionMinor = next();
  p.m_nSecondaryVersionType = next();
  p.m_nSecondaryVersion = next();
  p.m_nVersionExtra = next();
  p.m_nLanguagePack = next();
  p.m_nVersionExtra2 = next();
  p.m_nVersionExtra3 = next();
  p.m_bVersion01Unread = (seed >> 1) & 1;
  p.m_nVersion01Major = next();
  p.m_nVersion01Minor = next();
  p.m_nVersion01SecondaryType = next();
  p.m_nVersion01Secondary = next();
  p.m_nVersion01Extra = next();
  p.m_bVersion02Unread = (seed >> 2) & 1;
  p.m_nVersion02Major = next();
  p.m_nVersion02Minor = next();
  p.m_nVersion02SecondaryType = next();
  p.m_nVersion02Secondary = next();
  p.m_nVersion02Extra = next();
  p.m_nHardwareMajor = next();
  p.m_nHardwareMinor = next();
  // Keeps the counter visible inside a large value: seed 11 gives 1700011028.
  p.m_timeArchived = 1700000000LL + next();
  p.m_nHandsfreeVox = next();
  p.m_nIntercomVox = next();
  p.m_nEdrOff = next();
  p.m_nVoicePrompt = next();
  p.m_nPlc = next();
  p.m_nBitpoolRate = next();
  p.m_nMicrophoneBoost = next();
  p.m_nSidetone = next();
  p.m_nIntercomNoiseShield = next();
  p.m_nAutoGainControl = next();
  p.m_nRadioTransmitGain = next();
  p.m_nAudioChannelTimeout = next();
  // The loops cover whole arrays, so a changed array size needs no edit here, but a new member
  // needs its own line to get a distinct value.
  for (int& w : p.m_nBasicSetting) w = next();
  for (int& w : p.m_nCameraSetting) w = next();
  for (int& w : p.m_nVoxSensitivity) w = next();
  for (int& w : p.m_nSmartVolumeControl) w = next();
  p.m_nAudioBoost = next();
  p.m_nAutoStartRecording = next();
  p.m_nHdIntercom = next();
  p.m_nFmStationGuide = next();
  p.m_nHdVoice = next();
  p.m_nAudioSourcePriority = next();
  p.m_nBackdropAudio = next();
  p.m_nRoutePromptPriority = next();
  p.m_nAutoOnOff = next();
  p.m_nSpare1 = next();
  p.m_nSpare2 = next();
  p.m_nSpare3 = next();
  p.m_nSpare4 = next();
  p.m_nSpare5 = next();
  p.m_nSpare6 = next();
  p.m_nSpare7 = next();
  p.m_nFmRegion = next();
  p.m_nFmMagicCode = next();
  p.m_nFmCurrentFrequency = next();
  p.m_nFmCurrentPreset = next();
  for (int& f : p.m_nFmPreset) f = next();
  p.m_nFmRds = next();
  for (auto& s : p.m_strSpeedDial) s = text("+49");
  return p;
}

// A profile of model at major.minor with every other member 0 or empty.
inline CDeviceProfile ModelProfile(int model, int major, int minor) {
  // The zeros come from CDeviceProfile's own initialisation; nothing here clears the other
  // members.
  CDeviceProfile p;
  p.m_nModel = model;
  p.m_nVersionMajor = major;
  p.m_nVersionMinor = minor;
  return p;
}

}  // namespace devicetest
