#pragma once
// The window's file dialogs: where a report is saved, which package Browse
// opens, where a download goes.
//
// A file dialog looks at the folder it shows, and at the name it proposes,
// on the thread that draws it, and that folder is often the data folder,
// which may sit on a share that slows down or stops answering. So the dialog
// is drawn by a process of its own, the chooser program installed beside
// the program: the window's thread only waits for its answer, drawing and
// answering the desktop, while its windows take no input as under a modal
// dialog. On X11 the chooser stands over the window as its dialog. Until
// the chooser tells that its dialog is up (it may itself wait for the share
// it looks at) the window shows the busy cursor, and Esc or the window's
// close end the wait (the close then closes the window). Where no chooser
// program is set (tests that look at the dialog itself) or it cannot be
// started, the dialog is drawn in this process, as before.
//
// Both draw the same dialog (SetUpFileDialog), in the language of Qt's own
// texts installed here.

#include <optional>
#include <string>
#include <vector>

#include "app/ChooserProtocol.h"

class QFileDialog;
class QWidget;

// Sets the dialog up as choice asks.
void SetUpFileDialog(QFileDialog& dialog, const FileChoice& choice);

// The file the user chose, or nullopt when the dialog was cancelled or
// closed with the program. Waits in a loop of its own, as a modal dialog.
std::optional<std::string> ChooseFile(QWidget* pParent, const FileChoice& choice);

// The chooser program (empty: the dialog is drawn in this process).
void SetFileChooserProgram(std::string path);
// The chooser program beside the running program, where it is installed.
std::string FileChooserBesideProgram();

// The control of a frameless window that closes it (its own X): a click on
// it closes the window as the desktop's close does, also while a dialog
// has not shown itself yet.
void SetWindowCloseControl(QWidget* pControl);

// Whether a chooser process is open, and its end without a choice (the
// session's end closes the window).
bool IsFileChooserOpen();
void CancelFileChooser();

// The chooser program's whole work, in its QApplication: the dialog, and
// on its channel (descriptor kProgramChannelFd) that it is up and its
// answer. 0 when it answered, 2 for arguments it cannot take or without a
// channel.
int RunFileChooser(const std::vector<std::string>& args);
