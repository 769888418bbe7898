#include "firmware/Crc16.h"

#include <array>

namespace {

constexpr std::uint16_t kPolynomial = 0x1021;

// Entry i: the register after eight shift steps of i shifted left by 8.
constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? (crc << 1) ^ kPolynomial : crc << 1;
    table[i] = std::uint16_t(crc & 0xFFFF);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

std::uint16_t UpdateCrc16(std::uint16_t wCrc, const std::uint8_t* pData, int nLength) {
  if (nLength < 0) return 0;
  unsigned crc = wCrc;
  for (int i = 0; i < nLength; ++i) crc = ((crc << 8) ^ kTable[((crc >> 8) ^ pData[i]) & 0xFF]) & 0xFFFF;
  return std::uint16_t(crc);
}

std::uint16_t CalcCrc16(const std::uint8_t* pData, int nLength) { return UpdateCrc16(0, pData, nLength); }
