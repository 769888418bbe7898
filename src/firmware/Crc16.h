#pragma once
// The CRC-16 that guards firmware chunks and whole images sent in control
// reports and to the auxiliary chips: polynomial 0x1021, bits most
// significant first, no reflection, initial value 0, no final XOR (the
// CRC-16/XMODEM check value over "123456789" is 0x31C3). Table-driven, eight
// bytes per step.

#include <cstdint>

// The CRC of nLength bytes from the initial value 0; 0 for a negative length.
std::uint16_t CalcCrc16(const std::uint8_t* pData, int nLength);

// Continues wCrc over nLength more bytes: UpdateCrc16(CalcCrc16(a), b) equals
// the CRC of a followed by b. Length 0 returns wCrc, a negative length 0.
std::uint16_t UpdateCrc16(std::uint16_t wCrc, const std::uint8_t* pData, int nLength);
