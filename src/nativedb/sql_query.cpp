/*
 * Runs every query call under the connection's lock and reports connection problems as a false
 * result instead of throwing. Open and Execute first check that a connection is assigned and
 * alive, setting LastErrorText and code -1 if it is not. Only then do they take the lock, clear
 * the error fields and hand the work to DoOpen or DoExecute. Next, Close and field reads take the
 * lock only when a connection is assigned. Eof reports true without one. String and OleStr field
 * values come back trimmed of blanks.
 */
#include "nativedb/sql_query.h"

#include "nativedb/sql_connection.h"
#include "nativedb/sql_texts.h"
#include "nativedb/text_helpers.h"

namespace rudoz::nativedb {

namespace {
// The connection's lock when the query has a connection; a query without one has nobody to
// share it with.
class OptionalLock {
 public:
  explicit OptionalLock(TBaseSQLConnection* c) : c_(c) {
    if (c_ != nullptr) c_->Lock();
  }
  ~OptionalLock() {
    if (c_ != nullptr) c_->Unlock();
  }
  OptionalLock(const OptionalLock&) = delete;
  OptionalLock& operator=(const OptionalLock&) = delete;

 private:
  TBaseSQLConnection* c_;
};
}  // namespace

void TBaseSQLQuery::SetSQL(const std::string& sql) {
  // Close runs before the text changes, so a cursor left open never belongs to a text other than
  // SQL().
  Close();
  sql_ = sql;
}

bool TBaseSQLQuery::CheckConnection() {
  if (connection_ == nullptr) {
    LastErrorText = sqltexts::kConnectionNotAssigned;
    LastErrorCode = -1;
    return false;
  }
  if (!connection_->CheckAlive()) {
    LastErrorText = sqltexts::kConnectionBroken;
    LastErrorCode = -1;
    return false;
  }
  return true;
}

bool TBaseSQLQuery::Open(const VariantList& params) {
  if (!CheckConnection()) return false;
  // The check runs before the lock, so a missing or broken connection is reported without locking,
  // and its error text survives because the clearing below is skipped.
  TSQLConnectionLock guard(*connection_);
  LastErrorText.clear();
  LastErrorCode = 0;
  return DoOpen(params);
}

bool TBaseSQLQuery::Execute(const VariantList& params) {
  if (!CheckConnection()) return false;
  TSQLConnectionLock guard(*connection_);
  LastErrorText.clear();
  LastErrorCode = 0;
  return DoExecute(params);
}

bool TBaseSQLQuery::Next() {
  OptionalLock guard(connection_);
  return DoNext();
}

void TBaseSQLQuery::Close() {
  OptionalLock guard(connection_);
  DoClose();
}

bool TBaseSQLQuery::Eof() {
  if (connection_ == nullptr) return true;
  TSQLConnectionLock guard(*connection_);
  return GetEof();
}

void TBaseSQLQuery::GetFieldValue(int index, Variant& value) {
  OptionalLock guard(connection_);
  // The value is reset first, so an override that writes nothing yields an empty Variant rather
  // than the caller's old value.
  value = Variant();
  DoGetFieldValue(index, value);
  if (value.type() == VarType::String) {
    value = Variant(std::string(TrimBlanks(value.Text())));
  } else if (value.type() == VarType::OleStr) {
    value = Variant::OleStr(std::string(TrimBlanks(value.Text())));
  }
}

Variant TBaseSQLQuery::FieldValue(int index) {
  Variant value;
  GetFieldValue(index, value);
  return value;
}

}  // namespace rudoz::nativedb
