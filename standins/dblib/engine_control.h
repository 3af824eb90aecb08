#pragma once
// Starting, stopping and finding engines of the workstation: the engine program named by a start
// line runs as a child process that dies with this process, and is waited for until it serves.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db_client_abi.h"

namespace rudoz::dblib {

// db_start_engine: SQLCODE 0 started, -96 an engine of that name runs already, -80/-82/-100 and
// the like on failure (set in the SQLCA). True when started.
bool StartEngine(dbabi::SQLCA* ca, const std::string& parameters);
void StartDatabase(dbabi::SQLCA* ca, const std::string& parameters);
// db_stop_engine with "eng=NAME": asks the engine to stop and waits for it (a child of ours is
// reaped). SQLCODE -100 when no such engine runs.
void StopEngine(dbabi::SQLCA* ca, const std::string& parameters);
// db_find_engine: SQLCODE 0 when the local engine of that name answers, else -100.
bool FindEngine(dbabi::SQLCA* ca, const std::string& name);
// db_string_ping_server: finds the engine as a connect would; with connect_to_db also logs in.
void PingServer(dbabi::SQLCA* ca, const std::string& parameters, bool connect_to_db);

// Splits a start line into the program's host path and its arguments, trying the longest run of
// blank-separated words that names an existing file (as Windows does for unquoted paths).
bool SplitStartLine(const std::string& line, std::string& program, std::vector<std::string>& args);

}  // namespace rudoz::dblib
