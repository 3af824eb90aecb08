/*
 * Translates described library columns into field types, buffer sizes and display widths, and
 * chooses the bound type and size for each parameter field type. Reads and writes the 14-byte
 * timestamp structure byte by byte, so unaligned buffers work. Converts between that structure and
 * the serial date-time value through the calendar helpers.
 */
#include "nativedb/type_mapping.h"

#include <cmath>
#include <cstring>

namespace rudoz::nativedb {

ColumnMapping MapColumnType(std::int16_t sqlType, std::uint16_t length, int longSize) {
  using namespace sqltype;
  ColumnMapping m;
  // The nullable bit is cleared first, so a nullable column maps exactly like its non-nullable
  // type.
  const std::int16_t type = static_cast<std::int16_t>(sqlType & ~kNullableBit);
  auto set = [&](TNativeFieldType ft, std::int16_t bound, int size, int display) {
    m.fieldType = ft;
    m.boundType = bound;
    m.size = size;
    m.displaySize = display;
  };
  // A type not listed keeps the default mapping: nftUnknown, bound type 0 and size 0.
  switch (type) {
    case kDate:
      set(nftDate, kTimestampStruct, kTimestampSize, 10);
      break;
    case kTime:
      set(nftTime, kTimestampStruct, kTimestampSize, 8);
      break;
    case kTimestampStruct:
    case kTimestamp:
      set(nftDateTime, kTimestampStruct, kTimestampSize, 19);
      break;
    case kVarChar:
    case kFixChar:
    case kString:
      // One byte is added for the string terminator. Length 8192 maps to an 8193-byte string; 8193
      // becomes a memo of longSize bytes.
      if (length <= kMaxStringLength)
        set(nftString, kString, length + 1, length);
      else
        set(nftMemo, kString, longSize, 0);
      break;
    case kLongVarChar:
      set(nftMemo, kString, longSize, 0);
      break;
    case kDouble:
    case kFloat:
      set(nftFloat, kDouble, 8, 10);
      break;
    case kDecimal: {
      // The declared length packs precision in the low byte and scale in the high byte. Example:
      // 0x040A gives precision 10 and scale 4, which maps to currency.
      m.precision = length & 0xFF;
      m.scale = length >> 8;
      bool currency = m.scale == 4 && (m.precision == 10 || m.precision == 19 || m.precision == 20);
      set(currency ? nftCurrency : nftFloat, kDouble, 8, 10);
      break;
    }
    case kInt:
    case kSmallInt:
    case kTinyInt:
    // Every integer up to 32 bits, signed or not, except the unsigned 32-bit type, is bound as a
    // 4-byte signed int.
    case kUnsSmallInt:
      set(nftInteger, kInt, 4, 10);
      break;
    case kUnsInt:
      set(nftInteger, kUnsInt, 4, 10);
      break;
    case kBigInt:
    case kUnsBigInt:
      set(nftLargeInt, kBigInt, 8, 10);
      break;
    case kBit:
      set(nftBoolean, kBit, 1, 5);
      break;
    case kBinary:
      set(nftBytes, kBinary, length + 2, length);
      break;
    case kLongBinary:
      set(nftBlob, kString, longSize, 0);
      break;
    default:
      break;
  }
  return m;
}

TNativeFieldType FieldTypeOfVariant(VarType t) {
  switch (t) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
      return nftInteger;
    case VarType::Single:
    case VarType::Double:
    // LongWord maps to float rather than integer.
    case VarType::LongWord:
      return nftFloat;
    case VarType::Currency:
      return nftCurrency;
    case VarType::Date:
      return nftDateTime;
    case VarType::OleStr:
    case VarType::String:
      return nftString;
    case VarType::Boolean:
      return nftBoolean;
    case VarType::Int64:
      return nftLargeInt;
    case VarType::ByteArray:
      return nftBytes;
    // Null and every other unlisted kind give nftUnknown.
    default:
      return nftUnknown;
  }
}

int ParamSize(TNativeFieldType t) {
  switch (t) {
    case nftString:
      return kMaxStringLength + 1;
    case nftInteger:
      return 4;
    case nftLargeInt:
    case nftFloat:
    case nftCurrency:
      return 8;
    case nftDate:
    case nftTime:
    case nftDateTime:
      return kTimestampSize;
    case nftBoolean:
      return 1;
    case nftBytes:
    case nftMemo:
    case nftBlob:
      // Bytes, memo and blob parameters all get the long procedure variable size of 32767 bytes.
      return kLongVariableSize;
    default:
      return 0;
  }
}

std::int16_t ParamSQLType(TNativeFieldType t) {
  using namespace sqltype;
  switch (t) {
    case nftString:
    case nftMemo:
      return kString;
    case nftInteger:
      return kInt;
    case nftLargeInt:
      return kBigInt;
    case nftFloat:
    case nftCurrency:
      return kDouble;
    case nftDate:
    case nftTime:
    case nftDateTime:
      return kTimestampStruct;
    case nftBoolean:
      return kBit;
    case nftBytes:
    case nftBlob:
      return kBinary;
    // Field types not listed give 0.
    default:
      return 0;
  }
}

namespace {
// Both helpers are little-endian: the low byte comes first.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
}  // namespace

// Layout: year at bytes 0-1, month 2, day of week 3, day of year 4-5, day 6, hour 7, minute 8,
// second 9, microseconds 10-13 little-endian. That is 14 bytes, kTimestampSize.
SqlTimestamp ReadTimestamp(const std::uint8_t* p) {
  SqlTimestamp ts;
  ts.year = static_cast<std::int16_t>(Get16(p));
  ts.month = p[2];
  ts.dayOfWeek = p[3];
  ts.dayOfYear = static_cast<std::int16_t>(Get16(p + 4));
  ts.day = p[6];
  ts.hour = p[7];
  ts.minute = p[8];
  ts.second = p[9];
  ts.microsecond = static_cast<std::uint32_t>(p[10]) | (static_cast<std::uint32_t>(p[11]) << 8) |
                   (static_cast<std::uint32_t>(p[12]) << 16) | (static_cast<std::uint32_t>(p[13]) << 24);
  return ts;
}

void WriteTimestamp(std::uint8_t* p, const SqlTimestamp& ts) {
  Put16(p, static_cast<std::uint16_t>(ts.year));
  p[2] = ts.month;
  p[3] = ts.dayOfWeek;
  Put16(p + 4, static_cast<std::uint16_t>(ts.dayOfYear));
  p[6] = ts.day;
  p[7] = ts.hour;
  p[8] = ts.minute;
  p[9] = ts.second;
  for (int i = 0; i < 4; ++i) p[10 + i] = static_cast<std::uint8_t>(ts.microsecond >> (8 * i));
}

double TimestampToDateTime(const SqlTimestamp& ts) {
  double date = 0;
  // The structure holds the month from 0, hence the +1: month 0 with day 15 is January 15. An
  // invalid date leaves the date part at 0.
  if (IsValidDate(ts.year, ts.month + 1, ts.day)) date = EncodeDate(ts.year, ts.month + 1, ts.day);
  double time = 0;
  // An out-of-range time field, such as hour 24, leaves the whole time part at 0; microseconds are
  // cut to whole milliseconds.
  if (ts.hour <= 23 && ts.minute < 60 && ts.second < 60 && ts.microsecond <= 999999)
    time = EncodeTime(ts.hour, ts.minute, ts.second, static_cast<int>(ts.microsecond / 1000));
  // Before 1899-12-30 the time of day counts away from zero, as the date-time type holds it.
  return date < 0 ? date - time : date + time;
}

SqlTimestamp DateTimeToTimestamp(double dateTime, TNativeFieldType fieldType) {
  SqlTimestamp ts;
  // A non-finite value returns before any field is set.
  if (!std::isfinite(dateTime)) return ts;
  // Day zero means the whole part truncates to 0, so any value strictly between -1 and 1. Such a
  // time-only value for a time or date-time field leaves the date fields unset.
  bool dayZero = std::trunc(dateTime) == 0;
  if (fieldType == nftDate || !dayZero) {
    DateParts d = DecodeDate(dateTime);
    if (IsValidDate(d.year, d.month, d.day)) {
      ts.year = static_cast<std::int16_t>(d.year);
      ts.month = static_cast<std::uint8_t>(d.month - 1);
      ts.day = static_cast<std::uint8_t>(d.day);
      ts.dayOfWeek = static_cast<std::uint8_t>(DayOfWeek(d.year, d.month, d.day));
      ts.dayOfYear = static_cast<std::int16_t>(DayOfYear(d.year, d.month, d.day));
    }
  }
  if (fieldType != nftDate) {
    TimeParts t = DecodeTime(dateTime);
    ts.hour = static_cast<std::uint8_t>(t.hour);
    ts.minute = static_cast<std::uint8_t>(t.minute);
    ts.second = static_cast<std::uint8_t>(t.second);
    // Milliseconds from the decoded time are scaled to microseconds, e.g. 250 ms gives 250000.
    ts.microsecond = static_cast<std::uint32_t>(t.millisecond) * 1000u;
  }
  return ts;
}

}  // namespace rudoz::nativedb
