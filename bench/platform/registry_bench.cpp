// Reading registry exports must cost time and memory in proportion to the file, whatever its
// shape. Three shapes a customer's export (or an attacker) can take, each at 10 MB and 100 MB:
//   deep       key lines 512 levels deep (the deepest Windows allows), each a new chain;
//   continued  binary values of 1 MB as the registry editor writes them: hex lists continued
//              over about 40,000 backslash lines each;
//   values     one key holding every value of the file (about 26 bytes a value line).
// The timed benchmarks run in this process (CPU time of one parse each, so that a busy machine
// does not count); the peak memory of one parse of each file is taken
// in a child process (its peak resident set less the file it was given). The summary prints, from
// the same run, the median time of each, the throughput, the ratio 100 MB / 10 MB (linear is 10)
// and the peak memory as a multiple of the file.
//
// Targets: ratio <= 12, throughput >= 50 MB/s, peak memory <= 3 x the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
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
    const double start = CpuSeconds();
    rudoz::platform::RegistryFile rf = rudoz::platform::RegistryFile::Parse(text, "bench.reg");
    gSeconds[{shape, size}].push_back(CpuSeconds() - start);
    benchmark::DoNotOptimize(rf);
    state.PauseTiming();
    { auto gone = std::move(rf); }  // freed untimed
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A line of /proc/self/status ("VmRSS", "VmHWM"), in KiB.
long StatusKiB(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long value = -1;
  const std::size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
  std::fclose(f);
  return value;
}

// Peak memory of one parse, beyond the file itself, in KiB: measured in a child process whose
// peak resident set is reset (it would otherwise start at the parent's) once the file is made.
long PeakKiB(const std::string& shape, std::size_t size) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string text = MakeExport(shape, size);
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);  // resets the peak resident set to the current one
      std::fclose(f);
    }
    const long before = StatusKiB("VmRSS");
    rudoz::platform::RegistryFile rf = rudoz::platform::RegistryFile::Parse(text, "bench.reg");
    benchmark::DoNotOptimize(rf);
    const long extra = StatusKiB("VmHWM") - before;
    (void)!::write(fds[1], &extra, sizeof extra);
    ::_exit(0);
  }
  ::close(fds[1]);
  long extra = -1;
  if (::read(fds[0], &extra, sizeof extra) != static_cast<ssize_t>(sizeof extra)) extra = -1;
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return extra;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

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
      const long peak = PeakKiB(shape, size);
      std::printf("%-10s %4zu MB  %8.3f  %6.1f  %10s   %.2f\n", shape.c_str(), size / kMB, t, mb / t,
                  size == kSizes[1] && small > 0 ? std::to_string(t / small).substr(0, 5).c_str() : "",
                  peak < 0 ? -1.0 : peak * 1024.0 / static_cast<double>(gBytes[{shape, size}]));
    }
  }
  return 0;
}
