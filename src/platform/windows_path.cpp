/*
 * Splits Windows paths at the last '\' or ':', found by scanning back from the end; drive letters
 * and UNC prefixes get no parsing of their own.
 */
#include "platform/windows_path.h"

namespace rudoz::platform {

bool IsPathDelimiter(char c) { return c == '\\' || c == ':'; }

// A path with no delimiter gives "", and "C:b.txt" gives "C:".
std::string ExtractFilePath(std::string_view path) {
  std::size_t i = path.size();
  while (i > 0 && !IsPathDelimiter(path[i - 1])) --i;
  return std::string(path.substr(0, i));
}

std::string ExtractFileDir(std::string_view path) {
  std::string dir = ExtractFilePath(path);
  // Keep the delimiter of a root ("C:\", "\"); drop it elsewhere.
  if (dir.size() > 1 && dir.back() == '\\' && !IsPathDelimiter(dir[dir.size() - 2])) dir.pop_back();
  return dir;
}

std::string ExtractFileName(std::string_view path) {
  std::size_t i = path.size();
  while (i > 0 && !IsPathDelimiter(path[i - 1])) --i;
  return std::string(path.substr(i));
}

std::string IncludeTrailingDelimiter(std::string_view path) {
  std::string out(path);
  // Only '\' counts here, so "C:" becomes "C:\".
  if (out.empty() || out.back() != '\\') out += '\\';
  return out;
}

}  // namespace rudoz::platform
