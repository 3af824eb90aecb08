/*
 * Asks the database tool library whether a database file was created by the older server. The
 * library is loaded for this call only and freed before returning. Any failure along the way gives
 * false: no library, no entry point, or a nonzero return from the entry.
 */
#include "connect/older_database.h"

#include "connect/connect_texts.h"
#include "nativedb/process_directory.h"
#include "platform/db_client_abi.h"
#include "platform/platform.h"

namespace rudoz::connect {

bool IsOlderDatabase(const std::string& databaseFile) {
  platform::LONG error = 0;
  void* library = nativedb::process::LoadLibrary(texts::kToolsLibrary, error);
  if (!library) return false;
  bool older = false;
  if (auto* created = reinterpret_cast<dbabi::DBCreatedVersion_fn>(
          platform::Modules().GetProcAddress(library, texts::kCreatedVersionEntry))) {
    // The block is zero-initialised, so every field except version and path starts cleared before
    // the entry writes its result.
    dbabi::DbCreatedVersionBlock block{};
    block.version = dbabi::kDbToolsApiVersion;
    block.file_path = databaseFile.c_str();
    // 1: made by the older server; 2 (or anything else): current.
    older = created(&block) == 0 && block.result == 1;
  }
  platform::Modules().FreeLibrary(library);
  return older;
}

}  // namespace rudoz::connect
