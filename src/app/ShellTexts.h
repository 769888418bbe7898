#pragma once
// Texts of the welcome page's application update, of the diagnostic log and
// of the settings file.
// Every function takes the UI language index last; 1..12 give that
// language, every other value English.

#include <span>
#include <string>

#include "text/Language.h"

struct FileDownloadResult;

// The update question, a pattern with these slots in order: product name,
// product name, major, minor, build part (".2", or nothing), the YES word,
// the NO word, product name, this program's major, minor and suffix
// (numbers as text for the "%d" slots).
std::string GetStrAppUpdatePrompt(int nLanguage);
std::string GetStrDownloadingUpdate(int nLanguage);   // "Downloading the update file."
std::string GetStrDownloadedUpdate(int nLanguage);    // "Successfully downloaded the update file."
// "The update file has been saved as:\n%s\n\nClose this program before
// installing the update." with the file's path in the slot.
std::string GetStrUpdateSavedAs(int nLanguage);
// Why the download of the update file failed when the server answered:
// "The update file is not on the server.", "The server refused to send the
// update file (HTTP %s)." (the status code in the slot) and "The update file
// on the server is empty.".
std::string GetStrUpdateNotOnServer(int nLanguage);
std::string GetStrUpdateRefused(int nLanguage);
std::string GetStrUpdateEmpty(int nLanguage);
// "The server did not send an update file.": a whole body that is not a file
// of the format its name announces.
std::string GetStrUpdateNotSent(int nLanguage);
// "The download of the update file was interrupted.": the server answered,
// the file did not come whole; "The update file on the server is too
// large.": longer than a download takes.
std::string GetStrUpdateBrokenOff(int nLanguage);
std::string GetStrUpdateTooLarge(int nLanguage);
// What the status line says of a download of the update file that failed: a
// server that answered is not a connection that failed ("Cannot connect to
// the server." only then).
std::string UpdateDownloadFailureText(const FileDownloadResult& result, int nLanguage);
std::string GetStrOpenFolder(int nLanguage);          // "OPEN FOLDER"
// "The diagnostic log has been saved as:\n%s", and the failure "The
// diagnostic log could not be saved as:\n%s\n\nChoose a folder in which you
// may create files.", the file's path in the slot.
std::string GetStrDiagnosticLogSaved(int nLanguage);
std::string GetStrDiagnosticLogNotSaved(int nLanguage);
// The report's file type in its Save dialog: "Diagnostic Log Files(*.ovmgrlog)".
std::string GetStrDiagnosticLogFilter(int nLanguage);
// "No program to open this could be started:\n%s" (the address or path).
std::string GetStrNotOpened(int nLanguage);
// The status line once the settings file could not be saved: "The
// settings file cannot be saved: the language, device model and folder you
// choose are not kept when the program closes."
std::string GetStrSettingsNotSaved(int nLanguage);
// Its first sentence alone, where the status box has no room for all of it
// below another line: "The settings file cannot be saved."
std::string GetStrSettingsNotSavedShort(int nLanguage);
// The status line while the session's end waits for an operation on the
// device: "The program closes once the current operation has ended."
std::string GetStrClosesAfterOperation(int nLanguage);

// Every text row of this file, for the checks of the translations.
std::span<const TextRow* const> ShellTextRows();
