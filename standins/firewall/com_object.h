#pragma once
// Reference counting and interface look-up shared by the stand-in COM objects.
#include <cstdint>

#include "platform/com.h"

namespace rudoz::standins {

inline constexpr platform::HRESULT E_NOTIMPL = static_cast<platform::HRESULT>(0x80004001u);

// An object that implements one interface derived from IDispatch (or IDispatch itself). It
// starts with one reference, owned by whoever created it.
template <class Interface>
class ComObject : public Interface {
 public:
  platform::HRESULT QueryInterface(const platform::GUID& iid, void** out) override {
    if (!out) return platform::E_POINTER;
    if (iid == platform::IID_IUnknown || iid == platform::IID_IDispatch || iid == iid_) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return platform::S_OK;
    }
    *out = nullptr;
    return platform::E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  platform::HRESULT GetTypeInfoCount(unsigned* count) override {
    if (!count) return platform::E_POINTER;
    *count = 0;
    return platform::S_OK;
  }
  platform::HRESULT GetTypeInfo(unsigned, platform::LCID, void** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  platform::HRESULT GetIDsOfNames(const platform::GUID&, const char16_t**, unsigned, platform::LCID,
                                  platform::DISPID*) override {
    return E_NOTIMPL;
  }
  platform::HRESULT Invoke(platform::DISPID, const platform::GUID&, platform::LCID, std::uint16_t,
                           platform::DISPPARAMS*, platform::VARIANT*, void*, unsigned*) override {
    return E_NOTIMPL;
  }

 protected:
  explicit ComObject(const platform::GUID& iid) : iid_(iid) {}
  virtual ~ComObject() = default;

  // Hands out the creator's reference through the interface asked for.
  platform::HRESULT Hand(const platform::GUID& iid, void** out) {
    platform::HRESULT hr = QueryInterface(iid, out);
    Release();
    return hr;
  }

 private:
  platform::GUID iid_;
  std::uint32_t refs_ = 1;
};

}  // namespace rudoz::standins
