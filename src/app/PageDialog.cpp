#include "app/PageDialog.h"

#include "app/UpdaterDlg.h"

CPageDialog::CPageDialog(int nTemplate, QWidget* parent) : QWidget(parent), m_nTemplate(nTemplate) {
  setAttribute(Qt::WA_StyledBackground, true);
}

bool CPageDialog::Create(QWidget* pParent) {
  if (pParent == nullptr) return false;
  setParent(pParent);
  setGeometry(0, 0, pParent->width(), pParent->height());
  hide();
  setEnabled(false);
  OnInitPage();
  return true;
}

CUpdaterDlg* CPageDialog::GetMainDialog() const { return ::GetMainDialog(this); }

CUpdaterDlg* GetMainDialog(const QWidget* pPage) {
  if (pPage == nullptr || pPage->parentWidget() == nullptr) return nullptr;
  return qobject_cast<CUpdaterDlg*>(pPage->parentWidget()->parentWidget());
}
