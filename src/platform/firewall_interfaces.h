#pragma once
// The COM interfaces of the Windows Firewall probes, shared by the tool and by the objects that
// implement them. Each interface is an abstract class whose virtual functions sit in COM's slot
// order: IUnknown (0-2), IDispatch (3-6), then the interface's own methods from slot 7.
// Strings are wide (BSTR-like, NUL-terminated); booleans are 16-bit COM booleans.
#include <cstdint>

#include "platform/com.h"

namespace rudoz {

// The product's firewall administration object, a COM server outside the tool.
inline const platform::GUID CLSID_FirewallAdministrator = platform::MakeGuid("{0A9A2713-AD44-4FEF-9247-02ACF9D0C95F}");
inline const platform::GUID IID_IFirewallAdministrator = platform::MakeGuid("{2974BB6A-0432-4B85-BEDF-12E67C09DD48}");

// Windows' own firewall manager, reached late-bound by its ProgID.
inline constexpr const char16_t* ProgID_FwMgr = u"HNetCfg.FwMgr";
inline const platform::GUID CLSID_FwMgr = platform::MakeGuid("{304CE942-6E39-40D8-943A-B913C40C9CD4}");

// The connection-sharing manager.
inline const platform::GUID CLSID_NetSharingManager = platform::MakeGuid("{5C63C1AD-3956-4FF8-8486-40034758315B}");
inline const platform::GUID IID_INetSharingManager = platform::MakeGuid("{C08956B7-1CD3-11D1-B1C5-00805FC1270E}");

// Firewall administration modes, as the administration object reports them.
inline constexpr std::int32_t kFirewallModePorts = 1;     // port exceptions
inline constexpr std::int32_t kFirewallModePrograms = 2;  // program exceptions
inline constexpr std::int32_t kFirewallModePortsEx = 3;   // port exceptions through the Ex methods

// In the port methods the protocol is a COM boolean: true for TCP, false for UDP.
class IFirewallAdministrator : public platform::IDispatch {
 public:
  virtual platform::HRESULT GetFirewallMode(std::int32_t* mode) = 0;  // slot 7
  virtual platform::HRESULT AddApplication(const char16_t* path, const char16_t* name,
                                           platform::VARIANT_BOOL* succeeded) = 0;  // slot 8
  virtual platform::HRESULT RemoveApplication(const char16_t* path,
                                              platform::VARIANT_BOOL* succeeded) = 0;  // slot 9
  virtual platform::HRESULT IsApplicationAllowed(const char16_t* path,
                                                 platform::VARIANT_BOOL* present) = 0;  // slot 10
  virtual platform::HRESULT AddPort(const char16_t* name, std::int32_t port, platform::VARIANT_BOOL tcp,
                                    platform::VARIANT_BOOL* succeeded) = 0;  // slot 11
  virtual platform::HRESULT RemovePort(std::int32_t port, platform::VARIANT_BOOL tcp,
                                       platform::VARIANT_BOOL* succeeded) = 0;  // slot 12
  virtual platform::HRESULT IsPortOpen(std::int32_t port, platform::VARIANT_BOOL tcp,
                                       platform::VARIANT_BOOL* present) = 0;  // slot 13
  virtual platform::HRESULT AddPortEx(const char16_t* name, std::int32_t port, platform::VARIANT_BOOL tcp,
                                      platform::VARIANT_BOOL* succeeded) = 0;  // slot 14
  virtual platform::HRESULT RemovePortEx(std::int32_t port, platform::VARIANT_BOOL tcp,
                                         platform::VARIANT_BOOL* succeeded) = 0;  // slot 15
  virtual platform::HRESULT IsPortOpenEx(std::int32_t port, platform::VARIANT_BOOL tcp,
                                         platform::VARIANT_BOOL* present) = 0;  // slot 16

 protected:
  ~IFirewallAdministrator() = default;
};

// The connection-sharing manager; only its first own method is used.
class INetSharingManager : public platform::IDispatch {
 public:
  virtual platform::HRESULT get_SharingInstalled(platform::VARIANT_BOOL* installed) = 0;  // slot 7

 protected:
  ~INetSharingManager() = default;
};

}  // namespace rudoz
