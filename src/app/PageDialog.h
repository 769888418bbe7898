#pragma once
// Base of the seven wizard pages: a child widget of the main window's page
// area. A page reaches the main window as the parent of its parent.

#include <QWidget>

class CUpdaterDlg;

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

 protected:
  // Called once, after the page has been given its parent.
  virtual void OnInitPage() {}

 private:
  int m_nTemplate;
};

// The main window of a widget placed on a page (parent of its parent), as
// the pages, message boxes and the grid reach it.
CUpdaterDlg* GetMainDialog(const QWidget* pPage);
