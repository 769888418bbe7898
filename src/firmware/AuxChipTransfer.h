#pragma once
// The auxiliary chip of the voice-prompt language and camera families: a
// processor beside the device's main Bluetooth chip that shows its own HID
// interface (product id kAuxChipProductId) while the device is asked to
// attach it. Its image goes in 1023-byte reports of at most kAuxChunkBytes
// data bytes:
//
//   main  0x50  attach the auxiliary interface
//   aux   0x01  its version (reply bytes 3 to 6); 1.0 with type 2 number 1 or
//               later takes checksummed chunks, anything older (or no
//               answer) plain ones
//   aux   0x05  begin, part 0
//   aux   0x06  a chunk (WriteHidReport, then ReadHidAck); checksummed: each
//               followed by 0x5A with the chunk's CRC-16 (byte 3 = 2, bytes
//               4-5 low byte first), a refused chunk is sent again; after
//               the last chunk 0x5B with the CRC-16 of the whole image, a
//               refused one starts a new pass from the first chunk
//   aux   0x07  end
//   main  0x52, then aux 0x08 (finish): the auxiliary chip restarts
//   main  0x53, main 0x50: the auxiliary interface shows again
//
// Failure codes ("Cannot get status", followed by the caller's tag): [6] the
// attach, [7] no auxiliary interface, [8] begin, [9][1] / [10][1] a plain
// chunk not sent / not acknowledged, [9][2] / [10][2] the same checksummed,
// [10][3] a checksum refused kAuxCrcTries times, [11] end, [12] finish, [13]
// the second attach, [14] the interface not back.

#include <cstdint>
#include <span>
#include <string>

#include "firmware/UpdateWorker.h"

constexpr int kAuxChipProductId = 0x3120;
constexpr int kAuxChunkBytes = 58;
// Times the device may refuse the image's checksum (each refusal a new pass
// over the image), and one chunk's checksum (each refusal the chunk again).
constexpr int kAuxCrcTries = 6;
// The waits of the sequence: after the attach, around the command before
// the finish, and for the chip's restart.
constexpr int kAuxAttachWaitMs = 3000;
constexpr int kAuxFinishPauseMs = 1000;
constexpr int kAuxRestartWaitMs = 10000;
// All of them, for a worker's plan (each a planned wait).
constexpr int kAuxChipWaitsMs = 2 * kAuxAttachWaitMs + 2 * kAuxFinishPauseMs + kAuxRestartWaitMs;

// Runs the sequence above with image on the device whose own interface is
// main, from the attach to the auxiliary interface shown again after the
// restart; tag follows every failure code ("" or "[50]"). The firmware
// begins to move with the image's begin (CUpdateWorker::FirmwareMoves): the
// attach and the wait for the auxiliary interface come before. True with the
// auxiliary interface opened into aux (the caller keeps it open until it
// lets go of its handles); false with the failure written (nothing when the
// window closes or the worker gave up before the image began).
bool TransferAuxChipImage(CUpdateWorker& w, const HidHandle& main, std::span<const std::uint8_t> image,
                          const std::string& tag, HidHandle& aux);

// The camera family's second image, on the auxiliary interface that
// TransferAuxChipImage left open: begin with part 1 (its answer not looked
// at), the chunks checksummed as above whatever the chip's version, no end,
// then 0x47 (its answer says nothing). Every failure is [15] followed by
// tag. False with the failure written (nothing when the window closes).
bool TransferSecondAuxImage(CUpdateWorker& w, const HidHandle& aux, std::span<const std::uint8_t> image,
                            const std::string& tag);

// Whether an auxiliary chip of this version takes checksummed chunks.
bool AuxChipTakesChecksums(int nMajor, int nMinor, int nType, int nNumber);
