// What a BlueCore device answers for its persistent-store keys, as the
// identification reads its settings and repairs them, as a saved profile is
// written back, and as a key's value is kept to be put back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "device/DeviceProfile.h"
#include "fuzz/FuzzInput.h"
#include "platform/DfuEngine.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"

namespace {

// Every read gives the input's next chunk (fewer bytes than asked is a
// short value) and reports the chunk's length, which may be more than the
// buffer holds; every call may fail.
class FuzzTransport final : public platform::IBccmdTransport {
 public:
  explicit FuzzTransport(fuzz::Input& in) : m_in(in) {}

  platform::DfuResult ConnectDevice(const std::string&) override { return {}; }
  platform::DfuResult BCCMDGetPS(std::uint16_t, std::uint8_t* pBuffer, std::size_t nBytes,
                                 std::uint16_t* pBytesRead) override {
    std::fill(pBuffer, pBuffer + nBytes, std::uint8_t(0));
    if ((m_in.Byte() & 7) == 0) return platform::DfuResult(platform::kDfuFailed, "fuzz");
    const std::string_view bytes = m_in.Chunk();
    const std::size_t n = std::min(nBytes, bytes.size());
    if (n > 0) std::memcpy(pBuffer, bytes.data(), n);
    if (pBytesRead != nullptr) *pBytesRead = std::uint16_t(bytes.size());
    return {};
  }
  platform::DfuResult BCCMDSetPS(std::uint16_t, const std::uint8_t*, std::size_t) override {
    if ((m_in.Byte() & 7) == 0) return platform::DfuResult(platform::kDfuFailed, "fuzz");
    return {};
  }

 private:
  fuzz::Input& m_in;
};

constexpr int kModels[] = {0x4D10, 0x4D35, 0x4D55, 0x5060, 0x5011, 0x3020, 0x5345, 0x4D06};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int nModel = kModels[in.Pick(std::size(kModels))];
  const int nTarget = kModels[in.Pick(std::size(kModels))];
  const int nMajor = in.Byte() % 8;
  const int nMinor = in.Byte() % 16;
  FuzzTransport transport(in);
  CPsStore store(transport);

  PsSettingValues values;
  std::string address;
  ReadPsSettings(store, nModel, nMajor, nMinor, nTarget, values, &address);
  CDeviceProfile profile;
  values.CopyTo(profile);
  ApplyPsPatches(store, nTarget);
  profile.m_nModel = nModel;
  profile.m_nVersionMajor = nMajor;
  profile.m_nVersionMinor = nMinor;
  WritePsSettings(store, nTarget, profile);

  std::vector<std::uint8_t> value;
  for (std::size_t nBytes : {std::size_t(2), std::size_t(4), platform::kPsMaxBytes}) {
    if (store.ReadValue(kPsKeyVersion, nBytes, value)) {
      fuzz::Require(!value.empty() && value.size() <= nBytes, "a value kept that does not fit its buffer");
    } else {
      fuzz::Require(value.empty(), "a value kept from a failed read");
    }
  }
  return 0;
}
