// The client library against the real engine process: connect, fetch, cancel, disconnect, the
// search by engine name with its time-out, dropped connections, engine start and stop, server
// messages and the SQL the product sends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "standins/db/db_fixture.h"

namespace rudoz::testing {
namespace {

using namespace rudoz::dbabi;
using Clock = std::chrono::steady_clock;

// A descriptor whose entries point at buffers owned by the test.
class Descriptor {
 public:
  // Allocates an SQLDA of n entries through the library and sets sqld to n, so every entry counts
  // as in use. buffers_ holds one buffer per entry, and the test owns these buffers.
  explicit Descriptor(int n) : da_(Lib().alloc(static_cast<std::uint32_t>(n))), buffers_(static_cast<std::size_t>(n)) {
    da_->sqld = static_cast<std::int16_t>(n);
  }
  // The SQLDA is freed by the same library, and the buffers go away with the object. Any sqldata
  // pointer taken from this descriptor is therefore only good while it lives.
  ~Descriptor() { Lib().free(da_); }
  SQLDA* get() { return da_; }
  SQLVAR& at(int i) { return da_->sqlvar[i]; }
  // Binds entry i as type with a buffer of len bytes.
  void Bind(int i, std::int16_t type, std::int16_t len) {
    // The buffer is made at least 16 bytes long even when len is smaller, while sqllen keeps the
    // len asked for. Because assign can move the storage, sqldata is pointed at the buffer again
    // on every call. The zero fill also ends strings that Text reads.
    auto& buf = buffers_[static_cast<std::size_t>(i)];
    buf.assign(static_cast<std::size_t>(std::max<int>(len, 16)), '\0');
    at(i).sqltype = type;
    at(i).sqllen = len;
    at(i).sqldata = buf.data();
    *at(i).sqlind = 0;
  }
  void SetText(int i, const std::string& s) {
    // The length counts the ending zero, so "nut" is bound as 4 bytes.
    Bind(i, DT_STRING, static_cast<std::int16_t>(s.size() + 1));
    std::memcpy(at(i).sqldata, s.c_str(), s.size() + 1);
  }
  void SetInt(int i, std::int32_t v) {
    Bind(i, DT_INT, 4);
    std::memcpy(at(i).sqldata, &v, 4);
  }
  void SetBlob(int i, const std::string& bytes) {
    // Binary values are a two-byte length followed by the bytes. For "abc", sqllen is 5 and the
    // prefix holds 3.
    Bind(i, DT_BINARY, static_cast<std::int16_t>(bytes.size() + 2));
    const auto n = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(at(i).sqldata, &n, 2);
    std::memcpy(static_cast<char*>(at(i).sqldata) + 2, bytes.data(), bytes.size());
  }
  // Reads up to the first zero byte, which the zero fill from Bind guarantees exists inside the
  // buffer.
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
  // Reads the same layout as SetBlob writes, a two-byte length and then that many bytes. This is
  // how each get_data chunk arrives.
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
  // The engine arguments are -qi, -n KVPR5SERVER1, any extra switches, and then the shop database
  // under the name Shop. The pid is kept so that tests can kill the engine.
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
  // Prepares under the statement name NDB. The library writes the statement number into number,
  // and later describe, execute, open and dropstmt calls take that number. A failed prepare is
  // only recorded, so the return value may be 0.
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
  c.Exec(
      "create table items(id int primary key, name varchar(20) not null, price decimal(10,4), "
      "note long varchar, added date)");
  // The date arrives as text and is converted with style 101. The loop below sends, for example,
  // 12/01/2008.
  const std::int16_t insert = Prepare(c, "insert into items values (?, ?, ?, ?, convert(date, ?, 101))");
  Descriptor in(5);
  Lib().describe(&c.ca, nullptr, "NDB", const_cast<std::int16_t*>(&insert), in.get(), DB_DESCRIBE_INPUT);
  ASSERT_EQ(in.get()->sqld, 5);
  // For input describes, the library sets the input-direction bit in each entry's indicator.
  EXPECT_EQ(*in.at(0).sqlind & kIndicatorDirectionIn, kIndicatorDirectionIn);
  const char* names[] = {"bolt", "nut", "washer"};
  for (int i = 0; i < 3; ++i) {
    in.SetInt(0, i + 1);
    in.SetText(1, names[i]);
    // Prices are sent as text, so std::to_string gives 1.500000, 3.000000 and 4.500000 for the
    // three rows.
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
  // A descriptor with sqln 0 has room for no entries. Describe still reports the five columns in
  // sqld and a non-zero count in the SQLCA.
  Descriptor head(0 + 1);
  head.get()->sqln = 0;
  Lib().describe(&c.ca, nullptr, "NDB", &select, head.get(), DB_DESCRIBE_PREPARED);
  EXPECT_EQ(head.get()->sqld, 5);
  EXPECT_NE(SqlcaCount(c.ca), 0);  // columns known at prepare
  Descriptor cols(5);
  Lib().describe(&c.ca, nullptr, "NDB", &select, cols.get(), DB_DESCRIBE_OUTPUT);
  // The low bit is set on the types of price, note and added, the columns with no not null. id and
  // name carry no flag.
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
    EXPECT_EQ(std::string(cols.at(i).sqlname.data, static_cast<std::size_t>(cols.at(i).sqlname.length)),
              expected[i].name);
  }

  Lib().declare(&c.ca, "NDB-1", nullptr, "NDB", &select, CUR_READONLY);
  Lib().open(&c.ca, "NDB-1", nullptr, "NDB", &select, nullptr, nullptr, 0, CUR_READONLY);
  ASSERT_EQ(c.ca.sqlcode, 0) << c.Message();
  // After open, the SQLCA count gives the number of rows, which is 3.
  EXPECT_EQ(SqlcaCount(c.ca), 3);
  // Three rows of five columns in one array fetch.
  Descriptor rows(15);
  // The fifteen entries form three runs of five, one run per row. Row 2 therefore lands in entries
  // 5 to 9, and entry 8 is its note.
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
  // The note was bound to 4 bytes, so "a long note 1" arrives as "a l" and its zero. The indicator
  // holds the full length, 13.
  EXPECT_EQ(rows.Text(8), "a l");
  EXPECT_EQ(*rows.at(8).sqlind, static_cast<std::int16_t>(std::strlen("a long note 1")));
  SQLDATETIME date;
  // The date is copied out as an SQLDATETIME. The month counts from 0, so 12/02/2008 gives year
  // 2008, month 11, day 2 and day_of_week 2.
  std::memcpy(&date, rows.at(9).sqldata, sizeof date);
  EXPECT_EQ(date.year, 2008);
  EXPECT_EQ(date.month, 11);  // December, from 0
  EXPECT_EQ(date.day, 2);
  EXPECT_EQ(date.day_of_week, 2);  // Tuesday
  // Past the end, then back from the end, then relative backwards.
  Lib().fetch_array(&c.ca, "NDB-1", DB_FETCH_RELATIVE, 1, rows.get(), nullptr, 0, 1);
  // The test expects the cursor to rest on row 3 after the three-row block, so one step forward
  // runs past the end.
  EXPECT_EQ(c.ca.sqlcode, SQLE_NOTFOUND);
  Lib().fetch_array(&c.ca, "NDB-1", DB_FETCH_ABSOLUTE, -1, rows.get(), nullptr, 0, 1);
  // Absolute -1 counts from the end and gives the last row, id 3. Relative -2 from there gives row
  // 1, and one more step back then finds nothing.
  EXPECT_EQ(rows.Int(0), 3);
  Lib().fetch_array(&c.ca, "NDB-1", DB_FETCH_RELATIVE, -2, rows.get(), nullptr, 0, 1);
  EXPECT_EQ(rows.Int(0), 1);
  Lib().fetch(&c.ca, "NDB-1", DB_FETCH_RELATIVE, -1, nullptr, 0, 0);
  EXPECT_EQ(c.ca.sqlcode, SQLE_NOTFOUND);
  Lib().close(&c.ca, "NDB-1");
  Lib().dropstmt(&c.ca, nullptr, "NDB", &select);
  // A successful disconnect returns 1. After it, any statement on the same SQLCA fails with
  // not-connected.
  EXPECT_EQ(Lib().disconnect(&c.ca, nullptr), 1);
  Lib().execute_imm(&c.ca, "select 1", 2);
  EXPECT_EQ(c.ca.sqlcode, SQLE_NOT_CONNECTED);
}

TEST_F(LibraryEngine, ConnectionStringsAndLoginsDecideTheAnswer) {
  StartShopEngine();
  {
    Conn admin;
    Connect(admin);
    // This login's password holds ';' and '}', so it can only be given in braces.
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
  // Keywords match in any case, but passwords do not: MARLO works and marlo is refused. In braces
  // a doubled '}' stands for one, so {p;w}}d} becomes p;w}d. uid and UserID count as the same
  // parameter. Message text is checked only when a case fails.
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
  // The host table maps QUIET to an address where the test's own listener accepts on port 2638 but
  // never sends a byte.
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
      {"NOWHERE", "KVPR5SERVER1", 3, 0},                       // unknown host: found by the search
      {"SERVER1", "KVPR5SERVER1", 3, 0},                       // straight there
      {"NOWHERE", "OTHERENGINE", 2, SQLE_ENGINE_NOT_RUNNING},  // nobody of that name
      {"QUIET", "KVPR5SERVER1", 2, SQLE_ENGINE_NOT_RUNNING},   // the named host never answers
  };
  // Each case must end within its to= value plus one second, whether the engine is found or not.
  // This covers both the search by name and the silent listener.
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

// These are globals because the callbacks are plain functions that get only the SQLCA. Each test
// resets the globals it relies on.
std::atomic<int> g_waits{0};
std::atomic<int> g_cancel_after{0};
std::atomic<bool> g_working_seen{false};
std::atomic<pid_t> g_kill_pid{0};
std::atomic<int> g_dropped{0};
std::string g_dropped_name;

// Counts wait calls and notes whether the library reports a request in progress. It cancels on the
// g_cancel_after-th call when that is non-zero. On the second call it kills g_kill_pid, and
// exchange(0) makes sure the kill is sent only once.
void OnWait(SQLCA* ca) {
  const int n = ++g_waits;
  if (Lib().is_working(ca)) g_working_seen = true;
  if (g_cancel_after && n == g_cancel_after) Lib().cancel(ca);
  if (g_kill_pid && n == 2) ::kill(g_kill_pid.exchange(0), SIGKILL);
}

// A null name is stored as an empty string.
void OnDropped(SQLCA*, const char* name) {
  ++g_dropped;
  g_dropped_name = name ? name : "";
}

// The recursive query has no stop condition, so the request runs until it is cancelled or the
// engine dies.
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
  // The trigger is cleared before the next statement, so the callback cannot cancel again. After
  // the cancel the test expects -299, is_working at 0 and a connection that still runs statements.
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
  // con=Till1 names the connection. The drop callback must report this name.
  Connect(c, ";con=Till1");
  g_waits = 0;
  g_dropped = 0;
  g_kill_pid = engine_;
  Lib().register_callback(&c.ca, DB_CALLBACK_WAIT, reinterpret_cast<DbCallback>(&OnWait));
  Lib().register_callback(&c.ca, DB_CALLBACK_CONN_DROPPED, reinterpret_cast<DbCallback>(&OnDropped));
  Lib().execute_imm(&c.ca, kEndless, 2);
  // The engine is killed inside the second wait callback, so the running request fails with a
  // communications error and the drop callback fires once. The next call fails the same way and
  // gets "Connection was terminated".
  EXPECT_EQ(c.ca.sqlcode, SQLE_COMMUNICATIONS_ERROR);
  EXPECT_EQ(g_dropped.load(), 1);
  EXPECT_EQ(g_dropped_name, "Till1");
  Lib().execute_imm(&c.ca, "select 1", 2);
  EXPECT_EQ(c.ca.sqlcode, SQLE_COMMUNICATIONS_ERROR);
  EXPECT_EQ(c.Message(), "Connection was terminated");
}

std::vector<std::tuple<std::uint16_t, std::int32_t, std::string>> g_messages;
void OnMessage(SQLCA*, std::uint16_t type, std::int32_t code, std::uint16_t length, const char* text) {
  // The text is taken by its length, not read up to a zero.
  g_messages.emplace_back(type, code, std::string(text, length));
}

TEST_F(LibraryEngine, ServerMessagesReachTheMessageCallback) {
  StartShopEngine();
  Conn c;
  Connect(c);
  g_messages.clear();
  Lib().register_callback(&c.ca, DB_CALLBACK_MESSAGE, reinterpret_cast<DbCallback>(&OnMessage));
  // The concatenation yields "stock 42". type warning gives MESSAGE_TYPE_WARNING, and a message
  // without a type arrives as MESSAGE_TYPE_INFO.
  c.Exec("message 'stock ' || 42 type warning to client");
  c.Exec("message 'done' to client");
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0], std::make_tuple(std::uint16_t{MESSAGE_TYPE_WARNING}, 0, std::string("stock 42")));
  EXPECT_EQ(g_messages[1], std::make_tuple(std::uint16_t{MESSAGE_TYPE_INFO}, 0, std::string("done")));
}

TEST_F(LibraryEngine, StartEngineRunsTheProgramOnceAndStopEngineEndsIt) {
  ASSERT_EQ(ws_.RunEngineProgram({"--create", "C:\\Data\\Shop\\Practice.db", "--user", "dba", "sql"}), 0);
  Conn c;
  // The start= value is the engine program with -qi. eng, dbf and dbn name the engine, the file
  // and the database that it serves.
  const std::string start = std::string("start=") + kEngineWindowsPath +
                            " -qi;charset=cp1252;eng=PRACTICE;dbf=C:\\Data\\Shop\\Practice.db;dbn=Practice";
  EXPECT_EQ(Lib().start_engine(&c.ca, start.c_str()), 1) << c.Message();
  EXPECT_EQ(c.ca.sqlcode, 0);
  // A second start with the same text must report that the engine is already running. find_engine
  // must then find it under the lower-case name.
  Lib().start_engine(&c.ca, start.c_str());
  EXPECT_EQ(c.ca.sqlcode, SQLE_ENGINE_ALREADY_RUNNING);
  EXPECT_EQ(Lib().find_engine(&c.ca, "practice"), 1);
  Lib().ping(&c.ca, "eng=PRACTICE;links=shmem;uid=dba;pwd=sql", 1);
  EXPECT_EQ(c.ca.sqlcode, 0) << c.Message();
  ASSERT_EQ(Lib().connect(&c.ca, "eng=PRACTICE;links=shmem;uid=dba;pwd=sql"), 1) << c.Message();
  Lib().disconnect(&c.ca, nullptr);
  // After stop_engine, find_engine returns 0 and sets the engine-not-running code.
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
    // The insert of 8 runs but is never committed before the SIGKILL. After the restart only 7 is
    // left, so count is 1 and sum is 7.
    Lib().execute_imm(&c.ca, "insert into kept values (8)", 2);  // never committed
    ::kill(engine_, SIGKILL);
  }
  ::waitpid(engine_, nullptr, 0);
  // The killed engine is reaped before the second start.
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

TEST_F(LibraryEngine, TheSqlTheProductSendsRunsOnTopOfSqlite) {
  StartShopEngine();
  Conn c;
  Connect(c);
  c.Exec("create table docs(id int primary key, body long binary)");
  // Text answers of single-value queries.
  struct Case {
    const char* sql;
    std::int16_t type;
    const char* text;
  } cases[] = {
      {"select count(*) from SYS.SYSTABLE where table_name = 'docs'", DT_INT, "1"},
      {"select count(*) from SYS.SYSTABLE where table_name = 'DUMMY'", DT_INT, "1"},  // the server's own table
      {"select connection_property('Number') from dummy", DT_LONGVARCHAR, "1"},
      {"select convert(date, '12/31/2008', 101)", DT_DATE, "2008-12-31"},
      {"select convert(datetime, '2008-12-31 23:59:58.125', 121)", DT_TIMESTAMP, "2008-12-31 23:59:58.125000"},
  };
  // Each query's type is checked from its describe. The entry is then bound again as a 64-byte
  // string, so every value comes back as text before the statement is dropped.
  for (const auto& k : cases) {
    std::int16_t n = Prepare(c, k.sql);
    Descriptor d(1);
    Lib().describe(&c.ca, nullptr, "NDB", &n, d.get(), DB_DESCRIBE_OUTPUT);
    EXPECT_EQ(BaseType(d.at(0).sqltype), k.type) << k.sql;
    d.Bind(0, DT_STRING, 64);
    Lib().execute(&c.ca, nullptr, "NDB", &n, nullptr, d.get());
    EXPECT_EQ(c.ca.sqlcode, 0) << k.sql << ": " << c.Message();
    EXPECT_EQ(d.Text(0), k.text) << k.sql;
    Lib().dropstmt(&c.ca, nullptr, "NDB", &n);
  }
  // A month of 13 and a day of 45 cannot be converted, which gives -157 with the value quoted in
  // the message.
  Lib().execute_imm(&c.ca, "select convert(date, '13/45/2008', 101)", 2);
  EXPECT_EQ(c.ca.sqlcode, -157);
  EXPECT_EQ(c.Message(), "Cannot convert '13/45/2008' to a date");

  // A long value sent in pieces through a server variable, then bound by its name (type 600).
  c.Exec("create variable blobparam1 long binary");
  // The variable starts as an empty value, so the first append has something to join onto.
  c.Exec("set blobparam1=''");
  std::int16_t append = Prepare(c, "set blobparam1=blobparam1 || :blob_host");
  Descriptor piece(1);
  for (const char* part : {"abc", "def"}) {
    piece.SetBlob(0, part);
    // Each execute appends one piece, so after "abc" and "def" the variable holds "abcdef".
    Lib().execute(&c.ca, nullptr, "NDB", &append, piece.get(), nullptr);
    ASSERT_EQ(c.ca.sqlcode, 0) << c.Message();
  }
  std::int16_t insert = Prepare(c, "insert into docs values (1, ?)");
  Descriptor var(1);
  var.SetText(0, "blobparam1");
  // SetText stores the variable's name with its ending zero, and only the type changes to
  // DT_VARIABLE. Dropping the variable a second time fails with -260.
  var.at(0).sqltype = DT_VARIABLE;
  Lib().execute(&c.ca, nullptr, "NDB", &insert, var.get(), nullptr);
  ASSERT_EQ(c.ca.sqlcode, 0) << c.Message();
  c.Exec("drop variable blobparam1");
  Lib().execute_imm(&c.ca, "drop variable blobparam1", 2);
  EXPECT_EQ(c.ca.sqlcode, -260);

  // Read back in pieces: 101 while more follows, 0 with the last piece.
  c.Exec("insert into docs values (2, randomblob(70000))");
  std::int16_t sel = Prepare(c, "select body from docs where id = 1");
  Lib().open(&c.ca, "NDB-2", nullptr, "NDB", &sel, nullptr, nullptr, 0, CUR_READONLY);
  Descriptor row(1);
  row.Bind(0, DT_STRING, 4);
  // The fetch puts the cursor on the row of id 1, which get_data then reads.
  Lib().fetch_array(&c.ca, "NDB-2", DB_FETCH_ABSOLUTE, 1, row.get(), nullptr, 0, 1);
  Descriptor chunk(1);
  chunk.Bind(0, DT_BINARY, 4);  // two bytes of length, two of data
  std::string all;
  std::vector<std::int32_t> codes;
  for (std::uint32_t offset = 0;;) {
    // Each call returns at most two bytes of column 1, starting at offset, and offset moves on by
    // the bytes received: 0, 2, 4. The pieces "ab" and "cd" come with 101 (SQLE_TRUNCATED) and
    // "ef" with 0. Any other code also ends the loop.
    Lib().get_data(&c.ca, "NDB-2", 1, offset, chunk.get(), 0);
    codes.push_back(c.ca.sqlcode);
    const std::string p = chunk.Prefixed(0);
    all += p;
    offset += static_cast<std::uint32_t>(p.size());
    if (c.ca.sqlcode != SQLE_TRUNCATED) break;
  }
  EXPECT_EQ(all, "abcdef");
  EXPECT_EQ(codes, (std::vector<std::int32_t>{101, 101, 0}));
  Lib().close(&c.ca, "NDB-2");

  // Options and connection information.
  Descriptor opt(1);
  opt.Bind(0, DT_STRING, 31);
  // Option names match in any case. row_counts starts as OFF and reads ON after setoption. An
  // unknown name gives -200.
  Lib().getoption(&c.ca, 0, 0, "row_counts", opt.get());
  EXPECT_EQ(opt.Text(0), "OFF");
  Descriptor value(1);
  value.SetText(0, "ON");
  Lib().setoption(&c.ca, 1, 0, "row_counts", value.get());
  Lib().getoption(&c.ca, 0, 0, "ROW_COUNTS", opt.get());
  EXPECT_EQ(opt.Text(0), "ON");
  Lib().getoption(&c.ca, 0, 0, "no_such_option", opt.get());
  EXPECT_EQ(c.ca.sqlcode, -200);
  Descriptor info(1);
  info.Bind(0, DT_STRING, 100);
  const std::pair<std::int32_t, const char*> items[] = {
      {DB_INFO_SERVER_VERSION, "10.0.1.3415"}, {DB_INFO_ENGINE_NAME, "KVPR5SERVER1"}, {DB_INFO_DATABASE_NAME, "Shop"}};
  for (const auto& [item, text] : items) {
    // connection_info returns 1 and writes each item as text into the 100-byte entry.
    EXPECT_EQ(Lib().connection_info(&c.ca, item, info.get()), 1u);
    EXPECT_EQ(info.Text(0), text);
  }
}

TEST_F(LibraryEngine, UsualSqlErrorsHaveTheirCodesAndMessages) {
  StartShopEngine();
  Conn c;
  Connect(c);
  c.Exec("create table t(id int primary key, name varchar(10) not null)");
  c.Exec("insert into t values (1, 'a')");
  struct Case {
    const char* sql;
    std::int32_t code;
    const char* message;
    const char* state;
  } cases[] = {
      {"insert into t values (1, 'b')", -193, "Primary key for table 't' is not unique", "23W01"},
      {"insert into t values (2, null)", -195, "Column 'name' in table 't' cannot be NULL", "23502"},
      {"select * from nowhere", -141, "Table 'nowhere' not found", "42W33"},
      {"select missing from t", -143, "Column 'missing' not found", "52003"},
      {"selec * from t", -131, "Syntax error near 'selec'", "42W04"},
  };
  // Each case checks three things: the code, the message text with the name it quotes, and the
  // five-character SQLSTATE.
  for (const auto& k : cases) {
    Lib().execute_imm(&c.ca, k.sql, 2);
    EXPECT_EQ(c.ca.sqlcode, k.code) << k.sql;
    EXPECT_EQ(c.Message(), k.message) << k.sql;
    EXPECT_STREQ(c.ca.sqlstate, k.state) << k.sql;
  }
}

TEST_F(LibraryEngine, ProcedureCursorDeliversTwoResultSets) {
  StartShopEngine();
  Conn c;
  Connect(c);
  c.Exec("create procedure two_sets(in n int) begin select n as first; select 'x' as a, n * 2 as b; end");
  std::int16_t call = Prepare(c, "call two_sets(21)");
  Descriptor head(1);
  head.get()->sqln = 0;
  Lib().describe(&c.ca, nullptr, "NDB", &call, head.get(), DB_DESCRIBE_PREPARED);
  // Before the call runs, describe reports no columns. Each result set is described only once the
  // cursor reaches it.
  EXPECT_EQ(SqlcaCount(c.ca), 0);  // columns known only once it runs
  Lib().open(&c.ca, "NDB-3", nullptr, "NDB", &call, nullptr, nullptr, 0, CUR_READONLY);
  ASSERT_EQ(c.ca.sqlcode, 0) << c.Message();
  Descriptor cols(2);
  Lib().describe_cursor(&c.ca, "NDB-3", cols.get(), DB_DESCRIBE_OUTPUT);
  EXPECT_EQ(cols.get()->sqld, 1);
  Descriptor row(2);
  row.Bind(0, DT_INT, 4);
  Lib().fetch_array(&c.ca, "NDB-3", DB_FETCH_ABSOLUTE, 1, row.get(), nullptr, 0, 1);
  EXPECT_EQ(row.Int(0), 21);
  // resume moves the cursor to the next result set, and that set is then described again. A resume
  // after the last set gives 105.
  Lib().resume(&c.ca, "NDB-3");
  EXPECT_EQ(c.ca.sqlcode, 0);
  Lib().describe_cursor(&c.ca, "NDB-3", cols.get(), DB_DESCRIBE_OUTPUT);
  EXPECT_EQ(cols.get()->sqld, 2);
  row.Bind(0, DT_STRING, 8);
  row.Bind(1, DT_INT, 4);
  Lib().fetch_array(&c.ca, "NDB-3", DB_FETCH_ABSOLUTE, 1, row.get(), nullptr, 0, 1);
  EXPECT_EQ(row.Text(0), "x");
  EXPECT_EQ(row.Int(1), 42);
  Lib().resume(&c.ca, "NDB-3");
  EXPECT_EQ(c.ca.sqlcode, 105);
}

TEST_F(LibraryEngine, PositionedChangesThroughASingleTableCursor) {
  StartShopEngine();
  Conn c;
  Connect(c);
  c.Exec("create table stock(id int primary key, qty int)");
  c.Exec("insert into stock values (1, 10), (2, 20), (3, 30)");
  std::int16_t sel = Prepare(c, "select id, qty as amount from stock order by id");
  Lib().declare(&c.ca, "NDB-4", nullptr, "NDB", &sel, CUR_FOR_UPDATE);
  Lib().open(&c.ca, "NDB-4", nullptr, "NDB", &sel, nullptr, nullptr, 0, CUR_FOR_UPDATE);
  ASSERT_EQ(c.ca.sqlcode, 0) << c.Message();
  Descriptor row(2);
  row.Bind(0, DT_INT, 4);
  row.Bind(1, DT_INT, 4);
  Lib().fetch_array(&c.ca, "NDB-4", DB_FETCH_ABSOLUTE, 2, row.get(), nullptr, 0, 1);
  Descriptor change(1);
  change.SetInt(0, 99);
  // The column is named by its select alias, amount, not by qty. The bytes are copied without a
  // zero, so length is set as well.
  std::memcpy(change.at(0).sqlname.data, "amount", 6);
  change.at(0).sqlname.length = 6;
  Lib().update(&c.ca, "NDB-4", change.get());
  ASSERT_EQ(c.ca.sqlcode, 0) << c.Message();
  Lib().fetch_array(&c.ca, "NDB-4", DB_FETCH_ABSOLUTE, 3, row.get(), nullptr, 0, 1);
  // Row 2's qty becomes 99 and row 3 is deleted. Rows 1 and 2 remain, so count is 2 and sum is
  // 109.
  Lib().remove(&c.ca, "NDB-4", 0, 0);
  ASSERT_EQ(c.ca.sqlcode, 0) << c.Message();
  Descriptor table(1);
  table.Bind(0, DT_STRING, 129);
  // describe_names gives the table behind the cursor, stock.
  Lib().describe_names(&c.ca, nullptr, nullptr, nullptr, "NDB-4", table.get(), kDescribeNamesLong, DB_NAMES_TABLE);
  EXPECT_EQ(table.Text(0), "stock");
  Lib().close(&c.ca, "NDB-4");
  Lib().commit(&c.ca, 0);
  std::int16_t check = Prepare(c, "select count(*), sum(qty) from stock");
  Descriptor out(2);
  out.Bind(0, DT_INT, 4);
  out.Bind(1, DT_INT, 4);
  Lib().execute(&c.ca, nullptr, "NDB", &check, nullptr, out.get());
  EXPECT_EQ(out.Int(0), 2);
  EXPECT_EQ(out.Int(1), 10 + 99);
  // A read-only cursor refuses changes.
  Lib().open(&c.ca, "NDB-5", nullptr, "NDB", &sel, nullptr, nullptr, 0, CUR_READONLY);
  Lib().fetch_array(&c.ca, "NDB-5", DB_FETCH_ABSOLUTE, 1, row.get(), nullptr, 0, 1);
  Lib().remove(&c.ca, "NDB-5", 0, 0);
  // The same prepared select opened as read-only rejects the delete with -1018.
  EXPECT_EQ(c.ca.sqlcode, -1018);
}

TEST(LibraryBuilds, OlderLibrariesAnswerTheVersionCheckAsTheyShould) {
  struct Case {
    const char* file;
    bool has_check;
    unsigned first_accepted;  // 0: none of 11..6
    bool has_explain;
  } cases[] = {
      {"dblib10.dll", true, 11, true},          {"dblib9.dll", true, 9, true},
      {"dblib_if5.dll", true, 0, true},         {"dblib_if4.dll", false, 0, true},
      {"dblib_noexplain.dll", true, 11, false},
  };
  // Each file is loaded on its own. The test checks whether db_version_check exists and whether
  // dbpp_explain exists, and that every required session entry and every other statement entry is
  // present.
  for (const auto& k : cases) {
    DbLib lib(k.file);
    auto check = lib.Get<db_version_check_fn>("db_version_check");
    EXPECT_EQ(check != nullptr, k.has_check) << k.file;
    if (check) {
      unsigned first = 0;
      // Versions are tried from 11 down to 6, and the loop stops at the first one accepted. dblib9
      // turns down 11 and 10 and accepts 9. dblib_if5 accepts none of them, so first stays 0.
      for (unsigned v = 11; v >= 6 && !first; --v)
        if (check(v)) first = v;
      EXPECT_EQ(first, k.first_accepted) << k.file;
    }
    EXPECT_EQ(lib.Symbol("dbpp_explain") != nullptr, k.has_explain) << k.file;
    for (const auto& e : kSessionEntries)
      if (e.required) {
        EXPECT_NE(lib.Symbol(e.name), nullptr) << k.file << " " << e.name;
      }
    for (const char* name : kStatementEntries)
      if (std::string(name) != "dbpp_explain") {
        EXPECT_NE(lib.Symbol(name), nullptr) << k.file << " " << name;
      }
  }
}

TEST_F(LibraryEngine, InterfaceFourLibraryTakesTheCompatibilityAreaSecond) {
  StartShopEngine();
  DbLib old("dblib_if4.dll");
  SQLCA ca{};
  ASSERT_EQ(old.init(&ca), 1);
  ASSERT_EQ(old.connect(&ca, ShopConnectString().c_str()), 1);
  // compat holds pointers to four, so four is static, which keeps the pointed-to value alive for
  // the calls below.
  static const std::uint16_t four = 4;
  DbCompatibilityArea compat{};
  compat.version_word_1 = compat.version_word_2 = &four;
  // In this interface the library's execute_imm and commit take the compatibility area as their
  // second argument. Both version words point at 4. init must come before connect, and fini after
  // disconnect.
  auto imm = old.Get<dbpp_execute_imm_compat_fn>("dbpp_execute_imm");
  auto commit = old.Get<dbpp_commit_compat_fn>("dbpp_commit");
  imm(&ca, &compat, "create table old_style(v int)", 2);
  EXPECT_EQ(ca.sqlcode, 0);
  commit(&ca, &compat, 0);
  EXPECT_EQ(ca.sqlcode, 0);
  old.disconnect(&ca, nullptr);
  old.fini(&ca);
}

}  // namespace
}  // namespace rudoz::testing
