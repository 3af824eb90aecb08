// The database tools library (dbtool10.dll in the workstations): DBCreatedVersion tells whether a
// database file was made by an older server. Our engine records the server generation that made a
// file in its user version (9 for the older server, 10 for the current one).
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/db_client_abi.h"
#include "platform/workstation/workstation.h"

namespace {

std::optional<std::string> HostPath(const char* windowsPath) {
  if (!windowsPath) return std::nullopt;
  if (windowsPath[0] == '/') return std::string(windowsPath);
  // The machine of the loading program, when it has one installed; else the one it names.
  try {
    if (auto* ws = dynamic_cast<rudoz::platform::Workstation*>(&rudoz::platform::Current()))
      return ws->Resolve(windowsPath);
  } catch (const std::exception&) {
  }
  const char* folder = std::getenv("RUDOZ_WORKSTATION");
  if (!folder || !*folder) return std::nullopt;
  try {
    return rudoz::platform::Workstation::Open(folder)->Resolve(windowsPath);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int16_t DBCreatedVersion(
    rudoz::dbabi::DbCreatedVersionBlock* block) {
  if (!block || block->version != rudoz::dbabi::kDbToolsApiVersion) return 1;
  const auto path = HostPath(block->file_path);
  if (!path) return 2;
  sqlite3* db = nullptr;
  int version = -1;
  if (sqlite3_open_v2(path->c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  if (version < 0) return 3;
  block->result = version > 0 && version < 10 ? 1 : 2;
  return 0;
}

static_assert(std::is_same_v<decltype(&DBCreatedVersion), rudoz::dbabi::DBCreatedVersion_fn>);
