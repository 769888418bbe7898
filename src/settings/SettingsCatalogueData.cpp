// The rows of the settings grid, model block by model block. Each block
// lists its row sets in the order of their tests; a row set is built when
// all its conditions hold and no earlier one's did. Rows are in grid order.
#include <array>

#include "device/ModelList.h"
#include "settings/SettingsCatalogue.h"

namespace {

using P = CDeviceProfile;
using enum SettingId;

// --- writing row sets ---

template <typename... Entries>
constexpr std::array<RowEntry, sizeof...(Entries)> Rows(Entries... entries) {
  return {RowEntry(entries)...};
}

// The rows of several pieces, one after the other.
template <std::size_t... N>
constexpr std::array<RowEntry, (N + ...)> Cat(const std::array<RowEntry, N>&... pieces) {
  std::array<RowEntry, (N + ...)> rows{};
  std::size_t at = 0;
  ((std::copy(pieces.begin(), pieces.end(), rows.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
  return rows;
}

constexpr RowEntry Grey(SettingId id, Greying greying) { return {id, greying}; }

// A row showing `alternative` while the edited profile passes `test`, else id.
constexpr RowEntry Either(SettingId id, SettingId alternative, ValueTest test, Greying greying = {}) {
  RowEntry row(id, greying);
  row.alternative = alternative;
  row.altWhen = test;
  return row;
}

// --- greyings ---

// Greyed while the backdrop audio member is not 0 (its row, where there is
// one, shows off).
constexpr Greying kGreyBackdrop = GreyWhile(IsNot(Field(&P::m_nBackdropAudio), 0));
// Greyed while the concurrent audio flag of word 2 is 0.
constexpr Greying kGreyConcurrentWord2 = GreyWhile(Is(Getter(&P::GetConcurrentAudio), 0));

// --- model 0x4210 ---
// Getters of words 0, 2, 3 and 4. The row sets split on m_nHidVariant3,
// then the firmware, then (from 2.2) the pair m_nHidVariant1, m_nHidVariant2.

constexpr RowEntry k4210Backdrop = Grey(BackdropSensitivityWord0, kGreyConcurrentWord2);
constexpr RowEntry k4210Navigation = Grey(NavigationAppWord2, kGreyConcurrentWord2);
constexpr auto k4210Concurrent = Rows(ConcurrentAudioWord2, k4210Backdrop, k4210Navigation);
constexpr auto k4210Intercom = Rows(VoxPhoneWord2, HdIntercomWord2, EightWayWord2, VoicePromptWord2);

// The HD speaker greyings: by the speaker bit of word 4 on variant 0,
// always on variants 2 and 7.
constexpr Greying kGreyHdBoost{HidVariant3(0), IsNot(Getter(&P::GetHdSpeakerAccessory2), 0), HidVariant3(2, 7)};
constexpr Greying kGreyHdSpeaker{kNever, {}, HidVariant3(2, 7)};
constexpr Greying kGreyHdEqualizer = GreyWhile(Is(Getter(&P::GetHdSpeakerAccessory2), 0));
constexpr auto k4210HdSpeaker = Rows(Grey(AudioBoostWord2, kGreyHdBoost), Grey(HdSpeakerWord4, kGreyHdSpeaker),
                                     Grey(EqualizerWord4, kGreyHdEqualizer));
constexpr Greying kGreyMotionVariant6{kNever, {}, HidVariant2(6)};

constexpr auto k4210Early = Rows(VoxPhoneWord2, SidetoneWord2, ConcurrentAudioWord2, k4210Backdrop);
constexpr auto k4210Motion = Rows(VoxPhoneWord2, SidetoneWord2, MotionSensorWord3, ConcurrentAudioWord2, k4210Backdrop,
                                  k4210Navigation);
constexpr auto k4210Intercom11 = Cat(k4210Concurrent, Rows(AudioBoostWord2, MotionSensorWord3), k4210Intercom,
                                     Rows(SidetoneWord2, NoiseShieldWord2));
constexpr auto k4210Volume13 = Cat(k4210Concurrent, Rows(AudioBoostWord2, SmartVolumeWord2, MotionSensorWord3),
                                   k4210Intercom, Rows(StationGuideWord2, SidetoneWord2, NoiseShieldWord2));
constexpr auto k4210Speakers15 =
    Cat(k4210Concurrent, Rows(SmartVolumeWord2, MotionSensorWord3), k4210Intercom,
        Rows(StationGuideWord2, SidetoneWord2, NoiseShieldWord2,
             Grey(AudioBoostWord2, GreyWhile(IsNot(Getter(&P::GetSpeakers2), 0))), SpeakersWord4,
             Grey(EqualizerMusicWord4, GreyWhile(Is(Getter(&P::GetSpeakers2), 0)))));
constexpr auto k4210HdSpeaker15 =
    Cat(k4210Concurrent, Rows(SmartVolumeWord2, Grey(MotionSensorWord3, kGreyMotionVariant6)), k4210Intercom,
        Rows(StationGuideWord2, SidetoneWord2, NoiseShieldWord2), k4210HdSpeaker);
constexpr auto k4210HdSpeaker14 = Cat(k4210Concurrent, Rows(SmartVolumeWord2, MotionSensorWord3), k4210Intercom,
                                      Rows(SidetoneWord2, NoiseShieldWord2), k4210HdSpeaker);
constexpr auto k4210HdSpeaker13 =
    Cat(k4210Concurrent, Rows(SmartVolumeWord2), k4210Intercom, Rows(SidetoneWord2, NoiseShieldWord2), k4210HdSpeaker);
constexpr auto k4210HdSpeakerGuide14 = Cat(k4210Concurrent, Rows(SmartVolumeWord2), k4210Intercom,
                                           Rows(StationGuideWord2, SidetoneWord2, NoiseShieldWord2), k4210HdSpeaker);

constexpr RowSetCase k4210[] = {
    {{HidVariant3(1), FirmwareBelow(1, 1)}, k4210Early},
    {{HidVariant3(1), FirmwareBelow(1, 2)}, k4210Motion},
    {{HidVariant3(1), FirmwareBelow(1, 5)}, k4210Intercom11},
    {{HidVariant3(1), FirmwareBelow(2, 5)}, k4210Volume13},
    {{HidVariant3(1)}, k4210Speakers15},
    {{FirmwareBelow(1, 1)}, k4210Early},
    {{FirmwareBelow(1, 2)}, k4210Motion},
    {{FirmwareBelow(1, 5)}, k4210Intercom11},
    {{FirmwareBelow(2, 0, 2, 3)}, k4210Volume13},
    {{FirmwareBelow(2, 2)}, k4210HdSpeaker15},
    {{HidVariant1(4), HidVariant2(5)}, k4210HdSpeaker14},
    {{HidVariant1(4), HidVariant2(6)}, k4210HdSpeaker13},
    {{HidVariant1(3), HidVariant2(6)}, k4210HdSpeakerGuide14},
    {{}, k4210HdSpeaker15},
};

// --- models 0x4310 to 0x4610, 0x2030, 0x4410 and 0x4430 ---
// Getters of words 0, 2 and 4; no firmware or variant is tested.

constexpr auto k4310Head = Rows(ConcurrentAudioWord2, k4210Backdrop, Grey(BackdropVolumeWord2, kGreyConcurrentWord2),
                               AudioBoostWord2, SmartVolumeWord2);
constexpr auto k4310Tail = Rows(HdIntercomWord2, EightWayWord2, VoicePromptWord2, StationGuideWord2, SidetoneWord2,
                                NoiseShieldWord2, VoiceCommandWord2);
constexpr auto k4310Rows = Cat(k4310Head, Rows(VoxPhoneWord2), k4310Tail);
constexpr auto k4610Rows = Cat(k4310Rows, Rows(WhiteLedWord4));
constexpr auto k4410Rows = Cat(k4310Head, k4310Tail);

constexpr RowSetCase k4310[] = {{{}, k4310Rows}};
constexpr RowSetCase k4610[] = {{{}, k4610Rows}};
constexpr RowSetCase k4410[] = {{{}, k4410Rows}};

// --- the 0x5424 group, 0x5426, 0x5520, 0x6112 and 0x6114 ---
// Members of the profile; the VOX sensitivity and smart volume words.

constexpr auto kBackdropGroup = Rows(ConcurrentAudioField, Grey(SourcePriorityField, kGreyBackdrop),
                                     Grey(HdVoiceField, kGreyBackdrop), Grey(HdIntercomField, kGreyBackdrop));
constexpr auto kBoostVox = Rows(AudioBoostField, VoxPhoneField, VoxIntercomField);

constexpr auto k5426Variant4 = Cat(kBoostVox, kBackdropGroup,
                                   Rows(VoxSensitivityLevel, SmartVolumeLevel, VoicePromptField, SidetoneField,
                                        NoiseShieldField));
constexpr auto k5426Guide = Cat(kBoostVox, kBackdropGroup,
                                Rows(VoxSensitivityLevel, SmartVolumeLevel, VoicePromptField, StationGuideField,
                                     SidetoneField, NoiseShieldField));
constexpr auto k5424Variant4 = Cat(Rows(UnitLanguageWord1), k5426Variant4);
constexpr auto k5424Guide = Cat(Rows(UnitLanguageWord1), k5426Guide);

constexpr auto k5520Early = Cat(kBoostVox, Rows(VoxSensitivityLevel, VoicePromptField, HighQualityA2dpField,
                                                SidetoneField, NoiseShieldField));
constexpr auto k5520Hd = Cat(kBoostVox, Rows(HdIntercomField, VoxSensitivityLevel, VoicePromptField,
                                             HighQualityA2dpField, SidetoneField, NoiseShieldField));
constexpr auto k5520HdGuide = Cat(kBoostVox, Rows(HdIntercomField, VoxSensitivityLevel, VoicePromptField,
                                                  StationGuideField, HighQualityA2dpField, SidetoneField,
                                                  NoiseShieldField));
constexpr auto k5520Backdrop = Cat(kBoostVox, kBackdropGroup,
                                   Rows(VoxSensitivityLevel, VoicePromptField, SidetoneField, NoiseShieldField));
constexpr auto k5520BackdropGuide = Cat(kBoostVox, kBackdropGroup,
                                        Rows(VoxSensitivityLevel, VoicePromptField, StationGuideField, SidetoneField,
                                             NoiseShieldField));
constexpr auto k6114Rows = Cat(kBoostVox, Rows(VoxSensitivityLevel, VoicePromptField, StationGuideField, SidetoneField,
                                               NoiseShieldField));

constexpr RowSetCase k5424[] = {{{HidVariant1(4)}, k5424Variant4}, {{}, k5424Guide}};
constexpr RowSetCase k5426[] = {{{HidVariant1(4)}, k5426Variant4}, {{}, k5426Guide}};
constexpr RowSetCase k5520[] = {
    {{FirmwareBelow(1, 1)}, k5520Early},
    {{FirmwareBelow(1, 3)}, k5520Hd},
    {{FirmwareBelow(2, 0)}, k5520HdGuide},
    {{HidVariant1(4)}, k5520Backdrop},
    {{}, k5520BackdropGuide},
};
constexpr RowSetCase k6112[] = {{{}, k5520BackdropGuide}};
constexpr RowSetCase k6114[] = {{{}, k6114Rows}};

// --- models 0x3300, 0x5534, 0x3340, 0x3341, 0x3400, 0x4023, 0x6322 and the
// 0x3052 group ---
// Language and equaliser in word 1; 0x3340 and 0x3341 also read its bits
// 12 and 13 and offer the languages of the device's language pack.

constexpr auto kVoxBackdrop = Cat(Rows(VoxPhoneField, VoxIntercomField), kBackdropGroup);
// Greyed while bit 13 of word 1 (the HD speaker bit) is 0.
constexpr Greying kGreySpeakerBit13 = GreyWhile(Is(Bits(1, 13), 0));

constexpr auto k3300Rows = Cat(Rows(UnitLanguageWord1, EqualizerWord1), kVoxBackdrop,
                               Rows(VoicePromptField, SidetoneField, NoiseShieldField));
constexpr auto k5534Variant4 = Cat(Rows(EqualizerWord1), kVoxBackdrop,
                                   Rows(HeadsetLanguageWord1, VoicePromptField, SidetoneField, NoiseShieldField));
constexpr auto k5534Guide = Cat(Rows(EqualizerWord1), kVoxBackdrop,
                                Rows(HeadsetLanguageWord1, VoicePromptField, StationGuideField, SidetoneField,
                                     NoiseShieldField));
constexpr auto k3341Rows = Cat(Rows(Grey(EqualizerWord1, kGreySpeakerBit13)), kVoxBackdrop,
                               Rows(UnitLanguagePackWord1, VoicePromptField, AdvancedFeaturesWord1));
constexpr auto k3340Rows = Cat(Rows(HdSpeakerWord1Bit13), k3341Rows);
// HD voice and HD intercom greyed by the backdrop member, which these
// grids do not show.
constexpr auto k4023Rows = Rows(VoxPhoneField, Grey(HdVoiceField, kGreyBackdrop), Grey(HdIntercomField, kGreyBackdrop),
                                HeadsetLanguageWord1, VoicePromptField);
constexpr auto k3400Rows = Cat(Rows(EqualizerWord1), k4023Rows);

constexpr RowSetCase k3300[] = {{{}, k3300Rows}};
constexpr RowSetCase k5534[] = {{{HidVariant1(4)}, k5534Variant4}, {{}, k5534Guide}};
constexpr RowSetCase k3340[] = {{{}, k3340Rows}};
constexpr RowSetCase k3341[] = {{{}, k3341Rows}};
constexpr RowSetCase k3400[] = {{{}, k3400Rows}};
constexpr RowSetCase k4023[] = {{{}, k4023Rows}};

// --- the chain of blocks ---

constexpr CatalogueBlock kCatalogue[] = {
    {"0x4210", k4210},
    {"0x4310 0x4350 0x4330", k4310},
    {"0x4510", k4310},
    {"0x4530", k4310},
    {"0x4610", k4610},
    {"0x2030", k4310},
    {"0x4410 0x4430", k4410},
    {"0x5424 0x5434 0x5430 0x5432 0x5428", k5424},
    {"0x5426", k5426},
    {"0x3300", k3300},
    {"0x5520", k5520},
    {"0x6112", k6112},
    {"0x6114", k6114},
    {"0x5534", k5534},
    {"0x3340", k3340},
    {"0x3341", k3341},
    {"0x3400", k3400},
    {"0x4023 0x6322", k4023},
    {"0x3052 0x3072 0x3082", k4023},
};

static_assert(device_rules::ListedOnce(kCatalogue, [](const CatalogueBlock& b) { return b.models; }),
              "a model code is named by two blocks, or a code is not a model code");

}  // namespace

std::span<const CatalogueBlock> SettingsCatalogueBlocks() { return kCatalogue; }
