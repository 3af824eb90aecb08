// Start-up on Linux: the workstation folder answers every Windows call, and the firewall
// programs outside the tool are the built-in stand-in classes.
#include <unistd.h>

#include <climits>

#include "app/process_startup.h"
#include "connect/database_service_plan.h"
#include "firewall/firewall_standins.h"
#include "platform/workstation/workstation.h"

namespace rudoz {

std::unique_ptr<platform::Platform> OpenProcessPlatform(const std::string& programDir) {
  auto workstation = platform::Workstation::Open(platform::Workstation::DefaultFolder(programDir));
  // The machine's own programs for the life of the tool: its database service (started when the
  // tool first looks for a database server) and the hosts that never answer.
  workstation->SetDatabaseServicePlan(&connect::PlanDatabaseService);
  workstation->KeepSilentHosts();
  return workstation;
}

void RegisterBuiltInClasses() { standins::RegisterFirewallStandIns(); }

std::string HostProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

}  // namespace rudoz
