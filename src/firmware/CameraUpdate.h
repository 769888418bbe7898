#pragma once
// The camera family: headsets and action cameras with an auxiliary chip
// beside the main Bluetooth chip, two of them with a memory card. One
// attempt checks the package and writes the settings archive, then by the
// model announces the main parts and asks the device whether it is ready, or
// runs the memory-card phase (CameraCardPhase.h); sends two images to the
// auxiliary chip (AuxChipTransfer.h), the main parts to the device and waits
// for its restart (HidAuxPartsTransfer.h); asks the ready models once more;
// and writes the voice-prompt language chosen on the page into the
// restarted device's configuration words.
//
// A device that answers "not ready" defers the attempt: the worker waits
// kCameraDeferralPauseMs, finds the device again and starts over, at most
// kCameraAttempts attempts; the job keeps running meanwhile (nothing else
// ends it). A device still not ready after the last attempt fails the job
// with [9][7][50].
//
// Table-B records: 0 and 1 the main parts, then the two auxiliary images;
// the cameras carry their card part as record 2 and the auxiliary images as
// 3 and 4.
//
// Failure codes ("Cannot get status", tag [50]): [0][50][0] / [0][50][1]
// the announcement of record 0 / 1; the codes of the card phase; [6][50] to
// [14][50] of the first auxiliary image, [15][50] of the second; [0][50] to
// [5][50] of the main parts and the restart; [9][7][50] never ready.

#include "firmware/UpdateWorker.h"

constexpr int kCameraAttempts = 5;
constexpr int kCameraDeferralPauseMs = 30000;

void CameraUpdateThread(CUpdateWorker& worker);
