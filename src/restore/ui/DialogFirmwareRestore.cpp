#include "restore/ui/DialogFirmwareRestore.h"

#include <QComboBox>

CDialogFirmwareRestore::CDialogFirmwareRestore(QWidget* parent) : CPageDialog(186, parent) {}

void CDialogFirmwareRestore::OnInitPage() {
  m_comboVoicePrompt = new QComboBox(this);
  m_comboVoicePrompt->setObjectName("1034");
  m_comboVoicePrompt->hide();
}

void CDialogFirmwareRestore::StartRestorePage(bool) {}
void CDialogFirmwareRestore::RefreshRestorePage() {}
void CDialogFirmwareRestore::ShowBackupInformation() {}
void CDialogFirmwareRestore::StartBackupDownload() {}
void CDialogFirmwareRestore::ReloadRestorePage() { m_comboVoicePrompt->clear(); }
