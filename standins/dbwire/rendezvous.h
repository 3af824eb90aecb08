#pragma once
// Where an engine of a workstation can be reached and how it records itself: the workstation's
// identity, the abstract socket name of an engine, the default TCP port and the run-state folder.
// An engine belongs to one workstation folder; clients present that identity and an engine refuses
// clients of another workstation, so two copies of one workstation never reach each other's engine.
#include <cstdint>
#include <optional>
#include <string>

namespace rudoz::dbwire {

inline constexpr std::uint16_t kDefaultPort = 2638;

// The canonical absolute path of a workstation folder (symbolic links resolved, no trailing '/').
std::string WorkstationIdentity(const std::string& folder);

// The abstract-namespace Unix socket name (without the leading NUL) of an engine of a workstation:
// derived from a hash of the workstation identity and the engine name (letter case ignored).
std::string EngineSocketName(const std::string& identity, const std::string& engine);

// Engine names compare ignoring letter case.
bool SameEngineName(const std::string& a, const std::string& b);

// The run-state folder of the workstation ("<folder>/run/dbengine") and one engine's record in it.
std::string RunStateFolder(const std::string& identity);

struct RunState {
  long pid = 0;
  std::string engine;
  std::string address;  // TCP address served, empty when none
  std::uint16_t port = 0;
  std::string socket;  // abstract socket name
};

// Writes the record atomically (temporary file, then rename); false when it cannot be written.
bool WriteRunState(const std::string& identity, const RunState& state);
// The record of an engine name, when one exists and its process is alive.
std::optional<RunState> ReadRunState(const std::string& identity, const std::string& engine);
void RemoveRunState(const std::string& identity, const std::string& engine);

}  // namespace rudoz::dbwire
