/*
 * Runs cursors and statements over the SQL Anywhere client library for one session. Statements are
 * prepared under numbers taken from the session's pool and described into descriptors. Column
 * entries are rewritten to bound types and pointed into a block buffer that holds several rows per
 * fetch. Navigation keeps track of where the library's cursor stands, in libraryRow_, and of which
 * records the block holds, in blockStart_ and rowsInBuffer_, so that a move can be a relative
 * fetch. Long values are read lazily piece by piece, and are written through temporary SQL
 * variables. Each change saves its error, drops those variables, runs the automatic commit and
 * then reports the saved result.
 */
#include "nativedb/asa_sql.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "nativedb/native_texts.h"
#include "nativedb/text_helpers.h"
#include "nativedb/type_mapping.h"
#include "platform/format.h"

namespace rudoz::nativedb {

using namespace dbabi;

namespace {

// Descriptor entry counts are 16-bit, so BuildColumns keeps columns times rows per fetch within
// this limit.
constexpr int kMaxDescriptorEntries = 32767;
// Size of the get-data buffer and the cap for a bound memo. A bound binary value carries a
// two-byte length in front, so at most kPieceSize minus 2 data bytes go in one value.
constexpr std::size_t kPieceSize = 32767;
// Two less than kPieceSize; StoreLongParameter appends a long value to its variable in pieces of
// this size.
constexpr std::size_t kBlobHostPiece = 32765;

// A blob stream that holds no data until it is first read or sized; at that point it pulls the
// whole value of its column for the current record through LoadLongValue.
class TAsaBlobStream final : public TNativeBlobStream {
 public:
  TAsaBlobStream(std::string name, TNativeBlobManager* manager, TAsaSQL* sql, int column)
      : TNativeBlobStream(std::move(name), manager), sql_(sql), column_(column) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    // Loading first means the base Read works on the complete value.
    if (!Loaded()) GetSize();
    return TNativeBlobStream::Read(buffer, count);
  }
  std::int64_t GetSize() override {
    if (!Loaded()) {
      std::vector<std::uint8_t> data;
      // When the load fails nothing is stored and the size is reported as 0.
      if (!sql_->LoadLongValue(column_, data)) return 0;
      SetData(std::move(data));
    }
    return TNativeBlobStream::GetSize();
  }

 private:
  TAsaSQL* sql_;
  int column_;
};

}  // namespace

TAsaSQL::TAsaSQL() = default;

// Detaching from the session may throw, and a destructor must not let an exception escape, so
// std::exception is swallowed here.
TAsaSQL::~TAsaSQL() {
  try {
    SetSession(nullptr);
  } catch (const std::exception&) {
  }
}

// CheckSession runs first; the static_cast relies on the attached session being a TAsaSession.
TAsaSession& TAsaSQL::Asa() const {
  CheckSession();
  return static_cast<TAsaSession&>(*session_);
}

SQLCA* TAsaSQL::Ca() const { return Asa().CurrentSQLCA(); }

std::string TAsaSQL::ToOem(const std::string& s) const {
  std::string out = s;
  ConvertToOem(out);
  return out;
}

// Narrows a 64-bit row distance to the int32 that fetch calls take, saturating at the limits. For
// example, 3,000,000,000 becomes 2,147,483,647.
std::int32_t TAsaSQL::ToOffset(std::int64_t v) const {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The session's last error text and code are set before the throw, so they match the exception.
void TAsaSQL::CheckOpen() const {
  if (!open_) {
    session_->LastErrorText = texts::kCursorNotOpened;
    session_->LastErrorCode = 0;
    throw EAsaException(texts::kCursorNotOpened, 0);
  }
}

// Takes the interface version and the compatibility area from the session, because both decide
// which form of each library call is used.
void TAsaSQL::BindStatementEntries() {
  TAsaSession& s = Asa();
  interfaceVersion_ = s.InterfaceVersion();
  compat_ = &s.CompatibilityArea();
  nativedb::BindStatementEntries(entries_, s.LibraryHandle());
  // Descriptors and numbers of an unloaded library are gone with it.
  columnDA_ = cursorInputDA_ = statementInputDA_ = statementOutputDA_ = nullptr;
  cursorNumber_ = statementNumber_ = 0;
}

// --- descriptors and numbers -------------------------------------------------------------

void TAsaSQL::FreeNoInd(SQLDA*& da) {
  // Nothing is freed while the entry points are unbound. The pointer is always set to null, so a
  // second call does nothing.
  if (da && !needsBinding_) entries_.Call<free_sqlda_noind_fn>(stFreeSqldaNoInd, da);
  da = nullptr;
}

// For descriptors allocated with indicators (stAllocSqlda), as opposed to FreeNoInd's descriptors.
void TAsaSQL::FreeInd(SQLDA*& da) {
  if (da && !needsBinding_) entries_.Call<free_sqlda_fn>(stFreeSqlda, da);
  da = nullptr;
}

// Prepares under a number taken from the pool. The number is marked in use only on success; on
// failure it is still returned, but the callers return without keeping it.
std::int16_t TAsaSQL::Prepare(const std::string& sql, bool& ok) {
  std::int16_t number = Asa().StatementPool().FreeNumber();
  std::string text = ToOem(sql);
  // Interface 7 and later have a prepare that takes no compatibility area; older interfaces get
  // compat_ as an extra argument.
  if (interfaceVersion_ >= 7)
    entries_.Call<dbpp_prepare_describe_fn>(stDbppPrepareDescribe, Ca(), nullptr, texts::kProgramName, &number,
                                            text.c_str(), nullptr, 0u, 1u, 0u);
  else
    entries_.Call<dbpp_prepare_compat_fn>(stDbppPrepare, Ca(), compat_, nullptr, texts::kProgramName, &number,
                                          text.c_str(), nullptr, 1u);
  // With WantExceptions set, CheckError may throw instead of returning false.
  ok = session_->CheckError(WantExceptions);
  if (ok) Asa().StatementPool().MarkInUse(number, interfaceVersion_);
  return number;
}

// 0 means no number. The pool release and the library drop happen only while bound and attached;
// the number is zeroed in every case.
void TAsaSQL::DropNumber(std::int16_t& number) {
  if (number == 0) return;
  if (!needsBinding_ && session_) {
    Asa().StatementPool().Release(number);
    Lib<dbpp_dropstmt_fn, dbpp_dropstmt_compat_fn>(stDbppDropStmt, static_cast<const char*>(nullptr),
                                                   texts::kProgramName, &number);
  }
  number = 0;
}

// --- preparing ---------------------------------------------------------------------------

bool TAsaSQL::DoPrepareCursor(const std::string& sql) {
  // Prepares a cursor by describing it first with a descriptor of zero entries, which only learns
  // how many columns there are.
  EnsureStatementBound();
  variableResult_ = false;
  bool ok = false;
  std::int16_t number = Prepare(sql, ok);
  if (!ok) return false;
  cursorNumber_ = number;
  SQLDA* describe = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, 0u);
  // Frees the zero-entry descriptor on every way out, including an exception.
  struct Free {
    TAsaSQL* self;
    SQLDA*& da;
    ~Free() { self->FreeNoInd(da); }
  } freeDescribe{this, describe};
  try {
    Lib<dbpp_describe_fn, dbpp_describe_compat_fn>(stDbppDescribe, static_cast<const char*>(nullptr),
                                                   texts::kProgramName, &cursorNumber_, describe,
                                                   static_cast<std::uint32_t>(DB_DESCRIBE_PREPARED));
    ok = session_->CheckError(WantExceptions);
    if (ok) {
      // From interface 5 on, a count of 0 means the columns are known only once the cursor is
      // open; DoOpenCursor then describes after the open because variableResult_ is set.
      if (SqlcaCount(*Ca()) == 0 && interfaceVersion_ > 4) {
        variableResult_ = true;
        Asa().StatementPool().Clear();
      } else if (describe && describe->sqld > 0) {
        ok = DescribeColumns();
      }
    }
  } catch (...) {
    FreeNoInd(columnDA_);
    DropNumber(cursorNumber_);
    throw;
  }
  if (!ok) {
    FreeNoInd(columnDA_);
    DropNumber(cursorNumber_);
    return false;
  }
  // The base class and the AfterPrepare event see only cursors that were prepared successfully.
  TNativeSQL::DoPrepareCursor(sql);
  if (AfterPrepare) AfterPrepare(*this);
  return true;
}

// Describes twice. The first call, with zero entries, only yields the column count n in sqld. The
// second call fills n times rows entries, and setting sqld to sqln marks all of them in use.
template <typename Describe>
bool TAsaSQL::BuildColumns(Describe describe) {
  FreeNoInd(columnDA_);
  columnDA_ = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, 0u);
  describe(columnDA_);
  if (!session_->CheckError(WantExceptions)) return false;
  const int n = columnDA_ ? columnDA_->sqld : 0;
  // The descriptor counts its entries in 16 bits: a wide row gets fewer rows per fetch.
  int rows = fetchRows_;
  // For example, with fetchRows_ at 100 and 500 columns, rows becomes 32767 / 500 = 65. With
  // 40,000 columns the result still stays at 1, and with no columns fetchRows_ is kept.
  if (n > 0) rows = std::max(1, std::min(rows, kMaxDescriptorEntries / n));
  FreeNoInd(columnDA_);
  columnDA_ = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, static_cast<std::uint32_t>(n * rows));
  if (!columnDA_) return false;
  describe(columnDA_);
  if (!session_->CheckError(WantExceptions)) return false;
  columnDA_->sqld = columnDA_->sqln;

  columns_.Clear();
  bool longNames = false;
  for (int c = 0; c < n; ++c) {
    SQLVAR& v = columnDA_->sqlvar[c];
    ColumnMapping m = MapColumnType(v.sqltype, static_cast<std::uint16_t>(v.sqllen), kLongResultSize);
    // The name length is clamped to the size of the name buffer, so a bad length cannot read past
    // it.
    int nameLength = std::clamp<int>(v.sqlname.length, 0, static_cast<int>(sizeof v.sqlname.data));
    // A name 30 characters long or more may have been cut short, so the full names are asked for
    // further down.
    if (v.sqlname.length >= 30) longNames = true;
    std::string name(v.sqlname.data, static_cast<std::size_t>(nameLength));
    ConvertFromOem(name);
    TNativeFieldDef def;
    def.Name = columns_.UniqueName(name);
    def.FieldType = m.fieldType;
    def.SQLType = m.boundType;
    def.Size = m.size;
    def.DisplaySize = m.displaySize;
    def.Precision = m.precision;
    def.Scale = m.scale;
    def.Nullable = (v.sqltype & kTypeNullableBit) != 0;
    // The entry is rewritten to the mapped bound type and size, so the library converts values
    // into the layout that the column buffers expect; the nullable bit is kept.
    v.sqltype = static_cast<std::int16_t>(m.boundType | (v.sqltype & kTypeNullableBit));
    v.sqllen = static_cast<std::int16_t>(m.size);
    columns_.Add(std::move(def));
  }
  // The descriptor is row-major, with the entry for row r and column c at r * n + c. Each later
  // row copies the type, length and name of row 0.
  for (int r = 1; r < rows; ++r)
    for (int c = 0; c < n; ++c) {
      SQLVAR& to = columnDA_->sqlvar[r * n + c];
      const SQLVAR& from = columnDA_->sqlvar[c];
      to.sqltype = from.sqltype;
      to.sqllen = from.sqllen;
      to.sqlname = from.sqlname;
    }

  // Long names need interface 5 or later. Each entry is a string of kLongNameMax + 1 bytes;
  // fill_sqlda provides the data areas, and the filled descriptor then gets the column names.
  if (longNames && interfaceVersion_ > 4) {
    SQLDA* names = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, static_cast<std::uint32_t>(n));
    if (names) {
      names->sqld = names->sqln;
      for (int c = 0; c < n; ++c) {
        names->sqlvar[c].sqltype = DT_STRING;
        names->sqlvar[c].sqllen = kLongNameMax + 1;  // a name of 128 characters and its end
      }
      SQLDA* filled = entries_.Call<fill_sqlda_fn>(stFillSqlda, names);
      if (filled) {
        Lib<dbpp_describe_names_fn, dbpp_describe_names_compat_fn>(
            stDbppDescribeNames, static_cast<const char*>(nullptr), texts::kProgramName, &cursorNumber_,
            static_cast<const char*>(nullptr), filled, kDescribeNamesLong,
            static_cast<std::uint32_t>(DB_NAMES_COLUMNS));
        // If the name describe fails, the short names from the first describe are kept.
        if (Ca()->sqlcode == 0) {
          for (int c = 0; c < n; ++c) {
            const char* full = static_cast<const char*>(filled->sqlvar[c].sqldata);
            if (!full) continue;
            std::string name(full, strnlen(full, kLongNameMax + 1));
            ConvertFromOem(name);
            TNativeFieldDef* def = columns_.Get(c);
            // Only names longer than 28 characters replace the short ones.
            if (name.size() > 28 && def) {
              def->Name.clear();
              def->Name = columns_.UniqueName(name);
            }
          }
        }
        // A filled descriptor has its own free call. If filling failed, the unfilled descriptor is
        // freed with the plain call instead.
        entries_.Call<free_filled_sqlda_fn>(stFreeFilledSqlda, filled);
      } else {
        entries_.Call<free_sqlda_noind_fn>(stFreeSqldaNoInd, names);
      }
    }
  }

  // The block is allocated before the buffers are bound, since the entries point into it. After
  // that, each long column gets a fresh blob stream.
  AllocateBlock(rows);
  blobs_.Clear();
  BindColumnBuffers();
  for (int c = 0; c < n; ++c) {
    const TNativeFieldDef* d = columns_.Get(c);
    if (IsLongFieldType(d->FieldType)) blobs_.Add(CreateBlobStream(*d));
  }
  return true;
}

// Points every entry at its slot in the block. For example, with rowSize_ 40 and a column at
// offset 8, row 2 of that column lands at byte 88. Indicators sit in blockInd_ at r * n + c.
void TAsaSQL::BindColumnBuffers() {
  if (!columnDA_) return;
  const int n = columns_.Count();
  for (int r = 0; r < blockSize_; ++r)
    for (int c = 0; c < n; ++c) {
      SQLVAR& v = columnDA_->sqlvar[r * n + c];
      v.sqldata = block_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(rowSize_) +
                  static_cast<std::size_t>(columns_.Get(c)->Offset());
      v.sqlind = &blockInd_[static_cast<std::size_t>(r * n + c)];
    }
}

// Describes the prepared statement by its number, for use before the cursor is opened.
bool TAsaSQL::DescribeColumns() {
  return BuildColumns([&](SQLDA* da) {
    Lib<dbpp_describe_fn, dbpp_describe_compat_fn>(stDbppDescribe, static_cast<const char*>(nullptr),
                                                   texts::kProgramName, &cursorNumber_, da,
                                                   static_cast<std::uint32_t>(DB_DESCRIBE_OUTPUT));
  });
}

// Describes the open cursor by its name; this is used for results that are known only after the
// open, and for each further result set.
bool TAsaSQL::DescribeAfterOpen() {
  return BuildColumns([&](SQLDA* da) {
    Lib<dbpp_describe_cursor_fn, dbpp_describe_cursor_compat_fn>(stDbppDescribeCursor, cursorName_.c_str(), da,
                                                                 static_cast<std::uint32_t>(DB_DESCRIBE_OUTPUT));
  });
}

std::unique_ptr<TNativeBlobStream> TAsaSQL::CreateBlobStream(const TNativeFieldDef& def) {
  return std::make_unique<TAsaBlobStream>(def.Name, &blobs_, this, def.Index());
}

// The cursor and the statement then share one number. Both unprepare methods check for this and
// only zero their own copy, so the number is dropped once.
bool TAsaSQL::PrepareShared(const std::string& sql) {
  if (!PrepareCursor(sql)) return false;
  UnprepareStatement();
  statementNumber_ = cursorNumber_;
  TNativeSQL::DoPrepareStatement(sql);
  return true;
}

bool TAsaSQL::DoPrepareStatement(const std::string& sql) {
  EnsureStatementBound();
  bool ok = false;
  std::int16_t number = Prepare(sql, ok);
  if (!ok) return false;
  statementNumber_ = number;
  TNativeSQL::DoPrepareStatement(sql);
  if (AfterPrepare) AfterPrepare(*this);
  return true;
}

void TAsaSQL::DoUnprepareCursor() {
  if (cursorPrepared_ || cursorNumber_ != 0) {
    FreeNoInd(columnDA_);
    FreeInd(cursorInputDA_);
    variableResult_ = false;
    // When the number is shared, the statement form keeps it and drops it when it is itself
    // unprepared.
    if (cursorNumber_ == statementNumber_)
      cursorNumber_ = 0;  // the statement form keeps the number
    else
      DropNumber(cursorNumber_);
    TNativeSQL::DoUnprepareCursor();
    if (AfterUnprepare) AfterUnprepare(*this);
  }
}

void TAsaSQL::DoUnprepareStatement() {
  if (statementPrepared_ || statementNumber_ != 0) {
    FreeInd(statementInputDA_);
    FreeNoInd(statementOutputDA_);
    variableResult_ = false;
    if (statementNumber_ == cursorNumber_)
      statementNumber_ = 0;  // the cursor form keeps the number
    else
      DropNumber(statementNumber_);
    TNativeSQL::DoUnprepareStatement();
    if (AfterUnprepare) AfterUnprepare(*this);
  }
}

// --- input and output variables ----------------------------------------------------------

SQLDA* TAsaSQL::DescribeInputDescriptor(std::int16_t& number, int variables, std::vector<std::int16_t>& directions,
                                        bool& ok) {
  // Allocates max(1, variables) entries with indicators, then describes the input. If the library
  // reports more entries than were allocated, it allocates exactly that many and describes again.
  // For example, with 2 variables and 3 placeholders, sqld 3 exceeds sqln 2, so 3 entries are
  // allocated.
  auto describe = [&](SQLDA* da) {
    Lib<dbpp_describe_fn, dbpp_describe_compat_fn>(stDbppDescribe, static_cast<const char*>(nullptr),
                                                   texts::kProgramName, &number, da,
                                                   static_cast<std::uint32_t>(DB_DESCRIBE_INPUT));
  };
  SQLDA* da = entries_.Call<alloc_sqlda_fn>(stAllocSqlda, static_cast<std::uint32_t>(std::max(1, variables)));
  ok = false;
  if (!da) return nullptr;
  describe(da);
  // The second describe happens only if the first one succeeded.
  if (session_->CheckError(WantExceptions) && da->sqld > da->sqln) {
    int need = da->sqld;
    FreeInd(da);
    da = entries_.Call<alloc_sqlda_fn>(stAllocSqlda, static_cast<std::uint32_t>(need));
    if (!da) return nullptr;
    describe(da);
  }
  // The descriptor is returned even when ok is false, so that the caller stores it and frees it
  // later.
  ok = session_->CheckError(WantExceptions);
  directions.clear();
  for (int i = 0; i < da->sqld && i < da->sqln; ++i)
    directions.push_back(da->sqlvar[i].sqlind ? *da->sqlvar[i].sqlind : kIndicatorDirectionIn);
  return da;
}

bool TAsaSQL::DescribeCursorInput() {
  EnsureStatementBound();
  // Described once per set of variables; the values and null indicators are bound every time.
  if (cursorInput_.Described())
    return DescribeInput(cursorInput_, cursorInputDA_, cursorDirections_, &temporaryVariables_);
  FreeInd(cursorInputDA_);
  bool ok = false;
  cursorInputDA_ = DescribeInputDescriptor(cursorNumber_, cursorInput_.Count(), cursorDirections_, ok);
  if (!ok) return false;
  if (!DescribeInput(cursorInput_, cursorInputDA_, cursorDirections_, &temporaryVariables_)) return false;
  cursorInput_.SetDescribed(true);
  return true;
}

bool TAsaSQL::DescribeInput(TNativeVariableDefs& vars, SQLDA* da, const std::vector<std::int16_t>& directions,
                            std::vector<std::string>* temporaries) {
  // Static, so the data pointer of a null entry stays valid after this call returns.
  static char nullByte[2] = {};
  if (!da) return true;
  // Capacity is reserved before any push_back, so the vector does not reallocate during the loop.
  // The data pointers that earlier entries took from the stored strings therefore stay valid;
  // temporaries is reserved for the same reason.
  boundLong_.clear();
  boundLong_.reserve(static_cast<std::size_t>(vars.Count()));
  if (temporaries) temporaries->reserve(temporaries->size() + static_cast<std::size_t>(vars.Count()));
  int next = 0;
  for (int i = 0; i < da->sqld && i < da->sqln; ++i) {
    SQLVAR& e = da->sqlvar[i];
    std::int16_t dir =
        i < static_cast<int>(directions.size()) ? directions[static_cast<std::size_t>(i)] : kIndicatorDirectionIn;
    std::int16_t indicator = -1;
    // An entry whose direction is negative and lacks the input bit is output only. It gets a null
    // indicator and does not use up a variable, so next stays where it is.
    if (dir < 0 && !(dir & kIndicatorDirectionIn)) {
      if (e.sqlind) *e.sqlind = -1;
      continue;
    }
    const TNativeFieldDef* v = vars.Get(next);
    // A missing variable, an unknown type or a null indicator is sent as a one-byte nullable
    // string. Its indicator stays -1.
    if (!v || v->FieldType == nftUnknown || vars.Indicators[static_cast<std::size_t>(next)] == -1) {
      e.sqltype = DT_STRING | kTypeNullableBit;
      e.sqllen = 1;
      e.sqldata = nullByte;
    } else if (IsLongFieldType(v->FieldType)) {
      const std::string& data = vars.LongValues[static_cast<std::size_t>(next)];
      // With temporaries, the value is stored in a SQL variable and the entry binds that
      // variable's name, so the value is not limited to one piece.
      if (temporaries) {
        std::string name = platform::Format(texts::kBlobParamFormat, {next + 1});
        temporaries->push_back(name);
        if (!StoreLongParameter(name, data)) return false;
        e.sqltype = DT_VARIABLE | kTypeNullableBit;
        e.sqllen = static_cast<std::int16_t>(temporaries->back().size() + 1);
        e.sqldata = temporaries->back().data();
      } else if (v->FieldType == nftMemo) {
        boundLong_.push_back(data);
        e.sqltype = DT_STRING | kTypeNullableBit;
        // Memo values go inline as a terminated string, with the length capped at kPieceSize.
        e.sqllen = static_cast<std::int16_t>(std::min<std::size_t>(data.size() + 1, kPieceSize));
        e.sqldata = boundLong_.back().data();
      } else {
        // Binary values go inline with a two-byte little-endian length in front. For example, 300
        // bytes gives prefix bytes 0x2C and 0x01, followed by the 300 bytes.
        std::size_t n = std::min(data.size(), kPieceSize - 2);
        std::string prefixed(2 + n, '\0');
        prefixed[0] = static_cast<char>(n & 0xFF);
        prefixed[1] = static_cast<char>(n >> 8);
        std::memcpy(prefixed.data() + 2, data.data(), n);
        boundLong_.push_back(std::move(prefixed));
        e.sqltype = DT_BINARY | kTypeNullableBit;
        e.sqllen = static_cast<std::int16_t>(boundLong_.back().size());
        e.sqldata = boundLong_.back().data();
      }
      indicator = 0;
    } else {
      e.sqltype = static_cast<std::int16_t>(v->SQLType | kTypeNullableBit);
      e.sqllen = static_cast<std::int16_t>(v->Size);
      e.sqldata = vars.Buffer() + v->Offset();
      // Ordinary values are bound in place, pointing into the variables' buffer, with the
      // variable's own indicator.
      indicator = vars.Indicators[static_cast<std::size_t>(next)];
    }
    if (e.sqlind) *e.sqlind = indicator;
    ++next;
  }
  return true;
}

// Done once per prepare. The column count comes from a zero-entry probe, and an n-entry descriptor
// is then described and rewritten to nullable bound types.
bool TAsaSQL::DescribeOutput() {
  if (statementOutput_.Described()) return true;
  FreeNoInd(statementOutputDA_);
  statementOutput_.Clear();
  auto describe = [&](SQLDA* da) {
    Lib<dbpp_describe_fn, dbpp_describe_compat_fn>(stDbppDescribe, static_cast<const char*>(nullptr),
                                                   texts::kProgramName, &statementNumber_, da,
                                                   static_cast<std::uint32_t>(DB_DESCRIBE_OUTPUT));
  };
  SQLDA* probe = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, 0u);
  describe(probe);
  int n = probe ? probe->sqld : 0;
  // The probe is freed before the error check, because that check may throw.
  FreeNoInd(probe);
  if (!session_->CheckError(WantExceptions)) return false;
  if (n > 0) {
    statementOutputDA_ = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, static_cast<std::uint32_t>(n));
    if (!statementOutputDA_) return false;
    describe(statementOutputDA_);
    if (!session_->CheckError(WantExceptions)) return false;
    statementOutputDA_->sqld = statementOutputDA_->sqln;
    for (int i = 0; i < n; ++i) {
      SQLVAR& v = statementOutputDA_->sqlvar[i];
      ColumnMapping m = MapColumnType(v.sqltype, static_cast<std::uint16_t>(v.sqllen), kLongVariableSize);
      TNativeFieldDef def;
      def.Name = statementOutput_.UniqueName(
          std::string(v.sqlname.data, static_cast<std::size_t>(std::clamp<int>(v.sqlname.length, 0, 30))));
      def.FieldType = m.fieldType;
      def.SQLType = m.boundType;
      def.Size = m.size;
      def.Nullable = true;
      v.sqltype = static_cast<std::int16_t>(m.boundType | kTypeNullableBit);
      v.sqllen = static_cast<std::int16_t>(m.size);
      statementOutput_.Add(std::move(def));
    }
    // The buffer is allocated only after every Add, and the entries are pointed into it only after
    // that, since the offsets belong to the finished layout.
    statementOutput_.AllocateBuffer();
    for (int i = 0; i < n; ++i) {
      statementOutputDA_->sqlvar[i].sqldata = statementOutput_.Buffer() + statementOutput_.Get(i)->Offset();
      statementOutputDA_->sqlvar[i].sqlind = &statementOutput_.Indicators[static_cast<std::size_t>(i)];
    }
  }
  statementOutput_.SetDescribed(true);
  return true;
}

// Creates the variable, empties it, then appends the value in pieces, each sent as a bytes
// parameter. For example, 70,000 bytes go as 32,765, 32,765 and 4,470. Empty data only creates and
// clears the variable. The result is true only when LastErrorCode is 0.
bool TAsaSQL::StoreLongParameter(const std::string& name, const std::string& data) {
  if (!DoExecuteImmediate(platform::Format(texts::kCreateVariable, {name}), {})) return false;
  if (!DoExecuteImmediate(platform::Format(texts::kClearVariable, {name}), {})) return false;
  const std::string append = platform::Format(texts::kAppendVariable, {name, name});
  for (std::size_t at = 0; at < data.size(); at += kBlobHostPiece) {
    std::size_t n = std::min(kBlobHostPiece, data.size() - at);
    Bytes piece(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    if (!DoExecuteImmediate(append, {Variant(std::move(piece))})) return false;
  }
  return session_->LastErrorCode == 0;
}

void TAsaSQL::DropTemporaryVariables() {
  // The names are moved out first, so the member list is empty before any drop runs.
  std::vector<std::string> names = std::move(temporaryVariables_);
  temporaryVariables_.clear();
  bool saved = WantExceptions;
  // Exceptions are turned off for the drops, so a failed drop neither throws nor stops the
  // remaining drops; the flag is put back afterwards.
  WantExceptions = false;
  for (const std::string& name : names) {
    std::string text = ToOem(platform::Format(texts::kDropVariable, {name}));
    Lib<dbpp_execute_imm_fn, dbpp_execute_imm_compat_fn>(stDbppExecuteImm, text.c_str(), kExecuteImmediate);
  }
  WantExceptions = saved;
}

// Commits only when automatic commit is on and no explicit transaction is open.
void TAsaSQL::AutoCommit() {
  TNativeSession& s = *session_;
  if (s.InTransaction() || !s.AutoCommit) return;
  Lib<dbpp_commit_fn, dbpp_commit_compat_fn>(stDbppCommit, 0u);
  if (Ca()->sqlcode < 0) {
    // The failed commit's communication area is copied before the rollback overwrites it.
    SQLCA failed = *Ca();
    Lib<dbpp_rollback_fn, dbpp_rollback_compat_fn>(stDbppRollback, 0u);
    *Ca() = failed;  // the check that follows reports the commit's failure
  }
}

// After a change or an execute: the saved result first, then the automatic commit's.
bool TAsaSQL::FinishChange() {
  // SavedErrorCode is read before RestoreError. For example, a negative saved code makes this
  // return false even when the commit succeeded.
  bool savedOk = session_->SavedErrorCode >= 0;
  session_->RestoreError(WantExceptions);
  if (!savedOk) return false;  // a failure stays a failure, whatever the commit did
  return session_->CheckError(WantExceptions);
}

bool TAsaSQL::DoExecuteStatement() {
  EnsureStatementBound();
  statementOutput_.ZeroBuffer();
  temporaryVariables_.clear();
  // The input descriptor is described once per prepare; values and indicators are bound again on
  // every execute.
  if (!statementInput_.Described()) {
    FreeInd(statementInputDA_);
    bool ok = false;
    statementInputDA_ = DescribeInputDescriptor(statementNumber_, statementInput_.Count(), statementDirections_, ok);
    if (!ok) return false;
    statementInput_.SetDescribed(true);
  }
  if (!DescribeInput(statementInput_, statementInputDA_, statementDirections_, &temporaryVariables_)) {
    DropTemporaryVariables();
    return false;
  }
  if (!DescribeOutput()) return false;
  // The input descriptor is passed only if it has at least one entry.
  SQLDA* input = statementInputDA_ && statementInputDA_->sqld > 0 ? statementInputDA_ : nullptr;
  Lib<dbpp_execute_into_fn, dbpp_execute_into_compat_fn>(stDbppExecuteInto, static_cast<const char*>(nullptr),
                                                         texts::kProgramName, &statementNumber_, input,
                                                         statementOutputDA_);
  // The result is saved, and the row count read, right after the execute, before the drops and the
  // commit overwrite the communication area.
  session_->SaveError();
  rowsAffected_ = SqlcaCount(*Ca());
  DropTemporaryVariables();
  AutoCommit();
  return FinishChange();
}

// Without parameters the text is run directly. With parameters it is prepared into a local number
// that bypasses the statement pool, bound, executed and dropped again.
bool TAsaSQL::DoExecuteImmediate(const std::string& sql, const VariantList& params) {
  EnsureStatementBound();
  std::string text = ToOem(sql);
  if (params.empty()) {
    Lib<dbpp_execute_imm_fn, dbpp_execute_imm_compat_fn>(stDbppExecuteImm, text.c_str(), kExecuteImmediate);
    return session_->CheckError(WantExceptions);
  }
  std::int16_t number = 0;
  if (interfaceVersion_ >= 7)
    entries_.Call<dbpp_prepare_describe_fn>(stDbppPrepareDescribe, Ca(), nullptr, texts::kProgramName, &number,
                                            text.c_str(), nullptr, 0u, 1u, 0u);
  else
    entries_.Call<dbpp_prepare_compat_fn>(stDbppPrepare, Ca(), compat_, nullptr, texts::kProgramName, &number,
                                          text.c_str(), nullptr, 1u);
  if (!session_->CheckError(WantExceptions)) return false;
  TNativeVariableDefs vars;
  BindParameters(vars, params);
  std::vector<std::int16_t> directions;
  bool ok = false;
  SQLDA* da = nullptr;
  try {
    da = DescribeInputDescriptor(number, vars.Count(), directions, ok);
    if (ok) {
      // A null temporaries list keeps long values inline. StoreLongParameter sends its pieces
      // through this method, so storing them in variables here would recurse.
      DescribeInput(vars, da, directions, nullptr);
      Lib<dbpp_execute_into_fn, dbpp_execute_into_compat_fn>(
          stDbppExecuteInto, static_cast<const char*>(nullptr), texts::kProgramName, &number,
          da && da->sqld > 0 ? da : nullptr, static_cast<SQLDA*>(nullptr));
    }
    session_->SaveError();
  } catch (...) {
    FreeInd(da);
    Lib<dbpp_dropstmt_fn, dbpp_dropstmt_compat_fn>(stDbppDropStmt, static_cast<const char*>(nullptr),
                                                   texts::kProgramName, &number);
    throw;
  }
  FreeInd(da);
  Lib<dbpp_dropstmt_fn, dbpp_dropstmt_compat_fn>(stDbppDropStmt, static_cast<const char*>(nullptr), texts::kProgramName,
                                                 &number);
  // Reports the result saved after the execute, not the result of the drop.
  return session_->RestoreError(WantExceptions);
}

// --- opening and closing -----------------------------------------------------------------

bool TAsaSQL::DoOpenCursor(bool readOnly) {
  EnsureStatementBound();
  // Builds the open options from the read-only choice and the cursor type; other cursor types add
  // no type option.
  std::uint32_t options = readOnly ? CUR_READONLY : CUR_FOR_UPDATE;
  switch (CursorType) {
    case actFixedScroll:
      options |= CUR_FIXED_SCROLL;
      break;
    case actInsensitive:
      options |= CUR_INSENSITIVE;
      break;
    case actNoScroll:
      options |= CUR_NO_SCROLL;
      break;
    case actUnique:
      options |= CUR_UNIQUE;
      break;
    default:
      break;
  }
  std::uint32_t isolation = 0;
  if (TransIsolation != atUnchanged) {
    options |= CUR_ISOLATION_GIVEN;
    // For example, atReadCommitted (2) is sent as isolation level 1.
    isolation = static_cast<std::uint32_t>(TransIsolation) - 1;
  }
  // Interfaces older than kOptionWord32From take the options as 16 bits, so the upper bits are
  // cleared.
  if (interfaceVersion_ < kOptionWord32From) options &= 0xFFFFu;
  if (BeforeOpen) BeforeOpen(*this);
  // The cursor name is the program name plus the cursor number, so each cursor number gets its own
  // name.
  cursorName_ = std::string(texts::kProgramName) + platform::Format(texts::kCursorNumberFormat, {cursorNumber_});
  Lib<dbpp_declare_fn, dbpp_declare_compat_fn>(stDbppDeclare, cursorName_.c_str(), static_cast<const char*>(nullptr),
                                               texts::kProgramName, &cursorNumber_, options);
  SQLDA* input = cursorInputDA_ && cursorInputDA_->sqld > 0 ? cursorInputDA_ : nullptr;
  Lib<dbpp_open_fn, dbpp_open_compat_fn>(stDbppOpen, cursorName_.c_str(), static_cast<const char*>(nullptr),
                                         texts::kProgramName, &cursorNumber_, input, static_cast<SQLDA*>(nullptr),
                                         isolation, options);
  session_->SaveError();
  const std::int32_t count = SqlcaCount(*Ca());
  // A negative count is an estimate, and a positive one is exact. For example, -500 gives an
  // estimate of 500 and an unknown exact count (-1), 42 gives 42 for both, and 0 gives an estimate
  // of 0 with an unknown exact count.
  estimatedRowCount_ = count < 0 ? -static_cast<std::int64_t>(count) : count;
  exactRows_ = count > 0 ? count : -1;
  DropTemporaryVariables();
  const std::int32_t code = session_->SavedErrorCode;
  session_->RestoreError(WantExceptions);
  if (code < 0) return false;
  trimBlanks_ = Asa().TrimBlanks;
  // Results known only after the open, and unique cursors, are described now. A statement that
  // produced no result set is closed and reported as an error.
  if (variableResult_ || CursorType == actUnique) {
    if (code == SQLE_CURSOR_NOT_RESULT_SET) {
      Lib<dbpp_close_fn, dbpp_close_compat_fn>(stDbppClose, cursorName_.c_str());
      session_->RaiseError<EAsaException>(texts::kNoResultSet, 0);
    }
    if (!DescribeAfterOpen()) {
      Lib<dbpp_close_fn, dbpp_close_compat_fn>(stDbppClose, cursorName_.c_str());
      return false;
    }
  }
  readOnly_ = readOnly;
  // Runs after readOnly_ is set, because the rule reads it.
  ApplyRowsPerFetchRule();
  moreResults_ = variableResult_;
  TNativeSQL::DoOpenCursor(readOnly);
  firstFetch_ = true;
  // libraryRow_ holds the library's current row counted from 1. 0 means before the first row and
  // -1 means unknown.
  libraryRow_ = 0;
  blockStart_ = 0;
  beforeFirst_ = true;
  afterLast_ = false;
  return true;
}

void TAsaSQL::ApplyRowsPerFetchRule() {
  // Long values are read from the library's current row, and changes go to it: one row a call.
  rowsPerFetch_ = (columns_.HasLongFields() || !readOnly_) ? 1 : blockSize_;
}

void TAsaSQL::DoCloseCursor() {
  if (!open_) return;
  if (BeforeClose) BeforeClose(*this);
  // The library is called only while the entry points are bound; the state is reset either way.
  if (!needsBinding_) {
    Lib<dbpp_close_fn, dbpp_close_compat_fn>(stDbppClose, cursorName_.c_str());
    AutoCommit();
  }
  moreResults_ = false;
  TNativeSQL::DoCloseCursor();
  if (AfterClose) AfterClose(*this);
}

// --- fetching ----------------------------------------------------------------------------

bool TAsaSQL::FetchArray(std::uint32_t orientation, std::int32_t offset, bool backward) {
  if (!columnDA_) return false;
  // Setting sqld limits how many rows the library fills: columns times rowsPerFetch_ entries.
  columnDA_->sqld = static_cast<std::int16_t>(columns_.Count() * rowsPerFetch_);
  Lib<dbpp_fetch_array_fn, dbpp_fetch_array_compat_fn>(stDbppFetchArray, cursorName_.c_str(), orientation, offset,
                                                       columnDA_, static_cast<SQLDA*>(nullptr), 0u,
                                                       static_cast<std::uint32_t>(rowsPerFetch_));
  const std::int32_t code = Ca()->sqlcode;
  if (code == SQLE_NOTFOUND) {
    // On row not found, a backward move leaves the library before the first row (0), while a
    // forward move leaves it at an unknown row (-1). The code is recorded without any error text.
    if (backward) {
      bof_ = true;
      libraryRow_ = 0;
    } else {
      eof_ = true;
      libraryRow_ = -1;
    }
    rowsInBuffer_ = 0;
    bufferPosition_ = 0;
    session_->LastErrorCode = code;
    session_->LastErrorText.clear();
    return false;
  }
  if (code < 0) {
    rowsInBuffer_ = 0;
    libraryRow_ = -1;
    session_->CheckError(WantExceptions);
    return false;
  }
  // The number of rows delivered comes from the communication area and is clamped to the rows
  // asked for.
  rowsInBuffer_ = std::clamp(SqlcaCount(*Ca()), 0, rowsPerFetch_);
  if (trimBlanks_) TrimStrings(rowsInBuffer_);
  if (firstFetch_) {
    // After the first fetch, later blocks ask for as many rows as the first fetch delivered. For
    // example, asking for 100 and getting 40 makes later fetches ask for 40.
    rowsPerFetch_ = std::max(1, rowsInBuffer_);
    firstFetch_ = false;
  }
  return rowsInBuffer_ > 0;
}

// Moves the library's cursor without reading data. Only code 0 counts as success; a warning such
// as row not found returns false without raising.
bool TAsaSQL::Position(std::uint32_t orientation, std::int32_t offset) {
  Lib<dbpp_fetch_fn, dbpp_fetch_compat_fn>(stDbppFetch, cursorName_.c_str(), orientation, offset,
                                           static_cast<SQLDA*>(nullptr), 0u, 0u);
  const std::int32_t code = Ca()->sqlcode;
  if (code < 0) {
    libraryRow_ = -1;
    session_->CheckError(WantExceptions);
    return false;
  }
  return code == 0;
}

// Fetches the block that begins at record `start` (0-based), relative to where the library's
// cursor stands when that is known.
bool TAsaSQL::FetchBlock(std::int64_t start, bool backward) {
  ClearBlock();
  // For example, with the library on row 20 (record 19) and start at 20, the relative offset is 1.
  // With the position unknown, the fetch is absolute to row 21.
  bool ok = libraryRow_ >= 0 ? FetchArray(DB_FETCH_RELATIVE, ToOffset(start + 1 - libraryRow_), backward)
                             : FetchArray(DB_FETCH_ABSOLUTE, ToOffset(start + 1), backward);
  if (!ok) return false;
  blockStart_ = start;
  // After the fetch the library stands on the last row of the block. For example, start 20 with 10
  // rows leaves it on row 30.
  libraryRow_ = start + rowsInBuffer_;
  return true;
}

// Makes buffer slot pos the current record and copies that row into the current-row buffer.
void TAsaSQL::ShowRow(int pos) {
  bufferPosition_ = pos;
  recordNumber_ = blockStart_ + pos;
  beforeFirst_ = afterLast_ = false;
  CopyCurrentRow(pos);
}

bool TAsaSQL::DoFirst() {
  ClearBlock();
  if (!FetchArray(DB_FETCH_ABSOLUTE, 1, false)) {
    bof_ = true;
    recordNumber_ = -1;
    return false;
  }
  blockStart_ = 0;
  // Row numbers count from 1, so after an absolute fetch from row 1 the library stands at row
  // rowsInBuffer_.
  libraryRow_ = rowsInBuffer_;
  bof_ = eof_ = false;
  ShowRow(0);
  return true;
}

bool TAsaSQL::DoNext() {
  if (afterLast_) return false;
  if (beforeFirst_ && eof_) return false;  // an empty result
  if (beforeFirst_) {
    // From before the first row (a forward-only cursor just opened, or after MoveBeforeFirst).
    if (!FetchBlock(0, false)) {
      bof_ = true;
      return false;
    }
    bof_ = eof_ = false;
    ShowRow(0);
    return true;
  }
  // The next row is served from the buffer while the block still has one; otherwise the block that
  // starts at the following record is fetched.
  if (bufferPosition_ + 1 < rowsInBuffer_) {
    ShowRow(bufferPosition_ + 1);
    bof_ = false;
    return true;
  }
  if (eof_) return false;
  if (!FetchBlock(recordNumber_ + 1, false)) return false;  // stays on the last row with EOF
  bof_ = false;
  ShowRow(0);
  return true;
}

// From after the last row this goes to the last row. Otherwise it steps back within the buffer,
// and when it reaches slot 0 it fetches a block that ends at the previous record.
bool TAsaSQL::DoPrior() {
  if (afterLast_) return DoLast();
  if (beforeFirst_) {
    bof_ = true;
    return false;
  }
  if (rowsInBuffer_ > 0 && bufferPosition_ > 0) {
    ShowRow(bufferPosition_ - 1);
    eof_ = false;
    return true;
  }
  if (recordNumber_ <= 0) {
    bof_ = true;
    return false;
  }
  std::int64_t target = recordNumber_ - 1;
  // For example, with the record at 25 and 10 rows per fetch, start is 15 and target 24, so slot 9
  // is shown. With the record at 3, start is 0 and target 2, so slot 2 is shown.
  std::int64_t start = std::max<std::int64_t>(0, recordNumber_ - rowsPerFetch_);
  if (!FetchBlock(start, true)) return false;
  eof_ = false;
  ShowRow(static_cast<int>(std::min<std::int64_t>(target - start, rowsInBuffer_ - 1)));
  return true;
}

bool TAsaSQL::DoLast() {
  if (exactRows_ < 0) {
    // Without an exact row count, count the rows by blocks once.
    if (!DoFirst()) return false;
    std::int64_t rows = rowsInBuffer_;
    while (FetchBlock(rows, false)) rows = blockStart_ + rowsInBuffer_;
    // The counting loop ends on a failed fetch that set eof_, so the flag is cleared again.
    eof_ = false;
    exactRows_ = rows;
  }
  ClearBlock();
  // A negative absolute row counts from the end, so this fetches the last rowsPerFetch_ rows. For
  // example, with 95 rows and 10 per fetch, blockStart_ becomes 85 and record 94 is shown.
  if (!FetchArray(DB_FETCH_ABSOLUTE, -rowsPerFetch_, false)) {
    recordNumber_ = -1;
    return false;
  }
  blockStart_ = std::max<std::int64_t>(0, exactRows_ - rowsInBuffer_);
  libraryRow_ = blockStart_ + rowsInBuffer_;
  bof_ = eof_ = false;
  ShowRow(rowsInBuffer_ - 1);
  return true;
}

bool TAsaSQL::DoRefresh() {
  // Fetches again from the current record, so it becomes slot 0 of a new block.
  if (recordNumber_ < 0 || beforeFirst_ || afterLast_) return false;
  std::int64_t rec = recordNumber_;
  if (!FetchBlock(rec, false)) return false;
  ShowRow(0);
  return true;
}

bool TAsaSQL::DoMoveBeforeFirst() {
  // Row not found is the expected answer of the second step.
  Position(DB_FETCH_ABSOLUTE, 1);
  Position(DB_FETCH_RELATIVE, -1);
  if (Ca()->sqlcode < 0) return false;
  rowsInBuffer_ = bufferPosition_ = 0;
  recordNumber_ = -1;
  libraryRow_ = 0;
  bof_ = true;
  eof_ = false;
  beforeFirst_ = true;
  afterLast_ = false;
  blobs_.ResetAll();
  return true;
}

bool TAsaSQL::DoMoveAfterLast() {
  // Mirrors DoMoveBeforeFirst from the end. The record number becomes the exact row count when
  // that is known.
  Position(DB_FETCH_ABSOLUTE, -1);
  Position(DB_FETCH_RELATIVE, 1);
  if (Ca()->sqlcode < 0) return false;
  rowsInBuffer_ = bufferPosition_ = 0;
  recordNumber_ = exactRows_ >= 0 ? exactRows_ : -1;
  libraryRow_ = -1;
  bof_ = false;
  eof_ = true;
  beforeFirst_ = false;
  afterLast_ = true;
  blobs_.ResetAll();
  return true;
}

bool TAsaSQL::DoMoveTo(std::int64_t target) {
  // A negative target leaves the cursor before the first row and reports false.
  if (target < 0) {
    DoMoveBeforeFirst();
    return false;
  }
  // A target inside the fetched block is shown without calling the library.
  if (!beforeFirst_ && !afterLast_ && rowsInBuffer_ > 0 && target >= blockStart_ &&
      target < blockStart_ + rowsInBuffer_) {
    ShowRow(static_cast<int>(target - blockStart_));
    bof_ = eof_ = false;
    return true;
  }
  // The library is first moved onto the target, so FetchBlock then uses a relative offset of 0.
  // For example, target 50 with the library on row 30 moves by 21 to row 51.
  bool there = libraryRow_ >= 0 ? Position(DB_FETCH_RELATIVE, ToOffset(target + 1 - libraryRow_))
                                : Position(DB_FETCH_ABSOLUTE, ToOffset(target + 1));
  if (!there) {
    // When the target does not exist but there is no error, the cursor goes before the first row
    // if the target lies below the current record, and after the last row otherwise.
    if (Ca()->sqlcode >= 0) {
      if (target < std::max<std::int64_t>(recordNumber_, 0))
        DoMoveBeforeFirst();
      else
        DoMoveAfterLast();
    }
    return false;
  }
  libraryRow_ = target + 1;
  if (!FetchBlock(target, false)) return false;
  bof_ = eof_ = false;
  ShowRow(0);
  return true;
}

// Get-data, update and delete act on the library's current row, so the library must stand on the
// shown record. When libraryRow_ equals the record number plus 1, no call is needed.
bool TAsaSQL::PositionOnCurrentRow() {
  if (recordNumber_ < 0 || beforeFirst_ || afterLast_) return false;
  if (libraryRow_ == recordNumber_ + 1) return true;
  bool ok = libraryRow_ >= 0 ? Position(DB_FETCH_RELATIVE, ToOffset(recordNumber_ + 1 - libraryRow_))
                             : Position(DB_FETCH_ABSOLUTE, ToOffset(recordNumber_ + 1));
  libraryRow_ = ok ? recordNumber_ + 1 : -1;
  return ok;
}

bool TAsaSQL::LoadLongValue(int columnIndex, std::vector<std::uint8_t>& data) {
  data.clear();
  if (!open_ || needsBinding_ || !session_) return false;
  // No current record, or a null value, gives an empty value and true.
  if (recordNumber_ < 0 || IsNull(Variant(columnIndex))) return true;
  if (!PositionOnCurrentRow()) return false;
  std::vector<char> buffer(kPieceSize);
  SQLDA* da = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, 1u);
  if (!da) return false;
  struct Free {
    TAsaSQL* self;
    SQLDA*& da;
    ~Free() { self->FreeNoInd(da); }
  } freeDa{this, da};
  std::int16_t indicator = 0;
  da->sqld = da->sqln;
  // The value is read as binary pieces, each with a two-byte length in front. SQLE_TRUNCATED means
  // more data follows, and offset advances by the bytes received. For example, a 70,000-byte value
  // is read at offsets 0, 32,765 and 65,530.
  da->sqlvar[0].sqltype = DT_BINARY;
  da->sqlvar[0].sqllen = static_cast<std::int16_t>(kPieceSize);
  da->sqlvar[0].sqldata = buffer.data();
  da->sqlvar[0].sqlind = &indicator;
  std::uint32_t offset = 0;
  for (;;) {
    Lib<dbpp_get_data_fn, dbpp_get_data_compat_fn>(stDbppGetData, cursorName_.c_str(),
                                                   static_cast<std::uint32_t>(columnIndex + 1), offset, da, 0u);
    const std::int32_t code = Ca()->sqlcode;
    if (code != 0 && code != SQLE_TRUNCATED) {
      session_->CheckError(WantExceptions);
      data.clear();
      return false;
    }
    std::size_t n =
        static_cast<std::uint8_t>(buffer[0]) | (static_cast<std::size_t>(static_cast<std::uint8_t>(buffer[1])) << 8);
    n = std::min(n, kPieceSize - 2);
    data.insert(data.end(), buffer.begin() + 2, buffer.begin() + 2 + static_cast<std::ptrdiff_t>(n));
    if (code == 0) return true;
    if (n == 0) return false;  // "more follows" without a byte would never end
    offset += static_cast<std::uint32_t>(n);
  }
}

// --- result sets, table name ---------------------------------------------------------------

bool TAsaSQL::DoNextResultSet() {
  if (!open_) return false;
  EnsureStatementBound();
  Lib<dbpp_resume_fn, dbpp_resume_compat_fn>(stDbppResume, cursorName_.c_str());
  const std::int32_t count = SqlcaCount(*Ca());
  estimatedRowCount_ = count < 0 ? -static_cast<std::int64_t>(count) : count;
  exactRows_ = count > 0 ? count : -1;
  session_->CheckError(WantExceptions);
  const std::int32_t code = session_->LastErrorCode;
  if (code < 0 || code == SQLE_CURSOR_NOT_RESULT_SET) {
    moreResults_ = false;
    return false;
  }
  // The new result set starts with a fresh position and its first fetch sets rowsPerFetch_ again.
  // It is described afresh, since its columns may differ.
  bufferPosition_ = rowsInBuffer_ = 0;
  recordNumber_ = -1;
  bof_ = eof_ = false;
  libraryRow_ = 0;
  beforeFirst_ = true;
  afterLast_ = false;
  firstFetch_ = true;
  if (!DescribeAfterOpen()) return false;
  ApplyRowsPerFetchRule();
  return DoFirst();
}

bool TAsaSQL::DoGetTableName(std::string& name) {
  name.clear();
  // Asks the library for the cursor's table name, from interface 5 on. If no name comes back, the
  // base class decides.
  if (open_ && interfaceVersion_ > 4) {
    EnsureStatementBound();
    char buffer[kLongNameMax + 2] = {};
    SQLDA* da = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, 1u);
    if (da) {
      da->sqld = da->sqln;
      da->sqlvar[0].sqltype = DT_STRING;
      da->sqlvar[0].sqllen = kLongNameMax + 1;
      da->sqlvar[0].sqldata = buffer;
      Lib<dbpp_describe_names_fn, dbpp_describe_names_compat_fn>(
          stDbppDescribeNames, static_cast<const char*>(nullptr), static_cast<const char*>(nullptr),
          static_cast<std::int16_t*>(nullptr), cursorName_.c_str(), da, kDescribeNamesLong,
          static_cast<std::uint32_t>(DB_NAMES_TABLE));
      if (Ca()->sqlcode == 0) {
        name.assign(buffer, strnlen(buffer, kLongNameMax + 1));
        ConvertFromOem(name);
      }
      FreeNoInd(da);
    }
  }
  if (name.empty()) return TNativeSQL::DoGetTableName(name);
  return true;
}

// --- changes through the cursor ----------------------------------------------------------

bool TAsaSQL::DoUpdateRow() {
  // Builds a descriptor with one entry per column from the column entries.
  CheckOpen();
  if (readOnly_) session_->RaiseError<EAsaException>(texts::kCursorReadOnly, 0);
  EnsureStatementBound();
  // Moves the library onto the shown record, so the update changes that row.
  PositionOnCurrentRow();
  const int n = columns_.Count();
  SQLDA* da = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, static_cast<std::uint32_t>(n));
  if (!da) return false;
  struct Free {
    TAsaSQL* self;
    SQLDA*& da;
    ~Free() { self->FreeNoInd(da); }
  } freeDa{this, da};
  da->sqld = da->sqln;
  temporaryVariables_.clear();
  temporaryVariables_.reserve(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c) {
    const TNativeFieldDef* d = columns_.Get(c);
    SQLVAR& e = da->sqlvar[c];
    e = columnDA_->sqlvar[c];
    // Static, so it outlives this call. Every unchanged column points at it.
    static std::int16_t unchanged = 0;
    e.sqldata = nullptr;  // no data and an indicator that is not null: left as it is
    e.sqlind = &unchanged;
    if (!FieldChanged(Variant(c))) continue;
    // A changed column takes its indicator from the current row. A non-null long value goes
    // through a temporary variable, and anything else points into the current-row buffer.
    e.sqlind = &currentInd_[static_cast<std::size_t>(c)];
    if (IsLongFieldType(d->FieldType) && currentInd_[static_cast<std::size_t>(c)] != -1) {
      Bytes data = blobs_.Find(d->Name).ReadAll();
      std::string name = platform::Format(texts::kBlobParamFormat, {c + 1});
      temporaryVariables_.push_back(name);
      if (!StoreLongParameter(name, std::string(data.begin(), data.end()))) {
        DropTemporaryVariables();
        return false;
      }
      e.sqltype = DT_VARIABLE | kTypeNullableBit;
      e.sqllen = static_cast<std::int16_t>(temporaryVariables_.back().size() + 1);
      e.sqldata = temporaryVariables_.back().data();
    } else {
      e.sqldata = current_.data() + d->Offset();
    }
  }
  // The result is saved before the drops and the commit, as in DoExecuteStatement.
  Lib<dbpp_update_fn, dbpp_update_compat_fn>(stDbppUpdate, cursorName_.c_str(), da);
  session_->SaveError();
  DropTemporaryVariables();
  AutoCommit();
  if (!FinishChange()) return false;
  // The row as sent is now the row as stored, here and in the fetched block.
  if (bufferPosition_ < rowsInBuffer_) {
    std::memcpy(block_.data() + static_cast<std::size_t>(bufferPosition_) * static_cast<std::size_t>(rowSize_),
                current_.data(), static_cast<std::size_t>(rowSize_));
    std::copy(currentInd_.begin(), currentInd_.end(),
              blockInd_.begin() + static_cast<std::ptrdiff_t>(bufferPosition_ * n));
  }
  // The modified flags of the row and of every blob stream are cleared, because what was sent is
  // now stored.
  SetCurrentRowAsSaved();
  for (int k = 0; k < blobs_.Count(); ++k) blobs_.Get(k)->ClearModified();
  return true;
}

bool TAsaSQL::DoInsertRow() {
  CheckOpen();
  if (readOnly_) session_->RaiseError<EAsaException>(texts::kCursorReadOnly, 0);
  EnsureStatementBound();
  const int n = columns_.Count();
  SQLDA* values = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, static_cast<std::uint32_t>(n));
  SQLDA* cols = entries_.Call<alloc_sqlda_noind_fn>(stAllocSqldaNoInd, static_cast<std::uint32_t>(n));
  // The guard is set up before the null check, so if only one of the two allocations succeeded, it
  // is still freed.
  struct Free {
    TAsaSQL* self;
    SQLDA*& a;
    SQLDA*& b;
    ~Free() {
      self->FreeNoInd(a);
      self->FreeNoInd(b);
    }
  } freeDa{this, values, cols};
  if (!values || !cols) return false;
  values->sqld = values->sqln;
  cols->sqld = cols->sqln;
  temporaryVariables_.clear();
  temporaryVariables_.reserve(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c) {
    const TNativeFieldDef* d = columns_.Get(c);
    // The column descriptor keeps only the column's type information, with no data or indicator.
    // The values descriptor points at the current row's data and indicators.
    cols->sqlvar[c] = columnDA_->sqlvar[c];
    cols->sqlvar[c].sqldata = nullptr;
    cols->sqlvar[c].sqlind = nullptr;
    SQLVAR& e = values->sqlvar[c];
    e = columnDA_->sqlvar[c];
    e.sqlind = &currentInd_[static_cast<std::size_t>(c)];
    e.sqldata = current_.data() + d->Offset();
    if (IsLongFieldType(d->FieldType) && currentInd_[static_cast<std::size_t>(c)] != -1) {
      Bytes data = blobs_.Find(d->Name).ReadAll();
      std::string name = platform::Format(texts::kBlobParamFormat, {c + 1});
      temporaryVariables_.push_back(name);
      if (!StoreLongParameter(name, std::string(data.begin(), data.end()))) {
        DropTemporaryVariables();
        return false;
      }
      e.sqltype = DT_VARIABLE | kTypeNullableBit;
      e.sqllen = static_cast<std::int16_t>(temporaryVariables_.back().size() + 1);
      e.sqldata = temporaryVariables_.back().data();
    }
  }
  Lib<dbpp_put_into_fn, dbpp_put_into_compat_fn>(stDbppPutInto, cursorName_.c_str(), values, cols);
  session_->SaveError();
  DropTemporaryVariables();
  AutoCommit();
  return FinishChange();
}

bool TAsaSQL::DoDeleteRow() {
  CheckOpen();
  if (readOnly_) session_->RaiseError<EAsaException>(texts::kCursorReadOnly, 0);
  EnsureStatementBound();
  // Moves the library onto the shown record, so that row is the one deleted; the error handling
  // then follows the same pattern as the other changes.
  PositionOnCurrentRow();
  Lib<dbpp_delete_fn, dbpp_delete_compat_fn>(stDbppDelete, cursorName_.c_str(), 0u, 0u);
  session_->SaveError();
  AutoCommit();
  return FinishChange();
}

}  // namespace rudoz::nativedb
