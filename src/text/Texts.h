#pragma once
// Text functions: each returns a text of the program in a UI language
// (UTF-8). The language index follows the language rule of text/Language.h:
// 1..12 that language, every other value English; no function fails because
// of it. Sentence builders fill their slots with FormatText only, so a "%" in
// a translation or an inserted word is shown as it is.

#include <ctime>
#include <string>

#include "text/LanguageNames.h"
#include "text/TextTables.h"

// --- Buttons, captions and short phrases ---
std::string GetStrManagerLanguage(int nLanguage);   // "Manager Software Language"
std::string GetStrOk(int nLanguage);                // "OK"
std::string GetStrSendEmail(int nLanguage);         // "SEND Email"
std::string GetStrCancel(int nLanguage);            // "CANCEL"
std::string GetStrYes(int nLanguage);               // "YES"
std::string GetStrNo(int nLanguage);                // "NO"
std::string GetStrBack(int nLanguage);              // "BACK"
std::string GetStrNext(int nLanguage);              // "NEXT"
std::string GetStrNewDevice(int nLanguage);         // "NEW DEVICE"
std::string GetStrUpdate(int nLanguage);            // "UPDATE"
std::string GetStrRestore(int nLanguage);           // "RESTORE"
std::string GetStrJogDial(int nLanguage);           // "Jog Dial"
std::string GetStrPhoneButton(int nLanguage);       // "Phone Button"
std::string GetStrCenterButton(int nLanguage);      // "Center Button"
std::string GetStrPlusButton(int nLanguage);        // "[+] Button"
std::string GetStrMinusButton(int nLanguage);       // "[-] Button"
std::string GetStrLeftButton(int nLanguage);        // "[L] Button"
std::string GetStrRightButton(int nLanguage);       // "[R] Button"
std::string GetStrPttButton(int nLanguage);         // "PTT Button"
std::string GetStrPairingButton(int nLanguage);     // "Pairing Button"
std::string GetStrCannotOpenUsb(int nLanguage);     // "Cannot open USB"
std::string GetStrCannotOpenFile(int nLanguage);    // "Cannot open file"
std::string GetStrCannotConnectServer(int nLanguage);  // "Cannot connect to the server"
std::string GetStrFirmwareManagementMode(int nLanguage);  // "Firmware management mode"
std::string GetStrCheckSdCard(int nLanguage);       // "Check your SD Card."
std::string GetStrTryAgain(int nLanguage);          // "Try again"
std::string GetStrCameraUpdateFailed(int nLanguage);      // "Camera firmware update failed"
std::string GetStrNotRecognizedDevice(int nLanguage);     // "Not the recognized device"
std::string GetStrCannotMakeBackup(int nLanguage);  // "Cannot make backup firmware"
std::string GetStrFirmware(int nLanguage);          // "firmware" (lower case)
std::string GetStrEnable(int nLanguage);            // "Enable"
std::string GetStrDisable(int nLanguage);           // "Disable"
std::string GetStrEnabled(int nLanguage);           // "Enabled"
std::string GetStrDisabled(int nLanguage);          // "Disabled"
std::string GetStrSeconds(int nLanguage);           // "seconds"
// "Recognized device is not connected or is not the same as the connected
// device.\nSelect appropriate device.\n"
std::string GetStrDeviceNotSame(int nLanguage);
std::string GetStrVersion(int nLanguage);           // "Version"
// The same text in every language; the argument is ignored.
std::string GetStrRightsNotice(int nLanguage);
std::string GetStrProductName(int nLanguage);       // "Orvalis Device Manager"

// Title of wizard page nPage (1..7; 5, 6 and 7 share "DEVICE SETTING"); any
// other page gives "MODE NOT AVAILABLE" in every language.
std::string GetStrPageTitle(int nPage, int nLanguage);

// --- Date and time ---
// strftime pattern of the language ("%m/%d/%Y %H:%M:%S" in English).
std::string GetStrDateTimeFormat(int nLanguage);
// A time written with the language's pattern.
std::string FormatDateTime(const std::tm& time, int nLanguage);
// A point in time written in local time with the language's pattern.
std::string FormatLocalDateTime(std::time_t time, int nLanguage);

// --- Status line sentences of a wizard page ---
// Guide of page 1..7, complete ("Press NEXT to proceed.", "Ready for DEVICE
// RECOGNITION"); pages 3 and 4 add the backup warning while nUsbStatus is
// 0x8000 or more (the device is in firmware-management mode). Other pages: "".
std::string GetStrPageGuide(int nPage, int nUsbStatus, int nLanguage);
// Running sentence of page 1..7 ("On updating firmware."), else "".
std::string GetStrOperationRunning(int nPage, int nIgnored, int nLanguage);
// Success sentence of page 1..7, else "". Pages 1 and 2 hold slots the caller
// fills with FormatText: "%s selected. %s", "Device recognized successfully. %s".
std::string GetStrOperationSucceeded(int nPage, int nIgnored, int nLanguage);
// Failure heading of page 2..7 ("Failed to update firmware"), else "".
std::string GetStrOperationFailed(int nPage, int nIgnored, int nLanguage);
// Refusal of a firmware version too old for the Mirkal NOVA.
std::string GetStrFirmwareNotSupported(int nLanguage);

// --- Main window captions, menus and messages ---
std::string GetStrNextCaption(int nLanguage);        // "NEXT        >  "
std::string GetStrBackCaption(int nLanguage);        // "  <       BACK"
std::string GetStrNewDeviceCaption(int nLanguage);   // "NEW DEVICE  >  "
std::string GetStrUpdateLinkCaption(int nLanguage);  // "  <  FIRMWARE UPDATE"
std::string GetStrRestoreLinkCaption(int nLanguage); // "FIRMWARE RESTORE  >  "
std::string GetStrUpdateCaption(int nLanguage);      // "UPDATE"
std::string GetStrRestoreCaption(int nLanguage);     // "RESTORE"
std::string GetStrSaveCaption(int nLanguage);        // "SAVE"
std::string GetStrSaveChanges(int nLanguage);  // "Would you like to save DEVICE SETTING changes?"
std::string GetStrAboutMenu(int nLanguage);          // "About..."
std::string GetStrOnlineHelpMenu(int nLanguage);     // "Online Help"
std::string GetStrDiagnosticLogMenu(int nLanguage);  // "Diagnostic Log"
std::string GetStrCloseMenu(int nLanguage);          // "Close"
// "Press and hold the %s until this message disappears." with the button the
// model nDeviceTarget uses.
std::string GetStrHoldButton(int nDeviceTarget, int nLanguage);
// "Press and hold the %s and %s until this message disappears." with the two
// buttons the model nDeviceTarget uses.
std::string GetStrHoldTwoButtons(int nDeviceTarget, int nLanguage);
// What to do when no backup could be made before an update; names the
// maker's web site kMakerWebSite.
std::string GetStrBackupFailed(int nLanguage);

// The maker's web site, as named in texts.
inline constexpr const char* kMakerWebSite = "www.brenvik.com";
