// Firmware packages sent by the HID update workers to simulated devices
// behind a modelled USB full-speed link: interrupt and control transfers of
// 64-byte packets, one packet per 1 ms frame (each device keeps its own link
// clock). One benchmark per transfer protocol, each reporting in one run:
//   link_Bps      payload bytes per second of modelled link time: the link
//                 is not clocked, its frames are counted (every report sent
//                 or read takes its packets' frames, every wait its time),
//                 so this tells what the transfer's requests, replies and
//                 waits cost on such a link, not how fast anything ran
//   limit_Bps     what the protocol allows on that link:
//                   standard reports: 1019 payload bytes per 1023-byte report
//                   (16 packets) and its 67-byte acknowledgement (2 packets)
//                   short reports: 61 bytes per 65-byte report (2 packets)
//                   and its 65-byte acknowledgement (2 packets)
//                   control reports: 58 bytes per 62-byte request (1
//                   packet), the 1 ms poll interval of the exchange and the
//                   62-byte reply (1 packet)
//   of_limit      link_Bps / limit_Bps: the share of the frames that carry
//                 payload (the rest: begins, ends, CRC checks, finishes,
//                 resumes and polls the program sends or waits for)
//   host_ns_per_MiB  CPU time of the program per MiB sent (the process's
//                 CPU time, every thread, package check included, less the
//                 time the simulated devices spent answering)
//   sim_ns_per_MiB   the simulated devices' time per MiB (left out above)
//   md5_ns_per_MiB   MD5 of the same amount of data, in this process
//   host_per_md5  host_ns_per_MiB / md5_ns_per_MiB
// The simulated devices compare what they receive with what they expect as
// it comes and keep neither the data nor the requests. Transfers with two
// stages report each stage's link (aux_* for the auxiliary interface)
// against its own protocol's limit. The device's own waits (readiness,
// restarts) are not part of the link. ODM_BENCH_SHORT=1 sends each package
// once.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "firmware/ControlReportTransfer.h"
#include "firmware/FirmwareJob.h"
#include "firmware/HidAuxPartsTransfer.h"
#include "firmware/HidImageTransfer.h"
#include "firmware/HidPartTransfer.h"
#include "firmware/HidTwoStageTransfer.h"
#include "firmware/Md5.h"
#include "firmware/UpdatePaths.h"
#include "firmware/UpdateWorker.h"
#include "platform/Platform.h"
#include "support/PackageBuilder.h"
#include "support/TempDataFolder.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimHid.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/HidReports.h"

namespace {

constexpr int kPacketBytes = 64;
constexpr int kFrameMs = 1;
constexpr double kMiB = 1024.0 * 1024.0;

class NoHost : public IUpdateHost {
 public:
  void RequestDeviceWait() override {}
  void ArchiveWritten(std::int64_t) override {}
  void KeepToolLog(std::string) override {}
  void CloseHidHandles(std::function<void()> done) override { done(); }
};

class NoWaits : public IUpdateClock {
 public:
  void Sleep(int) override {}
};

long long Packets(std::size_t bytes) { return (static_cast<long long>(bytes) + kPacketBytes - 1) / kPacketBytes; }

// Payload bytes per second one chunk of chunkBytes allows when it costs
// requestBytes out, replyBytes back and extraMs of waiting.
double LinkLimit(std::size_t chunkBytes, std::size_t requestBytes, std::size_t replyBytes, int extraMs = 0) {
  return double(chunkBytes) * 1000.0 / double((Packets(requestBytes) + Packets(replyBytes)) * kFrameMs + extraMs);
}

const double kStandardLimit = LinkLimit(CHidRequest::kMaxPartData, CHidRequest::kSize, CHidReply::kSize);
const double kShortLimit = LinkLimit(CHidShortReport::kMaxPartData, CHidShortReport::kSize, CHidShortReport::kSize);
const double kControlLimit =
    LinkLimit(kControlChunkBytes, CHidControlReport::kSize, CHidControlReport::kSize, kHidControlPollMs);

// MD5 CPU seconds per MiB in this process.
double Md5SecondsPerMiB() {
  std::vector<std::uint8_t> block(4 * 256 * 1024, 0x5A);
  const double start = bench::ProcessCpuSeconds();
  constexpr int kRounds = 8;
  for (int i = 0; i < kRounds; ++i) {
    Md5Digest digest = ComputeMd5(block.data(), block.size());
    benchmark::DoNotOptimize(digest);
  }
  return (bench::ProcessCpuSeconds() - start) / (kRounds * double(block.size()) / kMiB);
}

// One link whose payload is measured: a device and the bytes it receives
// per transfer, against its protocol's limit.
struct MeasuredLink {
  std::shared_ptr<sim::SimHidDevice> device;
  double payload = 0;
  double limit = 0;
  const char* prefix = "";
  double seconds = 0;
  long long start = 0;
};

// A worker run over and over against simulated devices on one bus.
class TransferBench {
 public:
  explicit TransferBench(int nModel) : m_nModel(nModel), m_layers(m_bus.Layers()) {
    m_thread.SetClock(&m_clock);
    m_request.nPage = 4;  // a restore: no settings archive, only the transfer
    m_request.nUsbStatus = nModel;
    m_request.nDeviceTarget = nModel;
    m_request.packagePath = m_data.File("bench.img");
  }

  sim::SimBus& Bus() { return m_bus; }
  std::shared_ptr<sim::SimHidDevice> AddDevice(int nProductId) {
    auto device = m_bus.AddHidDevice(std::uint16_t(nProductId));
    device->SetLinkModel(kPacketBytes, kFrameMs);
    device->SetKeepRequests(false);
    device->SetOwnTimeMeasured(true);
    m_devices.push_back(device);
    return device;
  }
  void WritePackage(const testsupport::PackageBuilder& builder) {
    testsupport::WriteFile(m_request.packagePath, builder.Build().bytes);
  }
  void Measure(std::shared_ptr<sim::SimHidDevice> device, std::size_t payload, double limit, const char* prefix) {
    m_links.push_back({std::move(device), double(payload), limit, prefix});
  }

  void Run(benchmark::State& state, UpdateWorkerFn worker) {
    double cpuSeconds = 0;
    double simSeconds = 0;
    std::int64_t transfers = 0;
    double payload = 0;
    for (const MeasuredLink& link : m_links) payload += link.payload;
    for (auto _ : state) {
      state.PauseTiming();
      m_request.hHidDevice = OpenHidDevice(m_nModel);  // afresh: the device restarted after the last finish
      m_job.Reset(4);
      m_job.m_nStep = FWSTEP_REQUESTED;
      m_job.m_nProgress = 0;
      if (m_beforeEach) m_beforeEach();
      for (MeasuredLink& link : m_links) link.start = link.device->ElapsedMs();
      state.ResumeTiming();

      const double cpuStart = bench::ProcessCpuSeconds();
      const double simStart = SimSeconds();
      CUpdateWorker w(m_request, m_job, m_page, m_waitingForOk, m_host, m_thread);
      worker(w);
      const double simSpent = SimSeconds() - simStart;
      cpuSeconds += bench::ProcessCpuSeconds() - cpuStart - simSpent;
      simSeconds += simSpent;

      state.PauseTiming();
      for (MeasuredLink& link : m_links) link.seconds += double(link.device->ElapsedMs() - link.start) / 1000.0;
      if (m_job.m_nStep != FWSTEP_RESTARTING) state.SkipWithError("the transfer failed");
      ++transfers;
      state.ResumeTiming();
    }
    if (transfers == 0) return;
    for (const MeasuredLink& link : m_links) {
      const std::string p = link.prefix;
      const double achieved = link.payload * double(transfers) / link.seconds;
      state.counters[p + "link_Bps"] = achieved;
      state.counters[p + "limit_Bps"] = link.limit;
      state.counters[p + "of_limit"] = achieved / link.limit;
    }
    const double mib = double(transfers) * payload / kMiB;
    const double cpuPerMiB = cpuSeconds / mib;
    const double md5PerMiB = Md5SecondsPerMiB();
    state.counters["host_ns_per_MiB"] = cpuPerMiB * 1e9;
    state.counters["sim_ns_per_MiB"] = simSeconds / mib * 1e9;
    state.counters["md5_ns_per_MiB"] = md5PerMiB * 1e9;
    state.counters["host_per_md5"] = md5PerMiB > 0 ? cpuPerMiB / md5PerMiB : 0.0;
    state.SetBytesProcessed(std::int64_t(payload) * transfers);
  }

  // Runs before each transfer, untimed (a device told what to expect anew).
  std::function<void()> m_beforeEach;

 private:
  double SimSeconds() const {
    double seconds = 0;
    for (const auto& device : m_devices) seconds += device->OwnSeconds();
    return seconds;
  }

  int m_nModel;
  testsupport::TempDataFolder m_data;
  sim::SimBus m_bus;
  platform::ScopedLayers m_layers;
  std::vector<MeasuredLink> m_links;
  std::vector<std::shared_ptr<sim::SimHidDevice>> m_devices;
  UpdateRequest m_request;
  CFirmwareJob m_job;
  CUpdatePageState m_page;
  std::atomic<int> m_waitingForOk{0};
  NoHost m_host;
  NoWaits m_clock;
  CUpdateWorkerThread m_thread;
};

// The plain part transfer: four parts of 256 KiB.
void BM_HidPartTransferOverFullSpeedLink(benchmark::State& state) {
  constexpr int kModel = 0x6010;
  constexpr std::size_t kPartBytes = 256 * 1024;
  TransferBench bench(kModel);
  auto device = bench.AddDevice(kModel);
  auto transfer = sim::SimFirmwareTransfer::Attach(device);
  transfer->SetKeepData(false);
  transfer->SetRestart(sim::SimRestart::kOldVersion);
  testsupport::PackageBuilder builder;
  builder.Model(kModel);
  for (int k = 0; k < 4; ++k) builder.AddPart(0, std::uint32_t(k + 1), testsupport::PatternBytes(kPartBytes, k + 1));
  bench.WritePackage(builder);
  transfer->ExpectParts(builder.PartsFor(0));
  bench.Measure(device, 4 * kPartBytes, kStandardLimit, "");
  bench.Run(state, HidUpdateThread);
}

// The single image with restart: one image of 1 MiB.
void BM_SingleImageTransferOverFullSpeedLink(benchmark::State& state) {
  constexpr int kModel = 0x5590;
  constexpr std::size_t kImageBytes = 1024 * 1024;
  TransferBench bench(kModel);
  auto device = bench.AddDevice(kModel);
  auto transfer = sim::SimFirmwareTransfer::Attach(device);
  transfer->SetKeepData(false);
  transfer->SetForm({true, true});
  const std::string image = testsupport::PatternBytes(kImageBytes, 1);
  testsupport::PackageBuilder builder;
  builder.Model(kModel).AddPart(0, 1, image);
  bench.WritePackage(builder);
  transfer->ExpectParts({{0, image}});
  bench.Measure(device, kImageBytes, kStandardLimit, "");
  bench.Run(state, HidUpdateThreadQb);
}

// The control reports with CRC: two images of 64 KiB, each with its restart.
void BM_ControlReportTransferOverFullSpeedLink(benchmark::State& state) {
  constexpr int kModel = 0x6811;
  constexpr std::size_t kImageBytes = 64 * 1024;
  TransferBench bench(kModel);
  auto device = bench.AddDevice(kModel);
  auto transfer = sim::SimControlTransfer::Attach(device);
  const std::vector<std::string> images = {testsupport::PatternBytes(kImageBytes, 1),
                                           testsupport::PatternBytes(kImageBytes, 2)};
  testsupport::PackageBuilder builder;
  builder.Model(kModel).AddPart(0, 2, images[0]).AddPart(1, 2, images[1]);
  bench.WritePackage(builder);
  bench.m_beforeEach = [&] { transfer->ExpectImages(images); };
  bench.Measure(device, 2 * kImageBytes, kControlLimit, "");
  bench.Run(state, HidUpdateThreadAi);
}

// The two stages: 64 KiB in short reports to the auxiliary interface, 1 MiB
// to the device's own.
void BM_TwoStageTransferOverFullSpeedLink(benchmark::State& state) {
  constexpr int kModel = 0x6510;
  constexpr std::size_t kAuxBytes = 64 * 1024;
  constexpr std::size_t kMainBytes = 1024 * 1024;
  TransferBench bench(kModel);
  auto device = bench.AddDevice(kModel);
  auto aux = bench.AddDevice(TwoStageAuxProductId(kModel));
  auto transfer = sim::SimFirmwareTransfer::Attach(device);
  transfer->SetKeepData(false);
  transfer->SetForm({true, true});
  transfer->TakeCommand(0x0F);
  transfer->TakeCommand(0x10);
  auto auxTransfer = sim::SimFirmwareTransfer::Attach(aux);
  auxTransfer->SetKeepData(false);
  auxTransfer->TakeCommand(0x00);
  const std::string mainImage = testsupport::PatternBytes(kMainBytes, 1);
  const std::string auxImage = testsupport::PatternBytes(kAuxBytes, 2);
  testsupport::PackageBuilder builder;
  builder.Model(kModel).AddPart(0, 0, mainImage).AddPart(0, 0, auxImage);
  bench.WritePackage(builder);
  transfer->ExpectParts({{0, mainImage}});
  auxTransfer->ExpectParts({{0, auxImage}});
  bench.Measure(device, kMainBytes, kStandardLimit, "");
  bench.Measure(aux, kAuxBytes, kShortLimit, "aux_");
  bench.Run(state, HidUpdateThreadQm);
}

// The auxiliary image (64 KiB, control reports) and two main parts of
// 512 KiB.
void BM_AuxPartsTransferOverFullSpeedLink(benchmark::State& state) {
  constexpr int kModel = 0x3212;
  constexpr std::size_t kAuxBytes = 64 * 1024;
  constexpr std::size_t kPartBytes = 512 * 1024;
  TransferBench bench(kModel);
  auto device = bench.AddDevice(kModel);
  auto aux = bench.AddDevice(kAuxInterfaceProductId);
  auto transfer = sim::SimFirmwareTransfer::Attach(device);
  transfer->SetKeepData(false);
  auto auxTransfer = sim::SimControlTransfer::Attach(aux);
  const std::string auxImage = testsupport::PatternBytes(kAuxBytes, 3);
  testsupport::PackageBuilder builder;
  builder.Model(kModel)
      .AddPart(0, 1, testsupport::PatternBytes(kPartBytes, 1))
      .AddPart(2, 2, testsupport::PatternBytes(kPartBytes, 2))
      .AddPart(0, 0, auxImage);
  bench.WritePackage(builder);
  transfer->ExpectParts({{1, testsupport::PatternBytes(kPartBytes, 1)}, {2, testsupport::PatternBytes(kPartBytes, 2)}});
  bench.m_beforeEach = [&] { auxTransfer->ExpectImages({auxImage}); };
  bench.Measure(device, 2 * kPartBytes, kStandardLimit, "");
  bench.Measure(aux, kAuxBytes, kControlLimit, "aux_");
  bench.Run(state, HidUpdateThreadAi50);
}

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, void (*)(benchmark::State&)> transfers[] = {
      {"BM_HidPartTransferOverFullSpeedLink", BM_HidPartTransferOverFullSpeedLink},
      {"BM_SingleImageTransferOverFullSpeedLink", BM_SingleImageTransferOverFullSpeedLink},
      {"BM_ControlReportTransferOverFullSpeedLink", BM_ControlReportTransferOverFullSpeedLink},
      {"BM_TwoStageTransferOverFullSpeedLink", BM_TwoStageTransferOverFullSpeedLink},
      {"BM_AuxPartsTransferOverFullSpeedLink", BM_AuxPartsTransferOverFullSpeedLink},
  };
  for (const auto& [name, fn] : transfers) {
    auto* b = benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
    if (bench::ShortMode()) b->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
