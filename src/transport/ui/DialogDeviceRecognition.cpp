#include "transport/ui/DialogDeviceRecognition.h"

#include "app/UpdaterDlg.h"

CDialogDeviceRecognition::CDialogDeviceRecognition(QWidget* parent) : CPageDialog(183, parent) {}

void CDialogDeviceRecognition::EnterRecognitionPage(int nMode) {
  m_nInstructionMode = nMode;
  if (CUpdaterDlg* pMain = GetMainDialog()) pMain->m_nProgress = -1;
  ShowConnectInstructions();
}

void CDialogDeviceRecognition::ShowConnectInstructions() {}

int CDialogDeviceRecognition::IdentifyDevice(CDeviceProfile*, bool) { return 2; }
