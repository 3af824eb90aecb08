#pragma once
// How library column types become the layer's field types and buffer layouts, how variants
// become parameter types, and the library's timestamp structure.
#include <cstdint>

#include "nativedb/field_defs.h"
#include "nativedb/variant.h"
#include "platform/db_client_abi.h"

namespace rudoz::nativedb {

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

// The timestamp structure (type 390) as it lies in a buffer (unaligned).
using SqlTimestamp = dbabi::SQLDATETIME;
SqlTimestamp ReadTimestamp(const std::uint8_t* p);
void WriteTimestamp(std::uint8_t* p, const SqlTimestamp& ts);

// A date-time value from the structure: the date part only for a valid date, the time part
// only for a valid time (microseconds used as milliseconds); an invalid part counts as 0.
double TimestampToDateTime(const SqlTimestamp& ts);
// The structure for a date-time value of a field type: the date fields are filled for a date
// field always, for the others only when the date part is not day 0.
SqlTimestamp DateTimeToTimestamp(double dateTime, TNativeFieldType fieldType);

}  // namespace rudoz::nativedb
