#include "platform/Platform.h"
#include "platform/RealHid.h"
#include "platform/RealUsb.h"

namespace platform {

// Each real layer adds itself here.
void InstallRealLayers() {
  Layers& layers = Current();
  layers.hid = RealHidBackend();
  layers.usb = RealUsbPresence();
}

}  // namespace platform
