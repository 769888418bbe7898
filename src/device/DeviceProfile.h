#pragma once
// CDeviceProfile: the record of one device (identity, firmware version,
// configuration words, FM block, speed-dial numbers).

class CDeviceProfile {
 public:
  CDeviceProfile() = default;
};
