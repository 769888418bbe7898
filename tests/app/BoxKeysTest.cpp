// Keys and keyboard focus of the program's boxes and dialogs as a keyboard
// user meets them: Return presses the button that has the focus, as Space
// does, and the box's default button when no button has it; Esc does what
// the box says; and once a box has closed, however it closed, the window's
// focus is where the user left it - never on a button the user did not
// choose, where the next Return would open a box unasked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/AboutDlg.h"
#include "app/DialogLanguageManager.h"
#include "app/DialogMessageBox.h"
#include "app/ShellRules.h"
#include "firmware/ui/DialogNewUpdateFound.h"
#include "support/DialogFixture.h"
#include "support/UpdateWindowTest.h"
#include "support/WhenShown.h"
#include "support/sim/SimHid.h"
#include "text/Texts.h"

namespace {

using testsupport::DialogFixture;

// What a box ended with: the code of QDialog::finished (IDOK, IDCANCEL or
// IDCLOSE of the message box; Accepted or Rejected of the others), or that
// the key or click left it open.
constexpr int kStayedOpen = -1;

using BoxAction = std::function<void(QDialog& box)>;
using ControlOf = std::function<QWidget*(QDialog& box)>;

// The box's visible, enabled push buttons from left to right.
std::vector<QPushButton*> ButtonsOf(QDialog& box) {
  std::vector<QPushButton*> buttons;
  for (QPushButton* b : box.findChildren<QPushButton*>()) {
    if (b->isVisible() && b->isEnabled()) buttons.push_back(b);
  }
  std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
  return buttons;
}

// The first button: NO, Cancel or the second action where the box has two,
// else its only one.
QWidget* FirstButton(QDialog& box) {
  const std::vector<QPushButton*> buttons = ButtonsOf(box);
  return buttons.empty() ? nullptr : buttons.front();
}

void ClickFirstButton(QDialog& box) {
  if (QWidget* b = FirstButton(box)) QTest::mouseClick(b, Qt::LeftButton);
  else box.done(QDialog::Rejected);
}

// Drives the boxes that open while it lives. The first one, once it has the
// keyboard, gets the test's action; a box still open a turn later, and every
// box after the first, is closed with a click on its first button.
class BoxDriver {
 public:
  explicit BoxDriver(BoxAction act) : m_act(std::move(act)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTick(); });
    m_timer.start(5);
  }
  // The code the first box ended with, or kStayedOpen.
  int Result() const { return m_bStayed ? kStayedOpen : m_nResult; }
  // The first box has come and gone, and no box is open.
  bool Done() const { return m_bFinished && QApplication::activeModalWidget() == nullptr; }
  // Runs the event loop until Done, within a bound.
  bool WaitDone() { return QTest::qWaitFor([this] { return Done(); }, 10000); }

 private:
  void OnTick() {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    if (!m_bActed) {
      // Keys go where the window system sends them: to the active window.
      if (QApplication::activeWindow() != box) return;
      m_bActed = true;
      m_first = box;
      QObject::connect(box, &QDialog::finished, &m_timer, [this](int nResult) {
        m_nResult = nResult;
        m_bFinished = true;
      });
      m_act(*box);
      return;
    }
    if (box == m_first && !m_bFinished) m_bStayed = true;
    ClickFirstButton(*box);
  }

  BoxAction m_act;
  QTimer m_timer;
  QPointer<QDialog> m_first;
  bool m_bActed = false;
  bool m_bFinished = false;
  bool m_bStayed = false;
  int m_nResult = kStayedOpen;
};

// The focus on the control `control` picks in the box (the box itself when
// it picks none: no button focused), as Tab puts it there; then key on it.
BoxAction KeyOn(ControlOf control, Qt::Key key) {
  return [control = std::move(control), key](QDialog& box) {
    QWidget* w = control ? control(box) : nullptr;
    if (w == nullptr) w = &box;
    w->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), w);
    // Only the button that Return presses is drawn as the default one.
    if (qobject_cast<QPushButton*>(w) != nullptr) {
      for (QPushButton* b : ButtonsOf(box)) EXPECT_EQ(b->isDefault(), b == w) << b->text().toStdString();
    }
    QTest::keyClick(w, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
  };
}

// key on the control that has the focus as the box opens.
BoxAction KeyAsItOpens(Qt::Key key) {
  return [key](QDialog& box) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w == &box || box.isAncestorOf(w)) << w->metaObject()->className();
    QTest::keyClick(w, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
  };
}

template <typename Box>
ControlOf Button(QPushButton* Box::*member) {
  return [member](QDialog& d) -> QWidget* {
    auto* box = qobject_cast<Box*>(&d);
    if (box == nullptr) ADD_FAILURE() << "another box opened: " << d.metaObject()->className();
    return box != nullptr ? box->*member : nullptr;
  };
}

// The window as the user has it: shown, active, on its welcome page.
void Show(DialogFixture& f) {
  f.Dlg().show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.Dlg()));
  f.RunStartTimer();
}

// The speed-dial page of a recognised device with an edit not saved yet.
void EditSpeedDial(CUpdaterDlg& dlg) {
  testsupport::ReachPage(dlg, 7, 0x4112, -1, 1, 0);
  ASSERT_EQ(dlg.m_nPage, 7);
  dlg.m_dlgDeviceSettingSpeedDial.m_profileEdited.m_strSpeedDial[0] = "+4312345";
  ASSERT_EQ(dlg.m_dlgDeviceSettingSpeedDial.IsPageModified(), 1);
}

// The same page showing the defaults of numbers the device did not give,
// and SAVE pressed: the question whether to write them over its own.
void SaveUnreadSpeedDial(CUpdaterDlg& dlg) {
  EditSpeedDial(dlg);
  dlg.m_deviceProfile.m_nUnreadSettings = kUnreadSpeedDialAll;
  dlg.UpdateUI();
  dlg.OnBnClickedAction();
}

// A box of the program, opened as the program opens it, with each of its
// buttons and what the box ends with when it is pressed.
struct BoxCase {
  const char* name;
  std::function<void(CUpdaterDlg&)> open;
  std::vector<std::pair<ControlOf, int>> buttons;
  int nEscape;   // what Esc does
  int nDefault;  // what Return does with no button focused, or as it opens
};

std::vector<BoxCase> EveryBox() {
  using MB = CDialogMessageBox;
  return {
      {"save question",
       [](CUpdaterDlg& dlg) {
         EditSpeedDial(dlg);
         dlg.OnBnClickedUpdate();
       },
       {{Button<MB>(&MB::m_btnCancel), IDCANCEL}, {Button<MB>(&MB::m_btnOk), IDOK}},
       IDCLOSE,
       IDOK},
      {"question before defaults are written over the device's own", SaveUnreadSpeedDial,
       {{Button<MB>(&MB::m_btnCancel), IDCANCEL}, {Button<MB>(&MB::m_btnOk), IDOK}},
       IDCANCEL,
       IDCANCEL},
      {"program-update offer", [](CUpdaterDlg& dlg) { dlg.m_dlgDeviceSelection.AskAppUpdate(9, 0, 0); },
       {{Button<MB>(&MB::m_btnCancel), IDCANCEL}, {Button<MB>(&MB::m_btnOk), IDOK}},
       IDCANCEL,
       IDOK},
      {"error box",
       [](CUpdaterDlg& dlg) {
         dlg.ShowStatus("Cannot connect to the server.", true);
         dlg.OnBnClickedStatusDetail();
       },
       {{Button<MB>(&MB::m_btnOk), IDOK}},
       kStayedOpen,
       IDOK},
      {"box with SEND Email",
       [](CUpdaterDlg& dlg) {
         CDialogMessageBox box(&dlg);
         box.Setup("The device does not answer.", 1, GetStrSendEmail(0), GetStrOk(0), {510, 160});
         box.DoModal();
       },
       {{Button<MB>(&MB::m_btnCancel), IDCANCEL}, {Button<MB>(&MB::m_btnOk), IDOK}},
       IDCANCEL,
       IDOK},
      {"language chooser", [](CUpdaterDlg& dlg) { dlg.OnManagerLanguage(); },
       {{Button<CDialogLanguageManager>(&CDialogLanguageManager::m_btnCancel), QDialog::Rejected},
        {Button<CDialogLanguageManager>(&CDialogLanguageManager::m_btnOk), QDialog::Accepted}},
       QDialog::Rejected,
       QDialog::Accepted},
      {"About box", [](CUpdaterDlg& dlg) { dlg.OnBnClickedAbout(); },
       {{Button<CAboutDlg>(&CAboutDlg::m_btnOk), QDialog::Accepted}},
       QDialog::Rejected,
       QDialog::Accepted},
      {"new-firmware offer",
       [](CUpdaterDlg& dlg) {
         CDialogNewUpdateFound offer(&dlg, &dlg.m_dlgFirmwareUpdate);
         offer.DoModal();
       },
       {{Button<CDialogNewUpdateFound>(&CDialogNewUpdateFound::m_btnNo), QDialog::Rejected},
        {Button<CDialogNewUpdateFound>(&CDialogNewUpdateFound::m_btnYes), QDialog::Accepted}},
       QDialog::Rejected,
       QDialog::Accepted},
  };
}

// Opens the box in a window of its own and answers it with act.
int Answer(const BoxCase& c, BoxAction act) {
  DialogFixture f;
  Show(f);
  BoxDriver driver(std::move(act));
  c.open(f.Dlg());
  EXPECT_TRUE(driver.WaitDone());
  return driver.Result();
}

TEST(BoxKeys, ReturnPressesTheFocusedButtonInEveryBox) {
  for (const BoxCase& c : EveryBox()) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < c.buttons.size(); ++i) {
      const auto& [button, nResult] = c.buttons[i];
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        EXPECT_EQ(Answer(c, KeyOn(button, key)), nResult) << "button " << i << ", key " << key;
      }
    }
    EXPECT_EQ(Answer(c, KeyOn(c.buttons.front().first, Qt::Key_Escape)), c.nEscape) << "Escape";
    EXPECT_EQ(Answer(c, KeyOn(nullptr, Qt::Key_Return)), c.nDefault) << "Return, no button focused";
    EXPECT_EQ(Answer(c, KeyAsItOpens(Qt::Key_Return)), c.nDefault) << "Return as the box opens";
  }
}

// The question before the defaults shown for settings the device did not
// give are written over its own opens with NO as its default button: Return
// or Enter as the box opens, and Esc, leave the device as it was; YES
// writes. The save question of a page left with edits keeps YES as its
// default: what it writes are the user's own edits, and its NO drops them.
// NO chosen with the keyboard writes nothing.
TEST(BoxKeys, ReturnOrEscapeAloneWritesNothingToTheDevice) {
  using MB = CDialogMessageBox;
  enum class Question { kSave, kDefaults };
  const ControlOf no = Button<MB>(&MB::m_btnCancel);
  const ControlOf yes = Button<MB>(&MB::m_btnOk);
  const struct {
    const char* name;
    Question question;
    BoxAction answer;
    bool bWritten;
  } cases[] = {
      {"save question, Return", Question::kSave, KeyAsItOpens(Qt::Key_Return), true},
      {"save question, Esc", Question::kSave, KeyAsItOpens(Qt::Key_Escape), false},
      {"save question, NO by Space", Question::kSave, KeyOn(no, Qt::Key_Space), false},
      {"save question, YES by Return", Question::kSave, KeyOn(yes, Qt::Key_Return), true},
      {"defaults question, Return", Question::kDefaults, KeyAsItOpens(Qt::Key_Return), false},
      {"defaults question, Enter", Question::kDefaults, KeyAsItOpens(Qt::Key_Enter), false},
      {"defaults question, Esc", Question::kDefaults, KeyAsItOpens(Qt::Key_Escape), false},
      {"defaults question, YES by Return", Question::kDefaults, KeyOn(yes, Qt::Key_Return), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimBus bus;
    DialogFixture f(bus.Layers());
    CUpdaterDlg& dlg = f.Dlg();
    dlg.m_dlgFirmwareUpdate.SetManualTimers(true);
    dlg.m_dlgFirmwareRestore.SetManualTimers(true);
    Show(f);
    auto headset = bus.AddHidDevice(0x3310);
    sim::SimDeviceState& state = headset->State();
    state.version = {3, 2, 0, 0, 0, 0, 0, 0};
    state.speedDial = {"+4312345", "112", ""};
    state.fm = {0x66E9, 9000, 1, 8810, 0, 9500, 0, 0, 0, 0, 0, 0, 10800, 0, 4};
    // The FM block refused at identification: the FM page shows defaults.
    if (c.question == Question::kDefaults) {
      headset->InjectFaultOn(HIDCMD_GET_PARAM, HIDPARAM_FM, {sim::SimFaultKind::WrongStatus, 0x05});
    }
    dlg.m_nDeviceTarget = 0x3310;
    dlg.GoToRecognitionPage(true, nullptr, 0);
    dlg.OnBnClickedNext();
    ASSERT_EQ(dlg.m_bRecognized, 1);
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(dlg));
    const auto fmBefore = state.fm;
    const auto speedDialBefore = state.speedDial;

    // The box as it opens: NO is the default button of the defaults
    // question and has the focus, YES of the save question.
    bool bDefaultAsDue = false;
    BoxDriver driver([&](QDialog& box) {
      auto* question = qobject_cast<MB*>(&box);
      ASSERT_NE(question, nullptr);
      QPushButton* due = c.question == Question::kDefaults ? question->m_btnCancel : question->m_btnOk;
      QPushButton* other = due == question->m_btnOk ? question->m_btnCancel : question->m_btnOk;
      bDefaultAsDue = due->isDefault() && !other->isDefault() && QApplication::focusWidget() == due;
      c.answer(box);
    });
    if (c.question == Question::kSave) {
      dlg.GoToPage(7);
      ASSERT_EQ(dlg.m_nPage, 7);
      QTest::keyClicks(dlg.m_dlgDeviceSettingSpeedDial.m_editNumber[2], "5");
      dlg.OnBnClickedUpdate();
    } else {
      dlg.GoToPage(6);
      ASSERT_EQ(dlg.m_nPage, 6);
      ASSERT_NE(dlg.m_deviceProfile.m_nUnreadSettings & kUnreadFmRadio, 0);
      QTest::mouseClick(dlg.m_dlgDeviceSettingSecond.m_btnEnableRds, Qt::LeftButton);
      dlg.OnBnClickedAction();
    }
    ASSERT_TRUE(driver.WaitDone());
    EXPECT_TRUE(bDefaultAsDue);
    if (c.bWritten) {
      EXPECT_TRUE(c.question == Question::kSave ? state.speedDial[2] == "5" : state.fm[13] == 1);
    } else {
      EXPECT_EQ(state.fm, fmBefore);
      EXPECT_EQ(state.speedDial, speedDialBefore);
    }
  }
}

// --- the focus after a box ---

// The ways a box closes.
enum class Close { Click, Return, Space, Escape, WindowClose, Logout };

const char* Name(Close c) {
  switch (c) {
    case Close::Click: return "click";
    case Close::Return: return "Return";
    case Close::Space: return "Space";
    case Close::Escape: return "Escape";
    case Close::WindowClose: return "window manager's close";
    case Close::Logout: return "logout";
  }
  return "";
}

// Closes the box the way c says, through its first button where it takes
// one (NO, Cancel, or the only button); a way the box ignores leaves it to
// the driver's click.
BoxAction CloseBy(Close c) {
  switch (c) {
    case Close::Click: return [](QDialog& box) { ClickFirstButton(box); };
    case Close::Return: return KeyOn(FirstButton, Qt::Key_Return);
    case Close::Space: return KeyOn(FirstButton, Qt::Key_Space);
    case Close::Escape: return [](QDialog&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); };
    case Close::WindowClose: return [](QDialog& box) { box.close(); };
    case Close::Logout:
      // What the end of the session does with an open box: unanswered.
      return [](QDialog& box) {
        if (auto* pBox = qobject_cast<CDialogMessageBox*>(&box)) pBox->Dismiss();
        else box.reject();
      };
  }
  return nullptr;
}

constexpr Close kEveryClose[] = {Close::Click,  Close::Return,      Close::Space,
                                 Close::Escape, Close::WindowClose, Close::Logout};

// The window becomes active again, as the window manager makes it once the
// box has gone; the control that then has the keyboard focus.
QWidget* FocusOnceActive(CUpdaterDlg& dlg) {
  dlg.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
  return QApplication::focusWidget();
}

std::string NameOf(const QWidget* w) {
  if (w == nullptr) return "nothing";
  return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
}

// However a box opens and closes, the control the user was on has the focus
// again afterwards.
TEST(BoxFocus, TheFocusIsBackWhereTheUserWas) {
  struct Opener {
    const char* name;
    // Brings the window where the box opens from and returns the control
    // that has the focus there.
    std::function<QWidget*(CUpdaterDlg&)> prepare;
    std::function<void(CUpdaterDlg&)> open;
  };
  const Opener openers[] = {
      {"the About box from the window's button",
       [](CUpdaterDlg& dlg) -> QWidget* { return dlg.m_btnNext; },
       [](CUpdaterDlg& dlg) { QTest::mouseClick(dlg.m_btnAbout, Qt::LeftButton); }},
      {"the language chooser from the flag",
       [](CUpdaterDlg& dlg) -> QWidget* { return dlg.m_btnNext; },
       [](CUpdaterDlg& dlg) { QTest::mouseClick(dlg.m_staticFlag, Qt::LeftButton); }},
      {"a help box from a page's button",
       [](CUpdaterDlg& dlg) -> QWidget* {
         testsupport::ReachPage(dlg, 6, 0x3310);
         return dlg.m_dlgDeviceSettingSecond.m_comboRegion;
       },
       [](CUpdaterDlg& dlg) { QTest::mouseClick(dlg.m_dlgDeviceSettingSecond.m_btnHelpRds, Qt::LeftButton); }},
      {"the About box from the context menu",
       [](CUpdaterDlg& dlg) -> QWidget* { return dlg.m_btnNext; },
       [](CUpdaterDlg& dlg) {
         testsupport::WhenShown<QMenu> choose([](QMenu& menu) {
           menu.setActiveAction(menu.actions().front());
           QTest::keyClick(&menu, Qt::Key_Return);
         });
         dlg.OnContextMenu(dlg.mapToGlobal(dlg.rect().center()));
       }},
  };
  for (const Opener& opener : openers) {
    for (Close close : kEveryClose) {
      SCOPED_TRACE(std::string(opener.name) + ", " + Name(close));
      DialogFixture f;
      Show(f);
      CUpdaterDlg& dlg = f.Dlg();
      QWidget* control = opener.prepare(dlg);
      control->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), control);
      BoxDriver driver(CloseBy(close));
      opener.open(dlg);
      ASSERT_TRUE(driver.WaitDone());
      EXPECT_EQ(NameOf(FocusOnceActive(dlg)), NameOf(control));
    }
  }
}

// NO in the save question takes the page with the field the user typed in
// away: no control has the focus then, Return opens nothing, and the field
// has the focus again when its page is back.
TEST(BoxFocus, AnAnswerThatTakesTheFieldAwayLeavesNoButtonFocused) {
  for (Close close : {Close::Click, Close::Return, Close::Space}) {
    SCOPED_TRACE(Name(close));
    DialogFixture f;
    Show(f);
    CUpdaterDlg& dlg = f.Dlg();
    EditSpeedDial(dlg);
    QLineEdit* field = dlg.m_dlgDeviceSettingSpeedDial.m_editNumber[0];
    field->setFocus(Qt::TabFocusReason);
    BoxDriver driver(CloseBy(close));
    QTest::mouseClick(dlg.m_btnUpdate, Qt::LeftButton);
    ASSERT_TRUE(driver.WaitDone());
    ASSERT_EQ(driver.Result(), IDCANCEL);
    ASSERT_EQ(dlg.m_nPage, 3);
    EXPECT_EQ(NameOf(FocusOnceActive(dlg)), NameOf(&dlg)) << "the window itself, no control";

    BoxDriver unasked([](QDialog& box) { ADD_FAILURE() << "opened: " << NameOf(&box); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::qWait(20);
    EXPECT_EQ(dlg.m_nPage, 3);

    testsupport::RunFirmwareServerCheck(dlg);
    dlg.GoToPage(7);
    EXPECT_EQ(NameOf(QApplication::focusWidget()), NameOf(field)) << "back in the field";
  }
}

// The Save-As dialog is the toolkit's own and keeps its keys: Return in the
// file name saves, Esc cancels; the focus is back on NEXT after each.
TEST(BoxFocus, TheSaveAsDialogKeepsItsOwnKeys) {
  DialogFixture f;
  Show(f);
  CUpdaterDlg& dlg = f.Dlg();
  const std::filesystem::path folder = f.Data().Path() / "logs";
  std::filesystem::create_directories(folder);
  dlg.m_strCurrentPath = folder.string() + "/";
  auto logs = [&] { return std::distance(std::filesystem::directory_iterator(folder), {}); };
  const struct {
    Qt::Key key;
    int nResult;
    long nLogs;
  } cases[] = {{Qt::Key_Return, QDialog::Accepted, 1}, {Qt::Key_Escape, QDialog::Rejected, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    BoxDriver driver([&](QDialog&) {
      ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the file name has the focus";
      QTest::keyClick(QApplication::focusWidget(), c.key);
    });
    dlg.OnMenuDiagnosticLog();
    ASSERT_TRUE(driver.WaitDone());
    EXPECT_EQ(driver.Result(), c.nResult);
    EXPECT_EQ(logs(), c.nLogs);
    EXPECT_EQ(NameOf(FocusOnceActive(dlg)), NameOf(dlg.m_btnNext));
  }
}

// The sub-page list covers the page while it is open: closed, the page's
// field has the focus again. Return on the list chooses its entry, and
// Return on the tab closes it as a click does.
TEST(BoxFocus, TheSubPageListGivesTheFocusBack) {
  DialogFixture f;
  Show(f);
  CUpdaterDlg& dlg = f.Dlg();
  testsupport::ReachPage(dlg, 2, 0x5040);
  testsupport::SetSubPages(dlg, {SUBPAGE_SETTINGS, SUBPAGE_SPEED_DIAL, SUBPAGE_FM_RADIO});
  dlg.GoToDeviceSettingPage(true);
  ASSERT_EQ(dlg.m_nPage, 5);
  // A field of the page (the settings grid, or a row's button of an older
  // model) has the focus.
  QWidget* grid = nullptr;
  for (QWidget* w : dlg.GetPage(5)->findChildren<QWidget*>()) {
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr) {
      grid = w;
      break;
    }
  }
  ASSERT_NE(grid, nullptr);
  grid->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(NameOf(QApplication::focusWidget()), NameOf(grid));
  QListWidget* list = dlg.m_listSubPage;
  BoxDriver unasked([](QDialog& box) { ADD_FAILURE() << "opened: " << NameOf(&box); });

  // Closed by its tab.
  QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
  ASSERT_TRUE(list->isVisible());
  EXPECT_NE(NameOf(QApplication::focusWidget()), NameOf(dlg.m_btnAbout));
  QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
  ASSERT_FALSE(list->isVisible());
  EXPECT_EQ(NameOf(QApplication::focusWidget()), NameOf(grid));

  // Return on the list, its current entry chosen.
  QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
  ASSERT_TRUE(list->isVisible());
  list->setFocus(Qt::TabFocusReason);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(dlg.m_nPage, 5);
  EXPECT_EQ(NameOf(QApplication::focusWidget()), NameOf(grid));
  EXPECT_EQ(dlg.m_dlgDeviceSetting.IsPageModified(), 0) << "the key pressed nothing else";

  // Return and Space on the tab, which has the focus, close the list.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
    ASSERT_TRUE(list->isVisible());
    dlg.m_btnSubPage2->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dlg.m_btnSubPage2, key);
    EXPECT_FALSE(list->isVisible()) << key;
    EXPECT_EQ(dlg.m_nPage, 5);
    EXPECT_EQ(NameOf(QApplication::focusWidget()), NameOf(dlg.m_btnSubPage2)) << "where the user put it";
  }

  // Another entry: its page, with no button focused.
  QTest::mouseClick(dlg.m_btnSubPage2, Qt::LeftButton);
  list->setFocus(Qt::TabFocusReason);
  list->setCurrentRow(2);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(dlg.m_nPage, 6);
  EXPECT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget()), nullptr)
      << NameOf(QApplication::focusWidget());
}

// The new-firmware offer opens by itself, from the update page's server
// check, while the window is busy and NEXT (which the user pressed) is
// disabled. However it is answered, NEXT has the focus again once the
// window is idle, and no other button ever had it.
class OfferFocus : public testsupport::UpdatePageWindowTest, public ::testing::WithParamInterface<Close> {};

TEST_P(OfferFocus, NextHasTheFocusAgainAfterTheOffer) {
  constexpr int kModel = 0x6010;
  AddDevice(kModel, {1, 2}, {2, 0});
  m_server.SetBody("Firmware", "Quessa:v2.0:q.img\n");
  PreparePage();
  m_answers.m_bAnswer = false;
  CUpdaterDlg& dlg = Dlg();
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  dlg.m_nDeviceTarget = kModel;
  dlg.GoToRecognitionPage(true, nullptr, 0);
  dlg.m_btnNext->setFocus(Qt::TabFocusReason);
  std::vector<std::string> focused;
  QObject::connect(qApp, &QApplication::focusChanged, &dlg, [&](QWidget*, QWidget* now) {
    if (qobject_cast<QPushButton*>(now) != nullptr && now->window() == &dlg) focused.push_back(NameOf(now));
  });
  QTest::keyClick(dlg.m_btnNext, Qt::Key_Return);
  ASSERT_EQ(dlg.m_nPage, 3);

  BoxDriver driver(CloseBy(GetParam()));
  RunServerCheck();
  ASSERT_TRUE(driver.WaitDone());
  EXPECT_EQ(driver.Result(), QDialog::Rejected) << "declined";
  EXPECT_EQ(dlg.m_bBusy, 0);
  EXPECT_EQ(NameOf(FocusOnceActive(dlg)), NameOf(dlg.m_btnNext));
  for (const std::string& name : focused) EXPECT_EQ(name, NameOf(dlg.m_btnNext));
}

INSTANTIATE_TEST_SUITE_P(EveryClose, OfferFocus, ::testing::ValuesIn(kEveryClose),
                         [](const ::testing::TestParamInfo<Close>& info) {
                           std::string name = Name(info.param);
                           std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
                           return name;
                         });

}  // namespace
