#include "settings/ui/SettingsPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include "app/DialogMessageBox.h"
#include "app/SkinRules.h"
#include "app/UpdaterDlg.h"
#include "settings/DeviceSettingTexts.h"
#include "settings/SettingsPagesTexts.h"
#include "settings/ui/HelpBitmapButton.h"
#include "settings/ui/SpinButtonCtrl.h"
#include "text/Format.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "transport/ChipWritesTexts.h"
#include "transport/RecognitionTexts.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QRect Rect(int x, int y, int cx, int cy) { return CUpdaterDlg::DialogRect(x, y, cx, cy); }

// A push button of a settings page (DEFAULT, CANCEL).
QPushButton* MakePush(QWidget* parent, int id, int x, int y, int cx, int cy) {
  auto* w = new QPushButton(parent);
  w->setObjectName(QString::number(id));
  w->setGeometry(Rect(x, y, cx, cy));
  w->setAutoDefault(false);
  return w;
}

// A radio button that starts its own group: the page sets both of a row.
QRadioButton* MakeRadio(QWidget* parent, int id, int x, int y, int cx, int cy) {
  auto* w = new QRadioButton(parent);
  w->setObjectName(QString::number(id));
  w->setGeometry(Rect(x, y, cx, cy));
  w->setAutoExclusive(false);
  return w;
}

// The bold copy of the page's font that its captions and fields use.
void SetBold(QWidget* w) {
  QFont bold = w->font();
  bold.setBold(true);
  w->setFont(bold);
}

// Why a write failed, after "Failed to save device setting. ".
std::string WriteFailureReason(DeviceWriteResult result, int nLanguage) {
  switch (result) {
    case DeviceWriteResult::kNoAnswer: return GetStrDeviceNoAnswer(nLanguage);
    case DeviceWriteResult::kRefused: return GetStrDeviceRefusedSettings(nLanguage);
    case DeviceWriteResult::kUnconfirmed: return GetStrDeviceNotConfirmed(nLanguage);
    case DeviceWriteResult::kUnreachable: return GetStrDeviceNotWritable(nLanguage);
    case DeviceWriteResult::kNotEnabled: return GetStrChipWritesNotEnabled(nLanguage);
    case DeviceWriteResult::kUntold: return GetStrUnitNotTold(nLanguage);
    case DeviceWriteResult::kUnitUntoldBesideOther: return GetStrUnitUntoldBesideOther(nLanguage);
    default: return GetStrNotRecognizedDevice(nLanguage);
  }
}

// The text broken into lines no wider than nWidth in font (at the line
// breaks each language allows); its own line breaks kept.
QString BreakIntoLines(const QString& text, const QFont& font, int nWidth) {
  QStringList lines;
  for (const QString& paragraph : text.split('\n')) {
    QTextLayout layout(paragraph, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(nWidth);
      lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  return lines.join('\n');
}

// The tip shown now, if any.
QWidget* ShownTip() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "qtooltip_label" && w->isVisible()) return w;
  }
  return nullptr;
}

// How long a tip that stands until its field is corrected stays without a
// key (it goes at a click or a move away, and comes back with the next key).
constexpr int kStandingTipMs = 600000;
// Room the tip's frame takes beside its text.
constexpr int kTipFramePx = 12;

// A word at a field about what was typed or pasted there, as a tip beside
// it: just below the field, from where the field starts, within the page
// the field is on - moved left where it would pass the page's right edge,
// its lines broken where it is wider than the page - so that it never
// covers the window's navigation. It goes at the next key, click or move
// away; bStanding: it does not expire on its own.
void ShowFieldNotice(QLineEdit* edit, const std::string& text, bool bStanding = false) {
  const QWidget* page = edit->parentWidget();
  const QRect area(page->mapToGlobal(QPoint(0, 0)), page->size());
  const QString notice = BreakIntoLines(Q(text), QToolTip::font(), area.width() - kTipFramePx);
  const QPoint below = edit->mapToGlobal(QPoint(0, edit->height()));
  QToolTip::showText(below, notice, edit, QRect(), bStanding ? kStandingTipMs : -1);
  if (QWidget* tip = ShownTip()) {
    // (A window's position is its frame's.)
    const int x = std::max(area.left(), std::min(below.x(), area.right() + 1 - tip->frameGeometry().width()));
    tip->move(x, below.y() + 1);
  }
}

// Size of the boxes of a failed write (and of the question before it).
constexpr BoxSize kWriteBoxSize{400, 165};
constexpr BoxSize kUnreadQuestionSize{480, 175};

// Geometry of the FM page (dialog units): the presets stand in two columns
// of five rows, odd presets left.
constexpr int kPresetTop = 46;
constexpr int kPresetRowStep = 15;
constexpr int kPresetColumnStep = 145;

}  // namespace

// ---------------------------------------------------------------------------
// The common base

void CSettingsPageBase::DiscardChangesAndSwitch() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  m_profileEdited.CopyFrom(pMain->m_deviceProfile, false);
  int nPage = m_nPendingPage;
  pMain->m_nPage = nPage;
  pMain->GoToPage(nPage > 100 ? nPage - 100 : nPage);
}

void CSettingsPageBase::IdentifyAfterWrite() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  // Identified again at once; then the page the user is on, or the one he
  // was leaving for.
  const int nAutoRun = m_nPendingPage == 0 ? int(pMain->m_nPage) : m_nPendingPage + 100;
  pMain->IdentifyAfterWrite(nAutoRun);
}

void CSettingsPageBase::ActivatePage(int nPage) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  m_profileEdited.CopyFrom(pMain->m_deviceProfile, true);
  pMain->m_nSubPage = pMain->FindSubPageIndex(nPage);
  pMain->m_nProgress = -1;
}

int CSettingsPageBase::MainLanguage() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr ? pMain->m_nLanguage : LANG_ENGLISH;
}

bool CSettingsPageBase::IsMainRefusing() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  return pMain == nullptr || pMain->IsCommandRefused();
}

bool CSettingsPageBase::RunDeviceWrite(DeviceWriteKind kind, const std::function<void()>& refresh,
                                       const std::function<void()>& cancel) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return false;
  const int l = pMain->m_nLanguage;

  // Default values shown for settings that could not be read would replace
  // the device's own: only on the user's word.
  if (const int nUnread = pMain->m_deviceProfile.m_nUnreadSettings & UnreadBitsOf(kind)) {
    CDialogMessageBox question(pMain);
    question.Setup(GetStrSettingsNotRead(nUnread, l) + "\n" + GetStrOverwriteUnread(l), 1, GetStrNo(l), GetStrYes(l),
                   kUnreadQuestionSize);
    question.SetCancelDefault();
    if (question.DoModal() != IDOK) return false;
  }

  pMain->ShowStatus(pMain->SetOperationStatus(), false);
  pMain->m_bBusy = 1;
  pMain->UpdateUI();
  refresh();

  // The device is written off the window's thread, from copies of the
  // profiles (the window paints them meanwhile).
  const CDeviceProfile device = pMain->m_deviceProfile;
  const CDeviceProfile edited = m_profileEdited;
  DeviceWriteTarget target;
  target.nDeviceTarget = pMain->m_nDeviceTarget;
  target.nUsbStatus = pMain->m_nUsbStatus;
  target.unit = pMain->RecognisedUnit();
  target.trail = pMain->BeginUnitAct();
  target.pDevice = &device;
  target.pEdited = &edited;
  target.hid1 = pMain->m_hHidDevice;
  target.hid2 = pMain->m_hHidDevice2;
  DeviceWriteResult result = DeviceWriteResult::kUnreachable;
  pMain->RunDeviceExchange([&] { result = WriteToDevice(kind, target); });

  // The write is judged by the write: one the unit took is said saved, and
  // so it stays whatever the identification after it meets. Another device
  // (or none): nothing was written, the edits are dropped and the user
  // starts again. A device that did not answer or refused keeps the edits
  // on the page, to be written again.
  const bool bWritten = result == DeviceWriteResult::kWritten;
  const bool bNotSame = result == DeviceWriteResult::kNotSameDevice;
  if (bWritten) {
    pMain->m_bBusy = 0;
    pMain->UpdateUI();
    refresh();
    pMain->m_deviceProfile.CopyFrom(edited, false);
  } else if (bNotSame) {
    cancel();
  }
  std::array<std::string, kUiLanguageCount> status;
  for (int i = 0; i < kUiLanguageCount; ++i) {
    const int nPage = pMain->m_nPage;
    status[std::size_t(i)] =
        bWritten ? GetStrOperationSucceeded(nPage, pMain->m_nUsbStatus, i)
                 : JoinSentences(GetStrOperationFailed(nPage, pMain->m_nUsbStatus, i), WriteFailureReason(result, i), i);
    pMain->SetStatusText(status[std::size_t(i)], i);
  }
  pMain->ShowStatus(pMain->GetStatusText(), !bWritten);
  pMain->EndOperation(bWritten ? OperationOutcome::Succeeded() : OperationOutcome::Failed(std::move(status)));
  if (bWritten) return true;
  pMain->m_bBusy = 0;
  pMain->UpdateUI();
  refresh();
  if (result == DeviceWriteResult::kNotEnabled) {
    pMain->ExplainChipWritesNotEnabled();
    return false;
  }
  CDialogMessageBox box(pMain);
  box.Setup(bNotSame ? GetStrDeviceNotSame(l) : pMain->GetStatusText(), 1, std::nullopt, GetStrOk(l), kWriteBoxSize);
  box.DoModal();
  if (!bNotSame) return false;
  // The welcome page's guide would take the status line: the failure stays.
  std::array<std::string, kUiLanguageCount> failure;
  for (int i = 0; i < kUiLanguageCount; ++i) failure[static_cast<std::size_t>(i)] = pMain->m_strStatus[i];
  pMain->GoToWelcomePage();
  for (int i = 0; i < kUiLanguageCount; ++i) pMain->SetStatusText(failure[static_cast<std::size_t>(i)], i);
  pMain->ShowStatus(pMain->GetStatusText(), true);
  return false;
}

// ---------------------------------------------------------------------------
// Page 6: FM radio

void CDialogDeviceSettingSecond::OnInitPage() {
  resize(CUpdaterDlg::DialogRect(0, 0, 303, 141).size());
  SetTemplateLook();
  CreateControls();
}

void CDialogDeviceSettingSecond::CreateControls() {
  m_btnDefault = MakePush(this, 1082, 183, 3, 54, 10);
  m_btnCancelChanges = MakePush(this, 1083, 244, 3, 54, 10);
  m_stcRegion = CreateStatic(1139, 5, 18, 88, 12, Qt::AlignRight);
  m_comboRegion = new QComboBox(this);
  m_comboRegion->setObjectName("1142");
  m_comboRegion->setGeometry(Rect(98, 18, 100, 12));
  m_stcPresets = CreateStatic(1112, 5, 33, 293, 10, Qt::AlignHCenter);

  // Per preset: box, edit, hidden number field with its spin, "MHz".
  static constexpr int kCheckIds[] = {1091, 1095, 1099, 1103, 1107, 1111, 1116, 1120, 1124, 1128};
  static constexpr int kEditIds[] = {1129, 1130, 1131, 1132, 1133, 1134, 1135, 1136, 1137, 1138};
  static constexpr int kNumberIds[] = {1086, 1092, 1096, 1100, 1104, 1108, 1113, 1117, 1121, 1125};
  static constexpr int kSpinIds[] = {1090, 1093, 1097, 1101, 1105, 1109, 1114, 1118, 1122, 1126};
  static constexpr int kUnitIds[] = {1089, 1094, 1098, 1102, 1106, 1110, 1115, 1119, 1123, 1127};
  for (int i = 0; i < kFmPresetCount; ++i) {
    const int x = (i % 2) * kPresetColumnStep;
    const int y = kPresetTop + (i / 2) * kPresetRowStep;
    auto* check = new QCheckBox(QString("%1").arg(i + 1, 2), this);
    check->setObjectName(QString::number(kCheckIds[i]));
    check->setGeometry(Rect(x + 36, y, 26, 12));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(kEditIds[i]));
    edit->setGeometry(Rect(x + 64, y, 44, 12));
    edit->setAlignment(Qt::AlignCenter);
    edit->installEventFilter(this);
    // The spin's field: the position as a number, never shown.
    auto* number = new QLineEdit(this);
    number->setObjectName(QString::number(kNumberIds[i]));
    number->setGeometry(edit->geometry());
    number->setReadOnly(true);
    number->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), number));
    number->hide();
    auto* spin = new CSpinButtonCtrl(number, this);
    spin->setObjectName(QString::number(kSpinIds[i]));
    spin->setGeometry(Rect(x + 108, y, 9, 12));
    // A click steps 100 kHz; held for two seconds, 1 MHz.
    spin->SetSteps(10, 100, 2000);
    auto* unit = CreateStatic(kUnitIds[i], x + 120, y, 24, 12, Qt::AlignLeft);
    unit->setText("MHz");
    m_pPresetCtrl[static_cast<std::size_t>(i)] = check;
    m_pPresetCtrl[static_cast<std::size_t>(10 + i)] = edit;
    m_pPresetCtrl[static_cast<std::size_t>(20 + i)] = number;
    m_pPresetCtrl[static_cast<std::size_t>(30 + i)] = spin;
    m_pPresetCtrl[static_cast<std::size_t>(40 + i)] = unit;

    connect(check, &QCheckBox::clicked, this, [this, i] { OnPresetCheck(i); });
    connect(number, &QLineEdit::textChanged, this, [this, i] { OnPresetSpin(i); });
    connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) { OnPresetEdited(i, text); });
    connect(edit, &QLineEdit::returnPressed, this, [this, i] { ValidatePresetEdit(i); });
  }

  m_stcRdsAf = CreateStatic(1085, 3, 123, 165, 12, Qt::AlignRight);
  m_btnHelpRds = new CHelpBitmapButton(this);
  m_btnHelpRds->setObjectName("1084");
  const QRect help = Rect(171, 125, 9, 8);
  m_btnHelpRds->move(help.topLeft());
  m_btnEnableRds = MakeRadio(this, 1088, 184, 123, 56, 12);
  m_btnDisableRds = MakeRadio(this, 1087, 242, 123, 58, 12);

  // Bold captions and fields; the spins keep the normal font.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (dynamic_cast<CSpinButtonCtrl*>(w) == nullptr && w != m_btnHelpRds) SetBold(w);
  }

  connect(m_btnDefault, &QPushButton::clicked, this, [this] { OnBnClickedDefault(); });
  connect(m_btnCancelChanges, &QPushButton::clicked, this, [this] { OnBnClickedCancelChanges(); });
  connect(m_comboRegion, &QComboBox::activated, this, [this] { OnCbnSelchangeRegion(); });
  connect(m_btnEnableRds, &QRadioButton::clicked, this, [this] { OnBnClickedEnableRds(); });
  connect(m_btnDisableRds, &QRadioButton::clicked, this, [this] { OnBnClickedDisableRds(); });
  connect(m_btnHelpRds, &QAbstractButton::clicked, this, [this] { OnBnClickedHelpRds(); });
}

QCheckBox* CDialogDeviceSettingSecond::PresetCheck(int i) const {
  return static_cast<QCheckBox*>(m_pPresetCtrl[static_cast<std::size_t>(i)]);
}
QLineEdit* CDialogDeviceSettingSecond::PresetEdit(int i) const {
  return static_cast<QLineEdit*>(m_pPresetCtrl[static_cast<std::size_t>(10 + i)]);
}
QLineEdit* CDialogDeviceSettingSecond::PresetNumber(int i) const {
  return static_cast<QLineEdit*>(m_pPresetCtrl[static_cast<std::size_t>(20 + i)]);
}
CSpinButtonCtrl* CDialogDeviceSettingSecond::PresetSpin(int i) const {
  return static_cast<CSpinButtonCtrl*>(m_pPresetCtrl[static_cast<std::size_t>(30 + i)]);
}

int CDialogDeviceSettingSecond::Region() const { return m_profileEdited.m_nFmRegion; }

bool CDialogDeviceSettingSecond::IsPresetTuned(int i) const {
  return CheckFmFrequency(Region(), m_profileEdited.m_nFmPreset[static_cast<std::size_t>(i)]) == kFmFrequencyValid;
}

bool CDialogDeviceSettingSecond::eventFilter(QObject* watched, QEvent* event) {
  for (int i = 0; i < kFmPresetCount; ++i) {
    if (watched != PresetEdit(i)) continue;
    if (event->type() == QEvent::FocusIn) {
      SelectPresetText(i);
      // Back in a field still out of range (from another window): it says
      // so again.
      if (m_bOutOfRange[static_cast<std::size_t>(i)]) ShowOutOfRange(i);
    } else if (event->type() == QEvent::FocusOut) {
      // Leaving the edit takes its text; the focus going to another window
      // (the box this very check shows among them) does not leave it.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) ValidatePresetEdit(i);
    }
    break;
  }
  return CSettingsPageBase::eventFilter(watched, event);
}

// --- what the main window calls ---

int CDialogDeviceSettingSecond::IsPageModified() {
  CommitTypedPreset();
  return IsFmChanged() ? 1 : 0;
}

bool CDialogDeviceSettingSecond::IsFmChanged() {
  CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr && pMain->m_deviceProfile.IsModified(m_profileEdited, true);
}

bool CDialogDeviceSettingSecond::WritePageToDevice() {
  if (!CommitTypedPreset()) return false;
  return RunDeviceWrite(
      DeviceWriteKind::kFmRadio, [this] { RefreshFmTexts(); },
      [this] { TakeProfile(GetMainDialog()->m_deviceProfile); });
}

void CDialogDeviceSettingSecond::WriteFmRadioToDevice() {
  if (WritePageToDevice()) IdentifyAfterWrite();
}

void CDialogDeviceSettingSecond::ActivateFmPage() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  ActivatePage(6);
  MakeFmDefaults(&m_profileDefaults, &m_profileEdited);
  if (FillFmPresets()) RefreshFmTexts();
}

void CDialogDeviceSettingSecond::HideExtraPresetRows() {
  const CUpdaterDlg* pMain = GetMainDialog();
  const bool bTen = pMain == nullptr || !HasSixFmPresets(pMain->m_nDeviceTarget);
  for (int i = kFmShortPresetCount; i < kFmPresetCount; ++i) {
    for (int g = 0; g < 5; ++g) {
      // The number field is never shown.
      if (g != 2) m_pPresetCtrl[static_cast<std::size_t>(10 * g + i)]->setVisible(bTen);
    }
  }
}

bool CDialogDeviceSettingSecond::FillFmPresets() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return false;
  HideExtraPresetRows();
  if (!IsFmRadioModel(pMain->m_nDeviceTarget)) {
    pMain->GoToDeviceSettingPage(true);
    return false;
  }
  const int nRegion = Region();
  m_comboRegion->setCurrentIndex(IsValidFmRegion(nRegion) ? nRegion : -1);
  for (int i = 0; i < kFmPresetCount; ++i) {
    const int nPreset = m_profileEdited.m_nFmPreset[static_cast<std::size_t>(i)];
    PresetSpin(i)->SetRange(FmRegionMin(nRegion) - 1, FmRegionMax(nRegion) + 1);
    // A frequency the region cannot tune (off its raster or band, or no
    // region) shows as an empty preset, and stays as the device holds it
    // until the user changes that preset: a SAVE of another writes it back.
    const bool bValid = IsPresetTuned(i);
    PresetCheck(i)->setChecked(bValid);
    // The spin's position stays within its range.
    QLineEdit* number = PresetNumber(i);
    number->blockSignals(true);
    number->setText(
        QString::number(std::clamp(bValid ? nPreset : 0, FmRegionMin(nRegion) - 1, FmRegionMax(nRegion) + 1)));
    number->blockSignals(false);
    ShowPreset(i);
  }
  const bool bRds = m_profileEdited.m_nFmRds != 0;
  m_btnEnableRds->setChecked(bRds);
  m_btnDisableRds->setChecked(!bRds);
  return true;
}

void CDialogDeviceSettingSecond::RefreshFmTexts() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  const int l = pMain->m_nLanguage;
  setUpdatesEnabled(false);
  const bool bRegion = !HidesFmRegion(pMain->m_nDeviceTarget);
  m_comboRegion->setVisible(bRegion);
  m_stcRegion->setVisible(bRegion);
  m_comboRegion->blockSignals(true);
  m_comboRegion->clear();
  for (int r = 0; r < kFmRegionCount; ++r) m_comboRegion->addItem(Q(g_strRegionNames.At(l, r)));
  m_comboRegion->setCurrentIndex(IsValidFmRegion(Region()) ? Region() : -1);
  m_comboRegion->blockSignals(false);

  m_btnDefault->setText(Q(DefaultLabel(l)));
  m_btnCancelChanges->setText(Q(GetStrCancel(l)));
  m_stcRegion->setText(Q(g_strSettingRegion[l]));
  m_stcPresets->setText(Q(g_strSettingFmRadioPresets[l]));
  m_stcRdsAf->setText(Q(g_strSettingRdsAf[l]));
  m_btnEnableRds->setText(Q(GetStrEnable(l)));
  m_btnDisableRds->setText(Q(GetStrDisable(l)));
  // Each preset in the language's words and decimal mark (a text being typed
  // stays as it is).
  for (int i = 0; i < kFmPresetCount; ++i) {
    if (!m_bTyped[static_cast<std::size_t>(i)]) ShowPreset(i);
  }

  const bool bEnabled = !pMain->IsCommandRefused();
  m_btnDefault->setEnabled(bEnabled);
  m_btnCancelChanges->setEnabled(bEnabled);
  m_comboRegion->setEnabled(bEnabled);
  m_btnEnableRds->setEnabled(bEnabled);
  m_btnDisableRds->setEnabled(bEnabled);
  m_btnHelpRds->setEnabled(bEnabled);
  for (int i = 0; i < kFmPresetCount; ++i) {
    PresetCheck(i)->setEnabled(bEnabled);
    EnablePreset(i);
  }
  setUpdatesEnabled(true);
  update();
}

// --- commands ---

void CDialogDeviceSettingSecond::OnBnClickedDefault() {
  if (!IsMainRefusing()) TakeProfile(m_profileDefaults);
}

void CDialogDeviceSettingSecond::OnBnClickedCancelChanges() {
  if (!IsMainRefusing()) TakeProfile(GetMainDialog()->m_deviceProfile);
}

void CDialogDeviceSettingSecond::TakeProfile(const CDeviceProfile& source) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  m_profileEdited.CopyFrom(source, false);
  pMain->UpdateUI();
  if (FillFmPresets()) RefreshFmTexts();
}

void CDialogDeviceSettingSecond::OnCbnSelchangeRegion() {
  if (IsMainRefusing()) return;
  const int nRegion = m_comboRegion->currentIndex();
  if (!IsValidFmRegion(nRegion)) return;
  ChangeFmRegion(m_profileEdited, nRegion);
  GetMainDialog()->UpdateUI();
  if (FillFmPresets()) RefreshFmTexts();
}

void CDialogDeviceSettingSecond::OnPresetCheck(int i) {
  if (i < 0 || i >= kFmPresetCount) return;
  if (IsMainRefusing()) {
    // The click changes nothing, not even the mark.
    PresetCheck(i)->setChecked(IsPresetTuned(i));
    return;
  }
  const int nRegion = Region();
  int nPosition = FmRegionMin(nRegion);
  if (PresetCheck(i)->isChecked()) {
    std::array<bool, kFmPresetCount> ticked{};
    for (int k = 0; k < kFmPresetCount; ++k) ticked[static_cast<std::size_t>(k)] = PresetCheck(k)->isChecked();
    nPosition = FirstPresetPosition(m_profileEdited.m_nFmPreset, ticked, i, nRegion);
  } else {
    m_profileEdited.m_nFmPreset[static_cast<std::size_t>(i)] = 0;
  }
  EnablePreset(i);
  SetSpinPosition(i, nPosition);
}

void CDialogDeviceSettingSecond::OnPresetSpin(int i) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || i < 0 || i >= kFmPresetCount) return;
  if (pMain->IsCommandRefused() || pMain->m_nPage != 6) return;
  int& nPreset = m_profileEdited.m_nFmPreset[static_cast<std::size_t>(i)];
  if (!PresetCheck(i)->isChecked()) {
    nPreset = 0;
  } else {
    bool bOk = false;
    const int nPosition = PresetNumber(i)->text().toInt(&bOk);
    const int q = AdjustSpinPosition(Region(), bOk ? nPosition : 0, nPreset);
    if (q != nPosition) {
      QLineEdit* number = PresetNumber(i);
      number->blockSignals(true);
      number->setText(QString::number(q));
      number->blockSignals(false);
    }
    nPreset = q;
  }
  ShowPreset(i);
  pMain->UpdateUI();
}

void CDialogDeviceSettingSecond::SelectPresetText(int i) {
  // After the click that gave the focus has placed the caret.
  QTimer::singleShot(0, PresetEdit(i), [edit = PresetEdit(i)] {
    if (edit->hasFocus()) edit->selectAll();
  });
}

bool CDialogDeviceSettingSecond::ValidatePresetEdit(int i) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || m_bValidating || i < 0 || i >= kFmPresetCount) return true;
  QLineEdit* edit = PresetEdit(i);
  if (!edit->isEnabled()) return true;
  m_bTyped[static_cast<std::size_t>(i)] = false;
  const int nRegion = Region();
  const int f = ParseFmPresetText(edit->text().toStdString());
  const int nCheck = CheckFmFrequency(nRegion, f);
  if (nCheck != kFmFrequencyValid) {
    m_bValidating = true;
    const int l = pMain->m_nLanguage;
    const char cMark = FmDecimalMark(l);
    const std::string text = nCheck == kFmFrequencyOffRaster
                                 ? ::GetStrPresetInvalid(l)
                                 : FormatText(::GetStrPresetRange(l), {FormatFmFrequency(FmRegionMin(nRegion), cMark),
                                                                       FormatFmFrequency(FmRegionMax(nRegion), cMark)});
    QToolTip::hideText();
    CDialogMessageBox box(this);
    box.Setup(text, 1, std::nullopt, GetStrOk(l), {415, 130});
    box.DoModal();
    // The edit shows the preset as it was, and keeps the focus.
    OnPresetSpin(i);
    edit->setFocus();
    m_bValidating = false;
    return false;
  }
  SetSpinPosition(i, f);
  return true;
}

void CDialogDeviceSettingSecond::OnBnClickedEnableRds() { SetRds(true); }

void CDialogDeviceSettingSecond::OnBnClickedDisableRds() { SetRds(false); }

void CDialogDeviceSettingSecond::SetRds(bool bOn) {
  if (IsMainRefusing()) {
    // The click changes nothing, not even the marks.
    m_btnEnableRds->setChecked(m_profileEdited.m_nFmRds != 0);
    m_btnDisableRds->setChecked(m_profileEdited.m_nFmRds == 0);
    return;
  }
  m_profileEdited.m_nFmRds = bOn ? 1 : 0;
  m_btnEnableRds->setChecked(bOn);
  m_btnDisableRds->setChecked(!bOn);
  GetMainDialog()->UpdateUI();
}

void CDialogDeviceSettingSecond::OnBnClickedHelpRds() {
  if (IsMainRefusing()) return;
  CUpdaterDlg* pMain = GetMainDialog();
  CDialogMessageBox box(pMain);
  box.Setup(GetStrHelpRdsAf(), 0, std::nullopt, GetStrOk(pMain->m_nLanguage), {540, 195});
  box.DoModal();
}

std::string CDialogDeviceSettingSecond::GetStrPresetRange() const { return ::GetStrPresetRange(MainLanguage()); }
std::string CDialogDeviceSettingSecond::GetStrPresetInvalid() const { return ::GetStrPresetInvalid(MainLanguage()); }
std::string CDialogDeviceSettingSecond::GetStrHelpRdsAf() const { return ::GetStrHelpRdsAf(MainLanguage()); }

// --- helpers ---

void CDialogDeviceSettingSecond::SetSpinPosition(int i, int nPosition) {
  QLineEdit* number = PresetNumber(i);
  number->blockSignals(true);
  number->setText(QString::number(nPosition));
  number->blockSignals(false);
  OnPresetSpin(i);
}

void CDialogDeviceSettingSecond::ShowPreset(int i) {
  const int nPreset = m_profileEdited.m_nFmPreset[static_cast<std::size_t>(i)];
  const int l = MainLanguage();
  const std::string text = !IsPresetTuned(i) ? g_strEmpty[l] : FormatFmFrequency(nPreset, FmDecimalMark(l));
  PresetEdit(i)->setText(Q(text));
  m_strPresetText[static_cast<std::size_t>(i)] = text;
  m_bTyped[static_cast<std::size_t>(i)] = false;
  MarkPreset(i, false);
}

void CDialogDeviceSettingSecond::OnPresetEdited(int i, const QString& text) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || m_bUndoingEdit || i < 0 || i >= kFmPresetCount) return;
  const auto k = static_cast<std::size_t>(i);
  QLineEdit* edit = PresetEdit(i);
  if (!m_bTyped[k]) {
    // What the preset holds until a frequency is typed.
    m_bTyped[k] = true;
    m_nPresetBeforeTyping[k] = m_profileEdited.m_nFmPreset[k];
  }
  const int l = pMain->m_nLanguage;
  const int nRegion = Region();
  const FmTypedPreset typed = TypeFmPreset(m_strPresetText[k], text.toStdString(), nRegion, FmDecimalMark(l));
  if (typed.bRefused) {
    // The edit goes back to its text before, with its caret and selection.
    m_bUndoingEdit = true;
    edit->undo();
    m_bUndoingEdit = false;
    if (edit->text() != Q(typed.text)) edit->setText(Q(typed.text));
  } else if (Q(typed.text) != text) {
    const int nCaret = edit->cursorPosition();
    edit->setText(Q(typed.text));
    edit->setCursorPosition(nCaret);
  }
  m_strPresetText[k] = typed.text;

  // SAVE follows a frequency as it is typed; until there is one the preset
  // keeps what it held.
  const int nStored = typed.state == FmTypedPreset::State::kValid ? typed.nFrequency : m_nPresetBeforeTyping[k];
  m_profileEdited.m_nFmPreset[k] = nStored;
  QLineEdit* number = PresetNumber(i);
  number->blockSignals(true);
  number->setText(QString::number(nStored));
  number->blockSignals(false);

  MarkPreset(i, !typed.outOfRange.empty());
  if (typed.outOfRange.empty()) {
    QToolTip::hideText();
  } else {
    ShowOutOfRange(i);
  }
  pMain->UpdateUI();
}

void CDialogDeviceSettingSecond::MarkPreset(int i, bool bOutOfRange) {
  bool& bMarked = m_bOutOfRange[static_cast<std::size_t>(i)];
  if (bMarked == bOutOfRange) return;
  bMarked = bOutOfRange;
  QLineEdit* edit = PresetEdit(i);
  if (bOutOfRange) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, QColor::fromRgb(skin::kOrange));
    edit->setPalette(pal);
  } else {
    edit->setPalette(QPalette());
  }
}

void CDialogDeviceSettingSecond::ShowOutOfRange(int i) {
  const int l = MainLanguage();
  const int nRegion = Region();
  const char cMark = FmDecimalMark(l);
  ShowFieldNotice(PresetEdit(i),
                  FormatText(GetStrPresetOutOfRange(l), {m_strPresetText[static_cast<std::size_t>(i)],
                                                        FormatFmFrequency(FmRegionMin(nRegion), cMark),
                                                        FormatFmFrequency(FmRegionMax(nRegion), cMark)}),
                  true);
}

void CDialogDeviceSettingSecond::EnablePreset(int i) {
  const bool bOn = PresetCheck(i)->isChecked() && !IsMainRefusing();
  PresetEdit(i)->setEnabled(bOn);
  PresetNumber(i)->setEnabled(bOn);
  PresetSpin(i)->setEnabled(bOn);
}

bool CDialogDeviceSettingSecond::CommitTypedPreset() {
  bool bTaken = true;
  for (int i = 0; i < kFmPresetCount; ++i) {
    if (m_bTyped[static_cast<std::size_t>(i)] && !ValidatePresetEdit(i)) bTaken = false;
  }
  return bTaken;
}

// ---------------------------------------------------------------------------
// Page 7: speed dial

void CDialogDeviceSettingSpeedDial::OnInitPage() {
  resize(CUpdaterDlg::DialogRect(0, 0, 303, 141).size());
  SetTemplateLook();
  m_btnDefault = MakePush(this, 1172, 183, 3, 54, 10);
  m_btnCancelChanges = MakePush(this, 1173, 244, 3, 54, 10);
  for (int i = 0; i < 3; ++i) {
    m_stcNumber[static_cast<std::size_t>(i)] = CreateStatic(1174 + 2 * i, 60, 23 + 13 * i, 119, 8, Qt::AlignRight);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(1175 + 2 * i));
    edit->setGeometry(Rect(184, 21 + 13 * i, 114, 12));
    m_editNumber[static_cast<std::size_t>(i)] = edit;
    // A user's edit is seen before the change it makes (textEdited comes
    // first), the program's own changes only as changes.
    connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) { OnSpeedDialEdited(i, text); });
    connect(edit, &QLineEdit::textChanged, this, [this, i] { FilterSpeedDialInput(i); });
  }
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) SetBold(w);
  connect(m_btnDefault, &QPushButton::clicked, this, [this] { OnBnClickedDefault(); });
  connect(m_btnCancelChanges, &QPushButton::clicked, this, [this] { OnBnClickedCancelChanges(); });
}

bool CDialogDeviceSettingSpeedDial::IsSpeedDialChanged() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return false;
  for (size_t i = 0; i < m_profileEdited.m_strSpeedDial.size(); ++i) {
    if (m_profileEdited.m_strSpeedDial[i] != pMain->m_deviceProfile.m_strSpeedDial[i]) return true;
  }
  return false;
}

bool CDialogDeviceSettingSpeedDial::WritePageToDevice() {
  return RunDeviceWrite(
      DeviceWriteKind::kSpeedDial, [this] { RefreshSpeedDialTexts(); },
      [this] { TakeProfile(GetMainDialog()->m_deviceProfile); });
}

void CDialogDeviceSettingSpeedDial::WriteSpeedDialToDevice() {
  if (WritePageToDevice()) IdentifyAfterWrite();
}

void CDialogDeviceSettingSpeedDial::ActivateSpeedDialPage() {
  if (GetMainDialog() == nullptr) return;
  ActivatePage(7);
  MakeSpeedDialDefaults(&m_profileDefaults, &m_profileEdited);
  ShowSpeedDialNumbers();
  RefreshSpeedDialTexts();
}

void CDialogDeviceSettingSpeedDial::ShowSpeedDialNumbers() {
  for (int i = 0; i < 3; ++i) {
    QLineEdit* edit = m_editNumber[static_cast<std::size_t>(i)];
    const QString number = Q(m_profileEdited.m_strSpeedDial[static_cast<std::size_t>(i)]);
    if (edit->text() != number) edit->setText(number);
  }
}

void CDialogDeviceSettingSpeedDial::RefreshSpeedDialTexts() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  const int l = pMain->m_nLanguage;
  m_btnDefault->setText(Q(DefaultLabel(l)));
  m_btnCancelChanges->setText(Q(GetStrCancel(l)));
  const bool bEnabled = !pMain->IsCommandRefused();
  m_btnDefault->setEnabled(bEnabled);
  m_btnCancelChanges->setEnabled(bEnabled);
  for (int i = 0; i < 3; ++i) {
    m_stcNumber[static_cast<std::size_t>(i)]->setText(
        Q(FormatText("%s %d", {g_strSpeedDial[l], std::to_string(i + 1)})));
    m_editNumber[static_cast<std::size_t>(i)]->setEnabled(bEnabled);
  }
}

void CDialogDeviceSettingSpeedDial::OnBnClickedDefault() {
  if (!IsMainRefusing()) TakeProfile(m_profileDefaults);
}

void CDialogDeviceSettingSpeedDial::OnBnClickedCancelChanges() {
  if (!IsMainRefusing()) TakeProfile(GetMainDialog()->m_deviceProfile);
}

void CDialogDeviceSettingSpeedDial::TakeProfile(const CDeviceProfile& source) {
  m_profileEdited.CopyFrom(source, false);
  GetMainDialog()->UpdateUI();
  ShowSpeedDialNumbers();
  RefreshSpeedDialTexts();
}

void CDialogDeviceSettingSpeedDial::OnSpeedDialEdited(int i, const QString& text) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || i < 0 || i >= 3) return;
  QLineEdit* edit = m_editNumber[static_cast<std::size_t>(i)];
  std::string& number = m_profileEdited.m_strSpeedDial[static_cast<std::size_t>(i)];
  // The number still holds what the edit showed before this change.
  const int nCaret = int(text.left(edit->cursorPosition()).toUcs4().size());
  const SpeedDialEdit result = EditSpeedDial(number, text.toStdString(), nCaret);
  number = result.text;
  if (Q(result.text) != text) edit->setText(Q(result.text));
  edit->setCursorPosition(result.nCaret);
  const int l = pMain->m_nLanguage;
  std::string notice;
  if (result.bFiltered) notice = GetStrSpeedDialPasteFiltered(l);
  if (result.bCut) {
    if (!notice.empty()) notice += "\n";
    notice += FormatText(GetStrSpeedDialPasteCut(l), {IntText(kSpeedDialMaxLength)});
  }
  if (notice.empty()) {
    QToolTip::hideText();
  } else {
    ShowFieldNotice(edit, notice);
  }
  pMain->UpdateUI();
}

void CDialogDeviceSettingSpeedDial::FilterSpeedDialInput(int i) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || i < 0 || i >= 3) return;
  m_profileEdited.m_strSpeedDial[static_cast<std::size_t>(i)] = m_editNumber[static_cast<std::size_t>(i)]->text().toStdString();
  pMain->UpdateUI();
}
