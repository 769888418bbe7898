// What a device answers over its HID interface, as the report channel and
// the identification of the six HID models read it: replies of any length
// and content, busy answers, silence, failures and a device that leaves.
#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz/FuzzInput.h"
#include "platform/HidBackend.h"
#include "transport/FakeRecognitionHost.h"
#include "transport/HidChannel.h"
#include "text/TextUtil.h"
#include "transport/HidIdentification.h"

namespace {

// A device whose every report comes from the input: a length byte, then
// that many bytes; three lengths stand for silence, a failed read and a
// device that left. When the input ends, the device has left.
class FuzzDevice final : public platform::IHidDevice {
 public:
  explicit FuzzDevice(fuzz::Input& in) : m_in(in) {}

  int Write(const std::uint8_t*, std::size_t length) override { return Gone() ? platform::kHidGone : int(length); }
  int Read(std::uint8_t* data, std::size_t length, int) override { return Report(data, length); }
  bool SetOutputReport(const std::uint8_t*, std::size_t) override { return !Gone(); }
  int GetInputReport(std::uint8_t* data, std::size_t length) override { return Report(data, length); }
  void Pause(int) override {}
  std::string Path() const override { return "fuzz:hidraw0"; }

 private:
  bool Gone() const { return m_in.Empty(); }
  int Report(std::uint8_t* data, std::size_t length) {
    if (Gone()) return platform::kHidGone;
    const std::uint8_t n = m_in.Byte();
    if (n == 0xFF) return platform::kHidNothing;
    if (n == 0xFE) return platform::kHidIoError;
    if (n == 0xFD) return platform::kHidGone;
    const std::string_view bytes = m_in.Take(n);
    const std::size_t copied = std::min(length, bytes.size());
    if (copied > 0) std::memcpy(data, bytes.data(), copied);
    return int(copied);
  }

  fuzz::Input& m_in;
};

constexpr int kHidModels[] = {0x3310, 0x3320, 0x3330, 0x3340, 0x3341, 0x6811};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t what = in.Byte();
  auto device = std::make_shared<FuzzDevice>(in);
  const HidHandle handle = device;

  switch (what % 4) {
    case 0: {  // one exchange of each pair
      CHidRequest request;
      request.SetCommand(HIDCMD_GET_PARAM);
      CHidReply reply;
      if (ExchangeHidReport(handle, request, reply)) {
        SwapReplyWords(reply);
        for (int k = 0; k < reply.WordCount(); ++k) reply.Word(k);
      }
      CHidShortReport shortRequest, shortReply;
      shortRequest.SetCommand(HIDCMD_GET_VERSION);
      if (ExchangeShortHidReport(handle, shortRequest, shortReply)) SwapReplyWords(shortReply);
      ReadHidAck(handle);
      break;
    }
    case 1: {  // control reports, any command the table knows or not
      CHidControlReport request, reply;
      request.SetCommand(in.Byte(), in.Byte());
      if (ExchangeHidControlReport(handle, request, reply)) {
        for (int k = 0; k < 29; ++k) reply.PayloadWord(k);
      }
      break;
    }
    default: {  // the identification of a HID model
      testsupport::FakeRecognitionHost host;
      const int nModel = kHidModels[in.Pick(std::size(kHidModels))];
      host.Set(SharedValue::DeviceTarget, nModel);
      host.hid = handle;
      HidIdentificationBuffers buffers;
      ProfileWorkValues work;
      CDeviceProfile saved;
      saved.m_nModel = nModel;
      RunHidIdentification(host, buffers, work, (what & 4) != 0 ? &saved : nullptr);
      fuzz::Require(IsValidUtf8(host.profile.m_strDeviceName), "a device name is no UTF-8");
      break;
    }
  }
  return 0;
}
