/*
 * Reaches the recognised unit's key store over a BCCMD transport made by the DFU engine.
 * ConnectUnit opens the engine and balances it with one Deinit: on failure it closes the engine
 * itself, on success that duty passes to the returned store, whose destructor does it.
 */
#include "firmware/DfuStoreConnector.h"

#include <optional>
#include <span>

#include "platform/DfuEngine.h"
#include "transport/PsAccess.h"
#include "transport/StoreUnit.h"

namespace {

class CDfuStore final : public IPersistentStore {
 public:
  CDfuStore(platform::IDfuEngine& engine, std::unique_ptr<platform::IBccmdTransport> transport)
      : m_engine(engine), m_transport(std::move(transport)), m_store(*m_transport) {}
  ~CDfuStore() override {
    // The transport came from the engine, so it goes before Deinit; left to member destruction it
    // would go after it.
    m_transport.reset();
    m_engine.Deinit();
  }

  bool ReadKey(std::uint16_t nKey, std::uint8_t* pBuffer, std::size_t nBytes) override {
    std::uint16_t nRead = 0;
    const platform::DfuResult result = m_transport->BCCMDGetPS(nKey, pBuffer, nBytes, &nRead);
    // One unanswered read keeps the flag set for the store's life, even when a later read
    // succeeds.
    m_bUnanswered = m_bUnanswered || IsUnanswered(result);
    // A value of another length than asked for counts as a failed read.
    return bool(result) && nRead == nBytes;
  }

  bool ReadLeftUnanswered() const override { return m_bUnanswered; }

  bool WriteKey(std::uint16_t nKey, const std::uint8_t* pData, std::size_t nBytes) override {
    return m_store.WriteBytes(nKey, std::span(pData, nBytes));
  }

 private:
  platform::IDfuEngine& m_engine;
  std::unique_ptr<platform::IBccmdTransport> m_transport;
  CPsStore m_store;
  bool m_bUnanswered = false;
};

}  // namespace

std::unique_ptr<IPersistentStore> CDfuStoreConnector::ConnectUnit() {
  m_path.clear();
  platform::IDfuEngine& engine = platform::Dfu();
  engine.Init();
  const std::vector<DfuDeviceEntry> devices = ListDfuDevices(engine);
  std::unique_ptr<platform::IBccmdTransport> transport = engine.NewTransport();
  if (transport) {
    if (const DfuDeviceEntry* unit = ConnectUnitChip(*transport, devices, m_unit)) {
      m_path = unit->path;
      return std::make_unique<CDfuStore>(engine, std::move(transport));
    }
  }
  transport.reset();
  engine.Deinit();
  return nullptr;
}
