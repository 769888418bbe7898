#pragma once
// The serial bootloader of the two-chip headset's microcontroller (an STM32F1
// of the medium-density line, 128 KiB of flash at 0x08000000), on a
// pseudo-terminal, so that the real flash loader can be run against it.
//
//   sim::SimStmBootloader mcu;
//   mcu.SetBootloaderMode(true);      // what the headset's HID command does
//   ... run the loader on mcu.PortPath() with -m 8n1 ...
//   EXPECT_EQ(mcu.FlashBytes(0x08000000, image.size()), image);
//
// It speaks the bootloader's USART protocol: the init byte 0x7F (answered
// ACK 0x79 once, NACK 0x1F afterwards), then commands as a byte and its
// complement: GET, GET VERSION, GET ID, READ MEMORY, GO, WRITE MEMORY,
// ERASE (or EXTENDED ERASE, SetExtendedErase). Whatever breaks the protocol
// is answered NACK 0x1F and recorded (Refusals): a wrong complement or
// checksum, an address outside flash and RAM, a write of a length that is
// not a multiple of four, a write to flash that was not erased. Outside
// bootloader mode the application runs and every byte is ignored.
//
// The chip answers at once: a pseudo-terminal has no baud rate, and its
// parity cannot be set (the loader needs -m 8n1 on it).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

constexpr std::uint32_t kSimStmFlashStart = 0x08000000;
constexpr std::uint32_t kSimStmFlashSize = 128 * 1024;
constexpr std::uint32_t kSimStmPageSize = 1024;

class SimStmBootloader {
 public:
  // Opens the pseudo-terminal and starts answering on it. The chip starts
  // with erased flash, running its application (not in bootloader mode).
  SimStmBootloader();
  ~SimStmBootloader();
  SimStmBootloader(const SimStmBootloader&) = delete;
  SimStmBootloader& operator=(const SimStmBootloader&) = delete;

  // The terminal's device path (/dev/pts/N); empty when none could be made.
  const std::string& PortPath() const { return m_portPath; }

  // Reset into the bootloader (true) or into the application (false). A
  // reset forgets the init byte and ends a hang (StopAnsweringAfterWrites).
  void SetBootloaderMode(bool bBootloader);
  bool InBootloaderMode() const;
  // After n more WRITE MEMORY commands the chip stops answering anything
  // (-1: never).
  void StopAnsweringAfterWrites(int n);
  // Lists EXTENDED ERASE (0x44) instead of ERASE (0x43) in its GET answer.
  void SetExtendedErase(bool bExtended);

  // --- observation ---
  std::string FlashBytes(std::uint32_t address, std::size_t n) const;
  int Writes() const;             // WRITE MEMORY commands taken
  int ErasedPages() const;        // pages erased, counting a mass erase as all
  bool Jumped() const;            // a GO was taken
  std::vector<std::string> Refusals() const;
  // The commands taken, by their code, in order.
  std::vector<std::uint8_t> Commands() const;

 private:
  void Serve();
  // Reads n bytes within the byte time-out; false on time-out or stop.
  bool ReadBytes(std::uint8_t* out, std::size_t n);
  void Send(std::initializer_list<std::uint8_t> bytes);
  void SendBytes(const std::uint8_t* bytes, std::size_t n);
  void Nack(const std::string& why);
  bool Answering() const;
  void Command(std::uint8_t code);
  // Each command after its code and complement were taken.
  void Get();
  void GetVersion();
  void GetId();
  void ReadMemory();
  void Go();
  void WriteMemory();
  void Erase();
  void ExtendedErase();
  bool ReadAddress(std::uint32_t& address);
  void ErasePage(std::uint32_t page);

  int m_master = -1;
  int m_slave = -1;  // kept open so that the terminal outlives the loader's runs
  std::string m_portPath;
  std::thread m_thread;
  std::atomic<bool> m_bStop{false};

  mutable std::mutex m_mutex;
  bool m_bBootloader = false;
  bool m_bInitialised = false;
  bool m_bExtendedErase = false;
  int m_nWritesLeft = -1;
  bool m_bSilent = false;
  std::vector<std::uint8_t> m_flash;
  std::vector<std::uint8_t> m_ram;
  int m_nWrites = 0;
  int m_nErasedPages = 0;
  bool m_bJumped = false;
  std::vector<std::string> m_refusals;
  std::vector<std::uint8_t> m_commands;
};

}  // namespace sim
