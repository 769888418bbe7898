/*
 * Copies, compares and resets device profiles. The word comparisons share one template and feed
 * change detection, which only needs to know whether the result is zero. The Make functions build
 * a defaults profile in two steps: CopyFrom takes over the device's state, then an Apply function
 * overwrites one group of settings. That order matters, because copying last would bring the
 * device's settings back.
 */
#include "device/DeviceProfile.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

// First difference of two word arrays (this minus other), sign-exact.
template <std::size_t N>
int CompareWords(const std::array<int, N>& mine, const std::array<int, N>& other) {
  for (std::size_t i = 0; i < N; ++i) {
    if (mine[i] != other[i]) {
      // Subtracting in 64 bits avoids int overflow: 2000000000 minus -2000000000 is 4000000000,
      // which is then limited to 2147483647 and keeps its sign.
      const std::int64_t d = static_cast<std::int64_t>(mine[i]) - other[i];
      constexpr std::int64_t kMax = std::numeric_limits<int>::max();
      return static_cast<int>(d > kMax ? kMax : (d < -kMax ? -kMax : d));
    }
  }
  return 0;
}

}  // namespace

void CDeviceProfile::CopyFrom(const CDeviceProfile& src, bool bWithVersions) {
  if (&src == this) return;
  // The assignment overwrites everything, so the old state is saved first and the protected
  // members are put back from it. A member added to the class is copied by default; one that must
  // stay needs its own line below.
  const CDeviceProfile kept = *this;
  *this = src;

  // Never copied: they describe this device's hardware and raw answers.
  m_strHardwareVersion = kept.m_strHardwareVersion;
  m_strBdAddressHex = kept.m_strBdAddressHex;
  m_nVersionExtra = kept.m_nVersionExtra;
  m_nVersion01Extra = kept.m_nVersion01Extra;
  m_nVersion02Extra = kept.m_nVersion02Extra;
  m_nHardwareMajor = kept.m_nHardwareMajor;
  m_nHardwareMinor = kept.m_nHardwareMinor;

  if (!bWithVersions) {
    // The unread marks stay with the numbers they describe; restoring one without the other would
    // mislabel a version.
    m_bVersionUnread = kept.m_bVersionUnread;
    m_nVersionMajor = kept.m_nVersionMajor;
    m_nVersionMinor = kept.m_nVersionMinor;
    m_nSecondaryVersionType = kept.m_nSecondaryVersionType;
    m_nSecondaryVersion = kept.m_nSecondaryVersion;
    m_bVersion01Unread = kept.m_bVersion01Unread;
    m_nVersion01Major = kept.m_nVersion01Major;
    m_nVersion01Minor = kept.m_nVersion01Minor;
    m_nVersion01SecondaryType = kept.m_nVersion01SecondaryType;
    m_nVersion01Secondary = kept.m_nVersion01Secondary;
    m_bVersion02Unread = kept.m_bVersion02Unread;
    m_nVersion02Major = kept.m_nVersion02Major;
    m_nVersion02Minor = kept.m_nVersion02Minor;
    m_nVersion02SecondaryType = kept.m_nVersion02SecondaryType;
    m_nVersion02Secondary = kept.m_nVersion02Secondary;
  }
}

int CDeviceProfile::CompareBasicSettings(const CDeviceProfile& other) const {
  return CompareWords(m_nBasicSetting, other.m_nBasicSetting);
}

int CDeviceProfile::CompareVoxSensitivityWords(const CDeviceProfile& other) const {
  return CompareWords(m_nVoxSensitivity, other.m_nVoxSensitivity);
}

int CDeviceProfile::CompareSmartVolumeWords(const CDeviceProfile& other) const {
  return CompareWords(m_nSmartVolumeControl, other.m_nSmartVolumeControl);
}

int CDeviceProfile::CompareCameraSettings(const CDeviceProfile& other) const {
  return CompareWords(m_nCameraSetting, other.m_nCameraSetting);
}

int CDeviceProfile::CompareVersion(int nMajor, int nMinor) const {
  return CompareVersionPair(m_nVersionMajor, m_nVersionMinor, nMajor, nMinor);
}

int CDeviceProfile::CompareFullVersion(int nMajor, int nMinor, int nType, int nNumber) const {
  // The last argument is true only for the four-number camera, whose type and number are compared
  // before major and minor.
  return CompareVersion4(m_nVersionMajor, m_nVersionMinor, m_nSecondaryVersionType,
                         m_nSecondaryVersion, nMajor, nMinor, nType, nNumber,
                         m_nModel == kModelFourPartCamera);
}

bool CDeviceProfile::SetVersionFromText(std::string_view text) {
  return ParseVersion(text, &m_nVersionMajor, &m_nVersionMinor);
}

void CDeviceProfile::ApplyFmDefaults(int nModel, int nMajor, int nMinor) {
  // Model 0x4210 gets region 0 at firmware 1.0 and region 1 at 1.1.
  m_nFmRegion = (nModel == 0x4210 && CompareVersionPair(nMajor, nMinor, 1, 1) >= 0) ? 1 : 0;
  m_nFmPreset.fill(0);
  m_nFmRds = 0;
}

// The parameters are unused because the result is the same for every model and version.
void CDeviceProfile::ApplySpeedDialDefaults(int /*nModel*/, int /*nMajor*/, int /*nMinor*/) {
  for (auto& number : m_strSpeedDial) number.clear();
}

void MakeFmDefaults(CDeviceProfile* pDefaults, const CDeviceProfile* pDevice) {
  if (pDefaults == nullptr || pDevice == nullptr) return;
  // Even with versions included, pDefaults keeps its own hardware version and hexadecimal address.
  pDefaults->CopyFrom(*pDevice, true);
  pDefaults->ApplyFmDefaults(pDevice->m_nModel, pDevice->m_nVersionMajor, pDevice->m_nVersionMinor);
}

void MakeSpeedDialDefaults(CDeviceProfile* pDefaults, const CDeviceProfile* pDevice) {
  if (pDefaults == nullptr || pDevice == nullptr) return;
  pDefaults->CopyFrom(*pDevice, true);
  pDefaults->ApplySpeedDialDefaults(pDevice->m_nModel, pDevice->m_nVersionMajor,
                                    pDevice->m_nVersionMinor);
}
