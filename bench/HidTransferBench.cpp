// One package sent over the plain HID part transfer to a simulated device
// behind a modelled USB full-speed link: interrupt transfers of 64-byte
// packets, one packet per 1 ms frame. Reported in one run:
//   link_Bps      payload bytes per second of link time achieved
//   limit_Bps     what the protocol allows on that link: 1019 payload bytes
//                 per 1023-byte report (16 packets) and its 67-byte
//                 acknowledgement (2 packets)
//   of_limit      link_Bps / limit_Bps (the cost of part begins and ends,
//                 readiness and finish)
//   cpu_ns_per_MiB  host CPU time of the transfer (package check included)
//   md5_ns_per_MiB  MD5 of the same amount of data on the same thread
//   cpu_per_md5   the ratio of the two
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <vector>

#include "firmware/FirmwareJob.h"
#include "firmware/HidPartTransfer.h"
#include "firmware/Md5.h"
#include "firmware/UpdateWorker.h"
#include "platform/Platform.h"
#include "support/PackageBuilder.h"
#include "support/TempDataFolder.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimHid.h"
#include "transport/HidDiscovery.h"
#include "transport/HidReports.h"

namespace {

constexpr int kModel = 0x6010;
constexpr int kPacketBytes = 64;
constexpr int kFrameMs = 1;
constexpr std::size_t kPartBytes = 256 * 1024;
constexpr int kParts = 4;
constexpr double kMiB = 1024.0 * 1024.0;

class NoHost : public IUpdateHost {
 public:
  void RequestDeviceWait() override {}
  void ArchiveWritten(std::int64_t) override {}
  void CloseHidHandles(std::function<void()> done) override { done(); }
};

// The device's own waits (readiness, restart) are not part of the link.
class NoWaits : public IUpdateClock {
 public:
  void Sleep(int) override {}
};

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

long long Packets(std::size_t bytes) { return (static_cast<long long>(bytes) + kPacketBytes - 1) / kPacketBytes; }

void BM_HidPartTransferOverFullSpeedLink(benchmark::State& state) {
  testsupport::TempDataFolder data;
  sim::SimBus bus;
  auto device = bus.AddHidDevice(kModel);
  device->SetLinkModel(kPacketBytes, kFrameMs);
  auto transfer = sim::SimFirmwareTransfer::Attach(device);
  transfer->SetRestart(sim::SimRestart::kOldVersion);
  platform::ScopedLayers layers(bus.Layers());

  testsupport::PackageBuilder builder;
  builder.Model(kModel);
  for (int k = 0; k < kParts; ++k) builder.AddPart(0, std::uint32_t(k + 1), testsupport::PatternBytes(kPartBytes, k + 1));
  const auto packagePath = data.File("bench.img");
  testsupport::WriteFile(packagePath, builder.Build().bytes);
  transfer->ExpectParts(builder.PartsFor(0));
  const double payload = double(kParts) * double(kPartBytes);

  CFirmwareJob job;
  CUpdatePageState page;
  std::atomic<int> waitingForOk{0};
  NoHost host;
  NoWaits clock;
  CUpdateWorkerThread thread;
  thread.SetClock(&clock);
  UpdateRequest request;
  request.nPage = 4;  // a restore: no settings archive, only the transfer
  request.nUsbStatus = kModel;
  request.nDeviceTarget = kModel;
  request.packagePath = packagePath;

  double linkSeconds = 0;
  double cpuSeconds = 0;
  std::int64_t transfers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    request.hHidDevice = OpenHidDevice(kModel);  // afresh: the device restarted after the last finish
    job.Reset(4);
    job.m_nStep = FWSTEP_REQUESTED;
    job.m_nProgress = 0;
    const long long linkStart = device->ElapsedMs();
    state.ResumeTiming();

    const double cpuStart = ThreadCpuSeconds();
    CUpdateWorker worker(request, job, page, waitingForOk, host, thread);
    HidUpdateThread(worker);
    cpuSeconds += ThreadCpuSeconds() - cpuStart;

    state.PauseTiming();
    linkSeconds += double(device->ElapsedMs() - linkStart) / 1000.0;
    if (job.m_nStep != FWSTEP_RESTARTING) state.SkipWithError("the transfer failed");
    ++transfers;
    state.ResumeTiming();
  }

  // MD5 of the same amount of data, on the same thread, in the same run.
  std::vector<std::uint8_t> block(kParts * kPartBytes, 0x5A);
  const double md5Start = ThreadCpuSeconds();
  constexpr int kMd5Rounds = 8;
  for (int i = 0; i < kMd5Rounds; ++i) {
    Md5Digest digest = ComputeMd5(block.data(), block.size());
    benchmark::DoNotOptimize(digest);
  }
  const double md5PerMiB = (ThreadCpuSeconds() - md5Start) / (kMd5Rounds * double(block.size()) / kMiB);

  const double limit = double(CHidRequest::kMaxPartData) * 1000.0 /
                       double((Packets(CHidRequest::kSize) + Packets(CHidReply::kSize)) * kFrameMs);
  const double achieved = transfers > 0 ? payload * double(transfers) / linkSeconds : 0.0;
  const double cpuPerMiB = transfers > 0 ? cpuSeconds / (double(transfers) * payload / kMiB) : 0.0;
  state.counters["link_Bps"] = achieved;
  state.counters["limit_Bps"] = limit;
  state.counters["of_limit"] = achieved / limit;
  state.counters["cpu_ns_per_MiB"] = cpuPerMiB * 1e9;
  state.counters["md5_ns_per_MiB"] = md5PerMiB * 1e9;
  state.counters["cpu_per_md5"] = md5PerMiB > 0 ? cpuPerMiB / md5PerMiB : 0.0;
  state.SetBytesProcessed(std::int64_t(payload) * transfers);
}

BENCHMARK(BM_HidPartTransferOverFullSpeedLink)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
