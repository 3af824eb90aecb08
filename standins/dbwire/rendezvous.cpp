/*
 * Derives the names an engine and its clients agree on from the workstation identity and the
 * engine name. It also keeps one run-state record per engine under the workstation's run folder.
 * Engine names are normalised by EngineKey and then hashed, so socket names and record file names
 * are fixed-length hex whatever characters the name holds. WriteRunState publishes a record by
 * writing a temporary file and renaming it over the record. ReadRunState returns a record only
 * while the recorded process still exists.
 */
#include "dbwire/rendezvous.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/ignore_case.h"

namespace rudoz::dbwire {
namespace {

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex(std::uint64_t v) {
  char buf[17];
  // Gives sixteen zero-padded hex digits; the buffer holds them plus the terminating NUL.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Engine names ignore letter case and surrounding blanks (the product pads computer names).
std::string EngineKey(const std::string& engine) {
  std::size_t b = 0, e = engine.size();
  while (b < e && engine[b] == ' ') ++b;
  while (e > b && engine[e - 1] == ' ') --e;
  // Only spaces are trimmed, so "  Main " and "MAIN" give the same key.
  return platform::FoldCase(engine.substr(b, e - b));
}

// Engine names become file names through their hash, so any name is safe on disk.
std::string RecordPath(const std::string& identity, const std::string& engine) {
  return RunStateFolder(identity) + "/" + Hex(Fnv1a(EngineKey(engine))) + ".state";
}

bool MakeDirs(const std::string& path) {
  std::string partial;
  std::stringstream ss(path);
  std::string part;
  while (std::getline(ss, part, '/')) {
    if (part.empty()) {
      // A leading '/' yields an empty first part, which starts partial at the root; doubled
      // slashes give further empty parts, which are skipped.
      if (partial.empty()) partial = "/";
      continue;
    }
    if (!partial.empty() && partial.back() != '/') partial += '/';
    partial += part;
    // EEXIST lets directories that already exist pass, so repeated calls succeed.
    if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string WorkstationIdentity(const std::string& folder) {
  char buf[PATH_MAX];
  // When realpath fails, for example for a folder that does not exist, the given text is kept;
  // either way "/ws/" becomes "/ws", while "/" stays as it is.
  std::string out = ::realpath(folder.c_str(), buf) ? std::string(buf) : folder;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string EngineSocketName(const std::string& identity, const std::string& engine) {
  // The newline keeps the boundary between identity and engine key inside the hashed text.
  return "rudoz-dbeng-" + Hex(Fnv1a(identity + '\n' + EngineKey(engine)));
}

bool SameEngineName(const std::string& a, const std::string& b) { return EngineKey(a) == EngineKey(b); }

std::string RunStateFolder(const std::string& identity) { return identity + "/run/dbengine"; }

bool WriteRunState(const std::string& identity, const RunState& state) {
  if (!MakeDirs(RunStateFolder(identity))) return false;
  const std::string path = RecordPath(identity, state.engine);
  // The pid suffix gives each process its own temporary file in the record's folder, so the rename
  // replaces the record in one step.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::trunc);
    out << "pid=" << state.pid << "\nengine=" << state.engine << "\naddress=" << state.address
        << "\nport=" << state.port << "\nsocket=" << state.socket << "\n";
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  // Readers see either the old record or the complete new one, never a partly written file.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::optional<RunState> ReadRunState(const std::string& identity, const std::string& engine) {
  std::ifstream in(RecordPath(identity, engine));
  if (!in) return std::nullopt;
  RunState s;
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Only the first '=' splits the line, so values may contain '='; unknown keys are ignored.
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "pid")
      s.pid = std::atol(value.c_str());
    else if (key == "engine")
      s.engine = value;
    else if (key == "address")
      s.address = value;
    else if (key == "port")
      s.port = static_cast<std::uint16_t>(std::atoi(value.c_str()));
    else if (key == "socket")
      s.socket = value;
  }
  // A missing or non-numeric pid reads as 0 and is rejected. Signal 0 only probes the process, and
  // just ESRCH counts as gone, so EPERM from another user's live process keeps the record. A stale
  // record is left on disk.
  if (s.pid <= 0 || (::kill(static_cast<pid_t>(s.pid), 0) != 0 && errno == ESRCH)) return std::nullopt;
  return s;
}

void RemoveRunState(const std::string& identity, const std::string& engine) {
  std::remove(RecordPath(identity, engine).c_str());
}

}  // namespace rudoz::dbwire
