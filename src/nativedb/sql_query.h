#pragma once
// The abstract SQL query: one SQL text run on a connection as query (a cursor) or as statement,
// with the text and code of the last error of each call. Every call runs under the connection's
// lock; connection problems come back as a false result with code -1 rather than as exceptions.
//
// A concrete query derives from TBaseSQLQuery and must override IsOpen, SetConnection (which
// stores the accepted connection through AssignConnection), DoOpen, DoExecute, DoNext, DoClose,
// DoGetFieldValue, GetFieldCount and GetEof. The virtual functions are declared in the product's
// slot order.
#include <cstdint>
#include <string>

#include "nativedb/variant.h"

namespace rudoz::nativedb {

class TBaseSQLConnection;

class TBaseSQLQuery {
 public:
  TBaseSQLQuery() = default;  // no connection, fetch rows 1
  virtual ~TBaseSQLQuery() = default;
  TBaseSQLQuery(const TBaseSQLQuery&) = delete;
  TBaseSQLQuery& operator=(const TBaseSQLQuery&) = delete;

  // Slot-ordered operations.
  virtual bool IsOpen() = 0;                                       // 0
  virtual void SetConnection(TBaseSQLConnection* connection) = 0;  // 1
  virtual void SetSQL(const std::string& sql);                     // 2
  virtual int GetFetchRows() { return fetchRows_; }                // 3
  virtual void SetFetchRows(int value) { fetchRows_ = value; }     // 4
  virtual bool DoOpen(const VariantList& params) = 0;              // 5
  virtual bool DoExecute(const VariantList& params) = 0;           // 6
  virtual bool DoNext() = 0;                                       // 7
  virtual void DoClose() = 0;                                      // 8
  virtual void DoGetFieldValue(int index, Variant& value) = 0;     // 9
  virtual int GetFieldCount() = 0;                                 // 10
  virtual bool GetEof() = 0;                                       // 11

  bool CheckConnection();
  bool Open(const VariantList& params = {});
  bool Execute(const VariantList& params = {});
  bool Next();
  void Close();
  bool Eof();
  void GetFieldValue(int index, Variant& value);
  Variant FieldValue(int index);

  TBaseSQLConnection* Connection() const { return connection_; }
  const std::string& SQL() const { return sql_; }

  std::string LastErrorText;
  std::int32_t LastErrorCode = 0;

 protected:
  void AssignConnection(TBaseSQLConnection* connection) { connection_ = connection; }

 private:
  TBaseSQLConnection* connection_ = nullptr;
  int fetchRows_ = 1;
  std::string sql_;
};

}  // namespace rudoz::nativedb
