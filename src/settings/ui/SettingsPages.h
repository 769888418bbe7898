#pragma once
// The settings pages: their common base and pages 6 (FM radio) and 7 (speed
// dial). Page 5 (device settings) is settings/ui/DialogDeviceSetting.h.
//
// Each page edits a copy of the recognised device's profile
// (m_profileEdited) and keeps its defaults beside it (m_profileDefaults).
// DEFAULT puts the defaults into the copy, CANCEL the device's values; the
// main window's ACTION (and YES in its save question) writes the copy into
// the device through the write frame of the base (RunDeviceWrite), and its
// page changes and its close ask first while the copy differs from the
// device. What the
// FM and speed-dial pages decide is in settings/SettingsPagesRules.h, what
// a write sends in settings/DeviceWrite.h. Every command of a page is
// ignored while the main window is busy or its sub-page list is open.

#include <array>
#include <functional>
#include <string>

#include "app/PageDialog.h"
#include "device/DeviceProfile.h"
#include "settings/DeviceWrite.h"
#include "settings/SettingsPagesRules.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QString;
class QWidget;
class CSpinButtonCtrl;

class CSettingsPageBase : public CPageDialog {
  Q_OBJECT
 public:
  using CPageDialog::CPageDialog;

  // The page the main window wants to reach after the save question
  // (1..7, or a page + 100); 0 = none.
  int m_nPendingPage = 0;

  // The copy of the device's profile that the page edits.
  CDeviceProfile m_profileEdited;

  // 1 when the page holds edits not yet written to the device, else 0.
  virtual int IsPageModified() = 0;
  // The page's write of its edits into the device (RunDeviceWrite), as
  // ACTION and YES in a save question run it. True when the device took
  // them; a failure has been reported. What follows a write that went
  // through is the caller's: ACTION and the save question of a page change
  // identify the device again (IdentifyAfterWrite), the save question of a
  // close lets the window go.
  virtual bool WritePageToDevice() = 0;
  // After a write that went through: the device is identified again at
  // once, and then the page the user is on is shown again, or the pending
  // page when he was leaving for one.
  void IdentifyAfterWrite();
  // Drops the page's edits and goes to the pending page.
  void DiscardChangesAndSwitch();

 protected:
  // The page is shown: the edited copy starts from the device's profile, the
  // main window's sub-page index follows the page, no progress is shown.
  void ActivatePage(int nPage);

  // The write of the page's edits (kind) into the device; refresh is the
  // page's own refresh, cancel its CANCEL without the busy test. True when
  // the device took the edits.
  //
  // When the settings the page writes could not all be read at recognition,
  // the user is asked first; NO writes nothing and keeps the edits. The main
  // window is busy while the device is written. Then:
  // - written: the device's profile takes the edits (the caller decides what
  //   follows);
  // - not the device recognised (or gone): nothing was written; the edits
  //   are dropped, the failure is reported and the welcome page follows;
  // - the device did not answer or refused: the failure and its reason are
  //   reported and the page stays with the edits, to be written again.
  bool RunDeviceWrite(DeviceWriteKind kind, const std::function<void()>& refresh, const std::function<void()>& cancel);

  // The main window's UI language (English without a main window).
  int MainLanguage() const;
  // True while the main window refuses the page's commands (or is absent).
  bool IsMainRefusing() const;
};

// Page 6: region, ten (or six) preset frequencies and RDS alternative
// frequencies of the device's FM radio. A preset's edit shows its frequency
// in MHz with the UI language's decimal mark; it takes only what a
// frequency of the region can be as it is typed, and what is typed is
// checked when the edit is left. The spin beside it steps through the
// region's channels.
class CDialogDeviceSettingSecond : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CDialogDeviceSettingSecond(QWidget* parent = nullptr) : CSettingsPageBase(189, parent) {}

  // --- what the main window calls ---
  // Commits a typed preset first (as leaving its edit does).
  int IsPageModified() override;
  // A preset typed and not yet taken goes with the write, or stops it.
  bool WritePageToDevice() override;
  bool IsFmChanged();
  // ACTION: the write, and after it the device identified again.
  void WriteFmRadioToDevice();
  void ActivateFmPage();
  void RefreshFmTexts();

  // Puts the edited FM data into the controls; false when the model has no
  // FM data and the device settings page has been shown instead.
  bool FillFmPresets();
  // Presets 7 to 10 are shown only for the models that keep ten.
  void HideExtraPresetRows();

  // --- commands ---
  void OnBnClickedDefault();
  void OnBnClickedCancelChanges();
  void OnCbnSelchangeRegion();
  // The box of preset i was ticked or cleared.
  void OnPresetCheck(int i);
  // The spin position of preset i changed: the preset follows.
  void OnPresetSpin(int i);
  // The edit of preset i got the focus: its whole text is selected.
  void SelectPresetText(int i);
  // The user changed the text of preset i: the edit keeps the number as it
  // is typed (TypeFmPreset), marks it and names it beside the edit while it
  // is out of range, and the preset takes a frequency as soon as one is
  // typed (until then, the one it had).
  void OnPresetEdited(int i, const QString& text);
  // The edit of preset i was left: its text is taken as the preset, or
  // refused with a box; false when refused.
  bool ValidatePresetEdit(int i);
  void OnBnClickedEnableRds();
  void OnBnClickedDisableRds();
  void OnBnClickedHelpRds();

  // --- texts in the main window's UI language ---
  std::string GetStrPresetRange() const;  // with its two "%s" unfilled
  std::string GetStrPresetInvalid() const;
  std::string GetStrHelpRdsAf() const;

  // The FM defaults of the model, the source of DEFAULT.
  CDeviceProfile m_profileDefaults;

  // --- controls (object names are the control ids) ---
  QPushButton* m_btnDefault = nullptr;        // 1082
  QPushButton* m_btnCancelChanges = nullptr;  // 1083
  QLabel* m_stcRegion = nullptr;              // 1139
  QComboBox* m_comboRegion = nullptr;         // 1142
  QLabel* m_stcPresets = nullptr;             // 1112
  QLabel* m_stcRdsAf = nullptr;               // 1085
  QAbstractButton* m_btnHelpRds = nullptr;    // 1084
  QRadioButton* m_btnEnableRds = nullptr;     // 1088
  QRadioButton* m_btnDisableRds = nullptr;    // 1087
  // The five controls of each preset, each group in preset order: 0-9 the
  // check boxes, 10-19 the edits, 20-29 the hidden number fields, 30-39 the
  // spins, 40-49 the "MHz" labels.
  std::array<QWidget*, 5 * kFmPresetCount> m_pPresetCtrl{};

  QCheckBox* PresetCheck(int i) const;
  QLineEdit* PresetEdit(int i) const;
  QLineEdit* PresetNumber(int i) const;
  CSpinButtonCtrl* PresetSpin(int i) const;

 protected:
  void OnInitPage() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Region() const;
  // Preset i holds a frequency of the region (shown ticked, with it).
  bool IsPresetTuned(int i) const;
  // The edited copy takes source's values (versions kept), and the page
  // shows them.
  void TakeProfile(const CDeviceProfile& source);
  // RDS on or off, both radios set.
  void SetRds(bool bOn);
  // The spin of preset i takes nPosition, and the preset follows it.
  void SetSpinPosition(int i, int nPosition);
  // The edit of preset i shows the stored frequency, or the word for empty.
  void ShowPreset(int i);
  // The edit of preset i in the warning colour while its text is out of
  // range, and as ever otherwise.
  void MarkPreset(int i, bool bOutOfRange);
  // The tip beside preset i that names its text as out of range; it stands
  // until the text is corrected or the edit left.
  void ShowOutOfRange(int i);
  // Edit, number field and spin of preset i follow its box.
  void EnablePreset(int i);
  // The preset whose text was typed and not yet taken, if any, is taken.
  bool CommitTypedPreset();
  void CreateControls();

  // Preset edits typed into since they were last shown; the text each edit
  // holds (what an edit that is refused goes back to), and the preset each
  // held when typing into it began.
  std::array<bool, kFmPresetCount> m_bTyped{};
  std::array<std::string, kFmPresetCount> m_strPresetText{};
  std::array<int, kFmPresetCount> m_nPresetBeforeTyping{};
  // Preset edits marked as out of range.
  std::array<bool, kFmPresetCount> m_bOutOfRange{};
  // A refused edit is being undone (the undo is no edit of the user's).
  bool m_bUndoingEdit = false;
  bool m_bValidating = false;
};

// Page 7: the three speed-dial numbers of the device, each at most 20 of
// "0123456789#*+" as the user types them; a number the device holds is
// shown and kept as it is until the user edits its field.
class CDialogDeviceSettingSpeedDial : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CDialogDeviceSettingSpeedDial(QWidget* parent = nullptr) : CSettingsPageBase(193, parent) {}

  int IsPageModified() override { return IsSpeedDialChanged() ? 1 : 0; }
  bool WritePageToDevice() override;
  // The three numbers compared as texts with the device's.
  bool IsSpeedDialChanged();
  // ACTION: the write, and after it the device identified again.
  void WriteSpeedDialToDevice();
  void ActivateSpeedDialPage();
  void ShowSpeedDialNumbers();
  void RefreshSpeedDialTexts();

  void OnBnClickedDefault();
  void OnBnClickedCancelChanges();
  // The user changed number i (typed, pasted, cut or deleted) into text: it
  // keeps the characters a number may hold and its length (EditSpeedDial);
  // characters a paste or the field itself lost (the first edit of a number
  // the device holds with other characters) are said at the edit.
  void OnSpeedDialEdited(int i, const QString& text);
  // Field i changed, by the user (after OnSpeedDialEdited) or by the
  // program: number i is what it shows. What the program shows (the
  // device's number, DEFAULT, CANCEL) is taken as it is: a number the
  // device holds is never changed on its way through the page.
  void FilterSpeedDialInput(int i);

  // The numbers emptied, the source of DEFAULT.
  CDeviceProfile m_profileDefaults;

  // --- controls (object names are the control ids) ---
  QPushButton* m_btnDefault = nullptr;        // 1172
  QPushButton* m_btnCancelChanges = nullptr;  // 1173
  std::array<QLabel*, 3> m_stcNumber{};       // 1174, 1176, 1178
  std::array<QLineEdit*, 3> m_editNumber{};   // 1175, 1177, 1179

 protected:
  void OnInitPage() override;

 private:
  // The edited copy takes source's values (versions kept), and the page
  // shows them.
  void TakeProfile(const CDeviceProfile& source);
};
