#pragma once
// The application object's start-up: runs the main window modally and ends.

// Runs the program with an existing QApplication; returns the exit code.
int RunUpdaterApp();
