#pragma once
// The built-in COM objects that stand in for the firewall programs outside the tool, answered
// from the Windows Firewall settings in the workstation's registry: the product's firewall
// administration object, Windows' firewall manager "HNetCfg.FwMgr" and the connection-sharing
// manager. Each is created only when the workstation registers its class.

namespace rudoz::standins {

// Registers the three classes with the platform's COM (once per process is enough; repeating
// it is harmless).
void RegisterFirewallStandIns();

}  // namespace rudoz::standins
