#pragma once
// The pieces of a Windows path, read as the platform's path functions read them: '\' and ':'
// delimit (so "C:" is a directory part), letter case is kept as written.
#include <string>
#include <string_view>

namespace rudoz::platform {

bool IsPathDelimiter(char c);
// The directory part with its trailing delimiter ("C:\A\b.txt" gives "C:\A\").
std::string ExtractFilePath(std::string_view path);
// The directory without a trailing delimiter, except at a root ("C:\b.txt" gives "C:\").
std::string ExtractFileDir(std::string_view path);
// The name after the last delimiter.
std::string ExtractFileName(std::string_view path);
// The path with a trailing '\' unless it already ends with one (an empty path gives "\").
std::string IncludeTrailingDelimiter(std::string_view path);

}  // namespace rudoz::platform
