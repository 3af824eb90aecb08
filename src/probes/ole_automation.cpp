/*
 * Drives COM objects by member name: CreateOleObject makes an IDispatch object from a ProgID,
 * DispatchGet and DispatchCall resolve a name to a DISPID and invoke it, and the VariantTo
 * functions check a result's type before converting it. Failures become EOleSysError carrying the
 * HRESULT.
 */
#include "probes/ole_automation.h"

#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "probes/ole_error.h"

namespace rudoz {

using namespace platform;

namespace {

constexpr LCID kLocaleUserDefault = 0x0400;
const GUID kIidNull{};

// Resolves one name with the null interface ID and the user default locale, then invokes with
// positional arguments only; an unknown name gets a message naming the member, other lookup
// failures the system text.
VARIANT Invoke(IDispatch& object, std::u16string_view name, std::uint16_t flags, std::vector<VARIANT> args) {
  const std::u16string member(name);
  const char16_t* names[] = {member.c_str()};
  DISPID id = 0;
  HRESULT hr = object.GetIDsOfNames(kIidNull, names, 1, kLocaleUserDefault, &id);
  if (hr == DISP_E_UNKNOWNNAME)
    throw EOleSysError("Method '" + cp1252::FromUtf16(name) + "' not supported by automation object", hr);
  OleCheck(hr);
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());  // COM passes arguments last first
  DISPPARAMS params;
  // An empty argument list passes a null array with a count of zero.
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<unsigned>(reversed.size());
  VARIANT result;
  OleCheck(object.Invoke(id, kIidNull, kLocaleUserDefault, flags, &params, &result, nullptr, nullptr));
  return result;
}

[[noreturn]] void TypeMismatch() { throw EOleSysError(SystemErrorText(DISP_E_TYPEMISMATCH), DISP_E_TYPEMISMATCH); }

}  // namespace

ComPtr<IDispatch> CreateOleObject(std::u16string_view progId) {
  auto fail = [&](HRESULT hr) {
    return EOleSysError(SystemErrorText(hr) + ", ProgID: \"" + cp1252::FromUtf16(progId) + "\"", hr);
  };
  GUID clsid;
  HRESULT hr = Com().CLSIDFromProgID(progId, clsid);
  if (FAILED(hr)) throw fail(hr);
  ComPtr<IDispatch> object;
  hr = Com().CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch, object.out());
  if (FAILED(hr)) throw fail(hr);
  // A success code that yields no object is still a failure, reported as E_POINTER.
  if (!object) throw fail(E_POINTER);
  return object;
}

VARIANT DispatchGet(IDispatch& object, std::u16string_view name) {
  return Invoke(object, name, DISPATCH_PROPERTYGET, {});
}

VARIANT DispatchCall(IDispatch& object, std::u16string_view name, std::initializer_list<VARIANT> args) {
  // Both flags are set so a name that is a property rather than a method can be read through the
  // same call.
  return Invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::vector<VARIANT>(args));
}

bool VariantToBool(const VARIANT& v) {
  if (v.vt() == VT_BOOL) return v.boolVal() != VARIANT_FALSE;
  if (v.vt() == VT_I4) return v.intVal() != 0;
  TypeMismatch();
}

std::int32_t VariantToInt(const VARIANT& v) {
  if (v.vt() == VT_I4) return v.intVal();
  // A boolean converts to its stored value, so VARIANT_TRUE gives -1, not 1.
  if (v.vt() == VT_BOOL) return v.boolVal();
  TypeMismatch();
}

ComPtr<IDispatch> VariantToDispatch(const VARIANT& v) {
  if (v.vt() != VT_DISPATCH || !v.dispVal()) TypeMismatch();
  // AddRef before wrapping gives the returned pointer its own reference, separate from the one the
  // VARIANT holds.
  v.dispVal()->AddRef();
  return ComPtr<IDispatch>(v.dispVal());
}

}  // namespace rudoz
