#pragma once
// COM as the tool uses it: class identifiers, IUnknown and IDispatch with their slot order,
// automation values, class creation by class identifier and ProgID, and the elevation moniker.
// Interfaces are abstract classes whose virtual functions sit in COM's slot order.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win_types.h"

namespace rudoz::platform {

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};
  friend bool operator==(const GUID&, const GUID&) = default;
};

// "{0A9A2713-AD44-4FEF-9247-02ACF9D0C95F}": braces, upper-case hexadecimal.
std::string GuidToString(const GUID& g);
// Accepts the registry form with braces (letter case ignored); nullopt otherwise.
std::optional<GUID> GuidFromString(std::string_view text);
// For constants written in the source; the text must be valid.
GUID MakeGuid(std::string_view text);

extern const GUID IID_IUnknown;
extern const GUID IID_IDispatch;

using DISPID = std::int32_t;
using LCID = std::uint32_t;
using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;  // slot 0
  virtual std::uint32_t AddRef() = 0;                               // slot 1
  virtual std::uint32_t Release() = 0;                              // slot 2

 protected:
  ~IUnknown() = default;  // objects die through Release
};

class IDispatch;

enum VARTYPE : std::uint16_t { VT_EMPTY = 0, VT_I4 = 3, VT_BSTR = 8, VT_DISPATCH = 9, VT_BOOL = 11 };

// An automation value. Holding a dispatch pointer keeps a reference to it.
class VARIANT {
 public:
  VARIANT() = default;
  static VARIANT FromInt(std::int32_t v);
  static VARIANT FromBool(bool v);
  static VARIANT FromString(std::u16string v);
  static VARIANT FromDispatch(IDispatch* d);  // takes a new reference
  VARIANT(const VARIANT& o);
  VARIANT& operator=(const VARIANT& o);
  VARIANT(VARIANT&& o) noexcept;
  VARIANT& operator=(VARIANT&& o) noexcept;
  ~VARIANT();

  VARTYPE vt() const { return vt_; }
  std::int32_t intVal() const { return int_; }
  VARIANT_BOOL boolVal() const { return bool_; }
  const std::u16string& bstrVal() const { return str_; }
  IDispatch* dispVal() const { return disp_; }

 private:
  void Clear();
  VARTYPE vt_ = VT_EMPTY;
  std::int32_t int_ = 0;
  VARIANT_BOOL bool_ = 0;
  std::u16string str_;
  IDispatch* disp_ = nullptr;
};

struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;  // arguments in reverse order, as COM passes them
  DISPID* rgdispidNamedArgs = nullptr;
  unsigned cArgs = 0;
  unsigned cNamedArgs = 0;
};

inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(unsigned* count) = 0;                    // slot 3
  virtual HRESULT GetTypeInfo(unsigned index, LCID lcid, void** info) = 0;  // slot 4
  virtual HRESULT GetIDsOfNames(const GUID& riid, const char16_t** names, unsigned count, LCID lcid,
                                DISPID* ids) = 0;  // slot 5
  virtual HRESULT Invoke(DISPID id, const GUID& riid, LCID lcid, std::uint16_t flags, DISPPARAMS* params,
                         VARIANT* result, void* excepInfo,
                         unsigned* argErr) = 0;  // slot 6

 protected:
  ~IDispatch() = default;
};

// Owns one reference to an interface.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* p) : p_(p) {}  // adopts a reference
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out parameters: releases what is held and hands out the slot.
  void** out() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }

 private:
  T* p_ = nullptr;
};

// BIND_OPTS3 with the pointer fields at the native width.
struct BIND_OPTS3 {
  DWORD cbStruct = 0;
  DWORD grfFlags = 0;
  DWORD grfMode = 0;
  DWORD dwTickCountDeadline = 0;
  DWORD dwTrackFlags = 0;
  DWORD dwClassContext = 0;
  LCID locale = 0;
  void* pServerInfo = nullptr;
  std::uintptr_t hwnd = 0;
};

class ICom {
 public:
  virtual ~ICom() = default;
  virtual HRESULT CoInitialize() = 0;
  virtual void CoUninitialize() = 0;
  // REGDB_E_CLASSNOTREG when the class is not registered on the workstation.
  virtual HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, DWORD context, const GUID& iid, void** out) = 0;
  // CO_E_CLASSSTRING when the ProgID is not registered.
  virtual HRESULT CLSIDFromProgID(std::u16string_view progId, GUID& clsid) = 0;
  // Understands the elevation moniker "Elevation:Administrator!new:{clsid}"; the workstation's
  // consent answer decides, a declined prompt giving HRESULT_ERROR_CANCELLED.
  virtual HRESULT CoGetObject(std::u16string_view name, BIND_OPTS3* options, const GUID& iid, void** out) = 0;
};

// The built-in objects that stand in for classes outside the tool. A factory is consulted only
// when the workstation registers the class; it may still refuse with a result code.
using ComFactory = std::function<HRESULT(const GUID& iid, void** out)>;
void RegisterComClass(const GUID& clsid, ComFactory factory);
const ComFactory* FindComClass(const GUID& clsid);

}  // namespace rudoz::platform
