#pragma once
// Texts of the firmware update: reasons that follow an operation heading in
// status texts, and the download and backup messages. Every function takes
// the UI language index last; 1..12 give that language, every other value
// English. The texts that begin with a lower-case letter follow a running
// heading that ends in a full stop ("%s %s").

#include <span>
#include <string>
#include <string_view>

#include "text/Language.h"

struct FileDownloadResult;

std::string GetStrNoBackupFirmware(int nLanguage);    // "NO backup firmware"
std::string GetStrNoBackupOnServer(int nLanguage);    // "No backup firmware on the server"
std::string GetStrCheckingFirmware(int nLanguage);    // "Checking firmware"
std::string GetStrCheckingBackup(int nLanguage);      // "Checking backup firmware"
std::string GetStrCannotGetStatus(int nLanguage);     // "Cannot get status"
std::string GetStrFirmwareCorrupted(int nLanguage);   // "Firmware corrupted"
std::string GetStrWithoutBackup(int nLanguage);       // "without backup firmware"
std::string GetStrMakingBackup(int nLanguage);        // "about to make backup firmware"
std::string GetStrCannotGetDevice(int nLanguage);     // "Cannot get device"
std::string GetStrCannotConnectServer(int nLanguage); // "Cannot connect to the server"
std::string GetStrDownloadFailed(int nLanguage);      // "Failed to download latest firmware"
std::string GetStrCannotOpenFile(int nLanguage);      // "Cannot open file"
std::string GetStrFirmwareFileNotOnServer(int nLanguage);  // "The firmware file is not on the server"
std::string GetStrFirmwareFileEmpty(int nLanguage);   // "The firmware file on the server is empty"
std::string GetStrDownloadingLatest(int nLanguage);   // "about to download latest firmware"
std::string GetStrDownloadingBackup(int nLanguage);   // "about to download backup firmware"
std::string GetStrUsbNotMatch(int nLanguage);         // "USB not match"
std::string GetStrCannotUpdate(int nLanguage);        // "Cannot update firmware"
// What the status line adds to the running heading while the device takes
// its firmware and restarts: "The device is installing the firmware and
// restarting. Keep it connected."
std::string GetStrDeviceRestarting(int nLanguage);
// What the status line adds to the running heading while the program waits
// for the device to come back or to be found again: "Waiting for the
// device. Keep it connected with its USB cable."
std::string GetStrWaitingForDevice(int nLanguage);
std::string GetStrNotFirmwareFile(int nLanguage);     // "Not a firmware file"

// "Firmware not for %s" filled with a model's display name.
std::string GetStrFirmwareNotForName(std::string_view displayName, int nLanguage);
// The same with the display name of model nModel ("" for an unknown code).
std::string GetStrFirmwareNotFor(int nModel, int nLanguage);

// "The server refused to send the firmware file (HTTP %s)" with the status.
std::string GetStrFirmwareFileRefused(int nHttpStatus, int nLanguage);

// Why a download of a firmware file (the update page's package, the restore
// page's backup) failed, the reason that follows GetStrDownloadFailed: a
// server that answered is not a connection that failed.
std::string FirmwareDownloadFailureReason(const FileDownloadResult& result, int nLanguage);

// "Press the [%s] button", the slot left unfilled (it stands inside the
// square brackets in every language).
std::string GetStrPressButton(int nLanguage);

// "Press the [%s] button" with the RESTORE, and the UPDATE, button word of
// the same language.
std::string GetStrPressRestore(int nLanguage);
std::string GetStrPressUpdate(int nLanguage);

// "%s after selecting voice prompt language" filled with GetStrPressRestore.
std::string GetStrPressRestoreAfterLanguage(int nLanguage);

// Every text row of this file, for the checks of the translations.
std::span<const TextRow* const> FirmwareTextRows();
