// A small stand-in for the database client library, for the layer's tests: every entry of both
// binding tables with the argument orders of the binary interface, a scripted session, and
// generated result sets with the library's cursor rules. Built in several variants:
//   FAKEDB_VERSIONS      bit n set: db_version_check accepts version n
//   FAKEDB_NO_VERSION_CHECK, FAKEDB_NO_EXPLAIN   the entry is not exported
//   FAKEDB_COMPAT        statement-level calls take the compatibility area second (below 7)
#include "fake_dblib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

using namespace rudoz::dbabi;
using rudoz::fakedb::Column;
using rudoz::fakedb::Cursor;
using rudoz::fakedb::Result;
using rudoz::fakedb::State;

#ifdef FAKEDB_COMPAT
#define A_PARAM [[maybe_unused]] DbCompatibilityArea *compat,
#define A_NOTE Note(std::string("compat=") + CompatText(compat))
#else
#define A_PARAM
#define A_NOTE (void)0
#endif

namespace {

// Holds everything the tests script and inspect: queued result codes, connection flags, callbacks,
// prepared statements, cursors, server variables and call logs; every entry below reads and writes
// only this one object, and fakedb_state hands it out.
State g_state;

// Appends to the call log, so tests can check both which entries the layer called and in what
// order.
void Note(const std::string& call) { g_state.calls.push_back(call); }

// Renders the two version words of the compatibility area for the call log, using 0 for an unset
// word and "null" for a missing area.
[[maybe_unused]] std::string CompatText(const DbCompatibilityArea* c) {
  if (!c) return "null";
  return std::to_string(c->version_word_1 ? *c->version_word_1 : 0) + "," +
         std::to_string(c->version_word_2 ? *c->version_word_2 : 0);
}

// Sets the code and picks the sqlstate from its sign alone: one string for zero, one for positive
// codes and one for negative codes. The buffer is cleared first so nothing from an earlier call is
// left in the bytes past the five copied.
void SetCode(SQLCA* ca, std::int32_t code) {
  ca->sqlcode = code;
  std::memset(ca->sqlstate, 0, sizeof ca->sqlstate);
  std::memcpy(ca->sqlstate, code == 0 ? "00000" : (code > 0 ? "01000" : "42000"), 5);
}

// Requests on the connection: a dead connection answers -308 (and says so once by callback 8).
bool Request(SQLCA* ca) {
  // A scripted one-shot code comes first and is consumed here, so it fails exactly one request
  // even on a dead or unconnected session.
  if (g_state.nextCode != 0) {
    SetCode(ca, std::exchange(g_state.nextCode, 0));
    return false;
  }
  // The drop callback is erased before it is called, so only the first request after the drop
  // reports it; later requests only get the communications error.
  if (g_state.connectionDead) {
    auto it = g_state.callbacks.find(DB_CALLBACK_CONN_DROPPED);
    if (it != g_state.callbacks.end() && it->second) {
      auto fn = reinterpret_cast<db_callback_dropped_fn>(it->second);
      g_state.callbacks.erase(it);
      fn(ca, "conn");
    }
    SetCode(ca, SQLE_COMMUNICATIONS_ERROR);
    return false;
  }
  // Checked after the dead-connection case, so a dropped connection reports the communications
  // error and not the not-connected one.
  if (!g_state.connected) {
    SetCode(ca, SQLE_NOT_CONNECTED);
    return false;
  }
  SetCode(ca, 0);
  return true;
}

// Lowercases byte by byte through unsigned char so that bytes above 127 don't reach tolower as
// negative values.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Only statements containing " from " or starting with "call" have results; for those, every
// statement shares the same scripted list and index picks the entry, so an index past the end also
// yields null.
const Result* ResultOf(const std::string& sql, int index) {
  std::string l = Lower(sql);
  if (l.find(" from ") == std::string::npos && l.rfind("call", 0) != 0) return nullptr;
  if (index < 0 || index >= static_cast<int>(g_state.results.size())) return nullptr;
  return &g_state.results[static_cast<std::size_t>(index)];
}

// Writes the value in host byte order; used for the 2-byte length prefix of binary buffers.
void Put16(void* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// Builds the long value for one row as longLength letters cycling through a to z, shifted by the
// row number; for row 1 it reads "bcd…".
std::string LongValue(const Column& c, int row) {
  std::string v(c.longLength, ' ');
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<char>('a' + (i + static_cast<std::size_t>(row)) % 26);
  return v;
}

// Writes the value of (row, column) into a fetch entry bound by the layer.
void WriteValue(const Column& col, int row, SQLVAR& e) {
  // Rows are 1-based cursor positions, so nullEvery 3 makes rows 3, 6, 9 … null; the indicator is
  // set even when there is no data buffer.
  bool null = col.nullEvery > 0 && row % col.nullEvery == 0;
  if (e.sqlind) *e.sqlind = null ? -1 : 0;
  if (null || !e.sqldata) return;
  // The type bound by the layer decides the layout that is written, and the described column type
  // only adjusts it (long strings, date or time parts).
  const std::int16_t type = BaseType(e.sqltype);
  const std::int16_t described = BaseType(col.type);
  char* p = static_cast<char*>(e.sqldata);
  switch (type) {
    case DT_STRING: {
      // Long values come by pieces (dbpp_get_data); their 4-byte slot stays as it is.
      if (described == DT_LONGVARCHAR || described == DT_LONGBINARY || col.length > 8192) return;
      std::string text = col.name + std::to_string(row) + col.textSuffix;
      // Keeps one byte for the terminator; for the column "c", row 2 and an empty suffix the text
      // is "c2", cut to sqllen-1 bytes and ended with a zero byte.
      std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(0, e.sqllen - 1)));
      std::memcpy(p, text.data(), n);
      p[n] = 0;
      break;
    }
    case DT_INT: {
      std::int32_t v = row;
      std::memcpy(p, &v, 4);
      break;
    }
    case DT_UNSINT: {
      // Starts near the top of the 32-bit range, so a layer that reads this as signed gets a wrong
      // value.
      std::uint32_t v = 4000000000u + static_cast<std::uint32_t>(row);
      std::memcpy(p, &v, 4);
      break;
    }
    case DT_BIGINT: {
      // Goes past 32 bits from row 1 onward, so any narrowing shows up in the tests.
      std::int64_t v = static_cast<std::int64_t>(row) * 10000000000LL;
      std::memcpy(p, &v, 8);
      break;
    }
    case DT_DOUBLE: {
      // Adds a fraction so that rounding or integer conversion shows up.
      double v = row + 0.25;
      std::memcpy(p, &v, 8);
      break;
    }
    case DT_BIT:
      *p = static_cast<char>(row % 2);
      break;
    // The day cycles through 1 to 28, so row 29 gives day 1 again; a date column gets no time
    // part, and a time column gets its date fields cleared to zero.
    case DT_TIMESTAMP_STRUCT: {
      SQLDATETIME ts{};
      ts.year = 2008;
      ts.month = 11;
      ts.day = static_cast<std::uint8_t>(1 + (row - 1) % 28);
      if (described != DT_DATE) {
        ts.hour = 13;
        ts.minute = 45;
        ts.second = 30;
        ts.microsecond = 500000;
      }
      if (described == DT_TIME) ts.year = 0, ts.month = 0, ts.day = 0;
      std::memcpy(p, &ts, sizeof ts);
      break;
    }
    case DT_BINARY: {
      // Two bytes of the buffer hold the length, so up to 3 payload bytes fit; with sqllen 4 only
      // 2 bytes are written, holding row and row+1.
      std::size_t n = std::min<std::size_t>(3, static_cast<std::size_t>(std::max(0, e.sqllen - 2)));
      Put16(p, static_cast<std::uint16_t>(n));
      for (std::size_t i = 0; i < n; ++i) p[2 + i] = static_cast<char>(row + static_cast<int>(i));
      break;
    }
    default:
      break;
  }
}

// Renders one input entry for the logs: a negative indicator counts as NULL before the data is
// looked at, and strings are read no further than sqllen, so they need not be terminated.
std::string InputText(const SQLVAR& e) {
  if (e.sqlind && *e.sqlind < 0) return "NULL";
  if (!e.sqldata) return "<none>";
  const char* p = static_cast<const char*>(e.sqldata);
  switch (BaseType(e.sqltype)) {
    case DT_STRING:
      return std::string(p, strnlen(p, static_cast<std::size_t>(e.sqllen)));
    case DT_INT: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      return std::to_string(v);
    }
    case DT_BIGINT: {
      std::int64_t v;
      std::memcpy(&v, p, 8);
      return std::to_string(v);
    }
    case DT_DOUBLE: {
      double v;
      std::memcpy(&v, p, 8);
      return std::to_string(v);
    }
    case DT_BIT:
      return *p ? "bit1" : "bit0";
    case DT_TIMESTAMP_STRUCT: {
      SQLDATETIME ts;
      std::memcpy(&ts, p, sizeof ts);
      return "ts" + std::to_string(ts.year) + "-" + std::to_string(ts.month) + "-" + std::to_string(ts.day) + " " +
             std::to_string(ts.hour) + ":" + std::to_string(ts.minute);
    }
    case DT_BINARY: {
      std::uint16_t n;
      std::memcpy(&n, p, 2);
      return "bin" + std::to_string(n);
    }
    // A variable entry carries a server variable name; the text gives the current byte size of
    // that variable, or -1 when no such variable exists.
    case DT_VARIABLE: {
      std::string name(p);
      auto it = g_state.variables.find(name);
      return "var " + name + " " +
             std::to_string(it == g_state.variables.end() ? -1 : static_cast<long>(it->second.size()));
    }
    default:
      return "type" + std::to_string(e.sqltype);
  }
}

// One calloc holds the descriptor and, behind it, an array of one 16-bit indicator per entry.
// sqldabc is the size without that array, and space for one entry is always reserved even when
// zero are asked for.
SQLDA* Alloc(std::uint32_t entries, bool indicators) {
  std::size_t size = SqldaSize(std::max<std::uint32_t>(entries, 1));
  auto* da = static_cast<SQLDA*>(std::calloc(1, size + (indicators ? entries * sizeof(std::int16_t) : 0)));
  std::memcpy(da->sqldaid, "SQLDA   ", 8);
  da->sqldabc = static_cast<std::int32_t>(size);
  da->sqln = static_cast<std::int16_t>(entries);
  da->sqld = 0;
  if (indicators) {
    auto* ind = reinterpret_cast<std::int16_t*>(reinterpret_cast<char*>(da) + size);
    for (std::uint32_t i = 0; i < entries; ++i) da->sqlvar[i].sqlind = &ind[i];
  }
  // Counts live descriptors, so the tests can see when one is never freed; Free lowers the count.
  ++g_state.allocations;
  return da;
}

void Free(SQLDA* da) {
  if (!da) return;
  --g_state.allocations;
  std::free(da);
}

// Copies type, length and name of each column for as many entries as the descriptor holds. sqld
// still gets the full column count, so a caller with too few entries can see how many it needs.
void DescribeColumns(const Result* r, SQLDA* da) {
  int n = r ? static_cast<int>(r->columns.size()) : 0;
  for (int i = 0; i < n && i < da->sqln; ++i) {
    const Column& c = r->columns[static_cast<std::size_t>(i)];
    SQLVAR& v = da->sqlvar[i];
    v.sqltype = c.type;
    v.sqllen = c.length;
    // Names are cut to 30 bytes, and the rest of the name buffer is zeroed.
    v.sqlname.length = static_cast<std::int16_t>(std::min<std::size_t>(c.name.size(), 30));
    std::memset(v.sqlname.data, 0, sizeof v.sqlname.data);
    std::memcpy(v.sqlname.data, c.name.data(), static_cast<std::size_t>(v.sqlname.length));
    if (c.name.size() >= 30) v.sqlname.length = 30;
  }
  da->sqld = static_cast<std::int16_t>(n);
}

// Host variables: "?" and ":name".
int Placeholders(const std::string& sql) {
  // Counts each "?" and each ":" directly before a letter; "select a from t where x = ? and y =
  // :v" gives 2.
  int n = 0;
  for (std::size_t i = 0; i < sql.size(); ++i)
    if (sql[i] == '?' || (sql[i] == ':' && i + 1 < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i + 1]))))
      ++n;
  return n;
}

// Positions a cursor; true when it stands on a row.
bool Move(Cursor& c, int rows, std::uint32_t orientation, std::int32_t offset) {
  // Absolute offsets count from the first row, and negative ones from the end: with 5 rows, -1
  // gives row 5 and 0 gives the spot before the first row. Other orientations are taken as
  // relative to the current position.
  std::int64_t target = orientation == DB_FETCH_ABSOLUTE ? (offset > 0 ? offset : (offset < 0 ? rows + 1 + offset : 0))
                                                         : c.position + offset;
  // Running off either end leaves the cursor just before row 1 or just after the last row, so a
  // later relative fetch goes on from that edge.
  if (target < 1) {
    c.position = 0;
    return false;
  }
  if (target > rows) {
    c.position = rows + 1;
    return false;
  }
  c.position = target;
  return true;
}

// Executes the few statements the layer sends on its own (server variables).
void ExecuteText(SQLCA* ca, const std::string& sql, const std::vector<std::string>& inputs,
                 const std::vector<std::string>& binaries) {
  // Lowercases first, so variable names are stored and matched in lowercase.
  std::string l = Lower(sql);
  char name[64] = {};
  // Creating a variable that already exists answers -134 and leaves its bytes as they are.
  if (std::sscanf(l.c_str(), "create variable %63s long binary", name) == 1) {
    if (g_state.variables.count(name)) return SetCode(ca, -134);
    g_state.variables[name];
  } else if (l.rfind("set ", 0) == 0 && l.find("=''") != std::string::npos) {
    std::sscanf(l.c_str(), "set %63[^=]", name);
    if (!g_state.variables.count(name)) return SetCode(ca, -260);
    g_state.variables[name].clear();
  } else if (l.rfind("set ", 0) == 0 && l.find(":blob_host") != std::string::npos) {
    std::sscanf(l.c_str(), "set %63[^=]", name);
    if (!g_state.variables.count(name) || binaries.empty()) return SetCode(ca, -260);
    g_state.variables[name] += binaries[0];
  } else if (std::sscanf(l.c_str(), "drop variable %63s", name) == 1) {
    if (!g_state.variables.erase(name)) return SetCode(ca, -260);
  } else {
    // Any other statement only records its inputs and answers with the scripted execute code.
    g_state.executeParams.push_back(inputs);
    SetCode(ca, g_state.executeCode);
  }
  // Reached only when no early return was taken: on success, and on the scripted code of the last
  // branch.
  SqlcaCount(*ca) = g_state.executeCount;
}

// Gathers a printable text for every input entry, and separately the raw bytes of each non-null
// binary entry, read from behind its 2-byte length prefix.
void Inputs(SQLDA* input, std::vector<std::string>& texts, std::vector<std::string>& binaries) {
  for (int i = 0; input && i < input->sqld; ++i) {
    const SQLVAR& e = input->sqlvar[i];
    texts.push_back(InputText(e));
    if (BaseType(e.sqltype) == DT_BINARY && e.sqldata && !(e.sqlind && *e.sqlind < 0)) {
      std::uint16_t n;
      std::memcpy(&n, e.sqldata, 2);
      binaries.emplace_back(static_cast<const char*>(e.sqldata) + 2, n);
    }
  }
}

}  // namespace

extern "C" {

State* fakedb_state() { return &g_state; }

// --- session entries ---------------------------------------------------------------------

std::uint16_t db_init(SQLCA* ca) {
  Note("db_init");
  if (ca) SetCode(ca, 0);
  // The environment variable makes init fail no matter what initResult says, so a failure can be
  // set before any test code runs.
  if (std::getenv("FAKEDB_INIT_FAILS")) return 0;
  return g_state.initResult;
}

#ifndef FAKEDB_NO_VERSION_CHECK
std::uint16_t db_version_check(std::uint32_t version) {
  Note("db_version_check " + std::to_string(version));
  // Tests bit n of the build's version mask; versions 32 and above are always refused, since the
  // shift would be undefined there.
  return version < 32 && ((FAKEDB_VERSIONS >> version) & 1) ? 1 : 0;
}
#endif

std::uint16_t db_fini(SQLCA*) {
  Note("db_fini");
  return 1;
}

std::uint16_t db_start_engine(SQLCA* ca, const char* parms) {
  // parms must not be null here, since it is appended to a std::string.
  Note(std::string("db_start_engine ") + parms);
  SetCode(ca, g_state.startEngineCode);
  // Both start entries answer with the same scripted code, and report success only when it is
  // zero.
  return g_state.startEngineCode == 0;
}

std::uint32_t db_start_database(SQLCA* ca, const char* parms) {
  Note(std::string("db_start_database ") + parms);
  SetCode(ca, g_state.startDatabaseCode);
  return g_state.startDatabaseCode == 0;
}

std::uint16_t db_stop_database(SQLCA* ca, const char*) {
  // Always refuses, with the not-implemented code.
  SetCode(ca, SQLE_NOT_IMPLEMENTED);
  return 0;
}

void db_register_a_callback(SQLCA*, std::int32_t index, DbCallback routine) {
  Note("db_register_a_callback " + std::to_string(index) + (routine ? " on" : " off"));
  // A null routine removes the registration, so a later drop or debug event finds nothing to call.
  if (routine)
    g_state.callbacks[index] = routine;
  else
    g_state.callbacks.erase(index);
}

std::uint16_t db_string_connect(SQLCA* ca, const char* parms) {
  Note(std::string("db_string_connect ") + parms);
  // Each connect string is logged, and every attempt takes the next scripted code from the queue;
  // once the queue is empty, every attempt succeeds.
  g_state.connectStrings.push_back(parms);
  std::int32_t code = 0;
  if (!g_state.connectCodes.empty()) {
    code = g_state.connectCodes.front();
    g_state.connectCodes.pop_front();
  }
  SetCode(ca, code);
  g_state.connected = code == 0;
  if (code == 0) {
    // On success a registered debug callback gets a multi-line message, for the layer's message
    // handling to be checked.
    auto it = g_state.callbacks.find(DB_CALLBACK_DEBUG_MESSAGE);
    if (it != g_state.callbacks.end())
      reinterpret_cast<db_callback_debug_fn>(it->second)(ca, "\r\nconnecting\r\n\r\nconnected");
  }
  return code == 0;
}

std::uint16_t db_stop_engine(SQLCA* ca, const char* parms) {
  Note(std::string("db_stop_engine ") + parms);
  SetCode(ca, 0);
  return 1;
}

std::uint16_t db_string_disconnect(SQLCA* ca, const char* parms) {
  Note(std::string("db_string_disconnect ") + (parms ? parms : "null"));
  // Only clears the connected flag; statements, cursors and variables all stay in place.
  g_state.connected = false;
  SetCode(ca, 0);
  return 1;
}

char* sqlerror_message(SQLCA* ca, char* buffer, std::int32_t max) {
  std::string msg = "Message " + std::to_string(ca->sqlcode);
  // Cuts the message to max bytes, zero byte included, and returns the caller's buffer.
  std::snprintf(buffer, static_cast<std::size_t>(max), "%s", msg.c_str());
  return buffer;
}

std::int32_t db_cancel_request(SQLCA*) {
  Note("db_cancel_request");
  return 1;
}

std::uint32_t db_is_working(SQLCA*) { return 0; }

void db_backup(SQLCA* ca, std::int32_t, const char*, std::int32_t, SQLDA*) { SetCode(ca, SQLE_NOT_IMPLEMENTED); }
void db_delete_file(SQLCA* ca, const char*) { SetCode(ca, SQLE_NOT_IMPLEMENTED); }

std::uint32_t db_connection_info(SQLCA* ca, std::int32_t item, SQLDA* da) {
  Note("db_connection_info " + std::to_string(item));
  if (!Request(ca)) return 0;
  // Unknown items give an empty string; the text is cut to the first entry's sqllen.
  std::string text = item == DB_INFO_SERVER_VERSION  ? g_state.serverVersion
                     : item == DB_INFO_ENGINE_NAME   ? g_state.engineName
                     : item == DB_INFO_DATABASE_NAME ? g_state.databaseName
                                                     : std::string();
  SQLVAR& v = da->sqlvar[0];
  std::snprintf(static_cast<char*>(v.sqldata), static_cast<std::size_t>(v.sqllen), "%s", text.c_str());
  return 1;
}

std::uint32_t sql_needs_quotes(SQLCA* ca, const char*) {
  SetCode(ca, SQLE_NOT_IMPLEMENTED);
  return 0;
}

#ifndef FAKEDB_NO_PING
std::uint32_t db_string_ping_server(SQLCA* ca, const char* parms, std::uint32_t) {
  Note(std::string("db_string_ping_server ") + parms);
  // Answers with the engine-start code but always returns 1, so callers must look at sqlcode to
  // see a failure.
  SetCode(ca, g_state.startEngineCode);
  return 1;
}
#endif

std::uint16_t db_find_engine(SQLCA* ca, const char* name) {
  Note(std::string("db_find_engine ") + name);
  SetCode(ca, 0);
  return 1;
}

// Each entry gets its own indicator from the trailing array, unlike alloc_sqlda_noind.
SQLDA* alloc_sqlda(std::uint32_t entries) { return Alloc(entries, true); }
void free_sqlda(SQLDA* da) { Free(da); }

void dbpp_commit(SQLCA* ca, A_PARAM std::uint32_t) {
  // In compatibility builds this logs the area's version words before the call itself.
  A_NOTE;
  Note("dbpp_commit");
  if (!Request(ca)) return;
  SetCode(ca, g_state.commitCode);
  // A failing commit gets a fixed sqlstate in place of the one SetCode chose from the sign.
  if (g_state.commitCode < 0) std::memcpy(ca->sqlstate, "40001", 5);
}

void dbpp_rollback(SQLCA* ca, A_PARAM std::uint32_t) {
  A_NOTE;
  Note("dbpp_rollback");
  if (!Request(ca)) return;
  SetCode(ca, g_state.rollbackCode);
}

void dbpp_getoption(SQLCA* ca, A_PARAM std::uint32_t, std::uint32_t, const char* option, SQLDA* value) {
  Note(std::string("dbpp_getoption ") + option);
  if (!Request(ca)) return;
  auto it = g_state.options.find(option);
  // An option with no scripted value answers -200 and leaves the buffer untouched.
  if (it == g_state.options.end()) return SetCode(ca, -200);
  SQLVAR& v = value->sqlvar[0];
  std::snprintf(static_cast<char*>(v.sqldata), static_cast<std::size_t>(v.sqllen), "%s", it->second.c_str());
}

void dbpp_setoption(SQLCA* ca, A_PARAM std::uint32_t, std::uint32_t, const char* option, SQLDA* value) {
  // The value is read as a zero-terminated string from the first entry, and logged before the
  // connection check, so refused calls still show it.
  std::string text(static_cast<const char*>(value->sqlvar[0].sqldata));
  Note(std::string("dbpp_setoption ") + option + "=" + text);
  if (!Request(ca)) return;
  g_state.options[option] = text;
}

// --- statement entries -------------------------------------------------------------------

namespace {
// Number 0 asks for a new statement number taken from nextNumber; a nonzero number replaces the
// text stored under it. prepareCode is not consumed, so it fails every prepare until the test
// clears it.
void DoPrepare(SQLCA* ca, std::int16_t* number, const char* sql) {
  Note(std::string("prepare ") + std::to_string(*number) + " " + sql);
  if (!Request(ca)) return;
  if (g_state.prepareCode) return SetCode(ca, g_state.prepareCode);
  if (*number == 0) *number = g_state.nextNumber++;
  g_state.statements[*number] = sql;
}
}  // namespace

#ifdef FAKEDB_COMPAT
// The compatibility build's prepare takes the area second and otherwise works like
// dbpp_prepare_describe.
void dbpp_prepare(SQLCA* ca, DbCompatibilityArea* compat, const char*, const char*, std::int16_t* number,
                  const char* sql, SQLDA*, std::uint32_t) {
  A_NOTE;
  DoPrepare(ca, number, sql);
}
#endif

void dbpp_prepare_describe(SQLCA* ca, const char*, const char*, std::int16_t* number, const char* sql, SQLDA*,
                           std::uint32_t, std::uint32_t, std::uint32_t) {
  DoPrepare(ca, number, sql);
}

void dbpp_dropstmt(SQLCA* ca, A_PARAM const char*, const char*, std::int16_t* number) {
  Note("dropstmt " + std::to_string(*number));
  if (!Request(ca)) return;
  // Dropping an unknown number is not an error.
  g_state.statements.erase(*number);
}

void dbpp_execute_into(SQLCA* ca, A_PARAM const char*, const char*, std::int16_t* number, SQLDA* input, SQLDA* output) {
  Note("execute_into " + std::to_string(*number));
  if (!Request(ca)) return;
  auto it = g_state.statements.find(*number);
  // An unknown statement number answers -130.
  if (it == g_state.statements.end()) return SetCode(ca, -130);
  std::vector<std::string> texts, binaries;
  Inputs(input, texts, binaries);
  ExecuteText(ca, it->second, texts, binaries);
  // A first output entry of integer type gets 42 after the statement runs, even when the run
  // failed.
  if (output && output->sqld > 0 && output->sqlvar[0].sqldata && BaseType(output->sqlvar[0].sqltype) == DT_INT) {
    std::int32_t v = 42;
    std::memcpy(output->sqlvar[0].sqldata, &v, 4);
  }
}

// Runs the text directly, with no inputs, so the variable statements with only an empty string
// work here but the blob form answers -260.
void dbpp_execute_imm(SQLCA* ca, A_PARAM const char* sql, std::uint32_t) {
  Note(std::string("execute_imm ") + sql);
  if (!Request(ca)) return;
  ExecuteText(ca, sql, {}, {});
}

void dbpp_describe(SQLCA* ca, A_PARAM const char*, const char*, std::int16_t* number, SQLDA* da, std::uint32_t kind) {
  Note("describe " + std::to_string(*number) + " " + std::to_string(kind));
  if (!Request(ca)) return;
  auto it = g_state.statements.find(*number);
  if (it == g_state.statements.end()) return SetCode(ca, -130);
  const std::string& sql = it->second;
  // Call statements never get a described result, so the layer must find out their result sets at
  // run time.
  bool variable = Lower(sql).rfind("call", 0) == 0;
  const Result* r = variable ? nullptr : ResultOf(sql, 0);
  if (kind == DB_DESCRIBE_PREPARED) {
    // Prepared describe reports 0 for call statements and 1 otherwise through the row count, and
    // puts only the column count into sqld.
    SqlcaCount(*ca) = variable ? 0 : 1;
    if (da) da->sqld = static_cast<std::int16_t>(r ? r->columns.size() : 0);
  } else if (kind == DB_DESCRIBE_OUTPUT) {
    if (da) DescribeColumns(r, da);
  } else if (kind == DB_DESCRIBE_INPUT) {
    int n = Placeholders(sql);
    // Every placeholder is described as a string of length 0, with its indicator marked as input;
    // sqld gets the full count even when there are fewer entries.
    for (int i = 0; i < n && i < da->sqln; ++i) {
      da->sqlvar[i].sqltype = DT_STRING;
      da->sqlvar[i].sqllen = 0;
      if (da->sqlvar[i].sqlind) *da->sqlvar[i].sqlind = kIndicatorDirectionIn;
    }
    da->sqld = static_cast<std::int16_t>(n);
  }
}

void dbpp_describe_cursor(SQLCA* ca, A_PARAM const char* cursor, SQLDA* da, std::uint32_t) {
  Note(std::string("describe_cursor ") + cursor);
  if (!Request(ca)) return;
  auto it = g_state.cursors.find(cursor);
  if (it == g_state.cursors.end()) return SetCode(ca, -180);
  // Describes the result the cursor is on now, so after dbpp_resume it reports the columns of the
  // next set.
  DescribeColumns(ResultOf(it->second.sql, it->second.resultIndex), da);
}

void dbpp_describe_names(SQLCA* ca, A_PARAM const char*, const char*, std::int16_t* number, const char* cursor,
                         SQLDA* da, std::uint32_t, std::uint32_t what) {
  Note("describe_names " + std::to_string(what));
  if (!Request(ca)) return;
  // The table query looks the cursor up by name; a result with no table answers 100, which is the
  // same code the fetch entries use for running off the rows.
  if (what == DB_NAMES_TABLE) {
    auto it = g_state.cursors.find(cursor ? cursor : "");
    if (it == g_state.cursors.end()) return SetCode(ca, -180);
    const Result* r = ResultOf(it->second.sql, it->second.resultIndex);
    std::string table = r ? r->table : std::string();
    if (table.empty()) return SetCode(ca, 100);
    std::snprintf(static_cast<char*>(da->sqlvar[0].sqldata), static_cast<std::size_t>(da->sqlvar[0].sqllen), "%s",
                  table.c_str());
    return;
  }
  auto it = g_state.statements.find(*number);
  const Result* r = it == g_state.statements.end() ? nullptr : ResultOf(it->second, 0);
  // The names query fills only the entries the caller already counted in sqld, cutting each name
  // to the entry's sqllen.
  for (int i = 0; r && i < da->sqld && i < static_cast<int>(r->columns.size()); ++i)
    std::snprintf(static_cast<char*>(da->sqlvar[i].sqldata), static_cast<std::size_t>(da->sqlvar[i].sqllen), "%s",
                  r->columns[static_cast<std::size_t>(i)].name.c_str());
}

void dbpp_declare(SQLCA* ca, A_PARAM const char* cursor, const char*, const char*, std::int16_t* number,
                  std::uint32_t options) {
  Note(std::string("declare ") + cursor + " " + std::to_string(*number) + " options=" + std::to_string(options));
  if (!Request(ca)) return;
  auto it = g_state.statements.find(*number);
  if (it == g_state.statements.end()) return SetCode(ca, -130);
  // Copies the statement text into a new cursor at result 0 before its first row; declaring a name
  // again replaces the old cursor.
  g_state.cursors[cursor] = Cursor{0, 0, it->second};
}

void dbpp_open(SQLCA* ca, A_PARAM const char* cursor, const char*, const char*, std::int16_t*, SQLDA* input, SQLDA*,
               std::uint32_t isolation, std::uint32_t options) {
  Note(std::string("open ") + cursor + " isolation=" + std::to_string(isolation) +
       " options=" + std::to_string(options));
  if (!Request(ca)) return;
  auto it = g_state.cursors.find(cursor);
  if (it == g_state.cursors.end()) return SetCode(ca, -180);
  std::vector<std::string> texts, binaries;
  Inputs(input, texts, binaries);
  // Opening records the inputs in the same list that executed statements use.
  g_state.executeParams.push_back(texts);
  // Takes the first result, however far the cursor was moved along by dbpp_resume.
  const Result* r = ResultOf(it->second.sql, 0);
  if (!r) return SetCode(ca, SQLE_CURSOR_NOT_RESULT_SET);
  // A positive count means the row count is exact, a negative one gives the row count as an
  // estimate.
  SqlcaCount(*ca) = r->exactCount ? r->rows : -r->rows;
}

#ifndef FAKEDB_NO_EXPLAIN
void dbpp_explain(SQLCA* ca, A_PARAM const char*, char*, std::uint32_t) { SetCode(ca, SQLE_NOT_IMPLEMENTED); }
#endif

// Only moves the cursor; no values are written, so the layer must use dbpp_fetch_array or
// dbpp_get_data to read them.
void dbpp_fetch(SQLCA* ca, A_PARAM const char* cursor, std::uint32_t orientation, std::int32_t offset, SQLDA*,
                std::uint32_t, std::uint32_t) {
  ++g_state.fetchCalls;
  Note("fetch " + std::to_string(orientation) + " " + std::to_string(offset));
  if (!Request(ca)) return;
  auto it = g_state.cursors.find(cursor);
  if (it == g_state.cursors.end()) return SetCode(ca, -180);
  const Result* r = ResultOf(it->second.sql, it->second.resultIndex);
  if (!Move(it->second, r ? r->rows : 0, orientation, offset)) SetCode(ca, SQLE_NOTFOUND);
}

void dbpp_fetch_array(SQLCA* ca, A_PARAM const char* cursor, std::uint32_t orientation, std::int32_t offset, SQLDA* da,
                      SQLDA*, std::uint32_t, std::uint32_t rows) {
  ++g_state.fetchArrayCalls;
  Note("fetch_array " + std::to_string(orientation) + " " + std::to_string(offset) + " " + std::to_string(rows));
  if (!Request(ca)) return;
  auto it = g_state.cursors.find(cursor);
  if (it == g_state.cursors.end()) return SetCode(ca, -180);
  const Result* r = ResultOf(it->second.sql, it->second.resultIndex);
  int total = r ? r->rows : 0;
  Cursor& c = it->second;
  // A miss logs a zero-row batch and reports count 0 with the not-found code.
  if (!Move(c, total, orientation, offset)) {
    SqlcaCount(*ca) = 0;
    g_state.fetchArrayRows.push_back(0);
    return SetCode(ca, SQLE_NOTFOUND);
  }
  const int n = static_cast<int>(r->columns.size());
  int delivered = 0;
  // Rows are written row by row into entries in groups of n columns: row k of the batch uses
  // entries k*n to k*n+n-1, and entries past sqld are skipped. With 10 rows, a start at row 3 and
  // 4 asked for, rows 3 to 6 are delivered.
  for (std::int64_t row = c.position; row <= total && delivered < static_cast<int>(rows); ++row, ++delivered)
    for (int col = 0; col < n; ++col)
      if (delivered * n + col < da->sqld)
        WriteValue(r->columns[static_cast<std::size_t>(col)], static_cast<int>(row), da->sqlvar[delivered * n + col]);
  // Leaves the cursor on the last delivered row (6 in that example), so a relative fetch of 1
  // starts the next batch.
  c.position += delivered - 1;
  SqlcaCount(*ca) = delivered;
  g_state.fetchArrayRows.push_back(delivered);
}

void dbpp_get_data(SQLCA* ca, A_PARAM const char* cursor, std::uint32_t column, std::uint32_t offset, SQLDA* da,
                   std::uint32_t) {
  ++g_state.getDataCalls;
  if (!Request(ca)) return;
  auto it = g_state.cursors.find(cursor);
  if (it == g_state.cursors.end()) return SetCode(ca, -180);
  const Result* r = ResultOf(it->second.sql, it->second.resultIndex);
  // The cursor must stand on a row, and columns count from 1; otherwise the answer is -181.
  if (!r || column < 1 || column > r->columns.size() || it->second.position < 1 || it->second.position > r->rows)
    return SetCode(ca, -181);
  std::string value = LongValue(r->columns[column - 1], static_cast<int>(it->second.position));
  SQLVAR& e = da->sqlvar[0];
  // Two bytes of the buffer hold the piece length. For a 10-byte value and sqllen 6 the room is 4:
  // offset 0 gives 4 bytes and a truncation code, offset 8 gives 2 bytes and code 0, and any
  // offset past the end gives 0 bytes.
  std::size_t room = static_cast<std::size_t>(e.sqllen) - 2;
  std::size_t n = offset < value.size() ? std::min(room, value.size() - offset) : 0;
  Put16(e.sqldata, static_cast<std::uint16_t>(n));
  std::memcpy(static_cast<char*>(e.sqldata) + 2, value.data() + std::min<std::size_t>(offset, value.size()), n);
  SetCode(ca, offset + n < value.size() ? SQLE_TRUNCATED : 0);
}

void dbpp_put_into(SQLCA* ca, A_PARAM const char* cursor, SQLDA* values, SQLDA* columns) {
  Note(std::string("put_into ") + cursor);
  if (!Request(ca)) return;
  // Pairs each value with the column name in the same slot of the second descriptor; both must
  // hold at least values->sqld entries.
  for (int i = 0; i < values->sqld; ++i)
    g_state.updates.push_back(
        std::string(columns->sqlvar[i].sqlname.data, static_cast<std::size_t>(columns->sqlvar[i].sqlname.length)) +
        "=" + InputText(values->sqlvar[i]));
}

void dbpp_update(SQLCA* ca, A_PARAM const char* cursor, SQLDA* values) {
  Note(std::string("update ") + cursor);
  if (!Request(ca)) return;
  // Entries without data are skipped, and the update is logged by slot index, not by column name.
  for (int i = 0; i < values->sqld; ++i)
    if (values->sqlvar[i].sqldata) g_state.updates.push_back(std::to_string(i) + "=" + InputText(values->sqlvar[i]));
}

void dbpp_delete(SQLCA* ca, A_PARAM const char* cursor, std::uint32_t, std::uint32_t) {
  Note(std::string("delete ") + cursor);
  // Does nothing beyond the connection check, so only scripted or connection errors can fail it.
  Request(ca);
}

void dbpp_resume(SQLCA* ca, A_PARAM const char* cursor) {
  Note(std::string("resume ") + cursor);
  if (!Request(ca)) return;
  auto it = g_state.cursors.find(cursor);
  if (it == g_state.cursors.end()) return SetCode(ca, -180);
  Cursor& c = it->second;
  // At the last result set the answer is the not-result-set code, and the cursor stays where it
  // is.
  if (c.resultIndex + 1 >= static_cast<int>(g_state.results.size())) return SetCode(ca, SQLE_CURSOR_NOT_RESULT_SET);
  ++c.resultIndex;
  // A new result set starts before its first row, and the row count follows the same sign rule as
  // dbpp_open.
  c.position = 0;
  const Result& r = g_state.results[static_cast<std::size_t>(c.resultIndex)];
  SqlcaCount(*ca) = r.exactCount ? r.rows : -r.rows;
}

void dbpp_close(SQLCA* ca, A_PARAM const char* cursor) {
  Note(std::string("close ") + cursor);
  if (!Request(ca)) return;
  // Closing an unknown cursor is not an error.
  g_state.cursors.erase(cursor);
}

// Entries get no indicators, so WriteValue and InputText skip the indicator checks for them.
SQLDA* alloc_sqlda_noind(std::uint32_t entries) { return Alloc(entries, false); }

SQLDA* fill_sqlda(SQLDA* da) {
  // Gives each described entry a zeroed buffer of its sqllen, so sqllen must be set first, and
  // each buffer must be released through free_filled_sqlda.
  for (int i = 0; i < da->sqld; ++i)
    da->sqlvar[i].sqldata = std::calloc(1, static_cast<std::size_t>(da->sqlvar[i].sqllen));
  return da;
}

void free_sqlda_noind(SQLDA* da) { Free(da); }

void free_filled_sqlda(SQLDA* da) {
  // Frees the buffers of the first sqld entries only, so sqld must not change between fill_sqlda
  // and this call.
  for (int i = 0; da && i < da->sqld; ++i) std::free(da->sqlvar[i].sqldata);
  Free(da);
}

}  // extern "C"
