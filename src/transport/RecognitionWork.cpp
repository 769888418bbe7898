/*
 * Copies groups of working values into a profile, one method per group, so that a caller can hand
 * over one group and leave the profile's other members as they are. The copies are unconditional:
 * a working value still at 0 overwrites what the profile held. The working values themselves are
 * not changed, so a copy can be repeated.
 */
#include "transport/RecognitionWork.h"

void ProfileWorkValues::CopySwitchesTo(CDeviceProfile& p) const {
  const CDeviceProfile& w = values;
  p.m_nHandsfreeVox = w.m_nHandsfreeVox;
  p.m_nIntercomVox = w.m_nIntercomVox;
  p.m_nEdrOff = w.m_nEdrOff;
  p.m_nVoicePrompt = w.m_nVoicePrompt;
  p.m_nPlc = w.m_nPlc;
  p.m_nBitpoolRate = w.m_nBitpoolRate;
  p.m_nMicrophoneBoost = w.m_nMicrophoneBoost;
  p.m_nSidetone = w.m_nSidetone;
  p.m_nIntercomNoiseShield = w.m_nIntercomNoiseShield;
  p.m_nAutoGainControl = w.m_nAutoGainControl;
  p.m_nRadioTransmitGain = w.m_nRadioTransmitGain;
  p.m_nAudioChannelTimeout = w.m_nAudioChannelTimeout;
}

void ProfileWorkValues::CopyFeaturesTo(CDeviceProfile& p) const {
  const CDeviceProfile& w = values;
  // The switch members come from here alone; one added to CopySwitchesTo reaches this copy too.
  CopySwitchesTo(p);
  p.m_nAudioBoost = w.m_nAudioBoost;
  p.m_nAutoStartRecording = w.m_nAutoStartRecording;
  p.m_nHdIntercom = w.m_nHdIntercom;
  p.m_nFmStationGuide = w.m_nFmStationGuide;
  p.m_nHdVoice = w.m_nHdVoice;
  p.m_nAudioSourcePriority = w.m_nAudioSourcePriority;
  p.m_nBackdropAudio = w.m_nBackdropAudio;
  p.m_nRoutePromptPriority = w.m_nRoutePromptPriority;
  p.m_nAutoOnOff = w.m_nAutoOnOff;
  p.m_nSpare1 = w.m_nSpare1;
  p.m_nSpare2 = w.m_nSpare2;
  p.m_nSpare3 = w.m_nSpare3;
  p.m_nSpare4 = w.m_nSpare4;
  p.m_nSpare5 = w.m_nSpare5;
  p.m_nSpare6 = w.m_nSpare6;
  p.m_nSpare7 = w.m_nSpare7;
}

void ProfileWorkValues::CopyFmTo(CDeviceProfile& p) const {
  const CDeviceProfile& w = values;
  p.m_nFmMagicCode = w.m_nFmMagicCode;
  p.m_nFmCurrentFrequency = w.m_nFmCurrentFrequency;
  p.m_nFmCurrentPreset = w.m_nFmCurrentPreset;
  p.m_nFmPreset = w.m_nFmPreset;
  p.m_nFmRds = w.m_nFmRds;
  p.m_nFmRegion = w.m_nFmRegion;
}

void ProfileWorkValues::CopySpeedDialTo(CDeviceProfile& p, int k) const {
  // An index out of range is ignored without notice. The test for k >= 0 comes before the cast,
  // since -1 as size_t would be a huge index.
  if (k >= 0 && k < int(p.m_strSpeedDial.size())) p.m_strSpeedDial[size_t(k)] = values.m_strSpeedDial[size_t(k)];
}
