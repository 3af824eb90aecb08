#pragma once
// A late-bound stand-in object: members found by name (letter case ignored) and invoked through
// IDispatch with their arguments.
#include <span>
#include <string_view>
#include <vector>

#include "firewall/com_object.h"

namespace rudoz::standins {

class AutomationObject : public ComObject<platform::IDispatch> {
 public:
  platform::HRESULT GetIDsOfNames(const platform::GUID& riid, const char16_t** names, unsigned count,
                                  platform::LCID lcid, platform::DISPID* ids) override;
  platform::HRESULT Invoke(platform::DISPID id, const platform::GUID& riid, platform::LCID lcid, std::uint16_t flags,
                           platform::DISPPARAMS* params, platform::VARIANT* result, void* excepInfo,
                           unsigned* argErr) override;

 protected:
  struct Member {
    std::u16string_view name;
    platform::DISPID id;
    bool isMethod;      // false: a read-only property
    unsigned argCount;  // arguments a call takes
  };
  AutomationObject() : ComObject(platform::IID_IDispatch) {}
  virtual std::span<const Member> Members() const = 0;
  // Runs a member with its arguments in their natural order.
  virtual platform::HRESULT Call(platform::DISPID id, const std::vector<platform::VARIANT>& args,
                                 platform::VARIANT& result) = 0;
};

}  // namespace rudoz::standins
