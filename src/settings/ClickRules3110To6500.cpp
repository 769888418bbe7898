// Click rules of the 0x3110 intercom family (0x3110, 0x3146, 0x3140,
// 0x3112, 0x3114, 0x3127, 0x3170, 0x3264), the compact models 0x3128,
// 0x3124, 0x3126, 0x3152, 0x3144 and 0x3150, the 0x68xx models, 0x5553,
// 0x6500 and 0x6510.
//
// Every setting of these models is a bit or a small field of the
// configuration words, and each one is written the same way, with the same
// polarity, wherever its row stands: the rules name the settings, and each
// layout of the catalogue brings its own rows. The 0x68xx models write their
// three flags through the profile's setters. Most models share one set of
// rules; the exceptions are told apart below:
//   - 0x3146 explains its language row as the headset's language;
//   - 0x3112 from firmware 3.3 explains its equalizer with the presets text
//     whichever speakers are chosen;
//   - 0x3170 and 0x3264 keep intercom audio mixing apart from HD intercom
//     and HD voice, and build the grid anew when one excludes the others.
#include <array>
#include <cstddef>

#include "settings/ClickRuleWriting.h"

namespace {

using namespace click_rules;
using P = CDeviceProfile;
using enum SettingId;
using H = SettingHelp;

// The rules of `first` followed by those of `then`: a row named in both
// takes its rule from `first`.
template <typename T, std::size_t A, std::size_t B>
constexpr std::array<T, A + B> Join(const T (&first)[A], const T (&then)[B]) {
  std::array<T, A + B> all{};
  for (std::size_t i = 0; i < A; ++i) all[i] = first[i];
  for (std::size_t i = 0; i < B; ++i) all[A + i] = then[i];
  return all;
}

// --- help ---

constexpr HelpRule kHelp[] = {
    // The 0x31xx intercoms and headsets.
    {AudioBoostWord0, Formatted(H::AudioBoost, 150, Label(TextId::SettingAudioBoost))},
    {VoxPhoneWord0, Formatted(H::VoxPhone, 150)},
    {VoxIntercomWord0,
     Formatted(H::VoxIntercom, 230, Label(TextId::SettingVoxIntercom), Label(TextId::SettingVoxIntercom))},
    {IntercomConcurrentAudioWord1, Formatted(H::IntercomAudioMixing, 280)},
    {HdIntercomWord0, Formatted(H::HdIntercom, 160, Label(TextId::SettingHdIntercom))},
    {VoicePromptWord0, AsIs(H::VoicePrompt, 130)},
    {HighQualityA2dpWord0, AsIs(H::HighQualityA2dp, 160)},
    {SidetoneWord0, AsIs(H::Sidetone, 160)},
    {NoiseShieldWord0, Formatted(H::NoiseShield, 160, Label(TextId::SettingNoiseReduction))},
    {StationGuideWord0, AsIs(H::FmStationGuide, 190)},
    {GuestModeWord0, AsIs(H::GuestMode, 260)},
    {VoxSensitivityWord1, AsIs(H::VoxSensitivity, 180)},
    {SmartVolumeWord1, AsIs(H::AdaptiveVolume, 170)},
    {BackdropVolumeWord1, AsIs(H::BackgroundAudioVolume, 220)},
    {BackdropSensitivityWord1, AsIs(H::BackdropSensitivity, 240)},
    {VoiceCommandWord1, AsIs(H::VoiceCommand, 180)},
    {UnitLanguageWord3, AsIs(H::UnitLanguage, 180)},
    {UnitLanguageHighWord1, AsIs(H::UnitLanguage, 180)},
    {ChannelSettingWord3, AsIs(H::ChannelSetting, 200)},
    {HdSpeakerWord3, AsIs(H::HdSpeakerAccessory, 180)},
    {EqualizerWord3, AsIs(H::EqualizerBands, 270)},
    {SpeakersWord3, AsIs(H::Speakers, 180)},
    {HeadsetLanguageAltWord3, AsIs(H::HeadsetLanguageCommand, 180)},
    {HeadsetLanguageWord3, AsIs(H::HeadsetLanguageCommand, 180)},
    {EqualizerWideWord3, AsIs(H::EqualizerBands, 270)},
    {EqualizerMusicWideWord3, AsIs(H::EqualizerPresets, 310)},
    {HdVoiceWord3, AsIs(H::HdVoice, 160)},
    {VoiceAssistantWord4, AsIs(H::VoiceAssistant, 240)},
    // The 0x68xx models.
    {HeadsetLanguageWholeWord2, AsIs(H::HeadsetLanguage, 180)},
    {UnitLanguagePackWholeWord2, AsIs(H::HeadsetLanguage, 180)},
    {EqualizerNibbleWord1, AsIs(H::EqualizerBands, 270)},
    {VoicePromptBit1Word0, AsIs(H::VoicePrompt, 130)},
    {VoxSensitivityNibbleWord1, AsIs(H::VoxPhoneSensitivity, 180)},
    {BackdropVolumeWord0, AsIs(H::BackgroundAudioVolume, 220)},
    {BackdropSensitivityNibbleWord1, AsIs(H::BackdropSensitivity, 240)},
    // 0x5553, 0x6500 and 0x6510.
    {EqualizerBits4Word1, AsIs(H::EqualizerBands, 270)},
    {HdVoiceWord0, AsIs(H::HdVoice, 160)},
    {HeadsetLanguageWord2, AsIs(H::HeadsetLanguageCommand, 180)},
    {VoxSensitivityBits7Word1, AsIs(H::VoxPhoneSensitivity, 180)},
    {BackdropVolumeBit10Word1, AsIs(H::BackgroundAudioVolume, 220)},
    {BackdropSensitivityBits11Word1, AsIs(H::BackdropSensitivity, 240)},
};

// 0x3146 calls its language row the headset's language.
constexpr HelpRule kHeadsetLanguageHelp[] = {{UnitLanguageWord3, AsIs(H::HeadsetLanguage, 180)}};
constexpr auto k3146Help = Join(kHeadsetLanguageHelp, kHelp);

// 0x3112 from firmware 3.3: the presets text on the equalizer row, whichever
// of its two option lists the speakers give it.
constexpr HelpRule kPresetsHelp[] = {
    {EqualizerWord3, AsIs(H::EqualizerPresets, 270)},
    {EqualizerMusicWord3, AsIs(H::EqualizerPresets, 270)},
};
constexpr auto k3112SpeakersHelp = Join(kPresetsHelp, kHelp);

// --- check rules ---

constexpr ValueTest kHdSpeakerOff = Is(Bits(3, 10), 1);

constexpr ClickEffect kBitChecks[] = {
    On(AudioBoostWord0), PutBit(0, 10, kChecked),
    On(VoxPhoneWord0), PutBit(0, 0, kUnchecked),
    On(VoxIntercomWord0), PutBit(0, 1, kUnchecked),
    // Intercom audio mixing greys HD intercom while it is off.
    On(IntercomConcurrentAudioWord1), PutBit(1, 11, kUnchecked), Grey(HdIntercomWord0, kIfUnchecked),
    On(HdIntercomWord0), PutBit(0, 11, kUnchecked),
    On(VoicePromptWord0), PutBit(0, 3, kChecked),
    On(HighQualityA2dpWord0), PutBit(0, 5, kUnchecked),
    On(SidetoneWord0), PutBit(0, 8, kUnchecked),
    On(NoiseShieldWord0), PutBit(0, 9, kChecked),
    On(StationGuideWord0), PutBit(0, 12, kUnchecked),
    On(GuestModeWord0), PutBit(0, 15, kUnchecked),
    On(BackdropVolumeWord1), PutBit(1, 6, kUnchecked),
    On(VoiceCommandWord1), PutBit(1, 10, kUnchecked),
    On(VoiceAssistantWord4), PutBit(4, 8, kUnchecked),
    // The HD speaker accessory frees the equalizer; switched off, it
    // switches audio boost on and locks it.
    On(HdSpeakerWord3), PutBit(3, 10, kUnchecked),
        Grey(AudioBoostWord0, kIfUnchecked),
        Grey(EqualizerWord3, kIfChecked),
        When(kIfUnchecked, 2),
            PutBit(0, 10, Const(1)),
            RebuildCheckRow(AudioBoostWord0, While(Is(Bits(0, 10), 1)), While(kHdSpeakerOff)),
    On(HdVoiceWord0), PutBit(0, 13, kUnchecked),
    On(BackdropVolumeBit10Word1), PutBit(1, 10, kUnchecked),
};

// 0x3170 and 0x3264: intercom audio mixing excludes HD intercom and HD
// voice. Switching one side off switches the other side on in the profile
// and builds the grid anew to show it.
constexpr ClickEffect kExclusiveChecks[] = {
    On(IntercomConcurrentAudioWord1), PutBit(1, 11, kUnchecked),
        When(While(Is(Bits(1, 11), 1)), 3),
            PutBit(0, 11, Const(0)),
            PutBit(3, 10, Const(0)),
            RebuildGrid(),
    On(HdIntercomWord0), PutBit(0, 11, kUnchecked),
        When(While(Is(Bits(0, 11), 1)), 2),
            PutBit(1, 11, Const(0)),
            RebuildGrid(),
    On(HdVoiceWord3), PutBit(3, 10, kUnchecked),
        When(While(kHdSpeakerOff), 2),
            PutBit(1, 11, Const(0)),
            RebuildGrid(),
};
constexpr auto kExclusiveAndBitChecks = Join(kExclusiveChecks, kBitChecks);

// The 0x68xx models: three flags of word 0, each set while its row is off.
constexpr ClickEffect kFlagChecks[] = {
    On(VoxPhoneWord0), Set(&P::SetVoxPhone2, kUnchecked),
    On(VoicePromptBit1Word0), Set(&P::SetVoicePrompt2, kUnchecked),
    On(BackdropVolumeWord0), Set(&P::SetBackdropAudioVolumeManagement, kUnchecked),
};

// --- choice rules ---

constexpr ValueSource kSpeakers = Getter(&P::GetSpeakers);

constexpr ClickEffect kChoices[] = {
    On(UnitLanguageWord3), Set(&P::SetUnitLanguage2, Sel()),
    On(HeadsetLanguageWord3), Set(&P::SetUnitLanguage2, Sel()),
    On(HeadsetLanguageAltWord3), Set(&P::SetUnitLanguage2, Sel()),
    On(UnitLanguageHighWord1), Set(&P::SetUnitLanguage, Sel()),
    On(ChannelSettingWord3), Set(&P::SetChannelSetting, Sel(1, 1)),
    On(VoxSensitivityWord1), Set(&P::SetVoxSensitivity, Sel(1, 1)),
    On(SmartVolumeWord1), Set(&P::SetSmartVolumeControl, Sel()),
    On(BackdropSensitivityWord1), Set(&P::SetIntercomBackdropSensitivity, Sel(1, 1)),
    On(EqualizerWord3), Set(&P::SetAudioEqualizer2, Sel()),
    On(EqualizerMusicWord3), Set(&P::SetAudioEqualizer2, Sel()),
    On(EqualizerWideWord3), Set(&P::SetAudioEqualizer, Sel()),
    On(EqualizerMusicWideWord3), Set(&P::SetAudioEqualizer, Sel()),
    // The speakers of 0x3112: the equalizer offers the presets for the
    // first accessory and the bands otherwise; any accessory switches audio
    // boost on and locks it and frees the equalizer, the basic speakers
    // free audio boost and lock the equalizer.
    On(SpeakersWord3), Set(&P::SetSpeakers, Sel()),
        RebuildEqualizerRow(EqualizerWord3, While(Is(kSpeakers, 1)), Getter(&P::GetAudioEqualizer2)),
        When(While(Is(kSpeakers, 0)), 2, 3),
            Grey(AudioBoostWord0, kNo),
            Grey(EqualizerWord3, kYes),
            PutBit(0, 10, Const(1)),
            RebuildCheckRow(AudioBoostWord0, While(Is(Bits(0, 10), 1)), kYes),
            Grey(EqualizerWord3, kNo),
    // The 0x68xx models: nibbles of word 1 and the whole of word 2, each
    // the option index itself.
    On(HeadsetLanguageWholeWord2), Set(&P::SetUnitLanguageWord, Sel()),
    On(UnitLanguagePackWholeWord2), Set(&P::SetUnitLanguageWord, Sel()),
    On(EqualizerNibbleWord1), Set(&P::SetAudioEqualizerNibble, Sel()),
    On(VoxSensitivityNibbleWord1), Set(&P::SetVoxSensitivityNibble, Sel()),
    On(BackdropSensitivityNibbleWord1), Set(&P::SetIntercomBackdropSensitivityNibble, Sel()),
    // 0x5553, 0x6500 and 0x6510.
    On(EqualizerBits4Word1), Set(&P::SetAudioEqualizer4, Sel()),
    On(HeadsetLanguageWord2), Set(&P::SetUnitLanguage4, Sel()),
    On(VoxSensitivityBits7Word1), Set(&P::SetIntercomBackdropSensitivity, Sel(1, 1)),
    On(BackdropSensitivityBits11Word1), Set(&P::SetIntercomBackdropSensitivity2, Sel(1, 1)),
};

// --- cases and blocks ---

constexpr ClickRuleCase kBitRules[] = {{{}, kHelp, kBitChecks, kChoices}};
constexpr ClickRuleCase k3146Rules[] = {{{}, k3146Help, kBitChecks, kChoices}};
constexpr ClickRuleCase k3112Rules[] = {
    {{FirmwareBelow(3, 3)}, kHelp, kBitChecks, kChoices},
    {{}, k3112SpeakersHelp, kBitChecks, kChoices},
};
constexpr ClickRuleCase kExclusiveRules[] = {{{}, kHelp, kExclusiveAndBitChecks, kChoices}};
constexpr ClickRuleCase kFlagRules[] = {{{}, kHelp, kFlagChecks, kChoices}};

constexpr ClickRuleBlock kBlocks[] = {
    {"0x3110", kBitRules},
    {"0x3146", k3146Rules},
    {"0x3140", kBitRules},
    {"0x3112", k3112Rules},
    {"0x3114", kBitRules},
    {"0x3127", kBitRules},
    {"0x3170 0x3264", kExclusiveRules},
    {"0x3128", kBitRules},
    {"0x3124 0x3126 0x3144", kBitRules},
    {"0x3152", kBitRules},
    {"0x3150", kBitRules},
    {"0x6800 0x6810 0x6811", kFlagRules},
    {"0x6801 0x6802 0x6803 0x6805 0x6815", kFlagRules},
    {"0x6804 0x6812", kFlagRules},
    {"0x5553", kBitRules},
    {"0x6500 0x6510", kBitRules},
};

}  // namespace

std::span<const ClickRuleBlock> ClickRules3110To6500() { return kBlocks; }
