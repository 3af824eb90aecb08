// Every entry point of the client library, with C linkage and the argument orders of the binding
// tables. The build compiles this file once per library variant:
//   RUDOZ_DBLIB_INTERFACE   the interface version the library speaks (11, 9, 5 or 4); below 7 the
//                           statement-level, commit, rollback and option calls take the caller's
//                           compatibility area second; below 10 only the low 16 bits of the cursor
//                           option word count; version 4 has no db_version_check
//   RUDOZ_DBLIB_NO_EXPLAIN  the library has no dbpp_explain
#include <algorithm>
#include <chrono>
#include <cstring>
#include <type_traits>

#include "dblib/client.h"
#include "dblib/connect_string.h"
#include "dblib/descriptors.h"
#include "dblib/engine_control.h"
#include "dblib/engine_search.h"
#include "dblib/library_workstation.h"
#include "dbwire/sqlcodes.h"

#ifndef RUDOZ_DBLIB_INTERFACE
// Builds without the macro get the newest interface.
#define RUDOZ_DBLIB_INTERFACE 11
#endif

#if RUDOZ_DBLIB_INTERFACE < 7
// Old interfaces insert an unnamed compatibility-area parameter after the SQLCA and check against
// the matching _compat_fn type.
#define COMPAT dbabi::DbCompatibilityArea*,
#define ABI_FN(name) dbabi::name##_compat_fn
#else
#define COMPAT
#define ABI_FN(name) dbabi::name##_fn
#endif

// C linkage and default visibility let each entry resolve by its plain name even when the build
// hides symbols by default.
#define DBLIB_EXPORT extern "C" __attribute__((visibility("default")))
// Fails the build when an entry's signature drifts from its binding-table type.
#define CHECK_ABI(name, type) \
  static_assert(std::is_same_v<decltype(&name), type>, #name " does not match the interface")

namespace dbabi = rudoz::dbabi;
namespace dbwire = rudoz::dbwire;
using dbabi::SQLCA;
using dbabi::SQLDA;
using rudoz::dblib::Client;
using rudoz::dblib::ClientFor;
using rudoz::dblib::SetOk;
using rudoz::dblib::SetReply;
using rudoz::dblib::SetResult;

namespace {

using Msg = dbwire::Msg;

// Null C strings from callers become empty strings, so nothing below sees null.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// The connected client of an area; sets -101 (or -308 after a drop) and returns null otherwise.
Client* Connected(SQLCA* ca) {
  Client* c = ClientFor(ca, true);
  if (!c || !c->connected()) {
    SetResult(ca, dbwire::kNotConnected);
    return nullptr;
  }
  return c;
}

void NotSupported(SQLCA* ca) { SetResult(ca, dbwire::kNotImplemented); }

// The stored routine is cast back to the debug callback type before it is called; without a
// registered one the text is dropped.
void Debug(Client* c, const std::string& text) {
  if (c && c->callbacks[dbabi::DB_CALLBACK_DEBUG_MESSAGE])
    reinterpret_cast<dbabi::db_callback_debug_fn>(c->callbacks[dbabi::DB_CALLBACK_DEBUG_MESSAGE])(c->ca(),
                                                                                                  text.c_str());
}

// Below interface 10, 0x00012345 becomes 0x2345.
std::uint32_t OptionWord(std::uint32_t word) {
#if RUDOZ_DBLIB_INTERFACE < 10
  return word & 0xFFFFu;
#else
  return word;
#endif
}

// Entries a caller filled for a call: the number in use, or all allocated when it left it 0.
int InUse(const SQLDA* da) { return !da ? 0 : (da->sqld > 0 ? std::min(da->sqld, da->sqln) : da->sqln); }

// A null descriptor sends no values.
std::vector<dbwire::Value> Values(const SQLDA* da) {
  std::vector<dbwire::Value> out;
  for (int i = 0; i < InUse(da); ++i) out.push_back(rudoz::dblib::ReadValue(da->sqlvar[i]));
  return out;
}

// sqld gets the full item count, capped at 0x7FFF, even when sqln is smaller, so a caller can
// compare the two to learn more entries are needed; only the first sqln entries are filled.
void Describe(SQLDA* da, const std::vector<dbwire::Column>& items, bool input = false) {
  if (!da) return;
  da->sqld = static_cast<std::int16_t>(std::min<std::size_t>(items.size(), 0x7FFF));
  for (int i = 0; i < da->sqln && static_cast<std::size_t>(i) < items.size(); ++i) {
    rudoz::dblib::DescribeEntry(da->sqlvar[i], items[static_cast<std::size_t>(i)]);
    // Bit 0 of direction means in and bit 1 means out; entries without an indicator get no
    // direction.
    if (input && da->sqlvar[i].sqlind) {
      // Input describes tell each variable's direction through its indicator.
      const auto dir = items[static_cast<std::size_t>(i)].direction;
      *da->sqlvar[i].sqlind = static_cast<std::int16_t>((dir & 1 ? dbabi::kIndicatorDirectionIn : 0) |
                                                        (dir & 2 ? dbabi::kIndicatorDirectionOut : 0));
    }
  }
}

// The engine prepares first, so a failed prepare leaves existing slots untouched. A positive
// *number reuses that slot, dropping its old engine statement; otherwise the lowest free slot from
// 1 is taken, so with 1 and 2 in use the new one gets 3. The chosen number is written back.
void DoPrepare(SQLCA* ca, std::int16_t* number, const char* sql) {
  Client* c = Connected(ca);
  if (!c) return;
  if (!number || !sql) return SetResult(ca, dbwire::kInvalidStatement);
  const auto reply = c->Call({Msg::Prepare, dbwire::PrepareReq{sql}});
  if (!reply) return;
  std::int16_t n = *number;
  if (n > 0) {
    if (auto old = c->statements.find(n); old != c->statements.end()) {
      c->Call({Msg::DropStatement, dbwire::DropStatementReq{old->second.engine_id}});
      c->statements.erase(old);
    }
  } else {
    n = 1;
    while (c->statements.count(n) && n < 0x7FFF) ++n;
  }
  // Ids, columns and parameters are cached so the describe entries answer without a round trip.
  rudoz::dblib::StatementInfo info;
  info.engine_id = reply->number;
  info.columns_known = reply->flag;
  info.columns = reply->columns;
  info.params = reply->params;
  c->statements[n] = std::move(info);
  *number = n;
  SetReply(ca, *reply);
}

// A null number returns null without setting an error; an unknown one sets invalid-statement.
rudoz::dblib::StatementInfo* Statement(Client* c, const std::int16_t* number) {
  if (!number) return nullptr;
  auto it = c->statements.find(*number);
  if (it == c->statements.end()) {
    SetResult(c->ca(), dbwire::kInvalidStatement);
    return nullptr;
  }
  return &it->second;
}

// A name never declared and a declared but closed cursor get different codes.
rudoz::dblib::CursorInfo* OpenCursor(Client* c, const char* name) {
  auto it = c->cursors.find(Text(name));
  if (it == c->cursors.end() || !it->second.open) {
    SetResult(c->ca(), it == c->cursors.end() ? dbwire::kCursorNotDeclared : dbwire::kCursorNotOpen);
    return nullptr;
  }
  return &it->second;
}

// Rows asked for are capped at the full rows of ncols that fit in the entries in use: 10 entries
// for 3 columns fit 3, so asking 5 sends 3. When not one row fits, or there is no output, 0 rows
// are asked for. Values are stored in entry order up to the entries in use.
void DoFetch(SQLCA* ca, const char* cursor, std::uint32_t orientation, std::int32_t offset, SQLDA* out,
             std::uint32_t rows) {
  Client* c = Connected(ca);
  if (!c) return;
  auto* cur = OpenCursor(c, cursor);
  if (!cur) return;
  const std::size_t ncols = cur->columns.size();
  if (out && ncols > 0 && rows > 0) {
    const auto fits = static_cast<std::uint32_t>(static_cast<std::size_t>(InUse(out)) / ncols);
    rows = std::max<std::uint32_t>(1, std::min(rows, fits));
    if (fits == 0) rows = 0;
  } else if (!out) {
    rows = 0;
  }
  dbwire::FetchReq req{Text(cursor), orientation, offset, rows};
  const auto reply = c->Call({Msg::Fetch, req});
  if (!reply) return;
  // End of data sets the count to 0 and leaves the output entries unchanged.
  if (reply->sqlcode == dbwire::kNotFound) {
    dbabi::SqlcaCount(*ca) = 0;
    return;
  }
  if (out && ncols > 0) {
    for (std::size_t k = 0; k < reply->values.size() && k < static_cast<std::size_t>(InUse(out)); ++k)
      rudoz::dblib::StoreValue(out->sqlvar[k], reply->values[k]);
  }
  dbabi::SqlcaCount(*ca) = static_cast<std::int32_t>(reply->count);
}

}  // namespace

// ---- session entries ------------------------------------------------------------------------

DBLIB_EXPORT std::uint16_t db_init(SQLCA* ca) {
  // A null area returns 0; otherwise the area's client and the workstation are set up here.
  if (!ca) return 0;
  ClientFor(ca, true);
  rudoz::dblib::LibraryWorkstation();
  ca->sqlcode = 0;
  return 1;
}

#if RUDOZ_DBLIB_INTERFACE >= 5
// Interface 5 always refuses. Later ones accept 6 up to their own version, so interface 9 accepts
// 6 to 9 and rejects 10.
DBLIB_EXPORT std::uint16_t db_version_check(std::uint32_t version) {
#if RUDOZ_DBLIB_INTERFACE == 5
  (void)version;
  return 0;
#else
  return version >= 6 && version <= RUDOZ_DBLIB_INTERFACE ? 1 : 0;
#endif
}
CHECK_ABI(db_version_check, dbabi::db_version_check_fn);
#endif

// Reports success whether or not the area had a client.
DBLIB_EXPORT std::uint16_t db_fini(SQLCA* ca) {
  rudoz::dblib::ForgetClient(ca);
  return 1;
}

DBLIB_EXPORT std::uint16_t db_start_engine(SQLCA* ca, const char* parms) {
  rudoz::dblib::NeedDatabaseServers();
  return rudoz::dblib::StartEngine(ca, Text(parms)) ? 1 : 0;
}

// Positive SQLCODEs still count as success, unlike db_stop_engine, which needs exactly 0; a null
// area gives 0.
DBLIB_EXPORT std::uint32_t db_start_database(SQLCA* ca, const char* parms) {
  rudoz::dblib::StartDatabase(ca, Text(parms));
  return ca && ca->sqlcode >= 0 ? 1 : 0;
}

DBLIB_EXPORT std::uint16_t db_stop_database(SQLCA* ca, const char*) {
  NotSupported(ca);
  return 0;
}

// Indexes outside 0 to 9 are ignored, and a null routine clears its slot.
DBLIB_EXPORT void db_register_a_callback(SQLCA* ca, std::int32_t index, dbabi::DbCallback routine) {
  Client* c = ClientFor(ca, true);
  if (c && index >= 0 && index < 10) c->callbacks[index] = routine;
}

// The string and its links= must both parse before anything changes, so a malformed string leaves
// an existing connection intact. The engine is named by eng=, else dbn=. A refusal from the search
// becomes the SQLCODE, and the found socket goes to Login, whose result decides the return.
DBLIB_EXPORT std::uint16_t db_string_connect(SQLCA* ca, const char* parms) {
  rudoz::dblib::NeedDatabaseServers();
  Client* c = ClientFor(ca, true);
  if (!c) return 0;
  rudoz::dblib::ConnectParams params;
  std::string error;
  std::vector<rudoz::dblib::Link> links;
  if (!rudoz::dblib::ParseConnectString(Text(parms), params, error) ||
      !rudoz::dblib::ParseLinks(params.GetOr("links"), links, error)) {
    SetResult(ca, dbwire::kParseError, error);
    return 0;
  }
  if (c->connected()) c->Disconnect();
  std::string engine = params.GetOr("eng");
  if (engine.empty()) engine = params.GetOr("dbn");
  Debug(c, "Attempting to connect to database server \"" + engine + "\"");
  auto found = rudoz::dblib::LocateEngine(engine, links);
  if (!found || found->fd < 0) {
    Debug(c, found ? "Database server refused the connection" : "Database server not found");
    SetResult(ca, found ? found->refusal : dbwire::kEngineNotFound);
    return 0;
  }
  Debug(c, "Found database server \"" + engine + "\"" +
               (found->where.tcp_address.empty()
                    ? std::string(" over the memory link")
                    : " at " + found->where.tcp_address + ":" + std::to_string(found->where.port)));
  dbwire::ConnectReq req{rudoz::dblib::LibraryIdentity(),
                         engine,
                         params.GetOr("dbn"),
                         params.GetOr("uid"),
                         params.GetOr("pwd"),
                         params.GetOr("con")};
  // Set before Login, so it holds even when the login fails.
  c->engine_name = engine;
  if (!c->Login(found->fd, found->where, req)) return 0;
  SetOk(ca);
  return 1;
}

// Succeeds only on an SQLCODE of exactly 0.
DBLIB_EXPORT std::uint16_t db_stop_engine(SQLCA* ca, const char* parms) {
  rudoz::dblib::StopEngine(ca, Text(parms));
  return ca && ca->sqlcode == 0 ? 1 : 0;
}

// No client is created, so an area never connected reports not-connected.
DBLIB_EXPORT std::uint16_t db_string_disconnect(SQLCA* ca, const char*) {
  Client* c = ClientFor(ca, false);
  if (!c || !c->connected()) {
    SetResult(ca, dbwire::kNotConnected);
    return 0;
  }
  c->Disconnect();
  SetOk(ca);
  return 1;
}

// The client's stored message is used only when it belongs to the current SQLCODE. Otherwise text
// is built from the code and sqlerrmc, with sqlerrml clamped to the field size. Output is cut to
// max - 1 bytes and terminated (max 5 keeps 4), and a null area yields an empty string.
DBLIB_EXPORT char* sqlerror_message(SQLCA* ca, char* buffer, std::int32_t max) {
  if (!buffer || max <= 0) return buffer;
  std::string text;
  if (ca) {
    Client* c = ClientFor(ca, false);
    if (c && c->last_code == ca->sqlcode && !c->last_message.empty()) {
      text = c->last_message;
    } else {
      const auto n = static_cast<std::size_t>(std::clamp<int>(ca->sqlerrml, 0, sizeof ca->sqlerrmc));
      text = dbwire::SqlCodeMessage(ca->sqlcode, std::string_view(ca->sqlerrmc, n));
    }
  }
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(max - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

// 1 only when a client exists and accepted the cancel.
DBLIB_EXPORT std::int32_t db_cancel_request(SQLCA* ca) {
  Client* c = ClientFor(ca, false);
  return c && c->Cancel() ? 1 : 0;
}

DBLIB_EXPORT std::uint32_t db_is_working(SQLCA* ca) {
  Client* c = ClientFor(ca, false);
  return c && c->working() ? 1 : 0;
}

DBLIB_EXPORT void db_backup(SQLCA* ca, std::int32_t, const char*, std::int32_t, SQLDA*) { NotSupported(ca); }
DBLIB_EXPORT void db_delete_file(SQLCA* ca, const char*) { NotSupported(ca); }

// A descriptor without entries returns 0 even though the request was sent.
DBLIB_EXPORT std::uint32_t db_connection_info(SQLCA* ca, std::int32_t item, SQLDA* descriptor) {
  Client* c = Connected(ca);
  if (!c) return 0;
  const auto reply = c->Call({Msg::ConnectionInfo, dbwire::ConnectionInfoReq{item}});
  if (!reply || !descriptor || descriptor->sqln < 1) return 0;
  rudoz::dblib::StoreText(descriptor->sqlvar[0], reply->text);
  return 1;
}

DBLIB_EXPORT std::uint32_t db_get_property(SQLCA* ca, std::int32_t, char*, std::int32_t) {
  NotSupported(ca);
  return 0;
}
DBLIB_EXPORT std::uint32_t db_locate_servers(SQLCA* ca, dbabi::DbCallback, void*) {
  NotSupported(ca);
  return 0;
}
DBLIB_EXPORT std::uint32_t sql_needs_quotes(SQLCA* ca, const char*) {
  NotSupported(ca);
  return 0;
}

DBLIB_EXPORT std::uint32_t db_string_ping_server(SQLCA* ca, const char* parms, std::uint32_t connect_to_db) {
  rudoz::dblib::NeedDatabaseServers();
  rudoz::dblib::PingServer(ca, Text(parms), connect_to_db != 0);
  return ca && ca->sqlcode == 0 ? 1 : 0;
}

DBLIB_EXPORT std::uint16_t db_find_engine(SQLCA* ca, const char* name) {
  rudoz::dblib::NeedDatabaseServers();
  return rudoz::dblib::FindEngine(ca, Text(name)) ? 1 : 0;
}

DBLIB_EXPORT std::uint32_t db_time_change(SQLCA* ca) {
  NotSupported(ca);
  return 0;
}

// alloc_sqlda passes true and alloc_sqlda_noind false; all three free entries release through
// FreeDescriptor alike.
DBLIB_EXPORT SQLDA* alloc_sqlda(std::uint32_t entries) { return rudoz::dblib::AllocDescriptor(entries, true); }
DBLIB_EXPORT void free_sqlda(SQLDA* da) { rudoz::dblib::FreeDescriptor(da); }
DBLIB_EXPORT SQLDA* alloc_sqlda_noind(std::uint32_t entries) { return rudoz::dblib::AllocDescriptor(entries, false); }
DBLIB_EXPORT SQLDA* fill_sqlda(SQLDA* da) { return rudoz::dblib::FillDescriptor(da); }
DBLIB_EXPORT void free_sqlda_noind(SQLDA* da) { rudoz::dblib::FreeDescriptor(da); }
DBLIB_EXPORT void free_filled_sqlda(SQLDA* da) { rudoz::dblib::FreeDescriptor(da); }

// The trailing word is ignored.
DBLIB_EXPORT void dbpp_commit(SQLCA* ca, COMPAT std::uint32_t) {
  if (Client* c = Connected(ca)) c->Call({Msg::Commit, dbwire::EmptyReq{}});
}

DBLIB_EXPORT void dbpp_rollback(SQLCA* ca, COMPAT std::uint32_t) {
  if (Client* c = Connected(ca)) c->Call({Msg::Rollback, dbwire::EmptyReq{}});
}

// The value comes back as text in the first entry, when there is one.
DBLIB_EXPORT void dbpp_getoption(SQLCA* ca, COMPAT std::uint32_t, std::uint32_t, const char* option, SQLDA* value) {
  Client* c = Connected(ca);
  if (!c) return;
  const auto reply = c->Call({Msg::GetOption, dbwire::GetOptionReq{Text(option)}});
  if (reply && value && value->sqln > 0) rudoz::dblib::StoreText(value->sqlvar[0], reply->text);
}

// A missing or empty descriptor sends an empty value.
DBLIB_EXPORT void dbpp_setoption(SQLCA* ca, COMPAT std::uint32_t, std::uint32_t, const char* option, SQLDA* value) {
  Client* c = Connected(ca);
  if (!c) return;
  const std::string text = value && value->sqln > 0 ? rudoz::dblib::EntryText(value->sqlvar[0]) : std::string();
  c->Call({Msg::SetOption, dbwire::SetOptionReq{Text(option), text}});
}

// ---- statement entries ----------------------------------------------------------------------

DBLIB_EXPORT void dbpp_prepare(SQLCA* ca, dbabi::DbCompatibilityArea*, const char*, const char*, std::int16_t* number,
                               const char* sql, SQLDA*, std::uint32_t) {
  // The name arguments, descriptor and trailing word are ignored; statements are known only by
  // slot number.
  DoPrepare(ca, number, sql);
}

// After a successful prepare, input describes get the cached parameters and any other nonzero kind
// gets the columns; kind 0 skips describing.
DBLIB_EXPORT void dbpp_prepare_describe(SQLCA* ca, const char*, const char*, std::int16_t* number, const char* sql,
                                        SQLDA* describe_into, std::uint32_t describe_kind, std::uint32_t,
                                        std::uint32_t) {
  DoPrepare(ca, number, sql);
  if (ca && ca->sqlcode >= 0 && describe_into && describe_kind != 0) {
    Client* c = ClientFor(ca, false);
    if (auto* st = c ? Statement(c, number) : nullptr)
      Describe(describe_into, describe_kind == dbabi::DB_DESCRIBE_INPUT ? st->params : st->columns,
               describe_kind == dbabi::DB_DESCRIBE_INPUT);
  }
}

// The slot is freed locally before the engine is told, so the number is gone even if the drop
// request fails.
DBLIB_EXPORT void dbpp_dropstmt(SQLCA* ca, COMPAT const char*, const char*, std::int16_t* number) {
  Client* c = Connected(ca);
  if (!c) return;
  auto* st = Statement(c, number);
  if (!st) return;
  const std::uint32_t id = st->engine_id;
  c->statements.erase(*number);
  c->Call({Msg::DropStatement, dbwire::DropStatementReq{id}});
}

// Results fill entries up to those in use, and the row count goes to the SQLCA.
DBLIB_EXPORT void dbpp_execute_into(SQLCA* ca, COMPAT const char*, const char*, std::int16_t* number, SQLDA* input,
                                    SQLDA* output) {
  Client* c = Connected(ca);
  if (!c) return;
  auto* st = Statement(c, number);
  if (!st) return;
  const auto reply = c->Call({Msg::Execute, dbwire::ExecuteReq{st->engine_id, Values(input)}});
  if (!reply) return;
  if (output)
    for (std::size_t k = 0; k < reply->values.size() && k < static_cast<std::size_t>(InUse(output)); ++k)
      rudoz::dblib::StoreValue(output->sqlvar[k], reply->values[k]);
  dbabi::SqlcaCount(*ca) = static_cast<std::int32_t>(reply->count);
}

// Null text is rejected without contacting the engine.
DBLIB_EXPORT void dbpp_execute_imm(SQLCA* ca, COMPAT const char* sql, std::uint32_t) {
  Client* c = Connected(ca);
  if (!c) return;
  if (!sql) return SetResult(ca, dbwire::kInvalidStatement);
  if (const auto reply = c->Call({Msg::ExecuteImmediate, dbwire::ExecuteImmediateReq{sql}}))
    dbabi::SqlcaCount(*ca) = static_cast<std::int32_t>(reply->count);
}

// Answered from the cache without a round trip; a prepared describe also puts columns_known into
// the count.
DBLIB_EXPORT void dbpp_describe(SQLCA* ca, COMPAT const char*, const char*, std::int16_t* number, SQLDA* descriptor,
                                std::uint32_t kind) {
  Client* c = Connected(ca);
  if (!c) return;
  auto* st = Statement(c, number);
  if (!st) return;
  SetOk(ca);
  if (kind == dbabi::DB_DESCRIBE_INPUT) {
    Describe(descriptor, st->params, true);
  } else {
    Describe(descriptor, st->columns);
    if (kind == dbabi::DB_DESCRIBE_PREPARED) dbabi::SqlcaCount(*ca) = st->columns_known;
  }
}

// Uses the columns cached when the cursor was opened or resumed.
DBLIB_EXPORT void dbpp_describe_cursor(SQLCA* ca, COMPAT const char* cursor, SQLDA* descriptor, std::uint32_t) {
  Client* c = Connected(ca);
  if (!c) return;
  auto* cur = OpenCursor(c, cursor);
  if (!cur) return;
  SetOk(ca);
  Describe(descriptor, cur->columns);
}

// DB_NAMES_TABLE returns the open cursor's table name as one entry, or not-found when it has none.
// Otherwise column names come from the statement when *number is positive, else from the open
// cursor, with sqld giving the full count even past sqln.
DBLIB_EXPORT void dbpp_describe_names(SQLCA* ca, COMPAT const char*, const char*, std::int16_t* number,
                                      const char* cursor, SQLDA* descriptor, std::uint32_t, std::uint32_t what) {
  Client* c = Connected(ca);
  if (!c) return;
  if (!descriptor) return SetResult(ca, dbwire::kInvalidStatement);
  if (what == dbabi::DB_NAMES_TABLE) {
    auto* cur = OpenCursor(c, cursor);
    if (!cur) return;
    const auto it = c->cursors.find(Text(cursor));
    const std::string& table = it->second.table;
    if (table.empty()) return SetResult(ca, dbwire::kNotFound);
    SetOk(ca);
    if (descriptor->sqln > 0) rudoz::dblib::StoreText(descriptor->sqlvar[0], table);
    descriptor->sqld = 1;
    return;
  }
  const std::vector<dbwire::Column>* columns = nullptr;
  if (number && *number > 0) {
    auto* st = Statement(c, number);
    if (!st) return;
    columns = &st->columns;
  } else {
    auto* cur = OpenCursor(c, cursor);
    if (!cur) return;
    columns = &cur->columns;
  }
  SetOk(ca);
  for (int i = 0; i < descriptor->sqln && static_cast<std::size_t>(i) < columns->size(); ++i)
    rudoz::dblib::StoreText(descriptor->sqlvar[i], (*columns)[static_cast<std::size_t>(i)].name);
  descriptor->sqld = static_cast<std::int16_t>(std::min<std::size_t>(columns->size(), 0x7FFF));
}

// Records the statement and options without contacting the engine. operator[] creates the entry
// before the open check, and redeclaring a closed cursor overwrites it.
DBLIB_EXPORT void dbpp_declare(SQLCA* ca, COMPAT const char* cursor, const char*, const char*, std::int16_t* number,
                               std::uint32_t options) {
  Client* c = Connected(ca);
  if (!c) return;
  if (!Statement(c, number)) return;
  auto& cur = c->cursors[Text(cursor)];
  if (cur.open) return SetResult(ca, dbwire::kCursorAlreadyOpen);
  cur.statement = *number;
  cur.options = OptionWord(options);
  SetOk(ca);
}

// An undeclared name gets its entry here. The cursor counts as open only after the engine
// answered, and its columns and table name come from that reply.
DBLIB_EXPORT void dbpp_open(SQLCA* ca, COMPAT const char* cursor, const char*, const char*, std::int16_t* number,
                            SQLDA* input, SQLDA*, std::uint32_t isolation, std::uint32_t options) {
  Client* c = Connected(ca);
  if (!c) return;
  auto* st = Statement(c, number);
  if (!st) return;
  auto& cur = c->cursors[Text(cursor)];
  if (cur.open) return SetResult(ca, dbwire::kCursorAlreadyOpen);
  cur.statement = *number;
  cur.options = OptionWord(options);
  dbwire::OpenReq req{Text(cursor), st->engine_id, Values(input), isolation, cur.options};
  const auto reply = c->Call({Msg::Open, req});
  if (!reply) return;
  cur.open = true;
  cur.columns = reply->columns;
  cur.table = reply->text;
  dbabi::SqlcaCount(*ca) = static_cast<std::int32_t>(reply->count);
}

#ifndef RUDOZ_DBLIB_NO_EXPLAIN
DBLIB_EXPORT void dbpp_explain(SQLCA* ca, COMPAT const char*, char*, std::uint32_t) { NotSupported(ca); }
CHECK_ABI(dbpp_explain, ABI_FN(dbpp_explain));
#endif

// One row, or none without an output descriptor.
DBLIB_EXPORT void dbpp_fetch(SQLCA* ca, COMPAT const char* cursor, std::uint32_t orientation, std::int32_t offset,
                             SQLDA* output, std::uint32_t, std::uint32_t) {
  DoFetch(ca, cursor, orientation, offset, output, output ? 1 : 0);
}

DBLIB_EXPORT void dbpp_fetch_array(SQLCA* ca, COMPAT const char* cursor, std::uint32_t orientation, std::int32_t offset,
                                   SQLDA* output, SQLDA*, std::uint32_t, std::uint32_t rows) {
  DoFetch(ca, cursor, orientation, offset, output, rows);
}

// One byte of sqllen is held back for string and long-varchar types and two for others, never
// below 0, so sqllen 100 on a string asks for 99. A negative count marks the value null; otherwise
// only a string entry gets text, any other type a blob, and the count is the bytes received.
DBLIB_EXPORT void dbpp_get_data(SQLCA* ca, COMPAT const char* cursor, std::uint32_t column, std::uint32_t offset,
                                SQLDA* descriptor, std::uint32_t) {
  Client* c = Connected(ca);
  if (!c) return;
  if (!OpenCursor(c, cursor)) return;
  if (!descriptor || descriptor->sqln < 1) return SetResult(ca, dbwire::kInvalidStatement);
  auto& v = descriptor->sqlvar[0];
  const std::int16_t base = dbabi::BaseType(v.sqltype);
  const int overhead = base == dbabi::DT_STRING || base == dbabi::DT_LONGVARCHAR ? 1 : 2;
  const auto room = static_cast<std::uint32_t>(std::max(0, v.sqllen - overhead));
  const auto reply = c->Call({Msg::GetData, dbwire::GetDataReq{Text(cursor), column, offset, room}});
  if (!reply) return;
  if (reply->count < 0) {
    if (v.sqlind) *v.sqlind = dbabi::kIndicatorNull;
    return;
  }
  rudoz::dblib::StoreValue(
      v, base == dbabi::DT_STRING ? dbwire::Value::MakeText(reply->text) : dbwire::Value::MakeBlob(reply->text));
  dbabi::SqlcaCount(*ca) = static_cast<std::int32_t>(reply->text.size());
}

// Names come from columns when given, else from the values' own entries, each capped at 30 bytes,
// and are sent alongside the values as parallel lists.
DBLIB_EXPORT void dbpp_put_into(SQLCA* ca, COMPAT const char* cursor, SQLDA* values, SQLDA* columns) {
  Client* c = Connected(ca);
  if (!c) return;
  if (!OpenCursor(c, cursor)) return;
  const SQLDA* named = columns ? columns : values;
  std::vector<std::string> names;
  for (int i = 0; i < InUse(named); ++i)
    names.emplace_back(named->sqlvar[i].sqlname.data,
                       static_cast<std::size_t>(std::clamp<int>(named->sqlvar[i].sqlname.length, 0, 30)));
  if (const auto reply = c->Call({Msg::PutInto, dbwire::PutIntoReq{Text(cursor), names, Values(values)}}))
    dbabi::SqlcaCount(*ca) = static_cast<std::int32_t>(reply->count);
}

// Entries without a name take the cursor's column name at the same position.
DBLIB_EXPORT void dbpp_update(SQLCA* ca, COMPAT const char* cursor, SQLDA* values) {
  Client* c = Connected(ca);
  if (!c) return;
  auto* cur = OpenCursor(c, cursor);
  if (!cur) return;
  std::vector<std::string> names;
  std::vector<dbwire::Value> sent;
  for (int i = 0; i < InUse(values); ++i) {
    const auto& v = values->sqlvar[i];
    // An entry without data and not marked null is left as it is.
    if (!v.sqldata && !(v.sqlind && *v.sqlind < 0)) continue;
    std::string name(v.sqlname.data, static_cast<std::size_t>(std::clamp<int>(v.sqlname.length, 0, 30)));
    if (name.empty() && static_cast<std::size_t>(i) < cur->columns.size())
      name = cur->columns[static_cast<std::size_t>(i)].name;
    names.push_back(name);
    sent.push_back(rudoz::dblib::ReadValue(v));
  }
  if (const auto reply = c->Call({Msg::Update, dbwire::UpdateReq{Text(cursor), names, sent}}))
    dbabi::SqlcaCount(*ca) = static_cast<std::int32_t>(reply->count);
}

DBLIB_EXPORT void dbpp_delete(SQLCA* ca, COMPAT const char* cursor, std::uint32_t, std::uint32_t) {
  Client* c = Connected(ca);
  if (!c || !OpenCursor(c, cursor)) return;
  if (const auto reply = c->Call({Msg::Delete, dbwire::CursorReq{Text(cursor)}}))
    dbabi::SqlcaCount(*ca) = static_cast<std::int32_t>(reply->count);
}

// Only an SQLCODE of exactly 0 replaces the cached columns and clears the table name.
DBLIB_EXPORT void dbpp_resume(SQLCA* ca, COMPAT const char* cursor) {
  Client* c = Connected(ca);
  if (!c) return;
  auto* cur = OpenCursor(c, cursor);
  if (!cur) return;
  const auto reply = c->Call({Msg::Resume, dbwire::CursorReq{Text(cursor)}});
  if (!reply || reply->sqlcode != 0) return;
  cur->columns = reply->columns;
  cur->table.clear();
  dbabi::SqlcaCount(*ca) = static_cast<std::int32_t>(reply->count);
}

// The cursor is marked closed before the request, so it stays closed even if the engine does not
// answer; its entry remains for a later open.
DBLIB_EXPORT void dbpp_close(SQLCA* ca, COMPAT const char* cursor) {
  Client* c = Connected(ca);
  if (!c) return;
  auto* cur = OpenCursor(c, cursor);
  if (!cur) return;
  cur->open = false;
  cur->columns.clear();
  c->Call({Msg::Close, dbwire::CursorReq{Text(cursor)}});
}

// ---- the exported types are exactly those of the binding tables -------------------------------
CHECK_ABI(db_init, dbabi::db_init_fn);
CHECK_ABI(db_fini, dbabi::db_fini_fn);
CHECK_ABI(db_start_engine, dbabi::db_start_engine_fn);
CHECK_ABI(db_start_database, dbabi::db_start_database_fn);
CHECK_ABI(db_stop_database, dbabi::db_stop_database_fn);
CHECK_ABI(db_register_a_callback, dbabi::db_register_a_callback_fn);
CHECK_ABI(db_string_connect, dbabi::db_string_connect_fn);
CHECK_ABI(db_stop_engine, dbabi::db_stop_engine_fn);
CHECK_ABI(db_string_disconnect, dbabi::db_string_disconnect_fn);
CHECK_ABI(sqlerror_message, dbabi::sqlerror_message_fn);
CHECK_ABI(db_cancel_request, dbabi::db_cancel_request_fn);
CHECK_ABI(db_is_working, dbabi::db_is_working_fn);
CHECK_ABI(db_backup, dbabi::db_backup_fn);
CHECK_ABI(db_delete_file, dbabi::db_delete_file_fn);
CHECK_ABI(db_connection_info, dbabi::db_connection_info_fn);
CHECK_ABI(db_get_property, dbabi::db_get_property_fn);
CHECK_ABI(db_locate_servers, dbabi::db_locate_servers_fn);
CHECK_ABI(sql_needs_quotes, dbabi::sql_needs_quotes_fn);
CHECK_ABI(db_string_ping_server, dbabi::db_string_ping_server_fn);
CHECK_ABI(db_find_engine, dbabi::db_find_engine_fn);
CHECK_ABI(db_time_change, dbabi::db_time_change_fn);
CHECK_ABI(alloc_sqlda, dbabi::alloc_sqlda_fn);
CHECK_ABI(free_sqlda, dbabi::free_sqlda_fn);
CHECK_ABI(alloc_sqlda_noind, dbabi::alloc_sqlda_noind_fn);
CHECK_ABI(fill_sqlda, dbabi::fill_sqlda_fn);
CHECK_ABI(free_sqlda_noind, dbabi::free_sqlda_noind_fn);
CHECK_ABI(free_filled_sqlda, dbabi::free_filled_sqlda_fn);
// dbpp_prepare takes the compatibility area in every interface version, so its check always uses
// the compat type.
CHECK_ABI(dbpp_prepare, dbabi::dbpp_prepare_compat_fn);
CHECK_ABI(dbpp_prepare_describe, dbabi::dbpp_prepare_describe_fn);
CHECK_ABI(dbpp_commit, ABI_FN(dbpp_commit));
CHECK_ABI(dbpp_rollback, ABI_FN(dbpp_rollback));
CHECK_ABI(dbpp_getoption, ABI_FN(dbpp_getoption));
CHECK_ABI(dbpp_setoption, ABI_FN(dbpp_setoption));
CHECK_ABI(dbpp_dropstmt, ABI_FN(dbpp_dropstmt));
CHECK_ABI(dbpp_execute_into, ABI_FN(dbpp_execute_into));
CHECK_ABI(dbpp_execute_imm, ABI_FN(dbpp_execute_imm));
CHECK_ABI(dbpp_describe, ABI_FN(dbpp_describe));
CHECK_ABI(dbpp_describe_cursor, ABI_FN(dbpp_describe_cursor));
CHECK_ABI(dbpp_describe_names, ABI_FN(dbpp_describe_names));
CHECK_ABI(dbpp_declare, ABI_FN(dbpp_declare));
CHECK_ABI(dbpp_open, ABI_FN(dbpp_open));
CHECK_ABI(dbpp_fetch, ABI_FN(dbpp_fetch));
CHECK_ABI(dbpp_fetch_array, ABI_FN(dbpp_fetch_array));
CHECK_ABI(dbpp_get_data, ABI_FN(dbpp_get_data));
CHECK_ABI(dbpp_put_into, ABI_FN(dbpp_put_into));
CHECK_ABI(dbpp_update, ABI_FN(dbpp_update));
CHECK_ABI(dbpp_delete, ABI_FN(dbpp_delete));
CHECK_ABI(dbpp_resume, ABI_FN(dbpp_resume));
CHECK_ABI(dbpp_close, ABI_FN(dbpp_close));
