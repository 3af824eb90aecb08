#pragma once
// Reaching an engine by name: through the links of a connection string (the memory link's abstract
// socket, TCP to a host of the workstation), and when the named host does not answer, by asking
// every address of the workstation's host table and 127.0.0.1 at once, all within the time-out.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "dblib/client.h"
#include "dblib/connect_string.h"

namespace rudoz::dblib {

struct FoundEngine {
  int fd = -1;  // a socket on which the engine answered to its name
  EngineAddress where;
  std::int32_t refusal = 0;  // the engine answered but takes no more connections (fd -1)
};

// Asks for `engine` along the links (no links: the memory link). nullopt when none answers by the
// deadline of the first TCP link's time-out (to=, 5 seconds when not given).
std::optional<FoundEngine> LocateEngine(const std::string& engine, const std::vector<Link>& links);

// Asks the local engine of that name (memory link) whether it runs.
std::optional<FoundEngine> LocateLocalEngine(const std::string& engine, std::chrono::milliseconds timeout);

// Sends one request on a fresh socket and reads its reply (no callbacks); nullopt when the engine
// does not answer by the deadline.
std::optional<dbwire::Reply> OneShot(int fd, const dbwire::Request& request,
                                     std::chrono::steady_clock::time_point deadline);

}  // namespace rudoz::dblib
