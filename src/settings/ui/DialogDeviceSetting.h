#pragma once
// Page 5: the device settings page.
//
// The page edits a copy of the recognised device's profile
// (m_profileEdited) and keeps the model's defaults beside it
// (m_profileDefaults). Newer models show their settings in the settings grid
// (m_listSettings), whose rows BuildSettingsGrid makes; older models show a
// fixed set of labelled rows of Enable and Disable buttons (one model three
// gain buttons and a seconds field). DEFAULT puts the model's defaults into
// the edited copy, CANCEL the device's values; the main window's ACTION
// writes the copy to the device and its page changes ask first while the
// copy differs from the device.
//
// What the page shows and what its buttons store is decided by the rules of
// settings/DeviceSettingRules.h; the page only applies them. Every command of
// the page is ignored while the main window is busy or its sub-page list is
// open.

#include <optional>
#include <string>
#include <vector>

#include "app/DialogMessageBox.h"
#include "settings/ClickRules.h"
#include "settings/DeviceSettingRules.h"
#include "settings/DeviceSettingTexts.h"
#include "settings/ui/SettingsPages.h"

class CConfigListView;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CSpinButtonCtrl;

class CDialogDeviceSetting : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CDialogDeviceSetting(QWidget* parent = nullptr);

  // --- what the main window calls ---
  int IsPageModified() override { return IsSettingsChanged() ? 1 : 0; }
  bool WritePageToDevice() override;
  // True while the edited copy differs from the device in what the model
  // stores.
  bool IsSettingsChanged();
  // ACTION: the write, and after it the device identified again.
  void WriteSettingsToDevice();
  // The page is shown: the edited and defaults copies start from the
  // device's profile, the controls and texts follow, the grid has the focus.
  void ActivateSettingsPage();
  // Fonts, texts and controls in the main window's UI language.
  void SetBoldFonts();
  // Captions, visibility and enable state of the whole page (also after
  // every change the settings grid's rules make).
  void RefreshSettingsTexts();
  // Places and sets the fixed rows of the model, then fills the grid.
  void FillSettingsControls();

  // --- the settings grid ---
  // Empties the grid and builds the rows of the model (BuildSettingsGrid).
  void FillSettingsGrid();
  // What the grid's rows show: the main window's target, language and
  // recognition variants, the device's profile and the edited copy.
  SettingsGridContext GridContext();
  // A click in the grid after the grid's own handling of it, and a choice
  // from a choice cell's list: the click rules of the model
  // (settings/ClickRules.h).
  void OnSettingsGridClick(int nRow, int nCol);
  void OnSettingsGridPopup();
  // The help box of a grid row, modal over the main window.
  void ShowSettingHelp(const SettingHelpBox& box);
  void SetGridColumnWidths();
  // bAll: every fixed row shown and enabled (bShowEnable) or hidden and
  // disabled; otherwise only the buttons of the rows are enabled or disabled.
  void ShowLegacyGroups(bool bShowEnable, bool bAll);

  // --- buttons ---
  void OnBnClickedDefault();
  void OnBnClickedCancelChanges();
  // "...": the whole restart note in a box (shown where the note is
  // shortened to its line).
  void OnBnClickedShowNote();
  // Enable (bEnable) or Disable of a two-button row.
  void OnBnClickedLegacyChoice(LegacyRow row, bool bEnable);
  void OnBnClickedVoxPhoneEnable() { OnBnClickedLegacyChoice(kLegacyVoxPhone, true); }
  void OnBnClickedVoxPhoneDisable() { OnBnClickedLegacyChoice(kLegacyVoxPhone, false); }
  void OnBnClickedVoxIntercomEnable() { OnBnClickedLegacyChoice(kLegacyVoxIntercom, true); }
  void OnBnClickedVoxIntercomDisable() { OnBnClickedLegacyChoice(kLegacyVoxIntercom, false); }
  void OnBnClickedEdrEnable() { OnBnClickedLegacyChoice(kLegacyEdr, true); }
  void OnBnClickedEdrDisable() { OnBnClickedLegacyChoice(kLegacyEdr, false); }
  void OnBnClickedPlcEnable() { OnBnClickedLegacyChoice(kLegacyPlc, true); }
  void OnBnClickedPlcDisable() { OnBnClickedLegacyChoice(kLegacyPlc, false); }
  void OnBnClickedHighQualityA2dpEnable() { OnBnClickedLegacyChoice(kLegacyHighQualityA2dp, true); }
  void OnBnClickedHighQualityA2dpDisable() { OnBnClickedLegacyChoice(kLegacyHighQualityA2dp, false); }
  void OnBnClickedMicrophoneBoostEnable() { OnBnClickedLegacyChoice(kLegacyMicrophoneBoost, true); }
  void OnBnClickedMicrophoneBoostDisable() { OnBnClickedLegacyChoice(kLegacyMicrophoneBoost, false); }
  void OnBnClickedSidetoneEnable() { OnBnClickedLegacyChoice(kLegacySidetone, true); }
  void OnBnClickedSidetoneDisable() { OnBnClickedLegacyChoice(kLegacySidetone, false); }
  void OnBnClickedNoiseShieldEnable() { OnBnClickedLegacyChoice(kLegacyNoiseShield, true); }
  void OnBnClickedNoiseShieldDisable() { OnBnClickedLegacyChoice(kLegacyNoiseShield, false); }
  void OnBnClickedAutoGainControlEnable() { OnBnClickedLegacyChoice(kLegacyAutoGainControl, true); }
  void OnBnClickedAutoGainControlDisable() { OnBnClickedLegacyChoice(kLegacyAutoGainControl, false); }
  // Low (0), Medium (1) or High (2) of the transmit gain.
  void OnBnClickedTransmitGain(int nIndex);
  void OnBnClickedTransmitGainLow() { OnBnClickedTransmitGain(0); }
  void OnBnClickedTransmitGainMedium() { OnBnClickedTransmitGain(1); }
  void OnBnClickedTransmitGainHigh() { OnBnClickedTransmitGain(2); }
  // The seconds field changed (its spin or a refill): the time-out follows.
  void OnEnChangeTimeout();

  // The "?" buttons of the fixed rows.
  void OnBnClickedHelpEdr();
  void OnBnClickedHelpPlc();
  void OnBnClickedHelpHighQualityA2dp();
  void OnBnClickedHelpMicrophoneBoost();
  void OnBnClickedHelpSidetone();
  void OnBnClickedHelpNoiseShield();
  void OnBnClickedHelpAutoGainControl();
  void OnBnClickedHelpTransmitGain();
  void OnBnClickedHelpAudioChannelTimeout();

  // The page's help box: text with its "%s" filled from args in order
  // (without args, or in a language whose text has no slot, the text is
  // shown as it is), the
  // application's symbol, OK in the UI language and, when given, a second
  // button captioned cancel; size in pixels. Returns IDOK or IDCANCEL.
  int ShowHelpBox(const std::string& text, const std::vector<std::string>& args, BoxSize size,
                  const std::optional<std::string>& cancel = std::nullopt);

  // --- texts in the main window's UI language ---
  std::string GetStrTimeoutLabel() const;  // "seconds (3 ~ 60)"
  std::string GetStrNoteOnboardAudio() const;
  std::string GetStrNoteRestart() const;
  // Help texts; see SettingHelp for what their "%s" slots hold.
  std::string GetStrHelpPlc() const { return HelpText(SettingHelp::Plc); }
  std::string GetStrHelpHighQualityA2dp() const { return HelpText(SettingHelp::HighQualityA2dp); }
  std::string GetStrHelpMicrophoneBoost() const { return HelpText(SettingHelp::MicrophoneBoost); }
  std::string GetStrHelpSidetone() const { return HelpText(SettingHelp::Sidetone); }
  std::string GetStrHelpNoiseShield() const { return HelpText(SettingHelp::NoiseShield); }
  std::string GetStrHelpWhiteLed() const { return HelpText(SettingHelp::WhiteLed); }
  std::string GetStrHelpAutoGainControl() const { return HelpText(SettingHelp::AutoGainControl); }
  std::string GetStrHelpRadioTransmitGain() const { return HelpText(SettingHelp::RadioTransmitGain); }
  std::string GetStrHelpEdr() const { return HelpText(SettingHelp::Edr); }
  std::string GetStrHelpAudioChannelTimeout() const { return HelpText(SettingHelp::AudioChannelTimeout); }
  std::string GetStrHelpMotionSensorSensitivity() const { return HelpText(SettingHelp::MotionSensorSensitivity); }
  std::string GetStrHelpNavigationAppSupport() const { return HelpText(SettingHelp::NavigationAppSupport); }
  std::string GetStrHelpAudioMixingFormat() const { return HelpText(SettingHelp::AudioMixingFormat); }
  std::string GetStrHelpAudioMixingShort() const { return HelpText(SettingHelp::AudioMixingShort); }
  std::string GetStrHelpBackdropSensitivityFormat() const { return HelpText(SettingHelp::BackdropSensitivityFormat); }
  std::string GetStrHelpBackdropSensitivity() const { return HelpText(SettingHelp::BackdropSensitivity); }
  std::string GetStrHelpVoiceAssistant() const { return HelpText(SettingHelp::VoiceAssistant); }
  std::string GetStrHelpMicrophoneSensitivity() const { return HelpText(SettingHelp::MicrophoneSensitivity); }
  std::string GetStrHelpAdvancedFeatures() const { return HelpText(SettingHelp::AdvancedFeatures); }
  std::string GetStrHelpHeadsetLanguageCommand() const { return HelpText(SettingHelp::HeadsetLanguageCommand); }
  std::string GetStrHelpUnitLanguage() const { return HelpText(SettingHelp::UnitLanguage); }
  std::string GetStrHelpHeadsetLanguage() const { return HelpText(SettingHelp::HeadsetLanguage); }
  std::string GetStrHelpChannelSetting() const { return HelpText(SettingHelp::ChannelSetting); }
  std::string GetStrHelpAutoStartRecording() const { return HelpText(SettingHelp::AutoStartRecording); }
  std::string GetStrHelpAudioBoost() const { return HelpText(SettingHelp::AudioBoost); }
  std::string GetStrHelpHdSpeakerAccessory() const { return HelpText(SettingHelp::HdSpeakerAccessory); }
  std::string GetStrHelpMicrophoneType() const { return HelpText(SettingHelp::MicrophoneType); }
  std::string GetStrHelpSpeakers() const { return HelpText(SettingHelp::Speakers); }
  std::string GetStrHelpEqualizerBands() const { return HelpText(SettingHelp::EqualizerBands); }
  std::string GetStrHelpEqualizerPresets() const { return HelpText(SettingHelp::EqualizerPresets); }
  std::string GetStrHelpEqualizerPresetsShort() const { return HelpText(SettingHelp::EqualizerPresetsShort); }
  std::string GetStrHelpVoxSensitivity() const { return HelpText(SettingHelp::VoxSensitivity); }
  std::string GetStrHelpVoxPhoneSensitivity() const { return HelpText(SettingHelp::VoxPhoneSensitivity); }
  std::string GetStrHelpVoxSensitivityShort() const { return HelpText(SettingHelp::VoxSensitivityShort); }
  std::string GetStrHelpVoxSensitivityLevels() const { return HelpText(SettingHelp::VoxSensitivityLevels); }
  std::string GetStrHelpVoxPhone() const { return HelpText(SettingHelp::VoxPhone); }
  std::string GetStrHelpHdIntercom() const { return HelpText(SettingHelp::HdIntercom); }
  std::string GetStrHelpEightWayIntercom() const { return HelpText(SettingHelp::EightWayIntercom); }
  std::string GetStrHelpVoicePrompt() const { return HelpText(SettingHelp::VoicePrompt); }
  std::string GetStrHelpVoxIntercom() const { return HelpText(SettingHelp::VoxIntercom); }
  std::string GetStrHelpPhotoMode() const { return HelpText(SettingHelp::PhotoMode); }
  std::string GetStrHelpVideoMode() const { return HelpText(SettingHelp::VideoMode); }
  std::string GetStrHelpVideoResolution() const { return HelpText(SettingHelp::VideoResolution); }
  std::string GetStrHelpTimelapseInterval() const { return HelpText(SettingHelp::TimelapseInterval); }
  std::string GetStrHelpVideoTaggingInterval() const { return HelpText(SettingHelp::VideoTaggingInterval); }
  std::string GetStrHelpLoopRecordingInterval() const { return HelpText(SettingHelp::LoopRecordingInterval); }
  std::string GetStrHelpVideoMicrophoneGain() const { return HelpText(SettingHelp::VideoMicrophoneGain); }
  std::string GetStrHelpDateCaption() const { return HelpText(SettingHelp::DateCaption); }
  std::string GetStrHelpSpeakerSoundRecording() const { return HelpText(SettingHelp::SpeakerSoundRecording); }
  std::string GetStrHelpAutoCameraSleep() const { return HelpText(SettingHelp::AutoCameraSleep); }
  std::string GetStrHelpAdaptiveVolume() const { return HelpText(SettingHelp::AdaptiveVolume); }
  std::string GetStrHelpFmStationGuide() const { return HelpText(SettingHelp::FmStationGuide); }
  std::string GetStrHelpHdVoice() const { return HelpText(SettingHelp::HdVoice); }
  std::string GetStrHelpAudioSourcePriority() const { return HelpText(SettingHelp::AudioSourcePriority); }
  std::string GetStrHelpAudioMixing() const { return HelpText(SettingHelp::AudioMixing); }
  std::string GetStrHelpBackgroundAudio() const { return HelpText(SettingHelp::BackgroundAudio); }
  std::string GetStrHelpBackgroundAudioMusicGps() const { return HelpText(SettingHelp::BackgroundAudioMusicGps); }
  std::string GetStrHelpIntercomAudioMixing() const { return HelpText(SettingHelp::IntercomAudioMixing); }
  std::string GetStrHelpRoutePromptPriority() const { return HelpText(SettingHelp::RoutePromptPriority); }
  std::string GetStrHelpAutoOnOff() const { return HelpText(SettingHelp::AutoOnOff); }
  std::string GetStrHelpAutoOff() const { return HelpText(SettingHelp::AutoOff); }
  std::string GetStrHelpSimpleUserInterface() const { return HelpText(SettingHelp::SimpleUserInterface); }
  std::string GetStrHelpGuestMode() const { return HelpText(SettingHelp::GuestMode); }
  std::string GetStrHelpBackgroundAudioVolume() const { return HelpText(SettingHelp::BackgroundAudioVolume); }
  std::string GetStrHelpVoiceCommand() const { return HelpText(SettingHelp::VoiceCommand); }
  std::string GetStrHelpEssConfiguration() const { return HelpText(SettingHelp::EssConfiguration); }
  std::string GetStrHelpEssSensitivity() const { return HelpText(SettingHelp::EssSensitivity); }
  // The same texts under the names some callers use.
  std::string GetStrHelpNoiseControl() const { return GetStrHelpNoiseShield(); }
  std::string GetStrHelpIntercomNoiseShield() const { return GetStrHelpNoiseShield(); }
  std::string GetStrHelpOverlaySensitivity() const { return GetStrHelpBackdropSensitivity(); }
  std::string GetStrHelpOverlaySensitivityFormat() const { return GetStrHelpBackdropSensitivityFormat(); }
  std::string GetStrHelpNavigationSystem() const { return GetStrHelpRoutePromptPriority(); }
  std::string HelpText(SettingHelp help) const;

  // --- state ---
  // The model's defaults, the source of DEFAULT.
  CDeviceProfile m_profileDefaults;
  // Set while a drop-down pop-up of the page's grid is open.
  int m_bPopupOpen = 0;

  // --- controls (object names are the control ids) ---
  CConfigListView* m_listSettings = nullptr;   // 1201, the settings grid
  QPushButton* m_btnDefault = nullptr;         // 1035
  QPushButton* m_btnCancelChanges = nullptr;   // 1036
  QLabel* m_stcVoxPhone = nullptr;             // 1037
  QRadioButton* m_btnVoxPhoneEnable = nullptr;     // 1038
  QRadioButton* m_btnVoxPhoneDisable = nullptr;    // 1039
  QLabel* m_stcVoxIntercom = nullptr;              // 1040
  QRadioButton* m_btnVoxIntercomEnable = nullptr;  // 1041
  QRadioButton* m_btnVoxIntercomDisable = nullptr; // 1042
  QLabel* m_stcEdr = nullptr;                      // 1043
  QAbstractButton* m_btnHelpEdr = nullptr;         // 1044
  QRadioButton* m_btnEdrEnable = nullptr;          // 1045
  QRadioButton* m_btnEdrDisable = nullptr;         // 1046
  QLabel* m_stcNoteOnboardAudio = nullptr;         // 1047
  QLabel* m_stcPlc = nullptr;                      // 1048
  QAbstractButton* m_btnHelpPlc = nullptr;         // 1049
  QRadioButton* m_btnPlcEnable = nullptr;          // 1050
  QRadioButton* m_btnPlcDisable = nullptr;         // 1051
  QLabel* m_stcHighQualityA2dp = nullptr;          // 1052
  QAbstractButton* m_btnHelpHighQualityA2dp = nullptr;     // 1053
  QRadioButton* m_btnHighQualityA2dpEnable = nullptr;      // 1054
  QRadioButton* m_btnHighQualityA2dpDisable = nullptr;     // 1055
  QLabel* m_stcMicrophoneBoost = nullptr;                  // 1056
  QAbstractButton* m_btnHelpMicrophoneBoost = nullptr;     // 1057
  QRadioButton* m_btnMicrophoneBoostEnable = nullptr;      // 1058
  QRadioButton* m_btnMicrophoneBoostDisable = nullptr;     // 1059
  QLabel* m_stcSidetone = nullptr;                         // 1076
  QAbstractButton* m_btnHelpSidetone = nullptr;            // 1077
  QRadioButton* m_btnSidetoneEnable = nullptr;             // 1078
  QRadioButton* m_btnSidetoneDisable = nullptr;            // 1079
  QLabel* m_stcNoiseShield = nullptr;                      // 1082
  QAbstractButton* m_btnHelpNoiseShield = nullptr;         // 1093
  QRadioButton* m_btnNoiseShieldEnable = nullptr;          // 1094
  QRadioButton* m_btnNoiseShieldDisable = nullptr;         // 1095
  QLabel* m_stcAutoGainControl = nullptr;                  // 1096
  QAbstractButton* m_btnHelpAutoGainControl = nullptr;     // 1097
  QRadioButton* m_btnAutoGainControlEnable = nullptr;      // 1098
  QRadioButton* m_btnAutoGainControlDisable = nullptr;     // 1099
  QLabel* m_stcTransmitGain = nullptr;                     // 1060
  QAbstractButton* m_btnHelpTransmitGain = nullptr;        // 1061
  QRadioButton* m_btnTransmitGainLow = nullptr;            // 1062
  QRadioButton* m_btnTransmitGainMedium = nullptr;         // 1063
  QRadioButton* m_btnTransmitGainHigh = nullptr;           // 1064
  QLabel* m_stcAudioChannelTimeout = nullptr;              // 1065
  QAbstractButton* m_btnHelpAudioChannelTimeout = nullptr; // 1066
  QLineEdit* m_editTimeout = nullptr;                      // 1067, read-only seconds
  CSpinButtonCtrl* m_spinTimeout = nullptr;                // 1068, its up-down buttons
  QLabel* m_stcTimeoutRange = nullptr;                     // 1070
  QLabel* m_stcNoteRestart = nullptr;                      // 1069
  QPushButton* m_btnShowNote = nullptr;                    // 1075, "..."

 protected:
  void OnInitPage() override;

 private:
  // The controls of one fixed row.
  struct LegacyRowControls {
    QLabel* label = nullptr;
    QAbstractButton* help = nullptr;
    std::vector<QWidget*> values;   // the row's buttons, or edit and spin
    QWidget* unit = nullptr;        // the time-out's unit label
  };

  // True while the main window refuses the page's commands (or is absent).
  bool IsRefused() const;
  int Language() const;
  int Target() const;
  void CreateControls();
  // The radio buttons (or the seconds field) of row from the edited copy.
  void ShowRowValue(LegacyRow row);
  // Moves a control vertically into row fRow of a page of fRows rows.
  void PlaceInRow(QWidget* pControl, float fRows, int nMargin, float fRow);
  void PlaceRow(LegacyRow row, float fRows, int nMargin, float fRow);
  void SetRowShown(LegacyRow row, bool bShown, bool bEnabled);
  void SetRowEnabled(LegacyRow row, bool bEnabled);
  // The restart note of the UI language on its line, in the page's font:
  // whole where it fits, else shortened (ending in an ellipsis) to the room
  // left of the "..." button (m_bNoteShortened).
  void FitNoteRestart();
  // The "..." button beside the note where the note is shown and shortened.
  void ShowNoteButton(bool bEnabled);
  // A help button's box: the text with its slots filled, the size.
  void ShowRowHelp(SettingHelp help, const std::vector<std::string>& args, BoxSize size);

  std::array<LegacyRowControls, kLegacyRowCount> m_rows;
  // The restart note is too long for its line: it shows shortened, and the
  // "..." button beside it shows it whole.
  bool m_bNoteShortened = false;
};
