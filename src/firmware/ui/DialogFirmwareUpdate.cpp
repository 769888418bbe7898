#include "firmware/ui/DialogFirmwareUpdate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

CDialogFirmwareUpdate::CDialogFirmwareUpdate(QWidget* parent) : CPageDialog(185, parent) {}

void CDialogFirmwareUpdate::OnInitPage() {
  m_editFirmwarePath = new QLineEdit(this);
  m_editFirmwarePath->setObjectName("1028");
  m_editFirmwarePath->hide();
  m_comboVoicePrompt = new QComboBox(this);
  m_comboVoicePrompt->setObjectName("1032");
  m_comboVoicePrompt->hide();
  m_staticGuide = new QLabel(this);
  m_staticGuide->setObjectName("1207");
}

void CDialogFirmwareUpdate::ActivateUpdatePage() {}
void CDialogFirmwareUpdate::RefreshUpdatePage() {}
void CDialogFirmwareUpdate::StartUpdate() {}
void CDialogFirmwareUpdate::StartUpdateConfirmed() {}
void CDialogFirmwareUpdate::RestartServerCheck() { m_comboVoicePrompt->clear(); }
