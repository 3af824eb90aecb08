// rudoz-conntest-report: the verification pass of the connection test without a window, or with
// --test-connect the test connection of its "&Test Connect..." button.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/console_report.h"
#include "app/process_startup.h"

namespace {

constexpr char kUsage[] =
    "usage: rudoz-conntest-report [--test-connect [--company NAME] [--computer NAME] [--timeout S] "
    "[--memory-link]]\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool testConnect = !args.empty() && args.front() == "--test-connect";
  rudoz::TConsoleTestConnect options;
  std::string error;
  if (!args.empty() &&
      (!testConnect || !rudoz::ParseTestConnectOptions({args.begin() + 1, args.end()}, options, error))) {
    std::cerr << "rudoz-conntest-report: " << (testConnect ? error : "unknown option " + args.front()) << '\n'
              << kUsage;
    return 2;
  }
  try {
    rudoz::TProcessStartup startup(rudoz::HostProgramDir());
    return testConnect ? rudoz::RunConsoleTestConnect(std::cout, options) : rudoz::RunConsoleReport(std::cout);
  } catch (const std::exception& e) {
    std::cout << "Error: " << e.what() << '\n';
    return 2;
  }
}
