#pragma once
// Texts of the device settings page in the 13 UI languages: the DEFAULT
// caption, the gain buttons' words, the unit of the time-out field, the two notes of the page and the
// help text of every setting, shown in a message box by the help buttons of
// the fixed rows and of the settings grid.
//
// Most help texts begin with the setting's name in brackets and a line
// break. A help text that holds "%s" is a pattern the caller fills with
// FormatText (the model's name, a setting's name: see each entry); the
// enhanced-data-rate help fills its address itself. Four help texts take the
// setting's own name from the label tables in some languages only: in
// Japanese, Korean, Russian, Chinese, Finnish, Czech and Polish their title
// (and, for VOX Intercom, one more place) is a "%s" that HelpLabelArguments
// gives; the other languages write the name into the text.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/Language.h"

class CDeviceProfile;

// The address the enhanced-data-rate help names and its "SEND Email" button
// writes to.
inline constexpr const char* kSupportEmailAddress = "support@brenvik.com";

// --- captions and notes ---
std::string DefaultLabel(int nLanguage);           // "DEFAULT"
std::string TimeoutRangeLabel(int nLanguage);      // "seconds (3 ~ 60)"
// The radio model's gain button nIndex (0 Low, 1 Medium, 2 High): the
// language's option word, or a shorter form where that does not fit.
std::string GainButtonCaption(int nIndex, int nLanguage);
std::string NoteOnboardAudioText(int nLanguage);   // the note below EDR (two lines)
std::string NoteRestartText(int nLanguage);        // "NOTE: Changes will be applied after device restarts."

// --- help texts ---
// The comment of each gives what its "%s" slots hold, in order.
enum class SettingHelp : int {
  Plc,
  HighQualityA2dp,
  MicrophoneBoost,
  Sidetone,
  NoiseShield,                // label slot: the noise shield's name
  WhiteLed,
  AutoGainControl,
  RadioTransmitGain,          // the model's display name, twice
  Edr,                        // (filled with kSupportEmailAddress)
  AudioChannelTimeout,        // the model's display name, twice
  MotionSensorSensitivity,    // the model's display name
  NavigationAppSupport,       // the audio mixing setting's name, twice
  AudioMixingFormat,          // the feature's name, then the FM radio's name
  AudioMixingShort,
  BackdropSensitivityFormat,  // the audio mixing setting's name
  BackdropSensitivity,
  VoiceAssistant,
  MicrophoneSensitivity,
  AdvancedFeatures,
  HeadsetLanguageCommand,
  UnitLanguage,
  HeadsetLanguage,
  ChannelSetting,
  AutoStartRecording,
  AudioBoost,                 // label slot: the setting's name
  HdSpeakerAccessory,
  MicrophoneType,
  Speakers,
  EqualizerBands,
  EqualizerPresets,
  EqualizerPresetsShort,
  VoxSensitivity,
  VoxPhoneSensitivity,
  VoxSensitivityShort,
  VoxSensitivityLevels,
  VoxPhone,
  HdIntercom,                 // label slot: the setting's name
  EightWayIntercom,           // the setting's name, twice
  VoicePrompt,
  VoxIntercom,                // label slots: the setting's name, twice
  PhotoMode,
  VideoMode,
  VideoResolution,
  TimelapseInterval,
  VideoTaggingInterval,
  LoopRecordingInterval,
  VideoMicrophoneGain,
  DateCaption,
  SpeakerSoundRecording,      // the setting's name, twice
  AutoCameraSleep,            // the setting's name, twice
  AdaptiveVolume,
  FmStationGuide,
  HdVoice,
  AudioSourcePriority,
  AudioMixing,
  BackgroundAudio,
  BackgroundAudioMusicGps,
  IntercomAudioMixing,
  RoutePromptPriority,
  AutoOnOff,
  AutoOff,
  SimpleUserInterface,
  GuestMode,
  BackgroundAudioVolume,
  VoiceCommand,
  EssConfiguration,
  EssSensitivity,
  Count,
};
constexpr int kSettingHelpCount = static_cast<int>(SettingHelp::Count);

// The help text of a setting in nLanguage (1..12 that language, every other
// value English). device: the recognised device; the video-mode help
// describes loop recording from its firmware 2.0 on.
std::string SettingHelpText(SettingHelp help, int nLanguage, const CDeviceProfile& device);

// The names of the help texts as the settings page's functions call them
// ("GetStrHelpVoxPhone"), and the other names under which some callers know
// the same texts.
struct SettingHelpName {
  std::string_view name;
  SettingHelp help;
};
extern const SettingHelpName kSettingHelpNames[kSettingHelpCount];
inline constexpr SettingHelpName kSettingHelpAliases[] = {
    {"GetStrHelpNoiseControl", SettingHelp::NoiseShield},
    {"GetStrHelpIntercomNoiseShield", SettingHelp::NoiseShield},
    {"GetStrHelpOverlaySensitivity", SettingHelp::BackdropSensitivity},
    {"GetStrHelpOverlaySensitivityFormat", SettingHelp::BackdropSensitivityFormat},
    {"GetStrHelpNavigationSystem", SettingHelp::RoutePromptPriority},
};
// The help text of a name or an alias; none for any other name.
std::optional<SettingHelp> FindSettingHelp(std::string_view name);
// The name of a help text ("GetStrHelpPlc").
std::string_view SettingHelpNameOf(SettingHelp help);

// --- the setting's name inside its own help ---

// The languages whose four label-slot texts take the setting's name from
// the label tables: Japanese, Korean, Russian, Chinese, Finnish, Czech and
// Polish.
constexpr bool IsLabelSlotLanguage(int nLanguage) {
  switch (UiLanguageIndex(nLanguage)) {
    case LANG_JAPANESE:
    case LANG_KOREAN:
    case LANG_RUSSIAN:
    case LANG_CHINESE:
    case LANG_FINNISH:
    case LANG_CZECH:
    case LANG_POLISH:
      return true;
    default:
      return false;
  }
}
// How many "%s" of the setting's own name a help text holds in the
// label-slot languages (0 for every text but the four).
constexpr int LabelSlotCount(SettingHelp help) {
  switch (help) {
    case SettingHelp::AudioBoost:
    case SettingHelp::HdIntercom:
    case SettingHelp::NoiseShield:
      return 1;
    case SettingHelp::VoxIntercom:
      return 2;
    default:
      return 0;
  }
}
// The names that fill the label slots of help in nLanguage (none outside the
// label-slot languages and for every other text).
std::vector<std::string> HelpLabelArguments(SettingHelp help, int nLanguage);

// --- the check of the table ---

// The "%s", "%d" and "%%" slots of a text equal another's, in order.
constexpr const char* NextTextSlot(const char* p) {
  for (; *p != '\0'; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd' || p[1] == '%')) return p;
  }
  return nullptr;
}
constexpr bool SameTextSlots(const char* a, const char* b) {
  for (;;) {
    a = NextTextSlot(a);
    b = NextTextSlot(b);
    if (a == nullptr || b == nullptr) return a == b;
    if (a[1] != b[1]) return false;
    a += 2;
    b += 2;
  }
}
constexpr int CountTextSlots(const char* p) {
  int n = 0;
  for (p = NextTextSlot(p); p != nullptr; p = NextTextSlot(p + 2)) ++n;
  return n;
}
constexpr int CountLineBreaks(const char* p) {
  int n = 0;
  for (; *p != '\0'; ++p) n += *p == '\n' ? 1 : 0;
  return n;
}
// True when every language of row keeps the English slots and line breaks,
// except that with nLabelSlots > 0 the label-slot languages hold exactly
// nLabelSlots "%s" where English holds none.
constexpr bool HelpRowShapeMatches(const TextRow& row, int nLabelSlots) {
  const char* english = row[LANG_ENGLISH];
  if (english == nullptr) return false;
  for (int l = 1; l < kUiLanguageCount; ++l) {
    const char* text = row[static_cast<std::size_t>(l)];
    if (text == nullptr || CountLineBreaks(text) != CountLineBreaks(english)) return false;
    if (nLabelSlots > 0 && IsLabelSlotLanguage(l)) {
      if (CountTextSlots(english) != 0 || CountTextSlots(text) != nLabelSlots) return false;
      for (const char* p = NextTextSlot(text); p != nullptr; p = NextTextSlot(p + 2)) {
        if (p[1] != 's') return false;
      }
    } else if (!SameTextSlots(text, english)) {
      return false;
    }
  }
  return true;
}

// Every text row of the page, for checks over all languages.
std::span<const TextRow* const> DeviceSettingTextRows();
