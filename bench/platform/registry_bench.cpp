// Reading registry exports must cost time and memory in proportion to the file, whatever its
// shape. Three shapes a customer's export (or an attacker) can take, each at 10 MB and 100 MB:
//   deep       key lines 512 levels deep (the deepest Windows allows), each a new chain;
//   continued  binary values of 1 MB as the registry editor writes them: hex lists continued
//              over about 40,000 backslash lines each;
//   values     one key holding every value of the file (about 26 bytes a value line).
// The timed benchmarks run in this process (CPU time of one parse each, so that a busy machine
// does not count); the peak memory of one parse of each file is the peak of the heap the parse
// holds beyond the file it was given, counted by this program's operator new and delete. The summary prints, from
// the same run, the median time of each, the throughput, the ratio 100 MB / 10 MB (linear is 10)
// and the peak memory as a multiple of the file.
//
// Targets: ratio <= 12, throughput >= 50 MB/s, peak memory <= 3 x the file.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/workstation/registry_file.h"

namespace {

constexpr std::size_t kMB = 1000 * 1000;

std::string MakeExport(const std::string& shape, std::size_t size) {
  std::string text;
  text.reserve(size + (4u << 20));
  text += "Windows Registry Editor Version 5.00\r\n\r\n";
  char buf[64];
  for (unsigned i = 0; text.size() < size; ++i) {
    if (shape == "deep") {
      std::snprintf(buf, sizeof buf, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\D%u", i);
      text += buf;
      for (int level = 2; level < 512; ++level) text += "\\n";
      text += "]\r\n";
    } else if (shape == "continued") {
      std::snprintf(buf, sizeof buf, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Blob%u]\r\n\"Data\"=hex:", i);
      text += buf;
      std::size_t col = 10;
      for (std::size_t k = 0; k < 1000000; ++k) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>((k * 131 + i) & 0xFF));
        text += buf;
        col += 2;
        if (k + 1 < 1000000) {
          text += ',';
          if (++col > 76) {
            text += "\\\r\n  ";
            col = 2;
          }
        }
      }
      text += "\r\n\r\n";
    } else {
      if (i == 0) text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Many]\r\n";
      std::snprintf(buf, sizeof buf, "\"v%u\"=dword:%08x\r\n", i, i);
      text += buf;
    }
  }
  return text;
}

// The process's CPU time: on a shared machine the wall clock measures the neighbours.
double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

const std::vector<std::string> kShapes = {"deep", "continued", "values"};
const std::vector<std::size_t> kSizes = {10 * kMB, 100 * kMB};
std::map<std::pair<std::string, std::size_t>, std::vector<double>> gSeconds;
std::map<std::pair<std::string, std::size_t>, std::size_t> gBytes;

void BM_ParseRegistryExport(benchmark::State& state, const std::string& shape, std::size_t size) {
  const std::string text = MakeExport(shape, size);
  gBytes[{shape, size}] = text.size();
  for (auto _ : state) {
    state.PauseTiming();
    std::string file = text;  // the parse keeps the file it is given as its text
    state.ResumeTiming();
    const double start = CpuSeconds();
    rudoz::platform::RegistryFile rf = rudoz::platform::RegistryFile::Parse(std::move(file), "bench.reg");
    gSeconds[{shape, size}].push_back(CpuSeconds() - start);
    benchmark::DoNotOptimize(rf);
    state.PauseTiming();
    { auto gone = std::move(rf); }  // freed untimed
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Heap in use and its peak, counted by this program's operator new and delete (they serve the
// platform library too): what a parse holds beyond the file it was given.
std::atomic<std::size_t> gHeapInUse{0};
std::atomic<std::size_t> gHeapPeak{0};

// Peak heap of one parse, beyond the file itself, in bytes.
std::size_t PeakBytes(const std::string& shape, std::size_t size) {
  std::string text = MakeExport(shape, size);
  const std::size_t before = gHeapInUse.load();
  gHeapPeak.store(before);
  {
    // Given the file as a program that read it does: the parse keeps it as its text.
    rudoz::platform::RegistryFile rf = rudoz::platform::RegistryFile::Parse(std::move(text), "bench.reg");
    benchmark::DoNotOptimize(rf);
  }
  return gHeapPeak.load() - before;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const std::size_t now = gHeapInUse.fetch_add(::malloc_usable_size(p)) + ::malloc_usable_size(p);
  std::size_t peak = gHeapPeak.load();
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  gHeapInUse.fetch_sub(::malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }

int main(int argc, char** argv) {
  for (const std::string& shape : kShapes)
    for (std::size_t size : kSizes)
      benchmark::RegisterBenchmark(
          ("BM_ParseRegistryExport<Ours>/" + shape + "/" + std::to_string(size / kMB) + "MB").c_str(),
          BM_ParseRegistryExport, shape, size)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\nshape      size    CPU s      MB/s   100MB/10MB   peak (beyond the file) / file\n");
  for (const std::string& shape : kShapes) {
    const double small = Median(gSeconds[{shape, kSizes[0]}]);
    for (std::size_t size : kSizes) {
      const double t = Median(gSeconds[{shape, size}]);
      const double mb = static_cast<double>(gBytes[{shape, size}]) / kMB;
      const double peak = static_cast<double>(PeakBytes(shape, size));
      std::printf("%-10s %4zu MB  %8.3f  %6.1f  %10s   %.2f\n", shape.c_str(), size / kMB, t, mb / t,
                  size == kSizes[1] && small > 0 ? std::to_string(t / small).substr(0, 5).c_str() : "",
                  peak / static_cast<double>(gBytes[{shape, size}]));
    }
  }
  return 0;
}
