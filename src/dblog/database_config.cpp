/*
 * Reads the database server's configuration file for one generation. The text is loaded and cut to
 * that generation's version block, then scanned line by line. A section line selects the current
 * section, and each following non-empty line is applied to it by ApplyValue. Lines before the
 * first section line are ignored. Settings start from defaults and the generation's ports, so a
 * missing file or section keeps them.
 */
#include "dblog/database_config.h"

#include <algorithm>
#include <array>

#include "platform/ignore_case.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "probes/installation.h"

namespace rudoz {

namespace {

constexpr unsigned kConfigPauseMilliseconds = 100;

// Position i maps to section code i + 1 in ClassifyConfigLine, so this order must follow the
// TDBConfigSection values.
constexpr std::array<std::string_view, 6> kSectionNames = {"[RUN]",   "[TIMEOUT]",   "[POLLTIMEOUT]",
                                                           "[DEBUG]", "[DATA PORT]", "[PRACTICE PORT]"};

// Run lines accumulate into files; the other sections overwrite, so when a value repeats the last
// one wins.
void ApplyValue(TDBConfigSection section, const std::string& value, TStringList& files, bool keepMissing,
                TDatabaseConfigSettings& s, const TDBServiceGenerationInfo* facts) {
  const std::optional<int> number = platform::ParseInt(value);
  switch (section) {
    case dcsRun:
      if (keepMissing || platform::Files().FileExists(value)) files.push_back(value);
      break;
    case dcsTimeOut:
      // Non-numeric values and values below 50 fall back to 100: "30" gives 100, "75" gives 75.
      s.TimeOut = number && *number >= 50 ? *number : 100;
      break;
    case dcsPollTimeOut:
      // Non-numeric values give 5000, and numbers are raised to at least 1000, so "200" gives
      // 1000.
      s.PollTimeOut = !number ? 5000 : std::max(*number, 1000);
      break;
    case dcsDebug:
      // Debug is on for "1" or for "Yes" in any letter case; any other value such as "2" or "no"
      // turns it off.
      s.Debug = (number && *number == 1) || platform::EqualsIgnoreCase(value, "Yes");
      break;
    case dcsDataPort:
      // A non-numeric port restores the generation's default rather than keeping an earlier value.
      s.DataPort = number ? *number : (facts ? facts->ProductionPort : 0);
      break;
    case dcsPracticePort:
      s.PracticePort = number ? *number : (facts ? facts->PracticePort : 0);
      break;
    case dcsNone:
      break;
  }
}

}  // namespace

// A line counts as a section line if the section name appears anywhere in its case-folded text, so
// "x [debug] y" is a Debug line. Blank lines are none.
TDBConfigSection ClassifyConfigLine(std::string_view line) {
  if (platform::Trim(line).empty()) return dcsNone;
  const std::string upper = platform::FoldCase(line);
  for (std::size_t i = 0; i < kSectionNames.size(); ++i)
    if (upper.find(kSectionNames[i]) != std::string::npos) return static_cast<TDBConfigSection>(i + 1);
  return dcsNone;
}

// Keeps only the lines strictly between the first start marker and the first end marker of the
// generation, matched ignoring case. Everything else is cleared, then every empty line is dropped,
// including blank lines inside the block. An unknown generation leaves nothing.
void ExtractVersionBlock(TStringList& lines, int generation) {
  const TDBServiceGenerationInfo* facts = FindDBServiceGeneration(generation);
  if (!facts) {
    lines.clear();
    return;
  }
  const std::string startMarker = DBBlockStartMarker(generation);
  const std::string endMarker = DBBlockEndMarker(generation);
  auto find = [&](const std::string& marker) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return platform::EqualsIgnoreCase(l, marker); });
  };
  const auto start = find(startMarker);
  const auto end = find(endMarker);
  // A missing marker, or a start marker after the end marker, counts as no block.
  if (start != lines.end() && end != lines.end() && start < end) {
    std::for_each(lines.begin(), start + 1, [](std::string& l) { l.clear(); });
    std::for_each(end, lines.end(), [](std::string& l) { l.clear(); });
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); }),
                lines.end());
    return;
  }
  // Without a valid block, generation 1 keeps all its lines, empty ones included, while the other
  // generations keep none.
  if (generation != 1) lines.clear();
}

bool ReadDatabaseConfig(const std::string& path, TStringList& databaseFiles, int generation, bool keepMissing,
                        TDatabaseConfigSettings& settings) {
  const TDBServiceGenerationInfo* facts = FindDBServiceGeneration(generation);
  settings = TDatabaseConfigSettings{};
  settings.DataPort = facts ? facts->ProductionPort : 0;
  settings.PracticePort = facts ? facts->PracticePort : 0;
  databaseFiles.clear();
  // A missing file is not an error: the caller gets the defaults, the generation's ports and no
  // database files.
  if (!platform::Files().FileExists(path)) return true;
  TStringList lines;
  if (!LoadTextFile(path, lines, kConfigPauseMilliseconds)) return false;
  settings.Debug = false;
  // The cut to the block comes before the scan, so sections in other generations' blocks never
  // apply.
  ExtractVersionBlock(lines, generation);
  TDBConfigSection current = dcsNone;
  for (const std::string& raw : lines) {
    // Lines are trimmed, so indented headers are recognised and Run paths lose their surrounding
    // blanks.
    const std::string line(platform::Trim(raw));
    if (line.empty()) continue;
    const TDBConfigSection section = ClassifyConfigLine(line);
    if (section != dcsNone)
      current = section;
    else if (current != dcsNone)
      ApplyValue(current, line, databaseFiles, keepMissing, settings, facts);
  }
  return true;
}

// Overload for callers that need only the file list; the settings are read and then discarded.
bool ReadDatabaseConfig(const std::string& path, TStringList& databaseFiles, int generation, bool keepMissing) {
  TDatabaseConfigSettings settings;
  return ReadDatabaseConfig(path, databaseFiles, generation, keepMissing, settings);
}

}  // namespace rudoz
