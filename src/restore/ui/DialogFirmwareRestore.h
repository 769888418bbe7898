#pragma once
// Page 4: firmware restore.

#include "app/PageDialog.h"

class QComboBox;

class CDialogFirmwareRestore : public CPageDialog {
  Q_OBJECT
 public:
  explicit CDialogFirmwareRestore(QWidget* parent = nullptr);

  void StartRestorePage(bool bRefreshStatus);
  void RefreshRestorePage();
  void ShowBackupInformation();
  void StartBackupDownload();
  // After a change of language: the job reset, the voice-prompt list emptied,
  // the archive and backup list loaded again in 10 ms.
  void ReloadRestorePage();
  // The page's ready flag (ACTION and the restore tabs are enabled only while set).
  bool IsReady() const { return m_bReady; }

  // Groups of archived settings: kinds 1 basic settings, 2 speed dial, 3 FM radio.
  int m_nSubPageCount = 0;
  int m_nSubPageKind[3] = {0, 0, 0};
  int m_nSubPage = 0;

  QComboBox* m_comboVoicePrompt = nullptr;  // control 1034

 protected:
  void OnInitPage() override;

 private:
  bool m_bReady = true;
};
