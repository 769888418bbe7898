#pragma once
// Working values of one identification: the feature settings, the spares,
// the FM radio block and the speed-dial numbers. They start at 0 (texts
// empty) with every identification; the paths set what the device tells and
// copy them into the profile at fixed points, so that a member no read of
// the model sets ends up 0 or empty, never a value of an earlier device.

#include "device/DeviceProfile.h"

struct ProfileWorkValues {
  // Only the members the copies below name are used.
  CDeviceProfile values;

  // The twenty-one feature members (m_nHandsfreeVox .. m_nAudioChannelTimeout
  // and m_nAudioBoost .. m_nAutoOnOff) and m_nSpare1 .. m_nSpare7.
  void CopyFeaturesTo(CDeviceProfile& profile) const;
  // The twelve switch and level members m_nHandsfreeVox ..
  // m_nAudioChannelTimeout only.
  void CopySwitchesTo(CDeviceProfile& profile) const;
  // Magic code, current frequency, current preset, the ten presets, RDS and
  // region.
  void CopyFmTo(CDeviceProfile& profile) const;
  // Speed-dial number k (0..2).
  void CopySpeedDialTo(CDeviceProfile& profile, int k) const;
};
