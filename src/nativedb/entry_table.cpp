/*
 * Fills the session and statement entry tables from a loaded module, taking the names from the
 * client ABI name tables and looking each one up through the platform module loader.
 */
#include "nativedb/entry_table.h"

#include "nativedb/native_exception.h"
#include "nativedb/native_texts.h"
#include "platform/db_client_abi.h"
#include "platform/platform.h"

namespace rudoz::nativedb {

// These asserts tie the ABI name tables to the index enums, so adding an entry to one without the
// other fails to compile.
static_assert(std::size(dbabi::kSessionEntries) == kSessionEntryCount);
static_assert(std::size(dbabi::kStatementEntries) == kStatementEntryCount);

void NotSupportedStub() { throw ENativeException(texts::kNotSupported, 0); }

void BindSessionEntries(TSessionEntries& table, void* module) {
  const char* names[kSessionEntryCount];
  bool required[kSessionEntryCount];
  for (std::size_t i = 0; i < kSessionEntryCount; ++i) {
    names[i] = dbabi::kSessionEntries[i].name;
    // Session entries carry their own required flag; an optional entry stays null when the module
    // lacks it.
    required[i] = dbabi::kSessionEntries[i].required;
  }
  auto& modules = platform::Modules();
  table.Bind(names, required, [&](const char* name) { return modules.GetProcAddress(module, name); });
}

void BindStatementEntries(TStatementEntries& table, void* module) {
  const char* names[kStatementEntryCount];
  bool required[kStatementEntryCount];
  for (std::size_t i = 0; i < kStatementEntryCount; ++i) {
    names[i] = dbabi::kStatementEntries[i];
    // Every statement entry is required, so a missing one becomes the raising stub, never null.
    required[i] = true;
  }
  auto& modules = platform::Modules();
  table.Bind(names, required, [&](const char* name) { return modules.GetProcAddress(module, name); });
}

}  // namespace rudoz::nativedb
