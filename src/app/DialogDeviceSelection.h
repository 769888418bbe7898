#pragma once
// Page 1: welcome.

#include "app/PageDialog.h"

class CDialogDeviceSelection : public CPageDialog {
  Q_OBJECT
 public:
  explicit CDialogDeviceSelection(QWidget* parent = nullptr);

  // The page is shown: texts in the UI language, the update check started.
  void ActivateWelcomePage();
  // Re-labels the page in the main window's UI language.
  void RefreshWelcomePage();
};
