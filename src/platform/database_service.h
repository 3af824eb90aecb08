#pragma once
// The machine's database service as the programs outside the tool see it: while the service runs,
// it is an engine program serving the company database under its database server name. What it
// runs is stated by the program that knows the product's configuration; the machine starts it the
// first time something looks for a database server, and ends it when the machine goes away.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rudoz::platform {

struct DatabaseServiceEngine {
  std::string program;  // Windows path of the engine program
  std::vector<std::string> arguments;
};

// Asked once, when the service is first needed: what the service runs, or nothing when it does not
// run (stopped, not installed, no company database).
using DatabaseServicePlan = std::function<std::optional<DatabaseServiceEngine>()>;

}  // namespace rudoz::platform
