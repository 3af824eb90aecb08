// The SQL abstraction against the real client library and engine process: a small connection
// over the native session finds the server's kind, builds literals the engine reads back as the
// same dates, and keeps numbered work tables that the engine holds until the disconnect.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "nativedb/asa_session.h"
#include "nativedb/asa_sql.h"
#include "nativedb/sql_connection.h"
#include "nativedb/sql_query.h"
#include "platform/platform.h"
#include "platform/workstation/workstation.h"
#include "standins/db/db_fixture.h"

namespace rudoz::nativedb {
namespace {

using rudoz::testing::DbWorkstation;
using rudoz::testing::kShopDb;

// The program directory in the workstation; SetUp copies dblib10.dll here.
constexpr char kProgramDir[] = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\";

// Adapts TBaseSQLConnection to one TAsaSession. The transaction calls and the connected state go
// straight to the session, and QueryClass supplies the factory for EngineQuery objects. The
// destructor disconnects through SetConnected(false) in its body, so the base class's disconnect
// handling runs while the session member still exists.
class EngineConnection : public TBaseSQLConnection {
 public:
  ~EngineConnection() override { SetConnected(false); }
  TAsaSession session;
  void StartTransaction() override { session.StartTransaction(); }
  bool Commit() override { return session.Commit(); }
  void Rollback() override { session.Rollback(); }
  void CancelRequest() override { session.CancelRequest(); }
  void DoSetConnected(bool value) override { session.SetConnected(value); }
  bool GetConnected() override { return session.Connected(); }
  TSQLQueryClass QueryClass() override;
};

// Wraps one TAsaSQL. It is prepared from the SQL text on the first open or execute, kept for later
// calls, and dropped on close.
class EngineQuery : public TBaseSQLQuery {
 public:
  ~EngineQuery() override { DoClose(); }
  bool IsOpen() override { return sql_ && sql_->IsOpen(); }
  void SetConnection(TBaseSQLConnection* connection) override {
    // The connection must be an EngineConnection; the dynamic_cast on a reference throws
    // std::bad_cast otherwise. Null detaches the query.
    session_ = connection != nullptr ? &dynamic_cast<EngineConnection&>(*connection).session : nullptr;
    AssignConnection(connection);
  }
  // A second open closes the cursor and reopens the already prepared statement with the new
  // parameters, without preparing again.
  bool DoOpen(const VariantList& params) override {
    if (sql_) {
      sql_->CloseCursor();
    } else if (!Prepare(true)) {
      return false;
    }
    // A warning (no rows) is no failure.
    return sql_->OpenCursor(params) || session_->LastErrorCode > 0 || Report();
  }
  bool DoExecute(const VariantList& params) override {
    if (!sql_ && !Prepare(false)) return false;
    return sql_->ExecuteStatement(params) || session_->LastErrorCode > 0 || Report();
  }
  bool DoNext() override { return sql_ && sql_->Next(); }
  void DoClose() override { sql_.reset(); }
  // Fields are read by position. With no statement, the value is Null.
  void DoGetFieldValue(int index, Variant& value) override {
    value = sql_ ? sql_->FieldValue(Variant(std::int32_t{index})) : Variant::Null();
  }
  int GetFieldCount() override { return sql_ ? sql_->FieldCount() : 0; }
  // No statement counts as end of data.
  bool GetEof() override { return !sql_ || sql_->Eof(); }

 private:
  // If preparing fails, the error is copied and the TAsaSQL is discarded, so the next open or
  // execute prepares afresh.
  bool Prepare(bool cursor) {
    sql_ = std::make_unique<TAsaSQL>();
    sql_->SetSession(session_);
    if (cursor ? sql_->PrepareCursor(SQL()) : sql_->PrepareStatement(SQL())) return true;
    Report();
    sql_.reset();
    return false;
  }
  bool Report() {
    LastErrorText = session_->LastErrorText;
    LastErrorCode = session_->LastErrorCode;
    return false;
  }
  TAsaSession* session_ = nullptr;
  std::unique_ptr<TAsaSQL> sql_;
};

TSQLQueryClass EngineConnection::QueryClass() {
  return []() -> std::unique_ptr<TBaseSQLQuery> { return std::make_unique<EngineQuery>(); };
}

// A document whose root table is keyed by an order number and a price.
class OrdersSchema : public TSQLSchema {
 public:
  // The primary key spans all three fields, which have three different types, so the work tables
  // must carry each of them.
  void DefineTables() override {
    auto t = std::make_unique<TSQLTableTreeNode>("Orders");
    t->AddField("OrderSID", sftLargeint, -1);
    t->AddField("Price", sftDouble, 1);
    t->AddField("Shop", sftString, 2, 12);
    t->SetPrimaryKey({"OrderSID", "Price", "Shop"});
    AddTable(std::move(t), "", lkRoot);
  }
  void AddLinkTables() override {}  // they would ask the root for a single key
};

// Each test starts the engine and opens the platform. The connection itself is made inside each
// test.
class SqlConnectionEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::string(RUDOZ_TEST_DBLIB_DIR) + "/dblib10.dll",
                               ws_.HostPath(std::string(kProgramDir)) + "/dblib10.dll",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_GT(ws_.SpawnEngine({"-n", "KVPR5SERVER1", kShopDb}), 0);
    platform_ = platform::Workstation::Open(ws_.folder());
    scope_ = std::make_unique<platform::ScopedPlatform>(*platform_);
  }
  static void Login(EngineConnection& c) {
    c.session.SetLibraryFile("dblib10.dll");
    c.session.LoginEngineName = "KVPR5SERVER1";
    c.session.ClientParams = "commlinks=tcpip{host=SERVER1;to=5;verify=no}";
    c.session.LoginUser = "dba";
    c.session.LoginPassword = "wrtFeqhnzbol";
  }
  // Runs one statement on a fresh query from the connection. On failure the ASSERT ends only this
  // helper.
  static void Exec(TBaseSQLConnection& c, const std::string& sql, const VariantList& params = {}) {
    auto q = c.NewQuery();
    q->SetSQL(sql);
    ASSERT_TRUE(q->Execute(params)) << sql << ": " << q->LastErrorText;
  }
  // Opens a one-off query and returns its first field. A failed open is recorded, and the field
  // value is returned anyway.
  static Variant Value(TBaseSQLConnection& c, const std::string& sql) {
    auto q = c.NewQuery();
    q->SetSQL(sql);
    EXPECT_TRUE(q->Open()) << sql << ": " << q->LastErrorText;
    return q->FieldValue(0);
  }
  // Counts catalogue rows with this table name, 0 when the table is absent. The name is pasted
  // into a quoted literal.
  static std::int64_t Count(TBaseSQLConnection& c, const std::string& table) {
    return Value(c, "select count(*) from SYS.SYSTABLE where table_name = '" + table + "'").ToInt64().value_or(-1);
  }

  DbWorkstation ws_;
  std::unique_ptr<platform::Workstation> platform_;
  std::unique_ptr<platform::ScopedPlatform> scope_;
};

// Each literal is sent back through a select. A date literal must decode to the same day. A
// date-time literal must decode to the same moment within 0.5/86,400,000 of a day, which is half a
// millisecond, so 999 ms must survive.
TEST_F(SqlConnectionEngineTest, TheEngineIsSqlAnywhereAndReadsTheLiteralsBack) {
  EngineConnection c;
  Login(c);
  c.SetConnected(true);
  EXPECT_EQ(c.ServerKind(), skSQLAnywhere);
  EXPECT_EQ(c.SessionId().size(), 38u);
  struct Case {
    int y, mo, d, h, mi, s, ms;
  } cases[] = {{2008, 12, 3, 14, 5, 9, 7}, {1999, 1, 31, 0, 0, 0, 0}, {2000, 2, 29, 23, 59, 59, 999}};
  for (const Case& k : cases) {
    const double date = EncodeDate(k.y, k.mo, k.d);
    const double when = date + EncodeTime(k.h, k.mi, k.s, k.ms);
    std::string dateLiteral, dateTimeLiteral;
    c.DateLiteral(dateLiteral, when);
    c.DateTimeLiteral(dateTimeLiteral, when);
    EXPECT_NEAR(Value(c, "select " + dateLiteral).ToDouble().value_or(-1), date, 1e-9) << dateLiteral;
    EXPECT_NEAR(Value(c, "select " + dateTimeLiteral).ToDouble().value_or(-1), when, 0.5 / 86'400'000)
        << dateTimeLiteral;
  }
}

// Orders_2 is created by hand before any work table exists. The first work table takes Orders_1.
// The second, with Orders_1 still held, skips the taken Orders_2 and becomes Orders_3.
TEST_F(SqlConnectionEngineTest, WorkTablesAreCreatedReusedNumberedAndDroppedAtDisconnect) {
  EngineConnection c;
  Login(c);
  c.SetConnected(true);
  Exec(c, "create table Orders_2 (Other integer primary key)");  // somebody else's table
  OrdersSchema schema;
  schema.Construct();

  TSQLTableTreeNode* first = c.AcquireTemporaryTable(schema);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "Orders_1");
  // The created columns keep the key's values, a double to its last bit.
  const double price = 0.1 + 0.2;
  Exec(c, "insert into Orders_1 (OrderSID, Price, Shop) values (?, ?, ?)",
       {Variant(std::int64_t{1} << 40), Variant(price), Variant("Main street")});
  // 0.1 + 0.2 is not exactly 0.3, so exact equality proves the Price column kept every bit.
  EXPECT_EQ(Value(c, "select Price from Orders_1").ToDouble(), price);
  EXPECT_EQ(Value(c, "select OrderSID from Orders_1").ToInt64(), std::int64_t{1} << 40);

  TSQLTableTreeNode* second = c.AcquireTemporaryTable(schema);  // the first is in use
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Name(), "Orders_3");
  EXPECT_EQ(Count(c, "Orders_3"), 1);

  ASSERT_TRUE(c.ReleaseTemporaryTable(first));
  // After release, the next acquire hands back the same node, and its table has been emptied.
  EXPECT_EQ(c.AcquireTemporaryTable(schema), first);  // reused, and emptied
  EXPECT_EQ(Value(c, "select count(*) from Orders_1").ToInt64(), 0);

  // Disconnecting clears the connection's table list, and the engine drops both work tables. The
  // hand-made Orders_2 remains.
  c.SetConnected(false);
  EXPECT_TRUE(c.TemporaryTables().empty());
  c.SetConnected(true);
  EXPECT_EQ(Count(c, "Orders_1"), 0);
  EXPECT_EQ(Count(c, "Orders_3"), 0);
  EXPECT_EQ(Count(c, "Orders_2"), 1);  // not ours: left alone
  // A new session starts numbering again from the first free name.
  TSQLTableTreeNode* again = c.AcquireTemporaryTable(schema);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Name(), "Orders_1");
}

}  // namespace
}  // namespace rudoz::nativedb
