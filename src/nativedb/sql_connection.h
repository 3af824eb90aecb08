#pragma once
// The abstract SQL connection that the product's database code talks to: connection state with
// its events, a re-entrant lock that serialises every query call and waits while the server is
// busy, the detection of the server's kind, SQL literals for dates, and numbered work tables
// created from a schema's root key and dropped at disconnect.
//
// A concrete connection derives from TBaseSQLConnection and must override StartTransaction,
// Commit, Rollback, CancelRequest, DoSetConnected, GetConnected and QueryClass; it may override
// the other virtual operations. The virtual functions are declared in the product's slot order.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nativedb/sql_schema.h"

namespace rudoz::nativedb {

class TBaseSQLConnection;
class TBaseSQLQuery;

// The server kinds, indexes of the kind tables.
using TSQLServerKind = std::uint8_t;
inline constexpr TSQLServerKind skGeneric = 0;
inline constexpr TSQLServerKind skODBC = 1;
inline constexpr TSQLServerKind skSQLAnywhere = 2;
inline constexpr TSQLServerKind skMSSQLServer = 3;
inline constexpr TSQLServerKind skSQLite = 4;
inline constexpr int kSQLServerKindCount = 5;

// "class of TBaseSQLQuery": makes a new query of the connection's query class, with no
// connection assigned.
using TSQLQueryClass = std::unique_ptr<TBaseSQLQuery> (*)();

using TSQLConnectionEvent = std::function<void(TBaseSQLConnection& sender)>;
using TSQLConnectionChangedEvent = std::function<void(TBaseSQLConnection& sender, bool connected)>;

// A work table made by AcquireTemporaryTable: the node that describes it and whether a caller
// holds it now.
struct TTemporaryTable {
  std::unique_ptr<TSQLTableTreeNode> Node;
  bool InUse = false;
};

// The texts of one row of the kind tables; an empty text means the kind has none.
struct TSQLKindTexts {
  std::string_view DetectQuery, DetectAnswer;
  std::string_view DateLiteral, DateFormat;
  std::string_view DateTimeLiteral, DateTimeFormat;
  std::string_view ClearTable, TableExists, CreateTable;
};
const TSQLKindTexts& SQLKindTexts(TSQLServerKind kind);  // kinds above 4 read as 0
// The column type of a created table's column for a field.
std::string SQLColumnType(TSQLServerKind kind, const TSQLField& field);
// A name with "_" followed, after the last "_", by an integer ("Orders_3").
bool IsTemporaryTableName(std::string_view name);

class TBaseSQLConnection {
 public:
  TBaseSQLConnection();  // creates the list and the lock; empty texts
  virtual ~TBaseSQLConnection();
  TBaseSQLConnection(const TBaseSQLConnection&) = delete;
  TBaseSQLConnection& operator=(const TBaseSQLConnection&) = delete;

  // Slot-ordered operations.
  virtual bool IsBusy() { return false; }                     // 0
  virtual bool IsAlive() { return !connectionLost_; }         // 1
  virtual void StartTransaction() = 0;                        // 2
  virtual bool Commit() = 0;                                  // 3
  virtual void Rollback() = 0;                                // 4
  virtual void CancelRequest() = 0;                           // 5
  virtual void DoSetConnected(bool value) = 0;                // 6
  virtual bool GetConnected() = 0;                            // 7
  virtual TSQLServerKind DetectServerKind();                  // 8
  virtual bool ClearTemporaryTable(const std::string& name);  // 9
  virtual bool DropTemporaryTable(const std::string& name);   // 10
  virtual bool TableExists(const std::string& name);          // 11
  virtual void GetSessionId(std::string& id);                 // 12
  virtual void SetDatabase(const std::string& value);         // 13
  // (slot 14 is the constructor)
  virtual TSQLTableTreeNode* AcquireTemporaryTable(const TSQLSchema& schema);  // 15
  virtual bool ReleaseTemporaryTable(const TSQLTableTreeNode* node);           // 16
  virtual TSQLQueryClass QueryClass() = 0;                                     // 17
  virtual void DateLiteral(std::string& literal, double dateTime);             // 18
  virtual void DateTimeLiteral(std::string& literal, double dateTime);         // 19

  // The lock: re-entrant for the thread that holds it, so event handlers may call back.
  void Lock();
  void Unlock();
  bool Connected();
  void SetConnected(bool value);
  bool CheckAlive();
  bool IsTemporaryTableListed(const std::string& name) const;
  // A new query of QueryClass with this connection assigned.
  std::unique_ptr<TBaseSQLQuery> NewQuery();

  // Properties.
  std::string UserName;
  std::string Password;
  std::string SecondaryName;  // engine name to start (server mode) or database name (client mode)
  const std::string& Database() const { return database_; }
  TSQLServerKind ServerKind() const { return serverKind_; }
  const std::string& SessionId() const { return sessionId_; }
  int ChangeCount() const { return changeCount_; }
  void Changed() { ++changeCount_; }
  bool ConnectionLost() const { return connectionLost_; }
  // Called when the server drops the connection: sets ConnectionLost and fires
  // OnConnectionLost.
  void ReportConnectionLost();
  const std::vector<std::pair<std::string, std::unique_ptr<TTemporaryTable>>>& TemporaryTables() const {
    return temporaryTables_;
  }

  TSQLConnectionEvent OnConnectionLost;
  TSQLConnectionEvent OnBeforeDisconnect;
  TSQLConnectionChangedEvent OnConnectionChanged;

 protected:
  void SetConnectionLost(bool value) { connectionLost_ = value; }

 private:
  void DropTemporaryTables();
  TSQLTableTreeNode* CreateTemporaryTable(const TSQLTableTreeNode& root);

  // Table name of the schema's root -> work table; one name may be listed many times.
  std::vector<std::pair<std::string, std::unique_ptr<TTemporaryTable>>> temporaryTables_;
  int changeCount_ = 0;
  std::recursive_mutex lock_;
  std::string sessionId_;
  TSQLServerKind serverKind_ = skGeneric;
  std::string database_;
  bool connectionLost_ = false;
};

// Holds a connection's lock for one scope.
class TSQLConnectionLock {
 public:
  explicit TSQLConnectionLock(TBaseSQLConnection& c) : c_(c) { c_.Lock(); }
  ~TSQLConnectionLock() { c_.Unlock(); }
  TSQLConnectionLock(const TSQLConnectionLock&) = delete;
  TSQLConnectionLock& operator=(const TSQLConnectionLock&) = delete;

 private:
  TBaseSQLConnection& c_;
};

}  // namespace rudoz::nativedb
