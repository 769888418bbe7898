/*
 * Puts the real implementations into the process-wide layer table, so that code reaching a layer
 * through Current() after this call gets the real one.
 */
#include "platform/Desktop.h"
#include "platform/FileReads.h"
#include "platform/Platform.h"
#include "platform/ProcessRunner.h"
#include "platform/RealDfu.h"
#include "platform/RealDrives.h"
#include "platform/RealHid.h"
#include "platform/RealUsb.h"
#include "platform/RealWeb.h"
#include "platform/SerialPorts.h"

namespace platform {

// Each real layer adds itself here.
void InstallRealLayers() {
  // Bound by reference: the assignments change the installed table itself, replacing whatever
  // layers it held.
  Layers& layers = Current();
  layers.hid = RealHidBackend();
  layers.usb = RealUsbPresence();
  layers.web = RealWebClient();
  layers.dfu = RealDfuEngine();
  layers.drives = RealRemovableDrives();
  layers.desktop = RealDesktop();
  layers.process = RealProcessRunner();
  layers.serial = RealSerialPorts();
  layers.files = RealFileReads();
}

}  // namespace platform
