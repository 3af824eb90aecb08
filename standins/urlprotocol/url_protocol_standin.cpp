#include "urlprotocol/url_protocol_standin.h"

#include <string>

#include "platform/cp1252.h"
#include "platform/journal.h"
#include "platform/url_protocol.h"

namespace rudoz::standins {
namespace {

using platform::DWORD;
using platform::HRESULT;

class ProtocolHandler final : public platform::IInternetProtocolRoot {
 public:
  HRESULT QueryInterface(const platform::GUID& iid, void** out) override {
    if (!out) return platform::E_POINTER;
    // All three interface IDs get the same pointer plus one added reference. Any other ID clears
    // *out and returns E_NOINTERFACE.
    if (iid == platform::IID_IUnknown || iid == platform::IID_RudozProtocolHandler ||
        iid == platform::IID_IInternetProtocolRoot) {
      *out = static_cast<platform::IInternetProtocolRoot*>(this);
      AddRef();
      return platform::S_OK;
    }
    *out = nullptr;
    return platform::E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --refs_;
    // The handler deletes itself when the last reference goes.
    if (left == 0) delete this;
    return left;
  }
  HRESULT Start(const char16_t* url, void*, void*, DWORD, std::uintptr_t) override {
    if (!url) return platform::E_POINTER;
    // The UTF-16 address is converted to code page 1252 before it is written to the journal.
    platform::JournalRecord("UrlProtocol.Start \"" + cp1252::FromUtf16(url) + "\"");
    return platform::S_OK;
  }
  HRESULT Continue(void*) override { return platform::S_OK; }
  HRESULT Abort(HRESULT, DWORD) override { return platform::S_OK; }
  HRESULT Terminate(DWORD) override { return platform::S_OK; }
  HRESULT Suspend() override { return platform::S_OK; }
  HRESULT Resume() override { return platform::S_OK; }

 private:
  // The destructor is private, so a handler can only end through Release.
  ~ProtocolHandler() = default;
  // Starts at 1, which is the reference held by whoever called new.
  std::uint32_t refs_ = 1;
};

HRESULT CreateProtocolHandler(const platform::GUID& iid, void** out) {
  auto* handler = new ProtocolHandler();
  const HRESULT hr = handler->QueryInterface(iid, out);
  // If QueryInterface fails, the count goes from 1 to 0 here and the handler is deleted. On
  // success the caller holds the single remaining reference.
  handler->Release();
  return hr;
}

}  // namespace

void RegisterUrlProtocolStandIn() {
  platform::RegisterComClass(platform::CLSID_RudozProtocolHandler, CreateProtocolHandler);
}

}  // namespace rudoz::standins
