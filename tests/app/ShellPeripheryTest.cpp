// The main window's periphery with real widgets: the context menu and its
// refusals, the About box and the online help, the diagnostic log through
// the save dialog, the language chooser through the flag, the status box,
// the message filter, the wait cursor, dragging and the skin's colours.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QCursor>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "app/AboutDlg.h"
#include "app/DialogLanguageManager.h"
#include "app/FileChooser.h"
#include "app/ShellRules.h"
#include "app/ShellTexts.h"
#include "support/DialogFixture.h"
#include "support/RecordingDesktop.h"
#include "support/StandInChooser.h"
#include "support/WhenShown.h"
#include "support/MessageBoxWatcher.h"
#include "support/sim/SimHid.h"
#include "support/StatusLine.h"
#include "text/Format.h"
#include "text/LanguageNames.h"
#include "text/TextTables.h"
#include "text/Texts.h"

namespace {

using testsupport::DialogFixture;
using testsupport::WhenShown;

// The layers of these tests: a recording desktop and a USB bus.
class Periphery : public ::testing::Test {
 protected:
  Periphery() : m_fixture(Layers()), m_dlg(m_fixture.Dlg()) {
    m_dlg.show();
    m_fixture.RunStartTimer();
  }
  platform::Layers Layers() {
    platform::Layers layers;
    layers.desktop = &m_desktop;
    layers.usb = &m_usb;
    return layers;
  }

  testsupport::RecordingDesktop m_desktop;
  sim::SimUsbPresence m_usb;
  DialogFixture m_fixture;
  CUpdaterDlg& m_dlg;
};

std::vector<std::string> MenuCaptions(QMenu& menu) {
  std::vector<std::string> captions;
  for (QAction* a : menu.actions()) captions.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return captions;
}

void Choose(QMenu& menu, const char* id) {
  for (QAction* a : menu.actions()) {
    if (a->objectName() == id) {
      menu.setActiveAction(a);
      QTest::keyClick(&menu, Qt::Key_Return);
      return;
    }
  }
  menu.close();
}

TEST_F(Periphery, ContextMenuInTheLanguageAndRefusedWhileBusyOrListOpen) {
  m_dlg.SetLanguage(LANG_GERMAN, 1);
  std::vector<std::string> captions;
  {
    WhenShown<QMenu> menu([&](QMenu& m) {
      captions = MenuCaptions(m);
      m.close();
    });
    m_dlg.OnContextMenu(m_dlg.mapToGlobal(QPoint(300, 300)));
    EXPECT_TRUE(menu.Seen());
  }
  const int g = LANG_GERMAN;
  EXPECT_EQ(captions, (std::vector<std::string>{GetStrAboutMenu(g), "-", GetStrManagerLanguage(g),
                                                GetStrDiagnosticLogMenu(g), "-", GetStrCloseMenu(g)}));

  // A right click on the window opens it too.
  {
    WhenShown<QMenu> menu([](QMenu& m) { m.close(); });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 20), m_dlg.mapToGlobal(QPoint(300, 20)));
    QApplication::sendEvent(m_dlg.m_staticStatus, &event);
    EXPECT_TRUE(menu.Seen());
  }

  for (int nCase = 0; nCase < 2; ++nCase) {
    m_dlg.m_bBusy = nCase == 0 ? 1 : 0;
    m_dlg.m_bSubPageListOpen = nCase == 1 ? 1 : 0;
    WhenShown<QWidget> anything([](QWidget& w) { w.close(); });
    m_dlg.OnContextMenu(m_dlg.mapToGlobal(QPoint(300, 300)));
    m_dlg.OnBnClickedAbout();
    m_dlg.OnMenuAbout();
    m_dlg.OnManagerLanguage();
    m_dlg.OnMenuDiagnosticLog();
    m_dlg.OnMenuClose();
    QTest::mouseClick(m_dlg.m_staticFlag, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(anything.Seen()) << "case " << nCase;
    EXPECT_NE(m_dlg.result(), QDialog::Accepted) << "case " << nCase;
  }
}

TEST_F(Periphery, CloseFromTheMenuEndsTheProgram) {
  WhenShown<QMenu> menu([](QMenu& m) { Choose(m, "32784"); });
  m_dlg.m_strCurrentPath = "/srv/fw/";  // a folder chosen: the close writes it
  m_dlg.OnContextMenu(m_dlg.mapToGlobal(QPoint(300, 300)));
  ASSERT_TRUE(QTest::qWaitFor([this] { return m_dlg.result() == QDialog::Accepted; }, 2000));
  EXPECT_NE(testsupport::ReadFile(m_fixture.Data().File("OrvalisDeviceManager.ovmgrconf")).find("keyCurrentPath=/srv/fw/"),
            std::string::npos);
}

TEST_F(Periphery, AboutBoxAndOnlineHelp) {
  m_dlg.SetLanguage(LANG_RUSSIAN, 1);
  m_dlg.m_strServerBase = "https://fw.example.org/tolkabluetoothmanager/";
  std::string title, rights, ok;
  bool bHelpShown = true;
  bool bOpenAfterF1 = false;
  WhenShown<CAboutDlg> about([&](CAboutDlg& box) {
    title = box.m_staticTitle->text().toStdString();
    rights = box.m_staticRights->text().toStdString();
    ok = box.m_btnOk->text().toStdString();
    bHelpShown = box.m_btnHelp->isVisible();
    QTest::keyClick(&box, Qt::Key_F1);
    bOpenAfterF1 = box.isVisible();
    QTest::mouseClick(box.m_btnOk, Qt::LeftButton);
  });
  // The menu's About posts the "?" command.
  m_dlg.OnMenuAbout();
  ASSERT_TRUE(QTest::qWaitFor([&about] { return about.Seen(); }, 2000));
  EXPECT_EQ(title, GetStrProductName(LANG_RUSSIAN) + " " + GetStrVersion(LANG_RUSSIAN) + " 1.4");
  EXPECT_EQ(rights, GetStrRightsNotice(LANG_RUSSIAN));
  EXPECT_EQ(ok, GetStrOk(LANG_RUSSIAN));
  EXPECT_FALSE(bHelpShown);
  EXPECT_TRUE(bOpenAfterF1);
  EXPECT_EQ(m_desktop.urls, std::vector<std::string>{"https://fw.example.org/tolkabluetoothmanager/"
                                                     "TolkaBluetoothDeviceManagerForWindowsHelp/Contents/Resources/"
                                                     "English/overview.html"});

  // F1 in the main window opens nothing.
  QTest::keyClick(&m_dlg, Qt::Key_F1);
  EXPECT_EQ(m_desktop.urls.size(), 1u);
}

TEST_F(Periphery, DiagnosticLogThroughTheSaveDialog) {
  m_usb.Add(0x1d6b, 0x0002);
  m_usb.Add(0x1A2B, 0xCD10);
  m_dlg.m_bRecognized = 1;
  m_dlg.m_nDeviceTarget = 0x4D10;
  m_dlg.m_deviceProfile.m_nModel = 0x4D10;
  m_dlg.m_deviceProfile.m_strDeviceName = "Rider";
  const auto folder = m_fixture.Data().Path() / "logs";
  std::filesystem::create_directories(folder);
  const auto chosen = folder / "support.ovmgrlog";

  std::string defaultName, startFolder;
  {
    WhenShown<QFileDialog> dialog([&](QFileDialog& d) {
      defaultName = d.selectedFiles().value(0).toStdString();
      startFolder = d.directory().absolutePath().toStdString();
      d.selectFile(QString::fromStdString(chosen.string()));
      QMetaObject::invokeMethod(&d, "accept");
    });
    // The user is told where the report is.
    int nKind = -1;
    testsupport::MessageBoxWatcher boxes([&](CDialogMessageBox& box, int) {
      nKind = box.m_nSymbolKind;
      testsupport::ClickOk(box);
    });
    m_dlg.OnMenuDiagnosticLog();
    EXPECT_TRUE(dialog.Seen());
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Texts()[0], "The diagnostic log has been saved as:\n" + chosen.string());
    EXPECT_EQ(nKind, 0);
  }
  EXPECT_TRUE(QRegularExpression("/\\d{14}_DiagnosticLog\\.ovmgrlog$")
                  .match(QString::fromStdString(defaultName))
                  .hasMatch())
      << defaultName;
  EXPECT_EQ(startFolder, m_fixture.Data().Path().string()) << "without a folder of its own: the data folder";
  EXPECT_EQ(m_dlg.m_strCurrentPath, folder.string() + "/");

  const std::string report = testsupport::ReadFile(chosen);
  const std::string status = testsupport::ShownStatus(m_dlg);
  EXPECT_EQ(report.rfind("[Manager Information]\r\nStatus: " + status + "\r\nVersion: 1.4\r\n", 0), 0u) << report;
  size_t at = 0;
  for (const char* section : {"[Device Information]\r\n", "[Windows Information]\r\nOS: ", "[USB Information]\r\n"}) {
    const size_t next = report.find(section, at);
    ASSERT_NE(next, std::string::npos) << section;
    at = next;
  }
  EXPECT_NE(report.find("Recognized: 1\r\nTarget Device: 4D10\r\n"), std::string::npos);
  EXPECT_NE(report.find("Device Name: Rider\r\n"), std::string::npos);
  EXPECT_NE(report.find("Kernel: Linux "), std::string::npos);
  EXPECT_EQ(report.substr(at), "[USB Information]\r\nUSB\\VID_1D6B&PID_0002\r\nUSB\\VID_1A2B&PID_CD10\r\n");

  // The next dialog starts in that folder; cancelling changes nothing.
  {
    WhenShown<QFileDialog> dialog([&](QFileDialog& d) {
      startFolder = d.directory().absolutePath().toStdString();
      d.reject();
    });
    m_dlg.m_strCurrentPath = folder.string() + "/";
    m_dlg.OnMenuDiagnosticLog();
    EXPECT_TRUE(dialog.Seen());
  }
  EXPECT_EQ(startFolder, folder.string());
  EXPECT_EQ(m_dlg.m_strCurrentPath, folder.string() + "/");

  // A folder that cannot be written to is reported in the UI language, as a
  // warning.
  {
    m_dlg.SetLanguage(LANG_GERMAN, 1);
    int nKind = -1;
    testsupport::MessageBoxWatcher boxes([&](CDialogMessageBox& box, int) {
      nKind = box.m_nSymbolKind;
      testsupport::ClickOk(box);
    });
    const auto unwritable = m_fixture.Data().Path() / "missing" / "support.ovmgrlog";
    m_dlg.SaveDiagnosticLog(unwritable);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Texts()[0], FormatText(GetStrDiagnosticLogNotSaved(LANG_GERMAN), {unwritable.string()}));
    EXPECT_NE(boxes.Texts()[0].find("Das Diagnoseprotokoll konnte nicht gespeichert werden"), std::string::npos);
    EXPECT_EQ(nKind, 1);
    EXPECT_FALSE(std::filesystem::exists(unwritable));
    m_dlg.SetLanguage(LANG_ENGLISH, 1);
  }

  // A file that cannot be written still moves the next dialog's folder.
  m_usb.SetUnavailable(true);
  EXPECT_FALSE(m_dlg.WriteDiagnosticLog(m_fixture.Data().Path() / "missing" / "x.ovmgrlog"));
  EXPECT_EQ(m_dlg.m_strCurrentPath, (m_fixture.Data().Path() / "missing").string() + "/");
  EXPECT_TRUE(m_dlg.WriteDiagnosticLog(chosen));
  EXPECT_NE(testsupport::ReadFile(chosen).find("[USB Information]\r\nFailed to get information\r\n"),
            std::string::npos);
}

// The folder chosen in the diagnostic log's save dialog is in the settings
// file as soon as it is chosen, while the box that tells where the log is
// stands, with nothing else changed in the window: a kill then keeps it.
TEST_F(Periphery, TheDiagnosticLogsFolderIsKeptAsSoonAsItIsChosen) {
  const auto folder = m_fixture.Data().Path() / "logs";
  std::filesystem::create_directories(folder);
  WhenShown<QFileDialog> dialog([&](QFileDialog& d) {
    d.selectFile(QString::fromStdString((folder / "support.ovmgrlog").string()));
    QMetaObject::invokeMethod(&d, "accept");
  });
  bool bKept = false;
  testsupport::MessageBoxWatcher boxes([&](CDialogMessageBox& box, int) {
    bKept = testsupport::SettingsFileKeepsFolder(m_fixture.Data(), folder);
    testsupport::ClickOk(box);
  });
  m_dlg.OnMenuDiagnosticLog();
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_TRUE(bKept);
}

// Opens the chooser with a click on the flag and picks language nPick by a
// click on the part of its row (0 radio, 1 flag, 2 label); OK or Cancel.
void ChooseLanguage(CUpdaterDlg& dlg, int nPick, int nPart, bool bOk,
                    const std::function<void(CDialogLanguageManager&)>& check = {}) {
  WhenShown<CDialogLanguageManager> chooser([&](CDialogLanguageManager& c) {
    QWidget* parts[] = {c.m_radios[nPick], c.m_flags[nPick], c.m_labels[nPick]};
    QTest::mouseClick(parts[nPart], Qt::LeftButton, {}, QPoint(4, 4));
    if (check) check(c);
    QTest::mouseClick(bOk ? c.m_btnOk : c.m_btnCancel, Qt::LeftButton);
  });
  QTest::mouseClick(dlg.m_staticFlag, Qt::LeftButton);
  EXPECT_TRUE(chooser.Seen());
}

TEST_F(Periphery, LanguageChooserRelabelsItselfAndTakesTheChoiceOnOk) {
  m_dlg.SetLanguage(LANG_JAPANESE, 1);
  m_dlg.m_bApplyToFirmwareLanguage = 0;
  // Opened on the window's language.
  WhenShown<CDialogLanguageManager> opened([](CDialogLanguageManager& c) {
    EXPECT_TRUE(c.m_radios[LANG_JAPANESE]->isChecked());
    EXPECT_EQ(c.m_groupBox->title().toStdString(), GetStrManagerLanguage(LANG_JAPANESE));
    for (int k = 0; k < 13; ++k) EXPECT_EQ(c.m_labels[k]->text().toStdString(), GetStrLanguageName(k, LANG_JAPANESE));
    c.reject();
  });
  m_dlg.OnManagerLanguage();
  ASSERT_TRUE(opened.Seen());

  // Each part of a row picks it; Cancel keeps the window's language.
  for (int nPart = 0; nPart < 3; ++nPart) {
    ChooseLanguage(m_dlg, LANG_GERMAN, nPart, false, [](CDialogLanguageManager& c) {
      EXPECT_EQ(c.m_nSelectedLanguage, LANG_GERMAN);
      EXPECT_TRUE(c.m_radios[LANG_GERMAN]->isChecked());
      EXPECT_FALSE(c.m_radios[LANG_JAPANESE]->isChecked());
      EXPECT_EQ(c.m_labels[LANG_POLISH]->text().toStdString(), GetStrLanguageName(LANG_POLISH, LANG_GERMAN));
      EXPECT_EQ(c.m_btnOk->text().toStdString(), GetStrOk(LANG_GERMAN));
      EXPECT_EQ(c.m_btnCancel->text().toStdString(), GetStrCancel(LANG_GERMAN));
    });
    EXPECT_EQ(m_dlg.m_nLanguage, LANG_JAPANESE);
  }
  ChooseLanguage(m_dlg, LANG_GERMAN, 1, true);
  EXPECT_EQ(m_dlg.m_nLanguage, LANG_GERMAN);
  EXPECT_EQ(m_dlg.m_bApplyToFirmwareLanguage, 0) << "the voice-prompt flag comes back as it was";
  EXPECT_EQ(m_dlg.m_staticFlag->toolTip().toStdString(), GetStrManagerLanguage(LANG_GERMAN));
}

// The texts of every visible widget of the window, tool tips included.
std::map<std::string, std::string> VisibleTexts(QWidget& root) {
  std::map<std::string, std::string> texts;
  int n = 0;
  for (QWidget* w : root.findChildren<QWidget*>()) {
    ++n;
    if (!w->isVisibleTo(&root)) continue;
    const std::string key = std::to_string(n) + " " + w->metaObject()->className() + " " + w->objectName().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->text().isEmpty()) {
      texts[key] = label->text().toStdString();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w); button != nullptr && !button->text().isEmpty()) {
      texts[key] = button->text().toStdString();
    }
    if (!w->toolTip().isEmpty()) texts[key + " tip"] = w->toolTip().toStdString();
  }
  return texts;
}

TEST_F(Periphery, ChooserSwitchesEveryVisibleText) {
  // Texts that are the same in every language.
  const std::set<std::string> fixed = {"?", "X", "...", "%"};
  for (int nPage : {1, 2}) {
    if (nPage == 2) {
      m_dlg.m_nDeviceTarget = 0x4D10;
      m_dlg.GoToRecognitionPage(true, nullptr, 0);
    }
    std::map<std::string, std::set<std::string>> seen;
    for (int l : {LANG_FRENCH, LANG_GERMAN, LANG_ITALIAN, LANG_JAPANESE, LANG_KOREAN, LANG_SPANISH, LANG_DUTCH,
                  LANG_RUSSIAN, LANG_CHINESE, LANG_FINNISH, LANG_CZECH, LANG_POLISH, LANG_ENGLISH}) {
      ChooseLanguage(m_dlg, l, 2, true);
      ASSERT_EQ(m_dlg.m_nLanguage, l);
      for (int i = 0; i < 5; ++i) {
        QPushButton* steps[] = {m_dlg.m_btnWelcome, m_dlg.m_btnRecognition, m_dlg.m_btnUpdate, m_dlg.m_btnRestore,
                                m_dlg.m_btnSettings};
        EXPECT_EQ(steps[i]->text().toStdString(), GetStrPageTitle(i + 1, l)) << l;
      }
      EXPECT_EQ(m_dlg.m_btnNext->text().toStdString(), GetStrNextCaption(l)) << l;
      EXPECT_EQ(testsupport::ShownStatus(m_dlg), GetStrPageGuide(nPage, 0, l)) << l;
      EXPECT_EQ(m_dlg.m_staticTitle->text().toStdString(), g_strNoDevice[l]) << l;
      EXPECT_EQ(m_dlg.m_btnClose->toolTip().toStdString(), GetStrCloseMenu(l)) << l;
      for (const auto& [key, text] : VisibleTexts(m_dlg)) seen[key].insert(text);
    }
    for (const auto& [key, texts] : seen) {
      if (texts.size() == 1 && fixed.count(*texts.begin()) == 0) {
        ADD_FAILURE() << "page " << nPage << ": " << key << " stays \"" << *texts.begin() << "\" in every language";
      }
    }
  }
}

TEST_F(Periphery, StatusBoxShowsThePageAndTheStatus) {
  m_dlg.m_nLanguage = LANG_FRENCH;
  m_dlg.SetStatusText("Erreur de test", LANG_FRENCH);
  m_dlg.m_bStatusOk = 0;
  int nKind = -1;
  testsupport::MessageBoxWatcher watcher([&nKind](CDialogMessageBox& box, int) {
    nKind = box.m_nSymbolKind;
    EXPECT_FALSE(box.m_bHasCancel);
    EXPECT_EQ(box.m_strOkCaption, GetStrOk(LANG_FRENCH));
    EXPECT_EQ(box.m_sizeBox.cx, 510);
    testsupport::ClickOk(box);
  });
  m_dlg.m_bBusy = 1;  // shown while busy too
  m_dlg.OnBnClickedStatusDetail();
  m_dlg.m_bBusy = 0;
  ASSERT_EQ(watcher.Count(), 1);
  EXPECT_EQ(watcher.Texts()[0], "[" + GetStrPageTitle(1, LANG_FRENCH) + "]\nErreur de test");
  EXPECT_EQ(nKind, 1);
}

// A failure's step codes stay on one line of the status box however the
// words before them wrap, and the diagnostic report quotes the line as it
// was written.
TEST_F(Periphery, StepCodesStayTogetherOnTheStatusLine) {
  const std::string line = "Failed to update firmware. The device was disconnected. Reconnect it and try again[2][qb]";
  m_dlg.ShowStatus(line, true);
  const QLabel& label = *m_dlg.m_staticStatus;
  QTextLayout layout(label.text(), label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  std::vector<std::string> lines;
  for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
    l.setLineWidth(label.contentsRect().width());
    lines.push_back(label.text().mid(l.textStart(), l.textLength()).toStdString());
  }
  layout.endLayout();
  ASSERT_GE(lines.size(), 2u) << "the line wraps in the box";
  for (const std::string& l : lines) EXPECT_NE(l.rfind("[qb]", 0), 0u) << l;

  const std::filesystem::path report = m_fixture.Data().Path() / "report.ovmgrlog";
  ASSERT_TRUE(m_dlg.WriteDiagnosticLog(report));
  EXPECT_NE(testsupport::ReadFile(report).find("Status: " + line + "\r\n"), std::string::npos);
}

TEST_F(Periphery, OpenSubPageListClosesAtAnOutsideClickThatDoesNothingElse) {
  m_dlg.m_nDeviceTarget = 0x5040;
  m_dlg.GoToRecognitionPage(true, nullptr, 0);
  m_dlg.m_bRecognized = 1;
  m_dlg.m_nUsbStatus = 0x5040;
  m_dlg.m_deviceProfile.m_nModel = 0x5040;
  m_dlg.m_deviceProfile.m_nVersionMajor = 4;
  m_dlg.m_nSubPageCount = 3;
  m_dlg.m_nSubPageKind[0] = SUBPAGE_SETTINGS;
  m_dlg.m_nSubPageKind[1] = SUBPAGE_SPEED_DIAL;
  m_dlg.m_nSubPageKind[2] = SUBPAGE_FM_RADIO;
  m_dlg.GoToDeviceSettingPage(true);

  for (QWidget* target : std::initializer_list<QWidget*>{m_dlg.m_staticPageArea, m_dlg.m_btnAbout, m_dlg.m_btnNext,
                                                         m_dlg.m_btnWelcome}) {
    QTest::mouseClick(m_dlg.m_btnSubPage2, Qt::LeftButton);
    ASSERT_EQ(m_dlg.m_bSubPageListOpen, 1);
    WhenShown<QWidget> anything([](QWidget& w) { w.close(); });
    QTest::mouseClick(target, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(m_dlg.m_bSubPageListOpen, 0) << target->objectName().toStdString();
    EXPECT_EQ(m_dlg.m_nPage, 5) << target->objectName().toStdString() << ": the click itself did nothing";
    EXPECT_FALSE(anything.Seen()) << target->objectName().toStdString();
    EXPECT_TRUE(m_dlg.m_btnSettings->isChecked());
  }
  // A click in the list chooses.
  QTest::mouseClick(m_dlg.m_btnSubPage2, Qt::LeftButton);
  QListWidget* list = m_dlg.m_listSubPage;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  EXPECT_EQ(m_dlg.m_nPage, 7);
}

TEST_F(Periphery, OpenGridDropDownTakesEveryClick) {
  m_dlg.m_dlgDeviceSetting.m_bPopupOpen = 1;
  QTest::mouseClick(m_dlg.m_btnNext, Qt::LeftButton);
  EXPECT_EQ(m_dlg.m_nPage, 1) << "the click only closes the drop-down";
  m_dlg.m_dlgDeviceSetting.m_bPopupOpen = 0;
  QTest::mouseClick(m_dlg.m_btnNext, Qt::LeftButton);
  EXPECT_EQ(m_dlg.m_nPage, 2);
}

TEST_F(Periphery, WaitCursorWhileBusyAndTheFlagOfTheLanguage) {
  m_dlg.m_bBusy = 1;
  m_dlg.UpdateUI();
  EXPECT_EQ(m_dlg.cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(m_dlg.m_staticPageArea->cursor().shape(), Qt::WaitCursor) << "the pages show it too";
  m_dlg.m_bBusy = 0;
  m_dlg.UpdateUI();
  EXPECT_EQ(m_dlg.cursor().shape(), Qt::ArrowCursor);

  const QImage english = m_dlg.m_staticFlag->pixmap().toImage();
  m_dlg.SetLanguage(LANG_JAPANESE, 1);
  const QImage japanese = m_dlg.m_staticFlag->pixmap().toImage();
  ASSERT_FALSE(japanese.isNull());
  EXPECT_NE(english, japanese);
  // The Japanese flag: red in the middle, white at the side.
  const QColor centre = japanese.pixelColor(japanese.width() / 2, japanese.height() / 2);
  const QColor side = japanese.pixelColor(2, japanese.height() / 2);
  EXPECT_GT(centre.red(), 150);
  EXPECT_LT(centre.green(), 80);
  EXPECT_EQ(side, QColor(Qt::white));
}

TEST_F(Periphery, WindowIsDraggedByItsBackgroundOnly) {
  m_dlg.move(100, 100);
  const QPoint before = m_dlg.pos();
  // The window follows the pointer's travel on the screen.
  QCursor::setPos(m_dlg.mapToGlobal(QPoint(400, 30)));
  QTest::mousePress(m_dlg.m_staticBackground, Qt::LeftButton, {}, QPoint(400, 30));
  QCursor::setPos(m_dlg.mapToGlobal(QPoint(440, 60)));
  QMouseEvent move(QEvent::MouseMove, QPointF(440, 60), m_dlg.mapToGlobal(QPointF(440, 60)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&m_dlg, &move);
  QTest::mouseRelease(&m_dlg, Qt::LeftButton, {}, QPoint(440, 60));
  EXPECT_EQ(m_dlg.pos(), before + QPoint(40, 30));

  // A press on the page does not move the window.
  const QPoint after = m_dlg.pos();
  QTest::mousePress(m_dlg.GetPage(1), Qt::LeftButton, {}, QPoint(5, 5));
  QMouseEvent move2(QEvent::MouseMove, QPointF(300, 300), m_dlg.mapToGlobal(QPointF(300, 300)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&m_dlg, &move2);
  QTest::mouseRelease(&m_dlg, Qt::LeftButton, {}, QPoint(300, 300));
  EXPECT_EQ(m_dlg.pos(), after);
}

TEST_F(Periphery, OwnerDrawnButtonsFollowTheSkinColours) {
  auto pixel = [](QWidget* w, QPoint p) { return w->grab().toImage().pixelColor(p); };
  // On the welcome page its step is pushed (black), the others white.
  EXPECT_EQ(pixel(m_dlg.m_btnWelcome, QPoint(8, 8)), QColor(Qt::black));
  EXPECT_EQ(pixel(m_dlg.m_btnRecognition, QPoint(8, 8)), QColor(Qt::white));
  // The ACTION pill is pale with a grey outline.
  m_dlg.m_btnAction->setEnabled(true);
  m_dlg.m_btnAction->show();
  const QImage action = m_dlg.m_btnAction->grab().toImage();
  EXPECT_EQ(action.pixelColor(action.width() / 2, action.height() - 7), QColor(0xA1, 0xA1, 0x93));
  EXPECT_EQ(action.pixelColor(action.width() / 4, action.height() / 2 - 2), QColor(0xE0, 0xE0, 0xD6));
  // The status area turns orange on an error.
  m_dlg.ShowStatus("failed", true);
  EXPECT_EQ(pixel(m_dlg.m_staticStatusBox, QPoint(3, 3)), QColor(0xFF, 0x8E, 0x00));
}

// Qt's own dialogs and buttons speak the UI language too.
TEST_F(Periphery, QtsOwnDialogsFollowTheLanguage) {
  auto cancelText = [] {
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text().remove('&').toStdString();
  };
  EXPECT_EQ(cancelText(), "Cancel");
  const std::pair<int, const char*> cases[] = {
      {LANG_GERMAN, "Abbrechen"}, {LANG_FRENCH, "Annuler"}, {LANG_CHINESE, "取消"}, {LANG_POLISH, "Anuluj"}};
  for (const auto& [nLanguage, expected] : cases) {
    m_dlg.SetLanguage(nLanguage, 1);
    EXPECT_EQ(cancelText(), expected) << nLanguage;
  }
  // The file dialog of the diagnostic log.
  m_dlg.SetLanguage(LANG_GERMAN, 1);
  std::string saveText;
  WhenShown<QFileDialog> dialog([&](QFileDialog& d) {
    saveText = d.labelText(QFileDialog::Accept).remove('&').toStdString();
    d.reject();
  });
  m_dlg.OnMenuDiagnosticLog();
  EXPECT_TRUE(dialog.Seen());
  EXPECT_EQ(saveText, "Speichern");
  m_dlg.SetLanguage(LANG_ENGLISH, 1);
  EXPECT_EQ(cancelText(), "Cancel");
}

// A fail-safe far above a wait for a file dialog's process: it ends the
// wait, and tells that it had to.
class DialogWaitFailSafe {
 public:
  DialogWaitFailSafe() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      m_bGivenUp = true;
      CancelFileChooser();
    });
    m_timer.start(20000);
  }
  bool GivenUp() const { return m_bGivenUp; }

 private:
  QTimer m_timer;
  bool m_bGivenUp = false;
};

// The report's dialog in a process of its own: the window gives it the
// dialog's folder, name, filter, language and itself, and takes its answer
// from its channel as it comes, whatever else it says (as much as Qt's
// debug messages say, or an answer's words) and whenever its process ends.
// A process that cannot start leaves the dialog to the window; one that
// ends without an answer chose nothing.
TEST_F(Periphery, TheReportsDialogIsAProcessOfItsOwnWhoseAnswerTheWindowTakes) {
  using Answer = testsupport::StandInChooser::Answer;
  const auto chosen = m_fixture.Data().Path() / "a b\nc.ovmgrlog";
  m_dlg.SetLanguage(LANG_GERMAN, 1);
  const struct {
    const char* name;
    Answer answer;
    bool bStarts;
    bool bSaved;
    bool bDialogHere;
    std::size_t nOutputBytes = 0;
  } cases[] = {
      {"chosen", Answer::kChosen, true, true, false},
      {"chosen after megabytes of other output", Answer::kChosen, true, true, false, 3 << 20},
      // (Its end held by a share its dialog looked at last.)
      {"chosen, its process not ending", Answer::kChosenThenHeld, true, true, false},
      {"cancelled", Answer::kCancelled, true, false, false},
      {"ended without an answer", Answer::kNone, true, false, false},
      {"cannot start", Answer::kChosen, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(chosen);
    m_dlg.m_strCurrentPath.clear();
    testsupport::StandInChooser chooser(c.answer, chosen.string(), c.nOutputBytes);
    if (!c.bStarts) SetFileChooserProgram((m_fixture.Data().Path() / "no such chooser").string());
    testsupport::MessageBoxWatcher boxes([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
    WhenShown<QFileDialog> here([](QFileDialog& d) { d.reject(); });
    const DialogWaitFailSafe failSafe;
    m_dlg.OnMenuDiagnosticLog();
    EXPECT_FALSE(failSafe.GivenUp()) << "the window waited for more than the answer";
    EXPECT_EQ(here.Seen(), c.bDialogHere);
    EXPECT_EQ(chooser.Started(), c.bStarts);
    EXPECT_EQ(boxes.Count(), c.bSaved ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(chosen), c.bSaved);
    if (c.bSaved) {
      EXPECT_EQ(boxes.Texts()[0], FormatText(GetStrDiagnosticLogSaved(LANG_GERMAN), {chosen.string()}));
      EXPECT_EQ(m_dlg.m_strCurrentPath, m_fixture.Data().Path().string() + "/");
    } else {
      EXPECT_EQ(m_dlg.m_strCurrentPath, "");
    }
    if (!c.bStarts) continue;
    const std::vector<std::string> args = chooser.Arguments();
    const auto request = ParseChooserArguments(args);
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(request->choice.bSave);
    EXPECT_EQ(request->choice.folder, m_fixture.Data().Path().string());
    EXPECT_TRUE(QRegularExpression("^\\d{14}_DiagnosticLog\\.ovmgrlog$")
                    .match(QString::fromStdString(request->choice.name))
                    .hasMatch())
        << request->choice.name;
    EXPECT_EQ(request->choice.filter, "Diagnoseprotokolldateien (*.ovmgrlog)") << "the file type in the window's language";
    EXPECT_EQ(request->nLanguage, LANG_GERMAN);
    const QRect frame = m_dlg.frameGeometry();
    EXPECT_EQ(request->over, (ChooserRect{frame.x(), frame.y(), frame.width(), frame.height()}));
  }
  m_dlg.SetLanguage(LANG_ENGLISH, 1);
}

// Whether the window knows the dialog's process to have its dialog up: the
// busy cursor has gone.
bool DialogUp() { return IsFileChooserOpen() && QApplication::overrideCursor() == nullptr; }

// While the dialog's process has its dialog up the window takes no input,
// as under a modal dialog: no menu, no key on its focused button (Return,
// Space, nor Esc), no click on its X and no close of the desktop's; and
// keeps answering. The session's end ends the dialog without waiting for
// its process, which the kernel may hold; afterwards the window takes
// input again.
TEST_F(Periphery, WhileTheDialogsProcessIsOpenTheWindowTakesNoInputAndDoesNotWaitForItsEnd) {
  testsupport::StandInChooser chooser(testsupport::StandInChooser::Answer::kWaitsUntilKilled);
  int nTicks = 0;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] { ++nTicks; });
  ticks.start(5);
  int nMenus = 0;
  QTimer menus;
  QObject::connect(&menus, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activePopupWidget()) {
      ++nMenus;
      w->close();
    }
  });
  menus.start(5);
  bool bHeld = false, bVisibleAfterClose = false, bRunsAtCancel = false, bOpenAfterKeys = false;
  int nTicksWhileOpen = 0;
  const int nPage = m_dlg.m_nPage;
  m_dlg.m_btnNext->setFocus();
  ASSERT_EQ(m_dlg.focusWidget(), m_dlg.m_btnNext);
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  QTimer act;
  act.setSingleShot(true);
  QObject::connect(&act, &QTimer::timeout, [&] {
    if (!DialogUp() && std::chrono::steady_clock::now() < giveUpAt) return act.start(5);
    if (!DialogUp()) {
      ADD_FAILURE() << "the window never had the dialog up";
      return CancelFileChooser();
    }
    const int nTicksThen = nTicks;
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(300, 20), m_dlg.mapToGlobal(QPoint(300, 20)));
    QCoreApplication::sendEvent(&m_dlg, &menu);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) QTest::keyClick(m_dlg.m_btnNext, key);
    bOpenAfterKeys = IsFileChooserOpen();
    QTest::mouseClick(m_dlg.m_btnClose, Qt::LeftButton);
    QCloseEvent close;
    QCoreApplication::sendEvent(m_dlg.windowHandle(), &close);
    QCoreApplication::processEvents();
    bVisibleAfterClose = m_dlg.isVisible();
    // The window's own timers run on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nTicks > nTicksThen + 3; }, 20000));
    nTicksWhileOpen = nTicks - nTicksThen;
    bHeld = nMenus == 0 && m_desktop.urls.empty();
    CancelFileChooser();
    bRunsAtCancel = chooser.Runs();
  });
  act.start(0);
  testsupport::MessageBoxWatcher boxes([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
  m_dlg.OnMenuDiagnosticLog();
  // Ended as the cancel came: the process, which ignores SIGTERM, still ran.
  EXPECT_TRUE(bRunsAtCancel);
  EXPECT_TRUE(chooser.Runs()) << "the window waited for the process's end";
  EXPECT_FALSE(IsFileChooserOpen());
  EXPECT_TRUE(bHeld) << nMenus << " menus";
  EXPECT_TRUE(bOpenAfterKeys) << "Esc ended the dialog's wait";
  EXPECT_EQ(m_dlg.m_nPage, nPage) << "a key pressed the focused button";
  EXPECT_TRUE(bVisibleAfterClose);
  EXPECT_GT(nTicksWhileOpen, 3);
  EXPECT_EQ(boxes.Count(), 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_dlg.isVisible());
  // Input reaches the window again: the menu, and the keys (Return on the
  // focused button goes on to the next page).
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(300, 20), m_dlg.mapToGlobal(QPoint(300, 20)));
  QCoreApplication::sendEvent(&m_dlg, &menu);
  EXPECT_EQ(nMenus, 1);
  QTest::keyClick(m_dlg.m_btnNext, Qt::Key_Return);
  EXPECT_NE(m_dlg.m_nPage, nPage);
}

// Until the dialog's process has its dialog up (it may itself wait for a
// share it looks at) the window shows the busy cursor and takes no command;
// Esc ends the wait, and the window's close (a click on its X, or the
// desktop's) ends the wait and then closes the window. The process, which
// ignores SIGTERM, is not waited for.
TEST(FileChooserWait, UntilTheDialogIsUpEscOrTheWindowsCloseEndTheWait) {
  const struct {
    const char* name;
    std::function<void(CUpdaterDlg&)> end;
    bool bCloses;
  } cases[] = {
      {"Esc", [](CUpdaterDlg& dlg) { QTest::keyClick(dlg.m_btnNext, Qt::Key_Escape); }, false},
      {"the window's X", [](CUpdaterDlg& dlg) { QTest::mouseClick(dlg.m_btnClose, Qt::LeftButton); }, true},
      // (The press given to the X's own window, as the window system does.)
      {"the window's X with a window of its own",
       [](CUpdaterDlg& dlg) {
         dlg.m_btnClose->setAttribute(Qt::WA_NativeWindow);
         QTest::mouseClick(dlg.m_btnClose->windowHandle(), Qt::LeftButton, {}, dlg.m_btnClose->rect().center());
       },
       true},
      {"the desktop's close",
       [](CUpdaterDlg& dlg) {
         QCloseEvent close;
         QCoreApplication::sendEvent(dlg.windowHandle(), &close);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture fixture;
    CUpdaterDlg& dlg = fixture.Dlg();
    dlg.show();
    fixture.RunStartTimer();
    const int nPage = dlg.m_nPage;
    dlg.m_btnNext->setFocus();
    testsupport::StandInChooser chooser(testsupport::StandInChooser::Answer::kNotUpUntilKilled);
    bool bBusy = false, bOpenAfterCommand = false;
    QTimer act;
    act.setSingleShot(true);
    QObject::connect(&act, &QTimer::timeout, [&] {
      if (!chooser.Started()) return act.start(5);
      bBusy = QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      QTest::keyClick(dlg.m_btnNext, Qt::Key_Return);
      QTest::mouseClick(dlg.m_btnNext, Qt::LeftButton);
      bOpenAfterCommand = IsFileChooserOpen();
      c.end(dlg);
    });
    act.start(0);
    const DialogWaitFailSafe failSafe;
    dlg.OnMenuDiagnosticLog();
    EXPECT_FALSE(failSafe.GivenUp()) << "the wait did not end";
    EXPECT_TRUE(bBusy) << "no busy cursor while the dialog was not up";
    EXPECT_TRUE(bOpenAfterCommand);
    EXPECT_EQ(dlg.m_nPage, nPage) << "a command was taken while the dialog was on its way";
    EXPECT_FALSE(IsFileChooserOpen());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(chooser.Runs()) << "the window waited for the process's end";
    if (c.bCloses) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 20000)) << "the close was lost";
    } else {
      QCoreApplication::processEvents();
      EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chooser.Runs(); }, 20000)) << "the process was not stopped";
  }
}

}  // namespace
