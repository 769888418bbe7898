/*
 * Turns the DFU engine's device names into entries with path, place and USB ids, and reads and
 * writes persistent-store keys over a connected transport. The word forms go through the byte
 * forms, which check the length, call the engine and pass its result on. ReadValue calls the
 * engine itself, because it needs the number of bytes the device reported. Failures are also
 * gathered in the store object, so a caller can make a run of calls and ask afterwards what went
 * wrong.
 */
#include "transport/PsAccess.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "transport/KnownDevices.h"
#include "transport/UsbVendor.h"

namespace {

// Up to four characters of text from pos read as hexadecimal, stopping at
// the first character that is no digit.
int ReadHex4(std::string_view text, std::size_t pos) {
  // Lower-case digits end the number here, so the caller upper-cases the text first. "4D1&" gives
  // 0x4D1, and no digit at all gives 0.
  int value = 0;
  for (std::size_t i = pos; i < text.size() && i < pos + 4; ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

void ParseDfuDevicePath(std::string_view path, int* pVendorId, int* pProductId) {
  std::string upper(path);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  int vendorId = 0;
  int productId = 0;
  const std::size_t vid = upper.find("VID_");
  if (vid != std::string::npos && vid > 0) {
    vendorId = ReadHex4(upper, vid + 4);
    // The product id is looked for only behind a vendor id: "usb#vid_12ab&pid_4d10" gives 0x12AB
    // and 0x4D10, while a path without "VID_" gives 0 for both.
    const std::size_t pid = upper.find("PID_", vid + 1);
    if (pid != std::string::npos && pid > 0) productId = ReadHex4(upper, pid + 4);
  }
  if (pVendorId != nullptr) *pVendorId = vendorId;
  if (pProductId != nullptr) *pProductId = productId;
}

std::vector<DfuDeviceEntry> ListDfuDevices(platform::IDfuEngine& engine) {
  std::vector<DfuDeviceEntry> devices;
  for (std::string& name : engine.EnumerateDevices()) {
    DfuDeviceEntry entry;
    entry.path = engine.PathInternal(name);
    entry.place = engine.PlaceOf(entry.path);
    // The name is moved out only after PathInternal has used it.
    entry.name = std::move(name);
    ParseDfuDevicePath(entry.path, &entry.vendorId, &entry.productId);
    devices.push_back(std::move(entry));
  }
  return devices;
}

bool IsKnownDfuDevice(const DfuDeviceEntry& device) {
  return device.vendorId == GetMakerUsbVendorId() && IsKnownUsbProductId(device.productId);
}

bool CPsStore::ReadBytes(std::uint16_t nKey, std::span<std::uint8_t> bytes, platform::DfuResult* pResult) {
  std::fill(bytes.begin(), bytes.end(), std::uint8_t(0));
  // Refused before the device is asked, so the key is not noted among the failed reads.
  if (bytes.empty() || bytes.size() > platform::kPsMaxBytes) {
    if (pResult != nullptr) *pResult = platform::DfuResult(platform::kDfuBadLength, "no room for the value");
    return false;
  }
  std::uint16_t nRead = 0;
  const platform::DfuResult result = m_transport.BCCMDGetPS(nKey, bytes.data(), bytes.size(), &nRead);
  // A failed call may have left part of a value behind; callers get zeros instead.
  if (!result) std::fill(bytes.begin(), bytes.end(), std::uint8_t(0));
  NoteFailedRead(nKey, result);
  if (pResult != nullptr) *pResult = result;
  return bool(result);
}

void CPsStore::NoteFailedRead(std::uint16_t nKey, const platform::DfuResult& result) {
  // A missing key goes in neither list, since older firmware simply keeps fewer keys.
  if (result || IsMissingKey(result)) return;
  (IsUnanswered(result) ? m_unansweredReads : m_refusedReads).push_back(nKey);
}

bool CPsStore::ReadValue(std::uint16_t nKey, std::size_t nBytes, std::vector<std::uint8_t>& value,
                         platform::DfuResult* pResult) {
  value.clear();
  if (nBytes == 0 || nBytes > platform::kPsMaxBytes) {
    if (pResult != nullptr) *pResult = platform::DfuResult(platform::kDfuBadLength, "no room for the value");
    return false;
  }
  std::array<std::uint8_t, platform::kPsMaxBytes> buffer{};
  std::uint16_t nRead = 0;
  platform::DfuResult result = m_transport.BCCMDGetPS(nKey, buffer.data(), nBytes, &nRead);
  // A count of 0 or beyond the buffer becomes a failure before the key is noted, so the key lands
  // among the refused reads, and before the copy below, which relies on a count within the buffer.
  if (result && (nRead == 0 || nRead > nBytes)) {
    result = platform::DfuResult(platform::kDfuBadLength, "the value does not fit the buffer");
  }
  NoteFailedRead(nKey, result);
  if (result) value.assign(buffer.begin(), buffer.begin() + nRead);
  if (pResult != nullptr) *pResult = result;
  return bool(result);
}

bool CPsStore::ReadWords(std::uint16_t nKey, std::span<std::uint16_t> words, platform::DfuResult* pResult) {
  std::array<std::uint8_t, platform::kPsMaxBytes> buffer{};
  const std::size_t nBytes = words.size() * 2;
  if (nBytes == 0 || nBytes > buffer.size()) {
    std::fill(words.begin(), words.end(), std::uint16_t(0));
    if (pResult != nullptr) *pResult = platform::DfuResult(platform::kDfuBadLength, "no room for the value");
    return false;
  }
  const bool ok = ReadBytes(nKey, std::span(buffer.data(), nBytes), pResult);
  // After a failed read the buffer holds zeros, so the words do too.
  std::memcpy(words.data(), buffer.data(), nBytes);
  return ok;
}

bool CPsStore::ReadWord(std::uint16_t nKey, std::uint16_t* pWord, platform::DfuResult* pResult) {
  std::uint16_t word = 0;
  const bool ok = ReadWords(nKey, std::span(&word, 1), pResult);
  if (pWord != nullptr) *pWord = word;
  return ok;
}

bool CPsStore::WriteWords(std::uint16_t nKey, std::span<const std::uint16_t> words, platform::DfuResult* pResult) {
  return WriteBytes(nKey, std::span(reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * 2), pResult);
}

bool CPsStore::WriteBytes(std::uint16_t nKey, std::span<const std::uint8_t> bytes, platform::DfuResult* pResult) {
  std::array<std::uint8_t, platform::kPsMaxBytes> buffer{};
  // Starts as a failure: an empty, odd or oversized value never reaches the device, yet its key is
  // noted as a failed write.
  platform::DfuResult result(platform::kDfuBadLength, "no room for the value");
  if (!bytes.empty() && bytes.size() <= buffer.size() && bytes.size() % 2 == 0) {
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    result = m_transport.BCCMDSetPS(nKey, buffer.data(), bytes.size());
    // Stays set for the life of the store, even if later writes succeed.
    if (result.GetCode() == platform::kDfuNotEnabled) m_bWritesNotEnabled = true;
  }
  if (!result) m_failedWrites.push_back(nKey);
  if (pResult != nullptr) *pResult = result;
  return bool(result);
}
