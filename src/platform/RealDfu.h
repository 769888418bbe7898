#pragma once
// The DFU engine on Linux. It lists the USB devices of the USB presence layer,
// each under a path that carries its vendor and product id, so that a
// device's model is known from its product id. Reaching a device's
// persistent store over BCCMD and transferring DFU files are not supported
// yet: ConnectDevice answers kDfuNotSupported, CanTransfer is false, no
// transfer starts and no file counts as valid.

#include "platform/DfuEngine.h"

namespace platform {

// The process-wide engine.
IDfuEngine* RealDfuEngine();

}  // namespace platform
