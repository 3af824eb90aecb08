#pragma once
// How library column types become the layer's field types and buffer layouts, how variants
// become parameter types, and the library's timestamp structure.
#include <cstdint>

#include "nativedb/field_defs.h"
#include "nativedb/variant.h"

namespace rudoz::nativedb {

// Library data type codes (the low bit marks a nullable column).
namespace sqltype {
inline constexpr std::int16_t kDate = 384;
inline constexpr std::int16_t kTime = 388;
inline constexpr std::int16_t kTimestampStruct = 390;
inline constexpr std::int16_t kTimestamp = 392;
inline constexpr std::int16_t kVarChar = 448;
inline constexpr std::int16_t kFixChar = 452;
inline constexpr std::int16_t kLongVarChar = 456;
inline constexpr std::int16_t kString = 460;
inline constexpr std::int16_t kDouble = 480;
inline constexpr std::int16_t kFloat = 482;
inline constexpr std::int16_t kDecimal = 484;
inline constexpr std::int16_t kInt = 496;
inline constexpr std::int16_t kSmallInt = 500;
inline constexpr std::int16_t kBinary = 524;
inline constexpr std::int16_t kLongBinary = 528;
inline constexpr std::int16_t kVariable = 600;
inline constexpr std::int16_t kTinyInt = 604;
inline constexpr std::int16_t kBigInt = 608;
inline constexpr std::int16_t kUnsInt = 612;
inline constexpr std::int16_t kUnsSmallInt = 616;
inline constexpr std::int16_t kUnsBigInt = 620;
inline constexpr std::int16_t kBit = 624;
inline constexpr std::int16_t kNullableBit = 1;
}  // namespace sqltype

inline constexpr int kMaxStringLength = 8192;
inline constexpr int kLongResultSize = 4;        // long result columns: the data comes by pieces
inline constexpr int kLongVariableSize = 32767;  // long procedure output variables
inline constexpr int kTimestampSize = 14;

struct ColumnMapping {
  TNativeFieldType fieldType = nftUnknown;
  std::int16_t boundType = 0;  // without the nullable bit
  int size = 0;                // bytes in a row buffer; also the bound length
  int displaySize = 0;
  int precision = 0;
  int scale = 0;
};

// The mapping of one described column or variable (type code with or without the nullable bit,
// declared length). `longSize` is what a long value takes in the buffer.
ColumnMapping MapColumnType(std::int16_t sqlType, std::uint16_t length, int longSize = kLongResultSize);

// Parameters: the field type a variant binds as, the buffer size of a field type, and the
// library type a field type is bound as.
TNativeFieldType FieldTypeOfVariant(VarType t);
int ParamSize(TNativeFieldType t);
std::int16_t ParamSQLType(TNativeFieldType t);

// The timestamp structure (14 bytes, little-endian): year at 0 (16-bit), month 0-11 at 2, day
// of week at 3 (Sunday 0), day of year at 4 (16-bit, from 0), day at 6, hour 7, minute 8,
// second 9, microseconds at 10 (32-bit).
struct SqlTimestamp {
  std::int16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t dayOfWeek = 0;
  std::int16_t dayOfYear = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t microsecond = 0;
};
SqlTimestamp ReadTimestamp(const std::uint8_t* p);
void WriteTimestamp(std::uint8_t* p, const SqlTimestamp& ts);

// A date-time value from the structure: the date part only for a valid date, the time part
// only for a valid time (microseconds used as milliseconds); an invalid part counts as 0.
double TimestampToDateTime(const SqlTimestamp& ts);
// The structure for a date-time value of a field type: the date fields are filled for a date
// field always, for the others only when the date part is not day 0.
SqlTimestamp DateTimeToTimestamp(double dateTime, TNativeFieldType fieldType);

}  // namespace rudoz::nativedb
