#pragma once
// The screenshot tour: the launcher drives the program's window through
// every page, tab and dialog in one UI language, with simulated devices and
// the local update server - recognition found and failed, an update with
// its offer and progress, a restore, each settings tab of the headsets with
// fixed rows and of grid models across the catalogue, their help boxes, the
// FM radio and speed-dial pages, the boxes of faults, a link no program
// could be started to open, the report's Save dialog - and checks every
// view as it goes: each text fits its control (painted grid cells too, with
// every option of a choice), every character has a glyph, no control is
// drawn over another, and the view of a fault shows a failure, not a
// success. The views are
// saved as numbered pictures for a person to look at; the grids of every
// catalogue block are checked as well, saved only when a check fails.

#include <string>
#include <vector>

#include "launcher/LaunchOptions.h"

namespace launcher {

struct TourResult {
  int nPictures = 0;  // pictures saved
  int nViews = 0;     // views checked
  std::vector<std::string> problems;  // one line each; empty: every check passed
};

// Takes the tour in options.nLanguage into options.tourFolder.
TourResult RunTour(const LaunchOptions& options);

}  // namespace launcher
