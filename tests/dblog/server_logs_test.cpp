/*
 * Tests the server log helpers. LogDateFromName reads an eight-digit date after a prefix,
 * ListServerLogs lists the names in a folder that match a prefix and extension, and
 * FindNewestServerLog uses both to pick the latest dated log. FindStartupError walks log lines
 * backwards for an error logged after the last start. ReadStartupError reads a file for that scan,
 * retrying with pauses, and gives std::nullopt when the file cannot be read. Files come from
 * WorkstationBuilder, and the pauses are recorded by PauseRecorder instead of waited.
 */
#include "dblog/server_logs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "dblog/short_date.h"
#include "pause_recorder.h"
#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::PauseRecorder;
using testing::ScopedWorkstation;
using testing::WorkstationBuilder;
using namespace std::string_literals;

// Encodes a date through TryEncodeDate; an invalid date fails the test and gives 0.
double Date(int y, int m, int d) {
  double v = 0;
  EXPECT_TRUE(TryEncodeDate(y, m, d, v));
  return v;
}

// The eight digits after the prefix must form a real date, and text after them such as "_2" is
// ignored. A folder path before the name still matches, and anything unreadable or invalid gives
// 0.
TEST(LogDateFromName, ReadsTheDateAfterThePrefix) {
  struct Case {
    const char* name;
    double date;
  } const cases[] = {
      {"SvrMsgs20081203.log", Date(2008, 12, 3)},
      {"SvrMsgs20081203_2.log", Date(2008, 12, 3)},
      {"C:\\Data\\Shop\\SvrMsgs20081201.log", Date(2008, 12, 1)},
      {"SvrMsgs2008.log", 0},
      {"SvrMsgs20081301.log", 0},  // month 13
      {"SvrMsgs20080230.log", 0},  // 30 February
      {"SvrMsgs00001203.log", 0},  // year 0
      {"SvrMsgs2008-1-3.log", 0},  // "-1" is not a month
      {"SvrMsgsABCD1203.log", 0},
      {"SvrMsgs.log", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LogDateFromName(c.name, "SvrMsgs"), c.date) << c.name;
}

// The prefix and extension are compared in any case, so the lower-case name with ".LOG" is listed,
// while the .txt file and the other prefix are not. Names come back without the folder, and each
// call replaces the list.
TEST(ListServerLogs, ListsMatchingNamesOnly) {
  WorkstationBuilder b;
  b.File("C:\\Data\\Shop\\SvrMsgs20081201.log")
      .File("C:\\Data\\Shop\\svrmsgs20081203.LOG")
      .File("C:\\Data\\Shop\\SvrMsgs20081204.txt")
      .File("C:\\Data\\Shop\\Other20081205.log")
      .File("C:\\Data\\Shop\\shop.db");
  ScopedWorkstation ws(b);
  TStringList list{"stale"};
  ListServerLogs(list, "C:\\Data\\Shop", "SvrMsgs", ".log");
  // Sorted so the check does not depend on listing order.
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (TStringList{"SvrMsgs20081201.log", "svrmsgs20081203.LOG"}));
  ListServerLogs(list, "", "SvrMsgs", ".log");
  EXPECT_TRUE(list.empty());
  ListServerLogs(list, "C:\\Missing\\", "SvrMsgs", ".log");
  EXPECT_TRUE(list.empty());
}

// Two logs are dated 3 December 2008, and the one that comes first in ListServerLogs order wins.
// The expected name is therefore taken from the same listing. "2009" and "20089999" carry no valid
// date.
TEST(FindNewestServerLog, TakesTheNewestDateAndTheFirstOfEqualDates) {
  WorkstationBuilder b;
  b.File("C:\\Data\\Shop\\SvrMsgs20081203.log")
      .File("C:\\Data\\Shop\\SvrMsgs20081201.log")
      .File("C:\\Data\\Shop\\SvrMsgs20081203_2.log")
      .File("C:\\Data\\Shop\\SvrMsgs2009.log")
      .File("C:\\Data\\Shop\\SvrMsgs20089999.log");
  ScopedWorkstation ws(b);
  TStringList names;
  ListServerLogs(names, "C:\\Data\\Shop", "SvrMsgs", ".log");
  std::string firstOfNewest;
  for (const auto& n : names)
    if (n.rfind("SvrMsgs20081203", 0) == 0) {
      firstOfNewest = n;
      break;
    }
  const TNewestServerLog newest = FindNewestServerLog("C:\\Data\\Shop");
  EXPECT_EQ(newest.Date, Date(2008, 12, 3));
  // The path is the folder joined to the name with a backslash.
  EXPECT_EQ(newest.Path, "C:\\Data\\Shop\\" + firstOfNewest);
}

TEST(FindNewestServerLog, NoDatedLogMeansNeverStarted) {
  WorkstationBuilder b;
  b.File("C:\\Data\\Shop\\SvrMsgs.log").File("C:\\Data\\Shop\\SvrMsgsXYZ.log");
  ScopedWorkstation ws(b);
  // A trailing backslash on the folder is accepted. With no dated log, Date is 0 and Path is
  // empty.
  const TNewestServerLog newest = FindNewestServerLog("C:\\Data\\Shop\\");
  EXPECT_EQ(newest.Date, 0);
  EXPECT_EQ(newest.Path, "");
  EXPECT_EQ(FindNewestServerLog("").Path, "");
}

// The log lines and the error expected from them, empty when there is none.
struct ScanCase {
  const char* name;
  TStringList lines;
  std::string error;
};

// From the end, the first line starting "E." in either case is returned. A start line ("Database
// server started" or "Running on Windows", in any case) ends the walk, so errors before it do not
// count. A line starting "E." still counts when it also holds start text.
const ScanCase kScanCases[] = {
    {"empty log", {}, ""},
    {"clean start", {"Running on Windows XP", "Database server started at 10:00"}, ""},
    {"platform line then two errors",
     {"Database server started at 09:00", "Running on Windows XP", "E. first", "I. info", "E. second"},
     "E. second"},
    {"error before the last start",
     {"E. Cannot open transaction log file -- No such file or directory", "Database server started at 10:00"},
     ""},
    {"error after a clean start",
     {"Running on Windows XP", "Database server started at 10:00", "E. later"},
     "E. later"},
    {"lower-case error mark", {"DATABASE SERVER STARTED AT 10:00", "e. lower case"}, "e. lower case"},
    {"start text in other case ends the walk", {"E. old", "running ON windows 2000"}, ""},
    {"error line that also names the platform", {"E. Running on Windows failed"}, "E. Running on Windows failed"},
    {"no start line at all", {"E. only", "other"}, "E. only"},
    {"E without a point is no error", {"E: not an error", "Error"}, ""},
};

TEST(FindStartupError, WalksFromTheEndToTheLastStart) {
  for (const auto& c : kScanCases) EXPECT_EQ(FindStartupError(c.lines), c.error) << c.name;
}

// Puts br after every line, the last one included.
std::string Join(const TStringList& lines, const char* br) {
  std::string out;
  for (const auto& l : lines) out += l + br;
  return out;
}

TEST(ReadStartupError, ScansTheLogFile) {
  // Every scan case is written with each of the three line endings, so the reader must split CRLF,
  // LF and a lone CR alike.
  for (const char* br : {"\r\n", "\n", "\r"}) {
    WorkstationBuilder b;
    for (std::size_t i = 0; i < std::size(kScanCases); ++i)
      b.File("C:\\Logs\\SvrMsgs" + std::to_string(i) + ".log", Join(kScanCases[i].lines, br));
    ScopedWorkstation ws(b);
    for (std::size_t i = 0; i < std::size(kScanCases); ++i)
      EXPECT_EQ(ReadStartupError("C:\\Logs\\SvrMsgs" + std::to_string(i) + ".log"), kScanCases[i].error)
          << kScanCases[i].name;
  }
}

TEST(ReadStartupError, TextAfterTheFirstNulIsNotScanned) {
  WorkstationBuilder b;
  // The s suffix keeps the embedded NUL inside the string, and scanning stops at that NUL.
  b.File("C:\\Logs\\a.log", "Database server started at 1\r\nE. before nul\r\n\0E. after nul\r\n"s);
  ScopedWorkstation ws(b);
  EXPECT_EQ(ReadStartupError("C:\\Logs\\a.log"), "E. before nul");
}

// A log that cannot be read gives no answer at all, never "no error": held through every
// attempt, no regular file (a folder, a FIFO that would block a reader), or no path.
TEST(ReadStartupError, LogThatCannotBeReadGivesNothing) {
  WorkstationBuilder b;
  b.File("C:\\Data\\Shop\\SvrMsgs20081203.log", "E. failure\r\n")
      .Dir("C:\\Data\\Shop\\SvrMsgs20081204.log")
      .Dir("C:\\Data\\Fifo")
      .Ini("[Locks]\nl1=C:\\Data\\Shop\\SvrMsgs20081203.log");
  // The tree is written first so that mkfifo can create the FIFO at its host path.
  b.Write();
  ASSERT_EQ(::mkfifo(b.HostPath("C:\\Data\\Fifo\\SvrMsgs20081205.log").c_str(), 0644), 0);
  ScopedWorkstation ws(b);
  for (const char* path : {"C:\\Data\\Shop\\SvrMsgs20081203.log", "C:\\Data\\Shop\\SvrMsgs20081204.log",
                           "C:\\Data\\Fifo\\SvrMsgs20081205.log"}) {
    PauseRecorder recorder;
    EXPECT_EQ(ReadStartupError(path), std::nullopt) << path;
    // Each unreadable case gets 11 pauses of 1000 ms each before giving std::nullopt.
    EXPECT_EQ(recorder.pauses, std::vector<unsigned>(11, 1000)) << path;
  }
  PauseRecorder recorder;
  // An empty path gives std::nullopt without a single retry.
  EXPECT_EQ(ReadStartupError(""), std::nullopt);
  EXPECT_TRUE(recorder.pauses.empty());
}

}  // namespace
}  // namespace rudoz
