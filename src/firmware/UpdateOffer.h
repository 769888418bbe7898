#pragma once
// Whether the firmware the update server offers is newer than the device's,
// and the version texts the update page and the offer box show.

#include <array>
#include <optional>
#include <string>

#include "firmware/FirmwareIndex.h"

// A firmware version in the order of the job record and the device profile:
// [0] major, [1] minor, [2] secondary type (0 none, 1 release candidate,
// 2 numbered update), [3] secondary number. The four-number camera keeps
// a.b.c.d as [2] a, [3] b, [0] c, [1] d.
using FirmwareVersion = std::array<int, 4>;

// The models whose firmware names its secondary number only as a numbered
// update: at equal major.minor the server's number makes it newer.
bool IsNumberedUpdateModel(int nTarget);

// Whether the server's version is newer than the device's for the target
// model. For model 0x5060 bPartnerAddress tells whether the device's address
// lies in the partner batch (the device was read), nullopt when it could not
// be read: a partner device is always offered the server's firmware, an
// unreadable one never.
bool IsServerVersionNewer(int nTarget, const FirmwareVersion& device, const FirmwareVersion& server,
                          std::optional<bool> bPartnerAddress);

// The offer is made only for a version the server named (never for 0.0),
// newer than the one the device reported: never for a device that did not
// report its version (nullopt).
bool ShouldOfferUpdate(int nTarget, const std::optional<FirmwareVersion>& device, const FirmwareVersion& server,
                       std::optional<bool> bPartnerAddress);

// The secondary-number suffix of a server version: ".n" when the number is
// not 0; ".0" for 0 on the models 0x5345 and 0x5346; else empty.
std::string ServerVersionSuffix(int nTarget, int nSecondaryNumber);

// The server version as the page's label and the offer box write it:
// "a.b.c.d" (type, number, major, minor) for the four-number camera, else
// "major.minor" followed by the suffix.
std::string FormatServerVersion(int nTarget, const FirmwareVersion& server);

// The device's version as the offer box writes it: "a.b.c.d" for the
// four-number camera; "major.minor" followed by "rc" and the number of a
// release candidate (no number when it is 0), by the suffix of a numbered
// update, or by nothing.
std::string FormatDeviceVersion(int nTarget, const FirmwareVersion& device);

// Label 1030 of the update page: "Latest Version: v<version>" in UI
// language nLanguage (the language's own label separator), followed by
// " (<server file>)" when the server has a single firmware (no variants).
std::string FormatLatestVersionLabel(int nTarget, const FirmwareVersion& server, bool bVariants,
                                     const std::string& serverFile, int nLanguage);

// Label 1030 of the update page, from what came back for the server's
// firmware index (none while it is asked for): while asking "Checking the
// server for the latest firmware..."; no connection "Cannot connect to the
// server."; any other failure what came back (ServerListFailureText); read
// without a version of the model "No firmware for this model on the
// server."; read with one the latest version (FormatLatestVersionLabel).
// Every sentence is closed, as on the status line.
std::string LatestVersionLabel(const std::optional<ServerListOutcome>& index, int nTarget,
                               const FirmwareVersion& server, bool bVariants, const std::string& serverFile,
                               int nLanguage);
