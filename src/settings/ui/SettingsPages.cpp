#include "settings/ui/SettingsPages.h"

#include "app/UpdaterDlg.h"

void CSettingsPageBase::DiscardChangesAndSwitch() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  int nPage = m_nPendingPage;
  pMain->m_nPage = nPage;
  pMain->GoToPage(nPage > 100 ? nPage - 100 : nPage);
}
