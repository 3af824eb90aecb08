#pragma once
// The platform's number conversions of texts: decimal with an optional sign, or hexadecimal
// after "$", "0x" or "x"; leading blanks are skipped, anything after the digits (or a value
// out of range) makes the text no number.
#include <cstdint>
#include <optional>
#include <string_view>

namespace rudoz::platform {

std::optional<std::int32_t> TryStrToInt(std::string_view text);
std::optional<std::int64_t> TryStrToInt64(std::string_view text);
inline std::int32_t StrToIntDef(std::string_view text, std::int32_t def) { return TryStrToInt(text).value_or(def); }
inline std::int64_t StrToInt64Def(std::string_view text, std::int64_t def) { return TryStrToInt64(text).value_or(def); }
// A decimal number with "." as separator and an optional exponent; nullopt otherwise.
std::optional<double> TryStrToFloat(std::string_view text);

}  // namespace rudoz::platform
