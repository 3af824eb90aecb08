/*
 * Runs SQL on a TNDBSQLConnection's session through one native statement object, sql_. The
 * statement is prepared lazily on the first open (as a cursor) or execute (as a statement) and
 * reused afterwards. It is dropped when the query closes, when its connection changes, or when the
 * connection's session has been replaced. Failures never throw out of open, execute or next: they
 * set LastErrorText and LastErrorCode, and a lost-connection code is passed on to the connection.
 */
#include "connect/ndb_sql_query.h"

#include <stdexcept>

#include "connect/connect_texts.h"
#include "connect/ndb_sql_connection.h"
#include "nativedb/native_exception.h"

namespace rudoz::connect {
namespace {

// The connection is gone: the server dropped it, or the communication broke.
bool ConnectionGone(std::int32_t code) { return code == -101 || code == -308; }

}  // namespace

TNDBSQLQuery::~TNDBSQLQuery() { DoClose(); }

// SetConnection admits only TNDBSQLConnection objects, and this cast relies on that.
TNDBSQLConnection* TNDBSQLQuery::ProductConnection() const { return static_cast<TNDBSQLConnection*>(Connection()); }

bool TNDBSQLQuery::IsOpen() { return sql_ && sql_->IsOpen(); }

void TNDBSQLQuery::SetConnection(nativedb::TBaseSQLConnection* connection) {
  if (connection && !dynamic_cast<TNDBSQLConnection*>(connection))
    throw std::runtime_error(texts::kNotNativeConnection);
  // A different connection closes the current statement, so it is never run on another session.
  if (connection != Connection()) DoClose();
  AssignConnection(connection);
}

void TNDBSQLQuery::ReportError() {
  LastErrorText = sql_ ? sql_->LastErrorText() : std::string();
  LastErrorCode = sql_ ? sql_->LastErrorCode() : 0;
  // Only codes -101 and -308 are passed on as a lost connection; other errors stay with the query.
  if (ConnectionGone(LastErrorCode) && Connection()) Connection()->ReportConnectionLost();
}

void TNDBSQLQuery::ReportException(const std::exception& e) {
  LastErrorText = e.what();
  const auto* native = dynamic_cast<const nativedb::ENativeException*>(&e);
  LastErrorCode = native ? native->ErrorCode() : 0;
  if (ConnectionGone(LastErrorCode) && Connection()) Connection()->ReportConnectionLost();
}

bool TNDBSQLQuery::Prepare(bool asCursor) {
  sql_ = std::make_unique<nativedb::TAsaSQL>();
  // A cursor reads uncommitted data. A statement gets a non-scrolling cursor and read-committed
  // isolation.
  if (asCursor) {
    sql_->TransIsolation = nativedb::atReadUncommitted;
  } else {
    sql_->CursorType = nativedb::actNoScroll;
    sql_->TransIsolation = nativedb::atReadCommitted;
  }
  sql_->SetSession(ProductConnection()->Session());
  const bool prepared = asCursor ? sql_->PrepareCursor(SQL()) : sql_->PrepareStatement(SQL());
  if (!prepared) {
    ReportError();
    // A failed prepare drops the statement, so the next open or execute prepares again.
    sql_.reset();
  }
  return prepared;
}

bool TNDBSQLQuery::DoOpen(const nativedb::VariantList& params) {
  try {
    // A statement of an earlier session (the connection connected again) is not reused.
    if (sql_ && sql_->Session() != ProductConnection()->Session()) DoClose();
    // A prepared cursor is reused by closing its previous result, not by preparing it again.
    if (sql_)
      sql_->CloseCursor();
    else if (!Prepare(true))
      return false;
    sql_->SetFetchRows(GetFetchRows());
    bool ok = sql_->OpenCursor(params);
    // A warning (no rows, for one) still opens the cursor.
    if (!ok && sql_->LastErrorCode() > 0) ok = true;
    if (!ok) ReportError();
    return ok;
  } catch (const std::exception& e) {
    ReportException(e);
    return false;
  }
}

bool TNDBSQLQuery::DoExecute(const nativedb::VariantList& params) {
  try {
    if (sql_ && sql_->Session() != ProductConnection()->Session()) DoClose();
    if (!sql_ && !Prepare(false)) return false;
    bool ok = sql_->ExecuteStatement(params);
    // As in DoOpen, a positive code is a warning and counts as success.
    if (!ok && sql_->LastErrorCode() > 0) ok = true;
    if (!ok) ReportError();
    return ok;
  } catch (const std::exception& e) {
    ReportException(e);
    return false;
  }
}

bool TNDBSQLQuery::DoNext() {
  // With no statement there is nothing to fetch, so the query reports the end.
  if (!sql_) return false;
  try {
    return sql_->Next();
  } catch (const std::exception& e) {
    ReportException(e);
    return false;
  }
}

void TNDBSQLQuery::DoClose() {
  if (!sql_) return;
  try {
    // The cursor or the statement is unprepared, whichever one was prepared.
    if (sql_->CursorPrepared())
      sql_->UnprepareCursor();
    else if (sql_->StatementPrepared())
      sql_->UnprepareStatement();
    sql_->CloseCursor();
  } catch (const std::exception& e) {
    ReportException(e);
  }
  // The statement is dropped even when closing threw, so the query is always left closed.
  sql_.reset();
}

void TNDBSQLQuery::DoGetFieldValue(int index, nativedb::Variant& value) {
  // A field reads as Null when there is no statement, as well as when its value is null.
  if (!sql_ || sql_->IsNull(index)) {
    value = nativedb::Variant::Null();
    return;
  }
  value = sql_->FieldValue(index);
}

int TNDBSQLQuery::GetFieldCount() { return sql_ ? sql_->FieldCount() : 0; }

// With no statement the query is at its end, so a closed or failed query reads as empty.
bool TNDBSQLQuery::GetEof() { return !sql_ || sql_->Eof(); }

}  // namespace rudoz::connect
