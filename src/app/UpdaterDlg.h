#pragma once
// CUpdaterDlg: the program's only top-level window. A captionless dialog that
// hosts the seven wizard pages in one page area and keeps every piece of
// state the pages share. Pages read and write its members directly.

#include <QDialog>
#include <QPixmap>
#include <atomic>
#include <string>

#include "app/DialogDeviceSelection.h"
#include "device/DeviceProfile.h"
#include "firmware/ui/DialogFirmwareUpdate.h"
#include "platform/HidHandle.h"
#include "restore/ui/DialogFirmwareRestore.h"
#include "settings/ui/SettingsPages.h"
#include "text/Language.h"
#include "transport/ui/DialogDeviceRecognition.h"

class QLabel;
class QPushButton;
class QProgressBar;
class QListWidget;
class QTimer;

class CUpdaterDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CUpdaterDlg(QWidget* parent = nullptr);
  ~CUpdaterDlg() override;

  // --- shared state (members in the order the pages know them) ---
  std::atomic<int> m_nPage{0};         // 0 before the first page, 1..7
  int m_bRecognized = 0;               // a device has been recognised
  HidHandle m_hHidDevice;              // open HID interface, none = empty
  HidHandle m_hHidDevice2;             // second HID interface of dual-interface models
  int m_nSubPageCount = 0;             // settings sub-pages of the model, 0..3
  int m_nSubPageKind[3] = {0, 0, 0};   // 1 device settings, 2 speed dial, 3 FM radio
  int m_nSubPage = 0;                  // index into m_nSubPageKind being shown
  int m_bSubPageListOpen = 0;          // the sub-page list covers the page area
  std::atomic<int> m_nDeviceTarget{0}; // target model code, 0 = none
  int m_nHidVariant1 = 3;              // 3 or 4
  int m_nHidVariant2 = 5;              // 5 or 6
  int m_nSpeakerType = 0;              // 0..7
  int m_nHidVariant3 = 0;              // 0, 1, 2, 6 or 7
  std::atomic<int> m_bDelayNextOk{0};  // next message box keeps OK disabled 10 s
  std::atomic<int> m_bWaitingForOk{0}; // a firmware worker waits for the user's OK
  std::string m_strManagerVersion = "v0.0";
  int m_nLanguage = 0;                 // UI language index 0..12
  int m_bApplyToFirmwareLanguage = 1;
  std::string m_strFirmwareLanguage = "English";
  std::string m_strStatus[kUiLanguageCount];
  std::string m_strCurrentPath;
  std::atomic<int> m_nUsbStatus{0};    // product id on USB; bit 0x8000 = DFU mode
  std::atomic<int> m_bBusy{0};         // an operation runs
  int m_bStatusOk = 1;                 // 1 white status area, 0 orange
  std::atomic<int> m_nProgress{-1};    // progress percent, -1 = hidden
  CDeviceProfile m_deviceProfile;

  // --- controls (object names are the control ids) ---
  QLabel* m_staticBackground = nullptr;  // 1001
  QLabel* m_staticPicture = nullptr;     // 1002
  QLabel* m_staticVersion = nullptr;     // 1004
  QLabel* m_staticTitle = nullptr;       // 1003
  QPushButton* m_btnAbout = nullptr;     // 1006
  QLabel* m_staticFlag = nullptr;        // 1166
  QPushButton* m_btnClose = nullptr;     // 1 (IDOK)
  QPushButton* m_btnWelcome = nullptr;   // 1007
  QPushButton* m_btnRecognition = nullptr;  // 1008
  QPushButton* m_btnUpdate = nullptr;    // 1009
  QPushButton* m_btnRestore = nullptr;   // 1010
  QPushButton* m_btnSettings = nullptr;  // 1011
  QLabel* m_staticTabBar = nullptr;      // 1012
  QLabel* m_staticStatusBox = nullptr;   // 1013
  QLabel* m_staticStatus = nullptr;      // 1016
  QLabel* m_staticPageArea = nullptr;    // 1014
  QProgressBar* m_progress = nullptr;    // 1021
  QLabel* m_staticPercentSign = nullptr; // 1022
  QLabel* m_staticPercent = nullptr;     // 1023
  QPushButton* m_btnBack = nullptr;      // 1017
  QPushButton* m_btnUpdateLink = nullptr;   // 1020
  QPushButton* m_btnNext = nullptr;      // 1018
  QPushButton* m_btnRestoreLink = nullptr;  // 1024
  QPushButton* m_btnAction = nullptr;    // 1019
  QPushButton* m_btnSubPage1 = nullptr;  // 1025
  QPushButton* m_btnSubPage2 = nullptr;  // 1027
  QListWidget* m_listSubPage = nullptr;  // 1171
  QPushButton* m_btnStatusDetail = nullptr; // 1015

  // --- the seven pages, in page order ---
  CDialogDeviceSelection m_dlgDeviceSelection;
  CDialogDeviceRecognition m_dlgDeviceRecognition;
  CDialogFirmwareUpdate m_dlgFirmwareUpdate;
  CDialogFirmwareRestore m_dlgFirmwareRestore;
  CDialogDeviceSetting m_dlgDeviceSetting;
  CDialogDeviceSettingSecond m_dlgDeviceSettingSecond;
  CDialogDeviceSettingSpeedDial m_dlgDeviceSettingSpeedDial;

  // The page widget of page number nPage (1..7), else null.
  CPageDialog* GetPage(int nPage);

  // --- start-up and shutdown ---
  bool OnInitDialog();
  void OnTimer(int nIdEvent);
  void OnOK();
  void OnCancel();
  // WM_CLOSE (the window manager's close): same as the "X" button.
  void OnClose();

  // --- settings file and HID handles ---
  void LoadSettings();
  int SaveSettings();
  void CloseHidHandles();
  void ResetHidHandles();

  // --- navigation ---
  void GoToPage(int nPage);
  void GoToWelcomePage();
  void ShowCurrentPage();
  void ResetSubPages();

  // --- refresh ---
  void UpdateUI();
  void UpdateFonts();

  // Dialog-unit geometry of the window template (Arial 10).
  static QRect DialogRect(int x, int y, int cx, int cy);

  // The start timer (id 1, 100 ms, once), exposed for tests.
  QTimer* StartTimer() const { return m_pStartTimer; }

 public:
  // Esc and the dialog's own reject/accept paths map to OnCancel and OnOK.
  void reject() override;
  void accept() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  QTimer* m_pStartTimer = nullptr;
  bool m_bEnding = false;  // OnOK accepted: the window may close
};
