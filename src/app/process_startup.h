#pragma once
// What the program does before its first window and after its last: the workstation it
// diagnoses, Windows Sockets, COM and the built-in stand-in classes.
#include <memory>
#include <string>

#include "platform/workstation/workstation.h"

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
  // Opens the workstation (RUDOZ_WORKSTATION, or the bundled one beside the program) and
  // installs it; throws platform::WorkstationError when it cannot be read.
  explicit TProcessStartup(const std::string& programDir);
  ~TProcessStartup();
  TProcessStartup(const TProcessStartup&) = delete;
  TProcessStartup& operator=(const TProcessStartup&) = delete;

  platform::Workstation& workstation() { return *workstation_; }

 private:
  std::unique_ptr<platform::Workstation> workstation_;
  std::unique_ptr<platform::ScopedPlatform> scope_;
  std::unique_ptr<TProcessServices> services_;
};

// The directory of the running executable of this machine.
std::string HostProgramDir();

}  // namespace rudoz
