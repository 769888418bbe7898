#pragma once
// The new-firmware offer: the device's version, the server's newer one and,
// when the server has several voice-prompt variants, the variant to take.
// YES (IDOK) takes the offer, NO (IDCANCEL, also Esc and closing) declines.

#include "app/BoxDialog.h"

class QComboBox;
class QLabel;
class QPushButton;
class CDialogFirmwareUpdate;

class CDialogNewUpdateFound : public CBoxDialog {
  Q_OBJECT
 public:
  // pMain: the main window (parent and source of the state shown); pPage:
  // the update page whose job and variant list the box shows.
  CDialogNewUpdateFound(QWidget* pMain, CDialogFirmwareUpdate* pPage);

  // Fills the box and runs it modally over the middle of the main window:
  // IDOK or IDCANCEL.
  int DoModal();
  // The box stands over the middle of the main window.
  void PlaceOverMainWindow();
  // YES: the page's variant list takes the variant chosen here.
  void OnOK();

  QLabel* m_staticPicture = nullptr;         // 1025
  QLabel* m_staticQuestion = nullptr;        // 1026
  QLabel* m_staticCurrentCaption = nullptr;  // 1027
  QLabel* m_staticNewCaption = nullptr;      // 1028
  QLabel* m_staticCurrentVersion = nullptr;  // 1029
  QLabel* m_staticNewVersion = nullptr;      // 1030
  QComboBox* m_comboVoicePrompt = nullptr;   // 1032
  QLabel* m_staticVoicePrompt = nullptr;     // 1168
  QPushButton* m_btnYes = nullptr;           // 1 (IDOK)
  QPushButton* m_btnNo = nullptr;            // 2 (IDCANCEL)

 public:
  void accept() override { OnOK(); }

 private:
  void OnInitDialog();
  // The current version's value column takes as many lines as the words
  // that it was not read need, and the lines below it move down.
  void MakeRoomForUnreadVersion();

  CDialogFirmwareUpdate* m_pPage;
  bool m_bRoomForUnreadVersion = false;
};
