// The package checks against plain MD5 of the same file, in one run: a
// package of four parts is checked the way an update checks it
// (BM_PackageCheck: read, every part's digest, the bytes kept in a private
// copy and given back) and the way a download is checked before it takes
// its name (BM_DownloadCheck: the firmware download check of the model, read
// once, nothing written), against `md5sum` of the file and against reading
// it and taking its MD5 with the same library in one thread. Each iteration
// runs the three in turn on the same file, which is in the system's file
// cache for all three. Reported per package size (medians over the
// iterations):
//   md5sum_ms, md5_ms, check_ms        wall time
//   *_cpu_ms                           CPU time of the process (every thread)
//   check_x_md5sum, check_x_md5        wall time of the check against each
//   check_cpu_x_md5sum                 the same for CPU time
//   md5sum_peak_MiB                    md5sum's peak resident memory, whole
//   check_growth_MiB                   growth of this process's resident
//                                      memory during the check, at its peak
// ODM_BENCH_SHORT=1 checks small packages once (the test suite's run).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <md5.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "firmware/FirmwareDownloadCheck.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/Md5.h"
#include "platform/DataFolder.h"

namespace {

constexpr int kModel = 0x6010;
constexpr std::uint32_t kParts = 4;

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Writes a package of four parts filling nBytes in all, a block at a time.
bool WritePackage(const std::filesystem::path& path, std::size_t nBytes) {
  const std::size_t header = 36 + 344 * kParts;
  std::vector<std::uint8_t> head(header, 0);
  PutU32(head.data() + 28, kModel);
  PutU32(head.data() + 32, kParts);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::vector<std::uint8_t> block(1 << 20);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  bool ok = true;
  const std::size_t partSize = nBytes / kParts;
  for (std::uint32_t k = 0; k < kParts && ok; ++k) {
    const std::size_t offset = header + k * partSize;
    const std::size_t length = k + 1 == kParts ? nBytes - k * partSize : partSize;
    CMd5 md5;
    for (std::size_t done = 0; done < length && ok;) {
      const std::size_t n = std::min(block.size(), length - done);
      for (std::size_t i = 0; i + 8 <= n; i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::memcpy(block.data() + i, &x, 8);
      }
      md5.Update(block.data(), n);
      ok = ::pwrite(fd, block.data(), n, off_t(offset + done)) == ssize_t(n);
      done += n;
    }
    const Md5Digest digest = md5.Final();
    std::uint8_t* a = head.data() + 36 + 32 * k;
    std::uint8_t* b = head.data() + 36 + 32 * kParts + 312 * k;
    for (std::uint8_t* rec : {a, b}) {
      PutU32(rec + 4, k);
      PutU32(rec + 8, std::uint32_t(offset));
      PutU32(rec + 12, std::uint32_t(length));
    }
    std::memcpy(a + 16, digest.data(), 16);
    std::memcpy(b + 296, digest.data(), 16);
  }
  ok = ok && ::pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size());
  return ::close(fd) == 0 && ok;
}

// Reads the file in blocks and takes its MD5, in this thread.
bool RawMd5(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<std::uint8_t> block(1 << 20);
  MD5_CTX ctx;
  MD5Init(&ctx);
  ssize_t n = 0;
  while ((n = ::read(fd, block.data(), block.size())) > 0) MD5Update(&ctx, block.data(), std::size_t(n));
  std::uint8_t digest[16];
  MD5Final(digest, &ctx);
  benchmark::DoNotOptimize(digest);
  ::close(fd);
  return n == 0;
}

// One check of the package at path; true when it takes it.
using PackageCheck = bool (*)(const std::filesystem::path& path);

bool UpdateCheck(const std::filesystem::path& path) {
  CFirmwarePackage checked;
  const bool bTaken = checked.Load(path, GetPackageRules(PackageReader::kHid, kModel)) == PackageFailure::kNone;
  checked.Release();
  return bTaken;
}

bool DownloadCheck(const std::filesystem::path& path) { return IsFirmwareFileFor(path, {kModel, kModel}); }

void RunCheckAgainstMd5(benchmark::State& state, PackageCheck check) {
  const std::size_t nBytes = std::size_t(state.range(0)) << 20;
  bench::TempFolder folder("odm-bench-package");
  // The check keeps its copy in a data folder of the run's own.
  const std::filesystem::path data = folder.Path() / "IMG";
  std::filesystem::create_directories(data);
  platform::SetDataFolderOverride(data);
  const std::filesystem::path package = folder.Path() / "package.img";
  if (!WritePackage(package, nBytes)) {
    state.SkipWithError("cannot write the package");
    platform::SetDataFolderOverride({});
    return;
  }
  RawMd5(package);  // the file in the file cache for everyone

  std::vector<double> sumWall, sumCpu, sumPeak, md5Wall, md5Cpu, checkWall, checkCpu, growth;
  std::vector<double> xSum, xMd5, xSumCpu;
  bench::ChildOptions md5sum;
  md5sum.args = {"md5sum", package.string()};
  for (auto _ : state) {
    const bench::ChildRun sum = bench::RunChild(md5sum);
    if (!sum.Succeeded()) {
      state.SkipWithError("md5sum failed");
      break;
    }

    double wall = bench::MonotonicSeconds();
    double cpu = bench::ProcessCpuSeconds();
    if (!RawMd5(package)) {
      state.SkipWithError("cannot read the package");
      break;
    }
    md5Wall.push_back(bench::MonotonicSeconds() - wall);
    md5Cpu.push_back(bench::ProcessCpuSeconds() - cpu);

    bench::PeakGrowth peak;
    peak.Start();
    wall = bench::MonotonicSeconds();
    cpu = bench::ProcessCpuSeconds();
    const bool bTaken = check(package);
    const double checkSeconds = bench::MonotonicSeconds() - wall;
    checkCpu.push_back(bench::ProcessCpuSeconds() - cpu);
    growth.push_back(peak.GrowthMiB());
    if (!bTaken) {
      state.SkipWithError("package refused");
      break;
    }
    checkWall.push_back(checkSeconds);
    state.SetIterationTime(checkSeconds);

    sumWall.push_back(sum.wallSeconds);
    sumCpu.push_back(sum.cpuSeconds);
    sumPeak.push_back(sum.peakMiB);
    xSum.push_back(checkSeconds / sum.wallSeconds);
    xMd5.push_back(checkSeconds / md5Wall.back());
    xSumCpu.push_back(checkCpu.back() / sum.cpuSeconds);
  }
  platform::SetDataFolderOverride({});
  if (checkWall.empty()) return;
  using bench::Median;
  state.counters["md5sum_ms"] = Median(sumWall) * 1e3;
  state.counters["md5_ms"] = Median(md5Wall) * 1e3;
  state.counters["check_ms"] = Median(checkWall) * 1e3;
  state.counters["md5sum_cpu_ms"] = Median(sumCpu) * 1e3;
  state.counters["md5_cpu_ms"] = Median(md5Cpu) * 1e3;
  state.counters["check_cpu_ms"] = Median(checkCpu) * 1e3;
  state.counters["check_x_md5sum"] = Median(xSum);
  state.counters["check_x_md5"] = Median(xMd5);
  state.counters["check_cpu_x_md5sum"] = Median(xSumCpu);
  state.counters["md5sum_peak_MiB"] = Median(sumPeak);
  state.counters["check_growth_MiB"] = *std::max_element(growth.begin(), growth.end());
  state.SetBytesProcessed(std::int64_t(nBytes) * std::int64_t(checkWall.size()));
}

void BM_PackageCheck(benchmark::State& state) { RunCheckAgainstMd5(state, UpdateCheck); }
void BM_DownloadCheck(benchmark::State& state) { RunCheckAgainstMd5(state, DownloadCheck); }

}  // namespace

int main(int argc, char** argv) {
  const bool bShort = bench::ShortMode();
  for (int mib : bShort ? std::vector<int>{6} : std::vector<int>{64, 512}) {
    using Bench = void (*)(benchmark::State&);
    for (const auto& [name, function] : {std::pair<const char*, Bench>{"BM_PackageCheck", BM_PackageCheck},
                                         std::pair<const char*, Bench>{"BM_DownloadCheck", BM_DownloadCheck}}) {
      benchmark::RegisterBenchmark(name, function)
          ->Arg(mib)
          ->ArgName("MiB")
          ->Iterations(bShort ? 1 : 7)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
