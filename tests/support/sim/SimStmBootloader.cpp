/*
 * Plays the chip's end of the STM32 serial bootloader protocol over a pseudo-terminal whose path a
 * host opens like a serial port. One thread runs Serve, which waits for the init byte, then reads
 * each command code with its complement and hands it to Command, whose handlers exchange the
 * remaining bytes and answer with ACK or NACK. Flash and RAM are plain byte vectors that the
 * handlers read and change. The test's thread steers the chip and reads its counters, refusals and
 * memory through methods that share m_mutex with the serving thread.
 */
#include "support/sim/SimStmBootloader.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

constexpr std::uint8_t kAck = 0x79;
constexpr std::uint8_t kNack = 0x1F;
constexpr std::uint8_t kInit = 0x7F;

constexpr std::uint8_t kCmdGet = 0x00;
constexpr std::uint8_t kCmdGetVersion = 0x01;
constexpr std::uint8_t kCmdGetId = 0x02;
constexpr std::uint8_t kCmdReadMemory = 0x11;
constexpr std::uint8_t kCmdGo = 0x21;
constexpr std::uint8_t kCmdWriteMemory = 0x31;
constexpr std::uint8_t kCmdErase = 0x43;
constexpr std::uint8_t kCmdExtendedErase = 0x44;
constexpr std::uint8_t kCmdWriteProtect = 0x63;
constexpr std::uint8_t kCmdWriteUnprotect = 0x73;
constexpr std::uint8_t kCmdReadoutProtect = 0x82;
constexpr std::uint8_t kCmdReadoutUnprotect = 0x92;

constexpr std::uint8_t kBootloaderVersion = 0x22;
constexpr std::uint16_t kProductId = 0x0410;  // STM32F1, medium density
constexpr std::uint32_t kRamStart = 0x20000000;
constexpr std::uint32_t kRamSize = 20 * 1024;
constexpr std::uint32_t kRamFirstFree = 0x20000200;  // the bootloader keeps the first 512 bytes
// How long the chip waits for the rest of a command before it gives up on it.
constexpr int kByteTimeoutMs = 1000;
constexpr int kPollMs = 20;

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// The size is compared before it is subtracted, so kSimStmFlashSize - n cannot wrap, and address +
// n, which could overflow near the top of the address space, is never formed.
bool InFlash(std::uint32_t address, std::size_t n) {
  return address >= kSimStmFlashStart && n <= kSimStmFlashSize && address - kSimStmFlashStart <= kSimStmFlashSize - n;
}

// Raising first moves only the lower bound; the end is still measured from kRamStart. With 0x5000
// bytes of RAM, one byte at 0x20004FFF fits (0x4FFF <= 0x4FFF) and two do not (0x4FFF > 0x4FFE).
bool InRam(std::uint32_t address, std::size_t n, std::uint32_t first = kRamStart) {
  return address >= first && n <= kRamSize && address - kRamStart <= kRamSize - n;
}

}  // namespace

// Flash starts erased, all 0xFF, so it can be written without an erase. If the pseudo-terminal
// cannot be set up, the constructor returns early and no thread is started.
SimStmBootloader::SimStmBootloader() : m_flash(kSimStmFlashSize, 0xFF), m_ram(kRamSize, 0) {
  m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
  const char* name = ::ptsname(m_master);
  if (name == nullptr) return;
  m_portPath = name;
  // A raw line from the start: no echo, no line editing, no translation.
  m_slave = ::open(m_portPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // This end stays open until the destructor, so the master sees no hang-up when the host closes
  // the port, and the raw settings last between two openings.
  if (m_slave >= 0) {
    termios tio{};
    if (::tcgetattr(m_slave, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(m_slave, TCSANOW, &tio);
    }
  }
  // Started last, because Serve uses the descriptors and memory set up above.
  m_thread = std::thread([this] { Serve(); });
}

// The thread is joined before the descriptors close, since Serve and the handlers still poll and
// read m_master until they notice m_bStop. After a failed setup there is no thread to join.
SimStmBootloader::~SimStmBootloader() {
  m_bStop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_slave >= 0) ::close(m_slave);
  if (m_master >= 0) ::close(m_master);
}

// Either direction drops the init state, so a host must send 0x7F again before any command.
// Memory, counters and the recorded commands and refusals survive.
void SimStmBootloader::SetBootloaderMode(bool bBootloader) {
  std::lock_guard lock(m_mutex);
  m_bBootloader = bBootloader;
  m_bInitialised = false;
  m_bSilent = false;  // a reset ends a hang
}

bool SimStmBootloader::InBootloaderMode() const {
  std::lock_guard lock(m_mutex);
  return m_bBootloader;
}

// Counts successful writes, to flash or RAM alike. With n = 1 the next write is stored and still
// acknowledged, and everything after it goes unanswered until SetBootloaderMode; 0 sets no limit.
void SimStmBootloader::StopAnsweringAfterWrites(int n) {
  std::lock_guard lock(m_mutex);
  m_nWritesLeft = n;
}

void SimStmBootloader::SetExtendedErase(bool bExtended) {
  std::lock_guard lock(m_mutex);
  m_bExtendedErase = bExtended;
}

// A range that does not lie wholly in flash gives an empty string, not a shortened one.
std::string SimStmBootloader::FlashBytes(std::uint32_t address, std::size_t n) const {
  std::lock_guard lock(m_mutex);
  if (!InFlash(address, n)) return {};
  const auto from = m_flash.begin() + long(address - kSimStmFlashStart);
  return std::string(from, from + long(n));
}

int SimStmBootloader::Writes() const {
  std::lock_guard lock(m_mutex);
  return m_nWrites;
}

int SimStmBootloader::ErasedPages() const {
  std::lock_guard lock(m_mutex);
  return m_nErasedPages;
}

bool SimStmBootloader::Jumped() const {
  std::lock_guard lock(m_mutex);
  return m_bJumped;
}

std::vector<std::string> SimStmBootloader::Refusals() const {
  std::lock_guard lock(m_mutex);
  return m_refusals;
}

std::vector<std::uint8_t> SimStmBootloader::Commands() const {
  std::lock_guard lock(m_mutex);
  return m_commands;
}

bool SimStmBootloader::Answering() const {
  std::lock_guard lock(m_mutex);
  return m_bBootloader && !m_bSilent;
}

// One deadline covers all n bytes rather than each byte. On false, out may be partly filled; the
// handlers then return without an answer, and Serve takes the next byte as a new command.
bool SimStmBootloader::ReadBytes(std::uint8_t* out, std::size_t n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kByteTimeoutMs);
  std::size_t got = 0;
  while (got < n) {
    if (m_bStop || std::chrono::steady_clock::now() > deadline) return false;
    pollfd fd{m_master, POLLIN, 0};
    if (::poll(&fd, 1, kPollMs) <= 0 || (fd.revents & POLLIN) == 0) continue;
    const ssize_t r = ::read(m_master, out + got, n - got);
    if (r > 0) got += std::size_t(r);
  }
  return true;
}

// A write may take only part of the bytes, so the loop goes on from where it stopped.
void SimStmBootloader::SendBytes(const std::uint8_t* bytes, std::size_t n) {
  std::size_t sent = 0;
  while (sent < n && !m_bStop) {
    const ssize_t w = ::write(m_master, bytes + sent, n - sent);
    if (w > 0) sent += std::size_t(w);
  }
}

void SimStmBootloader::Send(std::initializer_list<std::uint8_t> bytes) { SendBytes(bytes.begin(), bytes.size()); }

// The refusal is recorded before the NACK goes out, so a test that has seen the NACK finds its
// reason in Refusals(). It takes m_mutex itself, so a caller must not hold that lock.
void SimStmBootloader::Nack(const std::string& why) {
  {
    std::lock_guard lock(m_mutex);
    m_refusals.push_back(why);
  }
  Send({kNack});
}

void SimStmBootloader::Serve() {
  while (!m_bStop) {
    pollfd fd{m_master, POLLIN, 0};
    if (::poll(&fd, 1, kPollMs) <= 0 || (fd.revents & POLLIN) == 0) continue;
    std::uint8_t byte = 0;
    if (::read(m_master, &byte, 1) != 1) continue;
    // The byte has already been read and is dropped here; left in the line, it would be taken for
    // a command once the chip answers again.
    if (!Answering()) continue;  // the application runs, or the chip hangs
    bool bInitialised = false;
    {
      // The old state is read and the new one set under one lock, so a SetBootloaderMode from the
      // test cannot fall between the two.
      std::lock_guard lock(m_mutex);
      bInitialised = m_bInitialised;
      if (!bInitialised && byte == kInit) m_bInitialised = true;
    }
    if (!bInitialised) {
      if (byte == kInit) Send({kAck});  // the baud rate is taken from this byte
      continue;
    }
    // Sent without Nack(), so a repeated init does not count as a refusal.
    if (byte == kInit) {
      Send({kNack});  // init once more: the line is set already
      continue;
    }
    std::uint8_t complement = 0;
    if (!ReadBytes(&complement, 1)) continue;
    // A code and its complement differ in every bit: 0x31 must be followed by 0xCE, as 0x31 ^ 0xCE
    // = 0xFF.
    if (std::uint8_t(byte ^ complement) != 0xFF) {
      Nack("command " + std::to_string(byte) + " with a wrong complement");
      continue;
    }
    Command(byte);
  }
}

// The code is recorded before it is judged, so Commands() also lists those that are then refused.
void SimStmBootloader::Command(std::uint8_t code) {
  {
    std::lock_guard lock(m_mutex);
    m_commands.push_back(code);
  }
  switch (code) {
    case kCmdGet: return Get();
    case kCmdGetVersion: return GetVersion();
    case kCmdGetId: return GetId();
    case kCmdReadMemory: return ReadMemory();
    case kCmdGo: return Go();
    case kCmdWriteMemory: return WriteMemory();
    case kCmdErase:
    case kCmdExtendedErase: {
      bool bExtended = false;
      {
        std::lock_guard lock(m_mutex);
        bExtended = m_bExtendedErase;
      }
      // A chip knows just one of the two erase commands, the one Get() lists: with
      // m_bExtendedErase set, 0x44 is served and 0x43 refused.
      if (bExtended != (code == kCmdExtendedErase)) return Nack("an erase command this chip does not list");
      return bExtended ? ExtendedErase() : Erase();
    }
    default: return Nack("command " + std::to_string(code) + " is not served here");
  }
}

// The length byte is one less than the number of bytes up to the closing ACK: the version and 11
// commands make 12, and 11 is sent.
void SimStmBootloader::Get() {
  bool bExtended = false;
  {
    std::lock_guard lock(m_mutex);
    bExtended = m_bExtendedErase;
  }
  const std::uint8_t erase = bExtended ? kCmdExtendedErase : kCmdErase;
  const std::uint8_t commands[] = {kCmdGet,       kCmdGetVersion,     kCmdGetId,         kCmdReadMemory,
                                   kCmdGo,        kCmdWriteMemory,    erase,             kCmdWriteProtect,
                                   kCmdWriteUnprotect, kCmdReadoutProtect, kCmdReadoutUnprotect};
  Send({kAck, std::uint8_t(sizeof commands), kBootloaderVersion});
  SendBytes(commands, sizeof commands);
  Send({kAck});
}

void SimStmBootloader::GetVersion() { Send({kAck, kBootloaderVersion, 0x00, 0x00, kAck}); }

// The length byte follows the same rule as in Get(): 0x01 announces the two id bytes, 0x04 and
// 0x10, high byte first.
void SimStmBootloader::GetId() { Send({kAck, 0x01, std::uint8_t(kProductId >> 8), std::uint8_t(kProductId & 0xFF), kAck}); }

// Takes four address bytes, high byte first, and their XOR: 08 00 00 00 with checksum 08 gives
// 0x08000000. False means that the NACK has already been sent or the bytes did not come in time,
// so the caller just returns and must not answer again.
bool SimStmBootloader::ReadAddress(std::uint32_t& address) {
  std::uint8_t b[5];
  if (!ReadBytes(b, 5)) return false;
  if (std::uint8_t(b[0] ^ b[1] ^ b[2] ^ b[3]) != b[4]) {
    Nack("an address with a wrong checksum");
    return false;
  }
  address = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
  return true;
}

// Each of the three stages, command, address and length, is acknowledged by itself; the data
// follows the last ACK with no checksum.
void SimStmBootloader::ReadMemory() {
  Send({kAck});
  std::uint32_t address = 0;
  if (!ReadAddress(address)) return;
  const bool bFlash = InFlash(address, 1);
  if (!bFlash && !InRam(address, 1)) return Nack("a read at " + Hex(address));
  Send({kAck});
  std::uint8_t count[2];
  if (!ReadBytes(count, 2)) return;
  if (std::uint8_t(count[0] ^ count[1]) != 0xFF) return Nack("a read length with a wrong complement");
  // The length is sent as one less than meant, so a byte covers 1 to 256: 0x00 reads one byte,
  // 0xFF reads 256.
  const std::size_t n = std::size_t(count[0]) + 1;
  if (bFlash ? !InFlash(address, n) : !InRam(address, n)) return Nack("a read past the memory at " + Hex(address));
  // The bytes are copied under the lock and sent after it is released, so the test's calls do not
  // wait on the line.
  std::vector<std::uint8_t> out;
  {
    std::lock_guard lock(m_mutex);
    const std::vector<std::uint8_t>& memory = bFlash ? m_flash : m_ram;
    const std::size_t at = address - (bFlash ? kSimStmFlashStart : kRamStart);
    out.assign(memory.begin() + long(at), memory.begin() + long(at + n));
  }
  Send({kAck});
  SendBytes(out.data(), out.size());
}

void SimStmBootloader::Go() {
  Send({kAck});
  std::uint32_t address = 0;
  if (!ReadAddress(address)) return;
  // Four bytes from the address on must lie within one memory, flash or RAM.
  if (!InFlash(address, 4) && !InRam(address, 4)) return Nack("a jump to " + Hex(address));
  Send({kAck});
  std::lock_guard lock(m_mutex);
  m_bJumped = true;
  m_bBootloader = false;  // the application runs from here on
  m_bInitialised = false;
}

// The address is judged by its first byte before the data is asked for; the whole range can be
// judged only once the length is known. All the data is read before any complaint about it, so a
// refused write leaves none of its bytes behind to be taken for commands.
void SimStmBootloader::WriteMemory() {
  Send({kAck});
  std::uint32_t address = 0;
  if (!ReadAddress(address)) return;
  if (!InFlash(address, 1) && !InRam(address, 1, kRamFirstFree)) return Nack("a write at " + Hex(address));
  Send({kAck});
  std::uint8_t count = 0;
  if (!ReadBytes(&count, 1)) return;
  const std::size_t n = std::size_t(count) + 1;
  // One byte more than the data, for the checksum at the end.
  std::vector<std::uint8_t> data(n + 1);
  if (!ReadBytes(data.data(), data.size())) return;
  std::uint8_t check = count;
  // The checksum is the XOR of the count byte and the data: count 0x03 with 01 02 03 04 gives
  // 0x07.
  for (std::size_t i = 0; i < n; ++i) check ^= data[i];
  if (check != data[n]) return Nack("a write at " + Hex(address) + " with a wrong checksum");
  if (n % 4 != 0) return Nack("a write of " + std::to_string(n) + " bytes, not a multiple of four");
  const bool bFlash = InFlash(address, n);
  if (!bFlash && !InRam(address, n, kRamFirstFree)) return Nack("a write past the memory at " + Hex(address));
  {
    std::lock_guard lock(m_mutex);
    if (bFlash) {
      const auto at = m_flash.begin() + long(address - kSimStmFlashStart);
      // Every byte in the range must still be 0xFF, so writing the same data twice without an
      // erase between is refused too.
      if (!std::all_of(at, at + long(n), [](std::uint8_t b) { return b == 0xFF; })) {
        // Recorded directly rather than through Nack(), which would lock m_mutex a second time.
        m_refusals.push_back("a write to flash at " + Hex(address) + " that was not erased");
        Send({kNack});
        return;
      }
      std::copy(data.begin(), data.begin() + long(n), at);
    } else {
      std::copy(data.begin(), data.begin() + long(n), m_ram.begin() + long(address - kRamStart));
    }
    ++m_nWrites;
    // The silence begins with the next byte received: this write still gets its ACK below.
    if (m_nWritesLeft > 0 && --m_nWritesLeft == 0) m_bSilent = true;
  }
  Send({kAck});
}

// The caller holds m_mutex and has checked that page, counted from the start of flash, exists. A
// page named twice in one command is counted twice.
void SimStmBootloader::ErasePage(std::uint32_t page) {
  std::fill_n(m_flash.begin() + long(page * kSimStmPageSize), kSimStmPageSize, std::uint8_t(0xFF));
  ++m_nErasedPages;
}

void SimStmBootloader::Erase() {
  Send({kAck});
  std::uint8_t count = 0;
  if (!ReadBytes(&count, 1)) return;
  // 0xFF asks for the whole flash; any other value is one less than the number of pages that
  // follow.
  if (count == 0xFF) {
    std::uint8_t check = 0;
    if (!ReadBytes(&check, 1)) return;
    if (check != 0x00) return Nack("a mass erase with a wrong checksum");
    std::lock_guard lock(m_mutex);
    for (std::uint32_t p = 0; p < kSimStmFlashSize / kSimStmPageSize; ++p) ErasePage(p);
  } else {
    // Room for count + 1 page numbers and the checksum. For page 5 alone the host sends 00 05 05:
    // the count, the page and 0x00 ^ 0x05.
    std::vector<std::uint8_t> pages(std::size_t(count) + 2);
    if (!ReadBytes(pages.data(), pages.size())) return;
    std::uint8_t check = count;
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) check ^= pages[i];
    if (check != pages.back()) return Nack("a page erase with a wrong checksum");
    // A page outside flash fails the whole command before any page is erased.
    for (std::size_t i = 0; i + 1 < pages.size(); ++i)
      if (pages[i] >= kSimStmFlashSize / kSimStmPageSize) return Nack("an erase of page " + std::to_string(pages[i]));
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) ErasePage(pages[i]);
  }
  Send({kAck});
}

// Works like Erase() but with two-byte counts and page numbers, high byte first, so it can name
// pages above 255.
void SimStmBootloader::ExtendedErase() {
  Send({kAck});
  std::uint8_t head[2];
  if (!ReadBytes(head, 2)) return;
  const std::uint16_t count = std::uint16_t((head[0] << 8) | head[1]);
  // The three highest counts all erase the whole flash here. Their checksum is the XOR of the two
  // count bytes: 0x00 for FF FF, 0x02 for FF FD.
  if (count >= 0xFFFD) {
    std::uint8_t check = 0;
    if (!ReadBytes(&check, 1)) return;
    if (check != std::uint8_t(head[0] ^ head[1])) return Nack("a mass erase with a wrong checksum");
    std::lock_guard lock(m_mutex);
    for (std::uint32_t p = 0; p < kSimStmFlashSize / kSimStmPageSize; ++p) ErasePage(p);
  } else {
    // Two bytes for each of the count + 1 pages, then the checksum: one page takes 2 * 1 + 1 = 3
    // bytes.
    std::vector<std::uint8_t> pages(2 * (std::size_t(count) + 1) + 1);
    if (!ReadBytes(pages.data(), pages.size())) return;
    std::uint8_t check = std::uint8_t(head[0] ^ head[1]);
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) check ^= pages[i];
    if (check != pages.back()) return Nack("a page erase with a wrong checksum");
    // Every page number is checked before the first erase, so a refused command leaves flash as it
    // was. Steps of two stop short of the checksum, the odd byte at the end.
    for (std::size_t i = 0; i + 1 < pages.size(); i += 2) {
      const std::uint32_t page = (std::uint32_t(pages[i]) << 8) | pages[i + 1];
      if (page >= kSimStmFlashSize / kSimStmPageSize) return Nack("an erase of page " + std::to_string(page));
    }
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i + 1 < pages.size(); i += 2) ErasePage((std::uint32_t(pages[i]) << 8) | pages[i + 1]);
  }
  Send({kAck});
}

}  // namespace sim
