#pragma once
// The Windows Firewall settings kept in the workstation's registry: the two profiles, their
// on/off switches and their program and port exception lists.
#include <cstdint>
#include <string>
#include <string_view>

namespace rudoz::platform {
class IMachineFacts;
}

namespace rudoz::standins {

// Numbered as the firewall manager numbers its profile types.
enum class FirewallProfile : std::int32_t { Domain = 0, Standard = 1 };

// The facts of the installed platform; nullptr when it states none.
const platform::IMachineFacts* CurrentFacts();

// [WindowsFirewall] CurrentProfile: "domain", anything else is the standard profile.
FirewallProfile CurrentProfile(const platform::IMachineFacts& facts);

// "SYSTEM\CurrentControlSet\Services\SharedAccess\Parameters\FirewallPolicy\StandardProfile"
// (or DomainProfile), under HKEY_LOCAL_MACHINE.
std::string ProfileKey(FirewallProfile profile);
// A DWORD switch of a profile ("EnableFirewall", "DoNotAllowExceptions"); missing counts as 0.
bool ProfileSwitch(FirewallProfile profile, std::string_view valueName);

// "<path>:*:Enabled:<name>" under AuthorizedApplications\List, value named by the path.
bool IsProgramExceptionPresent(FirewallProfile profile, std::string_view path);
// "<port>:<TCP|UDP>:*:Enabled:<name>" under GloballyOpenPorts\List, value "<port>:<TCP|UDP>".
bool IsPortExceptionPresent(FirewallProfile profile, std::int32_t port, bool tcp);

// Write an enabled (or disabled) exception; false when the registry refuses the change. An
// exception that is already enabled is left as it is when enabling. Each write stores the
// registry atomically.
bool SetProgramException(FirewallProfile profile, std::string_view path, std::string_view name, bool enabled);
bool SetPortException(FirewallProfile profile, std::string_view name, std::int32_t port, bool tcp, bool enabled);
// Disables an existing exception, keeping its name; true when there is none.
bool DisableProgramException(FirewallProfile profile, std::string_view path);
bool DisablePortException(FirewallProfile profile, std::int32_t port, bool tcp);

}  // namespace rudoz::standins
