/*
 * Builds and fills descriptor areas and converts between their entries and protocol values.
 * AllocDescriptor makes one zeroed block holding the area and, on request, one indicator per
 * entry. FillDescriptor gives each described entry a data buffer sized from its type and records
 * the buffers in a locked map, so that FreeDescriptor, or a later fill of the same area, releases
 * them. StoreValue writes a Value into an entry's buffer in the layout its base type asks for, and
 * ReadValue reads one back; timestamp text goes through ParseTimestamp and FormatTimestamp.
 */
#include "dblib/descriptors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace rudoz::dblib {

using namespace rudoz::dbabi;
using dbwire::Value;

namespace {

std::mutex g_fill_mu;
// Keyed by descriptor address and guarded by g_fill_mu; an area's entry lives from its first fill
// until FreeDescriptor.
std::map<SQLDA*, std::vector<void*>> g_filled;  // buffers that fill_sqlda allocated

// Fixed-size types get their binary size, and decimals get 64 bytes for their text; other types
// use sqllen, or 1 when it is zero or negative.
std::size_t BufferSize(const SQLVAR& v) {
  switch (BaseType(v.sqltype)) {
    case DT_TIMESTAMP_STRUCT:
      return sizeof(SQLDATETIME);
    case DT_DOUBLE:
    case DT_BIGINT:
    case DT_UNSBIGINT:
      return 8;
    case DT_FLOAT:
    case DT_INT:
    case DT_UNSINT:
      return 4;
    case DT_SMALLINT:
    case DT_UNSSMALLINT:
      return 2;
    case DT_TINYINT:
    case DT_BIT:
      return 1;
    case DT_DECIMAL:
      return 64;
    default:
      return v.sqllen > 0 ? static_cast<std::size_t>(v.sqllen) : 1;
  }
}

// Integers print exactly; reals use up to 15 significant digits, so 0.1 prints as "0.1".
std::string NumberText(const Value& v) {
  char buf[64];
  if (v.kind == Value::Int) return std::to_string(v.i);
  std::snprintf(buf, sizeof buf, "%.15g", v.d);
  return buf;
}

// Reals truncate toward zero, text is read in base 10 with 0 when it does not start with a number,
// and other kinds give 0.
std::int64_t AsInt(const Value& v) {
  switch (v.kind) {
    case Value::Int:
      return v.i;
    case Value::Real:
      return static_cast<std::int64_t>(v.d);
    case Value::Text:
      return std::strtoll(v.s.c_str(), nullptr, 10);
    default:
      return 0;
  }
}

double AsReal(const Value& v) {
  switch (v.kind) {
    case Value::Int:
      return static_cast<double>(v.i);
    case Value::Real:
      return v.d;
    case Value::Text:
      return std::strtod(v.s.c_str(), nullptr);
    default:
      return 0;
  }
}

std::string AsBytes(const Value& v) { return v.kind == Value::Int || v.kind == Value::Real ? NumberText(v) : v.s; }

// Zero-based day of the year, counting February 29 in leap years: 2008-12-03 gives 334 + 2 + 1 =
// 337.
int DayOfYear(int y, int m, int d) {
  static constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return kBefore[m - 1] + d - 1 + (leap && m > 2 ? 1 : 0);
}

// Counts January and February as months of the previous year so that the leap day falls at the
// end; 2008-12-03 gives (2008 + 502 - 20 + 5 + 4 + 3) % 7 = 3, a Wednesday.
int DayOfWeek(int y, int m, int d) {  // Sunday = 0
  static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

template <class T>
void Put(SQLVAR& v, T x) {
  std::memcpy(v.sqldata, &x, sizeof x);
}

}  // namespace

SQLDA* AllocDescriptor(std::uint32_t entries, bool indicators) {
  // sqln is 16-bit, so larger counts are refused; a zero count still reserves room for one entry.
  if (entries > 0x7FFF) return nullptr;
  const std::size_t base = SqldaSize(entries ? entries : 1);
  // Indicators sit right after the area in the same block, so freeing the area frees them; 3
  // entries take SqldaSize(3) plus 6 bytes. sqldabc below counts only the area.
  const std::size_t total = base + (indicators ? entries * sizeof(std::int16_t) : 0);
  auto* da = static_cast<SQLDA*>(std::calloc(1, total));
  if (!da) return nullptr;
  std::memcpy(da->sqldaid, "SQLDA   ", 8);
  da->sqldabc = static_cast<std::int32_t>(SqldaSize(entries));
  da->sqln = static_cast<std::int16_t>(entries);
  da->sqld = 0;
  if (indicators) {
    auto* ind = reinterpret_cast<std::int16_t*>(reinterpret_cast<char*>(da) + base);
    for (std::uint32_t i = 0; i < entries; ++i) da->sqlvar[i].sqlind = &ind[i];
  }
  return da;
}

// Allocates for the first sqld entries, at most sqln, each zeroed and one byte longer than its
// type's size. If any allocation fails, the new buffers are freed and the entries keep their old
// pointers.
SQLDA* FillDescriptor(SQLDA* da) {
  if (!da) return nullptr;
  std::vector<void*> buffers;
  for (int i = 0; i < da->sqld && i < da->sqln; ++i) {
    void* p = std::calloc(1, BufferSize(da->sqlvar[i]) + 1);
    if (!p) {
      for (void* b : buffers) std::free(b);
      return nullptr;
    }
    buffers.push_back(p);
  }
  for (std::size_t i = 0; i < buffers.size(); ++i) da->sqlvar[i].sqldata = buffers[i];
  std::lock_guard lock(g_fill_mu);
  auto& list = g_filled[da];
  // Buffers from an earlier fill of the same area are released now that new ones replace them.
  for (void* b : list) std::free(b);
  list = std::move(buffers);
  return da;
}

void FreeDescriptor(SQLDA* da) {
  if (!da) return;
  {
    std::lock_guard lock(g_fill_mu);
    auto it = g_filled.find(da);
    if (it != g_filled.end()) {
      for (void* b : it->second) std::free(b);
      g_filled.erase(it);
    }
  }
  // Only buffers that FillDescriptor recorded are freed; pointers the caller put in sqldata stay
  // with the caller.
  std::free(da);
}

void DescribeEntry(SQLVAR& v, const dbwire::Column& c) {
  v.sqltype = c.sqltype;
  // Lengths above 0x7FFF are clamped to fit the 16-bit field; the name is cut to the name field,
  // with no terminator when it fills it.
  v.sqllen = static_cast<std::int16_t>(std::min<std::int32_t>(c.sqllen, 0x7FFF));
  const std::size_t n = std::min(c.name.size(), sizeof v.sqlname.data);
  std::memset(v.sqlname.data, 0, sizeof v.sqlname.data);
  std::memcpy(v.sqlname.data, c.name.data(), n);
  v.sqlname.length = static_cast<std::int16_t>(n);
}

bool ParseTimestamp(const std::string& text, SQLDATETIME& out) {
  out = SQLDATETIME{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char frac[8] = {0};
  const char* p = text.c_str();
  int used = 0;
  // The date is optional: when the text does not start with yyyy-mm-dd, the same text is read as a
  // time. The month is stored zero-based.
  if (std::sscanf(p, "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3) {
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    out.year = static_cast<std::int16_t>(y);
    out.month = static_cast<std::uint8_t>(mo - 1);
    out.day = static_cast<std::uint8_t>(d);
    out.day_of_year = static_cast<std::int16_t>(DayOfYear(y, mo, d));
    out.day_of_week = static_cast<std::uint8_t>(DayOfWeek(y, mo, d));
    p += used;
    while (*p == ' ' || *p == 'T') ++p;
    // A date followed only by spaces or 'T' is complete; otherwise a time must follow, with at
    // least hours and minutes.
    if (!*p) return true;
  }
  used = 0;
  const int n = std::sscanf(p, "%2d:%2d:%2d%n", &h, &mi, &s, &used);
  if (n < 2) return false;
  out.hour = static_cast<std::uint8_t>(h);
  out.minute = static_cast<std::uint8_t>(mi);
  out.second = static_cast<std::uint8_t>(n >= 3 ? s : 0);
  if (n >= 3 && p[used] == '.') {
    std::strncpy(frac, p + used + 1, 6);
    std::size_t len = 0;
    while (len < 6 && frac[len] >= '0' && frac[len] <= '9') ++len;
    frac[len] = 0;
    long us = std::atol(frac);
    // The fraction keeps up to six digits and is scaled to microseconds: ".123" gives 123 * 1000 =
    // 123000.
    for (std::size_t k = len; k < 6; ++k) us *= 10;
    out.microsecond = static_cast<std::int32_t>(us);
  }
  return true;
}

std::string FormatTimestamp(const SQLDATETIME& t) {
  char buf[64];
  const bool hasTime = t.hour || t.minute || t.second || t.microsecond;
  // A zero year and day mean a time alone; a date whose time fields are all zero prints without a
  // time. The month is shifted back to 1-based.
  if (t.year == 0 && t.day == 0) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%06d", t.hour, t.minute, t.second, t.microsecond);
  } else if (!hasTime) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month + 1, t.day);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", t.year, t.month + 1, t.day, t.hour, t.minute,
                  t.second, t.microsecond);
  }
  return buf;
}

void StoreText(SQLVAR& v, const std::string& text) { StoreValue(v, Value::MakeText(text)); }

void StoreValue(SQLVAR& v, const Value& value) {
  // A null only sets the indicator to kIndicatorNull and leaves the buffer as it was.
  if (value.kind == Value::Null) {
    if (v.sqlind) *v.sqlind = kIndicatorNull;
    return;
  }
  if (v.sqlind) *v.sqlind = 0;
  if (!v.sqldata) return;
  const std::int16_t base = BaseType(v.sqltype);
  const std::size_t len = v.sqllen > 0 ? static_cast<std::size_t>(v.sqllen) : 0;
  switch (base) {
    case DT_STRING:
    case DT_LONGVARCHAR:
    case DT_DECIMAL:
    case DT_DATE:
    case DT_TIME:
    case DT_TIMESTAMP: {
      const std::string s = AsBytes(value);
      if (len == 0) return;
      // Text keeps one byte for the terminator, and when it is cut the indicator holds the full
      // length: with sqllen 4, "hello" stores "hel" and indicator 5.
      const std::size_t n = std::min(s.size(), len - 1);
      std::memcpy(v.sqldata, s.data(), n);
      static_cast<char*>(v.sqldata)[n] = '\0';
      if (n < s.size() && v.sqlind) *v.sqlind = static_cast<std::int16_t>(std::min<std::size_t>(s.size(), 0x7FFF));
      return;
    }
    case DT_FIXCHAR: {
      const std::string s = AsBytes(value);
      const std::size_t n = std::min(s.size(), len);
      std::memcpy(v.sqldata, s.data(), n);
      // Fixed-width text is padded with blanks to sqllen and has no terminator.
      std::memset(static_cast<char*>(v.sqldata) + n, ' ', len - n);
      if (n < s.size() && v.sqlind) *v.sqlind = static_cast<std::int16_t>(std::min<std::size_t>(s.size(), 0x7FFF));
      return;
    }
    case DT_VARCHAR:
    case DT_BINARY:
    case DT_LONGBINARY: {
      const std::string s = AsBytes(value);
      if (len < 2) return;
      // A 2-byte length comes first, leaving sqllen - 2 bytes: with sqllen 10, a 12-byte value
      // stores length 8 and indicator 12.
      const std::size_t n = std::min(s.size(), len - 2);
      const auto n16 = static_cast<std::uint16_t>(n);
      std::memcpy(v.sqldata, &n16, 2);
      std::memcpy(static_cast<char*>(v.sqldata) + 2, s.data(), n);
      if (n < s.size() && v.sqlind) *v.sqlind = static_cast<std::int16_t>(std::min<std::size_t>(s.size(), 0x7FFF));
      return;
    }
    case DT_TIMESTAMP_STRUCT: {
      SQLDATETIME t{};
      // Only text is parsed; any other value stores a zeroed structure.
      if (value.kind == Value::Text) ParseTimestamp(value.s, t);
      std::memcpy(v.sqldata, &t, sizeof t);
      return;
    }
    case DT_DOUBLE:
      return Put(v, AsReal(value));
    case DT_FLOAT:
      return Put(v, static_cast<float>(AsReal(value)));
    case DT_INT:
      return Put(v, static_cast<std::int32_t>(AsInt(value)));
    case DT_SMALLINT:
      return Put(v, static_cast<std::int16_t>(AsInt(value)));
    case DT_TINYINT:
      return Put(v, static_cast<std::uint8_t>(AsInt(value)));
    case DT_BIGINT:
      return Put(v, static_cast<std::int64_t>(AsInt(value)));
    case DT_UNSINT:
      return Put(v, static_cast<std::uint32_t>(AsInt(value)));
    case DT_UNSSMALLINT:
      return Put(v, static_cast<std::uint16_t>(AsInt(value)));
    case DT_UNSBIGINT:
      return Put(v, static_cast<std::uint64_t>(AsInt(value)));
    case DT_BIT:
      return Put(v, static_cast<std::uint8_t>(AsInt(value) != 0));
    default:
      return;
  }
}

Value ReadValue(const SQLVAR& v) {
  // A negative indicator or a missing buffer reads as null.
  if ((v.sqlind && *v.sqlind < 0) || !v.sqldata) return Value::MakeNull();
  const std::int16_t base = BaseType(v.sqltype);
  const auto* p = static_cast<const char*>(v.sqldata);
  const std::size_t len = v.sqllen > 0 ? static_cast<std::size_t>(v.sqllen) : 0;
  auto get = [&](auto x) {
    std::memcpy(&x, p, sizeof x);
    return x;
  };
  switch (base) {
    case DT_STRING:
    case DT_LONGVARCHAR:
    case DT_DECIMAL:
    case DT_DATE:
    case DT_TIME:
    case DT_TIMESTAMP:
      // Reads up to the first NUL within sqllen, or within 0x7FFF bytes when sqllen is zero.
      return Value::MakeText(std::string(p, ::strnlen(p, len ? len : 0x7FFF)));
    case DT_FIXCHAR:
      // Fixed-width text is taken as all sqllen bytes, trailing blanks included.
      return Value::MakeText(std::string(p, len));
    case DT_VARCHAR: {
      const std::uint16_t n = get(std::uint16_t{});
      // The stored length is capped by the room left after the 2-byte prefix.
      return Value::MakeText(std::string(p + 2, std::min<std::size_t>(n, len >= 2 ? len - 2 : 0)));
    }
    case DT_BINARY:
    case DT_LONGBINARY: {
      const std::uint16_t n = get(std::uint16_t{});
      return Value::MakeBlob(std::string(p + 2, std::min<std::size_t>(n, len >= 2 ? len - 2 : 0)));
    }
    case DT_TIMESTAMP_STRUCT:
      return Value::MakeText(FormatTimestamp(get(SQLDATETIME{})));
    case DT_DOUBLE:
      return Value::MakeReal(get(double{}));
    case DT_FLOAT:
      return Value::MakeReal(get(float{}));
    case DT_INT:
      return Value::MakeInt(get(std::int32_t{}));
    case DT_SMALLINT:
      return Value::MakeInt(get(std::int16_t{}));
    case DT_TINYINT:
      return Value::MakeInt(get(std::uint8_t{}));
    case DT_BIGINT:
      return Value::MakeInt(get(std::int64_t{}));
    case DT_UNSINT:
      return Value::MakeInt(get(std::uint32_t{}));
    case DT_UNSSMALLINT:
      return Value::MakeInt(get(std::uint16_t{}));
    case DT_UNSBIGINT:
      return Value::MakeInt(static_cast<std::int64_t>(get(std::uint64_t{})));
    case DT_BIT:
      return Value::MakeInt(get(std::uint8_t{}) ? 1 : 0);
    case DT_VARIABLE:
      return Value::MakeVariable(std::string(p, ::strnlen(p, len ? len : 0x7FFF)));
    default:
      return Value::MakeNull();
  }
}

std::string EntryText(const SQLVAR& v) {
  const Value value = ReadValue(v);
  // Integers come back as decimal text; other kinds give their string member.
  return value.kind == Value::Int ? std::to_string(value.i) : value.s;
}

}  // namespace rudoz::dblib
