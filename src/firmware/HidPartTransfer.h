#pragma once
// The plain HID part transfer: the parts of a firmware package sent as
// 1023-byte HID reports, each part with a begin, data chunks of at most 1019
// bytes (every chunk waits for its acknowledgement) and an end; then the
// transfer is closed with a finish request, the device restarts, and the
// update page waits for it to come back.
//
//   HidUpdateThread          table-B parts, the package's model must be the
//                            target; after the parts the device is asked
//                            whether it is ready (the user may have to press
//                            and hold its button), then finished on the first
//                            interface; 65 s restart.
//   DualHidUpdateThread      table-B parts over two interfaces, no model
//                            check, finish on each interface that received a
//                            closing part; 5 s restart.
//   HidUpdateThreadRevision  as the dual one with table-A parts and the tag
//                            rule; devices of hardware revision 16 and 27
//                            refuse packages older than 1.7.5 (by file name).
//   HidCardUpdateThread      as HidUpdateThread with every request cleared
//                            first and no step codes; the camera models run
//                            the memory-card phase first (CameraCardPhase.h)
//                            and send only their first two parts over HID;
//                            two models are told the page's voice-prompt
//                            language after the parts; the quiet-finish
//                            models are finished without the readiness
//                            question and the press-and-hold prompt.
//
// Part targets: 0 and 2 go to the first interface, every other value to the
// second; target 0 marks the first and target 1 the second interface for the
// finish.
//
// Failures end the job with "Cannot get status" (and the step codes of
// HidUpdateThread: [9][0] chunk not sent, [9][1] chunk not acknowledged,
// [9][2] part end, [9][3] finish, [9][7] the device never became ready), or
// "Firmware corrupted" from the package check. Waits are bounded: a reply is
// awaited at most as long as the report channel allows, and the readiness
// question is repeated for at most kReadyWaitMs.

#include <string_view>

#include "firmware/HidWorkerSteps.h"
#include "firmware/UpdateWorker.h"

// The device may take kReadyWaitMs to become ready after the parts (it waits
// for the user to press and hold its button; HidWorkerSteps.h), asked every
// kReadyPollMs.
constexpr int kReadyPollMs = 500;

// Restart waits after the finish.
constexpr int kHidRestartWaitMs = 65000;
constexpr int kDualHidRestartWaitMs = 5000;

void HidUpdateThread(CUpdateWorker& worker);
void DualHidUpdateThread(CUpdateWorker& worker);
void HidUpdateThreadRevision(CUpdateWorker& worker);
void HidCardUpdateThread(CUpdateWorker& worker);

// The hardware-revision model's version of a package, read from its file
// name: the name after the last '/' or '\\', trailing characters of ".img"
// trimmed, a trailing "-xx" or "_xx" language tag dropped, the text after
// the last 'v'; its first three '.'-separated numbers. False when that text
// holds no '.'.
bool PackageVersionFromName(std::string_view path, int& a, int& b, int& c);
