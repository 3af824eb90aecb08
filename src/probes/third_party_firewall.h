#pragma once
// Firewall products of other makers, recognised by the registry entry each leaves behind and
// the directory it names.
#include <string>
#include <string_view>

namespace rudoz {

struct TThirdPartyFirewall {
  const char* name;
  const char* key;
  const char* values[2];  // tried in order; nullptr ends the list
};

// The known products, examined in this order; the first found wins.
extern const TThirdPartyFirewall ThirdPartyFirewallTable[4];

// True when the key exists, opens read-only, the value reads as a non-empty string and that
// string names an existing directory. Never raises.
bool IsRegistryDirectoryPresent(std::string_view keyPath, std::string_view valueName);

// The reported name of the first product found, or empty.
void DetectThirdPartyFirewall(std::string& name);

}  // namespace rudoz
