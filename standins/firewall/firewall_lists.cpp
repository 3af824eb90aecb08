/*
 * Reads and writes the Windows Firewall exception entries and profile switches kept under
 * HKEY_LOCAL_MACHINE. Every public function builds its key with ProfileKey, so the profile
 * argument chooses DomainProfile or StandardProfile. A program entry is a value named by the
 * program path, and a port entry is a value named "<port>:TCP" or "<port>:UDP". In both cases the
 * value's string data starts with that same name as its head. Reads go through ReadString and
 * IsEnabledEntry. Writes go through SetEntry, which skips writes that change nothing, and the
 * Disable functions read the old entry first so they can keep its name.
 */
#include "firewall/firewall_lists.h"

#include <memory>
#include <optional>

#include "platform/errors.h"
#include "platform/ignore_case.h"
#include "platform/platform.h"

namespace rudoz::standins {

using namespace platform;

namespace {

// Ends in a backslash, so ProfileKey appends the profile's key name directly.
constexpr std::string_view kPolicyKey =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\";
// Starts with a backslash because it is appended straight after a ProfileKey result.
constexpr std::string_view kProgramList = "\\AuthorizedApplications\\List";
constexpr std::string_view kPortList = "\\GloballyOpenPorts\\List";

// For example, port 80 with tcp true gives "80:TCP", which serves as both the value name and the
// head of the entry's data.
std::string PortValueName(std::int32_t port, bool tcp) { return std::to_string(port) + (tcp ? ":TCP" : ":UDP"); }

// The string data of a value; nothing for a missing value or one that is no string.
std::optional<std::string> ReadString(const std::string& keyPath, const std::string& name) {
  std::unique_ptr<IRegistryKey> key;
  // A key that cannot be opened for reading also yields nothing, so callers treat it the same as a
  // missing entry.
  if (Registry().OpenKey(RootKey::LocalMachine, keyPath, KEY_READ, key) != ERROR_SUCCESS) return std::nullopt;
  if (!key->ValueExists(name)) return std::nullopt;
  try {
    return ReadRegString(*key, name);
  } catch (const ERegistryException&) {
    return std::nullopt;
  }
}

// Exception data: "<head>:*:Enabled:<name>"; an entry counts only while enabled.
bool IsEnabledEntry(const std::optional<std::string>& data, std::string_view head) {
  // The head is compared ignoring case, so "80:tcp:*:enabled:Web" counts for head "80:TCP".
  // Disabled, absent or unreadable entries all count as not present.
  return data && StartsWithIgnoreCase(*data, std::string(head) + ":*:Enabled:");
}

// The name part of "<head>:*:<state>:<name>", or empty.
std::string EntryName(const std::string& data, std::string_view head) {
  // Tries the enabled prefix, then the disabled one. For example, data
  // "C:\\App.exe:*:Disabled:App" with head "C:\\App.exe" gives "App". Data that matches neither
  // prefix gives an empty name.
  for (std::string_view state : {":*:Enabled:", ":*:Disabled:"}) {
    std::string prefix = std::string(head) + std::string(state);
    if (StartsWithIgnoreCase(data, prefix)) return data.substr(prefix.size());
  }
  return {};
}

bool WriteString(const std::string& keyPath, const std::string& name, const std::string& data) {
  std::unique_ptr<IRegistryKey> key;
  // Uses CreateKey rather than OpenKey, so the first exception written for a profile also creates
  // its list key.
  if (Registry().CreateKey(RootKey::LocalMachine, keyPath, key) != ERROR_SUCCESS) return false;
  // With its terminating NUL, as the ANSI call takes a string.
  return key->SetValue(name, REG_SZ, data.c_str(), data.size() + 1) == ERROR_SUCCESS;
}

bool SetEntry(const std::string& keyPath, const std::string& valueName, const std::string& head, std::string_view name,
              bool enabled) {
  // For example, head "80:TCP", name "Web" and enabled true give "80:TCP:*:Enabled:Web".
  const std::string data = head + (enabled ? ":*:Enabled:" : ":*:Disabled:") + std::string(name);
  // An exception that is already enabled stays as it is, under whatever name it was given: the
  // registry file is rewritten only for a real change.
  std::optional<std::string> old = ReadString(keyPath, valueName);
  // Returns true without writing in two cases: the old data equals the new data exactly, or the
  // call enables over any already enabled entry. Disabling an enabled entry, or enabling a
  // disabled one, always writes.
  if (old && (*old == data || (enabled && IsEnabledEntry(old, head)))) return true;
  return WriteString(keyPath, valueName, data);
}

}  // namespace

const IMachineFacts* CurrentFacts() { return Current().Facts(); }

FirewallProfile CurrentProfile(const IMachineFacts& facts) {
  // A missing fact reads as "standard". Only "domain", in any letter case, selects the domain
  // profile.
  return EqualsIgnoreCase(facts.Get("WindowsFirewall", "CurrentProfile", "standard"), "domain")
             ? FirewallProfile::Domain
             : FirewallProfile::Standard;
}

std::string ProfileKey(FirewallProfile profile) {
  return std::string(kPolicyKey) + (profile == FirewallProfile::Domain ? "DomainProfile" : "StandardProfile");
}

bool ProfileSwitch(FirewallProfile profile, std::string_view valueName) {
  std::unique_ptr<IRegistryKey> key;
  // A profile key that cannot be opened counts as the switch being off.
  if (Registry().OpenKey(RootKey::LocalMachine, ProfileKey(profile), KEY_READ, key) != ERROR_SUCCESS) return false;
  RegData data;
  // Only a four-byte REG_DWORD is read; a missing value, another type or another size all count as
  // off.
  if (key->QueryValue(valueName, data) != ERROR_SUCCESS || data.type != REG_DWORD || data.bytes.size() != 4)
    return false;
  // Any nonzero byte means on, so byte order does not matter; bytes 01 00 00 00 give true.
  return (data.bytes[0] | data.bytes[1] | data.bytes[2] | data.bytes[3]) != 0;
}

bool IsProgramExceptionPresent(FirewallProfile profile, std::string_view path) {
  const std::string p(path);
  // The path is both the value's name and the head expected at the start of its data.
  return IsEnabledEntry(ReadString(ProfileKey(profile) + std::string(kProgramList), p), p);
}

bool IsPortExceptionPresent(FirewallProfile profile, std::int32_t port, bool tcp) {
  const std::string name = PortValueName(port, tcp);
  return IsEnabledEntry(ReadString(ProfileKey(profile) + std::string(kPortList), name), name);
}

bool SetProgramException(FirewallProfile profile, std::string_view path, std::string_view name, bool enabled) {
  const std::string p(path);
  // The path is passed as both value name and head, so the entry is written as
  // "<path>:*:<state>:<name>".
  return SetEntry(ProfileKey(profile) + std::string(kProgramList), p, p, name, enabled);
}

bool SetPortException(FirewallProfile profile, std::string_view name, std::int32_t port, bool tcp, bool enabled) {
  const std::string value = PortValueName(port, tcp);
  return SetEntry(ProfileKey(profile) + std::string(kPortList), value, value, name, enabled);
}

bool DisableProgramException(FirewallProfile profile, std::string_view path) {
  const std::string p(path);
  std::optional<std::string> old = ReadString(ProfileKey(profile) + std::string(kProgramList), p);
  // When no readable entry exists, this returns true without writing. Otherwise it rewrites the
  // entry as disabled under the name EntryName finds. An entry that is already disabled produces
  // identical data, so SetEntry leaves it untouched.
  return !old || SetProgramException(profile, path, EntryName(*old, p), false);
}

bool DisablePortException(FirewallProfile profile, std::int32_t port, bool tcp) {
  const std::string value = PortValueName(port, tcp);
  std::optional<std::string> old = ReadString(ProfileKey(profile) + std::string(kPortList), value);
  // Same flow as for programs; the stored name is recovered from the old data before it is
  // rewritten as disabled.
  return !old || SetPortException(profile, EntryName(*old, value), port, tcp, false);
}

}  // namespace rudoz::standins
