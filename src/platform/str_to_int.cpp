/*
 * Converts texts to integers and doubles, giving nullopt where a default would otherwise stand.
 * Parse serves both integer widths: it skips leading spaces, reads a sign and an optional hex
 * prefix, and gathers digits into an unsigned 64-bit value with overflow checks. It then maps that
 * value into the signed range set by min and maxMagnitude. TryStrToFloat trims spaces and leaves
 * the parsing to std::from_chars.
 */
#include "platform/str_to_int.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rudoz::platform {
namespace {

std::optional<std::int64_t> Parse(std::string_view text, std::int64_t min, std::uint64_t maxMagnitude) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  }
  // An empty text, or a sign or prefix with no digits after it, is no number.
  if (i == text.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    // Rejects any digit that would carry the value past 2^64 - 1.
    if (value >
        (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(digit)) / static_cast<unsigned>(base))
      return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  // Hexadecimal texts may spell the two's complement of a negative number, as the platform's
  // conversion accepts "$FFFFFFFF" for -1.
  if (base == 16 && !negative && value > maxMagnitude && value <= maxMagnitude * 2 + 1) {
    // For 32 bits, "$80000000" is 2147483648, and 2147483648 - 4294967296 gives -2147483648.
    return static_cast<std::int64_t>(value - (maxMagnitude + 1) * 2);  // modulo 2^64
  }
  if (negative) {
    if (value > maxMagnitude + 1) return std::nullopt;
    // A magnitude one above the maximum fits only as the minimum, as with "-2147483648" for 32
    // bits.
    if (value == maxMagnitude + 1) return min;
    return -static_cast<std::int64_t>(value);
  }
  if (value > maxMagnitude) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  auto v = Parse(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
  return Parse(text, std::numeric_limits<std::int64_t>::min(),
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

std::optional<double> TryStrToFloat(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  // Only '+' is skipped by hand, because from_chars takes '-' but not '+'; trailing text, infinity
  // and NaN are rejected.
  if (b < e && text[b] == '+') ++b;
  if (b == e) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, value);
  if (ec != std::errc() || end != text.data() + e || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace rudoz::platform
