#pragma once
// The two-stage transfer through the auxiliary interface: the device is
// asked for its state and told to open its auxiliary interface (a second HID
// function with a product id of its own); the package's second entry goes
// there in 65-byte short reports and that interface restarts; then the first
// entry goes to the device's own interface in 1023-byte reports, the device
// restarts, and is sent a resume request once it is back.
//
// Failure codes ("Cannot get status", tag [qm]): [01] the state question
// failed, [02] the device is not in the state to be updated, [6] the opening
// request, [7] no auxiliary interface, [8] auxiliary begin, [9][1] auxiliary
// chunk not sent, [10][1] not acknowledged, [11] auxiliary end, [12]
// auxiliary finish, [14] the auxiliary interface not back after its
// restart, [0] begin, [1] chunk not sent, [2] not acknowledged, [3] end, [4]
// finish, [5] the device not back after its restart, [13] resume.

#include "firmware/UpdateWorker.h"

// Product id of the auxiliary interface of a model of this transfer; 0 for
// any other model.
int TwoStageAuxProductId(int nModel);

// Fixed waits: after the opening request, after the auxiliary restart, after
// the device's restart; tries to find the auxiliary interface at first.
constexpr int kQmAuxOpenWaitMs = 2000;
constexpr int kQmAuxRestartWaitMs = 5000;
constexpr int kQmRestartWaitMs = 6000;
constexpr int kQmAuxOpenTries = 15;

void HidUpdateThreadQm(CUpdateWorker& worker);
