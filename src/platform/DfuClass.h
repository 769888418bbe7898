#pragma once
// The USB Device Firmware Upgrade class (versions 1.0 and 1.1) as the chip's
// engine uses it: the interface and functional descriptors, the class
// requests and the device's status, and the suffix a DFU file ends with.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/UsbDevices.h"

namespace platform::dfu {

// Class requests (bRequest).
constexpr std::uint8_t kDetach = 0;
constexpr std::uint8_t kDnload = 1;
constexpr std::uint8_t kUpload = 2;
constexpr std::uint8_t kGetStatus = 3;
constexpr std::uint8_t kClrStatus = 4;
constexpr std::uint8_t kGetState = 5;
constexpr std::uint8_t kAbort = 6;

// bmRequestType of the class requests to an interface, out and in.
constexpr std::uint8_t kRequestOut = 0x21;
constexpr std::uint8_t kRequestIn = 0xA1;

// Interface class, subclass and the protocols of the two modes.
constexpr std::uint8_t kInterfaceClass = 0xFE;
constexpr std::uint8_t kInterfaceSubClass = 0x01;
constexpr std::uint8_t kProtocolRuntime = 0x01;
constexpr std::uint8_t kProtocolDfuMode = 0x02;

// Device states (bState).
enum State : std::uint8_t {
  kAppIdle = 0,
  kAppDetach = 1,
  kDfuIdle = 2,
  kDnloadSync = 3,
  kDnBusy = 4,
  kDnloadIdle = 5,
  kManifestSync = 6,
  kManifest = 7,
  kManifestWaitReset = 8,
  kUploadIdle = 9,
  kError = 10,
};

// Status codes (bStatus).
enum Status : std::uint8_t {
  kOk = 0x00,
  kErrTarget = 0x01,
  kErrFile = 0x02,
  kErrWrite = 0x03,
  kErrErase = 0x04,
  kErrCheckErased = 0x05,
  kErrProg = 0x06,
  kErrVerify = 0x07,
  kErrAddress = 0x08,
  kErrNotDone = 0x09,
  kErrFirmware = 0x0A,
  kErrVendor = 0x0B,
  kErrUsbReset = 0x0C,
  kErrPowerOnReset = 0x0D,
  kErrUnknown = 0x0E,
  kErrStalledPacket = 0x0F,
};

const char* StateName(std::uint8_t state);
const char* StatusName(std::uint8_t status);

// The answer to GETSTATUS (6 bytes).
struct DeviceStatus {
  std::uint8_t status = kOk;
  std::uint32_t pollTimeoutMs = 0;  // the least time before the next GETSTATUS
  std::uint8_t state = kAppIdle;
};
constexpr std::size_t kStatusBytes = 6;
std::optional<DeviceStatus> ParseStatus(std::span<const std::uint8_t> bytes);

// The DFU functional descriptor (type 0x21) of a DFU interface: 7 bytes in
// version 1.0, 9 in 1.1.
struct FunctionalDescriptor {
  bool canDownload = false;
  bool canUpload = false;
  bool manifestationTolerant = false;  // answers after manifestation
  bool willDetach = false;             // leaves the bus by itself after DETACH: no reset
  std::uint16_t detachTimeoutMs = 0;
  std::uint16_t transferSize = 0;  // bytes per DNLOAD block
  std::uint16_t bcdDfu = 0x0100;
};
std::optional<FunctionalDescriptor> FindFunctionalDescriptor(std::span<const std::uint8_t> extra);

// The DFU interface of a device in run-time or in DFU mode, when it has one
// (its first alternate setting).
const UsbInterfaceInfo* FindDfuInterface(const UsbDeviceInfo& device, std::uint8_t protocol);

// The suffix at the end of a DFU file (16 bytes, not sent to the device).
struct Suffix {
  std::uint16_t bcdDevice = 0;
  std::uint16_t productId = 0;
  std::uint16_t vendorId = 0;
  std::uint16_t bcdDfu = 0;
  std::uint32_t crc = 0;
};
constexpr std::size_t kSuffixBytes = 16;
constexpr std::uint16_t kAnyId = 0xFFFF;

// The CRC-32 the suffix carries: the reflected polynomial 0xEDB88320 over the
// file without its last four bytes, starting from 0xFFFFFFFF, not inverted.
std::uint32_t SuffixCrc(std::span<const std::uint8_t> bytes);

// The suffix of file: signature "UFD", length 16, DFU version 1.0 or 1.1 and
// a CRC that holds, with an image before it; else nothing, with the reason
// in *pWhy unless it is null.
std::optional<Suffix> ReadSuffix(std::span<const std::uint8_t> file, std::string* pWhy);

}  // namespace platform::dfu
