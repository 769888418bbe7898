#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>

#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <set>
#include <string>
#include <vector>

#include "settings/SettingsPagesRules.h"
#include "settings/SettingsPagesTexts.h"
#include "support/DialogFixture.h"
#include "text/Format.h"
#include "text/Texts.h"

using testsupport::DialogFixture;

namespace {

// Every window that opens over the main one while the object lives (a box,
// the About box, a menu): its kind is noted and it is closed unanswered.
class OpenedWindows {
 public:
  OpenedWindows() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activePopupWidget();
      if (w == nullptr) w = QApplication::activeModalWidget();
      if (w == nullptr || !w->isVisible()) return;
      m_kinds.emplace_back(w->metaObject()->className());
      if (auto* box = qobject_cast<CDialogMessageBox*>(w)) {
        m_texts.push_back(box->m_strText);
        box->Dismiss();
      } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
        dialog->reject();
      } else {
        w->close();
      }
    });
    m_timer.start(0);
  }
  const std::vector<std::string>& Kinds() const { return m_kinds; }
  const std::vector<std::string>& BoxTexts() const { return m_texts; }

 private:
  QTimer m_timer;
  std::vector<std::string> m_kinds;
  std::vector<std::string> m_texts;
};

// The widgets of a page that take the keyboard focus and are no push
// buttons: its fields of every kind (edits, lists, check boxes, radios,
// the settings grid).
std::vector<QWidget*> FieldsOf(QWidget* page) {
  std::vector<QWidget*> fields;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(page) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (qobject_cast<QPushButton*>(w) != nullptr || w->focusProxy() != nullptr) continue;
    fields.push_back(w);
  }
  return fields;
}

}  // namespace

TEST(MainWindow, InitCreatesSevenPagesInOrderUnderThePageArea) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  const int templates[] = {182, 183, 185, 186, 187, 189, 193};
  QList<CPageDialog*> children = dlg.m_staticPageArea->findChildren<CPageDialog*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(children[i], dlg.GetPage(i + 1));
    EXPECT_EQ(children[i]->TemplateId(), templates[i]);
    EXPECT_EQ(GetMainDialog(children[i]), &dlg);
    EXPECT_TRUE(children[i]->isHidden());
  }
  EXPECT_EQ(dlg.GetPage(0), nullptr);
  EXPECT_EQ(dlg.GetPage(8), nullptr);
}

// The window carries the program's icon, drawn from the installed drawing at
// every size a desktop asks for: a dark tile with rounded (clear) corners
// and the white ring of the mark.
TEST(MainWindow, InitSetsTheProgramIcon) {
  DialogFixture f;
  const QIcon icon = f.Dlg().windowIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 32, 48, 256}) {
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(size, size));
    const auto at = [&](double x, double y) { return image.pixelColor(int(x * size / 64), int(y * size / 64)); };
    EXPECT_EQ(at(0, 0).alpha(), 0) << size;
    EXPECT_EQ(at(32, 59).alpha(), 255) << size;
    EXPECT_LT(at(32, 59).lightness(), 64) << size;
    EXPECT_GT(at(14, 35).lightness(), 200) << size << ": the ring";
  }
}

TEST(MainWindow, InitResetsTheSharedState) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  EXPECT_EQ(dlg.m_nPage, 0);
  EXPECT_EQ(dlg.m_bRecognized, 0);
  EXPECT_FALSE(dlg.m_hHidDevice);
  EXPECT_FALSE(dlg.m_hHidDevice2);
  EXPECT_EQ(dlg.m_nSubPageCount, 0);
  EXPECT_EQ(dlg.m_bSubPageListOpen, 0);
  EXPECT_EQ(dlg.m_nDeviceTarget, 0);
  EXPECT_EQ(dlg.m_strManagerVersion, "v0.0");
  EXPECT_EQ(dlg.m_nLanguage, 0);
  EXPECT_EQ(dlg.m_bApplyToFirmwareLanguage, 1);
  EXPECT_EQ(dlg.m_strFirmwareLanguage, "English");
  EXPECT_EQ(dlg.m_strCurrentPath, "");
  EXPECT_EQ(dlg.m_nUsbStatus, 0);
  EXPECT_EQ(dlg.m_bBusy, 0);
  EXPECT_EQ(dlg.m_bStatusOk, 1);
  EXPECT_EQ(dlg.m_nProgress, -1);
  EXPECT_TRUE(dlg.m_progress->isHidden());
  EXPECT_EQ(dlg.m_progress->maximum(), 100 * kProgressBarSteps);
  for (const std::string& s : dlg.m_strStatus) EXPECT_TRUE(s.empty());
}

TEST(MainWindow, StartTimerFiresOnceAfter100msAndShowsTheWelcomePage) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  ASSERT_NE(dlg.StartTimer(), nullptr);
  EXPECT_TRUE(dlg.StartTimer()->isActive());
  EXPECT_TRUE(dlg.StartTimer()->isSingleShot());
  EXPECT_EQ(dlg.StartTimer()->interval(), 100);
  EXPECT_EQ(dlg.m_nPage, 0);
  QTRY_COMPARE_WITH_TIMEOUT(dlg.m_nPage.load(), 1, 2000);
  EXPECT_FALSE(dlg.StartTimer()->isActive());
  EXPECT_FALSE(dlg.GetPage(1)->isHidden());
  for (int p = 2; p <= 7; ++p) EXPECT_TRUE(dlg.GetPage(p)->isHidden()) << p;
}

TEST(MainWindow, CloseButtonEndsOnlyWhenIdleAndListClosed) {
  struct Case { int busy; int listOpen; bool ends; };
  const Case cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, false}};
  for (const Case& c : cases) {
    DialogFixture f;
    CUpdaterDlg& dlg = f.Dlg();
    dlg.show();
    f.RunStartTimer();
    dlg.m_bBusy = c.busy;
    dlg.m_bSubPageListOpen = c.listOpen;
    dlg.m_hHidDevice = std::shared_ptr<platform::IHidDevice>(reinterpret_cast<platform::IHidDevice*>(1), [](auto*) {});
    QTest::mouseClick(dlg.m_btnClose, Qt::LeftButton);
    EXPECT_EQ(dlg.isVisible(), !c.ends) << c.busy << c.listOpen;
    EXPECT_EQ(bool(dlg.m_hHidDevice), !c.ends) << "handles are closed only when the window ends";
    if (c.ends) {
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
  }
}

TEST(MainWindow, EscapeNeverCloses) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  f.RunStartTimer();
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_TRUE(dlg.isVisible());
  static_cast<QDialog&>(dlg).reject();
  EXPECT_TRUE(dlg.isVisible());
}

// The welcome page gives NEXT the keyboard focus, and Return presses the
// button that has it.
TEST(MainWindow, NextHasTheFocusAtStartAndReturnPressesIt) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  f.RunStartTimer();
  ASSERT_EQ(dlg.m_nPage, 1);
  EXPECT_EQ(QApplication::focusWidget(), dlg.m_btnNext);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(dlg.m_nPage, 2) << "NEXT on the welcome page";
  // BACK with the focus: Return goes back.
  dlg.m_btnBack->setFocus();
  QTest::keyClick(dlg.m_btnBack, Qt::Key_Enter);
  EXPECT_EQ(dlg.m_nPage, 1);
}

// Return in a field of any page, or on the window with no field focused,
// does what the field does with it and opens nothing: the window has no
// default button. Escape does nothing anywhere.
TEST(MainWindow, ReturnAndEscapeInTheFieldsOfEveryPageOpenNothing) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  f.RunStartTimer();
  std::set<std::string> kinds;
  for (int nPage = 1; nPage <= 7; ++nPage) {
    SCOPED_TRACE(nPage);
    testsupport::ReachPage(dlg, nPage, 0x3310);
    ASSERT_EQ(dlg.m_nPage, nPage);
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
    std::vector<QWidget*> fields = FieldsOf(dlg.GetPage(nPage));
    fields.push_back(&dlg);  // no field focused
    for (QWidget* field : fields) {
      for (int nKey : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(field->metaObject()->className());
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus();
        OpenedWindows opened;
        QTest::keyClick(field, Qt::Key(nKey));
        QTest::qWait(0);
        EXPECT_EQ(opened.Kinds(), std::vector<std::string>()) << nKey;
        EXPECT_EQ(dlg.m_nPage, nPage);
        EXPECT_TRUE(dlg.isVisible());
      }
      kinds.insert(field->metaObject()->className());
    }
  }
  // Every kind of field was tried.
  for (const char* kind : {"QLineEdit", "QComboBox", "QCheckBox", "QRadioButton", "CConfigListView"}) {
    EXPECT_EQ(kinds.count(kind), 1u) << kind;
  }
}

// Return in an FM preset takes what was typed as leaving the field does:
// the same check, the same box for a frequency out of range, and nothing
// else (in German, where "95,52" is typed with a comma).
TEST(MainWindow, ReturnInAPresetTakesItAsLeavingItDoes) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  f.RunStartTimer();
  dlg.SetLanguage(LANG_GERMAN, 0);
  testsupport::ReachPage(dlg, 2, 0x3310);
  dlg.m_deviceProfile.m_nFmRegion = 4;  // Europe
  dlg.GoToFmRadioPage(true);
  ASSERT_EQ(dlg.m_nPage, 6);
  CDialogDeviceSettingSecond& fm = dlg.m_dlgDeviceSettingSecond;
  if (!fm.PresetCheck(0)->isChecked()) fm.PresetCheck(0)->click();
  QLineEdit* edit = fm.PresetEdit(0);
  ASSERT_TRUE(edit->isEnabled());
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "95,52");
  {
    OpenedWindows opened;
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::qWait(0);
    EXPECT_EQ(opened.Kinds(), std::vector<std::string>());
  }
  EXPECT_EQ(edit->text().toStdString(), "95,5");
  EXPECT_EQ(fm.m_profileEdited.m_nFmPreset[0], 9550);
  EXPECT_EQ(QApplication::focusWidget(), edit) << "the field keeps the focus";

  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);  // no frequency
  OpenedWindows opened;
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.Kinds().empty(); }, 3000));
  QTest::qWait(0);
  EXPECT_EQ(opened.Kinds(), std::vector<std::string>{"CDialogMessageBox"});
  EXPECT_EQ(opened.BoxTexts(), std::vector<std::string>{FormatText(GetStrPresetRange(LANG_GERMAN), {"87,5", "108,0"})});
  EXPECT_EQ(edit->text().toStdString(), "95,5") << "the preset as it was";
}

TEST(MainWindow, WindowManagerCloseBehavesLikeTheCloseButton) {
  DialogFixture f;
  CUpdaterDlg& dlg = f.Dlg();
  dlg.show();
  f.RunStartTimer();
  dlg.m_bBusy = 1;
  EXPECT_FALSE(dlg.close());
  EXPECT_TRUE(dlg.isVisible());
  dlg.m_bBusy = 0;
  dlg.close();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(MainWindow, TeardownDestroysPagesAndControls) {
  DialogFixture f;
  f.RunStartTimer();
  QPointer<QLabel> area = f.Dlg().m_staticPageArea;
  QPointer<QPushButton> next = f.Dlg().m_btnNext;
  QPointer<CPageDialog> welcome = f.Dlg().GetPage(1);
  f.DestroyDialog();
  EXPECT_TRUE(area.isNull());
  EXPECT_TRUE(next.isNull());
  EXPECT_TRUE(welcome.isNull());
}
