#pragma once
// The application object's start-up: runs the main window modally and ends.
// A second start while the program runs brings its window to the front
// instead.

#include <functional>

class CUpdaterDlg;

// Runs the program with an existing QApplication; returns the exit code.
// prepare, when given, sees the window once it is initialised and before it
// is shown (a harness that runs the program against simulated devices gives
// it its own parts there).
int RunUpdaterApp(const std::function<void(CUpdaterDlg&)>& prepare = {});
