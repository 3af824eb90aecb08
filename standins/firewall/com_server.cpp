// The firewall stand-ins as an in-process COM server for Windows, so that a Windows machine made
// to stand for a workstation (a Wine prefix in the checks) answers the firewall probes as the
// workstation folder does. The machine's facts are read from workstation.ini beside the library;
// the firewall settings from the machine's registry.
#include <memory>
#include <mutex>

#include "firewall/firewall_standins.h"
#include "platform/win32/windows_platform.h"

namespace {

rudoz::platform::Platform* g_platform = nullptr;

// The library's own platform, installed the first time COM asks for a class.
void Start() {
  static std::once_flag once;
  std::call_once(once, [] {
    static const int anchor = 0;
    const std::string facts = rudoz::platform::win32::ModuleDirectory(&anchor) + "\\workstation.ini";
    static std::unique_ptr<rudoz::platform::Platform> platform = rudoz::platform::win32::OpenWindowsPlatform(facts);
    static rudoz::platform::ScopedPlatform scope(*platform);
    g_platform = platform.get();
    rudoz::standins::RegisterFirewallStandIns();
  });
}

}  // namespace

extern "C" __declspec(dllexport) rudoz::platform::HRESULT
    DllGetClassObject(const rudoz::platform::GUID& clsid, const rudoz::platform::GUID& iid, void** out) {
  try {
    Start();
  } catch (...) {
    return rudoz::platform::E_FAIL;
  }
  return rudoz::platform::win32::GetClassObject(clsid, iid, out);
}

extern "C" __declspec(dllexport) rudoz::platform::HRESULT DllCanUnloadNow() {
  return g_platform ? rudoz::platform::win32::CanUnloadNow() : rudoz::platform::S_OK;
}
