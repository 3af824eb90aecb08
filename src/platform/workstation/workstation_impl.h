#pragma once
// The workstation's answers to each platform service (internal to the platform layer).
#include <memory>

#include "platform/workstation/workstation.h"

namespace rudoz::platform::detail {

std::unique_ptr<IRegistry> MakeRegistry(Workstation& ws);
std::unique_ptr<IServices> MakeServices(Workstation& ws);
std::unique_ptr<IWindowList> MakeWindowList(Workstation& ws);
std::unique_ptr<ISockets> MakeSockets(Workstation& ws);
std::unique_ptr<ICom> MakeCom(Workstation& ws);
std::unique_ptr<IShell> MakeShell(Workstation& ws);
std::unique_ptr<ISystemInfo> MakeSystemInfo(Workstation& ws);
std::unique_ptr<IFileSystem> MakeFileSystem(Workstation& ws);
std::unique_ptr<IModules> MakeModules(Workstation& ws);

// Windows-style mask match ('*', '?'), letter case ignored.
bool MatchMask(std::string_view name, std::string_view mask);

}  // namespace rudoz::platform::detail
