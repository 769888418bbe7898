#pragma once
// The two-chip updater (model 0x5345): a headset with two Bluetooth chips,
// each with a HID interface of its own (product ids 0x5345 and 0x5346), and
// a microcontroller programmed through the USB serial converter built into
// the headset.
//
// The package has two parts: table-B record 0 is the Bluetooth firmware,
// sent to both interfaces; record 1 the microcontroller's firmware as an
// Intel hex file, which the flash loader (FlashLoader.h) writes through the
// microcontroller's serial bootloader. Both parts are written out into a
// fresh private temporary folder and read back against their digests first;
// the folder goes with the run.
//
// The interfaces speak 1023-byte reports: 0x30 after each opening, 0x32
// (reply byte 3 marks the interface that controls the microcontroller), 0x33
// to that one puts the microcontroller into its bootloader, 0x34 lets it run
// again; then the Bluetooth part as begin, chunks and end to each interface,
// the finish to each, and the restart. The worker hands over to the device
// wait with the job still at its transfer step (the monitor goes on
// estimating).
//
// Failure codes: "Firmware corrupted" [2] to [8] (the package), [10] (no
// temporary folder), [11] to [14] (a part written out: short write,
// unreadable, digest, size); "Cannot get status" [16] the interfaces not
// found, [21] the microcontroller not put into its bootloader, [24] no
// converter of this headset, [23] the converter without a serial port, [25]
// the loader did not start or did not succeed, [27] / [28] an interface not
// answering after the loader, [29] to [32] begin, chunk, acknowledgement and
// end of the Bluetooth part, [33] / [34] the finish, [35] the interfaces not
// back after the restart.

#include "firmware/UpdateWorker.h"

// Tries to open both interfaces (kReopenPauseMs apart), and the fixed waits
// of the run.
constexpr int kTwoChipOpenTries = 20;
constexpr int kTwoChipCommandPauseMs = 1000;
constexpr int kTwoChipSettleMs = 2000;
constexpr int kTwoChipRestartWaitMs = 10000;

// The progress the worker reports: after the loader, at most after each
// interface's Bluetooth part, at the end.
constexpr int kTwoChipLoadedProgress = 28;
constexpr int kTwoChipPartProgressCap = 75;
constexpr int kTwoChipDoneProgress = 88;

void TwoChipUpdateThread(CUpdateWorker& worker);
