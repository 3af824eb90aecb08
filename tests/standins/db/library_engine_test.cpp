// The client library against the real engine process: connect, fetch, cancel, disconnect, the
// search by engine name with its time-out, dropped connections, engine start and stop, server
// messages and the SQL the product sends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "standins/db/db_fixture.h"

namespace rudoz::testing {
namespace {

using namespace rudoz::dbabi;
using Clock = std::chrono::steady_clock;

// A descriptor whose entries point at buffers owned by the test.
class Descriptor {
 public:
  explicit Descriptor(int n) : da_(Lib().alloc(static_cast<std::uint32_t>(n))), buffers_(static_cast<std::size_t>(n)) {
    da_->sqld = static_cast<std::int16_t>(n);
  }
  ~Descriptor() { Lib().free(da_); }
  SQLDA* get() { return da_; }
  SQLVAR& at(int i) { return da_->sqlvar[i]; }
  // Binds entry i as type with a buffer of len bytes.
  void Bind(int i, std::int16_t type, std::int16_t len) {
    auto& buf = buffers_[static_cast<std::size_t>(i)];
    buf.assign(static_cast<std::size_t>(std::max<int>(len, 16)), '\0');
    at(i).sqltype = type;
    at(i).sqllen = len;
    at(i).sqldata = buf.data();
    *at(i).sqlind = 0;
  }
  void SetText(int i, const std::string& s) {
    Bind(i, DT_STRING, static_cast<std::int16_t>(s.size() + 1));
    std::memcpy(at(i).sqldata, s.c_str(), s.size() + 1);
  }
  void SetInt(int i, std::int32_t v) {
    Bind(i, DT_INT, 4);
    std::memcpy(at(i).sqldata, &v, 4);
  }
  void SetBlob(int i, const std::string& bytes) {
    Bind(i, DT_BINARY, static_cast<std::int16_t>(bytes.size() + 2));
    const auto n = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(at(i).sqldata, &n, 2);
    std::memcpy(static_cast<char*>(at(i).sqldata) + 2, bytes.data(), bytes.size());
  }
  std::string Text(int i) { return static_cast<const char*>(at(i).sqldata); }
  std::int32_t Int(int i) {
    std::int32_t v;
    std::memcpy(&v, at(i).sqldata, 4);
    return v;
  }
  double Double(int i) {
    double v;
    std::memcpy(&v, at(i).sqldata, 8);
    return v;
  }
  std::string Prefixed(int i) {
    std::uint16_t n;
    std::memcpy(&n, at(i).sqldata, 2);
    return std::string(static_cast<const char*>(at(i).sqldata) + 2, n);
  }

 private:
  SQLDA* da_;
  std::vector<std::vector<char>> buffers_;
};

class LibraryEngine : public ::testing::Test {
 protected:
  void StartShopEngine(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-qi", "-n", "KVPR5SERVER1"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {kShopDb, "-n", "Shop"});
    engine_ = ws_.SpawnEngine(args);
    ASSERT_GT(engine_, 0);
  }
  void Connect(Conn& c, const std::string& extra = {}) {
    ASSERT_EQ(Lib().connect(&c.ca, ShopConnectString(5, extra).c_str()), 1) << c.Message();
  }
  std::int16_t Prepare(Conn& c, const std::string& sql) {
    std::int16_t number = 0;
    Lib().prepare(&c.ca, nullptr, "NDB", &number, sql.c_str(), nullptr, 0, 1, 0);
    EXPECT_GE(c.ca.sqlcode, 0) << sql << ": " << c.Message();
    return number;
  }
  DbWorkstation ws_;
  pid_t engine_ = -1;
};

TEST_F(LibraryEngine, ConnectsFetchesInBlocksAndScrollsBothWays) {
  StartShopEngine();
  Conn c;
  Connect(c);
  c.Exec("create table items(id int primary key, name varchar(20) not null, price decimal(10,4), "
         "note long varchar, added date)");
  const std::int16_t insert = Prepare(c, "insert into items values (?, ?, ?, ?, convert(date, ?, 101))");
  Descriptor in(5);
  Lib().describe(&c.ca, nullptr, "NDB", const_cast<std::int16_t*>(&insert), in.get(), DB_DESCRIBE_INPUT);
  ASSERT_EQ(in.get()->sqld, 5);
  EXPECT_EQ(*in.at(0).sqlind & kIndicatorDirectionIn, kIndicatorDirectionIn);
  const char* names[] = {"bolt", "nut", "washer"};
  for (int i = 0; i < 3; ++i) {
    in.SetInt(0, i + 1);
    in.SetText(1, names[i]);
    in.SetText(2, std::to_string(1.5 * (i + 1)));
    in.SetText(3, "a long note " + std::to_string(i));
    in.SetText(4, "12/0" + std::to_string(i + 1) + "/2008");
    std::int16_t n = insert;
    Lib().execute(&c.ca, nullptr, "NDB", &n, in.get(), nullptr);
    ASSERT_EQ(c.ca.sqlcode, 0) << c.Message();
    EXPECT_EQ(SqlcaCount(c.ca), 1);
  }
  Lib().commit(&c.ca, 0);

  std::int16_t select = Prepare(c, "select id, name, price, note, added from items order by id");
  Descriptor head(0 + 1);
  head.get()->sqln = 0;
  Lib().describe(&c.ca, nullptr, "NDB", &select, head.get(), DB_DESCRIBE_PREPARED);
  EXPECT_EQ(head.get()->sqld, 5);
  EXPECT_NE(SqlcaCount(c.ca), 0);  // columns known at prepare
  Descriptor cols(5);
  Lib().describe(&c.ca, nullptr, "NDB", &select, cols.get(), DB_DESCRIBE_OUTPUT);
  struct Expected {
    std::int16_t type;
    std::int16_t len;
    const char* name;
  } expected[] = {{DT_INT, 4, "id"},
                  {DT_VARCHAR, 20, "name"},
                  {DT_DECIMAL | 1, DecimalLength(10, 4), "price"},
                  {DT_LONGVARCHAR | 1, 32767, "note"},
                  {DT_DATE | 1, 10, "added"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(cols.at(i).sqltype, expected[i].type) << i;
    EXPECT_EQ(cols.at(i).sqllen, expected[i].len) << i;
    EXPECT_EQ(std::string(cols.at(i).sqlname.data, static_cast<std::size_t>(cols.at(i).sqlname.length)), expected[i].name);
  }

  Lib().declare(&c.ca, "NDB-1", nullptr, "NDB", &select, CUR_READONLY);
  Lib().open(&c.ca, "NDB-1", nullptr, "NDB", &select, nullptr, nullptr, 0, CUR_READONLY);
  ASSERT_EQ(c.ca.sqlcode, 0) << c.Message();
  EXPECT_EQ(SqlcaCount(c.ca), 3);
  // Three rows of five columns in one array fetch.
  Descriptor rows(15);
  for (int r = 0; r < 3; ++r) {
    rows.Bind(r * 5 + 0, DT_INT, 4);
    rows.Bind(r * 5 + 1, DT_STRING, 21);
    rows.Bind(r * 5 + 2, DT_DOUBLE, 8);
    rows.Bind(r * 5 + 3, DT_STRING, 4);  // a long column bound short
    rows.Bind(r * 5 + 4, DT_TIMESTAMP_STRUCT, 14);
  }
  Lib().fetch_array(&c.ca, "NDB-1", DB_FETCH_ABSOLUTE, 1, rows.get(), nullptr, 0, 25);
  ASSERT_EQ(c.ca.sqlcode, 0) << c.Message();
  EXPECT_EQ(SqlcaCount(c.ca), 3);
  EXPECT_EQ(rows.Int(5), 2);
  EXPECT_EQ(rows.Text(6), "nut");
  EXPECT_DOUBLE_EQ(rows.Double(7), 3.0);
  EXPECT_EQ(rows.Text(8), "a l");
  EXPECT_EQ(*rows.at(8).sqlind, static_cast<std::int16_t>(std::strlen("a long note 1")));
  SQLDATETIME date;
  std::memcpy(&date, rows.at(9).sqldata, sizeof date);
  EXPECT_EQ(date.year, 2008);
  EXPECT_EQ(date.month, 11);  // December, from 0
  EXPECT_EQ(date.day, 2);
  EXPECT_EQ(date.day_of_week, 2);  // Tuesday
  // Past the end, then back from the end, then relative backwards.
  Lib().fetch_array(&c.ca, "NDB-1", DB_FETCH_RELATIVE, 1, rows.get(), nullptr, 0, 1);
  EXPECT_EQ(c.ca.sqlcode, SQLE_NOTFOUND);
  Lib().fetch_array(&c.ca, "NDB-1", DB_FETCH_ABSOLUTE, -1, rows.get(), nullptr, 0, 1);
  EXPECT_EQ(rows.Int(0), 3);
  Lib().fetch_array(&c.ca, "NDB-1", DB_FETCH_RELATIVE, -2, rows.get(), nullptr, 0, 1);
  EXPECT_EQ(rows.Int(0), 1);
  Lib().fetch(&c.ca, "NDB-1", DB_FETCH_RELATIVE, -1, nullptr, 0, 0);
  EXPECT_EQ(c.ca.sqlcode, SQLE_NOTFOUND);
  Lib().close(&c.ca, "NDB-1");
  Lib().dropstmt(&c.ca, nullptr, "NDB", &select);
  EXPECT_EQ(Lib().disconnect(&c.ca, nullptr), 1);
  Lib().execute_imm(&c.ca, "select 1", 2);
  EXPECT_EQ(c.ca.sqlcode, SQLE_NOT_CONNECTED);
}

TEST_F(LibraryEngine, ConnectionStringsAndLoginsDecideTheAnswer) {
  StartShopEngine();
  {
    Conn admin;
    Connect(admin);
    admin.Exec("insert into rudoz_users values ('odd', 'p;w}d')");
  }
  const std::string link = "commlinks=tcpip{host=SERVER1;to=2}";
  struct Case {
    std::string text;
    std::int32_t code;
    const char* message;
  } cases[] = {
      {"eng=KVPR5SERVER1;" + link + ";uid=RUDOZAppInfo;pwd=MARLO", 0, ""},
      {"ENG=KVPR5SERVER1;" + link + ";UID=rudozappinfo;Password=MARLO", 0, ""},
      {"eng=KVPR5SERVER1;" + link + ";uid=RUDOZAppInfo;pwd=marlo", SQLE_INVALID_LOGON, "Invalid user ID or password"},
      {"eng=KVPR5SERVER1;" + link + ";uid=odd;pwd={p;w}}d}", 0, ""},
      {"eng=KVPR5SERVER1;" + link + ";uid=dba;UserID=dba;pwd=wrtFeqhnzbol", SQLE_CONNECTION_PARSE_ERROR,
       "Parse error: duplicate connection parameter"},
      {"eng=KVPR5SERVER1;" + link + ";uid=dba;pwd=x;colour=blue", SQLE_CONNECTION_PARSE_ERROR,
       "Parse error: unknown connection parameter 'colour'"},
      {"eng=KVPR5SERVER1;" + link + ";uid=dba;pwd={unclosed", SQLE_CONNECTION_PARSE_ERROR,
       "Parse error: missing '}' in the value of 'pwd'"},
      {"eng=NOSUCHENGINE;commlinks=tcpip{host=SERVER1;to=1};uid=dba;pwd=wrtFeqhnzbol", SQLE_ENGINE_NOT_RUNNING,
       "Database server not found"},
      {"eng=KVPR5SERVER1;links=shmem;dbn=Nothing;uid=dba;pwd=wrtFeqhnzbol", -83, "Specified database not found"},
  };
  for (const auto& c : cases) {
    Conn conn;
    Lib().connect(&conn.ca, c.text.c_str());
    EXPECT_EQ(conn.ca.sqlcode, c.code) << c.text;
    if (c.code != 0) {
      EXPECT_EQ(conn.Message(), c.message) << c.text;
    }
  }
}

TEST_F(LibraryEngine, SearchFindsTheEngineByNameWhenItsHostIsUnknownAndGivesUpWithinTheTimeOut) {
  // A second host name whose address holds a listener that accepts and never answers.
  const std::string silent = DbWorkstation::UniqueAddress();
  DbWorkstation ws("QUIET=" + silent + "\n");
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(2638);
  ::inet_pton(AF_INET, silent.c_str(), &sa.sin_addr);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ::listen(listener, 16);
  ASSERT_GT(ws.SpawnEngine({"-n", "KVPR5SERVER1", kShopDb}), 0);

  struct Case {
    const char* host;
    const char* engine;
    int timeout;
    std::int32_t code;
  } cases[] = {
      {"NOWHERE", "KVPR5SERVER1", 3, 0},                      // unknown host: found by the search
      {"SERVER1", "KVPR5SERVER1", 3, 0},                      // straight there
      {"NOWHERE", "OTHERENGINE", 2, SQLE_ENGINE_NOT_RUNNING},  // nobody of that name
      {"QUIET", "KVPR5SERVER1", 2, SQLE_ENGINE_NOT_RUNNING},   // the named host never answers
  };
  for (const auto& c : cases) {
    Conn conn;
    const std::string text = std::string("eng=") + c.engine + ";commlinks=tcpip{host=" + c.host +
                             ";to=" + std::to_string(c.timeout) + ";verify=no};uid=dba;pwd=wrtFeqhnzbol";
    const auto start = Clock::now();
    Lib().connect(&conn.ca, text.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(conn.ca.sqlcode, c.code) << text;
    EXPECT_LT(seconds, c.timeout + 1.0) << text;
  }
  ::close(listener);
}

std::atomic<int> g_waits{0};
std::atomic<int> g_cancel_after{0};
std::atomic<bool> g_working_seen{false};
std::atomic<pid_t> g_kill_pid{0};
std::atomic<int> g_dropped{0};
std::string g_dropped_name;

void OnWait(SQLCA* ca) {
  const int n = ++g_waits;
  if (Lib().is_working(ca)) g_working_seen = true;
  if (g_cancel_after && n == g_cancel_after) Lib().cancel(ca);
  if (g_kill_pid && n == 2) ::kill(g_kill_pid.exchange(0), SIGKILL);
}

void OnDropped(SQLCA*, const char* name) {
  ++g_dropped;
  g_dropped_name = name ? name : "";
}

constexpr const char* kEndless =
    "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c";

TEST_F(LibraryEngine, WaitCallbackRunsDuringARequestAndCancelEndsItOnTheEngine) {
  StartShopEngine();
  Conn c;
  Connect(c);
  g_waits = 0;
  g_cancel_after = 3;
  g_working_seen = false;
  Lib().register_callback(&c.ca, DB_CALLBACK_WAIT, reinterpret_cast<DbCallback>(&OnWait));
  Lib().execute_imm(&c.ca, kEndless, 2);
  g_cancel_after = 0;
  EXPECT_EQ(c.ca.sqlcode, -299) << c.Message();
  EXPECT_GE(g_waits.load(), 3);
  EXPECT_TRUE(g_working_seen.load());
  EXPECT_EQ(Lib().is_working(&c.ca), 0u);
  // The connection goes on.
  c.Exec("select * from dummy");
}

TEST_F(LibraryEngine, EngineKilledMidRequestFiresConnectionDroppedAndLaterCallsGet308) {
  StartShopEngine();
  Conn c;
  Connect(c, ";con=Till1");
  g_waits = 0;
  g_dropped = 0;
  g_kill_pid = engine_;
  Lib().register_callback(&c.ca, DB_CALLBACK_WAIT, reinterpret_cast<DbCallback>(&OnWait));
  Lib().register_callback(&c.ca, DB_CALLBACK_CONN_DROPPED, reinterpret_cast<DbCallback>(&OnDropped));
  Lib().execute_imm(&c.ca, kEndless, 2);
  EXPECT_EQ(c.ca.sqlcode, SQLE_COMMUNICATIONS_ERROR);
  EXPECT_EQ(g_dropped.load(), 1);
  EXPECT_EQ(g_dropped_name, "Till1");
  Lib().execute_imm(&c.ca, "select 1", 2);
  EXPECT_EQ(c.ca.sqlcode, SQLE_COMMUNICATIONS_ERROR);
  EXPECT_EQ(c.Message(), "Connection was terminated");
}

std::vector<std::tuple<std::uint16_t, std::int32_t, std::string>> g_messages;
void OnMessage(SQLCA*, std::uint16_t type, std::int32_t code, std::uint16_t length, const char* text) {
  g_messages.emplace_back(type, code, std::string(text, length));
}

TEST_F(LibraryEngine, ServerMessagesReachTheMessageCallback) {
  StartShopEngine();
  Conn c;
  Connect(c);
  g_messages.clear();
  Lib().register_callback(&c.ca, DB_CALLBACK_MESSAGE, reinterpret_cast<DbCallback>(&OnMessage));
  c.Exec("message 'stock ' || 42 type warning to client");
  c.Exec("message 'done' to client");
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0], std::make_tuple(std::uint16_t{MESSAGE_TYPE_WARNING}, 0, std::string("stock 42")));
  EXPECT_EQ(g_messages[1], std::make_tuple(std::uint16_t{MESSAGE_TYPE_INFO}, 0, std::string("done")));
}

TEST_F(LibraryEngine, StartEngineRunsTheProgramOnceAndStopEngineEndsIt) {
  ASSERT_EQ(ws_.RunEngineProgram({"--create", "C:\\Data\\Shop\\Practice.db", "--user", "dba", "sql"}), 0);
  Conn c;
  const std::string start = std::string("start=") + kEngineWindowsPath +
                            " -qi;charset=cp1252;eng=PRACTICE;dbf=C:\\Data\\Shop\\Practice.db;dbn=Practice";
  EXPECT_EQ(Lib().start_engine(&c.ca, start.c_str()), 1) << c.Message();
  EXPECT_EQ(c.ca.sqlcode, 0);
  Lib().start_engine(&c.ca, start.c_str());
  EXPECT_EQ(c.ca.sqlcode, SQLE_ENGINE_ALREADY_RUNNING);
  EXPECT_EQ(Lib().find_engine(&c.ca, "practice"), 1);
  Lib().ping(&c.ca, "eng=PRACTICE;links=shmem;uid=dba;pwd=sql", 1);
  EXPECT_EQ(c.ca.sqlcode, 0) << c.Message();
  ASSERT_EQ(Lib().connect(&c.ca, "eng=PRACTICE;links=shmem;uid=dba;pwd=sql"), 1) << c.Message();
  Lib().disconnect(&c.ca, nullptr);
  Lib().stop_engine(&c.ca, "eng=PRACTICE");
  EXPECT_EQ(c.ca.sqlcode, 0) << c.Message();
  EXPECT_EQ(Lib().find_engine(&c.ca, "PRACTICE"), 0);
  EXPECT_EQ(c.ca.sqlcode, SQLE_ENGINE_NOT_RUNNING);
}

TEST_F(LibraryEngine, ManyClientsAtOnceEachWithItsOwnConnection) {
  StartShopEngine();
  {
    Conn c;
    Connect(c);
    c.Exec("create table sales(till int, n int)");
  }
  constexpr int kClients = 16, kRows = 20;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kClients; ++t)
    threads.emplace_back([&, t] {
      Conn c;
      if (Lib().connect(&c.ca, ShopConnectString().c_str()) != 1) {
        ++failures;
        return;
      }
      for (int i = 0; i < kRows; ++i) {
        const std::string sql = "insert into sales values (" + std::to_string(t) + ", " + std::to_string(i) + ")";
        Lib().execute_imm(&c.ca, sql.c_str(), 2);
        if (c.ca.sqlcode < 0) ++failures;
        Lib().commit(&c.ca, 0);
        if (c.ca.sqlcode < 0) ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  Conn c;
  Connect(c);
  std::int16_t n = Prepare(c, "select count(*), count(distinct till) from sales");
  Descriptor out(2);
  out.Bind(0, DT_INT, 4);
  out.Bind(1, DT_INT, 4);
  Lib().execute(&c.ca, nullptr, "NDB", &n, nullptr, out.get());
  EXPECT_EQ(out.Int(0), kClients * kRows);
  EXPECT_EQ(out.Int(1), kClients);
}

TEST_F(LibraryEngine, CommittedWorkSurvivesTheEngineBeingKilled) {
  StartShopEngine();
  {
    Conn c;
    Connect(c);
    c.Exec("create table kept(v int)");
    c.Exec("insert into kept values (7)");
    Lib().execute_imm(&c.ca, "insert into kept values (8)", 2);  // never committed
    ::kill(engine_, SIGKILL);
  }
  ::waitpid(engine_, nullptr, 0);
  StartShopEngine();
  Conn c;
  Connect(c);
  std::int16_t n = Prepare(c, "select count(*), sum(v) from kept");
  Descriptor out(2);
  out.Bind(0, DT_INT, 4);
  out.Bind(1, DT_INT, 4);
  Lib().execute(&c.ca, nullptr, "NDB", &n, nullptr, out.get());
  EXPECT_EQ(out.Int(0), 1);
  EXPECT_EQ(out.Int(1), 7);
}

}  // namespace
}  // namespace rudoz::testing
