/*
 * Builds a small fixed-size dialog in two steps: the constructor creates and places the child
 * widgets, then OnInitDialog fills in texts, fonts and the picture. The texts are taken once, in
 * the owner's language at construction, so a box already open does not follow a later change. Help
 * requests are handed to the owner window, which must therefore outlive the box.
 */
#include "app/AboutDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "app/AppUpdateCheck.h"
#include "app/DeviceHeader.h"
#include "app/Pictures.h"
#include "app/UpdaterDlg.h"
#include "text/Format.h"
#include "text/Texts.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// pOwner must not be null, since its language is read before construction ends.
CAboutDlg::CAboutDlg(CUpdaterDlg* pOwner) : CBoxDialog(pOwner), m_pOwner(pOwner) {
  setObjectName("100");
  QFont font("Arial");
  font.setPointSize(10);
  setFont(font);
  setFixedSize(CUpdaterDlg::DialogRect(0, 0, 305, 50).size());
  // The box shares the message boxes' colours: white behind pale text areas.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  m_staticTitle = new QLabel(this);
  m_staticTitle->setObjectName("1018");
  m_staticTitle->setGeometry(CUpdaterDlg::DialogRect(55, 9, 243, 8));
  m_staticTitle->setAlignment(Qt::AlignCenter);
  m_staticRights = new QLabel(this);
  m_staticRights->setObjectName("1019");
  m_staticRights->setGeometry(CUpdaterDlg::DialogRect(55, 20, 243, 8));
  m_staticRights->setAlignment(Qt::AlignCenter);
  m_btnOk = new QPushButton(this);
  m_btnOk->setObjectName("1");
  m_btnOk->setGeometry(CUpdaterDlg::DialogRect(225, 32, 62, 12));
  m_btnOk->setDefault(true);
  m_btnHelp = new QPushButton(this);
  m_btnHelp->setObjectName("57670");
  m_btnHelp->setGeometry(CUpdaterDlg::DialogRect(67, 32, 150, 12));
  m_staticPicture = new QLabel(this);
  m_staticPicture->setObjectName("1025");
  m_staticPicture->setGeometry(CUpdaterDlg::DialogRect(12, 10, 37, 32));
  m_staticPicture->setAlignment(Qt::AlignCenter);
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_btnHelp, &QPushButton::clicked, this, [this] { m_pOwner->OnMenuOnlineHelp(); });
  // Comes last because it dereferences the widgets created above.
  OnInitDialog();
}

void CAboutDlg::OnInitDialog() {
  const int l = m_pOwner->m_nLanguage;
  setWindowTitle(Q(GetStrAboutMenu(l)));
  // Copies the font the constructor set on the dialog, so the bold texts keep its family and size.
  QFont bold = font();
  bold.setBold(true);
  m_staticTitle->setText(Q(FormatText("%s %s %d.%d%s", {GetStrProductName(l), GetStrVersion(l),
                                                         IntText(kAppVersionMajor), IntText(kAppVersionMinor),
                                                         BuildSuffix(kAppVersionBuild)})));
  m_staticRights->setText(Q(GetStrRightsNotice(l)));
  m_btnOk->setText(Q(GetStrOk(l)));
  m_btnHelp->setText(Q(GetStrOnlineHelpMenu(l)));
  m_btnHelp->setEnabled(false);
  m_btnHelp->hide();
  // The shorter side keeps the picture square and inside its label: a label 74 wide and 52 high
  // gets a 52 by 52 picture.
  const int side = qMin(m_staticPicture->width(), m_staticPicture->height());
  m_staticPicture->setPixmap(DrawPicture(PICTURE_LOGO, QSize(side, side)));
  // The list type is spelled out because labels and buttons have different pointer types, from
  // which none could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{m_staticTitle, m_staticRights, m_btnOk, m_btnHelp}) {
    w->setFont(bold);
  }
}

// F1 is accepted and stops here; other keys go on to the base class.
void CAboutDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    event->accept();
    m_pOwner->OnMenuOnlineHelp();
    return;
  }
  CBoxDialog::keyPressEvent(event);
}
