#pragma once
// Texts of the firmware restore page. The UI language index comes last
// (1..12 that language, every other value English).

#include <string>

// Title of the page: "Backup Firmware Information".
std::string GetStrBackupInfoTitle(int nLanguage);
