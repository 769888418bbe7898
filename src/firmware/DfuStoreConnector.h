#pragma once
// The persistent store of a connected BlueCore device, reached through the
// DFU engine (platform::Dfu()), for the firmware core's key rewrites.

#include <string>

#include "firmware/PersistentStore.h"
#include "transport/UnitIdentity.h"

class CDfuStoreConnector final : public IPersistentStoreConnector {
 public:
  explicit CDfuStoreConnector(UnitIdentity unit) : m_unit(std::move(unit)) {}

  // The recognised unit's device among the known devices of the engine's
  // list, found by the address it tells (ConnectUnitChip); null when it is
  // not found, it offers no connection (0xFFFF, firmware-management mode),
  // or it refuses the connection. The engine's USB side stays open while
  // the returned store lives.
  std::unique_ptr<IPersistentStore> ConnectUnit() override;

  // The engine path of the device the last ConnectUnit reached; "" when it
  // reached none.
  const std::string& UnitPath() const { return m_path; }

 private:
  UnitIdentity m_unit;
  std::string m_path;
};
