/*
 * Passes the platform's COM calls on to Windows' own, converting GUIDs and UTF-16 strings on the
 * way. Any IDispatch that Windows returns is wrapped in the platform adapter, so callers only ever
 * see platform automation types.
 */
#include "platform/win32/windows_impl.h"

namespace rudoz::platform::win32 {
namespace {

// What Windows' COM hands out as IDispatch is seen through the platform's automation types.
HRESULT Hand(HRESULT hr, const GUID& iid, void** out) {
  // Failures, null results and other interfaces are passed through unchanged. For IDispatch, the
  // adapter holds its own reference to Windows' object, so Windows' reference is released and the
  // caller owns only the adapter.
  if (FAILED(hr) || !*out || iid != IID_IDispatch) return hr;
  auto* raw = static_cast<::IDispatch*>(*out);
  *out = static_cast<IDispatch*>(WrapWindowsDispatch(raw));
  raw->Release();
  return hr;
}

class WinCom final : public ICom {
 public:
  HRESULT CoInitialize() override { return ::CoInitialize(nullptr); }
  void CoUninitialize() override { ::CoUninitialize(); }

  HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, DWORD context, const GUID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr =
        ::CoCreateInstance(ToWindows(clsid), reinterpret_cast<::IUnknown*>(outer), context, ToWindows(iid), out);
    return Hand(hr, iid, out);
  }

  HRESULT CLSIDFromProgID(std::u16string_view progId, GUID& clsid) override {
    // The name is copied into a u16string, because a string_view need not be NUL-terminated.
    const std::u16string name(progId);
    ::GUID w{};
    const HRESULT hr = ::CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(name.c_str()), &w);
    if (SUCCEEDED(hr)) clsid = FromWindows(w);
    return hr;
  }

  HRESULT CoGetObject(std::u16string_view name, BIND_OPTS3* options, const GUID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ::BIND_OPTS3 w{};
    // Without options, Windows gets a zeroed BIND_OPTS3 that carries only its size. Otherwise each
    // field is copied, and the platform's hwnd value is cast to a window handle.
    w.cbStruct = sizeof w;
    if (options) {
      w.grfFlags = options->grfFlags;
      w.grfMode = options->grfMode;
      w.dwTickCountDeadline = options->dwTickCountDeadline;
      w.dwTrackFlags = options->dwTrackFlags;
      w.dwClassContext = options->dwClassContext;
      w.locale = options->locale;
      w.hwnd = reinterpret_cast<HWND>(options->hwnd);
    }
    const std::u16string text(name);
    const HRESULT hr =
        ::CoGetObject(reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<BIND_OPTS*>(&w), ToWindows(iid), out);
    return Hand(hr, iid, out);
  }
};

}  // namespace

std::unique_ptr<ICom> MakeCom() { return std::make_unique<WinCom>(); }

}  // namespace rudoz::platform::win32
