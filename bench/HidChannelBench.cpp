// Host cost of one request/reply round trip on the HID channel against a
// simulated device (which answers at once), as a multiple of a plain copy of
// the two reports measured in the same run. The device's own time is not in
// it: this is what the program adds per exchange.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "platform/Platform.h"
#include "support/sim/SimHid.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"

namespace {

// Nanoseconds of one copy of a request and a reply, the baseline.
double CopyNanoseconds() {
  static CHidRequest source;
  static CHidRequest request;
  static CHidReply reply;
  constexpr int kRounds = 200000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    std::memcpy(request.Data(), source.Data(), CHidRequest::kSize);
    std::memcpy(reply.Data(), source.Data(), CHidReply::kSize);
    benchmark::DoNotOptimize(request);
    benchmark::DoNotOptimize(reply);
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kRounds;
}

void BM_HidReportCopy(benchmark::State& state) {
  CHidRequest source;
  CHidRequest request;
  CHidReply reply;
  for (auto _ : state) {
    std::memcpy(request.Data(), source.Data(), CHidRequest::kSize);
    std::memcpy(reply.Data(), source.Data(), CHidReply::kSize);
    benchmark::DoNotOptimize(request);
    benchmark::DoNotOptimize(reply);
    benchmark::ClobberMemory();
  }
}

template <class Exchange>
void RoundTrip(benchmark::State& state, uint16_t productId, Exchange exchange) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  auto device = bus.AddHidDevice(productId);
  HidHandle handle = OpenHidDevice(productId);
  if (!handle) {
    state.SkipWithError("simulated device not found");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!exchange(handle)) {
      state.SkipWithError("exchange failed");
      return;
    }
    device->ClearRequests();
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  const double perExchange = spent.count() / double(state.iterations());
  state.counters["x_report_copy"] = perExchange / CopyNanoseconds();
}

void BM_HidExchangeRoundTrip(benchmark::State& state) {
  CHidRequest request;
  request.SetCommand(HIDCMD_GET_VERSION);
  CHidReply reply;
  RoundTrip(state, 0x3310, [&](const HidHandle& handle) {
    return ExchangeHidReport(handle, request, reply).Ok();
  });
}

void BM_HidControlRoundTrip(benchmark::State& state) {
  CHidControlReport request;
  CHidControlReport reply;
  RoundTrip(state, 0x6811, [&](const HidHandle& handle) {
    request.Clear();
    request.SetCommand(HIDCMD_GET_PARAM, HIDCTL_PARAM_NAME);
    return ExchangeHidControlReport(handle, request, reply).Ok();
  });
}

BENCHMARK(BM_HidReportCopy);
BENCHMARK(BM_HidExchangeRoundTrip);
BENCHMARK(BM_HidControlRoundTrip);

}  // namespace
