#pragma once
// Loading libraries by Windows path and reading version resources of executable files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace rudoz::platform {

class IModules {
 public:
  virtual ~IModules() = default;
  // LoadLibrary: nullptr on failure (error set to the Win32 error).
  virtual void* LoadLibrary(std::string_view path, LONG& error) = 0;
  virtual void* GetProcAddress(void* module, const char* name) const = 0;
  virtual void FreeLibrary(void* module) = 0;
  // GetFileVersionInfoSizeA: 0 with error set when the file has no version resource.
  virtual DWORD GetFileVersionInfoSize(std::string_view path, LONG& error) const = 0;
  // GetFileVersionInfoA into a block of the size above.
  virtual bool GetFileVersionInfo(std::string_view path, std::vector<std::uint8_t>& block) const = 0;
};

}  // namespace rudoz::platform
