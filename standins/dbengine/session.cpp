/*
 * Serves one client connection's requests against an SQLite database. Handle dispatches each wire
 * request once Connect has opened the file, checked the login and registered the handle for
 * cancels. Prepared statements live in statements_ by number. Open runs one, plain SQL or a stored
 * procedure, to completion and keeps its rows in a Cursor in cursors_, so Fetch, GetData, PutInto,
 * Delete and Resume work on that buffered copy and on the rowids read alongside. Writes open a
 * transaction through BeginIfNeeded that stays open until Commit, Rollback or Disconnect, and
 * SqliteError maps SQLite failures to the wire's SQL codes.
 */
#include "dbengine/session.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "dbengine/column_types.h"
#include "dbwire/rendezvous.h"
#include "dbwire/sqlcodes.h"
#include "platform/db_client_abi.h"
#include "platform/ignore_case.h"

namespace rudoz::dbengine {

using dbwire::Column;
using dbwire::Reply;
using dbwire::Value;
using platform::EqualsIgnoreCase;
namespace abi = rudoz::dbabi;
namespace code = dbwire;

namespace {

// Builds an error reply: the SQLSTATE comes from the code table, the message is that code's text
// filled in with p1 and p2, and p1 is also returned as the reply parameter.
Reply Fail(std::int32_t sqlcode, std::string_view p1 = {}, std::string_view p2 = {}) {
  Reply r;
  r.sqlcode = sqlcode;
  r.sqlstate = dbwire::LookUpSqlCode(sqlcode).state;
  r.message = dbwire::SqlCodeMessage(sqlcode, p1, p2);
  r.parameter = std::string(p1);
  return r;
}

Reply Ok() { return Reply{}; }

// Copies one column of the current row into a Value according to that row's storage class rather
// than the declared type, so one column can give Int in one row and Text in another.
Value FromColumn(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return Value::MakeInt(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
      return Value::MakeReal(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      // The length comes from column_bytes, so text that holds NUL bytes is kept whole.
      return Value::MakeText(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
      const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
      // A zero-length blob comes back as a null pointer; it becomes an empty string that is still
      // of kind Blob.
      return Value::MakeBlob(p ? std::string(p, n) : std::string());
    }
    default:
      return Value::MakeNull();
  }
}

// Text form for messages and GetData: integers in decimal, reals with 17 significant digits so
// they read back to the same double, NULL as empty, and any other kind as its string s.
std::string AsText(const Value& v) {
  switch (v.kind) {
    case Value::Int:
      return std::to_string(v.i);
    case Value::Real: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g", v.d);
      return buf;
    }
    case Value::Null:
      return {};
    default:
      return v.s;
  }
}

// "UNIQUE constraint failed: t.id" -> ("t", "id")
std::pair<std::string, std::string> TableColumn(const std::string& msg) {
  const auto colon = msg.rfind(": ");
  std::string rest = colon == std::string::npos ? msg : msg.substr(colon + 2);
  // A failure on several columns lists "t.a, t.b"; only the first is kept.
  const auto comma = rest.find(',');
  if (comma != std::string::npos) rest.resize(comma);
  const auto dot = rest.find('.');
  // Without a dot the whole rest is taken as the table and the column is empty.
  if (dot == std::string::npos) return {rest, {}};
  return {rest.substr(0, dot), rest.substr(dot + 1)};
}

std::string After(const std::string& msg, const std::string& prefix) {
  // Gives empty both when msg lacks the prefix and when msg is only the prefix; callers treat both
  // as no match.
  return msg.compare(0, prefix.size(), prefix) == 0 ? msg.substr(prefix.size()) : std::string();
}

// Finalizes on every return path when the scope ends; finalizing a null statement does nothing.
struct StmtGuard {
  sqlite3_stmt* s = nullptr;
  ~StmtGuard() { sqlite3_finalize(s); }
};

// Alias of the rowid column that WithRowId adds as column 0 of an updatable cursor's query.
constexpr const char* kRowIdAlias = "rudoz_rowid_";

}  // namespace

Session::Session(EngineState& engine, MessageSender send) : engine_(engine), send_(std::move(send)) {
  // GetOption and SetOption find these entries by FoldCase of the requested name, and SetOption
  // compares the folded key with these upper-case spellings.
  options_ = {{"ISOLATION_LEVEL", "0"},
              {"ROW_COUNTS", "OFF"},
              {"ANSI_UPDATE_CONSTRAINTS", "CURSORS"},
              {"BLOCKING", "ON"},
              {"CHAINED", "ON"},
              {"DATE_FORMAT", "YYYY-MM-DD"},
              {"TIMESTAMP_FORMAT", "YYYY-MM-DD HH:NN:SS.SSS"}};
}

Session::~Session() { Disconnect(); }

void Session::Disconnect() {
  // Does nothing without an open database, so the destructor can run after a Disconnect request.
  // Unregistering comes before the close, so a later Interrupt no longer finds this handle.
  if (!db_) return;
  engine_.Unregister(number_);
  cursors_.clear();
  statements_.clear();
  // Work not committed is rolled back, as when a client goes away.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

Reply Session::Handle(const dbwire::Request& request) {
  using dbwire::Msg;
  if (request.type == Msg::Connect) {
    // Connect is the only request taken without a database; a second Connect on a live session
    // fails as an existing item.
    if (db_) return Fail(code::kItemExists, "connection");
    return Connect(std::get<dbwire::ConnectReq>(request.body));
  }
  if (!db_) return Fail(code::kNotConnected);
  switch (request.type) {
    case Msg::Disconnect:
      Disconnect();
      return Ok();
    case Msg::Prepare:
      return Prepare(std::get<dbwire::PrepareReq>(request.body).sql);
    case Msg::DropStatement: {
      const auto n = std::get<dbwire::DropStatementReq>(request.body).statement;
      if (statements_.erase(n) == 0) return Fail(code::kInvalidStatement);
      return Ok();
    }
    case Msg::Execute: {
      const auto& req = std::get<dbwire::ExecuteReq>(request.body);
      const auto it = statements_.find(req.statement);
      if (it == statements_.end()) return Fail(code::kInvalidStatement);
      return Execute(it->second, req.params);
    }
    case Msg::ExecuteImmediate: {
      // Prepare is used for its classification and checks; the entry is then copied out and
      // erased, so nothing is left in statements_, and it runs with no parameters.
      Reply r = Prepare(std::get<dbwire::ExecuteImmediateReq>(request.body).sql);
      if (r.sqlcode < 0) return r;
      Prepared p = statements_[r.number];
      statements_.erase(r.number);
      return Execute(p, {});
    }
    case Msg::Open:
      return Open(std::get<dbwire::OpenReq>(request.body));
    case Msg::Fetch:
      return Fetch(std::get<dbwire::FetchReq>(request.body));
    case Msg::GetData:
      return GetData(std::get<dbwire::GetDataReq>(request.body));
    case Msg::PutInto: {
      const auto& req = std::get<dbwire::PutIntoReq>(request.body);
      return PutInto(req.cursor, req.names, req.values, false);
    }
    case Msg::Update: {
      const auto& req = std::get<dbwire::UpdateReq>(request.body);
      return PutInto(req.cursor, req.names, req.values, true);
    }
    case Msg::Delete:
      return Delete(std::get<dbwire::CursorReq>(request.body).cursor);
    case Msg::Resume:
      return Resume(std::get<dbwire::CursorReq>(request.body).cursor);
    case Msg::Close:
      // Closing a cursor drops its buffered rows; the transaction is left as it is.
      if (cursors_.erase(std::get<dbwire::CursorReq>(request.body).cursor) == 0) return Fail(code::kCursorNotOpen);
      return Ok();
    case Msg::Commit:
      return EndTransaction(true);
    case Msg::Rollback:
      return EndTransaction(false);
    case Msg::GetOption:
      return GetOption(std::get<dbwire::GetOptionReq>(request.body).name);
    case Msg::SetOption: {
      const auto& req = std::get<dbwire::SetOptionReq>(request.body);
      return SetOption(req.name, req.value);
    }
    case Msg::ConnectionInfo:
      return ConnectionInfo(std::get<dbwire::ConnectionInfoReq>(request.body).item);
    default:
      return Fail(code::kNotImplemented);
  }
}

Reply Session::Connect(const dbwire::ConnectReq& req) {
  // A different workstation identity, or a named engine that is not this one, fails as engine not
  // found; an empty engine name accepts this engine, and an empty database name picks the first
  // served database.
  if (req.workstation != engine_.identity || (!req.engine.empty() && !dbwire::SameEngineName(req.engine, engine_.name)))
    return Fail(code::kEngineNotFound);
  const auto served = engine_.FindDatabase(req.database);
  if (!served) return Fail(code::kSpecifiedDatabaseNotFound);
  sqlite3* db = nullptr;
  // Opened read-write without permission to create, so a missing file fails here and is reported
  // as unable to start, naming the Windows path.
  if (sqlite3_open_v2(served->host_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // A failed open can still return a handle, so it is closed before the reply.
    sqlite3_close_v2(db);
    return Fail(code::kUnableToStartDatabase, served->windows_path);
  }
  // Waits up to 5000 ms on another connection's lock before SQLITE_BUSY, which SqliteError reports
  // as a locked row.
  sqlite3_busy_timeout(db, 5000);
  // WAL lets readers go on while one writer holds the open transaction; foreign key enforcement is
  // a per-connection setting, so each open turns it on.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", nullptr, nullptr,
               nullptr);
  // Logins: user names ignore case, passwords do not.
  bool valid = false;
  {
    StmtGuard g;
    // Logins are read from rudoz_users; if the prepare fails, valid stays false and the reply is
    // an invalid logon.
    if (sqlite3_prepare_v2(db, "SELECT password FROM rudoz_users WHERE name = ?1 COLLATE NOCASE", -1, &g.s, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(g.s, 1, req.user.c_str(), static_cast<int>(req.user.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(g.s) == SQLITE_ROW) {
        const auto* pw = reinterpret_cast<const char*>(sqlite3_column_text(g.s, 0));
        // A NULL stored password rejects every login; otherwise the match is exact, byte for byte.
        valid = pw && req.password == pw;
      }
    }
  }
  if (!valid) {
    sqlite3_close_v2(db);
    return Fail(code::kInvalidLogon);
  }
  // The number is taken before InstallDialect, which is given it; a failed install leaves that
  // number unused.
  const std::uint32_t number = engine_.NextConnectionNumber();
  std::string error;
  if (!InstallDialect(db, number, &error)) {
    sqlite3_close_v2(db);
    return Fail(code::kGeneralError, error);
  }
  db_ = db;
  number_ = number;
  user_ = req.user;
  database_ = served->name;
  connection_name_ = req.connection_name;
  std::random_device rd;
  // Two random_device draws, one shifted into the high 32 bits, make the key that the client
  // quotes with its number to cancel.
  const std::uint64_t key = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  engine_.Register(number_, key, db_);
  Reply r;
  r.number = number_;
  r.key = key;
  r.text = kServerVersion;
  return r;
}

// Maps an SQLite failure to a wire code. The primary code (rc & 0xFF) picks out interrupt and busy
// or locked, constraint kinds use the handle's extended code, and the rest are recognised by how
// the message starts. Example: "no such table: main.t" gives table not found for "t".
Reply Session::SqliteError(int rc) {
  const std::string msg = db_ ? sqlite3_errmsg(db_) : "";
  const int ext = db_ ? sqlite3_extended_errcode(db_) : rc;
  if ((rc & 0xFF) == SQLITE_INTERRUPT) return Fail(code::kInterrupted);
  // Both are reported as a locked row, with this session's user name and the word "table" filling
  // the message.
  if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) return Fail(code::kRowLocked, user_, "table");
  if (ext == SQLITE_CONSTRAINT_PRIMARYKEY) return Fail(code::kPrimaryKeyNotUnique, TableColumn(msg).first);
  if (ext == SQLITE_CONSTRAINT_UNIQUE) {
    const auto tc = TableColumn(msg);
    return Fail(code::kIndexNotUnique, tc.second, tc.first);
  }
  if (ext == SQLITE_CONSTRAINT_NOTNULL) {
    const auto tc = TableColumn(msg);
    return Fail(code::kColumnNotNull, tc.second, tc.first);
  }
  if (ext == SQLITE_CONSTRAINT_FOREIGNKEY) return Fail(code::kForeignKeyMissing, "", "");
  if (auto t = After(msg, "no such table: "); !t.empty()) {
    const auto dot = t.find('.');
    return Fail(code::kTableNotFound, dot == std::string::npos ? t : t.substr(dot + 1));
  }
  if (auto c = After(msg, "no such column: "); !c.empty()) return Fail(code::kColumnNotFound, c);
  if (auto f = After(msg, "no such function: "); !f.empty()) return Fail(code::kProcedureNotFound, f);
  if (auto v = After(msg, "convert:"); !v.empty()) {
    // The text after "convert:" is split at the first \x1f byte: "abc\x1fINT" gives p1 "abc" and
    // p2 "INT", and without the byte p1 is all of it.
    const auto sep = v.find('\x1f');
    return Fail(code::kConversionError, v.substr(0, sep), sep == std::string::npos ? "" : v.substr(sep + 1));
  }
  if (msg.rfind("near \"", 0) == 0) {
    // For `near "FROM": syntax error` the quoted token FROM is reported; 6 is the length of the
    // opening `near "`.
    const auto end = msg.find('"', 6);
    return Fail(code::kSyntaxError, msg.substr(6, end == std::string::npos ? std::string::npos : end - 6));
  }
  if (msg == "incomplete input") return Fail(code::kSyntaxError, "end of statement");
  return Fail(code::kGeneralError, msg);
}

bool Session::IsVariable(const std::string& name) {
  StmtGuard g;
  // Variables live in temp.rudoz_variables, in this connection's temp schema; a failed prepare
  // counts as not a variable.
  if (sqlite3_prepare_v2(db_, "SELECT 1 FROM temp.rudoz_variables WHERE name = ?1", -1, &g.s, nullptr) != SQLITE_OK)
    return false;
  sqlite3_bind_text(g.s, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  return sqlite3_step(g.s) == SQLITE_ROW;
}

// Binds by position 1..count from params. Missing trailing entries and Null values bind NULL, so
// fewer params than markers is no error; only a Variable entry naming an unknown variable fails,
// with error set.
bool Session::BindAll(sqlite3_stmt* stmt, const std::vector<Value>& params, Reply& error) {
  const int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i) {
    const Value* v = static_cast<std::size_t>(i) <= params.size() ? &params[static_cast<std::size_t>(i - 1)] : nullptr;
    if (!v || v->kind == Value::Null) {
      sqlite3_bind_null(stmt, i);
      continue;
    }
    switch (v->kind) {
      case Value::Int:
        sqlite3_bind_int64(stmt, i, v->i);
        break;
      case Value::Real:
        sqlite3_bind_double(stmt, i, v->d);
        break;
      case Value::Text:
        sqlite3_bind_text(stmt, i, v->s.data(), static_cast<int>(v->s.size()), SQLITE_TRANSIENT);
        break;
      case Value::Blob:
        sqlite3_bind_blob(stmt, i, v->s.data(), static_cast<int>(v->s.size()), SQLITE_TRANSIENT);
        break;
      case Value::Variable: {
        // An input entry that names a server variable takes the variable's value.
        StmtGuard g;
        sqlite3_prepare_v2(db_, "SELECT value FROM temp.rudoz_variables WHERE name = ?1", -1, &g.s, nullptr);
        sqlite3_bind_text(g.s, 1, v->s.c_str(), static_cast<int>(v->s.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(g.s) != SQLITE_ROW) {
          error = Fail(code::kVariableNotFound, v->s);
          return false;
        }
        // bind_value copies the variable's value, with its storage class, before g finalizes its
        // statement.
        sqlite3_bind_value(stmt, i, sqlite3_column_value(g.s, 0));
        break;
      }
      default:
        break;
    }
  }
  return true;
}

void Session::DescribeColumns(sqlite3_stmt* stmt, const std::string& sql, std::vector<Column>& out) {
  out.clear();
  const int n = sqlite3_column_count(stmt);
  const auto items = SelectListItems(sql);
  for (int i = 0; i < n; ++i) {
    Column c;
    c.name = sqlite3_column_name(stmt, i);
    const char* decl = sqlite3_column_decltype(stmt, i);
    DescribedType t{};
    if (decl) {
      // Columns read straight from a table carry their declared type; computed ones have none and
      // are typed from their select-list text, parsed from the client's sql rather than the
      // rewrite, or from the column name when the list is shorter.
      t = TypeFromDeclaration(decl);
    } else {
      const std::string expr = static_cast<std::size_t>(i) < items.size() ? items[static_cast<std::size_t>(i)] : c.name;
      t = TypeFromExpression(expr);
    }
    bool nullable = true;
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    const char* schema = sqlite3_column_database_name(stmt, i);
    if (table && origin) {
      int notnull = 0, pk = 0, autoinc = 0;
      if (sqlite3_table_column_metadata(db_, schema, table, origin, nullptr, nullptr, &notnull, &pk, &autoinc) ==
          SQLITE_OK)
        nullable = !notnull && !pk;
    }
    c.sqltype = static_cast<std::int16_t>(t.sqltype | (nullable ? abi::kTypeNullableBit : 0));
    c.sqllen = t.sqllen;
    out.push_back(std::move(c));
  }
}

void Session::BeginIfNeeded(bool writes) {
  // Statements run inside a transaction that lasts until the client commits or rolls back; reads
  // at isolation level 3 take their snapshot there as well.
  const bool serializable = options_["ISOLATION_LEVEL"] == "3";
  // Only when no transaction is open: a read at levels 0 to 2 in autocommit runs on its own and
  // leaves none open.
  if ((writes || serializable) && sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
}

// Plain SQL is rewritten and compiled here only to check it and to describe its columns and
// parameters; the compiled statement is dropped, and Execute or Open compile p.sql again. Other
// statement kinds are only classified, with their parameters taken from the tokens of their
// expression.
Reply Session::Prepare(const std::string& sql) {
  Prepared p;
  p.sql = sql;
  p.statement = Classify(sql);
  switch (p.statement.kind) {
    case StatementKind::Sql: {
      const std::string rewritten = RewriteForSqlite(sql, [this](const std::string& n) { return IsVariable(n); });
      StmtGuard g;
      const char* tail = nullptr;
      const int rc = sqlite3_prepare_v2(db_, rewritten.c_str(), static_cast<int>(rewritten.size()), &g.s, &tail);
      if (rc != SQLITE_OK) return SqliteError(rc);
      // Text holding only blanks or comments compiles to no statement; it becomes Empty and
      // executes as a no-op.
      if (!g.s) {
        p.statement.kind = StatementKind::Empty;
        break;
      }
      // One statement per prepare: anything after the first other than blanks and semicolons is a
      // syntax error naming the leftover text of the rewrite.
      if (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos)
        return Fail(code::kSyntaxError, tail);
      DescribeColumns(g.s, sql, p.columns);
      const int np = sqlite3_bind_parameter_count(g.s);
      for (int i = 1; i <= np; ++i) {
        const char* name = sqlite3_bind_parameter_name(g.s, i);
        // Every marker is described as a string input; an unnamed marker is shown as "?".
        p.params.push_back({name ? name : "?", static_cast<std::int16_t>(abi::DT_STRING | 1), kLongLength, 1});
      }
      break;
    }
    default: {
      for (const Token& t : Tokenize(p.statement.expression))
        if (t.kind == Token::Parameter)
          p.params.push_back({std::string(t.text), static_cast<std::int16_t>(abi::DT_STRING | 1), kLongLength, 1});
      break;
    }
  }
  // Numbers count up per session and are not reused after a drop.
  const std::uint32_t number = next_statement_++;
  Reply r;
  r.number = number;
  // After a prepare the count says whether the result columns are known now; a procedure's are
  // known only once it runs.
  r.flag = p.statement.kind == StatementKind::Call ? 0 : 1;
  r.count = r.flag;
  r.columns = p.columns;
  r.params = p.params;
  statements_.emplace(number, std::move(p));
  return r;
}

// Compiles sql after the rewrite, binds params, opens a transaction for writes or at level 3, and
// steps to the end, collecting rows into out when given. For a cursor it also tries to make the
// result updatable. The reply counts changed rows for writes and 0 otherwise.
Reply Session::RunSql(const std::string& sql, const std::vector<Value>& params, ResultSet* out,
                      const std::vector<std::string>& procParams, bool forCursor, Cursor* cursor, bool updatable) {
  const std::string rewritten = RewriteForSqlite(
      sql, [this](const std::string& n) { return IsVariable(n); }, procParams);
  StmtGuard g;
  int rc = sqlite3_prepare_v2(db_, rewritten.c_str(), static_cast<int>(rewritten.size()), &g.s, nullptr);
  if (rc != SQLITE_OK) return SqliteError(rc);
  // Blank SQL succeeds with nothing done.
  if (!g.s) return Ok();
  // A cursor over the rows of one table can change them: read each row's rowid alongside.
  bool withRowId = false;
  if (cursor && sqlite3_column_count(g.s) > 0) {
    const char* table = sqlite3_column_table_name(g.s, 0);
    // The table is recorded only when every result column comes from the same table; one computed
    // or other-table column leaves it empty and the cursor read-only.
    bool single = table != nullptr;
    for (int i = 0; single && i < sqlite3_column_count(g.s); ++i) {
      const char* t = sqlite3_column_table_name(g.s, i);
      single = t && std::strcmp(t, table) == 0;
    }
    if (single) cursor->table = table;
    // A read-only open still records the table but builds no rowid query.
    const std::string alt = single && updatable ? WithRowId(rewritten, kRowIdAlias) : std::string();
    sqlite3_stmt* s2 = nullptr;
    // When the rowid variant cannot be built or does not compile, the plain statement is kept and
    // the cursor stays read-only.
    if (!alt.empty() && sqlite3_prepare_v2(db_, alt.c_str(), static_cast<int>(alt.size()), &s2, nullptr) == SQLITE_OK &&
        s2) {
      // Origins and column descriptions come from the plain statement, whose column i is result
      // column i, so the client never sees the rowid column.
      for (int i = 0; i < sqlite3_column_count(g.s); ++i) cursor->origins.push_back(sqlite3_column_origin_name(g.s, i));
      ResultSet described;
      if (out) DescribeColumns(g.s, sql, out->columns);
      sqlite3_finalize(g.s);
      g.s = s2;
      withRowId = true;
      cursor->updatable = true;
    } else {
      sqlite3_finalize(s2);
    }
  }
  if (out && !withRowId) DescribeColumns(g.s, sql, out->columns);
  // A cursor over a statement with no result columns fails before binding or stepping, so nothing
  // is changed.
  if (forCursor && sqlite3_column_count(g.s) == 0) return Fail(code::kNoResultSet);
  Reply bindError;
  if (!BindAll(g.s, params, bindError)) return bindError;
  // Whether to begin a transaction is decided from the compiled statement rather than from the SQL
  // text: any statement that may write opens one.
  const bool writes = !sqlite3_stmt_readonly(g.s);
  BeginIfNeeded(writes);
  // With the rowid variant, column 0 goes to cursor->rowids and the data starts at 1, which keeps
  // rowids[k] lined up with rows[k].
  const int first = withRowId ? 1 : 0;
  const int ncols = sqlite3_column_count(g.s);
  std::int64_t changes = 0;
  while ((rc = sqlite3_step(g.s)) == SQLITE_ROW) {
    // Without out the rows are stepped through and thrown away, so the statement still runs to the
    // end.
    if (!out) continue;
    std::vector<Value> row;
    row.reserve(static_cast<std::size_t>(ncols - first));
    for (int i = first; i < ncols; ++i) row.push_back(FromColumn(g.s, i));
    if (withRowId) cursor->rowids.push_back(sqlite3_column_int64(g.s, 0));
    out->rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) return SqliteError(rc);
  // Counts the rows changed by this writing statement; a read reports 0.
  if (writes) changes = sqlite3_changes(db_);
  Reply r;
  r.count = writes ? changes : 0;
  return r;
}

// Evaluates the expression as "SELECT expression" with the caller's params; no row or no column
// gives NULL.
Reply Session::Evaluate(const std::string& expression, const std::vector<Value>& params, Value& result) {
  ResultSet rs;
  Reply r = RunSql("SELECT " + expression, params, &rs);
  if (r.sqlcode < 0) return r;
  result = rs.rows.empty() || rs.rows[0].empty() ? Value::MakeNull() : rs.rows[0][0];
  return r;
}

// Looks up the body by name ignoring case, evaluates the call's argument list in one SELECT, then
// runs each statement of the body in turn with the declared parameter names bound to those
// arguments in declared order. Each statement with result columns adds a result set, and the reply
// counts the rows changed by all writing statements.
Reply Session::RunProcedure(const Statement& call, const std::vector<Value>& params, std::vector<ResultSet>& sets) {
  std::string params_text, body;
  {
    StmtGuard g;
    // Without a procedure table the prepare fails; that is reported like a missing name, as
    // procedure not found.
    if (sqlite3_prepare_v2(db_, "SELECT params, body FROM rudoz_procedures WHERE name = ?1 COLLATE NOCASE", -1, &g.s,
                           nullptr) != SQLITE_OK)
      return Fail(code::kProcedureNotFound, call.name);
    sqlite3_bind_text(g.s, 1, call.name.c_str(), static_cast<int>(call.name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(g.s) != SQLITE_ROW) return Fail(code::kProcedureNotFound, call.name);
    params_text = reinterpret_cast<const char*>(sqlite3_column_text(g.s, 0));
    body = reinterpret_cast<const char*>(sqlite3_column_text(g.s, 1));
  }
  std::vector<std::string> names;
  // Declared names are kept comma-separated: "a,b" gives a and b, and an empty list gives no
  // names.
  for (std::size_t start = 0; start < params_text.size();) {
    const auto comma = params_text.find(',', start);
    names.push_back(params_text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Arguments are evaluated with the call's own parameters, then passed by name.
  std::vector<Value> args;
  if (!call.expression.empty()) {
    ResultSet rs;
    // The arguments come from one row: an expression "1, 'x'" gives args[0] 1 and args[1] 'x'.
    Reply r = RunSql("SELECT " + call.expression, params, &rs);
    if (r.sqlcode < 0) return r;
    if (!rs.rows.empty()) args = rs.rows[0];
  }
  std::int64_t affected = 0;
  for (const std::string& stmt : SplitStatements(body)) {
    // Named parameters are bound in the order they were declared; the rewrite turns each name
    // into ":NAME", which SQLite numbers by first use, so bind by name instead of position.
    const std::string rewritten = RewriteForSqlite(
        stmt, [this](const std::string& n) { return IsVariable(n); }, names);
    StmtGuard g;
    int rc = sqlite3_prepare_v2(db_, rewritten.c_str(), static_cast<int>(rewritten.size()), &g.s, nullptr);
    if (rc != SQLITE_OK) return SqliteError(rc);
    if (!g.s) continue;
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::string key = ":" + platform::FoldCase(names[k]);
      const int idx = sqlite3_bind_parameter_index(g.s, key.c_str());
      // A parameter this statement does not use has index 0 and is skipped; a declared name with
      // no argument binds NULL.
      if (idx == 0) continue;
      const Value v = k < args.size() ? args[k] : Value::MakeNull();
      // There is no Variable case here, unlike in BindAll; any kind not listed binds NULL.
      switch (v.kind) {
        case Value::Int:
          sqlite3_bind_int64(g.s, idx, v.i);
          break;
        case Value::Real:
          sqlite3_bind_double(g.s, idx, v.d);
          break;
        case Value::Text:
          sqlite3_bind_text(g.s, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
          break;
        case Value::Blob:
          sqlite3_bind_blob(g.s, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
          break;
        default:
          sqlite3_bind_null(g.s, idx);
          break;
      }
    }
    const bool writes = !sqlite3_stmt_readonly(g.s);
    BeginIfNeeded(writes);
    ResultSet rs;
    const bool rows = sqlite3_column_count(g.s) > 0;
    if (rows) DescribeColumns(g.s, stmt, rs.columns);
    while ((rc = sqlite3_step(g.s)) == SQLITE_ROW) {
      std::vector<Value> row;
      for (int i = 0; i < sqlite3_column_count(g.s); ++i) row.push_back(FromColumn(g.s, i));
      rs.rows.push_back(std::move(row));
    }
    // An error stops the body at this statement; changes made by earlier writing statements stay
    // in the transaction BeginIfNeeded opened.
    if (rc != SQLITE_DONE) return SqliteError(rc);
    if (writes) affected += sqlite3_changes(db_);
    if (rows) sets.push_back(std::move(rs));
  }
  Reply r;
  r.count = affected;
  return r;
}

// Runs a prepared statement once to completion; for SQL and CALL the first row of the first result
// comes back in values as the statement's output.
Reply Session::Execute(const Prepared& p, const std::vector<Value>& params) {
  const Statement& st = p.statement;
  switch (st.kind) {
    case StatementKind::Empty:
      return Ok();
    case StatementKind::Sql: {
      ResultSet rs;
      Reply r = RunSql(p.sql, params, &rs);
      if (r.sqlcode >= 0 && !rs.rows.empty()) r.values = rs.rows.front();  // SELECT ... into outputs
      return r;
    }
    case StatementKind::CreateVariable: {
      // A new variable keeps the type text from expression and starts with a NULL value.
      if (IsVariable(st.name)) return Fail(code::kItemExists, st.name);
      StmtGuard g;
      sqlite3_prepare_v2(db_, "INSERT INTO temp.rudoz_variables(name, type, value) VALUES (?1, ?2, NULL)", -1, &g.s,
                         nullptr);
      sqlite3_bind_text(g.s, 1, st.name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(g.s, 2, st.expression.c_str(), -1, SQLITE_TRANSIENT);
      const int rc = sqlite3_step(g.s);
      return rc == SQLITE_DONE ? Ok() : SqliteError(rc);
    }
    case StatementKind::SetVariable: {
      if (!IsVariable(st.name)) return Fail(code::kVariableNotFound, st.name);
      Value v;
      Reply r = Evaluate(st.expression, params, v);
      if (r.sqlcode < 0) return r;
      // A binary variable keeps bytes, also when built by concatenating text.
      {
        StmtGuard t;
        sqlite3_prepare_v2(db_, "SELECT type FROM temp.rudoz_variables WHERE name = ?1", -1, &t.s, nullptr);
        sqlite3_bind_text(t.s, 1, st.name.c_str(), -1, SQLITE_TRANSIENT);
        // Text becomes Blob when the declared type contains BINARY, so a BINARY variable set to
        // 'ab' || 'c' stores the bytes abc as a blob.
        if (sqlite3_step(t.s) == SQLITE_ROW && v.kind == Value::Text) {
          const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(t.s, 0));
          if (type && platform::ContainsIgnoreCase(type, "BINARY")) v.kind = Value::Blob;
        }
      }
      StmtGuard g;
      sqlite3_prepare_v2(db_, "UPDATE temp.rudoz_variables SET value = ?2 WHERE name = ?1", -1, &g.s, nullptr);
      sqlite3_bind_text(g.s, 1, st.name.c_str(), -1, SQLITE_TRANSIENT);
      // BindAll rebinds the name at position 1 and binds the value at 2 according to its kind.
      if (!BindAll(g.s, {Value::MakeText(st.name), v}, r)) return r;
      const int rc = sqlite3_step(g.s);
      return rc == SQLITE_DONE ? Ok() : SqliteError(rc);
    }
    case StatementKind::DropVariable: {
      if (!IsVariable(st.name)) return Fail(code::kVariableNotFound, st.name);
      StmtGuard g;
      sqlite3_prepare_v2(db_, "DELETE FROM temp.rudoz_variables WHERE name = ?1", -1, &g.s, nullptr);
      sqlite3_bind_text(g.s, 1, st.name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(g.s);
      return Ok();
    }
    case StatementKind::SetOption:
      return SetOption(st.name, st.expression);
    case StatementKind::Message: {
      Value v;
      Reply r = Evaluate(st.expression, params, v);
      if (r.sqlcode < 0) return r;
      dbwire::ServerMessage m;
      m.type = static_cast<std::uint16_t>(st.message_type);
      m.text = AsText(v);
      // The message goes to the client through send_ when one is set; the statement succeeds
      // either way.
      if (send_) send_(m);
      return Ok();
    }
    case StatementKind::CreateProcedure: {
      // The transaction begins before the table is created, so the table and the new row commit or
      // roll back with the client's other work.
      BeginIfNeeded(true);
      char* err = nullptr;
      if (sqlite3_exec(db_,
                       "CREATE TABLE IF NOT EXISTS rudoz_procedures(name TEXT PRIMARY KEY COLLATE NOCASE, "
                       "params TEXT NOT NULL, body TEXT NOT NULL)",
                       nullptr, nullptr, &err) != SQLITE_OK) {
        Reply r = Fail(code::kGeneralError, err ? err : "");
        sqlite3_free(err);
        return r;
      }
      std::string names;
      for (const auto& n : st.parameters) names += (names.empty() ? "" : ",") + n;
      StmtGuard g;
      sqlite3_prepare_v2(db_, "INSERT INTO rudoz_procedures(name, params, body) VALUES (?1, ?2, ?3)", -1, &g.s,
                         nullptr);
      sqlite3_bind_text(g.s, 1, st.name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(g.s, 2, names.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(g.s, 3, st.body.c_str(), -1, SQLITE_TRANSIENT);
      const int rc = sqlite3_step(g.s);
      // A duplicate name breaks the primary key and is reported as an existing item.
      if ((rc & 0xFF) == SQLITE_CONSTRAINT) return Fail(code::kItemExists, st.name);
      return rc == SQLITE_DONE ? Ok() : SqliteError(rc);
    }
    case StatementKind::DropProcedure: {
      StmtGuard g;
      if (sqlite3_prepare_v2(db_, "DELETE FROM rudoz_procedures WHERE name = ?1", -1, &g.s, nullptr) != SQLITE_OK)
        return Fail(code::kProcedureNotFound, st.name);
      BeginIfNeeded(true);
      sqlite3_bind_text(g.s, 1, st.name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(g.s);
      // No row deleted is reported as procedure not found.
      if (sqlite3_changes(db_) == 0) return Fail(code::kProcedureNotFound, st.name);
      return Ok();
    }
    case StatementKind::Call: {
      std::vector<ResultSet> sets;
      Reply r = RunProcedure(st, params, sets);
      if (r.sqlcode >= 0 && !sets.empty() && !sets.front().rows.empty()) r.values = sets.front().rows.front();
      return r;
    }
  }
  return Ok();
}

// Runs the whole query or procedure at open and buffers every row in the cursor; the reply carries
// the row count, the columns and the updatable table's name, which is empty when there is none.
Reply Session::Open(const dbwire::OpenReq& req) {
  if (cursors_.count(req.cursor)) return Fail(code::kCursorAlreadyOpen);
  const auto it = statements_.find(req.statement);
  if (it == statements_.end()) return Fail(code::kInvalidStatement);
  const Prepared& p = it->second;
  Cursor cursor;
  Reply r;
  if (p.statement.kind == StatementKind::Call) {
    std::vector<ResultSet> sets;
    r = RunProcedure(p.statement, req.params, sets);
    if (r.sqlcode < 0) return r;
    if (sets.empty()) {
      // The procedure ran but returned no result set: the cursor stays open and empty.
      r = Fail(code::kProcedureComplete);
    } else {
      cursor.current = std::move(sets.front());
      // The first result set becomes current; the rest wait in pending for Resume.
      cursor.pending.assign(std::make_move_iterator(sets.begin() + 1), std::make_move_iterator(sets.end()));
    }
  } else if (p.statement.kind == StatementKind::Sql) {
    // Only an open without CUR_READONLY asks for rowids, and the cursor may still end up
    // read-only.
    const bool updatable = (req.options & abi::CUR_READONLY) == 0;
    r = RunSql(p.sql, req.params, &cursor.current, {}, true, &cursor, updatable);
    if (r.sqlcode < 0) return r;
  } else {
    return Fail(code::kNoResultSet);
  }
  r.count = static_cast<std::int64_t>(cursor.current.rows.size());
  r.columns = cursor.current.columns;
  r.text = cursor.table;
  cursors_[req.cursor] = std::move(cursor);
  return r;
}

// Positions are 1-based over the buffered rows, with 0 before the first and n+1 after the last.
// Absolute offsets count from the start and negative ones from the end, so -1 is row n; any other
// orientation moves relative to the current position.
Reply Session::Fetch(const dbwire::FetchReq& req) {
  const auto it = cursors_.find(req.cursor);
  if (it == cursors_.end()) return Fail(code::kCursorNotOpen);
  Cursor& c = it->second;
  const auto n = static_cast<std::int64_t>(c.current.rows.size());
  std::int64_t target = 0;
  if (req.orientation == abi::DB_FETCH_ABSOLUTE) {
    target = req.offset >= 0 ? req.offset : n + 1 + req.offset;
  } else {
    target = c.position + req.offset;
  }
  if (target < 1 || target > n) {
    // Moving off either end parks the cursor before the first or after the last row and returns
    // not found with that position.
    c.position = target < 1 ? 0 : n + 1;
    Reply r = Fail(code::kNotFound);
    r.number = static_cast<std::uint32_t>(c.position);
    return r;
  }
  const std::int64_t want = std::max<std::int64_t>(1, req.rows);
  // Example: n 10, position 4, relative offset 1, rows 3 gives target 5 and last 7; values hold
  // rows 5 to 7 flattened, with count 3.
  const std::int64_t last = std::min(n, target + want - 1);
  Reply r;
  // rows == 0: a move without data.
  if (req.rows > 0)
    for (std::int64_t k = target; k <= last; ++k)
      for (const Value& v : c.current.rows[static_cast<std::size_t>(k - 1)]) r.values.push_back(v);
  // A data fetch leaves the cursor on the last row returned; a move without data lands on target
  // and reports count 1.
  c.position = req.rows > 0 ? last : target;
  r.count = req.rows > 0 ? last - target + 1 : 1;
  r.number = static_cast<std::uint32_t>(c.position);
  return r;
}

// Reads one column of the current row as text in pieces: offset and max choose the slice, and
// count is the full length. For "abcdef", offset 2 and max 3 give "cde" with flag 1 and the
// truncation code, and offset 3 gives "def" with flag 0.
Reply Session::GetData(const dbwire::GetDataReq& req) {
  const auto it = cursors_.find(req.cursor);
  if (it == cursors_.end()) return Fail(code::kCursorNotOpen);
  Cursor& c = it->second;
  const auto n = static_cast<std::int64_t>(c.current.rows.size());
  if (c.position < 1 || c.position > n) return Fail(code::kNotFound);
  const auto& row = c.current.rows[static_cast<std::size_t>(c.position - 1)];
  if (req.column < 1 || req.column > row.size()) return Fail(code::kColumnNotFound, std::to_string(req.column));
  const Value& v = row[req.column - 1];
  Reply r;
  if (v.kind == Value::Null) {
    // NULL reports flag 0 and length -1 with no text.
    r.flag = 0;
    r.count = -1;
    return r;
  }
  const std::string all = AsText(v);
  const std::size_t offset = std::min<std::size_t>(req.offset, all.size());
  const std::size_t take = std::min<std::size_t>(req.max, all.size() - offset);
  r.text = all.substr(offset, take);
  r.flag = offset + take < all.size() ? 1 : 0;
  r.count = static_cast<std::int64_t>(all.size());
  if (r.flag) r.sqlcode = code::kTruncated;
  return r;
}

// Inserts a row into the cursor's single table, or updates its current row. Each value's target is
// found by name among the result columns and mapped to its origin column, or by position when
// unnamed; the SQL is built with quoted identifiers and one marker per value.
Reply Session::PutInto(const std::string& name, const std::vector<std::string>& names, const std::vector<Value>& values,
                       bool update) {
  const auto it = cursors_.find(name);
  if (it == cursors_.end()) return Fail(code::kCursorNotOpen);
  Cursor& c = it->second;
  if (!c.updatable) return Fail(code::kCursorNotUpdatable);
  const auto n = static_cast<std::int64_t>(c.current.rows.size());
  if (update && (c.position < 1 || c.position > n)) return Fail(code::kNotFound);
  // Result column names (or aliases) map to the table's columns.
  std::vector<std::string> targets;
  std::vector<std::size_t> indexes;
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::string target;
    std::size_t index = k;
    if (k < names.size() && !names[k].empty()) {
      target = names[k];
      // A name not found among the result columns is used as the table column as given, and an
      // index past the end means no buffered column changes.
      index = c.current.columns.size();
      for (std::size_t i = 0; i < c.current.columns.size(); ++i)
        if (EqualsIgnoreCase(c.current.columns[i].name, names[k])) {
          index = i;
          if (i < c.origins.size()) target = c.origins[i];
          break;
        }
    } else if (k < c.origins.size()) {
      target = c.origins[k];
    } else {
      // An unnamed value past the known origins has no column to go to.
      return Fail(code::kColumnNotFound, std::to_string(k + 1));
    }
    targets.push_back(target);
    indexes.push_back(index);
  }
  auto quote = [](const std::string& s) {
    std::string q = "\"";
    // Doubles embedded quotes, so a"b becomes "a""b".
    for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
  };
  std::string sql;
  if (update) {
    sql = "UPDATE " + quote(c.table) + " SET ";
    for (std::size_t k = 0; k < targets.size(); ++k) sql += (k ? ", " : "") + quote(targets[k]) + " = ?";
    sql += " WHERE _rowid_ = ?";
  } else {
    sql = "INSERT INTO " + quote(c.table) + " (";
    for (std::size_t k = 0; k < targets.size(); ++k) sql += (k ? ", " : "") + quote(targets[k]);
    sql += ") VALUES (";
    for (std::size_t k = 0; k < targets.size(); ++k) sql += k ? ", ?" : "?";
    sql += ")";
  }
  StmtGuard g;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &g.s, nullptr);
  if (rc != SQLITE_OK) return SqliteError(rc);
  std::vector<Value> all = values;
  // The rowid comes last, after one marker per value, to fill the WHERE marker.
  if (update) all.push_back(Value::MakeInt(c.rowids[static_cast<std::size_t>(c.position - 1)]));
  Reply bindError;
  if (!BindAll(g.s, all, bindError)) return bindError;
  BeginIfNeeded(true);
  rc = sqlite3_step(g.s);
  if (rc != SQLITE_DONE) return SqliteError(rc);
  if (update) {
    // The cursor shows the row as changed.
    auto& row = c.current.rows[static_cast<std::size_t>(c.position - 1)];
    for (std::size_t k = 0; k < indexes.size(); ++k)
      if (indexes[k] < row.size() && values[k].kind != Value::Variable) row[indexes[k]] = values[k];
  }
  Reply r;
  r.count = 1;
  return r;
}

// Deletes the current row by the rowid read at open, then takes it out of the buffer.
Reply Session::Delete(const std::string& name) {
  const auto it = cursors_.find(name);
  if (it == cursors_.end()) return Fail(code::kCursorNotOpen);
  Cursor& c = it->second;
  if (!c.updatable) return Fail(code::kCursorNotUpdatable);
  const auto n = static_cast<std::int64_t>(c.current.rows.size());
  if (c.position < 1 || c.position > n) return Fail(code::kNotFound);
  const std::string sql = "DELETE FROM \"" + c.table + "\" WHERE _rowid_ = ?1";
  StmtGuard g;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &g.s, nullptr);
  if (rc != SQLITE_OK) return SqliteError(rc);
  const auto at = static_cast<std::size_t>(c.position - 1);
  sqlite3_bind_int64(g.s, 1, c.rowids[at]);
  BeginIfNeeded(true);
  rc = sqlite3_step(g.s);
  if (rc != SQLITE_DONE) return SqliteError(rc);
  // The cursor now stands between the previous row and the one that followed the deleted row.
  c.current.rows.erase(c.current.rows.begin() + static_cast<std::ptrdiff_t>(at));
  c.rowids.erase(c.rowids.begin() + static_cast<std::ptrdiff_t>(at));
  // Example: deleting row 3 of 5 leaves position 2, so a relative fetch of 1 reads the row that
  // used to be 4th.
  c.position -= 1;
  Reply r;
  r.count = 1;
  return r;
}

// Moves to the next pending result set of a procedure, before its first row. These sets have no
// rowids or table, so the cursor becomes read-only.
Reply Session::Resume(const std::string& name) {
  const auto it = cursors_.find(name);
  if (it == cursors_.end()) return Fail(code::kCursorNotOpen);
  Cursor& c = it->second;
  if (c.pending.empty()) return Fail(code::kProcedureComplete);
  c.current = std::move(c.pending.front());
  c.pending.erase(c.pending.begin());
  c.position = 0;
  c.table.clear();
  c.updatable = false;
  c.rowids.clear();
  c.origins.clear();
  Reply r;
  r.count = static_cast<std::int64_t>(c.current.rows.size());
  r.columns = c.current.columns;
  return r;
}

Reply Session::EndTransaction(bool commit) {
  // With no open transaction, commit and rollback succeed doing nothing.
  if (sqlite3_get_autocommit(db_)) return Ok();
  const int rc = sqlite3_exec(db_, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return SqliteError(rc);
  return Ok();
}

Reply Session::GetOption(const std::string& name) {
  const auto it = options_.find(platform::FoldCase(name));
  if (it == options_.end()) return Fail(code::kInvalidOption, name);
  Reply r;
  r.text = it->second;
  return r;
}

// Only known options can be set, and each is checked its own way. Booleans accept ON, YES or 1 and
// OFF, NO or 0 and are stored as ON or OFF; options not checked here, such as the date formats,
// keep the raw value as given.
Reply Session::SetOption(const std::string& name, const std::string& raw) {
  const std::string key = platform::FoldCase(name);
  const auto it = options_.find(key);
  if (it == options_.end()) return Fail(code::kInvalidOption, name);
  std::string value = raw;
  const std::string folded = platform::FoldCase(raw);
  if (key == "ISOLATION_LEVEL") {
    if (folded != "0" && folded != "1" && folded != "2" && folded != "3")
      return Fail(code::kInvalidOptionSetting, name);
    // Reading uncommitted rows is as close as SQLite comes to level 0.
    sqlite3_exec(db_, folded == "0" ? "PRAGMA read_uncommitted=1" : "PRAGMA read_uncommitted=0", nullptr, nullptr,
                 nullptr);
  } else if (key == "ROW_COUNTS" || key == "BLOCKING" || key == "CHAINED") {
    if (folded == "ON" || folded == "YES" || folded == "1")
      value = "ON";
    else if (folded == "OFF" || folded == "NO" || folded == "0")
      value = "OFF";
    else
      return Fail(code::kInvalidOptionSetting, name);
  } else if (key == "ANSI_UPDATE_CONSTRAINTS") {
    if (folded != "OFF" && folded != "CURSORS" && folded != "STRICT") return Fail(code::kInvalidOptionSetting, name);
    value = folded;
  }
  it->second = value;
  return Ok();
}

// Answers only the server version, the engine name and the database name; any other item is not
// implemented.
Reply Session::ConnectionInfo(std::int32_t item) {
  Reply r;
  switch (item) {
    case abi::DB_INFO_SERVER_VERSION:
      r.text = kServerVersion;
      break;
    case abi::DB_INFO_ENGINE_NAME:
      r.text = engine_.name;
      break;
    case abi::DB_INFO_DATABASE_NAME:
      r.text = database_;
      break;
    default:
      return Fail(code::kNotImplemented);
  }
  return r;
}

}  // namespace rudoz::dbengine
