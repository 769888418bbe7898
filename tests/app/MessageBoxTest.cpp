// The program's message box: results, keys, layout, the held OK of the
// camera's final confirmation and the handshake with a waiting worker.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/DialogMessageBox.h"
#include "support/DialogFixture.h"
#include "support/MessageBoxWatcher.h"

using testsupport::ClickCancel;
using testsupport::ClickOk;
using testsupport::DialogFixture;
using testsupport::MessageBoxWatcher;
using testsupport::PressKey;

namespace {

enum class Act { ClickOk, ClickCancel, Enter, Escape };

void Do(CDialogMessageBox& box, Act act) {
  switch (act) {
    case Act::ClickOk: ClickOk(box); break;
    case Act::ClickCancel: ClickCancel(box); break;
    case Act::Enter: PressKey(box, Qt::Key_Return); break;
    case Act::Escape: PressKey(box, Qt::Key_Escape); break;
  }
}

TEST(MessageBox, ResultsOfButtonsAndKeys) {
  struct Case {
    bool cancel, ok;
    Act act;
    bool closes;
    int result;  // when it closes
  };
  const Case cases[] = {
      {true, true, Act::ClickOk, true, IDOK},
      {true, true, Act::ClickCancel, true, IDCANCEL},
      {true, true, Act::Enter, true, IDOK},
      {true, true, Act::Escape, true, IDCANCEL},
      {false, true, Act::Escape, false, 0},     // no Cancel: Esc does nothing
      {true, false, Act::Enter, true, IDCANCEL},  // no OK: Return presses the focused Cancel
  };
  DialogFixture f;
  for (const Case& c : cases) {
    CDialogMessageBox box(&f.Dlg());
    box.Setup("Question?", 0, c.cancel ? std::optional<std::string>("NO") : std::nullopt,
              c.ok ? std::optional<std::string>("YES") : std::nullopt, {400, 130});
    MessageBoxWatcher watcher([&](CDialogMessageBox& b, int turn) {
      if (turn == 0) return Do(b, c.act);
      // The first answer did not close the box: close it the other way.
      if (c.ok) ClickOk(b);
      else ClickCancel(b);
    });
    const int result = box.DoModal();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.StayedOpenAfterFirstAnswer(), !c.closes) << int(c.act);
    if (c.closes) {
      EXPECT_EQ(result, c.result) << int(c.act);
    }
  }
}

TEST(MessageBox, LayoutFollowsTheButtonsAndKeepsAmpersands) {
  DialogFixture f;
  CDialogMessageBox box(&f.Dlg());
  box.Setup("Salt & pepper", 1, std::nullopt, std::string("OK"), {510, 160});
  EXPECT_EQ(box.m_bHasOk, 1);
  EXPECT_EQ(box.m_bHasCancel, 0);
  MessageBoxWatcher watcher([](CDialogMessageBox& b, int) {
    EXPECT_EQ(b.size(), QSize(510, 160));
    EXPECT_EQ(b.m_staticText->text(), "Salt & pepper");
    EXPECT_EQ(b.m_staticText->geometry(), QRect(104, 20, 510 - 124, 160 - 84));
    EXPECT_EQ(b.m_btnOk->geometry(), QRect(510 - 135, 160 - 44, 115, 24));
    EXPECT_FALSE(b.m_btnCancel->isVisible());
    EXPECT_FALSE(b.m_btnLink->isVisible());
    EXPECT_EQ(b.palette().color(QPalette::Window), QColor(0xFF, 0x8E, 0x00)) << "warning kind";
    ClickOk(b);
  });
  EXPECT_EQ(box.DoModal(), IDOK);

  // Without buttons (the instruction pop-up): the text takes 44 pixels more
  // and no key closes the box; its owner closes it by deleting it.
  auto* popup = new CDialogMessageBox(&f.Dlg());
  popup->Setup("Press and hold", 1, std::nullopt, std::nullopt, {400, 110});
  ASSERT_TRUE(popup->Create());
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->m_staticText->height(), 110 - 40);
  EXPECT_FALSE(popup->m_btnOk->isVisible());
  QTest::keyClick(popup, Qt::Key_Return);
  QTest::keyClick(popup, Qt::Key_Escape);
  popup->close();
  EXPECT_TRUE(popup->isVisible());
  delete popup;
}

// A text that needs more lines than the size given makes the box taller by
// what it lacks; the buttons stay at the bottom and the width is kept.
TEST(MessageBox, BoxGrowsUntilItsWholeTextShows) {
  DialogFixture f;
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "Line " + std::to_string(i) + " of a long message.\n";
  CDialogMessageBox box(&f.Dlg());
  box.Setup(text, 0, std::nullopt, std::string("OK"), {400, 130});
  ASSERT_TRUE(box.Create());
  EXPECT_EQ(box.width(), 400);
  EXPECT_GT(box.height(), 130);
  const QRect needed = box.m_staticText->fontMetrics().boundingRect(
      QRect(0, 0, box.m_staticText->width(), 10000), Qt::TextWordWrap, box.m_staticText->text());
  EXPECT_EQ(box.m_staticText->height(), needed.height());
  EXPECT_EQ(box.m_btnOk->geometry(), QRect(400 - 135, box.height() - 44, 115, 24));
  box.close();
}

TEST(MessageBox, CameraConfirmationHoldsOkWithTheWindowBusy) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.m_nDeviceTarget = 0x3020;
  dlg.m_bDelayNextOk = 1;

  CDialogMessageBox box(&dlg);
  box.Setup("Done", 0, std::nullopt, std::string("OK"), {400, 130});
  bool bHeld = false;
  MessageBoxWatcher watcher([&](CDialogMessageBox& b, int turn) {
    if (turn == 0) {
      ClickOk(b);
      return;
    }
    if (turn == 1) {
      // OK is held: the box stays, its button is off, the window is busy and
      // a second OK changes nothing.
      bHeld = b.isVisible() && !b.m_btnOk->isEnabled() && dlg.m_bBusy == 1 && dlg.m_bDelayNextOk == 0 &&
              b.OkDelayTimer()->isActive() && b.OkDelayTimer()->interval() == 10000;
      b.OnOK();
      b.OnCancel();
      // The hold ends: the box closes by itself.
      b.OnOkDelayElapsed();
    }
  });
  EXPECT_EQ(box.DoModal(), IDOK);
  EXPECT_TRUE(bHeld);
  EXPECT_EQ(dlg.m_bBusy, 0);
  EXPECT_EQ(dlg.m_bDelayNextOk, 0);

  // The next box's OK closes at once.
  CDialogMessageBox next(&dlg);
  next.Setup("Again", 0, std::nullopt, std::string("OK"), {400, 130});
  MessageBoxWatcher again([](CDialogMessageBox& b, int) { ClickOk(b); });
  EXPECT_EQ(next.DoModal(), IDOK);
  EXPECT_FALSE(again.StayedOpenAfterFirstAnswer());
}

TEST(MessageBox, HeldOkDoesNotLeaveTheWindowBusyWhenTheBoxGoesAway) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.m_nDeviceTarget = 0x3020;
  dlg.m_bDelayNextOk = 1;
  auto* box = new CDialogMessageBox(&dlg);
  box->Setup("Done", 0, std::nullopt, std::string("OK"), {400, 130});
  box->Create();
  box->OnOK();
  EXPECT_EQ(dlg.m_bBusy, 1);
  delete box;
  EXPECT_EQ(dlg.m_bBusy, 0);
}

TEST(MessageBox, OkReleasesAWaitingWorker) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  for (int target : {0x3110, 0x4D10, 0x3020}) {
    dlg.m_nDeviceTarget = target;
    dlg.m_bWaitingForOk = 1;
    CDialogMessageBox box(&dlg);
    box.Setup("Confirm", 0, std::nullopt, std::string("OK"), {400, 130});
    MessageBoxWatcher watcher([](CDialogMessageBox& b, int) { ClickOk(b); });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_bWaitingForOk, 0) << std::hex << target;
  }
  // Cancel leaves the worker waiting.
  dlg.m_bWaitingForOk = 1;
  CDialogMessageBox box(&dlg);
  box.Setup("Confirm", 0, std::string("NO"), std::string("YES"), {400, 130});
  MessageBoxWatcher watcher([](CDialogMessageBox& b, int) { ClickCancel(b); });
  EXPECT_EQ(box.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_bWaitingForOk, 1);
}

}  // namespace
