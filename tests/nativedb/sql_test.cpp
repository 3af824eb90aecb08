/*
 * Drives TAsaSQL, the cursor and statement layer, against a scripted fake client library. The
 * fixture opens the fake, logs in and connects a session, takes that session's fake State once it
 * is connected, and links q_ to the session. Each test scripts State.results and failure codes
 * before preparing and opening. It then reads values and positions through q_ and inspects what
 * the fake recorded: calls, bound parameters, rows per array fetch, updates and allocations.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fake_library.h"
#include "nativedb/asa_sql.h"

namespace rudoz::nativedb {
namespace {

using namespace dbabi;
using fakedb::Column;
using fakedb::Result;

// Builds a column description from type, length and name; every other member keeps the fake's
// default.
Column Col(std::int16_t type, std::int16_t length, const char* name) {
  Column c;
  c.type = type;
  c.length = length;
  c.name = name;
  return c;
}

class SqlTest : public testing::FakeLibraryTest {
 protected:
  void SetUp() override {
    OpenWith("fakedb_v10");
    Login(session_);
    session_.Connect();
    st_ = &State(session_);
    // q_ is linked to the session last; a TAsaSQL without a session fails its first prepare with
    // "The session property is not linked to a session".
    q_.SetSession(&session_);
  }
  // A query result of `rows` rows of (ID int, NAME varchar(40)).
  void Rows(int rows, bool exact = true) {
    // Replaces whatever results were scripted with this single set. In these tests row i has ID i
    // and NAME "NAME" followed by i, counting from 1; exact tells the fake whether it reports the
    // exact row count.
    Result r;
    r.columns = {Col(DT_INT, 4, "ID"), Col(DT_VARCHAR, 40, "NAME")};
    r.rows = rows;
    r.exactCount = exact;
    st_->results = {r};
  }
  // Reads the first column of the current row as a 64-bit integer, or -1 when it cannot be
  // converted.
  std::int64_t Id() { return q_.FieldValue(0).ToInt64().value_or(-1); }
  // Collects the current row's ID if the cursor stands on a row not already past the end in this
  // direction, then steps with Next or Prior until the move fails. Right after OpenCursor it
  // therefore returns every row in order.
  std::vector<std::int64_t> Walk(bool forward) {
    std::vector<std::int64_t> ids;
    if (q_.RecordNumber() >= 0 && !(forward ? q_.Eof() : q_.Bof())) ids.push_back(Id());
    while (forward ? q_.Next() : q_.Prior()) ids.push_back(Id());
    return ids;
  }

  TAsaSession session_;
  fakedb::State* st_ = nullptr;
  TAsaSQL q_;
};

// fetchArrayRows records how many rows each array fetch of the fake handed over; the final 0 is
// the fetch that finds the end. For 60 rows at 25 per fetch that gives 25, 25, then the remaining
// 10, then 0.
TEST_F(SqlTest, BlockFetchesAreCountedOnTheLibrarySide) {
  struct {
    int rows;
    int fetchRows;
    bool longColumn;
    std::vector<int> delivered;  // per array fetch, after walking the whole result
  } cases[] = {
      {3, 25, false, {3, 0}},                                            // one call, then rows per fetch shrink to 3
      {60, 25, false, {25, 25, 10, 0}}, {4, 25, true, {1, 1, 1, 1, 0}},  // a long column: one row a call
      {1000, 1000, false, {1000, 0}},   {0, 25, false, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    Rows(c.rows);
    // A long column added to the scripted set makes the layer fetch one row per call.
    if (c.longColumn) st_->results[0].columns.push_back(Col(DT_LONGVARCHAR, 0, "NOTES"));
    st_->fetchArrayRows.clear();
    q_.SetFetchRows(c.fetchRows);
    ASSERT_TRUE(q_.PrepareCursor("select * from T"));
    // OpenCursor is true only when the result has a first row; an empty result still makes one
    // fetch, which delivers 0.
    EXPECT_EQ(q_.OpenCursor(), c.rows > 0);
    // With fewer rows than asked for, the first fetch's count becomes the new rows per fetch.
    if (c.rows == 3) {
      EXPECT_EQ(q_.RowsPerFetch(), 3);
    }
    if (c.longColumn) {
      EXPECT_EQ(q_.RowsPerFetch(), 1);
    }
    std::vector<std::int64_t> ids = Walk(true);
    EXPECT_EQ(static_cast<int>(ids.size()), c.rows);
    EXPECT_TRUE(q_.Eof());
    EXPECT_EQ(st_->fetchArrayRows, c.delivered);
    // Unpreparing between cases lets the next case prepare with its own fetch size and columns.
    q_.UnprepareCursor();
  }
}

// Values outside 1..1000 are ignored and the previous value, 25 by default, stays.
TEST_F(SqlTest, FetchRowsAcceptsOneToAThousand) {
  EXPECT_EQ(q_.FetchRows(), 25);
  q_.SetFetchRows(0);
  q_.SetFetchRows(1001);
  EXPECT_EQ(q_.FetchRows(), 25);
  q_.SetFetchRows(1000);
  EXPECT_EQ(q_.FetchRows(), 1000);
}

// Parameters: the row count and whether the fake reports it exactly.
class Navigation : public SqlTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(Navigation, EveryMoveLandsOnTheRightRow) {
  const int n = std::get<0>(GetParam());
  Rows(n, std::get<1>(GetParam()));
  ASSERT_TRUE(q_.PrepareCursor("select ID, NAME from T"));
  ASSERT_EQ(q_.OpenCursor(), n > 0);
  std::vector<std::int64_t> forward, backward;
  for (int i = 1; i <= n; ++i) forward.push_back(i);
  backward.assign(forward.rbegin(), forward.rend());

  EXPECT_EQ(Walk(true), forward);
  EXPECT_TRUE(q_.Eof());
  // With no rows, every absolute move fails.
  if (n == 0) {
    EXPECT_FALSE(q_.Last());
    EXPECT_FALSE(q_.First());
    EXPECT_FALSE(q_.MoveTo(0));
    return;
  }
  // After the forward walk fails at the end, RecordNumber still holds the last row's zero-based
  // number.
  EXPECT_EQ(q_.RecordNumber(), n - 1);
  EXPECT_EQ(Walk(false), backward);
  EXPECT_TRUE(q_.Bof());
  EXPECT_EQ(q_.RecordNumber(), 0);

  ASSERT_TRUE(q_.Last());
  EXPECT_EQ(Id(), n);
  EXPECT_EQ(q_.RecordNumber(), n - 1);
  EXPECT_EQ(Walk(false), backward);
  ASSERT_TRUE(q_.First());
  EXPECT_EQ(Id(), 1);

  // Targets are zero-based record numbers, so record target holds ID target + 1; for n = 25 they
  // are 12, 24, 0 and 8. Refresh re-reads the current row without moving, and Next from it reaches
  // the following ID.
  for (std::int64_t target : {std::int64_t{n / 2}, std::int64_t{n - 1}, std::int64_t{0}, std::int64_t{n / 3}}) {
    ASSERT_TRUE(q_.MoveTo(target)) << target;
    EXPECT_EQ(Id(), target + 1);
    EXPECT_EQ(q_.RecordNumber(), target);
    ASSERT_TRUE(q_.Refresh());
    EXPECT_EQ(Id(), target + 1);
    if (target + 1 < n) {
      ASSERT_TRUE(q_.Next());
      EXPECT_EQ(Id(), target + 2);
    }
  }
  // Moving beyond the end fails and leaves the cursor after the last row, from where Prior returns
  // row n.
  EXPECT_FALSE(q_.MoveTo(n + 5));
  EXPECT_TRUE(q_.Eof());
  ASSERT_TRUE(q_.Prior());
  EXPECT_EQ(Id(), n);

  // Both edge moves succeed though they land on no row; a further move outward fails, and one
  // inward lands on the first or the last row.
  ASSERT_TRUE(q_.MoveBeforeFirst());
  EXPECT_TRUE(q_.Bof());
  EXPECT_FALSE(q_.Prior());
  ASSERT_TRUE(q_.Next());
  EXPECT_EQ(Id(), 1);
  ASSERT_TRUE(q_.MoveAfterLast());
  EXPECT_TRUE(q_.Eof());
  EXPECT_FALSE(q_.Next());
  ASSERT_TRUE(q_.Prior());
  EXPECT_EQ(Id(), n);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Navigation,
                         ::testing::Combine(::testing::Values(0, 1, 3, 25, 26, 1000), ::testing::Bool()));

// One row holding each column type, checked for the field type it maps to and its value. A decimal
// maps to currency at precision 19, scale 4 and to float at 15, 2; the unsigned int 4000000001,
// above the signed 32-bit range, comes back as a 64-bit value.
TEST_F(SqlTest, EveryColumnTypeReadsAsItsFieldType) {
  Result r;
  struct {
    Column col;
    TNativeFieldType type;
    Variant value;
  } cases[] = {
      {Col(DT_INT, 4, "I"), nftInteger, Variant(1)},
      {Col(DT_SMALLINT, 2, "SI"), nftInteger, Variant(1)},
      {Col(DT_TINYINT, 1, "TI"), nftInteger, Variant(1)},
      {Col(DT_UNSSMALLINT, 2, "USI"), nftInteger, Variant(1)},
      {Col(DT_UNSINT, 4, "UI"), nftInteger, Variant(std::int64_t{4000000001})},
      {Col(DT_BIGINT, 8, "BI"), nftLargeInt, Variant(std::int64_t{10000000000})},
      {Col(DT_UNSBIGINT, 8, "UBI"), nftLargeInt, Variant(std::int64_t{10000000000})},
      {Col(DT_DOUBLE, 8, "D"), nftFloat, Variant(1.25)},
      {Col(DT_FLOAT, 4, "F"), nftFloat, Variant(1.25)},
      {Col(DT_DECIMAL, DecimalLength(19, 4), "CUR"), nftCurrency, Variant(1.25)},
      {Col(DT_DECIMAL, DecimalLength(15, 2), "DEC"), nftFloat, Variant(1.25)},
      {Col(DT_VARCHAR, 40, "S"), nftString, Variant("S1")},
      {Col(DT_FIXCHAR, 10, "C"), nftString, Variant("C1")},
      {Col(DT_DATE, 4, "DT"), nftDate, Variant::Date(EncodeDate(2008, 12, 1))},
      {Col(DT_TIME, 8, "TM"), nftTime, Variant::Date(EncodeTime(13, 45, 30, 500))},
      {Col(DT_TIMESTAMP, 8, "TS"), nftDateTime, Variant::Date(EncodeDate(2008, 12, 1) + EncodeTime(13, 45, 30, 500))},
      {Col(DT_BIT, 1, "B"), nftBoolean, Variant(true)},
      {Col(DT_BINARY, 16, "BIN"), nftBytes, Variant(Bytes{1, 2, 3})},
      {Col(DT_LONGVARCHAR, 0, "LV"), nftMemo, Variant(std::string("bcdefghijk"))},
      {Col(DT_LONGBINARY, 0, "LB"), nftBlob, Variant(Bytes{'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'})},
  };
  for (auto& c : cases) {
    // Every column gets a long length of 10, which gives the two long columns ten-byte values; the
    // fake fills them with letters, starting at 'b' on the first row.
    c.col.longLength = 10;
    r.columns.push_back(c.col);
  }
  // The nullable bit is ORed into the type code, and with nullEvery = 1 the fake delivers this
  // column as null in the one row.
  Column nullable = Col(static_cast<std::int16_t>(DT_INT | kTypeNullableBit), 4, "N");
  nullable.nullEvery = 1;
  r.columns.push_back(nullable);
  r.rows = 1;
  st_->results = {r};
  ASSERT_TRUE(q_.PrepareCursor("select * from T"));
  ASSERT_TRUE(q_.OpenCursor());
  ASSERT_EQ(q_.FieldCount(), static_cast<int>(std::size(cases)) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].col.name);
    const TNativeFieldDef* d = q_.FindField(Variant(cases[i].col.name));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FieldType, cases[i].type);
    Variant v = q_.FieldValue(Variant(static_cast<std::int32_t>(i)));
    // Dates and doubles are compared by type and then within 1e-9, since their values pass through
    // floating point; all others must be equal.
    if (cases[i].value.type() == VarType::Date || cases[i].value.type() == VarType::Double) {
      EXPECT_EQ(v.type(), cases[i].value.type());
      EXPECT_NEAR(*v.ToDouble(), *cases[i].value.ToDouble(), 1e-9);
    } else {
      EXPECT_EQ(v, cases[i].value);
    }
    EXPECT_FALSE(q_.IsNull(Variant(cases[i].col.name)));
  }
  EXPECT_TRUE(q_.IsNull("N"));
  EXPECT_TRUE(q_.FieldValue("N").IsNull());
  EXPECT_EQ(q_.FindField("CUR")->Precision, 19);
  EXPECT_EQ(q_.FindField("CUR")->Scale, 4);
}

// A 100,000-byte long value is read by repeated get-data calls of at most 32765 bytes: 3 × 32765 =
// 98295, and a fourth call brings the last 1705. The letter at position i of row r is 'a' + (i +
// r) % 26, so row 2 starts with 'c'.
TEST_F(SqlTest, ALongValueOfAHundredThousandBytesComesInPieces) {
  Result r;
  r.columns = {Col(DT_INT, 4, "ID"), Col(DT_LONGVARCHAR, 0, "NOTES")};
  r.columns[1].longLength = 100000;
  r.rows = 2;
  st_->results = {r};
  ASSERT_TRUE(q_.PrepareCursor("select ID, NOTES from T"));
  ASSERT_TRUE(q_.OpenCursor());
  ASSERT_TRUE(q_.Next());  // the second row: the library's cursor stands on it
  st_->getDataCalls = 0;
  std::string value = q_.FieldValue("NOTES").Text();
  ASSERT_EQ(value.size(), 100000u);
  EXPECT_EQ(st_->getDataCalls, 4);  // pieces of 32765 bytes
  for (std::size_t i = 0; i < value.size(); i += 9973) EXPECT_EQ(value[i], static_cast<char>('a' + (i + 2) % 26));
  // Read through the stream, in pieces of the caller's choice.
  TNativeBlobStream& s = q_.BlobStream("notes");
  EXPECT_EQ(s.GetSize(), 100000);
  char buf[7];
  s.Seek(99995, TSeekOrigin::soBeginning);
  // Seeking to 99995 leaves 5 bytes, so a read of 7 returns 5.
  EXPECT_EQ(s.Read(buf, sizeof buf), 5u);
  // Back on the first row the value is the first row's.
  ASSERT_TRUE(q_.Prior());
  EXPECT_EQ(q_.FieldValue("NOTES").Text()[0], 'b');
}

TEST_F(SqlTest, ALongParameterGoesThroughAServerVariableThatIsDroppedAfterwards) {
  // A 9000-byte text parameter is not bound directly. The layer creates a server variable, empties
  // it and appends to it through a prepared statement with a host variable. It then binds a
  // reference to the variable in place of the value and drops the variable after execution, so
  // none is left.
  ASSERT_TRUE(q_.PrepareStatement("insert into T values (?, ?)"));
  std::string big(9000, 'x');
  ASSERT_TRUE(q_.ExecuteStatement({Variant(7), Variant(big)})) << session_.LastErrorText;
  ASSERT_EQ(st_->executeParams.size(), 1u);
  EXPECT_EQ(st_->executeParams[0], (std::vector<std::string>{"7", "var blobparam2 9000"}));
  EXPECT_TRUE(Called(*st_, "execute_imm create variable blobparam2 long binary"));
  EXPECT_TRUE(Called(*st_, "execute_imm set blobparam2=''"));
  EXPECT_TRUE(Called(*st_, "prepare 0 set blobparam2=blobparam2 || :blob_host"));
  EXPECT_TRUE(Called(*st_, "execute_imm drop variable blobparam2"));
  EXPECT_TRUE(st_->variables.empty());
  EXPECT_EQ(q_.RowsAffected(), 1);

  // 70,000 bytes take three appends of at most 32,765.
  st_->calls.clear();
  // 70,000 bytes split as 32765 + 32765 + 4470, three appends.
  ASSERT_TRUE(q_.ExecuteStatement({Variant(8), Variant(Bytes(70000, 7))}));
  EXPECT_EQ(CallsStartingWith(*st_, "prepare 0 set blobparam2").size(), 3u);
  EXPECT_EQ(st_->executeParams.back(), (std::vector<std::string>{"8", "var blobparam2 70000"}));
}

TEST_F(SqlTest, ParametersBindFromVariantsOrOneVariantArray) {
  // Nine parameters of different variant types, as the fake records each bound input: floats with
  // six decimals, a time as a timestamp on the zero date, and 2^40 written in full.
  ASSERT_TRUE(q_.PrepareStatement("update T set a=?, b=?, c=?, d=?, e=?, f=?, g=? where h=? and i=?"));
  VariantList values = {Variant(5),
                        Variant("abc"),
                        Variant(2.5),
                        Variant(true),
                        Variant::Date(EncodeTime(8, 30, 0, 0)),
                        Variant::Null(),
                        Variant(Bytes{1, 2}),
                        Variant(std::int64_t{1} << 40),
                        Variant::Currency(1.5)};
  ASSERT_TRUE(q_.ExecuteStatement(values));
  std::vector<std::string> want = {"5",    "abc",  "2.500000",      "bit1",    "ts0-0-0 8:30",
                                   "NULL", "bin2", "1099511627776", "1.500000"};
  EXPECT_EQ(st_->executeParams.back(), want);
  // A single variant holding an array is spread over the parameters in order.
  ASSERT_TRUE(q_.ExecuteStatement({Variant(values)}));  // the same, as one array
  EXPECT_EQ(st_->executeParams.back(), want);
  ASSERT_TRUE(q_.ExecuteStatement({Variant::Null()}));  // no parameters: every input null
  EXPECT_EQ(st_->executeParams.back(), std::vector<std::string>(9, "NULL"));
}

// Each OpenCursor binds the new values' null indicators afresh, so a NULL in one opening does not
// carry into the next, and a value once set can become NULL.
TEST_F(SqlTest, ReopeningWithOtherValuesBindsTheirNullIndicators) {
  Rows(2);
  ASSERT_TRUE(q_.PrepareCursor("select ID, NAME from T where ID = ? or NAME = ?"));
  ASSERT_TRUE(q_.OpenCursor({Variant(1), Variant::Null()}));
  EXPECT_EQ(st_->executeParams.back(), (std::vector<std::string>{"1", "NULL"}));
  ASSERT_TRUE(q_.OpenCursor({Variant(2), Variant("x")}));
  EXPECT_EQ(st_->executeParams.back(), (std::vector<std::string>{"2", "x"}));
  ASSERT_TRUE(q_.OpenCursor({Variant::Null(), Variant("y")}));
  EXPECT_EQ(st_->executeParams.back(), (std::vector<std::string>{"NULL", "y"}));
}

// Outside a user transaction each statement is committed after it runs. Here the commit fails:
// ExecuteStatement returns false with the commit's code and text, a rollback is still called, and
// the rollback's own failure does not replace the code. With WantExceptions the same failure
// throws an EAsaException carrying that code.
TEST_F(SqlTest, AFailedAutomaticCommitReportsTheCommitsCode) {
  ASSERT_TRUE(q_.PrepareStatement("update T set a=1"));
  st_->commitCode = -193;
  st_->rollbackCode = -1;
  EXPECT_FALSE(q_.ExecuteStatement());
  EXPECT_EQ(session_.LastErrorCode, -193);
  EXPECT_EQ(session_.LastErrorText, "Error -193: Message -193 (40001)");
  EXPECT_TRUE(Called(*st_, "dbpp_rollback"));
  q_.WantExceptions = true;
  try {
    q_.ExecuteStatement();
    ADD_FAILURE();
  } catch (const EAsaException& e) {
    EXPECT_EQ(e.ErrorCode(), -193);
  }
  // Inside a user transaction nothing is committed by the statement.
  st_->commitCode = 0;
  session_.StartTransaction();
  st_->calls.clear();
  EXPECT_TRUE(q_.ExecuteStatement());
  EXPECT_FALSE(Called(*st_, "dbpp_commit"));
}

// A failing execute code makes ExecuteStatement false and becomes LastErrorCode.
TEST_F(SqlTest, AFailedStatementStaysAFailureAfterTheCommit) {
  ASSERT_TRUE(q_.PrepareStatement("update T set a=1"));
  st_->executeCode = -196;
  EXPECT_FALSE(q_.ExecuteStatement());
  EXPECT_EQ(session_.LastErrorCode, -196);
  st_->executeCode = 100;  // a warning is success
  EXPECT_TRUE(q_.ExecuteStatement());
}

// Duplicate names, matched without regard to case, get an underscore and a running number counted
// across the columns: the second ID becomes ID_1 and the lower-case id becomes id_2. The long name
// comes back whole, and the fake records the layer asking for long names.
TEST_F(SqlTest, ColumnNamesAreUniqueAndLongNamesAreAskedFor) {
  Result r;
  r.columns = {Col(DT_INT, 4, "ID"), Col(DT_INT, 4, "ID"), Col(DT_INT, 4, "id"),
               Col(DT_INT, 4, "A_COLUMN_NAME_LONGER_THAN_THIRTY_CHARACTERS")};
  r.rows = 1;
  st_->results = {r};
  ASSERT_TRUE(q_.PrepareCursor("select * from T"));
  std::vector<std::string> names;
  for (int i = 0; i < q_.FieldCount(); ++i) names.push_back(q_.Fields().Get(i)->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"ID", "ID_1", "id_2", "A_COLUMN_NAME_LONGER_THAN_THIRTY_CHARACTERS"}));
  EXPECT_TRUE(Called(*st_, "describe_names 1"));
}

// Before the cursor is open the name is taken from the statement text; once open the library's
// table name wins, and an empty one from the library falls back to the text.
TEST_F(SqlTest, TableNameFromTheLibraryElseFromTheText) {
  Rows(1);
  st_->results[0].table = "dba.Customers";
  ASSERT_TRUE(q_.PrepareCursor("select * from Other"));
  std::string name;
  ASSERT_TRUE(q_.GetTableName(name));  // not open: from the text
  EXPECT_EQ(name, "Other");
  ASSERT_TRUE(q_.OpenCursor());
  ASSERT_TRUE(q_.GetTableName(name));
  EXPECT_EQ(name, "dba.Customers");
  st_->results[0].table.clear();
  ASSERT_TRUE(q_.GetTableName(name));
  EXPECT_EQ(name, "Other");
}

// A procedure call is prepared as a variable result; each result set brings its own fields, and
// NextResultSet moves on until none is left.
TEST_F(SqlTest, ProcedureResultSetsOneAfterTheOther) {
  Result a, b;
  a.columns = {Col(DT_INT, 4, "ID")};
  a.rows = 2;
  b.columns = {Col(DT_VARCHAR, 10, "NAME"), Col(DT_INT, 4, "N")};
  b.rows = 3;
  st_->results = {a, b};
  ASSERT_TRUE(q_.PrepareCursor("call two_sets()"));
  EXPECT_TRUE(q_.VariableResult());
  ASSERT_TRUE(q_.OpenCursor());
  EXPECT_EQ(q_.FieldCount(), 1);
  EXPECT_EQ(Walk(true).size(), 2u);
  ASSERT_TRUE(q_.NextResultSet());
  EXPECT_EQ(q_.FieldCount(), 2);
  EXPECT_EQ(q_.FieldValue("NAME").Text(), "NAME1");
  EXPECT_EQ(Walk(true).size(), 3u);
  EXPECT_FALSE(q_.NextResultSet());
  EXPECT_FALSE(q_.MoreResults());

  // A call with no result set makes OpenCursor throw even though WantExceptions is still false,
  // and leaves the cursor closed.
  st_->results.clear();
  ASSERT_TRUE(q_.PrepareCursor("call no_result()"));
  try {
    q_.OpenCursor();
    ADD_FAILURE();
  } catch (const EAsaException& e) {
    EXPECT_STREQ(e.what(), "The statement doesn't return a result-set");
  }
  EXPECT_FALSE(q_.IsOpen());
}

// By default the cursor is read-only and UpdateRow throws; after CursorReadOnly is cleared the
// cursor must be opened again, and then it fetches one row at a time.
TEST_F(SqlTest, ChangesThroughTheCursor) {
  Rows(3);
  ASSERT_TRUE(q_.PrepareCursor("select ID, NAME from T"));
  ASSERT_TRUE(q_.OpenCursor());
  q_.SetFieldValue("NAME", "changed");
  try {
    q_.UpdateRow();
    ADD_FAILURE();
  } catch (const EAsaException& e) {
    EXPECT_STREQ(e.what(), "The cursor is read-only");
  }
  q_.CursorReadOnly = false;
  ASSERT_TRUE(q_.OpenCursor());
  EXPECT_EQ(q_.RowsPerFetch(), 1);
  ASSERT_TRUE(q_.Next());
  q_.SetFieldValue("NAME", "changed");
  EXPECT_TRUE(q_.FieldChanged("NAME"));
  EXPECT_FALSE(q_.FieldChanged("ID"));
  ASSERT_TRUE(q_.UpdateRow());
  // An update sends only the changed columns, by index, and clears their changed flags; the insert
  // below sends every column by name with the current buffer values.
  EXPECT_EQ(st_->updates, (std::vector<std::string>{"1=changed"}));
  EXPECT_FALSE(q_.FieldChanged("NAME"));
  EXPECT_TRUE(Called(*st_, "declare NDB-1 1 options=4096"));
  st_->updates.clear();
  q_.SetFieldValue(0, 99);
  ASSERT_TRUE(q_.InsertRow());
  EXPECT_EQ(st_->updates, (std::vector<std::string>{"ID=99", "NAME=changed"}));
  ASSERT_TRUE(q_.DeleteRow());
  EXPECT_TRUE(Called(*st_, "delete NDB-1"));
  // Once closed, row changes throw whatever WantExceptions says.
  q_.CloseCursor();
  try {
    q_.DeleteRow();
    ADD_FAILURE();
  } catch (const EAsaException& e) {
    EXPECT_STREQ(e.what(), "The cursor is not opened");
  }
}

// Each type and isolation pair is prepared and opened anew, and the fake records the isolation and
// options the layer passes at open. With TrimBlanks on the session, the trailing blanks the fake
// adds to NAME are cut.
TEST_F(SqlTest, CursorOptionsIsolationAndTrimming) {
  struct {
    TAsaCursorType type;
    TAsaTransIsolation isolation;
    const char* open;
  } cases[] = {{actDefault, atUnchanged, "isolation=0 options=2"},
               {actFixedScroll, atUnchanged, "isolation=0 options=130"},
               {actInsensitive, atReadCommitted, "isolation=1 options=1090"},
               {actNoScroll, atSerializable, "isolation=3 options=70"},
               {actUnique, atReadUncommitted, "isolation=0 options=2114"}};
  Rows(2);
  st_->results[0].columns[1].textSuffix = "   ";
  session_.TrimBlanks = true;
  for (const auto& c : cases) {
    q_.CursorType = c.type;
    q_.TransIsolation = c.isolation;
    ASSERT_TRUE(q_.PrepareCursor("select ID, NAME from T"));
    ASSERT_TRUE(q_.OpenCursor());
    EXPECT_TRUE(Called(*st_, std::string("open NDB-") + std::to_string(q_.CursorNumber()) + " " + c.open)) << c.open;
    EXPECT_EQ(q_.FieldValue("NAME").Text(), "NAME1");
  }
}

// Unpreparing drops the statement in the library and returns its number to the pool; the next
// prepare takes the same number back.
TEST_F(SqlTest, StatementNumbersAreReusedThroughThePool) {
  ASSERT_TRUE(q_.PrepareStatement("update T set a=1"));
  std::int16_t first = q_.StatementNumber();
  q_.UnprepareStatement();
  EXPECT_TRUE(Called(*st_, "dropstmt " + std::to_string(first)));
  ASSERT_TRUE(q_.PrepareStatement("update T set a=2"));
  EXPECT_EQ(q_.StatementNumber(), first);
  EXPECT_TRUE(Called(*st_, "prepare " + std::to_string(first) + " update T set a=2"));
  // Both forms on one number: unpreparing one leaves the other working.
  Rows(2);
  // A shared statement is prepared once and serves as both cursor and statement under one number.
  ASSERT_TRUE(q_.PrepareSharedStatement("select ID, NAME from T"));
  EXPECT_EQ(q_.StatementNumber(), q_.CursorNumber());
  q_.UnprepareCursor();
  EXPECT_TRUE(q_.StatementPrepared());
  EXPECT_TRUE(q_.ExecuteStatement());
}

// Misuse throws an ENativeException whose message names the cause, whatever WantExceptions says.
// Library failures instead return false and set LastErrorCode unless WantExceptions is set.
TEST_F(SqlTest, MisuseEndsInTheLayersErrors) {
  TAsaSQL lonely;
  struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { lonely.PrepareCursor("select 1"); }, "The session property is not linked to a session"},
      {[&] { q_.OpenCursor(); }, "The cursor is not prepared"},
      {[&] { q_.ExecuteStatement(); }, "The statement is not prepared"},
      {[&] { q_.Next(); }, "The cursor is not opened"},
      {[&] { q_.FieldValue("nope"); }, "Field \"nope\" not found"},
      {[&] { q_.IsNull(7); }, "Field \"7\" not found"},
      {[&] { q_.BlobStream("ID"); }, "Field \"ID\" is not a blob"},
  };
  Rows(1);
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.text;
    } catch (const ENativeException& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    // From here on a cursor is prepared, so the following cases reach the not-opened and field
    // checks instead of the not-prepared one.
    if (std::string(c.text) == "The statement is not prepared") {
      ASSERT_TRUE(q_.PrepareCursor("select ID from T"));
    }
  }
  // FindField returns null for an unknown name instead of throwing.
  EXPECT_EQ(q_.FindField("nope"), nullptr);
  st_->prepareCode = -141;
  EXPECT_FALSE(q_.PrepareCursor("select * from Missing"));
  EXPECT_EQ(session_.LastErrorCode, -141);
  q_.WantExceptions = true;
  EXPECT_THROW(q_.PrepareCursor("select * from Missing"), EAsaException);
}

// Once the fake reports the connection dead, Next fails, the session disconnects and calls
// OnConnectionTerminated once, and the cursor loses its prepared state. A later open then throws,
// and a later prepare returns false with the library's code.
TEST_F(SqlTest, AStatementOnADeadConnectionEndsInErrorsNotACrash) {
  Rows(100);
  int terminated = 0;
  session_.OnConnectionTerminated = [&](TNativeSession&) { ++terminated; };
  ASSERT_TRUE(q_.PrepareCursor("select ID, NAME from T"));
  ASSERT_TRUE(q_.OpenCursor());
  st_->connectionDead = true;
  // The loop ends when Next fails or the cursor closes, whichever comes first, so it cannot spin
  // on the dead connection.
  while (q_.IsOpen() && q_.Next()) {
  }
  EXPECT_FALSE(session_.Connected());
  EXPECT_EQ(terminated, 1);
  EXPECT_FALSE(q_.CursorPrepared());
  EXPECT_THROW(q_.OpenCursor(), ENativeException);
  EXPECT_FALSE(q_.PrepareCursor("select ID from T"));
  EXPECT_EQ(session_.LastErrorCode, -308);
}

// Every descriptor allocated for the cursor's and the statement's parameters and columns is freed
// when that form is unprepared, bringing the fake's count back to its starting value.
TEST_F(SqlTest, DescriptorsAreFreedWithTheirForms) {
  Rows(3);
  int before = st_->allocations;
  ASSERT_TRUE(q_.PrepareCursor("select ID, NAME from T where ID > ?"));
  ASSERT_TRUE(q_.OpenCursor({Variant(0)}));
  ASSERT_TRUE(q_.PrepareStatement("update T set a=?"));
  ASSERT_TRUE(q_.ExecuteStatement({Variant(1)}));
  q_.UnprepareCursor();
  q_.UnprepareStatement();
  EXPECT_EQ(st_->allocations, before);
}

}  // namespace
}  // namespace rudoz::nativedb
