#pragma once
// Page 3: firmware update.

#include "app/PageDialog.h"

class QLineEdit;
class QComboBox;
class QLabel;

class CDialogFirmwareUpdate : public CPageDialog {
  Q_OBJECT
 public:
  explicit CDialogFirmwareUpdate(QWidget* parent = nullptr);

  void ActivateUpdatePage();
  void RefreshUpdatePage();
  void StartUpdate();
  void StartUpdateConfirmed();
  // After a change of language: no new-firmware offer on the repeated check,
  // the job reset, the voice-prompt list emptied, the server check again in
  // 10 ms (it fills the list in the new language).
  void RestartServerCheck();

  // Controls the main window reads: firmware path (1028), voice-prompt
  // languages (1032), guide text (1207).
  QLineEdit* m_editFirmwarePath = nullptr;
  QComboBox* m_comboVoicePrompt = nullptr;
  QLabel* m_staticGuide = nullptr;

 protected:
  void OnInitPage() override;
};
