#pragma once
// Texts of the firmware update page and of the new-firmware offer box. Every
// function takes the UI language index last (1..12 that language, every
// other value English).

#include <span>
#include <string>

#include "text/Language.h"

// Page controls.
std::string GetStrBrowse(int nLanguage);           // "Browse..."
std::string GetStrDownload(int nLanguage);         // "Download..."
std::string GetStrFirmwareToUpdate(int nLanguage); // "Firmware To Update"
std::string GetStrLatestVersion(int nLanguage);    // "Latest Version"
// The numbered instructions shown with the voice-prompt variants.
std::string GetStrVoicePromptSteps(int nLanguage);
// What the version label says while the server's firmware index is read:
// "Checking the server for the latest firmware...".
std::string GetStrCheckingServer(int nLanguage);
// ... and when the index was read but lists no firmware for the model:
// "No firmware for this model on the server".
std::string GetStrNoFirmwareForModel(int nLanguage);
// The filter of the file dialogs of Browse and Download, unformatted:
// "Firmware Files (%s)", %s the file patterns.
std::string GetStrFileFilter(int nLanguage);
// That filter with the package kinds target model nTarget takes
// (PackageFilePatterns), e.g. "Firmware Files (*.img *.dfu)".
std::string GetStrPackageFilter(int nTarget, int nLanguage);

// Final boxes after a successful update.
// Re-pairing advice of the models whose pairing the update clears.
std::string GetStrRepairNotice(int nLanguage);
// What to do with the four-number camera after its update.
std::string GetStrCameraReplugSteps(int nLanguage);
// "%s.\nPower off and power on Wendo to apply new firmware." (%s = the
// success text).
std::string GetStrPowerCycleNotice(int nLanguage);

// The offer box.
std::string GetStrNewFirmware(int nLanguage);      // "New firmware is now available.\n..."
std::string GetStrCurrentVersion(int nLanguage);   // "Current version: v"
// The same caption before a version that is not a number ("Current
// version:"): without its "v".
std::string GetStrCurrentVersionCaption(int nLanguage);
std::string GetStrNewVersion(int nLanguage);       // "New version: v"

// Reason of a failed update of a model whose transfer this version of the
// program does not have: "Updating this model is not supported yet".
std::string GetStrUpdateNotSupported(int nLanguage);
// Reason of a failed update of a model whose transfer this system cannot do
// yet (the chip's DFU engine): "Updating this model is not supported on this
// system yet".
std::string GetStrUpdateNotSupportedOnSystem(int nLanguage);

// Every text row of this file, for the checks of the translations.
std::span<const TextRow* const> UpdatePageTextRows();
