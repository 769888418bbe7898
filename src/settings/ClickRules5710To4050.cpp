// Click rules of the models 0x5710, 0x5623, 0x5622, 0x5624, 0x5524, 0x5536,
// 0x5522, 0x6210, 0x6400, 0x5910 and 0x5920; 0x5410 to 0x5420; 0x6010 to
// 0x6036; 0x3030 to 0x3060, 0x5560 to 0x5564 and 0x4050.
//
// Every one of these models keeps its settings in members of the profile
// (the VOX sensitivity and smart volume in their words, the language in word
// 1 and the emergency stop signal in word 2). A check writes its member with
// the polarity the grid reads it by, the same for every model, firmware and
// variant; the backdrop audio member, shown as audio mixing or as background
// audio, greys the rows it overrides. So the check and choice rules are one
// list for all, and the help boxes differ only in three texts: the VOX
// sensitivity of the three-level, the five-level 0x54xx and the 0x60xx
// models, and the background audio of 0x5410.
//
// What differs between the cases is how a column-2 click outside the rows
// counts: most of these models ignore it, while 0x5622 and 0x5624, and
// 0x5623 from firmware 1.1 to below 2.0, take it as a change and refresh the
// page. 0x5564 and 0x4050 show one choice row and have no check rule at all.
#include <array>

#include "settings/ClickRuleWriting.h"

namespace {

using namespace click_rules;
using P = CDeviceProfile;
using enum SettingId;
using H = SettingHelp;

// A help list made of a shared part and a part of its own.
template <std::size_t A, std::size_t B>
constexpr std::array<HelpRule, A + B> Join(const std::array<HelpRule, A>& a, const std::array<HelpRule, B>& b) {
  std::array<HelpRule, A + B> rules{};
  for (std::size_t i = 0; i < A; ++i) rules[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) rules[A + i] = b[i];
  return rules;
}

// --- help ---

// The boxes every model of these tables shows alike.
constexpr auto kSharedHelp = std::to_array<HelpRule>({
    {AudioBoostField, Formatted(H::AudioBoost, 150, Label(TextId::SettingAudioBoost))},
    {SmartVolumeLevel, AsIs(H::AdaptiveVolume, 170)},
    {VoxPhoneField, Formatted(H::VoxPhone, 150)},
    {VoxIntercomField,
     Formatted(H::VoxIntercom, 230, Label(TextId::SettingVoxIntercom), Label(TextId::SettingVoxIntercom))},
    {SourcePriorityField, Formatted(H::AudioSourcePriority, 230)},
    {HdVoiceField, AsIs(H::HdVoice, 160)},
    {HdIntercomField, Formatted(H::HdIntercom, 160, Label(TextId::SettingHdIntercom))},
    {VoicePromptField, AsIs(H::VoicePrompt, 130)},
    // Some descriptions pass this text through the formatter; it holds no
    // per-cent sign in any language, so it shows the same either way.
    {StationGuideField, AsIs(H::FmStationGuide, 190)},
    {HighQualityA2dpField, AsIs(H::HighQualityA2dp, 160)},
    {SidetoneField, AsIs(H::Sidetone, 160)},
    {NoiseShieldField, Formatted(H::NoiseShield, 160, Label(TextId::SettingNoiseReduction))},
});

// The models with audio mixing and three VOX levels, and the short grids.
constexpr auto kMixingHelp = Join(kSharedHelp, std::to_array<HelpRule>({
                                                   {ConcurrentAudioField, Formatted(H::AudioMixing, 280)},
                                                   {VoxSensitivityLowHigh, Formatted(H::VoxSensitivityLevels, 180)},
                                                   {UnitLanguageWord1, AsIs(H::UnitLanguage, 180)},
                                               }));

// The 0x54xx headsets: background audio and five VOX levels; 0x5410
// explains its background audio as music and GPS prompts.
constexpr auto kBackgroundHelp = Join(kSharedHelp, std::to_array<HelpRule>({
                                                       {BackdropAudioField, Formatted(H::BackgroundAudio, 280)},
                                                       {VoxSensitivityLevel, Formatted(H::VoxSensitivity, 180)},
                                                   }));
constexpr auto kMusicGpsHelp = Join(kSharedHelp, std::to_array<HelpRule>({
                                                     {BackdropAudioField, Formatted(H::BackgroundAudioMusicGps, 280)},
                                                     {VoxSensitivityLevel, Formatted(H::VoxSensitivity, 180)},
                                                 }));

// The 0x60xx headsets: route prompts, auto on-off, the emergency stop signal.
constexpr auto kRouteHelp = Join(kSharedHelp, std::to_array<HelpRule>({
                                                  {ConcurrentAudioNoMarkField, Formatted(H::AudioMixingShort, 260)},
                                                  {RoutePromptField, Formatted(H::RoutePromptPriority, 180)},
                                                  {AutoOnOffField, Formatted(H::AutoOnOff, 180)},
                                                  {VoxSensitivityLevel, Formatted(H::VoxSensitivityShort, 180)},
                                                  {EssConfigurationWord2, Formatted(H::EssConfiguration, 200)},
                                                  {EssSensitivityWord2, Formatted(H::EssSensitivity, 200)},
                                              }));

// --- checks ---

constexpr Predicate kWhileBackdrop = While(IsNot(Field(&P::m_nBackdropAudio), 0));

constexpr ClickEffect kChecks[] = {
    On(AudioBoostField), Put(&P::m_nAudioBoost, kChecked),
    On(VoicePromptField), Put(&P::m_nVoicePrompt, kChecked),
    On(NoiseShieldField), Put(&P::m_nIntercomNoiseShield, kChecked),
    On(VoxPhoneField), Put(&P::m_nHandsfreeVox, kUnchecked),
    On(VoxIntercomField), Put(&P::m_nIntercomVox, kUnchecked),
    On(HdIntercomField), Put(&P::m_nHdIntercom, kUnchecked),
    On(HdVoiceField), Put(&P::m_nHdVoice, kUnchecked),
    On(StationGuideField), Put(&P::m_nFmStationGuide, kUnchecked),
    On(HighQualityA2dpField), Put(&P::m_nBitpoolRate, kUnchecked),
    On(SidetoneField), Put(&P::m_nSidetone, kUnchecked),
    On(RoutePromptField), Put(&P::m_nRoutePromptPriority, kUnchecked),
    On(AutoOnOffField), Put(&P::m_nAutoOnOff, kUnchecked),
    // The backdrop audio greys what it overrides while it is on (its box
    // unchecked): the source priority, HD voice and HD intercom rows, or on
    // the 0x60xx headsets the route prompts and HD intercom rows. A layout
    // without one of these rows simply has nothing to grey there.
    On(ConcurrentAudioField), Put(&P::m_nBackdropAudio, kUnchecked),
        Grey(SourcePriorityField, kWhileBackdrop),
        Grey(HdVoiceField, kWhileBackdrop),
        Grey(HdIntercomField, kWhileBackdrop),
    On(BackdropAudioField), Put(&P::m_nBackdropAudio, kUnchecked),
        Grey(SourcePriorityField, kWhileBackdrop),
        Grey(HdVoiceField, kWhileBackdrop),
        Grey(HdIntercomField, kWhileBackdrop),
    On(ConcurrentAudioNoMarkField), Put(&P::m_nBackdropAudio, kUnchecked),
        Grey(RoutePromptField, kWhileBackdrop),
        Grey(HdIntercomField, kWhileBackdrop),
};

// --- choices ---

constexpr ClickEffect kChoices[] = {
    On(SourcePriorityField), Put(&P::m_nAudioSourcePriority, Sel()),
    On(VoxSensitivityLowHigh), Set(&P::SetVoxSensitivityWord, Sel(1, 1)),
    On(VoxSensitivityLevel), Set(&P::SetVoxSensitivityWord, Sel(1, 1)),
    On(SmartVolumeLevel), Set(&P::SetSmartVolumeControlWord, Sel()),
    On(UnitLanguageWord1), Set(&P::SetUnitLanguage3, Sel()),
    On(EssConfigurationWord2), Set(&P::SetEssConfiguration, Sel()),
    On(EssSensitivityWord2), Set(&P::SetEssSensitivity, Sel(1, 1)),
};

// --- cases ---

// A column-2 click outside the rows: ignored, or counted as a change.
constexpr ClickRuleCase kMixing[] = {{{}, kMixingHelp, kChecks, kChoices, CheckGuard::RowRange}};
constexpr ClickRuleCase kMixingCounted[] = {{{}, kMixingHelp, kChecks, kChoices}};
constexpr ClickRuleCase k5623[] = {
    {{FirmwareBelow(1, 1)}, kMixingHelp, kChecks, kChoices, CheckGuard::RowRange},
    {{FirmwareBelow(2, 0)}, kMixingHelp, kChecks, kChoices},
    {{}, kMixingHelp, kChecks, kChoices, CheckGuard::RowRange},
};
// One choice row and no check rule.
constexpr ClickRuleCase kLanguageOnly[] = {{{}, kMixingHelp, {}, kChoices, CheckGuard::NoLeaf}};
constexpr ClickRuleCase kBackground[] = {{{}, kBackgroundHelp, kChecks, kChoices, CheckGuard::RowRange}};
constexpr ClickRuleCase kMusicGps[] = {{{}, kMusicGpsHelp, kChecks, kChoices, CheckGuard::RowRange}};
constexpr ClickRuleCase kRoute[] = {{{}, kRouteHelp, kChecks, kChoices, CheckGuard::RowRange}};

// --- the blocks ---

constexpr ClickRuleBlock kBlocks[] = {
    {"0x5710", kMixing},
    {"0x5623", k5623},
    {"0x5622 0x5624", kMixingCounted},
    {"0x5524", kMixing},
    {"0x5536", kMixing},
    {"0x5522", kMixing},
    {"0x6210", kMixing},
    {"0x6400", kMixing},
    {"0x5910 0x5920", kMixing},
    {"0x5410", kMusicGps},
    {"0x5412", kBackground},
    {"0x5414", kBackground},
    {"0x5420", kBackground},
    {"0x5418", kBackground},
    {"0x5416", kBackground},
    {"0x6010 0x6012", kRoute},
    {"0x6014 0x6016", kRoute},
    {"0x6026", kRoute},
    {"0x6028 0x6030 0x6032 0x6036", kRoute},
    {"0x6034", kRoute},
    {"0x6018", kRoute},
    {"0x6020 0x6022 0x6024", kRoute},
    {"0x3030", kMixing},
    {"0x3032", kMixing},
    {"0x3050", kMixing},
    {"0x3060", kMixing},
    {"0x3040", kMixing},
    {"0x5560", kMixing},
    {"0x5562", kMixing},
    {"0x5564", kLanguageOnly},
    {"0x4050", kLanguageOnly},
};

}  // namespace

std::span<const ClickRuleBlock> ClickRules5710To4050() { return kBlocks; }
