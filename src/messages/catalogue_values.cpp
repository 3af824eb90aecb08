#include "messages/catalogue_values.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "platform/ignore_case.h"

namespace rudoz::messages {

std::int32_t TextToIntDef(std::string_view text, std::int32_t def) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return def;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && std::isxdigit(c))
      digit = std::toupper(c) - 'A' + 10;
    else
      return def;
    value = value * base + digit;
    // Hexadecimal texts may spell negative numbers by their 32-bit pattern ("$FFFFFFFF" is -1).
    if (value > (base == 16 ? 0xFFFFFFFFll : 0x80000000ll)) return def;
  }
  if (base == 16 && value > 0x7FFFFFFF) value -= 0x100000000ll;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return def;
  return static_cast<std::int32_t>(value);
}

namespace {

// A decimal number as the platform's text-to-float conversion reads it: blanks around, a sign,
// digits with at most one decimal point, an optional exponent.
bool ParseNumber(std::string_view t, bool& nonZero) {
  std::size_t i = 0, end = t.size();
  while (i < end && t[i] == ' ') ++i;
  while (end > i && t[end - 1] == ' ') --end;
  if (i < end && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false, point = false;
  nonZero = false;
  for (; i < end; ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
      if (t[i] != '0') nonZero = true;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < end && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < end && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= end) return false;
    while (i < end && t[i] >= '0' && t[i] <= '9') ++i;
  }
  return i == end;
}

}  // namespace

bool TextToBoolDef(std::string_view text, bool def) {
  bool nonZero = false;
  if (ParseNumber(text, nonZero)) return nonZero;
  if (platform::EqualsIgnoreCase(text, "true")) return true;
  if (platform::EqualsIgnoreCase(text, "false")) return false;
  return def;
}

}  // namespace rudoz::messages
