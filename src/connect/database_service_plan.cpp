/*
 * Builds the engine plan through a chain of checks, and any failed check gives nothing. The checks
 * are: the service is running, its program path is known, the configuration file's list reads, a
 * company database is found in it, and the computer name reads. Only then are the engine path and
 * its "-n name database" arguments put together.
 */
#include "connect/database_service_plan.h"

#include "connect/product_programs.h"
#include "dblog/company_names.h"
#include "dblog/database_config.h"
#include "platform/platform.h"
#include "platform/windows_path.h"
#include "probes/installation.h"
#include "probes/service_status.h"

namespace rudoz::connect {
namespace {

// The same generation is passed to every service and configuration look-up below.
constexpr int kGeneration = 5;

}  // namespace

std::optional<platform::DatabaseServiceEngine> PlanDatabaseService() {
  if (!IsServiceRunning(GetDBServiceName(kGeneration))) return std::nullopt;
  const std::string service = GetDBServiceExePath(kGeneration);
  if (service.empty()) return std::nullopt;
  TStringList files;
  if (!ReadDatabaseConfig(GetDBConfigFilePath(pv8), files, kGeneration, false)) return std::nullopt;
  // The engine takes its name from its first database, as the service lists them.
  std::string database;
  for (const std::string& file : files)
    if (!PickCompanyDatabase({file}, false).empty()) {
      database = file;
      break;
    }
  if (database.empty()) return std::nullopt;
  std::string computer;
  if (!platform::System().GetComputerName(computer)) return std::nullopt;
  const std::string name = DatabaseServerName(CompanyDataNameFromPath(database), false, computer, kGeneration);
  // The engine is looked for in the folder of the service's program, not in the install found by
  // discovery.
  return platform::DatabaseServiceEngine{FindEngine10Path(platform::ExtractFilePath(service)), {"-n", name, database}};
}

}  // namespace rudoz::connect
