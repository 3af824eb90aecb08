#pragma once
// What the workstation's database service runs while the machine says it runs: the engine program
// beside the service's program, serving the first production company database of the database
// configuration file (version 8 block) under the name the product connects to (prefix, computer
// name, company data name). The machine starts it when something first looks for a database
// server (platform/database_service.h).
#include <optional>

#include "platform/database_service.h"

namespace rudoz::connect {

// Nothing when the service is not running or not installed, or no company database is listed.
std::optional<platform::DatabaseServiceEngine> PlanDatabaseService();

}  // namespace rudoz::connect
