#pragma once
// Texts of the firmware update: reasons that follow an operation heading in
// status texts, and the download and backup messages. Every function takes
// the UI language index last; 1..12 give that language, every other value
// English. The steps of a running update follow its heading, which ends in
// a full stop, as sentences of their own (JoinAfterSentence).

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "text/Language.h"

struct FileDownloadResult;
struct ServerListOutcome;

std::string GetStrNoBackupFirmware(int nLanguage);    // "NO backup firmware"
std::string GetStrNoBackupOnServer(int nLanguage);    // "No backup firmware on the server"
// The restore page before this program has updated the model's firmware:
// "No backup firmware yet. One is made each time this program updates the
// firmware."
std::string GetStrNoBackupYet(int nLanguage);
std::string GetStrCheckingFirmware(int nLanguage);    // "Checking firmware"
std::string GetStrCheckingBackup(int nLanguage);      // "Checking backup firmware"
std::string GetStrCannotGetStatus(int nLanguage);     // "Cannot get status"
std::string GetStrFirmwareCorrupted(int nLanguage);   // "Firmware corrupted"
std::string GetStrWithoutBackup(int nLanguage);       // "Without backup firmware"
std::string GetStrMakingBackup(int nLanguage);        // "About to make backup firmware"
std::string GetStrCannotGetDevice(int nLanguage);     // "Cannot get device"
// "The device was disconnected. Reconnect it and try again": the reason of a
// failure to reach a device that has left the bus.
std::string GetStrDeviceDisconnected(int nLanguage);
// "A device of this model is connected at another USB port and does not
// tell whether it is the recognized device": the refusal of an update or a
// restore whose unit is not where it was recognised, the one device of its
// model on the bus telling no address (UnitFound::kElsewhere).
std::string GetStrUnitElsewhere(int nLanguage);
// "The device does not answer. Switch it off and on, reconnect it and try
// again": the reason of a failure to reach a device that is on the bus but
// did not answer a request of its store.
std::string GetStrDeviceNotAnswering(int nLanguage);
// "The device refused to start receiving the firmware. Switch it off and on
// and try again": the reason of a failure where the device answered the
// begin of its firmware with a refusal (as one may that still holds a
// transfer broken off).
std::string GetStrTransferRefused(int nLanguage);
// A line of its own below the failure of an update that stopped before its
// firmware moved and could not put back every key it wrote: "Settings the
// update changed on the device could not all be put back. They are put back
// when the device is next recognized."
std::string GetStrKeysNotPutBack(int nLanguage);
std::string GetStrDownloadFailed(int nLanguage);      // "Failed to download latest firmware"
std::string GetStrBackupDownloadFailed(int nLanguage);  // "Failed to download backup firmware"
std::string GetStrFirmwareFileNotOnServer(int nLanguage);  // "The firmware file is not on the server"
std::string GetStrFirmwareFileEmpty(int nLanguage);   // "The firmware file on the server is empty"
std::string GetStrFirmwareFileNotSent(int nLanguage); // "The server did not send a firmware file."
// "The download of the firmware file was interrupted" (the server answered,
// the file did not come whole) and "The firmware file on the server is too
// large".
std::string GetStrFirmwareFileBrokenOff(int nLanguage);
std::string GetStrFirmwareFileTooLarge(int nLanguage);
// What came back for a firmware list of the server (the firmware index, the
// backup list): "The firmware list is not on the server.", "The firmware
// list on the server is empty.", "The server did not send a firmware list.",
// "The download of the firmware list was interrupted.", "The firmware list
// on the server is too large."
std::string GetStrListNotOnServer(int nLanguage);
std::string GetStrListEmpty(int nLanguage);
std::string GetStrListNotSent(int nLanguage);
std::string GetStrListBrokenOff(int nLanguage);
std::string GetStrListTooLarge(int nLanguage);
// "The server refused to send the firmware list (HTTP %s)." with the status.
std::string GetStrListRefused(int nHttpStatus, int nLanguage);
std::string GetStrDownloadingLatest(int nLanguage);   // "About to download latest firmware"
std::string GetStrDownloadingBackup(int nLanguage);   // "About to download backup firmware"
std::string GetStrUsbNotMatch(int nLanguage);         // "USB not match"
// "USB not match" with the number of devices that matched: "USB not match (1)".
std::string GetStrUsbNotMatchCount(int nMatched, int nLanguage);
std::string GetStrCannotUpdate(int nLanguage);        // "Cannot update firmware"
// What the status line adds to the running heading while the device takes
// its firmware and restarts: "The device is installing the firmware and
// restarting. Keep it connected."
std::string GetStrDeviceRestarting(int nLanguage);
// What the status line adds to the running heading while the program waits
// for the device to come back or to be found again: "Waiting for the
// device. Keep it connected with its USB cable."
std::string GetStrWaitingForDevice(int nLanguage);
// What the status line adds to the running heading while the program waits
// for the device it updated or restored and another device is on USB:
// "Another device is connected. Waiting for the recognized device."
std::string GetStrOtherDeviceConnected(int nLanguage);
std::string GetStrNotFirmwareFile(int nLanguage);     // "Not a firmware file"
// The device is back after an update with the firmware it ran before, when
// another was sent: "The device still runs the same firmware as before".
std::string GetStrStillEarlierFirmware(int nLanguage);

// "Firmware not for %s" filled with a model's display name.
std::string GetStrFirmwareNotForName(std::string_view displayName, int nLanguage);
// The same with the display name of model nModel ("" for an unknown code).
std::string GetStrFirmwareNotFor(int nModel, int nLanguage);

// "The server refused to send the firmware file (HTTP %s)" with the status.
std::string GetStrFirmwareFileRefused(int nHttpStatus, int nLanguage);

// The status line of a failed download of a firmware file: on the update
// page "Failed to download latest firmware", on the restore page "Failed to
// download backup firmware" (a backup the server does not have: "No backup
// firmware on the server"), each joined with the reason; a server that
// answered is not a connection that failed.
std::string FirmwareDownloadFailureText(const FileDownloadResult& result, int nLanguage);
std::string BackupDownloadFailureText(const FileDownloadResult& result, int nLanguage);

// What a failed firmware list came back as, as the reason after a heading
// ("Cannot connect to the server" only when the server was not reached),
// and as a line of its own (every sentence with its full stop).
std::string ServerListFailureReason(const ServerListOutcome& outcome, int nLanguage);
std::string ServerListFailureText(const ServerListOutcome& outcome, int nLanguage);
// The reason of the restore page when the backup list gave no backup: what
// came back, or for a list without it "No backup firmware on the server".
std::string BackupListFailureReason(const ServerListOutcome& outcome, int nLanguage);

// "Press the [%s] button", the slot left unfilled (it stands inside the
// square brackets in every language).
std::string GetStrPressButton(int nLanguage);

// "Press the [%s] button" with the RESTORE, and the UPDATE, button word of
// the same language.
std::string GetStrPressRestore(int nLanguage);
std::string GetStrPressUpdate(int nLanguage);

// "%s after selecting voice prompt language" filled with GetStrPressRestore.
std::string GetStrPressRestoreAfterLanguage(int nLanguage);

// A text function of the reasons above (or of text/Texts.h).
using ReasonText = std::string (*)(int nLanguage);

// The reason given says no more than the failure heading of page nPage:
// "Cannot update firmware" and "Camera firmware update failed" after
// "Failed to update firmware" or "Failed to restore firmware". A failure
// line shows the heading alone in its place. Decided by which text function
// reason holds; a reason filled at run time restates nothing.
bool RestatesFailureHeading(int nPage, const std::function<std::string(int nLanguage)>& reason);

// Every text row of this file, for the checks of the translations.
std::span<const TextRow* const> FirmwareTextRows();
