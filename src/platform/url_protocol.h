#pragma once
// The product's URL protocol handler for "rudoz:" addresses, a COM server outside the program:
// its class, its own interface and the IInternetProtocolRoot interface it is asked for.
#include <cstdint>

#include "platform/com.h"

namespace rudoz::platform {

extern const GUID CLSID_RudozProtocolHandler;  // {662E7FAE-5C17-491C-AD9D-98C1F66CC6A0}
extern const GUID IID_RudozProtocolHandler;    // {B2A4079F-B94B-4C14-A10E-77FE29C1ECD2}
extern const GUID IID_IInternetProtocolRoot;   // {79EAC9E3-BAF9-11CE-8C82-00AA004BA90B}

// IInternetProtocolRoot in COM's slot order (after IUnknown). The sink and bind information
// are opaque here: the program passes none.
class IInternetProtocolRoot : public IUnknown {
 public:
  virtual HRESULT Start(const char16_t* url, void* sink, void* bindInfo, DWORD flags,
                        std::uintptr_t reserved) = 0;        // slot 3
  virtual HRESULT Continue(void* protocolData) = 0;          // slot 4
  virtual HRESULT Abort(HRESULT reason, DWORD options) = 0;  // slot 5
  virtual HRESULT Terminate(DWORD options) = 0;              // slot 6
  virtual HRESULT Suspend() = 0;                             // slot 7
  virtual HRESULT Resume() = 0;                              // slot 8

 protected:
  ~IInternetProtocolRoot() = default;
};

}  // namespace rudoz::platform
