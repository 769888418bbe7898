/*
 * Drives a settings page that needs no display through many device states and compares three
 * things: the effects a click rule declares, the profile changes a real click makes, and the grid
 * built afresh from the edited profile. DistinctLayouts narrows a large product of versions,
 * variants and speaker types to the points worth testing, and a family test hands those to the
 * Expect functions. Each of these connects a host to the point, so profile, context and grid agree
 * before the first lookup or click. The click checks snapshot texts and greying before they
 * rebuild, because the rebuild discards the state the click left. Differences is the shared
 * measure of how much of a profile moved.
 */
#include "settings/ClickRuleChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>

namespace clickrules {
namespace {

using H = SettingHelp;

// The help texts that explain the setting of a label.
const std::map<TextId, std::set<SettingHelp>>& HelpOfLabels() {
  // Built once, on the first call, and shared by later lookups. A label mapped to an empty set and
  // a label missing from the table mean different things to ExpectRulesCoverTheGrid: the first
  // demands that the row has no help box, the second fails the test if the row has a help button.
  // A new label therefore needs an entry here even when no text explains it.
  static const std::map<TextId, std::set<SettingHelp>> table = {
      {TextId::SettingVoxPhone, {H::VoxPhone}},
      {TextId::SettingVoxIntercom, {H::VoxIntercom}},
      {TextId::SettingVoxSensitivity,
       {H::VoxSensitivity, H::VoxPhoneSensitivity, H::VoxSensitivityShort, H::VoxSensitivityLevels}},
      {TextId::SettingSidetone, {H::Sidetone}},
      {TextId::SettingAudioMixing, {H::AudioMixingFormat, H::AudioMixing, H::AudioMixingShort}},
      {TextId::SettingAudioMixingNoMark, {H::AudioMixingShort, H::AudioMixing}},
      {TextId::SettingIntercomAudioMixing, {H::IntercomAudioMixing}},
      {TextId::SettingBackgroundAudio, {H::BackgroundAudio, H::BackgroundAudioMusicGps}},
      {TextId::SettingIntercomBackgroundSensitivity, {H::BackdropSensitivityFormat, H::BackdropSensitivity}},
      {TextId::SettingNavigationAppSupport, {H::NavigationAppSupport}},
      {TextId::SettingNavigationSystem, {H::RoutePromptPriority}},
      {TextId::SettingBackgroundAudioVolume, {H::BackgroundAudioVolume}},
      {TextId::SettingAudioBoost, {H::AudioBoost}},
      {TextId::SettingSmartVolumeControl, {H::AdaptiveVolume}},
      {TextId::SettingMotionSensorSensitivity, {H::MotionSensorSensitivity}},
      {TextId::SettingHdIntercom, {H::HdIntercom}},
      {TextId::SettingHdVoice, {H::HdVoice}},
      {TextId::SettingEightWayIntercom, {H::EightWayIntercom}},
      {TextId::SettingVoicePrompt, {H::VoicePrompt}},
      {TextId::SettingVoiceCommand, {H::VoiceCommand}},
      {TextId::SettingVoiceAssistant, {H::VoiceAssistant}},
      {TextId::SettingFmStationGuide, {H::FmStationGuide}},
      {TextId::SettingNoiseReduction, {H::NoiseShield}},
      {TextId::SettingHighQualityA2dp, {H::HighQualityA2dp}},
      {TextId::SettingSpeakers, {H::Speakers}},
      {TextId::SettingAudioEqualizer, {H::EqualizerBands, H::EqualizerPresets, H::EqualizerPresetsShort}},
      {TextId::SettingHdSpeakerAccessory, {H::HdSpeakerAccessory}},
      {TextId::SettingWhiteLedAlwaysOn, {H::WhiteLed}},
      {TextId::SettingUnitLanguage, {H::UnitLanguage, H::HeadsetLanguage, H::HeadsetLanguageCommand}},
      {TextId::SettingHeadsetLanguage, {H::HeadsetLanguage, H::HeadsetLanguageCommand, H::UnitLanguage}},
      {TextId::SettingAudioSourcePriority, {H::AudioSourcePriority}},
      {TextId::SettingAdvancedFeatures, {H::AdvancedFeatures}},
      {TextId::SettingAutoOff, {H::AutoOff}},
      {TextId::SettingAutoOnOff, {H::AutoOnOff}},
      {TextId::SettingSimpleUserInterface, {H::SimpleUserInterface}},
      {TextId::SettingGuestMode, {H::GuestMode}},
      {TextId::SettingChannelSetting, {H::ChannelSetting}},
      {TextId::SettingMicSensitivity, {H::MicrophoneSensitivity}},
      {TextId::SettingPartnerMic, {H::MicrophoneType}},
      {TextId::SettingAutoStartRecording, {H::AutoStartRecording}},
      {TextId::SettingPhotoMode, {H::PhotoMode}},
      {TextId::SettingVideoMode, {H::VideoMode}},
      {TextId::SettingVideoResolution, {H::VideoResolution}},
      {TextId::SettingTimelapseInterval, {H::TimelapseInterval}},
      {TextId::SettingVideoTaggingInterval, {H::VideoTaggingInterval}},
      {TextId::SettingLoopRecordingInterval, {H::LoopRecordingInterval}},
      {TextId::SettingVideoMicGain, {H::VideoMicrophoneGain}},
      {TextId::SettingDateCaption, {H::DateCaption}},
      {TextId::SettingSpeakerSoundRecording, {H::SpeakerSoundRecording}},
      {TextId::SettingAutoCameraSleep, {H::AutoCameraSleep}},
      {TextId::SettingEssConfiguration, {H::EssConfiguration}},
      {TextId::SettingEssSensitivity, {H::EssSensitivity}},
      // Rows that no help text explains: the recording sources.
      {TextId::PriorityMusic, {}},
      {TextId::PriorityFmRadio, {}},
      {TextId::PriorityIntercom, {}},
      {TextId::PriorityPhone, {}},
  };
  return table;
}

bool Writes(std::span<const ClickEffect> effects) {
  // An empty list yields false, and so does a list whose effects are all of other kinds, so a rule
  // that merely refreshes or greys does not count as writing.
  return std::any_of(effects.begin(), effects.end(),
                     [](const ClickEffect& e) { return e.kind == ClickEffect::Kind::Store; });
}

int Stores(std::span<const ClickEffect> effects) {
  // The count serves as the upper bound on how many places one click may change.
  return static_cast<int>(std::count_if(effects.begin(), effects.end(),
                                        [](const ClickEffect& e) { return e.kind == ClickEffect::Kind::Store; }));
}

// The members a rule may write, and the words it may change.
std::vector<int> MembersOf(const CDeviceProfile& p) {
  // Differences pairs these values by position, so the order is free but must be the same for both
  // profiles. A member left out here goes unnoticed: a rule that changed it by mistake would still
  // pass.
  return {p.m_nHandsfreeVox,     p.m_nIntercomVox,  p.m_nVoicePrompt,        p.m_nBitpoolRate,
          p.m_nSidetone,         p.m_nIntercomNoiseShield, p.m_nAudioBoost,  p.m_nAutoStartRecording,
          p.m_nHdIntercom,       p.m_nFmStationGuide, p.m_nHdVoice,          p.m_nAudioSourcePriority,
          p.m_nBackdropAudio,    p.m_nRoutePromptPriority, p.m_nAutoOnOff,   p.m_nVoxSensitivity[0],
          p.m_nVoxSensitivity[1], p.m_nSmartVolumeControl[0], p.m_nSmartVolumeControl[1]};
}

std::vector<int> WordsOf(const CDeviceProfile& p) {
  // Configuration words come first, then camera words, so one index names the same word in both
  // profiles compared.
  std::vector<int> words(p.m_nBasicSetting.begin(), p.m_nBasicSetting.end());
  words.insert(words.end(), p.m_nCameraSetting.begin(), p.m_nCameraSetting.end());
  return words;
}

// Places that differ: every differing member, and every differing word
// counted once (bWholeWords) or once per differing bit.
int Differences(const CDeviceProfile& a, const CDeviceProfile& b, bool bWholeWords) {
  int n = 0;
  const std::vector<int> ma = MembersOf(a), mb = MembersOf(b);
  for (std::size_t i = 0; i < ma.size(); ++i) n += ma[i] != mb[i] ? 1 : 0;
  const std::vector<int> wa = WordsOf(a), wb = WordsOf(b);
  for (std::size_t i = 0; i < wa.size(); ++i) {
    // The XOR leaves a one in each bit that differs. A field going from 01 to 10 gives 11, which
    // counts as two places by bits but as one by whole words. The cast is needed because
    // std::popcount accepts unsigned types only, and it lets the top bit count like the others.
    const unsigned diff = static_cast<unsigned>(wa[i] ^ wb[i]);
    n += bWholeWords ? (diff != 0 ? 1 : 0) : std::popcount(diff);
  }
  return n;
}

std::vector<bool> GreyedRows(ClickRuleTestHost& h) {
  std::vector<bool> greyed;
  // The result is a copy indexed by row, so it stays valid for comparison after the grid is
  // rebuilt.
  for (int r = 0; r < h.m_grid.GetItemCount(); ++r) greyed.push_back(h.Greyed(r));
  return greyed;
}

std::vector<std::string> CellTexts(ClickRuleTestHost& h) {
  std::vector<std::string> texts;
  for (int r = 0; r < h.m_grid.GetItemCount(); ++r) {
    // Column 2 holds the value cells. A row without a cell still adds an empty string, which keeps
    // the index equal to the row number.
    const CCellCtrl* pCell = h.m_grid.GetCell(r, 2);
    texts.push_back(pCell != nullptr ? pCell->GetText() : std::string());
  }
  return texts;
}

}  // namespace

std::string SweepPoint::Name() const {
  char text[160];
  // With the default field values this gives "model 0x0000 firmware 1.0 (0, 0) variants 3/5/0
  // speakers 0". The text goes into the trace of a failure, so it has to identify the point
  // completely. snprintf cuts off anything beyond the buffer.
  std::snprintf(text, sizeof text, "model 0x%04X firmware %d.%d (%d, %d) variants %d/%d/%d speakers %d", nModel, nMajor,
                nMinor, nSecondaryType, nSecondary, nVariant1, nVariant2, nVariant3, nSpeakerType);
  return text;
}

void SweepPoint::ConnectTo(ClickRuleTestHost& host) const {
  // The context fields must be set before Connect, which ends by building the grid from them.
  // Connect also replaces both profiles, so calling this again on a used host undoes earlier
  // edits; the host's recorded boxes and counters are kept.
  host.m_context.nHidVariant1 = nVariant1;
  host.m_context.nHidVariant2 = nVariant2;
  host.m_context.nHidVariant3 = nVariant3;
  host.m_context.nSpeakerType = nSpeakerType;
  host.Connect(nModel, nMajor, nMinor, nSecondaryType, nSecondary);
}

std::vector<SweepPoint> DistinctLayouts(const std::vector<int>& models) {
  // The 19 versions times 2, 2, 5 and 3 values of the inner loops make 1140 combinations per
  // model, which is why duplicates are dropped before the costlier click checks run.
  const struct {
    int nMajor, nMinor, nType, nNumber;
  } versions[] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}, {1, 3, 0, 0}, {1, 4, 0, 0}, {1, 5, 0, 0},
                  {1, 9, 0, 0}, {2, 0, 0, 0}, {2, 0, 1, 4}, {2, 0, 2, 2}, {2, 0, 2, 3}, {2, 1, 0, 0},
                  {2, 2, 0, 0}, {2, 4, 0, 0}, {2, 5, 0, 0}, {2, 6, 0, 0}, {3, 0, 0, 0}, {3, 1, 0, 0},
                  {3, 3, 0, 0}};
  std::vector<SweepPoint> points;
  // The second half of the key is the address of the selected rule case, so two points with
  // identical rows are both kept when different cases answer them.
  std::set<std::pair<std::vector<int>, const void*>> seen;
  for (int nModel : models) {
    for (const auto& v : versions) {
      for (int nVariant1 : {3, 4}) {
        for (int nVariant2 : {5, 6}) {
          for (int nVariant3 : {0, 1, 2, 6, 7}) {
            for (int nSpeakerType : {0, 8, 16}) {
              const SweepPoint point{nModel,    v.nMajor,  v.nMinor,  v.nType,     v.nNumber,
                                     nVariant1, nVariant2, nVariant3, nSpeakerType};
              ClickRuleTestHost h;
              point.ConnectTo(h);
              // A layout: the settings of its rows, their first greying and
              // the rule case that answers them.
              std::vector<int> key{nModel};
              for (const SettingsGridRow& row : SettingsGridRows(h.Context())) {
                // Doubling the id leaves the lowest bit free for the greying: id 7 gives 14 when
                // enabled and 15 when greyed, so no two id and greying pairs collide. The rows go
                // in by grid order, so a different order is a different layout.
                key.push_back(static_cast<int>(row.id) * 2 + (row.bGreyed ? 1 : 0));
              }
              // insert reports true for a new key alone, so the earliest combination in loop order
              // represents its layout. As the model starts the key, equal grids of two models each
              // keep a point.
              if (seen.insert({key, SelectClickRuleCase(h.Context())}).second) points.push_back(point);
            }
          }
        }
      }
    }
  }
  return points;
}

void ExpectRulesCoverTheGrid(const SweepPoint& point) {
  SCOPED_TRACE(point.Name());
  ClickRuleTestHost h;
  point.ConnectTo(h);
  // The context points at the host's two profiles, so the host must outlive it.
  const SettingsGridContext context = h.Context();
  const std::vector<SettingsGridRow> rows = SettingsGridRows(context);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const SettingsGridRow& row = rows[static_cast<std::size_t>(r)];
    SCOPED_TRACE(SettingName(row.id));
    const SettingDescriptor& setting = DescribeSetting(row.id);
    const std::optional<SettingHelpBox> box = HelpFor(context, r);
    const auto allowed = HelpOfLabels().find(setting.label);
    // A label unknown to the table does not take this branch if its row has a help button; it
    // falls through and fails below with its own message.
    if (!row.bHelpButton || (allowed != HelpOfLabels().end() && allowed->second.empty())) {
      // No help button, or nothing to explain: no box.
      EXPECT_FALSE(box.has_value()) << "row " << r << " shows a help box";
    } else {
      // The two ASSERTs guard the dereferences that follow. A failure leaves the function, so the
      // remaining rows of this point are not checked.
      ASSERT_TRUE(box.has_value()) << "row " << r << " has no help";
      ASSERT_NE(allowed, HelpOfLabels().end()) << "row " << r << ": no help texts known for its label";
      EXPECT_TRUE(allowed->second.count(box->help) != 0)
          << "row " << r << " shows " << SettingHelpNameOf(box->help) << " for " << TextIdName(setting.label);
      EXPECT_EQ(box->cx, 520);
      EXPECT_GE(box->cy, 130);
      EXPECT_LE(box->cy, 310);
    }
    if (setting.kind == CellKind::Check) {
      const auto effects = CheckRuleFor(context, r);
      // Fails both when no rule answers and when the rule found stores nothing. The opposite
      // lookup must come back empty, so a row is never answered by both kinds of rule.
      EXPECT_TRUE(effects && Writes(*effects)) << "check row " << r << " writes nothing";
      EXPECT_FALSE(ChoiceRuleFor(context, r).has_value()) << "check row " << r << " has a choice rule";
    } else {
      const auto effects = ChoiceRuleFor(context, r);
      EXPECT_TRUE(effects && Writes(*effects)) << "choice row " << r << " writes nothing";
      EXPECT_FALSE(CheckRuleFor(context, r).has_value()) << "choice row " << r << " has a check rule";
    }
  }
  // Rows count from zero, so the row count is the first index past the end: with 12 rows, 0 to 11
  // are valid and 12 must find nothing.
  const int nPast = static_cast<int>(rows.size());
  EXPECT_FALSE(HelpFor(context, nPast).has_value());
  EXPECT_FALSE(HelpFor(context, -1).has_value());
  EXPECT_FALSE(CheckRuleFor(context, nPast).has_value());
}

void ExpectChecksRoundTrip(const SweepPoint& point, bool bCompareGreying) {
  SCOPED_TRACE(point.Name());
  ClickRuleTestHost h;
  point.ConnectTo(h);
  const std::vector<SettingsGridRow> rows = SettingsGridRows(h.Context());
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    if (rows[static_cast<std::size_t>(r)].kind != CellKind::Check) continue;
    SCOPED_TRACE(SettingName(rows[static_cast<std::size_t>(r)].id));
    // Connecting again for each row starts it from the unedited profile, so the clicks on one row
    // cannot influence the next. The row list taken earlier still applies, since the same point
    // builds the same grid.
    point.ConnectTo(h);
    const auto effects = CheckRuleFor(h.Context(), r);
    ASSERT_TRUE(effects.has_value());
    const int nStores = Stores(*effects);
    const CDeviceProfile original = h.m_edited;
    for (int nClick = 0; nClick < 2; ++nClick) {
      const CDeviceProfile before = h.m_edited;
      const int nWas = h.Check(r)->GetCheck();
      // A greyed box does not toggle: it is freed for the click, and the
      // grid greys it again by itself.
      const bool bWasGreyed = h.Greyed(r);
      h.m_grid.SetCellDisabled(r, 2, 0);
      h.Toggle(r);
      const int nNow = h.Check(r)->GetCheck();
      EXPECT_NE(nNow, nWas) << "row " << r << " did not toggle";
      // Counted by bits, so a rule with one store must change exactly one bit or member. With two
      // stores, one or two changes pass, because one of the places may already hold its new value.
      const int nChanged = Differences(before, h.m_edited, false);
      EXPECT_GE(nChanged, 1) << "row " << r << " wrote nothing new";
      EXPECT_LE(nChanged, nStores) << "row " << r << " changed more than it writes";
      // Texts and greying are read before the rebuild, as they show what the click itself left
      // behind.
      const std::vector<std::string> shown = CellTexts(h);
      std::vector<bool> greyed = GreyedRows(h);
      // The test freed this row by hand, so the expectation is set back to greyed unless the click
      // already did so. Otherwise the rebuilt grid would differ for a reason that has nothing to
      // do with the rule.
      if (bWasGreyed && !greyed[static_cast<std::size_t>(r)]) greyed[static_cast<std::size_t>(r)] = true;
      h.Rebuild();
      EXPECT_EQ(CellTexts(h), shown) << "row " << r << ": the rebuilt grid shows other values";
      if (bCompareGreying) {
        EXPECT_EQ(GreyedRows(h), greyed) << "row " << r << ": the rebuilt grid greys otherwise";
      }
    }
    // Restoring is checked for one-store rules alone. Suppose a box writes codes 0 and 1 and the
    // field held 2: the clicks may go 2, 0, 1, and 2 never returns. From 1, two more clicks go 0,
    // 1 and must end where they began. No difference here means the profile is already restored.
    if (nStores == 1 && Differences(original, h.m_edited, false) != 0) {
      // The first click replaced a code the box does not show (a field of
      // two codes held something else): from then on two clicks restore.
      const CDeviceProfile second = h.m_edited;
      for (int nClick = 0; nClick < 2; ++nClick) {
        // Freed before both clicks, since the preceding rebuild or the first click may have greyed
        // the box.
        h.m_grid.SetCellDisabled(r, 2, 0);
        h.Toggle(r);
      }
      EXPECT_EQ(Differences(second, h.m_edited, false), 0) << "row " << r;
    }
  }
}

void ExpectChoicesRoundTrip(const SweepPoint& point) {
  SCOPED_TRACE(point.Name());
  ClickRuleTestHost h;
  point.ConnectTo(h);
  const std::vector<SettingsGridRow> rows = SettingsGridRows(h.Context());
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const SettingsGridRow& row = rows[static_cast<std::size_t>(r)];
    if (row.kind != CellKind::Choice) continue;
    SCOPED_TRACE(SettingName(row.id));
    for (int nOption = 0; nOption < static_cast<int>(row.options.size()); ++nOption) {
      // Each option starts from the unedited profile, so the result does not depend on the option
      // tried before it.
      point.ConnectTo(h);
      const auto effects = ChoiceRuleFor(h.Context(), r);
      ASSERT_TRUE(effects.has_value());
      // The bound is at least one place, even for a rule that lists no store.
      const int nStores = std::max(1, Stores(*effects));
      const CDeviceProfile before = h.m_edited;
      const bool bWasGreyed = h.Greyed(r);
      h.m_grid.SetCellDisabled(r, 2, 0);  // a greyed choice does not open
      h.Choose(r, nOption);
      // Whole words are compared because an option's code can span several bits: 01 to 10 flips
      // two bits of one word yet is one write. There is no lower bound, as choosing the option
      // already selected may change nothing.
      EXPECT_LE(Differences(before, h.m_edited, true), nStores)
          << "option " << nOption << " changed more places than its rule writes";
      std::vector<bool> greyed = GreyedRows(h);
      if (bWasGreyed) greyed[static_cast<std::size_t>(r)] = true;
      h.Rebuild();
      // Choice returns null when the cell is not a combo box, so this guards the call below.
      ASSERT_NE(h.Choice(r), nullptr);
      EXPECT_EQ(h.Choice(r)->GetCurSel(), nOption) << "option " << nOption << " is not chosen after a rebuild";
      EXPECT_EQ(GreyedRows(h), greyed) << "option " << nOption << ": the rebuilt grid greys otherwise";
    }
  }
}

void ExpectHelpBoxes(std::span<const HelpBoxCase> boxes) {
  for (const HelpBoxCase& b : boxes) {
    SCOPED_TRACE(b.point.Name() + " row " + std::to_string(b.nRow));
    ClickRuleTestHost h;
    b.point.ConnectTo(h);
    const std::optional<SettingHelpBox> box = HelpFor(h.Context(), b.nRow);
    // Count stands for "no box expected". The loop moves on here because there is no box to read.
    if (b.help == SettingHelp::Count) {
      EXPECT_FALSE(box.has_value());
      continue;
    }
    // Stops at the first missing box, leaving later cases unchecked. The width is not compared
    // here; ExpectRulesCoverTheGrid checks it.
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->help, b.help);
    EXPECT_EQ(box->cy, b.cy);
  }
}

// Counts by bits, so a changed field of several bits can add more than one to the result.
int ProfileDifferences(const CDeviceProfile& a, const CDeviceProfile& b) { return Differences(a, b, false); }

}  // namespace clickrules
