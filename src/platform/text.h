#pragma once
// Trimming and number reading of 8-bit texts, one place for every layer: the two ways the
// platform trims (Windows' Trim, and the blanks the registry editor and the profile reader skip)
// and plain decimal numbers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace rudoz::platform {

// Removes blanks and control characters (every byte up to 0x20) at both ends, as Windows'
// Trim does.
std::string_view Trim(std::string_view s);

// Spaces and tabs, as the registry editor and the profile reader skip them around names and
// values; at the end, the CR of a CR LF line end counts too.
std::string_view TrimBlanksLeft(std::string_view s);
std::string_view TrimBlanksRight(std::string_view s);
std::string_view TrimBlanks(std::string_view s);

// Decimal digits with an optional sign ("+" or "-"); leading zeros are decimal. Nothing for any
// other text or a number outside the result's range.
std::optional<std::int64_t> ParseDecimal(std::string_view s);
// The same, within a 32-bit integer.
std::optional<int> ParseInt(std::string_view s);

}  // namespace rudoz::platform
