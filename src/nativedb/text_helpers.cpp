/*
 * Splits paths into drive, directory, file name and extension, treating '\', '/' and ':' as
 * delimiters.
 */
#include "nativedb/text_helpers.h"

namespace rudoz::nativedb {

bool IsPathDelimiter(char c) { return c == '\\' || c == '/' || c == ':'; }

std::string_view ExtractFileDrive(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return path.substr(0, 2);
  auto isSlash = [](char c) { return c == '\\' || c == '/'; };
  // Example: "\\srv\share\dir" gives "\\srv\share", and "\\srv\share" gives the whole text.
  // "\\srv" has no delimiter after the server name, so it gives empty.
  if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) {
    // Server and share: up to the delimiter after the share name.
    std::size_t i = 2;
    int seen = 0;
    while (i < path.size()) {
      if (isSlash(path[i]) && ++seen == 2) break;
      ++i;
    }
    if (seen >= 1) return path.substr(0, i);
  }
  return {};
}

std::string_view ExtractFileName(std::string_view path) {
  std::size_t i = path.size();
  while (i > 0 && !IsPathDelimiter(path[i - 1])) --i;
  return path.substr(i);
}

std::string_view ExtractFilePath(std::string_view path) {
  std::size_t i = path.size();
  while (i > 0 && !IsPathDelimiter(path[i - 1])) --i;
  return path.substr(0, i);
}

std::string_view RemoveExtension(std::string_view path) {
  std::size_t nameStart = path.size() - ExtractFileName(path).size();
  std::size_t dot = path.rfind('.');
  // A '.' before the file name, as in "v1.2\file", leaves the path unchanged.
  if (dot == std::string_view::npos || dot < nameStart) return path;
  return path.substr(0, dot);
}

}  // namespace rudoz::nativedb
