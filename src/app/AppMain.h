#pragma once
// The application object's start-up: runs the main window modally and ends.
// A second start while the program runs brings its window to the front
// instead.

// Runs the program with an existing QApplication; returns the exit code.
int RunUpdaterApp();
