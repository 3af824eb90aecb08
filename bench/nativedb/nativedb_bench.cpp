// The native layer's speed. Fetches 200,000 rows of (int, bigint, varchar(40), double, timestamp)
// through TAsaSQL at 1, 25 and 1,000 rows per fetch from the engine program, over the local link
// and over TCP, and reads every column of every row into the same C++ types as its peers do:
// libpq over a Unix socket and over TCP fetching through a cursor with the same block sizes
// (binary results), and SQLite stepping the same query in-process (the floor). Then 16 concurrent
// clients, each running 2,000 point selects and 200 committed inserts, against 16 libpq clients.
// Prints the medians and the ratios against the goals from the same run.
//
// PostgreSQL comes from run-bench.sh (a throw-away cluster; RUDOZ_BENCH_PG_SOCKET names its socket
// folder, RUDOZ_BENCH_PG_PORT its TCP port); without them only the engine and SQLite are measured.
//
//   run-bench.sh build/bench/bin/nativedb_bench [benchmark options]
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "nativedb/asa_session.h"
#include "nativedb/asa_sql.h"
#include "platform/platform.h"
#include "platform/workstation/workstation.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using rudoz::nativedb::TAsaSession;
using rudoz::nativedb::TAsaSQL;
using rudoz::nativedb::Variant;

namespace {

// Each contender must hand back exactly this many rows; BM_Fetch compares its checksum's row count
// with it and marks the run as failed otherwise.
constexpr int kRows = 200000;
constexpr int kClients = 16;
constexpr int kSelectsPerClient = 2000;
// Client n inserts ids n × 200 up to n × 200 + 199, so client 3 uses 600 to 799 and no two clients
// write the same id.
constexpr int kInsertsPerClient = 200;
// These Windows-form paths are mapped into the box's folder by HostPath; the engine binary and the
// client library are copied to the places they name.
constexpr char kProgramDir[] = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0";
constexpr char kEnginePath[] = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\DatabaseServer\\dbeng10.exe";
constexpr char kShopDb[] = "C:\\Data\\Shop\\Shop.db";
constexpr char kEngineName[] = "KVPR5SERVER1";
// Days from 1899-12-30 (the date variants' origin) to 2000-01-01 (PostgreSQL's timestamps' origin).
constexpr double kDaysTo2000 = 36526;

// One row in the C++ types every contender reads into; the timestamp as days since 1899-12-30.
struct Row {
  std::int32_t i = 0;
  std::int64_t b = 0;
  std::string s;
  double d = 0, ts = 0;
};

// Reports on stderr and ends the whole process with status 1; it is called from client threads as
// well as from main.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "nativedb_bench: %s\n", what.c_str());
  std::exit(1);
}

// A check over what was read, so that no contender can skip the reading.
struct Checksum {
  // rows is what BM_Fetch checks; sum mixes every column so each one has to be read, with the
  // doubles truncated toward zero (d = 0.25 adds 0).
  std::int64_t rows = 0, sum = 0;
  void Add(const Row& r) {
    ++rows;
    sum += r.i + r.b + static_cast<std::int64_t>(r.s.size()) + static_cast<std::int64_t>(r.d) +
           static_cast<std::int64_t>(r.ts);
  }
};

// CPU time in milliseconds: of a process (user and system, from /proc) and of this process.
// With a busy machine the elapsed times say more about the other programs than about the
// contenders; the CPU both sides spent on the work is what the contenders cost.
double ProcessCpuMs(pid_t pid) {
  // When the process is gone the stream fails, stat stays empty, and the missing ')' makes the
  // function return 0.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // Field 2, the command name, is in parentheses and may hold spaces or ')', so the search starts
  // from the last ')'; skipping ") " lands on field 3, making k equal to the field number minus 3.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int k = 0; k <= 12 && fields >> field; ++k)  // state is field 3; utime and stime are 14 and 15
    if (k == 11 || k == 12) ticks += std::strtod(field.c_str(), nullptr);
  // Ticks become milliseconds: 250 ticks at 100 ticks per second give 2500 ms.
  return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Covers every thread of this process, so around RunClients it also takes in the CPU time of the
// client threads.
double OwnCpuMs() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // For example, 1 s and 500000 µs give 1500 ms.
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The server side's CPU time of the last measured run (the engine's, or PostgreSQL's backends').
double g_serverCpuMs = 0;

// ---- the engine: a workstation folder of its own, the engine program serving a shop database ----

class EngineBox {
 public:
  EngineBox() {
    // mkdtemp rewrites the X's in place, which is why this is a writable array and not a string
    // literal.
    char dir[] = "/tmp/rudoz-nativedb-bench-XXXXXX";
    if (!::mkdtemp(dir)) Fail("cannot make a temporary folder");
    folder_ = dir;
    std::random_device random;
    address_ = "127." + std::to_string(1 + random() % 250) + "." + std::to_string(1 + random() % 250) + "." +
               std::to_string(1 + random() % 250);
    // Maps SERVER1, the host named in Login's TCP parameters, to this box's own address.
    Write("workstation.ini", std::string("[System]\nComputerName=SERVER1\nProgramDir=") + kProgramDir +
                                 "\n[Hosts]\nSERVER1=" + address_ + "\n");
    Write("registry.reg", "Windows Registry Editor Version 5.00\n\n");
    fs::create_directories(HostPath("C:\\Data\\Shop"));
    fs::create_directories(HostPath(std::string(kProgramDir) + "\\DatabaseServer"));
    fs::copy_file(RUDOZ_BENCH_DBENG, HostPath(kEnginePath));
    fs::copy_file(RUDOZ_BENCH_DBLIB, HostPath(std::string(kProgramDir) + "\\dblib10.dll"));
    ::setenv("RUDOZ_WORKSTATION", folder_.c_str(), 1);
    // Creating the database waits for the engine program to exit, and it has to come before the
    // engine is started on that file.
    if (Run({"--create", kShopDb, "--user", "dba", "wrtFeqhnzbol"}, false) != 0)
      Fail("cannot create the shop database");
    // The detached pid is kept so that the destructor can stop the engine and the CPU readings can
    // find it.
    engine_ = Run({"-n", kEngineName, kShopDb}, true);
    // Opened only after RUDOZ_WORKSTATION is set and the engine is running; scope_ keeps the
    // platform current for as long as the box lives.
    platform_ = rudoz::platform::Workstation::Open(folder_);
    scope_ = std::make_unique<rudoz::platform::ScopedPlatform>(*platform_);
  }
  ~EngineBox() {
    // The platform scope is dropped first, and only then is the engine stopped and its folder
    // removed.
    scope_.reset();
    if (engine_ > 0) {
      ::kill(engine_, SIGTERM);
      ::waitpid(engine_, nullptr, 0);
    }
    std::error_code ignored;
    // Passing the error_code keeps a failed removal from throwing inside a destructor.
    fs::remove_all(folder_, ignored);
  }
  // Copying is deleted because each copy's destructor would kill the same engine and delete the
  // same folder.
  EngineBox(const EngineBox&) = delete;
  EngineBox& operator=(const EngineBox&) = delete;

  const std::string& folder() const { return folder_; }
  pid_t pid() const { return engine_; }
  // Logs a session in over the local link or TCP (connected once it returns, or the run ends).
  static void Login(TAsaSession& s, bool tcp) {
    s.SetLibraryFile("dblib10.dll");
    s.LoginEngineName = kEngineName;
    s.ClientParams = tcp ? "commlinks=tcpip{host=SERVER1;to=5}" : "commlinks=shmem";
    s.LoginUser = "dba";
    s.LoginPassword = "wrtFeqhnzbol";
    // An exception on the attempt numbered 100 ends the run; earlier exceptions sleep 100 ms and
    // retry, which gives the engine about ten seconds to start listening.
    for (int attempt = 0;; ++attempt) {
      try {
        s.Connect();
        if (s.Connected()) return;
      } catch (const std::exception& e) {
        if (attempt == 100) Fail(std::string("cannot connect to the engine: ") + e.what());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

 private:
  // For example, "C:\Data\Shop\Shop.db" becomes "C/Data/Shop/Shop.db" under folder_; the path must
  // carry its drive colon at index 1.
  std::string HostPath(std::string p) const {
    for (char& c : p)
      if (c == '\\') c = '/';
    p.erase(1, 1);  // the drive's colon
    return folder_ + "/" + p;
  }
  void Write(const std::string& name, const std::string& text) const { std::ofstream(folder_ + "/" + name) << text; }
  // Runs the engine program; waits for its end (its exit status) or returns its pid.
  pid_t Run(std::vector<std::string> args, bool detach) const {
    args.insert(args.begin(), HostPath(kEnginePath));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (detach) return pid;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }

  std::string folder_, address_;
  pid_t engine_ = -1;
  std::unique_ptr<rudoz::platform::Workstation> platform_;
  std::unique_ptr<rudoz::platform::ScopedPlatform> scope_;
};

// Set by main right after the EngineBox is built and before any fill; SqlitePath, Ours and
// OursClient all read through it.
EngineBox* g_engine = nullptr;

void EngineExec(TAsaSQL& q, const std::string& sql) {
  if (!q.ExecuteImmediate(sql)) Fail(sql + ": " + q.LastErrorText());
}

void FillEngine() {
  TAsaSession s;
  EngineBox::Login(s, false);
  TAsaSQL q;
  q.SetSession(&s);
  EngineExec(q, "create table B(I int primary key, BI bigint, S varchar(40), D double, TS timestamp)");
  EngineExec(q, "create table C(ID int, CLIENT int, S varchar(40))");
  EngineExec(q, "insert into B with recursive g(x) as (select 1 union all select x + 1 from g where x < " +
                    std::to_string(kRows) +
                    ") select x, x * 4294967296 + x, 'customer number ' || x || ' of the shop', x * 0.25, "
                    "datetime('2020-01-01 08:00:00', '+' || x || ' seconds') from g");
  // The rows are committed so that the sessions the benchmarks open later can see them.
  s.Commit();
}

// ---- libpq ----

std::string PgConnInfo(bool tcp) {
  const char* socket = std::getenv("RUDOZ_BENCH_PG_SOCKET");
  const char* port = std::getenv("RUDOZ_BENCH_PG_PORT");
  // An empty string here tells main that PostgreSQL is not available; this happens when either
  // variable is missing.
  if (!socket || !port) return {};
  return std::string("user=postgres dbname=postgres port=") + port + " host=" + (tcp ? "127.0.0.1" : socket);
}

PGconn* PgConnect(bool tcp) {
  PGconn* c = PQconnectdb(PgConnInfo(tcp).c_str());
  if (PQstatus(c) != CONNECTION_OK) Fail(std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(c));
  return c;
}

void PgExec(PGconn* c, const std::string& sql) {
  PGresult* r = PQexec(c, sql.c_str());
  const auto status = PQresultStatus(r);
  // Both statuses are accepted so that one helper can serve commands and queries alike; PQexec
  // also runs several statements in one string, as FillPostgres does.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(sql + ": " + PQerrorMessage(c));
  PQclear(r);
}

void FillPostgres() {
  PGconn* c = PgConnect(false);
  PgExec(c, "drop table if exists b; drop table if exists c");
  PgExec(c, "create table b(i int primary key, bi bigint, s varchar(40), d double precision, ts timestamp)");
  PgExec(c, "create table c(id int, client int, s varchar(40))");
  PgExec(c,
         "insert into b select x, x * 4294967296 + x, 'customer number ' || x || ' of the shop', x * 0.25, "
         "timestamp '2020-01-01 08:00:00' + x * interval '1 second' from generate_series(1, " +
             std::to_string(kRows) + ") x");
  PgExec(c, "vacuum analyze b");
  PQfinish(c);
}

// The bytes arrive in network order; memcpy avoids an unaligned read. Be64 puts the first word
// high: 00 00 00 01 00 00 00 02 gives 0x0000000100000002.
std::uint32_t Be32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return ntohl(v);
}
std::uint64_t Be64(const char* p) { return (std::uint64_t{Be32(p)} << 32) | Be32(p + 4); }
// Reinterprets the 64 bits as the host's double without any conversion.
double BeDouble(const char* p) {
  const std::uint64_t bits = Be64(p);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// ---- SQLite in-process ----

std::string SqlitePath() { return g_engine->folder() + "/floor.sqlite"; }

// TS is stored as the julianday difference, already in days since 1899-12-30, so the fetch reads
// it straight into Row::ts.
void FillSqlite() {
  sqlite3* db = nullptr;
  if (sqlite3_open(SqlitePath().c_str(), &db) != SQLITE_OK) Fail("cannot make the SQLite database");
  char* error = nullptr;
  const std::string sql =
      "create table B(I integer primary key, BI integer, S varchar(40), D double, TS double);"
      "insert into B with recursive g(x) as (select 1 union all select x + 1 from g where x < " +
      std::to_string(kRows) +
      ") select x, x * 4294967296 + x, 'customer number ' || x || ' of the shop', x * 0.25, "
      "julianday('2020-01-01 08:00:00', '+' || x || ' seconds') - julianday('1899-12-30') from g;";
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) Fail(error ? error : "sqlite");
  sqlite3_close(db);
}

// ---- the fetches ----

enum Link : int { kLocal = 0, kTcp = 1 };

struct Ours {
  static Checksum Fetch(int rowsPerFetch, Link link) {
    // The engine's CPU is read before the login, so the login, the prepare and the fetches are all
    // charged to the server side.
    const double engineBefore = ProcessCpuMs(g_engine->pid());
    TAsaSession s;
    EngineBox::Login(s, link == kTcp);
    TAsaSQL q;
    q.SetSession(&s);
    q.SetFetchRows(rowsPerFetch);
    if (!q.PrepareCursor("select I, BI, S, D, TS from B order by I")) Fail(q.LastErrorText());
    Checksum sum;
    if (!q.OpenCursor()) Fail("no rows: " + q.LastErrorText());
    Variant v;
    Row r;
    const Variant k0(0), k1(1), k2(2), k3(3), k4(4);
    // do/while reads the row that OpenCursor is already on; a failed open is treated as having no
    // rows. A value that cannot be converted counts as 0 through value_or.
    do {
      q.GetFieldValue(k0, v);
      r.i = static_cast<std::int32_t>(v.ToInt64().value_or(0));
      q.GetFieldValue(k1, v);
      r.b = v.ToInt64().value_or(0);
      q.GetFieldValue(k2, v);
      r.s = v.Text();
      q.GetFieldValue(k3, v);
      r.d = v.ToDouble().value_or(0);
      q.GetFieldValue(k4, v);
      r.ts = v.ToDouble().value_or(0);
      sum.Add(r);
    } while (q.Next());
    q.CloseCursor();
    // The server cost is the engine's growth in CPU time across this one fetch.
    g_serverCpuMs = ProcessCpuMs(g_engine->pid()) - engineBefore;
    return sum;
  }
};

struct Libpq {
  static Checksum Fetch(int rowsPerFetch, Link link) {
    PGconn* c = PgConnect(link == kTcp);
    // A declared cursor only lives inside a transaction, so begin comes first and commit comes
    // after close.
    PgExec(c, "begin");
    PgExec(c, "declare cur no scroll cursor for select i, bi, s, d, ts from b order by i");
    const std::string fetch = "fetch " + std::to_string(rowsPerFetch) + " from cur";
    Checksum sum;
    Row r;
    for (;;) {
      // The final argument 1 asks for binary results, which the Be helpers decode.
      PGresult* res = PQexecParams(c, fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
      if (PQresultStatus(res) != PGRES_TUPLES_OK) Fail(PQerrorMessage(c));
      const int n = PQntuples(res);
      for (int row = 0; row < n; ++row) {
        r.i = static_cast<std::int32_t>(Be32(PQgetvalue(res, row, 0)));
        r.b = static_cast<std::int64_t>(Be64(PQgetvalue(res, row, 1)));
        r.s.assign(PQgetvalue(res, row, 2), static_cast<std::size_t>(PQgetlength(res, row, 2)));
        r.d = BeDouble(PQgetvalue(res, row, 3));
        // A binary timestamp is signed microseconds since 2000-01-01; 86400e6 µs is one day, so
        // that value turns into 36526 + 1 = 36527.
        r.ts = kDaysTo2000 + static_cast<double>(static_cast<std::int64_t>(Be64(PQgetvalue(res, row, 4)))) / 86400e6;
        sum.Add(r);
      }
      PQclear(res);
      // A short batch ends the loop: 1000 rows per fetch gives 200 full batches followed by an
      // empty one, and 1 row per fetch takes 200001 round trips.
      if (n < rowsPerFetch) break;
    }
    PgExec(c, "close cur");
    PgExec(c, "commit");
    // No reading is taken before the fetch, because the backend's whole CPU total belongs to this
    // connection.
    g_serverCpuMs = ProcessCpuMs(PQbackendPID(c));  // the backend started with the connection
    PQfinish(c);
    return sum;
  }
};

struct SQLite {
  // Both arguments are ignored; the benchmark runs only at {1000, 0} and steps through rows
  // in-process.
  static Checksum Fetch(int, Link) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(SqlitePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Fail("sqlite open");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select I, BI, S, D, TS from B order by I", -1, &st, nullptr);
    Checksum sum;
    Row r;
    while (sqlite3_step(st) == SQLITE_ROW) {
      r.i = sqlite3_column_int(st, 0);
      r.b = sqlite3_column_int64(st, 1);
      // The text is fetched before its byte count, which is the order SQLite recommends.
      r.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                 static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
      r.d = sqlite3_column_double(st, 3);
      r.ts = sqlite3_column_double(st, 4);
      sum.Add(r);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // There is no server process, so nothing is added to the client's own CPU.
    g_serverCpuMs = 0;
    return sum;
  }
};

template <class P>
void BM_Fetch(benchmark::State& state) {
  // range(0) is the number of rows per fetch and range(1) the Link, matching the pairs built in
  // FetchArgs.
  const int rowsPerFetch = static_cast<int>(state.range(0));
  const Link link = static_cast<Link>(state.range(1));
  Checksum sum;
  double cpu = 0;
  for (auto _ : state) {
    const double own = OwnCpuMs();
    sum = P::Fetch(rowsPerFetch, link);
    // Adds this process's CPU for the fetch to the server CPU recorded by P::Fetch; kAvgIterations
    // later divides the total by the number of iterations.
    cpu += OwnCpuMs() - own + g_serverCpuMs;
    benchmark::DoNotOptimize(sum.sum);
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  // Only the checksum of the last iteration is checked.
  if (sum.rows != kRows) state.SkipWithError("not every row was read");
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

// ---- concurrent clients: each its own connection, point selects by key, then committed inserts ----

// Elapsed seconds; the CPU time of both sides goes to cpuMs.
template <class Client>
double RunClients(double& cpuMs) {
  // The extra participant is the main thread, which releases the clients only after it has taken
  // the before readings.
  std::barrier start(kClients + 1);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<Client>> clients;
  // Clients connect and prepare on the main thread, before any timing begins.
  for (int n = 0; n < kClients; ++n) clients.push_back(std::make_unique<Client>(n));
  for (int n = 0; n < kClients; ++n)
    threads.emplace_back([&, n] {
      Client& client = *clients[static_cast<std::size_t>(n)];
      // Seeded by n, so each repetition gives every client the same keys, each in 1..kRows.
      std::mt19937 random(static_cast<unsigned>(n));
      start.arrive_and_wait();
      for (int k = 0; k < kSelectsPerClient; ++k)
        if (!client.Select(1 + static_cast<int>(random() % kRows))) ++failures;
      for (int k = 0; k < kInsertsPerClient; ++k)
        if (!client.Insert(n * kInsertsPerClient + k, n)) ++failures;
    });
  double server = 0;
  // Readings are subtracted now and added back after the join, which leaves each client's growth.
  for (auto& client : clients) server -= client->ServerCpuMs();
  const double own = OwnCpuMs();
  start.arrive_and_wait();
  const auto begin = Clock::now();
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  for (auto& client : clients) server += client->ServerCpuMs();
  // The engine is one process for every connection: counted once, not once per client.
  if (!Client::kServerPerClient) server /= kClients;
  cpuMs = OwnCpuMs() - own + server;
  // The clients are destroyed, closing their connections, before any failure ends the run.
  clients.clear();
  if (failures) Fail(std::to_string(failures.load()) + " client operations failed");
  return seconds;
}

struct OursClient {
  static constexpr bool kServerPerClient = false;
  // Reads the engine's total CPU, which all OursClient instances share.
  double ServerCpuMs() const { return ProcessCpuMs(g_engine->pid()); }
  TAsaSession session;
  TAsaSQL select, insert;
  Variant value;
  explicit OursClient(int) {
    EngineBox::Login(session, false);
    select.SetSession(&session);
    insert.SetSession(&session);
    select.SetFetchRows(1);
    if (!select.PrepareCursor("select S from B where I = ?")) Fail(select.LastErrorText());
    if (!insert.PrepareStatement("insert into C(ID, CLIENT, S) values (?, ?, ?)")) Fail(insert.LastErrorText());
  }
  ~OursClient() {
    select.UnprepareCursor();
    insert.UnprepareStatement();
  }
  bool Select(int key) {
    // Opens with the key bound to the one parameter; no matching row leaves the text empty, and
    // Select returns false.
    if (!select.OpenCursor({Variant(key)})) return false;
    select.GetFieldValue(Variant(0), value);
    select.CloseCursor();
    return !value.Text().empty();
  }
  // Committed by the session's automatic commit.
  bool Insert(int id, int client) { return insert.ExecuteStatement({Variant(id), Variant(client), Variant("row")}); }
};

struct LibpqClient {
  static constexpr bool kServerPerClient = true;
  // Each connection has its own backend process, so this reading belongs to this client alone.
  double ServerCpuMs() const { return ProcessCpuMs(PQbackendPID(c)); }
  PGconn* c;
  explicit LibpqClient(int) : c(PgConnect(false)) {
    // The results of the prepares are cleared without being checked; a failed prepare shows up
    // later as Select or Insert returning false.
    PGresult* r = PQprepare(c, "sel", "select s from b where i = $1", 1, nullptr);
    PQclear(r);
    r = PQprepare(c, "ins", "insert into c(id, client, s) values ($1, $2, $3)", 3, nullptr);
    PQclear(r);
  }
  ~LibpqClient() { PQfinish(c); }
  bool Select(int key) {
    const std::string k = std::to_string(key);
    const char* values[] = {k.c_str()};
    PGresult* r = PQexecPrepared(c, "sel", 1, values, nullptr, nullptr, 0);
    // Success means exactly one row with a non-empty s.
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQgetlength(r, 0, 0) > 0;
    PQclear(r);
    return ok;
  }
  // Each statement is its own committed transaction.
  bool Insert(int id, int client) {
    const std::string a = std::to_string(id), b = std::to_string(client);
    const char* values[] = {a.c_str(), b.c_str(), "row"};
    PGresult* r = PQexecPrepared(c, "ins", 3, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
  }
};

// Empties C so that every repetition inserts the same ids into an empty table.
void ClearInserts(bool postgres) {
  if (postgres) {
    PGconn* c = PgConnect(false);
    PgExec(c, "truncate c");
    PQfinish(c);
    return;
  }
  TAsaSession s;
  EngineBox::Login(s, false);
  TAsaSQL q;
  q.SetSession(&s);
  EngineExec(q, "delete from C");
}

template <class Client>
void BM_Clients(benchmark::State& state) {
  constexpr bool postgres = std::is_same_v<Client, LibpqClient>;
  double cpu = 0;
  for (auto _ : state) {
    ClearInserts(postgres);
    double cpuMs = 0;
    // UseManualTime makes the measured time RunClients' elapsed seconds, which leave out
    // connecting, preparing and clearing.
    state.SetIterationTime(RunClients<Client>(cpuMs));
    cpu += cpuMs;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  // Each iteration performs 16 × (2000 + 200) = 35200 operations.
  state.counters["ops/s"] = benchmark::Counter(kClients * (kSelectsPerClient + kInsertsPerClient),
                                               benchmark::Counter::kIsIterationInvariantRate);
}

// Both links, each at 1, 25 and 1,000 rows per fetch; one fetch of every row per repetition.
void FetchArgs(benchmark::internal::Benchmark* b) {
  for (int link : {kLocal, kTcp})
    for (int rows : {1, 25, 1000}) b->Args({rows, link});
  // Each of the six pairs runs one full fetch per repetition, three times; Collector keeps the
  // median over real time.
  b->ArgNames({"rows", "tcp"})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
}

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms, cpu;  // "BM_Fetch<Ours>/rows:25/tcp:0" -> median ms
  // Only median aggregates are kept; everything is still passed on to the console reporter.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        // The key joins the function name and its argument string, matching the keys that main
        // looks up.
        const std::string key = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
        // GetAdjustedRealTime is given in the benchmark's own unit, which is set to milliseconds.
        ms[key] = r.GetAdjustedRealTime();
        if (auto it = r.counters.find("cpu_ms"); it != r.counters.end()) cpu[key] = it->second.value;
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Strips the benchmark options from argc and argv before the rest of main reads them.
  benchmark::Initialize(&argc, argv);
  const bool postgres = !PgConnInfo(false).empty();
  // Built before the fills: it starts the engine, and its folder also holds the SQLite file.
  EngineBox engine;
  g_engine = &engine;
  std::printf("filling %d rows into the engine, SQLite%s...\n", kRows, postgres ? " and PostgreSQL" : "");
  FillEngine();
  FillSqlite();
  if (postgres) FillPostgres();

  benchmark::RegisterBenchmark("BM_Fetch<Ours>", BM_Fetch<Ours>)->Apply(FetchArgs);
  if (postgres) benchmark::RegisterBenchmark("BM_Fetch<Libpq>", BM_Fetch<Libpq>)->Apply(FetchArgs);
  benchmark::RegisterBenchmark("BM_Fetch<SQLite>", BM_Fetch<SQLite>)
      ->Args({1000, 0})
      ->ArgNames({"rows", "tcp"})
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(5)
      ->UseRealTime();
  // When PostgreSQL is absent the second entry is nullptr, which the loop skips.
  for (auto* b : {benchmark::RegisterBenchmark("BM_Clients<Ours>", BM_Clients<OursClient>),
                  postgres ? benchmark::RegisterBenchmark("BM_Clients<Libpq>", BM_Clients<LibpqClient>) : nullptr})
    if (b) b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseManualTime();

  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  auto median = [](const std::map<std::string, double>& from, const std::string& key) {
    auto it = from.find(key);
    // A missing key gives 0, for example every libpq entry when PostgreSQL is absent; ratio then
    // prints 0.
    return it == from.end() ? 0.0 : it->second;
  };
  // Returns 0 whenever either side is 0, so a missing measurement never divides.
  auto ratio = [](double peer, double ours) { return ours > 0 && peer > 0 ? peer / ours : 0.0; };
  // One line: elapsed medians and CPU medians (client and server together), peer/ours ratios.
  auto line = [&](const std::string& what, const std::string& ours, const std::string& peer, const char* goal) {
    const double ow = median(collector.ms, ours), pw = median(collector.ms, peer);
    const double oc = median(collector.cpu, ours), pc = median(collector.cpu, peer);
    std::printf("  %-38s %9.1f %9.1f %6.2fx   %9.1f %9.1f %6.2fx   %s\n", what.c_str(), ow, pw, ratio(pw, ow), oc, pc,
                ratio(pc, oc), goal);
  };
  std::printf("\nmedians in ms; ratio = peer / ours (above 1: ours is faster or cheaper)\n");
  std::printf("  %-38s %9s %9s %7s   %9s %9s %7s   %s\n", "", "elapsed", "peer", "ratio", "cpu", "peer", "ratio",
              "goal");
  for (int link : {0, 1})
    for (int rows : {1, 25, 1000}) {
      const std::string args = "/rows:" + std::to_string(rows) + "/tcp:" + std::to_string(link);
      const std::string what = "fetch " + std::to_string(rows) + (link ? " over tcp vs libpq" : " local vs libpq unix");
      // Goals are printed only for 25 and 1000 rows per fetch.
      line(what, "BM_Fetch<Ours>" + args, "BM_Fetch<Libpq>" + args, rows >= 25 ? ">= 1" : "");
      if (rows == 1000)
        line("fetch 1000 vs SQLite in-process" + std::string(link ? " (tcp)" : ""), "BM_Fetch<Ours>" + args,
             "BM_Fetch<SQLite>/rows:1000/tcp:0", ">= 0.3");
    }
  line(std::to_string(kClients) + " clients vs libpq", "BM_Clients<Ours>", "BM_Clients<Libpq>", ">= 0.5");
  // The goals are only printed, so the exit status is 0 whatever the ratios.
  return 0;
}
