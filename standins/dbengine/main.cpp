// The database engine program (placed in the workstations as DatabaseServer\dbeng10.exe and the
// other engine names the product looks for).
#include <cstdio>
#include <string>
#include <vector>

#include "dbengine/engine_server.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  rudoz::dbengine::EngineOptions options;
  std::string error;
  if (!rudoz::dbengine::ParseEngineArguments(args, options, error)) {
    std::fprintf(stderr, "dbeng: %s\n", error.c_str());
    return 2;
  }
  return options.create ? rudoz::dbengine::CreateDatabase(options) : rudoz::dbengine::RunEngine(options);
}
