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

#include "device/Version.h"

// Model code of the camera whose firmware versions have four numbers a.b.c.d
// (a and b held in the secondary type and number, c and d in major and minor).
constexpr int kModelFourPartCamera = 0x3020;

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

  // Main firmware version record.
  int m_nVersionMajor = 0;
  int m_nVersionMinor = 0;
  int m_nSecondaryVersionType = kSecondaryNone;  // 0 none, 1 release candidate, 2 update
  int m_nSecondaryVersion = 0;
  int m_nVersionExtra = 0;   // byte after the version numbers; kept, not interpreted
  int m_nLanguagePack = 0;   // language-set code; 0 = the short voice-language list
  int m_nVersionExtra2 = 0;  // seventh byte of the HID version answer
  int m_nVersionExtra3 = 0;  // eighth byte of the HID version answer

  // Version record "Device Version 01" (same layout as the main record).
  int m_nVersion01Major = 0;
  int m_nVersion01Minor = 0;
  int m_nVersion01SecondaryType = 0;
  int m_nVersion01Secondary = 0;
  int m_nVersion01Extra = 0;
  // Version record "Device Version 02".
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

  bool operator==(const CDeviceProfile&) const = default;

  // --- copy and word comparison ---

  // Member-wise copy from src, except that the hardware version (text and
  // numbers), the hexadecimal address and the extra byte of each version
  // record are never copied, and the four numbers of the main, 01 and 02
  // version records only when bWithVersions is set.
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

  // FM defaults: region 1 for model 0x4210 from firmware 1.1, else region 0;
  // the ten presets and RDS cleared. Magic code, current frequency and
  // current preset keep their values.
  void ApplyFmDefaults(int nModel, int nMajor, int nMinor);
  // Empties the three speed-dial numbers.
  void ApplySpeedDialDefaults(int nModel, int nMajor, int nMinor);
};

// Defaults copies of the settings pages: a copy of the device's profile with
// versions, then the page's defaults for the device's model and version.
void MakeFmDefaults(CDeviceProfile* pDefaults, const CDeviceProfile* pDevice);
void MakeSpeedDialDefaults(CDeviceProfile* pDefaults, const CDeviceProfile* pDevice);
