#pragma once
// Texts of the FM radio and speed-dial pages and of the writes of the three
// settings pages, in the 13 UI languages (nLanguage by the language rule:
// 1..12 that language, everything else English). Texts that hold a "%s" for
// the caller say so; the caller fills them with FormatText.

#include <span>
#include <string>

#include "text/Language.h"

// A typed preset out of the region's range: "FM Radio preset should be
// between %s MHz and %s MHz. Enter valid value again." with the region's
// lowest and highest frequency.
std::string GetStrPresetRange(int nLanguage);
// A typed preset off the region's channel grid.
std::string GetStrPresetInvalid(int nLanguage);
// Named at a preset's field while what is typed there is out of range:
// "%s MHz is out of range. This region's presets lie between %s MHz and %s
// MHz." with the value as typed and the region's lowest and highest
// frequency.
std::string GetStrPresetOutOfRange(int nLanguage);
// Said at a speed-dial number when a paste lost characters a number cannot
// hold, and when it was cut to the number's length ("%d": the length).
std::string GetStrSpeedDialPasteFiltered(int nLanguage);
std::string GetStrSpeedDialPasteCut(int nLanguage);
// The help of RDS alternative frequencies (title in brackets, a line feed,
// the explanation).
std::string GetStrHelpRdsAf(int nLanguage);

// Reasons of a failed write, after "Failed to save device setting. ": the
// device stopped answering (or could not be read), the device refused what
// was sent, the program wrote nothing as the device would not tell what
// shows it to be the one recognised, and a device whose persistent store
// this system cannot reach.
std::string GetStrDeviceNoAnswer(int nLanguage);
std::string GetStrDeviceRefusedSettings(int nLanguage);
std::string GetStrDeviceNotConfirmed(int nLanguage);
std::string GetStrDeviceNotWritable(int nLanguage);
// Asked before a write when the page shows default values in place of
// settings that could not be read from the device (after the note that
// names them).
std::string GetStrOverwriteUnread(int nLanguage);

// Every text row of this file, for the checks of the translations.
std::span<const TextRow* const> SettingsPagesTextRows();
