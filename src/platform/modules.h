#pragma once
// Loading libraries by Windows path, reading their resources, and reading version resources of
// executable files. A Windows library (a PE image) loads as a data-only module: resources, no
// code; a native shared object loads with its entry points.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pe_resources.h"
#include "platform/win_types.h"

namespace rudoz::platform {

class IModules {
 public:
  virtual ~IModules() = default;
  // LoadLibraryA: nullptr on failure (error set to the Win32 error). A bare name (no directory
  // part; ".dll" added when it has no extension) is looked for in Windows' order: the program
  // directory, the current directory, C:\Windows\System32, then the directories of the machine's
  // PATH. A name found nowhere fails with ERROR_MOD_NOT_FOUND.
  virtual void* LoadLibrary(std::string_view path, LONG& error) = 0;
  // SearchPathA(nullptr, file, nullptr): the full Windows path of the first file of that name in
  // the same order, or empty with ERROR_FILE_NOT_FOUND.
  virtual std::string SearchPath(std::string_view file, LONG& error) const = 0;
  // The process's current directory (no trailing delimiter except at a drive root); the program
  // directory at start.
  virtual std::string GetCurrentDirectory() const = 0;
  // SetCurrentDirectoryA: false with ERROR_FILE_NOT_FOUND when the directory does not exist.
  virtual bool SetCurrentDirectory(std::string_view path, LONG& error) = 0;
  virtual void* GetProcAddress(void* module, const char* name) const = 0;
  virtual void FreeLibrary(void* module) = 0;
  // GetModuleHandle(NULL): the running program's own module.
  virtual void* ProgramModule() = 0;
  // FindResource, LoadResource and SizeofResource in one: the data of a resource of a loaded
  // module, valid while it stays loaded; nullopt with error set (see FindPeResource).
  virtual std::optional<std::string_view> FindResource(void* module, const ResourceName& type, const ResourceName& name,
                                                       LONG& error) const = 0;
  // GetFileVersionInfoSizeA: 0 with error set when the file has no version resource.
  virtual DWORD GetFileVersionInfoSize(std::string_view path, LONG& error) const = 0;
  // GetFileVersionInfoA into a block of the size above.
  virtual bool GetFileVersionInfo(std::string_view path, std::vector<std::uint8_t>& block) const = 0;
};

}  // namespace rudoz::platform
