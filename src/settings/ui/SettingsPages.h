#pragma once
// The settings pages: their common base and pages 6 (FM radio) and 7 (speed
// dial). Page 5 (device settings) is settings/ui/DialogDeviceSetting.h.

#include "app/PageDialog.h"
#include "device/DeviceProfile.h"

class QWidget;

class CSettingsPageBase : public CPageDialog {
  Q_OBJECT
 public:
  using CPageDialog::CPageDialog;

  // The page the main window wants to reach after the save question
  // (1..7, or a page + 100); 0 = none.
  int m_nPendingPage = 0;

  // The copy of the device's profile that the page edits.
  CDeviceProfile m_profileEdited;

  // 1 when the page holds edits not yet written to the device, else 0.
  virtual int IsPageModified() = 0;
  // Drops the page's edits and goes to the pending page.
  void DiscardChangesAndSwitch();

 protected:
  // The page is shown: the edited copy starts from the device's profile, the
  // main window's sub-page index follows the page, no progress is shown.
  void ActivatePage(int nPage);
  // The page's write is not available: the failure is reported on the status
  // line and nothing is written.
  void ReportWriteUnavailable(int nPage);
};

class CDialogDeviceSettingSecond : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CDialogDeviceSettingSecond(QWidget* parent = nullptr) : CSettingsPageBase(189, parent) {}

  int IsPageModified() override { return IsFmChanged() ? 1 : 0; }
  bool IsFmChanged();
  void WriteFmRadioToDevice();
  void ActivateFmPage();
  void RefreshFmTexts();
};

class CDialogDeviceSettingSpeedDial : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CDialogDeviceSettingSpeedDial(QWidget* parent = nullptr) : CSettingsPageBase(193, parent) {}

  int IsPageModified() override { return IsSpeedDialChanged() ? 1 : 0; }
  // The three numbers compared as texts with the device's.
  bool IsSpeedDialChanged();
  void WriteSpeedDialToDevice();
  void ActivateSpeedDialPage();
  void RefreshSpeedDialTexts();
};
