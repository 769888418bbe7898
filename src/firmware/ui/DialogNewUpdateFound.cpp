/*
 * Builds the modal box that offers newer firmware and brings the user's answer back to the update
 * page. The constructor creates and places the widgets without texts; DoModal then fills them from
 * the main window and the page's job, positions the box and runs it. The voice-prompt list is a
 * copy of the page's own list, and accepting hands the chosen index back to the page, while
 * declining leaves the page's choice as it was. The box keeps plain pointers to the page, so the
 * page must outlive it.
 */
#include "firmware/ui/DialogNewUpdateFound.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "app/DeviceHeader.h"
#include "app/DialogMessageBox.h"
#include "app/Pictures.h"
#include "app/ShellRules.h"
#include "app/UpdaterDlg.h"
#include "firmware/UpdateOffer.h"
#include "firmware/UpdatePageTexts.h"
#include "firmware/ui/DialogFirmwareUpdate.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "transport/RecognitionTexts.h"

namespace {

const QColor kOfferBackground(236, 236, 216);

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CDialogNewUpdateFound::CDialogNewUpdateFound(QWidget* pMain, CDialogFirmwareUpdate* pPage)
    : CBoxDialog(pMain), m_pPage(pPage) {
  setObjectName("188");
  QFont font("Arial");
  font.setPointSize(10);
  setFont(font);
  setFixedSize(CUpdaterDlg::DialogRect(0, 0, 235, 85).size());

  // Plain text format makes Qt show a string with markup characters literally instead of guessing
  // that it is rich text. The labels are children of the box and are deleted with it.
  auto label = [this](int id, int x, int y, int cx, int cy, Qt::Alignment align) {
    auto* w = new QLabel(this);
    w->setObjectName(QString::number(id));
    w->setGeometry(CUpdaterDlg::DialogRect(x, y, cx, cy));
    w->setAlignment(align | Qt::AlignVCenter);
    w->setTextFormat(Qt::PlainText);
    return w;
  };
  m_staticPicture = label(1025, 12, 10, 37, 32, Qt::AlignCenter);
  m_staticQuestion = label(1026, 56, 8, 172, 24, Qt::AlignLeft);
  m_staticQuestion->setWordWrap(true);
  m_staticCurrentCaption = label(1027, 51, 37, 89, 8, Qt::AlignRight);
  m_staticNewCaption = label(1028, 59, 45, 81, 8, Qt::AlignRight);
  m_staticCurrentVersion = label(1029, 142, 37, 32, 8, Qt::AlignLeft);
  m_staticNewVersion = label(1030, 142, 45, 23, 8, Qt::AlignLeft);
  m_staticVoicePrompt = label(1168, 64, 54, 100, 8, Qt::AlignRight);
  m_comboVoicePrompt = new QComboBox(this);
  m_comboVoicePrompt->setObjectName("1032");
  m_comboVoicePrompt->setGeometry(CUpdaterDlg::DialogRect(167, 52, 58, 12));
  m_comboVoicePrompt->hide();

  m_btnYes = new QPushButton(this);
  m_btnYes->setObjectName("1");
  m_btnYes->setGeometry(CUpdaterDlg::DialogRect(176, 66, 50, 12));
  // As the default button it also answers the Enter key, so Enter takes the offer.
  m_btnYes->setDefault(true);
  m_btnNo = new QPushButton(this);
  m_btnNo->setObjectName("2");
  m_btnNo->setGeometry(CUpdaterDlg::DialogRect(123, 66, 50, 12));
  connect(m_btnYes, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_btnNo, &QPushButton::clicked, this, [this] { reject(); });

  QPalette pal = palette();
  pal.setColor(QPalette::Window, kOfferBackground);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
}

void CDialogNewUpdateFound::OnInitDialog() {
  // The fonts are set before the texts are measured: MakeRoomForUnreadVersion derives its line
  // count from the bold font.
  QFont bold = font();
  bold.setBold(true);
  for (QWidget* w : std::initializer_list<QWidget*>{m_staticQuestion, m_staticCurrentCaption, m_staticCurrentVersion,
                                                    m_staticNewCaption, m_staticNewVersion, m_comboVoicePrompt,
                                                    m_staticVoicePrompt, m_btnYes, m_btnNo}) {
    w->setFont(bold);
  }
  m_staticPicture->setPixmap(DrawPicture(PICTURE_LOGO, m_staticPicture->size()));

  // Null when the parent is of another class; the box then falls back to language 0 and shows no
  // version numbers.
  CUpdaterDlg* pMain = qobject_cast<CUpdaterDlg*>(parentWidget());
  const int nLanguage = pMain != nullptr ? pMain->m_nLanguage : 0;
  m_staticQuestion->setText(Q(GetStrNewFirmware(nLanguage)));
  m_staticCurrentCaption->setText(Q(GetStrCurrentVersion(nLanguage)));
  m_staticNewCaption->setText(Q(GetStrNewVersion(nLanguage)));
  m_btnYes->setText(Q(GetStrYes(nLanguage)));
  m_btnNo->setText(Q(GetStrNo(nLanguage)));

  if (pMain != nullptr && m_pPage != nullptr) {
    const int nTarget = pMain->m_nDeviceTarget;
    const CDeviceProfile& p = pMain->m_deviceProfile;
    const CFirmwareJob& job = m_pPage->m_job;
    const FirmwareVersion server{job.m_nVersion[0], job.m_nVersion[1], job.m_nVersion[2], job.m_nVersion[3]};
    const FirmwareVersion device{p.m_nVersionMajor, p.m_nVersionMinor, p.m_nSecondaryVersionType,
                                 p.m_nSecondaryVersion};
    m_staticNewVersion->setText(Q(FormatServerVersion(nTarget, server)));
    // A device found in firmware-management mode was not asked for its
    // version: it is said not to have been read rather than shown with
    // numbers it did not give.
    if (IsManagementMode(pMain->m_nUsbStatus) || p.m_bVersionUnread != 0) {
      m_staticCurrentCaption->setText(Q(GetStrCurrentVersionCaption(nLanguage)));
      m_staticCurrentVersion->setText(Q(GetStrValueVersionNotRead(nLanguage)));
      // Comes after the text is set, since the height needed is measured from that text.
      MakeRoomForUnreadVersion();
    } else {
      m_staticCurrentVersion->setText(Q(FormatDeviceVersion(nTarget, device)));
    }
  }

  m_comboVoicePrompt->clear();
  QComboBox* pPageList = m_pPage != nullptr ? m_pPage->m_comboVoicePrompt : nullptr;
  // With fewer than two variants there is nothing to choose. The list stays empty as well as
  // hidden, which is how OnOK knows to leave the page's selection alone.
  if (pPageList == nullptr || pPageList->count() < 2) {
    m_comboVoicePrompt->hide();
    m_comboVoicePrompt->setEnabled(false);
    m_staticVoicePrompt->hide();
  } else {
    // Copied in the page's order, so that an index means the same variant in both lists; OnOK
    // passes back the index and not the text.
    for (int i = 0; i < pPageList->count(); ++i) m_comboVoicePrompt->addItem(pPageList->itemText(i));
    m_comboVoicePrompt->setCurrentIndex(pPageList->currentIndex());
    m_comboVoicePrompt->show();
    m_comboVoicePrompt->setEnabled(true);
    m_staticVoicePrompt->setText(Q(g_strSettingVoicePrompt[nLanguage]));
    m_staticVoicePrompt->show();
  }
}

void CDialogNewUpdateFound::MakeRoomForUnreadVersion() {
  // DoModal fills the box on every call. Without this guard a second run would move the lower
  // widgets down and enlarge the box once more.
  if (m_bRoomForUnreadVersion) return;
  m_bRoomForUnreadVersion = true;
  // Same corner as the constructor gave the value, but 86 units wide instead of 32, which ends
  // level with the question's right edge (142 + 86 = 56 + 172).
  QRect value = CUpdaterDlg::DialogRect(142, 37, 86, 8);
  m_staticCurrentVersion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_staticCurrentVersion->setWordWrap(true);
  // The extra height in pixels, never negative: a row 13 high whose words need 39 gives 26, and
  // words that fit in the row give 0 and move nothing.
  const int nDown = std::max(0, m_staticCurrentVersion->heightForWidth(value.width()) - value.height());
  value.setHeight(value.height() + nDown);
  m_staticCurrentVersion->setGeometry(value);
  // The widgets that stand below the current version's row; the picture, the question and the
  // current caption keep their places.
  for (QWidget* w : std::initializer_list<QWidget*>{m_staticNewCaption, m_staticNewVersion, m_staticVoicePrompt,
                                                    m_comboVoicePrompt, m_btnYes, m_btnNo}) {
    w->move(w->x(), w->y() + nDown);
  }
  // The box has a fixed size, so it must be enlarged by the same amount or the moved buttons would
  // be cut off at the bottom.
  setFixedSize(width(), height() + nDown);
}

int CDialogNewUpdateFound::DoModal() {
  // Filling comes before placing because it may make the box taller, and its position depends on
  // the final size.
  OnInitDialog();
  PlaceOverMainWindow();
  return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CDialogNewUpdateFound::PlaceOverMainWindow() {
  PlaceOverMiddleOf(*this, parentWidget() != nullptr ? parentWidget()->window() : nullptr);
}

void CDialogNewUpdateFound::OnOK() {
  // An empty list has the current index -1, and passing that on would clear the page's selection.
  if (m_pPage != nullptr && m_comboVoicePrompt->count() > 0) {
    m_pPage->m_comboVoicePrompt->setCurrentIndex(m_comboVoicePrompt->currentIndex());
  }
  // Calls done and not accept: accept is overridden to call OnOK, so it would recurse without end.
  done(QDialog::Accepted);
}
