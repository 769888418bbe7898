/*
 * Runs the settings page of the main window: it shows a device's settings either as rows of labels
 * and radio buttons or in a grid, and collects the user's changes. Changes go into
 * m_profileEdited, while the main window's m_deviceProfile holds the values they are compared with
 * and reset to. A click passes the refusal check, alters the edited profile, corrects the controls
 * and then has the main window update itself. FillSettingsControls brings values and positions up
 * to date and RefreshSettingsTexts brings captions, visibility and enabling, so the two usually
 * run in that order. The controls come into being in OnInitPage, which has to run before the other
 * methods touch them.
 */
#include "settings/ui/DialogDeviceSetting.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include "app/UpdaterDlg.h"
#include "grid/ui/ConfigListView.h"
#include "grid/ui/GridPainter.h"
#include "platform/Desktop.h"
#include "settings/SettingsGrid.h"
#include "settings/ui/HelpBitmapButton.h"
#include "settings/ui/SpinButtonCtrl.h"
#include "text/Format.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"

namespace {

// The text functions return std::string while the widgets take QString; fromStdString reads the
// bytes as UTF-8, so the translated texts must be in that encoding.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The width of the page's grid columns before a model sets them.
constexpr int kDefaultColumnWidth = 0;

// The restart note's line (dialog units): the note is centred on it, and the
// "..." button stands at its right end when the note is shortened.
constexpr int kNoteLineX = 0, kNoteLineY = 88, kNoteLineWidth = 303, kNoteLineHeight = 8;
// In dialog units as well; FitNoteRestart turns it into pixels before taking it off the note's
// width.
constexpr int kNoteButtonGap = 2;

// text cut at its last line-break opportunity (a blank, or between two
// ideographs) at which it still fits nRoom pixels with a closing ellipsis;
// a text without one is cut at a character.
QString ShortenedAtBreak(const QString& text, const QFontMetrics& fm, int nRoom) {
  // Uses the single character U+2026 and not three dots, and adds it before measuring, so its own
  // width counts against the room.
  const QString ellipsis(QChar(0x2026));
  QString shortened;
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  // toNextBoundary gives -1 when no boundary is left, which ends the loop, and the boundary at the
  // end of the text is left out because nothing would be cut there. For "Turn it off and on" the
  // positions tried are 5, 8, 12 and 16.
  for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < text.size(); at = breaks.toNextBoundary()) {
    // A break position lies after the blank, so trimming keeps the ellipsis close to the last
    // word: "Turn " becomes "Turn…".
    const QString head = text.left(at).trimmed() + ellipsis;
    // The heads grow with each step, so the first one too wide ends the search and the one before
    // it is the result. If "Turn it off…" fits and "Turn it off and…" does not, the former is
    // returned.
    if (fm.horizontalAdvance(head) > nRoom) break;
    shortened = head;
  }
  // Still empty when there is no break inside the text or when even the first head is too wide; Qt
  // then cuts between characters.
  return shortened.isEmpty() ? fm.elidedText(text, Qt::ElideRight, nRoom) : shortened;
}

// What the grid's click rules read and change of the page and the main
// window.
class CPageRuleHost final : public IClickRuleHost {
 public:
  // Holds a reference to the page and owns nothing. The handlers create it on the stack for one
  // run of the rules, so it cannot outlive the page.
  explicit CPageRuleHost(CDialogDeviceSetting& page) : m_page(page) {}
  int MainPage() const override {
    const CUpdaterDlg* pMain = m_page.GetMainDialog();
    // Page 0 stands in when there is no main window, the same answer the grid's own query gives in
    // OnInitPage.
    return pMain != nullptr ? int(pMain->m_nPage) : 0;
  }
  // Built anew at each call, so the rules see the language and device the main window has at that
  // moment.
  SettingsGridContext Context() override { return m_page.GridContext(); }
  // A reference to the pending profile itself: what a rule changes through it counts as edited at
  // once, without a step to store it.
  CDeviceProfile& Edited() override { return m_page.m_profileEdited; }
  CConfigListCtrl& Grid() override { return m_page.m_listSettings->Grid(); }
  void ShowSettingHelp(const SettingHelpBox& box) override { m_page.ShowSettingHelp(box); }
  void FillSettingsGrid() override { m_page.FillSettingsGrid(); }
  // Brings captions, enabling and the main window up to date but does not rebuild the grid; a rule
  // that changes what the cells show needs FillSettingsGrid as well.
  void Refresh() override {
    m_page.RefreshSettingsTexts();
    if (CUpdaterDlg* pMain = m_page.GetMainDialog()) pMain->UpdateUI();
  }

 private:
  CDialogDeviceSetting& m_page;
};

}  // namespace

// No control exists after construction. The pointers to them are set in OnInitPage, through
// CreateControls.
CDialogDeviceSetting::CDialogDeviceSetting(QWidget* parent) : CSettingsPageBase(187, parent) {}

// ---------------------------------------------------------------------------
// Controls

void CDialogDeviceSetting::OnInitPage() {
  // The page keeps the size of its template (315 x 141 dialog units): its
  // rows are laid out over that height, above the window's command buttons.
  resize(CUpdaterDlg::DialogRect(0, 0, 315, 141).size());
  // The page and its notes on the main window's white ground, in black.
  SetTemplateLook();

  // Has to come first: SetBoldFonts walks the children that exist by then, and the lines after it
  // use the list and the spin.
  CreateControls();
  SetBoldFonts();

  CConfigListCtrl& grid = m_listSettings->Grid();
  // The grid is given the address of the page's member, not its value, so both look at the same
  // flag.
  grid.SetPopupOpenFlag(&m_bPopupOpen);
  // The grid reports more than the rules need; row and column are passed on and the rest is
  // dropped. The handlers capture the page, which is the parent of the list and so lives at least
  // as long as it does in normal use.
  grid.SetClickHandler([this](CConfigListCtrl&, int nRow, int nCol, unsigned, GridPoint) {
    OnSettingsGridClick(nRow, nCol);
  });
  grid.SetCellPopupHandler([this](CConfigListCtrl&, unsigned, long) { OnSettingsGridPopup(); });
  // A query and not a stored number, because the main window's page can change after this setup.
  grid.SetMainPageQuery([this] {
    const CUpdaterDlg* pMain = GetMainDialog();
    return pMain != nullptr ? int(pMain->m_nPage) : 0;
  });
  // Each of the three columns goes through prepare, insert and complete in turn. Their width stays
  // 0 until SetGridColumnWidths runs for a model that uses the grid.
  for (int nCol = 0; nCol < 3; ++nCol) {
    grid.PrepareInsertColumn(nCol);
    grid.InsertColumn(nCol, "", kDefaultColumnWidth);
    grid.CompleteInsertColumn(nCol);
  }
  m_bPopupOpen = 0;
  m_spinTimeout->SetRange(kTimeoutMin, kTimeoutMax);
}

void CDialogDeviceSetting::CreateControls() {
  // Positions below are in dialog units and become pixels here, so the layout follows the dialog
  // font.
  auto rect = [](int x, int y, int cx, int cy) { return CUpdaterDlg::DialogRect(x, y, cx, cy); };
  auto label = [&](int id, int x, int y, int cx, int cy, Qt::Alignment align) {
    auto* w = new QLabel(this);
    w->setObjectName(QString::number(id));
    w->setGeometry(rect(x, y, cx, cy));
    w->setAlignment(align);
    // Without this a QLabel guesses the format and could take a text with markup characters for
    // rich text.
    w->setTextFormat(Qt::PlainText);
    return w;
  };
  auto push = [&](int id, int x, int y, int cx, int cy) {
    auto* w = new QPushButton(this);
    w->setObjectName(QString::number(id));
    w->setGeometry(rect(x, y, cx, cy));
    // In a QDialog, Qt makes push buttons auto-default, and Return could then press one of them.
    w->setAutoDefault(false);
    return w;
  };
  // Every radio button is a group of its own: the page sets all buttons of a
  // row itself.
  auto radio = [&](int id, int x, int y, int cx, int cy) {
    auto* w = new QRadioButton(this);
    w->setObjectName(QString::number(id));
    w->setGeometry(rect(x, y, cx, cy));
    // The radio buttons share the page as parent, so with Qt's automatic exclusion checking one
    // would clear those of the other rows. The price is that a click on a checked button unchecks
    // it, and the click handlers therefore set the row's buttons again.
    w->setAutoExclusive(false);
    return w;
  };
  auto help = [&](int id, int x, int y) {
    auto* w = new CHelpBitmapButton(this);
    w->setObjectName(QString::number(id));
    // Just the position is taken from this rectangle. The size comes from the button's own size
    // hint, so the bitmap is not squeezed to 9 x 8 units.
    const QRect r = rect(x, y, 9, 8);
    w->setGeometry(r.x(), r.y(), w->sizeHint().width(), w->sizeHint().height());
    return w;
  };
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

  // The object names carry the control numbers as text, for the list as for the other controls, so
  // a control can be found by its number.
  m_listSettings = new CConfigListView(this);
  m_listSettings->setObjectName("1201");
  m_listSettings->setGeometry(rect(4, 16, 308, 122));
  m_btnDefault = push(1035, 190, 1, 54, 10);
  m_btnCancelChanges = push(1036, 250, 1, 54, 10);

  m_stcVoxPhone = label(1037, 5, 15, 163, 8, right);
  m_btnVoxPhoneEnable = radio(1038, 190, 14, 53, 10);
  m_btnVoxPhoneDisable = radio(1039, 250, 14, 53, 10);
  m_stcVoxIntercom = label(1040, 5, 25, 163, 8, right);
  m_btnVoxIntercomEnable = radio(1041, 190, 24, 53, 10);
  m_btnVoxIntercomDisable = radio(1042, 250, 24, 53, 10);
  m_stcEdr = label(1043, 5, 35, 163, 8, right);
  m_btnHelpEdr = help(1044, 175, 35);
  m_btnEdrEnable = radio(1045, 190, 34, 53, 10);
  m_btnEdrDisable = radio(1046, 250, 34, 53, 10);
  m_stcNoteOnboardAudio = label(1047, 0, 44, 303, 16, Qt::AlignHCenter | Qt::AlignVCenter);
  m_stcNoteOnboardAudio->setWordWrap(true);
  m_stcPlc = label(1048, 5, 61, 163, 8, right);
  m_btnHelpPlc = help(1049, 175, 61);
  m_btnPlcEnable = radio(1050, 190, 60, 53, 10);
  m_btnPlcDisable = radio(1051, 250, 60, 53, 10);
  m_stcHighQualityA2dp = label(1052, 5, 70, 163, 8, right);
  m_btnHelpHighQualityA2dp = help(1053, 175, 70);
  m_btnHighQualityA2dpEnable = radio(1054, 190, 69, 53, 10);
  m_btnHighQualityA2dpDisable = radio(1055, 250, 69, 53, 10);
  m_stcMicrophoneBoost = label(1056, 5, 79, 163, 8, right);
  m_btnHelpMicrophoneBoost = help(1057, 175, 79);
  m_btnMicrophoneBoostEnable = radio(1058, 190, 78, 53, 10);
  m_btnMicrophoneBoostDisable = radio(1059, 250, 78, 53, 10);
  m_stcSidetone = label(1076, 5, 86, 163, 8, right);
  m_btnHelpSidetone = help(1077, 175, 86);
  m_btnSidetoneEnable = radio(1078, 190, 85, 53, 10);
  m_btnSidetoneDisable = radio(1079, 250, 85, 53, 10);
  // The vertical positions are starting points and some coincide: this row overlaps the
  // onboard-audio note, and the next one has the same line as the PLC row. FillSettingsControls
  // moves the rows of the current layout to their places, and the visibility flags decide which
  // are seen.
  m_stcNoiseShield = label(1082, 4, 52, 163, 8, right);
  m_btnHelpNoiseShield = help(1093, 175, 52);
  m_btnNoiseShieldEnable = radio(1094, 190, 51, 53, 10);
  m_btnNoiseShieldDisable = radio(1095, 250, 51, 53, 10);
  m_stcAutoGainControl = label(1096, 4, 61, 163, 8, right);
  m_btnHelpAutoGainControl = help(1097, 175, 61);
  m_btnAutoGainControlEnable = radio(1098, 190, 60, 53, 10);
  m_btnAutoGainControlDisable = radio(1099, 250, 60, 53, 10);
  m_stcTransmitGain = label(1060, 5, 19, 145, 8, right);
  m_btnHelpTransmitGain = help(1061, 155, 19);
  m_btnTransmitGainLow = radio(1062, 170, 18, 38, 10);
  m_btnTransmitGainMedium = radio(1063, 212, 18, 43, 10);
  m_btnTransmitGainHigh = radio(1064, 262, 18, 38, 10);
  m_stcAudioChannelTimeout = label(1065, 5, 31, 145, 18, right);
  m_stcAudioChannelTimeout->setWordWrap(true);
  m_btnHelpAudioChannelTimeout = help(1066, 155, 31);
  m_editTimeout = new QLineEdit(this);
  m_editTimeout->setObjectName("1067");
  m_editTimeout->setGeometry(rect(175, 29, 49, 12));
  // The user cannot type here; the value changes through the spin or through ShowRowValue. The
  // validator below limits input to digits but does not check the range.
  m_editTimeout->setReadOnly(true);
  m_editTimeout->setAlignment(Qt::AlignCenter);
  m_editTimeout->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_editTimeout));
  m_spinTimeout = new CSpinButtonCtrl(m_editTimeout, this);
  m_spinTimeout->setObjectName("1068");
  m_spinTimeout->setGeometry(rect(224, 29, 10, 12));
  m_stcTimeoutRange = label(1070, 236, 30, 71, 8, Qt::AlignLeft | Qt::AlignVCenter);
  m_stcNoteRestart = label(1069, kNoteLineX, kNoteLineY, kNoteLineWidth, kNoteLineHeight,
                            Qt::AlignHCenter | Qt::AlignVCenter);
  m_btnShowNote = push(1075, 290, 90, 12, 8);
  m_btnShowNote->setText(QStringLiteral("..."));

  // This table lets the row functions treat the rows alike: label, help button or null, value
  // controls, and optionally a unit label. In a two-button row Enable must come first and Disable
  // second, as ShowRowValue, OnBnClickedLegacyChoice and RefreshSettingsTexts go by position.
  m_rows[kLegacyVoxPhone] = {m_stcVoxPhone, nullptr, {m_btnVoxPhoneEnable, m_btnVoxPhoneDisable}};
  m_rows[kLegacyVoxIntercom] = {m_stcVoxIntercom, nullptr, {m_btnVoxIntercomEnable, m_btnVoxIntercomDisable}};
  m_rows[kLegacyEdr] = {m_stcEdr, m_btnHelpEdr, {m_btnEdrEnable, m_btnEdrDisable}};
  m_rows[kLegacyEdrNote] = {m_stcNoteOnboardAudio, nullptr, {}};
  m_rows[kLegacyPlc] = {m_stcPlc, m_btnHelpPlc, {m_btnPlcEnable, m_btnPlcDisable}};
  m_rows[kLegacyHighQualityA2dp] = {m_stcHighQualityA2dp, m_btnHelpHighQualityA2dp,
                                    {m_btnHighQualityA2dpEnable, m_btnHighQualityA2dpDisable}};
  m_rows[kLegacyMicrophoneBoost] = {m_stcMicrophoneBoost, m_btnHelpMicrophoneBoost,
                                    {m_btnMicrophoneBoostEnable, m_btnMicrophoneBoostDisable}};
  m_rows[kLegacySidetone] = {m_stcSidetone, m_btnHelpSidetone, {m_btnSidetoneEnable, m_btnSidetoneDisable}};
  m_rows[kLegacyNoiseShield] = {m_stcNoiseShield, m_btnHelpNoiseShield,
                                {m_btnNoiseShieldEnable, m_btnNoiseShieldDisable}};
  m_rows[kLegacyAutoGainControl] = {m_stcAutoGainControl, m_btnHelpAutoGainControl,
                                    {m_btnAutoGainControlEnable, m_btnAutoGainControlDisable}};
  m_rows[kLegacyTransmitGain] = {m_stcTransmitGain, m_btnHelpTransmitGain,
                                 {m_btnTransmitGainLow, m_btnTransmitGainMedium, m_btnTransmitGainHigh}};
  // The one row with two value controls that are not buttons. Code that takes two values to mean
  // an Enable and Disable pair has to leave it out first.
  m_rows[kLegacyAudioChannelTimeout] = {m_stcAudioChannelTimeout, m_btnHelpAudioChannelTimeout,
                                        {m_editTimeout, m_spinTimeout}, m_stcTimeoutRange};
  m_rows[kLegacyNote] = {m_stcNoteRestart, nullptr, {}};

  // Uses clicked and not toggled, so that setChecked calls made by the page do not run the
  // handlers as if the user had clicked. With the page as context object, Qt drops the connection
  // when the page is destroyed.
  auto onClick = [this](QAbstractButton* b, void (CDialogDeviceSetting::*handler)()) {
    connect(b, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
  };
  onClick(m_btnDefault, &CDialogDeviceSetting::OnBnClickedDefault);
  onClick(m_btnCancelChanges, &CDialogDeviceSetting::OnBnClickedCancelChanges);
  onClick(m_btnShowNote, &CDialogDeviceSetting::OnBnClickedShowNote);
  onClick(m_btnVoxPhoneEnable, &CDialogDeviceSetting::OnBnClickedVoxPhoneEnable);
  onClick(m_btnVoxPhoneDisable, &CDialogDeviceSetting::OnBnClickedVoxPhoneDisable);
  onClick(m_btnVoxIntercomEnable, &CDialogDeviceSetting::OnBnClickedVoxIntercomEnable);
  onClick(m_btnVoxIntercomDisable, &CDialogDeviceSetting::OnBnClickedVoxIntercomDisable);
  onClick(m_btnEdrEnable, &CDialogDeviceSetting::OnBnClickedEdrEnable);
  onClick(m_btnEdrDisable, &CDialogDeviceSetting::OnBnClickedEdrDisable);
  onClick(m_btnPlcEnable, &CDialogDeviceSetting::OnBnClickedPlcEnable);
  onClick(m_btnPlcDisable, &CDialogDeviceSetting::OnBnClickedPlcDisable);
  onClick(m_btnHighQualityA2dpEnable, &CDialogDeviceSetting::OnBnClickedHighQualityA2dpEnable);
  onClick(m_btnHighQualityA2dpDisable, &CDialogDeviceSetting::OnBnClickedHighQualityA2dpDisable);
  onClick(m_btnMicrophoneBoostEnable, &CDialogDeviceSetting::OnBnClickedMicrophoneBoostEnable);
  onClick(m_btnMicrophoneBoostDisable, &CDialogDeviceSetting::OnBnClickedMicrophoneBoostDisable);
  onClick(m_btnSidetoneEnable, &CDialogDeviceSetting::OnBnClickedSidetoneEnable);
  onClick(m_btnSidetoneDisable, &CDialogDeviceSetting::OnBnClickedSidetoneDisable);
  onClick(m_btnNoiseShieldEnable, &CDialogDeviceSetting::OnBnClickedNoiseShieldEnable);
  onClick(m_btnNoiseShieldDisable, &CDialogDeviceSetting::OnBnClickedNoiseShieldDisable);
  onClick(m_btnAutoGainControlEnable, &CDialogDeviceSetting::OnBnClickedAutoGainControlEnable);
  onClick(m_btnAutoGainControlDisable, &CDialogDeviceSetting::OnBnClickedAutoGainControlDisable);
  onClick(m_btnTransmitGainLow, &CDialogDeviceSetting::OnBnClickedTransmitGainLow);
  onClick(m_btnTransmitGainMedium, &CDialogDeviceSetting::OnBnClickedTransmitGainMedium);
  onClick(m_btnTransmitGainHigh, &CDialogDeviceSetting::OnBnClickedTransmitGainHigh);
  onClick(m_btnHelpEdr, &CDialogDeviceSetting::OnBnClickedHelpEdr);
  onClick(m_btnHelpPlc, &CDialogDeviceSetting::OnBnClickedHelpPlc);
  onClick(m_btnHelpHighQualityA2dp, &CDialogDeviceSetting::OnBnClickedHelpHighQualityA2dp);
  onClick(m_btnHelpMicrophoneBoost, &CDialogDeviceSetting::OnBnClickedHelpMicrophoneBoost);
  onClick(m_btnHelpSidetone, &CDialogDeviceSetting::OnBnClickedHelpSidetone);
  onClick(m_btnHelpNoiseShield, &CDialogDeviceSetting::OnBnClickedHelpNoiseShield);
  onClick(m_btnHelpAutoGainControl, &CDialogDeviceSetting::OnBnClickedHelpAutoGainControl);
  onClick(m_btnHelpTransmitGain, &CDialogDeviceSetting::OnBnClickedHelpTransmitGain);
  onClick(m_btnHelpAudioChannelTimeout, &CDialogDeviceSetting::OnBnClickedHelpAudioChannelTimeout);
  // textChanged also fires for a setText from the program, which is how the spin's steps reach the
  // profile through a read-only field. Connected last, it does not react to text set while the
  // controls are being built.
  connect(m_editTimeout, &QLineEdit::textChanged, this, [this] { OnEnChangeTimeout(); });
}

// Starts from the page's own font at each call, so repeated calls, as RefreshSettingsTexts makes
// them, do not add up. Direct children get the bold font, except the help buttons.
void CDialogDeviceSetting::SetBoldFonts() {
  QFont bold = font();
  bold.setBold(true);
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (dynamic_cast<CHelpBitmapButton*>(w) == nullptr) w->setFont(bold);
  }
  // The enhanced-data-rate note's two lines of Japanese need one pixel less.
  QFont note = bold;
  // A QFont set in points reports a pixel size of -1, hence the detour over QFontInfo, which gives
  // the size really used: 13 pixels become 12. This comes after the loop, which has just given the
  // note the plain bold font.
  if (Language() == LANG_JAPANESE) note.setPixelSize(QFontInfo(bold).pixelSize() - 1);
  m_stcNoteOnboardAudio->setFont(note);
}

// ---------------------------------------------------------------------------
// What the main window calls

bool CDialogDeviceSetting::IsSettingsChanged() {
  // Compares the pending profile with the device's; without a main window there is nothing to
  // compare, and the page counts as unchanged.
  CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr && pMain->m_deviceProfile.IsModified(m_profileEdited, false);
}

// Leaves the write to RunDeviceWrite and gives it two callbacks: one that refreshes the page's
// texts and one that handles a failure. The result tells WriteSettingsToDevice whether to go on.
bool CDialogDeviceSetting::WritePageToDevice() {
  return RunDeviceWrite(DeviceWriteKind::kSettings, [this] { RefreshSettingsTexts(); }, [this] {
    // CANCEL as the write's failure needs it: also while the window is busy.
    CUpdaterDlg* pMain = GetMainDialog();
    // Called directly because OnBnClickedCancelChanges returns early while commands are refused,
    // and the edits would then stay. The steps after it are the same as there.
    ApplyCancelButton(pMain->m_deviceProfile, m_profileEdited);
    pMain->UpdateUI();
    FillSettingsControls();
    RefreshSettingsTexts();
  });
}

void CDialogDeviceSetting::WriteSettingsToDevice() {
  // The device is identified again only after a write that reported success; a failed one has
  // already been dealt with by the callback.
  if (WritePageToDevice()) IdentifyAfterWrite();
}

void CDialogDeviceSetting::ActivateSettingsPage() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  ActivatePage(5);
  // Makes the set of defaults that the Default button applies later. It is derived from the edited
  // profile as it stands now, so it has to be made again at each activation.
  MakeDeviceSettingDefaults(&m_profileDefaults, m_profileEdited);
  // Values and positions first, then the texts: FitNoteRestart, called by the refresh, takes the
  // note's height on the page from where the row was placed.
  FillSettingsControls();
  RefreshSettingsTexts();
  m_listSettings->setFocus();
}

bool CDialogDeviceSetting::IsRefused() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  // No main window counts as refused. Handlers that return on this check may therefore use
  // GetMainDialog() afterwards without testing it for null.
  return pMain == nullptr || pMain->IsCommandRefused();
}

int CDialogDeviceSetting::Language() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  // English when there is no main window, so texts and help can still be produced.
  return pMain != nullptr ? pMain->m_nLanguage : LANG_ENGLISH;
}

int CDialogDeviceSetting::Target() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr ? int(pMain->m_nDeviceTarget) : 0;
}

// ---------------------------------------------------------------------------
// Rows, texts and the grid

void CDialogDeviceSetting::PlaceInRow(QWidget* pControl, float fRows, int nMargin, float fRow) {
  // Rows without a help button or unit label pass null here, which saves PlaceRow a test for each.
  if (pControl == nullptr) return;
  // The control's own height goes into the calculation, so controls of different heights in one
  // row can get different tops. The horizontal position stays as CreateControls set it.
  const int top = PlaceInRowTop(height(), fRows, nMargin, fRow, pControl->height());
  pControl->move(pControl->x(), top);
}

void CDialogDeviceSetting::PlaceRow(LegacyRow row, float fRows, int nMargin, float fRow) {
  const LegacyRowControls& c = m_rows[row];
  PlaceInRow(c.label, fRows, nMargin, fRow);
  PlaceInRow(c.help, fRows, nMargin, fRow);
  for (QWidget* w : c.values) PlaceInRow(w, fRows, nMargin, fRow);
  PlaceInRow(c.unit, fRows, nMargin, fRow);
  // The "..." button is not in the m_rows entry of the note, so it has to be moved along
  // separately or it would stay at its first height.
  if (row == kLegacyNote) PlaceInRow(m_btnShowNote, fRows, nMargin, fRow);
}

// Copies one row's value from the edited profile to its controls. It also serves to undo what a
// refused click did to the check marks. Notes have no value controls and fall through all
// branches.
void CDialogDeviceSetting::ShowRowValue(LegacyRow row) {
  const CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  const LegacyRowControls& c = m_rows[row];
  if (row == kLegacyTransmitGain) {
    const int nIndex = RadioTransmitGainToIndex(m_profileEdited.m_nRadioTransmitGain);
    // An index outside 0 to 2 leaves all three buttons unchecked.
    for (int i = 0; i < 3; ++i) static_cast<QRadioButton*>(c.values[i])->setChecked(i == nIndex);
  } else if (row == kLegacyAudioChannelTimeout) {
    // If the text differs from the one shown, this runs OnEnChangeTimeout. That writes the same
    // number back when the spin accepts it and leaves the profile alone when it does not. The
    // branch must stand before the test for two values, as this row also has two.
    m_editTimeout->setText(QString::number(m_profileEdited.m_nAudioChannelTimeout));
  } else if (c.values.size() == 2) {
    const bool bOn = IsLegacyEnableOn(row, pMain->m_nDeviceTarget, m_profileEdited);
    static_cast<QRadioButton*>(c.values[0])->setChecked(bOn);
    static_cast<QRadioButton*>(c.values[1])->setChecked(!bOn);
  }
}

void CDialogDeviceSetting::FillSettingsControls() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  const int nTarget = pMain->m_nDeviceTarget;
  // A model has either a layout of rows or a placement for the grid page. In the second case just
  // the two buttons at the top are moved; if neither is found they stay where they are.
  if (const std::optional<LegacyLayout> layout = FindLegacyLayout(nTarget, pMain->m_deviceProfile)) {
    for (int r = 0; r < kLegacyRowCount; ++r) {
      if (layout->Lists(static_cast<LegacyRow>(r))) ShowRowValue(static_cast<LegacyRow>(r));
    }
    PlaceInRow(m_btnDefault, layout->fRows, layout->nMargin, 0);
    PlaceInRow(m_btnCancelChanges, layout->fRows, layout->nMargin, 0);
    for (int r = 0; r < kLegacyRowCount; ++r) {
      // A negative row position marks a row the layout does not place. Positions are fractions of
      // rows, so 0 is the line of the Default and Cancel buttons.
      const float fRow = layout->fRowOf[r];
      if (fRow >= 0) PlaceRow(static_cast<LegacyRow>(r), layout->fRows, layout->nMargin, fRow);
    }
  } else if (const std::optional<RowPlacement> place = GridButtonPlacement(nTarget, pMain->m_deviceProfile)) {
    PlaceInRow(m_btnDefault, place->fRows, place->nMargin, 0);
    PlaceInRow(m_btnCancelChanges, place->fRows, place->nMargin, 0);
  }
  // Runs for both kinds of model, so the grid's contents also follow a change away from a grid
  // model.
  FillSettingsGrid();
}

SettingsGridContext CDialogDeviceSetting::GridContext() {
  SettingsGridContext context;
  const CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return context;
  context.nDeviceTarget = pMain->m_nDeviceTarget;
  context.nLanguage = pMain->m_nLanguage;
  context.nHidVariant1 = pMain->m_nHidVariant1;
  context.nHidVariant2 = pMain->m_nHidVariant2;
  context.nHidVariant3 = pMain->m_nHidVariant3;
  context.nSpeakerType = pMain->m_nSpeakerType;
  // Both profiles are passed as pointers to the live objects, not as copies. A context is meant
  // for immediate use and sees edits made while it is in use.
  context.pDevice = &pMain->m_deviceProfile;
  context.pEdited = &m_profileEdited;
  return context;
}

void CDialogDeviceSetting::FillSettingsGrid() {
  if (GetMainDialog() == nullptr) return;
  BuildSettingsGrid(m_listSettings->Grid(), GridContext());
  // Must follow the build, because the widths are measured from the texts in the cells.
  if (IsSettingsGridModel(Target())) SetGridColumnWidths();
}

void CDialogDeviceSetting::OnSettingsGridClick(int nRow, int nCol) {
  if (GetMainDialog() == nullptr) return;
  // The host is a local object: the rules run to their end within the call, including help boxes
  // they open through it.
  CPageRuleHost host(*this);
  RunGridClickRules(host, nRow, nCol);
}

void CDialogDeviceSetting::OnSettingsGridPopup() {
  if (GetMainDialog() == nullptr) return;
  CPageRuleHost host(*this);
  RunGridChoiceRules(host);
}

void CDialogDeviceSetting::SetGridColumnWidths() {
  CConfigListCtrl& grid = m_listSettings->Grid();
  std::array<int, 3> widths = SettingsGridColumnWidths(Target(), Language());
  // The given widths, unless a text would be cut: the values (every option
  // of a choice, both captions of a pair) get the room they need, taken from
  // what the names leave unused, and the names take what is left over, all
  // within the list's width (a scroll bar shown or not).
  const int nRoom = m_listSettings->width() - 2 * m_listSettings->frameWidth() -
                    m_listSettings->verticalScrollBar()->sizeHint().width();
  // The widths the texts of the name and value columns would need to be shown in full.
  const int nNameNeed = grid.GetPreferredColumnWidth(1);
  const int nValueNeed = grid.GetPreferredColumnWidth(2);
  // The values may grow up to what is left after the first column and the names' need, but never
  // drop below their given width. With 600 pixels of room, given widths 20, 300 and 200, a name
  // need of 250 and a value need of 320, the limit is 600 - 20 - 250 = 330, so the values get 320.
  widths[2] = std::max(widths[2], std::min(nValueNeed, nRoom - widths[0] - nNameNeed));
  // Must come after the values' width is settled. In the same example the names want 300, but 600
  // - 20 - 320 leaves 260, which still covers their need of 250. The inner maximum with 0 keeps
  // the width from turning negative in a very narrow list.
  widths[1] = std::min(std::max(widths[1], nNameNeed), std::max(0, nRoom - widths[0] - widths[2]));
  for (int nCol = 0; nCol < 3; ++nCol) grid.SetColumnWidth(nCol, widths[nCol]);
}

// Covers the help button and the value controls; label and unit keep their normal look when a row
// is disabled.
void CDialogDeviceSetting::SetRowEnabled(LegacyRow row, bool bEnabled) {
  const LegacyRowControls& c = m_rows[row];
  if (c.help != nullptr) c.help->setEnabled(bEnabled);
  for (QWidget* w : c.values) w->setEnabled(bEnabled);
}

void CDialogDeviceSetting::SetRowShown(LegacyRow row, bool bShown, bool bEnabled) {
  const LegacyRowControls& c = m_rows[row];
  c.label->setVisible(bShown);
  if (c.help != nullptr) c.help->setVisible(bShown);
  for (QWidget* w : c.values) w->setVisible(bShown);
  if (c.unit != nullptr) c.unit->setVisible(bShown);
  // A hidden row is disabled as well, whatever the caller asked for: shown false with enabled true
  // gives disabled. This must not be split from the visibility, or hidden controls could stay
  // enabled.
  SetRowEnabled(row, bShown && bEnabled);
}

// With bAll the rows are shown or hidden and enabled to match; without it visibility is left alone
// and just the enabling changes, which is how the page is greyed out in place.
void CDialogDeviceSetting::ShowLegacyGroups(bool bShowEnable, bool bAll) {
  for (int r = 0; r < kLegacyRowCount; ++r) {
    if (bAll) {
      SetRowShown(static_cast<LegacyRow>(r), bShowEnable, bShowEnable);
    } else {
      SetRowEnabled(static_cast<LegacyRow>(r), bShowEnable);
    }
  }
  ShowNoteButton(bShowEnable);
}

void CDialogDeviceSetting::ShowNoteButton(bool bEnabled) {
  // isHidden tells whether the note itself was hidden, while isVisible would also be false as long
  // as the page is not on screen. The row's visibility and m_bNoteShortened must be settled before
  // this call.
  const bool bShown = m_bNoteShortened && !m_stcNoteRestart->isHidden();
  m_btnShowNote->setVisible(bShown);
  m_btnShowNote->setEnabled(bShown && bEnabled);
}

void CDialogDeviceSetting::FitNoteRestart() {
  const QString note = Q(NoteRestartText(Language()));
  const QRect line = CUpdaterDlg::DialogRect(kNoteLineX, kNoteLineY, kNoteLineWidth, kNoteLineHeight);
  const QFontMetrics fm(m_stcNoteRestart->font());
  // Begins with the full line again and not with the label's present width, which may have been
  // shortened for another language. The vertical position is the label's own, as PlaceRow may have
  // moved it.
  QRect r(line.x(), m_stcNoteRestart->y(), line.width(), m_stcNoteRestart->height());
  m_bNoteShortened = fm.horizontalAdvance(note) > r.width();
  if (m_bNoteShortened) {
    // QRect's right edge is the last pixel inside, hence the extra 1. With the button at 500 and a
    // gap of 3 pixels the edge is 496, and 497 to 499 stay free.
    r.setRight(m_btnShowNote->x() - CUpdaterDlg::DialogRect(0, 0, kNoteButtonGap, 0).width() - 1);
  }
  m_stcNoteRestart->setGeometry(r);
  m_stcNoteRestart->setText(m_bNoteShortened ? ShortenedAtBreak(note, fm, r.width()) : note);
}

void CDialogDeviceSetting::RefreshSettingsTexts() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  // The caption tables below are indexed with this number directly, without the fallback to
  // English, so it has to be a valid column.
  const int nLanguage = pMain->m_nLanguage;
  // Painting is held back until the end so the page does not flicker through half-changed states.
  // There must be no return before it is switched on again.
  setUpdatesEnabled(false);
  // Comes before the texts because FitNoteRestart measures with the note's font.
  SetBoldFonts();

  m_btnDefault->setText(Q(DefaultLabel(nLanguage)));
  m_btnCancelChanges->setText(Q(GetStrCancel(nLanguage)));
  m_stcVoxPhone->setText(Q(g_strSettingVoxPhone[nLanguage]));
  m_stcVoxIntercom->setText(Q(g_strSettingVoxIntercom[nLanguage]));
  m_stcEdr->setText(Q(g_strSettingEdr[nLanguage]));
  m_stcNoteOnboardAudio->setText(Q(NoteOnboardAudioText(nLanguage)));
  m_stcPlc->setText(Q(g_strSettingPlc[nLanguage]));
  m_stcHighQualityA2dp->setText(Q(g_strSettingHighQualityA2dp[nLanguage]));
  m_stcMicrophoneBoost->setText(Q(g_strSettingMicBoosting[nLanguage]));
  m_stcSidetone->setText(Q(g_strSettingSidetone[nLanguage]));
  m_stcNoiseShield->setText(Q(g_strSettingNoiseReduction[nLanguage]));
  m_stcAutoGainControl->setText(Q(g_strSettingAutoGainControl[nLanguage]));
  m_stcTransmitGain->setText(Q(g_strSettingRadioTransmitGain[nLanguage]));
  m_stcAudioChannelTimeout->setText(Q(g_strSettingAudioChannelTimeout[nLanguage]));
  m_stcTimeoutRange->setText(Q(TimeoutRangeLabel(nLanguage)));
  FitNoteRestart();
  for (const LegacyRowControls& c : m_rows) {
    // The timeout row also has two values, but they are an edit and a spin; casting them to
    // buttons would be undefined behaviour.
    if (c.values.size() == 2 && c.values[0] != m_editTimeout) {
      static_cast<QAbstractButton*>(c.values[0])->setText(Q(GetStrEnable(nLanguage)));
      static_cast<QAbstractButton*>(c.values[1])->setText(Q(GetStrDisable(nLanguage)));
    }
  }
  m_btnTransmitGainLow->setText(Q(GainButtonCaption(0, nLanguage)));
  m_btnTransmitGainMedium->setText(Q(GainButtonCaption(1, nLanguage)));
  m_btnTransmitGainHigh->setText(Q(GainButtonCaption(2, nLanguage)));

  const bool bRefused = pMain->IsCommandRefused();
  m_btnDefault->setEnabled(!bRefused);
  m_btnCancelChanges->setEnabled(!bRefused);
  const SettingsPageView view = ComputeSettingsPageView(pMain->m_nDeviceTarget, pMain->m_deviceProfile, bRefused);
  // In this state the page keeps the rows it shows and everything is just disabled.
  if (!view.bSetVisibility) {
    ShowLegacyGroups(false, false);
    m_listSettings->setEnabled(false);
  } else {
    for (int r = 0; r < kLegacyRowCount; ++r) {
      SetRowShown(static_cast<LegacyRow>(r), view.bRowShown[r], view.bRowsEnabled);
    }
    // After the loop, since it asks whether the note row was hidden.
    ShowNoteButton(view.bNoteButtonEnabled);
    if (view.bSetGridWidths) SetGridColumnWidths();
    m_listSettings->setVisible(view.bGridShown);
    m_listSettings->setEnabled(view.bGridEnabled);
  }
  setUpdatesEnabled(true);
  update();
}

// ---------------------------------------------------------------------------
// Buttons

void CDialogDeviceSetting::OnBnClickedDefault() {
  if (IsRefused()) return;
  CUpdaterDlg* pMain = GetMainDialog();
  // Works on the edited profile, so the defaults are pending changes until they are written and
  // Cancel can still take them back. Controls and texts are filled again afterwards because more
  // than one row may have changed.
  ApplyDefaultButton(pMain->m_nDeviceTarget, pMain->m_deviceProfile, m_profileDefaults, m_profileEdited);
  pMain->UpdateUI();
  FillSettingsControls();
  RefreshSettingsTexts();
}

void CDialogDeviceSetting::OnBnClickedCancelChanges() {
  if (IsRefused()) return;
  CUpdaterDlg* pMain = GetMainDialog();
  // Resets the edited profile from the one the main window holds; the device is not asked again.
  ApplyCancelButton(pMain->m_deviceProfile, m_profileEdited);
  pMain->UpdateUI();
  FillSettingsControls();
  RefreshSettingsTexts();
}

void CDialogDeviceSetting::OnBnClickedShowNote() {
  if (IsRefused()) return;
  CUpdaterDlg* pMain = GetMainDialog();
  // Shows the whole note, not the shortened label text, under the page title in brackets, in the
  // same form as the help texts.
  const std::string text = FormatText("[%s]\n%s", {GetStrPageTitle(pMain->m_nPage, Language()), GetStrNoteRestart()});
  ShowHelpBox(text, {}, {510, 160});
}

void CDialogDeviceSetting::OnBnClickedLegacyChoice(LegacyRow row, bool bEnable) {
  if (IsRefused()) {
    ShowRowValue(row);  // the click changes nothing, not even the check marks
    return;
  }
  CUpdaterDlg* pMain = GetMainDialog();
  // Stores into the edited profile. Target and row go along because the field behind a row can
  // depend on the model.
  StoreLegacyChoice(row, bEnable, pMain->m_nDeviceTarget, m_profileEdited);
  const LegacyRowControls& c = m_rows[row];
  // Both buttons are set because Qt has already toggled the clicked one. A click on an Enable that
  // was on has just turned it off, and this turns it on again.
  static_cast<QRadioButton*>(c.values[0])->setChecked(bEnable);
  static_cast<QRadioButton*>(c.values[1])->setChecked(!bEnable);
  pMain->UpdateUI();
}

void CDialogDeviceSetting::OnBnClickedTransmitGain(int nIndex) {
  // Checked before the index is used in kTransmitGains; the page's own buttons stand for 0, 1 and
  // 2.
  if (nIndex < 0 || nIndex >= 3) return;
  if (IsRefused()) {
    // Puts the three check marks back to the stored gain, as the click has already changed one.
    ShowRowValue(kLegacyTransmitGain);
    return;
  }
  m_profileEdited.m_nRadioTransmitGain = kTransmitGains[static_cast<std::size_t>(nIndex)];
  const LegacyRowControls& c = m_rows[kLegacyTransmitGain];
  for (int i = 0; i < 3; ++i) static_cast<QRadioButton*>(c.values[i])->setChecked(i == nIndex);
  GetMainDialog()->UpdateUI();
}

void CDialogDeviceSetting::OnEnChangeTimeout() {
  if (m_spinTimeout == nullptr) return;
  // A number outside the spin's range (a device that holds none of 3 to 60)
  // is shown as it is and stays the device's until the spin moves.
  const std::optional<int> pos = m_spinTimeout->GetPos();
  // Without a position the profile keeps its number. A stored 0 is shown as "0", lies outside 3 to
  // 60 and so is not replaced by a value the user never chose.
  if (!pos) return;
  m_profileEdited.m_nAudioChannelTimeout = *pos;
  if (CUpdaterDlg* pMain = GetMainDialog()) pMain->UpdateUI();
}

// ---------------------------------------------------------------------------
// Help

int CDialogDeviceSetting::ShowHelpBox(const std::string& text, const std::vector<std::string>& args, BoxSize size,
                                      const std::optional<std::string>& cancel) {
  CUpdaterDlg* pMain = GetMainDialog();
  // Parented to the main window when there is one, so the box belongs to the window and not just
  // to this page.
  CDialogMessageBox box(pMain != nullptr ? static_cast<QWidget*>(pMain) : this);
  // Formatting is skipped without arguments, so a finished text that happens to contain a percent
  // sign is not read as a pattern.
  box.Setup(args.empty() ? text : FormatText(text, args), 0, cancel, GetStrOk(Language()), size);
  return box.DoModal();
}

void CDialogDeviceSetting::ShowSettingHelp(const SettingHelpBox& box) {
  // The text is complete: its slots are already filled.
  ShowHelpBox(box.text, {}, {box.cx, box.cy});
}

// The usual path of a row's help button. The refusal check stands here, so the short handlers
// below need none of their own.
void CDialogDeviceSetting::ShowRowHelp(SettingHelp help, const std::vector<std::string>& args, BoxSize size) {
  if (IsRefused()) return;
  ShowHelpBox(HelpText(help), args, size);
}

void CDialogDeviceSetting::OnBnClickedHelpEdr() {
  if (IsRefused()) return;
  // Calls ShowHelpBox directly because it needs the result, which ShowRowHelp does not return. The
  // e-mail button takes the place of the cancel button, and its press is therefore reported as
  // IDCANCEL.
  const int nResult = ShowHelpBox(GetStrHelpEdr(), {}, {510, 200}, GetStrSendEmail(Language()));
  // SEND Email: a new message to the support address in the user's mail
  // program (nothing is reported when there is none).
  if (nResult == IDCANCEL) platform::Desktop().OpenUrl(std::string("mailto:") + kSupportEmailAddress);
}

void CDialogDeviceSetting::OnBnClickedHelpPlc() { ShowRowHelp(SettingHelp::Plc, {}, {510, 260}); }

void CDialogDeviceSetting::OnBnClickedHelpHighQualityA2dp() {
  ShowRowHelp(SettingHelp::HighQualityA2dp, {}, {520, 160});
}

void CDialogDeviceSetting::OnBnClickedHelpMicrophoneBoost() {
  // The Japanese text gets a box 40 larger in both directions.
  const BoxSize size = Language() == LANG_JAPANESE ? BoxSize{550, 250} : BoxSize{510, 210};
  ShowRowHelp(SettingHelp::MicrophoneBoost, {}, size);
}

void CDialogDeviceSetting::OnBnClickedHelpSidetone() { ShowRowHelp(SettingHelp::Sidetone, {}, {520, 160}); }

void CDialogDeviceSetting::OnBnClickedHelpNoiseShield() {
  // This help has slots for labels, and taking them in the page's language makes them match the
  // captions the user sees.
  ShowRowHelp(SettingHelp::NoiseShield, HelpLabelArguments(SettingHelp::NoiseShield, Language()), {520, 160});
}

void CDialogDeviceSetting::OnBnClickedHelpAutoGainControl() {
  ShowRowHelp(SettingHelp::AutoGainControl, {}, {510, 260});
}

void CDialogDeviceSetting::OnBnClickedHelpTransmitGain() {
  const std::string model = GetModelName(Target(), 0);
  // The model name is given twice because slots are filled one by one: a text that names the
  // device in two places needs two arguments.
  ShowRowHelp(SettingHelp::RadioTransmitGain, {model, model}, {510, 220});
}

void CDialogDeviceSetting::OnBnClickedHelpAudioChannelTimeout() {
  const std::string model = GetModelName(Target(), 0);
  ShowRowHelp(SettingHelp::AudioChannelTimeout, {model, model}, {510, 220});
}

// ---------------------------------------------------------------------------
// Texts

std::string CDialogDeviceSetting::GetStrTimeoutLabel() const { return TimeoutRangeLabel(Language()); }

std::string CDialogDeviceSetting::GetStrNoteOnboardAudio() const { return NoteOnboardAudioText(Language()); }

std::string CDialogDeviceSetting::GetStrNoteRestart() const { return NoteRestartText(Language()); }

std::string CDialogDeviceSetting::HelpText(SettingHelp help) const {
  const CUpdaterDlg* pMain = GetMainDialog();
  // Without a main window the help comes in English and for a default-constructed profile.
  // Otherwise the device's profile is used and not the edited one, so pending changes do not
  // affect the help.
  if (pMain == nullptr) return SettingHelpText(help, LANG_ENGLISH, CDeviceProfile());
  return SettingHelpText(help, pMain->m_nLanguage, pMain->m_deviceProfile);
}
