// Parse speed and memory of the XML model against pugixml (load_buffer), libxml2 (xmlReadMemory)
// and expat, on the same documents in one run:
//  - a 20 MiB point-of-sale export with many attributes, entities, character references and
//    Windows-1252 text, parsed once per iteration (parse only; the tree is freed untimed);
//  - a message catalogue of about 11 KiB, parsed and freed 10,000 times per iteration;
//  - a rich label caption of about 300 bytes, parsed and freed 100,000 times per iteration
//    (against pugixml only: it shows the fixed cost of one parse).
// Every benchmark runs with repetitions, interleaved at random so that a busy machine slows all
// parsers alike; the summary at the end gives medians of CPU time (and of real time) with the
// ratios, and the peak heap of parsing the large document (counted by this program's malloc,
// which wraps glibc's) next to the growth of the resident set.
//
// Targets: throughput >= pugixml on the large and the small document; peak heap <= 2.5 x the
// large document.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "xml/my_xml.h"
#include "xml_docs.h"

// ---------------------------------------------------------------------------------------------
// Counting allocator: every malloc of the process (libstdc++'s operator new, libxml2, pugixml,
// expat, the model's arena chunks) goes through these wrappers.

extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {
std::atomic<long long> gHeapNow{0};
std::atomic<long long> gHeapPeak{0};

void Grow(void* p) {
  if (p == nullptr) return;
  const long long n = static_cast<long long>(malloc_usable_size(p));
  const long long now = gHeapNow.fetch_add(n, std::memory_order_relaxed) + n;
  long long peak = gHeapPeak.load(std::memory_order_relaxed);
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
void Shrink(void* p) {
  if (p != nullptr) gHeapNow.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
  void* p = __libc_malloc(n);
  Grow(p);
  return p;
}
void free(void* p) {
  Shrink(p);
  __libc_free(p);
}
void* calloc(std::size_t n, std::size_t m) {
  void* p = __libc_calloc(n, m);
  Grow(p);
  return p;
}
void* realloc(void* p, std::size_t n) {
  Shrink(p);
  void* q = __libc_realloc(p, n);
  Grow(q != nullptr ? q : (n == 0 ? nullptr : p));
  return q;
}
void* memalign(std::size_t a, std::size_t n) {
  void* p = __libc_memalign(a, n);
  Grow(p);
  return p;
}
void* aligned_alloc(std::size_t a, std::size_t n) { return memalign(a, n); }
int posix_memalign(void** out, std::size_t a, std::size_t n) {
  void* p = memalign(a, n);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void* valloc(std::size_t n) { return memalign(4096, n); }
void* pvalloc(std::size_t n) { return memalign(4096, (n + 4095) & ~std::size_t{4095}); }
}

namespace {

using namespace rudoz::xml;

const std::string& Large() {
  static const std::string d = bench::MakeLedger(20u << 20);
  return d;
}
const std::string& Small() {
  static const std::string d = bench::MakeCatalogue();
  return d;
}
constexpr int kSmallLoops = 10000;
const std::string& Caption() {
  static const std::string d = bench::MakeCaption();
  return d;
}
constexpr int kCaptionLoops = 100000;

// ----- the four parsers, each parsing one text into its own tree (expat: events only)

struct Ours {
  static constexpr const char* kName = "rudoz_xml";
  TMyXMLDocument doc;
  bool Parse(const std::string& s) { return doc.LoadXML(s); }
  void Free() { doc.Clear(); }
};

struct Pugi {
  static constexpr const char* kName = "pugixml";
  pugi::xml_document doc;
  bool Parse(const std::string& s) { return static_cast<bool>(doc.load_buffer(s.data(), s.size())); }
  void Free() { doc.reset(); }
};

struct LibXml2 {
  static constexpr const char* kName = "libxml2";
  xmlDocPtr doc = nullptr;
  bool Parse(const std::string& s) {
    doc = xmlReadMemory(s.data(), static_cast<int>(s.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    return doc != nullptr;
  }
  void Free() {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
};

int XMLCALL Windows1252(void*, const XML_Char* name, XML_Encoding* info) {
  if (std::strcmp(name, "windows-1252") != 0) return XML_STATUS_ERROR;
  for (int b = 0; b < 256; ++b)
    info->map[b] = static_cast<int>(rudoz::cp1252::ToUnicode(static_cast<unsigned char>(b)));
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

struct Expat {
  static constexpr const char* kName = "expat";
  long elements = 0;
  bool Parse(const std::string& s) {
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, this);
    XML_SetUnknownEncodingHandler(p, Windows1252, nullptr);
    XML_SetStartElementHandler(p,
                               [](void* u, const XML_Char*, const XML_Char**) { ++static_cast<Expat*>(u)->elements; });
    XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
    const bool ok = XML_Parse(p, s.data(), static_cast<int>(s.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(p);
    return ok;
  }
  void Free() {}
};

template <class P>
void BM_Large(benchmark::State& state) {
  const std::string& s = Large();
  P p;
  for (auto _ : state) {
    if (!p.Parse(s)) state.SkipWithError("parse failed");
    state.PauseTiming();
    p.Free();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.size()));
}

template <class P>
void BM_Small(benchmark::State& state) {
  const std::string& s = Small();
  P p;
  for (auto _ : state) {
    for (int i = 0; i < kSmallLoops; ++i) {
      if (!p.Parse(s)) state.SkipWithError("parse failed");
      p.Free();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSmallLoops *
                          static_cast<std::int64_t>(s.size()));
}

template <class P>
void BM_Caption(benchmark::State& state) {
  const std::string& s = Caption();
  P p;
  for (auto _ : state) {
    for (int i = 0; i < kCaptionLoops; ++i) {
      if (!p.Parse(s)) state.SkipWithError("parse failed");
      p.Free();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kCaptionLoops *
                          static_cast<std::int64_t>(s.size()));
}

#define RUDOZ_BENCH(P)                                                                           \
  BENCHMARK_TEMPLATE(BM_Large, P)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7); \
  BENCHMARK_TEMPLATE(BM_Small, P)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
RUDOZ_BENCH(Ours)
RUDOZ_BENCH(Pugi)
RUDOZ_BENCH(LibXml2)
RUDOZ_BENCH(Expat)
BENCHMARK_TEMPLATE(BM_Caption, Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK_TEMPLATE(BM_Caption, Pugi)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// ----- medians and ratios

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> cpuMs, realMs;  // "BM_Large<Ours>" -> median ms per iteration
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        cpuMs[r.run_name.function_name] = r.GetAdjustedCPUTime();
        realMs[r.run_name.function_name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

long ReadStatusKiB(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

struct MemResult {
  double heapPeakMiB;  // peak heap growth while parsing, input excluded
  double heapTreeMiB;  // heap held by the finished tree
  double rssPeakMiB;   // growth of the resident set's high-water mark
};

template <class P>
MemResult Measure(const std::string& s) {
  MemResult m{};
  {
    P p;
    malloc_trim(0);
    {
      std::ofstream c("/proc/self/clear_refs");
      c << "5";  // resets VmHWM to the current resident set
    }
    const long rss0 = ReadStatusKiB("VmRSS:");
    const long long before = gHeapNow.load();
    gHeapPeak.store(before);
    if (!p.Parse(s)) std::fprintf(stderr, "%s: parse failed\n", P::kName);
    m.heapPeakMiB = static_cast<double>(gHeapPeak.load() - before) / (1 << 20);
    m.heapTreeMiB = static_cast<double>(gHeapNow.load() - before) / (1 << 20);
    const long hwm = ReadStatusKiB("VmHWM:");
    m.rssPeakMiB = static_cast<double>(hwm - rss0) / 1024;
    p.Free();
  }
  malloc_trim(0);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  xmlInitParser();
  const std::string& large = Large();
  const std::string& small = Small();
  const std::string& caption = Caption();
  std::printf("large document: %.2f MiB, small document: %zu bytes (x %d per iteration), caption: %zu bytes (x %d)\n",
              static_cast<double>(large.size()) / (1 << 20), small.size(), kSmallLoops, caption.size(), kCaptionLoops);
  {  // every parser must accept both documents
    Ours o;
    Pugi pg;
    LibXml2 lx;
    Expat ex;
    if (!o.Parse(large) || !o.Parse(small) || !o.Parse(caption) || !pg.Parse(large) || !pg.Parse(small) ||
        !pg.Parse(caption) || !lx.Parse(large) || !(lx.Free(), lx.Parse(small)) || !ex.Parse(large) ||
        !ex.Parse(small)) {
      std::fprintf(stderr, "a parser rejected a benchmark document: %s\n", o.doc.ParseError().Reason.c_str());
      return 1;
    }
    lx.Free();
  }

  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  const MemResult mem[4] = {Measure<Ours>(large), Measure<Pugi>(large), Measure<LibXml2>(large), Measure<Expat>(large)};
  const char* names[4] = {"rudoz_xml", "pugixml", "libxml2", "expat"};
  const char* keys[4] = {"Ours", "Pugi", "LibXml2", "Expat"};
  const double mib = static_cast<double>(large.size()) / (1 << 20);
  const double kib = static_cast<double>(small.size()) / 1024;

  std::printf("\n== Summary: medians of 7 repetitions, CPU time (real time in brackets) ==\n");
  std::printf("%-10s %20s %9s %22s %9s %11s %11s %11s\n", "parser", "large ms", "MiB/s", "small ms per 10,000", "MiB/s",
              "heap peak", "tree heap", "RSS peak");
  double large_ms[4], small_ms[4];
  for (int i = 0; i < 4; ++i) {
    const std::string l = std::string("BM_Large<") + keys[i] + ">", m = std::string("BM_Small<") + keys[i] + ">";
    large_ms[i] = collector.cpuMs[l];
    small_ms[i] = collector.cpuMs[m];
    std::printf("%-10s %9.1f [%8.1f] %9.0f %10.1f [%9.1f] %9.0f %8.1f MiB %7.1f MiB %7.1f MiB\n", names[i], large_ms[i],
                collector.realMs[l], mib / (large_ms[i] / 1000), small_ms[i], collector.realMs[m],
                kib * kSmallLoops / 1024 / (small_ms[i] / 1000), mem[i].heapPeakMiB, mem[i].heapTreeMiB,
                mem[i].rssPeakMiB);
  }
  auto ratio = [](double other_ms, double ours_ms) { return other_ms / ours_ms; };
  const double captionOurs = collector.cpuMs["BM_Caption<Ours>"], captionPugi = collector.cpuMs["BM_Caption<Pugi>"];
  std::printf("caption x %d: rudoz_xml %.1f ms [%.1f], pugixml %.1f ms [%.1f]; %.2f us and %.2f us per parse\n",
              kCaptionLoops, captionOurs, collector.realMs["BM_Caption<Ours>"], captionPugi,
              collector.realMs["BM_Caption<Pugi>"], captionOurs * 1000 / kCaptionLoops,
              captionPugi * 1000 / kCaptionLoops);
  std::printf("\nthroughput of rudoz_xml relative to (CPU time; higher is better):\n");
  std::printf("  libxml2: large %.2fx, small %.2fx\n", ratio(large_ms[2], large_ms[0]),
              ratio(small_ms[2], small_ms[0]));
  std::printf("  pugixml: large %.2fx, small %.2fx, caption %.2fx   (target >= 1 on large and small)\n",
              ratio(large_ms[1], large_ms[0]), ratio(small_ms[1], small_ms[0]), ratio(captionPugi, captionOurs));
  std::printf("  expat:   large %.2fx, small %.2fx\n", ratio(large_ms[3], large_ms[0]),
              ratio(small_ms[3], small_ms[0]));
  std::printf(
      "peak memory of rudoz_xml: heap %.2f x document (target <= 2.5), resident %.2f x document; "
      "pugixml: heap %.2f x, resident %.2f x\n",
      mem[0].heapPeakMiB / mib, mem[0].rssPeakMiB / mib, mem[1].heapPeakMiB / mib, mem[1].rssPeakMiB / mib);
  const bool ok =
      ratio(large_ms[1], large_ms[0]) >= 1 && ratio(small_ms[1], small_ms[0]) >= 1 && mem[0].heapPeakMiB / mib <= 2.5;
  std::printf("targets %s\n", ok ? "met" : "NOT met");
  xmlCleanupParser();
  return 0;
}
