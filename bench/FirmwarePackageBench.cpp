// Package check against plain MD5 of the same file, in one run. The check
// reads the file once in large blocks and digests every part, so it should
// take about as long as digesting the whole file; the ratio is printed at
// the end.
#include <benchmark/benchmark.h>

#include <md5.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "firmware/FirmwarePackage.h"
#include "firmware/Md5.h"

namespace {

constexpr int kModel = 0x6010;
std::filesystem::path g_package;

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// A package of four parts filling nBytes in all.
std::filesystem::path MakePackage(std::size_t nBytes) {
  constexpr std::uint32_t kParts = 4;
  const std::size_t header = 36 + 344 * kParts;
  std::vector<std::uint8_t> bytes(header + nBytes);
  std::uint32_t x = 12345;
  for (std::size_t i = header; i < bytes.size(); ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = std::uint8_t(x >> 24);
  }
  PutU32(bytes, 28, kModel);
  PutU32(bytes, 32, kParts);
  const std::size_t partSize = nBytes / kParts;
  for (std::uint32_t k = 0; k < kParts; ++k) {
    const std::size_t offset = header + k * partSize;
    const std::size_t length = k + 1 == kParts ? nBytes - k * partSize : partSize;
    const Md5Digest digest = ComputeMd5(bytes.data() + offset, length);
    const std::size_t a = 36 + 32 * k;
    const std::size_t b = 36 + 32 * kParts + 312 * k;
    for (std::size_t rec : {a, b}) {
      PutU32(bytes, rec + 4, k);
      PutU32(bytes, rec + 8, std::uint32_t(offset));
      PutU32(bytes, rec + 12, std::uint32_t(length));
    }
    std::memcpy(bytes.data() + a + 16, digest.data(), 16);
    std::memcpy(bytes.data() + b + 296, digest.data(), 16);
  }
  auto path = std::filesystem::temp_directory_path() / ("odm-bench-" + std::to_string(getpid()) + ".img");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

void BM_RawMd5(benchmark::State& state) {
  std::vector<std::uint8_t> block(1 << 20);
  std::size_t total = 0;
  for (auto _ : state) {
    int fd = ::open(g_package.c_str(), O_RDONLY);
    MD5_CTX ctx;
    MD5Init(&ctx);
    ssize_t n = 0;
    total = 0;
    while ((n = ::read(fd, block.data(), block.size())) > 0) {
      MD5Update(&ctx, block.data(), std::size_t(n));
      total += std::size_t(n);
    }
    std::uint8_t digest[16];
    MD5Final(digest, &ctx);
    ::close(fd);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(total));
}

void BM_PackageCheck(benchmark::State& state) {
  const PackageRules rules = GetPackageRules(PackageReader::kHid, kModel);
  CFirmwarePackage package;
  for (auto _ : state) {
    if (package.Load(g_package, rules) != PackageFailure::kNone) {
      state.SkipWithError("package refused");
      return;
    }
    benchmark::DoNotOptimize(package.Data());
    // Giving the block back belongs to the end of the update, not to the check.
    state.PauseTiming();
    package.Release();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(std::filesystem::file_size(g_package)));
}

// Other work on the machine only ever slows a run down, so the fastest of
// several repetitions is compared.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_RawMd5)->Unit(benchmark::kMillisecond)->Repetitions(7)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PackageCheck)->Unit(benchmark::kMillisecond)->Repetitions(7)->ComputeStatistics("min", Fastest);

// Prints the time of the check relative to plain MD5 after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
        m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto md5 = m_times.find("BM_RawMd5");
    auto check = m_times.find("BM_PackageCheck");
    if (md5 != m_times.end() && check != m_times.end() && md5->second > 0) {
      std::printf("package check / raw MD5 (fastest runs): %.2f\n", check->second / md5->second);
    }
  }

 private:
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  g_package = MakePackage(32u << 20);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove(g_package);
  return 0;
}
