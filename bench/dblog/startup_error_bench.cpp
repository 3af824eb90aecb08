// ReadStartupError on a 1 GiB server log whose start-up error is near its end, against
// `grep -c ''` over the same file. Prints the medians of five runs each, their ratio and the
// peak resident memory of the scan (measured in a child process, so the other runs do not count).
//
//   bench_startup_error [size in MiB, default 1024]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dblog/server_logs.h"
#include "platform/workstation/workstation.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
const std::string kExpected = "E. 12/03 10:00:02 Cannot open transaction log file -- No such file or directory";

void WriteLog(const std::string& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string block;
  for (int i = 0; block.size() < (1 << 20); ++i) {
    block += "I. 12/03 09:59:" + std::to_string(i % 60) + " Cache size adjusted to " + std::to_string(2048 + i % 977) +
             "K\r\n";
    if (i % 5000 == 0)
      block +=
          "Running on Windows XP Build 2600 Service Pack 3\r\nDatabase server started at Wed Dec 03 2008 09:59\r\n";
    if (i % 7000 == 0) block += "E. 12/03 09:59:30 An old error, before a later start\r\n";
  }
  std::uint64_t written = 0;
  while (written + block.size() < bytes) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    written += block.size();
  }
  const std::string tail = "Database server started at Wed Dec 03 2008 10:00\r\nRunning on Windows XP Build 2600\r\n" +
                           kExpected + "\r\nI. 12/03 10:00:03 Database server shutdown due to startup error\r\n";
  out << tail;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// grep's count is read through a pipe: with its output on /dev/null, GNU grep stops at the
// first match and would not read the file.
double TimeGrep(const std::string& path) {
  const std::string command = "grep -c '' '" + path + "'";
  const auto start = Clock::now();
  FILE* pipe = ::popen(command.c_str(), "r");
  char count[64] = {};
  if (!pipe || !std::fgets(count, sizeof count, pipe)) std::fprintf(stderr, "grep failed\n");
  if (pipe) ::pclose(pipe);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the scan in a child process; gives its time and peak resident memory (KiB).
bool TimeScan(const std::string& folder, double& seconds, long& peakKiB) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto ws = rudoz::platform::Workstation::Open(folder);
    rudoz::platform::ScopedPlatform scope(*ws);
    const std::optional<std::string> error = rudoz::ReadStartupError("C:\\Data\\Shop\\SvrMsgs20081203.log");
    ::_exit(error == kExpected ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  peakKiB = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const std::uint64_t bytes = mib << 20;
  const std::string folder = "/tmp/rudoz-bench-startup-error";
  fs::remove_all(folder);
  fs::create_directories(folder + "/C/Data/Shop");
  { std::ofstream(folder + "/registry.reg") << "Windows Registry Editor Version 5.00\n"; }
  const std::string log = folder + "/C/Data/Shop/SvrMsgs20081203.log";
  WriteLog(log, bytes);
  const double fileMiB = static_cast<double>(fs::file_size(log)) / (1 << 20);

  std::vector<double> ours, grep;
  long peak = 0;
  bool correct = true;
  TimeGrep(log);  // both read from the page cache
  for (int i = 0; i < kRuns; ++i) {
    double s = 0;
    long p = 0;
    correct &= TimeScan(folder, s, p);
    ours.push_back(s);
    peak = std::max(peak, p);
    grep.push_back(TimeGrep(log));
  }
  fs::remove_all(folder);

  const double ourMedian = Median(ours), grepMedian = Median(grep);
  std::printf("log size            %.1f MiB\n", fileMiB);
  std::printf("ReadStartupError    median %.3f s over %d runs (answer %s)\n", ourMedian, kRuns,
              correct ? "correct" : "WRONG");
  std::printf("grep -c ''          median %.3f s over %d runs\n", grepMedian, kRuns);
  std::printf("ratio ours / grep   %.3f (target <= 1)\n", ourMedian / grepMedian);
  std::printf("peak RSS of scan    %.1f MiB = %.4f x file size (target <= 1.2)\n", peak / 1024.0,
              peak / 1024.0 / fileMiB);
  return correct && ourMedian <= grepMedian && peak / 1024.0 <= 1.2 * fileMiB ? 0 : 1;
}
