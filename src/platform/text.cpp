/*
 * Trims 8-bit texts in two styles and parses plain decimal integers. ParseInt is ParseDecimal
 * narrowed to the range of int.
 */
#include "platform/text.h"

#include <limits>

namespace rudoz::platform {

std::string_view Trim(std::string_view s) {
  // The unsigned cast makes bytes above 0x7F count as text rather than as control characters.
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

std::string_view TrimBlanksLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view TrimBlanksRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view TrimBlanks(std::string_view s) { return TrimBlanksLeft(TrimBlanksRight(s)); }

std::optional<std::int64_t> ParseDecimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Gathered as a negative number, whose range includes the smallest value.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Rejects a digit that would push the value below kMin. "-9223372036854775808" ends at exactly
    // kMin and is returned as it is, while the same digits without a sign have no positive form.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  if (value == kMin) return std::nullopt;
  return -value;
}

std::optional<int> ParseInt(std::string_view s) {
  const std::optional<std::int64_t> value = ParseDecimal(s);
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace rudoz::platform
