#pragma once
// The platform of the running Windows: every platform service answered by the real Windows API
// (registry, service control manager, window list, Windows Sockets, COM, shell, version and
// security, files, modules and version resources). The programs built for Windows install it at
// start-up, as the Linux programs install a workstation folder. This header needs no Windows
// header; only the files of this folder include them.
#include <memory>
#include <string>

#include "platform/com.h"
#include "platform/platform.h"

namespace rudoz::platform::win32 {

// The platform of this machine. factsFile: a host INI file whose sections are the facts the
// machine states for the stand-ins of outside programs (workstation.ini's layout); empty: the
// machine states none, as a customer's machine does.
std::unique_ptr<Platform> OpenWindowsPlatform(const std::string& factsFile = {});

// The directory (no trailing delimiter) of the program or library that holds the address.
std::string ModuleDirectory(const void* address);

// Serves the classes registered with RegisterComClass to Windows' COM, as an in-process server's
// DllGetClassObject does: a class factory for a registered class, CLASS_E_CLASSNOTAVAILABLE
// otherwise. An object asked for as IDispatch is handed out behind an adapter that speaks
// Windows' automation values; any other interface is handed out as the object has it.
HRESULT GetClassObject(const GUID& clsid, const GUID& iid, void** out);
// DllCanUnloadNow: S_OK when no object or factory of this server is alive.
HRESULT CanUnloadNow();

}  // namespace rudoz::platform::win32
