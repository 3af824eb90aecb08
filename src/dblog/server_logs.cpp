/*
 * Lists the server's message logs in a directory, reads the date placed after the name prefix, and
 * picks the newest log. FindStartupError walks a log's lines from the end, giving the last error
 * line unless a start or platform line comes first. ReadStartupError opens the log with retries
 * one second apart and passes it to the budgeted scan.
 */
#include "dblog/server_logs.h"

#include "dblog/short_date.h"
#include "dblog/startup_error_scan.h"
#include "platform/ignore_case.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "platform/windows_path.h"

namespace rudoz {

namespace {

constexpr unsigned kLogPauseMilliseconds = 1000;

// A whole number of the name's date field, 0 when it is not one. Only the low 16 bits count.
int DateField(std::string_view name, std::size_t pos, std::size_t len) {
  // A name too short to reach the field gives 0; a field cut short by the name's end is parsed as
  // it stands.
  if (pos >= name.size()) return 0;
  auto value = platform::ParseInt(name.substr(pos, len));
  // For example, 65539 keeps only 3.
  return value ? static_cast<int>(static_cast<std::uint16_t>(*value)) : 0;
}

}  // namespace

void ListServerLogs(TStringList& list, const std::string& directory, const std::string& prefix,
                    const std::string& extension) {
  list.clear();
  if (directory.empty()) return;
  for (const platform::FindData& entry :
       platform::Files().FindFiles(platform::IncludeTrailingDelimiter(directory) + prefix + "*" + extension))
    list.push_back(entry.name);
}

double LogDateFromName(std::string_view name, std::string_view prefix) {
  const std::string file = platform::ExtractFileName(name);
  const std::size_t p = prefix.size();
  const int year = DateField(file, p, 4);
  const int month = DateField(file, p + 4, 2);
  const int day = DateField(file, p + 6, 2);
  // A zero field, as with month 00, stops here; a date that passes this test but is not a real
  // calendar day is refused by TryEncodeDate. Both give 0.
  if (year == 0 || month == 0 || day == 0) return 0;
  double date = 0;
  return TryEncodeDate(year, month, day, date) ? date : 0;
}

TNewestServerLog FindNewestServerLog(const std::string& directory) {
  static constexpr const char* kPrefix = "SvrMsgs";
  TNewestServerLog newest;
  TStringList names;
  ListServerLogs(names, directory, kPrefix, ".log");
  for (const std::string& name : names) {
    const double date = LogDateFromName(name, kPrefix);
    // The strict comparison keeps the first of equally dated logs, and a date of 0 never replaces
    // the empty default.
    if (date > newest.Date) {
      newest.Date = date;
      newest.Path = platform::IncludeTrailingDelimiter(directory) + name;
    }
  }
  return newest;
}

bool IsLogErrorLine(std::string_view line) {
  return line.size() >= 2 && (line[0] == 'E' || line[0] == 'e') && line[1] == '.';
}

bool IsLogStartLine(std::string_view line) {
  return platform::ContainsIgnoreCase(line, "Database server started at") ||
         platform::ContainsIgnoreCase(line, "Running on Windows");
}

std::string FindStartupError(const TStringList& lines) {
  // Walking backwards, the first error line met is the last one written; reaching a start line
  // first means the latest start logged no error.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (IsLogErrorLine(*it)) return *it;
    if (IsLogStartLine(*it)) return {};
  }
  return {};
}

std::optional<std::string> ReadStartupError(const std::string& path, std::size_t memoryBudget) {
  std::unique_ptr<platform::IReadFile> file = OpenTextFileWithRetries(path, kLogPauseMilliseconds);
  if (!file) return std::nullopt;
  return ScanStartupError(*file, memoryBudget);
}

}  // namespace rudoz
