#include "nativedb/type_mapping.h"

#include <cmath>
#include <cstring>

namespace rudoz::nativedb {

ColumnMapping MapColumnType(std::int16_t sqlType, std::uint16_t length, int longSize) {
  using namespace dbabi;
  ColumnMapping m;
  const std::int16_t type = static_cast<std::int16_t>(sqlType & ~kTypeNullableBit);
  auto set = [&](TNativeFieldType ft, std::int16_t bound, int size, int display) {
    m.fieldType = ft;
    m.boundType = bound;
    m.size = size;
    m.displaySize = display;
  };
  switch (type) {
    case DT_DATE:
      set(nftDate, DT_TIMESTAMP_STRUCT, kTimestampSize, 10);
      break;
    case DT_TIME:
      set(nftTime, DT_TIMESTAMP_STRUCT, kTimestampSize, 8);
      break;
    case DT_TIMESTAMP_STRUCT:
    case DT_TIMESTAMP:
      set(nftDateTime, DT_TIMESTAMP_STRUCT, kTimestampSize, 19);
      break;
    case DT_VARCHAR:
    case DT_FIXCHAR:
    case DT_STRING:
      if (length <= kMaxStringLength)
        set(nftString, DT_STRING, length + 1, length);
      else
        set(nftMemo, DT_STRING, longSize, 0);
      break;
    case DT_LONGVARCHAR:
      set(nftMemo, DT_STRING, longSize, 0);
      break;
    case DT_DOUBLE:
    case DT_FLOAT:
      set(nftFloat, DT_DOUBLE, 8, 10);
      break;
    case DT_DECIMAL: {
      m.precision = length & 0xFF;
      m.scale = length >> 8;
      bool currency = m.scale == 4 && (m.precision == 10 || m.precision == 19 || m.precision == 20);
      set(currency ? nftCurrency : nftFloat, DT_DOUBLE, 8, 10);
      break;
    }
    case DT_INT:
    case DT_SMALLINT:
    case DT_TINYINT:
    case DT_UNSSMALLINT:
      set(nftInteger, DT_INT, 4, 10);
      break;
    case DT_UNSINT:
      set(nftInteger, DT_UNSINT, 4, 10);
      break;
    case DT_BIGINT:
    case DT_UNSBIGINT:
      set(nftLargeInt, DT_BIGINT, 8, 10);
      break;
    case DT_BIT:
      set(nftBoolean, DT_BIT, 1, 5);
      break;
    case DT_BINARY:
      set(nftBytes, DT_BINARY, length + 2, length);
      break;
    case DT_LONGBINARY:
      set(nftBlob, DT_STRING, longSize, 0);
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
      return kLongVariableSize;
    default:
      return 0;
  }
}

std::int16_t ParamSQLType(TNativeFieldType t) {
  using namespace dbabi;
  switch (t) {
    case nftString:
    case nftMemo:
      return DT_STRING;
    case nftInteger:
      return DT_INT;
    case nftLargeInt:
      return DT_BIGINT;
    case nftFloat:
    case nftCurrency:
      return DT_DOUBLE;
    case nftDate:
    case nftTime:
    case nftDateTime:
      return DT_TIMESTAMP_STRUCT;
    case nftBoolean:
      return DT_BIT;
    case nftBytes:
    case nftBlob:
      return DT_BINARY;
    default:
      return 0;
  }
}

SqlTimestamp ReadTimestamp(const std::uint8_t* p) {
  SqlTimestamp ts;
  std::memcpy(&ts, p, sizeof ts);
  return ts;
}

void WriteTimestamp(std::uint8_t* p, const SqlTimestamp& ts) { std::memcpy(p, &ts, sizeof ts); }

double TimestampToDateTime(const SqlTimestamp& ts) {
  double date = 0;
  if (IsValidDate(ts.year, ts.month + 1, ts.day)) date = EncodeDate(ts.year, ts.month + 1, ts.day);
  double time = 0;
  if (ts.hour <= 23 && ts.minute < 60 && ts.second < 60 && ts.microsecond >= 0 && ts.microsecond <= 999999)
    time = EncodeTime(ts.hour, ts.minute, ts.second, static_cast<int>(ts.microsecond / 1000));
  // Before 1899-12-30 the time of day counts away from zero, as the date-time type holds it.
  return date < 0 ? date - time : date + time;
}

SqlTimestamp DateTimeToTimestamp(double dateTime, TNativeFieldType fieldType) {
  SqlTimestamp ts{};
  if (!std::isfinite(dateTime)) return ts;
  bool dayZero = std::trunc(dateTime) == 0;
  if (fieldType == nftDate || !dayZero) {
    DateParts d = DecodeDate(dateTime);
    if (IsValidDate(d.year, d.month, d.day)) {
      ts.year = static_cast<std::int16_t>(d.year);
      ts.month = static_cast<std::uint8_t>(d.month - 1);
      ts.day = static_cast<std::uint8_t>(d.day);
      ts.day_of_week = static_cast<std::uint8_t>(DayOfWeek(d.year, d.month, d.day));
      ts.day_of_year = static_cast<std::int16_t>(DayOfYear(d.year, d.month, d.day));
    }
  }
  if (fieldType != nftDate) {
    TimeParts t = DecodeTime(dateTime);
    ts.hour = static_cast<std::uint8_t>(t.hour);
    ts.minute = static_cast<std::uint8_t>(t.minute);
    ts.second = static_cast<std::uint8_t>(t.second);
    ts.microsecond = t.millisecond * 1000;
  }
  return ts;
}

}  // namespace rudoz::nativedb
