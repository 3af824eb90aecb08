/*
 * Recognises firewall products of other makers by walking a fixed table of rows in order. For each
 * row, each non-null value name is looked up under that row's HKEY_LOCAL_MACHINE key. A product
 * counts as found only when the value reads as a non-empty string that names an existing
 * directory. The first row and value that pass give the reported name, and the search stops there.
 */
#include "probes/third_party_firewall.h"

#include <exception>

#include "platform/errors.h"
#include "platform/platform.h"

namespace rudoz {

using namespace platform;

const TThirdPartyFirewall ThirdPartyFirewallTable[4] = {
    {"Norton Internet Security",
     "\\SOFTWARE\\Symantec\\InstalledApps",
     {"Internet Security", "Norton Internet Security Data"}},
    {"Zone Alarm", "\\SOFTWARE\\Zone Labs\\ZoneAlarm", {"InstallDirectory", nullptr}},
    {"McAfee Firewall", "\\SOFTWARE\\McAfee.com\\Personal Firewall", {"Install Dir", nullptr}},
    {"Trend Micro PC-cillin Internet Security", "\\SOFTWARE\\TrendMicro\\PFW", {"RulePath", nullptr}},
};

bool IsRegistryDirectoryPresent(std::string_view keyPath, std::string_view valueName) {
  bool result = false;
  if (!Registry().KeyExists(RootKey::LocalMachine, keyPath)) return false;
  std::unique_ptr<IRegistryKey> key;
  if (Registry().OpenKey(RootKey::LocalMachine, keyPath, KEY_READ, key) != ERROR_SUCCESS) return false;
  std::string dir;
  try {
    dir = ReadRegString(*key, valueName);  // a non-string value is caught and reads as empty
  } catch (const ERegistryException&) {
    dir.clear();
  }
  // The empty test comes first, so a missing or unreadable value never reaches the directory
  // check.
  result = !dir.empty() && Files().DirectoryExists(dir);
  return result;
}

void DetectThirdPartyFirewall(std::string& name) {
  name.clear();
  for (const TThirdPartyFirewall& row : ThirdPartyFirewallTable) {
    // A null slot is skipped rather than ending the loop, so both slots of each row are examined.
    for (const char* value : row.values) {
      if (value && IsRegistryDirectoryPresent(row.key, value)) {
        name = row.name;
        return;
      }
    }
  }
}

}  // namespace rudoz
