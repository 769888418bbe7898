#include "support/DialogFixture.h"

#include <QTimer>

namespace testsupport {

DialogFixture::DialogFixture(const platform::Layers& layers, bool bAppUpdateCheck) : m_layers(layers) {
  m_dlg = std::make_unique<CUpdaterDlg>();
  m_dlg->OnInitDialog();
  if (!bAppUpdateCheck) m_dlg->m_dlgDeviceSelection.m_bUpdateChecked = 1;
}

DialogFixture::~DialogFixture() { m_dlg.reset(); }

void DialogFixture::RunStartTimer() {
  if (m_dlg->StartTimer() != nullptr && m_dlg->StartTimer()->isActive()) m_dlg->OnTimer(1);
}

}  // namespace testsupport
