#include "app/process_startup.h"

#include <unistd.h>

#include <climits>

namespace rudoz {

TProcessStartup::TProcessStartup(const std::string& programDir) {
  workstation_ = platform::Workstation::Open(platform::Workstation::DefaultFolder(programDir));
  scope_ = std::make_unique<platform::ScopedPlatform>(*workstation_);
  platform::Sockets().Startup(0x0202);
  platform::Com().CoInitialize();
}

TProcessStartup::~TProcessStartup() {
  platform::Com().CoUninitialize();
  platform::Sockets().Cleanup();
}

std::string HostProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

}  // namespace rudoz
