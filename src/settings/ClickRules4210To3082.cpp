// Click rules of the models 0x4210, 0x4310 to 0x4610, 0x2030, 0x4410,
// 0x4430, the 0x5424 group, 0x5426, 0x5520, 0x6112, 0x6114, 0x3300, 0x5534,
// 0x3340, 0x3341, 0x3400, 0x4023, 0x6322 and the 0x3052 group.
//
// Two kinds of models share these tables. The 0x4210 family keeps its
// settings in configuration words 0 to 4 and writes them through the
// profile's setters; the others keep theirs in members of the profile (the
// VOX sensitivity and smart volume in their words, language and equalizer
// in word 1). A setting is written the same way, with the same polarity, by
// every model that shows it, and every help text has one box, so each kind
// has one set of rules for every model, firmware and variant: the rules
// name the settings, and each layout of the catalogue brings its own rows.
// The member kind's rules serve other families too
// (settings/ClickRuleMemberRules.h).
#include <array>

#include "settings/ClickRuleMemberRules.h"

namespace {

using namespace click_rules;
using P = CDeviceProfile;
using enum SettingId;
using H = SettingHelp;

constexpr HelpArgument kAudioMixingName = Label(TextId::SettingAudioMixing);

// --- the 0x4210 family: configuration words through the setters ---

constexpr HelpRule kWordHelp[] = {
    {ConcurrentAudioWord2,
     Formatted(H::AudioMixingFormat, 260, kAudioMixingName, Label(TextId::FmRadio))},
    {BackdropSensitivityWord0, Formatted(H::BackdropSensitivityFormat, 240, kAudioMixingName)},
    {NavigationAppWord2, Formatted(H::NavigationAppSupport, 190, kAudioMixingName, kAudioMixingName)},
    {BackdropVolumeWord2, Formatted(H::BackgroundAudioVolume, 220)},
    {AudioBoostWord2, Formatted(H::AudioBoost, 150, Label(TextId::SettingAudioBoost))},
    {SmartVolumeWord2, AsIs(H::AdaptiveVolume, 170)},
    {MotionSensorWord3, Formatted(H::MotionSensorSensitivity, 170, kModelName)},
    {VoxPhoneWord2, Formatted(H::VoxPhone, 150)},
    {HdIntercomWord2, Formatted(H::HdIntercom, 160, Label(TextId::SettingHdIntercom))},
    {EightWayWord2,
     Formatted(H::EightWayIntercom, 190, Label(TextId::SettingEightWayIntercom), Label(TextId::SettingEightWayIntercom))},
    {VoicePromptWord2, AsIs(H::VoicePrompt, 130)},
    {StationGuideWord2, AsIs(H::FmStationGuide, 190)},
    {SidetoneWord2, AsIs(H::Sidetone, 160)},
    {NoiseShieldWord2, Formatted(H::NoiseShield, 160, Label(TextId::SettingNoiseReduction))},
    {VoiceCommandWord2, AsIs(H::VoiceCommand, 180)},
    {SpeakersWord4, AsIs(H::Speakers, 160)},
    {EqualizerMusicWord4, AsIs(H::EqualizerPresets, 270)},
    {HdSpeakerWord4, AsIs(H::HdSpeakerAccessory, 160)},
    {EqualizerWord4, AsIs(H::EqualizerBands, 270)},
    {WhiteLedWord4, AsIs(H::WhiteLed, 180)},
};

constexpr ValueTest kNoConcurrentAudio = Is(Getter(&P::GetConcurrentAudio), 0);
constexpr ValueTest kAudioBoostSet = IsNot(Getter(&P::GetAudioBoost), 0);
constexpr ValueTest kHdSpeakerSet = IsNot(Getter(&P::GetHdSpeakerAccessory2), 0);

constexpr ClickEffect kWordChecks[] = {
    // Audio mixing: the rows that only work with it are greyed while it is
    // off (the 0x4210 layouts show the navigation row, the others the
    // backdrop volume row).
    On(ConcurrentAudioWord2), Set(&P::SetConcurrentAudio, kUnchecked),
        Grey(BackdropSensitivityWord0, While(kNoConcurrentAudio)),
        Grey(NavigationAppWord2, While(kNoConcurrentAudio)),
        Grey(BackdropVolumeWord2, While(kNoConcurrentAudio)),
    On(NavigationAppWord2), Set(&P::SetNavigationAppSupport, kUnchecked),
    On(BackdropVolumeWord2), Set(&P::SetNavigationAppSupport, kUnchecked),
    On(AudioBoostWord2), Set(&P::SetAudioBoost, kUnchecked),
    On(VoxPhoneWord2), Set(&P::SetVoxPhone, kUnchecked),
    On(HdIntercomWord2), Set(&P::SetHdIntercom, kUnchecked),
    On(EightWayWord2), Set(&P::SetEightWayIntercom, kUnchecked),
    On(VoicePromptWord2), Set(&P::SetVoicePrompt, kUnchecked),
    On(StationGuideWord2), Set(&P::SetFmStationGuide, kUnchecked),
    On(SidetoneWord2), Set(&P::SetSidetone, kUnchecked),
    On(NoiseShieldWord2), Set(&P::SetIntercomNoiseShield, kUnchecked),
    On(VoiceCommandWord2), Set(&P::SetVoiceCommand, kUnchecked),
    On(WhiteLedWord4), Set(&P::SetHdSpeakerAccessory2, kUnchecked),
    // The HD speaker accessory excludes audio boost and frees the
    // equalizer; switching it on while audio boost is on switches that off
    // and shows its row anew.
    On(HdSpeakerWord4), Set(&P::SetHdSpeakerAccessory2, kUnchecked),
        Grey(AudioBoostWord2, kIfUnchecked),
        Grey(EqualizerWord4, kIfChecked),
        When(WhileBoth(kAudioBoostSet, kHdSpeakerSet), 2),
            Set(&P::SetAudioBoost, Const(0)),
            RebuildCheckRow(AudioBoostWord2, While(Is(Getter(&P::GetAudioBoost), 0)), While(kHdSpeakerSet)),
};

constexpr ValueSource kSpeakers2 = Getter(&P::GetSpeakers2);

constexpr ClickEffect kWordChoices[] = {
    On(BackdropSensitivityWord0), Set(&P::SetIntercomBackdropSensitivityWord, Sel(-1, 10)),
    On(MotionSensorWord3), Set(&P::SetMotionSensorSensitivity, Sel(1, 1)),
    On(SmartVolumeWord2), Set(&P::SetSmartVolumeControl2, Sel()),
    // The speakers exclude audio boost and free the equalizer.
    On(SpeakersWord4), Set(&P::SetSpeakers2, Sel()),
        Grey(AudioBoostWord2, While(IsNot(kSpeakers2, 0))),
        Grey(EqualizerMusicWord4, While(Is(kSpeakers2, 0))),
    On(EqualizerWord4), Set(&P::SetAudioEqualizer5, Sel()),
    On(EqualizerMusicWord4), Set(&P::SetAudioEqualizer5, Sel()),
};

constexpr ClickRuleCase kWordRules[] = {{{}, kWordHelp, kWordChecks, kWordChoices}};

// --- the models with members of the profile ---

constexpr ClickRuleCase kMemberRules[] = {{{}, member_rules::kHelp, member_rules::kChecks, member_rules::kChoices}};

// --- the blocks ---

constexpr ClickRuleBlock kBlocks[] = {
    {"0x4210", kWordRules},
    {"0x4310 0x4350 0x4330 0x4510 0x4530 0x2030", kWordRules},
    {"0x4610", kWordRules},
    {"0x4410 0x4430", kWordRules},
    {"0x5520", kMemberRules},
    {"0x5424 0x5428 0x5430 0x5432 0x5434", kMemberRules},
    {"0x5426", kMemberRules},
    {"0x6112", kMemberRules},
    {"0x6114", kMemberRules},
    {"0x3300", kMemberRules},
    {"0x5534", kMemberRules},
    {"0x3400", kMemberRules},
    {"0x3340", kMemberRules},
    {"0x3341", kMemberRules},
    {"0x4023 0x6322 0x3052 0x3072 0x3082", kMemberRules},
};

}  // namespace

std::span<const ClickRuleBlock> ClickRules4210To3082() { return kBlocks; }
