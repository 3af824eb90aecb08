#pragma once
// The database server's message logs: finding them beside the company database, the start date
// in their names, and the scan for the error that ended the server's last start.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dblog/startup_error_scan.h"
#include "dblog/text_file.h"

namespace rudoz {

// The names (without directory) of the files in the directory matching prefix + "*" + extension,
// in the order the file system gives them. The list is emptied first; an empty directory
// searches nothing.
void ListServerLogs(TStringList& list, const std::string& directory, const std::string& prefix,
                    const std::string& extension);

// The date value of the yyyymmdd that follows the prefix in the file-name part of name; 0 when
// the name carries no valid date.
double LogDateFromName(std::string_view name, std::string_view prefix);

// The newest log in a database directory: of the logs listed by ListServerLogs (prefix
// "SvrMsgs", extension ".log"), the first with the greatest date in its name. Path is the
// directory, a delimiter and the name; both are empty (date 0) when no log carries a date.
struct TNewestServerLog {
  std::string Path;
  double Date = 0;
};
TNewestServerLog FindNewestServerLog(const std::string& directory);

// An error line starts with "E." (letter case ignored).
bool IsLogErrorLine(std::string_view line);
// A server start line ("Database server started at") or platform line ("Running on Windows").
bool IsLogStartLine(std::string_view line);

// The last error line written after the last start or platform line, or empty.
std::string FindStartupError(const TStringList& lines);

// FindStartupError of the log at path, read with 11 attempts one second apart and scanned within
// the memory budget (dblog/startup_error_scan.h). Nothing when the log cannot be read: held by
// another process through every attempt, not a regular file, denied, or with an error line
// longer than the budget allows; a log that cannot be read is no proof of a clean start.
std::optional<std::string> ReadStartupError(const std::string& path,
                                            std::size_t memoryBudget = kStartupScanMemoryBudget);

}  // namespace rudoz
