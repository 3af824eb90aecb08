/*
 * Registers the firewall administrator, the firewall manager and the connection-sharing manager
 * factories with the platform's COM, each under its own class ID.
 */
#include "firewall/firewall_standins.h"

#include "firewall/standin_classes.h"
#include "platform/firewall_interfaces.h"

namespace rudoz::standins {

void RegisterFirewallStandIns() {
  platform::RegisterComClass(CLSID_FirewallAdministrator, CreateFirewallAdministrator);
  platform::RegisterComClass(CLSID_FwMgr, CreateFirewallManager);
  platform::RegisterComClass(CLSID_NetSharingManager, CreateNetSharingManager);
}

}  // namespace rudoz::standins
