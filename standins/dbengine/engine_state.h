#pragma once
// What all connections of one engine share: its name and workstation, the databases it serves,
// the live connections (so that a cancel request can interrupt one), the connection cap and the
// server message log.
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/server_log.h"

namespace rudoz::dbengine {

inline constexpr const char* kServerVersion = "10.0.1.3415";

struct ServedDatabase {
  std::string name;          // database name (dbn)
  std::string windows_path;  // as given, for messages
  std::string host_path;     // the file on this machine
};

class EngineState {
 public:
  std::string identity;  // workstation identity
  std::string name;      // engine name
  ServerLog log;
  int connection_cap = 0;
  std::atomic<int> active_connections{0};
  std::atomic<bool> stopping{false};

  void AddDatabase(ServedDatabase db);
  // The database of a name (ignoring case); the first one for an empty name.
  std::optional<ServedDatabase> FindDatabase(const std::string& name) const;

  // Live connections, for cancel requests: number -> (key, database handle).
  std::uint32_t NextConnectionNumber() { return next_number_++; }
  void Register(std::uint32_t number, std::uint64_t key, sqlite3* db);
  void Unregister(std::uint32_t number);
  // Interrupts the running request of a connection; false when the number or key do not match.
  bool Interrupt(std::uint32_t number, std::uint64_t key);
  // Interrupts every running request (engine stop).
  void InterruptAll();

 private:
  mutable std::mutex mu_;
  std::vector<ServedDatabase> databases_;
  std::map<std::uint32_t, std::pair<std::uint64_t, sqlite3*>> live_;
  std::atomic<std::uint32_t> next_number_{1};
};

}  // namespace rudoz::dbengine
