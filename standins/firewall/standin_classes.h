#pragma once
// The factories of the firewall stand-in classes (internal to the stand-in library).
#include "platform/com.h"

namespace rudoz::standins {

platform::HRESULT CreateFirewallAdministrator(const platform::GUID& iid, void** out);
platform::HRESULT CreateFirewallManager(const platform::GUID& iid, void** out);
platform::HRESULT CreateNetSharingManager(const platform::GUID& iid, void** out);

}  // namespace rudoz::standins
