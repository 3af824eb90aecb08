/*
 * Checks the four-row TranslatedErrors table. Each row's error text, title, cause and instructions
 * come from fixed string resources, and the instructions are numbered steps separated by CR LF.
 * FindErrorDefinition picks the first row whose error text occurs in a log line.
 */
#include "dblog/translated_errors.h"

#include <gtest/gtest.h>

#include "dblog/string_resources.h"
#include "dblog/text_file.h"

namespace rudoz {
namespace {

TEST(TranslatedErrors, RowsComeFromTheirStringResources) {
  const auto& t = TranslatedErrors();
  // Each row lists the resource ids for the error text, title, cause and instructions, in that
  // order.
  const int ids[4][4] = {{65071, 65040, 65041, 65042},
                         {65043, 65044, 65045, 65046},
                         {65047, 65048, 65049, 65050},
                         {65051, 65052, 65053, 65054}};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(t[r].ErrorText, LoadResString(ids[r][0]));
    EXPECT_EQ(t[r].Title, LoadResString(ids[r][1]));
    EXPECT_EQ(t[r].Cause, LoadResString(ids[r][2]));
    EXPECT_EQ(t[r].Instructions, LoadResString(ids[r][3]));
  }
  EXPECT_EQ(t[0].Title, "Transaction log file lost.");
  EXPECT_EQ(t[1].Title, "Database file already in use");
  EXPECT_EQ(t[2].Title, "TCP/IP link failed to initialize");
  EXPECT_EQ(t[3].Title, "Transaction log file damaged.");
  // Id 1 loads as an empty string.
  EXPECT_EQ(LoadResString(1), "");
}

TEST(TranslatedErrors, InstructionsAreNumberedStepsWithoutAFinalBreak) {
  // These are the expected step counts for rows 0 to 3.
  const std::size_t steps[] = {5, 5, 7, 6};
  for (int r = 0; r < 4; ++r) {
    const std::string& text = TranslatedErrors()[r].Instructions;
    const TStringList lines = SplitTextLines(text);
    ASSERT_EQ(lines.size(), steps[r]) << r;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 3), std::to_string(i + 1) + ". ");
    // The instructions do not end with a CR LF.
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    // The first LF directly follows the first CR, so the first break is a CR LF.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  }
  const TStringList row2 = SplitTextLines(TranslatedErrors()[2].Instructions);
  EXPECT_EQ(row2[2],
            "3. Verify firewall settings - KVPOSDBService.exe, RUDOZ.exe, KVDBMgrN10.exe, KVDBMgr10.exe, VerEvi.exe "
            "and ZuzUrezoDoza.exe should be allowed to access Internet.");
  // Row 2's fifth step keeps a trailing space.
  EXPECT_EQ(row2[4].back(), ' ');
  // Row 0's fourth step keeps a double space before "closes".
  EXPECT_NE(SplitTextLines(TranslatedErrors()[0].Instructions)[3].find("KVDBMgrN10.exe  closes"), std::string::npos);
}

// The match is case sensitive: the lower-case "share violation" finds no row. In a line holding
// row 3's text before row 0's text, row 0 still wins, so rows are tried in table order, not by
// position in the line. An empty line matches nothing.
TEST(FindErrorDefinition, FirstRowWhoseTextOccursExactly) {
  struct Case {
    const char* line;
    std::optional<int> row;
  } const cases[] = {
      {"E. 12/03 10:00:01 Cannot open transaction log file -- No such file or directory", 0},
      {"E. xx Share violation: another process may be using the file yy", 1},
      {"E. share violation: another process may be using the file", std::nullopt},
      {"E. Unable to initialize requested communication links", 2},
      {"E. Cannot open transaction log file -- rudoz.log is not a database", 3},
      {"Cannot open transaction log file -- rudoz.log is not a database and Cannot open transaction log file -- No "
       "such file or directory",
       0},
      {"E. Something else", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FindErrorDefinition(c.line), c.row) << c.line;
}

}  // namespace
}  // namespace rudoz
