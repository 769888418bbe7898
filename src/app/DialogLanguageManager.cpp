/*
 * Builds the language chooser's widgets once in the constructor and fills in their texts on every
 * exec(). Clicks on a radio arrive by signal, those on a flag or label through the event filter;
 * both end in OnLanguageClicked, which stores the index and refreshes the captions. A click
 * overwrites m_nSelectedLanguage at once, even if the user then cancels, so the caller must check
 * the result of exec() before using it.
 */
#include "app/DialogLanguageManager.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "app/Skin.h"
#include "app/UpdaterDlg.h"
#include "text/LanguageNames.h"
#include "text/Texts.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CDialogLanguageManager::CDialogLanguageManager(QWidget* pOwner)
    : CBoxDialog(pOwner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("190");
  QFont font("Arial");
  font.setPointSize(10);
  setFont(font);
  setFixedSize(CUpdaterDlg::DialogRect(0, 0, 143, 178).size());
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  m_groupBox = new QGroupBox(this);
  m_groupBox->setObjectName("1143");
  m_groupBox->setGeometry(CUpdaterDlg::DialogRect(7, 7, 127, 146));
  for (int row = 0; row < 13; ++row) {
    // Row and language index differ: row 2 holds language 6 and sits at y = 38. The arrays are
    // filled by language, so kRowLanguage must name each of 0 to 12 once, or UpdateTexts would
    // meet a null pointer.
    const int l = kRowLanguage[row];
    const int y = 18 + row * 10;
    auto* radio = new QRadioButton(this);
    radio->setGeometry(CUpdaterDlg::DialogRect(15, y - 1, 11, 10));
    auto* flag = new QLabel(this);
    const QRect flagRect = CUpdaterDlg::DialogRect(29, y, 9, 8);
    flag->setGeometry(QRect(flagRect.topLeft(), QSize(16, 11)));
    flag->setPixmap(DrawFlag(l, QSize(16, 11)));
    auto* label = new QLabel(this);
    label->setGeometry(CUpdaterDlg::DialogRect(44, y - 1, 75, 9));
    // The property carries the language index to eventFilter, which sees only the widget that was
    // clicked.
    for (QWidget* w : std::initializer_list<QWidget*>{radio, flag, label}) w->setProperty("odmLanguage", l);
    flag->installEventFilter(this);
    label->installEventFilter(this);
    connect(radio, &QRadioButton::clicked, this, [this, l] { OnLanguageClicked(l); });
    m_radios[l] = radio;
    m_flags[l] = flag;
    m_labels[l] = label;
  }
  m_checkApply = new QCheckBox(this);
  m_checkApply->setObjectName("1165");
  m_checkApply->hide();
  m_checkApply->setEnabled(false);
  m_btnCancel = new QPushButton(this);
  m_btnCancel->setGeometry(CUpdaterDlg::DialogRect(9, 158, 58, 12));
  m_btnOk = new QPushButton(this);
  m_btnOk->setGeometry(CUpdaterDlg::DialogRect(72, 158, 58, 12));
  m_btnOk->setDefault(true);
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CDialogLanguageManager::exec() {
  // Done on each run, since the caller presets the language after construction.
  OnInitDialog();
  // At the owner's top-left corner, as the window template places it.
  if (QWidget* owner = parentWidget()) move(owner->mapToGlobal(QPoint(0, 0)));
  return CBoxDialog::exec();
}

void CDialogLanguageManager::OnInitDialog() {
  QFont bold = font();
  bold.setBold(true);
  m_groupBox->setFont(bold);
  for (QLabel* label : m_labels) label->setFont(bold);
  m_checkApply->setFont(bold);
  m_btnOk->setFont(bold);
  m_btnCancel->setFont(bold);
  UpdateTexts();
}

void CDialogLanguageManager::UpdateTexts() {
  // This index goes straight into m_radios, so it must lie within 0 to 12.
  const int l = UiLanguageIndex(m_nSelectedLanguage);
  m_groupBox->setTitle(Q(GetStrManagerLanguage(l)));
  for (int k = 0; k < 13; ++k) m_labels[k]->setText(Q(GetStrLanguageName(k, l)));
  m_btnOk->setText(Q(GetStrOk(l)));
  m_btnCancel->setText(Q(GetStrCancel(l)));
  for (QRadioButton* radio : m_radios) {
    // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
    // lifted while each radio is cleared. setChecked does not emit clicked, so OnLanguageClicked
    // is not re-entered.
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
  }
  m_radios[l]->setChecked(true);
}

void CDialogLanguageManager::OnLanguageClicked(int nLanguage) {
  m_nSelectedLanguage = nLanguage;
  UpdateTexts();
}

bool CDialogLanguageManager::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    const QVariant l = watched->property("odmLanguage");
    if (l.isValid()) {
      OnLanguageClicked(l.toInt());
      return true;
    }
  }
  return CBoxDialog::eventFilter(watched, event);
}
