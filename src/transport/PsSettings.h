#pragma once
// Persistent-store settings of the BlueCore devices at identification:
// the patch set of a newer hardware revision, the write-back of a saved
// profile's settings, and the read of the settings keys (with the repair of
// an invalid FM record and the table of an older revision).
//
// Every operation works on a connected CPsStore and checks each of its
// writes: a refused write ends the set it belongs to and the operation
// reports false; the keys refused are in the store's FailedWrites.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "transport/PsAccess.h"

class CDeviceProfile;

// Persistent-store keys.
constexpr std::uint16_t kPsKeyAddress = 0x0001;
constexpr std::uint16_t kPsKeyName = 0x0108;
constexpr std::uint16_t kPsKeyModel = 0x02A3;
constexpr std::uint16_t kPsKeyVersion = 0x02A4;
constexpr std::uint16_t kPsKeyVersionAlt = 0x0293;
constexpr std::uint16_t kPsKeyFeatureWord = 0x028E;
constexpr std::uint16_t kPsKeyIntercomVox = 0x0298;
constexpr std::uint16_t kPsKeyHandsfreeVox = 0x0299;
constexpr std::uint16_t kPsKeyFeatureMask = 0x00EF;
constexpr std::uint16_t kPsKeySpeedDial0 = 0x2280;  // 0x2281 and 0x2282 follow
constexpr std::uint16_t kPsKeyFmRecord = 0x029F;
constexpr std::uint16_t kPsKeyTransmitGain = 0x02AC;
constexpr std::uint16_t kPsKeyChannelTimeout = 0x02AA;
constexpr std::uint16_t kPsKeyRevisionTable = 0x0031;
// The USB identity an unprogrammed device is given.
constexpr std::uint16_t kPsKeyUsbVendorId = 0x02BE;
constexpr std::uint16_t kPsKeyUsbProductId = 0x02BF;
constexpr std::uint16_t kPsKeyDfuProductId = 0x02CB;
constexpr std::uint16_t kPsKeyUsbIdentity1 = 0x02BD;
constexpr std::uint16_t kPsKeyUsbIdentity2 = 0x02C7;
constexpr std::uint16_t kPsKeyUsbIdentity3 = 0x02D4;

constexpr int kPsFmRecordWords = 15;
constexpr int kFmMagicCodeAlt = 0x66E9;  // the other first word of a valid FM record

// Key 0x00EF holding this value means enhanced data rate is off.
inline constexpr std::array<std::uint8_t, 8> g_psFeatureMaskFull{0xFF, 0xFE, 0x8F, 0xFE, 0x98, 0xFF, 0x59, 0x83};

// Key 0x0031 of the older hardware revision of models 0x4D35 and 0x4D55.
extern const std::array<std::uint16_t, 30> g_psOldRevisionPatch;

// The address texts of key 0x0001's eight bytes b0..b7: the display text
// "%02X%02X%02X[%02X%02X%02X]" of b7, b6, b4, b0, b3, b2, and the revision
// text (the six digits in the brackets).
std::string FormatPsAddress(std::span<const std::uint8_t, 8> bytes);
std::string FormatPsRevision(std::span<const std::uint8_t, 8> bytes);

// The settings values identification reads from a device, named as the
// profile members they go to. All 0 or empty until read.
struct PsSettingValues {
  int m_nHandsfreeVox = 0;
  int m_nIntercomVox = 0;
  int m_nEdrOff = 0;
  int m_nVoicePrompt = 0;
  int m_nPlc = 0;
  int m_nBitpoolRate = 0;
  int m_nMicrophoneBoost = 0;
  int m_nSidetone = 0;
  int m_nIntercomNoiseShield = 0;
  int m_nAutoGainControl = 0;
  int m_nRadioTransmitGain = 0;
  int m_nAudioChannelTimeout = 0;
  // The FM record: magic code, current frequency, current preset, ten
  // presets, RDS, region.
  std::array<int, kPsFmRecordWords> fm{};
  std::array<std::string, 3> m_strSpeedDial;

  // Copies every value into the profile's members of the same names.
  void CopyTo(CDeviceProfile& profile) const;
};

// The groups of settings (kUnread* bits of the profile) that a read of one
// of these keys did not get the value of (the store's UnansweredReads, or
// its RefusedReads): they hold their fallback values, not the device's. A
// key the device does not hold has its default, which is what the device
// means.
int UnreadSettingsOf(std::span<const std::uint16_t> unansweredKeys);

// Writes the patch set of nDeviceTarget's model group (a target in no group
// writes nothing). False when a write was refused.
bool ApplyPsPatches(CPsStore& store, int nDeviceTarget);

// Writes the settings of saved that nDeviceTarget's model keeps in the
// persistent store; the saved profile's version chooses the keys. False when
// a write was refused.
bool WritePsSettings(CPsStore& store, int nDeviceTarget, const CDeviceProfile& saved);

// Reads the settings keys of nModel at firmware nMajor.nMinor into values
// (an unreadable key gives its default; the store keeps those that got no
// answer, UnreadSettingsOf names their groups) and makes the two repairs: an FM
// record with an unknown first word is rewritten as an empty one, and
// models 0x4D35 and 0x4D55 of an older hardware revision (judged for
// nDeviceTarget) get the older revision's table. The address text read on
// the way goes to *pAddressText. False when a repair write was refused.
bool ReadPsSettings(CPsStore& store, int nModel, int nMajor, int nMinor, int nDeviceTarget,
                    PsSettingValues& values, std::string* pAddressText);
