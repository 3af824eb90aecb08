/*
 * Drives TAsaSession against test client libraries placed in a workstation and checks what the
 * library was asked. Each test installs a library, gives the session the usual login, reaches the
 * library's state through the session, which loads the interface, and scripts return codes there
 * before the call under test. The cases cover the connect sequence per server type and library
 * version, the machine-wide workgroup mutex, options set after connecting, how codes become
 * warnings, errors or a lost connection, callbacks, transactions, pings, streaming and server type
 * changes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_library.h"
#include "nativedb/asa_sql.h"
#include "nativedb/named_mutex.h"

namespace rudoz::nativedb {
namespace {

using testing::FakeLibraryTest;

// Keeps only engine start, connect and engine stop calls, so the expected sequences ignore option,
// callback and other traffic.
std::vector<std::string> ConnectCalls(const fakedb::State& st) {
  std::vector<std::string> out;
  for (const auto& c : st.calls)
    if (c.rfind("db_start_", 0) == 0 || c.rfind("db_string_connect", 0) == 0 || c.rfind("db_stop_engine", 0) == 0)
      out.push_back(c);
  return out;
}

// Calls as the library records them: the entry name, a blank, then its argument. The v10 start
// string carries the database file and name, the v5 one only the server parameters and engine,
// which is why old servers need kStartDb.
const std::string kConn = "db_string_connect eng=SHOP;dbn=Shop;uid=dba;pwd=sql";
const std::string kStart10 = "db_start_engine -c 8m;eng=SHOP;dbf=C:\\Data\\Shop.db;dbn=Shop";
const std::string kStart5 = "db_start_engine -c 8m;eng=SHOP";
const std::string kStartDb = "db_start_database eng=SHOP;dbf=C:\\Data\\Shop.db;dbn=Shop";
const std::string kStop = "db_stop_engine eng=SHOP";

// One connect scenario: connectCodes answer successive db_string_connect calls (0 once used up),
// startEngine and startDatabase are what those entries answer, calls is the expected ConnectCalls
// list and error the code the failure must carry.
struct ConnectCase {
  const char* name;
  const char* fake;
  TAsaServerType type;
  std::vector<std::int32_t> connectCodes;
  std::int32_t startEngine;
  std::int32_t startDatabase;
  std::vector<std::string> calls;
  std::int32_t error;  // 0: connected
};

class ConnectSequence : public FakeLibraryTest, public ::testing::WithParamInterface<ConnectCase> {};

// Codes are scripted after State has loaded the library and before Connect; a failure must raise
// with the same code and text the session keeps, and leave it disconnected.
TEST_P(ConnectSequence, FollowsTheServerType) {
  const ConnectCase& c = GetParam();
  OpenWith(c.fake);
  TAsaSession s;
  Login(s);
  s.SetServerParams("-c 8m");
  s.SetServerType(c.type);
  auto& st = State(s);
  st.connectCodes.assign(c.connectCodes.begin(), c.connectCodes.end());
  st.startEngineCode = c.startEngine;
  st.startDatabaseCode = c.startDatabase;
  if (c.error == 0) {
    s.Connect();
    EXPECT_TRUE(s.Connected());
  } else {
    try {
      s.Connect();
      ADD_FAILURE() << c.name;
    } catch (const EAsaException& e) {
      EXPECT_EQ(e.ErrorCode(), c.error) << c.name;
      EXPECT_EQ(s.LastErrorCode, c.error);
      EXPECT_EQ(std::string(e.what()), s.LastErrorText);
    }
    EXPECT_FALSE(s.Connected());
  }
  EXPECT_EQ(ConnectCalls(st), c.calls) << c.name;
}

// Client: only connect; after an invalid login the v5 library also stops the engine, v10 does not.
// Server: start then connect; -96 on start adds a database start, and a later failed connect stops
// nothing, while a failed connect after a clean start stops the engine. Old servers always start
// the database; -816 there still connects, -82 stops the engine. Workgroup: connect first; -100
// starts the engine and connects again, -77 leads through -96 to a database start, -103 starts
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Servers, ConnectSequence,
    ::testing::Values(
        ConnectCase{"client", "fakedb_v10", stClient, {}, 0, 0, {kConn}, 0},
        ConnectCase{"client, invalid login, old library stops the engine",
                    "fakedb_v5",
                    stClient,
                    {-103},
                    0,
                    0,
                    {kConn, kStop},
                    -103},
        ConnectCase{"client, invalid login", "fakedb_v10", stClient, {-103}, 0, 0, {kConn}, -103},
        ConnectCase{"server", "fakedb_v10", stServer, {}, 0, 0, {kStart10, kConn}, 0},
        ConnectCase{"server already running", "fakedb_v10", stServer, {}, -96, 0, {kStart10, kStartDb, kConn}, 0},
        ConnectCase{"server already running, connect fails: not ours to stop",
                    "fakedb_v10",
                    stServer,
                    {-103},
                    -96,
                    0,
                    {kStart10, kStartDb, kConn},
                    -103},
        ConnectCase{"server started, connect fails: stopped again",
                    "fakedb_v10",
                    stServer,
                    {-103},
                    0,
                    0,
                    {kStart10, kConn, kStop},
                    -103},
        ConnectCase{
            "old server starts the database itself", "fakedb_v5", stServer, {}, 0, 0, {kStart5, kStartDb, kConn}, 0},
        ConnectCase{
            "old server, database already there", "fakedb_v5", stServer, {}, 0, -816, {kStart5, kStartDb, kConn}, 0},
        ConnectCase{
            "old server, database start fails", "fakedb_v5", stServer, {}, 0, -82, {kStart5, kStartDb, kStop}, -82},
        ConnectCase{"server start fails", "fakedb_v10", stServer, {}, -80, 0, {kStart10}, -80},
        ConnectCase{"workgroup finds the server", "fakedb_v10", stWorkgroup, {}, 0, 0, {kConn}, 0},
        ConnectCase{
            "workgroup starts the server", "fakedb_v10", stWorkgroup, {-100}, 0, 0, {kConn, kStart10, kConn}, 0},
        ConnectCase{"workgroup, database not started",
                    "fakedb_v10",
                    stWorkgroup,
                    {-77, -103},
                    -96,
                    0,
                    {kConn, kStart10, kStartDb, kConn},
                    -103},
        ConnectCase{"workgroup, invalid login", "fakedb_v10", stWorkgroup, {-103}, 0, 0, {kConn}, -103}));

TEST_F(FakeLibraryTest, WorkgroupConnectWaitsForTheMachineWideMutex) {
  OpenWith("fakedb_v10");
  TAsaSession s;
  Login(s);
  s.SetServerType(stWorkgroup);
  // Taking the mutex with a zero wait succeeds at once because nothing else holds it yet.
  TNamedMutex other("ASA_CONNECTION_TIMING_MUTEX");
  ASSERT_TRUE(other.Wait(0));
  // Another holder keeps it: the connect waits out its time-out and goes ahead regardless.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Release();
  });
  auto start = std::chrono::steady_clock::now();
  s.Connect();
  release.join();
  // The bound is below the 300 ms hold so timer granularity cannot fail the test; the connect
  // still succeeds.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_TRUE(s.Connected());
  // Released after the connect: another can take it at once.
  EXPECT_TRUE(other.Wait(0));
}

// The isolation level set while disconnected is only stored and applied at connect, together with
// row_counts ON and ansi_update_constraints OFF, which differ from the library's defaults. While
// connected the level is set at once: atSerializable arrives as 3, atReadCommitted as 1. On a
// database named utility_db no option is set or read.
TEST_F(FakeLibraryTest, OptionsAfterConnectingAndNotOnTheUtilityDatabase) {
  OpenWith("fakedb_v10");
  {
    TAsaSession s;
    Login(s);
    s.SetTransIsolation(atReadCommitted);  // only stored while disconnected
    auto& st = State(s);
    EXPECT_TRUE(CallsStartingWith(st, "dbpp_setoption").empty());
    s.Connect();
    EXPECT_EQ(CallsStartingWith(st, "dbpp_setoption"),
              (std::vector<std::string>{"dbpp_setoption isolation_level=1", "dbpp_setoption row_counts=ON",
                                        "dbpp_setoption ansi_update_constraints=OFF"}));
    // The major number of the library's version text "10.0.1.3960".
    EXPECT_EQ(s.ServerVersion(), 10);
    s.SetTransIsolation(atSerializable);  // applied at once while connected
    EXPECT_EQ(st.options["isolation_level"], "3");
    s.SetWantRowCounts(false);
    EXPECT_EQ(st.options["row_counts"], "OFF");
    s.Disconnect();
  }
  {
    TAsaSession s;
    Login(s);
    s.SetTransIsolation(atReadCommitted);
    auto& st = State(s);
    // Cleared so that only this connect's calls are checked for options.
    st.calls.clear();
    st.databaseName = "utility_db";
    s.Connect();
    EXPECT_TRUE(CallsStartingWith(st, "dbpp_setoption").empty());
    EXPECT_TRUE(CallsStartingWith(st, "dbpp_getoption").empty());
  }
}

// Codes are sorted three ways: 200 is a warning, making Commit return false with a "Warning:" text
// but neither raising nor calling OnError; 122 counts as success and clears the text; -193 raises
// with its text, calls OnError once and keeps the connection.
TEST_F(FakeLibraryTest, ErrorCheckForWarningsErrorsAndLostConnections) {
  OpenWith("fakedb_v10");
  TAsaSession s;
  Login(s);
  int errors = 0, terminated = 0;
  s.OnError = [&](TNativeSession&) { ++errors; };
  s.OnConnectionTerminated = [&](TNativeSession&) { ++terminated; };
  s.WantExceptions = true;
  s.Connect();
  auto& st = State(s);

  st.commitCode = 200;  // a warning: reported, never raised
  EXPECT_FALSE(s.Commit());
  EXPECT_EQ(s.LastErrorCode, 200);
  EXPECT_EQ(s.LastErrorText, "Warning: Message 200 (01000)");
  EXPECT_EQ(errors, 0);

  st.commitCode = 122;  // counted as success
  EXPECT_TRUE(s.Commit());
  EXPECT_EQ(s.LastErrorText, "");

  st.commitCode = -193;
  try {
    s.Commit();
    ADD_FAILURE();
  } catch (const EAsaException& e) {
    EXPECT_STREQ(e.what(), "Error -193: Message -193 (40001)");
    EXPECT_EQ(e.ErrorCode(), -193);
  }
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(s.Connected());

  s.WantExceptions = false;
  st.commitCode = 0;
  st.connectionDead = true;
  // With exceptions off the dead connection makes Commit return false with -308; the session ends
  // disconnected, fires OnConnectionTerminated once and OnError a second time.
  EXPECT_FALSE(s.Commit());
  EXPECT_EQ(s.LastErrorCode, -308);
  EXPECT_EQ(s.LastErrorText, "Error -308: Message -308");
  EXPECT_FALSE(s.Connected());
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(errors, 2);
}

// Connect registers callbacks 9, 0, 1 and 7; the three debug messages are seen during the connect,
// before the message callback is called by hand.
TEST_F(FakeLibraryTest, CallbacksReachTheirSessionWithTheirShapes) {
  OpenWith("fakedb_v10");
  TAsaSession s;
  Login(s);
  std::vector<std::string> seen;
  s.OnServerStart = [&](TNativeSession&) { seen.push_back("start"); };
  s.OnServerMessage = [&](TNativeSession&, TServerMessageType t, int code, const std::string& msg) {
    seen.push_back("message " + std::to_string(static_cast<int>(t)) + " " + std::to_string(code) + " " + msg);
  };
  s.OnDebugMessage = [&](TNativeSession&, const std::string& msg) { seen.push_back("debug [" + msg + "]"); };
  s.OnServerWait = [&](TNativeSession&, bool& abort) {
    seen.push_back("wait");
    abort = true;
  };
  s.Connect();
  auto& st = State(s);
  EXPECT_EQ(CallsStartingWith(st, "db_register_a_callback"),
            (std::vector<std::string>{"db_register_a_callback 9 on", "db_register_a_callback 0 on",
                                      "db_register_a_callback 1 on", "db_register_a_callback 7 on"}));
  auto message = reinterpret_cast<dbabi::db_callback_message_fn>(st.callbacks.at(7));
  // Message types 0 to 3 reach the handler as kinds 1 to 4 and type 9 as kind 0; the length
  // argument 5 cuts "hello world" to "hello".
  for (std::uint16_t type : {0, 1, 2, 3, 9}) message(&s.SQLCA(), type, 100 + type, 5, "hello world");
  reinterpret_cast<dbabi::db_callback_notify_fn>(st.callbacks.at(0))(&s.SQLCA());
  reinterpret_cast<dbabi::db_callback_notify_fn>(st.callbacks.at(1))(&s.SQLCA());
  // Callback 0 reaches OnServerStart and callback 1 OnServerWait; the wait handler sets abort,
  // which the session turns into db_cancel_request.
  EXPECT_EQ(seen, (std::vector<std::string>{"debug []", "debug [connecting]", "debug [connected]",
                                            "message 1 100 hello", "message 2 101 hello", "message 3 102 hello",
                                            "message 4 103 hello", "message 0 109 hello", "start", "wait"}));
  EXPECT_TRUE(Called(st, "db_cancel_request"));

  st.calls.clear();
  s.Disconnect();
  // Disconnect commits, disconnects and then turns off callback kinds 9, 8, 7, 0, 2 and 1 in that
  // order.
  EXPECT_EQ(st.calls, (std::vector<std::string>{"dbpp_commit", "db_string_disconnect null",
                                                "db_register_a_callback 9 off", "db_register_a_callback 8 off",
                                                "db_register_a_callback 7 off", "db_register_a_callback 0 off",
                                                "db_register_a_callback 2 off", "db_register_a_callback 1 off"}));
}

// A second StartTransaction while one is open raises before reaching the library. GetServerVersion
// and GetConnectionInfo(1) return the library's version text and engine name.
TEST_F(FakeLibraryTest, TransactionsPingInformationAndHandles) {
  OpenWith("fakedb_v10");
  TAsaSession s;
  Login(s);
  s.Connect();
  auto& st = State(s);
  s.StartTransaction();
  EXPECT_TRUE(s.InTransaction());
  try {
    s.StartTransaction();
    ADD_FAILURE();
  } catch (const ENativeException& e) {
    EXPECT_STREQ(e.what(), "A user transaction is already in progress");
  }
  EXPECT_TRUE(s.Rollback());
  EXPECT_FALSE(s.InTransaction());
  EXPECT_TRUE(Called(st, "dbpp_rollback"));

  std::string text;
  EXPECT_TRUE(s.GetServerVersion(text));
  EXPECT_EQ(text, "10.0.1.3960");
  EXPECT_TRUE(s.GetConnectionInfo(1, text));
  EXPECT_EQ(text, "SHOP");

  EXPECT_TRUE(s.Ping("eng=SHOP;links=tcpip"));
  EXPECT_TRUE(Called(st, "db_string_ping_server eng=SHOP;links=tcpip"));
  EXPECT_TRUE(s.CancelRequest());  // nothing running: nothing to cancel

  // A buffer that is not a communication area is refused; nullptr selects the session's own SQLCA
  // again.
  char bad[136] = "NOTCA";
  try {
    s.SelectHandle(bad);
    ADD_FAILURE();
  } catch (const EAsaException& e) {
    EXPECT_STREQ(e.what(), "Invalid database handle");
  }
  s.SelectHandle(nullptr);
  EXPECT_EQ(s.CurrentSQLCA(), &s.SQLCA());
}

// The v4 library lacks the ping entry, so Ping takes the ENG value from the connection string,
// matched without letter case and kept with its blank, and asks db_find_engine for it.
TEST_F(FakeLibraryTest, PingWithoutThePingEntryLooksForTheEngine) {
  OpenWith("fakedb_v4");
  TAsaSession s;
  Login(s);
  auto& st = State(s);
  EXPECT_TRUE(s.Ping("links=tcpip;ENG=Shop 1;uid=dba"));
  EXPECT_TRUE(Called(st, "db_find_engine Shop 1"));
}

// While the session is being read, SetConnected(true) is only remembered and Loaded performs it;
// with ConnectOnLoading false, Loaded leaves the session disconnected.
TEST_F(FakeLibraryTest, StreamingRemembersConnectedUntilLoaded) {
  OpenWith("fakedb_v10");
  TAsaSession s;
  Login(s);
  s.BeginReading();
  s.SetConnected(true);
  EXPECT_FALSE(s.Connected());
  s.Loaded();
  EXPECT_TRUE(s.Connected());
  s.SetKeepConnection(false);  // disconnects at once
  EXPECT_FALSE(s.Connected());

  TAsaSession t;
  Login(t);
  t.ConnectOnLoading = false;
  t.BeginReading();
  t.SetConnected(true);
  t.Loaded();
  EXPECT_FALSE(t.Connected());
}

// The default server type is stClient, so setting it again changes nothing; any other type ends
// the connection.
TEST_F(FakeLibraryTest, ChangingTheServerTypeDisconnects) {
  OpenWith("fakedb_v10");
  TAsaSession s;
  Login(s);
  s.Connect();
  s.SetServerType(stClient);  // unchanged
  EXPECT_TRUE(s.Connected());
  s.SetServerType(stServer);
  EXPECT_FALSE(s.Connected());
}

}  // namespace
}  // namespace rudoz::nativedb
