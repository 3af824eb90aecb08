// The scan over the open log file must answer exactly as FindStartupError over the lines that
// LoadTextFile makes of the same file, also where lines and breaks straddle the chunks the scan
// reads in and where the text holds a NUL.
#include "dblog/startup_error_scan.h"

#include <gtest/gtest.h>

#include <random>

#include "dblog/server_logs.h"
#include "platform/platform.h"
#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::ScopedWorkstation;
using testing::WorkstationBuilder;

std::optional<std::string> Scan(const std::string& path, std::size_t budget = kStartupScanMemoryBudget) {
  std::unique_ptr<platform::IReadFile> file;
  if (platform::Files().OpenShared(path, file) != platform::ERROR_SUCCESS) return "<unreadable>";
  return ScanStartupError(*file, budget);
}

std::string RandomLog(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "E. fail",        "e.x",     "E", ".", "Database server started at 9", "RUNNING ON WINDOWS",
      "Running on Win", "I. note", "x", ""};
  static const char* const kBreaks[] = {"\r\n", "\n", "\r", "\n\r", "\r\r"};
  std::string text;
  const int pieces = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int i = 0; i < pieces; ++i) {
    const int kind = std::uniform_int_distribution<int>(0, 12)(rng);
    if (kind < 10)
      text += kPieces[kind];
    else if (kind == 10)
      text += std::string(std::uniform_int_distribution<int>(1, 200000)(rng), 'f');  // long line
    else if (kind == 11)
      text += '\0';
    else
      text += "\xE9t\xE9";
    if (std::uniform_int_distribution<int>(0, 3)(rng) != 0)
      text += kBreaks[std::uniform_int_distribution<int>(0, 4)(rng)];
  }
  return text;
}

TEST(ScanStartupError, AnswersAsTheLineWalkOverLoadTextFile) {
  std::mt19937 rng(20081203);
  WorkstationBuilder b;
  constexpr int kCases = 300;
  std::vector<std::string> texts;
  for (int i = 0; i < kCases; ++i) {
    texts.push_back(RandomLog(rng));
    b.File("C:\\Logs\\" + std::to_string(i) + ".log", texts.back());
  }
  ScopedWorkstation ws(b);
  for (int i = 0; i < kCases; ++i) {
    const std::string path = "C:\\Logs\\" + std::to_string(i) + ".log";
    TStringList lines;
    ASSERT_TRUE(LoadTextFile(path, lines, 0));
    const std::string expected = FindStartupError(lines);
    EXPECT_EQ(Scan(path), expected) << "case " << i << " of " << texts[i].size() << " bytes";
    // A small budget reads lines in overlapping pieces; an error line longer than half of it is
    // no answer.
    const std::optional<std::string> small = Scan(path, 512);
    if (expected.size() <= 256)
      EXPECT_EQ(small, expected) << "case " << i << " with a small budget";
    else
      EXPECT_EQ(small, std::nullopt) << "case " << i << " with a small budget";
  }
}

TEST(ScanStartupError, LongTailWithoutStartWalksToTheFirstLine) {
  std::string text = "E. the first line\n";
  for (int i = 0; i < 100000; ++i) text += "I. line " + std::to_string(i) + "\r\n";
  WorkstationBuilder b;
  b.File("C:\\Logs\\big.log", text);
  ScopedWorkstation ws(b);
  EXPECT_EQ(Scan("C:\\Logs\\big.log"), "E. the first line");
}

TEST(ScanStartupError, CrLfSplitAcrossTheChunkBoundary) {
  // The scan reads the tail in chunks of 64 KiB; put a CR LF pair across that boundary.
  for (std::size_t tail : {65535u, 65536u, 65537u}) {
    std::string text = "E. before\r\n" + std::string(200000, 'x') + "\r\n";
    std::string last(tail - 2, 'y');
    text += last;
    // Lines: "E. before", x..., y... (no start line): the answer is the first line.
    WorkstationBuilder b;
    b.File("C:\\Logs\\edge.log", text);
    ScopedWorkstation ws(b);
    EXPECT_EQ(Scan("C:\\Logs\\edge.log"), "E. before") << tail;
  }
}

// Under a 512 MB limit a log whose error line is followed by a 300 MB line was scanned as
// "started successfully": the line after the error must not have to fit in memory.
TEST(ScanStartupError, LongLinesAfterTheErrorFitTheBudget) {
  const std::string start = "Database server started at 9:00\r\nE. Cannot open transaction log file\r\n";
  const std::string longLine(3u << 20, 'x');
  WorkstationBuilder b;
  b.File("C:\\Logs\\after.log", start + longLine + "\r\n" + longLine);
  b.File("C:\\Logs\\start.log", "E. before\r\n" + longLine + "Running on Windows" + longLine);
  b.File("C:\\Logs\\long-error.log", "E. " + longLine + "\r\n");
  ScopedWorkstation ws(b);
  constexpr std::size_t kBudget = 1u << 20;
  EXPECT_EQ(Scan("C:\\Logs\\after.log", kBudget), "E. Cannot open transaction log file");
  EXPECT_EQ(Scan("C:\\Logs\\start.log", kBudget), "");
  EXPECT_EQ(Scan("C:\\Logs\\long-error.log", kBudget), std::nullopt);
  EXPECT_EQ(Scan("C:\\Logs\\long-error.log"), "E. " + longLine);
}

}  // namespace
}  // namespace rudoz
