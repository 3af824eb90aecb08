#pragma once
// Describing result columns in the client interface's type codes: from a column's declared type,
// or for an expression from the function that makes it.
#include <cstdint>
#include <string_view>

namespace rudoz::dbengine {

struct DescribedType {
  std::int16_t sqltype;  // without the nullable bit
  std::int32_t sqllen;
};

// int, smallint, tinyint, bigint, unsigned kinds, bit, double, float/real, decimal(p,s)/numeric,
// char(n), varchar(n), long varchar/text, binary(n), varbinary(n), long binary/blob, date, time,
// timestamp/datetime. Anything else: long varchar.
DescribedType TypeFromDeclaration(std::string_view declared);

// An expression without a declared type: count(...) integer, convert(date, ...) date,
// convert(datetime / timestamp, ...) timestamp, convert(int ...) integer; otherwise long varchar.
DescribedType TypeFromExpression(std::string_view expression);

// The longest value a long column describes as.
inline constexpr std::int32_t kLongLength = 32767;

}  // namespace rudoz::dbengine
