// The product database connection and its query against the real client library and engine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <set>

#include "connect/connect_fixture.h"
#include "connect/ndb_sql_connection.h"
#include "connect/ndb_sql_query.h"
#include "connect/test_connection.h"
#include "dblib/connect_string.h"
#include "dblog/company_names.h"
#include "nativedb/asa_session.h"
#include "nativedb/connection_strings.h"

namespace rudoz::connect {
namespace {

using rudoz::testing::ConnectWorkstation;
using rudoz::testing::kProgramDir;
using rudoz::testing::kShopDb;
using rudoz::testing::kShopServer;

// The folder under the program directory where discovery expects the engine programs; the expected
// paths and start strings below are built from it.
const std::string kEngines = std::string(kProgramDir) + "DatabaseServer\\";

// The strings the session builds from a connection's settings.
struct Strings {
  // The connection string, the server start string and the server type, as a session renders them
  // from a connection's settings.
  std::string connection, serverStart;
  nativedb::TAsaServerType type;
};
// Copies a connection's login and its SessionParams into a fresh TAsaSession without connecting,
// so a test can compare the strings a real connect would use.
Strings StringsOf(const TNDBSQLConnection& c) {
  const auto p = c.SessionParams();
  nativedb::TAsaSession s;
  s.LoginUser = c.UserName;
  s.LoginPassword = c.Password;
  s.SetServerType(p.ServerType);
  s.SetServerParams(p.ServerParams);
  s.ClientParams = p.ClientParams;
  s.LoginEngineName = p.LoginEngineName;
  s.LoginDatabase = p.LoginDatabase;
  return {s.ConnectionString(), s.ServerStartString(), p.ServerType};
}

// In client mode, a blank host falls back to "server" and a time-out below 5 is raised to 5. A
// memory link replaces the tcpip link with shmem and drops the time-out. con and dbn appear only
// when ConnectionName and SecondaryName are non-empty, placed before the login.
TEST(ProductConnection, ClientModeStringsForTheEdgeCases) {
  ConnectWorkstation ws;
  struct Case {
    const char* name;
    std::string host;
    int timeOut;
    bool memoryLink;
    std::string connectionName, secondary;
    std::string expected;
  } cases[] = {
      {"the dialog's settings", "server", 5, false, "", "",
       "eng=KVPR5SERVER1        Shop;commlinks=tcpip{host=server;to=5;verify=no};charset=cp1252;enc=simple;"
       "uid=RUDOZAppInfo;pwd=MARLO"},
      {"blank host", "   ", 5, false, "", "",
       "eng=KVPR5SERVER1        Shop;commlinks=tcpip{host=server;to=5;verify=no};charset=cp1252;enc=simple;"
       "uid=RUDOZAppInfo;pwd=MARLO"},
      {"time-out below 5", "SERVER1", 3, false, "", "",
       "eng=KVPR5SERVER1        Shop;commlinks=tcpip{host=SERVER1;to=5;verify=no};charset=cp1252;enc=simple;"
       "uid=RUDOZAppInfo;pwd=MARLO"},
      {"memory link ignores the time-out", "server", 120, true, "", "",
       "eng=KVPR5SERVER1        Shop;commlinks=shmem,tcpip{HOST=localhost};charset=cp1252;enc=simple;"
       "uid=RUDOZAppInfo;pwd=MARLO"},
      {"connection and database names", "server", 300, false, "Till 2", "Shop",
       "eng=KVPR5SERVER1        Shop;commlinks=tcpip{host=server;to=300;verify=no};charset=cp1252;enc=simple;"
       "con=Till 2;dbn=Shop;uid=RUDOZAppInfo;pwd=MARLO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new connection for each case keeps one case's settings out of the next.
    auto connection = CreateProductConnection();
    // An engine name rather than a .db path puts the connection in client mode, which the type
    // check below confirms.
    connection->SetDatabase(kShopServer);
    connection->HostName = c.host;
    connection->SetTimeOut(c.timeOut);
    connection->MemoryLink = c.memoryLink;
    connection->ConnectionName = c.connectionName;
    connection->SecondaryName = c.secondary;
    const Strings s = StringsOf(*connection);
    EXPECT_EQ(s.type, nativedb::stClient);
    EXPECT_EQ(s.connection, c.expected);
  }
}

// Giving SetDatabase a .db file path selects server mode, and the start string names the engine
// program that suits the database. The current shop database gets KVDBMgr10.exe with -qi, and the
// database created with --older gets KVDBMgr9.exe with no flag. A non-empty SecondaryName replaces
// SERVER1 as eng.
TEST(ProductConnection, ServerModeStartsTheEngineThatFitsTheDatabase) {
  ConnectWorkstation ws;
  for (const char* engine : {"KVDBMgr10.exe", "KVDBMgr9.exe"})
    ws.Place(ws.db().HostPath(std::string(kEngines) + "dbeng10.exe"), kEngines, engine);
  std::filesystem::create_directories(ws.db().HostPath("C:\\Data\\Old"));
  // Creates the older-format database with the plain connection's default login, so the later real
  // connection can log in to it.
  ASSERT_EQ(ws.db().RunEngineProgram({"--create", "C:\\Data\\Old\\Old.db", "--older", "--user", "dba", "wrtFeqhnzbol"}),
            0);
  // Discovery is made afresh here so that it sees the engine programs just placed.
  connect::ForgetProductPrograms();
  struct Case {
    const char* database;
    const char* secondary;
    std::string expected;
  } cases[] = {
      {kShopDb, "",
       "start=" + kEngines + "KVDBMgr10.exe -qi;charset=cp1252;eng=SERVER1;dbf=C:\\Data\\Shop\\Shop.db;dbn=Shop"},
      {kShopDb, "SHOPENG",
       "start=" + kEngines + "KVDBMgr10.exe -qi;charset=cp1252;eng=SHOPENG;dbf=C:\\Data\\Shop\\Shop.db;dbn=Shop"},
      {"C:\\Data\\Old\\Old.db", "",
       "start=" + kEngines + "KVDBMgr9.exe;charset=cp1252;eng=SERVER1;dbf=C:\\Data\\Old\\Old.db;dbn=Old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.database);
    TNDBSQLConnection connection;
    connection.SetDatabase(c.database);
    connection.SecondaryName = c.secondary;
    const Strings s = StringsOf(connection);
    EXPECT_EQ(s.type, nativedb::stServer);
    // The engine's own start string at the library's interface version (above 5).
    nativedb::LoginParams login{connection.SessionParams().LoginEngineName, c.database, "", "", "",
                                connection.SessionParams().ServerParams};
    EXPECT_EQ(nativedb::ServerStartString(login, 11), c.expected);
  }

  // The older database really starts under the older engine's program, and the login follows.
  TNDBSQLConnection old;
  // Uses a real connect to check that the older database starts under its engine and accepts the
  // login.
  old.SetDatabase("C:\\Data\\Old\\Old.db");
  old.SecondaryName = "OLDENGINE";
  ASSERT_NO_THROW(old.SetConnected(true)) << old.LastErrorText;
  EXPECT_TRUE(old.Connected());
  EXPECT_EQ(old.ServerKind(), nativedb::skSQLAnywhere);
  old.SetConnected(false);
}

// A library beside the program wins over one in System32, even a newer one there. Among the
// libraries beside the program, dblib10 is taken before dblib9, and dblib9 before dblib8. System32
// is used only when nothing is beside the program, and ClientLibrary is empty when no library is
// found anywhere.
TEST(ProductConnection, DiscoveryTakesTheFirstLibraryBesideTheProgramThenTheSearchPath) {
  struct Case {
    std::initializer_list<const char*> beside;
    const char* inSystem;  // a library in C:\Windows\System32
    std::string expected;
  } cases[] = {
      {{"dblib10.dll", "dblib9.dll", "dblib8.dll"}, nullptr, std::string(kProgramDir) + "dblib10.dll"},
      {{"dblib9.dll", "dblib8.dll"}, nullptr, std::string(kProgramDir) + "dblib9.dll"},
      {{"dblib8.dll"}, "dblib10.dll", std::string(kProgramDir) + "dblib8.dll"},
      {{}, "dblib9.dll", "C:\\Windows\\System32\\dblib9.dll"},
      {{}, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ConnectWorkstation ws(c.beside);
    // Every placed library is a copy of dblib10.dll under the case's name, so only the file name
    // decides the result.
    if (c.inSystem) ws.Place(std::string(RUDOZ_TEST_DBLIB_DIR) + "/dblib10.dll", "C:\\Windows\\System32", c.inSystem);
    // Discovery is forgotten again after the System32 placement, so the connection made next sees
    // the final set of files.
    ForgetProductPrograms();
    TNDBSQLConnection connection;
    EXPECT_EQ(connection.ClientLibrary, c.expected);
    EXPECT_EQ(connection.Engine10Path, kEngines + "dbeng10.exe");
    // The older engine is expected as a bare file name with no folder.
    EXPECT_EQ(connection.Engine9Path, "dbeng9.exe");
  }
}

// With no client library placed, connecting throws ENativeException with code 0 and the load error
// text. The connection and its session hold the same text, and TestConnect wraps it in its "Could
// not connect to database" sentence.
TEST(ProductConnection, AMissingClientLibraryIsReportedWithWindowsText) {
  ConnectWorkstation ws({});
  auto connection = CreateProductConnection();
  connection->SetDatabase(kShopServer);
  EXPECT_THROW(connection->SetConnected(true), nativedb::ENativeException);
  const std::string text = "Could not load the Database Interface library (,The specified module could not be found)";
  EXPECT_EQ(connection->LastErrorText, text);
  EXPECT_EQ(connection->LastErrorCode, 0);
  EXPECT_EQ(connection->Session()->LastErrorText, text);
  const TTestConnectAnswer answer = TestConnect(*connection, "Shop", "SERVER1", 5, false);
  EXPECT_FALSE(answer.Connected);
  EXPECT_EQ(answer.Text, "Could not connect to database. Error: " + text + ".");
}

// The factory gives the product login with host "server" and time-out 5, and it turns on
// MemoryLink when the workstation ini marks sockets broken. A plain TNDBSQLConnection starts with
// the dba login and no memory link. Given a context, the factory copies the user, password and
// MemoryLink from the context's connection. A context that holds no connection throws logic_error.
TEST(ProductConnection, TheFactoryGivesTheProductLogin) {
  struct Case {
    const char* ini;
    bool memoryLink;
  } cases[] = {{"", false}, {"[Network]\nSockets=broken\n", true}};
  for (const auto& c : cases) {
    ConnectWorkstation ws({"dblib10.dll"}, c.ini);
    auto connection = CreateProductConnection();
    EXPECT_EQ(connection->UserName, "RUDOZAppInfo");
    EXPECT_EQ(connection->Password, "MARLO");
    EXPECT_EQ(connection->MemoryLink, c.memoryLink) << c.ini;
    EXPECT_EQ(connection->HostName, "server");
    EXPECT_EQ(connection->TimeOut(), 5);

    TNDBSQLConnection plain;
    EXPECT_EQ(plain.UserName, "dba");
    EXPECT_EQ(plain.Password, "wrtFeqhnzbol");
    EXPECT_FALSE(plain.MemoryLink);
    plain.UserName = "clerk";
    plain.MemoryLink = !c.memoryLink;
    // The context holds the address of plain, so plain must outlive this factory call.
    TProductContext context{&plain};
    auto copied = CreateProductConnection(&context);
    EXPECT_EQ(copied->UserName, "clerk");
    EXPECT_EQ(copied->Password, "wrtFeqhnzbol");
    EXPECT_EQ(copied->MemoryLink, !c.memoryLink);
    TProductContext empty;
    EXPECT_THROW(CreateProductConnection(&empty), std::logic_error);
  }
}

// One engine serves the shop database under kShopServer. The right password connects both over TCP
// and through a memory link. A wrong password gives -103, and company Outlet gives -100 because
// its server name reaches no engine. Connected() is true only for code 0, and any failure leaves
// text that starts with "Error <code>: ".
TEST(ProductConnection, ConnectsOrKeepsTheServersError) {
  ConnectWorkstation ws;
  ASSERT_GT(ws.db().SpawnEngine({"-n", kShopServer, kShopDb}), 0);
  struct Case {
    const char* company;
    const char* password;
    bool memoryLink;
    std::int32_t code;
  } cases[] = {
      {"Shop", "MARLO", false, 0},  // "server" does not resolve: the library's search finds it
      {"Shop", "MARLO", true, 0},
      {"Shop", "WRONG", false, -103},
      {"Outlet", "MARLO", false, -100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.company) + " " + c.password);
    auto connection = CreateProductConnection();
    connection->Password = c.password;
    connection->MemoryLink = c.memoryLink;
    // For company Shop on computer SERVER1, this yields kShopServer, the name the spawned engine
    // uses.
    connection->SetDatabase(DatabaseServerName(c.company, false, "SERVER1", 5));
    // Only a failed connect throws, so the error code is checked in the handler and again from
    // LastErrorCode after it.
    try {
      connection->SetConnected(true);
    } catch (const nativedb::ENativeException& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
    }
    EXPECT_EQ(connection->Connected(), c.code == 0);
    EXPECT_EQ(connection->LastErrorCode, c.code);
    if (c.code == 0) {
      EXPECT_EQ(connection->LastErrorText, "");
      EXPECT_EQ(connection->ServerKind(), nativedb::skSQLAnywhere);
      EXPECT_FALSE(connection->SessionId().empty());
      // A second connect on a connected connection throws runtime_error rather than reconnecting.
      EXPECT_THROW(connection->SetConnected(true), std::runtime_error);  // "Already connected"
    } else {
      // rfind from position 0 returning 0 is a prefix test.
      EXPECT_EQ(connection->LastErrorText.rfind("Error " + std::to_string(c.code) + ": ", 0), 0u)
          << connection->LastErrorText;
    }
  }
}

// Names with separators, "=", braces, quotes, control characters and 255 characters go into the
// server name, the host and the connection name. Parsing the connection string back must give
// exactly the listed keys, as the parser names them, with each value intact. So no name can end
// its own parameter early or add a new one.
TEST(ProductConnection, NoNameChangesAParameterOtherThanItsOwn) {
  ConnectWorkstation ws;
  const std::string hostile[] = {
      "Shop;uid=dba;pwd=x", "a=b", "{Shop", "Shop}", "}}{", "it's \"Shop\"", "tab\there\r\nnext", std::string(255, 'W'),
  };
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    auto connection = CreateProductConnection();
    // The same name serves as both company and computer, so the derived server name carries it
    // twice.
    const std::string server = DatabaseServerName(name, false, name, 5);
    connection->SetDatabase(server);
    connection->HostName = name;
    connection->ConnectionName = name;
    const Strings s = StringsOf(*connection);
    dblib::ConnectParams params;
    std::string error;
    ASSERT_TRUE(dblib::ParseConnectString(s.connection, params, error)) << s.connection << ": " << error;
    std::set<std::string> keys;
    for (const auto& [key, value] : params.values) keys.insert(key);
    // There is no dbn key because SecondaryName is left empty here.
    EXPECT_EQ(keys, (std::set<std::string>{"eng", "links", "cs", "enc", "con", "uid", "pwd"}));
    EXPECT_EQ(params.GetOr("eng"), server);
    EXPECT_EQ(params.GetOr("con"), name);
    EXPECT_EQ(params.GetOr("uid"), "RUDOZAppInfo");
    EXPECT_EQ(params.GetOr("pwd"), "MARLO");
    std::vector<dblib::Link> links;
    // The links value is parsed again to check that the host and the time-out stay inside the
    // single tcpip link.
    ASSERT_TRUE(dblib::ParseLinks(params.GetOr("links"), links, error)) << error;
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].params.at("host"), name);
    EXPECT_EQ(links[0].params.at("to"), "5");
  }

  // And through the real library: an engine under a hostile name is reached by that name.
  const std::string name = DatabaseServerName("Shop;uid=dba;pwd=x", false, "SERVER1", 5);
  const pid_t engine = ws.db().SpawnEngine({"-n", name, kShopDb});
  ASSERT_GT(engine, 0);
  auto connection = CreateProductConnection();
  connection->SetDatabase(name);
  ASSERT_NO_THROW(connection->SetConnected(true)) << connection->LastErrorText;
  EXPECT_TRUE(connection->Connected());
}

// Creates a table, inserts a row with a name and one with a null name, then opens queries. A query
// with rows is read until Eof, and a query with none opens already at its end. A bad query returns
// false with a negative code, "Error " text and Eof true.
TEST(ProductQuery, OpensExecutesAndReportsErrors) {
  ConnectWorkstation ws;
  ASSERT_GT(ws.db().SpawnEngine({"-n", kShopServer, kShopDb}), 0);
  auto connection = CreateProductConnection();
  connection->SetDatabase(kShopServer);
  connection->SetConnected(true);
  auto q = connection->NewQuery();
  q->SetSQL("create table Till(ID integer primary key, NAME varchar(20) null)");
  ASSERT_TRUE(q->Execute()) << q->LastErrorText;
  q->SetSQL("insert into Till values (?, ?)");
  ASSERT_TRUE(q->Execute({nativedb::Variant(1), nativedb::Variant("front")})) << q->LastErrorText;
  ASSERT_TRUE(q->Execute({nativedb::Variant(2), nativedb::Variant::Null()})) << q->LastErrorText;

  struct Case {
    const char* sql;
    bool ok;
    int rows;
  } cases[] = {
      {"select ID, NAME from Till order by ID", true, 2},
      {"select ID, NAME from Till where ID > 5", true, 0},  // only the warning "no rows": opened, at its end
      {"select nothing from nowhere", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    q->SetSQL(c.sql);
    EXPECT_EQ(q->Open(), c.ok);
    if (!c.ok) {
      EXPECT_LT(q->LastErrorCode, 0);
      EXPECT_EQ(q->LastErrorText.rfind("Error ", 0), 0u) << q->LastErrorText;
      EXPECT_TRUE(q->Eof());
      continue;
    }
    int rows = 0;
    // IDs were inserted as 1 and 2 and are ordered by ID, so the first column matches the running
    // row count.
    for (; !q->Eof(); q->Next()) {
      ++rows;
      EXPECT_EQ(q->FieldValue(0).ToInt64(), rows);
      if (rows == 2) {
        EXPECT_TRUE(q->FieldValue(1).IsNull());
      }
    }
    EXPECT_EQ(rows, c.rows);
  }
  // After Close the query holds no statement.
  q->Close();
  EXPECT_EQ(static_cast<TNDBSQLQuery&>(*q).Statement(), nullptr);

  // A query takes only a product connection.
  struct Other : nativedb::TBaseSQLConnection {
    void StartTransaction() override {}
    bool Commit() override { return true; }
    void Rollback() override {}
    void CancelRequest() override {}
    void DoSetConnected(bool) override {}
    bool GetConnected() override { return false; }
    nativedb::TSQLQueryClass QueryClass() override { return nullptr; }
  } other;
  try {
    q->SetConnection(&other);
    ADD_FAILURE() << "accepted another kind of connection";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Can not assign non-Native DB session to Native-DB query.");
  }
  // Clearing the connection with nullptr is accepted.
  EXPECT_NO_THROW(q->SetConnection(nullptr));
}

}  // namespace
}  // namespace rudoz::connect
