#pragma once
// The single-image HID transfer with restart: the package's first part sent
// as one image in 1023-byte reports to the device's interface, opened afresh
// by the worker, then the device restarts and is sent a resume request.
//
//   HidUpdateThreadQb    the image alone. The hold group (kHoldGroupModels)
//                        needs the user to press and hold one button before
//                        the image (the device answers the readiness question
//                        once it is held) and two after the restart (the
//                        state question); the job's hold flags ask the
//                        monitor for those pop-ups.
//   HidUpdateThreadAiQb  first the package's second part to the auxiliary
//                        interface with the control-report transfer, then
//                        the image as above (no hold group).
//
// The image: begin (byte 2 = 0), chunks of at most 1019 bytes, the one that
// ends the image as HIDCMD_PART_DATA_LAST, end, finish. The main window's
// handles are closed before the interface is opened and before the restart;
// the worker's own handle is closed on every path.
//
// Failure codes ("Cannot get status"): [10][qb] the interface not opened,
// [0][qb] begin, [1][qb] chunk not sent, [2][qb] chunk not acknowledged,
// [3][qb] end, [4][qb] finish, [5][qb] the device not back after the
// restart, [6][qb] resume, [7][qb] the state question after the restart
// failed or the buttons were never held, [8][qb] the device never became
// ready before the image; [7][50] no auxiliary interface, and the "[ai]"
// codes of the auxiliary image.

#include "firmware/UpdateWorker.h"

// Wait between the two readiness or state questions of the hold group.
constexpr int kHoldPollMs = 1000;
// Waits before the interface is opened: for the transfer, and after the
// restart.
constexpr int kQbOpenWaitMs = 2000;
constexpr int kQbRestartWaitMs = 6000;

// Whether a model of this transfer needs the user to hold its buttons.
bool IsHoldGroupModel(int nModel);

void HidUpdateThreadQb(CUpdateWorker& worker);
void HidUpdateThreadAiQb(CUpdateWorker& worker);
