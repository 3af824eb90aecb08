#pragma once
// The engine process: start-up checks with their server message log lines, the listeners (the
// workstation's TCP address and the engine's abstract socket), one thread per client connection up
// to the connection cap, requests that need no login (find, cancel, stop, start database), and a
// clean stop on SIGTERM or a stop request.
#include <string>
#include <vector>

namespace rudoz::dbengine {

struct EngineOptions {
  std::string engine_name;  // -n before the first file; default: the first database's name
  struct File {
    std::string path;  // Windows path in the workstation, or an absolute host path
    std::string name;  // -n after the file; default: its file name without extension
  };
  std::vector<File> files;
  int connection_cap = 0;  // -gm; 0: the default
  // --create FILE --user NAME PASSWORD ...: make a new database with these logins and exit.
  bool create = false;
  std::vector<std::pair<std::string, std::string>> users;
  bool older = false;  // --older: the file counts as made by the older server generation
};

// Parses the engine's command line (without the program name). False with a message on error.
bool ParseEngineArguments(const std::vector<std::string>& args, EngineOptions& out, std::string& error);

// Runs the engine until it is stopped; the process exit status.
int RunEngine(const EngineOptions& options);

// Creates a database file with the given logins (atomically; an existing non-empty file is kept and
// reported). The process exit status.
int CreateDatabase(const EngineOptions& options);

}  // namespace rudoz::dbengine
