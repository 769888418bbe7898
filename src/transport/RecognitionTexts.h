#pragma once
// Texts of the recognition page and of the identification results, in the
// 13 UI languages (nLanguage by the language rule: 1..12 that language,
// everything else English). Texts that hold a "%s" for the caller say so;
// the caller fills them with FormatText.

#include <span>
#include <string>
#include <string_view>

#include "text/Language.h"

// The maker's technical-support mailbox: named in the texts and opened as a
// "mailto:" link from the result boxes.
inline constexpr const char* kSupportMailAddress = "support@brenvik.com";
// The company name in the connection steps.
inline constexpr const char* kMakerCompanyName = "Brenvik";

// "mailto:" and the support address.
std::string SupportMailLink();

// "%d. Press the [%s >] button.\r\n" with nStep and the NEXT word.
std::string NextStepText(int nStep, int nLanguage);
// The two connection steps the page shows: connect the powered-off product,
// then press NEXT.
std::string ConnectStepsText(int nLanguage);
// The four steps shown after an activation. nInstructionMode non-zero: the
// first step asks to unplug the USB cable; 0: to disconnect the Bluetooth
// devices.
std::string ConnectStepsText4(int nInstructionMode, int nLanguage);
// "Device has successfully been activated upon recognition. ... %s": the
// caller fills %s with ConnectStepsText4.
std::string ActivatedText(int nLanguage);
// Where to send the diagnostic log, naming the support address and the
// "Diagnostic Log" menu.
std::string SupportMailText(int nLanguage);
// "USB interface(s) less/more than expected is(are) obtained/found." and
// SupportMailText. bObtained: the count of present devices (results 5 and
// 6); otherwise the chip vendor's device list (results 7 and 8). "less" for
// RR_TOO_FEW_DEVICES and RR_DFU_LIST_SHORT, "more" for every other result.
std::string InterfaceCountText(bool bObtained, int nResult, int nLanguage);
// "There is problem in the USB interface." and SupportMailText.
std::string UsbProblemText(int nLanguage);
// "A device other than the %s is recognized. ...": the caller fills %s with
// the target model's display name.
std::string WrongDeviceText(int nLanguage);

// Status-line words.
std::string GetStrDeviceActivated(int nLanguage);               // "Device activated"
std::string GetStrUsbInterfaceCount(int nResult, int nLanguage); // "Less/More USB interface(s)"
std::string GetStrOddUsbInterface(int nLanguage);               // "Odd USB interface(s)"
// The status line of an interface count other than the model's: heading
// and GetStrUsbInterfaceCount, for the chip vendor's device list (results 7
// and 8) with the code "[2]" set apart after them ("Failed to recognize
// device. Less USB interface(s) [2]").
std::string CountFailureText(std::string_view heading, int nResult, int nLanguage);

// Notes added to the status line of a successful identification.
// Names the groups of nUnreadSettings (kUnread* bits of the profile) that
// could not be read and now show default values; "" for 0.
std::string GetStrSettingsNotRead(int nUnreadSettings, int nLanguage);
// The device did not report its firmware version.
std::string GetStrVersionNotRead(int nLanguage);
// The device header's version line of such a device: "Version could not be
// read".
std::string GetStrHeaderVersionNotRead(int nLanguage);
// The same as the value beside the offer box's "Current version:", which
// names the version already: "Could not be read".
std::string GetStrValueVersionNotRead(int nLanguage);
// The settings to write back after a restore are for another model.
std::string GetStrSavedForOtherModel(int nLanguage);
// Some of the settings written back were refused or not answered.
std::string GetStrWriteBackIncomplete(int nLanguage);
// The data folder did not answer, within its wait, for the record of
// settings an update changed on the device, to be put back (not read, or
// not removed once its firmware moved): it is read again at the next
// identification.
std::string GetStrRecordsNotReached(int nLanguage);

// Reasons of a failed identification, after "Failed to recognize device. ":
// a device whose persistent store cannot be reached on this system, a device
// that does not answer, and a blank device that refused its USB identity.
std::string GetStrDeviceNotReadable(int nLanguage);
// A device that was found but does not answer, with what to do.
std::string GetStrDeviceSilent(int nLanguage);
std::string GetStrActivationFailed(int nLanguage);

// The reason of every act on the recognised device refused because another
// device of its model is connected and nothing tells which one is the
// recognised device (UnitFound::kUntold), with what to do.
std::string GetStrUnitNotTold(int nLanguage);
// The same refusal where it is the recognised unit, at its place, that
// tells no address (in its update mode) beside another unit of its model
// that tells its own, with the ways out that work.
std::string GetStrUnitUntoldBesideOther(int nLanguage);

// The identification after a settings write the unit took did not
// recognise it again: the heading of what it met, below the save ("The
// device could not be recognized again"), and what it met where another
// unit of the model answered ("Another device of this model is connected").
std::string GetStrNotRecognisedAgain(int nLanguage);
std::string GetStrOtherUnitConnected(int nLanguage);

// Every text row of this file, for the checks of the translations.
std::span<const TextRow* const> RecognitionTextRows();
