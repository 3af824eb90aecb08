// Fetching 200,000 rows of (int, bigint, varchar(40), double, timestamp) and 16 concurrent
// clients, through the native layer (TAsaSQL over the client library and its engine) against
// libpq (PostgreSQL 15, a throw-away cluster started as the postgres user) over the same link,
// and against SQLite stepping the same query in-process. Every column of every row is read into
// the same C++ types on every side. Ratios are printed at the end of the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "nativedb/asa_session.h"
#include "nativedb/asa_sql.h"
#include "nativedb/variant.h"
#include "platform/platform.h"
#include "platform/workstation/workstation.h"

namespace fs = std::filesystem;
using namespace rudoz;
using namespace rudoz::nativedb;

namespace {

constexpr int kRows = 200000;
constexpr int kClients = 16;
constexpr int kSelectsPerClient = 2000;
constexpr int kInsertsPerClient = 200;

struct Row {
  std::int32_t i = 0;
  std::int64_t b = 0;
  std::string s;
  double d = 0;
  double ts = 0;  // date-time: days since 1899-12-30
};

// "yyyy-mm-dd hh:mm:ss" as PostgreSQL writes a timestamp.
double ParseTimestamp(const char* t) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::sscanf(t, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

std::string Run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + cmd);
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int rc = ::pclose(p);
  if (rc != 0) throw std::runtime_error(cmd + " failed: " + out);
  return out;
}

int FreePort() {
  // Ports above 40000 chosen from the process id; PostgreSQL refuses to start on a busy one.
  return 40000 + static_cast<int>(::getpid() % 20000);
}

// --- PostgreSQL: a throw-away cluster owned by the postgres user -------------------------

class PgCluster {
 public:
  PgCluster() {
    passwd* pw = ::getpwnam("postgres");
    if (!pw) throw std::runtime_error("no postgres user: run bench/nativedb/install-peers.sh");
    dir_ = fs::temp_directory_path() / ("rudoz-bench-pg-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) throw std::runtime_error("chown");
    port_ = FreePort();
    const std::string bin = "/usr/lib/postgresql/15/bin/";
    const std::string as = "runuser -u postgres -- ";
    Run(as + bin + "initdb -A trust -U postgres -D " + (dir_ / "data").string() + " >/dev/null 2>&1");
    // Durable commits, as the engine's: synchronous_commit and fsync on.
    Run(as + bin + "pg_ctl -w -D " + (dir_ / "data").string() + " -l " + (dir_ / "log").string() + " -o \"-k " +
        dir_.string() + " -p " + std::to_string(port_) +
        " -c listen_addresses=127.0.0.1 -c fsync=on -c synchronous_commit=on -c max_connections=64\" start >/dev/null");
    Exec(Connect(true), "create table t(i int primary key, b bigint, s varchar(40), d double precision, ts timestamp);"
                        "insert into t select g, g * 10000000000, 'name' || g, g + 0.25, "
                        "timestamp '2008-12-01' + g * interval '1 second' from generate_series(1, " +
                            std::to_string(kRows) + ") g;"
                            "create table u(k int, s varchar(40));");
  }
  ~PgCluster() {
    const std::string bin = "/usr/lib/postgresql/15/bin/";
    std::system(("runuser -u postgres -- " + bin + "pg_ctl -w -m immediate -D " + (dir_ / "data").string() +
                 " stop >/dev/null 2>&1")
                    .c_str());
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A connection over the Unix socket (local) or TCP.
  PGconn* Connect(bool local) const {
    std::string info = "user=postgres dbname=postgres port=" + std::to_string(port_) +
                       (local ? " host=" + dir_.string() : std::string(" host=127.0.0.1"));
    PGconn* c = PQconnectdb(info.c_str());
    if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
    return c;
  }
  static void Exec(PGconn* c, const std::string& sql, bool finish = true) {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
      throw std::runtime_error(PQerrorMessage(c));
    PQclear(r);
    if (finish) PQfinish(c);
  }

 private:
  fs::path dir_;
  int port_ = 0;
};

PgCluster& Pg() {
  static PgCluster cluster;
  return cluster;
}

// --- SQLite, in-process ------------------------------------------------------------------

sqlite3* Lite() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    sqlite3_open(":memory:", &d);
    sqlite3_exec(d,
                 "create table t(i int primary key, b bigint, s varchar(40), d double, ts double);"
                 "with recursive g(x) as (select 1 union all select x + 1 from g where x < 200000) "
                 "insert into t select x, x * 10000000000, 'name' || x, x + 0.25, 39783.0 + x / 86400.0 from g;",
                 nullptr, nullptr, nullptr);
    return d;
  }();
  return db;
}

// --- the native layer over the engine ----------------------------------------------------

class Engine {
 public:
  Engine() {
    folder_ = fs::temp_directory_path() / ("rudoz-bench-ws-" + std::to_string(::getpid()));
    const fs::path program = folder_ / "C" / "Program Files" / "Norvex" / "Ledgerwell Point of Sale 8.0";
    fs::create_directories(program / "DatabaseServer");
    fs::create_directories(folder_ / "C" / "Data" / "Bench");
    fs::copy_file(BENCH_DBLIB, program / "dblib10.dll");
    fs::copy_file(BENCH_DBENG, program / "DatabaseServer" / "dbeng10.exe");
    fs::permissions(program / "DatabaseServer" / "dbeng10.exe", fs::perms::owner_exec, fs::perm_options::add);
    std::ofstream(folder_ / "registry.reg") << "Windows Registry Editor Version 5.00\r\n";
    address_ = "127.91." + std::to_string((::getpid() >> 8) & 0xFF) + "." + std::to_string((::getpid() & 0xFF) | 1);
    std::ofstream(folder_ / "workstation.ini") << "[System]\nComputerName=BENCHHOST\n[Hosts]\nBENCHHOST=" << address_
                                               << "\n";
    ::setenv("RUDOZ_WORKSTATION", folder_.c_str(), 1);
    std::string eng = (program / "DatabaseServer" / "dbeng10.exe").string();
    Run("'" + eng + "' --create 'C:\\Data\\Bench\\Bench.db' --user dba sql >/dev/null 2>&1");
    ws_ = platform::Workstation::Open(folder_.string());
    scope_ = std::make_unique<platform::ScopedPlatform>(*ws_);
    // The first session starts the engine; it serves every later one.
    starter_ = Session(false, true);
    TAsaSQL q;
    q.SetSession(starter_.get());
    q.ExecuteImmediate(
        "create table t(i int primary key, b bigint, s varchar(40), d double, ts timestamp)");
    q.ExecuteImmediate(
        "insert into t with recursive g(x) as (select 1 union all select x + 1 from g where x < " +
        std::to_string(kRows) +
        ") select x, x * 10000000000, 'name' || x, x + 0.25, datetime('2008-12-01', '+' || x || ' seconds') from g");
    q.ExecuteImmediate("create table u(k int, s varchar(40))");
    starter_->Commit();
  }
  ~Engine() {
    starter_.reset();
    scope_.reset();
    ws_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::unique_ptr<TAsaSession> Session(bool tcp, bool start = false) {
    auto s = std::make_unique<TAsaSession>();
    s->SetLibraryFile("dblib10.dll");
    s->LoginEngineName = "BENCH";
    s->LoginDatabase = "C:\\Data\\Bench\\Bench.db";
    s->LoginUser = "dba";
    s->LoginPassword = "sql";
    s->ClientParams = tcp ? "commlinks=tcpip{host=BENCHHOST;verify=no}" : "commlinks=shmem";
    s->WantExceptions = true;
    if (start) {
      s->SetServerType(stServer);
      s->SetServerParams("start=C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\DatabaseServer\\dbeng10.exe");
    }
    s->Connect();
    return s;
  }

 private:
  fs::path folder_;
  std::string address_;
  std::unique_ptr<platform::Workstation> ws_;
  std::unique_ptr<platform::ScopedPlatform> scope_;
  std::unique_ptr<TAsaSession> starter_;
};

Engine& Ours() {
  static Engine engine;
  return engine;
}

// --- results for the ratios ----------------------------------------------------------------

std::mutex g_resultsMutex;
std::map<std::string, double> g_seconds;  // per benchmark name: seconds per iteration

void Record(benchmark::State& state, const std::string& name, double seconds) {
  std::lock_guard lock(g_resultsMutex);
  g_seconds[name] = seconds;
  state.counters["rows_per_s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

const char* LinkName(bool tcp) { return tcp ? "tcp" : "local"; }

// --- fetching ------------------------------------------------------------------------------

void BM_FetchOurs(benchmark::State& state, bool tcp) {
  const int perFetch = static_cast<int>(state.range(0));
  auto session = Ours().Session(tcp);
  TAsaSQL q;
  q.SetSession(session.get());
  q.SetFetchRows(perFetch);
  q.WantExceptions = true;
  q.PrepareCursor("select i, b, s, d, ts from t");
  std::vector<Row> rows;
  rows.reserve(kRows);
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    rows.clear();
    for (bool more = q.OpenCursor(); more; more = q.Next()) {
      Row r;
      r.i = static_cast<std::int32_t>(q.FieldValue(0).ToInt64().value_or(0));
      r.b = q.FieldValue(1).ToInt64().value_or(0);
      r.s = q.FieldValue(2).Text();
      r.d = q.FieldValue(3).ToDouble().value_or(0);
      r.ts = q.FieldValue(4).ToDouble().value_or(0);
      rows.push_back(std::move(r));
    }
    q.CloseCursor();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rows.size() != kRows) state.SkipWithError("wrong row count");
  }
  Record(state, std::string("Ours/") + LinkName(tcp) + "/" + std::to_string(perFetch),
         total / static_cast<double>(state.iterations()));
}

void BM_FetchLibpq(benchmark::State& state, bool tcp) {
  const int perFetch = static_cast<int>(state.range(0));
  PGconn* c = Pg().Connect(!tcp);
  std::vector<Row> rows;
  rows.reserve(kRows);
  double total = 0;
  const std::string fetch = "fetch " + std::to_string(perFetch) + " from c";
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    rows.clear();
    PgCluster::Exec(c, "begin; declare c no scroll cursor for select i, b, s, d, ts from t", false);
    for (;;) {
      PGresult* r = PQexec(c, fetch.c_str());
      int n = PQntuples(r);
      for (int k = 0; k < n; ++k) {
        Row row;
        row.i = static_cast<std::int32_t>(std::strtol(PQgetvalue(r, k, 0), nullptr, 10));
        row.b = std::strtoll(PQgetvalue(r, k, 1), nullptr, 10);
        row.s = PQgetvalue(r, k, 2);
        row.d = std::strtod(PQgetvalue(r, k, 3), nullptr);
        row.ts = ParseTimestamp(PQgetvalue(r, k, 4));
        rows.push_back(std::move(row));
      }
      PQclear(r);
      if (n == 0) break;
    }
    PgCluster::Exec(c, "close c; commit", false);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rows.size() != kRows) state.SkipWithError("wrong row count");
  }
  PQfinish(c);
  Record(state, std::string("Libpq/") + LinkName(tcp) + "/" + std::to_string(perFetch),
         total / static_cast<double>(state.iterations()));
}

void BM_FetchSQLite(benchmark::State& state) {
  sqlite3* db = Lite();
  std::vector<Row> rows;
  rows.reserve(kRows);
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    rows.clear();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select i, b, s, d, ts from t", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row row;
      row.i = sqlite3_column_int(st, 0);
      row.b = sqlite3_column_int64(st, 1);
      row.s = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      row.d = sqlite3_column_double(st, 3);
      row.ts = sqlite3_column_double(st, 4);
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Record(state, "SQLite", total / static_cast<double>(state.iterations()));
}

BENCHMARK_CAPTURE(BM_FetchOurs, local, false)->Arg(1)->Arg(25)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FetchLibpq, local, false)->Arg(1)->Arg(25)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FetchOurs, tcp, true)->Arg(1)->Arg(25)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FetchLibpq, tcp, true)->Arg(1)->Arg(25)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchSQLite)->Iterations(3)->Unit(benchmark::kMillisecond);

// --- 16 clients: point selects and committed inserts --------------------------------------

template <typename Client>
double RunClients(Client client) {
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int c = 0; c < kClients; ++c)
    threads.emplace_back([&, c] {
      try {
        client(c);
      } catch (const std::exception&) {
        ++failures;
      }
    });
  for (auto& t : threads) t.join();
  if (failures) throw std::runtime_error("a client failed");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ClientsOurs(benchmark::State& state) {
  Ours();
  double total = 0;
  for (auto _ : state) {
    total += RunClients([](int c) {
      auto s = Ours().Session(false);
      TAsaSQL sel, ins;
      sel.SetSession(s.get());
      ins.SetSession(s.get());
      sel.WantExceptions = ins.WantExceptions = true;
      sel.PrepareCursor("select s from t where i = ?");
      ins.PrepareStatement("insert into u values (?, ?)");
      std::mt19937 rng(static_cast<unsigned>(c));
      for (int k = 0; k < kSelectsPerClient; ++k) {
        sel.OpenCursor({Variant(static_cast<std::int32_t>(rng() % kRows + 1))});
        std::string v = sel.FieldValue(0).Text();
        benchmark::DoNotOptimize(v);
        sel.CloseCursor();
        if (k % (kSelectsPerClient / kInsertsPerClient) == 0) ins.ExecuteStatement({Variant(c), Variant("x")});
      }
    });
  }
  Record(state, "Clients/Ours", total / static_cast<double>(state.iterations()));
}

void BM_ClientsLibpq(benchmark::State& state) {
  Pg();
  double total = 0;
  for (auto _ : state) {
    total += RunClients([](int c) {
      PGconn* conn = Pg().Connect(true);
      std::mt19937 rng(static_cast<unsigned>(c));
      for (int k = 0; k < kSelectsPerClient; ++k) {
        std::string key = std::to_string(rng() % kRows + 1);
        const char* values[] = {key.c_str()};
        PGresult* r = PQexecParams(conn, "select s from t where i = $1", 1, nullptr, values, nullptr, nullptr, 0);
        std::string v = PQntuples(r) ? PQgetvalue(r, 0, 0) : "";
        benchmark::DoNotOptimize(v);
        PQclear(r);
        if (k % (kSelectsPerClient / kInsertsPerClient) == 0) {
          std::string cs = std::to_string(c);
          const char* iv[] = {cs.c_str(), "x"};
          PQclear(PQexecParams(conn, "insert into u values ($1, $2)", 2, nullptr, iv, nullptr, nullptr, 0));
        }
      }
      PQfinish(conn);
    });
  }
  Record(state, "Clients/Libpq", total / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_ClientsOurs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientsLibpq)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios() {
  std::printf("\nRatios (throughput, ours / peer; from this run):\n");
  auto get = [](const std::string& k) {
    auto it = g_seconds.find(k);
    return it == g_seconds.end() ? 0.0 : it->second;
  };
  for (const char* link : {"local", "tcp"})
    for (int n : {1, 25, 1000}) {
      double ours = get(std::string("Ours/") + link + "/" + std::to_string(n));
      double pq = get(std::string("Libpq/") + link + "/" + std::to_string(n));
      if (ours > 0 && pq > 0)
        std::printf("  fetch %-5s %4d rows/fetch: ours %.3f s, libpq %.3f s, ratio %.2f\n", link, n, ours, pq, pq / ours);
    }
  double lite = get("SQLite");
  for (const char* link : {"local", "tcp"}) {
    double ours = get(std::string("Ours/") + link + "/1000");
    if (ours > 0 && lite > 0)
      std::printf("  fetch %-5s 1000 rows/fetch vs in-process SQLite %.3f s: ratio %.2f\n", link, lite, lite / ours);
  }
  double co = get("Clients/Ours"), cp = get("Clients/Libpq");
  if (co > 0 && cp > 0) std::printf("  16 clients: ours %.3f s, libpq %.3f s, ratio %.2f\n", co, cp, cp / co);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  return 0;
}
