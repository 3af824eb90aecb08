/*
 * Provides the base connection and relies on IsBusy, IsAlive, GetConnected, DoSetConnected and
 * QueryClass for the server-specific work. A table of per-kind SQL texts, indexed by server kind,
 * drives kind detection, date literals and work tables. Connecting detects the kind and takes a
 * session id; disconnecting first drops every work table. Work tables are listed under the source
 * table's name and are acquired, reused and released under the connection lock, which also guards
 * Connected, CheckAlive and SetConnected.
 */
#include "nativedb/sql_connection.h"

#include <array>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include "nativedb/sql_query.h"
#include "nativedb/sql_texts.h"
#include "platform/com.h"
#include "platform/date_time_format.h"
#include "platform/format.h"
#include "platform/ignore_case.h"
#include "platform/str_to_int.h"

namespace rudoz::nativedb {

namespace {

// Each entry sits at the index of its kind and holds, in order: the detect query and the prefix
// its first value must start with, the date template and format, the datetime template and format,
// the clear-table template, the table-exists query and the create-table template. An empty text
// means the kind lacks that feature.
constexpr std::array<TSQLKindTexts, kSQLServerKindCount> kKinds = {{
    {"", "", "{d '%s'}", "yyyy-mm-dd", "{ts '%s'}", "yyyy-mm-dd hh:nn:ss.zzz", "delete from %s", "",
     "create table %s (%s, primary key(%s))"},
    {"", "", "{d '%s'}", "yyyy-mm-dd", "{ts '%s'}", "yyyy-mm-dd hh:nn:ss.zzz", "delete from %s", "",
     "create table %s (%s, primary key(%s))"},
    {"select count(*) from SYS.SYSTABLE where table_name = 'DUMMY'", "1", "convert(date, '%s', 101)", "mm/dd/yyyy",
     "convert(datetime, '%s', 121)", "yyyy-mm-dd hh:nn:ss.zzz", "delete from %s",
     "select count(*) from SYS.SYSTABLE where table_name = '%s'", "CREATE TABLE %s (%s, primary key(%s))"},
    {"select @@version", "Microsoft SQL Server", "convert(datetime, '%s', 101)", "mm/dd/yyyy",
     "convert(datetime, '%s', 121)", "yyyy-mm-dd hh:nn:ss.zzz", "truncate table %s",
     "select count(*) from sysobjects where xtype = 'U' and name='%s'", "create table %s (%s, primary key(%s))"},
    {"", "", "", "", "", "", "delete from %s", "select count(*) from sqlite_temp_master where tbl_name='%s'",
     "create temp table %s (%s, primary key(%s))"},
}};

// The busy wait of Lock: 100 steps of 50 ms, then the caller goes on regardless.
constexpr int kBusyWaitSteps = 100;
constexpr auto kBusyWaitStep = std::chrono::milliseconds(50);

// Work-table creation gives up after this many failed create statements or candidate names, so
// that a server refusing every create (or claiming every name) cannot hold the caller forever.
constexpr int kMaxFailedCreates = 10;
constexpr int kMaxCandidateNames = 1000;

// A text for a quoted SQL literal: quotes doubled.
std::string QuoteDoubled(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

platform::GUID NewGuid() {
  // Seeded once per thread, so concurrent callers neither share generator state nor need a lock.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  platform::GUID g;
  const std::uint64_t a = random(), b = random();
  g.Data1 = static_cast<std::uint32_t>(a >> 32);
  g.Data2 = static_cast<std::uint16_t>(a >> 16);
  // From the first random word, bits 32–63 give Data1, bits 16–31 give Data2, and bits 0–11 give
  // Data3 under the version nibble. The second word fills Data4 low byte first, and then the top
  // two bits of Data4[0] are forced to 10.
  g.Data3 = static_cast<std::uint16_t>((a & 0x0FFF) | 0x4000);  // version 4: random
  for (std::size_t i = 0; i < 8; ++i) g.Data4[i] = static_cast<std::uint8_t>(b >> (8 * i));
  g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80);  // the standard variant
  return g;
}

bool SameKeys(const TSQLTableTreeNode& node, const TSQLTableTreeNode& root) {
  const auto& a = node.PrimaryKey();
  const auto& b = root.PrimaryKey();
  // Keys match when they have the same count and, position by position, the same type, length and
  // case-insensitive name.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The caller fills the table by the root's key names, so a table whose columns are named
    // otherwise does not fit even with equal types.
    if (a[i]->FieldType() != b[i]->FieldType() || a[i]->Length() != b[i]->Length() ||
        !platform::EqualsIgnoreCase(a[i]->Name(), b[i]->Name()))
      return false;
  }
  return true;
}

}  // namespace

// A kind at or past kSQLServerKindCount falls back to the skGeneric entry.
const TSQLKindTexts& SQLKindTexts(TSQLServerKind kind) { return kKinds[kind < kSQLServerKindCount ? kind : skGeneric]; }

std::string SQLColumnType(TSQLServerKind kind, const TSQLField& field) {
  switch (field.FieldType()) {
    case sftString:
      // A string field with no usable length, zero or negative, gets varchar(32).
      return "varchar(" + std::to_string(field.Length() < 1 ? 32 : field.Length()) + ")";
    case sftInteger:
    case sftBoolean:
      return "integer";
    case sftDouble:
      // Eight-byte floating point under the standard's name, which every kind accepts: a bare
      // "float" is four bytes on SQL Anywhere, "double" alone is unknown to SQL Server.
      return "double precision";
    case sftLargeint:
      return kind == skSQLite ? "char" : "bigint";
    case sftDate:
      return kind == skMSSQLServer ? "datetime" : "date";
  }
  return "varchar(32)";
}

// Work-table names end in an underscore and an integer, as CreateTemporaryTable builds them:
// "orders_3" qualifies, while "orders" and "orders_x" do not. Clear and Drop refuse any other
// name.
bool IsTemporaryTableName(std::string_view name) {
  const auto at = name.rfind('_');
  if (at == std::string_view::npos) return false;
  return platform::TryStrToInt(name.substr(at + 1)).has_value();
}

// ---- TBaseSQLConnection ----

TBaseSQLConnection::TBaseSQLConnection() = default;

TBaseSQLConnection::~TBaseSQLConnection() = default;

void TBaseSQLConnection::Lock() {
  lock_.lock();
  // The wait runs while lock_ is already held, so other threads block on the mutex for its
  // duration instead of racing the busy check.
  for (int step = 0; step < kBusyWaitSteps && IsBusy(); ++step) std::this_thread::sleep_for(kBusyWaitStep);
}

void TBaseSQLConnection::Unlock() { lock_.unlock(); }

bool TBaseSQLConnection::Connected() {
  TSQLConnectionLock guard(*this);
  return GetConnected();
}

bool TBaseSQLConnection::CheckAlive() {
  TSQLConnectionLock guard(*this);
  const bool alive = IsAlive();
  // OnConnectionLost fires on a failed check, but connectionLost_ is left unchanged; only
  // ReportConnectionLost sets it.
  if (!alive && OnConnectionLost) OnConnectionLost(*this);
  return alive;
}

void TBaseSQLConnection::ReportConnectionLost() {
  connectionLost_ = true;
  if (OnConnectionLost) OnConnectionLost(*this);
}

void TBaseSQLConnection::SetConnected(bool value) {
  TSQLConnectionLock guard(*this);
  const bool connected = GetConnected();
  // Connecting twice throws, and disconnecting twice does nothing. Otherwise the lost flag resets,
  // and when disconnecting, the before-disconnect event and the table drops run while the
  // connection is still open.
  if (connected && value) throw std::runtime_error(sqltexts::kAlreadyConnected);
  if (!connected && !value) return;
  connectionLost_ = false;
  if (connected) {
    if (OnBeforeDisconnect) OnBeforeDisconnect(*this);
    DropTemporaryTables();
  }
  DoSetConnected(value);
  const bool now = GetConnected();
  // The outcome is read back from GetConnected rather than taken from value, so a failed connect
  // leaves serverKind_ untouched and the session id empty.
  if (now) {
    serverKind_ = DetectServerKind();
    std::string id;
    GetSessionId(id);
    sessionId_ = id;
  } else {
    sessionId_.clear();
  }
  changeCount_ = 0;
  if (OnConnectionChanged) OnConnectionChanged(*this, now);
}

void TBaseSQLConnection::DropTemporaryTables() {
  // The list empties whatever the server answers: after a disconnect the tables are gone for
  // this connection either way.
  auto tables = std::move(temporaryTables_);
  temporaryTables_.clear();
  for (const auto& entry : tables) {
    try {
      DropTemporaryTable(entry.second->Node->Name());
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the next table still goes
    }
  }
}

TSQLServerKind TBaseSQLConnection::DetectServerKind() {
  // Kinds are tried in index order, and the first whose answer matches wins. Kinds without a
  // detect query are skipped, and a query that throws, fails or returns no row moves on to the
  // next kind.
  for (TSQLServerKind kind = 0; kind < kSQLServerKindCount; ++kind) {
    const TSQLKindTexts& texts = SQLKindTexts(kind);
    if (texts.DetectQuery.empty()) continue;
    try {
      auto query = NewQuery();
      query->SetSQL(std::string(texts.DetectQuery));
      if (!query->Open() || query->Eof()) continue;
      const auto text = query->FieldValue(0).ToText();
      query->Close();
      if (text && text->starts_with(texts.DetectAnswer)) return kind;
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): a server of another kind
    }
  }
  return skGeneric;
}

bool TBaseSQLConnection::ClearTemporaryTable(const std::string& name) {
  const std::string_view format = SQLKindTexts(serverKind_).ClearTable;
  // Names not shaped like work tables are refused, as are kinds with no clear-table text.
  if (!IsTemporaryTableName(name) || format.empty()) return false;
  auto query = NewQuery();
  query->SetSQL(platform::Format(format, {name}));
  return query->Execute();
}

bool TBaseSQLConnection::DropTemporaryTable(const std::string& name) {
  if (!IsTemporaryTableName(name)) return false;
  auto query = NewQuery();
  query->SetSQL(sqltexts::kDropTable + name);
  return query->Execute();
}

bool TBaseSQLConnection::TableExists(const std::string& name) {
  const std::string_view format = SQLKindTexts(serverKind_).TableExists;
  if (format.empty()) return false;
  auto query = NewQuery();
  // The name goes into a quoted literal with its quotes doubled, so o'x is sent as o''x. The table
  // exists when the first value of the first row is a positive count.
  query->SetSQL(platform::Format(format, {QuoteDoubled(name)}));
  if (!query->Open() || query->Eof()) return false;
  const auto count = query->FieldValue(0).ToInt64();
  return count.has_value() && *count > 0;
}

void TBaseSQLConnection::GetSessionId(std::string& id) { id = platform::GuidToString(NewGuid()); }

void TBaseSQLConnection::SetDatabase(const std::string& value) { database_ = value; }

bool TBaseSQLConnection::IsTemporaryTableListed(const std::string& name) const {
  for (const auto& entry : temporaryTables_)
    if (platform::EqualsIgnoreCase(entry.second->Node->Name(), name)) return true;
  return false;
}

std::unique_ptr<TBaseSQLQuery> TBaseSQLConnection::NewQuery() {
  auto query = QueryClass()();
  query->SetConnection(this);
  return query;
}

TSQLTableTreeNode* TBaseSQLConnection::AcquireTemporaryTable(const TSQLSchema& schema) {
  const TSQLTableTreeNode* root = schema.Root();
  // A schema without a root, or whose root has no primary key, gets no table.
  if (root == nullptr || root->PrimaryKey().empty()) return nullptr;
  TSQLConnectionLock guard(*this);
  for (auto& entry : temporaryTables_) {
    TTemporaryTable& table = *entry.second;
    // A listed table is reused only when it is free, was made for a source table of the same name,
    // and has a key matching the source's.
    if (table.InUse || !platform::EqualsIgnoreCase(entry.first, root->Name()) || !SameKeys(*table.Node, *root))
      continue;
    // A table whose old rows cannot be cleared would hand them to the next caller.
    if (!ClearTemporaryTable(table.Node->Name())) continue;
    table.InUse = true;
    return table.Node.get();
  }
  return CreateTemporaryTable(*root);
}

TSQLTableTreeNode* TBaseSQLConnection::CreateTemporaryTable(const TSQLTableTreeNode& root) {
  const std::string_view format = SQLKindTexts(serverKind_).CreateTable;
  if (format.empty()) return nullptr;
  std::string columns, keys;
  // Builds a not-null column definition for each of the root's key fields, plus the key list; a
  // separator goes before every field except the first.
  for (const TSQLField* field : root.PrimaryKey()) {
    if (!keys.empty()) {
      columns += ", ";
      keys += ", ";
    }
    columns += field->Name() + " " + SQLColumnType(serverKind_, *field) + " not null";
    keys += field->Name();
  }
  int failures = 0;
  // Candidate names root_1, root_2 and so on are tried, skipping any already listed or existing on
  // the server. The search gives up with null after 10 failed creates or once the connection
  // drops.
  for (int n = 1; n <= kMaxCandidateNames; ++n) {
    const std::string name = root.Name() + "_" + std::to_string(n);
    if (IsTemporaryTableListed(name) || TableExists(name)) continue;
    auto query = NewQuery();
    query->SetSQL(platform::Format(format, {name, columns, keys}));
    if (!query->Execute()) {
      if (++failures >= kMaxFailedCreates || !GetConnected()) return nullptr;
      continue;
    }
    auto node = std::make_unique<TSQLTableTreeNode>(name);
    std::vector<std::string> names;
    for (const TSQLField* field : root.PrimaryKey()) {
      node->AddField(field->Copy());
      names.push_back(field->Name());
    }
    node->SetPrimaryKey(names);
    auto table = std::make_unique<TTemporaryTable>();
    table->Node = std::move(node);
    table->InUse = true;
    TSQLTableTreeNode* result = table->Node.get();
    // Listed under the source table's name rather than its own, because that is the name
    // AcquireTemporaryTable matches against.
    temporaryTables_.emplace_back(root.Name(), std::move(table));
    return result;
  }
  return nullptr;
}

// Tables are found by node pointer and only marked free, so they stay on the server until
// disconnect; the result is false when the node is not listed.
bool TBaseSQLConnection::ReleaseTemporaryTable(const TSQLTableTreeNode* node) {
  TSQLConnectionLock guard(*this);
  for (auto& entry : temporaryTables_) {
    if (entry.second->Node.get() == node) {
      entry.second->InUse = false;
      return true;
    }
  }
  return false;
}

void TBaseSQLConnection::DateLiteral(std::string& literal, double dateTime) {
  const TSQLKindTexts& texts = SQLKindTexts(serverKind_);
  // The literal stays empty when the kind lacks either a template or a format.
  literal.clear();
  if (texts.DateLiteral.empty() || texts.DateFormat.empty()) return;
  literal = platform::Format(texts.DateLiteral, {platform::FormatDateTime(texts.DateFormat, dateTime)});
}

void TBaseSQLConnection::DateTimeLiteral(std::string& literal, double dateTime) {
  const TSQLKindTexts& texts = SQLKindTexts(serverKind_);
  literal.clear();
  if (texts.DateTimeLiteral.empty() || texts.DateTimeFormat.empty()) return;
  literal = platform::Format(texts.DateTimeLiteral, {platform::FormatDateTime(texts.DateTimeFormat, dateTime)});
}

}  // namespace rudoz::nativedb
