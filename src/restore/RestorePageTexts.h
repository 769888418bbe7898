#pragma once
// Texts of the firmware restore page. The UI language index comes last
// (1..12 that language, every other value English).

#include <span>
#include <string>

#include "text/Language.h"

// Title of the page: "Backup Firmware Information".
std::string GetStrBackupInfoTitle(int nLanguage);

// Value of a setting that the settings archive did not hold: "Not backed up".
std::string GetStrNotBackedUp(int nLanguage);
// Every text row of the page, for checks over all languages.
std::span<const TextRow* const> RestorePageTextRows();
