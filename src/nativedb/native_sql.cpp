/*
 * Runs the vendor-neutral statement. Public operations check for a session and pass on to virtual
 * Do slots, whose base versions here only keep the SQL text and the open and prepared flags.
 * Fetched rows sit in a block of blockSize_ rows, each rowSize_ bytes laid out by the column
 * offsets, with one 16-bit indicator per column. CopyCurrentRow moves one row into current_, and
 * saved_ keeps a copy for change checks. ReadValue and WriteValue convert between that layout and
 * Variants, sending memo and blob data through blob streams. BindParameters builds host-variable
 * definitions from parameter Variants and rebuilds them only when their shape changes.
 */
#include "nativedb/native_sql.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nativedb/native_exception.h"
#include "nativedb/native_session.h"
#include "nativedb/native_texts.h"
#include "nativedb/sql_tokenizer.h"
#include "nativedb/text_helpers.h"
#include "nativedb/type_mapping.h"
#include "platform/format.h"

namespace rudoz::nativedb {

namespace {

// memcpy reads and writes typed values at any byte offset in a row, with no alignment needed.
template <typename T>
T Load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Store(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

TNativeSQL::TNativeSQL() = default;

TNativeSQL::~TNativeSQL() = default;

void TNativeSQL::SetSession(TNativeSession* session) {
  if (session == session_) return;
  if (session_) {
    // A session that is being destroyed gets no close calls; only the detach is done.
    if (!(session_->ComponentState() & csDestroying)) {
      try {
        CloseCursor();
        UnprepareCursor();
        UnprepareStatement();
      } catch (const ENativeException&) {
        // Leaving the session regardless.
      }
      // Entry points belong to one session's library, so leaving a session forces a rebind before
      // the next call.
      needsBinding_ = true;
    }
    session_->DetachStatement(this);
    session_ = nullptr;
  }
  if (session) {
    session_ = session;
    session->AttachStatement(this);
    needsBinding_ = true;
  }
}

void TNativeSQL::CheckSession() const {
  if (!session_) throw ENativeException(texts::kNoSession, 0);
}

void TNativeSQL::EnsureStatementBound() {
  CheckSession();
  // Binding is lazy. The session's library is loaded if needed, then this statement's table is
  // filled, and it stays filled until marked again.
  if (!needsBinding_) return;
  session_->EnsureInterface();
  BindStatementEntries();
  needsBinding_ = false;
}

const std::string& TNativeSQL::LastErrorText() const {
  CheckSession();
  return session_->LastErrorText;
}

std::int32_t TNativeSQL::LastErrorCode() const {
  CheckSession();
  return session_->LastErrorCode;
}

void TNativeSQL::SetFetchRows(int rows) {
  // Values outside 1..1000 are ignored, and the previous count stays.
  if (rows >= 1 && rows <= 1000) fetchRows_ = rows;
}

// --- public operations -----------------------------------------------------------------

bool TNativeSQL::PrepareCursor(const std::string& sql) {
  CheckSession();
  UnprepareCursor();
  return DoPrepareCursor(sql);
}

bool TNativeSQL::OpenCursor(const VariantList& params) {
  CheckSession();
  if (!cursorPrepared_) throw ENativeException(texts::kCursorNotPrepared, 0);
  // Reopening closes the cursor first, so position and end flags start fresh.
  CloseCursor();
  // When BindParameters rebuilt the input definitions, the described flag is cleared so
  // DescribeCursorInput describes the new variables.
  bool rebuilt = BindParameters(cursorInput_, ParameterList(params));
  if (rebuilt) cursorInput_.SetDescribed(false);
  temporaryVariables_.clear();
  if (!DescribeCursorInput()) return false;
  if (!DoOpenCursor(CursorReadOnly)) return false;
  // Opening moves onto the first row, by Next for forward-only cursors and First otherwise.
  // AfterOpen fires only when a row was found.
  bool row = IsForwardOnly() ? Next() : First();
  if (row && AfterOpen) AfterOpen(*this);
  return row;
}

void TNativeSQL::CloseCursor() {
  CheckSession();
  DoCloseCursor();
}

void TNativeSQL::UnprepareCursor() {
  CheckSession();
  // Unpreparing always closes first, then drops the input variables bound for the old SQL.
  CloseCursor();
  DoUnprepareCursor();
  cursorInput_.Clear();
}

bool TNativeSQL::PrepareStatement(const std::string& sql) {
  CheckSession();
  UnprepareStatement();
  return DoPrepareStatement(sql);
}

bool TNativeSQL::ExecuteStatement(const VariantList& params) {
  CheckSession();
  if (!statementPrepared_) throw ENativeException(texts::kStatementNotPrepared, 0);
  bool rebuilt = BindParameters(statementInput_, ParameterList(params));
  if (rebuilt) statementInput_.SetDescribed(false);
  return DoExecuteStatement();
}

void TNativeSQL::UnprepareStatement() {
  CheckSession();
  DoUnprepareStatement();
  // Input and output definitions both belong to the prepared statement and are dropped with it.
  statementInput_.Clear();
  statementOutput_.Clear();
}

bool TNativeSQL::ExecuteImmediate(const std::string& sql, const VariantList& params) {
  CheckSession();
  return DoExecuteImmediate(sql, ParameterList(params));
}

bool TNativeSQL::First() {
  CheckSession();
  CheckOpen();
  return DoFirst();
}
bool TNativeSQL::Next() {
  CheckSession();
  CheckOpen();
  return DoNext();
}
bool TNativeSQL::Prior() {
  CheckSession();
  CheckOpen();
  return DoPrior();
}
bool TNativeSQL::Last() {
  CheckSession();
  CheckOpen();
  return DoLast();
}
bool TNativeSQL::Refresh() {
  CheckSession();
  CheckOpen();
  return DoRefresh();
}
bool TNativeSQL::MoveTo(std::int64_t recordNumber) {
  CheckSession();
  CheckOpen();
  return DoMoveTo(recordNumber);
}
bool TNativeSQL::MoveBeforeFirst() {
  CheckSession();
  CheckOpen();
  return DoMoveBeforeFirst();
}
bool TNativeSQL::MoveAfterLast() {
  CheckSession();
  CheckOpen();
  return DoMoveAfterLast();
}

bool TNativeSQL::GetTableName(std::string& name) {
  CheckSession();
  return DoGetTableName(name);
}

bool TNativeSQL::NextResultSet() {
  CheckSession();
  return DoNextResultSet();
}

bool TNativeSQL::UpdateRow() {
  CheckSession();
  return DoUpdateRow();
}
bool TNativeSQL::InsertRow() {
  CheckSession();
  return DoInsertRow();
}
bool TNativeSQL::DeleteRow() {
  CheckSession();
  return DoDeleteRow();
}

// --- base behaviour of the slots ---------------------------------------------------------

bool TNativeSQL::DoPrepareCursor(const std::string& sql) {
  // The base slot records only the SQL text and the prepared flag that OpenCursor checks.
  cursorSQL_ = sql;
  cursorPrepared_ = true;
  return true;
}

bool TNativeSQL::DoOpenCursor(bool readOnly) {
  // An opened cursor starts with record number -1 and neither end flag set until the first move.
  recordNumber_ = -1;
  bof_ = false;
  eof_ = false;
  readOnly_ = readOnly;
  open_ = true;
  return true;
}

void TNativeSQL::DoCloseCursor() {
  bufferPosition_ = 0;
  rowsInBuffer_ = 0;
  recordNumber_ = -1;
  // A closed cursor reports both ends at once, so either end test is true.
  bof_ = true;
  eof_ = true;
  estimatedRowCount_ = 0;
  open_ = false;
}

void TNativeSQL::DoUnprepareCursor() {
  ResetBuffers();
  columns_.Clear();
  blobs_.Clear();
  cursorSQL_.clear();
  cursorPrepared_ = false;
}

bool TNativeSQL::DoPrepareStatement(const std::string& sql) {
  statementSQL_ = sql;
  statementPrepared_ = true;
  return true;
}

void TNativeSQL::DoUnprepareStatement() {
  statementSQL_.clear();
  statementPrepared_ = false;
}

bool TNativeSQL::DoGetTableName(std::string& name) {
  // The table name is taken from the cursor's SQL text; an empty result gives false.
  name = TableNameFromSql(cursorSQL_);
  return !name.empty();
}

// --- fields ------------------------------------------------------------------------------

TNativeFieldDef* TNativeSQL::FindField(const Variant& key) const {
  // Ordinal keys address columns by 0-based index; any other key is looked up by name, ignoring
  // case.
  if (key.IsOrdinal()) {
    auto i = key.ToInt64();
    // An ordinal that does not convert or is out of range gives null, which callers turn into the
    // field-not-found error.
    if (!i || *i < 0 || *i >= columns_.Count()) return nullptr;
    return columns_.Get(static_cast<int>(*i));
  }
  auto text = key.ToText();
  return text ? columns_.Find(*text) : nullptr;
}

namespace {
[[noreturn]] void FieldNotFound(const Variant& key) {
  // A key with no text form gives an empty name in the message.
  std::string name = key.ToText().value_or(std::string());
  throw ENativeException(platform::Format(texts::kFieldNotFound, {name}), 0);
}
}  // namespace

bool TNativeSQL::IsNull(const Variant& key) const {
  TNativeFieldDef* def = FindField(key);
  if (!def) FieldNotFound(key);
  std::size_t i = static_cast<std::size_t>(def->Index());
  // An indicator of -1 marks null. A column with no current indicator, as before buffers exist,
  // counts as not null.
  return i < currentInd_.size() && currentInd_[i] == -1;
}

bool TNativeSQL::FieldChanged(const Variant& key) const {
  TNativeFieldDef* def = FindField(key);
  if (!def) FieldNotFound(key);
  std::size_t i = static_cast<std::size_t>(def->Index());
  if (i >= currentInd_.size()) return false;
  // A change in null state counts as a change whatever the bytes hold.
  if (currentInd_[i] != savedInd_[i]) return true;
  if (IsLongFieldType(def->FieldType)) {
    TNativeBlobStream* s = nullptr;
    // The last stream whose name matches exactly wins; this match is case-sensitive.
    for (int k = 0; k < blobs_.Count(); ++k)
      if (blobs_.Get(k)->FieldName() == def->Name) s = blobs_.Get(k);
    return s && s->Modified();
  }
  // Fixed-size fields compare raw bytes, Size of them at the field's Offset in current_ and
  // saved_.
  return std::memcmp(current_.data() + def->Offset(), saved_.data() + def->Offset(),
                     static_cast<std::size_t>(def->Size)) != 0;
}

void TNativeSQL::GetFieldValue(const Variant& key, Variant& value) {
  // The output is set to null first, so it stays null when the field has no current indicator.
  value = Variant::Null();
  TNativeFieldDef* def = FindField(key);
  if (!def) FieldNotFound(key);
  std::size_t i = static_cast<std::size_t>(def->Index());
  // Without row buffers the value stays null.
  if (i >= currentInd_.size()) return;
  value = ReadValue(*def, current_.data(), currentInd_[i]);
}

Variant TNativeSQL::FieldValue(const Variant& key) {
  Variant v;
  GetFieldValue(key, v);
  return v;
}

void TNativeSQL::SetFieldValue(const Variant& key, const Variant& value) {
  TNativeFieldDef* def = FindField(key);
  if (!def) FieldNotFound(key);
  std::size_t i = static_cast<std::size_t>(def->Index());
  if (i >= currentInd_.size()) return;
  // A long value is written into the field's blob stream, replacing its content; its indicator
  // still goes to currentInd_.
  if (IsLongFieldType(def->FieldType)) {
    std::string data;
    std::int16_t ind = 0;
    WriteValue(*def, value, nullptr, ind, &data);
    TNativeBlobStream& s = blobs_.Find(def->Name);
    s.Reset();
    s.Write(data.data(), data.size());
    currentInd_[i] = ind;
    return;
  }
  WriteValue(*def, value, current_.data(), currentInd_[i], nullptr);
}

// --- values ------------------------------------------------------------------------------

void TNativeSQL::ConvertFromOem(std::string& s) const {
  if (session_) session_->ConvertOEM(s, false);
}
void TNativeSQL::ConvertToOem(std::string& s) const {
  if (session_) session_->ConvertOEM(s, true);
}

Variant TNativeSQL::ReadValue(const TNativeFieldDef& def, const std::uint8_t* row, std::int16_t indicator) {
  if (indicator == -1) return Variant::Null();
  const std::uint8_t* p = row + def.Offset();
  switch (def.FieldType) {
    case nftString: {
      const char* s = reinterpret_cast<const char*>(p);
      // strnlen stops at Size bytes, so a string that fills the field with no terminator is still
      // cut at the field's end.
      std::string text(s, strnlen(s, static_cast<std::size_t>(def.Size)));
      ConvertFromOem(text);
      return Variant(std::move(text));
    }
    case nftInteger:
      // Unsigned 32-bit values are widened to int64, so values above 2147483647 stay positive.
      if (def.SQLType == dbabi::DT_UNSINT) return Variant(static_cast<std::int64_t>(Load<std::uint32_t>(p)));
      return Variant(Load<std::int32_t>(p));
    case nftLargeInt:
      return Variant(Load<std::int64_t>(p));
    case nftFloat:
    case nftCurrency:
      return Variant(Load<double>(p));
    case nftDate:
    case nftTime:
    case nftDateTime:
      // Date, time and date-time fields all read the library timestamp and convert it to the
      // date-time value.
      return Variant::Date(TimestampToDateTime(ReadTimestamp(p)));
    case nftBoolean:
      return Variant(*p != 0);
    case nftBytes: {
      // Byte fields start with a 16-bit length, capped at Size - 2 so the read stays inside the
      // field: Size 10 allows at most 8 bytes.
      std::size_t len = Load<std::uint16_t>(p);
      len = std::min<std::size_t>(len, static_cast<std::size_t>(std::max(0, def.Size - 2)));
      return Variant(Bytes(p + 2, p + 2 + len));
    }
    case nftMemo: {
      // Memo and blob values are read whole from the blob stream of the same name, not from the
      // row.
      Bytes data = blobs_.Find(def.Name).ReadAll();
      std::string text(data.begin(), data.end());
      ConvertFromOem(text);
      return Variant(std::move(text));
    }
    case nftBlob:
      return Variant(blobs_.Find(def.Name).ReadAll());
    default:
      return Variant::Null();
  }
}

void TNativeSQL::WriteValue(const TNativeFieldDef& def, const Variant& value, std::uint8_t* row,
                            std::int16_t& indicator, std::string* longValue) {
  // An empty or null value sets indicator -1, zeroes the field's bytes when there is a row, and
  // clears any long value.
  if (value.IsEmptyOrNull()) {
    indicator = -1;
    if (row && def.Size > 0) std::memset(row + def.Offset(), 0, static_cast<std::size_t>(def.Size));
    if (longValue) longValue->clear();
    return;
  }
  indicator = 0;
  std::uint8_t* p = row ? row + def.Offset() : nullptr;
  switch (def.FieldType) {
    case nftString: {
      if (!p) return;
      std::string text = value.ToText().value_or(std::string());
      ConvertToOem(text);
      // One byte is kept for the terminator: with Size 11, "hello world!" (12 characters) is
      // stored as its first 10.
      std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(0, def.Size - 1)));
      std::memcpy(p, text.data(), n);
      p[n] = 0;
      return;
    }
    case nftInteger:
      // A value that does not convert stores 0 with indicator 0, a non-null zero; the cast narrows
      // int64 to 32 bits.
      if (p) Store<std::int32_t>(p, static_cast<std::int32_t>(value.ToInt64().value_or(0)));
      return;
    case nftLargeInt:
      if (p) Store<std::int64_t>(p, value.ToInt64().value_or(0));
      return;
    case nftFloat:
    case nftCurrency:
      if (p) Store<double>(p, value.ToDouble().value_or(0));
      return;
    case nftDate:
    case nftTime:
    case nftDateTime:
      // The value goes through its double form and is converted to a timestamp according to
      // whether the field is date, time or both.
      if (p) WriteTimestamp(p, DateTimeToTimestamp(value.ToDouble().value_or(0), def.FieldType));
      return;
    case nftBoolean:
      if (p) *p = value.ToBool().value_or(false) ? 1 : 0;
      return;
    case nftBytes: {
      if (!p) return;
      const Bytes& b = value.ByteValues();  // only a byte array gives bytes
      std::size_t n = std::min<std::size_t>(b.size(), static_cast<std::size_t>(std::max(0, def.Size - 2)));
      Store<std::uint16_t>(p, static_cast<std::uint16_t>(n));
      if (n) std::memcpy(p + 2, b.data(), n);
      return;
    }
    // Memo takes a byte array as raw text and converts it to OEM like a string, while blob data
    // below is kept as it is.
    case nftMemo: {
      std::string text = value.IsBytes() ? std::string(value.ByteValues().begin(), value.ByteValues().end())
                                         : value.ToText().value_or(std::string());
      ConvertToOem(text);
      if (longValue) *longValue = std::move(text);
      return;
    }
    case nftBlob: {
      std::string data = value.IsBytes() ? std::string(value.ByteValues().begin(), value.ByteValues().end())
                                         : value.ToText().value_or(std::string());
      if (longValue) *longValue = std::move(data);
      return;
    }
    default:
      // An unknown field type is stored as null.
      indicator = -1;
      return;
  }
}

// --- parameters --------------------------------------------------------------------------

VariantList TNativeSQL::ParameterList(const VariantList& params) {
  // A leading array parameter is spread into its items, so [[1,2]] gives [1,2]. A lone empty or
  // null parameter means none, so [Null] gives an empty list while [5] stays [5].
  if (!params.empty() && params[0].IsArray()) return params[0].Items();
  if (params.size() == 1 && params[0].IsEmptyOrNull()) return {};
  return params;
}

bool TNativeSQL::BindParameters(TNativeVariableDefs& vars, const VariantList& params) {
  struct Want {
    TNativeFieldType type;
    int size;
  };
  std::vector<Want> want;
  bool anyLong = false;
  for (const Variant& v : params) {
    TNativeFieldType t = FieldTypeOfVariant(v.type());
    int size = ParamSize(t);
    // A string longer than kMaxStringLength becomes memo with its length as size; a byte array
    // longer than kLongVariableSize becomes blob.
    if (t == nftString && v.Text().size() > static_cast<std::size_t>(kMaxStringLength)) {
      t = nftMemo;
      size = static_cast<int>(v.Text().size());
    } else if (t == nftBytes && v.ByteValues().size() > static_cast<std::size_t>(kLongVariableSize)) {
      t = nftBlob;
    }
    anyLong = anyLong || IsLongFieldType(t);
    want.push_back({t, size});
  }
  // Any long parameter forces a rebuild. Otherwise the definitions are reused when the count and
  // every type and size match.
  bool rebuild = anyLong || vars.Count() != static_cast<int>(want.size());
  for (std::size_t i = 0; !rebuild && i < want.size(); ++i) {
    const TNativeFieldDef* d = vars.Get(static_cast<int>(i));
    rebuild = d->FieldType != want[i].type || d->Size != want[i].size;
  }
  if (rebuild) {
    vars.Clear();
    for (const Want& w : want) {
      TNativeFieldDef d;
      d.Name = "?";
      d.FieldType = w.type;
      d.SQLType = ParamSQLType(w.type);
      // Long parameters take no row-buffer space; their values go to LongValues.
      d.Size = IsLongFieldType(w.type) ? 0 : w.size;
      d.Nullable = true;
      vars.Add(std::move(d));
    }
    vars.AllocateBuffer();
  } else {
    // Reused definitions keep the buffer, and zeroing clears the previous call's values before the
    // new ones are written.
    vars.ZeroBuffer();
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    const TNativeFieldDef& d = *vars.Get(static_cast<int>(i));
    WriteValue(d, params[i], vars.Buffer(), vars.Indicators[i], &vars.LongValues[i]);
  }
  return rebuild;
}

// --- row buffers -------------------------------------------------------------------------

void TNativeSQL::ResetBuffers() {
  block_.clear();
  blockInd_.clear();
  current_.clear();
  saved_.clear();
  currentInd_.clear();
  savedInd_.clear();
  blockSize_ = rowsPerFetch_ = rowSize_ = indicatorSize_ = 0;
  bufferPosition_ = rowsInBuffer_ = 0;
}

void TNativeSQL::AllocateBlock(int rows) {
  const std::size_t n = static_cast<std::size_t>(columns_.Count());
  rowSize_ = columns_.TotalSize();
  // Two bytes per column hold the 16-bit indicators.
  indicatorSize_ = static_cast<int>(n * 2);
  blockSize_ = rows;
  rowsPerFetch_ = rows;
  // The block holds rows × rowSize_ bytes: columns of 4, 8 and 20 bytes with 10 rows give 320
  // bytes and 30 indicators.
  block_.assign(static_cast<std::size_t>(rowSize_) * static_cast<std::size_t>(rows), 0);
  blockInd_.assign(n * static_cast<std::size_t>(rows), 0);
  current_.assign(static_cast<std::size_t>(rowSize_), 0);
  saved_.assign(static_cast<std::size_t>(rowSize_), 0);
  // Current and saved indicators start at -1, so every field reads as null until a row is copied
  // in.
  currentInd_.assign(n, -1);
  savedInd_.assign(n, -1);
  bufferPosition_ = rowsInBuffer_ = 0;
}

void TNativeSQL::ClearBlock() {
  std::fill(block_.begin(), block_.end(), std::uint8_t{0});
  // Data bytes are zeroed and indicators reset to -1, so every row in the block reads as null.
  std::fill(blockInd_.begin(), blockInd_.end(), std::int16_t{-1});
}

void TNativeSQL::CopyCurrentRow(int pos) {
  const std::size_t n = static_cast<std::size_t>(columns_.Count());
  // A position outside the block leaves current_ as it is, but still makes it the saved row and
  // resets the blob streams.
  if (pos >= 0 && pos < blockSize_ && rowSize_ >= 0) {
    std::memcpy(current_.data(), block_.data() + static_cast<std::size_t>(pos) * static_cast<std::size_t>(rowSize_),
                static_cast<std::size_t>(rowSize_));
    std::copy_n(blockInd_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(pos) * n), n,
                currentInd_.begin());
  }
  SetCurrentRowAsSaved();
  blobs_.ResetAll();
}

void TNativeSQL::SetCurrentRowAsSaved() {
  // The snapshot becomes the baseline that FieldChanged compares current_ and currentInd_ against.
  saved_ = current_;
  savedInd_ = currentInd_;
}

void TNativeSQL::TrimStrings(int rows) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns_.Count(); ++c) {
      const TNativeFieldDef* d = columns_.Get(c);
      if (d->FieldType != nftString || d->Size <= 0) continue;
      char* s =
          reinterpret_cast<char*>(block_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(rowSize_) +
                                  static_cast<std::size_t>(d->Offset()));
      // Trailing spaces and control characters are overwritten with terminators in place, so "abc
      // " becomes "abc".
      std::size_t len = strnlen(s, static_cast<std::size_t>(d->Size));
      while (len > 0 && static_cast<unsigned char>(s[len - 1]) <= ' ') s[--len] = 0;
    }
}

}  // namespace rudoz::nativedb
