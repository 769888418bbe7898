#pragma once
// Page 2: device recognition.

#include "app/PageDialog.h"

class CDeviceProfile;

class CDialogDeviceRecognition : public CPageDialog {
  Q_OBJECT
 public:
  explicit CDialogDeviceRecognition(QWidget* parent = nullptr);

  // What follows a successful identification: 0 nothing; otherwise the page
  // whose operation has just finished (3..7), or a page + 100.
  int m_nAutoRun = 0;
  // 1: the unplug-the-cable wording of the instructions; 0: the
  // disconnect-Bluetooth wording.
  int m_nInstructionMode = 0;

  void EnterRecognitionPage(int nMode);
  void ShowConnectInstructions();
  // Finds and identifies the connected device; returns a result code 0..10.
  int IdentifyDevice(CDeviceProfile* pSaved, bool bInteractive);
};
