#include "settings/ui/SettingsPages.h"

#include "app/UpdaterDlg.h"
#include "text/Texts.h"

void CSettingsPageBase::DiscardChangesAndSwitch() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  m_profileEdited.CopyFrom(pMain->m_deviceProfile, false);
  int nPage = m_nPendingPage;
  pMain->m_nPage = nPage;
  pMain->GoToPage(nPage > 100 ? nPage - 100 : nPage);
}

void CSettingsPageBase::ActivatePage(int nPage) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  m_profileEdited.CopyFrom(pMain->m_deviceProfile, true);
  pMain->m_nSubPage = pMain->FindSubPageIndex(nPage);
  pMain->m_nProgress = -1;
}

void CSettingsPageBase::ReportWriteUnavailable(int nPage) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  for (int i = 0; i < kUiLanguageCount; ++i) {
    pMain->SetStatusText(GetStrOperationFailed(nPage, pMain->m_nUsbStatus, i), i);
  }
  pMain->ShowStatus(pMain->GetStatusText(), true);
}

bool CDialogDeviceSettingSecond::IsFmChanged() {
  CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr && pMain->m_deviceProfile.IsModified(m_profileEdited, true);
}
void CDialogDeviceSettingSecond::WriteFmRadioToDevice() { ReportWriteUnavailable(6); }
void CDialogDeviceSettingSecond::ActivateFmPage() { ActivatePage(6); }
void CDialogDeviceSettingSecond::RefreshFmTexts() {}

bool CDialogDeviceSettingSpeedDial::IsSpeedDialChanged() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return false;
  for (size_t i = 0; i < m_profileEdited.m_strSpeedDial.size(); ++i) {
    if (m_profileEdited.m_strSpeedDial[i] != pMain->m_deviceProfile.m_strSpeedDial[i]) return true;
  }
  return false;
}
void CDialogDeviceSettingSpeedDial::WriteSpeedDialToDevice() { ReportWriteUnavailable(7); }
void CDialogDeviceSettingSpeedDial::ActivateSpeedDialPage() { ActivatePage(7); }
void CDialogDeviceSettingSpeedDial::RefreshSpeedDialTexts() {}
