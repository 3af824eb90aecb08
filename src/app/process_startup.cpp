/*
 * Opens and installs the diagnosed platform, then starts sockets, COM and the built-in classes;
 * members are destroyed in reverse order, so services stop first.
 */
#include "app/process_startup.h"

#include "probes/tcpip.h"

namespace rudoz {

TProcessStartup::TProcessStartup(const std::string& programDir) {
  platform_ = OpenProcessPlatform(programDir);
  // Installs the platform before the services start, because they reach COM through
  // platform::Com().
  scope_ = std::make_unique<platform::ScopedPlatform>(*platform_);
  services_ = std::make_unique<TProcessServices>();
}

TProcessStartup::~TProcessStartup() = default;

TProcessServices::TProcessServices() {
  StartWinsock();
  platform::Com().CoInitialize();
  RegisterBuiltInClasses();
}

TProcessServices::~TProcessServices() {
  platform::Com().CoUninitialize();
  StopWinsock();
}

}  // namespace rudoz
