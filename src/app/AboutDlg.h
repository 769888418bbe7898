#pragma once
// CAboutDlg: the About box. The product name with its version, the rights
// notice and OK, in the main window's UI language. F1 (the help key) opens
// the online help page in the user's browser and leaves the box open.

#include "app/BoxDialog.h"

class QLabel;
class QPushButton;
class CUpdaterDlg;

class CAboutDlg : public CBoxDialog {
  Q_OBJECT
 public:
  // pOwner: the main window, whose language and server the box uses.
  explicit CAboutDlg(CUpdaterDlg* pOwner);

  QLabel* m_staticTitle = nullptr;    // 1018
  QLabel* m_staticRights = nullptr;   // 1019
  QPushButton* m_btnOk = nullptr;     // IDOK
  QPushButton* m_btnHelp = nullptr;   // 57670, hidden (the help key stands for it)
  QLabel* m_staticPicture = nullptr;  // 1025

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog();

  CUpdaterDlg* m_pOwner;
};
