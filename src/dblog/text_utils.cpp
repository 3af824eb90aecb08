/*
 * Trims text, reads signed decimal integers and splits Windows paths at '\' and ':'. The path
 * functions share one backward scan that stops just past the last delimiter; a path without one
 * gives an empty directory part and the whole text as the name.
 */
#include "dblog/text_utils.h"

#include <charconv>
#include <climits>

namespace rudoz::dblog_text {

namespace {
bool IsDelimiter(char c) { return c == '\\' || c == ':'; }
}  // namespace

std::string_view Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

std::optional<int> ParseInt(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negative = false;
  std::size_t i = 0;
  // Digits add up in a 64-bit value allowed up to INT_MAX + 1 so that "-2147483648" parses; the
  // final range check then rejects "2147483648" without a minus sign. A lone sign, a blank or any
  // other non-digit gives nothing.
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return std::nullopt;
  long long value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + (s[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return std::nullopt;
  return static_cast<int>(value);
}

std::string ExtractFilePath(std::string_view path) {
  std::size_t i = path.size();
  while (i > 0 && !IsDelimiter(path[i - 1])) --i;
  return std::string(path.substr(0, i));
}

std::string ExtractFileDir(std::string_view path) {
  // For "C:\A\b.txt" the path part "C:\A\" loses its '\' and gives "C:\A"; for "C:\b.txt" the '\'
  // follows ':' and stays.
  std::string dir = ExtractFilePath(path);
  // Keep the delimiter of a root ("C:\", "\"); drop it elsewhere.
  if (dir.size() > 1 && dir.back() == '\\' && !IsDelimiter(dir[dir.size() - 2])) dir.pop_back();
  return dir;
}

std::string ExtractFileName(std::string_view path) {
  std::size_t i = path.size();
  while (i > 0 && !IsDelimiter(path[i - 1])) --i;
  return std::string(path.substr(i));
}

std::string IncludeTrailingDelimiter(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

}  // namespace rudoz::dblog_text
