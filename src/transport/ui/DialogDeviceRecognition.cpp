#include "transport/ui/DialogDeviceRecognition.h"

#include "app/UpdaterDlg.h"
#include "device/DeviceProfile.h"

CDialogDeviceRecognition::CDialogDeviceRecognition(QWidget* parent) : CPageDialog(183, parent) {}

void CDialogDeviceRecognition::EnterRecognitionPage(int nMode) {
  m_nInstructionMode = nMode;
  if (CUpdaterDlg* pMain = GetMainDialog()) pMain->m_nProgress = -1;
  ShowConnectInstructions();
}

void CDialogDeviceRecognition::ShowConnectInstructions() {}

int CDialogDeviceRecognition::IdentifyDevice(CDeviceProfile*, bool) { return 2; }

bool CDialogDeviceRecognition::FindHidDevice(bool bFillMain, int* pModel, HidHandle* pHandles) {
  m_hidAccess = {};
  int model = 0;
  if (bFillMain) {
    CUpdaterDlg* pMain = GetMainDialog();
    if (pMain == nullptr) return false;
    if (!FindRecognitionHidDevice(pMain->m_hHidDevice, pMain->m_hHidDevice2, model, &m_hidAccess)) {
      return false;
    }
    pMain->m_nDeviceTarget = model;
    return true;
  }
  if (pHandles == nullptr) return false;
  if (!FindRecognitionHidDevice(pHandles[0], pHandles[1], model, &m_hidAccess)) return false;
  if (pModel != nullptr) *pModel = model;
  return true;
}

bool CDialogDeviceRecognition::FindDualHidDevice() {
  m_hidAccess = {};
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return false;
  DualHidVersions versions;
  const bool found = ::FindDualHidDevice(pMain->m_hHidDevice, pMain->m_hHidDevice2, versions, &m_hidAccess);
  CDeviceProfile& profile = pMain->m_deviceProfile;
  if (versions.hasFirst) {
    const HidVersionRecord& v = versions.first;
    profile.m_nVersionMajor = profile.m_nVersion01Major = v.major;
    profile.m_nVersionMinor = profile.m_nVersion01Minor = v.minor;
    profile.m_nSecondaryVersionType = profile.m_nVersion01SecondaryType = v.secondaryType;
    profile.m_nSecondaryVersion = profile.m_nVersion01Secondary = v.secondary;
    profile.m_nVersionExtra = profile.m_nVersion01Extra = v.extra;
  }
  if (versions.hasSecond) {
    const HidVersionRecord& v = versions.second;
    profile.m_nVersion02Major = v.major;
    profile.m_nVersion02Minor = v.minor;
    profile.m_nVersion02SecondaryType = v.secondaryType;
    profile.m_nVersion02Secondary = v.secondary;
    profile.m_nVersion02Extra = v.extra;
  }
  return found;
}

int CDialogDeviceRecognition::QueryHidByte() {
  CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr ? QueryHardwareRevision(pMain->m_hHidDevice) : 0;
}

bool CDialogDeviceRecognition::IsNewHardwareRevision(const std::string& strAddress) {
  CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr && ::IsNewHardwareRevision(pMain->m_nDeviceTarget, strAddress);
}

bool CDialogDeviceRecognition::IsAddressInRangeA(const std::string& strAddress) {
  CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr && ::IsAddressInRangeA(pMain->m_nDeviceTarget, strAddress);
}
