/*
 * Starts, stops and probes local database engines for the exported entry points, reporting each
 * outcome through the caller's SQLCA. Each public call parses a connection string with Parse and
 * finds the engine by name through LocateLocalEngine or LocateEngine. It then either sends one
 * OneShot request or, in StartEngine, forks and execs the program named by the start line. Engines
 * forked here are recorded in g_children, under g_children_mu, so StopEngine can wait for the
 * exact process and ReapFinished can collect children that exited on their own.
 */
#include "dblib/engine_control.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "dblib/client.h"
#include "dblib/connect_string.h"
#include "dblib/engine_search.h"
#include "dblib/library_workstation.h"
#include "dbwire/rendezvous.h"
#include "dbwire/socket_io.h"
#include "dbwire/sqlcodes.h"
#include "platform/workstation/workstation.h"

namespace rudoz::dblib {
namespace {

using Clock = std::chrono::steady_clock;
// How long StartEngine polls for the new engine to answer before it kills the child; a child that
// exits earlier fails the start at once.
constexpr auto kStartTimeout = std::chrono::seconds(20);
// How long StopEngine waits for a child of ours to exit after the engine acknowledged the stop,
// before sending SIGKILL.
constexpr auto kStopTimeout = std::chrono::seconds(10);

// Guards g_children, which StartEngine, StopEngine and ReapFinished all touch.
std::mutex g_children_mu;
// Keyed through Fold, so names differing only in letter case share one entry; a later start under
// the same name overwrites it.
std::map<std::string, pid_t> g_children;  // engine name (folded) -> child

// The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values, which
// would be undefined.
std::string Fold(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Strips everything up to the last slash or backslash, then the last extension: "C:\data\sales.db"
// gives "sales". ".profile" keeps its name because a dot at position 0 is not treated as an
// extension.
std::string DatabaseNameOf(const std::string& file) {
  std::string name = file.substr(file.find_last_of("\\/") == std::string::npos ? 0 : file.find_last_of("\\/") + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Splits on spaces only, collapsing runs of them. A word starting with a double quote runs to the
// next quote, with the quotes dropped, and an unclosed quote takes the rest of the line: `"my
// dir/eng" -x` gives [my dir/eng, -x].
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    std::string w;
    if (s[i] == '"') {
      const auto end = s.find('"', i + 1);
      w = s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? s.size() : end + 1;
    } else {
      const auto end = s.find(' ', i);
      w = s.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? s.size() : end;
    }
    out.push_back(w);
  }
  return out;
}

// Polls every 20 ms. ECHILD counts as done because nothing is left to reap, so false means only
// that the wait ran out.
bool ReapChild(pid_t pid, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Reaps engines of ours that ended meanwhile, so that none stays a zombie.
void ReapFinished() {
  // The lock is held across every waitpid, none of which blocks because of WNOHANG.
  std::lock_guard lock(g_children_mu);
  for (auto it = g_children.begin(); it != g_children.end();) {
    int status = 0;
    // Only a child that has ended returns its pid here; a running one returns 0 and keeps its
    // entry.
    if (::waitpid(it->second, &status, WNOHANG) == it->second)
      it = g_children.erase(it);
    else
      ++it;
  }
}

// On failure the parse message goes into the SQLCA, so callers just return on false.
bool Parse(dbabi::SQLCA* ca, const std::string& text, ConnectParams& params) {
  std::string error;
  if (!ParseConnectString(text, params, error)) {
    SetResult(ca, dbwire::kParseError, error);
    return false;
  }
  return true;
}

}  // namespace

// Tries word prefixes from longest to shortest, rejoined with single spaces, and takes the first
// one the workstation resolves. For `Program Files/eng.exe -q`, the whole line is tried first,
// then `Program Files/eng.exe`, leaving args [-q]. With no workstation or no match it returns
// false and leaves the outputs untouched.
bool SplitStartLine(const std::string& line, std::string& program, std::vector<std::string>& args) {
  auto* ws = LibraryWorkstation();
  const auto words = Words(line);
  for (std::size_t k = words.size(); k >= 1; --k) {
    std::string candidate;
    for (std::size_t i = 0; i < k; ++i) candidate += (i ? " " : "") + words[i];
    std::optional<std::string> host;
    if (ws) host = ws->Resolve(candidate);
    if (host) {
      program = *host;
      args.assign(words.begin() + static_cast<std::ptrdiff_t>(k), words.end());
      return true;
    }
  }
  return false;
}

// The name comes from eng=, else from the database file's base name. A name that already answers
// is reported rather than started twice. True only once the forked child answers on its local
// socket within kStartTimeout.
bool StartEngine(dbabi::SQLCA* ca, const std::string& parameters) {
  ReapFinished();
  ConnectParams params;
  if (!Parse(ca, parameters, params)) return false;
  const std::string dbf = params.GetOr("dbf");
  std::string engine = params.GetOr("eng");
  if (engine.empty()) engine = DatabaseNameOf(dbf);
  if (engine.empty()) {
    SetResult(ca, dbwire::kEngineNotFound);
    return false;
  }
  if (auto running = LocateLocalEngine(engine, std::chrono::seconds(2))) {
    if (running->fd >= 0) ::close(running->fd);
    SetResult(ca, dbwire::kEngineAlreadyRunning);
    return false;
  }
  std::string program;
  std::vector<std::string> args;
  // Without start= a fixed default program line is used; either way it must resolve through the
  // workstation.
  const std::string start = params.GetOr("start", "dbeng10.exe");
  if (!SplitStartLine(start, program, args)) {
    SetResult(ca, dbwire::kUnableToStartEngine);
    return false;
  }
  // The engine name always follows -n; a database file, when given, comes after it, with dbn= as
  // another -n after the file.
  args.insert(args.end(), {"-n", engine});
  if (!dbf.empty()) {
    args.push_back(dbf);
    if (auto dbn = params.Get("dbn")) args.insert(args.end(), {"-n", *dbn});
  }
  auto* ws = LibraryWorkstation();
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> env_strings;
  // The two variables set below are dropped from the inherited copy so they appear exactly once.
  for (char** e = environ; e && *e; ++e) {
    const std::string s = *e;
    if (s.rfind("RUDOZ_WORKSTATION=", 0) == 0 || s.rfind("RUDOZ_DBENG_PARENT=", 0) == 0) continue;
    env_strings.push_back(s);
  }
  // The child receives the workstation folder (empty without one) and this process's pid.
  env_strings.push_back("RUDOZ_WORKSTATION=" + (ws ? ws->folder() : std::string()));
  env_strings.push_back("RUDOZ_DBENG_PARENT=" + std::to_string(::getpid()));
  // argv and envp point into program, args and env_strings, which stay alive and unchanged in this
  // frame through the fork and execve.
  std::vector<char*> argv, envp;
  argv.push_back(program.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    SetResult(ca, dbwire::kUnableToStartEngine);
    return false;
  }
  if (pid == 0) {
    // The engine dies with the program that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Standard input and output go to /dev/null, while standard error stays inherited.
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // A child that has already exited fails the start. An answer on the local socket, with each
  // probe given up to 500 ms, means it serves, and only then is the child recorded.
  const auto deadline = Clock::now() + kStartTimeout;
  while (Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      SetResult(ca, dbwire::kUnableToStartEngine);
      return false;
    }
    if (auto found = LocateLocalEngine(engine, std::chrono::milliseconds(500))) {
      if (found->fd >= 0) ::close(found->fd);
      std::lock_guard lock(g_children_mu);
      g_children[Fold(engine)] = pid;
      SetOk(ca);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  // The child is reaped after SIGKILL so a failed start leaves no zombie.
  ReapChild(pid, std::chrono::seconds(2));
  SetResult(ca, dbwire::kUnableToStartEngine);
  return false;
}

// Asks a running engine to open another database, with nothing forked. An empty name finds nothing
// and reports engine-not-found, a refusal becomes the SQLCODE, and no reply within ten seconds is
// a communications error.
void StartDatabase(dbabi::SQLCA* ca, const std::string& parameters) {
  ConnectParams params;
  if (!Parse(ca, parameters, params)) return;
  const std::string dbf = params.GetOr("dbf");
  std::string engine = params.GetOr("eng");
  if (engine.empty()) engine = DatabaseNameOf(dbf);
  auto found = LocateLocalEngine(engine, std::chrono::seconds(2));
  if (!found || found->fd < 0) return SetResult(ca, found ? found->refusal : dbwire::kEngineNotFound);
  dbwire::StartDatabaseReq req{LibraryIdentity(), engine, dbf, params.GetOr("dbn")};
  const auto reply = OneShot(found->fd, {dbwire::Msg::StartDatabase, req}, Clock::now() + std::chrono::seconds(10));
  ::close(found->fd);
  if (!reply) return SetResult(ca, dbwire::kCommunicationsError);
  SetReply(ca, *reply);
}

// Needs eng= and does not fall back to a file name. Only after the engine acknowledges is a child
// of ours under that name removed and waited for, then killed if still alive after kStopTimeout.
void StopEngine(dbabi::SQLCA* ca, const std::string& parameters) {
  ConnectParams params;
  if (!Parse(ca, parameters, params)) return;
  const std::string engine = params.GetOr("eng");
  auto found = LocateLocalEngine(engine, std::chrono::seconds(2));
  if (!found || found->fd < 0) {
    ReapFinished();
    return SetResult(ca, found ? found->refusal : dbwire::kEngineNotFound);
  }
  dbwire::StopEngineReq req{LibraryIdentity(), engine};
  const auto reply = OneShot(found->fd, {dbwire::Msg::StopEngine, req}, Clock::now() + std::chrono::seconds(5));
  ::close(found->fd);
  if (!reply) return SetResult(ca, dbwire::kCommunicationsError);
  pid_t child = 0;
  {
    std::lock_guard lock(g_children_mu);
    if (auto it = g_children.find(Fold(engine)); it != g_children.end()) {
      child = it->second;
      g_children.erase(it);
    }
  }
  if (child > 0 && !ReapChild(child, kStopTimeout)) {
    ::kill(child, SIGKILL);
    ReapChild(child, std::chrono::seconds(2));
  }
  SetReply(ca, *reply);
}

// Probes the local socket for two seconds; any result counts as found, including a refusal without
// a socket.
bool FindEngine(dbabi::SQLCA* ca, const std::string& name) {
  auto found = LocateLocalEngine(name, std::chrono::seconds(2));
  if (!found) {
    SetResult(ca, dbwire::kEngineNotFound);
    return false;
  }
  if (found->fd >= 0) ::close(found->fd);
  SetOk(ca);
  return true;
}

// Searches as db_string_connect does, under eng= or else dbn=. With connect_to_db, a login is
// tried on the same socket and, if its SQLCODE is non-negative, a disconnect follows; the login
// reply becomes the result.
void PingServer(dbabi::SQLCA* ca, const std::string& parameters, bool connect_to_db) {
  ConnectParams params;
  if (!Parse(ca, parameters, params)) return;
  std::vector<Link> links;
  std::string error;
  if (!ParseLinks(params.GetOr("links"), links, error)) return SetResult(ca, dbwire::kParseError, error);
  std::string engine = params.GetOr("eng");
  if (engine.empty()) engine = params.GetOr("dbn");
  auto found = LocateEngine(engine, links);
  if (!found || found->fd < 0) return SetResult(ca, found ? found->refusal : dbwire::kEngineNotFound);
  if (connect_to_db) {
    dbwire::ConnectReq req{LibraryIdentity(),   engine, params.GetOr("dbn"), params.GetOr("uid"),
                           params.GetOr("pwd"), ""};
    const auto reply = OneShot(found->fd, {dbwire::Msg::Connect, req}, Clock::now() + std::chrono::seconds(10));
    if (reply && reply->sqlcode >= 0)
      OneShot(found->fd, {dbwire::Msg::Disconnect, dbwire::DisconnectReq{}}, Clock::now() + std::chrono::seconds(5));
    ::close(found->fd);
    if (!reply) return SetResult(ca, dbwire::kCommunicationsError);
    return SetReply(ca, *reply);
  }
  ::close(found->fd);
  SetOk(ca);
}

}  // namespace rudoz::dblib
