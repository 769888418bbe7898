#pragma once
// The keyboard as users know it from dialogs: in every box and dialog of the
// program (message boxes, offers, the language chooser, the About box) Return
// and Enter press the push button that has the focus, as Space does, and
// with no button focused the box's default button; Esc does what the box's
// reject() says. And the keyboard focus of the main window, which never moves
// by itself to a control the user did not choose.

#include <QDialog>
#include <QPointer>

// Base of the program's boxes and dialogs: each of its push buttons becomes
// the default one while it has the focus (and only it is drawn so), and
// gives that role back to the box's own default button when it loses it.
class CBoxDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CBoxDialog(QWidget* pParent, Qt::WindowFlags flags = Qt::WindowFlags());

 protected:
  void showEvent(QShowEvent* event) override;
};

// The main window's keyboard focus. The toolkit passes the focus on to the
// next control in the tab order when the control holding it is disabled or
// hidden (an operation that runs disables the buttons, a page goes away),
// and to the first control (the "?" button) when the window becomes active
// without a focus control - after a box or a file dialog over it has
// closed. Here the window holds the focus itself in both cases: keys then
// press nothing. The control gets the focus back once it can take it again
// (after a refresh of the window, or as soon as a page enables or shows it
// again), unless the focus has been put on a control in the meantime.
class CWindowFocusKeeper : public QObject {
 public:
  explicit CWindowFocusKeeper(QWidget& window) : m_window(window) {}

  // From the window's focusNextPrevChild: true when the control with the
  // focus has gone away and the window took the focus (the move is done).
  bool HoldWhenControlGone();
  // From the window's activation, before the toolkit picks a control.
  void OnActivated();
  // pOverlay stands over the page while it is open, as a box would: when it
  // closes, the focus goes back where it was before it opened.
  void SetOverlay(QWidget* pOverlay) { m_pOverlay = pOverlay; }
  // pArea is about to be disabled and hidden while the overlay covers it: a
  // focus control within it gets the focus back when it is shown again.
  void HoldIfWithin(const QWidget* pArea);
  // After a refresh of the window: the control that went away gets the focus
  // back if it can take it and the window still holds the focus.
  void GiveBack();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Hold(QWidget* pGone);
  // The control to give the focus back to (nullptr: none), watched until
  // then.
  void SetGone(QWidget* pGone);
  bool IsOverlay(const QWidget* w) const;

  QWidget& m_window;
  QPointer<QWidget> m_pGone;
  QPointer<QWidget> m_pOverlay;
};
