// rudoz-conntest-report: the verification pass of the connection test without a window.
#include <exception>
#include <iostream>

#include "app/console_report.h"
#include "app/process_startup.h"

int main() {
  try {
    rudoz::TProcessStartup startup(rudoz::HostProgramDir());
    return rudoz::RunConsoleReport(std::cout);
  } catch (const std::exception& e) {
    std::cout << "Error: " << e.what() << '\n';
    return 2;
  }
}
