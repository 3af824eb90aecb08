#include "firewall/automation_object.h"

namespace rudoz::standins {

using namespace platform;

namespace {
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
// Folds only ASCII letters. "value" matches "VALUE", but "Val" does not match "Value" because the
// lengths differ.
bool SameName(std::u16string_view a, const char16_t* b) {
  std::size_t i = 0;
  for (; b[i] != 0; ++i)
    if (i >= a.size() || Upper(a[i]) != Upper(b[i])) return false;
  return i == a.size();
}
}  // namespace

HRESULT AutomationObject::GetIDsOfNames(const GUID&, const char16_t** names, unsigned count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_POINTER;
  HRESULT hr = S_OK;
  for (unsigned i = 0; i < count; ++i) {
    ids[i] = -1;  // DISPID_UNKNOWN
    if (!names[i]) return E_POINTER;
    for (const Member& m : Members())
      if (SameName(m.name, names[i])) ids[i] = m.id;
    // An unknown name keeps -1 and sets the failure code, but the remaining names are still
    // resolved.
    if (ids[i] == -1) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT AutomationObject::Invoke(DISPID id, const GUID&, LCID, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                                 void*, unsigned*) {
  const Member* member = nullptr;
  for (const Member& m : Members())
    if (m.id == id) member = &m;
  if (!member) return DISP_E_MEMBERNOTFOUND;
  const std::uint16_t allowed = member->isMethod ? DISPATCH_METHOD : DISPATCH_PROPERTYGET;
  if ((flags & allowed) == 0) return DISP_E_MEMBERNOTFOUND;
  const unsigned argCount = params ? params->cArgs : 0;
  if (params && params->cNamedArgs != 0) return static_cast<HRESULT>(0x80020007u);  // DISP_E_NONAMEDARGS
  if (argCount != member->argCount) return DISP_E_BADPARAMCOUNT;
  if (argCount > 0 && !params->rgvarg) return E_POINTER;
  std::vector<VARIANT> args;
  // COM stores arguments last first, so the loop copies them from the end of rgvarg to restore
  // their natural order.
  for (unsigned i = argCount; i > 0; --i) args.push_back(params->rgvarg[i - 1]);  // COM passes them last first
  VARIANT value;
  HRESULT hr = Call(id, args, value);
  if (SUCCEEDED(hr) && result) *result = std::move(value);
  return hr;
}

}  // namespace rudoz::standins
