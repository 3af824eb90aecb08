/*
 * Builds text in .reg form that tests join and hand to a WorkstationBuilder. The pieces are the
 * firewall class registrations, each profile's switches, and the entries of the open-ports and
 * authorised-programs lists. FirewallPrograms creates the program files that those program entries
 * name, under the same kInstallDir.
 */
#pragma once
// Registry snippets of the Windows Firewall on a test workstation: the registered firewall
// classes, the profiles' switches and their exception lists.
#include <string>

#include "probe_fixtures.h"

namespace rudoz::testing {

// Ends in a backslash, so a profile name and its subkeys can be appended directly.
inline const std::string kPolicyKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\";

inline const std::string kRegisterAdministrator =
    "[HKEY_CLASSES_ROOT\\CLSID\\{0A9A2713-AD44-4FEF-9247-02ACF9D0C95F}]\n";
// Registers the class and also the HNetCfg.FwMgr name, whose default value ("@") points at the
// same CLSID.
inline const std::string kRegisterFwMgr =
    "[HKEY_CLASSES_ROOT\\CLSID\\{304CE942-6E39-40D8-943A-B913C40C9CD4}]\n"
    "[HKEY_CLASSES_ROOT\\HNetCfg.FwMgr\\CLSID]\n@=\"{304CE942-6E39-40D8-943A-B913C40C9CD4}\"\n";
inline const std::string kRegisterSharing = "[HKEY_CLASSES_ROOT\\CLSID\\{5C63C1AD-3956-4FF8-8486-40034758315B}]\n";
inline const std::string kRegisterAll = kRegisterAdministrator + kRegisterFwMgr + kRegisterSharing;

// A profile ("StandardProfile" or "DomainProfile") with its two switches.
inline std::string Profile(const std::string& profile, int enabled, int noExceptions) {
  // Only one digit follows the seven zeros, so enabled and noExceptions must be 0 to 9 to give an
  // eight-digit dword. For example, Profile("StandardProfile", 1, 0) gives EnableFirewall
  // dword:00000001 and DoNotAllowExceptions dword:00000000.
  return "[" + kPolicyKey + profile + "]\n\"EnableFirewall\"=dword:0000000" + std::to_string(enabled) +
         "\n\"DoNotAllowExceptions\"=dword:0000000" + std::to_string(noExceptions) + "\n";
}

// Port exceptions "<port>:<protocol>" in a profile's GloballyOpenPorts list.
inline std::string PortEntry(int port, const std::string& protocol, const std::string& name,
                             const std::string& state = "Enabled") {
  const std::string v = std::to_string(port) + ":" + protocol;
  // PortEntry(2638, "UDP", "X") gives "2638:UDP"="2638:UDP:*:Enabled:X"; the value name is the
  // port and protocol alone.
  return "\"" + v + "\"=\"" + v + ":*:" + state + ":" + name + "\"\n";
}
inline std::string PortList(const std::string& profile, const std::string& entries) {
  return "[" + kPolicyKey + profile + "\\GloballyOpenPorts\\List]\n" + entries;
}
// Port 2638 appears twice, once per protocol, because the entry name includes the protocol.
inline const std::string kAllPortEntries =
    PortEntry(46212, "TCP", "RUDOZ Eft Server") + PortEntry(46213, "TCP", "RUDOZ Image Server") +
    PortEntry(2638, "TCP", "RUDOZ Database Listener") + PortEntry(2638, "UDP", "RUDOZ Database Listener") +
    PortEntry(46210, "TCP", "RUDOZ Production Database") + PortEntry(46211, "TCP", "RUDOZ Practice Database");

// Program exceptions in a profile's AuthorizedApplications list; program is relative to the
// installation directory.
inline std::string ProgramEntry(const std::string& program, const std::string& name,
                                const std::string& state = "Enabled") {
  const std::string path = std::string(kInstallDir) + "\\" + program;
  // The value name is the program's full path, and the data repeats that path followed by
  // :*:state:name.
  return RegText(path) + "=" + RegText(path + ":*:" + state + ":" + name) + "\n";
}
inline std::string ProgramList(const std::string& profile, const std::string& entries) {
  return "[" + kPolicyKey + profile + "\\AuthorizedApplications\\List]\n" + entries;
}
inline const std::string kAllProgramEntries =
    ProgramEntry("VerEvi.exe", "EFT server for RUDOZ 8.0") +
    ProgramEntry("DatabaseServer\\KVPOSDBService.exe", "Image Server for RUDOZ 8.0") +
    ProgramEntry("DatabaseServer\\KVDBMgrN10.exe", "Database manager for RUDOZ 8.0") +
    ProgramEntry("DatabaseServer\\KVDBMgr10.exe", "Database manager for RUDOZ 8.0");

// The product's programs beside the tool.
inline WorkstationBuilder& FirewallPrograms(WorkstationBuilder& b) {
  // Returns b so the call can be chained like the builder's own methods. It also adds rudoz.exe,
  // which has no program entry.
  const std::string dir = std::string(kInstallDir) + "\\";
  return b.File(dir + "rudoz.exe")
      .File(dir + "VerEvi.exe")
      .File(dir + "DatabaseServer\\KVPOSDBService.exe")
      .File(dir + "DatabaseServer\\KVDBMgrN10.exe")
      .File(dir + "DatabaseServer\\KVDBMgr10.exe");
}

}  // namespace rudoz::testing
