#pragma once
// The persistent store of a connected BlueCore device, reached through the
// DFU engine (platform::Dfu()), for the firmware core's key rewrites.

#include "firmware/PersistentStore.h"

class CDfuStoreConnector final : public IPersistentStoreConnector {
 public:
  // The first device of the engine's list with the maker's vendor id and a
  // known product id; null when there is none, it is one that offers no
  // connection (0xFFFF), or it refuses the connection. The engine's USB side
  // stays open while the returned store lives.
  std::unique_ptr<IPersistentStore> ConnectFirstKnownDevice() override;
};
