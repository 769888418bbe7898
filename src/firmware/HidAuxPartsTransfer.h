#pragma once
// The auxiliary image and main parts transfer: the package's third part goes
// to the device's auxiliary interface with the control-report transfer; then
// its first two parts go to the device's own interface (through the main
// window's handle) as plain parts in 1023-byte reports, the transfer is
// finished when a part asked for it, and the device restarts.
//
// Failure codes ("Cannot get status", tag [50]): [7] no auxiliary interface,
// the "[ai]" codes of the auxiliary image, [0] begin, [1] chunk not sent,
// [2] not acknowledged, [3] end, [4] finish, [5] the device not back after
// its restart.

#include <cstdint>
#include <string>

#include "firmware/FirmwarePackage.h"
#include "firmware/UpdateWorker.h"

// The wait for the device's restart after the main parts.
constexpr int kMainPartsRestartWaitMs = 65000;

// The main parts and the restart: the first nMainParts table-B records
// (fewer when the package has fewer) to device, each as begin (the part id's
// low byte), chunks of at most 1019 bytes and end; a sent part with target 0
// asks for the finish, which then follows; kMainPartsRestartWaitMs; then the
// device is looked for by the target's product id (kReopenTries,
// kReopenPauseMs apart). Failure codes [0] begin, [1] chunk not sent, [2]
// not acknowledged, [3] end, [4] finish, [5] the device not back, each
// followed by tag. True with the device's interface opened into reopened;
// false with the failure written (nothing when the window closes).
bool SendMainPartsAndRestart(CUpdateWorker& w, const HidHandle& device, const CFirmwarePackage& package,
                             std::uint32_t nMainParts, const std::string& tag, HidHandle& reopened);

// What SendMainPartsAndRestart does, added to a worker's plan.
void PlanMainParts(CTransferPlan& plan, const CFirmwarePackage& package, std::uint32_t nMainParts);

void HidUpdateThreadAi50(CUpdateWorker& worker);
