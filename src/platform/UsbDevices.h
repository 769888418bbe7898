#pragma once
// USB devices opened directly, for the engine that speaks to the Bluetooth
// chip: the present devices with their place on the bus and their
// descriptors, and an open device's interfaces, control and interrupt
// transfers and reset.
//
// A device is named by its place: the bus number and the chain of hub ports
// that leads to it ("1-4.2"). The place stays the same when the device
// leaves the bus and comes back with other ids (as after a switch to
// firmware-management mode), so that the device can be followed through its
// re-enumeration.
//
// Every transfer is bounded by its time-out: nothing here waits forever.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class UsbError {
  kNone,
  kNoDevice,  // the device has gone (unplugged, or re-enumerating after a reset)
  kAccess,    // the system denied access to the device
  kBusy,      // another program holds the interface
  kStall,     // the device refused the request (stalled it)
  kTimeout,   // no answer within the time-out
  kNotFound,  // no such interface or endpoint, or the device is not listed
  kOverflow,  // the device sent more than asked for
  kIo,        // any other failure
};

// A short English text for diagnostics.
const char* UsbErrorText(UsbError error);

struct UsbEndpointInfo {
  std::uint8_t address = 0;     // bit 7: IN
  std::uint8_t attributes = 0;  // bits 0-1: transfer type (3: interrupt)
  std::uint16_t maxPacketSize = 0;

  bool IsInterruptIn() const { return (address & 0x80) != 0 && (attributes & 0x03) == 3; }
};

struct UsbInterfaceInfo {
  std::uint8_t number = 0;
  std::uint8_t alternate = 0;
  std::uint8_t interfaceClass = 0;
  std::uint8_t subClass = 0;
  std::uint8_t protocol = 0;
  std::vector<UsbEndpointInfo> endpoints;
  // The class-specific descriptors that follow the interface descriptor.
  std::vector<std::uint8_t> extra;
};

struct UsbDeviceInfo {
  std::string place;  // "bus-port.port..."
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t bcdDevice = 0;
  // The interfaces of the active configuration, one entry per alternate
  // setting.
  std::vector<UsbInterfaceInfo> interfaces;
};

// An open device. Used by one thread at a time. Closing it releases the
// interfaces it claimed.
class IUsbDeviceHandle {
 public:
  virtual ~IUsbDeviceHandle() = default;

  // Claims an interface. A kernel driver bound to it is detached for as long
  // as the claim lasts and bound again when the interface is released.
  virtual UsbError ClaimInterface(std::uint8_t nInterface) = 0;
  virtual void ReleaseInterface(std::uint8_t nInterface) = 0;

  // A control transfer; bit 7 of requestType gives the direction. data holds
  // what goes out, or room for what comes in; the bytes moved go to
  // *pTransferred unless it is null.
  virtual UsbError ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                   std::uint16_t index, std::span<std::uint8_t> data, unsigned timeoutMs,
                                   std::size_t* pTransferred) = 0;

  // Reads from an interrupt IN endpoint into data; what arrived before a
  // time-out counts in *pTransferred too.
  virtual UsbError InterruptRead(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned timeoutMs,
                                 std::size_t* pTransferred) = 0;

  // Resets the device on its port. A device that comes back as another
  // device (new descriptors) cannot be used through this handle any more:
  // the reset then reports kNoDevice.
  virtual UsbError Reset() = 0;
};

class IUsbDevices {
 public:
  virtual ~IUsbDevices() = default;

  // Every present device, in the system's order. False (devices left empty)
  // when the list cannot be obtained.
  virtual bool ListDevices(std::vector<UsbDeviceInfo>& devices) = 0;

  // Opens the device at place. Null, with the reason in *pError (unless it
  // is null), when there is none or it cannot be opened.
  virtual std::unique_ptr<IUsbDeviceHandle> Open(const std::string& place, UsbError* pError) = 0;
};

}  // namespace platform
