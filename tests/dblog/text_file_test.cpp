/*
 * Tests SplitTextLines and LoadTextFile. SplitTextLines ends a line at each CR LF, lone LF or lone
 * CR, and stops at the first NUL. LoadTextFile reads a workstation file into a list of lines in
 * the same way. A locked or missing file is retried with pauses before the load fails, and on
 * failure the caller's list stays as it was.
 */
#include "dblog/text_file.h"

#include <gtest/gtest.h>

#include "pause_recorder.h"
#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::PauseRecorder;
using testing::ScopedWorkstation;
using testing::WorkstationBuilder;

// Holds one input text and the exact lines it must split into.
struct SplitCase {
  std::string text;
  TStringList lines;
};

TEST(SplitTextLines, EachBreakKindEndsOneLine) {
  // A final break opens no empty last line ("a\r\n" gives one line). "\n\r" is an LF followed by a
  // CR, so it counts as two breaks. "a\r\r\nb" is a CR followed by a CR LF. Text after a NUL is
  // ignored, so "\0x" gives no lines.
  const SplitCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {std::string("ab\0cd\nef", 8), {"ab"}},
      {std::string("\0x", 2), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << ::testing::PrintToString(c.text);
}

TEST(LoadTextFile, ReadsTheWholeFileUpToTheFirstNul) {
  WorkstationBuilder b;
  // The explicit length of 24 keeps the NUL and the bytes after it in the file.
  b.File("C:\\Data\\log.txt", std::string("one\r\ntwo\nthree\0hidden\r\n", 24));
  ScopedWorkstation ws(b);
  TStringList lines{"old"};
  // The path differs from the stored one only in case and is still found, and the list's old entry
  // is replaced, not appended to.
  ASSERT_TRUE(LoadTextFile("c:\\data\\LOG.TXT", lines, 100));
  EXPECT_EQ(lines, (TStringList{"one", "two", "three"}));
}

TEST(LoadTextFile, LockedFileFailsAfterElevenAttemptsAndKeepsTheList) {
  WorkstationBuilder b;
  // The [Locks] entry keeps this file locked in the fake workstation for the whole test.
  b.File("C:\\Data\\KVDBX.ini", "[Run]\r\n").Ini("[Locks]\nl1=C:\\Data\\KVDBX.ini");
  ScopedWorkstation ws(b);
  PauseRecorder recorder;
  TStringList lines{"kept"};
  EXPECT_FALSE(LoadTextFile("C:\\Data\\KVDBX.ini", lines, 100));
  // Eleven attempts mean eleven pauses, each of the length given as the third argument.
  EXPECT_EQ(recorder.pauses, std::vector<unsigned>(11, 100));
  EXPECT_EQ(lines, TStringList{"kept"});
}

TEST(LoadTextFile, MissingFileAndEmptyPathFail) {
  WorkstationBuilder b;
  ScopedWorkstation ws(b);
  PauseRecorder recorder;
  TStringList lines;
  EXPECT_FALSE(LoadTextFile("", lines, 100));
  // An empty path fails at once, with no retry pauses.
  EXPECT_TRUE(recorder.pauses.empty());
  EXPECT_FALSE(LoadTextFile("C:\\nothing.txt", lines, 7));
  // A missing file is retried just like a locked one, with eleven pauses.
  EXPECT_EQ(recorder.pauses.size(), 11u);
}

TEST(LoadTextFile, EmptyFileGivesNoLines) {
  WorkstationBuilder b;
  b.File("C:\\empty.log", "");
  ScopedWorkstation ws(b);
  TStringList lines{"x"};
  // An empty file is a success and clears the list.
  EXPECT_TRUE(LoadTextFile("C:\\empty.log", lines, 100));
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace rudoz
