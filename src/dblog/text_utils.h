#pragma once
// Small text helpers of the database area: the trimming and number reading that the
// configuration file and the log names are read with, and the Windows path pieces. Comparisons
// that ignore letter case are the platform's (platform/ignore_case.h).
#include <optional>
#include <string>
#include <string_view>

namespace rudoz::dblog_text {

// Removes blanks and control characters (every byte up to 0x20) at both ends.
std::string_view Trim(std::string_view s);
// A whole decimal number with an optional sign that fits a 32-bit integer, else nothing.
std::optional<int> ParseInt(std::string_view s);

// Windows path pieces ('\' and ':' delimit, as the platform's path functions read them).
// The directory part with its trailing delimiter ("C:\A\b.txt" gives "C:\A\").
std::string ExtractFilePath(std::string_view path);
// The directory without a trailing delimiter, except at a root ("C:\b.txt" gives "C:\").
std::string ExtractFileDir(std::string_view path);
// The name after the last delimiter.
std::string ExtractFileName(std::string_view path);
// The path with a trailing '\' unless it is empty or already ends with a delimiter.
std::string IncludeTrailingDelimiter(std::string_view path);

}  // namespace rudoz::dblog_text
