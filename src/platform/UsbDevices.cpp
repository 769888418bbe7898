/*
 * Maps a UsbError to a string literal, so the returned pointer stays valid for good and is never
 * freed.
 */
#include "platform/UsbDevices.h"

namespace platform {

const char* UsbErrorText(UsbError error) {
  switch (error) {
    case UsbError::kNone: return "no error";
    case UsbError::kNoDevice: return "the device has gone";
    case UsbError::kAccess: return "permission denied";
    case UsbError::kBusy: return "the interface is in use";
    case UsbError::kStall: return "the device refused the request";
    case UsbError::kTimeout: return "no answer in time";
    case UsbError::kNotFound: return "not found";
    case UsbError::kOverflow: return "the device sent too much";
    case UsbError::kIo: return "input/output error";
  }
  // Reached only by a value that is no enumerator; with no default label, compilers can warn of a
  // missing case.
  return "unknown error";
}

}  // namespace platform
