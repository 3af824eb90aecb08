// The abstract SQL connection and query over a scripted server: slot behaviour, the lock, the
// connection's state changes with their events, the kind tables and the work tables.
#include "nativedb/sql_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <stdexcept>
#include <thread>

#include "fake_sql_connection.h"
#include "nativedb/sql_query.h"

namespace rudoz::nativedb {
namespace {

using testing::FakeConnection;
using testing::FakeQuery;

// The two queries the base server kind detection asks, in this order.
constexpr char kDetectAnywhere[] = "select count(*) from SYS.SYSTABLE where table_name = 'DUMMY'";
constexpr char kDetectMSSQL[] = "select @@version";

// A document whose root table is keyed by the given fields.
class KeyedSchema : public TSQLSchema {
 public:
  // One key field of the root table; length matters for strings only.
  struct Key {
    const char* name;
    TSQLFieldType type;
    int length;
  };
  explicit KeyedSchema(std::vector<Key> keys, std::string root = "Orders") : keys_(std::move(keys)), root_(root) {}
  // Adds each key field in order, then a Note field, and makes the key fields the primary key in
  // the same order.
  void DefineTables() override {
    auto table = std::make_unique<TSQLTableTreeNode>(root_);
    std::vector<std::string> names;
    for (const Key& k : keys_) {
      table->AddField(k.name, k.type, 0, k.length);
      names.emplace_back(k.name);
    }
    // Note lies outside the key and is absent from the work tables created below, which copy only
    // the key columns.
    table->AddField("Note", sftString, 1, 40);
    table->SetPrimaryKey(names);
    AddTable(std::move(table), "", lkRoot);
  }
  // No link tables: they would ask the root for a single key.
  void AddLinkTables() override {}

 private:
  std::vector<Key> keys_;
  std::string root_;
};

// A root table Orders keyed by a bigint OrderSID and a three-character Store.
std::unique_ptr<KeyedSchema> Orders() {
  return TSQLSchema::Create<KeyedSchema>(
      std::vector<KeyedSchema::Key>{{"OrderSID", sftLargeint, 0}, {"Store", sftString, 3}});
}

// Without a connection both Open and Execute fail with code -1, the query reports Eof, field
// values are empty and a fresh query fetches one row at a time.
TEST(SqlQuery, WithoutConnectionFailsWithCodeMinusOne) {
  FakeQuery q;
  EXPECT_EQ(q.GetFetchRows(), 1);
  EXPECT_EQ(q.Connection(), nullptr);
  EXPECT_FALSE(q.Open());
  EXPECT_EQ(q.LastErrorText, "Connection is not assigned.");
  EXPECT_EQ(q.LastErrorCode, -1);
  q.LastErrorText.clear();
  EXPECT_FALSE(q.Execute());
  EXPECT_EQ(q.LastErrorText, "Connection is not assigned.");
  EXPECT_TRUE(q.Eof());
  EXPECT_TRUE(q.FieldValue(0).IsEmpty());
}

// The event fires once by the time the open on the lost connection fails; ReportConnectionLost
// fires it again, so each report counts separately.
TEST(SqlQuery, OnALostConnectionFailsAndFiresTheEvent) {
  FakeConnection c;
  int lost = 0;
  c.OnConnectionLost = [&](TBaseSQLConnection& sender) {
    EXPECT_EQ(&sender, &c);
    ++lost;
  };
  c.answers["select 1"] = 1;
  auto q = c.NewQuery();
  q->SetSQL("select 1");
  ASSERT_TRUE(q->Open());
  c.Lose();
  EXPECT_FALSE(c.IsAlive());
  EXPECT_FALSE(q->Open());
  EXPECT_EQ(q->LastErrorText, "Connection is broken.");
  EXPECT_EQ(q->LastErrorCode, -1);
  EXPECT_EQ(lost, 1);
  c.ReportConnectionLost();  // the derived connection's report of a dropped server
  EXPECT_EQ(lost, 2);
}

// Open and Execute reset the error text and code before running, so a success shows "" and 0 even
// after earlier values were set by hand; a failed open keeps the -141 the script gives.
TEST(SqlQuery, OpenAndExecuteStartFromAClearError) {
  FakeConnection c;
  c.answers["select name"] = Variant(" \tBlue  Shop \r\n");
  c.answers["select number"] = Variant(std::int32_t{7});
  auto q = c.NewQuery();
  q->LastErrorText = "old";
  q->LastErrorCode = -99;
  q->SetSQL("select name");
  ASSERT_TRUE(q->Open());
  EXPECT_EQ(q->LastErrorText, "");
  EXPECT_EQ(q->LastErrorCode, 0);
  // Texts lose their blanks at both ends, other values stay as they are.
  EXPECT_EQ(q->FieldValue(0), Variant("Blue  Shop"));
  q->SetSQL("select number");
  ASSERT_TRUE(q->Open());
  EXPECT_EQ(q->FieldValue(0), Variant(std::int32_t{7}));
  q->SetSQL("select missing");
  EXPECT_FALSE(q->Open());
  EXPECT_EQ(q->LastErrorCode, -141);
  q->LastErrorCode = -99;
  q->SetSQL("update x set y = 1");
  EXPECT_TRUE(q->Execute());
  EXPECT_EQ(q->LastErrorCode, 0);
}

// Changing the text of an open query closes it exactly once before storing the new text.
TEST(SqlQuery, SettingTheTextClosesFirst) {
  FakeConnection c;
  c.answers["select 1"] = 1;
  auto q = c.NewQuery();
  auto& fake = dynamic_cast<FakeQuery&>(*q);
  q->SetSQL("select 1");
  ASSERT_TRUE(q->Open());
  ASSERT_TRUE(q->IsOpen());
  const int closes = fake.closes;
  q->SetSQL("select 2");
  EXPECT_EQ(fake.closes, closes + 1);
  EXPECT_FALSE(q->IsOpen());
  EXPECT_EQ(q->SQL(), "select 2");
  q->SetFetchRows(25);
  EXPECT_EQ(q->GetFetchRows(), 25);
}

// The base IsBusy answers false and a fresh connection counts as alive.
TEST(SqlConnection, BaseSlots) {
  FakeConnection c;
  EXPECT_FALSE(c.TBaseSQLConnection::IsBusy());
  EXPECT_TRUE(c.IsAlive());
  c.SetDatabase("KVPR5SERVER1");
  EXPECT_EQ(c.Database(), "KVPR5SERVER1");
  std::string a, b;
  c.GetSessionId(a);
  c.GetSessionId(b);
  // Upper-case hex in braces with version digit 4 and variant 8, 9, A or B, 38 characters in all;
  // each call yields a new id.
  const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  EXPECT_TRUE(std::regex_match(a, guid)) << a;
  EXPECT_NE(a, b);
}

// Lose and Changed before connecting are cleared by the connect, so ConnectionLost is false and
// ChangeCount 0 afterwards. The scripted kind answers ServerKind without any detection query in
// the log, and handlers may open queries on the connection they are told about.
TEST(SqlConnection, ConnectAndDisconnectInOrderWithTheirEvents) {
  FakeConnection c;
  c.kind = skSQLAnywhere;
  std::vector<bool> connectedInHandler;
  c.OnBeforeDisconnect = [&](TBaseSQLConnection& sender) {
    c.log.push_back("BeforeDisconnect");
    connectedInHandler.push_back(sender.Connected());  // re-enters the lock
  };
  c.OnConnectionChanged = [&](TBaseSQLConnection& sender, bool state) {
    c.log.push_back(state ? "Changed(true)" : "Changed(false)");
    connectedInHandler.push_back(sender.Connected());
    // A handler may run queries on the connection it is told about.
    auto q = sender.NewQuery();
    q->SetSQL("select in handler");
    q->Open();
  };
  c.Lose();
  c.Changed();
  c.SetConnected(true);
  EXPECT_FALSE(c.ConnectionLost());
  EXPECT_EQ(c.ChangeCount(), 0);
  EXPECT_EQ(c.ServerKind(), skSQLAnywhere);
  EXPECT_EQ(c.SessionId().size(), 38u);
  EXPECT_EQ(c.log, (std::vector<std::string>{"DoSetConnected(true)", "Changed(true)", "select in handler"}));
  try {
    c.SetConnected(true);
    ADD_FAILURE() << "a second connect went through";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Already connected");
  }

  auto schema = Orders();
  ASSERT_NE(c.AcquireTemporaryTable(*schema), nullptr);
  ASSERT_NE(c.AcquireTemporaryTable(*schema), nullptr);
  c.log.clear();
  c.Changed();
  // Disconnecting runs BeforeDisconnect while still connected, drops each work table in acquire
  // order, disconnects, then reports the change; the work table list, session id and change count
  // are reset.
  c.SetConnected(false);
  EXPECT_EQ(c.log, (std::vector<std::string>{"BeforeDisconnect", "drop table Orders_1", "drop table Orders_2",
                                             "DoSetConnected(false)", "Changed(false)", "select in handler"}));
  EXPECT_TRUE(c.TemporaryTables().empty());
  EXPECT_EQ(c.SessionId(), "");
  EXPECT_EQ(c.ChangeCount(), 0);
  // Seen by the Changed(true) handler, by BeforeDisconnect and by the Changed(false) handler, in
  // that order.
  EXPECT_EQ(connectedInHandler, (std::vector<bool>{true, true, false}));

  c.log.clear();
  c.SetConnected(false);  // already disconnected: nothing happens
  EXPECT_TRUE(c.log.empty());
}

// The holder may lock twice and still call Connected, which locks again; another thread's
// Connected waits until both locks are released.
TEST(SqlConnection, TheLockIsReentrantForItsHolderAndExcludesOthers) {
  FakeConnection c;
  c.connected = true;
  c.Lock();
  c.Lock();
  EXPECT_TRUE(c.Connected());
  std::atomic<bool> done = false;
  std::thread other([&] {
    c.Connected();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done);
  c.Unlock();
  // One unlock out of two still holds the lock.
  EXPECT_FALSE(done);
  c.Unlock();
  other.join();
  EXPECT_TRUE(done);
}

// Lock asks IsBusy until it answers false, at most 100 times: 0 busy answers take 1 check, 3 take
// 4, 1000 stop at 100 and the lock is taken anyway.
TEST(SqlConnection, LockWaitsWhileBusyAtMostAHundredSteps) {
  struct Case {
    int busyFor, checks;
  } cases[] = {{0, 1}, {3, 4}, {1000, 100}};
  for (const Case& k : cases) {
    FakeConnection c;
    c.busyFor = k.busyFor;
    c.Lock();
    c.Unlock();
    EXPECT_EQ(c.busyChecks, k.checks) << k.busyFor;
  }
}

// IsBusy raising inside Connected reaches the caller, but the lock is released, so another
// thread's Connected returns.
TEST(SqlConnection, AFailingBusyCheckLeavesTheLockFree) {
  FakeConnection c;
  c.connected = true;
  c.busyFails = true;
  EXPECT_THROW(c.Connected(), std::runtime_error);
  c.busyFails = false;
  bool connected = false;
  std::thread other([&] { connected = c.Connected(); });  // would wait forever on a held lock
  other.join();
  EXPECT_TRUE(connected);
}

// A missing answer makes that query fail. SQL Anywhere wins when its count text starts with "1",
// even beside an SQL Server answer; otherwise SQL Server when the version starts with "Microsoft
// SQL Server" in that case; anything else is generic.
TEST(SqlConnection, DetectServerKindTakesTheFirstMatchingAnswer) {
  struct Case {
    std::optional<Variant> anywhere, mssql;
    TSQLServerKind kind;
  } cases[] = {
      {std::nullopt, std::nullopt, skGeneric},
      {Variant(std::int32_t{1}), std::nullopt, skSQLAnywhere},
      {Variant(std::int32_t{0}), Variant("Microsoft SQL Server 2005 - 9.00.1399.06"), skMSSQLServer},
      {std::nullopt, Variant("Microsoft SQL Server 2000"), skMSSQLServer},
      {Variant(std::int32_t{1}), Variant("Microsoft SQL Server 2000"), skSQLAnywhere},
      {std::nullopt, Variant("microsoft sql server"), skGeneric},  // compared with letter case
      {Variant(std::int32_t{10}), std::nullopt, skSQLAnywhere},    // "10" starts with "1"
      {Variant(std::int32_t{2}), Variant("PostgreSQL 15"), skGeneric},
  };
  for (const Case& k : cases) {
    FakeConnection c;
    if (k.anywhere) c.answers[kDetectAnywhere] = *k.anywhere;
    if (k.mssql) c.answers[kDetectMSSQL] = *k.mssql;
    c.SetConnected(true);
    EXPECT_EQ(c.ServerKind(), k.kind) << c.log.size();
    // The queries run in kind order and stop at the first match.
    std::vector<std::string> asked{"DoSetConnected(true)", kDetectAnywhere};
    // The SQL Server query is asked whenever the first one did not match, including when it
    // failed.
    if (k.kind != skSQLAnywhere) asked.emplace_back(kDetectMSSQL);
    EXPECT_EQ(c.log, asked);
  }
}

// For 3 December 2008, 14:05:09.007: generic and ODBC use escape literals, SQL Anywhere converts
// dates with style 101 (12/03/2008) and SQL Server does the same into datetime; both use style 121
// for date and time. SQLite gets an empty text, replacing the old value.
TEST(SqlConnection, LiteralsPerKind) {
  const double when = EncodeDate(2008, 12, 3) + EncodeTime(14, 5, 9, 7);
  struct Case {
    TSQLServerKind kind;
    const char* date;
    const char* dateTime;
  } cases[] = {
      {skGeneric, "{d '2008-12-03'}", "{ts '2008-12-03 14:05:09.007'}"},
      {skODBC, "{d '2008-12-03'}", "{ts '2008-12-03 14:05:09.007'}"},
      {skSQLAnywhere, "convert(date, '12/03/2008', 101)", "convert(datetime, '2008-12-03 14:05:09.007', 121)"},
      {skMSSQLServer, "convert(datetime, '12/03/2008', 101)", "convert(datetime, '2008-12-03 14:05:09.007', 121)"},
      {skSQLite, "", ""},
  };
  for (const Case& k : cases) {
    FakeConnection c;
    c.kind = k.kind;
    c.SetConnected(true);
    std::string literal = "stale";
    c.DateLiteral(literal, when);
    EXPECT_EQ(literal, k.date) << int{k.kind};
    literal = "stale";
    c.DateTimeLiteral(literal, when);
    EXPECT_EQ(literal, k.dateTime) << int{k.kind};
  }
}

// A work table name ends in an underscore followed by a whole number, a minus sign allowed, after
// any prefix including none: "_7" and "Orders_-2" qualify, "Orders_" and "Orders_3x" do not.
TEST(SqlConnection, TemporaryTableNames) {
  struct Case {
    const char* name;
    bool temporary;
  } cases[] = {{"Orders_3", true},     {"Orders_x", false},  {"Orders", false}, {"Orders_", false},
               {"My_Orders_12", true}, {"Orders_3x", false}, {"_7", true},      {"Orders_-2", true}};
  for (const Case& k : cases) EXPECT_EQ(IsTemporaryTableName(k.name), k.temporary) << k.name;
}

// SQL Server clears with truncate, the others with delete. The existence query depends on the
// kind; generic has none, so TableExists answers false without asking.
TEST(SqlConnection, ClearDropAndExistsPerKind) {
  struct Case {
    TSQLServerKind kind;
    const char* clear;
    const char* exists;  // empty: the kind cannot tell, the answer is false without asking
  } cases[] = {
      {skGeneric, "delete from Orders_3", ""},
      {skSQLAnywhere, "delete from Orders_3", "select count(*) from SYS.SYSTABLE where table_name = 'Orders_3'"},
      {skMSSQLServer, "truncate table Orders_3",
       "select count(*) from sysobjects where xtype = 'U' and name='Orders_3'"},
      {skSQLite, "delete from Orders_3", "select count(*) from sqlite_temp_master where tbl_name='Orders_3'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.kind});
    FakeConnection c;
    c.kind = k.kind;
    c.SetConnected(true);
    c.log.clear();
    // Scripts a count of 1 so the existence check, where the kind has one, answers true.
    c.answers[k.exists] = std::int32_t{1};
    EXPECT_TRUE(c.ClearTemporaryTable("Orders_3"));
    EXPECT_TRUE(c.DropTemporaryTable("Orders_3"));
    EXPECT_EQ(c.TableExists("Orders_3"), *k.exists != '\0');
    std::vector<std::string> expected{k.clear, "drop table Orders_3"};
    if (*k.exists) expected.emplace_back(k.exists);
    EXPECT_EQ(c.log, expected);
    // Only work tables are cleared or dropped.
    c.log.clear();
    // Names that are not work table names are refused before any statement is sent.
    EXPECT_FALSE(c.ClearTemporaryTable("Orders_x"));
    EXPECT_FALSE(c.DropTemporaryTable("Orders"));
    EXPECT_TRUE(c.log.empty());
    c.failing.insert("drop table Orders_3");
    EXPECT_FALSE(c.DropTemporaryTable("Orders_3"));
    c.answers[k.exists] = std::int32_t{0};
    EXPECT_FALSE(c.TableExists("Orders_3"));
  }
}

// A single quote in the name is doubled inside the literal; with no scripted answer the query
// fails and TableExists answers false.
TEST(SqlConnection, TableExistsQuotesTheName) {
  FakeConnection c;
  c.kind = skSQLAnywhere;
  c.SetConnected(true);
  c.log.clear();
  EXPECT_FALSE(c.TableExists("O'Brien_1"));
  EXPECT_EQ(c.log, (std::vector<std::string>{"select count(*) from SYS.SYSTABLE where table_name = 'O''Brien_1'"}));
}

// A string length of 0, a negative one or 2147483647 falls back to varchar(32). Booleans become
// integer; SQLite stores bigint keys as char and SQL Server dates as datetime. SQL Anywhere
// matches the generic column.
TEST(SqlConnection, ColumnTypes) {
  struct Case {
    TSQLFieldType type;
    int length;
    const char* generic;
    const char* mssql;
    const char* sqlite;
  } cases[] = {
      {sftString, 20, "varchar(20)", "varchar(20)", "varchar(20)"},
      {sftString, 0, "varchar(32)", "varchar(32)", "varchar(32)"},
      {sftString, -5, "varchar(32)", "varchar(32)", "varchar(32)"},
      {sftString, 2147483647, "varchar(32)", "varchar(32)", "varchar(32)"},  // unbounded: no length
      {sftInteger, 0, "integer", "integer", "integer"},
      {sftBoolean, 0, "integer", "integer", "integer"},
      {sftDouble, 0, "double precision", "double precision", "double precision"},
      {sftLargeint, 0, "bigint", "bigint", "char"},
      {sftDate, 0, "date", "datetime", "date"},
  };
  for (const Case& k : cases) {
    const TSQLField f("F", k.type, 0, k.length);
    EXPECT_EQ(SQLColumnType(skGeneric, f), k.generic) << SQLFieldTypeName(k.type);
    EXPECT_EQ(SQLColumnType(skSQLAnywhere, f), k.generic) << SQLFieldTypeName(k.type);
    EXPECT_EQ(SQLColumnType(skMSSQLServer, f), k.mssql) << SQLFieldTypeName(k.type);
    EXPECT_EQ(SQLColumnType(skSQLite, f), k.sqlite) << SQLFieldTypeName(k.type);
  }
}

// A work table holds only the root's key columns, each not null, with the same primary key.
// Generic creates it without checking; the other kinds first ask whether the name exists, SQL
// Anywhere then uses upper-case CREATE TABLE and SQLite a temp table. The node is listed under the
// root name "Orders" and marked in use.
TEST(SqlConnection, WorkTableCreatedPerKind) {
  struct Case {
    TSQLServerKind kind;
    std::vector<std::string> log;
  } cases[] = {
      {skGeneric,
       {"create table Orders_1 (OrderSID bigint not null, Store varchar(3) not null, primary key(OrderSID, Store))"}},
      {skSQLAnywhere,
       {"select count(*) from SYS.SYSTABLE where table_name = 'Orders_1'",
        "CREATE TABLE Orders_1 (OrderSID bigint not null, Store varchar(3) not null, primary key(OrderSID, Store))"}},
      {skMSSQLServer,
       {"select count(*) from sysobjects where xtype = 'U' and name='Orders_1'",
        "create table Orders_1 (OrderSID bigint not null, Store varchar(3) not null, primary key(OrderSID, Store))"}},
      {skSQLite,
       {"select count(*) from sqlite_temp_master where tbl_name='Orders_1'",
        "create temp table Orders_1 (OrderSID char not null, Store varchar(3) not null, primary key(OrderSID, "
        "Store))"}},
  };
  auto schema = Orders();
  for (const Case& k : cases) {
    FakeConnection c;
    c.kind = k.kind;
    c.SetConnected(true);
    c.log.clear();
    const TSQLTableTreeNode* node = c.AcquireTemporaryTable(*schema);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(c.log, k.log);
    EXPECT_EQ(node->Name(), "Orders_1");
    ASSERT_EQ(node->PrimaryKey().size(), 2u);
    EXPECT_EQ(node->Fields().size(), 2u);
    EXPECT_EQ(node->PrimaryKey()[1]->Name(), "Store");
    EXPECT_EQ(node->PrimaryKey()[1]->Length(), 3);
    ASSERT_EQ(c.TemporaryTables().size(), 1u);
    EXPECT_EQ(c.TemporaryTables()[0].first, "Orders");
    EXPECT_TRUE(c.TemporaryTables()[0].second->InUse);
  }
}

// Numbers start at 1 and skip names in use here or existing on the server: Orders_1 is in use and
// Orders_2 answers a count of 1, so the second table is Orders_3. Listing ignores letter case and
// covers only tables this connection created.
TEST(SqlConnection, WorkTablesAreNumberedReusedAndMatchedByKey) {
  FakeConnection c;
  c.kind = skSQLAnywhere;
  c.SetConnected(true);
  c.answers["select count(*) from SYS.SYSTABLE where table_name = 'Orders_2'"] = std::int32_t{1};
  auto schema = Orders();
  TSQLTableTreeNode* first = c.AcquireTemporaryTable(*schema);
  TSQLTableTreeNode* second = c.AcquireTemporaryTable(*schema);  // first in use; Orders_2 exists already
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Name(), "Orders_1");
  EXPECT_EQ(second->Name(), "Orders_3");
  EXPECT_TRUE(c.IsTemporaryTableListed("ORDERS_3"));
  EXPECT_FALSE(c.IsTemporaryTableListed("Orders_2"));

  EXPECT_TRUE(c.ReleaseTemporaryTable(first));
  c.log.clear();
  EXPECT_EQ(c.AcquireTemporaryTable(*schema), first);
  EXPECT_EQ(c.log, (std::vector<std::string>{"delete from Orders_1"}));
  // A released table is handed out again after its rows are deleted; a node never acquired cannot
  // be released.
  EXPECT_FALSE(c.ReleaseTemporaryTable(schema->Root()));

  // Same root name, other key: a table of its own; the key's names count too.
  EXPECT_TRUE(c.ReleaseTemporaryTable(first));
  for (auto keys : {std::vector<KeyedSchema::Key>{{"OrderSID", sftLargeint, 0}, {"Store", sftString, 5}},
                    std::vector<KeyedSchema::Key>{{"OrderSID", sftLargeint, 0}},
                    std::vector<KeyedSchema::Key>{{"OrderSID", sftLargeint, 0}, {"Shop", sftString, 3}}}) {
    auto other = TSQLSchema::Create<KeyedSchema>(keys);
    TSQLTableTreeNode* node = c.AcquireTemporaryTable(*other);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node, first);
  }
  // A table whose rows cannot be cleared is not handed out again.
  c.failing.insert("delete from Orders_1");
  TSQLTableTreeNode* fresh = c.AcquireTemporaryTable(*schema);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, first);
}

// Creation is tried for 10 numbers before giving up with nullptr, and nothing is listed.
TEST(SqlConnection, WorkTableCreationGivesUp) {
  FakeConnection c;
  c.kind = skSQLAnywhere;
  c.SetConnected(true);
  c.failEveryCreate = true;
  c.log.clear();
  auto schema = Orders();
  EXPECT_EQ(c.AcquireTemporaryTable(*schema), nullptr);
  int creates = 0;
  for (const auto& s : c.log) creates += s.rfind("CREATE TABLE", 0) == 0 ? 1 : 0;
  EXPECT_EQ(creates, 10);
  EXPECT_TRUE(c.TemporaryTables().empty());

  // A disconnected connection stops at the first refusal.
  c.connected = false;
  c.log.clear();
  // Disconnected, the first refusal ends the search, so at most an existence query and one create
  // are logged.
  EXPECT_EQ(c.AcquireTemporaryTable(*schema), nullptr);
  EXPECT_LE(c.log.size(), 2u);
}

}  // namespace
}  // namespace rudoz::nativedb
