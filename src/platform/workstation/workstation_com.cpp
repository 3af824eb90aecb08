/*
 * Emulates COM activation on top of the workstation's registry file. CoCreateInstance needs two
 * things for a class: a key under HKEY_CLASSES_ROOT\CLSID, and a factory from FindComClass, which
 * then fills the requested interface. CLSIDFromProgID reads the default value of a ProgID's CLSID
 * subkey. CoGetObject accepts only the elevation moniker, asks the system for elevation consent
 * and then goes through CoCreateInstance.
 */
#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/workstation/workstation_impl.h"

namespace rudoz::platform {
namespace {

inline constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4u);

class WsCom final : public ICom {
 public:
  explicit WsCom(Workstation& ws) : ws_(ws) {}

  // The first call answers S_OK and later calls answer S_FALSE; none of the other methods read the
  // counter.
  HRESULT CoInitialize() override { return initialized_++ == 0 ? S_OK : S_FALSE; }
  void CoUninitialize() override {
    if (initialized_ > 0) --initialized_;
  }

  HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, DWORD context, const GUID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused whatever the class.
    if (outer) return static_cast<HRESULT>(0x80040110u);  // CLASS_E_NOAGGREGATION
    if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)) == 0) return E_INVALIDARG;
    // The registry key and the factory are both required, so a class known to only one of them
    // still fails with REGDB_E_CLASSNOTREG.
    if (!ws_.registryFile().KeyExists("HKEY_CLASSES_ROOT\\CLSID\\" + GuidToString(clsid))) return REGDB_E_CLASSNOTREG;
    const ComFactory* factory = FindComClass(clsid);
    if (!factory) return REGDB_E_CLASSNOTREG;
    return (*factory)(iid, out);
  }

  HRESULT CLSIDFromProgID(std::u16string_view progId, GUID& clsid) override {
    std::string name = cp1252::FromUtf16(progId);
    // A backslash would let the name reach a different key path than
    // HKEY_CLASSES_ROOT\<name>\CLSID.
    if (name.empty() || name.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
    const std::optional<RegistryValue> v = ws_.registryFile().FindValue("HKEY_CLASSES_ROOT\\" + name + "\\CLSID", "");
    if (!v || v->type != REG_SZ) return CO_E_CLASSSTRING;
    auto g = GuidFromString(StoredText(*v));
    if (!g) return CO_E_CLASSSTRING;
    clsid = *g;
    return S_OK;
  }

  HRESULT CoGetObject(std::u16string_view name, BIND_OPTS3* options, const GUID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    static constexpr std::string_view kPrefix = "ELEVATION:ADMINISTRATOR!NEW:";
    std::string text = FoldCase(cp1252::FromUtf16(name));
    // rfind at position 0 is a prefix test: the folded name must start with the prefix, and
    // everything after it must parse as a GUID.
    if (text.rfind(kPrefix, 0) != 0) return MK_E_SYNTAX;
    auto clsid = GuidFromString(text.substr(kPrefix.size()));
    if (!clsid) return MK_E_SYNTAX;
    if (!ws_.System().ElevationConsent()) return HRESULT_ERROR_CANCELLED;
    // With no options, or a zero dwClassContext, the object is created as a local server.
    DWORD context = options && options->dwClassContext ? options->dwClassContext : CLSCTX_LOCAL_SERVER;
    return CoCreateInstance(*clsid, nullptr, context, iid, out);
  }

 private:
  Workstation& ws_;
  int initialized_ = 0;
};

}  // namespace

namespace detail {
std::unique_ptr<ICom> MakeCom(Workstation& ws) { return std::make_unique<WsCom>(ws); }
}  // namespace detail

}  // namespace rudoz::platform
