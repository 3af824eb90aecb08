#pragma once
// The libraries a process has loaded, as LoadLibrary keeps them: one handle per file, counted
// loads, freed at the last FreeLibrary. A PE image (a Windows library) loads as a data-only
// module: its resources can be read, it has no code and no entry points. Any other file loads
// as a native shared object (dlopen), whose entry points GetProcAddress finds.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pe_resources.h"
#include "platform/win_types.h"

namespace rudoz::platform {

class ModuleTable {
 public:
  ModuleTable() = default;
  ~ModuleTable();
  ModuleTable(const ModuleTable&) = delete;
  ModuleTable& operator=(const ModuleTable&) = delete;

  // Loads a file of this machine; nullptr with error ERROR_BAD_EXE_FORMAT when it is neither a
  // PE image nor a shared object, ERROR_FILE_NOT_FOUND when it cannot be read.
  void* Load(const std::string& hostPath, LONG& error);
  // The running program's own module, whose resources are those of the program file when that
  // is a PE image (none otherwise). Never freed.
  void* Program(const std::optional<std::string>& programHostPath);
  void* ProcAddress(void* module, const char* name) const;
  void Free(void* module);
  // The data of a resource of a loaded module, valid while the module stays loaded.
  std::optional<std::string_view> Resource(void* module, const ResourceName& type, const ResourceName& name,
                                           LONG& error) const;

 private:
  struct Module {
    std::string hostPath;
    int loads = 0;
    void* native = nullptr;  // dlopen handle, or none for a data-only module
    std::string image;       // the PE image of a data-only module
  };
  Module* Known(void* handle) const;

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Module>> modules_;
  std::unique_ptr<Module> program_;
};

}  // namespace rudoz::platform
