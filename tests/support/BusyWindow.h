#pragma once
// The window as the user meets it while it is busy (an operation runs, or a
// unit is asked): its look, and what of the user's tries it takes.
//
// TryEverything runs on the window's thread, the way the user's clicks
// arrive: every step button, BACK and NEXT, the language chooser, the About
// box and the context menu. It says what was taken: a page the window went
// to, a dialog or menu that opened (closed again at once). The action
// button (UPDATE, SAVE) is the route's to try: what it would start differs
// by page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/UpdaterDlg.h"

namespace testsupport {

// The busy look: the flag, the wait cursor, commands refused, a close not
// done now.
inline bool LooksBusy(const CUpdaterDlg& dlg) {
  return dlg.m_bBusy != 0 && dlg.cursor().shape() == Qt::WaitCursor && dlg.IsCommandRefused() &&
         dlg.IsOperationRunning();
}

inline std::vector<std::string> TryEverything(CUpdaterDlg& dlg) {
  std::vector<std::string> taken;
  const int nPage = dlg.m_nPage;
  const auto tryStep = [&](const char* what, void (CUpdaterDlg::*command)()) {
    (dlg.*command)();
    if (dlg.m_nPage != nPage) taken.push_back(std::string(what) + " went to page " + std::to_string(dlg.m_nPage));
  };
  tryStep("WELCOME", &CUpdaterDlg::OnBnClickedWelcome);
  tryStep("RECOGNITION", &CUpdaterDlg::OnBnClickedRecognition);
  tryStep("UPDATE step", &CUpdaterDlg::OnBnClickedUpdate);
  tryStep("RESTORE step", &CUpdaterDlg::OnBnClickedRestore);
  tryStep("SETTINGS step", &CUpdaterDlg::OnBnClickedSettings);
  tryStep("BACK", &CUpdaterDlg::OnBnClickedBack);
  tryStep("NEXT", &CUpdaterDlg::OnBnClickedNext);
  // A dialog or menu that opens is closed at once, and counted.
  const auto tryDialog = [&](const char* what, const std::function<void()>& command) {
    bool bOpened = false;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activePopupWidget();
      if (w == nullptr) w = QApplication::activeModalWidget();
      if (w == nullptr) return;
      bOpened = true;
      w->close();
    });
    closer.start();
    const int nLanguage = dlg.m_nLanguage;
    command();
    closer.stop();
    if (bOpened || dlg.m_nLanguage != nLanguage) taken.push_back(std::string(what) + " opened");
  };
  tryDialog("the language chooser", [&] { dlg.OnManagerLanguage(); });
  tryDialog("the About box", [&] { dlg.OnBnClickedAbout(); });
  tryDialog("the context menu", [&] { dlg.OnContextMenu(dlg.mapToGlobal(QPoint(10, 10))); });
  return taken;
}

// What the user met at a moment the window was to be busy, and what of the
// user's tries it took: the busy look and nothing taken, or what went wrong.
struct UserTries {
  bool bBusy = false;
  std::vector<std::string> taken;
};

inline UserTries TryWhileBusy(CUpdaterDlg& dlg) {
  UserTries tries;
  tries.bBusy = LooksBusy(dlg);
  tries.taken = TryEverything(dlg);
  return tries;
}

inline void ExpectBusyAndNothingTaken(const UserTries& tries) {
  EXPECT_TRUE(tries.bBusy) << "the window looked idle";
  EXPECT_EQ(tries.taken, std::vector<std::string>{});
}

}  // namespace testsupport
