/*
 * Keeps the modules loaded for the workstation platform, each held in a Module record whose
 * address serves as its handle. Load reuses the record with the same host path or creates a new
 * one; it keeps a Windows PE file as raw bytes for resource lookups and opens anything else with
 * dlopen. Free counts loads down and drops the record at zero. The program's own record is kept
 * apart and lives as long as the table. Every public call takes mutex_, and Known rejects any
 * handle that is not one of the table's records.
 */
#include "platform/workstation/module_table.h"

#include <dlfcn.h>

#include <algorithm>

#include "platform/host_io.h"

namespace rudoz::platform {

ModuleTable::~ModuleTable() {
  // Native libraries still loaded are closed whatever their load counts.
  for (auto& m : modules_)
    if (m->native) ::dlclose(m->native);
}

ModuleTable::Module* ModuleTable::Known(void* handle) const {
  if (handle == nullptr) return nullptr;
  if (program_ && handle == program_.get()) return program_.get();
  for (const auto& m : modules_)
    if (m.get() == handle) return m.get();
  return nullptr;
}

void* ModuleTable::Load(const std::string& hostPath, LONG& error) {
  std::lock_guard lock(mutex_);
  for (auto& m : modules_) {
    // Paths are matched exactly as strings, so different spellings of one file get separate
    // records.
    if (m->hostPath == hostPath) {
      ++m->loads;
      error = ERROR_SUCCESS;
      return m.get();
    }
  }
  auto bytes = io::ReadWholeFile(hostPath);
  if (!bytes) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  auto m = std::make_unique<Module>();
  m->hostPath = hostPath;
  m->loads = 1;
  if (IsPeImage(*bytes)) {
    m->image = std::move(*bytes);
  } else {
    m->native = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m->native) {
      // The new record is discarded; nothing is added to the table.
      error = ERROR_BAD_EXE_FORMAT;
      return nullptr;
    }
  }
  error = ERROR_SUCCESS;
  modules_.push_back(std::move(m));
  return modules_.back().get();
}

void* ModuleTable::Program(const std::optional<std::string>& programHostPath) {
  std::lock_guard lock(mutex_);
  // Created on the first call only; the path given to later calls is ignored.
  if (!program_) {
    program_ = std::make_unique<Module>();
    program_->loads = 1;
    if (programHostPath) {
      program_->hostPath = *programHostPath;
      if (auto bytes = io::ReadWholeFile(*programHostPath); bytes && IsPeImage(*bytes))
        program_->image = std::move(*bytes);
    }
  }
  return program_.get();
}

void* ModuleTable::ProcAddress(void* module, const char* name) const {
  std::lock_guard lock(mutex_);
  const Module* m = Known(module);
  // Only dlopen'd modules have symbols; PE images and the program record give null.
  return m && m->native && name ? ::dlsym(m->native, name) : nullptr;
}

void ModuleTable::Free(void* module) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(modules_.begin(), modules_.end(), [&](const auto& m) { return m.get() == module; });
  // The program's record is not in modules_, so freeing it does nothing, as does freeing an
  // unknown handle.
  if (it == modules_.end() || --(*it)->loads > 0) return;
  if ((*it)->native) ::dlclose((*it)->native);
  modules_.erase(it);
}

std::optional<std::string_view> ModuleTable::Resource(void* module, const ResourceName& type, const ResourceName& name,
                                                      LONG& error) const {
  std::lock_guard lock(mutex_);
  const Module* m = Known(module);
  if (!m) {
    error = ERROR_INVALID_HANDLE;
    return std::nullopt;
  }
  if (m->image.empty()) {
    // A native module or a program file without resources: nothing to find.
    error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return std::nullopt;
  }
  return FindPeResource(m->image, type, name, error);
}

}  // namespace rudoz::platform
