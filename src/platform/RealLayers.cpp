#include "platform/Platform.h"

namespace platform {

// Each real layer adds itself here.
void InstallRealLayers() {
  Layers& layers = Current();
  (void)layers;
}

}  // namespace platform
