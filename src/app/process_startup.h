#pragma once
// What the program does before its first window and after its last: the workstation it
// diagnoses, Windows Sockets, COM and the built-in stand-in classes.
#include <memory>
#include <string>

#include "platform/platform.h"

namespace rudoz {

// What start-up does once the platform is installed, and shutdown undoes: Windows Sockets 2.2,
// COM for this thread, the built-in stand-in classes. For a scope (tests use it per workstation).
class TProcessServices {
 public:
  TProcessServices();
  ~TProcessServices();
  TProcessServices(const TProcessServices&) = delete;
  TProcessServices& operator=(const TProcessServices&) = delete;
};

class TProcessStartup {
 public:
  // Opens the platform the program diagnoses and installs it: on Linux the workstation folder
  // (RUDOZ_WORKSTATION, or the bundled one beside the program; throws platform::WorkstationError
  // when it cannot be read), on Windows the machine itself.
  explicit TProcessStartup(const std::string& programDir);
  ~TProcessStartup();
  TProcessStartup(const TProcessStartup&) = delete;
  TProcessStartup& operator=(const TProcessStartup&) = delete;

  platform::Platform& platform() { return *platform_; }

 private:
  std::unique_ptr<platform::Platform> platform_;
  std::unique_ptr<platform::ScopedPlatform> scope_;
  std::unique_ptr<TProcessServices> services_;
};

// The directory of the running executable of this machine.
std::string HostProgramDir();

// The platform-specific halves of start-up (process_platform_*.cpp, one per build): the
// platform the program diagnoses, and the classes the program itself provides to COM.
std::unique_ptr<platform::Platform> OpenProcessPlatform(const std::string& programDir);
void RegisterBuiltInClasses();

}  // namespace rudoz
