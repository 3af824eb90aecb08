// The layer against the real client library and engine processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>

#include "nativedb/asa_session.h"
#include "nativedb/asa_sql.h"
#include "platform/platform.h"
#include "platform/workstation/workstation.h"
#include "standins/db/db_fixture.h"

namespace rudoz::nativedb {
namespace {

using rudoz::testing::DbWorkstation;
using rudoz::testing::kShopDb;

// The program directory inside the test workstation. SetUp copies the library builds here, so a
// session can load one by file name alone.
constexpr char kProgramDir[] = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\";

// Each test gets a fresh workstation with an engine process serving the shop database, and a
// connected session_ with q_ attached. The libraries must be copied and the engine started before
// the platform is opened and Login and Connect run. TearDown detaches q_ first, then disconnects.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"dblib10.dll", "dblib9.dll", "dblib_if5.dll", "dblib_if4.dll", "dblib_noexplain.dll"})
      std::filesystem::copy_file(std::string(RUDOZ_TEST_DBLIB_DIR) + "/" + file,
                                 ws_.HostPath(std::string(kProgramDir)) + "/" + file,
                                 std::filesystem::copy_options::overwrite_existing);
    // SpawnEngine's result is kept as a pid so that tests can signal the engine; only a value
    // above 0 counts as started.
    engine_ = ws_.SpawnEngine({"-n", "KVPR5SERVER1", kShopDb});
    ASSERT_GT(engine_, 0);
    platform_ = platform::Workstation::Open(ws_.folder());
    scope_ = std::make_unique<platform::ScopedPlatform>(*platform_);
    Login(session_);
    session_.Connect();
    q_.SetSession(&session_);
  }
  void TearDown() override {
    q_.SetSession(nullptr);
    session_.Disconnect();
  }
  // Fills the login fields for the fixture engine over TCP. The library argument lets a test
  // choose which client build to load.
  static void Login(TAsaSession& s, const char* library = "dblib10.dll") {
    s.SetLibraryFile(library);
    s.LoginEngineName = "KVPR5SERVER1";
    s.ClientParams = "commlinks=tcpip{host=SERVER1;to=5;verify=no}";
    s.LoginUser = "dba";
    s.LoginPassword = "wrtFeqhnzbol";
  }
  // Because this is a void helper, a failing ASSERT returns only from the helper. The SQL and the
  // session's error text go into the failure message.
  void Exec(const std::string& sql) { ASSERT_TRUE(q_.ExecuteImmediate(sql)) << sql << ": " << session_.LastErrorText; }
  // Creates table N and, when rows is above 0, fills IDs 1 to rows with name1, name2 and so on in
  // a single recursive insert. It then commits.
  void Numbers(int rows) {
    Exec("create table N(ID int primary key, NAME varchar(40))");
    if (rows > 0)
      Exec("insert into N with recursive g(x) as (select 1 union all select x + 1 from g where x < " +
           std::to_string(rows) + ") select x, 'name' || x from g");
    session_.Commit();
  }
  // -1 stands for a first field that could not be read as an integer.
  std::int64_t Id() { return q_.FieldValue(0).ToInt64().value_or(-1); }

  DbWorkstation ws_;
  pid_t engine_ = -1;
  std::unique_ptr<platform::Workstation> platform_;
  std::unique_ptr<platform::ScopedPlatform> scope_;
  TAsaSession session_;
  TAsaSQL q_;
};

// Each build is connected on its own session. Whatever interface version it reports, it must still
// prepare and open a catalogue cursor.
TEST_F(EngineTest, InterfaceVersionsOfTheLibraryBuilds) {
  struct {
    const char* file;
    int version;
  } cases[] = {{"dblib9.dll", 9}, {"dblib_if5.dll", 5}, {"dblib_if4.dll", 4}, {"dblib_noexplain.dll", 11}};
  for (const auto& c : cases) {
    TAsaSession s;
    Login(s, c.file);
    s.Connect();
    EXPECT_EQ(s.InterfaceVersion(), c.version) << c.file;
    TAsaSQL q;
    q.SetSession(&s);
    ASSERT_TRUE(q.PrepareCursor("select count(*) from SYS.SYSTABLE")) << c.file << ": " << s.LastErrorText;
    ASSERT_TRUE(q.OpenCursor()) << c.file;
    EXPECT_GE(q.FieldValue(0).ToInt64().value_or(-1), 0);
  }
}

TEST_F(EngineTest, NavigationOverTheEngine) {
  Numbers(1000);
  // The counts range from an empty result up to the whole table.
  for (int n : {0, 1, 3, 25, 26, 1000}) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(q_.PrepareCursor("select ID, NAME from N where ID <= " + std::to_string(n) + " order by ID"));
    ASSERT_EQ(q_.OpenCursor(), n > 0);
    // OpenCursor already stands on the first row, so that row is counted before Next. An empty
    // result makes OpenCursor return false.
    int seen = n > 0 ? 1 : 0;
    while (q_.Next()) EXPECT_EQ(Id(), ++seen);
    EXPECT_EQ(seen, n);
    EXPECT_TRUE(q_.Eof());
    if (n == 0) continue;
    // With three rows, the fetch block size shrinks to exactly those three.
    if (n == 3) {
      EXPECT_EQ(q_.RowsPerFetch(), 3);
    }
    ASSERT_TRUE(q_.Last());
    EXPECT_EQ(Id(), n);
    while (q_.Prior()) EXPECT_EQ(Id(), --seen);
    EXPECT_EQ(seen, 1);
    // MoveTo is zero based: for n = 25, MoveTo(12) lands on ID 13.
    ASSERT_TRUE(q_.MoveTo(n / 2));
    EXPECT_EQ(Id(), n / 2 + 1);
    EXPECT_EQ(q_.FieldValue("NAME").Text(), "name" + std::to_string(n / 2 + 1));
  }
}

// Each value goes in as a parameter and is read back, and each column's mapped TNativeFieldType is
// checked. decimal(19,4) maps to currency but decimal(15,2) maps to float. Long varchar and long
// binary map to memo and blob.
TEST_F(EngineTest, EveryColumnTypeRoundTripsThroughParameters) {
  Exec(
      "create table A(I int, SI smallint, TI tinyint, BI bigint, UI unsigned int, D double, F float, "
      "CUR decimal(19,4), DEC decimal(15,2), S varchar(40), C char(5), DT date, TM time, TS timestamp, B bit, "
      "BIN binary(16), LV long varchar, LB long binary)");
  ASSERT_TRUE(q_.PrepareStatement("insert into A values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  // Adding a time to a date gives a date-time value, here 3 Dec 2008 at 14:05:09.
  const double ts = EncodeDate(2008, 12, 3) + EncodeTime(14, 5, 9, 0);
  ASSERT_TRUE(q_.ExecuteStatement(
      {Variant(-7), Variant(12), Variant(5), Variant(std::int64_t{1} << 40), Variant(std::int64_t{4000000000}),
       Variant(2.5), Variant(1.5), Variant::Currency(12.3456), Variant(3.25), Variant("text"), Variant("ab"),
       Variant::Date(EncodeDate(2008, 12, 3)), Variant::Date(EncodeTime(14, 5, 9, 0)), Variant::Date(ts), Variant(true),
       Variant(Bytes{1, 2, 3}), Variant(std::string(9000, 'm')), Variant(Bytes(100000, 0x5A))}))
      << session_.LastErrorText;
  ASSERT_TRUE(q_.PrepareCursor("select * from A"));
  ASSERT_TRUE(q_.OpenCursor()) << session_.LastErrorText;
  struct {
    const char* name;
    TNativeFieldType type;
  } types[] = {{"I", nftInteger}, {"SI", nftInteger}, {"TI", nftInteger},   {"BI", nftLargeInt}, {"UI", nftInteger},
               {"D", nftFloat},   {"F", nftFloat},    {"CUR", nftCurrency}, {"DEC", nftFloat},   {"S", nftString},
               {"C", nftString},  {"DT", nftDate},    {"TM", nftTime},      {"TS", nftDateTime}, {"B", nftBoolean},
               {"BIN", nftBytes}, {"LV", nftMemo},    {"LB", nftBlob}};
  for (const auto& t : types) {
    ASSERT_NE(q_.FindField(t.name), nullptr) << t.name;
    EXPECT_EQ(q_.FindField(t.name)->FieldType, t.type) << t.name;
  }
  EXPECT_EQ(q_.FieldValue("I").ToInt64(), -7);
  EXPECT_EQ(q_.FieldValue("BI").ToInt64(), std::int64_t{1} << 40);
  EXPECT_EQ(q_.FieldValue("UI").ToInt64(), 4000000000);
  EXPECT_NEAR(*q_.FieldValue("CUR").ToDouble(), 12.3456, 1e-9);
  EXPECT_EQ(q_.FieldValue("S").Text(), "text");
  EXPECT_NEAR(*q_.FieldValue("DT").ToDouble(), EncodeDate(2008, 12, 3), 1e-9);
  EXPECT_NEAR(*q_.FieldValue("TM").ToDouble(), EncodeTime(14, 5, 9, 0), 1e-6);
  EXPECT_NEAR(*q_.FieldValue("TS").ToDouble(), ts, 1e-6);
  EXPECT_EQ(q_.FieldValue("B"), Variant(true));
  EXPECT_EQ(q_.FieldValue("BIN"), Variant(Bytes{1, 2, 3}));
  EXPECT_EQ(q_.FieldValue("LV").Text(), std::string(9000, 'm'));
  EXPECT_EQ(q_.FieldValue("LB"), Variant(Bytes(100000, 0x5A)));
  // The server variables were dropped: the same statement runs again.
  ASSERT_TRUE(q_.PrepareStatement("insert into A (I, LV) values (?, ?)"));
  EXPECT_TRUE(q_.ExecuteStatement({Variant(1), Variant(std::string(9000, 'n'))})) << session_.LastErrorText;
  EXPECT_TRUE(q_.ExecuteStatement({Variant(2), Variant(std::string(9000, 'o'))})) << session_.LastErrorText;
}

// The row inserted inside StartTransaction is gone after Rollback. The prepared insert outside a
// transaction is committed by itself, so a second session sees ID 2 as the only row.
TEST_F(EngineTest, TransactionsCommitAndRollBack) {
  Numbers(0);
  session_.StartTransaction();
  Exec("insert into N values (1, 'one')");
  session_.Rollback();
  ASSERT_TRUE(q_.PrepareStatement("insert into N values (?, ?)"));
  ASSERT_TRUE(q_.ExecuteStatement({Variant(2), Variant("two")}));  // committed automatically
  TAsaSession other;
  Login(other);
  other.Connect();
  TAsaSQL q;
  q.SetSession(&other);
  ASSERT_TRUE(q.PrepareCursor("select ID from N"));
  ASSERT_TRUE(q.OpenCursor());
  EXPECT_EQ(q.FieldValue(0).ToInt64(), 2);
  EXPECT_FALSE(q.Next());
}

TEST_F(EngineTest, AKilledEngineEndsTheSessionWithItsError) {
  Numbers(1000);
  int terminated = 0;
  session_.OnConnectionTerminated = [&](TNativeSession&) { ++terminated; };
  // Ten rows per fetch keep the cursor going back to the server for the 1000 rows, so a later Next
  // must reach the dead engine.
  q_.SetFetchRows(10);
  ASSERT_TRUE(q_.PrepareCursor("select ID, NAME from N order by ID"));
  ASSERT_TRUE(q_.OpenCursor());
  ::kill(engine_, SIGKILL);
  // The loop also ends if the cursor closes itself when the connection drops.
  while (q_.IsOpen() && q_.Next()) {
  }
  EXPECT_FALSE(session_.Connected());
  EXPECT_EQ(terminated, 1);
  // The session must be disconnected, OnConnectionTerminated must run exactly once, and the error
  // code must be one of the two accepted values.
  EXPECT_TRUE(session_.LastErrorCode == -308 || session_.LastErrorCode == -101) << session_.LastErrorCode;
  // The dead session is not reconnected, so preparing fails.
  EXPECT_FALSE(q_.PrepareCursor("select 1"));
}

// The procedure runs two selects. The cursor first gives the 25 IDs, more than one 10-row fetch
// block. NextResultSet then moves to a one-row set with columns A and B. PrepareCursor on the call
// must report VariableResult.
TEST_F(EngineTest, AProcedureHandsItsResultSetsOverOneAfterTheOther) {
  Numbers(40);
  Exec(
      "create procedure two_sets(in upto int) begin select ID from N where ID <= upto order by ID; "
      "select 'x' || upto as A, upto * 2 as B; end");
  q_.SetFetchRows(10);
  ASSERT_TRUE(q_.PrepareCursor("call two_sets(25)")) << session_.LastErrorText;
  EXPECT_TRUE(q_.VariableResult());
  ASSERT_TRUE(q_.OpenCursor()) << session_.LastErrorText;
  ASSERT_EQ(q_.FieldCount(), 1);
  int seen = 1;  // more rows than one fetch block
  EXPECT_EQ(Id(), 1);
  while (q_.Next()) EXPECT_EQ(Id(), ++seen);
  EXPECT_EQ(seen, 25);
  ASSERT_TRUE(q_.NextResultSet()) << session_.LastErrorText;
  ASSERT_EQ(q_.FieldCount(), 2);
  EXPECT_EQ(q_.FieldValue("A").Text(), "x25");
  EXPECT_EQ(q_.FieldValue("B").ToInt64(), 50);
  EXPECT_FALSE(q_.Next());
  EXPECT_FALSE(q_.NextResultSet());
  EXPECT_FALSE(q_.MoreResults());
  // The same prepared cursor runs the procedure again.
  q_.CloseCursor();
  ASSERT_TRUE(q_.OpenCursor()) << session_.LastErrorText;
  EXPECT_EQ(Id(), 1);
}

TEST_F(EngineTest, WorkgroupConnectFindsARunningServerOrStartsOne) {
  // The fixture's engine serves the shop database: the first connect finds it.
  TAsaSession found;
  Login(found);
  found.SetServerType(stWorkgroup);
  found.Connect();
  EXPECT_TRUE(found.Connected());
  found.Disconnect();

  // No server serves the practice database yet: the connect starts one and connects to it. (One
  // engine per workstation holds the TCP port, so the shop's engine ends first; it stays a
  // zombie, reaped by the workstation that started it.)
  q_.SetSession(nullptr);
  session_.Disconnect();
  ::kill(engine_, SIGTERM);
  siginfo_t ended{};
  // waitid blocks until the engine has exited, so the TCP port is free before the practice engine
  // starts. WNOWAIT leaves the child unreaped.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(engine_), &ended, WEXITED | WNOWAIT), 0);
  // The practice database file, with user dba, is created before any connect asks for it.
  ASSERT_EQ(ws_.RunEngineProgram({"--create", "C:\\Data\\Shop\\Practice.db", "--user", "dba", "sql"}), 0);
  auto practice = [](TAsaSession& s) {
    s.SetLibraryFile("dblib10.dll");
    s.SetServerType(stWorkgroup);
    // The start command and the charset go in the server parameters. The first workgroup connect
    // runs that command because no PRACTICE server answers.
    s.SetServerParams(std::string("start=") + rudoz::testing::kEngineWindowsPath + " -qi;charset=cp1252");
    s.LoginEngineName = "PRACTICE";
    s.LoginDatabase = "C:\\Data\\Shop\\Practice.db";
    s.LoginUser = "dba";
    s.LoginPassword = "sql";
  };
  TAsaSession starter;
  practice(starter);
  starter.Connect();
  ASSERT_TRUE(starter.Connected());
  TAsaSQL q;
  q.SetSession(&starter);
  ASSERT_TRUE(q.ExecuteImmediate("create table Till(N int primary key)")) << starter.LastErrorText;
  ASSERT_TRUE(q.ExecuteImmediate("insert into Till values (7)")) << starter.LastErrorText;
  starter.Commit();

  // A second workgroup member finds the server the first one started.
  TAsaSession member;
  practice(member);
  member.Connect();
  ASSERT_TRUE(member.Connected());
  TAsaSQL m;
  m.SetSession(&member);
  ASSERT_TRUE(m.PrepareCursor("select N from Till"));
  ASSERT_TRUE(m.OpenCursor()) << member.LastErrorText;
  EXPECT_EQ(m.FieldValue(0).ToInt64(), 7);
  m.SetSession(nullptr);
  q.SetSession(nullptr);
  member.Disconnect();
  starter.Disconnect();
  // After both sessions disconnect, the engine the connect started is stopped by name through the
  // client library's stop_engine.
  rudoz::testing::Conn stop;
  rudoz::testing::Lib().stop_engine(&stop.ca, "eng=PRACTICE");
}

}  // namespace
}  // namespace rudoz::nativedb
