#pragma once
// The Windows answers to each platform service (internal to this folder), and the conversions
// they share.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "platform/platform.h"
#include "platform/win32/windows_api.h"

namespace rudoz::platform::win32 {

std::unique_ptr<IRegistry> MakeRegistry();
std::unique_ptr<IServices> MakeServices();
std::unique_ptr<IWindowList> MakeWindowList();
std::unique_ptr<ISockets> MakeSockets();
std::unique_ptr<ICom> MakeCom();
std::unique_ptr<IShell> MakeShell();
std::unique_ptr<ISystemInfo> MakeSystemInfo();
std::unique_ptr<IFileSystem> MakeFileSystem();
std::unique_ptr<IModules> MakeModules();

// A text as the ANSI calls take it: NUL-terminated.
inline std::string Z(std::string_view s) { return std::string(s); }

// Windows' GUID and the platform's have the same layout; these copy between them.
::GUID ToWindows(const GUID& g);
GUID FromWindows(const ::GUID& g);

// Automation values between the platform's form and Windows' (a dispatch pointer is wrapped in
// an adapter for the other side). VariantToWindows fills an initialised Windows value.
HRESULT VariantToWindows(const VARIANT& from, ::VARIANT& to);
VARIANT VariantFromWindows(const ::VARIANT& from);

// A Windows dispatch object behind the platform's IDispatch (takes a reference), and the other
// way round.
IDispatch* WrapWindowsDispatch(::IDispatch* object);
::IDispatch* WrapPlatformDispatch(IDispatch* object);

}  // namespace rudoz::platform::win32
