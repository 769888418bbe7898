#pragma once
// CDeviceProfile: the record of one device - the application version that
// filled it, model code, identity texts, firmware version records, hardware
// version, archive date, feature settings, configuration words, FM radio
// block and speed-dial numbers. A plain value record: no I/O of its own.
//
// Every member starts at 0 or empty. Texts are UTF-8. Boolean members hold 0
// or 1 and are tested for non-zero. Configuration words are ints of which the
// device uses the low 16 bits.

#include <array>
#include <cstdint>
#include <string>

#include "device/ProfileHelpers.h"
#include "device/SubPages.h"
#include "device/Version.h"

// Model code of the camera whose firmware versions have four numbers a.b.c.d
// (a and b held in the secondary type and number, c and d in major and minor).
constexpr int kModelFourPartCamera = 0x3020;

// First word of an FM record as the defaults write it.
constexpr int kFmMagicCode = 0x56E9;

// Bits of CDeviceProfile::m_nUnreadSettings.
constexpr int kUnreadConfiguration = 0x01;  // configuration words or feature word
constexpr int kUnreadFmRadio = 0x02;        // FM radio block
constexpr int kUnreadSpeedDial1 = 0x04;     // speed-dial number k: kUnreadSpeedDial1 << (k - 1)
constexpr int kUnreadSpeedDialAll = 0x1C;

// Secondary version kinds.
constexpr int kSecondaryNone = 0;
constexpr int kSecondaryReleaseCandidate = 1;
constexpr int kSecondaryUpdate = 2;

class CDeviceProfile {
 public:
  // Application version that filled the profile.
  int m_nManagerMajor = 0;
  int m_nManagerMinor = 0;
  // Model code (the device's 16-bit USB product id); 0 = no device.
  int m_nModel = 0;

  // Identity texts.
  std::string m_strBdAddress;        // for display, last three bytes in brackets
  std::string m_strHardwareVersion;  // hardware version for the device header
  std::string m_strDeviceName;
  std::string m_strBdAddressHex;     // twelve upper-case hex digits (HID models)

  // Main firmware version record. When the device did not report it
  // (m_bVersionUnread) it holds the fallback identification takes, which
  // the rules of settings and updates go by; no view shows it and no offer
  // compares it.
  int m_bVersionUnread = 0;
  int m_nVersionMajor = 0;
  int m_nVersionMinor = 0;
  int m_nSecondaryVersionType = kSecondaryNone;  // 0 none, 1 release candidate, 2 update
  int m_nSecondaryVersion = 0;
  int m_nVersionExtra = 0;   // byte after the version numbers; kept, not interpreted
  int m_nLanguagePack = 0;   // language-set code; 0 = the short voice-language list
  int m_nVersionExtra2 = 0;  // seventh byte of the HID version answer
  int m_nVersionExtra3 = 0;  // eighth byte of the HID version answer

  // Version record "Device Version 01" (same layout as the main record).
  // Each record is marked as the main one is when it holds no version the
  // device reported (a fallback, or cleared where the device has none).
  int m_bVersion01Unread = 0;
  int m_nVersion01Major = 0;
  int m_nVersion01Minor = 0;
  int m_nVersion01SecondaryType = 0;
  int m_nVersion01Secondary = 0;
  int m_nVersion01Extra = 0;
  // Version record "Device Version 02".
  int m_bVersion02Unread = 0;
  int m_nVersion02Major = 0;
  int m_nVersion02Minor = 0;
  int m_nVersion02SecondaryType = 0;
  int m_nVersion02Secondary = 0;
  int m_nVersion02Extra = 0;

  int m_nHardwareMajor = 0;
  int m_nHardwareMinor = 0;

  // Date of the settings archive (calendar time in seconds); 0 = none yet.
  std::int64_t m_timeArchived = 0;

  // Feature settings (0/1).
  int m_nHandsfreeVox = 0;
  int m_nIntercomVox = 0;
  int m_nEdrOff = 0;  // 1 = enhanced data rate switched off
  int m_nVoicePrompt = 0;
  int m_nPlc = 0;
  int m_nBitpoolRate = 0;
  int m_nMicrophoneBoost = 0;
  int m_nSidetone = 0;
  int m_nIntercomNoiseShield = 0;
  int m_nAutoGainControl = 0;
  int m_nRadioTransmitGain = 0;    // 12 Low, 15 Medium, 17 High
  int m_nAudioChannelTimeout = 0;  // seconds

  // Configuration words.
  std::array<int, 10> m_nBasicSetting{};
  std::array<int, 4> m_nCameraSetting{};
  std::array<int, 2> m_nVoxSensitivity{};      // word 0 = the level
  std::array<int, 2> m_nSmartVolumeControl{};  // word 0 = the choice

  // Further feature settings (0/1 unless said).
  int m_nAudioBoost = 0;
  int m_nAutoStartRecording = 0;
  int m_nHdIntercom = 0;
  int m_nFmStationGuide = 0;
  int m_nHdVoice = 0;
  int m_nAudioSourcePriority = 0;  // 0 intercom, 1 music
  int m_nBackdropAudio = 0;
  int m_nRoutePromptPriority = 0;
  int m_nAutoOnOff = 0;

  // Reserved: recognition writes them, copies keep them, no rule reads them.
  int m_nSpare1 = 0;
  int m_nSpare2 = 0;
  int m_nSpare3 = 0;
  int m_nSpare4 = 0;
  int m_nSpare5 = 0;
  int m_nSpare6 = 0;
  int m_nSpare7 = 0;

  // FM radio block; frequencies in units of 10 kHz.
  int m_nFmRegion = 0;  // 0 Worldwide, 1 Americas, 2 Asia, 3 Australia, 4 Europe, 5 Japan
  int m_nFmMagicCode = 0;
  int m_nFmCurrentFrequency = 0;
  int m_nFmCurrentPreset = 0;
  std::array<int, 10> m_nFmPreset{};  // 0 = empty
  int m_nFmRds = 0;

  // The three speed-dial numbers (at most 20 characters each on the device).
  std::array<std::string, 3> m_strSpeedDial;

  // Groups of settings that the identification could not read from the
  // device (kUnread* bits). Such a group holds the model's fallback values,
  // not what the device holds, so that a settings write can warn before it
  // puts them on the device. 0 = everything was read. Not part of the
  // settings archive.
  int m_nUnreadSettings = 0;

  bool operator==(const CDeviceProfile&) const = default;

  // --- copy and word comparison ---

  // Member-wise copy from src, except that the hardware version (text and
  // numbers), the hexadecimal address and the extra byte of each version
  // record are never copied, and the four numbers of the main, 01 and 02
  // version records (with whether the main one was read) only when
  // bWithVersions is set.
  void CopyFrom(const CDeviceProfile& src, bool bWithVersions);

  // This profile's word minus other's at the first index where the words
  // differ; 0 when all are equal.
  int CompareBasicSettings(const CDeviceProfile& other) const;
  int CompareVoxSensitivityWords(const CDeviceProfile& other) const;
  int CompareSmartVolumeWords(const CDeviceProfile& other) const;
  int CompareCameraSettings(const CDeviceProfile& other) const;

  // --- firmware version ---

  // CompareVersionPair of this profile's major.minor against nMajor.nMinor:
  // negative = the device's firmware is older.
  int CompareVersion(int nMajor, int nMinor) const;
  // CompareVersion4 of this profile's four numbers against the given four,
  // with the (type, number) pair first for the four-number camera.
  int CompareFullVersion(int nMajor, int nMinor, int nType, int nNumber) const;
  // ParseVersion of text into m_nVersionMajor and m_nVersionMinor (both 0 on
  // failure). The secondary version is not touched.
  bool SetVersionFromText(std::string_view text);

  // --- defaults ---

  // Factory defaults of model at firmware nMajor.nMinor: clears the ten
  // configuration words, the VOX words and the camera words, sets what the
  // model's rule names (features, words, FM block) and empties the speed-dial
  // numbers. Everything else keeps its value. Model 0 only clears.
  void ApplyModelDefaults(int nModel, int nMajor, int nMinor);

  // FM defaults: region 1 for model 0x4210 from firmware 1.1, else region 0;
  // the ten presets and RDS cleared. Magic code, current frequency and
  // current preset keep their values.
  void ApplyFmDefaults(int nModel, int nMajor, int nMinor);
  // Empties the three speed-dial numbers.
  void ApplySpeedDialDefaults(int nModel, int nMajor, int nMinor);

  // --- change detection ---

  // True when edited differs from this profile (the device's) in anything
  // this profile's model stores: by model the feature words, configuration,
  // VOX, smart volume or camera words, transmit gain and time-out, and with
  // bWithFm the FM block. Model and version are taken from this profile; a
  // model without a rule never reports a change.
  bool IsModified(const CDeviceProfile& edited, bool bWithFm) const;

  // --- feature words ---

  // The boolean features packed as the device's 16-bit feature word: bits
  // 0-6 and 8-10 fixed, bits 11-15 owned by members that depend on the model
  // (and, for a few models, on firmware 1.1). Bit 7 is always 0.
  std::uint16_t PackFeatureWord() const;
  // The second feature word of model 0x5576 (bit 0: automatic start of
  // recording); 0 for every other model.
  std::uint16_t PackExtraFeatureWord() const;
  // The same words of this profile's features packed by the rules of
  // device's model and firmware version.
  std::uint16_t PackFeatureWordAs(const CDeviceProfile& device) const;
  std::uint16_t PackExtraFeatureWordAs(const CDeviceProfile& device) const;

  // --- configuration-word accessors ---
  // The only code that knows where a setting sits in the configuration words
  // and how its value is coded. Word n is m_nBasicSetting[n], camera word n is
  // m_nCameraSetting[n]. A setter changes only the bits of its own field
  // (the upper 16 bits of the int included); a single-bit setter sets its bit
  // for any non-zero argument; a multi-bit setter given a value it does not
  // accept changes nothing. Getters map every bit pattern to a value.

  // Word 0.
  int GetIntercomBackdropSensitivityWord() const;  // whole word 0
  void SetIntercomBackdropSensitivityWord(int nValue);
  int GetVoxPhone2() const;                        // bit 0
  void SetVoxPhone2(int bOn);
  int GetVoicePrompt2() const;                     // bit 1
  void SetVoicePrompt2(int bOn);
  int GetBackdropAudioVolumeManagement() const;    // bit 4
  void SetBackdropAudioVolumeManagement(int bOn);

  // Word 1.
  int GetVolume() const;                           // whole word 1
  void SetVolume(int nValue);
  int GetUnitLanguage3() const;                    // bits 0-3, voice-language coding B
  void SetUnitLanguage3(int nChoice);              // 0..12
  int GetVoxSensitivity() const;                   // bits 0-2: 0..5, patterns 6 and 7 read 3
  void SetVoxSensitivity(int nLevel);              // 0..5
  int GetSmartVolumeControl() const;               // bits 3-5: 3 when bit 5 is set, else bits 3-4
  void SetSmartVolumeControl(int nValue);          // 0..3 into bits 3-4, bit 5 cleared
  int GetAudioEqualizer4() const;                  // bits 4-6: 0..5, patterns 6 and 7 read 3
  void SetAudioEqualizer4(int nValue);             // 0..5
  int GetUnitLanguage() const;                     // bits 4-7: 0..10, patterns 11-15 read 0
  void SetUnitLanguage(int nChoice);               // 0..10
  int GetAudioEqualizerNibble() const;             // bits 4-7 as stored
  void SetAudioEqualizerNibble(int nValue);        // low 4 bits of the value
  int GetAudioEqualizer3() const;                  // bits 5-8: 0..4, patterns 5-15 read 0
  void SetAudioEqualizer3(int nValue);             // 0..4
  int GetIntercomBackdropSensitivity() const;      // bits 7-9: 0..5, patterns 6 and 7 read 3
  void SetIntercomBackdropSensitivity(int nLevel); // 0..5
  int GetVoxSensitivityNibble() const;             // bits 8-11 as stored
  void SetVoxSensitivityNibble(int nValue);        // low 4 bits of the value
  int GetHdSpeakerAccessory() const;               // bit 9
  void SetHdSpeakerAccessory(int bOn);
  void SetBasicWord1Bit10(int bOn);                // bit 10
  void SetBasicWord1Bit11(int bOn);                // bit 11
  int GetIntercomBackdropSensitivity2() const;     // bits 11-13: 0..5, patterns 6 and 7 read 3
  void SetIntercomBackdropSensitivity2(int nLevel);// 0..5
  int GetIntercomBackdropSensitivityNibble() const;// bits 12-15 as stored
  void SetIntercomBackdropSensitivityNibble(int nValue);

  // Word 2.
  int GetUnitLanguageWord() const;                 // low 16 bits
  void SetUnitLanguageWord(int nValue);            // low 16 bits; the upper half is kept
  int GetUnitLanguage4() const;                    // bits 0-3, voice-language coding B
  void SetUnitLanguage4(int nChoice);              // 0..12
  int GetVoiceCommand() const;                     // bit 0
  void SetVoiceCommand(int bOn);
  int GetEssConfiguration() const;                 // bits 0-1: 0..3
  void SetEssConfiguration(int nValue);            // 1..3; any other value writes 0
  int GetSmartVolumeControl2() const;              // bits 1-2 while bits 3-4 are clear, else 0
  void SetSmartVolumeControl2(int nValue);         // 0..3 into bits 1-2, bits 3-4 cleared
  int GetEssSensitivity() const;                   // bits 2-3: pattern 1 reads 1, 3 reads 3, else 2
  void SetEssSensitivity(int nValue);              // 1 and 3 as themselves, any other value 2
  int GetFmStationGuide() const;                   // bit 5
  void SetFmStationGuide(int bOn);
  int GetEightWayIntercom() const;                 // bit 6
  void SetEightWayIntercom(int bOn);
  int GetAudioBoost() const;                       // bit 7
  void SetAudioBoost(int bOn);
  int GetIntercomNoiseShield() const;              // bit 8
  void SetIntercomNoiseShield(int bOn);
  int GetNavigationAppSupport() const;             // bit 9
  void SetNavigationAppSupport(int bOn);
  int GetVoicePrompt() const;                      // bit 10
  void SetVoicePrompt(int bOn);
  int GetConcurrentAudio() const;                  // bit 11
  void SetConcurrentAudio(int bOn);
  int GetSidetone() const;                         // bit 12
  void SetSidetone(int bOn);
  int GetHdIntercom() const;                       // bit 13
  void SetHdIntercom(int bOn);
  int GetVoxPhone() const;                         // bit 15
  void SetVoxPhone(int bOn);

  // Word 3.
  int GetMotionSensorSensitivity() const;          // whole word 3
  void SetMotionSensorSensitivity(int nValue);
  int GetUnitLanguage2() const;                    // bits 0-3, voice-language coding A
  void SetUnitLanguage2(int nChoice);              // 0..12
  int GetChannelSetting() const;                   // bits 6-9: 0..9, patterns 10-15 read 0
  void SetChannelSetting(int nChannel);            // 1..9
  int GetAudioEqualizer() const;                   // bits 11-14: 0..4, patterns 5-15 read 0
  void SetAudioEqualizer(int nValue);              // 0..4 (bit 14 cleared)
  int GetAudioEqualizer2() const;                  // bits 11-13: 0..4, patterns 5-7 read 0
  void SetAudioEqualizer2(int nValue);             // 0..4, bit 14 untouched
  int GetSpeakers() const;                         // bits 14-15: 0..3
  void SetSpeakers(int nValue);                    // 0..3

  // Word 4.
  int GetSpeakers3() const;                        // bits 0-3 as stored
  void SetSpeakers3(int nValue);                   // -8..4, stored as the value plus 8
  int GetPremiumPartnerMic() const;                // bits 4-7 as stored
  void SetPremiumPartnerMic(int nValue);           // -8..4, stored as the value plus 8
  int GetSpeakers2() const;                        // bits 10-11: 0..3
  void SetSpeakers2(int nValue);                   // 0..3
  int GetAudioEqualizer5() const;                  // bits 12-14: 0..4, patterns 5-7 read 0
  void SetAudioEqualizer5(int nValue);             // 0..4
  int GetHdSpeakerAccessory2() const;              // bit 15
  void SetHdSpeakerAccessory2(int bOn);

  // Camera words. The two-bit choices read 1 for the lower bit alone, 2 for
  // the upper bit alone and 0 for both or none; their setters accept 0..2.
  int GetPhotoMode() const;                        // camera word 0 bit 0
  void SetPhotoMode(int bOn);
  int GetVideoMode() const;   // below firmware 2.0: camera word 0 bit 1; from 2.0: camera word 2 bits 6-7
  void SetVideoMode(int nValue);
  int GetVideoResolution() const;                  // camera word 0 bits 2-3
  void SetVideoResolution(int nValue);
  int GetTimelapseInterval() const;                // camera word 0 bit 4
  void SetTimelapseInterval(int bOn);
  int GetDateCaption() const;                      // camera word 0 bit 5
  void SetDateCaption(int bOn);
  int GetSpeakerSoundRecording() const;            // camera word 0 bit 6
  void SetSpeakerSoundRecording(int bOn);
  int GetAutoCameraSleep() const;                  // camera word 0 bit 7
  void SetAutoCameraSleep(int bOn);
  int GetRecordMusic() const;                      // camera word 0 bit 8
  void SetRecordMusic(int bOn);
  int GetRecordFmRadio() const;                    // camera word 0 bit 9
  void SetRecordFmRadio(int bOn);
  int GetRecordIntercom() const;                   // camera word 0 bit 10
  void SetRecordIntercom(int bOn);
  int GetRecordPhone() const;                      // camera word 0 bit 11
  void SetRecordPhone(int bOn);
  bool HasNoRecordingSource() const;               // camera word 0 bits 8-11 all clear
  int GetVideoTaggingInterval() const;             // camera word 2 bits 0-1
  void SetVideoTaggingInterval(int nValue);
  int GetLoopRecordingInterval() const;            // camera word 2 bits 2-3
  void SetLoopRecordingInterval(int nValue);
  int GetVideoMicrophoneGain() const;              // camera word 2 bits 4-5
  void SetVideoMicrophoneGain(int nValue);

  // Words of the persistent-store models, whole.
  int GetVoxSensitivityWord() const;               // m_nVoxSensitivity[0]
  void SetVoxSensitivityWord(int nValue);
  int GetSmartVolumeControlWord() const;           // m_nSmartVolumeControl[0]
  void SetSmartVolumeControlWord(int nValue);
};

void MakeBasicDefaults(CDeviceProfile* pDefaults, const CDeviceProfile* pDevice);

// Defaults copies of the settings pages: a copy of the device's profile with
// versions, then the page's defaults for the device's model and version.
void MakeFmDefaults(CDeviceProfile* pDefaults, const CDeviceProfile* pDevice);
void MakeSpeedDialDefaults(CDeviceProfile* pDefaults, const CDeviceProfile* pDevice);
