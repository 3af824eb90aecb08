#pragma once
// One client connection of the engine: its SQLite connection, prepared statements, open cursors,
// server variables and options. Handles the requests of a logged-in client one at a time and
// answers each with one reply; server messages go out through the sender given.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/engine_state.h"
#include "dbengine/sql_dialect.h"
#include "dbwire/wire.h"

namespace rudoz::dbengine {

class Session {
 public:
  using MessageSender = std::function<void(const dbwire::ServerMessage&)>;
  Session(EngineState& engine, MessageSender send);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Any request; Connect first, and all others only after a successful one.
  dbwire::Reply Handle(const dbwire::Request& request);
  bool connected() const { return db_ != nullptr; }

 private:
  struct Prepared {
    Statement statement;
    std::string sql;  // original text
    std::vector<dbwire::Column> columns, params;
  };
  struct ResultSet {
    std::vector<dbwire::Column> columns;
    std::vector<std::vector<dbwire::Value>> rows;
  };
  struct Cursor {
    ResultSet current;
    std::vector<ResultSet> pending;    // further result sets of a procedure
    std::vector<std::int64_t> rowids;  // single-table cursors: the row of each result row
    std::string table;                 // single-table cursors: the table
    bool updatable = false;            // rowids were read: positioned changes allowed
    std::vector<std::string> origins;  // the table column of each result column
    std::int64_t position = 0;         // 0 before the first row, n+1 after the last
  };

  dbwire::Reply Connect(const dbwire::ConnectReq& req);
  void Disconnect();
  dbwire::Reply Prepare(const std::string& sql);
  dbwire::Reply Execute(const Prepared& p, const std::vector<dbwire::Value>& params);
  dbwire::Reply Open(const dbwire::OpenReq& req);
  dbwire::Reply Fetch(const dbwire::FetchReq& req);
  dbwire::Reply GetData(const dbwire::GetDataReq& req);
  dbwire::Reply PutInto(const std::string& cursor, const std::vector<std::string>& names,
                        const std::vector<dbwire::Value>& values, bool update);
  dbwire::Reply Delete(const std::string& cursor);
  dbwire::Reply Resume(const std::string& cursor);
  dbwire::Reply EndTransaction(bool commit);
  dbwire::Reply GetOption(const std::string& name);
  dbwire::Reply SetOption(const std::string& name, const std::string& value);
  dbwire::Reply ConnectionInfo(std::int32_t item);

  // Runs one SQL statement with parameters; rows (when it returns any) into `out`.
  dbwire::Reply RunSql(const std::string& sql, const std::vector<dbwire::Value>& params, ResultSet* out,
                       const std::vector<std::string>& procParams = {}, bool forCursor = false,
                       Cursor* cursor = nullptr, bool updatable = false);
  dbwire::Reply RunProcedure(const Statement& call, const std::vector<dbwire::Value>& params,
                             std::vector<ResultSet>& sets);
  dbwire::Reply Evaluate(const std::string& expression, const std::vector<dbwire::Value>& params,
                         dbwire::Value& result);
  bool IsVariable(const std::string& name);
  bool BindAll(sqlite3_stmt* stmt, const std::vector<dbwire::Value>& params, dbwire::Reply& error);
  void DescribeColumns(sqlite3_stmt* stmt, const std::string& sql, std::vector<dbwire::Column>& out);
  dbwire::Reply SqliteError(int rc);
  void BeginIfNeeded(bool writes);

  EngineState& engine_;
  MessageSender send_;
  sqlite3* db_ = nullptr;
  std::uint32_t number_ = 0;
  std::string user_, database_, connection_name_;
  std::map<std::uint32_t, Prepared> statements_;
  std::uint32_t next_statement_ = 1;
  std::map<std::string, Cursor> cursors_;  // by cursor name (letter case kept)
  std::map<std::string, std::string> options_;
};

// Registers the dialect's functions (convert, connection_property) and views on a connection.
bool InstallDialect(sqlite3* db, std::uint32_t connection_number, std::string* error);

}  // namespace rudoz::dbengine
