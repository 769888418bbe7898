#include "app/DialogDeviceSelection.h"

CDialogDeviceSelection::CDialogDeviceSelection(QWidget* parent) : CPageDialog(182, parent) {}

void CDialogDeviceSelection::ActivateWelcomePage() { RefreshWelcomePage(); }

void CDialogDeviceSelection::RefreshWelcomePage() {}
