#pragma once
// The cursors the program's windows show. The window system loads each
// from the user's cursor theme (files under the home folder: ~/.icons,
// ~/.local/share/icons) the first time a window shows it, on the window's
// thread, and keeps it for the run; a home on a network share that stops
// answering would hold the window for as long as the share holds the call.
// Every one of them is loaded at the start, while the home answers.

#include <Qt>

// Every cursor a window of the program shows: the arrow (a window that
// sets none), the pointing hand (the language flag, the settings pages'
// help buttons), the wait cursor (busy: the window's own and the override
// of an identification) and the text cursor (the edit fields).
inline constexpr Qt::CursorShape kWindowCursors[] = {Qt::ArrowCursor, Qt::PointingHandCursor, Qt::WaitCursor,
                                                     Qt::IBeamCursor};

// Loads each of kWindowCursors through a native window made for it and
// never shown (the window system keeps a cursor for every window of the
// screen once it has loaded it). Called on the window's thread at the
// start.
void LoadWindowCursors();
