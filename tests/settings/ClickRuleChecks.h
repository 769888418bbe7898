#pragma once
// Checks that a family of click rules agrees with the catalogue's grid, for
// the family tests: every row has its help, every check row and every
// choice row its rule; a click writes one setting, the way the grid shows
// it again after a rebuild, and greys what the grid greys; every option of
// a choice is chosen again after a rebuild.

#include <span>
#include <string>
#include <vector>

#include "settings/ClickRuleTestHost.h"

namespace clickrules {

// A device as the tests sweep it: model, firmware, recognition results.
struct SweepPoint {
  int nModel = 0;
  int nMajor = 1, nMinor = 0, nSecondaryType = 0, nSecondary = 0;
  int nVariant1 = 3, nVariant2 = 5, nVariant3 = 0, nSpeakerType = 0;

  std::string Name() const;
  void ConnectTo(ClickRuleTestHost& host) const;
};

// The models over firmware thresholds (1.0 to 3.3, the 2.0 updates and
// release candidate), every variant and the speaker types 0 to 15; one
// point per distinct grid layout of each model (the first that builds it).
std::vector<SweepPoint> DistinctLayouts(const std::vector<int>& models);

// Every row of the point's grid has a help rule whose text explains the
// row's setting (by its label), but for rows without a help button or
// without a text for their setting, which have none; a check row has a
// check rule that writes,
// a choice row a choice rule that writes; no rule answers past the last row.
void ExpectRulesCoverTheGrid(const SweepPoint& point);

// Each check row clicked twice: each click writes the clicked state (the
// rebuilt grid shows it again), changes no more places of the profile than
// the rule writes, and leaves every row greyed as the rebuilt grid greys
// it; the second click restores the profile of a one-store rule (once the
// first has replaced a code the box cannot show, two clicks restore it).
// bCompareGreying: false where the builder greys rows that no click frees.
void ExpectChecksRoundTrip(const SweepPoint& point, bool bCompareGreying = true);

// Each option of each choice row chosen: the rebuilt grid shows it chosen,
// no more words of the profile changed than the rule writes (one for most),
// and rows greyed as the rebuilt grid greys them.
void ExpectChoicesRoundTrip(const SweepPoint& point);

// A help box a row of a point's grid shows: its text and height
// (SettingHelp::Count: the row has no help box).
struct HelpBoxCase {
  SweepPoint point;
  int nRow;
  SettingHelp help;
  int cy;
};
void ExpectHelpBoxes(std::span<const HelpBoxCase> boxes);

// How many places of two profiles differ: one per differing bit of the
// configuration and camera words, one per differing member.
int ProfileDifferences(const CDeviceProfile& a, const CDeviceProfile& b);

}  // namespace clickrules
