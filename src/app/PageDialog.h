#pragma once
// Base of the seven wizard pages: a child widget of the main window's page
// area. A page reaches the main window as the parent of its parent.

#include <QWidget>
#include <map>

class CUpdaterDlg;
class QLabel;
class QTimer;

class CPageDialog : public QWidget {
  Q_OBJECT
 public:
  // nTemplate: the page's dialog template number, kept for diagnostics.
  explicit CPageDialog(int nTemplate, QWidget* parent = nullptr);

  // Creates the page's window as a child of pParent (the page area): the
  // page becomes hidden and disabled until the main window shows it.
  bool Create(QWidget* pParent);

  int TemplateId() const { return m_nTemplate; }

  // The main window seen from this page; null while the page is not created.
  CUpdaterDlg* GetMainDialog() const;

  // --- timers of the page, by id: each tick calls OnTimer(id) ---
  // Arms (or re-arms) timer nIdEvent with an interval of nMs.
  void SetTimer(int nIdEvent, int nMs);
  void KillTimer(int nIdEvent);
  bool IsTimerSet(int nIdEvent) const;
  // Tests: timers are only recorded, and the test fires them with OnTimer.
  void SetManualTimers(bool bManual) { m_bManualTimers = bManual; }
  // Tests: the timer of nIdEvent (once it has been set), to see what comes
  // next of the page's own timers.
  const QTimer* Timer(int nIdEvent) const {
    const auto it = m_timers.find(nIdEvent);
    return it != m_timers.end() ? it->second : nullptr;
  }
  virtual void OnTimer(int nIdEvent);

 protected:
  // Called once, after the page has been given its parent.
  virtual void OnInitPage() {}
  // The look of the dialog template: Arial 10, black on white.
  void SetTemplateLook();
  // A plain-text static of the page: object name nId, the rectangle in
  // dialog units, the alignment (vertically centred).
  QLabel* CreateStatic(int nId, int x, int y, int cx, int cy, Qt::Alignment align);

 private:
  int m_nTemplate;
  std::map<int, QTimer*> m_timers;
  std::map<int, int> m_manualTimers;
  bool m_bManualTimers = false;
};

// The main window of a widget placed on a page (parent of its parent), as
// the pages, message boxes and the grid reach it.
CUpdaterDlg* GetMainDialog(const QWidget* pPage);
