#pragma once
// The statement object over the SQL Anywhere client library: prepare and describe with the
// session's statement-number pool, the type mapping of described columns, cursors opened with
// their option word, block fetching with every navigation, long values in pieces, parameters
// (long ones through server variables), automatic commit and changes through the cursor.
#include <cstdint>
#include <string>
#include <vector>

#include "nativedb/asa_session.h"
#include "nativedb/entry_table.h"
#include "nativedb/native_sql.h"
#include "platform/db_client_abi.h"

namespace rudoz::nativedb {

enum TAsaCursorType { actDefault, actDynamicScroll, actFixedScroll, actInsensitive, actNoScroll, actUnique };

class TAsaSQL : public TNativeSQL {
 public:
  TAsaSQL();
  ~TAsaSQL() override;

  TAsaCursorType CursorType = actDefault;
  TAsaTransIsolation TransIsolation = atUnchanged;

  // Prepares the cursor and lets the statement form use the same statement number.
  bool PrepareSharedStatement(const std::string& sql) { return PrepareShared(sql); }

  std::int16_t CursorNumber() const { return cursorNumber_; }
  std::int16_t StatementNumber() const { return statementNumber_; }
  const std::string& CursorName() const { return cursorName_; }
  std::uint8_t InterfaceVersion() const { return interfaceVersion_; }
  const TStatementEntries& Entries() const { return entries_; }
  bool VariableResult() const { return variableResult_; }
  bool MoreResults() const { return moreResults_; }

  // A long column's whole value, read in pieces from the cursor's current row.
  bool LoadLongValue(int columnIndex, std::vector<std::uint8_t>& data);

 protected:
  void BindStatementEntries() override;
  bool PrepareShared(const std::string& sql) override;
  bool DoPrepareCursor(const std::string& sql) override;
  bool DescribeCursorInput() override;
  bool IsForwardOnly() const override { return CursorType == actNoScroll; }
  bool DoOpenCursor(bool readOnly) override;
  void DoCloseCursor() override;
  void DoUnprepareCursor() override;
  bool DoPrepareStatement(const std::string& sql) override;
  bool DoExecuteStatement() override;
  void DoUnprepareStatement() override;
  bool DoFirst() override;
  bool DoNext() override;
  bool DoPrior() override;
  bool DoLast() override;
  bool DoRefresh() override;
  bool DoMoveBeforeFirst() override;
  bool DoMoveAfterLast() override;
  bool DoMoveTo(std::int64_t recordNumber) override;
  std::unique_ptr<TNativeBlobStream> CreateBlobStream(const TNativeFieldDef& def) override;
  bool HasMoreResults() const override { return moreResults_; }
  bool DoGetTableName(std::string& name) override;
  bool DoNextResultSet() override;
  bool DoUpdateRow() override;
  bool DoInsertRow() override;
  bool DoDeleteRow() override;
  bool DoExecuteImmediate(const std::string& sql, const VariantList& params) override;
  void CheckOpen() const override;

 private:
  TAsaSession& Asa() const;
  dbabi::SQLCA* Ca() const;
  bool Compat() const { return interfaceVersion_ < dbabi::kCompatibilityArgumentBelow; }
  // Calls a statement-level entry with [A] inserted below interface version 7.
  template <typename FnNew, typename FnOld, typename... Args>
  void Lib(std::size_t index, Args... args) {
    if (Compat())
      entries_.Call<FnOld>(index, Ca(), compat_, args...);
    else
      entries_.Call<FnNew>(index, Ca(), args...);
  }
  std::string ToOem(const std::string& s) const;
  std::int16_t Prepare(const std::string& sql, bool& ok);
  void DropNumber(std::int16_t& number);
  void FreeNoInd(dbabi::SQLDA*& da);
  void FreeInd(dbabi::SQLDA*& da);
  // Describes (kind 1) through `describe` into the column descriptor and rebuilds the columns.
  template <typename Describe>
  bool BuildColumns(Describe describe);
  bool DescribeColumns();
  bool DescribeAfterOpen();
  void BindColumnBuffers();
  void ApplyRowsPerFetchRule();
  // Input descriptor of kind 2 for the statement number (fresh), with the entries' directions.
  dbabi::SQLDA* DescribeInputDescriptor(std::int16_t& number, int variables, std::vector<std::int16_t>& directions,
                                        bool& ok);
  bool DescribeInput(TNativeVariableDefs& vars, dbabi::SQLDA* da, const std::vector<std::int16_t>& directions,
                     std::vector<std::string>* temporaries);
  bool DescribeOutput();
  bool StoreLongParameter(const std::string& name, const std::string& data);
  void DropTemporaryVariables();
  void AutoCommit();
  bool FinishChange();
  // Fetching.
  bool FetchBlock(std::int64_t start, bool backward);  // rows from 0-based `start`
  bool FetchArray(std::uint32_t orientation, std::int32_t offset, bool backward);
  bool Position(std::uint32_t orientation, std::int32_t offset);
  void ShowRow(int bufferPosition);
  bool PositionOnCurrentRow();
  std::int32_t ToOffset(std::int64_t v) const;

  TStatementEntries entries_;
  std::uint8_t interfaceVersion_ = 0;
  dbabi::DbCompatibilityArea* compat_ = nullptr;
  std::int16_t cursorNumber_ = 0, statementNumber_ = 0;
  dbabi::SQLDA* columnDA_ = nullptr;
  dbabi::SQLDA* cursorInputDA_ = nullptr;
  dbabi::SQLDA* statementInputDA_ = nullptr;
  dbabi::SQLDA* statementOutputDA_ = nullptr;
  std::vector<std::int16_t> cursorDirections_, statementDirections_;
  std::vector<std::string> boundLong_;
  std::string cursorName_;
  bool variableResult_ = false, moreResults_ = false, firstFetch_ = false;
  // Where the library's cursor stands: 1-based row, 0 before the first, -1 not known.
  std::int64_t libraryRow_ = 0;
  std::int64_t blockStart_ = 0;  // record number of the block's first row
  std::int64_t exactRows_ = -1;  // row count when the library told it exactly
  bool beforeFirst_ = true, afterLast_ = false;
};

}  // namespace rudoz::nativedb
