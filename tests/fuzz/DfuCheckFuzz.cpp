// The model check of BlueCore DFU files, with the partner variant's address
// read from a device that gives or refuses it.
#include <memory>

#include "firmware/DfuFileCheck.h"
#include "fuzz/FuzzInput.h"
#include "transport/ModelNames.h"

namespace {

class Store final : public IPersistentStore {
 public:
  explicit Store(fuzz::Input& in) : m_in(in) {}
  // The key is ignored and the buffer is filled before the last byte decides the result, so a
  // refused read leaves bytes behind too; once the input is spent, reads give zeros and fail.
  bool ReadKey(std::uint16_t, std::uint8_t* pBuffer, std::size_t nBytes) override {
    for (std::size_t i = 0; i < nBytes; ++i) pBuffer[i] = m_in.Byte();
    return (m_in.Byte() & 1) != 0;
  }
  bool WriteKey(std::uint16_t, const std::uint8_t*, std::size_t) override { return (m_in.Byte() & 1) != 0; }

 private:
  fuzz::Input& m_in;
};

class Connector final : public IPersistentStoreConnector {
 public:
  explicit Connector(fuzz::Input& in) : m_in(in) {}
  std::unique_ptr<IPersistentStore> ConnectUnit() override {
    if ((m_in.Byte() & 1) == 0) return nullptr;
    // The store goes on reading from the same input, right after the byte that let the unit
    // connect.
    return std::make_unique<Store>(m_in);
  }

 private:
  fuzz::Input& m_in;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile file("firmware.dfu");
  fuzz::Input in(data, size);
  static const int kModels[] = {0x5060, 0x5011, 0x4D10, 0x4D35, 0x3020, 0x5345, 0};
  DfuCheckRequest request;
  request.path = file.Path();
  // Both models are picked on their own and may differ; a byte of 8 gives 8 % 7 = 1, so 0x5011.
  request.nProfileModel = kModels[in.Pick(std::size(kModels))];
  request.nDeviceTarget = kModels[in.Pick(std::size(kModels))];
  const std::uint8_t partner = in.Byte();
  // The device's side comes from the input's head, the file from the rest.
  const std::string_view deviceBytes = in.Chunk();
  // A reader of its own keeps the device's answers from eating into the file's bytes; it must
  // outlive the connector and its stores, which hold references to it.
  fuzz::Input deviceIn(reinterpret_cast<const std::uint8_t*>(deviceBytes.data()), deviceBytes.size());
  file.Write(in.Rest());

  Connector connector(deviceIn);
  DfuCheckServices services;
  services.compactName = [](int nModel) { return GetModelName(nModel, 1); };
  services.isPartnerAddress = [partner](const std::string&) { return (partner & 1) != 0; };
  // Bit 1 decides whether there is a store at all, bit 0 what the address check answers: 2 gives a
  // store whose addresses are all refused.
  services.pStore = (partner & 2) != 0 ? &connector : nullptr;
  CheckDfuFile(request, services);
  return 0;
}
