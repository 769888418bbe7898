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
  // Each argument is converted to a RowEntry on its own, so bare setting ids and entries made by
  // Grey or Either can stand side by side in one call. The array length comes from the number of
  // arguments, so adding a row needs no count to be changed.
  return {RowEntry(entries)...};
}

// The rows of several lists, one after the other.
template <std::size_t... N>
constexpr std::array<RowEntry, (N + ...)> Cat(const std::array<RowEntry, N>&... lists) {
  // The total length is the sum of the list lengths, fixed at compile time. The array starts
  // value-initialised, which needs a default constructor for RowEntry, and the copies below then
  // overwrite all of it.
  std::array<RowEntry, (N + ...)> rows{};
  // Running offset of the next free slot. The fold over the comma operator runs left to right, so
  // the lists land in argument order. For k5426Variant4, the 3 rows of kBoostVox go to 0, the 4 of
  // kBackdropGroup to 3 and the last 5 to 7, which makes 12.
  std::size_t at = 0;
  ((std::copy(lists.begin(), lists.end(), rows.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
  return rows;
}

// Pairs a setting with its greying, so the same setting can be plain in one row set and greyed in
// another without a second id.
constexpr RowEntry Grey(SettingId id, Greying greying) { return {id, greying}; }

// A row showing `alternative` while the edited profile passes `test`, else id.
constexpr RowEntry Either(SettingId id, SettingId alternative, ValueTest test, Greying greying = {}) {
  // Both ids live in one entry, so the grid keeps a single row at this place whichever of the two
  // is shown. The greying belongs to the entry and not to one of the ids, so it is the same for
  // both.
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
// Greyed by the same flag as the backdrop row. Both entries have names because k4210Early and
// k4210Motion also place them outside k4210Concurrent.
constexpr RowEntry k4210Navigation = Grey(NavigationAppWord2, kGreyConcurrentWord2);
// The concurrent audio row comes first and is itself not greyed, since its flag decides whether
// the two rows after it can be used.
constexpr auto k4210Concurrent = Rows(ConcurrentAudioWord2, k4210Backdrop, k4210Navigation);
// These four rows keep the same order in all the sets from k4210Intercom11 on; the rows that
// differ between those sets are placed before and after them.
constexpr auto k4210Intercom = Rows(VoxPhoneWord2, HdIntercomWord2, EightWayWord2, VoicePromptWord2);

// The HD speaker greyings: by the speaker bit of word 4 on variant 0,
// always on variants 2 and 7.
constexpr Greying kGreyHdBoost{HidVariant3(0), IsNot(Getter(&P::GetHdSpeakerAccessory2), 0), HidVariant3(2, 7)};
// kNever with an empty test switches the value part off, which leaves the last member alone to
// grey the row. The speaker row is therefore greyed by the device variant and not by what the
// profile holds.
constexpr Greying kGreyHdSpeaker{kNever, {}, HidVariant3(2, 7)};
// Tests the value the other way round from kGreyHdBoost. On variant 0 exactly one of the two rows
// is greyed: value 0 greys the equaliser, any other value greys audio boost. This greying has no
// variant condition, so on variants 2 and 7 the equaliser still follows the value while audio
// boost stays greyed.
constexpr Greying kGreyHdEqualizer = GreyWhile(Is(Getter(&P::GetHdSpeakerAccessory2), 0));
// This tail brings its own audio boost row. Sets that end with it must not also list
// AudioBoostWord2 near the start, as k4210Volume13 does, or the setting would show twice.
constexpr auto k4210HdSpeaker = Rows(Grey(AudioBoostWord2, kGreyHdBoost), Grey(HdSpeakerWord4, kGreyHdSpeaker),
                                     Grey(EqualizerWord4, kGreyHdEqualizer));
// Matters only where k4210HdSpeaker15 is chosen. From firmware 2.2 the pairs 4, 6 and 3, 6 are
// caught by earlier cases whose sets have no motion sensor row at all.
constexpr Greying kGreyMotionVariant6{kNever, {}, HidVariant2(6)};

// Used twice in the table below, once for variant 1 and once for the other variants, so a change
// here reaches both.
constexpr auto k4210Early = Rows(VoxPhoneWord2, SidetoneWord2, ConcurrentAudioWord2, k4210Backdrop);
// Follows k4210Early from firmware 1.1, with the motion sensor row in the middle and the
// navigation row at the end.
constexpr auto k4210Motion = Rows(VoxPhoneWord2, SidetoneWord2, MotionSensorWord3, ConcurrentAudioWord2, k4210Backdrop,
                                  k4210Navigation);
// The number that ends the names from here to k4210HdSpeakerGuide14 is the row count: here 3 + 2 +
// 4 + 2 = 11. It is not a firmware version; this set serves 1.2 up to but not including 1.5.
// Rename the set when its length changes.
constexpr auto k4210Intercom11 = Cat(k4210Concurrent, Rows(AudioBoostWord2, MotionSensorWord3), k4210Intercom,
                                     Rows(SidetoneWord2, NoiseShieldWord2));
// Adds smart volume and the station guide to the rows of k4210Intercom11, each in the middle of
// the list, which is why the set is put together anew and not extended.
constexpr auto k4210Volume13 = Cat(k4210Concurrent, Rows(AudioBoostWord2, SmartVolumeWord2, MotionSensorWord3),
                                   k4210Intercom, Rows(StationGuideWord2, SidetoneWord2, NoiseShieldWord2));
// Audio boost moves from the upper part to the end, next to the speakers row that decides about
// it. With a speakers value of 0 the music equaliser is greyed and audio boost is open; with any
// other value it is the reverse.
constexpr auto k4210Speakers15 =
    Cat(k4210Concurrent, Rows(SmartVolumeWord2, MotionSensorWord3), k4210Intercom,
        Rows(StationGuideWord2, SidetoneWord2, NoiseShieldWord2,
             Grey(AudioBoostWord2, GreyWhile(IsNot(Getter(&P::GetSpeakers2), 0))), SpeakersWord4,
             Grey(EqualizerMusicWord4, GreyWhile(Is(Getter(&P::GetSpeakers2), 0)))));
// Serves two cases of the table: firmware below 2.2, and the last one, which takes the variant
// pairs not named before it.
constexpr auto k4210HdSpeaker15 =
    Cat(k4210Concurrent, Rows(SmartVolumeWord2, Grey(MotionSensorWord3, kGreyMotionVariant6)), k4210Intercom,
        Rows(StationGuideWord2, SidetoneWord2, NoiseShieldWord2), k4210HdSpeaker);
// The set for the pair 4, 5. It has no station guide, and its motion sensor row needs no greying
// because m_nHidVariant2 is 5 here and kGreyMotionVariant6 asks for 6.
constexpr auto k4210HdSpeaker14 = Cat(k4210Concurrent, Rows(SmartVolumeWord2, MotionSensorWord3), k4210Intercom,
                                      Rows(SidetoneWord2, NoiseShieldWord2), k4210HdSpeaker);
// k4210HdSpeaker14 without the motion sensor row, for the pair 4, 6.
constexpr auto k4210HdSpeaker13 =
    Cat(k4210Concurrent, Rows(SmartVolumeWord2), k4210Intercom, Rows(SidetoneWord2, NoiseShieldWord2), k4210HdSpeaker);
// Adds the station guide to k4210HdSpeaker13, for the pair 3, 6. Its 14 rows are not those of
// k4210HdSpeaker14, which has the motion sensor in place of the guide.
constexpr auto k4210HdSpeakerGuide14 = Cat(k4210Concurrent, Rows(SmartVolumeWord2), k4210Intercom,
                                           Rows(StationGuideWord2, SidetoneWord2, NoiseShieldWord2), k4210HdSpeaker);

// The fifth case tests the variant alone, so a device with m_nHidVariant3 = 1 stops there at the
// latest and the later cases see other variants only. The pair tests stand after the 2.2 bound and
// so apply from 2.2 on. Moved above it, they would take older firmware too. The empty condition
// list holds for any device and has to stay last.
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
// Head and tail are kept apart because the VOX phone row stands between them in one grid and is
// missing from the other.
constexpr auto k4310Tail = Rows(HdIntercomWord2, EightWayWord2, VoicePromptWord2, StationGuideWord2, SidetoneWord2,
                                NoiseShieldWord2, VoiceCommandWord2);
// 5 + 1 + 7 = 13 rows, with VOX phone as the sixth.
constexpr auto k4310Rows = Cat(k4310Head, Rows(VoxPhoneWord2), k4310Tail);
// Extends k4310Rows at the end, so a row added there also shows on 0x4610.
constexpr auto k4610Rows = Cat(k4310Rows, Rows(WhiteLedWord4));
// The same 12 rows as k4310Rows without VOX phone.
constexpr auto k4410Rows = Cat(k4310Head, k4310Tail);

// Four blocks of the chain point to this table: 0x4310 with its two companions, 0x4510, 0x4530 and
// 0x2030. A firmware or variant case added here would apply to all of them.
constexpr RowSetCase k4310[] = {{{}, k4310Rows}};
constexpr RowSetCase k4610[] = {{{}, k4610Rows}};
constexpr RowSetCase k4410[] = {{{}, k4410Rows}};

// --- the 0x5424 group, 0x5426, 0x5520, 0x6112 and 0x6114 ---
// Members of the profile; the VOX sensitivity and smart volume words.

constexpr auto kBackdropGroup = Rows(ConcurrentAudioField, Grey(SourcePriorityField, kGreyBackdrop),
                                     Grey(HdVoiceField, kGreyBackdrop), Grey(HdIntercomField, kGreyBackdrop));
// The opening rows of many sets further down, in this order. Sets that place audio boost elsewhere
// start with kVoxBackdrop or write their rows out, so that it is not listed twice.
constexpr auto kBoostVox = Rows(AudioBoostField, VoxPhoneField, VoxIntercomField);

// HD intercom is not listed separately because kBackdropGroup already contains it, with its
// greying.
constexpr auto k5426Variant4 = Cat(kBoostVox, kBackdropGroup,
                                   Rows(VoxSensitivityLevel, SmartVolumeLevel, VoicePromptField, SidetoneField,
                                        NoiseShieldField));
// The variant 4 rows plus the station guide. The guide stands between voice prompt and sidetone,
// so it cannot be appended and the tail is written out again; keep the two tails in step.
constexpr auto k5426Guide = Cat(kBoostVox, kBackdropGroup,
                                Rows(VoxSensitivityLevel, SmartVolumeLevel, VoicePromptField, StationGuideField,
                                     SidetoneField, NoiseShieldField));
// Built on the 0x5426 set, so a change to k5426Variant4 also changes the 0x5424 group, one row
// further down.
constexpr auto k5424Variant4 = Cat(Rows(UnitLanguageWord1), k5426Variant4);
constexpr auto k5424Guide = Cat(Rows(UnitLanguageWord1), k5426Guide);

// The rows grow with the firmware: HD intercom joins from 1.1 and the station guide from 1.3. From
// 2.0 the backdrop group replaces the single HD intercom row and the high quality A2DP row is
// gone.
constexpr auto k5520Early = Cat(kBoostVox, Rows(VoxSensitivityLevel, VoicePromptField, HighQualityA2dpField,
                                                SidetoneField, NoiseShieldField));
// HD intercom is plain here, since these older sets have no backdrop row that could grey it.
constexpr auto k5520Hd = Cat(kBoostVox, Rows(HdIntercomField, VoxSensitivityLevel, VoicePromptField,
                                             HighQualityA2dpField, SidetoneField, NoiseShieldField));
constexpr auto k5520HdGuide = Cat(kBoostVox, Rows(HdIntercomField, VoxSensitivityLevel, VoicePromptField,
                                                  StationGuideField, HighQualityA2dpField, SidetoneField,
                                                  NoiseShieldField));
constexpr auto k5520Backdrop = Cat(kBoostVox, kBackdropGroup,
                                   Rows(VoxSensitivityLevel, VoicePromptField, SidetoneField, NoiseShieldField));
// Also the whole grid of model 0x6112, which is given these rows without a firmware or variant
// test.
constexpr auto k5520BackdropGuide = Cat(kBoostVox, kBackdropGroup,
                                        Rows(VoxSensitivityLevel, VoicePromptField, StationGuideField, SidetoneField,
                                             NoiseShieldField));
// k5520BackdropGuide without the backdrop group, so nothing in this grid is greyed.
constexpr auto k6114Rows = Cat(kBoostVox, Rows(VoxSensitivityLevel, VoicePromptField, StationGuideField, SidetoneField,
                                               NoiseShieldField));

constexpr RowSetCase k5424[] = {{{HidVariant1(4)}, k5424Variant4}, {{}, k5424Guide}};
constexpr RowSetCase k5426[] = {{{HidVariant1(4)}, k5426Variant4}, {{}, k5426Guide}};
// The variant is tested only after the three firmware cases. A device with m_nHidVariant1 = 4
// therefore gets k5520HdGuide, with its station guide row, on firmware 1.4, and k5520Backdrop,
// without it, from 2.0.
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

// 2 + 6 + 3 = 11 rows. Language and equaliser come before the VOX rows here, while the 0x5534 sets
// keep the equaliser first and place the language after the backdrop group.
constexpr auto k3300Rows = Cat(Rows(UnitLanguageWord1, EqualizerWord1), kVoxBackdrop,
                               Rows(VoicePromptField, SidetoneField, NoiseShieldField));
constexpr auto k5534Variant4 = Cat(Rows(EqualizerWord1), kVoxBackdrop,
                                   Rows(HeadsetLanguageWord1, VoicePromptField, SidetoneField, NoiseShieldField));
// Differs from k5534Variant4 by the station guide row alone, which again stands inside the tail.
constexpr auto k5534Guide = Cat(Rows(EqualizerWord1), kVoxBackdrop,
                                Rows(HeadsetLanguageWord1, VoicePromptField, StationGuideField, SidetoneField,
                                     NoiseShieldField));
// The equaliser follows bit 13 of word 1 although this grid has no row for that bit; k3340Rows
// puts one in front.
constexpr auto k3341Rows = Cat(Rows(Grey(EqualizerWord1, kGreySpeakerBit13)), kVoxBackdrop,
                               Rows(UnitLanguagePackWord1, VoicePromptField, AdvancedFeaturesWord1));
// The speaker row goes first, directly above the equaliser that its bit greys. The other rows are
// shared, so a change to k3341Rows reaches both models.
constexpr auto k3340Rows = Cat(Rows(HdSpeakerWord1Bit13), k3341Rows);
// HD voice and HD intercom greyed by the backdrop member, which these
// grids do not show.
constexpr auto k4023Rows = Rows(VoxPhoneField, Grey(HdVoiceField, kGreyBackdrop), Grey(HdIntercomField, kGreyBackdrop),
                                HeadsetLanguageWord1, VoicePromptField);
// The 0x4023 rows with an equaliser on top, including both greyings by the backdrop member.
constexpr auto k3400Rows = Cat(Rows(EqualizerWord1), k4023Rows);

constexpr RowSetCase k3300[] = {{{}, k3300Rows}};
constexpr RowSetCase k5534[] = {{{HidVariant1(4)}, k5534Variant4}, {{}, k5534Guide}};
constexpr RowSetCase k3340[] = {{{}, k3340Rows}};
constexpr RowSetCase k3341[] = {{{}, k3341Rows}};
constexpr RowSetCase k3400[] = {{{}, k3400Rows}};
// Two blocks use this table, 0x4023 with 0x6322 and the 0x3052 group, so a case added for one
// would also apply to the other.
constexpr RowSetCase k4023[] = {{{}, k4023Rows}};

// --- the intercoms with two device layouts ---
// m_nHidVariant1 = 4 or not; the second layout adds the station guide.

constexpr auto kTwoLayoutsVariant4 = Cat(Rows(EqualizerWord1), kVoxBackdrop, Rows(HeadsetLanguageWord1, VoicePromptField));
// The guide is the last row in this layout, so the second set can be the first one with a row
// appended, and the two cannot drift apart.
constexpr auto kTwoLayoutsGuide = Cat(kTwoLayoutsVariant4, Rows(StationGuideField));
// kTwoLayoutsVariant4 without the equaliser row: 6 + 2 = 8 rows.
constexpr auto k5592Variant4 = Cat(kVoxBackdrop, Rows(HeadsetLanguageWord1, VoicePromptField));
constexpr auto k5592Guide = Cat(k5592Variant4, Rows(StationGuideField));
// Model 0x5552 greys its HD voice row by the backdrop member it does not
// show, and reads its language from word 2 in the second layout.
constexpr auto k5552Variant4 =
    Rows(EqualizerWord1, Grey(HdVoiceField, kGreyBackdrop), HeadsetLanguageWord1, VoicePromptField);
// Written out in full because the language row itself differs between the layouts:
// HeadsetLanguageWord1 with m_nHidVariant1 = 4, HeadsetLanguageWord2 otherwise. Appending the
// guide to k5552Variant4 would keep the wrong language row.
constexpr auto k5552Guide =
    Rows(EqualizerWord1, Grey(HdVoiceField, kGreyBackdrop), HeadsetLanguageWord2, VoicePromptField, StationGuideField);

// Shared by three blocks of the chain, those that begin with 0x5590, 0x6900 and 0x5591.
constexpr RowSetCase kTwoLayouts[] = {{{HidVariant1(4)}, kTwoLayoutsVariant4}, {{}, kTwoLayoutsGuide}};
constexpr RowSetCase k5552[] = {{{HidVariant1(4)}, k5552Variant4}, {{}, k5552Guide}};
constexpr RowSetCase k5592[] = {{{HidVariant1(4)}, k5592Variant4}, {{}, k5592Guide}};

// --- the intercom and camera model 0x5510 ---
// Intercom rows, then the camera words: photo and video modes, intervals,
// microphone gain, date caption, the sound recording switch with its four
// sources and the camera sleep.

// Greyed while the sound recording row shows on (its bit is 0).
constexpr Greying kGreySoundRecording = GreyWhile(Is(Getter(&P::GetSpeakerSoundRecording), 0));
// The four source rows share one greying, so they become greyed or open together. The switch
// itself has none, which leaves it usable in both states. It stands directly above the sources it
// governs.
constexpr auto kRecording = Rows(DateCaptionCamera, SoundRecordingCamera, Grey(RecordMusicCamera, kGreySoundRecording),
                                 Grey(RecordFmRadioCamera, kGreySoundRecording),
                                 Grey(RecordIntercomCamera, kGreySoundRecording),
                                 Grey(RecordPhoneCamera, kGreySoundRecording), CameraSleepCamera);
// The seven rows used from firmware 2.0. Older firmware gets a shorter list, written out in
// k5510Early, with a different video mode row and without the tagging and loop intervals and the
// microphone gain.
constexpr auto kCameraModes = Rows(PhotoModeCamera, VideoModeCamera, VideoResolutionCamera, TimelapseIntervalCamera,
                                   TaggingIntervalCamera, LoopIntervalCamera, VideoMicGainCamera);
// No set that contains kBackdropGroup has the high quality A2DP row. Those sets write sidetone and
// noise shield out themselves; using this list there would bring the A2DP row back.
constexpr auto kA2dpSidetoneShield = Rows(HighQualityA2dpField, SidetoneField, NoiseShieldField);

// VideoModeTwoCamera stands where later firmware has VideoModeCamera. The set has 3 + 1 + 3 + 4 +
// 7 = 18 rows.
constexpr auto k5510Early = Cat(kBoostVox, Rows(VoicePromptField), kA2dpSidetoneShield,
                                Rows(PhotoModeCamera, VideoModeTwoCamera, VideoResolutionCamera, TimelapseIntervalCamera),
                                kRecording);
// From 2.0: HD intercom joins, plain, and the camera part takes its full form.
constexpr auto k5510Modes = Cat(kBoostVox, Rows(HdIntercomField, VoicePromptField), kA2dpSidetoneShield, kCameraModes,
                                kRecording);
// From 2.2: the same rows as k5510Modes with the station guide after the voice prompt.
constexpr auto k5510Guide = Cat(kBoostVox, Rows(HdIntercomField, VoicePromptField, StationGuideField),
                                kA2dpSidetoneShield, kCameraModes, kRecording);
// From 3.0: HD intercom now comes from the backdrop group, with its greying, so it is not listed
// next to the voice prompt any more.
constexpr auto k5510Backdrop = Cat(kBoostVox, kBackdropGroup, Rows(VoicePromptField, StationGuideField, SidetoneField,
                                                                   NoiseShieldField),
                                   kCameraModes, kRecording);

// The bounds are exclusive and rise, so each case begins where the one before it ends: firmware
// 2.1 fails the first test and takes k5510Modes, while 2.2 already takes k5510Guide.
constexpr RowSetCase k5510[] = {
    {{FirmwareBelow(2, 0)}, k5510Early},
    {{FirmwareBelow(2, 2)}, k5510Modes},
    {{FirmwareBelow(3, 0)}, k5510Guide},
    {{}, k5510Backdrop},
};

// --- the intercoms with firmware-dependent rows ---

constexpr auto kListA = Cat(kBoostVox, Rows(HdIntercomField, VoxSensitivityLevel, VoicePromptField, StationGuideField),
                            kA2dpSidetoneShield);
// Used by five tables: 0x5610, 0x5580, 0x5570, 0x5576 and 0x5530. Some use it for a range of
// firmware only, so check their bounds before changing a row here.
constexpr auto kListC = Cat(kBoostVox, kBackdropGroup, Rows(VoicePromptField, StationGuideField, SidetoneField,
                                                            NoiseShieldField));
// kListA without VOX sensitivity and station guide. The tables for 0x5610, 0x5530, 0x5710, 0x5623
// and 0x5910 use it for firmware below a bound of their own.
constexpr auto kListH = Cat(kBoostVox, Rows(HdIntercomField, VoicePromptField), kA2dpSidetoneShield);

// The HD speaker of word 1 bit 9: audio boost greyed while the accessory is
// off, the equaliser while it is on.
constexpr Greying kGreyBoostBySpeaker = GreyWhile(IsNot(Getter(&P::GetHdSpeakerAccessory), 0));
// The opposite test to kGreyBoostBySpeaker on the same getter, so in k5580Speaker exactly one of
// the two rows is greyed: the equaliser at 0, audio boost at any other value.
constexpr Greying kGreyEqualizerBySpeaker = GreyWhile(Is(Getter(&P::GetHdSpeakerAccessory), 0));
// Model 0x5570: by the accessory on variant 0, always on variant 2.
constexpr Greying kGreyBoost5570{HidVariant3(0), IsNot(Getter(&P::GetHdSpeakerAccessory), 0), HidVariant3(2)};
// Depends on the variant alone. On variant 2 both the speaker row and audio boost are greyed
// whatever the profile holds, while the equaliser still follows the stored value.
constexpr Greying kGreySpeaker5570{kNever, {}, HidVariant3(2)};

// Row for row the same as k5520BackdropGuide, but a separate list: a change to one does not reach
// the other.
constexpr auto k5526Backdrop = Cat(kBoostVox, kBackdropGroup, Rows(VoxSensitivityLevel, VoicePromptField,
                                                                   StationGuideField, SidetoneField, NoiseShieldField));
constexpr auto k5610Early = Cat(kBoostVox, Rows(VoicePromptField), kA2dpSidetoneShield);
// Also used by the 0x5710 and 0x5910 tables for their newer firmware, so despite its name it is
// not limited to early versions there.
constexpr auto k5580Early = Cat(kBoostVox, Rows(HdIntercomField, VoicePromptField, StationGuideField),
                                kA2dpSidetoneShield);
// Starts with kVoxBackdrop and not kBoostVox, because audio boost moves down into the group with
// the speaker and the equaliser.
constexpr auto k5580Speaker = Cat(kVoxBackdrop, Rows(VoicePromptField, StationGuideField, SidetoneField, NoiseShieldField,
                                                     Grey(AudioBoostField, kGreyBoostBySpeaker), HdSpeakerWord1Bit9,
                                                     Grey(EqualizerWord1, kGreyEqualizerBySpeaker)));
// The same three rows as at the end of k5580Speaker, but with greyings that also depend on the
// variant. Kept apart because both layouts of 0x5570 end with it.
constexpr auto k5570Tail = Rows(Grey(AudioBoostField, kGreyBoost5570), Grey(HdSpeakerWord1Bit9, kGreySpeaker5570),
                                Grey(EqualizerWord1, kGreyEqualizerBySpeaker));
constexpr auto k5570Variant4 = Cat(kVoxBackdrop, Rows(VoicePromptField, SidetoneField, NoiseShieldField), k5570Tail);
constexpr auto k5570Guide =
    Cat(kVoxBackdrop, Rows(VoicePromptField, StationGuideField, SidetoneField, NoiseShieldField), k5570Tail);
// kListC moved down by one row.
constexpr auto k5576Rows = Cat(Rows(AutoRecordingField), kListC);
// HD voice and HD intercom are plain here because the set has no backdrop row. Model 0x5532 uses
// it for any firmware, 0x5530 only from 1.4 up to 2.0.
constexpr auto k5530HdVoice = Cat(kBoostVox, Rows(HdVoiceField, HdIntercomField, VoicePromptField, StationGuideField),
                                  kA2dpSidetoneShield);
// kListC without the station guide.
constexpr auto k5530Variant4 = Cat(kBoostVox, kBackdropGroup, Rows(VoicePromptField, SidetoneField, NoiseShieldField));
// The set for firmware below 1.2. The next one, k5550Early, is for newer firmware and differs only
// in having no HD intercom row.
constexpr auto k5550Hd = Rows(AudioBoostField, HdIntercomField, VoicePromptField, StationGuideField, HighQualityA2dpField,
                              NoiseShieldField);
// Also used for 0x5524 from firmware 1.1 up to 2.0 and, at any firmware, for 0x5536 and 0x5522.
constexpr auto k5550Early =
    Rows(AudioBoostField, VoicePromptField, StationGuideField, HighQualityA2dpField, NoiseShieldField);
// kBackdropGroup cannot be used here because it would add an HD intercom row; its other three rows
// are repeated with the same greyings.
constexpr auto k5550Backdrop =
    Rows(AudioBoostField, ConcurrentAudioField, Grey(SourcePriorityField, kGreyBackdrop),
         Grey(HdVoiceField, kGreyBackdrop), VoicePromptField, StationGuideField, NoiseShieldField);

constexpr RowSetCase k5526[] = {{{FirmwareBelow(2, 0)}, kListA}, {{}, k5526Backdrop}};
constexpr RowSetCase k5720[] = {{{}, kListA}};
constexpr RowSetCase k5610[] = {{{FirmwareBelow(1, 1)}, k5610Early}, {{FirmwareBelow(2, 0)}, kListH}, {{}, kListC}};
// Firmware 2.3 is not below 2.0 but is below 2.6 and takes kListC; 2.6 itself takes k5580Speaker.
constexpr RowSetCase k5580[] = {{{FirmwareBelow(2, 0)}, k5580Early}, {{FirmwareBelow(2, 6)}, kListC}, {{}, k5580Speaker}};
// The variant counts only from firmware 1.4. Below that, a device with m_nHidVariant1 = 4 also
// gets kListC with its station guide.
constexpr RowSetCase k5570[] = {
    {{FirmwareBelow(1, 4)}, kListC}, {{HidVariant1(4)}, k5570Variant4}, {{}, k5570Guide}};
constexpr RowSetCase k5576[] = {{{}, k5576Rows}};
// kListC appears twice on purpose. The 2.1 case gives it to any device from 2.0 up to 2.1; without
// that case a device with m_nHidVariant1 = 4 would lose the station guide row there already.
constexpr RowSetCase k5530[] = {
    {{FirmwareBelow(1, 4)}, kListH},
    {{FirmwareBelow(2, 0)}, k5530HdVoice},
    {{FirmwareBelow(2, 1)}, kListC},
    {{HidVariant1(4)}, k5530Variant4},
    {{}, kListC},
};
constexpr RowSetCase k5532[] = {{{}, k5530HdVoice}};
constexpr RowSetCase k5550[] = {{{FirmwareBelow(1, 2)}, k5550Hd}, {{FirmwareBelow(2, 0)}, k5550Early}, {{}, k5550Backdrop}};

// --- small units and models without rows ---

// Model 0x6038 greys HD intercom by the backdrop member it does not show.
constexpr auto k6038Rows = Rows(AudioBoostField, Grey(HdIntercomField, kGreyBackdrop), SidetoneField, NoiseShieldField,
                                RoutePromptField, AutoOffWord1, SimpleInterfaceWord1, VoxPhoneField, VoxSensitivityLevel,
                                VoicePromptField, HeadsetLanguageNibbleWord1);
constexpr auto k3085Rows = Rows(HeadsetLanguageWord1, VoicePromptField);
constexpr auto k6310Rows = Rows(UnitLanguageWord1, VoicePromptField);
// Also the variant 4 set of model 0x3070, whose other layout adds the station guide before
// sidetone.
constexpr auto k3080Rows = Rows(UnitLanguageWord1, VoicePromptField, SidetoneField);
constexpr auto k3070Guide = Rows(UnitLanguageWord1, VoicePromptField, StationGuideField, SidetoneField);
// The HD rows carry no greying here, unlike those of 0x6038 and 0x4023. Three blocks use these
// rows.
constexpr auto k6320Rows =
    Rows(UnitLanguageWord1, VoxPhoneField, HdVoiceField, HdIntercomField, VoicePromptField, NoiseShieldField);
// The channel and volume rows come from different words, and this grid has no voice prompt row.
constexpr auto k3560Rows = Rows(ChannelWord0, VolumeWord1);
constexpr auto k3570Rows = Rows(ChannelWord0);

constexpr RowSetCase k6038[] = {{{}, k6038Rows}};
constexpr RowSetCase k3085[] = {{{}, k3085Rows}};
constexpr RowSetCase k6310[] = {{{}, k6310Rows}};
constexpr RowSetCase k3080[] = {{{}, k3080Rows}};
constexpr RowSetCase k3070[] = {{{HidVariant1(4)}, k3080Rows}, {{}, k3070Guide}};
constexpr RowSetCase k6320[] = {{{}, k6320Rows}};
// The channel units' rows have no help button.
constexpr RowSetCase k3560[] = {{{}, k3560Rows, false}};
// The third member is given only in this table and the one above; the other tables leave it at its
// default.
constexpr RowSetCase k3570[] = {{{}, k3570Rows, false}};

// --- the 0x3110 intercom family ---
// Bits and small fields of words 0, 1, 3 and 4.

// Greyed while bit 11 of word 1 is 1 (concurrent audio shows off).
constexpr Greying kGreyIntercomMixOff = GreyWhile(IsNot(Bits(1, 11), 0));
// Named because several sets need the same greyed row. Each of them also has the concurrent audio
// row that can open it again.
constexpr RowEntry kHdIntercomGreyed = Grey(HdIntercomWord0, kGreyIntercomMixOff);
// Shared by the 0x3110 family and, through kCore8 and kCore9, by the headset sets further down.
constexpr auto kVoxPhoneIntercom = Rows(VoxPhoneWord0, VoxIntercomWord0);
constexpr auto kPromptToShield = Rows(VoicePromptWord0, HighQualityA2dpWord0, SidetoneWord0, NoiseShieldWord0);
// Kept without the voice command row because the headset sets end with these four rows;
// kLevelsCommand adds the command for the intercoms.
constexpr auto kVolumeTail = Rows(VoxSensitivityWord1, SmartVolumeWord1, BackdropVolumeWord1, BackdropSensitivityWord1);
constexpr auto kLevelsCommand = Cat(kVolumeTail, Rows(VoiceCommandWord1));

// 1 + 2 + 1 + 4 + 2 + 5 = 15 rows. There is no concurrent audio row, so HD intercom is left plain;
// greyed, it would have no row in this grid that could open it.
constexpr auto kBase15 = Cat(Rows(AudioBoostWord0), kVoxPhoneIntercom, Rows(HdIntercomWord0), kPromptToShield,
                             Rows(StationGuideWord0, GuestModeWord0), kLevelsCommand);
// Adds the concurrent audio row as the fourth and greys HD intercom by it, which makes 16 rows.
constexpr auto kBase16 = Cat(Rows(AudioBoostWord0), kVoxPhoneIntercom, Rows(IntercomConcurrentAudioWord1, kHdIntercomGreyed),
                             kPromptToShield, Rows(StationGuideWord0, GuestModeWord0), kLevelsCommand);
// The 16 in the name refers to kBase16. Without the guest mode row this set has 15.
constexpr auto kBase16NoGuest = Cat(Rows(AudioBoostWord0), kVoxPhoneIntercom,
                                    Rows(IntercomConcurrentAudioWord1, kHdIntercomGreyed), kPromptToShield,
                                    Rows(StationGuideWord0), kLevelsCommand);
// The language row goes on top and the 16 rows of kBase16 follow unchanged, so the grid has 17
// rows.
constexpr auto kLanguageBase16 = Cat(Rows(UnitLanguageWord3), kBase16);
constexpr auto kLanguageBase16NoGuest = Cat(Rows(UnitLanguageWord3), kBase16NoGuest);
// The middle part of kBase16 without audio boost. The sets built on it place audio boost near the
// end, beside the HD speaker or speakers row.
constexpr auto kMixedIntercom = Cat(kVoxPhoneIntercom, Rows(IntercomConcurrentAudioWord1, kHdIntercomGreyed),
                                    kPromptToShield);

// From firmware 3.1 the HD speaker rows: audio boost greyed by bit 10 of
// word 3 on variant 0 and always on variant 2; the HD speaker row greyed on
// variant 2; the equaliser greyed while bit 10 of word 3 is 0.
constexpr Greying kGreyBoost3110{HidVariant3(0), IsNot(Bits(3, 10), 0), HidVariant3(2)};
// Greyed by the variant only; the value of bit 10 plays no part in this row's own greying.
constexpr Greying kGreySpeaker3110{kNever, {}, HidVariant3(2)};
// Together with kGreyBoost3110 this leaves one of the two rows open on variant 0: bit 10 = 0 greys
// the equaliser, bit 10 = 1 greys audio boost. On variant 2 audio boost is greyed in both cases.
constexpr Greying kGreyEqualizerBit10 = GreyWhile(Is(Bits(3, 10), 0));
constexpr auto k3110SpeakerTail = Rows(Grey(AudioBoostWord0, kGreyBoost3110), Grey(HdSpeakerWord3, kGreySpeaker3110),
                                       Grey(EqualizerWord3, kGreyEqualizerBit10));
// 1 + 8 + 5 + 3 = 17 rows; k3110Guide has 18, with the station guide before the level rows.
constexpr auto k3110Variant4 = Cat(Rows(UnitLanguageWord3), kMixedIntercom, kLevelsCommand, k3110SpeakerTail);
constexpr auto k3110Guide =
    Cat(Rows(UnitLanguageWord3), kMixedIntercom, Rows(StationGuideWord0), kLevelsCommand, k3110SpeakerTail);

// The same three rows as k3110SpeakerTail without the variant conditions: audio boost follows bit
// 10 alone and the speaker row is open. Exactly one of audio boost and the equaliser is greyed.
constexpr auto k3146Tail = Rows(Grey(AudioBoostWord0, GreyWhile(IsNot(Bits(3, 10), 0))), HdSpeakerWord3,
                                Grey(EqualizerWord3, kGreyEqualizerBit10));
// The grid of 0x3112 for firmware 3.1 and 3.2. It has no language row; k3146Rows is this set with
// one on top.
constexpr auto k3112Speaker = Cat(kMixedIntercom, Rows(StationGuideWord0), kLevelsCommand, k3146Tail);
constexpr auto k3146Rows = Cat(Rows(UnitLanguageWord3), k3112Speaker);
// From 3.3 model 0x3112 chooses its speakers: audio boost greyed and the
// equaliser enabled with any but the basic ones, the music equaliser with
// the first accessory.
constexpr ValueSource kSpeakers = Getter(&P::GetSpeakers);
// With a speakers value of 0, audio boost is open and the equaliser row is greyed, showing
// EqualizerWord3. With 1, audio boost is greyed and the row shows EqualizerMusicWord3, open. With
// 2 or more, audio boost stays greyed and the row goes back to EqualizerWord3, open.
constexpr auto k3112Speakers =
    Cat(kMixedIntercom, Rows(StationGuideWord0), kLevelsCommand,
        Rows(Grey(AudioBoostWord0, GreyWhile(IsNot(kSpeakers, 0))), SpeakersWord3,
             Either(EqualizerWord3, EqualizerMusicWord3, Is(kSpeakers, 1), GreyWhile(Is(kSpeakers, 0)))));

// HD intercom stands plain below the concurrent audio row here, so bit 11 of word 1 does not grey
// it as it does in kBase16.
constexpr auto k3170Rows = Cat(Rows(HeadsetLanguageAltWord3, EqualizerWideWord3), kVoxPhoneIntercom,
                               Rows(IntercomConcurrentAudioWord1, HdIntercomWord0, HdVoiceWord3, VoicePromptWord0,
                                    SidetoneWord0, NoiseShieldWord0, StationGuideWord0),
                               kVolumeTail);
// The rows of k3170Rows with another language and equaliser row, plus audio boost at the top and
// the voice assistant before the voice prompt.
constexpr auto k3264Rows =
    Cat(Rows(HeadsetLanguageWord3, EqualizerMusicWideWord3, AudioBoostWord0), kVoxPhoneIntercom,
        Rows(IntercomConcurrentAudioWord1, HdIntercomWord0, HdVoiceWord3, VoiceAssistantWord4, VoicePromptWord0,
             SidetoneWord0, NoiseShieldWord0, StationGuideWord0),
        kVolumeTail);

// Firmware 2.5 passes the first two bounds and takes kLanguageBase16; 3.0 takes the set without
// guest mode. The speaker rows and the test of m_nHidVariant1 begin at 3.1, so the variant makes
// no difference before that.
constexpr RowSetCase k3110[] = {
    {{FirmwareBelow(1, 1)}, kBase15},
    {{FirmwareBelow(2, 1)}, kBase16},
    {{FirmwareBelow(3, 0)}, kLanguageBase16},
    {{FirmwareBelow(3, 1)}, kLanguageBase16NoGuest},
    {{HidVariant1(4)}, k3110Variant4},
    {{}, k3110Guide},
};
constexpr RowSetCase k3146[] = {{{}, k3146Rows}};
constexpr RowSetCase k3140[] = {{{}, kLanguageBase16NoGuest}};
// Like the 0x3110 table but without language rows or variant tests. Firmware 3.0 gets
// kBase16NoGuest, 3.2 gets k3112Speaker, and from 3.3 the speakers row takes over.
constexpr RowSetCase k3112[] = {
    {{FirmwareBelow(1, 1)}, kBase15},
    {{FirmwareBelow(3, 0)}, kBase16},
    {{FirmwareBelow(3, 1)}, kBase16NoGuest},
    {{FirmwareBelow(3, 3)}, k3112Speaker},
    {{}, k3112Speakers},
};
// Follows 0x3112 up to firmware 3.0 and then stays with kBase16NoGuest; no speaker rows are added
// later.
constexpr RowSetCase k3114[] = {{{FirmwareBelow(1, 1)}, kBase15}, {{FirmwareBelow(3, 0)}, kBase16}, {{}, kBase16NoGuest}};
constexpr RowSetCase k3127[] = {{{}, kBase16}};
constexpr RowSetCase k3170[] = {{{}, k3170Rows}};
constexpr RowSetCase k3264[] = {{{}, k3264Rows}};

// --- the compact 0x3124 to 0x3152 models ---
// The station guide only where m_nHidVariant1 is not 4.

constexpr auto k3128Variant4 = Rows(ChannelSettingWord3, VoicePromptWord0, SidetoneWord0, NoiseShieldWord0);
// The guide comes last in this grid and can be appended; in k3124Guide it stands before the voice
// command, so that set is written out.
constexpr auto k3128Guide = Cat(k3128Variant4, Rows(StationGuideWord0));
constexpr auto k3124Variant4 = Rows(UnitLanguageWord3, VoicePromptWord0, SidetoneWord0, VoiceCommandWord1);
constexpr auto k3124Guide = Rows(UnitLanguageWord3, VoicePromptWord0, SidetoneWord0, StationGuideWord0, VoiceCommandWord1);
constexpr auto k3150Variant4 = Rows(UnitLanguageHighWord1, VoicePromptWord0);
constexpr auto k3150Guide = Cat(k3150Variant4, Rows(StationGuideWord0));

constexpr RowSetCase k3128[] = {{{HidVariant1(4)}, k3128Variant4}, {{}, k3128Guide}};
constexpr RowSetCase k3124[] = {{{HidVariant1(4)}, k3124Variant4}, {{}, k3124Guide}};
// Uses the variant 4 rows of 0x3124 for any variant, so this model has no station guide row.
constexpr RowSetCase k3152[] = {{{}, k3124Variant4}};
constexpr RowSetCase k3150[] = {{{HidVariant1(4)}, k3150Variant4}, {{}, k3150Guide}};

// --- the 0x6800 family, 0x6500, 0x6510 and 0x5553 ---
// Flags, nibbles and the whole word 2 of the 0x68xx models; bits and small
// fields of words 0 to 2 of the others.

constexpr auto k6801Rows = Rows(HeadsetLanguageWholeWord2, VoicePromptBit1Word0);
// Shared by the three sets below, which differ only in the language and equaliser rows placed
// above it.
constexpr auto k6804Tail = Rows(VoxPhoneWord0, VoicePromptBit1Word0, VoxSensitivityNibbleWord1, BackdropVolumeWord0,
                                BackdropSensitivityNibbleWord1);
constexpr auto k6804Rows = Cat(Rows(HeadsetLanguageWholeWord2), k6804Tail);
constexpr auto k6800Rows = Cat(Rows(HeadsetLanguageWholeWord2, EqualizerNibbleWord1), k6804Tail);
// k6800Rows with the language pack row in place of the headset language row.
constexpr auto k6811Rows = Cat(Rows(UnitLanguagePackWholeWord2, EqualizerNibbleWord1), k6804Tail);
// The language row comes last here and is the same HeadsetLanguageWord2 that 0x5552 uses in its
// second layout.
constexpr auto k5553Rows = Rows(EqualizerBits4Word1, HdVoiceWord0, VoicePromptWord0, StationGuideWord0, HeadsetLanguageWord2);
constexpr auto k6510Rows = Rows(EqualizerBits4Word1, VoxPhoneWord0, HdVoiceWord0, VoicePromptWord0, VoxSensitivityBits7Word1,
                                BackdropVolumeBit10Word1, BackdropSensitivityBits11Word1);

constexpr RowSetCase k6801[] = {{{}, k6801Rows}};
constexpr RowSetCase k6804[] = {{{}, k6804Rows}};
constexpr RowSetCase k6800[] = {{{}, k6800Rows}};
constexpr RowSetCase k6811[] = {{{}, k6811Rows}};
constexpr RowSetCase k5553[] = {{{}, k5553Rows}};
constexpr RowSetCase k6510[] = {{{}, k6510Rows}};

// --- the 0x3211 headset family with speaker accessories ---
// The speaker type that recognition read (m_nSpeakerType) chooses between
// the sets without accessory rows (0..7) and with them (8..15); the
// speakers stored in the edited profile choose the equaliser's options.

constexpr auto kCore8 = Cat(kVoxPhoneIntercom, Rows(IntercomConcurrentAudioWord1, HdIntercomWord0, HdVoiceWord3),
                            Rows(VoicePromptWord0, SidetoneWord0, NoiseShieldWord0));
// kCore8 with the voice assistant before the voice prompt, nine rows in all. In both, HD intercom
// is plain although concurrent audio is shown; k3215Rows, which needs it greyed, writes these rows
// out.
constexpr auto kCore9 = Cat(kVoxPhoneIntercom, Rows(IntercomConcurrentAudioWord1, HdIntercomWord0, HdVoiceWord3),
                            Rows(VoiceAssistantWord4, VoicePromptWord0, SidetoneWord0, NoiseShieldWord0));
// The station guide is always the first row of this tail, so a set without the guide ends with
// kVolumeTail instead.
constexpr auto kGuideTail = Cat(Rows(StationGuideWord0), kVolumeTail);
constexpr ValueSource kSpeakers3 = Getter(&P::GetSpeakers3);
// One equaliser row with two option lists: the music list for a stored value of 1, the wide list
// otherwise. It has no greying, so the row stays open either way.
constexpr auto kEqByType1 = Rows(Either(EqualizerWideWord3, EqualizerMusicWideWord3, Is(kSpeakers3, 1)));
constexpr auto kAccessory3 =
    Rows(PartnerMicWord4, PartnerSpeakersWord4, Either(EqualizerWideWord3, EqualizerMusicWideWord3, Is(kSpeakers3, 9)));
constexpr Condition kTypeBasic = SpeakerType(0, 7);
// The two ranges do not overlap and together cover 0 to 15. The tables that test both have no case
// without conditions, so a type outside these 16 values matches no row set there.
constexpr Condition kTypeAccessory = SpeakerType(8, 15);

constexpr auto k3211Variant4 = Cat(Rows(HeadsetLanguageWord3), kEqByType1, kCore8, kVolumeTail);
// The speaker type adds two rows, partner microphone and partner speakers, so this set has 16 rows
// and k3211Variant4 has 14.
constexpr auto k3211Variant4Accessory = Cat(Rows(HeadsetLanguageWord3), kAccessory3, kCore8, kVolumeTail);
constexpr auto k3211Guide = Cat(Rows(HeadsetLanguageWord3), kEqByType1, kCore8, kGuideTail);
constexpr auto k3211GuideAccessory = Cat(Rows(HeadsetLanguageWord3), kAccessory3, kCore8, kGuideTail);
// Exactly one of audio boost and the equaliser is greyed, by bit 10 of word 3.
constexpr auto k3215Rows = Cat(Rows(HeadsetLanguageWord3, Grey(AudioBoostWord0, GreyWhile(IsNot(Bits(3, 10), 0))),
                                    HdSpeakerTypeWord4, Grey(EqualizerWideWord3, kGreyEqualizerBit10)),
                               kVoxPhoneIntercom,
                               Rows(IntercomConcurrentAudioWord1, kHdIntercomGreyed, VoicePromptWord0, SidetoneWord0,
                                    NoiseShieldWord0),
                               kGuideTail);
// Also the basic set of the 0x3134 group from firmware 1.1. Audio boost stands between the
// equaliser and the VOX rows.
constexpr auto k3212Basic = Cat(Rows(HeadsetLanguageWord3), kEqByType1, Rows(AudioBoostWord0), kCore9, kGuideTail);
constexpr auto k3212Accessory = Cat(Rows(HeadsetLanguageWord3), kAccessory3, Rows(AudioBoostWord0), kCore9, kGuideTail);
// Takes audio boost from AudioBoostField where k3212Accessory uses AudioBoostWord0; the other rows
// are the same. The partner rows show whatever the speaker type is.
constexpr auto k3221Rows = Cat(Rows(HeadsetLanguageWord3), kAccessory3, Rows(AudioBoostField), kCore9, kGuideTail);
// The equaliser is the plain wide row: with no rows for speakers in this set, the stored speakers
// do not change its options.
constexpr auto k3134Early = Cat(Rows(HeadsetLanguageWord3, EqualizerWideWord3), kCore8, kGuideTail);
// With the accessory speakers, audio boost is greyed for the first of them.
constexpr auto k3134Accessory = Cat(Rows(HeadsetLanguageWord3), kAccessory3,
                                    Rows(Grey(AudioBoostWord0, GreyWhile(Is(kSpeakers3, 8)))), kCore9, kGuideTail);
// k3211Guide with the other language row, HeadsetLanguageAltWord3.
constexpr auto k3217Basic = Cat(Rows(HeadsetLanguageAltWord3), kEqByType1, kCore8, kGuideTail);
constexpr auto k3217Accessory = Cat(Rows(HeadsetLanguageAltWord3), kAccessory3, kCore8, kGuideTail);

// The two variant 4 cases must come first. The later ones test the speaker type alone and would
// also accept a device with m_nHidVariant1 = 4, giving it a station guide row.
constexpr RowSetCase k3211[] = {
    {{HidVariant1(4), kTypeBasic}, k3211Variant4},
    {{HidVariant1(4), kTypeAccessory}, k3211Variant4Accessory},
    {{kTypeBasic}, k3211Guide},
    {{kTypeAccessory}, k3211GuideAccessory},
};
constexpr RowSetCase k3215[] = {{{}, k3215Rows}};
constexpr RowSetCase k3212[] = {{{kTypeBasic}, k3212Basic}, {{kTypeAccessory}, k3212Accessory}};
constexpr RowSetCase k3221[] = {{{}, k3221Rows}};
// Below firmware 1.1 the speaker type is not looked at, so a device with type 9 still gets
// k3134Early without the partner rows.
constexpr RowSetCase k3134[] = {
    {{FirmwareBelow(1, 1)}, k3134Early},
    {{kTypeBasic}, k3212Basic},
    {{kTypeAccessory}, k3134Accessory},
};
constexpr RowSetCase k3217[] = {{{kTypeBasic}, k3217Basic}, {{kTypeAccessory}, k3217Accessory}};
// The station guide sets of 0x3211 without its variant test.
constexpr RowSetCase k3214[] = {{{kTypeBasic}, k3211Guide}, {{kTypeAccessory}, k3211GuideAccessory}};

// --- the 0x3310 headset family with language packs ---

constexpr auto kPackTail = Cat(kCore8, kGuideTail, Rows(AdvancedFeaturesWord1));
// 2 + 14 = 16 rows.
constexpr auto k3320Rows = Cat(Rows(UnitLanguagePackWord3, EqualizerWideWord3), kPackTail);
// The speaker row is bit 13 of word 1 while the equaliser row is in word 3, so the greying reaches
// across words: changing one row can open or grey the other.
constexpr auto k3310Rows =
    Cat(Rows(UnitLanguagePackWord3, HdSpeakerWord1Bit13, Grey(EqualizerWideWord3, kGreySpeakerBit13)), kPackTail);

constexpr RowSetCase k3320[] = {{{}, k3320Rows}};
constexpr RowSetCase k3310[] = {{{}, k3310Rows}};

// --- the headsets without accessory or language-pack variants ---

constexpr auto k3232Rows = Cat(Rows(HeadsetLanguageWord3, EqualizerMusicWideWord3, AudioBoostWord0), kCore9, kGuideTail);
// The same rows as k3134Early, held in a list of its own.
constexpr auto k3162Rows = Cat(Rows(HeadsetLanguageWord3, EqualizerWideWord3), kCore8, kGuideTail);
// There is no concurrent audio row here, so kCore8 cannot be used and its other rows are written
// out.
constexpr auto k3260Rows = Cat(Rows(HeadsetLanguageWord3, EqualizerWideWord3), kVoxPhoneIntercom,
                               Rows(HdIntercomWord0, HdVoiceWord3, VoicePromptWord0, SidetoneWord0, NoiseShieldWord0),
                               kGuideTail);
constexpr auto k3156Rows = Cat(Rows(HeadsetLanguageWord3, EqualizerMusicWideWord3), kCore8, kGuideTail);
constexpr auto k3148Rows = Cat(Rows(UnitLanguageWord3, EqualizerWideWord3, AudioBoostWord0), kCore9, kGuideTail);
// Has neither VOX intercom, sidetone nor smart volume, which is why the shared parts
// kVoxPhoneIntercom and kVolumeTail do not fit.
constexpr auto k3118Rows = Rows(UnitLanguageWord3, AudioBoostWord0, VoxPhoneWord0, HdIntercomWord0, VoicePromptWord0,
                                NoiseShieldWord0, StationGuideWord0, VoxSensitivityWord1, BackdropVolumeWord1,
                                BackdropSensitivityWord1);
constexpr auto k3136Rows = Rows(UnitLanguageWord3, HdIntercomWord0, VoicePromptWord0, SidetoneWord0, StationGuideWord0,
                                BackdropVolumeWord1, BackdropSensitivityWord1);
// Model 0x3142 shows the backdrop volume on while its bit is 1, and the
// level of bits 7-9 of word 1 as the microphone sensitivity.
constexpr auto k3142Rows =
    Rows(UnitLanguageWord3, SidetoneWord0, StationGuideWord0, BackdropVolumeSetWord1, MicSensitivityWord1);

constexpr RowSetCase k3232[] = {{{}, k3232Rows}};
constexpr RowSetCase k3162[] = {{{}, k3162Rows}};
constexpr RowSetCase k3260[] = {{{}, k3260Rows}};
constexpr RowSetCase k3156[] = {{{}, k3156Rows}};
constexpr RowSetCase k3148[] = {{{}, k3148Rows}};
constexpr RowSetCase k3116[] = {{{FirmwareBelow(2, 0)}, kLanguageBase16}, {{}, kLanguageBase16NoGuest}};
constexpr RowSetCase k3118[] = {{{}, k3118Rows}};
constexpr RowSetCase k3136[] = {{{}, k3136Rows}};
constexpr RowSetCase k3142[] = {{{}, k3142Rows}};

// --- models 0x5522 to 0x5710, 0x5910, 0x5920, 0x6210 and 0x6400 ---
// Members of the profile; the VOX sensitivity word as three levels.

constexpr auto k5623Vox = Cat(kBoostVox, Rows(HdIntercomField, VoxSensitivityLowHigh, VoicePromptField),
                              kA2dpSidetoneShield);
// Its HD intercom row comes with the backdrop group, so it is greyed by the backdrop member, while
// in k5623Vox the row is plain.
constexpr auto k5623Backdrop = Cat(kBoostVox, kBackdropGroup, Rows(VoxSensitivityLowHigh, VoicePromptField,
                                                                   SidetoneField, NoiseShieldField));
// kBoostVox with smart volume as the second row. Sets that start with this list must not name
// SmartVolumeLevel again in their tail.
constexpr auto kBoostVolumeVox = Rows(AudioBoostField, SmartVolumeLevel, VoxPhoneField, VoxIntercomField);
constexpr auto k5622Early =
    Cat(kBoostVolumeVox, Rows(HdIntercomField, VoicePromptField, HighQualityA2dpField, NoiseShieldField));
// Adds VOX sensitivity to k5622Early between HD intercom and the voice prompt.
constexpr auto k5622Vox = Cat(kBoostVolumeVox, Rows(HdIntercomField, VoxSensitivityLowHigh, VoicePromptField,
                                                    HighQualityA2dpField, NoiseShieldField));
constexpr auto k5622Backdrop = Cat(kBoostVolumeVox, kBackdropGroup,
                                   Rows(VoxSensitivityLowHigh, VoicePromptField, StationGuideField, NoiseShieldField));
// Model 0x5624 greys its three rows by the backdrop member it does not show.
constexpr auto k5624Backdrop = Cat(kBoostVolumeVox,
                                   Rows(Grey(SourcePriorityField, kGreyBackdrop), Grey(HdVoiceField, kGreyBackdrop),
                                        Grey(HdIntercomField, kGreyBackdrop), VoxSensitivityLowHigh, VoicePromptField,
                                        NoiseShieldField));
// k5550Early without the station guide.
constexpr auto k5524Early = Rows(AudioBoostField, VoicePromptField, HighQualityA2dpField, NoiseShieldField);
constexpr auto k6210Early = Cat(kBoostVox, Rows(HdIntercomField, VoicePromptField, StationGuideField,
                                                HighQualityA2dpField, NoiseShieldField));
constexpr auto k6210Backdrop =
    Cat(kBoostVox, kBackdropGroup, Rows(VoicePromptField, StationGuideField, NoiseShieldField));
// k6210Backdrop with VOX sensitivity placed before the voice prompt.
constexpr auto k6400Rows =
    Cat(kBoostVox, kBackdropGroup, Rows(VoxSensitivityLowHigh, VoicePromptField, StationGuideField, NoiseShieldField));

// The same two sets as for 0x5910, but the change comes at firmware 1.2 here and at 1.1 there.
constexpr RowSetCase k5710[] = {{{FirmwareBelow(1, 2)}, kListH}, {{}, k5580Early}};
constexpr RowSetCase k5623[] = {{{FirmwareBelow(1, 1)}, kListH}, {{FirmwareBelow(2, 0)}, k5623Vox}, {{}, k5623Backdrop}};
// Both models of the block share the first two sets; the model is tested only from firmware 2.0.
// The last case then means 0x5624, and a further code added to this block would fall into it as
// well.
constexpr RowSetCase k5622[] = {
    {{FirmwareBelow(1, 1)}, k5622Early},
    {{FirmwareBelow(2, 0)}, k5622Vox},
    {{ModelIs(0x5622)}, k5622Backdrop},
    {{}, k5624Backdrop},
};
// From firmware 1.1 on this model uses the sets of 0x5550, so changes to those reach it too.
constexpr RowSetCase k5524[] = {{{FirmwareBelow(1, 1)}, k5524Early}, {{FirmwareBelow(2, 0)}, k5550Early}, {{}, k5550Backdrop}};
constexpr RowSetCase k5536[] = {{{}, k5550Early}};
constexpr RowSetCase k6210[] = {{{FirmwareBelow(2, 0)}, k6210Early}, {{}, k6210Backdrop}};
constexpr RowSetCase k6400[] = {{{}, k6400Rows}};
constexpr RowSetCase k5910[] = {{{FirmwareBelow(1, 1)}, kListH}, {{}, k5580Early}};

// --- models 0x5410 to 0x5420 ---
// The backdrop audio member under its own name.

constexpr auto kOwnBackdropGroup = Rows(BackdropAudioField, Grey(SourcePriorityField, kGreyBackdrop),
                                        Grey(HdVoiceField, kGreyBackdrop), Grey(HdIntercomField, kGreyBackdrop));
// 4 + 4 + 5 = 13 rows, the longest set of this section.
constexpr auto kFull = Cat(kBoostVolumeVox, kOwnBackdropGroup,
                           Rows(VoxSensitivityLevel, VoicePromptField, StationGuideField, SidetoneField, NoiseShieldField));
constexpr auto kFullWithoutGuide =
    Cat(kBoostVolumeVox, kOwnBackdropGroup, Rows(VoxSensitivityLevel, VoicePromptField, SidetoneField, NoiseShieldField));
// The backdrop rows are written out because kOwnBackdropGroup contains HD voice. The last part is
// the same as in kFull, including the station guide.
constexpr auto kFullWithoutHdVoice =
    Cat(kBoostVolumeVox,
        Rows(BackdropAudioField, Grey(SourcePriorityField, kGreyBackdrop), Grey(HdIntercomField, kGreyBackdrop)),
        Rows(VoxSensitivityLevel, VoicePromptField, StationGuideField, SidetoneField, NoiseShieldField));
// Has no VOX intercom row, so it cannot start with kBoostVolumeVox.
constexpr auto k5410Early = Rows(AudioBoostField, SmartVolumeLevel, VoxPhoneField, BackdropAudioField,
                                 VoxSensitivityLevel, VoicePromptField, SidetoneField);
// Adds HD voice to k5410Early, directly after the backdrop row that greys it.
constexpr auto k5410HdVoice = Rows(AudioBoostField, SmartVolumeLevel, VoxPhoneField, BackdropAudioField,
                                   Grey(HdVoiceField, kGreyBackdrop), VoxSensitivityLevel, VoicePromptField, SidetoneField);
// Without a backdrop row, source priority and HD intercom are left plain here. They become greyed
// rows from firmware 1.1, when the backdrop row appears.
constexpr auto k5416Early = Cat(kBoostVolumeVox, Rows(SourcePriorityField, HdIntercomField, VoxSensitivityLevel,
                                                      VoicePromptField, StationGuideField, SidetoneField,
                                                      NoiseShieldField));

constexpr RowSetCase k5410[] = {
    {{FirmwareBelow(1, 1)}, k5410Early}, {{FirmwareBelow(2, 0)}, k5410HdVoice}, {{}, kFullWithoutGuide}};
// kFull stands in two cases. On firmware 1.1 any device gets it; from 1.2 a device with
// m_nHidVariant1 = 4 loses the station guide. Merging the two cases would change what such a
// device shows on 1.1.
constexpr RowSetCase k5412[] = {
    {{FirmwareBelow(1, 1)}, kFullWithoutHdVoice},
    {{FirmwareBelow(1, 2)}, kFull},
    {{HidVariant1(4)}, kFullWithoutGuide},
    {{}, kFull},
};
constexpr RowSetCase k5414[] = {{{FirmwareBelow(1, 1)}, kFullWithoutHdVoice}, {{}, kFull}};
constexpr RowSetCase k5420[] = {{{}, kFull}};
constexpr RowSetCase k5418[] = {{{HidVariant1(4)}, kFullWithoutGuide}, {{}, kFull}};
constexpr RowSetCase k5416[] = {
    {{FirmwareBelow(1, 1)}, k5416Early}, {{FirmwareBelow(1, 2)}, kFullWithoutHdVoice}, {{}, kFull}};

// --- models 0x6010 to 0x6036 ---
// Members of the profile; the emergency-stop-signal rows of word 2.

constexpr auto k6014Early = Cat(kBoostVox, Rows(HdIntercomField, VoxSensitivityLevel, VoicePromptField),
                                kA2dpSidetoneShield);
// The route prompt row goes on top, so the nine rows of k6014Early each move down by one.
constexpr auto k6014Route = Cat(Rows(RoutePromptField), k6014Early);
// Kept as a list because the sets for 0x6010 and 0x6034 both end with these two rows.
constexpr auto kEss = Rows(EssConfigurationWord2, EssSensitivityWord2);
constexpr auto k6010Early = Cat(k6014Early, kEss);
// Built from k6010Early and so contains kEss already: 1 + 9 + 2 = 12 rows.
constexpr auto k6010Route = Cat(Rows(RoutePromptField), k6010Early);
// Here the route prompt depends on the backdrop member and stands below the concurrent audio row;
// in k6014Route it is plain and comes first.
constexpr auto k6028Rows = Cat(Rows(ConcurrentAudioNoMarkField, Grey(RoutePromptField, kGreyBackdrop), AutoOnOffField),
                               kBoostVox,
                               Rows(Grey(HdIntercomField, kGreyBackdrop), VoxSensitivityLevel, VoicePromptField,
                                    SidetoneField, NoiseShieldField));
constexpr auto k6034Rows = Cat(k6028Rows, kEss);
constexpr auto k6020Rows =
    Rows(RoutePromptField, VoxPhoneField, VoxSensitivityLevel, VoicePromptField, SidetoneField, NoiseShieldField);

constexpr RowSetCase k6010[] = {{{FirmwareBelow(1, 2)}, k6010Early}, {{}, k6010Route}};
constexpr RowSetCase k6014[] = {{{FirmwareBelow(1, 2)}, k6014Early}, {{}, k6014Route}};
constexpr RowSetCase k6026[] = {{{}, k6014Route}};
constexpr RowSetCase k6028[] = {{{}, k6028Rows}};
constexpr RowSetCase k6034[] = {{{}, k6034Rows}};
// The same sets as for 0x6014, but the route prompt appears from firmware 1.1 and not from 1.2.
constexpr RowSetCase k6018[] = {{{FirmwareBelow(1, 1)}, k6014Early}, {{}, k6014Route}};
constexpr RowSetCase k6020[] = {{{}, k6020Rows}};

// --- models 0x3030 to 0x3060, 0x4050 and 0x5560 to 0x5564 ---

constexpr auto k3030Rows = Rows(VoicePromptField, StationGuideField, NoiseShieldField);
// k3030Rows without the station guide, for devices with m_nHidVariant1 = 4.
constexpr auto kPromptShield = Rows(VoicePromptField, NoiseShieldField);
constexpr auto kPromptOnly = Rows(VoicePromptField);
constexpr auto kPromptGuide = Rows(VoicePromptField, StationGuideField);
constexpr auto kGuideOnly = Rows(StationGuideField);
constexpr auto kLanguageOnly = Rows(UnitLanguageWord1);

constexpr RowSetCase k3030[] = {{{}, k3030Rows}};
constexpr RowSetCase k3032[] = {{{HidVariant1(4)}, kPromptShield}, {{}, k3030Rows}};
// Two independent choices: variant 4 drops the station guide, and firmware from 1.4 drops noise
// shield. Variant 4 with firmware 1.5 fails the first case and takes kPromptOnly. The second case
// must stay above the third, or variant 4 would be open to sets with the guide only if the first
// were also moved.
constexpr RowSetCase k3050[] = {
    {{HidVariant1(4), FirmwareBelow(1, 4)}, kPromptShield},
    {{HidVariant1(4)}, kPromptOnly},
    {{FirmwareBelow(1, 4)}, k3030Rows},
    {{}, kPromptGuide},
};
constexpr RowSetCase k5560[] = {{{}, kGuideOnly}};
constexpr RowSetCase k5564[] = {{{}, kLanguageOnly}};

// --- the chain of blocks ---
// Each model code is named by one block only, so the order of the blocks
// decides nothing.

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
    {"0x5590", kTwoLayouts},
    {"0x5552", k5552},
    {"0x6900 0x5440 0x5441 0x5442 0x5443 0x5444 0x5445", kTwoLayouts},
    {"0x5591 0x5595 0x5593", kTwoLayouts},
    {"0x5592 0x5594", k5592},
    {"0x5510", k5510},
    {"0x5526", k5526},
    {"0x5720", k5720},
    {"0x5610 0x5611 0x5612 0x5620 0x5621", k5610},
    {"0x5580", k5580},
    {"0x5570", k5570},
    {"0x5576", k5576},
    {"0x5530", k5530},
    {"0x5532", k5532},
    {"0x5550", k5550},
    {"0x6038 0x6039", k6038},
    {"0x3085", k3085},
    {"0x3350 0x3360 0x3370", {}},  // no rows: the grid stays empty
    {"0x6310 0x6340", k6310},
    {"0x3080", k3080},
    {"0x3070", k3070},
    {"0x6320", k6320},
    {"0x6335", k6320},
    {"0x6330", k6320},
    {"0x3560", k3560},
    {"0x3570 0x3540 0x3500", k3570},
    {"0x3110", k3110},
    {"0x3146", k3146},
    {"0x3140", k3140},
    {"0x3112", k3112},
    {"0x3114", k3114},
    {"0x3127", k3127},
    {"0x3170", k3170},
    {"0x3264", k3264},
    {"0x3128", k3128},
    {"0x3124 0x3126", k3124},
    {"0x3152", k3152},
    {"0x3144", k3124},
    {"0x3150", k3150},
    {"0x6801 0x6805 0x6802 0x6803", k6801},
    {"0x6804", k6804},
    {"0x6800 0x6810", k6800},
    {"0x6815", k6801},
    {"0x6811", k6811},
    {"0x6812", k6804},
    {"0x5553", k5553},
    {"0x6510 0x6500", k6510},
    {"0x3211", k3211},
    {"0x3215", k3215},
    {"0x3212 0x3216", k3212},
    {"0x3221", k3221},
    {"0x3134 0x3210 0x3218 0x3132", k3134},
    {"0x3217", k3217},
    {"0x3214", k3214},
    {"0x3320", k3320},
    {"0x3310", k3310},
    {"0x3330", k3310},
    {"0x3232", k3232},
    {"0x3162 0x3900", k3162},
    {"0x3260", k3260},
    {"0x3156 0x3213 0x3240", k3156},
    {"0x3148 0x3154", k3148},
    {"0x3116", k3116},
    {"0x3130", {}},  // no rows: the grid stays empty
    {"0x3118", k3118},
    {"0x3136", k3136},
    {"0x3142", k3142},
    {"0x5710", k5710},
    {"0x5623", k5623},
    {"0x5622 0x5624", k5622},
    {"0x5524", k5524},
    {"0x5536", k5536},
    {"0x5522", k5536},
    {"0x6210", k6210},
    {"0x6400", k6400},
    {"0x5910 0x5920", k5910},
    {"0x5410", k5410},
    {"0x5412", k5412},
    {"0x5414", k5414},
    {"0x5420", k5420},
    {"0x5418", k5418},
    {"0x5416", k5416},
    {"0x6010 0x6012", k6010},
    {"0x6014 0x6016", k6014},
    {"0x6026", k6026},
    {"0x6028 0x6030 0x6032 0x6036", k6028},
    {"0x6034", k6034},
    {"0x6018", k6018},
    {"0x6020 0x6022 0x6024", k6020},
    {"0x3030", k3030},
    {"0x3032", k3032},
    {"0x3050", k3050},
    {"0x3060", k3030},
    {"0x3040", k3030},
    {"0x5560", k5560},
    {"0x5562", k5560},
    {"0x5564", k5564},
    {"0x4050", k5564},
};

// Checked at compile time; the lambda hands over the text of codes of each block. To move a model
// to another block, take its code out of the old one in the same change, or the build stops here.
static_assert(device_rules::ListedOnce(kCatalogue, [](const CatalogueBlock& b) { return b.models; }),
              "a model code is named by two blocks, or a code is not a model code");

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run and
// callers neither copy nor free it. The array has internal linkage, which makes this function the
// way for other code to reach the blocks.
std::span<const CatalogueBlock> SettingsCatalogueBlocks() { return kCatalogue; }
