#pragma once
// An open HID interface of a device. Closing a handle = resetting the last
// owner; the interface is closed when no holder is left.

#include <memory>

namespace platform {
class IHidDevice;
}

using HidHandle = std::shared_ptr<platform::IHidDevice>;
