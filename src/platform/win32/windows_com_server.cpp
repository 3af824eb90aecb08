// An in-process COM server over the platform's class table: Windows' COM asks for a class
// factory, which creates the platform's objects and hands them out.
#include <atomic>

#include "platform/win32/windows_impl.h"
#include "platform/win32/windows_platform.h"

namespace rudoz::platform::win32 {
namespace {

inline constexpr HRESULT kNoAggregation = static_cast<HRESULT>(0x80040110u);      // CLASS_E_NOAGGREGATION
inline constexpr HRESULT kClassNotAvailable = static_cast<HRESULT>(0x80040111u);  // CLASS_E_CLASSNOTAVAILABLE

std::atomic<long> g_alive{0};

// Windows' interfaces are released through Release, never deleted through a base pointer: they
// have no virtual destructor, by design.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class Factory final : public ::IClassFactory {
 public:
  explicit Factory(const GUID& clsid) : clsid_(clsid) { ++g_alive; }

  ::HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, ::IID_IUnknown) || IsEqualIID(iid, ::IID_IClassFactory)) {
      *out = static_cast<::IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  ::HRESULT STDMETHODCALLTYPE CreateInstance(::IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return kNoAggregation;
    const ComFactory* make = FindComClass(clsid_);
    if (!make) return kClassNotAvailable;
    const GUID iid = FromWindows(riid);
    if (iid != platform::IID_IDispatch) return (*make)(iid, out);
    // Late-bound callers speak Windows' automation values: the object is seen through an adapter.
    void* object = nullptr;
    const HRESULT hr = (*make)(iid, &object);
    if (FAILED(hr) || !object) return FAILED(hr) ? hr : E_POINTER;
    auto* dispatch = static_cast<IDispatch*>(object);
    *out = WrapPlatformDispatch(dispatch);
    dispatch->Release();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      ++g_alive;
    else
      --g_alive;
    return S_OK;
  }

 private:
  ~Factory() { --g_alive; }
  GUID clsid_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT GetClassObject(const GUID& clsid, const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!FindComClass(clsid)) return kClassNotAvailable;
  auto* factory = new Factory(clsid);
  const HRESULT hr = factory->QueryInterface(ToWindows(iid), out);
  factory->Release();
  return hr;
}

// The objects handed out are not counted: the server stays loaded while a factory or a lock is
// alive, and otherwise only until COM asks, which is how long the objects of one call live.
HRESULT CanUnloadNow() { return g_alive == 0 ? S_OK : S_FALSE; }

}  // namespace rudoz::platform::win32
