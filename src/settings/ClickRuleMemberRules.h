#pragma once
// The click rules of the settings kept in members of the profile (and the
// language and equaliser fields of word 1 next to them), shared by every
// family whose models show them. Each of these settings is written the same
// way, with the same polarity, by every model that shows it, and each of
// their help texts has one box, so one list of each kind serves all those
// models: the rules name the settings, and each layout brings its rows.
//
// A family that shows more settings joins its own rules to these lists
// (click_rules::Joined); a rule placed before these wins over theirs for
// the same setting.

#include "settings/ClickRuleWriting.h"

namespace click_rules::member_rules {

using enum SettingId;

inline constexpr HelpRule kHelp[] = {
    {UnitLanguageWord1, AsIs(SettingHelp::UnitLanguage, 180)},
    {EqualizerWord1, AsIs(SettingHelp::EqualizerBands, 270)},
    {HdSpeakerWord1Bit13, AsIs(SettingHelp::HdSpeakerAccessory, 180)},
    {AudioBoostField, Formatted(SettingHelp::AudioBoost, 150, Label(TextId::SettingAudioBoost))},
    {VoxPhoneField, Formatted(SettingHelp::VoxPhone, 150)},
    {VoxIntercomField, Formatted(SettingHelp::VoxIntercom, 230, Label(TextId::SettingVoxIntercom),
                                 Label(TextId::SettingVoxIntercom))},
    {ConcurrentAudioField, Formatted(SettingHelp::AudioMixing, 280)},
    {SourcePriorityField, Formatted(SettingHelp::AudioSourcePriority, 230)},
    {HdVoiceField, AsIs(SettingHelp::HdVoice, 160)},
    {HdIntercomField, Formatted(SettingHelp::HdIntercom, 160, Label(TextId::SettingHdIntercom))},
    {VoxSensitivityLevel, Formatted(SettingHelp::VoxSensitivity, 180)},
    {SmartVolumeLevel, AsIs(SettingHelp::AdaptiveVolume, 170)},
    {HeadsetLanguageWord1, AsIs(SettingHelp::HeadsetLanguageCommand, 180)},
    {UnitLanguagePackWord1, AsIs(SettingHelp::HeadsetLanguageCommand, 180)},
    {VoicePromptField, AsIs(SettingHelp::VoicePrompt, 130)},
    {StationGuideField, AsIs(SettingHelp::FmStationGuide, 190)},
    {HighQualityA2dpField, AsIs(SettingHelp::HighQualityA2dp, 160)},
    {SidetoneField, AsIs(SettingHelp::Sidetone, 160)},
    {NoiseShieldField, Formatted(SettingHelp::NoiseShield, 160, Label(TextId::SettingNoiseReduction))},
    {AdvancedFeaturesWord1, AsIs(SettingHelp::AdvancedFeatures, 240)},
};

inline constexpr ValueTest kBackdropOn = IsNot(Field(&CDeviceProfile::m_nBackdropAudio), 0);

inline constexpr ClickEffect kChecks[] = {
    On(AudioBoostField), Put(&CDeviceProfile::m_nAudioBoost, kChecked),
    On(VoxPhoneField), Put(&CDeviceProfile::m_nHandsfreeVox, kUnchecked),
    On(VoxIntercomField), Put(&CDeviceProfile::m_nIntercomVox, kUnchecked),
    // The backdrop audio (audio mixing) greys what it overrides.
    On(ConcurrentAudioField), Put(&CDeviceProfile::m_nBackdropAudio, kUnchecked),
        Grey(SourcePriorityField, While(kBackdropOn)),
        Grey(HdVoiceField, While(kBackdropOn)),
        Grey(HdIntercomField, While(kBackdropOn)),
    On(HdVoiceField), Put(&CDeviceProfile::m_nHdVoice, kUnchecked),
    On(HdIntercomField), Put(&CDeviceProfile::m_nHdIntercom, kUnchecked),
    On(VoicePromptField), Put(&CDeviceProfile::m_nVoicePrompt, kChecked),
    On(StationGuideField), Put(&CDeviceProfile::m_nFmStationGuide, kUnchecked),
    On(HighQualityA2dpField), Put(&CDeviceProfile::m_nBitpoolRate, kUnchecked),
    On(SidetoneField), Put(&CDeviceProfile::m_nSidetone, kUnchecked),
    On(NoiseShieldField), Put(&CDeviceProfile::m_nIntercomNoiseShield, kChecked),
    // The HD speaker accessory frees the equalizer.
    On(HdSpeakerWord1Bit13), PutBit(1, 13, kUnchecked),
        Grey(EqualizerWord1, While(Is(Bits(1, 13), 0))),
    On(AdvancedFeaturesWord1), PutBit(1, 12, kUnchecked),
};

inline constexpr ClickEffect kChoices[] = {
    On(UnitLanguageWord1), Set(&CDeviceProfile::SetUnitLanguage3, Sel()),
    On(HeadsetLanguageWord1), Set(&CDeviceProfile::SetUnitLanguage3, Sel()),
    On(UnitLanguagePackWord1), Set(&CDeviceProfile::SetUnitLanguage3, Sel()),
    On(EqualizerWord1), Set(&CDeviceProfile::SetAudioEqualizer3, Sel()),
    On(SourcePriorityField), Put(&CDeviceProfile::m_nAudioSourcePriority, Sel()),
    On(VoxSensitivityLevel), Set(&CDeviceProfile::SetVoxSensitivityWord, Sel(1, 1)),
    On(SmartVolumeLevel), Set(&CDeviceProfile::SetSmartVolumeControlWord, Sel()),
};

}  // namespace click_rules::member_rules
