#pragma once
// The voice-prompt language in a device's configuration words: one read of
// the block (parameter 0x04) and one write of it with the language changed.
// Used by the firmware update workers after a transfer, on their own thread
// and with a handle they hold; nothing here touches the main window.
//
// The language sits in bits 0-4 of the low byte of word 3. The block goes
// back exactly as the device sent it (words in wire order) except for those
// five bits; a two-word block is written back as four words with bit 5 of
// that byte set.

#include "platform/HidHandle.h"

// Blocks of 2 or at least 4 words. True when the block was written back and
// the device accepted it; false when the read failed, the block has 0, 1 or
// 3 words (nothing written), or the write was refused. nLanguage is cut to
// its low five bits.
bool SetVoicePromptLanguage(const HidHandle& device, int nLanguage);

// The same for devices whose block has at least five words; smaller blocks
// are left alone (false). No two-word widening.
bool SetVoicePromptLanguageV5(const HidHandle& device, int nLanguage);
