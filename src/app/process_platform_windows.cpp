// Start-up on Windows: the machine itself answers, and the programs outside the tool are
// whatever its COM registers.
#include "app/process_startup.h"
#include "platform/win32/windows_platform.h"

namespace rudoz {

std::unique_ptr<platform::Platform> OpenProcessPlatform(const std::string&) {
  return platform::win32::OpenWindowsPlatform();
}

void RegisterBuiltInClasses() {}

std::string HostProgramDir() {
  static const int anchor = 0;
  return platform::win32::ModuleDirectory(&anchor);
}

}  // namespace rudoz
