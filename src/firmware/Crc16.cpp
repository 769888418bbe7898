#include "firmware/Crc16.h"

#include <array>

namespace {

constexpr std::uint16_t kPolynomial = 0x1021;

// Table k, entry i: the register after byte i, from 0, then k zero bytes.
// Eight bytes at a time, the register's two bytes folded into the first two
// (the CRC is linear): one lookup per byte, none waiting on the one before.
using Table = std::array<std::uint16_t, 256>;
constexpr int kSlices = 8;

constexpr std::array<Table, kSlices> MakeTables() {
  std::array<Table, kSlices> tables{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? (crc << 1) ^ kPolynomial : crc << 1;
    tables[0][i] = std::uint16_t(crc & 0xFFFF);
  }
  for (int k = 1; k < kSlices; ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      const unsigned crc = tables[k - 1][i];
      tables[k][i] = std::uint16_t(((crc << 8) ^ tables[0][crc >> 8]) & 0xFFFF);
    }
  }
  return tables;
}

constexpr std::array<Table, kSlices> kTables = MakeTables();

}  // namespace

std::uint16_t UpdateCrc16(std::uint16_t wCrc, const std::uint8_t* pData, int nLength) {
  if (nLength < 0) return 0;
  const auto& t = kTables;
  unsigned crc = wCrc;
  int i = 0;
  for (; i + kSlices <= nLength; i += kSlices) {
    const std::uint8_t* p = pData + i;
    crc = t[7][(crc >> 8) ^ p[0]] ^ t[6][(crc & 0xFF) ^ p[1]] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
          t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; i < nLength; ++i) crc = ((crc << 8) ^ t[0][((crc >> 8) ^ pData[i]) & 0xFF]) & 0xFFFF;
  return std::uint16_t(crc);
}

std::uint16_t CalcCrc16(const std::uint8_t* pData, int nLength) { return UpdateCrc16(0, pData, nLength); }
