#include "app/process_startup.h"

#include <unistd.h>

#include <climits>

#include "connect/database_service_plan.h"
#include "firewall/firewall_standins.h"
#include "probes/tcpip.h"

namespace rudoz {

TProcessStartup::TProcessStartup(const std::string& programDir) {
  workstation_ = platform::Workstation::Open(platform::Workstation::DefaultFolder(programDir));
  // The machine's own programs for the life of the tool: its database service (started when the
  // tool first looks for a database server) and the hosts that never answer.
  workstation_->SetDatabaseServicePlan(&connect::PlanDatabaseService);
  workstation_->KeepSilentHosts();
  scope_ = std::make_unique<platform::ScopedPlatform>(*workstation_);
  services_ = std::make_unique<TProcessServices>();
}

TProcessStartup::~TProcessStartup() = default;

TProcessServices::TProcessServices() {
  StartWinsock();
  platform::Com().CoInitialize();
  standins::RegisterFirewallStandIns();
}

TProcessServices::~TProcessServices() {
  platform::Com().CoUninitialize();
  StopWinsock();
}

std::string HostProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

}  // namespace rudoz
