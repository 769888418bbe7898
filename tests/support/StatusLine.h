// The window's status line as its words were written: the label keeps a
// failure's step codes together with word joiners, which no test reads.
#pragma once

#include <QLabel>
#include <string>

#include "app/UpdaterDlg.h"

namespace testsupport {

inline std::string ShownStatus(const CUpdaterDlg& dlg) {
  return dlg.m_staticStatus->text().remove(QChar(0x2060)).toStdString();
}

}  // namespace testsupport
