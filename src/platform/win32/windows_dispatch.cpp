// Automation across the boundary between the platform's COM types and Windows' own: values are
// converted, and a dispatch object of one side is seen by the other through an adapter.
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/win32/windows_impl.h"

namespace rudoz::platform::win32 {

::GUID ToWindows(const GUID& g) {
  ::GUID w{};
  // Copies field by field, then copies the eight Data4 bytes in one block.
  w.Data1 = g.Data1;
  w.Data2 = g.Data2;
  w.Data3 = g.Data3;
  std::memcpy(w.Data4, g.Data4.data(), sizeof w.Data4);
  return w;
}

GUID FromWindows(const ::GUID& w) {
  GUID g;
  g.Data1 = w.Data1;
  g.Data2 = w.Data2;
  g.Data3 = w.Data3;
  std::memcpy(g.Data4.data(), w.Data4, sizeof w.Data4);
  return g;
}

namespace {

// Windows' interfaces are released through Release, never deleted through a base pointer: they
// have no virtual destructor, by design.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A Windows dispatch object seen through the platform's IDispatch.
class PlatformFacade final : public IDispatch {
 public:
  // Takes its own reference on the Windows object and drops it when its own count reaches zero.
  // The count starts at 1, so whoever creates the facade owns that first reference.
  explicit PlatformFacade(::IDispatch* inner) : inner_(inner) { inner_->AddRef(); }

  // Only IUnknown and IDispatch resolve to the facade. Any other interface is the Windows object's
  // own pointer, so it is not a platform type.
  HRESULT QueryInterface(const GUID& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    // Other interfaces are handed out as the object has them.
    const ::GUID w = ToWindows(iid);
    return inner_->QueryInterface(w, out);
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }

  // The count is written even when the inner call fails, and is then 0.
  HRESULT GetTypeInfoCount(unsigned* count) override {
    UINT n = 0;
    const HRESULT hr = inner_->GetTypeInfoCount(&n);
    if (count) *count = n;
    return hr;
  }
  HRESULT GetTypeInfo(unsigned index, LCID lcid, void** info) override {
    return inner_->GetTypeInfo(index, lcid, reinterpret_cast<ITypeInfo**>(info));
  }
  // The names are reinterpreted as OLECHAR, since both are 16-bit units, without copying. The IDs
  // are copied back whatever the call returned.
  HRESULT GetIDsOfNames(const GUID& riid, const char16_t** names, unsigned count, LCID lcid, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    std::vector<LPOLESTR> wnames(count);
    for (unsigned i = 0; i < count; ++i) wnames[i] = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(names[i]));
    std::vector<::DISPID> wids(count);
    const HRESULT hr = inner_->GetIDsOfNames(ToWindows(riid), wnames.data(), count, lcid, wids.data());
    for (unsigned i = 0; i < count; ++i) ids[i] = wids[i];
    return hr;
  }
  // Arguments are converted in the order given. At the first conversion error the inner Invoke is
  // skipped and that error is returned.
  HRESULT Invoke(DISPID id, const GUID& riid, LCID lcid, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 void* excepInfo, unsigned* argErr) override {
    const unsigned count = params ? params->cArgs : 0;
    std::vector<::VARIANT> args(count);
    // Each slot is initialised first, because VariantToWindows clears its target before writing to
    // it.
    for (::VARIANT& a : args) ::VariantInit(&a);
    HRESULT hr = S_OK;
    for (unsigned i = 0; i < count && SUCCEEDED(hr); ++i) hr = VariantToWindows(params->rgvarg[i], args[i]);
    std::vector<::DISPID> named;
    if (params)
      for (unsigned i = 0; i < params->cNamedArgs; ++i) named.push_back(params->rgdispidNamedArgs[i]);
    if (SUCCEEDED(hr)) {
      ::DISPPARAMS wparams{};
      wparams.rgvarg = args.empty() ? nullptr : args.data();
      wparams.cArgs = count;
      wparams.rgdispidNamedArgs = named.empty() ? nullptr : named.data();
      wparams.cNamedArgs = static_cast<UINT>(named.size());
      ::VARIANT wresult;
      ::VariantInit(&wresult);
      UINT wargErr = 0;
      // A result is requested only when the caller gave one. Exception information is passed
      // through as a Windows EXCEPINFO.
      hr = inner_->Invoke(id, ToWindows(riid), lcid, flags, &wparams, result ? &wresult : nullptr,
                          static_cast<EXCEPINFO*>(excepInfo), &wargErr);
      if (argErr) *argErr = wargErr;
      // The result is converted even when Invoke failed, and the Windows value is then cleared.
      if (result) *result = VariantFromWindows(wresult);
      ::VariantClear(&wresult);
    }
    // Clearing frees the BSTR copies and releases the adapters that VariantToWindows made for
    // dispatch arguments.
    for (::VARIANT& a : args) ::VariantClear(&a);
    return hr;
  }

 private:
  ~PlatformFacade() = default;
  ::IDispatch* inner_;
  std::atomic<std::uint32_t> refs_{1};
};

// A platform dispatch object seen through Windows' IDispatch.
class WindowsFacade final : public ::IDispatch {
 public:
  // Holds a reference on the platform object; as with PlatformFacade, the creator owns the first
  // count.
  explicit WindowsFacade(platform::IDispatch* inner) : inner_(inner) { inner_->AddRef(); }

  ::HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    const GUID g = FromWindows(iid);
    if (g == platform::IID_IUnknown || g == platform::IID_IDispatch) {
      *out = static_cast<::IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    // Other interfaces come straight from the platform object, keyed by the converted GUID.
    return inner_->QueryInterface(g, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }

  ::HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    unsigned n = 0;
    const HRESULT hr = inner_->GetTypeInfoCount(&n);
    if (count) *count = n;
    return hr;
  }
  ::HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ::LCID lcid, ITypeInfo** info) override {
    return inner_->GetTypeInfo(index, lcid, reinterpret_cast<void**>(info));
  }
  ::HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, ::LCID lcid,
                                            ::DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    std::vector<const char16_t*> pnames(count);
    for (UINT i = 0; i < count; ++i) pnames[i] = reinterpret_cast<const char16_t*>(names[i]);
    std::vector<DISPID> pids(count);
    const HRESULT hr = inner_->GetIDsOfNames(FromWindows(riid), pnames.data(), count, lcid, pids.data());
    for (UINT i = 0; i < count; ++i) ids[i] = pids[i];
    return hr;
  }
  ::HRESULT STDMETHODCALLTYPE Invoke(::DISPID id, REFIID riid, ::LCID lcid, WORD flags, ::DISPPARAMS* params,
                                     ::VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override {
    // Arguments become platform values that are freed with the vector. The named-argument IDs are
    // copied as they are.
    const UINT count = params ? params->cArgs : 0;
    std::vector<VARIANT> args;
    args.reserve(count);
    for (UINT i = 0; i < count; ++i) args.push_back(VariantFromWindows(params->rgvarg[i]));
    std::vector<DISPID> named;
    if (params)
      for (UINT i = 0; i < params->cNamedArgs; ++i) named.push_back(params->rgdispidNamedArgs[i]);
    DISPPARAMS pparams;
    pparams.rgvarg = args.empty() ? nullptr : args.data();
    pparams.cArgs = count;
    pparams.rgdispidNamedArgs = named.empty() ? nullptr : named.data();
    pparams.cNamedArgs = static_cast<unsigned>(named.size());
    VARIANT presult;
    unsigned pargErr = 0;
    HRESULT hr =
        inner_->Invoke(id, FromWindows(riid), lcid, flags, &pparams, result ? &presult : nullptr, excepInfo, &pargErr);
    if (argErr) *argErr = pargErr;
    // The result is initialised even on failure. It is converted only after a successful call, and
    // a conversion error such as DISP_E_TYPEMISMATCH becomes the return value.
    if (result) {
      ::VariantInit(result);
      if (SUCCEEDED(hr)) hr = VariantToWindows(presult, *result);
    }
    return hr;
  }

 private:
  ~WindowsFacade() = default;
  platform::IDispatch* inner_;
  std::atomic<std::uint32_t> refs_{1};
};

}  // namespace

// Null gives null. Each call makes a new adapter, so wrapping one object twice yields two distinct
// pointers.
IDispatch* WrapWindowsDispatch(::IDispatch* object) { return object ? new PlatformFacade(object) : nullptr; }
::IDispatch* WrapPlatformDispatch(IDispatch* object) { return object ? new WindowsFacade(object) : nullptr; }

// Clears the target first, so it must already be initialised. Any type not listed leaves it empty
// and returns DISP_E_TYPEMISMATCH.
HRESULT VariantToWindows(const VARIANT& from, ::VARIANT& to) {
  ::VariantClear(&to);
  switch (from.vt()) {
    case VT_EMPTY:
      return S_OK;
    case VT_I4:
      to.vt = VT_I4;
      to.lVal = from.intVal();
      return S_OK;
    case VT_BOOL:
      to.vt = VT_BOOL;
      to.boolVal = from.boolVal();
      return S_OK;
    case VT_BSTR: {
      const std::u16string& s = from.bstrVal();
      // The length is passed explicitly, so embedded NULs survive the copy.
      BSTR b = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
      if (!b) return E_OUTOFMEMORY;
      to.vt = VT_BSTR;
      to.bstrVal = b;
      return S_OK;
    }
    case VT_DISPATCH:
      to.vt = VT_DISPATCH;
      // A null platform pointer becomes VT_DISPATCH holding null.
      to.pdispVal = WrapPlatformDispatch(from.dispVal());
      return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

VARIANT VariantFromWindows(const ::VARIANT& from) {
  switch (from.vt) {
    case VT_EMPTY:
      return {};
    case VT_I4:
      return VARIANT::FromInt(from.lVal);
    case VT_BOOL:
      // Any nonzero VARIANT_BOOL reads as true.
      return VARIANT::FromBool(from.boolVal != 0);
    case VT_BSTR:
      return VARIANT::FromString(
          from.bstrVal ? std::u16string(reinterpret_cast<const char16_t*>(from.bstrVal), ::SysStringLen(from.bstrVal))
                       : std::u16string());
    case VT_DISPATCH: {
      IDispatch* facade = WrapWindowsDispatch(from.pdispVal);
      VARIANT v = VARIANT::FromDispatch(facade);
      // The wrapper's creation reference is dropped once FromDispatch has it, so it lives only as
      // long as whatever reference the VARIANT keeps.
      if (facade) facade->Release();
      return v;
    }
    default: {
      // Other numbers (an enumeration comes as any integer type) are read as a 32-bit integer.
      ::VARIANT number;
      ::VariantInit(&number);
      // For example, a VT_UI2 holding 7 becomes the integer 7. A value that cannot be changed to
      // VT_I4 becomes empty, and a VT_I4 result needs no clearing.
      if (SUCCEEDED(::VariantChangeType(&number, const_cast<::VARIANT*>(&from), 0, VT_I4)))
        return VARIANT::FromInt(number.lVal);
      return {};
    }
  }
}

}  // namespace rudoz::platform::win32
