#pragma once
// The control-report transfer: one firmware image written to one HID
// interface in 62-byte control reports, every chunk guarded by the CRC-16 the
// device echoes back.
//
//   0x05  begin (byte 3 = 0)
//   0x06  chunk: byte 3 = n (1 to 58), the n bytes from byte 4; the device
//         answers with the CRC-16 of the n bytes, low byte first
//   0x5B  the CRC-16 of the whole image: byte 3 = 0, byte 4 = 2, bytes 5-6
//         the CRC, low byte first
//   0x08  finish (byte 3 = 0): the interface restarts
//   0x0A  the first request after the restart
//
// TransferControlReportImage runs it on one interface; HidUpdateThreadAi is
// the worker of the models updated this way on their own interface, one
// image per package part, skipping the parts whose version the device
// already holds (command 0x01, byte 3 = the part number: five version
// numbers). The auxiliary-image workers run it on the device's auxiliary
// interface (kAuxInterfaceProductId).
//
// Failure codes carry "[ai]" and the part number: [0] begin, [1] chunk (and
// "_Write CRC Check Fail" for a wrong echo, "_Verify All Fail" for a refused
// image CRC), [4] finish, [5] the interface not back after the restart, [6]
// the first request after it; [13][ai] the device's interface not found,
// [20][ai] the version query. Every failure ends the update: nothing is
// retried.

#include <cstdint>
#include <span>

#include "firmware/FirmwarePackage.h"
#include "firmware/UpdateWorker.h"

// Product id of the auxiliary interface of the models with an auxiliary
// image.
constexpr int kAuxInterfaceProductId = 0x3220;

// Data bytes of one chunk, at most.
constexpr int kControlChunkBytes = 58;
// Wait after the finish before the interface is looked for again, and how
// many tries it gets (kReopenPauseMs apart).
constexpr int kControlRestartWaitMs = 6000;
constexpr int kReopenTries = 100;
// Wait between closing the main window's handles and opening the device's
// interface for the transfer.
constexpr int kAiOpenPauseMs = 1000;

// One image: the part number its codes name (the package record's target
// field) and its bytes.
struct ControlReportImage {
  std::uint32_t nPartNumber = 0;
  CPackageData data;
};

// Writes image to the interface held by device and restarts it: begin,
// chunks, image CRC, finish; then (with bCloseMainHandles, after the main
// window's handles were closed) the interface is let go, looked for again by
// nProductId after kControlRestartWaitMs, and sent its first request. On
// success device holds the reopened interface. The firmware begins to move
// here (CUpdateWorker::FirmwareMoves). On failure the failure text is
// written (nothing when the window closes or the worker gave up before it
// began) and device may be empty; the caller's failure exit follows.
bool TransferControlReportImage(CUpdateWorker& w, HidHandle& device, int nProductId, const ControlReportImage& image,
                                bool bCloseMainHandles);

void HidUpdateThreadAi(CUpdateWorker& worker);
