#pragma once
// CDialogMessageBox: the program's only message box. A picture, a text and up
// to two buttons whose captions the caller gives, at a size in pixels the
// caller chooses (taller when the text needs more lines than that gives).
//
// Modal use:
//   CDialogMessageBox box(pMain);
//   box.Setup(text, 0, GetStrNo(l), GetStrYes(l), {400, 130});
//   if (box.DoModal() == IDOK) ...
// A question puts its affirmative answer on OK (right) and the negative one
// on Cancel; DoModal returns IDOK or IDCANCEL. Return presses the button
// that has the focus (the default button when the box opens), or the default
// button with neither focused: OK, or Cancel in a question whose OK would
// write values the user did not choose over what the device holds
// (SetCancelDefault). Esc means Cancel while
// that button exists. A question that may be put aside unanswered
// (SetDismissible) returns IDCLOSE for Esc and its window's close instead.
//
// Modeless use (the instruction pop-up of a firmware job): set up without
// captions, Create() shows it; the owner closes it by deleting the box.
//
// The box reads the main window's shared state (target, busy flag and the two
// OK flags that a firmware worker waits on); the main window is found as the
// top-level window of the parent, so a page may be given as the parent.

#include <optional>
#include <string>

#include "app/BoxDialog.h"

class QLabel;
class QPushButton;
class QTimer;
class CUpdaterDlg;

// Results of DoModal.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDCLOSE = 8;

// Places dialog (sized already) over the middle of the main window pMain:
// from where the window is, not from what the toolkit would guess of the
// window manager's frames around windows (the main window has none).
// Nothing happens while the window is not shown.
void PlaceOverMiddleOf(QDialog& dialog, const QWidget* pMain);

// Outer width and height of a box in pixels.
struct BoxSize {
  int cx = 0;
  int cy = 0;
};

class CDialogMessageBox : public CBoxDialog {
  Q_OBJECT
 public:
  explicit CDialogMessageBox(QWidget* pParent = nullptr);
  ~CDialogMessageBox() override;

  // Symbol kind: 0 information (the application's mark, white background),
  // 1 warning (the warning sign, orange background). A caption of nullopt
  // leaves its button out; an empty caption still shows the button.
  CDialogMessageBox& Setup(const std::string& strText, int nSymbolKind, const std::optional<std::string>& cancel,
                           const std::optional<std::string>& ok, BoxSize size);
  // The same with a link caption, which is kept but never shown.
  CDialogMessageBox& SetupWithLink(const std::string& strText, int nSymbolKind,
                                   const std::optional<std::string>& link,
                                   const std::optional<std::string>& cancel,
                                   const std::optional<std::string>& ok, BoxSize size);
  // The same with the owner flag (0 at every call; the owner is always the
  // main window).
  CDialogMessageBox& SetupEx(const std::string& strText, int nSymbolKind, const std::optional<std::string>& link,
                             const std::optional<std::string>& cancel, const std::optional<std::string>& ok,
                             BoxSize size, int bOwnerIsGrandparent);

  // Esc and the window's close answer neither button: DoModal returns
  // IDCLOSE for them. Set before DoModal.
  void SetDismissible() { m_bDismissible = true; }
  // Cancel is the default button, and has the focus when the box opens: a
  // question whose OK writes values the user did not choose (defaults shown
  // for settings not read) over what the device holds, which Return alone
  // must not answer so. Set before DoModal.
  void SetCancelDefault() { m_bCancelDefault = true; }
  // The box opens over the middle of the main window rather than at its
  // top-left corner. Set before DoModal.
  void SetOverMiddle() { m_bOverMiddle = true; }
  // Ends a modal box unanswered (IDCLOSE), whatever it was set up for;
  // false while it holds OK (the camera finishes), which it then ends with.
  bool Dismiss();

  // Shows the box modally; IDOK or IDCANCEL (or IDCLOSE, see SetDismissible
  // and Dismiss). Once the main window's session ends, returns IDCLOSE at
  // once without showing the box.
  int DoModal();
  // Shows the box without waiting (the instruction pop-up).
  bool Create();

  // OK (its button, or Return) and Cancel (its button, or Esc).
  void OnOK();
  void OnCancel();

  // The 10-second hold of OK (camera target, armed by m_bDelayNextOk) runs
  // on this timer; when it elapses the box finishes its OK.
  QTimer* OkDelayTimer() const { return m_pOkDelayTimer; }
  void OnOkDelayElapsed();

  // The main window this box belongs to, or null.
  CUpdaterDlg* Owner() const;

  std::string m_strText;
  int m_nSymbolKind = 0;
  int m_bHasOk = 0;
  int m_bHasCancel = 0;
  int m_bHasLink = 0;
  std::string m_strLinkCaption;
  std::string m_strCancelCaption;
  std::string m_strOkCaption;
  BoxSize m_sizeBox;
  int m_bOwnerIsGrandparent = 0;

  QLabel* m_staticPicture = nullptr;  // 1025
  QLabel* m_staticText = nullptr;     // 1026
  QPushButton* m_btnOk = nullptr;     // IDOK
  QPushButton* m_btnCancel = nullptr; // IDCANCEL
  QPushButton* m_btnLink = nullptr;   // 3, never shown

  // How long OK stays held for the camera's final confirmation.
  static constexpr int kOkDelayMs = 10000;

 public:
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Texts, picture, buttons, size and layout from the set-up values.
  void OnInitDialog();
  // The confirmation handshake with a waiting worker, then the end with IDOK.
  void FinishOk();

  QTimer* m_pOkDelayTimer = nullptr;
  bool m_bOkDelayRunning = false;
  bool m_bDismissible = false;
  bool m_bCancelDefault = false;
  bool m_bOverMiddle = false;
  int m_nBusyBefore = 0;  // the window's busy flag before the hold
};
