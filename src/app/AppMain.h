#pragma once
// The application object's start-up: runs the main window modally and ends.
// A second start while the program runs brings its window to the front
// instead.

#include <functional>

class CUpdaterDlg;

// Runs the program with an existing QApplication; returns the exit code
// once the window has closed and its locks are let go (off the calling
// thread, which waits for them within the close's bound: a thread that
// still lets go of them on a data folder that does not answer is not
// waited for).
// A start that defers to a running program writes nothing. setUp, when
// given, runs once this start is the program that runs, before its window
// reads its settings (a harness writes its settings file there); a status
// other than 0 ends the start with it. prepare, when given, sees the window
// once it is initialised and before it is shown (a harness that runs the
// program against simulated devices gives it its own parts there).
int RunUpdaterApp(const std::function<void(CUpdaterDlg&)>& prepare = {}, const std::function<int()>& setUp = {});
