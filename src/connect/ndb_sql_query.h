#pragma once
// The product's query: one statement object of the native layer on the connection's session,
// opened as a read-uncommitted cursor or executed as a read-committed statement. Errors come back
// as a false result with the session's text and code; a lost connection is reported to the
// connection.
#include <memory>

#include "nativedb/asa_sql.h"
#include "nativedb/sql_query.h"

namespace rudoz::connect {

class TNDBSQLConnection;

class TNDBSQLQuery : public nativedb::TBaseSQLQuery {
 public:
  TNDBSQLQuery() = default;
  ~TNDBSQLQuery() override;

  bool IsOpen() override;
  // Only a product connection (or none); anything else raises.
  void SetConnection(nativedb::TBaseSQLConnection* connection) override;
  bool DoOpen(const nativedb::VariantList& params) override;
  bool DoExecute(const nativedb::VariantList& params) override;
  bool DoNext() override;
  void DoClose() override;
  void DoGetFieldValue(int index, nativedb::Variant& value) override;
  int GetFieldCount() override;
  bool GetEof() override;

  nativedb::TAsaSQL* Statement() const { return sql_.get(); }

 private:
  TNDBSQLConnection* ProductConnection() const;
  // A new statement object on the connection's session; false (and none) when it cannot be
  // prepared.
  bool Prepare(bool asCursor);
  void ReportError();
  void ReportException(const std::exception& e);

  std::unique_ptr<nativedb::TAsaSQL> sql_;
};

}  // namespace rudoz::connect
