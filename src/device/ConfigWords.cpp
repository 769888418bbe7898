// Configuration-word accessors of CDeviceProfile.

#include <array>
#include <cstdint>

#include "device/DeviceProfile.h"
#include "device/ModelList.h"

namespace {

// A run of width ones moved up to bit lo: FieldMask(4, 3) is 7 << 4, or 0x70. The width must stay
// below 32, since a shift by the full word size is undefined; the widest field used here is 16
// bits.
constexpr std::uint32_t FieldMask(int lo, int width) {
  return ((1u << width) - 1u) << lo;
}

// The field of width bits from bit lo, as an unsigned number.
int Field(int word, int lo, int width) {
  // Masking before the shift drops the neighbouring fields: bits 4-7 of 0x0B50 give 0x50, then 5.
  // The unsigned type keeps the sign bit of the int out of the shift.
  return static_cast<int>((static_cast<std::uint32_t>(word) & FieldMask(lo, width)) >> lo);
}

// Read-modify-write of exactly the field's bits.
void PutField(int& word, int lo, int width, int value) {
  // Example: value 9 into bits 4-7 of 0x1234 has mask 0xF0 and bits 0x90, which gives 0x1294.
  const std::uint32_t mask = FieldMask(lo, width);
  // The mask also cuts a value that is too wide, so 0x1A put into four bits stores 0xA instead of
  // spilling into the next field.
  const std::uint32_t bits = (static_cast<std::uint32_t>(value) << lo) & mask;
  word = static_cast<int>((static_cast<std::uint32_t>(word) & ~mask) | bits);
}

int Bit(int word, int bit) { return Field(word, bit, 1); }
// The argument is reduced to 0 or 1 first; otherwise PutField would keep only the lowest bit and
// an argument of 2 would clear the setting.
void PutBit(int& word, int bit, int on) { PutField(word, bit, 1, on != 0 ? 1 : 0); }

// A number field that holds 0..max; larger patterns read as otherwise.
int Number(int word, int lo, int width, int max, int otherwise) {
  // The fallback affects only the returned value; the unexpected pattern stays in the word until a
  // setter replaces it.
  const int n = Field(word, lo, width);
  return n <= max ? n : otherwise;
}
// Writes value when it lies in min..max, else changes nothing.
void PutNumber(int& word, int lo, int width, int min, int max, int value) {
  // Values out of range are dropped, not clamped. A width larger than max needs is deliberate in
  // effect: the spare upper bits of the field are written as 0 together with the value.
  if (value >= min && value <= max) PutField(word, lo, width, value);
}

// Two bits of which one at most is set: the lower alone reads 1, the upper
// alone 2, both or none 0. Setter: 0 clears both, 1 and 2 set one bit only.
int OneOfTwo(int word, int lo) {
  // Pattern 3 reads 0 just as pattern 0 does, so a getter result of 0 does not prove that both
  // bits are clear.
  const int n = Field(word, lo, 2);
  return n == 1 || n == 2 ? n : 0;
}
void PutOneOfTwo(int& word, int lo, int value) {
  // Refusing 3 means this setter can never produce the pattern with both bits set.
  if (value >= 0 && value <= 2) PutField(word, lo, 2, value);
}

// Four bits holding a value of -8..4 plus 8.
void PutOffsetEight(int& word, int lo, int value) {
  // The offset makes the stored pattern non-negative: -8 becomes 0, 0 becomes 8 and 4 becomes 12.
  // Patterns 13-15 are never written here.
  if (value >= -8 && value <= 4) PutField(word, lo, 4, value + 8);
}

// Voice-language codings: a stored four-bit pattern and the choice 0..12
// that the settings offer.
struct LanguageCoding {
  // The entry with null matches every model, so it has to be the last one of its table.
  const char* models;         // models using this coding; null = every other model
  // When a language pack is present, a listed model skips this entry and the search goes on to the
  // later ones.
  bool bOnlyWithoutPack;      // only while m_nLanguagePack is 0
  // Sixteen entries cover every four-bit pattern, so reading needs no range check. In coding A
  // some entries give 13-15, which the setter does not accept back.
  std::array<int, 16> read;   // choice read for each stored pattern
  // This need not be the exact inverse of read. For 0x3170 choice 9 stores pattern 11, and
  // patterns 9 and 11 both read as 9; choice 11 stores pattern 11 too and so reads back as 9.
  std::array<int, 13> store;  // pattern stored for each choice; -1 = not offered
};

// Coding A (word 3 bits 0-3).
constexpr LanguageCoding kCodingA[] = {
    {"0x3170 0x3217", false,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 10, 13, 14, 15},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 11, 12}},
    // Without a language pack pattern 6 is never used: the choice after 5 stores 7.
    {"0x3310 0x3320 0x3330 0x3340 0x3341", true,
     {0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
     {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, -1}},
    {nullptr, false,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
};

// Coding B (word 1 bits 0-3 and word 2 bits 0-3). Patterns 13-15 read 0.
constexpr LanguageCoding kCodingB[] = {
    {"0x3340 0x3341", true,
     {0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0},
     {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, -1}},
    {nullptr, false,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
};

// Picks the first entry that fits the profile's model and language pack, so specific entries must
// precede the general one. The result refers into the static table and stays valid.
template <std::size_t N>
const LanguageCoding& FindCoding(const LanguageCoding (&codings)[N], const CDeviceProfile& p) {
  for (const LanguageCoding& c : codings) {
    // Tested before the model list, so ListHasModel is not handed the null pointer.
    if (c.models == nullptr) return c;
    // For 0x3340 with m_nLanguagePack 0 this takes the special entry; with any other pack code the
    // loop moves on to the general entry.
    if (device_rules::ListHasModel(c.models, p.m_nModel) &&
        (!c.bOnlyWithoutPack || p.m_nLanguagePack == 0))
      return c;
  }
  // Both tables end with a null entry, so the loop has already returned by then; this gives the
  // function a result on every path.
  return codings[N - 1];
}

int ReadLanguage(const LanguageCoding& coding, int word) {
  return coding.read[static_cast<std::size_t>(Field(word, 0, 4))];
}

// Replaces only bits 0-3, so the settings in the rest of the word survive.
void StoreLanguage(const LanguageCoding& coding, int& word, int choice) {
  // The store table has thirteen entries, so the range must be checked before indexing.
  if (choice < 0 || choice > 12) return;
  const int pattern = coding.store[static_cast<std::size_t>(choice)];
  // A choice marked -1 leaves the old language in place: choice 12 on 0x3340 without a language
  // pack changes nothing.
  if (pattern >= 0) PutField(word, 0, 4, pattern);
}

}  // namespace

// Word 0.
int CDeviceProfile::GetIntercomBackdropSensitivityWord() const { return m_nBasicSetting[0]; }
// Replaces the whole word, including bits 0, 1 and 4 that the setters below own. Call it before
// them, or their changes are lost.
void CDeviceProfile::SetIntercomBackdropSensitivityWord(int nValue) { m_nBasicSetting[0] = nValue; }
int CDeviceProfile::GetVoxPhone2() const { return Bit(m_nBasicSetting[0], 0); }
void CDeviceProfile::SetVoxPhone2(int bOn) { PutBit(m_nBasicSetting[0], 0, bOn); }
int CDeviceProfile::GetVoicePrompt2() const { return Bit(m_nBasicSetting[0], 1); }
void CDeviceProfile::SetVoicePrompt2(int bOn) { PutBit(m_nBasicSetting[0], 1, bOn); }
int CDeviceProfile::GetBackdropAudioVolumeManagement() const { return Bit(m_nBasicSetting[0], 4); }
void CDeviceProfile::SetBackdropAudioVolumeManagement(int bOn) { PutBit(m_nBasicSetting[0], 4, bOn); }

// Word 1.
int CDeviceProfile::GetVolume() const { return m_nBasicSetting[1]; }
// Overwrites every field of word 1, so it must come before the setters of single fields.
void CDeviceProfile::SetVolume(int nValue) { m_nBasicSetting[1] = nValue; }
int CDeviceProfile::GetUnitLanguage3() const {
  return ReadLanguage(FindCoding(kCodingB, *this), m_nBasicSetting[1]);
}
// Bits 0-3 overlap the field of GetVoxSensitivity and the lowest bit of GetSmartVolumeControl, so
// storing a language changes what those return.
void CDeviceProfile::SetUnitLanguage3(int nChoice) {
  StoreLanguage(FindCoding(kCodingB, *this), m_nBasicSetting[1], nChoice);
}
int CDeviceProfile::GetVoxSensitivity() const { return Number(m_nBasicSetting[1], 0, 3, 5, 3); }
void CDeviceProfile::SetVoxSensitivity(int nLevel) { PutNumber(m_nBasicSetting[1], 0, 3, 0, 5, nLevel); }
int CDeviceProfile::GetSmartVolumeControl() const {
  // Bit 5 outranks the two bits below it: 0x08 reads 1 and 0x10 reads 2, but 0x28 reads 3.
  return Bit(m_nBasicSetting[1], 5) ? 3 : Field(m_nBasicSetting[1], 3, 2);
}
void CDeviceProfile::SetSmartVolumeControl(int nValue) {
  // The field is three bits wide so that an old bit 5 disappears; left set, it would make the
  // getter return 3 whatever was chosen. Setting 1 on 0x20 gives 0x08.
  PutNumber(m_nBasicSetting[1], 3, 3, 0, 3, nValue);  // bit 5 cleared
}
int CDeviceProfile::GetAudioEqualizer4() const { return Number(m_nBasicSetting[1], 4, 3, 5, 3); }
void CDeviceProfile::SetAudioEqualizer4(int nValue) { PutNumber(m_nBasicSetting[1], 4, 3, 0, 5, nValue); }
int CDeviceProfile::GetUnitLanguage() const { return Number(m_nBasicSetting[1], 4, 4, 10, 0); }
void CDeviceProfile::SetUnitLanguage(int nChoice) { PutNumber(m_nBasicSetting[1], 4, 4, 0, 10, nChoice); }
// Covers the same bits as GetUnitLanguage but without its fallback: for 0x00B0 this returns 11 and
// GetUnitLanguage returns 0.
int CDeviceProfile::GetAudioEqualizerNibble() const { return Field(m_nBasicSetting[1], 4, 4); }
void CDeviceProfile::SetAudioEqualizerNibble(int nValue) { PutField(m_nBasicSetting[1], 4, 4, nValue); }
int CDeviceProfile::GetAudioEqualizer3() const { return Number(m_nBasicSetting[1], 5, 4, 4, 0); }
// The field is four bits wide though the values end at 4, so bit 8 is always cleared by an
// accepted value. Setting 2 stores 0x40.
void CDeviceProfile::SetAudioEqualizer3(int nValue) { PutNumber(m_nBasicSetting[1], 5, 4, 0, 4, nValue); }
int CDeviceProfile::GetIntercomBackdropSensitivity() const { return Number(m_nBasicSetting[1], 7, 3, 5, 3); }
void CDeviceProfile::SetIntercomBackdropSensitivity(int nLevel) {
  // Level 5 is stored as 0x280. The top bit of this field is bit 9, which SetHdSpeakerAccessory
  // also writes.
  PutNumber(m_nBasicSetting[1], 7, 3, 0, 5, nLevel);
}
int CDeviceProfile::GetVoxSensitivityNibble() const { return Field(m_nBasicSetting[1], 8, 4); }
void CDeviceProfile::SetVoxSensitivityNibble(int nValue) { PutField(m_nBasicSetting[1], 8, 4, nValue); }
int CDeviceProfile::GetHdSpeakerAccessory() const { return Bit(m_nBasicSetting[1], 9); }
void CDeviceProfile::SetHdSpeakerAccessory(int bOn) { PutBit(m_nBasicSetting[1], 9, bOn); }
// Bits 10 and 11 have no getter of their own; they show up in GetVoxSensitivityNibble, which
// returns bits 8-11.
void CDeviceProfile::SetBasicWord1Bit10(int bOn) { PutBit(m_nBasicSetting[1], 10, bOn); }
void CDeviceProfile::SetBasicWord1Bit11(int bOn) { PutBit(m_nBasicSetting[1], 11, bOn); }
int CDeviceProfile::GetIntercomBackdropSensitivity2() const { return Number(m_nBasicSetting[1], 11, 3, 5, 3); }
void CDeviceProfile::SetIntercomBackdropSensitivity2(int nLevel) {
  // Level 3 is stored as 0x1800. Bits 12 and 13 also belong to the nibble accessors of bits 12-15,
  // so the two forms overwrite each other.
  PutNumber(m_nBasicSetting[1], 11, 3, 0, 5, nLevel);
}
int CDeviceProfile::GetIntercomBackdropSensitivityNibble() const { return Field(m_nBasicSetting[1], 12, 4); }
void CDeviceProfile::SetIntercomBackdropSensitivityNibble(int nValue) {
  PutField(m_nBasicSetting[1], 12, 4, nValue);
}

// Word 2.
int CDeviceProfile::GetUnitLanguageWord() const { return Field(m_nBasicSetting[2], 0, 16); }
// Unlike the setters of words 0, 1 and 3, this one keeps the upper half of the int: 0x12345 stores
// 0x2345.
void CDeviceProfile::SetUnitLanguageWord(int nValue) { PutField(m_nBasicSetting[2], 0, 16, nValue); }
int CDeviceProfile::GetUnitLanguage4() const {
  return ReadLanguage(FindCoding(kCodingB, *this), m_nBasicSetting[2]);
}
void CDeviceProfile::SetUnitLanguage4(int nChoice) {
  StoreLanguage(FindCoding(kCodingB, *this), m_nBasicSetting[2], nChoice);
}
int CDeviceProfile::GetVoiceCommand() const { return Bit(m_nBasicSetting[2], 0); }
void CDeviceProfile::SetVoiceCommand(int bOn) { PutBit(m_nBasicSetting[2], 0, bOn); }
int CDeviceProfile::GetEssConfiguration() const { return Field(m_nBasicSetting[2], 0, 2); }
void CDeviceProfile::SetEssConfiguration(int nValue) {
  // A value that is not accepted clears the field here, whereas PutNumber would have kept the old
  // one.
  PutField(m_nBasicSetting[2], 0, 2, nValue >= 1 && nValue <= 3 ? nValue : 0);
}
int CDeviceProfile::GetSmartVolumeControl2() const {
  // Any bit set in 3-4 turns the result into 0: 0x06 reads 3, but 0x0E reads 0.
  return Field(m_nBasicSetting[2], 3, 2) == 0 ? Field(m_nBasicSetting[2], 1, 2) : 0;
}
void CDeviceProfile::SetSmartVolumeControl2(int nValue) {
  // Writing four bits clears bits 3-4, which would otherwise make the getter return 0. Setting 2
  // on 0x1C gives 0x04.
  PutNumber(m_nBasicSetting[2], 1, 4, 0, 3, nValue);  // bits 3-4 cleared
}
int CDeviceProfile::GetEssSensitivity() const {
  const int n = Field(m_nBasicSetting[2], 2, 2);
  // Patterns 0 and 2 both read 2, so a word that was just cleared already reports 2.
  return n == 1 || n == 3 ? n : 2;
}
void CDeviceProfile::SetEssSensitivity(int nValue) {
  // There is no rejected value: 0 or 7, for instance, is stored as pattern 2, which is 0x08 in the
  // word.
  PutField(m_nBasicSetting[2], 2, 2, nValue == 1 || nValue == 3 ? nValue : 2);
}
int CDeviceProfile::GetFmStationGuide() const { return Bit(m_nBasicSetting[2], 5); }
void CDeviceProfile::SetFmStationGuide(int bOn) { PutBit(m_nBasicSetting[2], 5, bOn); }
int CDeviceProfile::GetEightWayIntercom() const { return Bit(m_nBasicSetting[2], 6); }
void CDeviceProfile::SetEightWayIntercom(int bOn) { PutBit(m_nBasicSetting[2], 6, bOn); }
int CDeviceProfile::GetAudioBoost() const { return Bit(m_nBasicSetting[2], 7); }
void CDeviceProfile::SetAudioBoost(int bOn) { PutBit(m_nBasicSetting[2], 7, bOn); }
int CDeviceProfile::GetIntercomNoiseShield() const { return Bit(m_nBasicSetting[2], 8); }
void CDeviceProfile::SetIntercomNoiseShield(int bOn) { PutBit(m_nBasicSetting[2], 8, bOn); }
int CDeviceProfile::GetNavigationAppSupport() const { return Bit(m_nBasicSetting[2], 9); }
void CDeviceProfile::SetNavigationAppSupport(int bOn) { PutBit(m_nBasicSetting[2], 9, bOn); }
int CDeviceProfile::GetVoicePrompt() const { return Bit(m_nBasicSetting[2], 10); }
void CDeviceProfile::SetVoicePrompt(int bOn) { PutBit(m_nBasicSetting[2], 10, bOn); }
int CDeviceProfile::GetConcurrentAudio() const { return Bit(m_nBasicSetting[2], 11); }
void CDeviceProfile::SetConcurrentAudio(int bOn) { PutBit(m_nBasicSetting[2], 11, bOn); }
int CDeviceProfile::GetSidetone() const { return Bit(m_nBasicSetting[2], 12); }
void CDeviceProfile::SetSidetone(int bOn) { PutBit(m_nBasicSetting[2], 12, bOn); }
int CDeviceProfile::GetHdIntercom() const { return Bit(m_nBasicSetting[2], 13); }
void CDeviceProfile::SetHdIntercom(int bOn) { PutBit(m_nBasicSetting[2], 13, bOn); }
int CDeviceProfile::GetVoxPhone() const { return Bit(m_nBasicSetting[2], 15); }
void CDeviceProfile::SetVoxPhone(int bOn) { PutBit(m_nBasicSetting[2], 15, bOn); }

// Word 3.
int CDeviceProfile::GetMotionSensorSensitivity() const { return m_nBasicSetting[3]; }
// Replaces all of word 3, including the language, channel, equalizer and speaker fields, so it has
// to precede their setters.
void CDeviceProfile::SetMotionSensorSensitivity(int nValue) { m_nBasicSetting[3] = nValue; }
int CDeviceProfile::GetUnitLanguage2() const {
  return ReadLanguage(FindCoding(kCodingA, *this), m_nBasicSetting[3]);
}
void CDeviceProfile::SetUnitLanguage2(int nChoice) {
  StoreLanguage(FindCoding(kCodingA, *this), m_nBasicSetting[3], nChoice);
}
int CDeviceProfile::GetChannelSetting() const { return Number(m_nBasicSetting[3], 6, 4, 9, 0); }
// 0 is refused, so a channel can be changed but not cleared through this setter. Channel 9 is
// stored as 0x240.
void CDeviceProfile::SetChannelSetting(int nChannel) { PutNumber(m_nBasicSetting[3], 6, 4, 1, 9, nChannel); }
int CDeviceProfile::GetAudioEqualizer() const { return Number(m_nBasicSetting[3], 11, 4, 4, 0); }
void CDeviceProfile::SetAudioEqualizer(int nValue) {
  // Clearing bit 14 matters because a leftover 1 would raise the pattern to 8 or more and make
  // GetAudioEqualizer return 0. The same bit is the lower one of GetSpeakers, whose result changes
  // with it.
  PutNumber(m_nBasicSetting[3], 11, 4, 0, 4, nValue);  // bit 14 cleared
}
int CDeviceProfile::GetAudioEqualizer2() const { return Number(m_nBasicSetting[3], 11, 3, 4, 0); }
// Three bits only, so the speaker choice in bits 14-15 is preserved, unlike with
// SetAudioEqualizer.
void CDeviceProfile::SetAudioEqualizer2(int nValue) { PutNumber(m_nBasicSetting[3], 11, 3, 0, 4, nValue); }
int CDeviceProfile::GetSpeakers() const { return Field(m_nBasicSetting[3], 14, 2); }
void CDeviceProfile::SetSpeakers(int nValue) { PutNumber(m_nBasicSetting[3], 14, 2, 0, 3, nValue); }

// Word 4.
int CDeviceProfile::GetSpeakers3() const { return Field(m_nBasicSetting[4], 0, 4); }
// The getter returns the stored pattern without removing the offset: after -3 is set, GetSpeakers3
// returns 5.
void CDeviceProfile::SetSpeakers3(int nValue) { PutOffsetEight(m_nBasicSetting[4], 0, nValue); }
int CDeviceProfile::GetPremiumPartnerMic() const { return Field(m_nBasicSetting[4], 4, 4); }
void CDeviceProfile::SetPremiumPartnerMic(int nValue) { PutOffsetEight(m_nBasicSetting[4], 4, nValue); }
int CDeviceProfile::GetSpeakers2() const { return Field(m_nBasicSetting[4], 10, 2); }
void CDeviceProfile::SetSpeakers2(int nValue) { PutNumber(m_nBasicSetting[4], 10, 2, 0, 3, nValue); }
int CDeviceProfile::GetAudioEqualizer5() const { return Number(m_nBasicSetting[4], 12, 3, 4, 0); }
void CDeviceProfile::SetAudioEqualizer5(int nValue) { PutNumber(m_nBasicSetting[4], 12, 3, 0, 4, nValue); }
int CDeviceProfile::GetHdSpeakerAccessory2() const { return Bit(m_nBasicSetting[4], 15); }
void CDeviceProfile::SetHdSpeakerAccessory2(int bOn) { PutBit(m_nBasicSetting[4], 15, bOn); }

// Camera words.
int CDeviceProfile::GetPhotoMode() const { return Bit(m_nCameraSetting[0], 0); }
void CDeviceProfile::SetPhotoMode(int bOn) { PutBit(m_nCameraSetting[0], 0, bOn); }
int CDeviceProfile::GetVideoMode() const {
  // The version numbers must be filled in before this is called, since they decide which camera
  // word is read.
  if (CompareVersion(2, 0) < 0) return Bit(m_nCameraSetting[0], 1);
  return OneOfTwo(m_nCameraSetting[2], 6);
}
void CDeviceProfile::SetVideoMode(int nValue) {
  // Before firmware 2.0 any non-zero value is stored as 1; from 2.0 on 1 and 2 are distinct and
  // anything outside 0..2 is ignored.
  if (CompareVersion(2, 0) < 0) PutBit(m_nCameraSetting[0], 1, nValue);
  else PutOneOfTwo(m_nCameraSetting[2], 6, nValue);
}
int CDeviceProfile::GetVideoResolution() const { return OneOfTwo(m_nCameraSetting[0], 2); }
void CDeviceProfile::SetVideoResolution(int nValue) { PutOneOfTwo(m_nCameraSetting[0], 2, nValue); }
int CDeviceProfile::GetTimelapseInterval() const { return Bit(m_nCameraSetting[0], 4); }
void CDeviceProfile::SetTimelapseInterval(int bOn) { PutBit(m_nCameraSetting[0], 4, bOn); }
int CDeviceProfile::GetDateCaption() const { return Bit(m_nCameraSetting[0], 5); }
void CDeviceProfile::SetDateCaption(int bOn) { PutBit(m_nCameraSetting[0], 5, bOn); }
int CDeviceProfile::GetSpeakerSoundRecording() const { return Bit(m_nCameraSetting[0], 6); }
void CDeviceProfile::SetSpeakerSoundRecording(int bOn) { PutBit(m_nCameraSetting[0], 6, bOn); }
int CDeviceProfile::GetAutoCameraSleep() const { return Bit(m_nCameraSetting[0], 7); }
void CDeviceProfile::SetAutoCameraSleep(int bOn) { PutBit(m_nCameraSetting[0], 7, bOn); }
int CDeviceProfile::GetRecordMusic() const { return Bit(m_nCameraSetting[0], 8); }
void CDeviceProfile::SetRecordMusic(int bOn) { PutBit(m_nCameraSetting[0], 8, bOn); }
int CDeviceProfile::GetRecordFmRadio() const { return Bit(m_nCameraSetting[0], 9); }
void CDeviceProfile::SetRecordFmRadio(int bOn) { PutBit(m_nCameraSetting[0], 9, bOn); }
int CDeviceProfile::GetRecordIntercom() const { return Bit(m_nCameraSetting[0], 10); }
void CDeviceProfile::SetRecordIntercom(int bOn) { PutBit(m_nCameraSetting[0], 10, bOn); }
int CDeviceProfile::GetRecordPhone() const { return Bit(m_nCameraSetting[0], 11); }
void CDeviceProfile::SetRecordPhone(int bOn) { PutBit(m_nCameraSetting[0], 11, bOn); }
// Tests the four bits behind the music, FM radio, intercom and phone setters at once, with mask
// 0xF00.
bool CDeviceProfile::HasNoRecordingSource() const { return Field(m_nCameraSetting[0], 8, 4) == 0; }
int CDeviceProfile::GetVideoTaggingInterval() const { return OneOfTwo(m_nCameraSetting[2], 0); }
void CDeviceProfile::SetVideoTaggingInterval(int nValue) { PutOneOfTwo(m_nCameraSetting[2], 0, nValue); }
int CDeviceProfile::GetLoopRecordingInterval() const { return OneOfTwo(m_nCameraSetting[2], 2); }
void CDeviceProfile::SetLoopRecordingInterval(int nValue) { PutOneOfTwo(m_nCameraSetting[2], 2, nValue); }
int CDeviceProfile::GetVideoMicrophoneGain() const { return OneOfTwo(m_nCameraSetting[2], 4); }
// The three pairs and the newer video mode sit side by side in this word: tagging 2, loop 1 and
// gain 2 add up to 0x02 + 0x04 + 0x20 = 0x26.
void CDeviceProfile::SetVideoMicrophoneGain(int nValue) { PutOneOfTwo(m_nCameraSetting[2], 4, nValue); }

// Words of the persistent-store models.
int CDeviceProfile::GetVoxSensitivityWord() const { return m_nVoxSensitivity[0]; }
// Writes only the first of two words, while CompareVoxSensitivityWords looks at both.
void CDeviceProfile::SetVoxSensitivityWord(int nValue) { m_nVoxSensitivity[0] = nValue; }
int CDeviceProfile::GetSmartVolumeControlWord() const { return m_nSmartVolumeControl[0]; }
void CDeviceProfile::SetSmartVolumeControlWord(int nValue) { m_nSmartVolumeControl[0] = nValue; }
