#pragma once
// The settings that the rows of the settings grid show, one descriptor per
// way of showing a setting: its name, where its value is read in a profile,
// its cell (an on/off check box or a choice among options), when a check box
// is on and which option a choice selects.
//
// SettingId is a row's identity. The catalogue's row sets
// (settings/SettingsCatalogue.h), the click rules of the grid and the list of
// backed-up settings all name a setting by it, so it is kept here and only
// here. Two rows that show the same setting the same way share one id; the
// same setting read from another place, with another polarity, under another
// name or with other options has an id of its own (the names say where the
// value sits: Word n is configuration word n, Field a member of the profile,
// Camera the camera words).
//
// Nothing here knows a toolkit or a grid.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/DeviceProfile.h"
#include "text/TextIds.h"

enum class SettingId : std::uint8_t {
  // Configuration word 2 read through its flag getters (on while the flag is 0).
  VoxPhoneWord2,
  SidetoneWord2,
  ConcurrentAudioWord2,
  NavigationAppWord2,
  BackdropVolumeWord2,  // the navigation-app bit under the backdrop volume name
  AudioBoostWord2,
  HdIntercomWord2,
  EightWayWord2,
  VoicePromptWord2,
  NoiseShieldWord2,
  StationGuideWord2,
  VoiceCommandWord2,
  SmartVolumeWord2,
  // Whole configuration words 0 and 3.
  BackdropSensitivityWord0,  // 10 - word 0
  MotionSensorWord3,         // word 3 - 1
  // Configuration word 4 (the 0x4210 and 0x43xx families).
  SpeakersWord4,
  HdSpeakerWord4,
  WhiteLedWord4,  // the HD speaker bit under the white LED name
  EqualizerWord4,
  EqualizerMusicWord4,
  // Members of the profile.
  AudioBoostField,
  VoxPhoneField,
  VoxIntercomField,
  ConcurrentAudioField,  // the backdrop audio member under the concurrent audio name
  SourcePriorityField,
  HdVoiceField,
  HdIntercomField,
  VoicePromptField,
  StationGuideField,
  SidetoneField,
  NoiseShieldField,
  HighQualityA2dpField,
  // The VOX sensitivity and smart volume words of the persistent-store models.
  VoxSensitivityLevel,  // word - 1 as "Level 1" to "Level 5"
  SmartVolumeLevel,
  // Configuration word 1.
  UnitLanguageWord1,
  UnitLanguagePackWord1,  // languages by the device's language pack
  HeadsetLanguageWord1,
  EqualizerWord1,
  HdSpeakerWord1Bit13,
  AdvancedFeaturesWord1,
  HdSpeakerWord1Bit9,
  AutoOffWord1,
  SimpleInterfaceWord1,
  HeadsetLanguageNibbleWord1,  // bits 4-7 as eight languages of their own order
  VolumeWord1,                 // word 1 - 8 as "1" to "5"
  // Configuration word 2 read as a language.
  HeadsetLanguageWord2,
  // Members of the profile.
  AutoRecordingField,
  RoutePromptField,
  // Whole configuration word 0 as a channel.
  ChannelWord0,  // word 0 - 1 as "Channel 1" to "Channel 9"
  // The camera words.
  PhotoModeCamera,
  VideoModeTwoCamera,  // two modes (firmware below 2.0)
  VideoModeCamera,
  VideoResolutionCamera,
  TimelapseIntervalCamera,
  TaggingIntervalCamera,
  LoopIntervalCamera,
  VideoMicGainCamera,
  DateCaptionCamera,
  SoundRecordingCamera,
  RecordMusicCamera,
  RecordFmRadioCamera,
  RecordIntercomCamera,
  RecordPhoneCamera,
  CameraSleepCamera,
  // Bits of configuration words 0, 1, 3 and 4 (the 0x31xx to 0x33xx
  // intercoms and headsets).
  AudioBoostWord0,  // on while bit 10 is 1
  VoxPhoneWord0,
  VoxIntercomWord0,
  HdIntercomWord0,
  VoicePromptWord0,  // on while bit 3 is 1
  HighQualityA2dpWord0,
  SidetoneWord0,
  NoiseShieldWord0,  // on while bit 9 is 1
  StationGuideWord0,
  GuestModeWord0,
  IntercomConcurrentAudioWord1,
  BackdropVolumeWord1,
  VoiceCommandWord1,
  VoxSensitivityWord1,
  SmartVolumeWord1,
  BackdropSensitivityWord1,
  UnitLanguageHighWord1,  // bits 4-7
  HdVoiceWord3,
  HdSpeakerWord3,  // the HD voice bit under the HD speaker name
  UnitLanguageWord3,
  HeadsetLanguageWord3,
  HeadsetLanguageAltWord3,  // Czech and Brazilian Portuguese in place of Japanese and Finnish
  EqualizerWord3,           // bits 11-13
  EqualizerMusicWord3,
  EqualizerWideWord3,  // bits 11-14
  EqualizerMusicWideWord3,
  SpeakersWord3,
  ChannelSettingWord3,
  VoiceAssistantWord4,
  // The 0x68xx models, 0x5553, 0x6500 and 0x6510.
  HeadsetLanguageWholeWord2,     // the whole of word 2 as the language
  UnitLanguagePackWholeWord2,    // the same by the device's language pack
  EqualizerNibbleWord1,          // bits 4-7 as stored
  VoicePromptBit1Word0,          // on while bit 1 is 0
  VoxSensitivityNibbleWord1,     // bits 8-11 as stored
  BackdropVolumeWord0,           // bit 4
  BackdropSensitivityNibbleWord1,  // bits 12-15 as stored
  EqualizerBits4Word1,           // bits 4-6
  HdVoiceWord0,                  // bit 13
  VoxSensitivityBits7Word1,      // bits 7-9 under the VOX sensitivity name
  BackdropVolumeBit10Word1,
  BackdropSensitivityBits11Word1,  // bits 11-13
  // The headsets with speaker accessories and language packs (word 4 bits
  // 0-3 the speakers, bits 4-7 the microphone).
  PartnerMicWord4,         // on while the microphone is 8
  PartnerSpeakersWord4,    // speakers - 8
  HdSpeakerTypeWord4,      // on while the speakers are not 8
  UnitLanguagePackWord3,   // languages by the device's language pack
  BackdropVolumeSetWord1,  // on while bit 6 is 1
  MicSensitivityWord1,     // bits 7-9 under the microphone name
  // Members and words of the persistent-store headsets.
  VoxSensitivityLowHigh,  // word - 1 as "Low", "Medium", "High"
  BackdropAudioField,     // the backdrop audio member under its own name
  ConcurrentAudioNoMarkField,
  AutoOnOffField,
  EssConfigurationWord2,
  EssSensitivityWord2,
  kCount,
};

constexpr int kSettingCount = static_cast<int>(SettingId::kCount);

enum class CellKind : std::uint8_t { Check, Choice };

// Where a value is read in a profile: a getter, a member, or bits of a
// configuration word (low 16 bits).
struct ValueSource {
  enum class Kind : std::uint8_t { None, Getter, Field, Bits };
  Kind kind = Kind::None;
  int (CDeviceProfile::*pGetter)() const = nullptr;
  int CDeviceProfile::*pField = nullptr;
  int nWord = 0;
  int nLowBit = 0;
  int nBits = 0;

  int Read(const CDeviceProfile& profile) const;
};

constexpr ValueSource Getter(int (CDeviceProfile::*p)() const) { return {ValueSource::Kind::Getter, p, nullptr}; }
constexpr ValueSource Field(int CDeviceProfile::*p) { return {ValueSource::Kind::Field, nullptr, p}; }
// nBits bits of configuration word nWord from bit nLowBit on.
constexpr ValueSource Bits(int nWord, int nLowBit, int nBits = 1) {
  return {ValueSource::Kind::Bits, nullptr, nullptr, nWord, nLowBit, nBits};
}

// A test of a value: equal to nValue (bEqual) or not. A test without a
// source never holds.
struct ValueTest {
  ValueSource source;
  bool bEqual = true;
  int nValue = 0;

  bool Holds(const CDeviceProfile& profile) const;
};

constexpr ValueTest Is(ValueSource s, int n) { return {s, true, n}; }
constexpr ValueTest IsNot(ValueSource s, int n) { return {s, false, n}; }

// The option lists of the choice rows.
enum class OptionList : std::uint8_t {
  None,
  Levels10,         // "Level 1" ... "Level 10"
  Levels5,          // "Level 1" ... "Level 5"
  DisableLowHigh,   // "Disable", "Low", "High"
  SmartVolume,      // "Disable", "Low", "Medium", "High"
  IntercomMusic,    // "Intercom", "Music"
  SpeakersTwo,      // "Basic Speakers", "K-V Audio Vela Spkrs"
  EqBasic,          // "Off", "Balance", "Bass Boost", "Mid Boost", "Treble Boost"
  EqMusic,          // "Music Balance", "Music Enhanced", "Voice", "Bass Boost", "Treble Boost"
  Languages11,      // voice-prompt languages 0-10, "English" ... "Finnish"
  LanguagesByPack,  // by the device's language pack: 0-5 and 7-11; 0 and 13-21; 6 and 13-21
  LanguagesAlt,     // voice-prompt languages 0-8, 11 and 12
  LanguagesEight,   // voice-prompt languages 0, 3, 1, 4, 2, 5, 16 and 22
  LowMediumHigh,    // "Low", "Medium", "High"
  SpeakersThree,    // "Basic Speakers", "K-V Audio Vela Spkrs", "Tolka HD Speakers"
  Channels9,        // "CH 1 (Common)" ... "CH 9"
  ChannelNumbers,   // the channel name with the numbers 1 to 9
  VolumeNumbers,    // "1" ... "5"
  PhotoModes,       // "Single Shot", "Burst Shot"
  VideoModesTwo,    // "Video Mode", "Timelapse Mode"
  VideoModes,       // "Video Mode", "Timelapse Mode", "Loop Recording Mode"
  VideoResolutions,  // "1080p/30fps", "720p/60fps", "720p/30fps"
  TimelapseIntervals,  // "1 sec", "10 secs"
  Minutes,             // "1 min", "3 mins", "5 mins"
  PartnerSpeakers,     // "Tolka HD Speakers", "Premium Partner Speakers"
  EssConfigurations,   // "ESS LIGHT", "Headlight + ESS", "Flashing light + ESS", "Disabled function."
};

struct SettingDescriptor {
  SettingId id;
  const char* name;  // the id's name, for messages and tests
  TextId label;
  CellKind kind;
  ValueSource source;
  // Check rows: the cell text is "1" (the row is on) while this holds. The
  // cell draws "1" with "Disable" chosen and "0" with "Enable" chosen.
  ValueTest on;
  // Choice rows: the selected option is nSelectSign x value + nSelectOffset.
  int nSelectSign = 1;
  int nSelectOffset = 0;
  OptionList options = OptionList::None;
};

const SettingDescriptor& DescribeSetting(SettingId id);
const char* SettingName(SettingId id);

// A check row's cell value for profile: 1 (text "1") or 0.
int CheckValue(const SettingDescriptor& setting, const CDeviceProfile& profile);
// A choice row's option index for profile as its rule gives it; it may lie
// outside the options, and then no option is selected.
long long ChoiceIndex(const SettingDescriptor& setting, const CDeviceProfile& profile);

// The texts of an option list in nLanguage; nLanguagePack chooses among the
// language lists that depend on the device's language set.
std::vector<std::string> OptionTexts(OptionList list, int nLanguage, int nLanguagePack);
