// Click rules of the headsets that keep their settings as bits of
// configuration words 0, 1, 3 and 4: the speaker-accessory family (0x3211,
// 0x3215, 0x3212, 0x3216, 0x3221, the 0x3134 group of 0x3132, 0x3134, 0x3210
// and 0x3218, 0x3217, 0x3214), the language-pack family (0x3320, 0x3310,
// 0x3330) and the headsets without either (0x3232, 0x3162, 0x3900, 0x3260,
// 0x3156, 0x3213, 0x3240, 0x3148, 0x3154, 0x3116, 0x3118, 0x3136, 0x3142;
// 0x3130 has no rows and no rules).
//
// A setting is written the same way, with the same polarity, by every model
// that shows it (but the backdrop volume of 0x3142, which has a row of its
// own), so the rules name the settings and each layout of the catalogue
// brings its own rows. What tells the models apart is their language and
// equalizer help, model 0x3215 with its HD speaker accessory row, and the
// older intercoms 0x3116 to 0x3136, whose HD intercom stands alone.
//
// Elsewhere intercom audio mixing, HD intercom and HD voice hold each other:
// switching mixing off switches both HD settings on, switching an HD setting
// off switches mixing on (also where the grid has no mixing row); each such
// click rebuilds the grid.
#include <algorithm>
#include <array>

#include "settings/ClickRuleWriting.h"

namespace {

using namespace click_rules;
using P = CDeviceProfile;
using enum SettingId;
using H = SettingHelp;

// The entries of several lists, one after the other.
template <typename T, std::size_t... N>
constexpr std::array<T, (N + ...)> Join(const std::array<T, N>&... lists) {
  std::array<T, (N + ...)> all{};
  std::size_t at = 0;
  ((std::copy(lists.begin(), lists.end(), all.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
  return all;
}

// --- help ---

constexpr auto kLanguageHelp = std::to_array<HelpRule>({
    {HeadsetLanguageWord3, AsIs(H::HeadsetLanguage, 180)},
});
constexpr auto kLanguageCommandHelp = std::to_array<HelpRule>({
    {HeadsetLanguageWord3, AsIs(H::HeadsetLanguageCommand, 180)},
    {HeadsetLanguageAltWord3, AsIs(H::HeadsetLanguageCommand, 180)},
});
constexpr auto kUnitLanguageHelp = std::to_array<HelpRule>({
    {UnitLanguageWord3, AsIs(H::UnitLanguage, 180)},
    {UnitLanguagePackWord3, AsIs(H::UnitLanguage, 180)},
});
// The equalizer row of the speaker-accessory family offers the presets
// exactly when the speakers call for them, and its help explains the
// options it shows; the others have the bands in a smaller box.
constexpr auto kEqualizerHelp = std::to_array<HelpRule>({
    {EqualizerWideWord3, AsIs(H::EqualizerBands, 310)},
    {EqualizerMusicWideWord3, AsIs(H::EqualizerPresets, 310)},
});
constexpr auto kBandsHelp = std::to_array<HelpRule>({
    {EqualizerWideWord3, AsIs(H::EqualizerBands, 270)},
});
constexpr auto kCommonHelp = std::to_array<HelpRule>({
    {PartnerMicWord4, Formatted(H::MicrophoneType, 150)},
    {PartnerSpeakersWord4, AsIs(H::Speakers, 180)},
    {AudioBoostWord0, Formatted(H::AudioBoost, 150, Label(TextId::SettingAudioBoost))},
    {AudioBoostField, Formatted(H::AudioBoost, 150, Label(TextId::SettingAudioBoost))},
    {VoxPhoneWord0, Formatted(H::VoxPhone, 150)},
    {VoxIntercomWord0,
     Formatted(H::VoxIntercom, 230, Label(TextId::SettingVoxIntercom), Label(TextId::SettingVoxIntercom))},
    {IntercomConcurrentAudioWord1, Formatted(H::IntercomAudioMixing, 280)},
    {HdIntercomWord0, Formatted(H::HdIntercom, 160, Label(TextId::SettingHdIntercom))},
    {HdVoiceWord3, AsIs(H::HdVoice, 160)},
    {VoiceAssistantWord4, AsIs(H::VoiceAssistant, 240)},
    {VoicePromptWord0, AsIs(H::VoicePrompt, 130)},
    {SidetoneWord0, AsIs(H::Sidetone, 160)},
    {NoiseShieldWord0, Formatted(H::NoiseShield, 160, Label(TextId::SettingNoiseReduction))},
    {StationGuideWord0, AsIs(H::FmStationGuide, 190)},
    {VoxSensitivityWord1, AsIs(H::VoxSensitivity, 180)},
    {SmartVolumeWord1, AsIs(H::AdaptiveVolume, 170)},
    {BackdropVolumeWord1, AsIs(H::BackgroundAudioVolume, 220)},
    {BackdropSensitivityWord1, AsIs(H::BackdropSensitivity, 240)},
    {HdSpeakerWord1Bit13, AsIs(H::HdSpeakerAccessory, 180)},
    {AdvancedFeaturesWord1, AsIs(H::AdvancedFeatures, 240)},
    {HighQualityA2dpWord0, AsIs(H::HighQualityA2dp, 160)},
    {GuestModeWord0, AsIs(H::GuestMode, 260)},
    {VoiceCommandWord1, AsIs(H::VoiceCommand, 180)},
    {BackdropVolumeSetWord1, AsIs(H::BackgroundAudioVolume, 220)},
    {MicSensitivityWord1, AsIs(H::MicrophoneSensitivity, 240)},
});

constexpr auto kHelp3211 = Join(kLanguageHelp, kEqualizerHelp, kCommonHelp);
constexpr auto kHelpCommand = Join(kLanguageCommandHelp, kEqualizerHelp, kCommonHelp);
// Model 0x3215 always offers the band options; its help shows the presets
// text while the edited speakers are 9.
constexpr auto kHelp3215 = Join(kLanguageHelp,
                                std::to_array<HelpRule>({
                                    {HdSpeakerTypeWord4, AsIs(H::HdSpeakerAccessory, 180)},
                                    {EqualizerWideWord3, EqualizerPair(9)},
                                }),
                                kCommonHelp);
// The 0x3134 group below firmware 1.1 and the headsets without speaker
// accessories: the bands only, in a smaller box.
constexpr auto kHelpCommandBands = Join(kLanguageCommandHelp, kBandsHelp, kCommonHelp);
constexpr auto kHelpBands = Join(kLanguageHelp, kBandsHelp, kCommonHelp);
constexpr auto kHelpUnitLanguage = Join(kUnitLanguageHelp, kBandsHelp, kCommonHelp);
constexpr auto kHelp3156 = Join(
    kLanguageCommandHelp, std::to_array<HelpRule>({{EqualizerMusicWideWord3, AsIs(H::EqualizerPresetsShort, 270)}}),
    kCommonHelp);

// --- check boxes ---

constexpr auto kPlainChecks = std::to_array<ClickEffect>({
    On(PartnerMicWord4), Set(&P::SetPremiumPartnerMic, kUnchecked),
    On(AudioBoostWord0), PutBit(0, 10, kChecked),
    // Model 0x3221 shows its audio boost from the profile's member, while
    // the headset keeps it in word 0: both are written.
    On(AudioBoostField), Put(&P::m_nAudioBoost, kChecked), PutBit(0, 10, kChecked),
    On(VoxPhoneWord0), PutBit(0, 0, kUnchecked),
    On(VoxIntercomWord0), PutBit(0, 1, kUnchecked),
    On(VoiceAssistantWord4), PutBit(4, 8, kUnchecked),
    On(VoicePromptWord0), PutBit(0, 3, kChecked),
    On(HighQualityA2dpWord0), PutBit(0, 5, kUnchecked),
    On(SidetoneWord0), PutBit(0, 8, kUnchecked),
    On(NoiseShieldWord0), PutBit(0, 9, kChecked),
    On(StationGuideWord0), PutBit(0, 12, kUnchecked),
    On(GuestModeWord0), PutBit(0, 15, kUnchecked),
    On(BackdropVolumeWord1), PutBit(1, 6, kUnchecked),
    On(BackdropVolumeSetWord1), PutBit(1, 6, kChecked),
    On(VoiceCommandWord1), PutBit(1, 10, kUnchecked),
    On(AdvancedFeaturesWord1), PutBit(1, 12, kUnchecked),
    // The HD speaker accessory frees the equalizer.
    On(HdSpeakerWord1Bit13), PutBit(1, 13, kUnchecked),
        Grey(EqualizerWideWord3, While(Is(Bits(1, 13), 0))),
});

constexpr ValueTest kMixingOff = IsNot(Bits(1, 11), 0);
constexpr ValueTest kHdIntercomOff = IsNot(Bits(0, 11), 0);
constexpr ValueTest kHdVoiceOff = IsNot(Bits(3, 10), 0);

constexpr auto kHdChecks = std::to_array<ClickEffect>({
    On(HdIntercomWord0), PutBit(0, 11, kUnchecked),
        When(While(kHdIntercomOff), 2),
            PutBit(1, 11, Const(0)),
            RebuildGrid(),
    On(HdVoiceWord3), PutBit(3, 10, kUnchecked),
        When(While(kHdVoiceOff), 2),
            PutBit(1, 11, Const(0)),
            RebuildGrid(),
});

constexpr auto kChecks = Join(std::to_array<ClickEffect>({
                                  On(IntercomConcurrentAudioWord1), PutBit(1, 11, kUnchecked),
                                      When(While(kMixingOff), 3),
                                          PutBit(0, 11, Const(0)),
                                          PutBit(3, 10, Const(0)),
                                          RebuildGrid(),
                              }),
                              kHdChecks, kPlainChecks);

// Model 0x3215: mixing switches HD intercom on and greys it while off; the
// HD speaker accessory greys audio boost or the equalizer, and switched off
// it switches audio boost on.
constexpr auto kChecks3215 = Join(
    std::to_array<ClickEffect>({
        On(IntercomConcurrentAudioWord1), PutBit(1, 11, kUnchecked),
            When(While(kMixingOff), 2),
                PutBit(0, 11, Const(0)),
                RebuildGrid(),
            Grey(HdIntercomWord0, kIfUnchecked),
        On(HdSpeakerTypeWord4),
            When(kIfChecked, 1, 1),
                Set(&P::SetSpeakers3, Const(2)),
                Set(&P::SetSpeakers3, Const(0)),
            Grey(AudioBoostWord0, kIfUnchecked),
            Grey(EqualizerWideWord3, kIfChecked),
            When(kIfUnchecked, 2),
                PutBit(0, 10, Const(1)),
                RebuildCheckRow(AudioBoostWord0, While(IsNot(Bits(0, 10), 0)), kIfUnchecked),
    }),
    kHdChecks, kPlainChecks);

// Models 0x3116 to 0x3136: mixing greys HD intercom while off, and nothing
// else holds another setting.
constexpr auto kChecksOlder = Join(std::to_array<ClickEffect>({
                                       On(IntercomConcurrentAudioWord1), PutBit(1, 11, kUnchecked),
                                           Grey(HdIntercomWord0, kIfUnchecked),
                                       On(HdIntercomWord0), PutBit(0, 11, kUnchecked),
                                   }),
                                   kPlainChecks);

// --- choices ---

constexpr ValueSource kSpeakers3 = Getter(&P::GetSpeakers3);
constexpr ClickEffect kEqualizerForSpeakers =
    RebuildEqualizerRow(EqualizerWideWord3, While(Is(kSpeakers3, 9)), Getter(&P::GetAudioEqualizer));

constexpr auto kCommonChoices = std::to_array<ClickEffect>({
    On(HeadsetLanguageWord3), Set(&P::SetUnitLanguage2, Sel()),
    On(HeadsetLanguageAltWord3), Set(&P::SetUnitLanguage2, Sel()),
    On(UnitLanguageWord3), Set(&P::SetUnitLanguage2, Sel()),
    On(UnitLanguagePackWord3), Set(&P::SetUnitLanguage2, Sel()),
    On(EqualizerWideWord3), Set(&P::SetAudioEqualizer, Sel()),
    On(EqualizerMusicWideWord3), Set(&P::SetAudioEqualizer, Sel()),
    On(VoxSensitivityWord1), Set(&P::SetVoxSensitivity, Sel(1, 1)),
    On(SmartVolumeWord1), Set(&P::SetSmartVolumeControl, Sel()),
    On(BackdropSensitivityWord1), Set(&P::SetIntercomBackdropSensitivity, Sel(1, 1)),
    On(MicSensitivityWord1), Set(&P::SetIntercomBackdropSensitivity, Sel(1, 1)),
});

// The speakers choose the equalizer's options: the presets with the second.
constexpr auto kChoices = Join(kCommonChoices, std::to_array<ClickEffect>({
                                                   On(PartnerSpeakersWord4), Set(&P::SetSpeakers3, Sel()),
                                                       kEqualizerForSpeakers,
                                               }));
// The 0x3134 group also greys audio boost with the first speakers.
constexpr auto kChoices3134 = Join(kCommonChoices, std::to_array<ClickEffect>({
                                                       On(PartnerSpeakersWord4), Set(&P::SetSpeakers3, Sel()),
                                                           Grey(AudioBoostWord0, kIfSelZero),
                                                           kEqualizerForSpeakers,
                                                   }));

// --- the blocks ---

constexpr ClickRuleCase kRules3211[] = {{{}, kHelp3211, kChecks, kChoices}};
constexpr ClickRuleCase kRules3215[] = {{{}, kHelp3215, kChecks3215, kChoices}};
constexpr ClickRuleCase kRules[] = {{{}, kHelpCommand, kChecks, kChoices}};
constexpr ClickRuleCase kRules3134[] = {
    {{FirmwareBelow(1, 1)}, kHelpCommandBands, kChecks, kChoices3134},
    {{}, kHelpCommand, kChecks, kChoices3134},
};
constexpr ClickRuleCase kRulesBands[] = {{{}, kHelpBands, kChecks, kChoices}};
constexpr ClickRuleCase kRules3156[] = {{{}, kHelp3156, kChecks, kChoices}};
constexpr ClickRuleCase kRulesUnitLanguage[] = {{{}, kHelpUnitLanguage, kChecks, kChoices}};
constexpr ClickRuleCase kRulesOlder[] = {{{}, kHelpUnitLanguage, kChecksOlder, kChoices}};

constexpr ClickRuleBlock kBlocks[] = {
    {"0x3211", kRules3211},
    {"0x3215", kRules3215},
    {"0x3212 0x3216", kRules},
    {"0x3221", kRules},
    {"0x3134 0x3210 0x3218 0x3132", kRules3134},
    {"0x3217", kRules},
    {"0x3214", kRules},
    {"0x3232", kRules},
    {"0x3162 0x3900", kRulesBands},
    {"0x3260", kRulesBands},
    {"0x3156 0x3240 0x3213", kRules3156},
    {"0x3148 0x3154", kRulesUnitLanguage},
    {"0x3320", kRulesUnitLanguage},
    {"0x3310 0x3330", kRulesUnitLanguage},
    {"0x3116", kRulesOlder},
    {"0x3130", {}},  // no rows, no rules
    {"0x3118", kRulesOlder},
    {"0x3136", kRulesOlder},
    {"0x3142", kRulesOlder},
};

}  // namespace

std::span<const ClickRuleBlock> ClickRules3211To3142() { return kBlocks; }
