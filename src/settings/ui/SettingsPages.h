#pragma once
// Pages 5 (device settings), 6 (FM radio) and 7 (speed dial).

#include "app/PageDialog.h"

class CSettingsPageBase : public CPageDialog {
  Q_OBJECT
 public:
  using CPageDialog::CPageDialog;

  // The page the main window wants to reach after the save question
  // (1..7, or a page + 100); 0 = none.
  int m_nPendingPage = 0;

  // 1 when the page holds edits not yet written to the device.
  virtual int IsPageModified() { return 0; }
  // Writes the page's edits to the device (ACTION, or YES in the save question).
  virtual void WriteToDevice() {}
  // Drops the page's edits and goes to the pending page.
  void DiscardChangesAndSwitch();
  // The page is shown.
  virtual void ActivatePage() {}
  // Re-labels the page after a change of language.
  virtual void RefreshTexts() {}
};

class CDialogDeviceSetting : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CDialogDeviceSetting(QWidget* parent = nullptr) : CSettingsPageBase(187, parent) {}
  // Set while a drop-down pop-up of the page's grid is open.
  int m_bPopupOpen = 0;
};

class CDialogDeviceSettingSecond : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CDialogDeviceSettingSecond(QWidget* parent = nullptr) : CSettingsPageBase(189, parent) {}
};

class CDialogDeviceSettingSpeedDial : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CDialogDeviceSettingSpeedDial(QWidget* parent = nullptr) : CSettingsPageBase(193, parent) {}
};
