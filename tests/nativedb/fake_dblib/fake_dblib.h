#pragma once
// The state of the small client library that the layer's tests load instead of the real one:
// what it answers and what it was asked. Tests reach it through the exported fakedb_state().
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/db_client_abi.h"

namespace rudoz::fakedb {

struct Column {
  std::int16_t type = dbabi::DT_INT;  // described type, nullable bit included
  std::int16_t length = 4;
  std::string name;
  int nullEvery = 0;           // every n-th row (1-based) is null
  std::string textSuffix;      // appended to generated texts (blanks for trimming)
  std::size_t longLength = 0;  // long columns: bytes of every value
};

struct Result {
  std::vector<Column> columns;
  int rows = 0;
  bool exactCount = true;  // the count field after open: rows, or -rows
  std::string table;       // what describe_names answers for the table
};

struct Cursor {
  std::int64_t position = 0;  // 1-based; 0 before the first row, rows + 1 after the last
  int resultIndex = 0;
  std::string sql;
};

struct State {
  // Answers.
  std::uint16_t initResult = 1;
  std::deque<std::int32_t> connectCodes;  // one per db_string_connect, then 0
  std::int32_t startEngineCode = 0;
  std::int32_t startDatabaseCode = 0;
  std::int32_t commitCode = 0;
  std::int32_t rollbackCode = 0;
  std::int32_t prepareCode = 0;
  std::int32_t executeCode = 0;
  std::int32_t executeCount = 1;
  std::int32_t nextCode = 0;    // one-shot code for the next call of any entry
  bool connectionDead = false;  // every request answers -308 and callback 8 fires once
  std::string serverVersion = "10.0.1.3960";
  std::string engineName = "SHOP";
  std::string databaseName = "Shop";
  std::map<std::string, std::string> options{{"row_counts", "OFF"}, {"ansi_update_constraints", "CURSORS"}};
  // Queries: "call ..." has a variable result; everything with FROM reads `results[0]` (and
  // further results after resume).
  std::vector<Result> results;
  // Server variables.
  std::map<std::string, std::string> variables;

  // What was asked.
  std::vector<std::string> calls;
  std::vector<std::string> connectStrings;
  std::vector<std::vector<std::string>> executeParams;  // per execute: each input as text
  std::vector<int> fetchArrayRows;                      // rows delivered per array fetch
  int fetchArrayCalls = 0;
  int fetchCalls = 0;
  int getDataCalls = 0;
  std::vector<std::string> updates;  // "column=value" of dbpp_update / dbpp_put_into
  bool connected = false;
  std::map<int, dbabi::DbCallback> callbacks;
  std::map<std::int16_t, std::string> statements;
  std::map<std::string, Cursor> cursors;
  std::int16_t nextNumber = 1;
  int allocations = 0;  // descriptors allocated and not freed
};

}  // namespace rudoz::fakedb

extern "C" rudoz::fakedb::State* fakedb_state();
