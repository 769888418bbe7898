#pragma once
// HID interfaces of the PC: enumeration, opening, and the four report
// transfers the device protocol uses.
//
// An interface is one HID device node (on Linux one hidraw node, which is one
// USB interface). The enumeration lists one entry per top-level collection,
// so a node with several collections appears several times with the same
// path and different usages.
//
// The layer in use is platform::Current().hid; Hid() gives it, or an empty
// system (no interfaces, nothing opens) while none is installed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/HidHandle.h"

namespace platform {

// Results of the transfer calls below besides a byte count (> 0).
constexpr int kHidNothing = 0;   // time-out: no report arrived
constexpr int kHidIoError = -1;  // the transfer failed, the device may still be there
constexpr int kHidGone = -2;     // the device has been unplugged or reset

// An open HID interface. One user at a time (the caller serialises); the
// interface is closed when the last HidHandle holding it is released.
class IHidDevice {
 public:
  virtual ~IHidDevice() = default;

  // Writes one output report over the interrupt pipe; data[0] is the report
  // id. Returns the bytes written, kHidIoError or kHidGone.
  virtual int Write(const uint8_t* data, size_t length) = 0;

  // Reads the next input report of the interrupt pipe into data (data[0]
  // receives the report id), waiting at most timeoutMs (negative: without a
  // limit). Returns the bytes read, kHidNothing on time-out, kHidIoError or
  // kHidGone.
  virtual int Read(uint8_t* data, size_t length, int timeoutMs) = 0;

  // Sends one output report over the control pipe (HID SET_REPORT); data[0]
  // is the report id. Returns true when the device took it.
  virtual bool SetOutputReport(const uint8_t* data, size_t length) = 0;

  // Fetches the input report whose id is in data[0] over the control pipe
  // (HID GET_REPORT). Returns the bytes received, kHidIoError or kHidGone.
  virtual int GetInputReport(uint8_t* data, size_t length) = 0;

  // Blocks the calling thread for about ms milliseconds between two polls of
  // this interface. A simulated interface lets its own clock run instead.
  virtual void Pause(int ms);

  // A monotonic clock in milliseconds, which the waits of Read and Pause
  // move: the deadlines of an exchange are kept on it. A simulated
  // interface gives its own clock.
  virtual long long ClockMs();

  // The node path the interface was opened from.
  virtual std::string Path() const = 0;

  // An exchange on this interface ended without an answer of its own
  // within its deadline (transport/HidChannel.h): the device did not answer.
  // A holder that keeps what an act learnt of the device is told so;
  // nothing by default.
  virtual void NoteUnanswered() {}
};

// One entry of the enumeration.
struct HidInterfaceInfo {
  std::string path;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  int interfaceNumber = -1;  // USB interface number, -1 when unknown
  // The place on the bus of the USB device that holds the interface: the
  // bus number and the chain of hub ports that leads to it ("1-4.2"), as
  // UsbDeviceInfo names it. It stays the same while the device is plugged
  // in where it is, also when it restarts or comes back under another
  // product id; "" where the system does not tell it.
  std::string place;
};

// Why an interface did not open.
enum class HidOpenError {
  None,
  NotFound,          // the node is gone (unplugged meanwhile)
  PermissionDenied,  // present, but this user may not open it
  Failed,            // any other reason
};

struct HidOpenResult {
  HidHandle handle;  // empty unless error is None
  HidOpenError error = HidOpenError::NotFound;
};

class IHidBackend {
 public:
  virtual ~IHidBackend() = default;

  // Every present HID interface of every vendor, in the system's order.
  virtual std::vector<HidInterfaceInfo> Enumerate() = 0;

  // Opens an interface for reading and writing, shared with other openers.
  virtual HidOpenResult Open(const std::string& path) = 0;
};

// The installed HID layer, or an empty system when none is installed.
IHidBackend& Hid();

}  // namespace platform
