#include "platform/DfuEngine.h"

#include <algorithm>

#include "platform/Platform.h"

namespace platform {
namespace {

DfuResult NoDevice() { return DfuResult(kDfuNoDevice, "no DFU engine is installed"); }

// The given refusal answers the connection attempt only; reads and writes then report
// kDfuNotConnected. The refusal must carry a failure code, since a default-made DfuResult would
// pass for a connection.
class RefusingTransport final : public IBccmdTransport {
 public:
  explicit RefusingTransport(DfuResult refusal) : m_refusal(std::move(refusal)) {}
  DfuResult ConnectDevice(const std::string&) override { return m_refusal; }
  DfuResult BCCMDGetPS(std::uint16_t, std::uint8_t* pBuffer, std::size_t nBytes, std::uint16_t* pBytesRead) override {
    // The interface promises a zero-filled buffer after a failed read, so a caller that looks at
    // it finds no stale bytes.
    if (pBuffer != nullptr) std::fill(pBuffer, pBuffer + nBytes, std::uint8_t(0));
    if (pBytesRead != nullptr) *pBytesRead = 0;
    return DfuResult(kDfuNotConnected, "no connection");
  }
  DfuResult BCCMDSetPS(std::uint16_t, const std::uint8_t*, std::size_t) override {
    return DfuResult(kDfuNotConnected, "no connection");
  }

 private:
  DfuResult m_refusal;
};

// No activity ever starts, so the callback is not kept and OnDfuComplete never comes: a caller
// must take the false of a Start call as the end.
class RefusingSession final : public IDfuSession {
 public:
  explicit RefusingSession(DfuResult refusal) : m_refusal(std::move(refusal)) {}
  DfuResult CreateUSB(const std::string&) override { return m_refusal; }
  void SetCallback(IDfuCallback*) override {}
  bool StartReconfigure(bool, bool, const std::string&) override { return false; }
  bool StartDownload(const std::string&) override { return false; }
  bool StartManifest() override { return false; }
  void Destroy() override {}

 private:
  DfuResult m_refusal;
};

// What the program sees while no engine is installed: no device at all.
class NoDfu final : public IDfuEngine {
 public:
  void Init() override {}
  void Deinit() override {}
  std::vector<std::string> EnumerateDevices() override { return {}; }
  std::string PathInternal(const std::string&) override { return {}; }
  std::unique_ptr<IBccmdTransport> NewTransport() override { return MakeRefusingTransport(NoDevice()); }
  int GetUSBDeviceNames(std::vector<std::string>& names) override {
    // The caller's list may still hold names of an earlier listing; it is emptied to agree with
    // the count of 0.
    names.clear();
    return 0;
  }
  std::unique_ptr<IDfuSession> NewSession() override { return MakeRefusingSession(NoDevice()); }
  bool IsDFUFileValid(const std::string&) override { return false; }
  bool CanTransfer() override { return false; }
  bool WritesEnabled() override { return false; }
};

}  // namespace

std::unique_ptr<IBccmdTransport> MakeRefusingTransport(DfuResult refusal) {
  return std::make_unique<RefusingTransport>(std::move(refusal));
}

std::unique_ptr<IDfuSession> MakeRefusingSession(DfuResult refusal) {
  return std::make_unique<RefusingSession>(std::move(refusal));
}

IDfuEngine& Dfu() {
  static NoDfu none;
  // The layer is looked up on each call, so an engine installed later is found by the next call; a
  // reference kept from before would still mean the old one.
  IDfuEngine* layer = Current().dfu;
  return layer != nullptr ? *layer : none;
}

}  // namespace platform
