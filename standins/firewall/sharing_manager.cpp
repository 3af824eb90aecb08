// The connection-sharing manager: answers whether connection sharing is installed.
#include "firewall/com_object.h"
#include "firewall/firewall_lists.h"
#include "firewall/standin_classes.h"
#include "platform/firewall_interfaces.h"
#include "platform/machine_facts.h"

namespace rudoz::standins {

using namespace platform;

namespace {

class NetSharingManager final : public ComObject<INetSharingManager> {
 public:
  // The sharing answer is fixed when the object is made from the facts.
  explicit NetSharingManager(bool installed) : ComObject(IID_INetSharingManager), installed_(installed) {}

  HRESULT get_SharingInstalled(VARIANT_BOOL* installed) override {
    // A null out-pointer gives E_POINTER, and nothing is written.
    if (!installed) return E_POINTER;
    *installed = installed_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  bool installed_;
};

}  // namespace

HRESULT CreateNetSharingManager(const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const IMachineFacts* facts = CurrentFacts();
  if (!facts) return E_FAIL;
  const std::string answer = facts->Get("WindowsFirewall", "SharingInstalled", "0");
  // A missing fact reads as "0". Any other non-empty value counts as installed, so "1" or "yes"
  // give true, while "" or "0" give false.
  auto* manager = new NetSharingManager(!answer.empty() && answer != "0");
  HRESULT hr = manager->QueryInterface(iid, out);
  manager->Release();
  return hr;
}

}  // namespace rudoz::standins
