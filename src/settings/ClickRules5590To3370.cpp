// Click rules of the intercoms with two device layouts (0x5590, 0x5552,
// 0x6900, 0x5440 to 0x5445, 0x5591 to 0x5595), the intercom and camera
// 0x5510, the intercoms with firmware-dependent rows (0x5526, 0x5720, the
// 0x5610 group, 0x5580, 0x5570, 0x5576, 0x5530, 0x5532, 0x5550) and the
// small units (0x6038, 0x6039, 0x3085, 0x6310, 0x6340, 0x3080, 0x3070, the
// 0x6320 group, the channel units 0x3560, 0x3570, 0x3540 and 0x3500, and
// 0x3350 to 0x3370, which have no rows and no rules).
//
// These models keep most settings in members of the profile and share the
// member rules of settings/ClickRuleMemberRules.h; the lists here add what
// only some of them show: the camera words of 0x5510, the HD speaker bit
// of 0x5580 and 0x5570, the camera's auto start of 0x5576, the word bits of
// 0x5552 and 0x6038, the second language field of 0x5552 and the channel
// units' words. As in the member rules, a setting has one rule wherever it
// is shown. What differs from block to block is how a click the rules do
// not cover is answered: whether a column-2 click outside the grid's rows
// still counts as a change, and whether a help click on a row without help
// refreshes the page.
#include <array>

#include "device/ModelList.h"
#include "settings/ClickRuleMemberRules.h"

namespace {

using namespace click_rules;
using P = CDeviceProfile;
using enum SettingId;
using H = SettingHelp;

// --- help ---

constexpr HelpRule kOwnHelp[] = {
    // 0x5552.
    {HeadsetLanguageWord2, AsIs(H::HeadsetLanguageCommand, 180)},
    // 0x5580, 0x5570 and 0x5576.
    {HdSpeakerWord1Bit9, AsIs(H::HdSpeakerAccessory, 160)},
    {AutoRecordingField, AsIs(H::AutoStartRecording, 160)},
    // The camera of 0x5510; the video mode help is shorter below firmware
    // 2.0, where the grid offers two modes.
    {PhotoModeCamera, AsIs(H::PhotoMode, 170)},
    {VideoModeTwoCamera, AsIs(H::VideoMode, 190)},
    {VideoModeCamera, AsIs(H::VideoMode, 250)},
    {VideoResolutionCamera, AsIs(H::VideoResolution, 160)},
    {TimelapseIntervalCamera, AsIs(H::TimelapseInterval, 160)},
    {TaggingIntervalCamera, AsIs(H::VideoTaggingInterval, 160)},
    {LoopIntervalCamera, AsIs(H::LoopRecordingInterval, 160)},
    {VideoMicGainCamera, AsIs(H::VideoMicrophoneGain, 160)},
    {DateCaptionCamera, AsIs(H::DateCaption, 170)},
    {SoundRecordingCamera, Formatted(H::SpeakerSoundRecording, 190, Label(TextId::SettingSpeakerSoundRecording),
                                     Label(TextId::SettingSpeakerSoundRecording))},
    {CameraSleepCamera,
     Formatted(H::AutoCameraSleep, 200, Label(TextId::SettingAutoCameraSleep), Label(TextId::SettingAutoCameraSleep))},
    // 0x6038 and 0x6039.
    {RoutePromptField, Formatted(H::RoutePromptPriority, 180)},
    {AutoOffWord1, Formatted(H::AutoOff, 180)},
    {SimpleInterfaceWord1, AsIs(H::SimpleUserInterface, 130)},
    {HeadsetLanguageNibbleWord1, AsIs(H::UnitLanguage, 180)},
};
// The four recording sources of 0x5510 have no help: a help click on them
// refreshes the page.

constexpr auto kHelp = Joined(std::to_array(kOwnHelp), std::to_array(member_rules::kHelp));

// 0x6038 and 0x6039 explain their VOX sensitivity with the short text.
constexpr HelpRule k6038Help[] = {
    {VoxSensitivityLevel, AsIs(H::VoxSensitivityShort, 180)},
};
constexpr auto kHelp6038 = Joined(std::to_array(k6038Help), kHelp);

// --- check rules ---

// The HD speaker accessory of word 1 bit 9.
constexpr ValueTest kAccessoryOn = IsNot(Getter(&P::GetHdSpeakerAccessory), 0);
constexpr ValueTest kAudioBoostOff = Is(Field(&P::m_nAudioBoost), 0);

constexpr ClickEffect kOwnChecks[] = {
    // The HD speaker accessory excludes audio boost and frees the
    // equalizer; switching it on while audio boost is off switches that on
    // and shows its row anew.
    On(HdSpeakerWord1Bit9), Set(&P::SetHdSpeakerAccessory, kUnchecked),
        Grey(AudioBoostField, kIfUnchecked),
        Grey(EqualizerWord1, kIfChecked),
        When(WhileBoth(kAudioBoostOff, kAccessoryOn), 2),
            Put(&P::m_nAudioBoost, Const(1)),
            RebuildCheckRow(AudioBoostField, While(IsNot(Field(&P::m_nAudioBoost), 0)), While(kAccessoryOn)),
    On(AutoRecordingField), Put(&P::m_nAutoStartRecording, kChecked),
    // 0x6038 and 0x6039.
    On(RoutePromptField), Put(&P::m_nRoutePromptPriority, kUnchecked),
    On(AutoOffWord1), PutBit(1, 11, kUnchecked),
    On(SimpleInterfaceWord1), PutBit(1, 10, kUnchecked),
    // The camera of 0x5510.
    On(DateCaptionCamera), Set(&P::SetDateCaption, kUnchecked),
    On(CameraSleepCamera), Set(&P::SetAutoCameraSleep, kUnchecked),
};

// Speaker sound recording and its four sources: the sources are greyed
// while recording is off (its bit clear), and recording is never on
// without a source. Switching recording on with no source chooses music,
// FM radio and intercom; switching the last source off switches recording
// off.
constexpr ValueTest kRecordingOff = Is(Getter(&P::GetSpeakerSoundRecording), 0);
constexpr ValueTest kRecordingOn = IsNot(Getter(&P::GetSpeakerSoundRecording), 0);
constexpr ValueTest kNoMusic = Is(Getter(&P::GetRecordMusic), 0);
constexpr ValueTest kNoFmRadio = Is(Getter(&P::GetRecordFmRadio), 0);
constexpr ValueTest kNoIntercom = Is(Getter(&P::GetRecordIntercom), 0);
constexpr ValueTest kNoPhone = Is(Getter(&P::GetRecordPhone), 0);

constexpr ClickEffect kRecordingChecks[] = {
    On(SoundRecordingCamera), Set(&P::SetSpeakerSoundRecording, kUnchecked),
        Grey(RecordMusicCamera, While(kRecordingOff)),
        Grey(RecordFmRadioCamera, While(kRecordingOff)),
        Grey(RecordIntercomCamera, While(kRecordingOff)),
        Grey(RecordPhoneCamera, While(kRecordingOff)),
        When(WhileBoth(kRecordingOn, kNoMusic), 8),
            When(WhileBoth(kNoFmRadio, kNoIntercom), 7),
                When(While(kNoPhone), 6),
                    Set(&P::SetRecordMusic, Const(1)),
                    Set(&P::SetRecordFmRadio, Const(1)),
                    Set(&P::SetRecordIntercom, Const(1)),
                    SetCheck(RecordMusicCamera, kNo),
                    SetCheck(RecordFmRadioCamera, kNo),
                    SetCheck(RecordIntercomCamera, kNo),
};

// A source's rule: its bit, then, when no source is left, recording off.
constexpr std::array<ClickEffect, 11> SourceRule(SettingId row, void (P::*pSetter)(int)) {
  return {
      On(row), Set(pSetter, kUnchecked),
          When(WhileBoth(kNoMusic, kNoFmRadio), 8),
              When(WhileBoth(kNoIntercom, kNoPhone), 7),
                  Set(&P::SetSpeakerSoundRecording, Const(0)),
                  SetCheck(SoundRecordingCamera, kYes),
                  Repaint(),
                  Grey(RecordMusicCamera, While(kRecordingOff)),
                  Grey(RecordFmRadioCamera, While(kRecordingOff)),
                  Grey(RecordIntercomCamera, While(kRecordingOff)),
                  Grey(RecordPhoneCamera, While(kRecordingOff)),
  };
}

constexpr auto kChecks =
    Joined(std::to_array(kOwnChecks), std::to_array(kRecordingChecks), SourceRule(RecordMusicCamera, &P::SetRecordMusic),
           SourceRule(RecordFmRadioCamera, &P::SetRecordFmRadio),
           SourceRule(RecordIntercomCamera, &P::SetRecordIntercom), SourceRule(RecordPhoneCamera, &P::SetRecordPhone),
           std::to_array(member_rules::kChecks));

// 0x5552 keeps HD voice, voice prompt and station guide in bits 13, 3 and
// 12 of word 0, where its changes are looked for, while its grid shows the
// members of the same names: a click writes both.
constexpr ClickEffect k5552Checks[] = {
    On(HdVoiceField), Put(&P::m_nHdVoice, kUnchecked), PutBit(0, 13, kUnchecked),
    On(VoicePromptField), Put(&P::m_nVoicePrompt, kChecked), PutBit(0, 3, kChecked),
    On(StationGuideField), Put(&P::m_nFmStationGuide, kUnchecked), PutBit(0, 12, kUnchecked),
};
constexpr auto kChecks5552 = Joined(std::to_array(k5552Checks), kChecks);

// --- choice rules ---

constexpr ClickEffect kOwnChoices[] = {
    // 0x5552 in its second layout reads its language from word 2.
    On(HeadsetLanguageWord2), Set(&P::SetUnitLanguage4, Sel()),
    // 0x6038 and 0x6039: the option index itself in bits 4-7 of word 1.
    On(HeadsetLanguageNibbleWord1), PutBits(1, 4, 4, Sel()),
    // The camera of 0x5510.
    On(PhotoModeCamera), Set(&P::SetPhotoMode, Sel()),
    On(VideoModeTwoCamera), Set(&P::SetVideoMode, Sel()),
    On(VideoModeCamera), Set(&P::SetVideoMode, Sel()),
    On(VideoResolutionCamera), Set(&P::SetVideoResolution, Sel()),
    On(TimelapseIntervalCamera), Set(&P::SetTimelapseInterval, Sel()),
    On(TaggingIntervalCamera), Set(&P::SetVideoTaggingInterval, Sel()),
    On(LoopIntervalCamera), Set(&P::SetLoopRecordingInterval, Sel()),
    On(VideoMicGainCamera), Set(&P::SetVideoMicrophoneGain, Sel()),
    // The channel units: channel 1 to 9 in word 0, volume 8 to 12 in word 1.
    On(ChannelWord0), Set(&P::SetIntercomBackdropSensitivityWord, Sel(1, 1)),
    On(VolumeWord1), Set(&P::SetVolume, Sel(1, 8)),
};

constexpr auto kChoices = Joined(std::to_array(kOwnChoices), std::to_array(member_rules::kChoices));

// --- cases ---

// A column-2 click outside the rows counts as a change (the page is
// refreshed); a help click on a row without help does nothing.
constexpr ClickRuleCase kRules[] = {{{}, kHelp, kChecks, kChoices}};
// A column-2 click outside the grid's rows does nothing.
constexpr ClickRuleCase kRulesInRows[] = {{{}, kHelp, kChecks, kChoices, CheckGuard::RowRange}};
// Also, a help click on a row without help refreshes the page.
constexpr ClickRuleCase kRulesInRowsRefreshing[] = {{{}, kHelp, kChecks, kChoices, CheckGuard::RowRange, true}};
constexpr ClickRuleCase kRulesRefreshing[] = {{{}, kHelp, kChecks, kChoices, CheckGuard::ChoiceRows, true}};
constexpr ClickRuleCase k5552Rules[] = {{{}, kHelp, kChecks5552, kChoices}};
constexpr ClickRuleCase k6038Rules[] = {{{}, kHelp6038, kChecks, kChoices}};
// The channel units' rows are choices without help buttons: only their
// option lists do something.
constexpr ClickRuleCase kChannelRules[] = {{{}, {}, {}, kChoices, CheckGuard::NoLeaf}};

// --- the blocks ---

constexpr ClickRuleBlock kBlocks[] = {
    {"0x5590", kRules},
    {"0x5552", k5552Rules},
    {"0x6900 0x5440 0x5441 0x5442 0x5443 0x5444 0x5445", kRules},
    {"0x5591 0x5595 0x5593", kRules},
    {"0x5592 0x5594", kRules},
    {"0x5510", kRulesRefreshing},
    {"0x5526", kRules},
    {"0x5720", kRules},
    {"0x5610 0x5611 0x5612 0x5620 0x5621", kRulesInRows},
    {"0x5580", kRulesInRowsRefreshing},
    {"0x5570", kRulesInRowsRefreshing},
    {"0x5576", kRulesInRowsRefreshing},
    {"0x5530", kRulesInRows},
    {"0x5532", kRulesInRows},
    {"0x5550", kRulesInRows},
    {"0x6038 0x6039", k6038Rules},
    {"0x3085", kRules},
    {"0x3350 0x3360 0x3370", {}},  // explicitly no rule: the grid has no rows
    {"0x6310 0x6340", kRules},
    {"0x3080", kRules},
    {"0x3070", kRules},
    {"0x6320 0x6335 0x6330", kRules},
    {"0x3560", kChannelRules},
    {"0x3570 0x3540 0x3500", kChannelRules},
};

static_assert(device_rules::ListedOnce(kBlocks, [](const ClickRuleBlock& b) { return b.models; }),
              "a model code is named by two blocks, or a code is not a model code");

}  // namespace

std::span<const ClickRuleBlock> ClickRules5590To3370() { return kBlocks; }
