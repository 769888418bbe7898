#pragma once
// The memory-card phase of the cameras that take one part of their firmware
// from a file on their own memory card. Over HID the camera is asked to open
// its card to the PC (0x20), to take it back (0x21), and whether it is open
// (0x22, reply byte 3 non-zero: open). Open, the card shows as a removable
// drive whose root holds the model's marker file; its text is the card
// firmware's version ("1.6": major 1, minor 6). When the card holds another
// version than the package's card part (table-B record 2, version in its
// first two version numbers), the part is written to the card under a
// transfer name, renamed to the card file name, read back and checked by
// its MD5 digest and size; the camera installs it when it takes the card
// back, and the marker then shows the new version. The rest of the
// firmware goes over HID afterwards.
//
// Two sequences: the camera family sends single commands after fixed
// pauses; the card-capable HID models poll the card state (up to 30 polls,
// 100 for the longest) and are looked for longer.
//
// Failures are written as "<heading>. <reason> <code>. Try again.", or
// "<heading>. Check your SD Card." when no card shows; the job's error flag
// is set. A failure after the write removes what it must not leave on the
// card: a card file that was not checked whole never stays behind for the
// camera to install.

#include <filesystem>
#include <string>
#include <string_view>

#include "firmware/FirmwarePackage.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/UpdateWorker.h"
#include "platform/HidHandle.h"

// The failure line of a card step in language nLanguage: "<heading>.
// <reason> <code>. Try again." (UpdateFailureText with the code set apart,
// SetApartCodes, and "Try again" after it).
std::string CardFailureText(int nPage, int nUsbStatus, ReasonText reason, const std::string& code, int nLanguage);

// The three names of a camera's card, each relative to the card's root.
struct CardFileSet {
  int nModel;
  const char* szMarker;    // holds the card firmware's version
  const char* szTransfer;  // the card part while it is written
  const char* szCard;      // the name the camera installs from
};

// The card names of a model; null for a model without a card phase.
const CardFileSet* FindCardFileSet(int nModel);

// The record of the card part in a card model's package.
constexpr std::uint32_t kCardPartRecord = 2;

// The card firmware version of a marker file's text: its lines joined, split
// at '.', the first two fields as leading decimal numbers (blanks and a sign
// allowed, no digits 0).
void ParseCardVersion(std::string_view text, int& nMajor, int& nMinor);

enum class CardSequence {
  kCameraFamily,  // single commands, "[50][C]" / "[50][c]" codes
  kHidCard,       // card-state polls
};

// Runs the card phase of the request's model on device with the package's
// card part. The firmware begins to move with it (CUpdateWorker::
// FirmwareMoves). True when the card holds the package's version and is
// closed again; false with the failure written (nothing when the window
// closes or the worker gave up before it began).
bool RunCardPhase(CUpdateWorker& w, const HidHandle& device, const CFirmwarePackage& package, CardSequence sequence);
