/*
 * Parses and prints class identifiers, manages the dispatch reference an automation value holds,
 * and keeps the process-wide table of built-in class factories. A VARIANT adds one reference when
 * it takes or copies a dispatch pointer and releases it in Clear, so every copy and move keeps
 * pointer and reference paired. RegisterComClass fills the table that FindComClass reads.
 */
#include "platform/com.h"

#include <cstdio>
#include <map>
#include <stdexcept>

namespace rudoz::platform {

const GUID IID_IUnknown = MakeGuid("{00000000-0000-0000-C000-000000000046}");
const GUID IID_IDispatch = MakeGuid("{00020400-0000-0000-C000-000000000046}");

std::string GuidToString(const GUID& g) {
  char buf[40];
  // Full-width upper-case fields always make the 38-character text that GuidFromString accepts
  // back.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::optional<GUID> GuidFromString(std::string_view t) {
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return std::nullopt;
  auto hex = [&](std::size_t pos, std::size_t len, std::uint64_t& out) {
    out = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
      char c = t[i];
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return false;
      out = out * 16 + static_cast<std::uint64_t>(d);
    }
    return true;
  };
  // In a 38-character text the dashes of the 8-4-4-4-12 layout sit at 9, 14, 19 and 24.
  if (t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-') return std::nullopt;
  GUID g;
  std::uint64_t v;
  if (!hex(1, 8, v)) return std::nullopt;
  g.Data1 = static_cast<std::uint32_t>(v);
  if (!hex(10, 4, v)) return std::nullopt;
  g.Data2 = static_cast<std::uint16_t>(v);
  if (!hex(15, 4, v)) return std::nullopt;
  g.Data3 = static_cast<std::uint16_t>(v);
  // The last group spans the fourth dash: in "{00020400-0000-0000-C000-000000000046}" Data4[0] is
  // 0xC0 and Data4[7] is 0x46.
  const std::size_t pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hex(pos[i], 2, v)) return std::nullopt;
    g.Data4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  }
  return g;
}

GUID MakeGuid(std::string_view text) {
  auto g = GuidFromString(text);
  if (!g) throw std::invalid_argument("bad GUID constant " + std::string(text));
  return *g;
}

VARIANT VARIANT::FromInt(std::int32_t v) {
  VARIANT r;
  r.vt_ = VT_I4;
  r.int_ = v;
  return r;
}
VARIANT VARIANT::FromBool(bool v) {
  VARIANT r;
  r.vt_ = VT_BOOL;
  r.bool_ = v ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}
VARIANT VARIANT::FromString(std::u16string v) {
  VARIANT r;
  r.vt_ = VT_BSTR;
  r.str_ = std::move(v);
  return r;
}
VARIANT VARIANT::FromDispatch(IDispatch* d) {
  VARIANT r;
  r.vt_ = VT_DISPATCH;
  r.disp_ = d;
  if (d) d->AddRef();
  return r;
}
VARIANT::VARIANT(const VARIANT& o) : vt_(o.vt_), int_(o.int_), bool_(o.bool_), str_(o.str_), disp_(o.disp_) {
  if (disp_) disp_->AddRef();
}
VARIANT& VARIANT::operator=(const VARIANT& o) {
  if (this != &o) {
    // Copying first means the copy holds its reference before Clear in the move assignment
    // releases the old one, so a pointer shared by both sides never drops to zero.
    VARIANT copy(o);
    *this = std::move(copy);
  }
  return *this;
}
VARIANT::VARIANT(VARIANT&& o) noexcept
    : vt_(o.vt_), int_(o.int_), bool_(o.bool_), str_(std::move(o.str_)), disp_(std::exchange(o.disp_, nullptr)) {
  o.vt_ = VT_EMPTY;
}
VARIANT& VARIANT::operator=(VARIANT&& o) noexcept {
  if (this != &o) {
    Clear();
    vt_ = std::exchange(o.vt_, VT_EMPTY);
    int_ = o.int_;
    bool_ = o.bool_;
    str_ = std::move(o.str_);
    disp_ = std::exchange(o.disp_, nullptr);
  }
  return *this;
}
VARIANT::~VARIANT() { Clear(); }
void VARIANT::Clear() {
  if (disp_) std::exchange(disp_, nullptr)->Release();
  vt_ = VT_EMPTY;
}

namespace {
struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return GuidToString(a) < GuidToString(b); }
};
std::map<GUID, ComFactory, GuidLess>& Classes() {
  // Created on first call, so a registration made during static initialisation finds the map
  // already constructed.
  static std::map<GUID, ComFactory, GuidLess> classes;
  return classes;
}
}  // namespace

// Registering an identifier again replaces its earlier factory.
void RegisterComClass(const GUID& clsid, ComFactory factory) { Classes()[clsid] = std::move(factory); }

const ComFactory* FindComClass(const GUID& clsid) {
  auto it = Classes().find(clsid);
  return it == Classes().end() ? nullptr : &it->second;
}

}  // namespace rudoz::platform
