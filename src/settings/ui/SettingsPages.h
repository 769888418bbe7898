#pragma once
// Pages 5 (device settings), 6 (FM radio) and 7 (speed dial).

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

class CDialogDeviceSetting : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CDialogDeviceSetting(QWidget* parent = nullptr) : CSettingsPageBase(187, parent) {}

  int IsPageModified() override { return IsSettingsChanged() ? 1 : 0; }
  bool IsSettingsChanged();
  void WriteSettingsToDevice();
  void ActivateSettingsPage();
  // Fonts, texts and controls in the main window's UI language.
  void SetBoldFonts();
  void RefreshSettingsTexts();
  void FillSettingsControls();

  // Set while a drop-down pop-up of the page's grid is open.
  int m_bPopupOpen = 0;
  // The settings grid (control 1201): the settings step gives it the focus.
  QWidget* m_listSettings = nullptr;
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
