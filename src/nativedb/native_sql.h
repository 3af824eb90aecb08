#pragma once
// The vendor-neutral statement object: one cursor form and one statement form on a native
// session, with the preparation state, column and variable descriptions, the row buffers of a
// fetched block, values read from and written to rows as variants, parameter binding, and the
// blob streams of long columns. The library calls are the vendor subclass's (TAsaSQL).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nativedb/blob_stream.h"
#include "nativedb/field_defs.h"
#include "nativedb/variant.h"

namespace rudoz::nativedb {

class TNativeSession;
class TNativeSQL;
using TSQLNotifyEvent = std::function<void(TNativeSQL& sender)>;

class TNativeSQL {
 public:
  TNativeSQL();
  virtual ~TNativeSQL();
  TNativeSQL(const TNativeSQL&) = delete;
  TNativeSQL& operator=(const TNativeSQL&) = delete;

  TNativeSession* Session() const { return session_; }
  // Whether OpenCursor opens the cursor read-only (true) or for changes through it.
  bool CursorReadOnly = true;
  void SetSession(TNativeSession* session);
  bool WantExceptions = false;

  // Cursor form.
  bool PrepareCursor(const std::string& sql);
  bool OpenCursor(const VariantList& params = {});
  void CloseCursor();
  void UnprepareCursor();
  // Statement form.
  bool PrepareStatement(const std::string& sql);
  bool ExecuteStatement(const VariantList& params = {});
  void UnprepareStatement();
  bool ExecuteImmediate(const std::string& sql, const VariantList& params = {});

  // Navigation.
  bool First();
  bool Next();
  bool Prior();
  bool Last();
  bool Refresh();
  bool MoveTo(std::int64_t recordNumber);
  bool MoveBeforeFirst();
  bool MoveAfterLast();

  // Fields of the current row. A key is a field index (an ordinal variant) or a name.
  int FieldCount() const { return columns_.Count(); }
  const TNativeFieldDefs& Fields() const { return columns_; }
  TNativeFieldDef* FindField(const Variant& key) const;
  bool IsNull(const Variant& key) const;
  bool FieldChanged(const Variant& key) const;
  void GetFieldValue(const Variant& key, Variant& value);
  Variant FieldValue(const Variant& key);
  // Changes the current row's value (sent by UpdateRow or InsertRow).
  void SetFieldValue(const Variant& key, const Variant& value);
  TNativeBlobStream& BlobStream(const std::string& fieldName) const { return blobs_.Find(fieldName); }

  bool GetTableName(std::string& name);
  bool NextResultSet();
  bool UpdateRow();
  bool InsertRow();
  bool DeleteRow();

  // State.
  const std::string& LastErrorText() const;
  std::int32_t LastErrorCode() const;
  int FetchRows() const { return fetchRows_; }
  void SetFetchRows(int rows);  // 1 to 1000; other values are ignored
  int RowsPerFetch() const { return rowsPerFetch_; }
  int RowsInBuffer() const { return rowsInBuffer_; }
  std::int64_t RowsAffected() const { return rowsAffected_; }
  std::int64_t RecordNumber() const { return recordNumber_; }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  std::int64_t EstimatedRowCount() const { return estimatedRowCount_; }
  bool CursorPrepared() const { return cursorPrepared_; }
  bool StatementPrepared() const { return statementPrepared_; }
  bool IsOpen() const { return open_; }
  bool ReadOnly() const { return readOnly_; }
  const std::string& CursorSQL() const { return cursorSQL_; }
  const std::string& StatementSQL() const { return statementSQL_; }
  bool NeedsBinding() const { return needsBinding_; }

  // Called by the session.
  void MarkNeedsBinding() { needsBinding_ = true; }
  void SessionGone() {
    session_ = nullptr;
    needsBinding_ = true;
  }

 protected:
  // Slot-ordered operations of the vendor.
  virtual void BindStatementEntries() = 0;
  virtual bool PrepareShared(const std::string& sql) = 0;
  virtual bool DoPrepareCursor(const std::string& sql);
  virtual bool DescribeCursorInput() = 0;
  virtual bool IsForwardOnly() const = 0;
  virtual bool DoOpenCursor(bool readOnly);
  virtual void DoCloseCursor();
  virtual void DoUnprepareCursor();
  virtual bool DoPrepareStatement(const std::string& sql);
  virtual bool DoExecuteStatement() = 0;
  virtual void DoUnprepareStatement();
  virtual bool DoFirst() = 0;
  virtual bool DoNext() = 0;
  virtual bool DoPrior() = 0;
  virtual bool DoLast() = 0;
  virtual bool DoRefresh() = 0;
  virtual bool DoMoveBeforeFirst() = 0;
  virtual bool DoMoveAfterLast() = 0;
  virtual bool DoMoveTo(std::int64_t recordNumber) = 0;
  virtual std::unique_ptr<TNativeBlobStream> CreateBlobStream(const TNativeFieldDef& def) = 0;
  virtual bool HasMoreResults() const { return false; }
  virtual bool DoGetTableName(std::string& name);
  virtual bool DoNextResultSet() { return false; }
  virtual bool DoUpdateRow() = 0;
  virtual bool DoInsertRow() = 0;
  virtual bool DoDeleteRow() = 0;
  virtual bool DoExecuteImmediate(const std::string& sql, const VariantList& params) = 0;
  virtual void CheckOpen() const = 0;

  // Helpers for the vendor.
  void CheckSession() const;
  void EnsureStatementBound();
  // Normalises a parameter list: a first element that is an array is the list; one Null or
  // Empty value, or none, means no parameters.
  static VariantList ParameterList(const VariantList& params);
  // Rebuilds the variables when count, types or sizes differ (or a long type is involved) and
  // writes the values; true when the variables were rebuilt.
  bool BindParameters(TNativeVariableDefs& vars, const VariantList& params);
  // Reads a field of a row buffer (data at def.Offset, indicator given).
  Variant ReadValue(const TNativeFieldDef& def, const std::uint8_t* row, std::int16_t indicator);
  // Writes a value into a row buffer; long values go to `longValue`.
  void WriteValue(const TNativeFieldDef& def, const Variant& value, std::uint8_t* row, std::int16_t& indicator,
                  std::string* longValue);
  void ResetBuffers();
  void AllocateBlock(int rows);  // zeroed data, indicators for rows x columns
  void CopyCurrentRow(int bufferPosition);
  void SetCurrentRowAsSaved();
  void ClearBlock();  // data 0, indicators 0xFF
  void TrimStrings(int rows);
  void ConvertFromOem(std::string& s) const;
  void ConvertToOem(std::string& s) const;

  TNativeSession* session_ = nullptr;
  bool needsBinding_ = true;
  std::string cursorSQL_, statementSQL_;
  bool cursorPrepared_ = false, statementPrepared_ = false;
  TNativeFieldDefs columns_;
  TNativeVariableDefs cursorInput_, statementInput_, statementOutput_;
  TNativeBlobManager blobs_;
  bool open_ = false, readOnly_ = true;
  std::vector<std::uint8_t> block_, current_, saved_;
  std::vector<std::int16_t> blockInd_, currentInd_, savedInd_;
  int rowsPerFetch_ = 0, blockSize_ = 0, rowSize_ = 0, indicatorSize_ = 0;
  int bufferPosition_ = 0, rowsInBuffer_ = 0;
  std::int64_t recordNumber_ = -1;
  bool bof_ = false, eof_ = false;
  std::int64_t estimatedRowCount_ = 0;
  std::int64_t rowsAffected_ = 0;
  int fetchRows_ = 25;
  bool trimBlanks_ = false;
  std::vector<std::string> temporaryVariables_;

 public:
  TSQLNotifyEvent AfterOpen, BeforeOpen, AfterClose, BeforeClose, AfterPrepare, AfterUnprepare;
};

}  // namespace rudoz::nativedb
