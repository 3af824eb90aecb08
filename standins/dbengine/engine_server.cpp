/*
 * Runs the database engine process: it parses the command line, creates a new database file when
 * asked, or starts the listed databases and serves clients over an abstract Unix socket and, when
 * sockets start, over TCP. RunEngine validates and exclusively locks each database file, registers
 * it in the shared EngineState, and writes the run-state record that clients read. It then hands
 * control to Server::Serve. Serve polls the listeners and a self-pipe and gives each accepted
 * socket a detached thread, which answers engine-level requests itself and passes the rest to a
 * per-connection Session. A signal or an acknowledged StopEngine writes to the pipe, and Stop then
 * drains the connections.
 */
#include "dbengine/engine_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "dbengine/engine_state.h"
#include "dbengine/session.h"
#include "dbwire/rendezvous.h"
#include "dbwire/socket_io.h"
#include "dbwire/sqlcodes.h"
#include "dbwire/wire.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/workstation/workstation.h"

namespace rudoz::dbengine {
namespace {

using dbwire::Reply;

// Each connection needs its socket and SQLite's database, journal and shared-memory files.
constexpr int kDescriptorsPerConnection = 4;
// Descriptors kept back for the engine's own use before the connection cap is derived. With a
// limit of 1024, (1024 − 64) / 4 gives room for 240 connections.
constexpr int kReservedDescriptors = 64;
constexpr int kDefaultConnectionCap = 1000;
// Each connection thread gets a 1 MiB stack.
constexpr std::size_t kConnectionStack = 1024 * 1024;

// The self-pipe: Serve polls end 0 and OnSignal writes end 1. Using write() keeps the signal
// handler async-signal-safe.
int g_wake[2] = {-1, -1};

// Besides handling SIGTERM and SIGINT, this is called directly once a StopEngine reply has been
// sent. Any byte on the pipe ends Serve.
void OnSignal(int) {
  const char c = 's';
  const ssize_t n = ::write(g_wake[1], &c, 1);
  (void)n;
}

std::string BaseName(const std::string& path) {
  // Splits on both separators, so "C:\data\sales.db" and "/srv/sales.db" both give the file name.
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  // Returns "C:\data\sales.db"'s base "sales.db" as "sales". A name whose only dot comes first,
  // such as ".db", is kept whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string ParentWindowsPath(const std::string& path) {
  // Empty when the path has no separator, which HostPathOf treats as unresolvable.
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The host file a database argument names: a Windows path through the workstation, or an absolute
// host path as given. For a file that does not exist yet, the existing folder plus the name.
std::string HostPathOf(platform::Workstation& ws, const std::string& path, bool mustExist) {
  // A host path is returned unchecked even when mustExist is set; only Windows paths go through
  // the workstation.
  if (!path.empty() && path[0] == '/') return path;
  if (auto p = ws.Resolve(path)) return *p;
  if (mustExist) return {};
  const std::string parent = ParentWindowsPath(path);
  if (parent.empty()) return {};
  // For a new file only the folder must resolve: "C:\data\new.db" becomes the resolved C:\data
  // plus "/new.db".
  if (auto dir = ws.Resolve(parent)) return *dir + "/" + BaseName(path);
  return {};
}

std::string HostFolder(const std::string& hostPath) {
  const auto slash = hostPath.rfind('/');
  // A bare file name lives in the current directory.
  return slash == std::string::npos ? "." : hostPath.substr(0, slash);
}

// Raises the soft descriptor limit to the hard one and reads back what actually applies. Returns
// 1024 if the limit cannot be read, and caps the result at 1<<20 so it fits an int and bounds the
// connection cap.
int RaiseDescriptorLimit() {
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return 1024;
  rl.rlim_cur = rl.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &rl);
  ::getrlimit(RLIMIT_NOFILE, &rl);
  return rl.rlim_cur > 1u << 20 ? 1 << 20 : static_cast<int>(rl.rlim_cur);
}

std::unique_ptr<platform::Workstation> OpenWorkstation() {
  // Returns null, after printing why, when the variable is unset or empty or the workstation
  // cannot be opened. Callers turn that into exit code 2.
  const char* folder = std::getenv("RUDOZ_WORKSTATION");
  if (!folder || !*folder) {
    std::fprintf(stderr, "dbeng: RUDOZ_WORKSTATION does not name a workstation folder\n");
    return nullptr;
  }
  try {
    return platform::Workstation::Open(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dbeng: %s\n", e.what());
    return nullptr;
  }
}

class Server {
 public:
  explicit Server(EngineState& state) : state_(state) {}

  bool ListenTcp(const std::string& address, std::uint16_t port) {
    // SO_REUSEADDR lets a restarted engine bind the port while old connections linger. The backlog
    // is 512 pending connections.
    tcp_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (tcp_ < 0) return false;
    const int one = 1;
    ::setsockopt(tcp_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return false;
    return ::bind(tcp_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(tcp_, 512) == 0;
  }

  bool ListenAbstract(const std::string& name) {
    unix_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (unix_ < 0) return false;
    // Zero-initialising the structure leaves sun_path[0] as NUL, which places the name in the
    // abstract namespace. The length counts only the name's bytes, with no trailing NUL.
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::memcpy(sa.sun_path + 1, name.data(), std::min(name.size(), sizeof sa.sun_path - 1));
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return ::bind(unix_, reinterpret_cast<sockaddr*>(&sa), len) == 0 && ::listen(unix_, 512) == 0;
  }

  // Accepts until a stop is requested.
  void Serve() {
    for (;;) {
      pollfd p[3] = {{g_wake[0], POLLIN, 0}, {unix_, POLLIN, 0}, {tcp_, POLLIN, 0}};
      // When TCP is not listening, only the first two entries are polled; the TCP slot is last so
      // it can be dropped this way.
      const int r = ::poll(p, tcp_ >= 0 ? 3 : 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // Activity on the wake pipe ends the loop even if connections are still waiting. A poll
      // error other than EINTR also ends it, and both paths reach Stop.
      if (p[0].revents) break;
      for (int i = 1; i < 3; ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        // Accept failures are ignored and the loop keeps serving.
        const int fd = ::accept4(p[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) Admit(fd);
      }
    }
    Stop();
  }

 private:
  void Admit(int fd) {
    // Admit runs only on the Serve thread, so between this check and the increment below the count
    // can only fall. A client over the cap gets the connection-limit reply and is closed without a
    // thread.
    if (state_.active_connections.load() >= state_.connection_cap) {
      Reply r;
      r.sqlcode = dbwire::kConnectionLimit;
      r.sqlstate = dbwire::LookUpSqlCode(r.sqlcode).state;
      r.message = dbwire::SqlCodeMessage(r.sqlcode);
      dbwire::SendAll(fd, dbwire::EncodeReply(r));
      ::close(fd);
      return;
    }
    {
      std::lock_guard lock(mu_);
      // Recording the descriptor lets Stop shut it down so that a thread blocked in ReadFrame
      // returns.
      clients_.insert(fd);
    }
    ++state_.active_connections;
    // The heap pair carries the server and descriptor into the thread, which takes ownership of
    // it. If thread creation fails, the pair is freed here and Finished undoes the registration.
    auto* arg = new std::pair<Server*, int>(this, fd);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kConnectionStack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (pthread_create(&thread, &attr, &Server::Thread, arg) != 0) {
      delete arg;
      Finished(fd);
    }
    pthread_attr_destroy(&attr);
  }

  static void* Thread(void* p) {
    std::unique_ptr<std::pair<Server*, int>> arg(static_cast<std::pair<Server*, int>*>(p));
    arg->first->Connection(arg->second);
    arg->first->Finished(arg->second);
    return nullptr;
  }

  // Closes the descriptor while holding mu_, so Stop never shuts down a descriptor number that has
  // been closed and possibly reused. The last connection to finish wakes Stop.
  void Finished(int fd) {
    {
      std::lock_guard lock(mu_);
      clients_.erase(fd);
      ::close(fd);
    }
    if (--state_.active_connections == 0) done_.notify_all();
  }

  void Connection(int fd) {
    // The session's message callback writes server messages on the same socket as the replies.
    Session session(state_,
                    [fd](const dbwire::ServerMessage& m) { dbwire::SendAll(fd, dbwire::EncodeServerMessage(m)); });
    dbwire::FrameIn frame;
    for (;;) {
      const auto io = dbwire::ReadFrame(fd, frame, dbwire::kMaxPayload);
      if (io != dbwire::IoResult::Ok) return;  // gone, or a frame we cannot resynchronise after
      std::string error;
      const auto request = dbwire::DecodeRequest(
          frame.type, {reinterpret_cast<const std::uint8_t*>(frame.payload.data()), frame.payload.size()}, error);
      // An undecodable request gets a general-error reply, and the connection is then closed.
      if (!request) {
        Reply r;
        r.sqlcode = dbwire::kGeneralError;
        r.sqlstate = dbwire::LookUpSqlCode(r.sqlcode).state;
        r.message = dbwire::SqlCodeMessage(r.sqlcode, "bad request: " + error);
        dbwire::SendAll(fd, dbwire::EncodeReply(r));
        return;
      }
      bool close = false;
      Reply reply = Dispatch(*request, session, close);
      const bool sent = dbwire::SendAll(fd, dbwire::EncodeReply(reply));
      // A stop is requested only once its requester has the answer.
      if (request->type == dbwire::Msg::StopEngine && reply.sqlcode == 0) OnSignal(0);
      // The connection ends after a failed send or when Dispatch asked for the connection to
      // close.
      if (!sent || close) return;
    }
  }

  // Engine-level messages are answered without touching the session. Cancel and StopEngine arrive
  // on connections of their own, which are closed after the reply, and Disconnect still goes
  // through the session before closing.
  Reply Dispatch(const dbwire::Request& request, Session& session, bool& close) {
    using dbwire::Msg;
    switch (request.type) {
      case Msg::FindEngine: {
        const auto& req = std::get<dbwire::FindEngineReq>(request.body);
        return Mine(req.workstation, req.engine) ? Reply{} : Failure(dbwire::kEngineNotFound);
      }
      case Msg::Cancel: {
        const auto& req = std::get<dbwire::CancelReq>(request.body);
        close = true;
        // Interrupts the session holding this connection number and key; no match gives
        // kNotConnected.
        return state_.Interrupt(req.connection, req.key) ? Reply{} : Failure(dbwire::kNotConnected);
      }
      case Msg::StopEngine: {
        const auto& req = std::get<dbwire::StopEngineReq>(request.body);
        if (!Mine(req.workstation, req.engine)) return Failure(dbwire::kEngineNotFound);
        close = true;
        return Reply{};
      }
      case Msg::StartDatabase:
        return StartDatabase(std::get<dbwire::StartDatabaseReq>(request.body));
      case Msg::Disconnect:
        close = true;
        return session.Handle(request);
      default:
        return session.Handle(request);
    }
  }

  bool Mine(const std::string& workstation, const std::string& engine) const {
    // The workstation identity must match exactly, while an empty engine name matches this engine.
    return workstation == state_.identity && (engine.empty() || dbwire::SameEngineName(engine, state_.name));
  }

  Reply StartDatabase(const dbwire::StartDatabaseReq& req) {
    if (!Mine(req.workstation, req.engine)) return Failure(dbwire::kEngineNotFound);
    // Without an explicit name, the name comes from the file: "C:\db\sales.db" starts as "sales".
    // An empty name is never treated as already started.
    const std::string name = req.database.empty() ? WithoutExtension(BaseName(req.file)) : req.database;
    if (state_.FindDatabase(name) && !name.empty()) return Failure(dbwire::kDatabaseAlreadyStarted);
    // Paths are resolved only when the current platform is a Workstation. Otherwise the host path
    // is empty and the request fails as not found, as does an empty file.
    auto* ws = dynamic_cast<platform::Workstation*>(&platform::Current());
    const std::string host = ws ? HostPathOf(*ws, req.file, true) : std::string();
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || st.st_size == 0)
      return Failure(dbwire::kSpecifiedDatabaseNotFound);
    state_.AddDatabase({name, req.file, host});
    state_.log.Info("Starting database \"" + name + "\" (" + req.file + ") at " + LogStamp(std::time(nullptr)));
    return Reply{};
  }

  static Reply Failure(std::int32_t code) {
    Reply r;
    r.sqlcode = code;
    r.sqlstate = dbwire::LookUpSqlCode(code).state;
    r.message = dbwire::SqlCodeMessage(code);
    return r;
  }

  void Stop() {
    // Interrupts running statements and shuts the client sockets so every connection thread can
    // leave its loop. Stop then waits at most five seconds; threads still running after that are
    // not waited for.
    state_.stopping = true;
    if (tcp_ >= 0) ::close(tcp_);
    if (unix_ >= 0) ::close(unix_);
    state_.InterruptAll();
    {
      std::lock_guard lock(mu_);
      for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
    }
    std::unique_lock lock(done_mu_);
    done_.wait_for(lock, std::chrono::seconds(5), [&] { return state_.active_connections.load() == 0; });
  }

  EngineState& state_;
  int tcp_ = -1, unix_ = -1;
  // Guards clients_ against Admit, Finished and Stop running on different threads.
  std::mutex mu_;
  std::set<int> clients_;
  // Pairs with done_, which Finished signals when the active count reaches zero.
  std::mutex done_mu_;
  std::condition_variable done_;
};

}  // namespace

bool ParseEngineArguments(const std::vector<std::string>& args, EngineOptions& out, std::string& error) {
  // Options that carry a value the engine does not use.
  static const std::set<std::string> kWithValue = {"-x",  "-ti", "-tl", "-c",  "-ch", "-o",
                                                   "-gp", "-gn", "-ec", "-xs", "-ud"};
  // A -n names the most recent file, or the engine when it comes before any file. For "a.db -n
  // sales b.db", a.db is named sales, b.db is named b, and the engine takes the first file's name,
  // sales.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    if (a == "--create") {
      out.create = true;
      std::string file;
      if (!value(file)) return false;
      out.files.push_back({file, ""});
    } else if (a == "--older") {
      out.older = true;
    } else if (a == "--user") {
      if (i + 2 >= args.size()) {
        error = "--user needs a name and a password";
        return false;
      }
      // --user consumes a name and a password and may be repeated.
      out.users.emplace_back(args[i + 1], args[i + 2]);
      i += 2;
    } else if (a == "-n") {
      std::string name;
      if (!value(name)) return false;
      if (out.files.empty())
        out.engine_name = name;
      else
        out.files.back().name = name;
    } else if (a == "-gm") {
      std::string n;
      if (!value(n)) return false;
      // Non-numeric text parses as 0 and is rejected like any value that is not positive.
      out.connection_cap = std::atoi(n.c_str());
      if (out.connection_cap <= 0) {
        error = "-gm needs a positive number";
        return false;
      }
    } else if (kWithValue.count(a)) {
      std::string ignored;
      if (!value(ignored)) return false;
    } else if (!a.empty() && a[0] == '-') {
      // Switches such as -qi (no window) have no meaning here.
    } else {
      out.files.push_back({a, ""});
    }
  }
  // A file is required even for --create, which adds its file to the list itself.
  if (out.files.empty()) {
    error = "no database file given";
    return false;
  }
  for (auto& f : out.files)
    if (f.name.empty()) f.name = WithoutExtension(BaseName(f.path));
  if (out.engine_name.empty()) out.engine_name = out.files.front().name;
  return true;
}

// Only the first file is created. The exit code is 2 when no workstation can be opened, 1 on any
// other failure and 0 on success.
int CreateDatabase(const EngineOptions& options) {
  const std::string& path = options.files.front().path;
  // A host path needs no workstation; a Windows path is one of the workstation's.
  std::unique_ptr<platform::Workstation> ws;
  if (path.empty() || path[0] != '/') {
    ws = OpenWorkstation();
    if (!ws) return 2;
  }
  const std::string host = ws ? HostPathOf(*ws, path, false) : path;
  if (host.empty()) {
    std::fprintf(stderr, "dbeng: the folder of %s does not exist\n", path.c_str());
    return 1;
  }
  struct stat st {};
  // A non-empty existing file is never replaced, while an empty one may be.
  if (::stat(host.c_str(), &st) == 0 && st.st_size > 0) {
    std::fprintf(stderr, "dbeng: %s already holds a database; it is kept\n", path.c_str());
    return 1;
  }
  // Built beside the target and renamed over it, so the file is either absent or complete.
  const std::string temp = host + ".new" + std::to_string(::getpid());
  // The process id in the name keeps concurrent creators apart, and a stale temp file from an
  // earlier run is removed first.
  std::remove(temp.c_str());
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The file is built with a rollback journal inside one transaction and only switches to WAL
  // after the commit. The primary key on user names means a duplicate --user fails the insert and
  // aborts the creation.
  std::string sql =
      "PRAGMA journal_mode=DELETE; BEGIN;"
      "CREATE TABLE rudoz_users(name TEXT PRIMARY KEY COLLATE NOCASE, password TEXT NOT NULL);";
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  for (const auto& [user, password] : options.users) {
    if (rc != SQLITE_OK) break;
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO rudoz_users(name, password) VALUES (?1, ?2)", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(s, 1, user.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, password.c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    sqlite3_finalize(s);
  }
  // The server generation that made the file, as the tools library reports it.
  const std::string version = "PRAGMA user_version=" + std::to_string(options.older ? 9 : 10) + ";";
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, version.c_str(), nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT; PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) std::fprintf(stderr, "dbeng: cannot create %s: %s\n", path.c_str(), sqlite3_errmsg(db));
  sqlite3_close(db);
  // On any failure the temp file is removed and the target is left untouched. The rename happens
  // only after the database is closed.
  if (rc != SQLITE_OK || std::rename(temp.c_str(), host.c_str()) != 0) {
    std::remove(temp.c_str());
    return 1;
  }
  // Removes any WAL or shared-memory files left beside the temp name.
  std::remove((temp + "-wal").c_str());
  std::remove((temp + "-shm").c_str());
  return 0;
}

int RunEngine(const EngineOptions& options) {
  // An engine started for a program dies with it; when that program is already gone, stop now.
  if (const char* parent = std::getenv("RUDOZ_DBENG_PARENT")) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent-death signal is armed before the parent pid is compared, so a parent that dies at
    // any point is caught.
    if (std::atol(parent) != static_cast<long>(::getppid())) return 1;
  }
  auto ws = OpenWorkstation();
  if (!ws) return 2;
  platform::ScopedPlatform scoped(*ws);
  ::signal(SIGPIPE, SIG_IGN);

  EngineState state;
  state.identity = dbwire::WorkstationIdentity(ws->folder());
  state.name = options.engine_name;
  const int limit = RaiseDescriptorLimit();
  const int fitting = std::max(1, (limit - kReservedDescriptors) / kDescriptorsPerConnection);
  // The -gm value, or 1000 without it, is lowered to what the descriptor limit fits.
  state.connection_cap = std::min(options.connection_cap > 0 ? options.connection_cap : kDefaultConnectionCap, fitting);

  const auto& first = options.files.front();
  const std::string firstHost = HostPathOf(*ws, first.path, false);
  const std::time_t started = std::time(nullptr);
  // The log is written in the first database's folder, or without a folder when that path does not
  // resolve.
  state.log = ServerLog(firstHost.empty() ? std::string() : HostFolder(firstHost), started);
  auto fail = [&](const std::string& line) {
    state.log.Error(line);
    std::fprintf(stderr, "dbeng: %s\n", line.c_str());
    return 1;
  };

  platform::OSVERSIONINFOA os;
  platform::System().GetVersionEx(os);
  state.log.Info("Database Network Server Version " + std::string(kServerVersion));
  state.log.Info("Running on " +
                 WindowsName(os.dwPlatformId, os.dwMajorVersion, os.dwMinorVersion, os.dwBuildNumber, os.szCSDVersion));

  std::vector<int> locks;
  for (const auto& f : options.files) {
    state.log.Info("Starting database \"" + f.name + "\" (" + f.path + ") at " + LogStamp(std::time(nullptr)));
    const std::string host = HostPathOf(*ws, f.path, true);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return fail("Cannot open database file \"" + f.path + "\" -- No such file or directory");
    // Another engine serving the file holds this lock.
    const int lock = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    // LOCK_NB makes a second engine fail at once. The descriptor stays open until the engine ends,
    // which keeps the lock held.
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0)
      return fail("Share violation: another process may be using the file " + f.path);
    locks.push_back(lock);
    sqlite3* db = nullptr;
    // A zero-length file counts as not a database. Switching to WAL and reading sqlite_master
    // check that SQLite accepts the file, and sqlite3_close_v2 accepts the null handle left by the
    // empty-file case.
    int rc = st.st_size == 0 ? SQLITE_NOTADB : sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
      return fail("Unable to start database \"" + f.name + "\": " + f.path + " is not a valid database file");
    state.AddDatabase({f.name, f.path, host});
  }

  // The pipe must exist before the handlers are installed and before any connection can request a
  // stop, since OnSignal writes to it.
  if (::pipe2(g_wake, O_CLOEXEC) != 0) return fail("Unable to start the database server");
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);

  Server server(state);
  const std::string socketName = dbwire::EngineSocketName(state.identity, state.name);
  // Binding fails when another engine already holds this abstract name.
  if (!server.ListenAbstract(socketName)) return fail("Database server name \"" + state.name + "\" is already in use");
  // The TCP address: the workstation's own name in its host table, the loopback address otherwise.
  // Without working Windows Sockets the engine serves the memory link only.
  std::string address = "127.0.0.1";
  std::string computer;
  // 0x0202 requests Windows Sockets 2.2. When startup fails, no TCP listener is opened.
  const bool tcp = platform::Sockets().Startup(0x0202) == 0;
  if (tcp && platform::System().GetComputerName(computer))
    if (auto host = platform::Sockets().GetHostByName(computer); host && !host->addresses.empty())
      address = host->addresses.front();
  if (tcp && !server.ListenTcp(address, dbwire::kDefaultPort))
    return fail("Unable to initialize requested communication links");
  // An empty address with port 0 in the run state tells clients that only the local socket is
  // available.
  if (!tcp) address.clear();

  dbwire::RunState run;
  run.pid = ::getpid();
  run.engine = state.name;
  run.address = address;
  run.port = tcp ? dbwire::kDefaultPort : 0;
  run.socket = socketName;
  // Written only after both listeners are bound, so a client that reads it can connect at once.
  dbwire::WriteRunState(state.identity, run);
  state.log.Info("Database server started at " + LogStamp(std::time(nullptr)));
  // A machine that runs this engine as its database service waits for this byte.
  if (const char* ready = std::getenv("RUDOZ_READY_FD"); ready && *ready) {
    // Writes the ready byte and closes the descriptor. The variable is then removed so that child
    // processes do not see it.
    const int fd = std::atoi(ready);
    const ssize_t n = ::write(fd, "1", 1);
    (void)n;
    ::close(fd);
    ::unsetenv("RUDOZ_READY_FD");
  }

  server.Serve();

  // Once Serve returns, the run state is removed, and closing the lock descriptors last frees the
  // files for another engine.
  dbwire::RemoveRunState(state.identity, state.name);
  state.log.Info("Database server stopped at " + LogStamp(std::time(nullptr)));
  for (int fd : locks) ::close(fd);
  (void)started;
  return 0;
}

}  // namespace rudoz::dbengine
