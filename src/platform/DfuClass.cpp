/*
 * Turns the raw bytes of the DFU class into values and checks them: status answers, functional
 * descriptors and the suffix of a DFU file. The functions keep no state and work only on the bytes
 * or device description passed in. Each parser tests the length before it reads a field, and input
 * that does not fit gives an empty result. Numbers of more than one byte are put together low byte
 * first, whatever the byte order of the host.
 */
#include "platform/DfuClass.h"

namespace platform::dfu {
namespace {

constexpr std::uint8_t kFunctionalType = 0x21;

// The caller makes sure that at + 1 lies inside b. The bytes 0x34 0x12 give 0x1234.
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}

}  // namespace

// The number comes from a device and may be outside the enum, so the default answers for any other
// value; the result is never null.
const char* StateName(std::uint8_t state) {
  switch (state) {
    case kAppIdle: return "appIDLE";
    case kAppDetach: return "appDETACH";
    case kDfuIdle: return "dfuIDLE";
    case kDnloadSync: return "dfuDNLOAD-SYNC";
    case kDnBusy: return "dfuDNBUSY";
    case kDnloadIdle: return "dfuDNLOAD-IDLE";
    case kManifestSync: return "dfuMANIFEST-SYNC";
    case kManifest: return "dfuMANIFEST";
    case kManifestWaitReset: return "dfuMANIFEST-WAIT-RESET";
    case kUploadIdle: return "dfuUPLOAD-IDLE";
    case kError: return "dfuERROR";
    default: return "unknown state";
  }
}

const char* StatusName(std::uint8_t status) {
  switch (status) {
    case kOk: return "OK";
    case kErrTarget: return "errTARGET: the file is not for this device";
    case kErrFile: return "errFILE: the file is not valid";
    case kErrWrite: return "errWRITE: the memory cannot be written";
    case kErrErase: return "errERASE: the memory cannot be erased";
    case kErrCheckErased: return "errCHECK_ERASED: the memory is not erased";
    case kErrProg: return "errPROG: programming failed";
    case kErrVerify: return "errVERIFY: the memory does not verify";
    case kErrAddress: return "errADDRESS: an address out of range";
    case kErrNotDone: return "errNOTDONE: the download ended too early";
    case kErrFirmware: return "errFIRMWARE: the firmware is corrupt";
    case kErrVendor: return "errVENDOR: a vendor error";
    case kErrUsbReset: return "errUSBR: an unexpected USB reset";
    case kErrPowerOnReset: return "errPOR: an unexpected power-on reset";
    case kErrUnknown: return "errUNKNOWN";
    case kErrStalledPacket: return "errSTALLEDPKT: a request stalled";
    default: return "unknown status";
  }
}

// The poll time takes three bytes, low byte first: E8 03 00 gives 1000 ms. The sixth byte is not
// kept, and bytes beyond it are ignored.
std::optional<DeviceStatus> ParseStatus(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kStatusBytes) return std::nullopt;
  DeviceStatus status;
  status.status = bytes[0];
  status.pollTimeoutMs = std::uint32_t(bytes[1]) | std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]) << 16;
  status.state = bytes[4];
  return status;
}

// Walks a chain of descriptors, each starting with its own length and type. Descriptors of another
// type, or of this type but shorter than 7 bytes, are stepped over; the first that fits is
// returned.
std::optional<FunctionalDescriptor> FindFunctionalDescriptor(std::span<const std::uint8_t> extra) {
  std::size_t at = 0;
  while (at + 2 <= extra.size()) {
    const std::size_t length = extra[at];
    // A length below 2 cannot cover its own two-byte header, and a length of 0 would keep the loop
    // in place for ever. One that runs past the end would make the reads below leave the span.
    if (length < 2 || at + length > extra.size()) break;
    if (extra[at + 1] == kFunctionalType && length >= 7) {
      const std::span<const std::uint8_t> d = extra.subspan(at, length);
      FunctionalDescriptor f;
      f.canDownload = (d[2] & 0x01) != 0;
      f.canUpload = (d[2] & 0x02) != 0;
      f.manifestationTolerant = (d[2] & 0x04) != 0;
      f.willDetach = (d[2] & 0x08) != 0;
      f.detachTimeoutMs = Le16(d, 3);
      f.transferSize = Le16(d, 5);
      // A descriptor of 7 or 8 bytes has no room for the version, which then stays at the default
      // 0x0100.
      if (length >= 9) f.bcdDfu = Le16(d, 7);
      return f;
    }
    at += length;
  }
  return std::nullopt;
}

// The result points into device.interfaces: it must not be used once that device description is
// gone or its list has changed.
const UsbInterfaceInfo* FindDfuInterface(const UsbDeviceInfo& device, std::uint8_t protocol) {
  for (const UsbInterfaceInfo& interface : device.interfaces) {
    if (interface.alternate == 0 && interface.interfaceClass == kInterfaceClass &&
        interface.subClass == kInterfaceSubClass && interface.protocol == protocol) {
      return &interface;
    }
  }
  return nullptr;
}

std::uint32_t SuffixCrc(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    // 0 minus the low bit gives a mask of all ones or all zeros, so the polynomial is applied only
    // when the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

// The checks run from cheap to costly, and the first that fails names the reason. On success *pWhy
// is left as it was.
std::optional<Suffix> ReadSuffix(std::span<const std::uint8_t> file, std::string* pWhy) {
  const auto refuse = [pWhy](const char* why) -> std::optional<Suffix> {
    if (pWhy != nullptr) *pWhy = why;
    return std::nullopt;
  };
  // A file of exactly 16 bytes is refused too, as it would hold a suffix and no image.
  if (file.size() <= kSuffixBytes) return refuse("the file is too short for a DFU file");
  const std::span<const std::uint8_t> s = file.subspan(file.size() - kSuffixBytes);
  if (s[8] != 'U' || s[9] != 'F' || s[10] != 'D') return refuse("the file has no DFU suffix");
  if (s[11] != kSuffixBytes) return refuse("the DFU suffix has a length of its own");
  Suffix suffix;
  suffix.bcdDevice = Le16(s, 0);
  suffix.productId = Le16(s, 2);
  suffix.vendorId = Le16(s, 4);
  suffix.bcdDfu = Le16(s, 6);
  suffix.crc = std::uint32_t(Le16(s, 12)) | std::uint32_t(Le16(s, 14)) << 16;
  if (suffix.bcdDfu != 0x0100 && suffix.bcdDfu != 0x0110) return refuse("the file is for another DFU version");
  // The CRC covers the image and the first 12 bytes of the suffix, leaving out only its own four:
  // in a file of 100 bytes, the first 96.
  if (suffix.crc != SuffixCrc(file.first(file.size() - 4))) return refuse("the DFU file is damaged (its CRC fails)");
  return suffix;
}

}  // namespace platform::dfu
