#pragma once
// The platform services of the running process. The program installs one platform (the
// workstation folder it diagnoses) at start-up; tests install their own for a scope.
#include "platform/com.h"
#include "platform/database_service.h"
#include "platform/files.h"
#include "platform/machine_facts.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/sockets.h"
#include "platform/system_info.h"
#include "platform/window_list.h"

namespace rudoz::platform {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual IRegistry& Registry() = 0;
  virtual IServices& Services() = 0;
  virtual IWindowList& Windows() = 0;
  virtual ISockets& Sockets() = 0;
  virtual ICom& Com() = 0;
  virtual IShell& Shell() = 0;
  virtual ISystemInfo& System() = 0;
  virtual IFileSystem& Files() = 0;
  virtual IModules& Modules() = 0;
  // The facts the machine states for the stand-ins of outside programs; nullptr for a platform
  // that states none (the stand-ins then fail to start, as a program without its setup would).
  virtual const IMachineFacts* Facts() const { return nullptr; }
  // The machine's database service (platform/database_service.h): the first call starts what the
  // service runs and waits until it serves; true while an engine of the service runs. A platform
  // without such a service answers false.
  virtual bool EnsureDatabaseService() { return false; }
};

// The installed platform; throws std::logic_error when none is installed.
Platform& Current();
inline IRegistry& Registry() { return Current().Registry(); }
inline IServices& Services() { return Current().Services(); }
inline IWindowList& Windows() { return Current().Windows(); }
inline ISockets& Sockets() { return Current().Sockets(); }
inline ICom& Com() { return Current().Com(); }
inline IShell& Shell() { return Current().Shell(); }
inline ISystemInfo& System() { return Current().System(); }
inline IFileSystem& Files() { return Current().Files(); }
inline IModules& Modules() { return Current().Modules(); }

// Installs a platform for the life of this object, restoring the previous one afterwards.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& p);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

}  // namespace rudoz::platform
