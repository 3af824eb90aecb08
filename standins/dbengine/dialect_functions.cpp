// The dialect's SQL functions and views on every connection: convert(type, value[, style]),
// connection_property(name), SYS.SYSTABLE (as temp.rudoz_systable), the one-row table DUMMY and the
// connection's server variables.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbengine/session.h"
#include "platform/ignore_case.h"

namespace rudoz::dbengine {
namespace {

using platform::EqualsIgnoreCase;

// Holds one parsed date and time. The defaults leave the time at midnight, so a date-only string
// converted to a timestamp comes out as 00:00:00.000000.
struct Ymd {
  int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0, frac = 0;  // frac in microseconds
};

// The month is range-checked before it indexes kDays. The leap rule makes 2000-02-29 valid
// (divisible by 400) and 1900-02-29 invalid (divisible by 100 but not 400). The 1..9999 year range
// keeps the %04d output at four digits.
bool ValidDate(const Ymd& v) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (v.y < 1 || v.y > 9999 || v.m < 1 || v.m > 12 || v.d < 1) return false;
  int days = kDays[v.m - 1];
  if (v.m == 2 && ((v.y % 4 == 0 && v.y % 100 != 0) || v.y % 400 == 0)) days = 29;
  return v.d <= days;
}

// Rejects 24:00 and leap seconds. The fraction needs no check because Digits reads at most six
// digits.
bool ValidTime(const Ymd& v) { return v.hh >= 0 && v.hh < 24 && v.mi >= 0 && v.mi < 60 && v.ss >= 0 && v.ss < 60; }

// Reads up to `max` digits; false when there are none.
bool Digits(const std::string& s, std::size_t& i, int max, int& out) {
  // Advances i past the digits it consumes and stops after max of them. With style 112, "20240131"
  // therefore splits as 2024, 01 and 31 with no separators.
  std::size_t start = i;
  out = 0;
  while (i < s.size() && i - start < static_cast<std::size_t>(max) && std::isdigit(static_cast<unsigned char>(s[i])))
    out = out * 10 + (s[i++] - '0');
  return i > start;
}

// Consumes exactly one character when it is one of seps, and leaves i unchanged otherwise.
bool Sep(const std::string& s, std::size_t& i, const char* seps) {
  if (i < s.size() && std::strchr(seps, s[i])) {
    ++i;
    return true;
  }
  return false;
}

// Time part "hh:mm[:ss[.ffffff]]" from position i.
bool ParseTime(const std::string& s, std::size_t& i, Ymd& v) {
  if (!Digits(s, i, 2, v.hh) || !Sep(s, i, ":") || !Digits(s, i, 2, v.mi)) return false;
  if (Sep(s, i, ":")) {
    if (!Digits(s, i, 2, v.ss)) return false;
    if (Sep(s, i, ".")) {
      std::size_t start = i;
      int f = 0;
      if (!Digits(s, i, 6, f)) return false;
      // Scales the fraction to microseconds by the number of digits read. ".5" reads 5 from one
      // digit and is multiplied by 10 five times to 500000; ".123456" stays as it is.
      for (std::size_t k = i - start; k < 6; ++k) f *= 10;
      v.frac = f;
    }
  }
  return ValidTime(v);
}

// Dates by style: 101 mm/dd/yyyy, 103 dd/mm/yyyy, 111 yyyy/mm/dd, 112 yyyymmdd, and 120/121/23 or
// none: yyyy-mm-dd [hh:mm[:ss[.f]]].
bool ParseDateTime(const std::string& text, int style, bool wantTime, Ymd& v) {
  // Whitespace is trimmed from both ends of a copy. Spaces inside the value are still checked by
  // the separators.
  std::string s = text;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool ok = false;
  // Style 112 uses no separators. Style 0 (no style given), 120, 121, 23 and any unrecognised
  // style all take the ISO default branch.
  switch (style) {
    case 101:
      ok = Digits(s, i, 2, v.m) && Sep(s, i, "/-.") && Digits(s, i, 2, v.d) && Sep(s, i, "/-.") && Digits(s, i, 4, v.y);
      break;
    case 103:
      ok = Digits(s, i, 2, v.d) && Sep(s, i, "/-.") && Digits(s, i, 2, v.m) && Sep(s, i, "/-.") && Digits(s, i, 4, v.y);
      break;
    case 111:
      ok = Digits(s, i, 4, v.y) && Sep(s, i, "/") && Digits(s, i, 2, v.m) && Sep(s, i, "/") && Digits(s, i, 2, v.d);
      break;
    case 112:
      ok = Digits(s, i, 4, v.y) && Digits(s, i, 2, v.m) && Digits(s, i, 2, v.d);
      break;
    default:
      ok = Digits(s, i, 4, v.y) && Sep(s, i, "-/") && Digits(s, i, 2, v.m) && Sep(s, i, "-/") && Digits(s, i, 2, v.d);
      break;
  }
  if (!ok || !ValidDate(v)) return false;
  // A time part is read only after a space or 'T'. Because wantTime is not consulted,
  // convert(date, '2024-01-31 10:00') also parses the time, and Convert then drops it from the
  // output.
  if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
    ++i;
    if (!ParseTime(s, i, v)) return false;
  }
  (void)wantTime;
  // Any leftover text, such as "2024-01-31x", makes the whole value invalid.
  return i == s.size();
}

// Callers pass the value already quoted. The 0x1f byte separates the value from the type name so
// the session can split them apart again.
void ConvertError(sqlite3_context* ctx, const std::string& value, const std::string& type) {
  // Recognised by the session's error mapping: "convert:<value>\x1f<type>".
  const std::string msg = "convert:" + value + "\x1f" + type;
  sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
}

void Convert(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const char* typeText = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  // Folds the type name once. The branches below compare it against upper-case names, and a NULL
  // type name becomes empty and falls through to the text branch.
  const std::string type = typeText ? platform::FoldCase(typeText) : "";
  sqlite3_value* value = argv[1];
  // A NULL value yields NULL for every type, before the style or the type name is examined.
  if (sqlite3_value_type(value) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  // The two-argument registration reaches here with argc 2, so the style is 0 and dates use the
  // ISO layout.
  const int style = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
  const char* raw = reinterpret_cast<const char*>(sqlite3_value_text(value));
  const std::string text = raw ? raw : "";
  // A prefix test, so "INTEGER", "DECIMAL(10,2)" and "VARBINARY(8)" match their families. The date
  // and time branches above need exact names instead.
  auto starts = [&](const char* p) { return type.rfind(p, 0) == 0; };
  char buf[64];
  if (type == "DATE") {
    Ymd v;
    if (!ParseDateTime(text, style, false, v)) return ConvertError(ctx, "'" + text + "'", "date");
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v.y, v.m, v.d);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
  } else if (type == "DATETIME" || type == "TIMESTAMP" || type == "SMALLDATETIME") {
    Ymd v;
    if (!ParseDateTime(text, style, true, v)) return ConvertError(ctx, "'" + text + "'", "timestamp");
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", v.y, v.m, v.d, v.hh, v.mi, v.ss, v.frac);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
  } else if (type == "TIME") {
    Ymd v;
    std::size_t i = 0;
    // Unlike dates, a time gets no whitespace trimming, and the whole string must be consumed.
    if (!ParseTime(text, i, v) || i != text.size()) return ConvertError(ctx, "'" + text + "'", "time");
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%06d", v.hh, v.mi, v.ss, v.frac);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
  } else if (starts("INT") || starts("BIGINT") || starts("SMALLINT") || starts("TINYINT") || starts("UNSIGNED") ||
             starts("BIT")) {
    // Values SQLite already sees as integers are returned directly. Otherwise strtoll must consume
    // the whole text, so "12.5" and "12abc" raise the integer error while an empty string fails on
    // its own.
    if (sqlite3_value_numeric_type(value) == SQLITE_INTEGER)
      return sqlite3_result_int64(ctx, sqlite3_value_int64(value));
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') return ConvertError(ctx, "'" + text + "'", "integer");
    sqlite3_result_int64(ctx, n);
  } else if (starts("DOUBLE") || starts("FLOAT") || starts("REAL") || starts("DECIMAL") || starts("NUMERIC")) {
    char* end = nullptr;
    // "1e3" gives 1000.0. Trailing characters or empty text raise the numeric error, and decimal
    // precision is not kept.
    const double d = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return ConvertError(ctx, "'" + text + "'", "numeric");
    sqlite3_result_double(ctx, d);
  } else if (starts("LONG BINARY") || starts("BINARY") || starts("VARBINARY")) {
    // Copies the value's bytes as SQLite reports them, so a text value becomes a blob of its
    // bytes.
    sqlite3_result_blob(ctx, sqlite3_value_blob(value), sqlite3_value_bytes(value), SQLITE_TRANSIENT);
  } else {
    // Character types and every unrecognised type return the value's text form unchanged.
    sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

// The per-connection number behind connection_property. The registration below owns it and deletes
// it through its destructor callback.
struct PropertyData {
  std::uint32_t number;
};

void ConnectionProperty(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* data = static_cast<const PropertyData*>(sqlite3_user_data(ctx));
  const char* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  // Only the property name "Number" is answered, matched without regard to case; every other name,
  // or a NULL name, gives NULL.
  if (name && EqualsIgnoreCase(name, "Number")) {
    sqlite3_result_int64(ctx, data->number);
  } else {
    sqlite3_result_null(ctx);
  }
}

}  // namespace

// Both convert arities share one implementation that tells them apart by argc. connection_property
// carries no deterministic flag, because its answer depends on the connection's data. The return
// codes of the registrations are not checked; only the setup SQL can fail this function.
bool InstallDialect(sqlite3* db, std::uint32_t connection_number, std::string* error) {
  sqlite3_create_function_v2(db, "convert", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Convert, nullptr, nullptr,
                             nullptr);
  sqlite3_create_function_v2(db, "convert", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Convert, nullptr, nullptr,
                             nullptr);
  sqlite3_create_function_v2(db, "connection_property", 1, SQLITE_UTF8, new PropertyData{connection_number},
                             ConnectionProperty, nullptr, nullptr,
                             [](void* p) { delete static_cast<PropertyData*>(p); });
  // The catalogue view lists user tables and views as BASE or VIEW, hides SQLite's own and the
  // engine's rudoz_ objects, and appends DUMMY. All three objects are temporary, so each
  // connection gets its own copies, and variable names are unique regardless of case.
  static constexpr const char* kSetup =
      "CREATE TEMP VIEW rudoz_systable AS SELECT name AS table_name, "
      "CASE type WHEN 'view' THEN 'VIEW' ELSE 'BASE' END AS table_type, 'DBA' AS creator "
      "FROM main.sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite_%' "
      "AND name NOT LIKE 'rudoz_%' "
      // The server's own one-row table is a system table of every database.
      "UNION ALL SELECT 'DUMMY', 'BASE', 'SYS';"
      "CREATE TEMP VIEW dummy AS SELECT 0 AS dummy_col;"
      "CREATE TEMP TABLE rudoz_variables(name TEXT PRIMARY KEY COLLATE NOCASE, type TEXT, value);";
  char* msg = nullptr;
  // The SQLite message is copied into error before it is freed. A failure without a message still
  // reports "setup failed".
  if (sqlite3_exec(db, kSetup, nullptr, nullptr, &msg) != SQLITE_OK) {
    if (error) *error = msg ? msg : "setup failed";
    sqlite3_free(msg);
    return false;
  }
  return true;
}

}  // namespace rudoz::dbengine
